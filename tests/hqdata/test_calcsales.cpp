// The store-day aggregation (CalcSales and its steps) over a headquarters and a store database
// made by the creation scripts, on PostgreSQL and on SQLite.
#include "foundation/RecordSql.h"
#include "foundation/SqlLiteral.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "hqdata/bmCalcZELData.h"
#include "platform/AdoConnection.h"
#include "platform/SystemServices.h"
#include "support/DbDump.h"
#include "support/SavedGlobals.h"
#include "support/SiteDb.h"
#include "tools/lib/DDFileGen.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

using namespace zel;
using namespace zel::test;

namespace {

// Rows of a result as "a|b|c" texts.
using Rows = std::vector<std::string>;

const QString kDay = QStringLiteral("'2024/03/05 00:00:00'");
const QString kDayBefore = QStringLiteral("'2024/03/04 00:00:00'");

class CalcSite : public ::testing::TestWithParam<DbEngine>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        gErrFile = dir.filePath(QStringLiteral("err.log"));
        gLogFile = dir.filePath(QStringLiteral("run.log"));
        gUserID = QStringLiteral("calcuser");
        gFreeAmt2.clear();
        gPayType3NI.clear();
        gCalcDeductPoint.clear();
        site = std::make_unique<SiteDb>(GetParam(), 1);
        if (!site->available())
            GTEST_SKIP() << "ZEL_TEST_PG is not set";
        ASSERT_TRUE(site->ok()) << site->error().toStdString();
        ASSERT_TRUE(ConnectADO(site->hqConnStr(), hq));
        ASSERT_TRUE(ConnectADO(site->storeConnStr(0), store));
        gCnn = hq;
        SetDBType(hq);
    }
    void TearDown() override
    {
        hq.reset();
        store.reset();
        calcContext() = CalcContext();
        saved.restore();
        site.reset();
    }

    bool pg() const { return GetParam() == DbEngine::PostgreSQL; }

    static void exec(ConnectionPtr& cnn, const QString& sql) { cnn->Execute(sql); }
    void execAll(ConnectionPtr& cnn, const QStringList& statements)
    {
        for (const QString& s : statements)
            exec(cnn, s);
    }

    // Rows of a query as "a|b|c" texts (numbers in their plain form), sorted.
    static Rows rows(ConnectionPtr& cnn, const QString& sql)
    {
        Rows out;
        RecordsetPtr rs = cnn->OpenRecordset(sql);
        for (; !rs->EOF_(); rs->MoveNext()) {
            QStringList cells;
            for (int i = 0; i < rs->FieldCount(); ++i) {
                const QVariant v = rs->value(i);
                const int t = v.typeId();
                if (v.isValid() && !v.isNull() &&
                    (t == QMetaType::Double || t == QMetaType::LongLong || t == QMetaType::Int))
                    cells << vbNumberText(v.toDouble());
                else
                    cells << valueText(v);
            }
            out.push_back(cells.join(QLatin1Char('|')).toStdString());
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // The lines of each list that the other lacks.
    static QString differences(const QStringList& a, const QStringList& b)
    {
        QString out = QStringLiteral("only in the first:\n");
        for (const QString& l : a)
            if (!b.contains(l))
                out += l + QLatin1Char('\n');
        out += QStringLiteral("only in the second:\n");
        for (const QString& l : b)
            if (!a.contains(l))
                out += l + QLatin1Char('\n');
        return out;
    }
    static Rows sorted(Rows l)
    {
        std::sort(l.begin(), l.end());
        return l;
    }
    long count(ConnectionPtr& cnn, const QString& table, const QString& where = QString())
    {
        return long(cnn->OpenRecordset(QStringLiteral("SELECT count(*) FROM ") + table +
                                       (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where))
                        ->value(0)
                        .toLongLong());
    }
    QString errorLog() const
    {
        QFile f(gErrFile);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // The headquarters' rows but its bills (each aggregation raises them by the day's deductions
    // again).
    QStringList summaryRows() const
    {
        QStringList out = dumpDatabase(*hq);
        out.removeIf([](const QString& l) { return l.startsWith(QLatin1String("ocheck|")); });
        return out;
    }

    bool calc(QString& msg, const QString& storeID = QStringLiteral("S01"),
              const QVariant& day = QStringLiteral("2024/03/05"))
    {
        return CalcSales(storeID, day, hq, store, msg);
    }

    // ---- fixture rows ----
    static QString bill(const QString& no, const QString& day, const QString& billTime,
                        const QString& delMark, const QString& shift, const QString& pos, int cust,
                        double service, double discount, double checkAmt, double deduct, double cash,
                        double p1, double p2, double p3, const QString& payType, const QString& vip)
    {
        return QStringLiteral(
                   "INSERT INTO OCHECK (StoreID, CheckNo, OPDate, BillTime, DelMark, ShiftID, POSID, "
                   "CustTotal, OrderAmt, Service, Discount, Tax, CheckAmt, DeductAmt, CashAmt, PayAmt1, "
                   "PayAmt2, PayAmt3, PayAmt4, PayType, VIPNo) VALUES ('S01', '%1', %2, %3, %4, '%5', "
                   "'%6', %7, 0, %8, %9, 0, %10, %11, %12, %13, %14, %15, 0, %16, %17)")
            .arg(no, day, billTime, delMark, shift, pos)
            .arg(cust)
            .arg(service)
            .arg(discount)
            .arg(checkAmt)
            .arg(deduct)
            .arg(cash)
            .arg(p1)
            .arg(p2)
            .arg(p3)
            .arg(payType, vip);
    }
    static QString item(const QString& check, const QString& code, const QString& name,
                        const QString& itemType, const QString& kp, double price, double qty, double amt,
                        const QString& remark = QString(), const QString& day = kDay,
                        const QString& typeNo = QStringLiteral("1"))
    {
        return QStringLiteral(
                   "INSERT INTO ORDERI (StoreID, RefCheckNo, OPDate, ItemCode, ItemName, ItemType, "
                   "RefKPType, Price, Qty, Amt, PriceType, PriceCap, TypeNo, POSID, DelMark, Remark) "
                   "VALUES ('S01', '%1', %2, '%3', '%4', %5, %6, %7, %8, %9, '1', %10, %11, 'P1', '', '%12')")
            .arg(check, day, code, name, itemType, kp)
            .arg(price)
            .arg(qty)
            .arg(amt)
            .arg(name == QStringLiteral("牛肉麵") ? QStringLiteral("'大'") : QStringLiteral("''"), typeNo,
                 remark);
    }
    static QString order(const QString& pid, const QString& check, int tbl, int area)
    {
        return QStringLiteral("INSERT INTO ORDERH (StoreID, OrderPID, CheckNo, TblNo, AreaNo, OPDate) VALUES "
                              "('S01', '%1', '%2', %3, %4, %5)")
            .arg(pid, check)
            .arg(tbl)
            .arg(area)
            .arg(kDay);
    }
    static QString code(const QString& type, const QString& c, const QString& dscp)
    {
        return QStringLiteral("INSERT INTO xxCode (CodeType, Code, Dscp) VALUES ('%1', '%2', '%3')")
            .arg(type, c, dscp);
    }
    static QString window(int listNo, const QString& name, const QString& b, const QString& e)
    {
        return QStringLiteral(
                   "INSERT INTO RPTTIMESET (ListNo, RptTimeName, TimeB, TimeE) VALUES (%1, '%2', '%3', '%4')")
            .arg(listNo)
            .arg(name, b, e);
    }
    static QString closing(const QString& day)
    {
        return QStringLiteral(
                   "INSERT INTO M_CHECK (StoreID, OPDate, custtotal, orderamt, service, discount, cashamt, "
                   "cardamt, signamt, ppayamt, otheramt, tax, checkamt) VALUES "
                   "('S01', %1, 7, 480, 35, 20, 430, 80, 100, 30, 0, 10, 660)")
            .arg(day);
    }

    // The hand-worked store-day of 2024/03/05 (see the expectations in HandWorkedStoreDay).
    void loadStoreDay()
    {
        const QString e = QStringLiteral("''");
        execAll(store,
                {
                    // Yesterday's bill with the same number as today's B1 (another member).
                    bill("B1", kDayBefore, QStringLiteral("'10:00'"), e, "1", "P1", 1, 0, 0, 10, 0, 10, 0, 0,
                         0, e, QStringLiteral("'OLD'")),
                    bill("B1", kDay, QStringLiteral("'12:00'"), e, "1", "P1", 2, 30, 0, 330, 0, 300, 0, 0, 30,
                         e, QStringLiteral("'V1'")),
                    bill("B2", kDay, QStringLiteral("'23:30'"), e, "2", "P1", 3, 0, 20, 180, 30, 100, 80, 0,
                         0, QStringLiteral("'X'"), e),
                    bill("B3", kDay, e, e, "1", "P1", 1, 5, 0, 50, 0, 0, 0, 0, 0, e, QStringLiteral("NULL")),
                    bill("B4", kDay, QStringLiteral("'13:00'"), QStringLiteral("'X'"), "1", "P2", 1, 0, 0,
                         100, 0, 0, 0, 100, 0, QStringLiteral("'6'"), e),
                    item("B1", "A", "牛肉麵", e, "'K1'", 100, 2, 200),
                    item("B1", "B", "紅茶", e, "'K2'", 30, 2, 0, QStringLiteral("招待"), kDay, "2"),
                    item("B1", "B", "紅茶", "NULL", "'K2'", 30, 1, 30, QString(), kDay, "2"),
                    item("B1", "D", "折扣", e, "'K1'", -50, 1, -50),
                    item("B1", "", "點數抵扣", e, e, -10, 2, -20),
                    item("B2", "C", "水餃", e, "'K1'", 50, 4, 200),
                    item("B2", "", "儲值", "'NI'", e, 100, 1, 100),
                    item("B2", "", "折抵", "'IA'", e, -30, 1, -30),
                    item("B3", "", "支出-雜支", e, e, -40, 1, -40),
                    item("B3", "", "點數抵扣", e, e, -10, 1, -10),
                    item("B99", "", "點數抵扣", e, e, -10, 1, -10),
                    item("B4", "A", "牛肉麵", e, "'K1'", 100, 1, 100),
                    order("O1", "B1", 5, 1),
                    order("O2", "B2", 0, 1),
                    order("O3", "B2", 3, 95),
                    order("O4", "B4", 0, 1),
                    order("O5", "B3", 0, 1),
                    closing(kDay),
                    code("KPType", "K1", "熱食"),
                    code("PayType", "1", "信用卡"),
                    code("PayType", "2", "簽帳"),
                    code("PayType", "5", "禮券"),
                    code("ItemCodeType", "1", "A"),
                    code("ItemCodeType", "02", "B"),
                    code("ItemCodeType", "20", "C"),
                    window(1, "午餐", "11:00", "14:00"),
                    window(2, "宵夜", "22:00", "02:00"),
                    window(3, "早", "9:00", "10:00"),
                });
        // The headquarters copy of the bills: today's B1 and B2, B2 of the day before, another
        // store's B2.
        const QString hqBill =
            QStringLiteral("INSERT INTO OCHECK (StoreID, CheckNo, OPDate, BillTime, CheckAmt, "
                           "DeductAmt) VALUES ('%1', '%2', %3, '12:00', 100, %4)");
        execAll(hq, {hqBill.arg("S01", "B1", kDay, "0"), hqBill.arg("S01", "B2", kDay, "5"),
                     hqBill.arg("S01", "B2", kDayBefore, "5"), hqBill.arg("S02", "B2", kDay, "5")});
    }

    QStringList summaryCounts()
    {
        QStringList out;
        for (const char* t :
             {"DSALES", "ORDERSUM", "OTHERSUM", "KPTYPESUM", "PAYSUM", "POSSUM", "RPTTIMESUM"})
            out << QStringLiteral("%1=%2").arg(QLatin1String(t)).arg(count(hq, QLatin1String(t)));
        out << QStringLiteral("VIPPointI=%1").arg(count(hq, QStringLiteral("VIPPointI")));
        return out;
    }

    QTemporaryDir dir;
    std::unique_ptr<SiteDb> site;
    ConnectionPtr hq;
    ConnectionPtr store;
    ScopedRecordingServices services;
    SavedGlobals saved;
};

const QString kDSalesColumns = QStringLiteral(
    "OrderAmt, Service, ItemFreeAmt, DOAmt, Discount, SalesNet, Tax, DeductAmt, PrePayAmt, NIAmt, "
    "CashOut, CheckAmt, ReturnQty, ReturnAmt, InvCount, InvAmt, CashAmt, PayAmt1, PayAmt2, PayAmt3, "
    "PayAmt4, PayAmtOther, CustTotal, CheckCount, OrderCount, TblCount, DeptAmt01, DeptAmt02, "
    "DeptAmt03, DeptAmt04, DeptAmt05, DeptAmt06, DeptAmt07, DeptAmt08, DeptAmt09, DeptAmt10, "
    "DeptAmt11, DeptAmt12, DeptAmt13, DeptAmt14, DeptAmt15, DeptAmt16, DeptAmt17, DeptAmt18, "
    "DeptAmt19, DeptAmt00, StoreID, UserID, Remark");

// Every value of the store-day worked out by hand from the fixture above.
TEST_P(CalcSite, HandWorkedStoreDay)
{
    loadStoreDay();
    gCalcDeductPoint = QStringLiteral("y"); // upper-cased before the test: on
    QString msg = QStringLiteral("before");
    ASSERT_TRUE(calc(msg)) << errorLog().toStdString();
    EXPECT_EQ(msg, QStringLiteral("before"));
    EXPECT_TRUE(services.rec.boxes.isEmpty());

    // OrderAmt = SalesNet 480 - Service 35 + DOAmt 50 + Discount 20; departments: A (code 1) 300,
    // B (code 02) 0, C (code 20) unassigned, remainder of the PackOrder total 530 - 300.
    EXPECT_EQ(rows(hq, QStringLiteral("SELECT ") + kDSalesColumns + QStringLiteral(" FROM DSALES")),
              Rows{"515|35|60|50|20|480|10|30|50|100|40|660|0|0|0|0|430|80|100|30|0|20|7|3|0|0|"
                   "300|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|230|S01|calcuser|"});

    EXPECT_EQ(rows(hq, QStringLiteral(
                           "SELECT ItemCode, KPType, KPTypeDscp, ItemName, ItemType, PriceType, PriceCap, "
                           "Price, Qty, Amt, TypeNo, Remark FROM ORDERSUM")),
              sorted({"A|K1|熱食|牛肉麵||1|大|100|3|300|1|", "B|K2||紅茶||1||30|2|0|2|",
                      "B|K2||紅茶||1||30|1|30|2|", "D|K1|熱食|折扣||1||-50|1|-50|1|",
                      "|||點數抵扣||1||-10|2|-20|1|", "C|K1|熱食|水餃||1||50|4|200|1|",
                      "|||儲值|NI|1||100|1|100|1|", "|||折抵|IA|1||-30|1|-30|1|"}));

    EXPECT_EQ(rows(hq, QStringLiteral(
                           "SELECT ShiftID, POSID, ItemGroup, ItemName, Qty, Amt, Remark FROM OTHERSUM")),
              sorted({// item rows per shift
                      "1|||牛肉麵|3|300|", "1|||紅茶|3|30|", "1|||折扣|1|-50|", "1|||點數抵扣|2|-20|",
                      "2|||水餃|4|200|", "2|||儲值|1|100|", "2|||折抵|1|-30|",
                      // free items
                      "1|P1||紅茶|2|0|招待",
                      // other amounts
                      "1|P1|DO|折扣|1|50|", "1|P1|PP|點數抵扣|2|20|", "2|P1|PP|折抵|1|30|",
                      "2|P1|NI|儲值|1|100|", "1|P1|CO|支出-雜支|1|40|",
                      // take-out: whole day per POS and shift (the deleted bill B4 included), windows
                      "2|P1|TO|外賣|2|360|6", "1|P2|TO|外賣|1|100|1", "||TO|外賣-午餐|0|0|",
                      "||TO|外賣-宵夜|2|360|6", "||TO|外賣-早|0|0|"}));

    EXPECT_EQ(
        rows(hq, QStringLiteral("SELECT KPType, KPTypeDscp, ItemCode, OrderAmt, Ratio, ItemFreeAmt, Remark "
                                "FROM KPTYPESUM")),
        sorted({"K1|熱食|A|300|60|0|", "K2||B|0|0|60|", "K1|熱食|C|200|40|0|"}));

    EXPECT_EQ(rows(hq, QStringLiteral(
                           "SELECT ShiftID, POSID, PayType, PayCap, PayCount, PayAmt, Remark FROM PAYSUM")),
              sorted({"1|P1||現金|1|300|", "2|P1||現金|1|100|", "2|P1|1|信用卡|1|80|", "1|P2|2|簽帳|1|100|",
                      "1|P1|3|付款方式3|1|30|", "2|P1|X|複式付款|1|0|", "1|P2|5|禮券|1|100|"}));

    EXPECT_EQ(rows(hq, QStringLiteral(
                           "SELECT ShiftID, POSID, OrderAmt, Service, SalesNet, CustTotal, TblCount, Remark "
                           "FROM POSSUM")),
              sorted({"1|P1|230|35|215|3|1|", "1|P2|100|0|100|1|1|", "2|P1|200|0|180|3|2|"}));

    // 午餐 11:00-14:00: B1 (B4 is deleted). 宵夜 22:00-02:00: B2 and the open B3 (empty BillTime).
    // 早 9:00-10:00 compares as text, so it runs over midnight and holds only B3.
    EXPECT_EQ(rows(hq, QStringLiteral(
                           "SELECT RptTimeName, ListNo, OrderAmt, Service, SalesNet, CustTotal, TblCount, "
                           "CheckCount, Remark FROM RPTTIMESUM")),
              sorted({"午餐|0|230|30|350|2|1|1|", "宵夜|0|200|5|240|4|3|2|", "早|0|0|5|100|1|1|1|"}));
    // Windows are written in ListNo order.
    EXPECT_EQ(
        rows(hq, QStringLiteral(
                     "SELECT RptTimeName FROM RPTTIMESUM WHERE RNo = (SELECT min(RNo) FROM RPTTIMESUM)")),
        Rows{"午餐"});

    // Redemptions: B1 of the day (member V1, not yesterday's OLD), B3 without a member; B99 has no bill.
    EXPECT_EQ(rows(hq, QStringLiteral("SELECT VIPNo, VIPName, ItemType, Point, Remark FROM VIPPointI")),
              sorted({"V1||分店抵扣|-2|S01_B1", "||分店抵扣|-1|S01_B3"}));

    // The IA items of B2 (-30) raise today's B2 of this store only.
    EXPECT_EQ(rows(hq, QStringLiteral("SELECT StoreID, CheckNo, DeductAmt FROM OCHECK")),
              sorted({"S01|B1|0", "S01|B2|35", "S01|B2|5", "S02|B2|5"}));

    // A rerun rebuilds the same rows: nothing is duplicated.
    const QStringList counts = summaryCounts();
    const Rows others =
        rows(hq, QStringLiteral("SELECT ShiftID, POSID, ItemGroup, ItemName, Qty, Amt FROM OTHERSUM"));
    ASSERT_TRUE(calc(msg)) << errorLog().toStdString();
    EXPECT_EQ(summaryCounts(), counts);
    EXPECT_EQ(rows(hq, QStringLiteral("SELECT ShiftID, POSID, ItemGroup, ItemName, Qty, Amt FROM OTHERSUM")),
              others);
    EXPECT_TRUE(errorLog().isEmpty()) << errorLog().toStdString();
}

// The free-amount and pay-type-3 switches on the same day.
TEST_P(CalcSite, SwitchesChangeTheSalesFigures)
{
    loadStoreDay();
    QString msg;
    gFreeAmt2 = QStringLiteral("y"); // lower case: off
    ASSERT_TRUE(calc(msg));
    EXPECT_EQ(rows(hq, QStringLiteral("SELECT DeptAmt02, DeptAmt00 FROM DSALES")), Rows{"0|230"});

    gFreeAmt2 = QStringLiteral("Y");
    gPayType3NI = QStringLiteral("Y");
    ASSERT_TRUE(calc(msg));
    // B's free tea (2 x 30) joins its department; the remainder shrinks by as much.
    EXPECT_EQ(rows(hq, QStringLiteral("SELECT DeptAmt01, DeptAmt02, DeptAmt00, ItemFreeAmt FROM DSALES")),
              Rows{"300|60|170|60"});
    // OrderAmt takes the free value, Ratio stays that of the sales.
    EXPECT_EQ(rows(hq, QStringLiteral("SELECT ItemCode, OrderAmt, Ratio, ItemFreeAmt FROM KPTYPESUM")),
              sorted({"A|300|60|0", "B|60|0|60", "C|200|40|0"}));
    // POS: OrderAmt with the free value, SalesNet without it and less pay amount 3.
    EXPECT_EQ(rows(hq, QStringLiteral("SELECT ShiftID, POSID, OrderAmt, SalesNet FROM POSSUM")),
              sorted({"1|P1|290|185", "1|P2|100|100", "2|P1|200|180"}));
    EXPECT_EQ(rows(hq, QStringLiteral("SELECT RptTimeName, OrderAmt, SalesNet FROM RPTTIMESUM")),
              sorted({"午餐|290|350", "宵夜|200|240", "早|0|100"}));
    // No point step without the switch.
    EXPECT_EQ(count(hq, QStringLiteral("VIPPointI")), 0);
}

// A window without bounds takes the whole-day take-out form again and, in its own totals, only
// the bills without a bill time.
TEST_P(CalcSite, WindowWithoutBounds)
{
    loadStoreDay();
    exec(store, window(4, "全日", "", ""));
    QString msg;
    ASSERT_TRUE(calc(msg));
    EXPECT_EQ(rows(hq, QStringLiteral(
                           "SELECT ShiftID, POSID, ItemName, Qty, Amt FROM OTHERSUM WHERE ItemGroup = 'TO' "
                           "AND ItemName = '外賣'")),
              sorted({"2|P1|外賣|2|360", "2|P1|外賣|2|360", "1|P2|外賣|1|100", "1|P2|外賣|1|100"}));
    EXPECT_EQ(
        rows(hq, QStringLiteral("SELECT OrderAmt, Service, SalesNet, CustTotal, TblCount, CheckCount FROM "
                                "RPTTIMESUM WHERE RptTimeName = '全日'")),
        Rows{"0|5|100|1|1|1"});
}

// Bill deductions: a bill whose IA items sum to 0 is left alone; only the operating date's bill
// of the store is raised.
TEST_P(CalcSite, BillDeductions)
{
    const QString e = QStringLiteral("''");
    execAll(store,
            {bill("B1", kDay, QStringLiteral("'12:00'"), e, "1", "P1", 1, 0, 0, 0, 0, 0, 0, 0, 0, e, e),
             closing(kDay), item("B1", "", "折讓", "'IA'", e, -20, 1, -20),
             item("B1", "", "折讓", "'IA'", e, 20, 1, 20), item("B2", "", "折讓", "'IA'", e, -12.5, 1, -12.5),
             item("B2", "", "折讓", "'IA'", e, -30, 1, -30, QString(), kDayBefore)});
    const QString hqBill = QStringLiteral(
        "INSERT INTO OCHECK (StoreID, CheckNo, OPDate, DeductAmt) VALUES ('%1', '%2', %3, %4)");
    execAll(hq, {hqBill.arg("S01", "B1", kDay, "1"), hqBill.arg("S01", "B2", kDay, "2"),
                 hqBill.arg("S01", "B2", kDayBefore, "3"), hqBill.arg("S02", "B2", kDay, "4")});
    QString msg;
    ASSERT_TRUE(calc(msg));
    EXPECT_EQ(rows(hq, QStringLiteral("SELECT StoreID, CheckNo, DeductAmt FROM OCHECK")),
              sorted({"S01|B1|1", "S01|B2|14.5", "S01|B2|3", "S02|B2|4"}));

    // A deduction update the database refuses (tried as a batch, then bill by bill) ends the
    // aggregation with false, and the store-day is rolled back.
    if (pg())
        execAll(
            hq,
            {QStringLiteral("CREATE FUNCTION refuse_upd() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                            "RAISE EXCEPTION 'refused'; END $$"),
             QStringLiteral("CREATE TRIGGER refuse_upd BEFORE UPDATE ON OCHECK FOR EACH ROW EXECUTE FUNCTION "
                            "refuse_upd()")});
    else
        exec(hq,
             QStringLiteral(
                 "CREATE TRIGGER refuse_upd BEFORE UPDATE ON OCHECK BEGIN SELECT RAISE(ABORT, 'refused'); "
                 "END"));
    exec(hq, QStringLiteral("DELETE FROM DSALES"));
    msg = QStringLiteral("old");
    EXPECT_FALSE(calc(msg));
    EXPECT_EQ(msg, QStringLiteral("old"));
    EXPECT_TRUE(errorLog().contains(QStringLiteral("bmCalcZELData_CalcDSales")));
    EXPECT_EQ(count(hq, QStringLiteral("DSALES")), 0);
    EXPECT_EQ(rows(hq, QStringLiteral("SELECT StoreID, CheckNo, DeductAmt FROM OCHECK")),
              sorted({"S01|B1|1", "S01|B2|14.5", "S01|B2|3", "S02|B2|4"}));
}

// The store-day read in one statement per source gives the rows that the steps give with their own
// queries, on both engines: the hand-worked day, a generated day with further edge cases (open and
// deleted bills, bills and lines with NULL columns, a lower-case 'ni', names differing only in
// case, lines of no bill, a bill without shift and POS, a bill without number), each with the
// switches off and on, and a day with a closing row but no bills. Whole headquarters databases
// are compared.
TEST_P(CalcSite, CombinedReadGivesTheStepsRows)
{
    loadStoreDay();
    // The generated day of 2024/03/06, in both databases, with the menu's windows and codes.
    tools::DDGenOptions o;
    o.opDate = QDate(2024, 3, 6);
    o.bills = 80;
    const tools::DDStoreDay gen = tools::generateStoreDay(QStringLiteral("S01"), o);
    const auto insert = [&](ConnectionPtr& cnn, const tools::DDSection& sec) {
        for (const QStringList& fields : sec.rows) {
            QStringList values;
            for (const SqlValue& v : splitTableTextLine(fields.join(QLatin1Char(','))))
                values << v.text;
            exec(cnn, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(sec.table, sec.columns.join(QLatin1Char(',')), values.join(QLatin1Char(','))));
        }
    };
    for (const tools::DDSection& sec : gen.sections)
        if (QStringList{"OCHECK", "ORDERI", "ORDERH", "M_CHECK"}.contains(sec.table, Qt::CaseInsensitive))
            insert(store, sec);
    const QString day6 = QStringLiteral("'2024/03/06 00:00:00'");
    const QString e = QStringLiteral("''");
    execAll(
        store,
        {bill("N1", day6, QStringLiteral("NULL"), QStringLiteral("NULL"), "1", "P1", 2, 10, 0, 60, 0, 60, 0,
              0, 0, QStringLiteral("NULL"), QStringLiteral("NULL")),
         QStringLiteral("INSERT INTO OCHECK (StoreID, CheckNo, OPDate, BillTime, CheckAmt, CashAmt, PayType) "
                        "VALUES ('S01', 'N2', %1, '12:30', 40, 40, '7')")
             .arg(day6),
         // A paid bill without a number: its shift and POS have a payment group that counts no bill.
         QStringLiteral("INSERT INTO OCHECK (StoreID, CheckNo, OPDate, BillTime, ShiftID, POSID, CheckAmt, "
                        "CashAmt, PayType) VALUES ('S01', NULL, %1, '13:00', '9', 'P9', 5, 5, '')")
             .arg(day6),
         item("N1", "A", "牛肉麵", e, "'K1'", 100, 1, 100, QString(), day6),
         item("N2", "A", "Tea", e, "'ni'", 20, 1, 20, QString(), day6),
         item("N2", "A", "tea", e, "'K1'", -5, 1, -5, QString(), day6),
         item("N2", "B", "TEA", "'ni'", "NULL", 30, 2, 0, QString(), day6),
         item("N2", "", "支出-車資", "NULL", "'K2'", -15, 1, -15, QString(), day6),
         item("NX", "A", "牛肉麵", e, "'K1'", 100, 1, 100, QString(), day6),
         // Texts that the array form of the summary rows must carry as they are.
         item("N2", "Q", QStringLiteral("a\"b\\c{d},e''f NULL"), e, "'K1'", 10, 1, 10, QString(), day6),
         item("N2", "Q", QStringLiteral("{\"x\"}"), e, "'K1'", 10, 1, 0, QStringLiteral("r\\\"{,}''"), day6),
         QStringLiteral("INSERT INTO ORDERI (StoreID, RefCheckNo, OPDate, ItemName) VALUES ('S01', 'N2', %1, "
                        "NULL)")
             .arg(day6),
         order("O9", "N2", 0, 99)});
    const QString hqBills = QStringLiteral("SELECT StoreID, CheckNo, OPDate, DeductAmt FROM OCHECK");
    const Rows bills = rows(hq, hqBills);

    // Each aggregation raises the headquarters bills by the day's deductions: they are put back
    // before each run, so both runs start from the same databases.
    const auto resetBills = [&] {
        exec(hq, QStringLiteral("DELETE FROM OCHECK"));
        for (const std::string& b : bills) {
            const QStringList f = QString::fromStdString(b).split(QLatin1Char('|'));
            exec(hq, QStringLiteral("INSERT INTO OCHECK (StoreID, CheckNo, OPDate, DeductAmt) VALUES "
                                    "('%1', '%2', '%3', %4)")
                         .arg(f[0], f[1], f[2].left(10).replace(QLatin1Char('-'), QLatin1Char('/')), f[3]));
        }
    };
    // The summary rows in the order written, for the tables whose order the steps fix.
    const QStringList ordered = {
        QStringLiteral("SELECT ShiftID, POSID, ItemGroup, ItemName, Qty, Amt, Remark FROM OTHERSUM WHERE "
                       "ItemGroup IN ('DO', 'PP', 'NI', 'CO', 'TO') ORDER BY RNo"),
        QStringLiteral("SELECT ShiftID, POSID, PayType, PayCap, PayCount, PayAmt FROM PAYSUM ORDER BY RNo"),
        QStringLiteral("SELECT ShiftID, POSID, OrderAmt, SalesNet, TblCount FROM POSSUM ORDER BY RNo"),
        QStringLiteral("SELECT RptTimeName, OrderAmt, SalesNet, CheckCount FROM RPTTIMESUM ORDER BY RNo")};
    const auto inOrder = [&] {
        QStringList out;
        for (const QString& q : ordered) {
            RecordsetPtr rs = hq->OpenRecordset(q);
            for (; !rs->EOF_(); rs->MoveNext()) {
                QStringList cells;
                for (int i = 0; i < rs->FieldCount(); ++i)
                    cells << valueText(rs->value(i));
                out << cells.join(QLatin1Char('|'));
            }
        }
        return out;
    };
    struct Switches
    {
        const char* freeAmt2;
        const char* payType3NI;
    };
    for (const Switches sw : {Switches{"", ""}, Switches{"Y", "Y"}}) {
        gFreeAmt2 = QString::fromLatin1(sw.freeAmt2);
        gPayType3NI = QString::fromLatin1(sw.payType3NI);
        gCalcDeductPoint = QStringLiteral("Y");
        for (const char* day : {"2024/03/05", "2024/03/06", "2024/03/07"}) {
            SCOPED_TRACE(std::string(day) + " switches " + sw.freeAmt2);
            if (QLatin1String(day) == QLatin1String("2024/03/07"))
                exec(store, closing(QStringLiteral("'2024/03/07 00:00:00'"))
                                .replace(QStringLiteral("'S01'"), QStringLiteral("'S01'")));
            QString msg;
            resetBills();
            calcCounters().stepByStep = true;
            const CalcCounters before = calcCounters();
            ASSERT_TRUE(calc(msg, QStringLiteral("S01"), QString::fromLatin1(day)))
                << errorLog().toStdString();
            const qint64 stepQueries = calcCounters().storeQueries - before.storeQueries;
            calcCounters().stepByStep = false;
            const QStringList steps = dumpDatabase(*hq);
            const QStringList stepsOrder = inOrder();

            resetBills();
            const CalcCounters mid = calcCounters();
            ASSERT_TRUE(calc(msg, QStringLiteral("S01"), QString::fromLatin1(day)))
                << errorLog().toStdString();
            // The combined read is what ran: far fewer queries than the steps send; the summary
            // rows went in as one request.
            EXPECT_LE(calcCounters().storeQueries - mid.storeQueries, 12);
            EXPECT_EQ(calcCounters().rowRequestsRefused, mid.rowRequestsRefused);
            EXPECT_GT(stepQueries, 30);
            const QStringList combined = dumpDatabase(*hq), combinedOrder = inOrder();
            EXPECT_EQ(combined, steps) << differences(combined, steps).toStdString();
            EXPECT_EQ(combinedOrder, stepsOrder)
                << (QStringLiteral("combined:\n") + combinedOrder.join('\n') + QStringLiteral("\nsteps:\n") +
                    stepsOrder.join('\n'))
                       .toStdString();
        }
        exec(store, QStringLiteral("DELETE FROM M_CHECK WHERE OPDate = '2024/03/07 00:00:00'"));
    }
    EXPECT_TRUE(errorLog().isEmpty()) << errorLog().toStdString();
}

// The refusals come before any table is touched, in the order of the checks.
TEST_P(CalcSite, RefusesBadArgumentsWithoutTouchingTables)
{
    exec(hq, QStringLiteral("INSERT INTO DSALES (StoreID, OPDate) VALUES ('S01', %1)").arg(kDay));
    ConnectionPtr none;
    ConnectionPtr closedHq;
    ASSERT_TRUE(ConnectADO(site->hqConnStr(), closedHq));
    closedHq->Close();
    ConnectionPtr closedStore;
    ASSERT_TRUE(ConnectADO(site->storeConnStr(0), closedStore));
    closedStore->Close();

    struct Case
    {
        ConnectionPtr h, s;
        QString store;
        QVariant day;
        const char* message;
    };
    const Case cases[] = {
        {none, store, "S01", "2024/03/05", "總部系部的資料庫連線不存在"},
        {closedHq, none, "S01", "2024/03/05", "總部系部的資料庫未開啟"},
        {hq, none, "S01", "2024/03/05", "分店系統的資料庫連線不存在"},
        {hq, closedStore, "S01", "2024/03/05", "分店系統的資料庫未開啟"},
        {hq, store, "S01", "2024/13/05", "要彙總的日期錯誤"},
        {hq, store, "S01", QString(), "要彙總的日期錯誤"},
        {hq, store, "", "2024/03/05", "沒有分店代號"},
    };
    for (const Case& c : cases) {
        ConnectionPtr h = c.h, s = c.s;
        QString msg = QStringLiteral("old");
        EXPECT_FALSE(CalcSales(c.store, c.day, h, s, msg)) << c.message;
        EXPECT_EQ(msg, QString::fromUtf8(c.message));
    }
    EXPECT_EQ(count(hq, QStringLiteral("DSALES")), 1);
    // The clearing alone refuses a date that is no date before deleting anything.
    calcContext().hqCnn = hq;
    EXPECT_FALSE(ClearZELData(QStringLiteral("S01"), QStringLiteral("2024/02/30")));
    EXPECT_EQ(count(hq, QStringLiteral("DSALES")), 1);
    EXPECT_TRUE(services.rec.boxes.isEmpty());
}

// A day without its closing row: the day's rows and the store's redemptions of the day go, nothing
// is rebuilt, and that clearing is kept.
TEST_P(CalcSite, DayWithoutClosingRowIsClearedOnly)
{
    loadStoreDay();
    gCalcDeductPoint = QStringLiteral("Y");
    QString msg;
    ASSERT_TRUE(calc(msg));
    const QString otherDay = QStringLiteral("INSERT INTO %1 (StoreID, OPDate) VALUES ('%2', %3)");
    execAll(hq, {otherDay.arg("OTHERSUM", "S01", kDayBefore), otherDay.arg("OTHERSUM", "S02", kDay),
                 otherDay.arg("TBLSUM", "S01", kDay), otherDay.arg("ItemFree", "S01", kDay)});
    // Redemptions of another store (remark prefix S011_) and of another kind stay.
    execAll(hq, {QStringLiteral("INSERT INTO VIPPointI (VIPNo, ItemType, TransDate, Point, Remark) VALUES "
                                "('V9', '分店抵扣', %1, -1, 'S011_B1')")
                     .arg(kDay),
                 QStringLiteral("INSERT INTO VIPPointI (VIPNo, ItemType, TransDate, Point, Remark) VALUES "
                                "('V9', '結算', %1, 5, 'S01_B1')")
                     .arg(kDay)});
    exec(store, QStringLiteral("DELETE FROM M_CHECK"));

    msg = QStringLiteral("old");
    EXPECT_FALSE(calc(msg));
    EXPECT_EQ(msg, QStringLiteral("無交易資料"));
    for (const char* t :
         {"DSALES", "ORDERSUM", "KPTYPESUM", "PAYSUM", "POSSUM", "RPTTIMESUM", "TBLSUM", "ItemFree"})
        EXPECT_EQ(count(hq, QLatin1String(t), QStringLiteral("StoreID = 'S01' AND OPDate = ") + kDay), 0)
            << t;
    EXPECT_EQ(rows(hq, QStringLiteral("SELECT StoreID, ItemGroup FROM OTHERSUM")), sorted({"S01|", "S02|"}));
    EXPECT_EQ(rows(hq, QStringLiteral("SELECT Remark, ItemType FROM VIPPointI")),
              sorted({"S011_B1|分店抵扣", "S01_B1|結算"}));
}

// Department amounts by the store's item-code table.
TEST_P(CalcSite, DepartmentCodes)
{
    const QString e = QStringLiteral("''");
    execAll(store,
            {bill("B1", kDay, QStringLiteral("'12:00'"), e, "1", "P1", 1, 0, 0, 0, 0, 0, 0, 0, 0, e, e),
             closing(kDay), item("B1", "A", "a", e, "'K1'", 10, 1, 10),
             item("B1", "B", "b", e, "'K1'", 20, 1, 20), item("B1", "C", "c", e, "'K1'", 40, 1, 40),
             item("B1", "D", "d", e, "'K1'", 80, 1, 80), item("B1", "E", "e", e, "'K1'", 160, 1, 160),
             item("B1", "F", "f", e, "'K1'", 320, 1, 320)});
    const QString cols =
        QStringLiteral("SELECT DeptAmt01, DeptAmt02, DeptAmt07, DeptAmt19, DeptAmt00 FROM DSALES");
    QString msg;
    // No item-code table: everything is the remainder (the PackOrder total).
    ASSERT_TRUE(calc(msg));
    EXPECT_EQ(rows(hq, cols), Rows{"0|0|0|0|630"});

    // 1 and 01 both select DeptAmt01 (set, not added: the later code wins), 7 is 07, 19 is the last;
    // 00, 20 and A1 assign nothing.
    execAll(store,
            {code("ItemCodeType", "1", "A"), code("ItemCodeType", "01", "B"), code("ItemCodeType", "7", "C"),
             code("ItemCodeType", "19", "D"), code("ItemCodeType", "00", "E"),
             code("ItemCodeType", "20", "F"), code("ItemCodeType", "A1", "G")});
    ASSERT_TRUE(calc(msg));
    const Rows got = rows(hq, cols);
    // A and B go to DeptAmt01 in the order the codes come back; either way 10 + 20 + 40 + 80 is
    // assigned, and the rest (160 + 320) is the remainder.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got.front() == "10|0|40|80|480" || got.front() == "20|0|40|80|480") << got.front();

    // Amounts beyond the day total leave the remainder at 0, never negative: every code assigned,
    // and with the free-amount switch on A also takes its free value, which the PackOrder total
    // leaves out.
    exec(store, QStringLiteral("DELETE FROM xxCode"));
    execAll(store,
            {code("ItemCodeType", "1", "A"), code("ItemCodeType", "2", "B"), code("ItemCodeType", "3", "C"),
             code("ItemCodeType", "4", "D"), code("ItemCodeType", "5", "E"), code("ItemCodeType", "6", "F"),
             item("B1", "A", "a", e, "'K1'", 50, 2, 0)});
    gFreeAmt2 = QStringLiteral("Y");
    ASSERT_TRUE(calc(msg));
    EXPECT_EQ(rows(hq, QStringLiteral("SELECT DeptAmt01, DeptAmt06, DeptAmt00, OrderAmt FROM DSALES")),
              Rows{"110|320|0|465"});
}

// A failing step leaves 0 in its column and the later steps still run; the day is committed.
TEST_P(CalcSite, FailingStepsGiveZeroAndTheRestRuns)
{
    loadStoreDay();
    exec(store, QStringLiteral("DROP TABLE ORDERH"));
    // Inside a transaction of the store, as in a load: the refused reads leave it usable.
    store->BeginTrans();
    QString msg;
    ASSERT_TRUE(calc(msg));
    EXPECT_NO_THROW(store->CommitTrans());
    // No take-out rows, no POS rows (its order count fails); windows keep the figures set before
    // the failing order count (guests and net sales), the rest 0.
    EXPECT_EQ(count(hq, QStringLiteral("OTHERSUM"), QStringLiteral("ItemGroup = 'TO'")), 0);
    EXPECT_EQ(count(hq, QStringLiteral("POSSUM")), 0);
    EXPECT_EQ(rows(hq, QStringLiteral(
                           "SELECT RptTimeName, OrderAmt, Service, SalesNet, CustTotal, TblCount, CheckCount "
                           "FROM RPTTIMESUM")),
              sorted({"午餐|0|0|350|2|0|0", "宵夜|0|0|240|4|0|0", "早|0|0|100|1|0|0"}));
    EXPECT_EQ(count(hq, QStringLiteral("PAYSUM")), 7);
    EXPECT_EQ(rows(hq, QStringLiteral("SELECT OrderAmt, DOAmt FROM DSALES")), Rows{"515|50"});
    const QString log = errorLog();
    EXPECT_TRUE(log.contains(QStringLiteral("bmCalcZELData_PackTakeOut")));
    EXPECT_TRUE(log.contains(QStringLiteral("bmCalcZELData_PackPOS")));
    EXPECT_TRUE(log.contains(QStringLiteral("CalcTimeSales")));
    EXPECT_TRUE(services.rec.boxes.isEmpty());

    // Without the items the bill deduction query fails too, which ends the aggregation: the
    // day is rolled back to the rows of the run before.
    const QStringList counts = summaryCounts();
    exec(store, QStringLiteral("ALTER TABLE ORDERI RENAME TO ORDERI_X"));
    msg = QStringLiteral("old");
    EXPECT_FALSE(calc(msg));
    EXPECT_EQ(msg, QStringLiteral("old"));
    EXPECT_TRUE(errorLog().contains(QStringLiteral("bmCalcZELData_CalcDSales")));
    EXPECT_EQ(summaryCounts(), counts);
    EXPECT_EQ(rows(hq, QStringLiteral("SELECT OrderAmt, DOAmt FROM DSALES")), Rows{"515|50"});
}

// One summary row the database refuses: the batch is written row by row, that row's writer
// reports it and the rest of the day is kept.
TEST_P(CalcSite, RefusedRowIsReportedAndTheOthersKept)
{
    loadStoreDay();
    if (pg())
        execAll(hq,
                {QStringLiteral(
                     "CREATE FUNCTION refuse_bad() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                     "IF NEW.ItemName = '折扣' THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$"),
                 QStringLiteral(
                     "CREATE TRIGGER refuse_bad BEFORE INSERT ON OTHERSUM FOR EACH ROW EXECUTE FUNCTION "
                     "refuse_bad()")});
    else
        exec(hq,
             QStringLiteral("CREATE TRIGGER refuse_bad BEFORE INSERT ON OTHERSUM WHEN NEW.ItemName = '折扣' "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    QString msg;
    const qint64 refused = calcCounters().rowRequestsRefused;
    ASSERT_TRUE(calc(msg)) << errorLog().toStdString();
    EXPECT_EQ(calcCounters().rowRequestsRefused, refused + (pg() ? 1 : 0));
    EXPECT_EQ(count(hq, QStringLiteral("OTHERSUM")), 16); // 18 less the two 折扣 rows
    EXPECT_EQ(count(hq, QStringLiteral("OTHERSUM"), QStringLiteral("ItemName = '折扣'")), 0);
    ASSERT_EQ(services.rec.boxes.size(), 2);
    EXPECT_TRUE(services.rec.boxes.at(0).text.contains(QStringLiteral("ADD_OTHERSUM")));
    EXPECT_EQ(count(hq, QStringLiteral("DSALES")), 1);
    EXPECT_EQ(rows(hq, QStringLiteral("SELECT DOAmt FROM DSALES")), Rows{"50"});
}

// A failure that ends the aggregation rolls the whole store-day back: the earlier rows stay.
TEST_P(CalcSite, FailedDailyRowRollsTheDayBack)
{
    loadStoreDay();
    QString msg;
    ASSERT_TRUE(calc(msg));
    const QStringList before = summaryCounts();
    const Rows othersBefore = rows(hq, QStringLiteral("SELECT ItemGroup, ItemName, Qty, Amt FROM OTHERSUM"));
    const Rows bills = rows(hq, QStringLiteral("SELECT StoreID, CheckNo, DeductAmt FROM OCHECK"));

    if (pg())
        gUserID = QString(40, QLatin1Char('u')); // longer than DSALES.UserID
    else
        exec(hq,
             QStringLiteral(
                 "CREATE TRIGGER refuse_day BEFORE INSERT ON DSALES BEGIN SELECT RAISE(ABORT, 'refused'); "
                 "END"));
    exec(store, QStringLiteral("DELETE FROM ORDERI WHERE ItemName = '牛肉麵'"));
    EXPECT_FALSE(calc(msg));
    EXPECT_EQ(msg, QStringLiteral("無法寫入總部系統資料庫"));
    EXPECT_EQ(summaryCounts(), before);
    EXPECT_EQ(rows(hq, QStringLiteral("SELECT ItemGroup, ItemName, Qty, Amt FROM OTHERSUM")), othersBefore);
    EXPECT_EQ(rows(hq, QStringLiteral("SELECT StoreID, CheckNo, DeductAmt FROM OCHECK")), bills);
    EXPECT_EQ(hq->transactionDepth(), 0);
}

// Inside a transaction of the caller the aggregation uses a savepoint and commits nothing.
TEST_P(CalcSite, CallersTransactionIsLeftToTheCaller)
{
    loadStoreDay();
    hq->BeginTrans();
    QString msg;
    ASSERT_TRUE(calc(msg));
    EXPECT_EQ(hq->transactionDepth(), 1);
    EXPECT_EQ(count(hq, QStringLiteral("DSALES")), 1);
    hq->RollbackTrans();
    EXPECT_EQ(count(hq, QStringLiteral("DSALES")), 0);
}

// What the store-day read sets for its own statement on a PostgreSQL store ends with it: inside
// the caller's store transaction or outside one, read or refused, the connection keeps its
// settings and its transaction, which goes on.
TEST_P(CalcSite, StoreReadLeavesTheStoreConnectionAsItWas)
{
    if (!pg())
        GTEST_SKIP() << "settings of PostgreSQL stores";
    loadStoreDay();
    exec(store, QStringLiteral("SET work_mem = '5MB'"));
    const auto settings = [&] {
        return rows(store, QStringLiteral("SELECT current_setting('work_mem'), current_setting('jit'), "
                                          "current_setting('plan_cache_mode'), current_setting('enable_sort')"));
    };
    const Rows before = settings();
    for (const bool inTransaction : {false, true})
        for (const bool refused : {false, true}) {
            SCOPED_TRACE(std::string(inTransaction ? "in" : "outside") + " a transaction, " +
                         (refused ? "refused" : "read"));
            if (refused)
                exec(store, QStringLiteral("ALTER TABLE ORDERH RENAME TO ORDERH_X"));
            if (inTransaction)
                store->BeginTrans();
            QString msg;
            EXPECT_TRUE(calc(msg)) << errorLog().toStdString();
            EXPECT_EQ(settings(), before);
            EXPECT_EQ(
                rows(store, QStringLiteral("SELECT CASE WHEN statement_timestamp() = transaction_timestamp() "
                                           "THEN 'none' ELSE 'open' END")),
                Rows{inTransaction ? "open" : "none"});
            if (inTransaction) {
                EXPECT_EQ(store->transactionDepth(), 1);
                store->CommitTrans();
            }
            if (refused)
                exec(store, QStringLiteral("ALTER TABLE ORDERH_X RENAME TO ORDERH"));
        }
}

// Inside the load's store transaction the combined statement goes to the store ahead of the
// steps, with the day's other reads: it serves every part it holds, the kinds of payment (read
// from the rows of its bill groups) too, and the summary rows are those of a read outside a
// transaction.
TEST_P(CalcSite, CombinedReadSentAheadServesEveryPart)
{
    if (!pg())
        GTEST_SKIP() << "reads sent ahead on PostgreSQL stores";
    loadStoreDay();
    QString msg;
    ASSERT_TRUE(calc(msg)) << errorLog().toStdString();
    const QStringList outside = summaryRows();
    QStringList sent;
    store->BeginTrans();
    calcCounters().storeQueryLog = &sent;
    const bool calculated = calc(msg);
    calcCounters().storeQueryLog = nullptr;
    store->CommitTrans();
    ASSERT_TRUE(calculated) << errorLog().toStdString();
    EXPECT_TRUE(sent.filter(QStringLiteral("count(checkno) as sumQty")).isEmpty())
        << sent.join(QLatin1Char('\n')).toStdString();
    const QStringList inside = summaryRows();
    EXPECT_EQ(inside, outside) << differences(inside, outside).toStdString();
}

// The store reads sent early (while a loader finishes the headquarters' side): the aggregation of
// that store and day takes them and writes what it writes without them; reads for another day
// are set aside and that day is read as ever; reads dropped leave the store's transaction going
// on, with nothing of them left on the connection.
TEST_P(CalcSite, StoreReadsSentEarlyAreTakenOrSetAside)
{
    if (!pg())
        GTEST_SKIP() << "reads sent ahead on PostgreSQL stores";
    loadStoreDay();
    QString msg;
    store->BeginTrans();
    ASSERT_TRUE(calc(msg)) << errorLog().toStdString();
    const QStringList expected = summaryRows();
    for (const char* early : {"2024/03/05", "2024/03/04"}) {
        SCOPED_TRACE(early);
        StartCalcSalesReads(QStringLiteral("S01"), QString::fromLatin1(early), hq, store);
        QStringList sent;
        calcCounters().storeQueryLog = &sent;
        const bool calculated = calc(msg);
        calcCounters().storeQueryLog = nullptr;
        ASSERT_TRUE(calculated) << errorLog().toStdString();
        EXPECT_EQ(summaryRows(), expected) << differences(summaryRows(), expected).toStdString();
        // The report time windows were read with the early reads of the day, not again.
        EXPECT_EQ(sent.filter(QStringLiteral("FROM RPTTIMESET")).isEmpty(),
                  QLatin1String(early) == QLatin1String("2024/03/05"))
            << sent.join(QLatin1Char('\n')).toStdString();
    }
    StartCalcSalesReads(QStringLiteral("S01"), QStringLiteral("2024/03/05"), hq, store);
    DropCalcSalesReads();
    EXPECT_EQ(store->transactionDepth(), 1);
    EXPECT_EQ(rows(store, QStringLiteral("SELECT count(*) FROM OCHECK WHERE StoreID = 'S01'")).size(), 1u);
    store->CommitTrans();
    EXPECT_TRUE(errorLog().isEmpty()) << errorLog().toStdString();
}

// The statements sent per store-day do not depend on the number of bill lines.
TEST_P(CalcSite, StatementsDoNotGrowWithBillLines)
{
    loadStoreDay();
    const auto statements = [&] {
        const CalcCounters before = calcCounters();
        QString msg;
        EXPECT_TRUE(calc(msg));
        const CalcCounters& after = calcCounters();
        return (after.storeQueries - before.storeQueries) + (after.hqStatements - before.hqStatements) +
               (after.writerCalls - before.writerCalls);
    };
    const qint64 small = statements();
    QStringList more;
    for (int i = 0; i < 60; ++i)
        more << item("B1", "A", "牛肉麵", "''", "'K1'", 100, 1, 100)
             << item("B2", "C", "水餃", "''", "'K1'", 50, 1, 50);
    execAll(store, more);
    EXPECT_EQ(statements(), small);
}

INSTANTIATE_TEST_SUITE_P(Engines, CalcSite, ::testing::Values(DbEngine::PostgreSQL, DbEngine::SQLite),
                         [](const ::testing::TestParamInfo<DbEngine>& info) {
                             return info.param == DbEngine::PostgreSQL ? "PostgreSQL" : "SQLite";
                         });

} // namespace
