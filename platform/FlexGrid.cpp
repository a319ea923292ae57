/*
 * Shows text cells in a QTableView and speaks to its callers in grid terms: rows counted from the
 * first fixed row, sizes in twips. The model holds the cells and the row and column settings,
 * while the view's indexes leave the fixed rows out, so row numbers pass through gridRow and
 * modelRow on the way. m_syncing and m_applying mark changes the grid makes itself, so that the
 * signals they cause are not taken for the user's. With Redraw off the model is deferred, and
 * turning it on leads through a reset to applyLayout and syncViewCurrent. An edit runs from edit
 * through commitData to closeEditor; a bound grid then writes it to the recordset, whose signals
 * bring the rows up to date.
 */
#include "platform/FlexGrid.h"

#include "platform/AnsiCodec.h"
#include "platform/ClientRecordset.h"
#include "platform/Error.h"
#include "platform/TextFile.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <algorithm>

namespace zel {

namespace {

// An inch has 1440 twips, so 15 twips a pixel is a screen of 96 pixels an inch. The factor is
// fixed: the real resolution of the screen is not asked for.
constexpr int kTwipsPerPixel = 15;
constexpr int kCellPadding = 6; // pixels around a cell's text when a width is fitted

// Rounds to the nearest pixel by adding 7 before the division: 22 twips give 29 / 15 = 1, 23 give
// 30 / 15 = 2. Meant for sizes of 0 and up; callers clamp or test negative values first.
int twipsToPixels(int twips)
{
    return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel;
}

// The values are bits and add up: Shift with Ctrl gives 3, Shift with Alt gives 5.
int shiftMask(Qt::KeyboardModifiers m)
{
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) |
           (m & Qt::AltModifier ? 4 : 0);
}

// A button outside these three gives 0, so handlers still get the press but cannot tell which
// button it was.
int buttonCode(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton:
        return 1;
    case Qt::RightButton:
        return 2;
    case Qt::MiddleButton:
        return 4;
    default:
        return 0;
    }
}

// The platform's key code of a key (0 for keys it has no code for).
int keyCode(const QKeyEvent* e)
{
    const int k = e->key();
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        return k; // same codes as the capital letters
    if (k >= Qt::Key_0 && k <= Qt::Key_9)
        return k;
    // F1 is 112 and the others follow in order, so F5 gives 116. Keys above F12 fall through to 0,
    // and keyPressEvent then raises no KeyDown for them.
    if (k >= Qt::Key_F1 && k <= Qt::Key_F12)
        return 112 + (k - Qt::Key_F1);
    switch (k) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as a key of its own; here it is Tab again, and the Shift shows in the
    // mask that goes with the code.
    case Qt::Key_Backtab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Alt:
        return 18;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    default:
        return 0;
    }
}

// Reads the editor's user property, the one Qt's item delegates use to carry a cell's value (a
// line edit's text, for one). An editor class that declares none gives an empty text.
QString editorText(QWidget* editor)
{
    const QMetaProperty p = editor->metaObject()->userProperty();
    return p.isValid() ? p.read(editor).toString() : QString();
}

} // namespace

// The model gets its first size before it is attached, and the fixed row is set after the row it
// counts exists. setModel has to come before the connections below, because it gives the view the
// selection model that they use.
FlexGrid::FlexGrid(QWidget* parent) : QTableView(parent), m_model(new FlexGridModel(this))
{
    m_model->setFixedRows(0);
    m_model->setCols(2);
    m_model->setRows(1);
    m_model->setFixedRows(1);
    setModel(m_model);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    // Mouse events of a header arrive at its viewport, so the filter sits there and not on the
    // header itself.
    horizontalHeader()->viewport()->installEventFilter(this);
    setWordWrap(false);
    // Without tracking, moves arrive only while a button is down, and the mouse cell kept by
    // mouseMoveEvent would be stale while the pointer just hovers.
    setMouseTracking(true);
    setEditable(EditNone);
    setGridSelectionMode(SelectionFree);

    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) { viewCurrentChanged(current); });
    // Qt calls slots in the order they were connected. The view connected its own reset handling
    // in setModel, so applyLayout runs after it and its widths and hidden rows are not wiped
    // again.
    connect(m_model, &QAbstractItemModel::modelReset, this, &FlexGrid::applyLayout);
    connect(m_model, &FlexGridModel::rowVisibilityChanged, this, &FlexGrid::applyRowVisibility);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &FlexGrid::headerClicked);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &FlexGrid::sectionResized);
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, &FlexGrid::sectionMoved);
    // The model was filled before the connections existed, so no reset has led here yet; the first
    // layout is applied by hand.
    applyLayout();
}

FlexGrid::~FlexGrid() = default;

// --- size ------------------------------------------------------------------------------------

void FlexGrid::setRows(int rows)
{
    {
        // While the model changes, the view may move its own current index. The guard keeps
        // viewCurrentChanged from taking that as a choice of the user. It ends before
        // clampCurrent, so handlers of RowColChange run with the view's changes heard again.
        const QScopedValueRollback<bool> guard(m_syncing, true);
        m_model->setRows(rows);
    }
    clampCurrent();
}

void FlexGrid::setCols(int cols)
{
    {
        const QScopedValueRollback<bool> guard(m_syncing, true);
        m_model->setCols(cols);
    }
    clampCurrent();
}

void FlexGrid::setFixedRows(int fixedRows)
{
    {
        const QScopedValueRollback<bool> guard(m_syncing, true);
        m_model->setFixedRows(fixedRows);
    }
    clampCurrent();
}

void FlexGrid::setFixedCols(int fixedCols)
{
    m_model->setFixedCols(fixedCols);
}

// --- current cell ----------------------------------------------------------------------------

void FlexGrid::setRow(int row)
{
    // Row -1 means no current row and passes as it is. With 10 rows of which 1 is fixed, row 50
    // becomes 9 and row -5 becomes -1; when there are no data rows, a number out of range gives
    // -1.
    if (row < -1 || row >= Rows())
        row = Rows() > FixedRows() ? std::clamp(row, -1, Rows() - 1) : -1;
    setCurrentCell(row, m_col, false);
}

void FlexGrid::setCol(int col)
{
    // The column is clamped rather than refused, and is 0 in a grid without columns, so m_col does
    // not become negative here.
    setCurrentCell(m_row, std::clamp(col, 0, std::max(0, Cols() - 1)), false);
}

void FlexGrid::setCurrentCell(int row, int col, bool fromView)
{
    // The old position is kept for the signals. The fields and the view are brought up to date
    // before anything is emitted, so a handler that reads the current cell sees the new one. The
    // view is synchronised even when the position is unchanged, since a change of the model can
    // have lost its current index. With fromView the view has moved already and is not told again.
    const int oldRow = m_row, oldCol = m_col;
    m_row = row;
    m_col = col;
    if (!fromView)
        syncViewCurrent();
    if (oldRow != row || oldCol != col) {
        emit RowColChange();
        emit AfterRowColChange(oldRow, oldCol, row, col);
    }
}

void FlexGrid::viewCurrentChanged(const QModelIndex& current)
{
    // An invalid index comes when the view loses its current cell, for example when it is cleared.
    // The grid's own position is kept then; changes under either guard are the grid's doing and
    // are skipped too.
    if (m_syncing || m_applying || !current.isValid())
        return;
    setCurrentCell(m_model->gridRow(current.row()), current.column(), true);
}

void FlexGrid::syncViewCurrent()
{
    if (m_model->deferred())
        return; // applied when Redraw goes back on
    // setCurrentIndex reports back through currentChanged; the guard stops that from entering
    // setCurrentCell a second time.
    const QScopedValueRollback<bool> guard(m_syncing, true);
    if (m_row >= FixedRows() && m_row < Rows() && m_col >= 0 && m_col < Cols()) {
        // NoUpdate stays in force for the column and list box modes: there the current cell moves
        // without touching what is selected.
        QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::NoUpdate;
        if (m_selectionMode == SelectionByRow)
            flags = QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
        else if (m_selectionMode == SelectionFree)
            flags = QItemSelectionModel::ClearAndSelect;
        selectionModel()->setCurrentIndex(m_model->index(m_model->modelRow(m_row), m_col), flags);
    } else {
        // A current row of -1 or a fixed row has no index in the view. The current index is
        // cleared, but the selection is left as it was.
        selectionModel()->clearCurrentIndex();
    }
}

