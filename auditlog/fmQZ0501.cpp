// The system menu listing window: its set-up, the printed listing, the listing file and the
// window's other events.
#include "auditlog/fmQZ0501.h"

#include "admin/AdminForms.h"
#include "auditlog/AuditForms.h"

#include "dialogs/FormInstance.h"
#include "dialogs/frmPrint.h"
#include "foundation/basADODB.h"
#include "foundation/basADOFG.h"
#include "foundation/basBase.h"
#include "platform/FlexGrid.h"
#include "platform/ReportEngine.h"
#include "platform/StatusPanel.h"
#include "platform/SystemServices.h"
#include "platform/TextFile.h"
#include "platform/WinPath.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace zel {

namespace {

// A twip is 1/1440 inch, so at 96 pixels per inch one pixel is 15 twips.
constexpr int kTwipsPerPixel = 15;

// Integer division drops any remainder; the sizes used below divide evenly, for example 495 to 33,
// 405 to 27 and 1500 to 100.
int px(int twips)
{
    return twips / kTwipsPerPixel;
}

// The grid's columns that the listing reads.
enum Column {
    // The numbers are positions in the heading text and in the SELECT list of InitForm. A column
    // added or moved there must be followed here, or the listing prints the wrong values under its
    // labels.
    colAPID = 0,
    colAPName = 1,
    colDBName = 3,
    colCntStr = 4,
    colClientPath = 6,
    colRemark = 8,
    colFileDate = 9
};

// Bars part the cells and the semicolon ends the row, as cmdPrint_Click sets the separators. The
// three cells belong to the widths 2500, 3000 and 2000.
const QString kHeadings = QStringLiteral("選單標題|  作業項目|  程式代號;");

// A menu number as the items' query compares it (a menu without one has no items).
QString menuNumber(const QVariant& value)
{
    // In SQL a comparison with NULL is not true for any row, so the items' query stays valid and
    // returns nothing.
    if (!value.isValid() || value.isNull())
        return QStringLiteral("NULL");
    // Passing through a number means that only digits, with a sign if any, enter the statement,
    // which needs no quotes here.
    return QString::number(value.toLongLong());
}

// The statement of the programs on one menu of a system, in item order.
QString itemsQuery(const QString& nameColumns, const QString& apid, const QVariant& menuNo)
{
    // nameColumns must use the aliases t2 and t3 and name the program first and its ID second,
    // because both callers read the result by position. The join needs apid and progid to match,
    // so an item whose program is not in QZ_Prog for that system drops out. As one menu is
    // selected, itemno alone decides the order.
    return QStringLiteral("Select ") + nameColumns + QStringLiteral(" From QZ_MenuItem t2, QZ_Prog t3") +
           QStringLiteral(" Where t2.apid = ") + QuotStr(apid) + QStringLiteral("   and t2.MenuNo = ") +
           menuNumber(menuNo) + QStringLiteral("   and t2.apid = t3.apid") +
           QStringLiteral("   and t2.progid = t3.progid") + QStringLiteral(" order by t2.menuno, t2.itemno");
}

QString menusQuery(const QString& apid)
{
    // MenuNo is selected along with the caption because the callers pass it on to itemsQuery for
    // each menu.
    return QStringLiteral("Select t1.MenuNo, t1.Caption  ") + QStringLiteral(" From QZ_Menu t1") +
           QStringLiteral(" Where t1.APID = ") + QuotStr(apid) + QStringLiteral(" order by t1.menuno");
}

} // namespace

void fmQZ0501::ShowForm(QWidget* owner)
{
    FormInstance<fmQZ0501>::showModal(owner);
}

