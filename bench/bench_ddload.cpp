// Store daily file loading speed: every daily file of an exchange folder through the loader
// window's own code (listing order, claim, load into the headquarters and the store database,
// filing), timed from the first claim to the last filing, beside the machine's limit for the same
// rows: COPY FROM STDIN of every row the files bring, into copies of the same tables of both
// databases, the two databases side by side (each on a connection and thread of its own).
//
// Usage:
//   bench_ddload [--hq ADO --store ADO] [--runs N] [--ticket-share P] [--history] [--audit N]
//                [--trace file] [store-days] [bills]
// Without connection strings the benchmark makes its own PostgreSQL databases from sql/ on the
// server of ZEL_TEST_PG (source /tmp/zel-pg-env.sh) and drops them at the end; given ones must
// hold the headquarters and store tables and are written to. The store-days come from the store
// daily file generator (tools/lib/DDFileGen.h, fixed seed): one store, consecutive operating
// dates, each a transaction file and a customer file; each day's own tickets are numbered by the
// day (sold once, redeemed once, as on a site), so no ticket's audit history grows with the
// night. Every round (--runs, default 3) loads the night into emptied tables and then copies its
// rows as the reference (the order of the two sides alternates from round to round); the medians
// count. Options:
//   --ticket-share P   further ticket lines (sales, redemptions, conflicts, tickets sold and
//                      redeemed in one file), P percent of the value lines (the files' own: 0.19%)
//   --history          a year of the store's and the chain's records in DDLoadRow first (300
//                      stores, 365 days), as a site has them after a year of nights
//   --audit N          N rows of a year of audit history in xxAPLOG first (load runs and ticket
//                      rows of 300 stores)
//   --trace FILE       libpq's message trace of each connection (FILE.hq, FILE.store; the first
//                      round), for counting round trips
//   bench_ddload --ticket-shares [--audit N] [--runs N] [--keep NAME] [store-days] [bills]
//                      the ticket benchmark: the night at 0.2 %, 5 % and 19 % ticket lines, on an
//                      empty audit log and on one of N rows (default 1,000,000) with a year of
//                      records in DDLoadRow, the rounds of the six taken in turn; prints the
//                      rates and the cost of a ticket line (from the medians, and the median of
//                      each round's pair with the 0.2 % case of its log). With --keep the six sites stay on the
//                      server as databases NAME_t0_s_hq, NAME_t0_s_st ... NAME_t5_s_st, filled
//                      once and found again by the next run with the same NAME and N (drop them
//                      by hand when done)
//   bench_ddload --full-run ...   the full-run mode (bench/ddload_fullrun.cpp)
//   bench_ddload --make-site NAME STORES
//                                 makes a site on the server of ZEL_TEST_PG for the full-run mode
//                                 with --dir: databases NAME_hq and NAME_st1 .. NAME_stN from
//                                 sql/, the stores 001 .. N in STORE and the store system's row in
//                                 QZ_APSYS; prints the headquarters ADO connection string
//   bench_ddload --drop-site NAME STORES   drops them again
//   bench_ddload --fill-history --hq ADO [--store ADO]... [--audit N]
//                                 the history of --history and --audit in existing databases
#include "BenchPg.h"
#include "ddload/DDFileText.h"
#include "ddload/fmLoadDDFile.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "hqdata/fdZEL.h"
#include "platform/AdoConnection.h"
#include "platform/FlexGrid.h"
#include "platform/TextFile.h"
#include "tools/lib/DDFileGen.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QVector>
#include <algorithm>
#include <cstdio>
#include <libpq-fe.h>
#include <memory>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using namespace zel;
using namespace zel::bench;

int runFullLoad(int argc, char** argv);

// The full-run mode lives in its own source file; until that is built in, the mode says so.
__attribute__((weak)) int runFullLoad(int, char**)
{
    std::fprintf(stderr, "full-run mode not built\n");
    return 2;
}

namespace {



// libpq connection parameters of a PostgreSQL ADO connection string; empty for other kinds.
QString conninfoOf(const QString& ado)
{
    if (!ado.contains(QLatin1String("PostgreSQL"), Qt::CaseInsensitive))
        return QString();
    const auto a = Connection::parseConnectionString(ado);
    return QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 password=%5")
        .arg(a.value(QStringLiteral("SERVER"), QStringLiteral("127.0.0.1")),
             a.value(QStringLiteral("PORT"), QStringLiteral("5432")), a.value(QStringLiteral("DATABASE")),
             a.value(QStringLiteral("UID")), a.value(QStringLiteral("PWD")));
}

// A new database on the server (a libpq connection string of a superuser) with the tables of a
// creation script of sql/.
bool createDatabase(const QString& server, const QString& db, const QString& script)
{
    if (!pgRun(server + QStringLiteral(" dbname=postgres"),
               QStringLiteral("CREATE DATABASE ") + db +
                   QStringLiteral(" ENCODING 'UTF8' TEMPLATE template0")))
        return false;
    QProcess p;
    p.start(psqlProgram(), {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-d"),
                            server + QStringLiteral(" dbname=") + db, QStringLiteral("-f"),
                            QStringLiteral(ZEL_SOURCE_DIR "/sql/") + script});
    p.waitForFinished(120000);
    if (p.exitCode() != 0) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(script), p.readAllStandardError().constData());
        return false;
    }
    return true;
}

// The ADO connection string of a database on the server of ZEL_TEST_PG.
QString adoOf(const QString& server, const QString& db)
{
    return QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=%1;PORT=%2;DATABASE=%3;UID=%4;PWD=%5")
        .arg(attr(server, "host", "127.0.0.1"), attr(server, "port", "5432"), db,
             attr(server, "user", "postgres"), attr(server, "password", ""));
}

