/*
 * Holds the shared database helpers: opening connections, choosing the SQL dialect, writing values
 * as SQL literals, and small statements on the global connection gCnn. SetDBType picks a row of
 * the dialect table and copies it into globals such as gDBType, gNowSQL and gDateQuote. The
 * quoting, comparison, password and log routines read those globals, so the dialect must be set
 * before they build SQL; ConnectADO does not do it. Most routines that reach the database catch
 * their errors, log or report them and return false or 0, whereas checkedSqlName throws and relies
 * on its caller to catch.
 */
#include "foundation/basADODB.h"

#include "foundation/SqlLiteral.h"
#include "foundation/basBase.h"

#include <QDateTime>

namespace zel {

namespace {

// Text and number of Visual Basic's run-time error 91, used when there is no connection object.
const QString kNoObject = QStringLiteral("Object variable or With block variable not set");
constexpr long kNoObjectNumber = 91;

// Call it inside a try block, as the routines below do, so that a missing connection becomes their
// ordinary failure result.
Connection& mainConnection()
{
    if (!gCnn)
        throw Error(kNoObject, kNoObjectNumber);
    return *gCnn;
}

// A database's message without `secret` and without the excerpt of the failed statement that
// PostgreSQL adds ("LINE 1: ..." and its caret line), which may hold a part of it.
QString withoutSecret(const QString& description, const QString& secret)
{
    QStringList kept;
    bool skipCaret = false;
    for (const QString& line : description.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("LINE "))) {
            skipCaret = true;
            continue;
        }
        if (skipCaret && line.trimmed() == QLatin1String("^"))
            continue;
        skipCaret = false;
        kept.append(line);
    }
    QString out = kept.join(QLatin1Char('\n'));
    // The guard matters because replacing an empty text would put "***" between all the
    // characters.
    if (!secret.isEmpty())
        out.replace(secret, QStringLiteral("***"));
    return out;
}

// Rethrows the error being handled with `secret` cut out of its description.
[[noreturn]] void rethrowWithout(const QString& secret)
{
    // The bare throw needs an exception in progress, so this may be called from a catch handler
    // only; elsewhere it ends the program. Type and number of a DbError or Error are kept, and
    // other exceptions pass through unchanged.
    try {
        throw;
    } catch (const DbError& e) {
        throw DbError(withoutSecret(e.description(), secret), e.number());
    } catch (const Error& e) {
        throw Error(withoutSecret(e.description(), secret), e.number());
    }
}

// One row of SQL fragments per database. dateQuote is the character put around a date, or the word
// "TO_DATE", which QuotDate takes as a sign to write a function call.
struct Dialect
{
    const char* key;
    const char* nowSql;
    const char* dateQuote;
    const char* identitySql;
    const char* dbType;
};

// Keys are the first seven letters of a provider name in capitals. The row with the null key must
// stay last: it ends the search in setDialect and supplies the values for an unknown key.
constexpr Dialect kDialects[] = {
    {"SQLOLED", "getDate()", "'", " SELECT @@IDENTITY AS 'NewRNo' ", "MS_SQL"},
    {"MSDAORA", "SYSDATE", "TO_DATE", " SELECT @@IDENTITY AS 'NewRNo' ", "ORACLE"},
    {"MSDASQL", "now()", "'", " SELECT lastval() AS NewRNo ", "PG_SQL"},
    {"MICROSO", "now()", "#", " SELECT @@IDENTITY AS 'NewRNo' ", "ACCESS"},
    {"POSTGRE", "now()", "'", " SELECT lastval() AS NewRNo ", "PG_SQL"},
    {nullptr, "getDate()", "'", " SELECT @@IDENTITY AS 'NewRNo' ", "SQL_DB"},
};

} // namespace

// Strips the space character alone; tabs and line breaks stay, which trimmed() would remove. A
// text of nothing but spaces becomes empty.
QString trimSpaces(const QString& s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s[b] == QLatin1Char(' '))
        ++b;
    while (e > b && s[e - 1] == QLatin1Char(' '))
        --e;
    return (b == 0 && e == s.size()) ? s : s.mid(b, e - b);
}

// ---- connections and the dialect -----------------------------------------------------------

void ReleaseConnections()
{
    gRS.reset();
    gCnn.reset();
    // The resets drop only the references held by the globals; a connection another holder still
    // shares would outlive them.
    Connection::closeAll();
}

