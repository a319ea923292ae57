/*
 * Runs the modal login against QZ_USER and fills gUserID, gUserName, gUserPWD and gGrpID. Login
 * connects through Form_Load if needed, then blocks in exec while the password box, the keypad and
 * the OK button lead into okCheck. okCheck and the cancel paths close the dialog through finish,
 * which leaves a text in m_outcome; Login turns that text into its result, where empty means
 * success. m_inCheck and m_checkedOnLeave keep one attempt from being checked twice. After a
 * success the single instance is unloaded and its connection closed.
 */
#include "shell/frmXXLogin.h"

#include "dialogs/FormGeometry.h"
#include "dialogs/frmCombo.h"
#include "dialogs/frmNumKey.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "foundation/basMsg.h"
#include "platform/SystemServices.h"
#include "platform/WinPath.h"
#include "shell/bmMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QStyle>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace zel {

namespace {

QPointer<frmXXLogin> s_login;
const QString kParam = QStringLiteral("PARAM");

QString field(const RecordsetPtr& rs, const char* name)
{
    return valueText(rs->value(QString::fromLatin1(name)));
}

// A missing parameter row reads as N. The value is upper-cased because the flags are later
// compared with a capital Y, so a small y in the table also switches them on.
QString readFlag(const ConnectionPtr& cnn, const QString& paramID)
{
    RecordsetPtr rs = cnn->OpenRecordset(QStringLiteral("Select ParamValue from xxPARAM where ParamID = ") +
                                         QuotStr(paramID));
    if (rs->EOF_())
        return QStringLiteral("N");
    return valueText(rs->value(0)).toUpper();
}

void box(const QString& text, MsgIcon icon)
{
    sys().messageBox(text, vbOKOnly, icon, gAppTitle);
}

} // namespace

// Upper-cased because okCheck compares it with the upper-cased typed ID. The INI file is read on
// every call, and a missing or empty entry gives the built-in ID.
QString SuperUserID()
{
    QString id = ReadINI(gIniFile, kParam, QStringLiteral("SuperUserID")).toUpper();
    return id.isEmpty() ? QStringLiteral("TOBRA") : id;
}

// Returned as the INI file holds it. okCheck compares it with the output of EncodePwd, so the
// entry must be in encoded form; an empty entry switches the super user login off.
QString SuperUserPWD()
{
    return ReadINI(gIniFile, kParam, QStringLiteral("SuperUserPWD"));
}

frmXXLogin& frmXXLogin::instance()
{
    if (s_login.isNull())
        s_login = new frmXXLogin();
    return *s_login;
}

bool frmXXLogin::isLoaded()
{
    return !s_login.isNull();
}

void frmXXLogin::unload()
{
    // The pointer is cleared before the deletion, so instance() builds a new dialog even while the
    // old one still waits for deleteLater. The delay also lets Login, a method of this very
    // object, return before the object goes.
    if (frmXXLogin* d = s_login.data()) {
        s_login.clear();
        d->hide();
        d->deleteLater();
    }
}

