// The record writers of the framework tables, on PostgreSQL and SQLite databases made by the
// creation scripts.
#include "admin/fdQZ_APSYS.h"
#include "admin/fdQZ_GRP.h"
#include "admin/fdQZ_MENU.h"
#include "admin/fdQZ_MENUITEM.h"
#include "admin/fdQZ_PROG.h"
#include "admin/fdQZ_RIGHT.h"
#include "admin/fdQZ_USER.h"
#include "support/WriterSite.h"

#include <functional>

using namespace zel;
using namespace zel::test;

namespace {

// Exact: a text stored as the record gives it, blanks and all (the enciphered password).
enum class K { Text, Number, Date, Exact };

// One framework table as its Part describes it: the record, the data columns with their kinds,
// the writers and what the update leaves out.
struct Table
{
    const char* name;
    std::function<Record()> record;
    // The order matters: the entry at index i must be field i + 1 of the record, and the position
    // also goes into the test value of the column.
    std::vector<std::pair<const char*, K>> columns;
    // Takes the record by non-const reference because a successful insert writes the new identity
    // into its RNo; the update writer takes it const.
    std::function<bool(Record&, const ConnectionPtr&)> add;
    std::function<bool(const Record&, const ConnectionPtr&)> upd; // empty: no update writer
    // The one column that keeps its old value through an update, or null when the update rewrites
    // each data column.
    const char* keptByUpdate = nullptr;
    // The data columns plus three: RNo in front, FileDate and one more field behind. QZ_MENU has 4
    // columns, so 7 fields.
    int fieldCount;
};

// Shortens the entries whose columns are all plain texts; the names keep their order, which the
// position-based test values rely on.
std::vector<std::pair<const char*, K>> texts(std::initializer_list<const char*> names)
{
    std::vector<std::pair<const char*, K>> v;
    for (const char* n : names)
        v.emplace_back(n, K::Text);
    return v;
}

// The table list that the general tests loop over. It is built once, on the first call, and shared
// as a constant afterwards, so a new framework table is covered by adding an entry here.
const std::vector<Table>& tables()
{
    static const std::vector<Table> t = {
        {"QZ_APSYS",
         QZ_APSYSRecord,
         {{"APID", K::Text},
          {"APName", K::Text},
          {"DBServer", K::Text},
          {"DBName", K::Text},
          {"ADOCntStr", K::Text},
          {"DBPWD", K::Exact},
          {"ServerPath", K::Text},
          {"ClientPath", K::Text},
          {"ClientEXEPath", K::Text},
          {"Remark", K::Text}},
         ADD_QZ_APSYS,
         UPD_QZ_APSYS,
         "DBPWD",
         13},
        {"QZ_MENU",
         QZ_MENURecord,
         {{"APID", K::Text}, {"MenuNo", K::Number}, {"Caption", K::Text}, {"Remark", K::Text}},
         ADD_QZ_MENU,
         UPD_QZ_MENU,
         nullptr,
         7},
        {"QZ_MENUITEM",
         QZ_MENUITEMRecord,
         {{"APID", K::Text},
          {"MenuNo", K::Number},
          {"ItemNo", K::Number},
          {"ProgID", K::Text},
          {"Remark", K::Text}},
         ADD_QZ_MENUITEM,
         UPD_QZ_MENUITEM,
         nullptr,
         8},
        {"QZ_PROG",
         QZ_PROGRecord,
         texts({"APID", "ProgID", "ProgName", "ProgType", "Remark"}),
         ADD_QZ_PROG,
         {},
         nullptr,
         8},
        {"QZ_GRP", QZ_GRPRecord, texts({"GrpID", "GrpName", "Remark"}), ADD_QZ_GRP, UPD_QZ_GRP, nullptr, 6},
        {"QZ_USER",
         QZ_USERRecord,
         {{"GrpID", K::Text},
          {"UserID", K::Text},
          {"UserName", K::Text},
          {"UserPwd", K::Text},
          {"LoginWS", K::Text},
          {"PwdUpdDate", K::Date},
          {"FreezeDate", K::Date},
          {"Remark", K::Text}},
         ADD_QZ_USER,
         UPD_QZ_USER,
         nullptr,
         11},
        {"QZ_RIGHT", QZ_RIGHTRecord,
         texts({"GrpID", "APID", "ProgID", "RFlag", "AFlag", "DFlag", "UFlag", "QFlag", "PFlag", "CFlag",
                "Remark"}),
         ADD_QZ_RIGHT, UPD_QZ_RIGHT, nullptr, 14},
    };
    return t;
}

// A text of column i that fits every text column (the rights flags hold four characters).
QString textValue(int i, int variant)
{
    // Column 1 with variant 0 gives O'b0: four characters, as long as the variant is a single
    // digit. The apostrophe breaks any SQL text that is not quoted properly, and the column letter
    // exposes values written to the wrong column.
    return QStringLiteral("O'") + QChar(QLatin1Char(char('a' + i))) + QString::number(variant);
}

// Fills the data fields: texts with blanks around them and an apostrophe, numbers with a tail
// that is no number, dates as texts with a time of day.
void fill(Record& r, const Table& t, int variant)
{
    // Positions count from 1 here and in stored(); the two must stay in step, or the expected
    // values no longer match the filled ones.
    int i = 0;
    for (const auto& [name, kind] : t.columns) {
        ++i;
        switch (kind) {
        case K::Text:
        case K::Exact:
            // The blanks, two in front and one behind, tell the kinds apart: a Text column must
            // lose them, an Exact column must keep them.
            r.set(QString::fromLatin1(name),
                  QStringLiteral("  ") + textValue(i, variant) + QStringLiteral(" "));
            break;
        case K::Number:
            // MenuNo is column 2 of QZ_MENU, so variant 0 gives "20a" and variant 5 gives "25a";
            // the writer must store 20 and 25.
            r.set(QString::fromLatin1(name), QStringLiteral("%1a").arg(i * 10 + variant));
            break;
        case K::Date:
            // The day is position plus variant, padded to two digits: PwdUpdDate, column 6 of
            // QZ_USER, gets 2024/01/06 for variant 0 and 2024/01/11 for variant 5. The sum must
            // stay within the 31 days of January.
            r.set(QString::fromLatin1(name),
                  QStringLiteral("2024/01/%1 13:07:09").arg(i + variant, 2, 10, QLatin1Char('0')));
            break;
        }
    }
}

// What the filled field is stored as.
QString stored(const Table& t, const char* column, int variant)
{
    int i = 0;
    for (const auto& [name, kind] : t.columns) {
        ++i;
        // Compares the characters, not the pointers, as the name may come from another literal.
        // The position has already been counted, so skipped columns still move it on.
        if (qstrcmp(name, column) != 0)
            continue;
        switch (kind) {
        case K::Text:
            return textValue(i, variant);
        case K::Exact:
            return QStringLiteral("  ") + textValue(i, variant) + QStringLiteral(" ");
        case K::Number:
            return QString::number(i * 10 + variant);
        case K::Date:
            return QStringLiteral("2024/01/%1 13:07:09").arg(i + variant, 2, 10, QLatin1Char('0'));
        }
    }
    return QString();
}

class FrameworkWriters : public WriterSite
{
protected:
    // Brings a database value into the same spelling as stored(), so that one comparison serves
    // both engines. NULL becomes the word NULL, which keeps it apart from an empty text or a zero.
    QString storedText(const Recordset& rs, const char* column, K kind)
    {
        const QVariant v = rs.value(QString::fromLatin1(column));
        if (kind == K::Date)
            return v.isNull() ? QStringLiteral("NULL")
                              : toDate(v).toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
        if (kind == K::Number)
            return v.isNull() ? QStringLiteral("NULL") : QString::number(v.toLongLong());
        // An empty text is a valid value and comes back as an empty string; only an invalid one
        // reads as NULL.
        return v.isValid() ? v.toString() : QStringLiteral("NULL");
    }
};

TEST_P(FrameworkWriters, RecordsHaveTheTablesFieldsInOrder)
{
    for (const Table& t : tables()) {
        const Record r = t.record();
        EXPECT_EQ(r.FieldCount(), t.fieldCount) << t.name;
        EXPECT_EQ(r.fieldName(0), QStringLiteral("RNo")) << t.name;
        EXPECT_EQ(r.fieldName(r.FieldCount() - 2), QStringLiteral("FileDate")) << t.name;
        // Field 0 is RNo, hence the shift by one between the list and the record.
        for (int i = 0; i < int(t.columns.size()); ++i)
            EXPECT_EQ(r.fieldName(i + 1), QString::fromLatin1(t.columns[i].first)) << t.name;
    }
}

TEST_P(FrameworkWriters, InsertWritesEveryColumnAndTheNewIdentity)
{
    for (const Table& t : tables()) {
        SCOPED_TRACE(t.name);
        Record first = t.record();
        fill(first, t, 0);
        // Neither this RNo nor the UpdDate below may reach the table: the insert has to replace
        // the first with the new identity and leave the second NULL.
        first.set(QStringLiteral("RNo"), 999);
        first.set(QStringLiteral("UpdDate"), QStringLiteral("2020/01/01"));
        ASSERT_TRUE(t.add(first, cnn));
        // The filled record goes in before the empty one, since the identities are later expected
        // to rise in that order.
        Record second = t.record();
        ASSERT_TRUE(t.add(second, cnn));

        const QVariant rno = first.value(QStringLiteral("RNo"));
        // The 999 was set as an int, so a LongLong shows that the writer put its own number there.
        EXPECT_EQ(rno.typeId(), QMetaType::LongLong);
        EXPECT_GT(second.value(QStringLiteral("RNo")).toLongLong(), rno.toLongLong());
        EXPECT_EQ(count(QString::fromLatin1(t.name)), 2);

        // Reading the row back by the returned number also proves that the identity belongs to the
        // row just written.
        RecordsetPtr rs = row(QString::fromLatin1(t.name), rno);
        for (const auto& [column, kind] : t.columns)
            EXPECT_EQ(storedText(*rs, column, kind), stored(t, column, 0)) << column;
        // The stamp is compared with the server's clock; a minute either way allows for the time
        // the test takes.
        EXPECT_LT(std::abs(toDate(rs->value(QStringLiteral("FileDate"))).secsTo(serverNow())), 60);
        EXPECT_FALSE(rs->value(QStringLiteral("UpdDate")).isValid());

        // An empty record: texts '', numbers 0, dates NULL; never NULL for a text.
        rs = row(QString::fromLatin1(t.name), second.value(QStringLiteral("RNo")));
        for (const auto& [column, kind] : t.columns)
            EXPECT_EQ(storedText(*rs, column, kind), kind == K::Text || kind == K::Exact ? QString()
                                                     : kind == K::Number                 ? QStringLiteral("0")
                                                                         : QStringLiteral("NULL"))
                << column;
    }
    // Counted after the loop, so no successful insert into any of the tables may have shown a
    // message box.
    EXPECT_EQ(boxes(), 0);
}

TEST_P(FrameworkWriters, UpdateRewritesTheDataColumnsAndStampsUpdDateOnly)
{
    for (const Table& t : tables()) {
        // QZ_PROG has no update writer and is passed over.
        if (!t.upd)
            continue;
        SCOPED_TRACE(t.name);
        const QString table = QString::fromLatin1(t.name);
        Record r = t.record();
        fill(r, t, 0);
        ASSERT_TRUE(t.add(r, cnn));
        // A second row with variant 5, whose values differ from both variants used on the first,
        // so an update that hits too many rows is noticed.
        Record other = t.record();
        fill(other, t, 5);
        ASSERT_TRUE(t.add(other, cnn));
        // Gives both rows a fixed old FileDate; with the fresh stamp of the insert, an update that
        // wrongly stamped it again would be hard to tell.
        cnn->Execute(QStringLiteral("UPDATE ") + table +
                     QStringLiteral(" SET FileDate = '2001/02/03 04:05:06'"));

        // Only the data fields are refilled, so the record still holds the RNo from the insert, by
        // which the update finds its row.
        fill(r, t, 1);
        r.set(QStringLiteral("FileDate"), QStringLiteral("2030/01/01"));
        ASSERT_TRUE(t.upd(r, cnn));

        RecordsetPtr rs = row(table, r.value(QStringLiteral("RNo")));
        for (const auto& [column, kind] : t.columns) {
            // For DBPWD of QZ_APSYS the value of variant 0 must survive; the other columns must
            // show variant 1.
            const bool kept = t.keptByUpdate && qstrcmp(column, t.keptByUpdate) == 0;
            EXPECT_EQ(storedText(*rs, column, kind), stored(t, column, kept ? 0 : 1)) << column;
        }
        EXPECT_EQ(storedText(*rs, "FileDate", K::Date), QStringLiteral("2001/02/03 04:05:06"));
        EXPECT_LT(std::abs(toDate(rs->value(QStringLiteral("UpdDate"))).secsTo(serverNow())), 60);

        // The other row is untouched.
        rs = row(table, other.value(QStringLiteral("RNo")));
        EXPECT_EQ(storedText(*rs, t.columns[0].first, t.columns[0].second), stored(t, t.columns[0].first, 5));
        EXPECT_FALSE(rs->value(QStringLiteral("UpdDate")).isValid());
    }
}

TEST_P(FrameworkWriters, UpdateOfNoRowOrAnEmptyRNoChangesNothingAndSucceeds)
{
    Record r = QZ_GRPRecord();
    r.set(QStringLiteral("GrpID"), QStringLiteral("ADMIN"));
    ASSERT_TRUE(ADD_QZ_GRP(r, cnn));
    // None of these names an existing row: two are empty, "x1" does not begin with a number, and
    // 987654 was never given out. An update that finds no row still counts as a success.
    for (const QVariant& rno :
         {QVariant(), QVariant(QStringLiteral("")), QVariant(QStringLiteral("x1")), QVariant(987654)}) {
        Record u = QZ_GRPRecord();
        u.set(QStringLiteral("RNo"), rno);
        u.set(QStringLiteral("GrpID"), QStringLiteral("OTHER"));
        EXPECT_TRUE(UPD_QZ_GRP(u, cnn)) << rno.toString().toStdString();
    }
    // The row inserted at the start must keep ADMIN and have no UpdDate, which a stray update to
    // OTHER would have changed.
    RecordsetPtr rs = row(QStringLiteral("QZ_GRP"), r.value(QStringLiteral("RNo")));
    EXPECT_EQ(rs->value(QStringLiteral("GrpID")).toString(), QStringLiteral("ADMIN"));
    EXPECT_FALSE(rs->value(QStringLiteral("UpdDate")).isValid());
    EXPECT_EQ(boxes(), 0);
}

TEST_P(FrameworkWriters, NumbersFollowTheLeadingNumberAndNullFails)
{
    // Blanks in front are skipped and reading stops at the first character that is no part of the
    // number: "12a" gives 12, " 7" gives 7, and "x9", with no number in front, gives 0.
    const struct
    {
        QVariant menuNo;
        QString stored;
    } cases[] = {{QStringLiteral("12a"), QStringLiteral("12")},
                 {QStringLiteral(""), QStringLiteral("0")},
                 {QVariant(), QStringLiteral("0")},
                 {QStringLiteral(" 7"), QStringLiteral("7")},
                 {3, QStringLiteral("3")},
                 {QStringLiteral("x9"), QStringLiteral("0")}};
    for (const auto& c : cases) {
        Record r = QZ_MENURecord();
        r.set(QStringLiteral("APID"), QStringLiteral("ZEL"));
        r.set(QStringLiteral("MenuNo"), c.menuNo);
        ASSERT_TRUE(ADD_QZ_MENU(r, cnn));
        EXPECT_EQ(row(QStringLiteral("QZ_MENU"), r.value(QStringLiteral("RNo")))
                      ->value(QStringLiteral("MenuNo"))
                      .toString(),
                  c.stored);
    }
    const long before = count(QStringLiteral("QZ_MENUITEM"));
    Record item = QZ_MENUITEMRecord();
    item.set(QStringLiteral("RNo"), 5);
    item.set(QStringLiteral("MenuNo"), 1);
    // A Null is not the same as an empty value: QVariant() is stored as 0 above, while vbNull()
    // makes the writer fail.
    item.set(QStringLiteral("ItemNo"), vbNull());
    EXPECT_FALSE(ADD_QZ_MENUITEM(item, cnn));
    // A failed insert must leave the caller's RNo as it was and add no row.
    EXPECT_EQ(item.value(QStringLiteral("RNo")).toInt(), 5);
    EXPECT_EQ(count(QStringLiteral("QZ_MENUITEM")), before);
    Record menu = QZ_MENURecord();
    menu.set(QStringLiteral("MenuNo"), vbNull());
    EXPECT_FALSE(UPD_QZ_MENU(menu, cnn));
    // One box for each of the two refused writes; the six inserts above showed none.
    EXPECT_EQ(boxes(), 2);
    EXPECT_TRUE(errorLog().contains(QStringLiteral("ADD_QZ_MENUITEM")));
    EXPECT_TRUE(errorLog().contains(QStringLiteral("UPD_QZ_MENU")));
}

TEST_P(FrameworkWriters, DatesOfAnOperatorAreLiteralsOrNull)
{
    // A date without a time is stored as midnight. Texts that are no date, such as 2023/02/29 in a
    // year without a leap day, become NULL and do not make the insert fail; vbNull() is accepted
    // here too, unlike in a number.
    const struct
    {
        QVariant value;
        const char* stored;
    } cases[] = {{QDate(2024, 1, 5), "2024/01/05 00:00:00"},
                 {QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58)), "2024/02/29 23:59:58"},
                 {QStringLiteral("2024-03-01 08:00"), "2024/03/01 08:00:00"},
                 {QStringLiteral(""), "NULL"},
                 {vbNull(), "NULL"},
                 {QVariant(), "NULL"},
                 {QStringLiteral("abc"), "NULL"},
                 {QStringLiteral("2023/02/29"), "NULL"}};
    for (const auto& c : cases) {
        Record r = QZ_USERRecord();
        r.set(QStringLiteral("UserID"), QStringLiteral("U1"));
        r.set(QStringLiteral("PwdUpdDate"), c.value);
        r.set(QStringLiteral("FreezeDate"), c.value);
        ASSERT_TRUE(ADD_QZ_USER(r, cnn)) << c.stored;
        RecordsetPtr rs = row(QStringLiteral("QZ_USER"), r.value(QStringLiteral("RNo")));
        EXPECT_EQ(storedText(*rs, "PwdUpdDate", K::Date), QString::fromLatin1(c.stored));
        EXPECT_EQ(storedText(*rs, "FreezeDate", K::Date), QString::fromLatin1(c.stored));
    }
}

