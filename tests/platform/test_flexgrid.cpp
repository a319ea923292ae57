// The grid control and the status panel, on the offscreen platform.
#include "platform/AnsiCodec.h"
#include "platform/Error.h"
#include "platform/FlexGrid.h"
#include "platform/StatusPanel.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <gtest/gtest.h>

using namespace zel;

namespace {

// A grid with one fixed header row and the given columns, plus rows added line by line.
struct GridFixture
{
    FlexGrid grid;
    // The column count is set before the lines go in, since AddItem drops cells beyond the last
    // column. With no lines the grid holds just its header row.
    explicit GridFixture(int cols, const QStringList& lines = {})
    {
        grid.setCols(cols);
        for (const QString& line : lines)
            grid.AddItem(line);
    }
    // Reads the data rows of one column from top to bottom, starting below the fixed rows, so the
    // header text is never part of the list. The row count is asked at the time of the call, so it
    // can be used before and after a change.
    QStringList column(int col) const
    {
        QStringList out;
        for (int r = grid.FixedRows(); r < grid.Rows(); ++r)
            out << grid.TextMatrix(r, col);
        return out;
    }
    // Asks the view and not the grid's RowHidden, so rows folded away by the outline count as
    // hidden too. The view numbers its rows from below the header: grid row 3 with one fixed row
    // is view row 2.
    bool viewHidden(int row) const { return grid.isRowHidden(row - grid.FixedRows()); }
};

} // namespace

TEST(FlexGrid, RowsAreCountedWithTheFixedRows)
{
    GridFixture f(3);
    EXPECT_EQ(f.grid.Rows(), 1);
    EXPECT_EQ(f.grid.FixedRows(), 1);
    // Without a data row there is no current row, which the grid reports as -1. Row 0 would mean
    // the header.
    EXPECT_EQ(f.grid.Row(), -1);

    f.grid.setTextMatrix(0, 1, QStringLiteral("名稱"));
    f.grid.AddItem(QStringLiteral("A001\t台北\t12\t"));     // the loaders' lines end with a tab
    f.grid.AddItem(QStringLiteral("A002\t高雄\t7\textra")); // beyond the last column: dropped
    f.grid.AddItem(QStringLiteral("A003"));                 // missing cells stay empty

    EXPECT_EQ(f.grid.Rows(), 4);
    // Four grid rows less one fixed row leave three rows in the model.
    EXPECT_EQ(f.grid.gridModel()->rowCount(), 3); // the header row is no model row
    EXPECT_EQ(f.grid.gridModel()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("名稱"));
    EXPECT_EQ(f.grid.TextMatrix(1, 1), QStringLiteral("台北"));
    EXPECT_EQ(f.grid.TextMatrix(2, 2), QStringLiteral("7"));
    EXPECT_EQ(f.grid.TextMatrix(3, 0), QStringLiteral("A003"));
    EXPECT_EQ(f.grid.TextMatrix(3, 1), QString());
    EXPECT_EQ(f.grid.TextMatrix(9, 0), QString()); // outside the grid

    // Cutting back to the fixed rows leaves no current row; Rows 0 takes the fixed rows along.
    f.grid.setRow(2);
    // The current row set just above is one of those cut away, so this also checks that no stale
    // row number stays behind.
    f.grid.setRows(f.grid.FixedRows());
    EXPECT_EQ(f.grid.Rows(), 1);
    EXPECT_EQ(f.grid.Row(), -1);
    EXPECT_EQ(f.grid.TextMatrix(0, 1), QStringLiteral("名稱"));
    f.grid.setRows(0);
    EXPECT_EQ(f.grid.FixedRows(), 0);
    f.grid.AddItem(QStringLiteral("x\ty"));
    // With no fixed rows left, the added line is grid row 0 and a model row, so nothing is
    // subtracted here.
    EXPECT_EQ(f.grid.gridModel()->rowCount(), 1);
}

TEST(FlexGrid, AddItemAtAPositionMovesRowDataAlong)
{
    GridFixture f(2, {QStringLiteral("a\t1"), QStringLiteral("b\t2"), QStringLiteral("c\t3")});
    // The old rows all get the same mark, so that the one inserted later can be told from them by
    // having none.
    for (int r = 1; r < f.grid.Rows(); ++r)
        f.grid.setRowData(r, 9);
    // The position is a grid row, header included: "a" stays at 1, the new line takes 2, and "b"
    // moves from 2 to 3 with its cells and row data.
    f.grid.AddItem(QStringLiteral("new\t0"), 2);
    EXPECT_EQ(f.column(0), (QStringList{"a", "new", "b", "c"}));
    EXPECT_EQ(f.grid.RowData(1).toInt(), 9);
    EXPECT_FALSE(f.grid.RowData(2).isValid()); // a new row has no row data
    EXPECT_EQ(f.grid.RowData(3).toInt(), 9);
    f.grid.setRowData(2, QStringLiteral("NewStore"));
    EXPECT_EQ(f.grid.RowData(2).toString(), QStringLiteral("NewStore"));

    // With the report separators the cells split at "|".
    f.grid.setClipSeparators(QStringLiteral("|;"));
    f.grid.AddItem(QStringLiteral("日期|分店"));
    // The header and four lines fill rows 0 to 4, so the line added without a position lands in
    // row 5.
    EXPECT_EQ(f.grid.TextMatrix(5, 1), QStringLiteral("分店"));
}

TEST(FlexGrid, RemoveItemKeepsTheCurrentRowInTheGrid)
{
    GridFixture f(1, {"r1", "r2", "r3", "r4"});
    f.grid.setRow(2);
    f.grid.RemoveItem(1);
    EXPECT_EQ(f.column(0), (QStringList{"r2", "r3", "r4"}));
    // The row number stays while the contents move up beneath it: r3 was row 3 and is now row 2,
    // so the current text changes from r2 to r3.
    EXPECT_EQ(f.grid.Row(), 2);
    EXPECT_EQ(f.grid.Text(), QStringLiteral("r3"));

    f.grid.setRow(3);
    f.grid.RemoveItem(3); // the last row: the row now last becomes current
    EXPECT_EQ(f.grid.Row(), 2);
    // Grid row 2 is view row 1; the view's current cell must follow when the grid corrects its
    // row.
    EXPECT_EQ(f.grid.currentIndex().row(), 1);
    f.grid.RemoveItem(0); // removing the header row makes the next row the header
    EXPECT_EQ(f.grid.TextMatrix(0, 0), QStringLiteral("r2"));
    // r2 has become row 0 and r3 row 1, so two rows are left, header included.
    EXPECT_EQ(f.grid.Rows(), 2);
}

