// The report window: the export lines and their comma text and spreadsheet files, the page
// frame, page turning and printing, and the shared instance. Output is checked on real files:
// PDF pages rendered with poppler, workbooks read back with openpyxl.
#include "dialogs/frmPrint.h"
#include "dialogs/frmSure.h"
#include "foundation/Globals.h"
#include "platform/AnsiCodec.h"
#include "platform/FlexGrid.h"
#include "platform/ReportEngine.h"
#include "platform/SystemServices.h"
#include "platform/WinPath.h"
#include "support/ModalHelper.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <xlsxwriter.h>

using namespace zel;

namespace {

// Runs a tool and returns its standard output followed by its error output, so a failed check can
// show what the tool complained about. The exit code is handed back only if asked for.
QString run(const QString& program, const QStringList& args, int* exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    // The tool gets up to a minute, 60000 ms, to finish.
    p.waitForFinished(60000);
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
}

// Reads a workbook back with openpyxl and gives the sheet names, then one Python tuple per row of
// the sheet REPORT. repr keeps the cell types apart: a number prints bare, text in quotes and an
// empty cell as None.
std::string sheetRows(const QString& file)
{
    int code = 0;
    const QString out =
        run(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, openpyxl\n"
                            "wb = openpyxl.load_workbook(sys.argv[1])\n"
                            "print(wb.sheetnames)\n"
                            "for r in wb['REPORT'].iter_rows(values_only=True): print(repr(r))\n"),
             file},
            &code);
    EXPECT_EQ(code, 0) << out.toStdString();
    // print ends with a newline, which is cut off so that the expected strings need none.
    return out.trimmed().toStdString();
}

// Opened without the Text flag, so line ends arrive as they are in the file and CR LF can be
// checked.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Texts of one page in the order they were drawn, pictures and other drawing left out. Pages count
// from 1.
QStringList pageTexts(const ReportEngine& e, int page)
{
    QStringList out;
    for (const auto& op : e.pageOps(page))
        if (op.kind == ReportEngine::DrawOp::Text)
            out << op.text;
    return out;
}

// A window of its own per test, a recorder for boxes, and the save dialog answered by `answer`.
class ReportWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The page frame prints this name. It is set before the window is made and cleared again
        // in TearDown.
        gCustName = QStringLiteral("測試餐飲股份有限公司");
        // With no logo file set, a new window takes the stored picture. Clearing it here also
        // undoes the logo test, which leaves the name of its bad file behind.
        gLogoFile.clear();
        // Takes the place of the save dialog for both export buttons. It notes the name and filter
        // offered and returns answer as the chosen path; an empty answer stands for Cancel.
        frmPrint::setSaveFileDialog([this](QWidget*, const QString& filter, const QString& name) {
            proposed = name;
            filters << filter;
            return answer;
        });
        w = std::make_unique<frmPrint>();
    }
    void TearDown() override
    {
        // The handler holds a pointer to this fixture, so it is taken out before the fixture goes
        // away.
        frmPrint::setSaveFileDialog({});
        gCustName.clear();
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    // The attendance summary's way of building a table report with export lines.
    void tableReport(int cols, const QStringList& lines)
    {
        // ResetPage has to come first: it empties the export lines and sets the separators back to
        // "#;", so a call further down would undo the steps between.
        w->ResetPage(cols);
        w->fvHeader = QStringLiteral("員工出勤彙總表");
        w->AddFGLine(w->fvHeader.toString());
        w->fvProgID = QStringLiteral("ZEL_Punch");
        // Set before the lines are added, because AddFGLine splits a line by the separators in
        // force at that moment.
        w->vsp->setTableSeparators(QStringLiteral("|;"));
        w->vsp->StartDoc();
        for (const QString& line : lines) {
            w->vsp->AddTable(QStringLiteral("<1200|<1200|>900;"), QString(), line, QVariant(), QVariant(),
                             true);
            // The same text goes to the printed table and to the export, so one separator setting
            // must suit both.
            w->AddFGLine(line);
        }
        w->vsp->EndDoc();
    }

    QTemporaryDir dir;
    ScopedRecordingServices services;
    std::unique_ptr<frmPrint> w;
    // What the save dialog gives back. Set it before clicking an export button.
    QString answer;
    QString proposed;
    // One entry per time the dialog is asked for, so a test that uses both buttons finds the
    // second filter at index 1.
    QStringList filters;
};

} // namespace

