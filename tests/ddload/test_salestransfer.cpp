// The transfer of a loaded store-day into the customer's sales database: a real headquarters and
// store database and a second, real PostgreSQL database as the sales database.
#include "support/PgTestDb.h"
#include "support/SavedGlobals.h"
#include "support/SiteDb.h"

#include "ddload/bmSalesTransfer.h"
#include "ddload/fmLoadDDFile.h"
#include "foundation/Globals.h"
#include "foundation/RecordSql.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "hqdata/fdZEL.h"
#include "platform/AdoConnection.h"
#include "platform/SystemServices.h"
#include "platform/TextFile.h"
#include "platform/WinPath.h"
#include "tools/lib/DDFileGen.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zel;
using namespace zel::test;

namespace {

// The day takes this slashed form as the transfer's argument, in its audit texts and in
// SalesDetail.OPDate; the seeded rows use 2024-03-01 and the day log's file name 20240301.
const QString kDay = QStringLiteral("2024/03/01");

// Each test gets its own headquarters, store and sales database. TransferStoreDaySales is handed
// only an outlet, a day and a folder, so SetUp puts the connections in gCnn and gStoreCnn and the
// sales database's connection string in xxPARAM. The tests seed the store, run the transfer, then
// read the sales tables, the audit rows and the log files.
class SalesTransfer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Drive Q: stands for the temporary folder. This must be set before nativePath resolves
        // exchangeDir below, or the folder would not be made inside it.
        qputenv("ZEL_DRIVE_Q", dir.path().toUtf8());
        gErrFile = dir.filePath(QStringLiteral("err.log"));
        gLogFile = dir.filePath(QStringLiteral("run.log"));
        gIniFile = dir.filePath(QStringLiteral("ZEL.INI"));
        writeAnsiText(gIniFile, QStringLiteral("[PARAM]\r\nDDSettleSeconds=0\r\n"));
        gLoginWS = QStringLiteral("HQPC2");
        gZELMode = true;
        ASSERT_TRUE(QDir().mkpath(nativePath(exchangeDir)));
        site = std::make_unique<SiteDb>(DbEngine::PostgreSQL, 1);
        if (!site->available())
            GTEST_SKIP() << "ZEL_TEST_PG is not set";
        ASSERT_TRUE(site->ok()) << site->error().toStdString();
        ASSERT_TRUE(sales.ok()) << sales.error().toStdString();
        ASSERT_TRUE(ConnectADO(site->hqConnStr(), hq));
        ASSERT_TRUE(ConnectADO(site->storeConnStr(0), st));
        SetDBType(hq);
        gCnn = hq;
        gStoreCnn = st;

