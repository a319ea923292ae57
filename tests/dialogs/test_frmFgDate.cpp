// The month calendar: layouts of months, titles in both year forms, picking by click and Enter,
// month arrows, leaving without a pick.
#include "dialogs/frmFgDate.h"
#include "foundation/Globals.h"
#include "platform/FlexGrid.h"
#include "platform/SystemServices.h"
#include "support/ModalHelper.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace zel;

namespace {

// Drives the month calendar through its real widgets, with clicks and keys sent to the grid, the
// month arrows and the exit button. PickDate does not return while the window is open, so a test
// first registers a callback with whenModalShown and then calls PickDate; the callback has to pick
// a day or leave. What holds only while the window is open is copied out by the callback, the rest
// is read from the grid, the labels and DATEPICKED afterwards. The fixture unloads the window and
// sets the two date globals around each test, so no test sees the month or format of another.
QPoint cellCentre(FlexGrid* g, int row, int col)
{
    // The grid's row number, in which 0 is the weekday header, has to go through modelRow before
    // the model can be asked for an index. visualRect answers in viewport coordinates.
    return g->visualRect(g->gridModel()->index(g->gridModel()->modelRow(row), col)).center();
}

void clickCell(FlexGrid* g, int row, int col)
{
    // The click goes to the viewport and not to the grid itself, because the point from cellCentre
    // is measured there.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cellCentre(g, row, col));
}

class CalendarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Tests change gDateFmt freely, so the program-wide values are kept here and put back in
        // TearDown.
        m_fmt = gDateFmt;
        m_sep = gDateSep;
        gDateFmt = QStringLiteral("YYYY/MM/DD");
        gDateSep = QStringLiteral("/");
        // With no window loaded, the first instance() in a test loads one that stands on today's
        // month; the last test of this file depends on it.
        frmFgDate::unload();
    }
    void TearDown() override
    {
        frmFgDate::unload();
        // One turn of the event loop handles what is still queued after the unload, before the old
        // formats come back.
        QTest::qWait(0);
        gDateFmt = m_fmt;
        gDateSep = m_sep;
    }
    // Shows the calendar on `date` and leaves it at once.
    frmFgDate& showOn(const QDate& date)
    {
        frmFgDate& f = frmFgDate::instance();
        // This must be registered before PickDate, which returns only after the exit button has
        // been clicked.
        test::whenModalShown([&f](QWidget*) { f.cmdExit->click(); });
        f.PickDate(date);
        return f;
    }
    QString m_fmt, m_sep;
    ScopedRecordingServices services;
};

// Month; row and column of day 1 and of the last day; week rows.
struct MonthCase
{
    int year, month;
    int firstRow, firstCol, lastRow, lastCol, weeks;
};

class CalendarLayout : public CalendarTest, public ::testing::WithParamInterface<MonthCase>
{
};

} // namespace

TEST_P(CalendarLayout, DaysStandInTheirWeekRows)
{
    const MonthCase c = GetParam();
    // The calendar is opened on day 1, so the Tag and the cells depend on the month alone.
    frmFgDate& f = showOn(QDate(c.year, c.month, 1));
    FlexGrid* g = f.fgCal;
    const int last = QDate(c.year, c.month, 1).daysInMonth();
    EXPECT_EQ(g->TextMatrix(c.firstRow, c.firstCol), QStringLiteral(" 1"));
    // One space stands before the number whether it has one digit or two: " 1", but also " 31".
    EXPECT_EQ(g->TextMatrix(c.lastRow, c.lastCol), QStringLiteral(" %1").arg(last));
    EXPECT_EQ(g->TextMatrix(0, 0), QStringLiteral("週日"));
    EXPECT_EQ(g->TextMatrix(0, 6), QStringLiteral("週六"));
    EXPECT_EQ(g->Tag(), QDate(c.year, c.month, 1).toString(QStringLiteral("yyyy/MM")));
    // Cells before day 1 are empty.
    for (int col = 0; col < c.firstCol; ++col)
        EXPECT_TRUE(g->TextMatrix(1, col).isEmpty());
    // The week rows share the height that the grid shows below its header, in whole pixels.
    const int expected = (g->height() - 2 * g->frameWidth() - g->horizontalHeader()->height()) / c.weeks * 15;
    // Rows 1 and 6 must agree even in a month of five weeks, where row 6 holds no day.
    EXPECT_EQ(g->RowHeight(1), expected);
    EXPECT_EQ(g->RowHeight(6), expected);
    // Here the multiplication comes before the division, so a column may end in a fraction of a
    // pixel: a width of 360 gives 5400 / 7 = 771, which is no multiple of 15. The row heights
    // divide first and therefore are multiples of 15.
    EXPECT_EQ(g->ColWidth(3), g->width() * 15 / 7);
}

