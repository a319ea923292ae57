// The groups and operators window on both engines, driven as a person would: groups added,
// renamed and deleted with their operators and rights; operators added, renamed, moved,
// frozen, given passwords on the keypad and deleted; the operator export for the stores.
#include "AdminSite.h"

#include "admin/fmGrpUser.h"
#include "dialogs/frmNumKey.h"
#include "dialogs/frmSure.h"
#include "foundation/basBase.h"
#include "platform/AnsiCodec.h"
#include "platform/UserSettings.h"
#include "support/ModalHelper.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

using namespace zel;
using namespace zel::test;

namespace {

const QString kUser =
    QStringLiteral("SELECT GrpID, UserID, UserName, UserPwd, LoginWS, PwdUpdDate, FreezeDate, Remark "
                   "FROM QZ_USER WHERE RNo = 1");

class GrpUserTest : public AdminSite
{
protected:
    void SetUp() override
    {
        AdminSite::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("config")));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("config"));
        for (const QString& sql : {
                 QStringLiteral("INSERT INTO QZ_GRP (GrpID, GrpName, Remark) VALUES ('sales', '業務', '')"),
                 QStringLiteral("INSERT INTO QZ_GRP (GrpID, GrpName, Remark) VALUES ('ADMIN', '管理', '')"),
                 QStringLiteral("INSERT INTO QZ_GRP (GrpID, GrpName, Remark) VALUES ('group-4', '舊組', '')"),
                 QStringLiteral(
                     "INSERT INTO QZ_USER (GrpID, UserID, UserName, UserPwd, LoginWS, PwdUpdDate, Remark) "
                     "VALUES ('sales', 'A01', '甲', '%1', 'WS9', '2024/01/02 03:04:05', 'r1')")
                     .arg(EncodePwd("11")),
                 QStringLiteral("INSERT INTO QZ_USER (GrpID, UserID, UserName, UserPwd, FreezeDate) "
                                "VALUES ('sales', 'B02', '乙', '', '2024/02/01 00:00:00')"),
                 QStringLiteral(
                     "INSERT INTO QZ_USER (GrpID, UserID, UserName) VALUES ('ADMIN', 'ADMIN', '管理員')"),
                 // The ID that the next generated operator ID would take, in lower case.
                 QStringLiteral(
                     "INSERT INTO QZ_USER (GrpID, UserID, UserName) VALUES ('group-4', 'user5', '丁')"),
                 QStringLiteral(
                     "INSERT INTO QZ_RIGHT (GrpID, APID, ProgID, RFlag) VALUES ('sales', 'ZEL', 'Z01', 'Y')"),
                 QStringLiteral(
                     "INSERT INTO QZ_RIGHT (GrpID, APID, ProgID, RFlag) VALUES ('ADMIN', 'ZEL', 'Z01', 'Y')"),
             })
            exec(sql);
    }
    void TearDown() override
    {
        frmNumKey::unload();
        frmSure::unload();
        if (savedConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", savedConfig);
        AdminSite::TearDown();
    }
    // The row of the group in the groups grid (in GrpID order at the load).
    static int groupRow(const fmGrpUser& f, const QString& id)
    {
        for (int r = 1; r < f.fgGrp->Rows(); ++r)
            if (f.fgGrp->TextMatrix(r, 1) == id)
                return r;
        return -1;
    }
    // To the operators page of a group.
    void toUsers(fmGrpUser& f, const QString& group)
    {
        f.fgGrp->setRow(groupRow(f, group));
        clickTab(f.tabPage, 1);
        ASSERT_EQ(f.tabPage->currentIndex(), 1) << f.elaMsg->Caption().toStdString();
    }
    static int userRow(const fmGrpUser& f, const QString& id)
    {
        for (int r = 1; r < f.fgUser->Rows(); ++r)
            if (f.fgUser->TextMatrix(r, 2) == id)
                return r;
        return -1;
    }
    QByteArray savedConfig;
};

