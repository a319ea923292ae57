/*
 * Builds a report window around the preview control vsp: callers set fvHeader and fvProgID, fill
 * vsp and end the document, and vsp_EndDoc then draws heading, logo, print time and page number
 * over each page. Alongside, AddFGLine collects the report's lines in the hidden grid fgList, from
 * which the save buttons write comma text or a workbook. ResetPage belongs before a new report,
 * because it empties those rows, sets the number of export columns and decides whether the save
 * buttons show. The toolbar handlers page, zoom and print on the same vsp and catch their own
 * exceptions.
 */
#include "dialogs/frmPrint.h"

#include "dialogs/FormGeometry.h"
#include "dialogs/frmSure.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "platform/AnsiCodec.h"
#include "platform/Error.h"
#include "platform/FlexGrid.h"
#include "platform/ReportEngine.h"
#include "platform/ReportPreview.h"
#include "platform/StatusPanel.h"
#include "platform/SystemLocale.h"
#include "platform/SystemServices.h"
#include "platform/TextFile.h"
#include "platform/WinPath.h"
#include "platform/XlsxWriter.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextEdit>
#include <QToolButton>

namespace zel {

namespace {

// These sizes are in design units, not pixels; resizeEvent converts the toolbar height with
// form::px before using it.
constexpr int kDesignWidth = 10335;
constexpr int kDesignHeight = 8460;
constexpr int kToolbarHeight = 600;
const QString kReportFont = QStringLiteral("標楷體");
const QString kCsvFilter = QStringLiteral("csv檔案(*.csv)|*.csv|所有檔案|*.*|");
const QString kXlsxFilter = QStringLiteral("xlsx檔案(*.xlsx)|*.xlsx|所有檔案|*.*|");
const QString kSheetName = QStringLiteral("REPORT");

// The platform's filter "text|pattern|text|pattern|" as the file dialog's name filters.
QStringList nameFilters(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Parts are taken in pairs. The closing "|" leaves an unpaired empty part, which the loop
    // bound skips: "csv檔案(*.csv)|*.csv|所有檔案|*.*|" splits into five parts and gives two filters.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            continue;
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        QString text = parts[i];
        // Qt reads the patterns from the parentheses in a name filter, so a text without them gets
        // its own: "所有檔案" becomes "所有檔案 (*.*)", while "csv檔案(*.csv)" stays as it is.
        if (!text.contains(QLatin1Char('(')))
            text += QStringLiteral(" (%1)").arg(patterns);
        out << text;
    }
    return out;
}

QString qtSaveDialog(QWidget* owner, const QString& filter, const QString& fileName)
{
    QFileDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("dlgFile"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The dialog asks nothing about an existing file, and the name it returns may still gain an
    // extension in withExtension.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(nameFilters(filter));
    dialog.setDirectory(QDir::currentPath());
    dialog.selectFile(fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

frmPrint::SaveFileDialog& saveDialogHook()
{
    // One hook serves the whole program. It is created empty on first use, and askSavePath takes
    // an empty one as the sign to open the Qt dialog.
    static frmPrint::SaveFileDialog hook;
    return hook;
}

// A path came back from the save dialog: it names a folder (a cancelled dialog gives nothing
// or the bare proposed name).
bool chosenPath(const QString& path)
{
    return path.contains(QLatin1Char('\\')) || path.contains(QLatin1Char('/'));
}

// A file name chosen without an extension gets the export's own ("報表" becomes "報表.csv"), so
// the file opens with its program and the two exports of one report never write the same file.
QString withExtension(const QString& path, const QString& extension)
{
    // Only the part after the last separator is searched for a dot, so a folder such as "v1.2"
    // does not pass for an extension. Without a separator slash is -1, and mid(0) takes the whole
    // path.
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    QString name = path.mid(slash + 1);
    if (name.contains(QLatin1Char('.')) && !name.endsWith(QLatin1Char('.')))
        return path;
    // Trailing dots go before the extension is added, so "報表." becomes "報表.csv" and not "報表..csv".
    while (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    return path.left(slash + 1) + name + extension;
}

QList<QStringList> gridRows(const FlexGrid& grid, bool trimmed)
{
    // Each row list has exactly Cols() entries, empty cells included, so the columns line up in
    // the export. The workbook exports ask for trimmed cells; the comma text keeps the spaces.
    QList<QStringList> rows;
    for (int r = 0; r < grid.Rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid.Cols(); ++c)
            cells << (trimmed ? trimSpaces(grid.TextMatrix(r, c)) : grid.TextMatrix(r, c));
        rows << cells;
    }
    return rows;
}

void showCannotOpen(const QString& fileName)
{
    gMsg = QStringLiteral("無法開啟輸出檔:") + fileName;
    frmSure::instance().SHOWMSG(gMsg, QString(), QStringLiteral("N"), nullptr, QStringLiteral("確定"),
                                QStringLiteral("取消"), false);
}

// The picture stored with the window: a small emblem, drawn once.
QImage storedLogo()
{
    // A new QImage has uninitialised pixels, so it is cleared before painting; the corners outside
    // the rounded square stay transparent.
    QImage img(48, 48, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x00, 0x00, 0x80));
    p.drawRoundedRect(QRectF(2, 2, 44, 44), 8, 8);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(12, 12, 24, 24));
    p.setBrush(QColor(0xC0, 0x20, 0x20));
    p.drawEllipse(QRectF(19, 19, 10, 10));
    return img;
}

// Keeps a button disabled and the busy pointer on the window while a print runs, and gives
// both back on every way out.
class PrintingGuard
{
public:
    PrintingGuard(QWidget* window, QWidget* button) : m_window(window), m_button(button)
    {
        m_button->setEnabled(false);
        m_window->setCursor(Qt::WaitCursor);
    }
    ~PrintingGuard()
    {
        m_button->setEnabled(true);
        m_window->unsetCursor();
    }
    // A copy would enable the button and restore the pointer when it was destroyed, possibly while
    // the print was still running.
    PrintingGuard(const PrintingGuard&) = delete;
    PrintingGuard& operator=(const PrintingGuard&) = delete;

private:
    QWidget* m_window;
    QWidget* m_button;
};

QPushButton* button(QWidget* parent, const char* name, const QString& caption, const QFont& font)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFont(font);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
    // one of them.
    b->setAutoDefault(false);
    return b;
}

QToolButton* pictureButton(QWidget* parent, const char* name, QStyle::StandardPixmap icon, const QString& tip)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolTip(tip);
    return b;
}

} // namespace

