// ConnetStoreDB: the store connection string from QZ_APSYS or, in test mode, from the main
// connection string; its failures; the previous store's connection always closed.
#include "foundation/Globals.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "hqdata/fdZEL.h"
#include "platform/SystemServices.h"
#include "platform/TextFile.h"
#include "support/SavedGlobals.h"
#include "support/SiteDb.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <utility>

using namespace zel;
using namespace zel::test;

namespace {

class StoreConnection : public ::testing::TestWithParam<DbEngine>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        gErrFile = dir.filePath(QStringLiteral("err.log"));
        gLogFile = dir.filePath(QStringLiteral("run.log"));
        gIniFile = dir.filePath(QStringLiteral("ZEL.INI"));
        gInstallIni.clear();
        site = std::make_unique<SiteDb>(GetParam(), 2);
        if (!site->available())
            GTEST_SKIP() << "ZEL_TEST_PG is not set";
        ASSERT_TRUE(site->ok()) << site->error().toStdString();
        ASSERT_TRUE(ConnectADO(site->hqConnStr(), gCnn));
        SetDBType(gCnn);
        gConnStr = site->hqConnStr();
        gStoreCnn.reset();
        for (int i = 0; i < 2; ++i)
            gCnn->Execute(QStringLiteral("INSERT INTO STORE (StoreID, CompNo) VALUES ('S%1', '%2')")
                              .arg(i + 1)
                              .arg(compNo(i)));
    }
    void TearDown() override
    {
        if (gStoreCnn)
            gStoreCnn->Close();
        if (gCnn)
            gCnn->Close();
        saved.restore();
        site.reset();
    }

    bool pg() const { return GetParam() == DbEngine::PostgreSQL; }
    // The CompNo of store i: the database name (SQLite: the file's base name).
    QString compNo(int i) const
    {
        return pg() ? site->storeName(i) : QFileInfo(site->storeName(i)).completeBaseName();
    }
    // The store system's connection template, without its password.
    QString storeTemplate() const
    {
        QString t = site->connStr(QStringLiteral("[DBNAME]"));
        if (pg())
            t = t.left(t.indexOf(QStringLiteral(";PWD=")));
        else
            t = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
                QFileInfo(site->storeName(0)).absolutePath() + QStringLiteral("/[DBNAME].mdb");
        return t;
    }
    QString password() const { return pg() ? SiteDb::qzsaPassword() : QStringLiteral("jetpw"); }
    void addStoreSystem(const QString& apid, const QString& cntStr)
    {
        gCnn->Execute(QStringLiteral("INSERT INTO QZ_APSYS (APID, ADOCntStr, DBPWD) VALUES (%1, %2, %3)")
                          .arg(QuotStr(apid), QuotStr(cntStr), QuotStr(Encrypt(password(), CipherKey()))));
    }
    // True when gStoreCnn is open on a store database (which has ORDERI) rather than the main one.
    bool onStore() const
    {
        return gStoreCnn && gStoreCnn->isOpen() && gStoreCnn->tableExists(QStringLiteral("ORDERI"));
    }
    QString fileText(const QString& path) const
    {
        return QFile::exists(path) ? readAnsiText(path) : QString();
    }

    QTemporaryDir dir;
    ScopedRecordingServices services;
    std::unique_ptr<SiteDb> site;

private:
    SavedGlobals saved;
};

