/*
 * Builds a report as one list of drawing operations per page, in twips, and paints nothing until
 * drawPage replays a list on a painter scaled for the printer or the PDF file. Text, Paragraph,
 * tables and rendered controls place their output at a shared cursor (m_x, m_y) and call
 * breakColumn when the next piece passes the bottom margin; that moves to the next column or
 * starts a page. Output methods first call ensurePage, which opens a document when none is open.
 * An overlay redirects addOp to a finished page and puts the cursor back afterwards. Finished
 * pages stay for preview, print and PDF until the next StartDoc.
 */
#include "platform/ReportEngine.h"

#include "platform/Error.h"
#include "platform/FlexGrid.h"
#include "platform/ReportPreview.h"
#include "platform/WinPath.h"

#include <QFontDatabase>
#include <QHash>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zel {

namespace {

// The system's Chinese font; report fonts it lacks fall back to it.
const QString kChineseFont = QStringLiteral("WenQuanYi Micro Hei");
// A4 in twips.
constexpr double kA4Short = 11906;
constexpr double kA4Long = 16838;
// Device dots per twip are resolution / 1440, so at 1200 dpi a twip is 0.833 dots.
constexpr double kTwipsPerInch = 1440;
// Space between the bottom of the header line and the top margin.
constexpr double kHeaderGap = 60;

// A value outside the enumeration falls to the default branch and reads as left.
Qt::Alignment horizontalFlag(ReportEngine::TextAlignment align)
{
    switch (align) {
    case ReportEngine::taCenter:
        return Qt::AlignHCenter;
    case ReportEngine::taRight:
        return Qt::AlignRight;
    case ReportEngine::taLeft:
    default:
        return Qt::AlignLeft;
    }
}

} // namespace

