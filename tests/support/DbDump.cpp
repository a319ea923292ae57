/*
 * Turns the contents of a database into a sorted list of text lines, one per row, so that two
 * states can be compared without regard to row order. dumpDatabase() applies the caller's rules
 * for leaving out or rewriting data, and dumpDifference() reports the lines in which two such
 * lists differ.
 */
#include "support/DbDump.h"

#include "platform/AdoConnection.h"

#include <QMap>
#include <algorithm>

namespace zel::test {

long rowCount(Connection& cnn, const QString& table, const QString& where)
{
    return long(cnn.OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM ") + table +
                                  (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where))
                    ->value(0)
                    .toLongLong());
}

QStringList dumpDatabase(Connection& cnn, const DumpRules& rules, const QString& prefix)
{
    QStringList tables;
    const QString list =
        cnn.kind() == DbKind::SQLite
            ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                             "'sqlite_%' ORDER BY name")
            : QStringLiteral("SELECT tablename::text FROM pg_tables WHERE schemaname = 'public' ORDER "
                             "BY tablename");
    for (RecordsetPtr rs = cnn.OpenRecordset(list); !rs->EOF_(); rs->MoveNext())
        tables << rs->value(0).toString();
    QStringList out;
    for (const QString& table : std::as_const(tables)) {
        // Table names are looked up in lower case, so the rules must name tables that way; column
        // names match in any case.
        const QString key = table.toLower();
        if (rules.skipTables.contains(key))
            continue;
        const QStringList skip = rules.skipColumns + rules.skipColumnsOf.value(key);
        QStringList columns;
        for (const QString& c : cnn.tableColumns(table))
            if (!skip.contains(c, Qt::CaseInsensitive))
                columns << c;
        if (columns.isEmpty())
            continue;
        QString sql =
            QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + table;
        if (rules.whereOf.contains(key))
            sql += QStringLiteral(" WHERE ") + rules.whereOf.value(key);
        QStringList rows;
        for (RecordsetPtr rs = cnn.OpenRecordset(sql); !rs->EOF_(); rs->MoveNext()) {
            QString line = prefix + key;
            // NULL is written as \N, which keeps it apart from an empty text.
            for (int i = 0; i < rs->FieldCount(); ++i)
                line += QLatin1Char('|') + (rs->value(i).isNull() ? QStringLiteral("\\N") : rs->exactText(i));
            for (const auto& [from, to] : rules.replace)
                line.replace(from, to);
            rows << line;
        }
        // Duplicates are dropped after columns were skipped and texts replaced, so rows that
        // differed only there become one.
        if (rules.distinctTables.contains(key))
            rows.removeDuplicates();
        out << rows;
    }
    // The row queries have no ORDER BY, so without this sort equal contents could give different
    // lists.
    std::sort(out.begin(), out.end());
    return out;
}

QString dumpDifference(const QStringList& expected, const QStringList& actual, int limit)
{
    // Expected lines count up and actual ones down, so repeated rows matter. For a, a, b against
    // a, b, b the counts are a = 1 and b = -1, giving "- a" and "+ b".
    QMap<QString, int> count;
    for (const QString& l : expected)
        ++count[l];
    for (const QString& l : actual)
        --count[l];
    QStringList missing, extra;
    for (auto it = count.cbegin(); it != count.cend(); ++it) {
        for (int n = it.value(); n > 0; --n)
            if (missing.size() < limit)
                missing << QStringLiteral("- ") + it.key();
        for (int n = it.value(); n < 0; ++n)
            if (extra.size() < limit)
                extra << QStringLiteral("+ ") + it.key();
    }
    return (missing + extra).join(QLatin1Char('\n'));
}

} // namespace zel::test
