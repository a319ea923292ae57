#include "hqdata/bmCalcZELData.h"

#include "foundation/FailPoint.h"
#include "foundation/RecordSql.h"
#include "foundation/SqlLiteral.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "hqdata/bmZELTable.h"
#include "hqdata/fdVIPPointI.h"
#include "platform/AdoConnection.h"
#include "platform/SystemServices.h"

#include <QHash>
#include <QScopeGuard>
#include <QStringList>
#include <QVector>
#include <algorithm>
#include <cmath>
#include <functional>
#include <libpq-fe.h>
#include <optional>
#include <type_traits>
#include <utility>

namespace zel {

CalcContext& calcContext()
{
    static CalcContext ctx;
    return ctx;
}

CalcCounters& calcCounters()
{
    static CalcCounters counters;
    return counters;
}

namespace {

CalcContext& ctx()
{
    return calcContext();
}

const QString kPointItemType = QStringLiteral("分店抵扣");

// ---- values read from result sets ---------------------------------------------------------------

double num(const QVariant& v)
{
    // Val(valueText(v)), without the text for the values read most: a floating value reads back
    // from its text of fifteen digits, a whole number as itself.
    switch (v.typeId()) {
    case QMetaType::Double:
        return vbNumberValue(v.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
        return double(v.toLongLong());
    default:
        return Val(valueText(v));
    }
}

QString txt(const QVariant& v)
{
    return valueText(v);
}

// The text a value gives in a statement through QuotStr, without the apostrophes: blanks around
// it removed (the apostrophes doubled there are matched as single ones here).
QString probeText(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b) == QLatin1Char(' '))
        ++b;
    while (e > b && s.at(e - 1) == QLatin1Char(' '))
        --e;
    return s.mid(b, e - b);
}

// Whether a text column's value equals a probe text in a "column = 'probe'" condition of the
// store database: SQLite's text columns compare without regard to (ASCII) case, SQL Server's
// also ignore trailing blanks, PostgreSQL's compare exactly. A NULL value equals nothing.
bool dbTextEquals(const QVariant& stored, const QString& probe)
{
    if (!stored.isValid() || stored.isNull())
        return false;
    QString s = txt(stored);
    const DbKind kind = ctx().storeCnn ? ctx().storeCnn->kind() : DbKind::PostgreSQL;
    if (kind == DbKind::PostgreSQL)
        return s == probe;
    QString p = probe;
    if (kind == DbKind::SqlServer) {
        while (s.endsWith(QLatin1Char(' ')))
            s.chop(1);
        while (p.endsWith(QLatin1Char(' ')))
            p.chop(1);
    }
    if (s.size() != p.size())
        return false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        QChar a = s.at(i), b = p.at(i);
        if (a.unicode() < 128)
            a = a.toLower();
        if (b.unicode() < 128)
            b = b.toLower();
        if (a != b)
            return false;
    }
    return true;
}

// The form of a text under which dbTextEquals finds it equal to another: the same key for texts
// the store database compares as equal.
QString dbTextKey(QString s)
{
    const DbKind kind = ctx().storeCnn ? ctx().storeCnn->kind() : DbKind::PostgreSQL;
    if (kind == DbKind::PostgreSQL)
        return s;
    if (kind == DbKind::SqlServer)
        while (s.endsWith(QLatin1Char(' ')))
            s.chop(1);
    for (QChar& c : s)
        if (c.unicode() < 128)
            c = c.toLower();
    return s;
}

QString opDateSql()
{
    return QuotDate(ctx().opDate);
}

// ---- statements -----------------------------------------------------------------------------------

// Runs f under a savepoint when the connection has a transaction open: a failure rolls back to
// it (so the transaction goes on) and is passed on.
template <typename F> auto underSavepoint(Connection& cnn, const QString& name, F&& f) -> decltype(f())
{
    if (cnn.transactionDepth() == 0)
        return f();
    cnn.Savepoint(name);
    ++calcCounters().hqStatements;
    try {
        if constexpr (std::is_void_v<decltype(f())>) {
            f();
            cnn.ReleaseSavepoint(name);
            ++calcCounters().hqStatements;
        } else {
            auto r = f();
            cnn.ReleaseSavepoint(name);
            ++calcCounters().hqStatements;
            return r;
        }
    } catch (...) {
        if (cnn.backToSavepoint(name))
            calcCounters().hqStatements += 2;
        throw;
    }
}

Connection& storeCnn()
{
    if (!ctx().storeCnn)
        throw Error(QStringLiteral("分店系統的資料庫連線不存在"));
    return *ctx().storeCnn;
}

Connection& hqCnn()
{
    if (!ctx().hqCnn)
        throw Error(QStringLiteral("總部系部的資料庫連線不存在"));
    return *ctx().hqCnn;
}

// The combined statement's settings for its own planning and running (see openDayStatement),
// local to the transaction or savepoint they are made in.
const QStringList& dayStatementSettings()
{
    static const QStringList settings{
        QStringLiteral("SELECT set_config('jit', 'off', true) WHERE current_setting('jit', true) IS NOT NULL"),
        QStringLiteral("SELECT set_config('work_mem', '64MB', true)"),
        // Prepared once per store connection, it is planned once too: the day is its parameter,
        // and every day of a store is alike to the planner (a custom plan took a small day
        // longer to plan than to run).
        QStringLiteral("SELECT set_config('plan_cache_mode', 'force_generic_plan', true)"),
        // The day's lines are grouped by hashing their sixteen columns: sorted first (the
        // planner's choice for the few rows it expects), their texts were compared by the
        // collation, which took longer than the rest of the grouping.
        QStringLiteral("SELECT set_config('enable_sort', 'off', true)")};
    return settings;
}

// Queries sent together and not yet read (sendTogether, then takeTogether).
struct TogetherSent
{
    Connection* cnn = nullptr;
    QString savepoint;
    bool guarded = false, sent = false;
    qsizetype count = 0;
    QVector<int> at;   // index in the pipeline of each query
    QVector<int> last; // index in the pipeline of the last statement that goes with it
};

// On PostgreSQL, queries sent to the server together, each under the savepoint when a
// transaction is open (savepoint, query and release going out as one request). Inside a
// transaction a query marked in `withSettings` runs with the combined statement's settings,
// under a savepoint of its own that is rolled back after it (the settings end there). The
// queries go to the server at once; nothing else may use the connection until takeTogether.
TogetherSent sendTogether(Connection& cnn, const QString& savepoint, const QVector<Connection::PipelineQuery>& queries,
                          const QVector<bool>& withSettings = {})
{
    TogetherSent t;
    t.cnn = &cnn;
    t.savepoint = savepoint;
    t.count = queries.size();
    if (cnn.kind() != DbKind::PostgreSQL || !cnn.pgHandle() || queries.isEmpty())
        return t;
    t.guarded = cnn.transactionDepth() > 0;
    QVector<Connection::PipelineQuery> sent;
    for (qsizetype i = 0; i < queries.size(); ++i) {
        const bool settings = t.guarded && withSettings.value(i);
        if (t.guarded)
            sent.append({QStringLiteral("SAVEPOINT ") + savepoint, {}, false});
        if (settings)
            for (const QString& sql : dayStatementSettings())
                sent.append({sql, {}, false});
        t.at.append(int(sent.size()));
        sent.append(queries[i]);
        if (settings)
            sent.append({QStringLiteral("ROLLBACK TO SAVEPOINT ") + savepoint, {}, false});
        if (t.guarded)
            sent.append({QStringLiteral("RELEASE SAVEPOINT ") + savepoint, {}, false});
        t.last.append(int(sent.size()) - 1);
    }
    try {
        cnn.beginPipeline();
    } catch (...) {
        return t;
    }
    t.sent = true;
    try {
        for (const Connection::PipelineQuery& q : std::as_const(sent))
            cnn.sendPipelined(q);
    } catch (...) {
    }
    return t;
}

// The results of queries sent together up to the first query that failed, whose savepoint is
// rolled back (the transaction goes on); null from the failed one on.
std::vector<RecordsetPtr> takeTogether(TogetherSent& t)
{
    std::vector<RecordsetPtr> out(std::size_t(t.count));
    if (!t.sent)
        return out;
    t.sent = false;
    Connection& cnn = *t.cnn;
    std::vector<Connection::PipelineResult> results;
    try {
        results = cnn.endPipeline();
    } catch (...) {
        return out;
    }
    bool failed = false;
    for (qsizetype i = 0; i < t.count && !failed; ++i) {
        // The statements around the query (savepoint, settings, their undoing) went well too.
        for (int k = i == 0 ? 0 : t.last[i - 1] + 1; k <= t.last[i]; ++k)
            failed = failed ||
                     (k != t.at[i] && (!results[std::size_t(k)].ran || !results[std::size_t(k)].error.isEmpty()));
        Connection::PipelineResult& r = results[std::size_t(t.at[i])];
        failed = failed || !r.rows;
        if (!failed)
            out[std::size_t(i)] = std::move(r.rows);
    }
    if (failed && t.guarded)
        cnn.backToSavepoint(t.savepoint);
    return out;
}

// On PostgreSQL, queries sent to the server together (see sendTogether), their results read at
// once. Nothing is thrown: a query without result is run again the plain way by its caller,
// which reports its failure as ever.
std::vector<RecordsetPtr> readTogether(Connection& cnn, const QString& savepoint,
                                       const QVector<Connection::PipelineQuery>& queries,
                                       const QVector<bool>& withSettings = {})
{
    TogetherSent t = sendTogether(cnn, savepoint, queries, withSettings);
    return takeTogether(t);
}

// Store reads of the store-day sent ahead together, by the text the step that reads them sends;
// and the store session whose last store-day read its department amounts (a store whose codes
// name departments has its department amounts read ahead from its next store-day on).
struct StoreAhead
{
    int depth = 0;
    QHash<QString, std::shared_ptr<Recordset>> ready;
    std::pair<pg_conn*, int> departments{nullptr, 0};
};

StoreAhead& storeAhead()
{
    static StoreAhead a;
    return a;
}

// A query on the store database, built in gSQL: its result read ahead, or the query sent now
// (under the savepoint inside a transaction, in one request on PostgreSQL).
RecordsetPtr openStore(const QString& sql)
{
    gSQL = sql;
    ++calcCounters().storeQueries;
    if (calcCounters().storeQueryLog)
        calcCounters().storeQueryLog->append(sql);
    const auto ahead = storeAhead().ready.find(sql);
    if (ahead != storeAhead().ready.end()) {
        RecordsetPtr rs = std::make_unique<Recordset>(std::move(*ahead.value()));
        storeAhead().ready.erase(ahead);
        return rs;
    }
    Connection& cnn = storeCnn();
    if (cnn.transactionDepth() > 0)
        if (RecordsetPtr rs = std::move(readTogether(cnn, QStringLiteral("calc_read"), {{sql, {}, false}})[0]))
            return rs;
    return underSavepoint(cnn, QStringLiteral("calc_read"), [&] { return cnn.OpenRecordset(sql); });
}

// A statement on the headquarters database, built in gSQL (no savepoint of its own).
void execHq(const QString& sql)
{
    gSQL = sql;
    ++calcCounters().hqStatements;
    hqCnn().Execute(sql);
}

// A statement on the headquarters database under a savepoint of its own when a transaction is
// open, so that its failure (passed on) leaves the transaction usable. On PostgreSQL the
// savepoint, the statement and its release go to the server in one request.
void execHqGuarded(const QString& savepoint, const QString& sql)
{
    Connection& cnn = hqCnn();
    if (cnn.kind() != DbKind::PostgreSQL || cnn.transactionDepth() == 0) {
        underSavepoint(cnn, savepoint, [&] { execHq(sql); });
        return;
    }
    gSQL = sql;
    calcCounters().hqStatements += 3;
    try {
        cnn.scriptRows(QStringLiteral("SAVEPOINT ") + savepoint + QStringLiteral(" ; ") + sql +
                       QStringLiteral(" ; RELEASE SAVEPOINT ") + savepoint);
    } catch (...) {
        if (cnn.backToSavepoint(savepoint))
            calcCounters().hqStatements += 2;
        throw;
    }
}

// ---- the store's code tables, read once per aggregation -------------------------------------------

struct CodeRow
{
    QString type;
    QVariant code;
    QVariant dscp;
};

struct CodeCache
{
    bool inRun = false;
    bool loaded = false;
    QVector<CodeRow> rows;
};

CodeCache& codeCache()
{
    static CodeCache c;
    return c;
}

QString codesSql()
{
    return QStringLiteral("SELECT CodeType , Code , Dscp , RNo FROM xxCode "
                          " WHERE CodeType IN ('KPType', 'PayType', 'ItemCodeType') "
                          " ORDER BY RNo ");
}

const QVector<CodeRow>& storeCodes()
{
    CodeCache& c = codeCache();
    if (c.inRun && c.loaded)
        return c.rows;
    c.loaded = false;
    c.rows.clear();
    RecordsetPtr rs = openStore(codesSql());
    for (; !rs->EOF_(); rs->MoveNext())
        c.rows.append({txt(rs->value(QStringLiteral("CodeType"))).toUpper(),
                       rs->value(QStringLiteral("Code")), rs->value(QStringLiteral("Dscp"))});
    c.loaded = true;
    return c.rows;
}

// "Select Dscp From xxCode Where CodeType = type And Code = value": the first row's Dscp.
std::optional<QString> codeDscp(const QString& type, const QVariant& code)
{
    const QString key = probeText(txt(code));
    const QString t = type.toUpper();
    for (const CodeRow& r : storeCodes())
        if (r.type == t && dbTextEquals(r.code, key))
            return txt(r.dscp);
    return std::nullopt;
}

// ---- summary rows, collected and written per table in the order produced --------------------------

struct TableWriter
{
    QString (*sql)(const Record&);
    bool (*add)(Record&, ConnectionPtr&);
};

enum SumTable { tKPTYPESUM, tORDERSUM, tOTHERSUM, tPAYSUM, tPOSSUM, tRPTTIMESUM, tCount };

const TableWriter kWriters[tCount] = {
    {&sqlADD_KPTYPESUM, &ADD_KPTYPESUM}, {&sqlADD_ORDERSUM, &ADD_ORDERSUM},
    {&sqlADD_OTHERSUM, &ADD_OTHERSUM},   {&sqlADD_PAYSUM, &ADD_PAYSUM},
    {&sqlADD_POSSUM, &ADD_POSSUM},       {&sqlADD_RPTTIMESUM, &ADD_RPTTIMESUM},
};

struct PendingRows
{
    int depth = 0;
    QVector<Record> rows[tCount];
};

PendingRows& pending()
{
    static PendingRows p;
    return p;
}

// The record writer for one row; its failure is the writer's to report.
void writeOne(SumTable t, Record& rec)
{
    ++calcCounters().writerCalls;
    try {
        kWriters[t].add(rec, ctx().hqCnn);
    } catch (...) {
        ErrorLog(QStringLiteral("bmCalcZELData_WriteRows"));
    }
}

// One multi-row insert under a savepoint; false (nothing written) when the database refuses it.
bool runBatch(const QString& sql)
{
    try {
        execHqGuarded(QStringLiteral("calc_rows"), sql);
        return true;
    } catch (...) {
        return false;
    }
}

