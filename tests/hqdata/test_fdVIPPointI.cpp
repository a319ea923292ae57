// The VIPPointI record writer.
#include "foundation/RecordSql.h"
#include "hqdata/fdVIPPointI.h"
#include "support/WriterSite.h"

using namespace zel;
using namespace zel::test;

namespace {

// Uses the WriterSite set-up as it is; the test below runs one record through two successful
// inserts and a failing one.
class VIPPointIWriter : public WriterSite
{
};

TEST_P(VIPPointIWriter, OldVipNoComesFromTheLastField)
{
    Record r = newVIPPointI();
    // OldVipNo is the last of the ten fields, at index 9, and the checks below make sure its value
    // is not lost at the end of the list.
    ASSERT_EQ(r.FieldCount(), 10);
    EXPECT_EQ(r.fieldName(9), QStringLiteral("OldVipNo"));
    r.set(QStringLiteral("VIPNo"), QStringLiteral("C001"));
    r.set(QStringLiteral("ItemType"), QStringLiteral("分店抵扣"));
    r.set(QStringLiteral("TransDate"), QDateTime(QDate(2024, 3, 1), QTime(13, 5, 7)));
    // Points can be taken away, so the sign must survive the round trip.
    r.set(QStringLiteral("Point"), -25);
    r.set(QStringLiteral("Remark"), QStringLiteral("S001_B12"));
    ASSERT_TRUE(ADD_VIPPointI(r, cnn)) << errorLog().toStdString();
    RecordsetPtr rs = row(QStringLiteral("VIPPointI"), r.value(QStringLiteral("RNo")));
    // An empty OldVipNo is written as ''.
    EXPECT_FALSE(rs->value(QStringLiteral("OldVipNo")).isNull());
    EXPECT_EQ(valueText(rs->value(QStringLiteral("OldVipNo"))), QString());
    EXPECT_EQ(toDate(rs->value(QStringLiteral("TransDate"))), QDateTime(QDate(2024, 3, 1), QTime(13, 5, 7)));
    EXPECT_EQ(Val(valueText(rs->value(QStringLiteral("Point")))), -25.0);
    EXPECT_EQ(valueText(rs->value(QStringLiteral("ItemType"))), QStringLiteral("分店抵扣"));

    r.set(QStringLiteral("OldVipNo"), QStringLiteral("OLD9"));
    // The record still carries the RNo of the first row. The insert must replace it with the new
    // identity, otherwise the lookup below would find the first row with its empty OldVipNo.
    ASSERT_TRUE(ADD_VIPPointI(r, cnn));
    EXPECT_EQ(valueText(row(QStringLiteral("VIPPointI"), r.value(QStringLiteral("RNo")))
                            ->value(QStringLiteral("OldVipNo"))),
              QStringLiteral("OLD9"));

    r.set(QStringLiteral("Point"), vbNull());
    EXPECT_FALSE(ADD_VIPPointI(r, cnn));
    // The two good inserts remain; the one with a null Point added nothing.
    EXPECT_EQ(count(QStringLiteral("VIPPointI")), 2);
    // One box in all, so the two successful inserts showed none.
    ASSERT_EQ(boxes(), 1);
    EXPECT_TRUE(services.rec.boxes.first().text.contains(QStringLiteral("(ADD_VIPPointI)")));
}

ZEL_WRITER_ENGINES(VIPPointIWriter);

} // namespace
