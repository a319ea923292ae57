/*
 * Runs the groups and operators window over the tables QZ_GRP, QZ_USER and QZ_RIGHT. Page 0 lists
 * the groups; the switch to page 1 takes the current group's ID into m_group, and the operators of
 * that group are loaded by it. Buttons and cell edits go straight to SQL on gCnn, and the grids
 * follow either by a reload or by a change to the one row or cell. Work that touches several
 * tables runs in an admin::Transaction. The handlers that reach the database catch their own
 * exceptions and report them under the handler's name.
 */
#include "admin/fmGrpUser.h"

#include "admin/AdminForms.h"
#include "admin/fdQZ_GRP.h"
#include "admin/fdQZ_USER.h"
#include "dialogs/FormInstance.h"
#include "dialogs/frmNumKey.h"
#include "dialogs/frmSure.h"
#include "foundation/basADODB.h"
#include "foundation/basADOFG.h"
#include "foundation/basBase.h"
#include "foundation/basMsg.h"
#include "foundation/basTableText.h"
#include "foundation/basVS.h"
#include "platform/FlexGrid.h"
#include "platform/IndexTab.h"
#include "platform/StatusPanel.h"
#include "platform/UserSettings.h"
#include "platform/WinPath.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QVBoxLayout>

namespace zel {

namespace {

// Serves two purposes: the break at which firstLine cuts a pasted text, and the break between the
// method name and the SQL in error reports.
const QString kCrLf = QStringLiteral("\r\n");
const QString kNoGroup = QStringLiteral("請先選擇作業組別!");
const QString kNoUser = QStringLiteral("請先選擇作業人員!");

// The column by which the operators and the rights belong to their group; QZ_GRP, QZ_USER and
// QZ_RIGHT share the name, so one condition built from it fits all three tables.
QString grpID()
{
    return QStringLiteral("GrpID");
}

// A text cut at its first line break when one follows the first character (a pasted block
// keeps its first line).
QString firstLine(const QString& text)
{
    // Only the pair CR LF counts as a break. "AB\r\nCD" has it at index 2 and gives "AB"; a text
    // without one (index -1) or beginning with one (index 0) comes back whole, so a leading break
    // does not turn the text into an empty one.
    const qsizetype at = text.indexOf(kCrLf);
    return at > 0 ? text.left(at) : text;
}

// The operator's stored row as a record, for an update that changes one column.
Record storedUser(qlonglong rno)
{
    // The record describes the fields; its field names then say which columns are copied from the
    // row.
    Record r = QZ_USERRecord();
    RecordsetPtr rs =
        gCnn->OpenRecordset(QStringLiteral("Select * From QZ_USER Where RNo = ") + QString::number(rno));
    // The row may have gone since the grid was loaded. The exception ends in the catch of
    // fgUser_ValidateEdit, which refuses the edit, so no update starts from an empty record.
    if (rs->EOF_())
        throw Error(QStringLiteral("No operator with the number %1").arg(rno));
    // Every field takes its stored value, so the caller changes one column and hands the others
    // back to UPD_QZ_USER as they were.
    for (const QString& name : r.fieldNames())
        r.set(name, rs->value(name));
    return r;
}

} // namespace

// Builds the controls, connects them and loads the data, in that order. The status bar elaMsg and
// the button cmdExit are not created here; they come with FormChrome.
fmGrpUser::fmGrpUser(QWidget* parent)
    : FormChrome({QStringLiteral("fmGrpUser"), QStringLiteral("組別人員設定作業"), QStringLiteral("&Z 結束")},
                 parent)
{
    setObjectName(QStringLiteral("fmGrpUser"));
    setWindowTitle(QStringLiteral("作業組別人員設定作業"));
    resize(820, 540);

    // Has to come before the grids and buttons: it fills elaPage, whose panels are their parents.
    tabPage =
        admin::makeTabs(this, {QStringLiteral("作業組別設定"), QStringLiteral("作業人員設定")}, elaPage);
    fgGrp = admin::makeGrid("fgGrp", elaPage[0], 1);
    fgUser = admin::makeGrid("fgUser", elaPage[1], 1);
    cmdExportUser = admin::makeButton("cmdExportUser", QStringLiteral("轉出人員檔"), elaPage[0]);
    cmdAddGrp = admin::makeButton("cmdAddGrp", QStringLiteral("新增組別"), elaPage[0]);
    cmdDelGrp = admin::makeButton("cmdDelGrp", QStringLiteral("刪除組別"), elaPage[0]);
    cmdAddUser = admin::makeButton("cmdAddUser", QStringLiteral("&A新增作業人員"), elaPage[1]);
    cmdDelUser = admin::makeButton("cmdDelUser", QStringLiteral("&D 刪除"), elaPage[1]);
    cmdResetPwd = admin::makeButton("cmdResetPwd", QStringLiteral("清除密碼"), elaPage[1]);
    cmdSetPwd = admin::makeButton("cmdSetPwd", QStringLiteral("設定密碼卡"), elaPage[1]);
    cmdFreeze = admin::makeButton("cmdFreeze", QStringLiteral("暫時停用"), elaPage[1]);
    cmdUnFreeze = admin::makeButton("cmdUnFreeze", QStringLiteral("解除停用"), elaPage[1]);
    admin::layoutPage(elaPage[0], fgGrp, {cmdAddGrp, cmdDelGrp, cmdExportUser});
    admin::layoutPage(elaPage[1], fgUser,
                      {cmdAddUser, cmdDelUser, cmdResetPwd, cmdSetPwd, cmdFreeze, cmdUnFreeze});
    bodyLayout()->addWidget(tabPage, 1);

    // Switch comes with a Cancel flag, so its handler can still refuse the page; currentChanged
    // reports a page already shown and only moves the focus.
    connect(tabPage, &IndexTab::Switch, this, &fmGrpUser::tabPage_Switch);
    connect(tabPage, &IndexTab::currentChanged, this, &fmGrpUser::tabPage_Scroll);
    connect(cmdAddGrp, &QPushButton::clicked, this, &fmGrpUser::cmdAddGrp_Click);
    connect(cmdDelGrp, &QPushButton::clicked, this, &fmGrpUser::cmdDelGrp_Click);
    connect(cmdExportUser, &QPushButton::clicked, this, &fmGrpUser::cmdExportUser_Click);
    connect(cmdAddUser, &QPushButton::clicked, this, &fmGrpUser::cmdAddUser_Click);
    connect(cmdDelUser, &QPushButton::clicked, this, &fmGrpUser::cmdDelUser_Click);
    connect(cmdFreeze, &QPushButton::clicked, this, &fmGrpUser::cmdFreeze_Click);
    connect(cmdUnFreeze, &QPushButton::clicked, this, &fmGrpUser::cmdUnFreeze_Click);
    connect(cmdResetPwd, &QPushButton::clicked, this, &fmGrpUser::cmdResetPwd_Click);
    connect(cmdSetPwd, &QPushButton::clicked, this, &fmGrpUser::cmdSetPwd_Click);
    connect(cmdExit, &QPushButton::clicked, this, &fmGrpUser::cmdExit_Click);
    connect(fgGrp, &FlexGrid::KeyPress, this, &fmGrpUser::fgGrp_KeyPress);
    connect(fgUser, &FlexGrid::KeyPress, this, &fmGrpUser::fgUser_KeyPress);
    // BeforeEdit decides whether a cell may be opened at all, ValidateEdit whether the typed value
    // is taken; the database is written in the second one.
    connect(fgGrp, &FlexGrid::BeforeEdit, this, &fmGrpUser::fgGrp_BeforeEdit);
    connect(fgUser, &FlexGrid::BeforeEdit, this, &fmGrpUser::fgUser_BeforeEdit);
    connect(fgGrp, &FlexGrid::ValidateEdit, this, &fmGrpUser::fgGrp_ValidateEdit);
    connect(fgUser, &FlexGrid::ValidateEdit, this, &fmGrpUser::fgUser_ValidateEdit);
    // Comes last because loading uses the grids, the tabs and the status bar, and signals raised
    // meanwhile already find their handlers.
    Form_Load();
}

fmGrpUser::~fmGrpUser() = default;

void fmGrpUser::ShowForm(QWidget* owner)
{
    FormInstance<fmGrpUser>::showModal(owner);
}

void fmGrpUser::status(const QString& text)
{
    DispElaMsg(elaMsg, text);
}

// ---- load and pages ---------------------------------------------------------------------------

void fmGrpUser::Form_Load()
{
    admin::loadChrome(*this);
    // InitForm catches and reports its own exceptions, so this guard matters only for what escapes
    // its catch block.
    runStep(OnError::Report, QStringLiteral("主畫面載入"), [&] { InitForm(); });
}

void fmGrpUser::InitForm()
{
    try {
        FormRightBottom(this);
        // These positions are used as plain numbers in the rest of the code: 0 is RNo, 1 GrpID, 2
        // GrpName, 3 Remark, 4 FileDate. A column moved here must move in the Select below and in
        // the handlers too.
        fgGrp->setFormatString(QStringLiteral("序號|組別代碼|名 稱|備 註|建檔日期"));
        // Positions for the operators: 0 RNo, 1 GrpID, 2 UserID, 3 UserName, 4 FreezeDate, 5
        // FileDate, the same order as in the Select of loadUsers. The grid gets only its headers
        // now; its rows come with the switch to page 1.
        fgUser->setFormatString(QStringLiteral("序號|組別|作業人員代號| 姓 名|停用日期|建檔日期"));
        fgGrp->setColFormat(4, gDateFmt + QStringLiteral(" HH:MM:SS"));
        FGLoad(fgGrp, QStringLiteral("Select RNo, GrpID, GrpName, Remark, FileDate") +
                          QStringLiteral(" From QZ_GRP Order By GrpID "));
        admin::sizeColumns(fgGrp);
        fgGrp->setEditable(FlexGrid::EditKbdMouse);
        fgUser->setEditable(FlexGrid::EditKbdMouse);
        fgUser->setColFormat(4, gDateFmt);
        fgUser->setColFormat(5, gDateFmt + QStringLiteral(" HH:MM:SS"));
        tabPage->setCurrentIndex(0);
    } catch (...) {
        ErrorReport(QStringLiteral("InitForm"));
    }
}

// The order text is appended directly after the condition, so it must begin with a space. Ordering
// by RNo puts a newly added operator last; the other callers order by the ID.
void fmGrpUser::loadUsers(const QString& order)
{
    FGLoad(fgUser, QStringLiteral("Select RNo, GrpID, UserID, UserName, FreezeDate, FileDate ") +
                       QStringLiteral(" From QZ_User ") + QStringLiteral(" Where ") +
                       IDCompare(grpID(), m_group) + order);
    admin::sizeColumns(fgUser);
}

void fmGrpUser::tabPage_Switch(int OldTab, int NewTab, bool* Cancel)
{
    Q_UNUSED(OldTab);
    try {
        // The group is read from the grid at each switch and not remembered from earlier, so an ID
        // renamed on page 0 is the one that page 1 loads. Without a data row the group becomes
        // empty.
        const int row = admin::dataRow(fgGrp);
        m_group = row < 0 ? QString() : fgGrp->TextMatrix(row, 1);
        status(m_group + QStringLiteral(",") + (row < 0 ? QString() : fgGrp->TextMatrix(row, 2)));
        // Going back to the groups needs no load; the groups grid still holds its rows.
        if (NewTab != 1)
            return;
        // Setting Cancel keeps the window on the groups page, so the operators page is not opened
        // without a group to load or to add operators to.
        if (m_group.isEmpty()) {
            *Cancel = true;
            status(kNoGroup);
            return;
        }
        loadUsers(QStringLiteral(" Order by GrpID, UserID "));
    } catch (...) {
        ErrorReport(QStringLiteral("fmGrpUser_tabPage_Switch"));
    }
}

void fmGrpUser::tabPage_Scroll()
{
    // The keyboard goes to the grid of the page now shown. A failure to set the focus is dropped,
    // as it harms no data.
    runStep(OnError::Ignore, QString(), [&] { (tabPage->currentIndex() == 1 ? fgUser : fgGrp)->setFocus(); });
}

// ---- groups -----------------------------------------------------------------------------------

void fmGrpUser::cmdAddGrp_Click()
{
    try {
        // "GROUP-" and the next record number, or the first number above it whose ID is free.
        const long n = admin::firstFree(GetNextRNo(QStringLiteral("QZ_GRP")), [](long i) {
            return QStringLiteral("Select RNo From QZ_GRP Where ") +
                   IDCompare(grpID(), QStringLiteral("GROUP-") + QString::number(i));
        });
        Record r = QZ_GRPRecord();
        // ID and name are provisional; both are meant to be overtyped in the grid, where
        // fgGrp_ValidateEdit stores the change.
        r.set(grpID(), QStringLiteral("GROUP-") + QString::number(n));
        r.set(QStringLiteral("GrpName"), QStringLiteral("名稱"));
        if (!ADD_QZ_GRP(r, gCnn)) {
            status(QStringLiteral("新增組別有錯誤."));
            return;
        }
        // Sorted by RNo, unlike the first load, so that the new group, with the highest number,
        // stands in the last row, which is then made current.
        FGLoad(fgGrp, QStringLiteral("Select * From QZ_GRP Order By RNo "));
        admin::sizeColumns(fgGrp);
        fgGrp->setRow(fgGrp->Rows() - 1);
    } catch (...) {
        ErrorReport(QStringLiteral("fmGrpUser_cmdAddGrp_Click"));
    }
}

void fmGrpUser::cmdDelGrp_Click()
{
    try {
        QString rno;
        // A negative row means that no stored group is current; the hint has then been given, and
        // nothing is asked or deleted.
        const int row = admin::recordRow(fgGrp, elaMsg, kNoGroup, &rno);
        if (row < 0)
            return;
        // The ID has to be known besides the number: the group's own row is deleted by RNo, but
        // its operators and rights are tied to it only through GrpID.
        const QString group = fgGrp->TextMatrix(row, 1);
        if (MsgBox(QStringLiteral("確定要刪除本組別及使用者資料?"), vbYesNo, MsgIcon::Question) != vbYes)
            return;
        // Three deletes form one unit. If one of them throws, commit is not reached, and control
        // goes to the catch block before the row is taken out of the grid.
        admin::Transaction trans;
        trans.execute(QStringLiteral("Delete FROM QZ_GRP") + QStringLiteral(" Where RNo = ") +
                      QString::number(admin::cellNumber(rno)));
        trans.execute(QStringLiteral("Delete From QZ_User") + QStringLiteral(" Where ") +
                      IDCompare(grpID(), group));
        trans.execute(QStringLiteral("Delete from QZ_Right") + QStringLiteral(" Where ") +
                      IDCompare(grpID(), group));
        trans.commit();
        // Only after the commit, so the grid does not drop a group that is still stored.
        fgGrp->RemoveItem(row);
    } catch (...) {
        ErrorReport(QStringLiteral("fmGrpUser_cmdDelGrp_Click"));
    }
}

void fmGrpUser::cmdExportUser_Click()
{
    try {
        const QString folder = settings::GetSetting(QStringLiteral("ZEL"), QStringLiteral("ZEL"),
                                                    QStringLiteral("FTPRoot"), QStringLiteral("D:\\FTPDIR")) +
                               QStringLiteral("\\Update");
        // Checked before anything is read or removed: without the folder the run ends with a
        // message and no list is touched.
        if (!DirExists(folder)) {
            status(QStringLiteral("FTP資料夾未建立:") + folder);
            return;
        }
        const QString fileName = QStringLiteral("USER_") +
                                 QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                                 QStringLiteral(".txt");
        const QString file = folder + QStringLiteral("\\") + fileName;
        // The column line is the same on every database: PostgreSQL folds unquoted names.
        const QString q = gDBType == QLatin1String("PG_SQL") ? QStringLiteral("\"") : QString();
        // The active operators outside the group ADMIN. An operator frozen with cmdFreeze_Click
        // has a FreezeDate and so drops out of the next list; cmdUnFreeze_Click brings the
        // operator back.
        RecordsetPtr rs = gCnn->OpenRecordset(
            QStringLiteral("SELECT grpid AS grpid, userid AS userid, username AS username, ") +
            QStringLiteral("   UserPwd AS ") + q + QStringLiteral("UserPwd") + q +
            QStringLiteral(", Remark AS ") + q + QStringLiteral("Remark") + q +
            QStringLiteral(" From QZ_USER") + QStringLiteral("   Where ") +
            IDCompare(QStringLiteral("grpid"), QStringLiteral("ADMIN"), QStringLiteral("<>")) +
            QStringLiteral("     And freezedate is null") + QStringLiteral(" ORDER BY Grpid, UserID    "));
        // The new list takes the place of the old one only once it is whole; the stores are
        // never left without a list. Without any operator the old lists go all the same: a
        // stale list would keep operators at the stores that were frozen since.
        const bool any = !rs->EOF_();
        // A failed save returns before the loop below, so the earlier lists stay in place.
        if (any && !saveTableTextInPlace(*rs, file))
            return;
        const QDir dir(resolvePath(folder));
        // Every USER_*.txt is a candidate. With operators found, today's file is skipped and those
        // of other days are removed; with none found, a list written earlier today is removed as
        // well.
        for (const QString& name : dir.entryList({QStringLiteral("USER_*.txt")}, QDir::Files)) {
            if (any && name.compare(fileName, Qt::CaseInsensitive) == 0 &&
                QFile::exists(dir.filePath(fileName)))
                continue;
            QFile::remove(dir.filePath(name));
            // Pending events are handled between the removals, so the window keeps responding
            // while a long row of files is deleted.
            sys().processEvents();
        }
        frmSure::instance().SHOWMSG(QStringLiteral("人員檔轉出:") + file, QString(), QStringLiteral("N"),
                                    nullptr, QStringLiteral("確定"), QStringLiteral("取消"), false);
    } catch (...) {
        ErrorReport(QStringLiteral("fmGrpUser_cmdExportUser_Click"));
    }
}

// ---- operators ----------------------------------------------------------------------------------

void fmGrpUser::cmdAddUser_Click()
{
    try {
        if (m_group.isEmpty()) {
            elaMsg->setCaption(kNoGroup);
            return;
        }
        // The ID is searched for in the whole table, not only in this group, since an operator ID
        // may occur once over all groups. With 12 as the next number and USER12 already taken,
        // USER13 is tried next.
        const long n = admin::firstFree(GetNextRNo(QStringLiteral("QZ_USER")), [](long i) {
            return QStringLiteral("Select RNo From QZ_USER Where ") +
                   IDCompare(QStringLiteral("UserID"), QStringLiteral("USER") + QString::number(i));
        });
        Record r = QZ_USERRecord();
        r.set(grpID(), m_group);
        r.set(QStringLiteral("UserID"), QStringLiteral("USER") + QString::number(n));
        r.set(QStringLiteral("UserPwd"), QString());
        ADD_QZ_USER(r, gCnn);
        // Loaded by RNo so that the new operator is the last row. The cursor then goes to column
        // 2, the operator ID, ready for the provisional ID to be overtyped.
        loadUsers(QStringLiteral(" Order by RNo "));
        fgUser->setRow(fgUser->Rows() - 1);
        fgUser->setCol(2);
        fgUser->setFocus();
    } catch (...) {
        ErrorReport(QStringLiteral("fmGrpUser_cmdAddUser_Click"));
    }
}

void fmGrpUser::cmdDelUser_Click()
{
    try {
        QString rno;
        const int row = admin::recordRow(fgUser, elaMsg, kNoUser, &rno);
        if (row < 0)
            return;
        // Deleted by record number, which stays the same when the ID is edited. The row leaves the
        // grid only after the statement has run.
        gCnn->Execute(QStringLiteral("Delete FROM QZ_USER") + QStringLiteral(" Where RNo = ") +
                      QString::number(admin::cellNumber(rno)));
        fgUser->RemoveItem(row);
    } catch (...) {
        ErrorReport(QStringLiteral("fmGrpUser_cmdDelUser_Click"));
    }
}

QString fmGrpUser::currentUserRNo()
{
    QString rno;
    // The returned row is not needed: without an operator rno is left empty, and that is what the
    // callers test.
    admin::recordRow(fgUser, elaMsg, kNoUser, &rno, true);
    return rno;
}

// The common path of freezing, unfreezing and clearing a password. The number goes back through
// rno so that the caller can read the same row again. True means that the statement ran, not that
// a row was changed.
bool fmGrpUser::updateCurrentUser(const QString& assignment, QString* rno)
{
    *rno = currentUserRNo();
    if (rno->isEmpty())
        return false;
    // The assignment is placed in the statement as it stands, so it must be complete SQL without a
    // trailing comma. " FreezeDate = NULL " for record 12 gives Set FreezeDate = NULL , UpdDate =
    // the current time Where RNo = 12.
    gCnn->Execute(QStringLiteral("Update QZ_User Set ") + assignment + QStringLiteral(" , UpdDate = ") +
                  gNowSQL + QStringLiteral(" Where RNo = ") + QString::number(admin::cellNumber(*rno)));
    return true;
}

void fmGrpUser::cmdFreeze_Click()
{
    try {
        QString rno;
        if (!updateCurrentUser(QStringLiteral(" FreezeDate = ") + gNowSQL, &rno))
            return;
        // The freeze time is set by the database through gNowSQL, so it is read back; the cell
        // then shows the stored value and not this computer's clock.
        gRS = gCnn->OpenRecordset(QStringLiteral("Select *  From QZ_User ") +
                                  QStringLiteral(" Where RNo = ") + QString::number(admin::cellNumber(rno)));
        if (!gRS->EOF_())
            fgUser->setTextMatrix(fgUser->Row(), 4, valueText(gRS->value(QStringLiteral("FreezeDate"))));
    } catch (...) {
        ErrorReport(QStringLiteral("fmGrpUser_cmdFreeze_Click"));
    }
}

void fmGrpUser::cmdUnFreeze_Click()
{
    try {
        QString rno;
        // Nothing has to be read back here, because the stored value is known to be NULL: the cell
        // is simply emptied.
        if (updateCurrentUser(QStringLiteral(" FreezeDate = NULL "), &rno))
            fgUser->setTextMatrix(fgUser->Row(), 4, QString());
    } catch (...) {
        ErrorReport(QStringLiteral("fmGrpUser_cmdUnFreeze_Click"));
    }
}

void fmGrpUser::cmdResetPwd_Click()
{
    try {
        QString rno;
        // The reload also brings the list back into ID order if it was still sorted by RNo after
        // an operator was added.
        if (updateCurrentUser(QStringLiteral(" UserPwd = '' "), &rno))
            loadUsers(QStringLiteral(" Order by GrpID, UserID "));
    } catch (...) {
        ErrorReport(QStringLiteral("fmGrpUser_cmdResetPwd_Click"));
    }
}

void fmGrpUser::cmdSetPwd_Click()
{
    try {
        // The operator is settled before the password is asked for, so nobody types one that has
        // no row to go to. updateCurrentUser does not fit here: it takes statement text only and
        // has no way to pass a bound value.
        const QString rno = currentUserRNo();
        if (rno.isEmpty())
            return;
        QString typed;
        // A cancelled entry leaves the stored password as it is.
        if (!frmNumKey::instance().EnterPWD(typed))
            return;
        // Blanks go first, so that an equals sign behind a leading blank is still found. Exactly
        // one sign is dropped: " =1234 " becomes "1234", while "==12" becomes "=12".
        typed = trimSpaces(typed);
        if (typed.startsWith(QLatin1Char('=')))
            typed = typed.mid(1);
        // The enciphered password goes to the database as a bound value: it never stands in a
        // statement text that an error report could show.
        gCnn->Execute(QStringLiteral("Update QZ_User Set  UserPwd = ? , UpdDate = ") + gNowSQL +
                          QStringLiteral(" Where RNo = ") + QString::number(admin::cellNumber(rno)),
                      QVariantList{EncodePwd(typed)});
        loadUsers(QStringLiteral(" Order by GrpID, UserID "));
    } catch (...) {
        ErrorReport(QStringLiteral("fmGrpUser_cmdSetPwd_Click"));
    }
}

// ---- grid keys and edits ------------------------------------------------------------------------

void fmGrpUser::fgGrp_KeyPress(int* KeyAscii)
{
    admin::enterAsTab(KeyAscii, fgGrp);
}

void fmGrpUser::fgUser_KeyPress(int* KeyAscii)
{
    admin::enterAsTab(KeyAscii, fgUser);
}

void fmGrpUser::fgGrp_BeforeEdit(int Row, int Col, bool* Cancel)
{
    Q_UNUSED(Row);
    // Column 4 is the creation date, which is shown but not edited.
    if (Col == 4) {
        *Cancel = true;
        status(QStringLiteral("這個欄位不能修改"));
    }
}

void fmGrpUser::fgUser_BeforeEdit(int Row, int Col, bool* Cancel)
{
    Q_UNUSED(Row);
    // The freeze date changes only through the freeze and unfreeze buttons, and the creation date
    // is not edited at all.
    if (Col == 4 || Col == 5) {
        *Cancel = true;
        status(QStringLiteral("這個欄位不能修改"));
    }
}

// Stores an edited group cell before the grid takes it over. During the edit TextMatrix still
// gives the old value and EditText the new one, so the record starts from the old cells and then
// gets the one changed column. Setting Cancel refuses the typed value.
void fmGrpUser::fgGrp_ValidateEdit(int Row, int Col, bool* Cancel)
{
    try {
        Record r = QZ_GRPRecord();
        r.set(QStringLiteral("RNo"), fgGrp->TextMatrix(Row, 0));
        r.set(grpID(), fgGrp->TextMatrix(Row, 1));
        r.set(QStringLiteral("GrpName"), fgGrp->TextMatrix(Row, 2));
        r.set(QStringLiteral("Remark"), fgGrp->TextMatrix(Row, 3));
        // Upper case applies to every column of the row, so names and remarks are stored in
        // capitals too.
        const QString value = fgGrp->EditText().toUpper();
        if (Col == 1) {
            fgGrp->setEditText(value);
            const QString old = fgGrp->TextMatrix(Row, 1);
            // An ID that differs only in case counts as unchanged. Without this return, an ID
            // confirmed unchanged would find its own row in the count below and be refused as a
            // duplicate.
            if (old.toUpper() == value)
                return;
            if (GetRecCount(QStringLiteral("Select * From QZ_GRP Where ") + IDCompare(grpID(), value)) > 0) {
                MsgBox(QStringLiteral("GrpID Duplicate!"));
                *Cancel = true;
                return;
            }
            // The group, its operators and its rights take the new ID together or not at all.
            admin::Transaction trans;
            // The dependent rows are found by the old ID and the group's own row follows last.
            // Renaming A to B moves the operators and rights of A to B, then the group; if that
            // last update reports failure, commit is skipped.
            for (const char* table : {"QZ_USER", "QZ_RIGHT"})
                trans.execute(QStringLiteral("UPDATE ") + QString::fromLatin1(table) +
                              QStringLiteral(" SET GrpID = ") + QuotStr(value) +
                              QStringLiteral(" , UpdDate = ") + gNowSQL + QStringLiteral(" WHERE ") +
                              IDCompare(grpID(), old));
            // A rename that did not happen is refused, so the cell keeps the ID stored: a
            // later rename starts from the group's real ID.
            r.set(grpID(), value);
            if (UPD_QZ_GRP(r, gCnn))
                trans.commit();
            else
                *Cancel = true;
        } else if (Col == 2) {
            r.set(QStringLiteral("GrpName"), value);
            UPD_QZ_GRP(r, gCnn);
        } else if (Col == 3) {
            r.set(QStringLiteral("Remark"), value);
            UPD_QZ_GRP(r, gCnn);
        }
    } catch (...) {
        // A value that could not be stored is refused, so the grid goes on showing what it held
        // before.
        ErrorReport(QStringLiteral("fmGrpUser_fgGrp_ValidateEdit"));
        *Cancel = true;
    }
}

// Stores an edited operator cell: column 1 moves the operator to another group, column 2 renames
// the ID, column 3 changes the name. A moved operator stays visible in this list until the next
// load, as nothing is reloaded here.
void fmGrpUser::fgUser_ValidateEdit(int Row, int Col, bool* Cancel)
{
    try {
        const QString rno = fgUser->TextMatrix(Row, 0);
        const QString group = fgUser->TextMatrix(Row, 1);
        const QString userID = fgUser->TextMatrix(Row, 2);
        QString value = fgUser->EditText().toUpper();
        if (Col == 1) {
            fgUser->setEditText(value);
            if (group.toUpper() == value)
                return;
            gCnn->Execute(QStringLiteral("UPDATE QZ_USER SET GrpID = ") + QuotStr(value) +
                          QStringLiteral(" Where ") + IDCompare(QStringLiteral("UserID"), userID));
        } else if (Col == 2) {
            // Cut before the comparison and the duplicate check, so both see the same text that is
            // stored.
            value = firstLine(value);
            fgUser->setEditText(value);
            if (userID.toUpper() == value)
                return;
            // Searched over all groups, because the move in column 1 finds its operator by UserID
            // alone.
            if (GetRecCount(QStringLiteral("Select RNo From QZ_USER ") + QStringLiteral(" Where ") +
                            IDCompare(QStringLiteral("UserID"), value)) > 0) {
                status(QZMSG(QStringLiteral("ErrorDupKey:")) + value);
                *Cancel = true;
                return;
            }
            // Read from the database and not from the grid, as is done for groups: the grid has no
            // columns for the password and the remark, and the record has to carry them through
            // the update.
            Record r = storedUser(admin::cellNumber(rno));
            r.set(QStringLiteral("UserID"), value);
            if (!UPD_QZ_USER(r, gCnn)) {
                status(QZMSG(QStringLiteral("ErrorUpdateDB")) + value);
                *Cancel = true;
            }
        } else if (Col == 3) {
            value = firstLine(value);
            Record r = storedUser(admin::cellNumber(rno));
            r.set(QStringLiteral("UserName"), value);
            if (!UPD_QZ_USER(r, gCnn)) {
                status(QZMSG(QStringLiteral("ErrorUpdateDB")));
                *Cancel = true;
            }
        }
    } catch (...) {
        ErrorReport(QStringLiteral("fmGrpUser_fgUser_ValidateEdit"));
        *Cancel = true;
    }
}

// ---- public operations --------------------------------------------------------------------------

bool fmGrpUser::AddGrp(const QVariant& GrpID, const QVariant& GrpName)
{
    try {
        gCnn->Execute(QStringLiteral("INSERT INTO ") + QStringLiteral("QZ_Grp") + QStringLiteral(" ( ") +
                      QStringLiteral("GrpID, ") + QStringLiteral("GrpName, ") +
                      QStringLiteral("FileDate, UpdDate") + QStringLiteral(" ) ") +
                      QStringLiteral(" Values ( ") + QuotVar(GrpID).toString() + QStringLiteral(", ") +
                      QuotVar(GrpName).toString() + QStringLiteral(", ") + gNowSQL + QStringLiteral(", ") +
                      gNowSQL + QStringLiteral(" ) "));
        return true;
    } catch (...) {
        ErrorBox(QStringLiteral("AddGrp"));
        return false;
    }
}

bool fmGrpUser::UpdGrpID(const QVariant& OldGrpID, const QVariant& NewGrpID, const QVariant& GrpName)
{
    // Declared outside the try block so that the error report can name the statement that was
    // running.
    QString sql;
    try {
        const QString where = QStringLiteral(" WHERE ") + IDCompare(grpID(), OldGrpID);
        // Ends in a comma because another assignment always follows: the name for QZ_GRP, the time
        // stamp for the other two tables.
        const QString newID =
            QStringLiteral(" GrpID = ") + QuotVar(NewGrpID).toString() + QStringLiteral(", ");
        const QString stamp = QStringLiteral(" UpdDate = ") + gNowSQL;
        admin::Transaction trans;
        sql = QStringLiteral("UPDATE ") + QStringLiteral("QZ_GRP") + QStringLiteral(" SET ") + newID +
              QStringLiteral(" GrpName = ") + QuotVar(GrpName).toString() + QStringLiteral(", ") + stamp +
              where;
        trans.execute(sql);
        // The same condition on the old ID serves all three tables, since each of them stores the
        // group in GrpID.
        for (const char* table : {"QZ_RIGHT", "QZ_USER"}) {
            sql = QStringLiteral("UPDATE ") + QString::fromLatin1(table) + QStringLiteral(" SET ") + newID +
                  stamp + where;
            trans.execute(sql);
        }
        trans.commit();
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("UpdGrpID") + kCrLf + QStringLiteral("SQL:") + sql);
        return false;
    }
}