TEST_P(FrameworkWriters, FailuresAreReportedUnderTheWritersNameAndReturnFalse)
{
    Record r = QZ_PROGRecord();
    r.set(QStringLiteral("ProgID"), QStringLiteral("ZEL0601"));
    r.set(QStringLiteral("RNo"), 77);
    // Without a connection the writer must report and return false; the RNo of 77 is checked at
    // the end, after the other failures.
    EXPECT_FALSE(ADD_QZ_PROG(r, nullptr));

    // With its table gone, both the insert and the update of QZ_RIGHT have to fail.
    cnn->Execute(QStringLiteral("DROP TABLE QZ_RIGHT"));
    Record right = QZ_RIGHTRecord();
    EXPECT_FALSE(ADD_QZ_RIGHT(right, cnn));
    EXPECT_FALSE(UPD_QZ_RIGHT(right, cnn));

    // A text too long for its column is refused by PostgreSQL; SQLite takes it.
    Record sys = QZ_APSYSRecord();
    sys.set(QStringLiteral("APID"), QString(300, QLatin1Char('A')));
    // The result depends on the engine and is kept, because the number of boxes expected at the
    // end depends on it.
    const bool stored = ADD_QZ_APSYS(sys, cnn);
    EXPECT_EQ(stored, GetParam() == DbEngine::SQLite);

    // Closing comes last, since the steps above need a working connection to fail for their own
    // reasons.
    cnn->Close();
    Record grp = QZ_GRPRecord();
    EXPECT_FALSE(ADD_QZ_GRP(grp, cnn));
    EXPECT_FALSE(UPD_QZ_USER(QZ_USERRecord(), cnn));

    EXPECT_EQ(r.value(QStringLiteral("RNo")).toInt(), 77);
    const QString log = errorLog();
    for (const char* name : {"ADD_QZ_PROG", "ADD_QZ_RIGHT", "UPD_QZ_RIGHT", "ADD_QZ_GRP", "UPD_QZ_USER"})
        EXPECT_TRUE(log.contains(QString::fromLatin1(name))) << name;
    // Five failures happen on both engines: one without a connection, two on the dropped table and
    // two on the closed connection. PostgreSQL adds the refused long text, which makes six.
    EXPECT_EQ(boxes(), stored ? 5 : 6);
    EXPECT_GE(services.rec.beeps, 5);
}

