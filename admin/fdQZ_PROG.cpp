/*
 * Adds QZ_PROG rows through the shared statement builder, with exceptions reported and turned into
 * False. There is no update writer here; fmAPMenu changes ProgName and ProgType with a statement
 * of its own.
 */
#include "admin/fdQZ_PROG.h"

#include "admin/FrameworkWriter.h"
#include "foundation/basBase.h"

namespace zel {

namespace {

using framework::Kind;

const QString kTable = QStringLiteral("QZ_PROG");
// All five columns are text. RNo is left out because the database assigns it; insertRecord puts
// the new number into the record afterwards.
constexpr framework::Column kColumns[] = {{"APID", Kind::Text},
                                          {"ProgID", Kind::Text},
                                          {"ProgName", Kind::Text},
                                          {"ProgType", Kind::Text},
                                          {"Remark", Kind::Text}};

} // namespace

Record QZ_PROGRecord()
{
    return Record(QStringList{QStringLiteral("RNo"), QStringLiteral("APID"), QStringLiteral("ProgID"),
                              QStringLiteral("ProgName"), QStringLiteral("ProgType"),
                              QStringLiteral("Remark"), QStringLiteral("FileDate"),
                              QStringLiteral("UpdDate")});
}

bool ADD_QZ_PROG(Record& record, const ConnectionPtr& cnn)
{
    try {
        framework::insertRecord(kTable, kColumns, record, cnn);
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("ADD_QZ_PROG"));
        return false;
    }
}

} // namespace zel
