/*
 * Holds a grid of text cells behind a Qt table model: the leading fixed rows become the horizontal
 * header, the rows below them the model rows. Setters take grid row numbers, change the stored
 * rows or columns, then signal the view, using a full reset where the header boundary is involved.
 * Views read published counts, which publish() refreshes between Qt's begin and end calls. In
 * deferred mode changes mark the model dirty, and leaving the mode issues one reset. Subtotal rows
 * form an outline that updateOutline() turns into per-row hidden flags. Displayed text passes
 * through formatCellText(), while the stored text stays raw.
 */
#include "platform/FlexGridModel.h"

#include <QBrush>
#include <QDateTime>
#include <QGuiApplication>
#include <QLocale>
#include <QPalette>
#include <QRegularExpression>
#include <algorithm>

namespace zel {

FlexGridModel::FlexGridModel(QObject* parent) : QAbstractTableModel(parent) {}

// Cells are sized to m_cols so that any column below m_cols can be indexed without a further
// check. Styles stay empty until setCellStyle() first needs them.
FlexGridModel::Row FlexGridModel::newRow() const
{
    Row r;
    r.cells.resize(m_cols);
    return r;
}

// --- publishing ------------------------------------------------------------------------------

void FlexGridModel::publish()
{
    // These counts are what rowCount() and columnCount() report. Structural changes call this
    // after altering the data but before the matching end call, because Qt expects the old counts
    // at begin and the new ones at end.
    m_pubRows = std::max(0, rows() - m_fixedRows);
    m_pubCols = m_cols;
}

// Pairs with endReset() around a change of the stored data. While deferred, no Qt reset is opened
// and the work is only noted for setDeferred(false).
void FlexGridModel::beginReset()
{
    if (m_deferred)
        m_dirty = true;
    else
        beginResetModel();
}

void FlexGridModel::endReset()
{
    // Folding is recomputed before the reset ends, so that a view asking rowShown() in response
    // gets current flags. This happens in deferred mode too, since rowShown() can be called at any
    // time.
    if (m_rowState)
        updateOutline();
    if (m_deferred)
        return;
    publish();
    endResetModel();
}

// Leaving deferred mode turns all pending changes into one reset: a thousand addItem() calls in
// between cost the view a single refresh. Until then the published counts stay at their old
// values. Row visibility changes made meanwhile are announced by that reset alone, without
// rowVisibilityChanged().
void FlexGridModel::setDeferred(bool deferred)
{
    if (deferred == m_deferred)
        return;
    m_deferred = deferred;
    if (deferred || !m_dirty)
        return;
    m_dirty = false;
    beginResetModel();
    if (m_rowState)
        updateOutline();
    publish();
    endResetModel();
}

// A body cell is reported as a model index. A cell in a fixed row has none, as headerData() merges
// those rows into the header, so its header section is reported instead.
void FlexGridModel::cellChanged(int row, int col)
{
    if (m_deferred) {
        m_dirty = true;
        return;
    }
    if (inView(row)) {
        const QModelIndex i = index(modelRow(row), col);
        emit dataChanged(i, i);
    } else {
        emit headerDataChanged(Qt::Horizontal, col, col);
    }
}

void FlexGridModel::rowChanged(int row)
{
    if (m_deferred) {
        m_dirty = true;
        return;
    }
    // Without columns the last index would be -1, which names neither a cell nor a header section.
    if (m_cols == 0)
        return;
    if (inView(row))
        emit dataChanged(index(modelRow(row), 0), index(modelRow(row), m_cols - 1));
    else
        emit headerDataChanged(Qt::Horizontal, 0, m_cols - 1);
}

// --- rows and columns ------------------------------------------------------------------------

void FlexGridModel::setRows(int count)
{
    count = std::max(0, count);
    const int old = rows();
    if (count == old)
        return;
    // Deferred mode also takes this path, because row insert and remove signals must not be sent
    // while the view still works with old counts.
    if (count < m_fixedRows || old < m_fixedRows || m_deferred) {
        // The fixed rows change: the header and every row shift.
        beginReset();
        m_fixedRows = std::min(m_fixedRows, count);
        if (count < old)
            m_rows.erase(m_rows.begin() + count, m_rows.end());
        else
            m_rows.resize(size_t(count), newRow());
        if (count <= m_fixedRows)
            m_rowState = false;
        endReset();
        return;
    }
    // The fixed rows stay as they are here, so the view can keep its state and is told only of the
    // rows added or removed at the end.
    if (count > old) {
        beginInsertRows(QModelIndex(), modelRow(old), modelRow(count - 1));
        m_rows.resize(size_t(count), newRow());
        publish();
        endInsertRows();
    } else {
        beginRemoveRows(QModelIndex(), modelRow(count), modelRow(old - 1));
        m_rows.erase(m_rows.begin() + count, m_rows.end());
        publish();
        endRemoveRows();
        if (count <= m_fixedRows)
            m_rowState = false;
    }
    if (m_rowState) {
        updateOutline();
        emit rowVisibilityChanged();
    }
}

void FlexGridModel::setCols(int count)
{
    count = std::max(0, count);
    const int old = m_cols;
    if (count == old)
        return;
    // Cutting into the fixed columns also changes m_fixedCols, so that case is a reset rather than
    // a plain column removal.
    const bool reset = m_deferred || count < m_fixedCols;
    if (reset)
        beginReset();
    else if (count > old)
        beginInsertColumns(QModelIndex(), old, count - 1);
    else
        beginRemoveColumns(QModelIndex(), count, old - 1);
    m_cols = count;
    m_fixedCols = std::min(m_fixedCols, count);
    m_columns.resize(size_t(count));
    // Keeps the rule that each row has exactly m_cols cells, and either no styles at all or
    // exactly m_cols of them. Code that indexes by column relies on both.
    for (Row& r : m_rows) {
        r.cells.resize(count);
        if (!r.styles.isEmpty())
            r.styles.resize(count);
    }
    if (reset) {
        endReset();
        return;
    }
    publish();
    if (count > old)
        endInsertColumns();
    else
        endRemoveColumns();
}

// Moving the boundary turns body rows into header rows or back and shifts every model row number,
// hence the reset. Missing rows are added first, so the fixed count does not exceed the row count.
void FlexGridModel::setFixedRows(int fixedRows)
{
    fixedRows = std::max(0, fixedRows);
    if (fixedRows == m_fixedRows)
        return;
    beginReset();
    if (fixedRows > rows())
        m_rows.resize(size_t(fixedRows), newRow());
    m_fixedRows = fixedRows;
    endReset();
}

void FlexGridModel::setFixedCols(int fixedCols)
{
    fixedCols = std::max(0, fixedCols);
    if (fixedCols == m_fixedCols)
        return;
    // The columns must exist before m_fixedCols is raised, since setCols() clamps the fixed count
    // to the column count.
    if (fixedCols > m_cols)
        setCols(fixedCols);
    m_fixedCols = fixedCols;
    if (m_deferred) {
        m_dirty = true;
    } else if (m_pubRows > 0 && m_cols > 0) {
        // The default background and the editable flag both depend on whether a column is fixed,
        // so the whole body is reported as changed.
        emit dataChanged(index(0, 0), index(m_pubRows - 1, m_cols - 1));
    }
}

QString FlexGridModel::text(int row, int col) const
{
    if (row < 0 || row >= rows() || col < 0 || col >= m_cols)
        return QString();
    return m_rows[size_t(row)].cells[col];
}

void FlexGridModel::setText(int row, int col, const QString& text)
{
    if (row < 0 || row >= rows() || col < 0 || col >= m_cols)
        return;
    m_rows[size_t(row)].cells[col] = text;
    cellChanged(row, col);
}

// Splits the line into cells and inserts it at a grid row; an index out of range appends. With two
// columns and separator '|', "a|b|c" fills "a" and "b" and drops "c". A line with too few fields
// leaves the remaining cells empty.
void FlexGridModel::addItem(QStringView line, QChar separator, int index)
{
    const int count = rows();
    if (index < 0 || index > count)
        index = count;
    Row r = newRow();
    int c = 0;
    qsizetype start = 0;
    while (c < m_cols) {
        const qsizetype end = line.indexOf(separator, start);
        r.cells[c++] = (end < 0 ? line.mid(start) : line.mid(start, end - start)).toString();
        if (end < 0)
            break;
        start = end + 1;
    }
    // Inserting among the fixed rows keeps their number, so the last one slides into the body:
    // with two fixed rows, an insert at 0 makes old row 1 the first body row. Header and body both
    // change, which needs a reset.
    const bool structural = m_deferred || index < m_fixedRows;
    if (structural) {
        beginReset();
        m_rows.insert(m_rows.begin() + index, std::move(r));
        endReset();
        return;
    }
    beginInsertRows(QModelIndex(), modelRow(index), modelRow(index));
    m_rows.insert(m_rows.begin() + index, std::move(r));
    publish();
    endInsertRows();
    if (m_rowState) {
        updateOutline();
        emit rowVisibilityChanged();
    }
}

void FlexGridModel::removeItem(int row)
{
    if (row < 0 || row >= rows())
        return;
    if (m_deferred || row < m_fixedRows) {
        beginReset();
        m_rows.erase(m_rows.begin() + row);
        // After a fixed row is removed, the first body row moves up into the header. The count
        // shrinks only when too few rows are left to fill it.
        m_fixedRows = std::min(m_fixedRows, rows());
        endReset();
        return;
    }
    beginRemoveRows(QModelIndex(), modelRow(row), modelRow(row));
    m_rows.erase(m_rows.begin() + row);
    publish();
    endRemoveRows();
    if (m_rowState) {
        updateOutline();
        emit rowVisibilityChanged();
    }
}

void FlexGridModel::clearText(int fromRow)
{
    fromRow = std::max(0, fromRow);
    for (int r = fromRow; r < rows(); ++r)
        for (QString& s : m_rows[size_t(r)].cells)
            s.clear();
    if (m_deferred) {
        m_dirty = true;
        return;
    }
    if (fromRow < m_fixedRows && m_cols > 0)
        emit headerDataChanged(Qt::Horizontal, 0, m_cols - 1);
    // Starting inside the fixed rows gives a negative model row, so the reported range begins at
    // the first body row.
    const int first = std::max(0, modelRow(fromRow));
    if (first < m_pubRows && m_cols > 0)
        emit dataChanged(index(first, 0), index(m_pubRows - 1, m_cols - 1));
}

// --- row settings ----------------------------------------------------------------------------

void FlexGridModel::setRowData(int r, const QVariant& data)
{
    // Stored without a signal, because neither data() nor headerData() reads this value.
    if (r >= 0 && r < rows())
        m_rows[size_t(r)].data = data;
}

void FlexGridModel::setRowHidden(int r, bool hidden)
{
    if (r < 0 || r >= rows() || m_rows[size_t(r)].hidden == hidden)
        return;
    m_rows[size_t(r)].hidden = hidden;
    // Tells later structural changes that the outline pass is needed; while it is false they skip
    // updateOutline().
    m_rowState = true;
    updateOutline();
    if (m_deferred)
        m_dirty = true;
    else
        emit rowVisibilityChanged();
}

void FlexGridModel::setRowHeight(int r, int twips)
{
    if (r >= 0 && r < rows())
        m_rows[size_t(r)].heightTwips = twips;
}

void FlexGridModel::setSubtotal(int r, bool subtotal)
{
    if (r < 0 || r >= rows() || m_rows[size_t(r)].subtotal == subtotal)
        return;
    m_rows[size_t(r)].subtotal = subtotal;
    m_rowState = true;
    updateOutline();
    rowChanged(r); // the node mark shows in the first column
    if (!m_deferred)
        emit rowVisibilityChanged();
}

void FlexGridModel::setOutlineLevel(int r, int level)
{
    if (r < 0 || r >= rows() || m_rows[size_t(r)].level == level)
        return;
    m_rows[size_t(r)].level = level;
    // The level is stored for any row but matters only on a subtotal row. It takes effect if
    // setSubtotal() later marks the row.
    if (!m_rows[size_t(r)].subtotal)
        return;
    updateOutline();
    rowChanged(r);
    if (!m_deferred)
        emit rowVisibilityChanged();
}

void FlexGridModel::setCollapsed(int r, bool collapsed)
{
    if (r < 0 || r >= rows() || m_rows[size_t(r)].collapsed == collapsed)
        return;
    m_rows[size_t(r)].collapsed = collapsed;
    // As with the level, the collapsed state of a plain row is remembered but folds nothing until
    // the row becomes a subtotal.
    if (!m_rows[size_t(r)].subtotal)
        return;
    updateOutline();
    rowChanged(r);
    if (!m_deferred)
        emit rowVisibilityChanged();
}

// Collapses subtotals at the given level or deeper and opens the shallower ones. With level 1,
// nodes of level 0 open and those of levels 1 and 2 fold; a negative level opens them all.
void FlexGridModel::outline(int level)
{
    bool any = false;
    for (int r = m_fixedRows; r < rows(); ++r) {
        Row& row = m_rows[size_t(r)];
        if (!row.subtotal)
            continue;
        row.collapsed = level >= 0 && row.level >= level;
        any = true;
    }
    if (!any)
        return;
    updateOutline();
    if (m_deferred) {
        m_dirty = true;
        return;
    }
    // Only the first column carries the plus or minus mark, so the other columns need no repaint.
    if (m_pubRows > 0 && m_cols > 0)
        emit dataChanged(index(0, 0), index(m_pubRows - 1, 0));
    emit rowVisibilityChanged();
}

// A node holds the rows below it up to the next node of its own level or a shallower one.
void FlexGridModel::updateOutline()
{
    struct Open
    {
        int level;
        bool folds; // this node or one above it is collapsed
    };
    // Stack of the nodes enclosing the current row, with levels strictly rising towards the top.
    // For a subtotal of level 0, a collapsed one of level 1, a plain row, an open subtotal of
    // level 1 and another plain row, only the first plain row is hidden: the second level 1 node
    // pops the collapsed one before it is pushed.
    std::vector<Open> open;
    for (int r = m_fixedRows; r < rows(); ++r) {
        Row& row = m_rows[size_t(r)];
        if (row.subtotal) {
            while (!open.empty() && open.back().level >= row.level)
                open.pop_back();
        }
        const bool under = !open.empty() && open.back().folds;
        row.outlineHidden = under;
        // The fold state is inherited, so a node that is open itself still hides its rows when a
        // node above it is collapsed.
        if (row.subtotal)
            open.push_back({row.level, under || row.collapsed});
    }
}

bool FlexGridModel::rowShown(int r) const
{
    if (r < 0 || r >= rows())
        return false;
    const Row& row = m_rows[size_t(r)];
    // The two flags are kept apart so that opening a node does not reveal a row hidden through
    // setRowHidden().
    return !row.hidden && !row.outlineHidden;
}

void FlexGridModel::setCellStyle(int r, int c, const QColor& fore, const QColor& back, bool setFore,
                                 bool setBack)
{
    if (r < 0 || r >= rows() || c < 0 || c >= m_cols)
        return;
    Row& row = m_rows[size_t(r)];
    // Styles are allocated for the whole row on first use. Setting an invalid QColor brings back
    // the default look, because data() uses only valid colours.
    if (row.styles.isEmpty())
        row.styles.resize(m_cols);
    if (setFore)
        row.styles[c].fore = fore;
    if (setBack)
        row.styles[c].back = back;
    cellChanged(r, c);
}

FlexGridModel::CellStyle FlexGridModel::cellStyle(int r, int c) const
{
    if (r < 0 || r >= rows() || c < 0 || c >= m_cols || m_rows[size_t(r)].styles.isEmpty())
        return {};
    return m_rows[size_t(r)].styles[c];
}

// --- column settings -------------------------------------------------------------------------

namespace {
void columnChanged(FlexGridModel* m, int c, int pubRows)
{
    // With no body rows there is no valid cell range to report, but the header section still
    // exists.
    if (pubRows > 0)
        emit m->dataChanged(m->index(0, c), m->index(pubRows - 1, c));
    emit m->headerDataChanged(Qt::Horizontal, c, c);
}
} // namespace

void FlexGridModel::setColumnAlignment(int c, Alignment align)
{
    if (c < 0 || c >= m_cols)
        return;
    m_columns[size_t(c)].align = align;
    if (m_deferred)
        m_dirty = true;
    else
        columnChanged(this, c, m_pubRows);
}

void FlexGridModel::setColumnFixedAlignment(int c, int align)
{
    if (c < 0 || c >= m_cols)
        return;
    // A negative value makes headerData() fall back to the alignment of the column itself.
    m_columns[size_t(c)].fixedAlign = align;
    if (m_deferred)
        m_dirty = true;
    else
        emit headerDataChanged(Qt::Horizontal, c, c);
}

void FlexGridModel::setColumnFormat(int c, const QString& format)
{
    if (c < 0 || c >= m_cols)
        return;
    m_columns[size_t(c)].format = format;
    if (m_deferred)
        m_dirty = true;
    else
        columnChanged(this, c, m_pubRows);
}

void FlexGridModel::setColumnDataType(int c, int type)
{
    if (c >= 0 && c < m_cols)
        m_columns[size_t(c)].dataType = type;
}

// The target is the column's final position, because the item is inserted after it was taken out:
// moving 0 to 2 in A B C D gives B C A D. Cells, styles and column settings move together; the
// number of fixed columns stays.
void FlexGridModel::moveColumn(int from, int to)
{
    if (from < 0 || from >= m_cols || to < 0 || to >= m_cols || from == to)
        return;
    const auto move = [from, to](auto& list) {
        auto item = std::move(list[from]);
        list.erase(list.begin() + from);
        list.insert(list.begin() + to, std::move(item));
    };
    beginReset();
    for (Row& r : m_rows) {
        move(r.cells);
        if (!r.styles.isEmpty())
            move(r.styles);
    }
    move(m_columns);
    endReset();
}

void FlexGridModel::replaceAll(std::vector<Row> rows, std::vector<Column> columns, int fixedRows,
                               int fixedCols)
{
    beginReset();
    // The column list decides the width, and the rows are padded or cut to match it below.
    m_cols = int(columns.size());
    m_columns = std::move(columns);
    m_rows = std::move(rows);
    m_rowState = false;
    for (Row& r : m_rows) {
        r.cells.resize(m_cols);
        if (!r.styles.isEmpty())
            r.styles.resize(m_cols);
        // The flag is rebuilt from the new rows, so that endReset() runs the outline pass only if
        // some row is hidden or a subtotal.
        m_rowState = m_rowState || r.hidden || r.subtotal;
    }
    m_fixedRows = std::clamp(fixedRows, 0, this->rows());
    m_fixedCols = std::clamp(fixedCols, 0, m_cols);
    endReset();
}

// --- sorting ---------------------------------------------------------------------------------

namespace {

// Accepts grouped digits, so "1,234" reads as 1234. Empty or other non-numeric text clears ok.
double numberOf(const QString& s, bool* ok)
{
    QString t = s.trimmed();
    t.remove(QLatin1Char(','));
    return t.toDouble(ok);
}

int compareCells(const QString& a, const QString& b, FlexGridModel::SortOrder order)
{
    switch (order) {
    case FlexGridModel::SortNumericAscending:
    case FlexGridModel::SortNumericDescending: {
        bool okA = false, okB = false;
        const double x = numberOf(a, &okA), y = numberOf(b, &okB);
        // In the numeric orders, text that is not a number sorts as 0.
        const double vx = okA ? x : 0.0, vy = okB ? y : 0.0;
        return vx < vy ? -1 : (vx > vy ? 1 : 0);
    }
    case FlexGridModel::SortStringAscending:
    case FlexGridModel::SortStringDescending:
        return a.compare(b, Qt::CaseSensitive);
    case FlexGridModel::SortStringNoCaseAscending:
    case FlexGridModel::SortStringNoCaseDescending:
        return a.compare(b, Qt::CaseInsensitive);
    default: {
        bool okA = false, okB = false;
        const double x = numberOf(a, &okA), y = numberOf(b, &okB);
        if (okA && okB)
            return x < y ? -1 : (x > y ? 1 : 0);
        return a.compare(b, Qt::CaseInsensitive);
    }
    }
}

bool descending(FlexGridModel::SortOrder order)
{
    return order == FlexGridModel::SortGenericDescending || order == FlexGridModel::SortNumericDescending ||
           order == FlexGridModel::SortStringNoCaseDescending || order == FlexGridModel::SortStringDescending;
}

} // namespace

// Both ends of the range are inclusive, may come swapped and are clamped to the grid. Keys are
// compared in list order, a later one deciding only when the earlier ones tie.
void FlexGridModel::sortRows(int fromRow, int toRow, const QList<int>& keyCols, SortOrder order)
{
    if (fromRow > toRow)
        std::swap(fromRow, toRow);
    fromRow = std::max(fromRow, 0);
    toRow = std::min(toRow, rows() - 1);
    if (order == SortNone || toRow <= fromRow || keyCols.isEmpty())
        return;
    const bool desc = descending(order);
    const auto less = [&](const Row& x, const Row& y) {
        for (int c : keyCols) {
            if (c < 0 || c >= m_cols)
                continue;
            const int d = compareCells(x.cells[c], y.cells[c], order);
            // Descending order flips the comparison instead of reversing the result, so rows with
            // equal keys keep their relative order in both directions.
            if (d != 0)
                return desc ? d > 0 : d < 0;
        }
        return false;
    };
    beginReset();
    // Whole rows move, taking level, height and hidden state with them. The folding therefore has
    // to be worked out again, which endReset() does.
    std::stable_sort(m_rows.begin() + fromRow, m_rows.begin() + toRow + 1, less);
    endReset();
}

// --- display ---------------------------------------------------------------------------------

QString FlexGridModel::displayText(int row, int col) const
{
    QString t = text(row, col);
    // Fixed rows show their raw text, since column formats and outline marks belong to the body.
    if (col < 0 || col >= m_cols || row < m_fixedRows)
        return t;
    const QString& format = m_columns[size_t(col)].format;
    if (!format.isEmpty())
        t = formatCellText(t, format);
    const Row& r = m_rows[size_t(row)];
    // The mark is added after formatting, as it would stop the text from parsing as a number or
    // date. A collapsed node of level 2 with text "Total" shows four spaces, then "+ Total".
    if (col == 0 && r.subtotal) // the node mark of an outline
        t.prepend(QString(std::max(0, r.level) * 2, QLatin1Char(' ')) +
                  (r.collapsed ? QStringLiteral("+ ") : QStringLiteral("- ")));
    return t;
}

int FlexGridModel::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows, so a valid parent reports none.
    return parent.isValid() ? 0 : m_pubRows;
}

int FlexGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_pubCols;
}

namespace {
Qt::Alignment qtAlignment(int align, const QString& text)
{
    switch (align) {
    case FlexGridModel::AlignLeft:
        return Qt::AlignLeft | Qt::AlignVCenter;
    case FlexGridModel::AlignCenter:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case FlexGridModel::AlignRight:
        return Qt::AlignRight | Qt::AlignVCenter;
    // General alignment looks at the text: numbers go right, everything else left.
    default: {
        bool ok = false;
        numberOf(text, &ok);
        return (ok ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    }
    }
}
} // namespace

QVariant FlexGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const int r = gridRow(index.row());
    const int c = index.column();
    if (r >= rows() || c >= m_cols) // stale counts while deferred
        return QVariant();
    const Row& row = m_rows[size_t(r)];
    switch (role) {
    case Qt::DisplayRole:
        return displayText(r, c);
    // Editing starts from the stored text, without format or outline mark, so neither can end up
    // in the cell.
    case Qt::EditRole:
        return row.cells[c];
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(qtAlignment(m_columns[size_t(c)].align, row.cells[c]));
    case Qt::ForegroundRole:
        if (!row.styles.isEmpty() && row.styles[c].fore.isValid())
            return QBrush(row.styles[c].fore);
        return QVariant();
    case Qt::BackgroundRole:
        if (!row.styles.isEmpty() && row.styles[c].back.isValid())
            return QBrush(row.styles[c].back);
        // Fixed columns take the button colour of the palette unless the cell has its own
        // background.
        if (c < m_fixedCols)
            return QGuiApplication::palette().button();
        return QVariant();
    default:
        return QVariant();
    }
}

