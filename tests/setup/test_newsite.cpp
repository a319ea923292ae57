// A new site as the README leads a person through it, on the test server at whatever port it
// listens on: the setup tool's settings written by hand in the README's spelling, the tool's
// steps 03, 05 and 06 with the server typed as "127.0.0.1:<port>", then zel-site-params and
// zel-set-superuser on ZEL's parameter file, and a sign-in of the super-user in ZEL (run as a
// child of the shell's program-end test, which drives the real program run).
#include "ToolFixture.h"

#include "foundation/basBase.h"
#include "tools/lib/MsgCatalog.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace zel;
using namespace zel::test;

namespace {

int runProgram(const QString& program, const QStringList& args, const QByteArray& input,
               const QProcessEnvironment& env, QString* output)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return -1;
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return -2;
    }
    *output = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -3;
}

TEST(NewSite, SetUpThroughTheToolAndTheSiteToolsThenSignedInOnItsPort)
{
    const QString signIn = QCoreApplication::applicationDirPath() + QStringLiteral("/shell_test_programend");
    if (!QFile::exists(signIn))
        GTEST_SKIP() << "shell_test_programend is not built";
    // The database the tool's option ZEL_2 creates; the site object holds its name and drops it.
    ZEL_SITE_DB(site, DbEngine::PostgreSQL, 0, QStringLiteral("ZEL_2"));
    ASSERT_EQ(
        SiteDb::pgExec(QStringLiteral("postgres"), QStringLiteral("DROP DATABASE \"ZEL_2\" WITH (FORCE)")),
        QString());
    const QString store = QStringLiteral("zns_%1").arg(QCoreApplication::applicationPid());
    struct DropStore
    {
        QString name;
        ~DropStore()
        {
            SiteDb::pgExec(QStringLiteral("postgres"), QStringLiteral("DROP DATABASE IF EXISTS ") + name);
        }
    } dropStore{store};

    ToolSandbox box(false);
    ModalAnswerer answer;
    // The tool's settings as the README spells them, written by hand.
    const QProcessEnvironment env = SiteDb::scriptEnvironment();
    QDir().mkpath(box.tmp(QStringLiteral("config/ZEL")));
    writeAnsiText(
        box.tmp(QStringLiteral("config/ZEL/zelupdate.conf")),
        QStringLiteral("[setup]\nPGSuperHost=%1\nPGSuperPwd=%2\nPGSuperUser=%3\nPGTablespaceDir=%4\n")
            .arg(env.value(QStringLiteral("ZEL_PG_SUPERHOST")),
                 env.value(QStringLiteral("ZEL_PG_SUPERPASSWORD")),
                 env.value(QStringLiteral("ZEL_PG_SUPERUSER")),
                 env.value(QStringLiteral("ZEL_PG_TABLESPACE_DIR"))));

    // Step 1: the server address with its port, and the account's password, typed.
    fmZELUpdate& w = box.window();
    const QString port = PgTestDb::attribute(QStringLiteral("port"));
    w.txtServerIP->setText(QStringLiteral("127.0.0.1:") + port);
    w.txtDBAccountPwd->clear();
    QTest::keyClicks(w.txtDBAccountPwd, SiteDb::qzsaPassword());
    ASSERT_EQ(DBAccountPwd(), SiteDb::qzsaPassword());
    w.optDBName[1]->click();
    ASSERT_EQ(w.fvDBName, QStringLiteral("ZEL_2"));

    // Steps 3, 4 and 5 of the README.
    w.cmdCreateZELDB_Click();
    ASSERT_TRUE(box.services.rec.boxes.isEmpty()) << box.services.rec.boxes.value(0).text.toStdString();
    w.cmdCreateMenu_Click();
    ASSERT_EQ(w.elaMsg->Caption(), QStringLiteral("主選單設定完成"))
        << box.logLines().join('\n').toStdString();
    w.txtStoreID->setText(QStringLiteral("S01"));
    w.txtCompNo->setText(store);
    w.cmdCreateStoreDB_Click();
    ASSERT_TRUE(box.services.rec.boxes.isEmpty()) << box.services.rec.boxes.value(0).text.toStdString();
    const QStringList log = box.logLines();
    EXPECT_TRUE(log.contains(QStringLiteral("建立資料庫|成功建立S01資料庫"))) << log.join('\n').toStdString();
    // Each script step says where it went: the server, the port and the superuser.
    EXPECT_TRUE(log.contains(QStringLiteral("建立資料庫|伺服器 127.0.0.1 埠 ") + port +
                             QStringLiteral(", 帳號 QZSA, 超級使用者 ") +
                             env.value(QStringLiteral("ZEL_PG_SUPERUSER")) + QStringLiteral(" 經 ") +
                             env.value(QStringLiteral("ZEL_PG_SUPERHOST"))))
        << log.join('\n').toStdString();
    // The store system's template keeps "PORT=5432" as written, the port rides with the server.
    EXPECT_EQ(SiteDb::pgScalar(QStringLiteral("ZEL_2"),
                               QStringLiteral("SELECT ADOCntStr FROM qz_apsys WHERE APID = 'VK'")),
              QStringLiteral("DRIVER={POSTGRESQL UNICODE};DATABASE=[DBNAME];SERVER=127.0.0.1:") + port +
                  QStringLiteral(";UID=QZSA;PORT=5432;"));

    // ZEL's program folder: the message catalogue, then the two site tools on its parameter file.
    const QString program = box.tmp(QStringLiteral("zel"));
    QDir().mkpath(program);
    QString error;
    ASSERT_TRUE(
        tools::buildMsgCatalog(program + QStringLiteral("/QZMSG.MDB"), tools::defaultMsgScript(), &error))
        << error.toStdString();
    const QString ini = program + QStringLiteral("/ZEL.INI");
    const QProcessEnvironment plain = QProcessEnvironment::systemEnvironment();
    QString out;
    ASSERT_EQ(runProgram(QStringLiteral(ZEL_BUILD_DIR "/tools/zel-site-params"),
                         {QStringLiteral("--kind"), QStringLiteral("PGSQL"), QStringLiteral("--source"),
                          QStringLiteral("127.0.0.1:") + port, QStringLiteral("--db"),
                          QStringLiteral("ZEL_2"), ini},
                         SiteDb::qzsaPassword().toUtf8() + '\n', plain, &out),
              0)
        << out.toStdString();
    ASSERT_EQ(runProgram(QStringLiteral(ZEL_BUILD_DIR "/tools/zel-set-superuser"), {ini}, "20261227\n", plain,
                         &out),
              0)
        << out.toStdString();

    // The super-user signs in on the new site and leaves by the menu.
    const QString childTmp = box.tmp(QStringLiteral("child"));
    QDir().mkpath(childTmp + QStringLiteral("/config"));
    QProcessEnvironment childEnv = plain;
    childEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    childEnv.insert(QStringLiteral("ZEL_TEST_CHILD"), QStringLiteral("ZelProgramEnd"));
    childEnv.insert(QStringLiteral("ZEL_END_DIR"), program);
    childEnv.insert(QStringLiteral("ZEL_END_PATH"), QStringLiteral("menu"));
    childEnv.insert(QStringLiteral("ZEL_END_USER"), QStringLiteral("tobra"));
    childEnv.insert(QStringLiteral("ZEL_END_PASSWORD"), QStringLiteral("20261227"));
    childEnv.insert(QStringLiteral("XDG_CONFIG_HOME"), childTmp + QStringLiteral("/config"));
    childEnv.insert(QStringLiteral("TMPDIR"), childTmp);
    childEnv.insert(QStringLiteral("XDG_RUNTIME_DIR"), childTmp);
    QFile::setPermissions(childTmp, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(runProgram(signIn, {}, QByteArray(), childEnv, &out), 0) << out.toStdString();
    const QStringList logins = QDir(program).entryList({QStringLiteral("L*.txt")}, QDir::Files);
    ASSERT_EQ(logins.size(), 1) << out.toStdString();
    EXPECT_TRUE(
        readAnsiText(program + QLatin1Char('/') + logins.first()).contains(QStringLiteral("[登入]TOBRA")));
}

} // namespace
