// Table text files: the writer, the loader (on SQLite files and on PostgreSQL, through COPY and
// its fallback), the literal rule that keeps file contents from becoming SQL, and TrimQuote.
#include "foundation/SqlLiteral.h"
#include "foundation/basADODB.h"
#include "foundation/basTableText.h"
#include "platform/SystemServices.h"
#include "platform/TextFile.h"
#include "support/JetFile.h"
#include "support/PgTestDb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

using namespace zel;

namespace {

// Writes recordsets to table text files and loads such files back, on temporary SQLite files and
// on a PostgreSQL test database. A plain table file has one line of column names and then the rows
// as SQL literals; the tests first pin the literal rule by itself, then the writer, the loader,
// and batches that stream into one COPY. The fixtures save the global connection, statement text
// and settings and put them back. Boxes are caught by the recording services, so a failure is
// checked by its return value, its box, gSQL and the rows left in the table.
void writeLines(const QString& path, const QStringList& lines)
{
    writeAnsiText(path,
                  lines.isEmpty() ? QString() : lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// Holds the temporary folder, the recorded boxes and the saved globals. The saved values are
// member initialisers, so they are read at construction, before SetUp changes gErrFile; TearDown
// writes them back. A derived fixture that overrides SetUp must call this one first, since the
// folder check and the log path are set here.
class TableTextBase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Errors logged during a test go to the temporary folder and vanish with it.
        gErrFile = dir.filePath(QStringLiteral("err.log"));
    }
    void TearDown() override
    {
        gCnn = savedCnn;
        gSQL = savedSql;
        gErrFile = savedErr;
        gDBType = savedType;
        gDateQuote = savedQuote;
        gNowSQL = savedNow;
    }

    // Creates a new database file in the temporary folder and connects to it. The check is an
    // EXPECT because an ASSERT can stand only in a function returning void; a failed connect is
    // therefore recorded and the caller still gets cnn back.
    ConnectionPtr openSqlite(const QString& name)
    {
        ConnectionPtr cnn;
        EXPECT_TRUE(ConnectADO(test::newJetFile(dir.filePath(name)), cnn));
        return cnn;
    }

    QString file(const QString& name) const { return dir.filePath(name); }

    // With no box recorded the result is an empty text, so a contains() check on it fails as an
    // ordinary expectation instead of reading from an empty list.
    QString lastBox() const
    {
        return services.rec.boxes.isEmpty() ? QString() : services.rec.boxes.constLast().text;
    }

    // The marker for a result without rows keeps that case apart from a row whose value is NULL or
    // empty, since both of those come back as an empty text.
    static QString scalar(Connection& cnn, const QString& sql)
    {
        RecordsetPtr rs = cnn.OpenRecordset(sql);
        return rs->EOF_() ? QStringLiteral("<none>") : rs->value(0).toString();
    }

    QTemporaryDir dir;
    ScopedRecordingServices services;

private:
    ConnectionPtr savedCnn = gCnn;
    QString savedSql = gSQL, savedErr = gErrFile, savedType = gDBType, savedQuote = gDateQuote,
            savedNow = gNowSQL;
};

// ---- TrimQuote and the literal rule -------------------------------------------------------------

TEST(TrimQuoteTest, DropsOnePairOfOuterQuotes)
{
    // A quote at one end alone still goes: 'x and x' both give x, and the mixed pair of 'a" gives
    // a. At most one character is taken from each end, so ''' leaves a single '. A lone ' stays as
    // it is, and of the two-character inputs '' becomes empty while "" and "' come back whole.
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"''", ""},         {"\"\"", "\"\""}, {"'x", "x"},  {"'StoreID'", "StoreID"},
        {"\"Qty\"", "Qty"}, {"'a\"", "a"},    {"x'", "x"},  {"'", "'"},
        {"", ""},           {"ab", "ab"},     {"'''", "'"}, {"\"'", "\"'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrimQuote(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
    // An Empty value passes through the QVariant overload as null and is not turned into an empty
    // text.
    EXPECT_TRUE(TrimQuote(QVariant()).isNull());
    EXPECT_EQ(TrimQuote(QVariant(QStringLiteral("'Qty'"))).toString(), QStringLiteral("Qty"));
}

TEST(SqlLiteralTest, EveryValueIsExactlyOneLiteral)
{
    // Keywords count in either letter case and with blanks around them; a number may lack digits
    // on one side of its point, as +.5 and 1. do. Inside a text a doubled apostrophe is one
    // character, and a backslash has no special meaning.
    const char* good[] = {"NULL",  "null",       " TRUE ", "False",        "12", "-1.5",
                          "+.5",   "1.",         "1E+20",  "2.5e-3",       "''", "'it''s'",
                          "'a,b'", "' spaced '", "'中文'", "'back\\slash'"};
    for (const char* v : good)
        EXPECT_NE(sqlLiteralKind(QString::fromUtf8(v)), SqlLiteralKind::Invalid) << v;
    // Each of these is more than one literal, less than one, or an expression. The last shows the
    // pairing: the first apostrophe opens the text, the next two are one escaped apostrophe, and
    // nothing closes it. 1e lacks the digits of its exponent, and prefixes such as E or N are not
    // part of the rule.
    const char* bad[] = {"",
                         "  ",
                         "1); DROP TABLE t; --",
                         "'unbalanced",
                         "'a'b'",
                         "1 2",
                         "'a'||'b'",
                         "E'x'",
                         "N'x'",
                         "0x10",
                         "--1",
                         "1e",
                         ".",
                         "-",
                         "now()",
                         "(1)",
                         "NULL::int",
                         "'x' 'y'",
                         "TRUE1",
                         "1;",
                         "'''"};
    for (const char* v : bad)
        EXPECT_EQ(sqlLiteralKind(QString::fromUtf8(v)), SqlLiteralKind::Invalid) << v;
}

TEST(SqlLiteralTest, CommasInsideTextsStayInTheText)
{
    // Traced: 'a,,b' keeps both commas, the nothing between the next two commas becomes NULL, the
    // # after a comma inside 'c,#d' stays, and the # pair around the date turns into apostrophes.
    // That makes six values, with 'it''s, ok' still in its escaped form.
    const SqlValueList v = splitTableTextLine(QStringLiteral("'a,,b',,'c,#d',#2024/01/05#,'it''s, ok',1"));
    QStringList texts;
    for (const SqlValue& x : v)
        texts << x.text;
    EXPECT_EQ(texts, QStringList({"'a,,b'", "NULL", "'c,#d'", "'2024/01/05'", "'it''s, ok'", "1"}));
    EXPECT_THROW(splitTableTextLine(QStringLiteral("1,'x'); DROP TABLE t; --")), Error);

    // A plain comma split that gives literals stands, even where apostrophes would pair otherwise.
    texts.clear();
    // Split at the comma this gives #''' and 1. The # becomes an apostrophe, and '''' is a
    // complete literal: a text that holds one apostrophe.
    for (const SqlValue& x : splitTableTextLine(QStringLiteral("#''',1")))
        texts << x.text;
    EXPECT_EQ(texts, QStringList({"''''", "1"}));

    // The refusal names the field of the split by texts, as converted, cut after 60 characters.
    const QString refusal = QStringLiteral("is not one SQL literal (NULL, TRUE, FALSE, a number or a text in "
                                           "apostrophes): ");
    const struct
    {
        QString line, message;
    } refused[] = {
        {"1,'a,b',#x#y,2", "field 3 " + refusal + "'x'y"},
        {"1," + QString(70, u'x'), "field 2 " + refusal + QString(60, u'x') + "..."},
    };
    for (const auto& c : refused) {
        try {
            splitTableTextLine(c.line);
            // Reached only when the split did not throw, which would otherwise pass unnoticed.
            ADD_FAILURE() << c.line.toStdString();
        } catch (const Error& e) {
            EXPECT_EQ(e.description(), c.message);
        }
    }
}

// Numbers are bound as the locale's parser reads them: the same integer, the same double to the
// last bit, and the same refusal of what does not fit.
TEST(SqlLiteralTest, NumbersReadAsTheLocaleParserReadsThem)
{
    // The list sits on the edges: 18 and 19 digits, the largest and smallest 64-bit integers and
    // one past the largest, and a 23-digit text whose value is just 1 because of its leading
    // zeros. 1.7976931348623157E+309 and 4.9e-325 go past the range of a double at either end.
    const char* numbers[] = {"0", "-0", "+5", "007", "-007", " 12\t", "999999999999999999", "-999999999999999999",
                             "1000000000000000000", "9223372036854775807", "-9223372036854775808",
                             "9223372036854775808", "00000000000000000000001", "1.", ".5", "-.5", "+.5E3", "1.e5", ".5e-3",
                             "-0.0", "0.1", "2.675", "106.05", "1e-5", "1E+20", "1.7976931348623157E+308",
                             "1.7976931348623157E+309", "4.9e-324", "4.9e-325",
                             "123456789012345678901234567890.123", "+1.5"};
    for (const char* text : numbers) {
        const QString n = QString::fromLatin1(text);
        ASSERT_EQ(sqlLiteralKind(n), SqlLiteralKind::Number) << text;
        const QString t = n.trimmed();
        bool ok = false;
        const qlonglong expected = t.toLongLong(&ok);
        // A text with a point or an exponent is not an integer even when its value is whole, as
        // with 1E+20 or 1.e5; those are read as doubles.
        const bool integral = ok && !t.contains(u'.') && !t.contains(u'e', Qt::CaseInsensitive);
        // A value that none of the texts has, so a call that returns true without storing a result
        // is noticed.
        qlonglong got = -42;
        EXPECT_EQ(sqlIntegerValue(n, &got), integral) << text;
        if (integral) {
            EXPECT_EQ(got, expected) << text;
        }
        const double d = t.toDouble();
        const double e = sqlNumberValue(n);
        // Compared byte by byte, because == would take -0.0 and 0.0 as equal and hide a lost sign.
        EXPECT_EQ(std::memcmp(&d, &e, sizeof d), 0) << text << " " << d << " " << e;
    }
}

// ---- the writer ---------------------------------------------------------------------------------

using WriterTest = TableTextBase;

TEST_F(WriterTest, WritesLiteralsByColumnTypeAndLeavesOutAFirstRNo)
{
    ConnectionPtr cnn = openSqlite(QStringLiteral("w.mdb"));
    cnn->Execute(
        QStringLiteral("CREATE TABLE s (RNo INTEGER PRIMARY KEY, StoreID varchar(10), OPDate DATETIME,"
                       " Qty NUMERIC(10,2), Note varchar(50))"));
    // The blank after A01, the NULL number and the doubled apostrophe each have their own rule in
    // the expected lines below.
    cnn->Execute(
        QStringLiteral("INSERT INTO s VALUES (1, 'A01 ', '2024/01/05 13:07:09', NULL, 'it''s 中文,#x')"));
    cnn->Execute(QStringLiteral("INSERT INTO s VALUES (2, NULL, NULL, 106.05, NULL)"));

    RecordsetPtr rs = cnn->OpenRecordset(QStringLiteral("SELECT * FROM s ORDER BY RNo"));
    ASSERT_TRUE(SaveRST2CSV(*rs, file("s.txt")));
    // The writer moves through the recordset to its end; a second call on it would find nothing to
    // write.
    EXPECT_TRUE(rs->EOF_());
    // RNo, the first column, is in neither the column line nor the values. 'A01 ' loses its
    // trailing blank, a NULL number is written as 0, a NULL text as '' and a NULL date as NULL, so
    // after a load only the date is still null.
    EXPECT_EQ(readAnsiLines(file("s.txt")),
              QStringList({"StoreID,OPDate,Qty,Note", "'A01','2024/01/05 13:07:09',0,'it''s 中文,#x'",
                           "'',NULL,106.05,''"}));
    EXPECT_TRUE(readAnsiText(file("s.txt")).endsWith(QStringLiteral("''\r\n")));

    // RNo elsewhere is a column like the others; the writer starts at the current record.
    rs = cnn->OpenRecordset(QStringLiteral("SELECT StoreID, RNo FROM s ORDER BY RNo"));
    // Skips the record with RNo 1, so only the second one may appear in the file.
    rs->MoveNext();
    ASSERT_TRUE(SaveRST2CSV(*rs, file("s.txt"), true));
    // The first run left three lines, a column line and two rows. Everything from index 3 on was
    // appended by the call with true, which writes its own column line again.
    EXPECT_EQ(readAnsiLines(file("s.txt")).mid(3), QStringList({"StoreID,RNo", "'',2"}));

    // At the end: nothing written, the file keeps its contents.
    const QString before = readAnsiText(file("s.txt"));
    // rs was used up by the append above, so this call sees a recordset at its end.
    EXPECT_FALSE(SaveRST2CSV(*rs, file("s.txt")));
    EXPECT_EQ(readAnsiText(file("s.txt")), before);
    EXPECT_TRUE(services.rec.boxes.isEmpty());

    rs = cnn->OpenRecordset(QStringLiteral("SELECT * FROM s"));
    EXPECT_FALSE(SaveRST2CSV(*rs, file("no/such/folder/s.txt")));
    EXPECT_TRUE(lastBox().contains(QStringLiteral("SaveRST2CSV")));
}

TEST_F(WriterTest, NumbersKeepTheirExactDigits)
{
    ZEL_PG_DB(pg);
    ConnectionPtr cnn;
    ASSERT_TRUE(ConnectADO(pg.adoConnStr(), cnn));
    cnn->Execute(QStringLiteral(
        "CREATE TABLE n (RNo serial, big numeric(30,4), amt numeric(10,3), whole numeric(10,2),"
        " dbl double precision, r real, i integer, b bigint, flag boolean, d date,"
        " ts timestamp, txt text)"));
    // The first value has 22 significant digits, far more than a double holds, so its digits
    // survive only if they never pass through one. The bigint 9007199254740993 is 2^53 + 1, the
    // first whole number a double cannot hold.
    cnn->Execute(
        QStringLiteral("INSERT INTO n (big, amt, whole, dbl, r, i, b, flag, d, ts, txt) VALUES"
                       " (12345678901234567890.1200, 106.050, 5.00, 0.1, 0.1, -42, 9007199254740993, true,"
                       "  '2024-01-05', '2024-01-05 13:07:09', '中文,#x')"));
    // The other columns are NULL here: numbers come out as 0, dates as NULL, the text as '', and
    // the boolean as an empty field, seen as two commas in a row.
    cnn->Execute(QStringLiteral("INSERT INTO n (big) VALUES (NULL)"));
    RecordsetPtr rs = cnn->OpenRecordset(QStringLiteral("SELECT * FROM n ORDER BY RNo"));
    ASSERT_TRUE(SaveRST2CSV(*rs, file("n.txt")));
    // Trailing zeros after the point go: 106.050 becomes 106.05 and 5.00 becomes 5. A date without
    // a time is written with 00:00:00.
    EXPECT_EQ(readAnsiLines(file("n.txt")),
              QStringList({"big,amt,whole,dbl,r,i,b,flag,d,ts,txt",
                           "12345678901234567890.12,106.05,5,0.1,0.1,-42,9007199254740993,True,"
                           "'2024/01/05 00:00:00','2024/01/05 13:07:09','中文,#x'",
                           "0,0,0,0,0,0,0,,NULL,NULL,''"}));

    // Computed doubles come out in 15 significant digits.
    rs = cnn->OpenRecordset(QStringLiteral("SELECT 0.1::float8 + 0.2::float8 AS s, 1e20::float8 AS e,"
                                           " 123456789012345::float8 AS p, -2.5::float8 AS m"));
    // 0.1 + 0.2 is 0.30000000000000004 as a double and rounds to 0.3; 1e20 does not fit 15 digits
    // and takes the form with an exponent.
    ASSERT_TRUE(SaveRST2CSV(*rs, file("f.txt")));
    EXPECT_EQ(readAnsiLines(file("f.txt")).value(1), QStringLiteral("0.3,1E+20,123456789012345,-2.5"));
}

TEST_F(WriterTest, InPlaceFileTakesBatchesUnderOneHeaderAndKeepsTheOldFileOnFailure)
{
    ConnectionPtr cnn = openSqlite(QStringLiteral("b.mdb"));
    cnn->Execute(QStringLiteral(
        "CREATE TABLE t (RNo INTEGER PRIMARY KEY, ID varchar(10), D DATETIME, N NUMERIC(10,2))"));
    // arg() replaces each %1, so i = 3 gives the row 3, 'S3', '2024/01/03 08:00:00', 3.5. The zero
    // written before %1 in the date holds only while i has one digit.
    for (int i = 1; i <= 7; ++i)
        cnn->Execute(QStringLiteral("INSERT INTO t VALUES (%1, 'S%1', '2024/01/0%1 08:00:00', %1.5)").arg(i));
    const QString whole = file("whole.txt");
    ASSERT_TRUE(SaveRST2CSV(*cnn->OpenRecordset(QStringLiteral("SELECT * FROM t ORDER BY RNo")), whole));

    // Three rows a batch, as a cursor gives them: the same bytes as the one-piece writer.
    int offset = 0;
    // Gives the next three rows on each call and a null pointer once the offset is past the last
    // row: 3, 3 and 1 rows, then null. offset is shared through the reference, so it must be set
    // back to 0 before a second run.
    auto batches = [&]() -> RecordsetPtr {
        RecordsetPtr rs =
            cnn->OpenRecordset(QStringLiteral("SELECT * FROM t ORDER BY RNo LIMIT 3 OFFSET %1").arg(offset));
        offset += 3;
        return rs->EOF_() ? nullptr : std::move(rs);
    };
    const QString target = file("T.TXT");
    ASSERT_TRUE(saveTableTextInPlace(batches, target));
    EXPECT_EQ(readAnsiText(target), readAnsiText(whole));
    // Seven rows and one column line: the later batches add no column line of their own.
    EXPECT_EQ(readAnsiLines(target).size(), 8);

    // The query of the second batch fails: the file of the first run stays, no temporary file.
    const QString before = readAnsiText(target);
    offset = 0;
    int calls = 0;
    // The first call succeeds, so rows have already been written when the second one drops the
    // table and its SELECT fails. The target must still hold the earlier contents, which shows
    // that the rows went to another file first.
    auto failing = [&]() -> RecordsetPtr {
        if (++calls == 2)
            cnn->Execute(QStringLiteral("DROP TABLE t"));
        return batches();
    };
    EXPECT_FALSE(saveTableTextInPlace(failing, target));
    EXPECT_EQ(readAnsiText(target), before);
    // A temporary file left behind would lie beside the target, in the same folder.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.tmp")}, QDir::Files), QStringList());
    EXPECT_TRUE(lastBox().contains(QStringLiteral("SaveRST2CSV")));

    // No row at all: nothing written, the old file kept.
    cnn->Execute(QStringLiteral("CREATE TABLE e (ID varchar(10))"));
    // This overload takes a single recordset in place of a function that gives batches.
    RecordsetPtr empty = cnn->OpenRecordset(QStringLiteral("SELECT * FROM e"));
    EXPECT_FALSE(saveTableTextInPlace(*empty, target));
    EXPECT_EQ(readAnsiText(target), before);
}

TEST_F(WriterTest, InPlaceFileCanBeForItsOwnerOnly)
{
    ConnectionPtr cnn = openSqlite(QStringLiteral("o.mdb"));
    cnn->Execute(QStringLiteral("CREATE TABLE u (UserID varchar(10), UserPwd varchar(40))"));
    cnn->Execute(QStringLiteral("INSERT INTO u VALUES ('A001', '0041004200')"));
    const QString target = file("QZ_USER.TXT");
    writeLines(target, {"old"});
    // The old file is made readable for group and others, so the check below cannot pass merely
    // because the old file was closed already: the new one must not take over these rights.
    QFile::setPermissions(target,
                          QFile::permissions(target) | QFileDevice::ReadGroup | QFileDevice::ReadOther);

    RecordsetPtr rs = cnn->OpenRecordset(QStringLiteral("SELECT * FROM u"));
    TableTextFileOptions ownerOnly;
    ownerOnly.ownerOnly = true;
    ASSERT_TRUE(saveTableTextInPlace(*rs, target, ownerOnly));
    EXPECT_EQ(readAnsiLines(target), QStringList({"UserID,UserPwd", "'A001','0041004200'"}));
    const QFileDevice::Permissions others =
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    // No bit of group or others may be left; the owner must still be able to read.
    EXPECT_EQ(QFile::permissions(target) & others, QFileDevice::Permissions());
    EXPECT_TRUE(QFile::permissions(target) & QFileDevice::ReadOwner);
}

TEST_F(WriterTest, SectionFileIsPutInPlaceWholeOrNotAtAll)
{
    ConnectionPtr cnn = openSqlite(QStringLiteral("s.mdb"));
    cnn->Execute(QStringLiteral("CREATE TABLE m (typeno INTEGER, typename varchar(20))"));
    // The NULL name is there to show that a section writes it as '', like the table writer.
    cnn->Execute(QStringLiteral("INSERT INTO m VALUES (100, '飯類'), (200, NULL)"));
    cnn->Execute(QStringLiteral("CREATE TABLE e (a varchar(2))"));
    const QString target = file("Kavlin.txt");
    writeLines(target, {"old"});
    // Kept for the comparison before the commit, while out has already written its lines.
    const QByteArray oldBytes = readAnsiText(target).toUtf8();

    {
        TableCsvFile out(target);
        out.writeLine(QStringLiteral("FILEDATE_2024/05/01 13:45:07"));
        RecordsetPtr rs = cnn->OpenRecordset(QStringLiteral("SELECT typeno, typename FROM m ORDER BY typeno"));
        // The column line is spelt as given, whatever the database reports.
        EXPECT_TRUE(out.writeSection(QStringLiteral("MENUTYPE"), {"TypeNo", "TypeName"}, *rs));
        RecordsetPtr none = cnn->OpenRecordset(QStringLiteral("SELECT a FROM e"));
        // A recordset without rows gives false and leaves no trace: neither TABLECSV_EMPTY nor the
        // column line A is in the expected text below.
        EXPECT_FALSE(out.writeSection(QStringLiteral("EMPTY"), {"A"}, *none));
        // Nothing reaches the target before the commit.
        EXPECT_EQ(readAnsiText(target).toUtf8(), oldBytes);
        EXPECT_TRUE(out.commit());
    }
    // The free line comes first, then for each section its TABLECSV_ line, its column line and its
    // rows.
    EXPECT_EQ(readAnsiText(target), QStringLiteral("FILEDATE_2024/05/01 13:45:07\r\nTABLECSV_MENUTYPE\r\n"
                                                   "TypeNo,TypeName\r\n100,'飯類'\r\n200,''\r\n"));
    const QString good = readAnsiText(target);

    // A comma or a line break in a value: refused, naming table, column and the row's first value;
    // the file stays as it was and no temporary file is left.
    for (const QString& bad : {QStringLiteral("飯,類"), QStringLiteral("飯\r\n類"), QStringLiteral("飯\n類")}) {
        cnn->Execute(QStringLiteral("DELETE FROM m"));
        // The value is bound and not written into the statement, so the comma or line break
        // reaches the table as it is.
        cnn->Execute(QStringLiteral("INSERT INTO m VALUES (300, ?)"), {bad});
        // Made anew in each round and destroyed at its end without a commit. The refusal is thrown
        // when the free line is already written, so this destruction is what must leave the target
        // alone and no temporary file behind.
        TableCsvFile out(target);
        out.writeLine(QStringLiteral("FILEDATE_x"));
        RecordsetPtr rs = cnn->OpenRecordset(QStringLiteral("SELECT typeno, typename FROM m"));
        try {
            out.writeSection(QStringLiteral("MENUTYPE"), {"TypeNo", "TypeName"}, *rs);
            ADD_FAILURE() << "no refusal";
        } catch (const TableCsvValueError& e) {
            EXPECT_EQ(e.description(), QStringLiteral("資料含逗號或換行:MENUTYPE.TypeName(TypeNo=300)"));
        }
    }
    EXPECT_EQ(readAnsiText(target), good);
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.tmp")}, QDir::Files), QStringList());

    // Nothing written: commit() touches nothing.
    TableCsvFile nothing(file("none.txt"));
    // commit() tells by false that there was nothing to put in place, and it does not create an
    // empty file.
    EXPECT_FALSE(nothing.commit());
    EXPECT_FALSE(QFile::exists(file("none.txt")));
}

// ---- the loader, on both engines ----------------------------------------------------------------

enum class Engine { SQLite, PostgreSQL };

// Runs each test once per engine, with the same two tables on both. t takes the mixed columns; u
// has a primary key, so that a repeated K is a row whose text is correct and which only the
// database refuses.
class LoaderTest : public TableTextBase, public ::testing::WithParamInterface<Engine>
{
protected:
    void SetUp() override
    {
        TableTextBase::SetUp();
        if (GetParam() == Engine::PostgreSQL) {
            pg = std::make_unique<test::PgTestDb>();
            // Without a PostgreSQL test server the test is skipped, not failed. GTEST_SKIP returns
            // from SetUp and the body does not run, so no body meets a null cnn.
            if (!pg->available())
                GTEST_SKIP() << "ZEL_TEST_PG is not set";
            ASSERT_TRUE(pg->ok()) << pg->error().toStdString();
            ASSERT_TRUE(ConnectADO(pg->adoConnStr(), cnn));
        } else {
            cnn = openSqlite(QStringLiteral("load.mdb"));
            ASSERT_TRUE(cnn);
        }
        // The two engines differ here only in the name of the date and time type.
        const QString stamp = isPg() ? QStringLiteral("timestamp") : QStringLiteral("DATETIME");
        cnn->Execute(
            QStringLiteral("CREATE TABLE t (StoreID varchar(10), Qty numeric(10,2), Name varchar(100),"
                           " OPDate %1)")
                .arg(stamp));
        cnn->Execute(QStringLiteral("CREATE TABLE u (K integer PRIMARY KEY, V varchar(20))"));
    }

