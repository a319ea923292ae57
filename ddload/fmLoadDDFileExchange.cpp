// The loader window's exchange work: clearing old transactions by date, customer points and
// the customer, ticket and load-log exports.
#include "ddload/fmLoadDDFile.h"

#include "ddload/bmLoadExports.h"
#include "ddload/bmWebCust.h"

#include <QDate>
#include <QLineEdit>

namespace zel {

void fmLoadDDFile::cmdEXEC_Click() {}
void fmLoadDDFile::cmdCalPoint_Click() {}
void fmLoadDDFile::cmdExecPoint_Click() {}
void fmLoadDDFile::cmdExportCust_Click() {}
void fmLoadDDFile::cmdExportTK_C_Click() {}
void fmLoadDDFile::cmdExportTK_I_Click() {}
void fmLoadDDFile::cmdExportTXT_Click() {}

bool fmLoadDDFile::ExportCustData()
{
    return zel::ExportCustData(txtCustFile ? txtCustFile->text() : QString(), elaMsg);
}

bool fmLoadDDFile::ExportTK_C(const QString& dir, QString& msg) { return zel::ExportTK_C(dir, msg); }

bool fmLoadDDFile::ExportTK_I(const QDate& day, const QString& dir, QString& msg)
{
    return zel::ExportTK_I(day, dir, msg);
}

bool fmLoadDDFile::LoadWebCustData(const QString& dir) { return zel::LoadWebCustData(dir, elaMsg); }

} // namespace zel
