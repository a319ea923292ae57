/*
 * Makes empty point-movement records and builds or runs their insert through the shared hqwriter
 * helpers.
 */
#include "hqdata/fdVIPPointI.h"

#include "foundation/basBase.h"
#include "hqdata/RecordWriter.h"

namespace zel {

namespace {
using hqwriter::Kind;
const hqwriter::Column kColumns[] = {
    {"VIPNo", Kind::Text},   {"VIPName", Kind::Text}, {"ItemType", Kind::Text}, {"TransDate", Kind::Date},
    {"Point", Kind::Number}, {"Remark", Kind::Text},  {"OldVipNo", Kind::Text},
};
} // namespace

Record newVIPPointI()
{
    return hqwriter::emptyRecord({"RNo", "VIPNo", "VIPName", "ItemType", "TransDate", "Point", "Remark",
                                  "FileDate", "UpdDate", "OldVipNo"});
}

QString sqlADD_VIPPointI(const Record& rec)
{
    // The one place the statement is built, so ADD_VIPPointI and callers that batch rows write the
    // same columns.
    return hqwriter::insertSql(QStringLiteral("INSERT INTO VIPPointI ( "), kColumns, rec);
}

bool ADD_VIPPointI(Record& rec, ConnectionPtr& cnn)
{
    try {
        // Built inside the try, so a statement that cannot be built also ends as false.
        hqwriter::runInsert(sqlADD_VIPPointI(rec), rec, cnn);
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("ADD_VIPPointI"));
        return false;
    }
}

} // namespace zel
