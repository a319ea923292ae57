// Customer point totals (CalCustPoint) over a headquarters database made by the creation scripts,
// on PostgreSQL and on SQLite.
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "hqdata/bmZELIO_CalCustPoint.h"
#include "platform/AdoConnection.h"
#include "platform/AnsiCodec.h"
#include "platform/FlexGrid.h"
#include "platform/StatusPanel.h"
#include "platform/SystemServices.h"
#include "support/SavedGlobals.h"
#include "support/SiteDb.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace zel;
using namespace zel::test;

namespace {

class CustPointSite : public ::testing::TestWithParam<DbEngine>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        gErrFile = dir.filePath(QStringLiteral("err.log"));
        gLogFile = dir.filePath(QStringLiteral("run.log"));
        site = std::make_unique<SiteDb>(GetParam(), 0);
        if (!site->available())
            GTEST_SKIP() << "ZEL_TEST_PG is not set";
        ASSERT_TRUE(site->ok()) << site->error().toStdString();
        ASSERT_TRUE(ConnectADO(site->hqConnStr(), hq));
        gCnn = hq;
        gDateQuote = QStringLiteral("?"); // CalCustPoint selects the dialect of gCnn itself
        grid.setCols(7);
        grid.setRows(1);
        grid.setFixedRows(1);
    }
    void TearDown() override
    {
        hq.reset();
        saved.restore();
        site.reset();
    }

    void exec(const QString& sql) { hq->Execute(sql); }
    void customer(const QString& no)
    {
        exec(QStringLiteral("INSERT INTO CUST (CustNO, CustName) VALUES ('%1', '名%1')").arg(no));
    }
    void ledger(const QString& vip, const QString& type, const QString& when, double point,
                const QString& old = "NULL")
    {
        exec(QStringLiteral("INSERT INTO VIPPointI (VIPNo, ItemType, TransDate, Point, OldVIPNo) VALUES "
                            "('%1', '%2', '%3', %4, %5)")
                 .arg(vip, type, when)
                 .arg(point)
                 .arg(old));
    }
    void bill(const QString& vip, const QString& day, double amt, const QString& deduct = "0")
    {
        exec(
            QStringLiteral("INSERT INTO OCHECK (StoreID, CheckNo, OPDate, VIPNo, CheckAmt, DeductAmt) VALUES "
                           "('S01', 'B', '%1', '%2', %3, %4)")
                .arg(day, vip)
                .arg(amt)
                .arg(deduct));
    }
    // Columns 1 and 3 to 6 of every data row, "|"-joined.
    std::vector<std::string> result()
    {
        std::vector<std::string> out;
        for (int r = 1; r < grid.Rows(); ++r) {
            QStringList cells;
            for (int c : {1, 3, 4, 5, 6})
                cells << grid.TextMatrix(r, c);
            out.push_back(cells.join(QLatin1Char('|')).toStdString());
        }
        return out;
    }
    QString activityLog() const
    {
        QFile f(gLogFile);
        return f.open(QIODevice::ReadOnly) ? ansi::decode(f.readAll()) : QString();
    }

    QTemporaryDir dir;
    std::unique_ptr<SiteDb> site;
    ConnectionPtr hq;
    FlexGrid grid;
    StatusPanel status;
    ScopedRecordingServices services;
    SavedGlobals saved;
};