// After rows or columns went away: the current cell stays where it was when it still exists,
// otherwise moves to the last data row (or to none).
void FlexGrid::clampCurrent()
{
    // With 1 fixed row and the current row at 9, a cut to 5 rows moves it to 4, and a cut to the
    // fixed row alone gives -1. A row of -1 stays -1 when the grid grows again. setCurrentCell
    // also puts the view's current index back after the change, even when neither number moved.
    int row = m_row, col = m_col;
    if (row >= Rows())
        row = Rows() - 1 >= FixedRows() ? Rows() - 1 : -1;
    if (col >= Cols())
        col = std::max(0, Cols() - 1);
    setCurrentCell(row, col, false);
}

// --- rows ------------------------------------------------------------------------------------

QVariant FlexGrid::RowData(int row) const
{
    return row >= 0 && row < Rows() ? m_model->row(row).data : QVariant();
}

QVariant FlexGrid::ColData(int col) const
{
    return col >= 0 && col < Cols() ? m_model->column(col).data : QVariant();
}

void FlexGrid::setColData(int col, const QVariant& data)
{
    if (col >= 0 && col < Cols())
        m_model->columnRef(col).data = data;
}

void FlexGrid::AddItem(const QString& item, int index)
{
    // The first character of the clip separators divides cells here just as it does in Clip; a tab
    // stands in when none is set.
    const QChar separator = m_clipSeparators.isEmpty() ? QChar(QLatin1Char('\t')) : m_clipSeparators[0];
    // When bound, index is not used: recordAdded puts the new row at the end. Nothing is added to
    // the grid before the table has accepted the record, so a DbError from Update leaves no stray
    // row behind.
    if (bound()) {
        // A new record with the line's texts (empty cells left to the table's defaults); the
        // recordset's notice adds the row.
        const QStringList texts = item.split(separator);
        m_source->AddNew();
        for (int c = 0; c < texts.size() && c < Cols(); ++c) {
            // Cells find their field through the column key, not by position, so a moved column
            // still feeds its own field. Texts beyond the last column, or under a column without a
            // field, are dropped.
            const int field = m_source->fieldIndex(ColKey(c));
            if (field >= 0 && !texts[c].isEmpty())
                m_source->setValue(field, texts[c]);
        }
        m_source->Update();
        return;
    }
    {
        const QScopedValueRollback<bool> guard(m_syncing, true);
        m_model->addItem(item, separator, index);
    }
    if (!m_model->deferred())
        syncViewCurrent();
}

void FlexGrid::RemoveItem(int row)
{
    // The row leads to its record by bookmark, because Sort orders the rows of the grid and leaves
    // the recordset's order alone. The row number is therefore no index into the records.
    if (bound() && row >= FixedRows() && row < Rows()) {
        // The record goes from its table; the recordset's notice removes the row. A refused
        // delete throws, the row showing what the recordset holds.
        m_source->setBookmark(m_model->row(row).bookmark);
        m_source->Delete();
        return;
    }
    {
        const QScopedValueRollback<bool> guard(m_syncing, true);
        m_model->removeItem(row);
    }
    clampCurrent();
    syncViewCurrent();
}

void FlexGrid::Clear(ClearWhere where)
{
    // The argument is the first row to clear: the first data row keeps the header texts, 0 takes
    // them as well.
    m_model->clearText(where == ClearScrollable ? FixedRows() : 0);
}

void FlexGrid::setFormatString(const QString& format)
{
    m_formatString = format;
    // What follows the first semicolon is left out. "<Name|>Price" gives two columns, the first
    // aligned left and the second right, with the headers Name and Price.
    const QStringList parts = format.section(QLatin1Char(';'), 0, 0).split(QLatin1Char('|'));
    setCols(int(parts.size()));
    // The texts go to row 0 as headers, so there has to be a fixed row to hold them.
    if (FixedRows() < 1)
        setFixedRows(1);
    for (int c = 0; c < parts.size(); ++c) {
        QString text = parts[c];
        Alignment align = FlexGridModel::AlignGeneral;
        if (text.startsWith(QLatin1Char('<')))
            align = FlexGridModel::AlignLeft;
        else if (text.startsWith(QLatin1Char('^')))
            align = FlexGridModel::AlignCenter;
        else if (text.startsWith(QLatin1Char('>')))
            align = FlexGridModel::AlignRight;
        // The mark is cut off before the text is shown and measured. A part without a mark leaves
        // the column's present alignment alone.
        if (align != FlexGridModel::AlignGeneral) {
            text.remove(0, 1);
            setColAlignment(c, align);
        }
        setTextMatrix(0, c, text);
        // Measured in the header's font, with 24 pixels as the least. A text of 40 pixels gives 40
        // + 12 = 52 pixels, stored as 780 twips; an empty part gives 24 pixels, stored as 360.
        const int px =
            std::max(horizontalHeader()->fontMetrics().horizontalAdvance(text) + 2 * kCellPadding, 24);
        setColWidth(c, px * kTwipsPerPixel);
    }
}

// --- redraw and editing ----------------------------------------------------------------------

void FlexGrid::setRedraw(bool redraw)
{
    // Calls are not counted: a second setRedraw(false) does nothing, and one setRedraw(true) ends
    // them both. Code that may run inside another such block must put back the earlier value, as
    // loadFromSource does.
    if (redraw == m_redraw)
        return;
    m_redraw = redraw;
    // Painting stops before the model is deferred and starts again as the last step below, so that
    // no half-built state reaches the screen.
    if (!redraw) {
        setUpdatesEnabled(false);
        m_model->setDeferred(true);
        return;
    }
    {
        const QScopedValueRollback<bool> guard(m_syncing, true);
        m_model->setDeferred(false); // one reset when anything changed; applyLayout follows it
    }
    // While the model was deferred, syncViewCurrent returned without acting; a current cell chosen
    // in that time reaches the view here.
    syncViewCurrent();
    setUpdatesEnabled(true);
}

void FlexGrid::setEditable(EditableMode mode)
{
    // Two switches work together: the model's flag says whether cells can be edited at all, the
    // triggers say what the user may do to start. With EditNone both are off, so an edit started
    // from code is refused as well.
    m_editable = mode;
    m_model->setEditable(mode != EditNone);
    EditTriggers triggers = NoEditTriggers;
    if (mode == EditKbd)
        triggers = AnyKeyPressed | EditKeyPressed;
    else if (mode == EditKbdMouse)
        triggers = AnyKeyPressed | EditKeyPressed | DoubleClicked | SelectedClicked;
    setEditTriggers(triggers);
}

QString FlexGrid::EditText() const
{
    // Without an open editor this is the current cell's text, so a handler can read it at either
    // time.
    return m_editor ? editorText(m_editor) : Text();
}

void FlexGrid::setEditText(const QString& text)
{
    if (!m_editor)
        return;
    const QMetaProperty p = m_editor->metaObject()->userProperty();
    if (p.isValid())
        p.write(m_editor, text);
}

bool FlexGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // Repeats the conditions under which the view would start editing, so that BeforeEdit is not
    // raised for clicks and keys that open nothing. AllEditTriggers is the value Qt passes for an
    // edit started from code, which needs no matching trigger.
    const bool editable = index.isValid() && (m_model->flags(index) & Qt::ItemIsEditable) &&
                          state() != EditingState && !indexWidget(index);
    bool starts = editable && (trigger == AllEditTriggers || (editTriggers() & trigger));
    // A click on a selected cell starts an edit only if the cell was selected beforehand;
    // otherwise the first click that selects it would do so.
    if (starts && trigger == SelectedClicked && !selectionModel()->isSelected(index))
        starts = false;
    // The base class still gets the event, since it offers it to the delegate even when no editor
    // opens.
    if (!starts)
        return QTableView::edit(index, trigger, event);
    const int row = m_model->gridRow(index.row());
    bool cancel = false;
    emit BeforeEdit(row, index.column(), &cancel);
    if (cancel)
        return false;
    // The cell is remembered because the current cell may have moved on by the time the edit is
    // committed or closed. It is set before the base class opens the editor.
    m_editRow = row;
    m_editCol = index.column();
    m_editCommitted = false;
    if (!QTableView::edit(index, trigger, event))
        return false;
    // commitData, closeEditor and FinishEditing compare against this pointer to tell the grid's
    // own editor from others.
    m_editor = indexWidget(index);
    return true;
}

