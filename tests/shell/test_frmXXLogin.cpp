// The login: wrong and unknown user IDs, the three-failure limit, frozen users and users without
// a group, password-age reminders, the super-user, and what a successful login writes.
#include "shell/LoginDriver.h"
#include "shell/ShellFixture.h"

#include "foundation/basADODB.h"
#include "shell/frmMenu.h"
#include "shell/frmXXLogin.h"
#include "dialogs/frmCombo.h"
#include "dialogs/frmNumKey.h"
#include "support/ModalHelper.h"
#include "platform/FlexGrid.h"

#include <QAction>
#include <QMenu>
#include <QLabel>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace zel;
using namespace zel::test;

namespace {

// Runs the login dialog with scripted input and checks its messages, the globals it sets and the
// traces it writes. SetUp stores five users, differing in password, group, age of password and
// freeze date. typed makes a step that fills in and confirms the dialog, and login hands the steps
// to a driver that plays them while the modal dialog is open. If the steps run out with the dialog
// still open, the driver cancels it and counts that in cancels.
class LoginTest : public ShellSite
{
protected:
    void SetUp() override
    {
        ShellSite::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const QDateTime today(QDate::currentDate(), QTime(8, 0));
        // Exactly 90 days old, against 91 for O005 below: with a limit of 90 the first gets no
        // reminder and the second does.
        user("A001", "1234", "G1", QuotDate(today.addDays(-90)), "NULL");
        user("B002", "", "G1", QuotDate(today), "NULL");
        user("F003", "abc", "G1", "NULL", QuotDate(QDateTime(QDate(2099, 1, 1), QTime(0, 0))));
        user("N004", "x", "", QuotDate(today), "NULL");
        user("O005", "9", "G2", QuotDate(today.addDays(-91)), "NULL");
        gLoginWS = "WORKSTATION-NAME-LONGER-THAN-20";
        gUserID = "A001";
    }
    void TearDown() override
    {
        // A refused or cancelled login leaves the single dialog loaded with its failure count, so
        // it is dropped between tests.
        frmXXLogin::unload();
        ShellSite::TearDown();
    }
    // changed and frozen go into the statement as they are, so the caller passes either NULL or a
    // date already quoted.
    void user(const char* id, const char* pwd, const char* grp, const QString& changed, const QString& frozen)
    {
        exec(QString("INSERT INTO QZ_USER (UserID, UserName, UserPwd, GrpID, PwdUpdDate, FreezeDate) VALUES "
                     "('%1', '使用者%1', '%2', '%3', %4, %5)")
                 .arg(id, EncodePwd(pwd), grp, changed, frozen));
    }
    static DialogDriver::Step typed(const QString& id, const QString& pwd)
    {
        // Captured by value, because the step runs long after typed has returned.
        return [id, pwd](QDialog* d) {
            auto* dlg = static_cast<frmXXLogin*>(d);
            dlg->txtUserID->setText(id);
            dlg->txtUserPWD->setText(pwd);
            dlg->cmdOK->click();
        };
    }
    bool login(QList<DialogDriver::Step> steps)
    {
        frmXXLogin& dlg = frmXXLogin::instance();
        // Must exist before Login is called, since that call does not return until the dialog is
        // finished.
        DialogDriver driver(&dlg, std::move(steps));
        const bool ok = dlg.Login();
        cancels = driver.cancelled;
        return ok;
    }
    QString single(const QString& sql) { return valueText(cnn->OpenRecordset(sql)->value(0)); }
    QString logFile() const
    {
        // One file a month: in November 2026 the name is L202611.txt.
        return dir.filePath("L" + QDate::currentDate().toString("yyyyMM") + ".txt");
    }
    int cancels = 0;
};

TEST_P(LoginTest, EmptyAndUnknownUserIDsKeepTheDialogOpen)
{
    // Three refusals without the three-failure message: an empty or unknown user ID does not count
    // as a failure.
    EXPECT_FALSE(login({typed("   ", "x"), typed("ZZZ", "x"), typed("ZZZ", "x")}));
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(boxTexts(), QStringList({msg("EnterUserID"), msg("ErrorUserID"), msg("ErrorUserID")}));
    EXPECT_EQ(services.rec.boxes[0].icon, MsgIcon::Critical);
    EXPECT_EQ(frmXXLogin::instance().outcome(), "CancelLogin");
}

TEST_P(LoginTest, ThirdWrongPasswordOverAnyUsersEndsTheLogin)
{
    // The three wrong passwords count together although they belong to two users, and the unknown
    // ID between them adds nothing. The last step therefore raises two boxes, its own refusal and
    // the limit.
    EXPECT_FALSE(login({typed("A001", "bad"), typed("ZZZ", "x"), typed("B002", "bad"), typed("A001", "no")}));
    EXPECT_EQ(cancels, 0);
    EXPECT_EQ(boxTexts(), QStringList({msg("ErrorUserPWD"), msg("ErrorUserID"), msg("ErrorUserPWD"),
                                       msg("ErrorUserPWD"), msg("Error3Times")}));
    // A login that fails leaves no line in the monthly log.
    EXPECT_FALSE(QFile::exists(logFile()));
}

TEST_P(LoginTest, ClickOnOkFromThePasswordBoxIsOneAttempt)
{
    EXPECT_FALSE(login({[](QDialog* d) {
                            auto* dlg = static_cast<frmXXLogin*>(d);
                            dlg->txtUserID->setText("A001");
                            dlg->txtUserPWD->setFocus();
                            QTest::keyClicks(dlg->txtUserPWD, "bad");
                            // A mouse press on OK takes the focus from the box, then the click follows.
                            dlg->cmdOK->setFocus(Qt::MouseFocusReason);
                            dlg->cmdOK->click();
                        },
                        [](QDialog* d) {
                            auto* dlg = static_cast<frmXXLogin*>(d);
                            // Leaving the box already checked the password, so the click that
                            // followed must not have counted a second time.
                            EXPECT_EQ(dlg->failures(), 1);
                            QTest::keyClicks(dlg->txtUserPWD, "x");
                            // Leaving the box with Tab is enough for a check; OK is not pressed in
                            // this step.
                            QTest::keyClick(dlg->txtUserPWD, Qt::Key_Tab);
                        }}));
    EXPECT_EQ(boxTexts(), QStringList({msg("ErrorUserPWD"), msg("ErrorUserPWD")}));
    EXPECT_EQ(frmXXLogin::instance().failures(), 2);
}

TEST_P(LoginTest, UserPickedFromTheListAndPasswordTypedOnTheKeypad)
{
    // A click on the user ID opens the user list; the picked user's password comes from the
    // keypad, and its confirmation checks it at once.
    EXPECT_TRUE(login({[](QDialog* d) {
        auto* dlg = static_cast<frmXXLogin*>(d);
        // The callbacks are nested in the order the windows open, and each is registered before
        // the click that opens its window, because that click does not return until the window is
        // closed.
        whenModalShownOf("zel::frmCombo", [](QWidget*) {
            FlexGrid* g = frmCombo::instance().fgCode;
            int row = -1;
            for (int r = g->FixedRows(); r < g->Rows(); ++r)
                if (g->TextMatrix(r, 0) == "A001")
                    row = r;
            // Still -1 if the user is not in the list. The ASSERT then leaves this callback alone,
            // not the whole test.
            ASSERT_GT(row, 0);
            whenModalShownOf("zel::frmNumKey", [](QWidget*) {
                frmNumKey& pad = frmNumKey::instance();
                for (int digit : {1, 2, 3, 4})
                    QTest::mouseClick(pad.cmdNum[digit], Qt::LeftButton);
                QTest::mouseClick(pad.cmdEnter, Qt::LeftButton);
            });
            // Translates the grid's row number into the row of the model behind it, which is what
            // the view needs to find the cell.
            const QModelIndex cell = g->gridModel()->index(g->gridModel()->modelRow(row), 0);
            // A cell scrolled out of sight has no place in the viewport that a click could hit.
            g->scrollTo(cell);
            QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(cell).center());
        });
        QTest::mouseClick(dlg->txtUserID, Qt::LeftButton);
    }})) << boxTexts().join('\n').toStdString();
    EXPECT_EQ(gUserID, "A001");
}

