/*
 * Builds and runs the INSERT and UPDATE statements of the audit log table from the fields of a
 * Record. Both writers quote the texts through quoted(), take the column name from actionColumn()
 * and turn an exception into an error report and false. The insert writes the new row number back
 * into the record, and the update finds its row by that number.
 */
#include "auditlog/fdxxAPLOG.h"

#include "foundation/Globals.h"
#include "foundation/RecordSql.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "platform/Error.h"

#include <cmath>

namespace zel {

namespace {

Connection& openConnection(const ConnectionPtr& cnn)
{
    // A null connection becomes error 91, thrown inside the writers' try blocks, so it ends in
    // their error report.
    if (!cnn)
        throw Error(QStringLiteral("Object variable or With block variable not set"), 91);
    return *cnn;
}

QString quoted(const Record& record, const char* field)
{
    return QuotStr(record.value(QString::fromLatin1(field)));
}

} // namespace

QString actionColumn(const Connection& cnn)
{
    return cnn.kind() == DbKind::PostgreSQL ? QStringLiteral("Action") : QStringLiteral("[Action]");
}

Record xxAPLOGRecord()
{
    return Record(QStringList{QStringLiteral("RNo"), QStringLiteral("UserID"), QStringLiteral("LoginWS"),
                              QStringLiteral("ProgID"), QStringLiteral("Action"), QStringLiteral("Remark"),
                              QStringLiteral("FileDate")});
}

bool ADD_xxAPLOG(Record& record, const ConnectionPtr& cnn)
{
    try {
        Connection& c = openConnection(cnn);
        // RNo is not in the column list but is read back below. gNowSQL goes in unquoted, as an
        // SQL expression.
        const QString sql = QStringLiteral("INSERT INTO xxAPLOG ( ") + QStringLiteral(" UserID, ") +
                            QStringLiteral(" LoginWS, ") + QStringLiteral(" ProgID, ") + QLatin1Char(' ') +
                            actionColumn(c) + QStringLiteral(", ") + QStringLiteral(" Remark, ") +
                            QStringLiteral(" FileDate ") + QStringLiteral(" ) VALUES ( ") +
                            quoted(record, "UserID") + QStringLiteral(", ") + quoted(record, "LoginWS") +
                            QStringLiteral(", ") + quoted(record, "ProgID") + QStringLiteral(", ") +
                            quoted(record, "Action") + QStringLiteral(", ") + quoted(record, "Remark") +
                            QStringLiteral(", ") + gNowSQL + QStringLiteral(") ");
        c.Execute(sql);
        // Asked on the same connection straight after the insert, as another insert in between
        // could change the identity that comes back.
        RecordsetPtr rs = c.OpenRecordset(gIdentitySQL);
        const double id = Val(valueText(rs->value(0)));
        // A whole number below 9.0e15 is stored as an integer: 42.0 becomes 42. A double holds
        // whole numbers exactly up to 2^53, about 9.007e15; a fraction or a larger value stays a
        // double.
        record.set(QStringLiteral("RNo"),
                   std::floor(id) == id && std::fabs(id) < 9.0e15 ? QVariant(qlonglong(id)) : QVariant(id));
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("ADD_xxAPLOG"));
        return false;
    }
}

bool UPD_xxAPLOG(const Record& record, const ConnectionPtr& cnn)
{
    try {
        Connection& c = openConnection(cnn);
        // The record's own FileDate is not read here, and RNo goes in as a number through
        // SqlNumber(), not as quoted text.
        const QString sql = QStringLiteral("UPDATE xxAPLOG SET ") + QStringLiteral(" UserID = ") +
                            quoted(record, "UserID") + QStringLiteral(", ") + QStringLiteral(" LoginWS = ") +
                            quoted(record, "LoginWS") + QStringLiteral(", ") + QStringLiteral(" ProgID = ") +
                            quoted(record, "ProgID") + QStringLiteral(", ") + QLatin1Char(' ') +
                            actionColumn(c) + QStringLiteral(" = ") + quoted(record, "Action") +
                            QStringLiteral(", ") + QStringLiteral(" Remark = ") + quoted(record, "Remark") +
                            QStringLiteral(", ") + QStringLiteral(" FileDate =  FileDate ") +
                            QStringLiteral(" WHERE RNo = ") + SqlNumber(record.value(QStringLiteral("RNo")));
        c.Execute(sql);
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("UPD_xxAPLOG"));
        return false;
    }
}

} // namespace zel