TEST_F(ReportWindowTest, LoadsWithTheReportDefaults)
{
    EXPECT_EQ(w->windowTitle(), QStringLiteral("報表預覽畫面"));
    EXPECT_EQ(w->vsp->TableSeparators(), QStringLiteral("#;"));
    EXPECT_EQ(w->vsp->MarginTop(), 1200);
    EXPECT_EQ(w->vsp->MarginBottom(), 1000);
    EXPECT_EQ(w->vsp->FontName(), QStringLiteral("標楷體"));
    EXPECT_EQ(w->vsp->FontSize(), 10);
    EXPECT_EQ(w->vsp->TableBorder(), 7);
    // The window has not been shown, so isVisible() would be false in any case. isVisibleTo tells
    // whether the button would appear together with its window.
    EXPECT_FALSE(w->cmdSaveDoc->isVisibleTo(w.get()));
    EXPECT_FALSE(w->cmdSaveXLS->isVisibleTo(w.get()));
    EXPECT_FALSE(w->fgList->isVisibleTo(w.get()));
    EXPECT_EQ(w->findChild<QToolButton*>(QStringLiteral("cmdNext"))->toolTip(), QStringLiteral("下一頁"));
    EXPECT_FALSE(w->logo().isNull()); // the stored picture
}

TEST_F(ReportWindowTest, ALogoFileReplacesTheStoredPictureUnlessItCannotBeRead)
{
    QImage red(30, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(path(QStringLiteral("logo.png"))));
    // Makes an empty file: it exists and can be opened, but there is no image in it.
    QFile(path(QStringLiteral("bad.png"))).open(QIODevice::WriteOnly);

    gLogoFile = path(QStringLiteral("logo.png"));
    // The fixture's own window was made before gLogoFile was set, so the test makes a new window
    // for each logo file.
    frmPrint withLogo;
    EXPECT_EQ(withLogo.logo().size(), QSize(30, 20));
    // A document without content still has one page, and the frame with the logo is drawn on it.
    withLogo.vsp->StartDoc();
    withLogo.vsp->EndDoc();
    // The picture is placed in twips, 15 to the pixel: 30 by 20 pixels become 450 by 300.
    bool drawn = false;
    for (const auto& op : withLogo.vsp->pageOps(1))
        if (op.kind == ReportEngine::DrawOp::Picture)
            drawn = op.rect == QRectF(800, 500, 450, 300);
    EXPECT_TRUE(drawn);

    gLogoFile = path(QStringLiteral("bad.png"));
    frmPrint badLogo;
    // The unreadable file falls back to the stored 48 by 48 picture, without an error box.
    EXPECT_EQ(badLogo.logo().size(), QSize(48, 48));
    EXPECT_TRUE(services.rec.boxes.isEmpty());
}

TEST_F(ReportWindowTest, AddFGLineSplitsAtTheSeparatorsOfTheMoment)
{
    w->ResetPage(3);
    // Recorded while the separators are still "#;".
    w->AddFGLine(QStringLiteral("員工出勤|彙總表"));
    // Here "#" parts the cells and the closing ";" ends the line, so this gives a, b and an empty
    // third cell.
    w->AddFGLine(QStringLiteral("a#b;"));
    w->vsp->setTableSeparators(QStringLiteral("|;"));
    // Every line comes out with the three cells asked of ResetPage: missing ones are empty and a
    // fourth is dropped. The closing ";" may be left out, and just one is taken off, so "x;;"
    // keeps "x;" as its first cell.
    const QList<QPair<QString, QStringList>> cases = {
        {QStringLiteral("日期|分店;"), {QStringLiteral("日期"), QStringLiteral("分店"), QString()}},
        {QStringLiteral("日期|分店"), {QStringLiteral("日期"), QStringLiteral("分店"), QString()}},
        {QStringLiteral("x;;"), {QStringLiteral("x;"), QString(), QString()}},
        {QStringLiteral(";"), {QString(), QString(), QString()}},
        {QString(), {QString(), QString(), QString()}},
        {QStringLiteral("1|2|3|4;"), {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}},
    };
    for (const auto& c : cases)
        w->AddFGLine(c.first);
    // The two lines recorded first keep the cells they were given under the old separators, so
    // changing the separators does not split them again. The cases follow from index 2.
    const QList<QStringList> rows = w->exportRows();
    ASSERT_EQ(rows.size(), 2 + cases.size());
    EXPECT_EQ(rows[0], (QStringList{QStringLiteral("員工出勤|彙總表"), QString(), QString()}));
    EXPECT_EQ(rows[1], (QStringList{QStringLiteral("a"), QStringLiteral("b"), QString()}));
    for (int i = 0; i < cases.size(); ++i)
        EXPECT_EQ(rows[2 + i], cases[i].second) << cases[i].first.toStdString();
}

