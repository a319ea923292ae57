// PostgreSQL connections opened from the system's ADO strings: session settings, types and
// exact numbers, counts, transactions with savepoints, the catalogue and the time-out.
#include "platform/AdoConnection.h"
#include "support/PgTestDb.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <libpq-fe.h>

using namespace zel;

namespace {

// The time-out is set before Open, so the session starts with it: 1 shows on the server as a
// statement_timeout of 1s, the default 0 as no limit. When Open throws, the unique_ptr frees the
// half-made connection and the DbError reaches the caller.
std::unique_ptr<Connection> openPg(const QString& connStr, int commandTimeout = 0)
{
    auto cnn = std::make_unique<Connection>();
    cnn->setConnectionString(connStr);
    cnn->setCommandTimeout(commandTimeout);
    cnn->Open();
    return cnn;
}

// An empty result and a NULL both give an empty text, so a caller that must tell them apart uses
// coalesce in its SQL. Numbers come back as text too, which is why ports and counts are compared
// with strings below.
QString scalar(Connection& cnn, const QString& sql)
{
    RecordsetPtr rs = cnn.OpenRecordset(sql);
    return rs->EOF_() ? QString() : rs->value(0).toString();
}

TEST(AdoPostgres, OpensThroughTheAdoString)
{
    ZEL_PG_DB(db);
    auto cnn = openPg(db.adoConnStr());
    EXPECT_TRUE(cnn->isOpen());
    EXPECT_EQ(cnn->kind(), DbKind::PostgreSQL);
    // MSDASQL is the OLE DB provider for ODBC drivers. The name is reported for the ADO side,
    // although the connection itself runs on libpq, as the handle checked next shows.
    EXPECT_EQ(cnn->Provider(), QStringLiteral("MSDASQL"));
    ASSERT_NE(cnn->pgHandle(), nullptr);
    EXPECT_EQ(PQstatus(cnn->pgHandle()), CONNECTION_OK);
    EXPECT_EQ(cnn->sqliteHandle(), nullptr);
    EXPECT_EQ(scalar(*cnn, QStringLiteral("SELECT current_database()")), db.name());
    // With this setting a backslash inside '...' is an ordinary character.
    // CountsTextsAndBoundValues depends on it when it stores a\b'c with nothing but the apostrophe
    // doubled.
    EXPECT_EQ(scalar(*cnn, QStringLiteral("SHOW standard_conforming_strings")), QStringLiteral("on"));
    EXPECT_EQ(scalar(*cnn, QStringLiteral("SHOW client_encoding")), QStringLiteral("UTF8"));
    // The first half fixes how the server writes dates, the second how it reads an ambiguous one:
    // year first, then month, then day. Literals such as '2024/01/05' below count on that order.
    EXPECT_EQ(scalar(*cnn, QStringLiteral("SHOW DateStyle")), QStringLiteral("ISO, YMD"));
    EXPECT_EQ(scalar(*cnn, QStringLiteral("SHOW statement_timeout")), QStringLiteral("0"));
    cnn->Close();
    EXPECT_FALSE(cnn->isOpen());
    EXPECT_EQ(cnn->pgHandle(), nullptr);

    // Other spellings of the driver, the ODBC provider named, blanks and case.
    QString variant = db.adoConnStr();
    // The replacement looks for this exact spelling, so it has to stay in step with what
    // adoConnStr() writes; otherwise variant would equal the plain string and test nothing more
    // than the opening above.
    variant.replace(QLatin1String("DRIVER={PostgreSQL Unicode}"),
                    QLatin1String("Provider=MSDASQL.1;driver = {POSTGRESQL ANSI}"));
    EXPECT_TRUE(openPg(variant)->isOpen());
}

TEST(AdoPostgres, PortAfterAColonInTheServerNameGoesBeforePort)
{
    ZEL_PG_DB(db);
    // As the system stores it: "PORT=5432" written first, the site's port with the server.
    const QString stored =
        QStringLiteral("DRIVER={PostgreSQL Unicode};PORT=1;SERVER=%1:%2;DATABASE=%3;UID=%4;PWD=%5")
            .arg(test::PgTestDb::attribute(QStringLiteral("host")),
                 test::PgTestDb::attribute(QStringLiteral("port")), db.name(),
                 test::PgTestDb::attribute(QStringLiteral("user")),
                 test::PgTestDb::attribute(QStringLiteral("password")));
    auto cnn = openPg(stored);
    // The server is asked for its own port, so the check does not rest on what the client
    // believes. Over a Unix socket inet_server_port() is NULL, hence the host attribute must be a
    // TCP address here.
    EXPECT_EQ(scalar(*cnn, QStringLiteral("SELECT inet_server_port()")),
              test::PgTestDb::attribute(QStringLiteral("port")));

    QString bad = stored;
    // The pattern stops at the next ";", so the other attributes stay as they were. The text after
    // the colon must be refused by name and not dropped in favour of PORT.
    bad.replace(QRegularExpression(QStringLiteral("SERVER=[^;]*")), QStringLiteral("SERVER=127.0.0.1:x5"));
    try {
        openPg(bad);
        ADD_FAILURE() << "a bad port opened";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("x5"))) << e.description().toStdString();
    }
}