        // The sales database's tables from their script (psql's own commands left out).
        QFile script(SiteDb::scriptDir() + QStringLiteral("/genSalesTable.sql"));
        ASSERT_TRUE(script.open(QIODevice::ReadOnly));
        QStringList sqlLines;
        // Lines that begin with a backslash are for the psql client; the server would reject them
        // as SQL.
        for (const QString& line : QString::fromUtf8(script.readAll()).split(QLatin1Char('\n')))
            if (!line.startsWith(QLatin1Char('\\')))
                sqlLines << line;
        // exec answers with the error text, so an empty string means that the script ran.
        ASSERT_EQ(sales.exec(sqlLines.join(QLatin1Char('\n'))), QString());
        setSalesCnt(storedSalesCnt(PgTestDb::attribute(QStringLiteral("password"))));
    }
    void TearDown() override
    {
        // TearDown also runs after a SetUp that was skipped or failed, so either connection may
        // still be null here.
        for (auto* c : {&hq, &st})
            if (*c)
                (*c)->Close();
        saved.restore();
        site.reset();
    }

    // The stored form of SalesCNT: the sales database's connection string with its password
    // enciphered.
    QString storedSalesCnt(const QString& password) const
    {
        // Everything from ";PWD=" on is cut off and the enciphered password put at the end:
        // "SERVER=h;UID=u;PWD=x" becomes "SERVER=h;UID=u;PWD=" and the cipher text. Any attribute
        // after PWD would be lost, so PWD has to be the last one in adoConnStr.
        QString cs = sales.adoConnStr();
        return cs.left(cs.indexOf(QStringLiteral(";PWD="))) + QStringLiteral(";PWD=") + EncodePwd(password);
    }
    void setSalesCnt(const QString& value)
    {
        // The old row goes first, so at most one SalesCNT row exists. A null string leaves the
        // setting absent, while an empty but non-null one would be stored as an empty value.
        hq->Execute(QStringLiteral("DELETE FROM xxPARAM WHERE ParamID = 'SalesCNT'"));
        if (!value.isNull())
            hq->Execute(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('SalesCNT', ") +
                        QuotStr(value) + QStringLiteral(")"));
    }
    void st_(const QString& sql) { st->Execute(sql); }

    // The restaurant's day: five bills (one voided with a valid invoice, one without invoice,
    // one whose items all have zero quantities, one unmarked whose invoice is unmarked too), items of the SW,
    // MH and plain kinds, an item of another day, menu items in the headquarters and the store, a customer
    // mark.
    void seedRestaurant()
    {
        clearStore();
        // DelMark has three cases: '' is a bill marked as not voided, X a voided one, and NULL is
        // unmarked. Only B1, B3 and B4 count towards the 3 bills that the audit row expects.
        st_(QStringLiteral(
            "INSERT INTO OCHECK (StoreID, CheckNo, OPDate, DelMark, VIPNo, CheckAmt) VALUES "
            "('001', 'B1', '2024-03-01', '', 'V1', 300), ('001', 'B2', '2024-03-01', 'X', NULL, 80), "
            "('001', 'B3', '2024-03-01', '', NULL, 120), ('001', 'B4', '2024-03-01', '', NULL, 0), "
            "('001', 'B5', '2024-03-01', NULL, NULL, 40)"));
        // Valid invoices are those whose DelMark is '': I1 of 300 and I2 of 80, together 380. I4
        // is voided and I5 unmarked, so their 10 and 40 stay out of the sum.
        st_(QStringLiteral(
            "INSERT INTO INVOICE (StoreID, CheckNo, InvNO, InvAmt, DelMark, OPDate, FileDate) VALUES "
            "('001', 'B1', 'I1', 300, '', '2024-03-01', '2024-03-01 12:34:56'), "
            "('001', 'B2', 'I2', 80, '', '2024-03-01', '2024-03-01 13:00:00'), "
            "('001', 'B4', 'I4', 10, 'X', '2024-03-01', '2024-03-01 14:00:00'), "
            "('001', 'B5', 'I5', 40, NULL, '2024-03-01', '2024-03-01 15:00:00')"));
        // The outlet amount is the steak's 200 plus the soup's 120, or 320. Wine (SW) and the
        // coupon (NI, a deduction) are left out, the B4 line adds 0, and the 999 belongs to the
        // day before.
        st_(QStringLiteral(
            "INSERT INTO ORDERI (StoreID, RefCheckNo, OPDate, TypeNo, ItemName, ItemCode, Price, Qty, Amt, "
            "POSID, "
            "RefKPType, ItemType) VALUES "
            "('001', 'B1', '2024-03-01', 1, '牛排', NULL, 200, 1, 200, 'POS01', NULL, 'N'), "
            "('001', 'B1', '2024-03-01', 2, 'Wine', 'W1', 100, 1, 100, 'POS01', 'SW', 'N'), "
            "('001', 'B1', '2024-03-01', 3, 'Coupon', NULL, -50, 1, -50, 'POS01', 'NI', 'IA'), "
            "('001', 'B3', '2024-03-01', 4, 'Soup', NULL, 120, 1, 120, 'POS02', 'MH', 'N'), "
            "('001', 'B4', '2024-03-01', 1, '牛排', NULL, 200, 0, 0, 'POS02', NULL, 'N'), "
            "('001', 'B1', '2024-02-29', 1, '牛排', NULL, 999, 1, 999, 'POS01', NULL, 'N')"));
        // The two menus test where code and original price come from. Wine is only in the store's
        // menu with a blank code, so it keeps W1 from its order line and takes 120 as original
        // price. The steak is only in the headquarters' menu and takes M001 and 250. Soup is in
        // neither, so its code stays empty and its own price of 120 serves as the original one.
        st_(QStringLiteral(
            "INSERT INTO MENUITEM (TypeNo, ItemName, Price1, ItemCode) VALUES (2, 'Wine', 120, '')"));
        hq->Execute(QStringLiteral("DELETE FROM MENUITEM"));
        hq->Execute(QStringLiteral("INSERT INTO MENUITEM (TypeNo, ItemName, Price1, ItemCode) VALUES "
                                   "(1, '牛排', 250, 'M001')"));
        hq->Execute(QStringLiteral("DELETE FROM CUST"));
        hq->Execute(QStringLiteral("INSERT INTO CUST (CustNO, CustMark) VALUES ('V1', 'GOLD')"));
    }
    // The bistro's day: one bill of 500, invoiced.
    void seedBistro()
    {
        // The restaurant's rows are removed first, so after this the store database holds the
        // bistro's day alone. The sales database keeps what was transferred before.
        clearStore();
        st_(QStringLiteral("INSERT INTO OCHECK (StoreID, CheckNo, OPDate, DelMark, CheckAmt) VALUES "
                           "('001BISTRO', 'X9', '2024-03-01', '', 500)"));
        st_(QStringLiteral(
            "INSERT INTO INVOICE (StoreID, CheckNo, InvNO, InvAmt, DelMark, OPDate, FileDate) VALUES "
            "('001BISTRO', 'X9', 'I9', 500, '', '2024-03-01', '2024-03-01 20:00:00')"));
        st_(QStringLiteral(
            "INSERT INTO ORDERI (StoreID, RefCheckNo, OPDate, TypeNo, ItemName, Price, Qty, Amt, "
            "POSID, ItemType) VALUES ('001BISTRO', 'X9', '2024-03-01', 9, 'Beer', 250, 2, 500, 'P7', "
            "'N')"));
    }
    // Empties the store's tables only; the headquarters' MENUITEM and CUST rows stay, as does
    // everything in the sales database.
    void clearStore()
    {
        for (const char* t : {"OCHECK", "INVOICE", "ORDERI", "MENUITEM", "M_CHECK"})
            st_(QStringLiteral("DELETE FROM ") + QLatin1String(t));
    }
    QString salesRows(const QString& sql) const
    {
        // Every row as "a|b|c", rows joined by ";".
        QString out;
        ConnectionPtr c;
        // A connection of its own sees only what the transfer has committed. The marker text
        // matches no expected row, so a failed connection shows up in the comparison.
        if (!ConnectADO(sales.adoConnStr(), c))
            return QStringLiteral("<no connection>");
        RecordsetPtr rs = c->OpenRecordset(sql);
        for (; !rs->EOF_(); rs->MoveNext()) {
            QStringList f;
            for (int i = 0; i < rs->FieldCount(); ++i) {
                const QVariant v = rs->value(i);
                const QString t = valueText(v);
                // Only texts with a decimal point are turned into numbers, so 320.00 reads as 320
                // whatever the column's scale, while codes such as 001 or 00101 keep their leading
                // zeros.
                static const QRegularExpression decimal(QStringLiteral("^-?[0-9]+\\.[0-9]+$"));
                f << (decimal.match(t).hasMatch() ? QString::number(Val(t)) : t);
            }
            out += (out.isEmpty() ? QString() : QStringLiteral(";")) + f.join(QLatin1Char('|'));
        }
        c->Close();
        return out;
    }
    // The texts follow this column order: "001|001|320|0|60|1|1|0" is key 001, outlet 001,
    // restaurant 320, bistro 0, SW 60, then the restaurant, SW and bistro counts. Column names
    // must match the table's own spelling.
    QString storeSales() const
    {
        return salesRows(QStringLiteral("SELECT Store, StoreID, RestaAmt, BistroAmt, SWAmt, ReataCustCount, "
                                        "SWCustCount, BistroCustCount FROM StoreSales ORDER BY StoreID"));
    }
    QString salesTotal() const
    {
        return salesRows(
            QStringLiteral("SELECT Store, RestaAmt, BistroAmt, SWAmt, ReataCustCount, SWCustCount, "
                           "BistroCustCount FROM SalesTotal ORDER BY Store"));
    }
    // Sorted by RNo, so the last entry is the newest; rows of earlier transfers in the same test
    // stay in the list.
    QStringList audits() const
    {
        QStringList out;
        RecordsetPtr rs = hq->OpenRecordset(
            QStringLiteral("SELECT LogMsg FROM xxAPLOG WHERE ActionID = 'AutoDD' ORDER BY RNo"));
        for (; !rs->EOF_(); rs->MoveNext())
            out << valueText(rs->value(0));
        return out;
    }
    // A missing file reads as empty text, so a test can expect an empty error log without the file
    // having been created.
    QString fileText(const QString& path) const
    {
        return QFile::exists(path) ? readAnsiText(path) : QString();
    }
    // The LOG folder lies beside IN under DDFILE, with one file for each day and outlet.
    QString dayLog(const QString& storeID) const
    {
        return fileText(
            dir.filePath(QStringLiteral("DDFILE/LOG/Log_20240301_") + storeID + QStringLiteral(".txt")));
    }
    void transfer(const QString& storeID) { TransferStoreDaySales(storeID, kDay, exchangeDir); }

    QTemporaryDir dir;
    const QString exchangeDir = QStringLiteral("Q:\\DDFILE\\IN");
    ScopedRecordingServices services;
    std::unique_ptr<SiteDb> site;
    PgTestDb sales;
    ConnectionPtr hq, st;
    SavedGlobals saved;
};

