/*
 * Turns SQL with # date literals, TRUNCATE, @@IDENTITY and LEFT/RIGHT calls into SQL that SQLite
 * runs, cuts scripts into statements, and reads and orders date texts. The rewriting and both
 * splitters step through the text one character at a time and let skipQuotedOrComment carry them
 * over quoted parts and comments, so a mark inside those has no effect. parseDateText alone
 * decides what counts as a date, for the literals, for dateTimeFromText and for the ZELDATE
 * collation. registerJetFunctions has to run on a connection before its SQL can use that
 * collation, now, getdate, or the quoted "left" and "right" that the rewriting produces.
 */
#include "platform/JetSql.h"

#include <cstring>
#include <sqlite3.h>

namespace zel::jet {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Reads 1..maxDigits digits at p; false when there is none.
bool readNumber(const char*& p, const char* end, int maxDigits, int* value, int minDigits = 1)
{
    // p moves past the digits read even when the result is false, while *value is set only on
    // success. Digits beyond maxDigits stay unread: "12345" with a maximum of 4 gives 1234 and
    // leaves p on the 5, which the caller's separator check then refuses.
    int n = 0;
    int v = 0;
    while (p < end && isDigit(*p) && n < maxDigits) {
        v = v * 10 + (*p - '0');
        ++p;
        ++n;
    }
    if (n < minDigits)
        return false;
    *value = v;
    return true;
}

// The month must be 1 to 12, since it indexes the table; parseDateText tests the month before it
// calls this.
int daysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The Gregorian rule: 2024 and 2000 have 29 days in February, 1900 has 28.
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0))
        return 29;
    return days[month - 1];
}

bool isIdentifierChar(QChar c);

