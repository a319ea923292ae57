// The demo site: it opens as the headquarters program opens its database, from the parameter
// file; it has its tables, the ADMIN user and three store databases reached the way the store
// connection is built; the night's files lie in the exchange folder the loader setting names; the
// menu file and the message catalogue are loaded when present and not needed otherwise.
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "platform/AdoConnection.h"
#include "platform/SystemServices.h"
#include "platform/UserSettings.h"
#include "platform/WinPath.h"
#include "tools/lib/DDFileGen.h"
#include "tools/lib/DemoSite.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zel;
using namespace zel::tools;

namespace {

// The builder writes the loader's per-user setting: keep it away from the real user's settings.
const QString kConfigHome = QDir::tempPath() + QStringLiteral("/zel-demosite-cfg-") +
                            QString::number(QCoreApplication::applicationPid());
const bool kConfigIsolated = [] {
    qputenv("XDG_CONFIG_HOME", kConfigHome.toLocal8Bit());
    return true;
}();
struct ConfigCleanup : ::testing::Environment
{
    void TearDown() override { QDir(kConfigHome).removeRecursively(); }
};
const auto* kCleanup = ::testing::AddGlobalTestEnvironment(new ConfigCleanup);

QString scalar(Connection& c, const QString& sql)
{
    RecordsetPtr rs = c.OpenRecordset(sql);
    return rs->EOF_() ? QString() : rs->value(0).toString();
}

class DemoSiteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kConfigIsolated);
        ASSERT_TRUE(dir.isValid());
        // The site goes to Q:\ZEL, drive Q mapped into the test's folder, as D:\ZEL is at a site.
        savedDrive = qgetenv("ZEL_DRIVE_Q");
        qputenv("ZEL_DRIVE_Q", dir.path().toLocal8Bit());
        gErrFile = dir.filePath(QStringLiteral("err.log"));
        gLogFile = dir.filePath(QStringLiteral("log.log"));
        options.root = QStringLiteral("Q:\\ZEL");
        options.night = QDate(2024, 3, 1);
        options.bills = 30;
        options.menuFile = dir.filePath(QStringLiteral("none/ZELMenu.txt"));
        options.msgScript = dir.filePath(QStringLiteral("none/QZMSG.sql"));
    }
    void TearDown() override
    {
        qputenv("ZEL_DRIVE_Q", savedDrive);
        gErrFile = savedErr;
        gLogFile = savedLog;
        gIniFile = savedIni;
    }

    // The main connection as the headquarters program builds it from its parameter file.
    ConnectionPtr openHq(const DemoSiteResult& r)
    {
        gIniFile = r.iniFile;
        EXPECT_EQ(ReadINI(r.iniFile, QStringLiteral("PARAM"), QStringLiteral("DBProvider")),
                  QStringLiteral("JET"));
        const QString source = ReadINI(r.iniFile, QStringLiteral("PARAM"), QStringLiteral("DBSource"));
        QString pwd = ReadINI(r.iniFile, QStringLiteral("PARAM"), QStringLiteral("DBPWD"));
        if (pwd.isEmpty())
            pwd = DefaultDBPwd();
        ConnectionPtr cnn;
        EXPECT_TRUE(ConnectADO(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + source +
                                   QStringLiteral(";Jet OLEDB:Database Password=") +
                                   Encrypt(pwd, CipherKey()),
                               cnn));
        return cnn;
    }

    // A store's connection string as the store connection makes it: the store system's template,
    // ";" when missing, the deciphered password, [DBNAME] replaced by the store's CompNo.
    static QString storeConnStr(Connection& hq, const QString& storeId)
    {
        RecordsetPtr rs = hq.OpenRecordset(
            QStringLiteral("select adocntstr , dbpwd from qz_apsys where apid = 'VK' or apid like 'AP%' "));
        if (rs->EOF_())
            return QString();
        QString cs = rs->value(0).toString();
        if (!cs.endsWith(QLatin1Char(';')))
            cs += QLatin1Char(';');
        cs += QStringLiteral("PWD=") + Encrypt(rs->value(1).toString(), CipherKey());
        const QString db =
            scalar(hq, QStringLiteral("Select CompNo From Store  Where StoreID = ") + QuotStr(storeId));
        return cs.replace(QStringLiteral("[DBNAME]"), db);
    }

    QTemporaryDir dir;
    ScopedRecordingServices services;
    DemoSiteOptions options;
    QByteArray savedDrive;
    QString savedErr = gErrFile, savedLog = gLogFile, savedIni = gIniFile;
};

} // namespace

