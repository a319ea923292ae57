#include "ddload/DDFileText.h"

#include "foundation/basTableText.h"
#include "platform/AdoConnection.h"
#include "platform/Error.h"

#include <QSet>

namespace zel {

SqlValueList splitDDValueLine(const QString& line, HashRule rule)
{
    const QStringList fields = line.split(QLatin1Char(','));
    SqlValueList values;
    values.reserve(fields.size());
    int n = 0;
    for (const QString& f : fields) {
        ++n;
        SqlValue v;
        if (f.isEmpty()) {
            v.text = QStringLiteral("NULL");
        } else if (f.startsWith(QLatin1Char('#')) &&
                   (rule == HashRule::FirstChar || (f.size() > 1 && f.endsWith(QLatin1Char('#'))))) {
            v.text = QString(f).replace(QLatin1Char('#'), QLatin1Char('\''));
        } else {
            v.text = f;
        }
        v.kind = sqlLiteralKind(v.text);
        if (v.kind == SqlLiteralKind::Invalid)
            throw Error(QStringLiteral("Field %1 is no SQL literal: %2").arg(n).arg(f.left(60)));
        values.append(std::move(v));
    }
    return values;
}

bool isDDPlainName(QStringView name)
{
    if (name.isEmpty())
        return false;
    for (QChar c : name)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
            return false;
    return true;
}

QStringList splitDDColumnLine(const QString& line, bool trimQuotes)
{
    QStringList names = line.split(QLatin1Char(','));
    if (trimQuotes)
        for (QString& n : names)
            n = TrimQuote(n);
    return names;
}

void checkDDColumns(const QStringList& columns, const QStringList& tableColumns, const QString& table)
{
    for (const QString& c : columns) {
        if (!isPlainSqlName(c))
            throw Error(QStringLiteral("Column name is no plain name: %1").arg(c.left(60)));
        bool found = false;
        for (const QString& t : tableColumns)
            if (t.compare(c, Qt::CaseInsensitive) == 0) {
                found = true;
                break;
            }
        if (!found)
            throw Error(QStringLiteral("Table %1 has no column %2").arg(table, c));
    }
}

DDCatalogue::DDCatalogue(Connection& cnn) : m_cnn(cnn)
{
    QString sql;
    if (cnn.kind() == DbKind::PostgreSQL)
        sql = QStringLiteral(
            "SELECT c.relname::text, a.attname::text FROM pg_catalog.pg_class c"
            " JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
            " JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid"
            " WHERE c.relkind IN ('r','v','m','p','f') AND n.nspname = ANY (current_schemas(false))"
            " AND a.attnum > 0 AND NOT a.attisdropped"
            " ORDER BY array_position(current_schemas(false), n.nspname), c.relname, a.attnum");
    else if (cnn.kind() == DbKind::SQLite)
        sql = QStringLiteral("SELECT m.name, p.name FROM sqlite_master m, pragma_table_info(m.name) p"
                             " WHERE m.type IN ('table','view') ORDER BY m.name, p.cid");
    if (sql.isEmpty())
        return;
    RecordsetPtr rs = cnn.OpenRecordset(sql);
    // The first schema of the search path that has a table of the name wins.
    QString last;
    QSet<QString> done;
    for (; !rs->EOF_(); rs->MoveNext()) {
        const QString table = rs->value(0).toString().toLower();
        if (table != last) {
            if (!last.isEmpty())
                done.insert(last);
            last = table;
        }
        if (done.contains(table))
            continue;
        m_tables[table].append(rs->value(1).toString());
    }
    m_whole = true;
}

QStringList DDCatalogue::columns(const QString& table)
{
    const QString key = table.toLower();
    auto it = m_tables.find(key);
    if (it != m_tables.end())
        return it.value();
    if (m_whole)
        return QStringList();
    return m_tables.insert(key, m_cnn.tableColumns(table)).value();
}

QString ddStoreIdOf(const QString& fileName)
{
    const qsizetype u = fileName.indexOf(QLatin1Char('_'), 1);
    if (u < 0)
        return QString();
    const qsizetype e = fileName.indexOf(QLatin1String(".txt"), u + 1, Qt::CaseInsensitive);
    if (e < 0)
        return QString();
    return fileName.mid(u + 1, e - u - 1);
}

} // namespace zel