TEST(FlexGrid, CurrentCellTextAndItsChangeEvents)
{
    GridFixture f(3, {"a\tb\tc", "d\te\tf"});
    // The spy is connected after the lines are added and before the first setRow, so its first
    // record shows the step from no current row.
    QSignalSpy change(&f.grid, &FlexGrid::AfterRowColChange);
    f.grid.setRow(2);
    f.grid.setCol(1);
    EXPECT_EQ(f.grid.Text(), QStringLiteral("e"));
    f.grid.setText(QStringLiteral("E"));
    EXPECT_EQ(f.grid.TextMatrix(2, 1), QStringLiteral("E"));
    ASSERT_EQ(change.count(), 2);
    // The arguments are old row, old column, new row, new column. Row and column set one after the
    // other give two events, the second starting where the first ended.
    EXPECT_EQ(change[0], (QVariantList{-1, 0, 2, 0}));
    EXPECT_EQ(change[1], (QVariantList{2, 0, 2, 1}));
    EXPECT_EQ(f.grid.currentIndex(), f.grid.gridModel()->index(1, 1));

    // The user moving the view's current cell moves the grid's.
    f.grid.setCurrentIndex(f.grid.gridModel()->index(0, 2));
    EXPECT_EQ(f.grid.Row(), 1);
    EXPECT_EQ(f.grid.Col(), 2);
    EXPECT_EQ(change.count(), 3);

    // The header row can be current; the view then has no current cell.
    f.grid.setRow(0);
    EXPECT_EQ(f.grid.Row(), 0);
    // The header is no row of the model, so there is no index the view could point to.
    EXPECT_FALSE(f.grid.currentIndex().isValid());
}

