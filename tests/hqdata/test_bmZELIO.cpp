// The shared database routines: table probe, ORDERSUM upgrade, backup folder, the day's
// reconciliation, the PostgreSQL folders and the grid loader.
#include "foundation/Globals.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "hqdata/bmZELIO.h"
#include "platform/FlexGrid.h"
#include "platform/SystemServices.h"
#include "support/SavedGlobals.h"
#include "support/SiteDb.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zel;
using namespace zel::test;

namespace {

// Runs every test once per database engine. The head-office database is reached through the global
// gCnn, which the tested routines use themselves, and a store's database through the member store.
// Each test gets fresh databases from SiteDb.
class DbUtilities : public ::testing::TestWithParam<DbEngine>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        gErrFile = dir.filePath(QStringLiteral("err.log"));
        gLogFile = dir.filePath(QStringLiteral("run.log"));
        gIniFile = dir.filePath(QStringLiteral("ZEL.INI"));
        gInstallIni.clear();
        gDateSep = QStringLiteral("/");
        gDateFmt = QStringLiteral("YYYY/MM/DD");
        site = std::make_unique<SiteDb>(GetParam(), 1);
        // Skipping leaves SetUp early and the test body does not run, but TearDown still does,
        // with the connections not yet opened.
        if (!site->available())
            GTEST_SKIP() << "ZEL_TEST_PG is not set";
        ASSERT_TRUE(site->ok()) << site->error().toStdString();
        ASSERT_TRUE(ConnectADO(site->hqConnStr(), gCnn));
        SetDBType(gCnn);
        ASSERT_TRUE(ConnectADO(site->storeConnStr(0), store));
    }
    void TearDown() override
    {
        // Both pointers can be null here, after a skip or a failed assertion in SetUp.
        if (store)
            store->Close();
        if (gCnn)
            gCnn->Close();
        saved.restore();
        // The databases are given up last, once both connections to them are closed.
        site.reset();
    }
    // Reads the first column of the first row, so the statement must return at least one row, as
    // SELECT COUNT(*) does.
    long count(Connection& c, const QString& sql)
    {
        return long(c.OpenRecordset(sql)->value(0).toLongLong());
    }

    QTemporaryDir dir;
    ScopedRecordingServices services;
    std::unique_ptr<SiteDb> site;
    ConnectionPtr store;

private:
    // Constructed before SetUp runs, and so before the fixture assigns any of the globals.
    SavedGlobals saved;
};

TEST_P(DbUtilities, DBTableExistsAsksTheCatalogue)
{
    ConnectionPtr none;
    // A null connection and one that was never opened both give false instead of an error.
    EXPECT_FALSE(DBTableExists(none, QStringLiteral("DSALES")));
    ConnectionPtr closed = std::make_shared<Connection>();
    EXPECT_FALSE(DBTableExists(closed, QStringLiteral("DSALES")));

    // The probe leaves its statement in gSQL, so a marker text that survives shows that no
    // statement was built for this name.
    gSQL = QStringLiteral("kept");
    EXPECT_FALSE(DBTableExists(gCnn, QStringLiteral("DSALES; DROP TABLE DSALES")));
    EXPECT_EQ(gSQL, QStringLiteral("kept")) << "an unsafe name runs nothing";
    EXPECT_TRUE(gCnn->tableExists(QStringLiteral("DSALES")));

    // Inside a transaction a missing table leaves the transaction usable.
    gCnn->BeginTrans();
    // PostgreSQL rejects every further statement in a transaction after one has failed. The probe
    // must therefore not leave a failed statement behind, or the INSERT below would not work.
    EXPECT_FALSE(DBTableExists(gCnn, QStringLiteral("NoSuchTable")));
    EXPECT_EQ(gSQL, QStringLiteral("Select count(*) from NoSuchTable Where 1 <> 1 "));
    EXPECT_TRUE(DBTableExists(gCnn, QStringLiteral("dsales")));
    gCnn->Execute(QStringLiteral("INSERT INTO DSALES (StoreID) VALUES ('S1')"));
    gCnn->CommitTrans();
    // The row is there only if the transaction was still usable and its commit took effect.
    EXPECT_EQ(count(*gCnn, QStringLiteral("SELECT COUNT(*) FROM DSALES")), 1);
    // A store table on the store connection only.
    EXPECT_TRUE(DBTableExists(store, QStringLiteral("ORDERI")));
    // The same name gives a different answer on each connection: the probe looks at the connection
    // it is handed, not always at gCnn.
    EXPECT_FALSE(DBTableExists(gCnn, QStringLiteral("ORDERI")));
}

