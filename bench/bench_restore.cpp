// Base-data restore speed: the backup window's 開始還原 (its own code: per file a catalogue
// look-up, TRUNCATE and the table text load, one transaction per table) on a PostgreSQL
// headquarters database of realistic size (200,000 VCardLog and 50,000 Cust rows and a few small
// tables), from a folder of table text files written by SaveRST2CSV, beside psql's \copy of the
// same files into the same tables after the same TRUNCATE, each table in one transaction too.
// The two alternate round by round. Prints rows per second of both.
//
// Usage: ZEL_TEST_PG='host=127.0.0.1 port=5432 user=postgres password=...' bench_restore [vcardlog] [cust] [rounds]
// The benchmark makes its database and folder (removed at the end).
#include "BenchPg.h"

#include "backup/fmDataBackup.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "foundation/basTableText.h"
#include "platform/AdoConnection.h"
#include "platform/FlexGrid.h"
#include "platform/SystemServices.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

using namespace zel;
using namespace zel::bench;

namespace {

// One array of these drives the fill, the text files, the \copy script and the row total, so both
// sides load the same tables. Names are lower case because fill() compares them with
// information_schema.
struct Table
{
    const char* name;
    int rows;
};

// The value of a column of row k: texts with some Chinese, days through the year, amounts.
QString valueFor(const QString& type, int len)
{
    // For k = 400 this is day 35 and minute 400, so 2024-02-05 14:40. Times stay between 08:00 and
    // 17:59. The space after each % matters: without it Qt's arg() would take %3 for a place
    // marker.
    if (type.startsWith(QLatin1String("timestamp")) || type == QLatin1String("date"))
        return QStringLiteral("timestamp '2024-01-01 08:00:00' + (k % 365) * interval '1 day' + (k % 600) * interval '1 minute'");
    // The remainder stays under 1000 so that the value also fits a smallint.
    if (type == QLatin1String("integer") || type == QLatin1String("smallint") || type == QLatin1String("bigint"))
        return QStringLiteral("(k % 1000)");
    // k = 3000 gives 111000 % 100000 = 11000, so 110.00; the range is 0.00 to 999.99.
    if (type == QLatin1String("numeric") || type == QLatin1String("double precision") || type == QLatin1String("real"))
        return QStringLiteral("round(((k * 37) % 100000) / 100.0, 2)");
    // k = 3 gives 客3 and k = 4 gives c4. left() cuts by characters to the column's length, so k =
    // 12345 in a column of 4 becomes 客123.
    if (type == QLatin1String("character varying") && len > 0)
        return QStringLiteral("left(CASE WHEN k % 3 = 0 THEN '客' ELSE 'c' END || k::text, %1)").arg(len);
    // An empty result tells fill() to leave the column out, so it takes its default or NULL. A NOT
    // NULL column of such a type without a default would make the INSERT fail.
    return QString();
}

// Fills the table with `rows` rows of plausible values in every column but RNo.
void fill(Connection& c, const Table& t)
{
    RecordsetPtr rs = c.OpenRecordset(
        QStringLiteral("SELECT column_name, data_type, coalesce(character_maximum_length, 0) FROM "
                       "information_schema.columns WHERE table_schema = 'public' AND table_name = '%1' "
                       "ORDER BY ordinal_position")
            .arg(QLatin1String(t.name)));
    // The two lists grow together: the n-th expression belongs to the n-th column name.
    QStringList cols, values;
    for (; !rs->EOF_(); rs->MoveNext()) {
        const QString name = rs->value(0).toString();
        const QString v = valueFor(rs->value(1).toString(), rs->value(2).toInt());
        if (name == QLatin1String("rno") || v.isEmpty())
            continue;
        cols << name;
        values << v;
    }
    // The first arg() call places three texts in one pass, the second then fills %4 with the row
    // count. The server generates the rows itself in one statement.
    c.Execute(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM generate_series(1, %4) k")
                  .arg(QLatin1String(t.name), cols.join(u','), values.join(u','))
                  .arg(t.rows));
}

long long scalar(Connection& c, const QString& sql)
{
    // Reads the first column of the first row, so the query must return a row, as count(*) does
    // even on an empty table.
    return c.OpenRecordset(sql)->value(0).toLongLong();
}

} // namespace

