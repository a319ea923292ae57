// The menu registry transfer window: its set-up, the dumps, the loads, the clear of a system,
// the outline and the window's other events.
#include "auditlog/fmLoadAP.h"

#include "auditlog/AuditForms.h"

#include "admin/AdminForms.h"
#include "dialogs/FormInstance.h"
#include "foundation/RecordSql.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "foundation/basComDlg.h"
#include "foundation/basTableText.h"
#include "foundation/basVS.h"
#include "platform/FlexGrid.h"
#include "platform/IndexTab.h"
#include "platform/StatusPanel.h"
#include "platform/SystemServices.h"
#include "platform/TextFile.h"
#include "platform/WinPath.h"

#include <QAction>
#include <QCloseEvent>
#include <QCursor>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <initializer_list>

namespace zel {

namespace {

constexpr int kTwipsPerPixel = 15;
const QString kTimeFormat = QStringLiteral("yyyy/MM/dd HH:mm:ss");
const QString kSystemExists = QStringLiteral("要載入的系統已經建檔了, 請先清除");

// Converts twips to whole pixels: px(480), the width of the folder button, is 32.
int px(int twips)
{
    return twips / kTwipsPerPixel;
}

// The dump query of a table for all systems.
QString dumpAllQuery(const QString& table)
{
    // Built once, on the first call. Each query names its columns, so the column order of a dump
    // file does not hang on the table definition. A table name that is not a key gives an empty
    // string, which dumpTables() takes as "not dumped".
    static const QMap<QString, QString> queries{
        {QStringLiteral("QZ_APSYS"), QStringLiteral("SELECT  APID, APName, ServerPath,") +
                                         QStringLiteral(" ClientPath, ClientEXEPath,ADOCntStr, DBPWD, ") +
                                         QStringLiteral(" DBServer, DBName, Remark") +
                                         QStringLiteral(" From QZ_APSYS") +
                                         QStringLiteral(" Order BY APID ")},
        {QStringLiteral("QZ_MENU"), QStringLiteral("SELECT APID, MenuNo, Caption, Remark ") +
                                        QStringLiteral(" From QZ_MENU") +
                                        QStringLiteral(" Order By APID, MenuNo")},
        {QStringLiteral("QZ_MENUITEM"), QStringLiteral("SELECT APID, MenuNo, ItemNo, ProgID, Remark ") +
                                            QStringLiteral(" From QZ_MENUITEM") +
                                            QStringLiteral(" Order By APID, MenuNo, ItemNo ")},
        {QStringLiteral("QZ_PROG"), QStringLiteral("SELECT APID, ProgID, ProgName, ProgType , Remark") +
                                        QStringLiteral(" From QZ_PROG") +
                                        QStringLiteral(" Order By APID, ProgID ")},
        {QStringLiteral("xxPARAM"), QStringLiteral("SELECT ParamID, ParamName, ParamValue, Remark") +
                                        QStringLiteral(" FROM xxPARAM  ORDER BY ParamID")},
        {QStringLiteral("QZ_GRP"), QStringLiteral("SELECT GrpID, GrpName, Remark") +
                                       QStringLiteral(" From QZ_GRP") + QStringLiteral(" ORDER BY GrpID")},
        {QStringLiteral("QZ_USER"), QStringLiteral("SELECT GrpID, UserID, UserName, ") +
                                        QStringLiteral("   UserPwd, LoginWS, PwdUpdDate, FreezeDate,") +
                                        QStringLiteral("   Remark") + QStringLiteral(" From QZ_USER") +
                                        QStringLiteral("   ORDER BY GrpID, UserID")},
        {QStringLiteral("QZ_RIGHT"),
         QStringLiteral("SELECT GrpID, APID, ProgID, ") + QStringLiteral(" RFlag, AFlag, DFlag, UFlag,") +
             QStringLiteral(" QFlag , PFlag, CFlag, Remark") + QStringLiteral(" From QZ_RIGHT") +
             QStringLiteral(" ORDER BY GrpID, APID, ProgID")},
    };
    return queries.value(table);
}

// The dump query of a table for one system; empty for the tables that such a dump leaves out.
QString dumpOneQuery(const QString& table, const QString& quotedID)
{
    // quotedID goes into the statement as it stands, so the caller must have put it through
    // QuotStr().
    if (table == QLatin1String("QZ_APSYS"))
        return QStringLiteral("SELECT  APID, APName, ServerPath,") +
               QStringLiteral(" ClientPath, ClientEXEPath,ADOCntStr, DBPWD, ") +
               QStringLiteral(" DBServer, DBName, Remark") + QStringLiteral(" From QZ_APSYS") +
               QStringLiteral(" WHERE APID = ") + quotedID;
    if (table == QLatin1String("QZ_MENU"))
        return QStringLiteral("SELECT APID, MenuNo, Caption, Remark ") + QStringLiteral(" From QZ_MENU") +
               QStringLiteral(" WHERE APID = ") + quotedID + QStringLiteral(" Order By MenuNo");
    if (table == QLatin1String("QZ_MENUITEM"))
        return QStringLiteral("SELECT APID, MenuNo, ItemNo, ProgID, Remark ") +
               QStringLiteral(" From QZ_MENUITEM") + QStringLiteral(" WHERE APID = ") + quotedID +
               QStringLiteral(" Order By MenuNo, ItemNo ");
    if (table == QLatin1String("QZ_PROG"))
        return QStringLiteral("SELECT APID, ProgID, ProgName, ProgType , Remark") +
               QStringLiteral(" From QZ_PROG") + QStringLiteral(" WHERE APID = ") + quotedID +
               QStringLiteral(" Order By ProgID ");
    // The rights are dumped for all systems even here. QZ_RIGHT is one of the tables that a load
    // empties first, so a file with the rights of one system would wipe out those of the others
    // when it is loaded.
    if (table == QLatin1String("QZ_RIGHT"))
        return dumpAllQuery(table);
    // xxPARAM, QZ_GRP and QZ_USER end here. They have no APID among their dumped columns to select
    // a system by.
    return QString();
}

// True when the file has a line after its column line.
bool hasDataLine(const QString& path)
{
    AnsiLineReader reader;
    reader.open(path);
    QString line;
    // The first read takes the column line and the second the first row. An empty file fails at
    // the first read, a file with column names alone at the second.
    const bool any = reader.readLine(line) && reader.readLine(line);
    reader.close();
    return any;
}

// The number of rows of every system ID of QZ_APSYS (rows without an ID left out).
QMap<QString, qlonglong> systemCounts(Connection& cnn)
{
    // loadTable() takes this map before and after a load of QZ_APSYS and compares the two. An ID
    // that is not in the map counts as 0 there, which is what QMap::value() gives for a missing
    // key.
    QMap<QString, qlonglong> counts;
    RecordsetPtr rs = cnn.OpenRecordset(
        QStringLiteral("SELECT APID, COUNT(*) AS N FROM QZ_APSYS WHERE APID IS NOT NULL GROUP BY APID"));
    for (; !rs->EOF_(); rs->MoveNext())
        counts.insert(rs->value(0).toString(), rs->value(1).toLongLong());
    return counts;
}

} // namespace

void fmLoadAP::ShowForm(QWidget* owner)
{
    FormInstance<fmLoadAP>::showModal(owner);
}

const QStringList& fmLoadAP::registryTables()
{
    // The order is part of the contract: entry i belongs to row i + 1 of fgList and to entry i of
    // the queries given to dumpTables(). QZ_APSYS must stay first, because cmdEXEC_Click() ends
    // the run when it fails, before another table has been touched.
    static const QStringList tables{QStringLiteral("QZ_APSYS"),    QStringLiteral("QZ_MENU"),
                                    QStringLiteral("QZ_MENUITEM"), QStringLiteral("QZ_PROG"),
                                    QStringLiteral("xxPARAM"),     QStringLiteral("QZ_GRP"),
                                    QStringLiteral("QZ_USER"),     QStringLiteral("QZ_RIGHT")};
    return tables;
}

bool fmLoadAP::isReplacedTable(const QString& table)
{
    // Tables named here are emptied before a load, while the other four of the registry are added
    // to. The name is compared in upper case, so xxPARAM matches in whatever case it is written.
    const QString t = table.toUpper();
    return t == QLatin1String("XXPARAM") || t == QLatin1String("QZ_GRP") || t == QLatin1String("QZ_USER") ||
           t == QLatin1String("QZ_RIGHT");
}

fmLoadAP::fmLoadAP(QWidget* parent)
    : FormChrome({QStringLiteral("LoadAP"), QStringLiteral("系統選單載入轉出")}, parent)
{
    audit::setFixedFrame(this, QStringLiteral("fmLoadAP"), 9375, 8100);
    const auto button = admin::makeButton;
    // makeTabs() fills elapage, whose two entries are the parents of the controls created below.
    tabPage =
        admin::makeTabs(this, {QStringLiteral("系統選單載入"), QStringLiteral("選單資料轉出")}, elapage);
    for (int i = 0; i < 2; ++i)
        elapage[i]->setObjectName(QStringLiteral("elapage(%1)").arg(i));

    // First page: the folder, the two loads and the table list.
    auto* folderFrame = new QGroupBox(QStringLiteral("選取資料轉出或轉入路徑:"), elapage[0]);
    Label5 = new QLabel(QStringLiteral("資料目錄:"), folderFrame);
    Label5->setObjectName(QStringLiteral("Label5"));
    txtDir = new QLineEdit(folderFrame);
    txtDir->setObjectName(QStringLiteral("txtDir"));
    cmdSelectDir = button("cmdSelectDir", QStringLiteral("..."), folderFrame);
    cmdSelectDir->setFixedWidth(px(480));
    auto* folderRow = new QHBoxLayout(folderFrame);
    folderRow->addWidget(Label5);
    folderRow->addWidget(txtDir, 1);
    folderRow->addWidget(cmdSelectDir);
    auto* loadFrame = new QGroupBox(elapage[0]);
    cmdLoadFile = button("cmdLoadFile", QStringLiteral("&S 單檔載入"), loadFrame);
    cmdEXEC = button("cmdEXEC", QStringLiteral("&E 執行載入"), loadFrame);
    auto* loadRow = new QHBoxLayout(loadFrame);
    loadRow->addWidget(cmdLoadFile);
    loadRow->addWidget(cmdEXEC);
    auto* top = new QHBoxLayout;
    top->addWidget(folderFrame, 1);
    top->addWidget(loadFrame);
    fgList = new FlexGrid(elapage[0]);
    fgList->setObjectName(QStringLiteral("fgList"));
    fgList->setEditable(FlexGrid::EditNone);
    auto* page0 = new QVBoxLayout(elapage[0]);
    page0->addLayout(top);
    page0->addWidget(fgList, 1);

    // Second page: the outline and the dumps and the clear.
    fgMenu = new FlexGrid(elapage[1]);
    fgMenu->setObjectName(QStringLiteral("fgMenu"));
    fgMenu->setEditable(FlexGrid::EditNone);
    auto* dumpFrame = new QGroupBox(elapage[1]);
    cmdDumpToFile = button("cmdDumpToFile", QStringLiteral("轉出指定系統資料"), dumpFrame);
    cmdClear = button("cmdClear", QStringLiteral("清除系統選單"), dumpFrame);
    cmdDumpAll = button("cmdDumpAll", QStringLiteral("轉出全部選單資料"), dumpFrame);
    auto* dumpColumn = new QVBoxLayout(dumpFrame);
    dumpColumn->addWidget(cmdDumpToFile);
    dumpColumn->addWidget(cmdClear);
    dumpColumn->addWidget(cmdDumpAll);
    dumpColumn->addStretch(1);
    auto* page1 = new QHBoxLayout(elapage[1]);
    page1->addWidget(fgMenu, 1);
    page1->addWidget(dumpFrame);

    bodyLayout()->addWidget(tabPage, 1);

    // Sets mnuFGReset too, so it has to come before the action is connected.
    pupFGMenu = audit::makeGridMenu(this, &mnuFGReset);

    // The handlers are connected before Form_Load() runs, so a signal raised while it sets up the
    // grids and the tabs already reaches them.
    connect(cmdSelectDir, &QPushButton::clicked, this, &fmLoadAP::cmdSelectDir_Click);
    connect(cmdLoadFile, &QPushButton::clicked, this, &fmLoadAP::cmdLoadFile_Click);
    connect(cmdEXEC, &QPushButton::clicked, this, &fmLoadAP::cmdEXEC_Click);
    connect(cmdDumpToFile, &QPushButton::clicked, this, &fmLoadAP::cmdDumpToFile_Click);
    connect(cmdClear, &QPushButton::clicked, this, &fmLoadAP::cmdClear_Click);
    connect(cmdDumpAll, &QPushButton::clicked, this, &fmLoadAP::cmdDumpAll_Click);
    connect(fgList, &FlexGrid::AfterRowColChange, this, &fmLoadAP::fgList_AfterRowColChange);
    connect(fgList, &FlexGrid::DblClick, this, &fmLoadAP::fgList_DblClick);
    connect(fgList, &FlexGrid::MouseDown, this, &fmLoadAP::fgList_MouseDown);
    connect(mnuFGReset, &QAction::triggered, this, &fmLoadAP::mnuFGReset_Click);
    connect(tabPage, &IndexTab::Switch, this, &fmLoadAP::tabPage_Switch);
    connect(elaMsg, &StatusPanel::Click, this, &fmLoadAP::elaMsg_Click);
    connect(cmdExit, &QPushButton::clicked, this, &fmLoadAP::cmdExit_Click);
    // QDialog lets Enter press an auto-default button; without this line, Enter in the folder box
    // could close the window.
    cmdExit->setAutoDefault(false);
    // Comes last because InitForm() works on the grids and tabs created above.
    Form_Load();
}

fmLoadAP::~fmLoadAP() = default;

void fmLoadAP::Form_Load()
{
    // An exception is reported here and does not leave the constructor, so the window still comes
    // up.
    try {
        LoadChrome(StatusShows::UserID);
        elaMsg->setCaption(QStringLiteral("V.") + versionText());
        InitForm();
    } catch (...) {
        ErrorReport(QStringLiteral("Form_Load"));
    }
}

void fmLoadAP::InitForm()
{
    try {
        ClearForm(this);
        FormRightBottom(this);
        tabPage->setCurrentIndex(0);

        fgList->setRedraw(false);
        // mnuFGReset_Click() runs this method again on a filled window. Cutting the grid to its
        // header row first drops the old table rows; otherwise the eight tables would be listed
        // twice.
        fgList->setRows(1);
        fgList->setFixedRows(1);
        fgList->setFixedCols(0);
        fgList->setCols(4);
        const QStringList header =
            QStringLiteral("  資料檔名| 狀態| 作業說明|檔案日期").split(QLatin1Char('|'));
        for (int c = 0; c < header.size(); ++c)
            fgList->setTextMatrix(0, c, header[c]);
        // The hidden column keeps the file time of each row, which fgList_AfterRowColChange()
        // shows in the message panel.
        fgList->setColHidden(colDate, true);
        fgList->setColWidth(colTable, 2000);
        fgList->setColWidth(colStatus, 1200);
        fgList->setColWidth(colInfo, 2400);
        fgList->setColAlignment(colTable, FlexGridModel::AlignLeft);
        fgList->setColAlignment(colStatus, FlexGridModel::AlignCenter);
        fgList->setColAlignment(colInfo, FlexGridModel::AlignRight);
        // Each table goes into a new last row, so QZ_APSYS gets row 1 and QZ_RIGHT row 8.
        // dumpTables() and cmdEXEC_Click() count on this and write to row i + 1 without looking at
        // the name in it.
        for (const QString& table : registryTables()) {
            const int r = fgList->Rows();
            fgList->setRows(r + 1);
            fgList->setTextMatrix(r, colTable, table);
        }
        fgList->setGridSelectionMode(FlexGrid::SelectionListBox);
        fgList->setRedraw(true);
        // Makes QZ_APSYS the current row, so cmdLoadFile_Click() has a table to load even when the
        // user has picked none.
        fgList->setRow(1);

        // These checks raise sizes that are too small and leave larger ones alone, so they do not
        // cut down an outline that InitMENU() has already filled.
        if (fgMenu->Rows() < 1)
            fgMenu->setRows(1);
        if (fgMenu->FixedRows() < 1)
            fgMenu->setFixedRows(1);
        if (fgMenu->Cols() < 2)
            fgMenu->setCols(2);
        fgMenu->setTextMatrix(0, 0, QStringLiteral("選單"));
        fgMenu->setTextMatrix(0, 1, QStringLiteral("作業項目"));
    } catch (...) {
        ErrorReport(QStringLiteral("InitForm"));
    }
}

void fmLoadAP::InitMENU()
{
    try {
        fgMenu->setRedraw(false);
        // Turns drawing on again on every way out, also when a query below throws; otherwise the
        // grid would stay frozen.
        const auto redraw = qScopeGuard([this] { fgMenu->setRedraw(true); });
        // Drops the rows of the previous fill, as the outline is rebuilt from the database on each
        // call.
        fgMenu->setRows(1);
        fgMenu->setFixedRows(1);
        fgMenu->setFixedCols(0);
        fgMenu->setCols(6);
        const QStringList header = QStringLiteral("選單  |           |系統別").split(QLatin1Char('|'));
        // The header has three texts for six columns. value(c) gives an empty string past the end
        // of the list, where header[c] would be out of range.
        for (int c = 0; c < fgMenu->Cols(); ++c)
            fgMenu->setTextMatrix(0, c, header.value(c));
        fgMenu->setGridSelectionMode(FlexGrid::SelectionByRow);

        QString fontSize;
        // A size outside 10 to 14 is replaced by 12: 9 and 20 both give 12, while 14 stays. Sizes
        // 13 and 14 also need the greater row height. Without the parameter the font is left as it
        // is.
        if (getParamValue(QStringLiteral("MenuFontSize"), fontSize)) {
            int size = int(Val(fontSize));
            if (size < 10 || size > 14)
                size = 12;
            fgMenu->setFontSize(size);
            if (size > 12)
                fgMenu->setRowHeightMin(360);
        }

        gSQL = QStringLiteral("select * ") + QStringLiteral(" from QZ_APSYS ") +
               QStringLiteral(" Order by RNo ");
        RecordsetPtr systems = gCnn->OpenRecordset(gSQL);
        // One further query runs for each system, so its menu rows come straight after its own
        // row. A system without menus still gets its row.
        for (; !systems->EOF_(); systems->MoveNext()) {
            const QString apid = valueText(systems->value(QStringLiteral("APID")));
            int r = fgMenu->Rows();
            fgMenu->setRows(r + 1);
            fgMenu->setTextMatrix(r, 0, valueText(systems->value(QStringLiteral("APName"))));
            // Column 2 holds the system ID in system rows and in menu rows alike. chosenSystem()
            // reads it there, so picking a menu also picks the system it belongs to.
            fgMenu->setTextMatrix(r, 2, apid);
            // Marks the system row as an outline node of level 0. The menu rows that follow are
            // not marked, so they come to lie under it up to the next system row.
            fgMenu->setIsSubtotal(r, true);
            fgMenu->setRowOutlineLevel(r, 0);
            gSQL = QStringLiteral("Select * ") + QStringLiteral(" from QZ_Menu ") +
                   QStringLiteral(" Where APID = ") + QuotStr(apid) + QStringLiteral(" Order by menuno");
            RecordsetPtr menus = gCnn->OpenRecordset(gSQL);
            for (; !menus->EOF_(); menus->MoveNext()) {
                r = fgMenu->Rows();
                fgMenu->setRows(r + 1);
                fgMenu->setTextMatrix(r, 0, valueText(menus->value(QStringLiteral("Caption"))));
                fgMenu->setTextMatrix(r, 2, valueText(menus->value(QStringLiteral("APID"))));
            }
        }
        fgMenu->Outline(1);
    } catch (...) {
        ErrorReport(QStringLiteral("InitMENU"));
    }
}

QString fmLoadAP::tableFile(const QString& folder, const QString& table)
{
    // Adds the backslash between folder and name: the folder D:\Reg and the table QZ_MENU give
    // D:\Reg\QZ_MENU.TXT. The dumps and the loads both take their paths from here, so they agree
    // on the file names.
    return AddSep(folder, QStringLiteral("\\")) + table + QStringLiteral(".TXT");
}

void fmLoadAP::setRunning(bool running)
{
    // The flag is needed besides the disabled controls, because the close button of the title bar
    // stays active; closeEvent() and cmdExit_Click() test it. Disabling tabPage also disables the
    // grids on its pages, so the chosen row cannot be changed by hand during a run. Callers undo
    // this with a scope guard, so neither an early return nor an exception leaves the window
    // locked.
    m_running = running;
    for (QWidget* w : std::initializer_list<QWidget*>{cmdSelectDir, cmdLoadFile, cmdEXEC, cmdDumpToFile,
                                                      cmdClear, cmdDumpAll, tabPage, cmdExit})
        w->setEnabled(!running);
}

QString fmLoadAP::chosenSystem(bool* chosen) const
{
    *chosen = fgMenu->Row() >= 1 && fgMenu->Row() < fgMenu->Rows();
    // The flag and the text are separate answers: a chosen row may have an empty ID, so callers
    // test *chosen and not the string. Row 0 is the header and does not count as a choice.
    return *chosen ? fgMenu->TextMatrix(fgMenu->Row(), 2) : QString();
}

// ---- dumps ---------------------------------------------------------------------------------

QString fmLoadAP::dumpFolder()
{
    // An empty result means that the reason is already in the message panel, so the callers just
    // return.
    const QString folder = txtDir->text();
    if (folder.isEmpty()) {
        DispElaMsg(elaMsg, QStringLiteral("請先選擇目錄"));
        return QString();
    }
    if (!DirExists(folder)) {
        DispElaMsg(elaMsg, QStringLiteral("目錄不存在:") + folder);
        return QString();
    }
    return folder;
}

// queries must hold one entry for each registry table, in the order of registryTables(). An empty
// entry means that the table is not dumped, and its row then shows the table name followed by
// notDumped.
void fmLoadAP::dumpTables(const QString& folder, const QStringList& queries, const QString& notDumped,
                          const QString& messagePrefix, const QString& messageSuffix)
{
    setRunning(true);
    const auto done = qScopeGuard([this] { setRunning(false); });
    TableTextFileOptions options;
    options.ownerOnly = true;   // the files hold the enciphered passwords
    options.exactValues = true; // and come back by a load as they were
    for (int i = 0; i < registryTables().size(); ++i) {
        const QString table = registryTables()[i];
        const int r = i + 1;
        // Stays empty on success; a text in it marks the row as failed and is shown as the reason.
        QString outcome;
        if (queries[i].isEmpty()) {
            outcome = table + notDumped;
        } else {
            gSQL = queries[i];
            // An exception here leaves the loop and ends in the error report of the click handler.
            // Files already written stay, and the remaining tables are not dumped.
            RecordsetPtr rs = gCnn->OpenRecordset(queries[i]);
            // A table without rows writes no file, so a file of that name from an earlier dump
            // stays in the folder as it was.
            if (rs->EOF_())
                outcome = table + QStringLiteral("-沒有資料");
            else if (!saveTableTextInPlace(*rs, tableFile(folder, table), options))
                outcome = table + QStringLiteral("-轉出錯誤");
        }
        if (outcome.isEmpty()) {
            fgList->setTextMatrix(r, colStatus, QStringLiteral("轉出OK"));
            fgList->setTextMatrix(r, colInfo, table + QStringLiteral(".TXT"));
            // Takes the time of this dump, in the format that cmdSelectDir_Click() uses for file
            // times. A row that failed gets an empty date instead.
            fgList->setTextMatrix(r, colDate, QDateTime::currentDateTime().toString(kTimeFormat));
        } else {
            fgList->setTextMatrix(r, colStatus, QStringLiteral("異常"));
            fgList->setTextMatrix(r, colInfo, outcome);
            fgList->setTextMatrix(r, colDate, QString());
        }
        DispElaMsg(elaMsg, messagePrefix + table + messageSuffix);
        // Keeps the message readable for a second, so a run over the eight tables takes at least
        // about eight seconds.
        WaitSec(1);
    }
}

void fmLoadAP::cmdDumpAll_Click()
{
    try {
        const QString folder = dumpFolder();
        if (folder.isEmpty())
            return;
        if (MsgBox(QStringLiteral("將所有系統選單資料") + QStringLiteral("  轉出到") + folder +
                       QStringLiteral("  確定執行?"),
                   vbYesNo, MsgIcon::Question) != vbYes)
            return;
        QStringList queries;
        for (const QString& table : registryTables())
            queries << dumpAllQuery(table);
        // dumpAllQuery() has a query for each registry table, so the text for tables left out can
        // be empty. The message reads, for example, "QZ_MENU資料轉出".
        dumpTables(folder, queries, QString(), QString(), QStringLiteral("資料轉出"));
    } catch (...) {
        ErrorReport(QStringLiteral("fmLoadAP_cmdDumpAll_Click"));
    }
}

void fmLoadAP::cmdDumpToFile_Click()
{
    try {
        const QString folder = dumpFolder();
        if (folder.isEmpty())
            return;
        bool chosen = false;
        const QString apid = chosenSystem(&chosen);
        if (!chosen) {
            DispElaMsg(elaMsg, QStringLiteral("請選擇系統或選單別"));
            return;
        }
        if (MsgBox(QStringLiteral("將") + apid + QStringLiteral("系統選單資料") + QStringLiteral("  轉出到") +
                       folder + QStringLiteral("  確定執行?"),
                   vbYesNo, MsgIcon::Question) != vbYes)
            return;
        // Three of the eight entries come out empty: xxPARAM, QZ_GRP and QZ_USER. Their rows show
        // the status "異常" with a text such as "xxPARAM-不轉出", though nothing has failed.
        QStringList queries;
        for (const QString& table : registryTables())
            queries << dumpOneQuery(table, QuotStr(apid));
        dumpTables(folder, queries, QStringLiteral("-不轉出"), QStringLiteral("處理"), QString());
    } catch (...) {
        ErrorReport(QStringLiteral("fmLoadAP_cmdDumpToFile_Click"));
    }
}

// ---- loads ---------------------------------------------------------------------------------

bool fmLoadAP::loadTable(const QString& folder, const QString& table, long& count)
{
    // Cleared first, so that an answer from an earlier load does not make cmdLoadFile_Click()
    // report an existing system after a different failure.
    m_systemExists = false;
    const QString path = tableFile(folder, table);
    const bool replaced = isReplacedTable(table);
    // A dump never writes a file without rows: such a file would only empty the table.
    if (replaced && !hasDataLine(path)) {
        // Returns before the transaction is opened and the DELETE is run, so the table keeps its
        // rows.
        DispElaMsg(elaMsg, table + QStringLiteral(".TXT沒有資料, 不清除"));
        return false;
    }
    // Covers the DELETE, the load and the duplicate check as one unit. Each return before commit()
    // rolls back, so a failed load also brings the deleted rows back.
    admin::Transaction unit;
    QMap<QString, qlonglong> systemsBefore;
    // Has to be counted before the load; afterwards old and new rows can no longer be told apart.
    if (table == QLatin1String("QZ_APSYS"))
        systemsBefore = systemCounts(unit.cnn());
    if (replaced) {
        gSQL = QStringLiteral("DELETE FROM ") + table;
        unit.execute(gSQL);
        DispElaMsg(elaMsg, QStringLiteral("清除") + table);
        WaitSec(1);
    }
    long loaded = 0;
    // The rows go in through gCnn, so the rollback covers them on the condition that unit works on
    // that same connection.
    if (!LoadTextToDB(path, table, gCnn, loaded))
        return false; // rolled back by the unit
    if (table == QLatin1String("QZ_APSYS")) {
        // A system that is there already, or twice in the file, would be registered twice.
        const QMap<QString, qlonglong> after = systemCounts(unit.cnn());
        // An ID is refused when its count has risen and is now above 1. One row before and one in
        // the file give 2 > 1, refused; a new ID twice in the file gives 2 > 0, refused; a new ID
        // once gives 1, accepted. An ID that already had two rows and is not in the file stays at
        // 2 and does not block the load.
        for (auto it = after.cbegin(); it != after.cend(); ++it)
            if (it.value() > systemsBefore.value(it.key()) && it.value() > 1) {
                // Tells the caller why the load failed, since false alone also stands for a
                // missing row or a failed write.
                m_systemExists = true;
                return false;
            }
    }
    unit.commit();
    // Set after the commit, so the caller's count changes only when the rows are there to stay.
    count = loaded;
    return true;
}

void fmLoadAP::cmdEXEC_Click()
{
    try {
        const QString folder = txtDir->text();
        if (folder.isEmpty()) {
            DispElaMsg(elaMsg, QStringLiteral("請先選擇目錄"));
            return;
        }
        setRunning(true);
        const auto done = qScopeGuard([this] { setRunning(false); });
        for (int i = 0; i < registryTables().size(); ++i) {
            const QString table = registryTables()[i];
            const int r = i + 1;
            QString outcome;
            // Each table is loaded in a transaction of its own. When one after QZ_APSYS fails, its
            // row is marked and the run goes on, and the tables loaded before it stay loaded.
            long count = 0;
            if (!FileExists(tableFile(folder, table)))
                outcome = QStringLiteral("檔案不存在");
            else if (!loadTable(folder, table, count))
                outcome = QStringLiteral("轉置失敗");
            if (outcome.isEmpty()) {
                fgList->setTextMatrix(r, colStatus, QStringLiteral("載入OK"));
                fgList->setTextMatrix(r, colInfo, QString::number(count));
            } else {
                fgList->setTextMatrix(r, colStatus, QStringLiteral("異常"));
                fgList->setTextMatrix(r, colInfo, outcome);
                // Any failure of QZ_APSYS, a missing file included, ends the whole run. As it is
                // the first table, the four tables that a load replaces still have their old rows
                // then.
                if (table == QLatin1String("QZ_APSYS")) {
                    DispElaMsg(elaMsg, kSystemExists);
                    return;
                }
            }
            DispElaMsg(elaMsg, table + QStringLiteral("載入"));
            WaitSec(1);
        }
    } catch (...) {
        ErrorReport(QStringLiteral("cmdEXEC_Click"));
    }
}

void fmLoadAP::cmdLoadFile_Click()
{
    try {
        const QString folder = txtDir->text();
        if (folder.isEmpty()) {
            DispElaMsg(elaMsg, QStringLiteral("請先選擇目錄"));
            return;
        }
        const int r = fgList->Row();
        // Row 0 is the header, so a valid choice runs from 1 to Rows() - 1.
        if (r < 1 || r >= fgList->Rows()) {
            DispElaMsg(elaMsg, QStringLiteral("請先選擇載入資料檔"));
            return;
        }
        const QString table = fgList->TextMatrix(r, colTable);
        if (!FileExists(tableFile(folder, table))) {
            DispElaMsg(elaMsg, QStringLiteral("目錄下沒有載入資料檔:"));
            return;
        }
        setRunning(true);
        // Declared after the checks above, so their early returns never touch the running state.
        const auto done = qScopeGuard([this] { setRunning(false); });
        long count = 0;
        if (loadTable(folder, table, count)) {
            fgList->setTextMatrix(r, colStatus, QStringLiteral("OK"));
            fgList->setTextMatrix(r, colInfo, QString::number(count));
            DispElaMsg(elaMsg, table + QStringLiteral(".TXT") + QStringLiteral("資料載入OK"));
        } else {
            fgList->setTextMatrix(r, colStatus, QStringLiteral("寫入失敗"));
            // For other failures the panel keeps what loadTable() last wrote there, such as the
            // note that the file has no data.
            if (m_systemExists)
                DispElaMsg(elaMsg, kSystemExists);
        }
    } catch (...) {
        ErrorReport(QStringLiteral("fmLoadAP_cmdLoadFile_Click"));
    }
}

// ---- clear ---------------------------------------------------------------------------------

void fmLoadAP::cmdClear_Click()
{
    try {
        bool chosen = false;
        const QString apid = chosenSystem(&chosen);
        // The deletes go by this answer and not by the chosen row, so the two may differ.
        // Cancelling or an empty answer deletes nothing.
        QString answer;
        if (!chosen) {
            DispElaMsg(elaMsg, QStringLiteral("請選擇系統或選單別"));
        } else if (sys().inputText(QStringLiteral("請確認系統代號"), QStringLiteral("清除系統選單"), apid,
                                   &answer) &&
                   !answer.isEmpty()) {
            setRunning(true);
            const auto done = qScopeGuard([this] { setRunning(false); });
            // The five deletes stand or fall together: an error leaves the system whole.
            admin::Transaction unit;
            const QString quoted = QuotStr(answer);
            // The tables whose rows carry an APID. xxPARAM, QZ_GRP and QZ_USER belong to no single
            // system and are left alone.
            for (const QString& table :
                 {QStringLiteral("QZ_APSYS"), QStringLiteral("QZ_MENU"), QStringLiteral("QZ_MENUITEM"),
                  QStringLiteral("QZ_PROG"), QStringLiteral("QZ_RIGHT")}) {
                gSQL = QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE APID = ") + quoted;
                // An ID that matches no row is no error: each table reports 0 and the unit is
                // still committed.
                qint64 deleted = 0;
                unit.cnn().Execute(gSQL, &deleted);
                DispElaMsg(elaMsg, table + QStringLiteral(" Record Deleted: ") + QString::number(deleted));
                // The wait lies inside the transaction: five tables keep it open for about 7.5
                // seconds before the commit.
                WaitSec(1.5f);
            }
            unit.commit();
        }
    } catch (...) {
        ErrorReport(QStringLiteral("cmdClear_Click"));
    }
    // Runs on every way out, also after a cancel or an error, so the outline shows what the
    // database really holds. By now the scope guard has enabled the controls again.
    InitMENU();
}

// ---- the other events ----------------------------------------------------------------------

void fmLoadAP::cmdSelectDir_Click()
{
    try {
        SelectDir(this, txtDir);
        // The folder is read back from the text box, so text that was already there is used when
        // the dialog leaves it unchanged, and the rows are marked anew.
        const QString folder = txtDir->text();
        if (folder.isEmpty())
            return;
        for (int r = 1; r < fgList->Rows(); ++r) {
            const QString table = fgList->TextMatrix(r, colTable);
            const QString path = tableFile(folder, table);
            // Replaces the marks of earlier loads and dumps: "V" for a file that is there and "-"
            // for one that is not. Clearing the date as well keeps the time of a file in another
            // folder from being shown.
            if (FileExists(path)) {
                fgList->setTextMatrix(r, colStatus, QStringLiteral("V"));
                fgList->setTextMatrix(r, colInfo, table + QStringLiteral(".TXT"));
                fgList->setTextMatrix(r, colDate,
                                      QFileInfo(resolvePath(path)).lastModified().toString(kTimeFormat));
            } else {
                fgList->setTextMatrix(r, colStatus, QStringLiteral("-"));
                fgList->setTextMatrix(r, colInfo, QString());
                fgList->setTextMatrix(r, colDate, QString());
            }
        }
    } catch (...) {
        ErrorReport(QStringLiteral("cmdSelectDir_Click"));
    }
}

void fmLoadAP::fgList_AfterRowColChange(int oldRow, int, int newRow, int)
{
    try {
        // Leaves the message alone for the header row and for a move to another column of the same
        // row.
        if (newRow < 1 || newRow == oldRow)
            return;
        const QString date = fgList->TextMatrix(newRow, colDate);
        // An empty date clears the panel, so the date of the row left behind does not linger.
        elaMsg->setCaption(date.isEmpty() ? QString() : QStringLiteral("檔案日期:") + date);
    } catch (...) {
        ErrorReport(QStringLiteral("fmLoadAP_fgList_AfterRowColChange"));
    }
}

void fmLoadAP::fgList_DblClick()
{
    try {
        if (fgList->Rows() <= 1 || fgList->Row() < 1)
            return;
        // The path comes from the folder box as it stands now, which may differ from the folder
        // for which the rows were marked.
        ShellOpen(tableFile(txtDir->text(), fgList->TextMatrix(fgList->Row(), colTable)), 1);
    } catch (...) {
        ErrorReport(QStringLiteral("fgList_DblClick"));
    }
}

void fmLoadAP::fgList_MouseDown(int button, int, double, double)
{
    try {
        elaMsg->setCaption(QString());
        // Button 2 is the right mouse button. The menu opens at the global cursor position, which
        // popup() expects.
        if (button == 2)
            pupFGMenu->popup(QCursor::pos());
    } catch (...) {
        ErrorReport(QStringLiteral("fgList_MouseDown"));
    }
}

void fmLoadAP::mnuFGReset_Click()
{
    try {
        elaMsg->setCaption(QString());
        audit::removeGridFormatFile();
        // Rebuilds the table list, which drops its status and date texts, and goes back to the
        // first page.
        InitForm();
    } catch (...) {
        ErrorReport(QStringLiteral("mnuFGReset_Click"));
    }
}

void fmLoadAP::tabPage_Switch(int, int newTab, bool*)
{
    try {
        elaMsg->setCaption(QString());
        // The outline is read anew each time the second page is opened, so systems loaded on the
        // first page show up there.
        if (newTab == 1)
            InitMENU();
    } catch (...) {
        ErrorReport(QStringLiteral("tabPage_Switch"));
    }
}

void fmLoadAP::elaMsg_Click()
{
    elaMsg->setCaption(QString());
}

void fmLoadAP::cmdExit_Click()
{
    // closeEvent() calls this method too, but after its own test of the flag.
    if (m_running)
        return;
    // Each step has its own runStep(), so a failure in clearing the panel does not keep the dialog
    // from being closed.
    runStep(OnError::Ignore, QString(), [&] { elaMsg->setCaption(QString()); });
    runStep(OnError::Ignore, QString(), [&] { done(QDialog::Rejected); });
}

void fmLoadAP::closeEvent(QCloseEvent* event)
{
    // A run goes on to its end: the window cannot be closed in the middle of it.
    if (m_running) {
        event->ignore();
        return;
    }
    // Ends the dialog through done(), so a close from the title bar gives the same result,
    // Rejected, as the exit button.
    cmdExit_Click();
    event->accept();
}

void fmLoadAP::keyPressEvent(QKeyEvent* event)
{
    // A plain Escape is kept from the base class, where QDialog would close the window on it.
    // Other keys go on as usual.
    if (!audit::swallowEscape(event))
        FormChrome::keyPressEvent(event);
}

} // namespace zel
