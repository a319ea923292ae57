// The message catalogue on a real catalogue file (the SQLite stand-in of the Jet database) in a
// temporary folder standing for the program folder.
#include "foundation/basBase.h"
#include "foundation/basMsg.h"
#include "platform/Profile.h"
#include "platform/SystemServices.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zel;

namespace {

// Each test builds its own program folder in a temporary directory, points the global paths at it
// and looks message texts up through InitMsgDB, QZMSG and LocalMsg. The catalogue and the paths
// are process-wide, so the fixture closes the catalogue before and after each test and puts the
// globals back. Boxes are caught by the recording services and failed look-ups are counted in the
// error log, which shows that opening reports to the user while look-ups only log.
class MsgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        gMsgDir = dir.path();
        gIniFile = dir.filePath(QStringLiteral("QZPARAM.INI"));
        gErrFile = dir.filePath(QStringLiteral("err.log"));
        // Closed first, so that no catalogue opened earlier answers in place of the one in this
        // folder.
        closeMsgDB();
    }

    void TearDown() override
    {
        // Closed while the temporary folder still exists: dir is a member, and its destructor
        // removes the folder only after TearDown.
        closeMsgDB();
        gMsgDir = savedDir;
        gIniFile = savedIni;
        gErrFile = savedErr;
        gMsg = savedMsg;
    }

    // A catalogue file with the table Msg and a few rows.
    void makeCatalogue(const QString& fileName)
    {
        Connection cnn;
        cnn.setConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
                                dir.filePath(fileName));
        cnn.setCreateJetFile(true);
        cnn.Open();
        cnn.Execute(QStringLiteral("CREATE TABLE Msg (MsgID varchar(30), MsgText text)"));
        // The rows cover three different placeholders, one placeholder used twice, a NULL text, a
        // text beyond ASCII and a key with blanks and a slash.
        cnn.Execute(
            QStringLiteral("INSERT INTO Msg VALUES ('TWO', '[%%1|%%2|%%3]'), ('TWICE', '%%1 and %%1'),"
                           " ('NULLTEXT', NULL), ('ErrorUserID', '使用者代號錯誤'),"
                           " ('Check-Update EXE/DAT Path', 'Check the update folder')"));
        cnn.Close();
    }

    int logEntries(const QString& name) const
    {
        if (!QFile::exists(gErrFile))
            return 0;
        // An entry is counted by the routine's name in parentheses, as in (QZMSG), which tells
        // QZMSG and LocalMsg apart.
        return int(readAnsiText(gErrFile).count(QStringLiteral("(") + name + QStringLiteral(")")));
    }

    QTemporaryDir dir;
    ScopedRecordingServices services;

private:
    // Read when the fixture is constructed, thus before SetUp changes the globals.
    QString savedDir = gMsgDir, savedIni = gIniFile, savedErr = gErrFile, savedMsg = gMsg;
};

TEST_F(MsgTest, LooksUpTextsAndFillsPlaceholdersInOrder)
{
    makeCatalogue(QStringLiteral("QZMSG.MDB"));
    ASSERT_TRUE(InitMsgDB());
    EXPECT_TRUE(services.rec.boxes.isEmpty());

    // An invalid QVariant stands for an argument not given; its placeholder stays in the text.
    const QVariant none;
    const struct
    {
        const char* key;
        QVariant v1, v2, v3;
        const char* text;
    } cases[] = {
        {"ErrorUserID", none, none, none, "使用者代號錯誤"},
        {"Check-Update EXE/DAT Path", none, none, none, "Check the update folder"},
        {"TWO", "a", "b", none, "[a|b|%%3]"},
        {"TWO", "a", none, none, "[a|%%2|%%3]"},
        {"TWO", none, "b", none, "[%%1|%%2|%%3]"}, // the second without the first fills nothing
        {"TWO", "a", "b", "c", "[a|b|c]"},
        {"TWICE", "x", none, none, "x and x"},
        {"NULLTEXT", "x", none, none, ""},
        {"NoSuchKey", "x", "y", none, "NoSuchKey"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QZMSG(QString::fromUtf8(c.key), c.v1, c.v2, c.v3), QString::fromUtf8(c.text)) << c.key;
        EXPECT_EQ(LocalMsg(QString::fromUtf8(c.key), c.v1, c.v2, c.v3), QString::fromUtf8(c.text)) << c.key;
    }
    // An unknown key comes back as the text itself and is no error, so the log must stay empty
    // here.
    EXPECT_EQ(logEntries(QStringLiteral("QZMSG")), 0);
}

