// Audit-log browsing speed: xxAPLOG on PostgreSQL filled with a year of realistic rows (a million
// by default: 30 operators, 200 programs, every row of a login, a load or a backup), then, through
// the query dialog's and the browser's own code (offscreen), a one-month count with a user
// prefix, the pick list of the log's program IDs, and lists of about 2,000 and 100,000 rows into
// the browser's grid, each beside psql running the same statements to /dev/null. Prints the
// medians in milliseconds and their ratios.
//
// Usage: ZEL_TEST_PG='host=127.0.0.1 port=5432 user=postgres password=...' bench_auditlog [rows] [rounds]
// The benchmark makes its database (dropped at the end).
#include "BenchPg.h"

#include "auditlog/fmQZ0104.h"
#include "auditlog/fmQZ0104Qry.h"
#include "dialogs/FormInstance.h"
#include "dialogs/frmCombo.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "platform/AdoConnection.h"
#include "platform/FlexGrid.h"
#include "platform/SystemServices.h"
#include "tests/support/ModalHelper.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace zel;
using namespace zel::bench;
using zel::test::whenModalShownOf;

namespace {

// psql running the statements to /dev/null; milliseconds.
double psqlMs(const QString& conninfo, const QStringList& statements)
{
    // -X keeps a personal psqlrc from changing the run. The rows are still fetched and formatted
    // before they go to /dev/null, so the reference pays for the transfer too.
    QStringList args{QStringLiteral("-X"),        QStringLiteral("-q"), QStringLiteral("-o"),
                     QStringLiteral("/dev/null"), QStringLiteral("-d"), conninfo};
    // Each statement gets its own -c, so psql runs them in order over one connection and its
    // start-up cost counts once per call.
    for (const QString& s : statements)
        args << QStringLiteral("-c") << s;
    QProcess p;
    QElapsedTimer t;
    // Started before the process, so the figure includes psql's launch and login as well as the
    // statements.
    t.start();
    p.start(psqlProgram(), args);
    p.waitForFinished(600000);
    const double ms = t.nsecsElapsed() / 1e6;
    if (p.exitCode() != 0)
        throw Error(QStringLiteral("psql: ") + QString::fromLocal8Bit(p.readAllStandardError()));
    return ms;
}

// Notes the moment a window of the class is shown and closes it at once.
class ShownWatch : public QObject
{
public:
    // Keeps the pointer and the reference without copying, so the class name and the clock must
    // outlive the watch. The caller starts the clock.
    ShownWatch(const char* className, QElapsedTimer& clock) : m_class(className), m_clock(clock) {}
    // Stays negative until a matching window shows; the caller takes that as "never shown".
    double ms = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Installed on the application, the filter sees the events of every object, hence the test
        // on the class name, which must be spelled with its namespace.
        if (event->type() == QEvent::Show && watched->inherits(m_class)) {
            ms = m_clock.nsecsElapsed() / 1e6;
            // The Escape is queued because the window is still handling its Show event here; the
            // key reaches it once its event loop runs.
            QMetaObject::invokeMethod(
                watched, [w = static_cast<QWidget*>(watched)] { QTest::keyClick(w, Qt::Key_Escape); },
                Qt::QueuedConnection);
        }
        // Returning false passes the event on, so the window is shown as usual.
        return false;
    }

private:
    const char* m_class;
    QElapsedTimer& m_clock;
};

// One set of query conditions: a user ID or its prefix, and the two dates as text in the gDateFmt
// layout. An empty user leaves that box blank.
struct Conditions
{
    QString user, from, to;
};

// Overwrites all four boxes, so nothing left from an earlier round or measurement narrows the next
// query.
void fill(fmQZ0104Qry& q, const Conditions& c)
{
    q.txtUserID->setText(c.user);
    q.txtProgID->clear();
    q.txtDateB->setText(c.from);
    q.txtDateE->setText(c.to);
}

} // namespace

