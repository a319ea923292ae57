#pragma once
// The month-end clearings of the main window: rows older than a chosen day go from the
// headquarters' daily summary tables and bills (on gCnn), or from nine transaction tables of
// every store's own database (on gStoreCnn, store by store). Both ask for the day through the
// calendar, confirm, write audit rows and report their progress on the main window's status
// panel. The main window runs them from its menu handlers.
#include <QDate>
#include <QString>

namespace zel {

class StatusPanel;

// The day offered as the cut-off: the first day of the month three months before the month of
// `today`.
QDate defaultCutoff(const QDate& today);

// The headquarters run ("ZEL資料庫清檔作業"); its errors are reported as
// "frmMenu_mnuClearZELData_Click".
void ClearZELData(StatusPanel* elaMsg, const QDate& today = QDate::currentDate());
// The store run ("分店資料庫清檔作業"); its errors are reported as
// "frmMenu_mnuClearDataByMonth_Click".
void ClearDataByMonth(StatusPanel* elaMsg, const QDate& today = QDate::currentDate());

} // namespace zel
