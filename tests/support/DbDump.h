#pragma once
// Every table of a database as text, to compare whole databases: one line per row, "table|value|
// value|...", sorted, without the columns that differ from one run to the next (the identity RNo,
// the times FileDate and UpdDate, and what the rules add). NULL reads "\N".
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace zel {
class Connection;
}

namespace zel::test {

struct DumpRules
{
    // Left out of every table (names without regard to case).
    QStringList skipColumns = {QStringLiteral("RNo"), QStringLiteral("FileDate"), QStringLiteral("UpdDate")};
    // Further columns left out, by table (lower-case table names).
    QHash<QString, QStringList> skipColumnsOf;
    // Tables left out (lower-case names).
    QStringList skipTables;
    // Tables compared as their distinct rows (lower-case names).
    QStringList distinctTables;
    // A condition that the rows of a table must meet (lower-case table names).
    QHash<QString, QString> whereOf;
    // Texts replaced in every line, in order (names of one site's databases and folders).
    QList<QPair<QString, QString>> replace;
};

// The dump of a PostgreSQL or SQLite database; every line begins with `prefix` (to tell databases
// apart in one list). Throws zel::DbError.
QStringList dumpDatabase(Connection& cnn, const DumpRules& rules = {}, const QString& prefix = QString());

// The number of rows of a table, of those meeting `where` when it is given. Throws zel::DbError.
long rowCount(Connection& cnn, const QString& table, const QString& where = QString());

// The lines that one dump has and the other has not (as a multiset), at most `limit` of each,
// marked "- " (only in `expected`) and "+ " (only in `actual`); empty when both are the same.
QString dumpDifference(const QStringList& expected, const QStringList& actual, int limit = 15);

} // namespace zel::test
