// Step 06 on the test server: a store registered in STORE and its database made by the generated
// scripts, on a headquarters database of this test's own.
#include "ToolFixture.h"

#include "foundation/basBase.h"
#include "platform/TextFile.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace zel;
using namespace zel::test;

namespace {

// A store database name of this test; dropped at the end when the tool made it.
struct StoreDbName
{
    // The process number and a random number keep test programs that share a server apart. The
    // capitals are deliberate: an unquoted name would be folded to lower case by PostgreSQL and
    // would no longer match.
    StoreDbName()
        : name(QStringLiteral("ZelT_S_%1_%2")
                   .arg(QCoreApplication::applicationPid())
                   .arg(QRandomGenerator::global()->bounded(1000000)))
    {
    }
    // IF EXISTS covers a test that stopped before the database was made, and FORCE ends sessions
    // still connected to it. The tests declare this object before the ToolSandbox, so it is
    // destroyed after the sandbox.
    ~StoreDbName()
    {
        SiteDb::pgExec(QStringLiteral("postgres"),
                       QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name));
    }
    QString name;
};

// Compares the name exactly, capitals included, in the server's own catalogue. The name goes into
// the statement as it is, so it must not hold a quote.
bool dbExists(const QString& name)
{
    return !SiteDb::pgScalar(QStringLiteral("postgres"),
                             QStringLiteral("SELECT 1 FROM pg_database WHERE datname = '%1'").arg(name))
                .isEmpty();
}

// Points the sandbox's window at a headquarters database. The tests use it as a temporary; the
// window returned belongs to the sandbox and stays valid after it.
struct StoreSite
{
    explicit StoreSite(ToolSandbox& box) : box(box) {}
    fmZELUpdate& window(const QString& hq)
    {
        fmZELUpdate& w = box.window();
        w.fvDBName = hq;
        return w;
    }
    ToolSandbox& box;
};

TEST(CreateStoreDb, RegistersTheStoreAndCreatesItsDatabaseOnce)
{
    ZEL_SITE_DB(site, DbEngine::PostgreSQL, 0);
    StoreDbName db;
    ToolSandbox box;
    // With nothing put in its answers, the question is confirmed and the action goes on. The texts
    // shown are kept in seen.
    ModalAnswerer answer;
    fmZELUpdate& w = StoreSite(box).window(site.hqName());
    // Blanks at both ends must be trimmed, and the quote must reach the table and the log as one
    // quote.
    w.txtStoreID->setText(QStringLiteral("  S'01 "));
    w.txtCompNo->setText(QStringLiteral(" ") + db.name + QStringLiteral(" "));
    w.cmdCreateStoreDB_Click();
    EXPECT_TRUE(box.services.rec.boxes.isEmpty())
        << (box.services.rec.boxes.isEmpty() ? "" : box.services.rec.boxes[0].text.toStdString());
    EXPECT_EQ(answer.seen, QStringList{QStringLiteral("本功能需在資料庫主機執行, 是否繼續作業?")});
    EXPECT_EQ(box.logLines(),
              (QStringList{QStringLiteral("系統建置|成功連結ZEL資料庫"), ToolSandbox::targetLine(false),
                           QStringLiteral("建立資料庫|成功建立S'01資料庫")}));
    // concat_ws leaves out NULLs together with their separator. The "|" at each end therefore
    // shows that ZoneNo and StoreMgr hold empty strings, not NULL. StoreName takes the store ID,
    // and ListNo starts at 1 in an empty table.
    EXPECT_EQ(
        SiteDb::pgScalar(
            site.hqName(),
            QStringLiteral("SELECT concat_ws('|', ZoneNo, ListNo, StoreID, StoreName, CompNo, GOAL::int, "
                           "StoreMgr) FROM store")),
        QStringLiteral("|1|S'01|S'01|") + db.name + QStringLiteral("|0|"));
    // The database keeps the code's case, is owned by QZSA and holds the store tables.
    ASSERT_TRUE(dbExists(db.name));
    EXPECT_EQ(SiteDb::pgScalar(
                  QStringLiteral("postgres"),
                  QStringLiteral("SELECT pg_get_userbyid(datdba) FROM pg_database WHERE datname = '%1'")
                      .arg(db.name)),
              QStringLiteral("QZSA"));
    // One parameter row read from the new database shows that the scripts ran there and filled
    // tables as well as creating them.
    EXPECT_EQ(
        SiteDb::pgScalar(db.name, QStringLiteral("SELECT count(*) FROM xxparam WHERE paramid = 'OPDATE'")),
        QStringLiteral("1"));
    // The batch file and script written for this one run are removed after it.
    EXPECT_FALSE(QFile::exists(box.toolFile(QStringLiteral("genStoreDB.bat"))));
    EXPECT_FALSE(QFile::exists(box.toolFile(QStringLiteral("genStoreDB.sql"))));

    // Again with the same store ID (trimmed), or the same code: refused, nothing added.
    for (const char* id : {" S'01", "S02"}) {
        w.txtStoreID->setText(QString::fromUtf8(id));
        w.cmdCreateStoreDB_Click();
        EXPECT_EQ(w.elaMsg->Caption(), QStringLiteral("不可以有相同的店代碼及店別"));
    }
    EXPECT_EQ(SiteDb::pgScalar(site.hqName(), QStringLiteral("SELECT count(*) FROM store")),
              QStringLiteral("1"));
    // Three lines from the successful run and one from each refusal make five. The duplicates are
    // looked up in STORE, which needs the connection.
    EXPECT_EQ(box.logLines().size(), 5); // the two connection lines only
}