TEST_P(DbUtilities, OrderSumUpgradeAddsTypeNoOnce)
{
    // Brings the table back to the state before the upgrade, with rows in it that have no TypeNo.
    gCnn->Execute(QStringLiteral("ALTER TABLE ORDERSUM DROP COLUMN TypeNo"));
    gCnn->Execute(QStringLiteral("INSERT INTO ORDERSUM (StoreID) VALUES ('S1')"));
    gCnn->Execute(QStringLiteral("INSERT INTO ORDERSUM (StoreID) VALUES ('S2')"));
    AddField_OrderSum_TypeNo();
    ASSERT_TRUE(gCnn->tableColumns(QStringLiteral("ORDERSUM"))
                    .contains(QStringLiteral("typeno"), Qt::CaseInsensitive));
    // Rows that existed before the upgrade get 0, not NULL.
    EXPECT_EQ(count(*gCnn, QStringLiteral("SELECT COUNT(*) FROM ORDERSUM WHERE typeno = 0")), 2);
    // A second run changes nothing.
    gCnn->Execute(QStringLiteral("INSERT INTO ORDERSUM (StoreID) VALUES ('S3')"));
    AddField_OrderSum_TypeNo();
    // S3 was inserted without a TypeNo and keeps its NULL, so the second run did not fill the
    // column again.
    EXPECT_EQ(count(*gCnn, QStringLiteral("SELECT COUNT(*) FROM ORDERSUM WHERE typeno IS NULL")), 1);
    // The last statement is still the probe for the column: with the column present, nothing is
    // run after it.
    EXPECT_EQ(gSQL, QStringLiteral("select typeno from ordersum  where 1 <> 1 "));
    EXPECT_EQ(services.rec.boxes.size(), 0);
}

