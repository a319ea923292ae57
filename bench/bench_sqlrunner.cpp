// The setup tool's SQL runner over many store databases: a three-statement schema change typed
// into the tool's window and run on every store of the STORE table, beside a shell loop of
// `psql -f` with the same statements over the same databases.
//
// Usage:
//   bench_sqlrunner [stores] [rounds]
// Needs the PostgreSQL server of ZEL_TEST_PG (source /tmp/zel-pg-env.sh) on port 5432, where the
// tool's connection strings point: the benchmark makes a headquarters database and `stores`
// store databases (default 50) owned by the account QZSA (made with the superuser's password
// when missing; an existing QZSA signs in with ZEL_TEST_QZSA_PASSWORD, else the superuser's
// password), and drops them at the end. Each of `rounds` rounds (default 3) times the runner,
// undoes the change, times the psql loop and undoes it again; the medians are printed. The
// runner's status panel pauses (0.2 s per message) are counted apart: its time without them is
// the figure to compare.
#include "BenchPg.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "platform/FlexGrid.h"
#include "platform/SystemServices.h"
#include "setup/bmZELUpdate.h"
#include "setup/fmZELUpdate.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QVector>
#include <algorithm>
#include <cstdio>
#include <libpq-fe.h>

using namespace zel;
using namespace zel::bench;

