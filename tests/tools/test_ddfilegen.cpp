// The generator of store daily files: stable bytes for a seed, files that a reader of the
// TABLECSV format accepts line by line and whose rows fit the store and headquarters schemas, bills
// that add up, plain table text files that LoadTextToDB loads, and faults exactly where reported.
#include "foundation/SqlLiteral.h"
#include "foundation/basADODB.h"
#include "foundation/basTableText.h"
#include "platform/SystemServices.h"
#include "platform/TextFile.h"
#include "support/SiteDb.h"
#include "tools/lib/DDFileGen.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <numeric>

using namespace zel;
using namespace zel::tools;

namespace {

// A reader of our own, as small as the format: sections, their columns, their value lines
// converted to SQL values (an empty field is NULL, a field beginning with "#" has its "#" made
// apostrophes, fields split at every ","), and every line it could not take with the reason.
struct ReadSection
{
    QString table;
    QStringList columns;
    QVector<QPair<int, QStringList>> rows; // line number, SQL values
};
struct ReadFile
{
    QVector<ReadSection> sections;
    QMap<int, QString> problems; // line number -> what is wrong
    bool endedAtEmptyColumnLine = false;
};

ReadFile readTableCsv(const QStringList& lines)
{
    ReadFile f;
    int i = 0;
    while (i < lines.size()) {
        const QString& line = lines[i];
        const int no = i + 1;
        if (line.left(8) == QLatin1String("TABLECSV")) {
            ReadSection s;
            s.table = line.mid(9);
            if (!isPlainSqlName(s.table))
                f.problems[no] = QStringLiteral("table name");
            if (i + 1 >= lines.size()) {
                f.problems[no] = QStringLiteral("section at end of file");
                break;
            }
            if (lines[i + 1].isEmpty()) {
                f.endedAtEmptyColumnLine = true;
                break;
            }
            s.columns = lines[i + 1].split(QLatin1Char(','));
            for (const QString& c : s.columns)
                if (!isPlainSqlName(c))
                    f.problems[no + 1] = QStringLiteral("column name");
            f.sections << s;
            i += 2;
            continue;
        }
        if (f.sections.isEmpty()) { // a date line or anything else before the first section
            ++i;
            continue;
        }
        ReadSection& s = f.sections.last();
        if (line.isEmpty()) {
            f.problems[no] = QStringLiteral("empty line");
            ++i;
            continue;
        }
        QStringList values;
        bool literals = true;
        for (QString field : line.split(QLatin1Char(','))) {
            if (field.isEmpty())
                field = QStringLiteral("NULL");
            else if (field.startsWith(QLatin1Char('#')))
                field.replace(QLatin1Char('#'), QLatin1Char('\''));
            literals = literals && sqlLiteralKind(field) != SqlLiteralKind::Invalid;
            values << field;
        }
        if (values.size() != s.columns.size())
            f.problems[no] = QStringLiteral("field count %1 of %2").arg(values.size()).arg(s.columns.size());
        else if (!literals)
            f.problems[no] = QStringLiteral("literal");
        if (!f.problems.contains(no))
            s.rows << qMakePair(no, values);
        ++i;
    }
    return f;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray digestOf(const QStringList& paths)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const QString& p : paths) {
        h.addData(QFileInfo(p).fileName().toUtf8());
        h.addData(fileBytes(p));
    }
    return h.result().toHex();
}

bool tableExists(Connection& c, const QString& table)
{
    return !c.OpenRecordset(
                 QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = '") + table +
                 QStringLiteral("' COLLATE NOCASE"))
                ->EOF_();
}

QString scalar(Connection& c, const QString& sql)
{
    RecordsetPtr rs = c.OpenRecordset(sql);
    return rs->EOF_() ? QString() : rs->value(0).toString();
}

class DDFileGenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        gErrFile = dir.filePath(QStringLiteral("err.log"));
        gLogFile = dir.filePath(QStringLiteral("log.log"));
    }
    void TearDown() override
    {
        gErrFile = savedErr;
        gLogFile = savedLog;
        gSQL = savedSql;
    }
    QString folder(const QString& name) const { return dir.filePath(name); }

    // Inserts every section of a file read by readTableCsv into the store database when it has
    // the table, else into the headquarters database; the rows that went in per table.
    static QMap<QString, int> loadSections(const ReadFile& f, Connection& hq, Connection& store)
    {
        QMap<QString, int> counts;
        hq.BeginTrans();
        store.BeginTrans();
        for (const ReadSection& s : f.sections) {
            Connection& c = tableExists(store, s.table) ? store : hq;
            EXPECT_TRUE(tableExists(c, s.table)) << s.table.toStdString();
            for (const auto& row : s.rows) {
                c.Execute(QStringLiteral("INSERT INTO ") + s.table + QStringLiteral(" (") +
                          s.columns.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") +
                          row.second.join(QLatin1Char(',')) + QStringLiteral(")"));
                ++counts[s.table];
            }
        }
        store.CommitTrans();
        hq.CommitTrans();
        return counts;
    }

    QTemporaryDir dir;
    ScopedRecordingServices services;

private:
    QString savedErr = gErrFile, savedLog = gLogFile, savedSql = gSQL;
};

} // namespace

TEST_F(DDFileGenTest, OneSeedGivesTheSameBytesAndAnotherSeedOtherBytes)
{
    DDGenOptions o;
    o.bills = 40;
    o.menuFile = true;
    o.dateLine = true;
    const QStringList a =
        writeStoreDay(generateStoreDay(QStringLiteral("001"), o), folder(QStringLiteral("a")));
    const QStringList b =
        writeStoreDay(generateStoreDay(QStringLiteral("001"), o), folder(QStringLiteral("b")));
    ASSERT_EQ(a.size(), 4);
    EXPECT_EQ(digestOf(a), digestOf(b));
    // The bytes of this seed, fixed: a change here changes every file built from the seed, so it
    // must be meant (and the fixtures made from generated files checked again).
    EXPECT_EQ(digestOf(a).toStdString(), "a8af6e9b43bb571d922f52726198a5480c44446e7cbe002c7583a764e5ac2fe2");

    DDGenOptions other = o;
    other.seed = o.seed + 1;
    const QStringList c =
        writeStoreDay(generateStoreDay(QStringLiteral("001"), other), folder(QStringLiteral("c")));
    EXPECT_NE(fileBytes(a.first()), fileBytes(c.first()));
    // Stores differ from each other under one seed, and a store's day does not depend on which
    // other stores were made before it.
    const QStringList d =
        writeStoreDay(generateStoreDay(QStringLiteral("002"), o), folder(QStringLiteral("d")));
    EXPECT_NE(fileBytes(a.first()).mid(200), fileBytes(d.first()).mid(200));
}

// A day's own tickets: by default the same numbers every day; numbered by the day, no day names
// another day's, and the day's batch still spans the tickets it sold.
TEST_F(DDFileGenTest, TicketsNumberedByTheDayAreTheDaysOwn)
{
    const auto section = [](const DDStoreDay& day, const QString& table) {
        for (const DDSection& s : day.sections)
            if (s.table == table)
                return s;
        return DDSection();
    };
    const auto tickets = [&](bool byDay, int dayNo) {
        DDGenOptions o;
        o.bills = 5;
        o.ticketsByDay = byDay;
        o.opDate = o.opDate.addDays(dayNo);
        const DDStoreDay day = generateStoreDay(QStringLiteral("001"), o);
        const DDSection tkh = section(day, QStringLiteral("TK_H")), tki = section(day, QStringLiteral("TK_I"));
        QSet<QString> out;
        for (const QStringList& r : tki.rows) {
            out.insert(r.value(0));
            // tickets sold here today lie in the day's batch
            if (r.value(0).startsWith(QLatin1String("'G"))) {
                EXPECT_TRUE(r.value(0) >= tkh.rows.value(0).value(4) && r.value(0) <= tkh.rows.value(0).value(5))
                    << r.value(0).toStdString();
            }
        }
        EXPECT_EQ(out.size(), 8);
        return out;
    };
    EXPECT_EQ(tickets(false, 0), tickets(false, 1));
    EXPECT_FALSE(tickets(true, 0).intersects(tickets(true, 1)));
    EXPECT_FALSE(tickets(true, 0).intersects(tickets(false, 0)));
}

