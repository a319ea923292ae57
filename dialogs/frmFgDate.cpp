/*
 * Draws one month as a grid of days and returns the day the user picks. DoCalendar lays out the
 * month, and two texts carry the state between events: the grid's tag holds the year and month
 * from which a picked cell is completed, and lblDate holds the date from which the arrows step. A
 * pick stores its text in m_pickMark and hides the window, which ends the exec() in PickDate; an
 * empty mark means that nothing was picked.
 */
#include "dialogs/frmFgDate.h"

#include "dialogs/FormGeometry.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "platform/FlexGrid.h"
#include "platform/SystemLocale.h"

#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

namespace zel {

namespace {

// The colours are written 0x00BBGGRR with red in the lowest byte: 0x0000FFFF is green plus red,
// which gives yellow.
constexpr unsigned kBlue = 0x00FF0000;
constexpr unsigned kYellow = 0x0000FFFF;
constexpr unsigned kMagenta = 0x00FF00FF;
constexpr unsigned kLightCyan = 0x00FFFF80;

// The arrow pictures: a yellow triangle pointing left or right.
QPixmap arrowPixmap(bool right)
{
    QPixmap pm(40, 38);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255), 2));
    p.setBrush(form::vbColor(kYellow));
    const QPointF leftArrow[] = {{32, 5}, {32, 33}, {6, 19}};
    const QPointF rightArrow[] = {{8, 5}, {8, 33}, {34, 19}};
    p.drawPolygon(right ? rightArrow : leftArrow, 3);
    return pm;
}

QLabel* picture(QWidget* parent, const char* name, bool right)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setScaledContents(true);
    l->setPixmap(arrowPixmap(right));
    l->setCursor(Qt::PointingHandCursor);
    return l;
}

} // namespace

frmFgDate::frmFgDate()
{
    using namespace form;
    setObjectName(QStringLiteral("frmFgDate"));
    setWindowTitle(QStringLiteral("選取日期"));
    setFixedDialog(this, 7050, 5070);
    setModal(true);
    setBackColor(this, vbColor(kBlue));

    imgPrev = picture(this, "imgPrev", false);
    place(imgPrev, 60, 0, 600, 570);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setFont(makeFont(QStringLiteral("Tahoma"), 18, true));
    setForeColor(Label1, vbColor(kYellow));
    place(Label1, 690, 30, 2730, 465);
    imgNext = picture(this, "imgNext", true);
    place(imgNext, 3420, 0, 600, 570);
    lblDate = new QLabel(this);
    lblDate->setObjectName(QStringLiteral("lblDate"));
    lblDate->setAlignment(Qt::AlignCenter);
    lblDate->setFont(makeFont(QStringLiteral("Tahoma"), 12));
    setBackColor(lblDate, vbColor(kLightCyan));
    setForeColor(lblDate, vbColor(kMagenta));
    place(lblDate, 4050, 210, 2100, 345);
    cmdExit = new QPushButton(QStringLiteral("離開"), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    cmdExit->setAutoDefault(false);
    place(cmdExit, 6150, 60, 885, 525);
    fgCal = new FlexGrid(this);
    fgCal->setObjectName(QStringLiteral("fgCal"));
    place(fgCal, 30, 570, 6975, 4455);
    // Five or six week rows fill the visible height: no scroll bars, and the month never scrolls
    // to bring its selected day into view (the rows' twips round to a few pixels more than the
    // grid shows, which scrolled a day in the last row one whole row down, out of the first week).
    fgCal->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fgCal->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fgCal->setAutoScroll(false);
    fgCal->setFontSize(14);
    fgCal->setFixedRows(1);
    fgCal->setCols(7);
    // A heading row and six weeks, the most a month can need: 31 days starting on a Saturday reach
    // cell 6 + 31 = 37, in the sixth week.
    fgCal->setRows(7);

    // A QLabel has no clicked signal, so eventFilter watches the two arrows for mouse releases.
    for (QLabel* img : {imgPrev, imgNext})
        img->installEventFilter(this);
    connect(fgCal, &FlexGrid::Click, this, &frmFgDate::fgCal_Click);
    connect(fgCal, &FlexGrid::KeyDown, this, &frmFgDate::fgCal_KeyDown);
    connect(cmdExit, &QPushButton::clicked, this, &frmFgDate::cmdExit_Click);

    // Comes last because DoCalendar writes to the labels and works out row heights from the size
    // given to fgCal above.
    DoCalendar(QDate::currentDate());
}

bool frmFgDate::PickDate(const QVariant& pvDate)
{
    try {
        // Forgets the pick of an earlier call; otherwise leaving with cmdExit would return that
        // date again.
        m_pickMark.clear();
        if (pvDate.isValid()) {
            const QDateTime given = toDateValue(pvDate);
            DoCalendar(given.isValid() ? given.date() : QDate::currentDate());
        }
        // Guards against the window being unloaded during exec(); m_pickMark is read after this
        // test.
        QPointer<frmFgDate> self(this);
        exec();
        if (!self || m_pickMark.isEmpty())
            return false;
        // The mark is year/month/day text and is converted to the display format here. When
        // nothing is picked, DATEPICKED keeps its earlier value.
        DATEPICKED = DBDateDisp(toDateValue(m_pickMark), gDateFmt);
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("frmFgDate_PickDate"));
        return false;
    }
}

