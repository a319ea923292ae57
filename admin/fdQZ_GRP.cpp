/*
 * Adds and rewrites QZ_GRP rows by passing one column list to the shared statement builder, with
 * exceptions turned into a report and False.
 */
#include "admin/fdQZ_GRP.h"

#include "admin/FrameworkWriter.h"
#include "foundation/basBase.h"

namespace zel {

namespace {

using framework::Kind;

const QString kTable = QStringLiteral("QZ_GRP");
// Insert and update share this list, so an update writes all three columns: the caller must fill
// those it does not mean to change.
constexpr framework::Column kColumns[] = {
    {"GrpID", Kind::Text}, {"GrpName", Kind::Text}, {"Remark", Kind::Text}};

} // namespace

Record QZ_GRPRecord()
{
    return Record(QStringList{QStringLiteral("RNo"), QStringLiteral("GrpID"), QStringLiteral("GrpName"),
                              QStringLiteral("Remark"), QStringLiteral("FileDate"),
                              QStringLiteral("UpdDate")});
}

bool ADD_QZ_GRP(Record& record, const ConnectionPtr& cnn)
{
    try {
        framework::insertRecord(kTable, kColumns, record, cnn);
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("ADD_QZ_GRP"));
        return false;
    }
}

bool UPD_QZ_GRP(const Record& record, const ConnectionPtr& cnn)
{
    try {
        framework::updateRecord(kTable, kColumns, record, cnn);
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("UPD_QZ_GRP"));
        return false;
    }
}

} // namespace zel
