// The report page engine (layout, pages, grids, PDF and printing) and the spreadsheet files,
// checked on real output: PDFs read back with poppler, workbooks with openpyxl.
#include "platform/Error.h"
#include "platform/FlexGrid.h"
#include "platform/ReportEngine.h"
#include "platform/XlsxWriter.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPrinterInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <xlsxwriter.h>

using namespace zel;

namespace {

// Checks the page engine and the workbook writer by what they produce. Report tests lay content
// out between StartDoc and EndDoc and then read the recorded drawing operations page by page,
// mostly through texts and textsEqual; the PDF and print tests read the finished file with the
// poppler tools. Workbook tests let a Python snippet print the file and compare that with a fixed
// text. Positions and font pixel sizes are in twips, 20 to the point, so 10 pt is a pixel size of
// 200.
QString run(const QString& program, const QStringList& args, int* exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
}

// Takes the count from the "Pages:" line of pdfinfo, whose label is six characters long. Without
// such a line, as when the file cannot be read, the result is -1, which no expected count equals.
int pdfPages(const QString& pdf)
{
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    for (const QString& line : info.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    }
    return -1;
}

// Runs a Python snippet with Debian's interpreter (where python3-openpyxl lives).
QString python(const QString& script, const QString& arg)
{
    int code = 0;
    // With -c the snippet itself is the program, so the argument after it arrives as sys.argv[1].
    // The error output comes back with the rest, so a Python traceback appears in the failure
    // message.
    const QString out = run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, arg}, &code);
    EXPECT_EQ(code, 0) << out.toStdString();
    return out.trimmed();
}

// A drawn text together with its page, since the operations are handed out per page and do not say
// which one they came from.
struct TextOp
{
    int page;
    QRectF rect;
    QString text;
    int flags;
};

QList<TextOp> texts(const ReportEngine& e)
{
    QList<TextOp> out;
    for (int p = 1; p <= e.PageCount(); ++p) {
        for (const auto& op : e.pageOps(p)) {
            if (op.kind == ReportEngine::DrawOp::Text)
                out.append({p, op.rect, op.text, op.flags});
        }
    }
    return out;
}

// Compares the whole text of an operation, so a text broken over several operations is not found.
// The size of the result tells how often something was printed.
QList<TextOp> textsEqual(const ReportEngine& e, const QString& text)
{
    QList<TextOp> out;
    for (const TextOp& t : texts(e)) {
        if (t.text == text)
            out << t;
    }
    return out;
}

class ReportEngineTest : public ::testing::Test
{
protected:
    // The separators set here are what every table in these tests relies on: a bar between cells
    // and a semicolon after each row. The margins, in twips, are the limits that the position
    // checks use.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        e.setMarginTop(1200);
        e.setMarginBottom(1000);
        e.setFontName(QStringLiteral("標楷體"));
        e.setTableSeparators(QStringLiteral("|;"));
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    ReportEngine e;
};

} // namespace

TEST_F(ReportEngineTest, TableColumnsFollowTheFormatText)
{
    e.StartDoc();
    e.setTextAlign(ReportEngine::taCenter);
    // Each column's format is an alignment sign and a width in twips: < is left, ^ is centred and
    // > is right. The body's second row has only two of the three cells.
    e.AddTable(QStringLiteral("<1500|^2000|>1000;"), QStringLiteral("日期|分店|金額;"),
               QStringLiteral("2024/01/05|台北總店|1200;2024/01/06|高雄分店;"));
    e.EndDoc();
    ASSERT_EQ(e.PageCount(), 1);
    const auto date = textsEqual(e, QStringLiteral("2024/01/05"));
    const auto store = textsEqual(e, QStringLiteral("台北總店"));
    const auto amount = textsEqual(e, QStringLiteral("1200"));
    ASSERT_EQ(date.size(), 1);
    ASSERT_EQ(store.size(), 1);
    ASSERT_EQ(amount.size(), 1);
    EXPECT_TRUE(date[0].flags & Qt::AlignLeft);
    EXPECT_TRUE(store[0].flags & Qt::AlignHCenter);
    EXPECT_TRUE(amount[0].flags & Qt::AlignRight);
    // Cell widths of 1500, 2000 and 1000 twips less the padding on both sides.
    EXPECT_NEAR(store[0].rect.left() - date[0].rect.left(), 1500, 0.5);
    EXPECT_NEAR(amount[0].rect.left() - store[0].rect.left(), 2000, 0.5);
    // Centred alignment centres the 4500-twip table between the margins.
    const double free = e.PageWidth() - e.MarginLeft() - e.MarginRight() - 4500;
    // Text starts one padding inside its cell, so taking the padding off gives the table's left
    // edge. The room left beside the table is then halved.
    EXPECT_NEAR(date[0].rect.left() - e.TableCellPaddingX(), e.MarginLeft() + free / 2, 0.5);
    // The short second row leaves its last cell empty; the header comes once.
    EXPECT_EQ(textsEqual(e, QStringLiteral("金額")).size(), 1);
    EXPECT_EQ(textsEqual(e, QStringLiteral("高雄分店")).size(), 1);
    EXPECT_GT(textsEqual(e, QStringLiteral("2024/01/06"))[0].rect.top(), date[0].rect.top());
}