TEST_F(ReportWindowTest, ResetPageSetsTheDefaultsAgainAndEmptiesTheExport)
{
    w->ResetPage(2);
    EXPECT_TRUE(w->cmdSaveDoc->isVisibleTo(w.get()));
    EXPECT_TRUE(w->cmdSaveXLS->isVisibleTo(w.get()));
    EXPECT_EQ(w->fgList->Cols(), 2);
    // From here to the margin, settings are moved away from their defaults so that the next
    // ResetPage has something to put back.
    w->AddFGLine(QStringLiteral("x"));
    w->vsp->setTableSeparators(QStringLiteral("|;"));
    w->vsp->setFontBold(true);
    w->vsp->setFontSize(15);
    w->vsp->setTextAlign(ReportEngine::taCenter);
    w->vsp->setMarginTop(100);
    // Called without a column count, it hides both export buttons and gives the export grid 100
    // columns. With a count, as above, the buttons appear.
    w->ResetPage();
    EXPECT_FALSE(w->cmdSaveDoc->isVisibleTo(w.get()));
    EXPECT_FALSE(w->cmdSaveXLS->isVisibleTo(w.get()));
    EXPECT_EQ(w->fgList->Cols(), 100);
    EXPECT_EQ(w->fgList->Rows(), 0);
    EXPECT_EQ(w->vsp->TableSeparators(), QStringLiteral("#;"));
    EXPECT_FALSE(w->vsp->FontBold());
    EXPECT_EQ(w->vsp->FontSize(), 10);
    EXPECT_EQ(w->vsp->TextAlign(), ReportEngine::taLeft);
    EXPECT_EQ(w->vsp->MarginTop(), 1200);
}

TEST_F(ReportWindowTest, CommaTextIsCp950WithCrLfAndQuotesOnlyWhereNeeded)
{
    // The lines cover what the comma text must handle: spaces around a value, an apostrophe, a
    // comma, double quotes, an empty middle cell and a line that is too short.
    tableReport(3, {QStringLiteral("員工|店別|時數;"), QStringLiteral("王大明| S001 |8;"),
                    QStringLiteral("O'Neil|a,b|say \"hi\";"), QStringLiteral("小計||8;"),
                    QStringLiteral("one;")});
    const QString file = path(QStringLiteral("出勤.csv"));
    QFile(file).open(QIODevice::WriteOnly); // an existing file is replaced without a question
    answer = file;
    w->findChild<QPushButton*>(QStringLiteral("cmdSaveDoc"))->click();
    // The name offered is the report title without an extension.
    EXPECT_EQ(proposed, QStringLiteral("員工出勤彙總表"));
    EXPECT_EQ(filters.value(0), QStringLiteral("csv檔案(*.csv)|*.csv|所有檔案|*.*|"));
    // Only the cells with a comma or a double quote are put in quotes, and a quote inside is
    // doubled: say "hi" becomes "say ""hi""". The spaces around S001 stay, and the short line is
    // filled up to "one,,".
    const QByteArray expected = ansi::encode(QStringLiteral("員工出勤彙總表,,\r\n"
                                                            "員工,店別,時數\r\n"
                                                            "王大明, S001 ,8\r\n"
                                                            "O'Neil,\"a,b\",\"say \"\"hi\"\"\"\r\n"
                                                            "小計,,8\r\n"
                                                            "one,,\r\n"));
    EXPECT_EQ(readBytes(file), expected);
    EXPECT_TRUE(services.rec.boxes.isEmpty());

    // Cancelled (nothing or the bare proposed name back): nothing is written.
    QFile::remove(file);
    // The bare title counts as a cancel even though it is not empty, which is why the check below
    // also looks for a file of that name in the current folder.
    for (const QString& cancelled : {QString(), QStringLiteral("員工出勤彙總表")}) {
        answer = cancelled;
        w->cmdSaveDoc->click();
    }
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(QStringLiteral("員工出勤彙總表"))));

    // SaveCSV: into a folder, named after the argument or the title.
    w->SaveCSV(dir.path(), QStringLiteral("名單"));
    EXPECT_EQ(readBytes(path(QStringLiteral("名單.CSV"))), expected);
    w->SaveCSV(dir.path());
    EXPECT_EQ(readBytes(path(QStringLiteral("員工出勤彙總表.CSV"))), expected);
    // A folder that does not exist leads to no error box, so a caller learns nothing from this
    // call.
    w->SaveCSV(path(QStringLiteral("no-such-folder")));
    EXPECT_TRUE(services.rec.boxes.isEmpty());
}

