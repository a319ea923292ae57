// Speed of the housekeeping runs on PostgreSQL, each beside psql doing the same database work, the
// status pauses left out (recording system services: the two beeps and 0.2 s of every status line
// are recorded, not slept):
//  1. the backup window's restore of generated store-days (clearing, both loads, OPDATE, the audit
//     rows and the aggregation of each) beside psql's \copy of the same rows into both databases,
//     medians of three rounds, with the shares of the daily loader and of the aggregation;
//  2. the month-end clearing of the stores (and of the headquarters) over six months beside the
//     same DELETE statements run by psql;
//  3. the schema job (InvE and its six indexes) over every store beside psql running the same DDL
//     in each store database;
//  4. the attendance report and punch export of a month beside one grouped SELECT and a psql
//     \copy of each day.
// Prints the times, the ratios and their targets.
//
// Usage: ZEL_TEST_PG='host=127.0.0.1 port=5432 user=postgres password=...' bench_housekeeping
//        [restoreStores] [restoreDays] [clearStores] [jobStores] [punchStores] [bills]
// (defaults 5 x 10 store-days of 600 bills, as bench_ddload's, 20, 50 and 100 stores). The
// benchmark makes its databases and folders and removes them at the end.
#include "BenchPg.h"

#include "backup/MonthEndClearing.h"
#include "backup/fmDataBackup.h"
#include "backup/fmPunchRpt.h"
#include "backup/fmUpdSys.h"
#include "ddload/DDFileText.h"
#include "ddload/fmLoadDDFile.h"
#include "dialogs/TimedNotice.h"
#include "dialogs/frmFgDate.h"
#include "dialogs/frmPrint.h"
#include "dialogs/frmSure.h"
#include "foundation/SqlLiteral.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "hqdata/bmCalcZELData.h"
#include "hqdata/fdZEL.h"
#include "platform/AdoConnection.h"
#include "platform/FlexGrid.h"
#include "platform/StatusPanel.h"
#include "platform/SystemServices.h"
#include "platform/TextFile.h"
#include "tools/lib/DDFileGen.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

using namespace zel;
using namespace zel::bench;

namespace {

QString g_server; // libpq connection string of the server
QElapsedTimer g_clock;  // the benchmark's clock
qint64 g_modalSeen = 0; // when the answerer last found a dialog to answer (ns of g_clock)
QString g_tag;    // this run's part of the database names

QString dbName(const QString& what)
{
    return (QStringLiteral("hkbench_") + g_tag + QLatin1Char('_') + what).toLower();
}

QString adoFor(const QString& db)
{
    return QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=%1;PORT=%2;DATABASE=%3;UID=%4;PWD=%5")
        .arg(attr(g_server, "host", "127.0.0.1"), attr(g_server, "port", "5432"), db, attr(g_server, "user", "postgres"),
             attr(g_server, "password", ""));
}

// psql on a database with a script (file) or a command; the wall time in milliseconds, or -1.
double psql(const QString& db, const QStringList& args)
{
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(psqlProgram(), QStringList{QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                                       QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-d"),
                                       g_server + QStringLiteral(" dbname=") + db} +
                               args);
    p.waitForFinished(-1);
    const double ms = t.nsecsElapsed() / 1e6;
    if (p.exitCode() != 0) {
        std::fprintf(stderr, "psql %s: %s\n", qPrintable(db), p.readAllStandardError().constData());
        return -1;
    }
    return ms;
}

// Answers the system's dialogs: questions with OK, notices closed, the calendar closed without a
// pick (the default day), the report window closed.
class Answerer
{
public:
    Answerer()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || !w->isVisible())
                return;
            g_modalSeen = g_clock.nsecsElapsed();
            if (auto* s = qobject_cast<frmSure*>(w))
                s->cmdOK->click();
            else if (auto* n = qobject_cast<TimedNotice*>(w))
                n->close();
            else if (auto* c = qobject_cast<frmFgDate*>(w))
                c->cmdExit->click();
            else if (auto* r = qobject_cast<frmPrint*>(w))
                r->cmdExit->click();
        });
        m_timer.start(5);
    }

