// The setup tool ends with exit code 0 after its database steps, whichever way it is left: the
// exit button, the window's close box, or step 01, which ends the tool itself. Each runs in a
// child process of this test program, which drives the real program run (RunZELUpdate) with the
// tool's settings in the spelling of the README.
#include "foundation/Globals.h"
#include "setup/bmZELUpdate.h"
#include "setup/fmZELUpdate.h"
#include "support/ChildProcess.h"
#include "support/PgTestDb.h"
#include "support/SiteDb.h"

#include "dialogs/TimedNotice.h"
#include "dialogs/frmSure.h"
#include "platform/StatusPanel.h"
#include "platform/SystemServices.h"
#include "platform/TextFile.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zel;
using namespace zel::test;

namespace {

fmZELUpdate* toolWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<fmZELUpdate*>(w); f && f->isVisible())
            return f;
    return nullptr;
}

// The child: the tool as it runs, its questions answered OK and its notices closed; once its
// window is up, the database steps, then the way out that ZEL_END_PATH names.
ZEL_TEST_CHILD_ENTRY(ZelUpdateProgramEnd)
{
    gToolDir = qEnvironmentVariable("ZEL_END_TOOL_DIR");
    const QString path = qEnvironmentVariable("ZEL_END_PATH");
    setSystemServices(new RecordingSystemServices);
    auto* answers = new QTimer(qApp);
    QObject::connect(answers, &QTimer::timeout, [] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* sure = qobject_cast<frmSure*>(modal))
            sure->cmdOK->click();
        else if (auto* notice = qobject_cast<TimedNotice*>(modal))
            notice->close();
    });
    answers->start(20);
    auto* steps = new QTimer(qApp);
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(steps, &QTimer::timeout, [steps, clock, path] {
        fmZELUpdate* w = toolWindow();
        if (!w || QApplication::activeModalWidget()) {
            if (clock->elapsed() > 30000) {
                std::fprintf(stderr, "no window\n");
                std::exit(3);
            }
            return;
        }
        steps->stop();
        w->txtServerIP->setText(qEnvironmentVariable("ZEL_END_SERVER"));
        w->fvDBName = qEnvironmentVariable("ZEL_END_DB");
        // Step 05's rights, then a connection left open as the store step leaves it.
        w->cmdStartProd_Click();
        if (!w->ConnectServer(QStringLiteral("系統建置"))) {
            std::fprintf(stderr, "no connection: %s\n", qPrintable(w->elaMsg->Caption()));
            std::exit(4);
        }
        if (path == QLatin1String("button"))
            w->cmdExit->click();
        else if (path == QLatin1String("close"))
            w->close();
        else if (path == QLatin1String("step01"))
            w->cmdInitPgSQL_Click();
    });
    steps->start(50);
    return RunZELUpdate();
}

TEST(ZelUpdateProgramEnd, EndsWithExitCodeZeroAfterItsDatabaseSteps)
{
    ZEL_SITE_DB(site, DbEngine::PostgreSQL, 0);
    QTemporaryDir dir;
    const QString tool = dir.filePath(QStringLiteral("tool"));
    QDir().mkpath(tool);
    // Step 01's files: ZEL's parameter file and a configuration folder of the sandbox.
    const QString conf = dir.filePath(QStringLiteral("pgconf"));
    QDir().mkpath(conf);
    writeAnsiText(conf + QStringLiteral("/pg_hba.conf"), QStringLiteral("local all all peer\n"));
    writeAnsiText(conf + QStringLiteral("/postgresql.conf"), QStringLiteral("port = 5432\n"));
    QDir().mkpath(dir.filePath(QStringLiteral("D/ZEL")));
    writeAnsiText(dir.filePath(QStringLiteral("D/ZEL/ZEL.ini")),
                  QStringLiteral("[PARAM]\r\nPGDir=/usr/lib/postgresql/15\r\nPGConfDir=") + conf +
                      QStringLiteral("\r\n"));
    // The tool's settings as a site writes them by hand, in the README's spelling.
    const QProcessEnvironment scripts = SiteDb::scriptEnvironment();
    QDir().mkpath(dir.filePath(QStringLiteral("config/ZEL")));
    writeAnsiText(dir.filePath(QStringLiteral("config/ZEL/zelupdate.conf")),
                  QStringLiteral("[setup]\nPGSuperUser=%1\nPGSuperHost=%2\nPGSuperPwd=%3\nDBAccountPwd=%4\n")
                      .arg(scripts.value(QStringLiteral("ZEL_PG_SUPERUSER")),
                           scripts.value(QStringLiteral("ZEL_PG_SUPERHOST")),
                           scripts.value(QStringLiteral("ZEL_PG_SUPERPASSWORD")), SiteDb::qzsaPassword()));
    const QString tmp = dir.filePath(QStringLiteral("tmp"));
    QDir().mkpath(tmp);
    QFile::setPermissions(tmp, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    for (const char* path : {"button", "close", "step01"}) {
        QProcessEnvironment env;
        env.insert(QStringLiteral("ZEL_END_TOOL_DIR"), tool);
        env.insert(QStringLiteral("ZEL_END_PATH"), QString::fromLatin1(path));
        env.insert(QStringLiteral("ZEL_END_SERVER"), PgTestDb::attribute(QStringLiteral("host")) +
                                                         QLatin1Char(':') +
                                                         PgTestDb::attribute(QStringLiteral("port")));
        env.insert(QStringLiteral("ZEL_END_DB"), site.hqName());
        env.insert(QStringLiteral("ZEL_DRIVE_D"), dir.filePath(QStringLiteral("D")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("TMPDIR"), tmp);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), tmp);
        const ChildResult r = runChild("ZelUpdateProgramEnd", env);
        EXPECT_FALSE(r.crashed) << path << "\n" << r.output.toStdString();
        EXPECT_EQ(r.exitCode, 0) << path << "\n" << r.output.toStdString();
    }
    // The database steps ran: the rights of step 05's button are there.
    EXPECT_EQ(SiteDb::pgScalar(site.hqName(), QStringLiteral("SELECT count(*) FROM qz_right")),
              QStringLiteral("5"));
    // Step 01 ran to its end (both lines appended) before the tool ended.
    EXPECT_TRUE(readAnsiText(conf + QStringLiteral("/postgresql.conf"))
                    .contains(QStringLiteral("standard_conforming_strings")));
}

} // namespace