TEST(FlexGrid, HundredThousandRowsWithRedrawOffEmitOneReset)
{
    GridFixture f(4);
    FlexGridModel* m = f.grid.gridModel();
    // The spies listen to the model, as the view does: what they count is the work the view is
    // given, whatever the grid does inside while Redraw is off.
    QSignalSpy resets(m, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(m, &QAbstractItemModel::rowsInserted);
    QSignalSpy aboutToInsert(m, &QAbstractItemModel::rowsAboutToBeInserted);
    QSignalSpy changed(m, &QAbstractItemModel::dataChanged);
    QSignalSpy layout(m, &QAbstractItemModel::layoutChanged);

    QElapsedTimer timer;
    timer.start();
    f.grid.setRedraw(false);
    f.grid.setRows(f.grid.FixedRows());
    for (int i = 0; i < 100000; ++i) {
        f.grid.AddItem(QStringLiteral("S%1\t店名%1\t2024/01/05 00:00:00\t%2\t").arg(i).arg(i * 1.5));
        // Rows() - 1 is the line just added. This works only because Rows counts new lines at
        // once, even while the view has not been told of them.
        f.grid.setRowData(f.grid.Rows() - 1, 9);
    }
    f.grid.setRedraw(true);
    // The current row is set after Redraw is on again, when the view has the new rows. The test
    // for two rows covers a load that brings nothing, where only the header would be left.
    if (f.grid.Rows() >= 2)
        f.grid.setRow(1);
    const qint64 ms = timer.elapsed();
    // The time is printed and not checked, so a slow machine does not fail the test.
    std::printf("[ timing ] 100000 AddItem with Redraw off and Redraw on: %lld ms\n",
                static_cast<long long>(ms));

    // Cutting the rows, adding 100000 lines and setting as many row data values must reach the
    // view as one reset. A signal for each line would make it update 100000 times.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(aboutToInsert.count(), 0);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(layout.count(), 0);
    EXPECT_EQ(f.grid.Rows(), 100001);
    EXPECT_EQ(m->rowCount(), 100000);
    // The counter starts at 0 and the data rows at 1, so the last line, S99999, is grid row
    // 100000.
    EXPECT_EQ(f.grid.TextMatrix(100000, 0), QStringLiteral("S99999"));
    EXPECT_EQ(f.grid.RowData(100000).toInt(), 9);
    EXPECT_EQ(f.grid.currentIndex().row(), 0);

    // Redraw off and on again without a change: no reset at all.
    f.grid.setRedraw(false);
    f.grid.setRedraw(true);
    EXPECT_EQ(resets.count(), 1);

    // With Redraw on, one added row is one insertion.
    f.grid.AddItem(QStringLiteral("last"));
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(resets.count(), 1);
}

TEST(FlexGrid, ColumnSettingsSurviveAReset)
{
    GridFixture f(3, {"a\tb\tc"});
    f.grid.setColWidth(0, 1500);
    f.grid.setColHidden(1, true);
    EXPECT_EQ(f.grid.columnWidth(0), 100); // 15 twips a pixel
    // The view's own state is checked beside the grid's settings, here and after the reset: the
    // grid could still know a column as hidden while the view shows it.
    EXPECT_TRUE(f.grid.isColumnHidden(1));

    f.grid.setRedraw(false);
    f.grid.AddItem(QStringLiteral("d\te\tf"));
    f.grid.setRedraw(true); // a model reset
    EXPECT_TRUE(f.grid.ColHidden(1));
    EXPECT_TRUE(f.grid.isColumnHidden(1));
    // 1500 twips at 15 a pixel are 100 pixels, in the view as before the reset; the grid still
    // gives back the twips it was set to.
    EXPECT_EQ(f.grid.columnWidth(0), 100);
    EXPECT_EQ(f.grid.ColWidth(0), 1500);
    EXPECT_EQ(f.grid.TextMatrix(2, 1), QStringLiteral("e")); // hidden, still there

    f.grid.setColHidden(1, false);
    EXPECT_FALSE(f.grid.isColumnHidden(1));
    // A column shown again must get a usable width back and not stay at zero.
    EXPECT_GT(f.grid.columnWidth(1), 0);

    // AutoSize fits the widest text, header included.
    f.grid.setTextMatrix(0, 2, QStringLiteral("a rather long caption"));
    f.grid.AutoSize(2);
    // The measure is a shorter piece of the caption, turned from pixels into twips by 15. The full
    // caption is wider in whatever font the platform has, so no exact width or margin has to be
    // known.
    EXPECT_GT(f.grid.ColWidth(2),
              f.grid.fontMetrics().horizontalAdvance(QStringLiteral("a rather long")) * 15);
}

TEST(FlexGrid, FormatStringSetsColumnsCaptionsAndAlignment)
{
    FlexGrid grid;
    // The parts between the "|" signs give the columns, so an empty part still counts: four parts,
    // four columns. A leading "^" centres and ">" aligns right; the sign itself does not show in
    // the caption, and a part without one keeps the general alignment.
    grid.setFormatString(QStringLiteral("^週日|>金額||名稱"));
    EXPECT_EQ(grid.Cols(), 4);
    EXPECT_EQ(grid.TextMatrix(0, 0), QStringLiteral("週日"));
    EXPECT_EQ(grid.TextMatrix(0, 2), QString());
    EXPECT_EQ(grid.ColAlignment(0), FlexGridModel::AlignCenter);
    EXPECT_EQ(grid.ColAlignment(1), FlexGridModel::AlignRight);
    EXPECT_EQ(grid.ColAlignment(3), FlexGridModel::AlignGeneral);
}

TEST(FlexGrid, SortOfARangeLeavesTheOtherRows)
{
    GridFixture f(2, {"z\t1", "b\t2", "B\t3", "a\t4", "A\t5"});
    // Marks the row of "b" while it is row 2; after the sort the same mark has to be found in row
    // 4.
    f.grid.setRowData(2, QStringLiteral("mark of b"));
    // Rows 2..4 (b, B, a), case-sensitive ascending text: upper case first.
    f.grid.Sort(FlexGridModel::SortStringAscending, 2, 4, 0);
    // "z" in row 1 and "A" in row 5 lie outside the range and keep their places, though a sort of
    // the whole column would have moved both.
    EXPECT_EQ(f.column(0), (QStringList{"z", "B", "a", "b", "A"}));
    EXPECT_EQ(f.grid.RowData(4).toString(), QStringLiteral("mark of b")); // row data goes along
    EXPECT_EQ(f.grid.TextMatrix(4, 1), QStringLiteral("2"));

    struct Case
    {
        FlexGridModel::SortOrder order;
        QStringList expected;
    };
    // The same four texts under each order. As text "10" comes before "100" and both before "9",
    // because characters are compared from the left; as numbers 9 < 10 < 100. The generic order
    // compares numbers by value and puts "x" above them, so descending starts with "x".
    const Case cases[] = {
        {FlexGridModel::SortStringAscending, {"10", "100", "9", "x"}},
        {FlexGridModel::SortNumericAscending, {"x", "9", "10", "100"}}, // text counts as 0
        {FlexGridModel::SortGenericDescending, {"x", "100", "10", "9"}},
        {FlexGridModel::SortStringNoCaseDescending, {"x", "9", "100", "10"}},
    };
    for (const Case& c : cases) {
        // A fresh grid for each order, so that no case starts from the result of the one before.
        GridFixture g(1, {"100", "9", "x", "10"});
        g.grid.Sort(c.order, 1, g.grid.Rows() - 1, 0);
        EXPECT_EQ(g.column(0), c.expected) << int(c.order);
    }

    // Equal keys keep their order; the second key column decides first.
    GridFixture g(2, {"a\t2", "b\t1", "c\t2", "d\t1"});
    g.grid.Sort(FlexGridModel::SortStringAscending, 1, 4, QList<int>{1});
    // The key column holds 2, 1, 2, 1 for a, b, c, d. The rows with 1 come first as b, d and those
    // with 2 follow as a, c, each pair in its old order.
    EXPECT_EQ(g.column(0), (QStringList{"b", "d", "a", "c"}));
}

TEST(FlexGrid, CollapsedOutlineNodesHideTheirRows)
{
    // Two systems (level 0) with menus (level 1) holding programs, as the menu tree builds it.
    GridFixture f(1, {"Sys1", "Menu1", "p1", "p2", "Menu2", "p3", "Sys2", "p4"});
    // A row becomes an outline node by being a subtotal with a level. The program rows get neither
    // and belong to the nearest node above them.
    const auto node = [&](int row, int level) {
        f.grid.setIsSubtotal(row, true);
        f.grid.setRowOutlineLevel(row, level);
    };
    node(1, 0);
    node(2, 1);
    node(5, 1);
    node(7, 0);
    // Collects grid row numbers, header counted, of what the view hides, so the lists below can be
    // compared with the lines the fixture was given.
    const auto hidden = [&] {
        QList<int> rows;
        for (int r = 1; r < f.grid.Rows(); ++r)
            if (f.viewHidden(r))
                rows << r;
        return rows;
    };
    EXPECT_TRUE(hidden().isEmpty());

    f.grid.setIsCollapsed(1, true);
    EXPECT_TRUE(f.grid.IsCollapsed(1));
    // Folding a node hides what follows down to the next node of the same or an outer level: from
    // Sys1 in row 1 that is rows 2 to 6, as Sys2 in row 7 is again level 0. The node's own row
    // stays.
    EXPECT_EQ(hidden(), (QList<int>{2, 3, 4, 5, 6}));

    f.grid.Outline(1); // systems open, menus folded
    EXPECT_FALSE(f.grid.IsCollapsed(1));
    EXPECT_TRUE(f.grid.IsCollapsed(2));
    // Rows 3, 4 and 6 are p1, p2 and p3 under the folded menus. p4 in row 8 hangs directly under
    // Sys2, which is open, and so stays visible.
    EXPECT_EQ(hidden(), (QList<int>{3, 4, 6}));

    // A row added under a folded menu is hidden at once; a reset keeps the folding.
    f.grid.AddItem(QStringLiteral("p2b"), 5);
    EXPECT_TRUE(f.viewHidden(5));
    f.grid.setRedraw(false);
    // Sys2 is row 8 since the insertion. It is folded while the view is not being told, so hiding
    // p4 in row 9 has to take effect with the reset.
    f.grid.setIsCollapsed(8, true);
    f.grid.setRedraw(true);
    EXPECT_EQ(hidden(), (QList<int>{3, 4, 5, 7, 9}));

    // -1 opens the nodes of every level, those folded by setIsCollapsed as well as those folded by
    // Outline.
    f.grid.Outline(-1);
    EXPECT_TRUE(hidden().isEmpty());

    // RowHidden is the program's own and independent of the outline.
    f.grid.setRowHidden(3, true);
    EXPECT_TRUE(f.grid.RowHidden(3));
    EXPECT_EQ(hidden(), (QList<int>{3}));
}

TEST(FlexGrid, ListBoxSelectionIsApartFromTheCurrentRow)
{
    GridFixture f(2, {"S1\ta", "S2\tb", "S3\tc", "S4\td"});
    f.grid.setGridSelectionMode(FlexGrid::SelectionListBox);
    f.grid.setRow(2);
    // In this mode making a row current selects nothing, so the count starts at zero although row
    // 2 is current.
    EXPECT_EQ(f.grid.SelectedRows(), 0);
    // Row 4 is selected before row 1 so that the checks below show the order: SelectedRow counts
    // through the selection from the top of the grid, not in the order of selecting.
    f.grid.setIsSelected(4, true);
    f.grid.setIsSelected(1, true);
    EXPECT_EQ(f.grid.SelectedRows(), 2);
    EXPECT_EQ(f.grid.SelectedRow(0), 1);
    EXPECT_EQ(f.grid.SelectedRow(1), 4);
    // An index past the last selected row gives -1, which cannot be mistaken for a row.
    EXPECT_EQ(f.grid.SelectedRow(2), -1);
    EXPECT_FALSE(f.grid.IsSelected(2));
    EXPECT_EQ(f.grid.Row(), 2);
    f.grid.setIsSelected(1, false);
    EXPECT_EQ(f.grid.SelectedRows(), 1);
}

TEST(FlexGrid, SaveGridQuotesFieldsThatNeedIt)
{
    // The first line has a cell with a comma and one with quotes. The second has a line break
    // inside a cell and an empty cell in the middle, which must still be written to keep the
    // columns in place.
    GridFixture f(3, {QStringLiteral("A,1\tsay \"hi\"\tplain"), QStringLiteral("two\nlines\t\t台北")});
    f.grid.setTextMatrix(0, 0, QStringLiteral("代號"));
    f.grid.setTextMatrix(0, 1, QStringLiteral("名稱"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("grid.csv"));
    f.grid.SaveGrid(path, FlexGrid::FileCommaText);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The header row is written first, and its empty third caption leaves a comma at the line's
    // end. Quotes inside a quoted field are doubled. Lines end with CR LF, while the break inside
    // the cell stays a bare LF. The bytes are compared in the ANSI encoding, so the Chinese text
    // is checked as it lies in the file.
    const QByteArray expected = ansi::encode(QStringLiteral("代號,名稱,\r\n"
                                                            "\"A,1\",\"say \"\"hi\"\"\",plain\r\n"
                                                            "\"two\nlines\",,台北\r\n"));
    EXPECT_EQ(file.readAll(), expected);

    f.grid.SaveGrid(path, FlexGrid::FileTabText);
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Tab text puts no quotes round the same cells. Splitting at LF leaves the CR of the line end
    // on the piece, and piece 1 is the first data row after the header.
    EXPECT_EQ(file.readAll().split('\n').value(1), ansi::encode(QStringLiteral("A,1\tsay \"hi\"\tplain\r")));

    // SaveGrid creates no folders: a path into a folder that does not exist ends in an error the
    // caller can catch.
    EXPECT_THROW(f.grid.SaveGrid(dir.filePath(QStringLiteral("missing/grid.csv")), FlexGrid::FileCommaText),
                 zel::Error);
}

TEST(FlexGrid, CommaTextFieldQuotesOnlyWhatNeedsIt)
{
    // A comma, a quote, a CR or an LF causes quoting; outer spaces, an apostrophe or an empty
    // field do not. The field 5" has its quote doubled and is then enclosed, which gives "5""".
    const std::pair<QString, QString> cases[] = {
        {"plain", "plain"},   {"", ""},
        {" x ", " x "},       {"a,b", "\"a,b\""},
        {"5\"", "\"5\"\"\""}, {"a\rb", "\"a\rb\""},
        {"a\nb", "\"a\nb\""}, {"it's", "it's"},
    };
    for (const auto& [field, written] : cases)
        EXPECT_EQ(commaTextField(field), written) << field.toStdString();
}

TEST(FlexGrid, EditableOffRefusesEdits)
{
    GridFixture f(3, {"1\told\tx", "2\tnew\ty"});
    f.grid.setFixedCols(1);
    f.grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.grid));
    f.grid.setRow(1);
    f.grid.setCol(1);
    // View index (0, 1) is grid cell (1, 1), the current cell holding "old".
    const QModelIndex cell = f.grid.gridModel()->index(0, 1);

    f.grid.setEditable(FlexGrid::EditNone);
    // Row 2 holds "new" in the current column, so an item view's usual keyboard search for N would
    // make it current. The grid must neither open an editor nor search.
    QTest::keyClick(&f.grid, Qt::Key_N);
    EXPECT_EQ(f.grid.findChild<QLineEdit*>(), nullptr);
    EXPECT_FALSE(f.grid.gridModel()->flags(cell) & Qt::ItemIsEditable);
    EXPECT_EQ(f.grid.TextMatrix(1, 1), QStringLiteral("old"));
    EXPECT_EQ(f.grid.Row(), 1) << "a typed letter searches no row";

    // Editable: the fixed column still refuses.
    f.grid.setEditable(FlexGrid::EditKbd);
    EXPECT_FALSE(f.grid.gridModel()->flags(f.grid.gridModel()->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(f.grid.gridModel()->flags(cell) & Qt::ItemIsEditable);

    // BeforeEdit can keep the cell closed.
    bool refuse = true;
    QObject::connect(&f.grid, &FlexGrid::BeforeEdit, [&](int, int, bool* cancel) { *cancel = refuse; });
    // The cell is editable by its flags here, so if no editor opens it is the handler's doing.
    QTest::keyClick(&f.grid, Qt::Key_N);
    EXPECT_EQ(f.grid.findChild<QLineEdit*>(), nullptr);
}

TEST(FlexGrid, ValidateEditSeesTheTypedTextAndCanRefuseOrChangeIt)
{
    GridFixture f(2, {"1\told"});
    f.grid.setEditable(FlexGrid::EditKbd);
    f.grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.grid));
    f.grid.setRow(1);
    f.grid.setCol(1);

    QStringList seen;
    bool refuse = true;
    // The handler runs before the text is stored: the cell still gives the old value while
    // EditText gives what was typed. It changes the text on every call, and since refuse is
    // captured by reference the same handler first refuses and later accepts.
    QObject::connect(&f.grid, &FlexGrid::ValidateEdit, [&](int row, int col, bool* cancel) {
        seen << f.grid.TextMatrix(row, col) + QLatin1Char('>') + f.grid.EditText();
        f.grid.setEditText(f.grid.EditText().toUpper());
        *cancel = refuse;
    });
    QSignalSpy after(&f.grid, &FlexGrid::AfterEdit);

    QTest::keyClick(&f.grid, Qt::Key_A, Qt::NoModifier); // opens the editor with "a"
    auto* editor = f.grid.findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "bc");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the delegate commits through a queued call
    // The key that opened the editor supplied the "a" and the old text was replaced, so the full
    // typed text is "abc" and not "oldabc".
    EXPECT_EQ(seen, QStringList{"old>abc"});
    EXPECT_EQ(f.grid.TextMatrix(1, 1), QStringLiteral("old")); // refused
    EXPECT_EQ(after.count(), 0);
    ASSERT_EQ(f.grid.findChild<QLineEdit*>(), editor); // still editing
    // The handler's change reaches the open editor even when the edit is refused, so the user goes
    // on from the changed text.
    EXPECT_EQ(editor->text(), QStringLiteral("ABC"));

    refuse = false;
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.grid.TextMatrix(1, 1), QStringLiteral("ABC")); // the handler's text is stored
    ASSERT_EQ(after.count(), 1);
    // AfterEdit carries the grid row and column, and is raised once although Enter was pressed
    // twice, as the refused attempt raises none.
    EXPECT_EQ(after[0], (QVariantList{1, 1}));
}