void frmPrint::setSaveFileDialog(SaveFileDialog dialog)
{
    // The replacement applies to every frmPrint, including windows already built, because the hook
    // is looked up at each save.
    saveDialogHook() = std::move(dialog);
}

frmPrint::frmPrint()
{
    using namespace form;
    setObjectName(QStringLiteral("frmPrint"));
    setFixedDialog(this, kDesignWidth, kDesignHeight);
    // Opens up the size limits again, so that the window can be maximised at the end of the
    // constructor and resized later.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setModal(true);
    setBackColor(this, vbColor(0x00800000));

    vsFrame = new StatusPanel(this);
    vsFrame->setObjectName(QStringLiteral("vsFrame"));
    vsFrame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // The toolbar and the preview area in the system's colours, not the window's navy.
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    setBackColor(vsFrame, buttonFace);
    place(vsFrame, 0, 0, kDesignWidth, kToolbarHeight);

    const QFont times11 = makeFont(QStringLiteral("Times New Roman"), 11.25);
    const QFont times9 = makeFont(QStringLiteral("Times New Roman"), 9.75);
    cmdSetupPrinter = button(vsFrame, "cmdSetupPrinter", QStringLiteral("指定印表機"), times11);
    place(cmdSetupPrinter, 90, 90, 1335, 465);
    cmdFirst = pictureButton(vsFrame, "cmdFirst", QStyle::SP_MediaSkipBackward, QStringLiteral("第一頁"));
    place(cmdFirst, 1950, 90, 570, 420);
    cmdPrevious =
        pictureButton(vsFrame, "cmdPrevious", QStyle::SP_MediaSeekBackward, QStringLiteral("上一頁"));
    place(cmdPrevious, 2520, 90, 570, 420);
    cmdNext = pictureButton(vsFrame, "cmdNext", QStyle::SP_MediaSeekForward, QStringLiteral("下一頁"));
    place(cmdNext, 3180, 90, 570, 420);
    cmdLast = pictureButton(vsFrame, "cmdLast", QStyle::SP_MediaSkipForward, QStringLiteral("最後一頁"));
    place(cmdLast, 3750, 90, 570, 420);
    cmdSaveXLS = button(vsFrame, "cmdSaveXLS", QStringLiteral("存檔XLS"), times9);
    place(cmdSaveXLS, 4440, 90, 1020, 465);
    // Both save buttons stay hidden until ResetPage is given a column count.
    cmdSaveXLS->setVisible(false);
    cmdSaveDoc = button(vsFrame, "cmdSaveDoc", QStringLiteral("存檔CSV"), times9);
    place(cmdSaveDoc, 5460, 90, 960, 465);
    cmdSaveDoc->setVisible(false);
    cmdPrintPage = button(vsFrame, "cmdPrintPage", QStringLiteral("列印本頁"), times11);
    place(cmdPrintPage, 6420, 90, 1155, 465);
    cmdPrint = button(vsFrame, "cmdPrint", QStringLiteral("&P 列印"), times11);
    place(cmdPrint, 7575, 90, 960, 465);
    cmdExit = button(vsFrame, "cmdExit", QStringLiteral("離開"), makeFont(QStringLiteral("細明體"), 12));
    place(cmdExit, 9150, 90, 1110, 450);

    elaMin = new StatusPanel(this);
    elaMin->setObjectName(QStringLiteral("elaMin"));
    place(elaMin, 0, kToolbarHeight, kDesignWidth, 7860);
    setBackColor(elaMin, buttonFace);
    fgList = new FlexGrid(elaMin);
    fgList->setObjectName(QStringLiteral("fgList"));
    // With no fixed rows or columns, the first recorded line lands in row 0 and is exported like
    // the others.
    fgList->setFixedRows(0);
    fgList->setFixedCols(0);
    fgList->setRows(0);
    fgList->setCols(100);
    fgList->setVisible(false);
    vsp = new ReportEngine(elaMin);
    vsp->setObjectName(QStringLiteral("vsp"));
    place(vsp, 30, 30, 10215, 7770);

    imgLogo = new QLabel(this);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setVisible(false);
    // Set before Form_Load, which replaces it only when a logo file can be read.
    m_logo = storedLogo();

    connect(cmdFirst, &QToolButton::clicked, this, &frmPrint::cmdFirst_Click);
    connect(cmdPrevious, &QToolButton::clicked, this, &frmPrint::cmdPrevious_Click);
    connect(cmdNext, &QToolButton::clicked, this, &frmPrint::cmdNext_Click);
    connect(cmdLast, &QToolButton::clicked, this, &frmPrint::cmdLast_Click);
    connect(cmdPrint, &QPushButton::clicked, this, &frmPrint::cmdPrint_Click);
    connect(cmdPrintPage, &QPushButton::clicked, this, &frmPrint::cmdPrintPage_Click);
    connect(cmdSetupPrinter, &QPushButton::clicked, this, &frmPrint::cmdSetupPrinter_Click);
    connect(cmdSaveDoc, &QPushButton::clicked, this, &frmPrint::cmdSaveDoc_Click);
    connect(cmdSaveXLS, &QPushButton::clicked, this, &frmPrint::cmdSaveXLS_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmPrint::cmdExit_Click);
    connect(vsFrame, &StatusPanel::Click, this, &frmPrint::vsFrame_Click);
    // This connection is what puts the heading and footer on the pages, so it has to exist before
    // a caller ends a document.
    connect(vsp, &ReportEngine::EndDocEvent, this, &frmPrint::vsp_EndDoc);

    setWindowState(Qt::WindowMaximized);
    // Runs last because it works on imgLogo and vsp, which must exist by then.
    Form_Load();
}

