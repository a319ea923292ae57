#pragma once
// Connections, the SQL dialect switch, quoting of literals and the small shared database
// routines. Every routine without a connection argument runs on gCnn.
#include "foundation/Globals.h"

#include <QString>
#include <QVariant>

namespace zel {

bool ConnectADO(const QString& connStr, ConnectionPtr& cnn, const QVariant& commandTimeout = QVariant());
// A null connection means gCnn.
void SetDBType(const ConnectionPtr& cnn = nullptr, const QString& dbKey = QString());
QVariant QuotVar(const QVariant& value);
QString QuotStr(const QVariant& value);
QString QuotDate(const QVariant& value, const QString& provider = QString());
bool getParamValue(const QString& paramID, QString& value);
long GetRecCount(const QString& sql);
long GetNextRNo(const QString& table);
bool DelByRNo(const QString& table, long long rno);
bool UpdUserPwd(const QString& newPwd, const QVariant& userID);
void WriteAPLog(const QVariant& progID, const QVariant& actionID, const QVariant& logMsg,
                const QVariant& remark = QVariant());

// The text of a value that may be written into SQL as a name: letters, digits and "_", plus
// the characters of `extra`. Throws zel::Error naming `what` otherwise.
QString checkedSqlName(const QString& name, const QString& what, const QString& extra = QString());
// Masks the password values of a logged connection string or statement.
QString maskSecrets(const QString& text);

} // namespace zel