bool ConnectADO(const QString& connStr, ConnectionPtr& cnn, const QVariant& commandTimeout)
{
    try {
        // The caller's pointer is replaced before the connection is opened, so after a failure it
        // refers to the new, unopened object. Judge success by the return value, not by a null
        // test.
        cnn = std::make_shared<Connection>();
        cnn->setConnectionString(connStr);
        cnn->setConnectionTimeout(gConnectTimeout);
        cnn->setCommandTimeout(commandTimeout.isValid() && !commandTimeout.isNull() ? commandTimeout.toInt()
                                                                                    : 0);
        cnn->Open();
        return true;
    } catch (...) {
        // The connection string can carry a password, so it is masked before it is logged.
        ErrorLog(QStringLiteral("ConnectADO:") + Connection::maskPasswords(connStr));
        return false;
    }
}

QString dialectKey(const QString& connStr, const QString& provider)
{
    // The connection string is asked first, because with an ODBC connection the provider does not
    // name the database behind it.
    if (connStr.indexOf(QLatin1String("PostgreSQL"), 0, Qt::CaseInsensitive) > 0)
        return QStringLiteral("POSTGRE");
    // "SQLOLEDB.1" gives "SQLOLED", the form of the table's keys.
    return provider.left(7).toUpper();
}

void setDialect(const QString& key)
{
    const Dialect* d = kDialects;
    // The comparison heeds letter case, so a key must come in capitals; an empty or unknown one
    // stops at the last row.
    while (d->key && key != QLatin1String(d->key))
        ++d;
    gNowSQL = QString::fromLatin1(d->nowSql);
    gLikeChar = QStringLiteral("%");
    gDateQuote = QString::fromLatin1(d->dateQuote);
    gIdentitySQL = QString::fromLatin1(d->identitySql);
    gDBType = QString::fromLatin1(d->dbType);
}

void SetDBType(const ConnectionPtr& cnn, const QString& dbKey)
{
    try {
        // A null cnn falls back to gCnn. A connection is required even when dbKey is given,
        // although dbKey then overrides the key derived from it. On failure the dialect globals
        // keep their former values.
        const ConnectionPtr& c = cnn ? cnn : gCnn;
        if (!c)
            throw Error(kNoObject, kNoObjectNumber);
        QString key = dialectKey(c->ConnectionString(), c->Provider());
        if (!dbKey.isEmpty())
            key = dbKey;
        setDialect(key);
    } catch (...) {
        ErrorReport(QStringLiteral("basADODB_SetDBType"));
    }
}

// ---- quoting -------------------------------------------------------------------------------

QString valueText(const QVariant& value)
{
    // Null becomes an empty text, so QuotStr writes '' for it and not NULL.
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
        return vbNumberText(value.toDouble(), 15);
    case QMetaType::Float:
        // A float is exact to about seven digits: 0.1f with 15 digits would read
        // 0.100000001490116, with 7 it reads 0.1.
        return vbNumberText(value.toFloat(), 7);
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy/MM/dd"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // At exactly midnight the time is left out: 2024/03/05 00:00:00 becomes "2024/03/05".
        if (dt.time() == QTime(0, 0))
            return dt.toString(QStringLiteral("yyyy/MM/dd"));
        return dt.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    }
    default:
        return value.toString();
    }
}

// The variant holds QuotStr's finished literal, apostrophes included, so it must not be quoted
// again.
QVariant QuotVar(const QVariant& value)
{
    return QuotStr(value);
}

// Doubles the apostrophes, strips outer spaces and adds the quotes: " O'Brien " becomes
// 'O''Brien'. A value whose conversion throws is written as ''.
QString QuotStr(const QVariant& value)
{
    QString s;
    try {
        s = valueText(value);
    } catch (...) {
        s.clear();
    }
    if (s.contains(QLatin1Char('\'')))
        s.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + trimSpaces(s) + QLatin1Char('\'');
}

// Puts a backslash before each pattern character, so "50%_a" becomes "50\%\_a". The result is not
// yet a literal and still needs QuotStr. PostgreSQL takes the backslash as escape by default; SQL
// Server needs an ESCAPE clause in the statement.
QString LikeText(const QString& text)
{
    QString out;
    out.reserve(text.size() + 4);
    for (const QChar ch : text) {
        if (ch == u'%' || ch == u'_' || ch == u'[' || ch == u'\\')
            out += u'\\';
        out += ch;
    }
    return out;
}

namespace {

// "yyyy/MM/dd HH:mm:ss", as QDateTime::toString() writes it, by hand for the years 1 to 9999.
QString dateTimeText(const QDateTime& dt)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    // Other years do not fit the four digits written below; an invalid date has year 0 and is left
    // to Qt as well.
    if (d.year() < 1 || d.year() > 9999 || !t.isValid())
        return dt.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    // The buffer starts uninitialized, so the fields and separators must fill all 19 characters:
    // 14 digits and 5 separators.
    QString out(19, Qt::Uninitialized);
    char16_t* p = reinterpret_cast<char16_t*>(out.data());
    // Writes the digits from right to left with leading zeros, then moves p past them: put(7, 2)
    // stores "7" at p[1], "0" at p[0] and advances by 2.
    const auto put = [&p](int n, int width) {
        for (int i = width - 1; i >= 0; --i, n /= 10)
            p[i] = char16_t(u'0' + n % 10);
        p += width;
    };
    put(d.year(), 4);
    *p++ = u'/';
    put(d.month(), 2);
    *p++ = u'/';
    put(d.day(), 2);
    *p++ = u' ';
    put(t.hour(), 2);
    *p++ = u':';
    put(t.minute(), 2);
    *p++ = u':';
    put(t.second(), 2);
    return out;
}

} // namespace