TEST_P(LoginTest, KeypadFlagLeavesThePasswordToTheKeyboard)
{
    param("PWDNOEDIT", "Y");
    EXPECT_FALSE(login({[](QDialog* d) {
        auto* dlg = static_cast<frmXXLogin*>(d);
        dlg->imgEnterPWD_Click();
        EXPECT_FALSE(frmNumKey::isLoaded() && frmNumKey::instance().isVisible());
        // The box the window gives the keyboard to (whether or not the window is active now).
        EXPECT_EQ(dlg->focusWidget(), dlg->txtUserPWD);
        dlg->cmdCancel->click();
    }}));
}

TEST_P(LoginTest, SuccessfulLoginSetsTheUserAndWritesItsTraces)
{
    param("CheckPwdUpdDate", "90");
    // The flag is accepted in lower case.
    param("LoginLog", "y");
    // The leading equals sign and the trailing blank are dropped: the password that counts is
    // 1234, as the check on gUserPWD shows.
    ASSERT_TRUE(login({typed("A001", "=1234 ")})) << boxTexts().join('\n').toStdString();
    EXPECT_TRUE(services.rec.boxes.isEmpty()) << boxTexts().join('\n').toStdString();
    EXPECT_EQ(gUserID, "A001");
    EXPECT_EQ(gUserName, "使用者A001");
    EXPECT_EQ(gGrpID, "G1");
    EXPECT_EQ(gUserPWD, EncodePwd("1234"));
    // After a success the dialog unloads itself, unlike after a refusal.
    EXPECT_FALSE(frmXXLogin::isLoaded());
    // The name is longer than twenty characters and is stored uncut, here and in the audit row.
    EXPECT_EQ(single("SELECT LoginWS FROM QZ_USER WHERE UserID = 'A001'"), gLoginWS);
    EXPECT_FALSE(single("SELECT UpdDate FROM QZ_USER WHERE UserID = 'A001'").isEmpty());
    EXPECT_EQ(single("SELECT COUNT(*) FROM xxAPLOG WHERE ActionID = 'LOGIN' AND UserID = 'A001' AND ProgID = 'ZEL' "
                     "AND LoginWS = 'WORKSTATION-NAME-LONGER-THAN-20'"),
              "1");
    const QString line = readAnsiText(logFile());
    EXPECT_TRUE(line.endsWith("[登入]A001\r\n")) << line.toStdString();
    EXPECT_TRUE(line.startsWith(DBDateDisp(QDate::currentDate(), gDateFmt) + " "));
}

