// The CUST record writers: the insert and the update that rewrites every column.
#include "foundation/RecordSql.h"
#include "hqdata/fdCUST.h"
#include "support/WriterSite.h"

using namespace zel;
using namespace zel::test;

namespace {

// These two lists sort the columns by type: fullCustomer() picks the value to fill in from them,
// and the update test picks what an unset column must hold afterwards, which is null for a date, 0
// for a number and an empty text for the rest. A date or number column missing from both lists is
// treated as text.
const QStringList kDates = {"BirthDate",      "IsuDate",           "FirstDate", "GoodThru", "LastDate",
                            "PointValidDate", "BonusAmtValidDate", "ReIsuDate", "PayDate"};
const QStringList kNumbers = {"TotalAmt",  "Point",   "TPoint", "BonusAmt", "TBonusAmt",
                              "CreditAmt", "RecvAmt", "PreAmt", "DiscRate"};

class CustWriters : public WriterSite
{
protected:
    // A customer with every column filled.
    Record fullCustomer()
    {
        Record r = newCUST();
        // Runs from 1 to 56 of the 59 fields, leaving out RNo and the last two, FileDate and
        // UpdDate. Each value comes from its index, so a column written in the wrong place shows:
        // DiscRate at 38 gets 380 and UpdUserID at 56 gets "v56". The day 1 + i % 28 stays within
        // 1 to 28.
        for (int i = 1; i < r.FieldCount() - 2; ++i) {
            const QString f = r.fieldName(i);
            if (kDates.contains(f))
                r.set(i, QDateTime(QDate(2020, 1, 1 + i % 28), QTime(8, 0)));
            else if (kNumbers.contains(f))
                r.set(i, i * 10);
            else
                r.set(i, QStringLiteral("v%1").arg(i));
        }
        return r;
    }
};

TEST_P(CustWriters, RecordLayout)
{
    // The positions matter because fullCustomer() and the column loop of the update test go by
    // index and count on the two time stamps being last.
    const Record r = newCUST();
    ASSERT_EQ(r.FieldCount(), 59);
    EXPECT_EQ(r.fieldName(1), QStringLiteral("CustNO"));
    EXPECT_EQ(r.fieldName(56), QStringLiteral("UpdUserID"));
    EXPECT_EQ(r.fieldName(57), QStringLiteral("FileDate"));
    EXPECT_EQ(r.fieldName(58), QStringLiteral("UpdDate"));
}

TEST_P(CustWriters, UpdateRewritesEveryColumnAndKeepsFileDate)
{
    Record r = fullCustomer();
    ASSERT_TRUE(ADD_CUST(r, cnn)) << errorLog().toStdString();
    const QVariant rno = r.value(QStringLiteral("RNo"));
    RecordsetPtr before = row(QStringLiteral("CUST"), rno);
    EXPECT_EQ(Val(valueText(before->value(QStringLiteral("DiscRate")))), 380.0);
    EXPECT_EQ(valueText(before->value(QStringLiteral("UpdUserID"))), QStringLiteral("v56"));
    const QString fileDate = valueText(before->value(QStringLiteral("FileDate")));
    ASSERT_FALSE(fileDate.isEmpty());
    // Moves FileDate far into the past. The insert has just stamped it, so without this an update
    // that stamped it again could not be told from one that left it alone.
    cnn->Execute(QStringLiteral("UPDATE CUST SET FileDate = '2001/02/03 04:05:06'"));

    // Only RNo, which selects the row, and three columns are set. The other columns must lose the
    // values of the full customer, which proves that the update writes them too.
    Record u = newCUST();
    u.set(QStringLiteral("RNo"), rno);
    u.set(QStringLiteral("CustNO"), QStringLiteral("C9"));
    u.set(QStringLiteral("CustName"), QStringLiteral("王小明"));
    u.set(QStringLiteral("Point"), 5);
    ASSERT_TRUE(UPD_CUST(u, cnn)) << errorLog().toStdString();
    EXPECT_EQ(u.value(QStringLiteral("RNo")), rno);
    RecordsetPtr after = row(QStringLiteral("CUST"), rno);
    for (int i = 1; i <= 56; ++i) {
        const QString f = u.fieldName(i);
        const QVariant v = after->value(f);
        if (f == QLatin1String("CustNO"))
            EXPECT_EQ(valueText(v), QStringLiteral("C9"));
        else if (f == QLatin1String("CustName"))
            EXPECT_EQ(valueText(v), QStringLiteral("王小明"));
        else if (f == QLatin1String("Point"))
            EXPECT_EQ(Val(valueText(v)), 5.0);
        else if (kDates.contains(f))
            EXPECT_TRUE(v.isNull()) << f.toStdString();
        else if (kNumbers.contains(f))
            EXPECT_EQ(Val(valueText(v)), 0.0) << f.toStdString();
        else
            EXPECT_EQ(valueText(v), QString()) << f.toStdString();
    }
    EXPECT_EQ(toDate(after->value(QStringLiteral("FileDate"))), QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)));
    // Allows a minute either way, as the exact second of the update is not known.
    EXPECT_LE(qAbs(toDate(after->value(QStringLiteral("UpdDate"))).secsTo(serverNow())), 60);
}

TEST_P(CustWriters, UpdateWithoutMatchingRowAndFailures)
{
    Record r = fullCustomer();
    ASSERT_TRUE(ADD_CUST(r, cnn));
    // An empty RNo updates the row 0, which does not exist: true, nothing changed.
    Record u = newCUST();
    u.set(QStringLiteral("CustNO"), QStringLiteral("X"));
    EXPECT_TRUE(UPD_CUST(u, cnn));
    // The existing customer must still have "v1" from fullCustomer(), not the "X" of the update
    // that matched no row.
    EXPECT_EQ(
        valueText(
            row(QStringLiteral("CUST"), r.value(QStringLiteral("RNo")))->value(QStringLiteral("CustNO"))),
        QStringLiteral("v1"));
    EXPECT_EQ(boxes(), 0);

    // A null differs from a field left unset: a null in the key or in a number column makes the
    // writer return false and show a box.
    u.set(QStringLiteral("RNo"), vbNull());
    EXPECT_FALSE(UPD_CUST(u, cnn));
    u.set(QStringLiteral("RNo"), r.value(QStringLiteral("RNo")));
    u.set(QStringLiteral("TPoint"), vbNull());
    EXPECT_FALSE(UPD_CUST(u, cnn));
    // Puts a number back so that the insert below succeeds with the same record.
    u.set(QStringLiteral("TPoint"), 1);
    // Stops the test here if a box is missing, since at(0) and at(1) need both entries.
    ASSERT_EQ(boxes(), 2);
    EXPECT_TRUE(services.rec.boxes.at(0).text.contains(QStringLiteral("(UPD_CUST)")));
    EXPECT_TRUE(services.rec.boxes.at(1).text.contains(QStringLiteral("(UPD_CUST)")));
    EXPECT_TRUE(ADD_CUST(u, cnn));
    u.set(QStringLiteral("Point"), vbNull());
    EXPECT_FALSE(ADD_CUST(u, cnn));
    // One row from r and one from u. Although u carried the RNo of the first row, its insert added
    // a row, and the failed insert added none.
    EXPECT_EQ(count(QStringLiteral("CUST")), 2);
    EXPECT_TRUE(services.rec.boxes.last().text.contains(QStringLiteral("(ADD_CUST)")));
}

ZEL_WRITER_ENGINES(CustWriters);

} // namespace
