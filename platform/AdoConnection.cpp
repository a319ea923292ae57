/*
 * Gives the program ADO-style connections, recordsets and row streams on top of Qt SQL, calling
 * libpq and SQLite directly where the Qt driver does not do enough. Open() reads the connection
 * string and picks PostgreSQL, SQL Server through FreeTDS, or an SQLite file in place of a Jet
 * database; m_kind then steers the later branches. Query rows go through runStatement(),
 * takeRows() and convertedRows(); pipelined PostgreSQL results join at convertedRows().
 * m_transDepth is 0 or 1 and m_deadline limits the running SQLite statement. Close() returns the
 * session state to its start.
 */
#include "platform/AdoConnection.h"

#include "platform/JetSql.h"
#include "platform/WinPath.h"

#include <QAtomicInteger>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QtNumeric>
#include <QUrl>
#include <atomic>
#include <cstdint>
#include <utility>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace zel {

namespace {

// ADO's own error numbers (the HRESULT 0x800A0000 + code, as VB shows them).
constexpr long adoError(int code)
{
    // Example: 3021 is 0xBCD, so the sum is 0x800A0BCD, and as a signed 32-bit number -2146825267.
    // The step through int32 keeps it negative where long has 64 bits.
    return long(std::int32_t(0x800A0000u + unsigned(code)));
}
constexpr long kNoCurrentRecord = adoError(3021);
constexpr long kItemNotFound = adoError(3265);
constexpr long kObjectClosed = adoError(3704);
constexpr long kObjectOpen = adoError(3705);
constexpr long kProviderNotFound = adoError(3706);
// What the Jet provider gives for a database file it cannot find (E_FAIL).
constexpr long kJetFileNotFound = long(std::int32_t(0x80004005u));

constexpr int kDefaultPgPort = 5432;
constexpr int kDefaultSqlServerPort = 1433;

QAtomicInteger<quint64> g_connectionCounter;

// The attributes of a connection string with the place of each value in the text, so that a
// value can be cut out while everything else stays as written.
struct Attribute
{
    QString key; // upper case, trimmed
    QString value;
    qsizetype valueBegin = 0; // just after "="
    qsizetype valueEnd = 0;   // at the ";" that ends the attribute (or the end of the text)
};

// Walks the text once and records each key, its unwrapped value and the value's place. Example: in
// A=1;PWD="x;y" the first value spans 2 to 3; the second is x;y and spans 8 to 13, quotes
// included. Repeated keys are all listed, in the order written.
QVector<Attribute> scanAttributes(const QString& cs)
{
    QVector<Attribute> out;
    const qsizetype n = cs.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype keyBegin = i;
        while (i < n && cs.at(i) != u'=' && cs.at(i) != u';')
            ++i;
        if (i >= n || cs.at(i) == u';') { // no "=": not an attribute
            ++i;
            continue;
        }
        Attribute a;
        a.key = cs.mid(keyBegin, i - keyBegin).trimmed().toUpper();
        ++i;
        a.valueBegin = i;
        qsizetype j = i;
        while (j < n && cs.at(j).isSpace())
            ++j;
        // The opening mark counts only as the first non-blank character of the value. Without a
        // closing mark the value runs to the end of the text.
        if (j < n && (cs.at(j) == u'{' || cs.at(j) == u'"' || cs.at(j) == u'\'')) {
            // A wrapped value may hold ";"; the closing mark written twice stands for itself.
            const QChar close = cs.at(j) == u'{' ? QChar(u'}') : cs.at(j);
            ++j;
            QString v;
            while (j < n) {
                if (cs.at(j) == close) {
                    if (j + 1 < n && cs.at(j + 1) == close) {
                        v += close;
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                v += cs.at(j++);
            }
            // Text between the closing mark and the next ";" is not part of the value, but it
            // falls inside valueBegin and valueEnd, so masking removes it too.
            while (j < n && cs.at(j) != u';')
                ++j;
            a.value = v;
        } else {
            while (j < n && cs.at(j) != u';')
                ++j;
            // Only unwrapped values are trimmed; a value in quotes or braces keeps its blanks.
            a.value = cs.mid(i, j - i).trimmed();
        }
        a.valueEnd = j;
        i = j + 1;
        if (!a.key.isEmpty())
            out.append(a);
    }
    return out;
}

bool isPasswordKey(const QString& upperKey)
{
    // Expects the key in upper case, as scanAttributes() gives it. The ending test also takes
    // longer keys, such as JET OLEDB:DATABASE PASSWORD.
    return upperKey == QLatin1String("PWD") || upperKey.endsWith(QLatin1String("PASSWORD"));
}

// The first of the keys that the attributes hold, trimmed.
QString attribute(const QMap<QString, QString>& attrs, std::initializer_list<const char*> keys)
{
    // The order of the keys is their priority, and a key that is present ends the search even when
    // its value is empty.
    for (const char* k : keys) {
        const auto it = attrs.constFind(QString::fromLatin1(k));
        if (it != attrs.constEnd())
            return it.value().trimmed();
    }
    return QString();
}

// True when `name` is `base`, without regard to case, with an optional version suffix
// ("SQLOLEDB.1", "Microsoft.Jet.OLEDB.4.0").
bool namesProvider(const QString& name, const QString& base)
{
    const QString n = name.trimmed();
    if (!n.startsWith(base, Qt::CaseInsensitive))
        return false;
    // Only groups of a dot and digits may follow the base: SQLOLEDB and SQLOLEDB.1 match,
    // SQLOLEDBX does not.
    static const QRegularExpression version(QStringLiteral("^(\\.\\d+)*$"));
    return version.match(QStringView(n).mid(base.size())).hasMatch();
}

// The database's message of an error; the driver's when the database gave none.
QString errorText(const QSqlError& e)
{
    QString t = e.databaseText().trimmed();
    // Some failures carry no message of the database: an empty one, only a code in brackets,
    // or SQLite's "not an error" (the driver refused the statement itself).
    static const QRegularExpression letter(QStringLiteral("[A-Za-z]"));
    if (!t.contains(letter) || t == QLatin1String("not an error")) {
        // Qt's drivers put their own name before the text, as in "QPSQL: "; the user gets the
        // message without it.
        static const QRegularExpression pluginPrefix(QStringLiteral("^Q[A-Z]+: "));
        t = e.driverText().trimmed().remove(pluginPrefix);
    }
    if (t.isEmpty())
        t = QStringLiteral("Unknown database error");
    return t;
}

// A value for an ODBC connection string: wrapped in braces when it holds a mark of the syntax.
QString odbcValue(const QString& v)
{
    // A blank at either end also calls for braces, because an unwrapped value would lose it.
    // Example: a;b} is written {a;b}}}, the inner brace doubled and the whole wrapped.
    static const QRegularExpression special(QStringLiteral("[;{}=]|^\\s|\\s$"));
    if (!v.contains(special))
        return v;
    QString escaped = v;
    escaped.replace(u'}', QLatin1String("}}"));
    return u'{' + escaped + u'}';
}

// Blank text gives the default; anything else must be a whole number from 1 to 65535. So 0, 70000
// and abc all throw instead of falling back to the default.
int parsePort(const QString& text, int defaultPort)
{
    if (text.trimmed().isEmpty())
        return defaultPort;
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    if (!ok || port <= 0 || port > 65535)
        throw DbError(
            QStringLiteral("Invalid port number \"%1\" in the connection string").arg(text.trimmed()));
    return port;
}

} // namespace

// Separates a port written with the server name. db1:5433 gives db1 and 5433, [::1]:5433 gives ::1
// and 5433. A name starting with "/" is a socket folder and is returned whole. The port stays text
// here; parsePort() checks it later.
PgServerName splitPgServer(const QString& server)
{
    const QString s = server.trimmed();
    PgServerName out{s, QString()};
    if (s.isEmpty() || s.startsWith(u'/'))
        return out;
    if (s.startsWith(u'[')) {
        const qsizetype close = s.indexOf(u']');
        // Without the closing bracket the text stays whole as the host.
        if (close > 0) {
            out.host = s.mid(1, close - 1);
            const QString rest = s.mid(close + 1);
            if (rest.startsWith(u':'))
                out.port = rest.mid(1).trimmed();
        }
        return out;
    }
    const qsizetype colon = s.indexOf(u':');
    if (colon < 0 || s.indexOf(u':', colon + 1) >= 0)
        return out; // no port, or an IPv6 address without brackets
    out.host = s.left(colon).trimmed();
    out.port = s.mid(colon + 1).trimmed();
    return out;
}

namespace {

// Stops a running SQLite statement when the connection's deadline has passed.
int sqliteProgress(void* deadline)
{
    // A result other than 0 makes SQLite interrupt the statement. runStatement() and takeRows()
    // then look at the same deadline to tell a time-out from other errors.
    return static_cast<const QDeadlineTimer*>(deadline)->hasExpired() ? 1 : 0;
}

// Sets the statement deadline from the command time-out while one call runs.
class DeadlineScope
{
public:
    // Zero seconds means no limit. The scope must stay open until the statement's error has been
    // examined, since the error paths test hasExpired().
    DeadlineScope(QDeadlineTimer& deadline, int seconds) : m_deadline(deadline)
    {
        m_deadline =
            seconds > 0 ? QDeadlineTimer(qint64(seconds) * 1000) : QDeadlineTimer(QDeadlineTimer::Forever);
    }
    // Back to Forever, so that work outside a scope, such as execSession(), is not stopped by an
    // old deadline. Scopes must not be nested: the end of an inner one would lift the outer limit.
    ~DeadlineScope() { m_deadline = QDeadlineTimer(QDeadlineTimer::Forever); }
    DeadlineScope(const DeadlineScope&) = delete;
    DeadlineScope& operator=(const DeadlineScope&) = delete;

private:
    QDeadlineTimer& m_deadline;
};

// ---- field types ----------------------------------------------------------------------------

int typeFromMeta(const QMetaType& m)
{
    // The fallback where the engine's own type code is not in the tables below. Qt types not
    // listed here, an invalid one included, count as text.
    switch (m.id()) {
    case QMetaType::Bool:
        return adBoolean;
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
        return adInteger;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return adBigInt;
    case QMetaType::Float:
        return adSingle;
    case QMetaType::Double:
        return adDouble;
    case QMetaType::QDate:
        return adDBDate;
    case QMetaType::QTime:
        return adDBTime;
    case QMetaType::QDateTime:
        return adDBTimeStamp;
    case QMetaType::QByteArray:
        return adLongVarBinary;
    default:
        return adVarWChar;
    }
}

// From the PostgreSQL type OID.
int pgType(int oid, const QMetaType& meta)
{
    // clang-format off
    switch (oid) {
    case 16: return adBoolean;
    case 17: return adLongVarBinary;    // bytea
    case 18: return adWChar;            // "char"
    case 19: return adVarWChar;         // name
    case 20: return adBigInt;
    case 21: return adSmallInt;
    case 23: return adInteger;
    case 25: return adVarWChar;         // text
    case 26: return adInteger;          // oid
    case 114: return adLongVarWChar;    // json
    case 700: return adSingle;
    case 701: return adDouble;
    case 790: return adCurrency;        // money
    case 1042: return adWChar;          // bpchar
    case 1043: return adVarWChar;       // varchar
    case 1082: return adDBDate;
    case 1083: return adDBTime;
    case 1266: return adDBTime;         // timetz
    case 1114: return adDBTimeStamp;
    case 1184: return adDBTimeStamp;    // timestamptz
    case 1700: return adNumeric;
    case 2950: return adGUID;           // uuid
    case 3802: return adLongVarWChar;   // jsonb
    // OIDs not listed go by the Qt type. endPipeline() passes the string type, so there an
    // unlisted column is text.
    default: return typeFromMeta(meta);
    }
    // clang-format on
}

// From the ODBC SQL data type that QODBC reports.
int odbcType(int sqlType, const QMetaType& meta)
{
    // clang-format off
    switch (sqlType) {
    case 1: return adChar;               // SQL_CHAR
    case 12: return adVarChar;           // SQL_VARCHAR
    case -1: return adLongVarChar;       // SQL_LONGVARCHAR
    case -8: return adWChar;             // SQL_WCHAR
    case -9: return adVarWChar;          // SQL_WVARCHAR
    case -10: return adLongVarWChar;     // SQL_WLONGVARCHAR
    case 2: case 3: return adNumeric;    // SQL_NUMERIC, SQL_DECIMAL (money too)
    case 4: return adInteger;
    case 5: return adSmallInt;
    case -6: return adUnsignedTinyInt;   // SQL Server's tinyint is unsigned
    case -5: return adBigInt;
    case 7: return adSingle;             // SQL_REAL
    case 6: case 8: return adDouble;     // SQL_FLOAT, SQL_DOUBLE
    case -7: return adBoolean;           // SQL_BIT
    // The codes come in pairs because ODBC 2 and ODBC 3 number date, time and timestamp
    // differently (9, 10, 11 and 91, 92, 93).
    case 9: case 91: return adDBDate;
    case 10: case 92: return adDBTime;
    case 11: case 93: return adDBTimeStamp;
    case -2: return adBinary;
    case -3: return adVarBinary;
    case -4: return adLongVarBinary;
    case -11: return adGUID;
    default: return typeFromMeta(meta);
    }
    // clang-format on
}

// From the type a SQLite column was declared with ("VARCHAR(20)", "DATETIME", "INTEGER").
int sqliteDeclType(const char* declared, int* definedSize)
{
    // Example: VARCHAR(20) is split into VARCHAR and the size 20, and CHAR in the name makes it
    // text. Of NUMERIC(10,2) only the 10 is taken. Without a size in brackets *definedSize stays
    // as the caller set it.
    QString decl = QString::fromUtf8(declared).trimmed().toUpper();
    const qsizetype paren = decl.indexOf(u'(');
    if (paren >= 0) {
        static const QRegularExpression size(QStringLiteral("^\\(\\s*(\\d+)"));
        const auto m = size.match(QStringView(decl).mid(paren));
        if (m.hasMatch())
            *definedSize = m.captured(1).toInt();
        decl = decl.left(paren).trimmed();
    }
    auto has = [&decl](const char* word) { return decl.contains(QLatin1String(word)); };
    // The tests are searches for parts of the name, so their order matters: BIGINT must come
    // before INT, and the exact DATE before the general DATE or TIME test, which takes DATETIME as
    // a timestamp.
    if (has("BOOL") || decl == QLatin1String("BIT") || decl == QLatin1String("YESNO") ||
        decl == QLatin1String("LOGICAL"))
        return adBoolean;
    if (has("BIGINT") || decl == QLatin1String("INT8"))
        return adBigInt;
    if (has("INT"))
        return adInteger;
    if (has("CHAR") || has("TEXT") || has("CLOB") || decl == QLatin1String("MEMO") ||
        decl == QLatin1String("STRING"))
        return adVarWChar;
    if (has("BLOB") || has("BINARY") || decl == QLatin1String("IMAGE"))
        return adLongVarBinary;
    if (has("MONEY") || has("CURRENCY"))
        return adCurrency;
    if (has("REAL") || has("FLOA") || has("DOUB"))
        return adDouble;
    if (has("NUMERIC") || has("DECIMAL"))
        return adNumeric;
    if (decl == QLatin1String("DATE"))
        return adDBDate;
    // A column declared TIME also becomes a timestamp; convertValue() puts a time alone on
    // 1899-12-30.
    if (has("DATE") || has("TIME"))
        return adDBTimeStamp;
    return adVarWChar;
}

// A column of SQLite declared with no type (an expression) takes its type from its values: the
// storage class of the values; texts that all read as dates make a date column.
int sqliteValueType(const QVector<QVector<QVariant>>& rows, int col)
{
    // Null values say nothing about the type and are skipped; a column with nothing else ends as
    // text.
    bool anyInt = false, anyReal = false, anyText = false, anyBlob = false, allDates = true;
    for (const auto& row : rows) {
        const QVariant& v = row.at(col);
        if (!v.isValid())
            continue;
        switch (v.typeId()) {
        case QMetaType::LongLong:
        case QMetaType::Int:
            anyInt = true;
            break;
        case QMetaType::Double:
            anyReal = true;
            break;
        case QMetaType::QByteArray:
            anyBlob = true;
            break;
        default:
            anyText = true;
            // Once one text is no date the others need no parsing.
            if (allDates && !jet::parseDateText(v.toString(), nullptr))
                allDates = false;
            break;
        }
    }
    // The widest kind wins: text before blob, blob before real, real before integer. One number
    // among date texts makes the column plain text, since the dates no longer speak for all its
    // values.
    if (anyText)
        return (allDates && !anyInt && !anyReal && !anyBlob) ? adDBTimeStamp : adVarWChar;
    if (anyBlob)
        return adLongVarBinary;
    if (anyReal)
        return adDouble;
    if (anyInt)
        return adInteger;
    return adVarWChar;
}

bool isNumericType(int t)
{
    // The types for which convertedRows() keeps the decimal text beside the value. Integers are
    // not among them, because a 64-bit integer holds them without loss.
    return t == adNumeric || t == adDecimal || t == adCurrency || t == adSingle || t == adDouble;
}

QString shortestText(double d)
{
    // The fewest digits that read back as the same double: 0.1 gives 0.1 and not a long binary
    // expansion.
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

// A value as the ADO caller sees it, from what the Qt driver gave. For numeric fields *exact
// receives the exact decimal text.
QVariant convertValue(const QVariant& raw, int type, QString* exact)
{
    // An invalid QVariant stands for Null throughout these rows and stays one for any type.
    if (!raw.isValid())
        return QVariant();
    bool ok = false;
    switch (type) {
    // Words are tried first, then numbers, where anything but 0 is true, so -1 counts as true. A
    // value that is neither is handed back as it came.
    case adBoolean: {
        if (raw.typeId() == QMetaType::Bool)
            return raw;
        if (raw.typeId() == QMetaType::QString) {
            const QString t = raw.toString().trimmed().toLower();
            if (t == QLatin1String("true") || t == QLatin1String("yes") || t == QLatin1String("t"))
                return true;
            if (t == QLatin1String("false") || t == QLatin1String("no") || t == QLatin1String("f"))
                return false;
        }
        const double d = raw.toDouble(&ok);
        return ok ? QVariant(d != 0) : raw;
    }
    case adTinyInt:
    case adSmallInt:
    case adInteger:
    case adBigInt:
    case adUnsignedTinyInt:
    case adUnsignedSmallInt:
    case adUnsignedInt:
    case adUnsignedBigInt: {
        const qlonglong v = raw.toLongLong(&ok);
        return ok ? QVariant(v) : raw;
    }
    case adSingle:
    case adDouble:
    case adNumeric:
    case adDecimal:
    case adCurrency: {
        // The text is taken before the conversion to double: a numeric that arrives as 12.50 has
        // the value 12.5 and the exact text 12.50.
        QString text;
        if (raw.typeId() == QMetaType::Double || raw.typeId() == QMetaType::Float)
            text = shortestText(raw.toDouble());
        else
            text = raw.toString().trimmed();
        // Example: -$1,234.50 is noted as negative, stripped to 1234.50 and given its sign back,
        // -1234.50. A leading "(" also counts as a minus sign. The sign must be read before the
        // stripping, which removes it.
        if (type == adCurrency && raw.typeId() == QMetaType::QString) {
            // PostgreSQL's money is written with the currency sign and group separators.
            const bool negative = text.contains(u'-') || text.startsWith(u'(');
            text.remove(QRegularExpression(QStringLiteral("[^0-9.]")));
            if (negative)
                text.prepend(u'-');
        }
        const double d = text.toDouble(&ok);
        // Text that is no number is returned unchanged, and *exact is left alone.
        if (!ok)
            return raw;
        *exact = text;
        return d;
    }
    case adDBDate: {
        if (raw.typeId() == QMetaType::QDate)
            return raw;
        if (raw.typeId() == QMetaType::QDateTime)
            return raw.toDateTime().date();
        const QDateTime dt = jet::dateTimeFromText(raw.toString());
        return dt.isValid() ? QVariant(dt.date()) : raw;
    }
    case adDate:
    case adDBTimeStamp: {
        if (raw.typeId() == QMetaType::QDateTime)
            return raw;
        // A date without a time becomes midnight of that day.
        if (raw.typeId() == QMetaType::QDate)
            return QDateTime(raw.toDate(), QTime(0, 0));
        QDateTime dt = jet::dateTimeFromText(raw.toString());
        if (!dt.isValid()) {
            // A time alone, on Jet's day zero.
            QTime t = QTime::fromString(raw.toString().trimmed(), QStringLiteral("H:mm:ss"));
            if (!t.isValid())
                t = QTime::fromString(raw.toString().trimmed(), QStringLiteral("H:mm"));
            // Example: 13:07:09 becomes 1899-12-30 13:07:09, so a time column and a full timestamp
            // have the same type for the caller.
            if (t.isValid())
                dt = QDateTime(QDate(1899, 12, 30), t);
        }
        return dt.isValid() ? QVariant(dt) : raw;
    }
    case adDBTime: {
        if (raw.typeId() == QMetaType::QTime)
            return raw;
        if (raw.typeId() == QMetaType::QDateTime)
            return raw.toDateTime().time();
        const QTime t = QTime::fromString(raw.toString().trimmed(), Qt::ISODate);
        return t.isValid() ? QVariant(t) : raw;
    }
    case adBinary:
    case adVarBinary:
    case adLongVarBinary:
        return raw;
    default:
        // SQLite may hold a number in a column declared as text; the caller gets text, as the
        // field type promises.
        if (raw.typeId() == QMetaType::LongLong || raw.typeId() == QMetaType::Int ||
            raw.typeId() == QMetaType::Double)
            return raw.toString();
        return raw;
    }
}

// A bound value in the form the database reads as intended: SQLite stores dates as the texts
// the system writes; PostgreSQL gets the wall-clock time as written (no time-zone shift).
QVariant bindable(const QVariant& v, DbKind kind)
{
    // Null goes through as it is, so the driver binds a Null and not an empty text.
    if (!v.isValid() || v.isNull())
        return v;
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        if (kind == DbKind::SQLite)
            return dt.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
        // Milliseconds are written only when there are any. The SQLite form above has no place for
        // them, and SQL Server gets the QDateTime itself.
        if (kind == DbKind::PostgreSQL)
            return dt.toString(dt.time().msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                                : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    if (kind == DbKind::SQLite && v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy/MM/dd"));
    if (kind == DbKind::SQLite && v.typeId() == QMetaType::QTime)
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    return v;
}

// A table name as the caller wrote it: optional schema, brackets or quotes removed.
void splitTableName(const QString& name, QString* schema, QString* table)
{
    // Only one matching pair around the whole name is removed; a name quoted on one side only
    // stays as written.
    auto unquote = [](QString s) {
        s = s.trimmed();
        if (s.size() >= 2 &&
            ((s.startsWith(u'[') && s.endsWith(u']')) || (s.startsWith(u'"') && s.endsWith(u'"'))))
            s = s.mid(1, s.size() - 2);
        return s;
    };
    const qsizetype dot = name.lastIndexOf(u'.');
    // With an unquoted last part the last dot is the border: dbo.CUST gives dbo and CUST.
    if (dot > 0 && !name.trimmed().endsWith(u']') && !name.trimmed().endsWith(u'"')) {
        *schema = unquote(name.left(dot));
        *table = unquote(name.mid(dot + 1));
    } else if (dot > 0) {
        // "schema.[table]" or "[schema].[table]": the dot before the last quoted part.
        const qsizetype open = qMax(name.lastIndexOf(u'['), name.lastIndexOf(u'"', name.size() - 2));
        // A dot inside the quotes is not a border: dbo.[a.b] gives the schema dbo and the table
        // a.b, while [a.b] alone opens at position 0 and is one table name without a schema.
        if (open > 0 && name.at(open - 1) == u'.') {
            *schema = unquote(name.left(open - 1));
            *table = unquote(name.mid(open));
        } else {
            schema->clear();
            *table = unquote(name);
        }
    } else {
        schema->clear();
        *table = unquote(name);
    }
}

} // namespace

// ---- Recordset ------------------------------------------------------------------------------

Recordset::Recordset(QVector<FieldInfo> fields, QVector<QVector<QVariant>> rows)
    : m_fields(std::move(fields)), m_rows(std::move(rows))
{
}

int Recordset::fieldIndex(const QString& name) const
{
    // Where a query returns two columns of the same name, the first one is found; the other can be
    // read only by its index.
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant Recordset::value(int index) const
{
    // The field is checked before the position, so a wrong name or index is reported as such even
    // on an empty recordset.
    if (index < 0 || index >= m_fields.size())
        throw DbError(QStringLiteral("Item cannot be found in the collection corresponding to the requested "
                                     "name or ordinal (%1).")
                          .arg(index),
                      kItemNotFound);
    if (m_pos < 0 || m_pos >= m_rows.size())
        throw DbError(QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. "
                                     "Requested operation requires a current record."),
                      kNoCurrentRecord);
    const QVector<QVariant>& row = m_rows.at(m_pos);
    // A row shorter than the field list reads as Null in the fields it lacks.
    return index < row.size() ? row.at(index) : QVariant();
}

QVariant Recordset::value(const QString& name) const
{
    const int index = fieldIndex(name);
    if (index < 0)
        throw DbError(QStringLiteral("Item cannot be found in the collection corresponding to the requested "
                                     "name or ordinal (%1).")
                          .arg(name),
                      kItemNotFound);
    return value(index);
}

QString Recordset::exactText(int index) const
{
    // Reading through value() first brings its errors for a wrong index or a missing current row,
    // so the accesses below need no checks of their own against negative numbers.
    const QVariant v = value(index);
    if (!v.isValid() || v.isNull())
        return QString();
    // m_exact holds a list for each field, then one text for each row. The list of a field that is
    // not numeric is empty, so such a field falls through to the formats below.
    if (index < m_exact.size() && m_pos < m_exact.at(index).size())
        return m_exact.at(index).at(m_pos);
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy/MM/dd"));
    case QMetaType::Double:
        return shortestText(v.toDouble());
    default:
        return v.toString();
    }
}

// ---- Connection: strings --------------------------------------------------------------------

QMap<QString, QString> Connection::parseConnectionString(const QString& cs)
{
    QMap<QString, QString> out;
    // When a key is written twice, the later value replaces the earlier one.
    for (const Attribute& a : scanAttributes(cs))
        out.insert(a.key, a.value);
    return out;
}

QString Connection::maskPasswords(const QString& cs)
{
    QString out = cs;
    const QVector<Attribute> attrs = scanAttributes(cs);
    // From the last attribute to the first, because cutting a value moves the text behind it: the
    // places noted for earlier attributes stay right. UID=a;PWD=b; becomes UID=a;PWD=; with the
    // key kept.
    for (auto it = attrs.crbegin(); it != attrs.crend(); ++it) {
        if (isPasswordKey(it->key))
            out.remove(it->valueBegin, it->valueEnd - it->valueBegin);
    }
    return out;
}

QString Connection::odbcConnectionString(const QString& adoConnStr)
{
    // Translates an ADO string for SQL Server into one for the FreeTDS ODBC driver. Example: Data
    // Source=db1,1444 gives SERVER=db1 and PORT=1444; without a port 1433 is written.
    const QMap<QString, QString> a = parseConnectionString(adoConnStr);
    QString source = attribute(a, {"DATA SOURCE", "SERVER", "ADDRESS", "ADDR"});
    if (source.startsWith(QLatin1String("tcp:"), Qt::CaseInsensitive))
        source = source.mid(4).trimmed();
    QString server = source;
    QString port;
    bool namedInstance = false;
    const qsizetype comma = source.indexOf(u',');
    if (comma >= 0) {
        server = source.left(comma).trimmed();
        port = source.mid(comma + 1).trimmed();
    } else if (source.contains(u'\\')) {
        // A named instance: FreeTDS asks the server's browser service for its port.
        namedInstance = true;
    }
    QString host = namedInstance ? server.section(u'\\', 0, 0).trimmed() : server;
    // The local names of the Windows client mean nothing to FreeTDS: an empty host, "." and
    // "(local)" become localhost, also in front of an instance, so .\INST turns into
    // localhost\INST.
    if (host.isEmpty() || host == QLatin1String(".") ||
        host.compare(QLatin1String("(local)"), Qt::CaseInsensitive) == 0)
        host = QStringLiteral("localhost");
    if (namedInstance)
        server = host + u'\\' + server.section(u'\\', 1).trimmed();
    else
        server = host;

    QStringList parts;
    parts << QStringLiteral("DRIVER={FreeTDS}") << QStringLiteral("SERVER=") + odbcValue(server);
    // No PORT for a named instance: its port is not known here and 1433 could lead to another
    // instance.
    if (!namedInstance)
        parts << QStringLiteral("PORT=%1").arg(parsePort(port, kDefaultSqlServerPort));
    const QString database = attribute(a, {"INITIAL CATALOG", "DATABASE"});
    if (!database.isEmpty())
        parts << QStringLiteral("DATABASE=") + odbcValue(database);
    const QString uid = attribute(a, {"USER ID", "UID"});
    if (!uid.isEmpty())
        parts << QStringLiteral("UID=") + odbcValue(uid);
    // Looked up directly because attribute() would trim the value. PASSWORD comes before PWD.
    const auto pwdIt = a.constFind(QStringLiteral("PASSWORD")) != a.constEnd()
                           ? a.constFind(QStringLiteral("PASSWORD"))
                           : a.constFind(QStringLiteral("PWD"));
    if (pwdIt != a.constEnd() && !pwdIt.value().isEmpty())
        parts << QStringLiteral("PWD=") + odbcValue(pwdIt.value()); // passwords keep their blanks
    parts << QStringLiteral("TDS_Version=7.4") << QStringLiteral("ClientCharset=UTF-8");
    return parts.join(u';');
}

// ---- Connection: open and close -------------------------------------------------------------

namespace {
// Every Connection object alive, for closeAll. Never destroyed: connections still held by static
// objects unregister themselves while the program ends.
struct LiveConnections
{
    QMutex mutex;
    QSet<Connection*> set;
};
LiveConnections& liveConnections()
{
    // The first call creates the object, and the language makes that happen once even when several
    // threads arrive together.
    static auto* live = new LiveConnections;
    return *live;
}
} // namespace

Connection::Connection()
{
    LiveConnections& live = liveConnections();
    QMutexLocker lock(&live.mutex);
    live.set.insert(this);
}

Connection::~Connection()
{
    {
        // Off the list before the database is dropped, so a closeAll() that starts now does not
        // find an object being destroyed.
        LiveConnections& live = liveConnections();
        QMutexLocker lock(&live.mutex);
        live.set.remove(this);
    }
    dropQtDatabase();
}

void Connection::closeAll()
{
    // The list is copied under the lock and the connections closed after it is released, so a slow
    // close does not hold up other threads that create or destroy connections.
    QList<Connection*> open;
    {
        LiveConnections& live = liveConnections();
        QMutexLocker lock(&live.mutex);
        open = live.set.values();
    }
    for (Connection* c : open)
        c->Close();
}

void Connection::setCommandTimeout(int seconds)
{
    // Negative values become 0, which means no limit. PostgreSQL is told at once because its
    // server keeps the limit; otherwise the new value is read when the next statement starts.
    m_cmdTimeout = qMax(0, seconds);
    if (m_kind == DbKind::PostgreSQL && isOpen()) {
        applyCommandTimeout();
        // PostgreSQL undoes a SET when its transaction is rolled back. Example: 60 is set inside a
        // transaction over an earlier 30; after the rollback the server is at 30 again, and this
        // flag makes RollbackTrans() send the 60 once more.
        if (m_transDepth > 0)
            m_timeoutSetInTrans = true;
    }
}

bool Connection::isOpen() const
{
    return !m_qtName.isEmpty() && m_db.isOpen();
}

QString Connection::Provider() const
{
    return m_provider;
}

void Connection::Open()
{
    if (isOpen())
        throw DbError(QStringLiteral("Operation is not allowed when the object is open."), kObjectOpen);
    const QMap<QString, QString> attrs = parseConnectionString(m_connStr);
    const QString provider = attribute(attrs, {"PROVIDER"});
    const QString driver = attribute(attrs, {"DRIVER"});

    // A provider other than MSDASQL settles the engine alone. With MSDASQL, the bridge to ODBC, or
    // with no provider at all, the DRIVER attribute decides below.
    if (!provider.isEmpty() && !namesProvider(provider, QStringLiteral("MSDASQL"))) {
        if (namesProvider(provider, QStringLiteral("SQLOLEDB")))
            openSqlServer();
        else if (namesProvider(provider, QStringLiteral("Microsoft.Jet.OLEDB")) ||
                 namesProvider(provider, QStringLiteral("Microsoft.ACE.OLEDB")))
            openJet(attrs, provider);
        else if (namesProvider(provider, QStringLiteral("MSDAORA")))
            throw DbError(QStringLiteral("Oracle connections (MSDAORA) are not available on this system: "
                                         "there is no Oracle client."),
                          kProviderNotFound);
        else
            throw DbError(QStringLiteral("Provider cannot be found: \"%1\" is not available on this system.")
                              .arg(provider),
                          kProviderNotFound);
        return;
    }
    // The beginning of the name is enough, so PostgreSQL Unicode and PostgreSQL ANSI both come
    // here.
    if (driver.startsWith(QLatin1String("PostgreSQL"), Qt::CaseInsensitive)) {
        openPostgres(attrs);
        return;
    }
    if (!driver.isEmpty())
        throw DbError(QStringLiteral("The ODBC driver \"%1\" is not available on this system.").arg(driver),
                      kProviderNotFound);
    throw DbError(QStringLiteral("The connection string names no provider or driver."), kProviderNotFound);
}

void Connection::addQtDatabase(const QString& driver)
{
    // Qt keeps its connections in a table by name, and a second one under the same name would
    // replace the first. The counter makes the names unique: zel_ado_1, zel_ado_2 and so on.
    m_qtName = QStringLiteral("zel_ado_%1").arg(g_connectionCounter.fetchAndAddRelaxed(1) + 1);
    m_db = QSqlDatabase::addDatabase(driver, m_qtName);
    if (!m_db.isValid()) {
        // Qt registers the name even when the driver is missing, so it is taken out again and a
        // later Open() starts clean.
        dropQtDatabase();
        throw DbError(QStringLiteral("The Qt SQL driver %1 is not installed.").arg(driver),
                      kProviderNotFound);
    }
}

void Connection::failOpen(const QString& password)
{
    // Read before the drop, which discards the error together with the database object.
    QString message = errorText(m_db.lastError());
    dropQtDatabase();
    m_kind = DbKind::None;
    // A server may repeat the login data in its message. Passwords under four characters are not
    // replaced, since they would also match pieces of ordinary words.
    if (password.size() >= 4)
        message.replace(password, QStringLiteral("***"));
    throw DbError(message);
}

void Connection::dropQtDatabase()
{
    // Without a name there is nothing to do, so a failed open, Close() and the destructor may all
    // call this in turn.
    if (m_qtName.isEmpty())
        return;
    if (m_db.isOpen())
        m_db.close();
    m_db = QSqlDatabase(); // no copy may be left when the name is removed
    QSqlDatabase::removeDatabase(m_qtName);
    m_qtName.clear();
}

void Connection::openPostgres(const QMap<QString, QString>& attrs)
{
    // A port after a colon in the server name comes before PORT: the stored strings keep
    // "PORT=5432" as the system writes them, and a site on another port names it with the server.
    const PgServerName server = splitPgServer(attribute(attrs, {"SERVER", "SERVERNAME", "HOST"}));
    const QString host = server.host;
    const int port =
        parsePort(server.port.isEmpty() ? attribute(attrs, {"PORT"}) : server.port, kDefaultPgPort);
    const QString database = attribute(attrs, {"DATABASE", "DB"});
    const QString user = attribute(attrs, {"UID", "USERNAME", "USER ID"});
    // Read without attribute(), which would trim it. Here PWD comes before PASSWORD.
    const auto pwdIt = attrs.constFind(QStringLiteral("PWD")) != attrs.constEnd()
                           ? attrs.constFind(QStringLiteral("PWD"))
                           : attrs.constFind(QStringLiteral("PASSWORD"));
    const QString password = pwdIt != attrs.constEnd() ? pwdIt.value() : QString();

    addQtDatabase(QStringLiteral("QPSQL"));
    m_db.setHostName(host); // a folder selects the server's Unix socket
    m_db.setPort(port);
    m_db.setDatabaseName(database);
    m_db.setUserName(user);
    m_db.setPassword(password);
    // For libpq a connect_timeout of 0 means to wait without limit.
    m_db.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(qMax(0, m_connTimeout)));
    // Numeric columns then arrive as text instead of double, which is what lets convertValue()
    // keep their exact digits.
    m_db.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!m_db.open())
        failOpen(password);
    // Set before the session statements, because applyCommandTimeout() does nothing unless the
    // kind is PostgreSQL.
    m_kind = DbKind::PostgreSQL;
    m_provider = QStringLiteral("MSDASQL");
    try {
        // Three settings that the rest relies on: a backslash in a quoted text is an ordinary
        // character, texts travel as UTF-8 as the libpq calls below expect, and dates come in ISO
        // form, which pgDriverValue() parses, and are read year first.
        execSession(QStringLiteral("SET standard_conforming_strings = on"));
        execSession(QStringLiteral("SET client_encoding = 'UTF8'"));
        execSession(QStringLiteral("SET DateStyle = 'ISO, YMD'"));
        applyCommandTimeout();
    } catch (...) {
        // A session without these settings would read texts and dates differently, so it is closed
        // and the error goes to the caller.
        Close();
        throw;
    }
}

void Connection::openSqlServer()
{
    const QString odbc = odbcConnectionString(m_connStr);
    const QMap<QString, QString> attrs = parseConnectionString(m_connStr);
    // Serves only to blank the password out of a failure message; the login itself uses the one
    // inside the ODBC string.
    const QString password = attribute(attrs, {"PASSWORD", "PWD"});
    addQtDatabase(QStringLiteral("QODBC"));
    m_db.setDatabaseName(odbc);
    // With 0 the option is left out, so the driver's own login time-out applies.
    if (m_connTimeout > 0)
        m_db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(m_connTimeout));
    m_db.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!m_db.open())
        failOpen(password);
    m_kind = DbKind::SqlServer;
    m_provider = QStringLiteral("SQLOLEDB");
    try {
        // Dates are written year first ('2024/01/05 13:07:09') by the system.
        execSession(QStringLiteral("SET DATEFORMAT ymd"));
    } catch (...) {
        Close();
        throw;
    }
}