TEST_F(ReportWindowTest, NamesWithoutAnExtensionGetTheExportsOwn)
{
    tableReport(2, {QStringLiteral("店別|金額;"), QStringLiteral("S001|100;")});
    const struct
    {
        // The path the dialog returns, then the file each button is expected to write. A name
        // ending in a dot counts as having no extension. An extension of the user's own is kept,
        // so with week.txt both buttons write to the same file.
        QString chosen, csv, xlsx;
    } cases[] = {
        {path(QStringLiteral("報表")), path(QStringLiteral("報表.csv")), path(QStringLiteral("報表.xlsx"))},
        {path(QStringLiteral("報表.")), path(QStringLiteral("報表.csv")), path(QStringLiteral("報表.xlsx"))},
        {path(QStringLiteral("week.txt")), path(QStringLiteral("week.txt")),
         path(QStringLiteral("week.txt"))},
    };
    for (const auto& c : cases) {
        answer = c.chosen;
        w->cmdSaveDoc->click();
        EXPECT_TRUE(QFile::exists(c.csv)) << c.csv.toStdString();
        // Read before the spreadsheet export runs, to show afterwards that it left the comma text
        // as it was.
        const QByteArray commaText = readBytes(c.csv);
        w->cmdSaveXLS->click();
        EXPECT_TRUE(QFile::exists(c.xlsx)) << c.xlsx.toStdString();
        // Without an extension neither export replaced the other, and no file of the bare name came.
        if (c.csv != c.chosen) {
            // Left out for week.txt, where the spreadsheet rightly takes the place of the comma
            // text.
            EXPECT_EQ(readBytes(c.csv), commaText);
            EXPECT_FALSE(QFile::exists(c.chosen)) << c.chosen.toStdString();
        }
    }
    EXPECT_TRUE(services.rec.boxes.isEmpty());
}

TEST_F(ReportWindowTest, WithoutATitleTheExportIsNamedAfterTheProgram)
{
    w->ResetPage(1);
    w->fvHeader = QString();
    // Cancels both exports; the test needs just the names and filters that were offered.
    answer.clear();
    w->cmdSaveDoc->click();
    // An empty title falls back to the program name with 報表輸出 behind it, for both buttons.
    EXPECT_EQ(proposed, programName() + QStringLiteral("報表輸出"));
    w->cmdSaveXLS->click();
    EXPECT_EQ(proposed, programName() + QStringLiteral("報表輸出"));
    EXPECT_EQ(filters.value(1), QStringLiteral("xlsx檔案(*.xlsx)|*.xlsx|所有檔案|*.*|"));
}

TEST_F(ReportWindowTest, SpreadsheetHoldsColumnNamesThenTheLinesTrimmed)
{
    w->ResetPage(3);
    w->vsp->setTableSeparators(QStringLiteral("|;"));
    // 12 arrives as a number and the empty third cell as no value, which openpyxl reads as None.
    w->AddFGLine(QStringLiteral("A001|12|;"));
    // Spaces around a value are cut here, unlike in the comma text: " x " becomes x.
    w->AddFGLine(QStringLiteral(" x |O'Neil|3.5;"));
    const QString file = path(QStringLiteral("報表.xlsx"));
    w->Save2XLS(w->fgList, file);
    // Without a template the sheet begins with a row of column names numbered from 0, and the
    // lines follow below it.
    EXPECT_EQ(sheetRows(file), std::string("['REPORT']\n('F0', 'F1', 'F2')\n('A001', 12, None)\n"
                                           "('x', \"O'Neil\", 3.5)"));
    EXPECT_TRUE(services.rec.boxes.isEmpty());

    // A file that cannot be created: the notice, no error box.
    bool noticed = false;
    // The failure is told in the frmSure window, which waits for an answer, so the click must be
    // arranged before Save2XLS is called.
    test::whenModalShown([&](QWidget* d) {
        noticed = d->objectName() == QStringLiteral("frmSure") || qobject_cast<frmSure*>(d);
        d->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    });
    const QString bad = path(QStringLiteral("no-such-folder/x.xlsx"));
    w->Save2XLS(w->fgList, bad);
    EXPECT_TRUE(noticed);
    // The notice text is also left in gMsg, with the full path at its end.
    EXPECT_EQ(gMsg, QStringLiteral("無法開啟輸出檔:") + bad);
    EXPECT_TRUE(services.rec.boxes.isEmpty());
}