TEST(AdoPostgres, OpensThroughTheServerSocketFolder)
{
    ZEL_PG_DB(db);
    // The variable names the folder that holds the server's Unix socket. Without it the test is
    // skipped and not failed, since a server may be reachable by TCP alone.
    const QString socket = qEnvironmentVariable("ZEL_TEST_PG_SOCKET");
    if (socket.isEmpty())
        GTEST_SKIP() << "ZEL_TEST_PG_SOCKET is not set";
    QString connStr = db.adoConnStr();
    // libpq takes a host that begins with "/" as a socket folder, and the port still picks the
    // socket file inside it. The value must therefore be an absolute path.
    connStr.replace(QRegularExpression(QStringLiteral("SERVER=[^;]*")), QStringLiteral("SERVER=") + socket);
    auto cnn = openPg(connStr);
    // inet_server_addr() is NULL on a Unix socket, so coalesce gives the word "socket"; over TCP
    // an address would come back and the comparison would fail.
    EXPECT_TRUE(scalar(*cnn, QStringLiteral("SELECT coalesce(inet_server_addr()::text, 'socket')")) ==
                QStringLiteral("socket"));
}

TEST(AdoPostgres, WrongPasswordFailsWithoutShowingIt)
{
    ZEL_PG_DB(db);
    const QString wrong = QStringLiteral("Wr0ngPassw0rd");
    QString connStr = db.adoConnStr();
    // The server has to ask for a password for this user and host. Under trust authentication a
    // wrong one would open as well, and the test would end at FAIL below.
    connStr.replace(QRegularExpression(QStringLiteral("PWD=[^;]*")), QStringLiteral("PWD=") + wrong);
    Connection cnn;
    cnn.setConnectionString(connStr);
    try {
        // Open is called directly and not through openPg, because the same object is needed
        // afterwards: a failed Open must leave it closed, yet ready for a new string and a second
        // Open.
        cnn.Open();
        FAIL() << "opened with a wrong password";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.description().contains(QLatin1String("password authentication failed")))
            << e.description().toStdString();
        EXPECT_FALSE(e.description().contains(wrong));
        // what() is looked at besides description(), since a caller may log either text and the
        // password may stand in neither.
        EXPECT_FALSE(QString::fromStdString(e.what()).contains(wrong));
    }
    EXPECT_FALSE(cnn.isOpen());
    // The connection can be opened once the string is right.
    cnn.setConnectionString(db.adoConnStr());
    cnn.Open();
    EXPECT_TRUE(cnn.isOpen());
}