TEST_P(GrpUserTest, NewGroupsTakeAFreeGeneratedID)
{
    fmGrpUser f;
    show(f);
    EXPECT_EQ(f.lblHead[1]->text(), "組別人員設定作業");
    EXPECT_EQ(f.fgGrp->Cols(), 5);
    // Three groups: the next number is 4, whose ID "group-4" exists in another letter case.
    f.cmdAddGrp->click();
    EXPECT_EQ(rows("SELECT GrpID, GrpName FROM QZ_GRP ORDER BY RNo").value(3), "GROUP-5|名稱");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM QZ_GRP"), "4");
    // The list is every column in record order, the new group current.
    EXPECT_EQ(f.fgGrp->Cols(), 6);
    EXPECT_EQ(f.fgGrp->Row(), 4);
    EXPECT_EQ(f.fgGrp->TextMatrix(4, 1), "GROUP-5");
    EXPECT_EQ(f.fgGrp->TextMatrix(1, 1), "sales");

    exec("DELETE FROM QZ_GRP");
    fmGrpUser empty;
    show(empty);
    empty.cmdAddGrp->click();
    EXPECT_EQ(scalar("SELECT GrpID FROM QZ_GRP"), "GROUP-0");
}

TEST_P(GrpUserTest, GroupRenameTakesItsOperatorsAndRightsAsOneStep)
{
    exec("INSERT INTO QZ_USER (GrpID, UserID, UserName) VALUES ('SALES', 'C03', '丙')");
    exec("UPDATE QZ_USER SET UpdDate = NULL");
    fmGrpUser f;
    show(f);
    const int row = groupRow(f, "sales");

    // A column the grid never edits.
    EXPECT_EQ(openCell(f.fgGrp, row, 4), nullptr);
    EXPECT_EQ(f.elaMsg->Caption(), "這個欄位不能修改");

    // Its own ID in other letters writes nothing.
    EXPECT_TRUE(typeInCell(f.fgGrp, row, 1, "Sales"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM QZ_USER WHERE UpdDate IS NOT NULL"), "0");

    // Another group's ID, in any letter case, is refused and the cell stays open.
    EXPECT_FALSE(typeInCell(f.fgGrp, row, 1, "Group-4"));
    EXPECT_EQ(boxTexts(), QStringList({"GrpID Duplicate!"}));
    escapeCell(f.fgGrp);
    EXPECT_EQ(boxTexts(), QStringList({"GrpID Duplicate!"}));

    // A refused update of the group row leaves all three tables as they were, and the cell
    // keeps the stored ID.
    const QString refusal = refuse("QZ_GRP", "UPDATE", "NEW.GrpID = 'TEAM'");
    const QStringList before = rows("SELECT GrpID FROM QZ_USER UNION ALL SELECT GrpID FROM QZ_RIGHT");
    EXPECT_FALSE(typeInCell(f.fgGrp, row, 1, "team"));
    escapeCell(f.fgGrp);
    EXPECT_EQ(f.fgGrp->TextMatrix(row, 1), "SALES");
    EXPECT_EQ(rows("SELECT GrpID FROM QZ_USER UNION ALL SELECT GrpID FROM QZ_RIGHT"), before);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM QZ_GRP WHERE GrpID = 'sales'"), "1");
    EXPECT_TRUE(errorLog().contains("UPD_QZ_GRP"));
    allow(refusal, "QZ_GRP");

    // The new ID, upper-cased, reaches the group, every operator of it (whatever case they
    // stored it in) and its rights.
    EXPECT_TRUE(typeInCell(f.fgGrp, row, 1, "team"));
    EXPECT_EQ(f.fgGrp->TextMatrix(row, 1), "TEAM");
    EXPECT_EQ(rows("SELECT GrpID FROM QZ_GRP ORDER BY RNo"), QStringList({"TEAM", "ADMIN", "group-4"}));
    EXPECT_EQ(rows("SELECT UserID FROM QZ_USER WHERE GrpID = 'TEAM' AND UpdDate IS NOT NULL ORDER BY UserID"),
              QStringList({"A01", "B02", "C03"}));
    EXPECT_EQ(rows("SELECT GrpID FROM QZ_RIGHT ORDER BY RNo"), QStringList({"TEAM", "ADMIN"}));

    // A name or remark is stored in upper case; the cell keeps what was typed.
    EXPECT_TRUE(typeInCell(f.fgGrp, row, 2, "Front desk"));
    EXPECT_EQ(scalar("SELECT GrpName FROM QZ_GRP WHERE GrpID = 'TEAM'"), "FRONT DESK");
    EXPECT_EQ(f.fgGrp->TextMatrix(row, 2), "Front desk");
    EXPECT_TRUE(typeInCell(f.fgGrp, row, 3, "note"));
    EXPECT_EQ(scalar("SELECT Remark FROM QZ_GRP WHERE GrpID = 'TEAM'"), "NOTE");
}

TEST_P(GrpUserTest, GroupDeletionAsksAndTakesItsOperatorsAndRights)
{
    fmGrpUser f;
    show(f);
    f.fgGrp->setRow(groupRow(f, "sales"));
    services.rec.boxAnswers = {vbNo};
    f.cmdDelGrp->click();
    ASSERT_EQ(boxTexts(), QStringList({"確定要刪除本組別及使用者資料?"}));
    EXPECT_EQ(services.rec.boxes[0].buttons, vbYesNo);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM QZ_USER"), "4");

    // A refused delete of the rights keeps the group and its operators too.
    const QString refusal = refuse("QZ_RIGHT", "DELETE", "OLD.GrpID = 'sales'");
    services.rec.boxAnswers = {vbYes};
    f.cmdDelGrp->click();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM QZ_USER WHERE GrpID = 'sales'"), "2");
    EXPECT_EQ(f.fgGrp->Rows(), 4);
    allow(refusal, "QZ_RIGHT");

    services.rec.boxAnswers = {vbYes};
    f.cmdDelGrp->click();
    EXPECT_EQ(rows("SELECT GrpID FROM QZ_GRP ORDER BY RNo"), QStringList({"ADMIN", "group-4"}));
    EXPECT_EQ(rows("SELECT UserID FROM QZ_USER ORDER BY RNo"), QStringList({"ADMIN", "user5"}));
    EXPECT_EQ(rows("SELECT GrpID FROM QZ_RIGHT"), QStringList({"ADMIN"}));
    EXPECT_EQ(f.fgGrp->Rows(), 3);
}

TEST_P(GrpUserTest, OperatorsPageShowsTheGroupAndAddsAFreeID)
{
    exec("INSERT INTO QZ_USER (GrpID, UserID, UserName) VALUES ('SALES', 'user6', '丙')");
    {
        exec("DELETE FROM QZ_GRP");
        fmGrpUser none;
        show(none);
        clickTab(none.tabPage, 1);
        EXPECT_EQ(none.tabPage->currentIndex(), 0);
        EXPECT_EQ(none.elaMsg->Caption(), "請先選擇作業組別!");
        none.cmdAddUser->click();
        EXPECT_EQ(none.elaMsg->Caption(), "請先選擇作業組別!");
        exec("INSERT INTO QZ_GRP (GrpID, GrpName) VALUES ('sales', '業務')");
    }
    fmGrpUser f;
    show(f);
    toUsers(f, "sales");
    EXPECT_EQ(f.currentGroup(), "sales");
    // The group's operators, also one that stored its group in upper case.
    QStringList ids;
    for (const QString& r : gridRows(f.fgUser))
        ids << r.section('|', 2, 2);
    ids.sort();
    EXPECT_EQ(ids, QStringList({"A01", "B02", "user6"}));
    EXPECT_EQ(f.fgUser->ColFormat(4), gDateFmt);

    // Five operators: the next number is 6, whose ID "user6" exists in lower case.
    f.cmdAddUser->click();
    EXPECT_EQ(rows("SELECT GrpID, UserID, UserPwd FROM QZ_USER WHERE UserID = 'USER7'"),
              QStringList({"sales|USER7|"}));
    EXPECT_EQ(f.fgUser->Row(), f.fgUser->Rows() - 1);
    EXPECT_EQ(f.fgUser->Col(), 2);
    EXPECT_EQ(f.fgUser->TextMatrix(f.fgUser->Row(), 2), "USER7");

    // Back on the groups page every switch names the group.
    clickTab(f.tabPage, 0);
    EXPECT_EQ(f.elaMsg->Caption(), "sales,業務");
}

TEST_P(GrpUserTest, OperatorEditsKeepWhatTheyDoNotChange)
{
    exec("INSERT INTO QZ_USER (GrpID, UserID, UserName) VALUES ('G9', 'b77', '戊')");
    fmGrpUser f;
    show(f);
    toUsers(f, "sales");
    const int row = userRow(f, "A01");
    const QString kept = rows(kUser).value(0).section('|', 2);
    const QString fileDate = scalar("SELECT FileDate FROM QZ_USER WHERE RNo = 1");

    // A new ID typed in lower case, pasted with a second line: its first line in upper case.
    EXPECT_TRUE(typeInCell(f.fgUser, row, 2, "clerk\r\nsecond"));
    EXPECT_EQ(rows(kUser).value(0).section('|', 0, 1), "sales|CLERK");
    EXPECT_EQ(rows(kUser).value(0).section('|', 2), kept);
    EXPECT_EQ(scalar("SELECT FileDate FROM QZ_USER WHERE RNo = 1"), fileDate);
    EXPECT_FALSE(scalar("SELECT UpdDate FROM QZ_USER WHERE RNo = 1").isEmpty());
    EXPECT_EQ(f.fgUser->TextMatrix(row, 2), "CLERK");

    // Another operator's ID in other letters is refused, whatever case it is stored in.
    EXPECT_FALSE(typeInCell(f.fgUser, row, 2, "B77"));
    EXPECT_EQ(f.elaMsg->Caption(), QZMSG("ErrorDupKey:") + "B77");
    escapeCell(f.fgUser);
    EXPECT_EQ(scalar("SELECT UserID FROM QZ_USER WHERE RNo = 1"), "CLERK");

    // The name: stored in upper case, the cell as typed, the rest kept.
    EXPECT_TRUE(typeInCell(f.fgUser, row, 3, "li si"));
    EXPECT_EQ(scalar("SELECT UserName FROM QZ_USER WHERE RNo = 1"), "LI SI");
    EXPECT_EQ(f.fgUser->TextMatrix(row, 3), "li si");
    EXPECT_EQ(rows(kUser).value(0).section('|', 3), kept.section('|', 1));

    // Dates are never typed.
    EXPECT_EQ(openCell(f.fgUser, row, 5), nullptr);
    EXPECT_EQ(f.elaMsg->Caption(), "這個欄位不能修改");

    // A move to another group, even one that does not exist, leaves UpdDate alone.
    exec("UPDATE QZ_USER SET UpdDate = NULL WHERE RNo = 1");
    EXPECT_TRUE(typeInCell(f.fgUser, row, 1, "nowhere"));
    EXPECT_EQ(rows("SELECT GrpID, UpdDate FROM QZ_USER WHERE RNo = 1"), QStringList({"NOWHERE|"}));
    EXPECT_EQ(f.fgUser->TextMatrix(row, 1), "NOWHERE");
}

TEST_P(GrpUserTest, FreezingPasswordsAndDeletionActOnTheCurrentOperator)
{
    fmGrpUser f;
    show(f);
    toUsers(f, "sales");
    f.fgUser->setRow(userRow(f, "A01"));
    const QString pwdDate = scalar("SELECT PwdUpdDate FROM QZ_USER WHERE RNo = 1");

    f.cmdFreeze->click();
    const QString frozen = scalar("SELECT FreezeDate FROM QZ_USER WHERE RNo = 1");
    EXPECT_FALSE(frozen.isEmpty());
    EXPECT_EQ(f.fgUser->TextMatrix(f.fgUser->Row(), 4), frozen);
    f.cmdUnFreeze->click();
    EXPECT_EQ(scalar("SELECT FreezeDate FROM QZ_USER WHERE RNo = 1"), "");
    EXPECT_EQ(f.fgUser->TextMatrix(f.fgUser->Row(), 4), "");

    // On the keypad: what the display holds, blanks around it and a leading "=" dropped.
    const auto keypad = [&](const QString& display, bool confirm) {
        whenModalShownOf("zel::frmNumKey", [display, confirm](QWidget* w) {
            auto* pad = static_cast<frmNumKey*>(w);
            pad->txtDisp->setText(display);
            (confirm ? pad->cmdEnter : pad->cmdExit)->click();
        });
        f.fgUser->setRow(userRow(f, "A01"));
        f.cmdSetPwd->click();
    };
    const auto pwd = [&] { return scalar("SELECT UserPwd FROM QZ_USER WHERE RNo = 1"); };
    keypad(" =2468 ", true);
    EXPECT_EQ(pwd(), EncodePwd("2468"));
    keypad("9999", false);
    EXPECT_EQ(pwd(), EncodePwd("2468"));
    // Digits clicked as a person does.
    whenModalShownOf("zel::frmNumKey", [](QWidget* w) {
        auto* pad = static_cast<frmNumKey*>(w);
        EXPECT_EQ(pad->txtDisp->echoMode(), QLineEdit::Password);
        for (int d : {3, 1, 4})
            pad->cmdNum[d]->click();
        pad->cmdEnter->click();
    });
    f.fgUser->setRow(userRow(f, "A01"));
    f.cmdSetPwd->click();
    EXPECT_EQ(pwd(), EncodePwd("314"));
    keypad("", true);
    EXPECT_EQ(pwd(), "");
    keypad("77", true);
    f.fgUser->setRow(userRow(f, "A01"));
    f.cmdResetPwd->click();
    EXPECT_EQ(pwd(), "");
    EXPECT_EQ(scalar("SELECT PwdUpdDate FROM QZ_USER WHERE RNo = 1"), pwdDate);

    // Deletion asks nothing.
    f.fgUser->setRow(userRow(f, "B02"));
    f.cmdDelUser->click();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM QZ_USER WHERE UserID = 'B02'"), "0");
    EXPECT_EQ(userRow(f, "B02"), -1);
    EXPECT_TRUE(services.rec.boxes.isEmpty());

    // Without an operator row the commands only give their hint.
    f.fgUser->setRow(userRow(f, "A01"));
    f.cmdDelUser->click();
    ASSERT_EQ(f.fgUser->Rows(), 1);
    for (QPushButton* b : {f.cmdFreeze, f.cmdUnFreeze, f.cmdResetPwd, f.cmdSetPwd}) {
        f.elaMsg->setCaption(QString());
        b->click();
        EXPECT_EQ(f.elaMsg->Caption(), "請先選擇作業人員!") << b->objectName().toStdString();
    }
}

TEST_P(GrpUserTest, ExportReplacesTheStoresOperatorListOnlyWithAWholeOne)
{
    const QString ftp = dir.filePath("ftp");
    const QString update = ftp + "/Update";
    settings::SaveSetting("ZEL", "ZEL", "FTPRoot", ftp);
    exec("DELETE FROM QZ_USER");
    for (const QString& sql : {
             QStringLiteral("INSERT INTO QZ_USER (GrpID, UserID, UserName, UserPwd, Remark) VALUES "
                            "('G2', 'U3', 'O''Neil', '%1', '  spaced ')")
                 .arg(EncodePwd("12")),
             QStringLiteral(
                 "INSERT INTO QZ_USER (GrpID, UserID, UserName, UserPwd) VALUES ('G1', 'U1', '王小明', '')"),
             QStringLiteral(
                 "INSERT INTO QZ_USER (GrpID, UserID, UserName, FreezeDate) VALUES ('G1', 'U2', '凍結', "
                 "'2024/01/01 00:00:00')"),
             QStringLiteral(
                 "INSERT INTO QZ_USER (GrpID, UserID, UserName) VALUES ('ADMIN', 'ADMIN', '管理員')"),
             QStringLiteral("INSERT INTO QZ_USER (GrpID, UserID, UserName) VALUES ('admin', 'X9', '小寫')"),
         })
        exec(sql);
    fmGrpUser f;
    show(f);
    // Every notice that shows is read and closed.
    QStringList notices;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* sure = qobject_cast<frmSure*>(QApplication::activeModalWidget());
        if (sure && sure->isVisible()) {
            notices << sure->elaMsg->Caption();
            sure->cmdOK->click();
        }
    });
    answer.start(20);
    const auto exportUsers = [&] { f.cmdExportUser->click(); };
    const QString name = "USER_" + QDate::currentDate().toString("yyyyMMdd") + ".txt";
    const QString shown = ftp + "\\Update\\" + name;
    const auto files = [&] { return QDir(update).entryList(QDir::Files, QDir::Name); };

    // No update folder: nothing happens but the hint.
    exportUsers();
    EXPECT_EQ(f.elaMsg->Caption(), "FTP資料夾未建立:" + ftp + "\\Update");
    EXPECT_TRUE(notices.isEmpty());

    ASSERT_TRUE(QDir().mkpath(update));
    for (const char* old : {"USER_20200101.txt", "user_20200102.TXT", "OTHER.txt"}) {
        QFile file(update + "/" + old);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    // The new list cannot take its place (a folder holds its name): the old lists stay and no
    // notice says otherwise.
    ASSERT_TRUE(QDir().mkpath(update + "/" + name));
    exportUsers();
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_EQ(files(), QStringList({"OTHER.txt", "USER_20200101.txt", "user_20200102.TXT"}));
    EXPECT_TRUE(errorLog().contains("SaveRST2CSV"));
    ASSERT_TRUE(QDir(update).rmdir(name));

    // The active operators outside ADMIN (in any letter case), by group and ID.
    exportUsers();
    EXPECT_EQ(notices, QStringList({"人員檔轉出:" + shown}));
    EXPECT_EQ(files(), QStringList({"OTHER.txt", name}));
    QFile file(update + "/" + name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), ansi::encode("grpid,userid,username,UserPwd,Remark\r\n"
                                           "'G1','U1','王小明','',''\r\n"
                                           "'G2','U3','O''Neil','" +
                                           EncodePwd("12") + "','spaced'\r\n"));
    file.close();

    // Nobody left to export: the old list goes all the same, and the notice shows.
    exec("UPDATE QZ_USER SET FreezeDate = " + gNowSQL);
    exportUsers();
    EXPECT_EQ(notices.size(), 2);
    EXPECT_EQ(files(), QStringList({"OTHER.txt"}));
}

