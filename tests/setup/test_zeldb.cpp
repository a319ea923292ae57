// Step 03 on the test server: the tool creates the headquarters database "ZEL" through its
// scripts. The name is fixed, so these tests hold the lock on it (CTest and server side).
#include "ToolFixture.h"

#include "foundation/basBase.h"
#include "platform/TextFile.h"

#include <QLineEdit>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace zel;
using namespace zel::test;

namespace {

const QString kZel = QStringLiteral("ZEL");

QString tableCount()
{
    return SiteDb::pgScalar(kZel,
                            QStringLiteral("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"));
}

TEST(CreateZelDb, ToolCreatesTheDatabaseAndASecondRunKeepsItsRows)
{
    // The site object holds the name's lock and drops the database at the end.
    ZEL_SITE_DB(site, DbEngine::PostgreSQL, 0, kZel);
    ASSERT_EQ(
        SiteDb::pgExec(QStringLiteral("postgres"), QStringLiteral("DROP DATABASE \"ZEL\" WITH (FORCE)")),
        QString());
    ASSERT_TRUE(SiteDb::pgScalar(QStringLiteral("postgres"),
                                 QStringLiteral("SELECT 1 FROM pg_database WHERE datname = 'ZEL'"))
                    .isEmpty());
    ToolSandbox box;
    ModalAnswerer answer;
    fmZELUpdate& w = box.window();
    w.cmdCreateZELDB_Click();
    EXPECT_TRUE(box.services.rec.boxes.isEmpty())
        << (box.services.rec.boxes.isEmpty() ? "" : box.services.rec.boxes[0].text.toStdString());
    EXPECT_EQ(box.logLines(), (QStringList{ToolSandbox::targetLine(true),
                                           QStringLiteral("建立資料庫|成功建立pgdata/ZEL資料庫")}));
    EXPECT_EQ(w.elaMsg->Caption(), QStringLiteral("成功建立pgdata/ZEL資料庫"));
    EXPECT_EQ(tableCount(), QStringLiteral("57"));
    EXPECT_EQ(SiteDb::pgScalar(
                  QStringLiteral("postgres"),
                  QStringLiteral("SELECT pg_get_userbyid(datdba) FROM pg_database WHERE datname = 'ZEL'")),
              QStringLiteral("QZSA"));

    // The next steps connect as QZSA with the tool's password.
    ASSERT_TRUE(w.ConnectServer(QStringLiteral("系統建置")));
    gCnn->Execute(QStringLiteral("INSERT INTO STORE (StoreID, ListNo) VALUES ('S01', 1)"));
    gCnn->Close();

    // Pressed again: success, nothing dropped or doubled.
    w.cmdCreateZELDB_Click();
    EXPECT_TRUE(box.services.rec.boxes.isEmpty());
    EXPECT_EQ(box.logLines().size(), 5);
    EXPECT_EQ(SiteDb::pgScalar(kZel, QStringLiteral("SELECT count(*) FROM store")), QStringLiteral("1"));
    EXPECT_EQ(tableCount(), QStringLiteral("57"));
    EXPECT_TRUE(answer.seen.isEmpty());
}

TEST(CreateZelDb, RefusalsAndFailuresShowTheirMessages)
{
    ZEL_SITE_DB(site, DbEngine::PostgreSQL, 0, kZel);
    ToolSandbox box;
    ModalAnswerer answer;
    fmZELUpdate& w = box.window();

    // A failing script without error output: its exit code is shown.
    writeAnsiText(box.toolFile(QStringLiteral("genZEL15.bat")), QStringLiteral("echo failing\nexit 3\n"));
    w.cmdCreateZELDB_Click();
    ASSERT_EQ(box.services.rec.boxes.size(), 1);
    EXPECT_EQ(box.services.rec.boxes[0].text, QStringLiteral("建立pgdata/ZEL資料庫失敗:3"));
    EXPECT_EQ(box.logLines(), QStringList{ToolSandbox::targetLine(true)});

    // The real script stops at its first failing command: a broken table script fails the run.
    QFile::remove(box.toolFile(QStringLiteral("genZEL15.bat")));
    QFile::copy(SiteDb::scriptDir() + QStringLiteral("/genZEL15.bat"),
                box.toolFile(QStringLiteral("genZEL15.bat")));
    writeAnsiText(
        box.toolFile(QStringLiteral("genZELTable.sql")),
        QStringLiteral("CREATE TABLE IF NOT EXISTS zelt_probe (a int);\nSELECT no_such_column FROM store;\n"
                       "SELECT 1;\n"));
    w.cmdCreateZELDB_Click();
    ASSERT_EQ(box.services.rec.boxes.size(), 2);
    // psql's reason follows the code in the box and stands on the log page.
    const QString shown = box.services.rec.boxes[1].text;
    EXPECT_TRUE(shown.startsWith(QStringLiteral("建立pgdata/ZEL資料庫失敗:3\r\n"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("no_such_column"))) << shown.toStdString();
    EXPECT_TRUE(box.logLines().join(QLatin1Char('\n')).contains(QStringLiteral("建立資料庫|psql:")))
        << box.logLines().join(QLatin1Char('\n')).toStdString();
    const int logged = box.logLines().size();

    // A missing table script: the notice names it and nothing runs.
    QFile::remove(box.toolFile(QStringLiteral("genZELTable.sql")));
    w.cmdCreateZELDB_Click();
    EXPECT_EQ(answer.seen,
              QStringList{QStringLiteral("找不到檔案:") + box.toolFile(QStringLiteral("genZELTable.sql"))});

    // psql missing: -1 and nothing runs.
    QFile::copy(SiteDb::scriptDir() + QStringLiteral("/genZELTable.sql"),
                box.toolFile(QStringLiteral("genZELTable.sql")));
    gInstallIni = box.tmp(QStringLiteral("install.ini"));
    writeAnsiText(gInstallIni, QStringLiteral("[PARAM]\r\nPGBinDir=") + box.tmp(QStringLiteral("nobin")) +
                                   QStringLiteral("\r\n"));
    w.cmdCreateZELDB_Click();
    ASSERT_EQ(box.services.rec.boxes.size(), 3);
    EXPECT_EQ(box.services.rec.boxes[2].text, QStringLiteral("建立pgdata/ZEL資料庫失敗:-1"));

    // No PostgreSQL installation.
    writeAnsiText(gInstallIni, QStringLiteral("[PARAM]\r\nPGDir=") + box.tmp(QStringLiteral("nopg")) +
                                   QStringLiteral("\r\n"));
    w.cmdCreateZELDB_Click();
    ASSERT_EQ(box.services.rec.boxes.size(), 4);
    EXPECT_EQ(box.services.rec.boxes[3].text, QStringLiteral("找不到Postgre安裝資料夾!"));

    // SQL Server with setZEL.sql missing: the notice names it.
    w.optSQL->setChecked(true);
    QFile::remove(box.toolFile(QStringLiteral("setZEL.sql")));
    w.cmdCreateZELDB_Click();
    EXPECT_EQ(answer.seen.last(), QStringLiteral("找不到檔案:") + box.toolFile(QStringLiteral("setZEL.sql")));
    // A failing SQL Server script shows no code.
    writeAnsiText(box.toolFile(QStringLiteral("setZEL.sql")), QStringLiteral("--\n"));
    writeAnsiText(box.toolFile(QStringLiteral("setZEL.bat")), QStringLiteral("exit 3\n"));
    w.cmdCreateZELDB_Click();
    ASSERT_EQ(box.services.rec.boxes.size(), 5);
    EXPECT_EQ(box.services.rec.boxes[4].text, QStringLiteral("建立SQL Server/ZEL資料庫失敗"));
    EXPECT_EQ(box.logLines().size(), logged);
    // The broken table script made no table that stayed unnoticed: the run failed before "done".
    EXPECT_EQ(SiteDb::pgScalar(kZel, QStringLiteral("SELECT count(*) FROM store")), QStringLiteral("0"));
}

TEST(CreateZelDb, ScriptErrorLinesReachTheLogPageWithoutPasswords)
{
    ToolSandbox box;
    ModalAnswerer answer;
    SaveToolSetting(QStringLiteral("PGSuperPwd"), QStringLiteral("super-secret-1"));
    fmZELUpdate& w = box.window();
    // A script that names both passwords in its error output, as a careless one might.
    writeAnsiText(
        box.toolFile(QStringLiteral("genZEL15.bat")),
        QStringLiteral("echo \"psql: error: FATAL: password $ZEL_QZSA_PASSWORD / $ZEL_PG_SUPERPASSWORD "
                       "refused\" >&2\necho \"UPDATE QZ_USER SET UserPwd = 'abc123'\" >&2\nexit 2\n"));
    w.cmdCreateZELDB_Click();
    ASSERT_EQ(box.services.rec.boxes.size(), 1);
    const QString shown = box.services.rec.boxes[0].text;
    EXPECT_EQ(shown, QStringLiteral(
                         "建立pgdata/ZEL資料庫失敗:2\r\npsql: error: FATAL: password *** / *** refused\r\n"
                         "UPDATE QZ_USER SET UserPwd = '***'"));
    EXPECT_EQ(box.logLines(),
              (QStringList{ToolSandbox::targetLine(true),
                           QStringLiteral("建立資料庫|psql: error: FATAL: password *** / *** refused"),
                           QStringLiteral("建立資料庫|UPDATE QZ_USER SET UserPwd = '***'")}));
    EXPECT_FALSE(shown.contains(SiteDb::qzsaPassword()));
}

} // namespace