    bool isPg() const { return GetParam() == Engine::PostgreSQL; }
    QString count(const QString& table)
    {
        return scalar(*cnn, QStringLiteral("SELECT count(*) FROM ") + table);
    }

    // A file of `lines` rows for u, K = 1.. in order, where data line `dupAt` (if any) repeats K 5.
    QString keyFile(int lines, int dupAt)
    {
        QStringList text{QStringLiteral("K,V")};
        for (int i = 1; i <= lines; ++i)
            text << QStringLiteral("%1,'v%2'").arg(i == dupAt ? 5 : i).arg(i);
        const QString path = file(QStringLiteral("u.txt"));
        writeLines(path, text);
        return path;
    }

    // Declared before cnn and so destroyed after it: the connection is let go before the test
    // database object.
    std::unique_ptr<test::PgTestDb> pg;
    ConnectionPtr cnn;
};

INSTANTIATE_TEST_SUITE_P(Engines, LoaderTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         [](const auto& info) {
                             // The result becomes the suffix of the test name, which may hold only
                             // letters, digits and underscores.
                             return info.param == Engine::SQLite ? "SQLite" : "PostgreSQL";
                         });

TEST_P(LoaderTest, InsertsEveryLineWithTheReadersConversions)
{
    // The quotes around the column names are dropped. In the first row the empty field becomes
    // NULL and #2024/01/05# a date text; the third data row has blanks and tabs around its
    // literals; the last has a comma followed by # and a real tab inside its text.
    writeLines(file("t.txt"), {"'StoreID',\"Qty\",Name,OPDate", "'A01',1,,#2024/01/05#", "'A02',2.5,'x',NULL",
                               " 'A04' ,\t7 , 'αβ''γ'\t, NULL",
                               "'A03',-3,'a,,b ''q'' c,#d 中文\\n\tz','2024/01/05 13:07:09'"});
    // A start value that no load gives, so it shows whether n was set.
    long n = -5;
    ASSERT_TRUE(LoadTextToDB(file("t.txt"), QStringLiteral("t"), cnn, n)) << lastBox().toStdString();
    EXPECT_EQ(n, 4);
    // gSQL holds the statement of the last line in the file, in its exact spacing, even where the
    // rows went in by another way than single statements.
    EXPECT_EQ(gSQL,
              QStringLiteral("INSERT INTO t ( StoreID,Qty,Name,OPDate ) "
                             " Values ( 'A03',-3,'a,,b ''q'' c,#d 中文\\n\tz','2024/01/05 13:07:09' ) "));
    RecordsetPtr rs =
        cnn->OpenRecordset(QStringLiteral("SELECT StoreID, Qty, Name, OPDate FROM t ORDER BY StoreID"));
    // The rows are read in the order of StoreID, so A03, last in the file, comes third and A04
    // fourth.
    ASSERT_EQ(rs->RecordCount(), 4);
    EXPECT_DOUBLE_EQ(rs->value("Qty").toDouble(), 1);
    EXPECT_TRUE(rs->value("Name").isNull());
    EXPECT_EQ(rs->value("OPDate").toDateTime(), QDateTime(QDate(2024, 1, 5), QTime(0, 0)));
    rs->MoveNext();
    EXPECT_DOUBLE_EQ(rs->value("Qty").toDouble(), 2.5);
    EXPECT_EQ(rs->value("Name").toString(), QStringLiteral("x"));
    EXPECT_TRUE(rs->value("OPDate").isNull());
    rs->MoveNext();
    EXPECT_EQ(rs->value("Name").toString(), QStringLiteral("a,,b 'q' c,#d 中文\\n\tz"));
    EXPECT_EQ(rs->value("OPDate").toDateTime(), QDateTime(QDate(2024, 1, 5), QTime(13, 7, 9)));
    // Blanks around literals are no part of them.
    rs->MoveNext();
    EXPECT_EQ(rs->value("StoreID").toString(), QStringLiteral("A04"));
    EXPECT_DOUBLE_EQ(rs->value("Qty").toDouble(), 7);
    EXPECT_EQ(rs->value("Name").toString(), QStringLiteral("αβ'γ"));
    EXPECT_TRUE(rs->value("OPDate").isNull());
    EXPECT_TRUE(services.rec.boxes.isEmpty());
}

TEST_P(LoaderTest, EmptyFileFailsAndAColumnLineAloneLoadsNothing)
{
    writeLines(file("empty.txt"), {});
    long n = -5;
    EXPECT_FALSE(LoadTextToDB(file("empty.txt"), QStringLiteral("t"), cnn, n));
    // n is left alone on failure; callers cannot read it as a count of the rows that went in
    // before.
    EXPECT_EQ(n, -5);
    EXPECT_TRUE(lastBox().contains(QStringLiteral("LoadTextToDB")));

    EXPECT_FALSE(LoadTextToDB(file("missing.txt"), QStringLiteral("t"), cnn, n));
    // The file that does not exist gets a box of its own, the second one.
    EXPECT_EQ(services.rec.boxes.size(), 2);

    writeLines(file("head.txt"), {"StoreID,Qty"});
    EXPECT_TRUE(LoadTextToDB(file("head.txt"), QStringLiteral("t"), cnn, n));
    // Here n is set, to 0: a file with column names and no rows is a success, unlike one with no
    // line at all.
    EXPECT_EQ(n, 0);
    EXPECT_EQ(count("t"), QStringLiteral("0"));
}

// A bare number goes in as the statement would put it, also into a text column.
TEST_P(LoaderTest, BareNumbersIntoTextColumnsAsTheStatementWouldStoreThem)
{
    writeLines(file("n.txt"), {"K,V", "1,007", "2,'007'", "3,1.50"});
    long n = 0;
    ASSERT_TRUE(LoadTextToDB(file("n.txt"), QStringLiteral("u"), cnn, n)) << lastBox().toStdString();
    // 007 without quotes is the number 7, and its text is stored; in quotes it keeps its zeros, as
    // K = 2 shows.
    EXPECT_EQ(scalar(*cnn, QStringLiteral("SELECT V FROM u WHERE K = 1")), QStringLiteral("7"));
    EXPECT_EQ(scalar(*cnn, QStringLiteral("SELECT V FROM u WHERE K = 2")), QStringLiteral("007"));
    // PostgreSQL keeps the scale of the constant, 1.50; SQLite reads it as a floating value, whose
    // text is 1.5.
    EXPECT_EQ(scalar(*cnn, QStringLiteral("SELECT V FROM u WHERE K = 3")),
              isPg() ? QStringLiteral("1.50") : QStringLiteral("1.5"));
}

TEST_P(LoaderTest, HostileLinesAreRefusedAndNothingOfThemRuns)
{
    cnn->Execute(QStringLiteral("INSERT INTO t (StoreID) VALUES ('OLD')"));
    // Each line breaks the literal rule in another way: a closing bracket and a second statement,
    // an open text, two numbers in one field, an operator, a subquery, a function call, a prefixed
    // text, a hexadecimal number, and # signs that turn into an apostrophe too many.
    const char* hostile[] = {
        "'H',1); DROP TABLE t; --,'n',NULL",
        "'H',1,'n','x' ; DELETE FROM t WHERE ''=''",
        "'H,1,'n',NULL",
        "'H',1 2,'n',NULL",
        "'H'||'x',1,'n',NULL",
        "'H',(SELECT 1),'n',NULL",
        "'H',1,'n',now()",
        "'H',1,E'\\x41',NULL",
        "'H',0x10,'n',NULL",
        "#2024/01/05# OR 1=1#,1,'n',NULL",
    };
    for (const char* line : hostile) {
        writeLines(file("h.txt"), {"StoreID,Qty,Name,OPDate", "'G1',1,'n',NULL", QString::fromUtf8(line),
                                   "'G2',2,'n',NULL"});
        long n = -5;
        // Boxes add up over the rounds, so the count is taken before each load and must grow by
        // exactly one.
        const qsizetype boxes = services.rec.boxes.size();
        EXPECT_FALSE(LoadTextToDB(file("h.txt"), QStringLiteral("t"), cnn, n)) << line;
        EXPECT_EQ(n, -5) << line;
        ASSERT_EQ(services.rec.boxes.size(), boxes + 1) << line;
        EXPECT_TRUE(lastBox().contains(QStringLiteral("LoadTextToDB"))) << line;
        EXPECT_TRUE(lastBox().contains(QStringLiteral("Line 3 "))) << line << lastBox().toStdString();
        // The row before stays, the table and its other rows are there, nothing of the line went in.
        EXPECT_EQ(scalar(*cnn, QStringLiteral("SELECT count(*) FROM t WHERE StoreID = 'OLD'")),
                  QStringLiteral("1"));
        EXPECT_EQ(scalar(*cnn, QStringLiteral("SELECT count(*) FROM t WHERE StoreID = 'G1'")),
                  QStringLiteral("1"));
        // The two rows are OLD and G1; a third would be G2 or part of the refused line.
        EXPECT_EQ(count("t"), QStringLiteral("2")) << line;
        // gSQL still shows the statement of G1: the refused line failed the literal rule and was
        // not made into a statement. A row that the database itself refuses is different, as its
        // statement does stay in gSQL.
        EXPECT_EQ(gSQL, QStringLiteral("INSERT INTO t ( StoreID,Qty,Name,OPDate ) ") +
                            QStringLiteral(" Values ( 'G1',1,'n',NULL ) "))
            << line;
        // Put back to the one row OLD, or the counts of the next round would be wrong.
        cnn->Execute(QStringLiteral("DELETE FROM t WHERE StoreID = 'G1'"));
    }
}

TEST_P(LoaderTest, NamesMustBePlainNamesOfTheTargetTable)
{
    cnn->Execute(QStringLiteral("INSERT INTO t (StoreID) VALUES ('OLD')"));
    // These names hold a second statement, an apostrophe, a column that t does not have, a bracket
    // that would end the column list, and a blank inside a name.
    const char* columnLines[] = {
        "StoreID,Qty;DROP TABLE t,Name,OPDate", "StoreID,\"Q'ty\",Name,OPDate", "StoreID,Nope,Name,OPDate",
        "StoreID,Qty,Name,OPDate) SELECT 1 --", "StoreID,Qty Name,OPDate",
    };
    for (const char* head : columnLines) {
        writeLines(file("c.txt"), {QString::fromUtf8(head), "'G1',1,'n',NULL"});
        long n = -5;
        EXPECT_FALSE(LoadTextToDB(file("c.txt"), QStringLiteral("t"), cnn, n)) << head;
        EXPECT_TRUE(lastBox().contains(QStringLiteral("Line 1 "))) << head;
        EXPECT_EQ(count("t"), QStringLiteral("1")) << head;
    }
    writeLines(file("c.txt"), {"StoreID", "'G1'"});
    // The table name comes from the caller and not from the file, yet it is held to the same rule.
    for (const char* table : {"t; DROP TABLE t", "t (StoreID) VALUES ('x'); --", "NoSuchTable"}) {
        long n = -5;
        EXPECT_FALSE(LoadTextToDB(file("c.txt"), QString::fromUtf8(table), cnn, n)) << table;
        EXPECT_EQ(count("t"), QStringLiteral("1")) << table;
    }
    // Letter case of the names does not matter.
    writeLines(file("c.txt"), {"STOREID,qty", "'G1',1"});
    long n = 0;
    EXPECT_TRUE(LoadTextToDB(file("c.txt"), QStringLiteral("T"), cnn, n)) << lastBox().toStdString();
    // OLD and the row just loaded.
    EXPECT_EQ(count("t"), QStringLiteral("2"));
}

TEST_P(LoaderTest, ARefusedLineInALaterBatchKeepsTheRowsBeforeIt)
{
    const QString path = keyFile(12000, 7000); // data line 7000 is file line 7001
    long n = -5;
    EXPECT_FALSE(LoadTextToDB(path, QStringLiteral("u"), cnn, n));
    // 6999 rows did go in, but the call failed, so n keeps its old value and the rows must be
    // counted in the table.
    EXPECT_EQ(n, -5);
    EXPECT_TRUE(lastBox().contains(QStringLiteral("Line 7001 "))) << lastBox().toStdString();
    EXPECT_EQ(count("u"), QStringLiteral("6999"));
    // The line is a correct row of literals that broke the primary key, so gSQL shows its
    // statement with the repeated K 5, not the one before it.
    EXPECT_EQ(gSQL, QStringLiteral("INSERT INTO u ( K,V ) ") + QStringLiteral(" Values ( 5,'v7000' ) "));

    // Without this the keys 1 to 6999 of the first load would refuse the second.
    cnn->Execute(QStringLiteral("DELETE FROM u"));
    ASSERT_TRUE(LoadTextToDB(keyFile(12000, 0), QStringLiteral("u"), cnn, n));
    EXPECT_EQ(n, 12000);
    EXPECT_EQ(count("u"), QStringLiteral("12000"));
    EXPECT_EQ(gSQL, QStringLiteral("INSERT INTO u ( K,V ) ") + QStringLiteral(" Values ( 12000,'v12000' ) "));
}

TEST_P(LoaderTest, InsideTheCallersTransactionNothingIsCommitted)
{
    long n = 0;
    cnn->BeginTrans();
    EXPECT_FALSE(LoadTextToDB(keyFile(8000, 6000), QStringLiteral("u"), cnn, n));
    EXPECT_TRUE(lastBox().contains(QStringLiteral("Line 6001 "))) << lastBox().toStdString();
    // The loader neither commits nor rolls back the transaction it was called in, also when it
    // fails.
    EXPECT_EQ(cnn->transactionDepth(), 1);
    // PostgreSQL refuses further statements in a transaction after an error until it is rolled
    // back, at least to a savepoint. That this query answers, with the 5999 rows before the
    // refusal, shows that the loader undid just the failed part.
    EXPECT_EQ(count("u"), QStringLiteral("5999")); // the transaction is still usable
    cnn->RollbackTrans();
    EXPECT_EQ(count("u"), QStringLiteral("0"));

    cnn->BeginTrans();
    ASSERT_TRUE(LoadTextToDB(keyFile(8000, 0), QStringLiteral("u"), cnn, n));
    // The rows are visible inside the transaction; after the rollback none is left, so nothing was
    // committed on the way.
    EXPECT_EQ(count("u"), QStringLiteral("8000"));
    cnn->RollbackTrans();
    EXPECT_EQ(count("u"), QStringLiteral("0"));
}

// ---- PostgreSQL only ------------------------------------------------------------------------------

TEST_F(TableTextBase, ValuesThatOnlyCopyWouldAcceptAreRefusedAsTheStatementRefusesThem)
{
    ZEL_PG_DB(pg);
    ConnectionPtr cnn;
    ASSERT_TRUE(ConnectADO(pg.adoConnStr(), cnn));
    cnn->Execute(QStringLiteral("CREATE TABLE f (K integer, Flag boolean, D date, X float8)"));
    // In a statement -0 is the negated integer 0 and gives plain 0, while COPY would read the text
    // -0 into a float8 as negative zero. 't' is a good boolean text either way. The bare 1 for
    // Flag would be true to COPY, but a statement does not turn an integer into a boolean.
    writeLines(file("f.txt"), {"K,Flag,D,X", "1,TRUE,'2024/01/05',-0", "2,'t',NULL,1.5", "3,1,NULL,NULL"});
    long n = -5;
    EXPECT_FALSE(LoadTextToDB(file("f.txt"), QStringLiteral("f"), cnn, n));
    EXPECT_TRUE(lastBox().contains(QStringLiteral("Line 4 "))) << lastBox().toStdString();
    EXPECT_EQ(scalar(*cnn, QStringLiteral("SELECT count(*) FROM f WHERE Flag")), QStringLiteral("2"));
    EXPECT_EQ(scalar(*cnn, QStringLiteral("SELECT X::text FROM f WHERE K = 1")), QStringLiteral("0"));

    // COPY would read 20240105 as a date; in a statement it is an integer, which does not go into
    // a date column.
    writeLines(file("f.txt"), {"K,D", "4,20240105"});
    EXPECT_FALSE(LoadTextToDB(file("f.txt"), QStringLiteral("f"), cnn, n));
    EXPECT_TRUE(lastBox().contains(QStringLiteral("Line 2 "))) << lastBox().toStdString();
}

// A query written a batch at a time gives the bytes SaveRST2CSV writes for its whole result: on
// PostgreSQL from the server's text (and through result sets for the other column types), with
// the values whose literal is easy to get wrong; on SQLite through a forward-only statement.
TEST_P(LoaderTest, AQueryWrittenInBatchesGivesSaveRST2CSVsBytes)
{
    // Values with awkward literals: numeric NaN, NULL by turns, a text with blanks at both ends, a
    // comma, an apostrophe and #, a padded char(4), an infinite date, fractions of a second, one
    // of them close to the next minute, hour, day and year at once, and a year before Christ.
    const QString pgValues = QStringLiteral(
        "SELECT i AS RNo, i::int8 * 1000000000007 AS big, (i * 1.5)::numeric(15,4) AS amt, "
        "CASE WHEN i % 5 = 0 THEN 'NaN'::numeric ELSE 1234567890.123456789 END AS n, i * 0.1::float8 AS f8, "
        "(i * 0.1)::float4 AS f4, CASE WHEN i % 3 = 0 THEN NULL ELSE '  台北,店''s #' || i || ' ' END AS "
        "txt, "
        "'ab'::char(4) AS fixed, CASE WHEN i % 4 = 0 THEN NULL ELSE date '2024-01-01' + i END AS d, "
        "CASE WHEN i % 7 = 0 THEN date 'infinity' END AS d2, "
        "timestamp '2024-01-01' + i * interval '1.2345 second' AS ts, "
        "timestamp '2024-12-31 23:59:59.9996' AS carried, timestamp '0044-03-15 12:00:00 BC' AS bc, "
        "CASE WHEN i % 2 = 0 THEN NULL ELSE -i END AS neg FROM generate_series(1, %1) i");
    const QString liteValues = QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) SELECT i AS RNo, "
        "i * 1.5 AS amt, CASE WHEN i % 3 = 0 THEN NULL ELSE '  台北,店''s #' || i || ' ' END AS txt FROM n");
    // With 5000 rows a batch, 12001 rows make two full batches and a last one of 2001, so both the
    // change of batch and a short end are covered.
    QStringList queries{(isPg() ? pgValues : liteValues).arg(12001)};
    if (isPg()) // other column types: result sets
        queries << QStringLiteral(
            "SELECT i AS RNo, i % 2 = 0 AS b, timestamptz '2024-03-05 13:07:09+00' + i * "
            "interval '1 hour' AS tz, time '10:11:12' AS t FROM generate_series(1, 7001) i");
    for (const QString& sql : queries) {
        {
            // Scoped, so that the query object is gone before the transaction depth is read and
            // before the same SQL runs again for the whole result.
            TableTextQuery query(*cnn, sql, 5000);
            ASSERT_FALSE(query.isEmpty());
            ASSERT_TRUE(saveTableTextInPlace(query, file("batched.txt"))) << lastBox().toStdString();
        }
        // Whatever the batches needed on the connection must be closed again, or the caller would
        // find itself in a transaction it did not begin.
        EXPECT_EQ(cnn->transactionDepth(), 0);
        RecordsetPtr rs = cnn->OpenRecordset(sql);
        ASSERT_TRUE(SaveRST2CSV(*rs, file("whole.txt")));
        const QStringList batched = readAnsiLines(file("batched.txt"));
        const QStringList whole = readAnsiLines(file("whole.txt"));
        // Compared first, so that the loop below cannot read past the end of the shorter list.
        ASSERT_EQ(batched.size(), whole.size());
        for (qsizetype i = 0; i < whole.size(); ++i)
            ASSERT_EQ(batched[i], whole[i]) << "line " << i + 1;
    }
    // A query without rows, and one that fails.
    EXPECT_TRUE(TableTextQuery(*cnn, QStringLiteral("SELECT * FROM t")).isEmpty());
    // A bad query throws from the constructor, and even then no transaction may stay open, which
    // the next line checks.
    EXPECT_THROW(TableTextQuery(*cnn, QStringLiteral("SELECT * FROM nosuch")), DbError);
    EXPECT_EQ(cnn->transactionDepth(), 0);
    EXPECT_EQ(count(QStringLiteral("t")), QStringLiteral("0"));
}

