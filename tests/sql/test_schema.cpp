// The creation scripts in sql/: every table and column that the system's code names is created,
// on PostgreSQL (through psql, as the setup tool runs the scripts) and on SQLite (through
// zel::Connection), and the SQL Server scripts name every table.
#include "support/SiteDb.h"
#include "support/PgTestDb.h"

#include "ddload/DDFileText.h"
#include "foundation/basADODB.h"
#include "platform/AdoConnection.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

using zel::test::DbEngine;
using zel::test::SiteDb;

namespace {

// One table that a database must hold. The spelling in table matters: the live checks ignore case,
// but SqlServerScripts looks for exactly "CREATE TABLE <table> (" in the script text. An empty
// columns list still demands that the table exists and begins with RNo.
struct TableSpec
{
    const char* table;
    QStringList columns;  // besides RNo, which every table has first
};

// Numbered column names, both ends included and padded with zeros to width: range("DeptAmt", 0,
// 19, 2) gives DeptAmt00 to DeptAmt19, twenty names. If from is above to, the list is empty.
QStringList range(const QString& prefix, int from, int to, int width = 1)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << prefix + QStringLiteral("%1").arg(i, width, 10, QLatin1Char('0'));
    return out;
}

// The names are parted at spaces. The long lists below are adjacent literals that the compiler
// joins without a separator, so each piece but the last must end with a space; otherwise two
// column names would run together into one.
QStringList split(const char* names)
{
    return QString::fromLatin1(names).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The tables of the headquarters database and the columns that the code reads or writes.
std::vector<TableSpec> hqTables()
{
    // A column added here is looked for in the live headquarters databases of both engines and in
    // the text of setZEL.sql, so the creation scripts must gain it as well. Entries with {} name
    // no column of their own.
    std::vector<TableSpec> t = {
        {"QZ_APSYS", split("APID APName DBServer DBName ADOCntStr DBPWD ServerPath ClientPath ClientEXEPath "
                           "Remark FileDate UpdDate")},
        {"QZ_MENU", split("APID MenuNo Caption Remark FileDate UpdDate")},
        {"QZ_MENUITEM", split("APID MenuNo ItemNo ProgID Remark FileDate UpdDate")},
        {"QZ_PROG", split("APID ProgID ProgName ProgType Remark FileDate UpdDate")},
        {"QZ_GRP", split("GrpID GrpName Remark FileDate UpdDate")},
        {"QZ_USER", split("GrpID UserID UserName UserPwd LoginWS PwdUpdDate FreezeDate Remark FileDate UpdDate")},
        {"QZ_RIGHT", split("GrpID APID ProgID RFlag AFlag DFlag UFlag QFlag PFlag CFlag Remark FileDate UpdDate")},
        {"xxPARAM", split("ParamID ParamName ParamValue Remark FileDate UpdDate")},
        {"xxAPLOG", split("UserID LoginWS ProgID ActionID LogMsg Remark FileDate Action")},
        {"STORE", split("ZoneNo ListNo StoreID StoreMgr StoreName CompNo CompName UBNo IPAddr GOAL Remark "
                        "FileDate UpdDate")},
        {"DSALES", split("OPDate StoreID OrderAmt Service ItemFreeAmt DOAmt Discount SalesNet Tax DeductAmt "
                         "PrePayAmt NIAmt CashOut CheckAmt ReturnQty ReturnAmt InvCount InvAmt CashAmt PayAmt1 "
                         "PayAmt2 PayAmt3 PayAmt4 PayAmtOther CustTotal CheckCount OrderCount TblCount")
                       + range(QStringLiteral("DeptAmt"), 0, 19, 2) + split("UserID Remark FileDate UpdDate")},
        {"KPTYPESUM", split("StoreID OPDate KPType KPTypeDscp ItemCode OrderAmt Ratio ItemFreeAmt Remark FileDate "
                            "UpdDate")},
        {"ORDERSUM", split("StoreID OPDate ItemCode KPType KPTypeDscp ItemName ItemType PriceType PriceCap Price "
                           "Qty Amt TypeNo Remark FileDate UpdDate")},
        {"OTHERSUM", split("StoreID OPDate ShiftID POSID ItemGroup ItemName Qty Amt Remark FileDate UpdDate")},
        {"PAYSUM", split("StoreID OPDate ShiftID POSID PayType PayCap PayCount PayAmt Remark FileDate UpdDate")},
        {"POSSUM", split("StoreID OPDate ShiftID POSID OrderAmt Service SalesNet CustTotal TblCount Remark "
                         "FileDate UpdDate")},
        {"RPTTIMESUM", split("OPDate StoreID ListNo RptTimeName OrderAmt Service SalesNet CustTotal TblCount "
                             "CheckCount Remark FileDate UpdDate")},
        {"TBLSUM", split("StoreID OPDate")},
        {"ItemFree", split("StoreID OPDate")},
        {"VIPPointI", split("VIPNo VIPName ItemType TransDate Point Remark FileDate UpdDate OldVIPNo")},
        {"MATORDER", split("StoreID OrderDate OrderNo MatNo MatName Qty MatPrice Remark FileDate UpdDate")},
        {"storeright", split("StoreID")},
        {"prodfset", split("StoreID")},
        {"PRODPLAN", split("OrderNo BatchID OrderDate OrderTime TypeNo ItemName KPType FactoryID Qty Remark "
                           "StoreID FileDate UpdDate")},
        {"TK_C", split("CSNO TKType TKDscp TKNoB TKNoE TKDate TKValidDate TKCount TKCountU TKCountD TKPrice "
                       "StoreID Remark FileDate UpdDate")},
        {"TK_H", split("CSNO TKBatch TKType TKDscp TKNoB TKNoE TKDateS TKValidDate TKCount TKPrice TKAmt TKCust "
                       "TEL1 TEL2 Mobile Zip ADDR1 ADDR2 StoreID Remark FileDate UpdDate")},
        {"TK_I", split("CSNO TKBatch TKType TKNo TKPrice TKDateS TKDateU TKDateE DelMark CheckNo UStoreID "
                       "EStoreID StoreID TKRemark FileDate UpdDate")},
        {"ProdDept", {}},
        {"GoalStore", {}},
        {"GoalDept", {}},
        {"OPCALENDAR", {}},
        {"VoidCard", {}},
    };
    return t;
}

// Tables of both kinds of database: the same columns in each, since one INSERT text built from a
// store file's column line goes to both.
std::vector<TableSpec> sharedTables()
{
    // The case of a column name is free here, as in custtotal beside CustTotal, since each
    // comparison of columns ignores it. A table listed here is demanded of the headquarters and of
    // each store.
    return {
        {"CUST", split("CustNO CustName CustSName CustSex IDNo BirthDate Tel1 Tel2 Mobile Fax IsuDate FirstDate "
                       "GoodThru LastDate TotalAmt Point TPoint PointValidDate BonusAmt TBonusAmt "
                       "BonusAmtValidDate CreditAmt RecvAmt PreAmt Zip BillAddr1 BillAddr2 BNo Contact Dept "
                       "Title Principal OldCustNO ReIsuDate BankID BankName PayDate DiscRate CSales Payee "
                       "PayType PayTermCode InvType PayAddr1 PayAddr2 InvAddr1 InvAddr2 EMail WWW FmComID "
                       "CustMark Remark1 Remark2 Remark UserID UpdUserID FileDate UpdDate")},
        {"DSALES", split("OPDate StoreID")},
        {"M_CHECK", split("StoreID OPDate custtotal orderamt service discount cashamt cardamt signamt ppayamt "
                          "otheramt tax checkamt")},
        {"OCHECK", split("StoreID CheckNo OPDate BillTime DelMark ShiftID POSID CustTotal OrderAmt Service "
                         "Discount Tax CheckAmt DeductAmt CashAmt PayAmt1 PayAmt2 PayAmt3 PayAmt4 PayType VIPNo "
                         "PrePayAmt DOAmt")},
        {"M_SLIP", split("StoreID OPDate SlipDate")},
        {"MATRPT", split("StoreID OPDate SCDate Price SCTime")},
        {"MATIO", split("StoreID MatNo mattype matunit matprice MatTime")},
        {"ProdRPT", split("StoreID ProdDate")},
        {"ProdH", split("StoreID OPDate")},
        {"ProdI", split("StoreID OPDate")},
        {"VCardLog", split("TxnDate TxnDept refcheckno TxnType UserID POSID TxnPoint Remark FileDate")},
        {"UCardLog", split("opdate StoreID")},
        {"PUNCHCARD", split("OPDate UserID UserName StoreID POSID workHour CardTime1 CardTime2 CardTime3 "
                            "CardTime4 CardTime5 CardTime6")},
        {"PO_H", split("StoreID")},
        {"PO_I", split("StoreID")},
        {"MENUTYPE", split("TypeNo TypeName Price1Cap Price2Cap Price3Cap Discount Remark")},
        {"MENUITEM", split("TypeNo ItemNo ItemName ItemCode ItemType Price1 Price2 Price3 KPtype OpenCode ImgFile "
                           "Remark AvailTime CtrlFlag")},
        {"MENUNOTE", split("TypeNo ListNo ItemNote Remark")},
        {"MATLIST", split("MatNo MatType MatName MatUnit MatPrice Remark")},
        {"MATUSAGE", split("MatName ItemName UQty1 UQty2 UQty3 Remark StkNo")},
        {"SHIFT", split("ShiftID ShiftName TimeB TimeE Remark")},
        {"RPTTIMESET", split("ListNo RptTimeName TimeB TimeE Remark")},
        {"xxCODETYPE", split("CodeType CodeDscp SysFlag CodeLen")},
        {"xxCODE", split("CodeType Code Dscp Remark")},
    };
}

// The store's parameter table is spelled xxParam, the headquarters' one xxPARAM. Both engines
// under test find either spelling, but the search in setVKSQL.sql is exact, so the two must not be
// made alike here alone.
std::vector<TableSpec> storeOnlyTables()
{
    return {
        {"xxParam", split("ParamID ParamName ParamValue Remark FileDate UpdDate")},
        {"ORDERH", split("StoreID OrderPID CheckNo TblNo AreaNo OPDate")},
        {"ORDERI", split("StoreID RefCheckNo OPDate ItemCode ItemName ItemType RefKPType Price Qty Amt PriceType "
                         "PriceCap TypeNo POSID DelMark Remark")},
        {"INVOICE", split("StoreID CheckNo InvNO InvAmt DelMark OPDate FileDate")},
    };
}

// The full list for one kind of database: its own tables first, then the shared ones. Callers pass
// true for the headquarters and false for a store.
std::vector<TableSpec> expected(bool hq)
{
    std::vector<TableSpec> all = hq ? hqTables() : storeOnlyTables();
    // DSALES stands in both lists. The headquarters keeps only its long entry from hqTables(),
    // while a store takes the short shared one, which asks for OPDate and StoreID alone.
    for (const TableSpec& s : sharedTables())
        if (!(hq && QLatin1String(s.table) == QLatin1String("DSALES")))  // listed in full above
            all.push_back(s);
    return all;
}

// The columns of every table of an open connection, by upper-cased table name, in table order,
// as the catalogue gives them.
std::map<QString, QStringList> catalogue(zel::Connection& c)
{
    std::map<QString, QStringList> out;
    // Only PostgreSQL has information_schema; any other kind falls through to the SQLite query
    // below. Both branches return the table name as value 0 and the column name as value 1, so the
    // loops that gather them are the same.
    if (c.kind() == zel::DbKind::PostgreSQL) {
        // The order by ordinal_position is needed: expectTables takes the first column of each
        // list to be the table's first. Unquoted names come back in lower case from PostgreSQL,
        // hence the upper-cased key.
        auto rs = c.OpenRecordset(QStringLiteral("SELECT table_name, column_name FROM information_schema.columns "
                                                 "WHERE table_schema = 'public' ORDER BY table_name, "
                                                 "ordinal_position"));
        for (; !rs->EOF_(); rs->MoveNext())
            out[rs->value(0).toString().toUpper()] << rs->value(1).toString();
        return out;
    }
    auto rs = c.OpenRecordset(QStringLiteral("SELECT m.name, p.name FROM sqlite_master m, pragma_table_info(m.name) p "
                                             "WHERE m.type = 'table' ORDER BY m.name, p.cid"));
    for (; !rs->EOF_(); rs->MoveNext())
        out[rs->value(0).toString().toUpper()] << rs->value(1).toString();
    return out;
}

// Checks the specs against the catalogue read once at the start. Names are compared in upper case
// on both sides. Tables and columns that the database has beyond the specs are passed over.
void expectTables(zel::Connection& c, const std::vector<TableSpec>& specs)
{
    const auto cat = catalogue(c);
    for (const TableSpec& s : specs) {
        const QString name = QString::fromLatin1(s.table);
        const auto it = cat.find(name.toUpper());
        // A missing table is recorded and the loop goes on, so one run reports all the gaps and
        // not just the first. The continue also keeps it->second from being read through the end
        // iterator.
        if (it == cat.end()) {
            ADD_FAILURE() << "missing table " << s.table;
            continue;
        }
        QStringList have;
        for (const QString& col : it->second)
            have << col.toUpper();
        // first() must not be called on an empty list. A failed ASSERT leaves this helper only;
        // the test that called it goes on with its next database.
        ASSERT_FALSE(have.isEmpty()) << s.table;
        EXPECT_EQ(have.first(), QStringLiteral("RNO")) << s.table << ": RNo is not the first column";
        for (const QString& col : s.columns)
            EXPECT_TRUE(have.contains(col.toUpper())) << s.table << " lacks " << col.toStdString();
    }
}

// The fixture keeps no state. Each TEST_P below runs once per engine and makes its own site with
// ZEL_SITE_DB, so no test depends on rows left by another.
class SchemaTest : public ::testing::TestWithParam<DbEngine>
{
};

// Gives the last part of the test's name, as in
// Engines/SchemaTest.EveryNamedTableAndColumnExists/SQLite. GoogleTest accepts only letters,
// digits and underscores here, and the names must differ between the parameters.
std::string engineName(const ::testing::TestParamInfo<DbEngine>& info)
{
    return info.param == DbEngine::PostgreSQL ? "PostgreSQL" : "SQLite";
}

// The connection string has to be set before Open(). The caller owns the result; the tests declare
// it after site, so it is destroyed before the databases' owner.
std::unique_ptr<zel::Connection> open(const QString& connStr)
{
    auto c = std::make_unique<zel::Connection>();
    c->setConnectionString(connStr);
    c->Open();
    return c;
}

// Two stores are made so that the store script is proved to work for more than one database name.
// Each store is held against the store list, the headquarters against its own.
TEST_P(SchemaTest, EveryNamedTableAndColumnExists)
{
    ZEL_SITE_DB(site, GetParam(), 2);
    auto hq = open(site.hqConnStr());
    expectTables(*hq, expected(true));
    for (int i = 0; i < site.storeCount(); ++i) {
        auto store = open(site.storeConnStr(i));
        expectTables(*store, expected(false));
    }
}

// Shows that RNo and FileDate are filled by the database when an INSERT leaves them out, and that
// UpdDate is not. The range check on FileDate works only if the server's clock and time zone agree
// with those of the test.
TEST_P(SchemaTest, IdentityAndServerTimeFillTheFrameColumns)
{
    ZEL_SITE_DB(site, GetParam(), 1);
    auto hq = open(site.hqConnStr());
    // Five seconds of slack on each side allow for a stamp cut to whole seconds and for small
    // differences between clocks. Without it a row stamped 10:00:00 would fail against a start of
    // 10:00:00.4.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-5);
    // The writers name neither RNo nor FileDate; a login row holds a whole Linux host name.
    const QString host(64, QLatin1Char('h'));
    hq->Execute(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamName, ParamValue, Remark) "
                               "VALUES ('A', '', '', '')"));
    hq->Execute(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamName, ParamValue, Remark) "
                               "VALUES ('B', '', '', '')"));
    hq->Execute(QStringLiteral("INSERT INTO xxAPLOG (UserID, LoginWS, ProgID, Action, Remark) "
                               "VALUES ('U', '%1', 'ZEL', 'LOGIN', '')").arg(host));
    // Only FileDate is named, so the statement succeeds only if the other columns of QZ_PROG
    // accept null or have a default. Each engine gets a date in a form of its own: the server's
    // now(), or a text with slashes.
    hq->Execute(QStringLiteral("INSERT INTO QZ_PROG (FileDate) VALUES (%1)")
                    .arg(GetParam() == DbEngine::PostgreSQL ? QStringLiteral("now()")
                                                            : QStringLiteral("'2024/01/05 10:00:00'")));
    auto rs = hq->OpenRecordset(QStringLiteral("SELECT RNo, FileDate, UpdDate FROM xxPARAM ORDER BY RNo"));
    ASSERT_EQ(rs->RecordCount(), 2);
    // The starting number is read and not taken to be 1. What counts is that it is above 0 and
    // that the second row, inserted next on the same connection, has the number after it.
    const qlonglong first = rs->value(0).toLongLong();
    EXPECT_GT(first, 0);
    const QDateTime stamp = rs->value(1).toDateTime();
    EXPECT_TRUE(stamp.isValid());
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, QDateTime::currentDateTime().addSecs(5));
    // A row that has never been updated must keep an empty UpdDate; a default on that column would
    // make this fail.
    EXPECT_TRUE(rs->value(2).isNull());
    rs->MoveNext();
    EXPECT_EQ(rs->value(0).toLongLong(), first + 1);
    auto log = hq->OpenRecordset(QStringLiteral("SELECT LoginWS, FileDate FROM xxAPLOG"));
    ASSERT_EQ(log->RecordCount(), 1);
    // All 64 characters must come back, so a shorter LoginWS column fails here, whether the engine
    // cuts the text or refuses it.
    EXPECT_EQ(log->value(0).toString(), host);
    EXPECT_TRUE(log->value(1).toDateTime().isValid());
}