// Returns 2 without a server setting, 1 when the database cannot be made or a step throws, else 0.
// The targets are only printed: a ratio above its target does not change the exit code.
int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform plugin when constructed. A value
    // already set in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString server = qEnvironmentVariable("ZEL_TEST_PG");
    if (server.isEmpty()) {
        std::fprintf(stderr, "ZEL_TEST_PG is not set\n");
        return 2;
    }
    // Both arguments have a floor: 200 rows become 1000, and 0 rounds become 1, so the medians
    // have at least one timing.
    const long rows = argc > 1 ? std::max(1000L, atol(argv[1])) : 1000000L;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;

    QTemporaryDir work;
    gErrFile = work.filePath(QStringLiteral("err.log"));
    gLogFile = work.filePath(QStringLiteral("run.log"));
    gAppPath = work.path();
    gUserID = QStringLiteral("bench");
    gDateFmt = QStringLiteral("YYYY/MM/DD");
    gDateSep = QStringLiteral("/");
    // Boxes answered by their preset or the scripted answer, no pause slept.
    ScopedRecordingServices services;

    // The process ID in the database name keeps runs at the same time on one server apart.
    const QString tag = QString::number(QCoreApplication::applicationPid());
    const QString dbName = QStringLiteral("auditbench_") + tag;
    const QString admin = server + QStringLiteral(" dbname=postgres");
    const QString conninfo = server + QStringLiteral(" dbname=") + dbName;
    // The order matters: the windows go first, and their deferred deletes are sent by hand as no
    // event loop runs here. Then the connections are released, and the drop is sent from the
    // postgres database, since a database cannot be dropped from within. FORCE ends sessions that
    // remain.
    const auto cleanup = [&] {
        FormInstance<fmQZ0104>::unload();
        FormInstance<fmQZ0104Qry>::unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        gCnn.reset();
        ReleaseConnections();
        pgRun(admin, QStringLiteral("DROP DATABASE IF EXISTS ") + dbName + QStringLiteral(" WITH (FORCE)"));
    };
    // template0 accepts an encoding other than that of the server's default template.
    if (!pgRun(admin, QStringLiteral("CREATE DATABASE ") + dbName +
                          QStringLiteral(" ENCODING 'UTF8' TEMPLATE template0")))
        return 1;
    int rc = 0;
    try {
        {
            // Without ON_ERROR_STOP psql would carry on after a failed statement of the script and
            // still exit with 0.
            QProcess p;
            p.start(psqlProgram(),
                    {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                     QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-d"), conninfo, QStringLiteral("-f"),
                     QStringLiteral(ZEL_SOURCE_DIR "/sql/genZELTable.sql")});
            p.waitForFinished(300000);
            if (p.exitCode() != 0)
                throw Error(QStringLiteral("genZELTable.sql: ") +
                            QString::fromLocal8Bit(p.readAllStandardError()));
        }
        // A year of rows, evenly spread: operators U001..U030 at 30 workstations, programs P001..P200,
        // rows of WriteAPLog (ActionID, LogMsg) and a login row (Action) every 50th.
        QElapsedTimer filling;
        filling.start();
        // arg() replaces both %1 marks with the row count and leaves the modulo signs alone, as a
        // space follows them. 31622400 is 366 days of 86400 seconds, so a million rows lie about
        // 31.6 seconds apart. Since 7 and 200 share no factor, (i * 7) % 200 reaches all 200
        // programs.
        const QString fillSql =
            QStringLiteral(
                "INSERT INTO xxAPLOG (UserID, LoginWS, ProgID, ActionID, LogMsg, Remark, FileDate, Action) "
                "SELECT 'U' || lpad((1 + i % 30)::text, 3, '0'), 'WS-' || lpad((1 + (i / 7) % 30)::text, 2, "
                "'0'), "
                "'P' || lpad((1 + (i * 7) % 200)::text, 3, '0'), "
                "CASE WHEN i % 50 = 0 THEN NULL ELSE 'ACT' || (i % 9) END, "
                "CASE WHEN i % 50 = 0 THEN NULL ELSE '門市 S' || lpad((i % 120)::text, 3, '0') || ' "
                "日結檔載入完成, 筆數 ' "
                "|| (i % 997) END, "
                "'DD' || (20240101 + i % 28) || '.TXT', "
                "timestamp '2024-01-01' + (i * (31622400.0 / %1)) * interval '1 second', "
                "CASE WHEN i % 50 = 0 THEN 'LOGIN' END FROM generate_series(0, %1 - 1) i")
                .arg(rows);
        // VACUUM cannot run inside a transaction block, so it is sent in a call of its own. It
        // gives the planner fresh statistics before anything is timed.
        if (!pgRun(conninfo, fillSql) || !pgRun(conninfo, QStringLiteral("VACUUM ANALYZE xxAPLOG")))
            throw Error(QStringLiteral("cannot fill xxAPLOG"));
        std::printf("xxAPLOG: %ld rows filled in %.1f s\n", rows, filling.elapsed() / 1000.0);

        const QString ado =
            QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=%1;PORT=%2;DATABASE=%3;UID=%4;PWD=%5")
                .arg(attr(server, "host", "127.0.0.1"), attr(server, "port", "5432"), dbName,
                     attr(server, "user", "postgres"), attr(server, "password", ""));
        if (!ConnectADO(ado, gCnn))
            throw Error(QStringLiteral("cannot connect"));
        SetDBType(gCnn);

        fmQZ0104Qry& dialog = fmQZ0104Qry::instance();
        // With a million rows, 31 days hold about 84,700, and U01 matches U010 to U019, ten of the
        // 30 operators: about 28,000 rows.
        const Conditions month{QStringLiteral("U01"), QStringLiteral("2024/03/01"),
                               QStringLiteral("2024/03/31")};
        // One operator of 30 over 22 days: about 60,100 / 30, or 2,000 rows.
        const Conditions small{QStringLiteral("U007"), QStringLiteral("2024/05/01"),
                               QStringLiteral("2024/05/22")};
        // All operators over 37 days: about 101,000 rows. A smaller row argument shrinks these
        // lists, while the printed size names stay the same.
        const Conditions large{QString(), QStringLiteral("2024/07/01"), QStringLiteral("2024/08/06")};

        // The count of the dialog's OK (the question above 2000 rows answered Yes).
        QVector<double> countApp, countRef;
        QString countSql;
        for (int r = 0; r < rounds; ++r) {
            double ms = -1;
            // Registered before SetQuery, which shows the dialog and does not return until it
            // closes; the steps run while it is open.
            whenModalShownOf("zel::fmQZ0104Qry", [&](QWidget*) {
                fill(dialog, month);
                services.rec.boxAnswers = {vbYes};
                QElapsedTimer t;
                t.start();
                dialog.cmdOK->click();
                ms = t.nsecsElapsed() / 1e6;
                // Closes a dialog that OK left open, so that SetQuery can return.
                if (dialog.isVisible())
                    dialog.cmdCancel->click();
            });
            QString where;
            long count = 0;
            if (!dialog.SetQuery(QStringLiteral("xxAPLOG"), where, count))
                throw Error(QStringLiteral("the count found nothing"));
            // Read at once, as gSQL is shared and a later statement replaces it. psql then runs
            // the very text the dialog sent.
            countSql = gSQL;
            countApp << ms;
            countRef << psqlMs(conninfo, {countSql});
            if (r == 0)
                std::printf("one month of users U01*: %ld rows (%s)\n", count, qPrintable(countSql));
        }

        // The pick list of the program IDs, from the double-click until the list shows.
        QVector<double> pickApp, pickRef;
        for (int r = 0; r < rounds; ++r) {
            double ms = -1;
            whenModalShownOf("zel::fmQZ0104Qry", [&](QWidget*) {
                QElapsedTimer t;
                ShownWatch watch("zel::frmCombo", t);
                // Installed before the clock starts and removed before the watch goes out of
                // scope. The time is taken at the Show event, so closing the list is not counted.
                qApp->installEventFilter(&watch);
                t.start();
                QTest::mouseDClick(dialog.txtProgID, Qt::LeftButton);
                qApp->removeEventFilter(&watch);
                ms = watch.ms;
                // Only the list is measured here, so the query is cancelled and the result of
                // SetQuery is not used.
                dialog.cmdCancel->click();
            });
            QString where;
            long count = 0;
            dialog.SetQuery(QStringLiteral("xxAPLOG"), where, count);
            if (ms < 0)
                throw Error(QStringLiteral("the pick list did not show"));
            pickApp << ms;
            // This text is written out here, not taken from gSQL; the ratio means something only
            // while it matches the pick list's own statement.
            pickRef << psqlMs(conninfo, {QStringLiteral("Select distinct Progid From xxaplog ")});
        }
        // The header row is taken off. The combo's grid still holds the list of the last round.
        std::printf("pick list: %d program IDs\n", frmCombo::instance().fgCode->Rows() - 1);

        // Lists into the browser's grid: the query button until the list shows (the dialog's
        // count and the browser's list statement), beside psql running both statements.
        fmQZ0104& browser = fmQZ0104::ShowForm();
        for (const auto& [name, c] : {std::pair{"about 2,000", small}, std::pair{"about 100,000", large}}) {
            QVector<double> app, ref;
            long listed = 0;
            QString listSql;
            for (int r = 0; r < rounds; ++r) {
                QElapsedTimer t;
                whenModalShownOf("zel::fmQZ0104Qry", [&](QWidget*) {
                    fill(dialog, c);
                    services.rec.boxAnswers = {vbYes};
                    // Started inside the callback but declared outside it: the time leaves out
                    // opening and filling the dialog, and runs until the browser's click returns
                    // with the grid filled.
                    t.start();
                    dialog.cmdOK->click();
                });
                browser.cmdQuery->click();
                app << t.nsecsElapsed() / 1e6;
                listed = browser.fgList->Rows() - 1;
                listSql = gSQL;
                // Rebuilds the count from the list statement, as gSQL now holds only the latter.
                // The part from " Where " up to " Order By" is cut out: with these at 40 and 90,
                // mid(40, 50). The search is case-sensitive, so it depends on the browser's exact
                // spelling.
                const QString count = QStringLiteral("Select count(*) From xxAPLOG") +
                                      listSql.mid(listSql.indexOf(QStringLiteral(" Where ")),
                                                  listSql.indexOf(QStringLiteral(" Order By")) -
                                                      listSql.indexOf(QStringLiteral(" Where ")));
                ref << psqlMs(conninfo, {count, listSql});
            }
            // With an even number of rounds the median is the mean of the two middle timings.
            const double a = median(app), b = median(ref);
            std::printf("list of %s rows (%ld listed): browser %.0f ms, psql %.0f ms, ratio %.2f (target at "
                        "most 3)\n",
                        name, listed, a, b, a / b);
        }
        const double ca = median(countApp), cb = median(countRef), pa = median(pickApp), pb = median(pickRef);
        std::printf("one-month count: dialog %.1f ms, psql %.1f ms, ratio %.2f (target at most 2)\n", ca, cb,
                    ca / cb);
        std::printf("program pick list: dialog %.1f ms, psql %.1f ms, ratio %.2f (target at most 2)\n", pa,
                    pb, pa / pb);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_auditlog: %s\n", e.what());
        rc = 1;
    }
    // Reached after success and after an exception alike, while the application object still
    // exists for the windows being unloaded.
    cleanup();
    return rc;
}
