// Connections, the dialect switch, quoting and the small shared database routines, on real
// SQLite files and a real PostgreSQL database.
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "platform/SystemServices.h"
#include "platform/TextFile.h"
#include "support/JetFile.h"
#include "support/PgTestDb.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zel;

namespace {

// Saves the globals these routines read and write, and gives every test its own error log and
// a recorder for boxes.
class AdoGlobals : public ::testing::Test
{
protected:
    // The globals have already been copied by the member saved, which is filled on construction.
    // The log paths lie in a new folder, so a line found by errorLog() was written during this
    // test.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        gErrFile = dir.filePath(QStringLiteral("err.log"));
        gLogFile = dir.filePath(QStringLiteral("run.log"));
    }

    // No file means that nothing was logged, and gives an empty string.
    QString errorLog() const { return QFile::exists(gErrFile) ? readAnsiText(gErrFile) : QString(); }

    QString boxTexts() const
    {
        QString s;
        for (const auto& b : services.rec.boxes)
            s += b.text + QLatin1Char('\n');
        return s;
    }

    // Opens a SQLite file of the temporary folder as the main connection.
    void openSqliteMain()
    {
        ASSERT_TRUE(ConnectADO(test::newJetFile(dir.filePath(QStringLiteral("hq.mdb"))), gCnn));
        // Passing nullptr selects the main connection, so this has to follow the ConnectADO that
        // fills gCnn.
        SetDBType(nullptr);
    }

    QTemporaryDir dir;
    ScopedRecordingServices services;

private:
    // Copies the globals when constructed and writes them back when destroyed. It is declared
    // after dir and therefore destroyed before it, so gCnn lets go of the test's connection before
    // the folder is deleted.
    struct Saved
    {
        ConnectionPtr cnn = gCnn;
        QString dbType = gDBType, nowSql = gNowSQL, like = gLikeChar, dateQuote = gDateQuote,
                identity = gIdentitySQL, sql = gSQL, msg = gMsg, user = gUserID, ws = gLoginWS,
                err = gErrFile, log = gLogFile;
        qint64 recAff = gRecAff;
        int timeout = gConnectTimeout;
        // Restoring here rather than in TearDown means that a derived fixture has no base TearDown
        // to remember to call.
        ~Saved()
        {
            gCnn = cnn;
            gDBType = dbType;
            gNowSQL = nowSql;
            gLikeChar = like;
            gDateQuote = dateQuote;
            gIdentitySQL = identity;
            gSQL = sql;
            gMsg = msg;
            gUserID = user;
            gLoginWS = ws;
            gErrFile = err;
            gLogFile = log;
            gRecAff = recAff;
            gConnectTimeout = timeout;
        }
    } saved;
};

// ---- quoting ---------------------------------------------------------------------------------

using QuotingTest = AdoGlobals;

// The results are complete SQL literals with their outer quotes. A lone apostrophe gives four: two
// outer ones and the doubled one between them.
TEST_F(QuotingTest, QuotVarAndQuotStrDoubleApostrophesThenTrimSpaces)
{
    const struct
    {
        // Null, empty and blank values all give '' and not NULL, and numbers are quoted like text.
        QVariant value;
        const char* literal;
    } cases[] = {
        {QStringLiteral("it's "), "'it''s'"},
        {QStringLiteral("'"), "''''"},
        {QVariant(), "''"},
        {QString(), "''"},
        {QStringLiteral("   "), "''"},
        {12, "'12'"},
        {1.5, "'1.5'"},
        {QStringLiteral("  中文 "), "'中文'"},
        {QStringLiteral("a\tb\t"), "'a\tb\t'"}, // only spaces are trimmed
    };
    // Both functions must agree for each value; QuotVar hands the same text back inside a
    // QVariant.
    for (const auto& c : cases) {
        EXPECT_EQ(QuotStr(c.value), QString::fromUtf8(c.literal)) << c.literal;
        EXPECT_EQ(QuotVar(c.value).toString(), QString::fromUtf8(c.literal)) << c.literal;
    }
}