TEST_P(DbUtilities, CheckTxnDataComparesBillsClosingAndItems)
{
    const QString day = QStringLiteral("2024/01/05");
    // Missing rows count as zero, so a day without any data balances.
    EXPECT_TRUE(CheckTxnData(store, day)) << "no bills, no closing row, no items";
    store->Execute(
        QStringLiteral("INSERT INTO OCHECK (OPDate, CheckAmt, OrderAmt, DelMark) VALUES "
                       "('2024/01/05 00:00:00', 100, 90, ''), ('2024/01/05 00:00:00', 50, 40, 'N'), "
                       "('2024/01/05 00:00:00', 999, 999, 'X'), ('2024/01/06 00:00:00', 7, 7, '')"));
    // The bills of the day add up to CheckAmt 100 + 50 = 150 and OrderAmt 90 + 40 = 130. The bill
    // marked X and the one of the next day are left out. The closing sum is still 0, so 150 does
    // not match.
    EXPECT_FALSE(CheckTxnData(store, day)) << "no closing row";
    store->Execute(
        QStringLiteral("INSERT INTO M_CHECK (OPDate, checkamt) VALUES ('2024/01/05 00:00:00', 150)"));
    // The closing row now matches 150, but the items add up to 0 against an OrderAmt of 130.
    EXPECT_FALSE(CheckTxnData(store, day)) << "items missing";
    store->Execute(
        QStringLiteral("INSERT INTO ORDERI (OPDate, Amt, DelMark) VALUES ('2024/01/05 00:00:00', 100, ''), "
                       "('2024/01/05 00:00:00', 30, 'X')"));
    // The items give 100 + 30 = 130 only if the one marked X is included, unlike with the bills.
    EXPECT_TRUE(CheckTxnData(store, day)) << "items are taken whatever their delete mark";
    store->Execute(QStringLiteral("INSERT INTO ORDERI (OPDate, Amt) VALUES ('2024/01/05 00:00:00', 0.5)"));
    // The items now add up to 130.5 against 130.
    EXPECT_FALSE(CheckTxnData(store, day));
    // Sums are compared at four decimals, whatever binary rest the engine's sum leaves.
    store->Execute(QStringLiteral("INSERT INTO OCHECK (OPDate, CheckAmt, OrderAmt, DelMark) VALUES "
                                  "('2024/01/07 00:00:00', 0.1, 0.1, ''), ('2024/01/07 00:00:00', 0.2, 0.2, '')"));
    store->Execute(QStringLiteral("INSERT INTO M_CHECK (OPDate, checkamt) VALUES ('2024/01/07 00:00:00', 0.3)"));
    store->Execute(QStringLiteral("INSERT INTO ORDERI (OPDate, Amt) VALUES ('2024/01/07 00:00:00', 0.3)"));
    // In binary floating point 0.1 + 0.2 gives 0.30000000000000004, which an exact comparison with
    // 0.3 would reject.
    EXPECT_TRUE(CheckTxnData(store, QStringLiteral("2024/01/07")));
    store->Execute(QStringLiteral("INSERT INTO ORDERI (OPDate, Amt) VALUES ('2024/01/07 00:00:00', 0.0001)"));
    // 0.3001 against 0.3 differs in the fourth decimal, the smallest difference that still counts.
    EXPECT_FALSE(CheckTxnData(store, QStringLiteral("2024/01/07")));
    EXPECT_EQ(services.rec.boxes.size(), 0);

    ConnectionPtr none;
    // Without a connection the result is false as well, but here a message box names the
    // procedure, unlike with a plain mismatch.
    EXPECT_FALSE(CheckTxnData(none, day));
    ASSERT_EQ(services.rec.boxes.size(), 1);
    EXPECT_TRUE(services.rec.boxes.first().text.contains(QStringLiteral("(bmZELIO_CheckTxnData)")));
}

TEST_P(DbUtilities, BackupFolder)
{
    // No BakPath: the caller's default, then D:\ZEL_SD (created, one level).
    const QByteArray oldDrive = qgetenv("ZEL_DRIVE_D");
    qputenv("ZEL_DRIVE_D", dir.filePath(QStringLiteral("D")).toUtf8());
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("D"))));
    const QString given = dir.filePath(QStringLiteral("given"));
    // The result always ends in a separator so that callers can append a file name; a native path
    // gets "/" and a Windows path "\".
    EXPECT_EQ(GetBackupDir(given), given + QStringLiteral("/"));
    EXPECT_TRUE(QDir(given).exists());
    EXPECT_EQ(GetBackupDir(), QStringLiteral("D:\\ZEL_SD\\"));
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("D/ZEL_SD"))).exists());

    // A BakPath with its separator gets no second one.
    gCnn->Execute(
        QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('BakPath', 'D:\\ZEL_SD\\')"));
    // The BakPath setting takes precedence over the folder passed by the caller.
    EXPECT_EQ(GetBackupDir(given), QStringLiteral("D:\\ZEL_SD\\"));

    // A folder whose parent is missing: empty, the message and the audit row.
    gCnn->Execute(
        QStringLiteral("UPDATE xxPARAM SET ParamValue = 'D:\\NoParent\\Bak' WHERE ParamID = 'BakPath'"));
    // Only the last level of a path is created, so the missing NoParent makes this fail. An empty
    // result tells the caller to stop the backup.
    EXPECT_EQ(GetBackupDir(), QString());
    EXPECT_EQ(gMsg, QStringLiteral("無法建立備份目錄(D:\\NoParent\\Bak),中止備份作業"));
    RecordsetPtr rs = gCnn->OpenRecordset(QStringLiteral("SELECT ActionID, LogMsg FROM xxAPLOG"));
    ASSERT_FALSE(rs->EOF_());
    EXPECT_EQ(rs->value(QStringLiteral("ActionID")).toString(), QStringLiteral("Backup"));
    EXPECT_EQ(rs->value(QStringLiteral("LogMsg")).toString(), gMsg);
    // A null value means that the variable was not set before, so it is removed instead of being
    // set to an empty text.
    if (oldDrive.isNull())
        qunsetenv("ZEL_DRIVE_D");
    else
        qputenv("ZEL_DRIVE_D", oldDrive);
}

