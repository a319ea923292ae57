// Store daily file loading speed: every daily file of an exchange folder through the loader
// window's own code (listing order, claim, load into the headquarters and the store database,
// filing), timed from the first claim to the last filing, beside `psql \copy` of the same value
// lines into copies of the same tables.
//
// Usage:
//   bench_ddload [--hq ADO-connection-string --store ADO-connection-string] [--trace file]
//                [store-days] [bills]
// Without connection strings the benchmark makes its own PostgreSQL databases from sql/ on the
// server of ZEL_TEST_PG (source /tmp/zel-pg-env.sh) and drops them at the end; given ones must
// hold the headquarters and store tables (a given database is written to). The store-days come
// from the store daily file generator (tools/lib/DDFileGen.h, fixed seed): one store, consecutive
// operating dates. Prints value lines per second, the share of ticket lines (merged one by one),
// and the \copy reference for PostgreSQL targets (the median of three runs). --trace writes
// libpq's message trace of both connections to the file, for counting round trips.
//   bench_ddload --full-run ...   the full-run mode (bench/ddload_fullrun.cpp)
//   bench_ddload --make-site NAME STORES
//                                 makes a site on the server of ZEL_TEST_PG for the full-run mode
//                                 with --dir: databases NAME_hq and NAME_st1 .. NAME_stN from
//                                 sql/, the stores 001 .. N in STORE and the store system's row in
//                                 QZ_APSYS; prints the headquarters ADO connection string
//   bench_ddload --drop-site NAME STORES   drops them again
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