QModelIndex FlexGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // The base class picks the target and does not know of fixed columns. A target at or right of
    // the first scrollable column is taken as it is; one inside the fixed columns is moved below.
    const QModelIndex next = QTableView::moveCursor(action, modifiers);
    const int fixed = FixedCols();
    if (!next.isValid() || next.column() >= fixed)
        return next;
    int first = -1, last = -1;
    for (int c = fixed; c < Cols(); ++c) {
        if (isColumnHidden(c))
            continue;
        if (first < 0)
            first = c;
        last = c;
    }
    // With the scrollable columns hidden, or none there, no better target exists.
    if (first < 0)
        return next;
    const QModelIndex current = currentIndex();
    // Going back (Shift+Tab) from the first scrollable cell lands in a fixed column of the same
    // row; it should reach the last cell of the row above. The step wraps: from view row 0 of 5,
    // (0 - 1 + 5) % 5 = 4. Hidden rows are passed over, and the loop is bounded so that it ends
    // even if no row is visible.
    if (action == MovePrevious && current.isValid() && next.row() == current.row()) {
        const int rows = m_model->rowCount(QModelIndex());
        int r = current.row();
        for (int i = 0; i < rows; ++i) {
            r = (r - 1 + rows) % rows;
            if (!QTableView::isRowHidden(r))
                break;
        }
        return m_model->index(r, last);
    }
    // The row chosen by the base class stands, and the column becomes the first visible scrollable
    // one. So Left stays in that column, and Tab from a row's end enters the next row there.
    return m_model->index(next.row(), first);
}

void FlexGrid::commitData(QWidget* editor)
{
    if (editor != m_editor) {
        QTableView::commitData(editor);
        return;
    }
    // Raised while the editor still holds the typed text: a handler can read it through EditText
    // and replace it through setEditText before it is stored.
    bool cancel = false;
    emit ValidateEdit(m_editRow, m_editCol, &cancel);
    if (cancel) {
        // Leaves word for the closeEditor call that follows a commit: it must keep the editor
        // open. FinishEditing reads the same flag.
        m_keepEditor = true;
        return;
    }
    // What counts as a change is the stored cell text before and after, not the typing. The flag
    // is only ever added to, because one edit can be committed more than once and a later commit
    // without a change must not hide an earlier one.
    const QString before = TextMatrix(m_editRow, m_editCol);
    QTableView::commitData(editor);
    m_editChanged = m_editChanged || TextMatrix(m_editRow, m_editCol) != before;
    // Set even when the text is the same as before: AfterEdit is raised for such an edit too, but
    // nothing is written to the recordset.
    m_editCommitted = true;
}

void FlexGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (editor == m_editor && m_keepEditor) {
        // The edit was refused: the editor stays open with the typed text.
        m_keepEditor = false;
        // NoHint is what Qt's delegate passes when the editor lost the focus. Taking it back then
        // would pull the user out of the widget just entered, so it is taken back only after a key
        // such as Enter or Tab.
        if (hint != QAbstractItemDelegate::NoHint)
            editor->setFocus();
        return;
    }
    // The state of the edit is copied and cleared before the base class runs. With a hint such as
    // EditNextItem, the base class can open the next editor inside that call, and edit would then
    // overwrite the row, the column and the flags.
    const bool mine = editor == m_editor;
    const bool committed = mine && m_editCommitted;
    const bool changed = committed && m_editChanged;
    const int row = m_editRow, col = m_editCol;
    if (mine) {
        m_editor = nullptr;
        m_editCommitted = false;
        m_editChanged = false;
    }
    QTableView::closeEditor(editor, hint);
    // The write comes before AfterEdit, so a handler sees the row as it stands after the
    // recordset's answer. A failed write does not throw out of here: writeBoundEdit reports it
    // through DataError, and AfterEdit still follows.
    if (changed && bound())
        writeBoundEdit(row, col);
    if (committed)
        emit AfterEdit(row, col);
}