TEST_F(DDFileGenTest, NamesFollowKindDateAndStore)
{
    const QDate d(2024, 3, 1);
    EXPECT_EQ(ddFileName(QStringLiteral("DD"), d, QStringLiteral("001")),
              QStringLiteral("DD20240301_001.txt"));
    EXPECT_EQ(ddFileName(QStringLiteral("DDMO"), d, QStringLiteral("001")),
              QStringLiteral("DDMO20240301_001.txt"));
    EXPECT_EQ(ddFileName(QStringLiteral("DD"), d, QStringLiteral("A-1"), true),
              QStringLiteral("dd20240301_a-1.TXT"));
    DDGenOptions o;
    o.bills = 2;
    o.menuFile = true;
    QStringList names;
    for (const DDFile& f : generateStoreDay(QStringLiteral("001"), o).files)
        names << f.name;
    EXPECT_EQ(names, (QStringList{"DD20240301_001.txt", "DDMO20240301_001.txt", "DDCU20240301_001.txt",
                                  "DDMenu20240301_001.txt"}));
    EXPECT_THROW(generateStoreDay(QStringLiteral("0'1"), o), Error);
    EXPECT_THROW(generateStoreDay(QString(), o), Error);
}

TEST_F(DDFileGenTest, FilesAreAnsiWithCrLfAndReadBackAsWritten)
{
    DDGenOptions o;
    o.bills = 30;
    o.menuFile = true;
    const DDStoreDay day = generateStoreDay(QStringLiteral("002"), o);
    const QStringList paths = writeStoreDay(day, folder(QStringLiteral("out")));
    for (int i = 0; i < paths.size(); ++i) {
        const QByteArray bytes = fileBytes(paths[i]);
        EXPECT_TRUE(bytes.endsWith("\r\n"));
        EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n")) << "a line end without CR";
        EXPECT_EQ(readAnsiLines(paths[i]), day.files[i].lines);
    }
    // CP950, not UTF-8: 牛肉麵 is A4FB A6D7 C4D1.
    EXPECT_TRUE(fileBytes(paths.first()).contains(QByteArray::fromHex("a4fba6d7c4d1")));
}

