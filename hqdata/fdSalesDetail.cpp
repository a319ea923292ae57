/*
 * Makes empty sales-line records and inserts filled ones through the shared hqwriter helpers. The
 * record layout and the insert both come from one column table, so they cannot drift apart.
 */
#include "hqdata/fdSalesDetail.h"

#include "foundation/Globals.h"
#include "foundation/basBase.h"
#include "hqdata/RecordWriter.h"

namespace zel {

namespace {
using hqwriter::Column;
constexpr hqwriter::Kind T = hqwriter::Kind::Text;
constexpr hqwriter::Kind N = hqwriter::Kind::Number;
constexpr hqwriter::Kind D = hqwriter::Kind::Date;

// InvDate and InvDateTime are the caller's formatted texts: quoted as text, not as dates.
const Column kColumns[] = {
    {"OPDate", D},      {"Store", T},    {"POSID", T},    {"StorePOS", T}, {"ItemCode", T},
    {"ItemName", T},    {"ItemType", T}, {"Qty", N},      {"Price", N},    {"OriginalPrice", N},
    {"Amt", N},         {"InvNo", T},    {"InvYear", T},  {"InvDate", T},  {"InvTime", T},
    {"InvDateTime", T}, {"CustNo", T},   {"CustMark", T}, {"KPType", T},   {"Remark", T},
};
} // namespace

Record newSalesDetail()
{
    // RNo, then the 20 names of kColumns in their order, then FileDate: 22 fields. A column added
    // to the table appears here by itself.
    QStringList names{QStringLiteral("RNo")};
    for (const Column& c : kColumns)
        names << QString::fromLatin1(c.name);
    names << QStringLiteral("FileDate");
    return Record(names);
}

bool ADD_SalesDetail(Record& rec, ConnectionPtr& cnn)
{
    try {
        // Kept in the global before it runs, so the statement can still be read after a failed
        // insert.
        gSQL = hqwriter::insertSql(QStringLiteral("INSERT INTO SalesDetail ( "), kColumns, rec);
        hqwriter::runInsert(gSQL, rec, cnn);
        return true;
    } catch (...) {
        ErrorLog(QStringLiteral("ADD_SalesDetail"));
        return false;
    }
}

} // namespace zel
