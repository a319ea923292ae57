// The store ID change of the store editor on both engines: every table of the list, the store's
// name, quoted IDs, the refusals, and a failure late in the run that leaves every table as it was.
#include "StoreSite.h"

#include "platform/FlexGrid.h"
#include "stores/fmEditStore.h"
#include "support/ModalHelper.h"

#include <QLineEdit>
#include <QPushButton>

using namespace zel;
using namespace zel::test;

namespace {

// The tables and columns that carry a store ID, each once.
const QList<QPair<QString, QString>> kIdColumns = {
    {"dsales", "StoreID"},   {"itemfree", "StoreID"}, {"kptypesum", "StoreID"}, {"m_check", "StoreID"},
    {"ocheck", "StoreID"},   {"ordersum", "StoreID"}, {"othersum", "StoreID"},  {"paysum", "StoreID"},
    {"possum", "StoreID"},   {"punchcard", "StoreID"}, {"rpttimesum", "StoreID"}, {"storeright", "StoreID"},
    {"tblsum", "StoreID"},   {"matio", "StoreID"},    {"matorder", "StoreID"},  {"cust", "fmcomid"},
    {"vcardlog", "txndept"}, {"matrpt", "StoreID"},   {"prodfset", "StoreID"},  {"prodplan", "StoreID"},
    {"prodh", "StoreID"},    {"prodi", "StoreID"},    {"po_h", "StoreID"},      {"po_i", "StoreID"},
    {"prodrpt", "StoreID"},
};

// Each test changes an ID through the real form with change(), then compares idsByTable(), read
// from the database, with the list that expected() builds in the same format.
class StoreIdTest : public StoreSite
{
protected:
    void SetUp() override
    {
        StoreSite::SetUp();
        // A skip or fatal failure in the base SetUp() only returns from that function, so it has
        // to be checked here before the inserts use the connection.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Z01 lies in zone XXX, which the form's list leaves out, as the refusals test shows by
        // moving all stores there. Its ID still counts as taken.
        store(QStringLiteral("N"), 1, QStringLiteral("A01"), QStringLiteral("DBA"));
        store(QStringLiteral("N"), 2, QStringLiteral("X01"), QStringLiteral("DBX"));
        store(QStringLiteral("XXX"), 3, QStringLiteral("Z01"), QStringLiteral("DBZ"));
        // Two rows of A01 and one of X01 in every table.
        for (const auto& [table, column] : kIdColumns)
            exec(QStringLiteral("INSERT INTO %1 (%2) VALUES ('A01'), ('A01'), ('X01')").arg(table, column));
    }
    void TearDown() override
    {
        fmEditStore::unload();
        // Deletions posted with deleteLater() run now, before the base class takes down its part,
        // instead of waiting for an event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        StoreSite::TearDown();
    }
    // Opens the editor, selects the store's row, types the new ID and presses 修改店代號.
    bool change(const QString& oldID, const QString& newID)
    {
        fmEditStore& w = fmEditStore::instance();
        // The steps are handed over before ShowForm() is called, because they have to run while
        // the modal form is open.
        whenModalShownOf("zel::fmEditStore", [&w, oldID, newID](QWidget*) {
            // Row 0 is the heading and stands for no selection. An old ID that no row holds, such
            // as the empty one, leaves the grid there.
            w.fgStore->setRow(0);
            for (int r = 1; r < w.fgStore->Rows(); ++r)
                if (w.fgStore->TextMatrix(r, 0) == oldID)
                    w.fgStore->setRow(r);
            w.txtStoreName->setText(newID);
            w.cmdUpdateStoreID->click();
            // A form still open after the click is closed with cmdCancel; otherwise the modal call
            // would not return.
            if (w.isVisible())
                w.cmdCancel->click();
        });
        return w.ShowForm();
    }
    // Per table: rows of each ID, "table:A01,A01,X01" with the IDs sorted.
    QStringList idsByTable()
    {
        QStringList out;
        for (const auto& [table, column] : kIdColumns) {
            QStringList ids;
            RecordsetPtr rs = cnn->OpenRecordset(QStringLiteral("SELECT %1 FROM %2").arg(column, table));
            for (; !rs->EOF_(); rs->MoveNext())
                ids << rs->value(0).toString();
            // The query has no ORDER BY, so the engine may return the rows in any order; sorting
            // makes the lists comparable.
            ids.sort();
            out << table + QLatin1Char(':') + ids.join(QLatin1Char(','));
        }
        RecordsetPtr rs = cnn->OpenRecordset(QStringLiteral("SELECT StoreID, StoreName FROM STORE ORDER BY ListNo"));
        for (; !rs->EOF_(); rs->MoveNext())
            out << QStringLiteral("store:") + rs->value(0).toString() + QLatin1Char('=') + rs->value(1).toString();
        return out;
    }
    // The ID is written twice before X01 without sorting, so this matches idsByTable() only for
    // IDs that sort before X01, as A01, B'01 and B01 do.
    static QStringList expected(const QString& id)
    {
        QStringList out;
        for (const auto& tc : kIdColumns)
            out << tc.first + QLatin1Char(':') +
                       QStringList{id, id, QStringLiteral("X01")}.join(QLatin1Char(','));
        // The seeded stores have their ID as name, and such a name follows the change: A01=A01
        // becomes B01=B01.
        out << QStringLiteral("store:") + id + QLatin1Char('=') + id << QStringLiteral("store:X01=X01")
            << QStringLiteral("store:Z01=Z01");
        return out;
    }
};

TEST_P(StoreIdTest, NewIdReachesEveryTableAndQuotedIdsWork)
{
    // Checks the seed first, and stops if it is wrong, since the later comparisons would prove
    // nothing.
    ASSERT_EQ(idsByTable(), expected(QStringLiteral("A01")));
    // The blanks around the ID must be trimmed and its quote must survive the SQL. change()
    // returns false after a successful change as well, so success is read from the notices and the
    // tables.
    EXPECT_FALSE(change(QStringLiteral("A01"), QStringLiteral(" B'01 ")));
    EXPECT_EQ(answer.seen, (QStringList{QStringLiteral("是否要將A01換成B'01"), QStringLiteral("分店代號變更完成")}));
    EXPECT_EQ(idsByTable(), expected(QStringLiteral("B'01")));
    EXPECT_EQ(boxes(), 0) << errorLog().toStdString();

    answer.seen.clear();
    // Now the quoted ID is the old one, so it has to work in finding the rows too, not just as the
    // new value.
    EXPECT_FALSE(change(QStringLiteral("B'01"), QStringLiteral("B01")));
    EXPECT_EQ(answer.seen.value(1), QStringLiteral("分店代號變更完成"));
    EXPECT_EQ(idsByTable(), expected(QStringLiteral("B01")));
    // The store's database name stays.
    EXPECT_EQ(scalar(QStringLiteral("SELECT CompNo FROM STORE WHERE StoreID = 'B01'")), QStringLiteral("DBA"));
}

TEST_P(StoreIdTest, RefusalsShowTheirNoticesAndChangeNothing)
{
    struct Case
    {
        QString oldID, newID, notice;
    } cases[] = {
        {QString(), QStringLiteral("B01"), QStringLiteral("請先從方分店表中選取一家分店")},
        {QStringLiteral("A01"), QStringLiteral("  "), QStringLiteral("請輸入新的分店代號")},
        {QStringLiteral("A01"), QStringLiteral("X01"), QStringLiteral("新的分店代號已建檔了")},
        {QStringLiteral("A01"), QStringLiteral("A01"), QStringLiteral("新的分店代號已建檔了")},
        {QStringLiteral("A01"), QStringLiteral("Z01"), QStringLiteral("新的分店代號已建檔了")},
    };
    for (const Case& c : cases) {
        answer.seen.clear();
        change(c.oldID, c.newID);
        // The list must hold the notice and nothing else, which also shows that the question was
        // never asked.
        EXPECT_EQ(answer.seen, QStringList{c.notice}) << c.newID.toStdString();
    }
    // 取消 at the question.
    answer.seen.clear();
    answer.answers << false;
    change(QStringLiteral("A01"), QStringLiteral("B01"));
    EXPECT_EQ(answer.seen, QStringList{QStringLiteral("是否要將A01換成B01")});
    // One comparison covers the five refusals and the cancelled question, as none of them may have
    // changed a row.
    EXPECT_EQ(idsByTable(), expected(QStringLiteral("A01")));
    // A list without stores.
    exec(QStringLiteral("UPDATE STORE SET ZoneNo = 'XXX'"));
    // With every store in zone XXX the list is empty, and the notice about missing stores comes
    // instead of the one asking for a selection.
    answer.seen.clear();
    change(QStringLiteral("A01"), QStringLiteral("B01"));
    EXPECT_EQ(answer.seen, QStringList{QStringLiteral("未建立任何分店資料")});
    EXPECT_EQ(boxes(), 0) << errorLog().toStdString();
}

TEST_P(StoreIdTest, LateFailureLeavesEveryTableAsItWas)
{
    // po_i, the 26th step, refuses the new ID after 25 steps have changed their tables.
    if (pg())
        exec(QStringLiteral("ALTER TABLE po_i ALTER COLUMN StoreID TYPE varchar(3)"));
    else
        exec(QStringLiteral("CREATE TRIGGER po_i_refuses BEFORE UPDATE ON po_i BEGIN SELECT RAISE(ABORT, 'po_i "
                            "refuses'); END"));
    // B001 has four characters and overflows the varchar(3) column on PostgreSQL, while the seeded
    // three-character IDs still fit. SQLite does not enforce declared lengths, so there the
    // trigger refuses the update.
    EXPECT_FALSE(change(QStringLiteral("A01"), QStringLiteral("B001")));
    EXPECT_EQ(answer.seen,
              (QStringList{QStringLiteral("是否要將A01換成B001"), QStringLiteral("分店代號變更失敗,資料未變更")}));
    EXPECT_EQ(idsByTable(), expected(QStringLiteral("A01")));
    // Stops the test when there is no box, since the next check reads boxes[0].
    ASSERT_EQ(boxes(), 1);
    EXPECT_TRUE(services.rec.boxes[0].text.contains(QStringLiteral("fmEditStore_UpdateStoreID")))
        << services.rec.boxes[0].text.toStdString();
    // The failed run must also have ended its transaction; an open one would take in whatever the
    // connection does next.
    EXPECT_EQ(gCnn->transactionDepth(), 0);
}

TEST_P(StoreIdTest, TablesTheDatabaseLacksAreSkippedAndANameOfItsOwnStays)
{
    // This name differs from the ID, so the change must leave it alone.
    exec(QStringLiteral("UPDATE STORE SET StoreName = '甲店' WHERE StoreID = 'A01'"));
    exec(QStringLiteral("DROP TABLE po_h"));
    exec(QStringLiteral("DROP TABLE po_i"));
    EXPECT_FALSE(change(QStringLiteral("A01"), QStringLiteral("B01")));
    EXPECT_EQ(answer.seen.value(1), QStringLiteral("分店代號變更完成"));
    EXPECT_EQ(boxes(), 0) << errorLog().toStdString();
    // idsByTable() would fail on the two dropped tables, so one remaining table stands in: its two
    // A01 rows must now be B01.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM ocheck WHERE StoreID = 'B01'")), QStringLiteral("2"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT StoreName FROM STORE WHERE StoreID = 'B01'")), QStringLiteral("甲店"));
}

ZEL_WRITER_ENGINES(StoreIdTest);

} // namespace