bool FlexGrid::FinishEditing(bool cancel)
{
    // Returns true when no editor is left open, which includes the case that none was open, and
    // false when ValidateEdit refused the text.
    QWidget* editor = m_editor;
    if (!editor)
        return true;
    if (!cancel) {
        commitData(editor);
        // No closeEditor follows on this path, so the flag is taken down here; left up, it would
        // swallow the next attempt to close the editor.
        if (m_keepEditor) {
            m_keepEditor = false;
            return false;
        }
    } else {
        // Without these flags closeEditor neither writes to the recordset nor raises AfterEdit.
        m_editCommitted = false;
        m_editChanged = false;
    }
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

// --- columns ---------------------------------------------------------------------------------

int FlexGrid::ColDataType(int col) const
{
    return col >= 0 && col < Cols() ? m_model->column(col).dataType : 0;
}

QString FlexGrid::ColFormat(int col) const
{
    return col >= 0 && col < Cols() ? m_model->column(col).format : QString();
}

int FlexGrid::ColWidth(int col) const
{
    if (col < 0 || col >= Cols())
        return 0;
    // A negative stored width means that none was set; the header's default then counts.
    const int stored = m_model->column(col).widthTwips;
    return stored >= 0 ? stored : horizontalHeader()->defaultSectionSize() * kTwipsPerPixel;
}

void FlexGrid::setColWidth(int col, int twips)
{
    if (col < 0 || col >= Cols())
        return;
    m_model->columnRef(col).widthTwips = std::max(0, twips);
    // While the model is deferred the header can have fewer sections than the grid has columns.
    // The stored width is enough then, as applyLayout sets it later.
    if (col < horizontalHeader()->count()) {
        // Keeps sectionResized from storing the rounded pixels: 1000 twips become 67 pixels, which
        // would come back as 1005 twips.
        m_applying = true;
        setColumnWidth(col, twipsToPixels(std::max(0, twips)));
        m_applying = false;
    }
}

void FlexGrid::sectionResized(int section, int, int newSize)
{
    // A width the user dragged; hidden columns report 0 and keep their width.
    if (m_applying || section >= Cols() || isColumnHidden(section) || newSize == 0)
        return;
    m_model->columnRef(section).widthTwips = newSize * kTwipsPerPixel;
}

FlexGrid::Alignment FlexGrid::ColAlignment(int col) const
{
    return col >= 0 && col < Cols() ? m_model->column(col).align : FlexGridModel::AlignGeneral;
}

FlexGrid::Alignment FlexGrid::FixedAlignment(int col) const
{
    // A negative value means that no alignment was set for the column's fixed cells.
    if (col < 0 || col >= Cols() || m_model->column(col).fixedAlign < 0)
        return FlexGridModel::AlignGeneral;
    return Alignment(m_model->column(col).fixedAlign);
}

namespace {

// Widest line of texts in one font. Each text is first estimated from cached advances of its
// characters; only the texts with the widest estimates are measured as a whole (shaping and
// kerning make the two differ by a pixel or so), so a column of 100,000 cells costs a few
// lookups a cell.
class WidthFinder
{
public:
    explicit WidthFinder(const QFontMetrics& fm) : m_fm(fm) {}
    // Sums the advances line by line; a line break closes a line, and the last line is compared
    // when the loop ends. For lines of 30, 50 and 20 pixels the estimate is 50. The advances are
    // kept by UTF-16 unit, so the font is asked once for each unit.
    void add(const QString& text)
    {
        int widest = 0, w = 0;
        for (QChar ch : text) {
            if (ch == QLatin1Char('\n')) {
                widest = std::max(widest, w);
                w = 0;
                continue;
            }
            auto it = m_advance.constFind(ch.unicode());
            if (it == m_advance.constEnd())
                it = m_advance.insert(ch.unicode(), m_fm.horizontalAdvance(ch));
            w += *it;
        }
        m_estimates.push_back({std::max(widest, w), text});
    }
    int widest()
    {
        constexpr size_t kMeasured = 32;
        const size_t n = std::min(kMeasured, m_estimates.size());
        // Only the 32 widest estimates have to come to the front, in order; the rest stay
        // unsorted, which costs less than a full sort. With 32 texts or fewer they are all
        // measured, and with none the result is 0.
        std::partial_sort(m_estimates.begin(), m_estimates.begin() + n, m_estimates.end(),
                          [](const auto& a, const auto& b) { return a.first > b.first; });
        int widest = 0;
        for (size_t i = 0; i < n; ++i)
            for (QStringView line : QStringView(m_estimates[i].second).split(QLatin1Char('\n')))
                widest = std::max(widest, m_fm.horizontalAdvance(line.toString()));
        return widest;
    }

private:
    QFontMetrics m_fm;
    QHash<char16_t, int> m_advance;
    std::vector<std::pair<int, QString>> m_estimates;
};

} // namespace

void FlexGrid::AutoSize(int col1, int col2)
{
    // A negative col2 means col1 alone. The two may come in either order, and columns outside the
    // grid are skipped.
    if (col2 < 0)
        col2 = col1;
    if (col1 > col2)
        std::swap(col1, col2);
    for (int c = std::max(0, col1); c <= std::min(col2, Cols() - 1); ++c) {
        // Header cells and data cells may be drawn in different fonts, so each kind is measured
        // with its own. The displayed text counts, not the stored one, and hidden rows are
        // included.
        WidthFinder header(horizontalHeader()->fontMetrics());
        WidthFinder cells(fontMetrics());
        for (int r = 0; r < Rows(); ++r) {
            const QString t = m_model->displayText(r, c);
            if (!t.isEmpty())
                (r < FixedRows() ? header : cells).add(t);
        }
        const int widest = std::max(header.widest(), cells.widest());
        // A widest text of 50 pixels gives (50 + 12) * 15 = 930 twips. A column without texts
        // shrinks to its padding, 180 twips.
        setColWidth(c, (widest + 2 * kCellPadding) * kTwipsPerPixel);
    }
}

bool FlexGrid::ColHidden(int col) const
{
    return col >= 0 && col < Cols() && m_model->column(col).hidden;
}

void FlexGrid::setColHidden(int col, bool hidden)
{
    if (col < 0 || col >= Cols())
        return;
    // Kept in the model first, so that applyLayout can hide the column again after a reset.
    m_model->columnRef(col).hidden = hidden;
    if (col < horizontalHeader()->count()) {
        m_applying = true;
        setColumnHidden(col, hidden);
        // The stored width is set again when the column is shown, since it may have been changed
        // in the meantime.
        if (!hidden && m_model->column(col).widthTwips >= 0)
            setColumnWidth(col, twipsToPixels(m_model->column(col).widthTwips));
        m_applying = false;
    }
}

QString FlexGrid::ColKey(int col) const
{
    return col >= 0 && col < Cols() ? m_model->column(col).key : QString();
}

// In a bound grid the key is the name of the field that the column shows. AddItem, showRecord and
// writeBoundEdit find the field through it, so changing a key there redirects the column.
void FlexGrid::setColKey(int col, const QString& key)
{
    if (col >= 0 && col < Cols())
        m_model->columnRef(col).key = key;
}

// --- row settings ----------------------------------------------------------------------------

bool FlexGrid::RowHidden(int row) const
{
    return row >= 0 && row < Rows() && m_model->row(row).hidden;
}

void FlexGrid::setRowHidden(int row, bool hidden)
{
    // The view is not touched here: applyRowVisibility, connected to the model's
    // rowVisibilityChanged, brings it in line.
    m_model->setRowHidden(row, hidden);
}

int FlexGrid::rowHeightTwips(int row) const
{
    // A height set for the row comes first. A fixed row without one gets an equal share of the
    // header's height: 30 pixels over 2 fixed rows give 30 * 15 / 2 = 225 twips each. Other rows
    // take the view's default.
    if (row >= 0 && row < Rows() && m_model->row(row).heightTwips >= 0)
        return m_model->row(row).heightTwips;
    if (row >= 0 && row < FixedRows())
        return horizontalHeader()->sizeHint().height() * kTwipsPerPixel / std::max(1, FixedRows());
    return verticalHeader()->defaultSectionSize() * kTwipsPerPixel;
}

int FlexGrid::RowHeight(int row) const
{
    return rowHeightTwips(row);
}

void FlexGrid::setRowHeight(int row, int twips)
{
    if (row < 0 || row >= Rows())
        return;
    m_model->setRowHeight(row, twips);
    const int px = twipsToPixels(std::max(0, twips));
    // The header draws the fixed rows as one block, so its height is that of the row just set
    // times their number. Data rows are sized in the view only if the attached model already has
    // them; the stored height serves the rest at the next layout.
    if (row < FixedRows())
        horizontalHeader()->setFixedHeight(px * FixedRows());
    else if (m_model->modelRow(row) < m_model->rowCount())
        QTableView::setRowHeight(m_model->modelRow(row), px);
}

int FlexGrid::TopRow() const
{
    // rowAt gives -1 when no row lies at the top edge. The answer is then the first data row, or
    // -1 if there is none.
    const int r = rowAt(0);
    return r < 0 ? (Rows() > FixedRows() ? FixedRows() : -1) : m_model->gridRow(r);
}

void FlexGrid::setTopRow(int row)
{
    // Fixed rows do not scroll, and while the model is deferred the view's rows may not match the
    // grid's, so both cases are ignored.
    if (row < FixedRows() || row >= Rows() || m_model->deferred())
        return;
    scrollTo(m_model->index(m_model->modelRow(row), 0), PositionAtTop);
}

void FlexGrid::ShowCell(int row, int col)
{
    if (row < FixedRows() || row >= Rows() || col < 0 || col >= Cols() || m_model->deferred())
        return;
    scrollTo(m_model->index(m_model->modelRow(row), col), EnsureVisible);
}

// --- view layout after a reset -----------------------------------------------------------------

// A model reset forgets widths, hidden columns and rows and the current cell: set them again.
void FlexGrid::applyLayout()
{
    // Setting sizes here raises sectionResized; under the flag it does not write rounded widths
    // back into the model.
    m_applying = true;
    horizontalHeader()->setVisible(FixedRows() > 0);
    // Both bounds are needed, as the header's section count and the grid's column count can differ
    // for a while.
    for (int c = 0; c < Cols() && c < horizontalHeader()->count(); ++c) {
        const FlexGridModel::Column& col = m_model->column(c);
        setColumnHidden(c, col.hidden);
        // A column without a width of its own keeps the one the header gives it.
        if (col.widthTwips >= 0)
            setColumnWidth(c, twipsToPixels(col.widthTwips));
    }
    m_anyViewHidden = m_model->hasRowState(); // the reset showed every row
    applyRowVisibility();
    if (m_model->hasRowState() || FixedRows() < Rows()) {
        for (int r = FixedRows(); r < Rows(); ++r)
            if (m_model->row(r).heightTwips >= 0)
                QTableView::setRowHeight(m_model->modelRow(r), twipsToPixels(m_model->row(r).heightTwips));
    }
    m_applying = false;
    // Comes after rows and columns have their final visibility, and does its own guarding through
    // m_syncing.
    syncViewCurrent();
}

void FlexGrid::applyRowVisibility()
{
    if (m_model->deferred())
        return;
    // Saves the walk over the rows when no row has a setting and none is hidden in the view, which
    // keeps a large plain grid quick.
    if (!m_model->hasRowState() && !m_anyViewHidden)
        return;
    bool any = false;
    const int count = std::min(m_model->rowCount(), Rows() - FixedRows());
    for (int vr = 0; vr < count; ++vr) {
        const bool hide = !m_model->rowShown(m_model->gridRow(vr));
        any = any || hide;
        // Hiding or showing a row makes the view lay out again, so only rows whose state differs
        // are touched.
        if (isRowHidden(vr) != hide)
            QTableView::setRowHidden(vr, hide);
    }
    // Remembered so that the next call still runs after the model's row settings are gone and
    // shows the rows hidden now.
    m_anyViewHidden = any;
}

// --- selection -------------------------------------------------------------------------------

void FlexGrid::setGridSelectionMode(GridSelection mode)
{
    m_selectionMode = mode;
    switch (mode) {
    // In this mode one connected block of cells can be selected, and moving the current cell
    // replaces it.
    case SelectionFree:
        setSelectionBehavior(SelectItems);
        setSelectionMode(ContiguousSelection);
        break;
    // The selected row follows the current one: syncViewCurrent selects the whole row with each
    // move.
    case SelectionByRow:
        setSelectionBehavior(SelectRows);
        setSelectionMode(SingleSelection);
        break;
    case SelectionByColumn:
        setSelectionBehavior(SelectColumns);
        setSelectionMode(ExtendedSelection);
        break;
    case SelectionListBox:
        // A list box's selection is apart from the current row: it starts empty, not with the
        // cell or row that the previous mode selected.
        setSelectionBehavior(SelectRows);
        setSelectionMode(ExtendedSelection);
        if (!m_model->deferred())
            selectionModel()->clearSelection();
        break;
    }
    syncViewCurrent();
}

QList<int> FlexGrid::selectedRowList() const
{
    // The selection comes as ranges that can share rows. Two blocks of columns over rows 3 and 4
    // give 3, 4, 3, 4, which sorting and unique reduce to 3, 4. While the model is deferred the
    // list is empty, since the view's ranges may not fit the grid's rows.
    QList<int> rows;
    if (m_model->deferred())
        return rows;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        for (int r = range.top(); r <= range.bottom(); ++r)
            rows << m_model->gridRow(r);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

int FlexGrid::SelectedRows() const
{
    return int(selectedRowList().size());
}

int FlexGrid::SelectedRow(int i) const
{
    // Builds and sorts the whole list at each call. A loop over many selected rows should take
    // selectedRowList once instead.
    const QList<int> rows = selectedRowList();
    return i >= 0 && i < rows.size() ? rows[i] : -1;
}

bool FlexGrid::IsSelected(int row) const
{
    if (row < FixedRows() || row >= Rows() || m_model->deferred())
        return false;
    // One selected cell is enough for the row to count as selected.
    const int vr = m_model->modelRow(row);
    for (const QItemSelectionRange& range : selectionModel()->selection())
        if (vr >= range.top() && vr <= range.bottom())
            return true;
    return false;
}

void FlexGrid::setIsSelected(int row, bool selected)
{
    if (row < FixedRows() || row >= Rows() || Cols() == 0 || m_model->deferred())
        return;
    const int vr = m_model->modelRow(row);
    const QItemSelection range(m_model->index(vr, 0), m_model->index(vr, Cols() - 1));
    // Adds the row to the selection or takes it out, without clearing other rows and without
    // moving the current cell.
    selectionModel()->select(range, selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

QList<int> FlexGrid::SelectedCols() const
{
    QList<int> cols;
    if (m_model->deferred())
        return cols;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        for (int c = range.left(); c <= range.right(); ++c)
            cols << c;
    std::sort(cols.begin(), cols.end());
    cols.erase(std::unique(cols.begin(), cols.end()), cols.end());
    return cols;
}

QString FlexGrid::Clip() const
{
    QList<int> rows = selectedRowList();
    QList<int> cols = SelectedCols();
    // With nothing selected the current cell alone is given; without a current data cell the text
    // is empty.
    if (rows.isEmpty() || cols.isEmpty()) {
        if (m_row < FixedRows() || m_row >= Rows() || m_col < 0 || m_col >= Cols())
            return QString();
        rows = {m_row};
        cols = {m_col};
    }
    // The first separator character stands between cells, the second between rows. If only one is
    // set, rows are still divided by a line feed.
    const QString cellSep = m_clipSeparators.size() >= 1 ? m_clipSeparators.left(1) : QStringLiteral("\t");
    const QString rowSep = m_clipSeparators.size() >= 2 ? m_clipSeparators.mid(1, 1) : QStringLiteral("\n");
    QStringList lines;
    // The result is the full rectangle of the selected rows and columns, less the hidden ones. For
    // a selection in several pieces it therefore also holds cells where a selected row crosses a
    // column chosen elsewhere. Texts go in unquoted.
    for (int r : rows) {
        if (!m_model->rowShown(r))
            continue;
        QStringList cells;
        for (int c : cols)
            if (!ColHidden(c))
                cells << TextMatrix(r, c);
        lines << cells.join(cellSep);
    }
    return lines.join(rowSep);
}

// --- sorting ---------------------------------------------------------------------------------

void FlexGrid::Sort(SortOrder order, int fromRow, int toRow, int col)
{
    Sort(order, fromRow, toRow, QList<int>{col});
}

void FlexGrid::Sort(SortOrder order, int fromRow, int toRow, const QList<int>& keyCols)
{
    {
        // Only rows move: m_row keeps its number, so after the sort the current cell may stand on
        // other data. The view's current index is then set to that same position again.
        const QScopedValueRollback<bool> guard(m_syncing, true);
        m_model->sortRows(fromRow, toRow, keyCols, order);
    }
    syncViewCurrent();
}

void FlexGrid::setExplorerBarSort(bool on)
{
    m_explorerSort = on;
    horizontalHeader()->setSortIndicatorShown(on);
    // No column shows the mark until a header click has sorted by it.
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // With no column remembered, the next header click sorts ascending whichever column it hits.
    m_sortCol = -1;
}

void FlexGrid::headerClicked(int section)
{
    if (!m_explorerSort || section < 0 || section >= Cols())
        return;
    // A second click on the same column turns the order round, another column starts ascending:
    // clicks on 2, 2, 3 sort ascending, descending, ascending.
    m_sortDescending = section == m_sortCol ? !m_sortDescending : false;
    m_sortCol = section;
    const SortOrder order =
        m_sortDescending ? FlexGridModel::SortGenericDescending : FlexGridModel::SortGenericAscending;
    Sort(order, FixedRows(), Rows() - 1, section);
    horizontalHeader()->setSortIndicator(section,
                                         m_sortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    emit AfterSort(section, int(order));
}

void FlexGrid::setExplorerBarMove(bool on)
{
    m_explorerMove = on;
    horizontalHeader()->setSectionsMovable(on);
}

// The header shows columns in their own order: a dragged column is moved in the grid and the
// header's order is put back.
void FlexGrid::sectionMoved(int logical, int oldVisual, int newVisual)
{
    if (m_applying)
        return;
    m_applying = true;
    // Undoing the move raises sectionMoved again, which m_applying stops at the top. As the header
    // goes back to its own order each time, visual and logical numbers agree, and newVisual can
    // serve as a column of the grid.
    horizontalHeader()->moveSection(newVisual, oldVisual);
    m_applying = false;
    const int current = m_col;
    // The move rebuilds the model: the selection is taken along to the columns' new places, so
    // that columns chosen before a drag stay chosen.
    const auto placed = [from = logical, to = newVisual](int c) {
        // Says where a column stands after the move. Moving 1 to 3: 1 becomes 3, 2 becomes 1, 3
        // becomes 2, the others stay. Moving 3 to 1: 3 becomes 1, 1 becomes 2, 2 becomes 3.
        if (c == from)
            return to;
        if (from < to && c > from && c <= to)
            return c - 1;
        if (to < from && c >= to && c < from)
            return c + 1;
        return c;
    };
    // The selection's ranges as numbers: the model's indexes do not outlive the rebuild.
    QList<QRect> before;
    if (!m_model->deferred())
        for (const QItemSelectionRange& range : selectionModel()->selection())
            before << QRect(QPoint(range.left(), range.top()), QPoint(range.right(), range.bottom()));
    {
        const QScopedValueRollback<bool> guard(m_syncing, true);
        m_model->moveColumn(logical, newVisual);
    }
    // Set directly and not through setCurrentCell: the current cell is the same one in a new
    // place, so RowColChange is not raised.
    m_col = placed(current);
    syncViewCurrent();
    // Has to follow syncViewCurrent, which in some modes replaces the selection with the current
    // cell or row. Columns are added one at a time, because neighbours before the move may no
    // longer be neighbours.
    if (!before.isEmpty()) {
        QItemSelection after;
        for (const QRect& range : before)
            for (int c = range.left(); c <= range.right(); ++c)
                after.select(m_model->index(range.top(), placed(c)), m_model->index(range.bottom(), placed(c)));
        selectionModel()->select(after, QItemSelectionModel::ClearAndSelect);
    }
    emit AfterMoveColumn(logical, newVisual);
}

// --- outline ---------------------------------------------------------------------------------

bool FlexGrid::IsSubtotal(int row) const
{
    return row >= 0 && row < Rows() && m_model->row(row).subtotal;
}

int FlexGrid::RowOutlineLevel(int row) const
{
    return row >= 0 && row < Rows() ? m_model->row(row).level : 0;
}

bool FlexGrid::IsCollapsed(int row) const
{
    // The collapsed flag counts only on a subtotal row; on another row it is ignored.
    return row >= 0 && row < Rows() && m_model->row(row).subtotal && m_model->row(row).collapsed;
}

// --- colours and font ------------------------------------------------------------------------

void FlexGrid::setCellColor(int row1, int col1, int row2, int col2, const QColor& color, bool fore)
{
    // The corners may come in any order, and the part outside the grid is left out. The one colour
    // is passed for text and background alike, and the two flags pick which of them is set.
    if (row1 > row2)
        std::swap(row1, row2);
    if (col1 > col2)
        std::swap(col1, col2);
    for (int r = std::max(0, row1); r <= std::min(row2, Rows() - 1); ++r)
        for (int c = std::max(0, col1); c <= std::min(col2, Cols() - 1); ++c)
            m_model->setCellStyle(r, c, color, color, fore, !fore);
}

void FlexGrid::setCellForeColor(int row1, int col1, int row2, int col2, const QColor& color)
{
    setCellColor(row1, col1, row2, col2, color, true);
}

void FlexGrid::setCellBackColor(int row1, int col1, int row2, int col2, const QColor& color)
{
    setCellColor(row1, col1, row2, col2, color, false);
}

QColor FlexGrid::BackColor() const
{
    return palette().color(QPalette::Base);
}

void FlexGrid::setBackColor(const QColor& color)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, color);
    setPalette(p);
}

double FlexGrid::FontSize() const
{
    return font().pointSizeF();
}

void FlexGrid::setFontSize(double points)
{
    // Qt does not accept point sizes of zero or less, so they are ignored here.
    if (points <= 0)
        return;
    QFont f = font();
    f.setPointSizeF(points);
    setFont(f);
    // Row heights do not follow the font by themselves; the default gets the same 6 pixels over
    // the font's height as in the constructor.
    verticalHeader()->setDefaultSectionSize(QFontMetrics(f).height() + 6);
}

// --- events ----------------------------------------------------------------------------------

void FlexGrid::keyPressEvent(QKeyEvent* event)
{
    // A key that the cell editor leaves (Enter that ends the edit, an arrow) is the editor's:
    // the grid's key events are not raised for it.
    if (state() == EditingState) {
        QTableView::keyPressEvent(event);
        return;
    }
    // The handler gets the address of the code and may set it to 0 to swallow the key. Another
    // number put there is not acted on; replacing a character is what KeyPress is for.
    int code = keyCode(event);
    if (code != 0) {
        emit KeyDown(&code, shiftMask(event->modifiers()));
        if (code == 0) {
            event->accept();
            return;
        }
    }
    // The whole selected range, where the view would copy the current cell alone.
    if (event->matches(QKeySequence::Copy)) {
        if (QClipboard* clipboard = QGuiApplication::clipboard()) {
            clipboard->clear();
            clipboard->setText(Clip());
        }
        event->accept();
        return;
    }
    // The character as the platform codes it (its ANSI code); a handler may swallow it (0) or
    // give another character in its place.
    const QString text = event->text();
    // Takes keys that give one character: printable ones, Enter, Backspace and Escape. Arrows and
    // function keys give no such text and go straight to the view.
    if (text.size() == 1 && (text[0].isPrint() || text[0] == QLatin1Char('\r') ||
                             text[0] == QLatin1Char('\b') || text[0] == QChar(27))) {
        // Below 0x80 the ANSI code equals the Unicode value; above that it depends on the code
        // page and is looked up.
        const int original = text[0].unicode() < 0x80 ? text[0].unicode() : ansi::ansiCode(text[0]);
        int ascii = original;
        emit KeyPress(&ascii);
        if (ascii == 0) {
            event->accept();
            return;
        }
        if (ascii != original) {
            // The view reads the event's text, so a changed character needs a new event. If a
            // handler turns 97 into 65, the view receives "A" with the original key and modifiers.
            // The outcome is copied back so that Qt knows whether the key was used.
            const QString replaced =
                ascii > 0 && ascii < 0x80 ? QString(QChar(ascii)) : ansi::fromAnsiCode(ascii);
            QKeyEvent changed(event->type(), event->key(), event->modifiers(), replaced,
                              event->isAutoRepeat());
            QTableView::keyPressEvent(&changed);
            event->setAccepted(changed.isAccepted());
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void FlexGrid::updateMouseCell(const QPoint& pos)
{
    // Below the last row there is no cell: the row is then -1, while the column is still found
    // from the horizontal position.
    const QModelIndex i = indexAt(pos);
    m_mouseRow = i.isValid() ? m_model->gridRow(i.row()) : -1;
    m_mouseCol = i.isValid() ? i.column() : columnAt(pos.x());
}

void FlexGrid::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // The mouse cell is set before the signal so that handlers can ask for it. The base class
    // comes last, so during MouseDown the current cell is still the one from before the press.
    updateMouseCell(pos);
    emit MouseDown(buttonCode(event->button()), shiftMask(event->modifiers()), pos.x() * kTwipsPerPixel,
                   pos.y() * kTwipsPerPixel);
    QTableView::mousePressEvent(event);
}

void FlexGrid::mouseReleaseEvent(QMouseEvent* event)
{
    QTableView::mouseReleaseEvent(event);
    // A release outside the cells, after dragging away, is no click. The signal follows the base
    // class, so the handler finds the selection finished.
    if (viewport()->rect().contains(event->position().toPoint()))
        emit Click();
}

void FlexGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    emit DblClick();
}

void FlexGrid::mouseMoveEvent(QMouseEvent* event)
{
    updateMouseCell(event->position().toPoint());
    QTableView::mouseMoveEvent(event);
}

// Presses and clicks on the header are the fixed row's: MouseRow 0.
bool FlexGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == horizontalHeader()->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            const QPoint pos = e->position().toPoint();
            m_mouseRow = 0;
            // Right of the last column this is -1.
            m_mouseCol = horizontalHeader()->logicalIndexAt(pos);
            emit MouseDown(buttonCode(e->button()), shiftMask(e->modifiers()), pos.x() * kTwipsPerPixel,
                           pos.y() * kTwipsPerPixel);
            break;
        }
        case QEvent::MouseButtonRelease:
            emit Click();
            break;
        case QEvent::MouseButtonDblClick:
            emit DblClick();
            break;
        default:
            break;
        }
    }
    // The event is passed on after the signals, so sorting by click, dragging and resizing in the
    // header go on working.
    return QTableView::eventFilter(watched, event);
}