TEST_P(LoginTest, RemindersFreezingAndMissingGroup)
{
    param("CheckPwdUpdDate", "90");
    // The reminder is a notice and not a refusal: the login still succeeds.
    EXPECT_TRUE(login({typed("O005", "9")}));
    const QString changed = DBDateDisp(QDate::currentDate().addDays(-91), gDateFmt);
    EXPECT_EQ(boxTexts(), QStringList({"請立即更新密碼, 上次更新日期:" + changed}));

    services.rec.boxes.clear();
    // Without a date of change the reminder names none. It comes before the freeze check, so a
    // frozen user sees both boxes.
    EXPECT_FALSE(login({typed("F003", "abc")}));
    EXPECT_EQ(boxTexts(), QStringList({"請立即更新密碼!", msg("ErrorUserFreezed") + ":" + DBDateDisp(QDate(2099, 1, 1))}));
    // The one row is that of O005; the refused login of F003 wrote nothing.
    EXPECT_EQ(single("SELECT COUNT(*) FROM QZ_USER WHERE UpdDate IS NOT NULL"), "1");
    // Needed after a refusal, so that the next user starts with a new dialog.
    frmXXLogin::unload();

    services.rec.boxes.clear();
    EXPECT_FALSE(login({typed("N004", "x")}));
    EXPECT_EQ(boxTexts(), QStringList({msg("ErrorUserGrp")}));
    frmXXLogin::unload();

    // An empty stored password takes an empty password; no audit row without the flag.
    services.rec.boxes.clear();
    EXPECT_TRUE(login({typed("B002", "")}));
    EXPECT_EQ(single("SELECT COUNT(*) FROM xxAPLOG"), "0");
}