// The SW amount is what the valid invoices exceed the outlet amount by: 380 - 320 = 60.
TEST_F(SalesTransfer, RestaurantAndBistroOfOneKeyAndTheirItems)
{
    seedRestaurant();
    transfer(QStringLiteral("001"));
    EXPECT_EQ(fileText(gErrFile), QString());
    // Invoices 380 (the voided one left out), outlet amount 320 (no kitchen type, or neither SW nor
    // NI and no deduction; not the other day's item), one SW bill.
    EXPECT_EQ(storeSales(), QStringLiteral("001|001|320|0|60|1|1|0"));
    EXPECT_EQ(salesTotal(), QStringLiteral("001|320|0|60|1|1|0"));
    // POS01 becomes 01, and with the store's key in front 00101. The invoice time 12:34:56 gives
    // 123456 and, joined to the date, 20240301123456. Soup's bill B3 has neither invoice nor
    // customer, so those seven columns are empty. Remark carries the outlet's StoreID.
    EXPECT_EQ(
        salesRows(QStringLiteral("SELECT OPDate, Store, POSID, StorePOS, ItemCode, ItemName, ItemType, Qty, "
                                 "Price, OriginalPrice, Amt, InvNo, InvYear, InvDate, InvTime, InvDateTime, "
                                 "CustNo, CustMark, KPType, Remark FROM SalesDetail ORDER BY RNo")),
        QStringLiteral("2024/03/01|001|01|00101|M001|牛排|N|1|200|250|200|I1|2024|20240301|123456|"
                       "20240301123456|V1|GOLD||001;"
                       "2024/03/01|001|01|00101|W1|Wine|N|1|100|120|100|I1|2024|20240301|123456|"
                       "20240301123456|V1|GOLD|SW|001;"
                       "2024/03/01|001|02|00102||Soup|N|1|120|120|120||||||||MH|001"));
    const QString log = dayLog(QStringLiteral("001"));
    EXPECT_TRUE(log.contains(QStringLiteral("發票未作癈,帳單號碼:B2,發票金額:80,發票號碼:I2")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("未開發票,帳單號碼:B3,帳單金額:120")));
    EXPECT_TRUE(log.contains(QStringLiteral("=> ,Soup,1,N,MH")));
    // An unmarked invoice is no valid invoice; the unmarked bill is transferred (it has no items).
    EXPECT_TRUE(log.contains(QStringLiteral("發票作廢,帳單號碼:B5,帳單金額:40,發票號碼:I5")));
    // The bill of amount 0 without a valid invoice leaves no line.
    EXPECT_FALSE(log.contains(QStringLiteral("B4")));
    // Three bills marked as not voided, two with items.
    EXPECT_EQ(audits(), QStringList{QStringLiteral("001-2024/03/01ERP轉檔錯誤, 應轉:3/實轉: 2")});
    // Three of the six order lines are read: the coupon, the line with zero quantity and the other
    // day's steak never become details.
    const QString run = fileText(gLogFile);
    EXPECT_TRUE(run.contains(QStringLiteral("讀出明細筆數=3")));
    EXPECT_TRUE(run.contains(QStringLiteral("寫入明細筆數=3")));

    // The bistro of the same key (its suffix in lower case) has its own row; the key's total
    // holds both.
    seedBistro();
    // The store rows say 001BISTRO and the argument 001bistro, so finding them must not depend on
    // case. StoreSales and Remark keep the argument's spelling.
    transfer(QStringLiteral("001bistro"));
    EXPECT_EQ(storeSales(), QStringLiteral("001|001|320|0|60|1|1|0;001|001bistro|0|500|0|0|0|1"));
    EXPECT_EQ(salesTotal(), QStringLiteral("001|320|500|60|1|1|1"));

    // The restaurant's day again: one set of rows, the total recomputed.
    seedRestaurant();
    // Seeding the restaurant has wiped the bistro's bills from the store database, yet the total
    // must still hold its 500. It can therefore only come from the bistro's row already in the
    // sales database.
    transfer(QStringLiteral("001"));
    EXPECT_EQ(storeSales(), QStringLiteral("001|001|320|0|60|1|1|0;001|001bistro|0|500|0|0|0|1"));
    EXPECT_EQ(salesTotal(), QStringLiteral("001|320|500|60|1|1|1"));
    // Details are replaced per outlet: a second run that only added would show 6 for 001, and one
    // that cleared the whole key would lose the bistro's row.
    EXPECT_EQ(
        salesRows(QStringLiteral("SELECT Remark, COUNT(*) FROM SalesDetail GROUP BY Remark ORDER BY Remark")),
        QStringLiteral("001|3;001bistro|1"));
}

