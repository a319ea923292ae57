// Store-day aggregation speed: CalcSales over store-days of 1k to 55k bill lines on PostgreSQL,
// beside a reference measured in the same process on the same store-day: the summary steps'
// own grouped queries (as CalcSales sends them when it reads the store-day step by step) run
// alone, and the summary rows written with one COPY per table, in one transaction. Each store-day
// is aggregated step by step first (untimed): the rows of the timed run must equal its rows,
// table by table, or the benchmark fails. Prints milliseconds and statements per store-day and,
// per size, the medians of the store-days measured.
//
// Usage: ZEL_TEST_PG='host=127.0.0.1 port=5432 user=postgres password=...' bench_calcsales [days] [bills...]
// days: store-days measured per size (default 3, after one warm-up day); bills: bills per
// store-day, one size each (default 260 915 2870 14360: about 1k, 3.5k, 11k and 55k bill lines).
// With BENCH_TRACE set, the store queries of each timed run are run once more and timed one by one
// (with BENCH_EXPLAIN also, the plan of the store-day's combined statement). With BENCH_KEEP set,
// the databases are kept (their names are printed) for a look at them afterwards.
// The store-days come from the store daily file generator (tools/lib/DDFileGen.h, fixed seed); the
// benchmark makes its own headquarters and store databases from sql/ and drops them at the end.
#include "BenchPg.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "hqdata/bmCalcZELData.h"
#include "platform/AdoConnection.h"
#include "tools/lib/DDFileGen.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <libpq-fe.h>

using namespace zel;
using namespace zel::bench;

