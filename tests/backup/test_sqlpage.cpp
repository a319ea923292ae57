// The SQL Server page of the backup window, through a statement runner that records what would
// reach the server and plays the server's part on the backup file: the statements' text, the
// sign-in from the settings, the question, a missing backup file, and a failed backup that keeps
// the one made before.
#include "BackupSite.h"

#include "foundation/basBase.h"
#include "platform/Error.h"
#include "platform/SqlDmo.h"
#include "platform/WinPath.h"

#include <QLineEdit>
#include <QPushButton>

using namespace zel;
using namespace zel::test;

namespace {

// What the recording runner saw, in order: "open <connection string>", "close", the statements.
struct ServerLog
{
    QStringList events;
    // A BACKUP writes this into its file (as the server would); failBackup stops it half-way.
    bool failBackup = false;
    bool failOpen = false;
};

class RecordingRunner : public dmo::StatementRunner
{
public:
    explicit RecordingRunner(ServerLog& log) : m_log(log) {}
    void open(const QString& cs) override
    {
        if (m_log.failOpen)
            throw DbError(QStringLiteral("Login failed"));
        m_log.events << QStringLiteral("open ") + cs;
        m_open = true;
    }
    void close() override
    {
        m_log.events << QStringLiteral("close");
        m_open = false;
    }
    bool isOpen() const override { return m_open; }
    void execute(const QString& sql) override
    {
        m_log.events << sql;
        // The server writes the backup file named in the statement.
        const qsizetype at = sql.indexOf(QStringLiteral("N'"));
        if (!sql.startsWith(QStringLiteral("BACKUP")) || at < 0)
            return;
        QString path = sql.mid(at + 2);
        path = path.left(path.lastIndexOf(u'\''));
        path.replace(QStringLiteral("''"), QStringLiteral("'"));
        writeAnsiText(resolvePath(path), QStringLiteral("new backup"));
        if (m_log.failBackup)
            throw DbError(QStringLiteral("BACKUP DATABASE is terminating abnormally."));
    }

private:
    ServerLog& m_log;
    bool m_open = false;
};

class SqlPageTest : public BackupSite
{
protected:
    void SetUp() override
    {
        BackupSite::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        dmo::setStatementRunnerMaker([this] { return std::make_unique<RecordingRunner>(server); });
        w->txtServer->setText(QStringLiteral("HQSRV"));
        // A folder with an apostrophe in its name, as the server sees it.
        w->txtPath->setText(QStringLiteral("D:\\Bak'Up"));
        QDir().mkpath(onD(QStringLiteral("Bak'Up")));
    }
    void TearDown() override
    {
        fmDataBackup::unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        dmo::setStatementRunnerMaker({});
        BackupSite::TearDown();
    }
    QString bak() const { return onD(QStringLiteral("Bak'Up/ZEL.BAK")); }