// The controls were created with the window or one of its panels as parent, so Qt deletes them
// with it.
frmPrint::~frmPrint() = default;

void frmPrint::Form_Load()
{
    try {
        setWindowTitle(QStringLiteral("報表預覽畫面"));
        if (!gLogoFile.isEmpty() && FileExists(gLogoFile)) {
            const QImage picture(resolvePath(gLogoFile));
            // A file that exists but cannot be decoded gives a null image; the built-in emblem
            // then stays.
            if (!picture.isNull())
                m_logo = picture;
        }
        imgLogo->setPixmap(QPixmap::fromImage(m_logo));
        setReportDefaults(false);
    } catch (...) {
        ErrorReport(QStringLiteral("frmPrint_Form_Load"));
    }
}

void frmPrint::setReportDefaults(bool reset)
{
    vsp->setPreviewPage(1);
    // The first character separates columns and the second ends a row. AddFGLine reads the same
    // pair back from vsp, so a report line splits in the export as it does on the page.
    vsp->setTableSeparators(QStringLiteral("#;"));
    vsp->setTableBorder(7);
    vsp->setTableCellPaddingX(120);
    vsp->setTableCellPaddingY(70);
    vsp->setPageBorder(false);
    vsp->setMarginTop(1200);
    vsp->setMarginBottom(1000);
    vsp->setFontName(kReportFont);
    vsp->setFontSize(10);
    vsp->setZoomMode(ReportEngine::zmPageWidth);
    // Form_Load passes false for a fresh control. ResetPage passes true, since the report before
    // it may have left bold or another alignment switched on.
    if (reset) {
        vsp->setFontBold(false);
        vsp->setTextAlign(ReportEngine::taLeft);
    }
}

