// The record writers of the parameter table, on PostgreSQL and SQLite databases made by the
// creation scripts.
#include "foundation/basADODB.h"
#include "registry/fdxxPARAM.h"
#include "support/WriterSite.h"

using namespace zel;
using namespace zel::test;

namespace {

// Runs the parameter table's insert and update writers against a real database and reads the
// stored rows back. Each test builds a record with param(), hands it to a writer together with the
// fixture's connection, then checks the row found by its RNo. ADD_xxPARAM leaves the new number in
// the record, and UPD_xxPARAM relies on that number to find its row, so an insert comes before a
// successful update.
class ParamWriters : public WriterSite
{
protected:
    // Takes variants rather than strings so that a test can pass a null, an invalid value or an
    // empty text. RNo is left for the caller or the insert to fill.
    Record param(const QVariant& id, const QVariant& name, const QVariant& value, const QVariant& remark)
    {
        Record r = xxPARAMRecord();
        r.set(QStringLiteral("ParamID"), id);
        r.set(QStringLiteral("ParamName"), name);
        r.set(QStringLiteral("ParamValue"), value);
        r.set(QStringLiteral("Remark"), remark);
        return r;
    }
};

TEST_P(ParamWriters, InsertStoresTrimmedTextsNeverNullAndTheNewNumber)
{
    Record r = param(QStringLiteral(" BakPath "), QStringLiteral("備份目錄"),
                     QStringLiteral("  D:\\it's\\ZEL_SD"), vbNull());
    // A number preset by the caller must give way to the one the database assigns.
    r.set(QStringLiteral("RNo"), 5000);
    ASSERT_TRUE(ADD_xxPARAM(r, cnn));
    Record empty = param(QStringLiteral("X"), QVariant(), QStringLiteral(""), QVariant());
    ASSERT_TRUE(ADD_xxPARAM(empty, cnn));
    EXPECT_EQ(empty.value(QStringLiteral("RNo")).toLongLong(),
              r.value(QStringLiteral("RNo")).toLongLong() + 1);

    RecordsetPtr rs = row(QStringLiteral("xxPARAM"), r.value(QStringLiteral("RNo")));
    EXPECT_EQ(rs->value(QStringLiteral("ParamID")).toString(), QStringLiteral("BakPath"));
    EXPECT_EQ(rs->value(QStringLiteral("ParamName")).toString(), QStringLiteral("備份目錄"));
    EXPECT_EQ(rs->value(QStringLiteral("ParamValue")).toString(), QStringLiteral("D:\\it's\\ZEL_SD"));
    // An empty text and a NULL both read as an empty string, so validity is checked too: the
    // column must hold a text.
    EXPECT_TRUE(rs->value(QStringLiteral("Remark")).isValid());
    EXPECT_EQ(rs->value(QStringLiteral("Remark")).toString(), QString());
    // Compared with the server's clock, allowing a minute either way.
    EXPECT_LT(std::abs(toDate(rs->value(QStringLiteral("FileDate"))).secsTo(serverNow())), 60);
    EXPECT_FALSE(rs->value(QStringLiteral("UpdDate")).isValid());
    rs = row(QStringLiteral("xxPARAM"), empty.value(QStringLiteral("RNo")));
    for (const char* c : {"ParamName", "ParamValue", "Remark"})
        EXPECT_TRUE(rs->value(QString::fromLatin1(c)).isValid()) << c;

    // The shared reader finds the trimmed key, asked for with a blank after it.
    QString value;
    EXPECT_TRUE(getParamValue(QStringLiteral("BakPath "), value));
    EXPECT_EQ(value, QStringLiteral("D:\\it's\\ZEL_SD"));
}

TEST_P(ParamWriters, UpdateRewritesTheKeyAndTextsKeepsFileDateAndStampsUpdDate)
{
    Record r = param(QStringLiteral("LogoFile"), QStringLiteral("Logo"), QStringLiteral("a.bmp"),
                     QStringLiteral("r"));
    ASSERT_TRUE(ADD_xxPARAM(r, cnn));
    Record twin =
        param(QStringLiteral("LogoFile"), QStringLiteral("Logo"), QStringLiteral("b.bmp"), QString());
    ASSERT_TRUE(ADD_xxPARAM(twin, cnn)); // a second row with the same key is stored
    EXPECT_EQ(count(QStringLiteral("xxPARAM")), 2);
    // Backdates both rows; a FileDate rewritten by the update would otherwise look the same as the
    // one from the insert.
    cnn->Execute(QStringLiteral("UPDATE xxPARAM SET FileDate = '2001/02/03 04:05:06'"));

    // r still carries the RNo from its insert, so even the key can change without losing the row.
    r.set(QStringLiteral("ParamID"), QStringLiteral("  NewLogo"));
    r.set(QStringLiteral("ParamValue"), QStringLiteral("it's.bmp "));
    r.set(QStringLiteral("Remark"), QString());
    ASSERT_TRUE(UPD_xxPARAM(r, cnn));
    RecordsetPtr rs = row(QStringLiteral("xxPARAM"), r.value(QStringLiteral("RNo")));
    EXPECT_EQ(rs->value(QStringLiteral("ParamID")).toString(), QStringLiteral("NewLogo"));
    EXPECT_EQ(rs->value(QStringLiteral("ParamValue")).toString(), QStringLiteral("it's.bmp"));
    EXPECT_EQ(rs->value(QStringLiteral("Remark")).toString(), QString());
    EXPECT_EQ(toDate(rs->value(QStringLiteral("FileDate"))), QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)));
    EXPECT_LT(std::abs(toDate(rs->value(QStringLiteral("UpdDate"))).secsTo(serverNow())), 60);
    // The twin had the same ParamID, so its empty UpdDate shows that the update selects by RNo and
    // not by key.
    EXPECT_FALSE(row(QStringLiteral("xxPARAM"), twin.value(QStringLiteral("RNo")))
                     ->value(QStringLiteral("UpdDate"))
                     .isValid());

    // A number that names no row, or no number at all, changes nothing.
    for (const QVariant& rno : {QVariant(QStringLiteral("abc")), QVariant(99999)}) {
        Record none = param(QStringLiteral("Z"), QString(), QString(), QString());
        none.set(QStringLiteral("RNo"), rno);
        // True means only that the statement did not fail, not that a row was changed.
        EXPECT_TRUE(UPD_xxPARAM(none, cnn));
    }
    EXPECT_EQ(cnn->OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM xxPARAM WHERE ParamID = 'Z'"))
                  ->value(0)
                  .toInt(),
              0);
    EXPECT_EQ(boxes(), 0);
}