// Builds the controls, lays them out, connects them and only then calls Form_Load, which fills the
// grid and so needs all of it in place.
fmQZ0501::fmQZ0501(QWidget* parent)
    : FormChrome({QStringLiteral("QZ0501"), QStringLiteral("系統選單列印")}, parent)
{
    audit::setFixedFrame(this, QStringLiteral("fmQZ0501"), 10710, 8040);

    elapage[0] = new StatusPanel(this);
    elapage[0]->setObjectName(QStringLiteral("elapage(0)"));
    fgList = new FlexGrid(elapage[0]);
    fgList->setObjectName(QStringLiteral("fgList"));
    // Reads elapage[0] when it is called, so the panel has to exist before the first button is
    // made.
    auto button = [this](const char* name, const QString& caption) {
        return admin::makeButton(name, caption, elapage[0]);
    };
    cmdPrint = button("cmdPrint", QStringLiteral("&P 列印"));
    cmdSaveFile = button("cmdSaveFile", QStringLiteral("&E 另存檔案"));
    cmdViewFile = button("cmdViewFile", QStringLiteral("檔案瀏覽"));
    Label5 = new QLabel(QStringLiteral("檔案名稱:"), elapage[0]);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setFrameShape(QFrame::Box);
    Label5->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    txtFile = new QLineEdit(elapage[0]);
    txtFile->setObjectName(QStringLiteral("txtFile"));
    elaSelectFile = new StatusPanel(elapage[0]);
    elaSelectFile->setObjectName(QStringLiteral("elaSelectFile"));
    elaSelectFile->setCaption(QStringLiteral("..."));
    elaSelectFile->setFixedSize(px(495), px(405));
    elaSelectFile->setCursor(Qt::PointingHandCursor);

    auto* commands = new QHBoxLayout;
    commands->addStretch(1);
    commands->addWidget(cmdPrint);
    commands->addWidget(cmdSaveFile);
    commands->addSpacing(px(1500));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(Label5);
    fileRow->addWidget(txtFile, 1);
    fileRow->addWidget(elaSelectFile);
    auto* viewRow = new QHBoxLayout;
    viewRow->addStretch(1);
    viewRow->addWidget(cmdViewFile);
    viewRow->addSpacing(px(1500));
    auto* page = new QVBoxLayout(elapage[0]);
    page->addWidget(fgList, 1);
    page->addLayout(commands);
    page->addLayout(fileRow);
    page->addLayout(viewRow);
    bodyLayout()->addWidget(elapage[0], 1);

    // One dialog serves the window's whole life. The save mode together with AnyFile accepts the
    // name of a file that does not exist yet.
    dlgFile = new QFileDialog(this);
    dlgFile->setObjectName(QStringLiteral("dlgFile"));
    dlgFile->setOption(QFileDialog::DontUseNativeDialog);
    dlgFile->setAcceptMode(QFileDialog::AcceptSave);
    dlgFile->setFileMode(QFileDialog::AnyFile);

    // Also sets mnuFGReset through the pointer, so it has to come before the connection to that
    // action below.
    pupFGMenu = audit::makeGridMenu(this, &mnuFGReset);

    connect(cmdPrint, &QPushButton::clicked, this, &fmQZ0501::cmdPrint_Click);
    connect(cmdSaveFile, &QPushButton::clicked, this, &fmQZ0501::cmdSaveFile_Click);
    connect(cmdViewFile, &QPushButton::clicked, this, &fmQZ0501::cmdViewFile_Click);
    connect(elaSelectFile, &StatusPanel::Click, this, &fmQZ0501::elaSelectFile_Click);
    connect(fgList, &FlexGrid::MouseDown, this, &fmQZ0501::fgList_MouseDown);
    connect(mnuFGReset, &QAction::triggered, this, &fmQZ0501::mnuFGReset_Click);
    connect(elaMsg, &StatusPanel::Click, this, &fmQZ0501::elaMsg_Click);
    connect(cmdExit, &QPushButton::clicked, this, &fmQZ0501::cmdExit_Click);
    // In a dialog, Enter typed in a line edit can press an auto-default button; without this,
    // Enter in txtFile could close the window.
    cmdExit->setAutoDefault(false);
    Form_Load();
}

fmQZ0501::~fmQZ0501() = default;

void fmQZ0501::Form_Load()
{
    try {
        LoadChrome(StatusShows::UserID);
        elaMsg->setCaption(QStringLiteral("V.") + versionText());
        // Lets the window paint, with the version in its message panel, before the query in
        // InitForm runs.
        sys().processEvents();
        InitForm();
    } catch (...) {
        ErrorReport(QStringLiteral("Form_Load"));
    }
}