TEST_F(SalesTransfer, ADayWithoutBillsStillWritesTheOutletAndTheTotal)
{
    seedRestaurant();
    transfer(QStringLiteral("001"));
    // The first transfer's rows are still in the sales database, so the second one has to remove
    // the three old details although it brings no new ones.
    clearStore();
    st_(QStringLiteral("INSERT INTO INVOICE (StoreID, CheckNo, InvNO, InvAmt, DelMark, OPDate) VALUES "
                       "('001', 'Z1', 'I7', 70, '', '2024-03-01')"));
    transfer(QStringLiteral("001"));
    // With no items the whole invoice of 70 falls to SW. The restaurant count of 1 has no bill
    // behind it; here as in the first test it equals the valid invoices less the SW bills (1 - 0,
    // and 2 - 1 there).
    EXPECT_EQ(storeSales(), QStringLiteral("001|001|0|0|70|1|0|0"));
    EXPECT_EQ(salesRows(QStringLiteral("SELECT COUNT(*) FROM SalesDetail")), QStringLiteral("0"));
    EXPECT_TRUE(fileText(gLogFile).contains(QStringLiteral("沒有可以轉入的帳單")));
}

TEST_F(SalesTransfer, ManyItemsGoInBatchesAndARefusedRowIsCountedShort)
{
    clearStore();
    st_(QStringLiteral("INSERT INTO OCHECK (StoreID, CheckNo, OPDate, DelMark, CheckAmt) VALUES "
                       "('001', 'B1', '2024-03-01', '', 450)"));
    st_(QStringLiteral(
        "INSERT INTO ORDERI (StoreID, RefCheckNo, OPDate, TypeNo, ItemName, Price, Qty, Amt, POSID) "
        "SELECT '001', 'B1', '2024-03-01', 1, 'Item' || g, 1, 1, 1, 'P1' FROM generate_series(1, 450) g"));
    // The sales database refuses one of them.
    ASSERT_EQ(sales.exec(QStringLiteral("ALTER TABLE SalesDetail ADD CONSTRAINT no_item77 CHECK (ItemName <> "
                                        "'Item77')")),
              QString());
    transfer(QStringLiteral("001"));
    // PostgreSQL rejects a multi-row insert as a whole when one row breaks a constraint, so 449
    // shows that the refused row did not take its batch with it. The distinct count shows that no
    // RNo was given twice.
    EXPECT_EQ(salesRows(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT RNo) FROM SalesDetail")),
              QStringLiteral("449|449"));
    // Item78 follows the refused row directly and is the likeliest to be lost with it.
    EXPECT_EQ(salesRows(QStringLiteral("SELECT COUNT(*) FROM SalesDetail WHERE ItemName = 'Item78'")),
              QStringLiteral("1"));
    EXPECT_EQ(audits(), QStringList{QStringLiteral("001-2024/03/01明細寫入不足, 應寫:450/實寫: 449")});
    const QString run = fileText(gLogFile);
    EXPECT_TRUE(run.contains(QStringLiteral("寫入明細筆數=449")));
    EXPECT_TRUE(fileText(gErrFile).contains(QStringLiteral("ADD_SalesDetail")));
}

