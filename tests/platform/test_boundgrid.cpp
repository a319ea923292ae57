// The client-side recordset with optimistic writes, and the grid bound to it, on PostgreSQL and
// SQLite: a small table of their own in a fresh database, a second connection for the other
// workstation.
#include "support/GridInput.h"
#include "support/WriterSite.h"

#include "platform/ClientRecordset.h"
#include "platform/FlexGrid.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace zel;
using namespace zel::test;

namespace {

class BoundData : public WriterSite
{
protected:
    void SetUp() override
    {
        WriterSite::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const bool pg = GetParam() == DbEngine::PostgreSQL;
        cnn->Execute(pg ? QStringLiteral("CREATE TABLE BoundT (Id serial PRIMARY KEY, Code varchar(5) NULL, "
                                         "Qty integer NULL, Made timestamp NULL DEFAULT now())")
                        : QStringLiteral("CREATE TABLE BoundT (Id INTEGER PRIMARY KEY, Code VARCHAR(5) NULL, "
                                         "Qty INTEGER NULL, Made DATETIME NULL DEFAULT "
                                         "(strftime('%Y/%m/%d %H:%M:%S','now','localtime')))"));
        cnn->Execute(QStringLiteral("INSERT INTO BoundT (Code, Qty) VALUES ('A1', 1)"));
        cnn->Execute(QStringLiteral("INSERT INTO BoundT (Code, Qty) VALUES ('B2', NULL)"));
        cnn->Execute(QStringLiteral("INSERT INTO BoundT (Code, Qty) VALUES (NULL, 3)"));
        ASSERT_TRUE(ConnectADO(site->hqConnStr(), other));
    }
    void TearDown() override
    {
        if (other)
            other->Close();
        other.reset();
        WriterSite::TearDown();
    }

    std::shared_ptr<ClientRecordset> open(const QString& sql = QStringLiteral("SELECT * FROM BoundT ORDER BY Id"),
                                          int lock = adLockOptimistic)
    {
        auto rs = std::make_shared<ClientRecordset>();
        rs->setCursorLocation(adUseClient);
        rs->Open(sql, cnn, adOpenKeyset, lock, -1);
        return rs;
    }
    QString stored(const QString& column, int id)
    {
        RecordsetPtr r = cnn->OpenRecordset(QStringLiteral("SELECT ") + column +
                                            QStringLiteral(" FROM BoundT WHERE Id = ") + QString::number(id));
        if (r->EOF_())
            return QStringLiteral("<gone>");
        return r->value(0).isNull() ? QStringLiteral("<null>") : r->value(0).toString();
    }
    QString scalarOf(const char* sql) { return cnn->OpenRecordset(QString::fromLatin1(sql))->value(0).toString(); }
    static long errorNumber(const std::function<void()>& act)
    {
        try {
            act();
        } catch (const DbError& e) {
            return e.number();
        }
        return 0;
    }