// Red sits in the lowest byte and blue in the third: 255 gives pure red, 0xFF0000 pure blue. Null,
// negative or non-numeric input gives an invalid colour, which drawRow takes as "no shading"; 0 is
// a real colour, black.
QColor colorFromValue(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QColor();
    bool ok = false;
    const qlonglong v = value.toLongLong(&ok);
    if (!ok || v < 0)
        return QColor();
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

ReportEngine::ReportEngine(QWidget* parent)
    : QWidget(parent)
{
    m_fontName = QStringLiteral("Arial");
    m_preview = new ReportPreview(this, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_preview);
    // Code that changes the pages or the view has to emit previewChanged, since the preview is
    // refreshed through this signal and not by direct calls.
    connect(this, &ReportEngine::previewChanged, m_preview, &ReportPreview::refresh);
}

ReportEngine::~ReportEngine() = default;

// --- fonts -----------------------------------------------------------------------------------

QFont ReportEngine::reportFont(const QString& name, double points, bool bold, bool italic)
{
    QFont f;
    QStringList families;
    // The font database answers from the system's font configuration, which is slow enough to
    // show in a report of thousands of rows; its answer for a name is kept.
    static QHash<QString, bool> known;
    // A font the system lacks is left out of the list, so the Chinese font becomes the first
    // family and the metrics are those of the font that is drawn.
    if (!name.isEmpty()) {
        auto it = known.constFind(name);
        if (it == known.cend())
            it = known.insert(name, QFontDatabase::hasFamily(name));
        if (*it)
            families << name;
    }
    families << kChineseFont;
    f.setFamilies(families);
    // Twenty twips make a point, so 10 points become 200 pixels. Metrics of such a font come out
    // in twips and can be added directly to page coordinates. The floor of 1 is there because Qt
    // refuses a pixel size of 0.
    f.setPixelSize(std::max(1, int(std::lround(points * 20)))); // one pixel per twip
    f.setBold(bold);
    f.setItalic(italic);
    // Lines are broken by widths measured at this large size and drawn at another scale; hinting
    // would round glyph widths to a pixel grid and make the two disagree.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferOutline);
    return f;
}

QFont ReportEngine::currentFont() const
{
    return reportFont(m_fontName, m_fontSize, m_fontBold, m_fontItalic);
}

double ReportEngine::lineHeight(const QFont& font) const
{
    return QFontMetricsF(font).lineSpacing();
}

void ReportEngine::setFontSize(double points)
{
    // Zero or a negative size leaves the previous size in force.
    if (points > 0)
        m_fontSize = points;
}

double ReportEngine::TextWidth(const QString& text) const
{
    return QFontMetricsF(currentFont()).horizontalAdvance(text);
}

// Counts hard line ends and does no wrapping: "a\nb" is two lines high, and an empty text still
// one.
double ReportEngine::TextHeight(const QString& text) const
{
    const int lines = std::max<qsizetype>(1, text.count(QLatin1Char('\n')) + 1);
    return lines * lineHeight(currentFont());
}

// --- page geometry -----------------------------------------------------------------------------

double ReportEngine::PageWidth() const
{
    return m_orientation == orLandscape ? kA4Long : kA4Short;
}

double ReportEngine::PageHeight() const
{
    return m_orientation == orLandscape ? kA4Short : kA4Long;
}

// One orientation holds for the whole document. Operations already placed keep their coordinates,
// so a change does not lay out existing pages again.
void ReportEngine::setOrientation(Orientation orientation)
{
    if (m_orientation == orientation)
        return;
    m_orientation = orientation;
    emit previewChanged();
}

// With margins of 1440 on an upright A4 page the text area is 11906 - 2880 = 9026 wide; two
// columns 720 apart get (9026 - 720) / 2 = 4153 each. An overlay has the full width as its single
// column. The floor of 1 keeps wrapping widths positive when margins or spacing use up the page.
double ReportEngine::columnWidth() const
{
    const double text = PageWidth() - m_marginLeft - m_marginRight;
    if (inOverlay() || m_columns <= 1)
        return std::max(1.0, text);
    return std::max(1.0, (text - (m_columns - 1) * m_columnSpacing) / m_columns);
}

// Continuing that example, the second column (m_column 1) starts at 1440 + 4153 + 720 = 6313 and
// ends at 10466, exactly at the right margin. The result depends on m_column, so it has to be read
// again after a breakColumn.
double ReportEngine::columnLeft() const
{
    if (inOverlay())
        return m_marginLeft;
    return m_marginLeft + m_column * (columnWidth() + m_columnSpacing);
}

double ReportEngine::bottomLimit() const
{
    return PageHeight() - m_marginBottom;
}

// A new number of columns starts a new band below the deepest column so far. If an earlier column
// ended at 5000 and the cursor is at 3000, the band starts at 5000; m_columnTop then makes later
// columns of this page start there too, not at the top margin.
void ReportEngine::setColumns(int columns)
{
    columns = std::max(1, columns);
    if (columns == m_columns)
        return;
    m_y = std::max(m_y, m_columnsBottom);
    m_columns = columns;
    m_column = 0;
    m_columnTop = m_y;
    m_columnsBottom = m_y;
    // Must follow the changes to m_columns and m_column, which columnLeft reads.
    m_x = columnLeft();
    m_tableOpen = false;
}

void ReportEngine::setCurrentX(double twips)
{
    m_x = twips;
}

void ReportEngine::setCurrentY(double twips)
{
    m_y = twips;
    // After a vertical move the next table no longer touches the last one, so AddTable may not
    // join them. A horizontal move leaves the table open.
    m_tableOpen = false;
}

void ReportEngine::setTableSeparators(const QString& separators)
{
    // The first character parts cells and the second ends rows. A single character replaces the
    // cell separator alone, an empty text changes nothing, and the string keeps two characters, as
    // parseFormat and the split methods index both.
    if (separators.size() >= 2)
        m_tableSeparators = separators.left(2);
    else if (separators.size() == 1)
        m_tableSeparators = separators + m_tableSeparators.mid(1, 1);
}

// --- document and pages ----------------------------------------------------------------------

void ReportEngine::StartDoc()
{
    // Starting a document discards the previous one's pages together with its cell measures.
    // Tables hold pointers into those measures while a row is placed, so this must not run in the
    // middle of a table.
    m_pages.clear();
    m_cellLayouts.clear();
    m_docOpen = true;
    // Has to be cleared before startPage: addOp would otherwise send the border and header of the
    // new page to the overlay's page number.
    m_overlayPage = 0;
    m_lastTable.reset();
    m_tableOpen = false;
    m_column = 0;
    startPage();
    m_previewPage = 1;
    emit previewChanged();
}

// Closes the document but keeps its pages. A second call does nothing, and the next ordinary
// output finds the document closed and begins a new one through ensurePage.
void ReportEngine::EndDoc()
{
    if (!m_docOpen)
        return;
    m_docOpen = false;
    m_tableOpen = false;
    if (m_previewPage > PageCount() || m_previewPage < 1)
        m_previewPage = PageCount() > 0 ? 1 : 0;
    // The document is already closed and its preview page settled when handlers are told; directly
    // connected ones run before the preview refresh.
    emit EndDocEvent();
    emit previewChanged();
}

// On a closed document ensurePage first creates page 1, so the page added here is then the second.
void ReportEngine::NewPage()
{
    ensurePage();
    startPage();
}

// Adds a page at the end and resets the cursor and the column band to its top margin. Border and
// header go in first, so later content is drawn over them.
void ReportEngine::startPage()
{
    m_pages.append(QList<DrawOp>());
    // Page numbers count from 1; target() subtracts the 1 again. It is set before the first addOp,
    // which needs it to find the new list.
    m_page = int(m_pages.size());
    m_column = 0;
    m_columnTop = m_marginTop;
    m_columnsBottom = m_marginTop;
    m_y = m_marginTop;
    m_x = columnLeft();
    if (m_pageBorder) {
        DrawOp op;
        op.kind = DrawOp::Frame;
        op.rect = QRectF(m_marginLeft, m_marginTop, PageWidth() - m_marginLeft - m_marginRight,
                         PageHeight() - m_marginTop - m_marginBottom);
        op.color = Qt::black;
        op.penWidth = 10;
        addOp(op);
    }
    // The header is up to three parts for left, centre and right: "Sales||May" puts "Sales" left
    // and "May" right, with nothing between. Parts after the third are ignored.
    if (!m_header.isEmpty()) {
        const QStringList parts = m_header.split(QLatin1Char('|'));
        const QFont font = reportFont(m_fontName, m_headerFontSize, false);
        const double lh = lineHeight(font);
        // The band lies above the top margin, so the header takes no room from the body; a top
        // margin smaller than the line height plus the gap would push it off the paper.
        const QRectF band(m_marginLeft, m_marginTop - kHeaderGap - lh,
                          PageWidth() - m_marginLeft - m_marginRight, lh);
        const Qt::Alignment flags[3] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
        for (int i = 0; i < 3 && i < parts.size(); ++i) {
            if (parts[i].isEmpty())
                continue;
            DrawOp op;
            op.kind = DrawOp::Text;
            op.rect = band;
            op.text = parts[i];
            op.font = font;
            op.flags = int(flags[i] | Qt::AlignTop | Qt::TextDontClip);
            op.color = Qt::black;
            addOp(op);
        }
    }
}

// Gives output a page to go to. An overlay already has one, and must not open a new document: that
// would drop the finished pages it draws on.
void ReportEngine::ensurePage()
{
    if (inOverlay())
        return;
    if (!m_docOpen || m_pages.isEmpty())
        StartDoc();
}

// Moves on to the next column, or to a new page after the last one. Callers must take m_y and
// columnLeft() afresh afterwards. Inside an overlay nothing moves, since its content belongs to
// one given page.
void ReportEngine::breakColumn()
{
    if (inOverlay())
        return;
    if (m_column + 1 < m_columns) {
        // setColumns needs the deepest end of the columns already left, as the cursor by then
        // stands in a later, perhaps shorter, one.
        m_columnsBottom = std::max(m_columnsBottom, m_y);
        ++m_column;
        m_y = m_columnTop;
        m_x = columnLeft();
        return;
    }
    startPage();
}

// Out-of-range numbers are brought to the nearest page, and 0 stands for a document without pages.
// An unchanged page emits no signal, so the preview is not redrawn for nothing.
void ReportEngine::setPreviewPage(int page)
{
    const int count = PageCount();
    page = count == 0 ? 0 : std::clamp(page, 1, count);
    if (page == m_previewPage)
        return;
    m_previewPage = page;
    emit previewChanged();
}

void ReportEngine::StartOverlay(int page)
{
    if (page < 1 || page > PageCount())
        throw Error(QStringLiteral("Invalid page number %1").arg(page), 5);
    // The cursor is saved only when coming from the document itself. Going from one overlay page
    // straight to another keeps that first saved position, and EndOverlay returns to it.
    if (!inOverlay()) {
        m_savedX = m_x;
        m_savedY = m_y;
    }
    m_overlayPage = page;
    m_x = m_marginLeft;
    m_y = m_marginTop;
}

void ReportEngine::EndOverlay()
{
    if (!inOverlay())
        return;
    m_overlayPage = 0;
    m_x = m_savedX;
    m_y = m_savedY;
    emit previewChanged();
}

// Requires a page to exist, which ensurePage or StartOverlay sees to. The reference should be used
// at once, as adding a page can move the lists.
QList<ReportEngine::DrawOp>& ReportEngine::target()
{
    return m_pages[(inOverlay() ? m_overlayPage : m_page) - 1];
}

void ReportEngine::addOp(DrawOp op)
{
    target().append(std::move(op));
}

// A number outside 1 to PageCount() gives an empty list, so drawing such a page paints nothing.
const QList<ReportEngine::DrawOp>& ReportEngine::pageOps(int page) const
{
    static const QList<DrawOp> none;
    if (page < 1 || page > PageCount())
        return none;
    return m_pages[page - 1];
}

// --- text ------------------------------------------------------------------------------------

QStringList ReportEngine::wrapText(const QString& text, const QFont& font, double firstWidth, double width)
{
    // Fills lines character by character and breaks at the last space, or in mid-word when there
    // is none, which also suits Chinese text. With characters 1 wide and a limit of 5, "ab cdef"
    // overflows at "e": "ab" is emitted, "cd" is carried over, and the result is "ab", "cdef". The
    // first line has its own limit because Text may start in the middle of a line.
    const QFontMetricsF fm(font);
    QStringList lines;
    QString line;
    double used = 0;
    double limit = firstWidth;
    int lastSpace = -1;
    for (const QChar ch : text) {
        const double w = fm.horizontalAdvance(ch);
        // A line takes at least one character however narrow the limit, so the text is used up
        // even at a width of 1.
        if (!line.isEmpty() && used + w > limit) {
            // A space that overflows becomes the break itself and is dropped, so the next line
            // does not start with it.
            if (ch == QLatin1Char(' ')) {
                lines << line;
                line.clear();
                used = 0;
                lastSpace = -1;
                limit = width;
                continue;
            }
            // A space at index 0 does not count as a break, since it would emit an empty line
            // before the word.
            if (lastSpace > 0) {
                lines << line.left(lastSpace);
                line = line.mid(lastSpace + 1);
            } else {
                lines << line;
                line.clear();
            }
            // What was carried over is measured again, because the old total included the part
            // just emitted.
            used = fm.horizontalAdvance(line);
            lastSpace = -1;
            limit = width;
        }
        if (ch == QLatin1Char(' '))
            lastSpace = int(line.size());
        line += ch;
        used += w;
    }
    // The last line is added even when empty, so an empty text yields one empty line and Paragraph
    // still advances by a line for it.
    lines << line;
    return lines;
}

// Running text: it starts at the cursor and leaves the cursor at the end of the last line, without
// a line feed, so the next call goes on in the same line. Paragraph, in contrast, uses whole
// lines.
void ReportEngine::Text(const QString& text)
{
    ensurePage();
    const QFont font = currentFont();
    const double lh = lineHeight(font);
    QString clean = text;
    clean.remove(QLatin1Char('\r'));
    const QStringList hardLines = clean.split(QLatin1Char('\n'));
    const Qt::Alignment h = horizontalFlag(m_textAlign);
    for (int i = 0; i < hardLines.size(); ++i) {
        if (i > 0) {
            m_y += lh;
            m_x = columnLeft();
        }
        // At the top of a column a break would gain no room, so a line higher than the column is
        // placed there anyway instead of leaving empty pages.
        if (!inOverlay() && m_y + lh > bottomLimit() && m_y > m_columnTop)
            breakColumn();
        const double left = columnLeft();
        const double right = left + columnWidth();
        // Centred and right-aligned lines span the whole column, ignore m_x and are not wrapped;
        // without clipping, a long one runs past the column's edges.
        if (h != Qt::AlignLeft) {
            DrawOp op;
            op.kind = DrawOp::Text;
            op.rect = QRectF(left, m_y, right - left, lh);
            op.text = hardLines[i];
            op.font = font;
            op.flags = int(h | Qt::AlignTop | Qt::TextDontClip);
            op.color = Qt::black;
            addOp(op);
            // The cursor goes to where the text ends. Centred text 1000 wide in a column 9026 wide
            // at 1440 ends at 1440 + (9026 + 1000) / 2 = 6453.
            m_x = h == Qt::AlignRight
                      ? right
                      : left + (right - left + QFontMetricsF(font).horizontalAdvance(hardLines[i])) / 2;
            continue;
        }
        // The first piece gets what is left of the line after m_x, the others the full column.
        // Columns have equal widths, so pieces stay valid when a break falls between them.
        const QStringList pieces = wrapText(hardLines[i], font, std::max(1.0, right - m_x), right - left);
        for (int j = 0; j < pieces.size(); ++j) {
            if (j > 0) {
                m_y += lh;
                m_x = columnLeft();
                if (!inOverlay() && m_y + lh > bottomLimit())
                    breakColumn();
            }
            const double w = QFontMetricsF(font).horizontalAdvance(pieces[j]);
            if (!pieces[j].isEmpty()) {
                DrawOp op;
                op.kind = DrawOp::Text;
                op.rect = QRectF(m_x, m_y, std::max(w, 1.0) + 1, lh);
                op.text = pieces[j];
                op.font = font;
                op.flags = int(Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip);
                op.color = Qt::black;
                addOp(op);
            }
            m_x += w;
        }
    }
    // Overlay text does not touch the document's own flow, so a table left open there can still be
    // continued.
    if (!inOverlay())
        m_tableOpen = false;
}

void ReportEngine::Paragraph(const QString& text)
{
    ensurePage();
    const QFont font = currentFont();
    const double lh = lineHeight(font);
    QString clean = text;
    clean.remove(QLatin1Char('\r'));
    const Qt::Alignment h = horizontalFlag(m_textAlign);
    for (const QString& hard : clean.split(QLatin1Char('\n'))) {
        // Lines start at the column's left edge whatever m_x is. They are wrapped before
        // alignment, and each is then aligned by its flags within the full column width.
        const QStringList lines = wrapText(hard, font, columnWidth(), columnWidth());
        for (const QString& line : lines) {
            if (!inOverlay() && m_y + lh > bottomLimit() && m_y > m_columnTop)
                breakColumn();
            // An empty line needs no operation but still moves the cursor down below.
            if (!line.isEmpty()) {
                DrawOp op;
                op.kind = DrawOp::Text;
                op.rect = QRectF(columnLeft(), m_y, columnWidth(), lh);
                op.text = line;
                op.font = font;
                op.flags = int(h | Qt::AlignTop | Qt::TextDontClip);
                op.color = Qt::black;
                addOp(op);
            }
            m_y += lh;
        }
    }
    m_x = columnLeft();
    if (!inOverlay())
        m_tableOpen = false;
}

// --- tables ----------------------------------------------------------------------------------

QList<ReportEngine::ColumnSpec> ReportEngine::parseFormat(const QString& format) const
{
    // Only the first row of the format counts. With "|" and ";" as separators, "<2000|^1500|>;x"
    // gives a left column of 2000, a centred one of 1500 and a right one of 1440, the width used
    // when none can be read or it is not positive. Empty entries make no column, so a trailing
    // separator is harmless.
    const QChar cellSep = m_tableSeparators.at(0);
    const QChar rowEnd = m_tableSeparators.at(1);
    QString first = format;
    const qsizetype end = first.indexOf(rowEnd);
    if (end >= 0)
        first.truncate(end);
    QList<ColumnSpec> columns;
    for (QString entry : first.split(cellSep)) {
        entry = entry.trimmed();
        if (entry.isEmpty())
            continue;
        ColumnSpec column{Qt::AlignLeft, 0};
        const QChar mark = entry.at(0);
        if (mark == QLatin1Char('<') || mark == QLatin1Char('^') || mark == QLatin1Char('>')) {
            column.align = mark == QLatin1Char('<')   ? Qt::AlignLeft
                         : mark == QLatin1Char('^') ? Qt::AlignHCenter
                                                    : Qt::AlignRight;
            entry = entry.mid(1).trimmed();
        }
        bool ok = false;
        column.width = entry.toDouble(&ok);
        if (!ok || column.width <= 0)
            column.width = 1440;
        columns << column;
    }
    return columns;
}

QStringList ReportEngine::splitRows(const QString& text) const
{
    // An empty text has no rows, whereas a plain split would give one empty row. Likewise one
    // closing row end adds no row: "a;b;" with ";" as row end is two rows, but "a;;" keeps its
    // empty second one.
    if (text.isEmpty())
        return {};
    QStringList rows = text.split(m_tableSeparators.at(1));
    if (text.endsWith(m_tableSeparators.at(1)))
        rows.removeLast();
    return rows;
}

QStringList ReportEngine::splitCells(const QString& row) const
{
    return row.split(m_tableSeparators.at(0));
}

namespace {

double tableWidth(const auto& columns)
{
    double w = 0;
    for (const auto& c : columns)
        w += c.width;
    return w;
}

// Calls `take` with each word of a text: the runs between blanks (space, tab, line and page
// breaks, vertical tab).
template <typename Take> void forEachWord(const QString& text, Take take)
{
    const auto blank = [](QChar c) {
        const char16_t u = c.unicode();
        return u == u' ' || (u >= u'\t' && u <= u'\r');
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        while (i < n && blank(text.at(i)))
            ++i;
        const qsizetype start = i;
        while (i < n && !blank(text.at(i)))
            ++i;
        // A text that is a single word is handed over as it is, which saves a copy for the common
        // short cell.
        if (i > start)
            take(start == 0 && i == n ? text : text.mid(start, i - start));
    }
}

// A table cell's text shows whole: a word wider than the cell (a heading such as "TransNum" in a
// narrow column) is drawn in a smaller size that fits, down to 60 % of the table's; a word that
// still does not fit then breaks where it must. Returns the font and the drawing flags.
std::pair<QFont, int> cellFont(const QFont& font, const QString& text, double inner, int flags)
{
    const QFontMetricsF fm(font);
    double widest = 0;
    forEachWord(text, [&](const QString& word) { widest = std::max(widest, fm.horizontalAdvance(word)); });
    if (widest <= inner)
        return {font, flags};
    QFont smaller = font;
    // For a font of 200 and a cell 900 wide, a word of 1200 gives 0.75 and a size of 150. A word
    // of 2000 would need 0.45; it stops at 0.6, size 120, and is broken inside the word.
    const double scale = std::max(0.6, inner / widest);
    // Rounded down, as rounding up could make the word wider than the cell again.
    smaller.setPixelSize(std::max(1, int(std::floor(font.pixelSize() * scale))));
    if (scale > 0.6)
        return {smaller, flags};
    return {smaller, (flags & ~int(Qt::TextWordWrap)) | int(Qt::TextWrapAnywhere)};
}

} // namespace

// The reference stays in use after the call: layoutRow stores its address while further cells are
// measured and added. The entries must therefore keep their place as the cache grows, and last
// until StartDoc clears it.
const ReportEngine::CellLayout& ReportEngine::cellLayout(const QFont& font, const QString& text, double inner,
                                                        Qt::Alignment align) const
{
    // A large table repeats few texts (store codes, sums, headings): each is measured once per
    // font, width and alignment. The measures are kept for the document being built.
    auto fonts = std::find_if(m_cellLayouts.begin(), m_cellLayouts.end(),
                              [&](const auto& entry) { return entry->font == font; });
    if (fonts == m_cellLayouts.end()) {
        // Held by pointer, so growth of the outer list does not move the measures of fonts already
        // known.
        m_cellLayouts.push_back(std::make_unique<FontCells>(FontCells{font, {}}));
        fonts = m_cellLayouts.end() - 1;
    }
    auto& known = (*fonts)->cells;
    CellKey key{text, inner, int(align)};
    if (auto it = known.find(key); it != known.end())
        return it->second;
    const auto [cf, flags] = cellFont(font, text, inner, int(Qt::TextWordWrap | align));
    // The height is practically unlimited, so the result is the full height of the wrapped text
    // rather than one cut to a box.
    const QRectF r = QFontMetricsF(cf).boundingRect(QRectF(0, 0, inner, 1e7), flags, text);
    return known.emplace(std::move(key), CellLayout{cf, flags, r.height()}).first->second;
}

// Measures a row without placing it, so that placeTableRow can decide on a break first. Empty or
// absent cells stay null and cells beyond the last column are ignored. The row is as high as its
// tallest cell, at least one line, plus the padding above and below.
ReportEngine::RowLayout ReportEngine::layoutRow(const TableState& table, const QStringList& cells,
                                                const QFont& font, double lineSpacing) const
{
    RowLayout row;
    row.cells.resize(table.columns.size());
    std::fill(row.cells.begin(), row.cells.end(), nullptr);
    double h = lineSpacing;
    for (int c = 0; c < table.columns.size(); ++c) {
        const QString text = cells.value(c);
        if (text.isEmpty())
            continue;
        const double inner = std::max(1.0, table.columns[c].width - 2 * m_padX);
        row.cells[c] = &cellLayout(font, text, inner, table.columns[c].align);
        h = std::max(h, row.cells[c]->height);
    }
    row.height = h + 2 * m_padY;
    return row;
}

// Draws a measured row at m_y and moves m_y below it. The layout must come from the same cells and
// columns. Rules are added after the cells, so that no neighbour's shading covers them.
void ReportEngine::drawRow(const TableState& table, const QStringList& cells, const QColor& shade,
                           const RowLayout& layout)
{
    const double h = layout.height;
    const double total = tableWidth(table.columns);
    double x = table.left;
    for (int c = 0; c < table.columns.size(); ++c) {
        const QRectF cell(x, m_y, table.columns[c].width, h);
        if (shade.isValid()) {
            DrawOp fill;
            fill.kind = DrawOp::Fill;
            fill.rect = cell;
            fill.color = shade;
            addOp(fill);
        }
        if (const CellLayout* measured = layout.cells.value(c)) {
            DrawOp op;
            op.kind = DrawOp::Text;
            op.rect = cell.adjusted(m_padX, m_padY, -m_padX, -m_padY);
            op.text = cells.value(c);
            op.font = measured->font;
            op.flags = measured->flags | int(Qt::AlignVCenter);
            op.color = Qt::black;
            addOp(op);
        }
        x += table.columns[c].width;
    }
    const QRectF row(table.left, m_y, total, h);
    // The border is a set of bits: 1 is a line under the row, 2 the lines between columns, 4 a
    // thin frame, 8 a thick one. So 3 gives horizontal and vertical rules without an outer frame.
    // They are drawn row by row, which keeps a table ruled on both sides of a page break.
    const int rules = table.border;
    auto line = [&](QLineF l, double width) {
        DrawOp op;
        op.kind = DrawOp::Line;
        op.line = l;
        op.color = Qt::black;
        op.penWidth = width;
        addOp(op);
    };
    if (rules & 4) {
        DrawOp op;
        op.kind = DrawOp::Frame;
        op.rect = row;
        op.color = Qt::black;
        op.penWidth = 10;
        addOp(op);
    }
    if (rules & 8) {
        DrawOp op;
        op.kind = DrawOp::Frame;
        op.rect = row;
        op.color = Qt::black;
        op.penWidth = 30;
        addOp(op);
    }
    if (rules & 1)
        line(QLineF(row.bottomLeft(), row.bottomRight()), 10);
    if (rules & 2) {
        double cx = table.left;
        // Stops before the last column: its right edge belongs to the frame, not to the inner
        // rules.
        for (int c = 0; c + 1 < table.columns.size(); ++c) {
            cx += table.columns[c].width;
            line(QLineF(cx, row.top(), cx, row.bottom()), 10);
        }
    }
    m_y += h;
}

void ReportEngine::placeTableRow(TableState& table, const QStringList& cells, const QColor& shade, bool header,
                                 const QFont& font, double lineSpacing)
{
    const RowLayout layout = layoutRow(table, cells, font, lineSpacing);
    // The row is kept whole. One that is higher than the column is placed at the top and runs
    // over, since a further break would not help.
    if (m_y + layout.height > bottomLimit() && m_y > m_columnTop) {
        breakColumn();
        // The table goes on in a new column or page: there its header comes first.
        if (!header && !table.headerRows.isEmpty()) {
            // The header keeps the columns it was defined with, because joined rows may have
            // replaced table.columns by others. Working on a copy leaves the running table's
            // columns untouched for the row that follows.
            TableState head = table;
            head.columns = table.headerColumns;
            head.left = tableLeft(head.columns);
            for (const QString& r : table.headerRows) {
                const QStringList headCells = splitCells(r);
                drawRow(head, headCells, table.headerShade, layoutRow(head, headCells, font, lineSpacing));
            }
        }
    }
    // Computed after a possible break, which may have changed the column and with it the left
    // edge.
    table.left = tableLeft(table.columns);
    drawRow(table, cells, shade, layout);
}

// A table 6000 wide in a column 9026 wide at 1440 starts, when centred, at 1440 + 3026 / 2 = 2953.
// One wider than the column starts at the left edge and runs over on the right.
double ReportEngine::tableLeft(const QList<ColumnSpec>& columns) const
{
    const double free = columnWidth() - tableWidth(columns);
    if (free <= 0)
        return columnLeft();
    switch (m_textAlign) {
    case taCenter:
        return columnLeft() + free / 2;
    case taRight:
        return columnLeft() + free;
    case taLeft:
    default:
        return columnLeft();
    }
}

void ReportEngine::AddTable(const QString& format, const QString& header, const QString& body,
                            const QVariant& headerShade, const QVariant& bodyShade, bool addToTable)
{
    ensurePage();
    const QList<ColumnSpec> columns = parseFormat(format);
    // A format without columns draws nothing and leaves the last table as it was.
    if (columns.isEmpty())
        return;
    const QStringList headerRows = splitRows(header);
    const QStringList bodyRows = splitRows(body);
    const QColor hs = colorFromValue(headerShade);
    const QColor bs = colorFromValue(bodyShade);

    // Joining needs a table directly above with nothing placed since, and headers that agree or
    // are absent on one side. A joined call prints no header of its own; its rows follow at m_y,
    // directly under the last one.
    const bool join =
        addToTable && m_tableOpen && m_lastTable && !inOverlay() &&
        (m_lastTable->headerRows.isEmpty() || headerRows.isEmpty() || m_lastTable->headerRows == headerRows);
    if (!join) {
        m_lastTable = std::make_unique<TableState>();
        m_lastTable->headerRows = headerRows;
        m_lastTable->headerColumns = columns;
        m_lastTable->headerShade = hs;
    } else if (m_lastTable->headerRows.isEmpty() && !headerRows.isEmpty()) {
        // Joined rows name the header of the table they join: it heads its continuations.
        m_lastTable->headerRows = headerRows;
        m_lastTable->headerColumns = columns;
        m_lastTable->headerShade = hs;
    }
    TableState& table = *m_lastTable;
    // Columns and border come from the current call even when joined, so a table can change its
    // layout part way while the stored header keeps its own.
    table.columns = columns;
    table.border = m_tableBorder;
    const QFont font = currentFont();
    const double spacing = lineHeight(font);
    if (!join) {
        for (const QString& r : headerRows)
            placeTableRow(table, splitCells(r), hs, true, font, spacing);
    }
    for (const QString& r : bodyRows)
        placeTableRow(table, splitCells(r), bs, false, font, spacing);
    m_x = columnLeft();
    m_tableOpen = true;
}

// --- other controls and pictures -------------------------------------------------------------

void ReportEngine::RenderControl(WId handle)
{
    // QWidget::find gives null for a handle that is no widget of this process; the overload turns
    // that into the error.
    RenderControl(QWidget::find(handle));
}

void ReportEngine::RenderControl(QWidget* control)
{
    if (!control)
        throw Error(QStringLiteral("Invalid window handle"), 5);
    ensurePage();
    if (const auto* grid = qobject_cast<const FlexGrid*>(control)) {
        renderGrid(*grid);
    } else {
        const QImage image = control->grab().toImage();
        // A pixel counts as 15 twips, that is 1440 / 96: an image of 640 by 480 takes 9600 by
        // 7200.
        const double w = image.width() * 15.0;
        const double h = image.height() * 15.0;
        if (m_y + h > bottomLimit() && m_y > m_columnTop)
            breakColumn();
        // DrawPicture does not move the cursor, so m_y is advanced separately. The break comes
        // first because the coordinates are read from the cursor here.
        DrawPicture(image, columnLeft(), m_y, columnLeft() + w, m_y + h);
        m_y += h;
    }
    m_x = columnLeft();
    m_tableOpen = false;
}

void ReportEngine::renderGrid(const FlexGrid& grid)
{
    const FlexGridModel* model = grid.gridModel();
    const QFont gridFont = grid.font();
    // pointSizeF is -1 for a font set in pixels; 0.75 turns pixels at 96 dpi into points, so 16
    // pixels give 12 points.
    const double points = gridFont.pointSizeF() > 0 ? gridFont.pointSizeF() : gridFont.pixelSize() * 0.75;
    const QFont font = reportFont(gridFont.family(), points, gridFont.bold());
    const QColor ruleColor(Qt::gray);

    // The fixed rows head each part of a grid that is spread over columns or pages, so their
    // height is counted with the next row's before a part is begun.
    double fixedHeight = 0;
    for (int r = 0; r < grid.FixedRows(); ++r)
        fixedHeight += grid.rowHeightTwips(r);

    // Draws one row at m_y and moves below it. Columns starting beyond the right edge are left
    // out, and the one crossing it is cut there; they are not carried on elsewhere.
    auto drawGridRow = [&](int r, bool fixed) {
        const double h = grid.rowHeightTwips(r);
        const double right = columnLeft() + columnWidth();
        double x = columnLeft();
        for (int c = 0; c < grid.Cols() && x < right; ++c) {
            if (grid.ColHidden(c))
                continue;
            QRectF cell(x, m_y, grid.ColWidth(c), h);
            x += grid.ColWidth(c);
            if (cell.right() > right)
                cell.setRight(right);
            const FlexGridModel::CellStyle style = model->cellStyle(r, c);
            QColor back;
            // Fixed rows and columns take the grey of headings ahead of a cell's own background.
            if (fixed || c < grid.FixedCols())
                back = QColor(0xE0, 0xE0, 0xE0);
            else if (style.back.isValid())
                back = style.back;
            if (back.isValid()) {
                DrawOp fill;
                fill.kind = DrawOp::Fill;
                fill.rect = cell;
                fill.color = back;
                addOp(fill);
            }
            DrawOp frame;
            frame.kind = DrawOp::Frame;
            frame.rect = cell;
            frame.color = ruleColor;
            frame.penWidth = 15;
            addOp(frame);
            // Fixed rows have no model index here; their text and alignment come from text() and
            // headerData(). Other rows go through modelRow(), which turns the grid's row number
            // into the model's.
            const QModelIndex mi = fixed ? QModelIndex() : model->index(model->modelRow(r), c);
            const QVariant align = fixed ? model->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole)
                                         : model->data(mi, Qt::TextAlignmentRole);
            const QString text = fixed ? model->text(r, c) : model->data(mi, Qt::DisplayRole).toString();
            if (text.isEmpty())
                continue;
            DrawOp op;
            op.kind = DrawOp::Text;
            op.rect = cell.adjusted(45, 0, -45, 0);
            op.text = text;
            op.font = font;
            Qt::Alignment a = align.value<Qt::Alignment>();
            // Alignment without a vertical part would draw at the top of the cell, so the middle
            // is added.
            if (!(a & Qt::AlignVertical_Mask))
                a |= Qt::AlignVCenter;
            op.flags = int(a);
            op.color = style.fore.isValid() ? style.fore : QColor(Qt::black);
            addOp(op);
        }
        m_y += h;
    };

    int r = grid.FixedRows();
    // Lets the first pass run even without a shown data row, so such a grid still prints its fixed
    // rows.
    bool first = true;
    while (true) {
        while (r < grid.Rows() && !model->rowShown(r))
            ++r;
        if (!first && r >= grid.Rows())
            break;
        const double avail = bottomLimit() - m_y;
        const double nextHeight = r < grid.Rows() ? grid.rowHeightTwips(r) : 0;
        // The heading must not stand alone at the foot of a column, so it has to fit together with
        // the next shown row. After the break the space is worked out again.
        if (fixedHeight + nextHeight > avail && m_y > m_columnTop) {
            breakColumn();
            continue;
        }
        // Without a data row, last is r - 1: the row loop below stays empty and the outer loop
        // ends. With one, the result must be at least r, or r would not advance.
        const int last = r < grid.Rows() ? grid.lastRowThatFits(r, avail) : r - 1;
        for (int f = 0; f < grid.FixedRows(); ++f)
            drawGridRow(f, true);
        for (int i = r; i <= last && i < grid.Rows(); ++i) {
            if (model->rowShown(i))
                drawGridRow(i, false);
        }
        first = false;
        r = last + 1;
        // Hidden rows are passed before the break, so a grid ending in hidden rows does not leave
        // a last page with headings alone.
        while (r < grid.Rows() && !model->rowShown(r))
            ++r;
        if (r >= grid.Rows())
            break;
        breakColumn();
    }
}