frmXXLogin::frmXXLogin()
{
    setObjectName(QStringLiteral("frmXXLogin"));
    form::setFixedDialog(this, 4800, 2400);
    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::StyledPanel);
    form::place(Frame1, 120, 60, 4560, 2220);
    Label4 = new QLabel(QStringLiteral("使用者代號:"), Frame1);
    Label4->setObjectName(QStringLiteral("Label4"));
    form::place(Label4, 120, 240, 1400, 360);
    txtUserID = new QLineEdit(Frame1);
    txtUserID->setObjectName(QStringLiteral("txtUserID"));
    txtUserID->setMaxLength(20);
    form::place(txtUserID, 1560, 200, 2800, 400);
    Label2 = new QLabel(QStringLiteral("密碼:"), Frame1);
    Label2->setObjectName(QStringLiteral("Label2"));
    form::place(Label2, 600, 840, 800, 360);
    // A picture from the style: no font on the machine is needed to draw it.
    imgEnterPWD = new QLabel(Frame1);
    imgEnterPWD->setPixmap(imgEnterPWD->style()->standardIcon(QStyle::SP_ArrowRight).pixmap(16, 16));
    imgEnterPWD->setObjectName(QStringLiteral("imgEnterPWD"));
    form::place(imgEnterPWD, 120, 800, 420, 420);
    txtUserPWD = new QLineEdit(Frame1);
    txtUserPWD->setObjectName(QStringLiteral("txtUserPWD"));
    txtUserPWD->setMaxLength(20);
    txtUserPWD->setEchoMode(QLineEdit::Password);
    form::place(txtUserPWD, 1560, 800, 2800, 400);
    cmdOK = new QPushButton(QStringLiteral("確定(&O)"), Frame1);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setAutoDefault(false);
    form::place(cmdOK, 1560, 1500, 1300, 500);
    cmdCancel = new QPushButton(QStringLiteral("取消(&C)"), Frame1);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    form::place(cmdCancel, 3060, 1500, 1300, 500);
    // The Enter and Down keys follow this order. OK has to come right after the password box,
    // since moving there starts the check, while moving to cancel starts none.
    setTabOrder(txtUserID, txtUserPWD);
    setTabOrder(txtUserPWD, cmdOK);
    setTabOrder(cmdOK, cmdCancel);

    connect(cmdOK, &QPushButton::clicked, this, &frmXXLogin::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmXXLogin::cmdCancel_Click);
    // textEdited fires for typing but not for setText, so code that replaces a text must reset the
    // flag itself when a new check is due, as Label4_Click does.
    connect(txtUserPWD, &QLineEdit::textEdited, this, [this] { m_checkedOnLeave = false; });
    connect(txtUserID, &QLineEdit::textEdited, this, [this] { m_checkedOnLeave = false; });
    for (QWidget* w : {static_cast<QWidget*>(Label4), static_cast<QWidget*>(txtUserID), static_cast<QWidget*>(Label2),
                       static_cast<QWidget*>(imgEnterPWD), static_cast<QWidget*>(txtUserPWD)})
        w->installEventFilter(this);
}

frmXXLogin::~frmXXLogin()
{
    delete m_fix;
    if (m_cnn)
        runStep(OnError::Ignore, QString(), [this] { m_cnn->Close(); });
    if (s_login == this)
        s_login.clear();
}

bool frmXXLogin::Form_Load()
{
    try {
        if (!m_fix)
            m_fix = new clsFormFix();
        m_fix->setParentForm(this);
        m_fix->setAlwaysOnTop(true);
        setWindowTitle(form::programFileDescription());
        if (!ConnectADO(gConnStr, m_cnn)) {
            box(LocalMsg(QStringLiteral("Connect_QZMENU_Fail")) + QStringLiteral("\r\n") + gConnStrNoPwd,
                MsgIcon::Critical);
            EndProgram();
            return false;
        }
        m_auditFlag = readFlag(m_cnn, QStringLiteral("LoginLog"));
        m_keypadFlag = readFlag(m_cnn, QStringLiteral("PWDNOEDIT"));
        m_loaded = true;
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("Form_Load"));
        // A connection is enough to log in: if only reading a switch failed, the login goes on
        // with whatever the flags hold.
        m_loaded = m_cnn != nullptr;
        return m_loaded;
    }
}

bool frmXXLogin::Login()
{
    try {
        if (!m_loaded && !Form_Load())
            return false;
        m_failures = 0;
        m_outcome.clear();
        m_checkedOnLeave = false;
        txtUserID->setText(gUserID);
        txtUserPWD->clear();
        raise();
        FormCenter(this);
        txtUserID->setFocus();
        exec();
        // finish ends exec as accepted even for a cancel, so the return value of exec says nothing
        // and m_outcome alone decides.
        if (m_outcome == QLatin1String("CancelLogin"))
            return false;
        if (m_outcome == QLatin1String("Error3Times") || m_outcome == QLatin1String("ErrorUserGrp")) {
            box(LocalMsg(m_outcome), MsgIcon::None);
            return false;
        }
        // The prefix with its colon is 11 characters long, so left(11) tests for it and mid(11) is
        // the date text that okCheck appended.
        if (m_outcome.left(11) == QLatin1String("FreezeDate:")) {
            box(LocalMsg(QStringLiteral("ErrorUserFreezed")) + QStringLiteral(":") + m_outcome.mid(11), MsgIcon::None);
            return false;
        }
        unload();
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("Login"));
        return false;
    }
}