TEST_F(QuotingTest, QuotDateFollowsTheDialectsDateMark)
{
    // Single-digit month, day, minute and second, so that missing zero padding would show.
    const QDateTime when(QDate(2024, 1, 5), QTime(13, 7, 9));
    const struct
    {
        const char* key;
        // When given, it decides instead of the current dialect: MSDAORA yields TO_DATE although
        // the dialect key is MSDASQL.
        const char* provider;
        // A date and time, a date alone (taken as midnight) or text. Text may use slashes or
        // dashes, single digits and surrounding spaces; impossible dates, hour 24 and second 60
        // give NULL. A two-digit year 24 becomes 2024, while 0099 stays the year 99. Milliseconds
        // are cut, not rounded: 23:59:59.999 stays 23:59:59.
        QVariant value;
        const char* literal;
    } cases[] = {
        {"SQLOLED", "", when, "'2024/01/05 13:07:09'"},
        {"MSDASQL", "", when, "'2024/01/05 13:07:09'"},
        {"MICROSO", "", when, "#2024/01/05 13:07:09#"},
        {"MSDAORA", "", when, "TO_DATE('2024/01/05 13:07:09','YYYY/MM/DD HH24:MI:SS')"},
        {"MSDASQL", "MSDAORA", when, "TO_DATE('2024/01/05 13:07:09','YYYY/MM/DD HH24:MI:SS')"},
        {"MSDASQL", "", QDate(2024, 1, 5), "'2024/01/05 00:00:00'"},
        {"MSDASQL", "", QStringLiteral("2024/01/05 13:07:09"), "'2024/01/05 13:07:09'"},
        {"MICROSO", "", QStringLiteral("2024/12/31"), "#2024/12/31 00:00:00#"},
        {"MSDASQL", "", QStringLiteral(" 2024/03/01 "), "'2024/03/01 00:00:00'"},
        {"MSDASQL", "", QStringLiteral("2024/02/30"), "NULL"},
        {"MSDASQL", "", QStringLiteral("2024/13/01"), "NULL"},
        {"MSDASQL", "", QStringLiteral("2024/03/01 24:00:00"), "NULL"},
        {"MSDASQL", "", QStringLiteral("2024/03/01 23:59:60"), "NULL"},
        {"MSDASQL", "", QStringLiteral("2024/03/01  08:05:09"), "'2024/03/01 08:05:09'"},
        {"MSDASQL", "", QStringLiteral("2024-03-01 08:05:09"), "'2024/03/01 08:05:09'"},
        {"MSDASQL", "", QStringLiteral("2024/3/1 8:05"), "'2024/03/01 08:05:00'"},
        {"MSDASQL", "", QStringLiteral("24/03/01"), "'2024/03/01 00:00:00'"},
        {"MSDASQL", "", QStringLiteral("0099/03/01"), "'0099/03/01 00:00:00'"},
        {"MSDASQL", "", QStringLiteral("2024/03/0a"), "NULL"},
        {"MSDASQL", "", QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999)), "'9999/12/31 23:59:59'"},
        {"MSDASQL", "", QDateTime(QDate(12345, 1, 2), QTime(3, 4, 5)), "'12345/01/02 03:04:05'"},
        {"MSDASQL", "", QStringLiteral("not a date"), "NULL"},
        {"MSDASQL", "", QString(), "NULL"},
        {"MICROSO", "", QVariant(), "NULL"},
    };
    for (const auto& c : cases) {
        // The dialect has to be set first, since it supplies the date mark that QuotDate uses.
        setDialect(QString::fromLatin1(c.key));
        EXPECT_EQ(QuotDate(c.value, QString::fromLatin1(c.provider)), QString::fromLatin1(c.literal))
            << c.key << " " << c.literal;
    }
    // A value that is no date becomes NULL silently; the user is not told.
    EXPECT_TRUE(services.rec.boxes.isEmpty());
}

// ---- the dialect -----------------------------------------------------------------------------

