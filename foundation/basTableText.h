#pragma once
// Table text files: a whole table as ANSI text, line 1 the column names joined by ",", every
// further line one row of SQL literals joined by "," ('text' with apostrophes doubled, dates as
// 'YYYY/MM/DD hh:mm:ss' or NULL, numbers bare). SaveRST2CSV writes one from any result set,
// LoadTextToDB loads one into a table of any database.
#include "foundation/Globals.h"
#include "foundation/SqlLiteral.h"
#include "platform/Error.h"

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
    // Every value exactly as stored, so that a load gives it back unchanged (a dump of tables
    // that must come back as they were): a null of any type as NULL, a text with nothing
    // trimmed and its line breaks as they stand (the loader reads a text that runs over a line
    // end as one value). A text that the ANSI code page cannot hold fails the file. Otherwise
    // the values are SaveRST2CSV's (texts trimmed, a null text '', a null number 0).
    bool exactValues = false;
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

// A TABLECSV file: table sections one after the other, each the marker line "TABLECSV_" + the
// table's name, the line of its column names joined by ",", and its rows in the table text form
// (as SaveRST2CSV writes them); lines of its own (a FILEDATE_ line) may come before the first
// section. The file is written under a temporary name in the target's folder, made at the first
// line written, and renamed over the target by commit(): a store that fetches it never gets half
// a file, and a file given up (discard(), a failure, the object destroyed uncommitted) leaves the
// target as it was and no temporary file. Failures throw zel::Error.
class TableCsvFile
{
public:
    explicit TableCsvFile(const QString& targetPath);
    ~TableCsvFile();
    TableCsvFile(const TableCsvFile&) = delete;
    TableCsvFile& operator=(const TableCsvFile&) = delete;