// Every section and every line of a store-day is taken by the reader, and the rows go into the
// tables of the creation scripts; the day's closing row and the bills agree with each other.
TEST_F(DDFileGenTest, TransactionFileFitsTheSchemasAndAddsUp)
{
    ZEL_SITE_DB(site, test::DbEngine::SQLite, 1);
    DDGenOptions o;
    o.bills = 400;
    o.dateLine = true;
    const DDStoreDay day = generateStoreDay(QStringLiteral("001"), o);
    const QString path = writeStoreDay(day, folder(QStringLiteral("out"))).first();
    const ReadFile f = readTableCsv(readAnsiLines(path));
    EXPECT_TRUE(f.problems.isEmpty()) << f.problems.firstKey() << " " << f.problems.first().toStdString();
    QStringList tables;
    for (const ReadSection& s : f.sections)
        tables << s.table;
    EXPECT_EQ(tables, (QStringList{"M_CHECK", "OCHECK", "ORDERH", "ORDERI", "INVOICE", "M_SLIP", "MATRPT",
                                   "MATIO", "ProdRPT", "ProdH", "ProdI", "VCardLog", "UCardLog", "PUNCHCARD",
                                   "PO_H", "PO_I", "TK_H", "TK_I"}));
    // TK_I: the ticket number first, no FileDate column.
    EXPECT_EQ(f.sections.last().columns.first(), QStringLiteral("TKNo"));
    EXPECT_FALSE(f.sections.last().columns.contains(QStringLiteral("FileDate"), Qt::CaseInsensitive));

    Connection hq, store;
    hq.setConnectionString(site.hqConnStr());
    store.setConnectionString(site.storeConnStr(0));
    hq.Open();
    store.Open();
    const QMap<QString, int> counts = loadSections(f, hq, store);
    EXPECT_EQ(qint64(std::accumulate(counts.begin(), counts.end(), 0)), day.rowCount());
    EXPECT_EQ(counts.value(QStringLiteral("OCHECK")), 400);
    EXPECT_GE(counts.value(QStringLiteral("ORDERI")), 400);
    EXPECT_EQ(counts.value(QStringLiteral("PUNCHCARD")), o.staff);

    // Every bill is paid exactly; every item line belongs to a bill; the closing row is the sum of
    // the closed bills that are not deleted.
    EXPECT_EQ(
        scalar(store, QStringLiteral("SELECT count(*) FROM OCHECK WHERE abs(CashAmt + PayAmt1 + PayAmt2 + "
                                     "PayAmt3 + PayAmt4 - CheckAmt) > 0.001")),
        QStringLiteral("0"));
    EXPECT_EQ(scalar(store, QStringLiteral("SELECT count(*) FROM ORDERI WHERE RefCheckNo NOT IN "
                                           "(SELECT CheckNo FROM OCHECK)")),
              QStringLiteral("0"));
    const char* closed = " FROM OCHECK WHERE BillTime <> '' AND coalesce(DelMark, '') <> 'X'";
    EXPECT_EQ(scalar(store, QStringLiteral("SELECT round(sum(CheckAmt), 2)") + QLatin1String(closed)),
              scalar(store, QStringLiteral("SELECT round(checkamt, 2) FROM M_CHECK")));
    EXPECT_EQ(scalar(store, QStringLiteral("SELECT round(sum(OrderAmt), 2)") + QLatin1String(closed)),
              scalar(store, QStringLiteral("SELECT round(orderamt, 2) FROM M_CHECK")));
    EXPECT_EQ(scalar(store, QStringLiteral("SELECT sum(CustTotal)") + QLatin1String(closed)),
              scalar(store, QStringLiteral("SELECT CAST(custtotal AS INTEGER) FROM M_CHECK")));
    // The classes the aggregation tells apart are all there.
    const struct
    {
        const char* what;
        const char* where;
    } classes[] = {
        {"open bill, empty time", "FROM OCHECK WHERE BillTime = ''"},
        {"open bill, no time", "FROM OCHECK WHERE BillTime IS NULL"},
        {"deleted bill", "FROM OCHECK WHERE DelMark = 'X'"},
        {"no shift", "FROM OCHECK WHERE ShiftID IS NULL"},
        {"member bill", "FROM OCHECK WHERE VIPNo <> ''"},
        {"pay type X", "FROM OCHECK WHERE PayType = 'X'"},
        {"pay type NULL", "FROM OCHECK WHERE PayType IS NULL"},
        {"free item", "FROM ORDERI WHERE Amt = 0 AND Price > 0"},
        {"DO item", "FROM ORDERI WHERE Price < 0 AND RefKPType <> ''"},
        {"PP item", "FROM ORDERI WHERE Price < 0 AND RefKPType IS NULL AND ItemName NOT LIKE '支出%'"},
        {"NI item, lower case", "FROM ORDERI WHERE ItemType = 'ni' COLLATE BINARY"},
        {"CO item", "FROM ORDERI WHERE substr(ItemName, 1, 2) = '支出'"},
        {"IA item", "FROM ORDERI WHERE ItemType = 'IA'"},
        {"points redeemed", "FROM ORDERI WHERE ItemName = '點數抵扣' AND Qty <> 0"},
        {"no item type", "FROM ORDERI WHERE ItemType IS NULL"},
        {"price 0", "FROM ORDERI WHERE Price = 0"},
        {"line of another date", "FROM ORDERI WHERE OPDate <> '2024/03/01'"},
        {"take-out order", "FROM ORDERH WHERE TblNo = 0 OR AreaNo >= 90"},
        {"text with an apostrophe", "FROM OCHECK WHERE Remark = '老闆''s 朋友'"},
        {"card log user a#b", "FROM VCardLog WHERE UserID LIKE '%#%'"},
    };
    for (const auto& c : classes)
        EXPECT_NE(scalar(store, QStringLiteral("SELECT count(*) ") + QString::fromUtf8(c.where)),
                  QStringLiteral("0"))
            << c.what;
    EXPECT_EQ(
        scalar(store, QStringLiteral("SELECT count(*) FROM ORDERH GROUP BY CheckNo ORDER BY count(*) DESC")),
        QStringLiteral("2"));
    // The variant for the load check: the closing row one more than its bills, nothing else changed.
    DDGenOptions off = o;
    off.inconsistentClosing = true;
    const DDStoreDay offDay = generateStoreDay(QStringLiteral("001"), off);
    const int amt = int(offDay.sections[0].columns.indexOf(QStringLiteral("checkamt")));
    EXPECT_DOUBLE_EQ(offDay.sections[0].rows[0][amt].toDouble(), day.sections[0].rows[0][amt].toDouble() + 1);
    EXPECT_EQ(offDay.files[0].lines.mid(4), day.files[0].lines.mid(4));
    // Tickets 123 and 1234 both, and one sold by another store and redeemed here.
    EXPECT_EQ(scalar(hq, QStringLiteral("SELECT count(*) FROM TK_I WHERE TKNo IN ('123', '1234')")),
              QStringLiteral("2"));
    EXPECT_EQ(scalar(hq, QStringLiteral("SELECT UStoreID FROM TK_I WHERE TKNo = '123'")),
              QStringLiteral("001"));
}

