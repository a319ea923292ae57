/*
 * Fills grids from records, one grid row per record. Three of the loaders run their statement on
 * gCnn through openOnMain, the fourth takes a recordset that is already open; recordLine turns the
 * current record into one line of text, and the row made from it is marked with kLoadedRowMark. A
 * null grid, an absent connection or a failing query is thrown up to the loader's own catch, which
 * reports it and sets the result to false. The closing step stands after the try block, so
 * redrawing comes back on after success and failure alike.
 */
#include "foundation/basADOFG.h"

#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "platform/FlexGrid.h"

#include <QVector>

namespace zel {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

RecordsetPtr openOnMain(const QString& sql)
{
    if (!gCnn)
        throw Error(QStringLiteral("No database connection"), 91);
    return gCnn->OpenRecordset(sql);
}

FlexGrid& checkedGrid(FlexGrid* grid)
{
    if (!grid)
        throw Error(QStringLiteral("No grid"), 91);
    return *grid;
}

bool isDateType(int type)
{
    return type == adDate || type == adDBDate || type == adDBTimeStamp;
}

// Per field: shown in the display date format (date fields other than FileDate and UpdDate).
QVector<bool> displayDateFields(const Recordset& rs)
{
    // The positions match the field indexes of the recordset, so recordLine can look a field up by
    // its own index.
    QVector<bool> display(rs.FieldCount(), false);
    for (int i = 0; i < rs.FieldCount(); ++i) {
        const FieldInfo& f = rs.fieldInfo(i);
        const QString name = f.name.toUpper();
        display[i] =
            isDateType(f.type) && name != QLatin1String("FILEDATE") && name != QLatin1String("UPDDATE");
    }
    return display;
}

// The current record as one grid line: each field's text followed by a tab.
QString recordLine(const Recordset& rs, const QVector<bool>* displayDates = nullptr)
{
    // The tab ends a field, the last one included: the fields "A" and null give "A", tab, tab.
    QString line;
    const int n = rs.FieldCount();
    for (int i = 0; i < n; ++i) {
        const QVariant value = rs.value(i);
        // Without displayDates, as three of the four loaders call this, dates go through valueText
        // like any other value.
        if (displayDates && displayDates->at(i))
            line += DBDateDisp(value);
        else
            line += valueText(value);
        line += QLatin1Char('\t');
    }
    return line;
}

void appendRecord(FlexGrid& grid, const QString& line)
{
    grid.AddItem(line);
    // The mark relies on AddItem without a position adding at the bottom, where the new row is
    // Rows() - 1.
    grid.setRowData(grid.Rows() - 1, kLoadedRowMark);
}

// The end of every full reload: redrawing on and, with 2 rows or more, row 1 current. Nothing
// here may fail the loader any more.
void finishReload(FlexGrid* grid)
{
    runStep(OnError::Ignore, QString(), [grid] {
        if (!grid)
            return;
        grid->setRedraw(true);
        if (grid->Rows() >= 2)
            grid->setRow(1);
    });
}

void redrawOn(FlexGrid* grid)
{
    // The shorter ending of FGLoadRST and FGLoadRow: the current row is left alone, and a null
    // grid, already reported by then, is passed over.
    runStep(OnError::Ignore, QString(), [grid] {
        if (grid)
            grid->setRedraw(true);
    });
}

} // namespace

bool LoadFG(FlexGrid* grid, const QString& pvSQL, bool append)
{
    bool result = false;
    try {
        FlexGrid& fg = checkedGrid(grid);
        // The query is opened before the first change to the grid, so a failing statement leaves
        // its rows, columns and editing mode as they were.
        RecordsetPtr rs = openOnMain(pvSQL);
        fg.setEditable(FlexGrid::EditNone);
        fg.setRedraw(false);
        if (!append)
            fg.setRows(fg.FixedRows());
        // Without records the rows are already cut back, but the column count stays and the result
        // remains false.
        if (!rs->EOF_()) {
            fg.setCols(rs->FieldCount());
            const QVector<bool> displayDates = displayDateFields(*rs);
            for (; !rs->EOF_(); rs->MoveNext())
                appendRecord(fg, recordLine(*rs, &displayDates));
            result = true;
        }
        rs->Close();
    } catch (...) {
        ErrorReport(QStringLiteral("LoadFG") + kCrLf + QStringLiteral("pvSQL:") + pvSQL);
        result = false;
    }
    finishReload(grid);
    return result;
}

bool FGLoad(FlexGrid* grid, const QString& pvSQL, long* count)
{
    bool result = false;
    try {
        FlexGrid& fg = checkedGrid(grid);
        RecordsetPtr rs = openOnMain(pvSQL);
        fg.setRedraw(false);
        fg.setRows(fg.FixedRows());
        if (!rs->EOF_()) {
            fg.setCols(rs->FieldCount());
            long records = 0;
            for (; !rs->EOF_(); rs->MoveNext(), ++records)
                appendRecord(fg, recordLine(*rs));
            // Three records write 4 here; without records the caller's variable keeps its value.
            if (count)
                *count = records + 1;
            result = true;
        }
        rs->Close();
    } catch (...) {
        ErrorReport(QStringLiteral("FGLoad") + kCrLf + QStringLiteral("pvSQL:") + pvSQL);
        result = false;
    }
    finishReload(grid);
    return result;
}

bool FGLoadRST(FlexGrid* grid, Recordset* rs, long* count)
{
    bool result = false;
    try {
        FlexGrid& fg = checkedGrid(grid);
        if (rs && !rs->EOF_()) {
            fg.setEditable(FlexGrid::EditNone);
            fg.setRedraw(false);
            // One row is kept, whatever FixedRows() says, to take the field names below.
            fg.setRows(1);
            fg.setCols(rs->FieldCount());
            for (int i = 0; i < rs->FieldCount(); ++i) {
                fg.setColDataType(i, rs->fieldInfo(i).type);
                fg.setColFormat(i, QString());
                fg.setTextMatrix(0, i, rs->fieldInfo(i).name);
            }
            long records = 0;
            for (; !rs->EOF_(); rs->MoveNext(), ++records)
                appendRecord(fg, recordLine(*rs));
            if (count)
                *count = records;
            result = true;
        }
    } catch (...) {
        ErrorReport(QStringLiteral("FGLoadRST"));
        result = false;
    }
    redrawOn(grid);
    return result;
}

bool FGLoadRow(FlexGrid* grid, const QString& pvSQL, long* count)
{
    bool result = false;
    try {
        FlexGrid& fg = checkedGrid(grid);
        // A fixed row is never replaced: only a current data row is refreshed.
        if (fg.Row() >= 0 && fg.Row() >= fg.FixedRows()) {
            RecordsetPtr rs = openOnMain(pvSQL);
            fg.setRedraw(false);
            if (!rs->EOF_()) {
                // With row 5 current and three records, row 5 goes, the new rows enter at 5, 6 and
                // 7, "at" ends as 8 and row 7 becomes current.
                int at = fg.Row();
                fg.RemoveItem(at);
                long inserted = 0;
                for (; !rs->EOF_(); rs->MoveNext(), ++at, ++inserted) {
                    fg.AddItem(recordLine(*rs), at);
                    fg.setRowData(at, kLoadedRowMark);
                }
                if (count)
                    *count = inserted;
                fg.setRow(at - 1);
                result = true;
            }
            rs->Close();
        }
    } catch (...) {
        ErrorReport(QStringLiteral("basADOFG_FGLoadRow"));
        result = false;
    }
    redrawOn(grid);
    return result;
}

} // namespace zel