TEST_P(DbUtilities, LoadFG2ShowsDatesAndAppends)
{
    gCnn->Execute(QStringLiteral(
        "INSERT INTO DSALES (StoreID, OPDate, Remark) VALUES ('S1', '2024/01/05 13:14:15', NULL)"));
    gCnn->Execute(QStringLiteral(
        "INSERT INTO DSALES (StoreID, OPDate, Remark) VALUES ('S2', '2024/01/06 00:00:00', 'r')"));
    FlexGrid grid;
    grid.setFixedRows(1);
    grid.setRows(3);
    // Fewer columns than the query returns, so the load has to widen the grid.
    grid.setCols(2);
    grid.setTextMatrix(0, 0, QStringLiteral("head"));
    // The quotes keep the letter case of the aliases, which PostgreSQL would otherwise fold to
    // lower case. The two names differ only in case and so test that the match is exact.
    const QString sql =
        QStringLiteral("SELECT StoreID, OPDate, OPDate AS \"FileDate\", OPDate AS \"FILEDATE\", Remark "
                       "FROM DSALES ORDER BY StoreID");
    ASSERT_TRUE(LoadFG2(&grid, sql, gCnn));
    // One header row plus two records; the row count set beforehand plays no part in it.
    ASSERT_EQ(grid.Rows(), 3);
    EXPECT_EQ(grid.Cols(), 5);
    EXPECT_EQ(grid.TextMatrix(0, 0), QStringLiteral("head"));
    EXPECT_EQ(grid.TextMatrix(1, 0), QStringLiteral("S1"));
    // An ordinary date column is shown without its time.
    EXPECT_EQ(grid.TextMatrix(1, 1), QStringLiteral("2024/01/05"));
    EXPECT_EQ(grid.TextMatrix(1, 2), QStringLiteral("2024/01/05 13:14:15")) << "FileDate keeps its time";
    EXPECT_EQ(grid.TextMatrix(1, 3), QStringLiteral("2024/01/05")) << "FILEDATE is another name";
    // NULL is shown as an empty cell.
    EXPECT_EQ(grid.TextMatrix(1, 4), QString());
    EXPECT_EQ(grid.RowData(1).toInt(), 9);
    // The first data row becomes the current one.
    EXPECT_EQ(grid.Row(), 1);

    ASSERT_TRUE(LoadFG2(&grid, sql, gCnn, true));
    // Appending keeps the three rows and adds two, so the last record lands in row 4.
    EXPECT_EQ(grid.Rows(), 5);
    EXPECT_EQ(grid.TextMatrix(4, 0), QStringLiteral("S2"));

    // No rows: cut back to the header, columns kept, false.
    EXPECT_FALSE(LoadFG2(&grid, QStringLiteral("SELECT StoreID FROM DSALES WHERE 1 = 0"), gCnn));
    EXPECT_EQ(grid.Rows(), 1);
    EXPECT_EQ(grid.Cols(), 5);
    EXPECT_EQ(services.rec.boxes.size(), 0);

    // A failing query leaves the grid untouched and reports.
    grid.setRows(2);
    // False has two meanings, no rows or a failed query. Only the second shows a message and
    // leaves the grid's rows as they were.
    EXPECT_FALSE(LoadFG2(&grid, QStringLiteral("SELECT x FROM NoSuchTable"), gCnn));
    EXPECT_EQ(grid.Rows(), 2);
    ASSERT_EQ(services.rec.boxes.size(), 1);
    EXPECT_TRUE(services.rec.boxes.first().text.contains(
        QStringLiteral("LoadFG2\r\npvSQL:SELECT x FROM NoSuchTable")));
}