TEST(FlexGrid, KeysReachTheFormsWithThePlatformsCodes)
{
    GridFixture f(1, {"a", "b"});
    f.grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.grid));
    f.grid.setRow(1);
    QList<int> codes;
    // The key code is passed by pointer so that the handler can change it; a code set to 0 counts
    // as handled and the grid does nothing more with the key.
    QObject::connect(&f.grid, &FlexGrid::KeyDown, [&](int* code, int) {
        codes << *code;
        if (*code == 40)
            *code = 0; // swallowed: the current row stays
    });
    QTest::keyClick(&f.grid, Qt::Key_Return);
    QTest::keyClick(&f.grid, Qt::Key_Down);
    // Return arrives as 13 and Down as 40, not as Qt's much larger key values, so handlers can
    // compare with the platform's numbers.
    EXPECT_EQ(codes, (QList<int>{13, 40}));
    EXPECT_EQ(f.grid.Row(), 1);

    // KeyPress may give another character: upper case typed into the cell editor.
    QList<int> chars;
    QObject::connect(&f.grid, &FlexGrid::KeyPress, [&](int* ascii) {
        // The character is noted before it is changed, so chars holds the 'q' that was typed. 'q'
        // is 113, and 113 - 32 = 81 is 'Q'.
        chars << *ascii;
        if (*ascii >= 'a' && *ascii <= 'z')
            *ascii -= 32;
    });
    f.grid.setEditable(FlexGrid::EditKbd);
    QTest::keyClick(&f.grid, Qt::Key_Q, Qt::NoModifier);
    EXPECT_EQ(chars, QList<int>{'q'});
    auto* editor = f.grid.findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // The editor opens with the handler's character and not the typed one, so KeyPress has to be
    // raised before the editor gets its first text.
    EXPECT_EQ(editor->text(), QStringLiteral("Q"));
}

