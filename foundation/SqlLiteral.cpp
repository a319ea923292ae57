/*
 * Recognizes SQL literals, splits comma-separated lines of them and turns them into variants, COPY
 * fields or joined text; it also checks names and writes doubles as short text.
 * TableTextFields::split notes for each field its kind and its place in the line or in a buffer of
 * converted text, and values() copies the fields out. The kind found by sqlLiteralKind steers
 * sqlLiteralValue and appendCopyField, which rely on it and do not check the text again.
 * vbNumberText and vbNumberValue share shortDecimal as their fast path.
 */
#include "foundation/SqlLiteral.h"

#include "platform/Error.h"

#include <charconv>
#include <cmath>
#include <string>

namespace zel {

namespace {

inline bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// ASCII digits only, unlike QChar::isDigit, which takes those of other scripts too.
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

// The whole text has to be one number. "5.", ".5" and "-1e3" pass; ".", "1e" and "1 2" do not.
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
    // The length test keeps a single apostrophe from serving as both the opening and the closing
    // one.
    if (n < 2 || v[0] != QLatin1Char('\'') || v[n - 1] != QLatin1Char('\''))
        return false;
    for (qsizetype i = 1; i < n - 1; ++i) {
        if (v[i] == QLatin1Char('\'')) {
            // An apostrophe inside has to be doubled, and its partner may not be the closing one:
            // 'it''s' passes, while 'a','b' and three apostrophes in a row fail.
            if (i + 1 >= n - 1 || v[i + 1] != QLatin1Char('\''))
                return false;
            ++i;
        }
    }
    return true;
}

} // namespace

// The first character after the blanks decides which form is tested. A field of blanks alone is
// Invalid here, whereas splitOnce takes a field of no characters as NULL.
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

// Splits at every comma (plain) or at commas outside apostrophes (quoted), applies the reader's
// conversions (an empty field is NULL, a field that begins with "#" has every "#" turned into an
// apostrophe) and classifies. Returns the index of the first field that is no literal, or -1;
// with stopAtBad the split ends there.
qsizetype TableTextFields::splitOnce(bool quoted, bool stopAtBad)
{
    m_fields.clear();
    m_converted.clear();
    const QString& line = *m_line;
    const qsizetype n = line.size();
    const QChar* data = line.constData();
    qsizetype bad = -1;
    qsizetype start = 0;
    bool inText = false;
    // Runs one step past the last character, so the end of the line closes a field as a comma
    // does. An empty line gives one NULL field, and "1," gives two fields.
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n) {
            const QChar c = data[i];
            if (c != QLatin1Char(',')) {
                // A doubled apostrophe flips the state twice and so leaves it unchanged. A "#"
                // does not open a text here.
                if (quoted && c == QLatin1Char('\''))
                    inText = !inText;
                continue;
            }
            if (inText)
                continue;
        }
        Field f;
        f.size = i - start;
        if (f.size == 0) {
            f.source = Source::Null;
            f.kind = SqlLiteralKind::Null;
        } else if (data[start] == QLatin1Char('#')) {
            f.source = Source::Converted;
            // Stored as an offset, not a pointer, because the buffer can move when later fields
            // are appended.
            f.start = m_converted.size();
            m_converted.append(data + start, f.size);
            QChar* c = m_converted.data() + f.start;
            // For example, #2024/1/5# becomes '2024/1/5' and is then classified as a text.
            for (qsizetype k = 0; k < f.size; ++k)
                if (c[k] == QLatin1Char('#'))
                    c[k] = QLatin1Char('\'');
            f.kind = sqlLiteralKind(QStringView(m_converted).mid(f.start, f.size));
        } else {
            f.start = start;
            f.kind = sqlLiteralKind(QStringView(data + start, f.size));
        }
        if (f.kind == SqlLiteralKind::Invalid && bad < 0) {
            // The field has not been stored yet, so the current count is its index.
            bad = qsizetype(m_fields.size());
            if (stopAtBad)
                return bad;
        }
        m_fields.push_back(f);
        start = i + 1;
    }
    return bad;
}

qsizetype TableTextFields::split(const QString& line)
{
    // Just the address is kept: the line must live unchanged for as long as text(), values() or
    // throwNotALiteral() is used.
    m_line = &line;
    // A line whose plain comma split gives literals is split that way; otherwise commas inside
    // texts belong to the texts.
    if (splitOnce(false, true) < 0)
        return -1;
    // This pass goes on after a bad field, so that field is stored and throwNotALiteral can quote
    // it.
    return splitOnce(true, false);
}

QStringView TableTextFields::text(qsizetype i) const
{
    const Field& f = m_fields[i];
    switch (f.source) {
    case Source::Line:
        return QStringView(m_line->constData() + f.start, f.size);
    case Source::Converted:
        return QStringView(m_converted).mid(f.start, f.size);
    case Source::Null:
        break;
    }
    return u"NULL";
}