// Places a picture at given page coordinates, apart from the cursor and without a page break. The
// two corners may come in either order, and the image is stretched to the rectangle between them.
void ReportEngine::DrawPicture(const QImage& picture, double x1, double y1, double x2, double y2)
{
    ensurePage();
    if (picture.isNull())
        return;
    DrawOp op;
    op.kind = DrawOp::Picture;
    op.rect = QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized();
    op.image = picture;
    addOp(op);
}

// --- output ----------------------------------------------------------------------------------

void ReportEngine::drawPage(QPainter& painter, int page) const
{
    // Expects a painter already scaled to twips. Operations are replayed in the order they were
    // added, so a later one covers an earlier one; the caller gets its pen, brush and font back.
    painter.save();
    for (const DrawOp& op : pageOps(page)) {
        switch (op.kind) {
        case DrawOp::Text:
            painter.setFont(op.font);
            painter.setPen(op.color);
            painter.drawText(op.rect, op.flags, op.text);
            break;
        case DrawOp::Fill:
            painter.fillRect(op.rect, op.color);
            break;
        case DrawOp::Frame: {
            QPen pen(op.color);
            pen.setWidthF(op.penWidth);
            painter.setPen(pen);
            // A frame is often added after the row's text, which a filled rectangle would cover.
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(op.rect);
            break;
        }
        case DrawOp::Line: {
            QPen pen(op.color);
            pen.setWidthF(op.penWidth);
            painter.setPen(pen);
            painter.drawLine(op.line);
            break;
        }
        case DrawOp::Picture:
            painter.drawImage(op.rect, op.image);
            break;
        }
    }
    painter.restore();
}