TEST_P(SchemaTest, StoreDatabaseHoldsItsOperatingDateRow)
{
    ZEL_SITE_DB(site, GetParam(), 1);
    auto store = open(site.storeConnStr(0));
    auto rs = store->OpenRecordset(QStringLiteral("SELECT count(*) FROM xxParam WHERE ParamID = 'OPDATE'"));
    EXPECT_EQ(rs->value(0).toInt(), 1);
    // The loader's closing step updates the row; nothing else adds one.
    qint64 n = 0;
    // An UPDATE that matches no row still succeeds, so the count of changed rows in n is what
    // tells that the row was there. A doubled row would give 2.
    store->Execute(QStringLiteral("UPDATE xxParam SET ParamValue = '2024/03/01' WHERE ParamID = 'OPDATE'"), &n);
    EXPECT_EQ(n, 1);
}

// Both engines are always listed, so each test appears once for each of them in the results.
INSTANTIATE_TEST_SUITE_P(Engines, SchemaTest, ::testing::Values(DbEngine::PostgreSQL, DbEngine::SQLite),
                         engineName);

// What the Parts' queries need of SQLite: dates compare by value, texts without regard to case.
TEST(SqliteSchema, DatesCompareByValueAndTextIgnoresCase)
{
    ZEL_SITE_DB(site, DbEngine::SQLite, 1);
    auto hq = open(site.hqConnStr());
    hq->Execute(QStringLiteral("INSERT INTO DSALES (OPDate, StoreID) VALUES ('2024/01/05', 'S01')"));
    hq->Execute(QStringLiteral("INSERT INTO DSALES (OPDate, StoreID) VALUES ('2024/01/06 00:00:00', 's01')"));
    // The first row matches although neither its date text nor its StoreID is written as in the
    // query. Compared as plain text, '2024/01/05' would not equal '2024/01/05 00:00:00' and the
    // count would be 0. The second row matches on the store but not on the date.
    auto rs = hq->OpenRecordset(QStringLiteral("SELECT count(*) FROM DSALES WHERE OPDate = '2024/01/05 00:00:00' "
                                               "AND StoreID = 's01'"));
    EXPECT_EQ(rs->value(0).toInt(), 1);
    // The second row is midnight of 2024/01/06, equal to the bound and so not below it, although
    // it is written longer. Only the row of 2024/01/05 counts, and 'S01' must match whatever the
    // case.
    rs = hq->OpenRecordset(QStringLiteral("SELECT count(*) FROM DSALES WHERE OPDate < '2024/01/06' AND StoreID = 'S01'"));
    EXPECT_EQ(rs->value(0).toInt(), 1);
    auto store = open(site.storeConnStr(0));
    rs = store->OpenRecordset(QStringLiteral("SELECT count(*) FROM xxParam WHERE ParamID = 'opdate'"));
    EXPECT_EQ(rs->value(0).toInt(), 1);
    // RNo is the rowid, so the identity query of the Jet dialect reads it back.
    store->Execute(QStringLiteral("INSERT INTO SHIFT (ShiftID) VALUES ('A')"));
    // The identity has to be asked for on the connection that made the INSERT and before another
    // one follows. It is compared with the stored RNo, so the test does not depend on the
    // numbering's start.
    rs = store->OpenRecordset(QStringLiteral("SELECT @@IDENTITY AS NewRNo"));
    auto shift = store->OpenRecordset(QStringLiteral("SELECT RNo FROM SHIFT WHERE ShiftID = 'A'"));
    EXPECT_EQ(rs->value(0).toLongLong(), shift->value(0).toLongLong());
}

