#include "foundation/SqlLiteral.h"

#include "platform/Error.h"

#include <cmath>

namespace zel {

namespace {

inline bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

inline bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

QStringView trimBlanks(QStringView v)
{
    qsizetype b = 0;
    qsizetype e = v.size();
    while (b < e && isBlank(v[b]))
        ++b;
    while (e > b && isBlank(v[e - 1]))
        --e;
    return v.mid(b, e - b);
}

bool isNumber(QStringView v)
{
    qsizetype i = 0;
    const qsizetype n = v.size();
    if (i < n && (v[i] == QLatin1Char('+') || v[i] == QLatin1Char('-')))
        ++i;
    qsizetype digits = 0;
    while (i < n && isDigit(v[i])) {
        ++i;
        ++digits;
    }
    if (i < n && v[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && isDigit(v[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (i < n && (v[i] == QLatin1Char('e') || v[i] == QLatin1Char('E'))) {
        ++i;
        if (i < n && (v[i] == QLatin1Char('+') || v[i] == QLatin1Char('-')))
            ++i;
        qsizetype expDigits = 0;
        while (i < n && isDigit(v[i])) {
            ++i;
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    return i == n;
}

bool isTextLiteral(QStringView v)
{
    const qsizetype n = v.size();
    if (n < 2 || v[0] != QLatin1Char('\'') || v[n - 1] != QLatin1Char('\''))
        return false;
    for (qsizetype i = 1; i < n - 1; ++i) {
        if (v[i] == QLatin1Char('\'')) {
            if (i + 1 >= n - 1 || v[i + 1] != QLatin1Char('\''))
                return false;
            ++i;
        }
    }
    return true;
}

// The reader's own conversions of one field.
QString convertField(QStringView field)
{
    if (field.isEmpty())
        return QStringLiteral("NULL");
    if (field[0] == QLatin1Char('#')) {
        QString s = field.toString();
        s.replace(QLatin1Char('#'), QLatin1Char('\''));
        return s;
    }
    return field.toString();
}

// Splits at every comma (plain) or at commas outside apostrophes (quoted), converts and
// classifies. Returns the index of the first field that is no literal, or -1.
qsizetype splitAndCheck(const QString& line, bool quoted, SqlValueList& out)
{
    out.clear();
    qsizetype bad = -1;
    qsizetype start = 0;
    bool inText = false;
    const qsizetype n = line.size();
    const QChar* data = line.constData();
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n) {
            const QChar c = data[i];
            if (quoted && c == QLatin1Char('\''))
                inText = !inText;
            if (c != QLatin1Char(',') || inText)
                continue;
        }
        SqlValue v;
        v.text = convertField(QStringView(data + start, i - start));
        v.kind = sqlLiteralKind(v.text);
        if (v.kind == SqlLiteralKind::Invalid && bad < 0)
            bad = out.size();
        out.append(std::move(v));
        start = i + 1;
    }
    return bad;
}

} // namespace

SqlLiteralKind sqlLiteralKind(QStringView value)
{
    const QStringView v = trimBlanks(value);
    if (v.isEmpty())
        return SqlLiteralKind::Invalid;
    const QChar c = v[0];
    if (c == QLatin1Char('\''))
        return isTextLiteral(v) ? SqlLiteralKind::Text : SqlLiteralKind::Invalid;
    if (isDigit(c) || c == QLatin1Char('-') || c == QLatin1Char('+') || c == QLatin1Char('.'))
        return isNumber(v) ? SqlLiteralKind::Number : SqlLiteralKind::Invalid;
    if (v.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
        return SqlLiteralKind::Null;
    if (v.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 ||
        v.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
        return SqlLiteralKind::Boolean;
    return SqlLiteralKind::Invalid;
}

SqlValueList splitTableTextLine(const QString& line)
{
    SqlValueList values;
    if (splitAndCheck(line, false, values) < 0)
        return values;
    const qsizetype bad = splitAndCheck(line, true, values);
    if (bad >= 0) {
        QString shown = values.at(bad).text;
        if (shown.size() > 60)
            shown = shown.left(60) + QStringLiteral("...");
        throw Error(QStringLiteral("field %1 is not one SQL literal (NULL, TRUE, FALSE, a number or a "
                                   "text in apostrophes): %2")
                        .arg(bad + 1)
                        .arg(shown));
    }
    return values;
}

bool endsInsideTextLiteral(QStringView line)
{
    bool inText = false;
    for (QChar c : line)
        if (c == QLatin1Char('\''))
            inText = !inText;
    return inText;
}

QString joinSqlValues(const SqlValueList& values)
{
    QString s;
    qsizetype size = 0;
    for (const SqlValue& v : values)
        size += v.text.size() + 1;
    s.reserve(size);
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            s += QLatin1Char(',');
        s += values[i].text;
    }
    return s;
}

QString sqlTextContent(QStringView literal)
{
    const QStringView v = trimBlanks(literal);
    if (v.size() < 2)
        return QString();
    QString s;
    s.reserve(v.size() - 2);
    for (qsizetype i = 1; i < v.size() - 1; ++i) {
        s += v[i];
        if (v[i] == QLatin1Char('\'') && i + 1 < v.size() - 1 && v[i + 1] == QLatin1Char('\''))
            ++i;
    }
    return s;
}

bool sqlIntegerValue(QStringView number, qlonglong* out)
{
    const QStringView v = trimBlanks(number);
    for (QChar c : v)
        if (c == QLatin1Char('.') || c == QLatin1Char('e') || c == QLatin1Char('E'))
            return false;
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    if (ok && out)
        *out = n;
    return ok;
}

QVariant sqlLiteralValue(const SqlValue& value)
{
    switch (value.kind) {
    case SqlLiteralKind::Boolean:
        return QVariant(trimBlanks(value.text).compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0);
    case SqlLiteralKind::Number: {
        qlonglong n = 0;
        if (sqlIntegerValue(value.text, &n))
            return QVariant(n);
        return QVariant(trimBlanks(value.text).toDouble());
    }
    case SqlLiteralKind::Text:
        return QVariant(sqlTextContent(value.text));
    case SqlLiteralKind::Null:
    case SqlLiteralKind::Invalid:
        break;
    }
    return QVariant();
}

void appendCopyField(QString& out, const SqlValue& value)
{
    switch (value.kind) {
    case SqlLiteralKind::Null:
    case SqlLiteralKind::Invalid:
        out += QLatin1String("\\N");
        return;
    case SqlLiteralKind::Boolean:
    case SqlLiteralKind::Number:
        out += trimBlanks(value.text);
        return;
    case SqlLiteralKind::Text:
        break;
    }
    const QStringView v = trimBlanks(value.text);
    for (qsizetype i = 1; i < v.size() - 1; ++i) {
        const QChar c = v[i];
        switch (c.unicode()) {
        case '\'':
            out += c;
            ++i; // the second of a doubled apostrophe
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        default:
            out += c;
        }
    }
}

bool isPlainSqlName(QStringView name, QStringView extra)
{
    if (name.isEmpty())
        return false;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        const bool plain =
            (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_';
        if (!plain && !extra.contains(c))
            return false;
    }
    return true;
}

void checkColumnNames(const QStringList& names, const QStringList& tableColumns)
{
    for (const QString& name : names) {
        if (!isPlainSqlName(name))
            throw Error(
                QStringLiteral("column name %1 is not a plain name (letters, digits and \"_\")").arg(name));
        if (!tableColumns.contains(name, Qt::CaseInsensitive))
            throw Error(QStringLiteral("column %1 does not exist in the table").arg(name));
    }
}

QString vbNumberText(double value, int digits)
{
    if (value == 0)
        return QStringLiteral("0");
    if (!std::isfinite(value))
        return QString::number(value);
    QString s = QString::number(value, 'g', digits);
    s.replace(QLatin1Char('e'), QLatin1Char('E'));
    return s;
}

} // namespace zel