int siteMode(const QString& mode, const QString& name, int stores)
{
    const QString server = qEnvironmentVariable("ZEL_TEST_PG");
    if (server.isEmpty() || name.isEmpty() || stores < 1 || stores > 99) {
        std::fprintf(stderr, "bench_ddload %s NAME STORES: set ZEL_TEST_PG\n", qPrintable(mode));
        return 2;
    }
    const auto storeDb = [&](int i) { return name + QStringLiteral("_st") + QString::number(i); };
    if (mode == QLatin1String("--drop-site")) {
        bool ok = true;
        for (int i = 0; i <= stores; ++i)
            ok = pgRun(server + QStringLiteral(" dbname=postgres"),
                       QStringLiteral("DROP DATABASE IF EXISTS ") +
                           (i ? storeDb(i) : name + QStringLiteral("_hq")) +
                           QStringLiteral(" WITH (FORCE)")) &&
                 ok;
        return ok ? 0 : 1;
    }
    const QString hqDb = name + QStringLiteral("_hq");
    if (!createDatabase(server, hqDb, QStringLiteral("genZELTable.sql")))
        return 1;
    for (int i = 1; i <= stores; ++i)
        if (!createDatabase(server, storeDb(i), QStringLiteral("genTable.sql")))
            return 1;
    ConnectionPtr hq;
    if (!ConnectADO(adoOf(server, hqDb), hq))
        return 1;
    // The store system's connection template, its password enciphered as the setup tool keeps it.
    QString tpl = adoOf(server, QStringLiteral("[DBNAME]"));
    tpl = tpl.left(tpl.indexOf(QStringLiteral(";PWD=")));
    hq->Execute(QStringLiteral("INSERT INTO QZ_APSYS (APID, ADOCntStr, DBPWD) VALUES ('VK', %1, %2)")
                    .arg(QuotStr(tpl), QuotStr(Encrypt(attr(server, "password", ""), CipherKey()))));
    for (int i = 1; i <= stores; ++i)
        hq->Execute(QStringLiteral(
                        "INSERT INTO STORE (StoreID, CompNo, ZoneNo, ListNo, Remark) VALUES (%1, %2, '01', "
                        "%3, '')")
                        .arg(QuotStr(QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'))),
                             QuotStr(storeDb(i)), QString::number(i)));
    hq->Close();
    std::printf("%s\n", qPrintable(adoOf(server, hqDb)));
    return 0;
}

// ---- history: what a year of nights leaves in the record table and the audit log ---------------

constexpr int kChainStores = 300;
constexpr int kYearDays = 365;

// Runs statements on a database given by its libpq connection parameters; false after the first
// that fails (its message printed).
bool pgRunAll(const QString& conninfo, const QStringList& statements)
{
    for (const QString& sql : statements)
        if (!pgRun(conninfo, sql))
            return false;
    return true;
}

// DDLoadRow of a headquarters database after a year of the chain's nights: every store-day's
// card transaction after midnight; of a store database: every store-day's purchase order (one
// head, three items), two item lines entered late and one card transaction after midnight. The
// records name rows that are gone (negative numbers, which no row has), so that they change no
// clearing of the benchmark's own store-days.
QStringList recordHistory(bool hq, const QString& storeId)
{
    const QString days = QStringLiteral("(TIMESTAMP '2023-03-01' + d * INTERVAL '1 day')");
    if (hq)
        return {QStringLiteral(
                    "INSERT INTO DDLoadRow (StoreID, OPDate, TableName, RowNo) SELECT lpad(s::text, 3, '0'), "
                    "%1, 'VCardLog', -(d * %2 + s) FROM generate_series(0, %3) d, generate_series(1, %2) s")
                    .arg(days)
                    .arg(kChainStores)
                    .arg(kYearDays - 1),
                QStringLiteral("ANALYZE DDLoadRow")};
    return {
        QStringLiteral("INSERT INTO DDLoadRow (StoreID, OPDate, TableName, RowNo) SELECT %1, %2, t.name, "
                       "-(d * 10 + t.k) FROM generate_series(0, %3) d, (VALUES ('PO_H', 1), ('PO_I', 2), "
                       "('PO_I', 3), ('PO_I', 4), ('ORDERI', 5), ('ORDERI', 6), ('VCardLog', 7)) t(name, k)")
            .arg(QuotStr(storeId), days)
            .arg(kYearDays - 1),
        QStringLiteral("ANALYZE DDLoadRow")};
}

// n rows of a year of audit history of the chain: for every store-day the load run's rows (the
// store-day loaded, aggregated, the customer file) and the rest ticket rows, sales and
// redemptions of the tickets the stores sold, with the file key of the day's file as remark (one
// in fifty marked as an anomaly).
QStringList auditHistory(qint64 n)
{
    if (n <= 0)
        return {};
    const qint64 storeDays = qint64(kChainStores) * kYearDays;
    const qint64 runRows = std::min<qint64>(n, 3 * storeDays);
    const qint64 ticketRows = n - runRows;
    const QString day = QStringLiteral("(DATE '2023-03-01' + ((g / 3) / %1)::int)").arg(kChainStores);
    const QString store = QStringLiteral("lpad((1 + (g / 3) % %1)::text, 3, '0')").arg(kChainStores);
    const QString tday =
        QStringLiteral("(DATE '2023-03-01' + ((g / %1) %% %2)::int)").arg(kChainStores).arg(kYearDays);
    const QString tstore = QStringLiteral("lpad((1 + g % %1)::text, 3, '0')").arg(kChainStores);
    QStringList out;
    out << QStringLiteral(
               "INSERT INTO xxAPLOG (UserID, LoginWS, ProgID, ActionID, LogMsg, FileDate) SELECT 'ADMIN', "
               "'HQPC1', "
               "CASE g %% 3 WHEN 0 THEN 'DD檔轉入' WHEN 1 THEN '轉入總部' ELSE 'DDCust檔轉入' END, %1, "
               "CASE g %% 3 WHEN 0 THEN to_char(%2, 'YYYY/MM/DD') WHEN 1 THEN '已成功轉入總部系統,日期:' || "
               "to_char(%2, 'YYYY/MM/DD') ELSE '轉入成功，筆數:31' END, %2 + TIME '06:00' FROM "
               "generate_series(0, %3) g")
               .arg(store, day)
               .arg(runRows - 1)
               .replace(QStringLiteral("%%"), QStringLiteral("%"));
    if (ticketRows > 0)
        out << QStringLiteral(
                   "INSERT INTO xxAPLOG (UserID, LoginWS, ProgID, ActionID, LogMsg, Remark, FileDate) SELECT "
                   "'ADMIN', "
                   "'HQPC1', 'TKLOG', CASE WHEN g %% 4 = 3 THEN '票券回收' ELSE '票券售出' END, 'GIFT_H' || "
                   "%1 || "
                   "lpad((g / %3)::text, 7, '0') || '_' || %1 || '_' || to_char(%2, 'YYYY/MM/DD'), "
                   "'D:\\FTPDIR\\StoreDD\\DD' || to_char(%2, 'YYYYMMDD') || '_' || %1 || ':' || CASE WHEN g "
                   "%% 50 = 0 "
                   "THEN '異常' ELSE '' END, %2 + TIME '06:00' FROM generate_series(0, %4) g")
                   .arg(tstore, tday, QString::number(kChainStores))
                   .arg(ticketRows - 1)
                   .replace(QStringLiteral("%%"), QStringLiteral("%"));
    out << QStringLiteral("ANALYZE xxAPLOG");
    return out;
}

bool fillHistory(const QString& hqInfo, const QStringList& storeInfos, const QString& storeId,
                 qint64 auditRows)
{
    if (!pgRunAll(hqInfo, recordHistory(true, QString()) + auditHistory(auditRows)))
        return false;
    for (const QString& info : storeInfos)
        if (!pgRunAll(info, recordHistory(false, storeId)))
            return false;
    return true;
}

// ---- the night and its reference rows -----------------------------------------------------------

// The rows of one table that the night brings to one database, as COPY text.
struct CopyTable
{
    QStringList columns;
    QByteArray data;
    qint64 rows = 0;
};

struct Night
{
    QString folder;
    QMap<QString, CopyTable> hq, store; // by table
    qint64 valueLines = 0, ticketLines = 0, hqLines = 0, storeLines = 0, customerLines = 0;
};

void addCopyRow(CopyTable& t, const QStringList& columns, const QStringList& fields, HashRule rule)
{
    if (t.columns.isEmpty())
        t.columns = columns;
    const SqlValueList values = splitDDValueLine(fields.join(QLatin1Char(',')), rule);
    QString line;
    for (qsizetype k = 0; k < values.size(); ++k) {
        if (k > 0)
            line += QLatin1Char('\t');
        appendCopyField(line, values[k]);
    }
    line += QLatin1Char('\n');
    t.data += line.toUtf8();
    ++t.rows;
}

// Every store-day of one store into the folder, with the rows each database takes from it.
Night makeNight(const QString& folder, const QString& storeId, int days, int bills, double ticketShare,
                Connection& hq, Connection& store, bool ticketsByDay = false)
{
    Night n;
    n.folder = folder;
    static const QStringList hqNever = {"ORDERI", "ORDERH", "INVOICE", "PO_H", "PO_I", "M_SLIP"};
    for (int d = 0; d < days; ++d) {
        tools::DDGenOptions o;
        o.opDate = QDate(2024, 3, 1).addDays(d);
        o.bills = bills;
        o.ticketsByDay = ticketsByDay;
        if (ticketShare > 0) {
            // x further ticket lines make (8 + x) / (lines + x) the share asked for; every ten further
            // tickets bring twelve lines (two of them are sold and redeemed in one file).
            const qint64 lines = tools::generateStoreDay(storeId, o).rowCount();
            const double p = ticketShare / 100.0;
            o.extraTickets = std::max(0, int(std::lround((p * double(lines) - 8.0) / (1.0 - p) / 1.2)));
        }
        tools::DDStoreDay day = tools::generateStoreDay(storeId, o);
        day.files.removeIf([&](const tools::DDFile& f) {
            return f.name == tools::ddFileName(QStringLiteral("DDMO"), o.opDate, storeId);
        });
        tools::writeStoreDay(day, folder);
        for (const tools::DDSection& s : day.sections) {
            n.valueLines += s.rows.size();
            if (s.table == QLatin1String("TK_I"))
                n.ticketLines += s.rows.size();
            const bool toHq = !hq.tableColumns(s.table).isEmpty() && !hqNever.contains(s.table);
            const bool toStore = !store.tableColumns(s.table).isEmpty() && s.table != QLatin1String("TK_H") &&
                                 s.table != QLatin1String("TK_I");
            for (const QStringList& r : s.rows) {
                if (toHq) {
                    addCopyRow(n.hq[s.table], s.columns, r, HashRule::FirstChar);
                    ++n.hqLines;
                }
                if (toStore) {
                    addCopyRow(n.store[s.table], s.columns, r, HashRule::FirstChar);
                    ++n.storeLines;
                }
            }
        }
        // The customer file goes into the store database's CUST.
        for (const QStringList& r : day.customers.rows)
            addCopyRow(n.store[QStringLiteral("CUST")], day.customers.columns, r, HashRule::BothEnds);
        n.customerLines += day.customers.rows.size();
    }
    return n;
}

// The files of the night back in its folder for the next round.
bool copyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QFileInfo& fi : QDir(from).entryInfoList(QDir::Files))
        if (!QFile::copy(fi.filePath(), to + QLatin1Char('/') + fi.fileName()))
            return false;
    return true;
}

