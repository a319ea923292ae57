#pragma once
// What the administration windows (fmGrpRight, fmGrpUser, fmAPMenu) share: the load steps of
// their frame, Enter acting as Tab in their grids, the current data row of a grid, record
// numbers read from cells, the first free generated ID, and the unit of work that makes
// several statements on the main connection stand or fall together.
#include "platform/AdoConnection.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>

class QPushButton;
class QWidget;

namespace zel {

class FlexGrid;
class FormChrome;
class IndexTab;
class StatusPanel;

namespace admin {

// The frame's load steps of an administration window, each ignoring its own failure: the
// header and lblStatus as FormChrome loads them (the main connection's data source as caption
// and tooltip), "V." and the program's version in the status panel, "SYS" in the mode label.
void loadChrome(FormChrome& form);

// The controls of the windows' pages: a grid with one fixed header row (and the fixed columns
// given), a button that is never the default, and a page holding its grid above a row of its
// buttons.
// The tab control "tabPage" with one page "elaPage(i)" per caption, the pages put into pages[].
IndexTab* makeTabs(QWidget* parent, const QStringList& captions, StatusPanel** pages);
FlexGrid* makeGrid(const char* name, QWidget* page, int fixedCols = 0);
QPushButton* makeButton(const char* name, const QString& caption, QWidget* page);
void layoutPage(StatusPanel* page, FlexGrid* grid, std::initializer_list<QPushButton*> buttons);
// A grid after a load: every column fitted to its content, and a cursor that stands on a fixed
// column moved to the first scrollable one.
void sizeColumns(FlexGrid* grid);

// Queues a Tab key press for the grid, which moves its cursor to the next cell.
void sendTab(FlexGrid* grid);
// The key press handler's Enter acting as Tab: Enter (13) is swallowed and a Tab queued for the
// grid. True when the key was Enter.
bool enterAsTab(int* keyAscii, FlexGrid* grid);

// The grid's current row when it is a data row (row 1 or later), else -1.
int dataRow(const FlexGrid* grid);

// The grid's current data row with its record number (column 0) in *rno. -1 when there is no
// data row (the hint shown only when hintWithoutRow) or its number is empty (the hint shown in
// the status panel).
int recordRow(FlexGrid* grid, StatusPanel* panel, const QString& hint, QString* rno,
              bool hintWithoutRow = false);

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