bool FlexGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    const int r = gridRow(index.row());
    if (r >= rows() || index.column() >= m_cols)
        return false;
    // setText() sends the change signal or, while deferred, marks the model dirty.
    setText(r, index.column(), value.toString());
    return true;
}

QVariant FlexGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_cols)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole) {
        // Each fixed row gives one line of the header, so fixed cells "Sales" and "2nd half" show
        // one above the other.
        QStringList lines;
        for (int r = 0; r < std::min(m_fixedRows, rows()); ++r)
            lines << m_rows[size_t(r)].cells[section];
        return lines.join(QLatin1Char('\n'));
    }
    if (role == Qt::TextAlignmentRole) {
        const Column& col = m_columns[size_t(section)];
        const int align = col.fixedAlign >= 0 ? col.fixedAlign : col.align;
        // General alignment depends on cell text, which is not considered here, so it is replaced
        // by left.
        return QVariant::fromValue(qtAlignment(align == AlignGeneral ? AlignLeft : align, QString()));
    }
    return QVariant();
}

Qt::ItemFlags FlexGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_editable && index.column() >= m_fixedCols)
        f |= Qt::ItemIsEditable;
    return f;
}

// --- free helpers ----------------------------------------------------------------------------

QString commaTextField(const QString& field)
{
    // Only fields with a comma, quote or line break are quoted, and inner quotes are doubled: a"b
    // becomes "a""b".
    const bool quote = field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('"')) ||
                       field.contains(QLatin1Char('\r')) || field.contains(QLatin1Char('\n'));
    if (!quote)
        return field;
    QString out = field;
    out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