    ConnectionPtr other;
};

// Every change goes to the table at once by bound values, naming the row by its key: an added
// record shows the key and the default the database gave it; an update asks that the changed
// field still holds what was read (nulls compared as nulls), so another workstation's change
// is found out and the record shows what the table holds; a delete of a row already gone fails
// and takes the record away; a refused text leaves the stored one.
TEST_P(BoundData, ChangesReachTheTableOptimistically)
{
    auto rs = open();
    ASSERT_EQ(rs->RecordCount(), 3);
    EXPECT_EQ(rs->keyField().toLower(), QStringLiteral("id"));
    QSignalSpy added(rs.get(), &ClientRecordset::recordAdded);
    QSignalSpy changed(rs.get(), &ClientRecordset::recordChanged);
    QSignalSpy removed(rs.get(), &ClientRecordset::recordRemoved);

    // An added record, its text bound as it stands.
    const QString hostile = QStringLiteral(" x';-");
    rs->AddNew();
    rs->setValue(QStringLiteral("Code"), hostile);
    rs->Update();
    ASSERT_EQ(added.count(), 1);
    const int newId = int(rs->value(QStringLiteral("Id")).toLongLong());
    EXPECT_EQ(QString::number(newId), scalarOf("SELECT max(Id) FROM BoundT"));
    EXPECT_EQ(stored(QStringLiteral("Code"), newId), hostile);
    EXPECT_TRUE(rs->value(QStringLiteral("Made")).toDateTime().isValid()) << "the default is read back";
    EXPECT_EQ(rs->RecordCount(), 4);

    // A null field updated; a change of another field meanwhile is no conflict and shows after it.
    rs->setBookmark(rs->bookmarkAt(1));
    other->Execute(QStringLiteral("UPDATE BoundT SET Code = 'B3' WHERE Id = 2"));
    rs->setValue(QStringLiteral("Qty"), 5);
    rs->Update();
    EXPECT_EQ(stored(QStringLiteral("Qty"), 2), QStringLiteral("5"));
    EXPECT_EQ(rs->value(QStringLiteral("Code")).toString(), QStringLiteral("B3"));

    struct Conflict
    {
        const char* what;
        int index;
        const char* field;
        QVariant value;
        const char* otherSql;
        QString shownAfter;
    };
    const Conflict conflicts[] = {
        {"a text changed meanwhile", 0, "Code", QStringLiteral("C9"), "UPDATE BoundT SET Code = 'Z9' WHERE Id = 1",
         QStringLiteral("Z9")},
        {"a null filled meanwhile", 2, "Code", QStringLiteral("N1"), "UPDATE BoundT SET Code = 'N0' WHERE Id = 3",
         QStringLiteral("N0")},
        {"a value emptied meanwhile", 1, "Qty", 7, "UPDATE BoundT SET Qty = NULL WHERE Id = 2", QString()},
    };
    for (const Conflict& c : conflicts) {
        other->Execute(QString::fromLatin1(c.otherSql));
        rs->setBookmark(rs->bookmarkAt(c.index));
        rs->setValue(QString::fromLatin1(c.field), c.value);
        EXPECT_EQ(errorNumber([&] { rs->Update(); }), ClientRecordset::kRowNotFound) << c.what;
        EXPECT_EQ(rs->EditMode(), adEditNone) << c.what;
        EXPECT_EQ(rs->valueAt(c.index, rs->fieldIndex(QString::fromLatin1(c.field))).toString(), c.shownAfter)
            << c.what;
    }

    // A delete of a row that another workstation deleted fails and the record leaves.
    other->Execute(QStringLiteral("DELETE FROM BoundT WHERE Id = 2"));
    const int before = int(removed.count());
    rs->setBookmark(rs->bookmarkAt(1));
    EXPECT_EQ(errorNumber([&] { rs->Delete(); }), ClientRecordset::kRowNotFound);
    EXPECT_EQ(rs->RecordCount(), 3);
    EXPECT_EQ(removed.count(), before + 1);
    // A delete that works.
    rs->setBookmark(rs->findKey(newId));
    rs->Delete();
    EXPECT_EQ(stored(QStringLiteral("Code"), newId), QStringLiteral("<gone>"));

    if (GetParam() == DbEngine::PostgreSQL) {
        rs->MoveFirst();
        rs->setValue(QStringLiteral("Code"), QStringLiteral("TOOLONG"));
        EXPECT_NE(errorNumber([&] { rs->Update(); }), 0);
        EXPECT_EQ(rs->value(QStringLiteral("Code")).toString(), QStringLiteral("Z9"));
    }

    // Nothing is written through a read-only recordset or one of a join.
    auto readOnly = open(QStringLiteral("SELECT * FROM BoundT"), adLockReadOnly);
    EXPECT_EQ(errorNumber([&] { readOnly->AddNew(); }), ClientRecordset::kNotUpdatable);
    auto joined = open(QStringLiteral("SELECT a.* FROM BoundT a, BoundT b WHERE a.Id = b.Id"));
    joined->MoveFirst();
    EXPECT_EQ(errorNumber([&] { joined->setValue(1, QStringLiteral("Q")); }), ClientRecordset::kNotUpdatable);
}

// The bound grid shows the recordset's rows under the header it had for each field; an edit, an
// added row and a removed row go to the table, also after sorting and moving columns; a refused
// edit is announced while its error is handled and shows the stored value; a free grid keeps its
// rows and writes nothing, until it is bound again.
TEST_P(BoundData, BoundGridWritesThroughAndFreeGridKeepsItsRows)
{
    FlexGrid g;
    g.setFormatString(QStringLiteral("編號|代碼|數量|日期"));
    auto rs = open();
    g.setDataMode(FlexGrid::flexDMBound);
    g.setDataSource(rs);
    g.resize(600, 300);
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    ASSERT_EQ(g.Rows(), 4);
    EXPECT_EQ(g.TextMatrix(0, 1), QStringLiteral("代碼"));
    EXPECT_EQ(g.ColKey(1).toLower(), QStringLiteral("code"));
    EXPECT_EQ(g.TextMatrix(1, 1), QStringLiteral("A1"));
    EXPECT_EQ(g.TextMatrix(3, 1), QString());
    EXPECT_EQ(g.Row(), 1);
    g.setEditable(FlexGrid::EditKbd);

    typeCell(g, 1, 1, QStringLiteral("新"));
    EXPECT_EQ(stored(QStringLiteral("Code"), 1), QStringLiteral("新"));
    typeCell(g, 3, 2, QString()); // emptied number: a null
    EXPECT_EQ(stored(QStringLiteral("Qty"), 3), QStringLiteral("<null>"));

    // Sorted by code (descending), then with the code column moved to the front.
    g.setExplorerBarSort(true);
    g.horizontalHeader()->sectionClicked(1);
    g.horizontalHeader()->sectionClicked(1);
    ASSERT_EQ(g.TextMatrix(1, 1), QStringLiteral("新"));
    typeCell(g, 2, 2, QStringLiteral("42")); // the row of B2
    EXPECT_EQ(stored(QStringLiteral("Qty"), 2), QStringLiteral("42"));
    g.setExplorerBarMove(true);
    g.horizontalHeader()->moveSection(1, 0);
    ASSERT_EQ(g.TextMatrix(0, 0), QStringLiteral("代碼"));
    typeCell(g, 2, 0, QStringLiteral("B9"));
    EXPECT_EQ(stored(QStringLiteral("Code"), 2), QStringLiteral("B9"));

    // Another workstation's change is announced while the error is being handled.
    long reported = 0;
    int errorRow = -1;
    QObject::connect(&g, &FlexGrid::DataError, [&](int row, int) {
        errorRow = row;
        try {
            std::rethrow_exception(std::current_exception());
        } catch (const DbError& e) {
            reported = e.number();
        } catch (...) {
        }
    });
    other->Execute(QStringLiteral("UPDATE BoundT SET Code = 'OT' WHERE Id = 2"));
    typeCell(g, 2, 0, QStringLiteral("MINE"));
    EXPECT_EQ(reported, ClientRecordset::kRowNotFound);
    EXPECT_EQ(errorRow, 2);
    EXPECT_EQ(g.TextMatrix(2, 0), QStringLiteral("OT"));
    EXPECT_EQ(stored(QStringLiteral("Code"), 2), QStringLiteral("OT"));

    // Rows added and removed.
    g.AddItem(QStringLiteral("ADD\t\t9"));
    ASSERT_EQ(g.Rows(), 5);
    EXPECT_EQ(g.Row(), 4);
    const int newId = scalarOf("SELECT max(Id) FROM BoundT").toInt();
    EXPECT_EQ(g.TextMatrix(4, 1), QString::number(newId));
    EXPECT_EQ(stored(QStringLiteral("Code"), newId), QStringLiteral("ADD"));
    EXPECT_FALSE(g.TextMatrix(4, 3).isEmpty()) << "the default creation time shows";
    g.RemoveItem(4);
    EXPECT_EQ(g.Rows(), 4);
    EXPECT_EQ(stored(QStringLiteral("Code"), newId), QStringLiteral("<gone>"));

    // Free: the grid's own rows.
    g.setDataMode(FlexGrid::flexDMFree);
    typeCell(g, 1, 0, QStringLiteral("FREE"));
    g.RemoveItem(3);
    g.AddItem(QStringLiteral("X\t99"));
    EXPECT_EQ(g.Rows(), 4);
    EXPECT_EQ(g.TextMatrix(1, 0), QStringLiteral("FREE"));
    EXPECT_EQ(long(count(QStringLiteral("BoundT"))), 3);
    EXPECT_EQ(stored(QStringLiteral("Code"), 1), QStringLiteral("新"));
    rs->MoveFirst();
    rs->setValue(QStringLiteral("Code"), QStringLiteral("R1"));
    rs->Update();
    EXPECT_EQ(g.TextMatrix(1, 0), QStringLiteral("FREE")) << "a free grid follows no recordset";

    // Bound again: the recordset's rows in its field order.
    g.setDataMode(FlexGrid::flexDMBound);
    EXPECT_EQ(g.Rows(), 4);
    EXPECT_EQ(g.TextMatrix(0, 1), QStringLiteral("代碼"));
    EXPECT_EQ(g.TextMatrix(1, 1), QStringLiteral("R1"));
}

ZEL_WRITER_ENGINES(BoundData);

} // namespace