// February 2009 starts on a Sunday and fills exactly four rows, yet its height is still shared
// among five. May 2004 starts on a Saturday: row 1 holds only day 1, rows 2 to 5 hold days 2 to
// 29, and 30 and 31 fall into row 6.
INSTANTIATE_TEST_SUITE_P(Months, CalendarLayout,
                         ::testing::Values(MonthCase{2009, 2, 1, 0, 4, 6, 5},
                                           MonthCase{2004, 5, 1, 6, 6, 1, 6},
                                           MonthCase{2003, 8, 1, 5, 6, 0, 6},
                                           MonthCase{2003, 5, 1, 4, 5, 6, 5},
                                           MonthCase{2024, 2, 1, 4, 5, 4, 5}));

TEST_F(CalendarTest, DayInTheMonthsLastRowShowsTheWholeMonth)
{
    // 27 December 2026 stands in the fifth and last row, 30 November 2026 in the fifth of five,
    // 31 May 2004 in the sixth of six: the first week stays in sight all the same.
    for (const QDate& day : {QDate(2026, 12, 27), QDate(2026, 11, 30), QDate(2004, 5, 31)}) {
        frmFgDate& f = frmFgDate::instance();
        FlexGrid* g = f.fgCal;
        int topRow = -1;
        QRect firstWeek, chosen;
        // Scroll position and cell rectangles are taken while the window is open, after a short
        // wait that lets pending layout and paint events run.
        test::whenModalShown([&](QWidget*) {
            QTest::qWait(50);
            topRow = g->TopRow();
            firstWeek = g->visualRect(g->gridModel()->index(g->gridModel()->modelRow(1), 0));
            chosen = g->visualRect(g->gridModel()->index(g->gridModel()->modelRow(g->Row()), g->Col()));
            // With ZEL_SCREENSHOT_DIR set, each pass also saves a picture such as
            // frmFgDate_20261227.png; without it no file is written.
            const QString folder = qEnvironmentVariable("ZEL_SCREENSHOT_DIR");
            if (!folder.isEmpty())
                f.grab().save(folder + QStringLiteral("/frmFgDate_") +
                              day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".png"));
            f.cmdExit->click();
        });
        f.PickDate(day);
        // Row 1 is the first week, so a top row of 1 means that selecting a day in the last week
        // has not scrolled the grid.
        EXPECT_EQ(topRow, 1) << day.toString().toStdString();
        EXPECT_GE(firstWeek.top(), 0) << day.toString().toStdString();
        EXPECT_TRUE(g->viewport()->rect().contains(chosen)) << day.toString().toStdString();
        EXPECT_EQ(g->TextMatrix(g->Row(), g->Col()), QStringLiteral(" %1").arg(day.day()));
    }
}

TEST_F(CalendarTest, TitleInWesternAndRocYears)
{
    EXPECT_EQ(showOn(QDate(2003, 5, 8)).Label1->text(), QStringLiteral("2003年 5月"));
    // The format changes after the calendar has already been shown, so the title has to follow
    // gDateFmt at each PickDate. Either spelling, CC or cc, gives the ROC year: 2003 - 1911 = 92.
    gDateFmt = QStringLiteral("CC/MM/DD");
    EXPECT_EQ(showOn(QDate(2003, 5, 8)).Label1->text(), QStringLiteral("92年 5月"));
    gDateFmt = QStringLiteral("cc/MM/DD");
    EXPECT_EQ(showOn(QDate(2003, 5, 8)).Label1->text(), QStringLiteral("92年 5月"));
}

TEST_F(CalendarTest, ClickOnADayPicksItInTheDisplayFormat)
{
    for (const char* fmt : {"YYYY/MM/DD", "CC/MM/DD"}) {
        gDateFmt = QString::fromLatin1(fmt);
        frmFgDate& f = frmFgDate::instance();
        QString label;
        test::whenModalShown([&](QWidget*) {
            // Day 1 of May 2003 is in row 1, column 4, so the cell below it is the 8th. The click
            // alone ends the dialog; the callback never presses the exit button.
            clickCell(f.fgCal, 2, 4); // 8 May 2003, a Thursday
            label = f.lblDate->text();
        });
        EXPECT_TRUE(f.PickDate(QStringLiteral("2003/05/20")));
        // The label keeps the Western year in both passes; only DATEPICKED follows the display
        // format.
        EXPECT_EQ(label, QStringLiteral("2003/05/08"));
        EXPECT_EQ(f.DATEPICKED, gDateFmt == QLatin1String("CC/MM/DD") ? QStringLiteral("92/05/08")
                                                                      : QStringLiteral("2003/05/08"));
    }
}

