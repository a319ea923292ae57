/*
 * Adds and rewrites QZ_MENU rows through the shared statement builder; exceptions end here as an
 * error report and a False result.
 */
#include "admin/fdQZ_MENU.h"

#include "admin/FrameworkWriter.h"
#include "foundation/basBase.h"

namespace zel {

namespace {

using framework::Kind;

const QString kTable = QStringLiteral("QZ_MENU");
// MenuNo is written as a bare number, so a record whose MenuNo is Null fails before the statement
// runs. The other three are quoted text, and an update rewrites all four.
constexpr framework::Column kColumns[] = {
    {"APID", Kind::Text}, {"MenuNo", Kind::Number}, {"Caption", Kind::Text}, {"Remark", Kind::Text}};

} // namespace

Record QZ_MENURecord()
{
    return Record(QStringList{QStringLiteral("RNo"), QStringLiteral("APID"), QStringLiteral("MenuNo"),
                              QStringLiteral("Caption"), QStringLiteral("Remark"), QStringLiteral("FileDate"),
                              QStringLiteral("UpdDate")});
}

bool ADD_QZ_MENU(Record& record, const ConnectionPtr& cnn)
{
    try {
        framework::insertRecord(kTable, kColumns, record, cnn);
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("ADD_QZ_MENU"));
        return false;
    }
}

bool UPD_QZ_MENU(const Record& record, const ConnectionPtr& cnn)
{
    try {
        framework::updateRecord(kTable, kColumns, record, cnn);
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("UPD_QZ_MENU"));
        return false;
    }
}

} // namespace zel