TEST_P(FrameworkWriters, SystemPasswordIsStoredByteForByte)
{
    // Cipher texts that begin or end with a blank or a tab, or hold quotes, "#", "," or ";".
    const QString ciphers[] = {QStringLiteral(" \"1#,;"), QStringLiteral("ab\t;,"), QStringLiteral("'x' "),
                               QStringLiteral("\t#\r\n\x01")};
    for (const QString& cipher : ciphers) {
        Record sys = QZ_APSYSRecord();
        sys.set(QStringLiteral("APID"), QStringLiteral("VK"));
        sys.set(QStringLiteral("DBPWD"), cipher);
        ASSERT_TRUE(ADD_QZ_APSYS(sys, cnn));
        // Compares the whole value without trimming, so a lost blank, tab or line end at either
        // side shows up.
        EXPECT_EQ(
            row(QStringLiteral("QZ_APSYS"), sys.value(QStringLiteral("RNo")))->value(QStringLiteral("DBPWD")),
            QVariant(cipher));
    }
    // The character with code 0 cannot be stored: the writer fails and writes nothing.
    Record nul = QZ_APSYSRecord();
    nul.set(QStringLiteral("DBPWD"), QString(QChar(0)) + QStringLiteral("bc"));
    EXPECT_FALSE(ADD_QZ_APSYS(nul, cnn));
    // Four rows from the four cipher texts above; the refused one must not have added a fifth.
    EXPECT_EQ(count(QStringLiteral("QZ_APSYS")), 4);
    EXPECT_TRUE(errorLog().contains(QStringLiteral("ADD_QZ_APSYS")));
}