// At s[i], a quoted text or name, or a comment, may begin: returns the index just past it, or i
// when none begins there. A text or block comment left open runs to the end of s, and *unclosed
// (when given) is set. What quotes depends on the dialect:
//  - every dialect: '..' with '' doubling, "..", -- to the line end, /* .. */;
//  - SQLite: also `..` and [..]; block comments do not nest;
//  - SQL Server: also [..] with ]] doubling; block comments nest;
//  - PostgreSQL: also E'..' with backslash escapes and $tag$..$tag$ bodies; block comments nest.
qsizetype skipQuotedOrComment(const QString& s, qsizetype i, SqlDialect dialect = SqlDialect::SQLite,
                              bool* unclosed = nullptr)
{
    const qsizetype n = s.size();
    const QChar c = s.at(i);
    // An unclosed part swallows the rest of the text: returning n ends the caller's scan, so
    // nothing inside it is taken for SQL.
    auto open = [&] {
        if (unclosed)
            *unclosed = true;
        return n;
    };
    // Finds the closing mark from `from` on, taking a doubled one as content: in 'it''s' the two
    // middle quotes are stepped over as a pair and the last one ends the text.
    auto doubled = [&](QChar close, qsizetype from) {
        qsizetype j = from;
        while (j < n) {
            if (s.at(j) == close) {
                if (j + 1 < n && s.at(j + 1) == close) {
                    j += 2;
                    continue;
                }
                return j + 1;
            }
            ++j;
        }
        return open();
    };
    // E and $ open a quoted part only at the start of a word. In a name such as a$b$ the $ belongs
    // to the name, and taking it for a tag would hide the SQL after it.
    const bool wordStart = i == 0 || !isIdentifierChar(s.at(i - 1));
    if (dialect == SqlDialect::PostgreSQL && (c == u'E' || c == u'e') && wordStart && i + 1 < n &&
        s.at(i + 1) == u'\'') {
        // An escape string: a backslash takes the next character with it.
        qsizetype j = i + 2;
        while (j < n) {
            const QChar d = s.at(j);
            if (d == u'\\') {
                // A backslash as the last character takes j past n; the loop then ends and the
                // text counts as unclosed.
                j += 2;
                continue;
            }
            if (d == u'\'') {
                if (j + 1 < n && s.at(j + 1) == u'\'') {
                    j += 2;
                    continue;
                }
                return j + 1;
            }
            ++j;
        }
        return open();
    }
    if (c == u'\'' || c == u'"' || (c == u'`' && dialect == SqlDialect::SQLite))
        return doubled(c, i + 1);
    if (c == u'[' && dialect == SqlDialect::SqlServer)
        return doubled(u']', i + 1);
    if (c == u'[' && dialect == SqlDialect::SQLite) {
        // SQLite has no ]] doubling, so the first ] closes the name.
        const qsizetype j = s.indexOf(u']', i + 1);
        return j < 0 ? open() : j + 1;
    }
    if (c == u'$' && dialect == SqlDialect::PostgreSQL && wordStart) {
        // $tag$ opens a body that the same $tag$ closes; the tag is empty or a name that does
        // not begin with a digit ($1 is a parameter).
        qsizetype j = i + 1;
        if (j < n && (s.at(j).isLetter() || s.at(j) == u'_')) {
            while (j < n && (s.at(j).isLetterOrNumber() || s.at(j) == u'_'))
                ++j;
        }
        // Without a second $ this is no tag, as with the parameter $1, and the $ is left to the
        // caller as an ordinary character.
        if (j >= n || s.at(j) != u'$')
            return i;
        // The tag includes both of its $ signs, so $a$ is closed by $a$ and not by a $$ or $b$
        // within the body.
        const QStringView tag = QStringView(s).mid(i, j + 1 - i);
        const qsizetype close = QStringView(s).indexOf(tag, j + 1);
        return close < 0 ? open() : close + tag.size();
    }
    if (c == u'-' && i + 1 < n && s.at(i + 1) == u'-') {
        const qsizetype j = s.indexOf(u'\n', i + 2);
        // A line comment that reaches the end of the text is complete, so *unclosed is not set
        // here.
        return j < 0 ? n : j + 1;
    }
    if (c == u'/' && i + 1 < n && s.at(i + 1) == u'*') {
        if (dialect == SqlDialect::SQLite) {
            const qsizetype j = s.indexOf(QLatin1String("*/"), i + 2);
            return j < 0 ? open() : j + 2;
        }
        int depth = 1;
        qsizetype j = i + 2;
        while (j + 1 < n) {
            if (s.at(j) == u'/' && s.at(j + 1) == u'*') {
                ++depth;
                j += 2;
            } else if (s.at(j) == u'*' && s.at(j + 1) == u'/') {
                j += 2;
                if (--depth == 0)
                    return j;
            } else {
                ++j;
            }
        }
        return open();
    }
    return i;
}

// Decides where a word ends for the keyword tests, so that "left" within a longer name such as
// left_side or myleft is not taken for the keyword.
bool isIdentifierChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// The length of "left" or "right" at s[i] when a function call's "(" follows it; 0 otherwise.
qsizetype wordFunctionLength(const QString& s, qsizetype i)
{
    // The "(" tells the function from the join: LEFT (name, 2) gives 4, while LEFT JOIN gives 0
    // and stays a keyword.
    for (const QLatin1String word : {QLatin1String("left"), QLatin1String("right")}) {
        const qsizetype end = i + word.size();
        if (QStringView(s).mid(i, word.size()).compare(word, Qt::CaseInsensitive) != 0)
            continue;
        qsizetype j = end;
        while (j < s.size() && s.at(j).isSpace())
            ++j;
        if (j < s.size() && s.at(j) == u'(')
            return word.size();
    }
    return 0;
}

// True when the piece holds nothing but blanks, comments and ";".
bool isBlankStatement(const QString& s, SqlDialect dialect = SqlDialect::SQLite)
{
    // An empty piece is blank too. Quoted text counts as content, so the first quote ends the scan
    // with false.
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s.at(i);
        if (c.isSpace() || c == u';') {
            ++i;
            continue;
        }
        const bool comment =
            (c == u'-' || c == u'/') && i + 1 < s.size() && (s.at(i + 1) == u'-' || s.at(i + 1) == u'*');
        if (!comment)
            return false;
        i = skipQuotedOrComment(s, i, dialect);
    }
    return true;
}