TEST_F(AdoGlobals, DialectKeyAndTableCoverEveryKindOfConnection)
{
    const struct
    {
        // The word PostgreSQL in the string, in either letter case, outranks the provider, but not
        // when the string starts with it.
        const char* connStr;
        const char* provider;
        // A provider that is not recognised, or none at all, falls back to SQL_DB with the same
        // date function and quote as MS_SQL.
        const char* dbType;
        const char* now;
        const char* dateQuote;
        // The spaces at both ends belong to the expected text. The PostgreSQL rows ask for
        // lastval(), the others for @@IDENTITY.
        const char* identity;
    } cases[] = {
        {"DRIVER={PostgreSQL Unicode};SERVER=h;DATABASE=ZEL", "MSDASQL", "PG_SQL", "now()", "'",
         " SELECT lastval() AS NewRNo "},
        // The string decides for PostgreSQL whatever the provider says.
        {"DRIVER={postgresql unicode};SERVER=h", "SQLOLEDB", "PG_SQL", "now()", "'",
         " SELECT lastval() AS NewRNo "},
        {"Provider=MSDASQL;DSN=zel", "MSDASQL", "PG_SQL", "now()", "'", " SELECT lastval() AS NewRNo "},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=x.mdb", "Microsoft.Jet.OLEDB.4.0", "ACCESS", "now()",
         "#", " SELECT @@IDENTITY AS 'NewRNo' "},
        {"Provider=SQLOLEDB.1;Data Source=h", "SQLOLEDB.1", "MS_SQL", "getDate()", "'",
         " SELECT @@IDENTITY AS 'NewRNo' "},
        {"Provider=sqloledb;Data Source=h", "sqloledb", "MS_SQL", "getDate()", "'",
         " SELECT @@IDENTITY AS 'NewRNo' "},
        {"Provider=MSDAORA;Data Source=o", "MSDAORA", "ORACLE", "SYSDATE", "TO_DATE",
         " SELECT @@IDENTITY AS 'NewRNo' "},
        // "PostgreSQL" at the very start does not count.
        {"PostgreSQL;x", "SQLNCLI", "SQL_DB", "getDate()", "'", " SELECT @@IDENTITY AS 'NewRNo' "},
        {"", "", "SQL_DB", "getDate()", "'", " SELECT @@IDENTITY AS 'NewRNo' "},
    };
    for (const auto& c : cases) {
        // Cleared in each round, so that the % checked below must come from this call of
        // setDialect and not from an earlier one.
        gLikeChar.clear();
        // Two steps: dialectKey works out a key from string and provider, and setDialect fills the
        // globals from it.
        setDialect(dialectKey(QString::fromLatin1(c.connStr), QString::fromLatin1(c.provider)));
        EXPECT_EQ(gDBType, QString::fromLatin1(c.dbType)) << c.connStr;
        EXPECT_EQ(gNowSQL, QString::fromLatin1(c.now)) << c.connStr;
        EXPECT_EQ(gDateQuote, QString::fromLatin1(c.dateQuote)) << c.connStr;
        EXPECT_EQ(gIdentitySQL, QString::fromLatin1(c.identity)) << c.connStr;
        EXPECT_EQ(gLikeChar, QStringLiteral("%")) << c.connStr;
    }
}

TEST_F(AdoGlobals, SetDBTypeReadsTheConnectionGivenOrTheMainOne)
{
    ConnectionPtr jet;
    ASSERT_TRUE(ConnectADO(test::newJetFile(dir.filePath(QStringLiteral("a.mdb"))), jet));
    // Works on a connection other than the main one; gCnn is not needed here.
    SetDBType(jet);
    EXPECT_EQ(gDBType, QStringLiteral("ACCESS"));
    EXPECT_EQ(gDateQuote, QStringLiteral("#"));

    // A key given by the caller replaces the derived one.
    SetDBType(jet, QStringLiteral("SQLOLED"));
    EXPECT_EQ(gDBType, QStringLiteral("MS_SQL"));

    // No connection: the main one.
    gCnn = jet;
    // The dialect is MS_SQL at this point, so ACCESS below proves that the main connection was
    // read.
    SetDBType(nullptr);
    EXPECT_EQ(gDBType, QStringLiteral("ACCESS"));

    // Neither: reported, the dialect values stay.
    gCnn.reset();
    SetDBType(nullptr);
    EXPECT_EQ(gDBType, QStringLiteral("ACCESS"));
    // ASSERT, as the next line reads the first box.
    ASSERT_EQ(services.rec.boxes.size(), 1);
    EXPECT_TRUE(services.rec.boxes[0].text.contains(QStringLiteral("basADODB_SetDBType")));
}