TEST_F(ReportWindowTest, SpreadsheetExportAppendsToACopyOfTheTemplate)
{
    // The site's template beside the program. The program folder is a temporary one of this test's
    // own, so that the other report tests, which run beside it, never meet a template.
    QTemporaryDir programFolder;
    ASSERT_TRUE(programFolder.isValid());
    const QString savedAppPath = gAppPath;
    // The export looks for Report.xlsx in the folder named by gAppPath. The variable is global, so
    // the old value is kept and put back by Cleanup.
    gAppPath = programFolder.path();
    const QString templ = programFolder.path() + QStringLiteral("/Report.xlsx");
    {
        lxw_workbook* wb = workbook_new(templ.toUtf8().constData());
        lxw_worksheet* ws = workbook_add_worksheet(wb, "REPORT");
        // A heading merged over three columns and one more row. The appended lines should start in
        // the third row and leave these two as they are.
        worksheet_merge_range(ws, 0, 0, 0, 2, "範本標題", nullptr);
        worksheet_write_string(ws, 1, 0, "欄", nullptr);
        // workbook_close is what writes the file, so its result decides whether there is a
        // template at all.
        ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    }
    // Its destructor puts the path back however the test ends from here on. It is declared after
    // programFolder and so runs first, while the folder still exists.
    struct Cleanup
    {
        QString file;
        QString appPath;
        ~Cleanup()
        {
            QFile::remove(file);
            gAppPath = appPath;
        }
    } cleanup{templ, savedAppPath};
    // Kept to show at the end that the export worked on a copy and left the template itself
    // unchanged.
    const QByteArray templateBytes = readBytes(templ);

    w->ResetPage(3);
    w->vsp->setTableSeparators(QStringLiteral("|;"));
    w->AddFGLine(QStringLiteral("A001|12|;"));
    w->AddFGLine(QStringLiteral("B002| y |z;"));
    const QString file = path(QStringLiteral("out.xlsx"));
    // An empty file is already there under the chosen name; the copy of the template has to
    // replace it.
    QFile(file).open(QIODevice::WriteOnly);
    answer = file;
    // Starts from another folder, so that the check after the click proves the export itself moves
    // the current folder to the program's.
    QDir::setCurrent(dir.path());
    w->cmdSaveXLS->click();
    EXPECT_EQ(QDir::currentPath(), programFolder.path());
    // With a template there is no F0, F1, F2 row: the template's own two rows stand in its place
    // and the lines follow directly.
    EXPECT_EQ(sheetRows(file), std::string("['REPORT']\n('範本標題', None, None)\n('欄', None, None)\n"
                                           "('A001', 12, None)\n('B002', 'y', 'z')"));
    EXPECT_EQ(readBytes(templ), templateBytes);
    EXPECT_TRUE(services.rec.boxes.isEmpty());
}

TEST_F(ReportWindowTest, EveryPageGetsTheFrame)
{
    w->fvHeader = QStringLiteral("基本資料列印");
    w->fvProgID = QStringLiteral("QZ0801");
    w->vsp->StartDoc();
    w->vsp->Paragraph(QStringLiteral("內容"));
    w->vsp->EndDoc();
    ASSERT_EQ(w->vsp->PageCount(), 1);
    const QStringList t = pageTexts(*w->vsp, 1);
    // The total is known only when the document is finished, so the footer is looked at after
    // EndDoc.
    EXPECT_TRUE(t.contains(QStringLiteral("頁次:1/1")));
    EXPECT_TRUE(t.contains(QStringLiteral("程式編號:QZ0801")));
    EXPECT_TRUE(t.contains(QStringLiteral("基本資料列印")));
    // The customer name stands on the page twice.
    EXPECT_EQ(t.count(gCustName), 2);
    for (const auto& op : w->vsp->pageOps(1)) {
        if (op.kind != ReportEngine::DrawOp::Text)
            continue;
        if (op.text.startsWith(QStringLiteral("列印時間: "))) {
            EXPECT_EQ(op.rect.top(), 900);
            EXPECT_TRUE(op.flags & Qt::AlignRight);
            EXPECT_EQ(op.font.pixelSize(), 160); // 8 pt
        } else if (op.text == QStringLiteral("基本資料列印")) {
            EXPECT_EQ(op.rect.top(), 700);
            EXPECT_TRUE(op.font.bold());
            // Font sizes are in twips too, 20 to the point, so 300 is 15 pt.
            EXPECT_EQ(op.font.pixelSize(), 300);
        } else if (op.text == QStringLiteral("頁次:1/1")) {
            // The footer is placed from the lower edge of the page, so it moves with the paper
            // size.
            EXPECT_EQ(op.rect.top(), w->vsp->PageHeight() - 850);
            EXPECT_TRUE(op.flags & Qt::AlignRight);
        }
    }
}

