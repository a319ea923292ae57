#include "hqdata/bmCalcZELData.h"

#include "foundation/FailPoint.h"
#include "foundation/RecordSql.h"
#include "foundation/SqlLiteral.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "hqdata/bmZELTable.h"
#include "hqdata/fdVIPPointI.h"
#include "platform/AdoConnection.h"
#include "platform/SystemServices.h"

#include <QHash>
#include <QStringList>
#include <QVector>
#include <cmath>
#include <optional>
#include <type_traits>

namespace zel {

CalcContext& calcContext()
{
    static CalcContext ctx;
    return ctx;
}

CalcCounters& calcCounters()
{
    static CalcCounters counters;
    return counters;
}

namespace {

CalcContext& ctx()
{
    return calcContext();
}

const QString kPointItemType = QStringLiteral("分店抵扣");

// ---- values read from result sets ---------------------------------------------------------------

double num(const QVariant& v)
{
    return Val(valueText(v));
}

QString txt(const QVariant& v)
{
    return valueText(v);
}

// The text a value gives in a statement through QuotStr, without the apostrophes: blanks around
// it removed (the apostrophes doubled there are matched as single ones here).
QString probeText(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b) == QLatin1Char(' '))
        ++b;
    while (e > b && s.at(e - 1) == QLatin1Char(' '))
        --e;
    return s.mid(b, e - b);
}

// Whether a text column's value equals a probe text in a "column = 'probe'" condition of the
// store database: SQLite's text columns compare without regard to (ASCII) case, SQL Server's
// also ignore trailing blanks, PostgreSQL's compare exactly. A NULL value equals nothing.
bool dbTextEquals(const QVariant& stored, const QString& probe)
{
    if (!stored.isValid() || stored.isNull())
        return false;
    QString s = txt(stored);
    const DbKind kind = ctx().storeCnn ? ctx().storeCnn->kind() : DbKind::PostgreSQL;
    if (kind == DbKind::PostgreSQL)
        return s == probe;
    QString p = probe;
    if (kind == DbKind::SqlServer) {
        while (s.endsWith(QLatin1Char(' ')))
            s.chop(1);
        while (p.endsWith(QLatin1Char(' ')))
            p.chop(1);
    }
    if (s.size() != p.size())
        return false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        QChar a = s.at(i), b = p.at(i);
        if (a.unicode() < 128)
            a = a.toLower();
        if (b.unicode() < 128)
            b = b.toLower();
        if (a != b)
            return false;
    }
    return true;
}

QString opDateSql()
{
    return QuotDate(ctx().opDate);
}

// ---- statements -----------------------------------------------------------------------------------

// Runs f under a savepoint when the connection has a transaction open: a failure rolls back to
// it (so the transaction goes on) and is passed on.
template <typename F> auto underSavepoint(Connection& cnn, const QString& name, F&& f) -> decltype(f())
{
    if (cnn.transactionDepth() == 0)
        return f();
    cnn.Savepoint(name);
    ++calcCounters().hqStatements;
    try {
        if constexpr (std::is_void_v<decltype(f())>) {
            f();
            cnn.ReleaseSavepoint(name);
            ++calcCounters().hqStatements;
        } else {
            auto r = f();
            cnn.ReleaseSavepoint(name);
            ++calcCounters().hqStatements;
            return r;
        }
    } catch (...) {
        try {
            cnn.RollbackToSavepoint(name);
            cnn.ReleaseSavepoint(name);
            calcCounters().hqStatements += 2;
        } catch (...) {
        }
        throw;
    }
}

Connection& storeCnn()
{
    if (!ctx().storeCnn)
        throw Error(QStringLiteral("分店系統的資料庫連線不存在"));
    return *ctx().storeCnn;
}

Connection& hqCnn()
{
    if (!ctx().hqCnn)
        throw Error(QStringLiteral("總部系部的資料庫連線不存在"));
    return *ctx().hqCnn;
}

// A query on the store database, built in gSQL.
RecordsetPtr openStore(const QString& sql)
{
    gSQL = sql;
    ++calcCounters().storeQueries;
    if (calcCounters().storeQueryLog)
        calcCounters().storeQueryLog->append(sql);
    Connection& cnn = storeCnn();
    return underSavepoint(cnn, QStringLiteral("calc_read"), [&] { return cnn.OpenRecordset(sql); });
}

// A statement on the headquarters database, built in gSQL (no savepoint of its own).
void execHq(const QString& sql)
{
    gSQL = sql;
    ++calcCounters().hqStatements;
    hqCnn().Execute(sql);
}

// ---- the store's code tables, read once per aggregation -------------------------------------------

struct CodeRow
{
    QString type;
    QVariant code;
    QVariant dscp;
};

struct CodeCache
{
    bool inRun = false;
    bool loaded = false;
    QVector<CodeRow> rows;
};

CodeCache& codeCache()
{
    static CodeCache c;
    return c;
}

const QVector<CodeRow>& storeCodes()
{
    CodeCache& c = codeCache();
    if (c.inRun && c.loaded)
        return c.rows;
    c.loaded = false;
    c.rows.clear();
    RecordsetPtr rs = openStore(QStringLiteral("SELECT CodeType , Code , Dscp , RNo FROM xxCode "
                                               " WHERE CodeType IN ('KPType', 'PayType', 'ItemCodeType') "
                                               " ORDER BY RNo "));
    for (; !rs->EOF_(); rs->MoveNext())
        c.rows.append({txt(rs->value(QStringLiteral("CodeType"))).toUpper(),
                       rs->value(QStringLiteral("Code")), rs->value(QStringLiteral("Dscp"))});
    c.loaded = true;
    return c.rows;
}

// "Select Dscp From xxCode Where CodeType = type And Code = value": the first row's Dscp.
std::optional<QString> codeDscp(const QString& type, const QVariant& code)
{
    const QString key = probeText(txt(code));
    const QString t = type.toUpper();
    for (const CodeRow& r : storeCodes())
        if (r.type == t && dbTextEquals(r.code, key))
            return txt(r.dscp);
    return std::nullopt;
}

// ---- summary rows, collected and written per table in the order produced --------------------------

struct TableWriter
{
    QString (*sql)(const Record&);
    bool (*add)(Record&, ConnectionPtr&);
};

enum SumTable { tKPTYPESUM, tORDERSUM, tOTHERSUM, tPAYSUM, tPOSSUM, tRPTTIMESUM, tCount };

const TableWriter kWriters[tCount] = {
    {&sqlADD_KPTYPESUM, &ADD_KPTYPESUM}, {&sqlADD_ORDERSUM, &ADD_ORDERSUM},
    {&sqlADD_OTHERSUM, &ADD_OTHERSUM},   {&sqlADD_PAYSUM, &ADD_PAYSUM},
    {&sqlADD_POSSUM, &ADD_POSSUM},       {&sqlADD_RPTTIMESUM, &ADD_RPTTIMESUM},
};

struct PendingRows
{
    int depth = 0;
    QVector<Record> rows[tCount];
};

PendingRows& pending()
{
    static PendingRows p;
    return p;
}

// The record writer for one row; its failure is the writer's to report.
void writeOne(SumTable t, Record& rec)
{
    ++calcCounters().writerCalls;
    try {
        kWriters[t].add(rec, ctx().hqCnn);
    } catch (...) {
        ErrorLog(QStringLiteral("bmCalcZELData_WriteRows"));
    }
}

