// The store editor on both engines: its list, new store rows, and 執行 with the store
// databases made by the generated scripts on the test server (PostgreSQL), none on the
// embedded kind, and SQL Server as the script written and the command run.
#include "StoreSite.h"

#include "platform/FlexGrid.h"
#include "platform/TextFile.h"
#include "stores/bmStoreDB.h"
#include "stores/fmEditStore.h"
#include "support/ModalHelper.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace zel;
using namespace zel::test;

namespace {

// Fixture for the tests on both engines. A test fills STORE, drives the real dialog through
// editor(), and afterwards compares the recorded prompts and notices with what is in the database.
// The derived fixtures below take over these helpers but not the tests, since a TEST_P belongs to
// the suite it names.
class EditStoreTest : public StoreSite
{
protected:
    // Opens the editor and runs `actions` in it once it shows; ShowForm's result.
    bool editor(const std::function<void(fmEditStore&)>& actions)
    {
        fmEditStore& w = fmEditStore::instance();
        // The actions have to be registered before ShowForm, which does not return until the
        // dialog has closed.
        whenModalShownOf("zel::fmEditStore", [&w, actions](QWidget*) {
            actions(w);
            // Actions that leave the dialog open would keep ShowForm from returning, so it is
            // cancelled here. After 執行 or a cancel of their own it is already hidden and its
            // result stands.
            if (w.isVisible())
                w.cmdCancel->click();
        });
        return w.ShowForm();
    }
    // The editor is a single shared instance, so it is unloaded for the next test. Its deferred
    // deletion is carried out at once, so that the form is gone before the base class takes down
    // the site.
    void TearDown() override
    {
        fmEditStore::unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        StoreSite::TearDown();
    }
    // A new store row typed as the user types it: the ID into the box, the code into the pad.
    void add(fmEditStore& w, const QString& id, const QString& code)
    {
        w.txtStoreName->setText(id);
        // The code must be queued before the click, because the pad asks for it while the click is
        // still being handled.
        answer.inputs << code;
        w.cmdAddStore->click();
    }
    // A marked row put straight into the list (for codes that the pad does not take).
    static void addRow(fmEditStore& w, const QString& id, const QString& code)
    {
        const int r = w.fgStore->Rows();
        w.fgStore->setRows(r + 1);
        w.fgStore->setTextMatrix(r, 0, id);
        w.fgStore->setTextMatrix(r, 1, code);
        // The mark is what sets a new row apart from a stored one. 執行 inserts marked rows, and
        // over stored rows alone it writes nothing.
        w.fgStore->setRowData(r, fmEditStore::newStoreMark());
    }
    // Gives each row as "ID|code", with a star after a new one, such as "S07|DB7" and "NEW|CODE*".
    // Row 0 holds the headings and is skipped.
    static QStringList rows(fmEditStore& w)
    {
        QStringList out;
        for (int r = 1; r < w.fgStore->Rows(); ++r)
            out << w.fgStore->TextMatrix(r, 0) + QLatin1Char('|') + w.fgStore->TextMatrix(r, 1) +
                       (w.fgStore->RowData(r).toString() == fmEditStore::newStoreMark() ? QStringLiteral("*")
                                                                                       : QString());
        return out;
    }
    // Joins the columns into one text: "|8|A|ST-A||0" is an empty zone, list number 8, name A,
    // code ST-A, no manager and goal 0. In SQL a NULL would make the whole text NULL, so a match
    // also shows that none of these columns is NULL. The cast keeps the goal from depending on how
    // an engine writes decimals.
    QString storeRow(const QString& id)
    {
        return scalar(QStringLiteral("SELECT ZoneNo || '|' || ListNo || '|' || StoreName || '|' || CompNo || '|' || "
                                     "StoreMgr || '|' || CAST(GOAL AS INTEGER) FROM STORE WHERE StoreID = '") +
                      id + QLatin1Char('\''));
    }
};

TEST_P(EditStoreTest, ExecInsertsTheNewStoresAfterTheLastListNumberAndMakesTheirDatabases)
{
    store(QStringLiteral("N"), 7, QStringLiteral("S07"), QStringLiteral("DB7"));
    // The row with "XXX" does not appear in the editor's list, as `shown` confirms. The highest
    // list number is 7, so the new stores get 8 and 9.
    store(QStringLiteral("XXX"), 3, QStringLiteral("S99"), QStringLiteral("DB99"));
    // On PostgreSQL real databases are created under these codes, so they come from newDbCode. The
    // embedded kind creates none, and fixed codes will do.
    const QString codeA = pg() ? newDbCode(QStringLiteral("A")) : QStringLiteral("ST-A");
    const QString codeB = pg() ? newDbCode(QStringLiteral("B")) : QStringLiteral("ST-B");
    QStringList shown;
    const bool done = editor([&](fmEditStore& w) {
        shown = rows(w);
        add(w, QStringLiteral("A"), codeA);
        add(w, QStringLiteral("B"), codeB);
        // Row 0 is the heading, S07 is row 1 and A is row 2, so B is row 3. New rows are shown in
        // red.
        EXPECT_EQ(w.fgStore->CellForeColor(3, 0), QColor(255, 0, 0));
        w.cmdExec->click();
    });
    EXPECT_TRUE(done);
    EXPECT_EQ(shown, QStringList{QStringLiteral("S07|DB7")});
    EXPECT_EQ(storeRow(QStringLiteral("A")), QStringLiteral("|8|A|") + codeA + QStringLiteral("||0"));
    EXPECT_EQ(storeRow(QStringLiteral("B")), QStringLiteral("|9|B|") + codeB + QStringLiteral("||0"));
    EXPECT_EQ(answer.prompts, QStringList(2, QStringLiteral("請輸入資料庫代號")));
    // Each store is reported as it is inserted, and the closing notice comes once after the last.
    EXPECT_EQ(answer.notices, (QStringList{QStringLiteral("成功將A加入資料庫中"), QStringLiteral("成功將B加入資料庫中"),
                                           QStringLiteral("設定完成")}));
    EXPECT_EQ(boxes(), 0) << errorLog().toStdString();
    if (!pg()) {
        // The embedded kind makes no database and writes no script.
        EXPECT_TRUE(answer.seen.isEmpty());
        EXPECT_FALSE(QFile::exists(progFile(QStringLiteral("genStoreDB.bat"))));
        EXPECT_FALSE(QFile::exists(progFile(QStringLiteral("genStoreDB.sql"))));
        return;
    }
    EXPECT_EQ(answer.seen, (QStringList{QStringLiteral("成功建立A資料庫"), QStringLiteral("成功建立B資料庫")}));
    for (const QString& code : {codeA, codeB}) {
        // The queries below connect to this database, so the test stops here if it is missing.
        ASSERT_TRUE(pgDbExists(code)) << code.toStdString();
        // The database has to belong to the login of the store system, not to the account that
        // runs the tests.
        EXPECT_EQ(SiteDb::pgScalar(QStringLiteral("postgres"),
                                   QStringLiteral("SELECT pg_get_userbyid(datdba) FROM pg_database WHERE datname = '%1'")
                                       .arg(code)),
                  QStringLiteral("QZSA"));
        // The row exists only if the table script has run inside the new database, and a count of
        // 1 shows that it was filled once.
        EXPECT_EQ(SiteDb::pgScalar(code, QStringLiteral("SELECT count(*) FROM xxparam WHERE paramid = 'OPDATE'")),
                  QStringLiteral("1"));
    }
    // The scripts of the last store stay; they drop nothing and hold no password.
    const QString sql = readAnsiText(progFile(QStringLiteral("genStoreDB.sql")));
    // Both stores use the same file name, so the script of B has replaced the one of A.
    EXPECT_TRUE(sql.startsWith(QStringLiteral("CREATE DATABASE \"") + codeB + QLatin1Char('"'))) << sql.toStdString();
    EXPECT_FALSE(sql.contains(QStringLiteral("DROP"), Qt::CaseInsensitive));
    EXPECT_FALSE(readAnsiText(progFile(QStringLiteral("genStoreDB.bat"))).contains(SiteDb::qzsaPassword()));
}

TEST_P(EditStoreTest, TakenStoreOrCodeEndsTheRunAfterTheStoresBeforeIt)
{
    // This store is not in the editor's list, so the pad accepts its code for B, and the clash is
    // found only when 執行 looks into STORE.
    store(QStringLiteral("XXX"), 1, QStringLiteral("S99"), QStringLiteral("CLOSED1"));
    const QString codeA = pg() ? newDbCode(QStringLiteral("A")) : QStringLiteral("ST-A");
    const bool done = editor([&](fmEditStore& w) {
        add(w, QStringLiteral("A"), codeA);
        add(w, QStringLiteral("B"), QStringLiteral("CLOSED1"));
        add(w, QStringLiteral("C"), QStringLiteral("ST-C"));
        w.cmdExec->click();
    });
    EXPECT_TRUE(done);
    // The run stops at B: C is not tried and the closing 設定完成 does not appear, yet the form still
    // reports success because A was written.
    EXPECT_EQ(answer.notices, (QStringList{QStringLiteral("成功將A加入資料庫中"), QStringLiteral("不可以有相同的店代碼及店別")}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM STORE")), QStringLiteral("2"));
    // The hidden store holds list number 1 and counts towards the maximum, so A gets 2.
    EXPECT_EQ(storeRow(QStringLiteral("A")), QStringLiteral("|2|A|") + codeA + QStringLiteral("||0"));
    if (pg()) {
        EXPECT_TRUE(pgDbExists(codeA));
    }
}

TEST_P(EditStoreTest, AddingRowsRefusesEmptyTwiceAndBadEntriesAndCancelWritesNothing)
{
    store(QStringLiteral("N"), 1, QStringLiteral("S07"), QStringLiteral("DB7"));
    QStringList after;
    const bool done = editor([&](fmEditStore& w) {
        // Spaces alone count as an empty name.
        w.txtStoreName->setText(QStringLiteral("   "));
        w.cmdAddStore->click();
        w.txtStoreName->setText(QStringLiteral("S07"));
        w.cmdAddStore->click();
        add(w, QStringLiteral("N1"), QString());         // the pad left without confirming
        // The same ID can be tried again and again, since a refused code adds no row. Space, quote
        // and underscore each give the notice about letters, digits and the hyphen.
        add(w, QStringLiteral("N1"), QStringLiteral("a b"));
        add(w, QStringLiteral("N1"), QStringLiteral("a'b"));
        add(w, QStringLiteral("N1"), QStringLiteral("a_b"));
        add(w, QStringLiteral("N1"), QStringLiteral("DB7"));
        // Enter in the box adds the row (untrimmed, as typed) and is not typed itself.
        w.txtStoreName->setFocus();
        // With its leading space this is a different name from the stored S07, so it passes the
        // check for duplicates.
        w.txtStoreName->setText(QStringLiteral(" S07"));
        answer.inputs << QStringLiteral("NEW-1");
        QTest::keyClick(w.txtStoreName, Qt::Key_Return);
        after = rows(w);
        EXPECT_TRUE(w.txtStoreName->text().isEmpty());
        w.cmdCancel->click();
    });
    EXPECT_FALSE(done);
    const QString badCode = QStringLiteral("資料庫代號只可以是英文字母、數字及-");
    // Six notices for seven refused attempts: leaving the pad without confirming is a silent way
    // out.
    EXPECT_EQ(answer.notices, (QStringList{QStringLiteral("分店名稱不可為空值"), QStringLiteral("分店名稱重複"), badCode, badCode,
                                           badCode, QStringLiteral("資料庫代號重複")}));
    EXPECT_EQ(after, (QStringList{QStringLiteral("S07|DB7"), QStringLiteral(" S07|NEW-1*")}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM STORE")), QStringLiteral("1"));
    // The next opening shows the stored rows only; 執行 over them alone writes nothing.
    QStringList again;
    EXPECT_TRUE(editor([&](fmEditStore& w) {
        again = rows(w);
        w.cmdExec->click();
    }));
    EXPECT_EQ(again, QStringList{QStringLiteral("S07|DB7")});
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM STORE")), QStringLiteral("1"));
}

TEST_P(EditStoreTest, EmptyListExecClosesWithoutAWordAndAnEmptyStoreTableStartsAtOne)
{
    // With no rows at all 執行 still closes the form with success, but shows no notice, not even
    // 設定完成.
    EXPECT_TRUE(editor([&](fmEditStore& w) { w.cmdExec->click(); }));
    EXPECT_TRUE(answer.notices.isEmpty());
    const QString code = pg() ? newDbCode(QStringLiteral("F")) : QStringLiteral("ST-F");
    EXPECT_TRUE(editor([&](fmEditStore& w) {
        add(w, QStringLiteral("F"), code);
        w.cmdExec->click();
    }));
    // There is no highest list number in an empty table, so numbering begins at 1.
    EXPECT_EQ(storeRow(QStringLiteral("F")), QStringLiteral("|1|F|") + code + QStringLiteral("||0"));
}

ZEL_WRITER_ENGINES(EditStoreTest);

// ---- PostgreSQL only: the databases on the server ----------------------------------------

class EditStorePgTest : public EditStoreTest
{
};

TEST_P(EditStorePgTest, CodesOfDatabasesOnTheServerAreRefusedAndTheDatabasesKept)
{
    // A store database that STORE does not know, with a row in it.
    const QString stray = newDbCode(QStringLiteral("X"));
    ASSERT_EQ(SiteDb::pgExec(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE \"%1\"").arg(stray)), QString());
    ASSERT_EQ(SiteDb::pgExec(stray, QStringLiteral("CREATE TABLE keep (a int); INSERT INTO keep VALUES (42)")), QString());
    const QString codeA = newDbCode(QStringLiteral("A"));
    // Three kinds of taken names: a store database that STORE does not list, the headquarters
    // database, and one of PostgreSQL's own. The capital in Template1 checks that case makes no
    // difference, as the server's name is template1.
    for (const QString& taken : {stray, site->hqName(), QStringLiteral("Template1")}) {
        // Each round starts with an empty list, so that entry 0 is the insertion of A and entry 1
        // the refusal of T.
        answer.notices.clear();
        editor([&](fmEditStore& w) {
            add(w, QStringLiteral("A"), codeA);
            addRow(w, QStringLiteral("T"), taken);
            w.cmdExec->click();
        });
        EXPECT_EQ(answer.notices.value(1), StoreDbCodeTakenText(taken)) << taken.toStdString();
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM STORE WHERE StoreID = 'T'")), QStringLiteral("0"));
        // Both the row and the database of A must go before the next round, or A itself would be
        // refused as taken. FORCE ends connections that are still open and would otherwise block
        // the drop.
        exec(QStringLiteral("DELETE FROM STORE"));
        SiteDb::pgExec(QStringLiteral("postgres"), QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(codeA));
    }
    // The value 42 shows that the stray database is the same one and was not made anew.
    EXPECT_EQ(SiteDb::pgScalar(stray, QStringLiteral("SELECT a FROM keep")), QStringLiteral("42"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM QZ_APSYS")), QStringLiteral("1"));
}

TEST_P(EditStorePgTest, ScriptsSignInOnTheStoreSystemsServer)
{
    // A store system on a port where no server listens: nothing is inserted, no script runs.
    storeSystem(QStringLiteral("DRIVER={PostgreSQL Unicode};DATABASE=[DBNAME];SERVER=127.0.0.1:1;UID=QZSA;PORT=5432"),
                SiteDb::qzsaPassword());
    editor([&](fmEditStore& w) {
        add(w, QStringLiteral("A"), newDbCode(QStringLiteral("A")));
        w.cmdExec->click();
    });
    // The connection is tried before the row is inserted, so this is the only notice and STORE
    // stays empty.
    EXPECT_EQ(answer.notices, QStringList{QStringLiteral("連接A資料庫失敗")});
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM STORE")), QStringLiteral("0"));
    // The store system's password is the one used: a wrong one is refused there as well.
    storeSystem(QStringLiteral("DRIVER={PostgreSQL Unicode};DATABASE=[DBNAME];SERVER=") +
                    PgTestDb::attribute(QStringLiteral("host")) + QLatin1Char(':') +
                    PgTestDb::attribute(QStringLiteral("port")) + QStringLiteral(";UID=QZSA"),
                QStringLiteral("wrong-password"));
    // The notice of the first run would otherwise still be entry 0.
    answer.notices.clear();
    const QString code = newDbCode(QStringLiteral("W"));
    editor([&](fmEditStore& w) {
        add(w, QStringLiteral("W"), code);
        w.cmdExec->click();
    });
    EXPECT_EQ(answer.notices.value(0), QStringLiteral("連接W資料庫失敗"));
    EXPECT_FALSE(pgDbExists(code));
}

TEST_P(EditStorePgTest, FailingTableScriptShowsTheFailureAndKeepsTheRow)
{
    store(QStringLiteral("N"), 4, QStringLiteral("S04"), QStringLiteral("DB4"));
    // The second statement fails on a column that does not exist, and the name of that column
    // makes the server's message easy to find in the text shown.
    writeAnsiText(progFile(QStringLiteral("genTable.sql")),
                  QStringLiteral("CREATE TABLE t1 (a int);\nSELECT no_such_column FROM t1;\nSELECT 1;\n"));
    const QString code = newDbCode(QStringLiteral("A"));
    EXPECT_TRUE(editor([&](fmEditStore& w) {
        add(w, QStringLiteral("A"), code);
        w.cmdExec->click();
    }));
    ASSERT_EQ(answer.seen.size(), 1);
    EXPECT_TRUE(answer.seen[0].startsWith(QStringLiteral("建立A資料庫失敗\r\n"))) << answer.seen[0].toStdString();
    EXPECT_TRUE(answer.seen[0].contains(QStringLiteral("no_such_column"))) << answer.seen[0].toStdString();
    // The store row is inserted before its tables are made and is not taken back when they fail.
    // The highest number was 4, so A has 5.
    EXPECT_EQ(storeRow(QStringLiteral("A")), QStringLiteral("|5|A|") + code + QStringLiteral("||0"));
    EXPECT_EQ(answer.notices.last(), QStringLiteral("設定完成"));
}

TEST_P(EditStorePgTest, NoPostgresFolderEndsTheRunWithAnEmptyBatch)
{
    gInstallIni = dir.filePath(QStringLiteral("install.ini"));
    // PGDir names a folder that the test does not create, so the search for the PostgreSQL
    // programs finds nothing.
    writeAnsiText(gInstallIni, QStringLiteral("[PARAM]\r\nPGDir=") + dir.filePath(QStringLiteral("nopg")) +
                                   QStringLiteral("\r\n"));
    // An older script is put in place so that its removal can be seen below.
    writeAnsiText(progFile(QStringLiteral("genStoreDB.sql")), QStringLiteral("old"));
    const QString codeA = newDbCode(QStringLiteral("A"));
    EXPECT_TRUE(editor([&](fmEditStore& w) {
        add(w, QStringLiteral("A"), codeA);
        add(w, QStringLiteral("B"), newDbCode(QStringLiteral("B")));
        w.cmdExec->click();
    }));
    EXPECT_EQ(answer.seen, QStringList{QStringLiteral("無法找到PostgreSQL安裝版本")});
    // A was inserted before the programs were looked for and stays; B is not reached.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM STORE")), QStringLiteral("1"));
    EXPECT_EQ(QFileInfo(progFile(QStringLiteral("genStoreDB.bat"))).size(), 0);
    // QFileInfo gives size 0 for a missing file too, so only this check proves that an empty batch
    // was written.
    EXPECT_TRUE(QFile::exists(progFile(QStringLiteral("genStoreDB.bat"))));
    EXPECT_FALSE(QFile::exists(progFile(QStringLiteral("genStoreDB.sql"))));
    EXPECT_FALSE(pgDbExists(codeA));
}

// These tests create and query databases on the server, so they run with PostgreSQL only.
INSTANTIATE_TEST_SUITE_P(Engines, EditStorePgTest, ::testing::Values(DbEngine::PostgreSQL), engineName);

// ---- SQL Server: the script written from the template and the command run ------------------

class EditStoreSqlServerTest : public EditStoreTest
{
};

TEST_P(EditStoreSqlServerTest, TemplateBecomesTheScriptAndTheBatchSignsInAsTheStoreSystem)
{
    // The headquarters database speaks SQL Server's dialect here; the batch is a probe.
    setDialect(QStringLiteral("SQLOLED"));
    // The batch gets its server from Data Source and its user from User ID, which the probe writes
    // back as HQSRV and QZSA.
    storeSystem(QStringLiteral("Provider=SQLOLEDB.1;User ID=QZSA;Initial Catalog=[DBNAME];Data Source=HQSRV;"),
                QStringLiteral("Ms-Secret9"));
    // Only the inner [DataBaseName] is the placeholder. The outer brackets remain and quote the
    // name, so the result is [MS-A]; without them the hyphen would be a syntax error.
    writeAnsiText(progFile(QStringLiteral("setVKSQL.sql")),
                  QStringLiteral("CREATE DATABASE [[DataBaseName]];\r\nUSE [[DataBaseName]];"));
    // The probe appends each script it is given to seen.txt and then the sign-in values, with the
    // length of the password in place of its text. For MS-B it writes an error and exits with 1,
    // to play a server that refuses the database.
    writeAnsiText(progFile(QStringLiteral("setVKSQL.bat")),
                  QStringLiteral("cat genStoreDB.sql >> seen.txt\n"
                                 "echo \"$ZEL_MSSQL_SERVER|$ZEL_MSSQL_USER|${#ZEL_MSSQL_PASSWORD}\" >> seen.txt\n"
                                 "grep -q MS-B genStoreDB.sql && { echo 'Msg 1801: exists' >&2; exit 1; }\n"
                                 "exit 0\n"));
    EXPECT_TRUE(editor([&](fmEditStore& w) {
        add(w, QStringLiteral("A"), QStringLiteral("MS-A"));
        add(w, QStringLiteral("B"), QStringLiteral("MS-B"));
        // The name consists of letters only and so passes the pad; it is refused during 執行 because
        // it is a system database of SQL Server.
        add(w, QStringLiteral("C"), QStringLiteral("master"));
        w.cmdExec->click();
    }));
    // Two entries show that the batch ran for A and B and not for master. The two line ends after
    // USE are added to the template, whose text ends at the semicolon.
    EXPECT_EQ(readAnsiText(progFile(QStringLiteral("seen.txt"))),
              QStringLiteral("CREATE DATABASE [MS-A];\r\nUSE [MS-A];\r\n\r\nHQSRV|QZSA|10\n"
                             "CREATE DATABASE [MS-B];\r\nUSE [MS-B];\r\n\r\nHQSRV|QZSA|10\n"));
    // The exit code decides between success and failure, and what the batch wrote to its error
    // output is put under the failure text.
    EXPECT_EQ(answer.seen,
              (QStringList{QStringLiteral("成功建立A資料庫"), QStringLiteral("建立B資料庫失敗\r\nMsg 1801: exists")}));
    EXPECT_EQ(answer.notices.last(), StoreDbCodeTakenText(QStringLiteral("master")));
    // The rows of A and of the failed B are both kept; the refused C adds none.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM STORE")), QStringLiteral("2"));
}

// STORE itself lives in SQLite here and only the dialect is switched, so no SQL Server is needed.
INSTANTIATE_TEST_SUITE_P(Engines, EditStoreSqlServerTest, ::testing::Values(DbEngine::SQLite), engineName);

} // namespace