void flushTable(SumTable t)
{
    QVector<Record>& rows = pending().rows[t];
    const int chunk = (ctx().hqCnn && ctx().hqCnn->kind() == DbKind::PostgreSQL) ? 1000 : 400;
    qsizetype i = 0;
    while (i < rows.size()) {
        const qsizetype start = i;
        QString head;
        QStringList tuples;
        bool unrenderable = false;
        for (; i < rows.size() && tuples.size() < chunk; ++i) {
            QString s;
            try {
                s = kWriters[t].sql(rows[i]);
            } catch (...) {
                unrenderable = true;
                break;
            }
            const qsizetype at = s.indexOf(QLatin1String("VALUES"));
            const QString h = s.left(at + 6);
            if (at < 0 || (!tuples.isEmpty() && h != head)) {
                unrenderable = at < 0;
                break;
            }
            head = h;
            tuples.append(s.mid(at + 6));
        }
        if (!tuples.isEmpty() && !runBatch(head + tuples.join(QLatin1Char(','))))
            for (qsizetype j = start; j < start + tuples.size(); ++j)
                writeOne(t, rows[j]);
        // A row that cannot be rendered goes to its writer, which reports why.
        if (unrenderable && i < rows.size())
            writeOne(t, rows[i++]);
    }
    rows.clear();
}

void flushAll() noexcept
{
    for (int t = 0; t < tCount; ++t) {
        try {
            flushTable(SumTable(t));
        } catch (...) {
            pending().rows[t].clear();
        }
    }
}

// The server session of a PostgreSQL connection (its handle and server process), to tell a
// connection's later sessions apart.
std::pair<pg_conn*, int> pgSession(Connection& cnn)
{
    pg_conn* pg = cnn.pgHandle();
    return {pg, pg ? PQbackendPID(pg) : 0};
}

// The types of the summary tables' columns on a PostgreSQL headquarters database ("table.column"
// in lower case -> type), read once per connection (session); null when the catalogue could not
// be read.
const QHash<QString, QString>* summaryColumnTypes(Connection& cnn)
{
    static std::pair<pg_conn*, int> on{nullptr, 0};
    static QHash<QString, QString> types;
    const std::pair<pg_conn*, int> session = pgSession(cnn);
    if (on.first && on == session)
        return &types;
    on = {nullptr, 0};
    types.clear();
    RecordsetPtr rs = std::move(readTogether(
        cnn, QStringLiteral("calc_cols"),
        {{QStringLiteral("SELECT lower(c.relname) || '.' || lower(a.attname) , format_type(a.atttypid, NULL) "
                         "  FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
                         " WHERE a.attnum > 0 AND NOT a.attisdropped AND c.relkind = 'r' "
                         "   AND pg_table_is_visible(c.oid) AND lower(c.relname) IN "
                         "   ('kptypesum', 'ordersum', 'othersum', 'paysum', 'possum', 'rpttimesum')"),
          {},
          false}})[0]);
    if (!rs)
        return nullptr;
    for (; !rs->EOF_(); rs->MoveNext())
        types.insert(txt(rs->value(0)), txt(rs->value(1)));
    on = session;
    return &types;
}

// An element of a PostgreSQL array literal.
void appendArrayElement(QString& out, const std::optional<QString>& value)
{
    if (!value) {
        out += QLatin1String("NULL");
        return;
    }
    out += u'"';
    for (const QChar c : *value) {
        if (c == u'"' || c == u'\\')
            out += u'\\';
        out += c;
    }
    out += u'"';
}

// One table's rows as one INSERT over arrays, one a column, for a statement prepared once per
// connection: each row's values are the literals its writer's statement would give them (texts
// without their quotes, numbers as written), each array typed as its column (number values as
// numeric, which the column takes as it takes a number literal), and FileDate the writer's
// current time. The rows go in in their order. nullopt when a row's literals are not of that
// form. The statement's head is the writer's own text, up to its VALUES.
std::optional<Connection::PipelineQuery> arrayInsert(SumTable t, const QVector<Record>& rows,
                                                     const QHash<QString, QString>& types)
{
    if (rows.isEmpty())
        return std::nullopt;
    const QString first = kWriters[t].sql(rows.first());
    const qsizetype at = first.indexOf(QLatin1String("VALUES"));
    if (at < 0)
        return std::nullopt;
    const QString head = first.left(at);
    const qsizetype open = head.indexOf(u'('), close = head.lastIndexOf(u')');
    const QString into = head.left(open).trimmed();
    if (open < 0 || close < open || !into.startsWith(QLatin1String("INSERT INTO "), Qt::CaseInsensitive))
        return std::nullopt;
    const QString table = into.mid(12).trimmed().toLower();
    QStringList names;
    for (const QString& n : head.mid(open + 1, close - open - 1).split(u','))
        names << n.trimmed();
    const hqwriter::Columns columns = writerColumns(table);
    if (names.size() < 2 || names.last().compare(QLatin1String("FileDate"), Qt::CaseInsensitive) != 0 ||
        qsizetype(columns.size()) + 1 != names.size())
        return std::nullopt;
    for (qsizetype c = 0; c < qsizetype(columns.size()); ++c)
        if (names[c].compare(QLatin1String(columns[c].name), Qt::CaseInsensitive) != 0)
            return std::nullopt;
    QVector<QVector<std::optional<QString>>> values(names.size() - 1);
    QVector<int> kinds(names.size() - 1, 0); // per column: 0 NULL only, 1 text, 2 number
    for (auto& v : values)
        v.reserve(rows.size());
    QVector<int> fields(qsizetype(columns.size()), -1); // each column's field in the rows
    for (const Record& r : rows) {
        for (qsizetype c = 0; c < qsizetype(columns.size()); ++c) {
            const QString lit = hqwriter::literal(columns[c], r, &fields[c]).trimmed();
            if (lit.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) {
                values[c].append(std::nullopt);
                continue;
            }
            const int kind = lit.startsWith(u'\'') ? 1 : 2;
            if ((kind == 1) != (sqlLiteralKind(lit) == SqlLiteralKind::Text) ||
                (kind == 2 && sqlLiteralKind(lit) != SqlLiteralKind::Number) || (kinds[c] && kinds[c] != kind))
                return std::nullopt;
            kinds[c] = kind;
            values[c].append(kind == 1 ? sqlTextContent(lit) : lit);
        }
    }
    Connection::PipelineQuery q;
    QString select, arrays, aliases;
    for (qsizetype c = 0; c + 1 < names.size(); ++c) {
        const QString type = kinds[c] == 2 ? QStringLiteral("numeric")
                                           : types.value(table + u'.' + names[c].toLower());
        if (type.isEmpty())
            return std::nullopt;
        const QString alias = QStringLiteral("c%1").arg(c + 1);
        select += QStringLiteral("u.") + alias + QStringLiteral(", ");
        arrays += (c ? QStringLiteral(", $") : QStringLiteral("$")) + QString::number(c + 1) +
                  QStringLiteral("::") + type + QStringLiteral("[]");
        aliases += (c ? QStringLiteral(", ") : QString()) + alias;
        QString array = QStringLiteral("{");
        for (qsizetype r = 0; r < values[c].size(); ++r) {
            if (r)
                array += u',';
            appendArrayElement(array, values[c][r]);
        }
        q.params << array + u'}';
    }
    q.sql = head + QStringLiteral("SELECT ") + select + gNowSQL + QStringLiteral(" FROM unnest(") + arrays +
            QStringLiteral(") AS u(") + aliases + u')';
    q.prepared = true;
    return q;
}

// On PostgreSQL inside a transaction, the summary rows of every table and the daily sales row
// in one request, under one savepoint: true when it went in. False, with nothing written, when
// a row cannot be put into the request or the database refuses something of it; the rows are
// then written table by table, and the daily row through its writer, which report what fails.
// Each table's rows go in as one INSERT over arrays through a statement prepared once per
// connection (or, where its rows are not of that form, as one multi-row INSERT).
bool writeAllAtOnce(const Record& dsales)
{
    if (!ctx().hqCnn || ctx().hqCnn->kind() != DbKind::PostgreSQL || ctx().hqCnn->transactionDepth() == 0 ||
        !ctx().hqCnn->pgHandle())
        return false;
    Connection& cnn = *ctx().hqCnn;
    const QString sp = QStringLiteral("calc_rows");
    // Step by step, the landed form: multi-row INSERTs.
    const QHash<QString, QString>* types = calcCounters().stepByStep ? nullptr : summaryColumnTypes(cnn);
    try {
        cnn.beginPipeline();
    } catch (...) {
        return false;
    }
    // Each statement goes to the server as soon as it is made, so that the server writes one
    // table while the next one's statement is made.
    QStringList texts;
    const auto send = [&](const Connection::PipelineQuery& q) {
        texts << q.sql;
        cnn.sendPipelined(q);
    };
    bool rendered = true;
    try {
        send({QStringLiteral("SAVEPOINT ") + sp, {}, false});
        for (int t = 0; t < tCount && rendered; ++t) {
            const QVector<Record>& rows = pending().rows[t];
            if (rows.isEmpty())
                continue;
            if (types)
                if (std::optional<Connection::PipelineQuery> q = arrayInsert(SumTable(t), rows, *types)) {
                    send(*q);
                    continue;
                }
            QString head;
            QStringList tuples;
            for (const Record& r : rows) {
                const QString sql = kWriters[t].sql(r);
                const qsizetype at = sql.indexOf(QLatin1String("VALUES"));
                if (at < 0 || (!tuples.isEmpty() && sql.left(at + 6) != head)) {
                    rendered = false;
                    break;
                }
                head = sql.left(at + 6);
                tuples.append(sql.mid(at + 6));
            }
            if (rendered)
                send({head + tuples.join(QLatin1Char(',')), {}, false});
        }
        if (rendered) {
            send({sqlADD_DSALES(dsales), {}, false});
            send({QStringLiteral("RELEASE SAVEPOINT ") + sp, {}, false});
        }
    } catch (...) {
        rendered = false;
    }
    gSQL = texts.join(QStringLiteral(" ; "));
    calcCounters().hqStatements += texts.size();
    bool ok = rendered;
    try {
        const std::vector<Connection::PipelineResult> results = cnn.endPipeline();
        ok = ok && std::all_of(results.begin(), results.end(), [](const Connection::PipelineResult& r) {
                 return r.ran && r.error.isEmpty();
             });
    } catch (...) {
        ok = false;
    }
    if (!ok) {
        if (rendered)
            ++calcCounters().rowRequestsRefused;
        if (cnn.backToSavepoint(sp))
            calcCounters().hqStatements += 2;
        return false;
    }
    for (QVector<Record>& rows : pending().rows)
        rows.clear();
    return true;
}

// Rows produced inside a scope are written when the outermost scope ends (or at an explicit flush).
struct RowScope
{
    RowScope() { ++pending().depth; }
    ~RowScope()
    {
        if (--pending().depth == 0)
            flushAll();
    }
    RowScope(const RowScope&) = delete;
    RowScope& operator=(const RowScope&) = delete;
};

void emitRow(SumTable t, const Record& rec)
{
    pending().rows[t].append(rec);
}

Record contextRecord(Record rec)
{
    rec.set(QStringLiteral("StoreID"), ctx().storeID);
    rec.set(QStringLiteral("OPDate"), ctx().opDate);
    return rec;
}

// ---- shared statement pieces --------------------------------------------------------------------

const QString kItemJoin = QStringLiteral("  FROM ORDERI i Left Join Ocheck c on i.RefCheckNo = c.CheckNo ");

QString itemSetWhere()
{
    return QStringLiteral(" Where c.OPDate = ") + opDateSql() + QStringLiteral(" AND c.BillTime <> '' ");
}

// Sales item: non-NI with a price of zero or more.
const QString kSalesItem = QStringLiteral(" AND ( i.RefKPType is NULL or i.RefKPType <> 'NI' ) "
                                          " AND i.ItemType <> 'NI' AND i.Price >= 0 ");

// Grouped figures matched against texts as a "col = 'text'" condition would match them.
struct KeyedSum
{
    QVariant k1, k2;
    double value = 0;
};

QVector<KeyedSum> readKeyedSums(const QString& sql, const QString& k1, const QString& k2,
                                const QString& value)
{
    QVector<KeyedSum> out;
    RecordsetPtr rs = openStore(sql);
    for (; !rs->EOF_(); rs->MoveNext())
        out.append({rs->value(k1), k2.isEmpty() ? QVariant() : rs->value(k2), num(rs->value(value))});
    return out;
}

double matchedSum(const QVector<KeyedSum>& sums, const QString& key1, const std::optional<QString>& key2)
{
    const QString p1 = probeText(key1);
    const QString p2 = key2 ? probeText(*key2) : QString();
    double total = 0;
    for (const KeyedSum& s : sums)
        if (dbTextEquals(s.k1, p1) && (!key2 || dbTextEquals(s.k2, p2)))
            total += s.value;
    return total;
}

// "00" formatting of a department code: a number gets at least two digits, other text stays.
QString deptFormat(const QString& code)
{
    bool ok = false;
    const double v = probeText(code).toDouble(&ok);
    if (!ok)
        return code;
    const double r = std::round(v);
    const qint64 n = qint64(r);
    QString digits = QString::number(n < 0 ? -n : n).rightJustified(2, QLatin1Char('0'));
    return n < 0 ? QLatin1Char('-') + digits : digits;
}

// The report time window condition on the bills (alias c).
QString windowTimeCondition(const QString& timeB, const QString& timeE)
{
    if (timeB > timeE)
        return QStringLiteral(" ( c.BillTIme >= ") + QuotStr(timeB) + QStringLiteral(" OR c.BillTime <= ") +
               QuotStr(timeE) + QStringLiteral(" ) ");
    return QStringLiteral(" c.BillTIme >= ") + QuotStr(timeB) + QStringLiteral(" AND c.BillTime <= ") +
           QuotStr(timeE) + QLatin1Char(' ');
}

// ---- results read by column name ----------------------------------------------------------------

// The rows of one result, read by column name: a result set of its own, or one part of the
// store-day's combined read (some of its rows, its columns under the part's prefix).
class ResultRows
{
public:
    explicit ResultRows(RecordsetPtr rs) : m_own(std::move(rs)), m_rs(m_own.get())
    {
        m_rows.resize(m_rs->RecordCount());
        for (int r = 0; r < m_rows.size(); ++r)
            m_rows[r] = r;
    }
    // A part: its columns' names map onto the result's columns.
    ResultRows(const Recordset& rs, QVector<int> rows, const QHash<QString, QString>* names)
        : m_rs(&rs), m_rows(std::move(rows)), m_names(names)
    {
    }
    int size() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    int column(const QString& name) const
    {
        const int at = m_rs->fieldIndex(m_names ? m_names->value(name.toLower()) : name);
        if (at < 0)
            throw DbError(
                QStringLiteral("Item cannot be found in the collection corresponding to the requested "
                               "name or ordinal: ") +
                name);
        return at;
    }
    const QVariant& at(int row, int col) const { return m_rs->rows().at(m_rows.at(row)).at(col); }
    double number(int row, int col) const { return num(at(row, col)); }
    QString text(int row, int col) const { return txt(at(row, col)); }

private:
    std::shared_ptr<Recordset> m_own;
    const Recordset* m_rs = nullptr;
    QVector<int> m_rows;
    const QHash<QString, QString>* m_names = nullptr;
};