// One multi-row insert under a savepoint; false (nothing written) when the database refuses it.
bool runBatch(const QString& sql)
{
    try {
        Connection& cnn = hqCnn();
        underSavepoint(cnn, QStringLiteral("calc_rows"), [&] {
            gSQL = sql;
            ++calcCounters().hqStatements;
            cnn.Execute(sql);
        });
        return true;
    } catch (...) {
        return false;
    }
}

void flushTable(SumTable t)
{
    QVector<Record>& rows = pending().rows[t];
    const int chunk = (ctx().hqCnn && ctx().hqCnn->kind() == DbKind::PostgreSQL) ? 1000 : 400;
    qsizetype i = 0;
    while (i < rows.size()) {
        const qsizetype start = i;
        QString head;
        QStringList tuples;
        bool unrenderable = false;
        for (; i < rows.size() && tuples.size() < chunk; ++i) {
            QString s;
            try {
                s = kWriters[t].sql(rows[i]);
            } catch (...) {
                unrenderable = true;
                break;
            }
            const qsizetype at = s.indexOf(QLatin1String("VALUES"));
            const QString h = s.left(at + 6);
            if (at < 0 || (!tuples.isEmpty() && h != head)) {
                unrenderable = at < 0;
                break;
            }
            head = h;
            tuples.append(s.mid(at + 6));
        }
        if (!tuples.isEmpty() && !runBatch(head + tuples.join(QLatin1Char(','))))
            for (qsizetype j = start; j < start + tuples.size(); ++j)
                writeOne(t, rows[j]);
        // A row that cannot be rendered goes to its writer, which reports why.
        if (unrenderable && i < rows.size())
            writeOne(t, rows[i++]);
    }
    rows.clear();
}

void flushAll() noexcept
{
    for (int t = 0; t < tCount; ++t) {
        try {
            flushTable(SumTable(t));
        } catch (...) {
            pending().rows[t].clear();
        }
    }
}

// Rows produced inside a scope are written when the outermost scope ends (or at an explicit flush).
struct RowScope
{
    RowScope() { ++pending().depth; }
    ~RowScope()
    {
        if (--pending().depth == 0)
            flushAll();
    }
    RowScope(const RowScope&) = delete;
    RowScope& operator=(const RowScope&) = delete;
};

void emitRow(SumTable t, const Record& rec)
{
    pending().rows[t].append(rec);
}

Record contextRecord(Record rec)
{
    rec.set(QStringLiteral("StoreID"), ctx().storeID);
    rec.set(QStringLiteral("OPDate"), ctx().opDate);
    return rec;
}

// ---- shared statement pieces --------------------------------------------------------------------

const QString kItemJoin = QStringLiteral("  FROM ORDERI i Left Join Ocheck c on i.RefCheckNo = c.CheckNo ");

QString itemSetWhere()
{
    return QStringLiteral(" Where c.OPDate = ") + opDateSql() + QStringLiteral(" AND c.BillTime <> '' ");
}

// Sales item: non-NI with a price of zero or more.
const QString kSalesItem = QStringLiteral(" AND ( i.RefKPType is NULL or i.RefKPType <> 'NI' ) "
                                          " AND i.ItemType <> 'NI' AND i.Price >= 0 ");

// Grouped figures matched against texts as a "col = 'text'" condition would match them.
struct KeyedSum
{
    QVariant k1, k2;
    double value = 0;
};

QVector<KeyedSum> readKeyedSums(const QString& sql, const QString& k1, const QString& k2,
                                const QString& value)
{
    QVector<KeyedSum> out;
    RecordsetPtr rs = openStore(sql);
    for (; !rs->EOF_(); rs->MoveNext())
        out.append({rs->value(k1), k2.isEmpty() ? QVariant() : rs->value(k2), num(rs->value(value))});
    return out;
}

double matchedSum(const QVector<KeyedSum>& sums, const QString& key1, const std::optional<QString>& key2)
{
    const QString p1 = probeText(key1);
    const QString p2 = key2 ? probeText(*key2) : QString();
    double total = 0;
    for (const KeyedSum& s : sums)
        if (dbTextEquals(s.k1, p1) && (!key2 || dbTextEquals(s.k2, p2)))
            total += s.value;
    return total;
}

// "00" formatting of a department code: a number gets at least two digits, other text stays.
QString deptFormat(const QString& code)
{
    bool ok = false;
    const double v = probeText(code).toDouble(&ok);
    if (!ok)
        return code;
    const double r = std::round(v);
    const qint64 n = qint64(r);
    QString digits = QString::number(n < 0 ? -n : n).rightJustified(2, QLatin1Char('0'));
    return n < 0 ? QLatin1Char('-') + digits : digits;
}

// The report time window condition on the bills (alias c).
QString windowTimeCondition(const QString& timeB, const QString& timeE)
{
    if (timeB > timeE)
        return QStringLiteral(" ( c.BillTIme >= ") + QuotStr(timeB) + QStringLiteral(" OR c.BillTime <= ") +
               QuotStr(timeE) + QStringLiteral(" ) ");
    return QStringLiteral(" c.BillTIme >= ") + QuotStr(timeB) + QStringLiteral(" AND c.BillTime <= ") +
           QuotStr(timeE) + QLatin1Char(' ');
}

// One of the four other-amount steps.
struct OtherClass
{
    const char* group;
    const char* procName;
    bool negate;
};

bool packOtherAmt(const OtherClass& cls, const QString& sql, double& total)
{
    total = 0;
    RowScope scope;
    try {
        Record rec = contextRecord(newOTHERSUM());
        rec.set(QStringLiteral("ItemGroup"), QString::fromUtf8(cls.group));
        rec.set(QStringLiteral("Remark"), QString());
        RecordsetPtr rs = openStore(sql);
        if (rs->EOF_())
            return false;
        for (; !rs->EOF_(); rs->MoveNext()) {
            rec.set(QStringLiteral("ShiftID"), txt(rs->value(QStringLiteral("ShiftID"))));
            rec.set(QStringLiteral("POSID"), txt(rs->value(QStringLiteral("POSID"))));
            rec.set(QStringLiteral("ItemName"), txt(rs->value(QStringLiteral("ItemName"))));
            const double amt = num(rs->value(QStringLiteral("SumAmt")));
            const double value = cls.negate ? -amt : amt;
            rec.set(QStringLiteral("Amt"), value);
            rec.set(QStringLiteral("Qty"), num(rs->value(QStringLiteral("SumQty"))));
            total += value;
            emitRow(tOTHERSUM, rec);
        }
        return true;
    } catch (...) {
        ErrorLog(QString::fromUtf8(cls.procName));
        return false;
    }
}

QString otherAmtSql(const QString& classPieces)
{
    return QStringLiteral(
               "SELECT c.POSID , c.ShiftID , i.ItemName, sum(i.Qty) as SumQty , sum(i.Amt) as SumAmt "
               "  FROM ORDERI i Left Join Ocheck c "
               "    on i.RefCheckNo = c.CheckNo"
               " Where c.OPDate = ") +
           opDateSql() +
           QStringLiteral("   AND c.BillTime <> '' "
                          "   AND i.RefCheckNo <> '' ") +
           classPieces +
           QStringLiteral(" GROUP BY c.POSID , c.ShiftID , i.ItemName"
                          " ORDER BY c.POSID , c.ShiftID , i.ItemName ");
}

