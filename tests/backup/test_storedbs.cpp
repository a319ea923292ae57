// Every store's database made from the backup window: on the test PostgreSQL through the
// generated files, on SQL Server as the script written from its template and the batch's
// command, and on the embedded kind not at all; codes that must not be used run nothing.
#include "BackupSite.h"

#include "foundation/basADODB.h"
#include "stores/bmStoreDB.h"

#include <QPushButton>
#include <QRandomGenerator>

using namespace zel;
using namespace zel::test;

namespace {

// Fills the STORE table, clicks the button that makes the databases, and compares the progress
// texts gathered in answer.seen with the files written to the program folder and, on PostgreSQL,
// with the server itself. The helpers are shared by two fixtures, because a parameterised suite
// runs all its tests on the engines it is instantiated with. The PostgreSQL tests have the derived
// one; the base one runs on SQLite and reaches the SQL Server path by switching the dialect.
// Settings such as the dialect or the PostgreSQL folder must be in place before the click.
class StoreDbsTest : public BackupSite
{
protected:
    // A database code of this test in the window's alphabet (letters, digits, "_"), dropped at
    // the end.
    QString code(const QString& tag)
    {
        // The process id and a random number keep parallel runs on one server apart, as in
        // ZelT_B4711_123_Ab. The mixed case matters too: PostgreSQL folds unquoted names to lower
        // case, so a missing quote would show.
        const QString c = QStringLiteral("ZelT_B%1_%2_%3")
                              .arg(QCoreApplication::applicationPid())
                              .arg(QRandomGenerator::global()->bounded(100000))
                              .arg(tag);
        // Noted before the database exists, so a test that fails half-way still leaves the name
        // for the clean-up.
        madeDbs << c;
        return c;
    }
    void noPostgres()
    {
        // Points PGDir at a folder this fixture does not create, so the search for PostgreSQL
        // finds nothing.
        gInstallIni = dir.filePath(QStringLiteral("install.ini"));
        writeAnsiText(gInstallIni,
                      QStringLiteral("[PARAM]\r\nPGDir=") + dir.filePath(QStringLiteral("nopg")) + QStringLiteral("\r\n"));
    }
};

class StoreDbsPgTest : public StoreDbsTest
{
};

TEST_P(StoreDbsPgTest, StoresGetTheirDatabasesAndBadOrTakenCodesNone)
{
    // A database already on the server, with a row that must stay.
    const QString taken = code(QStringLiteral("X"));
    // An empty string from pgExec means success. The table takes a second call because a
    // PostgreSQL connection stays in one database.
    ASSERT_EQ(SiteDb::pgExec(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE \"%1\"").arg(taken)), QString());
    ASSERT_EQ(SiteDb::pgExec(taken, QStringLiteral("CREATE TABLE keep (a int); INSERT INTO keep VALUES (42)")), QString());
    const QString a = code(QStringLiteral("Ab"));
    const QString b = code(QStringLiteral("bC"));
    // A store without a code is passed over without any message. S001 is entered after S002 but
    // must be made first: the run follows the store codes, not the number in the second argument.
    store(QStringLiteral("N"), 1, QStringLiteral("S000"), QString());
    store(QStringLiteral("XXX"), 2, QStringLiteral("S002"), b);
    store(QStringLiteral("N"), 3, QStringLiteral("S001"), a);
    // The quote would close the quoted database name and let the rest run as a second statement.
    store(QStringLiteral("N"), 4, QStringLiteral("S003"), QStringLiteral("x\";DROP DATABASE postgres;--"));
    store(QStringLiteral("N"), 5, QStringLiteral("S004"), taken);
    // The headquarters' own database must be refused as a store's.
    store(QStringLiteral("N"), 6, QStringLiteral("S005"), site->hqName());
    w->cmdCreateStoreDB->click();

