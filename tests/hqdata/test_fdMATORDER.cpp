// The MATORDER record writer: silent on failure (error log only).
#include "foundation/RecordSql.h"
#include "hqdata/fdMATORDER.h"
#include "support/WriterSite.h"

using namespace zel;
using namespace zel::test;

namespace {

// Adds nothing to WriterSite; the separate type gives the tests their own suite name and
// parameters.
class MatOrderWriter : public WriterSite
{
};

TEST_P(MatOrderWriter, WritesMatNoAndMatPriceFromTheLastFields)
{
    Record r = newMATORDER();
    // MatPrice and MatNo stand at the end of the record, so the test pins their positions before
    // it checks that each value reaches the column of its own name.
    ASSERT_EQ(r.FieldCount(), 11);
    EXPECT_EQ(r.fieldName(9), QStringLiteral("MatPrice"));
    EXPECT_EQ(r.fieldName(10), QStringLiteral("MatNo"));
    r.set(QStringLiteral("StoreID"), QStringLiteral("S001"));
    r.set(QStringLiteral("OrderDate"), QDate(2024, 5, 6));
    r.set(QStringLiteral("OrderNo"), QStringLiteral("ZEL001"));
    r.set(QStringLiteral("MatName"), QStringLiteral("麵粉"));
    // The text has a unit behind the number; the row must hold 2.5, so only the leading number
    // counts.
    r.set(QStringLiteral("Qty"), QStringLiteral("2.5kg"));
    r.set(QStringLiteral("MatPrice"), 30.25);
    r.set(QStringLiteral("MatNo"), QStringLiteral("M01"));
    ASSERT_TRUE(ADD_MATORDER(r, cnn)) << errorLog().toStdString();
    RecordsetPtr rs = row(QStringLiteral("MATORDER"), r.value(QStringLiteral("RNo")));
    EXPECT_EQ(valueText(rs->value(QStringLiteral("MatNo"))), QStringLiteral("M01"));
    EXPECT_EQ(Val(valueText(rs->value(QStringLiteral("MatPrice")))), 30.25);
    EXPECT_EQ(Val(valueText(rs->value(QStringLiteral("Qty")))), 2.5);
    // A date without a time is stored as midnight of that day.
    EXPECT_EQ(toDate(rs->value(QStringLiteral("OrderDate"))), QDateTime(QDate(2024, 5, 6), QTime(0, 0)));
}

TEST_P(MatOrderWriter, FailureOnAClosedConnectionIsLoggedWithoutBox)
{
    Record r = newMATORDER();
    // A marker value: after the failed insert RNo must still be 4, so a caller never sees a new
    // identity for a row that was not written.
    r.set(QStringLiteral("RNo"), 4);
    cnn->Close();
    EXPECT_FALSE(ADD_MATORDER(r, cnn));
    EXPECT_EQ(r.value(QStringLiteral("RNo")).toInt(), 4);
    EXPECT_EQ(boxes(), 0);
    EXPECT_EQ(services.rec.beeps, 0);
    // Exactly one mention, so the failure is neither lost nor logged twice.
    EXPECT_EQ(errorLog().count(QStringLiteral("ADD_MATORDER")), 1) << errorLog().toStdString();
}

ZEL_WRITER_ENGINES(MatOrderWriter);

} // namespace
