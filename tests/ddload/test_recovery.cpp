// The full load run as users meet it, run by the headless load command (bench_ddload --full-run
// --dir) as a program of its own over a generated night of two stores: killed at each named
// point and run again, its headquarters connection cut by a relay, every day loaded a second
// time, and two workstations loading one folder at once. Each ends with every table of every
// database, and every file, as one clean run leaves them.
#include "support/DbDump.h"
#include "support/PgTestDb.h"
#include "support/SiteDb.h"
#include "support/TcpRelay.h"

#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "platform/AdoConnection.h"
#include "platform/WinPath.h"
#include "tools/lib/DDFileGen.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>

using namespace zel;
using namespace zel::test;

namespace {

struct RunResult
{
    int exitCode = -1;
    bool crashed = false;
    QString out;
};

// One site (headquarters and two store databases, its STORE rows and store system row) with a
// generated night of both stores in its exchange folder, and a file that another workstation
// claimed and never filed.
class Night
{
public:
    explicit Night(int days)
    {
        site = std::make_unique<SiteDb>(DbEngine::PostgreSQL, 2);
        if (!site->available() || !site->ok())
            return;
        ConnectionPtr hq;
        if (!ConnectADO(site->hqConnStr(), hq))
            return;
        QString tpl = site->connStr(QStringLiteral("[DBNAME]"));
        tpl = tpl.left(tpl.indexOf(QStringLiteral(";PWD=")));
        hq->Execute(QStringLiteral("INSERT INTO QZ_APSYS (APID, ADOCntStr, DBPWD) VALUES ('VK', %1, %2)")
                        .arg(QuotStr(tpl), QuotStr(Encrypt(SiteDb::qzsaPassword(), CipherKey()))));
        for (int s = 0; s < 2; ++s)
            hq->Execute(
                QStringLiteral("INSERT INTO STORE (StoreID, CompNo, ZoneNo, ListNo, Remark) VALUES (%1, %2, "
                               "'01', %3, '')")
                    .arg(QuotStr(store(s)), QuotStr(site->storeName(s)), QString::number(s + 1)));
        hq->Close();
        in = dir.filePath(QStringLiteral("DDFILE/IN"));
        tools::DDGenOptions o;
        o.opDate = QDate(2024, 3, 1);
        o.bills = 10;
        tools::writeStoreDays({store(0), store(1)}, days, o, in, false);
        QFile other(in + QStringLiteral("/DD20240309_001.HQPC9"));
        other.open(QIODevice::WriteOnly);
        QDir().mkpath(dir.filePath(QStringLiteral("tmp")));
        ready = true;
    }

    static QString store(int s) { return s == 0 ? QStringLiteral("001") : QStringLiteral("002"); }

    // The headquarters connection string, through a relay on `port` when one is given.
    QString hqConnStr(quint16 port = 0) const
    {
        QString cs = site->hqConnStr();
        if (port)
            cs.replace(QRegularExpression(QStringLiteral("PORT=\\d+")), QStringLiteral("PORT=%1").arg(port));
        return cs;
    }

