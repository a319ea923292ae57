#pragma once
// Customer point totals of the module bmZELIO (kept apart from the module's database utilities):
// CalCustPoint recomputes every customer's point balance, spending since the last settlement and
// spending of all time from the headquarters ledger VIPPointI and bills OCHECK, into a grid.
#include <QVariant>

namespace zel {

class FlexGrid;
class StatusPanel;

// Fills the grid (row 0 the heading, one row per customer of CUST in CustNo order) with the columns
// RNo, CustNo, CustName, settlement date, point balance, spending since the settlement, spending of
// all time (bills under the customer's old numbers included). Rate: spending per point, read as a
// number from its text (negative counts as 0; 0 earns nothing from bills). Mode 0 earns from the
// total of the bills, 1 bill by bill, any other value earns nothing and counts no spending since the
// settlement. The status panel shows the progress. Writes nothing to the database. False when
// CUST is empty or a step failed (reported as "bmZELIO_CalCustPoint").
bool CalCustPoint(FlexGrid* grid, const QVariant& rate, const QVariant& mode, StatusPanel* status);

} // namespace zel