// SQLite passes lengths in bytes and texts that need not end in a zero byte, so the lengths have
// to go along.
int zelDateCollation(void*, int aLength, const void* a, int bLength, const void* b)
{
    return compareDateTexts(static_cast<const char*>(a), aLength, static_cast<const char*>(b), bLength);
}

// Serves both now() and getdate(): the local time to the second, in a form that parseDateText
// reads back.
void nowFunction(sqlite3_context* ctx, int, sqlite3_value**)
{
    const QByteArray text =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")).toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because the byte array is gone
    // once this returns.
    sqlite3_result_text(ctx, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

void leftFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // The text is fetched before the byte count, because the fetch may convert the value and so
    // change its length.
    const auto* text = sqlite3_value_text(argv[0]);
    const int bytes = sqlite3_value_bytes(argv[0]);
    sqlite3_int64 chars = sqlite3_value_int64(argv[1]);
    if (!text) {
        sqlite3_result_null(ctx);
        return;
    }
    // Count characters, not bytes: a character starts at every byte that is no UTF-8 continuation.
    int end = 0;
    // Each pass takes one lead byte and its continuation bytes, so no character is cut: for "éa"
    // and a count of 1, end stops at 2. A count of zero or less gives an empty text, and one
    // beyond the length gives the whole text.
    while (end < bytes && chars > 0) {
        ++end;
        while (end < bytes && (text[end] & 0xC0) == 0x80)
            ++end;
        --chars;
    }
    sqlite3_result_text(ctx, reinterpret_cast<const char*>(text), end, SQLITE_TRANSIENT);
}

// The mirror of leftFunction: NULL in either argument gives NULL, and a count beyond the length
// gives the whole text.
void rightFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* text = sqlite3_value_text(argv[0]);
    const int bytes = sqlite3_value_bytes(argv[0]);
    sqlite3_int64 chars = sqlite3_value_int64(argv[1]);
    if (!text) {
        sqlite3_result_null(ctx);
        return;
    }
    // Walks back from the end, over continuation bytes to the lead byte of each character: for
    // "aé" and a count of 1, begin goes from 3 to 1 and the result is the two bytes of "é".
    int begin = bytes;
    while (begin > 0 && chars > 0) {
        --begin;
        while (begin > 0 && (text[begin] & 0xC0) == 0x80)
            --begin;
        --chars;
    }
    sqlite3_result_text(ctx, reinterpret_cast<const char*>(text) + begin, bytes - begin, SQLITE_TRANSIENT);
}

} // namespace