INSTANTIATE_TEST_SUITE_P(Engines, DbUtilities, ::testing::Values(DbEngine::PostgreSQL, DbEngine::SQLite),
                         [](const ::testing::TestParamInfo<DbEngine>& info) {
                             // The engine name becomes the last part of the test name, where
                             // GoogleTest accepts only letters, digits and underscores.
                             return std::string(info.param == DbEngine::PostgreSQL ? "PostgreSQL" : "SQLite");
                         });

// The PostgreSQL folders: Debian's layout of version 15 unless the installation sets them.
class PgFolders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        gIniFile = dir.filePath(QStringLiteral("ZEL.INI"));
        // With no installation file, and a parameter file that does not exist yet, pgLayout has
        // only its defaults to go by.
        gInstallIni.clear();
    }
    void TearDown() override
    {
        gIniFile = savedIni;
        gInstallIni = savedInstall;
    }
    QTemporaryDir dir;
    ScopedRecordingServices services;
    // These initializers run when the fixture is constructed, before SetUp, so they capture the
    // values from before the test.
    QString savedIni = gIniFile, savedInstall = gInstallIni;
};

TEST_F(PgFolders, DefaultsAndSettings)
{
    const PgLayout d = pgLayout();
    EXPECT_EQ(d.versionTag, QStringLiteral("15"));
    EXPECT_EQ(d.installDir, QStringLiteral("/usr/lib/postgresql/15"));
    EXPECT_EQ(d.binDir, QStringLiteral("/usr/lib/postgresql/15/bin"));
    EXPECT_EQ(d.dataDir, QStringLiteral("/var/lib/postgresql/15/main"));
    EXPECT_EQ(d.confDir, QStringLiteral("/etc/postgresql/15/main"));
    // A value that must not survive: getPGdir overwrites the tag whether or not it finds the
    // folder.
    QString tag = QStringLiteral("old");
    const QString found = getPGdir(tag);
    // The test machine may or may not have this version installed, so both outcomes are checked.
    if (QDir(QStringLiteral("/usr/lib/postgresql/15")).exists()) {
        EXPECT_EQ(found, QStringLiteral("/usr/lib/postgresql/15"));
        EXPECT_EQ(tag, QStringLiteral("15"));
    } else {
        EXPECT_EQ(found, QString());
        EXPECT_EQ(tag, QString());
    }

    // The settings of the installation parameter file; a trailing separator is dropped.
    const QString pg = dir.filePath(QStringLiteral("pg16"));
    ASSERT_TRUE(QDir().mkpath(pg));
    gInstallIni = dir.filePath(QStringLiteral("install.ini"));
    // Must lose to the PGDir of the installation file written below.
    WriteINI(gIniFile, QStringLiteral("PARAM"), QStringLiteral("PGDir"), QStringLiteral("/nowhere"));
    WriteINI(gInstallIni, QStringLiteral("PARAM"), QStringLiteral("PGVersion"), QStringLiteral("16"));
    WriteINI(gInstallIni, QStringLiteral("PARAM"), QStringLiteral("PGDir"), pg + QStringLiteral("/"));
    WriteINI(gInstallIni, QStringLiteral("PARAM"), QStringLiteral("PGConfDir"), QStringLiteral("/etc/pg/x"));
    const PgLayout s = pgLayout();
    EXPECT_EQ(s.binDir, pg + QStringLiteral("/bin"));
    // PGDataDir is not set here, so the data folder is the default path with the configured
    // version 16 in it.
    EXPECT_EQ(s.dataDir, QStringLiteral("/var/lib/postgresql/16/main"));
    EXPECT_EQ(s.confDir, QStringLiteral("/etc/pg/x"));
    EXPECT_EQ(getPGdir(tag), pg);
    EXPECT_EQ(tag, QStringLiteral("16"));

    // A folder that does not exist: both empty.
    WriteINI(gInstallIni, QStringLiteral("PARAM"), QStringLiteral("PGDir"),
             dir.filePath(QStringLiteral("none")));
    // The tag still holds "16" from the previous call and has to be cleared together with the
    // folder.
    EXPECT_EQ(getPGdir(tag), QString());
    EXPECT_EQ(tag, QString());
    EXPECT_EQ(services.rec.boxes.size(), 0);
}

} // namespace