    ServerLog server;
};

TEST_P(SqlPageTest, BackupWritesANewFileThenReplacesTheOldOne)
{
    settings::SaveSetting(QStringLiteral("ZEL"), QStringLiteral("ZEL"), QStringLiteral("SQLLoginID"), QStringLiteral("backup"));
    settings::SaveSetting(QStringLiteral("ZEL"), QStringLiteral("ZEL"), QStringLiteral("SQLLoginPWD"),
                          Encrypt(QStringLiteral("p;w}d"), CipherKey()));
    writeAnsiText(bak(), QStringLiteral("old backup"));
    w->cmdBackup->click();
    EXPECT_EQ(server.events,
              (QStringList{"open Provider=SQLOLEDB;Data Source=HQSRV;Initial Catalog=master;User ID=backup;"
                           "Password={p;w}}d}",
                           "BACKUP DATABASE [ZEL] TO DISK = N'D:\\Bak''Up\\ZEL.BAK.tmp' WITH INIT"}));
    EXPECT_EQ(readAnsiText(bak()), QStringLiteral("new backup"));
    EXPECT_FALSE(QFile::exists(bak() + QStringLiteral(".tmp")));
    EXPECT_EQ(statusText(), QStringLiteral("備份完成"));
    EXPECT_FALSE(services.rec.busy);

    // A second backup signs in again without closing first; a failing one keeps the file.
    server.events.clear();
    server.failBackup = true;
    w->cmdBackup->click();
    EXPECT_TRUE(server.events.value(0).startsWith(QStringLiteral("open "))) << server.events.join('\n').toStdString();
    EXPECT_EQ(readAnsiText(bak()), QStringLiteral("new backup")) << "the backup made before stays";
    writeAnsiText(bak(), QStringLiteral("kept"));
    w->cmdBackup->click();
    EXPECT_EQ(readAnsiText(bak()), QStringLiteral("kept"));
    EXPECT_FALSE(QFile::exists(bak() + QStringLiteral(".tmp")));
    ASSERT_EQ(boxes(), 2);
    EXPECT_TRUE(boxTexts().at(0).contains(QStringLiteral("fmDataBackup_cmdBackup_Click")));
    EXPECT_EQ(statusText(), QStringLiteral("開始備份"));
    // The password never reaches a log or a box.
    EXPECT_FALSE(errorLog().contains(QStringLiteral("p;w")));
    EXPECT_FALSE(boxTexts().join(' ').contains(QStringLiteral("p;w")));
    EXPECT_FALSE(services.rec.busy);
}

TEST_P(SqlPageTest, RestoreAsksFirstAndNeedsTheBackupFile)
{
    // No: nothing reaches the server.
    w->cmdRestore->click();
    ASSERT_EQ(services.rec.boxes.size(), 1);
    EXPECT_EQ(services.rec.boxes.at(0).text, QStringLiteral("還原作業會使從上次備份後所新增的資料刪除\r\n確定執行嗎?"));
    EXPECT_EQ(services.rec.boxes.at(0).buttons, vbYesNo + vbDefaultButton2);
    EXPECT_TRUE(server.events.isEmpty());

    // No backup file: signed in (default login "sa", no password), nothing restored.
    services.rec.boxAnswers << vbYes;
    w->cmdRestore->click();
    EXPECT_EQ(server.events,
              QStringList{"open Provider=SQLOLEDB;Data Source=HQSRV;Initial Catalog=master;User ID=sa;Password={}"});
    EXPECT_EQ(statusText(), QStringLiteral("D:\\Bak'Up\\ZEL.BAK不存在"));

    // With the file: the sign-in is closed first, then the database replaced.
    writeAnsiText(bak(), QStringLiteral("backup"));
    server.events.clear();
    services.rec.boxAnswers << vbYes;
    w->cmdRestore->click();
    EXPECT_EQ(server.events, (QStringList{"close",
                                          "open Provider=SQLOLEDB;Data Source=HQSRV;Initial Catalog=master;User ID=sa;"
                                          "Password={}",
                                          "RESTORE DATABASE [ZEL] FROM DISK = N'D:\\Bak''Up\\ZEL.BAK' WITH REPLACE"}));
    EXPECT_EQ(statusText(), QStringLiteral("ZEL復原完成"));
    EXPECT_EQ(boxes(), 3);
}

TEST_P(SqlPageTest, BlankPathAndBadServerNamesSendNothing)
{
    w->txtPath->setText(QStringLiteral("   "));
    const QString before = statusText();
    w->cmdBackup->click();
    w->cmdRestore->click();
    EXPECT_TRUE(server.events.isEmpty());
    EXPECT_EQ(boxes(), 0);
    EXPECT_EQ(statusText(), before);

    w->txtPath->setText(QStringLiteral("D:\\Bak'Up"));
    for (const char* name : {"HQ;Database=x", "HQ=1", "HQ'", "HQ\"", ""}) {
        w->txtServer->setText(QString::fromLatin1(name));
        w->cmdBackup->click();
    }
    EXPECT_TRUE(server.events.isEmpty());
    EXPECT_EQ(boxes(), 5);
    // A refused sign-in is reported the same way.
    w->txtServer->setText(QStringLiteral("HQSRV"));
    server.failOpen = true;
    w->cmdBackup->click();
    ASSERT_EQ(boxes(), 6);
    EXPECT_TRUE(boxTexts().at(5).contains(QStringLiteral("Login failed")));
}

TEST(SqlDmoStatements, DatabaseNamesMustBePlain)
{
    dmo::Backup b;
    b.Database = QStringLiteral("ZEL]; DROP DATABASE x; --");
    b.Files = QStringLiteral("C:\\x.bak");
    EXPECT_THROW(b.statement(), Error);
    dmo::Restore r;
    r.Database = QStringLiteral("ZEL_2");
    r.Files = QStringLiteral("C:\\it's.bak");
    EXPECT_EQ(r.statement(), QStringLiteral("RESTORE DATABASE [ZEL_2] FROM DISK = N'C:\\it''s.bak' WITH REPLACE"));
}

INSTANTIATE_TEST_SUITE_P(Engines, SqlPageTest, ::testing::Values(DbEngine::SQLite), engineName);

} // namespace