// --- data binding ----------------------------------------------------------------------------

namespace {

bool isTextType(int type)
{
    return type == adBSTR || type == adChar || type == adWChar || type == adVarChar || type == adLongVarChar ||
           type == adVarWChar || type == adLongVarWChar;
}

// A cell's text as the value of its field: text fields take the text as typed (the empty text
// too); in any other field an empty cell is a null and the database reads the text.
QVariant fieldValue(const QString& text, const FieldInfo& field)
{
    if (!isTextType(field.type) && text.isEmpty())
        return QVariant();
    return text;
}

} // namespace

bool FlexGrid::bound() const
{
    // A bound grid whose recordset is missing or closed counts as free: AddItem and RemoveItem
    // then work on the grid's own rows.
    return m_dataMode == flexDMBound && m_source && m_source->isOpen();
}

void FlexGrid::setDataMode(int mode)
{
    if (mode == m_dataMode)
        return;
    m_dataMode = mode;
    bindSource();
}

void FlexGrid::setDataSource(std::shared_ptr<ClientRecordset> source)
{
    m_source = std::move(source);
    bindSource();
}

// Follows the source while bound; a free grid listens to no recordset.
void FlexGrid::bindSource()
{
    // Old links go first, so that a second call does not connect the same recordset twice and a
    // former one no longer reaches the grid.
    for (const QMetaObject::Connection& c : std::as_const(m_sourceLinks))
        disconnect(c);
    m_sourceLinks.clear();
    // The rows already shown stay in the grid when it becomes free or loses its source.
    if (m_dataMode != flexDMBound || !m_source)
        return;
    ClientRecordset* rs = m_source.get();
    m_sourceLinks << connect(rs, &ClientRecordset::recordAdded, this, &FlexGrid::recordAdded)
                  << connect(rs, &ClientRecordset::recordChanged, this, &FlexGrid::recordChanged)
                  << connect(rs, &ClientRecordset::recordRemoved, this, &FlexGrid::recordRemoved)
                  << connect(rs, &ClientRecordset::recordsetReset, this, &FlexGrid::loadFromSource);
    // The recordset may have been opened before it was bound, in which case no reset signal is on
    // its way.
    loadFromSource();
}