// Reads year, month and day, then an optional time, strictly from left to right; whatever is left
// over makes the text no date. The text needs no closing zero byte. `out` may be null for a mere
// test and is written only on success.
bool parseDateText(const char* text, qsizetype length, DateText* out)
{
    const char* p = text;
    const char* end = text + length;
    while (p < end && isBlank(*p))
        ++p;
    // With the trailing blanks gone, a blank found after the day has to be followed by a time.
    while (end > p && isBlank(end[-1]))
        --end;
    DateText d;
    // The year takes exactly four digits, so 24/01/05 is no date. The test of p against end comes
    // before the separator is read from *p.
    if (!readNumber(p, end, 4, &d.year, 4) || p >= end)
        return false;
    const char sep = *p;
    if (sep != '/' && sep != '-' && sep != '.')
        return false;
    ++p;
    // Both separators must be the same: 2024/1/5 passes, 2024/01-05 does not.
    if (!readNumber(p, end, 2, &d.month) || p >= end || *p != sep)
        return false;
    ++p;
    if (!readNumber(p, end, 2, &d.day))
        return false;
    // The month range is tested first, because daysInMonth would otherwise index outside its
    // table.
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > daysInMonth(d.year, d.month) || d.year < 1)
        return false;
    if (p < end) {
        if (*p == 'T' || *p == 't') {
            ++p;
        } else if (isBlank(*p)) {
            while (p < end && isBlank(*p))
                ++p;
        } else {
            return false;
        }
        // Once a T or a blank follows the day, hours and minutes are required; the seconds and
        // their fraction may be missing.
        if (!readNumber(p, end, 2, &d.hour) || p >= end || *p != ':')
            return false;
        ++p;
        if (!readNumber(p, end, 2, &d.minute))
            return false;
        if (p < end && *p == ':') {
            ++p;
            if (!readNumber(p, end, 2, &d.second))
                return false;
            if (p < end && *p == '.') {
                ++p;
                int digits = 0;
                int ms = 0;
                while (p < end && isDigit(*p)) {
                    // Digits after the third are read but dropped, so .1239 gives 123 ms without
                    // rounding, and a long fraction cannot overflow ms.
                    if (digits < 3)
                        ms = ms * 10 + (*p - '0');
                    ++digits;
                    ++p;
                }
                if (digits == 0)
                    return false;
                // Scales a short fraction up to milliseconds: .5 has one digit, so 5 is multiplied
                // by ten twice and gives 500.
                for (int k = digits; k < 3; ++k)
                    ms *= 10;
                d.msec = ms;
            }
        }
        if (p != end || d.hour > 23 || d.minute > 59 || d.second > 59)
            return false;
        d.hasTime = true;
    }
    if (out)
        *out = d;
    return true;
}

bool parseDateText(const QString& text, DateText* out)
{
    // Date texts are short and plain ASCII; anything longer is no date.
    if (text.size() > 64)
        return false;
    const QByteArray utf8 = text.toUtf8();
    return parseDateText(utf8.constData(), utf8.size(), out);
}

// A text that is no date gives an invalid QDateTime, which the caller can test with isValid(). The
// date and time are taken as local time.
QDateTime dateTimeFromText(const QString& text)
{
    DateText d;
    if (!parseDateText(text, &d))
        return QDateTime();
    return QDateTime(QDate(d.year, d.month, d.day), QTime(d.hour, d.minute, d.second, d.msec));
}

// The order behind ZELDATE: dates by their value, then all other texts by their bytes. Two
// spellings of one moment compare equal, such as 2024/1/5 and 2024-01-05, so a unique index with
// this collation takes them for duplicates. SQLite needs a consistent order here, as indexes built
// with it are searched by the same comparison; changing the order makes existing ones invalid.
int compareDateTexts(const char* a, qsizetype aLength, const char* b, qsizetype bLength)
{
    DateText da;
    DateText db;
    // The same limit of 64 as in the QString form of parseDateText, here counted in bytes; a
    // longer text is ordered as plain text.
    const bool aIsDate = aLength <= 64 && parseDateText(a, aLength, &da);
    const bool bIsDate = bLength <= 64 && parseDateText(b, bLength, &db);
    if (aIsDate && bIsDate) {
        const int ka[] = {da.year, da.month, da.day, da.hour, da.minute, da.second, da.msec};
        const int kb[] = {db.year, db.month, db.day, db.hour, db.minute, db.second, db.msec};
        for (int i = 0; i < 7; ++i) {
            if (ka[i] != kb[i])
                return ka[i] < kb[i] ? -1 : 1;
        }
        return 0;
    }
    // Placing every date before every other text keeps the order transitive; comparing such mixed
    // pairs by bytes could contradict the order by value.
    if (aIsDate != bIsDate)
        return aIsDate ? -1 : 1;
    const qsizetype common = qMin(aLength, bLength);
    const int c = common > 0 ? std::memcmp(a, b, size_t(common)) : 0;
    if (c != 0)
        return c;
    // When one text begins the other, the shorter comes first: "ab" before "abc".
    return aLength == bLength ? 0 : (aLength < bLength ? -1 : 1);
}