private:
    QTimer m_timer;
};

long long scalar(Connection& c, const QString& sql)
{
    return c.OpenRecordset(sql)->value(0).toLongLong();
}

void report(const char* what, double app, double ref, const char* target)
{
    std::printf("%-34s ZEL %9.0f ms   psql %9.0f ms   ratio %5.2f   (%s)\n", what, app, ref, app / ref, target);
}

// ---- 1. restore -------------------------------------------------------------------------------

// The store-days of a round, written into their own folder.
struct RestoreSet
{
    QVector<tools::DDStoreDay> days;
    QString folder;
    qint64 lines = 0;
    QString path(const tools::DDStoreDay& d) const { return QDir(folder).filePath(d.files.first().name); }
};

RestoreSet writeRestoreSet(const QStringList& stores, int days, int bills, const QDate& first, const QString& folder)
{
    tools::DDGenOptions o;
    o.opDate = first;
    o.bills = bills;
    RestoreSet set;
    set.folder = folder;
    QDir().mkpath(folder);
    set.days = tools::writeStoreDays(stores, days, o, folder, false);
    for (const tools::DDStoreDay& d : set.days)
        set.lines += d.rowCount();
    return set;
}

// The backup window's restore of the set's folder, listed by its folder picker (every daily file
// by name: the stores' transaction files of a day one after the other, and their customer files,
// which the restore passes over). Times in ms, told by the status lines' pauses: the whole run;
// the daily loader's part (each file's day clearing, both loads and OPDATE: from "處理交易檔:" to
// the status line after the load); the aggregation's part (from the status line before it to the
// next file's first status line, or to "還原完成": with its audit row, the two commits and the
// next store connection, about 1 ms a file).
struct RestoreTimes
{
    double total = 0, loader = 0, aggregation = 0;
};

RestoreTimes restoreRun(const RestoreSet& set)
{
    fmDataBackup& w = fmDataBackup::instance();
    auto* services = dynamic_cast<RecordingSystemServices*>(&sys());
    if (!services)
        throw Error(QStringLiteral("the recording services are not installed"));
    services->folderAnswers = QStringList{set.folder};
    w.cmdSelectDir_Click(1);
    if (w.fgList->Rows() - w.fgList->FixedRows() < set.days.size())
        throw Error(QStringLiteral("the picker listed %1 files").arg(w.fgList->Rows() - w.fgList->FixedRows()));
    RestoreTimes times;
    qint64 loadStarted = -1, aggregationStarted = -1;
    services->onPause = [&](int) {
        const qint64 now = g_clock.nsecsElapsed();
        const QString caption = w.elaMsg->Caption();
        if (aggregationStarted >= 0) {
            times.aggregation += (now - aggregationStarted) / 1e6;
            aggregationStarted = -1;
        }
        if (caption.startsWith(QStringLiteral("處理交易檔:"))) {
            loadStarted = now;
        } else if (loadStarted >= 0) {
            times.loader += (now - loadStarted) / 1e6;
            loadStarted = -1;
        } else if (caption.contains(QStringLiteral("交易資料轉入總部系統"))) {
            aggregationStarted = now;
        }
    };
    const auto unhook = qScopeGuard([&] { services->onPause = nullptr; });
    QElapsedTimer t;
    t.start();
    w.cmdRestoreData_Click(1);
    times.total = t.nsecsElapsed() / 1e6;
    for (int r = 1; r < w.fgList->Rows(); ++r)
        if (w.fgList->TextMatrix(r, 1) != QStringLiteral("轉入OK"))
            throw Error(QStringLiteral("restore of ") + w.fgList->TextMatrix(r, 0) + QStringLiteral(": ") +
                        w.fgList->TextMatrix(r, 1));
    return times;
}