    void writeLine(const QString& line);
    // The section of the result set's rows from its current record to its end, under the column
    // names given (one per field, spelt as the readers expect them, whatever case the database
    // reports). False, with nothing written, when the result set is at its end. A value that
    // holds a comma or a line break cannot be written: TableCsvValueError.
    bool writeSection(const QString& table, const QStringList& columns, Recordset& rs);
    // Whether a section has been written.
    bool hasSections() const;
    // Puts the file in place: true; false, with nothing touched, when no line was written.
    bool commit();
    void discard();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// A value that a TABLECSV file cannot hold (a comma or a line break in a text). Its description
// names the table, the column and the row's first value: "資料含逗號或換行:MENUITEM.ItemName(TypeNo=100)".
class TableCsvValueError : public Error
{
public:
    TableCsvValueError(const QString& table, const QString& column, const QString& firstColumn,
                       const QString& firstValue);
    const QString& table() const { return m_table; }
    const QString& column() const { return m_column; }
    const QString& firstValue() const { return m_firstValue; }

private:
    QString m_table;
    QString m_column;
    QString m_firstValue;
};

// Inserts every data line of the file into the table on the connection, in file order; count
// receives the number of data lines when all went in. Every value must be one SQL literal
// (NULL, TRUE, FALSE, a number or a text in apostrophes), the table and the column names plain
// names of the target table; the first line that breaks this, or that the database refuses,
// ends the load: it is reported under "LoadTextToDB" with its line number, the rows before it
// stay, count keeps its value and the result is False.
//
// PostgreSQL loads stream through COPY while the file is read, a COPY for every many thousand
// lines (a refused one is done again: the lines before the refused line in one COPY, the rest
// line by line); SQLite loads go through one prepared statement, each row bound from its line
// and written as the line is read, many thousand rows to a transaction.
// Without a transaction of the caller each batch stands on its own, inside one every batch runs
// under a savepoint and the caller's transaction is never committed. gSQL holds the INSERT
// statement of the last line loaded, or of the line that failed.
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

// True when the server reads each value from its text (by the input function of its column's
// type, as COPY reads it) exactly as the INSERT statement would read the literal: a bare number
// only into a numeric column, TRUE/FALSE only into a boolean one, one value for each of the ADO
// types of the columns given.
bool readsAsStatementValues(const SqlValueList& values, const QVector<int>& columnTypes);

// The bulk insert behind LoadTextToDB, for readers of other file formats: rows of checked
// literals into the given columns of one table, in the order added. PostgreSQL through COPY,
// SQLite through one prepared statement, others one statement per row; with a transaction of
// the caller open, every batch runs under a savepoint. add() may send a batch;
// flush() sends the rest. A refused row throws (its line number put in front of the
// description, failedLine() gives it); the rows before it are in. The table and column names
// must have been checked by the caller (plain names of the target table). With failFast, for a
// caller that rolls its whole transaction back after any failure, PostgreSQL batches run
// without savepoints and a refused row leaves the transaction aborted. columnTypes, when the
// caller knows them, are the ADO data types of the columns in their order (on PostgreSQL this
// saves asking the server for them).
class StatementGather;
class TableTextBatch
{
public:
    TableTextBatch(Connection& cnn, const QString& table, const QStringList& columns, const QString& source,
                   bool failFast = false, const QVector<int>& columnTypes = {},
                   StatementGather* gather = nullptr);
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
    // A row was added (whatever became of it since).
    bool hasRows() const;
    // With failFast on PostgreSQL the rows stream: a COPY opens at the first row and each row is
    // put as it is added (libpq hands the server every few kilobytes), so the server takes them
    // while the caller reads on; the COPY ends at send() (left on its way), finish(), a row that
    // must go as a statement, or after many rows. Then add() may use the connection at any call
    // (addSends() says when the next one may). Given a gather (failFast only), a batch holds its
    // first rows: when send() comes before they are many, they go into the gather as one INSERT
    // instead of a COPY round trip of their own (sendGathers() says whether it will), and their
    // outcome is the gather's. Off (setStreaming(false), for batches that share one connection
    // with each other), rows go in batches that complete at finish().
    void setStreaming(bool on);
    bool sendGathers() const;
    // While earlierBusy says that the server still takes a COPY that another batch of the same
    // connection left on its way (see stillTaking()), this batch holds its rows instead of
    // opening its own COPY with the first few, up to some thousands: they go at once when the
    // connection is free.
    void holdWhile(std::function<bool()> earlierBusy);
    // A COPY of this batch left on its way that the server has not finished yet.
    bool stillTaking();
    // The rows are all still held: nothing of the batch has used the connection yet, so that it
    // may wait for its turn while other batches of the connection go first.
    bool holdsAll() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Statements for one PostgreSQL connection inside a transaction, gathered into one request in
// place of a round trip each (the rows of small sections, a caller's own inserts). The request
// goes with the next COPY of a TableTextBatch that shares the gather, or by send(), and runs
// under a savepoint: when the server refuses any of it, the connection goes back to the
// savepoint and every part is done again its own plain way, in order, so that what is refused
// is told exactly as without gathering (the part that fails throws, and failedLine() gives the
// line it named). Nothing else may use the connection between send() and finish().
class StatementGather
{
public:
    explicit StatementGather(Connection& cnn);
    ~StatementGather();
    StatementGather(const StatementGather&) = delete;
    StatementGather& operator=(const StatementGather&) = delete;
    // One statement, and its work done the plain way: that throws at what the database refuses
    // and sets the line to the one it names.
    void add(const QString& sql, std::function<void(int& failedLine)> plain);
    // Nothing gathered, nothing on its way.
    bool isEmpty() const;
    // Statements gathered that are not on their way yet.
    bool hasUnsent() const;
    // A request sent before is finished first.
    void send();
    void finish();
    // send() and finish().
    void complete();
    int failedLine() const;
    Connection& connection() const { return m_cnn; }

    // For a request that carries the gathered statements ahead of a statement of its own: the
    // text to lead it (the statements are then on their way) and the number of results it
    // gives; then delivered() when they all went in, or refused() (the connection idle).
    QString take(int& results);
    void delivered();
    void refused();

private:
    Connection& m_cnn;
    QStringList m_sql;
    QVector<std::function<void(int&)>> m_plain, m_onTheWay;
    bool m_sent = false;
    int m_failedLine = 0;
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
