#pragma once
// The grid control of every list and editable table: a table view over FlexGridModel with the
// properties, methods and events of the original platform's flex grid, in its terms.
//
// Rows are counted with the fixed rows: with FixedRows 1, row 0 is the header and the data rows
// are 1 .. Rows() - 1. Fixed rows show as the view's header; fixed columns are ordinary columns
// drawn in the button colour and never edited. Widths and heights are in twips (15 per pixel).
//
// Redraw off defers every change: rows added, removed or rewritten while it is off reach the view
// with one model reset when Redraw goes back on, so a bulk load costs one reset whatever its size.
//
// Data modes: free (the default), the grid keeps its own rows and nothing it does reaches a
// recordset; bound, the grid shows the rows of its DataSource (a ClientRecordset): one column per
// field (the field's name as the column's key, the header text the grid had for that field, or
// the field's name), one row per record, and every accepted cell edit, every row added by AddItem
// and every row removed by RemoveItem goes to the recordset and through it to its table at once.
// Records that the recordset adds, changes or removes show in the grid as they happen. A write
// that the recordset refuses leaves the row showing what the recordset holds; for a cell edit the
// grid then emits DataError while the error is being handled. Going back to free keeps the rows.
#include "platform/FlexGridModel.h"

#include <QHash>
#include <QPointer>
#include <QTableView>
#include <functional>
#include <memory>

class QPainter;

namespace zel {

class ClientRecordset;

class FlexGrid : public QTableView
{
    Q_OBJECT
public:
    using Alignment = FlexGridModel::Alignment;
    using SortOrder = FlexGridModel::SortOrder;

    enum EditableMode { EditNone = 0, EditKbd = 1, EditKbdMouse = 2 };
    // Free: cells and ranges; ByRow: one whole row; ByColumn: whole columns (a header click
    // selects a column); ListBox: several whole rows (Ctrl and Shift clicks), apart from the
    // current row.
    enum GridSelection { SelectionFree = 0, SelectionByRow = 1, SelectionByColumn = 2, SelectionListBox = 3 };
    // FileAll: cells, row data, outline, colours and column layout, in the grid's own format,
    // read back by LoadGrid.
    enum SaveFormat { FileAll = 0, FileCommaText = 1, FileTabText = 2 };
    enum ClearWhere { ClearEverywhere = 0, ClearScrollable = 1 };
    enum DataModeSettings { flexDMFree = 0, flexDMBound = 1 };

    explicit FlexGrid(QWidget* parent = nullptr);
    ~FlexGrid() override;

    FlexGridModel* gridModel() const { return m_model; }

    // --- size ---------------------------------------------------------------------------------
    int Rows() const { return m_model->rows(); }
    void setRows(int rows);
    int Cols() const { return m_model->cols(); }
    void setCols(int cols);
    int FixedRows() const { return m_model->fixedRows(); }
    void setFixedRows(int fixedRows);
    int FixedCols() const { return m_model->fixedCols(); }
    void setFixedCols(int fixedCols);

    // --- cells and rows -----------------------------------------------------------------------
    QString TextMatrix(int row, int col) const { return m_model->text(row, col); }
    void setTextMatrix(int row, int col, const QString& text) { m_model->setText(row, col, text); }
    // The current cell; Row() is -1 when there is none. A fixed row can be made current
    // (the view then shows no current cell).
    int Row() const { return m_row; }
    void setRow(int row);
    int Col() const { return m_col; }
    void setCol(int col);
    QString Text() const { return TextMatrix(m_row, m_col); }
    void setText(const QString& text) { setTextMatrix(m_row, m_col, text); }
    QVariant RowData(int row) const;
    void setRowData(int row, const QVariant& data) { m_model->setRowData(row, data); }
    QVariant ColData(int col) const;
    void setColData(int col, const QVariant& data);

    // One line of cells split at the cell separator (tab, or the first character of
    // ClipSeparators), appended or inserted before row `index`.
    void AddItem(const QString& item, int index = -1);
    void RemoveItem(int row);
    // Empties cell texts (every row, or the scrollable rows only); the row count stays.
    void Clear(ClearWhere where = ClearEverywhere);
    // Cell and row separators of AddItem: "" (tab and CR) or two characters such as "|;".
    QString ClipSeparators() const { return m_clipSeparators; }
    void setClipSeparators(const QString& separators) { m_clipSeparators = separators; }
    // Header texts "<a|^b|>c": "|" between columns, "<", "^", ">" align a column left, centred,
    // right; sets the column count and fits each width to its header text.
    QString FormatString() const { return m_formatString; }
    void setFormatString(const QString& format);

    // --- redraw and editing -------------------------------------------------------------------
    bool Redraw() const { return m_redraw; }
    void setRedraw(bool redraw);
    EditableMode Editable() const { return m_editable; }
    void setEditable(EditableMode mode);
    // The text in the cell editor while a cell is edited (ValidateEdit may change it).
    QString EditText() const;
    void setEditText(const QString& text);
    // Ends the cell edit in progress: its text is validated and stored (cancel: dropped). False
    // when ValidateEdit refused the text, which keeps the editor open.
    bool FinishEditing(bool cancel = false);

