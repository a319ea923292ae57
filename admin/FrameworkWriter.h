#pragma once
// The statement builder shared by the record writers of the framework tables (fdQZ_*): every
// table has RNo, its data columns, FileDate and UpdDate, and every writer builds its INSERT or
// UPDATE the same way from a list of data columns and their kinds.
#include "foundation/Record.h"
#include "platform/AdoConnection.h"

#include <QString>
#include <span>

namespace zel::framework {

// How a record field becomes SQL: text through QuotStr, a number read by Val() and written
// bare (a Null field fails), a date through QuotDate (NULL when it is no date), exact text as
// the record gives it (apostrophes doubled, nothing trimmed: enciphered passwords, whose first
// or last character may be a blank; a text holding the character of code 0 fails, since no
// database keeps it).
enum class Kind { Text, Number, Date, Exact };

struct Column
{
    const char* name;
    Kind kind;
};
using Columns = std::span<const Column>;

// "INSERT INTO <table> (  <col>,  ...  FileDate  ) VALUES ( <value>, ... <gNowSQL>) ".
QString insertSql(const QString& table, Columns columns, const Record& record);
// "UPDATE <table> SET  <col> = <value>, ...  FileDate =  FileDate ,  UpdDate = <gNowSQL> WHERE RNo = <n>".
QString updateSql(const QString& table, Columns columns, const Record& record);

// The connection, or zel::Error 91 when there is none.
Connection& connectionOf(const ConnectionPtr& cnn);

// Runs the dialect's identity query on the connection and returns the new identity: the first
// field of the first row as text, read by Val(); a whole number comes back as qlonglong.
QVariant lastIdentity(Connection& cnn);

// Runs the insert and the identity query; stores the identity in the record's RNo. Throws.
void insertRecord(const QString& table, Columns columns, Record& record, const ConnectionPtr& cnn);
// Runs the update. Throws.
void updateRecord(const QString& table, Columns columns, const Record& record, const ConnectionPtr& cnn);

} // namespace zel::framework
