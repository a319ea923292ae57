/*
 * Runs a read-only browser over the log rows on top of RecordFormBase: a Design value describes
 * the boxes, the grid headings and the base query, and the overrides here supply what differs from
 * the base. A query goes from cmdQuery_Click to ExecQuery, which takes its WHERE text from
 * fmQZ0104Qry, fills fgList and switches to browse mode. SetButtons derives the usable commands
 * from the mode, so each mode change calls it. Printing renders the same grid through the shared
 * frmPrint preview, whose settings are borrowed and then put back.
 */
#include "auditlog/fmQZ0104.h"

#include "auditlog/fmQZ0104Qry.h"
#include "dialogs/FormInstance.h"
#include "dialogs/frmPrint.h"
#include "foundation/basADOFG.h"
#include "foundation/basBase.h"
#include "platform/FlexGrid.h"
#include "platform/IndexTab.h"
#include "platform/ReportEngine.h"
#include "platform/StatusPanel.h"
#include "platform/SystemServices.h"
#include "platform/WinPath.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>

namespace zel {

namespace {

const QString kReportHeader = QStringLiteral("檔案資料查詢列印");
// Twips that the page header of 16 points takes below the title the report window prints.
constexpr double kHeaderRoom = 480;

RecordFormBase::Design auditLogWindow()
{
    RecordFormBase::Design d({QStringLiteral("fmQZ0104"), QStringLiteral("權限控管記錄查詢")});
    d.windowCaption = QStringLiteral("fmQZ0104");
    d.maximized = false;
    d.pages = RecordFormBase::Pages::Tabbed;
    using F = RecordFormBase::Field;
    // Read-only in every mode: the browser writes nothing, so no box is ever checked.
    d.fields = {
        F(QStringLiteral("記錄序號:"), QStringLiteral("txtRNo"), 1500, 0).locked(),
        F(QStringLiteral("作業人員:"), QStringLiteral("txtUserID"), 1800, 1)
            .locked()
            .checked(FieldCheck::UserID),
        F(QStringLiteral("作業電腦:"), QStringLiteral("txtLoginWS"), 3000, 2).locked(),
        F(QStringLiteral("作業程式:"), QStringLiteral("txtProgID"), 2400, 3).locked(),
        F(QStringLiteral("作業別:"), QStringLiteral("txtAction"), 2400, 4).locked(),
        F(QStringLiteral("記錄訊息:"), QStringLiteral("txtRemark"), 7500, 5).locked(),
        F(QStringLiteral("建檔日期:"), QStringLiteral("txtFileDate"), 2835, 7)
            .locked()
            .checked(FieldCheck::Date),
    };
    // Index 5 is txtRemark by its place in the list above. A field inserted before it shifts the
    // index, and the eight lines would go to another box.
    d.fields[5].lines = 8;
    d.baseQuery = QStringLiteral("SELECT * FROM xxAPLOG ");
    // Stands directly behind the WHERE text when ExecQuery joins the statement, so the leading
    // space is needed.
    d.listOrder = QStringLiteral(" Order By RNo ");
    // Eight headings against seven boxes: the last number of each field is the position of its
    // heading here. 備註 at position 6 has no box, which is why txtFileDate carries 7 and not 6.
    d.gridHeader = QStringLiteral("記錄序號|作業人員|作業電腦|程式代號|作業別|記錄訊息說明|備註|建檔日期");
    d.reportTitle = kReportHeader;
    d.listAtOnce = false;
    d.layoutFolder = RecordFormBase::LayoutFolder::Program;
    return d;
}

} // namespace

fmQZ0104& fmQZ0104::ShowForm()
{
    fmQZ0104& w = FormInstance<fmQZ0104>::get();
    w.show();
    w.raise();
    w.activateWindow();
    return w;
}

bool fmQZ0104::isLoaded()
{
    return FormInstance<fmQZ0104>::isLoaded();
}

// The base builds the boxes from the Design first; this body then looks them up by name. A name
// that differs from the Design, or a box of another type, gives a null pointer from qobject_cast.
fmQZ0104::fmQZ0104(QWidget* parent) : RecordFormBase(auditLogWindow(), parent)
{
    setObjectName(QStringLiteral("fmQZ0104"));
    setWindowFlags((windowFlags() | Qt::Window) & ~Qt::WindowMinMaxButtonsHint);
    // Freezes the window at the size the base has laid out, in line with the minimize and maximize
    // buttons removed above.
    setFixedSize(size());
    auto box = [this](const char* name) {
        return qobject_cast<QLineEdit*>(field(QString::fromLatin1(name)));
    };
    txtUserID = box("txtUserID");
    txtLoginWS = box("txtLoginWS");
    txtProgID = box("txtProgID");
    txtAction = box("txtAction");
    // The box with several lines is a QPlainTextEdit, so the lambda's cast to QLineEdit would give
    // null for it.
    txtRemark = qobject_cast<QPlainTextEdit*>(field(QStringLiteral("txtRemark")));
    txtFileDate = box("txtFileDate");
    // The browser only reads: its writing commands never show.
    for (QPushButton* b : {cmdAddnew, cmdUpdate, cmdDelete}) {
        b->hide();
        b->setEnabled(false);
    }
    connect(fgList, &FlexGrid::DblClick, this, &fmQZ0104::fgList_DblClick);
    connect(fgList, &FlexGrid::KeyPress, this, &fmQZ0104::fgList_KeyPress);
    // Comes last because it shows the window and sets the modes, which needs the connected and
    // hidden controls above. Called from the constructor, it runs this class's version even if a
    // derived class overrides it.
    Form_Load();
}

fmQZ0104::~fmQZ0104() = default;

void fmQZ0104::Form_Load()
{
    try {
        LoadChrome(StatusShows::UserID);
        // Lets pending events, such as painting, run before the form is set up.
        sys().processEvents();
        InitForm();
    } catch (...) {
        ErrorReport(QStringLiteral("Form_Load"));
    }
}

void fmQZ0104::InitForm()
{
    try {
        // The fixed front part of each query; ExecQuery appends the conditions and the order to
        // it.
        BaseSQL = design().baseQuery;
        fgList->setFormatString(design().gridHeader);
        // Leaves only the heading row, so a row count above 1 means that records are loaded.
        fgList->setRows(1);
        fgList->setExplorerBarSort(true);
        SetInitMode();
        showRecordPage();
    } catch (...) {
        ErrorReport(QStringLiteral("InitForm"));
    }
}

// Start mode leaves only the query command, browse mode adds printing, browsing and the four
// moves, and the print choice mode leaves only execute and cancel. In a mode that is none of
// these, every button handled here is off.
void fmQZ0104::SetButtons(const QString& mode)
{
    const bool init = mode == INITMODE, browse = mode == BROWSEMODE, choosing = mode == PRINTCFGMODE;
    cmdQuery->setEnabled(init || browse);
    for (QPushButton* b : {cmdPrint, cmdBrowse, cmdFirst, cmdPrevious, cmdNext, cmdLast})
        b->setEnabled(browse);
    cmdEXEC->setEnabled(choosing);
    cmdCancel->setEnabled(choosing);
    for (QPushButton* b : {cmdAddnew, cmdUpdate, cmdDelete})
        b->setEnabled(false);
}

void fmQZ0104::SetInitMode()
{
    try {
        // On screen while the start completes.
        show();
        ClearForm(this);
        LockForm(this);
        setMode(INITMODE);
        // Row 0 is the heading row, so this stands for no record being displayed.
        setDisplayedRow(0);
        SetButtons(INITMODE);
        EnableEdit(false);
    } catch (...) {
        ErrorReport(QStringLiteral("SetInitMode"));
    }
}

void fmQZ0104::SetBrowseMode()
{
    try {
        elaMsg->setCaption(QString());
        LockForm(this);
        setMode(BROWSEMODE);
        SetButtons(BROWSEMODE);
        EnableEdit(false);
        // The list page comes to the front before its grid is given the focus.
        showListPage();
        fgList->setFocus();
    } catch (...) {
        ErrorReport(QStringLiteral("SetBrowseMode"));
    }
}

bool fmQZ0104::ExecQuery()
{
    try {
        elaMsg->setCaption(QString());
        QString where;
        long count = 0;
        // A cancelled dialog returns before gSQL or the grid is touched, so the list of the
        // previous query stays.
        if (!fmQZ0104Qry::instance().SetQuery(QStringLiteral("xxAPLOG"), where, count))
            return false;
        // With no condition entered this gives "SELECT * FROM xxAPLOG  Where  1 = 1  Order By RNo
        // "; entered conditions follow the 1 = 1, each beginning with And.
        gSQL = BaseSQL + where + design().listOrder;
        FGLoad(fgList, gSQL);
        fgList->AutoSize(0, fgList->Cols() - 1);
        if (fgList->Rows() > 1) {
            // Row 1 is the first record, the one with the lowest RNo. It is made current before
            // the mode changes and DataDisp runs.
            fgList->setRow(1);
            SetBrowseMode();
            DataDisp();
        }
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("ExecQuery"));
        return false;
    }
}