// Runs at the start and again from mnuFGReset_Click, so it sets up headings, hidden column, rows
// and widths completely and relies on nothing left from before.
void fmQZ0501::InitForm()
{
    try {
        FormRightBottom(this);
        ClearForm(this);
        SetEditMode(this);
        // One heading row and no fixed column: the data begins at row 1 and column 0, as the
        // Column numbers expect. The row checks of the print and the listing compare with
        // FixedRows.
        fgList->setFixedRows(1);
        fgList->setFixedCols(0);
        // Eleven headings in the same order as the eleven columns of the SELECT below.
        fgList->setFormatString(
            QStringLiteral("系統代號|系統名稱|伺服器名稱|資料庫名稱|ADO連線字串(Hide)|新版本路徑|"
                           "工作站目錄|程式路徑|備註說明|建檔日期|修改日期"));
        // The connection string is loaded but not shown. Hiding the column instead of leaving it
        // out keeps the positions of those after it.
        fgList->setColHidden(colCntStr, true);
        fgList->setGridSelectionMode(FlexGrid::SelectionListBox);
        gSQL = QStringLiteral("SELECT APID, APName, DBServer, DBName, ADOCntStr ") +
               QStringLiteral(" , ServerPath, ClientPath, ClientEXEPath ") +
               QStringLiteral(" , Remark, FileDate, UpdDate") +
               QStringLiteral(" From QZ_APSYS Order By APID");
        LoadFG(fgList, gSQL);
        // Follows the load, because the widths are to fit the rows just read.
        fgList->AutoSize(0, fgList->Cols() - 1);
    } catch (...) {
        ErrorReport(QStringLiteral("InitForm"));
    }
}

void fmQZ0501::cmdPrint_Click()
{
    try {
        // With only the heading row in the grid, or with no data row current, there is no system
        // to print and the method ends quietly.
        const int r = fgList->Row();
        if (fgList->Rows() <= fgList->FixedRows() || r < fgList->FixedRows())
            return;
        const QString apid = fgList->TextMatrix(r, colAPID);
        const QString name = fgList->TextMatrix(r, colAPName);
        const QString folder = fgList->TextMatrix(r, colClientPath);
        QString remark = fgList->TextMatrix(r, colRemark);

        // A report window of this print's own, gone when the print is.
        auto report = std::make_unique<frmPrint>();
        report->fvHeader = QStringLiteral("系統選單列表");
        report->fvProgID = lblHead[0]->text();
        // Counts the menu items that have a program, over all menus of the system, with the same
        // join as itemsQuery. A program placed on two menus counts as 2.
        gSQL = QStringLiteral("Select Count(t2.ProgID) ") +
               QStringLiteral(" From QZ_MenuItem t2, QZ_Prog t3 ") + QStringLiteral(" Where t2.apid = ") +
               QuotStr(apid) + QStringLiteral("   and t2.apid = t3.apid") +
               QStringLiteral("   and t2.progid = t3.progid");
        // A Count without grouping returns exactly one row, so the value is read without testing
        // for the end.
        const QString count = valueText(gCnn->OpenRecordset(gSQL)->value(0));
        remark += QStringLiteral(" 程式數(") + count + QStringLiteral(")");

        ReportEngine* vsp = report->vsp;
        vsp->setPageBorder(true);
        vsp->setFontName(QStringLiteral("標楷體"));
        vsp->setTableBorder(9);
        // Must be set before the first AddTable, since the widths, headings and rows below are all
        // written with these two characters.
        vsp->setTableSeparators(QStringLiteral("|;"));
        vsp->StartDoc();
        vsp->setFontSize(11);
        vsp->setFontBold(true);
        vsp->setTextAlign(ReportEngine::taLeft);
        vsp->setCurrentY(vsp->CurrentY() + 200);
        vsp->Paragraph(QStringLiteral("        系統代號: ") + apid + QStringLiteral(", 名稱: ") + name);
        vsp->Paragraph(QStringLiteral("        工作目錄: ") + folder);
        vsp->Paragraph(QStringLiteral("        備註說明: ") + remark);
        vsp->setFontSize(11);
        vsp->setFontBold(false);
        vsp->setTableCellPaddingX(125);
        vsp->setTableCellPaddingY(80);
        vsp->setTextAlign(ReportEngine::taCenter);
        vsp->setCurrentY(vsp->CurrentY() + 300);
        // The headings are passed as the body here, with an empty header, so they stand once at
        // the top even when the system has no menus.
        vsp->AddTable(QStringLiteral("2500|3000|2000;"), QString(), kHeadings);

        gSQL = menusQuery(apid);
        RecordsetPtr menus = gCnn->OpenRecordset(gSQL);
        for (; !menus->EOF_(); menus->MoveNext()) {
            // Set again for every menu, because the items of the menu before have left the border
            // at 8.
            vsp->setTableBorder(7);
            // A single cell of 7500, the sum of 2500, 3000 and 2000, so the caption row is as wide
            // as the three columns.
            vsp->AddTable(QStringLiteral("7500;"), QString(),
                          valueText(menus->value(QStringLiteral("Caption"))) + QStringLiteral(";"));
            // gSQL is overwritten while the menus are still being walked; that recordset is
            // already open and does not need its text any more.
            gSQL = itemsQuery(QStringLiteral("t3.ProgName, t2.ProgID"), apid,
                              menus->value(QStringLiteral("MenuNo")));
            RecordsetPtr items = gCnn->OpenRecordset(gSQL);
            vsp->setTableBorder(8);
            // Each row begins with a bar, which leaves the first cell empty: the program name and
            // ID stand under the second and third headings, below the menu's caption.
            for (; !items->EOF_(); items->MoveNext())
                vsp->AddTable(QStringLiteral("2500|3000|2000;"), kHeadings,
                              QStringLiteral("|") + valueText(items->value(0)) + QStringLiteral("|") +
                                  valueText(items->value(1)) + QStringLiteral(";"),
                              QVariant(), QVariant(), true);
        }
        vsp->EndDoc();
        // Blocks until the report window is closed; the unique_ptr then frees it on leaving the
        // block, as it also does after an exception.
        report->exec();
    } catch (...) {
        ErrorReport(QStringLiteral("cmdPrint_Click"));
    }
}