TEST(AdoPostgres, FieldTypesAndExactNumbers)
{
    ZEL_PG_DB(db);
    auto cnn = openPg(db.adoConnStr());
    cnn->Execute(QStringLiteral(
        "CREATE TABLE t (b bool, s int2, i int4, g int8, f4 float4, f8 float8, n numeric(12,3), m money, "
        "v varchar(20), c char(5), tx text, d date, tm time, ts timestamp, tz timestamptz)"));
    // 9007199254740993 is 2^53 + 1, the first whole number that a double cannot hold: on a way
    // through double it would turn into 9007199254740992, and the check of g below would fail.
    cnn->Execute(QStringLiteral(
        "INSERT INTO t VALUES (true, 12, 34, 9007199254740993, 1.5, 0.1, 106.05, 1234.5, '台北總店', 'ab', "
        "'memo', '2024/01/05', '13:07:09', '2024/01/05 13:07:09', '2024-01-05 13:07:09+00')"));
    cnn->Execute(QStringLiteral("INSERT INTO t (b) VALUES (NULL)"));
    // The row with b = true comes first and the row of NULLs second; the checks below read the
    // values of the first row and then step to the other.
    RecordsetPtr rs = cnn->OpenRecordset(QStringLiteral("SELECT * FROM t ORDER BY b NULLS LAST"));
    ASSERT_EQ(rs->RecordCount(), 2);
    const std::pair<const char*, int> types[] = {
        {"b", adBoolean},  {"s", adSmallInt},     {"i", adInteger},     {"g", adBigInt},
        {"f4", adSingle},  {"f8", adDouble},      {"n", adNumeric},     {"m", adCurrency},
        {"v", adVarWChar}, {"c", adWChar},        {"tx", adVarWChar},   {"d", adDBDate},
        {"tm", adDBTime},  {"ts", adDBTimeStamp}, {"tz", adDBTimeStamp}};
    // Fields are found by name, so the order of the columns in the table plays no part. timestamp
    // and timestamptz share one ADO type, as do varchar and text, while char has its own.
    for (const auto& [name, type] : types)
        EXPECT_EQ(rs->fieldInfo(rs->fieldIndex(QString::fromLatin1(name))).type, type) << name;

    auto v = [&](const char* name) { return rs->value(QString::fromLatin1(name)); };
    auto exact = [&](const char* name) { return rs->exactText(rs->fieldIndex(QString::fromLatin1(name))); };
    EXPECT_EQ(v("b"), QVariant(true));
    EXPECT_EQ(v("s"), QVariant(qlonglong(12)));
    EXPECT_EQ(v("i"), QVariant(qlonglong(34)));
    EXPECT_EQ(v("g"), QVariant(qlonglong(9007199254740993LL)));
    EXPECT_EQ(v("f4"), QVariant(1.5));
    EXPECT_EQ(v("f8"), QVariant(0.1));
    EXPECT_EQ(v("n"), QVariant(106.05));
    // value() gives a double, in which 106.05 has lost its scale. exactText() keeps the digits of
    // the server, and numeric(12,3) writes three places: 106.050.
    EXPECT_EQ(exact("n"), QStringLiteral("106.050"));
    EXPECT_EQ(v("m"), QVariant(1234.5));
    // PostgreSQL writes money by the server's locale, for example with a currency sign and a
    // thousands mark. The exact text must be the bare number with its two places.
    EXPECT_EQ(exact("m"), QStringLiteral("1234.50"));
    EXPECT_EQ(v("v"), QVariant(QStringLiteral("台北總店")));
    // char(5) is padded by the server: "ab" comes back with three blanks, and they are not trimmed
    // on the way.
    EXPECT_EQ(v("c"), QVariant(QStringLiteral("ab   ")));
    EXPECT_EQ(v("d"), QVariant(QDate(2024, 1, 5)));
    EXPECT_EQ(v("tm"), QVariant(QTime(13, 7, 9)));
    EXPECT_EQ(v("ts"), QVariant(QDateTime(QDate(2024, 1, 5), QTime(13, 7, 9))));
    // Both sides are turned to UTC, because the time zone in which a timestamptz arrives depends
    // on the session. The moment is the same in each zone, the wall-clock time is not.
    EXPECT_EQ(v("tz").toDateTime().toUTC(), QDateTime(QDate(2024, 1, 5), QTime(13, 7, 9), Qt::UTC));
    rs->MoveNext();
    for (int i = 0; i < rs->FieldCount(); ++i)
        EXPECT_TRUE(rs->value(i).isNull()) << i;

    // Names of unquoted aliases fold to lower case; fields match without regard to case.
    rs = cnn->OpenRecordset(QStringLiteral("SELECT 41 + 1 AS NewRNo, sum(n) AS Total FROM t"));
    EXPECT_EQ(rs->value(QStringLiteral("NewRNo")), QVariant(qlonglong(42)));
    EXPECT_EQ(rs->fieldInfo(1).type, adNumeric);
    // sum() passes over the NULL row and keeps the scale of its input, so the one value 106.05
    // gives 106.050 again, now for a column that no table declares.
    EXPECT_EQ(rs->exactText(1), QStringLiteral("106.050"));
}

