#pragma once
// The query dialog of the program table window: the programs of one system (or of all). The
// system code is typed or picked from the systems table; leaving the box shows the system's name,
// or "無此系統代號!!" for a code the systems table does not know. SetQuery unloads the dialog, so
// every use starts with empty boxes.
#include "dialogs/FormInstance.h"
#include "dialogs/QueryDialog.h"

class QLabel;
class QLineEdit;

namespace zel {

class fmQueryProg : public QueryDialog
{
    Q_OBJECT
public:
    static fmQueryProg& instance() { return FormInstance<fmQueryProg>::get(); }

    fmQueryProg();
    ~fmQueryProg() override;

    // Shows the dialog until it is left; true when the user confirmed: pvWhere receives the WHERE
    // text (" Where  1 = 1 " and the condition) and pvRecCount the number of matching rows of
    // pvQueryTable. False (both untouched) when the dialog was cancelled. The dialog is unloaded.
    bool SetQuery(const QString& pvQueryTable, QString& pvWhere, long& pvRecCount);

    QLabel* lblHeading = nullptr;
    QLineEdit* txtAPID = nullptr;
    QPushButton* cmdSelAPID = nullptr;
    QLineEdit* txtAPName = nullptr;

protected:
    QString Conditions() override;

private:
    void cmdSelAPID_Click();
    void txtAPID_Validate(bool* Cancel);
};

} // namespace zel
