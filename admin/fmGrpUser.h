#pragma once
// The groups and operators window: groups added, renamed (their operators and rights with
// them) and deleted (their operators and rights with them); the operators of a group added,
// renamed, moved, deleted, frozen and given passwords; the active operators exported for the
// stores. Every change is written at once to the main connection.
#include "dialogs/FormChrome.h"

#include <QString>
#include <QVariantList>

class QPushButton;

namespace zel {

class FlexGrid;
class IndexTab;
class StatusPanel;

class fmGrpUser : public FormChrome
{
    Q_OBJECT
public:
    // The main menu's entry: the one window, loaded, shown modally with the owner as its owner
    // and unloaded once it closes.
    static void ShowForm(QWidget* owner);

    // Loads the window (its load handler runs here).
    explicit fmGrpUser(QWidget* parent = nullptr);
    ~fmGrpUser() override;

    // The load handler (run by the constructor): header and status bar, then InitForm.
    void Form_Load();
    // Places the window, sets the grids' headers and formats, loads the groups, page 0.
    void InitForm();

    // Operations offered to other code; each is true when its statements ran.
    // Inserts a group (FileDate and UpdDate the server's time); failures through ErrorBox.
    bool AddGrp(const QVariant& GrpID, const QVariant& GrpName);
    // Gives a group another ID in QZ_GRP (with its name), QZ_RIGHT and QZ_USER, as one unit.
    bool UpdGrpID(const QVariant& OldGrpID, const QVariant& NewGrpID, const QVariant& GrpName);
    bool UpdGrp(const QVariant& GrpID, const QVariant& GrpName);
    // A rights row: field 0 the group, field 2 the program, fields 3 to 8 the flags R, A, D, U,
    // Q and P (field 1 is not read); CFlag stays, the system is not compared.
    bool UpdRight(const QVariantList& row);

    // The group the operators page shows (taken at every page change).
    const QString& currentGroup() const { return m_group; }

    // Controls.
    IndexTab* tabPage;
    StatusPanel* elaPage[2];
    FlexGrid* fgGrp;
    FlexGrid* fgUser;
    QPushButton* cmdExportUser;
    QPushButton* cmdAddGrp;
    QPushButton* cmdDelGrp;
    QPushButton* cmdAddUser;
    QPushButton* cmdDelUser;
    QPushButton* cmdResetPwd;
    QPushButton* cmdSetPwd;
    QPushButton* cmdFreeze;
    QPushButton* cmdUnFreeze;

public slots:
    void reject() override;

private slots:
    void tabPage_Switch(int OldTab, int NewTab, bool* Cancel);
    void tabPage_Scroll();
    void cmdAddGrp_Click();
    void cmdDelGrp_Click();
    void cmdExportUser_Click();
    void cmdAddUser_Click();
    void cmdDelUser_Click();
    void cmdFreeze_Click();
    void cmdUnFreeze_Click();
    void cmdResetPwd_Click();
    void cmdSetPwd_Click();
    void cmdExit_Click();
    void fgGrp_KeyPress(int* KeyAscii);
    void fgUser_KeyPress(int* KeyAscii);
    void fgGrp_BeforeEdit(int Row, int Col, bool* Cancel);
    void fgUser_BeforeEdit(int Row, int Col, bool* Cancel);
    void fgGrp_ValidateEdit(int Row, int Col, bool* Cancel);
    void fgUser_ValidateEdit(int Row, int Col, bool* Cancel);

private:
    void status(const QString& text);
    // The current group's operators, in the order given (" Order by ...").
    void loadUsers(const QString& order);
    // The record number of the operators grid's current row; empty (and the hint shown) when
    // there is no operator there.
    QString currentUserRNo();
    // One statement on the current operator's row: "Update QZ_User Set <assignment>, UpdDate".
    // False (after the hint) when there is no operator there.
    bool updateCurrentUser(const QString& assignment, QString* rno);

    QString m_group;
};

} // namespace zel
