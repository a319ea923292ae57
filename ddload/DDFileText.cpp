/*
 * Turns the text of exchange files into checked SQL values and table or column names, loads menu
 * files section by section, and keeps the schema knowledge that loading needs. A value line is cut
 * at its commas and every field must prove to be an SQL literal, while names are checked before
 * they are put into statements. DDCatalogue remembers the columns and types of a connection's
 * tables, read in one query where the database allows it. The rest creates the loader's table and
 * indexes when they are missing, builds audit look-up conditions that fit those indexes, and
 * describes the transaction tables.
 */
#include "ddload/DDFileText.h"

#include "foundation/Globals.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "foundation/basTableText.h"
#include "platform/AdoConnection.h"
#include "platform/Error.h"
#include "platform/SystemServices.h"
#include "platform/TextFile.h"

#include <QSet>
#include <exception>

namespace zel {

namespace {

// The value of one field of a value line (its number n, 1-based, names it in the error).
SqlValue ddFieldValue(QStringView f, HashRule rule, int n)
{
    // An empty field means NULL. A field in number signs is a quoted text: #2024/03/01# becomes
    // '2024/03/01'. Under HashRule::FirstChar the leading sign alone is enough for the
    // replacement; otherwise a closing one is needed as well, and a lone "#" stays as it is.
    static const QString null = QStringLiteral("NULL");
    SqlValue v;
    if (f.isEmpty()) {
        v.text = null;
    } else if (f.startsWith(QLatin1Char('#')) &&
               (rule == HashRule::FirstChar || (f.size() > 1 && f.endsWith(QLatin1Char('#'))))) {
        // Inner signs are replaced too, so #A#B# becomes 'A'B'; the literal check below judges
        // that result.
        v.text = f.toString().replace(QLatin1Char('#'), QLatin1Char('\''));
    } else {
        v.text = f.toString();
    }
    // The kind is taken from the rewritten text, so this has to come after the branches. The error
    // shows the field as it stood in the file, cut to 60 characters.
    v.kind = sqlLiteralKind(v.text);
    if (v.kind == SqlLiteralKind::Invalid)
        throw Error(QStringLiteral("Field %1 is no SQL literal: %2").arg(n).arg(f.left(60)));
    return v;
}

// Cuts at every comma, also at one between number signs, as the format has no escape. "1,,#A#"
// gives 1, NULL and 'A'; an empty line gives one NULL, and a comma at the end adds a NULL. With a
// memo, a field equal to the one at the same place in the line before takes over its finished
// value.
SqlValueList splitValueLine(const QString& line, HashRule rule, DDValueLineMemo* memo)
{
    SqlValueList values;
    // A value depends on the rule it was made with, so a memo filled under another rule isn't used
    // for reading, only filled anew.
    const bool again = memo && memo->rule == rule;
    values.reserve(again && !memo->values.isEmpty() ? memo->values.size() : line.count(QLatin1Char(',')) + 1);
    const QStringView all(line);
    int n = 0;
    qsizetype from = 0;
    for (;;) {
        qsizetype to = all.indexOf(QLatin1Char(','), from);
        if (to < 0)
            to = all.size();
        // A view into the line, so nothing is copied for the comparison. The memo's fields view
        // the line before, which memo->line keeps alive until the end of this call.
        const QStringView f = all.mid(from, to - from);
        // (read through at(): the memo's list is shared with the values given out last)
        if (again && n < memo->values.size() && memo->fields.at(n) == f)
            values.append(memo->values.at(n));
        else
            values.append(ddFieldValue(f, rule, n + 1));
        if (memo) {
            // The field of the line before at this place has been compared: this one takes it.
            if (n < memo->fields.size())
                memo->fields[n] = f;
            else
                memo->fields.append(f);
        }
        ++n;
        if (to >= all.size())
            break;
        from = to + 1;
    }
    // Until here the memo mixes views of two lines. Shortening the list drops the fields left from
    // a longer line, and the shared copy of `line` keeps the text in place for the new views, even
    // if the caller changes its own string later.
    if (memo) {
        // The fields now view `line`, which the memo holds from here on.
        memo->fields.resize(n);
        memo->line = line;
        memo->rule = rule;
        memo->values = values;
    }
    return values;
}

} // namespace

// For single lines: each field is converted and nothing is remembered.
SqlValueList splitDDValueLine(const QString& line, HashRule rule)
{
    return splitValueLine(line, rule, nullptr);
}

// Gives the same values as the form without a memo but saves work when columns repeat from line to
// line: after "S001,4" the line "S001,5" converts only the 5. The caller keeps one memo across the
// lines.
SqlValueList splitDDValueLine(const QString& line, HashRule rule, DDValueLineMemo& memo)
{
    // A failure in the middle of a line leaves the memo with views of a line it doesn't hold, so
    // it is emptied before the error goes on.
    try {
        return splitValueLine(line, rule, &memo);
    } catch (...) {
        // A line that failed leaves nothing to take again.
        memo = DDValueLineMemo();
        throw;
    }
}

// Accepts letters of any script, digits and underscores, so 餐券 passes while "a b", "a;b" and
// "dbo.x" don't. An empty name is refused. loadMenuSections relies on this before it puts a table
// name into a statement.
bool isDDPlainName(QStringView name)
{
    if (name.isEmpty())
        return false;
    for (QChar c : name)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
            return false;
    return true;
}

// Empty names are kept: "A,,B" gives three entries, so the places still line up with the values.
QStringList splitDDColumnLine(const QString& line, bool trimQuotes)
{
    QStringList names = line.split(QLatin1Char(','));
    if (trimQuotes)
        for (QString& n : names)
            n = TrimQuote(n);
    return names;
}

// Stops at the first name that is not plain or that the table lacks. Case is ignored, as the file
// may write a column differently from the database.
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

namespace {

// The base type of a domain column stands for it: it is what a result set reports.
const char* const kPgCatalogueSql =
    "SELECT c.relname::text, a.attname::text, coalesce(nullif(t.typbasetype, 0), a.atttypid)::int"
    " FROM pg_catalog.pg_class c"
    " JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
    " JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid"
    " JOIN pg_catalog.pg_type t ON t.oid = a.atttypid"
    " WHERE c.relkind IN ('r','v','m','p','f') AND n.nspname = ANY (current_schemas(false))"
    " AND a.attnum > 0 AND NOT a.attisdropped"
    " ORDER BY array_position(current_schemas(false), n.nspname), c.relname, a.attnum";

} // namespace

// Reads the catalogue at once, so columns() can answer without further queries where the database
// supports the full read.
DDCatalogue::DDCatalogue(Connection& cnn) : m_cnn(cnn)
{
    read();
}

// With readNow false the object starts empty; readTogether uses this to send the queries first and
// fill in the rows afterwards.
DDCatalogue::DDCatalogue(Connection& cnn, bool readNow) : m_cnn(cnn)
{
    if (readNow)
        read();
}

// Expects the rows grouped by table, with the columns in table order. Keys are in lower case, so
// look-ups ignore case.
void DDCatalogue::add(const QString& table, const QString& column, int type, int oid)
{
    const QString key = table.toLower();
    // The first schema of the search path that has a table of the name wins.
    if (key != m_last) {
        // A row of another table closes the one before. When that name turns up again from a later
        // schema, its columns are skipped instead of being added to the first table's list.
        if (!m_last.isEmpty())
            m_done.insert(m_last);
        m_last = key;
    }
    if (m_done.contains(key))
        return;
    m_tables[key].append(column);
    // An unknown type or number isn't stored, which leaves that list shorter than the column list;
    // valuesOf takes the difference as "not known".
    if (type >= 0)
        m_types[key].append(type);
    if (oid > 0)
        m_oids[key].append(oid);
}

void DDCatalogue::addPgRows(const QVector<QStringList>& rows)
{
    for (const QStringList& row : rows)
        add(row.value(0), row.value(1), pgAdoType(row.value(2).toInt()), row.value(2).toInt());
    // From here on a table that isn't listed counts as missing, and columns() no longer asks the
    // database.
    m_whole = true;
}

// PostgreSQL and SQLite deliver all tables in one query. For other kinds nothing is read and
// m_whole stays unset, so columns() asks table by table.
void DDCatalogue::read()
{
    if (m_cnn.pgHandle()) {
        addPgRows(m_cnn.scriptRows(QString::fromLatin1(kPgCatalogueSql)));
        return;
    }
    if (m_cnn.kind() != DbKind::SQLite)
        return;
    // Sorted by table name and then by column position, which gives add() the grouping it needs.
    // No type is passed, so columnTypes has no answer for SQLite.
    RecordsetPtr rs = m_cnn.OpenRecordset(
        QStringLiteral("SELECT m.name, p.name FROM sqlite_master m, pragma_table_info(m.name) p"
                       " WHERE m.type IN ('table','view') ORDER BY m.name, p.cid"));
    for (; !rs->EOF_(); rs->MoveNext())
        add(rs->value(0).toString(), rs->value(1).toString(), -1);
    m_whole = true;
}

// Reads two catalogues in about the time of the slower one, instead of one after the other.
std::pair<std::unique_ptr<DDCatalogue>, std::unique_ptr<DDCatalogue>>
DDCatalogue::readTogether(Connection& ca, Connection& cb)
{
    std::unique_ptr<DDCatalogue> first(new DDCatalogue(ca, false)), second(new DDCatalogue(cb, false));
    pg_conn* pa = ca.pgHandle();
    pg_conn* pb = cb.pgHandle();
    // Overlapping needs two different PostgreSQL connections, as one connection can't have two
    // queries under way. In the other cases they are read in turn.
    if (!pa || !pb || pa == pb) {
        first->read();
        second->read();
        return {std::move(first), std::move(second)};
    }
    // Both queries are on their way before either result is read.
    const QString sql = QString::fromLatin1(kPgCatalogueSql);
    ca.sendScript(sql);
    try {
        cb.sendScript(sql);
    } catch (...) {
        // The first query is already running, so its result has to be taken before that connection
        // can be used again. An error of this clean-up is dropped in favour of the one that is
        // passed on.
        try {
            ca.takeScriptRows();
        } catch (...) {
        }
        throw;
    }
    std::exception_ptr failure;
    // Both results are taken even when the first fails, so neither connection is left with a
    // pending answer. The first failure is raised after that.
    for (DDCatalogue* c : {first.get(), second.get()}) {
        try {
            c->addPgRows(c->m_cnn.takeScriptRows());
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    return {std::move(first), std::move(second)};
}

// An empty list means that there is no such table. After a full read the answer comes from memory
// alone, so a table created later isn't seen.
QStringList DDCatalogue::columns(const QString& table)
{
    const QString key = table.toLower();
    auto it = m_tables.find(key);
    if (it != m_tables.end())
        return it.value();
    if (m_whole)
        return QStringList();
    // Without a full read the table is asked for once and the answer is kept, an empty one
    // included.
    return m_tables.insert(key, m_cnn.tableColumns(table)).value();
}

// Gives the stored numbers in the order of the columns asked for: with A, B, C stored as 1, 2, 3,
// asking for C, A returns 3, 1. It is all or nothing, so a caller never gets a list whose places
// don't match its columns.
QVector<int> DDCatalogue::valuesOf(const QHash<QString, QVector<int>>& of, const QString& table,
                                   const QStringList& columns) const
{
    const QString key = table.toLower();
    const auto names = m_tables.constFind(key);
    const auto values = of.constFind(key);
    // Also covers tables that columns() fetched singly: their names are known but no types were
    // stored for them.
    if (names == m_tables.cend() || values == of.cend() || values->size() != names->size())
        return {};
    QVector<int> out;
    out.reserve(columns.size());
    for (const QString& c : columns) {
        qsizetype at = -1;
        for (qsizetype i = 0; i < names->size(); ++i)
            if (names->at(i).compare(c, Qt::CaseInsensitive) == 0) {
                at = i;
                break;
            }
        if (at < 0)
            return {};
        out.append(values->at(at));
    }
    return out;
}

// Empty when the table, one of the columns or one of its types isn't known; it doesn't query the
// database.
QVector<int> DDCatalogue::columnTypes(const QString& table, const QStringList& columns) const
{
    return valuesOf(m_types, table, columns);
}

// The pg_catalog prefix keeps a type of the same name in the search path from being picked
// instead.
QStringList DDCatalogue::pgTypeNames(const QString& table, const QStringList& columns) const
{
    // The built-in types by their fixed numbers.
    static const QHash<int, QString> known = {
        {16, QStringLiteral("pg_catalog.bool")},          {20, QStringLiteral("pg_catalog.int8")},
        {21, QStringLiteral("pg_catalog.int2")},          {23, QStringLiteral("pg_catalog.int4")},
        {25, QStringLiteral("pg_catalog.text")},          {700, QStringLiteral("pg_catalog.float4")},
        {701, QStringLiteral("pg_catalog.float8")},       {1042, QStringLiteral("pg_catalog.bpchar")},
        {1043, QStringLiteral("pg_catalog.varchar")},     {1082, QStringLiteral("pg_catalog.date")},
        {1083, QStringLiteral("pg_catalog.time")},        {1114, QStringLiteral("pg_catalog.timestamp")},
        {1184, QStringLiteral("pg_catalog.timestamptz")}, {1700, QStringLiteral("pg_catalog.numeric")}};
    const QVector<int> oids = valuesOf(m_oids, table, columns);
    if (oids.size() != columns.size())
        return {};
    QStringList out;
    out.reserve(columns.size());
    for (const int oid : oids) {
        const QString name = known.value(oid);
        // One type outside the list, such as uuid, empties the whole answer, because the names
        // have to match the columns place by place.
        if (name.isEmpty())
            return {};
        out.append(name);
    }
    return out;
}

// A section is a TABLECSV line, a line of column names and at least one value line, and it
// replaces the whole content of its table. When this function opens the transaction itself, an
// error in any section brings back the old rows of every table.
void loadMenuSections(Connection& cnn, const QString& path, const QString& source)
{
    // The window system gets its turn after this many lines.
    constexpr int kYieldLines = 256;
    auto pastEndOfFile = [] { throw Error(QStringLiteral("Input past end of file"), 62); };
    AnsiLineReader reader;
    std::unique_ptr<TableTextBatch> batch;
    // Inside a caller's transaction nothing is begun, committed or rolled back here; after an
    // error that decision is the caller's.
    const bool ownTrans = cnn.transactionDepth() == 0;
    try {
        // Opened before the transaction begins, so an unreadable file leaves the database
        // untouched.
        reader.open(path);
        if (ownTrans)
            cnn.BeginTrans();
        QString table;
        QStringList columns;
        QString line;
        int lineNo = 0;
        while (reader.readLine(line)) {
            ++lineNo;
            if (lineNo % kYieldLines == 0)
                sys().processEvents();
            if (line.left(8) == QLatin1String("TABLECSV")) {
                // A batch belongs to one table and one column list, so the rows still waiting in
                // it are written before the next section starts.
                if (batch)
                    batch->flush();
                batch.reset();
                // The name starts after the eight letters and one separating character:
                // "TABLECSV,STORE" gives STORE.
                table = line.mid(9);
                // The name goes into the Delete statement as it is, so it has to be checked first.
                if (!isDDPlainName(table))
                    throw Error(QStringLiteral("Line %1: table name is no plain name").arg(lineNo));
                const QStringList existing = cnn.tableColumns(table);
                if (existing.isEmpty())
                    throw Error(QStringLiteral("Line %1: table %2 does not exist").arg(lineNo).arg(table));
                gSQL = QStringLiteral("Delete from ") + table;
                cnn.Execute(gSQL);
                if (!reader.readLine(line))
                    pastEndOfFile();
                ++lineNo;
                // An empty column line ends the whole load without an error: this table stays
                // emptied, the lines after it aren't read, and the sections before it are
                // committed as usual.
                if (line.isEmpty()) {
                    table.clear();
                    break;
                }
                columns = line.split(QLatin1Char(','));
                try {
                    checkDDColumns(columns, existing, table);
                } catch (const Error& e) {
                    // Raised again with the line number in front; the error number stays the same.
                    throw Error(QStringLiteral("Line %1: %2").arg(lineNo).arg(e.description()), e.number());
                }
                batch = std::make_unique<TableTextBatch>(cnn, table, columns,
                                                         source.isEmpty() ? path : source, ownTrans);
                // The first value line is read here and handled below in the same pass. A file
                // that ends after the column names raises error 62.
                if (!reader.readLine(line))
                    pastEndOfFile();
                ++lineNo;
            }
            if (table.isEmpty())
                throw Error(QStringLiteral("Line %1: a value line before the first section").arg(lineNo));
            SqlValueList values;
            try {
                values = splitDDValueLine(line, HashRule::FirstChar);
            } catch (const Error& e) {
                throw Error(QStringLiteral("Line %1: %2").arg(lineNo).arg(e.description()), e.number());
            }
            // Also catches a text with a comma in it, which was cut into two values: three columns
            // would then get four.
            if (values.size() != columns.size())
                throw Error(QStringLiteral("Line %1: %2 values for %3 columns")
                                .arg(lineNo)
                                .arg(values.size())
                                .arg(columns.size()));
            batch->add(lineNo, std::move(values));
        }
        // The last section has no following TABLECSV line to trigger its flush, so it is written
        // here, before the commit.
        if (batch)
            batch->flush();
        batch.reset();
        if (ownTrans)
            cnn.CommitTrans();
    } catch (...) {
        // The batch goes first, as it works on the connection that is about to be rolled back.
        // Errors of the rollback and of closing are swallowed so that the caller gets the original
        // one.
        batch.reset();
        if (ownTrans && cnn.transactionDepth() > 0) {
            try {
                cnn.RollbackTrans();
            } catch (...) {
            }
        }
        try {
            reader.close();
        } catch (...) {
        }
        throw;
    }
    // Closed outside the try block: an error here reaches the caller without a rollback, as the
    // rows are already committed or belong to the caller's transaction.
    reader.close();
}

namespace {

// DDLoadRow as the creation scripts make it, in each dialect.
QVector<LoaderSchemaObject> ddLoadRowObjects(DbKind kind)
{
    const QString t = kDDLoadRowTable;
    // SQL Server has no CREATE INDEX IF NOT EXISTS, so its statement asks sys.indexes first. The
    // other two use the short form.
    const auto index = [&](const char* name, const char* columns) {
        const QString n = QString::fromLatin1(name), c = QString::fromLatin1(columns);
        if (kind == DbKind::SqlServer)
            return LoaderSchemaObject{
                t, n, true,
                QStringLiteral("IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'") + n +
                    QStringLiteral("')\n  CREATE INDEX ") + n + QStringLiteral(" ON ") + t +
                    QStringLiteral(" (") + c + QStringLiteral(");")};
        return LoaderSchemaObject{t, n, true,
                                  QStringLiteral("CREATE INDEX IF NOT EXISTS ") + n + QStringLiteral(" ON ") +
                                      t + QStringLiteral(" (") + c + QStringLiteral(");")};
    };
    QString create;
    // Each statement does nothing when the table already exists, so running it again changes
    // nothing.
    switch (kind) {
    case DbKind::PostgreSQL:
        create = QStringLiteral("CREATE TABLE IF NOT EXISTS DDLoadRow (\n"
                                "  RNo serial PRIMARY KEY,\n"
                                "  StoreID varchar(20) NULL,\n"
                                "  OPDate timestamp NULL,\n"
                                "  TableName varchar(30) NULL,\n"
                                "  RowNo integer NULL,\n"
                                "  FileDate timestamp NULL DEFAULT now()\n"
                                ");");
        break;
    case DbKind::SQLite:
        // INTEGER PRIMARY KEY makes RNo number itself. ZELDATE is not one of SQLite's own
        // collations, so the connection has to provide it.
        create = QStringLiteral("CREATE TABLE IF NOT EXISTS DDLoadRow (\n"
                                "  RNo INTEGER PRIMARY KEY,\n"
                                "  StoreID VARCHAR(20) COLLATE NOCASE NULL,\n"
                                "  OPDate DATETIME COLLATE ZELDATE NULL,\n"
                                "  TableName VARCHAR(30) COLLATE NOCASE NULL,\n"
                                "  RowNo INTEGER NULL,\n"
                                "  FileDate DATETIME COLLATE ZELDATE NULL DEFAULT (strftime('%Y/%m/%d "
                                "%H:%M:%S','now','localtime'))\n"
                                ");");
        break;
    case DbKind::SqlServer:
        create = QStringLiteral("IF OBJECT_ID(N'dbo.DDLoadRow', N'U') IS NULL\n"
                                "CREATE TABLE DDLoadRow (\n"
                                "  RNo int IDENTITY (1, 1) NOT NULL,\n"
                                "  StoreID nvarchar(20) NULL,\n"
                                "  OPDate datetime NULL,\n"
                                "  TableName nvarchar(30) NULL,\n"
                                "  RowNo int NULL,\n"
                                "  FileDate datetime NULL DEFAULT getdate(),\n"
                                "  CONSTRAINT [PK_DDLoadRow] PRIMARY KEY ([RNo])\n"
                                ");");
        break;
    case DbKind::None:
        return {};
    }
    // The table comes before its indexes because upgradeLoaderSchema works through the list in
    // order.
    return {LoaderSchemaObject{t, t, false, create}, index("idx_DDLoadRow1", "StoreID, OPDate"),
            index("idx_DDLoadRow2", "TableName, RowNo")};
}

// The names of the connection's indexes, in lower case.
QSet<QString> indexNames(Connection& cnn)
{
    // PostgreSQL folds unquoted names, so idx_DDLoadRow1 is stored as idx_ddloadrow1; putting the
    // names in lower case makes the comparison work in all dialects.
    QString sql;
    switch (cnn.kind()) {
    case DbKind::PostgreSQL:
        sql = QStringLiteral("SELECT c.relname FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON "
                             "n.oid = c.relnamespace WHERE c.relkind IN ('i', 'I') AND n.nspname = ANY "
                             "(current_schemas(false))");
        break;
    case DbKind::SQLite:
        sql = QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'");
        break;
    case DbKind::SqlServer:
        sql = QStringLiteral("SELECT name FROM sys.indexes WHERE name IS NOT NULL");
        break;
    case DbKind::None:
        return {};
    }
    QSet<QString> out;
    for (RecordsetPtr rs = cnn.OpenRecordset(sql); !rs->EOF_(); rs->MoveNext())
        out.insert(rs->value(0).toString().toLower());
    return out;
}

} // namespace

// Every database gets DDLoadRow with its two indexes. With hq set, the audit indexes on xxAPLOG
// are added; that table itself isn't created here.
QVector<LoaderSchemaObject> loaderSchemaObjects(DbKind kind, bool hq)
{
    QVector<LoaderSchemaObject> out = ddLoadRowObjects(kind);
    if (!hq)
        return out;
    // The indexes of the ticket audit look-ups (auditPrefixCondition).
    const QString t = QStringLiteral("xxAPLOG");
    const auto index = [&](const char* name, const char* columns) {
        const QString n = QString::fromLatin1(name);
        out.append(LoaderSchemaObject{t, n, true,
                                      QStringLiteral("CREATE INDEX IF NOT EXISTS ") + n + QStringLiteral(" ON ") +
                                          t + QStringLiteral(" (") + QString::fromLatin1(columns) +
                                          QStringLiteral(");")});
    };
    // These expressions have to stay the same as those auditPrefixRange writes, as PostgreSQL uses
    // such an index only for a matching expression. Cutting LogMsg to 200 characters keeps long
    // messages within the size limit of an index entry.
    if (kind == DbKind::PostgreSQL) {
        index("idx_xxAPLOG5", "ProgID, left(LogMsg, 200) COLLATE \"C\"");
        index("idx_xxAPLOG6", "Remark COLLATE \"C\"");
    } else if (kind == DbKind::SQLite) {
        index("idx_xxAPLOG5", "ProgID, LogMsg");
    }
    return out;
}

// Returns an empty text when the range can't be used: for another database, an empty key, one with
// blanks around it or with another last character, or one above 200 characters, which the
// shortened index text could never contain.
QString auditPrefixRange(DbKind kind, const QString& column, const QString& key)
{
    // The keys end in "_" or ":": every text that begins with the key lies from the key up to the
    // key with its last character one higher, in byte order and in SQLite's NOCASE as well.
    const bool holds = !key.isEmpty() && key.size() <= 200 &&
                       (key.back() == QLatin1Char('_') || key.back() == QLatin1Char(':')) && key.trimmed() == key;
    if (!holds || (kind != DbKind::PostgreSQL && kind != DbKind::SQLite))
        return QString();
    QString upper = key;
    // For the key "S001_" the range runs from 'S001_' to below 'S001`', as the backquote follows
    // the underscore; a colon becomes a semicolon.
    upper.back() = QChar(upper.back().unicode() + 1);
    QString indexed = column;
    // COLLATE "C" compares byte by byte; a language collation may sort punctuation differently and
    // break the range. Only LogMsg is shortened, as in its index.
    if (kind == DbKind::PostgreSQL)
        indexed = (column.compare(QLatin1String("LogMsg"), Qt::CaseInsensitive) == 0
                       ? QStringLiteral("left(") + column + QStringLiteral(", 200)")
                       : column) +
                  QStringLiteral(" COLLATE \"C\"");
    return indexed + QStringLiteral(" >= ") + QuotStr(key) + QStringLiteral(" And ") + indexed + QStringLiteral(" < ") +
           QuotStr(upper);
}

// The exact comparison decides the result and stays in every case; the range in front only gives
// the database a way to use the index. For Remark and "S001_" the exact part is left(Remark, 5) =
// 'S001_'.
QString auditPrefixCondition(DbKind kind, const QString& column, const QString& key)
{
    const QString exact = QStringLiteral("left(") + column + QStringLiteral(", ") + QString::number(key.size()) +
                          QStringLiteral(") = ") + QuotStr(key);
    const QString range = auditPrefixRange(kind, column, key);
    return range.isEmpty() ? exact : range + QStringLiteral(" And ") + exact;
}

// Makes only what is missing and returns true when at least one statement succeeded. False means
// that nothing had to be made or that it failed, which goes to the log.
bool upgradeLoaderSchema(Connection& cnn, bool hq, const QString& procName)
{
    bool made = false;
    runStep(OnError::Log, procName, [&] {
        const QVector<LoaderSchemaObject> objects = loaderSchemaObjects(cnn.kind(), hq);
        if (objects.isEmpty())
            return;
        QSet<QString> tables, indexes = indexNames(cnn);
        for (const LoaderSchemaObject& o : objects) {
            // The database is asked only while the table isn't yet known to exist, so a table with
            // two indexes costs one query once it was found.
            if (!tables.contains(o.table.toLower()) && cnn.tableExists(o.table))
                tables.insert(o.table.toLower());
            const bool present =
                o.isIndex ? indexes.contains(o.name.toLower()) : tables.contains(o.name.toLower());
            if (present)
                continue;
            // An index of a table that could not be made is left out.
            if (o.isIndex && !tables.contains(o.table.toLower()))
                continue;
            // Each statement has its own step, so a failure is logged and the next object is still
            // tried.
            runStep(OnError::Log, procName, [&] {
                gSQL = o.statement;
                cnn.Execute(gSQL);
                made = true;
                // Noting the new table lets the indexes that follow it in the list be made in the
                // same pass.
                if (!o.isIndex)
                    tables.insert(o.name.toLower());
            });
        }
    });
    return made;
}

// The list is built at the first call and lives until the program ends, so the references and
// pointers handed out stay valid.
const QVector<DDTxnTable>& ddTxnTables()
{
    // StoreID is the usual store column; the last two flags start as false and are set below for
    // the tables that differ. An empty date text stands for a table without a date column, as with
    // TK_I, PO_H and PO_I.
    auto t = [](const char* name, const char* date, bool hq, bool store) {
        return DDTxnTable{QString::fromLatin1(name),
                          QString::fromLatin1(date),
                          QStringLiteral("StoreID"),
                          hq,
                          store,
                          false,
                          false};
    };
    static const QVector<DDTxnTable> tables = [&] {
        QVector<DDTxnTable> v = {t("M_CHECK", "OPDate", true, true),   t("OCHECK", "OPDate", true, true),
                                 t("ORDERH", "OPDate", false, true),   t("ORDERI", "OPDate", false, true),
                                 t("INVOICE", "OPDate", false, true),  t("M_SLIP", "OPDate", true, true),
                                 t("MATRPT", "OPDate", true, true),    t("ProdRPT", "ProdDate", true, true),
                                 t("ProdH", "OPDate", true, true),     t("prodi", "OPDate", true, true),
                                 t("VCardLog", "TxnDate", true, true), t("UCardLog", "opdate", true, true),
                                 t("TK_H", "TKDateS", true, false),    t("TK_I", "", false, false),
                                 t("PO_H", "", false, true),           t("PO_I", "", false, true),
                                 t("PUNCHCARD", "OPDate", true, true), t("MATIO", "OPDate", true, true)};
        for (DDTxnTable& e : v) {
            if (e.name == QLatin1String("VCardLog")) {
                e.storeColumn = QStringLiteral("TxnDept");
                e.storeInBoth = true;
            }
            e.merged = e.name == QLatin1String("TK_I");
        }
        return v;
    }();
    return tables;
}

// Blanks around the name and its case are ignored, so " tk_i " finds TK_I. The result is null for
// a table outside the list.
const DDTxnTable* ddTxnTable(QStringView name)
{
    const QStringView n = name.trimmed();
    for (const DDTxnTable& e : ddTxnTables())
        if (n.compare(e.name, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

// Takes the text between the first underscore and the ".txt" after it: "TXN_S001.txt" gives S001,
// and "D_S001_2.txt" gives S001_2. The search starts at the second character, so a leading
// underscore doesn't count. Without an underscore or the ending the result is empty.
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