// The raw text carries every form of value that the readers accept.
TEST_F(DDFileGenTest, EveryValueFormAppears)
{
    DDGenOptions o;
    o.bills = 200;
    const QString text =
        generateStoreDay(QStringLiteral("001"), o).files.first().lines.join(QLatin1Char('\n'));
    const struct
    {
        const char* what;
        const char* pattern;
    } forms[] = {
        {"doubled apostrophe", "'[^',]*''[^',]*'"},
        {"hash text", ",#[^#',0-9][^#',]*#"},
        {"hash date", "#\\d{4}/\\d\\d/\\d\\d#"},
        {"quoted date-time", "'\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d'"},
        {"NULL written out", ",NULL,"},
        {"empty field", ",,"},
        {"negative number", ",-\\d+,"},
        {"decimal number", ",\\d+\\.\\d+,"},
        {"expense item", "'支出"},
        {"point redemption", "'點數抵扣'"},
        {"hash inside a text", "'[^',#]+#[^',#]+#[^',]+'"},
    };
    for (const auto& f : forms)
        EXPECT_TRUE(QRegularExpression(QString::fromUtf8(f.pattern)).match(text).hasMatch()) << f.what;
}

TEST_F(DDFileGenTest, PlainTableTextFilesLoadWithLoadTextToDB)
{
    ZEL_SITE_DB(site, test::DbEngine::SQLite, 1);
    DDGenOptions o;
    o.bills = 200;
    const DDStoreDay day = generateStoreDay(QStringLiteral("003"), o);
    const QStringList paths = writeStoreDay(day, folder(QStringLiteral("out")));
    ConnectionPtr hq, store;
    ASSERT_TRUE(ConnectADO(site.hqConnStr(), hq));
    ASSERT_TRUE(ConnectADO(site.storeConnStr(0), store));
    long count = -1;
    ASSERT_TRUE(LoadTextToDB(paths[1], QStringLiteral("MatOrder"), hq, count)) << services.rec.boxes.size();
    EXPECT_EQ(count, day.matOrder.rows.size());
    EXPECT_EQ(
        scalar(*hq, QStringLiteral("SELECT count(*) FROM MatOrder WHERE StoreID = '003' AND OrderDate = "
                                   "'2024/03/02'")),
        QString::number(day.matOrder.rows.size()));
    count = -1;
    ASSERT_TRUE(LoadTextToDB(paths[2], QStringLiteral("CUST"), store, count));
    EXPECT_EQ(count, day.customers.rows.size());
    EXPECT_EQ(scalar(*store, QStringLiteral("SELECT EMail FROM CUST WHERE EMail LIKE 'o%'")),
              QStringLiteral("o'neil@example.com"));
}