// ---- one database's copies of its tables, and the reference ---------------------------------------

bool copyIn(PGconn* c, const QString& table, const CopyTable& t, QString& error)
{
    const QByteArray command = ("COPY " + table + " (" + t.columns.join(',') + ") FROM STDIN").toUtf8();
    PGresult* r = PQexec(c, command.constData());
    const bool started = PQresultStatus(r) == PGRES_COPY_IN;
    PQclear(r);
    if (!started) {
        error = QString::fromUtf8(PQerrorMessage(c));
        return false;
    }
    bool ok = PQputCopyData(c, t.data.constData(), int(t.data.size())) == 1;
    ok = PQputCopyEnd(c, nullptr) == 1 && ok;
    while ((r = PQgetResult(c))) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK) {
            ok = false;
            error = QString::fromUtf8(PQresultErrorMessage(r));
        }
        PQclear(r);
    }
    return ok;
}

// The processor time of a connection's server process so far, for telling where the time goes.
double serverSeconds(PGconn* c)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(PQbackendPID(c)));
    if (!f.open(QIODevice::ReadOnly))
        return 0.0;
    const QByteArray st = f.readAll();
    const QList<QByteArray> parts = st.mid(st.lastIndexOf(')') + 2).split(' ');
    return (parts.value(11).toDouble() + parts.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// The server processes' processor time of the last reference run (headquarters, store).
double gReferenceServerCpu[2] = {0, 0};

// COPY of every row of the night into "ref_" copies of the tables, both databases at once; the
// seconds from the start to the end of the slower one, or a negative number after a failure.
double referenceRun(const QString& hqInfo, const QString& storeInfo, const Night& night)
{
    struct Side
    {
        QString info;
        const QMap<QString, CopyTable>* tables;
        PGconn* c = nullptr;
        bool ok = true;
        QString error;
    };
    Side sides[2] = {{hqInfo, &night.hq, nullptr, true, QString()},
                     {storeInfo, &night.store, nullptr, true, QString()}};
    for (Side& s : sides) {
        s.c = PQconnectdb(s.info.toUtf8().constData());
        QString script = QStringLiteral("SET client_min_messages = warning;");
        for (auto it = s.tables->cbegin(); it != s.tables->cend(); ++it)
            script +=
                QStringLiteral("DROP TABLE IF EXISTS ref_%1; CREATE TABLE ref_%1 (LIKE %1 INCLUDING ALL);")
                    .arg(it.key());
        PGresult* r = PQexec(s.c, script.toUtf8().constData());
        s.ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!s.ok)
            s.error = QString::fromUtf8(PQerrorMessage(s.c));
        PQclear(r);
    }
    QElapsedTimer t;
    t.start();
    double cpu0[2] = {serverSeconds(sides[0].c), serverSeconds(sides[1].c)};
    const auto copyAll = [](Side* s) {
        PQclear(PQexec(s->c, "BEGIN"));
        for (auto it = s->tables->cbegin(); s->ok && it != s->tables->cend(); ++it)
            s->ok = copyIn(s->c, QStringLiteral("ref_") + it.key(), it.value(), s->error);
        PQclear(PQexec(s->c, s->ok ? "COMMIT" : "ROLLBACK"));
    };
    if (sides[0].ok && sides[1].ok) {
        std::thread other(copyAll, &sides[1]);
        copyAll(&sides[0]);
        other.join();
    }
    const double secs = t.nsecsElapsed() / 1e9;
    for (int i = 0; i < 2; ++i)
        gReferenceServerCpu[i] = serverSeconds(sides[i].c) - cpu0[i];
    bool ok = true;
    for (Side& s : sides) {
        QString script = QStringLiteral("SET client_min_messages = warning;");
        for (auto it = s.tables->cbegin(); it != s.tables->cend(); ++it)
            script += QStringLiteral("DROP TABLE IF EXISTS ref_%1;").arg(it.key());
        PQclear(PQexec(s.c, script.toUtf8().constData()));
        PQfinish(s.c);
        if (!s.ok) {
            std::fprintf(stderr, "reference: %s\n", qPrintable(s.error));
            ok = false;
        }
    }
    return ok ? secs : -1;
}