// The headquarters transaction of one aggregation: its own, or a savepoint inside the caller's.
class HqTransaction
{
public:
    explicit HqTransaction(Connection& cnn) : m_cnn(cnn)
    {
        m_own = cnn.transactionDepth() == 0;
        if (m_own)
            cnn.BeginTrans();
        else
            cnn.Savepoint(QStringLiteral("calc_sales"));
        ++calcCounters().hqStatements;
        m_active = true;
    }
    ~HqTransaction() { rollback(); }
    HqTransaction(const HqTransaction&) = delete;
    HqTransaction& operator=(const HqTransaction&) = delete;

    void commit()
    {
        if (!m_active)
            return;
        m_active = false;
        ++calcCounters().hqStatements;
        if (m_own)
            m_cnn.CommitTrans();
        else
            m_cnn.ReleaseSavepoint(QStringLiteral("calc_sales"));
    }
    void rollback() noexcept
    {
        if (!m_active)
            return;
        m_active = false;
        ++calcCounters().hqStatements;
        try {
            if (m_own) {
                m_cnn.RollbackTrans();
            } else {
                m_cnn.RollbackToSavepoint(QStringLiteral("calc_sales"));
                m_cnn.ReleaseSavepoint(QStringLiteral("calc_sales"));
            }
        } catch (...) {
        }
    }

private:
    Connection& m_cnn;
    bool m_own = true;
    bool m_active = false;
};

// Marks the code tables as read once for the length of one aggregation.
struct RunScope
{
    RunScope()
    {
        codeCache().inRun = true;
        codeCache().loaded = false;
    }
    ~RunScope()
    {
        codeCache().inRun = false;
        codeCache().loaded = false;
        codeCache().rows.clear();
    }
};

// Writes the redemptions in one insert; when the database refuses it, one by one through the
// record writer, which reports a failing row.
void writePoints(QVector<Record>& points) noexcept
{
    if (points.isEmpty())
        return;
    QString head;
    QStringList tuples;
    bool batch = true;
    try {
        for (const Record& r : points) {
            const QString s = sqlADD_VIPPointI(r);
            const qsizetype at = s.indexOf(QLatin1String("VALUES"));
            if (at < 0 || (!head.isEmpty() && s.left(at + 6) != head)) {
                batch = false;
                break;
            }
            head = s.left(at + 6);
            tuples.append(s.mid(at + 6));
        }
    } catch (...) {
        batch = false;
    }
    if (!batch || !runBatch(head + tuples.join(QLatin1Char(','))))
        for (Record& r : points) {
            ++calcCounters().writerCalls;
            try {
                ADD_VIPPointI(r, ctx().hqCnn);
            } catch (...) {
            }
        }
    points.clear();
}

// Set by CalcDSales when the store-day has no day-closing row.
bool g_noTxnData = false;

} // namespace

// ==== driver ========================================================================================

bool CalcSales(const QString& storeID, const QVariant& opDate, ConnectionPtr& hqCnnArg,
               ConnectionPtr& storeCnnArg, QString& msg)
{
    try {
        CalcContext& c = ctx();
        c.hqCnn = hqCnnArg;
        if (!hqCnnArg) {
            msg = QStringLiteral("總部系部的資料庫連線不存在");
            return false;
        }
        if (!hqCnnArg->isOpen()) {
            msg = QStringLiteral("總部系部的資料庫未開啟");
            return false;
        }
        c.storeCnn = storeCnnArg;
        if (!storeCnnArg) {
            msg = QStringLiteral("分店系統的資料庫連線不存在");
            return false;
        }
        if (!storeCnnArg->isOpen()) {
            msg = QStringLiteral("分店系統的資料庫未開啟");
            return false;
        }
        if (!toDateValue(opDate).isValid()) {
            msg = QStringLiteral("要彙總的日期錯誤");
            return false;
        }
        c.opDate = opDate;
        if (storeID.isEmpty()) {
            msg = QStringLiteral("沒有分店代號");
            return false;
        }
        c.storeID = storeID;

        RunScope run;
        HqTransaction trans(*hqCnnArg);
        if (!ClearZELData(storeID, opDate)) {
            msg = QStringLiteral("無法清除之前的資料");
            trans.rollback();
            return false;
        }
        g_noTxnData = false;
        const bool ok = CalcDSales(msg);
        if (ok || g_noTxnData)
            trans.commit();
        else
            trans.rollback();
        return ok;
    } catch (...) {
        ErrorLog(QStringLiteral("bmCalcZELData_CalcSales"));
        return false;
    }
}

bool ClearZELData(const QVariant& storeID, const QVariant& opDate)
{
    try {
        QString where = QStringLiteral("1 = 1");
        if (!txt(storeID).isEmpty())
            where += QStringLiteral(" AND StoreID = ") + QuotStr(storeID);
        if (opDate.isValid() && !opDate.isNull() && !txt(opDate).isEmpty()) {
            if (!toDateValue(opDate).isValid())
                return false;
            where += QStringLiteral(" AND OPDate = ") + QuotDate(opDate);
        }
        static const char* const tables[] = {"DSales",    "TBLSum", "OrderSum", "RptTimeSum", "POSSum",
                                             "KPTypeSum", "PaySum", "OtherSum", "ItemFree"};
        for (const char* t : tables)
            execHq(QStringLiteral("Delete from ") + QLatin1String(t) + QStringLiteral(" Where ") + where);
        const QString prefix = txt(storeID) + QLatin1Char('_');
        execHq(QStringLiteral("Delete from VipPointI Where itemtype = ") + QuotStr(kPointItemType) +
               QStringLiteral(" AND transdate = ") + QuotDate(ctx().opDate) +
               QStringLiteral(" AND left(remark, ") + QString::number(prefix.size()) +
               QStringLiteral(") = ") + QuotStr(prefix));
        return true;
    } catch (...) {
        ErrorLog(QStringLiteral("bmCalcZELData_ClearZELData"));
        return false;
    }
}

