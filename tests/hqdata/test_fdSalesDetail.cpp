// The SalesDetail record writer of the customer's sales database: the statement in gSQL, silent on
// failure. The table is made here, as the customer's sales database holds it.
#include "foundation/RecordSql.h"
#include "hqdata/fdSalesDetail.h"
#include "support/WriterSite.h"

using namespace zel;
using namespace zel::test;

namespace {

// Creates the SalesDetail table on top of the WriterSite set-up, with column types that depend on
// the engine under test.
class SalesDetailWriter : public WriterSite
{
protected:
    void SetUp() override
    {
        WriterSite::SetUp();
        // A skip or fatal failure in the base SetUp() only returns from that function, so it has
        // to be tested here before cnn is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        const bool pg = GetParam() == DbEngine::PostgreSQL;
        const QString rno = pg ? QStringLiteral("serial PRIMARY KEY") : QStringLiteral("INTEGER PRIMARY KEY");
        // ZELDATE is not one of SQLite's built-in collations, so the connection has to supply it.
        const QString date = pg ? QStringLiteral("timestamp") : QStringLiteral("DATETIME COLLATE ZELDATE");
        QString cols;
        // With RNo, OPDate and FileDate, the 15 texts and 4 numbers make the 22 fields that the
        // test expects of the record.
        for (const char* c :
             {"Store", "POSID", "StorePOS", "ItemCode", "ItemName", "ItemType", "InvNo", "InvYear", "InvDate",
              "InvTime", "InvDateTime", "CustNo", "CustMark", "KPType", "Remark"})
            cols += QStringLiteral(", %1 varchar(60)").arg(QString::fromLatin1(c));
        for (const char* c : {"Qty", "Price", "OriginalPrice", "Amt"})
            cols += QStringLiteral(", %1 numeric(15,4)").arg(QString::fromLatin1(c));
        // Each entry of cols starts with its own comma, so %3 follows the type of OPDate directly.
        // %2 is used twice, for OPDate and FileDate.
        cnn->Execute(QStringLiteral("CREATE TABLE SalesDetail (RNo %1, OPDate %2%3, FileDate %2)")
                         .arg(rno, date, cols));
    }
};

TEST_P(SalesDetailWriter, LeavesItsStatementInGSQL)
{
    Record r = newSalesDetail();
    ASSERT_EQ(r.FieldCount(), 22);
    EXPECT_EQ(r.fieldName(21), QStringLiteral("FileDate"));
    r.set(QStringLiteral("OPDate"), QStringLiteral("2024/02/29"));
    r.set(QStringLiteral("Store"), QStringLiteral("S001"));
    r.set(QStringLiteral("Qty"), 2);
    r.set(QStringLiteral("Amt"), 199.5);
    // Dates formatted by the caller stay texts.
    r.set(QStringLiteral("InvDate"), QStringLiteral("2024/02/29"));
    r.set(QStringLiteral("InvDateTime"), QStringLiteral("2024/02/29 10:11:12"));
    // A known text, so that a statement left over from earlier cannot satisfy the checks on gSQL.
    gSQL = QStringLiteral("before");
    ASSERT_TRUE(ADD_SalesDetail(r, cnn)) << errorLog().toStdString();
    EXPECT_TRUE(gSQL.startsWith(QStringLiteral("INSERT INTO SalesDetail (  OPDate,  Store,")))
        << gSQL.toStdString();
    // OPDate was given as text without a time, yet the statement holds it as a date with 00:00:00
    // between the engine's date quotes.
    EXPECT_TRUE(gSQL.contains(gDateQuote + QStringLiteral("2024/02/29 00:00:00") + gDateQuote +
                              QStringLiteral(", 'S001', ")))
        << gSQL.toStdString();
    // The empty text in the middle is InvTime, which was never set and lies between InvDate and
    // InvDateTime.
    EXPECT_TRUE(gSQL.contains(QStringLiteral(", '2024/02/29', '', '2024/02/29 10:11:12', ")))
        << gSQL.toStdString();
    RecordsetPtr rs = row(QStringLiteral("SalesDetail"), r.value(QStringLiteral("RNo")));
    EXPECT_EQ(Val(valueText(rs->value(QStringLiteral("Amt")))), 199.5);
    EXPECT_EQ(valueText(rs->value(QStringLiteral("InvDateTime"))), QStringLiteral("2024/02/29 10:11:12"));
    // The test sets no FileDate and the table has no default for it, so the value comes from the
    // insert.
    EXPECT_FALSE(rs->value(QStringLiteral("FileDate")).isNull());

    // A null number makes the insert fail: one entry in the error log, no box and no second row.
    r.set(QStringLiteral("Price"), vbNull());
    EXPECT_FALSE(ADD_SalesDetail(r, cnn));
    EXPECT_EQ(boxes(), 0);
    EXPECT_EQ(errorLog().count(QStringLiteral("ADD_SalesDetail")), 1);
    EXPECT_EQ(count(QStringLiteral("SalesDetail")), 1);
}

ZEL_WRITER_ENGINES(SalesDetailWriter);

} // namespace
