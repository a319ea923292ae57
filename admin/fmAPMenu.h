#pragma once
// The menu registry window: the registered systems, the menus of a system and the items of a
// menu (with the programs they start), each added, edited in its cells and deleted, and a
// system's database password set. Every change is written at once to the main connection; the
// main menu shows it after its next rebuild.
#include "dialogs/FormChrome.h"

#include <QString>

class QPushButton;

namespace zel {

class FlexGrid;
class IndexTab;
class StatusPanel;

class fmAPMenu : public FormChrome
{
    Q_OBJECT
public:
    // The main menu's entry: the one window, loaded, shown modally with the owner as its owner
    // and unloaded once it closes.
    static void ShowForm(QWidget* owner);

    // Loads the window (its load handler runs here).
    explicit fmAPMenu(QWidget* parent = nullptr);
    ~fmAPMenu() override;

    // The load handler (run by the constructor): header and status bar, then InitForm.
    void Form_Load();
    // The grids' set-up, the systems, the first page.
    void InitForm();

    // The selected system (read at every page change) and menu (read when the item page opens).
    QString fvAPID;
    QString fvMenuNo;

    // Controls.
    IndexTab* tabPage;
    StatusPanel* elaPage[3];
    FlexGrid* fgAP;
    FlexGrid* fgMenu;
    FlexGrid* fgMenuItem;
    QPushButton* cmdAddAPSYS;
    QPushButton* cmdDelAPSYS;
    QPushButton* cmdDBPwd;
    QPushButton* cmdAddMenu;
    QPushButton* cmdDelMenu;
    QPushButton* cmdAddMenuItem;
    QPushButton* cmdDelMenuItem;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void tabPage_Switch(int OldTab, int NewTab, bool* Cancel);
    void cmdAddAPSYS_Click();
    void cmdAddMenu_Click();
    void cmdAddMenuItem_Click();
    void cmdDelAPSYS_Click();
    void cmdDelMenu_Click();
    void cmdDelMenuItem_Click();
    void cmdDBPwd_Click();
    void fgAP_ValidateEdit(int Row, int Col, bool* Cancel);
    void fgMenu_ValidateEdit(int Row, int Col, bool* Cancel);
    void fgMenuItem_ValidateEdit(int Row, int Col, bool* Cancel);
    void cmdExit_Click();

private:
    void status(const QString& text);
    void loadSystems();
    void loadMenus();
    void loadItems();
    // Column 6 (the connection string) as wide as the grid less column 0 and a margin.
    void widenConnectionColumn();
    // After an add: the list reloaded, its last row (the new one) current, the focus on it.
    void showAdded(FlexGrid* grid, void (fmAPMenu::*reload)());
    // The three grids' keys: Enter acts as Tab.
    void gridKeyDown(FlexGrid* grid, int* KeyCode, const QString& procName);
    void gridKeyPress(int* KeyAscii);
    // The editor's text upper-cased (typed paths kept as typed), put back into the editor.
    QString newValue(FlexGrid* grid, bool upperCase = true);
};

} // namespace zel
