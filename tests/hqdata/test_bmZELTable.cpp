// The record writers of the seven daily summary tables, on PostgreSQL and SQLite databases made
// by the creation scripts.
#include "foundation/RecordSql.h"
#include "foundation/basBase.h"
#include "hqdata/bmZELTable.h"
#include "support/WriterSite.h"

#include <functional>

using namespace zel;
using namespace zel::test;

namespace {

// Tests the seven record writers at two levels: the INSERT text that the sqlADD functions build,
// and the rows that the ADD functions leave in a real database. The list from tables() drives the
// loops, so one test body covers all the tables. dataFields and kindOf then tell a loop what an
// unset column should hold: '' for Text, 0 for Number, NULL for Date. SummaryText needs no
// connection but changes the global dialect settings, so it saves and restores them.
// SummaryWriters works through the connection of WriterSite and also checks RNo, message boxes,
// the error log and transactions.
enum class K { Text, Number, Date };

struct Table
{
    const char* name;
    std::function<Record()> make;
    // Takes the record by non-const reference because a successful write puts the new row's RNo
    // into it.
    std::function<bool(Record&, ConnectionPtr&)> add;
    std::function<QString(const Record&)> sql;
    // Counts RNo, FileDate and UpdDate too: PAYSUM has 9 data columns and these three, which makes
    // 12.
    int fieldCount;
};

const std::vector<Table>& tables()
{
    static const std::vector<Table> t = {
        {"DSALES", newDSALES, ADD_DSALES, sqlADD_DSALES, 53},
        {"KPTYPESUM", newKPTYPESUM, ADD_KPTYPESUM, sqlADD_KPTYPESUM, 12},
        {"ORDERSUM", newORDERSUM, ADD_ORDERSUM, sqlADD_ORDERSUM, 17},
        {"OTHERSUM", newOTHERSUM, ADD_OTHERSUM, sqlADD_OTHERSUM, 12},
        {"PAYSUM", newPAYSUM, ADD_PAYSUM, sqlADD_PAYSUM, 12},
        {"POSSUM", newPOSSUM, ADD_POSSUM, sqlADD_POSSUM, 13},
        {"RPTTIMESUM", newRPTTIMESUM, ADD_RPTTIMESUM, sqlADD_RPTTIMESUM, 14},
    };
    return t;
}

// The kind of every data column of the table, as the writers render them.
K kindOf(const QString& table, const QString& column)
{
    // OPDate is the only date among the data columns; FileDate and UpdDate never get here from the
    // loops because dataFields drops them.
    if (column.compare(QLatin1String("OPDate"), Qt::CaseInsensitive) == 0)
        return K::Date;
    // A column missing from this list counts as a number. A new text column must be added here, or
    // NullNumberWritesNoRow could pick it as the number to set to Null.
    static const QStringList texts = {
        "StoreID",   "UserID",   "Remark",  "KPType", "KPTypeDscp", "ItemCode", "ItemName", "ItemType",
        "PriceType", "PriceCap", "ShiftID", "POSID",  "ItemGroup",  "PayType",  "PayCap",   "RptTimeName"};
    // A column name has the same kind in each table, so the table is not looked at and
    // NullNumberWritesNoRow can pass an empty one.
    Q_UNUSED(table);
    return texts.contains(column, Qt::CaseInsensitive) ? K::Text : K::Number;
}

// Leaves out the three fields that the writers treat specially and the tests check on their own.
// The record's order is kept, which the search for the first number column relies on.
QStringList dataFields(const Record& r)
{
    QStringList out;
    for (const QString& f : r.fieldNames())
        if (f != QLatin1String("RNo") && f != QLatin1String("FileDate") && f != QLatin1String("UpdDate"))
            out << f;
    return out;
}

// Values and statement text without a database: the dialect of PostgreSQL.
class SummaryText : public ::testing::Test
{
protected:
    void SetUp() override { setDialect(QStringLiteral("POSTGRE")); }
    // The indexes must match the order of the initialiser of saved, or one setting would be
    // restored into another.
    void TearDown() override
    {
        gDBType = saved[0];
        gNowSQL = saved[1];
        gDateQuote = saved[2];
        gIdentitySQL = saved[3];
    }
    // Filled when the fixture object is constructed, which googletest does before SetUp, so it
    // holds the settings from before setDialect.
    QString saved[4] = {gDBType, gNowSQL, gDateQuote, gIdentitySQL};
};

TEST_F(SummaryText, RecordsHoldTheTablesFieldsInRecordOrder)
{
    for (const Table& t : tables()) {
        const Record r = t.make();
        SCOPED_TRACE(t.name);
        EXPECT_EQ(r.FieldCount(), t.fieldCount);
        EXPECT_EQ(r.fieldName(0), QStringLiteral("RNo"));
        // Empty (an invalid QVariant) is not the same as Null here: an Empty number is written as
        // 0, while a Null one makes the statement builder throw.
        for (int i = 0; i < r.FieldCount(); ++i)
            EXPECT_FALSE(r.value(i).isValid()) << "field " << i << " is not Empty";
        const QString table = QString::fromLatin1(t.name);
        // ORDERSUM has TypeNo after UpdDate, so its 17 fields put FileDate at 14, UpdDate at 15
        // and TypeNo at 16. A table of 12 fields has them at 10 and 11, with nothing after.
        const int fileDate = table == QLatin1String("ORDERSUM") ? r.FieldCount() - 3 : r.FieldCount() - 2;
        EXPECT_EQ(r.fieldName(fileDate), QStringLiteral("FileDate"));
        EXPECT_EQ(r.fieldName(fileDate + 1), QStringLiteral("UpdDate"));
    }
    EXPECT_EQ(newORDERSUM().fieldName(16), QStringLiteral("TypeNo"));
    EXPECT_EQ(newDSALES().fieldName(1), QStringLiteral("OPDate"));
    EXPECT_EQ(newDSALES().fieldName(48), QStringLiteral("DeptAmt00"));
    EXPECT_EQ(newRPTTIMESUM().fieldName(2), QStringLiteral("StoreID"));
    EXPECT_EQ(newPOSSUM().fieldName(1), QStringLiteral("StoreID"));
}

TEST_F(SummaryText, StatementOfAnEmptyRecord)
{
    // RNo and UpdDate are not among the columns, and FileDate gets now() although the record's
    // field is Empty.
    EXPECT_EQ(sqlADD_OTHERSUM(newOTHERSUM()).toStdString(),
              QStringLiteral(
                  "INSERT INTO OTHERSUM (  StoreID,  OPDate,  ShiftID,  POSID,  ItemGroup,  ItemName,  "
                  "Qty,  Amt,  Remark,  FileDate  ) VALUES ( '', NULL, '', '', '', '', 0, 0, '', now()) ")
                  .toStdString());
    // TypeNo comes from the record's last field and goes before Remark as " TypeNo ,".
    Record o = newORDERSUM();
    o.set(QStringLiteral("TypeNo"), 7);
    o.set(QStringLiteral("Remark"), QStringLiteral("r"));
    EXPECT_EQ(sqlADD_ORDERSUM(o).toStdString(),
              QStringLiteral(
                  "INSERT INTO ORDERSUM (  StoreID,  OPDate,  ItemCode,  KPType,  KPTypeDscp,  ItemName,  "
                  "ItemType,  PriceType,  PriceCap,  Price,  Qty,  Amt,  TypeNo , Remark,  FileDate  ) "
                  "VALUES ( '', NULL, '', '', '', '', '', '', '', 0, 0, 0, 7, 'r', now()) ")
                  .toStdString());
}

TEST_F(SummaryText, FieldRendering)
{
    Record r = newPAYSUM();
    // Shows two rules at once: outer spaces are trimmed and the inner quote is doubled, giving
    // 'A''B'.
    r.set(QStringLiteral("StoreID"), QStringLiteral(" A'B "));
    r.set(QStringLiteral("OPDate"), QStringLiteral("2024/1/5"));
    // Number text is read up to the first character that cannot belong to it, so "1,234" becomes
    // 1, not 1234.
    r.set(QStringLiteral("PayCount"), QStringLiteral("1,234"));
    r.set(QStringLiteral("PayAmt"), 1234567.125);
    // This date must not show up in the statement: FileDate is written as now() whatever the
    // record holds.
    r.set(QStringLiteral("FileDate"), QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
    EXPECT_EQ(sqlADD_PAYSUM(r).section(QStringLiteral("VALUES ( "), 1),
              QStringLiteral("'A''B', '2024/01/05 00:00:00', '', '', '', '', 1, 1234567.125, '', now()) "));
    // Unusable values do not throw: month 13 turns the date into NULL, and "abc" turns the amount
    // into 0.
    r.set(QStringLiteral("OPDate"), QStringLiteral("2024/13/05"));
    r.set(QStringLiteral("PayAmt"), QStringLiteral("abc"));
    EXPECT_EQ(sqlADD_PAYSUM(r).section(QStringLiteral("VALUES ( "), 1),
              QStringLiteral("'A''B', NULL, '', '', '', '', 1, 0, '', now()) "));
    // Null is the exception to that leniency. The builder lets the error out, while the ADD
    // functions turn the same case into false and a message box (see NullNumberWritesNoRow).
    r.set(QStringLiteral("PayAmt"), vbNull());
    EXPECT_THROW(sqlADD_PAYSUM(r), zel::Error);
    // A record that lacks a column's field cannot be written.
    Record partial({QStringLiteral("RNo"), QStringLiteral("StoreID")});
    EXPECT_THROW(sqlADD_PAYSUM(partial), zel::Error);
}

class SummaryWriters : public WriterSite
{
};

TEST_P(SummaryWriters, EmptyRecordWritesZeroEmptyTextAndNull)
{
    for (const Table& t : tables()) {
        const QString table = QString::fromLatin1(t.name);
        SCOPED_TRACE(t.name);
        Record r = t.make();
        // A date far in the past, so that the 60-second check below fails if the writer ever
        // stores the record's own FileDate.
        r.set(QStringLiteral("FileDate"), QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
        // A marker value: building or running the INSERT through the global gSQL would overwrite
        // it.
        gSQL = QStringLiteral("kept");
        ASSERT_TRUE(t.add(r, cnn)) << errorLog().toStdString();
        EXPECT_EQ(gSQL, QStringLiteral("kept")) << "the summary writers leave gSQL alone";
        const QVariant rno = r.value(QStringLiteral("RNo"));
        ASSERT_EQ(rno.typeId(), QMetaType::LongLong);
        // The row just inserted is the newest, so its RNo must be the highest in the table.
        EXPECT_EQ(rno.toLongLong(),
                  cnn->OpenRecordset(QStringLiteral("SELECT MAX(RNo) FROM ") + table)->value(0).toLongLong());
        RecordsetPtr rs = row(table, rno);
        for (const QString& f : dataFields(r)) {
            const QVariant v = rs->value(f);
            switch (kindOf(table, f)) {
            case K::Text:
                EXPECT_EQ(valueText(v), QString()) << f.toStdString();
                EXPECT_FALSE(v.isNull()) << f.toStdString() << " holds NULL, not ''";
                break;
            case K::Number:
                // Checked apart from the value, since Val also gives 0 for empty text and could
                // not show that a real 0 was stored.
                EXPECT_FALSE(v.isNull()) << f.toStdString();
                EXPECT_EQ(Val(valueText(v)), 0.0) << f.toStdString();
                break;
            case K::Date:
                EXPECT_TRUE(v.isNull()) << f.toStdString();
                break;
            }
        }
        const QDateTime fileDate = toDate(rs->value(QStringLiteral("FileDate")));
        EXPECT_LE(qAbs(fileDate.secsTo(serverNow())), 60) << "FileDate is the server's time";
        EXPECT_TRUE(rs->value(QStringLiteral("UpdDate")).isNull());
    }
    EXPECT_EQ(boxes(), 0);
}

TEST_P(SummaryWriters, ValuesAreStoredAsRendered)
{
    Record r = newDSALES();
    r.set(QStringLiteral("OPDate"), QStringLiteral("2024/01/05"));
    r.set(QStringLiteral("StoreID"), QStringLiteral(" A'B "));
    r.set(QStringLiteral("OrderAmt"), QStringLiteral("1,234"));
    r.set(QStringLiteral("Service"), 12.5);
    r.set(QStringLiteral("DeptAmt00"), -3);
    r.set(QStringLiteral("UserID"), QStringLiteral("中文"));
    ASSERT_TRUE(ADD_DSALES(r, cnn));
    RecordsetPtr rs = row(QStringLiteral("DSALES"), r.value(QStringLiteral("RNo")));
    EXPECT_EQ(toDate(rs->value(QStringLiteral("OPDate"))), QDateTime(QDate(2024, 1, 5), QTime(0, 0)));
    EXPECT_EQ(valueText(rs->value(QStringLiteral("StoreID"))), QStringLiteral("A'B"));
    EXPECT_EQ(Val(valueText(rs->value(QStringLiteral("OrderAmt")))), 1.0);
    EXPECT_EQ(Val(valueText(rs->value(QStringLiteral("Service")))), 12.5);
    EXPECT_EQ(Val(valueText(rs->value(QStringLiteral("DeptAmt00")))), -3.0);
    EXPECT_EQ(valueText(rs->value(QStringLiteral("UserID"))), QStringLiteral("中文"));

    // Text that is no date is written as NULL; two calls with one record give two rows.
    Record k = newKPTYPESUM();
    k.set(QStringLiteral("OPDate"), QStringLiteral("not a date"));
    ASSERT_TRUE(ADD_KPTYPESUM(k, cnn));
    const qlonglong first = k.value(QStringLiteral("RNo")).toLongLong();
    // The record still carries the RNo of the first call. It is not part of the INSERT, so the
    // database gives a new number and the field is overwritten.
    ASSERT_TRUE(ADD_KPTYPESUM(k, cnn));
    EXPECT_GT(k.value(QStringLiteral("RNo")).toLongLong(), first);
    EXPECT_EQ(count(QStringLiteral("KPTYPESUM")), 2);
    EXPECT_TRUE(row(QStringLiteral("KPTYPESUM"), first)->value(QStringLiteral("OPDate")).isNull());

    Record o = newORDERSUM();
    o.set(QStringLiteral("TypeNo"), 12);
    ASSERT_TRUE(ADD_ORDERSUM(o, cnn));
    EXPECT_EQ(row(QStringLiteral("ORDERSUM"), o.value(QStringLiteral("RNo")))
                  ->value(QStringLiteral("TypeNo"))
                  .toInt(),
              12);
}

TEST_P(SummaryWriters, NullNumberWritesNoRow)
{
    for (const Table& t : tables()) {
        SCOPED_TRACE(t.name);
        Record r = t.make();
        // A marker that must survive: a failed write leaves the record's RNo as it was.
        r.set(QStringLiteral("RNo"), 77);
        // The first number column of the table.
        for (const QString& f : dataFields(r))
            if (kindOf(QString(), f) == K::Number) {
                r.set(f, vbNull());
                break;
            }
        // Boxes add up over the tables of this loop, so each pass compares with the count before
        // its own call.
        const int before = boxes();
        EXPECT_FALSE(t.add(r, cnn));
        EXPECT_EQ(r.value(QStringLiteral("RNo")).toInt(), 77);
        EXPECT_EQ(count(QString::fromLatin1(t.name)), 0);
        ASSERT_EQ(boxes(), before + 1);
        const QString name = QStringLiteral("ADD_") + QString::fromLatin1(t.name);
        EXPECT_TRUE(services.rec.boxes.last().text.contains(QStringLiteral("(") + name + QStringLiteral(")")))
            << services.rec.boxes.last().text.toStdString();
        EXPECT_TRUE(errorLog().contains(name));
    }
}

TEST_P(SummaryWriters, RefusedStatementsAndIdentity)
{
    // A missing column: ORDERSUM without TypeNo.
    cnn->Execute(QStringLiteral("ALTER TABLE ORDERSUM DROP COLUMN TypeNo"));
    Record o = newORDERSUM();
    EXPECT_FALSE(ADD_ORDERSUM(o, cnn));
    EXPECT_FALSE(o.value(QStringLiteral("RNo")).isValid());
    EXPECT_TRUE(errorLog().contains(QStringLiteral("ADD_ORDERSUM")));

    // An identity query that gives Null: RNo 0 and true.
    Record p = newPOSSUM();
    // The identity query runs after the INSERT, so replacing it lets the row go in and disturbs
    // only the reading of its number.
    gIdentitySQL = QStringLiteral(" SELECT NULL AS NewRNo ");
    EXPECT_TRUE(ADD_POSSUM(p, cnn));
    EXPECT_EQ(p.value(QStringLiteral("RNo")).toLongLong(), 0);
    // A failing identity query: false, but the row stays (no transaction).
    gIdentitySQL = QStringLiteral(" SELECT NewRNo FROM NoSuchTable ");
    p.set(QStringLiteral("RNo"), 5);
    EXPECT_FALSE(ADD_POSSUM(p, cnn));
    EXPECT_EQ(p.value(QStringLiteral("RNo")).toInt(), 5);
    // One row from the call with the Null identity and one from the call that returned false. A
    // caller that retries after false could therefore write a row twice.
    EXPECT_EQ(count(QStringLiteral("POSSUM")), 2);
    // Selects the dialect of cnn again, so that the broken identity query does not reach the
    // checks below.
    SetDBType(cnn);

    // No connection, a closed one.
    ConnectionPtr none;
    EXPECT_FALSE(ADD_POSSUM(p, none));
    ConnectionPtr closed = std::make_shared<Connection>();
    EXPECT_FALSE(ADD_POSSUM(p, closed));
    EXPECT_EQ(p.value(QStringLiteral("RNo")).toInt(), 5);

    // SQLite does not enforce declared text lengths, so only PostgreSQL refuses the 40 characters.
    if (GetParam() == DbEngine::PostgreSQL) {
        // Text longer than its column.
        Record k = newKPTYPESUM();
        k.set(QStringLiteral("KPType"), QString(40, QLatin1Char('x')));
        EXPECT_FALSE(ADD_KPTYPESUM(k, cnn));
        EXPECT_EQ(count(QStringLiteral("KPTYPESUM")), 0);
    }
}

TEST_P(SummaryWriters, FailureInsideATransactionLeavesItUsable)
{
    // Done before BeginTrans, so that the refused INSERT is the only failure inside the
    // transaction.
    cnn->Execute(QStringLiteral("ALTER TABLE ORDERSUM DROP COLUMN TypeNo"));
    cnn->BeginTrans();
    Record a = newOTHERSUM();
    Record o = newORDERSUM();
    Record b = newPOSSUM();
    EXPECT_TRUE(ADD_OTHERSUM(a, cnn));
    EXPECT_FALSE(ADD_ORDERSUM(o, cnn));
    // PostgreSQL rejects every further statement of a transaction after an error until it is
    // rolled back, at least to a savepoint. This write succeeds only if the failed writer has
    // undone its own statement and nothing more.
    EXPECT_TRUE(ADD_POSSUM(b, cnn)) << errorLog().toStdString();
    EXPECT_GT(b.value(QStringLiteral("RNo")).toLongLong(), 0);
    // The failed writer must neither end the caller's transaction nor leave a level of its own
    // open.
    EXPECT_EQ(cnn->transactionDepth(), 1);
    cnn->CommitTrans();
    EXPECT_EQ(count(QStringLiteral("OTHERSUM")), 1);
    EXPECT_EQ(count(QStringLiteral("POSSUM")), 1);
}

TEST_P(SummaryWriters, BuiltStatementsRunAsTheWriterWould)
{
    Record r = newRPTTIMESUM();
    r.set(QStringLiteral("StoreID"), QStringLiteral("S1"));
    r.set(QStringLiteral("ListNo"), 3);
    const QString sql = sqlADD_RPTTIMESUM(r);
    // The built text has no closing semicolon, so statements can be joined with one and sent as a
    // single request; both INSERTs must take effect.
    cnn->Execute(sql + QStringLiteral(";") + sql);
    EXPECT_EQ(count(QStringLiteral("RPTTIMESUM")), 2);
}

// The TEST_P bodies above run only through this instantiation, once for each engine it names.
ZEL_WRITER_ENGINES(SummaryWriters);

} // namespace
