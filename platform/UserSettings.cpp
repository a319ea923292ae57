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
// application. On Linux that is the file ~/.config/ZEL/<application in lower case>.conf (or under
// $XDG_CONFIG_HOME), on Windows the registry key HKEY_CURRENT_USER\Software\ZEL\<application>.
// The registry ignores the case of section and key names, and so do these functions: a read
// finds "[setup] PGSuperHost=..." written by hand as well as "[Setup] pgsuperhost=..." written
// earlier, and a write replaces the key in whatever case it is stored (a new key is stored as
// given). Fallbacks (organisation-wide and system-wide files) are off: only the user's own store
// counts.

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

// The names among `names` that are `name` without regard to case, the exact spelling first.
QStringList sameNames(const QStringList& names, const QString& name)
{
    QStringList out;
    for (const QString& n : names)
        if (n.compare(name, Qt::CaseInsensitive) == 0) {
            if (n == name)
                out.prepend(n);
            else
                out.append(n);
        }
    return out;
}

// The stored spellings of a section (top-level group).
QStringList sectionNames(QSettings& s, const QString& section)
{
    return sameNames(s.childGroups(), section);
}

// The stored "section/key" paths of a key, over every spelling of its section.
QStringList keyPaths(QSettings& s, const QString& section, const QString& key)
{
    QStringList out;
    for (const QString& group : sectionNames(s, section)) {
        s.beginGroup(group);
        const QStringList keys = sameNames(s.childKeys(), key);
        s.endGroup();
        for (const QString& k : keys)
            out << group + QLatin1Char('/') + k;
    }
    return out;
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
    const QStringList paths = keyPaths(*s, section, key);
    if (paths.isEmpty())
        return defaultValue;
    const QVariant v = s->value(paths.first());
    if (!v.isValid())
        return defaultValue;
    return v.toString();
}

void SaveSetting(const QString& app, const QString& section, const QString& key, const QString& value)
{
    auto s = open(app);
    makeOwnerOnly(*s);
    remember(app);
    QStringList paths = keyPaths(*s, section, key);
    if (paths.isEmpty()) {
        const QStringList groups = sectionNames(*s, section);
        paths << (groups.isEmpty() ? section : groups.first()) + QLatin1Char('/') + key;
    }
    // One value under the first spelling; other spellings of the same key go.
    s->setValue(paths.first(), value);
    for (const QString& other : paths.mid(1))
        s->remove(other);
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
    else if (key.isEmpty())
        for (const QString& group : sectionNames(*s, section))
            s->remove(group);
    else
        for (const QString& path : keyPaths(*s, section, key))
            s->remove(path);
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
