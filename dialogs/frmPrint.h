#pragma once
// The report window: preview, printing and the comma-text and spreadsheet exports of every
// report of the headquarters program. A caller builds the document on the public preview
// control `vsp`, ends it (the window then lays its page frame over every page) and shows the
// window modally; the exit button only hides the window, so its state stays for the next
// caller. One shared instance serves most callers (instance()); a caller may construct one of
// its own and delete it afterwards.
#include "dialogs/FormInstance.h"

#include <QDialog>
#include <QImage>
#include <QVariant>
#include <functional>

class QLabel;
class QPushButton;
class QToolButton;

namespace zel {

class FlexGrid;
class ReportEngine;
class StatusPanel;

class frmPrint : public QDialog
{
    Q_OBJECT
public:
    static frmPrint& instance() { return FormInstance<frmPrint>::get(); }
    static bool isLoaded() { return FormInstance<frmPrint>::isLoaded(); }

    // The save dialog of both exports: owner, filter in the platform's form
    // ("csv檔案(*.csv)|*.csv|所有檔案|*.*|") and the proposed file name. Returns the chosen path,
    // or an empty text (or the bare proposed name) when the user cancelled.
    using SaveFileDialog =
        std::function<QString(QWidget* owner, const QString& filter, const QString& fileName)>;
    // Replaces the save dialog (tests); an empty function restores the window system's one.
    static void setSaveFileDialog(SaveFileDialog dialog);

    // The load handler: caption, logo and the report defaults.
    frmPrint();
    ~frmPrint() override;

    // The report title (every page; the default export name) and the program code of the footer.
    QVariant fvHeader;
    QVariant fvProgID;

    // Report defaults again and the export lines emptied; with a column count the export gets
    // that many columns and the save buttons show, without one 100 columns and they hide.
    void ResetPage(const QVariant& pvFGCols = QVariant());
    // Records one report line as printed as one export row.
    void AddFGLine(const QString& pvLine);
    // A new workbook holding the grid's rows under a row of column names F0, F1, ...
    void Save2XLS(FlexGrid* pFG, const QString& psFileName);
    // The grid's rows appended to the sheet REPORT of a workbook copied from the template.
    void Save2SampleXLS(FlexGrid* pFG, const QString& psFileName);
    // The export lines as comma text into folder pvPath, named pvFileName (or fvHeader) + ".CSV".
    void SaveCSV(const QVariant& pvPath, const QVariant& pvFileName = QVariant());
    // A text box's text as a document, shown without waiting; pvPaperType "Landscape" turns the
    // page.
    void PrintTXT(QWidget* pTxtCtrl, const QVariant& pvPaperType = QVariant());
    // Warns when the current printer bears the name of one of the site's non-A4 printers.
    void CheckSysPrinter();

    // The export lines as they would be written: one list of n cells per recorded line.
    QList<QStringList> exportRows() const;
    // The picture drawn on every page.
    const QImage& logo() const { return m_logo; }

    // Controls.
    StatusPanel* vsFrame;
    QPushButton* cmdSetupPrinter;
    QToolButton* cmdFirst;
    QToolButton* cmdPrevious;
    QToolButton* cmdNext;
    QToolButton* cmdLast;
    QPushButton* cmdSaveXLS;
    QPushButton* cmdSaveDoc;
    QPushButton* cmdPrintPage;
    QPushButton* cmdPrint;
    QPushButton* cmdExit;
    StatusPanel* elaMin;
    ReportEngine* vsp;
    FlexGrid* fgList;
    QLabel* imgLogo;

public slots:
    void cmdPrint_Click();

protected:
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void cmdFirst_Click();
    void cmdPrevious_Click();
    void cmdNext_Click();
    void cmdLast_Click();
    void cmdPrintPage_Click();
    void cmdSetupPrinter_Click();
    void cmdSaveDoc_Click();
    void cmdSaveXLS_Click();
    void cmdExit_Click();
    void vsFrame_Click();
    void vsp_EndDoc();

private:
    void Form_Load();
    // The report defaults of the preview control; `reset` adds bold and alignment.
    void setReportDefaults(bool reset);
    QString defaultExportName() const;
    void writeCommaText(const QString& path) const;
    QString askSavePath(const QString& filter);

    QImage m_logo;
};

} // namespace zel