// Every table of the database emptied for the next round, but for the history of the record
// table and the audit log (rows up to `keep`) and the store's operating date row.
bool emptyTables(const QString& conninfo, const QMap<QString, qint64>& keep)
{
    PGconn* c = PQconnectdb(conninfo.toUtf8().constData());
    PGresult* r = PQexec(c, "SELECT tablename FROM pg_tables WHERE schemaname = 'public'");
    QStringList truncate, statements;
    for (int i = 0; i < PQntuples(r); ++i) {
        const QString t = QString::fromUtf8(PQgetvalue(r, i, 0));
        if (keep.contains(t))
            statements << QStringLiteral("DELETE FROM %1 WHERE RNo > %2").arg(t).arg(keep.value(t));
        else if (t != QLatin1String("xxparam") && t != QLatin1String("store") &&
                 t != QLatin1String("qz_apsys"))
            truncate << t;
    }
    PQclear(r);
    PQfinish(c);
    if (!truncate.isEmpty())
        statements.prepend(QStringLiteral("TRUNCATE ") + truncate.join(QStringLiteral(", ")));
    statements << QStringLiteral("UPDATE xxParam SET ParamValue = '' WHERE ParamID = 'OPDATE'");
    bool ok = pgRunAll(conninfo, statements);
    for (auto it = keep.cbegin(); it != keep.cend(); ++it)
        ok = pgRun(conninfo, QStringLiteral("VACUUM ANALYZE ") + it.key()) && ok;
    return ok;
}