void Connection::openJet(const QMap<QString, QString>& attrs, const QString& provider)
{
    const QString source = attribute(attrs, {"DATA SOURCE"});
    if (source.isEmpty())
        throw DbError(QStringLiteral("The connection string names no database file (Data Source)."));
    const QString path = resolvePath(source);
    const QFileInfo file(path);
    // Tested here to give the caller Jet's error number for a missing file, which SQLite's own
    // message does not carry. When a file is to be created, its absence is expected.
    if (!m_createJetFile && !file.isFile())
        throw DbError(QStringLiteral("Could not find file '%1'.").arg(source), kJetFileNotFound);
    addQtDatabase(QStringLiteral("QSQLITE"));
    // Another program writing the file makes this one wait, up to the connection time-out.
    const int busyMs = (m_connTimeout > 0 ? m_connTimeout : 30) * 1000;
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyMs);
    if (m_createJetFile) {
        m_db.setDatabaseName(path);
    } else {
        // Opened for reading and writing, never created: a file removed since the test above
        // fails the open instead of coming back empty.
        QUrl uri = QUrl::fromLocalFile(file.absoluteFilePath());
        uri.setQuery(QStringLiteral("mode=rw"));
        m_db.setDatabaseName(uri.toString(QUrl::FullyEncoded));
        options += QStringLiteral(";QSQLITE_OPEN_URI");
    }
    m_db.setConnectOptions(options);
    // There is no password in this case; the empty text turns the masking off.
    if (!m_db.open())
        failOpen(QString());
    m_kind = DbKind::SQLite;
    m_provider = provider;
    // sqliteHandle() answers only for an open SQLite connection, so the kind has to be set before
    // this call.
    sqlite3* handle = sqliteHandle();
    const int rc = handle ? jet::registerJetFunctions(handle) : SQLITE_ERROR;
    if (rc != SQLITE_OK) {
        // The message belongs to the handle, so it is copied before Close() ends the handle.
        const QString message =
            handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QStringLiteral("no handle");
        Close();
        throw DbError(QStringLiteral("Cannot prepare the database file %1: %2").arg(path, message));
    }
    // SQLite calls sqliteProgress about every 1000 steps of its virtual machine. It keeps the
    // address of m_deadline, which stays valid because the destructor closes the database before
    // the members go.
    sqlite3_progress_handler(handle, 1000, sqliteProgress, &m_deadline);
    // A file that is no SQLite database opens without complaint; reading its schema tells.
    try {
        execSession(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    } catch (...) {
        Close();
        throw;
    }
}

