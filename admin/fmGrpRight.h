#pragma once
// The group rights window: for one operator group and one registered system, the group's
// QZ_RIGHT row of every program of the system, with presets, a reset of the whole system,
// removal, and the flags cycled one by one with the Space key. Every change is written at once
// to the main connection.
#include "dialogs/FormChrome.h"

#include <QString>

class QPushButton;

namespace zel {

class FlexGrid;
class IndexTab;
class StatusPanel;

class fmGrpRight : public FormChrome
{
    Q_OBJECT
public:
    // The main menu's entry: the one window, loaded, shown modally with the owner as its owner
    // and unloaded once it closes.
    static void ShowForm(QWidget* owner);

    // Loads the window (its load handler runs here).
    explicit fmGrpRight(QWidget* parent = nullptr);
    ~fmGrpRight() override;

    // The load handler (run by the constructor): header and status bar, page 0, the lists of systems and
    // groups.
    void Form_Load();
    // Places the window, sets the grids' headers and loads the systems and the groups.
    void InitForm();
    // Writes the rights grid's current row back to QZ_RIGHT: an update of the group's row, or,
    // for a program without one, an insert whose number and group the row then shows.
    void UpdateRight();

    // The system and the group (upper-cased) that the rights page works on.
    const QString& currentAPID() const { return m_APID; }
    const QString& currentGrpID() const { return m_GrpID; }

    // Controls.
    IndexTab* tabPage;
    StatusPanel* elaPage[3];
    FlexGrid* fgAP;
    FlexGrid* fgGrp;
    FlexGrid* fgRight;
    QPushButton* cmdSetRight;
    QPushButton* cmdDelRight;
    QPushButton* cmdSetEdit;
    QPushButton* cmdSetRun;

public slots:
    void reject() override;

private slots:
    void tabPage_Switch(int OldTab, int NewTab, bool* Cancel);
    void cmdSetEdit_Click();
    void cmdSetRun_Click();
    void cmdSetRight_Click();
    void cmdDelRight_Click();
    void cmdExit_Click();
    void fgRight_KeyPress(int* KeyAscii);
    void fgGrp_KeyPress(int* KeyAscii);

private:
    // The rights of the current group on the current system, one row per program.
    QString rightsSql() const;
    void loadRights();
    // Writes the preset flags (run, add, delete, update, query, print, check) to the current row.
    void applyPreset(const QStringList& flags, const QString& procName);
    void moveDown();
    void status(const QString& text);

    QString m_APID;
    QString m_GrpID;
};

} // namespace zel