// Builds the listing from the grid's current row and one items query for each menu. The result is
// empty when no data row is current. It catches nothing, so a failing query ends in the handler of
// cmdSaveFile_Click.
QStringList fmQZ0501::ListingLines()
{
    QStringList lines;
    const int r = fgList->Row();
    if (fgList->Rows() <= fgList->FixedRows() || r < fgList->FixedRows())
        return lines;
    const QString apid = fgList->TextMatrix(r, colAPID);
    lines << QString() << QString() << QStringLiteral("系統選單列表") << QString() << QString();
    lines << QStringLiteral("        系統代號: ") + apid;
    lines << QStringLiteral("        系統名稱: ") + fgList->TextMatrix(r, colAPName);
    lines << QStringLiteral("      資料庫名稱: ") + fgList->TextMatrix(r, colDBName);
    lines << QStringLiteral("        工作目錄: ") + fgList->TextMatrix(r, colClientPath);
    lines << QStringLiteral("        備註說明: ") + fgList->TextMatrix(r, colRemark);
    lines << QStringLiteral("        建檔日期: ") + fgList->TextMatrix(r, colFileDate);
    lines << QString() << QString();
    // The line is planned as 10 + 20 + 36 + 14 = 80 positions: indent, menu title, program name
    // and program ID.
    const QString indent(10, QLatin1Char(' '));
    lines << indent + StrFixB(QStringLiteral("選單標題"), 20) + StrFixB(QStringLiteral("作業項目"), 36) +
                 StrFixB(QStringLiteral("程式代號"), 14);
    gSQL = menusQuery(apid);
    RecordsetPtr menus = gCnn->OpenRecordset(gSQL);
    for (; !menus->EOF_(); menus->MoveNext()) {
        lines << QString();
        lines << indent + StrFixB(valueText(menus->value(QStringLiteral("Caption"))), 20);
        // Takes the ID from t3 where the print takes it from t2; the join makes the two equal.
        gSQL = itemsQuery(QStringLiteral("t3.ProgName, t3.ProgID"), apid,
                          menus->value(QStringLiteral("MenuNo")));
        RecordsetPtr items = gCnn->OpenRecordset(gSQL);
        // The 30 spaces are the indent of 10 and the menu column of 20, so the program names start
        // under 作業項目. Changing a width in the heading line means changing it here too.
        for (; !items->EOF_(); items->MoveNext())
            lines << QString(30, QLatin1Char(' ')) + StrFixB(valueText(items->value(0)), 36) +
                         StrFixB(valueText(items->value(1)), 14);
    }
    return lines;
}

