#pragma once
// The preview and print control of the reports: a document of pages built by calls in the
// control's own terms (StartDoc / EndDoc, Paragraph, Text, fonts, AddTable from format texts,
// RenderControl of a grid, overlays of finished pages, pictures, margins and orientation),
// shown by its preview, printed through the system's printers and written to PDF.
//
// Every position and size is in twips (1440 per inch); fonts in points. A page's content is
// kept as a list of drawing steps, so the same page draws identically on screen, on paper and
// in a PDF. Chinese report fonts that the system lacks (標楷體, 細明體) draw in the system's
// Chinese font (WenQuanYi Micro Hei), pinned so that no locale picks other glyphs.
//
// Layout rules of this control:
// - Text hangs from CurrentY (the top of its line is at CurrentY).
// - Paragraph starts at the left edge of the current text column, wraps within the column,
//   is aligned by TextAlign and leaves CurrentY below itself.
// - Text writes at CurrentX (left alignment) or aligned between the margins (centre, right);
//   it moves CurrentX past itself and a line break in it starts a new line.
// - A table row that does not fit above the bottom margin starts the next column or page; a
//   continued table repeats its header there.
// - AddTable with the add-to-table flag joins the last table when nothing else was written or
//   moved since, and the header is the same or one of them is empty; the header is then not
//   printed again, but the table keeps it for its continuations. Otherwise a new table starts.
// - Tables are placed at the left edge of the column, or centred / right-aligned in it when
//   TextAlign is centred / right.
// - TableBorder is a set of rules: 1 a line under every row, 2 lines between the cells, 4 a
//   frame around every row (so 7 rules every cell), 8 a heavy frame around every row.
// - TableCellPaddingX / TableCellPaddingY: the space between a cell's rules and its text.
// - PageBorder draws a thin frame along the margins of every page.
// - Header ("left|centre|right") prints on every page started after it was set, in
//   HeaderFontSize, with its foot 60 twips above the top margin.
#include <QColor>
#include <QFont>
#include <QHashFunctions>
#include <QImage>
#include <QList>
#include <QPrinter>
#include <QString>
#include <QVarLengthArray>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class QPainter;

namespace zel {

class FlexGrid;
class ReportPreview;

class ReportEngine : public QWidget
{
    Q_OBJECT
public:
    enum TextAlignment { taLeft = 0, taRight = 1, taCenter = 2 };
    enum Orientation { orPortrait = 0, orLandscape = 1 };
    // The preview's view: the whole page, the page's width across the window, or Zoom percent.
    enum ZoomModes { zmPercentage = 0, zmPageWidth = 1, zmWholePage = 2 };

    // One drawing step of a page.
    struct DrawOp
    {
        enum Kind { Text, Fill, Frame, Line, Picture };
        Kind kind = Text;
        QRectF rect;
        QLineF line;
        QString text;
        QFont font;
        int flags = 0;
        QColor color;
        double penWidth = 15;
        QImage image;
    };

    explicit ReportEngine(QWidget* parent = nullptr);
    ~ReportEngine() override;

    // --- document --------------------------------------------------------------------------
    // Empties the document and starts page 1.
    void StartDoc();
    // Ends the document and raises EndDoc(); the overlay of finished pages is drawn then.
    void EndDoc();
    // Ends the current page and starts the next one.
    void NewPage();
    bool IsDocOpen() const { return m_docOpen; }
    int PageCount() const { return int(m_pages.size()); }
    // The page shown in the preview (1-based; 0 when there is no page).
    int PreviewPage() const { return m_previewPage; }
    void setPreviewPage(int page);
    // Drawing onto a finished page: everything written until EndOverlay lands on page `page`,
    // without moving the flow of the document.
    void StartOverlay(int page);
    void EndOverlay();

    // --- text ------------------------------------------------------------------------------
    QString FontName() const { return m_fontName; }
    void setFontName(const QString& name) { m_fontName = name; }
    double FontSize() const { return m_fontSize; }
    void setFontSize(double points);
    bool FontBold() const { return m_fontBold; }
    void setFontBold(bool bold) { m_fontBold = bold; }
    bool FontItalic() const { return m_fontItalic; }
    void setFontItalic(bool italic) { m_fontItalic = italic; }
    TextAlignment TextAlign() const { return m_textAlign; }
    void setTextAlign(TextAlignment align) { m_textAlign = align; }
    double CurrentX() const { return m_x; }
    void setCurrentX(double twips);
    double CurrentY() const { return m_y; }
    void setCurrentY(double twips);
    // Writes text at the current position.
    void Text(const QString& text);
    // Writes a paragraph of its own.
    void Paragraph(const QString& text);
    // Number of text columns on the page (1 or more); a change takes effect below what is
    // already written.
    int Columns() const { return m_columns; }
    void setColumns(int columns);
    double ColumnSpacing() const { return m_columnSpacing; }
    void setColumnSpacing(double twips) { m_columnSpacing = twips; }