ResultRows queryStore(const QString& sql)
{
    return ResultRows(openStore(sql));
}

// ---- the store-day read in a few statements -------------------------------------------------------
//
// Inside CalcDSales the store-day's bills, item lines and orders are each read once: one
// statement per source gives every group that the summary steps ask for, each part of it with
// exactly the conditions, grouping and order of the step's own query (conditions evaluated on
// the store's own columns, so with their collations). A step whose part could not be read (a
// statement the database refused: a missing table or column) runs its own queries instead, so
// it fails, or not, as it does alone.

enum DayPart {
    pOrderSum,   // ORDERSUM groups
    pShiftItems, // item rows per shift
    pFreeItems,  // free-item groups
    pKPType,     // kitchen-print type and item code of the sales items, with their free values
    pDO,         // DO groups
    pPP,         // PP groups
    pNI,         // NI groups
    pCashOut,    // CO groups
    pPosItems,   // item figures per shift and POS
    pItemTotals, // day and window totals of the item lines
    pBillGroups, // bills per shift and POS
    pPayKind0,   // the seven kinds of payment per shift and POS, pPayKind0 + kind
    pPayKind6 = pPayKind0 + 6,
    pBillTotals,  // day and window totals of the bills
    pTakeOut,     // take-out orders per POS and shift
    pPosOrders,   // orders per shift and POS
    pOrderTotals, // window totals of the orders
    pPartCount
};

struct Window
{
    QString name, timeB, timeE;
};

// The report time windows when they were read ahead of the aggregation's own start, and the
// combined statement made for the reads ahead (by its day and windows).
struct WindowsAhead
{
    bool read = false;
    std::optional<QVector<Window>> windows;
    QString dayKey;
    QString daySql;
    QVector<DayPart> dayParts;
    // The parts of daySql read from rows of another of its parts (filed when daySql was made).
    QVector<std::pair<DayPart, std::pair<DayPart, QString>>> dayDerived;
};

WindowsAhead& windowsAhead()
{
    static WindowsAhead w;
    return w;
}

struct DayRead
{
    bool active = false;
    std::optional<QVector<Window>> windows;
    RecordsetPtr results[1];
    const Recordset* source[pPartCount] = {};
    QVector<int> rows[pPartCount];
    // Per part, the result column of each of its columns (by lower-case name).
    QHash<QString, QString> names[pPartCount];
    // Parts made of some rows of another part: (part, (the other part, the column telling them)).
    QVector<std::pair<DayPart, std::pair<DayPart, QString>>> derived;
    // The window PackRPTTime works on (its index in windows), -1 outside it.
    int window = -1;

    std::optional<ResultRows> part(DayPart p) const
    {
        if (!active || !source[p])
            return std::nullopt;
        return ResultRows(*source[p], rows[p], &names[p]);
    }
    bool has(std::initializer_list<DayPart> parts) const
    {
        for (DayPart p : parts)
            if (!active || !source[p])
                return false;
        return true;
    }
    // The current window's columns, when the parts were read with them.
    int windowIndex() const { return active && windows ? window : -1; }
};

DayRead& dayRead()
{
    static DayRead d;
    return d;
}

// One part of a combined statement: its output columns (expression, name), condition and grouping.
using Col = std::pair<QString, QString>;
// A part read as some of the rows of another part's branch: the rows where the column exists is
// not 0, with columns (its name, the branch's name).
struct DerivedPart
{
    DayPart part;
    QString exists;
    QVector<Col> columns;
};
struct DayBranch
{
    DayPart part;
    QVector<Col> columns;
    QString where;
    QString groupBy;
    QString from;
    QVector<DerivedPart> derived = {};
};

// The NULL of a column in the branches that do not give it. PostgreSQL settles the type of an
// untyped NULL on two branches already (as text), so there it is typed: the group keys are texts
// and every figure a number.
bool isTextColumn(const QString& name)
{
    static const QStringList keys = {"ShiftID",  "POSID",    "ItemName", "RefKPType", "ItemCode", "PriceType",
                                     "PriceCap", "ItemType", "DelMark",  "Remark",    "KPType"};
    return keys.contains(name, Qt::CaseInsensitive);
}

// "UNION ALL" of the branches, each over its own source. The result columns are slots shared by
// the branches: t1, t2 ... for the texts (group keys) and n1, n2 ... for the figures, each branch
// filling its columns in order and NULL in the rest (typed on PostgreSQL, which settles the type
// of an untyped NULL on two branches already, as text); names receives each part's columns. The
// rows come by part, and within a part by its first three texts, which are the keys in the order
// its step's own query sorts by, where it sorts.
QString dayUnionSql(const QString& prefix, const QVector<DayBranch>& branches, QHash<QString, QString>* names)
{
    const bool pg = ctx().storeCnn && ctx().storeCnn->kind() == DbKind::PostgreSQL;
    int texts = 3, figures = 0;
    for (const DayBranch& b : branches) {
        int t = 0, n = 0;
        for (const auto& col : b.columns)
            ++(isTextColumn(col.second) ? t : n);
        texts = std::max(texts, t);
        figures = std::max(figures, n);
    }
    QStringList selects;
    for (const DayBranch& b : branches) {
        QStringList t, n;
        for (const auto& [expr, name] : b.columns) {
            QStringList& list = isTextColumn(name) ? t : n;
            list << expr;
            names[b.part].insert(
                name.toLower(),
                (&list == &t ? QStringLiteral("t%1") : QStringLiteral("n%1")).arg(list.size()));
        }
        for (const DerivedPart& sub : b.derived) {
            for (const auto& [name, of] : sub.columns)
                names[sub.part].insert(name.toLower(), names[b.part].value(of.toLower()));
            dayRead().derived.append({sub.part, {b.part, names[b.part].value(sub.exists.toLower())}});
        }
        QString sql = QStringLiteral("SELECT %1 AS part").arg(int(b.part));
        for (int k = 0; k < texts; ++k)
            sql += QStringLiteral(", ") +
                   (k < t.size() ? t[k]
                    : pg         ? QStringLiteral("CAST(NULL AS text)")
                                 : QStringLiteral("NULL")) +
                   QStringLiteral(" AS t%1").arg(k + 1);
        for (int k = 0; k < figures; ++k)
            sql += QStringLiteral(", ") +
                   (k < n.size() ? n[k]
                    : pg         ? QStringLiteral("CAST(NULL AS numeric)")
                                 : QStringLiteral("NULL")) +
                   QStringLiteral(" AS n%1").arg(k + 1);
        sql += b.from;
        if (!b.where.isEmpty())
            sql += QStringLiteral(" WHERE ") + b.where;
        if (!b.groupBy.isEmpty())
            sql += QStringLiteral(" GROUP BY ") + b.groupBy;
        selects << sql;
    }
    return prefix + selects.join(QStringLiteral(" UNION ALL ")) +
           QStringLiteral(" ORDER BY part, t1, t2, t3");
}

// The combined statement. PostgreSQL plans it without compiling it (JIT): its plan holds a few
// hundred expressions, whose compiling takes about as long as running them at a large store-day
// (0.7 s of 1.5 s at 55,000 item lines), and its cost estimate crosses the server's compiling
// threshold there. It also gets the memory to keep the day's bills and the sums of its item
// lines in memory: the planner cannot foresee how few groups the lines make and, in the
// default memory, sorts every line of the day on disk to add them up instead of hashing them.
// The settings are local to a savepoint inside the caller's transaction, or to a read-only
// transaction of its own, both rolled back after the read: they hold for this statement alone,
// and a refused statement leaves the connection as it was.
RecordsetPtr openDayStatement(const QString& sql)
{
    Connection& cnn = storeCnn();
    if (cnn.kind() != DbKind::PostgreSQL || storeAhead().ready.contains(sql))
        return openStore(sql);
    const bool own = cnn.transactionDepth() == 0;
    const QString end = own ? QStringLiteral("ROLLBACK")
                            : QStringLiteral("ROLLBACK TO SAVEPOINT calc_day; RELEASE SAVEPOINT calc_day");
    RecordsetPtr rs;
    try {
        ++calcCounters().hqStatements;
        cnn.Execute((own ? QStringLiteral("BEGIN; ") : QStringLiteral("SAVEPOINT calc_day; ")) +
                    dayStatementSettings().join(QStringLiteral("; ")));
        gSQL = sql;
        ++calcCounters().storeQueries;
        if (calcCounters().storeQueryLog)
            calcCounters().storeQueryLog->append(sql);
        rs = cnn.OpenRecordset(sql);
    } catch (...) {
        try {
            cnn.Execute(end);
        } catch (...) {
        }
        throw;
    }
    cnn.Execute(end);
    ++calcCounters().hqStatements;
    return rs;
}

// Runs one combined statement and files its rows by part; a refused statement leaves its parts
// unread (their steps query on their own).
void readDayParts(int slot, const QString& sql, const QVector<DayPart>& parts)
{
    DayRead& d = dayRead();
    try {
        d.results[slot] = openDayStatement(sql);
    } catch (...) {
        d.results[slot].reset();
        return;
    }
    const Recordset& rs = *d.results[slot];
    const int partCol = rs.fieldIndex(QStringLiteral("part"));
    if (partCol < 0)
        return;
    for (DayPart p : parts) {
        d.source[p] = &rs;
        d.rows[p].clear();
    }
    const auto& rows = rs.rows();
    for (int r = 0; r < rows.size(); ++r) {
        const int p = int(num(rows[r].at(partCol)));
        if (p >= 0 && p < pPartCount && d.source[p] == &rs)
            d.rows[p].append(r);
    }
    for (const auto& [p, from] : std::as_const(d.derived)) {
        const int exists = rs.fieldIndex(from.second);
        if (d.source[from.first] != &rs || exists < 0)
            continue;
        d.source[p] = &rs;
        d.rows[p].clear();
        for (int r : std::as_const(d.rows[from.first]))
            if (num(rows[r].at(exists)) != 0)
                d.rows[p].append(r);
    }
}

QString flagColumn(const QString& cond, const QString& name)
{
    return QStringLiteral(", CASE WHEN ") + cond + QStringLiteral(" THEN 1 ELSE 0 END AS ") + name;
}

QString sumIf(const QString& cond, const QString& expr)
{
    return QStringLiteral("sum(CASE WHEN ") + cond + QStringLiteral(" THEN ") + expr +
           QStringLiteral(" END)");
}

QString countIf(const QString& cond)
{
    return QStringLiteral("sum(CASE WHEN ") + cond + QStringLiteral(" THEN 1 ELSE 0 END)");
}

// The number of the item lines (of d) that meet cond.
QString lineCountIf(const QString& cond)
{
    return QStringLiteral("sum(CASE WHEN ") + cond + QStringLiteral(" THEN n ELSE 0 END)");
}

// The conditions of the report time windows on the bills (alias c).
QStringList windowConditions(const QVector<Window>& windows)
{
    QStringList out;
    for (const Window& w : windows)
        out << QStringLiteral("c.DelMark <> 'X' AND ") + windowTimeCondition(w.timeB, w.timeE);
    return out;
}

const char* const kPayKindAmt[] = {"CashAmt", "PayAmt1",
                                   "PayAmt2", "PayAmt3",
                                   "PayAmt4", "checkamt - cashamt - payamt1 -payamt2 -payamt3 -payamt4",
                                   "CheckAmt"};
const char* const kPayKindCond[] = {
    "CashAmt <> 0",
    "PayAmt1 <> 0",
    "PayAmt2 <> 0",
    "PayAmt3 <> 0",
    "PayAmt4 <> 0",
    "payType = 'X'",
    "PayType <> '' AND PayType <> 'X' AND PayType <> '1' AND PayType <> '2'  AND PayType <> '3' AND "
    "PayType <> '4'"};

// The bills of the day are read once into a common table expression c; every part groups its
// own bills, so a group's key texts come from the same bills as in the step's own query (SQLite
// compares and groups its texts without regard to case).
void billParts(const QStringList& w, QVector<DayBranch>& b)
{
    const QString from = QStringLiteral(" FROM c");
    DayBranch groups{pBillGroups,
                     {{"ShiftID", "ShiftID"},
                      {"POSID", "POSID"},
                      {"sum(Service)", "CheckService"},
                      {"sum(CustTotal)", "CheckCustTotal"},
                      {"sum(Discount)", "SumDiscount"},
                      {"sum(PayAmt3)", "SumPayAmt3"}},
                     {},
                     "ShiftID , POSID",
                     from};
    // PostgreSQL, whose groups of the same keys hold the same texts whatever the bills among
    // them, gives the kinds of payment as figures of the same groups: a kind's groups are those
    // with a bill of that kind, each with its count and sum over those bills alone.
    const bool together = ctx().storeCnn && ctx().storeCnn->kind() == DbKind::PostgreSQL;
    for (int k = 0; k < 7; ++k) {
        const QString cond = QStringLiteral("BillTime <> '' AND ") + QLatin1String(kPayKindCond[k]);
        if (!together) {
            const QString amt = QStringLiteral("sum(") + QLatin1String(kPayKindAmt[k]) + QLatin1Char(')');
            b.append(
                {DayPart(pPayKind0 + k),
                 {{"ShiftID", "ShiftID"}, {"POSID", "POSID"}, {"count(checkno)", "sumQty"}, {amt, "sumAmt"}},
                 cond,
                 "ShiftID , POSID",
                 from});
            continue;
        }
        const QString n = QStringLiteral("K%1").arg(k);
        groups.columns.append(Col{countIf(cond), n + "Bills"});
        groups.columns.append(
            Col{QStringLiteral("count(CASE WHEN ") + cond + QStringLiteral(" THEN checkno END)"), n + "Qty"});
        groups.columns.append(Col{sumIf(cond, QLatin1String(kPayKindAmt[k])), n + "Amt"});
        groups.derived.append(
            {DayPart(pPayKind0 + k),
             n + "Bills",
             {{"ShiftID", "ShiftID"}, {"POSID", "POSID"}, {"sumQty", n + "Qty"}, {"sumAmt", n + "Amt"}}});
    }
    b.append(groups);
    DayBranch totals{pBillTotals,
                     {{sumIf("c.BillTime <> ''", "c.DeductAmt"), "SumDeductAmt"},
                      {countIf("c.BillTime <> ''"), "CheckCount"}},
                     {},
                     {},
                     from};
    for (int k = 0; k < w.size(); ++k) {
        const QString n = QStringLiteral("W%1").arg(k);
        totals.columns.append(Col{sumIf(w[k], "c.Tax"), n + "Tax"});
        totals.columns.append(Col{sumIf(w[k], "c.DeductAmt"), n + "Deduct"});
        totals.columns.append(Col{sumIf(w[k], "c.CheckAmt"), n + "CheckAmt"});
        totals.columns.append(Col{sumIf(w[k], "c.CustTotal"), n + "Cust"});
        totals.columns.append(Col{sumIf(w[k], "c.Service"), n + "Service"});
        totals.columns.append(Col{
            QStringLiteral("count(CASE WHEN ") + w[k] + QStringLiteral(" THEN c.CheckNo END)"), n + "Count"});
    }
    b.append(totals);
}