void frmXXLogin::finish(const QString& outcome)
{
    m_outcome = outcome;
    if (isVisible())
        done(QDialog::Accepted);
    else
        hide();
}

void frmXXLogin::cmdCancel_Click()
{
    finish(QStringLiteral("CancelLogin"));
}

// Escape arrives here. Without this override the dialog would close with m_outcome still empty,
// which Login reads as success.
void frmXXLogin::reject()
{
    cmdCancel_Click();
}

void frmXXLogin::closeEvent(QCloseEvent* event)
{
    event->ignore();
    cmdCancel_Click();
}

void frmXXLogin::cmdOK_Click()
{
    // The check made on leaving the password box may already have closed the dialog by the time
    // the click arrives.
    if (!isVisible())
        return;
    if (m_checkedOnLeave) {
        // Leaving the password box for this click has already run the check of this attempt.
        m_checkedOnLeave = false;
        return;
    }
    okCheck();
}

// Checks the password as its box is left. An empty box is not checked and leaves the flag alone,
// so an empty password is tried only through the OK button. After a check the flag makes the OK
// click that took the focus do nothing; otherwise one wrong password could count as two failures.
void frmXXLogin::txtUserPWD_Validate()
{
    try {
        QString pwd = txtUserPWD->text();
        if (pwd.trimmed().isEmpty())
            return;
        if (pwd.startsWith(QLatin1Char('=')))
            txtUserPWD->setText(pwd.mid(1));
        okCheck();
        m_checkedOnLeave = true;
    } catch (...) {
        ErrorReport(QStringLiteral("frmXXLogin_txtUserPWD_Validate"));
    }
}