    // --- data binding -------------------------------------------------------------------------
    int DataMode() const { return m_dataMode; }
    void setDataMode(int mode);
    const std::shared_ptr<ClientRecordset>& DataSource() const { return m_source; }
    void setDataSource(std::shared_ptr<ClientRecordset> source);
    // The text a bound cell shows for a value (the default: the value's text, null as empty).
    void setBoundText(std::function<QString(const QVariant&)> text) { m_boundText = std::move(text); }

    // --- columns ------------------------------------------------------------------------------
    int ColDataType(int col) const;
    void setColDataType(int col, int type) { m_model->setColumnDataType(col, type); }
    QString ColFormat(int col) const;
    void setColFormat(int col, const QString& format) { m_model->setColumnFormat(col, format); }
    int ColWidth(int col) const;
    void setColWidth(int col, int twips);
    Alignment ColAlignment(int col) const;
    void setColAlignment(int col, Alignment align) { m_model->setColumnAlignment(col, align); }
    // Alignment of the column's fixed cells; General means as the column.
    Alignment FixedAlignment(int col) const;
    void setFixedAlignment(int col, Alignment align) { m_model->setColumnFixedAlignment(col, align); }
    // Fits columns col1..col2 (col2 < 0: col1 only) to the widest text, fixed rows included.
    void AutoSize(int col1, int col2 = -1);
    bool ColHidden(int col) const;
    void setColHidden(int col, bool hidden);
    // A free text that names the column; in bound data mode the name of the field it shows.
    QString ColKey(int col) const;
    void setColKey(int col, const QString& key);

    // --- rows ---------------------------------------------------------------------------------
    bool RowHidden(int row) const;
    // Hides the base class's pixel-based setRowHidden: rows are grid rows here.
    void setRowHidden(int row, bool hidden);
    int RowHeight(int row) const;
    // Twips; hides the base class's pixel-based setRowHeight.
    void setRowHeight(int row, int twips);
    int TopRow() const;
    void setTopRow(int row);
    void ShowCell(int row, int col);
    // The grid row and column under the mouse at its last press or move (0 for the header,
    // -1 outside the cells).
    int MouseRow() const { return m_mouseRow; }
    int MouseCol() const { return m_mouseCol; }

    // --- selection ----------------------------------------------------------------------------
    GridSelection GridSelectionMode() const { return m_selectionMode; }
    void setGridSelectionMode(GridSelection mode);
    int SelectedRows() const;
    // The i-th selected row (0-based), in row order; -1 when there is none.
    int SelectedRow(int i) const;
    bool IsSelected(int row) const;
    void setIsSelected(int row, bool selected);
    // The columns that hold a selected cell, in column order (in ByColumn selection, the columns
    // whose header was clicked; after a drag, in their new order).
    QList<int> SelectedCols() const;
    // The selected range as text: every shown row and column that holds a selected cell (the
    // current cell when nothing is selected), cells joined by tabs and rows by line ends, or by
    // the two characters of ClipSeparators when they are set. Ctrl+C puts it on the clipboard
    // unless a KeyDown handler swallowed the key.
    QString Clip() const;

    // --- sorting and outline ------------------------------------------------------------------
    // Sorts rows fromRow..toRow by column `col` (stable).
    void Sort(SortOrder order, int fromRow, int toRow, int col);
    // Sorts by the key columns in their order.
    void Sort(SortOrder order, int fromRow, int toRow, const QList<int>& keyCols);
    // A header click sorts the data rows by that column (ascending, then descending) and emits
    // AfterSort.
    bool ExplorerBarSort() const { return m_explorerSort; }
    void setExplorerBarSort(bool on);
    // Dragging a header moves the column itself (cells and settings) and emits AfterMoveColumn.
    bool ExplorerBarMove() const { return m_explorerMove; }
    void setExplorerBarMove(bool on);
    bool IsSubtotal(int row) const;
    void setIsSubtotal(int row, bool node) { m_model->setSubtotal(row, node); }
    int RowOutlineLevel(int row) const;
    void setRowOutlineLevel(int row, int level) { m_model->setOutlineLevel(row, level); }
    bool IsCollapsed(int row) const;
    void setIsCollapsed(int row, bool collapsed) { m_model->setCollapsed(row, collapsed); }
    // Folds every node of `level` and deeper, opens the shallower ones; -1 opens all.
    void Outline(int level) { m_model->outline(level); }

    // --- colours and font ---------------------------------------------------------------------
    // Colours of the cells of a range (row1, col1) .. (row2, col2); an invalid colour gives the
    // cell back the grid's own.
    void setCellForeColor(int row1, int col1, int row2, int col2, const QColor& color);
    void setCellBackColor(int row1, int col1, int row2, int col2, const QColor& color);
    QColor CellForeColor(int row, int col) const { return m_model->cellStyle(row, col).fore; }
    QColor CellBackColor(int row, int col) const { return m_model->cellStyle(row, col).back; }
    QColor BackColor() const;
    void setBackColor(const QColor& color);
    // A free text the forms keep with the grid (the calendar's month).
    QString Tag() const { return m_tag; }
    void setTag(const QString& tag) { m_tag = tag; }
    double FontSize() const;
    void setFontSize(double points);