// The restore's two shares that are other modules' code, each on a set of its own: the daily
// loader's load in place of every file (its day clearing, both loads, OPDATE, the commits), each
// store opened once as the restore opens it; then the aggregation of every store-day. Times in ms.
std::pair<double, double> loaderAndAggregation(fmLoadDDFile& form, const RestoreSet& set)
{
    StoreConnections stores(32);
    fmLoadDDFile::RunScope run(form);
    QString err;
    QElapsedTimer t;
    t.start();
    for (const tools::DDStoreDay& d : set.days) {
        if (!stores.connect(d.storeId, err) ||
            !form.LoadStoreDDfileInPlace(set.path(d), d.storeId, d.opDate.toString(QStringLiteral("yyyy/MM/dd"))))
            throw Error(QStringLiteral("the loader failed on ") + set.path(d) + QLatin1Char(' ') + err);
    }
    const double loaderMs = t.nsecsElapsed() / 1e6;
    t.restart();
    for (const tools::DDStoreDay& d : set.days) {
        QString msg;
        if (!stores.connect(d.storeId, err) ||
            !CalcSales(d.storeId, d.opDate.toString(QStringLiteral("yyyy/MM/dd")), gCnn, gStoreCnn, msg))
            throw Error(QStringLiteral("the aggregation failed: ") + msg + err);
    }
    return {loaderMs, t.nsecsElapsed() / 1e6};
}

// The reference: the same rows by psql's \copy into copies of the tables of the databases the
// loader sends them to (a table into the headquarters unless it is one that stays in the stores,
// into the store database when it has it; tickets only into the headquarters), one psql and one
// transaction per database. The copies are made beforehand (makeCopies), outside the timing.
struct CopyReference
{
    QString folder;
    QHash<QString, QStringList> copies; // database -> the ref_ tables made in it
    int file = 0;

    // The \copy scripts of the set, per database; the tables it needs are made now.
    QHash<QString, QString> scripts(const RestoreSet& set)
    {
        static const QStringList hqNever = {QStringLiteral("ORDERI"), QStringLiteral("ORDERH"), QStringLiteral("INVOICE"),
                                            QStringLiteral("PO_H"),   QStringLiteral("PO_I"),   QStringLiteral("M_SLIP")};
        QHash<QString, QString> out;
        QHash<QString, QString> make;
        QHash<QString, ConnectionPtr> stores;
        for (const tools::DDStoreDay& d : set.days) {
            const QString storeDb = dbName(QStringLiteral("r_") + d.storeId);
            ConnectionPtr& store = stores[storeDb];
            if (!store && !ConnectADO(adoFor(storeDb), store))
                throw Error(QStringLiteral("cannot connect to the store"));
            for (const tools::DDSection& s : d.sections) {
                const DDTxnTable* entry = ddTxnTable(s.table);
                if (!entry || s.rows.isEmpty())
                    continue;
                const QString table = s.table.trimmed().toLower();
                const bool tk = entry->name.startsWith(QLatin1String("TK_"));
                QStringList targets;
                if (gCnn->tableExists(table) && !hqNever.contains(entry->name, Qt::CaseInsensitive))
                    targets << dbName(QStringLiteral("hq"));
                if (!tk && store->tableExists(table))
                    targets << storeDb;
                QString text;
                for (const QStringList& row : s.rows) {
                    const SqlValueList values = splitDDValueLine(row.join(QLatin1Char(',')), HashRule::FirstChar);
                    for (int i = 0; i < values.size(); ++i) {
                        if (i)
                            text += QLatin1Char('\t');
                        appendCopyField(text, values[i]);
                    }
                    text += QLatin1Char('\n');
                }
                const QString path = QDir(folder).filePath(QStringLiteral("copy%1.txt").arg(++file));
                QFile f(path);
                f.open(QIODevice::WriteOnly);
                f.write(text.toUtf8());
                f.close();
                for (const QString& db : targets) {
                    const QString copy = QStringLiteral("ref_") + table;
                    if (!copies[db].contains(copy)) {
                        copies[db] << copy;
                        make[db] += QStringLiteral("CREATE TABLE %1 (LIKE %2 INCLUDING ALL);\n").arg(copy, table);
                    }
                    out[db] += QStringLiteral("\\copy %1 (%2) FROM '%3'\n").arg(copy, s.columns.join(QLatin1Char(',')), path);
                }
            }
        }
        for (ConnectionPtr& c : stores)
            c->Close();
        for (auto it = make.cbegin(); it != make.cend(); ++it)
            if (!pgRun(g_server + QStringLiteral(" dbname=") + it.key(), it.value()))
                throw Error(QStringLiteral("cannot make the reference's tables"));
        return out;
    }
    // Runs the scripts; the wall time in ms, and in `startMs` what psql's start and sign-in took
    // of it (an empty command per database).
    double run(const QHash<QString, QString>& scripts, double& startMs)
    {
        double ms = 0;
        startMs = 0;
        for (auto it = scripts.cbegin(); it != scripts.cend(); ++it) {
            const QString path = QDir(folder).filePath(it.key() + QStringLiteral(".sql"));
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(it.value().toUtf8());
            f.close();
            const double one = psql(it.key(), {QStringLiteral("-1"), QStringLiteral("-f"), path});
            if (one < 0)
                throw Error(QStringLiteral("psql \\copy failed"));
            ms += one;
            startMs += psql(it.key(), {QStringLiteral("-c"), QString()});
        }
        return ms;
    }
};

