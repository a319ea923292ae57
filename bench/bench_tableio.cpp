// The setup tool's table text export and import of a large ticket table: ExportData and
// ImportData of TK_I (1,000,000 rows by default) on PostgreSQL beside `psql \copy` of the same
// rows TO and FROM a file, the export's peak memory at a tenth of the rows and at all of them
// (each export in a process of its own), and the same export and import on an SQLite file.
//
// Usage: ZEL_TEST_PG='host=127.0.0.1 port=5432 user=postgres password=...' bench_tableio [rows] [runs]
// The benchmark makes its own database (dropped at the end) and a temporary SQLite file.
#include "BenchPg.h"
#include "foundation/basADODB.h"
#include "platform/SystemServices.h"
#include "setup/SchemaUpgrade.h"
#include "setup/bmZELIO.h"
#include "tools/lib/DemoSite.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <libpq-fe.h>

using namespace zel;
using namespace zel::bench;

namespace {



// The peak resident memory of this process so far, in KB.
long peakKB()
{
    // The /proc file exists on Linux only; where it can't be opened the result is -1, the value
    // ChildPeak uses for no measurement.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // The line looks like "VmHWM:   51200 kB": the six characters of the label are cut off, the
    // blanks trimmed, and the first word left is the number, 51200.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The order has to match the SELECT list in ticketRows. RNo is left out so that the database
// numbers the rows; copyColumns puts it in front again for the \copy import, whose file carries
// it.
const char* const kColumns =
    "CSNO,TKBatch,TKType,TKNo,TKPrice,TKDateS,TKDateU,TKDateE,DelMark,CheckNo,UStoreID,"
    "EStoreID,StoreID,TKRemark,FileDate,UpdDate";

// Ticket rows from..to: Chinese texts, apostrophes, commas and "#", NULLs, dates, amounts.
QString ticketRows(qint64 from, qint64 to)
{
    // Row 21, for example, gets type 禮券 (1 + 21 % 4 = 2), price 21 * 1.5 + 0.25 = 31.75, store
    // S021, NULL for TKDateU and UStoreID because 21 divides by 3, and a remark with "#" and a
    // comma because it divides by 7. Both ends of the range are included. The doubled percent
    // signs become single ones only after the arguments are filled in, since QString::arg has no
    // escape for them.
    return QStringLiteral(
               "INSERT INTO tk_i (%1) SELECT 'C' || (i %% 5000), 'B' || (i / 1000), "
               "(ARRAY['餐券', '禮券', '折價券 A,B', 'O''Neil 券'])[1 + i %% 4], 'TK' || lpad(i::text, 10, "
               "'0'), "
               "(i %% 1000) * 1.5 + 0.25, date '2024-01-01' + (i %% 365)::int, "
               "CASE WHEN i %% 3 = 0 THEN NULL ELSE date '2024-02-01' + (i %% 300)::int END, "
               "date '2025-01-01' + (i %% 200)::int, CASE WHEN i %% 10 = 0 THEN 'X' ELSE '' END, 'CK' || i, "
               "CASE WHEN i %% 3 = 0 THEN NULL ELSE 'S' || lpad((i %% 120)::text, 3, '0') END, NULL, "
               "'S' || lpad((i %% 120)::text, 3, '0'), "
               "CASE WHEN i %% 7 = 0 THEN '備註 #' || i || ', 含逗號' ELSE NULL END, "
               "timestamp '2024-01-01' + i * interval '7 second', NULL FROM generate_series(%2, %3) i")
        .arg(QLatin1String(kColumns))
        .arg(from)
        .arg(to)
        .replace(QStringLiteral("%%"), QStringLiteral("%"));
}


// --export-child <connection string> <folder>: one ExportData of TK_I; prints the peak memory
// before and after it.
int exportChild(const QString& cnnStr, const QString& folder)
{
    // The child is a process of its own, so it needs its own recording services before the first
    // call that could raise a box.
    ScopedRecordingServices services;
    ConnectionPtr cnn;
    if (!ConnectADO(cnnStr, cnn))
        return 1;
    SetDBType(cnn);
    // Taken after connecting, so the figure in brackets already holds Qt and the open connection.
    // The peak never falls, so the second reading is at least as high as this one.
    const long before = peakKB();
    QString msg;
    const bool ok = ExportData(cnn, folder, QStringLiteral("TK_I"), msg);
    // exportInChild reads exactly these three words from the standard output.
    std::printf("%ld %ld %d\n", before, peakKB(), ok ? 1 : 0);
    return ok ? 0 : 1;
}

// Both fields stay -1 when the child failed; main takes a value above 0 in `after` as the sign of
// success.
struct ChildPeak
{
    long before = -1;
    long after = -1;
};

// Starts this same program again with --export-child. VmHWM is a high-water mark of a whole
// process, so two exports measured in one process would hide the smaller peak behind the larger.
ChildPeak exportInChild(const QString& cnnStr, const QString& folder)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--export-child"), cnnStr, folder});
    // No time limit: an export of all the rows may take longer than the default 30 seconds.
    p.waitForFinished(-1);
    const QStringList parts =
        QString::fromLocal8Bit(p.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
    ChildPeak c;
    // Other text on the output changes the number of words and the measurement is dropped. A
    // program that never started leaves no output, which fails the count too.
    if (p.exitCode() == 0 && parts.size() == 3) {
        c.before = parts[0].toLong();
        c.after = parts[1].toLong();
    }
    return c;
}

// Passes each command as its own -c. With -1 all of them run in one transaction, ON_ERROR_STOP
// ends at the first error, and -X keeps a personal psqlrc from changing the run.
bool runPsql(const QString& dbInfo, const QStringList& commands)
{
    QStringList args{dbInfo,
                     QStringLiteral("-X"),
                     QStringLiteral("-q"),
                     QStringLiteral("-1"),
                     QStringLiteral("-v"),
                     QStringLiteral("ON_ERROR_STOP=1")};
    for (const QString& c : commands)
        args << QStringLiteral("-c") << c;
    QProcess psql;
    psql.start(QStringLiteral("/usr/bin/psql"), args);
    psql.waitForFinished(-1);
    if (psql.exitCode() != 0)
        std::fprintf(stderr, "psql: %s\n", psql.readAllStandardError().constData());
    return psql.exitCode() == 0;
}

} // namespace

// Sets up the database, measures memory in child processes, then times the exports and imports in
// this one. Most failures only clear allOk, so that the later steps and the dropping of the
// database still run.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The child branch comes before anything is created, so a child works on the parent's database
    // and makes none itself.
    if (argc == 4 && QByteArray(argv[1]) == "--export-child")
        return exportChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    const qint64 rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toLongLong() : 1000000;
    const int runs = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 1;
    const QString server = qEnvironmentVariable("ZEL_TEST_PG");
    if (server.isEmpty()) {
        std::fprintf(stderr, "ZEL_TEST_PG is not set\n");
        return 2;
    }
    ScopedRecordingServices services; // error boxes are recorded, not shown
    QTemporaryDir dir;
    // The process number keeps two benchmarks on the same server from using the same database
    // name.
    const QString dbName = QStringLiteral("zel_bench_tableio_%1").arg(QCoreApplication::applicationPid());
    // A database can't be created or dropped over a connection to itself, so those statements go
    // through the postgres database.
    const QString adminInfo = server + QStringLiteral(" dbname=postgres");
    const QString dbInfo = server + QStringLiteral(" dbname=") + dbName;
    // template0 accepts an encoding that differs from the server's default; template1 may refuse
    // it.
    if (!pgRun(adminInfo,
               QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(dbName)))
        return 1;
    // The same server settings in the form ConnectADO takes. The five values are filled in by one
    // arg call, so a percent sign with a digit in the password isn't taken for a placeholder.
    const QString cnnStr =
        QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=%1;PORT=%2;DATABASE=%3;UID=%4;PWD=%5")
            .arg(attr(server, "host", "127.0.0.1"), attr(server, "port", "5432"), dbName,
                 attr(server, "user", "postgres"), attr(server, "password", ""));
    QString ddl = schema::createTableSql(QStringLiteral("TK_I"), true) + QLatin1Char(';');
    for (const QString& index : schema::createIndexSql(QStringLiteral("TK_I")))
        ddl += index + QLatin1Char(';');
    bool allOk = pgRun(dbInfo, ddl);