void frmPrint::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    const int top = form::px(kToolbarHeight);
    vsFrame->setGeometry(0, 0, width(), top);
    // elaMin gets its new size before vsp, whose size is derived from it: a panel 800 pixels wide
    // gives a preview of 796, with a rim of 2 on each side. The lower bound of 0 covers a window
    // shorter than the toolbar.
    elaMin->setGeometry(0, top, width(), std::max(0, height() - top));
    vsp->setGeometry(2, 2, std::max(0, elaMin->width() - 4), std::max(0, elaMin->height() - 4));
}

// --- the export lines ------------------------------------------------------------------------

void frmPrint::ResetPage(const QVariant& pvFGCols)
{
    try {
        setReportDefaults(true);
        fgList->setClipSeparators(vsp->TableSeparators());
        // A missing or null count means that the report offers no export: the buttons hide, yet
        // the grid keeps 100 columns so that AddFGLine can go on recording. A negative count
        // becomes 0.
        const bool withCols = pvFGCols.isValid() && !pvFGCols.isNull();
        // Dropping to no rows discards the lines of the previous report, which would otherwise be
        // exported ahead of the new ones.
        fgList->setRows(0);
        fgList->setCols(withCols ? std::max(0, pvFGCols.toInt()) : 100);
        cmdSaveDoc->setVisible(withCols);
        cmdSaveXLS->setVisible(withCols);
    } catch (...) {
        ErrorLog(QStringLiteral("frmPrint_ResetPage"));
    }
}

void frmPrint::AddFGLine(const QString& pvLine)
{
    try {
        const QString separators = vsp->TableSeparators();
        fgList->setClipSeparators(separators);
        const QChar rowEnd = separators.at(1);
        QString line = pvLine;
        // Just one row mark is removed, and only at the end. With "#;" the line "A#B;" gives the
        // cells "A" and "B"; a ";" further inside stays part of its cell.
        if (!line.isEmpty() && line.endsWith(rowEnd))
            line.chop(1);
        const QStringList cells = line.split(separators.at(0));
        // The old row count is the index of the new row. An empty line adds a row too, so blank
        // report lines appear in the export.
        const int row = fgList->Rows();
        fgList->setRows(row + 1);
        // Cells beyond the grid's column count are dropped: with two columns, "A#B#C" records only
        // "A" and "B".
        for (int c = 0; c < fgList->Cols() && c < cells.size(); ++c)
            fgList->setTextMatrix(row, c, cells[c]);
    } catch (...) {
        ErrorReport(QStringLiteral("frmPrint_AddFGLine"));
    }
}

QList<QStringList> frmPrint::exportRows() const
{
    return gridRows(*fgList, false);
}

QString frmPrint::defaultExportName() const
{
    // An unset fvHeader converts to an empty text, and the program's name then stands in for the
    // title.
    const QString header = fvHeader.toString();
    if (!header.isEmpty())
        return header;
    return programName() + QStringLiteral("報表輸出");
}