TEST_P(LoginTest, SuperUserNeedsNoRowAndChangesNone)
{
    // The super-user has no row in the table; the encoded password is taken from the INI file.
    ini("SuperUserPWD", EncodePwd("root"));
    // The trailing blank makes the first ID an unknown one, while lower case is accepted and ends
    // up as TOBRA in gUserID.
    EXPECT_TRUE(login({typed("TOBRA ", "root"), typed("tobra", "root")}));
    EXPECT_EQ(boxTexts(), QStringList({msg("ErrorUserID")}));
    EXPECT_EQ(gUserID, "TOBRA");
    EXPECT_EQ(gGrpID, "ADMIN");
    EXPECT_EQ(gUserName, "SuperUser");
    EXPECT_EQ(gUserPWD, EncodePwd("root"));
    EXPECT_EQ(single("SELECT COUNT(*) FROM QZ_USER WHERE UpdDate IS NOT NULL"), "0");
    // The login is still written to the monthly log, though no user row is touched.
    EXPECT_TRUE(readAnsiText(logFile()).endsWith("[登入]TOBRA\r\n"));
}

TEST_P(LoginTest, MainWindowLoadLogsInBuildsAndListens)
{
    ini("QZMENUPort", "0");
    exec("INSERT INTO QZ_APSYS (APID, APName, ADOCntStr, ClientEXEPath) VALUES ('ZEL', '總部系統', 'c', 'D:\\ZEL')");
    exec("INSERT INTO QZ_MENU (APID, MenuNo, Caption, Remark) VALUES ('ZEL', 1, '基本資料', '')");
    exec("INSERT INTO QZ_MENUITEM (APID, MenuNo, ItemNo, ProgID) VALUES ('ZEL', 1, 1, 'Z01')");
    exec("INSERT INTO QZ_PROG (APID, ProgID, ProgName, ProgType) VALUES ('ZEL', 'Z01', '員工資料', 'EXE')");
    // G1 is the group of A001, who logs in below; without this right the tree would be empty.
    exec("INSERT INTO QZ_RIGHT (GrpID, ProgID, RFlag) VALUES ('G1', 'Z01', 'Y')");
    gCustName = "測試餐飲";
    frmMenu menu;
    // Form_Load runs the login itself, so the driver has to be waiting before it is called.
    DialogDriver driver(&frmXXLogin::instance(), {typed("A001", "1234")});
    ASSERT_TRUE(menu.Form_Load()) << boxTexts().join('\n').toStdString();
    // The heading row and one row each for the system, its menu and its program.
    EXPECT_EQ(menu.fgMenu->Rows(), 4);
    EXPECT_EQ(menu.lblStatus->text(), "A001");
    EXPECT_EQ(menu.windowTitle(), "測試餐飲 - ZEL");
    EXPECT_FALSE(menu.menuADM->isEnabled());
    EXPECT_TRUE(menu.mnuUDPLog->isChecked());
    EXPECT_TRUE(readAnsiText(gLogFile).contains("ZEL開始啟動" + QString(41, '.')));
    EXPECT_EQ(ends, 0);

    frmMenu refused;
    // With no steps the driver cancels the dialog at once; Form_Load then reports failure and the
    // program is ended.
    DialogDriver cancel(&frmXXLogin::instance(), {});
    EXPECT_FALSE(refused.Form_Load());
    EXPECT_EQ(ends, 1);
}

ZEL_WRITER_ENGINES(LoginTest);

} // namespace