bool CalcDSales(QString& msg)
{
    RowScope scope;
    try {
        const QString d = opDateSql();
        Record rec = contextRecord(newDSALES());
        rec.set(QStringLiteral("UserID"), gUserID);
        rec.set(QStringLiteral("Remark"), QString());

        // Deductions and the count of the closed bills (one query, the same condition).
        {
            RecordsetPtr rs =
                openStore(QStringLiteral("SELECT sum(DeductAmt) as SumDeductAmt , count(*) as CheckCount "
                                         "  FROM OCHECK Where OPDate = ") +
                          d + QStringLiteral(" AND BillTime <> '' "));
            rec.set(QStringLiteral("DeductAmt"),
                    rs->EOF_() ? 0.0 : num(rs->value(QStringLiteral("SumDeductAmt"))));
            rec.set(QStringLiteral("CheckCount"),
                    rs->EOF_() ? 0.0 : num(rs->value(QStringLiteral("CheckCount"))));
        }
        // The day-closing row.
        {
            RecordsetPtr rs = openStore(
                QStringLiteral("SELECT custtotal as CheckCustTotal , orderamt as CheckOrderAmt , service as "
                               "ServiceAmt , "
                               " discount as DiscountAmt , cashamt as SumCashAmt , cardamt as SumPayAmt1 , "
                               " signamt as SumPayAmt2 , ppayamt as SumPayAmt3 , otheramt as SumPayAmt4 , "
                               " tax as TaxAmt , checkamt as CheckAmt "
                               "  FROM m_check Where OPDate = ") +
                d);
            if (rs->EOF_()) {
                msg = QStringLiteral("無交易資料");
                g_noTxnData = true;
                return false;
            }
            const auto v = [&](const char* name) { return num(rs->value(QString::fromLatin1(name))); };
            rec.set(QStringLiteral("CustTotal"), v("CheckCustTotal"));
            rec.set(QStringLiteral("SalesNet"), v("CheckOrderAmt"));
            rec.set(QStringLiteral("Service"), v("ServiceAmt"));
            rec.set(QStringLiteral("Discount"), v("DiscountAmt"));
            rec.set(QStringLiteral("CashAmt"), v("SumCashAmt"));
            rec.set(QStringLiteral("PayAmt1"), v("SumPayAmt1"));
            rec.set(QStringLiteral("PayAmt2"), v("SumPayAmt2"));
            rec.set(QStringLiteral("PayAmt3"), v("SumPayAmt3"));
            rec.set(QStringLiteral("PayAmt4"), v("SumPayAmt4"));
            rec.set(QStringLiteral("Tax"), v("TaxAmt"));
            rec.set(QStringLiteral("CheckAmt"), v("CheckAmt"));
            rec.set(QStringLiteral("OrderAmt"), 0.0);
            rec.set(QStringLiteral("PayAmtOther"), v("CheckAmt") - v("SumCashAmt") - v("SumPayAmt1") -
                                                       v("SumPayAmt2") - v("SumPayAmt3") - v("SumPayAmt4"));
        }

        // The summary steps, in their fixed order.
        double value = 0;
        rec.set(QStringLiteral("OrderAmt"), PackOrder(value) ? value : 0.0);
        rec.set(QStringLiteral("ItemFreeAmt"), PackItemFree(value) ? value : 0.0);
        CalcOrderAmtByItemCode(rec);
        PackKPType();
        rec.set(QStringLiteral("DOAmt"), PackDOAmt(value) ? value : 0.0);
        rec.set(QStringLiteral("PrePayAmt"), PackDeduct(value) ? value : 0.0);
        rec.set(QStringLiteral("NIAmt"), PackNIAmt(value) ? value : 0.0);
        rec.set(QStringLiteral("CashOut"), PackCashOut(value) ? value : 0.0);
        PackTakeOut();
        PackPayType();
        PackRPTTime();
        PackPOS();

        const auto n = [&](const char* name) { return num(rec.value(QString::fromLatin1(name))); };
        rec.set(QStringLiteral("OrderAmt"), n("SalesNet") - n("Service") + n("DOAmt") + n("Discount"));

        flushAll();
        ++calcCounters().writerCalls;
        if (!ADD_DSALES(rec, ctx().hqCnn)) {
            msg = QStringLiteral("無法寫入總部系統資料庫");
            return false;
        }
        failPoint("aggregating");

        sys().processEvents();
        if (gCalcDeductPoint.toUpper() == QLatin1String("Y"))
            PackDeductPoint(ctx().storeID, ctx().opDate);
        sys().processEvents();

        // Bill deductions: the IA items of each bill raise its headquarters DeductAmt.
        RecordsetPtr rs = openStore(QStringLiteral("SELECT refcheckno , sum(amt) as SumAmt FROM orderi "
                                                   " Where ItemType = 'IA' AND OPDate = ") +
                                    d + QStringLiteral(" GROUP BY refcheckno "));
        QStringList keys;
        QHash<QString, QString> additions; // bill literal -> " + a + b" in the order returned
        for (; !rs->EOF_(); rs->MoveNext()) {
            const double sum = num(rs->value(QStringLiteral("SumAmt")));
            if (sum == 0)
                continue;
            const QString bill = QuotStr(rs->value(QStringLiteral("refcheckno")));
            if (!additions.contains(bill))
                keys.append(bill);
            additions[bill] += QStringLiteral(" + ") + vbNumberText(-sum);
            sys().processEvents();
        }
        const QString billWhere = QStringLiteral(" Where StoreID = ") + QuotStr(ctx().storeID) +
                                  QStringLiteral(" AND OPDate = ") + d;
        Connection& hq = hqCnn();
        for (qsizetype at = 0; at < keys.size(); at += 500) {
            const QStringList part = keys.mid(at, 500);
            QString cases;
            for (const QString& k : part)
                cases +=
                    QStringLiteral(" WHEN ") + k + QStringLiteral(" THEN DeductAmt") + additions.value(k);
            const QString batch = QStringLiteral("UPDATE ocheck SET DeductAmt = CASE CheckNo") + cases +
                                  QStringLiteral(" ELSE DeductAmt END") + billWhere +
                                  QStringLiteral(" AND CheckNo IN (") + part.join(QStringLiteral(", ")) +
                                  QLatin1Char(')');
            try {
                underSavepoint(hq, QStringLiteral("calc_deduct"), [&] { execHq(batch); });
            } catch (...) {
                // Bill by bill; a failing update ends the aggregation.
                for (const QString& k : part)
                    underSavepoint(hq, QStringLiteral("calc_deduct"), [&] {
                        execHq(QStringLiteral("UPDATE ocheck SET DeductAmt = DeductAmt") +
                               additions.value(k) + billWhere + QStringLiteral(" AND CheckNo = ") + k);
                    });
            }
        }
        return true;
    } catch (...) {
        ErrorLog(QStringLiteral("bmCalcZELData_CalcDSales"));
        return false;
    }
}

