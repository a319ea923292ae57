#pragma once
// The setup tool in a sandbox for one test: its program folder (a copy of the creation scripts),
// drive D (the ZEL parameter file), its per-user settings pointed at the test server, recorded
// message boxes, an answerer for its modal windows and a counted program end.
#include "dialogs/TimedNotice.h"
#include "dialogs/frmSure.h"
#include "foundation/Globals.h"
#include "platform/FlexGrid.h"
#include "platform/StatusPanel.h"
#include "platform/SystemServices.h"
#include "platform/TextFile.h"
#include "setup/bmZELUpdate.h"
#include "setup/fmZELUpdate.h"
#include "support/ModalAnswerer.h"
#include "support/PgTestDb.h"
#include "support/SiteDb.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

// Readable QString values in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace zel::test {

class ToolSandbox
{
public:
    // With `ownSettings` false the tool's per-user settings are left to the test (written by
    // hand as a site writes them); the settings folder is the sandbox's all the same.
    explicit ToolSandbox(bool ownSettings = true)
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           m_tmp.filePath(QStringLiteral("config")));
        m_oldDrive = qgetenv("ZEL_DRIVE_D");
        qputenv("ZEL_DRIVE_D", m_tmp.filePath(QStringLiteral("D")).toLocal8Bit());
        QDir().mkpath(m_tmp.filePath(QStringLiteral("D/ZEL")));
        toolDir = m_tmp.filePath(QStringLiteral("tool"));
        QDir().mkpath(toolDir);
        const QDir src(SiteDb::scriptDir());
        for (const QString& f : src.entryList(QDir::Files))
            QFile::copy(src.filePath(f), QDir(toolDir).filePath(f));
        // The menu file as it lies beside the program: ANSI with CR LF.
        QFile menu(QStringLiteral(ZEL_SOURCE_DIR "/setup/data/ZELMenu.utf8.txt"));
        menu.open(QIODevice::ReadOnly);
        QString menuText = QString::fromUtf8(menu.readAll());
        menuText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
            .replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        writeAnsiText(QDir(toolDir).filePath(QStringLiteral("ZELMenu.txt")), menuText);
        gToolDir = toolDir;
        gInstallIni = kZELIni;
        gConnectTimeout = 9;
        gEndProgramHook = [this] { ++ends; };
        if (!ownSettings)
            return;
        // The superuser and QZSA of the test server.
        const QProcessEnvironment env = SiteDb::scriptEnvironment();
        SaveToolSetting(QStringLiteral("PGSuperUser"), env.value(QStringLiteral("ZEL_PG_SUPERUSER")));
        SaveToolSetting(QStringLiteral("PGSuperHost"), env.value(QStringLiteral("ZEL_PG_SUPERHOST")));
        SaveToolSetting(QStringLiteral("PGSuperPwd"), env.value(QStringLiteral("ZEL_PG_SUPERPASSWORD")));
        SaveToolSetting(QStringLiteral("PGTablespaceDir"),
                        env.value(QStringLiteral("ZEL_PG_TABLESPACE_DIR")));
        SaveDBAccountPwd(SiteDb::qzsaPassword());
    }
    ~ToolSandbox()
    {
        form.reset();
        gCnn.reset();
        gToolDir.clear();
        gInstallIni.clear();
        gConnectTimeout = 15;
        gEndProgramHook = nullptr;
        if (m_oldDrive.isNull())
            qunsetenv("ZEL_DRIVE_D");
        else
            qputenv("ZEL_DRIVE_D", m_oldDrive);
    }
    // The test server as the IP box names it: the address and the port after a colon.
    static QString serverIP()
    {
        return PgTestDb::attribute(QStringLiteral("host")) + QLatin1Char(':') +
               PgTestDb::attribute(QStringLiteral("port"));
    }
    // The log page's line of a script step on the test server.
    static QString targetLine(bool superuser)
    {
        QString line = QStringLiteral("建立資料庫|伺服器 ") + PgTestDb::attribute(QStringLiteral("host")) +
                       QStringLiteral(" 埠 ") + PgTestDb::attribute(QStringLiteral("port")) +
                       QStringLiteral(", 帳號 QZSA");
        if (superuser) {
            const QString superHost = SiteDb::scriptEnvironment().value(QStringLiteral("ZEL_PG_SUPERHOST"));
            line += QStringLiteral(", 超級使用者 ") + PgTestDb::attribute(QStringLiteral("user")) +
                    QStringLiteral(" 經 ") + superHost;
        }
        return line;
    }
    QString dDrive(const QString& rel) const { return m_tmp.filePath(QStringLiteral("D/") + rel); }
    QString tmp(const QString& rel) const { return m_tmp.filePath(rel); }
    QString toolFile(const QString& name) const { return QDir(toolDir).filePath(name); }
    // The window, made on first use (after the test has arranged the program folder).
    fmZELUpdate& window()
    {
        if (!form) {
            gLoginWS = QStringLiteral("HOSTPC");
            form = std::make_unique<fmZELUpdate>();
            form->txtServerIP->setText(serverIP());
        }
        return *form;
    }
    // The log grid's lines as "kind|message".
    QStringList logLines() const
    {
        QStringList out;
        for (int r = 1; r < form->fgLog->Rows(); ++r)
            out << form->fgLog->TextMatrix(r, 1) + QLatin1Char('|') + form->fgLog->TextMatrix(r, 2);
        return out;
    }

    QString toolDir;
    int ends = 0;
    ScopedRecordingServices services;
    std::unique_ptr<fmZELUpdate> form;

private:
    QTemporaryDir m_tmp;
    QByteArray m_oldDrive;
};

} // namespace zel::test