void Connection::Close()
{
    // Prepared statements live in the server's session and end with it, so their names must not be
    // used on the next one. An open transaction is not committed here; it ends with the session,
    // and the depth returns to 0. Closing a closed connection does nothing more.
    m_prepared.clear();
    m_preparedOn = nullptr;
    dropQtDatabase();
    m_kind = DbKind::None;
    m_transDepth = 0;
    m_timeoutSetInTrans = false;
}

void Connection::requireOpen() const
{
    if (!isOpen())
        throw DbError(QStringLiteral("Operation is not allowed when the object is closed."), kObjectClosed);
}

void Connection::execSession(const QString& sql)
{
    // For the connection's own statements: no Jet rewriting, no deadline and no test of the kind,
    // so it can be used while Open() is still at work.
    QSqlQuery q(m_db);
    if (!q.exec(sql))
        throw DbError(errorText(q.lastError()));
}

void Connection::applyCommandTimeout()
{
    // PostgreSQL counts in milliseconds: 30 seconds are sent as 30000. 0 switches the limit off.
    // The multiplication is done in 64 bits so that a large number of seconds does not overflow.
    if (m_kind == DbKind::PostgreSQL)
        execSession(QStringLiteral("SET statement_timeout = %1").arg(qint64(m_cmdTimeout) * 1000));
}