TEST_P(FrameworkWriters, AFailedIdentityQueryKeepsTheRowAndTheRecordsRNo)
{
    // The insert writers read the new number through this global query. Pointing it at a missing
    // table lets the insert itself succeed and only the step after it fail.
    gIdentitySQL = QStringLiteral(" SELECT NewRNo FROM NoSuchTable ");
    Record r = QZ_GRPRecord();
    r.set(QStringLiteral("RNo"), 42);
    r.set(QStringLiteral("GrpID"), QStringLiteral("G1"));
    EXPECT_FALSE(ADD_QZ_GRP(r, cnn));
    EXPECT_EQ(r.value(QStringLiteral("RNo")).toInt(), 42);
    // The result is false although the row is in the table, so a caller cannot take false to mean
    // that nothing was written.
    EXPECT_EQ(count(QStringLiteral("QZ_GRP")), 1);
    EXPECT_TRUE(errorLog().contains(QStringLiteral("ADD_QZ_GRP")));

    // An identity query that yields NULL gives 0.
    gIdentitySQL = QStringLiteral(" SELECT NULL AS NewRNo ");
    ASSERT_TRUE(ADD_QZ_GRP(r, cnn));
    // The query succeeded this time, so the 42 left by the failed attempt is replaced, by 0 as a
    // LongLong.
    EXPECT_EQ(r.value(QStringLiteral("RNo")), QVariant(qlonglong(0)));
}

TEST_P(FrameworkWriters, WritesJoinTheCallersTransaction)
{
    // The writers must not commit on their own: if either did, its row would outlive the rollback
    // and the counts at the end would not be 0.
    cnn->BeginTrans();
    Record g = QZ_GRPRecord();
    g.set(QStringLiteral("GrpID"), QStringLiteral("G1"));
    ASSERT_TRUE(ADD_QZ_GRP(g, cnn));
    Record u = QZ_USERRecord();
    u.set(QStringLiteral("GrpID"), QStringLiteral("G1"));
    u.set(QStringLiteral("UserID"), QStringLiteral("U1"));
    ASSERT_TRUE(ADD_QZ_USER(u, cnn));
    cnn->RollbackTrans();
    EXPECT_EQ(count(QStringLiteral("QZ_GRP")), 0);
    EXPECT_EQ(count(QStringLiteral("QZ_USER")), 0);
}

// The engine given here as parameter is what GetParam() returns in the tests, where the overlong
// text is expected to be stored on SQLite only.
ZEL_WRITER_ENGINES(FrameworkWriters);

} // namespace
