// LoadTextToDB speed: 100,000 lines of a sales table text file loaded into PostgreSQL (COPY
// through the connection's libpq handle) and into a SQLite file (one prepared statement, each row
// bound and written as its line is read, 50,000 rows to a transaction), beside `psql \copy` of the
// same rows into the same PostgreSQL table and `sqlite3 .import --csv` of them into a table of the
// same columns in the same SQLite file. The sqlite3 shell imports in one transaction through one
// prepared statement with every value bound as text; both tables are plain row-id tables without
// an index, and the shell runs with the journal mode and synchronous setting that the program's
// connection has (printed and checked). Then a file whose line 60,000 the database refuses: the
// rows before it stay and the report names the line.
//
// Usage: ZEL_TEST_PG='host=127.0.0.1 port=5432 user=postgres password=...' bench_loadtext [lines] [runs]
// The benchmark makes its own database (dropped at the end) and a temporary SQLite file.
#include "BenchPg.h"
#include "foundation/basADODB.h"
#include "foundation/basTableText.h"
#include "platform/SystemServices.h"
#include "platform/TextFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <libpq-fe.h>

using namespace zel;
using namespace zel::bench;

namespace {



const char* const kColumns = "StoreID,OPDate,SaleNo,ItemName,Qty,Price,Amount,Discount,Remark";

// One sales row as table text (SQL literals) and as CSV for psql.
struct Row
{
    QString text;
    QString csv;
};

Row makeRow(int i, QRandomGenerator& rng)
{
    static const QStringList items = {"牛肉麵（大）", "滷肉飯", "珍珠奶茶 L", "雞排 (辣)", "小籠包 8 入",
                                      "酸辣湯",       "蔥油餅", "紅茶 M",     "排骨便當",  "水餃 10 顆"};
    static const QStringList remarks = {"加辣",      "少冰, 半糖",           "外帶",
                                        "會員 #A12", "客訴：湯太鹹,,已補償", "it's ok"};
    const QString store = QStringLiteral("S%1").arg(1 + rng.bounded(120), 3, 10, QLatin1Char('0'));
    const QString date = QStringLiteral("2024/%1/%2 %3:%4:%5")
                             .arg(1 + rng.bounded(12), 2, 10, QLatin1Char('0'))
                             .arg(1 + rng.bounded(28), 2, 10, QLatin1Char('0'))
                             .arg(10 + rng.bounded(12), 2, 10, QLatin1Char('0'))
                             .arg(rng.bounded(60), 2, 10, QLatin1Char('0'))
                             .arg(rng.bounded(60), 2, 10, QLatin1Char('0'));
    const QString item = items[rng.bounded(items.size())];
    const int qty = 1 + rng.bounded(9);
    const int cents = 3000 + rng.bounded(30000);
    const QString price = QString::number(cents / 100.0, 'f', 2);
    const QString amount = QString::number(qty * cents / 100.0, 'f', 2);
    const bool hasDiscount = rng.bounded(4) == 0;
    const QString discount = hasDiscount ? QString::number(rng.bounded(5000) / 100.0, 'f', 2) : QString();
    const bool hasRemark = rng.bounded(5) == 0;
    const QString remark = hasRemark ? remarks[rng.bounded(remarks.size())] : QString();

    auto lit = [](const QString& s) {
        return QLatin1Char('\'') + QString(s).replace(u'\'', QLatin1String("''")) + u'\'';
    };
    auto csvq = [](const QString& s) {
        return QLatin1Char('"') + QString(s).replace(u'"', QLatin1String("\"\"")) + u'"';
    };
    Row r;
    r.text = QStringList{lit(store),
                         lit(date),
                         QString::number(i),
                         lit(item),
                         QString::number(qty),
                         price,
                         amount,
                         discount,
                         hasRemark ? lit(remark) : QString()}
                 .join(u',');
    r.csv = QStringList{store,
                        date,
                        QString::number(i),
                        csvq(item),
                        QString::number(qty),
                        price,
                        amount,
                        discount,
                        hasRemark ? csvq(remark) : QString()}
                .join(u',');
    return r;
}


} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const int runs = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 3;
    const QString server = qEnvironmentVariable("ZEL_TEST_PG");
    if (server.isEmpty()) {
        std::fprintf(stderr, "ZEL_TEST_PG is not set\n");
        return 2;
    }
    ScopedRecordingServices services; // error boxes are recorded, not shown
    QTemporaryDir dir;
    const QString dbName = QStringLiteral("zel_bench_loadtext_%1").arg(QCoreApplication::applicationPid());
    const QString adminInfo = server + QStringLiteral(" dbname=postgres");
    const QString dbInfo = server + QStringLiteral(" dbname=") + dbName;
    if (!pgRun(adminInfo,
               QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(dbName)))
        return 1;

    // The files: table text (CP950, CR LF) and the same rows as UTF-8 CSV for psql.
    QRandomGenerator rng(20240105);
    QStringList text{QString::fromLatin1(kColumns)};
    QString csv;
    for (int i = 1; i <= lines; ++i) {
        const Row r = makeRow(i, rng);
        text << r.text;
        csv += r.csv + QLatin1Char('\n');
    }
    const QString textFile = dir.filePath(QStringLiteral("SALES.TXT"));
    writeAnsiText(textFile, text.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    const QString csvFile = dir.filePath(QStringLiteral("sales.csv"));
    {
        QFile f(csvFile);
        f.open(QIODevice::WriteOnly);
        f.write(csv.toUtf8());
    }
    // Line 60,000 of this file has no quantity, which the table refuses (NOT NULL).
    const int badLine = qMin(60000, lines);
    QStringList bad = text;
    bad[badLine - 1] = bad[badLine - 1].replace(
        QRegularExpression(QStringLiteral(",(\\d+),(\\d+\\.\\d\\d),")), QStringLiteral(",,\\2,"));
    const QString badFile = dir.filePath(QStringLiteral("SALES_BAD.TXT"));
    writeAnsiText(badFile, bad.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));

    const QString pgCnnStr =
        QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=%1;PORT=%2;DATABASE=%3;UID=%4;PWD=%5")
            .arg(attr(server, "host", "127.0.0.1"), attr(server, "port", "5432"), dbName,
                 attr(server, "user", "postgres"), attr(server, "password", ""));
    ConnectionPtr pg;
    ConnectionPtr lite;
    int rc = 0;
    QFile(dir.filePath("bench.mdb")).open(QIODevice::WriteOnly); // an empty file: an empty database
    if (!ConnectADO(pgCnnStr, pg) ||
        !ConnectADO(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
                        dir.filePath("bench.mdb"),
                    lite)) {
        std::fprintf(stderr, "cannot connect\n");
        rc = 1;
    } else {
        pg->Execute(QStringLiteral(
            "CREATE TABLE sales (RNo serial PRIMARY KEY, StoreID varchar(10), OPDate timestamp,"
            " SaleNo integer, ItemName varchar(40), Qty integer NOT NULL, Price numeric(10,2),"
            " Amount numeric(12,2), Discount numeric(10,2), Remark varchar(60))"));
        lite->Execute(QStringLiteral(
            "CREATE TABLE sales (RNo INTEGER PRIMARY KEY, StoreID varchar(10), OPDate DATETIME,"
            " SaleNo integer, ItemName varchar(40), Qty integer NOT NULL, Price numeric(10,2),"
            " Amount numeric(12,2), Discount numeric(10,2), Remark varchar(60))"));
        // The reference's table: the same columns but RNo, which is SQLite's own row number in
        // both (the CSV has no field for it).
        lite->Execute(QStringLiteral(
            "CREATE TABLE sales_import (StoreID varchar(10), OPDate DATETIME,"
            " SaleNo integer, ItemName varchar(40), Qty integer NOT NULL, Price numeric(10,2),"
            " Amount numeric(12,2), Discount numeric(10,2), Remark varchar(60))"));
        // The reference must write under the settings the program's connection writes under.
        auto settings = [](const QString& journal, const QString& sync) {
            return QStringLiteral("journal_mode=%1 synchronous=%2").arg(journal.toLower(), sync);
        };
        const QString ours = settings(lite->OpenRecordset(QStringLiteral("PRAGMA journal_mode"))->value(0).toString(),
                                      lite->OpenRecordset(QStringLiteral("PRAGMA synchronous"))->value(0).toString());
        QProcess shell;
        shell.start(QStringLiteral("/usr/bin/sqlite3"),
                    {dir.filePath("bench.mdb"), QStringLiteral("PRAGMA journal_mode"),
                     QStringLiteral("PRAGMA synchronous")});
        shell.waitForFinished(-1);
        const QStringList shellOut =
            QString::fromUtf8(shell.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QString theirs =
            shellOut.size() == 2 ? settings(shellOut[0].trimmed(), shellOut[1].trimmed()) : QStringLiteral("?");
        std::printf("SQLite: LoadTextToDB's connection %s, sqlite3 shell %s\n", ours.toUtf8().constData(),
                    theirs.toUtf8().constData());
        QVector<double> tPg, tLite, tPsql, tImport;
        bool allOk = ours == theirs;
        for (int run = 0; run < runs; ++run) {
            long n = 0;
            pg->Execute(QStringLiteral("TRUNCATE sales"));
            QElapsedTimer t;
            t.start();
            allOk &= LoadTextToDB(textFile, QStringLiteral("sales"), pg, n) && n == lines;
            tPg << t.nsecsElapsed() / 1e9;

            lite->Execute(QStringLiteral("DELETE FROM sales"));
            t.start();
            allOk &= LoadTextToDB(textFile, QStringLiteral("sales"), lite, n) && n == lines;
            tLite << t.nsecsElapsed() / 1e9;

            lite->Execute(QStringLiteral("DELETE FROM sales_import"));
            QProcess sqlite;
            t.start();
            sqlite.start(QStringLiteral("/usr/bin/sqlite3"),
                         {dir.filePath("bench.mdb"),
                          QStringLiteral(".import --csv '%1' sales_import").arg(csvFile)});
            sqlite.waitForFinished(-1);
            tImport << t.nsecsElapsed() / 1e9;
            const QByteArray importErr = sqlite.readAllStandardError();
            if (sqlite.exitCode() != 0 || !importErr.isEmpty()) {
                std::fprintf(stderr, "sqlite3: %s\n", importErr.constData());
                allOk = false;
            }

            pg->Execute(QStringLiteral("TRUNCATE sales"));
            QProcess psql;
            t.start();
            psql.start(
                QStringLiteral("/usr/bin/psql"),
                {dbInfo, QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                 QStringLiteral("-c"),
                 QStringLiteral("\\copy sales (%1) FROM '%2' WITH (FORMAT csv)").arg(kColumns, csvFile)});
            psql.waitForFinished(-1);
            tPsql << t.nsecsElapsed() / 1e9;
            if (psql.exitCode() != 0) {
                std::fprintf(stderr, "psql: %s\n", psql.readAllStandardError().constData());
                allOk = false;
            }
        }
        RecordsetPtr rs = pg->OpenRecordset(QStringLiteral("SELECT count(*) FROM sales"));
        allOk &= rs->value(0).toLongLong() == lines;

        std::printf("%d lines, %d runs (median; best in brackets), rows per second:\n", lines, runs);
        auto show = [lines](const char* name, const QVector<double>& t) {
            const double best = *std::min_element(t.begin(), t.end());
            std::printf("  %-40s %9.0f  (%9.0f)   %.3f s\n", name, lines / median(t), lines / best,
                        median(t));
        };
        show("LoadTextToDB -> PostgreSQL (COPY)", tPg);
        show("psql \\copy (CSV) -> PostgreSQL", tPsql);
        show("LoadTextToDB -> SQLite (prepared)", tLite);
        show("sqlite3 .import (CSV) -> SQLite", tImport);
        std::printf("  LoadTextToDB / psql \\copy: %.2f (median)\n", median(tPsql) / median(tPg));
        std::printf("  LoadTextToDB / sqlite3 .import: %.2f (median)\n", median(tImport) / median(tLite));
        rs = lite->OpenRecordset(QStringLiteral("SELECT count(*) FROM sales_import"));
        allOk &= rs->value(0).toLongLong() == lines;

        // The refused line.
        pg->Execute(QStringLiteral("TRUNCATE sales"));
        long n = -1;
        QElapsedTimer t;
        t.start();
        const bool loaded = LoadTextToDB(badFile, QStringLiteral("sales"), pg, n);
        const double tBad = t.nsecsElapsed() / 1e9;
        rs = pg->OpenRecordset(QStringLiteral("SELECT count(*) FROM sales"));
        const qlonglong kept = rs->value(0).toLongLong();
        const QString box = services.rec.boxes.isEmpty() ? QString() : services.rec.boxes.constLast().text;
        std::printf(
            "refused line %d (PostgreSQL): result %s, count %ld, rows kept %lld (expected %d), %.3f s\n",
            badLine, loaded ? "True" : "False", n, kept, badLine - 2, tBad);
        std::printf("  report: %s\n", box.simplified().toUtf8().constData());
        allOk &= !loaded && kept == badLine - 2 && box.contains(QStringLiteral("Line %1 ").arg(badLine));

        lite->Execute(QStringLiteral("DELETE FROM sales"));
        const bool loadedLite = LoadTextToDB(badFile, QStringLiteral("sales"), lite, n);
        rs = lite->OpenRecordset(QStringLiteral("SELECT count(*) FROM sales"));
        std::printf("refused line %d (SQLite): result %s, rows kept %lld\n", badLine,
                    loadedLite ? "True" : "False", rs->value(0).toLongLong());
        allOk &= !loadedLite && rs->value(0).toLongLong() == badLine - 2;
        rc = allOk ? 0 : 1;
        if (!allOk)
            std::printf("CHECK FAILED\n");
    }
    pg.reset();
    lite.reset();
    pgRun(adminInfo, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(dbName));
    return rc;
}