TEST_F(CalendarTest, EnterPicksTheSelectedDay)
{
    frmFgDate& f = frmFgDate::instance();
    test::whenModalShown([&](QWidget*) {
        // 1 May 2004 is in row 1, column 6. Down leads to row 2 of the same column, the 8th, and
        // Return picks that cell.
        QTest::keyClick(f.fgCal, Qt::Key_Down); // the arrows move the current cell
        QTest::keyClick(f.fgCal, Qt::Key_Return);
    });
    EXPECT_TRUE(f.PickDate(QDate(2004, 5, 1)));
    EXPECT_EQ(f.DATEPICKED, QStringLiteral("2004/05/08"));
}

TEST_F(CalendarTest, EmptyCellsAndTheHeaderPickNothing)
{
    frmFgDate& f = frmFgDate::instance();
    bool stillOpen = false;
    QString shown;
    test::whenModalShown([&](QWidget*) {
        clickCell(f.fgCal, 1, 0); // before 1 August 2003 (a Friday)
        clickCell(f.fgCal, 6, 3); // after 31 August (row 6, column 0)
        QHeaderView* header = f.fgCal->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(2) + 10, header->height() / 2));
        // This is asked inside the callback, because the window is closed in any case once
        // PickDate has returned.
        stillOpen = f.isVisible();
        shown = f.lblDate->text();
        f.cmdExit->click();
    });
    // Setting the marker after registering the callback is in time, since the callback runs only
    // when PickDate shows the window.
    f.DATEPICKED = QStringLiteral("unchanged");
    EXPECT_FALSE(f.PickDate(QDate(2003, 8, 15)));
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(shown, QStringLiteral("2003/8/15")); // the system's short form (zh_TW)
    EXPECT_EQ(f.DATEPICKED, QStringLiteral("unchanged"));
}

TEST_F(CalendarTest, EscLeavesWithoutAPick)
{
    frmFgDate& f = frmFgDate::instance();
    // DATEPICKED keeps an older pick when the user leaves, so only the return value of PickDate
    // tells whether a day was chosen.
    f.DATEPICKED = QStringLiteral("2001/01/01");
    test::whenModalShown([&](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    EXPECT_FALSE(f.PickDate());
    EXPECT_EQ(f.DATEPICKED, QStringLiteral("2001/01/01"));
}

TEST_F(CalendarTest, ArrowsMoveByCalendarMonths)
{
    frmFgDate& f = frmFgDate::instance();
    QStringList seen;
    test::whenModalShown([&](QWidget*) {
        // From 31 January the first step lands on 29 February, as 2024 has no 30th or 31st there.
        // The shortened day then stays: 29 March, back to 29 February, back to 29 January, and not
        // the 31st again.
        QTest::mouseClick(f.imgNext, Qt::LeftButton);
        seen << f.lblDate->text() << f.fgCal->Text();
        QTest::mouseClick(f.imgNext, Qt::LeftButton);
        QTest::mouseClick(f.imgPrev, Qt::LeftButton);
        QTest::mouseClick(f.imgPrev, Qt::LeftButton);
        seen << f.lblDate->text() << f.Label1->text();
        f.cmdExit->click();
    });
    f.PickDate(QDate(2024, 1, 31));
    EXPECT_EQ(seen, QStringList({"2024/2/29", " 29", "2024/1/29", "2024年 1月"}));

    // Without a date the calendar shows what it showed last, also a month left without a pick.
    test::whenModalShown([&](QWidget*) {
        QTest::mouseClick(f.imgNext, Qt::LeftButton); // to February
        f.cmdExit->click();
    });
    f.PickDate();
    // Return is pressed without moving, so the result shows which day the calendar opened on: 29
    // February, where the previous showing was left.
    test::whenModalShown([&](QWidget*) { QTest::keyClick(f.fgCal, Qt::Key_Return); });
    EXPECT_TRUE(f.PickDate());
    EXPECT_EQ(f.DATEPICKED, QStringLiteral("2024/02/29"));
}

TEST_F(CalendarTest, NoDateGivenFirstShowsTodayAndAWrongValueToo)
{
    const QString month = QDate::currentDate().toString(QStringLiteral("yyyy/MM"));
    EXPECT_EQ(frmFgDate::instance().fgCal->Tag(), month); // loaded on today
    // The calendar is moved to another month first, so that today's month further down cannot be a
    // leftover from loading.
    showOn(QDate(2003, 5, 8));
    frmFgDate& f = frmFgDate::instance();
    test::whenModalShown([&](QWidget*) { f.cmdExit->click(); });
    // Text that is no date leads back to today without a message box, whereas PickDate() with no
    // argument keeps the month shown last.
    EXPECT_FALSE(f.PickDate(QStringLiteral("不是日期")));
    EXPECT_EQ(f.fgCal->Tag(), month);
    EXPECT_EQ(f.fgCal->Text().trimmed().toInt(), QDate::currentDate().day());
    EXPECT_TRUE(services.rec.boxes.isEmpty());
}
