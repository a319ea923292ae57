#pragma once
// Table text files: a whole table as ANSI text, line 1 the column names joined by ",", every
// further line one row of SQL literals joined by "," ('text' with apostrophes doubled, dates as
// 'YYYY/MM/DD hh:mm:ss' or NULL, numbers bare). SaveRST2CSV writes one from any result set,
// LoadTextToDB loads one into a table of any database.
#include "foundation/Globals.h"
#include "foundation/SqlLiteral.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

namespace zel {

class FlexGrid;

// Writes the result set from its current record to its end (a first column RNo is left out),
// replacing the file or appending a block to it. False, with no file touched, when the result
// set is at its end; failures are reported under "SaveRST2CSV".
bool SaveRST2CSV(Recordset& rs, const QString& filePath, bool append = false);

// How saveTableTextInPlace makes its file.
struct TableTextFileOptions
{
    // Readable and writable by its owner only, from the moment it is made (a dump that holds
    // enciphered passwords).
    bool ownerOnly = false;
};

// Writes the table text file that SaveRST2CSV writes, under a temporary name in the target's
// folder, and renames it over the target once every row is in: a reader never sees half a file
// and a failure leaves the old file as it was (and no temporary file). The rows come batch by
// batch, so a large table streams through: nextBatch gives the next result set, null when there
// is none; the header line comes from the first batch, and every batch must have its columns.
// False, with no file touched, when the first batch holds no row; write failures are reported
// under "SaveRST2CSV", a failed rename is logged under that name.
bool saveTableTextInPlace(const std::function<RecordsetPtr()>& nextBatch, const QString& targetPath,
                          const TableTextFileOptions& options = {});
// The same for one result set, from its current record to its end.
bool saveTableTextInPlace(Recordset& rs, const QString& targetPath, const TableTextFileOptions& options = {});

// A query whose rows saveTableTextInPlace writes a batch at a time, for tables of any size: on
// PostgreSQL read through a cursor from the server's text straight into the file's literals (a
// column of a type other than text, integer, number, date and timestamp goes through result
// sets), elsewhere through a RecordsetStream. Making it runs the query and reads the first
// batch (DbError when that fails); the reading ends when it goes: the cursor closed, a
// transaction that it began for the cursor (when the connection had none) rolled back.
class TableTextQuery
{
public:
    TableTextQuery(Connection& cnn, const QString& sql, int batchRows = 5000);
    ~TableTextQuery();
    TableTextQuery(const TableTextQuery&) = delete;
    TableTextQuery& operator=(const TableTextQuery&) = delete;
    // True when the query gave no row.
    bool isEmpty() const;

private:
    friend bool saveTableTextInPlace(TableTextQuery& query, const QString& targetPath,
                                     const TableTextFileOptions& options);
    struct Impl;
    std::unique_ptr<Impl> d;
};
// The file of the query's rows, read from its current batch on (see above); the bytes and the
// failure handling of the other forms.
bool saveTableTextInPlace(TableTextQuery& query, const QString& targetPath,
                          const TableTextFileOptions& options = {});

// Inserts every data line of the file into the table on the connection, in file order; count
// receives the number of data lines when all went in. Every value must be one SQL literal
// (NULL, TRUE, FALSE, a number or a text in apostrophes), the table and the column names plain
// names of the target table; the first line that breaks this, or that the database refuses,
// ends the load: it is reported under "LoadTextToDB" with its line number, the rows before it
// stay, count keeps its value and the result is False.
//
// PostgreSQL loads go through COPY in batches, SQLite loads through one prepared statement per
// batch; without a transaction of the caller each batch stands on its own, inside one every
// batch runs under a savepoint and the caller's transaction is never committed. gSQL holds the
// INSERT statement of the last line loaded, or of the line that failed.
bool LoadTextToDB(const QString& filePath, const QString& table, const ConnectionPtr& cnn, long& count);

// How loadTableTextFile reads a file.
struct TableTextLoadOptions
{
    // A column named RNo (any letter case, at any position) is left out of the load, and so is
    // the value at its position on every line.
    bool skipRNo = false;
    // For a caller that rolls its own transaction back after any failure (see TableTextBatch):
    // a refused line leaves that transaction aborted on PostgreSQL.
    bool failFast = false;
    // Let the window system run as every batch of rows goes to the database (besides once after
    // the column line).
    bool yieldPerBatch = false;
};
// The load behind LoadTextToDB, with its checks and batches, that throws instead of reporting:
// the failing line's number in front of the description (as rethrowForLine puts it). Returns
// the number of data lines.
long loadTableTextFile(const QString& filePath, const QString& table, Connection& cnn,
                       const TableTextLoadOptions& options = {});

// Rethrows the error being handled with "Line <lineNo> of <source>: " in front of its
// description, keeping its kind and number.
[[noreturn]] void rethrowForLine(int lineNo, const QString& source);

// The bulk insert behind LoadTextToDB, for readers of other file formats: rows of checked
// literals into the given columns of one table, in the order added. PostgreSQL through COPY,
// SQLite through one prepared statement per batch, others one statement per row; with a
// transaction of the caller open, every batch runs under a savepoint. add() may send a batch;
// flush() sends the rest. A refused row throws (its line number put in front of the
// description, failedLine() gives it); the rows before it are in. The table and column names
// must have been checked by the caller (plain names of the target table). With failFast, for a
// caller that rolls its whole transaction back after any failure, PostgreSQL batches run
// without savepoints and a refused row leaves the transaction aborted. columnTypes, when the
// caller knows them, are the ADO data types of the columns in their order (on PostgreSQL this
// saves asking the server for them).
class TableTextBatch
{
public:
    TableTextBatch(Connection& cnn, const QString& table, const QStringList& columns, const QString& source,
                   bool failFast = false, const QVector<int>& columnTypes = {});
    ~TableTextBatch();
    TableTextBatch(const TableTextBatch&) = delete;
    TableTextBatch& operator=(const TableTextBatch&) = delete;
    void add(int lineNo, SqlValueList&& values);
    void flush();
    // flush() in two halves, for a caller that works on while the server takes a batch: send()
    // sends the rows gathered so far, finish() waits for the outcome (a refused row throws as
    // in flush()). With failFast on PostgreSQL a COPY stays on its way between them, and until
    // finish() (or the next send() or add() that sends) nothing else may use the connection;
    // everything else completes in send(). add() sends when addSends() is true.
    void send();
    void finish();
    bool addSends() const;
    int failedLine() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The value without one pair of outer quote characters (apostrophe or double quote); two
// apostrophes give the empty text; a value shorter than two characters comes back unchanged.
QVariant TrimQuote(const QVariant& value);
QString TrimQuote(const QString& value);

// Shows a comma-separated list file in the grid: every line one row, split at every comma (no
// quoting), then the first fixedRows rows made fixed. A missing file gives the message
// "File Not Found:" and the path, and False; other failures are reported under "LoadCSV2FG".
bool LoadCSV2FG(const QString& filePath, FlexGrid* grid, int fixedRows);

} // namespace zel