// From a handful of rows to tens of thousands per store-day, every size reads cleanly.
TEST_F(DDFileGenTest, SizesFromAFewRowsToTensOfThousands)
{
    const struct
    {
        int bills;
        qint64 minRows, maxRows;
    } sizes[] = {{0, 10, 60}, {1, 15, 70}, {5000, 20000, 60000}};
    for (const auto& s : sizes) {
        DDGenOptions o;
        o.bills = s.bills;
        const DDStoreDay day = generateStoreDay(QStringLiteral("001"), o);
        EXPECT_GE(day.rowCount(), s.minRows) << s.bills;
        EXPECT_LE(day.rowCount(), s.maxRows) << s.bills;
        const ReadFile f = readTableCsv(day.files.first().lines);
        EXPECT_TRUE(f.problems.isEmpty()) << s.bills;
        qint64 rows = 0;
        for (const ReadSection& sec : f.sections)
            rows += sec.rows.size();
        EXPECT_EQ(rows, day.rowCount()) << s.bills;
    }
}

// Each fault sits on the line the generator reports, is the only line the reader refuses, and
// leaves the rest of the file as it would be without it.
TEST_F(DDFileGenTest, FaultsSitWhereReported)
{
    DDGenOptions clean;
    clean.bills = 60;
    const QStringList cleanLines = generateStoreDay(QStringLiteral("001"), clean).files.first().lines;

    struct Case
    {
        const char* name;
        std::function<void(DDGenOptions&)> set;
        std::function<int(const DDFaultLines&)> line;
        QString problem; // what the reader says about that line
    };
    const Case cases[] = {
        {"bad literal", [](DDGenOptions& o) { o.badLiteralLine = 50; },
         [](const DDFaultLines& f) { return f.badLiteral; }, QStringLiteral("literal")},
        {"comma in text", [](DDGenOptions& o) { o.commaInText = true; },
         [](const DDFaultLines& f) { return f.commaInText; }, QStringLiteral("field count 17 of 16")},
        {"empty line", [](DDGenOptions& o) { o.emptyValueLine = true; },
         [](const DDFaultLines& f) { return f.emptyLine; }, QStringLiteral("empty line")},
        {"section at end", [](DDGenOptions& o) { o.sectionAtEof = true; },
         [](const DDFaultLines& f) { return f.sectionAtEof; }, QStringLiteral("section at end of file")},
        {"injected value", [](DDGenOptions& o) { o.injection = true; },
         [](const DDFaultLines& f) { return f.injectionValue; }, QStringLiteral("literal")},
        {"injected table", [](DDGenOptions& o) { o.injection = true; },
         [](const DDFaultLines& f) { return f.injectionTable; }, QStringLiteral("table name")},
        {"injected column", [](DDGenOptions& o) { o.injection = true; },
         [](const DDFaultLines& f) { return f.injectionColumn; }, QStringLiteral("column name")},
    };
    for (const Case& c : cases) {
        DDGenOptions o = clean;
        c.set(o);
        const DDStoreDay day = generateStoreDay(QStringLiteral("001"), o);
        const DDFile& dd = day.files.first();
        const int line = c.line(day.faults);
        ASSERT_GT(line, 0) << c.name;
        const ReadFile f = readTableCsv(dd.lines);
        EXPECT_EQ(f.problems.value(line), c.problem) << c.name << " at " << line;
        if (!o.injection) {
            EXPECT_EQ(f.problems.size(), 1) << c.name;
        }
        // Only the fault's own lines differ from the clean file.
        int differing = 0;
        for (int i = 0, j = 0; i < cleanLines.size() && j < dd.lines.size(); ++i, ++j) {
            if (o.emptyValueLine && j + 1 == line)
                ++j;
            differing += cleanLines[i] != dd.lines[j];
        }
        EXPECT_EQ(differing, o.injection ? 2 : (o.emptyValueLine || o.sectionAtEof ? 0 : 1)) << c.name;
    }
    // The bad literal goes on the first value line at or after the line asked for: line 2 is the
    // first column line, so the closing row on line 3 gets it.
    DDGenOptions o = clean;
    o.badLiteralLine = 2;
    EXPECT_EQ(generateStoreDay(QStringLiteral("001"), o).faults.badLiteral, 3);
    // The injection that only looks like one is a proper text literal and loads as text.
    o = clean;
    o.injection = true;
    const ReadFile f = readTableCsv(generateStoreDay(QStringLiteral("001"), o).files.first().lines);
    bool found = false;
    for (const ReadSection& s : f.sections)
        if (s.table == QLatin1String("PO_I"))
            found = s.rows.first().second.at(1) == QStringLiteral("'Robert''); DROP TABLE STORE; --'");
    EXPECT_TRUE(found);
}