void frmXXLogin::okCheck()
{
    // The check's own moves of the focus do not leave the password box as a new attempt.
    struct Guard
    {
        bool& flag;
        Guard(bool& f) : flag(f) { flag = true; }
        ~Guard() { flag = false; }
    } guard(m_inCheck);
    try {
        const QString idText = txtUserID->text();
        if (idText.trimmed().isEmpty()) {
            box(LocalMsg(QStringLiteral("EnterUserID")), MsgIcon::Critical);
            txtUserID->setFocus();
            return;
        }
        if (txtUserPWD->text().startsWith(QLatin1Char('=')))
            txtUserPWD->setText(txtUserPWD->text().mid(1));
        const QString typed = EncodePwd(txtUserPWD->text().trimmed());

        const QString superPwd = SuperUserPWD();
        const QString superID = SuperUserID();
        const bool super = !superPwd.isEmpty() && idText.toUpper() == superID && typed == superPwd;
        if (super) {
            gGrpID = QStringLiteral("ADMIN");
            gUserID = superID;
            gUserName = QStringLiteral("SuperUser");
            gUserPWD = superPwd;
        } else {
            gUserID = idText.trimmed();
            // User IDs are one login whatever their letter case, on every database.
            RecordsetPtr rs = m_cnn->OpenRecordset(QStringLiteral("Select * from QZ_USER where ") +
                                                   IDCompare(QStringLiteral("UserID"), idText));
            if (rs->EOF_()) {
                box(LocalMsg(QStringLiteral("ErrorUserID")), MsgIcon::Critical);
                txtUserID->setFocus();
                return;
            }
            // gUserID takes the spelling stored in the row, because the Update further down
            // matches on UserID. These globals are filled before the password is compared, so only
            // a true result from Login marks them as a logged-in user.
            gUserID = field(rs, "UserID");
            gUserName = field(rs, "UserName");
            gUserPWD = field(rs, "UserPwd");
            if (typed != gUserPWD) {
                box(LocalMsg(QStringLiteral("ErrorUserPWD")), MsgIcon::None);
                // Wrong passwords count, unknown IDs do not. The first two put the focus back into
                // the box; the third ends the dialog.
                if (++m_failures >= 3) {
                    finish(QStringLiteral("Error3Times"));
                } else {
                    txtUserPWD->setFocus();
                }
                return;
            }
            QString days;
            // This is a notice only, and the login goes on after it. An empty CheckPwdUpdDate
            // turns it off, and a value that is no whole number skips the age test. With a limit
            // of 90, a password changed 90 days ago passes silently and one of 91 days brings the
            // notice.
            if (getParamValue(QStringLiteral("CheckPwdUpdDate"), days) && !days.isEmpty()) {
                const QVariant changed = rs->value(QStringLiteral("PwdUpdDate"));
                if (changed.isNull() || valueText(changed).isEmpty()) {
                    box(QStringLiteral("請立即更新密碼!"), MsgIcon::Information);
                } else {
                    bool whole = false;
                    const int limit = days.trimmed().toInt(&whole);
                    const QDateTime when = toDateValue(changed);
                    if (whole && when.isValid() && when.date().daysTo(QDate::currentDate()) > limit)
                        box(QStringLiteral("請立即更新密碼, 上次更新日期:") + DBDateDisp(changed, gDateFmt),
                            MsgIcon::Information);
                }
            }
            // Tested after the password, so only someone who knows it learns of the freeze. Any
            // date refuses the login; it is shown but not compared with today.
            const QVariant frozen = rs->value(QStringLiteral("FreezeDate"));
            if (!frozen.isNull() && !valueText(frozen).isEmpty()) {
                finish(QStringLiteral("FreezeDate:") + DBDateDisp(frozen));
                return;
            }
            gGrpID = field(rs, "GrpID");
            if (gGrpID.isEmpty()) {
                finish(QStringLiteral("ErrorUserGrp"));
                return;
            }
            // If this statement throws, the catch below reports it and finish is not reached, so
            // the dialog stays open and Login does not return true.
            m_cnn->Execute(QStringLiteral("Update QZ_USER Set UpdDate = ") + gNowSQL + QStringLiteral(", LoginWS = ") +
                           QuotVar(gLoginWS).toString() + QStringLiteral(" Where UserID = ") +
                           QuotVar(gUserID).toString());
        }
        // One reading of the clock serves the log line, the file name and the audit remark, so
        // they agree even at midnight on the last day of a month. The file name is L plus year and
        // month, which gives one log per month.
        const QDateTime now = QDateTime::currentDateTime();
        WriteTEXT(DBDateDisp(now.date(), gDateFmt) + QStringLiteral(" ") + now.toString(QStringLiteral("HH:mm")) +
                      QStringLiteral("[登入]") + gUserID,
                  ProgramFolder() + QStringLiteral("\\L") + now.toString(QStringLiteral("yyyyMM")) +
                      QStringLiteral(".txt"));
        if (m_auditFlag == QLatin1String("Y"))
            LoginLog(gProgramName.isEmpty() ? programName() : gProgramName, QStringLiteral("LOGIN"),
                     now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        finish(QString());
    } catch (...) {
        ErrorReport(QStringLiteral("cmdOK_Click"));
    }
}

// Needs the connection opened by Form_Load. The same test adds the Remark column and its value, so
// both lists stay in step; an invalid variant leaves both out. gNowSQL goes in unquoted because it
// is an SQL expression, not a text value.
void frmXXLogin::LoginLog(const QVariant& pvProgID, const QVariant& pvAction, const QVariant& pvRemark)
{
    try {
        const bool remark = pvRemark.isValid();
        // The action goes into ActionID, the column every other audit row fills.
        QString sql = QStringLiteral("INSERT INTO xxAPLOG ( UserID, LoginWS, ProgID, ActionID");
        if (remark)
            sql += QStringLiteral(", Remark");
        sql += QStringLiteral(", FileDate ) VALUES ( ") + QuotVar(gUserID).toString() + QStringLiteral(", ") +
               QuotVar(gLoginWS).toString() + QStringLiteral(", ") + QuotVar(pvProgID).toString() +
               QStringLiteral(", ") + QuotVar(pvAction).toString() + QStringLiteral(", ");
        if (remark)
            sql += QuotVar(pvRemark).toString() + QStringLiteral(", ");
        sql += gNowSQL + QStringLiteral(") ");
        m_cnn->Execute(sql);
    } catch (...) {
        ErrorReport(QStringLiteral("LoginLog"));
    }
}

void frmXXLogin::imgEnterPWD_Click()
{
    try {
        if (m_keypadFlag == QLatin1String("Y")) {
            txtUserPWD->setFocus();
            return;
        }
        // The dialog stops staying on top so that it cannot cover the keypad. The state comes back
        // only while the dialog is visible, because a successful okCheck in between has closed it.
        if (m_fix)
            m_fix->setAlwaysOnTop(false);
        QString entered;
        const bool ok = runStep(OnError::Report, QStringLiteral("frmXXLogin_imgEnterPWD_Click"), [&] {
            if (frmNumKey::instance().EnterPWD(entered, QString())) {
                if (entered.startsWith(QLatin1Char('=')))
                    entered = entered.mid(1);
                txtUserPWD->setText(entered);
                okCheck();
            }
        });
        Q_UNUSED(ok);
        if (m_fix && isVisible())
            m_fix->setAlwaysOnTop(true);
    } catch (...) {
        ErrorReport(QStringLiteral("frmXXLogin_imgEnterPWD_Click"));
    }
}

void frmXXLogin::Label4_Click()
{
    if (m_fix)
        m_fix->setAlwaysOnTop(false);
    bool pick = false;
    runStep(OnError::Report, QStringLiteral("frmXXLogin_Label4_Click"), [&] {
        RecordsetPtr rs = m_cnn->OpenRecordset(QStringLiteral("Select UserID, UserName From QZ_USER Order by GrpID, UserID"));
        QString item;
        if (!rs->EOF_() && frmCombo::instance().PickRST(*rs, item)) {
            txtUserID->setText(item);
            m_checkedOnLeave = false;
            pick = true;
        }
    });
    if (m_fix && isVisible())
        m_fix->setAlwaysOnTop(true);
    // Called only after the on-top state is restored, since imgEnterPWD_Click switches that state
    // off and on itself. Without a picked user nothing follows.
    if (pick)
        imgEnterPWD_Click();
}

bool frmXXLogin::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        // QLabel has no click signal, so mouse releases are caught here. The zero timer lets the
        // mouse event finish before a modal window opens.
        if (watched == Label4 || watched == txtUserID)
            QTimer::singleShot(0, this, &frmXXLogin::Label4_Click);
        else if (watched == Label2 || watched == imgEnterPWD)
            QTimer::singleShot(0, this, &frmXXLogin::imgEnterPWD_Click);
        break;
    case QEvent::FocusIn:
        if (auto* box = qobject_cast<QLineEdit*>(watched))
            QTimer::singleShot(0, box, [box] { TxtSelAll(box); });
        break;
    case QEvent::FocusOut:
        if (watched == txtUserPWD && isVisible() && !m_inCheck) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // Only a move to another control of this dialog leaves the box (not a pop-up or
            // another window), and the cancel button never counts as an attempt.
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason &&
                !(QApplication::focusWidget() == cmdCancel))
                txtUserPWD_Validate();
        }
        break;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == txtUserID || watched == txtUserPWD) {
            // Enter in a filled password box is enough to log in: the focus moves to OK, the
            // FocusOut branch runs the check, and no click is needed. With an empty box the focus
            // just rests on OK. Up leaves the box too, so it also checks a filled password.
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Down) {
                focusNextChild();
                return true;
            }
            if (key->key() == Qt::Key_Up) {
                focusPreviousChild();
                return true;
            }
        }
        break;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace zel
