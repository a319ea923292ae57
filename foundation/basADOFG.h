#pragma once
// Grid loaders: a grid filled from a query on gCnn (or from an open recordset), one grid row
// per record. A record becomes one line of text, each field's text followed by a tab (null as
// an empty cell), added in one operation; every added row gets the row data 9. Redrawing is off
// for the whole fill, so the grid publishes the rows with one model reset at the end, and is
// back on at the end on every path. Each loader reports its own errors and then gives false;
// rows added before the error stay. A count is written only when records were read.
#include "foundation/Globals.h"

#include <QString>

namespace zel {

class FlexGrid;

// The row data that the loaders give the rows they add.
constexpr int kLoadedRowMark = 9;

// A full reload, read-only: cut back to the fixed rows (unless `append`), one column per field;
// date fields in the display format (DBDateDisp), apart from fields named FileDate and UpdDate
// (any case), which keep date and time. Row 1 becomes current when the grid has 2 rows or more.
// True when the query gave records. Errors: "LoadFG" CR LF "pvSQL:" and the statement.
bool LoadFG(FlexGrid* grid, const QString& pvSQL, bool append = false);
// A plain full reload (every value in its default text form); editing is left as it is.
// *count = records + 1. Errors: "FGLoad" CR LF "pvSQL:" and the statement.
bool FGLoad(FlexGrid* grid, const QString& pvSQL, long* count = nullptr);
// A reload from an open recordset, from its current position to its end: row 0 gets the field
// names, each column the field's type code as its data type and no format; read-only.
// *count = records. A null recordset or one at its end leaves the grid as it was (false). The
// recordset stays the caller's, at its end; the current row is not set. Errors: "FGLoadRST".
bool FGLoadRST(FlexGrid* grid, Recordset* rs, long* count = nullptr);
// The refresh of the current data row: when the query gives records, the current row is
// replaced by one row per record, the last of them becomes current and *count = rows inserted;
// the column count stays. No current data row, or no records: the grid is left as it was.
// Errors: "basADOFG_FGLoadRow".
bool FGLoadRow(FlexGrid* grid, const QString& pvSQL, long* count = nullptr);

} // namespace zel
