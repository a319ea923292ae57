/*
 * Turns a record and a column list into one INSERT or UPDATE and runs it on the given connection.
 * Both builders pass each field through literal, which picks the quoting by the column's kind.
 * insertRecord then asks the same connection for the new identity, while updateRecord finds its
 * row by the RNo already in the record. Errors are thrown to the table writers, which report them.
 */
#include "admin/FrameworkWriter.h"

#include "foundation/Globals.h"
#include "foundation/RecordSql.h"
#include "foundation/basADODB.h"
#include "platform/Error.h"

#include <cmath>

namespace zel::framework {

namespace {

QString literal(const Column& c, const Record& record)
{
    const QVariant v = record.value(QString::fromLatin1(c.name));
    switch (c.kind) {
    case Kind::Text:
        return QuotStr(v);
    case Kind::Number:
        return SqlNumber(v);
    case Kind::Date:
        return QuotDate(v);
    case Kind::Exact: {
        // The value is taken untrimmed, and a character of code 0 is refused before any SQL is
        // run. The text a'b becomes 'a''b'.
        QString text = valueText(v);
        if (text.contains(QChar(0)))
            throw Error(QStringLiteral("%1 holds the character with code 0, which the database cannot store")
                            .arg(QString::fromLatin1(c.name)),
                        5);
        return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
    }
    }
    return QuotStr(v);
}

} // namespace

QString insertSql(const QString& table, Columns columns, const Record& record)
{
    QString sql = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" ( ");
    for (const Column& c : columns)
        sql += QLatin1Char(' ') + QString::fromLatin1(c.name) + QStringLiteral(", ");
    // FileDate closes the list, so each data column can end with a comma; the values below must
    // follow the same order, with gNowSQL last.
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
    // FileDate is assigned to itself and so keeps its value; it is UpdDate that takes the current
    // time.
    sql += QStringLiteral(" FileDate =  FileDate ") + QStringLiteral(", ") + QStringLiteral(" UpdDate = ") +
           gNowSQL;
    // A Null RNo throws here, so no UPDATE is run without a row number.
    return sql + QStringLiteral(" WHERE RNo = ") + SqlNumber(record.value(QStringLiteral("RNo")));
}

Connection& connectionOf(const ConnectionPtr& cnn)
{
    if (!cnn)
        throw Error(QStringLiteral("Object variable or With block variable not set"), 91);
    return *cnn;
}

QVariant lastIdentity(Connection& cnn)
{
    // Must follow the insert directly on the same connection, before another insert changes the
    // identity reported.
    RecordsetPtr rs = cnn.OpenRecordset(gIdentitySQL);
    const double id = Val(valueText(rs->value(0)));
    if (std::isfinite(id) && id == std::floor(id) && std::fabs(id) < 9.0e15)
        return QVariant(qlonglong(id));
    return QVariant(id);
}

void insertRecord(const QString& table, Columns columns, Record& record, const ConnectionPtr& cnn)
{
    Connection& c = connectionOf(cnn);
    const QString sql = insertSql(table, columns, record);
    c.Execute(sql);
    // Reached when both statements succeeded; after a failure the record keeps its former RNo.
    record.set(QStringLiteral("RNo"), lastIdentity(c));
}

void updateRecord(const QString& table, Columns columns, const Record& record, const ConnectionPtr& cnn)
{
    Connection& c = connectionOf(cnn);
    c.Execute(updateSql(table, columns, record));
}

} // namespace zel::framework