namespace {




const char* const kChange = "ALTER TABLE matio ADD COLUMN bench_note varchar(20) NULL;\n"
                            "CREATE INDEX idx_bench_matio ON matio (bench_note);\n"
                            "UPDATE xxParam SET Remark = 'bench;run' WHERE ParamID = 'OPDATE';\n";
const char* const kUndo = "DROP INDEX idx_bench_matio; ALTER TABLE matio DROP COLUMN bench_note;"
                          " UPDATE xxParam SET Remark = '' WHERE ParamID = 'OPDATE';";

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int stores = argc > 1 ? std::max(1, atoi(argv[1])) : 50;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    const QString server = qEnvironmentVariable("ZEL_TEST_PG");
    if (server.isEmpty()) {
        std::fprintf(stderr, "set ZEL_TEST_PG (source /tmp/zel-pg-env.sh)\n");
        return 2;
    }
    const QString host = attr(server, "host", "127.0.0.1");
    const QString port = attr(server, "port", "5432");
    if (port != QLatin1String("5432")) {
        std::fprintf(stderr, "the tool connects on port 5432; the server of ZEL_TEST_PG is on %s\n",
                     qPrintable(port));
        return 2;
    }
    const QString qzsaPwd = qEnvironmentVariableIsSet("ZEL_TEST_QZSA_PASSWORD")
                                ? qEnvironmentVariable("ZEL_TEST_QZSA_PASSWORD")
                                : attr(server, "password", "");
    const QString admin = server + QStringLiteral(" dbname=postgres");
    QString exists;
    pgRun(admin, QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname = 'QZSA'"), &exists);
    if (exists == QLatin1String("0") &&
        !pgRun(admin, QStringLiteral("CREATE ROLE \"QZSA\" LOGIN CREATEDB PASSWORD '%1'")
                          .arg(QString(qzsaPwd).replace(QLatin1Char('\''), QStringLiteral("''")))))
        return 1;
    const QString qzsa =
        QStringLiteral("host=%1 port=%2 user=QZSA password='%3'")
            .arg(host, port, QString(qzsaPwd).replace(QLatin1Char('\''), QStringLiteral("\\'")));
    const QString psql = QFile::exists(QStringLiteral("/usr/lib/postgresql/15/bin/psql"))
                             ? QStringLiteral("/usr/lib/postgresql/15/bin/psql")
                             : QStringLiteral("psql");

    // The databases: the headquarters from its script, one store from the store script, the
    // other stores copied from it.
    QTemporaryDir work;
    const QString tag = QString::number(QCoreApplication::applicationPid());
    const QString hq = QStringLiteral("sqlbench_hq_") + tag;
    QStringList storeDbs;
    for (int i = 0; i < stores; ++i)
        storeDbs << QStringLiteral("sqlbench_st_%1_%2").arg(tag).arg(i, 3, 10, QLatin1Char('0'));
    QStringList made;
    const auto cleanup = [&] {
        for (const QString& db : std::as_const(made))
            pgRun(admin, QStringLiteral("DROP DATABASE IF EXISTS ") + db + QStringLiteral(" WITH (FORCE)"));
    };
    const auto script = [&](const QString& db, const QString& file) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGPASSWORD"), qzsaPwd);
        p.setProcessEnvironment(env);
        p.start(psql, {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                       QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), host, QStringLiteral("-p"),
                       port, QStringLiteral("-U"), QStringLiteral("QZSA"), QStringLiteral("-d"), db,
                       QStringLiteral("-f"), file});
        p.waitForFinished(120000);
        if (p.exitCode() != 0)
            std::fprintf(stderr, "%s on %s: %s\n", qPrintable(file), qPrintable(db),
                         p.readAllStandardError().constData());
        return p.exitCode() == 0;
    };
    for (int i = -1; i < stores; ++i) {
        const QString db = i < 0 ? hq : storeDbs[i];
        const QString from = i <= 0 ? QStringLiteral("template0") : storeDbs[0];
        if (!pgRun(admin, QStringLiteral("CREATE DATABASE %1 OWNER \"QZSA\" ENCODING 'UTF8' TEMPLATE %2")
                              .arg(db, from))) {
            cleanup();
            return 1;
        }
        made << db;
        if (i <= 0 &&
            !script(db, QStringLiteral(ZEL_SOURCE_DIR "/sql/") +
                            (i < 0 ? QStringLiteral("genZELTable.sql") : QStringLiteral("genTable.sql")))) {
            cleanup();
            return 1;
        }
    }
    QStringList rows;
    for (int i = 0; i < stores; ++i)
        rows << QStringLiteral("('S%1', '%2')").arg(i, 3, 10, QLatin1Char('0')).arg(storeDbs[i]);
    if (!pgRun(qzsa + QStringLiteral(" dbname=") + hq,
               QStringLiteral("INSERT INTO store (StoreID, CompNo) VALUES ") + rows.join(QLatin1Char(',')))) {
        cleanup();
        return 1;
    }
    const QString changeFile = work.filePath(QStringLiteral("change.sql"));
    {
        QFile f(changeFile);
        f.open(QIODevice::WriteOnly);
        f.write(kChange);
    }
    const QString loopFile = work.filePath(QStringLiteral("loop.sh"));
    {
        QFile f(loopFile);
        f.open(QIODevice::WriteOnly);
        f.write(
            QStringLiteral("for db in %1; do \"%2\" -X -q -v ON_ERROR_STOP=1 -h %3 -p %4 -U QZSA -d \"$db\" "
                           "-f \"%5\" || exit 1; done\n")
                .arg(storeDbs.join(QLatin1Char(' ')), psql, host, port, changeFile)
                .toUtf8());
    }
    const auto undoAll = [&] {
        for (const QString& db : std::as_const(storeDbs))
            if (!pgRun(qzsa + QStringLiteral(" dbname=") + db, QString::fromLatin1(kUndo)))
                return false;
        return true;
    };

    // The tool as the operator runs it: its settings in the work folder, its boxes and beeps
    // recorded (the pauses of the status panel stay real).
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       work.filePath(QStringLiteral("config")));
    SaveDBAccountPwd(qzsaPwd);
    gConnectTimeout = 9;
    gEndProgramHook = [] {};
    ScopedRecordingServices services;
    fmZELUpdate w;
    w.fvDBName = hq;
    w.txtServerIP->setText(host);
    w.txtSQL->setPlainText(QString::fromLatin1(kChange));
    w.chkUpdateStore->setChecked(true);

    QVector<double> runnerRuns, pauseRuns, loopRuns;
    int rc = 0;
    for (int round = 0; round < rounds && rc == 0; ++round) {
        const int beeps = services.rec.beeps;
        const int lines = w.fgLog->Rows();
        QElapsedTimer t;
        t.start();
        w.cmdUpdateDB2_Click();
        const double secs = t.nsecsElapsed() / 1e9;
        // Every status panel message beeps twice and pauses 0.2 s.
        const double pauses = (services.rec.beeps - beeps) / 2 * 0.2;
        int ok = 0;
        for (int r = lines; r < w.fgLog->Rows(); ++r)
            ok += w.fgLog->TextMatrix(r, 2).startsWith(QStringLiteral("SQL指令執行成功")) ? 1 : 0;
        if (ok != 3 * stores) {
            std::fprintf(stderr, "the runner ran %d statements of %d\n", ok, 3 * stores);
            rc = 1;
            break;
        }
        runnerRuns << secs;
        pauseRuns << pauses;
        if (!undoAll()) {
            rc = 1;
            break;
        }
        QProcess loop;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGPASSWORD"), qzsaPwd);
        loop.setProcessEnvironment(env);
        t.restart();
        loop.start(QStringLiteral("bash"), {loopFile});
        loop.waitForFinished(600000);
        const double loopSecs = t.nsecsElapsed() / 1e9;
        if (loop.exitCode() != 0) {
            std::fprintf(stderr, "psql loop: %s\n", loop.readAllStandardError().constData());
            rc = 1;
            break;
        }
        loopRuns << loopSecs;
        if (!undoAll())
            rc = 1;
        std::printf(
            "  round %d: runner %.2f s (status panel pauses %.2f s, without them %.2f s), psql loop %.2f s\n",
            round + 1, secs, pauses, secs - pauses, loopSecs);
    }
    if (rc == 0) {
        const double runner = median(runnerRuns), pauses = median(pauseRuns), loop = median(loopRuns);
        std::printf("bench_sqlrunner: 3 statements on %d store databases, median of %d rounds\n", stores,
                    rounds);
        std::printf("  SQL runner      %.2f s, of which status panel pauses %.2f s: %.2f s without them "
                    "(%.1f ms per store)\n",
                    runner, pauses, runner - pauses, 1000 * (runner - pauses) / stores);
        std::printf("  psql -f loop    %.2f s (%.1f ms per store)\n", loop, 1000 * loop / stores);
    }
    gCnn.reset();
    cleanup();
    return rc;
}