// An invalid date gives the bare word NULL, while an error gives an empty text. The same moment is
// written '2024/03/05 14:07:09' for SQL Server, between "#" for Access and inside TO_DATE(...) for
// Oracle.
QString QuotDate(const QVariant& value, const QString& provider)
{
    try {
        const QDateTime dt = toDateValue(value);
        if (!dt.isValid())
            return QStringLiteral("NULL");
        const QString text = dateTimeText(dt);
        // Must come before the general case, which would otherwise put the word "TO_DATE" around
        // the date as if it were a quote.
        if (gDateQuote == QLatin1String("TO_DATE") || provider == QLatin1String("MSDAORA"))
            return QStringLiteral("TO_DATE('") + text + QStringLiteral("','YYYY/MM/DD HH24:MI:SS')");
        return gDateQuote + text + gDateQuote;
    } catch (...) {
        ErrorReport(QStringLiteral("QuotDate"));
        return QString();
    }
}

// ---- shared database routines --------------------------------------------------------------

QString checkedSqlName(const QString& name, const QString& what, const QString& extra)
{
    // Names cannot go through QuotStr, which makes text literals, so they are checked here before
    // they are joined into a statement. The name is returned unchanged.
    if (!isPlainSqlName(name, extra))
        throw Error(
            QStringLiteral("%1 \"%2\" is not a plain name (letters, digits and \"_\"%3).")
                .arg(what, name,
                     extra.isEmpty() ? QString() : QStringLiteral(" and \"") + extra + QLatin1Char('"')));
    return name;
}

// The result starts with a blank and can follow a table name directly. On PostgreSQL "abc" gives "
// WHERE upper(ParamID) = 'ABC'".
QString ParamIDCondition(const QString& paramID)
{
    // PostgreSQL compares texts with their case; the other databases of the system do not.
    if (gDBType == QLatin1String("PG_SQL"))
        return QStringLiteral(" WHERE upper(ParamID) = ") + QuotStr(paramID.toUpper());
    return QStringLiteral(" WHERE ParamID = ") + QuotStr(paramID);
}

// Only the value is quoted; column and op enter the SQL as they stand and must come from the
// program or be checked beforehand. On PostgreSQL the database raises both sides to capitals:
// upper(UserID) = upper('bob').
QString IDCompare(const QString& column, const QVariant& value, const QString& op)
{
    if (gDBType == QLatin1String("PG_SQL"))
        return QStringLiteral("upper(") + column + QStringLiteral(") ") + op + QStringLiteral(" upper(") +
               QuotStr(value) + QStringLiteral(")");
    return column + QLatin1Char(' ') + op + QLatin1Char(' ') + QuotStr(value);
}

bool getParamValue(const QString& paramID, QString& value)
{
    // Declared outside the try block so that the handler can still close it.
    RecordsetPtr rs;
    try {
        gSQL = QStringLiteral("Select * ") + QStringLiteral(" from xxPARAM") + ParamIDCondition(paramID);
        rs = mainConnection().OpenRecordset(gSQL);
        bool found = false;
        if (!rs->EOF_()) {
            value = rs->value(QStringLiteral("ParamValue")).toString();
            // An empty ParamValue counts as not found, though value has then been overwritten;
            // with no row at all value stays as it was.
            found = !value.isEmpty();
        }
        rs->Close();
        return found;
    } catch (...) {
        ErrorLog(QStringLiteral("getParamValue"));
        if (rs)
            rs->Close();
        return false;
    }
}

// Walks through the whole result and counts rows, so pass the query itself: a SELECT COUNT(*)
// would give 1. A failure also returns 0.
long GetRecCount(const QString& sql)
{
    try {
        RecordsetPtr rs = mainConnection().OpenRecordset(sql);
        long n = 0;
        for (; !rs->EOF_(); rs->MoveNext())
            ++n;
        return n;
    } catch (...) {
        ErrorReport(QStringLiteral("basADODB_GetRecCount"));
        return 0;
    }
}

