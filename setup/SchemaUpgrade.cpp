/*
 * Holds the upgrade's table layouts as data and turns them into SQL text for either server;
 * nothing here runs a statement. The four new tables are described once in layouts(), from which
 * upgradeTables, createTableSql and createIndexSql all draw, so a change to an entry reaches all
 * three. Added columns and the StkNo change are kept as ready statements, chosen by table name or
 * by current data type. An unknown table or type gives an empty result, which a caller has to test
 * before executing it.
 */
#include "setup/SchemaUpgrade.h"

namespace zel::schema {

namespace {

// The platform-neutral type of a column, which columnType turns into a server type. FileDate gets
// the same type as DateTime and is kept apart because createTableSql gives it a default.
enum class Kind { Text, Date, DateTime, FileDate, Integer, Amount };

struct Column
{
    const char* name;
    Kind kind;
    // Read for Kind::Text only; the other kinds leave it at 0.
    int size = 0;
};

// One table to create. RNo is not among the columns, because createTableSql puts it first in each
// table by itself.
struct TableLayout
{
    const char* name;
    // Used in the SQL Server form only; PostgreSQL declares the key on the RNo column itself.
    const char* constraint; // SQL Server's primary-key constraint
    const char* createdMsg;
    QVector<Column> columns;
    QStringList indexes;
};

Column text(const char* name, int size)
{
    return {name, Kind::Text, size};
}

// The order of the entries is the order upgradeTables() reports. The list is built on the first
// call and lives until the program ends, so the pointers layout() returns into it stay valid.
const QVector<TableLayout>& layouts()
{
    static const QVector<TableLayout> tables = {
        {"PRODPLAN",
         "PKey_PRODPLAN",
         "PRODPLAN(生產計劃檔)",
         {text("OrderNo", 20),
          text("BatchID", 2),
          {"OrderDate", Kind::Date},
          text("OrderTime", 5),
          {"TypeNo", Kind::Integer},
          text("ItemName", 40),
          text("KPType", 5),
          text("FactoryID", 12),
          {"Qty", Kind::Integer},
          text("Remark", 40),
          text("StoreID", 12),
          {"FileDate", Kind::FileDate},
          {"UpdDate", Kind::DateTime}},
         {QStringLiteral("CREATE INDEX idx_PRODPLAN1 ON PRODPLAN (FactoryID)"),
          QStringLiteral("CREATE INDEX idx_PRODPLAN2 ON PRODPLAN (StoreID)"),
          QStringLiteral("CREATE INDEX idx_PRODPLAN3 ON PRODPLAN (OrderDate,BatchID)")}},
        {"TK_C",
         "PKeyTK_C",
         "TK_C(票券發行檔)",
         {text("CSNO", 20),
          text("TKType", 20),
          text("TKDscp", 20),
          text("TKNoB", 20),
          text("TKNoE", 20),
          {"TKDate", Kind::Date},
          {"TKValidDate", Kind::Date},
          {"TKCount", Kind::Integer},
          {"TKCountU", Kind::Integer},
          {"TKCountD", Kind::Integer},
          {"TKPrice", Kind::Amount},
          text("StoreID", 12),
          text("Remark", 40),
          {"FileDate", Kind::FileDate},
          {"UpdDate", Kind::DateTime}},
         {QStringLiteral("CREATE INDEX idx_TK_C1 ON TK_C (CSNO)"),
          QStringLiteral("CREATE INDEX idx_TK_C2 ON TK_C (StoreID)"),
          QStringLiteral("CREATE INDEX idx_TK_C3 ON TK_C (StoreID,TKNoB,TKNoE)")}},
        {"TK_H",
         "PKeyTK_H",
         "TK_H(票券售出主檔)",
         {text("CSNO", 20),
          text("TKBatch", 20),
          text("TKType", 20),
          text("TKDscp", 20),
          text("TKNoB", 20),
          text("TKNoE", 20),
          {"TKDateS", Kind::Date},
          {"TKValidDate", Kind::Date},
          {"TKCount", Kind::Integer},
          {"TKPrice", Kind::Amount},
          {"TKAmt", Kind::Amount},
          text("TKCust", 20),
          text("TEL1", 20),
          text("TEL2", 20),
          text("Mobile", 15),
          text("Zip", 5),
          text("ADDR1", 40),
          text("ADDR2", 40),
          text("StoreID", 12),
          text("Remark", 40),
          {"FileDate", Kind::FileDate},
          {"UpdDate", Kind::DateTime}},
         {QStringLiteral("CREATE INDEX idx_TK_H1 ON TK_H (TKBatch)"),
          QStringLiteral("CREATE INDEX idx_TK_H2 ON TK_H (StoreID)"),
          QStringLiteral("CREATE INDEX idx_TK_H3 ON TK_H (StoreID,TKNoB,TKNoE)")}},
        {"TK_I",
         "PKeyTK_I",
         "TK_I(票券售出明細檔)",
         {text("CSNO", 20),
          text("TKBatch", 20),
          text("TKType", 20),
          text("TKNo", 20),
          {"TKPrice", Kind::Amount},
          {"TKDateS", Kind::Date},
          {"TKDateU", Kind::Date},
          {"TKDateE", Kind::Date},
          text("DelMark", 4),
          text("CheckNo", 20),
          text("UStoreID", 12),
          text("EStoreID", 12),
          text("StoreID", 12),
          text("TKRemark", 40),
          {"FileDate", Kind::FileDate},
          {"UpdDate", Kind::DateTime}},
         {QStringLiteral("CREATE INDEX idx_TK_I1 ON TK_I (TKBatch)"),
          QStringLiteral("CREATE INDEX idx_TK_I2 ON TK_I (TKNo)"),
          QStringLiteral("CREATE INDEX idx_TK_I3 ON TK_I (CSNO ,TKBatch)")}},
    };
    return tables;
}

// Finds a layout whatever the letter case, so "prodplan" matches "PRODPLAN"; null for a table
// outside the list.
const TableLayout* layout(const QString& table)
{
    for (const TableLayout& t : layouts())
        if (table.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// For example, text("OrderNo", 20) becomes "varchar (20)" on PostgreSQL and "nvarchar (20)" on SQL
// Server.
QString columnType(const Column& c, bool pg)
{
    switch (c.kind) {
    case Kind::Text:
        return (pg ? QStringLiteral("varchar (%1)") : QStringLiteral("nvarchar (%1)")).arg(c.size);
    case Kind::Date:
        // SQL Server keeps a plain date as datetime too, so there the Date and DateTime kinds come
        // out alike.
        return pg ? QStringLiteral("date") : QStringLiteral("datetime");
    case Kind::DateTime:
    case Kind::FileDate:
        return pg ? QStringLiteral("timestamp") : QStringLiteral("datetime");
    case Kind::Integer:
        return pg ? QStringLiteral("integer") : QStringLiteral("int");
    case Kind::Amount:
        return pg ? QStringLiteral("numeric(15,4)") : QStringLiteral("money");
    }
    // Reached by no listed kind; a kind added to the enum needs its own case above, or its column
    // would get no type.
    return QString();
}

} // namespace

const QVector<UpgradeTable>& upgradeTables()
{
    static const QVector<UpgradeTable> tables = [] {
        QVector<UpgradeTable> out;
        for (const TableLayout& t : layouts())
            out.append({QString::fromLatin1(t.name), QString::fromUtf8(t.createdMsg)});
        return out;
    }();
    return tables;
}

// The statement is put together from the layout, so the table name in it has the layout's spelling
// and not the caller's. For PRODPLAN on PostgreSQL it begins "CREATE TABLE PRODPLAN (RNo serial
// PRIMARY KEY, OrderNo varchar (20) NULL, ".
QString createTableSql(const QString& table, bool postgres)
{
    const TableLayout* t = layout(table);
    if (!t)
        return QString();
    QStringList defs;
    // The server numbers the rows in both forms; serial and IDENTITY(1, 1) each start at 1 and
    // step by 1.
    defs << (postgres ? QStringLiteral("RNo serial PRIMARY KEY")
                      : QStringLiteral("RNo int IDENTITY (1, 1) NOT NULL"));
    for (const Column& c : t->columns) {
        QString def =
            QLatin1String(c.name) + QLatin1Char(' ') + columnType(c, postgres) + QStringLiteral(" NULL");
        // UpdDate has the same type but no default, so it stays NULL until a row sets it.
        if (c.kind == Kind::FileDate)
            def += postgres ? QStringLiteral(" DEFAULT now()") : QStringLiteral(" DEFAULT getdate()");
        defs << def;
    }
    // SQL Server's key follows the columns as a named constraint, which is why each layout carries
    // a name of its own.
    if (!postgres)
        defs << QStringLiteral("CONSTRAINT [") + QLatin1String(t->constraint) +
                    QStringLiteral("] PRIMARY KEY ([RNo])");
    return QStringLiteral("CREATE TABLE ") + QLatin1String(t->name) + QStringLiteral(" (") +
           defs.join(QStringLiteral(", ")) + QStringLiteral(")");
}

QStringList createIndexSql(const QString& table)
{
    const TableLayout* t = layout(table);
    return t ? t->indexes : QStringList();
}

// "ocheck" gives two entries, PrePayAmt and then DOAmt; a table without added columns gives an
// empty list.
QVector<AddedColumn> addedColumns(const QString& table)
{
    // Each entry holds, in order, the table, the column, the log kind, the logged column name, the
    // PostgreSQL statement and the SQL Server statement. All six are strings, so the compiler
    // would not notice two of them swapped.
    static const QVector<AddedColumn> all = {
        {QStringLiteral("VIPPointI"), QStringLiteral("OldVIPNo"), QStringLiteral("更新VIPPointI"),
         QStringLiteral("OldVIPNo"),
         QStringLiteral("ALTER TABLE vippointi ADD COLUMN oldvipno varchar(15) NULL"),
         QStringLiteral("ALTER TABLE VIPPointI ADD OldVIPNo nvarChar(15) NULL")},
        {QStringLiteral("OCHECK"), QStringLiteral("PrePayAmt"), QStringLiteral("更新OCheck"),
         QStringLiteral("PrePayAmt"),
         QStringLiteral("ALTER TABLE ocheck ADD COLUMN prepayamt numeric(15,4) null"),
         QStringLiteral("ALTER TABLE ocheck ADD PrePayAmt money NULL")},
        {QStringLiteral("OCHECK"), QStringLiteral("DOAmt"), QStringLiteral("更新OCheck"),
         QStringLiteral("DOAmt"), QStringLiteral("ALTER TABLE ocheck ADD COLUMN doamt numeric(15,4) null"),
         QStringLiteral("ALTER TABLE ocheck ADD DOAmt money NULL")},
        {QStringLiteral("MATIO"), QStringLiteral("MatTime"), QStringLiteral("更新matio"),
         QStringLiteral("MatTime"), QStringLiteral("ALTER TABLE matio ADD COLUMN MatTime varchar(5) NULL"),
         QStringLiteral("ALTER TABLE matio ADD MatTime varChar(5) NULL")},
        {QStringLiteral("MATRPT"), QStringLiteral("Price"), QStringLiteral("更新MatRpt"),
         QStringLiteral("price"), QStringLiteral("ALTER TABLE matrpt ADD COLUMN price numeric(15,4) null"),
         QStringLiteral("ALTER TABLE matrpt ADD Price money NULL")},
        {QStringLiteral("MATRPT"), QStringLiteral("SCTime"), QStringLiteral("更新matrpt"),
         QStringLiteral("SCTime"), QStringLiteral("ALTER TABLE matrpt ADD COLUMN SCTime varchar(5) NULL"),
         QStringLiteral("ALTER TABLE matrpt ADD SCTime varChar(5) NULL")},
    };
    QVector<AddedColumn> out;
    for (const AddedColumn& c : all)
        if (c.table.compare(table, Qt::CaseInsensitive) == 0)
            out.append(c);
    return out;
}

// The type has to be known first because the new definition replaces the old one: a fixed-length
// column must stay fixed and an nvarchar must not turn into varchar.
QString widenStkNoSql(bool postgres, const QString& dataType)
{
    // Case and outer blanks are ignored, so " NVARCHAR " is taken as nvarchar.
    const QString t = dataType.trimmed().toLower();
    if (postgres) {
        // PostgreSQL's catalogue gives the long names, "character varying" for varchar and
        // "character" for char, so the short ones are not looked for here.
        if (t == QLatin1String("character varying"))
            return QStringLiteral("ALTER TABLE matusage ALTER COLUMN stkno TYPE varchar(16)");
        if (t == QLatin1String("character"))
            return QStringLiteral("ALTER TABLE matusage ALTER COLUMN stkno TYPE char(16)");
        return QString();
    }
    // ALTER COLUMN on SQL Server restates whether NULL is allowed together with the type, so it is
    // written out; PostgreSQL's TYPE form leaves that property alone.
    if (t == QLatin1String("varchar"))
        return QStringLiteral("Alter Table matusage Alter Column stkno Varchar(16) NULL");
    if (t == QLatin1String("nvarchar"))
        return QStringLiteral("Alter Table matusage Alter Column stkno nVarchar(16) NULL");
    if (t == QLatin1String("char"))
        return QStringLiteral("Alter Table matusage Alter Column stkno Char(16) NULL");
    if (t == QLatin1String("nchar"))
        return QStringLiteral("Alter Table matusage Alter Column stkno nChar(16) NULL");
    return QString();
}

} // namespace zel::schema