    // Starts the headless full run of the exchange folder as workstation `ws`.
    std::unique_ptr<QProcess> start(const QString& ws, const QByteArray& failPoint = {},
                                    quint16 hqPort = 0) const
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TMPDIR"), dir.filePath(QStringLiteral("tmp")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.remove(QStringLiteral("ZEL_FAILPOINT"));
        if (!failPoint.isEmpty())
            env.insert(QStringLiteral("ZEL_FAILPOINT"), QString::fromLatin1(failPoint));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QStringLiteral(ZEL_BUILD_DIR "/bench/bench_ddload"),
                 {QStringLiteral("--full-run"), QStringLiteral("--hq"), hqConnStr(hqPort),
                  QStringLiteral("--dir"), in, QStringLiteral("--ws"), ws});
        p->waitForStarted();
        return p;
    }

    static RunResult finish(QProcess& p)
    {
        RunResult r;
        p.waitForFinished(240000);
        r.crashed = p.exitStatus() == QProcess::CrashExit;
        r.exitCode = r.crashed ? -1 : p.exitCode();
        r.out = QString::fromUtf8(p.readAll());
        return r;
    }

    RunResult run(const QString& ws, const QByteArray& failPoint = {}, quint16 hqPort = 0) const
    {
        return finish(*start(ws, failPoint, hqPort));
    }

    // Every table of the three databases; a repeated load writes its audit rows again, so the
    // audit log counts as its distinct rows unless asked otherwise.
    QStringList dump(DumpRules rules = auditDistinct()) const
    {
        rules.skipColumnsOf.insert(QStringLiteral("ddloadrow"), {QStringLiteral("RowNo")});
        // What differs from one site to another: its store databases' names, its folder.
        const QStringList dbs = {site->hqName(), site->storeName(0), site->storeName(1)};
        rules.replace << qMakePair(in, QStringLiteral("<IN>"));
        for (int i = 1; i < dbs.size(); ++i)
            rules.replace << qMakePair(dbs[i], QStringLiteral("<store database %1>").arg(i));
        QStringList out;
        for (int i = 0; i < dbs.size(); ++i) {
            ConnectionPtr c;
            if (!ConnectADO(site->connStr(dbs[i]), c))
                return {QStringLiteral("cannot connect to ") + dbs[i]};
            out << dumpDatabase(*c, rules, QStringLiteral("db%1|").arg(i));
            c->Close();
        }
        return out;
    }
    static DumpRules auditDistinct()
    {
        DumpRules r;
        r.distinctTables << QStringLiteral("xxaplog");
        return r;
    }
    // Without the tickets and their audit rows (which depend on the order the files came in).
    static DumpRules ticketsAside(bool distinct = true)
    {
        DumpRules r = distinct ? auditDistinct() : DumpRules();
        r.skipTables << QStringLiteral("tk_i");
        r.whereOf.insert(QStringLiteral("xxaplog"), QStringLiteral("ProgID <> 'TKLOG'"));
        return r;
    }

    // The files of the exchange folder and the store folders beside it.
    QStringList files() const
    {
        QStringList out;
        const QDir root(dir.filePath(QStringLiteral("DDFILE")));
        for (QDirIterator it(root.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            out << root.relativeFilePath(it.next());
        out.sort();
        return out;
    }

    std::unique_ptr<SiteDb> site;
    QTemporaryDir dir;
    QString in;
    bool ready = false;
};

#define ZEL_NIGHT(var, days)                                                                                 \
    Night var(days);                                                                                         \
    if (!var.site->available())                                                                              \
        GTEST_SKIP() << "ZEL_TEST_PG is not set";                                                            \
    ASSERT_TRUE(var.ready) << var.site->error().toStdString()

// Waits until the child has stopped itself at its failure point.
bool waitUntilStopped(QProcess& p)
{
    QElapsedTimer t;
    t.start();
    const QString stat = QStringLiteral("/proc/%1/stat").arg(p.processId());
    while (t.elapsed() < 120000) {
        QFile f(stat);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray s = f.readAll();
            const qsizetype close = s.lastIndexOf(')');
            if (close > 0 && s.mid(close + 2, 1) == "T")
                return true;
        }
        if (p.state() == QProcess::NotRunning)
            return false;
        QThread::msleep(20);
    }
    return false;
}

// ---- killed runs ----------------------------------------------------------------------------

class KilledRun : public ::testing::TestWithParam<const char*>
{
};

// Killed at the point and run again, the night ends as one clean run leaves it: every table,
// every file filed where it belongs, and the file another workstation claimed still claimed.
TEST_P(KilledRun, RunAgainEndsAsOneCleanRun)
{
    ZEL_NIGHT(clean, 2);
    ZEL_NIGHT(night, 2);
    const RunResult ref = clean.run(QStringLiteral("HQPC1"));
    ASSERT_EQ(ref.exitCode, 0) << ref.out.toStdString();
    const RunResult killed = night.run(QStringLiteral("HQPC1"), GetParam());
    ASSERT_TRUE(killed.crashed) << killed.out.toStdString();
    const RunResult again = night.run(QStringLiteral("HQPC1"));
    EXPECT_EQ(again.exitCode, 0) << again.out.toStdString();
    EXPECT_EQ(dumpDifference(clean.dump(), night.dump()).toStdString(), "");
    EXPECT_EQ(night.files(), clean.files());
    EXPECT_TRUE(night.files().contains(QStringLiteral("IN/DD20240309_001.HQPC9")));
}

