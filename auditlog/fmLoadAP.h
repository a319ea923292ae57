#pragma once
// The menu registry transfer: the eight framework tables dumped to a folder of table text files
// (one file per table, for all systems or for the one chosen in the outline of systems and
// menus), loaded back from such a folder (all files in the fixed order, or the one chosen), and
// one system's menu definition cleared. Each table's load and each clear is one transaction on
// the main connection, so a failure leaves the table as it was; the dumps write every value as
// stored into files that only their owner can read (they hold the enciphered passwords), each
// renamed into place once whole. One window per program, shown modally over the main window.
#include "dialogs/FormChrome.h"

#include <QString>
#include <QStringList>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace zel {

class FlexGrid;
class IndexTab;
class StatusPanel;

class fmLoadAP : public FormChrome
{
    Q_OBJECT
public:
    // Loads the window, shows it modally over `owner` and unloads it once it is closed.
    static void ShowForm(QWidget* owner);

    explicit fmLoadAP(QWidget* parent = nullptr);
    ~fmLoadAP() override;

    // The registry tables in the order in which every operation walks them (the list's rows).
    static const QStringList& registryTables();
    // True for the tables that a load empties before it inserts (the others are appended to).
    static bool isReplacedTable(const QString& table);

    // Builds the outline of systems and their menus.
    void InitMENU();
    // True while a dump, load or clear runs.
    bool isRunning() const { return m_running; }

    enum ListColumn { colTable = 0, colStatus = 1, colInfo = 2, colDate = 3 };

    // ---- controls ----
    IndexTab* tabPage = nullptr;
    StatusPanel* elapage[2] = {nullptr, nullptr};
    QLabel* Label5 = nullptr;
    QLineEdit* txtDir = nullptr;
    QPushButton* cmdSelectDir = nullptr;
    QPushButton* cmdLoadFile = nullptr;
    QPushButton* cmdEXEC = nullptr;
    FlexGrid* fgList = nullptr;
    FlexGrid* fgMenu = nullptr;
    QPushButton* cmdDumpToFile = nullptr;
    QPushButton* cmdClear = nullptr;
    QPushButton* cmdDumpAll = nullptr;
    QMenu* pupFGMenu = nullptr;
    QAction* mnuFGReset = nullptr;

public slots:
    void cmdSelectDir_Click();
    void cmdDumpAll_Click();
    void cmdDumpToFile_Click();
    void cmdEXEC_Click();
    void cmdLoadFile_Click();
    void cmdClear_Click();
    void fgList_AfterRowColChange(int oldRow, int oldCol, int newRow, int newCol);
    void fgList_DblClick();
    void fgList_MouseDown(int button, int shift, double x, double y);
    void mnuFGReset_Click();
    void tabPage_Switch(int oldTab, int newTab, bool* cancel);
    void elaMsg_Click();
    void cmdExit_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Form_Load();
    void InitForm();
    // The table's file in the folder: folder + "\" + table + ".TXT".
    static QString tableFile(const QString& folder, const QString& table);
    // The two folder checks of a dump; the folder, or empty after its message.
    QString dumpFolder();
    // One dump run: every table's query (empty: not dumped, with that outcome) written to its
    // file; the outcome marks on the rows.
    void dumpTables(const QString& folder, const QStringList& queries, const QString& notDumped,
                    const QString& messagePrefix, const QString& messageSuffix);
    // Loads the table's file in one transaction (emptied first when it is a replaced table);
    // false after a failure, with the table as it was and the reason reported or shown. A
    // replaced table's file without rows is refused before anything is emptied; a QZ_APSYS
    // file that names a system already registered, or one system twice, is refused.
    bool loadTable(const QString& folder, const QString& table, long& count);
    // The commands, the tabs and the exit while a run goes on.
    void setRunning(bool running);
    // The system ID of the outline's current row; empty with *chosen false when no row is chosen.
    QString chosenSystem(bool* chosen) const;

    bool m_running = false;
    bool m_systemExists = false; // the last load refused systems that are registered already
};

} // namespace zel