// Three rounds, each on store-days of its own: the restore and the reference side by side (the
// order alternates by round); then, on a further set, the daily loader alone and the aggregation
// alone, as a check of their parts in the restore. Medians.
void benchRestore(const QStringList& stores, int days, int bills, const QString& folder)
{
    constexpr int kRounds = 3;
    QVector<double> app, appLoader, appAggregation, ref, refStart, loader, aggregation;
    qint64 lines = 0;
    CopyReference copy;
    copy.folder = folder;
    fmLoadDDFile form;
    QDate first(2024, 3, 1);
    for (int round = 0; round < kRounds; ++round) {
        const RestoreSet set = writeRestoreSet(stores, days, bills, first, folder + QStringLiteral("/r%1").arg(round));
        first = first.addDays(days);
        const RestoreSet parts = writeRestoreSet(stores, days, bills, first, folder + QStringLiteral("/p%1").arg(round));
        first = first.addDays(days);
        lines = set.lines;
        const QHash<QString, QString> scripts = copy.scripts(set);
        double start = 0;
        RestoreTimes restored;
        if (round % 2 == 0) {
            restored = restoreRun(set);
            ref << copy.run(scripts, start);
        } else {
            ref << copy.run(scripts, start);
            restored = restoreRun(set);
        }
        app << restored.total;
        appLoader << restored.loader;
        appAggregation << restored.aggregation;
        refStart << start;
        const auto [l, a] = loaderAndAggregation(form, parts);
        loader << l;
        aggregation << a;
        std::printf("  round %d: restore %.0f ms (the loader's part %.0f ms, the aggregation's %.0f ms), psql \\copy %.0f ms "
                    "(psql's start %.0f ms); alone: loader %.0f ms, aggregation %.0f ms\n",
                    round + 1, restored.total, restored.loader, restored.aggregation, ref.last(), start, l, a);
    }
    const double appMs = median(app), loaderMs = median(appLoader), aggMs = median(appAggregation), refMs = median(ref);
    const double files = stores.size() * days;
    std::printf("restore: %d store-days of %d bills, %lld value lines, medians of %d rounds: ZEL %.0f ms (%.0f lines/s), "
                "psql \\copy %.0f ms (%.0f lines/s, of which psql's start %.0f ms): ZEL at %.0f %% (target at least 50 %%)\n",
                int(files), bills, lines, kRounds, appMs, lines / (appMs / 1000), refMs, lines / (refMs / 1000),
                median(refStart), 100 * refMs / appMs);
    std::printf("  per file: restore %.1f ms = daily loader %.1f + aggregation %.1f + the restore's own %.1f; "
                "alone: loader %.1f (with its commits), aggregation %.1f; psql \\copy %.1f\n",
                appMs / files, loaderMs / files, aggMs / files, (appMs - loaderMs - aggMs) / files,
                median(loader) / files, median(aggregation) / files, refMs / files);
}