// Looks for an index on the columns by which rows are cleared and looked up. Only the column list
// is checked, so an index may be renamed freely, but changing the order of its columns fails the
// test.
TEST(PgSchema, ClearingAndLoadingColumnsAreIndexed)
{
    ZEL_SITE_DB(site, DbEngine::PostgreSQL, 1);
    // Index definitions as the catalogue gives them, by table.
    auto indexed = [](const QString& db, const char* table, const char* columns) {
        // The pattern holds an index definition to a bracket that opens right before the columns
        // and closes right after them. For "opdate" it is '%(opdate)', which an index on (storeid,
        // opdate) does not satisfy. The first % is a LIKE wildcard; arg() replaces only %1 and %2.
        // Both names go in as lower case, as the catalogue keeps them.
        const QString n = SiteDb::pgScalar(
            db, QStringLiteral("SELECT count(*) FROM pg_indexes WHERE schemaname = 'public' AND tablename = '%1' "
                               "AND indexdef LIKE '%(%2)'")
                    .arg(QString::fromLatin1(table).toLower(), QString::fromLatin1(columns).toLower()));
        return n.toInt() > 0;
    };
    // The flag hq picks the database: true for the headquarters, false for the first store. The
    // columns must be written as PostgreSQL prints them, with a comma and one space, and with its
    // added cast in upper((paramid)::text).
    const struct
    {
        bool hq;
        const char* table;
        const char* columns;
    } cases[] = {
        {true, "DSALES", "storeid, opdate"},     {true, "DSALES", "opdate"},
        {true, "PAYSUM", "storeid, opdate"},     {true, "TBLSUM", "opdate"},
        {true, "OCHECK", "storeid, opdate"},     {true, "M_CHECK", "opdate"},
        {true, "MATRPT", "scdate"},              {true, "M_SLIP", "slipdate"},
        {true, "ProdRPT", "proddate"},           {true, "VCardLog", "txndept, txndate"},
        {true, "UCardLog", "storeid, opdate"},   {true, "PUNCHCARD", "storeid, opdate"},
        {true, "xxAPLOG", "progid, actionid, filedate"}, {true, "xxAPLOG", "filedate"},
        {true, "xxPARAM", "upper((paramid)::text)"}, {true, "MATORDER", "storeid, orderdate"},
        {true, "TK_I", "csno, tkbatch"},         {false, "ORDERI", "opdate"},
        {false, "ORDERH", "opdate"},             {false, "INVOICE", "opdate"},
        {false, "OCHECK", "opdate"},             {false, "MATRPT", "scdate"},
        {false, "M_SLIP", "slipdate"},           {false, "VCardLog", "txndate"},
        {false, "ProdRPT", "proddate"},          {false, "M_CHECK", "opdate"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(indexed(c.hq ? site.hqName() : site.storeName(0), c.table, c.columns))
            << (c.hq ? "headquarters " : "store ") << c.table << " (" << c.columns << ")";
}

TEST(PgSchema, DatabasesAndTablesBelongToQzsaInPgdata)
{
    ZEL_SITE_DB(site, DbEngine::PostgreSQL, 1);
    for (const QString& db : {site.hqName(), site.storeName(0)}) {
        // pg_database covers the whole server, so this is asked from the postgres database. Owner,
        // tablespace and encoding are joined into one text, and a mismatch shows all three at
        // once. The name is compared as a quoted text, so its case must match exactly.
        EXPECT_EQ(SiteDb::pgScalar(QStringLiteral("postgres"),
                                   QStringLiteral("SELECT pg_get_userbyid(datdba) || '/' || t.spcname || '/' || "
                                                  "pg_encoding_to_char(encoding) FROM pg_database d JOIN "
                                                  "pg_tablespace t ON t.oid = d.dattablespace WHERE datname = '%1'")
                                       .arg(db)),
                  QStringLiteral("QZSA/pgdata/UTF8"))
            << db.toStdString();
        // pg_tables shows only the database one is connected to, so this query runs in each
        // database in turn. Counting the tables of other owners makes 0 the expected answer.
        EXPECT_EQ(SiteDb::pgScalar(db, QStringLiteral("SELECT count(*) FROM pg_tables WHERE schemaname = 'public' "
                                                      "AND tableowner <> 'QZSA'")),
                  QStringLiteral("0"));
    }
    // The mixed-case names the connection strings use reach the right database.
    auto c = open(site.storeConnStr(0));
    auto rs = c->OpenRecordset(QStringLiteral("SELECT current_database(), current_user"));
    EXPECT_EQ(rs->value(0).toString(), site.storeName(0));
    EXPECT_EQ(rs->value(1).toString(), QStringLiteral("QZSA"));
}

// A copy of the script folder in which one table statement fails.
QString brokenScriptCopy(const QTemporaryDir& dir)
{
    // The real scripts are left untouched; the change is made to copies. They last only as long as
    // the caller's QTemporaryDir, so dir must outlive each use of the returned path.
    const QDir src(SiteDb::scriptDir());
    for (const QString& f : src.entryList(QDir::Files)) {
        QFile::copy(src.filePath(f), dir.filePath(f));
        QFile::setPermissions(dir.filePath(f), QFile::permissions(src.filePath(f)));
    }
    QFile f(dir.filePath(QStringLiteral("genZELTable.sql")));
    f.open(QIODevice::ReadOnly);
    QString text = QString::fromUtf8(f.readAll());
    // The same QFile is opened again for writing below, and an open file cannot be opened a second
    // time.
    f.close();
    // A column of a type unknown to PostgreSQL is put in front of the others. The search text must
    // stand in genZELTable.sql exactly so; if the generator's wording changes, replace() finds
    // nothing, the copy stays sound and the expected code 3 does not come.
    text.replace(QStringLiteral("CREATE TABLE IF NOT EXISTS STORE ("),
                 QStringLiteral("CREATE TABLE IF NOT EXISTS STORE (\n  Broken nosuchtype,"));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text.toUtf8());
    return dir.path();
}

// Three failures are tried in turn: a bad statement, a refused login and an unusable name. The
// first uses the altered copy, the other two the real scripts, so that their codes cannot come
// from the planted column.
TEST(PgScripts, FailuresEndTheScriptWithTheirExitCode)
{
    if (zel::test::PgTestDb::serverConninfo().isEmpty())
        GTEST_SKIP() << "ZEL_TEST_PG is not set";
    // ensureCluster() reports trouble as text, so an empty string means that it succeeded, and a
    // failure prints the reason.
    ASSERT_EQ(SiteDb::ensureCluster(), QString());
    QTemporaryDir dir;
    const QString folder = brokenScriptCopy(dir);
    // The process number in the name keeps test programs that run at the same time from dropping
    // each other's database.
    const QString db = QStringLiteral("ZelT_Broken_%1").arg(QCoreApplication::applicationPid());
    // The statement is sent from the postgres database, since a database cannot be dropped from
    // within itself. The double quotes keep the mixed case of the name, and FORCE ends sessions
    // that are still open in it.
    auto drop = [&] {
        SiteDb::pgExec(QStringLiteral("postgres"), QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(db));
    };
    // Clears what an earlier run with the same process number may have left behind, since a
    // database that already holds tables would spoil the count below.
    drop();
    QString out;
    // A failing statement: psql stops there with code 3, and the one transaction leaves no table.
    EXPECT_EQ(SiteDb::run(QStringLiteral("bash"), {folder + QStringLiteral("/pgCreateZEL.sh"), db}, folder, &out), 3)
        << out.toStdString();
    // The type's name in the output ties the exit code to the planted column and not to some other
    // error. The message of success must not appear either.
    EXPECT_TRUE(out.contains(QStringLiteral("nosuchtype"))) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("created"))) << out.toStdString();
    // The database itself outlives the failed run, so it can be asked for its tables. Those
    // created before STORE must be gone again too, hence 0.
    EXPECT_EQ(SiteDb::pgScalar(db, QStringLiteral("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'")),
              QStringLiteral("0"));
    // QZSA refused: psql cannot connect (code 2) and the script ends there.
    QProcessEnvironment env = SiteDb::scriptEnvironment();
    // The wrong password goes only into this copy of the environment, which is handed to the one
    // run below. The run after it gets the usual environment again.
    env.insert(QStringLiteral("ZEL_QZSA_PASSWORD"), QStringLiteral("not-the-password"));
    EXPECT_EQ(SiteDb::run(QStringLiteral("bash"), {SiteDb::scriptDir() + QStringLiteral("/pgCreateZEL.sh"), db},
                          SiteDb::scriptDir(), &out, env),
              2)
        << out.toStdString();
    // A name that is no plain name never reaches psql.
    EXPECT_EQ(SiteDb::run(QStringLiteral("bash"),
                          {SiteDb::scriptDir() + QStringLiteral("/pgCreateZEL.sh"), QStringLiteral("a\";b")},
                          SiteDb::scriptDir(), &out),
              2);
    drop();
}

