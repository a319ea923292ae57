#pragma once
// The maintenance window of the parameter table xxPARAM: the whole table in the list, the
// current row on the record page above it; rows added and changed through ADD_xxPARAM and
// UPD_xxPARAM, deleted by their number. Opened modally from the main menu's entry mnu0101.
#include "dialogs/RecordFormBase.h"

namespace zel {

class fmQZ0101 : public RecordFormBase
{
    Q_OBJECT
public:
    explicit fmQZ0101(QWidget* parent = nullptr);
    ~fmQZ0101() override;

    // The main menu's entry: loads the window, shows it modally over `owner`, unloads it once
    // it has closed.
    static void ShowForm(QWidget* owner);

    QLineEdit* txtParamID = nullptr;
    QLineEdit* txtParamName = nullptr;
    QLineEdit* txtParamValue = nullptr;
    QLineEdit* txtRemark = nullptr;
    QLineEdit* txtFileDate = nullptr;
    QLineEdit* txtUpdDate = nullptr;
};

} // namespace zel