QString itemParts(const QString& d, const QStringList& w, QVector<DayBranch>& b)
{
    // The lines of the day with their classes as flags, tested on the store's own columns.
    // PostgreSQL, which groups texts by their exact characters, adds up the lines of the same
    // columns and line flags here already (numeric sums, so exact in any grouping): every part
    // then groups about a thousand rows of d instead of every line of the day; the item flags,
    // which depend on the grouped columns alone, are tested once per group. n counts d's lines.
    const bool grouped = ctx().storeCnn && ctx().storeCnn->kind() == DbKind::PostgreSQL;
    const QString columns =
        QStringLiteral(" i.RefKPType AS RefKPType , i.ItemCode AS ItemCode , "
                       " i.ItemName AS ItemName , i.PriceType AS PriceType , i.PriceCap AS PriceCap , "
                       " i.Price AS Price , i.ItemType AS ItemType , i.TypeNo AS TypeNo , "
                       " i.POSID AS IPOSID , i.DelMark AS IDelMark , i.Remark AS IRemark , "
                       " c.ShiftID AS ShiftID , c.POSID AS POSID ");
    int keys = 13;
    // The flags of a line's bill and of its own figures.
    QString lineFlags;
    const auto lineFlag = [&](const QString& cond, const QString& name) {
        ++keys;
        lineFlags += flagColumn(cond, name);
    };
    lineFlag("c.BillTime <> ''", "fClosed");
    lineFlag("i.RefCheckNo <> ''", "fRef");
    lineFlag("i.Amt = 0", "fAmt0");
    for (int k = 0; k < w.size(); ++k)
        lineFlag(w[k], QStringLiteral("fW%1").arg(k));
    // The flags of its item's columns (on a group of d, its lines' columns).
    const QString amtZero = grouped ? QStringLiteral("i.fAmt0 = 1") : QStringLiteral("i.Amt = 0");
    QString itemFlags;
    itemFlags += flagColumn(
        "( i.RefKPType is NULL or i.RefKPType <> 'NI' ) AND i.ItemType <> 'NI' AND i.Price >= 0", "fSales");
    itemFlags += flagColumn(
        "( i.RefKPType is NULL or i.RefKPType <> 'NI' ) AND (i.itemtype is NULL or i.ItemType <> 'NI' ) "
        "AND i.Price >= 0",
        "fSalesN");
    itemFlags +=
        flagColumn(QStringLiteral("( i.RefKPType is NULL or i.RefKPType <> 'NI' ) AND i.ItemType <> 'NI' "
                                  "AND ") +
                       amtZero + QStringLiteral(" AND i.Price > 0"),
                   "fFree");
    itemFlags += flagColumn("i.Price < 0 AND i.RefKPType <> ''", "fDO");
    itemFlags += flagColumn(
        "i.Price < 0 AND ( i.RefKPType is NULL or i.RefKPType = '' ) AND left(i.ItemName, 2) <> '支出'",
        "fPP");
    itemFlags += flagColumn("i.Price >= 0 AND ( i.RefKPType = 'NI' or i.ItemType = 'NI' )", "fNI");
    itemFlags += flagColumn("i.Price > 0 AND ( i.RefKPType = 'NI' or i.ItemType = 'NI' )", "fNIw");
    itemFlags += flagColumn("left(i.ItemName, 2) = '支出'", "fCO");
    // Joined to the bills table itself rather than to c, so that the planner sees the bills' own
    // statistics for the join (against c it walked the whole item index at a large store-day).
    const QString lines =
        QStringLiteral("  FROM ORDERI i Left Join OCHECK c on i.RefCheckNo = c.CheckNo Where c.OPDate = ") +
        d;
    QString cte = QStringLiteral("d AS MATERIALIZED ( SELECT ");
    if (grouped) {
        QStringList by;
        for (int k = 1; k <= keys; ++k)
            by << QString::number(k);
        cte += QStringLiteral("i.* ") + itemFlags + QStringLiteral(" FROM ( SELECT ") + columns + lineFlags +
               QStringLiteral(
                   ", sum(i.Qty) AS Qty , sum(i.Amt) AS Amt , sum(i.Qty * i.Price) AS QP , count(*) AS n ") +
               lines + QStringLiteral(" GROUP BY ") + by.join(QStringLiteral(" , ")) + QStringLiteral(" ) i");
    } else {
        cte += columns + lineFlags + itemFlags +
               QStringLiteral(", i.Qty AS Qty , i.Amt AS Amt , i.Qty * i.Price AS QP , 1 AS n ") + lines;
    }
    cte += QStringLiteral(" ) ");
    const QString from = QStringLiteral(" FROM d");

    b.append({pOrderSum,
              {{"RefKPType", "RefKPType"},
               {"ItemCode", "itemcode"},
               {"ItemName", "ItemName"},
               {"PriceType", "PriceType"},
               {"PriceCap", "PriceCap"},
               {"Price", "Price"},
               {"ItemType", "ItemType"},
               {"TypeNo", "typeno"},
               {"sum(Amt)", "SumAmt"},
               {"sum(Qty)", "SumQty"}},
              "fClosed <> 0",
              "RefKPType , ItemCode , ItemName , PriceType , PriceCap , Price , ItemType , TypeNo",
              from});
    b.append(
        {pShiftItems,
         {{"ShiftID", "shiftid"}, {"ItemName", "ItemName"}, {"sum(Qty)", "SumQty"}, {"sum(Amt)", "SumAmt"}},
         "fClosed <> 0",
         "ShiftID , ItemName",
         from});
    b.append({pFreeItems,
              {{"IPOSID", "POSID"},
               {"ShiftID", "ShiftID"},
               {"ItemName", "ItemName"},
               {"IDelMark", "DelMark"},
               {"IRemark", "Remark"},
               {"sum(Qty)", "SumQty"}},
              "fClosed <> 0 AND fFree <> 0",
              "IPOSID , ShiftID , ItemName , IDelMark , IRemark",
              from});
    b.append({pKPType,
              {{"RefKPType", "KPType"},
               {"ItemCode", "ItemCode"},
               {"sum(Amt)", "SumAmt"},
               {sumIf("fAmt0 = 1", "QP"), "FreeAmt"},
               {lineCountIf("fAmt0 = 1"), "FreeLines"}},
              "fClosed <> 0 AND fSales <> 0",
              "RefKPType , ItemCode",
              from});
    const std::pair<DayPart, const char*> others[] = {
        {pDO, "fDO <> 0"}, {pPP, "fPP <> 0"}, {pNI, "fNI <> 0"}};
    for (const auto& [part, cond] : others)
        b.append({part,
                  {{"POSID", "POSID"},
                   {"ShiftID", "ShiftID"},
                   {"ItemName", "ItemName"},
                   {"sum(Qty)", "SumQty"},
                   {"sum(Amt)", "SumAmt"}},
                  QStringLiteral("fClosed <> 0 AND fRef <> 0 AND ") + QLatin1String(cond),
                  "POSID , ShiftID , ItemName",
                  from});
    b.append({pCashOut,
              {{"ShiftID", "ShiftID"},
               {"POSID", "POSID"},
               {"ItemName", "ItemName"},
               {"sum(Amt)", "SumAmt"},
               {"sum(Qty)", "SumQty"}},
              "fCO <> 0",
              "ShiftID , POSID , ItemName",
              from});
    b.append({pPosItems,
              {{"ShiftID", "ShiftID"},
               {"POSID", "POSID"},
               {sumIf("fSalesN = 1", "Amt"), "Sales"},
               {sumIf("fDO = 1", "Amt"), "DOAmt"},
               {sumIf("fFree = 1", "QP"), "FreeAmt"}},
              "fClosed <> 0 AND fRef <> 0",
              "ShiftID , POSID",
              from});
    DayBranch totals{pItemTotals,
                     {{sumIf("fClosed = 1 AND fSales = 1", "Amt"), "SalesTotal"},
                      {sumIf("fClosed = 1 AND fFree = 1", "QP"), "FreeTotal"},
                      {lineCountIf("fClosed = 1 AND fFree = 1"), "FreeLines"}},
                     {},
                     {},
                     from};
    for (int k = 0; k < w.size(); ++k) {
        const QString f = QStringLiteral("fW%1 = 1 AND ").arg(k);
        const QString n = QStringLiteral("W%1").arg(k);
        totals.columns.append(Col{sumIf(f + "fCO = 1", "Amt"), n + "CO"});
        totals.columns.append(Col{sumIf(f + "fPP = 1", "Amt"), n + "PP"});
        totals.columns.append(Col{sumIf(f + "fNIw = 1", "Amt"), n + "NI"});
        totals.columns.append(Col{sumIf(f + "fSalesN = 1", "Amt"), n + "Sales"});
        totals.columns.append(Col{sumIf(f + "fSalesN = 1 AND fAmt0 = 1", "QP"), n + "Free"});
    }
    b.append(totals);
    return cte;
}

void orderParts(const QStringList& w, QVector<DayBranch>& b)
{
    // oh: the orders of the day's bills, each with its bill's columns (ORDERH's CheckNo as
    // HCheckNo).
    const QString from = QStringLiteral(" FROM oh c");
    const QString to = QStringLiteral("c.BillTime <> '' AND (c.TblNo = 0 or c.AreaNo >= 90)");
    const QString countTo = QStringLiteral("count(CASE WHEN %1 THEN c.OrderPID END)");
    const DayBranch takeOut{pTakeOut,
                            {{"c.POSID", "POSID"},
                             {"c.ShiftID", "ShiftID"},
                             {"count(c.OrderPID)", "CountOrder"},
                             {"sum(c.CustTotal)", "SumOrderCust"},
                             {"sum(c.CheckAmt)", "TakeOutAmt"}},
                            to,
                            "c.POSID , c.ShiftID",
                            from};
    const DayBranch posOrders{
        pPosOrders,
        {{"c.ShiftID", "ShiftID"}, {"c.POSID", "POSID"}, {"count(c.OrderPID)", "SumValue"}},
        "c.BillTime <> '' AND c.HCheckNo <> ''",
        "c.ShiftID , c.POSID",
        from};
    DayBranch totals{pOrderTotals, {{"count(*)", "AllOrders"}}, {}, {}, from};
    for (int k = 0; k < w.size(); ++k) {
        const QString n = QStringLiteral("W%1").arg(k);
        const QString tw = to + QStringLiteral(" AND ") + w[k];
        totals.columns.append(Col{countTo.arg(tw), n + "CountOrder"});
        totals.columns.append(Col{sumIf(tw, "c.CustTotal"), n + "SumOrderCust"});
        totals.columns.append(Col{sumIf(tw, "c.CheckAmt"), n + "TakeOutAmt"});
        totals.columns.append(Col{countTo.arg(w[k]), n + "Orders"});
    }
    b << takeOut << posOrders << totals;
}

// The store-day in one statement: the day's bills (the columns the parts use) into c, their item
// lines into d, and every part of the bills, lines and orders over them.
QString daySql(const QString& d, const QStringList& w, QVector<DayPart>& parts)
{
    // Each bill's report windows are tested once, as flags of c (and of its orders in oh); the
    // bill and order parts sum by those flags.
    QString billWindows, orderWindows;
    QStringList inWindow;
    for (int k = 0; k < w.size(); ++k) {
        const QString name = QStringLiteral("fW%1").arg(k);
        billWindows += flagColumn(w[k], name);
        orderWindows += QStringLiteral(", c.") + name + QStringLiteral(" AS ") + name;
        inWindow << QStringLiteral("c.") + name + QStringLiteral(" = 1");
    }
    QVector<DayBranch> b;
    billParts(inWindow, b);
    const QString items = itemParts(d, w, b);
    orderParts(inWindow, b);
    parts.clear();
    for (const DayBranch& branch : b)
        parts << branch.part;
    return dayUnionSql(
        QStringLiteral("WITH c AS MATERIALIZED ( SELECT c.CheckNo , c.BillTime , c.ShiftID , c.POSID , "
                       "c.Service , c.CustTotal , c.Discount , c.Tax , c.CheckAmt , c.DeductAmt , c.CashAmt , "
                       "c.PayAmt1 , c.PayAmt2 , c.PayAmt3 , c.PayAmt4 , c.PayType ") +
            billWindows + QStringLiteral(" FROM OCHECK c Where c.OPDate = ") + d + QStringLiteral(" ), ") +
            items +
            QStringLiteral(", oh AS MATERIALIZED ( SELECT c.ShiftID AS ShiftID , c.POSID AS POSID , "
                           "c.BillTime AS BillTime , c.CustTotal AS CustTotal , "
                           "c.CheckAmt AS CheckAmt ") +
            orderWindows +
            QStringLiteral(" , h.OrderPID AS OrderPID , h.CheckNo AS HCheckNo , h.TblNo AS TblNo , "
                           "h.AreaNo AS AreaNo FROM ORDERH h JOIN c ON h.CheckNo = c.CheckNo ) "),
        b, dayRead().names);
}

void readDay(const QString& d, const QStringList& w)
{
    QVector<DayPart> parts;
    const WindowsAhead& ahead = windowsAhead();
    if (!ahead.daySql.isEmpty() && ahead.dayKey == d + QChar(0) + w.join(QChar(0))) {
        // Made already for the reads ahead (its parts' column names are filed, the parts read
        // from another part's rows kept with it).
        dayRead().derived = ahead.dayDerived;
        readDayParts(0, ahead.daySql, ahead.dayParts);
        return;
    }
    const QString sql = daySql(d, w, parts);
    readDayParts(0, sql, parts);
}

// The report time windows of the store, as PackRPTTime reads them; nullopt when refused.
std::optional<QVector<Window>> readWindows()
{
    try {
        ResultRows rs =
            queryStore(QStringLiteral("SELECT RptTimeName , TimeB , TimeE FROM RPTTIMESET ORDER BY ListNo"));
        const int n = rs.column(QStringLiteral("RptTimeName")), b = rs.column(QStringLiteral("TimeB")),
                  e = rs.column(QStringLiteral("TimeE"));
        QVector<Window> out;
        for (int r = 0; r < rs.size(); ++r)
            out.append({rs.text(r, n), rs.text(r, b), rs.text(r, e)});
        return out;
    } catch (...) {
        return std::nullopt;
    }
}

// Whether the store database takes the combined statements (common table expressions, UNION ALL
// of grouped parts).
bool dayReadable()
{
    const DbKind kind = ctx().storeCnn ? ctx().storeCnn->kind() : DbKind::None;
    return !calcCounters().stepByStep && (kind == DbKind::PostgreSQL || kind == DbKind::SQLite);
}

// The store's day-closing row.
QString dayClosingSql(const QString& d)
{
    return QStringLiteral("SELECT custtotal as CheckCustTotal , orderamt as CheckOrderAmt , service as "
                          "ServiceAmt , "
                          " discount as DiscountAmt , cashamt as SumCashAmt , cardamt as SumPayAmt1 , "
                          " signamt as SumPayAmt2 , ppayamt as SumPayAmt3 , otheramt as SumPayAmt4 , "
                          " tax as TaxAmt , checkamt as CheckAmt "
                          "  FROM m_check Where OPDate = ") +
           d;
}

// The IA item amounts of each bill.
QString billDeductSql(const QString& d)
{
    return QStringLiteral("SELECT refcheckno , sum(amt) as SumAmt FROM orderi "
                          " Where ItemType = 'IA' AND OPDate = ") +
           d + QStringLiteral(" GROUP BY refcheckno ");
}