TEST_F(AdoGlobals, SetDBTypeOnPostgreSQL)
{
    ZEL_PG_DB(pg);
    ASSERT_TRUE(ConnectADO(pg.adoConnStr(), gCnn));
    // The string names a driver and no provider; the connection then reports MSDASQL, ADO's
    // default for ODBC.
    EXPECT_EQ(gCnn->Provider(), QStringLiteral("MSDASQL"));
    SetDBType(nullptr);
    EXPECT_EQ(gDBType, QStringLiteral("PG_SQL"));
    EXPECT_EQ(gIdentitySQL, QStringLiteral(" SELECT lastval() AS NewRNo "));
}

// ---- ConnectADO ------------------------------------------------------------------------------

TEST_F(AdoGlobals, ConnectADOSetsTheTimeOutsAndOpens)
{
    ConnectionPtr cnn;
    const QString cs = test::newJetFile(dir.filePath("c.mdb"));
    ASSERT_TRUE(ConnectADO(cs, cnn));
    EXPECT_TRUE(cnn->isOpen());
    EXPECT_EQ(cnn->ConnectionString(), cs);
    // Without a third argument the command time-out is 0, which in ADO means waiting without
    // limit.
    EXPECT_EQ(cnn->CommandTimeout(), 0);
    EXPECT_EQ(cnn->ConnectionTimeout(), 15);

    // A new object each time, with the given command time-out and the program's connection time-out.
    const ConnectionPtr first = cnn;
    // Read by ConnectADO at the time of the call, so a change takes effect with the next
    // connection.
    gConnectTimeout = 9;
    ASSERT_TRUE(ConnectADO(cs, cnn, 30));
    EXPECT_NE(cnn, first);
    EXPECT_EQ(cnn->CommandTimeout(), 30);
    EXPECT_EQ(cnn->ConnectionTimeout(), 9);
}

TEST_F(AdoGlobals, ConnectADOFailureLogsTheStringWithoutItsPassword)
{
    ZEL_PG_DB(pg);
    const QString secret = QStringLiteral("Wr0ngSecret77");
    QString cs = pg.adoConnStr();
    // Replaces everything from PWD= to the end of the string, so the test relies on the password
    // being its last part.
    cs = cs.left(cs.indexOf(QStringLiteral("PWD="))) + QStringLiteral("PWD=") + secret;
    ConnectionPtr cnn;
    EXPECT_FALSE(ConnectADO(cs, cnn));
    // A failure still replaces the caller's pointer, so a non-null pointer does not mean
    // connected: isOpen() tells.
    ASSERT_TRUE(cnn); // the new, unopened object
    EXPECT_FALSE(cnn->isOpen());
    // ConnectADO writes the failure to the error log and leaves it to the caller to tell the user.
    EXPECT_TRUE(services.rec.boxes.isEmpty());
    const QString log = errorLog();
    // The logged string still names the driver, so the log shows which connection failed.
    EXPECT_TRUE(log.contains(QStringLiteral("ConnectADO:DRIVER={PostgreSQL Unicode}"))) << log.toStdString();
    EXPECT_FALSE(log.contains(secret)) << log.toStdString();
}

// ---- routines on the main connection, on both engines -----------------------------------------

enum class Engine { SQLite, PostgreSQL };

// Runs each test once per engine. SetUp connects gCnn to the engine, sets the dialect and creates
// the same four tables, so the test bodies differ just where the engines do.
class MainDbTest : public AdoGlobals, public ::testing::WithParamInterface<Engine>
{
protected:
    void SetUp() override
    {
        // Overriding SetUp replaces the base version, so it is called by hand; without it the logs
        // would go to the program's own paths.
        AdoGlobals::SetUp();
        if (GetParam() == Engine::PostgreSQL) {
            pg = std::make_unique<test::PgTestDb>();
            // GTEST_SKIP returns from SetUp, and the test body is then not run. A server that is
            // configured but cannot be used is a failure, not a skip.
            if (!pg->available())
                GTEST_SKIP() << "ZEL_TEST_PG is not set";
            ASSERT_TRUE(pg->ok()) << pg->error().toStdString();
            ASSERT_TRUE(ConnectADO(pg->adoConnStr(), gCnn));
            // The routines under test build their SQL from the dialect globals, so these must
            // match the engine before a test starts.
            SetDBType(nullptr);
        } else {
            openSqliteMain();
        }
        const bool isPg = GetParam() == Engine::PostgreSQL;
        // Both forms number the rows by themselves: serial from a sequence, INTEGER PRIMARY KEY as
        // SQLite's row id. The inserts can therefore leave out RNo.
        const QString serial =
            isPg ? QStringLiteral("RNo serial PRIMARY KEY") : QStringLiteral("RNo INTEGER PRIMARY KEY");
        const QString stamp = isPg ? QStringLiteral("timestamp") : QStringLiteral("DATETIME");
        gCnn->Execute(
            QStringLiteral("CREATE TABLE xxPARAM (%1, ParamID varchar(40), ParamValue varchar(255))")
                .arg(serial));
        // The default for Remark shows whether an insert named the column: a statement that left
        // it out stores 'no remark'.
        gCnn->Execute(QStringLiteral("CREATE TABLE xxAPLOG (%1, UserID varchar(20), LoginWS varchar(30),"
                                     " ProgID varchar(40), ActionID varchar(40), LogMsg varchar(255),"
                                     " Remark varchar(255) DEFAULT 'no remark', FileDate %2)")
                          .arg(serial, stamp));
        gCnn->Execute(QStringLiteral("CREATE TABLE QZ_USER (%1, UserID varchar(20), UserPwd varchar(80),"
                                     " PwdUpdDate %2)")
                          .arg(serial, stamp));
        // The tests give RNo themselves here, to control the highest number and the gaps.
        gCnn->Execute(QStringLiteral("CREATE TABLE Rows1 (RNo integer PRIMARY KEY, Name varchar(20))"));
    }