TEST_F(DDFileGenTest, TruncatedLastLineHasNoLineEnd)
{
    DDGenOptions o;
    o.bills = 20;
    o.truncateLastLine = true;
    const DDStoreDay day = generateStoreDay(QStringLiteral("001"), o);
    const QString path = writeStoreDay(day, folder(QStringLiteral("out"))).first();
    const QByteArray bytes = fileBytes(path);
    EXPECT_FALSE(bytes.endsWith("\n"));
    const QStringList lines = readAnsiLines(path);
    EXPECT_EQ(day.faults.truncated, lines.size());
    const ReadFile f = readTableCsv(lines);
    EXPECT_EQ(f.problems.keys(), QList<int>{int(lines.size())});
}

TEST_F(DDFileGenTest, MenuFileLoadsIntoTheStoreMenuTables)
{
    ZEL_SITE_DB(site, test::DbEngine::SQLite, 1);
    DDGenOptions o;
    o.bills = 1;
    o.menuFile = true;
    const DDStoreDay day = generateStoreDay(QStringLiteral("001"), o);
    const ReadFile f = readTableCsv(day.files.last().lines);
    ASSERT_TRUE(f.problems.isEmpty());
    Connection hq, store;
    hq.setConnectionString(site.hqConnStr());
    store.setConnectionString(site.storeConnStr(0));
    hq.Open();
    store.Open();
    const QMap<QString, int> counts = loadSections(f, hq, store);
    EXPECT_EQ(counts.value(QStringLiteral("MENUITEM")), ddCatalogue().size());
    EXPECT_EQ(scalar(store,
                     QStringLiteral("SELECT count(*) FROM xxCODE WHERE CodeType = 'PayType' AND Code = '3'")),
              QStringLiteral("0"));
    EXPECT_EQ(scalar(store, QStringLiteral("SELECT Price1Cap FROM MENUTYPE WHERE TypeNo = 3")),
              QStringLiteral("中杯"));
}