TEST_F(SalesTransfer, AFailedTransferLeavesTheSalesDatabaseAsItWas)
{
    seedRestaurant();
    transfer(QStringLiteral("001"));
    const QString before = storeSales() + QLatin1Char('#') + salesTotal();
    // A day whose figures differ, and a sales database that cannot take its items.
    st_(QStringLiteral("UPDATE INVOICE SET InvAmt = InvAmt + 1000"));
    ASSERT_EQ(sales.exec(QStringLiteral("ALTER TABLE SalesDetail RENAME TO SalesDetailGone")), QString());
    transfer(QStringLiteral("001"));
    EXPECT_EQ(storeSales() + QLatin1Char('#') + salesTotal(), before);
    EXPECT_TRUE(fileText(gErrFile).contains(QStringLiteral("fmLoadDDFile_ExportToVOLM")));
    EXPECT_TRUE(
        fileText(gLogFile).contains(QStringLiteral("轉入銷售資料庫錯誤，Store:001，營業日:2024/03/01")));
    // The failure goes to the logs only; a message box would hold up an unattended load.
    EXPECT_TRUE(services.rec.boxes.isEmpty());
}

TEST_F(SalesTransfer, SettingsProblemsWriteTheirAuditRowAndNoPassword)
{
    seedRestaurant();
    setSalesCnt(QString());
    transfer(QStringLiteral("001"));
    EXPECT_EQ(audits(), QStringList{QStringLiteral("未設定銷售資料庫的參數")});

    const QString wrong = QStringLiteral("Wr0ng-Secret");
    // The server must really check passwords for this step: under PostgreSQL's trust
    // authentication any password would be accepted.
    setSalesCnt(storedSalesCnt(wrong));
    transfer(QStringLiteral("001"));
    // The row about the absent setting is still there, so only the newest is compared.
    EXPECT_EQ(audits().last(), QStringLiteral("未能連結銷售資料庫"));
    EXPECT_FALSE(fileText(gErrFile).contains(wrong));
    EXPECT_FALSE(fileText(gLogFile).contains(wrong));
    EXPECT_EQ(storeSales(), QString());
}