long GetNextRNo(const QString& table)
{
    try {
        checkedSqlName(table, QStringLiteral("Table name"));
        gSQL = QStringLiteral("Select Max(RNo) + 1 NewRNo From ") + table;
        RecordsetPtr rs = mainConnection().OpenRecordset(gSQL);
        if (rs->EOF_())
            return 0;
        const QVariant v = rs->value(QStringLiteral("NewRNo"));
        // Max over an empty table is NULL, which gives 0 here, the same result as an error; with a
        // highest RNo of 41 it is 42.
        return (v.isValid() && !v.isNull()) ? long(v.toLongLong()) : 0;
    } catch (...) {
        return 0;
    }
}

bool DelByRNo(const QString& table, long long rno)
{
    try {
        // Refused before any SQL runs, so gRecAff keeps its earlier value.
        if (rno < 1)
            return false;
        checkedSqlName(table, QStringLiteral("Table name"));
        qint64 affected = 0;
        mainConnection().Execute(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE RNo = ") +
                                     QString::number(rno),
                                 &affected);
        // Stored even when no row matched; success means exactly one row was deleted.
        gRecAff = affected;
        return gRecAff == 1;
    } catch (...) {
        ErrorReport(QStringLiteral("DelByRNo"));
        return false;
    }
}

bool UpdUserPwd(const QString& newPwd, const QVariant& userID)
{
    // The statement is kept in two parts around the password, so the handler can report it without
    // that value.
    const QString head =
        QStringLiteral("UPDATE ") + QStringLiteral("QZ_User") + QStringLiteral(" SET UserPwd = ");
    const QString tail = QStringLiteral(" , PwdUpdDate = ") + gNowSQL + QStringLiteral(" WHERE UserID = ") +
                         QuotVar(userID).toString();
    QString encoded;
    try {
        encoded = EncodePwd(newPwd);
        mainConnection().Execute(head + QuotStr(encoded) + tail);
        return true;
    } catch (...) {
        // The password's value is left out of what is shown and logged.
        try {
            // Throwing again inside a nested try makes the cleaned error the current one while
            // ErrorReport runs. If EncodePwd itself failed, encoded is empty and only statement
            // excerpts are cut.
            rethrowWithout(encoded);
        } catch (...) {
            ErrorReport(QStringLiteral("UpdUserPwd") + QStringLiteral("\r\n") + QStringLiteral("SQL: ") +
                        head + tail);
        }
        return false;
    }
}

// Same order as APLogValues, item by item; change the two together.
QStringList APLogColumns()
{
    return {QStringLiteral("UserID"), QStringLiteral("LoginWS"), QStringLiteral("ProgID"), QStringLiteral("ActionID"),
            QStringLiteral("LogMsg"), QStringLiteral("Remark"), QStringLiteral("FileDate")};
}

QStringList APLogValues(const QVariant& progID, const QVariant& actionID, const QVariant& logMsg, const QVariant& remark)
{
    // The workstation name is cut to 20 characters before quoting; a cut afterwards could split a
    // doubled apostrophe or lose the closing one. gNowSQL is an SQL expression and stays unquoted.
    return {QuotVar(gUserID).toString(), QuotVar(gLoginWS.left(20)).toString(), QuotVar(progID).toString(),
            QuotVar(actionID).toString(),  QuotVar(logMsg).toString(),           QuotVar(remark).toString(),
            gNowSQL};
}

void WriteAPLog(const QVariant& progID, const QVariant& actionID, const QVariant& logMsg,
                const QVariant& remark)
{
    try {
        // An invalid variant leaves the Remark column out, whereas a valid but null one writes ''.
        // The same flag governs the column list and the value list, which must stay in step.
        const bool withRemark = remark.isValid();
        QString sql = QStringLiteral("INSERT INTO xxAPLOG ( ") + QStringLiteral(" UserID, ") +
                      QStringLiteral(" LoginWS, ") + QStringLiteral(" ProgID, ") +
                      QStringLiteral(" ActionID, ") + QStringLiteral(" LogMsg, ");
        if (withRemark)
            sql += QStringLiteral(" Remark, ");
        sql += QStringLiteral(" FileDate ") + QStringLiteral(" ) VALUES ( ");
        sql += QuotVar(gUserID).toString() + QStringLiteral(", ");
        sql += QuotVar(gLoginWS.left(20)).toString() + QStringLiteral(", ");
        sql += QuotVar(progID).toString() + QStringLiteral(", ");
        sql += QuotVar(actionID).toString() + QStringLiteral(", ");
        sql += QuotVar(logMsg).toString() + QStringLiteral(", ");
        if (withRemark)
            sql += QuotVar(remark).toString() + QStringLiteral(", ");
        sql += gNowSQL + QStringLiteral(") ");
        mainConnection().Execute(sql);
    } catch (...) {
        // A failed entry is logged and goes no further, so it does not interrupt the action being
        // recorded.
        ErrorLog(QStringLiteral("WriteAPLog"));
    }
}

} // namespace zel
