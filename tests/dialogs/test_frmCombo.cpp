// The general pick list answered as a person would: clicks on rows, Esc, cancel, paging.
#include "dialogs/frmCombo.h"
#include "foundation/Globals.h"
#include "platform/AdoConnection.h"
#include "platform/FlexGrid.h"
#include "platform/SystemServices.h"
#include "support/ModalHelper.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace zel;

namespace {

// Clicks a cell as the mouse would, with the row counted as the grid counts it: row 0 is the
// header, so row 3 is the third record. The scroll comes first because the click lands at the
// cell's place in the viewport, and a row out of view has no place there to hit.
void clickRow(FlexGrid* g, int row, int col = 0)
{
    const QModelIndex i = g->gridModel()->index(g->gridModel()->modelRow(row), col);
    g->scrollTo(i);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(i).center());
}

// Each test gets its own database file in a temporary folder behind the global connection. The
// pick list is one shared instance, so it is unloaded before and after each test; otherwise rows
// and headers of one test would show up in the next.
class PickListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = gCnn;
        gCnn = std::make_shared<Connection>();
        gCnn->setConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
                                  m_dir.path() + QStringLiteral("/p.mdb"));
        gCnn->setCreateJetFile(true);
        gCnn->Open();
        gCnn->Execute(QStringLiteral("CREATE TABLE QZ_SYS (SysID varchar(10), SysName varchar(20))"));
        // The code is padded to two digits and the name is not: 3 gives S03 and 系統3. With the
        // padding, the text order of SysID is also the number order, so grid row n holds record n.
        for (int i = 1; i <= 20; ++i)
            gCnn->Execute(QStringLiteral("INSERT INTO QZ_SYS VALUES ('S%1', '系統%2')")
                              .arg(i, 2, 10, QLatin1Char('0'))
                              .arg(i));
        frmCombo::unload();
    }
    void TearDown() override
    {
        frmCombo::unload();
        // Lets events queued by the unload run while the test's connection is still the global
        // one.
        QTest::qWait(0);
        gCnn = m_saved;
    }
    static QString query() { return QStringLiteral("SELECT SysID, SysName FROM QZ_SYS ORDER BY SysID"); }

    QTemporaryDir m_dir;
    ConnectionPtr m_saved;
    ScopedRecordingServices services;
};

} // namespace

TEST_F(PickListTest, ComboPickItemClickPicksAndCancelKeepsTheItem)
{
    frmCombo& f = frmCombo::instance();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("選取項目輔助視窗"));
    // The answer has to be set up before PickItem, which does not return until the list is closed.
    // The click is in the name column, yet the item gets the code of that row.
    test::whenModalShown([&](QWidget*) { clickRow(f.fgCode, 3, 1); });
    QString item = QStringLiteral("old");
    EXPECT_TRUE(f.PickItem(query(), item));
    EXPECT_EQ(item, QStringLiteral("S03"));
    // 20 records and the header row.
    EXPECT_EQ(f.fgCode->Rows(), 21);
    EXPECT_EQ(f.fgCode->TextMatrix(0, 0), QStringLiteral("代碼"));

    for (bool esc : {true, false}) {
        test::whenModalShown([&](QWidget* w) {
            if (esc)
                QTest::keyClick(w, Qt::Key_Escape);
            else
                QTest::mouseClick(f.cmdCancel, Qt::LeftButton);
        });
        item = QStringLiteral("kept");
        EXPECT_FALSE(f.PickItem(query(), item));
        EXPECT_EQ(item, QStringLiteral("kept"));
    }
    EXPECT_TRUE(services.rec.boxes.isEmpty());
}

TEST_F(PickListTest, ComboPlacedAtTheBottomRight)
{
    frmCombo& f = frmCombo::instance();
    const QRect screen = f.screen()->geometry();
    EXPECT_EQ(f.frameGeometry().right() + 1, screen.right() + 1);
    // Agrees with the check above only on a screen whose left edge is at x = 0.
    EXPECT_EQ(f.x() + f.frameGeometry().width(), screen.width());
}

TEST_F(PickListTest, ComboPickRstHeadersAndEmptyRecordset)
{
    frmCombo& f = frmCombo::instance();
    RecordsetPtr rs =
        gCnn->OpenRecordset(QStringLiteral("SELECT SysID, SysName FROM QZ_SYS WHERE SysID < 'S04'"));
    test::whenModalShown([&](QWidget*) { clickRow(f.fgCode, 2); });
    QString code, name;
    EXPECT_TRUE(f.PickRST(*rs, code, &name, QStringLiteral("使用者"), QStringLiteral("姓名")));
    EXPECT_EQ(code, QStringLiteral("S02"));
    EXPECT_EQ(name, QStringLiteral("系統2"));
    // Filling the list reads the recordset through to its end.
    EXPECT_TRUE(rs->EOF_());
    EXPECT_EQ(f.fgCode->ColWidth(0), 2500);

    // No records and no headers: only the header row of the last use, and a cancel.
    RecordsetPtr none = gCnn->OpenRecordset(QStringLiteral("SELECT SysID, SysName FROM QZ_SYS WHERE 1 = 0"));
    // No real row count is -1, so the check for 1 below also proves that the handler ran.
    int rowsShown = -1;
    QString header;
    test::whenModalShown([&](QWidget*) {
        rowsShown = f.fgCode->Rows();
        header = f.fgCode->TextMatrix(0, 0);
        f.cmdCancel->click();
    });
    code = QStringLiteral("x");
    EXPECT_FALSE(f.PickRST(*none, code));
    EXPECT_EQ(rowsShown, 1);
    EXPECT_EQ(header, QStringLiteral("使用者"));
    EXPECT_EQ(code, QStringLiteral("x"));
}