TEST_F(SalesTransfer, TheLoadOfAVolmSiteSucceedsWhateverTheTransferDoes)
{
    tools::DDGenOptions o;
    o.bills = 8;
    const tools::DDStoreDay day = tools::generateStoreDay(QStringLiteral("001"), o);
    fmLoadDDFile form;
    form.txtDir->setText(exchangeDir);
    // This customer type makes the load run the sales transfer for the day.
    form.CustType = QStringLiteral("VOLM");
    const QString name = day.files.first().name;
    const QString path = exchangeDir + QStringLiteral("\\") + name;

    // A working sales database receives the day.
    tools::writeStoreDay(day, exchangeDir);
    ASSERT_TRUE(form.LoadStoreDDfile(path, QStringLiteral("001"), kDay)) << fileText(gErrFile).toStdString();
    EXPECT_EQ(salesRows(QStringLiteral("SELECT COUNT(*) FROM StoreSales WHERE StoreID = '001'")),
              QStringLiteral("1"));
    EXPECT_NE(salesRows(QStringLiteral("SELECT COUNT(*) FROM SalesDetail")), QStringLiteral("0"));

    // A broken one: the load still succeeds and the sales database keeps its rows.
    const QString kept = salesRows(QStringLiteral("SELECT COUNT(*) FROM SalesDetail"));
    ASSERT_EQ(sales.exec(QStringLiteral("ALTER TABLE SalesTotal RENAME TO SalesTotalGone")), QString());
    // The file is written again because a loaded one is moved out of the exchange folder.
    tools::writeStoreDay(day, exchangeDir);
    EXPECT_TRUE(form.LoadStoreDDfile(path, QStringLiteral("001"), kDay));
    // The same day is sent twice, so an equal count shows that no details were lost or doubled
    // when the step on SalesTotal failed.
    EXPECT_EQ(salesRows(QStringLiteral("SELECT COUNT(*) FROM SalesDetail")), kept);
    EXPECT_TRUE(fileText(gErrFile).contains(QStringLiteral("fmLoadDDFile_ExportToVOLM")));
}

// Needs no database. PWD stands in the middle here to show that the attributes after it survive,
// and a string without PWD comes back unchanged.
TEST(SalesConnection, ThePasswordIsDecipheredOnlyWhereItStands)
{
    const QString stored = QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=h;PWD=") +
                           EncodePwd(QStringLiteral("iI9")) + QStringLiteral(";UID=u");
    EXPECT_EQ(salesConnectionString(stored),
              QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=h;PWD=iI9;UID=u"));
    EXPECT_EQ(salesConnectionString(QStringLiteral("SERVER=h;UID=u")), QStringLiteral("SERVER=h;UID=u"));
}

} // namespace