    // Peak memory of the export: a tenth of the rows, then all of them.
    const QString memFolder = dir.filePath(QStringLiteral("mem"));
    QDir().mkpath(memFolder);
    // With 1,000,000 rows the first insert makes rows 1 to 100,000 and the second goes on at
    // 100,001, so the small export sees a tenth of the same data.
    const qint64 tenth = rows / 10;
    allOk &= pgRun(dbInfo, ticketRows(1, tenth));
    const ChildPeak small = exportInChild(cnnStr, memFolder);
    // VACUUM can't run inside a transaction block, so it is sent by itself. It is skipped when the
    // insert failed.
    allOk &=
        pgRun(dbInfo, ticketRows(tenth + 1, rows)) && pgRun(dbInfo, QStringLiteral("VACUUM ANALYZE tk_i"));
    const ChildPeak large = exportInChild(cnnStr, memFolder);
    allOk &= small.after > 0 && large.after > 0;

    ConnectionPtr pg;
    // The connection is opened only after the set-up succeeded. This early way out has to drop the
    // database itself, as the drop at the end isn't reached.
    if (!allOk || !ConnectADO(cnnStr, pg)) {
        std::fprintf(stderr, "set-up failed\n");
        pgRun(adminInfo, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(dbName));
        return 1;
    }
    SetDBType(pg);
    gCnn = pg;
    const QString folder = dir.filePath(QStringLiteral("export"));
    QDir().mkpath(folder);
    const QString csv = dir.filePath(QStringLiteral("tk_i.csv"));
    const QString copyColumns = QStringLiteral("RNo,") + QLatin1String(kColumns);
    QVector<double> tExport, tImport, tCopyTo, tCopyFrom;
    // The order inside a run matters: ExportData writes the TK_I.TXT that ImportData reads, and
    // \copy TO writes the csv that \copy FROM reads.
    for (int run = 0; run < runs; ++run) {
        QString msg;
        QElapsedTimer t;
        t.start();
        allOk &= ExportData(pg, folder, QStringLiteral("TK_I"), msg);
        tExport << t.nsecsElapsed() / 1e9;

        t.start();
        allOk &= runPsql(
            dbInfo,
            {QStringLiteral("\\copy (SELECT * FROM tk_i ORDER BY RNo) TO '%1' WITH (FORMAT csv)").arg(csv)});
        tCopyTo << t.nsecsElapsed() / 1e9;

        t.start();
        allOk &= ImportData(pg, folder, QStringLiteral("TK_I.TXT"), msg);
        tImport << t.nsecsElapsed() / 1e9;
        // The message has to give the full row count, so an import that reports success with fewer
        // rows still fails the check.
        allOk &= msg == QStringLiteral("轉入TK_I資料,筆數:%1").arg(rows);
        if (msg != QStringLiteral("轉入TK_I資料,筆數:%1").arg(rows))
            std::fprintf(stderr, "import: %s\n%s\n", msg.toUtf8().constData(),
                         services.rec.boxes.isEmpty()
                             ? ""
                             : services.rec.boxes.constLast().text.simplified().toUtf8().constData());

        t.start();
        // The two commands are separate entries because psql doesn't accept SQL and a backslash
        // command mixed in one -c. The column list names RNo, so the rows keep their numbers.
        allOk &= runPsql(
            dbInfo, {QStringLiteral("DELETE FROM tk_i"),
                     QStringLiteral("\\copy tk_i (%1) FROM '%2' WITH (FORMAT csv)").arg(copyColumns, csv)});
        tCopyFrom << t.nsecsElapsed() / 1e9;
    }
    // The table now holds what the last \copy FROM loaded, so this count checks the psql side;
    // ImportData was checked by its message.
    QString count;
    pgRun(dbInfo, QStringLiteral("SELECT count(*) FROM tk_i"), &count);
    allOk &= count.toLongLong() == rows;
    const qint64 fileSize = QFileInfo(QDir(folder).filePath(QStringLiteral("TK_I.TXT"))).size();