// ---- Connection: statements -----------------------------------------------------------------

QSqlQuery Connection::runStatement(const QString& sql, const QVariantList* params)
{
    // Callers write Jet's SQL for the file database; the other engines get their text unchanged.
    const QString text = m_kind == DbKind::SQLite ? jet::rewriteForSqlite(sql) : sql;
    QSqlQuery q(m_db);
    // The driver need not keep rows already passed, so a query can be read only once from front to
    // back, as takeRows() does.
    q.setForwardOnly(true);
    if (m_kind != DbKind::SQLite)
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    bool ok = false;
    if (params) {
        ok = q.prepare(text);
        if (ok) {
            // Values are bound by position: the first one belongs to the first "?" and so on.
            for (const QVariant& v : *params)
                q.addBindValue(bindable(v, m_kind));
            ok = q.exec();
        }
    } else {
        ok = q.exec(text);
    }
    if (!ok) {
        // SQLite itself reports only an interruption, so an expired deadline is turned into a
        // message that names the limit.
        if (m_kind == DbKind::SQLite && m_cmdTimeout > 0 && m_deadline.hasExpired())
            throw DbError(
                QStringLiteral("The statement was cancelled: it ran longer than the command time-out "
                               "(%1 s).")
                    .arg(m_cmdTimeout));
        throw DbError(errorText(q.lastError()));
    }
    return q;
}