// The recordset's fields become the columns and its records the rows. A column keeps its
// settings while it shows the same field; the header text of a field is the one the grid had for
// it (from the header set before the first binding), else the field's name.
void FlexGrid::loadFromSource()
{
    if (!m_source)
        return;
    // The caller may have turned Redraw off already; the value is kept and put back at the end, so
    // the grid does not start to paint too early.
    const bool redraw = m_redraw;
    setRedraw(false);
    const int fields = m_source->isOpen() ? m_source->FieldCount() : 0;
    const int fixedRows = std::max(1, FixedRows());
    // Runs before the columns change, as it reads the header texts still in place. Only a column
    // without a key is taken: one with a key already shows a field, and its header belongs to that
    // field. The captions are kept by lower-case name and outlast later results.
    for (int c = 0; c < fields; ++c) {
        const QString name = m_source->fieldInfo(c).name;
        const QString lower = name.toLower();
        if (!m_fieldCaptions.contains(lower) && c < Cols() && ColKey(c).isEmpty() &&
            !TextMatrix(0, c).isEmpty())
            m_fieldCaptions.insert(lower, TextMatrix(0, c));
    }
    // The old data rows go before the new ones come. The current row falls to -1 with them, so
    // RowColChange can be raised before the new rows are filled.
    setRows(fixedRows);
    setFixedRows(fixedRows);
    setCols(fields);
    for (int c = 0; c < fields; ++c) {
        const QString name = m_source->fieldInfo(c).name;
        // The column showed another field until now, so its width, format and other settings are
        // dropped. A difference in case alone does not count.
        if (!ColKey(c).isEmpty() && ColKey(c).compare(name, Qt::CaseInsensitive) != 0)
            m_model->columnRef(c) = FlexGridModel::Column();
        setColKey(c, name);
        setTextMatrix(0, c, m_fieldCaptions.value(name.toLower(), name));
    }
    const int records = m_source->isOpen() ? m_source->RecordCount() : 0;
    setRows(fixedRows + records);
    for (int i = 0; i < records; ++i)
        showRecord(fixedRows + i, i);
    setRedraw(redraw);
    // The first record is current, as the recordset's position after a new result.
    setCurrentCell(records > 0 ? fixedRows : -1, std::clamp(m_col, 0, std::max(0, fields - 1)), false);
}

