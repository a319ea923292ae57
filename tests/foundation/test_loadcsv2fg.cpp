// Showing a comma-separated list file in a grid.
#include "foundation/basTableText.h"
#include "platform/FlexGrid.h"
#include "platform/SystemServices.h"
#include "platform/TextFile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zel;

// Loads a three-line comma-separated file into a FlexGrid and checks the row count, the fixed row,
// the cells and that no box was shown. With a path that leads to no file, the call must return
// false, show one box naming that path and keep the grid's row count.
TEST(LoadCSV2FG, EveryLineIsARowAndCommasInsideQuotesSplitToo)
{
    ScopedRecordingServices services;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ip.txt"));
    writeAnsiText(path, QStringLiteral("代號,名稱,IP\r\nA01,\"台北,總店\",10.0.0.1\r\nA02,高雄,10.0.0.2\r\n"));

    FlexGrid grid; // the caller sets the columns; cells beyond them are dropped
    grid.setCols(4);
    // The old row must go: three file lines give exactly three rows afterwards.
    grid.AddItem(QStringLiteral("old\trow"));
    ASSERT_TRUE(LoadCSV2FG(path, &grid, 1));
    EXPECT_EQ(grid.Rows(), 3);
    EXPECT_EQ(grid.FixedRows(), 1);
    EXPECT_EQ(grid.TextMatrix(0, 1), QStringLiteral("名稱"));
    // The comma inside the quotes splits too, so this line gives four cells, as many as the
    // columns set above.
    EXPECT_EQ(grid.TextMatrix(1, 1), QStringLiteral("\"台北"));
    EXPECT_EQ(grid.TextMatrix(1, 2), QStringLiteral("總店\""));
    EXPECT_EQ(grid.TextMatrix(2, 0), QStringLiteral("A02"));
    EXPECT_TRUE(services.rec.boxes.isEmpty());
}

TEST(LoadCSV2FG, MissingFileShowsFileNotFoundAndLeavesTheGrid)
{
    ScopedRecordingServices services;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("none.txt"));
    FlexGrid grid;
    grid.AddItem(QStringLiteral("keep\tme"));
    const int rows = grid.Rows();
    EXPECT_FALSE(LoadCSV2FG(path, &grid, 1));
    ASSERT_EQ(services.rec.boxes.size(), 1);
    EXPECT_EQ(services.rec.boxes.first().text, QStringLiteral("File Not Found:") + path);
    EXPECT_EQ(grid.Rows(), rows);
}