qint64 Connection::runCounted(const QString& sql, const QVariantList* params)
{
    sqlite3* handle = m_kind == DbKind::SQLite ? sqliteHandle() : nullptr;
    const int before = handle ? sqlite3_total_changes(handle) : 0;
    QSqlQuery q = runStatement(sql, params);
    // Tested first: a statement that returns rows has no count, and -1 tells the caller so.
    if (q.isSelect())
        return -1;
    // Example: after an UPDATE of 3 rows a CREATE TABLE leaves sqlite3_changes at 3, but the total
    // has not moved, so the answer is 0.
    if (handle) {
        // sqlite3_changes keeps the count of the last INSERT, UPDATE or DELETE: a statement that
        // changed nothing (DDL) must not report it.
        return sqlite3_total_changes(handle) == before ? 0 : sqlite3_changes(handle);
    }
    return q.numRowsAffected();
}

namespace {

// The message of a failed libpq result (or of the connection when there is no result).
QString pgFailure(pg_conn* pg, const PGresult* r)
{
    const QString message = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(pg)).trimmed();
    // Some text must always come back: executePg() and takeScriptRows() take an empty message for
    // success.
    return message.isEmpty() ? QStringLiteral("Unknown database error") : message;
}

// Runs a request of one or more statements through libpq: the rows affected by the last one
// (-1 when it returned rows), or the first failure as a DbError.
qint64 executePg(pg_conn* pg, const QString& sql)
{
    // PQexec waits for the whole request and returns the result of the last statement run, which
    // after an error is the failed one.
    PGresult* r = PQexec(pg, sql.toUtf8().constData());
    const ExecStatusType st = PQresultStatus(r);
    qint64 affected = 0;
    QString message;
    switch (st) {
    case PGRES_COMMAND_OK:
        // Statements without a count, such as CREATE TABLE, give an empty text here, which reads
        // as 0.
        affected = QByteArray(PQcmdTuples(r)).toLongLong();
        break;
    case PGRES_TUPLES_OK:
        affected = -1;
        break;
    case PGRES_EMPTY_QUERY:
        break;
    default:
        // This also covers a null result, for instance when the connection broke: libpq reports it
        // as a fatal error, and pgFailure() takes the text from the connection.
        message = pgFailure(pg, r);
        break;
    }
    // Released before the throw, so a failure does not leak the result; the message is a copy
    // already.
    PQclear(r);
    if (!message.isEmpty())
        throw DbError(message);
    return affected;
}

} // namespace

void Connection::sendScript(const QString& sql)
{
    // Only sends the request and does not wait for the answer. takeScriptRows() must be called
    // before anything else runs on this connection; meanwhile another connection can be given
    // work, as BeginTransBoth() does.
    pg_conn* pg = pgHandle();
    if (!pg)
        throw DbError(QStringLiteral("sendScript needs an open PostgreSQL connection"));
    if (!PQsendQuery(pg, sql.toUtf8().constData()))
        throw DbError(pgFailure(pg, nullptr));
}

QVector<QStringList> Connection::takeScriptRows()
{
    pg_conn* pg = pgHandle();
    if (!pg)
        throw DbError(QStringLiteral("takeScriptRows needs an open PostgreSQL connection"));
    // Every result is read, also after a failure, so the connection is ready for the next request.
    QVector<QStringList> rows;
    QString error;
    while (PGresult* r = PQgetResult(pg)) {
        const ExecStatusType st = PQresultStatus(r);
        // The rows of all statements go into one list, with nothing to mark where one ends and the
        // next begins. Null becomes a null QString, so it can be told from an empty text.
        if (st == PGRES_TUPLES_OK && error.isEmpty()) {
            const int cols = PQnfields(r);
            for (int i = 0, n = PQntuples(r); i < n; ++i) {
                QStringList row;
                row.reserve(cols);
                for (int c = 0; c < cols; ++c)
                    row << (PQgetisnull(r, i, c) ? QString() : QString::fromUtf8(PQgetvalue(r, i, c)));
                rows << row;
            }
        } else if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK && st != PGRES_EMPTY_QUERY && error.isEmpty()) {
            // The first failure is the one reported. Rows read before it are dropped by the throw
            // below.
            error = pgFailure(pg, r);
        }
        PQclear(r);
    }
    if (!error.isEmpty())
        throw DbError(error);
    return rows;
}

QVector<QStringList> Connection::scriptRows(const QString& sql)
{
    sendScript(sql);
    return takeScriptRows();
}

namespace {

// A value of a PostgreSQL result as the Qt driver reads it from the server's text (numbers of
// type numeric as their text, the driver's high-precision form), before convertValue.
QVariant pgDriverValue(const char* v, unsigned int oid)
{
    // The numbers are PostgreSQL's type OIDs, as in pgType(). The values produced must match what
    // the Qt driver would give, so that convertValue() treats pipelined and ordinary rows alike.
    switch (oid) {
    case 16:
        return QVariant(v[0] == 't');
    case 20:
    case 21:
    case 23:
    case 26:
        return QVariant(QByteArray(v).toLongLong());
    case 700:
    case 701: {
        bool ok = false;
        const double d = QByteArray(v).toDouble(&ok);
        if (ok)
            return d;
        if (qstricmp(v, "NaN") == 0)
            return qQNaN();
        if (qstricmp(v, "Infinity") == 0)
            return qInf();
        if (qstricmp(v, "-Infinity") == 0)
            return -qInf();
        return QVariant();
    }
    case 1700:
        // Left as text so that convertValue() can keep the exact digits.
        return QString::fromLatin1(v);
    case 1082:
        return QDate::fromString(QString::fromLatin1(v), Qt::ISODate);
    case 1083:
    case 1266:
        return QTime::fromString(QString::fromLatin1(v), Qt::ISODate);
    case 1114:
    case 1184: {
        QString t = QString::fromLatin1(v);
        // "+08" as the ISO form's "+08:00".
        if (!t.endsWith(u'Z') && t.size() > 10 && (t.at(t.size() - 3) == u'+' || t.at(t.size() - 3) == u'-'))
            t += QLatin1String(":00");
        return QDateTime::fromString(t, Qt::ISODate);
    }
    case 17: {
        size_t len = 0;
        // libpq allocates the decoded bytes; QByteArray copies them, and PQfreemem gives them
        // back.
        unsigned char* data = PQunescapeBytea(reinterpret_cast<const unsigned char*>(v), &len);
        const QByteArray out(reinterpret_cast<const char*>(data), qsizetype(len));
        PQfreemem(data);
        return out;
    }
    default:
        return QString::fromUtf8(v);
    }
}

// The column sizes the Qt driver reports: the declared length of a character column, the
// precision of a numeric one, the storage size otherwise.
int pgDefinedSize(const PGresult* r, int col, unsigned int oid)
{
    // PQfsize is -1 for types of variable length; PQfmod holds what the column was declared with,
    // or -1 for nothing.
    int len = PQfsize(r, col);
    const int mod = PQfmod(r, col);
    // Numeric packs the precision into the upper 16 bits: numeric(10,2) has the modifier 10 *
    // 65536 + 2 + 4 = 655366, and shifting by 16 gives 10.
    if (oid == 1700)
        return mod != -1 ? qMax(0, mod >> 16) : qMax(0, len);
    // The modifier of a timestamp is its number of fractional digits and says nothing about the
    // size.
    if (oid == 1114 || oid == 1184)
        return qMax(0, len);
    // Character types store the declared length plus 4: varchar(20) has 24, which gives 20. A text
    // without a limit has -1 and ends as 0.
    if (len == -1 && mod >= 4)
        len = mod - 4;
    return qMax(0, len);
}

} // namespace

std::vector<Connection::PipelineResult> Connection::runPipeline(const QVector<PipelineQuery>& queries)
{
    // Errors in sending are not thrown by sendPipelined() but kept for endPipeline(), so the
    // pipeline is always brought to its end before the caller hears of them.
    beginPipeline();
    for (const PipelineQuery& q : queries)
        sendPipelined(q);
    return endPipeline();
}

void Connection::beginPipeline()
{
    requireOpen();
    pg_conn* pg = pgHandle();
    if (!pg)
        throw DbError(QStringLiteral("runPipeline needs an open PostgreSQL connection"));
    if (m_inPipeline)
        throw DbError(QStringLiteral("A pipeline is being sent on this connection already"));
    // Prepared names are known only to the session that made them. Another libpq handle means
    // another session, so the remembered names are forgotten.
    if (pg != m_preparedOn) {
        m_prepared.clear();
        m_preparedOn = pg;
    }
    if (PQenterPipelineMode(pg) != 1)
        throw DbError(pgFailure(pg, nullptr));
    // Set only after libpq has agreed, so a refused start leaves no half-open pipeline behind.
    m_inPipeline = true;
    m_pipeAwaited.clear();
    m_pipeQueries.clear();
    m_pipeSendError.clear();
}