// The point redemption lines and the member numbers of the bills.
QString pointLinesSql(const QString& d)
{
    return QStringLiteral("SELECT refcheckno , qty FROM orderi "
                          " Where ItemName = '點數抵扣' AND Qty <> 0 AND OPDate = ") +
           d;
}

QString pointBillsSql(const QString& d)
{
    return QStringLiteral("SELECT checkno , vipno FROM ocheck Where opdate = ") + d;
}

// The item lines joined to their bills as the department amounts read them.
QString deptJoin()
{
    return QStringLiteral("  FROM ORDERI i Left Join ocheck c "
                          "    on i.Refcheckno = c.checkno and i.opdate = c.opdate "
                          " Where c.opdate = ") +
           opDateSql() + QStringLiteral(" AND c.BillTime <> '' ");
}

QString deptSql()
{
    return QStringLiteral("SELECT i.Itemcode , sum(i.Amt) as SumAmt ") + deptJoin() + kSalesItem +
           QStringLiteral(" GROUP BY i.Itemcode ");
}

// On PostgreSQL, the store-day's reads sent to the store together, ahead of the steps that make
// them (each step then takes its result): the combined statement (prepared once per store
// connection with the day as its parameter, so that a run can plan it once), the day-closing
// row, the code tables, the department amounts, the point lines and bills and the IA amounts. A
// read that fails, and the ones after it, are left to their steps, which send them as ever.
// sendAhead sends them, fileAhead files their results; readAhead does both.
struct AheadSent
{
    QStringList keys;
    TogetherSent together;
};

AheadSent sendAhead(const QString& d, const QStringList& w)
{
    AheadSent out;
    Connection& cnn = storeCnn();
    if (cnn.kind() != DbKind::PostgreSQL || !cnn.pgHandle())
        return out;
    QStringList& keys = out.keys;
    QVector<Connection::PipelineQuery> queries;
    const auto add = [&](const QString& key, const Connection::PipelineQuery& q) {
        keys << key;
        queries << q;
    };
    const auto plain = [&](const QString& sql) { add(sql, {sql, {}, false}); };
    // The combined statement goes ahead inside a transaction only, where its settings can be
    // made and undone around it in the same request; outside one its step sends it.
    QVector<bool> withSettings;
    if (cnn.transactionDepth() > 0 && d.size() > 2 && d.startsWith(QLatin1Char('\'')) &&
        d.endsWith(QLatin1Char('\''))) {
        WindowsAhead& ahead = windowsAhead();
        // Making the statement files its derived parts in the day's read, which the
        // aggregation's own scope starts afresh: they are kept with the statement.
        const auto derived = dayRead().derived;
        ahead.daySql = daySql(d, w, ahead.dayParts);
        ahead.dayDerived = dayRead().derived.mid(derived.size());
        ahead.dayKey = d + QChar(0) + w.join(QChar(0));
        QVector<DayPart> parts;
        add(ahead.daySql, {daySql(QStringLiteral("$1"), w, parts), {sqlTextContent(d)}, true});
        dayRead().derived = derived;
        withSettings << true;
    }
    plain(dayClosingSql(d));
    if (!codeCache().inRun || !codeCache().loaded)
        plain(codesSql());
    // Only reads the steps will send: the department amounts only for a store whose codes named
    // departments the last time.
    if (storeAhead().departments.first && storeAhead().departments == pgSession(cnn))
        plain(deptSql());
    if (gCalcDeductPoint.toUpper() == QLatin1String("Y")) {
        plain(pointLinesSql(d));
        plain(pointBillsSql(d));
    }
    plain(billDeductSql(d));
    out.together = sendTogether(cnn, QStringLiteral("calc_read"), queries, withSettings);
    return out;
}

void fileAhead(AheadSent& sent)
{
    std::vector<RecordsetPtr> results = takeTogether(sent.together);
    for (qsizetype i = 0; i < sent.keys.size(); ++i)
        if (results[std::size_t(i)] && !storeAhead().ready.contains(sent.keys[i]))
            storeAhead().ready.insert(sent.keys[i], std::shared_ptr<Recordset>(std::move(results[std::size_t(i)])));
}

void readAhead(const QString& d, const QStringList& w)
{
    AheadSent sent = sendAhead(d, w);
    fileAhead(sent);
}

// The reads sent ahead for the length of one aggregation (the outermost scope).
struct StoreAheadScope
{
    StoreAheadScope()
    {
        if (storeAhead().depth++ == 0)
            clear();
    }
    ~StoreAheadScope()
    {
        if (--storeAhead().depth == 0)
            clear();
    }
    static void clear()
    {
        storeAhead().ready.clear();
        windowsAhead() = WindowsAhead();
    }
    StoreAheadScope(const StoreAheadScope&) = delete;
    StoreAheadScope& operator=(const StoreAheadScope&) = delete;
};

// The combined read for the length of one CalcDSales.
struct DayReadScope
{
    DayReadScope() { reset(); }
    ~DayReadScope() { reset(); }
    static void reset()
    {
        DayRead& d = dayRead();
        d.active = false;
        d.windows.reset();
        for (RecordsetPtr& r : d.results)
            r.reset();
        for (int p = 0; p < pPartCount; ++p) {
            d.source[p] = nullptr;
            d.rows[p].clear();
        }
        d.derived.clear();
        d.window = -1;
    }
    DayReadScope(const DayReadScope&) = delete;
    DayReadScope& operator=(const DayReadScope&) = delete;
};

// One of the four other-amount steps, with its part of the store-day's combined read.
struct OtherClass
{
    const char* group;
    const char* procName;
    bool negate;
    DayPart part;
};

bool packOtherAmt(const OtherClass& cls, const QString& sql, double& total)
{
    total = 0;
    RowScope scope;
    try {
        Record rec = contextRecord(newOTHERSUM());
        rec.set(QStringLiteral("ItemGroup"), QString::fromUtf8(cls.group));
        rec.set(QStringLiteral("Remark"), QString());
        std::optional<ResultRows> day = dayRead().part(cls.part);
        const ResultRows rs = day ? *day : queryStore(sql);
        if (rs.isEmpty())
            return false;
        const int shift = rs.column(QStringLiteral("ShiftID")), pos = rs.column(QStringLiteral("POSID")),
                  name = rs.column(QStringLiteral("ItemName")), amtCol = rs.column(QStringLiteral("SumAmt")),
                  qtyCol = rs.column(QStringLiteral("SumQty"));
        for (int r = 0; r < rs.size(); ++r) {
            rec.set(QStringLiteral("ShiftID"), rs.text(r, shift));
            rec.set(QStringLiteral("POSID"), rs.text(r, pos));
            rec.set(QStringLiteral("ItemName"), rs.text(r, name));
            const double amt = rs.number(r, amtCol);
            const double value = cls.negate ? -amt : amt;
            rec.set(QStringLiteral("Amt"), value);
            rec.set(QStringLiteral("Qty"), rs.number(r, qtyCol));
            total += value;
            emitRow(tOTHERSUM, rec);
        }
        return true;
    } catch (...) {
        ErrorLog(QString::fromUtf8(cls.procName));
        return false;
    }
}

QString otherAmtSql(const QString& classPieces)
{
    return QStringLiteral(
               "SELECT c.POSID , c.ShiftID , i.ItemName, sum(i.Qty) as SumQty , sum(i.Amt) as SumAmt "
               "  FROM ORDERI i Left Join Ocheck c "
               "    on i.RefCheckNo = c.CheckNo"
               " Where c.OPDate = ") +
           opDateSql() +
           QStringLiteral("   AND c.BillTime <> '' "
                          "   AND i.RefCheckNo <> '' ") +
           classPieces +
           QStringLiteral(" GROUP BY c.POSID , c.ShiftID , i.ItemName"
                          " ORDER BY c.POSID , c.ShiftID , i.ItemName ");
}

// The headquarters transaction of one aggregation: its own, or a savepoint inside the caller's.
class HqTransaction
{
public:
    explicit HqTransaction(Connection& cnn) : m_cnn(cnn)
    {
        m_own = cnn.transactionDepth() == 0;
        if (m_own)
            cnn.BeginTrans();
        else
            cnn.Savepoint(QStringLiteral("calc_sales"));
        ++calcCounters().hqStatements;
        m_active = true;
    }
    ~HqTransaction() { rollback(); }
    HqTransaction(const HqTransaction&) = delete;
    HqTransaction& operator=(const HqTransaction&) = delete;

    void commit()
    {
        if (!m_active)
            return;
        m_active = false;
        ++calcCounters().hqStatements;
        if (m_own)
            m_cnn.CommitTrans();
        else
            m_cnn.ReleaseSavepoint(QStringLiteral("calc_sales"));
    }
    void rollback() noexcept
    {
        if (!m_active)
            return;
        m_active = false;
        ++calcCounters().hqStatements;
        try {
            if (m_own) {
                m_cnn.RollbackTrans();
            } else {
                m_cnn.backToSavepoint(QStringLiteral("calc_sales"));
            }
        } catch (...) {
        }
    }

private:
    Connection& m_cnn;
    bool m_own = true;
    bool m_active = false;
};

// Marks the code tables as read once for the length of one aggregation.
struct RunScope
{
    RunScope()
    {
        codeCache().inRun = true;
        codeCache().loaded = false;
    }
    ~RunScope()
    {
        codeCache().inRun = false;
        codeCache().loaded = false;
        codeCache().rows.clear();
    }
};

// Writes the redemptions in one insert; when the database refuses it, one by one through the
// record writer, which reports a failing row.
void writePoints(QVector<Record>& points) noexcept
{
    if (points.isEmpty())
        return;
    QString head;
    QStringList tuples;
    bool batch = true;
    try {
        for (const Record& r : points) {
            const QString s = sqlADD_VIPPointI(r);
            const qsizetype at = s.indexOf(QLatin1String("VALUES"));
            if (at < 0 || (!head.isEmpty() && s.left(at + 6) != head)) {
                batch = false;
                break;
            }
            head = s.left(at + 6);
            tuples.append(s.mid(at + 6));
        }
    } catch (...) {
        batch = false;
    }
    if (!batch || !runBatch(head + tuples.join(QLatin1Char(','))))
        for (Record& r : points) {
            ++calcCounters().writerCalls;
            try {
                ADD_VIPPointI(r, ctx().hqCnn);
            } catch (...) {
            }
        }
    points.clear();
}

// ClearZELData; on PostgreSQL `meanwhile` runs while the server works on the deletes.
bool clearDay(const QVariant& storeID, const QVariant& opDate, const std::function<void()>& meanwhile);

// Whether the store-day's reads go to the store ahead of the steps: a PostgreSQL store of its own
// (not the headquarters' connection), read by the combined statement.
bool readsAheadOnStore()
{
    return dayReadable() && ctx().storeCnn && ctx().storeCnn->kind() == DbKind::PostgreSQL &&
           ctx().storeCnn != ctx().hqCnn;
}

// The report time windows, then the store-day's reads sent ahead (not yet taken).
struct DayReadsSent
{
    std::optional<QVector<Window>> windows;
    AheadSent ahead;
};

DayReadsSent sendDayReads()
{
    DayReadsSent r;
    r.windows = readWindows();
    r.ahead = sendAhead(opDateSql(), r.windows ? windowConditions(*r.windows) : QStringList());
    return r;
}

// The store reads of an aggregation sent by StartCalcSalesReads and not yet taken: the store
// connection (nothing else may use it until they are taken or dropped), its session, the store
// and day they are for.
struct EarlyReads
{
    bool active = false;
    ConnectionPtr store;
    std::pair<pg_conn*, int> session{nullptr, 0};
    QString storeID, day;
    DayReadsSent reads;
};

EarlyReads& earlyReads()
{
    static EarlyReads e;
    return e;
}

// The reads sent early read and set aside (a failed one's savepoint rolled back), so that the
// store connection is free again.
void dropEarlyReads()
{
    EarlyReads& e = earlyReads();
    if (!e.active)
        return;
    EarlyReads left = std::exchange(e, EarlyReads());
    takeTogether(left.reads.ahead.together);
}

// The report time windows and the store-day's reads sent ahead (see readsAheadOnStore); taken
// from the reads sent early for this store and day when there are some.
void startDayRead()
{
    if (!readsAheadOnStore())
        return;
    EarlyReads& e = earlyReads();
    DayReadsSent reads;
    if (e.active && e.store == ctx().storeCnn && e.session == pgSession(*ctx().storeCnn) &&
        e.storeID == ctx().storeID && e.day == opDateSql()) {
        reads = std::exchange(e, EarlyReads()).reads;
    } else {
        dropEarlyReads();
        reads = sendDayReads();
    }
    WindowsAhead& a = windowsAhead();
    a.windows = reads.windows;
    a.read = true;
    fileAhead(reads.ahead);
}

// Set by CalcDSales when the store-day has no day-closing row.
bool g_noTxnData = false;

} // namespace

// ==== driver ========================================================================================

void StartCalcSalesReads(const QString& storeID, const QVariant& opDate, ConnectionPtr& hqCnnArg,
                         ConnectionPtr& storeCnnArg)
{
    try {
        dropEarlyReads();
        if (!hqCnnArg || !hqCnnArg->isOpen() || !storeCnnArg || !storeCnnArg->isOpen() || storeID.isEmpty() ||
            !toDateValue(opDate).isValid())
            return;
        CalcContext& c = ctx();
        c.hqCnn = hqCnnArg;
        c.storeCnn = storeCnnArg;
        c.opDate = opDate;
        c.storeID = storeID;
        // Only inside the caller's store transaction, where the combined statement goes ahead.
        if (!readsAheadOnStore() || storeCnnArg->transactionDepth() == 0)
            return;
        EarlyReads e;
        e.store = storeCnnArg;
        e.session = pgSession(*storeCnnArg);
        e.storeID = storeID;
        e.day = opDateSql();
        e.reads = sendDayReads();
        e.active = e.reads.ahead.together.sent;
        earlyReads() = std::move(e);
    } catch (...) {
        DropCalcSalesReads();
    }
}

void DropCalcSalesReads()
{
    try {
        dropEarlyReads();
    } catch (...) {
    }
}

bool CalcSales(const QString& storeID, const QVariant& opDate, ConnectionPtr& hqCnnArg,
               ConnectionPtr& storeCnnArg, QString& msg)
{
    // Reads sent early and not taken by this aggregation leave the store connection with it.
    const auto dropLeft = qScopeGuard([] { DropCalcSalesReads(); });
    try {
        CalcContext& c = ctx();
        c.hqCnn = hqCnnArg;
        if (!hqCnnArg) {
            msg = QStringLiteral("總部系部的資料庫連線不存在");
            return false;
        }
        if (!hqCnnArg->isOpen()) {
            msg = QStringLiteral("總部系部的資料庫未開啟");
            return false;
        }
        c.storeCnn = storeCnnArg;
        if (!storeCnnArg) {
            msg = QStringLiteral("分店系統的資料庫連線不存在");
            return false;
        }
        if (!storeCnnArg->isOpen()) {
            msg = QStringLiteral("分店系統的資料庫未開啟");
            return false;
        }
        if (!toDateValue(opDate).isValid()) {
            msg = QStringLiteral("要彙總的日期錯誤");
            return false;
        }
        c.opDate = opDate;
        if (storeID.isEmpty()) {
            msg = QStringLiteral("沒有分店代號");
            return false;
        }
        c.storeID = storeID;

        RunScope run;
        StoreAheadScope ahead;
        HqTransaction trans(*hqCnnArg);
        // The store-day's reads go out while the headquarters clears the day.
        if (!clearDay(storeID, opDate, &startDayRead)) {
            msg = QStringLiteral("無法清除之前的資料");
            trans.rollback();
            return false;
        }
        g_noTxnData = false;
        const bool ok = CalcDSales(msg);
        if (ok || g_noTxnData)
            trans.commit();
        else
            trans.rollback();
        return ok;
    } catch (...) {
        ErrorLog(QStringLiteral("bmCalcZELData_CalcSales"));
        return false;
    }
}

