/*
 * Writes system records to QZ_APSYS through the shared statement builder. Insert and update use
 * different column lists, because the update must leave DBPWD alone. Both writers turn an
 * exception into an error report and a False result, so callers have to test that result.
 */
#include "admin/fdQZ_APSYS.h"

#include "admin/FrameworkWriter.h"
#include "foundation/basBase.h"

namespace zel {

namespace {

using framework::Kind;

const QString kTable = QStringLiteral("QZ_APSYS");
// FileDate and UpdDate are absent because the builder adds them itself; listing them here would
// name them twice in one statement.
constexpr framework::Column kColumns[] = {{"APID", Kind::Text},          {"APName", Kind::Text},
                                          {"DBServer", Kind::Text},      {"DBName", Kind::Text},
                                          {"ADOCntStr", Kind::Text},     {"DBPWD", Kind::Exact},
                                          {"ServerPath", Kind::Text},    {"ClientPath", Kind::Text},
                                          {"ClientEXEPath", Kind::Text}, {"Remark", Kind::Text}};
// The password is stored as the record gives it (an enciphered text may begin or end with a
// blank); the update keeps the stored password.
constexpr framework::Column kUpdateColumns[] = {
    {"APID", Kind::Text},       {"APName", Kind::Text},        {"DBServer", Kind::Text},
    {"DBName", Kind::Text},     {"ADOCntStr", Kind::Text},     {"ServerPath", Kind::Text},
    {"ClientPath", Kind::Text}, {"ClientEXEPath", Kind::Text}, {"Remark", Kind::Text}};

} // namespace

Record QZ_APSYSRecord()
{
    // Names the two date columns as well, so that a whole stored row can be copied into the record
    // by field name.
    return Record(QStringList{
        QStringLiteral("RNo"), QStringLiteral("APID"), QStringLiteral("APName"), QStringLiteral("DBServer"),
        QStringLiteral("DBName"), QStringLiteral("ADOCntStr"), QStringLiteral("DBPWD"),
        QStringLiteral("ServerPath"), QStringLiteral("ClientPath"), QStringLiteral("ClientEXEPath"),
        QStringLiteral("Remark"), QStringLiteral("FileDate"), QStringLiteral("UpdDate")});
}

bool ADD_QZ_APSYS(Record& record, const ConnectionPtr& cnn)
{
    try {
        framework::insertRecord(kTable, kColumns, record, cnn);
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("ADD_QZ_APSYS"));
        return false;
    }
}

bool UPD_QZ_APSYS(const Record& record, const ConnectionPtr& cnn)
{
    // Since no exception leaves this function, a caller inside a transaction must give up by
    // itself on False, or it would go on to commit the rest.
    try {
        framework::updateRecord(kTable, kUpdateColumns, record, cnn);
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("UPD_QZ_APSYS"));
        return false;
    }
}

} // namespace zel