    QString scalar(const QString& sql)
    {
        RecordsetPtr rs = gCnn->OpenRecordset(sql);
        return rs->EOF_() ? QStringLiteral("<none>") : rs->value(0).toString();
    }

    std::unique_ptr<test::PgTestDb> pg;
};

// The function supplies the last part of each test's name; googletest accepts letters, digits and
// underscores there.
INSTANTIATE_TEST_SUITE_P(Engines, MainDbTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         [](const auto& info) {
                             return info.param == Engine::SQLite ? "SQLite" : "PostgreSQL";
                         });

TEST_P(MainDbTest, GetParamValue)
{
    // The three situations to tell apart: a value, an empty value and NULL.
    gCnn->Execute(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('LogoFile', 'logo.bmp'),"
                                 " ('Empty', ''), ('Nothing', NULL)"));
    QString value = QStringLiteral("kept");
    EXPECT_TRUE(getParamValue(QStringLiteral("LogoFile"), value));
    EXPECT_EQ(value, QStringLiteral("logo.bmp"));

    value = QStringLiteral("kept");
    EXPECT_FALSE(getParamValue(QStringLiteral("NoSuchKey"), value));
    // With an unknown ID the caller's variable is left alone, so it can be filled with a default
    // beforehand.
    EXPECT_EQ(value, QStringLiteral("kept"));

    for (const char* id : {"Empty", "Nothing"}) {
        value = QStringLiteral("kept");
        EXPECT_FALSE(getParamValue(QString::fromLatin1(id), value)) << id;
        // An ID that exists without a value also returns false but empties the variable, so here a
        // default set beforehand is lost.
        EXPECT_EQ(value, QString()) << id;
    }

    // Letter case of the ID counts only outside PostgreSQL.
    value = QStringLiteral("kept");
    const bool isPg = GetParam() == Engine::PostgreSQL;
    // On PostgreSQL both sides are compared in capitals, so logofile finds LogoFile; on SQLite the
    // plain comparison finds nothing.
    EXPECT_EQ(getParamValue(QStringLiteral("logofile"), value), isPg);
    EXPECT_EQ(value, isPg ? QStringLiteral("logo.bmp") : QStringLiteral("kept"));
    // gSQL keeps the statement last built; the two blanks after the asterisk belong to it.
    EXPECT_EQ(gSQL, isPg ? QStringLiteral("Select *  from xxPARAM WHERE upper(ParamID) = 'LOGOFILE'")
                         : QStringLiteral("Select *  from xxPARAM WHERE ParamID = 'logofile'"));

    // A failed query is logged, never shown.
    gCnn->Execute(QStringLiteral("DROP TABLE xxPARAM"));
    // False again, so the caller cannot tell a failed query from an unknown ID; the error log can.
    EXPECT_FALSE(getParamValue(QStringLiteral("LogoFile"), value));
    EXPECT_TRUE(services.rec.boxes.isEmpty());
    EXPECT_TRUE(errorLog().contains(QStringLiteral("getParamValue")));
}