// An unreadable file and an empty one both give an empty string, so callers assert that the text
// is not empty or check how it starts. The file is opened without QIODevice::Text, so CR LF stays
// visible to the checks of line ends.
QString readText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// These scripts are checked as text only; no SQL Server is needed. The column lists are applied to
// the headquarters script, the table names to both.
TEST(SqlServerScripts, NameEveryTableAndBuildInNoPassword)
{
    const QString dir = SiteDb::scriptDir();
    const QString hq = readText(dir + QStringLiteral("/setZEL.sql"));
    const QString store = readText(dir + QStringLiteral("/setVKSQL.sql"));
    ASSERT_FALSE(hq.isEmpty());
    ASSERT_FALSE(store.isEmpty());
    // The line must end right after the bracket, so STORE is not taken for a longer name that
    // begins with it. The optional \r is needed because $ matches before \n, and in a file with CR
    // LF the \r stands between the bracket and the line's end.
    auto creates = [](const QString& text, const char* table) {
        return text.contains(QRegularExpression(QStringLiteral("^CREATE TABLE %1 \\(\\r?$").arg(QLatin1String(table)),
                                                QRegularExpression::MultilineOption));
    };
    for (const TableSpec& s : expected(true)) {
        EXPECT_TRUE(creates(hq, s.table)) << "setZEL.sql lacks " << s.table;
        // A column definition is recognised by two spaces, the name and one more space. The search
        // covers the whole script and ignores case; expectTables is what ties a column to its own
        // table, on the live engines.
        for (const QString& col : s.columns)
            EXPECT_TRUE(hq.contains(QStringLiteral("  ") + col + QLatin1Char(' '), Qt::CaseInsensitive))
                << s.table << "." << col.toStdString();
    }
    for (const TableSpec& s : expected(false))
        EXPECT_TRUE(creates(store, s.table)) << "setVKSQL.sql lacks " << s.table;
    EXPECT_TRUE(hq.contains(QStringLiteral("CREATE DATABASE [ZEL];")));
    EXPECT_TRUE(hq.contains(QStringLiteral("PASSWORD = N'$(QZSAPassword)'")));
    // The count heeds case, so the variable's name QZSAPassword does not add to it. The single hit
    // is the line checked above, which takes the password from a variable; a second PASSWORD
    // clause would make 2.
    EXPECT_EQ(hq.count(QStringLiteral("PASSWORD")), 1);
    EXPECT_TRUE(hq.contains(QStringLiteral("FileDate datetime NULL DEFAULT getdate()")));
    EXPECT_TRUE(hq.contains(QStringLiteral("CONSTRAINT [PKeyTK_I] PRIMARY KEY ([RNo])")));
    // The template: the database name stands as the exact placeholder, and the lines end CR LF.
    EXPECT_TRUE(store.contains(QStringLiteral("CREATE DATABASE [[DataBaseName]];\r\n")));
    EXPECT_TRUE(store.contains(QStringLiteral("USE [[DataBaseName]];\r\n")));
    EXPECT_FALSE(store.contains(QStringLiteral("[databasename]")));
    // These .bat files are bash scripts. The first line must end in LF alone, because with CR LF
    // the system would look for a program named "bash\r". The set line ends the script at a failed
    // command or an unset variable.
    for (const char* bat : {"setZEL.bat", "setVKSQL.bat"}) {
        const QString text = readText(dir + QLatin1Char('/') + QLatin1String(bat));
        EXPECT_TRUE(text.startsWith(QStringLiteral("#!/usr/bin/env bash\n"))) << bat;
        EXPECT_TRUE(text.contains(QStringLiteral("set -euo pipefail"))) << bat;
        EXPECT_TRUE(text.contains(QStringLiteral(" -b "))) << bat;
    }
}