// ---- 2. month-end clearing ------------------------------------------------------------------------

const char* const kStoreDeletes[][2] = {
    {"ORDERH", "OPDate"}, {"ORDERI", "OPDate"},  {"INVOICE", "OPDate"},  {"OCHECK", "OPDate"},   {"MATRPT", "SCDate"},
    {"M_SLIP", "SlipDate"}, {"M_CHECK", "OPDate"}, {"VCardLog", "TxnDate"}, {"ProdRpt", "ProdDate"}};
const char* const kHqTables[] = {"DSALES", "OCHECK", "KPTYPESUM", "ORDERSUM", "OTHERSUM",
                                 "PAYSUM", "POSSUM", "RPTTIMESUM", "TBLSUM"};

// Nine months of rows up to today: per day 40 rows in each store table, 5 per store in the
// headquarters tables.
void fillClearing(const QStringList& storeDbs, int stores)
{
    const QString days = QStringLiteral("generate_series(current_date - 270, current_date, interval '1 day') d");
    for (const QString& db : storeDbs) {
        QString sql;
        for (const auto& t : kStoreDeletes)
            sql += QStringLiteral("INSERT INTO %1 (StoreID, %2) SELECT 'S', d + k * interval '1 minute' FROM %3, "
                                  "generate_series(1, 40) k;\n")
                       .arg(QLatin1String(t[0]), QLatin1String(t[1]), days);
        sql.replace(QStringLiteral("INSERT INTO VCardLog (StoreID,"), QStringLiteral("INSERT INTO VCardLog (TxnDept,"));
        pgRun(g_server + QStringLiteral(" dbname=") + db, sql + QStringLiteral("ANALYZE;"));
    }
    QString sql;
    for (const char* t : kHqTables)
        sql += QStringLiteral("INSERT INTO %1 (StoreID, OPDate) SELECT 'S' || s, d FROM %2, generate_series(1, %3) s, "
                              "generate_series(1, 5) k;\n")
                   .arg(QLatin1String(t), days)
                   .arg(stores);
    pgRun(g_server + QStringLiteral(" dbname=") + dbName(QStringLiteral("hq")), sql + QStringLiteral("ANALYZE;"));
}

void benchClearing(const QStringList& storeDbs, StatusPanel* panel)
{
    fillClearing(storeDbs, int(storeDbs.size()));
    const long long before = scalar(*gCnn, QStringLiteral("SELECT count(*) FROM DSALES"));
    QElapsedTimer t;
    t.start();
    ClearDataByMonth(panel);
    const double storeMs = t.nsecsElapsed() / 1e6;
    t.restart();
    ClearZELData(panel);
    const double hqMs = t.nsecsElapsed() / 1e6;
    const long long after = scalar(*gCnn, QStringLiteral("SELECT count(*) FROM DSALES"));
    if (panel->Caption() != QStringLiteral("資料月清檔作業完成") || after >= before)
        throw Error(QStringLiteral("the clearing did not complete: ") + panel->Caption());

    // The same statements by psql, on the same rows again.
    fillClearing(storeDbs, int(storeDbs.size()));
    const QString cut = QuotDate(defaultCutoff(QDate::currentDate()));
    double storeRef = 0;
    for (const QString& db : storeDbs) {
        QString sql;
        for (const auto& t : kStoreDeletes)
            sql += QStringLiteral("DELETE FROM %1 WHERE %2 < %3;\n").arg(QLatin1String(t[0]), QLatin1String(t[1]), cut);
        storeRef += psql(db, {QStringLiteral("-c"), sql});
    }
    QString sql;
    for (const char* t : kHqTables)
        sql += QStringLiteral("Delete from %1 where opdate < %2;\n").arg(QLatin1String(t), cut);
    const double hqRef = psql(dbName(QStringLiteral("hq")), {QStringLiteral("-c"), sql});
    std::printf("clearing: %d stores, six months of rows before %s\n", int(storeDbs.size()), qPrintable(cut));
    report("  store databases", storeMs, storeRef, "target at most 1.20");
    report("  headquarters", hqMs, hqRef, "target at most 1.20");
    report("  both", storeMs + hqMs, storeRef + hqRef, "target at most 1.20");
}