// Queries sent together give what OpenRecordset gives (names, types, sizes, values and exact
// numbers), a prepared one is reused and made again on a reopened connection, and a failure
// stops the queries after it without spoiling the connection or the caller's savepoint.
TEST(AdoPostgres, PipelinedQueriesGiveWhatOpenRecordsetGives)
{
    ZEL_PG_DB(db);
    auto cnn = openPg(db.adoConnStr());
    cnn->Execute(QStringLiteral(
        "CREATE TABLE t (id int4, b bool, s int2, g int8, f4 float4, f8 float8, n numeric(12,3), m money, "
        "v varchar(20), c char(5), tx text, d date, tm time, ts timestamp, tz timestamptz, by bytea)"));
    // Row 1 holds ordinary values, row 2 the edges (negatives, empty texts, a tiny double,
    // midnight, half a second, an empty bytea), row 3 NULLs. The bytea of row 1 begins with a zero
    // byte, so its length must be carried along and not found by a terminator.
    cnn->Execute(QStringLiteral(
        "INSERT INTO t VALUES (1, true, 12, 9007199254740993, 1.5, 0.1, 106.05, 1234.5, '台北總店', 'ab', "
        "'a''b\\c', '2024/01/05', '13:07:09', '2024/01/05 13:07:09', '2024-01-05 13:07:09+00', '\\x00ff'), "
        "(2, false, -3, -1, -2.25, 1e-300, -0.5, -1, '', 'x', '', '1999/12/31', '00:00:00', "
        "'1999/12/31 23:59:59.5', '1999-12-31 23:59:59+08', ''), (3, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
        "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)"));
    const QString all = QStringLiteral("SELECT * FROM t ORDER BY id");
    const QString sums = QStringLiteral("SELECT count(*) AS n, sum(n) AS total, max(v) AS v FROM t");
    // An ASSERT inside a lambda leaves the lambda and not the test, but it does keep the loops
    // below from indexing past the smaller recordset. rows() is read directly, so the cursors of
    // both recordsets stay where they are.
    const auto same = [](const Recordset& a, const Recordset& b) {
        ASSERT_EQ(a.FieldCount(), b.FieldCount());
        ASSERT_EQ(a.RecordCount(), b.RecordCount());
        for (int c = 0; c < a.FieldCount(); ++c) {
            EXPECT_EQ(a.fieldInfo(c).name, b.fieldInfo(c).name);
            EXPECT_EQ(a.fieldInfo(c).type, b.fieldInfo(c).type) << c;
            EXPECT_EQ(a.fieldInfo(c).definedSize, b.fieldInfo(c).definedSize) << c;
        }
        for (int r = 0; r < a.RecordCount(); ++r)
            for (int c = 0; c < a.FieldCount(); ++c) {
                const QVariant& x = a.rows().at(r).at(c);
                const QVariant& y = b.rows().at(r).at(c);
                // The type and the null state are compared besides the value, because QVariant can
                // find a whole number equal to a double, or a typed null equal to an empty value.
                EXPECT_EQ(x.typeId(), y.typeId()) << r << "," << c;
                EXPECT_EQ(x, y) << r << "," << c;
                EXPECT_EQ(x.isNull(), y.isNull()) << r << "," << c;
            }
    };
    const auto exactTexts = [](Recordset& rs) {
        QStringList out;
        // The walk leaves the cursor at the end. MoveFirst makes the function repeatable, which is
        // needed as plain and plainSums are walked again in each round.
        for (rs.MoveFirst(); !rs.EOF_(); rs.MoveNext())
            for (int c = 0; c < rs.FieldCount(); ++c)
                out << rs.exactText(c);
        return out;
    };

    RecordsetPtr plain = cnn->OpenRecordset(all);
    RecordsetPtr plainSums = cnn->OpenRecordset(sums);
    // The pipeline takes the server's own $1 and $2, not the "?" of Execute and OpenRecordset. The
    // cast gives the second parameter a type, which IS NULL alone would not tell the server.
    const QString prepared = QStringLiteral("SELECT * FROM t WHERE id >= $1 AND ($2::text IS NULL) ORDER BY id");
    for (int round = 0; round < 3; ++round) {
        if (round == 2) {
            // The session's prepared statements end with it.
            cnn->Close();
            cnn->Open();
        }
        // The driver's last query just before, as in use.
        cnn->OpenRecordset(QStringLiteral("SELECT 1"));
        // "0" lets each id through, and the null QString must arrive as NULL. Sent as an empty
        // text it would make the condition false, the query would return no rows, and same() would
        // stop at the record count.
        std::vector<Connection::PipelineResult> r =
            cnn->runPipeline({{all, {}, false}, {prepared, {QStringLiteral("0"), QString()}, true}, {sums, {}, false}});
        ASSERT_EQ(r.size(), 3u);
        for (const Connection::PipelineResult& one : r) {
            EXPECT_TRUE(one.ran);
            EXPECT_TRUE(one.error.isEmpty()) << one.error.toStdString();
            ASSERT_TRUE(one.rows);
        }
        same(*plain, *r[0].rows);
        same(*plain, *r[1].rows);
        same(*plainSums, *r[2].rows);
        EXPECT_EQ(exactTexts(*plain), exactTexts(*r[1].rows));
        EXPECT_EQ(exactTexts(*plainSums), exactTexts(*r[2].rows));
    }

    // A statement without rows; a failure in the middle.
    std::vector<Connection::PipelineResult> r = cnn->runPipeline(
        {{QStringLiteral("UPDATE t SET v = v WHERE id = 1"), {}, false},
         {QStringLiteral("SELECT nothing FROM t"), {}, false},
         {all, {}, false}});
    // A statement without rows still gets a recordset, one with no fields. That tells it from a
    // failed query, whose rows pointer is null. The UPDATE sets v to itself, so the data is
    // unchanged whether or not the failure undoes it.
    EXPECT_TRUE(r[0].ran && r[0].rows && r[0].rows->FieldCount() == 0);
    EXPECT_TRUE(r[1].ran);
    EXPECT_FALSE(r[1].rows);
    EXPECT_TRUE(r[1].error.contains(QStringLiteral("nothing"))) << r[1].error.toStdString();
    // A query behind the failure reports ran as false, so a caller must look at ran and error
    // before it uses rows.
    EXPECT_FALSE(r[2].ran);
    EXPECT_EQ(cnn->OpenRecordset(sums)->RecordCount(), 1);

    // Inside a transaction the caller's savepoint takes the failure back.
    cnn->BeginTrans();
    cnn->Execute(QStringLiteral("UPDATE t SET v = 'kept' WHERE id = 2"));
    cnn->Savepoint(QStringLiteral("sp"));
    r = cnn->runPipeline({{QStringLiteral("UPDATE t SET v = 'gone' WHERE id = 1"), {}, false},
                          {QStringLiteral("SELECT 1 / 0"), {}, false}});
    EXPECT_FALSE(r[1].error.isEmpty());
    // The failed division has aborted the transaction on the server. Going back to the savepoint
    // revives it and drops 'gone', while 'kept', written before the savepoint, survives until the
    // commit.
    cnn->RollbackToSavepoint(QStringLiteral("sp"));
    cnn->CommitTrans();
    // string_agg leaves NULLs out, so coalesce makes the third row visible as "-".
    EXPECT_EQ(scalar(*cnn, QStringLiteral("SELECT string_agg(coalesce(v, '-'), ',' ORDER BY id) FROM t")),
              QStringLiteral("台北總店,kept,-"));

    // Only on an open PostgreSQL connection.
    Connection closed;
    EXPECT_THROW(closed.runPipeline({{sums, {}, false}}), DbError);
}