// The greatest RNo of the table; -1 when the database has no such table.
qint64 maxRNo(const QString& conninfo, const QString& table)
{
    PGconn* c = PQconnectdb(conninfo.toUtf8().constData());
    PGresult* r = PQexec(c, ("SELECT coalesce(max(RNo), 0) FROM " + table).toUtf8().constData());
    const qint64 v = PQresultStatus(r) == PGRES_TUPLES_OK ? QByteArray(PQgetvalue(r, 0, 0)).toLongLong() : -1;
    PQclear(r);
    PQfinish(c);
    return v;
}

// ---- the loader side ------------------------------------------------------------------------------

struct LoaderResult
{
    double secs = 0, dayFileSecs = 0, customerSecs = 0, cpu = 0, hqServerCpu = 0, storeServerCpu = 0;
    int loaded = 0, failed = 0;
};

double processSeconds()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + ru.ru_stime.tv_sec + ru.ru_stime.tv_usec / 1e6;
}

// The night through the window's own code, as a load run lists and loads it (without the
// aggregation and the audit rows of the run: the full-run mode has those).
LoaderResult loaderRun(const QString& in, const ConnectionPtr& hq, const ConnectionPtr& store,
                       const QString& trace)
{
    // One trace file per connection: FILE.hq and FILE.store.
    FILE* traces[2] = {nullptr, nullptr};
    for (int i = 0; i < 2 && !trace.isEmpty(); ++i) {
        Connection* c = i == 0 ? hq.get() : store.get();
        traces[i] = std::fopen((trace + (i == 0 ? ".hq" : ".store")).toLocal8Bit().constData(), "w");
        if (traces[i] && c->pgHandle())
            PQtrace(c->pgHandle(), traces[i]);
    }
    LoaderResult r;
    // The processor time of the two server processes of the connections, for telling where the
    // time goes.
    const auto backendSeconds = [](Connection& c) { return c.pgHandle() ? serverSeconds(c.pgHandle()) : 0.0; };
    const double hqCpu0 = backendSeconds(*hq), storeCpu0 = backendSeconds(*store);
    fmLoadDDFile form;
    // The files of one run: each database's catalogue read once, as a load run does.
    fmLoadDDFile::RunScope scope(form);
    const double cpu0 = processSeconds();
    QElapsedTimer t;
    t.start();
    form.ListDirDDfiles(in, form.fgList);
    for (int row = form.fgList->FixedRows(); row < form.fgList->Rows(); ++row) {
        const QString name = form.fgList->TextMatrix(row, 0);
        const QString path = in + QLatin1Char('/') + name;
        const QString kind = name.left(4).toUpper();
        const QString sid = ddStoreIdOf(name);
        bool ok = false;
        long n = 0;
        QElapsedTimer ft;
        ft.start();
        if (kind == QLatin1String("DDCU") || kind == QLatin1String("DDCD"))
            ok = form.LoadCust(sid, path, QStringLiteral("Y"), kind == QLatin1String("DDCU") ? store : hq, n);
        else
            ok = form.LoadStoreDDfile(path, sid,
                                      name.mid(2, 4) + QLatin1Char('/') + name.mid(6, 2) + QLatin1Char('/') +
                                          name.mid(8, 2));
        ok ? ++r.loaded : ++r.failed;
        (kind.startsWith(QLatin1String("DDC")) ? r.customerSecs : r.dayFileSecs) += ft.nsecsElapsed() / 1e9;
    }
    r.secs = t.nsecsElapsed() / 1e9;
    r.cpu = processSeconds() - cpu0;
    r.hqServerCpu = backendSeconds(*hq) - hqCpu0;
    r.storeServerCpu = backendSeconds(*store) - storeCpu0;
    for (int i = 0; i < 2; ++i) {
        Connection* c = i == 0 ? hq.get() : store.get();
        if (traces[i] && c->pgHandle())
            PQuntrace(c->pgHandle());
        if (traces[i])
            std::fclose(traces[i]);
    }
    return r;
}

QString runsText(const QVector<double>& v)
{
    QStringList out;
    for (double x : v)
        out << QString::number(x, 'f', 2);
    return out.join(QLatin1Char(' '));
}

// One site of the benchmark: its own databases (dropped by the destructor) or given ones.
struct BenchSite
{
    QString server, hqAdo, storeAdo, hqInfo, storeInfo;
    QStringList made;
    ConnectionPtr hq, store;
    bool ok = false;

    BenchSite(const QString& givenHq, const QString& givenStore, const QString& tag)
        : server(qEnvironmentVariable("ZEL_TEST_PG")), hqAdo(givenHq), storeAdo(givenStore)
    {
        if (hqAdo.isEmpty() || storeAdo.isEmpty()) {
            if (server.isEmpty()) {
                std::fprintf(stderr,
                             "give --hq and --store, or set ZEL_TEST_PG (source /tmp/zel-pg-env.sh)\n");
                return;
            }
            const QString pid = QString::number(QCoreApplication::applicationPid());
            for (const auto& [db, script] :
                 {std::pair{QStringLiteral("ddbench_hq_") + tag + pid, QStringLiteral("genZELTable.sql")},
                  std::pair{QStringLiteral("ddbench_st_") + tag + pid, QStringLiteral("genTable.sql")}}) {
                made << db; // dropped at the end, also when it was not made
                if (!createDatabase(server, db, script))
                    return;
            }
            hqAdo = adoOf(server, made[0]);
            storeAdo = adoOf(server, made[1]);
        }
        hqInfo = conninfoOf(hqAdo);
        storeInfo = conninfoOf(storeAdo);
        ok = ConnectADO(hqAdo, hq) && ConnectADO(storeAdo, store);
    }
    ~BenchSite()
    {
        for (const ConnectionPtr& c : {hq, store})
            if (c)
                c->Close();
        for (const QString& db : std::as_const(made))
            pgRun(server + QStringLiteral(" dbname=postgres"),
                  QStringLiteral("DROP DATABASE IF EXISTS ") + db + QStringLiteral(" WITH (FORCE)"));
    }
};

