#pragma once
// Connections, the SQL dialect switch, quoting of literals and the small shared database
// routines. Every routine without a connection argument runs on gCnn.
#include "foundation/Globals.h"

#include <QString>
#include <QVariant>

namespace zel {

bool ConnectADO(const QString& connStr, ConnectionPtr& cnn, const QVariant& commandTimeout = QVariant());
// Lets go of the program's connections on its way out: gCnn and the shared recordset, and every
// connection still open anywhere (store connections, the copies that forms and the aggregation
// keep, the message catalogue's) closed. Every way out of both programs calls it before the
// program ends, so that no connection goes after Qt SQL's own state.
void ReleaseConnections();
// A null connection means gCnn. A given dbKey replaces the key derived from the connection.
void SetDBType(const ConnectionPtr& cnn = nullptr, const QString& dbKey = QString());
QVariant QuotVar(const QVariant& value);
QString QuotStr(const QVariant& value);
QString QuotDate(const QVariant& value, const QString& provider = QString());
// A typed text as part of a LIKE pattern that matches the text itself: each "%", "_", "[" and
// the escape character "\" gets the escape character in front, so that no typed character acts
// as a wildcard. The pattern's literal is followed by kLikeEscape, which names the escape
// character in a form that PostgreSQL, SQLite and SQL Server read alike.
QString LikeText(const QString& text);
inline const QString kLikeEscape = QStringLiteral(" ESCAPE '\\' ");
bool getParamValue(const QString& paramID, QString& value);
// The condition by which getParamValue finds a parameter row of xxPARAM (" WHERE ..."): on
// PostgreSQL the key without regard to case, elsewhere as the database compares texts.
QString ParamIDCondition(const QString& paramID);
// A comparison of an ID column that the system treats without regard to case (group and user
// IDs) with a value: "<column> <op> <literal>", with upper() on both sides on PostgreSQL, which
// compares texts with their case (the other databases of the system do not).
QString IDCompare(const QString& column, const QVariant& value, const QString& op = QStringLiteral("="));
long GetRecCount(const QString& sql);
long GetNextRNo(const QString& table);
// The table name must be a plain name; record numbers below 1 delete nothing.
bool DelByRNo(const QString& table, long long rno);
bool UpdUserPwd(const QString& newPwd, const QVariant& userID);
// The columns of the audit row that WriteAPLog writes with a remark, and one row's values as the
// literals it writes in their order (FileDate last, the current-time expression), for a caller
// that writes many rows at once.
QStringList APLogColumns();
QStringList APLogValues(const QVariant& progID, const QVariant& actionID, const QVariant& logMsg, const QVariant& remark);
void WriteAPLog(const QVariant& progID, const QVariant& actionID, const QVariant& logMsg,
                const QVariant& remark = QVariant());

// The text of a value that may be written into SQL as a name: letters, digits and "_", plus
// the characters of `extra`. Throws zel::Error naming `what` otherwise.
QString checkedSqlName(const QString& name, const QString& what, const QString& extra = QString());

// The platform's Trim(): the text without leading and trailing spaces (tabs and line breaks stay).
QString trimSpaces(const QString& s);

// The text of a value as the platform's CStr() gives it: null gives the empty text, True/False,
// numbers with 15 significant digits (a single-precision one with 7), dates "YYYY/MM/DD",
// "hh:mm:ss" or both (the time left out at midnight).
QString valueText(const QVariant& value);

// The dialect key that SetDBType derives from a connection string and a provider name:
// "POSTGRE" when the string holds "PostgreSQL" (any case) after its first character, otherwise
// the first seven characters of the provider in upper case.
QString dialectKey(const QString& connStr, const QString& provider);
// Sets the five dialect values from a key of the dialect table (an unknown key: SQL_DB).
void setDialect(const QString& key);

} // namespace zel