TEST_F(ReportEngineTest, HeadingsShowWholeInNarrowColumns)
{
    // The e-voucher report's table at its own widths: "TransNum" is wider than its 1000 twips.
    e.setFontSize(10);
    e.StartDoc();
    const QString heading = QStringLiteral(
        "EvoucherNo|ProcType|SupID|BranchCode|CasherCode|TransNum|TransDateTime|EvNoteNo|ReturnCode|ErrCode");
    e.AddTable(QStringLiteral("<2100|^1000|<1100|<1200|<1200|>1000|<2100|<1000|<1200|<900;"), heading + u';',
               QStringLiteral("E1|S|SUP1|BR1|POS1|12345678|2024/03/01 13:05:09|N1|R1|X1;"));
    e.EndDoc();
    int checked = 0;
    for (const auto& op : e.pageOps(1)) {
        if (op.kind != ReportEngine::DrawOp::Text || !heading.split(u'|').contains(op.text))
            continue;
        ++checked;
        // Measured with the font recorded for the cell itself, since a heading too wide for its
        // column gets a smaller font than its neighbours.
        EXPECT_LE(QFontMetricsF(op.font).horizontalAdvance(op.text), op.rect.width() + 0.5)
            << op.text.toStdString();
        // 10 pt is 200 units, and 60 % of that is 120.
        EXPECT_GE(op.font.pixelSize(), 120) << op.text.toStdString(); // not below 60 % of 10 pt
    }
    // No body cell has the same text as a heading, so ten matches mean that each heading was drawn
    // once and in one piece.
    EXPECT_EQ(checked, 10);
    // A cell whose words fit keeps the table's size.
    for (const auto& op : e.pageOps(1)) {
        if (op.kind == ReportEngine::DrawOp::Text && op.text == QLatin1String("E1")) {
            EXPECT_EQ(op.font.pixelSize(), 200);
        }
    }
}