void frmPrint::writeCommaText(const QString& path) const
{
    QString text;
    for (const QStringList& cells : exportRows()) {
        QStringList fields;
        for (const QString& cell : cells)
            fields << commaTextField(cell);
        // Every row ends in CR LF, the last one included. The text is complete before
        // writeAnsiText is called, so a failure while collecting rows leaves the target file
        // untouched.
        text += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    writeAnsiText(path, text);
}

QString frmPrint::askSavePath(const QString& filter)
{
    const QString name = defaultExportName();
    if (saveDialogHook())
        return saveDialogHook()(this, filter, name);
    return qtSaveDialog(this, filter, name);
}

void frmPrint::cmdSaveDoc_Click()
{
    try {
        QString path = askSavePath(kCsvFilter);
        // Without a folder in the path the dialog counts as cancelled, and nothing is written or
        // reported.
        if (!chosenPath(path))
            return;
        path = withExtension(path, QStringLiteral(".csv"));
        writeCommaText(path);
    } catch (...) {
        ErrorReport(QStringLiteral("frmPrint_cmdSaveDoc_Click"));
    }
}

void frmPrint::cmdSaveXLS_Click()
{
    try {
        QString path = askSavePath(kXlsxFilter);
        if (!chosenPath(path))
            return;
        path = withExtension(path, QStringLiteral(".xlsx"));
        const QString native = nativePath(path);
        const QString templ = resolvePath(AppPath() + QStringLiteral("/Report.xlsx"));
        // With a template the rows go into a copy of it, so its own contents are kept; without one
        // Save2XLS builds a plain workbook.
        if (QFileInfo(templ).isFile()) {
            // QFile::copy refuses to overwrite, so an existing target has to be removed first.
            if (QFile::exists(native) && !QFile::remove(native))
                throw Error(QStringLiteral("無法刪除檔案:") + path, 75);
            if (!QFile::copy(templ, native))
                throw Error(QStringLiteral("無法複製範本:") + templ, 75);
            // The copy takes over the template's permissions. A read-only template would give a
            // read-only copy, which Save2SampleXLS turns away, so the owner's read and write
            // rights are added.
            QFile::setPermissions(native, QFile::permissions(native) | QFile::WriteOwner | QFile::ReadOwner);
            Save2SampleXLS(fgList, path);
        } else {
            Save2XLS(fgList, path);
        }
        // qtSaveDialog opens in the current folder, so this makes the next save start from the
        // program's folder.
        QDir::setCurrent(resolvePath(AppPath()));
    } catch (...) {
        ErrorReport(QStringLiteral("frmPrint_cmdSaveXLS_Click"));
    }
}

void frmPrint::Save2XLS(FlexGrid* pFG, const QString& psFileName)
{
    try {
        const QString native = nativePath(psFileName);
        // The result is not needed here: a file that could not be removed still exists at the
        // check below, which shows the message and stops.
        if (QFile::exists(native))
            QFile::remove(native);
        sys().processEvents();
        const QFileInfo info(native);
        if (QFile::exists(native) || !QFileInfo(info.absolutePath()).isDir() ||
            !QFileInfo(info.absolutePath()).isWritable()) {
            showCannotOpen(psFileName);
            return;
        }
        QList<QStringList> rows;
        QStringList names;
        // The heading row has one name per column, so three columns give F0, F1 and F2. It becomes
        // the first row of the sheet, above the data.
        for (int c = 0; c < pFG->Cols(); ++c)
            names << QStringLiteral("F%1").arg(c);
        rows << names;
        rows << gridRows(*pFG, true);
        xlsx::writeWorkbook(psFileName, kSheetName, rows);
    } catch (...) {
        ErrorReport(QStringLiteral("frmVSPBlank_Save2XLS"));
    }
}

void frmPrint::Save2SampleXLS(FlexGrid* pFG, const QString& psFileName)
{
    try {
        sys().processEvents();
        const QFileInfo info(resolvePath(psFileName));
        // Unlike Save2XLS this needs the workbook to be there already, as cmdSaveXLS_Click
        // arranges by copying the template. No row of column names is added.
        if (!info.isFile() || !info.isReadable() || !info.isWritable()) {
            showCannotOpen(psFileName);
            return;
        }
        xlsx::appendRows(psFileName, kSheetName, gridRows(*pFG, true));
    } catch (...) {
        ErrorReport(QStringLiteral("frmVSPBlank_Save2XLS"));
    }
}

void frmPrint::SaveCSV(const QVariant& pvPath, const QVariant& pvFileName)
{
    try {
        const QString folder = pvPath.toString();
        // A missing folder ends the call silently, as does an empty name below; no message is
        // shown and no file is written.
        if (folder.isEmpty() || !DirExists(folder))
            return;
        // fvHeader is used only when pvFileName is missing or null. A name passed as "" does not
        // fall back to it, and nothing is saved.
        const QString name =
            pvFileName.isValid() && !pvFileName.isNull() ? pvFileName.toString() : fvHeader.toString();
        if (name.isEmpty())
            return;
        writeCommaText(AddSep(folder, QStringLiteral("\\")) + name + QStringLiteral(".CSV"));
    } catch (...) {
        ErrorReport(QStringLiteral("frmPrint_SaveCSV"));
    }
}

// --- documents -------------------------------------------------------------------------------

void frmPrint::PrintTXT(QWidget* pTxtCtrl, const QVariant& pvPaperType)
{
    try {
        QString text;
        // These widget classes share no common way to read their text, so each is tried in turn.
        // Any other widget, or a null pointer, ends in the exception, which is reported below
        // before a document is started.
        if (auto* line = qobject_cast<QLineEdit*>(pTxtCtrl))
            text = line->text();
        else if (auto* edit = qobject_cast<QTextEdit*>(pTxtCtrl))
            text = edit->toPlainText();
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(pTxtCtrl))
            text = plain->toPlainText();
        else
            throw Error(QStringLiteral("Object required"), 424);
        // Orientation, margins and font size are set before StartDoc, so the document is laid out
        // with them from its first page.
        vsp->setOrientation(pvPaperType.toString() == QLatin1String("Landscape") ? ReportEngine::orLandscape
                                                                                 : ReportEngine::orPortrait);
        vsp->setMarginLeft(1200);
        vsp->setMarginRight(1200);
        vsp->setFontSize(9);
        vsp->StartDoc();
        vsp->Text(text);
        vsp->EndDoc();
        show();
    } catch (...) {
        ErrorReport(QStringLiteral("PrintTXT"));
    }
}

