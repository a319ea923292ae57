#pragma once
// The system menu listing: every registered system in a grid; for the system of the current
// row, its menus and the programs on each, printed on a report window of its own or saved as
// the system listing file, a fixed-column ANSI text file (default Export.txt in the program
// folder) written under a temporary name and renamed into place once whole, and opened with
// the program the shell associates with it. One window per program, shown modally over the
// main window; it writes nothing to the database.
#include "dialogs/FormChrome.h"

#include <QString>
#include <QStringList>

class QAction;
class QFileDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace zel {

class FlexGrid;
class StatusPanel;

class fmQZ0501 : public FormChrome
{
    Q_OBJECT
public:
    // Loads the window, shows it modally over `owner` and unloads it once it is closed.
    static void ShowForm(QWidget* owner);

    explicit fmQZ0501(QWidget* parent = nullptr);
    ~fmQZ0501() override;

    // The lines of the system listing file for the grid's current row (none without a system
    // row), each without its line end. Failures of the queries reach the caller.
    QStringList ListingLines();

    // ---- controls ----
    StatusPanel* elapage[1] = {nullptr};
    FlexGrid* fgList = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdSaveFile = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* txtFile = nullptr;
    StatusPanel* elaSelectFile = nullptr;
    QPushButton* cmdViewFile = nullptr;
    QFileDialog* dlgFile = nullptr;
    QMenu* pupFGMenu = nullptr;
    QAction* mnuFGReset = nullptr;

public slots:
    void cmdPrint_Click();
    void cmdSaveFile_Click();
    void cmdViewFile_Click();
    void elaSelectFile_Click();
    void fgList_MouseDown(int button, int shift, double x, double y);
    void mnuFGReset_Click();
    void elaMsg_Click();
    void cmdExit_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Form_Load();
    void InitForm();

    QString m_chosenFile; // the name last chosen in dlgFile
};

} // namespace zel