void FlexGrid::showRecord(int row, int index)
{
    // The bookmark ties the row to its record from here on; rowOfBookmark and the writes rely on
    // it, however the rows are sorted.
    m_model->setRowBookmark(row, m_source->bookmarkAt(index));
    for (int c = 0; c < Cols(); ++c) {
        const int field = m_source->fieldIndex(ColKey(c));
        const QVariant v = field >= 0 ? m_source->valueAt(index, field) : QVariant();
        // The function in m_boundText, when set, decides how a value reads, nulls included.
        // Otherwise a null shows as an empty cell.
        setTextMatrix(row, c,
                      m_boundText ? m_boundText(v) : (v.isNull() ? QString() : v.toString()));
    }
}

int FlexGrid::rowOfBookmark(qint64 bookmark) const
{
    // Searches row by row, since sorting leaves no fixed relation between bookmarks and row
    // numbers.
    for (int r = FixedRows(); r < Rows(); ++r)
        if (m_model->row(r).bookmark == bookmark)
            return r;
    return -1;
}

void FlexGrid::recordAdded(qint64 bookmark)
{
    const int index = m_source->indexOfBookmark(bookmark);
    if (index < 0)
        return;
    {
        const QScopedValueRollback<bool> guard(m_syncing, true);
        m_model->addItem(QString(), QLatin1Char('\t'));
    }
    // The row is filled before it becomes current, so a handler of RowColChange finds its texts in
    // place. It goes to the end even in a sorted grid.
    showRecord(Rows() - 1, index);
    setRow(Rows() - 1); // the new record is current
}

void FlexGrid::recordChanged(qint64 bookmark)
{
    const int row = rowOfBookmark(bookmark), index = m_source->indexOfBookmark(bookmark);
    if (row >= 0 && index >= 0)
        showRecord(row, index);
}

void FlexGrid::recordRemoved(qint64 bookmark)
{
    const int row = rowOfBookmark(bookmark);
    if (row < 0)
        return;
    {
        const QScopedValueRollback<bool> guard(m_syncing, true);
        m_model->removeItem(row);
    }
    clampCurrent();
    syncViewCurrent();
}

void FlexGrid::writeBoundEdit(int row, int col)
{
    const int field = m_source->fieldIndex(ColKey(col));
    // A column without a field keeps the typed text in the grid alone.
    if (field < 0 || row < FixedRows() || row >= Rows())
        return;
    // Taken before the write: a failed update can make the recordset drop the record, and
    // recordRemoved then takes the row away, so the row number could name another record
    // afterwards.
    const qint64 bookmark = m_model->row(row).bookmark;
    try {
        m_source->setBookmark(bookmark);
        m_source->setValue(field, fieldValue(TextMatrix(row, col), m_source->fieldInfo(field)));
        m_source->Update();
    } catch (...) {
        // Everything is caught because this runs from the closing of an editor, inside Qt's event
        // handling, through which exceptions must not pass.
        m_source->CancelUpdate();
        // The row shows what the recordset holds (it may have left it).
        const int index = m_source->indexOfBookmark(bookmark);
        const int shown = rowOfBookmark(bookmark);
        if (index >= 0 && shown >= 0)
            showRecord(shown, index);
        // Emitted within the catch block, so a handler can still reach the failure through
        // std::current_exception. The row is -1 when the record has left the grid.
        emit DataError(shown, col);
    }
}

// --- output ----------------------------------------------------------------------------------

namespace {

// The first line of a saved layout. LoadGrid compares it whole and refuses a file that differs.
const QString kLayoutMark = QStringLiteral("FlexGrid layout 1");

// Tabs divide the fields and line breaks the lines of a layout, so neither may appear inside a
// text. The backslash is doubled, so that a typed backslash followed by t is not read back as a
// tab.
QString escaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar ch : text) {
        switch (ch.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        default:
            out += ch;
        }
    }
    return out;
}

QString unescaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A lone backslash at the end has nothing to pair with and is kept.
        if (text[i] != QLatin1Char('\\') || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        // Pairs are taken from left to right: two backslashes and a t give one backslash and a t,
        // since the second backslash is used up with the first. An unknown pair gives its second
        // character.
        const QChar next = text[++i];
        out += next == QLatin1Char('t')   ? QChar('\t')
               : next == QLatin1Char('r') ? QChar('\r')
               : next == QLatin1Char('n') ? QChar('\n')
                                          : next;
    }
    return out;
}

// The prefix keeps the kind of the value, so that variantOf can restore a number as a number.
// Types not listed are saved as their text and come back as strings; a null leaves the field
// empty.
QString variantText(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::LongLong:
        return QStringLiteral("i:") + v.toString();
    case QMetaType::Double:
        // 17 significant digits are enough to bring a double back exactly.
        return QStringLiteral("d:") + QString::number(v.toDouble(), 'g', 17);
    default:
        return QStringLiteral("s:") + escaped(v.toString());
    }
}

QVariant variantOf(const QString& text)
{
    if (text.startsWith(QLatin1String("i:")))
        return text.mid(2).toInt();
    if (text.startsWith(QLatin1String("d:")))
        return text.mid(2).toDouble();
    if (text.startsWith(QLatin1String("s:")))
        return unescaped(text.mid(2));
    return QVariant();
}

QString colorText(const QColor& c)
{
    return c.isValid() ? c.name() : QString();
}

} // namespace

