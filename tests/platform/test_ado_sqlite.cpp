// The Jet stand-in: Jet connection strings open SQLite files, and what the system sends to Jet
// (date literals, @@IDENTITY, now(), left()) works there, with dates compared by value.
#include "platform/AdoConnection.h"
#include "platform/JetSql.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace zel;

namespace {

// Each test gets its own folder with a new, empty database that is already open, so tests share no
// data and can run in any order.
class AdoSqlite : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the body of the test from running, so no test works with
        // m_cnn still null.
        ASSERT_TRUE(m_dir.isValid());
        m_file = m_dir.filePath(QStringLiteral("hq.mdb"));
        m_cnn = open(m_file, true);
    }

    // Opens the file; with create, a missing one is made (an empty database).
    static std::unique_ptr<Connection> open(const QString& file, bool create = false)
    {
        // The string and the creation flag have to be set before Open, which acts on them. The
        // function is static and returns a separate connection, so tests can open further files or
        // the same file a second time.
        auto cnn = std::make_unique<Connection>();
        cnn->setConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;"
                                                "Jet OLEDB:Database Password=x")
                                     .arg(file));
        cnn->setCreateJetFile(create);
        cnn->Open();
        return cnn;
    }

    // Every value of the first column, as text.
    QStringList column(const QString& sql)
    {
        // The query runs on m_cnn and thus sees its uncommitted changes. A NULL becomes an empty
        // text in the list.
        QStringList out;
        for (RecordsetPtr rs = m_cnn->OpenRecordset(sql); !rs->EOF_(); rs->MoveNext())
            out << rs->value(0).toString();
        return out;
    }

    // Members are destroyed in reverse order, so m_cnn closes the file before the folder is
    // removed. Keep the folder declared first.
    QTemporaryDir m_dir;
    QString m_file;
    std::unique_ptr<Connection> m_cnn;
};