TEST_F(ReportEngineTest, JoinedRowsContinueOneTableOverColumnsAndPages)
{
    const QString fmt = QStringLiteral("<1500|<2500;");
    const QString titles = QStringLiteral("日期|分店;");
    e.StartDoc();
    e.Paragraph(QStringLiteral("查詢日期:2024/01/01 - 2024/01/31"));
    // Set after the paragraph, so the columns begin below it on page 1. The second column has to
    // start at that height and not at the top margin.
    e.setColumns(2);
    // The titles go in as a body row, with no header and the shade in the fifth argument. The loop
    // then passes the same titles as the header, with the shade in the fourth. The two must count
    // as one table, or the titles would be printed again above the first row.
    e.AddTable(fmt, QString(), titles, QVariant(), 65535, true);
    for (int i = 0; i < 150; ++i)
        e.AddTable(fmt, titles,
                   QStringLiteral("2024/01/%1|S%2;").arg(i % 31 + 1).arg(i, 3, 10, QLatin1Char('0')), 65535,
                   QVariant(), true);
    e.setColumns(1);
    e.EndDoc();

    ASSERT_GE(e.PageCount(), 2);
    for (int i = 0; i < 150; ++i)
        EXPECT_EQ(textsEqual(e, QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0'))).size(), 1) << i;
    // The titles head the first column and every continuation, never the rows in between.
    const auto heads = textsEqual(e, QStringLiteral("日期"));
    // Counts the columns that really hold rows, as pairs of page and half of the page. One set of
    // titles is expected for each pair, and at least three pairs mean that the table went on past
    // page 1.
    const int columnsUsed = [&] {
        QSet<QPair<int, int>> seen;
        for (const TextOp& t : texts(e))
            if (t.text.startsWith(QLatin1Char('S')))
                seen.insert({t.page, t.rect.left() > e.PageWidth() / 2 ? 1 : 0});
        return int(seen.size());
    }();
    EXPECT_GE(columnsUsed, 3);
    EXPECT_EQ(heads.size(), columnsUsed);
    // The second column starts where the columns began on page 1, below the paragraph.
    const auto first = textsEqual(e, QStringLiteral("S000"));
    double secondTop = 1e9;
    for (const TextOp& t : texts(e))
        if (t.page == 1 && t.rect.left() > e.PageWidth() / 2)
            secondTop = std::min(secondTop, t.rect.top());
    // The topmost text of the second column is its repeated title row, level with the titles of
    // the first column and so above S000, which is one row lower.
    EXPECT_LT(secondTop, first[0].rect.top());
    EXPECT_GT(secondTop, e.MarginTop() + 100);
    // Every row stays above the bottom margin.
    for (const TextOp& t : texts(e))
        EXPECT_LE(t.rect.bottom(), e.PageHeight() - e.MarginBottom() + 1) << t.text.toStdString();
    // The yellow shade of the header rows.
    bool yellow = false;
    // Page 2 holds titles only because the table continues there, so the shade must be repeated
    // with them. The value 65535 has red in its lowest byte: 255 red, 255 green and no blue, which
    // is yellow.
    for (const auto& op : e.pageOps(2))
        yellow = yellow || (op.kind == ReportEngine::DrawOp::Fill && op.color == QColor(255, 255, 0));
    EXPECT_TRUE(yellow);
}

TEST_F(ReportEngineTest, AMoveOrADifferentHeaderStartsANewTable)
{
    const QString fmt = QStringLiteral("<1200|<1200|>900;");
    e.StartDoc();
    e.AddTable(fmt, QStringLiteral("員工|店別|時數;"), QStringLiteral("王|S1|8;"));
    e.AddTable(fmt, QStringLiteral("員工|店別|時數;"), QStringLiteral("|S2|4;"), QVariant(), QVariant(),
               true);
    // The last argument asks to join the table before, but that works only while the position is
    // still where that table ended. Moving down by 300 twips makes the next call start afresh with
    // its header.
    e.setCurrentY(e.CurrentY() + 300);
    e.AddTable(fmt, QStringLiteral("員工|店別|時數;"), QStringLiteral("李|S1|6;"), QVariant(), QVariant(),
               true);
    e.AddTable(QStringLiteral("<1400|>1000;"), QStringLiteral("店別|時數;"), QStringLiteral("S1|14;"),
               QVariant(), QVariant(), true);
    e.EndDoc();
    // The first table and the one after the move both have this heading. The last table has other
    // columns and prints its own header, which brings the heading checked next to three.
    EXPECT_EQ(textsEqual(e, QStringLiteral("員工")).size(), 2);
    EXPECT_EQ(textsEqual(e, QStringLiteral("時數")).size(), 3);
    // The joined row sits right under the first one.
    const auto s1 = textsEqual(e, QStringLiteral("王"));
    const auto s2 = textsEqual(e, QStringLiteral("S2"));
    // A text's rectangle is the cell less its padding, so the distance between two rows is the
    // text height plus the padding above and below, with no gap and no header between them.
    EXPECT_NEAR(s2[0].rect.top() - s1[0].rect.top(), s1[0].rect.height() + 2 * e.TableCellPaddingY(), 1);
}

TEST_F(ReportEngineTest, LongCellsWrapAndRowsBreakWholeOntoTheNextPage)
{
    // The attendance report's first table at the report window's padding: names that fit, a
    // run of Chinese that wraps anywhere, words that wrap at blanks, an empty cell, a line break.
    e.setTableCellPaddingX(120);
    e.setTableCellPaddingY(70);
    e.setFontSize(11);
    const QString longName = QStringLiteral("歐陽很長的名字需要換行顯示");
    const QStringList names = {QStringLiteral("劉怡君"),
                               longName,
                               QStringLiteral("Mary Ann Smith-Jones"),
                               QString(),
                               QStringLiteral("甲\n乙"),
                               QStringLiteral("王小明")};
    QString body;
    // Six kinds of name take turns over 240 rows, 40 of each, so page breaks meet rows of
    // different heights. The number in the second cell identifies the row later.
    for (int i = 0; i < 240; ++i)
        body += names[i % names.size()] + QStringLiteral("|S%1|7.5;").arg(i);
    e.StartDoc();
    e.AddTable(QStringLiteral("<1200|<1200|>900;"), QStringLiteral("員工|店別|時數;"), body);
    e.EndDoc();

    // The rows as drawn: every row has its frame, drawn after the row's texts.
    struct Row
    {
        int page;
        QRectF frame;
        QList<ReportEngine::DrawOp> texts;
    };
    QList<Row> rows;
    for (int p = 1; p <= e.PageCount(); ++p) {
        // Gathers texts until a frame closes the row. Shades are passed over, and a text left at
        // the end of a page would belong to no row.
        QList<ReportEngine::DrawOp> pending;
        for (const auto& op : e.pageOps(p)) {
            if (op.kind == ReportEngine::DrawOp::Text)
                pending << op;
            else if (op.kind == ReportEngine::DrawOp::Frame) {
                rows.append({p, op.rect, pending});
                pending.clear();
            }
        }
        EXPECT_TRUE(pending.isEmpty()) << p;
    }
    ASSERT_GE(e.PageCount(), 3);
    // One frame for each body row and one for the header on each page. A row split over two pages
    // would add a frame.
    ASSERT_EQ(rows.size(), 240 + e.PageCount()) << "the header heads every page";

    const QFontMetricsF fm(ReportEngine::reportFont(QStringLiteral("標楷體"), 11, false));
    // The 140 is the vertical padding of 70 above and below.
    const double oneLine = fm.lineSpacing() + 140;
    const double bottom = e.PageHeight() - e.MarginBottom();
    int bodyRows = 0;
    for (int k = 0; k < rows.size(); ++k) {
        const Row& r = rows[k];
        const bool pageStart = k == 0 || rows[k - 1].page != r.page;
        if (pageStart) {
            ASSERT_EQ(r.texts.size(), 3);
            EXPECT_EQ(r.texts[0].text, QStringLiteral("員工")) << r.page;
            EXPECT_NEAR(r.frame.top(), e.MarginTop(), 0.01);
            if (k > 0) { // the row that starts a page did not fit on the one before
                // The row after the header is the first body row of this page. Had it fitted under
                // the last row of the page before, the break would have come too early.
                EXPECT_GT(rows[k - 1].frame.bottom() + rows[k + 1].frame.height(), bottom) << r.page;
            }
            continue;
        }
        EXPECT_NEAR(r.frame.top(), rows[k - 1].frame.bottom(), 0.01) << k;
        EXPECT_LE(r.frame.bottom(), bottom + 0.01) << k;
        // Rows are drawn in the order of the body text, so counting them without the headers gives
        // back the loop index used to build it.
        const int i = bodyRows++;
        const QString name = names[i % names.size()];
        ASSERT_FALSE(r.texts.isEmpty());
        EXPECT_EQ(r.texts.last().text, QStringLiteral("7.5"));
        // An empty cell draws no text, so in a row without a name the shop number comes first
        // instead of second.
        EXPECT_EQ(r.texts[name.isEmpty() ? 0 : 1].text, QStringLiteral("S%1").arg(i));
        // Each text shows whole in its cell less the padding, and the row is as tall as its
        // tallest text needs.
        double need = oneLine;
        for (const auto& t : r.texts) {
            EXPECT_GE(t.rect.left(), r.frame.left() + 120 - 0.01);
            EXPECT_LE(t.rect.right(), r.frame.right() - 120 + 0.01);
            EXPECT_NEAR(t.rect.top(), r.frame.top() + 70, 0.01);
            EXPECT_NEAR(t.rect.bottom(), r.frame.bottom() - 70, 0.01);
            EXPECT_TRUE(t.flags & (Qt::TextWordWrap | Qt::TextWrapAnywhere));
            // Works out the height afresh: the text is laid out at its cell's width with
            // practically unlimited height, and the padding is added. The tallest cell decides,
            // and one line is the least.
            need = std::max(need, QFontMetricsF(t.font)
                                          .boundingRect(QRectF(0, 0, t.rect.width(), 1e7), t.flags, t.text)
                                          .height() +
                                      140);
        }
        EXPECT_NEAR(r.frame.height(), need, 0.01) << name.toStdString();
        // 11 pt is 220 units, and 60 % of that is 132. The cell has 1200 - 240 = 960 units for
        // text, so about seven of the thirteen characters fit on a line at the small size; at full
        // size it would be four, and more lines.
        if (name == longName) {
            // One word wider than the cell: drawn at 60 % and broken anywhere, over two lines.
            EXPECT_EQ(r.texts[0].font.pixelSize(), 132);
            EXPECT_TRUE(r.texts[0].flags & Qt::TextWrapAnywhere);
            EXPECT_NEAR(r.frame.height(), 2 * QFontMetricsF(r.texts[0].font).lineSpacing() + 140, 1);
        } else if (name.contains(QLatin1Char('\n'))) {
            // The leading lies between lines and is not counted below the last one, so two lines
            // are one leading less than two line spacings.
            EXPECT_NEAR(r.frame.height(), 2 * fm.lineSpacing() - fm.leading() + 140, 0.5);
        } else if (name.contains(QLatin1Char(' '))) {
            EXPECT_GT(r.frame.height(), oneLine + 100);
        } else {
            EXPECT_NEAR(r.frame.height(), oneLine, 0.01) << name.toStdString();
        }
    }
    EXPECT_EQ(bodyRows, 240);
}

TEST_F(ReportEngineTest, ParagraphsWrapInsideTheMarginsAndFlowOntoNewPages)
{
    e.StartDoc();
    e.setFontSize(12);
    const QString longText = QString(QStringLiteral("交易資料轉入檢查")).repeated(30);
    for (int i = 0; i < 60; ++i)
        e.Paragraph(longText);
    e.EndDoc();
    EXPECT_GT(e.PageCount(), 1);
    int pieces = 0;
    for (const TextOp& t : texts(e)) {
        ++pieces;
        // Measures the text itself and not its rectangle, because a rectangle inside the margins
        // would not show that the characters run past them.
        const double w = QFontMetricsF(ReportEngine::reportFont(QStringLiteral("標楷體"), 12, false))
                             .horizontalAdvance(t.text);
        EXPECT_LE(t.rect.left() + w, e.PageWidth() - e.MarginRight() + 1);
        EXPECT_GE(t.rect.top(), e.MarginTop());
    }
    // 60 paragraphs in more than 120 pieces means more than two lines each on average, so the text
    // was really wrapped.
    EXPECT_GT(pieces, 120);
}

TEST_F(ReportEngineTest, OverlaysDrawOnFinishedPagesWithoutMovingTheFlow)
{
    e.StartDoc();
    e.Paragraph(QStringLiteral("一"));
    e.NewPage();
    e.Paragraph(QStringLiteral("二"));
    // The flow's position on page 2. The overlay moves to 400 on page 1, and ending it must bring
    // this position back.
    const double y = e.CurrentY();
    e.EndDoc();
    e.StartOverlay(1);
    e.setCurrentY(400);
    e.setTextAlign(ReportEngine::taRight);
    e.Text(QStringLiteral("右"));
    e.EndOverlay();
    EXPECT_EQ(e.CurrentY(), y);
    const auto right = textsEqual(e, QStringLiteral("右"));
    ASSERT_EQ(right.size(), 1);
    EXPECT_EQ(right[0].page, 1);
    EXPECT_EQ(right[0].rect.top(), 400);
    EXPECT_NEAR(right[0].rect.right(), e.PageWidth() - e.MarginRight(), 0.5);
    // The document has two pages. An overlay on a third is an error and does not add a page.
    EXPECT_THROW(e.StartOverlay(3), Error);
}

TEST_F(ReportEngineTest, PageHeaderAndBorderComeOnEveryPageStartedAfterThem)
{
    e.setHeaderFontSize(16);
    // The bars part the header into left, centre and right. Header and border are set before
    // StartDoc, so the first page has them too.
    e.setHeader(QStringLiteral("|檔案資料查詢列印|"));
    e.setPageBorder(true);
    e.StartDoc();
    e.NewPage();
    e.EndDoc();
    for (int p = 1; p <= 2; ++p) {
        int headers = 0;
        int frames = 0;
        for (const auto& op : e.pageOps(p)) {
            if (op.kind == ReportEngine::DrawOp::Text && op.text == QStringLiteral("檔案資料查詢列印")) {
                ++headers;
                EXPECT_TRUE(op.flags & Qt::AlignHCenter);
                // 16 pt times 20 units.
                EXPECT_EQ(op.font.pixelSize(), 320);
                EXPECT_NEAR(op.rect.bottom(), e.MarginTop() - 60, 0.5);
            }
            // Adds one for a frame that matches the area between the margins exactly, so frames of
            // another size would not be counted as the border.
            frames += op.kind == ReportEngine::DrawOp::Frame &&
                      op.rect == QRectF(e.MarginLeft(), e.MarginTop(),
                                        e.PageWidth() - e.MarginLeft() - e.MarginRight(),
                                        e.PageHeight() - e.MarginTop() - e.MarginBottom());
        }
        EXPECT_EQ(headers, 1) << p;
        EXPECT_EQ(frames, 1) << p;
    }
    EXPECT_EQ(texts(e).size(), 2); // the empty left and right parts print nothing
}

TEST_F(ReportEngineTest, AGridIsLaidOutOverPagesWithItsHeaderOnEach)
{
    FlexGrid grid;
    grid.setCols(3);
    grid.setFixedRows(1);
    grid.setRows(1);
    grid.setTextMatrix(0, 0, QStringLiteral("代號"));
    grid.setTextMatrix(0, 1, QStringLiteral("名稱"));
    grid.setTextMatrix(0, 2, QStringLiteral("隱藏"));
    for (int i = 1; i <= 120; ++i)
        grid.AddItem(QStringLiteral("P%1\t參數%1\tX").arg(i));
    grid.setColHidden(2, true);
    // Row 0 is the fixed heading, so the first item added becomes row 1 and P5 stands in row 5.
    // This is why the last loop expects no P5 and one of each of the others.
    grid.setRowHidden(5, true);
    e.StartDoc();
    e.RenderControl(&grid);
    e.EndDoc();
    ASSERT_GE(e.PageCount(), 2);
    for (int p = 1; p <= e.PageCount(); ++p) {
        int heads = 0;
        for (const auto& op : e.pageOps(p))
            heads += op.kind == ReportEngine::DrawOp::Text && op.text == QStringLiteral("代號");
        EXPECT_EQ(heads, 1) << p;
    }
    for (int i = 1; i <= 120; ++i)
        EXPECT_EQ(textsEqual(e, QStringLiteral("P%1").arg(i)).size(), i == 5 ? 0 : 1) << i;
    EXPECT_TRUE(textsEqual(e, QStringLiteral("X")).isEmpty());
    EXPECT_TRUE(textsEqual(e, QStringLiteral("隱藏")).isEmpty());
}

TEST_F(ReportEngineTest, PdfHoldsEveryPageWithReadableChineseText)
{
    e.StartDoc();
    e.setFontSize(14);
    e.Paragraph(QStringLiteral("分店營業日報表"));
    e.NewPage();
    e.Paragraph(QStringLiteral("第二頁 日結"));
    e.EndDoc();
    const QString pdf = path(QStringLiteral("報表.pdf"));
    e.SavePDF(pdf);
    EXPECT_EQ(pdfPages(pdf), 2);
    const QString text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("分店營業日報表"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("第二頁 日結"))) << text.toStdString();
    // The fixture asks for 標楷體, but the font in the PDF is expected to be WenQuanYi, so this check
    // depends on the fonts installed on the machine.
    const QString fonts = run(QStringLiteral("pdffonts"), {pdf});
    EXPECT_TRUE(fonts.contains(QStringLiteral("WenQuanYi"))) << fonts.toStdString();
}

TEST_F(ReportEngineTest, PrintingTakesThePageRange)
{
    e.StartDoc();
    for (int i = 1; i <= 4; ++i) {
        if (i > 1)
            e.NewPage();
        e.Paragraph(QStringLiteral("第%1頁").arg(i));
    }
    e.EndDoc();
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        EXPECT_THROW(e.PrintDoc(), Error); // no printer on this machine: an error, not silence
    }
    const QString pdf = path(QStringLiteral("printed.pdf"));
    // Sending the printer's output to a PDF file lets the page range be checked on a machine
    // without a printer.
    e.printer().setOutputFormat(QPrinter::PdfFormat);
    e.printer().setOutputFileName(pdf);
    // Both ends of the range are included, so 2 to 3 gives two pages.
    e.PrintDoc(2, 3);
    EXPECT_EQ(pdfPages(pdf), 2);
    const QString text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("第2頁")) && text.contains(QStringLiteral("第3頁")));
    EXPECT_FALSE(text.contains(QStringLiteral("第1頁")) || text.contains(QStringLiteral("第4頁")));
    // Without a range every page is printed. The output goes to the same file and replaces the two
    // pages from before.
    e.PrintDoc();
    EXPECT_EQ(pdfPages(pdf), 4);
    // A printer that cannot be opened is an error, not silence.
    e.printer().setOutputFileName(path(QStringLiteral("no/such/folder/x.pdf")));
    EXPECT_THROW(e.PrintDoc(), Error);
}