// Batches inside a transaction that the caller rolls back on any failure, one after the other
// on one connection as a section loader sends them: rows stream into one COPY per section, a row
// that COPY would read otherwise goes as its statement between, small sections go into the
// gathered request of the next COPY, and (held) a section's rows wait while the server still
// takes the section before. The rows that go in, and a refusal (its line, the server's text),
// are those of plain batches, each sent whole and waited for.
TEST_F(TableTextBase, StreamedAndGatheredBatchesWriteAndRefuseAsPlainBatches)
{
    ZEL_PG_DB(pg);
    ConnectionPtr cnn;
    ASSERT_TRUE(ConnectADO(pg.adoConnStr(), cnn));
    // The primary key lets a repeated K be refused by the server, after the literals of the row
    // have passed.
    cnn->Execute(QStringLiteral("CREATE TABLE g (K integer PRIMARY KEY, V varchar(20), D timestamp)"));
    const QStringList columns{QStringLiteral("K"), QStringLiteral("V"), QStringLiteral("D")};
    // One type for each entry of columns, in the same order; they match the integer, varchar and
    // timestamp of g.
    const QVector<int> types{pgAdoType(23), pgAdoType(1043), pgAdoType(1114)};
    // Rows with keys from first on, where the minutes are k % 60 in two digits: key 100 gives
    // 100,'v100','2024/03/01 10:40:00'.
    const auto rows = [](int first, int count) {
        QStringList out;
        for (int k = first; k < first + count; ++k)
            out << QStringLiteral("%1,'v%1','2024/03/01 10:%2:00'").arg(k).arg(k % 60, 2, 10, QLatin1Char('0'));
        return out;
    };
    // What a load leaves to compare: the refusal text and its line, or the rows as one text. line
    // stays 0 when nothing was refused.
    struct Outcome
    {
        QString error, rows;
        int line = 0;
    };
    // The sections through batches; streamed: the new way, else plain batches; held: each batch
    // holds its rows while the one before is on its way.
    const auto load = [&](const QVector<QStringList>& sections, bool streamed, bool held = false) {
        Outcome o;
        cnn->BeginTrans();
        // Declared before the batches and so destroyed after them, as the streamed batches are
        // given its address.
        StatementGather gather(*cnn);
        // sent is the batch still on its way to the server and batch the one being filled. Both
        // live outside the loop and the try block: the hold condition reads sent by reference, and
        // the catch block asks both for their failed line.
        std::unique_ptr<TableTextBatch> sent, batch;
        // Lines are counted from 10 and on across the sections, so the line of a refusal also
        // tells in which section it lies.
        int line = 10;
        try {
            for (const QStringList& section : sections) {
                // Plain batches get no gatherer, so each of them is sent by itself.
                batch = std::make_unique<TableTextBatch>(*cnn, QStringLiteral("g"), columns, QStringLiteral("f.txt"),
                                                         true, types, streamed ? &gather : nullptr);
                batch->setStreaming(streamed);
                // (Held for as long as an earlier batch is there, taken or not: as behind
                // sections that wait their turn.)
                if (held)
                    batch->holdWhile([&sent] { return sent != nullptr; });
                for (const QString& l : section) {
                    // When this add would send rows, the earlier batch is finished first, because
                    // both use the one connection. Its refusal then comes out here, while rows of
                    // the next section are being added.
                    if (sent && batch->addSends()) {
                        sent->finish();
                        sent.reset();
                    }
                    batch->add(line++, splitTableTextLine(l));
                }
                // Asked before send(), while the rows are still in the batch. A gathered section
                // does not use the connection yet, so sent may stay on its way; otherwise it has
                // to be finished first.
                const bool gathers = batch->sendGathers();
                if (sent && !gathers) {
                    sent->finish();
                    sent.reset();
                }
                batch->send();
                // A batch that was really sent becomes the earlier one of the next round; a
                // gathered one is dropped, and its rows are in the gatherer's hands.
                if (!gathers)
                    sent = std::move(batch);
                batch.reset();
            }
            if (sent)
                sent->finish();
            // Small sections at the end have no later COPY to travel with, so what is still
            // gathered goes now. It comes after sent->finish(), which frees the connection, and
            // before the rows are read.
            gather.complete();
            // Read inside the transaction, as the rollback below takes the rows away again.
            // Ordered by K, so that the text does not depend on the way the rows went in.
            o.rows = scalar(*cnn, QStringLiteral("SELECT string_agg(concat_ws('|', K, V, D), ' ' ORDER BY K) FROM g"));
        } catch (const Error& e) {
            o.error = e.description();
            // The refusal may belong to the batch on its way, the one being filled or the
            // gatherer; the largest number picks the one that names a line, the others giving 0.
            for (int l : {sent ? sent->failedLine() : 0, batch ? batch->failedLine() : 0, gather.failedLine()})
                o.line = std::max(o.line, l);
        }
        // Both batches are dropped before the rollback, so neither outlives the transaction its
        // rows belong to.
        batch.reset();
        sent.reset();
        cnn->RollbackTrans();
        return o;
    };
    QStringList mixed = rows(100, 60);
    // Index 20 is the row with key 120; the key stays, so the order of the keys is not disturbed.
    mixed[20] = QStringLiteral("120,1.5,NULL"); // a bare number into a text column: its statement
    QStringList badDate = rows(1, 3);
    // A correct text literal that is no timestamp: the split accepts it and the server refuses it.
    badDate[1] = QStringLiteral("2,'v2','no date'");
    QStringList duplicate = rows(100, 60);
    // Index 44 had the key 144 and now repeats 101, the second row of the same section.
    duplicate[44] = QStringLiteral("101,'again',NULL");
    // A section the server takes for a while, so that the next one's rows are held.
    const QStringList large = rows(1000, 4000);
    QStringList heldMixed = rows(400, 60);
    heldMixed[45] = QStringLiteral("445,2.5,NULL"); // its statement, among the rows held
    QStringList largeDuplicate = large;
    // Repeats the second row of the section at index 300, early in its 4000 rows, so most of the
    // section follows the refused row.
    largeDuplicate[300] = QStringLiteral("1001,'again',NULL");
    // Held rows whose text is long enough to be kept converted, with text beyond ASCII, then a
    // statement row (or a refused one) after it.
    QStringList heldLong = rows(6000, 2000);
    // Each seventh row gets a text beyond ASCII; the key 6000 + i is the one the row had before.
    for (int i = 0; i < heldLong.size(); i += 7)
        heldLong[i] = QStringLiteral("%1,'餐券%1','2024/03/01 11:00:00'").arg(6000 + i);
    QStringList heldLongMixed = heldLong;
    // Index 1500 of a section that starts at 6000, hence the key 7500.
    heldLongMixed[1500] = QStringLiteral("7500,2.5,NULL");
    QStringList heldLongDuplicate = heldLong;
    // 1001 is a key of the large section, not of this one, so the refusal depends on the section
    // before having gone in first.
    heldLongDuplicate[150] = QStringLiteral("1001,'again',NULL");
    struct Case
    {
        const char* what;
        QVector<QStringList> sections;
        int line; // the refused line; 0: none
    };
    const Case cases[] = {
        {"small, large with a statement row, small", {rows(1, 3), mixed, rows(200, 2), rows(300, 1)}, 0},
        {"many small ones, then the end", {rows(1, 2), rows(3, 30), rows(40, 32), rows(80, 1)}, 0},
        {"refused in a gathered section", {rows(300, 1), badDate, rows(100, 60)}, 12},
        {"refused in a gathered section at the end", {rows(300, 1), badDate}, 12},
        {"refused in a streamed section", {rows(1, 3), duplicate, rows(200, 2)}, 13 + 44},
        {"refused in a streamed section, found at the next one", {duplicate, rows(200, 40)}, 10 + 44},
        {"held while a large one goes in, with a statement row", {large, heldMixed, rows(200, 40), rows(300, 2)}, 0},
        {"refused in a section held while a large one goes in", {large, duplicate, rows(200, 2)}, 10 + 4000 + 44},
        {"refused in a large section, found while the next is held", {largeDuplicate, rows(200, 40)}, 10 + 300},
        {"a long section held, its text kept converted, with a statement row", {large, heldLongMixed, rows(200, 40)}, 0},
        {"refused in a long section held", {large, heldLongDuplicate, rows(200, 2)}, 10 + 4000 + 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The plain batches give the reference for rows and error text, so no expected rows need
        // to be written out here.
        const Outcome plain = load(c.sections, false);
        const Outcome now = load(c.sections, true);
        const Outcome held = load(c.sections, true, true);
        EXPECT_EQ(now.error.toStdString(), plain.error.toStdString());
        EXPECT_EQ(now.rows.toStdString(), plain.rows.toStdString());
        EXPECT_EQ(held.error.toStdString(), plain.error.toStdString());
        EXPECT_EQ(held.rows.toStdString(), plain.rows.toStdString());
        EXPECT_EQ(now.line, c.line);
        EXPECT_EQ(held.line, c.line);
        EXPECT_EQ(plain.line, c.line);
        // Both ways round: a refusal must name its line and the file, and a load that succeeds
        // must have no such text.
        EXPECT_EQ(c.line > 0, now.error.contains(QStringLiteral("Line %1 of f.txt").arg(c.line)))
            << now.error.toStdString();
    }
    // Each load rolled its transaction back, also after a refusal, so the cases cannot influence
    // each other through leftover keys.
    EXPECT_EQ(scalar(*cnn, QStringLiteral("SELECT count(*) FROM g")), QStringLiteral("0"));
}

TEST_F(TableTextBase, RoundTripFromSQLiteToPostgreSQL)
{
    ZEL_PG_DB(pg);
    ConnectionPtr src = openSqlite(QStringLiteral("src.mdb"));
    // RNo comes first and is left out of the file; the serial column of the target gives its own
    // numbers, which is why rows are matched by Code below.
    src->Execute(
        QStringLiteral("CREATE TABLE src (RNo INTEGER PRIMARY KEY, Code varchar(10), Txt varchar(200),"
                       " Amt NUMERIC(12,2), OPDate DATETIME)"));
    // Texts that would break a careless split or quoting: double commas, # after a comma,
    // apostrophes beside commas, a backslash and the empty text.
    const QStringList texts = {"a,,b", "c,#d", "it's", "中文，測試,,#", "back\\slash", "#hash#",
                               "",     ",",    "'",    "x,'y',z"};
    for (int i = 0; i < texts.size(); ++i)
        src->Execute(QStringLiteral("INSERT INTO src (Code, Txt, Amt, OPDate) VALUES (?, ?, ?, ?)"),
                     {QStringLiteral("C%1").arg(i, 2, 10, QLatin1Char('0')), texts[i], 1234567.89 + i,
                      QStringLiteral("2024/01/%1 08:09:10").arg(i + 1, 2, 10, QLatin1Char('0'))});
    RecordsetPtr rs = src->OpenRecordset(QStringLiteral("SELECT * FROM src ORDER BY RNo"));
    ASSERT_TRUE(SaveRST2CSV(*rs, file("src.txt")));

    ConnectionPtr dst;
    ASSERT_TRUE(ConnectADO(pg.adoConnStr(), dst));
    dst->Execute(QStringLiteral("CREATE TABLE src (RNo serial, Code varchar(10), Txt varchar(200),"
                                " Amt numeric(12,2), OPDate timestamp)"));
    long n = 0;
    ASSERT_TRUE(LoadTextToDB(file("src.txt"), QStringLiteral("src"), dst, n)) << lastBox().toStdString();
    // One row for each text, the empty one included.
    EXPECT_EQ(n, texts.size());
    rs = dst->OpenRecordset(
        QStringLiteral("SELECT Code, Txt, Amt::text AS Amt, OPDate FROM src ORDER BY Code"));
    ASSERT_EQ(rs->RecordCount(), texts.size());
    // Code runs C00, C01 and so on with two digits, so its order as text is the order of the list.
    for (int i = 0; i < texts.size(); ++i, rs->MoveNext()) {
        EXPECT_EQ(rs->value("Txt").toString(), texts[i]) << i;
        // Amt is read as text, so the two decimals are compared as digits and not through a
        // double.
        EXPECT_EQ(rs->value("Amt").toString(), QString::number(1234567.89 + i, 'f', 2)) << i;
        EXPECT_EQ(rs->value("OPDate").toDateTime(), QDateTime(QDate(2024, 1, i + 1), QTime(8, 9, 10))) << i;
    }
}

} // namespace

