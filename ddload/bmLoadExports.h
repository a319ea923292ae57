#pragma once
// Exports of the load window: the customer file and the two ticket files written as table text
// files into exchange folders, and the clearing of one store-day of the daily sales summary.
// The window's methods forward to these; every one works on gCnn (and gStoreCnn for the store
// side of ClearDSales) with the dialect values set for gCnn.
#include <QDate>
#include <QString>

namespace zel {

class StatusPanel;

// Writes "Cust.txt" (CUST's ten fixed columns and the columns of the parameter CustLayout) into
// the customer export folder `custDir` (the text of txtCustFile); shows the outcome on `elaMsg`.
// True once the file is in place.
bool ExportCustData(const QString& custDir, StatusPanel* elaMsg);

// Writes "TK_C.txt", every TK_C row, into `dir` (which must exist). `msg` is set to "" first and
// to the failure text. True when the file was written.
bool ExportTK_C(const QString& dir, QString& msg);

// Writes "TK" + day as YYYYMMDD + ".txt", the TK_I rows written or changed on the day and the day
// before, into `dir` (created when missing). `msg` is set only when the folder cannot be made.
// True when the file was written.
bool ExportTK_I(const QDate& day, const QString& dir, QString& msg);

// Deletes the DSales rows of the store-day on the headquarters connection (in headquarters
// mode) and on the store connection gStoreCnn. True after both deletes.
bool ClearDSales(const QString& StoreID, const QDate& OPDate);

} // namespace zel
