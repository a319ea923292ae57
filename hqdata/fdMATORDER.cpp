/*
 * Makes empty material-order records and inserts filled ones through the shared hqwriter helpers,
 * with one column table deciding which fields are written.
 */
#include "hqdata/fdMATORDER.h"

#include "foundation/basBase.h"
#include "hqdata/RecordWriter.h"

namespace zel {

namespace {
using hqwriter::Kind;
// RNo and FileDate are in the record but not here: the insert supplies them, so values the caller
// puts there are not written.
const hqwriter::Column kColumns[] = {
    {"StoreID", Kind::Text}, {"OrderDate", Kind::Date}, {"OrderNo", Kind::Text},    {"MatNo", Kind::Text},
    {"MatName", Kind::Text}, {"Qty", Kind::Number},     {"MatPrice", Kind::Number}, {"Remark", Kind::Text},
};
} // namespace

Record newMATORDER()
{
    return hqwriter::emptyRecord({"RNo", "StoreID", "OrderDate", "OrderNo", "MatName", "Qty", "Remark",
                                  "FileDate", "UpdDate", "MatPrice", "MatNo"});
}

bool ADD_MATORDER(Record& rec, ConnectionPtr& cnn)
{
    try {
        hqwriter::runInsert(hqwriter::insertSql(QStringLiteral("INSERT INTO MATORDER ( "), kColumns, rec),
                            rec, cnn);
        return true;
    } catch (...) {
        ErrorLog(QStringLiteral("ADD_MATORDER"));
        return false;
    }
}

} // namespace zel
