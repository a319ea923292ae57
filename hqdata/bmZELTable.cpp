/*
 * Describes seven tables as constant column lists and derives the rest from them: empty records,
 * INSERT texts and row writers. The order of a list is the order in which the INSERT names its
 * columns, and writerColumns hands out the same lists for bulk writing. The ADD_ functions go
 * through addRow, which builds the text, runs it and turns an exception into a report and false.
 * The sqlADD_ functions build the same text but let exceptions reach the caller. RNo, FileDate and
 * UpdDate are not in the lists; the new functions add them to the record.
 */
#include "hqdata/bmZELTable.h"

#include "foundation/basBase.h"
#include "hqdata/RecordWriter.h"

namespace zel {

using hqwriter::Column;
using hqwriter::Kind;

namespace {

// The kind matters for more than notation: a Null value in an N column makes the insert fail.
constexpr Kind T = Kind::Text;
constexpr Kind N = Kind::Number;
constexpr Kind D = Kind::Date;

// The names serve as record fields and as SQL columns, so a misspelled one is not noticed by the
// compiler but only at run time. DeptAmt00 comes after DeptAmt19, not before DeptAmt01.
const Column kDSALES[] = {
    {"OPDate", D},     {"StoreID", T},    {"OrderAmt", N},  {"Service", N},     {"ItemFreeAmt", N},
    {"DOAmt", N},      {"Discount", N},   {"SalesNet", N},  {"Tax", N},         {"DeductAmt", N},
    {"PrePayAmt", N},  {"NIAmt", N},      {"CashOut", N},   {"CheckAmt", N},    {"ReturnQty", N},
    {"ReturnAmt", N},  {"InvCount", N},   {"InvAmt", N},    {"CashAmt", N},     {"PayAmt1", N},
    {"PayAmt2", N},    {"PayAmt3", N},    {"PayAmt4", N},   {"PayAmtOther", N}, {"CustTotal", N},
    {"CheckCount", N}, {"OrderCount", N}, {"TblCount", N},  {"DeptAmt01", N},   {"DeptAmt02", N},
    {"DeptAmt03", N},  {"DeptAmt04", N},  {"DeptAmt05", N}, {"DeptAmt06", N},   {"DeptAmt07", N},
    {"DeptAmt08", N},  {"DeptAmt09", N},  {"DeptAmt10", N}, {"DeptAmt11", N},   {"DeptAmt12", N},
    {"DeptAmt13", N},  {"DeptAmt14", N},  {"DeptAmt15", N}, {"DeptAmt16", N},   {"DeptAmt17", N},
    {"DeptAmt18", N},  {"DeptAmt19", N},  {"DeptAmt00", N}, {"UserID", T},      {"Remark", T},
};

const Column kKPTYPESUM[] = {
    {"StoreID", T},  {"OPDate", D}, {"KPType", T},      {"KPTypeDscp", T}, {"ItemCode", T},
    {"OrderAmt", N}, {"Ratio", N},  {"ItemFreeAmt", N}, {"Remark", T},
};

// TypeNo is the record's last field but goes before Remark, listed as " TypeNo ,".
const Column kORDERSUM[] = {
    {"StoreID", T},
    {"OPDate", D},
    {"ItemCode", T},
    {"KPType", T},
    {"KPTypeDscp", T},
    {"ItemName", T},
    {"ItemType", T},
    {"PriceType", T},
    {"PriceCap", T},
    {"Price", N},
    {"Qty", N},
    {"Amt", N},
    {"TypeNo", N, " TypeNo ,"},
    {"Remark", T},
};

// This list and the next two begin with the same four columns: StoreID, OPDate, ShiftID, POSID.
const Column kOTHERSUM[] = {
    {"StoreID", T},  {"OPDate", D}, {"ShiftID", T}, {"POSID", T},  {"ItemGroup", T},
    {"ItemName", T}, {"Qty", N},    {"Amt", N},     {"Remark", T},
};

const Column kPAYSUM[] = {
    {"StoreID", T}, {"OPDate", D},   {"ShiftID", T}, {"POSID", T},  {"PayType", T},
    {"PayCap", T},  {"PayCount", N}, {"PayAmt", N},  {"Remark", T},
};

const Column kPOSSUM[] = {
    {"StoreID", T}, {"OPDate", D},   {"ShiftID", T},   {"POSID", T},    {"OrderAmt", N},
    {"Service", N}, {"SalesNet", N}, {"CustTotal", N}, {"TblCount", N}, {"Remark", T},
};

// As in kDSALES, OPDate stands before StoreID; the other five lists start with StoreID. Code that
// works by position has to follow the list of its table.
const Column kRPTTIMESUM[] = {
    {"OPDate", D},   {"StoreID", T},   {"ListNo", N},   {"RptTimeName", T}, {"OrderAmt", N}, {"Service", N},
    {"SalesNet", N}, {"CustTotal", N}, {"TblCount", N}, {"CheckCount", N},  {"Remark", T},
};

// RNo, the columns in list order, FileDate, UpdDate.
Record recordOf(hqwriter::Columns columns)
{
    // For kPAYSUM with its nine columns this gives twelve fields: RNo at 0, StoreID at 1, Remark
    // at 9, FileDate at 10 and UpdDate at 11.
    QStringList names{QStringLiteral("RNo")};
    for (const Column& c : columns)
        names << QString::fromLatin1(c.name);
    names << QStringLiteral("FileDate") << QStringLiteral("UpdDate");
    return Record(names);
}

QString opening(const char* table)
{
    // The text stops after the open parenthesis, as in "INSERT INTO PAYSUM ( ", and insertSql
    // continues it with the columns.
    return QStringLiteral("INSERT INTO ") + QString::fromLatin1(table) + QStringLiteral(" ( ");
}

// The writer argument is used only as the name in the error report. The record is not const
// because the new identity is stored in its RNo.
bool addRow(const char* writer, const char* table, hqwriter::Columns columns, Record& rec, ConnectionPtr& cnn)
{
    try {
        // The text is complete before runInsert starts, so a Null number field fails before the
        // INSERT reaches the database.
        hqwriter::runInsert(hqwriter::insertSql(opening(table), columns, rec), rec, cnn);
        return true;
    } catch (...) {
        ErrorReport(QString::fromLatin1(writer));
        return false;
    }
}

} // namespace

Record newDSALES()
{
    return recordOf(kDSALES);
}
Record newKPTYPESUM()
{
    return recordOf(kKPTYPESUM);
}
Record newORDERSUM()
{
    // TypeNo follows UpdDate.
    QStringList names{QStringLiteral("RNo")};
    // Skipped here and appended below, so the record has 17 fields with Remark at 13 and TypeNo at
    // 16, whereas the INSERT lists TypeNo before Remark. Values therefore have to be matched by
    // field name, not by position. The comparison is case-sensitive and must keep the spelling
    // used in kORDERSUM.
    for (const Column& c : kORDERSUM)
        if (qstrcmp(c.name, "TypeNo") != 0)
            names << QString::fromLatin1(c.name);
    names << QStringLiteral("FileDate") << QStringLiteral("UpdDate") << QStringLiteral("TypeNo");
    return Record(names);
}
Record newOTHERSUM()
{
    return recordOf(kOTHERSUM);
}
Record newPAYSUM()
{
    return recordOf(kPAYSUM);
}
Record newPOSSUM()
{
    return recordOf(kPOSSUM);
}
Record newRPTTIMESUM()
{
    return recordOf(kRPTTIMESUM);
}

QString sqlADD_DSALES(const Record& rec)
{
    // The same call as in addRow, so for equal record and dialect settings the text equals the one
    // ADD_DSALES runs.
    return hqwriter::insertSql(opening("DSALES"), kDSALES, rec);
}
QString sqlADD_KPTYPESUM(const Record& rec)
{
    return hqwriter::insertSql(opening("KPTYPESUM"), kKPTYPESUM, rec);
}
QString sqlADD_ORDERSUM(const Record& rec)
{
    return hqwriter::insertSql(opening("ORDERSUM"), kORDERSUM, rec);
}
QString sqlADD_OTHERSUM(const Record& rec)
{
    return hqwriter::insertSql(opening("OTHERSUM"), kOTHERSUM, rec);
}
QString sqlADD_PAYSUM(const Record& rec)
{
    return hqwriter::insertSql(opening("PAYSUM"), kPAYSUM, rec);
}
QString sqlADD_POSSUM(const Record& rec)
{
    return hqwriter::insertSql(opening("POSSUM"), kPOSSUM, rec);
}
QString sqlADD_RPTTIMESUM(const Record& rec)
{
    return hqwriter::insertSql(opening("RPTTIMESUM"), kRPTTIMESUM, rec);
}

hqwriter::Columns writerColumns(const QString& table)
{
    // A table added to this file needs an entry here too; without it writerColumns returns an
    // empty list although its ADD_ function works. The lists are file-level constants and stay
    // valid for the whole run.
    static const struct
    {
        const char* name;
        hqwriter::Columns columns;
    } kTables[] = {{"DSALES", kDSALES}, {"KPTYPESUM", kKPTYPESUM}, {"ORDERSUM", kORDERSUM},
                   {"OTHERSUM", kOTHERSUM}, {"PAYSUM", kPAYSUM}, {"POSSUM", kPOSSUM},
                   {"RPTTIMESUM", kRPTTIMESUM}};
    // Case is ignored, so "ordersum" finds kORDERSUM.
    for (const auto& t : kTables)
        if (table.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0)
            return t.columns;
    // Callers have to test for the empty list before they build a statement from it.
    return {};
}

bool ADD_DSALES(Record& rec, ConnectionPtr& cnn)
{
    // Writer name, table name and list must belong together; nothing checks at compile time that
    // they match.
    return addRow("ADD_DSALES", "DSALES", kDSALES, rec, cnn);
}
bool ADD_KPTYPESUM(Record& rec, ConnectionPtr& cnn)
{
    return addRow("ADD_KPTYPESUM", "KPTYPESUM", kKPTYPESUM, rec, cnn);
}
bool ADD_ORDERSUM(Record& rec, ConnectionPtr& cnn)
{
    return addRow("ADD_ORDERSUM", "ORDERSUM", kORDERSUM, rec, cnn);
}
bool ADD_OTHERSUM(Record& rec, ConnectionPtr& cnn)
{
    return addRow("ADD_OTHERSUM", "OTHERSUM", kOTHERSUM, rec, cnn);
}
bool ADD_PAYSUM(Record& rec, ConnectionPtr& cnn)
{
    return addRow("ADD_PAYSUM", "PAYSUM", kPAYSUM, rec, cnn);
}
bool ADD_POSSUM(Record& rec, ConnectionPtr& cnn)
{
    return addRow("ADD_POSSUM", "POSSUM", kPOSSUM, rec, cnn);
}
bool ADD_RPTTIMESUM(Record& rec, ConnectionPtr& cnn)
{
    return addRow("ADD_RPTTIMESUM", "RPTTIMESUM", kRPTTIMESUM, rec, cnn);
}

} // namespace zel