bool ClearZELData(const QVariant& storeID, const QVariant& opDate)
{
    return clearDay(storeID, opDate, {});
}

namespace {

// ClearZELData; on PostgreSQL the deletes go to the server in one request, and `meanwhile` runs
// while the server works on them (it uses other connections only).
bool clearDay(const QVariant& storeID, const QVariant& opDate, const std::function<void()>& meanwhile)
{
    try {
        QString where = QStringLiteral("1 = 1");
        if (!txt(storeID).isEmpty())
            where += QStringLiteral(" AND StoreID = ") + QuotStr(storeID);
        if (opDate.isValid() && !opDate.isNull() && !txt(opDate).isEmpty()) {
            if (!toDateValue(opDate).isValid())
                return false;
            where += QStringLiteral(" AND OPDate = ") + QuotDate(opDate);
        }
        static const char* const tables[] = {"DSales",    "TBLSum", "OrderSum", "RptTimeSum", "POSSum",
                                             "KPTypeSum", "PaySum", "OtherSum", "ItemFree"};
        QStringList deletes;
        for (const char* t : tables)
            deletes << QStringLiteral("Delete from ") + QLatin1String(t) + QStringLiteral(" Where ") + where;
        const QString prefix = txt(storeID) + QLatin1Char('_');
        deletes << QStringLiteral("Delete from VipPointI Where itemtype = ") + QuotStr(kPointItemType) +
                       QStringLiteral(" AND transdate = ") + QuotDate(ctx().opDate) +
                       QStringLiteral(" AND left(remark, ") + QString::number(prefix.size()) +
                       QStringLiteral(") = ") + QuotStr(prefix);
        // On PostgreSQL the deletes go to the server in one request.
        if (hqCnn().kind() == DbKind::PostgreSQL) {
            gSQL = deletes.join(QStringLiteral(" ; "));
            calcCounters().hqStatements += deletes.size();
            hqCnn().sendScript(gSQL);
            if (meanwhile) {
                const QString sql = gSQL;
                try {
                    meanwhile();
                } catch (...) {
                }
                gSQL = sql;
            }
            hqCnn().takeScriptRows();
        } else {
            for (const QString& sql : deletes)
                execHq(sql);
        }
        return true;
    } catch (...) {
        ErrorLog(QStringLiteral("bmCalcZELData_ClearZELData"));
        return false;
    }
}

} // namespace

bool CalcDSales(QString& msg)
{
    RowScope scope;
    DayReadScope dayScope;
    StoreAheadScope aheadScope;
    try {
        const QString d = opDateSql();
        Record rec = contextRecord(newDSALES());
        rec.set(QStringLiteral("UserID"), gUserID);
        rec.set(QStringLiteral("Remark"), QString());

        DayRead& day = dayRead();
        QStringList windows;
        if (dayReadable()) {
            day.active = true;
            WindowsAhead& ahead = windowsAhead();
            const bool readAlready = std::exchange(ahead.read, false);
            day.windows = readAlready ? ahead.windows : readWindows();
            if (day.windows)
                windows = windowConditions(*day.windows);
            if (!readAlready)
                readAhead(d, windows);
            readDay(d, windows);
        }
        // Deductions and the count of the closed bills (one query, the same condition).
        {
            std::optional<ResultRows> part = day.part(pBillTotals);
            const ResultRows rs =
                part ? *part
                     : queryStore(
                           QStringLiteral("SELECT sum(DeductAmt) as SumDeductAmt , count(*) as CheckCount "
                                          "  FROM OCHECK Where OPDate = ") +
                           d + QStringLiteral(" AND BillTime <> '' "));
            const bool none = rs.isEmpty();
            rec.set(QStringLiteral("DeductAmt"),
                    none ? 0.0 : rs.number(0, rs.column(QStringLiteral("SumDeductAmt"))));
            rec.set(QStringLiteral("CheckCount"),
                    none ? 0.0 : rs.number(0, rs.column(QStringLiteral("CheckCount"))));
        }
        // The day-closing row.
        {
            RecordsetPtr rs = openStore(dayClosingSql(d));
            if (rs->EOF_()) {
                msg = QStringLiteral("無交易資料");
                g_noTxnData = true;
                return false;
            }
            const auto v = [&](const char* name) { return num(rs->value(QString::fromLatin1(name))); };
            rec.set(QStringLiteral("CustTotal"), v("CheckCustTotal"));
            rec.set(QStringLiteral("SalesNet"), v("CheckOrderAmt"));
            rec.set(QStringLiteral("Service"), v("ServiceAmt"));
            rec.set(QStringLiteral("Discount"), v("DiscountAmt"));
            rec.set(QStringLiteral("CashAmt"), v("SumCashAmt"));
            rec.set(QStringLiteral("PayAmt1"), v("SumPayAmt1"));
            rec.set(QStringLiteral("PayAmt2"), v("SumPayAmt2"));
            rec.set(QStringLiteral("PayAmt3"), v("SumPayAmt3"));
            rec.set(QStringLiteral("PayAmt4"), v("SumPayAmt4"));
            rec.set(QStringLiteral("Tax"), v("TaxAmt"));
            rec.set(QStringLiteral("CheckAmt"), v("CheckAmt"));
            rec.set(QStringLiteral("OrderAmt"), 0.0);
            rec.set(QStringLiteral("PayAmtOther"), v("CheckAmt") - v("SumCashAmt") - v("SumPayAmt1") -
                                                       v("SumPayAmt2") - v("SumPayAmt3") - v("SumPayAmt4"));
        }

        // The summary steps, in their fixed order.
        double value = 0;
        rec.set(QStringLiteral("OrderAmt"), PackOrder(value) ? value : 0.0);
        rec.set(QStringLiteral("ItemFreeAmt"), PackItemFree(value) ? value : 0.0);
        CalcOrderAmtByItemCode(rec);
        PackKPType();
        rec.set(QStringLiteral("DOAmt"), PackDOAmt(value) ? value : 0.0);
        rec.set(QStringLiteral("PrePayAmt"), PackDeduct(value) ? value : 0.0);
        rec.set(QStringLiteral("NIAmt"), PackNIAmt(value) ? value : 0.0);
        rec.set(QStringLiteral("CashOut"), PackCashOut(value) ? value : 0.0);
        PackTakeOut();
        PackPayType();
        PackRPTTime();
        PackPOS();

        const auto n = [&](const char* name) { return num(rec.value(QString::fromLatin1(name))); };
        rec.set(QStringLiteral("OrderAmt"), n("SalesNet") - n("Service") + n("DOAmt") + n("Discount"));

        if (!writeAllAtOnce(rec)) {
            flushAll();
            ++calcCounters().writerCalls;
            if (!ADD_DSALES(rec, ctx().hqCnn)) {
                msg = QStringLiteral("無法寫入總部系統資料庫");
                return false;
            }
        }
        failPoint("aggregating");
        DayReadScope::reset();

        sys().processEvents();
        if (gCalcDeductPoint.toUpper() == QLatin1String("Y"))
            PackDeductPoint(ctx().storeID, ctx().opDate);
        sys().processEvents();

        // Bill deductions: the IA items of each bill raise its headquarters DeductAmt.
        RecordsetPtr rs = openStore(billDeductSql(d));
        QStringList keys;
        QHash<QString, QString> additions; // bill literal -> " + a + b" in the order returned
        for (; !rs->EOF_(); rs->MoveNext()) {
            const double sum = num(rs->value(QStringLiteral("SumAmt")));
            if (sum == 0)
                continue;
            const QString bill = QuotStr(rs->value(QStringLiteral("refcheckno")));
            if (!additions.contains(bill))
                keys.append(bill);
            additions[bill] += QStringLiteral(" + ") + vbNumberText(-sum);
            sys().processEvents();
        }
        const QString billWhere = QStringLiteral(" Where StoreID = ") + QuotStr(ctx().storeID) +
                                  QStringLiteral(" AND OPDate = ") + d;
        Connection& hq = hqCnn();
        for (qsizetype at = 0; at < keys.size(); at += 500) {
            const QStringList part = keys.mid(at, 500);
            QString cases;
            for (const QString& k : part)
                cases +=
                    QStringLiteral(" WHEN ") + k + QStringLiteral(" THEN DeductAmt") + additions.value(k);
            const QString batch = QStringLiteral("UPDATE ocheck SET DeductAmt = CASE CheckNo") + cases +
                                  QStringLiteral(" ELSE DeductAmt END") + billWhere +
                                  QStringLiteral(" AND CheckNo IN (") + part.join(QStringLiteral(", ")) +
                                  QLatin1Char(')');
            try {
                execHqGuarded(QStringLiteral("calc_deduct"), batch);
            } catch (...) {
                // Bill by bill; a failing update ends the aggregation.
                for (const QString& k : part)
                    underSavepoint(hq, QStringLiteral("calc_deduct"), [&] {
                        execHq(QStringLiteral("UPDATE ocheck SET DeductAmt = DeductAmt") +
                               additions.value(k) + billWhere + QStringLiteral(" AND CheckNo = ") + k);
                    });
            }
        }
        return true;
    } catch (...) {
        ErrorLog(QStringLiteral("bmCalcZELData_CalcDSales"));
        return false;
    }
}

bool CalcOrderAmtByItemCode(Record& dsales)
{
    try {
        double assigned = 0;
        bool anyDept = false;
        for (const CodeRow& r : storeCodes())
            if (r.type == QLatin1String("ITEMCODETYPE"))
                anyDept = true;
        const double orderAmt = num(dsales.value(QStringLiteral("OrderAmt")));
        if (ctx().storeCnn && ctx().storeCnn->kind() == DbKind::PostgreSQL)
            storeAhead().departments =
                anyDept ? pgSession(*ctx().storeCnn) : std::pair<pg_conn*, int>{nullptr, 0};
        if (!anyDept) {
            dsales.set(QStringLiteral("DeptAmt00"), orderAmt);
            return true;
        }
        const QString join = deptJoin();
        // The department amounts take each item code's amount in the order the database returns
        // the codes (a later code of the same department replaces an earlier one), so this query
        // stays a statement of its own, also inside the combined read.
        RecordsetPtr rs = openStore(deptSql());
        std::optional<QVector<KeyedSum>> freeByCode;
        for (; !rs->EOF_(); rs->MoveNext()) {
            const QString code = txt(rs->value(QStringLiteral("Itemcode")));
            if (code.isEmpty())
                continue;
            double amt = num(rs->value(QStringLiteral("SumAmt")));
            if (gFreeAmt2 == QLatin1String("Y")) {
                if (!freeByCode)
                    freeByCode = readKeyedSums(
                        QStringLiteral("SELECT i.Itemcode , sum(i.Qty * i.Price) as FreeAmt ") + join +
                            QStringLiteral(" AND i.ItemType <> 'NI' AND i.Amt = 0 AND i.Price > 0 "
                                           " GROUP BY i.Itemcode "),
                        QStringLiteral("Itemcode"), QString(), QStringLiteral("FreeAmt"));
                amt += matchedSum(*freeByCode, code, std::nullopt);
            }
            std::optional<QString> dept;
            const QString key = probeText(code);
            for (const CodeRow& r : storeCodes())
                if (r.type == QLatin1String("ITEMCODETYPE") && dbTextEquals(r.dscp, key)) {
                    dept = txt(r.code);
                    break;
                }
            if (!dept)
                continue;
            const QString nn = deptFormat(*dept);
            bool ok = false;
            const int n = nn.toInt(&ok);
            if (!ok || nn.size() != 2 || n < 1 || n > 19)
                continue;
            dsales.set(QStringLiteral("DeptAmt") + nn, amt);
            assigned += amt;
        }
        if (orderAmt - assigned > 0)
            dsales.set(QStringLiteral("DeptAmt00"), orderAmt - assigned);
        return true;
    } catch (...) {
        ErrorLog(QStringLiteral("bmCalcZELData_CalcOrderAmtByItemCode"));
        return false;
    }
}

void PackDeductPoint(const QString& storeID, const QVariant& opDate)
{
    if (probeText(storeID).isEmpty() || !toDateValue(opDate).isValid())
        return;
    QVector<Record> points;
    try {
        const QString d = QuotDate(opDate);
        RecordsetPtr rs = openStore(pointLinesSql(d));
        if (rs->EOF_())
            return;
        // The member number of the first bill the database returns for each bill number, found
        // by the number as the store database compares it.
        QHash<QString, QVariant> bills;
        {
            RecordsetPtr b = openStore(pointBillsSql(d));
            for (; !b->EOF_(); b->MoveNext()) {
                const QVariant no = b->value(QStringLiteral("checkno"));
                if (no.isNull() || !no.isValid())
                    continue;
                const QString key = dbTextKey(txt(no));
                if (!bills.contains(key))
                    bills.insert(key, b->value(QStringLiteral("vipno")));
            }
        }
        for (; !rs->EOF_(); rs->MoveNext()) {
            const QString billNo = txt(rs->value(QStringLiteral("refcheckno")));
            const auto bill = bills.constFind(dbTextKey(probeText(billNo)));
            if (bill == bills.constEnd())
                continue;
            Record rec = newVIPPointI();
            rec.set(QStringLiteral("VIPNo"), txt(*bill));
            rec.set(QStringLiteral("VIPName"), QString());
            rec.set(QStringLiteral("ItemType"), kPointItemType);
            rec.set(QStringLiteral("TransDate"), opDate);
            rec.set(QStringLiteral("Point"), -1 * num(rs->value(QStringLiteral("qty"))));
            rec.set(QStringLiteral("Remark"), storeID + QLatin1Char('_') + billNo);
            points.append(rec);
        }
        writePoints(points);
    } catch (...) {
        writePoints(points);
        ErrorReport(QStringLiteral("bmCalcZELData_PackDeductPoint"));
    }
}

// ==== item summaries ================================================================================

