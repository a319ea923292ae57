// Store ID change speed: the store editor's 修改店代號 (its own code: 28 steps in one transaction,
// each a catalogue look-up, a count and an UPDATE) on a PostgreSQL headquarters database of some
// two million rows over the 26 tables that carry store IDs (50 stores, a year each), beside the
// same 28 UPDATE statements run by psql in one transaction (-1) on a copy of that database. The
// two alternate, the ID going back and forth, so both see the same work. Prints milliseconds.
//
// Usage: ZEL_TEST_PG='host=127.0.0.1 port=5432 user=postgres password=...' bench_storeid [stores] [days] [rounds]
// The benchmark makes its two databases (dropped at the end).
#include "BenchPg.h"

#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "platform/AdoConnection.h"
#include "platform/FlexGrid.h"
#include "platform/TextFile.h"
#include "stores/bmStoreDB.h"
#include "stores/fmEditStore.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/ModalHelper.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

using namespace zel;
using namespace zel::bench;
using zel::test::ModalAnswerer;
using zel::test::whenModalShownOf;

namespace {

// The tables of the change with their store ID column and rows per store-day (or, with
// perStore, rows per store).
struct Table
{
    const char* name;
    // Mostly storeid, but vcardlog uses txndept and cust uses fmcomid, so queries must take the
    // name from here.
    const char* column;
    // With 50 stores and 365 days, 30 per store-day makes 547,500 rows, while 400 per store makes
    // 20,000.
    int rows;
    bool perStore = false;
};
// The daily tables add up to 112 rows per store-day and the others to 428 per store: 2,065,400
// rows at the default sizes. The UPDATE list comes from StoreIdSteps(), not from here, so a table
// added there needs an entry here too or it is updated without any filled rows.
const Table kTables[] = {
    {"dsales", "storeid", 1},      {"itemfree", "storeid", 2},  {"kptypesum", "storeid", 4},
    {"m_check", "storeid", 1},     {"ocheck", "storeid", 30},   {"ordersum", "storeid", 20},
    {"othersum", "storeid", 3},    {"paysum", "storeid", 3},    {"possum", "storeid", 2},
    {"punchcard", "storeid", 4},   {"rpttimesum", "storeid", 8}, {"tblsum", "storeid", 6},
    {"matio", "storeid", 4},       {"matorder", "storeid", 3},  {"vcardlog", "txndept", 2},
    {"matrpt", "storeid", 6},      {"prodh", "storeid", 1},     {"prodi", "storeid", 5},
    {"po_h", "storeid", 1},        {"po_i", "storeid", 4},      {"prodrpt", "storeid", 2},
    {"cust", "fmcomid", 400, true}, {"storeright", "storeid", 3, true}, {"prodfset", "storeid", 5, true},
    {"prodplan", "storeid", 20, true},
};
QString storeIdExpr()
{
    // s = 7 gives S007. Three digits keep stores 1 to 999 distinct, and main() builds the same
    // form in C++ for the store it changes.
    return QStringLiteral("'S' || lpad(s::text, 3, '0')");
}

// An INSERT ... SELECT that fills every column of the table with plausible values.
QString fillStatement(Connection& c, const Table& t, int stores, int days)
{
    RecordsetPtr rs = c.OpenRecordset(
        QStringLiteral("SELECT column_name, data_type, coalesce(character_maximum_length, 0) FROM "
                       "information_schema.columns WHERE table_schema = 'public' AND table_name = '%1' "
                       "ORDER BY ordinal_position")
            .arg(QLatin1String(t.name)));
    QStringList cols, values;
    // Per-store tables have no day series d, so their day comes from the row number: k = 400 with
    // 365 days gives day 35.
    const QString day = t.perStore ? QStringLiteral("(k % %1)").arg(days) : QStringLiteral("d");
    for (; !rs->EOF_(); rs->MoveNext()) {
        const QString name = rs->value(0).toString();
        const QString type = rs->value(1).toString();
        const int len = rs->value(2).toInt();
        if (name == QLatin1String("rno"))
            continue;
        QString v;
        // The store ID column is tested by name before the types; as a text column it would
        // otherwise get a filler value and no row would match the store. For s = 25, k = 4 the
        // other branches give 87 for integers, 529.5 for amounts and v25004 for texts.
        if (name == QLatin1String(t.column))
            v = storeIdExpr();
        else if (type.startsWith(QLatin1String("timestamp")) || type == QLatin1String("date"))
            v = QStringLiteral("date '2024-01-01' + ") + day;
        else if (type == QLatin1String("integer") || type == QLatin1String("smallint") || type == QLatin1String("bigint"))
            v = QStringLiteral("((s * 7 + k * 3) % 100)");
        else if (type == QLatin1String("numeric") || type == QLatin1String("double precision") || type == QLatin1String("real"))
            v = QStringLiteral("((s * 13 + k * 7) % 1000) * 1.5");
        else if (type == QLatin1String("character varying") && len > 0)
            v = QStringLiteral("left('v' || (s * 1000 + k)::text, %1)").arg(len);
        else
            continue;
        cols << name;
        values << v;
    }
    // The cross join yields stores × days × rows. The day series runs from 0 to days - 1, so one
    // day gives exactly one date, 2024-01-01.
    const QString from = t.perStore ? QStringLiteral(" FROM generate_series(1, %1) s, generate_series(1, %2) k")
                                          .arg(stores)
                                          .arg(t.rows)
                                    : QStringLiteral(" FROM generate_series(1, %1) s, generate_series(0, %2) d, "
                                                     "generate_series(1, %3) k")
                                          .arg(stores)
                                          .arg(days - 1)
                                          .arg(t.rows);
    return QStringLiteral("INSERT INTO %1 (%2) SELECT %3").arg(QLatin1String(t.name), cols.join(QLatin1Char(',')),
                                                              values.join(QLatin1Char(','))) +
           from;
}

QString updatesText(const QString& oldID, const QString& newID)
{
    // The steps come from StoreIdSteps(), so psql follows the program's own list. IDs go between
    // quotes unescaped and must not contain an apostrophe; S025 and NS025 do not.
    QString sql;
    for (const auto& [table, column] : StoreIdSteps())
        sql += QStringLiteral("Update %1 set %2 = '%3' Where %2 = '%4';\n").arg(table, column, newID, oldID);
    return sql;
}

long long scalar(Connection& c, const QString& sql)
{
    return c.OpenRecordset(sql)->value(0).toLongLong();
}

} // namespace