TEST_P(GrpUserTest, PublicGroupOperationsAndTheRenameAsOneUnit)
{
    fmGrpUser f;
    EXPECT_TRUE(f.AddGrp("G7", "七組"));
    EXPECT_EQ(rows("SELECT GrpName FROM QZ_GRP WHERE GrpID = 'G7' AND UpdDate IS NOT NULL"),
              QStringList({"七組"}));
    EXPECT_TRUE(f.UpdGrp("g7", "新名"));
    EXPECT_EQ(scalar("SELECT GrpName FROM QZ_GRP WHERE GrpID = 'G7'"), "新名");
    exec("INSERT INTO QZ_RIGHT (GrpID, APID, ProgID, CFlag) VALUES ('G7', 'ZEL', 'Z09', 'Y')");
    EXPECT_TRUE(f.UpdRight({"g7", "ignored", "Z09", "Y", "N", "Y", "N", "Y", "N"}));
    EXPECT_EQ(
        rows("SELECT RFlag, AFlag, DFlag, UFlag, QFlag, PFlag, CFlag FROM QZ_RIGHT WHERE ProgID = 'Z09'"),
        QStringList({"Y|N|Y|N|Y|N|Y"}));

    // The third statement refused: the group keeps its ID in every table.
    const QString refusal = refuse("QZ_USER", "UPDATE", "NEW.GrpID = 'G8'");
    exec("INSERT INTO QZ_USER (GrpID, UserID) VALUES ('G7', 'U70')");
    EXPECT_FALSE(f.UpdGrpID("G7", "G8", "八組"));
    EXPECT_TRUE(errorLog().contains("SQL:UPDATE QZ_USER"));
    EXPECT_EQ(
        rows(
            "SELECT GrpID FROM QZ_GRP WHERE GrpID IN ('G7', 'G8') UNION ALL SELECT GrpID FROM QZ_RIGHT WHERE "
            "ProgID = 'Z09' UNION ALL SELECT GrpID FROM QZ_USER WHERE UserID = 'U70'"),
        QStringList({"G7", "G7", "G7"}));
    allow(refusal, "QZ_USER");
    EXPECT_TRUE(f.UpdGrpID("g7", "G8", "八組"));
    EXPECT_EQ(rows("SELECT GrpName FROM QZ_GRP WHERE GrpID = 'G8' UNION ALL SELECT GrpID FROM QZ_RIGHT WHERE "
                   "ProgID = 'Z09' UNION ALL SELECT GrpID FROM QZ_USER WHERE UserID = 'U70'"),
              QStringList({"八組", "G8", "G8"}));
}

ZEL_WRITER_ENGINES(GrpUserTest);

} // namespace
