/*
 * Adds and rewrites QZ_USER rows through the shared statement builder, with exceptions reported
 * and returned as False.
 */
#include "admin/fdQZ_USER.h"

#include "admin/FrameworkWriter.h"
#include "foundation/basBase.h"

namespace zel {

namespace {

using framework::Kind;

const QString kTable = QStringLiteral("QZ_USER");
// PwdUpdDate and FreezeDate go through QuotDate, so a field without a valid date is stored as NULL
// instead of failing the statement. An update writes these dates as well, so a record that lacks
// them clears the stored ones.
constexpr framework::Column kColumns[] = {
    {"GrpID", Kind::Text},   {"UserID", Kind::Text},     {"UserName", Kind::Text},   {"UserPwd", Kind::Text},
    {"LoginWS", Kind::Text}, {"PwdUpdDate", Kind::Date}, {"FreezeDate", Kind::Date}, {"Remark", Kind::Text}};

} // namespace

Record QZ_USERRecord()
{
    return Record(QStringList{QStringLiteral("RNo"), QStringLiteral("GrpID"), QStringLiteral("UserID"),
                              QStringLiteral("UserName"), QStringLiteral("UserPwd"),
                              QStringLiteral("LoginWS"), QStringLiteral("PwdUpdDate"),
                              QStringLiteral("FreezeDate"), QStringLiteral("Remark"),
                              QStringLiteral("FileDate"), QStringLiteral("UpdDate")});
}

bool ADD_QZ_USER(Record& record, const ConnectionPtr& cnn)
{
    try {
        framework::insertRecord(kTable, kColumns, record, cnn);
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("ADD_QZ_USER"));
        return false;
    }
}

bool UPD_QZ_USER(const Record& record, const ConnectionPtr& cnn)
{
    try {
        framework::updateRecord(kTable, kColumns, record, cnn);
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("UPD_QZ_USER"));
        return false;
    }
}

} // namespace zel