    // The same rows on SQLite: imported from the export file, then exported again.
    ConnectionPtr lite;
    const QString liteFile = dir.filePath(QStringLiteral("bench.mdb"));
    double tLiteImport = 0, tLiteExport = 0;
    // A failing script only marks the run as failed: leaving here would skip the drop of the
    // PostgreSQL database.
    try {
        tools::applySqlScriptFile(liteFile, QStringLiteral(ZEL_SOURCE_DIR "/sql/sqliteZEL.sql"));
    } catch (...) {
        allOk = false;
    }
    if (ConnectADO(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + liteFile, lite)) {
        SetDBType(lite);
        QString msg;
        QElapsedTimer t;
        t.start();
        // Reads the TK_I.TXT of the last PostgreSQL export, so this part has to follow the timing
        // loop.
        allOk &= ImportData(lite, folder, QStringLiteral("TK_I.TXT"), msg);
        tLiteImport = t.nsecsElapsed() / 1e9;
        // A folder of its own keeps this export from writing over the file that was just imported.
        const QString liteFolder = dir.filePath(QStringLiteral("lite"));
        QDir().mkpath(liteFolder);
        t.start();
        allOk &= ExportData(lite, liteFolder, QStringLiteral("TK_I"), msg);
        tLiteExport = t.nsecsElapsed() / 1e9;
        lite.reset();
    } else {
        allOk = false;
    }