// Rounds of one night on one site; the loader's and the reference's seconds of each.
struct Rounds
{
    QVector<double> loader, reference;
    LoaderResult last;
    bool ok = true;
};

// One round: the tables emptied, the night's files in place, the loader and the reference in
// the order given.
bool oneRound(BenchSite& site, const Night& night, const QString& in, const QMap<QString, qint64>& hqKeep,
              const QMap<QString, qint64>& storeKeep, bool referenceFirst, const QString& trace, Rounds& out)
{
    if (!emptyTables(site.hqInfo, hqKeep) || !emptyTables(site.storeInfo, storeKeep))
        return false;
    QDir(in).removeRecursively();
    QDir(in + QStringLiteral("/../")).removeRecursively();
    if (!copyFolder(night.folder, in))
        return false;
    double ref = 0;
    if (referenceFirst && (ref = referenceRun(site.hqInfo, site.storeInfo, night)) < 0)
        return false;
    gCnn = site.hq;
    gStoreCnn = site.store;
    SetDBType(site.hq);
    out.last = loaderRun(in, site.hq, site.store, trace);
    gCnn.reset();
    gStoreCnn.reset();
    if (!referenceFirst && (ref = referenceRun(site.hqInfo, site.storeInfo, night)) < 0)
        return false;
    out.loader << out.last.secs;
    out.reference << ref;
    return out.last.failed == 0;
}

QMap<QString, qint64> historyMarks(const QString& info)
{
    QMap<QString, qint64> marks;
    for (const char* t : {"ddloadrow", "xxaplog"})
        if (const qint64 m = maxRNo(info, QLatin1String(t)); m >= 0)
            marks.insert(QLatin1String(t), m);
    return marks;
}

int plainMode(const QString& hqAdo, const QString& storeAdo, const QString& tracePath, int runs,
              double ticketShare, bool history, qint64 auditRows, int days, int bills,
              const QTemporaryDir& work)
{
    BenchSite site(hqAdo, storeAdo, QString());
    if (!site.ok)
        return 1;
    const QString storeID = QStringLiteral("S001");
    if ((history || auditRows > 0) && !fillHistory(site.hqInfo, {site.storeInfo}, storeID, auditRows))
        return 1;
    const QMap<QString, qint64> hqKeep = historyMarks(site.hqInfo), storeKeep = historyMarks(site.storeInfo);
    const Night night = makeNight(work.filePath(QStringLiteral("NIGHT")), storeID, days, bills, ticketShare,
                                  *site.hq, *site.store, true);
    Rounds rounds;
    const QString in = work.filePath(QStringLiteral("DDFILE/IN"));
    for (int r = 0; r < runs && rounds.ok; ++r)
        rounds.ok =
            oneRound(site, night, in, hqKeep, storeKeep, r % 2 == 1, r == 0 ? tracePath : QString(), rounds);
    if (!rounds.ok) {
        std::fprintf(stderr, "bench_ddload: a round failed\n%s\n", qPrintable(readAnsiText(gErrFile)));
        return 1;
    }
    const qint64 allLines = night.valueLines + night.customerLines;
    const double l = median(rounds.loader), ref = median(rounds.reference);
    std::printf("bench_ddload: %d store-days of %d bills, one store (%s -> hq, %s -> store)%s%s\n", days,
                bills, qPrintable(site.hq->Provider()), qPrintable(site.store->Provider()),
                history ? ", a year of records in DDLoadRow" : "",
                auditRows > 0 ? qPrintable(QStringLiteral(", %1 audit rows").arg(auditRows)) : "");
    std::printf("  files loaded %d, failed %d (last round)\n", rounds.last.loaded, rounds.last.failed);
    std::printf(
        "  value lines %lld (ticket lines %lld, %.2f%%), to hq %lld, to store %lld; customer lines %lld\n",
        static_cast<long long>(night.valueLines), static_cast<long long>(night.ticketLines),
        100.0 * double(night.ticketLines) / double(std::max<qint64>(1, night.valueLines)),
        static_cast<long long>(night.hqLines), static_cast<long long>(night.storeLines),
        static_cast<long long>(night.customerLines));
    std::printf("  loader: %.2f s (median of %s), %.0f lines/s (claim to filing)\n", l,
                qPrintable(runsText(rounds.loader)), double(allLines) / l);
    std::printf(
        "    last round: store-day files %.2f s, customer files %.2f s; processor time of the loader %.2f "
        "s, of its server processes %.2f s (hq) and %.2f s (store)\n",
        rounds.last.dayFileSecs, rounds.last.customerSecs, rounds.last.cpu, rounds.last.hqServerCpu,
        rounds.last.storeServerCpu);
    std::printf(
        "  COPY FROM STDIN of the same rows, both databases side by side: %.2f s (median of %s), %.0f "
        "lines/s\n",
        ref, qPrintable(runsText(rounds.reference)), double(allLines) / ref);
    std::printf("    last round: processor time of its server processes %.2f s (hq) and %.2f s (store)\n",
                gReferenceServerCpu[0], gReferenceServerCpu[1]);
    std::printf("  loader / COPY rate: %.2f\n", ref / l);
    return 0;
}

