#pragma once
// A query dialog over the programs table by pattern: system code, program code and program kind,
// each compared with LIKE (a wildcard only where the user types one). It builds the whole select,
// "Select " + fvFldList + " From " + fvFromTable + the WHERE text, and stays loaded after use, so
// the next use shows the entries of the last one.
#include "dialogs/FormInstance.h"
#include "dialogs/QueryDialog.h"

class QLineEdit;

namespace zel {

class frmProgQuery : public QueryDialog
{
    Q_OBJECT
public:
    static frmProgQuery& instance() { return FormInstance<frmProgQuery>::get(); }

    frmProgQuery();
    ~frmProgQuery() override;

    // Shows the dialog until it is left; true when the user confirmed: pvSQL receives the select
    // of the matching rows followed by fvOrderBy, pvRecCount their number as the database counted
    // it. False (both untouched) when the dialog was cancelled.
    bool SetQuery(QString& pvSQL, QVariant& pvRecCount);

    QString fvFromTable;   // the table queried: "QZ_Prog"
    QString fvFldList;     // the select list: "*"
    long fvCheckMax = 0;   // the row limit: 2000
    QString fvOrderBy;     // appended to the select handed back (a caller's, empty by default)
    QString fvQrySQL;      // the select of the last confirmed OK
    QVariant fvRecCount;   // its count

    QLineEdit* txtAPID = nullptr;
    QLineEdit* txtProgID = nullptr;
    QLineEdit* txtProgType = nullptr;

protected:
    QString Conditions() override;
    QVariant CountRows(const QString& where) override;
    void StoreResult(const QString& where, const QVariant& count) override;
};

} // namespace zel