// Only the name handed to pgCreateZEL.sh tells the five scripts apart. As the text must end with
// it, a script for ZEL_2 cannot pass for the one for ZEL. trimmed() drops the final line break
// before the comparison.
TEST(PgScripts, EachDatabaseNameHasItsScript)
{
    const struct
    {
        const char* file;
        const char* db;
    } cases[] = {{"genZEL15.bat", "ZEL"},     {"genZEL15_2.bat", "ZEL_2"}, {"genZEL15_3.bat", "ZEL_3"},
                 {"genZEL15_4.bat", "ZEL_4"}, {"genZEL15_5.bat", "ZEL_5"}};
    for (const auto& c : cases) {
        const QString path = SiteDb::scriptDir() + QLatin1Char('/') + QLatin1String(c.file);
        const QString text = readText(path);
        EXPECT_TRUE(text.startsWith(QStringLiteral("#!/usr/bin/env bash\n"))) << c.file;
        EXPECT_TRUE(text.trimmed().endsWith(QStringLiteral("/pgCreateZEL.sh\" ") + QLatin1String(c.db))) << c.file;
        EXPECT_TRUE(QFileInfo(path).isExecutable()) << c.file;
    }
    for (const char* f : {"genZELDB.sql", "genZELTable.sql", "genTable.sql"})
        EXPECT_TRUE(QFile::exists(SiteDb::scriptDir() + QLatin1Char('/') + QLatin1String(f))) << f;
}

