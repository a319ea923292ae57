#pragma once
// The statement builder and runner shared by the record writers of the headquarters tables
// (bmZELTable, fdSTORE, fdVIPPointI, fdCUST, fdMATORDER, fdSalesDetail).
//
// An insert names every data column of its list and FileDate, and gives each column its field's
// literal by the column's kind (text through QuotStr, a number read by Val() and written bare, a
// date through QuotDate) and FileDate the dialect's current-time expression. Values are always
// inline literals; no column is left out because its field is empty.
//
// On a connection with a transaction open, the statements of one writer run under a savepoint
// of their own, so a failed insert leaves the caller's transaction usable (PostgreSQL aborts a
// transaction at its first failed statement otherwise); the savepoint is rolled back on failure.
#include "foundation/Record.h"
#include "platform/AdoConnection.h"

#include <QString>
#include <QStringList>
#include <span>

namespace zel::hqwriter {

enum class Kind { Text, Number, Date };

struct Column
{
    const char* name;
    Kind kind;
    // The column's text in the column list when it is not " <name>, ".
    const char* listText = nullptr;
};
using Columns = std::span<const Column>;

// A record with these fields, all Empty.
Record emptyRecord(std::initializer_list<const char*> fields);
Record emptyRecord(const QStringList& fields);

// The field's literal by the column's kind. A field the record does not have throws zel::Error
// 3265; a Null in a number column throws zel::Error 94.
QString literal(const Column& column, const Record& record);
// The same, looking first at the field at *index (a record of the same layout as the last one
// given), which it sets to the field's index.
QString literal(const Column& column, const Record& record, int* index);

// opening + " <col>, " ... + " FileDate " + " ) VALUES ( " + "<literal>, " ... + gNowSQL + ") ".
QString insertSql(const QString& opening, Columns columns, const Record& record);
// "UPDATE <table> SET " + " <col> = <literal>, " ... + " FileDate =  FileDate , " +
// " UpdDate =  " + gNowSQL + " WHERE RNo = " + the record's RNo as a number.
QString updateSql(const QString& table, Columns columns, const Record& record);

// The connection, or zel::Error 91 when there is none.
Connection& connection(const ConnectionPtr& cnn);

// Runs the dialect's identity query and returns its first field of the first row, read by
// Val() (Null or empty gives 0); a whole number comes back as qlonglong.
QVariant lastIdentity(Connection& cnn);

// Runs an already built insert and the identity query (under a savepoint inside a transaction)
// and stores the identity in the record's RNo. Throws; RNo is then unchanged.
void runInsert(const QString& sql, Record& record, const ConnectionPtr& cnn);
// Runs an already built statement without identity query (under a savepoint inside a
// transaction). Throws.
void runStatement(const QString& sql, const ConnectionPtr& cnn);

} // namespace zel::hqwriter