namespace {



// COPY ... TO STDOUT of a query on a separate libpq connection: the rows as COPY text.
QByteArray copyOut(const QString& conninfo, const QString& query)
{
    QByteArray out;
    PGconn* c = PQconnectdb(conninfo.toUtf8().constData());
    PGresult* r = PQexec(c, ("COPY (" + query + ") TO STDOUT").toUtf8().constData());
    if (PQresultStatus(r) == PGRES_COPY_OUT) {
        char* buf = nullptr;
        int n;
        while ((n = PQgetCopyData(c, &buf, 0)) > 0) {
            out.append(buf, n);
            PQfreemem(buf);
        }
    } else {
        std::fprintf(stderr, "copy out: %s\n", PQerrorMessage(c));
    }
    PQclear(r);
    while ((r = PQgetResult(c)))
        PQclear(r);
    PQfinish(c);
    return out;
}

// COPY ... FROM STDIN on the connection's own libpq handle. Throws on failure.
void copyIn(Connection& cnn, const QString& table, const QStringList& cols, const QByteArray& data)
{
    PGconn* c = cnn.pgHandle();
    PGresult* r = PQexec(c, ("COPY " + table + " (" + cols.join(',') + ") FROM STDIN").toUtf8().constData());
    const bool started = PQresultStatus(r) == PGRES_COPY_IN;
    PQclear(r);
    if (!started)
        throw Error(QStringLiteral("COPY refused: ") + QString::fromUtf8(PQerrorMessage(c)));
    if (!data.isEmpty())
        PQputCopyData(c, data.constData(), int(data.size()));
    PQputCopyEnd(c, nullptr);
    bool ok = true;
    while ((r = PQgetResult(c))) {
        ok = ok && PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
    }
    if (!ok)
        throw Error(QStringLiteral("COPY failed: ") + QString::fromUtf8(PQerrorMessage(c)));
}

// A field of the generator's value lines as one SQL literal: an empty field is NULL and a text
// between "#" marks becomes a text literal, as the store-day loader reads them.
QString literal(const QString& field)
{
    const QString f = field.trimmed();
    if (f.isEmpty())
        return QStringLiteral("NULL");
    if (f.size() >= 2 && f.startsWith(QLatin1Char('#')) && f.endsWith(QLatin1Char('#')))
        return QLatin1Char('\'') + f.mid(1, f.size() - 2).replace(QLatin1Char('\''), QLatin1String("''")) +
               QLatin1Char('\'');
    return f;
}

void insertSection(Connection& cnn, const tools::DDSection& s)
{
    const QString head = QStringLiteral("INSERT INTO ") + s.table + QStringLiteral(" (") +
                         s.columns.join(',') + QStringLiteral(") VALUES ");
    for (qsizetype at = 0; at < s.rows.size(); at += 500) {
        QStringList tuples;
        for (qsizetype i = at; i < std::min(s.rows.size(), at + 500); ++i) {
            QStringList lits;
            for (const QString& f : s.rows.at(i))
                lits << literal(f);
            tuples << QLatin1Char('(') + lits.join(',') + QLatin1Char(')');
        }
        cnn.Execute(head + tuples.join(','));
    }
}

const tools::DDSection* section(const QVector<tools::DDSection>& list, const QString& table)
{
    for (const tools::DDSection& s : list)
        if (s.table.compare(table, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

const QStringList kSummaryTables = {"DSALES", "KPTYPESUM", "ORDERSUM",  "OTHERSUM",
                                    "PAYSUM", "POSSUM",    "RPTTIMESUM"};

struct DayResult
{
    double ms = 0;
    qint64 statements = 0;
    qint64 storeQueries = 0;
    double refMs = 0;
    qint64 refStatements = 0;
    qint64 lines = 0;
    qint64 rows = 0;
};

// The rows of the store-day in every summary table as sorted COPY text lines, and their count.
QMap<QString, QByteArray> summaryRows(const QString& info, const QMap<QString, QStringList>& columns,
                                      const QString& storeID, const QString& day, qint64* count)
{
    QMap<QString, QByteArray> data;
    for (const QString& tbl : kSummaryTables) {
        QByteArray text =
            copyOut(info, QStringLiteral("SELECT ") + columns[tbl].join(',') + QStringLiteral(" FROM ") +
                              tbl + QStringLiteral(" WHERE StoreID = '") + storeID +
                              QStringLiteral("' AND OPDate = '") + day + QStringLiteral("'"));
        QList<QByteArray> lines = text.split('\n');
        lines.removeAll(QByteArray());
        std::sort(lines.begin(), lines.end());
        if (count)
            *count += lines.size();
        data[tbl] = lines.isEmpty() ? QByteArray() : lines.join('\n') + '\n';
    }
    return data;
}

double loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').value(0).toDouble() : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString server = qEnvironmentVariable("ZEL_TEST_PG");
    if (server.isEmpty()) {
        std::fprintf(stderr, "ZEL_TEST_PG is not set (source /tmp/zel-pg-env.sh)\n");
        return 2;
    }
    const int days = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    QVector<int> billSizes;
    for (int a = 2; a < argc; ++a)
        billSizes << std::max(1, atoi(argv[a]));
    if (billSizes.isEmpty())
        billSizes = {260, 915, 2870, 14360};

    QTemporaryDir logs;
    gErrFile = logs.filePath(QStringLiteral("err.log"));
    gLogFile = logs.filePath(QStringLiteral("run.log"));
    gUserID = QStringLiteral("bench");

    const QString tag = QString::number(QCoreApplication::applicationPid());
    const QString hqName = QStringLiteral("calcbench_hq_") + tag;
    const QString stName = QStringLiteral("calcbench_st_") + tag;
    const QString admin = server + QStringLiteral(" dbname=postgres");
    for (const QString& db : {hqName, stName})
        if (!pgRun(admin, QStringLiteral("CREATE DATABASE ") + db +
                              QStringLiteral(" ENCODING 'UTF8' TEMPLATE template0")))
            return 1;
    const auto cleanup = [&] {
        if (qEnvironmentVariableIsSet("BENCH_KEEP")) {
            std::printf("kept databases %s and %s\n", qPrintable(hqName), qPrintable(stName));
            return;
        }
        for (const QString& db : {hqName, stName})
            pgRun(admin, QStringLiteral("DROP DATABASE IF EXISTS ") + db + QStringLiteral(" WITH (FORCE)"));
    };
    const QString psql = QFile::exists(QStringLiteral("/usr/lib/postgresql/15/bin/psql"))
                             ? QStringLiteral("/usr/lib/postgresql/15/bin/psql")
                             : QStringLiteral("psql");
    const QString scripts = QStringLiteral(ZEL_SOURCE_DIR "/sql/");
    for (const auto& [db, script] : {std::pair{hqName, QStringLiteral("genZELTable.sql")},
                                     std::pair{stName, QStringLiteral("genTable.sql")}}) {
        QProcess p;
        p.start(psql, {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-d"),
                       server + QStringLiteral(" dbname=") + db, QStringLiteral("-f"), scripts + script});
        p.waitForFinished(120000);
        if (p.exitCode() != 0) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(script), p.readAllStandardError().constData());
            cleanup();
            return 1;
        }
    }
    const QString ado =
        QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=%1;PORT=%2;DATABASE=%3;UID=%4;PWD=%5")
            .arg(attr(server, "host", "127.0.0.1"), attr(server, "port", "5432"), "%1",
                 attr(server, "user", "postgres"), attr(server, "password", ""));
    int rc = 0;
    try {
        ConnectionPtr hq, store;
        if (!ConnectADO(ado.arg(hqName), hq) || !ConnectADO(ado.arg(stName), store))
            throw Error(QStringLiteral("cannot connect"));
        gCnn = hq;
        SetDBType(hq);
        gCalcDeductPoint = QStringLiteral("Y");

        // The store-days of every size, loaded into the store database (and the bills into the
        // headquarters one); the first of each size warms the caches.
        const QString storeID = QStringLiteral("S001");
        struct Size
        {
            int bills;
            QVector<QDate> dates;
            QVector<qint64> lines;
        };
        QVector<Size> sizes;
        QDate next(2024, 3, 1);
        for (int bills : billSizes) {
            Size size{bills, {}, {}};
            for (int d = 0; d < days + 1; ++d) {
                tools::DDGenOptions o;
                o.opDate = next;
                next = next.addDays(1);
                o.bills = bills;
                const tools::DDStoreDay day = tools::generateStoreDay(storeID, o);
                for (const char* t : {"OCHECK", "ORDERI", "ORDERH", "M_CHECK"})
                    if (const tools::DDSection* s = section(day.sections, QLatin1String(t)))
                        insertSection(*store, *s);
                insertSection(*hq, *section(day.sections, QStringLiteral("OCHECK")));
                if (sizes.isEmpty() && d == 0)
                    for (const char* t : {"RPTTIMESET", "xxCODE"})
                        if (const tools::DDSection* s = section(day.menu, QLatin1String(t)))
                            insertSection(*store, *s);
                size.dates << o.opDate;
                size.lines << section(day.sections, QStringLiteral("ORDERI"))->rows.size();
            }
            sizes << size;
        }
        store->Execute(QStringLiteral("ANALYZE"));
        hq->Execute(QStringLiteral("ANALYZE"));

        // Reference tables: the summary tables' columns, without RNo and the time stamps.
        QMap<QString, QStringList> columns;
        for (const QString& t : kSummaryTables) {
            QStringList cols = hq->tableColumns(t);
            cols.removeIf([](const QString& c) {
                return c.compare(QLatin1String("rno"), Qt::CaseInsensitive) == 0 ||
                       c.compare(QLatin1String("filedate"), Qt::CaseInsensitive) == 0 ||
                       c.compare(QLatin1String("upddate"), Qt::CaseInsensitive) == 0;
            });
            columns[t] = cols;
            hq->Execute(QStringLiteral("CREATE TABLE ref_") + t + QStringLiteral(" (LIKE ") + t +
                        QStringLiteral(" INCLUDING DEFAULTS)"));
        }
        const QString hqInfo = server + QStringLiteral(" dbname=") + hqName;

        QStringList summary;
        for (const Size& size : sizes) {
            QVector<DayResult> results;
            for (int d = 0; d < size.dates.size(); ++d) {
                const QString day = size.dates[d].toString(QStringLiteral("yyyy/MM/dd"));
                CalcCounters& k = calcCounters();
                QString msg;

                // The store-day step by step: the reference's queries and rows (not timed).
                QStringList queries;
                k.stepByStep = true;
                k.storeQueryLog = &queries;
                const bool stepsOk = CalcSales(storeID, day, hq, store, msg);
                k.storeQueryLog = nullptr;
                k.stepByStep = false;
                if (!stepsOk)
                    throw Error(QStringLiteral("CalcSales step by step failed: ") + msg);
                const QMap<QString, QByteArray> stepRows =
                    summaryRows(hqInfo, columns, storeID, day, nullptr);

                const CalcCounters before = k;
                QStringList mine;
                k.storeQueryLog = &mine;
                QElapsedTimer t;
                t.start();
                const bool ok = CalcSales(storeID, day, hq, store, msg);
                const double ms = t.nsecsElapsed() / 1e6;
                k.storeQueryLog = nullptr;
                if (qEnvironmentVariableIsSet("BENCH_TRACE"))
                    for (const QString& q : mine) {
                        QElapsedTimer qt;
                        qt.start();
                        store->OpenRecordset(q);
                        std::printf("  %7.1f ms  %s\n", qt.nsecsElapsed() / 1e6, qPrintable(q.left(100)));
                        if (q.startsWith(QLatin1String("WITH")) &&
                            qEnvironmentVariableIsSet("BENCH_EXPLAIN")) {
                            RecordsetPtr e = store->OpenRecordset(QStringLiteral("EXPLAIN ANALYZE ") + q);
                            for (; !e->EOF_(); e->MoveNext())
                                std::printf("%s\n", qPrintable(e->value(0).toString()));
                        }
                    }
                if (!ok)
                    throw Error(QStringLiteral("CalcSales failed: ") + msg);
                DayResult r;
                r.ms = ms;
                r.storeQueries = k.storeQueries - before.storeQueries;
                r.statements = r.storeQueries + (k.hqStatements - before.hqStatements) +
                               4 * (k.writerCalls - before.writerCalls);
                r.lines = size.lines[d];
                const QMap<QString, QByteArray> data = summaryRows(hqInfo, columns, storeID, day, &r.rows);
                for (const QString& tbl : kSummaryTables)
                    if (data[tbl] != stepRows[tbl]) {
                        std::fprintf(stderr,
                                     "%s %s: rows differ from the step-by-step aggregation\n--- steps\n%s"
                                     "--- CalcSales\n%s",
                                     qPrintable(day), qPrintable(tbl), stepRows[tbl].constData(),
                                     data[tbl].constData());
                        throw Error(QStringLiteral("rows differ"));
                    }
                for (const QString& tbl : kSummaryTables)
                    hq->Execute(QStringLiteral("TRUNCATE ref_") + tbl);

                // Reference: the steps' queries alone, the rows with one COPY per table.
                t.restart();
                for (const QString& q : queries)
                    store->OpenRecordset(q);
                hq->BeginTrans();
                for (const QString& tbl : kSummaryTables)
                    copyIn(*hq, QStringLiteral("ref_") + tbl, columns[tbl], data[tbl]);
                hq->CommitTrans();
                r.refMs = t.nsecsElapsed() / 1e6;
                r.refStatements = queries.size() + 2 + kSummaryTables.size();
                if (d > 0)
                    results << r;
                std::printf("%s  lines %6lld  rows %5lld  CalcSales %8.1f ms %4lld statements (%lld store "
                            "queries)  reference %8.1f ms %3lld statements  ratio %.2f  load %.1f%s\n",
                            qPrintable(day), r.lines, r.rows, r.ms, r.statements, r.storeQueries, r.refMs,
                            r.refStatements, r.ms / r.refMs, loadAverage(),
                            d == 0 ? "  (warm-up, not counted)" : "");
                std::fflush(stdout);
            }
            QVector<double> ms, ref, lines;
            for (const DayResult& r : results) {
                ms << r.ms;
                ref << r.refMs;
                lines << double(r.lines);
            }
            summary << QString::asprintf(
                "%6.0f bill lines (%d bills): CalcSales %8.1f ms, reference %8.1f ms, "
                "ratio %.2f (target <= 0.6); same rows as step by step",
                median(lines), size.bills, median(ms), median(ref), median(ms) / median(ref));
        }
        std::printf("\nmedians of %d store-days per size, load %.1f:\n", days, loadAverage());
        for (const QString& line : summary)
            std::printf("%s\n", qPrintable(line));
        hq.reset();
        store.reset();
        gCnn.reset();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        rc = 1;
    }
    cleanup();
    return rc;
}
