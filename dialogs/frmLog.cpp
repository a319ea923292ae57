/*
 * Keeps a running log in a three-column grid and lets the user clear, print or save it. AddFGLog
 * appends whether or not the window is shown, and starts the grid afresh when it is full. Row 0
 * holds the headings throughout, so emptying the log means setting the row count to 1. Leaving
 * hides the window, and its lines stay for the next ShowForm.
 */
#include "dialogs/frmLog.h"

#include "dialogs/FormGeometry.h"
#include "dialogs/frmPrint.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "platform/FlexGrid.h"
#include "platform/ReportEngine.h"
#include "platform/WinPath.h"

#include <QDateTime>
#include <QFileDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>

namespace zel {

namespace {

// Compared with Rows(), which counts the heading too.
constexpr int kMaxRows = 1000;

QString nowText()
{
    return valueText(QDateTime::currentDateTime());
}

} // namespace

frmLog::frmLog()
{
    using namespace form;
    setObjectName(QStringLiteral("frmLog"));
    setWindowTitle(QStringLiteral("frmLOG"));
    setFixedDialog(this, 9000, 6480 - kWindowFrameTwips);

    const auto button = [this](const char* name, const QString& caption, int left) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        b->setFont(makeFont(QStringLiteral("新細明體"), 12));
        place(b, left, 60, 1215, 495);
        return b;
    };
    cmdSave = button("cmdSave", QStringLiteral("存檔"), 60);
    cmdClear = button("cmdClear", QStringLiteral("清除"), 1335);
    cmdPrint = button("cmdPrint", QStringLiteral("列印"), 2610);
    // Set against the right edge: 9000 less a margin of 60 and the width of 1215 gives 7725.
    cmdExit = button("cmdExit", QStringLiteral("離開"), 9000 - 60 - 1215);
    fgLog = new FlexGrid(this);
    fgLog->setObjectName(QStringLiteral("fgLog"));
    place(fgLog, 60, 615, 9000 - 120, 6480 - kWindowFrameTwips - 615 - 60);
    fgLog->setGridSelectionMode(FlexGrid::SelectionByRow);

    connect(cmdSave, &QPushButton::clicked, this, &frmLog::cmdSave_Click);
    connect(cmdClear, &QPushButton::clicked, this, &frmLog::cmdClear_Click);
    connect(cmdPrint, &QPushButton::clicked, this, &frmLog::cmdPrint_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmLog::cmdExit_Click);
    // Needs fgLog, so it follows the creation of the controls.
    Form_Load();
}

void frmLog::Form_Load()
{
    try {
        // The three columns must exist before SetHeader writes into them.
        fgLog->setCols(3);
        SetHeader(QStringLiteral("時間"), QStringLiteral("記錄別"), QStringLiteral("訊息"));
        fgLog->setRows(1);
        fgLog->setColWidth(0, 2700);
        fgLog->setColWidth(1, 1500);
        fgLog->setColWidth(2, 4400);
    } catch (...) {
        ErrorReport(QStringLiteral("frmLog_Form_Load"));
    }
}

void frmLog::SetHeader(const QString& pvCol1, const QString& pvCol2, const QString& pvCol3)
{
    // Errors are caught here, so a failed heading does not stop the rest of Form_Load.
    try {
        fgLog->setTextMatrix(0, 0, pvCol1);
        fgLog->setTextMatrix(0, 1, pvCol2);
        fgLog->setTextMatrix(0, 2, pvCol3);
    } catch (...) {
        ErrorReport(QStringLiteral("frmLog_SetHeader"));
    }
}

void frmLog::AddFGLog(const QString& pvMsgType, const QString& pvMsg)
{
    try {
        // With the heading and 1000 lines Rows() is 1001, so the next call empties the grid. It
        // then holds the heading, the auto-clear line and the new message, 3 rows in all.
        if (fgLog->Rows() > kMaxRows) {
            fgLog->setRows(1);
            fgLog->AddItem(nowText() + QStringLiteral("\t自動清除\t超過1000行"));
        }
        // Tabs separate the cells, in the order of the headings: time, kind, message.
        fgLog->AddItem(nowText() + QLatin1Char('\t') + pvMsgType + QLatin1Char('\t') + pvMsg);
        const int last = fgLog->Rows() - 1;
        fgLog->setRow(last);
        fgLog->setTopRow(last);
    } catch (...) {
        ErrorReport(QStringLiteral("frmLog_AddFGLog"));
    }
}

void frmLog::ShowForm()
{
    try {
        // show() alone does not bring a window forward that is already open behind others, hence
        // the two calls after it.
        show();
        raise();
        activateWindow();
        // The grid scrolls to the current line once it has its size.
        fgLog->setTopRow(fgLog->Rows() - 1);
        FlashCtrl(fgLog);
    } catch (...) {
        ErrorReport(QStringLiteral("frmLog_ShowForm"));
    }
}

void frmLog::cmdClear_Click()
{
    try {
        // Keeps the heading row, including texts set through SetHeader.
        fgLog->setRows(1);
    } catch (...) {
        ErrorReport(QStringLiteral("frmLog_cmdClear_Click"));
    }
}

void frmLog::cmdExit_Click()
{
    hide();
}

void frmLog::cmdPrint_Click()
{
    try {
        frmPrint& report = frmPrint::instance();
        report.fvHeader = QStringLiteral("LOG列印");
        report.fvProgID = programName();
        // The document is finished before exec() opens the report window, so the user sees the
        // complete log. The grid is rendered as it stands at this moment; lines added later are
        // not in it.
        report.vsp->StartDoc();
        report.vsp->RenderControl(fgLog);
        report.vsp->EndDoc();
        report.exec();
    } catch (...) {
        ErrorReport(QStringLiteral("frmLog_cmdPrint_Click"));
    }
}

void frmLog::cmdSave_Click()
{
    try {
        QFileDialog dialog(this, QStringLiteral("存檔"), programDir());
        dialog.setObjectName(QStringLiteral("CommonDialog1"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setNameFilters({QStringLiteral("文字檔 (*.txt)"), QStringLiteral("所有檔案 (*)")});
        dialog.selectFile(QStringLiteral("Log") + programName() + QStringLiteral(".txt"));
        // Points to a local object, so it is set back to null after exec() and also in the catch
        // block, before the dialog goes out of scope.
        CommonDialog1 = &dialog;
        QPointer<frmLog> self(this);
        const bool accepted = dialog.exec() == QDialog::Accepted;
        if (!self)
            return;
        CommonDialog1 = nullptr;
        const QStringList files = dialog.selectedFiles();
        // The suggested name may still be listed after a cancel, so the result of exec() has to be
        // tested as well as the file list.
        if (!accepted || files.isEmpty() || files.first().isEmpty())
            return;
        // The format is the same whichever name filter or extension the user chose.
        fgLog->SaveGrid(files.first(), FlexGrid::FileCommaText);
    } catch (...) {
        CommonDialog1 = nullptr;
        ErrorReport(QStringLiteral("frmLog_cmdSave_Click"));
    }
}

// Esc presses the clear button (the window's cancel button); the window stays open.
void frmLog::keyPressEvent(QKeyEvent* event)
{
    // QDialog would take Esc as a rejection and hide the log, so the key is accepted here and not
    // passed on. Going through click() runs the same slot as the mouse. Esc with a modifier key
    // goes to QDialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cmdClear->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace zel
