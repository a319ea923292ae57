// The SQL runner on a headquarters database with three store databases: what runs where and in
// which order, the stores it cannot use, when the program may end by itself, and the guard that
// keeps a second action from starting while one runs.
#include "ToolFixture.h"

#include <QCheckBox>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zel;
using namespace zel::test;

namespace {

// Reads one value straight from the database named, without going through the window under test,
// so a check can look into headquarters or a store alike.
QString q(const QString& db, const QString& sql)
{
    return SiteDb::pgScalar(db, sql);
}

// Start of the log line for a statement that ran. The database label is appended to it, as
// "ZEL(ZEL)" for headquarters or "<database>(A)" for store A. The part before "|" is the action's
// name on the log page.
const QString kOk = QStringLiteral("更新資料庫|SQL指令執行成功,資料庫:");
const QString kFailed = QStringLiteral("更新資料庫|SQL指令執行失敗,資料庫:");

// Drives the runner page of the sandbox's window. It keeps a reference only, so the ToolSandbox
// must outlive it. The headquarters name is set once here, and the later runs of a test go to the
// same database.
struct Runner
{
    Runner(ToolSandbox& box, const SiteDb& site) : w(box.window()) { w.fvDBName = site.hqName(); }
    // Sets all three boxes each time, so that no tick carries over from an earlier run of the same
    // test. The tests read the log and the caption as soon as this returns, with no wait of their
    // own.
    void run(const QString& sql, bool hq, bool stores, bool close = false)
    {
        w.txtSQL->setPlainText(sql);
        w.chkUpdateZEL->setChecked(hq);
        w.chkUpdateStore->setChecked(stores);
        w.chkUpdateClose->setChecked(close);
        w.cmdUpdateDB2->click();
    }
    fmZELUpdate& w;
};

// Replaces the whole store list. The values are raw SQL tuples of StoreID, CompNo and ZoneNo, so
// quotes are the caller's business. pgExec gives an empty string on success. A failing ASSERT here
// leaves only this function, and the test itself goes on.
void setStores(const SiteDb& site, const QString& values)
{
    SiteDb::pgExec(site.hqName(), QStringLiteral("DELETE FROM store"));
    ASSERT_EQ(SiteDb::pgExec(site.hqName(),
                             QStringLiteral("INSERT INTO store (StoreID, CompNo, ZoneNo) VALUES ") + values),
              QString());
}

TEST(SqlRunner, RunsEachStatementOnceOnEveryTickedDatabaseInStoreOrder)
{
    ZEL_SITE_DB(site, DbEngine::PostgreSQL, 3);
    ToolSandbox box;
    // Stores B, A and C, one of them hidden: every row counts, in StoreID order.
    setStores(site, QStringLiteral("('B', '%1', ''), ('A', '%2', 'XXX'), ('C', '%3', '')")
                        .arg(site.storeName(0), site.storeName(1), site.storeName(2)));
    Runner r(box, site);
    // Clicks that arrive while the run yields: the same button and another action.
    bool queued = false;
    // The test has no event loop of its own, so this fires only when the run processes events. A
    // click that got through would start another action and add lines to the log counted below.
    QTimer::singleShot(0, [&] {
        queued = true;
        r.w.cmdUpdateDB2->click();
        r.w.cmdStartProd->click();
    });
    // Two semicolons here must not split a statement: the ones inside the quoted value and the one
    // in the trailing comment. The third statement is meant to fail, since rt has only the column
    // v, and its value stands for a password that an error text might quote.
    r.run(
        QStringLiteral(
            "CREATE TABLE rt (v text);\r\n"
            "INSERT INTO rt VALUES ('a;DROP TABLE STORE;--');\r\n"
            "UPDATE rt SET UserPwd = 'pw-secret' WHERE no_such_column = 1 -- a comment; not a statement\r\n"),
        true, true);
    EXPECT_TRUE(queued);
    const QStringList log = box.logLines();
    // One connection line, then three statements on each of four databases: 13 lines. An
    // assertion, because the indexes below rely on that size.
    ASSERT_EQ(log.size(), 1 + 4 * 3) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(log[0], QStringLiteral("更新資料庫|成功連結ZEL資料庫"));
    // Headquarters comes first, then the stores sorted by StoreID. The INSERT gave A the second
    // database, B the first and C the third, hence the order 1, 0, 2.
    const QString where[] = {QStringLiteral("ZEL(ZEL)"), site.storeName(1) + QStringLiteral("(A)"),
                             site.storeName(0) + QStringLiteral("(B)"),
                             site.storeName(2) + QStringLiteral("(C)")};
    // Each database has a block of three lines after the connection line. For d = 2, store B, they
    // are log[7], log[8] and log[9].
    for (int d = 0; d < 4; ++d) {
        EXPECT_EQ(log[1 + 3 * d], kOk + where[d]);
        EXPECT_EQ(log[2 + 3 * d], kOk + where[d]);
        // A failed statement's line ends with the database's message, without the password.
        const QString failed = log[3 + 3 * d];
        EXPECT_TRUE(failed.startsWith(kFailed + where[d] + QLatin1Char(','))) << failed.toStdString();
        EXPECT_TRUE(failed.contains(QLatin1String("does not exist"))) << failed.toStdString();
        EXPECT_FALSE(failed.contains(QLatin1String("pw-secret"))) << failed.toStdString();
    }
    // A single value proves two things: the literal arrived uncut, and the INSERT ran once. A
    // second run of it would give the text twice, joined by "|".
    for (const QString& db : {site.hqName(), site.storeName(0), site.storeName(1), site.storeName(2)})
        EXPECT_EQ(q(db, QStringLiteral("SELECT string_agg(v, '|') FROM rt")),
                  QStringLiteral("a;DROP TABLE STORE;--"))
            << db.toStdString();
    // The DROP TABLE STORE inside the value stayed text: the list still has its three rows.
    EXPECT_EQ(q(site.hqName(), QStringLiteral("SELECT count(*) FROM store")), QStringLiteral("3"));
    EXPECT_EQ(r.w.elaMsg->Caption(), QStringLiteral("作業完成"));
    EXPECT_TRUE(box.services.rec.boxes.isEmpty());
    // The guard is free again once the run is over.
    r.run(QStringLiteral("DROP TABLE rt"), true, false);
    EXPECT_EQ(box.logLines().last(), kOk + QStringLiteral("ZEL(ZEL)"));
}

TEST(SqlRunner, TextsThatRunNowhere)
{
    ZEL_SITE_DB(site, DbEngine::PostgreSQL, 0);
    ToolSandbox box;
    Runner r(box, site);
    // In the third text the doubled quote is an escaped one, so the literal is still open at the
    // end. The last two begin with a valid CREATE TABLE, which shows whether the whole text is
    // examined before its first statement runs.
    const struct
    {
        const char* sql;
        const char* status;
    } refused[] = {
        {"   ", "請輸入SQL指令"},
        {" ; ;  ;", "SQL指令不可以只有分號"},
        {"CREATE TABLE t1 (v text); INSERT INTO t1 VALUES ('it''s;",
         "SQL指令的引號或註解沒有結束,未執行任何指令"},
        {"CREATE TABLE t1 (v text); /* the rest; ", "SQL指令的引號或註解沒有結束,未執行任何指令"},
    };
    for (const auto& c : refused) {
        r.run(QString::fromUtf8(c.sql), true, true);
        EXPECT_EQ(r.w.elaMsg->Caption(), QString::fromUtf8(c.status)) << c.sql;
    }
    // Not even a connection line: these texts are refused before the tool connects.
    EXPECT_TRUE(box.logLines().isEmpty());
    EXPECT_EQ(q(site.hqName(), QStringLiteral("SELECT to_regclass('t1') IS NULL")), QStringLiteral("t"));
    // Neither database ticked: connected, nothing run.
    r.run(QStringLiteral("CREATE TABLE t1 (v text)"), false, false);
    EXPECT_EQ(box.logLines(), QStringList{QStringLiteral("更新資料庫|成功連結ZEL資料庫")});
    EXPECT_EQ(r.w.elaMsg->Caption(), QStringLiteral("作業完成"));
    // Only white space and a comment after the last ";": no line for it.
    r.run(QStringLiteral("CREATE TABLE t1 (v text);\r\n-- done\r\n"), true, false);
    // The log grows over the runs of a test; mid(1) skips the line of the run before.
    EXPECT_EQ(box.logLines().mid(1), (QStringList{QStringLiteral("更新資料庫|成功連結ZEL資料庫"),
                                                  kOk + QStringLiteral("ZEL(ZEL)")}));
}

TEST(SqlRunner, AStoreThatCannotBeReachedEndsTheRunAndKeepsTheProgramOpen)
{
    ZEL_SITE_DB(site, DbEngine::PostgreSQL, 2);
    ToolSandbox box;
    Runner r(box, site);
    // The second name would read as a further key of a connection string if it were put in as it
    // stands. Both must end as a plain failure to connect.
    for (const QString& bad : {QStringLiteral("ZelT_no_such_store_db"), QStringLiteral("x;UID=postgres")}) {
        // A has a blank database name, B a good one, C the bad one, and D a good one that lies
        // behind the failure.
        setStores(site, QStringLiteral("('A', '  ', ''), ('B', '%1', ''), ('C', '%2', ''), ('D', '%3', '')")
                            .arg(site.storeName(0), bad, site.storeName(1)));
        const int before = box.logLines().size();
        // The second pass finds rt already in store B, so the statement must bear being repeated.
        r.run(QStringLiteral("CREATE TABLE IF NOT EXISTS rt (v int)"), false, true, true);
        // A missing name is logged and passed over, and the run goes on to B. A failed connection
        // is logged and ends the run, so nothing follows C.
        EXPECT_EQ(box.logLines().mid(before),
                  (QStringList{QStringLiteral("更新資料庫|成功連結ZEL資料庫"),
                               QStringLiteral("更新資料庫|A未設定資料庫名稱"),
                               kOk + site.storeName(0) + QStringLiteral("(B)"),
                               QStringLiteral("更新資料庫|連接C(") + bad + QStringLiteral(")資料庫失敗")}))
            << bad.toStdString();
        EXPECT_EQ(box.ends, 0);
        EXPECT_NE(r.w.elaMsg->Caption(), QStringLiteral("作業完成"));
        // D's database has no table, so the run did not go on past C. Headquarters was not ticked
        // and has none either.
        EXPECT_EQ(q(site.storeName(1), QStringLiteral("SELECT to_regclass('rt') IS NULL")),
                  QStringLiteral("t"));
        EXPECT_EQ(q(site.hqName(), QStringLiteral("SELECT to_regclass('rt') IS NULL")), QStringLiteral("t"));
    }
}

TEST(SqlRunner, EndsTheProgramOnlyAfterACleanRun)
{
    ZEL_SITE_DB(site, DbEngine::PostgreSQL, 2);
    ToolSandbox box;
    Runner r(box, site);
    setStores(site,
              QStringLiteral("('A', '%1', ''), ('B', '%2', '')").arg(site.storeName(0), site.storeName(1)));
    r.run(QStringLiteral("CREATE TABLE rt (v int); INSERT INTO rt VALUES (1);"), true, true, true);
    // ends counts over the whole test, so the two runs below must leave it at 1.
    EXPECT_EQ(box.ends, 1);
    // The caption is still that of the last connection: a run that ends the program does not go on
    // to the completion text.
    EXPECT_EQ(r.w.elaMsg->Caption(), QStringLiteral("連線到B"));
    // A statement failed: the log page stays for the operator to read.
    r.run(QStringLiteral("INSERT INTO rt VALUES (2); CREATE TABLE rt (v int)"), true, true, true);
    EXPECT_EQ(box.ends, 1);
    EXPECT_EQ(r.w.tabPage->currentIndex(), 3);
    EXPECT_EQ(r.w.elaMsg->Caption(), QStringLiteral("作業完成"));
    // A store passed over for want of a database name: the same.
    r.w.tabPage->setCurrentIndex(2);
    // The database name is NULL here, where the test above used blanks.
    SiteDb::pgExec(site.hqName(), QStringLiteral("INSERT INTO store (StoreID, CompNo) VALUES ('C', NULL)"));
    r.run(QStringLiteral("INSERT INTO rt VALUES (3)"), false, true, true);
    EXPECT_EQ(box.ends, 1);
    EXPECT_EQ(r.w.tabPage->currentIndex(), 3);
    // One row from each of the three runs. The 2 stayed although the statement after it failed, so
    // the statements of a run are not undone together. The 3 arrived because a store passed over
    // does not hold back the others.
    EXPECT_EQ(q(site.storeName(1), QStringLiteral("SELECT string_agg(v::text, ',' ORDER BY v) FROM rt")),
              QStringLiteral("1,2,3"));
}

} // namespace