void Connection::sendPipelined(const PipelineQuery& q)
{
    if (!m_inPipeline)
        throw DbError(QStringLiteral("No pipeline is being sent on this connection"));
    // The query takes its place in the list even when it is not sent, so the result at a given
    // index belongs to the query at that index.
    const int index = int(m_pipeQueries.size());
    m_pipeQueries.append(q);
    pg_conn* pg = pgHandle();
    // After the first send error further queries are only noted; endPipeline() reports that error.
    if (!m_pipeSendError.isEmpty() || !pg)
        return;
    const QByteArray sql = q.sql.toUtf8();
    QVector<QByteArray> values;
    values.reserve(q.params.size());
    QVector<const char*> ptrs;
    for (const QString& p : q.params)
        values << (p.isNull() ? QByteArray() : p.toUtf8());
    // A null pointer means Null to the server, while an empty text points at an empty buffer. The
    // pointers lead into values, which has to live until the send call returns.
    for (qsizetype k = 0; k < q.params.size(); ++k)
        ptrs << (q.params[k].isNull() ? nullptr : values[k].constData());
    const int n = int(ptrs.size());
    bool sent = false;
    if (q.prepared) {
        QString name = m_prepared.value(q.sql);
        // The first use of an SQL text sends its preparation ahead of the query in the same
        // pipeline, without waiting. Later uses of the same text, also in later pipelines, go
        // straight to the prepared name.
        if (name.isEmpty()) {
            name = QStringLiteral("zel_stmt_%1").arg(++m_preparedCount);
            if (PQsendPrepare(pg, name.toLatin1().constData(), sql.constData(), n, nullptr) != 1) {
                m_pipeSendError = pgFailure(pg, nullptr);
                return;
            }
            // An index of -1 marks a preparation. Entries must be added in the order of sending,
            // because the answers come back in that order and carry no name.
            m_pipeAwaited.append({-1, name});
            // Remembered before the server has confirmed it; endPipeline() takes the name out
            // again when the preparation failed.
            m_prepared.insert(q.sql, name);
        }
        sent = PQsendQueryPrepared(pg, name.toLatin1().constData(), n, ptrs.constData(), nullptr, nullptr, 0) == 1;
    } else {
        sent = PQsendQueryParams(pg, sql.constData(), n, nullptr, ptrs.constData(), nullptr, nullptr, 0) == 1;
    }
    if (!sent) {
        m_pipeSendError = pgFailure(pg, nullptr);
        return;
    }
    m_pipeAwaited.append({index, QString()});
    // To the server now, so that it works on it while the next query is made.
    if (PQflush(pg) < 0)
        m_pipeSendError = pgFailure(pg, nullptr);
}

std::vector<Connection::PipelineResult> Connection::endPipeline()
{
    if (!m_inPipeline)
        throw DbError(QStringLiteral("No pipeline is being sent on this connection"));
    // The flag and the lists are taken over first, so whatever is thrown below, the next
    // beginPipeline() finds a clean state.
    m_inPipeline = false;
    pg_conn* pg = pgHandle();
    const QVector<PipelineQuery> queries = std::exchange(m_pipeQueries, {});
    const QVector<PipelineAwaited> awaited = std::exchange(m_pipeAwaited, {});
    QString sendError = std::exchange(m_pipeSendError, {});
    std::vector<PipelineResult> out(std::size_t(queries.size()));
    if (!pg)
        throw DbError(sendError.isEmpty() ? QStringLiteral("The connection was closed during a pipeline") : sendError);
    // The sync marks the end for the server: it sends the answers still held back and, after a
    // failure, takes up work again from this point.
    const bool synced = PQpipelineSync(pg) == 1;
    // Every result is read up to the sync, also after a failure, so the connection leaves the
    // pipeline ready for the next request.
    for (const PipelineAwaited& a : awaited) {
        // This query's results up to their end: one, or a row each in single-row mode (which
        // the connection may still be in from the driver's last query) and a last empty one.
        std::vector<PGresult*> parts;
        while (PGresult* r = PQgetResult(pg))
            parts.push_back(r);
        // No result at all means the connection has nothing more to give, as after a break; the
        // queries left keep ran at its starting value.
        if (parts.empty())
            break;
        const PGresult* failure = nullptr;
        for (const PGresult* r : parts) {
            const ExecStatusType st = PQresultStatus(r);
            if (st != PGRES_SINGLE_TUPLE && st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK &&
                st != PGRES_EMPTY_QUERY && !failure)
                failure = r;
        }
        if (a.query < 0) {
            // A preparation: kept only when the server made it.
            if (failure)
                m_prepared.remove(m_prepared.key(a.prepares));
        } else {
            PipelineResult& res = out[std::size_t(a.query)];
            if (!failure) {
                res.ran = true;
                // All results of one query describe the same columns, so the first one gives names
                // and types, even when it holds a single row or none.
                const PGresult* head = parts.front();
                const int cols = PQnfields(head);
                QVector<FieldInfo> fields(cols);
                QVector<unsigned int> oids(cols);
                for (int c = 0; c < cols; ++c) {
                    oids[c] = PQftype(head, c);
                    fields[c].name = QString::fromUtf8(PQfname(head, c));
                    fields[c].type = pgType(int(oids[c]), QMetaType(QMetaType::QString));
                    fields[c].definedSize = pgDefinedSize(head, c, oids[c]);
                }
                QVector<QVector<QVariant>> rows;
                for (const PGresult* r : parts) {
                    // A result of another shape has no rows that fit the fields.
                    if (PQnfields(r) != cols)
                        continue;
                    for (int i = 0, n = PQntuples(r); i < n; ++i) {
                        QVector<QVariant> row(cols);
                        for (int c = 0; c < cols; ++c)
                            if (!PQgetisnull(r, i, c))
                                row[c] = pgDriverValue(PQgetvalue(r, i, c), oids[c]);
                        rows.append(std::move(row));
                    }
                }
                // The server has named each type, so no column is marked as untyped and none is
                // guessed from its values.
                res.rows = convertedRows(std::move(fields), std::move(rows), QVector<bool>(cols, false));
            } else if (PQresultStatus(failure) != PGRES_PIPELINE_ABORTED) {
                res.ran = true;
                res.error = pgFailure(pg, failure);
                // A prepared statement that failed to run may be gone from the session: it is
                // prepared again the next time.
                if (queries[a.query].prepared)
                    m_prepared.remove(queries[a.query].sql);
            }
        }
        for (PGresult* r : parts)
            PQclear(r);
    }
    // The sync's own result, then out of the pipeline.
    if (synced) {
        // Results left over before the sync are thrown away, and the loop ends at the sync itself.
        while (PGresult* r = PQgetResult(pg)) {
            const bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
            PQclear(r);
            if (sync)
                break;
        }
    }
    // libpq refuses to leave the mode while results are waiting. They are read off and the exit is
    // tried a second time; an earlier send error stays the one reported.
    if (PQexitPipelineMode(pg) != 1) {
        while (PGresult* r = PQgetResult(pg))
            PQclear(r);
        if (PQexitPipelineMode(pg) != 1 && sendError.isEmpty())
            sendError = pgFailure(pg, nullptr);
    }
    if (!sendError.isEmpty() || !synced) {
        // After a break it is not known which preparations reached the server, so all are
        // forgotten. m_preparedCount goes on counting, so a new name cannot clash with one that
        // still exists there.
        m_prepared.clear();
        throw DbError(sendError.isEmpty() ? pgFailure(pg, nullptr) : sendError);
    }
    return out;
}

void Connection::Execute(const QString& sql, qint64* recordsAffected)
{
    requireOpen();
    DeadlineScope deadline(m_deadline, m_cmdTimeout);
    qint64 affected = 0;
    if (m_kind == DbKind::SQLite) {
        // SQLite runs one statement at a time; a script is run statement by statement.
        const QStringList statements = jet::splitSqliteStatements(sql);
        if (statements.size() > 1) {
            // A failure stops the script at that statement; what ran before it stays done unless
            // the caller holds a transaction. The count is that of the last statement.
            for (const QString& s : statements)
                affected = runCounted(s, nullptr);
        } else {
            // Text in which no statement was found is still given to SQLite as it is, so SQLite
            // decides what it means.
            affected = runCounted(statements.isEmpty() ? sql : statements.first(), nullptr);
        }
    } else if (pg_conn* pg = pgHandle()) {
        // The Qt driver reports the outcome of the first statement of a request only, so a
        // later one could fail unseen; libpq stops at the first failure and returns it.
        affected = executePg(pg, sql);
    } else {
        affected = runCounted(sql, nullptr);
    }
    // Reached only on success: after an exception the caller's variable keeps its old value.
    if (recordsAffected)
        *recordsAffected = affected;
}

void Connection::Execute(const QString& sql, const QVariantList& params, qint64* recordsAffected)
{
    requireOpen();
    DeadlineScope deadline(m_deadline, m_cmdTimeout);
    // This form goes through the Qt driver on all engines, PostgreSQL included, because the values
    // are bound to a prepared statement. The text should therefore hold a single statement.
    const qint64 affected = runCounted(sql, &params);
    if (recordsAffected)
        *recordsAffected = affected;
}

RecordsetPtr Connection::OpenRecordset(const QString& sql)
{
    return readRecordset(sql, nullptr);
}

RecordsetPtr Connection::OpenRecordset(const QString& sql, const QVariantList& params)
{
    return readRecordset(sql, &params);
}

RecordsetPtr Connection::readRecordset(const QString& sql, const QVariantList* params)
{
    requireOpen();
    DeadlineScope deadline(m_deadline, m_cmdTimeout);
    QSqlQuery q = runStatement(sql, params);
    // A statement that returns no rows gives a recordset without fields, not a null pointer.
    if (!q.isSelect())
        return std::make_unique<Recordset>(QVector<FieldInfo>(), QVector<QVector<QVariant>>());
    return takeRows(q, -1);
}

RecordsetPtr Connection::takeRows(QSqlQuery& q, int maxRows)
{
    // Reads at most maxRows rows, or all when it is negative, and leaves the query at that place,
    // so a stream can call it again for the next batch. The fields are described anew on each
    // call.
    const QSqlRecord record = q.record();
    const int n = record.count();
    QVector<FieldInfo> fields(n);
    QVector<bool> untyped(n, false);
    sqlite3_stmt* stmt = nullptr;
    if (m_kind == DbKind::SQLite) {
        // The declared types are read from the statement while it is still prepared.
        const QVariant h = q.result() ? q.result()->handle() : QVariant();
        // The type name is compared before the cast, since the handle is only a QVariant around a
        // pointer whose type depends on the driver.
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3_stmt*") == 0)
            stmt = *static_cast<sqlite3_stmt* const*>(h.constData());
    }
    for (int i = 0; i < n; ++i) {
        const QSqlField f = record.field(i);
        FieldInfo& fi = fields[i];
        fi.name = record.fieldName(i);
        switch (m_kind) {
        case DbKind::PostgreSQL:
            fi.type = pgType(f.typeID(), f.metaType());
            fi.definedSize = qMax(0, f.length());
            break;
        case DbKind::SqlServer:
            fi.type = odbcType(f.typeID(), f.metaType());
            fi.definedSize = qMax(0, f.length());
            break;
        case DbKind::SQLite: {
            const char* decl = stmt ? sqlite3_column_decltype(stmt, i) : nullptr;
            // An expression such as count(*) has no declared type. It is marked here, and
            // convertedRows() settles its type once the values are known.
            if (decl && *decl)
                fi.type = sqliteDeclType(decl, &fi.definedSize);
            else
                untyped[i] = true;
            break;
        }
        case DbKind::None:
            break;
        }
    }

    QVector<QVector<QVariant>> rows;
    if (maxRows > 0)
        rows.reserve(maxRows);
    // The row count is tested before q.next(): the other way round, next() would step onto a row
    // that a full batch no longer takes, and that row would be lost.
    while ((maxRows < 0 || rows.size() < maxRows) && q.next()) {
        QVector<QVariant> row(n);
        for (int i = 0; i < n; ++i) {
            // A Null stays an invalid QVariant, the form that convertValue() and sqliteValueType()
            // look for.
            if (!q.isNull(i))
                row[i] = q.value(i);
        }
        rows.append(std::move(row));
    }
    // next() returns false at the end and also on a failure, such as a time-out while SQLite is
    // still producing rows. Without this test a broken read would look like a short result.
    if (q.lastError().isValid()) {
        if (m_kind == DbKind::SQLite && m_cmdTimeout > 0 && m_deadline.hasExpired())
            throw DbError(
                QStringLiteral("The statement was cancelled: it ran longer than the command time-out "
                               "(%1 s).")
                    .arg(m_cmdTimeout));
        throw DbError(errorText(q.lastError()));
    }

    return convertedRows(std::move(fields), std::move(rows), untyped);
}