TEST_F(DemoSiteTest, OpensWithItsTablesAdminAndThreeReachableStores)
{
    const DemoSiteResult r = buildDemoSite(options);
    EXPECT_EQ(QFileInfo(r.hqFile).canonicalFilePath(),
              QFileInfo(dir.filePath(QStringLiteral("ZEL/DATA/ZEL.MDB"))).canonicalFilePath());
    EXPECT_TRUE(demoSiteExists(options.root));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("DAT"))).isDir()); // the data folder beside the program's
    EXPECT_EQ(ReadINI(r.iniFile, QStringLiteral("PARAM"), QStringLiteral("DDSettleSeconds")),
              QStringLiteral("0"));

    ConnectionPtr hq = openHq(r);
    ASSERT_TRUE(hq && hq->isOpen());
    for (const char* table : {"QZ_APSYS", "QZ_USER", "QZ_RIGHT", "xxPARAM", "xxAPLOG", "STORE", "DSALES",
                              "OCHECK", "M_CHECK", "TK_I", "CUST", "MATORDER"})
        EXPECT_FALSE(hq->OpenRecordset(
                           QStringLiteral("SELECT name FROM sqlite_master WHERE name = '%1' COLLATE NOCASE")
                               .arg(QLatin1String(table)))
                         ->EOF_())
            << table;

    // ADMIN signs in with the printed password, which no file of the site holds in clear.
    // Digits only, within the ten characters a password may have: the keypad of the login
    // enters it and the own password change takes it.
    ASSERT_TRUE(QRegularExpression(QStringLiteral("^[0-9]{8}$")).match(r.adminPassword).hasMatch())
        << r.adminPassword.toStdString();
    RecordsetPtr user = hq->OpenRecordset(
        QStringLiteral("SELECT GrpID, UserPwd, FreezeDate FROM QZ_USER WHERE UserID = 'ADMIN'"));
    ASSERT_FALSE(user->EOF_());
    EXPECT_EQ(user->value(0).toString(), QStringLiteral("ADMIN"));
    EXPECT_EQ(user->value(1).toString(), EncodePwd(r.adminPassword));
    EXPECT_TRUE(user->value(2).isNull());
    EXPECT_EQ(scalar(*hq, QStringLiteral("SELECT count(*) FROM QZ_GRP WHERE GrpID = 'ADMIN'")),
              QStringLiteral("1"));
    QDirIterator files(dir.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile f(files.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_FALSE(f.readAll().contains(r.adminPassword.toLatin1())) << f.fileName().toStdString();
    }

    // Three systems; three stores, each database reached through the store system's template.
    EXPECT_EQ(scalar(*hq, QStringLiteral("SELECT count(*) FROM QZ_APSYS")), QStringLiteral("3"));
    EXPECT_TRUE(scalar(*hq, QStringLiteral("SELECT ADOCntStr FROM QZ_APSYS WHERE APID = 'VK'"))
                    .contains(QStringLiteral("[DBNAME]")));
    EXPECT_EQ(
        scalar(*hq, QStringLiteral("SELECT count(*) FROM STORE WHERE Remark <> 'NOD' AND ZoneNo <> 'XXX'")),
        QStringLiteral("3"));
    QSet<QString> files3;
    for (const QString& id : demoStoreIds()) {
        const QString cs = storeConnStr(*hq, id);
        ConnectionPtr store;
        ASSERT_TRUE(ConnectADO(cs, store)) << cs.toStdString();
        files3 << QFileInfo(
                      resolvePath(
                          cs.section(QStringLiteral("Data Source="), 1).section(QLatin1Char(';'), 0, 0)))
                      .canonicalFilePath();
        EXPECT_EQ(scalar(*store, QStringLiteral("SELECT count(*) FROM OCHECK")), QStringLiteral("0"))
            << id.toStdString();
        EXPECT_EQ(scalar(*store, QStringLiteral("SELECT ParamValue FROM xxParam WHERE ParamID = 'OPDATE'")),
                  QStringLiteral("2024/03/01"));
        EXPECT_EQ(scalar(*store, QStringLiteral("SELECT count(*) FROM MENUITEM")),
                  QString::number(ddCatalogue().size()));
        EXPECT_EQ(scalar(*store, QStringLiteral("SELECT count(*) FROM RPTTIMESET")), QStringLiteral("4"));
    }
    EXPECT_EQ(files3.size(), 3); // three files, not one opened three times

    // One night of files of every store in the folder the loader setting names.
    EXPECT_EQ(settings::GetSetting(QStringLiteral("ZEL"), QStringLiteral("ZEL"), QStringLiteral("StoreDD")),
              QStringLiteral("Q:\\ZEL\\DDFILE\\IN"));
    QStringList names = QDir(nativePath(r.exchangeDir)).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(names, (QStringList{"DD20240301_001.txt", "DD20240301_002.txt", "DD20240301_003.txt",
                                  "DDCU20240301_001.txt", "DDCU20240301_002.txt", "DDCU20240301_003.txt",
                                  "DDMO20240301_001.txt", "DDMO20240301_002.txt", "DDMO20240301_003.txt"}));
    // The stores' own folders will be siblings of the exchange folder, inside the site.
    EXPECT_EQ(QDir::cleanPath(nativePath(r.exchangeDir) + QStringLiteral("/../001")),
              QDir::cleanPath(dir.filePath(QStringLiteral("ZEL/DDFILE/001"))));

    // Neither a menu file nor a message catalogue was there: said, not failed.
    EXPECT_EQ(r.notes.size(), 2);
    EXPECT_TRUE(r.menuFile.isEmpty());
    EXPECT_TRUE(r.msgFile.isEmpty());
}

