#pragma once
// Spreadsheet files (.xlsx): new workbooks through libxlsxwriter, and rows appended to a sheet of
// an existing workbook (a copied template) by editing that sheet's XML inside the file with
// libzip, so that everything else of the workbook (formats, column widths, merged cells, other
// sheets) stays as it was. Paths are in the stored form (Windows form allowed). Failures throw
// zel::Error.
#include <QList>
#include <QString>
#include <QStringList>

namespace zel::xlsx {

// A cell text that is a plain number in its shortest form ("12", "-3.5", "1234.75"; not "007",
// "1.50", "1e3" or " 1") is written as that number; every other text as text. So a number
// reads back as a number and every text reads back exactly.
bool plainNumber(const QString& text, double* value = nullptr);

// A new workbook at `path` (replacing a file there) with one sheet `sheetName` holding `rows`
// from cell A1 on.
void writeWorkbook(const QString& path, const QString& sheetName, const QList<QStringList>& rows);

// Appends `rows` to the sheet `sheetName` (matched without regard to case) of the workbook at
// `path`, from column A, on the rows below the sheet's last row that holds a value. Empty rows
// that carry only formatting where the new rows go are replaced by them.
void appendRows(const QString& path, const QString& sheetName, const QList<QStringList>& rows);

// The column letters of a 0-based column number (0 "A", 26 "AA").
QString columnName(int col);

} // namespace zel::xlsx