bool CalcOrderAmtByItemCode(Record& dsales)
{
    try {
        double assigned = 0;
        bool anyDept = false;
        for (const CodeRow& r : storeCodes())
            if (r.type == QLatin1String("ITEMCODETYPE"))
                anyDept = true;
        const double orderAmt = num(dsales.value(QStringLiteral("OrderAmt")));
        if (!anyDept) {
            dsales.set(QStringLiteral("DeptAmt00"), orderAmt);
            return true;
        }
        const QString join = QStringLiteral("  FROM ORDERI i Left Join ocheck c "
                                            "    on i.Refcheckno = c.checkno and i.opdate = c.opdate "
                                            " Where c.opdate = ") +
                             opDateSql() + QStringLiteral(" AND c.BillTime <> '' ");
        RecordsetPtr rs = openStore(QStringLiteral("SELECT i.Itemcode , sum(i.Amt) as SumAmt ") + join +
                                    kSalesItem + QStringLiteral(" GROUP BY i.Itemcode "));
        std::optional<QVector<KeyedSum>> freeByCode;
        for (; !rs->EOF_(); rs->MoveNext()) {
            const QString code = txt(rs->value(QStringLiteral("Itemcode")));
            if (code.isEmpty())
                continue;
            double amt = num(rs->value(QStringLiteral("SumAmt")));
            if (gFreeAmt2 == QLatin1String("Y")) {
                if (!freeByCode)
                    freeByCode = readKeyedSums(
                        QStringLiteral("SELECT i.Itemcode , sum(i.Qty * i.Price) as FreeAmt ") + join +
                            QStringLiteral(" AND i.ItemType <> 'NI' AND i.Amt = 0 AND i.Price > 0 "
                                           " GROUP BY i.Itemcode "),
                        QStringLiteral("Itemcode"), QString(), QStringLiteral("FreeAmt"));
                amt += matchedSum(*freeByCode, code, std::nullopt);
            }
            std::optional<QString> dept;
            const QString key = probeText(code);
            for (const CodeRow& r : storeCodes())
                if (r.type == QLatin1String("ITEMCODETYPE") && dbTextEquals(r.dscp, key)) {
                    dept = txt(r.code);
                    break;
                }
            if (!dept)
                continue;
            const QString nn = deptFormat(*dept);
            bool ok = false;
            const int n = nn.toInt(&ok);
            if (!ok || nn.size() != 2 || n < 1 || n > 19)
                continue;
            dsales.set(QStringLiteral("DeptAmt") + nn, amt);
            assigned += amt;
        }
        if (orderAmt - assigned > 0)
            dsales.set(QStringLiteral("DeptAmt00"), orderAmt - assigned);
        return true;
    } catch (...) {
        ErrorLog(QStringLiteral("bmCalcZELData_CalcOrderAmtByItemCode"));
        return false;
    }
}

void PackDeductPoint(const QString& storeID, const QVariant& opDate)
{
    if (probeText(storeID).isEmpty() || !toDateValue(opDate).isValid())
        return;
    QVector<Record> points;
    try {
        const QString d = QuotDate(opDate);
        RecordsetPtr rs =
            openStore(QStringLiteral("SELECT refcheckno , qty FROM orderi "
                                     " Where ItemName = '點數抵扣' AND Qty <> 0 AND OPDate = ") +
                      d);
        if (rs->EOF_())
            return;
        // The member numbers of the day's bills, in the order the database returns them.
        QVector<std::pair<QVariant, QVariant>> bills;
        {
            RecordsetPtr b =
                openStore(QStringLiteral("SELECT checkno , vipno FROM ocheck Where opdate = ") + d);
            for (; !b->EOF_(); b->MoveNext())
                bills.append({b->value(QStringLiteral("checkno")), b->value(QStringLiteral("vipno"))});
        }
        for (; !rs->EOF_(); rs->MoveNext()) {
            const QString billNo = txt(rs->value(QStringLiteral("refcheckno")));
            const QString key = probeText(billNo);
            const std::pair<QVariant, QVariant>* bill = nullptr;
            for (const auto& b : bills)
                if (dbTextEquals(b.first, key)) {
                    bill = &b;
                    break;
                }
            if (!bill)
                continue;
            Record rec = newVIPPointI();
            rec.set(QStringLiteral("VIPNo"), txt(bill->second));
            rec.set(QStringLiteral("VIPName"), QString());
            rec.set(QStringLiteral("ItemType"), kPointItemType);
            rec.set(QStringLiteral("TransDate"), opDate);
            rec.set(QStringLiteral("Point"), -1 * num(rs->value(QStringLiteral("qty"))));
            rec.set(QStringLiteral("Remark"), storeID + QLatin1Char('_') + billNo);
            points.append(rec);
        }
        writePoints(points);
    } catch (...) {
        writePoints(points);
        ErrorReport(QStringLiteral("bmCalcZELData_PackDeductPoint"));
    }
}

// ==== item summaries ================================================================================

bool PackOrder(double& orderAmt)
{
    orderAmt = 0;
    RowScope scope;
    try {
        const QString from = kItemJoin + itemSetWhere();
        RecordsetPtr rs = openStore(
            QStringLiteral(
                "SELECT i.RefKPType , i.itemcode , i.ItemName , i.PriceType , i.PriceCap , i.Price , "
                " i.ItemType , i.typeno , sum(i.Amt) as SumAmt , sum(i.Qty) as SumQty ") +
            from +
            QStringLiteral(
                " GROUP BY i.RefKPType , i.itemcode , i.ItemName , i.PriceType , i.PriceCap , i.Price , "
                " i.ItemType , i.typeno "));
        if (rs->EOF_())
            return false;
        for (; !rs->EOF_(); rs->MoveNext()) {
            Record rec = contextRecord(newORDERSUM());
            const QString kpType = txt(rs->value(QStringLiteral("RefKPType")));
            const QString itemType = txt(rs->value(QStringLiteral("ItemType")));
            const double price = num(rs->value(QStringLiteral("Price")));
            const double amt = num(rs->value(QStringLiteral("SumAmt")));
            rec.set(QStringLiteral("ItemCode"), txt(rs->value(QStringLiteral("itemcode"))));
            rec.set(QStringLiteral("KPType"), kpType);
            rec.set(QStringLiteral("ItemName"), txt(rs->value(QStringLiteral("ItemName"))));
            rec.set(QStringLiteral("ItemType"), itemType);
            rec.set(QStringLiteral("PriceType"), num(rs->value(QStringLiteral("PriceType"))));
            rec.set(QStringLiteral("PriceCap"), txt(rs->value(QStringLiteral("PriceCap"))));
            rec.set(QStringLiteral("Price"), price);
            rec.set(QStringLiteral("Qty"), num(rs->value(QStringLiteral("SumQty"))));
            rec.set(QStringLiteral("Amt"), amt);
            rec.set(QStringLiteral("TypeNo"), num(rs->value(QStringLiteral("typeno"))));
            if (itemType != QLatin1String("NI") && kpType != QLatin1String("NI") && price > 0)
                orderAmt += amt;
            rec.set(QStringLiteral("KPTypeDscp"),
                    codeDscp(QStringLiteral("KPType"), kpType).value_or(QString()));
            emitRow(tORDERSUM, rec);
        }
        rs = openStore(
            QStringLiteral("SELECT c.shiftid , i.ItemName , sum(i.Qty) as SumQty , sum(i.Amt) as SumAmt ") +
            from + QStringLiteral(" GROUP BY c.shiftid , i.ItemName "));
        for (; !rs->EOF_(); rs->MoveNext()) {
            Record rec = contextRecord(newOTHERSUM());
            rec.set(QStringLiteral("ShiftID"), txt(rs->value(QStringLiteral("shiftid"))));
            rec.set(QStringLiteral("POSID"), QString());
            rec.set(QStringLiteral("ItemGroup"), QString());
            rec.set(QStringLiteral("ItemName"), txt(rs->value(QStringLiteral("ItemName"))));
            rec.set(QStringLiteral("Qty"), num(rs->value(QStringLiteral("SumQty"))));
            rec.set(QStringLiteral("Amt"), num(rs->value(QStringLiteral("SumAmt"))));
            rec.set(QStringLiteral("Remark"), QString());
            emitRow(tOTHERSUM, rec);
        }
        return true;
    } catch (...) {
        ErrorLog(QStringLiteral("bmCalcZELData_PackOrder"));
        return false;
    }
}

