// The message catalogue that a new site starts with: built from its script into a catalogue
// file and read through the system's look-up.
#include "foundation/Globals.h"
#include "foundation/basMsg.h"
#include "platform/AdoConnection.h"
#include "platform/SystemServices.h"
#include "tools/lib/MsgCatalog.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zel;

namespace {

// Every key that the programs look up, with the Parts that show it.
const char* const kKeys[] = {
    // login
    "Connect_QZMENU_Fail", "TimeOutLogin", "Error3Times", "ErrorUserGrp", "ErrorUserFreezed", "EnterUserID",
    "ErrorUserID", "ErrorUserPWD",
    // own password change
    "ErrorEnterPwd", "ErrorPwdLen", "ErrorUpdPwd",
    // menu tree and launcher
    "Check-Update EXE/DAT Path", "ErrorNoRunRight",
    // menu and permission administration
    "ErrorDupKEY", "ErrorDupKey:", "ErrorUpdateDB", "ErrorUpdateRight",
    // record maintenance forms
    "INITMODE", "BROWSEMODE", "ADDNEWMODE", "UPDATEMODE", "PRINTCFGMODE", "ADDED", "UPDATED", "PrintOK",
    "ErrorIO", "ErrorPrint", "NoDataToDelete", "ConfirmDelete", "ErrorDelRec", "RecBOF", "RecEOF",
    "ErrorDate"};

// Points the message folder, INI file and error log at a temporary folder for each test, and
// restores the globals afterwards so that no test sees another's catalogue.
class MsgCatalogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        gMsgDir = dir.path();
        gIniFile = dir.filePath(QStringLiteral("QZPARAM.INI"));
        gErrFile = dir.filePath(QStringLiteral("err.log"));
        // Closes a catalogue that earlier code in the process may have left open, now that the
        // folder has changed.
        closeMsgDB();
    }
    void TearDown() override
    {
        // Must come before gMsgDir is restored and before the temporary folder is removed with the
        // fixture.
        closeMsgDB();
        gMsgDir = savedDir;
        gIniFile = savedIni;
        gErrFile = savedErr;
        gMsg = savedMsg;
    }
    // InitMsgDB() is given no path, so the tests must build the file under this name in gMsgDir.
    QString mdb() const { return dir.filePath(QStringLiteral("QZMSG.MDB")); }

    QTemporaryDir dir;
    ScopedRecordingServices services;

private:
    // These initialisers run when the fixture is constructed, before SetUp() changes the globals,
    // so they hold the earlier values.
    QString savedDir = gMsgDir, savedIni = gIniFile, savedErr = gErrFile, savedMsg = gMsg;
};

TEST_F(MsgCatalogTest, HoldsATextForEveryKeyThatIsLookedUp)
{
    QString error;
    ASSERT_TRUE(tools::buildMsgCatalog(mdb(), tools::defaultMsgScript(), &error)) << error.toStdString();
    ASSERT_TRUE(InitMsgDB());
    EXPECT_TRUE(services.rec.boxes.isEmpty());
    const QRegularExpression chinese(QStringLiteral("[\\x{4E00}-\\x{9FFF}]"));
    for (const char* key : kKeys) {
        const QString k = QString::fromLatin1(key);
        const QString text = QZMSG(k);
        // A text equal to its key counts as missing, so each entry must have wording of its own.
        EXPECT_NE(text, k) << key;
        EXPECT_TRUE(text.contains(chinese)) << key;
        EXPECT_FALSE(text.contains(QStringLiteral("%%"))) << key << ": no caller fills placeholders";
        EXPECT_EQ(LocalMsg(k), text) << key;
    }
    // The two keys that differ by their colon are two rows.
    EXPECT_NE(QZMSG(QStringLiteral("ErrorDupKEY")), QZMSG(QStringLiteral("ErrorDupKey:")));
}

TEST_F(MsgCatalogTest, HoldsEachKeyOnceAndNoOthers)
{
    ASSERT_TRUE(tools::buildMsgCatalog(mdb()));
    Connection cnn;
    // Reads the table directly instead of through QZMSG(), since a look-up by known keys would
    // reveal neither extra rows nor duplicates.
    cnn.setConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + mdb());
    cnn.Open();
    QStringList ids;
    for (RecordsetPtr rs = cnn.OpenRecordset(QStringLiteral("SELECT MsgID, MsgText FROM Msg")); !rs->EOF_();
         rs->MoveNext()) {
        ids << rs->value(0).toString();
        // The same width as the varchar(30) MsgID column in the script written by the last test.
        EXPECT_LE(ids.last().size(), 30);
    }
    cnn.Close();
    QStringList expected;
    for (const char* key : kKeys)
        expected << QString::fromLatin1(key);
    // The query has no ORDER BY, so both sides are sorted. They stay lists rather than sets: a key
    // stored twice makes ids one entry longer and the comparison fails.
    ids.sort();
    expected.sort();
    EXPECT_EQ(ids, expected);
}

TEST_F(MsgCatalogTest, ABuildReplacesTheFileAndAFailedOneLeavesNone)
{
    ASSERT_TRUE(tools::buildMsgCatalog(mdb()));
    ASSERT_TRUE(tools::buildMsgCatalog(mdb())); // again over the old file: no duplicate rows
    ASSERT_TRUE(InitMsgDB());
    // An exact comparison also shows that the Chinese characters survive the way from script to
    // catalogue to look-up.
    EXPECT_EQ(QZMSG(QStringLiteral("RecEOF")), QStringLiteral("已經是最後一筆資料"));
    closeMsgDB();

    const QString bad = dir.filePath(QStringLiteral("bad.sql"));
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The first statement is valid and the second names a table that does not exist, so the build
    // fails after work has begun and has something to clean up.
    f.write("CREATE TABLE Msg (RNo INTEGER PRIMARY KEY, MsgID varchar(30), MsgText text);\nINSERT INTO "
            "Nowhere VALUES (1);\n");
    f.close();
    // A fresh name, so a file found there could only come from the failed build, not from the good
    // catalogue above.
    const QString other = dir.filePath(QStringLiteral("OTHER.MDB"));
    QString error;
    EXPECT_FALSE(tools::buildMsgCatalog(other, bad, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(other));
    EXPECT_FALSE(QFile::exists(other + QStringLiteral(".part")));
    // Here the script itself cannot be read, a failure before any statement runs; the target must
    // be absent in this case too.
    EXPECT_FALSE(tools::buildMsgCatalog(other, dir.filePath(QStringLiteral("missing.sql")), &error));
    EXPECT_FALSE(QFile::exists(other));
}

} // namespace