void frmPrint::vsp_EndDoc()
{
    // Holds the number of the page whose overlay is open, or 0 when none is. The catch block uses
    // it to close an overlay that an exception left open.
    int overlay = 0;
    try {
        const int n = vsp->PageCount();
        const QString printed =
            QStringLiteral("列印時間: ") + locale::generalDate(QDateTime::currentDateTime());
        // The frame is drawn after the document has ended because the footer needs the total: the
        // second of five pages reads "頁次:2/5".
        for (int i = 1; i <= n; ++i) {
            vsp->StartOverlay(i);
            overlay = i;
            vsp->setFontName(kReportFont);

            vsp->setFontSize(12);
            vsp->setFontBold(false);
            vsp->setCurrentY(400);
            vsp->setTextAlign(ReportEngine::taCenter);
            vsp->Text(gCustName);

            vsp->setFontSize(15);
            vsp->setFontBold(true);
            vsp->setCurrentY(700);
            vsp->setCurrentX(vsp->MarginLeft());
            vsp->setTextAlign(ReportEngine::taCenter);
            vsp->Text(fvHeader.toString());

            vsp->setFontSize(8);
            // With the default top margin of 1200 this is 900, below the title's start at 700 and
            // above the report's body.
            vsp->setCurrentY(vsp->MarginTop() - 300);
            vsp->setTextAlign(ReportEngine::taRight);
            vsp->Text(printed);

            // The footer starts inside the bottom margin: with the default of 1000 it stands 850
            // units above the lower edge of the page.
            vsp->setCurrentY(vsp->PageHeight() - vsp->MarginBottom() + 150);
            vsp->setCurrentX(vsp->MarginLeft());
            vsp->setFontSize(8);
            vsp->setFontBold(true);
            vsp->setTextAlign(ReportEngine::taLeft);
            vsp->Text(QStringLiteral("程式編號:") + fvProgID.toString());
            vsp->setTextAlign(ReportEngine::taCenter);
            vsp->Text(gCustName);
            vsp->setTextAlign(ReportEngine::taRight);
            vsp->Text(QStringLiteral("頁次:%1/%2").arg(i).arg(n));

            // Each pixel counts as 15 page units. The built-in emblem of 48 pixels is therefore
            // 720 units wide and runs from 800 to 1520 across and from 500 to 1220 down; a larger
            // logo file takes up more room.
            const double w = m_logo.width() * 15.0;
            const double h = m_logo.height() * 15.0;
            vsp->DrawPicture(m_logo, 800, 500, 800 + w, 500 + h);
            vsp->EndOverlay();
            overlay = 0;
        }
    } catch (...) {
        if (overlay)
            vsp->EndOverlay();
        ErrorReport(QStringLiteral("frmPrint_vsp_EndDoc"));
    }
}