TEST(FlexGrid, KeysMoveTheCursorOverTheScrollableColumnsOnlyAndEditorKeysStayTheEditors)
{
    GridFixture f(5, {"1\ta\tx\ty\tz", "2\tb\tx\ty\tz", "3\tc\tx\ty\tz"});
    // Columns 0 and 1 are fixed and 3 is hidden below, so the cursor can stop only at columns 2
    // and 4.
    f.grid.setFixedCols(2);
    f.grid.setColHidden(3, true);
    f.grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.grid));
    const auto at = [&] { return QStringLiteral("%1,%2").arg(f.grid.Row()).arg(f.grid.Col()); };
    struct Step
    {
        int key;
        Qt::KeyboardModifiers mods;
        const char* expected;
    };
    // From row 1, column 2: Tab skips the hidden column and wraps past the fixed ones; Shift+Tab
    // goes back over them to the row before; Left and Home stop at the first scrollable column.
    f.grid.setRow(1);
    f.grid.setCol(2);
    const Step steps[] = {
        {Qt::Key_Tab, Qt::NoModifier, "1,4"},        {Qt::Key_Tab, Qt::NoModifier, "2,2"},
        {Qt::Key_Backtab, Qt::ShiftModifier, "1,4"}, {Qt::Key_Left, Qt::NoModifier, "1,2"},
        {Qt::Key_Left, Qt::NoModifier, "1,2"},       {Qt::Key_End, Qt::NoModifier, "1,4"},
        {Qt::Key_Home, Qt::NoModifier, "1,2"},
    };
    // The steps build on each other: each key starts from the cell the one before left, so a wrong
    // stop shows in the later steps too.
    for (const Step& s : steps) {
        QTest::keyClick(&f.grid, Qt::Key(s.key), s.mods);
        EXPECT_EQ(at(), QString::fromLatin1(s.expected)) << "after key " << s.key;
    }

    // Keys typed into the cell editor are the editor's: Enter ends the edit and raises no key
    // event of the grid.
    QList<int> raised;
    QObject::connect(&f.grid, &FlexGrid::KeyDown, [&](int* code, int) { raised << *code; });
    QObject::connect(&f.grid, &FlexGrid::KeyPress, [&](int* ascii) { raised << *ascii; });
    f.grid.setEditable(FlexGrid::EditKbd);
    QTest::keyClick(&f.grid, Qt::Key_F2);
    auto* editor = f.grid.findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // F2 was pressed in the grid and may raise the grid's own KeyDown. The list is emptied so that
    // it shows only what the editor's keys cause.
    raised.clear();
    QTest::keyClicks(editor, "q");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_TRUE(raised.isEmpty());
    // The cell held "x". The result is "q" and not "xq", so typing after F2 replaces the old text.
    EXPECT_EQ(f.grid.TextMatrix(1, 2), QStringLiteral("q"));
    // Enter closes the editor but does not move the current cell on to another one.
    EXPECT_EQ(at(), QStringLiteral("1,2"));
}