// ---- 3. schema job ------------------------------------------------------------------------------

void benchSchemaJob(const QStringList& storeDbs)
{
    fmUpdSys& w = fmUpdSys::instance();
    double appMs = -1;
    QTimer::singleShot(0, [&] {
        w.chkInvE_20180909->setChecked(true);
        QElapsedTimer t;
        t.start();
        w.cmdEXEC->click();
        appMs = t.nsecsElapsed() / 1e6;
        w.cmdExit->click();
    });
    w.ShowForm();
    for (int r = 1; r < w.fgStore->Rows(); ++r)
        if (w.fgStore->TextMatrix(r, 2) != QStringLiteral("處理OK"))
            throw Error(QStringLiteral("schema job: ") + w.fgStore->TextMatrix(r, 0) + QLatin1Char(' ') +
                        w.fgStore->TextMatrix(r, 2));
    QString ddl = fmUpdSys::invETableSql(DbKind::PostgreSQL) + QStringLiteral(";\n");
    for (const QString& s : fmUpdSys::invEIndexSql())
        ddl += s + QStringLiteral(";\n");
    const QString refDdl = QString(ddl).replace(QStringLiteral("InvE"), QStringLiteral("InvE_ref"));
    double refMs = 0;
    for (const QString& db : storeDbs)
        refMs += psql(db, {QStringLiteral("-c"), refDdl});
    std::printf("schema job: %d stores\n", int(storeDbs.size()));
    report("  InvE and six indexes", appMs, refMs, "target at most 1.50");
}

// ---- 4. attendance ---------------------------------------------------------------------------

