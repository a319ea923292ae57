#pragma once
// For the tests of the backup window: the store-window site (headquarters database as gCnn,
// program folder, store system, dialog answerer) with the drive D: of the stored paths mapped
// onto a folder of the test's own, and the window unloaded at the end.
#include "stores/StoreSite.h"

#include "backup/fmDataBackup.h"
#include "platform/FlexGrid.h"
#include "platform/StatusPanel.h"
#include "platform/TextFile.h"
#include "platform/UserSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zel::test {

class BackupSite : public StoreSite
{
protected:
    void SetUp() override
    {
        m_oldDrive = qgetenv("ZEL_DRIVE_D");
        StoreSite::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        drive = dir.filePath(QStringLiteral("D"));
        QDir().mkpath(drive);
        qputenv("ZEL_DRIVE_D", QFile::encodeName(drive));
        gDateFmt = QStringLiteral("YYYY/MM/DD");
        gDateSep = QStringLiteral("/");
        // Daily files written by the test are whole at once: none waits to settle.
        settle(0);
        for (const char* key : {"BackUpDir", "FTPRoot", "txtDataBackupDir", "SQLLoginID", "SQLLoginPWD"})
            settings::DeleteSetting(QStringLiteral("ZEL"), QStringLiteral("ZEL"), QLatin1String(key));
        if (!openOnSetUp)
            return;
        // The folder that the window makes at its opening is there, so the opening is quiet.
        QDir().mkpath(onD(QStringLiteral("FTPDIR/SQLDATA")));
        w = &fmDataBackup::instance();
    }
    void TearDown() override
    {
        fmDataBackup::unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (m_oldDrive.isEmpty())
            qunsetenv("ZEL_DRIVE_D");
        else
            qputenv("ZEL_DRIVE_D", m_oldDrive);
        StoreSite::TearDown();
    }
    void settle(int seconds)
    {
        writeAnsiText(gIniFile, QStringLiteral("[PARAM]\r\nDDSettleSeconds=%1\r\n").arg(seconds));
    }
    // A path of drive D: on disk ("FTPDIR/S001" for D:\FTPDIR\S001).
    QString onD(const QString& rel) const { return QDir(drive).filePath(rel); }
    static void touch(const QString& path, const QString& text = QStringLiteral("x"))
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        writeAnsiText(path, text);
    }
    static QStringList filesIn(const QString& folder)
    {
        QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        return names;
    }
    static QStringList column(FlexGrid* g, int col)
    {
        QStringList out;
        for (int r = 1; r < g->Rows(); ++r)
            out << g->TextMatrix(r, col);
        return out;
    }
    QString statusText() { return fmDataBackup::instance().elaMsg->Caption(); }
    // The error boxes shown (the reporters' texts).
    QStringList boxTexts() const
    {
        QStringList out;
        for (const auto& b : services.rec.boxes)
            out << b.text;
        return out;
    }

    QString drive;
    // The window, opened at the set-up unless a test clears openOnSetUp in its constructor.
    bool openOnSetUp = true;
    fmDataBackup* w = nullptr;

private:
    QByteArray m_oldDrive;
};

} // namespace zel::test