// A site of the ticket benchmark kept on the server between runs (--keep NAME): databases
// NAME_hq and NAME_st, made and filled with the history (auditRows > 0) at the first run and
// found again at the next. Each database's comment holds what it was filled with and its history
// marks (the rows that the rounds keep), so a site filled otherwise, or half made, is made again.
bool keptSite(const QString& name, qint64 auditRows, QString& hqAdo, QString& storeAdo,
              QMap<QString, qint64>& hqKeep, QMap<QString, qint64>& storeKeep)
{
    const QString server = qEnvironmentVariable("ZEL_TEST_PG");
    const QString admin = server + QStringLiteral(" dbname=postgres");
    const QString hqDb = name + QStringLiteral("_hq"), storeDb = name + QStringLiteral("_st");
    const QString tag = QStringLiteral("ddbench audit=%1").arg(auditRows);
    hqAdo = adoOf(server, hqDb);
    storeAdo = adoOf(server, storeDb);
    const auto comment = [&](const QString& db) {
        QString text;
        pgRun(admin,
              QStringLiteral("SELECT shobj_description(oid, 'pg_database') FROM pg_database WHERE datname = '%1'")
                  .arg(db),
              &text);
        return text;
    };
    const auto marksOf = [&](const QString& text, QMap<QString, qint64>& marks) {
        const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() < 2 || parts[0] + QLatin1Char(' ') + parts[1] != tag)
            return false;
        for (const QString& p : parts.mid(2))
            marks.insert(p.section(QLatin1Char('='), 0, 0), p.section(QLatin1Char('='), 1).toLongLong());
        return true;
    };
    if (marksOf(comment(hqDb), hqKeep) && marksOf(comment(storeDb), storeKeep))
        return true;
    hqKeep.clear();
    storeKeep.clear();
    for (const QString& db : {hqDb, storeDb})
        if (!pgRun(admin, QStringLiteral("DROP DATABASE IF EXISTS ") + db + QStringLiteral(" WITH (FORCE)")))
            return false;
    if (!createDatabase(server, hqDb, QStringLiteral("genZELTable.sql")) ||
        !createDatabase(server, storeDb, QStringLiteral("genTable.sql")))
        return false;
    const QString hqInfo = conninfoOf(hqAdo), storeInfo = conninfoOf(storeAdo);
    if (auditRows > 0 && !fillHistory(hqInfo, {storeInfo}, QStringLiteral("S001"), auditRows))
        return false;
    for (const auto& [db, info, marks] :
         {std::tuple{hqDb, hqInfo, &hqKeep}, std::tuple{storeDb, storeInfo, &storeKeep}}) {
        *marks = historyMarks(info);
        QString text = tag;
        for (auto it = marks->cbegin(); it != marks->cend(); ++it)
            text += QStringLiteral(" %1=%2").arg(it.key()).arg(it.value());
        if (!pgRun(admin, QStringLiteral("COMMENT ON DATABASE %1 IS '%2'").arg(db, text)))
            return false;
    }
    return true;
}

