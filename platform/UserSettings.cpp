#include "platform/UserSettings.h"

#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QSettings>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zel::settings {

// Where the settings live: QSettings in its native format, organisation "ZEL", one store per
// application. On Linux that is the file ~/.config/ZEL/<application>.conf (or under
// $XDG_CONFIG_HOME), on Windows the registry key HKEY_CURRENT_USER\Software\ZEL\<application>.
// The registry ignores the case of key names, so application, section and key are stored in
// lower case: "ZEL"/"Setting"/"ConnStr" and "zel"/"SETTING"/"connstr" are the same value.
// Fallbacks (organisation-wide and system-wide files) are off: only the user's own store counts.

namespace {

QMutex& appsMutex()
{
    static QMutex m;
    return m;
}

QSet<QString>& usedApps()
{
    static QSet<QString> apps;
    return apps;
}

QString storeName(const QString& app)
{
    return app.toLower();
}

QString keyPath(const QString& section, const QString& key)
{
    if (key.isEmpty())
        return section.toLower();
    return section.toLower() + QLatin1Char('/') + key.toLower();
}

std::unique_ptr<QSettings> open(const QString& app)
{
    auto s = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("ZEL"),
                                         storeName(app));
    s->setFallbacksEnabled(false);
    return s;
}

// Before the first write: the store's folder owner-only (0700) and its file owner-only (0600),
// created empty when missing. The file can hold connection strings with passwords, and
// QSettings keeps the permissions of an existing file when it rewrites it.
void makeOwnerOnly(const QSettings& s)
{
    const QString path = s.fileName();
    if (path.isEmpty() || !path.startsWith(QLatin1Char('/')))
        return; // not a file (the registry)
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo::exists(folder)) {
        QDir().mkpath(folder);
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    }
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
}

void syncOrThrow(QSettings& s)
{
    s.sync();
    if (s.status() != QSettings::NoError)
        throw Error(QStringLiteral("Path/File access error: %1").arg(s.fileName()), 75);
}

void remember(const QString& app)
{
    QMutexLocker lock(&appsMutex());
    usedApps().insert(app);
}

} // namespace

QString GetSetting(const QString& app, const QString& section, const QString& key, const QString& defaultValue)
{
    auto s = open(app);
    const QVariant v = s->value(keyPath(section, key));
    if (!v.isValid())
        return defaultValue;
    return v.toString();
}

void SaveSetting(const QString& app, const QString& section, const QString& key, const QString& value)
{
    auto s = open(app);
    makeOwnerOnly(*s);
    remember(app);
    s->setValue(keyPath(section, key), value);
    syncOrThrow(*s);
}

void DeleteSetting(const QString& app, const QString& section, const QString& key)
{
    auto s = open(app);
    if (!QFileInfo::exists(s->fileName()) && s->fileName().startsWith(QLatin1Char('/')))
        return;
    makeOwnerOnly(*s);
    remember(app);
    if (section.isEmpty() && key.isEmpty())
        s->clear();
    else
        s->remove(keyPath(section, key));
    syncOrThrow(*s);
}

void SyncSettings()
{
    QSet<QString> apps;
    {
        QMutexLocker lock(&appsMutex());
        apps = usedApps();
    }
    for (const QString& app : apps)
        open(app)->sync();
}

} // namespace zel::settings