TEST_P(CustPointSite, BalancesAndSpendingByMode)
{
    // C1: no settlement; two bills of 60 and a +5 ledger row.
    customer("C1");
    ledger("C1", "加點", "2024/02/01 00:00:00", 5);
    bill("C1", "2024/02/02 00:00:00", 60);
    bill("C1", "2024/02/03 00:00:00", 60);
    // C2: settled on 2024/03/01 at midnight with 10 points, a redemption of 2 afterwards; the bill
    // of the settlement's own date does not count, a negative bill does.
    customer("C2");
    ledger("C2", "結算", "2024/01/01 00:00:00", 3);
    ledger("C2", "結算", "2024/03/01 00:00:00", 10);
    ledger("C2", "分店抵扣", "2024/03/05 00:00:00", -2);
    bill("C2", "2024/03/01 00:00:00", 500);
    bill("C2", "2024/03/02 00:00:00", 250);
    bill("C2", "2024/03/03 00:00:00", -50);
    bill("C2", "2024/03/04 00:00:00", 1000, "NULL"); // no amount without its deduction
    // C3: old number A1 on two ledger rows, its own number and an empty one on others.
    customer("C3");
    ledger("C3", "加點", "2024/02/01 00:00:00", 1, "'A1'");
    ledger("C3", "加點", "2024/02/02 00:00:00", 1, "'A1'");
    ledger("C3", "加點", "2024/02/03 00:00:00", 1, "'C3'");
    ledger("C3", "加點", "2024/02/04 00:00:00", 1, "''");
    bill("C3", "2024/02/05 00:00:00", 10);
    bill("A1", "2024/02/05 00:00:00", 40);

    struct Case
    {
        QVariant rate;
        int mode;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        // C2's ledger: 3 + 10 - 2; its bills after the settlement 250 - 50; of all time 500 + 200.
        // By the total: 120 / 100 gives 1; 200 / 100 gives 2
        {QStringLiteral("100"), 0, {"C1||6|120|120", "C2|2024/03/01|13|200|700", "C3||4|10|50"}},
        // bill by bill: 60 and 60 earn nothing; 250 earns 2 and -50 takes 1 off
        {QStringLiteral("100"), 1, {"C1||5|120|120", "C2|2024/03/01|12|200|700", "C3||4|10|50"}},
        // no rate, an empty or a negative one: the ledger alone
        {QStringLiteral("0"), 1, {"C1||5|120|120", "C2|2024/03/01|11|200|700", "C3||4|10|50"}},
        {QString(), 0, {"C1||5|120|120", "C2|2024/03/01|11|200|700", "C3||4|10|50"}},
        {QStringLiteral("-5"), 0, {"C1||5|120|120", "C2|2024/03/01|11|200|700", "C3||4|10|50"}},
        // another mode earns nothing and counts no spending since the settlement
        {QStringLiteral("100"), 2, {"C1||5|0|120", "C2|2024/03/01|11|0|700", "C3||4|0|50"}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(CalCustPoint(&grid, c.rate, c.mode, &status));
        EXPECT_EQ(result(), c.rows) << c.rate.toString().toStdString() << " mode " << c.mode;
    }
    EXPECT_EQ(gDateQuote, GetParam() == DbEngine::PostgreSQL ? QStringLiteral("'") : QStringLiteral("#"));
    EXPECT_EQ(status.Caption(), QStringLiteral("客戶編號：C3累計消費:50, 點數:4"));
    const QString log = activityLog();
    EXPECT_TRUE(log.contains(QStringLiteral("開始計算客戶點數")));
    EXPECT_TRUE(log.contains(QStringLiteral("最長時間:0,客戶編號:\r\n")));
    EXPECT_TRUE(services.rec.boxes.isEmpty());
}

TEST_P(CustPointSite, EmptyCustomerTableGivesFalse)
{
    EXPECT_FALSE(CalCustPoint(&grid, QStringLiteral("100"), 0, &status));
    EXPECT_EQ(grid.Rows(), 1);
    EXPECT_FALSE(activityLog().contains(QStringLiteral("開始計算客戶點數")));
    EXPECT_TRUE(services.rec.boxes.isEmpty());
}

TEST_P(CustPointSite, FailureIsReported)
{
    customer("C1");
    exec(QStringLiteral("DROP TABLE VIPPointI"));
    EXPECT_FALSE(CalCustPoint(&grid, QStringLiteral("100"), 0, &status));
    ASSERT_EQ(services.rec.boxes.size(), 1);
    EXPECT_TRUE(services.rec.boxes.at(0).text.contains(QStringLiteral("bmZELIO_CalCustPoint")));
}

INSTANTIATE_TEST_SUITE_P(Engines, CustPointSite, ::testing::Values(DbEngine::PostgreSQL, DbEngine::SQLite),
                         [](const ::testing::TestParamInfo<DbEngine>& info) {
                             return info.param == DbEngine::PostgreSQL ? "PostgreSQL" : "SQLite";
                         });

} // namespace