TEST_F(AdoSqlite, OpensTheFileNamedByDataSource)
{
    EXPECT_TRUE(m_cnn->isOpen());
    EXPECT_EQ(m_cnn->kind(), DbKind::SQLite);
    EXPECT_EQ(m_cnn->Provider(), QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
    EXPECT_NE(m_cnn->sqliteHandle(), nullptr);
    EXPECT_EQ(m_cnn->pgHandle(), nullptr);
    EXPECT_TRUE(QFileInfo::exists(m_file));

    // A Windows path goes through the drive mapping, folders matched without regard to case.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("Data")));
    // The returned connection is dropped at the end of this statement; what stays is a closed,
    // empty file whose name is all in capitals.
    open(m_dir.filePath(QStringLiteral("Data/MSG.MDB")), true);
    const QByteArray old = qgetenv("ZEL_DRIVE_T");
    // The variable maps drive T: to the test folder, so T:\DATA\Msg.mdb must lead to Data/MSG.MDB
    // although both the folder and the file are written differently.
    qputenv("ZEL_DRIVE_T", m_dir.path().toUtf8());
    Connection ace;
    ace.setConnectionString(
        QStringLiteral("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=T:\\DATA\\Msg.mdb"));
    ace.Open();
    if (old.isNull())
        qunsetenv("ZEL_DRIVE_T");
    else
        qputenv("ZEL_DRIVE_T", old);
    EXPECT_EQ(ace.Provider(), QStringLiteral("Microsoft.ACE.OLEDB.12.0"));
    // One entry means that the existing file was found. Had the name been taken as written, a
    // second file Msg.mdb could stand beside it on a file system that tells case apart.
    EXPECT_EQ(QDir(m_dir.filePath(QStringLiteral("Data"))).entryList(QDir::Files), QStringList{"MSG.MDB"});

    // Closing and opening again; a folder that does not exist fails with a DbError.
    m_cnn->Close();
    EXPECT_FALSE(m_cnn->isOpen());
    m_cnn->Open();
    EXPECT_TRUE(m_cnn->isOpen());
    // A second Open on an open connection is refused; it does not silently start afresh.
    EXPECT_THROW(m_cnn->Open(), DbError);
    Connection missing;
    missing.setConnectionString(
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1/no/such/x.mdb").arg(m_dir.path()));
    EXPECT_THROW(missing.Open(), DbError);
}

TEST_F(AdoSqlite, OnlyAnExistingFileOpensUnlessCreationIsAsked)
{
    // A missing file is a failed connection that names the file; no file appears.
    const QString absent = m_dir.filePath(QStringLiteral("STORE9.MDB"));
    try {
        open(absent);
        ADD_FAILURE() << "a missing file opened";
    } catch (const DbError& e) {
        // The whole text is compared, with the path as given, so changing the wording or the path
        // in the message means changing this test.
        EXPECT_EQ(e.description(), QStringLiteral("Could not find file '%1'.").arg(absent));
        EXPECT_EQ(e.number(), -2147467259L);
    }
    EXPECT_FALSE(QFileInfo::exists(absent));
    // A folder is no database file either.
    EXPECT_THROW(open(m_dir.path()), DbError);

    // An existing file opens, also under a name that a URI would read otherwise; asked for,
    // a missing one is made.
    const QString odd = m_dir.filePath(QStringLiteral("分店 #1?%20.mdb"));
    // Read as a URI, the name would be cut at "#" and its %20 would become a blank. The connection
    // is dropped at the end of the statement, so the file is closed before it is opened again.
    open(odd, true)->Execute(QStringLiteral("CREATE TABLE t (a int)"));
    EXPECT_TRUE(QFileInfo(odd).isFile());
    // Opened without the creation flag, the file must hold the table made above, which shows that
    // both calls reached the same file.
    EXPECT_TRUE(open(odd)->tableExists(QStringLiteral("t")));
}

TEST_F(AdoSqlite, FileThatIsNoDatabaseFailsToOpen)
{
    QFile f(m_dir.filePath(QStringLiteral("junk.mdb")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // SQLite does not read the header of a file until the first access, so a bare sqlite3_open
    // would accept these bytes. Open has to touch the content for the failure to come here and not
    // at the first query.
    f.write(QByteArray(4096, 'x'));
    f.close();
    EXPECT_THROW(open(f.fileName()), DbError);
}

TEST(JetRewrite, DateLiteralsOutsideQuotedTextOnly)
{
    // Each pair holds the text sent to Jet and the text SQLite must get. Dates are checked against
    // the calendar: month 13 and February 30 leave the marks as they are. Quoted text, bracketed
    // names and comments are passed over.
    const std::pair<const char*, const char*> cases[] = {
        {"SELECT * FROM t WHERE d >= #2024/01/05# AND d < #2024/01/05 13:07:09#",
         "SELECT * FROM t WHERE d >= '2024/01/05' AND d < '2024/01/05 13:07:09'"},
        {"VALUES(#2024-1-5#)", "VALUES('2024-1-5')"},
        // quoted text and identifiers stay as written, apostrophes doubled inside
        {"SELECT 'it''s #2024/01/05#', \"#2024/01/05#\" FROM t WHERE x = #2024/01/05#",
         "SELECT 'it''s #2024/01/05#', \"#2024/01/05#\" FROM t WHERE x = '2024/01/05'"},
        {"SELECT [a #2024/01/05# b] -- #2024/01/05#\n", "SELECT [a #2024/01/05# b] -- #2024/01/05#\n"},
        // no date between the marks: untouched
        {"SELECT #abc# , #2024/13/01#, #2024/02/30#", "SELECT #abc# , #2024/13/01#, #2024/02/30#"},
        {"SELECT @@IDENTITY AS 'NewRNo'", "SELECT last_insert_rowid() AS 'NewRNo'"},
        {"select @@identity as NewRNo", "select last_insert_rowid() as NewRNo"},
        {"SELECT '@@IDENTITY'", "SELECT '@@IDENTITY'"},
        {"SELECT Left(s, 2), right (s,1), myleft(s), 'left(' FROM a LEFT JOIN b ON a.x = b.left",
         "SELECT \"Left\"(s, 2), \"right\" (s,1), myleft(s), 'left(' FROM a LEFT JOIN b ON a.x = b.left"},
        // TRUNCATE leading a statement (after comments) empties the table by a DELETE
        {"TRUNCATE TABLE SBSTOCK", "DELETE FROM SBSTOCK"},
        {"  truncate\ttable [SBSTOCK]", "  DELETE FROM [SBSTOCK]"},
        {"-- empty\n/* it */ Truncate SBSTOCK", "-- empty\n/* it */ DELETE FROM SBSTOCK"},
        {"TRUNCATE TABLE tablex", "DELETE FROM tablex"},
        {"TRUNCATE TABLEx", "DELETE FROM TABLEx"},
        {"SELECT 'truncate table t' FROM truncates", "SELECT 'truncate table t' FROM truncates"},
        {"truncated_rows", "truncated_rows"},
    };
    // LEFT and RIGHT are quoted just where "(" follows, since SQLite knows them as join words:
    // "LEFT JOIN" and "b.left" stay. Names match as whole words, so myleft and truncated_rows are
    // left alone. TABLE is optional after TRUNCATE, so in "TRUNCATE TABLEx" the table is TABLEx.
    for (const auto& [in, out] : cases)
        EXPECT_EQ(jet::rewriteForSqlite(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(JetRewrite, SplitsScriptsAtStatementEnds)
{
    const QString script = QStringLiteral(
        "-- header\nCREATE TABLE a(x TEXT);\nINSERT INTO a VALUES('1;2');\n"
        "CREATE TRIGGER tr AFTER INSERT ON a BEGIN INSERT INTO a VALUES('t'); END;\n/* done */ ;\n");
    const QStringList parts = jet::splitSqliteStatements(script);
    // Of the semicolons, the one inside '1;2' and the one before END of the trigger end nothing,
    // and the lone one after the last comment makes no part. Three statements remain, and the
    // ASSERT guards the indexes below.
    ASSERT_EQ(parts.size(), 3) << parts.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(parts.at(1), QStringLiteral("INSERT INTO a VALUES('1;2');"));
    EXPECT_TRUE(parts.at(2).startsWith(QLatin1String("CREATE TRIGGER")));
    EXPECT_TRUE(parts.at(2).endsWith(QLatin1String("END;")));
}

TEST_F(AdoSqlite, DatesCompareSortAndGroupByValue)
{
    // The collation in the column's declaration is what makes the comparisons below go by date.
    // Without it SQLite would compare the texts, and '2024/01/05' would differ from '2024-01-05
    // 00:00:00'.
    m_cnn->Execute(QStringLiteral("CREATE TABLE xxAPLOG (RNo INTEGER PRIMARY KEY, LogMsg VARCHAR(50), "
                                  "FileDate DATETIME COLLATE ZELDATE)"));
    // Rows a, b and g are one moment in three spellings, c is later that day, d is the day before
    // without leading zeros, e is no date and f is NULL. The expected lists below follow from
    // this.
    m_cnn->Execute(QStringLiteral(
        "INSERT INTO xxAPLOG (LogMsg, FileDate) VALUES ('a', '2024/01/05'), ('b', '2024-01-05 00:00:00'), "
        "('c', '2024/01/05 13:07:09'), ('d', '2024/1/4'), ('e', 'n/a'), ('f', NULL), ('g', #2024/01/05 "
        "00:00:00#)"));

    EXPECT_EQ(column(QStringLiteral(
                  "SELECT LogMsg FROM xxAPLOG WHERE FileDate = '2024/01/05 00:00:00' ORDER BY 1")),
              QStringList({"a", "b", "g"}));
    EXPECT_EQ(column(QStringLiteral("SELECT LogMsg FROM xxAPLOG WHERE FileDate >= #2024/01/05# "
                                    "AND FileDate < #2024/01/06# ORDER BY 1")),
              QStringList({"a", "b", "c", "g"}));
    EXPECT_EQ(column(QStringLiteral("SELECT LogMsg FROM xxAPLOG WHERE '2024/01/05' < FileDate ORDER BY 1")),
              QStringList({"c", "e"})); // the column's collation also holds with the column on the right
    // Sorting: dates by value (NULL first, texts that are no date last), equal dates by insertion.
    EXPECT_EQ(column(QStringLiteral("SELECT LogMsg FROM xxAPLOG ORDER BY FileDate, RNo")),
              QStringList({"f", "d", "a", "b", "g", "c", "e"}));
    // The groups in order are NULL, January 4, midnight of January 5 with a, b and g, 13:07:09,
    // and the text that is no date.
    EXPECT_EQ(column(QStringLiteral("SELECT count(*) FROM xxAPLOG GROUP BY FileDate ORDER BY FileDate")),
              QStringList({"1", "1", "3", "1", "1"}));
    // DISTINCT also uses the collation, so a, b and g count once; with c, d and e that makes 4, as
    // count() leaves the NULL out.
    EXPECT_EQ(column(QStringLiteral("SELECT count(DISTINCT FileDate) FROM xxAPLOG")), QStringList({"4"}));

    // Values stay stored as written and come back as dates; a text that is no date stays text.
    EXPECT_EQ(
        column(QStringLiteral("SELECT '=' || FileDate FROM xxAPLOG WHERE LogMsg IN ('d','g') ORDER BY RNo")),
        QStringList({"=2024/1/4", "=2024/01/05 00:00:00"}));
    RecordsetPtr rs = m_cnn->OpenRecordset(QStringLiteral("SELECT FileDate FROM xxAPLOG ORDER BY RNo"));
    EXPECT_EQ(rs->fieldInfo(0).type, adDBTimeStamp);
    EXPECT_EQ(rs->value(0), QVariant(QDateTime(QDate(2024, 1, 5), QTime(0, 0))));
    // Positions count from 0: 2 is the third row, c, and 4 below is the fifth, e.
    rs->setAbsolutePosition(2);
    EXPECT_EQ(rs->value(0), QVariant(QDateTime(QDate(2024, 1, 5), QTime(13, 7, 9))));
    EXPECT_EQ(rs->exactText(0), QStringLiteral("2024/01/05 13:07:09"));
    rs->setAbsolutePosition(4);
    EXPECT_EQ(rs->value(0), QVariant(QStringLiteral("n/a")));
    rs->MoveNext();
    EXPECT_TRUE(rs->value(0).isNull());

    // An expression over a date column (no declared type) still gives a date.
    rs = m_cnn->OpenRecordset(
        QStringLiteral("SELECT Max(FileDate) AS LastDate FROM xxAPLOG WHERE LogMsg <> 'e'"));
    // Row e is left out of the query because a text that is no date sorts after the dates and
    // would be the maximum. With no declared type to go by, the field type has to come from the
    // value.
    EXPECT_EQ(rs->fieldInfo(0).type, adDBTimeStamp);
    EXPECT_EQ(rs->value(QStringLiteral("lastdate")), QVariant(QDateTime(QDate(2024, 1, 5), QTime(13, 7, 9))));
}

TEST(JetCollation, OrdersDatesBeforeOtherTexts)
{
    // Just the sign of the comparison has a meaning, so it is reduced to -1, 0 or 1. The lengths
    // are passed along with the texts, as in an SQLite collation callback, whose texts need not
    // end with a zero.
    auto cmp = [](const char* a, const char* b) {
        const int c = jet::compareDateTexts(a, qsizetype(strlen(a)), b, qsizetype(strlen(b)));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    };
    EXPECT_EQ(cmp("2024/01/05", "2024-01-05 00:00:00"), 0);
    // Single digits, a "T" between date and time and a fraction of zero seconds all lead to the
    // same moment.
    EXPECT_EQ(cmp("2024/1/5", "2024-01-05T00:00:00.000"), 0);
    EXPECT_EQ(cmp("2024/01/05 00:00:01", "2024/01/05"), 1);
    EXPECT_EQ(cmp("2023/12/31 23:59:59", "2024/01/01"), -1);
    EXPECT_EQ(cmp("2024/12/31", "abc"), -1);
    EXPECT_EQ(cmp("abc", "abd"), -1);
    EXPECT_EQ(cmp("ab", "abc"), -1);
    // Since February 30 is not in the calendar, the left side counts as a plain text and comes
    // after the date, whatever its digits say.
    EXPECT_EQ(cmp("2024/02/30", "2024/01/01"), 1); // no such day: a plain text
}

TEST_F(AdoSqlite, FunctionsOfJet)
{
    // The statement holds left(...) and LEFT JOIN together, so the rewriting has to tell the
    // function from the join by what follows the word.
    RecordsetPtr rs =
        m_cnn->OpenRecordset(QStringLiteral("SELECT now() AS n, getDate() AS g, left('台北總店', 2) AS l, "
                                            "left(NULL, 2) AS z, LEFT ('abc', 0) AS e, "
                                            "left('abc', 9) AS w, right('台北總店', 3) AS r FROM (SELECT 1) "
                                            "AS x LEFT JOIN (SELECT 2) AS y ON 1 = 1"));
    const QDateTime now = QDateTime::currentDateTime();
    for (const char* f : {"n", "g"}) {
        EXPECT_EQ(rs->fieldInfo(rs->fieldIndex(QString::fromLatin1(f))).type, adDBTimeStamp);
        // The clock is read after the query and SQL gives whole seconds, so the two differ a
        // little; five seconds leave room for a slow machine.
        EXPECT_LE(qAbs(rs->value(QString::fromLatin1(f)).toDateTime().secsTo(now)), 5) << f;
    }
    // The "=" in front keeps the result from being read as a date, so the text of now() itself can
    // be checked; mid(1) takes the mark off again.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                    .match(column(QStringLiteral("SELECT '=' || now()")).value(0).mid(1))
                    .hasMatch());
    // Lengths count characters and not bytes: the two characters take six bytes in UTF-8.
    EXPECT_EQ(rs->value(QStringLiteral("l")), QVariant(QStringLiteral("台北")));
    EXPECT_TRUE(rs->value(QStringLiteral("z")).isNull());
    // A length of 0 gives an empty text, whereas a NULL argument above gives NULL. A length beyond
    // the end, as in the next check, gives the whole text.
    EXPECT_EQ(rs->value(QStringLiteral("e")), QVariant(QString()));
    EXPECT_EQ(rs->value(QStringLiteral("w")), QVariant(QStringLiteral("abc")));
    EXPECT_EQ(rs->value(QStringLiteral("r")), QVariant(QStringLiteral("北總店")));
}

TEST_F(AdoSqlite, IdentityOfTheLastInsert)
{
    m_cnn->Execute(QStringLiteral("CREATE TABLE QZ_STORE (RNo INTEGER PRIMARY KEY, StoreID VARCHAR(10))"));
    // The number is given here so that the next one is known: SQLite takes the highest RNo plus
    // one, and the second INSERT gets 42.
    m_cnn->Execute(QStringLiteral("INSERT INTO QZ_STORE (RNo, StoreID) VALUES (41, 'S001')"));
    m_cnn->Execute(QStringLiteral("INSERT INTO QZ_STORE (StoreID) VALUES ('S002')"));
    // The value belongs to the connection, so m_cnn must be the one that inserted. A SELECT does
    // not change it, so both rounds see 42. The quotes around the alias must not become part of
    // the field name.
    for (const char* sql : {" SELECT @@IDENTITY AS 'NewRNo' ", "select @@identity as NewRNo"}) {
        RecordsetPtr rs = m_cnn->OpenRecordset(QString::fromLatin1(sql));
        ASSERT_FALSE(rs->EOF_());
        EXPECT_EQ(rs->fieldInfo(0).name, QStringLiteral("NewRNo"));
        EXPECT_EQ(rs->value(QStringLiteral("NewRNo")), QVariant(qlonglong(42)));
    }
}

TEST_F(AdoSqlite, FieldTypesAndValues)
{
    // SQLite itself does not enforce these types; the field types expected below follow from the
    // words in the declarations, so both BIT and YESNO become Boolean.
    m_cnn->Execute(QStringLiteral(
        "CREATE TABLE t (i INTEGER, g BIGINT, v VARCHAR(20), x TEXT, r REAL, n NUMERIC(12,3), m MONEY, "
        "d DATE, ts DATETIME COLLATE ZELDATE, b BIT, y YESNO, bl BLOB)"));
    m_cnn->Execute(
        QStringLiteral("INSERT INTO t VALUES (7, 9007199254740993, '台北總店', 'memo', 1.5, 106.05, "
                       "1234.5, '2024/01/05', '2024/01/05 13:07:09', 1, 0, x'0102')"));
    m_cnn->Execute(QStringLiteral("INSERT INTO t (i) VALUES (NULL)"));
    // There is no ORDER BY; the checks count on the full row, inserted first, being returned
    // first.
    RecordsetPtr rs = m_cnn->OpenRecordset(QStringLiteral("SELECT * FROM t"));
    ASSERT_EQ(rs->RecordCount(), 2);
    const std::pair<const char*, int> types[] = {
        {"i", adInteger},      {"g", adBigInt},  {"v", adVarWChar}, {"x", adVarWChar},
        {"r", adDouble},       {"n", adNumeric}, {"m", adCurrency}, {"d", adDBDate},
        {"ts", adDBTimeStamp}, {"b", adBoolean}, {"y", adBoolean},  {"bl", adLongVarBinary}};
    for (const auto& [name, type] : types)
        EXPECT_EQ(rs->fieldInfo(rs->fieldIndex(QString::fromLatin1(name))).type, type) << name;
    // The field is found under a capital V, and the size comes from the 20 in VARCHAR(20).
    EXPECT_EQ(rs->fieldInfo(rs->fieldIndex(QStringLiteral("V"))).definedSize, 20);

    EXPECT_EQ(rs->value(QStringLiteral("i")), QVariant(qlonglong(7)));
    EXPECT_EQ(rs->value(QStringLiteral("g")), QVariant(qlonglong(9007199254740993LL)));
    EXPECT_EQ(rs->value(QStringLiteral("v")), QVariant(QStringLiteral("台北總店")));
    EXPECT_EQ(rs->value(QStringLiteral("r")).typeId(), QMetaType::Double);
    EXPECT_EQ(rs->value(QStringLiteral("n")), QVariant(106.05));
    // SQLite ignores the scale of NUMERIC(12,3), so no zero is added; the same value in PostgreSQL
    // reads 106.050.
    EXPECT_EQ(rs->exactText(rs->fieldIndex(QStringLiteral("n"))), QStringLiteral("106.05"));
    EXPECT_EQ(rs->value(QStringLiteral("m")), QVariant(1234.5));
    EXPECT_EQ(rs->value(QStringLiteral("d")), QVariant(QDate(2024, 1, 5)));
    EXPECT_EQ(rs->value(QStringLiteral("ts")), QVariant(QDateTime(QDate(2024, 1, 5), QTime(13, 7, 9))));
    EXPECT_EQ(rs->value(QStringLiteral("b")), QVariant(true));
    EXPECT_EQ(rs->value(QStringLiteral("y")), QVariant(false));
    EXPECT_EQ(rs->value(QStringLiteral("bl")), QVariant(QByteArray("\x01\x02")));
    rs->MoveNext();
    for (int i = 0; i < rs->FieldCount(); ++i) {
        EXPECT_TRUE(rs->value(i).isNull()) << i;
        EXPECT_TRUE(rs->exactText(i).isEmpty()) << i;
    }
    rs->MoveNext();
    EXPECT_TRUE(rs->EOF_());
    // Past the last row value() throws and does not return a null, so loops have to test EOF_()
    // first.
    EXPECT_THROW(rs->value(0), DbError);
    // The cursor goes back to a row so that the next exception can come from the unknown name
    // alone and not from the end of the recordset.
    rs->MoveFirst();
    EXPECT_THROW(rs->value(QStringLiteral("nosuch")), DbError);

    // Expressions take their type from their values.
    rs = m_cnn->OpenRecordset(
        QStringLiteral("SELECT count(*) AS c, 1.5 * 2 AS f, 'abc' AS s, NULL AS z FROM t"));
    EXPECT_EQ(rs->fieldInfo(0).type, adInteger);
    EXPECT_EQ(rs->value(0), QVariant(qlonglong(2)));
    EXPECT_EQ(rs->fieldInfo(1).type, adDouble);
    EXPECT_EQ(rs->value(1), QVariant(3.0));
    EXPECT_EQ(rs->fieldInfo(2).type, adVarWChar);
    // No field type is checked for z: a column of bare NULLs has neither a declaration nor a value
    // to take one from.
    EXPECT_TRUE(rs->value(3).isNull());
}

TEST_F(AdoSqlite, ExecuteCountsRowsAndBindsValues)
{
    qint64 n = -99;
    m_cnn->Execute(
        QStringLiteral("CREATE TABLE t (RNo INTEGER PRIMARY KEY, s VARCHAR(10), d DATETIME COLLATE ZELDATE)"),
        &n);
    EXPECT_EQ(n, 0);
    m_cnn->Execute(QStringLiteral("INSERT INTO t (s) VALUES ('a'), ('b'), ('c')"), &n);
    EXPECT_EQ(n, 3);
    m_cnn->Execute(QStringLiteral("UPDATE t SET s = s || 'x' WHERE RNo >= 2"), &n);
    EXPECT_EQ(n, 2);
    m_cnn->Execute(QStringLiteral("CREATE INDEX ix ON t (s)"), &n);
    // sqlite3_changes() keeps the count of the last INSERT, UPDATE or DELETE, so after other
    // statements the connection has to report 0 on its own.
    EXPECT_EQ(n, 0); // not the count of the UPDATE before
    m_cnn->Execute(QStringLiteral("DELETE FROM t WHERE RNo = 99"), &n);
    EXPECT_EQ(n, 0);
    m_cnn->Execute(QStringLiteral("SELECT * FROM t"), &n);
    EXPECT_EQ(n, -1);

    // Bound values: a date is stored as the text the system writes.
    m_cnn->Execute(QStringLiteral("INSERT INTO t (s, d) VALUES (?, ?)"),
                   {QStringLiteral("O'Neil"), QDateTime(QDate(2024, 1, 5), QTime(13, 7, 9))}, &n);
    EXPECT_EQ(n, 1);
    RecordsetPtr rs = m_cnn->OpenRecordset(QStringLiteral("SELECT '=' || d AS t, d FROM t WHERE s = ?"),
                                           {QStringLiteral("O'Neil")});
    ASSERT_EQ(rs->RecordCount(), 1);
    // With "=" in front the column stays text and shows what was stored: slashes and two-digit
    // parts, the form used by the literals elsewhere. The bare column beside it comes back as a
    // date-time.
    EXPECT_EQ(rs->value(0), QVariant(QStringLiteral("=2024/01/05 13:07:09")));
    EXPECT_EQ(rs->value(1), QVariant(QDateTime(QDate(2024, 1, 5), QTime(13, 7, 9))));

    // A script runs statement by statement.
    m_cnn->Execute(
        QStringLiteral("CREATE TABLE u (x TEXT); INSERT INTO u VALUES ('1;2'); INSERT INTO u VALUES ('3');"),
        &n);
    // Both rows arrived, and the ";" inside '1;2' did not end a statement.
    EXPECT_EQ(column(QStringLiteral("SELECT x FROM u")), QStringList({"1;2", "3"}));

    try {
        m_cnn->Execute(QStringLiteral("SELECT * FROM nosuch"));
        ADD_FAILURE() << "no error";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.description().contains(QLatin1String("nosuch"))) << e.description().toStdString();
    }
}

TEST_F(AdoSqlite, TransactionsAndSavepoints)
{
    m_cnn->Execute(QStringLiteral("CREATE TABLE t (x INTEGER)"));
    EXPECT_THROW(m_cnn->CommitTrans(), DbError);
    EXPECT_THROW(m_cnn->RollbackTrans(), DbError);
    // SQLite would take a SAVEPOINT outside a transaction and begin one with it. The connection
    // refuses it, so that transactionDepth() and the state of the file stay in step.
    EXPECT_THROW(m_cnn->Savepoint(QStringLiteral("sp1")), DbError);

    m_cnn->BeginTrans();
    EXPECT_EQ(m_cnn->transactionDepth(), 1);
    EXPECT_THROW(m_cnn->BeginTrans(), DbError);
    m_cnn->Execute(QStringLiteral("INSERT INTO t VALUES (1)"));
    m_cnn->RollbackTrans();
    EXPECT_EQ(m_cnn->transactionDepth(), 0);
    EXPECT_EQ(column(QStringLiteral("SELECT count(*) FROM t")), QStringList({"0"}));

    m_cnn->BeginTrans();
    m_cnn->Execute(QStringLiteral("INSERT INTO t VALUES (1)"));
    m_cnn->Savepoint(QStringLiteral("sp1"));
    m_cnn->Execute(QStringLiteral("INSERT INTO t VALUES (2)"));
    // This takes back the row with 2 but leaves the transaction open and the savepoint standing;
    // the release then removes it, and 1 is still waiting for the commit.
    m_cnn->RollbackToSavepoint(QStringLiteral("sp1"));
    m_cnn->ReleaseSavepoint(QStringLiteral("sp1"));
    m_cnn->Execute(QStringLiteral("INSERT INTO t VALUES (3)"));
    // A savepoint's name is part of the statement and cannot be bound as a value, so a name that
    // is no plain identifier is refused. The transaction is not harmed: the commit follows and the
    // table is still there.
    EXPECT_THROW(m_cnn->Savepoint(QStringLiteral("x; DROP TABLE t")), DbError);
    m_cnn->CommitTrans();

    // Committed: another connection to the file sees it.
    auto other = open(m_file);
    RecordsetPtr rs = other->OpenRecordset(QStringLiteral("SELECT x FROM t ORDER BY x"));
    QStringList seen;
    for (; !rs->EOF_(); rs->MoveNext())
        seen << rs->value(0).toString();
    EXPECT_EQ(seen, QStringList({"1", "3"}));
}

TEST_F(AdoSqlite, CatalogueWithoutRegardToCase)
{
    m_cnn->Execute(QStringLiteral("CREATE TABLE QZ_User (UserID VARCHAR(20), UserPwd VARCHAR(50))"));
    m_cnn->Execute(QStringLiteral("CREATE VIEW vUser AS SELECT UserID FROM QZ_User"));
    EXPECT_TRUE(m_cnn->tableExists(QStringLiteral("qz_user")));
    // Brackets around a name, as Jet writes them, are not part of it. The next check shows that a
    // view counts as a table here.
    EXPECT_TRUE(m_cnn->tableExists(QStringLiteral("[QZ_USER]")));
    EXPECT_TRUE(m_cnn->tableExists(QStringLiteral("VUSER")));
    EXPECT_FALSE(m_cnn->tableExists(QStringLiteral("QZ_Users")));
    EXPECT_FALSE(m_cnn->tableExists(QStringLiteral("x'; DROP TABLE QZ_User; --")));
    EXPECT_EQ(m_cnn->tableColumns(QStringLiteral("QZ_USER")), QStringList({"UserID", "UserPwd"}));
    EXPECT_TRUE(m_cnn->tableColumns(QStringLiteral("nosuch")).isEmpty());
}

TEST_F(AdoSqlite, CommandTimeoutStopsALongStatement)
{
    m_cnn->setCommandTimeout(1);
    // count(*) over an endless recursion never delivers a first row, so the time-out has to break
    // into the running step; a check between rows would never be reached.
    const QString endless = QStringLiteral(
        "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c) SELECT count(*) FROM c");
    // Both ways of running a statement are tried, since each must obey the time-out.
    for (int viaExecute = 0; viaExecute < 2; ++viaExecute) {
        try {
            if (viaExecute)
                m_cnn->Execute(endless);
            else
                m_cnn->OpenRecordset(endless);
            ADD_FAILURE() << "not stopped";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.description().contains(QLatin1String("time-out"))) << e.description().toStdString();
        }
    }
    // The connection goes on working.
    EXPECT_EQ(column(QStringLiteral("SELECT 1 + 1")), QStringList({"2"}));
}

} // namespace

TEST_F(AdoSqlite, TruncateTableEmptiesItInsideATransaction)
{
    m_cnn->Execute(QStringLiteral("CREATE TABLE SBSTOCK (a INT)"));
    m_cnn->Execute(QStringLiteral("INSERT INTO SBSTOCK VALUES (1), (2)"));
    // SQLite has no TRUNCATE, and the DELETE sent in its place belongs to the transaction: the
    // count is 0 before the rollback and 2 again after it.
    m_cnn->BeginTrans();
    m_cnn->Execute(QStringLiteral("TRUNCATE TABLE SBSTOCK"));
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM SBSTOCK")), QStringList({"0"}));
    m_cnn->RollbackTrans();
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM SBSTOCK")), QStringList({"2"}));
}