bool PackItemFree(double& itemFreeAmt)
{
    itemFreeAmt = 0;
    RowScope scope;
    try {
        const QString from = kItemJoin + itemSetWhere() +
                             QStringLiteral(" AND ( i.RefKPType is NULL or i.RefKPType <> 'NI' ) "
                                            " AND i.ItemType <> 'NI' AND i.Amt = 0 AND i.Price > 0 ");
        RecordsetPtr rs = openStore(QStringLiteral("SELECT i.Qty * i.Price as FreeAmt ") + from);
        if (rs->EOF_())
            return false;
        for (; !rs->EOF_(); rs->MoveNext())
            itemFreeAmt += num(rs->value(QStringLiteral("FreeAmt")));
        rs = openStore(QStringLiteral("SELECT i.POSID , c.ShiftID , i.ItemName , i.DelMark , i.Remark , "
                                      " sum(i.Qty) as SumQty ") +
                       from +
                       QStringLiteral(" GROUP BY i.POSID , c.ShiftID , i.ItemName , i.DelMark , i.Remark "));
        if (rs->EOF_())
            return false;
        for (; !rs->EOF_(); rs->MoveNext()) {
            Record rec = contextRecord(newOTHERSUM());
            rec.set(QStringLiteral("ShiftID"), txt(rs->value(QStringLiteral("ShiftID"))));
            rec.set(QStringLiteral("POSID"), txt(rs->value(QStringLiteral("POSID"))));
            rec.set(QStringLiteral("ItemGroup"), txt(rs->value(QStringLiteral("DelMark"))));
            rec.set(QStringLiteral("ItemName"), txt(rs->value(QStringLiteral("ItemName"))));
            rec.set(QStringLiteral("Qty"), num(rs->value(QStringLiteral("SumQty"))));
            rec.set(QStringLiteral("Amt"), 0.0);
            rec.set(QStringLiteral("Remark"), txt(rs->value(QStringLiteral("Remark"))));
            emitRow(tOTHERSUM, rec);
        }
        return true;
    } catch (...) {
        ErrorLog(QStringLiteral("bmCalcZELData_PackItemFree"));
        return false;
    }
}

bool PackKPType()
{
    RowScope scope;
    try {
        const QString from = kItemJoin + itemSetWhere() + kSalesItem;
        RecordsetPtr rs = openStore(QStringLiteral("SELECT sum(i.Amt) as SumAmt ") + from);
        if (rs->EOF_())
            return false;
        const double dayTotal = num(rs->value(QStringLiteral("SumAmt")));
        rs = openStore(QStringLiteral("SELECT i.RefKPType as KPType , i.ItemCode , sum(i.Amt) as SumAmt ") +
                       from + QStringLiteral(" GROUP BY i.RefKPType , i.ItemCode "));
        if (rs->EOF_())
            return false;
        const QVector<KeyedSum> freeValues = readKeyedSums(
            QStringLiteral("SELECT i.RefKPType , i.ItemCode , sum(i.Price * i.Qty) as FreeAmt ") + from +
                QStringLiteral(" AND i.Amt = 0 GROUP BY i.RefKPType , i.ItemCode "),
            QStringLiteral("RefKPType"), QStringLiteral("ItemCode"), QStringLiteral("FreeAmt"));
        for (; !rs->EOF_(); rs->MoveNext()) {
            Record rec = contextRecord(newKPTYPESUM());
            const QString kpType = txt(rs->value(QStringLiteral("KPType")));
            const QString itemCode = txt(rs->value(QStringLiteral("ItemCode")));
            double orderAmt = num(rs->value(QStringLiteral("SumAmt")));
            rec.set(QStringLiteral("KPType"), kpType);
            rec.set(QStringLiteral("ItemCode"), itemCode);
            const double ratio = dayTotal == 0 ? 0.0 : std::floor(orderAmt * 10000 / dayTotal + 0.5) / 100;
            rec.set(QStringLiteral("Ratio"), ratio);
            rec.set(QStringLiteral("KPTypeDscp"),
                    codeDscp(QStringLiteral("KPType"), kpType).value_or(QString()));
            const double freeAmt = matchedSum(freeValues, kpType, itemCode);
            rec.set(QStringLiteral("ItemFreeAmt"), freeAmt);
            if (gFreeAmt2 == QLatin1String("Y"))
                orderAmt += freeAmt;
            rec.set(QStringLiteral("OrderAmt"), orderAmt);
            rec.set(QStringLiteral("Remark"), QString());
            emitRow(tKPTYPESUM, rec);
        }
        return true;
    } catch (...) {
        ErrorLog(QStringLiteral("bmCalcZELData_PackKPType"));
        return false;
    }
}

// ==== other-amount rows =============================================================================

bool PackDOAmt(double& doAmt)
{
    return packOtherAmt({"DO", "bmCalcZELData_PackDOAmt", true},
                        otherAmtSql(QStringLiteral("   AND i.Price < 0 "
                                                   "   AND i.RefKPType <> '' ")),
                        doAmt);
}

bool PackDeduct(double& prePayAmt)
{
    return packOtherAmt({"PP", "bmCalcZELData_PackDeduct", true},
                        otherAmtSql(QStringLiteral("   AND i.Price < 0 "
                                                   "   AND ( i.RefKPType is NULL or i.RefKPType = '' )  "
                                                   "   AND left(i.ItemName, 2) <> '支出' ")),
                        prePayAmt);
}

bool PackNIAmt(double& niAmt)
{
    return packOtherAmt({"NI", "bmCalcZELData_PackNIAmt", false},
                        otherAmtSql(QStringLiteral("   AND i.Price >= 0 "
                                                   "   AND ( i.RefKPType = 'NI' or i.ItemType = 'NI' )  ")),
                        niAmt);
}

bool PackCashOut(double& cashOut)
{
    return packOtherAmt(
        {"CO", "bmCalcZELData_PackCashOut", true},
        QStringLiteral("SELECT c.ShiftID, c.posid , i.ItemName ,sum(i.Amt ) as sumAmt , sum(i.Qty) as sumQty "
                       "  FROM ORDERI i LEFT JOIN OCHECK c "
                       "    ON i.RefCheckNo = c.CheckNo "
                       "  Where c.OPDate = ") +
            opDateSql() +
            QStringLiteral("  AND left(i.ItemName, 2) = '支出' "
                           " Group BY c.ShiftID, c.posid , i.ItemName "
                           " Order By c.ShiftID, c.posid , i.ItemName"),
        cashOut);
}

// ==== time windows and take-out =====================================================================

