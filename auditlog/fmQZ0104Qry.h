#pragma once
// The query dialog of the audit-log browser: a period (first and last day, in the display date
// format, with the date check of the record boxes), the beginning of a user ID and a program ID
// (a double-click lists the program IDs of the log to pick from). The dialog stays loaded and
// hidden between uses for the rest of the program's run, so each query opens with the entries
// of the one before.
//
//     QString where; long count = 0;
//     if (fmQZ0104Qry::instance().SetQuery(QStringLiteral("xxAPLOG"), where, count))
//         gSQL = QStringLiteral("SELECT * FROM xxAPLOG ") + where + QStringLiteral(" Order By RNo ");
#include "dialogs/FormInstance.h"
#include "dialogs/QueryDialog.h"

class QLineEdit;

namespace zel {

class fmQZ0104Qry : public QueryDialog
{
    Q_OBJECT
public:
    static fmQZ0104Qry& instance() { return FormInstance<fmQZ0104Qry>::get(); }

    fmQZ0104Qry();
    ~fmQZ0104Qry() override;

    // Shows the dialog until it is left; true when the user confirmed: pvWhere receives the WHERE
    // text (" Where  1 = 1 " and the conditions) and pvRecCount the number of matching rows of
    // pvQueryTable (at least 1). False (both untouched) when the dialog was cancelled in any way.
    bool SetQuery(const QString& pvQueryTable, QString& pvWhere, long& pvRecCount);

    QLineEdit* txtDateB = nullptr;
    QLineEdit* txtDateE = nullptr;
    QLineEdit* txtUserID = nullptr;
    QLineEdit* txtProgID = nullptr;

protected:
    QString Conditions() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void txtProgID_DblClick();
};

} // namespace zel
