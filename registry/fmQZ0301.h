#pragma once
// The maintenance window of the systems table QZ_APSYS: the record page and the list on the two
// pages of a tab control, cmdBrowse toggling them; rows added and changed through ADD_QZ_APSYS
// and UPD_QZ_APSYS, deleted by their number. A system's database password is never shown: the
// list, the record page and the printed list show "******" for a stored password and nothing
// for none, and the window never writes it (an add stores an empty one, an update leaves it).
// Opened modally from the main menu's entry mnu0301.
#include "dialogs/RecordFormBase.h"

namespace zel {

class fmQZ0301 : public RecordFormBase
{
    Q_OBJECT
public:
    explicit fmQZ0301(QWidget* parent = nullptr);
    ~fmQZ0301() override;

    // The main menu's entry: loads the window, shows it modally over `owner`, unloads it once
    // it has closed.
    static void ShowForm(QWidget* owner);

    // What the window shows for a stored password.
    static const QString kPasswordMask;

    QLineEdit* txtAPID = nullptr;
    QLineEdit* txtAPName = nullptr;
    QLineEdit* txtDBServer = nullptr;
    QLineEdit* txtDBName = nullptr;
    QLineEdit* txtADOCntStr = nullptr;
    QLineEdit* txtDBPWD = nullptr;
    QLineEdit* txtServerPath = nullptr;
    QLineEdit* txtClientPath = nullptr;
    QLineEdit* txtClientEXEPath = nullptr;
    QLineEdit* txtRemark = nullptr;
    QLineEdit* txtFileDate = nullptr;
    QLineEdit* txtUpdDate = nullptr;

protected:
    void InitForm() override;
    void EnableEdit(bool flag) override;
    void SetButtons(const QString& mode) override;
    Record PageRecord() const override;

private:
    void tabPage_Switch(int OldTab, int NewTab, bool* Cancel);
};

} // namespace zel