// The ticket benchmark: three shares of ticket lines, on an empty and on a full audit log.
int ticketShares(int runs, qint64 auditRows, int days, int bills, const QString& keep, const QTemporaryDir& work)
{
    const double shares[] = {0.2, 5, 19};
    struct Case
    {
        bool full;
        double share;
        std::unique_ptr<BenchSite> site;
        Night night;
        QMap<QString, qint64> hqKeep, storeKeep;
        Rounds rounds;
    };
    std::vector<Case> cases;
    for (bool full : {false, true})
        for (double share : shares) {
            const QString tag = QStringLiteral("t%1_").arg(cases.size());
            QString hqAdo, storeAdo;
            QMap<QString, qint64> hqKeep, storeKeep;
            if (!keep.isEmpty() &&
                !keptSite(keep + QLatin1Char('_') + tag + QLatin1Char('s'), full ? auditRows : 0, hqAdo, storeAdo,
                          hqKeep, storeKeep))
                return 1;
            Case c{full, share, std::make_unique<BenchSite>(hqAdo, storeAdo, tag), {}, {}, {}, {}};
            if (!c.site->ok || (keep.isEmpty() && full &&
                                !fillHistory(c.site->hqInfo, {c.site->storeInfo}, QStringLiteral("S001"), auditRows)))
                return 1;
            c.hqKeep = keep.isEmpty() ? historyMarks(c.site->hqInfo) : hqKeep;
            c.storeKeep = keep.isEmpty() ? historyMarks(c.site->storeInfo) : storeKeep;
            c.night =
                makeNight(work.filePath(QStringLiteral("NIGHT%1").arg(cases.size())), QStringLiteral("S001"),
                          days, bills, share <= 0.2 ? 0 : share, *c.site->hq, *c.site->store);
            cases.push_back(std::move(c));
        }
    const QString in = work.filePath(QStringLiteral("DDFILE/IN"));
    for (int r = 0; r < runs; ++r)
        for (Case& c : cases)
            if (!oneRound(*c.site, c.night, in, c.hqKeep, c.storeKeep, r % 2 == 1, QString(), c.rounds)) {
                std::fprintf(stderr, "bench_ddload: a round failed\n%s\n",
                             qPrintable(readAnsiText(gErrFile)));
                return 1;
            }
    std::printf("bench_ddload --ticket-shares: %d store-days of %d bills, one store; medians of %d rounds\n",
                days, bills, runs);
    for (bool full : {false, true}) {
        std::printf("  %s:\n", full ? qPrintable(QStringLiteral("audit log of %1 rows, a year of records in "
                                                                "DDLoadRow")
                                                     .arg(auditRows))
                                    : "empty audit log");
        const Case* base = nullptr;
        for (const Case& c : cases) {
            if (c.full != full)
                continue;
            const qint64 lines = c.night.valueLines + c.night.customerLines;
            const double secs = median(c.rounds.loader);
            QString cost;
            if (!base) {
                base = &c;
            } else {
                // Besides the difference of the two medians, the difference within each round: the
                // six cases of a round run one after the other, so the two times of a pair meet
                // the same load of the machine, and their median is the steadier figure of the two
                // where the cost is a small difference of two large times.
                const double further = double(c.night.ticketLines - base->night.ticketLines);
                const qint64 baseLines = base->night.valueLines + base->night.customerLines;
                QVector<double> paired, rates;
                for (qsizetype r = 0; r < c.rounds.loader.size() && r < base->rounds.loader.size(); ++r) {
                    paired << (c.rounds.loader[r] - base->rounds.loader[r]) * 1000.0 / further;
                    rates << (double(lines) / c.rounds.loader[r]) / (double(baseLines) / base->rounds.loader[r]);
                }
                cost = QStringLiteral(", %1 ms per further ticket line; paired in each round: %2 ms (median), "
                                      "rate %3 of the first share's (median)")
                           .arg((secs - median(base->rounds.loader)) * 1000.0 / further, 0, 'f', 3)
                           .arg(median(paired), 0, 'f', 3)
                           .arg(median(rates), 0, 'f', 2);
            }
            std::printf("    %5.2f%% ticket lines (%lld of %lld): %.2f s (%s), %.0f lines/s%s\n",
                        100.0 * double(c.night.ticketLines) / double(c.night.valueLines),
                        static_cast<long long>(c.night.ticketLines), static_cast<long long>(lines), secs,
                        qPrintable(runsText(c.rounds.loader)), double(lines) / secs, qPrintable(cost));
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--full-run")
        return runFullLoad(argc, argv);
    if (argc > 3 && (QByteArray(argv[1]) == "--make-site" || QByteArray(argv[1]) == "--drop-site")) {
        QCoreApplication app(argc, argv);
        return siteMode(QString::fromLatin1(argv[1]), QString::fromLocal8Bit(argv[2]),
                        QByteArray(argv[3]).toInt());
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString hqAdo, tracePath;
    QStringList storeAdos, rest;
    int runs = 3;
    double ticketShare = 0;
    bool history = false, shares = false, fill = false;
    qint64 auditRows = -1;
    QString keep;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--hq") && i + 1 < argc)
            hqAdo = QString::fromLocal8Bit(argv[++i]);
        else if (a == QLatin1String("--store") && i + 1 < argc)
            storeAdos << QString::fromLocal8Bit(argv[++i]);
        else if (a == QLatin1String("--trace") && i + 1 < argc)
            tracePath = QString::fromLocal8Bit(argv[++i]);
        else if (a == QLatin1String("--runs") && i + 1 < argc)
            runs = std::max(1, QByteArray(argv[++i]).toInt());
        else if (a == QLatin1String("--ticket-share") && i + 1 < argc)
            ticketShare = QByteArray(argv[++i]).toDouble();
        else if (a == QLatin1String("--audit") && i + 1 < argc)
            auditRows = QByteArray(argv[++i]).toLongLong();
        else if (a == QLatin1String("--history"))
            history = true;
        else if (a == QLatin1String("--ticket-shares"))
            shares = true;
        else if (a == QLatin1String("--fill-history"))
            fill = true;
        else if (a == QLatin1String("--keep") && i + 1 < argc)
            keep = QString::fromLocal8Bit(argv[++i]).toLower();
        else
            rest << a;
    }
    const int days = rest.size() > 0 ? std::max(1, rest[0].toInt()) : 50;
    const int bills = rest.size() > 1 ? std::max(1, rest[1].toInt()) : 600;

    QTemporaryDir work;
    gErrFile = work.filePath(QStringLiteral("err.log"));
    gLogFile = work.filePath(QStringLiteral("run.log"));
    gIniFile = work.filePath(QStringLiteral("ZEL.INI"));
    writeAnsiText(gIniFile, QStringLiteral("[PARAM]\r\nDDSettleSeconds=0\r\n"));
    gUserID = QStringLiteral("bench");
    gLoginWS = QStringLiteral("BENCH");
    gZELMode = true;

    int rc = 0;
    try {
        if (fill) {
            QStringList infos;
            for (const QString& s : std::as_const(storeAdos))
                infos << conninfoOf(s);
            // The history of a site of --make-site: its stores are 001, 002 ...
            bool ok = pgRunAll(conninfoOf(hqAdo), recordHistory(true, QString()) +
                                                      auditHistory(auditRows < 0 ? 1000000 : auditRows));
            for (int i = 0; ok && i < infos.size(); ++i)
                ok = pgRunAll(infos[i],
                              recordHistory(false, QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0'))));
            rc = ok ? 0 : 1;
        } else if (shares && !keep.isEmpty() && !isPlainSqlName(keep)) {
            std::fprintf(stderr, "bench_ddload: --keep takes a plain name (letters, digits, _)\n");
            rc = 2;
        } else if (shares) {
            rc = ticketShares(runs, auditRows < 0 ? 1000000 : auditRows, rest.isEmpty() ? 10 : days, bills, keep,
                              work);
        } else {
            rc = plainMode(hqAdo, storeAdos.value(0), tracePath, runs, ticketShare, history,
                           std::max<qint64>(0, auditRows), days, bills, work);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_ddload: %s\n", e.what());
        rc = 1;
    }
    gCnn.reset();
    gStoreCnn.reset();
    Connection::closeAll();
    return rc;
}