TEST_F(ReportWindowTest, AThreePageGridReportInPdf)
{
    FlexGrid grid;
    grid.setCols(3);
    grid.setFixedRows(1);
    grid.setRows(1);
    grid.setTextMatrix(0, 0, QStringLiteral("參數代號"));
    grid.setTextMatrix(0, 1, QStringLiteral("參數名稱"));
    grid.setTextMatrix(0, 2, QStringLiteral("參數值"));
    grid.setColWidth(0, 1800);
    grid.setColWidth(1, 3600);
    grid.setColWidth(2, 2400);
    int rows = 0;
    w->fvHeader = QStringLiteral("基本資料列印");
    w->fvProgID = QStringLiteral("QZ0801");
    // As many rows as make three pages.
    for (;;) {
        ++rows;
        grid.AddItem(
            QStringLiteral("P%1\t營業日期參數%1\t%2").arg(rows, 3, 10, QLatin1Char('0')).arg(rows * 10));
        // StartDoc begins a new document each time round, so PageCount speaks for this try alone.
        // The tries need no EndDoc, because just the page count is read.
        w->vsp->StartDoc();
        w->vsp->RenderControl(&grid);
        if (w->vsp->PageCount() == 3)
            break;
        // Stops the test if the rows do not bring a third page, instead of looping for ever.
        ASSERT_LT(rows, 1000);
    }
    // The loop stops at the first row that spills onto page three. Five more give that page some
    // content and must not open a fourth.
    for (int i = 0; i < 5; ++i)
        grid.AddItem(QStringLiteral("Q%1\t補充\t0").arg(i));
    w->vsp->StartDoc();
    w->vsp->RenderControl(grid.winId()); // by its window handle, as the callers hand it over
    w->vsp->EndDoc();
    ASSERT_EQ(w->vsp->PageCount(), 3);

    const QString pdf = path(QStringLiteral("grid.pdf"));
    w->vsp->SavePDF(pdf);
    for (int p = 1; p <= 3; ++p) {
        // -f and -l limit the text to page p, and "-" sends it to standard output, where run()
        // picks it up.
        const QString text =
            run(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(p), QStringLiteral("-l"),
                                              QString::number(p), pdf, QStringLiteral("-")});
        EXPECT_TRUE(text.contains(QStringLiteral("頁次:%1/3").arg(p))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("基本資料列印")));
        EXPECT_TRUE(text.contains(gCustName));
        EXPECT_TRUE(text.contains(QStringLiteral("程式編號:QZ0801")));
        // The heading comes from the grid's one fixed row and is expected on all three pages, not
        // just on the first.
        EXPECT_TRUE(text.contains(QStringLiteral("參數代號")));
        EXPECT_TRUE(text.contains(QStringLiteral("列印時間: ")));
    }
    // The pages rendered: ink where the frame and the grid are.
    const QString png = path(QStringLiteral("page"));
    int code = 0;
    // 60 dots to the inch is coarse but enough to tell ink from blank paper. pdftoppm adds
    // "-1.png" and so on to the name given.
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), pdf, png}, &code);
    ASSERT_EQ(code, 0);
    const QImage page1(png + QStringLiteral("-1.png"));
    ASSERT_FALSE(page1.isNull());
    // Counts the dark pixels, grey below 128, in a band across the whole page. Twips are scaled by
    // the height of the picture: at 60 dpi, 1440 twips make 60 pixels, so the band from 400 to 650
    // covers roughly pixel rows 16 to 26.
    auto inkInBand = [&](double topTwips, double bottomTwips) {
        const double s = page1.height() / w->vsp->PageHeight();
        int ink = 0;
        for (int y = int(topTwips * s); y < int(bottomTwips * s) && y < page1.height(); ++y)
            for (int x = 0; x < page1.width(); ++x)
                ink += qGray(page1.pixel(x, y)) < 128;
        return ink;
    };
    EXPECT_GT(inkInBand(400, 650), 20);                                               // customer name
    EXPECT_GT(inkInBand(700, 1000), 20);                                              // title, time
    EXPECT_GT(inkInBand(w->vsp->PageHeight() - 850, w->vsp->PageHeight() - 650), 20); // footer
    // Nothing may be printed in the lowest 500 twips; the footer has to end above them.
    EXPECT_EQ(inkInBand(w->vsp->PageHeight() - 500, w->vsp->PageHeight()), 0);
    const QByteArray keep = qgetenv("ZEL_REPORT_SHOTS");
    // The pictures are kept only if the variable names a folder, which is made when missing.
    // QFile::copy does not overwrite, so pictures from an earlier run stay until they are removed.
    if (!keep.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(keep));
        for (int p = 1; p <= 3; ++p)
            QFile::copy(png + QStringLiteral("-%1.png").arg(p),
                        QString::fromLocal8Bit(keep) + QStringLiteral("/grid-page-%1.png").arg(p));
    }
}

TEST_F(ReportWindowTest, PageButtonsStayWithinTheDocument)
{
    w->vsp->StartDoc();
    // StartDoc has already opened the first page, so NewPage is called between pages only. A call
    // at i = 0 would make four.
    for (int i = 0; i < 3; ++i) {
        if (i)
            w->vsp->NewPage();
        w->vsp->Paragraph(QStringLiteral("頁"));
    }
    w->vsp->EndDoc();
    EXPECT_EQ(w->vsp->PreviewPage(), 1);
    // On the first page Previous does nothing, and so does Next on the last one below: the page
    // shown stays between 1 and PageCount.
    w->cmdPrevious->click();
    EXPECT_EQ(w->vsp->PreviewPage(), 1);
    w->cmdNext->click();
    EXPECT_EQ(w->vsp->PreviewPage(), 2);
    w->cmdLast->click();
    EXPECT_EQ(w->vsp->PreviewPage(), 3);
    w->cmdNext->click();
    EXPECT_EQ(w->vsp->PreviewPage(), 3);
    w->cmdPrevious->click();
    EXPECT_EQ(w->vsp->PreviewPage(), 2);
    w->cmdFirst->click();
    EXPECT_EQ(w->vsp->PreviewPage(), 1);
    // A click on the free toolbar switches the view and back.
    QTest::mouseClick(w->vsFrame, Qt::LeftButton, {}, QPoint(w->vsFrame->width() - 5, 5));
    EXPECT_EQ(w->vsp->ZoomMode(), ReportEngine::zmPercentage);
    QTest::mouseClick(w->vsFrame, Qt::LeftButton, {}, QPoint(w->vsFrame->width() - 5, 5));
    EXPECT_EQ(w->vsp->ZoomMode(), ReportEngine::zmPageWidth);
}