    // --- page ------------------------------------------------------------------------------
    double MarginLeft() const { return m_marginLeft; }
    void setMarginLeft(double twips) { m_marginLeft = twips; }
    double MarginTop() const { return m_marginTop; }
    void setMarginTop(double twips) { m_marginTop = twips; }
    double MarginRight() const { return m_marginRight; }
    void setMarginRight(double twips) { m_marginRight = twips; }
    double MarginBottom() const { return m_marginBottom; }
    void setMarginBottom(double twips) { m_marginBottom = twips; }
    // Paper size of the orientation (A4 by default).
    double PageWidth() const;
    double PageHeight() const;
    Orientation orientation() const { return m_orientation; }
    void setOrientation(Orientation orientation);
    bool PageBorder() const { return m_pageBorder; }
    void setPageBorder(bool on) { m_pageBorder = on; }
    QString Header() const { return m_header; }
    void setHeader(const QString& header) { m_header = header; }
    double HeaderFontSize() const { return m_headerFontSize; }
    void setHeaderFontSize(double points) { m_headerFontSize = points; }

    // --- tables ----------------------------------------------------------------------------
    // Two characters: the cell separator, then the row end.
    QString TableSeparators() const { return m_tableSeparators; }
    void setTableSeparators(const QString& separators);
    int TableBorder() const { return m_tableBorder; }
    void setTableBorder(int rules) { m_tableBorder = rules; }
    double TableCellPaddingX() const { return m_padX; }
    void setTableCellPaddingX(double twips) { m_padX = twips; }
    double TableCellPaddingY() const { return m_padY; }
    void setTableCellPaddingY(double twips) { m_padY = twips; }
    // format: per column an optional alignment mark ("<" left, "^" centred, ">" right) and the
    // width in twips, such as "<1500|<2500;"; header and body: cells separated and rows ended
    // by the table separators. A shade is a colour value (&H00BBGGRR&) or null for none.
    void AddTable(const QString& format, const QString& header, const QString& body,
                  const QVariant& headerShade = QVariant(), const QVariant& bodyShade = QVariant(),
                  bool addToTable = false);

    // --- other controls and pictures ---------------------------------------------------------
    // Lays a grid out as shown (its rows, column order and widths, fixed rows repeated on
    // every page) from the current position over as many pages as it needs. Another widget
    // is drawn as a picture of itself.
    void RenderControl(QWidget* control);
    // The control by its window handle.
    void RenderControl(WId handle);
    void DrawPicture(const QImage& picture, double x1, double y1, double x2, double y2);

    // --- output ----------------------------------------------------------------------------
    // The current printer (the system's default at first).
    QPrinter& printer() { return madePrinter(); }
    QString Device() const;
    // Shows the printer dialog for the current printer; true when the user confirmed it.
    bool PrintDialog();
    // Prints pages fromPage..toPage (0: from the first / to the last) on the current printer.
    // Failures throw zel::Error.
    void PrintDoc(int fromPage = 0, int toPage = 0);
    // Writes the document as a PDF file; failures throw zel::Error.
    void SavePDF(const QString& path) const;
    // Draws page `page` (1-based) with the painter in twips, paper at (0, 0).
    void drawPage(QPainter& painter, int page) const;
    const QList<DrawOp>& pageOps(int page) const;

    // --- preview ---------------------------------------------------------------------------
    ZoomModes ZoomMode() const { return m_zoomMode; }
    void setZoomMode(ZoomModes mode);
    double Zoom() const { return m_zoom; }
    void setZoom(double percent);
    ReportPreview* preview() const { return m_preview; }