TEST_P(ParamWriters, FailuresAreReportedAndReturnFalse)
{
    Record r = param(QStringLiteral("K"), QString(), QString(), QString());
    r.set(QStringLiteral("RNo"), 3);
    gIdentitySQL = QStringLiteral(" SELECT NewRNo FROM NoSuchTable ");
    EXPECT_FALSE(ADD_xxPARAM(r, cnn));
    EXPECT_EQ(r.value(QStringLiteral("RNo")).toInt(), 3);
    // The insert itself went through and its row stays; only reading the new number failed. False
    // from ADD_xxPARAM therefore does not prove that nothing was stored, and the record keeps its
    // old RNo of 3.
    EXPECT_EQ(count(QStringLiteral("xxPARAM")), 1);

    EXPECT_FALSE(UPD_xxPARAM(r, nullptr));
    cnn->Execute(QStringLiteral("DROP TABLE xxPARAM"));
    EXPECT_FALSE(UPD_xxPARAM(r, cnn));
    const QString log = errorLog();
    EXPECT_TRUE(log.contains(QStringLiteral("ADD_xxPARAM")));
    EXPECT_TRUE(log.contains(QStringLiteral("UPD_xxPARAM")));
    // One box for each failure: the insert, the update without a connection and the update on the
    // dropped table.
    EXPECT_EQ(boxes(), 3);
}

// TEST_P bodies run only once the suite is instantiated with its engines.
ZEL_WRITER_ENGINES(ParamWriters);

} // namespace