TEST_F(ReportWindowTest, PrintingPrintsAllOrThePageShownAndAlwaysGivesTheButtonBack)
{
    w->vsp->StartDoc();
    for (int i = 1; i <= 3; ++i) {
        // The texts are numbered so that the printed output shows which page it came from.
        if (i > 1)
            w->vsp->NewPage();
        w->vsp->Paragraph(QStringLiteral("第%1頁").arg(i));
    }
    w->vsp->EndDoc();

    // A printer that fails: one error box; the button and the pointer come back.
    w->vsp->printer().setOutputFormat(QPrinter::PdfFormat);
    // PDF output into a folder that does not exist makes printing fail without a real printer.
    w->vsp->printer().setOutputFileName(path(QStringLiteral("missing/folder/x.pdf")));
    // Called directly here; further down the same work is started through the button.
    w->cmdPrint_Click();
    ASSERT_EQ(services.rec.boxes.size(), 1);
    EXPECT_TRUE(services.rec.boxes[0].text.contains(QStringLiteral("(cmdPrint_Click)")));
    EXPECT_TRUE(w->cmdPrint->isEnabled());
    EXPECT_NE(w->cursor().shape(), Qt::WaitCursor);

    const QString pdf = path(QStringLiteral("printed.pdf"));
    // The same printer object is pointed at a path that can be written, so the earlier failure
    // must not have left it unusable.
    w->vsp->printer().setOutputFileName(pdf);
    w->cmdPrint->click();
    EXPECT_TRUE(
        run(QStringLiteral("pdfinfo"), {pdf}).contains(QRegularExpression(QStringLiteral("Pages:\\s+3"))));
    EXPECT_TRUE(w->cmdPrint->isEnabled());

    // Next brings page 2 into view, and cmdPrintPage prints just that. The new output replaces the
    // three-page file, so pdfinfo now reports one page.
    w->cmdNext->click();
    w->cmdPrintPage->click();
    const QString text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(
        run(QStringLiteral("pdfinfo"), {pdf}).contains(QRegularExpression(QStringLiteral("Pages:\\s+1"))));
    EXPECT_TRUE(text.contains(QStringLiteral("第2頁"))) << text.toStdString();
    // Still the one box from the failed print; the two good ones added none.
    EXPECT_EQ(services.rec.boxes.size(), 1);
}

TEST_F(ReportWindowTest, OtherPrinterAsksOnlyWhenThereIsADocument)
{
    bool asked = false;
    // Armed although no dialog is expected: should one appear, it is refused and noted, and the
    // test fails instead of hanging.
    test::whenModalShown([&](QWidget* d) {
        asked = true;
        static_cast<QDialog*>(d)->reject();
    });
    w->cmdSetupPrinter->click();
    EXPECT_FALSE(asked);
    // Leaves time for a dialog that opens late, after the click has returned.
    QTest::qWait(100);
    EXPECT_FALSE(asked);

    // A document without content is enough for the button to ask.
    w->vsp->StartDoc();
    w->vsp->EndDoc();
    const QString pdf = path(QStringLiteral("other.pdf"));
    w->vsp->printer().setOutputFormat(QPrinter::PdfFormat);
    w->vsp->printer().setOutputFileName(pdf);
    test::whenModalShown([&](QWidget* d) {
        asked = true;
        // reject() is the dialog's Cancel, so no print may follow.
        static_cast<QDialog*>(d)->reject();
    });
    w->cmdSetupPrinter->click();
    EXPECT_TRUE(asked);
    EXPECT_FALSE(QFile::exists(pdf)); // cancelled: nothing printed
}

TEST_F(ReportWindowTest, CheckSysPrinterWarnsOnlyForTheListedNames)
{
    // No printer of the list is installed here: the current printer's name gives no notice.
    bool shown = false;
    test::whenModalShown([&](QWidget* d) {
        shown = true;
        // Answers a notice if one does come up, so that CheckSysPrinter cannot block the test.
        static_cast<QDialog*>(d)->reject();
    });
    w->CheckSysPrinter();
    QTest::qWait(100);
    EXPECT_FALSE(shown);
}

