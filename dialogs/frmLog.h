#pragma once
// The main window's running log: a grid of time, kind and message that other code appends to
// whether the window is shown or not, and that the user can show, clear, print and save. One
// shared window, hidden and never destroyed while the program runs; at most 1000 lines.
#include "dialogs/FormInstance.h"

#include <QDialog>

class QFileDialog;
class QPushButton;

namespace zel {

class FlexGrid;

class frmLog : public QDialog
{
    Q_OBJECT
public:
    static frmLog& instance() { return FormInstance<frmLog>::get(); }

    frmLog();

    void SetHeader(const QString& pvCol1, const QString& pvCol2, const QString& pvCol3);
    // Appends one line (now, kind, message) and scrolls to it; above 1000 lines the grid is
    // cleared first, leaving an auto-clear line.
    void AddFGLog(const QString& pvMsgType, const QString& pvMsg);
    // Shows the window without waiting and flashes the grid.
    void ShowForm();

    // Controls.
    QPushButton* cmdSave;
    QPushButton* cmdClear;
    QPushButton* cmdPrint;
    QPushButton* cmdExit;
    FlexGrid* fgLog;
    // The save dialog, created for each save.
    QFileDialog* CommonDialog1 = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private slots:
    void cmdClear_Click();
    void cmdExit_Click();
    void cmdPrint_Click();
    void cmdSave_Click();

private:
    void Form_Load();
};

} // namespace zel