void frmFgDate::DoCalendar(const QDate& date)
{
    try {
        const int d = date.day();
        lblDate->setText(locale::shortDate(date));
        const QDate first(date.year(), date.month(), 1);
        // Counting the days to the first of the next month gives the month's length, leap years
        // included: 1 February to 1 March 2024 is 29.
        const int dayCount = int(first.daysTo(first.addMonths(1)));
        // Qt numbers Monday 1 to Sunday 7; the remainder turns Sunday into 0 so that it falls in
        // the first column.
        const int c0 = first.dayOfWeek() % 7; // Sunday 0 .. Saturday 6

        fgCal->Clear();
        static const char* const kDays[] = {"週日", "週一", "週二", "週三", "週四", "週五", "週六"};
        for (int c = 0; c < 7; ++c) {
            fgCal->setTextMatrix(0, c, QString::fromUtf8(kDays[c]));
            fgCal->setColAlignment(c, FlexGridModel::AlignCenter);
            fgCal->setFixedAlignment(c, FlexGridModel::AlignCenter);
        }
        // pickCurrentCell puts this in front of the day number, so it must name the month being
        // drawn.
        fgCal->setTag(date.toString(QStringLiteral("yyyy/MM")));

        int dayRow = 1, dayCol = 0, lastRow = 1;
        for (int k = 1; k <= dayCount; ++k) {
            // The c0 blank cells before day 1 shift the count. In a month that starts on a
            // Wednesday (c0 = 3), day 1 is in row 1, column 3, and day 5 gives 7, which is row 2,
            // column 0.
            const int row = 1 + (c0 + k - 1) / 7;
            const int col = (c0 + k - 1) % 7;
            fgCal->setTextMatrix(row, col, QLatin1Char(' ') + QString::number(k));
            if (k == d) {
                dayRow = row;
                dayCol = col;
            }
            lastRow = row;
        }
        // A 28-day February that starts on a Sunday fills four rows but is still laid out for
        // five.
        const int weeks = lastRow == 6 ? 6 : 5;

        // A gDateFmt starting with C or c shows the year less 1911, so 2024 appears as 113. This
        // affects the heading alone; the tag keeps the full year.
        const int year = gDateFmt.left(1).toUpper() == QLatin1String("C") ? date.year() - 1911 : date.year();
        Label1->setText(QString::number(year) + QStringLiteral("年 ") + QString::number(date.month()) +
                        QStringLiteral("月"));

        // The week rows share the height that the grid shows below its header (inside its
        // border), in whole pixels, so that all W rows are in sight at once.
        const int shownPx = fgCal->height() - 2 * fgCal->frameWidth() - fgCal->horizontalHeader()->height();
        // The division rounds down, so the rows cannot add up to more than the space: 253 pixels
        // for 5 weeks give 50 each. The lower limit of 1 covers a grid with no height left.
        const int rowPx = std::max(1, shownPx / weeks);
        const int gridWidth = form::twips(fgCal->width());
        // Heights are set in twips, 15 to a pixel. Row 6 gets one too, and in a five-week month it
        // lies empty below the visible part.
        for (int r = 1; r <= 6; ++r)
            fgCal->setRowHeight(r, rowPx * 15);
        for (int c = 0; c < 7; ++c)
            fgCal->setColWidth(c, gridWidth / 7);

        fgCal->setRow(dayRow);
        fgCal->setCol(dayCol);
        fgCal->setTopRow(1);
    } catch (...) {
        ErrorReport(QStringLiteral("DoCalendar"));
    }
}

void frmFgDate::pickCurrentCell()
{
    const int row = fgCal->Row();
    if (row < 1 || row >= fgCal->Rows())
        return;
    // Blank cells before the first and after the last day pick nothing and leave the calendar
    // open; trimming also removes the space DoCalendar puts before each number.
    const QString cell = fgCal->Text().trimmed();
    if (cell.isEmpty())
        return;
    // The day is padded to two digits: tag 2024/03 and cell 5 give 2024/03/05.
    const QString picked =
        fgCal->Tag() + QLatin1Char('/') + QStringLiteral("%1").arg(cell.toInt(), 2, 10, QLatin1Char('0'));
    lblDate->setText(picked);
    m_pickMark = picked;
    hide();
}

void frmFgDate::fgCal_Click()
{
    try {
        // A click on the header row picks nothing.
        if (fgCal->MouseRow() == 0)
            return;
        pickCurrentCell();
    } catch (...) {
        ErrorReport(QStringLiteral("fgCal_Click"));
    }
}

void frmFgDate::fgCal_KeyDown(int* keyCode, int)
{
    // 13 is the Enter key. Other keys keep their code, while Enter is set to 0 before the pick.
    if (*keyCode != 13)
        return;
    *keyCode = 0;
    runStep(OnError::Ignore, QString(), [this] { pickCurrentCell(); });
}

void frmFgDate::moveMonths(int months, const char* procName)
{
    try {
        // Steps from the date in lblDate. addMonths shortens a day the new month lacks, so 31
        // January goes to the end of February, and a further step keeps that shorter day.
        const QDateTime shown = toDateValue(lblDate->text());
        if (!shown.isValid())
            throw Error(QStringLiteral("型態不符合"), 13);
        DoCalendar(shown.date().addMonths(months));
    } catch (...) {
        ErrorReport(QString::fromLatin1(procName));
    }
}

void frmFgDate::imgNext_Click()
{
    moveMonths(1, "imgNext_Click");
}

void frmFgDate::imgPrev_Click()
{
    moveMonths(-1, "imgPrev_Click");
}

void frmFgDate::cmdExit_Click()
{
    hide();
}

bool frmFgDate::eventFilter(QObject* watched, QEvent* event)
{
    // The type is tested first, as the cast is valid for mouse events alone. Returning true ends
    // the handling of a release on an arrow; other events go on to QDialog.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == imgNext) {
            imgNext_Click();
            return true;
        }
        if (watched == imgPrev) {
            imgPrev_Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace zel