// The result owns its texts and no longer depends on the line.
SqlValueList TableTextFields::values() const
{
    SqlValueList out;
    out.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        out.append(SqlValue{text(i).toString(), m_fields[i].kind});
    return out;
}

void TableTextFields::throwNotALiteral(qsizetype bad) const
{
    QString shown = text(bad).toString();
    if (shown.size() > 60)
        shown = shown.left(60) + QStringLiteral("...");
    // Fields are counted from 1 for the reader. The field text goes in last, so a "%1" inside it
    // is not taken for a place marker.
    throw Error(QStringLiteral("field %1 is not one SQL literal (NULL, TRUE, FALSE, a number or a "
                               "text in apostrophes): %2")
                    .arg(bad + 1)
                    .arg(shown));
}

SqlValueList splitTableTextLine(const QString& line)
{
    TableTextFields fields;
    const qsizetype bad = fields.split(line);
    if (bad >= 0)
        fields.throwNotALiteral(bad);
    return fields.values();
}

// Tells whether the number of apostrophes is odd. Doubled ones cancel out: 1,'it''s' ends outside
// a text, 1,'ab ends inside one.
bool endsInsideTextLiteral(QStringView line)
{
    bool inText = false;
    for (QChar c : line)
        if (c == QLatin1Char('\''))
            inText = !inText;
    return inText;
}

// The texts go in as they are, with no quoting added. The first loop measures them so that the
// string is allocated once.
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

// Expects a literal already classified as Text: the first and last characters are dropped unseen,
// and 'it''s' gives it's. Fewer than two characters give an empty string.
QString sqlTextContent(QStringView literal)
{
    const QStringView v = trimBlanks(literal);
    if (v.size() < 2)
        return QString();
    QString s;
    s.reserve(v.size() - 2);
    for (qsizetype i = 1; i < v.size() - 1; ++i) {
        s += v[i];
        // The second of a pair is skipped; the bound keeps the closing apostrophe out of the
        // comparison.
        if (v[i] == QLatin1Char('\'') && i + 1 < v.size() - 1 && v[i + 1] == QLatin1Char('\''))
            ++i;
    }
    return s;
}

bool sqlIntegerValue(QStringView number, qlonglong* out)
{
    const QStringView v = trimBlanks(number);
    // The common case, a sign and up to 18 digits, without the locale's number parser.
    {
        qsizetype i = 0;
        const bool negative = !v.isEmpty() && v[0] == QLatin1Char('-');
        if (!v.isEmpty() && (negative || v[0] == QLatin1Char('+')))
            ++i;
        const qsizetype digits = v.size() - i;
        // Eighteen digits always fit a signed 64-bit integer, so the sum below cannot overflow;
        // nineteen may not fit and go to the parser further down.
        if (digits > 0 && digits <= 18) {
            qlonglong n = 0;
            for (; i < v.size() && isDigit(v[i]); ++i)
                n = n * 10 + (v[i].unicode() - '0');
            if (i == v.size()) {
                if (out)
                    *out = negative ? -n : n;
                return true;
            }
        }
    }
    // A point or an exponent makes it no integer even when the value is whole: 5.0 is refused, and
    // sqlLiteralValue reads it as a double.
    for (QChar c : v)
        if (c == QLatin1Char('.') || c == QLatin1Char('e') || c == QLatin1Char('E'))
            return false;
    bool ok = false;
    // Fails for numbers beyond 64 bits; *out then stays untouched.
    const qlonglong n = v.toLongLong(&ok);
    if (ok && out)
        *out = n;
    return ok;
}

double sqlNumberValue(QStringView number)
{
    const QStringView v = trimBlanks(number);
    // A number literal is ASCII; std::from_chars rounds to the nearest double as the locale's
    // parser does. Anything else it does not read whole (an overflow, say) is left to that parser.
    char buf[64];
    if (v.size() < qsizetype(sizeof buf)) {
        qsizetype n = 0;
        for (QChar c : v) {
            // Stopping here leaves n short of the text's length, which sends the text to the
            // parser at the end.
            if (c.unicode() >= 0x80)
                break;
            buf[n++] = char(c.unicode());
        }
        if (n == v.size()) {
            const char* begin = buf;
            // std::from_chars refuses a leading plus. It is skipped only before a digit or a
            // point; otherwise "+-5" would be read as -5.
            if (n > 1 && buf[0] == '+' && (isDigit(QLatin1Char(buf[1])) || buf[1] == '.'))
                ++begin;
            double d = 0;
            const auto [end, ec] = std::from_chars(begin, buf + n, d);
            if (ec == std::errc() && end == buf + n)
                return d;
        }
    }
    return v.toDouble();
}