    // Five stores with a code give two messages each, a start and an outcome; S000 gives none.
    ASSERT_EQ(answer.seen.size(), 10) << answer.seen.join('\n').toStdString();
    EXPECT_EQ(answer.seen.mid(0, 7),
              (QStringList{"開始建立S001的資料庫", "成功建立S001資料庫", "開始建立S002的資料庫", "成功建立S002資料庫",
                           "開始建立S003的資料庫", "建立S003資料庫失敗", "開始建立S004的資料庫"}));
    EXPECT_EQ(answer.seen.at(7), QStringLiteral("建立S004資料庫失敗\r\n") + StoreDbCodeTakenText(taken));
    EXPECT_EQ(answer.seen.at(8), QStringLiteral("開始建立S005的資料庫"));
    EXPECT_TRUE(answer.seen.at(9).startsWith(QStringLiteral("建立S005資料庫失敗"))) << answer.seen.at(9).toStdString();
    for (const QString& c : {a, b}) {
        ASSERT_TRUE(pgDbExists(c)) << c.toStdString();
        // The owner must be QZSA, not the login that created the database.
        EXPECT_EQ(SiteDb::pgScalar(QStringLiteral("postgres"),
                                   QStringLiteral("SELECT pg_get_userbyid(datdba) FROM pg_database WHERE datname = '%1'")
                                       .arg(c)),
                  QStringLiteral("QZSA"));
        // A row inside the new database proves that its tables were made and filled, beyond the
        // CREATE DATABASE itself.
        EXPECT_EQ(SiteDb::pgScalar(c, QStringLiteral("SELECT count(*) FROM xxparam WHERE paramid = 'OPDATE'")),
                  QStringLiteral("1"));
    }
    // The files of the last store made stay, byte for byte; the refused stores wrote none.
    EXPECT_EQ(readAnsiText(progFile(QStringLiteral("genStoreDB.sql"))),
              QStringLiteral("CREATE DATABASE \"") + b +
                  QStringLiteral("\"\r\n  WITH OWNER = \"QZSA\"\r\n       ENCODING = 'UTF8'\r\n       TABLESPACE = pgdata;\r\n"));
    const QString bat = readAnsiText(progFile(QStringLiteral("genStoreDB.bat")));
    EXPECT_TRUE(bat.contains(QStringLiteral(" -d ") + b + QStringLiteral(" -U QZSA -f genTable.sql"))) << bat.toStdString();
    EXPECT_FALSE(bat.contains(SiteDb::qzsaPassword()));
    // The row put in at the start is intact, so the taken database was neither dropped nor
    // rebuilt.
    EXPECT_EQ(SiteDb::pgScalar(taken, QStringLiteral("SELECT a FROM keep")), QStringLiteral("42"));
    // Refused stores are reported in the progress texts, not in boxes.
    EXPECT_EQ(boxes(), 0) << boxTexts().join('\n').toStdString();
}

TEST_P(StoreDbsPgTest, NoPostgresFolderEndsTheRunAtTheFirstStore)
{
    noPostgres();
    // Both codes are good, so the missing folder alone ends the run. A bad code, by contrast,
    // fails its own store and the run moves on.
    store(QStringLiteral("N"), 1, QStringLiteral("S001"), code(QStringLiteral("A")));
    store(QStringLiteral("N"), 2, QStringLiteral("S002"), code(QStringLiteral("B")));
    w->cmdCreateStoreDB->click();
    EXPECT_EQ(answer.seen, (QStringList{"開始建立S001的資料庫", "無法找到PostgreSQL安裝版本"}));
    EXPECT_FALSE(QFile::exists(progFile(QStringLiteral("genStoreDB.sql"))));
}

INSTANTIATE_TEST_SUITE_P(Engines, StoreDbsPgTest, ::testing::Values(DbEngine::PostgreSQL), engineName);