bool PackOrder(double& orderAmt)
{
    orderAmt = 0;
    RowScope scope;
    try {
        const QString from = kItemJoin + itemSetWhere();
        const DayRead& day = dayRead();
        std::optional<ResultRows> part = day.part(pOrderSum);
        const ResultRows rs =
            part ? *part
                 : queryStore(
                       QStringLiteral(
                           "SELECT i.RefKPType , i.itemcode , i.ItemName , i.PriceType , i.PriceCap , "
                           "i.Price , "
                           " i.ItemType , i.typeno , sum(i.Amt) as SumAmt , sum(i.Qty) as SumQty ") +
                       from +
                       QStringLiteral(
                           " GROUP BY i.RefKPType , i.itemcode , i.ItemName , i.PriceType , i.PriceCap , "
                           "i.Price , "
                           " i.ItemType , i.typeno "));
        if (rs.isEmpty())
            return false;
        const int cKP = rs.column(QStringLiteral("RefKPType")), cType = rs.column(QStringLiteral("ItemType")),
                  cPrice = rs.column(QStringLiteral("Price")), cAmt = rs.column(QStringLiteral("SumAmt")),
                  cCode = rs.column(QStringLiteral("itemcode")),
                  cName = rs.column(QStringLiteral("ItemName")),
                  cPriceType = rs.column(QStringLiteral("PriceType")),
                  cPriceCap = rs.column(QStringLiteral("PriceCap")),
                  cQty = rs.column(QStringLiteral("SumQty")), cTypeNo = rs.column(QStringLiteral("typeno"));
        for (int r = 0; r < rs.size(); ++r) {
            Record rec = contextRecord(newORDERSUM());
            const QString kpType = rs.text(r, cKP);
            const QString itemType = rs.text(r, cType);
            const double price = rs.number(r, cPrice);
            const double amt = rs.number(r, cAmt);
            rec.set(QStringLiteral("ItemCode"), rs.text(r, cCode));
            rec.set(QStringLiteral("KPType"), kpType);
            rec.set(QStringLiteral("ItemName"), rs.text(r, cName));
            rec.set(QStringLiteral("ItemType"), itemType);
            rec.set(QStringLiteral("PriceType"), rs.number(r, cPriceType));
            rec.set(QStringLiteral("PriceCap"), rs.text(r, cPriceCap));
            rec.set(QStringLiteral("Price"), price);
            rec.set(QStringLiteral("Qty"), rs.number(r, cQty));
            rec.set(QStringLiteral("Amt"), amt);
            rec.set(QStringLiteral("TypeNo"), rs.number(r, cTypeNo));
            if (itemType != QLatin1String("NI") && kpType != QLatin1String("NI") && price > 0)
                orderAmt += amt;
            rec.set(QStringLiteral("KPTypeDscp"),
                    codeDscp(QStringLiteral("KPType"), kpType).value_or(QString()));
            emitRow(tORDERSUM, rec);
        }
        part = day.part(pShiftItems);
        const ResultRows shifts =
            part ? *part
                 : queryStore(
                       QStringLiteral(
                           "SELECT c.shiftid , i.ItemName , sum(i.Qty) as SumQty , sum(i.Amt) as SumAmt ") +
                       from + QStringLiteral(" GROUP BY c.shiftid , i.ItemName "));
        const int sShift = shifts.column(QStringLiteral("shiftid")),
                  sName = shifts.column(QStringLiteral("ItemName")),
                  sQty = shifts.column(QStringLiteral("SumQty")),
                  sAmt = shifts.column(QStringLiteral("SumAmt"));
        for (int r = 0; r < shifts.size(); ++r) {
            Record rec = contextRecord(newOTHERSUM());
            rec.set(QStringLiteral("ShiftID"), shifts.text(r, sShift));
            rec.set(QStringLiteral("POSID"), QString());
            rec.set(QStringLiteral("ItemGroup"), QString());
            rec.set(QStringLiteral("ItemName"), shifts.text(r, sName));
            rec.set(QStringLiteral("Qty"), shifts.number(r, sQty));
            rec.set(QStringLiteral("Amt"), shifts.number(r, sAmt));
            rec.set(QStringLiteral("Remark"), QString());
            emitRow(tOTHERSUM, rec);
        }
        return true;
    } catch (...) {
        ErrorLog(QStringLiteral("bmCalcZELData_PackOrder"));
        return false;
    }
}

bool PackItemFree(double& itemFreeAmt)
{
    itemFreeAmt = 0;
    RowScope scope;
    try {
        const QString from = kItemJoin + itemSetWhere() +
                             QStringLiteral(" AND ( i.RefKPType is NULL or i.RefKPType <> 'NI' ) "
                                            " AND i.ItemType <> 'NI' AND i.Amt = 0 AND i.Price > 0 ");
        const DayRead& day = dayRead();
        if (const std::optional<ResultRows> totals =
                day.has({pItemTotals, pFreeItems}) ? day.part(pItemTotals) : std::nullopt) {
            if (totals->isEmpty() || totals->number(0, totals->column(QStringLiteral("FreeLines"))) == 0)
                return false;
            itemFreeAmt = totals->number(0, totals->column(QStringLiteral("FreeTotal")));
        } else {
            const ResultRows lines = queryStore(QStringLiteral("SELECT i.Qty * i.Price as FreeAmt ") + from);
            if (lines.isEmpty())
                return false;
            const int c = lines.column(QStringLiteral("FreeAmt"));
            for (int r = 0; r < lines.size(); ++r)
                itemFreeAmt += lines.number(r, c);
        }
        std::optional<ResultRows> part = day.part(pFreeItems);
        const ResultRows rs =
            part ? *part
                 : queryStore(
                       QStringLiteral("SELECT i.POSID , c.ShiftID , i.ItemName , i.DelMark , i.Remark , "
                                      " sum(i.Qty) as SumQty ") +
                       from +
                       QStringLiteral(" GROUP BY i.POSID , c.ShiftID , i.ItemName , i.DelMark , i.Remark "));
        if (rs.isEmpty())
            return false;
        const int cShift = rs.column(QStringLiteral("ShiftID")), cPos = rs.column(QStringLiteral("POSID")),
                  cMark = rs.column(QStringLiteral("DelMark")), cName = rs.column(QStringLiteral("ItemName")),
                  cQty = rs.column(QStringLiteral("SumQty")), cRemark = rs.column(QStringLiteral("Remark"));
        for (int r = 0; r < rs.size(); ++r) {
            Record rec = contextRecord(newOTHERSUM());
            rec.set(QStringLiteral("ShiftID"), rs.text(r, cShift));
            rec.set(QStringLiteral("POSID"), rs.text(r, cPos));
            rec.set(QStringLiteral("ItemGroup"), rs.text(r, cMark));
            rec.set(QStringLiteral("ItemName"), rs.text(r, cName));
            rec.set(QStringLiteral("Qty"), rs.number(r, cQty));
            rec.set(QStringLiteral("Amt"), 0.0);
            rec.set(QStringLiteral("Remark"), rs.text(r, cRemark));
            emitRow(tOTHERSUM, rec);
        }
        return true;
    } catch (...) {
        ErrorLog(QStringLiteral("bmCalcZELData_PackItemFree"));
        return false;
    }
}

bool PackKPType()
{
    RowScope scope;
    try {
        const QString from = kItemJoin + itemSetWhere() + kSalesItem;
        const DayRead& day = dayRead();
        const bool combined = day.has({pItemTotals, pKPType});
        double dayTotal = 0;
        if (combined) {
            const ResultRows totals = *day.part(pItemTotals);
            if (totals.isEmpty())
                return false;
            dayTotal = totals.number(0, totals.column(QStringLiteral("SalesTotal")));
        } else {
            const ResultRows total = queryStore(QStringLiteral("SELECT sum(i.Amt) as SumAmt ") + from);
            if (total.isEmpty())
                return false;
            dayTotal = total.number(0, total.column(QStringLiteral("SumAmt")));
        }
        const ResultRows rs =
            combined ? *day.part(pKPType)
                     : queryStore(QStringLiteral(
                                      "SELECT i.RefKPType as KPType , i.ItemCode , sum(i.Amt) as SumAmt ") +
                                  from + QStringLiteral(" GROUP BY i.RefKPType , i.ItemCode "));
        if (rs.isEmpty())
            return false;
        const int cKP = rs.column(QStringLiteral("KPType")), cCode = rs.column(QStringLiteral("ItemCode")),
                  cAmt = rs.column(QStringLiteral("SumAmt"));
        QVector<KeyedSum> freeValues;
        if (combined) {
            // The free values are those of the same groups, where they have free lines.
            const int lines = rs.column(QStringLiteral("FreeLines")),
                      amt = rs.column(QStringLiteral("FreeAmt"));
            for (int r = 0; r < rs.size(); ++r)
                if (rs.number(r, lines) != 0)
                    freeValues.append({rs.at(r, cKP), rs.at(r, cCode), rs.number(r, amt)});
        } else {
            freeValues = readKeyedSums(
                QStringLiteral("SELECT i.RefKPType , i.ItemCode , sum(i.Price * i.Qty) as FreeAmt ") + from +
                    QStringLiteral(" AND i.Amt = 0 GROUP BY i.RefKPType , i.ItemCode "),
                QStringLiteral("RefKPType"), QStringLiteral("ItemCode"), QStringLiteral("FreeAmt"));
        }
        for (int r = 0; r < rs.size(); ++r) {
            Record rec = contextRecord(newKPTYPESUM());
            const QString kpType = rs.text(r, cKP);
            const QString itemCode = rs.text(r, cCode);
            double orderAmt = rs.number(r, cAmt);
            rec.set(QStringLiteral("KPType"), kpType);
            rec.set(QStringLiteral("ItemCode"), itemCode);
            const double ratio = dayTotal == 0 ? 0.0 : std::floor(orderAmt * 10000 / dayTotal + 0.5) / 100;
            rec.set(QStringLiteral("Ratio"), ratio);
            rec.set(QStringLiteral("KPTypeDscp"),
                    codeDscp(QStringLiteral("KPType"), kpType).value_or(QString()));
            const double freeAmt = matchedSum(freeValues, kpType, itemCode);
            rec.set(QStringLiteral("ItemFreeAmt"), freeAmt);
            if (gFreeAmt2 == QLatin1String("Y"))
                orderAmt += freeAmt;
            rec.set(QStringLiteral("OrderAmt"), orderAmt);
            rec.set(QStringLiteral("Remark"), QString());
            emitRow(tKPTYPESUM, rec);
        }
        return true;
    } catch (...) {
        ErrorLog(QStringLiteral("bmCalcZELData_PackKPType"));
        return false;
    }
}

// ==== other-amount rows =============================================================================

bool PackDOAmt(double& doAmt)
{
    return packOtherAmt({"DO", "bmCalcZELData_PackDOAmt", true, pDO},
                        otherAmtSql(QStringLiteral("   AND i.Price < 0 "
                                                   "   AND i.RefKPType <> '' ")),
                        doAmt);
}

bool PackDeduct(double& prePayAmt)
{
    return packOtherAmt({"PP", "bmCalcZELData_PackDeduct", true, pPP},
                        otherAmtSql(QStringLiteral("   AND i.Price < 0 "
                                                   "   AND ( i.RefKPType is NULL or i.RefKPType = '' )  "
                                                   "   AND left(i.ItemName, 2) <> '支出' ")),
                        prePayAmt);
}

bool PackNIAmt(double& niAmt)
{
    return packOtherAmt({"NI", "bmCalcZELData_PackNIAmt", false, pNI},
                        otherAmtSql(QStringLiteral("   AND i.Price >= 0 "
                                                   "   AND ( i.RefKPType = 'NI' or i.ItemType = 'NI' )  ")),
                        niAmt);
}

bool PackCashOut(double& cashOut)
{
    return packOtherAmt(
        {"CO", "bmCalcZELData_PackCashOut", true, pCashOut},
        QStringLiteral("SELECT c.ShiftID, c.posid , i.ItemName ,sum(i.Amt ) as sumAmt , sum(i.Qty) as sumQty "
                       "  FROM ORDERI i LEFT JOIN OCHECK c "
                       "    ON i.RefCheckNo = c.CheckNo "
                       "  Where c.OPDate = ") +
            opDateSql() +
            QStringLiteral("  AND left(i.ItemName, 2) = '支出' "
                           " Group BY c.ShiftID, c.posid , i.ItemName "
                           " Order By c.ShiftID, c.posid , i.ItemName"),
        cashOut);
}

// ==== time windows and take-out =====================================================================

bool CalcTimeSales(const QVariant& opDate, const QString& timeB, const QString& timeE, double& checkAmt,
                   double& salesNet, double& orderAmt, double& service, double& checkCount, double& custTotal,
                   double& tblCount)
{
    try {
        salesNet = 0;
        const DayRead& day = dayRead();
        if (const int k = day.windowIndex(); k >= 0 && day.has({pBillTotals, pItemTotals, pOrderTotals})) {
            const ResultRows bills = *day.part(pBillTotals), items = *day.part(pItemTotals),
                             orders = *day.part(pOrderTotals);
            const QString n = QStringLiteral("W%1").arg(k);
            const auto bill = [&](const char* c) {
                return bills.number(0, bills.column(n + QLatin1String(c)));
            };
            const auto item = [&](const char* c) {
                return items.number(0, items.column(n + QLatin1String(c)));
            };
            custTotal = bill("Cust");
            salesNet =
                bill("CheckAmt") - item("NI") - bill("Tax") + -item("CO") + -item("PP") + bill("Deduct");
            const double sales = item("Sales");
            checkAmt = bill("CheckAmt");
            orderAmt = gFreeAmt2 == QLatin1String("Y") ? sales + item("Free") : sales;
            service = bill("Service");
            checkCount = bill("Count");
            tblCount = orders.number(0, orders.column(n + QStringLiteral("Orders")));
            return true;
        }
        const QString w = QStringLiteral(" Where c.OPDate = ") + QuotDate(opDate) +
                          QStringLiteral(" AND c.DelMark <> 'X' AND ") + windowTimeCondition(timeB, timeE);
        RecordsetPtr rs =
            openStore(QStringLiteral("SELECT sum(c.Tax) as SumTax , sum(c.DeductAmt) as SumDeduct , "
                                     " sum(c.CheckAmt) as SumCheckAmt , sum(c.CustTotal) as SumCust , "
                                     " sum(c.Service) as SumService , count(c.CheckNo) as CountCheck "
                                     "  FROM OCHECK c ") +
                      w);
        if (rs->EOF_())
            return false;
        const double tax = num(rs->value(QStringLiteral("SumTax")));
        const double deduct = num(rs->value(QStringLiteral("SumDeduct")));
        const double billAmt = num(rs->value(QStringLiteral("SumCheckAmt")));
        const double billService = num(rs->value(QStringLiteral("SumService")));
        const double billCount = num(rs->value(QStringLiteral("CountCheck")));
        custTotal = num(rs->value(QStringLiteral("SumCust")));

        const QString items =
            QStringLiteral("  FROM ORDERI i LEFT JOIN OCHECK c ON i.RefCheckNo = c.CheckNo ") + w;
        const auto itemSum = [&](const QString& expr, const QString& cond) {
            RecordsetPtr r = openStore(QStringLiteral("SELECT sum(") + expr + QStringLiteral(") as SumAmt ") +
                                       items + cond);
            return r->EOF_() ? 0.0 : num(r->value(QStringLiteral("SumAmt")));
        };
        const double co =
            -itemSum(QStringLiteral("i.Amt"), QStringLiteral(" AND left(i.ItemName, 2) = '支出' "));
        const double pp =
            -itemSum(QStringLiteral("i.Amt"),
                     QStringLiteral(" AND i.Price < 0 AND (i.RefKPType is NULL or i.RefKPType = '' ) "
                                    " AND left(i.ItemName, 2) <> '支出' "));
        const double ni =
            itemSum(QStringLiteral("i.Amt"),
                    QStringLiteral(" AND i.Price > 0 AND ( i.RefKPType = 'NI' or i.ItemType = 'NI' ) "));
        salesNet = billAmt - ni - tax + co + pp + deduct;
        const QString salesCond =
            QStringLiteral(" AND ( i.RefKPType is NULL or i.RefKPType <> 'NI' ) "
                           " AND (i.itemtype is NULL or i.ItemType <> 'NI' ) AND i.Price >= 0 ");
        const double sales = itemSum(QStringLiteral("i.Amt"), salesCond);
        const double freeAmt =
            itemSum(QStringLiteral("i.Qty * i.Price"), salesCond + QStringLiteral(" AND i.Amt = 0 "));
        RecordsetPtr r =
            openStore(QStringLiteral("SELECT count(h.OrderPID) as CountOrder "
                                     "  FROM ORDERH h INNER JOIN OCHECK c ON h.CheckNo = c.CheckNo ") +
                      w);
        const double orders = r->EOF_() ? 0.0 : num(r->value(QStringLiteral("CountOrder")));

        checkAmt = billAmt;
        orderAmt = gFreeAmt2 == QLatin1String("Y") ? sales + freeAmt : sales;
        service = billService;
        checkCount = billCount;
        tblCount = orders;
        return true;
    } catch (...) {
        ErrorLog(QStringLiteral("CalcTimeSales"));
        return false;
    }
}