RecordsetPtr Connection::convertedRows(QVector<FieldInfo> fields, QVector<QVector<QVariant>> rows,
                                       const QVector<bool>& untyped)
{
    const int n = fields.size();
    QVector<QVector<QString>> exact(n);
    for (int i = 0; i < n; ++i) {
        // Must come before the conversion, which needs the type. In a stream it is decided for
        // each batch by its own rows.
        if (untyped[i])
            fields[i].type = sqliteValueType(rows, i);
        const int type = fields[i].type;
        const bool numeric = isNumericType(type);
        if (numeric)
            exact[i].resize(rows.size());
        // Converts the values in place and keeps the exact decimal text at the same column and
        // row, where exactText() looks it up.
        for (int r = 0; r < rows.size(); ++r) {
            QString text;
            rows[r][i] = convertValue(rows[r][i], type, &text);
            if (numeric)
                exact[i][r] = text;
        }
    }
    auto rs = std::make_unique<Recordset>(std::move(fields), std::move(rows));
    rs->m_exact = std::move(exact);
    return rs;
}

// ---- Connection: results read a batch at a time ---------------------------------------------

struct RecordsetStream::Impl
{
    // Only a reference: the connection has to outlive the stream.
    Connection& cnn;
    int batchRows;
    bool open = true;
    // PostgreSQL: the cursor, and whether the stream began the transaction it lives in.
    QString cursor;
    bool ownTransaction = false;
    // Elsewhere: the forward-only statement.
    std::unique_ptr<QSqlQuery> query;
};

RecordsetStream::RecordsetStream(Connection& cnn, int batchRows)
    : d(std::make_unique<Impl>(Impl{cnn, qMax(1, batchRows), true, QString(), false, nullptr}))
{
}

RecordsetStream::~RecordsetStream()
{
    // A destructor must not throw, so a failed rollback is dropped here. A caller that wants to
    // know of it calls close() itself.
    try {
        close();
    } catch (...) {
    }
}

RecordsetPtr RecordsetStream::next()
{
    if (!d->open)
        return nullptr;
    Connection& cnn = d->cnn;
    RecordsetPtr rs;
    if (!d->cursor.isEmpty()) {
        // FETCH goes on from where the cursor stands, so each call returns the next rows. The
        // time-out counts for each batch and not for the stream as a whole.
        rs = cnn.OpenRecordset(QStringLiteral("FETCH FORWARD %1 FROM %2").arg(d->batchRows).arg(d->cursor));
    } else {
        cnn.requireOpen();
        DeadlineScope deadline(cnn.m_deadline, cnn.m_cmdTimeout);
        rs = cnn.takeRows(*d->query, d->batchRows);
    }
    // An empty batch is the end. The stream is not closed by it: a transaction it began stays open
    // until close() or the destructor.
    if (rs->RecordCount() == 0)
        return nullptr;
    return rs;
}

void RecordsetStream::close()
{
    if (!d->open)
        return;
    // Set first, so a second call, such as the destructor's after a close() that threw, does
    // nothing.
    d->open = false;
    // An unfinished SQLite statement keeps its read lock on the file; releasing the query ends
    // that.
    d->query.reset();
    if (d->cursor.isEmpty())
        return;
    Connection& cnn = d->cnn;
    if (!d->ownTransaction) {
        // In the caller's transaction, which goes on; a cursor of an aborted transaction is gone
        // with it.
        try {
            if (cnn.isOpen() && cnn.transactionDepth() > 0)
                cnn.Execute(QStringLiteral("CLOSE ") + d->cursor);
        } catch (...) {
        }
        return;
    }
    // When the connection was closed or the transaction already ended, the cursor went with it,
    // and RollbackTrans() would throw.
    if (!cnn.isOpen() || cnn.transactionDepth() == 0)
        return;
    // Nothing was written: ending the read is a rollback, which also ends an aborted one.
    cnn.RollbackTrans();
}

std::unique_ptr<RecordsetStream> Connection::OpenRecordsetStream(const QString& sql, int batchRows)
{
    requireOpen();
    std::unique_ptr<RecordsetStream> stream(new RecordsetStream(*this, batchRows));
    if (m_kind == DbKind::PostgreSQL) {
        // One counter for all connections and threads, so two streams in the same transaction
        // never share a cursor name.
        static std::atomic<int> counter{0};
        const QString cursor = QStringLiteral("zel_stream_%1").arg(++counter);
        // A PostgreSQL cursor of this kind lives only inside a transaction. If the caller has none
        // open, the stream begins its own and ends it in close().
        if (m_transDepth == 0) {
            BeginTrans();
            stream->d->ownTransaction = true;
        }
        // The cursor name and ownTransaction are set before DECLARE runs. When DECLARE fails, the
        // stream is destroyed by the exception, and its close() needs both to roll back the
        // transaction just begun.
        stream->d->cursor = cursor;
        Execute(QStringLiteral("DECLARE ") + cursor + QStringLiteral(" NO SCROLL CURSOR FOR ") + sql);
        return stream;
    }
    DeadlineScope deadline(m_deadline, m_cmdTimeout);
    // The deadline covers the start of the statement only; next() sets a new one for each batch.
    stream->d->query = std::make_unique<QSqlQuery>(runStatement(sql, nullptr));
    if (!stream->d->query->isSelect())
        throw DbError(QStringLiteral("The statement returns no rows: ") + sql);
    return stream;
}

// ---- Connection: transactions ---------------------------------------------------------------

bool Connection::serverInTransaction()
{
    if (m_kind == DbKind::PostgreSQL) {
        pg_conn* h = pgHandle();
        if (!h)
            return false;
        const PGTransactionStatusType st = PQtransactionStatus(h);
        // A transaction in error still counts as open, because it has to be rolled back before the
        // connection can be used again.
        return st == PQTRANS_INTRANS || st == PQTRANS_INERROR || st == PQTRANS_ACTIVE;
    }
    if (m_kind == DbKind::SQLite) {
        sqlite3* h = sqliteHandle();
        return h && sqlite3_get_autocommit(h) == 0;
    }
    // SQL Server is not asked: after a failed commit or rollback the transaction is taken as
    // ended.
    return false;
}

void Connection::BeginTrans()
{
    requireOpen();
    if (m_transDepth > 0)
        throw DbError(QStringLiteral("A transaction is already open on this connection; transactions do not "
                                     "nest (use a savepoint)."));
    // The depth goes to 1 only after the server has agreed, so a failed begin can simply be tried
    // again.
    if (!m_db.transaction())
        throw DbError(errorText(m_db.lastError()));
    m_transDepth = 1;
    m_timeoutSetInTrans = false;
}

void Connection::BeginTransBoth(Connection& first, Connection& second)
{
    first.requireOpen();
    second.requireOpen();
    pg_conn* a = first.pgHandle();
    pg_conn* b = second.pgHandle();
    const auto idle = [](pg_conn* pg) { return PQtransactionStatus(pg) == PQTRANS_IDLE; };
    // Sending both at once needs two different, idle PostgreSQL sessions. In any other case the
    // two are begun one after the other, and BeginTrans() reports what is wrong.
    if (&first == &second || !a || !b || a == b || first.m_transDepth > 0 || second.m_transDepth > 0 ||
        !idle(a) || !idle(b)) {
        first.BeginTrans();
        second.BeginTrans();
        return;
    }
    // Each answer read whole; a connection whose BEGIN did not go through begins the plain way,
    // which reports its failure as ever.
    const auto sent = [](Connection& cnn) {
        try {
            cnn.sendScript(QStringLiteral("BEGIN"));
            return true;
        } catch (...) {
            return false;
        }
    };
    const auto begun = [](Connection& cnn, pg_conn* pg) {
        try {
            cnn.takeScriptRows();
        } catch (...) {
            return false;
        }
        // The state of the session is what counts, since an answer without an error alone would
        // not prove that a transaction is open.
        return PQtransactionStatus(pg) == PQTRANS_INTRANS;
    };
    // Both requests leave before either answer is read. The two servers work at the same time, and
    // the wait is about that of the slower one instead of the sum.
    const bool sentA = sent(first);
    const bool sentB = sent(second);
    const bool okA = sentA && begun(first, a);
    const bool okB = sentB && begun(second, b);
    for (auto [cnn, ok] : {std::pair{&first, okA}, std::pair{&second, okB}})
        if (ok) {
            // The BEGIN went past Qt and BeginTrans(), so their bookkeeping is done by hand;
            // otherwise CommitTrans() would find no transaction.
            cnn->m_transDepth = 1;
            cnn->m_timeoutSetInTrans = false;
        }
    // If this throws, the other connection may already be in a transaction; its transactionDepth()
    // tells, and the caller has to end it.
    if (!okA)
        first.BeginTrans();
    if (!okB)
        second.BeginTrans();
}

void Connection::CommitTrans()
{
    requireOpen();
    if (m_transDepth == 0)
        throw DbError(QStringLiteral("No transaction is open on this connection."));
    if (!m_db.commit()) {
        QString message = errorText(m_db.lastError());
        // PostgreSQL answers a COMMIT in an aborted transaction by rolling back. The added text
        // tells the user that the cause lies in an earlier statement.
        if (m_kind == DbKind::PostgreSQL && !serverInTransaction())
            message +=
                QStringLiteral(": the transaction was rolled back, because a statement in it had failed");
        // The server is asked instead of assuming: after a failed commit SQLite, for example, may
        // still hold the transaction because the file was busy, and then the caller can try again
        // or roll back.
        m_transDepth = serverInTransaction() ? 1 : 0;
        if (m_transDepth == 0 && m_timeoutSetInTrans && m_kind == DbKind::PostgreSQL) {
            m_timeoutSetInTrans = false;
            applyCommandTimeout();
        }
        throw DbError(message);
    }
    m_transDepth = 0;
    // A commit makes the SET of the time-out permanent, so there is nothing to send again.
    m_timeoutSetInTrans = false;
}