TEST_P(StoreConnection, OpensTheStoreDatabaseFromTheStoreSystemTemplate)
{
    addStoreSystem(QStringLiteral("VK"), storeTemplate());
    const QString dbType = gDBType;
    QString err = QStringLiteral("old");
    ASSERT_TRUE(ConnetStoreDB(QStringLiteral("S1"), err)) << fileText(gErrFile).toStdString();
    EXPECT_EQ(err, QString());
    EXPECT_TRUE(onStore());
    QString expected = storeTemplate() + QStringLiteral(";PWD=") + password();
    expected.replace(QStringLiteral("[DBNAME]"), compNo(0));
    EXPECT_EQ(gStoreCnn->ConnectionString(), expected);
    EXPECT_EQ(gDBType, dbType);
    // The password never reaches gSQL or a log.
    EXPECT_FALSE(gSQL.contains(password()));
    EXPECT_EQ(gSQL,
              QStringLiteral("select adocntstr , dbpwd from qz_apsys where apid = 'VK' or apid like 'AP%' "));

    // The next store replaces the connection; the first one is closed.
    const ConnectionPtr first = gStoreCnn;
    ASSERT_TRUE(ConnetStoreDB(QStringLiteral("S2"), err));
    EXPECT_FALSE(first->isOpen());
    EXPECT_TRUE(gStoreCnn->ConnectionString().contains(compNo(1)));

    // A given database name skips the store table: an unknown store connects.
    ASSERT_TRUE(ConnetStoreDB(QStringLiteral("NOSUCH"), err, compNo(0)));
    EXPECT_TRUE(gStoreCnn->ConnectionString().contains(compNo(0)));
    EXPECT_TRUE(onStore());
}

TEST_P(StoreConnection, SemicolonAndDatabaseNamePlaceholder)
{
    // A template ending with ";" gets no second one; an AP... row serves as the store system.
    addStoreSystem(QStringLiteral("AP1"), storeTemplate() + QStringLiteral(";"));
    QString err;
    ASSERT_TRUE(ConnetStoreDB(QStringLiteral("S1"), err));
    EXPECT_TRUE(gStoreCnn->ConnectionString().endsWith(QStringLiteral(";PWD=") + password()));
    EXPECT_FALSE(gStoreCnn->ConnectionString().contains(QStringLiteral(";;")));

    // Without "[DBNAME]" every store opens the template's database.
    gCnn->Execute(QStringLiteral("DELETE FROM QZ_APSYS"));
    QString fixed = storeTemplate();
    fixed.replace(QStringLiteral("[DBNAME]"), compNo(1));
    addStoreSystem(QStringLiteral("VK"), fixed);
    ASSERT_TRUE(ConnetStoreDB(QStringLiteral("S1"), err));
    EXPECT_EQ(gStoreCnn->ConnectionString(), fixed + QStringLiteral(";PWD=") + password());

    // A store without a database (CompNo null, empty or blank, stored or given) connects to
    // nothing: the template is never opened with an empty name.
    gCnn->Execute(QStringLiteral("DELETE FROM QZ_APSYS"));
    addStoreSystem(QStringLiteral("VK"), storeTemplate());
    gCnn->Execute(QStringLiteral("INSERT INTO STORE (StoreID, CompNo) VALUES ('S3', NULL)"));
    gCnn->Execute(QStringLiteral("INSERT INTO STORE (StoreID, CompNo) VALUES ('S4', '')"));
    for (const auto& [id, given] : {std::pair{QStringLiteral("S3"), QString()}, std::pair{QStringLiteral("S4"), QString()},
                                    std::pair{QStringLiteral("S1"), QStringLiteral(" ")}}) {
        const ConnectionPtr before = gStoreCnn;
        err.clear();
        EXPECT_FALSE(ConnetStoreDB(id, err, given)) << id.toStdString();
        EXPECT_EQ(err, QStringLiteral("連接") + id + QStringLiteral("資料庫失敗"));
        EXPECT_EQ(gStoreCnn, before) << "no new connection is made";
        EXPECT_FALSE(gStoreCnn && gStoreCnn->isOpen());
    }
}