    const double n = double(rows);
    std::printf("%lld TK_I rows (%.1f MB of table text), %d run(s), median rows per second:\n", rows,
                fileSize / 1048576.0, runs);
    std::printf("  %-44s %9.0f   %.2f s\n", "ExportData -> file (PostgreSQL)", n / median(tExport),
                median(tExport));
    std::printf("  %-44s %9.0f   %.2f s\n", "psql \\copy (SELECT .. ORDER BY RNo) TO csv",
                n / median(tCopyTo), median(tCopyTo));
    std::printf("  %-44s %9.0f   %.2f s\n", "ImportData <- file (PostgreSQL)", n / median(tImport),
                median(tImport));
    std::printf("  %-44s %9.0f   %.2f s\n", "psql -1: DELETE, \\copy FROM csv", n / median(tCopyFrom),
                median(tCopyFrom));
    std::printf("  %-44s %9.0f   %.2f s\n", "ImportData <- file (SQLite)", n / tLiteImport, tLiteImport);
    std::printf("  %-44s %9.0f   %.2f s\n", "ExportData -> file (SQLite)", n / tLiteExport, tLiteExport);
    // The time of \copy divided by the program's own: 2 s against 5 s gives 0.40, and above 1 the
    // program is faster. The limits are only printed; they don't change the exit code.
    const double exportRatio = median(tCopyTo) / median(tExport);
    const double importRatio = median(tCopyFrom) / median(tImport);
    std::printf("  export / \\copy TO: %.2f (at least 0.33)   import / \\copy FROM: %.2f (at least 0.50)\n",
                exportRatio, importRatio);
    std::printf("export peak memory (VmHWM of a process of its own; before the export in brackets):\n");
    std::printf("  %9lld rows: %7ld KB  (%ld KB)\n", tenth, small.after, small.before);
    std::printf("  %9lld rows: %7ld KB  (%ld KB)\n", rows, large.after, large.before);
    // Near 1 means that the memory doesn't grow with the table: 50,000 KB and 55,000 KB give 1.1.
    // The set-up check made sure that small.after is above 0.
    const double memRatio = double(large.after) / double(small.after);
    std::printf("  ratio %.3f (at most 1.2)\n", memRatio);
    if (!allOk)
        std::printf("CHECK FAILED\n");
    // Both pointers are let go before the drop, so that this program holds no session on the
    // database.
    pg.reset();
    gCnn.reset();
    pgRun(adminInfo, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(dbName));
    return allOk ? 0 : 1;
}
