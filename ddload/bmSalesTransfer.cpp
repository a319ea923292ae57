// The transfer of a loaded store-day into the customer's sales database.
#include "ddload/bmSalesTransfer.h"

#include "foundation/Globals.h"
#include "foundation/Record.h"
#include "foundation/RecordSql.h"
#include "foundation/SqlLiteral.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "hqdata/RecordWriter.h"
#include "hqdata/bmZELIO.h"
#include "hqdata/fdSalesDetail.h"
#include "hqdata/fdZEL.h"
#include "platform/AdoConnection.h"
#include "platform/Error.h"
#include "platform/WinPath.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QSet>
#include <optional>

namespace zel {

namespace {

const QString kSep = QStringLiteral("\\");
const QString kProc = QStringLiteral("fmLoadDDFile_ExportToVOLM");
constexpr int kBatchRows = 200;  // SalesDetail rows per insert
constexpr int kInListSize = 500; // keys per look-up query

// Errors while writing the log entry are ignored, so a failing log cannot stop or undo a transfer.
void audit(const QString& text)
{
    runStep(OnError::Ignore, QString(),
            [&] { WriteAPLog(QStringLiteral("ZEL"), QStringLiteral("AutoDD"), text); });
}

// Null counts as 0. The sums rely on this, since SQL sum() over no rows gives NULL and not 0.
double num(const QVariant& v)
{
    return v.isNull() ? 0.0 : Val(valueText(v));
}

QString numText(const QVariant& v)
{
    return vbNumberText(num(v));
}

// Null and empty text become the same here, so code that must tell them apart tests the QVariant
// before calling this.
QString text(const QVariant& v)
{
    return v.isNull() ? QString() : valueText(v);
}

// A text literal of the value exactly as it is (no trimming), for key lists.
QString exactLiteral(const QString& s)
{
    // Quotes are doubled, so O'Neil becomes 'O''Neil' and stays one literal.
    return QLatin1Char('\'') + QString(s).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

// The inverse of EncodePwd: four hex digits per character (low byte first), then the cipher.
QString decodePwd(const QString& encoded)
{
    // A length that is a multiple of four guarantees that both two-digit reads in the loop find
    // their digits.
    if (encoded.size() % 4 != 0)
        throw Error(QStringLiteral("The password of SalesCNT is not in its enciphered form"));
    QString xored;
    for (qsizetype i = 0; i < encoded.size(); i += 4) {
        bool okLo = false, okHi = false;
        const ushort lo = encoded.mid(i, 2).toUShort(&okLo, 16);
        const ushort hi = encoded.mid(i + 2, 2).toUShort(&okHi, 16);
        if (!okLo || !okHi)
            throw Error(QStringLiteral("The password of SalesCNT is not in its enciphered form"));
        // The second pair is the high byte: "4100" gives lo 0x41 and hi 0x00, hence the character
        // 0x0041, and "0041" would give 0x4100.
        xored += QChar(ushort(lo | (hi << 8)));
    }
    return Encrypt(xored, CipherKey());
}

// Runs a query and gives the first row's values (all null when there is none).
QVector<QVariant> firstRow(Connection& cnn, const QString& sql)
{
    // The statement is stored before it runs, so gSQL holds the failing text when OpenRecordset
    // throws.
    gSQL = sql;
    RecordsetPtr rs = cnn.OpenRecordset(sql);
    // Sized by the field count even without a row, so callers can read any selected column and get
    // null, which num() turns into 0.
    QVector<QVariant> row(rs->FieldCount());
    if (!rs->EOF_())
        for (int i = 0; i < rs->FieldCount(); ++i)
            row[i] = rs->value(i);
    return row;
}

void execute(Connection& cnn, const QString& sql, qint64* affected = nullptr)
{
    gSQL = sql;
    cnn.Execute(sql, affected);
}

// Restores the dialect values of gCnn when the transfer ends, however it ends.
struct DialectRestore
{
    // Runs during stack unwinding too, hence the runStep: an exception leaving a destructor at
    // that time would end the program.
    ~DialectRestore()
    {
        runStep(OnError::Ignore, QString(), [] { SetDBType(gCnn); });
    }
};

// One INVOICE row of a bill. A bill may have several, and Transfer::run takes the first valid one
// in RNo order.
struct Invoice
{
    QString invNo;
    QVariant invAmt;
    // Not voided as the look-up statement compares: a mark other than "X" (a NULL mark is not).
    bool valid = false;
    QVariant fileDate;
};

// What a menu row adds to an item: its list price, stored as OriginalPrice, and its item code,
// which replaces the item's own code unless it is empty.
struct MenuMatch
{
    QVariant price1;
    QString itemCode;
};

// The menu look-up key: the type number as a whole number and the item name as the look-up
// statement compares it (blanks around it removed).
QString menuKey(const QVariant& typeNo, const QString& itemName)
{
    // The unit separator keeps number and name apart, so type 1 with the name "2A" cannot collide
    // with type 12 and the name "A". findMenuItems builds its keys in the same layout; change both
    // together.
    return QString::number(qlonglong(num(typeNo))) + QLatin1Char('\x1f') + itemName.trimmed();
}

// The keys as lists of text literals for "in (...)", kInListSize keys at a time.
QStringList inLists(const QSet<QString>& keys)
{
    // An empty set gives no list at all, so the callers' loops run no query and an invalid "in ()"
    // never arises. With 1200 keys there are three lists, of 500, 500 and 200.
    const QStringList list(keys.begin(), keys.end());
    QStringList out;
    for (qsizetype i = 0; i < list.size(); i += kInListSize) {
        QStringList literals;
        for (const QString& k : list.mid(i, kInListSize))
            literals << exactLiteral(k);
        out << literals.join(QLatin1Char(','));
    }
    return out;
}

// Finds the menu items of the keys on a connection; the first row of each key counts.
void findMenuItems(Connection& cnn, const QSet<QString>& names, QHash<QString, MenuMatch>& found)
{
    for (const QString& inList : inLists(names)) {
        // Selects by name alone, so rows of other types with the same name come back as well; the
        // type number in the key separates them. The order by RNo makes "first row" mean the
        // lowest RNo.
        gSQL = QStringLiteral("Select TypeNo, ItemName, Price1, ItemCode from MENUITEM where ItemName in (") +
               inList + QStringLiteral(") order by RNo");
        RecordsetPtr rs = cnn.OpenRecordset(gSQL);
        for (; !rs->EOF_(); rs->MoveNext()) {
            const QString key =
                QString::number(qlonglong(num(rs->value(0)))) + QLatin1Char('\x1f') + text(rs->value(1));
            if (!found.contains(key))
                found.insert(key, MenuMatch{rs->value(2), text(rs->value(3))});
        }
    }
}

// Writes SalesDetail rows in multi-row inserts inside the open transaction, each batch under a
// savepoint; a batch that fails is written again row by row through ADD_SalesDetail, so only
// the rows that cannot be stored are missing (each logged by the writer). Counts the rows
// written and keeps the first and last identity.
class DetailWriter
{
public:
    // Shares the connection with the caller, who opens and commits the transaction. The class has
    // no flushing destructor, so flush() must be called before the commit or the last rows are
    // lost.
    explicit DetailWriter(ConnectionPtr cnn) : m_cnn(std::move(cnn)) {}

    void add(Record rec)
    {
        m_pending.push_back(std::move(rec));
        if (m_pending.size() >= kBatchRows)
            flush();
    }

    void flush()
    {
        if (m_pending.empty())
            return;
        std::vector<Record> batch;
        // The swap empties the pending list before anything is written, so rows of this batch
        // cannot be sent again by a later flush, whatever happens below.
        batch.swap(m_pending);
        // writeBatch has undone its own insert when it returns false, so writing the same records
        // singly does not store a row twice. RNo is read from the record after ADD_SalesDetail has
        // returned true.
        if (!writeBatch(batch))
            for (Record& rec : batch)
                if (ADD_SalesDetail(rec, m_cnn))
                    noteRow(rec.value(QStringLiteral("RNo")).toLongLong());
    }

    qint64 written() const { return m_written; }
    std::optional<qint64> firstRNo() const { return m_first; }
    qint64 lastRNo() const { return m_last; }

private:
    // Called once per stored row, in writing order. An optional holds the first identity, so "no
    // row yet" needs no special number; m_last simply stays 0 until a row is stored.
    void noteRow(qint64 rno)
    {
        ++m_written;
        if (!m_first) {
            m_first = rno;
            WriteLog(QStringLiteral("MinRNo=") + QString::number(rno));
        }
        m_last = rno;
    }

    // Joins the single-row statements into one. "INSERT INTO SalesDetail ( a, b ) VALUES ( 1, 2 )"
    // and a second row with 3 and 4 become "INSERT INTO SalesDetail ( a, b ) VALUES ( 1, 2 ), ( 3,
    // 4 )". Only the first statement's column list is kept, so all rows must have the same columns
    // in the same order.
    bool writeBatch(std::vector<Record>& batch)
    {
        static const QString kValues = QStringLiteral(" ) VALUES ( ");
        QString sql;
        for (Record& rec : batch) {
            // The writer's own insert text, so the columns and literals are the writer's.
            const QString one =
                hqwriter::insertSql(QStringLiteral("INSERT INTO SalesDetail ( "), salesDetailColumns(), rec);
            // The first match is the real separator: the column list comes before it, and a text
            // value that happens to contain the same words can only come later.
            const qsizetype at = one.indexOf(kValues);
            if (sql.isEmpty())
                sql = one.left(at) + QStringLiteral(" ) VALUES ");
            else
                sql += QStringLiteral(", ");
            sql += QStringLiteral("( ") + one.mid(at + kValues.size());
        }
        Connection& cnn = *m_cnn;
        const QString sp = QStringLiteral("sales_detail_batch");
        // PostgreSQL refuses further statements in a transaction after an error until it is rolled
        // back to a savepoint. Without this one, a single bad row would make the row-by-row retry
        // fail and cost the whole store-day.
        cnn.Savepoint(sp);
        try {
            QList<qint64> ids;
            if (cnn.kind() == DbKind::PostgreSQL) {
                // PostgreSQL hands back the identities with the insert itself, so the statement is
                // opened as a recordset and not executed.
                gSQL = sql + QStringLiteral(" RETURNING RNo");
                RecordsetPtr rs = cnn.OpenRecordset(gSQL);
                for (; !rs->EOF_(); rs->MoveNext())
                    ids << rs->value(0).toLongLong();
            } else {
                qint64 affected = 0;
                execute(cnn, sql, &affected);
                // Here only the last identity is available, and the others are counted back from
                // it: 3 rows affected and a last identity of 57 give 55, 56 and 57. This relies on
                // one insert numbering its rows without gaps.
                const qint64 last = hqwriter::lastIdentity(cnn).toLongLong();
                for (qint64 i = affected - 1; i >= 0; --i)
                    ids << last - i;
            }
            cnn.ReleaseSavepoint(sp);
            // Bounded by both lists, so a differing number of identities cannot run past the end
            // of the batch.
            for (int i = 0; i < int(ids.size()) && i < int(batch.size()); ++i) {
                batch[i].set(QStringLiteral("RNo"), ids.at(i));
                noteRow(ids.at(i));
            }
            return true;
        } catch (...) {
            ErrorLog(QStringLiteral("ADD_SalesDetail"));
            // Rolling back to a savepoint leaves the savepoint in place, so it is released as well
            // before the same name is used for the next batch.
            runStep(OnError::Ignore, QString(), [&] {
                cnn.RollbackToSavepoint(sp);
                cnn.ReleaseSavepoint(sp);
            });
            return false;
        }
    }

    // The columns of the SalesDetail record in its order (RNo and FileDate are the writer's):
    // the operating date a date, the quantities and amounts numbers, the rest texts.
    static hqwriter::Columns salesDetailColumns()
    {
        // The columns below are built from constData() pointers into these byte arrays, so the
        // list is static and must not change once it is filled.
        static const std::vector<QByteArray> names = [] {
            std::vector<QByteArray> n;
            const Record rec = newSalesDetail();
            for (int i = 0; i < rec.FieldCount(); ++i) {
                const QString name = rec.fieldName(i);
                if (name != QLatin1String("RNo") && name != QLatin1String("FileDate"))
                    n.push_back(name.toLatin1());
            }
            return n;
        }();
        static const std::vector<hqwriter::Column> columns = [] {
            // A new numeric field of the SalesDetail record has to be named here, otherwise it is
            // written as a text literal.
            static const QSet<QString> numbers{QStringLiteral("Qty"), QStringLiteral("Price"),
                                               QStringLiteral("OriginalPrice"), QStringLiteral("Amt")};
            std::vector<hqwriter::Column> c;
            for (const QByteArray& n : names) {
                const QString name = QString::fromLatin1(n);
                c.push_back({n.constData(), name == QLatin1String("OPDate") ? hqwriter::Kind::Date
                                            : numbers.contains(name)        ? hqwriter::Kind::Number
                                                                            : hqwriter::Kind::Text});
            }
            return c;
        }();
        return columns;
    }

    ConnectionPtr m_cnn;
    std::vector<Record> m_pending;
    qint64 m_written = 0;
    std::optional<qint64> m_first;
    qint64 m_last = 0;
};

// One store-day on its way to the sales database. `dayLog` starts empty and is filled by run(), so
// dayLine() may be used only after run() has set the path.
struct Transfer
{
    QString storeID;
    QString opDate;
    QString dayLog;

    void dayLine(const QString& line) const { WriteLog(line, dayLog); }

    void run(const QString& exchangeDir);
};

// First writes the day's totals, then loads bills, invoices, items, menu and customer marks into
// memory, and finally walks the bills to write detail rows. The writes to the sales database share
// one transaction. QuotDate, QuotStr and gNowSQL follow the dialect set last, so SetDBType is
// switched whenever the target connection changes.
void Transfer::run(const QString& exchangeDir)
{
    // The day log of this transfer only.
    const QString logDir = AddSep(exchangeDir, kSep) + QStringLiteral("..\\LOG");
    // Creating the log folder may fail without stopping the transfer. With an exchange folder
    // C:\Data\Down the logs go to C:\Data\LOG.
    runStep(OnError::Ignore, QString(), [&] {
        if (!DirExists(logDir))
            MakeDirs(logDir);
    });
    const QDateTime day = toDateValue(opDate);
    if (!day.isValid())
        throw Error(QStringLiteral("Type mismatch: ") + opDate, 13);
    // The store ID names the day log; it must not lead out of the folder.
    if (storeID.contains(QLatin1Char('/')) || storeID.contains(QLatin1Char('\\')) ||
        storeID.contains(QStringLiteral("..")))
        throw Error(QStringLiteral("Store ID unfit for a file name: ") + storeID);
    // Store A01 on 5 March 2024 gives Log_20240305_A01.txt.
    dayLog =
        resolvePath(AddSep(logDir, kSep) + QStringLiteral("Log_") + day.toString(QStringLiteral("yyyyMMdd")) +
                    QStringLiteral("_") + storeID + QStringLiteral(".txt"));
    runStep(OnError::Ignore, QString(), [&] { QFile::remove(dayLog); });

    // The first three characters group outlets: "A01" and "A01BISTRO" share the key "A01", and
    // only the second is a bistro. The comparison ignores case but needs exactly that word from
    // the fourth character on.
    const QString storeKey = storeID.left(3);
    const bool bistro = storeID.mid(3).toUpper() == QLatin1String("BISTRO");

    QString connStr;
    getParamValue(QStringLiteral("SalesCNT"), connStr);
    // No connection string means nothing to transfer to. This is only noted in the log, and the
    // caller gets no error.
    if (connStr.trimmed().isEmpty()) {
        audit(QStringLiteral("未設定銷售資料庫的參數"));
        return;
    }
    ConnectionPtr sales;
    QString plain;
    // The || stops at a failed decoding, so no connection is attempted with an empty string.
    if (!runStep(OnError::Log, kProc, [&] { plain = salesConnectionString(connStr); }) ||
        !ConnectADO(plain, sales)) {
        audit(QStringLiteral("未能連結銷售資料庫"));
        return;
    }
    DialectRestore restore;
    // Declared after `sales` and `restore`, so it is destroyed first: an open transaction is
    // rolled back and the connection closed, and only then is the headquarters dialect set again.
    // This is what undoes a half-written store-day when anything below throws.
    struct CloseSales
    {
        ConnectionPtr& c;
        ~CloseSales()
        {
            runStep(OnError::Ignore, QString(), [&] {
                if (c && c->transactionDepth() > 0)
                    c->RollbackTrans();
                c->Close();
            });
        }
    } closeSales{sales};

    if (!gStoreCnn || !gCnn)
        throw Error(QStringLiteral("No store or main connection"));
    Connection& store = *gStoreCnn;
    Connection& hq = *gCnn;

    // The store-day's figures, in the headquarters dialect.
    const QString d = QuotDate(opDate);
    const QVector<QVariant> inv =
        firstRow(store, QStringLiteral("Select count(*), sum(InvAmt) from INVOICE where OPDate = ") + d +
                            QStringLiteral(" and DelMark <> 'X'"));
    const double invoiceCount = num(inv.value(0));
    const double invoiceAmount = num(inv.value(1));
    const double swBills = num(firstRow(store, QStringLiteral("Select count(distinct RefCheckNo) from ORDERI "
                                                              "where OPDate = ") +
                                                   d + QStringLiteral(" and RefKPType = 'SW'"))
                                   .value(0));
    const double outletAmount =
        num(firstRow(store,
                     QStringLiteral("Select sum(Amt) from ORDERI where OPDate = ") + d +
                         QStringLiteral(" and (RefKPType is null or (RefKPType <> 'SW' and RefKPType <> 'NI'"
                                        " and ItemType <> 'IA'))"))
                .value(0));
    // The SW figures and the outlet figures split the invoice totals. With 10 invoices over 5000,
    // outlet items of 4200 and 3 distinct SW bills, the SW amount is 800 and the outlet has 7
    // customers.
    const double swAmount = invoiceAmount - outletAmount;
    const double outletCustomers = invoiceCount - swBills;

    // The outlet row, the store key's total and the removal of the outlet's earlier items, all
    // in the one transaction of this store-day.
    sales->BeginTrans();
    SetDBType(sales);
    const QString sd = QuotDate(opDate);
    // Deleting before inserting lets the same store-day be transferred again: the new row replaces
    // the old one.
    execute(*sales, QStringLiteral("Delete from StoreSales where StoreID = ") + QuotStr(storeID) +
                        QStringLiteral(" and OPDate = ") + sd);
    const QString n0 = vbNumberText(0);
    // The outlet's amount and customer count go into either the Resta/Reata columns or the Bistro
    // columns, with 0 in the other pair. The SW columns are filled in both cases.
    execute(*sales,
            QStringLiteral("Insert into StoreSales (Store, StoreID, OPDate, RestaAmt, BistroAmt, SWAmt, "
                           "ReataCustCount, SWCustCount, BistroCustCount, FileDate) values (") +
                QuotStr(storeKey) + QStringLiteral(", ") + QuotStr(storeID) + QStringLiteral(", ") + sd +
                QStringLiteral(", ") + (bistro ? n0 : vbNumberText(outletAmount)) + QStringLiteral(", ") +
                (bistro ? vbNumberText(outletAmount) : n0) + QStringLiteral(", ") + vbNumberText(swAmount) +
                QStringLiteral(", ") + (bistro ? n0 : vbNumberText(outletCustomers)) + QStringLiteral(", ") +
                vbNumberText(swBills) + QStringLiteral(", ") + (bistro ? vbNumberText(outletCustomers) : n0) +
                QStringLiteral(", ") + gNowSQL + QStringLiteral(")"));
    const QString keyDay =
        QStringLiteral(" where Store = ") + QuotStr(storeKey) + QStringLiteral(" and OPDate = ") + sd;
    // Runs on the same connection as the insert, so the sums include the new, still uncommitted
    // row along with the rows of other outlets under this key.
    const QVector<QVariant> sums = firstRow(
        *sales, QStringLiteral("Select sum(RestaAmt), sum(BistroAmt), sum(SWAmt), sum(ReataCustCount), "
                               "sum(SWCustCount), sum(BistroCustCount) from StoreSales") +
                    keyDay);
    // The key's total is rebuilt from all its StoreSales rows and not adjusted by a difference, so
    // repeated transfers do not add up.
    execute(*sales, QStringLiteral("Delete from SalesTotal") + keyDay);
    QString totals;
    // Each of the six values brings its own trailing comma, which is why gNowSQL can follow
    // directly. Their order must match the column list of the insert.
    for (int i = 0; i < 6; ++i)
        totals += numText(sums.value(i)) + QStringLiteral(", ");
    execute(*sales, QStringLiteral(
                        "Insert into SalesTotal (Store, OPDate, RestaAmt, BistroAmt, SWAmt, ReataCustCount, "
                        "SWCustCount, BistroCustCount, FileDate) values (") +
                        QuotStr(storeKey) + QStringLiteral(", ") + sd + QStringLiteral(", ") + totals +
                        gNowSQL + QStringLiteral(")"));
    // Finds this outlet's earlier rows through Remark, which the detail loop below fills with the
    // store ID. Both places must use the same value, or a repeated transfer would double the rows.
    execute(*sales, QStringLiteral("Delete from SalesDetail where OPDate = ") + sd +
                        QStringLiteral(" and Remark = ") + QuotStr(storeID));
    SetDBType(gCnn);

    WriteLog(QStringLiteral("開始轉入明細資料"));
    const qint64 billCount =
        qint64(num(firstRow(store, QStringLiteral("Select count(*) from OCHECK where OPDate = ") + d +
                                       QStringLiteral(" and DelMark <> 'X'"))
                       .value(0)));
    WriteLog(QStringLiteral("開始轉入帳單筆數:") + QString::number(billCount));

    struct Bill
    {
        QString checkNo;
        QVariant vipNo;
        QString delMark;
        QVariant checkAmt;
    };
    QVector<Bill> bills;
    {
        // Voided bills are read too, because one whose invoice is still valid has to be reported.
        gSQL = QStringLiteral("Select CheckNo, VIPNo, DelMark, CheckAmt from OCHECK where OPDate = ") + d +
               QStringLiteral(" order by CheckNo");
        RecordsetPtr rs = store.OpenRecordset(gSQL);
        for (; !rs->EOF_(); rs->MoveNext())
            bills.push_back({text(rs->value(0)), rs->value(1), text(rs->value(2)), rs->value(3)});
    }
    // A day without bills is still committed, so the StoreSales row, the new total and the removal
    // of earlier detail rows take effect.
    if (bills.isEmpty()) {
        WriteLog(QStringLiteral("沒有可以轉入的帳單"));
        sales->CommitTrans();
        return;
    }
    // An incomplete load only puts a warning into the day log; the transfer goes on with what is
    // there.
    if (!CheckTxnData(gStoreCnn, opDate))
        dayLine(QStringLiteral("!!未完整轉入交易檔案!!"));

    // The invoices of the day's bills (by bill number, any date), the items of the day, the
    // menu items and customer marks they refer to: one query each.
    QHash<QString, QVector<Invoice>> invoices;
    {
        // Ordered by RNo, so each bill's list keeps that order and its first entry is the one with
        // the lowest RNo.
        gSQL =
            QStringLiteral("Select CheckNo, InvNO, InvAmt, DelMark, FileDate from INVOICE where CheckNo in "
                           "(Select CheckNo from OCHECK where OPDate = ") +
            d + QStringLiteral(") order by RNo");
        RecordsetPtr rs = store.OpenRecordset(gSQL);
        for (; !rs->EOF_(); rs->MoveNext())
            invoices[text(rs->value(0))].push_back(
                {text(rs->value(1)), rs->value(2),
                 !rs->value(3).isNull() && text(rs->value(3)) != QLatin1String("X"), rs->value(4)});
    }
    struct Item
    {
        // Kept as QVariant because a null item name means "no menu look-up", which an empty text
        // would not show.
        QVariant typeNo, itemName, itemCode, price, qty, amt, posID, kpType, itemType;
    };
    QHash<QString, QVector<Item>> items;
    QSet<QString> itemNames;
    {
        // Lines with a negative price or a zero quantity are left out, as are those where either
        // is NULL, since the comparison then does not hold. The outlet amount above has no such
        // filter.
        gSQL = QStringLiteral(
                   "Select RefCheckNo, TypeNo, ItemName, ItemCode, Price, Qty, Amt, POSID, RefKPType, "
                   "ItemType from ORDERI where OPDate = ") +
               d + QStringLiteral(" and Price >= 0 and Qty <> 0 order by RNo");
        RecordsetPtr rs = store.OpenRecordset(gSQL);
        for (; !rs->EOF_(); rs->MoveNext()) {
            Item it{rs->value(1), rs->value(2), rs->value(3), rs->value(4), rs->value(5),
                    rs->value(6), rs->value(7), rs->value(8), rs->value(9)};
            if (!it.itemName.isNull())
                itemNames.insert(text(it.itemName).trimmed());
            items[text(rs->value(0))].push_back(it);
        }
    }
    QHash<QString, MenuMatch> menu;
    findMenuItems(hq, itemNames, menu);
    {
        // Items that the headquarters menu lacks are looked up in the store's menu.
        QSet<QString> missing;
        for (const QVector<Item>& list : std::as_const(items))
            for (const Item& it : list)
                if (!it.itemName.isNull() && !menu.contains(menuKey(it.typeNo, text(it.itemName))))
                    missing.insert(text(it.itemName).trimmed());
        if (!missing.isEmpty()) {
            // Collected apart and merged only where a key is absent. The store query goes by name
            // alone and can return types that headquarters already has, and the headquarters entry
            // must win.
            QHash<QString, MenuMatch> storeMenu;
            findMenuItems(store, missing, storeMenu);
            for (auto it = storeMenu.cbegin(); it != storeMenu.cend(); ++it)
                if (!menu.contains(it.key()))
                    menu.insert(it.key(), it.value());
        }
    }
    QHash<QString, QString> custMarks;
    {
        QSet<QString> vips;
        for (const Bill& b : std::as_const(bills))
            if (!b.vipNo.isNull())
                vips.insert(text(b.vipNo));
        for (const QString& inList : inLists(vips)) {
            gSQL = QStringLiteral("Select CustNo, CustMark from CUST where CustNo in (") + inList +
                   QStringLiteral(") order by RNo");
            RecordsetPtr rs = hq.OpenRecordset(gSQL);
            // The first row per customer number counts. A customer who is not found ends up with
            // an empty mark on the detail rows.
            for (; !rs->EOF_(); rs->MoveNext())
                if (!custMarks.contains(text(rs->value(0))))
                    custMarks.insert(text(rs->value(0)), text(rs->value(1)));
        }
    }

    // The bills in order, their items as SalesDetail rows.
    SetDBType(sales);
    DetailWriter writer(sales);
    qint64 transferredBills = 0;
    qint64 readItems = 0;
    for (const Bill& bill : std::as_const(bills)) {
        const QString custNo = text(bill.vipNo);
        const QString custMark = custMarks.value(custNo);
        const QVector<Invoice> billInvoices = invoices.value(bill.checkNo);
        // Points into billInvoices, the local copy for this bill, and so may be used only within
        // this pass of the loop.
        const Invoice* valid = nullptr;
        for (const Invoice& i : billInvoices)
            if (i.valid) {
                valid = &i;
                break;
            }
        QString invNo, invDate, invTime;
        // Items of a voided bill are never transferred. The bill leaves a line in the day log only
        // if one of its invoices is still valid.
        if (bill.delMark == QLatin1String("X")) {
            if (valid)
                dayLine(QStringLiteral("發票未作癈,帳單號碼:") + bill.checkNo + QStringLiteral(",發票金額:") +
                        numText(valid->invAmt) + QStringLiteral(",發票號碼:") + valid->invNo);
            continue;
        }
        // A bill without a valid invoice still has its items transferred, with empty invoice
        // number, date and time. The message tells "no invoice at all" from "none valid" and is
        // logged only for a bill amount other than 0.
        if (!valid) {
            QString msg = billInvoices.isEmpty() ? QStringLiteral("未開發票") : QStringLiteral("發票作廢");
            msg += QStringLiteral(",帳單號碼:") + bill.checkNo + QStringLiteral(",帳單金額:") +
                   numText(bill.checkAmt);
            if (!billInvoices.isEmpty() && !billInvoices.first().invNo.isEmpty())
                msg += QStringLiteral(",發票號碼:") + billInvoices.first().invNo;
            if (num(bill.checkAmt) != 0)
                dayLine(msg);
        } else {
            invNo = valid->invNo;
            // An invoice date that cannot be read leaves date and time empty but keeps the invoice
            // number.
            const QDateTime at = toDateValue(valid->fileDate);
            if (at.isValid()) {
                invDate = at.toString(QStringLiteral("yyyyMMdd"));
                invTime = at.toString(QStringLiteral("HHmmss"));
            }
        }
        const QVector<Item> billItems = items.value(bill.checkNo);
        // Bills without a single item to transfer are not counted, although billCount includes
        // them when they are not voided.
        if (!billItems.isEmpty())
            ++transferredBills;
        for (const Item& it : billItems) {
            ++readItems;
            const QString itemName = text(it.itemName);
            QString itemCode = text(it.itemCode);
            // The price charged stands in for the original price when the menu has no entry for
            // the item.
            QVariant originalPrice = it.price;
            if (!it.itemName.isNull()) {
                const auto m = menu.constFind(menuKey(it.typeNo, itemName));
                if (m != menu.cend()) {
                    originalPrice = m->price1;
                    if (!m->itemCode.isEmpty())
                        itemCode = m->itemCode;
                }
            }
            const QString itemType = text(it.itemType);
            const QString kpType = text(it.kpType);
            // Lists items that have no code from either the order or the menu, limited to two KP
            // types and without item type S1. This is a note only; the row is written all the
            // same.
            if (itemCode.isEmpty() && itemType != QLatin1String("S1") &&
                (kpType == QLatin1String("MH") || kpType == QLatin1String("SW")))
                dayLine(invNo + QLatin1Char(',') + itemName + QLatin1Char(',') + numText(it.qty) +
                        QLatin1Char(',') + itemType + QLatin1Char(',') + kpType);
            // The last two characters, so "P07" becomes "07" and, with store key A01, StorePOS
            // becomes "A0107".
            const QString posID = text(it.posID).right(2);
            Record rec = newSalesDetail();
            // A placeholder: the database assigns the number, which the writer then puts into the
            // record of a batch.
            rec.set(QStringLiteral("RNo"), 0);
            rec.set(QStringLiteral("OPDate"), opDate);
            rec.set(QStringLiteral("Store"), storeKey);
            rec.set(QStringLiteral("POSID"), posID);
            rec.set(QStringLiteral("StorePOS"), storeKey + posID);
            rec.set(QStringLiteral("ItemCode"), itemCode);
            rec.set(QStringLiteral("ItemName"), itemName);
            rec.set(QStringLiteral("ItemType"), itemType);
            rec.set(QStringLiteral("Qty"), num(it.qty));
            rec.set(QStringLiteral("Price"), num(it.price));
            rec.set(QStringLiteral("Amt"), num(it.amt));
            rec.set(QStringLiteral("OriginalPrice"), num(originalPrice));
            rec.set(QStringLiteral("InvNo"), invNo);
            rec.set(QStringLiteral("InvDate"), invDate);
            rec.set(QStringLiteral("InvTime"), invTime);
            // An invoice filed on 5 March 2024 at 14:07:09 gives "20240305140709" here and "2024"
            // as InvYear.
            rec.set(QStringLiteral("InvDateTime"), invDate + invTime);
            rec.set(QStringLiteral("InvYear"), invDate.left(4));
            rec.set(QStringLiteral("CustNo"), custNo);
            rec.set(QStringLiteral("CustMark"), custMark);
            rec.set(QStringLiteral("KPType"), kpType);
            rec.set(QStringLiteral("Remark"), storeID);
            writer.add(std::move(rec));
        }
    }
    // Sends the rest that did not fill a batch: of 450 rows, add() has sent two batches of 200 and
    // the last 50 go here. It must come before the commit.
    writer.flush();
    sales->CommitTrans();
    SetDBType(gCnn);

    const QString head = storeID + QStringLiteral("-") + opDate;
    // Any difference is noted, in either direction, but only after the commit; it does not take
    // the transfer back.
    if (transferredBills != billCount)
        audit(head + QStringLiteral("ERP轉檔錯誤") + QStringLiteral(", 應轉:") + QString::number(billCount) +
              QStringLiteral("/實轉: ") + QString::number(transferredBills));
    // Falls short when rows failed in the batch and again singly. The rows that could be stored
    // stay committed.
    if (writer.written() < readItems)
        audit(head + QStringLiteral("明細寫入不足") + QStringLiteral(", 應寫:") + QString::number(readItems) +
              QStringLiteral("/實寫: ") + QString::number(writer.written()));
    // Shows 0 when no row was written, and no MinRNo line appears in that case.
    WriteLog(QStringLiteral("MaxRNo=") + QString::number(writer.lastRNo()));
    WriteLog(QStringLiteral("讀出明細筆數=") + QString::number(readItems));
    WriteLog(QStringLiteral("寫入明細筆數=") + QString::number(writer.written()));
    WriteLog(QStringLiteral("明細資料已轉入"));
}

} // namespace

// Deciphers only the value of PWD or PASSWORD, in any letter case, and joins the other parts again
// unchanged. A password in any other form makes decodePwd throw, which the transfer treats as a
// failed connection.
QString salesConnectionString(const QString& storedConnStr)
{
    QStringList parts = storedConnStr.split(QLatin1Char(';'));
    for (QString& part : parts) {
        // Splits at the first equals sign only, so further ones stay in the value. Parts without
        // one, such as the empty part after a closing semicolon, are kept as they are.
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = part.left(eq).trimmed().toUpper();
        if (key == QLatin1String("PWD") || key == QLatin1String("PASSWORD"))
            part = part.left(eq + 1) + decodePwd(part.mid(eq + 1).trimmed());
    }
    return parts.join(QLatin1Char(';'));
}

// Lets no exception from the transfer reach the caller: failures go to the logs only. By the time
// the catch block runs, unwinding has already rolled back the open transaction and closed the
// sales connection.
void TransferStoreDaySales(const QString& StoreID, const QString& OPDate, const QString& exchangeDir)
{
    try {
        Transfer t{StoreID, OPDate, QString()};
        t.run(exchangeDir);
    } catch (...) {
        ErrorLog(kProc);
        WriteLog(QStringLiteral("轉入銷售資料庫錯誤，Store:") + StoreID + QStringLiteral("，營業日:") +
                 OPDate);
    }
    // Also covers the exits from run() that come before its own dialect guard exists, such as a
    // bad date or a failed connection.
    runStep(OnError::Ignore, QString(), [] { SetDBType(gCnn); });
}

} // namespace zel