bool PackRPTTime()
{
    RowScope scope;
    DayRead& day = dayRead();
    try {
        QVector<Window> windows;
        if (day.active && day.windows) {
            windows = *day.windows;
        } else {
            const ResultRows rs = queryStore(
                QStringLiteral("SELECT RptTimeName , TimeB , TimeE FROM RPTTIMESET ORDER BY ListNo"));
            const int n = rs.column(QStringLiteral("RptTimeName")), b = rs.column(QStringLiteral("TimeB")),
                      e = rs.column(QStringLiteral("TimeE"));
            for (int r = 0; r < rs.size(); ++r)
                windows.append({rs.text(r, n), rs.text(r, b), rs.text(r, e)});
        }
        if (windows.isEmpty())
            return false;
        for (int k = 0; k < windows.size(); ++k) {
            const QString& name = windows[k].name;
            const QString& timeB = windows[k].timeB;
            const QString& timeE = windows[k].timeE;
            double checkAmt = 0, salesNet = 0, orderAmt = 0, service = 0, checkCount = 0, custTotal = 0,
                   tblCount = 0;
            day.window = k;
            CalcTimeSales(ctx().opDate, timeB, timeE, checkAmt, salesNet, orderAmt, service, checkCount,
                          custTotal, tblCount);
            PackTakeOut(name, timeB, timeE);
            day.window = -1;
            Record rec = newRPTTIMESUM();
            rec.set(QStringLiteral("OPDate"), ctx().opDate);
            rec.set(QStringLiteral("StoreID"), ctx().storeID);
            rec.set(QStringLiteral("ListNo"), 0.0);
            rec.set(QStringLiteral("RptTimeName"), name);
            rec.set(QStringLiteral("OrderAmt"), orderAmt);
            rec.set(QStringLiteral("Service"), service);
            rec.set(QStringLiteral("SalesNet"), salesNet);
            rec.set(QStringLiteral("CustTotal"), custTotal);
            rec.set(QStringLiteral("TblCount"), tblCount);
            rec.set(QStringLiteral("CheckCount"), checkCount);
            rec.set(QStringLiteral("Remark"), QString());
            emitRow(tRPTTIMESUM, rec);
        }
        return true;
    } catch (...) {
        day.window = -1;
        ErrorLog(QStringLiteral("bmCalcZELData_PackRPTTime"));
        return false;
    }
}

bool PackTakeOut(const QString& rptTimeName, const QString& timeB, const QString& timeE)
{
    RowScope scope;
    try {
        const bool window = !timeB.isEmpty() || !timeE.isEmpty();
        const DayRead& day = dayRead();
        std::optional<ResultRows> part;
        QString prefix;
        if (window && day.windowIndex() >= 0) {
            part = day.part(pOrderTotals);
            if (part)
                prefix = QStringLiteral("W%1").arg(day.windowIndex());
        } else if (!window) {
            part = day.part(pTakeOut);
        }
        QString sql = QStringLiteral("SELECT ");
        if (!window)
            sql += QStringLiteral("c.POSID , c.ShiftID , ");
        sql += QStringLiteral("count(h.OrderPID) as CountOrder , sum(c.CustTotal) as SumOrderCust , "
                              " sum(c.CheckAmt) as TakeOutAmt "
                              "  FROM ORDERH h LEFT JOIN OCHECK c ON h.CheckNo = c.CheckNo "
                              " Where c.OPDate = ") +
               opDateSql() + QStringLiteral(" AND (h.TblNo = 0 or h.AreaNo >= 90) AND c.BillTime <> '' ");
        if (window)
            sql += QStringLiteral(" AND c.DelMark <> 'X' AND ") + windowTimeCondition(timeB, timeE);
        else
            sql += QStringLiteral(" GROUP BY c.POSID , c.ShiftID ORDER BY c.POSID , c.ShiftID ");
        const ResultRows rs = part ? *part : queryStore(sql);
        if (rs.isEmpty())
            return false;
        const int cCount = rs.column(prefix + QStringLiteral("CountOrder")),
                  cAmt = rs.column(prefix + QStringLiteral("TakeOutAmt")),
                  cCust = rs.column(prefix + QStringLiteral("SumOrderCust"));
        const int cShift = window ? -1 : rs.column(QStringLiteral("ShiftID")),
                  cPos = window ? -1 : rs.column(QStringLiteral("POSID"));
        for (int r = 0; r < rs.size(); ++r) {
            Record rec = contextRecord(newOTHERSUM());
            rec.set(QStringLiteral("ItemGroup"), QStringLiteral("TO"));
            if (window) {
                rec.set(QStringLiteral("ShiftID"), QString());
                rec.set(QStringLiteral("POSID"), QString());
                rec.set(QStringLiteral("ItemName"), QStringLiteral("外賣-") + rptTimeName);
            } else {
                rec.set(QStringLiteral("ShiftID"), rs.text(r, cShift));
                rec.set(QStringLiteral("POSID"), rs.text(r, cPos));
                rec.set(QStringLiteral("ItemName"), QStringLiteral("外賣"));
            }
            rec.set(QStringLiteral("Qty"), rs.number(r, cCount));
            rec.set(QStringLiteral("Amt"), rs.number(r, cAmt));
            rec.set(QStringLiteral("Remark"), rs.text(r, cCust));
            emitRow(tOTHERSUM, rec);
        }
        return true;
    } catch (...) {
        ErrorLog(QStringLiteral("bmCalcZELData_PackTakeOut"));
        return false;
    }
}

// ==== payment and POS summaries =====================================================================

bool PackPayType()
{
    RowScope scope;
    try {
        struct Kind
        {
            QString cond;
            QString sum;
            QString payType;
            int code; // 0: fixed caption
            QString caption;
        };
        QVector<Kind> kinds;
        kinds.append({QStringLiteral("CashAmt <> 0"), QStringLiteral("CashAmt"), QString(), 0,
                      QStringLiteral("現金")});
        for (int n = 1; n <= 4; ++n)
            kinds.append({QStringLiteral("PayAmt%1 <> 0").arg(n), QStringLiteral("PayAmt%1").arg(n),
                          QString::number(n), n, QString()});
        kinds.append({QStringLiteral("payType = 'X'"),
                      QStringLiteral("checkamt - cashamt - payamt1 -payamt2 -payamt3 -payamt4"),
                      QStringLiteral("X"), 0, QStringLiteral("複式付款")});
        kinds.append({QStringLiteral("PayType <> '' AND PayType <> 'X' AND PayType <> '1' AND PayType <> '2' "
                                     " AND PayType <> '3' AND PayType <> '4'"),
                      QStringLiteral("CheckAmt"), QStringLiteral("5"), 5, QString()});
        for (qsizetype kind = 0; kind < kinds.size(); ++kind) {
            const Kind& k = kinds[kind];
            const std::optional<ResultRows> day = dayRead().part(DayPart(pPayKind0 + kind));
            const ResultRows rs =
                day ? *day
                    : queryStore(QStringLiteral("SELECT ShiftID , POSID , count(checkno) as sumQty , sum(") +
                                 k.sum + QStringLiteral(") as sumAmt FROM OCHECK Where OPDate = ") +
                                 opDateSql() + QStringLiteral(" AND BillTime <> '' AND ") + k.cond +
                                 QStringLiteral(" Group by ShiftID , POSID Order by ShiftID , POSID"));
            const int cShift = rs.column(QStringLiteral("ShiftID")),
                      cPos = rs.column(QStringLiteral("POSID")), cQty = rs.column(QStringLiteral("sumQty")),
                      cAmt = rs.column(QStringLiteral("sumAmt"));
            for (int r = 0; r < rs.size(); ++r) {
                Record rec = contextRecord(newPAYSUM());
                rec.set(QStringLiteral("ShiftID"), rs.text(r, cShift));
                rec.set(QStringLiteral("POSID"), rs.text(r, cPos));
                rec.set(QStringLiteral("PayType"), k.payType);
                QString caption = k.caption;
                if (k.code > 0)
                    caption = codeDscp(QStringLiteral("PayType"), QString::number(k.code))
                                  .value_or(QStringLiteral("付款方式") + QString::number(k.code));
                rec.set(QStringLiteral("PayCap"), caption);
                rec.set(QStringLiteral("PayCount"), rs.number(r, cQty));
                rec.set(QStringLiteral("PayAmt"), rs.number(r, cAmt));
                rec.set(QStringLiteral("Remark"), QString());
                emitRow(tPAYSUM, rec);
            }
        }
        return true;
    } catch (...) {
        ErrorLog(QStringLiteral("bmCalcZELData_PackPayType"));
        return false;
    }
}

bool PackPOS()
{
    RowScope scope;
    try {
        const QString d = opDateSql();
        const DayRead& day = dayRead();
        const bool combined = day.has({pBillGroups, pPosItems, pPosOrders});
        const ResultRows groups =
            combined ? *day.part(pBillGroups)
                     : queryStore(QStringLiteral(
                                      "SELECT ShiftID , POSID , sum(Service) as CheckService , "
                                      " sum(CustTotal) as CheckCustTotal , sum(Discount) as SumDiscount , "
                                      " sum(PayAmt3) as SumPayAmt3 FROM OCHECK Where OPDate = ") +
                                  d + QStringLiteral(" Group by ShiftID ,POSID Order by ShiftID ,POSID"));
        if (groups.isEmpty())
            return false;
        // The item and order figures of every shift and POS, each in one grouped query (or
        // one part of the combined read).
        QVector<KeyedSum> sales, doAmt, freeAmt, orders;
        if (combined) {
            const ResultRows items = *day.part(pPosItems), heads = *day.part(pPosOrders);
            const auto keyed = [](const ResultRows& rs, const char* value) {
                QVector<KeyedSum> out;
                const int s = rs.column(QStringLiteral("ShiftID")), p = rs.column(QStringLiteral("POSID")),
                          v = rs.column(QLatin1String(value));
                for (int r = 0; r < rs.size(); ++r)
                    out.append({rs.at(r, s), rs.at(r, p), rs.number(r, v)});
                return out;
            };
            sales = keyed(items, "Sales");
            doAmt = keyed(items, "DOAmt");
            freeAmt = keyed(items, "FreeAmt");
            orders = keyed(heads, "SumValue");
        } else {
            const QString items =
                QStringLiteral("  FROM ORDERI i Left Join OCHECK c on i.RefCheckNo = c.CheckNo "
                               " Where c.OPDate = ") +
                d + QStringLiteral(" AND c.BillTime <> '' AND i.RefCheckNo <> '' ");
            const QString by = QStringLiteral(" GROUP BY c.ShiftID , c.POSID ");
            const auto grouped = [&](const QString& select, const QString& rest) {
                return readKeyedSums(QStringLiteral("SELECT c.ShiftID , c.POSID , ") + select + rest + by,
                                     QStringLiteral("ShiftID"), QStringLiteral("POSID"),
                                     QStringLiteral("SumValue"));
            };
            sales = grouped(
                QStringLiteral("sum(i.Amt) as SumValue "),
                items + QStringLiteral(" AND ( i.RefKPType is NULL or i.RefKPType <> 'NI' ) "
                                       " AND (i.itemtype is NULL or i.ItemType <> 'NI' ) AND i.Price >= 0 "));
            doAmt = grouped(QStringLiteral("sum(i.Amt) as SumValue "),
                            items + QStringLiteral(" AND i.Price < 0 AND i.RefKPType <> '' "));
            freeAmt =
                grouped(QStringLiteral("sum(i.Qty * i.Price) as SumValue "),
                        items + QStringLiteral(" AND ( i.RefKPType is NULL or i.RefKPType <> 'NI' ) "
                                               " AND i.ItemType <> 'NI' AND i.Amt = 0 AND i.Price > 0 "));
            orders =
                grouped(QStringLiteral("count(h.OrderPID) as SumValue "),
                        QStringLiteral(
                            "  FROM ORDERH h Left Join OCHECK c on h.CheckNo = c.CheckNo Where c.OPDate = ") +
                            d + QStringLiteral(" AND c.BillTime <> '' AND h.CheckNo <> '' "));
        }
        const int cShift = groups.column(QStringLiteral("ShiftID")),
                  cPos = groups.column(QStringLiteral("POSID")),
                  cService = groups.column(QStringLiteral("CheckService")),
                  cDiscount = groups.column(QStringLiteral("SumDiscount")),
                  cPay3 = groups.column(QStringLiteral("SumPayAmt3")),
                  cCust = groups.column(QStringLiteral("CheckCustTotal"));
        for (int r = 0; r < groups.size(); ++r) {
            const QString shift = groups.text(r, cShift);
            const QString pos = groups.text(r, cPos);
            const double service = groups.number(r, cService);
            const double discount = groups.number(r, cDiscount);
            const double payAmt3 = groups.number(r, cPay3);
            double orderAmt = matchedSum(sales, shift, pos);
            const double doValue = -matchedSum(doAmt, shift, pos);
            double salesNet = orderAmt + service - doValue - discount;
            const double freeValue = matchedSum(freeAmt, shift, pos);
            if (gFreeAmt2 == QLatin1String("Y"))
                orderAmt += freeValue;
            if (gPayType3NI == QLatin1String("Y"))
                salesNet -= payAmt3;
            Record rec = contextRecord(newPOSSUM());
            rec.set(QStringLiteral("ShiftID"), shift);
            rec.set(QStringLiteral("POSID"), pos);
            rec.set(QStringLiteral("OrderAmt"), orderAmt);
            rec.set(QStringLiteral("Service"), service);
            rec.set(QStringLiteral("SalesNet"), salesNet);
            rec.set(QStringLiteral("CustTotal"), groups.number(r, cCust));
            rec.set(QStringLiteral("TblCount"), matchedSum(orders, shift, pos));
            rec.set(QStringLiteral("Remark"), QString());
            emitRow(tPOSSUM, rec);
        }
        return true;
    } catch (...) {
        ErrorLog(QStringLiteral("bmCalcZELData_PackPOS"));
        return false;
    }
}

} // namespace zel
