/*
 * Writes rows of xxPARAM by assembling SQL text from a Record and running it on the connection
 * passed in. Both writers check the connection, turn each text into an SQL literal and execute;
 * whatever is thrown on the way ends in the error report and False, so callers test the result and
 * need no handler. An insert puts the new row number back into the record, and a later update of
 * the same record finds its row by that number.
 */
#include "registry/fdxxPARAM.h"

#include "foundation/Globals.h"
#include "foundation/RecordSql.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "platform/Error.h"

#include <cmath>

namespace zel {

namespace {

// Raises error 91 for a null connection before anything is dereferenced. It must be called inside
// the writers' try blocks, where the throw becomes a report and False.
Connection& openConnection(const ConnectionPtr& cnn)
{
    if (!cnn)
        throw Error(QStringLiteral("Object variable or With block variable not set"), 91);
    return *cnn;
}

QString quoted(const Record& record, const char* field)
{
    return QuotStr(record.value(QString::fromLatin1(field)));
}

} // namespace

Record xxPARAMRecord()
{
    return Record(QStringList{QStringLiteral("RNo"), QStringLiteral("ParamID"), QStringLiteral("ParamName"),
                              QStringLiteral("ParamValue"), QStringLiteral("Remark"),
                              QStringLiteral("FileDate"), QStringLiteral("UpdDate")});
}

bool ADD_xxPARAM(Record& record, const ConnectionPtr& cnn)
{
    try {
        Connection& c = openConnection(cnn);
        // gNowSQL is joined in without quotes because it is an expression for the server to
        // evaluate; quoted, it would be a plain text. RNo is not in the column list, since the
        // database assigns it.
        const QString sql = QStringLiteral("INSERT INTO xxPARAM ( ") + QStringLiteral(" ParamID, ") +
                            QStringLiteral(" ParamName, ") + QStringLiteral(" ParamValue, ") +
                            QStringLiteral(" Remark, ") + QStringLiteral(" FileDate ") +
                            QStringLiteral(" ) VALUES ( ") + quoted(record, "ParamID") +
                            QStringLiteral(", ") + quoted(record, "ParamName") + QStringLiteral(", ") +
                            quoted(record, "ParamValue") + QStringLiteral(", ") + quoted(record, "Remark") +
                            QStringLiteral(", ") + gNowSQL + QStringLiteral(") ");
        c.Execute(sql);
        // Runs right after the insert and on the same connection, so that the number it returns
        // belongs to this row.
        RecordsetPtr rs = c.OpenRecordset(gIdentitySQL);
        const double id = Val(valueText(rs->value(0)));
        // Doubles hold whole numbers exactly up to 2^53, about 9.007e15, so a whole value below
        // 9.0e15 is stored as an integer: 42.0 becomes 42. Other values stay doubles.
        record.set(QStringLiteral("RNo"),
                   std::floor(id) == id && std::fabs(id) < 9.0e15 ? QVariant(qlonglong(id)) : QVariant(id));
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("ADD_xxPARAM"));
        return false;
    }
}

bool UPD_xxPARAM(const Record& record, const ConnectionPtr& cnn)
{
    try {
        Connection& c = openConnection(cnn);
        const QString sql =
            QStringLiteral("UPDATE xxPARAM SET ") + QStringLiteral(" ParamID = ") +
            quoted(record, "ParamID") + QStringLiteral(", ") + QStringLiteral(" ParamName = ") +
            quoted(record, "ParamName") + QStringLiteral(", ") + QStringLiteral(" ParamValue = ") +
            quoted(record, "ParamValue") + QStringLiteral(", ") + QStringLiteral(" Remark = ") +
            quoted(record, "Remark") + QStringLiteral(", ") + QStringLiteral(" FileDate =  FileDate ") +
            QStringLiteral(", ") + QStringLiteral(" UpdDate =  ") + gNowSQL +
            QStringLiteral(" WHERE RNo = ") + SqlNumber(record.value(QStringLiteral("RNo")));
        c.Execute(sql);
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("UPD_xxPARAM"));
        return false;
    }
}

} // namespace zel