// The listing loads the store-day files (four) before the customer files (four); each store-day
// file passes 18 sections and two commits.
INSTANTIATE_TEST_SUITE_P(
    Points, KilledRun,
    ::testing::Values("claimed:1", "section:3", "section:25", "aggregating:1", "aggregated:2", "committed:1",
                      "committed:2", "filing:1", "claimed:6", "committed:9", "filing:7"),
    [](const ::testing::TestParamInfo<const char*>& info) {
        return QString::fromLatin1(info.param).replace(QLatin1Char(':'), QLatin1Char('_')).toStdString();
    });

// ---- the headquarters connection cut ----------------------------------------------------------

// The relay cuts the headquarters connection between two files, or inside the first file's
// aggregation (whose load then fails at its commit). When the relay takes the next connection,
// the run opens it again and goes on (the file whose step found the connection broken waits for
// the next run); with the server gone the run ends on the unexpected-error box naming the
// headquarters database, leaving the remaining files untouched. Either way the next run leaves
// the night as one clean run does (but for which file's sale of a ticket that several files claim
// stands, when the waiting file came a run later than the files after it).
TEST(CutConnection, TheRunReconnectsOrEndsAndTheNextRunCompletesTheNight)
{
    ZEL_NIGHT(clean, 2);
    const RunResult ref = clean.run(QStringLiteral("HQPC1"));
    ASSERT_EQ(ref.exitCode, 0) << ref.out.toStdString();
    struct Case
    {
        const char* where;
        QByteArray stopAt;
        bool serverGone;
        const char* firstFile; // the first file's status
    };
    for (const Case& c : {Case{"between files", "committed:2:stop", false, "轉入OK"},
                          Case{"inside the aggregation", "aggregating:1:stop", false, "轉入失敗"},
                          Case{"server gone", "committed:2:stop", true, "轉入OK"}}) {
        SCOPED_TRACE(c.where);
        ZEL_NIGHT(night, 2);
        TcpRelay relay(QStringLiteral("127.0.0.1"),
                       quint16(PgTestDb::attribute(QStringLiteral("port")).toInt()));
        ASSERT_TRUE(relay.ok());
        auto p = night.start(QStringLiteral("HQPC1"), c.stopAt, relay.port());
        ASSERT_TRUE(waitUntilStopped(*p)) << p->readAll().toStdString();
        EXPECT_GE(relay.cut(), 1);
        relay.setRefusing(c.serverGone);
        ::kill(pid_t(p->processId()), SIGCONT);
        const RunResult cut = Night::finish(*p);
        EXPECT_FALSE(cut.crashed) << cut.out.toStdString();
        EXPECT_TRUE(
            cut.out.contains(QStringLiteral("file DD20240301_001.txt: ") + QString::fromUtf8(c.firstFile)))
            << cut.out.toStdString();
        if (c.serverGone) {
            EXPECT_TRUE(cut.out.contains(QStringLiteral("box: ")) &&
                        cut.out.contains(QStringLiteral("連接總部資料庫") + night.site->hqName() +
                                         QStringLiteral("失敗")))
                << cut.out.toStdString();
            // Nothing after the failed step was touched: every file but the first still waits.
            const QStringList waiting =
                night.files().filter(QRegularExpression(QStringLiteral("^IN/.*\\.txt$")));
            EXPECT_EQ(waiting.size(), 7) << waiting.join(QLatin1Char(' ')).toStdString();
        } else {
            EXPECT_GE(relay.accepted(), 2);
            EXPECT_EQ(cut.out.count(QStringLiteral(": 轉入OK")), 7) << cut.out.toStdString();
            EXPECT_FALSE(cut.out.contains(QStringLiteral("box: "))) << cut.out.toStdString();
        }
        relay.setRefusing(false);
        const RunResult again = night.run(QStringLiteral("HQPC1"), {}, relay.port());
        EXPECT_EQ(again.exitCode, 0) << again.out.toStdString();
        const DumpRules rules = c.serverGone ? Night::auditDistinct() : Night::ticketsAside();
        EXPECT_EQ(dumpDifference(clean.dump(rules), night.dump(rules)).toStdString(), "");
        EXPECT_EQ(night.files(), clean.files());
    }
}

// ---- loading again --------------------------------------------------------------------------