// --- toolbar ---------------------------------------------------------------------------------

void frmPrint::cmdFirst_Click()
{
    try {
        vsp->setPreviewPage(1);
    } catch (...) {
        ErrorBox(QStringLiteral("cmdFirst_Click"));
    }
}

void frmPrint::cmdPrevious_Click()
{
    try {
        if (vsp->PreviewPage() > 1)
            vsp->setPreviewPage(vsp->PreviewPage() - 1);
    } catch (...) {
        ErrorBox(QStringLiteral("cmdPrevious_Click"));
    }
}

void frmPrint::cmdNext_Click()
{
    try {
        // With no pages the count is 0 and the test fails, so an empty preview is left alone.
        if (vsp->PreviewPage() < vsp->PageCount())
            vsp->setPreviewPage(vsp->PreviewPage() + 1);
    } catch (...) {
        ErrorBox(QStringLiteral("cmdNext_Click"));
    }
}

void frmPrint::cmdLast_Click()
{
    try {
        vsp->setPreviewPage(vsp->PageCount());
    } catch (...) {
        ErrorBox(QStringLiteral("cmdLast_Click"));
    }
}

void frmPrint::cmdPrint_Click()
{
    try {
        // The guard lives inside the try block, so when PrintDoc throws, the button and pointer
        // are restored before the error box appears.
        PrintingGuard guard(this, cmdPrint);
        vsp->PrintDoc();
    } catch (...) {
        ErrorBox(QStringLiteral("cmdPrint_Click"));
    }
}

void frmPrint::cmdPrintPage_Click()
{
    try {
        const int page = vsp->PreviewPage();
        // A preview page below 1 means there is nothing to print. Otherwise the same number serves
        // as first and last page.
        if (page >= 1)
            vsp->PrintDoc(page, page);
    } catch (...) {
        ErrorReport(QStringLiteral("cmdPrintPage_Click"));
    }
}

void frmPrint::cmdSetupPrinter_Click()
{
    try {
        // Without pages the printer dialog is not even opened. Accepting it prints the whole
        // document at once, not just the page in view.
        if (vsp->PageCount() == 0)
            return;
        if (vsp->PrintDialog())
            vsp->PrintDoc();
    } catch (...) {
        ErrorReport(QStringLiteral("cmdSetupPrinter_Click"));
    }
}

void frmPrint::cmdExit_Click()
{
    try {
        // Hiding a QDialog also ends its exec() loop, so a caller waiting there continues while
        // the window and its document stay in memory.
        hide();
    } catch (...) {
    }
}

void frmPrint::vsFrame_Click()
{
    try {
        // Clicking the toolbar's background switches between page width and 100 percent. The way
        // back relies on setZoom leaving the mode at zmPercentage.
        if (vsp->ZoomMode() == ReportEngine::zmPercentage)
            vsp->setZoomMode(ReportEngine::zmPageWidth);
        else
            vsp->setZoom(100);
    } catch (...) {
    }
}

void frmPrint::CheckSysPrinter()
{
    try {
        static const QStringList notA4 = {
            QStringLiteral("CPrinter"), QStringLiteral("P1"),  QStringLiteral("P2"),  QStringLiteral("P3"),
            QStringLiteral("P4"),       QStringLiteral("P5"),  QStringLiteral("P6"),  QStringLiteral("P7"),
            QStringLiteral("PK"),       QStringLiteral("PB"),  QStringLiteral("PL1"), QStringLiteral("PL2"),
            QStringLiteral("PL3"),      QStringLiteral("PL4"), QStringLiteral("PL5"), QStringLiteral("PL6"),
            QStringLiteral("PL7")};
        const QString name = vsp->Device();
        // The whole name must match, case included: "P1" brings up the warning, while "p1" or
        // "P10" does not.
        if (!notA4.contains(name, Qt::CaseSensitive))
            return;
        gMsg = QStringLiteral("系統預設印表機好像設錯了") + QStringLiteral("\r\n") + name +
               QStringLiteral(":不是A4印表機");
        frmSure::instance().SHOWMSG(gMsg, QStringLiteral("訊息視窗"), QStringLiteral("N"), nullptr,
                                    QStringLiteral("確定"), QStringLiteral("取消"), false);
    } catch (...) {
        ErrorReport(QStringLiteral("CheckSysPrinter"));
    }
}

} // namespace zel
