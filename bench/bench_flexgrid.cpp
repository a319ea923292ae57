// The grid under bulk loads: N rows (default 100,000; first argument) added with Redraw off,
// then fitted, sorted, saved as comma text and split into printed pages. Run by hand:
//   QT_QPA_PLATFORM=offscreen ./bench_flexgrid 500000
#include "platform/FlexGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>

// Runs the phases in a fixed order on one grid and one timer, each phase working on what the one
// before left: the save and the page split read the rows as sorted. Setup before the timer starts
// is not counted.
int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform plugin when constructed; a value
    // already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;
    zel::FlexGrid grid;
    grid.setFormatString(QStringLiteral("分店|名稱|日期|金額|備註"));
    grid.resize(800, 600);
    grid.show();

    QElapsedTimer t;
    const auto lap = [&t](const char* what) {
        // restart() returns the elapsed time and zeroes the timer, so a lap covers only the work
        // since the previous one.
        std::printf("%-34s %8lld ms\n", what, static_cast<long long>(t.restart()));
    };
    t.start();
    grid.setRedraw(false);
    for (int i = 0; i < rows; ++i) {
        // For i = 30 the date is 2024/01/03 (1 + 30 % 28) and the amount 37.5.
        grid.AddItem(QStringLiteral("S%1\t分店名稱%1\t2024/01/%2 00:00:00\t%3\t備註,\"%1\"\t")
                         .arg(i)
                         .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                         .arg(i * 1.25));
        grid.setRowData(grid.Rows() - 1, 9);
    }
    grid.setRedraw(true);
    grid.setRow(1);
    // Delivers the pending paint now, so that it falls inside this lap.
    app.processEvents();
    lap("AddItem with Redraw off, one paint");
    grid.AutoSize(0, grid.Cols() - 1);
    lap("AutoSize of every column");
    grid.Sort(zel::FlexGridModel::SortStringAscending, 1, grid.Rows() - 1, 1);
    app.processEvents();
    lap("Sort by one column");
    QTemporaryDir dir;
    grid.SaveGrid(dir.filePath(QStringLiteral("grid.csv")), zel::FlexGrid::FileCommaText);
    lap("SaveGrid as comma text");
    QImage page(794, 1123, QImage::Format_RGB32); // A4 at 96 dpi
    int pages = 0;
    for (int from = 1; from < grid.Rows(); ++pages) {
        // 15 units per pixel (1440 / 96), undone by the painter's scale; the loop ends only if
        // last is never below from.
        const int last = grid.lastRowThatFits(from, 1123.0 * 15);
        if (pages < 20) { // draw the first pages, count the rest
            page.fill(Qt::white);
            QPainter p(&page);
            p.scale(1.0 / 15, 1.0 / 15);
            grid.render(p, QRectF(0, 0, 794.0 * 15, 1123.0 * 15), from, last);
        }
        from = last + 1;
    }
    lap("Page split (20 pages drawn)");
    std::printf("%d rows, %d pages\n", grid.Rows() - 1, pages);
    return 0;
}
