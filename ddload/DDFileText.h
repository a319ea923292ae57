#pragma once
// The value and name rules of the stores' daily files (TABLECSV files, customer and order
// files) as the loaders of fmLoadDDFile read them.
#include "foundation/SqlLiteral.h"
#include "platform/AdoConnection.h"

#include <QHash>
#include <QSet>
#include <QVector>
#include <memory>
#include <utility>
#include <QString>
#include <QStringList>

namespace zel {

// How a reader turns a "#" field into a text literal.
enum class HashRule {
    FirstChar, // a field whose first character is "#" has every "#" made an apostrophe
    BothEnds   // only a field that begins and ends with "#"
};

// Splits a value line at every "," (no quoting protects a comma), turns an empty field into
// NULL and "#" marks into apostrophes by the rule, and checks that every field is then one SQL
// literal. Throws zel::Error naming the field (1-based) that is none.
SqlValueList splitDDValueLine(const QString& line, HashRule rule);

// The fields of the last line split with it, so that the next line's fields that repeat them
// (the store, the day, a bill's number on each of its items) take the same values again
// instead of being made anew.
struct DDValueLineMemo
{
    QString line;
    HashRule rule = HashRule::FirstChar;
    QVector<QStringView> fields; // each field's text, in `line`
    SqlValueList values;
};

// splitDDValueLine, taking the values of fields that equal those of the memo's line at the
// same place from it; the memo then holds this line.
SqlValueList splitDDValueLine(const QString& line, HashRule rule, DDValueLineMemo& memo);

// A name of letters (of any script), digits and "_".
bool isDDPlainName(QStringView name);

// The columns of a column line: split at every ",", each with one pair of outer quotes removed
// when trimQuotes is set.
QStringList splitDDColumnLine(const QString& line, bool trimQuotes);

// Checks names against the columns that the target table has (letter case ignored); throws
// zel::Error naming the first that is no plain name or that the table lacks.
void checkDDColumns(const QStringList& columns, const QStringList& tableColumns, const QString& table);

// The tables of a database with their columns, read from the catalogue in one query
// (PostgreSQL: the tables of the search path; SQLite: the file's tables), or table by table on
// other databases. Names match without regard to case.
class DDCatalogue
{
public:
    explicit DDCatalogue(Connection& cnn);
    // The catalogues of two connections; on PostgreSQL both queries run side by side.
    static std::pair<std::unique_ptr<DDCatalogue>, std::unique_ptr<DDCatalogue>> readTogether(Connection& a,
                                                                                              Connection& b);
    // The table's columns; empty when the database has no such table.
    QStringList columns(const QString& table);
    // The ADO data types of the given columns of the table, in their order (PostgreSQL only;
    // empty elsewhere, or when the table lacks one of them).
    QVector<int> columnTypes(const QString& table, const QStringList& columns) const;
    // The PostgreSQL names of the base types of the given columns, schema-qualified and without
    // length or precision ("pg_catalog.varchar"), for a cast that the server reads each value of
    // a column by; empty when the table lacks one of them, or one is of another type than the
    // common ones (text, numbers, truth values, dates and times).
    QStringList pgTypeNames(const QString& table, const QStringList& columns) const;

private:
    DDCatalogue(Connection& cnn, bool read);
    void read();
    void add(const QString& table, const QString& column, int type, int oid = 0);
    void addPgRows(const QVector<QStringList>& rows);
    // The entries of a list kept per column of the table (`of`) for the given columns, in their
    // order; empty when the table lacks one of them.
    QVector<int> valuesOf(const QHash<QString, QVector<int>>& of, const QString& table,
                          const QStringList& columns) const;