TEST(AdoPostgres, CountsTextsAndBoundValues)
{
    ZEL_PG_DB(db);
    auto cnn = openPg(db.adoConnStr());
    // A count that no call below returns, so a value left unset would show up.
    qint64 n = -99;
    cnn->Execute(QStringLiteral("CREATE TABLE t (RNo serial PRIMARY KEY, s text, ts timestamp)"), &n);
    EXPECT_EQ(n, 0);
    cnn->Execute(QStringLiteral("INSERT INTO t (s) VALUES ('a'), ('b'), ('c')"), &n);
    EXPECT_EQ(n, 3);
    cnn->Execute(QStringLiteral("UPDATE t SET s = s || 'x' WHERE RNo >= 2"), &n);
    EXPECT_EQ(n, 2);
    cnn->Execute(QStringLiteral("DELETE FROM t WHERE RNo = 99"), &n);
    EXPECT_EQ(n, 0);
    cnn->Execute(QStringLiteral("SELECT * FROM t"), &n);
    // -1 says that a query with rows has no count of affected rows, in contrast to the 0 of a
    // statement that changed nothing.
    EXPECT_EQ(n, -1);

    // A backslash is an ordinary character: doubling apostrophes is the whole quoting.
    cnn->Execute(QStringLiteral("INSERT INTO t (s) VALUES ('a\\b''c')"));
    // lastval() belongs to the session, so this has to run on the connection that did the INSERT.
    EXPECT_EQ(scalar(*cnn, QStringLiteral("SELECT s FROM t WHERE RNo = lastval()")),
              QStringLiteral("a\\b'c"));

    // Bound values; a date-time keeps its wall-clock time whatever the time zones.
    const QByteArray oldTz = qgetenv("TZ");
    // Taipei is eight hours ahead of UTC. Were the bound date-time sent as a moment, a server
    // session in UTC would store 05:07:09 in place of 13:07:09; reading ts::text back shows the
    // stored time without any conversion by the client.
    qputenv("TZ", "Asia/Taipei");
    const QDateTime when(QDate(2024, 1, 5), QTime(13, 7, 9));
    cnn->Execute(QStringLiteral("INSERT INTO t (s, ts) VALUES (?, ?)"), {QStringLiteral("O'Neil\\"), when},
                 &n);
    EXPECT_EQ(n, 1);
    RecordsetPtr rs = cnn->OpenRecordset(QStringLiteral("SELECT s, ts, ts::text FROM t WHERE s = ?"),
                                         {QStringLiteral("O'Neil\\")});
    // The zone is put back before the ASSERT, which would leave the test and pass the changed zone
    // on to later ones. A null array means the variable was not set, which differs from set but
    // empty.
    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    ASSERT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(rs->value(2), QVariant(QStringLiteral("2024-01-05 13:07:09")));

    EXPECT_THROW(cnn->Execute(QStringLiteral("SELECT * FROM nosuch")), DbError);

    // A request of several statements counts its last one, and a failure after the first is
    // not hidden (the whole request is then undone).
    cnn->Execute(QStringLiteral("INSERT INTO t (s) VALUES ('m1'); UPDATE t SET s = 'm2' WHERE s LIKE 'm%' OR s = 'a'"),
                 &n);
    // The UPDATE meets 'a' and the new 'm1', so the count is 2; the one row of the INSERT before
    // it is not added.
    EXPECT_EQ(n, 2);
    try {
        cnn->Execute(QStringLiteral("INSERT INTO t (s) VALUES ('m3'); INSERT INTO nosuch VALUES (1)"));
        ADD_FAILURE() << "the failing second statement went unseen";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("nosuch"))) << e.description().toStdString();
    }
    EXPECT_EQ(scalar(*cnn, QStringLiteral("SELECT count(*) FROM t WHERE s = 'm3'")), QStringLiteral("0"));
}