namespace {

bool parseDateTime(const QString& text, QDateTime* out)
{
    static const char* const kFormats[] = {"yyyy/MM/dd HH:mm:ss",
                                           "yyyy-MM-dd HH:mm:ss",
                                           "yyyy/M/d H:mm:ss",
                                           "yyyy-MM-ddTHH:mm:ss",
                                           "yyyy/MM/dd HH:mm",
                                           "yyyy/MM/dd",
                                           "yyyy-MM-dd",
                                           "yyyy/M/d",
                                           "HH:mm:ss"};
    const QString t = text.trimmed();
    // The first format that matches the trimmed text wins; on failure the output is left
    // untouched.
    for (const char* f : kFormats) {
        const QString format = QString::fromLatin1(f);
        // A time alone needs some date to form a QDateTime. That fixed day appears if the format
        // asks for date parts: "08:30:00" with "yyyy/mm/dd" gives "1899/12/30".
        if (format == QLatin1String("HH:mm:ss")) {
            const QTime time = QTime::fromString(t, format);
            if (time.isValid()) {
                *out = QDateTime(QDate(1899, 12, 30), time);
                return true;
            }
            continue;
        }
        QDateTime dt = QDateTime::fromString(t, format);
        // Formats without an hour get a second try as a plain date, placed at midnight.
        if (!dt.isValid() && !format.contains(QLatin1Char('H'))) {
            const QDate d = QDate::fromString(t, format);
            if (d.isValid())
                dt = QDateTime(d, QTime(0, 0));
        }
        if (dt.isValid()) {
            *out = dt;
            return true;
        }
    }
    return false;
}

QString formatDate(const QDateTime& dt, const QString& format)
{
    QString out;
    const QString f = format;
    bool afterHour = false;
    for (int i = 0; i < f.size();) {
        const QChar ch = f[i].toLower();
        int n = 1;
        // A run of the same letter, in either case, is one field, and its length sets the width:
        // "yyyy" gives four year digits, "yy" the last two.
        while (i + n < f.size() && f[i + n].toLower() == ch)
            ++n;
        const auto pad = [](int v, int width) {
            return QString::number(v).rightJustified(width, QLatin1Char('0'));
        };
        if (ch == QLatin1Char('y')) {
            out += n >= 3 ? pad(dt.date().year(), 4) : pad(dt.date().year() % 100, 2);
        } else if (ch == QLatin1Char('m')) {
            // Minutes right after an hour or right before seconds, the month otherwise.
            int j = i + n;
            // Separators are skipped to find the next letter. In "yyyy/mm/dd hh:mm:ss" the first
            // "mm" is followed by d and becomes the month; the second follows the hour and becomes
            // the minutes.
            while (j < f.size() && !f[j].isLetter())
                ++j;
            const bool minutes = afterHour || (j < f.size() && f[j].toLower() == QLatin1Char('s'));
            out += minutes ? pad(dt.time().minute(), n >= 2 ? 2 : 1) : pad(dt.date().month(), n >= 2 ? 2 : 1);
        } else if (ch == QLatin1Char('d')) {
            out += pad(dt.date().day(), n >= 2 ? 2 : 1);
        } else if (ch == QLatin1Char('h')) {
            out += pad(dt.time().hour(), n >= 2 ? 2 : 1);
        } else if (ch == QLatin1Char('n')) {
            out += pad(dt.time().minute(), n >= 2 ? 2 : 1);
        } else if (ch == QLatin1Char('s')) {
            out += pad(dt.time().second(), n >= 2 ? 2 : 1);
        } else {
            out += f.mid(i, n);
        }
        // Separators leave the flag alone, so the colon in "hh:mm" does not break the link between
        // hour and minutes.
        if (ch.isLetter())
            afterHour = ch == QLatin1Char('h');
        i += n;
    }
    return out;
}

// Text around the placeholders is kept as prefix and suffix, and only the part before the first
// semicolon is used. With "#,##0.00", 1234.5 becomes "1234.50", then "1,234.50"; with "0.0#%",
// 0.1234 is scaled to 12.34 and shown as "12.34%".
QString formatNumber(double value, const QString& format)
{
    const QString f = format.section(QLatin1Char(';'), 0, 0);
    const auto isPlace = [](QChar c) { return c == QLatin1Char('#') || c == QLatin1Char('0'); };
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < f.size(); ++i)
        if (isPlace(f[i])) {
            if (first < 0)
                first = i;
            last = i;
        }
    // Reached when the placeholders stand only after the first semicolon, as formatCellText()
    // looks at the whole format.
    if (first < 0)
        return QString::number(value);
    const QString prefix = f.left(first);
    const QString suffix = f.mid(last + 1);
    const QString body = f.mid(first, last - first + 1);
    if (f.contains(QLatin1Char('%')))
        value *= 100.0;
    const qsizetype point = body.indexOf(QLatin1Char('.'));
    const QString intPart = point < 0 ? body : body.left(point);
    const QString decPart = point < 0 ? QString() : body.mid(point + 1);
    const int maxDec = int(decPart.count(QLatin1Char('0')) + decPart.count(QLatin1Char('#')));
    const int minDec = int(decPart.count(QLatin1Char('0')));
    const int minInt = int(intPart.count(QLatin1Char('0')));
    const bool group = intPart.contains(QLatin1Char(','));

