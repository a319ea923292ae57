/*
 * Adds and rewrites QZ_RIGHT rows through the shared statement builder; an exception is reported
 * and becomes a False result.
 */
#include "admin/fdQZ_RIGHT.h"

#include "admin/FrameworkWriter.h"
#include "foundation/basBase.h"

namespace zel {

namespace {

using framework::Kind;

const QString kTable = QStringLiteral("QZ_RIGHT");
// The seven flags are written as quoted text, not as numbers or booleans. Insert and update share
// the list, so changing a single flag still rewrites the other six, the keys and the Remark: the
// record must hold the whole row before an update.
constexpr framework::Column kColumns[] = {
    {"GrpID", Kind::Text}, {"APID", Kind::Text},  {"ProgID", Kind::Text}, {"RFlag", Kind::Text},
    {"AFlag", Kind::Text}, {"DFlag", Kind::Text}, {"UFlag", Kind::Text},  {"QFlag", Kind::Text},
    {"PFlag", Kind::Text}, {"CFlag", Kind::Text}, {"Remark", Kind::Text}};

} // namespace

Record QZ_RIGHTRecord()
{
    return Record(QStringList{QStringLiteral("RNo"), QStringLiteral("GrpID"), QStringLiteral("APID"),
                              QStringLiteral("ProgID"), QStringLiteral("RFlag"), QStringLiteral("AFlag"),
                              QStringLiteral("DFlag"), QStringLiteral("UFlag"), QStringLiteral("QFlag"),
                              QStringLiteral("PFlag"), QStringLiteral("CFlag"), QStringLiteral("Remark"),
                              QStringLiteral("FileDate"), QStringLiteral("UpdDate")});
}

bool ADD_QZ_RIGHT(Record& record, const ConnectionPtr& cnn)
{
    try {
        framework::insertRecord(kTable, kColumns, record, cnn);
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("ADD_QZ_RIGHT"));
        return false;
    }
}

bool UPD_QZ_RIGHT(const Record& record, const ConnectionPtr& cnn)
{
    try {
        framework::updateRecord(kTable, kColumns, record, cnn);
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("UPD_QZ_RIGHT"));
        return false;
    }
}

} // namespace zel