// Prepares the database and files once, then in each round restores the same files through the
// window and through psql. Returns 2 without a server setting, 1 on a failure or a wrong row
// count, otherwise 0.
int main(int argc, char** argv)
{
    // Has to come before QApplication, which loads its platform plugin while it is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString server = qEnvironmentVariable("ZEL_TEST_PG");
    if (server.isEmpty()) {
        std::fprintf(stderr, "ZEL_TEST_PG is not set\n");
        return 2;
    }
    // Zero, negative and non-numeric arguments all become 1, so there is at least one row and one
    // round to measure.
    const int vcards = argc > 1 ? std::max(1, atoi(argv[1])) : 200000;
    const int custs = argc > 2 ? std::max(1, atoi(argv[2])) : 50000;
    const int rounds = argc > 3 ? std::max(1, atoi(argv[3])) : 3;
    const Table tables[] = {{"vcardlog", vcards}, {"cust", custs},     {"menutype", 20},
                            {"menuitem", 600},    {"matlist", 400},    {"xxcode", 200},
                            {"shift", 6},         {"rpttimeset", 24}};

    QTemporaryDir work;
    const QString folder = work.filePath(QStringLiteral("base"));
    QDir().mkpath(folder);
    gErrFile = work.filePath(QStringLiteral("err.log"));
    gLogFile = work.filePath(QStringLiteral("run.log"));
    gIniFile = work.filePath(QStringLiteral("ZEL.INI"));
    gAppPath = work.path();
    gUserID = QStringLiteral("bench");
    gDateSep = QStringLiteral("/");
    // The window's default folders land in the work folder.
    qputenv("ZEL_DRIVE_D", QFile::encodeName(work.filePath(QStringLiteral("D"))));
    QDir().mkpath(work.filePath(QStringLiteral("D/FTPDIR/SQLDATA")));
    // Holds the queued answers to folder dialogs and message boxes; nobody could answer them on an
    // offscreen platform.
    ScopedRecordingServices services;

    // The process ID keeps two runs on one server apart.
    const QString db = QStringLiteral("restorebench_") + QString::number(QCoreApplication::applicationPid());
    const QString admin = server + QStringLiteral(" dbname=postgres");
    // The order matters: the window goes first, then its deferred deletes are delivered by hand
    // because no event loop runs here, then the connections close, and only then is the database
    // dropped.
    const auto cleanup = [&] {
        fmDataBackup::unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        gCnn.reset();
        ReleaseConnections();
        pgRun(admin, QStringLiteral("DROP DATABASE IF EXISTS ") + db + QStringLiteral(" WITH (FORCE)"));
    };
    // Only template0 accepts an encoding that differs from the template's own. Nothing exists yet
    // on failure, so cleanup is not needed.
    if (!pgRun(admin, QStringLiteral("CREATE DATABASE ") + db + QStringLiteral(" ENCODING 'UTF8' TEMPLATE template0")))
        return 1;
    const QString libpq = server + QStringLiteral(" dbname=") + db;
    // ON_ERROR_STOP makes a failed statement end psql with a non-zero code; without it a script
    // with errors could still return 0. -X keeps a personal psqlrc out of the run.
    auto psql = [&](const QStringList& args, QString* err) {
        QProcess p;
        p.start(psqlProgram(), QStringList{QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                                           QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-d"), libpq} +
                                   args);
        p.waitForFinished(600000);
        if (err)
            *err = QString::fromLocal8Bit(p.readAllStandardError());
        // The exit code means something only after a normal exit, so a crash is reported as -1.
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    QString err;
    if (psql({QStringLiteral("-f"), QStringLiteral(ZEL_SOURCE_DIR "/sql/genZELTable.sql")}, &err) != 0) {
        std::fprintf(stderr, "genZELTable.sql: %s\n", qPrintable(err));
        cleanup();
        return 1;
    }
    const QString ado = QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=%1;PORT=%2;DATABASE=%3;UID=%4;PWD=%5")
                            .arg(attr(server, "host", "127.0.0.1"), attr(server, "port", "5432"), db,
                                 attr(server, "user", "postgres"), attr(server, "password", ""));
    int rc = 0;
    try {
        if (!ConnectADO(ado, gCnn))
            throw Error(QStringLiteral("cannot connect"));
        SetDBType(gCnn);
        long long total = 0;
        QString copyScript;
        for (const Table& t : tables) {
            fill(*gCnn, t);
            const QString file = QDir(folder).filePath(QString::fromLatin1(t.name).toUpper() + QStringLiteral(".txt"));
            RecordsetPtr rs = gCnn->OpenRecordset(QStringLiteral("SELECT * FROM %1 ORDER BY rno").arg(QLatin1String(t.name)));
            if (!SaveRST2CSV(*rs, file))
                throw Error(QStringLiteral("cannot write ") + file);
            // \copy matches fields by position and HEADER true merely skips the first line, so
            // this list must keep the column order of the file.
            QStringList cols = gCnn->tableColumns(QLatin1String(t.name));
            cols.removeAll(QStringLiteral("rno"));
            QString path = file;
            path.replace(QStringLiteral("'"), QStringLiteral("''"));
            // \copy ends at the line break, so each command must stay on one line. QUOTE '''' is a
            // single apostrophe. TRUNCATE and load share a transaction, as in the window.
            copyScript += QStringLiteral("BEGIN;\nTRUNCATE TABLE %1;\n\\copy %1 (%2) FROM '%3' WITH (FORMAT csv, HEADER "
                                         "true, QUOTE '''', NULL 'NULL', ENCODING 'BIG5')\nCOMMIT;\n")
                              .arg(QLatin1String(t.name), cols.join(u','), path);
            total += t.rows;
        }
        const QString scriptFile = work.filePath(QStringLiteral("copy.sql"));
        {
            QFile f(scriptFile);
            f.open(QIODevice::WriteOnly);
            f.write(copyScript.toUtf8());
        }
        // VACUUM cannot run inside a transaction block. The checkpoint then writes out the pages
        // dirtied by the fill, so that the first round does not pay for them.
        gCnn->Execute(QStringLiteral("VACUUM ANALYZE"));
        gCnn->Execute(QStringLiteral("CHECKPOINT"));
        std::printf("headquarters database: %lld rows over %d tables (vcardlog %d, cust %d); files of %.1f MB\n", total,
                    int(std::size(tables)), vcards, custs, [&] {
                        qint64 bytes = 0;
                        for (const QFileInfo& fi : QDir(folder).entryInfoList(QDir::Files))
                            bytes += fi.size();
                        return bytes / 1e6;
                    }());

        fmDataBackup& w = fmDataBackup::instance();
        QVector<double> windowRates, copyRates;
        for (int round = 0; round < rounds; ++round) {
            w.txtDataBackupDir->setText(folder);
            // Answers are queued before the click because click() runs the handler before it
            // returns.
            services.rec.folderAnswers << folder;
            w.cmdSelectDir[4]->click();
            services.rec.boxAnswers << vbYes;
            QElapsedTimer t;
            // Started after the folder is chosen, so only the restore itself is timed.
            t.start();
            w.cmdDataRestore->click();
            const double windowSecs = t.nsecsElapsed() / 1e9;
            // Row 0 is the heading. A table that failed would otherwise count in the rate as if it
            // had been loaded.
            for (int r = 1; r < w.fgFile->Rows(); ++r)
                if (!w.fgFile->TextMatrix(r, fmDataBackup::colStatus).startsWith(QStringLiteral("轉入成功")))
                    throw Error(w.fgFile->TextMatrix(r, 0) + QStringLiteral(": ") +
                                w.fgFile->TextMatrix(r, fmDataBackup::colStatus));
            if (scalar(*gCnn, QStringLiteral("SELECT count(*) FROM vcardlog")) != vcards)
                throw Error(QStringLiteral("vcardlog rows differ after the window's restore"));

            // This time includes starting psql and connecting, not just the copying.
            t.restart();
            if (psql({QStringLiteral("-f"), scriptFile}, &err) != 0)
                throw Error(QStringLiteral("psql: ") + err);
            const double copySecs = t.nsecsElapsed() / 1e9;
            if (scalar(*gCnn, QStringLiteral("SELECT count(*) FROM cust")) != custs)
                throw Error(QStringLiteral("cust rows differ after \\copy"));
            // The default sizes add up to 251,250 rows, so 5 seconds would give 50,250 rows per
            // second.
            windowRates << total / windowSecs;
            copyRates << total / copySecs;
            std::printf("round %d: 開始還原 %.2f s (%.0f rows/s), psql \\copy %.2f s (%.0f rows/s)\n", round + 1,
                        windowSecs, total / windowSecs, copySecs, total / copySecs);
        }
        // A ratio of the two medians, where higher is better: 0.50 means the window takes twice as
        // long as psql. The target is printed only and does not change the exit code.
        const double wm = median(windowRates), cm = median(copyRates);
        std::printf("median: 開始還原 %.0f rows/s, psql \\copy %.0f rows/s, ratio %.2f (target at least 0.50)\n", wm, cm,
                    wm / cm);
    } catch (const std::exception& e) {
        // Errors thrown in the try block land here, so the cleanup below still runs.
        std::fprintf(stderr, "bench_restore: %s\n", e.what());
        rc = 1;
    }
    cleanup();
    return rc;
}
