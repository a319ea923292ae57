// The own password change: refusals, the ten-character limit, trimming, the super-user rule.
#include "shell/ShellFixture.h"

#include "foundation/basADODB.h"
#include "shell/frmPwdUpdate.h"

#include <QLineEdit>

using namespace zel;
using namespace zel::test;

namespace {

// Drives the password dialog for a user who is already logged in and checks both the table and the
// globals afterwards. SetUp stores two users and sets the globals that a login would have set.
// change fills a new dialog and presses OK, then stored and changedAt read the user's row back.
// The dialog stays in dlg after the call, so its boxes can still be examined.
class PwdUpdateTest : public ShellSite
{
protected:
    void SetUp() override
    {
        ShellSite::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        exec("INSERT INTO QZ_USER (UserID, UserName, UserPwd, GrpID) VALUES ('A001', 'A', '" + EncodePwd("old") +
             "', 'G1')");
        exec("INSERT INTO QZ_USER (UserID, UserName, UserPwd, GrpID) VALUES ('TOBRA', 'T', '" + EncodePwd("t") +
             "', 'TOBRA')");
        gUserID = "A001";
        gGrpID = "G1";
        gUserPWD = EncodePwd("old");
    }
    // Fills the three boxes and presses OK; true when the dialog closed as changed.
    bool change(const QString& old, const QString& fresh, const QString& retype)
    {
        // A new dialog for each attempt, so nothing typed earlier is left in its boxes.
        dlg = std::make_unique<frmPwdUpdate>();
        dlg->txtOld->setText(old);
        dlg->txtNew->setText(fresh);
        dlg->txtRetype->setText(retype);
        dlg->cmdOK_Click();
        return dlg->result() == QDialog::Accepted;
    }
    QString stored(const char* id)
    {
        return valueText(cnn->OpenRecordset(QString("SELECT UserPwd FROM QZ_USER WHERE UserID = '%1'").arg(id))->value(0));
    }
    QString changedAt(const char* id)
    {
        return valueText(cnn->OpenRecordset(QString("SELECT PwdUpdDate FROM QZ_USER WHERE UserID = '%1'").arg(id))->value(0));
    }
    std::unique_ptr<frmPwdUpdate> dlg;
};

TEST_P(PwdUpdateTest, RefusalsChangeNothing)
{
    struct Case
    {
        const char *old, *fresh, *retype;
        QString box;
    };
    const QString mismatch = "新的密碼輸入值\r前後兩次不一樣\r\r請再試一次";
    // One refusal each: a wrong old password, two different new ones, and a new one of eleven
    // characters, one over the limit.
    for (const Case& c : {Case{"bad", "n", "n", msg("ErrorUserPWD")}, Case{"old", "a", "b", mismatch},
                          Case{"old", "12345678901", "12345678901", msg("ErrorPwdLen")}}) {
        services.rec.boxes.clear();
        EXPECT_FALSE(change(c.old, c.fresh, c.retype)) << c.fresh;
        EXPECT_EQ(boxTexts(), QStringList({c.box})) << c.fresh;
        EXPECT_EQ(stored("A001"), EncodePwd("old"));
    }
    // The box itself does not cut the text at ten, and this refusal leaves it standing; a
    // mismatch, tried next, empties both boxes.
    EXPECT_TRUE(dlg->txtNew->text().size() == 11);
    change("old", "a", "b");
    EXPECT_TRUE(dlg->txtNew->text().isEmpty() && dlg->txtRetype->text().isEmpty());
    dlg->txtOld->clear();
    EXPECT_FALSE(dlg->txtNew->isEnabled());
    // Any text opens the new boxes; whether the old password is right is not checked until OK.
    dlg->txtOld->setText("x");
    EXPECT_TRUE(dlg->txtRetype->isEnabled());

    // A registered user whose ID and group are the super-user's cannot change it here.
    gUserID = gGrpID = "TOBRA";
    // The old password given below is right, so the refusal can only come from the super-user
    // rule.
    gUserPWD = EncodePwd("t");
    services.rec.boxes.clear();
    EXPECT_FALSE(change("t", "new", "new"));
    EXPECT_EQ(boxTexts(), QStringList({msg("ErrorUpdPwd")}));
    EXPECT_EQ(stored("TOBRA"), EncodePwd("t"));
}

TEST_P(PwdUpdateTest, NewPasswordIsStoredTrimmedAndAsksForItNextTime)
{
    EXPECT_TRUE(changedAt("A001").isEmpty());
    // Twelve characters with the blanks, ten without: the limit applies to the trimmed text.
    ASSERT_TRUE(change("old", " 1234567890 ", " 1234567890 ")) << boxTexts().join('\n').toStdString();
    EXPECT_EQ(stored("A001"), EncodePwd("1234567890"));
    EXPECT_EQ(gUserPWD, EncodePwd("1234567890"));
    EXPECT_FALSE(changedAt("A001").isEmpty());
    // The old password is refused at once, without a new login, because the global was updated
    // too.
    EXPECT_FALSE(change("old", "", ""));
    // Empty boxes are equal: the empty password is stored.
    EXPECT_TRUE(change("1234567890", "", ""));
    EXPECT_EQ(stored("A001"), EncodePwd(""));
    EXPECT_TRUE(change("", "z", "z"));

    // The built-in super-user (no row of its own) passes the refusal; no row changes.
    exec("DELETE FROM QZ_USER WHERE UserID = 'TOBRA'");
    gUserID = "TOBRA";
    gGrpID = "ADMIN";
    // There is no row to compare with now, so the old password is checked against this global.
    gUserPWD = EncodePwd("root");
    EXPECT_TRUE(change("root", "q", "q"));
    EXPECT_EQ(stored("A001"), EncodePwd("z"));
}

ZEL_WRITER_ENGINES(PwdUpdateTest);

} // namespace