    // --- output -------------------------------------------------------------------------------
    // Every row (fixed rows included) as one line of CP950 text ending in CR LF: comma text
    // quotes a field holding a comma, a quote or a line break; tab text joins cells with tabs.
    // Failures throw zel::Error.
    void SaveGrid(const QString& path, SaveFormat format) const;
    // Reads a file written by SaveGrid with FileAll back (one model reset). A file of another
    // form throws zel::Error and leaves the grid as it was.
    void LoadGrid(const QString& path);
    // Draws the fixed rows and the shown rows fromRow..toRow into `area`, with the painter in
    // twips (one unit per twip). Columns past the right edge are cut. Returns the height used.
    double render(QPainter& painter, const QRectF& area, int fromRow, int toRow) const;
    // The last row from `fromRow` on that still fits below the fixed rows in `height` twips
    // (at least fromRow itself, so every page makes progress); for splitting into pages.
    int lastRowThatFits(int fromRow, double height) const;
    int rowHeightTwips(int row) const;

signals:
    void Click();
    void DblClick();
    void RowColChange();
    void AfterRowColChange(int oldRow, int oldCol, int newRow, int newCol);
    // Before a cell editor opens; setting *cancel keeps the cell closed.
    void BeforeEdit(int row, int col, bool* cancel);
    // When an edit ends: the cell still holds the old text, EditText() the typed one. Setting
    // *cancel refuses the edit and keeps the editor open.
    void ValidateEdit(int row, int col, bool* cancel);
    void AfterEdit(int row, int col);
    // Key codes as the platform numbers them (Enter 13, arrows 37..40); setting *keyCode or
    // *keyAscii to 0 swallows the key. shift: 1 Shift, 2 Ctrl, 4 Alt. Keys typed into the cell
    // editor are the editor's and raise neither.
    void KeyDown(int* keyCode, int shift);
    void KeyPress(int* keyAscii);
    // A cell edit that the bound recordset refused: emitted while its error is being handled
    // (std::current_exception gives it); the row already shows what the recordset holds.
    void DataError(int row, int col);
    // button: 1 left, 2 right, 4 middle; x and y in twips.
    void MouseDown(int button, int shift, double x, double y);
    void AfterSort(int col, int order);
    void AfterMoveColumn(int col, int position);

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    // Typing does not search the rows (the grid has no automatic search).
    void keyboardSearch(const QString&) override {}
    // Keys (Tab, Shift+Tab, the arrows, Home) move the cursor over the scrollable columns only,
    // as long as the grid has any: Tab from the last cell of a row goes on to the first
    // scrollable cell of the next row, Shift+Tab back to the last cell of the row before.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setCurrentCell(int row, int col, bool fromView);
    void viewCurrentChanged(const QModelIndex& current);
    void syncViewCurrent();
    void clampCurrent();
    void applyLayout();
    void applyRowVisibility();
    void headerClicked(int section);
    void sectionResized(int section, int oldSize, int newSize);
    void sectionMoved(int logical, int oldVisual, int newVisual);
    QList<int> selectedRowList() const;
    void setCellColor(int row1, int col1, int row2, int col2, const QColor& color, bool fore);
    void updateMouseCell(const QPoint& pos);
    // Bound data mode.
    bool bound() const;
    void bindSource();
    void loadFromSource();
    int rowOfBookmark(qint64 bookmark) const;
    void showRecord(int row, int index);
    void recordAdded(qint64 bookmark);
    void recordChanged(qint64 bookmark);
    void recordRemoved(qint64 bookmark);
    void writeBoundEdit(int row, int col);

    FlexGridModel* m_model;
    int m_row = -1;
    int m_col = 0;
    int m_mouseRow = -1;
    int m_mouseCol = -1;
    bool m_redraw = true;
    bool m_syncing = false;
    bool m_applying = false;
    bool m_anyViewHidden = false;
    EditableMode m_editable = EditNone;
    GridSelection m_selectionMode = SelectionFree;
    QString m_clipSeparators;
    QString m_formatString;
    bool m_explorerSort = false;
    bool m_explorerMove = false;
    QString m_tag;
    int m_sortCol = -1;
    bool m_sortDescending = false;
    // The open cell editor and its cell.
    QPointer<QWidget> m_editor;
    int m_editRow = -1;
    int m_editCol = -1;
    bool m_keepEditor = false;
    bool m_editCommitted = false;
    bool m_editChanged = false;
    // Bound data mode.
    int m_dataMode = flexDMFree;
    std::shared_ptr<ClientRecordset> m_source;
    QList<QMetaObject::Connection> m_sourceLinks;
    std::function<QString(const QVariant&)> m_boundText;
    QHash<QString, QString> m_fieldCaptions; // header text by field name (lower case)
};

} // namespace zel