TEST(AdoPostgres, SavepointKeepsATransactionAfterAFailedStatement)
{
    ZEL_PG_DB(db);
    auto cnn = openPg(db.adoConnStr());
    cnn->Execute(QStringLiteral("CREATE TABLE t (x int PRIMARY KEY)"));

    cnn->BeginTrans();
    EXPECT_THROW(cnn->BeginTrans(), DbError);
    cnn->Execute(QStringLiteral("INSERT INTO t VALUES (1)"));
    cnn->Savepoint(QStringLiteral("sp_row"));
    // The duplicate key puts the whole transaction into the failed state on the server, and just
    // the return to the savepoint makes it usable again. The savepoint outlives that return, so it
    // is released separately.
    EXPECT_THROW(cnn->Execute(QStringLiteral("INSERT INTO t VALUES (1)")), DbError);
    cnn->RollbackToSavepoint(QStringLiteral("sp_row"));
    cnn->ReleaseSavepoint(QStringLiteral("sp_row"));
    cnn->Execute(QStringLiteral("INSERT INTO t VALUES (2)"));
    cnn->CommitTrans();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT string_agg(x::text, ',' ORDER BY x) FROM t")),
              QStringLiteral("1,2"));

    // Without a savepoint the failure aborts the transaction, and that is not hidden.
    cnn->BeginTrans();
    cnn->Execute(QStringLiteral("INSERT INTO t VALUES (3)"));
    EXPECT_THROW(cnn->Execute(QStringLiteral("INSERT INTO t VALUES (1)")), DbError);
    // The value 4 breaks no rule of the table; it is refused because the transaction has already
    // failed.
    EXPECT_THROW(cnn->Execute(QStringLiteral("INSERT INTO t VALUES (4)")), DbError);
    // PostgreSQL answers a COMMIT of a failed transaction with a rollback and no error, so
    // CommitTrans has to notice this itself. The depth still drops to 0, so a new transaction can
    // begin.
    EXPECT_THROW(cnn->CommitTrans(), DbError);
    EXPECT_EQ(cnn->transactionDepth(), 0);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM t")), QStringLiteral("2"));

    // A rollback ends it; commit or rollback without one fails.
    cnn->BeginTrans();
    cnn->Execute(QStringLiteral("INSERT INTO t VALUES (5)"));
    cnn->RollbackTrans();
    EXPECT_THROW(cnn->RollbackTrans(), DbError);
    EXPECT_THROW(cnn->CommitTrans(), DbError);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM t")), QStringLiteral("2"));
}