TEST_P(StoreConnection, Failures)
{
    addStoreSystem(QStringLiteral("VK"), storeTemplate());
    QString err;
    ASSERT_TRUE(ConnetStoreDB(QStringLiteral("S1"), err));
    const ConnectionPtr previous = gStoreCnn;

    // No store row: the statement goes to the activity log; the previous store is closed.
    EXPECT_FALSE(ConnetStoreDB(QStringLiteral("S9"), err));
    EXPECT_EQ(err, QStringLiteral("該分店未建檔"));
    EXPECT_FALSE(previous->isOpen());
    EXPECT_TRUE(
        fileText(gLogFile).contains(QStringLiteral("Select CompNo From Store  Where StoreID = 'S9'")));

    // A database that does not open.
    err.clear();
    if (pg()) {
        EXPECT_FALSE(ConnetStoreDB(QStringLiteral("S1"), err, QStringLiteral("NoSuchDb")));
    } else {
        gCnn->Execute(QStringLiteral("DELETE FROM QZ_APSYS"));
        addStoreSystem(QStringLiteral("VK"), QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
                                                 dir.filePath(QStringLiteral("missing/[DBNAME].mdb")));
        EXPECT_FALSE(ConnetStoreDB(QStringLiteral("S1"), err));
    }
    EXPECT_EQ(err, QStringLiteral("連接S1資料庫失敗"));
    const QString errors = fileText(gErrFile);
    EXPECT_TRUE(errors.contains(QStringLiteral("ConnectADO:")));
    EXPECT_FALSE(errors.contains(password())) << "the password is never logged";

    // A database name that is no plain name never reaches the connection string.
    err = QStringLiteral("kept");
    EXPECT_FALSE(ConnetStoreDB(QStringLiteral("S1"), err, QStringLiteral("x;UID=postgres")));
    EXPECT_EQ(err, QStringLiteral("kept"));
    EXPECT_TRUE(fileText(gErrFile).contains(QStringLiteral("fdZEL_ConnetStoreDB")));

    // No store system.
    gCnn->Execute(QStringLiteral("DELETE FROM QZ_APSYS"));
    gCnn->Execute(QStringLiteral("INSERT INTO QZ_APSYS (APID, ADOCntStr) VALUES ('ZEL', 'x')"));
    EXPECT_FALSE(ConnetStoreDB(QStringLiteral("S1"), err));
    EXPECT_EQ(err, QStringLiteral("未定義分店系統別"));
    EXPECT_TRUE(fileText(gLogFile).contains(QStringLiteral("from qz_apsys where apid = 'VK'")));

    // No main connection: an unexpected error, logged without a box.
    gCnn.reset();
    err = QStringLiteral("kept");
    EXPECT_FALSE(ConnetStoreDB(QStringLiteral("S1"), err));
    EXPECT_EQ(err, QStringLiteral("kept"));
    EXPECT_EQ(services.rec.boxes.size(), 0);
}

TEST_P(StoreConnection, TestModeDerivesTheStoreFromTheMainConnection)
{
    // Any text, "0" included, switches test mode on; QZ_APSYS is not read.
    WriteINI(gIniFile, QStringLiteral("PARAM"), QStringLiteral("TestMode"), QStringLiteral("0"));
    QString err;
    if (pg()) {
        gConnStr = site->connStr(QStringLiteral("ZEL")) + QStringLiteral(";Description=ZEL");
        ASSERT_TRUE(ConnetStoreDB(QStringLiteral("S1"), err)) << fileText(gErrFile).toStdString();
        QString expected = gConnStr;
        expected.replace(QStringLiteral("=ZEL"), QStringLiteral("=") + compNo(0));
        EXPECT_EQ(gStoreCnn->ConnectionString(), expected);
        EXPECT_EQ(gStoreCnn->ConnectionString().count(compNo(0)), 2);
        EXPECT_TRUE(onStore());
        // The replacement is case-sensitive: "=zel" stays.
        gConnStr = site->connStr(QStringLiteral("zel"));
        ConnetStoreDB(QStringLiteral("S1"), err);
        EXPECT_EQ(gStoreCnn->ConnectionString(), gConnStr);
    } else {
        // The Jet stand-in reads only Data Source: the replacement shows in the other attributes.
        gConnStr = site->hqConnStr() + QStringLiteral(";User ID=ZEL;Mode=ZELx");
        ASSERT_TRUE(ConnetStoreDB(QStringLiteral("S1"), err));
        EXPECT_EQ(gStoreCnn->ConnectionString(), site->hqConnStr() + QStringLiteral(";User ID=") + compNo(0) +
                                                     QStringLiteral(";Mode=") + compNo(0) +
                                                     QStringLiteral("x"));
    }
    // Without "=ZEL" the main database itself is opened.
    gConnStr = site->hqConnStr();
    ASSERT_TRUE(ConnetStoreDB(QStringLiteral("S1"), err));
    EXPECT_FALSE(onStore());
    EXPECT_TRUE(gStoreCnn->tableExists(QStringLiteral("DSALES")));
}