TEST_F(DemoSiteTest, AnExistingSiteIsKeptUnlessReplaced)
{
    const DemoSiteResult first = buildDemoSite(options);
    QFile hq(first.hqFile);
    ASSERT_TRUE(hq.open(QIODevice::ReadOnly));
    const QByteArray before = hq.readAll();
    hq.close();
    EXPECT_THROW(buildDemoSite(options), Error);
    ASSERT_TRUE(hq.open(QIODevice::ReadOnly));
    EXPECT_EQ(hq.readAll(), before);
    hq.close();

    options.replace = true;
    const DemoSiteResult second = buildDemoSite(options);
    EXPECT_NE(second.adminPassword, first.adminPassword);
    ConnectionPtr cnn = openHq(second);
    ASSERT_TRUE(cnn);
    EXPECT_EQ(scalar(*cnn, QStringLiteral("SELECT count(*) FROM STORE")), QStringLiteral("3"));
    EXPECT_EQ(scalar(*cnn, QStringLiteral("SELECT UserPwd FROM QZ_USER WHERE UserID = 'ADMIN'")),
              EncodePwd(second.adminPassword));
    EXPECT_FALSE(QFileInfo::exists(second.hqFile + QStringLiteral(".part")));
}

TEST_F(DemoSiteTest, LoadsTheMenuFileAndMessageCatalogueWhenPresent)
{
    // A menu file of the setup tool's form, with a system row that the site's own three replace.
    options.menuFile = dir.filePath(QStringLiteral("ZELMenu.utf8.txt"));
    QFile menu(options.menuFile);
    ASSERT_TRUE(menu.open(QIODevice::WriteOnly));
    menu.write("TABLECSV_QZ_Grp\r\nGrpID,GrpName,Remark\r\n'ADMIN','系統管理者',''\r\n"
               "TABLECSV_QZ_PROG\r\nAPID,ProgID,ProgName,ProgType,Remark\r\n"
               "'ZEL','ZEL0101','#店#資料',,''\r\n'ZEL','ZEL0102',#分店交易資料載入#,'EXE',NULL\r\n"
               "TABLECSV_QZ_APSYS\r\nAPID,APName\r\n'XX','old'\r\n");
    menu.close();
    options.msgScript = dir.filePath(QStringLiteral("QZMSG.sql"));
    QFile msg(options.msgScript);
    ASSERT_TRUE(msg.open(QIODevice::WriteOnly));
    msg.write("CREATE TABLE Msg (RNo INTEGER PRIMARY KEY, MsgID varchar(30), MsgText text);\n"
              "INSERT INTO Msg (MsgID, MsgText) VALUES ('EnterUserID', '請輸入使用者代號');\n");
    msg.close();

    const DemoSiteResult r = buildDemoSite(options);
    EXPECT_TRUE(r.notes.isEmpty()) << r.notes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(r.menuFile, options.menuFile);
    EXPECT_EQ(QFileInfo(r.msgFile).canonicalFilePath(),
              QFileInfo(dir.filePath(QStringLiteral("ZEL/QZMSG.MDB"))).canonicalFilePath());
    ConnectionPtr hq = openHq(r);
    ASSERT_TRUE(hq);
    EXPECT_EQ(scalar(*hq, QStringLiteral("SELECT ProgName FROM QZ_PROG WHERE ProgID = 'ZEL0102'")),
              QStringLiteral("分店交易資料載入"));
    EXPECT_EQ(scalar(*hq, QStringLiteral("SELECT count(*) FROM QZ_GRP")), QStringLiteral("1"));
    EXPECT_EQ(
        scalar(*hq, QStringLiteral("SELECT count(*) FROM QZ_RIGHT WHERE GrpID = 'ADMIN' AND RFlag = 'Y'")),
        QStringLiteral("2"));
    EXPECT_EQ(scalar(*hq, QStringLiteral(
                              "SELECT group_concat(APID) FROM (SELECT APID FROM QZ_APSYS ORDER BY APID)")),
              QStringLiteral("JW,VK,ZEL"));
    ConnectionPtr cat;
    ASSERT_TRUE(ConnectADO(
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;data source=") + r.msgFile + QLatin1Char(';'), cat));
    EXPECT_EQ(scalar(*cat, QStringLiteral("SELECT MsgText FROM Msg WHERE MsgID = 'EnterUserID'")),
              QStringLiteral("請輸入使用者代號"));
}

// A menu file that breaks the rules leaves the registry as it was and the site still builds.
TEST_F(DemoSiteTest, ABrokenMenuFileLoadsNothing)
{
    const struct
    {
        const char* name;
        const char* body;
    } cases[] = {
        {"injected table", "TABLECSV_QZ_PROG\r\nAPID,ProgID\r\n'ZEL','A'\r\nTABLECSV_QZ_PROG; DROP TABLE "
                           "STORE\r\nAPID\r\n'x'\r\n"},
        {"injected value",
         "TABLECSV_QZ_PROG\r\nAPID,ProgID\r\n'ZEL','A'\r\n'ZEL','B'); DELETE FROM STORE; --\r\n"},
        {"bad column", "TABLECSV_QZ_PROG\r\nAPID,ProgID) VALUES ('a','b'); --\r\n'ZEL','A'\r\n"},
        {"no such table", "TABLECSV_QZ_NOPE\r\nAPID\r\n'ZEL'\r\n"},
        {"section at end", "TABLECSV_QZ_PROG\r\nAPID,ProgID\r\n'ZEL','A'\r\nTABLECSV_QZ_GRP\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir site;
        qputenv("ZEL_DRIVE_Q", site.path().toLocal8Bit());
        options.menuFile = site.filePath(QStringLiteral("ZELMenu.utf8.txt"));
        QFile menu(options.menuFile);
        ASSERT_TRUE(menu.open(QIODevice::WriteOnly));
        menu.write(c.body);
        menu.close();
        const DemoSiteResult r = buildDemoSite(options);
        EXPECT_TRUE(r.menuFile.isEmpty());
        ASSERT_FALSE(r.notes.isEmpty());
        ConnectionPtr hq = openHq(r);
        ASSERT_TRUE(hq);
        EXPECT_EQ(scalar(*hq, QStringLiteral("SELECT count(*) FROM QZ_PROG")), QStringLiteral("0"));
        EXPECT_EQ(scalar(*hq, QStringLiteral("SELECT count(*) FROM STORE")), QStringLiteral("3"));
    }
}