TEST(XlsxWriter, PlainNumbersOnly)
{
    // Text counts as a number only if the number would be shown as the same text again. "007"
    // would lose its zeros and "1.50" its last digit, and 16 digits are one more than a
    // spreadsheet keeps.
    struct Case
    {
        const char* text;
        bool number;
    } cases[] = {{"12", true},
                 {"-3.5", true},
                 {"1234.75", true},
                 {"0", true},
                 {"007", false},
                 {"1.50", false},
                 {"1e3", false},
                 {" 1", false},
                 {"", false},
                 {"12a", false},
                 {"-0", false},
                 {"1.", false},
                 {"1234567890123456", false}};
    for (const Case& c : cases)
        EXPECT_EQ(xlsx::plainNumber(QString::fromLatin1(c.text)), c.number) << c.text;
    // Columns count from 0, so 25 is the last single letter and 26 starts the double ones.
    EXPECT_EQ(xlsx::columnName(0), QStringLiteral("A"));
    EXPECT_EQ(xlsx::columnName(25), QStringLiteral("Z"));
    EXPECT_EQ(xlsx::columnName(26), QStringLiteral("AA"));
}

TEST(XlsxWriter, NewWorkbookReadsBackTextsAndNumbers)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("出勤.xlsx"));
    QFile(file).open(QIODevice::WriteOnly); // an existing file is replaced
    xlsx::writeWorkbook(file, QStringLiteral("REPORT"),
                        {{QStringLiteral("F0"), QStringLiteral("F1"), QStringLiteral("F2")},
                         {QStringLiteral("台北總店"), QStringLiteral("12"), QString()},
                         {QStringLiteral("O'Neil, \"A\""), QStringLiteral("007"), QStringLiteral("-3.5")}});
    const QString out =
        python(QStringLiteral("import sys, openpyxl\n"
                              "wb = openpyxl.load_workbook(sys.argv[1])\n"
                              "print(wb.sheetnames)\n"
                              "for r in wb['REPORT'].iter_rows(values_only=True): print(repr(r))\n"),
               file);
    // In Python's print, numbers have no quotes and an empty cell is None. So "12" became a
    // number, "007" stayed text, and the empty string left no value.
    EXPECT_EQ(out.toStdString(), QStringLiteral("['REPORT']\n('F0', 'F1', 'F2')\n('台北總店', 12, None)\n"
                                                "('O\\'Neil, \"A\"', '007', -3.5)")
                                     .toStdString());
}