void Connection::RollbackTrans()
{
    requireOpen();
    if (m_transDepth == 0)
        throw DbError(QStringLiteral("No transaction is open on this connection."));
    const bool ok = m_db.rollback();
    // Kept now, before the time-out statement below runs on the same connection.
    const QString message = ok ? QString() : errorText(m_db.lastError());
    m_transDepth = ok ? 0 : (serverInTransaction() ? 1 : 0);
    // The rollback also undid a time-out set inside the transaction. m_cmdTimeout still has the
    // wanted value and is sent again.
    if (m_transDepth == 0 && m_timeoutSetInTrans) {
        m_timeoutSetInTrans = false;
        applyCommandTimeout();
    }
    if (!ok)
        throw DbError(message);
}

namespace {

QString checkedSavepointName(const QString& name)
{
    // The name is put into the SQL text without quotes, so only letters, digits and "_" are
    // accepted, with no digit at the start.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!plain.match(name).hasMatch())
        throw DbError(QStringLiteral("Invalid savepoint name \"%1\".").arg(name));
    return name;
}

} // namespace

void Connection::Savepoint(const QString& name)
{
    requireOpen();
    const QString n = checkedSavepointName(name);
    if (m_transDepth == 0)
        throw DbError(QStringLiteral("A savepoint needs an open transaction."));
    // SQL Server has its own words for savepoints; PostgreSQL and SQLite share the standard ones.
    Execute(m_kind == DbKind::SqlServer ? QStringLiteral("SAVE TRANSACTION ") + n
                                        : QStringLiteral("SAVEPOINT ") + n);
}

void Connection::ReleaseSavepoint(const QString& name)
{
    requireOpen();
    const QString n = checkedSavepointName(name);
    if (m_transDepth == 0)
        throw DbError(QStringLiteral("A savepoint needs an open transaction."));
    if (m_kind == DbKind::SqlServer)
        return; // SQL Server keeps savepoints until the transaction ends
    Execute(QStringLiteral("RELEASE SAVEPOINT ") + n);
}

void Connection::RollbackToSavepoint(const QString& name)
{
    requireOpen();
    const QString n = checkedSavepointName(name);
    if (m_transDepth == 0)
        throw DbError(QStringLiteral("A savepoint needs an open transaction."));
    Execute(m_kind == DbKind::SqlServer ? QStringLiteral("ROLLBACK TRANSACTION ") + n
                                        : QStringLiteral("ROLLBACK TO SAVEPOINT ") + n);
    // Going back to a savepoint also undoes a SET made after it. If the SET came before the
    // savepoint, sending it again changes nothing.
    if (m_timeoutSetInTrans)
        applyCommandTimeout();
}

bool Connection::backToSavepoint(const QString& name) noexcept
{
    try {
        // The order matters: in PostgreSQL a failed statement blocks everything but a rollback, so
        // the release works only after it. The release is needed because rolling back to a
        // savepoint leaves it in place.
        RollbackToSavepoint(name);
        ReleaseSavepoint(name);
        return true;
    } catch (...) {
        return false;
    }
}

int pgAdoType(int oid)
{
    // There is no Qt type to fall back on here, so an OID that is not listed gives adVarWChar.
    return pgType(oid, QMetaType());
}

// ---- Connection: catalogue and handles ------------------------------------------------------

namespace {

// The table of that name as the catalogue knows it, without regard to case: on PostgreSQL the
// first of the search path (an exact spelling wins over one that differs in case only), its oid;
// on SQLite its name; on SQL Server its schema. Null when there is none.
QVariant findTable(Connection& cnn, const QString& table)
{
    QString schema, name;
    splitTableName(table, &schema, &name);
    if (name.isEmpty())
        return QVariant();
    RecordsetPtr rs;
    switch (cnn.kind()) {
    case DbKind::PostgreSQL:
        // The parameters are bound by position, so the schema and the name are passed twice.
        // Tables, views, materialized views, partitioned and foreign tables count; an index of the
        // same name does not.
        rs = cnn.OpenRecordset(QStringLiteral("SELECT c.oid::int8 FROM pg_catalog.pg_class c"
                                              " JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
                                              " WHERE c.relkind IN ('r','v','m','p','f')"
                                              " AND lower(c.relname::text) = lower(CAST(? AS text))"
                                              " AND CASE WHEN coalesce(CAST(? AS text), '') = ''"
                                              " THEN n.nspname = ANY (current_schemas(true))"
                                              " ELSE lower(n.nspname::text) = lower(CAST(? AS text)) END"
                                              " ORDER BY (c.relname::text = CAST(? AS text)) DESC,"
                                              " array_position(current_schemas(true), n.nspname) LIMIT 1"),
                               {name, schema, schema, name});
        break;
    case DbKind::SQLite:
        // Temporary tables are kept in a catalogue of their own, so both are searched.
        rs = cnn.OpenRecordset(
            QStringLiteral("SELECT name FROM (SELECT name, type FROM sqlite_master UNION ALL"
                           " SELECT name, type FROM sqlite_temp_master)"
                           " WHERE type IN ('table','view') AND lower(name) = lower(?)"
                           " ORDER BY name = ? DESC LIMIT 1"),
            {name, name});
        break;
    case DbKind::SqlServer:
        rs = cnn.OpenRecordset(
            QStringLiteral("SELECT TOP 1 TABLE_SCHEMA FROM INFORMATION_SCHEMA.TABLES"
                           " WHERE UPPER(TABLE_NAME) = UPPER(?)"
                           " AND (COALESCE(?, '') = '' OR UPPER(TABLE_SCHEMA) = UPPER(?))"
                           " ORDER BY CASE WHEN TABLE_SCHEMA = SCHEMA_NAME() THEN 0 ELSE 1 END"),
            {name, schema, schema});
        break;
    case DbKind::None:
        return QVariant();
    }
    if (!rs || rs->EOF_())
        return QVariant();
    // What the first column holds depends on the engine: the oid, the table's name or its schema.
    // catalogueNames() binds it again without looking into it.
    return rs->value(0);
}

// The names that a catalogue query of the engine gives about a table that findTable found (its
// oid, name or schema bound first; on SQL Server the table's own name before its schema), in
// the query's order; empty when there is no such table.
QStringList catalogueNames(Connection& cnn, const QString& table, const QString& pgSql, const QString& sqliteSql,
                           const QString& sqlServerSql)
{
    QStringList out;
    const QVariant found = findTable(cnn, table);
    // An unknown table gives an empty list and no error.
    if (!found.isValid())
        return out;
    RecordsetPtr rs;
    switch (cnn.kind()) {
    case DbKind::PostgreSQL:
        rs = cnn.OpenRecordset(pgSql, {found});
        break;
    case DbKind::SQLite:
        rs = cnn.OpenRecordset(sqliteSql, {found});
        break;
    case DbKind::SqlServer: {
        QString schema, name;
        splitTableName(table, &schema, &name);
        // findTable() returned the schema here, so the name is taken from the caller's text once
        // more and bound first.
        rs = cnn.OpenRecordset(sqlServerSql, {name, found});
        break;
    }
    case DbKind::None:
        return out;
    }
    for (; rs && !rs->EOF_(); rs->MoveNext())
        out.append(rs->value(0).toString());
    return out;
}

} // namespace

bool Connection::tableExists(const QString& table)
{
    requireOpen();
    return findTable(*this, table).isValid();
}

QStringList Connection::tableColumns(const QString& table)
{
    requireOpen();
    // PostgreSQL numbers its system columns below 1 and keeps dropped ones in the catalogue with a
    // mark; both are left out. The names come in the order of the table.
    return catalogueNames(*this, table,
                          QStringLiteral("SELECT attname FROM pg_catalog.pg_attribute"
                                         " WHERE attrelid = CAST(? AS int8)::oid AND attnum > 0 AND NOT attisdropped"
                                         " ORDER BY attnum"),
                          QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"),
                          QStringLiteral("SELECT COLUMN_NAME FROM INFORMATION_SCHEMA.COLUMNS"
                                         " WHERE UPPER(TABLE_NAME) = UPPER(?) AND TABLE_SCHEMA = ?"
                                         " ORDER BY ORDINAL_POSITION"));
}

QStringList Connection::primaryKey(const QString& table)
{
    requireOpen();
    // The names come in the order of the key, not of the table: a key declared on (B, A) gives B,
    // then A, even when A is the earlier column.
    return catalogueNames(
        *this, table,
        QStringLiteral("SELECT a.attname FROM pg_catalog.pg_index i"
                       " JOIN pg_catalog.pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = ANY (i.indkey)"
                       " WHERE i.indrelid = CAST(? AS int8)::oid AND i.indisprimary"
                       " ORDER BY array_position(i.indkey::int2[], a.attnum)"),
        QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk"),
        QStringLiteral("SELECT k.COLUMN_NAME FROM INFORMATION_SCHEMA.TABLE_CONSTRAINTS c"
                       " JOIN INFORMATION_SCHEMA.KEY_COLUMN_USAGE k ON k.CONSTRAINT_NAME = c.CONSTRAINT_NAME"
                       " AND k.CONSTRAINT_SCHEMA = c.CONSTRAINT_SCHEMA"
                       " WHERE c.CONSTRAINT_TYPE = 'PRIMARY KEY'"
                       " AND UPPER(c.TABLE_NAME) = UPPER(?) AND c.TABLE_SCHEMA = ?"
                       " ORDER BY k.ORDINAL_POSITION"));
}

pg_conn* Connection::pgHandle()
{
    // Null for any other engine, which callers such as Execute() use as the test for PostgreSQL.
    if (m_kind != DbKind::PostgreSQL || !isOpen())
        return nullptr;
    const QVariant v = m_db.driver()->handle();
    // The driver may name the pointer type by the struct or by its typedef, so both are accepted
    // before the cast. The handle still belongs to the driver and must not be closed here.
    if (v.isValid() && (qstrcmp(v.typeName(), "pg_conn*") == 0 || qstrcmp(v.typeName(), "PGconn*") == 0))
        return *static_cast<pg_conn* const*>(v.constData());
    return nullptr;
}

bool Connection::connectionLost()
{
    // The driver takes a connection that libpq found broken for closed; Close() was not called.
    if (m_kind != DbKind::PostgreSQL || m_qtName.isEmpty())
        return false;
    if (!m_db.isOpen())
        return true;
    pg_conn* pg = pgHandle();
    // PQstatus gives what libpq last saw and sends nothing. A server that has gone away is noticed
    // only after a request has failed.
    return pg && PQstatus(pg) == CONNECTION_BAD;
}

sqlite3* Connection::sqliteHandle()
{
    // openJet() calls this right after opening, to register the Jet functions and the progress
    // handler; later it serves the change counts and the transaction test.
    if (m_kind != DbKind::SQLite || m_qtName.isEmpty() || !m_db.isOpen())
        return nullptr;
    const QVariant v = m_db.driver()->handle();
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(v.constData());
    return nullptr;
}

} // namespace zel
