// The headquarters program ends with its own exit code on every way out once a user has signed
// in (or was refused) and connections are open: the menu's exit, the window's close box, the exit
// button, the remote shutdown by UDP, a refused sign-in. Each runs in a child process of this test
// program, which drives the real program run (RunZEL) and ends as the program does.
#include "foundation/Globals.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "foundation/basMsg.h"
#include "hqdata/bmCalcZELData.h"
#include "hqdata/fdZEL.h"
#include "platform/Profile.h"
#include "platform/SystemServices.h"
#include "platform/TextFile.h"
#include "shell/bmMain.h"
#include "shell/frmMenu.h"
#include "shell/frmXXLogin.h"
#include "support/ChildProcess.h"
#include "support/PgTestDb.h"
#include "support/SiteDb.h"
#include "support/WriterSite.h"
#include "tools/lib/MsgCatalog.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>
#include <gtest/gtest.h>

using namespace zel;
using namespace zel::test;

namespace {

const QString kUser = QStringLiteral("A001");
const QString kPassword = QStringLiteral("1234");

// The child: the program run as the program runs it, with its boxes answered (Yes, OK) and no
// machine shut down; a timer signs in at the login window (as ZEL_END_USER with
// ZEL_END_PASSWORD, by default the fixture's user) and then takes the way out that ZEL_END_PATH
// names. Other tests start it too, for a sign-in on a site they made.
ZEL_TEST_CHILD_ENTRY(ZelProgramEnd)
{
    const QString dir = qEnvironmentVariable("ZEL_END_DIR");
    const QString path = qEnvironmentVariable("ZEL_END_PATH");
    const QString user = qEnvironmentVariable("ZEL_END_USER", kUser);
    const QString password = qEnvironmentVariable("ZEL_END_PASSWORD", kPassword);
    const quint16 port = quint16(qEnvironmentVariableIntValue("ZEL_END_UDP_PORT"));
    gMsgDir = dir;
    setSystemServices(new RecordingSystemServices);
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [=] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* login = qobject_cast<frmXXLogin*>(modal)) {
            login->txtUserID->setText(user);
            login->txtUserPWD->setText(path == QLatin1String("refused") ? QStringLiteral("wrong") : password);
            login->cmdOK->click();
            return;
        }
        if (modal || !frmMenu::isLoaded() || !frmMenu::instance().isVisible())
            return;
        timer->stop();
        // A store connection and the aggregation's copies, as a load run leaves them.
        ConnectADO(gConnStr, gStoreCnn);
        calcContext().hqCnn = gCnn;
        calcContext().storeCnn = gStoreCnn;
        frmMenu& menu = frmMenu::instance();
        if (path == QLatin1String("menu"))
            menu.menuExit_Click();
        else if (path == QLatin1String("close"))
            menu.close();
        else if (path == QLatin1String("button"))
            menu.cmdExit->click();
        else if (path == QLatin1String("udp")) {
            // Sent again every half second until the program ends: a datagram may be lost.
            auto* socket = new QUdpSocket(qApp);
            auto* again = new QTimer(qApp);
            QObject::connect(again, &QTimer::timeout, [socket, port] {
                socket->writeDatagram(QByteArrayLiteral("UCMDQZMENUEXIT"), QHostAddress::LocalHost, port);
            });
            again->start(500);
            socket->writeDatagram(QByteArrayLiteral("UCMDQZMENUEXIT"), QHostAddress::LocalHost, port);
        }
    });
    timer->start(50);
    return RunZEL(dir, QStringLiteral("ZEL"));
}

