#pragma once
// What the administration windows (fmGrpRight, fmGrpUser, fmAPMenu) share: the load steps of
// their frame, Enter acting as Tab in their grids, the current data row of a grid, record
// numbers read from cells, the first free generated ID, and the unit of work that makes
// several statements on the main connection stand or fall together.
#include "platform/AdoConnection.h"

#include <QString>
#include <functional>

namespace zel {

class FlexGrid;
class FormChrome;

namespace admin {

// The frame's load steps of an administration window, each ignoring its own failure: the
// header and lblStatus as FormChrome loads them (the main connection's data source as caption
// and tooltip), "V." and the program's version in the status panel, "SYS" in the mode label.
void loadChrome(FormChrome& form);

// Queues a Tab key press for the grid, which moves its cursor to the next cell.
void sendTab(FlexGrid* grid);

// The grid's current row when it is a data row (row 1 or later), else -1.
int dataRow(const FlexGrid* grid);

// The whole number a cell holds, for SQL text: the text read by Val() and cut to an integer.
qlonglong cellNumber(const QString& text);

// The first n, from `from` up, whose generated ID is free: the query that `sqlFor` gives for n
// returns no row. A query that fails (reported by GetRecCount) counts as free.
long firstFree(long from, const std::function<QString(long)>& sqlFor);

// A transaction on the main connection that is rolled back unless committed: statements run
// through it, and a failure or an early way out leaves the database as it was.
class Transaction
{
public:
    Transaction();
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    Connection& cnn() { return *m_cnn; }
    void execute(const QString& sql) { m_cnn->Execute(sql); }
    void commit();
    // Rolls back now; errors of the rollback are ignored.
    void rollback() noexcept;

private:
    ConnectionPtr m_cnn;
    bool m_open = false;
};

} // namespace admin
} // namespace zel