// A value line as CSV for psql: NULL unquoted empty, texts quoted, numbers bare.
QString csvLine(const QStringList& fields)
{
    const SqlValueList values = splitDDValueLine(fields.join(QLatin1Char(',')), HashRule::FirstChar);
    QStringList out;
    for (const SqlValue& v : values) {
        if (v.kind == SqlLiteralKind::Null)
            out << QString();
        else if (v.kind == SqlLiteralKind::Text)
            out << QLatin1Char('"') +
                       sqlTextContent(v.text).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
                       QLatin1Char('"');
        else
            out << v.text.trimmed();
    }
    return out.join(QLatin1Char(','));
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
    QString hqAdo, storeAdo, tracePath;
    QStringList rest;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--hq") && i + 1 < argc)
            hqAdo = QString::fromLocal8Bit(argv[++i]);
        else if (a == QLatin1String("--store") && i + 1 < argc)
            storeAdo = QString::fromLocal8Bit(argv[++i]);
        else if (a == QLatin1String("--trace") && i + 1 < argc)
            tracePath = QString::fromLocal8Bit(argv[++i]);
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

    // Own databases unless given.
    const QString server = qEnvironmentVariable("ZEL_TEST_PG");
    QStringList made;
    const QString admin = server + QStringLiteral(" dbname=postgres");
    const auto cleanup = [&] {
        for (const QString& db : std::as_const(made))
            pgRun(admin, QStringLiteral("DROP DATABASE IF EXISTS ") + db + QStringLiteral(" WITH (FORCE)"));
    };
    const QString psql = psqlProgram();
    if (hqAdo.isEmpty() || storeAdo.isEmpty()) {
        if (server.isEmpty()) {
            std::fprintf(stderr, "give --hq and --store, or set ZEL_TEST_PG (source /tmp/zel-pg-env.sh)\n");
            return 2;
        }
        const QString tag = QString::number(QCoreApplication::applicationPid());
        for (const auto& [db, script] :
             {std::pair{QStringLiteral("ddbench_hq_") + tag, QStringLiteral("genZELTable.sql")},
              std::pair{QStringLiteral("ddbench_st_") + tag, QStringLiteral("genTable.sql")}}) {
            made << db; // dropped at the end, also when it was not made
            if (!createDatabase(server, db, script)) {
                cleanup();
                return 1;
            }
        }
        hqAdo = adoOf(server, made[0]);
        storeAdo = adoOf(server, made[1]);
    }

    int rc = 0;
    try {
        ConnectionPtr hq, store;
        if (!ConnectADO(hqAdo, hq) || !ConnectADO(storeAdo, store))
            throw Error(QStringLiteral("cannot connect"));
        SetDBType(hq);
        gCnn = hq;
        gStoreCnn = store;

        // The exchange folder: one store's transaction and customer files for every day.
        const QString in = work.filePath(QStringLiteral("IN"));
        const QString storeID = QStringLiteral("S001");
        qint64 valueLines = 0, ticketLines = 0, hqLines = 0, storeLines = 0;
        // The reference rows go straight into one CSV file per table and database.
        QMap<QString, std::shared_ptr<QFile>> csvHq, csvStore;
        const auto csvFile = [&](QMap<QString, std::shared_ptr<QFile>>& files, const QString& db,
                                 const QString& table) {
            auto it = files.find(table);
            if (it == files.end()) {
                auto f = std::make_shared<QFile>(work.filePath(
                    QStringLiteral("ref_") + db + QLatin1Char('_') + table + QStringLiteral(".csv")));
                f->open(QIODevice::WriteOnly);
                it = files.insert(table, f);
            }
            return it.value().get();
        };
        QMap<QString, QStringList> colsOf;
        const QStringList hqNever = {"ORDERI", "ORDERH", "INVOICE", "PO_H", "PO_I", "M_SLIP"};
        tools::DDGenOptions night;
        night.opDate = QDate(2024, 3, 1);
        night.bills = bills;
        for (const tools::DDStoreDay& day : tools::writeStoreDays({storeID}, days, night, in, false)) {
            for (const tools::DDSection& s : day.sections) {
                valueLines += s.rows.size();
                if (s.table == QLatin1String("TK_I"))
                    ticketLines += s.rows.size();
                colsOf[s.table] = s.columns;
                const bool toHq = !hq->tableColumns(s.table).isEmpty() && !hqNever.contains(s.table);
                const bool toStore = !store->tableColumns(s.table).isEmpty() &&
                                     s.table != QLatin1String("TK_H") && s.table != QLatin1String("TK_I");
                QFile* fh = toHq ? csvFile(csvHq, QStringLiteral("hq"), s.table) : nullptr;
                QFile* fs = toStore ? csvFile(csvStore, QStringLiteral("st"), s.table) : nullptr;
                for (const QStringList& r : s.rows) {
                    const QByteArray csv = csvLine(r).toUtf8() + '\n';
                    if (fh) {
                        fh->write(csv);
                        ++hqLines;
                    }
                    if (fs) {
                        fs->write(csv);
                        ++storeLines;
                    }
                }
            }
        }

        for (auto* files : {&csvHq, &csvStore})
            for (auto& f : *files)
                f->close();

        // With --trace, libpq writes every message of both PostgreSQL connections to the file
        // (one line each, with its time): round trips can be counted from it.
        FILE* trace = nullptr;
        if (!tracePath.isEmpty()) {
            trace = std::fopen(tracePath.toLocal8Bit().constData(), "w");
            for (Connection* c : {hq.get(), store.get()})
                if (trace && c->pgHandle())
                    PQtrace(c->pgHandle(), trace);
        }

        // The run: listing order, claim, load, filing, as the loader window does it.
        fmLoadDDFile form;
        rusage ru0{};
        getrusage(RUSAGE_SELF, &ru0);
        QElapsedTimer t;
        t.start();
        form.ListDirDDfiles(in, form.fgList);
        int loaded = 0, failed = 0;
        double custSecs = 0, dayFileSecs = 0;
        for (int r = form.fgList->FixedRows(); r < form.fgList->Rows(); ++r) {
            const QString name = form.fgList->TextMatrix(r, 0);
            const QString path = in + QLatin1Char('/') + name;
            const QString kind = name.left(4).toUpper();
            const QString sid = ddStoreIdOf(name);
            bool ok = false;
            long n = 0;
            QElapsedTimer ft;
            ft.start();
            if (kind == QLatin1String("DDCU") || kind == QLatin1String("DDCD"))
                ok = form.LoadCust(sid, path, QStringLiteral("Y"), kind == QLatin1String("DDCU") ? store : hq,
                                   n);
            else if (kind == QLatin1String("DDME"))
                ok = form.LoadMenu(path, sid, store);
            else
                ok = form.LoadStoreDDfile(path, sid,
                                          name.mid(2, 4) + QLatin1Char('/') + name.mid(6, 2) +
                                              QLatin1Char('/') + name.mid(8, 2));
            ok ? ++loaded : ++failed;
            (kind.startsWith(QLatin1String("DDC")) ? custSecs : dayFileSecs) += ft.nsecsElapsed() / 1e9;
        }
        const double secs = t.nsecsElapsed() / 1e9;
        if (trace) {
            for (Connection* c : {hq.get(), store.get()})
                if (c->pgHandle())
                    PQuntrace(c->pgHandle());
            std::fclose(trace);
        }
        rusage ru1{};
        getrusage(RUSAGE_SELF, &ru1);
        const double cpu = (ru1.ru_utime.tv_sec - ru0.ru_utime.tv_sec) +
                           (ru1.ru_utime.tv_usec - ru0.ru_utime.tv_usec) / 1e6 +
                           (ru1.ru_stime.tv_sec - ru0.ru_stime.tv_sec) +
                           (ru1.ru_stime.tv_usec - ru0.ru_stime.tv_usec) / 1e6;
        std::printf("bench_ddload: %d store-days of %d bills, one store (%s -> hq, %s -> store)\n", days,
                    bills, qPrintable(hq->Provider()), qPrintable(store->Provider()));
        std::printf("  files loaded %d, failed %d\n", loaded, failed);
        std::printf("  value lines %lld (ticket lines %lld, %.2f%%), to hq %lld, to store %lld\n",
                    static_cast<long long>(valueLines), static_cast<long long>(ticketLines),
                    100.0 * double(ticketLines) / double(std::max<qint64>(1, valueLines)),
                    static_cast<long long>(hqLines), static_cast<long long>(storeLines));
        std::printf("  loader: %.2f s, %.0f value lines/s (claim to filing)\n", secs,
                    double(valueLines) / secs);
        std::printf("    of which store-day files %.2f s (%.0f value lines/s), customer files %.2f s\n",
                    dayFileSecs, double(valueLines) / dayFileSecs, custSecs);
        std::printf("    processor time of the loader process %.2f s\n", cpu);

        // Reference: psql \copy of the same rows into copies of the tables, three times (the
        // median counts: other work on the machine shifts single runs).
        const QString hqInfo = conninfoOf(hqAdo), storeInfo = conninfoOf(storeAdo);
        QVector<double> refRuns;
        bool refDone = false;
        for (int rep = 0; rep < 3; ++rep) {
            double refSecs = 0;
            for (const auto& [info, csv] : {std::pair{hqInfo, &csvHq}, std::pair{storeInfo, &csvStore}}) {
                if (info.isEmpty())
                    continue;
                QString script;
                for (auto it = csv->cbegin(); it != csv->cend(); ++it) {
                    const QString file = it.value()->fileName();
                    pgRun(info,
                          QStringLiteral("SET client_min_messages = warning; DROP TABLE IF EXISTS ref_") +
                              it.key() + QStringLiteral("; CREATE TABLE ref_") + it.key() +
                              QStringLiteral(" (LIKE ") + it.key() + QStringLiteral(" INCLUDING ALL)"));
                    script += QStringLiteral("\\copy ref_") + it.key() + QStringLiteral(" (") +
                              colsOf[it.key()].join(QLatin1Char(',')) + QStringLiteral(") FROM '") + file +
                              QStringLiteral("' WITH (FORMAT csv)\n");
                }
                const QString scriptFile = work.filePath(QStringLiteral("ref.sql"));
                QFile sf(scriptFile);
                sf.open(QIODevice::WriteOnly);
                sf.write(script.toUtf8());
                sf.close();
                QElapsedTimer rt;
                rt.start();
                QProcess p;
                p.start(psql, {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                               QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-d"), info,
                               QStringLiteral("-f"), scriptFile});
                p.waitForFinished(-1);
                refSecs += rt.nsecsElapsed() / 1e9;
                if (p.exitCode() != 0)
                    std::fprintf(stderr, "psql: %s\n", p.readAllStandardError().constData());
                for (auto it = csv->cbegin(); it != csv->cend(); ++it)
                    pgRun(info, QStringLiteral("DROP TABLE IF EXISTS ref_") + it.key());
                refDone = true;
            }
            if (refDone)
                refRuns << refSecs;
        }
        if (!refRuns.isEmpty()) {
            std::sort(refRuns.begin(), refRuns.end());
            const double refSecs = refRuns.at(refRuns.size() / 2);
            std::printf("  psql \\copy of the same rows: %.2f s (median of", refSecs);
            for (double r : std::as_const(refRuns))
                std::printf(" %.2f", r);
            std::printf("), %.0f value lines/s\n", double(valueLines) / refSecs);
            std::printf("  loader / \\copy rate: %.2f\n", refSecs / secs);
        }
        if (failed > 0) {
            std::fprintf(stderr, "%s\n", qPrintable(readAnsiText(gErrFile)));
            rc = 1;
        }
        hq->Close();
        store->Close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_ddload: %s\n", e.what());
        rc = 1;
    }
    gCnn.reset();
    gStoreCnn.reset();
    cleanup();
    return rc;
}