// The top row moves on by 7 while the result is still below the row count, which includes the
// header; otherwise it returns to 1. From 8 of 21 it goes to 15, but from 14 it would reach 21,
// one past the last row, and so wraps.
TEST(ComboPaging, PageDownArithmetic)
{
    struct Case
    {
        int top, rows, next;
    };
    for (const Case c :
         {Case{15, 21, 1}, Case{8, 21, 15}, Case{1, 21, 8}, Case{14, 21, 1}, Case{1, 8, 1}, Case{1, 9, 8}})
        EXPECT_EQ(frmCombo::pageDownTopRow(c.top, c.rows), c.next) << c.top << " of " << c.rows;
}

TEST_F(PickListTest, ComboBottomButtonPagesAndWraps)
{
    // Makes 80 records, 81 rows with the header. Even if every press moves a full 7 rows, eleven
    // presses reach row 78 and the twelfth wraps, so the loop of 12 is long enough to see the
    // return.
    for (int i = 21; i <= 80; ++i)
        gCnn->Execute(QStringLiteral("INSERT INTO QZ_SYS VALUES ('S%1', 'x')").arg(i));
    frmCombo& f = frmCombo::instance();
    QList<int> tops;
    test::whenModalShown([&](QWidget*) {
        tops << f.fgCode->TopRow();
        for (int i = 0; i < 12; ++i) {
            QTest::mouseClick(f.cmdBottom, Qt::LeftButton);
            tops << f.fgCode->TopRow();
        }
        f.cmdCancel->click();
    });
    QString item;
    f.PickItem(query(), item);
    ASSERT_GE(tops.size(), 4);
    EXPECT_EQ(tops[0], 1);
    EXPECT_EQ(tops[1], 8);
    EXPECT_EQ(tops[2], 15);
    // At the end of the list the next press goes back to the top, also when the last page
    // cannot scroll a whole 7 rows further.
    EXPECT_GT(tops.lastIndexOf(1), 0) << ::testing::PrintToString(tops);
}

TEST_F(PickListTest, ComboShowPickWritesBothBoxes)
{
    frmCombo& f = frmCombo::instance();
    QLineEdit code, name;
    test::whenModalShown([&](QWidget*) { clickRow(f.fgCode, 5); });
    EXPECT_TRUE(f.ShowPick(query(), &code, &name));
    EXPECT_EQ(code.text(), QStringLiteral("S05"));
    EXPECT_EQ(name.text(), QStringLiteral("系統5"));

    // SelectItem shows the same list again.
    test::whenModalShown([&](QWidget*) { clickRow(f.fgCode, 7); });
    QString item;
    EXPECT_TRUE(f.SelectItem(item));
    EXPECT_EQ(item, QStringLiteral("S07"));
}

// DropDown returns with the list still open, so the click follows it directly, without a modal
// handler. Its result tells whether a list was opened, not whether a row was picked: the boxes are
// filled only by the later click and must live until then. With no records nothing is shown.
TEST_F(PickListTest, ComboDropDownDoesNotWait)
{
    frmCombo& f = frmCombo::instance();
    QLineEdit code, name;
    EXPECT_FALSE(f.DropDown(QStringLiteral("SELECT SysID, SysName FROM QZ_SYS WHERE 1 = 0"), &code, &name));
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(f.DropDown(query(), &code, &name));
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.fgCode->TextMatrix(0, 0), QStringLiteral("SysID"));
    clickRow(f.fgCode, 4);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(code.text(), QStringLiteral("S04"));
    EXPECT_EQ(name.text(), QStringLiteral("系統4"));
}

// The error goes to the recording services, which keep the message instead of showing a box, so
// the modal handler is left for the pick list itself.
TEST_F(PickListTest, ComboBadQueryIsReported)
{
    frmCombo& f = frmCombo::instance();
    test::whenModalShown([&](QWidget*) { f.cmdCancel->click(); });
    QString item;
    EXPECT_FALSE(f.PickItem(QStringLiteral("SELECT nothing FROM missing"), item));
    ASSERT_EQ(services.rec.boxes.size(), 1);
    EXPECT_TRUE(services.rec.boxes[0].text.contains(QStringLiteral("FGLoad")));
}