TEST(FlexGrid, ColumnFormatShapesTheShownTextOnly)
{
    GridFixture f(2, {"2024-01-05 13:04:09\t1234567.5"});
    // MM stands for two things here: the month in the date part and the minutes after HH. The
    // cell's 01 and 04 differ, so a mix-up would show.
    f.grid.setColFormat(0, QStringLiteral("YYYY/MM/DD HH:MM:SS"));
    f.grid.setColFormat(1, QStringLiteral("#,##0.00"));
    const FlexGridModel* m = f.grid.gridModel();
    EXPECT_EQ(m->data(m->index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("2024/01/05 13:04:09"));
    EXPECT_EQ(m->data(m->index(0, 1), Qt::DisplayRole).toString(), QStringLiteral("1,234,567.50"));
    // The grid gives back the stored text without separators or added zeros, so code that
    // calculates with the cell is not affected by its format.
    EXPECT_EQ(f.grid.TextMatrix(1, 1), QStringLiteral("1234567.5"));

    // "%" multiplies by 100, so 0.256 becomes 25.6%. "nn" is minutes, format letters may be of
    // either case, and parts the format does not name, such as the seconds, are left out. Text
    // that is no number or date for its format comes back unchanged.
    const std::tuple<QString, QString, QString> cases[] = {
        {"2024/03/09", "YYYY/MM/DD", "2024/03/09"},
        {"2024/03/09 08:05:00", "yyyy-mm-dd hh:nn", "2024-03-09 08:05"},
        {"0.256", "0.0%", "25.6%"},
        {"-1234", "#,##0", "-1,234"},
        {"12", "0.00", "12.00"},
        {"abc", "#,##0", "abc"},
        {"not a date", "YYYY/MM/DD", "not a date"},
    };
    for (const auto& [text, format, shown] : cases)
        EXPECT_EQ(formatCellText(text, format), shown) << text.toStdString() << " " << format.toStdString();
}

TEST(FlexGrid, RenderDrawsTheHeaderAndTheShownRows)
{
    GridFixture f(2, {"a\tb", "c\td", "e\tf"});
    f.grid.setColWidth(0, 1500);
    f.grid.setColWidth(1, 1500);
    f.grid.setRowHidden(2, true);
    // 400 by 300 pixels are 6000 by 4500 twips at 15 a pixel, the rectangle given to render. The
    // two columns together take 3000 twips, or 200 pixels, so the right half stays empty.
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.scale(1.0 / 15, 1.0 / 15); // twips onto pixels
    // The last two arguments are the first and last data row to draw, and the height used comes
    // back in twips. The header is drawn on top without being asked for, as a page needs it.
    const double height = f.grid.render(p, QRectF(0, 0, 6000, 4500), 1, 3);
    p.end();
    const int header = f.grid.rowHeightTwips(0);
    const int row = f.grid.rowHeightTwips(1);
    EXPECT_DOUBLE_EQ(height, header + 2 * row);            // the hidden row takes no room
    EXPECT_NE(image.pixel(5, 2), QColor(Qt::white).rgb()); // the header's shade
    // x = 300 is to the right of the last column, which ends at pixel 200, so nothing may be
    // painted there.
    EXPECT_EQ(image.pixel(300, 200), QColor(Qt::white).rgb());

    // Page splitting: one data row fits below the header, and a page always takes one row.
    EXPECT_EQ(f.grid.lastRowThatFits(1, header + row + 1), 1);
    // Not even the header fits in one twip, yet the first row is returned. A caller that goes on
    // with the row after the result therefore always moves forward.
    EXPECT_EQ(f.grid.lastRowThatFits(1, 1), 1);
    EXPECT_EQ(f.grid.lastRowThatFits(1, 100000), 3);
}

TEST(StatusPanel, CaptionAndFloodBar)
{
    StatusPanel panel;
    panel.resize(200, 30);
    panel.setCaption(QStringLiteral("資料轉入完成"));
    panel.setFloodPercent(150);
    // Values outside 0 to 100 are brought to the nearer limit when set, so 150 reads back as 100
    // and -5 below as 0.
    EXPECT_EQ(panel.FloodPercent(), 100);
    const QImage full = panel.grab().toImage();
    // The pixel at x = 190 of 200 is near the right end, so it has the bar's colour only when the
    // bar is almost full.
    EXPECT_EQ(QColor(full.pixel(190, 15)), panel.FloodColor());

    panel.setFloodPercent(0);
    EXPECT_EQ(panel.Caption(), QStringLiteral("資料轉入完成")); // the text stays
    const QImage empty = panel.grab().toImage();
    EXPECT_NE(QColor(empty.pixel(190, 15)), panel.FloodColor());
    panel.setFloodPercent(-5);
    EXPECT_EQ(panel.FloodPercent(), 0);
}

TEST(FlexGrid, HeaderClicksSortAndDragsMoveColumns)
{
    GridFixture f(3, {"b\t2\tx", "c\t10\ty", "a\t9\tz"});
    f.grid.setColWidth(0, 3000);
    f.grid.resize(640, 200); // every column in view, so that a click does not scroll
    f.grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.grid));
    QHeaderView* header = f.grid.horizontalHeader();
    QSignalSpy sorted(&f.grid, &FlexGrid::AfterSort);
    QSignalSpy clicks(&f.grid, &FlexGrid::Click);
    const QPoint col1(header->sectionViewportPosition(1) + 5, header->height() / 2);

    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, col1); // no sorting by default
    EXPECT_EQ(f.column(1), (QStringList{"2", "10", "9"}));
    // A header click is reported like a click on grid row 0, so a Click handler can tell it from
    // one on a data row.
    EXPECT_EQ(f.grid.MouseRow(), 0);
    EXPECT_EQ(f.grid.MouseCol(), 1);
    EXPECT_EQ(clicks.count(), 1);

    f.grid.setExplorerBarSort(true);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, col1);
    EXPECT_EQ(f.column(1), (QStringList{"2", "9", "10"})); // numbers as numbers
    // A second click on the same column turns the order round.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, col1);
    EXPECT_EQ(f.column(1), (QStringList{"10", "9", "2"}));
    ASSERT_EQ(sorted.count(), 2);
    // The arguments are the column and the order used. The click before sorting was switched on
    // left no record, so two are counted.
    EXPECT_EQ(sorted[1], (QVariantList{1, int(FlexGridModel::SortGenericDescending)}));

    // A moved header moves the column: cells, width and header text go along.
    f.grid.setTextMatrix(0, 0, QStringLiteral("代號"));
    f.grid.setExplorerBarMove(true);
    QSignalSpy moved(&f.grid, &FlexGrid::AfterMoveColumn);
    // Moving the header section stands in for the user's drag. Column 0 goes to place 2, and
    // columns 1 and 2 move one to the left.
    header->moveSection(0, 2);
    EXPECT_EQ(f.grid.TextMatrix(0, 2), QStringLiteral("代號"));
    // The rows are still in descending order of the numbers, 10, 9, 2, which belong to c, a, b.
    EXPECT_EQ(f.column(2), (QStringList{"c", "a", "b"}));
    EXPECT_EQ(f.column(0), (QStringList{"10", "9", "2"}));
    EXPECT_EQ(f.grid.ColWidth(2), 3000);
    // The grid moves its own columns and puts the header's sections back in order. If the header
    // kept its move as well, the column would be shown moved twice.
    EXPECT_EQ(header->logicalIndex(2), 2); // the header keeps its own order
    // Putting the sections back moves the header again, and that must not raise a second event.
    EXPECT_EQ(moved.count(), 1);
}