namespace {

// The length of the word at s[i] when it is `word` (any case) standing alone; 0 otherwise.
qsizetype wordAt(const QString& s, qsizetype i, QLatin1String word)
{
    // Near the end of s the view is shorter than the word and so does not match. The character
    // before i is not looked at; the caller has to know that a word begins there.
    if (QStringView(s).mid(i, word.size()).compare(word, Qt::CaseInsensitive) != 0)
        return 0;
    const qsizetype end = i + word.size();
    // A name that merely starts with the word gives 0, as "truncated" does for "truncate".
    return end < s.size() && isIdentifierChar(s.at(end)) ? 0 : word.size();
}

// "TRUNCATE [TABLE] name": SQLite has no TRUNCATE, so the statement becomes the DELETE of every
// row that does its work ("DELETE FROM name"), inside a transaction as well.
QString truncateAsDelete(const QString& sql)
{
    // Leading blanks and comments are stepped over to reach the first word. Quoted text also makes
    // skipQuotedOrComment advance, hence the extra test for - or /, which lets only comments pass.
    qsizetype i = 0;
    while (i < sql.size()) {
        if (sql.at(i).isSpace()) {
            ++i;
            continue;
        }
        const qsizetype skipped = skipQuotedOrComment(sql, i);
        if (skipped > i && (sql.at(i) == u'-' || sql.at(i) == u'/')) {
            i = skipped;
            continue;
        }
        break;
    }
    const qsizetype truncate = wordAt(sql, i, QLatin1String("truncate"));
    if (truncate == 0)
        return sql;
    qsizetype j = i + truncate;
    while (j < sql.size() && sql.at(j).isSpace())
        ++j;
    if (const qsizetype table = wordAt(sql, j, QLatin1String("table")); table > 0) {
        j += table;
        while (j < sql.size() && sql.at(j).isSpace())
            ++j;
    }
    // What stood before the keyword is kept, and the rest follows unchanged: "TRUNCATE TABLE t1"
    // becomes "DELETE FROM t1".
    return sql.left(i) + QStringLiteral("DELETE FROM ") + sql.mid(j);
}

} // namespace