TEST_F(ReportWindowTest, PrintTxtShowsATextBoxAsADocumentWithoutWaiting)
{
    QPlainTextEdit box;
    // 120 lines with CR LF ends, enough for three landscape pages or more. The numbers let the
    // test find the first line on page one and the last line on the last page.
    QString text;
    for (int i = 1; i <= 120; ++i)
        text += QStringLiteral("第%1行 交易資料\r\n").arg(i);
    box.setPlainText(text);
    w->fvHeader = QStringLiteral("LOG列印");
    // PrintTXT returns with the window still open, so no callback is set up and the checks below
    // follow straight on.
    w->PrintTXT(&box, QStringLiteral("Landscape"));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->vsp->orientation(), ReportEngine::orLandscape);
    EXPECT_EQ(w->vsp->MarginLeft(), 1200);
    EXPECT_EQ(w->vsp->MarginRight(), 1200);
    ASSERT_GE(w->vsp->PageCount(), 3);
    const int n = w->vsp->PageCount();
    // Both places are filled with n, so the last page has to read n of n.
    EXPECT_TRUE(pageTexts(*w->vsp, n).contains(QStringLiteral("頁次:%1/%1").arg(n)));
    EXPECT_TRUE(pageTexts(*w->vsp, 1).contains(QStringLiteral("第1行 交易資料")));
    EXPECT_TRUE(pageTexts(*w->vsp, n).contains(QStringLiteral("第120行 交易資料")));
    // Hidden first, so that the last check shows that the failed call did not open the window
    // again.
    w->hide();
    // A label is no text box: PrintTXT reports it in an error box with its own name and does not
    // show the window.
    QLabel notABox;
    w->PrintTXT(&notABox);
    ASSERT_EQ(services.rec.boxes.size(), 1);
    EXPECT_TRUE(services.rec.boxes[0].text.contains(QStringLiteral("(PrintTXT)")));
    EXPECT_FALSE(w->isVisible());
}

TEST_F(ReportWindowTest, TheSharedWindowOnlyHidesAndKeepsItsState)
{
    // Works on the shared instance instead of the fixture's w. What is set here stays in that
    // instance after the test.
    frmPrint& shared = frmPrint::instance();
    shared.ResetPage(2);
    shared.fvHeader = QStringLiteral("未轉入明細表");
    shared.vsp->setTableSeparators(QStringLiteral("|;"));
    shared.AddFGLine(QStringLiteral("日期|分店;"));
    // cmdExit ends exec() by hiding the window. Title, export lines, buttons and separators stay
    // as the caller left them, so whoever uses it next has to call ResetPage.
    test::whenModalShown([](QWidget* d) { d->findChild<QPushButton*>(QStringLiteral("cmdExit"))->click(); });
    shared.exec();
    EXPECT_FALSE(shared.isVisible());
    EXPECT_EQ(&frmPrint::instance(), &shared);
    EXPECT_EQ(shared.fvHeader.toString(), QStringLiteral("未轉入明細表"));
    EXPECT_EQ(shared.exportRows().size(), 1);
    EXPECT_TRUE(shared.cmdSaveDoc->isVisibleTo(&shared));
    EXPECT_EQ(shared.vsp->TableSeparators(), QStringLiteral("|;"));
    // Esc hides it too.
    test::whenModalShown([](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); });
    shared.exec();
    EXPECT_FALSE(shared.isVisible());
    // A caller's own window starts from the defaults.
    frmPrint own;
    // A window made directly is a separate object, and nothing set on the shared one shows up in
    // it.
    EXPECT_NE(&own, &shared);
    EXPECT_EQ(own.vsp->TableSeparators(), QStringLiteral("#;"));
    EXPECT_TRUE(own.exportRows().isEmpty());
    EXPECT_FALSE(own.cmdSaveDoc->isVisibleTo(&own));
}

TEST_F(ReportWindowTest, Screenshot)
{
    // Without this variable the test still draws the window and checks that a picture came out,
    // but saves nothing.
    const QByteArray keep = qgetenv("ZEL_REPORT_SHOTS");
    tableReport(3, {QStringLiteral("員工|店別|時數;"), QStringLiteral("王大明|S001|8;"),
                    QStringLiteral("|S002|4;"), QStringLiteral("小計||12;")});
    w->resize(1024, 700);
    w->show();
    // Gives the window time to lay itself out and paint before it is grabbed.
    QTest::qWait(50);
    const QImage shot = w->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    if (!keep.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(keep));
        shot.save(QString::fromLocal8Bit(keep) + QStringLiteral("/frmPrint.png"));
    }
    w->hide();
}