// Values written exactly as stored come back from a load unchanged, through COPY and through
// the prepared statement: blanks at both ends, line breaks of every kind inside a text (the
// row then runs over several lines of the file), commas, "#" after a comma, apostrophes,
// Chinese, nulls of every type and the empty text. The file's other rows are not disturbed, a
// refused row is named by the line where it starts, and a text the code page cannot hold fails
// the file instead of coming back as another character.
TEST_P(LoaderTest, ExactValuesComeBackUnchangedOverLineEnds)
{
    // The last two differ only in being empty and being null; the exact file must keep them apart,
    // where the usual form writes '' for both.
    const QStringList hostile{
        QStringLiteral("  both ends  "), QStringLiteral("a\rb"), QStringLiteral("a\nb"),
        QStringLiteral("a\r\nb"),        QStringLiteral("\r\nlead and trail\n"), QStringLiteral(","),
        QStringLiteral(",,"),            QStringLiteral(",#"), QStringLiteral("#"),
        QStringLiteral("'"),             QStringLiteral("it's ,#x'',,"), QStringLiteral("中文 密碼\r"),
        QString(""),                     QString()};
    cnn->Execute(QStringLiteral("CREATE TABLE x (K integer, V varchar(60), N integer, D %1)")
                     .arg(isPg() ? QStringLiteral("timestamp") : QStringLiteral("DATETIME")));
    // N is null for each third row and D for each second, counted from 0, so the rows mix nulls
    // and values in different ways.
    for (int i = 0; i < hostile.size(); ++i)
        cnn->Execute(QStringLiteral("INSERT INTO x (K, V, N, D) VALUES (?, ?, ?, ?)"),
                     {i, hostile[i].isNull() ? QVariant() : QVariant(hostile[i]),
                      i % 3 == 0 ? QVariant() : QVariant(i), i % 2 == 0 ? QVariant() : QVariant(QStringLiteral("2024/02/29 23:59:58"))});
    const QString path = file(QStringLiteral("x.txt"));
    {
        RecordsetPtr rs = cnn->OpenRecordset(QStringLiteral("SELECT K, V, N, D FROM x ORDER BY K"));
        TableTextFileOptions exact;
        exact.exactValues = true;
        ASSERT_TRUE(saveTableTextInPlace(*rs, path, exact)) << lastBox().toStdString();
    }
    // The same table written the usual way is what it always was: texts trimmed, nulls '' and 0.
    {
        RecordsetPtr rs = cnn->OpenRecordset(QStringLiteral("SELECT K, V, N FROM x WHERE K = 0 OR K = 13"));
        ASSERT_TRUE(saveTableTextInPlace(*rs, file(QStringLiteral("usual.txt"))));
        // Row 0 has a null N, written as 0; row 13 has the null text and, as 13 is not a multiple
        // of 3, its own number. Upper case on both sides evens out the column names, which
        // PostgreSQL reports in lower case.
        EXPECT_EQ(readAnsiText(file(QStringLiteral("usual.txt"))).toUpper(),
                  QStringLiteral("K,V,N\r\n0,'BOTH ENDS',0\r\n13,'',13\r\n"));
    }
    // Row 2 runs over two lines broken by a bare line feed, row 3 by a carriage return and line
    // feed. A reader that split the file into lines first could not tell these breaks from the
    // ends of rows.
    EXPECT_TRUE(readAnsiText(path).contains(QStringLiteral("2,'a\nb',2,NULL\r\n3,'a\r\nb',NULL,'2024/02/29 23:59:58'")))
        << readAnsiText(path).toStdString();

    cnn->Execute(QStringLiteral("DELETE FROM x"));
    long n = 0;
    ASSERT_TRUE(LoadTextToDB(path, QStringLiteral("x"), cnn, n)) << lastBox().toStdString();
    // Rows are counted, not lines: the breaks inside the texts make the file longer than its
    // number of rows.
    EXPECT_EQ(n, hostile.size());
    RecordsetPtr rs = cnn->OpenRecordset(QStringLiteral("SELECT K, V, N, D FROM x ORDER BY K"));
    for (int i = 0; i < hostile.size(); ++i, rs->MoveNext()) {
        ASSERT_FALSE(rs->EOF_());
        EXPECT_EQ(rs->value(0).toInt(), i);
        // toString() gives an empty text for a null as well, so the null state is compared
        // separately.
        EXPECT_EQ(rs->value(1).isNull(), hostile[i].isNull()) << i;
        EXPECT_EQ(rs->value(1).toString(), hostile[i]) << i;
        EXPECT_EQ(rs->value(2).isNull(), i % 3 == 0) << i;
        EXPECT_EQ(rs->value(3).isNull(), i % 2 == 0) << i;
    }

    // A row that runs over lines and is refused is named by its first line.
    writeLines(file(QStringLiteral("bad.txt")), {"K,V,N,D", "1,'one',1,NULL", "2,'two", "lines',2,NULL",
                                                 "3,'three", "lines',x,NULL"});
    cnn->Execute(QStringLiteral("DELETE FROM x"));
    EXPECT_FALSE(LoadTextToDB(file(QStringLiteral("bad.txt")), QStringLiteral("x"), cnn, n));
    EXPECT_TRUE(lastBox().contains(QStringLiteral("Line 5 of"))) << lastBox().toStdString();
    // The row before the refusal stays, and the break between its two lines is part of its text.
    EXPECT_EQ(scalar(*cnn, QStringLiteral("SELECT V FROM x WHERE K = 2")), QStringLiteral("two\r\nlines"));
    // An open text at the end of the file is refused at its row's line.
    writeLines(file(QStringLiteral("open.txt")), {"K,V,N,D", "1,'one',1,NULL", "2,'never", "closed"});
    EXPECT_FALSE(LoadTextToDB(file(QStringLiteral("open.txt")), QStringLiteral("x"), cnn, n));
    EXPECT_TRUE(lastBox().contains(QStringLiteral("Line 3 of"))) << lastBox().toStdString();

    // A character outside the code page fails the exact file and leaves no file behind.
    cnn->Execute(QStringLiteral("INSERT INTO x (K, V) VALUES (9, ?)"), {QStringLiteral("emoji \U0001F600")});
    RecordsetPtr bad = cnn->OpenRecordset(QStringLiteral("SELECT K, V FROM x WHERE K = 9"));
    TableTextFileOptions exact;
    exact.exactValues = true;
    // exactValues turns the character into an error, and since the target did not exist before,
    // there must be no file afterwards.
    EXPECT_FALSE(saveTableTextInPlace(*bad, file(QStringLiteral("emoji.txt")), exact));
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("emoji.txt"))));
}