void benchPunch(int stores, const QString& folder)
{
    const QDate first(2024, 3, 1), last(2024, 3, 31);
    gCnn->Execute(QStringLiteral(
                      "INSERT INTO PUNCHCARD (StoreID, OPDate, UserID, UserName, POSID, workHour, CardTime1, CardTime2, "
                      "CardTime3, CardTime4) SELECT 'S' || s, d, 'U' || s || '_' || k, '員工' || s || '_' || k, 'POS0' || (k % 3), "
                      "7.5 + (k % 3) * 0.25, '08:0' || (k % 10), '12:00', '13:00', '17:3' || (k % 10) FROM "
                      "generate_series(date '2024-03-01', date '2024-03-31', interval '1 day') d, "
                      "generate_series(1, %1) s, generate_series(1, 10) k")
                      .arg(stores));
    gCnn->Execute(QStringLiteral("ANALYZE PUNCHCARD"));
    const long long rows = scalar(*gCnn, QStringLiteral("SELECT count(*) FROM PUNCHCARD"));
    fmPunchRpt& w = fmPunchRpt::instance();
    w.txtDateB->setText(first.toString(QStringLiteral("yyyy/MM/dd")));
    w.txtDateE->setText(last.toString(QStringLiteral("yyyy/MM/dd")));
    const QString out = QDir(folder).filePath(QStringLiteral("punch"));
    w.txtDir->setText(out);
    w.cboFileFormat->setEditText(QStringLiteral("TARVIK"));
    // Each is timed up to the window it ends with (the report window, the closing message). The
    // report runs three times, alternating with the grouped SELECT, and the medians count (the
    // first run also makes the report window, as the first report of a session does).
    const QString period = QStringLiteral(" where opdate >= '2024/03/01 00:00:00' and opdate <= '2024/03/31 00:00:00'");
    const auto grouped = [&] {
        return psql(dbName(QStringLiteral("hq")),
                    {QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-c"),
                     QStringLiteral("select userid, username, storeid, sum(workhour) from punchcard") + period +
                         QStringLiteral(" group by userid, username, storeid order by userid, username, storeid")});
    };
    QVector<double> reportRuns, groupedRuns;
    for (int i = 0; i < 3; ++i) {
        const qint64 start = g_clock.nsecsElapsed();
        w.cmdPrint->click();
        reportRuns << (g_modalSeen - start) / 1e6;
        groupedRuns << grouped();
    }
    const double reportMs = median(reportRuns), groupedMs = median(groupedRuns);
    qint64 start = g_clock.nsecsElapsed();
    w.cmdExportFile->click();
    const double exportMs = (g_modalSeen - start) / 1e6;
    if (QDir(out).entryList(QDir::Files).size() != 31)
        throw Error(QStringLiteral("the export did not write 31 day files"));

    QString script;
    for (QDate d = first; d <= last; d = d.addDays(1))
        script += QStringLiteral("\\copy (select posid, username, opdate, cardtime1, cardtime2, cardtime3, cardtime4, "
                                 "cardtime5, cardtime6 from punchcard where opdate = '%1' order by username) TO '%2'\n")
                      .arg(d.toString(QStringLiteral("yyyy/MM/dd")), QDir(folder).filePath(QStringLiteral("ref%1.txt").arg(d.day())));
    const QString scriptPath = QDir(folder).filePath(QStringLiteral("punch.sql"));
    writeAnsiText(scriptPath, script);
    const double copyMs = psql(dbName(QStringLiteral("hq")), {QStringLiteral("-f"), scriptPath});
    std::printf("attendance: %lld punch rows, %d stores, a month\n", rows, stores);
    report("  report (grouped SELECT)", reportMs, groupedMs, "target at most 2");
    std::printf("    report runs %.0f, %.0f, %.0f ms; grouped SELECT %.0f, %.0f, %.0f ms\n", reportRuns[0], reportRuns[1],
                reportRuns[2], groupedRuns[0], groupedRuns[1], groupedRuns[2]);
    report("  export (\\copy per day)", exportMs, copyMs, "target at most 2");
    report("  both", reportMs + exportMs, groupedMs + copyMs, "target at most 2");
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_server = qEnvironmentVariable("ZEL_TEST_PG");
    if (g_server.isEmpty()) {
        std::fprintf(stderr, "ZEL_TEST_PG is not set\n");
        return 2;
    }
    const int restoreStores = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const int restoreDays = argc > 2 ? std::max(1, atoi(argv[2])) : 10;
    const int clearStores = argc > 3 ? std::max(1, atoi(argv[3])) : 20;
    const int jobStores = argc > 4 ? std::max(1, atoi(argv[4])) : 50;
    const int punchStores = argc > 5 ? std::max(1, atoi(argv[5])) : 100;
    const int bills = argc > 6 ? std::max(1, atoi(argv[6])) : 600;
    g_tag = QString::number(QCoreApplication::applicationPid());
    g_clock.start();

    QTemporaryDir work;
    qputenv("ZEL_DRIVE_D", QFile::encodeName(work.filePath(QStringLiteral("D"))));
    QDir().mkpath(work.filePath(QStringLiteral("D/FTPDIR")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(work.filePath(QStringLiteral("config"))));
    gErrFile = work.filePath(QStringLiteral("err.log"));
    gLogFile = work.filePath(QStringLiteral("run.log"));
    gIniFile = work.filePath(QStringLiteral("ZEL.INI"));
    writeAnsiText(gIniFile, QStringLiteral("[PARAM]\r\n"));
    gAppPath = work.path();
    gUserID = QStringLiteral("bench");
    gLoginWS = QStringLiteral("BENCH");
    gDateFmt = QStringLiteral("YYYY/MM/DD");
    gDateSep = QStringLiteral("/");
    gZELMode = true;
    ScopedRecordingServices services; // status pauses and beeps are recorded, not slept

    const QString admin = g_server + QStringLiteral(" dbname=postgres");
    QStringList made;
    const auto create = [&](const QString& db, const QString& from) {
        made << db;
        return pgRun(admin, QStringLiteral("CREATE DATABASE ") + db + QStringLiteral(" TEMPLATE ") + from);
    };
    const auto cleanup = [&] {
        fmDataBackup::unload();
        fmUpdSys::unload();
        fmPunchRpt::unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        gCnn.reset();
        ReleaseConnections();
        for (const QString& db : made)
            pgRun(admin, QStringLiteral("DROP DATABASE IF EXISTS ") + db + QStringLiteral(" WITH (FORCE)"));
    };
    int rc = 0;
    try {
        // The headquarters and a store database from the creation scripts; the stores are copies.
        if (!create(dbName(QStringLiteral("hq")), QStringLiteral("template0")) ||
            psql(dbName(QStringLiteral("hq")), {QStringLiteral("-f"), QStringLiteral(ZEL_SOURCE_DIR "/sql/genZELTable.sql")}) < 0 ||
            !create(dbName(QStringLiteral("tpl")), QStringLiteral("template0")) ||
            psql(dbName(QStringLiteral("tpl")), {QStringLiteral("-f"), QStringLiteral(ZEL_SOURCE_DIR "/sql/genTable.sql")}) < 0)
            throw Error(QStringLiteral("cannot make the databases"));
        QStringList restoreIds, restoreDbs, clearDbs, jobDbs;
        for (int i = 1; i <= restoreStores; ++i) {
            restoreIds << QStringLiteral("R%1").arg(i, 2, 10, QLatin1Char('0'));
            restoreDbs << dbName(QStringLiteral("r_") + restoreIds.last());
        }
        QStringList storeDbs;
        for (int i = 1; i <= std::max(clearStores, jobStores); ++i)
            storeDbs << dbName(QStringLiteral("s%1").arg(i));
        clearDbs = storeDbs.mid(0, clearStores);
        jobDbs = storeDbs.mid(0, jobStores);
        for (const QString& db : restoreDbs + storeDbs)
            if (!create(db, dbName(QStringLiteral("tpl"))))
                throw Error(QStringLiteral("cannot copy the store database"));
        if (!ConnectADO(adoFor(dbName(QStringLiteral("hq"))), gCnn))
            throw Error(QStringLiteral("cannot connect"));
        SetDBType(gCnn);
        gConnStr = adoFor(dbName(QStringLiteral("hq")));
        QString tpl = adoFor(QStringLiteral("[DBNAME]"));
        tpl = tpl.left(tpl.indexOf(QStringLiteral(";PWD=")));
        gCnn->Execute(QStringLiteral("INSERT INTO QZ_APSYS (APID, ADOCntStr, DBPWD) VALUES ('VK', ?, ?)"),
                      {tpl, Encrypt(attr(g_server, "password", ""), CipherKey())});
        const auto stores = [&](const QStringList& ids, const QStringList& dbs) {
            gCnn->Execute(QStringLiteral("DELETE FROM STORE"));
            for (int i = 0; i < ids.size(); ++i)
                gCnn->Execute(QStringLiteral("INSERT INTO STORE (ZoneNo, ListNo, StoreID, StoreName, CompNo) VALUES ('01', ?, ?, ?, ?)"),
                              {i + 1, ids[i], ids[i], dbs[i]});
        };
        Answerer answer;
        StatusPanel panel;

        stores(restoreIds, restoreDbs);
        benchRestore(restoreIds, restoreDays, bills, work.filePath(QStringLiteral("restore")));

        QStringList clearIds;
        for (int i = 1; i <= clearStores; ++i)
            clearIds << QStringLiteral("S%1").arg(i);
        stores(clearIds, clearDbs);
        benchClearing(clearDbs, &panel);

        QStringList jobIds;
        for (int i = 1; i <= jobStores; ++i)
            jobIds << QStringLiteral("S%1").arg(i);
        stores(jobIds, jobDbs);
        benchSchemaJob(jobDbs);

        gCnn->Execute(QStringLiteral("DELETE FROM PUNCHCARD"));
        benchPunch(punchStores, work.path());
        if (!services.rec.boxes.isEmpty())
            throw Error(QStringLiteral("an error box: ") + services.rec.boxes.first().text);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_housekeeping: %s\n", e.what());
        if (QFile::exists(gErrFile))
            std::fprintf(stderr, "%s\n", qPrintable(readAnsiText(gErrFile).right(2000)));
        rc = 1;
    }
    cleanup();
    return rc;
}