QPrinter& ReportEngine::madePrinter() const
{
    // Made at its first use: the printing system is loaded for a print, not for a preview.
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_printer;
}

QString ReportEngine::Device() const
{
    return madePrinter().printerName();
}

bool ReportEngine::PrintDialog()
{
    // The dialog sets up printer(), through which PrintDoc prints too, so the chosen printer
    // carries over to it.
    QPrintDialog dialog(&printer(), window());
    dialog.setObjectName(QStringLiteral("printDialog"));
    return dialog.exec() == QDialog::Accepted;
}

void ReportEngine::PrintDoc(int fromPage, int toPage)
{
    const int count = PageCount();
    if (count == 0)
        return;
    // Values outside the document mean its ends: of 5 pages, (0, 0) prints 1 to 5 and (2, 99)
    // prints 2 to 5, while (7, 0) prints nothing.
    const int from = fromPage < 1 ? 1 : fromPage;
    const int to = toPage < 1 || toPage > count ? count : toPage;
    if (from > to)
        return;
    QPrinter& pr = printer();
    // Without a system printer Qt falls back to a PDF printer that has no file to write.
    if (pr.printerName().isEmpty() &&
        (pr.outputFormat() == QPrinter::NativeFormat || pr.outputFileName().isEmpty()))
        throw Error(QStringLiteral("沒有可用的印表機"), 482);
    // Coordinates start at the corner of the paper and contain the margins already, so the printer
    // must not shift them by its own. The page set-up has to precede painter.begin, which starts
    // the first page.
    pr.setFullPage(true);
    pr.setPageSize(QPageSize(QPageSize::A4));
    pr.setPageOrientation(m_orientation == orLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPainter painter;
    if (!painter.begin(&pr))
        throw Error(QStringLiteral("無法列印到印表機 %1").arg(pr.printerName()), 482);
    // At 600 dpi this is 0.4167, and the 11906 twips of the short side become about 4961 dots.
    const double scale = pr.resolution() / kTwipsPerInch;
    for (int p = from; p <= to; ++p) {
        if (p > from && !pr.newPage()) {
            painter.end();
            throw Error(QStringLiteral("無法列印到印表機 %1").arg(pr.printerName()), 482);
        }
        // Saved for each page, since the scale would otherwise multiply from page to page.
        painter.save();
        painter.scale(scale, scale);
        drawPage(painter, p);
        painter.restore();
    }
    // Output may be completed only at the end, so a failure can still show up here.
    if (!painter.end())
        throw Error(QStringLiteral("無法列印到印表機 %1").arg(pr.printerName()), 482);
}

void ReportEngine::SavePDF(const QString& path) const
{
    // An empty document is an error here, whereas PrintDoc just returns.
    if (PageCount() == 0)
        throw Error(QStringLiteral("The document has no page"), 5);
    QPdfWriter writer(nativePath(path));
    writer.setResolution(1200);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(m_orientation == orLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // The margins are part of the operations' coordinates; margins of the writer would shift the
    // page a second time.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(&writer))
        throw Error(QStringLiteral("Cannot write the PDF file %1").arg(path));
    const double scale = writer.resolution() / kTwipsPerInch;
    for (int p = 1; p <= PageCount(); ++p) {
        if (p > 1)
            writer.newPage();
        painter.save();
        painter.scale(scale, scale);
        drawPage(painter, p);
        painter.restore();
    }
    if (!painter.end())
        throw Error(QStringLiteral("Cannot write the PDF file %1").arg(path));
}

// --- preview ---------------------------------------------------------------------------------

void ReportEngine::setZoomMode(ZoomModes mode)
{
    m_zoomMode = mode;
    emit previewChanged();
}

void ReportEngine::setZoom(double percent)
{
    // Zero or a negative value keeps the last percentage, but the mode still changes to
    // percentage.
    if (percent > 0)
        m_zoom = percent;
    m_zoomMode = zmPercentage;
    emit previewChanged();
}

} // namespace zel