void fmQZ0104::cmdQuery_Click()
{
    try {
        elaMsg->setCaption(QString());
        bool found = false;
        {
            const BusyPointer busy(this);
            // Stops a second click from starting another query while this one runs. SetBrowseMode
            // switches the button on again through SetButtons; after a cancel or a failure the
            // lines below do it.
            cmdQuery->setEnabled(false);
            found = ExecQuery();
        }
        if (!found) {
            cmdQuery->setEnabled(true);
            cmdQuery->setFocus();
        }
    } catch (...) {
        ErrorReport(QStringLiteral("cmdQuery_Click"));
    }
}

bool fmQZ0104::ExecPrintQry()
{
    try {
        elaMsg->setCaption(QString());
        keepPickedColumns();
        frmPrint& report = frmPrint::instance();
        ReportEngine* vsp = report.vsp;
        // The shared preview's page header is the browser's only while its report is shown.
        const QString header = vsp->Header();
        const double headerSize = vsp->HeaderFontSize();
        const double top = vsp->MarginTop();
        // Runs on every way out of the block, exceptions included, and after exec() has returned.
        // The margin is set relative to its old value, so without this a second print would start
        // from 480 twips too much and end at 960.
        const auto restore = qScopeGuard([&] {
            vsp->setHeader(header);
            vsp->setHeaderFontSize(headerSize);
            vsp->setMarginTop(top);
        });
        report.fvHeader = kReportHeader;
        report.fvProgID = programName();
        // The page header stands below the report window's own title lines, not over them.
        vsp->setMarginTop(top + kHeaderRoom);
        // The 480 twips added to the margin are 24 points, which leaves room for one line of this
        // size.
        vsp->setHeaderFontSize(16);
        vsp->setHeader(QStringLiteral("|") + kReportHeader + QStringLiteral("|"));
        vsp->StartDoc();
        vsp->RenderControl(fgList);
        vsp->EndDoc();
        report.exec();
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("ExecPrintQry"));
        return false;
    }
}