    Connection& m_cnn;
    bool m_whole = false;
    QHash<QString, QStringList> m_tables; // lower-case name -> columns
    QHash<QString, QVector<int>> m_types; // lower-case name -> ADO types of the columns
    QHash<QString, QVector<int>> m_oids;  // lower-case name -> PostgreSQL types of the columns
    QString m_last;                       // the table of the previous row read
    QSet<QString> m_done;                 // tables of an earlier schema of the search path
};

// The store transaction tables that a store-day file loads, and how the day clearing finds a
// store-day's rows in each: by the day of the date column (a row of the store-day is one dated
// from 00:00 of the day up to the next day), in the headquarters limited by the store column,
// in the store database without a store condition unless storeInBoth. A section of any other
// table is not loaded. The names match without regard to case, as the catalogue's do.
struct DDTxnTable
{
    QString name;        // as the day clearing spells it
    QString dateColumn;  // empty: the table has none (its rows are recorded, see DDLoadRow)
    QString storeColumn; // StoreID, or TxnDept for VCardLog
    bool clearHq;        // the day clearing deletes the store-day in the headquarters database
    bool clearStore;     // ... and in the store database
    bool storeInBoth;    // the store column limits the store database's clearing too
    bool merged;         // TK_I: merged ticket by ticket, never cleared
};
const QVector<DDTxnTable>& ddTxnTables();
// The entry of a section's table name (trimmed); nullptr for a table that is not loaded.
const DDTxnTable* ddTxnTable(QStringView name);

// The table, in the headquarters and in every store database, that records the rows a store-day
// file loaded which its day clearing would not find again: rows dated on another day (an item
// entered late for the day before, a card transaction after midnight), rows of another store in
// the headquarters, and the rows of tables without a date column. Columns StoreID, OPDate (the
// file's store-day), TableName (as in ddTxnTables) and RowNo (the row's RNo). A reload of the
// store-day deletes those rows and their records first, and the day clearing of every other
// store-day leaves the recorded rows alone.
inline const QString kDDLoadRowTable = QStringLiteral("DDLoadRow");

// The loader's own tables and indexes, as the creation scripts make them, for a database made
// before they existed: DDLoadRow with its indexes, in the headquarters (hq) and in a store
// database. Each entry names the table or index it makes and holds the statement in the dialect
// of the engine (SQL Server: one batch each), which a second run leaves as it is.
struct LoaderSchemaObject
{
    QString table; // the table the object belongs to
    QString name;  // the table itself, or the index
    bool isIndex;
    QString statement;
};
QVector<LoaderSchemaObject> loaderSchemaObjects(DbKind kind, bool hq);
// Makes those of the connection's objects that its catalogue lacks, each statement on its own,
// outside any transaction (the connection must have none open). A failure goes to the error log
// under procName and the other objects are still made; the loader then works as without them.
// True when something was made (the caller reads its catalogue again).
bool upgradeLoaderSchema(Connection& cnn, bool hq, const QString& procName);

// The condition "left(column, n) = key" (key: a quoted text's content, n its length) in a form
// that an index serves, for the ticket audit rows of xxAPLOG: on PostgreSQL and SQLite also a
// range of the key over the indexed expression in byte order (idx_xxAPLOG5 on ProgID and
// left(LogMsg, 200), idx_xxAPLOG6 on Remark, both in the "C" collation; SQLite's on the columns),
// with the exact prefix test kept, so that the rows found are those of the prefix test alone.
// Elsewhere, and for a key the range cannot hold, the prefix test alone. column is "LogMsg" or
// "Remark" (the columns those indexes hold).
QString auditPrefixCondition(DbKind kind, const QString& column, const QString& key);
// The range part alone (empty where there is none): a condition that every row of the prefix
// meets, for a look-up whose own condition already implies the prefix.
QString auditPrefixRange(DbKind kind, const QString& column, const QString& key);

// Loads a menu file, a file of TABLECSV sections, into the connection. Each section's marker
// names its table, a plain name of a table the database holds; the table is emptied, then the
// section's value lines go in under its column line (plain names of that table's columns), every
// value one SQL literal ("#" marks by HashRule::FirstChar) and as many values as columns. An empty
// column line ends the file there; a section without value lines, a value line before the first
// marker or a marker on the last line fails. The whole file is one transaction of its own when
// the connection has none open, rolled back on a failure, so every table stays as it was; inside
// a transaction of the caller the rows go in under savepoints, and the caller commits or rolls
// back. The window system gets its turn every few hundred lines. source names the file in the
// messages of refused rows (empty: the path). Throws zel::Error or zel::DbError naming the line.
void loadMenuSections(Connection& cnn, const QString& path, const QString& source = QString());

// The store ID of a daily file name: the text after the first "_" (not counting one in the
// first position) up to ".txt", both found without regard to case; empty when missing.
QString ddStoreIdOf(const QString& fileName);

} // namespace zel