// Two connections begin their transactions together: each is in one, commits and rolls back as
// begun alone; one whose server is gone fails as BeginTrans fails, and the other's stays open
// (the caller rolls it back).
TEST(AdoPostgres, TwoConnectionsBeginTogether)
{
    ZEL_PG_DB(db);
    auto a = openPg(db.adoConnStr());
    auto b = openPg(db.adoConnStr());
    a->Execute(QStringLiteral("CREATE TABLE t (x int PRIMARY KEY)"));
    Connection::BeginTransBoth(*a, *b);
    EXPECT_EQ(a->transactionDepth(), 1);
    EXPECT_EQ(b->transactionDepth(), 1);
    EXPECT_THROW(a->BeginTrans(), DbError);
    a->Execute(QStringLiteral("INSERT INTO t VALUES (1)"));
    // The two keys must differ: with the same one this INSERT would wait for the other transaction
    // to end, and as one thread drives both connections, the test would hang.
    b->Execute(QStringLiteral("INSERT INTO t VALUES (2)"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM t")), QStringLiteral("0"));
    a->CommitTrans();
    b->RollbackTrans();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT string_agg(x::text, ',') FROM t")), QStringLiteral("1"));
    // Already in a transaction: refused as BeginTrans refuses it.
    a->BeginTrans();
    EXPECT_THROW(Connection::BeginTransBoth(*a, *b), DbError);
    a->RollbackTrans();
    // The backend number has to come from b itself and before the session is ended. b does not
    // learn of its end until it next talks to the server, which happens inside BeginTransBoth.
    const QString pid = scalar(*b, QStringLiteral("SELECT pg_backend_pid()"));
    db.scalar(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid));
    EXPECT_THROW(Connection::BeginTransBoth(*a, *b), DbError);
    EXPECT_EQ(a->transactionDepth(), 1);
    EXPECT_EQ(b->transactionDepth(), 0);
    a->Execute(QStringLiteral("INSERT INTO t VALUES (3)"));
    a->RollbackTrans();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM t")), QStringLiteral("1"));
}

TEST(AdoPostgres, CatalogueWithoutRegardToCase)
{
    ZEL_PG_DB(db);
    auto cnn = openPg(db.adoConnStr());
    cnn->Execute(QStringLiteral("CREATE TABLE xxPARAM (RNo serial, ParamID varchar(20), ParamValue text)"));
    cnn->Execute(QStringLiteral("CREATE TABLE \"QZ_User\" (\"UserID\" varchar(20), \"UserPwd\" text)"));
    cnn->Execute(QStringLiteral("CREATE SCHEMA other; CREATE TABLE other.hidden (x int)"));
    // The unquoted name was folded to xxparam and the quoted one kept its capitals, yet each
    // spelling must find its table, also with the schema in front.
    for (const char* name : {"xxparam", "XXPARAM", "xxPARAM", "QZ_User", "qz_user", "public.QZ_USER"})
        EXPECT_TRUE(cnn->tableExists(QString::fromLatin1(name))) << name;
    EXPECT_FALSE(cnn->tableExists(QStringLiteral("hidden"))); // not on the search path
    EXPECT_TRUE(cnn->tableExists(QStringLiteral("other.hidden")));
    EXPECT_FALSE(cnn->tableExists(QStringLiteral("QZ_Users")));
    EXPECT_FALSE(cnn->tableExists(QStringLiteral("x'; DROP TABLE xxparam; --")));
    // Columns come in the order of the table and as the catalogue holds them: folded to lower case
    // here, with their capitals for the quoted names below. That xxparam still answers also shows
    // that the name with the apostrophe was treated as mere text.
    EXPECT_EQ(cnn->tableColumns(QStringLiteral("XXPARAM")), QStringList({"rno", "paramid", "paramvalue"}));
    EXPECT_EQ(cnn->tableColumns(QStringLiteral("qz_user")), QStringList({"UserID", "UserPwd"}));
    EXPECT_TRUE(cnn->tableColumns(QStringLiteral("nosuch")).isEmpty());
}

TEST(AdoPostgres, CommandTimeoutStopsALongStatement)
{
    ZEL_PG_DB(db);
    auto cnn = openPg(db.adoConnStr(), 1);
    EXPECT_EQ(scalar(*cnn, QStringLiteral("SHOW statement_timeout")), QStringLiteral("1s"));
    try {
        cnn->Execute(QStringLiteral("SELECT pg_sleep(2)"));
        ADD_FAILURE() << "not stopped";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.description().contains(QLatin1String("statement timeout")))
            << e.description().toStdString();
    }
    // Changed on the open connection, and kept when a rollback undoes the SET on the server.
    cnn->BeginTrans();
    // PostgreSQL takes back a SET made inside a transaction when that is rolled back. The
    // connection must therefore apply the value again, or the server would still report 1s below.
    cnn->setCommandTimeout(0);
    cnn->RollbackTrans();
    EXPECT_EQ(scalar(*cnn, QStringLiteral("SHOW statement_timeout")), QStringLiteral("0"));
}

} // namespace