// The scripts in the folder are the output of makeschema.py, so a change to a table is made there
// and the scripts are written anew. An edit to a script alone fails this test.
TEST(TableScripts, MatchTheirTableList)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    QTemporaryDir out;
    QString log;
    ASSERT_EQ(SiteDb::run(python, {SiteDb::scriptDir() + QStringLiteral("/makeschema.py"), QStringLiteral("--out"),
                                   out.path()},
                          out.path(), &log),
              0)
        << log.toStdString();
    for (const char* f : {"genZELTable.sql", "genTable.sql", "sqliteZEL.sql", "sqliteStore.sql", "setZEL.sql",
                          "setVKSQL.sql", "genSalesTable.sql"}) {
        // The files are compared byte by byte, line ends included. EXPECT_TRUE on the comparison
        // keeps a failure to one line, where EXPECT_EQ would print both files.
        QFile made(out.filePath(QLatin1String(f)));
        QFile kept(SiteDb::scriptDir() + QLatin1Char('/') + QLatin1String(f));
        ASSERT_TRUE(made.open(QIODevice::ReadOnly) && kept.open(QIODevice::ReadOnly)) << f;
        EXPECT_TRUE(made.readAll() == kept.readAll()) << f << " differs from makeschema.py's output";
    }
}

// The loader makes its own tables and indexes on a database made before them with the very
// statements of the creation scripts, and a second time makes nothing.
TEST(LoaderSchema, IsThatOfTheCreationScriptsAndMadeOnceOnAnOlderDatabase)
{
    const QString dir = SiteDb::scriptDir();
    // Each script is paired with the engine and the kind of database it serves. All six pairs are
    // compared as text; only PostgreSQL and SQLite are also tried on live databases further down.
    const struct
    {
        zel::DbKind kind;
        bool hq;
        const char* script;
    } scripts[] = {
        {zel::DbKind::PostgreSQL, true, "genZELTable.sql"}, {zel::DbKind::PostgreSQL, false, "genTable.sql"},
        {zel::DbKind::SQLite, true, "sqliteZEL.sql"},       {zel::DbKind::SQLite, false, "sqliteStore.sql"},
        {zel::DbKind::SqlServer, true, "setZEL.sql"},       {zel::DbKind::SqlServer, false, "setVKSQL.sql"}};
    for (const auto& c : scripts) {
        // Line ends are brought to LF first, so that a statement of several lines can be found in
        // a script written with CR LF.
        const QString text = readText(dir + QLatin1Char('/') + QLatin1String(c.script))
                                 .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        ASSERT_FALSE(text.isEmpty()) << c.script;
        const auto objects = zel::loaderSchemaObjects(c.kind, c.hq);
        EXPECT_FALSE(objects.isEmpty()) << c.script;
        // The line breaks on both sides require the statement to stand on lines of its own. A
        // script that has it with something added at the end of the last line does not pass.
        for (const zel::LoaderSchemaObject& o : objects)
            EXPECT_TRUE(text.contains(QLatin1Char('\n') + o.statement + QLatin1Char('\n')))
                << c.script << " lacks " << o.statement.toStdString();
    }
    for (DbEngine engine : {DbEngine::PostgreSQL, DbEngine::SQLite}) {
        // The site is made directly and not through ZEL_SITE_DB, so that an engine that is not
        // available is passed over and the loop still tries the other.
        SiteDb site(engine, 1);
        if (!site.available())
            continue;
        ASSERT_TRUE(site.ok()) << site.error().toStdString();
        for (const QString& cs : {site.hqConnStr(), site.storeConnStr(0)}) {
            zel::ConnectionPtr cnn;
            ASSERT_TRUE(zel::ConnectADO(cs, cnn));
            const bool hq = cs == site.hqConnStr();
            // On a freshly created database there is nothing to add, so the upgrade returns false.
            // This also shows that the loader recognises the objects that the scripts made.
            EXPECT_FALSE(zel::upgradeLoaderSchema(*cnn, hq, QStringLiteral("test")));
            // Takes the database back to the state before the loader's objects existed. An index
            // on kDDLoadRowTable goes with its table, and dropping it by name as well would fail;
            // indexes on other tables have to be dropped one by one.
            for (const zel::LoaderSchemaObject& o : zel::loaderSchemaObjects(cnn->kind(), hq))
                if (!o.isIndex)
                    cnn->Execute(QStringLiteral("DROP TABLE ") + o.name);
                else if (o.table != zel::kDDLoadRowTable)
                    cnn->Execute(QStringLiteral("DROP INDEX ") + o.name);
            // The first call makes the dropped objects and returns true. The second finds them all
            // and returns false, so the upgrade can be run at each start.
            EXPECT_TRUE(zel::upgradeLoaderSchema(*cnn, hq, QStringLiteral("test")));
            EXPECT_FALSE(zel::upgradeLoaderSchema(*cnn, hq, QStringLiteral("test")));
            EXPECT_TRUE(cnn->tableExists(zel::kDDLoadRowTable));
            // The audit log's indexes of the ticket look-ups are back in the headquarters.
            if (hq) {
                // PostgreSQL is asked for both indexes under their lower-case names and must
                // answer 2. SQLite keeps a name as it was written, and only the first is asked for
                // there, so it must answer 1.
                const QString auditIndexes =
                    engine == DbEngine::PostgreSQL
                        ? QStringLiteral("SELECT count(*) FROM pg_indexes WHERE indexname IN ('idx_xxaplog5', "
                                         "'idx_xxaplog6')")
                        : QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'idx_xxAPLOG5'");
                EXPECT_EQ(cnn->OpenRecordset(auditIndexes)->value(0).toInt(), engine == DbEngine::PostgreSQL ? 2 : 1);
            }
            // The table made by the upgrade must take a row given only these four columns, so any
            // others need a default or must accept null.
            cnn->Execute(QStringLiteral("INSERT INTO DDLoadRow (StoreID, OPDate, TableName, RowNo) VALUES "
                                        "('S1', '2024/03/01', 'PO_H', 7)"));
            const QString indexes =
                engine == DbEngine::PostgreSQL
                    ? QStringLiteral("SELECT count(*) FROM pg_indexes WHERE tablename = 'ddloadrow'")
                    : QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND "
                                     "tbl_name = 'DDLoadRow'");
            // Two indexes of the scripts (PostgreSQL also has the primary key's).
            EXPECT_EQ(cnn->OpenRecordset(indexes)->value(0).toInt(), engine == DbEngine::PostgreSQL ? 3 : 2);
            cnn->Close();
        }
    }
}

// The sample holds a comment that ends in a semicolon, a semicolon inside a quoted text, CR LF and
// LF line ends, and blank lines. Two statements must come out.
TEST(SqlScriptSplit, StatementsEndAtSemicolonsThatEndALine)
{
    const QStringList s = SiteDb::splitSqlScript(QStringLiteral("-- a comment;\r\nCREATE TABLE A (\r\n  X TEXT DEFAULT "
                                                                "'a;b'\r\n);\r\n\r\nCREATE INDEX I ON A (X);\n"));
    ASSERT_EQ(s.size(), 2);
    // The comment is gone although its line ended in a semicolon, and 'a;b' did not split the
    // statement, since more text follows on that line. The semicolon at the end is kept and CR LF
    // has become LF, so the result can be compared with plain literals.
    EXPECT_EQ(s.at(0), QStringLiteral("CREATE TABLE A (\n  X TEXT DEFAULT 'a;b'\n);"));
    EXPECT_EQ(s.at(1), QStringLiteral("CREATE INDEX I ON A (X);"));
}

} // namespace