TEST_F(MsgTest, TheNameComesFromTheParameterFileUnderTheProgramFolder)
{
    makeCatalogue(QStringLiteral("Texts.mdb"));
    ASSERT_TRUE(profile::writeString(QStringLiteral("PARAM"), QStringLiteral("QZMSG"),
                                     QStringLiteral("TEXTS.MDB"), gIniFile));
    // Windows file names: the letter case of the name does not matter.
    ASSERT_TRUE(InitMsgDB());
    EXPECT_EQ(QZMSG(QStringLiteral("TWICE"), QStringLiteral("y")), QStringLiteral("y and y"));

    // A name with a folder of its own is still taken under the program folder.
    closeMsgDB();
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    QFile::copy(dir.filePath(QStringLiteral("Texts.mdb")), dir.filePath(QStringLiteral("sub/Texts.mdb")));
    // The full path of a copy that exists. It is appended to the program folder all the same, so
    // the joined name leads nowhere and the open fails.
    const QString elsewhere = dir.filePath(QStringLiteral("sub/Texts.mdb"));
    ASSERT_TRUE(profile::writeString(QStringLiteral("PARAM"), QStringLiteral("QZMSG"), elsewhere, gIniFile));
    EXPECT_FALSE(InitMsgDB());
    ASSERT_EQ(services.rec.boxes.size(), 1);
    EXPECT_EQ(services.rec.boxes[0].text,
              QStringLiteral("Error Open MSGDB:") + dir.path() + QStringLiteral("\\") + elsewhere);
}

TEST_F(MsgTest, WithoutTheCatalogueEveryLookUpIsEmptyAndLogged)
{
    EXPECT_FALSE(InitMsgDB());
    ASSERT_EQ(services.rec.boxes.size(), 1);
    const QString expected = QStringLiteral("Error Open MSGDB:") + dir.path() + QStringLiteral("\\QZMSG.MDB");
    EXPECT_EQ(services.rec.boxes[0].text, expected);
    EXPECT_EQ(services.rec.boxes[0].buttons, vbOKOnly);
    EXPECT_EQ(services.rec.boxes[0].icon, MsgIcon::Information);
    EXPECT_EQ(gMsg, expected);

    // With no catalogue open not even the key is returned, unlike an unknown key in an open one.
    EXPECT_EQ(QZMSG(QStringLiteral("ErrorUserID")), QString());
    EXPECT_EQ(QZMSG(QStringLiteral("TWO"), QStringLiteral("a")), QString());
    EXPECT_EQ(LocalMsg(QStringLiteral("ErrorUserID")), QString());
    EXPECT_EQ(services.rec.boxes.size(), 1); // look-ups show nothing
    // Two QZMSG calls and one LocalMsg call above, one entry each.
    EXPECT_EQ(logEntries(QStringLiteral("QZMSG")), 2);
    EXPECT_EQ(logEntries(QStringLiteral("LocalMsg")), 1);
}

TEST_F(MsgTest, AFileThatIsNoDatabaseIsReported)
{
    writeAnsiText(dir.filePath(QStringLiteral("QZMSG.MDB")),
                  QStringLiteral("this is not a database file at all\r\n"));
    EXPECT_FALSE(InitMsgDB());
    ASSERT_EQ(services.rec.boxes.size(), 1);
    // Here the box names the routine; a catalogue that does not exist gets the Error Open MSGDB
    // text instead.
    EXPECT_TRUE(services.rec.boxes[0].text.contains(QStringLiteral("InitMsgDB")));
    EXPECT_EQ(QZMSG(QStringLiteral("ErrorUserID")), QString());
}

} // namespace