void FlexGrid::SaveGrid(const QString& path, SaveFormat format) const
{
    AnsiLineWriter out;
    out.open(path, false);
    if (format == FileAll) {
        const QChar tab(QLatin1Char('\t'));
        out.writeLine(kLayoutMark);
        // The lines come in a fixed order that LoadGrid relies on: the mark, the sizes, one line
        // for each column, then the rows. The sizes are rows, columns, fixed rows, fixed columns.
        out.writeLine(QStringList{QStringLiteral("G"), QString::number(Rows()), QString::number(Cols()),
                                  QString::number(FixedRows()), QString::number(FixedCols())}
                          .join(tab));
        for (int c = 0; c < Cols(); ++c) {
            const FlexGridModel::Column& col = m_model->column(c);
            // ColWidth is written, not the stored value, so a column that had the default width is
            // loaded with that width as its own.
            out.writeLine(QStringList{QStringLiteral("C"), QString::number(ColWidth(c)),
                                      QString::number(col.hidden), QString::number(col.align),
                                      QString::number(col.fixedAlign), QString::number(col.dataType),
                                      escaped(col.format), variantText(col.data)}
                              .join(tab));
        }
        for (int r = 0; r < Rows(); ++r) {
            const FlexGridModel::Row& row = m_model->row(r);
            QStringList line{
                QStringLiteral("R"),        QString::number(row.hidden),    QString::number(row.subtotal),
                QString::number(row.level), QString::number(row.collapsed), QString::number(row.heightTwips),
                variantText(row.data)};
            // The cells close the line, after seven leading fields, so the line's length depends
            // on the number of columns.
            for (const QString& cell : row.cells)
                line << escaped(cell);
            out.writeLine(line.join(tab));
            // Only coloured cells get a line. It follows its row, because LoadGrid accepts a style
            // only for a row it has already read.
            for (int c = 0; c < row.styles.size(); ++c)
                if (row.styles[c].fore.isValid() || row.styles[c].back.isValid())
                    out.writeLine(QStringList{QStringLiteral("S"), QString::number(r), QString::number(c),
                                              colorText(row.styles[c].fore), colorText(row.styles[c].back)}
                                      .join(tab));
        }
        out.close();
        return;
    }
    QStringList fields;
    // The text forms take the stored texts of all rows, fixed and hidden ones included. Only the
    // comma form passes through commaTextField; in the tab form a tab inside a cell is not marked.
    for (int r = 0; r < Rows(); ++r) {
        fields.clear();
        for (int c = 0; c < Cols(); ++c) {
            const QString& t = m_model->row(r).cells[c];
            fields << (format == FileCommaText ? commaTextField(t) : t);
        }
        out.writeLine(fields.join(format == FileCommaText ? QLatin1Char(',') : QLatin1Char('\t')));
    }
    out.close();
}

void FlexGrid::LoadGrid(const QString& path)
{
    const QStringList lines = readAnsiLines(path);
    const auto bad = [&path]() { return Error(QStringLiteral("Not a grid layout file: %1").arg(path)); };
    if (lines.size() < 2 || lines[0] != kLayoutMark)
        throw bad();
    const QStringList size = lines[1].split(QLatin1Char('\t'));
    if (size.size() != 5 || size[0] != QLatin1String("G"))
        throw bad();
    const int rows = size[1].toInt(), cols = size[2].toInt();
    // Everything is read into these lists first and checked; the grid changes only in replaceAll,
    // so a file that is refused leaves it as it was.
    std::vector<FlexGridModel::Column> columns;
    std::vector<FlexGridModel::Row> rowList;
    for (qsizetype i = 2; i < lines.size(); ++i) {
        // split gives at least one part even for an empty line, so f[0] exists; an empty line
        // matches no kind and is refused.
        const QStringList f = lines[i].split(QLatin1Char('\t'));
        if (f[0] == QLatin1String("C") && f.size() == 8) {
            FlexGridModel::Column c;
            c.widthTwips = f[1].toInt();
            c.hidden = f[2].toInt() != 0;
            // The number becomes an enum value, so it is held within 0 to 3. The alignment of
            // fixed cells may also be -1, for not set.
            c.align = FlexGridModel::Alignment(std::clamp(f[3].toInt(), 0, 3));
            c.fixedAlign = std::clamp(f[4].toInt(), -1, 3);
            c.dataType = f[5].toInt();
            c.format = unescaped(f[6]);
            c.data = variantOf(f[7]);
            columns.push_back(std::move(c));
        } else if (f[0] == QLatin1String("R") && f.size() >= 7) {
            FlexGridModel::Row r;
            r.hidden = f[1].toInt() != 0;
            r.subtotal = f[2].toInt() != 0;
            r.level = f[3].toInt();
            r.collapsed = f[4].toInt() != 0;
            r.heightTwips = f[5].toInt();
            r.data = variantOf(f[6]);
            for (qsizetype c = 7; c < f.size(); ++c)
                r.cells << unescaped(f[c]);
            rowList.push_back(std::move(r));
        } else if (f[0] == QLatin1String("S") && f.size() == 5) {
            const int r = f[1].toInt(), c = f[2].toInt();
            if (r < 0 || r >= int(rowList.size()) || c < 0 || c >= cols)
                throw bad();
            FlexGridModel::Row& row = rowList[size_t(r)];
            // A row has no styles until its first coloured cell; the list then gets a place for
            // each column.
            if (row.styles.isEmpty())
                row.styles.resize(cols);
            row.styles[c].fore = f[3].isEmpty() ? QColor() : QColor(f[3]);
            row.styles[c].back = f[4].isEmpty() ? QColor() : QColor(f[4]);
        } else {
            throw bad();
        }
    }
    // The counts in the second line must match what was read, which catches a file that was cut
    // short.
    if (int(columns.size()) != cols || int(rowList.size()) != rows)
        throw bad();
    {
        const QScopedValueRollback<bool> guard(m_syncing, true);
        m_model->replaceAll(std::move(rowList), std::move(columns), size[3].toInt(), size[4].toInt());
    }
    clampCurrent();
}

int FlexGrid::lastRowThatFits(int fromRow, double height) const
{
    // Heights are in twips. The fixed rows are counted first, as render draws them at the top of
    // each page.
    double used = 0;
    for (int r = 0; r < FixedRows(); ++r)
        used += rowHeightTwips(r);
    int last = fromRow;
    for (int r = fromRow; r < Rows(); ++r) {
        if (!m_model->rowShown(r))
            continue;
        used += rowHeightTwips(r);
        // The first row is accepted even when it is too high, so a caller that goes on from the
        // result moves forward. With a fixed row of 300, data rows of 300, a height of 1000 and
        // fromRow 1, the sums are 600, 900 and 1200, and the result is 2.
        if (used > height && r > fromRow)
            break;
        last = r;
    }
    return last;
}

double FlexGrid::render(QPainter& painter, const QRectF& area, int fromRow, int toRow) const
{
    painter.save();
    QFont f = font();
    // A font set in pixels has no point size; at 96 pixels an inch a pixel is 0.75 points.
    const double points = f.pointSizeF() > 0 ? f.pointSizeF() : f.pixelSize() * 0.75;
    // The painter is expected to count in twips, 20 to a point, so a font of 9 points is 180 units
    // high.
    f.setPixelSize(std::max(1, qRound(points * 20))); // points to twips
    painter.setFont(f);
    painter.setClipRect(area);
    QPen pen(Qt::gray);
    pen.setWidthF(kTwipsPerPixel);
    painter.setPen(pen);

    // Draws one row with its top at y and returns its height for the caller to add up. Columns
    // that begin beyond the right edge are not drawn.
    const auto drawRow = [&](int r, double y, bool fixed) {
        const double h = rowHeightTwips(r);
        double x = area.left();
        for (int c = 0; c < Cols() && x < area.right(); ++c) {
            if (ColHidden(c))
                continue;
            const QRectF cell(x, y, ColWidth(c), h);
            const FlexGridModel::CellStyle style = m_model->cellStyle(r, c);
            // Fixed cells get the same grey whatever their own background; other cells are filled
            // only if they have a colour.
            if (fixed || c < FixedCols())
                painter.fillRect(cell, QColor(0xE0, 0xE0, 0xE0));
            else if (style.back.isValid())
                painter.fillRect(cell, style.back);
            painter.setPen(pen);
            painter.drawRect(cell);
            painter.setPen(style.fore.isValid() ? style.fore : QColor(Qt::black));
            // Fixed rows have no index in the model, so their text and alignment are fetched by
            // another way than those of data rows.
            const QModelIndex mi = fixed ? QModelIndex() : m_model->index(m_model->modelRow(r), c);
            const QVariant align = fixed ? m_model->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole)
                                         : m_model->data(mi, Qt::TextAlignmentRole);
            const QString text = fixed ? m_model->text(r, c) : m_model->data(mi, Qt::DisplayRole).toString();
            // 45 twips, or 3 pixels, keep the text off the lines on either side.
            painter.drawText(cell.adjusted(45, 0, -45, 0), int(align.value<Qt::Alignment>()), text);
            x += ColWidth(c);
        }
        return h;
    };

    double y = area.top();
    for (int r = 0; r < FixedRows(); ++r)
        y += drawRow(r, y, true);
    // Fixed rows are already drawn, so a smaller fromRow does not repeat them. Rows below the area
    // are clipped but still counted in the height returned; lastRowThatFits gives a toRow to avoid
    // that.
    for (int r = std::max(fromRow, FixedRows()); r <= std::min(toRow, Rows() - 1); ++r) {
        if (!m_model->rowShown(r))
            continue;
        y += drawRow(r, y, false);
    }
    painter.restore();
    return y - area.top();
}

} // namespace zel
