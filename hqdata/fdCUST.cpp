/*
 * Creates empty customer records and writes them to the table CUST, by insert or by update, all
 * from one column list. Both writers pass the list and the record to the hqwriter helpers and turn
 * an exception into an error report and false.
 */
#include "hqdata/fdCUST.h"

#include "foundation/basBase.h"
#include "hqdata/RecordWriter.h"

namespace zel {

namespace {
using hqwriter::Column;
constexpr hqwriter::Kind T = hqwriter::Kind::Text;
constexpr hqwriter::Kind N = hqwriter::Kind::Number;
constexpr hqwriter::Kind D = hqwriter::Kind::Date;

// A column added here enters the new record, the INSERT and the UPDATE together, so it must exist
// in CUST first.
const Column kColumns[] = {
    {"CustNO", T},    {"CustName", T},  {"CustSName", T},
    {"CustSex", T},   {"IDNo", T},      {"BirthDate", D},
    {"Tel1", T},      {"Tel2", T},      {"Mobile", T},
    {"Fax", T},       {"IsuDate", D},   {"FirstDate", D},
    {"GoodThru", D},  {"LastDate", D},  {"TotalAmt", N},
    {"Point", N},     {"TPoint", N},    {"PointValidDate", D},
    {"BonusAmt", N},  {"TBonusAmt", N}, {"BonusAmtValidDate", D},
    {"CreditAmt", N}, {"RecvAmt", N},   {"PreAmt", N},
    {"Zip", T},       {"BillAddr1", T}, {"BillAddr2", T},
    {"BNo", T},       {"Contact", T},   {"Dept", T},
    {"Title", T},     {"Principal", T}, {"OldCustNO", T},
    {"ReIsuDate", D}, {"BankID", T},    {"BankName", T},
    {"PayDate", D},   {"DiscRate", N},  {"CSales", T},
    {"Payee", T},     {"PayType", T},   {"PayTermCode", T},
    {"InvType", T},   {"PayAddr1", T},  {"PayAddr2", T},
    {"InvAddr1", T},  {"InvAddr2", T},  {"EMail", T},
    {"WWW", T},       {"FmComID", T},   {"CustMark", T},
    {"Remark1", T},   {"Remark2", T},   {"Remark", T},
    {"UserID", T},    {"UpdUserID", T},
};
} // namespace

Record newCUST()
{
    QStringList names{QStringLiteral("RNo")};
    for (const Column& c : kColumns)
        names << QString::fromLatin1(c.name);
    names << QStringLiteral("FileDate") << QStringLiteral("UpdDate");
    return Record(names);
}

bool ADD_CUST(Record& rec, ConnectionPtr& cnn)
{
    try {
        // Needs the record twice: once for the values and once so that runInsert can store the new
        // RNo in it.
        hqwriter::runInsert(hqwriter::insertSql(QStringLiteral("INSERT INTO CUST ( "), kColumns, rec), rec,
                            cnn);
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("ADD_CUST"));
        return false;
    }
}

bool UPD_CUST(Record& rec, ConnectionPtr& cnn)
{
    try {
        // Only the text and the connection are passed on, so nothing is read back into the record.
        // True means that the statement ran; the number of rows changed is not checked.
        hqwriter::runStatement(hqwriter::updateSql(QStringLiteral("CUST"), kColumns, rec), cnn);
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("UPD_CUST"));
        return false;
    }
}

} // namespace zel