TEST(CreateStoreDb, RefusesBadOrTakenCodesBeforeWritingAnything)
{
    ZEL_SITE_DB(site, DbEngine::PostgreSQL, 0);
    ToolSandbox box;
    ModalAnswerer answer;
    fmZELUpdate& w = StoreSite(box).window(site.hqName());
    // A valid store ID, so that the code alone decides the cases below.
    w.txtStoreID->setText(QStringLiteral("S01"));
    // The first five codes break the rule on characters or are empty. The others are well formed
    // but name databases that exist or are reserved. Template1 is refused although the server's
    // own name is in lower case, and the message repeats the spelling typed.
    struct Case
    {
        QString code;
        QString msg;
    } cases[] = {
        {QStringLiteral("a b"), QStringLiteral("請輸入分店代碼(不可以有中文字)")},
        {QStringLiteral("a-b"), QStringLiteral("請輸入分店代碼(不可以有中文字)")},
        {QStringLiteral("a\"b"), QStringLiteral("請輸入分店代碼(不可以有中文字)")},
        {QStringLiteral("分店"), QStringLiteral("請輸入分店代碼(不可以有中文字)")},
        {QString(), QStringLiteral("請輸入分店代碼(不可以有中文字)")},
        {QStringLiteral("postgres"), QStringLiteral("資料庫代號postgres已存在或為系統資料庫")},
        {QStringLiteral("Template1"), QStringLiteral("資料庫代號Template1已存在或為系統資料庫")},
        {QStringLiteral("zel"), QStringLiteral("資料庫代號zel已存在或為系統資料庫")},
        {site.hqName(),
         QStringLiteral("資料庫代號") + site.hqName() + QStringLiteral("已存在或為系統資料庫")},
    };
    for (const Case& c : cases) {
        w.txtCompNo->setText(c.code);
        w.cmdCreateStoreDB_Click();
        EXPECT_EQ(w.elaMsg->Caption(), c.msg) << c.code.toStdString();
    }
    // A database that is already on the server, though no store names it.
    const QString taken = QStringLiteral("zlo_%1").arg(QCoreApplication::applicationPid());
    // The name is all lower case, so it needs no quotes: folding does not change it.
    ASSERT_EQ(SiteDb::pgExec(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE ") + taken), QString());
    w.txtCompNo->setText(taken);
    w.cmdCreateStoreDB_Click();
    EXPECT_EQ(w.elaMsg->Caption(), QStringLiteral("資料庫代號") + taken + QStringLiteral("已存在或為系統資料庫"));
    // The drop is checked too. PostgreSQL refuses to drop a database with a session on it, so
    // success also shows that no connection to it was left open.
    EXPECT_EQ(SiteDb::pgExec(QStringLiteral("postgres"), QStringLiteral("DROP DATABASE ") + taken), QString());

    w.txtStoreID->setText(QStringLiteral("   "));
    w.txtCompNo->setText(QStringLiteral("ok1"));
    w.cmdCreateStoreDB_Click();
    EXPECT_EQ(w.elaMsg->Caption(), QStringLiteral("請輸入分店別"));
    // Covers all the refusals above at once: none of them left a row in STORE.
    EXPECT_EQ(SiteDb::pgScalar(site.hqName(), QStringLiteral("SELECT count(*) FROM store")),
              QStringLiteral("0"));

    // Cancel at the question: no connection, nothing written.
    const int lines = box.logLines().size();
    // One queued refusal, used up by the next question.
    answer.answers << false;
    w.cmdCreateStoreDB_Click();
    EXPECT_EQ(box.logLines().size(), lines);
}

TEST(CreateStoreDb, FailingTableScriptKeepsTheRowAndShowsTheFailure)
{
    ZEL_SITE_DB(site, DbEngine::PostgreSQL, 0);
    StoreDbName db;
    ToolSandbox box;
    ModalAnswerer answer;
    // The numbers 1 and 5 leave a gap. The new store must get 6, one more than the highest, and
    // not 3, one more than the count.
    SiteDb::pgExec(site.hqName(),
                   QStringLiteral("INSERT INTO store (StoreID, ListNo) VALUES ('A', 1), ('B', 5)"));
    // Replaces the sandbox's table script. The first statement works, so the failure of the second
    // is about the column and not about a missing table.
    writeAnsiText(box.toolFile(QStringLiteral("genTable.sql")),
                  QStringLiteral("CREATE TABLE t1 (a int);\nSELECT no_such_column FROM t1;\nSELECT 1;\n"));
    fmZELUpdate& w = StoreSite(box).window(site.hqName());
    w.txtStoreID->setText(QStringLiteral("S03"));
    w.txtCompNo->setText(db.name);
    // The store is registered first and its database made afterwards, which is why a failure of
    // the script finds the row already there.
    w.cmdCreateStoreDB_Click();
    // psql's reason stands in the box and on the log page, under the failure text.
    ASSERT_EQ(box.services.rec.boxes.size(), 1);
    const QString shown = box.services.rec.boxes[0].text;
    EXPECT_TRUE(shown.startsWith(QStringLiteral("建立S03資料庫失敗\r\n"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("no_such_column"))) << shown.toStdString();
    // The failure does not take the registration back: the row is there with its number.
    EXPECT_EQ(
        SiteDb::pgScalar(site.hqName(), QStringLiteral("SELECT ListNo FROM store WHERE StoreID = 'S03'")),
        QStringLiteral("6"));
    // The lines that psql wrote can stand between the first two and the last, so only the start,
    // the end and the reason are checked.
    const QStringList log = box.logLines();
    ASSERT_GE(log.size(), 3);
    EXPECT_EQ(log.mid(0, 2),
              (QStringList{QStringLiteral("系統建置|成功連結ZEL資料庫"), ToolSandbox::targetLine(false)}));
    EXPECT_TRUE(log.last().startsWith(QStringLiteral("建立資料庫|")));
    EXPECT_TRUE(log.join(QLatin1Char('\n')).contains(QStringLiteral("no_such_column")))
        << log.join(QLatin1Char('\n')).toStdString();
    // The working files go after a failure as well.
    EXPECT_FALSE(QFile::exists(box.toolFile(QStringLiteral("genStoreDB.bat"))));
    EXPECT_FALSE(QFile::exists(box.toolFile(QStringLiteral("genStoreDB.sql"))));
}

TEST(CreateStoreDb, NoPostgresInstallationKeepsTheRowAndRunsNothing)
{
    ZEL_SITE_DB(site, DbEngine::PostgreSQL, 0);
    ToolSandbox box;
    ModalAnswerer answer;
    // The installation file is redirected to one in the sandbox, whose PGDir names a folder that
    // this test does not create.
    gInstallIni = box.tmp(QStringLiteral("install.ini"));
    writeAnsiText(gInstallIni, QStringLiteral("[PARAM]\r\nPGDir=") + box.tmp(QStringLiteral("nopg")) +
                                   QStringLiteral("\r\n"));
    fmZELUpdate& w = StoreSite(box).window(site.hqName());
    w.txtStoreID->setText(QStringLiteral("S04"));
    w.txtCompNo->setText(QStringLiteral("ZelT_never_made"));
    w.cmdCreateStoreDB_Click();
    // The question whether to go on was seen first; this text is the last one shown.
    EXPECT_EQ(answer.seen.last(), QStringLiteral("無法找到PostgreSQL安裝版本"));
    EXPECT_EQ(SiteDb::pgScalar(site.hqName(), QStringLiteral("SELECT count(*) FROM store")),
              QStringLiteral("1"));
    // No process was started, and so no database can have been made below.
    EXPECT_TRUE(box.services.rec.started.isEmpty());
    EXPECT_FALSE(dbExists(QStringLiteral("ZelT_never_made")));
}

} // namespace