void fmQZ0501::cmdSaveFile_Click()
{
    try {
        // The default name is put into the box and not just used, so the user sees where the file
        // went and cmdViewFile_Click opens the same one.
        if (txtFile->text().isEmpty())
            txtFile->setText(AppPath() + QStringLiteral("\\Export.txt"));
        // All queries are finished before the file is touched, so a database error leaves the old
        // file alone.
        const QStringList lines = ListingLines();
        QString text;
        // Every line ends in CR LF, the last one included.
        for (const QString& line : lines)
            text += line + QStringLiteral("\r\n");
        // Written whole under a temporary name and renamed over the old file: a failure leaves
        // the old listing as it was.
        writeAnsiText(txtFile->text(), text);
    } catch (...) {
        ErrorReport(QStringLiteral("cmdSaveFile_Click"));
    }
}

// Opens the file named in the box and writes nothing itself, so it shows the listing as last
// saved, not the row now chosen in the grid.
void fmQZ0501::cmdViewFile_Click()
{
    try {
        ShellOpen(txtFile->text(), 1);
    } catch (...) {
        ErrorReport(QStringLiteral("cmdViewFile_Click"));
    }
}

void fmQZ0501::elaSelectFile_Click()
{
    try {
        dlgFile->setNameFilters({QStringLiteral("txt檔案(*.txt)")});
        // The dialog opens on the name last chosen in it, not on a name typed into txtFile.
        if (!m_chosenFile.isEmpty())
            dlgFile->selectFile(m_chosenFile);
        // m_chosenFile changes only on acceptance. After a cancel it still holds the earlier
        // choice, which the code below puts back into the box over anything typed since; with no
        // earlier choice the box stays as it is.
        if (dlgFile->exec() == QDialog::Accepted && !dlgFile->selectedFiles().isEmpty())
            m_chosenFile = dlgFile->selectedFiles().first();
        // The dialog keeps the last name chosen in it, also when it is cancelled.
        if (!m_chosenFile.isEmpty())
            txtFile->setText(m_chosenFile);
    } catch (...) {
        ErrorReport(QStringLiteral("elaSelectFile_Click"));
    }
}

void fmQZ0501::fgList_MouseDown(int button, int, double, double)
{
    try {
        elaMsg->setCaption(QString());
        // Button 2 is the right one. The menu opens at the pointer's screen position, so the
        // coordinates passed in are not needed.
        if (button == 2)
            pupFGMenu->popup(QCursor::pos());
    } catch (...) {
        ErrorReport(QStringLiteral("fgList_MouseDown"));
    }
}

void fmQZ0501::mnuFGReset_Click()
{
    try {
        elaMsg->setCaption(QString());
        // The format file goes first; InitForm then sets the columns up anew and reads the systems
        // from the table again.
        audit::removeGridFormatFile();
        InitForm();
    } catch (...) {
        ErrorReport(QStringLiteral("mnuFGReset_Click"));
    }
}

void fmQZ0501::elaMsg_Click()
{
    elaMsg->setCaption(QString());
}

void fmQZ0501::cmdExit_Click()
{
    runStep(OnError::Ignore, QString(), [&] { elaMsg->setCaption(QString()); });
    // Ends the modal run that ShowForm started. It is a step of its own, so a failure while
    // emptying the panel does not keep the window open.
    runStep(OnError::Ignore, QString(), [&] { done(QDialog::Rejected); });
}

void fmQZ0501::closeEvent(QCloseEvent* event)
{
    // The title bar's close goes through the exit command, so both ways empty the panel and end
    // the dialog with the same result.
    cmdExit_Click();
    event->accept();
}

void fmQZ0501::keyPressEvent(QKeyEvent* event)
{
    // A QDialog closes on Escape by default. A key that swallowEscape takes is not passed on, and
    // all others get their usual handling.
    if (!audit::swallowEscape(event))
        FormChrome::keyPressEvent(event);
}

} // namespace zel