    QString digits = QString::number(std::abs(value), 'f', maxDec);
    QString whole = digits.section(QLatin1Char('.'), 0, 0);
    QString frac = digits.section(QLatin1Char('.'), 1, 1);
    // Rounding used every decimal place; zeros beyond the required places are now dropped, so
    // "0.0#" shows 2.50 as "2.5".
    while (frac.size() > minDec && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    // Without a required integer digit a lone zero disappears: 0.5 with "#.##" gives ".5".
    if (whole == QLatin1String("0") && minInt == 0)
        whole.clear();
    whole = whole.rightJustified(minInt, QLatin1Char('0'));
    // Commas go in from the right, after zero padding, so that padded digits are grouped as well.
    if (group)
        for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, QLatin1Char(','));
    QString out = whole;
    if (!frac.isEmpty())
        out += QLatin1Char('.') + frac;
    // The sign is dropped when rounding leaves only zeros: -0.001 with "0.00" shows "0.00".
    const bool negative = value < 0 && (out.contains(QRegularExpression(QStringLiteral("[1-9]"))));
    return (negative ? QStringLiteral("-") : QString()) + prefix + out + suffix;
}

} // namespace

QString formatCellText(const QString& text, const QString& format)
{
    if (format.isEmpty() || text.isEmpty())
        return text;
    // A '#' or '0' anywhere makes the format numeric; any other format is taken as a date pattern.
    // Text that does not parse accordingly is returned unchanged, so a word in a number column
    // stays readable.
    const bool numeric = format.contains(QLatin1Char('#')) || format.contains(QLatin1Char('0'));
    if (numeric) {
        bool ok = false;
        const double v = numberOf(text, &ok);
        return ok ? formatNumber(v, format) : text;
    }
    QDateTime dt;
    return parseDateTime(text, &dt) ? formatDate(dt, format) : text;
}

} // namespace zel