TEST(XlsxWriter, RowsAppendBelowTheTemplatesUsedRowsAndKeepItsLayout)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Report.xlsx"));
    {
        lxw_workbook* wb = workbook_new(file.toUtf8().constData());
        lxw_worksheet* cover = workbook_add_worksheet(wb, "Cover");
        worksheet_write_string(cover, 0, 0, "封面", nullptr);
        lxw_worksheet* ws = workbook_add_worksheet(wb, "REPORT");
        lxw_format* bold = workbook_add_format(wb);
        format_set_bold(bold);
        worksheet_set_column(ws, 0, 0, 30, nullptr);
        worksheet_merge_range(ws, 0, 0, 0, 2, "公司報表", bold);
        worksheet_write_string(ws, 1, 0, "欄一", bold);
        worksheet_write_string(ws, 1, 1, "欄二", bold);
        // Row index 4 is row 5 in the sheet. It has a height and a format but no cells, so it must
        // not count as used: the new rows belong in rows 3 and 4, directly below the headings.
        worksheet_set_row(ws, 4, 30, bold); // a formatted empty row below the used ones
        // The file is written only when the workbook is closed, and closing also frees the
        // workbook with its sheets and formats.
        ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    }
    // The sheet is called REPORT, so its name is matched without regard to case. The third cell
    // holds characters that have to be escaped in the sheet's XML.
    xlsx::appendRows(file, QStringLiteral("report"),
                     {{QStringLiteral("A001"), QStringLiteral("12"), QStringLiteral("<&>")},
                      {QStringLiteral("台中店"), QString(), QStringLiteral("3.25")}});
    const QString out = python(
        QStringLiteral("import sys, openpyxl\n"
                       "wb = openpyxl.load_workbook(sys.argv[1])\n"
                       "print(wb.sheetnames, wb['Cover']['A1'].value)\n"
                       "ws = wb['REPORT']\n"
                       "print([str(m) for m in ws.merged_cells.ranges], ws.column_dimensions['A'].width,"
                       " ws['A2'].font.b, ws.max_row, ws.row_dimensions[5].height)\n"
                       "for r in ws.iter_rows(values_only=True): print(repr(r))\n"),
        file);
    // The width set as 30 is stored as 30.7109375, since libxlsxwriter adds the cell's padding: 30
    // * 7 + 5 = 215 pixels, divided by 7 and cut to a 256th. The 4 is the last row with cells,
    // after two used rows and two new ones.
    EXPECT_EQ(out.toStdString(), QStringLiteral("['Cover', 'REPORT'] 封面\n"
                                                "['A1:C1'] 30.7109375 True 4 30.0\n"
                                                "('公司報表', None, None)\n"
                                                "('欄一', '欄二', None)\n"
                                                "('A001', 12, '<&>')\n"
                                                "('台中店', None, 3.25)")
                                     .toStdString());
    EXPECT_THROW(xlsx::appendRows(file, QStringLiteral("NOSHEET"), {{QStringLiteral("x")}}), Error);
    // The missing file is an error even though there are no rows to add.
    EXPECT_THROW(xlsx::appendRows(dir.filePath(QStringLiteral("missing.xlsx")), QStringLiteral("REPORT"), {}),
                 Error);
}

TEST(XlsxWriter, RowsAppendToAnEmptyTemplateSheetFromTheFirstRow)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("empty.xlsx"));
    {
        lxw_workbook* wb = workbook_new(file.toUtf8().constData());
        workbook_add_worksheet(wb, "REPORT");
        ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    }
    xlsx::appendRows(file, QStringLiteral("REPORT"), {{QStringLiteral("第一列"), QStringLiteral("1")}});
    // The second call has to find the row written by the first and go below it, where the first
    // call found no used row and began at the top.
    xlsx::appendRows(file, QStringLiteral("REPORT"), {{QStringLiteral("第二列")}});
    const QString out = python(QStringLiteral("import sys, openpyxl\n"
                                              "ws = openpyxl.load_workbook(sys.argv[1])['REPORT']\n"
                                              "for r in ws.iter_rows(values_only=True): print(repr(r))\n"),
                               file);
    // The second row was given one cell. openpyxl fills rows up to the widest one, hence the None.
    EXPECT_EQ(out.toStdString(), std::string("('第一列', 1)\n('第二列', None)"));
}