// A clicked move button would otherwise keep the focus, and Enter would not reach fgList_KeyPress.
void fmQZ0104::focusListAfterMove()
{
    if (!recordPageInFront())
        fgList->setFocus();
}

void fmQZ0104::cmdFirst_Click()
{
    RecordFormBase::cmdFirst_Click();
    focusListAfterMove();
}

void fmQZ0104::cmdPrevious_Click()
{
    RecordFormBase::cmdPrevious_Click();
    focusListAfterMove();
}

void fmQZ0104::cmdNext_Click()
{
    RecordFormBase::cmdNext_Click();
    focusListAfterMove();
}

void fmQZ0104::cmdLast_Click()
{
    RecordFormBase::cmdLast_Click();
    focusListAfterMove();
}

void fmQZ0104::fgList_DblClick()
{
    // The browse command is enabled in browse mode only, so a double-click before the first query
    // does nothing.
    if (cmdBrowse->isEnabled())
        cmdBrowse_Click();
}

void fmQZ0104::fgList_KeyPress(int* keyAscii)
{
    // 13 is the carriage return, so Enter opens the current row as a double-click does.
    if (keyAscii && *keyAscii == 13)
        cmdBrowse_Click();
}

void fmQZ0104::fgList_MouseDown(int, int, double, double)
{
    // The browser's list has no pop-up menu.
}

void fmQZ0104::Form_KeyDown(QKeyEvent* event)
{
    // Page Up and Page Down step through the records on the record page only.
    if ((event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) && !recordPageInFront())
        return;
    RecordFormBase::Form_KeyDown(event);
}

void fmQZ0104::cmdExit_Click()
{
    runStep(OnError::Ignore, QString(), [&] { elaMsg->setCaption(QString()); });
    // A step of its own, so that a failure while emptying the panel does not keep the window open.
    // Only the instance that FormInstance holds is unloaded; one constructed directly is just
    // hidden. Nothing after the unload uses a member.
    runStep(OnError::Ignore, QString(), [&] {
        hide();
        if (FormInstance<fmQZ0104>::holds(this))
            FormInstance<fmQZ0104>::unload();
    });
}

void fmQZ0104::closeEvent(QCloseEvent* event)
{
    runStep(OnError::Ignore, QString(), [&] { elaMsg->setCaption(QString()); });
    // Closing by the title bar takes the same way out as the exit button.
    cmdExit_Click();
    // The exit has closed the window already.
    event->ignore();
}

} // namespace zel
