// The code look-up window answered as a person would: clicks on rows, Enter and Space, Esc, close.
#include "dialogs/frmProgCode.h"
#include "foundation/Globals.h"
#include "platform/AdoConnection.h"
#include "platform/FlexGrid.h"
#include "platform/SystemServices.h"
#include "support/ModalHelper.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace zel;

namespace {

// Row counts as the grid counts, heading included, so row 2 is the second record. modelRow turns
// that into the model's own row number before the index is built.
void clickRow(FlexGrid* g, int row, int col = 0)
{
    const QModelIndex i = g->gridModel()->index(g->gridModel()->modelRow(row), col);
    // visualRect gives a place inside the viewport only for a cell that is in view, so a far row
    // has to be scrolled to before the click.
    g->scrollTo(i);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(i).center());
}

// Gives the tests a small database of their own behind the global gCnn. The tests reach the window
// through its shared instance, which outlives a test unless it is unloaded.
class PickListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // gCnn is global, so the connection found here is kept and put back in TearDown.
        m_saved = gCnn;
        gCnn = std::make_shared<Connection>();
        gCnn->setConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
                                  m_dir.path() + QStringLiteral("/p.mdb"));
        // The temporary folder starts out empty, so Open has to create the database file.
        gCnn->setCreateJetFile(true);
        gCnn->Open();
        gCnn->Execute(QStringLiteral("CREATE TABLE QZ_SYS (SysID varchar(10), SysName varchar(20))"));
        // The ID is padded to two digits and the name is not: 2 gives S02 and 系統2. With the
        // padding, ORDER BY on text keeps the records in number order, so grid row n holds record
        // n.
        for (int i = 1; i <= 20; ++i)
            gCnn->Execute(QStringLiteral("INSERT INTO QZ_SYS VALUES ('S%1', '系統%2')")
                              .arg(i, 2, 10, QLatin1Char('0'))
                              .arg(i));
        // A window left loaded would still hold the list it read earlier and would not read the
        // same query text again.
        frmProgCode::unload();
    }
    void TearDown() override
    {
        frmProgCode::unload();
        // Lets pending events, deferred deletions among them, run before gCnn changes back.
        QTest::qWait(0);
        gCnn = m_saved;
    }
    static QString query() { return QStringLiteral("SELECT SysID, SysName FROM QZ_SYS ORDER BY SysID"); }

    QTemporaryDir m_dir;
    ConnectionPtr m_saved;
    ScopedRecordingServices services;
};

} // namespace

