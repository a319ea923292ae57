#pragma once
// The data behind FlexGrid: every row of the grid (its fixed rows included) as a vector of cell
// texts with the row's data value, outline state and cell colours, plus the column settings.
// Rows are addressed as the grid counts them (row 0 is the first fixed row); the Qt side of the
// model shows only the scrollable rows, the fixed rows being the header.
//
// While deferred (the grid's Redraw off) changes are made without any model signal and the Qt
// side keeps the counts it last published; switching deferral off publishes everything with one
// model reset. So a grid loaded with 100,000 rows emits one reset, not one signal per row.
#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QString>
#include <QVariant>
#include <vector>

namespace zel {

class FlexGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // Horizontal alignment of a column's cells; General puts numbers right and text left.
    enum Alignment { AlignGeneral, AlignLeft, AlignCenter, AlignRight };
    // The grid's sort orders. Generic compares numbers as numbers and other text without regard
    // to case; the String orders compare text, with or without regard to case.
    enum SortOrder {
        SortNone = 0,
        SortGenericAscending = 1,
        SortGenericDescending = 2,
        SortNumericAscending = 3,
        SortNumericDescending = 4,
        SortStringNoCaseAscending = 5,
        SortStringNoCaseDescending = 6,
        SortStringAscending = 7,
        SortStringDescending = 8,
    };

    struct CellStyle
    {
        QColor fore; // invalid: the grid's colour
        QColor back;
    };

    struct Row
    {
        QList<QString> cells;       // one per column
        QVariant data;              // the row data value
        QList<CellStyle> styles;    // empty, or one per column
        int level = 0;              // outline level of a node row
        int heightTwips = -1;       // -1: the default height
        bool hidden = false;        // hidden by the program (RowHidden)
        bool subtotal = false;      // an outline node
        bool collapsed = false;     // a node whose rows are folded away
        bool outlineHidden = false; // under a collapsed node (derived)
        qint64 bookmark = -1;       // the bound record the row shows (bound data mode)
    };

    struct Column
    {
        int widthTwips = -1; // -1: the default width
        bool hidden = false;
        Alignment align = AlignGeneral;
        int fixedAlign = -1; // alignment of the fixed rows' cells; -1: as the column
        int dataType = 0;
        QString format;
        QVariant data;
        QString key; // the column's key: in bound data mode, the name of the field it shows
    };

    explicit FlexGridModel(QObject* parent = nullptr);

    // --- the grid's terms -------------------------------------------------------------------
    int rows() const { return int(m_rows.size()); }
    void setRows(int rows);
    int cols() const { return m_cols; }
    void setCols(int cols);
    int fixedRows() const { return m_fixedRows; }
    void setFixedRows(int fixedRows);
    int fixedCols() const { return m_fixedCols; }
    void setFixedCols(int fixedCols);

    QString text(int row, int col) const;
    void setText(int row, int col, const QString& text);
    // Appends (index < 0) or inserts a row made of `line` split at `separator`; cells beyond the
    // column count are dropped, missing cells stay empty.
    void addItem(QStringView line, QChar separator, int index = -1);
    void removeItem(int row);
    // Empties the texts of the rows from `fromRow` on (all columns).
    void clearText(int fromRow);

    const Row& row(int r) const { return m_rows[size_t(r)]; }
    void setRowData(int r, const QVariant& data);
    void setRowBookmark(int r, qint64 bookmark) { m_rows[size_t(r)].bookmark = bookmark; }
    void setRowHidden(int r, bool hidden);
    void setRowHeight(int r, int twips);
    void setSubtotal(int r, bool subtotal);
    void setOutlineLevel(int r, int level);
    void setCollapsed(int r, bool collapsed);
    // Folds every node of level `level` and deeper and opens every shallower node; a negative
    // level opens all nodes.
    void outline(int level);
    bool hasRowState() const { return m_rowState; }
    // Whether the row is shown: not hidden by the program and not under a collapsed node.
    bool rowShown(int r) const;
    void setCellStyle(int r, int c, const QColor& fore, const QColor& back, bool setFore, bool setBack);
    CellStyle cellStyle(int r, int c) const;

    const Column& column(int c) const { return m_columns[size_t(c)]; }
    Column& columnRef(int c) { return m_columns[size_t(c)]; }
    // Column settings that change what the cells show.
    void setColumnAlignment(int c, Alignment align);
    void setColumnFixedAlignment(int c, int align);
    void setColumnFormat(int c, const QString& format);
    void setColumnDataType(int c, int type);

    // Moves column `from` to position `to`, cells, colours and settings alike.
    void moveColumn(int from, int to);
    // Replaces every row and column (a layout read back from a file) with one reset.
    void replaceAll(std::vector<Row> rows, std::vector<Column> columns, int fixedRows, int fixedCols);

    // Stable sort of rows `fromRow`..`toRow` by the key columns, in their order.
    void sortRows(int fromRow, int toRow, const QList<int>& keyCols, SortOrder order);

    void setEditable(bool editable) { m_editable = editable; }
    bool editable() const { return m_editable; }

    bool deferred() const { return m_deferred; }
    // Off: one model reset publishes what changed while deferred (nothing when nothing did).
    void setDeferred(bool deferred);
    // The text a cell shows: the column format applied, an outline node's mark in column 0.
    QString displayText(int row, int col) const;

    // Grid row of a model row and back (the fixed rows are not model rows).
    int gridRow(int modelRow) const { return modelRow + m_fixedRows; }
    int modelRow(int gridRow) const { return gridRow - m_fixedRows; }

    // --- QAbstractTableModel ------------------------------------------------------------------
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // Rows were shown or hidden by an outline or RowHidden change (not emitted while deferred).
    void rowVisibilityChanged();

private:
    Row newRow() const;
    void updateOutline();
    void cellChanged(int row, int col);
    void rowChanged(int row);
    void beginReset();
    void endReset();
    void publish();
    bool inView(int row) const { return row >= m_fixedRows; }

    std::vector<Row> m_rows;
    std::vector<Column> m_columns;
    int m_cols = 0;
    int m_fixedRows = 0;
    int m_fixedCols = 0;
    bool m_editable = false;
    bool m_rowState = false; // some row is hidden or an outline node
    bool m_deferred = false;
    bool m_dirty = false;
    // Counts the Qt side was last told.
    int m_pubRows = 0;
    int m_pubCols = 0;
};

// One field of comma text: a field holding a comma, a double quote, a CR or an LF is enclosed in
// double quotes with inner quotes doubled; any other field is written as it stands.
QString commaTextField(const QString& field);

// The text a column format gives a cell: dates and times ("YYYY/MM/DD HH:MM:SS" style tokens)
// and numbers ("#,##0.00" style). Text that the format does not fit is shown as it stands.
QString formatCellText(const QString& text, const QString& format);

} // namespace zel