// Each loaded day of the night loaded again from a copy of its filed file, and one day sent again
// as an MO file, leaves every table as the one load did (the days' files hold item lines of the
// day before and a card transaction after midnight).
TEST(LoadAgain, EveryDayLoadedAgainLeavesEveryTableAsOneLoad)
{
    ZEL_NIGHT(night, 2);
    const RunResult first = night.run(QStringLiteral("HQPC1"));
    ASSERT_EQ(first.exitCode, 0) << first.out.toStdString();
    const QStringList once = night.dump();
    const auto again = [&](const QString& filed, const QString& as) {
        SCOPED_TRACE(as.toStdString());
        ASSERT_TRUE(QFile::copy(night.dir.filePath(QStringLiteral("DDFILE/") + filed),
                                night.in + QLatin1Char('/') + as));
        const RunResult r = night.run(QStringLiteral("HQPC1"));
        EXPECT_TRUE(r.out.contains(QStringLiteral("file ") + as + QStringLiteral(": 轉入OK")))
            << r.out.toStdString();
        EXPECT_EQ(dumpDifference(once, night.dump()).toStdString(), "");
    };
    for (const char* store : {"001", "002"})
        for (const char* day : {"20240301", "20240302"})
            again(QStringLiteral("%1/DD%2_%1.TXT").arg(QLatin1String(store), QLatin1String(day)),
                  QStringLiteral("DD%2_%1.txt").arg(QLatin1String(store), QLatin1String(day)));
    again(QStringLiteral("001/DD20240301_001.TXT"), QStringLiteral("MO20240301_001.txt"));
}

// ---- two workstations -----------------------------------------------------------------------

// Two workstations started together on one folder: each file is loaded once (the other run finds
// it gone, with no notice), each ticket and customer is there once, and every table is as one run
// leaves it, but for which file's sale of a ticket that several files claim stands (the tickets
// and their audit rows).
TEST(TwoWorkstations, EachFileTicketAndCustomerIsLoadedOnce)
{
    ZEL_NIGHT(clean, 4);
    ZEL_NIGHT(night, 4);
    const RunResult ref = clean.run(QStringLiteral("HQPC1"));
    ASSERT_EQ(ref.exitCode, 0) << ref.out.toStdString();
    auto a = night.start(QStringLiteral("HQPC1"));
    auto b = night.start(QStringLiteral("HQPC2"));
    const RunResult ra = Night::finish(*a), rb = Night::finish(*b);
    for (const RunResult* r : {&ra, &rb}) {
        EXPECT_EQ(r->exitCode, 0) << r->out.toStdString();
        EXPECT_FALSE(r->out.contains(QStringLiteral("notice: ")) || r->out.contains(QStringLiteral("box: ")))
            << r->out.toStdString();
    }
    // Every listed file: loaded by exactly one of the two.
    const QRegularExpression fileLine(QStringLiteral("^file (\\S+): (.*)$"),
                                      QRegularExpression::MultilineOption);
    QMap<QString, int> loaded;
    for (const RunResult* r : {&ra, &rb})
        for (auto it = fileLine.globalMatch(r->out); it.hasNext();) {
            const auto m = it.next();
            loaded[m.captured(1)] += m.captured(2) == QStringLiteral("轉入OK") ? 1 : 0;
        }
    EXPECT_EQ(loaded.size(), 16);
    for (auto it = loaded.cbegin(); it != loaded.cend(); ++it)
        EXPECT_EQ(it.value(), 1) << it.key().toStdString();

    DumpRules rules = Night::ticketsAside(false);
    rules.skipColumnsOf.insert(QStringLiteral("xxaplog"), {QStringLiteral("LoginWS")});
    EXPECT_EQ(dumpDifference(clean.dump(rules), night.dump(rules)).toStdString(), "");
    EXPECT_EQ(night.files(), clean.files());
    // The tickets: the same ones, each once.
    const auto tickets = [](const Night& n) {
        return SiteDb::pgScalar(
            n.site->hqName(),
            QStringLiteral("SELECT string_agg(k, ' ' ORDER BY k) FROM (SELECT TKNo || '/' || TKType "
                           "|| '/' || count(*) AS k FROM TK_I GROUP BY TKNo, TKType) t"));
    };
    EXPECT_EQ(tickets(night), tickets(clean));
    EXPECT_FALSE(tickets(night).contains(QStringLiteral("/2")));
}

} // namespace