    // Width and height of a text in the current font, as Text would write it.
    double TextWidth(const QString& text) const;
    double TextHeight(const QString& text) const;
    // The QFont that a report font name and size draw with.
    static QFont reportFont(const QString& name, double points, bool bold, bool italic = false);

signals:
    // Raised by EndDoc once the document is complete.
    void EndDocEvent();
    // The preview's page or the document changed.
    void previewChanged();

private:
    struct ColumnSpec
    {
        Qt::Alignment align;
        double width;
    };
    struct TableState
    {
        QList<ColumnSpec> columns;       // of the rows being added
        QList<ColumnSpec> headerColumns; // of the header rows
        QStringList headerRows;
        QColor headerShade;
        double left = 0;
        int border = 7;
    };

    QPrinter& madePrinter() const;
    QFont currentFont() const;
    double lineHeight(const QFont& font) const;
    double columnLeft() const;
    double columnWidth() const;
    double bottomLimit() const;
    void ensurePage();
    void breakColumn();
    bool inOverlay() const { return m_overlayPage > 0; }
    QList<DrawOp>& target();
    void addOp(DrawOp op);
    void startPage();
    QList<ColumnSpec> parseFormat(const QString& format) const;
    QStringList splitRows(const QString& text) const;
    QStringList splitCells(const QString& row) const;
    // How a cell's text is drawn: its font and flags (a word wider than the cell shrinks it) and
    // the height it needs at the cell's inner width.
    struct CellLayout
    {
        QFont font;
        int flags = 0;
        double height = 0;
    };
    struct CellKey
    {
        QString text;
        double inner;
        int align;
        bool operator==(const CellKey&) const = default;
    };
    struct CellKeyHash
    {
        size_t operator()(const CellKey& k) const { return qHashMulti(0, k.text, k.inner, k.align); }
    };
    // The cells measured in one font; the layouts stay where they are while more are added.
    struct FontCells
    {
        QFont font;
        std::unordered_map<CellKey, CellLayout, CellKeyHash> cells;
    };
    // A table row measured: per column its text's layout (none for an empty cell), the height.
    struct RowLayout
    {
        QVarLengthArray<const CellLayout*, 16> cells;
        double height = 0;
    };
    const CellLayout& cellLayout(const QFont& font, const QString& text, double inner, Qt::Alignment align) const;
    RowLayout layoutRow(const TableState& table, const QStringList& cells, const QFont& font,
                        double lineSpacing) const;
    void drawRow(const TableState& table, const QStringList& cells, const QColor& shade, const RowLayout& layout);
    double tableLeft(const QList<ColumnSpec>& columns) const;
    void placeTableRow(TableState& table, const QStringList& cells, const QColor& shade, bool header,
                       const QFont& font, double lineSpacing);
    void renderGrid(const FlexGrid& grid);
    void noteFlowWrite();
    static QStringList wrapText(const QString& text, const QFont& font, double firstWidth, double width);

    mutable std::unique_ptr<QPrinter> m_printer;
    ReportPreview* m_preview = nullptr;
    QList<QList<DrawOp>> m_pages;
    bool m_docOpen = false;
    int m_previewPage = 0;

    QString m_fontName;
    double m_fontSize = 10;
    bool m_fontBold = false;
    bool m_fontItalic = false;
    TextAlignment m_textAlign = taLeft;
    double m_x = 0;
    double m_y = 0;
    int m_page = 0;   // the page the flow writes on (1-based)
    int m_column = 0; // the text column the flow writes in
    int m_columns = 1;
    double m_columnTop = 0;
    double m_columnsBottom = 0;
    double m_columnSpacing = 360;

    double m_marginLeft = 1440;
    double m_marginTop = 1440;
    double m_marginRight = 1440;
    double m_marginBottom = 1440;
    Orientation m_orientation = orPortrait;
    bool m_pageBorder = false;
    QString m_header;
    double m_headerFontSize = 12;

    QString m_tableSeparators = QStringLiteral("|;");
    int m_tableBorder = 7;
    double m_padX = 60;
    double m_padY = 40;
    std::unique_ptr<TableState> m_lastTable;
    // The cell measures of the document, per font.
    mutable std::vector<std::unique_ptr<FontCells>> m_cellLayouts;
    bool m_tableOpen = false; // nothing was written or moved since the last table row

    int m_overlayPage = 0;
    double m_savedX = 0;
    double m_savedY = 0;

    ZoomModes m_zoomMode = zmWholePage;
    double m_zoom = 100;
};

// The VB colour value &H00BBGGRR& as a colour; invalid for a null or non-numeric value.
QColor colorFromValue(const QVariant& value);

} // namespace zel