// Fills one database, copies it, then renames the same store in both each round: through the
// window in the first, through psql in the copy. At the end the row counts of the two are
// compared.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString server = qEnvironmentVariable("ZEL_TEST_PG");
    if (server.isEmpty()) {
        std::fprintf(stderr, "ZEL_TEST_PG is not set\n");
        return 2;
    }
    // At least two stores, because the store changed is number stores / 2: with one store that
    // would be S000, which does not exist.
    const int stores = argc > 1 ? std::max(2, atoi(argv[1])) : 50;
    const int days = argc > 2 ? std::max(1, atoi(argv[2])) : 365;
    const int rounds = argc > 3 ? std::max(1, atoi(argv[3])) : 3;

    QTemporaryDir work;
    gErrFile = work.filePath(QStringLiteral("err.log"));
    gLogFile = work.filePath(QStringLiteral("run.log"));
    gIniFile = work.filePath(QStringLiteral("ZEL.INI"));
    gAppPath = work.path();
    gUserID = QStringLiteral("bench");

    const QString tag = QString::number(QCoreApplication::applicationPid());
    const QString hqName = QStringLiteral("storeidbench_hq_") + tag;
    const QString refName = QStringLiteral("storeidbench_ref_") + tag;
    const QString admin = server + QStringLiteral(" dbname=postgres");
    // Open connections are given up before the drop. IF EXISTS matters here, since an early
    // failure leaves the second database not yet made.
    const auto cleanup = [&] {
        gCnn.reset();
        ReleaseConnections();
        for (const QString& db : {hqName, refName})
            pgRun(admin, QStringLiteral("DROP DATABASE IF EXISTS ") + db + QStringLiteral(" WITH (FORCE)"));
    };
    if (!pgRun(admin, QStringLiteral("CREATE DATABASE ") + hqName + QStringLiteral(" ENCODING 'UTF8' TEMPLATE template0")))
        return 1;
    {
        QProcess p;
        p.start(psqlProgram(), {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                                QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-d"),
                                server + QStringLiteral(" dbname=") + hqName, QStringLiteral("-f"),
                                QStringLiteral(ZEL_SOURCE_DIR "/sql/genZELTable.sql")});
        p.waitForFinished(300000);
        if (p.exitCode() != 0) {
            std::fprintf(stderr, "genZELTable.sql: %s\n", p.readAllStandardError().constData());
            cleanup();
            return 1;
        }
    }
    const QString ado = QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=%1;PORT=%2;DATABASE=%3;UID=%4;PWD=%5")
                            .arg(attr(server, "host", "127.0.0.1"), attr(server, "port", "5432"), hqName,
                                 attr(server, "user", "postgres"), attr(server, "password", ""));
    int rc = 0;
    try {
        // A local connection for the fill only. gCnn is opened after the copy, because PostgreSQL
        // refuses to copy a database while other sessions are connected to it.
        ConnectionPtr hq;
        if (!ConnectADO(ado, hq))
            throw Error(QStringLiteral("cannot connect"));
        QElapsedTimer fill;
        fill.start();
        hq->Execute(QStringLiteral("INSERT INTO store (ZoneNo, ListNo, StoreID, StoreName, CompNo) SELECT 'A', s, ") +
                    storeIdExpr() + QStringLiteral(", ") + storeIdExpr() +
                    QStringLiteral(", 'st' || s FROM generate_series(1, %1) s").arg(stores));
        // Starts with the rows just put into store, which is not in kTables; the printed table
        // count adds 1 for the same reason.
        long long total = stores;
        for (const Table& t : kTables) {
            qint64 n = 0;
            hq->Execute(fillStatement(*hq, t, stores, days), &n);
            total += n;
        }
        // Done before the copy is made, so both databases start from vacuumed tables with
        // statistics, and the fill's dirty pages are already written.
        hq->Execute(QStringLiteral("VACUUM ANALYZE"));
        hq->Execute(QStringLiteral("CHECKPOINT"));
        // 50 stores give S025, a store from the middle of the range.
        const QString midID = QStringLiteral("S%1").arg(stores / 2, 3, 10, QLatin1Char('0'));
        const long long moved = [&] {
            // The 1 is the store's own row in store. By default the total is 1 + 112 × 365 + 428 =
            // 41,309 rows.
            long long m = 1;
            for (const Table& t : kTables)
                m += scalar(*hq, QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = '%3'")
                                     .arg(QLatin1String(t.name), QLatin1String(t.column), midID));
            return m;
        }();
        std::printf("headquarters database: %lld rows over %d tables (%d stores, %d days), filled in %.1f s; "
                    "the store changed holds %lld rows\n",
                    total, int(std::size(kTables)) + 1, stores, days, fill.elapsed() / 1000.0, moved);
        // Must be closed before the CREATE DATABASE below, which uses this database as its
        // template.
        hq->Close();
        hq.reset();
        if (!pgRun(admin, QStringLiteral("CREATE DATABASE ") + refName + QStringLiteral(" TEMPLATE ") + hqName))
            throw Error(QStringLiteral("cannot copy the database"));

        if (!ConnectADO(ado, gCnn))
            throw Error(QStringLiteral("cannot connect"));
        SetDBType(gCnn);
        // Answers the message boxes and keeps their texts in seen; it has to exist before the
        // window opens, or a modal box would wait for a user.
        ModalAnswerer answer;
        QVector<double> appMs, refMs;
        QString oldID = midID;
        // S025 becomes NS025, which cannot clash with another store because the filled IDs all
        // begin with S.
        QString newID = QStringLiteral("N") + midID;
        for (int round = 0; round < rounds; ++round) {
            // The window's code.
            fmEditStore& w = fmEditStore::instance();
            double ms = -1;
            // Registered before ShowForm(), since the work has to happen while the modal window is
            // open. The callback leaves its time in ms for the code after ShowForm().
            whenModalShownOf("zel::fmEditStore", [&](QWidget*) {
                // The row is looked up by ID in each round because the ID alternates; row 0 is the
                // heading.
                for (int r = 1; r < w.fgStore->Rows(); ++r)
                    if (w.fgStore->TextMatrix(r, 0) == oldID)
                        w.fgStore->setRow(r);
                w.txtStoreName->setText(newID);
                QElapsedTimer t;
                t.start();
                w.cmdUpdateStoreID->click();
                // click() returns when its handler is done, so the time covers the whole change,
                // including the answered message boxes.
                ms = t.nsecsElapsed() / 1e6;
                // A window left open would keep ShowForm() from returning.
                if (w.isVisible())
                    w.cmdCancel->click();
            });
            // Drops the messages of the previous round, so that index 1 below belongs to this one.
            answer.seen.clear();
            w.ShowForm();
            // The second message has to be the completion text. value(1) gives an empty string
            // when fewer came, so a missing message also counts as a failure.
            if (answer.seen.value(1) != QStringLiteral("分店代號變更完成"))
                throw Error(QStringLiteral("the change did not complete: ") + answer.seen.join(QLatin1Char('/')));
            appMs << ms;
            // psql, the same statements in one transaction, on the copy.
            const QString file = work.filePath(QStringLiteral("updates.sql"));
            // Written anew in each round because the IDs have changed places, and before the timer
            // starts so that it costs psql nothing.
            writeAnsiText(file, updatesText(oldID, newID));
            QProcess p;
            QElapsedTimer t;
            t.start();
            // -1 puts the whole file in one transaction; with ON_ERROR_STOP a failed statement
            // undoes all of it.
            p.start(psqlProgram(), {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-1"), QStringLiteral("-v"),
                                    QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-d"),
                                    server + QStringLiteral(" dbname=") + refName, QStringLiteral("-f"), file});
            p.waitForFinished(600000);
            refMs << t.nsecsElapsed() / 1e6;
            if (p.exitCode() != 0)
                throw Error(QStringLiteral("psql: ") + QString::fromLocal8Bit(p.readAllStandardError()));
            std::printf("round %d (%s -> %s): window %.0f ms, psql %.0f ms, ratio %.2f\n", round + 1,
                        qPrintable(oldID), qPrintable(newID), appMs.last(), refMs.last(), appMs.last() / refMs.last());
            // The next round changes the ID back. After the last round oldID is therefore the ID
            // the store now has: NS025 after three rounds, S025 after two.
            std::swap(oldID, newID);
        }
        // Both databases hold the same rows of the store.
        ConnectionPtr ref;
        // Only the database name differs between the two connection strings.
        if (!ConnectADO(QString(ado).replace(hqName, refName), ref))
            throw Error(QStringLiteral("cannot connect"));
        for (const Table& t : kTables) {
            const QString q = QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = '%3'")
                                  .arg(QLatin1String(t.name), QLatin1String(t.column), oldID);
            // Compares the number of rows under the store's current ID, not their contents. If
            // only one side had made the change, its count would differ from the other's.
            if (scalar(*gCnn, q) != scalar(*ref, q))
                throw Error(QStringLiteral("the two databases differ in ") + QLatin1String(t.name));
        }
        // These are times, so lower is better: 1.50 means the window takes half as long again as
        // psql. A missed target does not change the exit code.
        const double a = median(appMs), b = median(refMs);
        std::printf("median: window %.0f ms, psql %.0f ms, ratio %.2f (target at most 1.50)\n", a, b, a / b);
        fmEditStore::unload();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_storeid: %s\n", e.what());
        rc = 1;
    }
    // Reached after success and after a caught error alike, so both databases are dropped either
    // way.
    cleanup();
    return rc;
}
