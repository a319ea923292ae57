// The schema upgrade on headquarters databases of this test's own: what it rebuilds on a database
// that lacks the newer tables and columns (compared with one made whole by the creation
// scripts), its log lines fresh and run again, refusals, and the SQL Server forms as text.
#include "ToolFixture.h"

#include "setup/SchemaUpgrade.h"

#include <gtest/gtest.h>

using namespace zel;
using namespace zel::test;

namespace {

// Turns UTF-8 literals into a QStringList in the order given. The log comparisons below are
// whole-list equality, so a missing, extra or reordered line fails just as a changed one does.
QStringList lines(std::initializer_list<const char*> l)
{
    QStringList out;
    for (const char* s : l)
        out << QString::fromUtf8(s);
    return out;
}

// What the catalogue says of a table: its columns in order (name, type, size, nullability,
// default) and its indexes with their definitions.
QString catalogue(const QString& db, const QString& table)
{
    // PostgreSQL folds unquoted names to lower case and its catalogue holds them that way, so a
    // name such as VIPPointI has to be lowered before it can match table_name or tablename.
    const QString t = table.toLower();
    // Each coalesce matters: in SQL, text joined with NULL is NULL, and string_agg skips NULLs, so
    // an integer column, which has no character length, would drop out of the comparison unseen.
    // Columns are sorted by ordinal_position but the number itself is left out, so the gap a
    // dropped column leaves makes no difference, while a column added back in another order does.
    return SiteDb::pgScalar(
               db, QStringLiteral(
                       "SELECT string_agg(column_name || ' ' || data_type || ' ' || "
                       "coalesce(character_maximum_length::text, '') || ' ' || "
                       "coalesce(numeric_precision::text, '') || ',' || coalesce(numeric_scale::text, '') || "
                       "' ' || is_nullable || ' ' || coalesce(column_default, ''), '; ' ORDER BY "
                       "ordinal_position) FROM information_schema.columns WHERE table_schema = 'public' "
                       "AND table_name = '%1'")
                       .arg(t)) +
           QStringLiteral(" | ") +
           SiteDb::pgScalar(db, QStringLiteral("SELECT string_agg(indexdef, '; ' ORDER BY indexname) FROM "
                                               "pg_indexes WHERE schemaname = 'public' AND tablename = '%1'")
                                    .arg(t));
}

// Tables the upgrade may create or alter, compared one by one with the reference database.
// MATUSAGE is here although no expected log line mentions it: its StkNo is widened without a line,
// so the catalogue comparison is what notices that change.
const QStringList kTouched = {
    QStringLiteral("PRODPLAN"), QStringLiteral("TK_C"),      QStringLiteral("TK_H"),
    QStringLiteral("TK_I"),     QStringLiteral("VIPPointI"), QStringLiteral("OCHECK"),
    QStringLiteral("MATIO"),    QStringLiteral("MATRPT"),    QStringLiteral("MATUSAGE")};

// The log of a run that finds everything in place: the connection line, then one line for each of
// four tables and six columns, in step order. The mixed spellings (MatRpt, matrpt) are part of the
// expected text. The refusals test edits a copy of this list by exact string, so a change of
// wording here must be made there too.
const QStringList kPresentLines =
    lines({"資料轉出|成功連結ZEL資料庫", "新增檔案|PRODPLAN已存在!!", "更新VIPPointI|欄位(OldVIPNo)已存在",
           "更新OCheck|欄位(PrePayAmt)已存在", "更新OCheck|欄位(DOAmt)已存在", "新增檔案|TK_C已存在!!",
           "新增檔案|TK_H已存在!!", "新增檔案|TK_I已存在!!", "更新matio|欄位(MatTime)已存在",
           "更新MatRpt|欄位(price)已存在", "更新matrpt|欄位(SCTime)已存在"});

// Takes a complete database back to one that needs every upgrade step; dropping a table takes its
// indexes along. The function returns void because ASSERT_EQ needs that, and a failed statement
// ends this helper, not the calling test. Narrowing stkno to 10 works only while the stored values
// fit, and gives the widening to 16 something to do.
void dropUpgradeParts(const QString& db)
{
    for (const char* sql :
         {"DROP TABLE prodplan", "DROP TABLE tk_c", "DROP TABLE tk_h", "DROP TABLE tk_i",
          "ALTER TABLE vippointi DROP COLUMN oldvipno", "ALTER TABLE ocheck DROP COLUMN prepayamt",
          "ALTER TABLE ocheck DROP COLUMN doamt", "ALTER TABLE matio DROP COLUMN mattime",
          "ALTER TABLE matrpt DROP COLUMN price", "ALTER TABLE matrpt DROP COLUMN sctime",
          "ALTER TABLE matusage ALTER COLUMN stkno TYPE varchar(10)"})
        ASSERT_EQ(SiteDb::pgExec(db, QString::fromLatin1(sql)), QString()) << sql;
}

TEST(SchemaUpgrade, RebuildsWhatIsMissingAsTheCreationScriptsMakeIt)
{
    // Stays untouched as the reference; only the second database is cut down and upgraded.
    ZEL_SITE_DB(whole, DbEngine::PostgreSQL, 0);
    ZEL_SITE_DB(site, DbEngine::PostgreSQL, 0);
    const QString hq = site.hqName();
    dropUpgradeParts(hq);
    ToolSandbox box;
    fmZELUpdate& w = box.window();
    w.fvDBName = hq;
    w.cmdUpdateDB_Click();
    EXPECT_EQ(box.logLines(), lines({"資料轉出|成功連結ZEL資料庫", "新增檔案|PRODPLAN(生產計劃檔)",
                                     "更新VIPPointI|新增欄位:(OldVIPNo)", "更新OCheck|新增欄位:(PrePayAmt)",
                                     "更新OCheck|新增欄位:(DOAmt)", "新增檔案|TK_C(票券發行檔)",
                                     "新增檔案|TK_H(票券售出主檔)", "新增檔案|TK_I(票券售出明細檔)",
                                     "更新matio|新增欄位:(MatTime)", "更新MatRpt|新增欄位:(price)",
                                     "更新matrpt|新增欄位:(SCTime)"}));
    EXPECT_EQ(w.elaMsg->Caption(), QStringLiteral("資料庫更新完成"));
    EXPECT_TRUE(box.services.rec.boxes.isEmpty());
    for (const QString& table : kTouched)
        EXPECT_EQ(catalogue(hq, table), catalogue(whole.hqName(), table)) << table.toStdString();
    // A ticket row loaded without FileDate gets the server's time.
    SiteDb::pgExec(hq, QStringLiteral("INSERT INTO tk_i (TKNo) VALUES ('T1')"));
    // A NULL FileDate would make the comparison NULL rather than 't', so this fails if the rebuilt
    // table lost its default. TK_I was dropped and created anew, so T1 is its only row and the
    // scalar is unambiguous.
    EXPECT_EQ(SiteDb::pgScalar(hq, QStringLiteral("SELECT FileDate > now() - interval '1 hour' FROM tk_i")),
              QStringLiteral("t"));

    // Run again: everything is there, nothing changes.
    const int before = box.logLines().size();
    w.cmdUpdateDB_Click();
    // The log keeps growing across runs in one sandbox. The first run wrote 11 lines, so mid(11)
    // leaves just those of the second.
    EXPECT_EQ(box.logLines().mid(before), kPresentLines);
    for (const QString& table : kTouched)
        EXPECT_EQ(catalogue(hq, table), catalogue(whole.hqName(), table)) << table.toStdString();
}

TEST(SchemaUpgrade, RefusalsAreReportedUnderTheStepAndTheRunGoesOn)
{
    ZEL_SITE_DB(site, DbEngine::PostgreSQL, 0);
    const QString hq = site.hqName();
    // MATIO is missing, so its column cannot be added; an index name taken by another table
    // makes TK_C's third index fail; StkNo is wider than 16 and stays so.
    for (const char* sql : {"DROP TABLE matio", "DROP TABLE tk_c", "ALTER TABLE matrpt DROP COLUMN price",
                            "CREATE INDEX idx_TK_C3 ON store (StoreID)",
                            "ALTER TABLE matusage ALTER COLUMN stkno TYPE varchar(20)"})
        ASSERT_EQ(SiteDb::pgExec(hq, QString::fromLatin1(sql)), QString()) << sql;
    ToolSandbox box;
    fmZELUpdate& w = box.window();
    w.fvDBName = hq;
    w.cmdUpdateDB_Click();
    // Starts from the 11 lines of a complete database. The two refused steps write no log line, so
    // theirs are removed, and price turns from present to added, which leaves 9.
    QStringList expected = kPresentLines;
    expected.removeOne(QStringLiteral("新增檔案|TK_C已存在!!"));
    expected.removeOne(QStringLiteral("更新matio|欄位(MatTime)已存在"));
    // Replaced in place, since the position in the list is compared too. indexOf must find the
    // exact text, because replace needs a valid index.
    expected.replace(expected.indexOf(QStringLiteral("更新MatRpt|欄位(price)已存在")),
                     QStringLiteral("更新MatRpt|新增欄位:(price)"));
    EXPECT_EQ(box.logLines(), expected);
    // One message box per refusal, in step order: TK_C comes before MATIO. The steps between and
    // after them still ran, as the log above shows.
    ASSERT_EQ(box.services.rec.boxes.size(), 2);
    EXPECT_TRUE(box.services.rec.boxes[0].text.contains(QStringLiteral("fmZELUpdate_AddTable_TK_C")));
    EXPECT_TRUE(box.services.rec.boxes[1].text.contains(QStringLiteral("fmZELUpdate_AddField_MatIO")));
    EXPECT_EQ(w.elaMsg->Caption(), QStringLiteral("資料庫更新完成"));
    // The failed index left no TK_C behind; StkNo was not narrowed.
    EXPECT_EQ(SiteDb::pgScalar(hq, QStringLiteral("SELECT count(*) FROM pg_tables WHERE tablename = 'tk_c'")),
              QStringLiteral("0"));
    EXPECT_EQ(
        SiteDb::pgScalar(hq, QStringLiteral("SELECT character_maximum_length FROM information_schema.columns "
                                            "WHERE table_name = 'matusage' AND column_name = 'stkno'")),
        QStringLiteral("20"));

    // With the name free again, the next run makes TK_C whole.
    ASSERT_EQ(SiteDb::pgExec(hq, QStringLiteral("DROP INDEX idx_TK_C3")), QString());
    const int before = box.logLines().size();
    w.cmdUpdateDB_Click();
    // Looks for the one line instead of comparing the whole log, because MATIO is still missing in
    // this run and its column is refused again.
    EXPECT_TRUE(box.logLines().mid(before).contains(QStringLiteral("新增檔案|TK_C(票券發行檔)")));
    // pg_indexes also lists the index PostgreSQL builds for a primary key, so this count is not
    // just that of the CREATE INDEX statements.
    EXPECT_EQ(
        SiteDb::pgScalar(hq, QStringLiteral("SELECT count(*) FROM pg_indexes WHERE tablename = 'tk_c'")),
        QStringLiteral("4"));
}

TEST(SchemaUpgrade, ALostConnectionIsReportedByEveryStepNeverTakenForPresent)
{
    ZEL_SITE_DB(site, DbEngine::PostgreSQL, 0);
    const QString hq = site.hqName();
    // The server ends the session as the first table is created.
    ASSERT_EQ(SiteDb::pgExec(hq, QStringLiteral("DROP TABLE prodplan")), QString());
    // The event trigger makes the session end itself at the start of any CREATE TABLE. PRODPLAN
    // has to be dropped first, or the upgrade would find it present and never issue that
    // statement. Event triggers belong to one database, so other test databases are not affected.
    ASSERT_EQ(
        SiteDb::pgExec(
            hq, QStringLiteral("CREATE FUNCTION cut_session() RETURNS event_trigger LANGUAGE plpgsql AS "
                               "$$ BEGIN PERFORM pg_terminate_backend(pg_backend_pid()); END $$; "
                               "CREATE EVENT TRIGGER cut_session ON ddl_command_start WHEN TAG IN "
                               "('CREATE TABLE') EXECUTE FUNCTION cut_session()")),
        QString());
    ToolSandbox box;
    fmZELUpdate& w = box.window();
    w.fvDBName = hq;
    w.cmdUpdateDB_Click();
    // No "already exists" line may follow the connection line: a query that fails on the dead
    // session must not count as an answer about the table or column.
    EXPECT_EQ(box.logLines(), lines({"資料轉出|成功連結ZEL資料庫"}));
    QStringList reported;
    // Collects step names in the order of the boxes, so both order and repeats count. OCheck and
    // MatRpt add two columns each but are expected once, which means one report per step, not per
    // column.
    for (const auto& b : box.services.rec.boxes)
        for (const char* step :
             {"AddTable_PRODPLAN", "AddField_VIPPointI", "AddField_OCheck", "AddTable_TK_C", "AddTable_TK_H",
              "AddTable_TK_I", "AddField_MatIO", "AddField_MatRpt"})
            if (b.text.contains(QStringLiteral("fmZELUpdate_") + QLatin1String(step)))
                reported << QLatin1String(step);
    EXPECT_EQ(reported,
              QStringList({"AddTable_PRODPLAN", "AddField_VIPPointI", "AddField_OCheck", "AddTable_TK_C",
                           "AddTable_TK_H", "AddTable_TK_I", "AddField_MatIO", "AddField_MatRpt"}));
    EXPECT_EQ(w.elaMsg->Caption(), QStringLiteral("資料庫更新完成"));
}

// The SQL Server forms, as the server gets them.
TEST(SchemaUpgrade, SqlServerStatementsAsText)
{
    // The false argument selects the SQL Server form. The whole string is compared, so spacing and
    // the constraint name count as well.
    EXPECT_EQ(
        schema::createTableSql(QStringLiteral("TK_I"), false),
        QStringLiteral(
            "CREATE TABLE TK_I (RNo int IDENTITY (1, 1) NOT NULL, CSNO nvarchar (20) NULL, TKBatch nvarchar "
            "(20) "
            "NULL, TKType nvarchar (20) NULL, TKNo nvarchar (20) NULL, TKPrice money NULL, TKDateS datetime "
            "NULL, "
            "TKDateU datetime NULL, TKDateE datetime NULL, DelMark nvarchar (4) NULL, CheckNo nvarchar (20) "
            "NULL, "
            "UStoreID nvarchar (12) NULL, EStoreID nvarchar (12) NULL, StoreID nvarchar (12) NULL, TKRemark "
            "nvarchar (40) NULL, FileDate datetime NULL DEFAULT getdate(), UpdDate datetime NULL, CONSTRAINT "
            "[PKeyTK_I] PRIMARY KEY ([RNo]))"));
    // The key here is PKey_PRODPLAN, with an underscore, unlike PKeyTK_I.
    EXPECT_EQ(
        schema::createTableSql(QStringLiteral("PRODPLAN"), false),
        QStringLiteral(
            "CREATE TABLE PRODPLAN (RNo int IDENTITY (1, 1) NOT NULL, OrderNo nvarchar (20) NULL, BatchID "
            "nvarchar (2) NULL, OrderDate datetime NULL, OrderTime nvarchar (5) NULL, TypeNo int NULL, "
            "ItemName "
            "nvarchar (40) NULL, KPType nvarchar (5) NULL, FactoryID nvarchar (12) NULL, Qty int NULL, "
            "Remark "
            "nvarchar (40) NULL, StoreID nvarchar (12) NULL, FileDate datetime NULL DEFAULT getdate(), "
            "UpdDate "
            "datetime NULL, CONSTRAINT [PKey_PRODPLAN] PRIMARY KEY ([RNo]))"));
    EXPECT_TRUE(
        schema::createTableSql(QStringLiteral("TK_C"), false)
            .endsWith(QStringLiteral("TKPrice money NULL, StoreID nvarchar (12) NULL, Remark nvarchar (40) "
                                     "NULL, FileDate datetime NULL DEFAULT getdate(), UpdDate datetime NULL, "
                                     "CONSTRAINT [PKeyTK_C] PRIMARY KEY ([RNo]))")));
    EXPECT_TRUE(schema::createTableSql(QStringLiteral("TK_H"), false)
                    .contains(QStringLiteral("TKAmt money NULL, TKCust nvarchar (20) NULL")));
    // createIndexSql takes no database flag, so the same text serves both servers; the space
    // before the comma in the third statement is part of it.
    EXPECT_EQ(schema::createIndexSql(QStringLiteral("TK_I")),
              QStringList({QStringLiteral("CREATE INDEX idx_TK_I1 ON TK_I (TKBatch)"),
                           QStringLiteral("CREATE INDEX idx_TK_I2 ON TK_I (TKNo)"),
                           QStringLiteral("CREATE INDEX idx_TK_I3 ON TK_I (CSNO ,TKBatch)")}));

    // Four steps yield six statements (1, 2, 1 and 2), gathered in step order.
    QStringList columns;
    for (const char* step : {"VIPPointI", "OCheck", "MatIO", "MatRpt"})
        for (const schema::AddedColumn& c : schema::addedColumns(QLatin1String(step)))
            columns << c.msSql;
    EXPECT_EQ(columns, QStringList({QStringLiteral("ALTER TABLE VIPPointI ADD OldVIPNo nvarChar(15) NULL"),
                                    QStringLiteral("ALTER TABLE ocheck ADD PrePayAmt money NULL"),
                                    QStringLiteral("ALTER TABLE ocheck ADD DOAmt money NULL"),
                                    QStringLiteral("ALTER TABLE matio ADD MatTime varChar(5) NULL"),
                                    QStringLiteral("ALTER TABLE matrpt ADD Price money NULL"),
                                    QStringLiteral("ALTER TABLE matrpt ADD SCTime varChar(5) NULL")}));

    // StkNo keeps its kind of text.
    const struct
    {
        bool pg;
        const char* type;
        // An empty string means no statement: a StkNo that is not text is left as it is.
        const char* sql;
    } widen[] = {
        {false, "nvarchar", "Alter Table matusage Alter Column stkno nVarchar(16) NULL"},
        {false, "varchar", "Alter Table matusage Alter Column stkno Varchar(16) NULL"},
        {false, "nchar", "Alter Table matusage Alter Column stkno nChar(16) NULL"},
        {true, "character varying", "ALTER TABLE matusage ALTER COLUMN stkno TYPE varchar(16)"},
        {true, "integer", ""},
        {false, "int", ""},
    };
    // The function gets only the server kind and the type name, not the current width, so it
    // cannot itself decide that a varchar(20) stays; the refusals test covers that case.
    for (const auto& c : widen)
        EXPECT_EQ(schema::widenStkNoSql(c.pg, QLatin1String(c.type)), QLatin1String(c.sql)) << c.type;
}

} // namespace
