// The STORE record writer.
#include "foundation/RecordSql.h"
#include "hqdata/fdSTORE.h"
#include "support/WriterSite.h"

using namespace zel;
using namespace zel::test;

namespace {

// Needs no set-up beyond that of WriterSite, and the tests read the rows back from its STORE
// table.
class StoreWriter : public WriterSite
{
};

TEST_P(StoreWriter, InsertsTheStoreAndReadsItsIdentity)
{
    Record r = newSTORE();
    ASSERT_EQ(r.FieldCount(), 14);
    // Compares the whole field list in order, so a renamed, moved or added field fails here first.
    EXPECT_EQ(
        r.fieldNames().join(QLatin1Char(',')),
        QStringLiteral("RNo,ZoneNo,ListNo,StoreID,StoreMgr,StoreName,CompNo,CompName,UBNo,IPAddr,GOAL,Remark,"
                       "FileDate,UpdDate"));
    r.set(QStringLiteral("ZoneNo"), QStringLiteral("XXX"));
    r.set(QStringLiteral("StoreID"), QStringLiteral("S001"));
    // The outer blanks must be gone when the name is read back, while the quote inside must
    // survive the SQL text.
    r.set(QStringLiteral("StoreName"), QStringLiteral(" 台北'店 "));
    r.set(QStringLiteral("CompNo"), QStringLiteral("VK_S001"));
    r.set(QStringLiteral("Remark"), QStringLiteral("NOD"));
    ASSERT_TRUE(ADD_STORE(r, cnn)) << errorLog().toStdString();
    RecordsetPtr rs = row(QStringLiteral("STORE"), r.value(QStringLiteral("RNo")));
    // Empty ListNo and GOAL give 0.
    EXPECT_EQ(Val(valueText(rs->value(QStringLiteral("ListNo")))), 0.0);
    // Checked apart from the number below, so that a null column cannot pass as 0.
    EXPECT_FALSE(rs->value(QStringLiteral("GOAL")).isNull());
    EXPECT_EQ(Val(valueText(rs->value(QStringLiteral("GOAL")))), 0.0);
    EXPECT_EQ(valueText(rs->value(QStringLiteral("StoreName"))), QStringLiteral("台北'店"));
    EXPECT_EQ(valueText(rs->value(QStringLiteral("CompNo"))), QStringLiteral("VK_S001"));
    EXPECT_EQ(valueText(rs->value(QStringLiteral("StoreMgr"))), QString());
    EXPECT_LE(qAbs(toDate(rs->value(QStringLiteral("FileDate"))).secsTo(serverNow())), 60);

    // Unset, GOAL was stored as 0 above; an explicit null makes the insert fail instead. RNo is
    // set to 3 first to show that a failure leaves it alone.
    r.set(QStringLiteral("GOAL"), vbNull());
    r.set(QStringLiteral("RNo"), 3);
    EXPECT_FALSE(ADD_STORE(r, cnn));
    EXPECT_EQ(r.value(QStringLiteral("RNo")).toInt(), 3);
    // Still the one row of the first insert.
    EXPECT_EQ(count(QStringLiteral("STORE")), 1);
    // Must hold before first() is used, which needs a list that is not empty.
    ASSERT_EQ(boxes(), 1);
    EXPECT_TRUE(services.rec.boxes.first().text.contains(QStringLiteral("(ADD_STORE)")));
}

ZEL_WRITER_ENGINES(StoreWriter);

} // namespace