TEST(FlexGrid, LayoutFileRestoresContentsAndLayout)
{
    // The last cell of the second line has a line break and a backslash in it. Both have to come
    // back as part of that cell and not as a new row or another character.
    GridFixture f(3, {QStringLiteral("Sys\t\tZEL"), QStringLiteral("tab\there\tline\nbreak\\x"), "p\tq\tr"});
    f.grid.setTextMatrix(0, 0, QStringLiteral("選單"));
    f.grid.setColWidth(1, 2250);
    f.grid.setColHidden(2, true);
    f.grid.setColFormat(1, QStringLiteral("#,##0"));
    f.grid.setIsSubtotal(1, true);
    f.grid.setIsCollapsed(1, true);
    f.grid.setRowData(2, QStringLiteral("D:\\ZEL\\EXE\\A.EXE"));
    f.grid.setRowData(3, 9);
    // The range runs from (3, 0) to (3, 1), so column 2 of the same row has no colour of its own,
    // which the check after loading relies on.
    f.grid.setCellForeColor(3, 0, 3, 1, QColor(255, 0, 0));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("FgZEL.Ptmp"));
    f.grid.SaveGrid(path, FlexGrid::FileAll);

    // The new grid is given no columns, so the counts and settings checked below can come only
    // from the file.
    FlexGrid g;
    g.LoadGrid(path);
    EXPECT_EQ(g.Rows(), 4);
    EXPECT_EQ(g.Cols(), 3);
    EXPECT_EQ(g.TextMatrix(0, 0), QStringLiteral("選單"));
    EXPECT_EQ(g.TextMatrix(2, 0), QStringLiteral("tab"));
    EXPECT_EQ(g.TextMatrix(2, 2), QStringLiteral("line\nbreak\\x"));
    EXPECT_EQ(g.ColWidth(1), 2250);
    EXPECT_TRUE(g.isColumnHidden(2));
    EXPECT_EQ(g.ColFormat(1), QStringLiteral("#,##0"));
    EXPECT_TRUE(g.IsCollapsed(1));
    EXPECT_TRUE(g.isRowHidden(1)); // grid row 2, under the folded node
    EXPECT_EQ(g.RowData(2).toString(), QStringLiteral("D:\\ZEL\\EXE\\A.EXE"));
    // Row data keeps its type: the number comes back as a number, while row 2 has text.
    EXPECT_EQ(g.RowData(3), QVariant(9));
    EXPECT_EQ(g.CellForeColor(3, 1), QColor(255, 0, 0));
    EXPECT_FALSE(g.CellForeColor(3, 2).isValid());

    // Comma text is no layout file: refused, the grid unchanged.
    f.grid.SaveGrid(path, FlexGrid::FileCommaText);
    EXPECT_THROW(g.LoadGrid(path), zel::Error);
    EXPECT_EQ(g.Rows(), 4);
}

TEST(FlexGrid, ClicksMoveTheCurrentRowBeforeTheClickEvent)
{
    GridFixture f(2, {"a\t1", "b\t2", "c\t3"});
    f.grid.setGridSelectionMode(FlexGrid::SelectionByRow);
    f.grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.grid));
    QList<int> rowsAtClick;
    // Notes the current row and the row under the mouse at the moment of the event. A list of
    // exactly {2, 2} shows that both were already up to date and that one click raised one event.
    QObject::connect(&f.grid, &FlexGrid::Click, [&] { rowsAtClick << f.grid.Row() << f.grid.MouseRow(); });
    QSignalSpy doubles(&f.grid, &FlexGrid::DblClick);
    const QRect cell = f.grid.visualRect(f.grid.gridModel()->index(1, 1));
    QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(rowsAtClick, (QList<int>{2, 2}));
    EXPECT_TRUE(f.grid.IsSelected(2));
    QTest::mouseDClick(f.grid.viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(doubles.count(), 1);
}

