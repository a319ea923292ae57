// The record writers of the audit table, on PostgreSQL and SQLite databases made by the
// creation scripts, beside the rows of WriteAPLog.
#include "auditlog/fdxxAPLOG.h"
#include "foundation/basADODB.h"
#include "support/WriterSite.h"

using namespace zel;
using namespace zel::test;

namespace {

// Drives ADD_xxAPLOG and UPD_xxAPLOG with a Record and checks what reaches the table by reading
// the row back. Tests build the Record with entry() and compare columns through text(). The insert
// puts the new row's key into the Record's RNo, and the update finds its row by that same field,
// so RNo must be set before an update. The last test makes both writers fail and checks the return
// values, the error log and the message boxes.
class AuditWriters : public WriterSite
{
protected:
    Record entry(const QVariant& user, const QVariant& ws, const QVariant& prog, const QVariant& action,
                 const QVariant& remark)
    {
        Record r = xxAPLOGRecord();
        r.set(QStringLiteral("UserID"), user);
        r.set(QStringLiteral("LoginWS"), ws);
        r.set(QStringLiteral("ProgID"), prog);
        r.set(QStringLiteral("Action"), action);
        r.set(QStringLiteral("Remark"), remark);
        return r;
    }
    // Turns an invalid value into the word NULL, so that a null column and an empty text compare
    // differently. A column holding the literal text NULL would look the same as a null one.
    QString text(const Recordset& rs, const char* column)
    {
        const QVariant v = rs.value(QString::fromLatin1(column));
        return v.isValid() ? v.toString() : QStringLiteral("NULL");
    }
};

TEST_P(AuditWriters, InsertFillsTheActionColumnAndLeavesActionIDAndLogMsgUnset)
{
    Record r = entry(QStringLiteral(" O'Neil "), QStringLiteral("WS01"), QStringLiteral("ZEL"),
                     QStringLiteral("LOGIN"), QVariant());
    // Both values must be ignored by the insert: 777 has to give way to the generated key, and a
    // stored 1999 date would miss the 60-second window around the server's time.
    r.set(QStringLiteral("RNo"), 777);
    r.set(QStringLiteral("FileDate"), QStringLiteral("1999/01/01"));
    ASSERT_TRUE(ADD_xxAPLOG(r, cnn));
    EXPECT_NE(r.value(QStringLiteral("RNo")).toLongLong(), 777);

    RecordsetPtr rs = row(QStringLiteral("xxAPLOG"), r.value(QStringLiteral("RNo")));
    EXPECT_EQ(text(*rs, "UserID"), QStringLiteral("O'Neil"));
    EXPECT_EQ(text(*rs, "LoginWS"), QStringLiteral("WS01"));
    EXPECT_EQ(text(*rs, "ProgID"), QStringLiteral("ZEL"));
    EXPECT_EQ(text(*rs, "Action"), QStringLiteral("LOGIN"));
    // The Remark passed in was an invalid QVariant, yet it is stored as an empty text and not as
    // null.
    EXPECT_EQ(text(*rs, "Remark"), QString());
    EXPECT_EQ(text(*rs, "ActionID"), QStringLiteral("NULL"));
    EXPECT_EQ(text(*rs, "LogMsg"), QStringLiteral("NULL"));
    EXPECT_LT(std::abs(toDate(rs->value(QStringLiteral("FileDate"))).secsTo(serverNow())), 60);

    // The readers that filter on ActionID never see it.
    EXPECT_EQ(cnn->OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM xxAPLOG WHERE ActionID = 'LOGIN'"))
                  ->value(0)
                  .toInt(),
              0);
}

TEST_P(AuditWriters, UpdateRewritesItsFiveTextsOnly)
{
    // A row of WriteAPLog, then the update of the writers over it.
    const QString savedUser = gUserID, savedWs = gLoginWS;
    gUserID = QStringLiteral("U1");
    gLoginWS = QStringLiteral("PC1");
    WriteAPLog(QStringLiteral("LoadDD"), QStringLiteral("LoadOK"), QStringLiteral("DD20240105.txt"),
               QStringLiteral("r"));
    // Restored before the first ASSERT, since a failing ASSERT returns at once and would leave U1
    // and PC1 set for later tests.
    gUserID = savedUser;
    gLoginWS = savedWs;
    ASSERT_EQ(count(QStringLiteral("xxAPLOG")), 1);
    const qlonglong rno =
        cnn->OpenRecordset(QStringLiteral("SELECT RNo FROM xxAPLOG"))->value(0).toLongLong();
    // A fixed old date makes any change of FileDate by the update visible.
    cnn->Execute(QStringLiteral("UPDATE xxAPLOG SET FileDate = '2001/02/03 04:05:06'"));

    Record r = entry(QStringLiteral("U2"), QStringLiteral(" PC2 "), QStringLiteral("ZEL'X"),
                     QStringLiteral("EDIT"), QStringLiteral("checked"));
    // The key goes in as text here, so the update has to accept a string of digits as well as a
    // number.
    r.set(QStringLiteral("RNo"), QString::number(rno));
    ASSERT_TRUE(UPD_xxAPLOG(r, cnn));
    RecordsetPtr rs = row(QStringLiteral("xxAPLOG"), rno);
    EXPECT_EQ(text(*rs, "UserID"), QStringLiteral("U2"));
    EXPECT_EQ(text(*rs, "LoginWS"), QStringLiteral("PC2"));
    EXPECT_EQ(text(*rs, "ProgID"), QStringLiteral("ZEL'X"));
    EXPECT_EQ(text(*rs, "Action"), QStringLiteral("EDIT"));
    EXPECT_EQ(text(*rs, "Remark"), QStringLiteral("checked"));
    // These are still the second and third arguments of WriteAPLog, which shows that the update
    // leaves both columns alone.
    EXPECT_EQ(text(*rs, "ActionID"), QStringLiteral("LoadOK"));
    EXPECT_EQ(text(*rs, "LogMsg"), QStringLiteral("DD20240105.txt"));
    EXPECT_EQ(toDate(rs->value(QStringLiteral("FileDate"))), QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)));

    Record none = entry(QStringLiteral("X"), QString(), QString(), QString(), QString());
    // An RNo that is not numeric counts as success but changes nothing: the row keeps U2 and no
    // box appears.
    none.set(QStringLiteral("RNo"), QStringLiteral("not a number"));
    EXPECT_TRUE(UPD_xxAPLOG(none, cnn));
    EXPECT_EQ(text(*row(QStringLiteral("xxAPLOG"), rno), "UserID"), QStringLiteral("U2"));
    EXPECT_EQ(boxes(), 0);
}

TEST_P(AuditWriters, FailuresAreReportedAndReturnFalse)
{
    Record r = entry(QStringLiteral("U"), QString(), QString(), QString(), QString());
    r.set(QStringLiteral("RNo"), 9);
    // Only the reading of the new key fails. The row is already inserted, so the count is 1, while
    // the Record keeps its RNo of 9.
    gIdentitySQL = QStringLiteral(" SELECT NewRNo FROM NoSuchTable ");
    EXPECT_FALSE(ADD_xxAPLOG(r, cnn));
    EXPECT_EQ(r.value(QStringLiteral("RNo")).toInt(), 9);
    EXPECT_EQ(count(QStringLiteral("xxAPLOG")), 1);
    cnn->Close();
    EXPECT_FALSE(UPD_xxAPLOG(r, cnn));
    const QString log = errorLog();
    EXPECT_TRUE(log.contains(QStringLiteral("ADD_xxAPLOG")));
    EXPECT_TRUE(log.contains(QStringLiteral("UPD_xxAPLOG")));
    // One box for each failed call.
    EXPECT_EQ(boxes(), 2);
}

ZEL_WRITER_ENGINES(AuditWriters);

} // namespace