bool CalcTimeSales(const QVariant& opDate, const QString& timeB, const QString& timeE, double& checkAmt,
                   double& salesNet, double& orderAmt, double& service, double& checkCount, double& custTotal,
                   double& tblCount)
{
    try {
        salesNet = 0;
        const QString w = QStringLiteral(" Where c.OPDate = ") + QuotDate(opDate) +
                          QStringLiteral(" AND c.DelMark <> 'X' AND ") + windowTimeCondition(timeB, timeE);
        RecordsetPtr rs =
            openStore(QStringLiteral("SELECT sum(c.Tax) as SumTax , sum(c.DeductAmt) as SumDeduct , "
                                     " sum(c.CheckAmt) as SumCheckAmt , sum(c.CustTotal) as SumCust , "
                                     " sum(c.Service) as SumService , count(c.CheckNo) as CountCheck "
                                     "  FROM OCHECK c ") +
                      w);
        if (rs->EOF_())
            return false;
        const double tax = num(rs->value(QStringLiteral("SumTax")));
        const double deduct = num(rs->value(QStringLiteral("SumDeduct")));
        const double billAmt = num(rs->value(QStringLiteral("SumCheckAmt")));
        const double billService = num(rs->value(QStringLiteral("SumService")));
        const double billCount = num(rs->value(QStringLiteral("CountCheck")));
        custTotal = num(rs->value(QStringLiteral("SumCust")));

        const QString items =
            QStringLiteral("  FROM ORDERI i LEFT JOIN OCHECK c ON i.RefCheckNo = c.CheckNo ") + w;
        const auto itemSum = [&](const QString& expr, const QString& cond) {
            RecordsetPtr r = openStore(QStringLiteral("SELECT sum(") + expr + QStringLiteral(") as SumAmt ") +
                                       items + cond);
            return r->EOF_() ? 0.0 : num(r->value(QStringLiteral("SumAmt")));
        };
        const double co =
            -itemSum(QStringLiteral("i.Amt"), QStringLiteral(" AND left(i.ItemName, 2) = '支出' "));
        const double pp =
            -itemSum(QStringLiteral("i.Amt"),
                     QStringLiteral(" AND i.Price < 0 AND (i.RefKPType is NULL or i.RefKPType = '' ) "
                                    " AND left(i.ItemName, 2) <> '支出' "));
        const double ni =
            itemSum(QStringLiteral("i.Amt"),
                    QStringLiteral(" AND i.Price > 0 AND ( i.RefKPType = 'NI' or i.ItemType = 'NI' ) "));
        salesNet = billAmt - ni - tax + co + pp + deduct;
        const QString salesCond =
            QStringLiteral(" AND ( i.RefKPType is NULL or i.RefKPType <> 'NI' ) "
                           " AND (i.itemtype is NULL or i.ItemType <> 'NI' ) AND i.Price >= 0 ");
        const double sales = itemSum(QStringLiteral("i.Amt"), salesCond);
        const double freeAmt =
            itemSum(QStringLiteral("i.Qty * i.Price"), salesCond + QStringLiteral(" AND i.Amt = 0 "));
        RecordsetPtr r =
            openStore(QStringLiteral("SELECT count(h.OrderPID) as CountOrder "
                                     "  FROM ORDERH h INNER JOIN OCHECK c ON h.CheckNo = c.CheckNo ") +
                      w);
        const double orders = r->EOF_() ? 0.0 : num(r->value(QStringLiteral("CountOrder")));

        checkAmt = billAmt;
        orderAmt = gFreeAmt2 == QLatin1String("Y") ? sales + freeAmt : sales;
        service = billService;
        checkCount = billCount;
        tblCount = orders;
        return true;
    } catch (...) {
        ErrorLog(QStringLiteral("CalcTimeSales"));
        return false;
    }
}

bool PackRPTTime()
{
    RowScope scope;
    try {
        RecordsetPtr rs =
            openStore(QStringLiteral("SELECT RptTimeName , TimeB , TimeE FROM RPTTIMESET ORDER BY ListNo"));
        if (rs->EOF_())
            return false;
        for (; !rs->EOF_(); rs->MoveNext()) {
            const QString name = txt(rs->value(QStringLiteral("RptTimeName")));
            const QString timeB = txt(rs->value(QStringLiteral("TimeB")));
            const QString timeE = txt(rs->value(QStringLiteral("TimeE")));
            double checkAmt = 0, salesNet = 0, orderAmt = 0, service = 0, checkCount = 0, custTotal = 0,
                   tblCount = 0;
            CalcTimeSales(ctx().opDate, timeB, timeE, checkAmt, salesNet, orderAmt, service, checkCount,
                          custTotal, tblCount);
            PackTakeOut(name, timeB, timeE);
            Record rec = newRPTTIMESUM();
            rec.set(QStringLiteral("OPDate"), ctx().opDate);
            rec.set(QStringLiteral("StoreID"), ctx().storeID);
            rec.set(QStringLiteral("ListNo"), 0.0);
            rec.set(QStringLiteral("RptTimeName"), name);
            rec.set(QStringLiteral("OrderAmt"), orderAmt);
            rec.set(QStringLiteral("Service"), service);
            rec.set(QStringLiteral("SalesNet"), salesNet);
            rec.set(QStringLiteral("CustTotal"), custTotal);
            rec.set(QStringLiteral("TblCount"), tblCount);
            rec.set(QStringLiteral("CheckCount"), checkCount);
            rec.set(QStringLiteral("Remark"), QString());
            emitRow(tRPTTIMESUM, rec);
        }
        return true;
    } catch (...) {
        ErrorLog(QStringLiteral("bmCalcZELData_PackRPTTime"));
        return false;
    }
}

bool PackTakeOut(const QString& rptTimeName, const QString& timeB, const QString& timeE)
{
    RowScope scope;
    try {
        const bool window = !timeB.isEmpty() || !timeE.isEmpty();
        QString sql = QStringLiteral("SELECT ");
        if (!window)
            sql += QStringLiteral("c.POSID , c.ShiftID , ");
        sql += QStringLiteral("count(h.OrderPID) as CountOrder , sum(c.CustTotal) as SumOrderCust , "
                              " sum(c.CheckAmt) as TakeOutAmt "
                              "  FROM ORDERH h LEFT JOIN OCHECK c ON h.CheckNo = c.CheckNo "
                              " Where c.OPDate = ") +
               opDateSql() + QStringLiteral(" AND (h.TblNo = 0 or h.AreaNo >= 90) AND c.BillTime <> '' ");
        if (window)
            sql += QStringLiteral(" AND c.DelMark <> 'X' AND ") + windowTimeCondition(timeB, timeE);
        else
            sql += QStringLiteral(" GROUP BY c.POSID , c.ShiftID ORDER BY c.POSID , c.ShiftID ");
        RecordsetPtr rs = openStore(sql);
        if (rs->EOF_())
            return false;
        for (; !rs->EOF_(); rs->MoveNext()) {
            Record rec = contextRecord(newOTHERSUM());
            rec.set(QStringLiteral("ItemGroup"), QStringLiteral("TO"));
            if (window) {
                rec.set(QStringLiteral("ShiftID"), QString());
                rec.set(QStringLiteral("POSID"), QString());
                rec.set(QStringLiteral("ItemName"), QStringLiteral("外賣-") + rptTimeName);
            } else {
                rec.set(QStringLiteral("ShiftID"), txt(rs->value(QStringLiteral("ShiftID"))));
                rec.set(QStringLiteral("POSID"), txt(rs->value(QStringLiteral("POSID"))));
                rec.set(QStringLiteral("ItemName"), QStringLiteral("外賣"));
            }
            rec.set(QStringLiteral("Qty"), num(rs->value(QStringLiteral("CountOrder"))));
            rec.set(QStringLiteral("Amt"), num(rs->value(QStringLiteral("TakeOutAmt"))));
            rec.set(QStringLiteral("Remark"), txt(rs->value(QStringLiteral("SumOrderCust"))));
            emitRow(tOTHERSUM, rec);
        }
        return true;
    } catch (...) {
        ErrorLog(QStringLiteral("bmCalcZELData_PackTakeOut"));
        return false;
    }
}

