#pragma once
// The Access (Jet) stand-in on SQLite: what the system sends to a Jet database is made to work
// on the SQLite file that replaces it.
//  - "#2024/01/05#" date literals outside quoted text become text literals ('2024/01/05');
//  - "@@IDENTITY" becomes last_insert_rowid();
//  - date columns are declared "DATETIME COLLATE ZELDATE": the collation compares date texts by
//    their value, a date alone reading as 00:00:00, so '2024/01/05' equals '2024/01/05 00:00:00'
//    and '2024-01-05 00:00:00'; texts that are no date sort after the dates, as plain text;
//  - now() and getdate() give the local time as 'YYYY/MM/DD hh:mm:ss'; left(text, n) and
//    right(text, n) the first and the last n characters (LEFT and RIGHT are words of SQLite's
//    grammar, so calls to them are written with the name quoted);
//  - "TRUNCATE TABLE name" empties the table as a DELETE of all its rows.
#include <QDateTime>
#include <QString>
#include <QStringList>

struct sqlite3;

namespace zel {

// The SQL dialects whose quoting and comments the statement scanner knows.
enum class SqlDialect { SQLite, PostgreSQL, SqlServer };

// The statements of a text that a person typed.
struct SqlSplit
{
    QStringList parts;     // in their order, without the ";", untrimmed
    bool unclosed = false; // a quoted text, name, body or block comment is not closed: no parts
};

// Splits at every ";" outside quoted texts ('..' with '' doubling), quoted names (".."; SQLite
// also `..` and [..], SQL Server [..] with ]] doubling), PostgreSQL's E'..' texts with backslash
// escapes and $tag$..$tag$ bodies, and outside -- and /* */ comments (nested on PostgreSQL and
// SQL Server). Parts of white space and comments only are left out. A ";" inside a quote or
// comment never ends a statement, whatever the statement's kind.
SqlSplit splitSqlStatements(const QString& sql, SqlDialect dialect);

} // namespace zel

namespace zel::jet {

// A date and time read from a text.
struct DateText
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    bool hasTime = false;
};

// Reads a year-first date text: "2024/01/05", "2024-1-5", "2024.01.05", optionally followed
// (after blanks or "T") by "13:07", "13:07:09" or "13:07:09.123"; blanks around it are allowed.
// False when the text is no such date or names a day that does not exist.
bool parseDateText(const char* text, qsizetype length, DateText* out);
bool parseDateText(const QString& text, DateText* out);
// The same read as a QDateTime (00:00:00 for a date alone); invalid when the text is no date.
QDateTime dateTimeFromText(const QString& text);

// The collation ZELDATE: <0, 0 or >0 as a sorts before, with or after b (UTF-8 texts).
int compareDateTexts(const char* a, qsizetype aLength, const char* b, qsizetype bLength);

// Rewrites a statement for SQLite: date literals between "#" outside quoted text and comments
// become text literals keeping the written text; "@@IDENTITY" becomes last_insert_rowid();
// left( and right( become "left"( and "right"(; a statement "TRUNCATE [TABLE] name" becomes
// "DELETE FROM name" (SQLite has no TRUNCATE).
QString rewriteForSqlite(const QString& sql);

// Splits a script into its statements (the ";" ends of complete statements; quoted text,
// comments and trigger bodies stay whole). Pieces holding only blanks and comments are dropped.
QStringList splitSqliteStatements(const QString& sql);

// Registers ZELDATE, now(), getdate(), left() and right() on the connection. Returns an SQLite result code.
int registerJetFunctions(sqlite3* db);

} // namespace zel::jet
