/*
 * Turns a Record into INSERT or UPDATE text by a column list and runs it on a connection. The SQL
 * builders take each value from literal(), which picks the quoting by the column's kind; runInsert
 * and runStatement execute the finished text through guarded(), so a failed statement inside a
 * caller's transaction is undone alone.
 */
#include "hqdata/RecordWriter.h"

#include "foundation/Globals.h"
#include "foundation/RecordSql.h"
#include "foundation/basADODB.h"
#include "platform/Error.h"

#include <cmath>
#include <functional>

namespace zel::hqwriter {

namespace {

const QString kSavepoint = QStringLiteral("zel_record_writer");

// Runs the work on the connection, under the writers' savepoint when a transaction is open.
void guarded(Connection& cnn, const std::function<void()>& work)
{
    if (cnn.transactionDepth() <= 0) {
        work();
        return;
    }
    cnn.Savepoint(kSavepoint);
    try {
        work();
        cnn.ReleaseSavepoint(kSavepoint);
    } catch (...) {
        // A failing rollback is swallowed so that the caller gets the error that work() threw.
        try {
            cnn.RollbackToSavepoint(kSavepoint);
            cnn.ReleaseSavepoint(kSavepoint);
        } catch (...) {
        }
        throw;
    }
}

} // namespace

Record emptyRecord(std::initializer_list<const char*> fields)
{
    QStringList names;
    names.reserve(qsizetype(fields.size()));
    for (const char* f : fields)
        names << QString::fromLatin1(f);
    return Record(names);
}

Record emptyRecord(const QStringList& fields)
{
    return Record(fields);
}

QString literal(const Column& column, const Record& record)
{
    int index = -1;
    return literal(column, record, &index);
}

// The hint is the field's position from an earlier call. It is checked against the name before
// use, so a stale one or -1 only costs a lookup.
QString literal(const Column& column, const Record& record, int* hint)
{
    const QLatin1String name(column.name);
    int index = *hint;
    if (index < 0 || index >= record.FieldCount() ||
        record.fieldNames().at(index).compare(name, Qt::CaseInsensitive) != 0)
        index = record.indexOf(name);
    *hint = index;
    if (index < 0)
        throw Error(QStringLiteral("Item cannot be found in the collection corresponding to the requested "
                                   "name or ordinal: ") +
                        name,
                    3265);
    const QVariant v = record.value(index);
    switch (column.kind) {
    case Kind::Text:
        return QuotStr(v);
    case Kind::Number:
        return SqlNumber(v);
    case Kind::Date:
        return QuotDate(v);
    }
    return QuotStr(v);
}

QString insertSql(const QString& opening, Columns columns, const Record& record)
{
    QString sql = opening;
    // A listText goes in as it stands and must bring its own comma; VALUES still takes one literal
    // per column.
    for (const Column& c : columns)
        sql += c.listText ? QString::fromLatin1(c.listText)
                          : QLatin1Char(' ') + QString::fromLatin1(c.name) + QStringLiteral(", ");
    // FileDate closes the list because each column before it leaves a trailing comma; its value is
    // gNowSQL below.
    sql += QStringLiteral(" FileDate ") + QStringLiteral(" ) VALUES ( ");
    for (const Column& c : columns)
        sql += literal(c, record) + QStringLiteral(", ");
    return sql + gNowSQL + QStringLiteral(") ");
}

QString updateSql(const QString& table, Columns columns, const Record& record)
{
    QString sql = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ");
    for (const Column& c : columns)
        sql += QLatin1Char(' ') + QString::fromLatin1(c.name) + QStringLiteral(" = ") + literal(c, record) +
               QStringLiteral(", ");
    // FileDate is assigned to itself and so keeps its value, while UpdDate takes the current time.
    sql += QStringLiteral(" FileDate =  FileDate ") + QStringLiteral(", ") + QStringLiteral(" UpdDate =  ") +
           gNowSQL;
    // A record without an RNo field throws 3265 here, so no UPDATE lacks its key.
    return sql + QStringLiteral(" WHERE RNo = ") + literal({"RNo", Kind::Number}, record);
}

Connection& connection(const ConnectionPtr& cnn)
{
    if (!cnn)
        throw Error(QStringLiteral("Object variable or With block variable not set"), 91);
    return *cnn;
}

QVariant lastIdentity(Connection& cnn)
{
    RecordsetPtr rs = cnn.OpenRecordset(gIdentitySQL);
    const double id = Val(valueText(rs->value(0)));
    // Below 9.0e15 a double holds whole numbers exactly, so 42.0 becomes the integer 42; other
    // values stay doubles.
    if (std::isfinite(id) && id == std::floor(id) && std::fabs(id) < 9.0e15)
        return QVariant(qlonglong(id));
    return QVariant(id);
}

void runInsert(const QString& sql, Record& record, const ConnectionPtr& cnn)
{
    Connection& c = connection(cnn);
    QVariant id;
    // The identity is read under the same guard, so in a transaction its failure also undoes the
    // insert. RNo is set only after both succeed.
    guarded(c, [&] {
        c.Execute(sql);
        id = lastIdentity(c);
    });
    record.set(QStringLiteral("RNo"), id);
}

void runStatement(const QString& sql, const ConnectionPtr& cnn)
{
    Connection& c = connection(cnn);
    guarded(c, [&] { c.Execute(sql); });
}

} // namespace zel::hqwriter