TEST(FlexGrid, RowReplacedWhileRedrawIsOffReachesTheViewOnce)
{
    // The one-row refresh after a save: the current row is removed and its new lines inserted
    // in its place while Redraw is off; the view sees the result with one reset.
    QStringList lines;
    for (int i = 1; i <= 9; ++i)
        lines << QStringLiteral("r%1\told").arg(i);
    GridFixture f(2, lines);
    f.grid.setRow(5);
    QSignalSpy resets(f.grid.gridModel(), &QAbstractItemModel::modelReset);
    QSignalSpy removed(f.grid.gridModel(), &QAbstractItemModel::rowsRemoved);

    f.grid.setRedraw(false);
    // The position is kept before the removal, because RemoveItem and the lines after it work on
    // the current row.
    const int at = f.grid.Row();
    f.grid.RemoveItem(at);
    f.grid.AddItem(QStringLiteral("r5\tnew"), at);
    f.grid.AddItem(QStringLiteral("r5b\tnew"), at + 1);
    // The view does not have this row yet. The number is kept by the grid and reaches the view's
    // current cell when Redraw is turned on.
    f.grid.setRow(at + 1);
    EXPECT_EQ(f.grid.gridModel()->rowCount(), 9); // the view still has the old count
    f.grid.setRedraw(true);

    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(removed.count(), 0);
    // The header and nine rows make 10; one removed and two added make 11. The two new lines take
    // rows 5 and 6, so r6 moves to row 7.
    EXPECT_EQ(f.grid.Rows(), 11);
    EXPECT_EQ(f.column(1).count(QStringLiteral("new")), 2);
    EXPECT_EQ(f.grid.TextMatrix(7, 0), QStringLiteral("r6"));
    EXPECT_EQ(f.grid.Row(), 6);
    EXPECT_EQ(f.grid.currentIndex(), f.grid.gridModel()->index(5, 0));
}

TEST(FlexGrid, CopyGivesTheSelectedRangeAsText)
{
    GridFixture f(4, {"a1\tb1\tc1\td1", "a2\tb2\tc2\td2", "a3\tb3\tc3\td3", "a4\tb4\tc4\td4"});
    f.grid.resize(640, 300);
    f.grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.grid));
    f.grid.setColHidden(2, true);
    f.grid.setRowHidden(3, true);
    // Gives the middle of a grid cell in view coordinates; the view's rows start below the header,
    // hence row - 1. It is worked out at each call, after rows and columns have been hidden.
    auto cell = [&](int row, int col) { return f.grid.visualRect(f.grid.gridModel()->index(row - 1, col)).center(); };
    // Known text is put on the clipboard first. If Ctrl+C copies nothing, "before" comes back
    // instead of the result of an earlier copy.
    auto copied = [&] {
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::keyClick(&f.grid, Qt::Key_C, Qt::ControlModifier);
        return QGuiApplication::clipboard()->text();
    };

    // A range dragged from (1, 0) to (4, 3): the hidden column and row are left out.
    QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, {}, cell(1, 0));
    // The plain click sets one corner of the range and the Shift click the opposite one.
    QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, Qt::ShiftModifier, cell(4, 3));
    EXPECT_EQ(f.grid.Clip(), QStringLiteral("a1\tb1\td1\na2\tb2\td2\na4\tb4\td4"));
    EXPECT_EQ(copied(), f.grid.Clip());
    f.grid.setClipSeparators(QStringLiteral("|;"));
    // The first separator goes between cells and the second between rows, with none after the last
    // row.
    EXPECT_EQ(f.grid.Clip(), QStringLiteral("a1|b1|d1;a2|b2|d2;a4|b4|d4"));
    f.grid.setClipSeparators(QString());

    // Whole rows of a list-box grid; the current cell alone when nothing is selected.
    f.grid.setGridSelectionMode(FlexGrid::SelectionListBox);
    f.grid.setIsSelected(2, true);
    f.grid.setIsSelected(4, true);
    EXPECT_EQ(copied(), QStringLiteral("a2\tb2\td2\na4\tb4\td4"));
    f.grid.setIsSelected(2, false);
    f.grid.setIsSelected(4, false);
    f.grid.setRow(2);
    f.grid.setCol(1);
    // With both rows deselected again, the copy falls back to cell (2, 1) and not to its whole
    // row.
    EXPECT_EQ(copied(), QStringLiteral("b2"));

    // A form's KeyDown handler that takes Ctrl+C leaves the clipboard alone.
    QObject::connect(&f.grid, &FlexGrid::KeyDown, &f.grid, [](int* keyCode, int shift) {
        // Shift value 2 is Ctrl alone. Setting the code to 0 keeps the grid from doing its own
        // copy.
        if (*keyCode == 'C' && shift == 2)
            *keyCode = 0;
    });
    EXPECT_EQ(copied(), QStringLiteral("before"));
}

TEST(FlexGrid, SelectedColumnsFollowTheirDrag)
{
    GridFixture f(4, {"1\t2\t3\t4", "5\t6\t7\t8"});
    // Captions A to D name the columns, so that a column can be recognised after the drag has
    // changed its number.
    for (int c = 0; c < 4; ++c)
        f.grid.setTextMatrix(0, c, QString(QChar('A' + c)));
    f.grid.resize(640, 200);
    f.grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.grid));
    f.grid.setGridSelectionMode(FlexGrid::SelectionByColumn);
    f.grid.setExplorerBarMove(true);
    QHeaderView* header = f.grid.horizontalHeader();
    auto headerAt = [&](int col) { return QPoint(header->sectionViewportPosition(col) + 5, header->height() / 2); };

    EXPECT_TRUE(f.grid.SelectedCols().isEmpty());
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, headerAt(3));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::ControlModifier, headerAt(1));
    // Column 3 was clicked first, yet the list comes in column order.
    EXPECT_EQ(f.grid.SelectedCols(), (QList<int>{1, 3}));

    header->moveSection(3, 0); // D dragged to the front
    QStringList picked;
    for (int c : f.grid.SelectedCols())
        picked << f.grid.TextMatrix(0, c);
    // The drag gives the order D, A, B, C, so the selected columns are now 0 and 2. A selection
    // kept by number would still say 1 and 3 and pick A and C.
    EXPECT_EQ(picked, (QStringList{"D", "B"}));
}