TEST_F(PickListTest, ProgCodeClickEnterSpaceAndEsc)
{
    frmProgCode& f = frmProgCode::instance();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("代碼輸入輔助視窗"));
    QLineEdit code, name;
    // Set up before ShowPick, which does not return until the window is gone. The click therefore
    // has to come from the callback.
    test::whenModalShown([&](QWidget*) { clickRow(f.fgCode, 2); });
    f.ShowPick(query(), &code, &name, QStringLiteral("系統代號"));
    EXPECT_EQ(f.fvCode, QStringLiteral("S02"));
    EXPECT_EQ(code.text(), QStringLiteral("S02"));
    EXPECT_EQ(name.text(), QStringLiteral("系統2"));
    EXPECT_EQ(f.fgCode->TextMatrix(0, 0), QStringLiteral("系統代號"));
    EXPECT_EQ(f.fgCode->TextMatrix(0, 1), QStringLiteral("說明"));

    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        test::whenModalShown([&](QWidget*) {
            // Row 0 is the heading, so row 6 is the sixth record, S06.
            f.fgCode->setRow(6);
            QTest::keyClick(f.fgCode, key);
        });
        QLineEdit only;
        f.ShowPick(query(), &only); // no description box
        EXPECT_EQ(only.text(), QStringLiteral("S06"));
        EXPECT_EQ(f.fvCode, QStringLiteral("S06"));
    }

    test::whenModalShown([&](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    f.ShowPick(query(), &code, &name);
    // Esc empties fvCode but leaves the caller's boxes alone: code still holds S02 from the first
    // pick.
    EXPECT_EQ(f.fvCode, QString());
    EXPECT_EQ(code.text(), QStringLiteral("S02"));
    EXPECT_TRUE(services.rec.boxes.isEmpty());
}

TEST_F(PickListTest, ProgCodeReadsTheSameQueryOnceUntilClosed)
{
    frmProgCode& f = frmProgCode::instance();
    QLineEdit code;
    test::whenModalShown([&](QWidget*) { f.hide(); });
    f.ShowPick(query(), &code);
    EXPECT_EQ(f.fgCode->Rows(), 21);
    // The table now has 21 records, yet the next call shows 21 rows, which is the heading and the
    // 20 records read before.
    gCnn->Execute(QStringLiteral("INSERT INTO QZ_SYS VALUES ('S99', 'new')"));
    test::whenModalShown([&](QWidget*) { f.hide(); });
    f.ShowPick(query(), &code);
    EXPECT_EQ(f.fgCode->Rows(), 21); // not read again
    test::whenModalShown([&](QWidget*) { f.hide(); });
    // One trailing space makes the query text different although it selects the same records. The
    // list is read again: heading and 21 records, 22 rows.
    f.ShowPick(query() + QStringLiteral(" "), &code);
    EXPECT_EQ(f.fgCode->Rows(), 22); // another query reloads

    // Closing the window unloads it; the next call reads the query again.
    test::whenModalShown([&](QWidget* w) { w->close(); });
    f.ShowPick(query(), &code);
    // hide() kept the instance and close() drops it, so f is not used after this and the window is
    // fetched anew.
    EXPECT_FALSE(frmProgCode::isLoaded());
    frmProgCode& again = frmProgCode::instance();
    int rows = 0;
    test::whenModalShown([&](QWidget*) {
        rows = again.fgCode->Rows();
        again.hide();
    });
    again.ShowPick(query(), &code);
    EXPECT_EQ(rows, 22);
}

TEST_F(PickListTest, ProgCodeClickOnNoRowKeepsTheWindowOpen)
{
    frmProgCode& f = frmProgCode::instance();
    QLineEdit code;
    bool stillOpen = false;
    test::whenModalShown([&](QWidget*) {
        // WHERE 1 = 0 leaves no records, so a point three pixels above the lower edge lies below
        // the heading and on no row.
        QTest::mouseClick(f.fgCode->viewport(), Qt::LeftButton, {},
                          QPoint(5, f.fgCode->viewport()->height() - 3));
        stillOpen = f.isVisible();
        // The click has not closed the window, so the callback hides it; ShowPick would otherwise
        // not return.
        f.hide();
    });
    f.ShowPick(QStringLiteral("SELECT SysID, SysName FROM QZ_SYS WHERE 1 = 0"), &code);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(f.fvCode, QString());
}

TEST_F(PickListTest, ProgCodeLoaderCountsAndReportsErrors)
{
    frmProgCode& f = frmProgCode::instance();
    FlexGrid grid;
    long count = 0;
    EXPECT_TRUE(f.FGLoad_NoRedraw(&grid, query(), &count));
    // The count takes in the heading row: 1 + 20.
    EXPECT_EQ(count, 21);
    EXPECT_EQ(grid.Rows(), 21);
    EXPECT_EQ(grid.RowData(1).toInt(), 9);
    EXPECT_TRUE(grid.Redraw());
    // A query that fails makes the loader return false and show a box with its own name and the
    // query text, instead of letting the error out to the caller.
    EXPECT_FALSE(f.FGLoad_NoRedraw(&grid, QStringLiteral("SELECT * FROM missing"), &count));
    ASSERT_EQ(services.rec.boxes.size(), 1);
    EXPECT_TRUE(services.rec.boxes[0].text.contains(
        QStringLiteral("FGLoad_NoRedraw\r\npvSQL:SELECT * FROM missing")));
}