TEST_P(MainDbTest, GetRecCountAndGetNextRNo)
{
    // Max over an empty table is NULL, and NULL + 1 is NULL too, so the result is 0 and not 1.
    EXPECT_EQ(GetNextRNo(QStringLiteral("Rows1")), 0);
    EXPECT_EQ(gSQL, QStringLiteral("Select Max(RNo) + 1 NewRNo From Rows1"));
    gCnn->Execute(QStringLiteral("INSERT INTO Rows1 (RNo, Name) VALUES (3, 'a'), (41, 'b'), (7, 'c')"));
    // Highest number plus one, 41 + 1 = 42; neither the order of insertion nor the gaps matter.
    EXPECT_EQ(GetNextRNo(QStringLiteral("Rows1")), 42);
    // Takes a whole SELECT statement, where GetNextRNo takes a bare table name.
    EXPECT_EQ(GetRecCount(QStringLiteral("SELECT * FROM Rows1")), 3);
    EXPECT_EQ(GetRecCount(QStringLiteral("SELECT * FROM Rows1 WHERE RNo > 100")), 0);

    // Failures: GetNextRNo says nothing, a name that is no plain name runs nothing.
    gSQL = QStringLiteral("before");
    EXPECT_EQ(GetNextRNo(QStringLiteral("Rows1; DROP TABLE Rows1")), 0);
    // The marker is still there, so the name was refused before a statement was even built.
    EXPECT_EQ(gSQL, QStringLiteral("before"));
    // The same 0 as for an empty table, and no box: a caller cannot tell the two apart.
    EXPECT_EQ(GetNextRNo(QStringLiteral("NoSuchTable")), 0);
    EXPECT_TRUE(services.rec.boxes.isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Rows1")), QStringLiteral("3"));

    EXPECT_EQ(GetRecCount(QStringLiteral("SELECT * FROM NoSuchTable")), 0);
    // GetRecCount also returns 0 on failure but shows a box, unlike GetNextRNo.
    ASSERT_EQ(services.rec.boxes.size(), 1);
    EXPECT_TRUE(services.rec.boxes[0].text.contains(QStringLiteral("basADODB_GetRecCount")));
}

TEST_P(MainDbTest, DelByRNoDeletesExactlyOneRow)
{
    gCnn->Execute(QStringLiteral("INSERT INTO Rows1 (RNo, Name) VALUES (1, 'a'), (2, 'b')"));
    // A number that none of the deletes below can produce, so it reveals whether gRecAff was
    // written.
    gRecAff = 77;
    // Zero and negative numbers are refused before anything is sent to the database.
    EXPECT_FALSE(DelByRNo(QStringLiteral("Rows1"), 0));
    EXPECT_FALSE(DelByRNo(QStringLiteral("Rows1"), -3));
    EXPECT_EQ(gRecAff, 77); // nothing ran

    // This one does run: gRecAff becomes 0, and deleting no row counts as false.
    EXPECT_FALSE(DelByRNo(QStringLiteral("Rows1"), 99));
    EXPECT_EQ(gRecAff, 0);
    EXPECT_TRUE(DelByRNo(QStringLiteral("Rows1"), 2));
    EXPECT_EQ(gRecAff, 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Rows1")), QStringLiteral("1"));
    EXPECT_TRUE(services.rec.boxes.isEmpty());

    // A table name that is no plain name: reported, nothing run.
    EXPECT_FALSE(DelByRNo(QStringLiteral("Rows1 WHERE 1=1; DELETE FROM Rows1"), 1));
    ASSERT_EQ(services.rec.boxes.size(), 1);
    EXPECT_TRUE(services.rec.boxes[0].text.contains(QStringLiteral("DelByRNo")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Rows1")), QStringLiteral("1"));
}

TEST_P(MainDbTest, WriteAPLogWritesOneRowWithTheServersTime)
{
    gUserID = QStringLiteral("U01");
    gLoginWS = QStringLiteral("WORKSTATION-NAME-24CHARS");
    // Makes sure that the name is longer than the 20 characters kept, otherwise the check of the
    // cut would prove nothing.
    ASSERT_EQ(gLoginWS.size(), 24);
    // Blanks around the program ID and after the message are there to be trimmed, and the
    // apostrophe has to survive quoting.
    WriteAPLog(QStringLiteral(" fmQZ0101 "), QStringLiteral("ADD"), QStringLiteral("it's done "));
    WriteAPLog(QStringLiteral("fmQZ0101"), QStringLiteral("DEL"), QStringLiteral("x"),
               QStringLiteral(" with remark "));
    RecordsetPtr rs = gCnn->OpenRecordset(QStringLiteral(
        "SELECT UserID, LoginWS, ProgID, ActionID, LogMsg, Remark, FileDate FROM xxAPLOG ORDER BY RNo"));
    ASSERT_EQ(rs->RecordCount(), 2);
    EXPECT_EQ(rs->value("UserID").toString(), QStringLiteral("U01"));
    // The first 20 of 24 characters. The column would take 30, so the cut is made by WriteAPLog
    // and not by the database.
    EXPECT_EQ(rs->value("LoginWS").toString(), QStringLiteral("WORKSTATION-NAME-24C"));
    EXPECT_EQ(rs->value("ProgID").toString(), QStringLiteral("fmQZ0101"));
    EXPECT_EQ(rs->value("LogMsg").toString(), QStringLiteral("it's done"));
    // Without a remark the column is not named: its default stays.
    EXPECT_EQ(rs->value("Remark").toString(), QStringLiteral("no remark"));
    // The column has no default in this table, so the time must have been put in by the statement.
    EXPECT_FALSE(rs->value("FileDate").isNull());
    rs->MoveNext();
    EXPECT_EQ(rs->value("Remark").toString(), QStringLiteral("with remark"));

    // A failure goes to the error log only.
    gCnn->Execute(QStringLiteral("DROP TABLE xxAPLOG"));
    // Logging must not disturb the user: with the table gone, the call returns as usual and shows
    // no box.
    WriteAPLog(QStringLiteral("p"), QStringLiteral("a"), QStringLiteral("m"));
    EXPECT_TRUE(services.rec.boxes.isEmpty());
    EXPECT_TRUE(errorLog().contains(QStringLiteral("WriteAPLog")));
}

TEST_P(MainDbTest, UpdUserPwdStoresTheEncipheredPassword)
{
    gCnn->Execute(QStringLiteral("INSERT INTO QZ_USER (UserID, UserPwd) VALUES ('U01', 'old')"));
    // The apostrophe in the password checks that such input does not break the statement.
    EXPECT_TRUE(UpdUserPwd(QStringLiteral("n3w'pw"), QStringLiteral("U01")));
    // The column holds the output of EncodePwd, not the text that was typed.
    EXPECT_EQ(scalar(QStringLiteral("SELECT UserPwd FROM QZ_USER WHERE UserID = 'U01'")),
              EncodePwd(QStringLiteral("n3w'pw")));
    // The insert left this date NULL, which scalar returns as an empty string; any other text
    // shows that it was filled.
    EXPECT_NE(scalar(QStringLiteral("SELECT PwdUpdDate FROM QZ_USER WHERE UserID = 'U01'")), QString());
    // True means that the statement ran without error, not that a user was changed.
    EXPECT_TRUE(UpdUserPwd(QStringLiteral("x"), QStringLiteral("NoSuchUser"))); // ran, no row matched

    // On failure the statement is shown without the password's value.
    gCnn->Execute(QStringLiteral("DROP TABLE QZ_USER"));
    // Worked out in advance, to search the box and the log for the stored form of the password.
    const QString encoded = EncodePwd(QStringLiteral("Secret9"));
    EXPECT_FALSE(UpdUserPwd(QStringLiteral("Secret9"), QStringLiteral("U01")));
    ASSERT_EQ(services.rec.boxes.size(), 1);
    const QString box = services.rec.boxes[0].text;
    // The statement is shown up to the password and, as checked next, from the WHERE on, so the
    // report still tells which user was meant.
    EXPECT_TRUE(box.contains(QStringLiteral("UpdUserPwd\r\nSQL: UPDATE QZ_User SET UserPwd = ")))
        << box.toStdString();
    EXPECT_TRUE(box.contains(QStringLiteral("WHERE UserID = 'U01'"))) << box.toStdString();
    // Not even a part of it (PostgreSQL quotes the start of a failed statement).
    EXPECT_FALSE(box.contains(encoded.left(8))) << box.toStdString();
    EXPECT_FALSE(errorLog().contains(encoded.left(8)));
}

} // namespace
