/*
 * Runs the two-page window of QZ_APSYS on top of RecordFormBase, which receives its fields, query
 * and record functions as a design. The password is replaced by a mask in the SELECT itself, and
 * PageRecord() blanks it again on the way to the writers. InitForm() prepares the list and starts
 * the query, while SetButtons() and tabPage_Switch() work together through the enabled state of
 * cmdBrowse, which decides whether the list page can be opened.
 */
#include "registry/fmQZ0301.h"

#include "admin/fdQZ_APSYS.h"
#include "dialogs/FormInstance.h"
#include "foundation/RecordSql.h"
#include "foundation/basBase.h"
#include "platform/FlexGrid.h"
#include "platform/IndexTab.h"
#include "platform/StatusPanel.h"

#include <QLineEdit>
#include <QPushButton>

namespace zel {

// The mask is also placed between single quotes in the list query, so it must not contain a single
// quote itself.
const QString fmQZ0301::kPasswordMask = QStringLiteral("******");

namespace {

RecordFormBase::Design systemsWindow()
{
    RecordFormBase::Design d({QStringLiteral("QZ0301"), QStringLiteral("選單系統設定檔維護")});
    d.windowCaption = QStringLiteral("fmQZ0301");
    d.pages = RecordFormBase::Pages::Tabbed;
    d.browseEnabled = true;
    using F = RecordFormBase::Field;
    // The number after each width is the zero-based position of the column in baseQuery, not the
    // place on the page: txtADOCntStr is the fourth field here but carries 5, as ADOCntStr is the
    // sixth column selected. Reordering the query means changing these numbers and the headings
    // too.
    d.fields = {
        F(QStringLiteral("記錄序號:"), QStringLiteral("txtRNo"), 1200, 0, QStringLiteral("RNo")).locked(),
        F(QStringLiteral("系統代號:"), QStringLiteral("txtAPID"), 1800, 1, QStringLiteral("APID")),
        F(QStringLiteral("系統名稱:"), QStringLiteral("txtAPName"), 3600, 2, QStringLiteral("APName")).beside(),
        F(QStringLiteral("ADO連線參數:"), QStringLiteral("txtADOCntStr"), 7200, 5, QStringLiteral("ADOCntStr")),
        F(QStringLiteral("伺服器:"), QStringLiteral("txtDBServer"), 3600, 3, QStringLiteral("DBServer")),
        F(QStringLiteral("資料庫:"), QStringLiteral("txtDBName"), 3000, 4, QStringLiteral("DBName")),
        // The password is shown masked and never handed to the writers.
        F(QStringLiteral("資料庫密碼:"), QStringLiteral("txtDBPWD"), 2400, 6).locked().beside(),
        F(QStringLiteral("新版本路徑:"), QStringLiteral("txtServerPath"), 6000, 7, QStringLiteral("ServerPath")),
        F(QStringLiteral("本機安裝路徑:"), QStringLiteral("txtClientPath"), 6000, 8, QStringLiteral("ClientPath")),
        F(QStringLiteral("程式執行路徑:"), QStringLiteral("txtClientEXEPath"), 6000, 9,
          QStringLiteral("ClientEXEPath")),
        F(QStringLiteral("備註說明:"), QStringLiteral("txtRemark"), 6000, 10, QStringLiteral("Remark")),
        F(QStringLiteral("建檔時間:"), QStringLiteral("txtFileDate"), 2835, 11).locked().checked(FieldCheck::Date),
        F(QStringLiteral("修改時間:"), QStringLiteral("txtUpdDate"), 2835, 12).locked().checked(FieldCheck::Date),
    };
    // The thirteen columns in the table's order, the password as a mark: the enciphered text
    // never reaches the list, the record page or the printed list.
    d.baseQuery = QStringLiteral(
        "SELECT RNo, APID, APName, DBServer, DBName, ADOCntStr, "
        "CASE WHEN DBPWD IS NULL OR DBPWD = '' THEN '' ELSE '%1' END AS DBPWD, "
        "ServerPath, ClientPath, ClientEXEPath, Remark, FileDate, UpdDate FROM QZ_APSYS ")
                      .arg(fmQZ0301::kPasswordMask);
    d.gridHeader = QStringLiteral("序號|系統代號|系統名稱|伺服器名稱|資料庫名稱|連線參數|資料庫密碼|新版本路徑|"
                                  "工作站目錄|程式路徑|備註說明|建檔日期|修改日期");
    d.firstEditField = QStringLiteral("txtAPID");
    d.newRecord = QZ_APSYSRecord;
    d.addRecord = ADD_QZ_APSYS;
    d.updateRecord = UPD_QZ_APSYS;
    d.deleteTable = QStringLiteral("QZ_APSYS");
    d.sizeColumnsWhenEmpty = false;
    d.gridFocusAfterDelete = false;
    d.releaseLockAfterUpdate = true;
    return d;
}

// Returns null when the field is missing or is not a line edit.
QLineEdit* lineBox(const RecordFormBase& w, const char* name)
{
    return qobject_cast<QLineEdit*>(w.field(QString::fromLatin1(name)));
}

} // namespace

fmQZ0301::fmQZ0301(QWidget* parent) : RecordFormBase(systemsWindow(), parent)
{
    txtAPID = lineBox(*this, "txtAPID");
    txtAPName = lineBox(*this, "txtAPName");
    txtDBServer = lineBox(*this, "txtDBServer");
    txtDBName = lineBox(*this, "txtDBName");
    txtADOCntStr = lineBox(*this, "txtADOCntStr");
    txtDBPWD = lineBox(*this, "txtDBPWD");
    txtServerPath = lineBox(*this, "txtServerPath");
    txtClientPath = lineBox(*this, "txtClientPath");
    txtClientEXEPath = lineBox(*this, "txtClientEXEPath");
    txtRemark = lineBox(*this, "txtRemark");
    txtFileDate = lineBox(*this, "txtFileDate");
    txtUpdDate = lineBox(*this, "txtUpdDate");
    // Connected before Form_Load(), so page changes made during loading already pass through the
    // check.
    connect(tabPage, &IndexTab::Switch, this, &fmQZ0301::tabPage_Switch);
    // Called from this constructor because virtual calls made while the base constructor runs
    // would not reach the overrides of this class.
    Form_Load();
}

fmQZ0301::~fmQZ0301() = default;

void fmQZ0301::ShowForm(QWidget* owner)
{
    FormInstance<fmQZ0301>::showModal(owner);
}

// The first block is the necessary part: if it fails, the error is reported and nothing else runs.
// The later steps are separate, so that an unreadable layout file, for example, does not keep the
// query from running.
void fmQZ0301::InitForm()
{
    try {
        FormRightBottom(this);
        BaseSQL = design().baseQuery;
        fgList->setFormatString(design().gridHeader);
    } catch (...) {
        ErrorReport(QStringLiteral("InitForm"));
        return;
    }
    // The layout file is optional. It is loaded after the default headings, so its settings go on
    // top of them, and before the query fills the list.
    runStep(OnError::Ignore, QString(), [&] {
        const QString format = DataFolderFile(QStringLiteral(".Fmt"));
        if (FileExists(format))
            fgList->LoadGrid(format);
    });
    runStep(OnError::Ignore, QString(), [&] { fgList->setExplorerBarSort(true); });
    runStep(OnError::Ignore, QString(), [&] { SetInitMode(); });
    runStep(OnError::Ignore, QString(), [&] { ExecQuery(); });
}

void fmQZ0301::EnableEdit(bool flag)
{
    try {
        elaMsg->setCaption(QString());
        // The record page comes forward first so that the focus lands in a box the user can see.
        // With flag false only the message is cleared.
        if (flag) {
            showRecordPage();
            txtAPID->setFocus();
        }
    } catch (...) {
        ErrorReport(QStringLiteral("EnableEdit"));
    }
}

void fmQZ0301::SetButtons(const QString& mode)
{
    // The base version goes first because it sets the buttons for the mode; run afterwards, it
    // could undo the line below. Enabling cmdBrowse also opens the list page to tabPage_Switch().
    RecordFormBase::SetButtons(mode);
    if (mode == BROWSEMODE)
        cmdBrowse->setEnabled(true);
}

Record fmQZ0301::PageRecord() const
{
    Record record = RecordFormBase::PageRecord();
    // The number is taken from the locked box as an integer: "12" gives 12 and an empty box gives
    // 0.
    record.set(QStringLiteral("RNo"), static_cast<long long>(Val(txtRNo->text())));
    record.set(QStringLiteral("DBPWD"), QString()); // an add stores no password; an update leaves it
    return record;
}

// The list page is out of reach while cmdBrowse is disabled (a record is edited, the print
// columns are chosen); the record page can always be brought forward.
void fmQZ0301::tabPage_Switch(int, int NewTab, bool* Cancel)
{
    try {
        // Page 1 is the list. Cancel is written only to refuse: moving from page 0 to 1 during an
        // edit is stopped, while a move to page 0 leaves the flag as it came.
        if (NewTab == 1 && !cmdBrowse->isEnabled())
            *Cancel = true;
    } catch (...) {
        ErrorReport(QStringLiteral("tabPage_Switch"));
    }
}

} // namespace zel
