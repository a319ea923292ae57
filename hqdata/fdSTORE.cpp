/*
 * Makes empty store records and inserts filled ones through the shared hqwriter helpers, with one
 * column table deciding which fields are written.
 */
#include "hqdata/fdSTORE.h"

#include "foundation/basBase.h"
#include "hqdata/RecordWriter.h"

namespace zel {

namespace {
using hqwriter::Kind;
// A new field needs an entry here as well as in newSTORE(): insertSql gets this table and the
// record, and a name known to newSTORE() alone is not written.
const hqwriter::Column kColumns[] = {
    {"ZoneNo", Kind::Text},    {"ListNo", Kind::Number}, {"StoreID", Kind::Text},  {"StoreMgr", Kind::Text},
    {"StoreName", Kind::Text}, {"CompNo", Kind::Text},   {"CompName", Kind::Text}, {"UBNo", Kind::Text},
    {"IPAddr", Kind::Text},    {"GOAL", Kind::Number},   {"Remark", Kind::Text},
};
} // namespace

Record newSTORE()
{
    return hqwriter::emptyRecord({"RNo", "ZoneNo", "ListNo", "StoreID", "StoreMgr", "StoreName", "CompNo",
                                  "CompName", "UBNo", "IPAddr", "GOAL", "Remark", "FileDate", "UpdDate"});
}

bool ADD_STORE(Record& rec, ConnectionPtr& cnn)
{
    try {
        hqwriter::runInsert(hqwriter::insertSql(QStringLiteral("INSERT INTO STORE ( "), kColumns, rec), rec,
                            cnn);
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("ADD_STORE"));
        return false;
    }
}

} // namespace zel