QString rewriteForSqlite(const QString& input)
{
    const QString sql = input.contains(QLatin1String("truncate"), Qt::CaseInsensitive) ? truncateAsDelete(input) : input;
    // Most of the work is avoided when none of the marks occurs anywhere. A new rewriting rule
    // needs its own mark in this test, or its statements return here untouched.
    if (!sql.contains(u'#') && !sql.contains(u'@') &&
        !sql.contains(QLatin1String("left"), Qt::CaseInsensitive) &&
        !sql.contains(QLatin1String("right"), Qt::CaseInsensitive))
        return sql;
    static const QLatin1String identity("@@IDENTITY");
    QString out;
    out.reserve(sql.size() + 16);
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype skipped = skipQuotedOrComment(sql, i);
        if (skipped > i) {
            // Quoted texts, names and comments are copied as they stand, so '#2024/01/05#' inside
            // a text keeps its # signs.
            out += QStringView(sql).mid(i, skipped - i);
            i = skipped;
            continue;
        }
        const QChar c = sql.at(i);
        if (c == u'#') {
            const qsizetype close = sql.indexOf(u'#', i + 1);
            if (close > i) {
                const QString inner = sql.mid(i + 1, close - i - 1);
                // Only a real date is rewritten: #2024/01/05# becomes '2024/01/05', while #abc#
                // fails the test, its # is copied below and the scan goes on with the next
                // character.
                if (parseDateText(inner, nullptr)) {
                    out += u'\'';
                    out += inner.trimmed();
                    out += u'\'';
                    i = close + 1;
                    continue;
                }
            }
        } else if (c == u'@' &&
                   QStringView(sql).mid(i, identity.size()).compare(identity, Qt::CaseInsensitive) == 0 &&
                   (i + identity.size() >= n || !isIdentifierChar(sql.at(i + identity.size())))) {
            out += QLatin1String("last_insert_rowid()");
            i += identity.size();
            continue;
        } else if ((c == u'l' || c == u'L' || c == u'r' || c == u'R') &&
                   (i == 0 || !isIdentifierChar(sql.at(i - 1)))) {
            // LEFT and RIGHT are words of SQLite's grammar (joins): as function names they are quoted.
            const qsizetype word = wordFunctionLength(sql, i);
            if (word > 0) {
                out += u'"';
                out += QStringView(sql).mid(i, word);
                out += u'"';
                i += word;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

// Each statement keeps its closing ";" and is trimmed; pieces of only blanks, comments or ";" are
// dropped.
QStringList splitSqliteStatements(const QString& sql)
{
    QStringList out;
    const qsizetype n = sql.size();
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < n) {
        const qsizetype skipped = skipQuotedOrComment(sql, i);
        if (skipped > i) {
            i = skipped;
            continue;
        }
        if (sql.at(i) == u';') {
            // When the piece is not yet whole, start stays put and the next ";" tests a longer
            // piece. In a trigger with "BEGIN DELETE FROM a; END;" the first ";" is passed over
            // and the second one ends the statement.
            const QString piece = sql.mid(start, i + 1 - start);
            // A ";" inside a trigger body does not end the statement; SQLite's own test says
            // when the piece is a whole statement.
            if (sqlite3_complete(piece.toUtf8().constData())) {
                if (!isBlankStatement(piece))
                    out.append(piece.trimmed());
                start = i + 1;
            }
        }
        ++i;
    }
    // The last statement may lack its ";". An unclosed quote or comment also lands here, with
    // everything after it.
    const QString tail = sql.mid(start);
    if (!isBlankStatement(tail))
        out.append(tail.trimmed());
    return out;
}

} // namespace zel::jet

namespace zel {

// Unlike splitSqliteStatements, this cuts at every ";" outside quotes and comments, drops the ";"
// and leaves the parts untrimmed: "a; ;b" gives "a" and "b".
SqlSplit splitSqlStatements(const QString& sql, SqlDialect dialect)
{
    SqlSplit out;
    const qsizetype n = sql.size();
    qsizetype start = 0;
    qsizetype i = 0;
    auto take = [&](qsizetype end) {
        const QString piece = sql.mid(start, end - start);
        if (!jet::isBlankStatement(piece, dialect))
            out.parts.append(piece);
    };
    while (i < n) {
        bool unclosed = false;
        const qsizetype skipped = jet::skipQuotedOrComment(sql, i, dialect, &unclosed);
        if (unclosed) {
            // All or nothing: the parts already found are discarded, so a caller gets no first
            // half of a script whose end is unclear.
            out.parts.clear();
            out.unclosed = true;
            return out;
        }
        if (skipped > i) {
            i = skipped;
            continue;
        }
        if (sql.at(i) == u';') {
            take(i);
            start = i + 1;
        }
        ++i;
    }
    take(n);
    return out;
}

} // namespace zel

namespace zel::jet {

// Registers for this one connection, so each connection needs its own call. The first failure
// skips the remaining steps and its SQLite code is returned; what was registered before it stays.
int registerJetFunctions(sqlite3* db)
{
    int rc = sqlite3_create_collation_v2(db, "ZELDATE", SQLITE_UTF8, nullptr, zelDateCollation, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "now", 0, SQLITE_UTF8, nullptr, nowFunction, nullptr, nullptr,
                                        nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "getdate", 0, SQLITE_UTF8, nullptr, nowFunction, nullptr, nullptr,
                                        nullptr);
    // left and right depend only on their arguments and are marked deterministic, which lets
    // SQLite reuse a result and allow them in indexes; now and getdate go without the flag because
    // their value changes.
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "left", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                        leftFunction, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "right", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                        rightFunction, nullptr, nullptr, nullptr);
    return rc;
}

} // namespace zel::jet