// ==== payment and POS summaries =====================================================================

bool PackPayType()
{
    RowScope scope;
    try {
        struct Kind
        {
            QString cond;
            QString sum;
            QString payType;
            int code; // 0: fixed caption
            QString caption;
        };
        QVector<Kind> kinds;
        kinds.append({QStringLiteral("CashAmt <> 0"), QStringLiteral("CashAmt"), QString(), 0,
                      QStringLiteral("現金")});
        for (int n = 1; n <= 4; ++n)
            kinds.append({QStringLiteral("PayAmt%1 <> 0").arg(n), QStringLiteral("PayAmt%1").arg(n),
                          QString::number(n), n, QString()});
        kinds.append({QStringLiteral("payType = 'X'"),
                      QStringLiteral("checkamt - cashamt - payamt1 -payamt2 -payamt3 -payamt4"),
                      QStringLiteral("X"), 0, QStringLiteral("複式付款")});
        kinds.append({QStringLiteral("PayType <> '' AND PayType <> 'X' AND PayType <> '1' AND PayType <> '2' "
                                     " AND PayType <> '3' AND PayType <> '4'"),
                      QStringLiteral("CheckAmt"), QStringLiteral("5"), 5, QString()});
        for (const Kind& k : kinds) {
            RecordsetPtr rs =
                openStore(QStringLiteral("SELECT ShiftID , POSID , count(checkno) as sumQty , sum(") + k.sum +
                          QStringLiteral(") as sumAmt FROM OCHECK Where OPDate = ") + opDateSql() +
                          QStringLiteral(" AND BillTime <> '' AND ") + k.cond +
                          QStringLiteral(" Group by ShiftID , POSID Order by ShiftID , POSID"));
            for (; !rs->EOF_(); rs->MoveNext()) {
                Record rec = contextRecord(newPAYSUM());
                rec.set(QStringLiteral("ShiftID"), txt(rs->value(QStringLiteral("ShiftID"))));
                rec.set(QStringLiteral("POSID"), txt(rs->value(QStringLiteral("POSID"))));
                rec.set(QStringLiteral("PayType"), k.payType);
                QString caption = k.caption;
                if (k.code > 0)
                    caption = codeDscp(QStringLiteral("PayType"), QString::number(k.code))
                                  .value_or(QStringLiteral("付款方式") + QString::number(k.code));
                rec.set(QStringLiteral("PayCap"), caption);
                rec.set(QStringLiteral("PayCount"), num(rs->value(QStringLiteral("sumQty"))));
                rec.set(QStringLiteral("PayAmt"), num(rs->value(QStringLiteral("sumAmt"))));
                rec.set(QStringLiteral("Remark"), QString());
                emitRow(tPAYSUM, rec);
            }
        }
        return true;
    } catch (...) {
        ErrorLog(QStringLiteral("bmCalcZELData_PackPayType"));
        return false;
    }
}

bool PackPOS()
{
    RowScope scope;
    try {
        const QString d = opDateSql();
        RecordsetPtr groups =
            openStore(QStringLiteral("SELECT ShiftID , POSID , sum(Service) as CheckService , "
                                     " sum(CustTotal) as CheckCustTotal , sum(Discount) as SumDiscount , "
                                     " sum(PayAmt3) as SumPayAmt3 FROM OCHECK Where OPDate = ") +
                      d + QStringLiteral(" Group by ShiftID ,POSID Order by ShiftID ,POSID"));
        if (groups->EOF_())
            return false;
        // The item and order figures of every shift and POS, each in one grouped query.
        const QString items = QStringLiteral("  FROM ORDERI i Left Join OCHECK c on i.RefCheckNo = c.CheckNo "
                                             " Where c.OPDate = ") +
                              d + QStringLiteral(" AND c.BillTime <> '' AND i.RefCheckNo <> '' ");
        const QString by = QStringLiteral(" GROUP BY c.ShiftID , c.POSID ");
        const auto grouped = [&](const QString& select, const QString& rest) {
            return readKeyedSums(QStringLiteral("SELECT c.ShiftID , c.POSID , ") + select + rest + by,
                                 QStringLiteral("ShiftID"), QStringLiteral("POSID"),
                                 QStringLiteral("SumValue"));
        };
        const QVector<KeyedSum> sales = grouped(
            QStringLiteral("sum(i.Amt) as SumValue "),
            items + QStringLiteral(" AND ( i.RefKPType is NULL or i.RefKPType <> 'NI' ) "
                                   " AND (i.itemtype is NULL or i.ItemType <> 'NI' ) AND i.Price >= 0 "));
        const QVector<KeyedSum> doAmt =
            grouped(QStringLiteral("sum(i.Amt) as SumValue "),
                    items + QStringLiteral(" AND i.Price < 0 AND i.RefKPType <> '' "));
        const QVector<KeyedSum> freeAmt =
            grouped(QStringLiteral("sum(i.Qty * i.Price) as SumValue "),
                    items + QStringLiteral(" AND ( i.RefKPType is NULL or i.RefKPType <> 'NI' ) "
                                           " AND i.ItemType <> 'NI' AND i.Amt = 0 AND i.Price > 0 "));
        const QVector<KeyedSum> orders = grouped(
            QStringLiteral("count(h.OrderPID) as SumValue "),
            QStringLiteral("  FROM ORDERH h Left Join OCHECK c on h.CheckNo = c.CheckNo Where c.OPDate = ") +
                d + QStringLiteral(" AND c.BillTime <> '' AND h.CheckNo <> '' "));
        for (; !groups->EOF_(); groups->MoveNext()) {
            const QString shift = txt(groups->value(QStringLiteral("ShiftID")));
            const QString pos = txt(groups->value(QStringLiteral("POSID")));
            const double service = num(groups->value(QStringLiteral("CheckService")));
            const double discount = num(groups->value(QStringLiteral("SumDiscount")));
            const double payAmt3 = num(groups->value(QStringLiteral("SumPayAmt3")));
            double orderAmt = matchedSum(sales, shift, pos);
            const double doValue = -matchedSum(doAmt, shift, pos);
            double salesNet = orderAmt + service - doValue - discount;
            const double freeValue = matchedSum(freeAmt, shift, pos);
            if (gFreeAmt2 == QLatin1String("Y"))
                orderAmt += freeValue;
            if (gPayType3NI == QLatin1String("Y"))
                salesNet -= payAmt3;
            Record rec = contextRecord(newPOSSUM());
            rec.set(QStringLiteral("ShiftID"), shift);
            rec.set(QStringLiteral("POSID"), pos);
            rec.set(QStringLiteral("OrderAmt"), orderAmt);
            rec.set(QStringLiteral("Service"), service);
            rec.set(QStringLiteral("SalesNet"), salesNet);
            rec.set(QStringLiteral("CustTotal"), num(groups->value(QStringLiteral("CheckCustTotal"))));
            rec.set(QStringLiteral("TblCount"), matchedSum(orders, shift, pos));
            rec.set(QStringLiteral("Remark"), QString());
            emitRow(tPOSSUM, rec);
        }
        return true;
    } catch (...) {
        ErrorLog(QStringLiteral("bmCalcZELData_PackPOS"));
        return false;
    }
}

} // namespace zel