QVariant sqlLiteralValue(const SqlValue& value)
{
    switch (value.kind) {
    case SqlLiteralKind::Boolean:
        return QVariant(trimBlanks(value.text).compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0);
    case SqlLiteralKind::Number: {
        qlonglong n = 0;
        // Whole numbers stay exact as 64-bit integers: 12 gives an integer, 1.5 a double. An
        // integer too long for 64 bits also becomes a double, with the precision of one.
        if (sqlIntegerValue(value.text, &n))
            return QVariant(n);
        return QVariant(sqlNumberValue(value.text));
    }
    case SqlLiteralKind::Text:
        return QVariant(sqlTextContent(value.text));
    case SqlLiteralKind::Null:
    case SqlLiteralKind::Invalid:
        break;
    }
    // NULL, and a text that is no literal, give an invalid variant, the Empty of Record.
    return QVariant();
}

// Writes one field in the text format of PostgreSQL's COPY, where \N stands for NULL. The
// separators between fields and the line end are left to the caller.
void appendCopyField(QString& out, const SqlValue& value)
{
    switch (value.kind) {
    case SqlLiteralKind::Null:
    case SqlLiteralKind::Invalid:
        out += QLatin1String("\\N");
        return;
    case SqlLiteralKind::Boolean:
    case SqlLiteralKind::Number:
        // The digits are copied as written, so a long number loses nothing by passing through a
        // double.
        out += trimBlanks(value.text);
        return;
    case SqlLiteralKind::Text:
        break;
    }
    const QStringView v = trimBlanks(value.text);
    // The loop leaves out the enclosing apostrophes. Tabs, line ends and backslashes would
    // otherwise be read as COPY syntax: 'a''b\c' is written as a'b\\c, and a text made of \N
    // becomes \\N, which does not read as NULL.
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

// Letters and digits are compared as ASCII ranges, so those of other scripts fail unless extra
// lists them. An empty name fails as well.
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

// Returns normally when each name passes both tests, and throws at the first that does not. Letter
// case is ignored in the comparison with the table's columns.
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

namespace {

// The value as m / 10^k with at most six decimals and fifteen digits, from 0.0001 up, when the
// double nearest to that decimal is the value itself: its text of fifteen significant digits is
// then that decimal, in plain digits.
bool shortDecimal(double value, qint64& m, int& k)
{
    static const double kTens[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    const double a = std::fabs(value);
    // Written as a negated range so that NaN, which fails every comparison, is refused too.
    if (!(a >= 1e-4 && a < 1e15))
        return false;
    // Tries the fewest decimals first: 2.5 is not whole at k = 0, and at k = 1 it gives m = 25.
    for (k = 0; k < 7; ++k) {
        const double scaled = value * kTens[k];
        if (std::fabs(scaled) >= 1e15)
            return false;
        const double whole = std::nearbyint(scaled);
        if (whole == scaled) {
            // The multiplication can round to a whole number by accident; dividing back has to
            // give the very same double.
            if (whole / kTens[k] != value)
                return false;
            m = qint64(whole);
            return true;
        }
    }
    return false;
}

} // namespace

QString vbNumberText(double value, int digits)
{
    // Minus zero also ends here and loses its sign.
    if (value == 0)
        return QStringLiteral("0");
    if (!std::isfinite(value))
        return QString::number(value);
    qint64 m = 0;
    int k = 0;
    // The shortcut matches the general route at fifteen digits only; other precisions take the
    // route below.
    if (digits == 15 && shortDecimal(value, m, k)) {
        // The digits of m with the point k from the end, without the zeros that end a fraction.
        char buf[32];
        // The sign is left out until the end so that the zeros and the point are placed among
        // digits alone.
        const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, m < 0 ? -m : m);
        std::string d(buf, end);
        // A whole number skips this block and keeps its final zeros: 100 stays 100.
        if (k > 0) {
            // Pads so that a digit stands before the point: 0.05 comes as m = 5 and k = 2, grows
            // to "005" and becomes "0.05".
            if (qsizetype(d.size()) <= k)
                d.insert(0, std::size_t(k + 1) - d.size(), '0');
            d.insert(d.size() - std::size_t(k), 1, '.');
            while (d.back() == '0')
                d.pop_back();
            if (d.back() == '.')
                d.pop_back();
        }
        if (m < 0)
            d.insert(0, 1, '-');
        return QString::fromLatin1(d.data(), qsizetype(d.size()));
    }
    // Reached by values with more digits or outside the plain range: 1e15 comes out as 1E+15.
    QString s = QString::number(value, 'g', digits);
    s.replace(QLatin1Char('e'), QLatin1Char('E'));
    return s;
}

// Gives the double that the value's fifteen-digit text reads back as, which removes binary
// residue: 0.1 + 0.2 becomes 0.3. Infinity and NaN give 0 here, whereas vbNumberText writes them
// out.
double vbNumberValue(double value)
{
    if (value == 0 || !std::isfinite(value))
        return 0;
    qint64 m = 0;
    int k = 0;
    // A short decimal reads back as itself, so no text has to be made.
    if (shortDecimal(value, m, k))
        return value;
    bool ok = false;
    const double read = vbNumberText(value, 15).toDouble(&ok);
    return ok ? read : 0;
}

} // namespace zel