TEST_P(StoreConnection, ARunKeepsEachStoreOpenAndReopensABrokenOne)
{
    addStoreSystem(QStringLiteral("VK"), storeTemplate());
    QString err;
    bool opened = false;
    ConnectionPtr s1, s2;
    {
        // Room for one store: S1 S1 S2 S1 reopens S1 once, after S2 took its place.
        StoreConnections run(1);
        run.setUpcoming(
            {QStringLiteral("S1"), QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S1")}, 0);
        ASSERT_TRUE(run.connect(QStringLiteral("S1"), err, &opened)) << fileText(gErrFile).toStdString();
        EXPECT_TRUE(opened);
        EXPECT_TRUE(onStore());
        s1 = gStoreCnn;
        run.setUpcoming(
            {QStringLiteral("S1"), QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S1")}, 1);
        ASSERT_TRUE(run.connect(QStringLiteral("S1"), err, &opened));
        EXPECT_FALSE(opened);
        EXPECT_EQ(gStoreCnn, s1);
        ASSERT_TRUE(run.connect(QStringLiteral("S2"), err, &opened));
        EXPECT_TRUE(opened);
        EXPECT_FALSE(s1->isOpen());
        s2 = gStoreCnn;
        EXPECT_TRUE(s2->ConnectionString().contains(compNo(1)));
        ASSERT_TRUE(run.connect(QStringLiteral("S1"), err, &opened));
        EXPECT_TRUE(opened);
        EXPECT_FALSE(s2->isOpen());
        s1 = gStoreCnn;
        EXPECT_TRUE(onStore());

        // An unknown store: the message of ConnetStoreDB, and gStoreCnn is no store's.
        EXPECT_FALSE(run.connect(QStringLiteral("NOSUCH"), err));
        EXPECT_EQ(err, QStringLiteral("該分店未建檔"));
        EXPECT_FALSE(gStoreCnn && gStoreCnn->isOpen());
        EXPECT_TRUE(s1->isOpen()); // kept for the store's later files
    }
    // The run's end closes what it kept, but for gStoreCnn.
    EXPECT_FALSE(s1->isOpen());
    if (pg()) {
        // A kept connection that the server ended is opened again, and the log says so.
        StoreConnections run(4);
        ASSERT_TRUE(run.connect(QStringLiteral("S1"), err));
        const ConnectionPtr kept = gStoreCnn;
        const int pid = kept->OpenRecordset(QStringLiteral("SELECT pg_backend_pid()"))->value(0).toInt();
        gCnn->Execute(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid));
        for (int i = 0; i < 50 && !kept->connectionLost(); ++i) {
            try {
                kept->Execute(QStringLiteral("SELECT 1"));
            } catch (...) {
            }
        }
        ASSERT_TRUE(kept->connectionLost());
        ASSERT_TRUE(run.connect(QStringLiteral("S1"), err, &opened));
        EXPECT_TRUE(opened);
        EXPECT_NE(gStoreCnn, kept);
        EXPECT_TRUE(onStore());
        EXPECT_TRUE(fileText(gLogFile).contains(QStringLiteral("分店資料庫連線中斷, 重新連線: S1")));
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, StoreConnection, ::testing::Values(DbEngine::PostgreSQL, DbEngine::SQLite),
                         [](const ::testing::TestParamInfo<DbEngine>& info) {
                             return std::string(info.param == DbEngine::PostgreSQL ? "PostgreSQL" : "SQLite");
                         });

} // namespace