TEST_P(StoreDbsTest, SqlServerWritesTheScriptFromItsTemplateAndRunsTheBatch)
{
    // The headquarters speaks SQL Server's dialect here; the batch is recorded, not run.
    setDialect(QStringLiteral("SQLOLED"));
    // With PostgreSQL out of reach, success below shows that this path does not look for it.
    noPostgres();
    storeSystem(QStringLiteral("Provider=SQLOLEDB.1;User ID=QZSA;Initial Catalog=[DBNAME];Data Source=HQSRV;"),
                QStringLiteral("Ms-Secret9"));
    // The placeholder is [DataBaseName] with its brackets, so the doubled pair leaves [Vk_S1]
    // behind. The lower-case one must stay as it is, since the match is case-sensitive.
    writeAnsiText(progFile(QStringLiteral("setVKSQL.sql")),
                  QStringLiteral("CREATE DATABASE [[DataBaseName]]\r\nGO\r\nUSE [[databasename]] -- [DataBaseName]"));
    // Processes are recorded instead of started, so success here means that the batch was
    // launched, not that a database exists.
    services.rec.realProcesses = false;
    store(QStringLiteral("N"), 1, QStringLiteral("S001"), QStringLiteral("Vk_S1"));
    // "master" is a system database of SQL Server and counts as taken; "a-b" fails because the
    // dash is outside the allowed letters, digits and underscore.
    store(QStringLiteral("N"), 2, QStringLiteral("S002"), QStringLiteral("master"));
    store(QStringLiteral("N"), 3, QStringLiteral("S003"), QStringLiteral("a-b"));
    w->cmdCreateStoreDB->click();
    EXPECT_EQ(answer.seen, (QStringList{"開始建立S001的資料庫", "成功建立S001資料庫", "開始建立S002的資料庫",
                                        QStringLiteral("建立S002資料庫失敗\r\n") + StoreDbCodeTakenText("master"),
                                        "開始建立S003的資料庫", "建立S003資料庫失敗"}));
    // Still the script of S001, as the two refused stores wrote none. The template has no final
    // line break; the written script ends with two.
    EXPECT_EQ(readAnsiText(progFile(QStringLiteral("genStoreDB.sql"))),
              QStringLiteral("CREATE DATABASE [Vk_S1]\r\nGO\r\nUSE [[databasename]] -- Vk_S1\r\n\r\n"));
    // One start for three stores: refused codes do not reach the batch.
    ASSERT_EQ(services.rec.started.size(), 1);
    const QString command = services.rec.started.at(0);
    EXPECT_TRUE(command.startsWith(QStringLiteral("sh "))) << command.toStdString();
    EXPECT_TRUE(command.contains(progFile(QStringLiteral("setVKSQL.bat")))) << command.toStdString();
    // A command line can be read by other processes on the machine, so the password must not be in
    // it.
    EXPECT_FALSE(command.contains(QStringLiteral("Ms-Secret9")));
    EXPECT_EQ(boxes(), 0) << boxTexts().join('\n').toStdString();
}

TEST_P(StoreDbsTest, TheEmbeddedKindOnlyAnnouncesEachStore)
{
    store(QStringLiteral("N"), 1, QStringLiteral("S001"), QStringLiteral("S1"));
    // Even a code that other engines refuse brings no failure text here, as nothing is made from
    // it.
    store(QStringLiteral("N"), 2, QStringLiteral("S002"), QStringLiteral("bad;code"));
    w->cmdCreateStoreDB->click();
    EXPECT_EQ(answer.seen, (QStringList{"開始建立S001的資料庫", "開始建立S002的資料庫"}));
    EXPECT_FALSE(QFile::exists(progFile(QStringLiteral("genStoreDB.sql"))));
    EXPECT_FALSE(QFile::exists(progFile(QStringLiteral("genStoreDB.bat"))));

    // With no stores left the click ends in a status text of its own.
    exec(QStringLiteral("DELETE FROM STORE"));
    w->cmdCreateStoreDB->click();
    EXPECT_EQ(statusText(), QStringLiteral("沒有分店的資料"));
}

INSTANTIATE_TEST_SUITE_P(Engines, StoreDbsTest, ::testing::Values(DbEngine::SQLite), engineName);

} // namespace