bool fmGrpUser::UpdGrp(const QVariant& GrpID, const QVariant& GrpName)
{
    QString sql;
    try {
        sql = QStringLiteral("UPDATE ") + QStringLiteral("QZ_GRP") + QStringLiteral(" SET ") +
              QStringLiteral(" GrpName = ") + QuotVar(GrpName).toString() + QStringLiteral(", ") +
              QStringLiteral(" UpdDate = ") + gNowSQL + QStringLiteral(" WHERE ") + IDCompare(grpID(), GrpID);
        gCnn->Execute(sql);
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("UpdGrp") + kCrLf + QStringLiteral("SQL:") + sql);
        return false;
    }
}

// Builds one update from the positions in the row, so the order of the flag names below must match
// the order of the fields.
bool fmGrpUser::UpdRight(const QVariantList& row)
{
    QString sql;
    try {
        sql = QStringLiteral("UPDATE ") + QStringLiteral("QZ_RIGHT") + QStringLiteral(" SET ");
        const char* const flags[] = {
            " RFlag = ", " AFlag = ", " DFlag = ", " UFlag = ", " QFlag = ", " PFlag = "};
        // Index 0 takes field 3 for RFlag and index 5 takes field 8 for PFlag. QVariantList::value
        // gives an empty QVariant for a position past the end, so a short row does not read out of
        // range. Each part ends in a comma, which UpdDate then closes.
        for (int i = 0; i < 6; ++i)
            sql +=
                QString::fromLatin1(flags[i]) + QuotVar(row.value(3 + i)).toString() + QStringLiteral(", ");
        sql += QStringLiteral(" UpdDate = ") + gNowSQL + QStringLiteral(" WHERE ") +
               IDCompare(grpID(), row.value(0)) + QStringLiteral(" AND ProgID = ") +
               QuotVar(row.value(2)).toString();
        gCnn->Execute(sql);
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("UpdRight") + kCrLf + QStringLiteral("SQL:") + sql);
        return false;
    }
}

// ---- closing ------------------------------------------------------------------------------------

void fmGrpUser::cmdExit_Click()
{
    // Clearing the message is optional, so an error here is ignored and the window closes all the
    // same.
    runStep(OnError::Ignore, QString(), [&] { elaMsg->setCaption(QString()); });
    done(QDialog::Rejected);
}

void fmGrpUser::reject()
{
    // Escape and the title bar's close button reach a QDialog through reject, and so take the same
    // way out as the exit button. cmdExit_Click must go on calling done and not reject, or the two
    // would call each other without end.
    cmdExit_Click();
}

} // namespace zel