class ProgramEnd : public ::testing::TestWithParam<DbEngine>
{
protected:
    void SetUp() override
    {
        // A database of a fixed upper-case name on PostgreSQL: the start upper-cases QZMENU.
        site = std::make_unique<SiteDb>(
            GetParam(), 0, GetParam() == DbEngine::PostgreSQL ? QStringLiteral("ZEL_3") : QString());
        if (!site->available())
            GTEST_SKIP() << "ZEL_TEST_PG is not set";
        ASSERT_TRUE(site->ok()) << site->error().toStdString();
        ConnectionPtr cnn;
        ASSERT_TRUE(ConnectADO(site->hqConnStr(), cnn));
        cnn->Execute(
            QStringLiteral("INSERT INTO QZ_USER (UserID, UserName, UserPwd, GrpID, PwdUpdDate) VALUES ('") +
            kUser + QStringLiteral("', 'tester', '") + EncodePwd(kPassword) + QStringLiteral("', 'ADMIN', ") +
            QuotDate(QDateTime::currentDateTime()) + QStringLiteral(")"));
        cnn->Close();

        ini = dir.filePath(QStringLiteral("ZEL.INI"));
        QUdpSocket probe; // a free port for the listener
        ASSERT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
        udpPort = probe.localPort();
        probe.close();
        const bool pg = GetParam() == DbEngine::PostgreSQL;
        const QList<QPair<QString, QString>> values{
            {QStringLiteral("CustName"), QStringLiteral("測試餐飲")},
            {QStringLiteral("DBProvider"), pg ? QStringLiteral("PGSQL") : QStringLiteral("JET")},
            {QStringLiteral("DBSource"), pg ? PgTestDb::attribute(QStringLiteral("host")) + QLatin1Char(':') +
                                                  PgTestDb::attribute(QStringLiteral("port"))
                                            : site->hqName()},
            {QStringLiteral("QZMENU"), pg ? site->hqName() : QString()},
            {QStringLiteral("DBPWD"),
             pg ? Encrypt(SiteDb::qzsaPassword(), QStringLiteral("RW_HOP")) : QString()},
            {QStringLiteral("QZMENUPort"), QString::number(udpPort)},
            {QStringLiteral("UDPCmdSenders"), QStringLiteral("127.0.0.1")},
        };
        for (const auto& [key, value] : values)
            ASSERT_TRUE(profile::writeString(QStringLiteral("PARAM"), key, value, ini));
        QString error;
        ASSERT_TRUE(tools::buildMsgCatalog(dir.filePath(QStringLiteral("QZMSG.MDB")),
                                           tools::defaultMsgScript(), &error))
            << error.toStdString();
        QDir().mkpath(dir.filePath(QStringLiteral("config")));
        QDir().mkpath(dir.filePath(QStringLiteral("tmp")));
        QFile::setPermissions(dir.filePath(QStringLiteral("tmp")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    ChildResult run(const char* path)
    {
        QProcessEnvironment env;
        env.insert(QStringLiteral("ZEL_END_DIR"), dir.path());
        env.insert(QStringLiteral("ZEL_END_PATH"), QString::fromLatin1(path));
        env.insert(QStringLiteral("ZEL_END_UDP_PORT"), QString::number(udpPort));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("TMPDIR"), dir.filePath(QStringLiteral("tmp")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("tmp")));
        return runChild("ZelProgramEnd", env);
    }
    // The activity log of the child's runs (named after the running program file).
    QString activityLog() const
    {
        const QStringList logs = QDir(dir.path()).entryList({QStringLiteral("*.LOG")}, QDir::Files);
        return logs.isEmpty() ? QString() : readAnsiText(dir.filePath(logs.first()));
    }

    QTemporaryDir dir;
    QString ini;
    quint16 udpPort = 0;
    std::unique_ptr<SiteDb> site;
};

TEST_P(ProgramEnd, EveryWayOutEndsWithExitCodeZero)
{
    const char* paths[] = {"menu", "close", "button", "udp", "refused"};
    for (const char* path : paths) {
        if (GetParam() == DbEngine::PostgreSQL &&
            (qstrcmp(path, "close") == 0 || qstrcmp(path, "button") == 0))
            continue; // the same way out as "menu" once the window is up; one engine shows it
        const ChildResult r = run(path);
        EXPECT_FALSE(r.crashed) << path << "\n" << r.output.toStdString();
        EXPECT_EQ(r.exitCode, 0) << path << "\n" << r.output.toStdString();
    }
    // The runs signed in and the menu's exit was taken (its log line), not a crash on the way.
    const QString log = activityLog();
    EXPECT_TRUE(log.contains(QStringLiteral("開始啟動"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("程式結束."))) << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, ProgramEnd, ::testing::Values(DbEngine::PostgreSQL, DbEngine::SQLite),
                         engineName);

} // namespace
