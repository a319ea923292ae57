#include "platform/WinPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QHash>
#include <QStringList>

#include <dirent.h>
#include <mutex>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace zel {

namespace {

// The folder named by the environment variable, else ~/zel/<fallback>, without a trailing "/".
QString mappedRoot(const char* variable, const QString& fallback)
{
    QString root = qEnvironmentVariable(variable);
    if (root.isEmpty())
        root = QDir::homePath() + QStringLiteral("/zel/") + fallback;
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    return root;
}

bool isAscii(const char* text)
{
    for (; *text; ++text)
        if (static_cast<unsigned char>(*text) >= 0x80)
            return false;
    return true;
}

// The names of the folders looked into again and again (the exchange folder at each claim, a
// store's folder at each filing), by their letters without case, kept while the kernel reports
// every change of the folder (inotify): a look-up then reads no folder. Only folders of the
// machine's own disks are kept (a change that another machine makes on a shared folder is not
// reported); a folder is known by its device and inode, found again at every look-up, so a
// folder removed or replaced under the same path is read anew.
class KeptFolders
{
public:
    static KeptFolders& instance()
    {
        static KeptFolders* kept = new KeptFolders; // never destroyed: used until the program ends
        return *kept;
    }

    // The entry of `folder` whose name is `name` but for letter case (of several, the first by
    // name with case), an empty text when there is none; false when the folder is not kept
    // (the caller reads it).
    bool find(const QString& folder, const QString& name, QString& entry)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const QByteArray path = QFile::encodeName(folder);
        struct stat st;
        if (::stat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            return false;
        const Key key{st.st_dev, st.st_ino};
        takeEvents();
        auto it = m_folders.find(key);
        if (it == m_folders.end()) {
            // A folder read once is only counted: it is kept from its second reading on.
            if (m_seen.size() > 256)
                m_seen.clear();
            if (++m_seen[key] < 2 || !keep(path, key))
                return false;
            it = m_folders.find(key);
            if (it == m_folders.end())
                return false;
        }
        it->lastUse = ++m_clock;
        entry.clear();
        for (const QString& n : it->names.value(folded(name)))
            if (entry.isNull() || n < entry)
                entry = n;
        return true;
    }

private:
    struct Key
    {
        dev_t dev;
        ino_t ino;
        bool operator==(const Key& o) const { return dev == o.dev && ino == o.ino; }
    };
    friend size_t qHash(const Key& k, size_t seed) { return qHashMulti(seed, quint64(k.dev), quint64(k.ino)); }
    struct Folder
    {
        int watch = -1;
        quint64 lastUse = 0;
        QHash<QString, QStringList> names; // by folded()
    };

    static QString folded(const QString& name) { return name.toCaseFolded(); }

    // Folders whose changes the kernel reports to this machine's watches.
    static bool localDisk(const QByteArray& path)
    {
        struct statfs fs;
        if (::statfs(path.constData(), &fs) != 0)
            return false;
        switch (static_cast<unsigned long>(fs.f_type)) {
        case 0xEF53UL:     // ext2, ext3, ext4
        case 0x58465342UL: // xfs
        case 0x9123683EUL: // btrfs
        case 0x01021994UL: // tmpfs
        case 0x794C7630UL: // overlay
        case 0xF2F52010UL: // f2fs
            return true;
        default:
            return false;
        }
    }

    bool keep(const QByteArray& path, const Key& key)
    {
        if (!localDisk(path))
            return false;
        if (m_fd < 0) {
            m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            if (m_fd < 0)
                return false;
        }
        if (m_folders.size() >= kKept) {
            auto oldest = m_folders.begin();
            for (auto f = m_folders.begin(); f != m_folders.end(); ++f)
                if (f->lastUse < oldest->lastUse)
                    oldest = f;
            const Key least = oldest.key();
            drop(least);
        }
        // Watched before it is read: a change while it is read is reported too (each change
        // applies once more to what the reading found, which it leaves as it is).
        const int watch = inotify_add_watch(m_fd, path.constData(),
                                            IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                                IN_MOVE_SELF | IN_ONLYDIR);
        if (watch < 0)
            return false;
        Folder f;
        f.watch = watch;
        DIR* dir = opendir(path.constData());
        if (!dir) {
            inotify_rm_watch(m_fd, watch);
            return false;
        }
        while (const dirent* e = readdir(dir)) {
            if (qstrcmp(e->d_name, ".") == 0 || qstrcmp(e->d_name, "..") == 0)
                continue;
            const QString n = QFile::decodeName(e->d_name);
            f.names[folded(n)].append(n);
        }
        closedir(dir);
        // The path must still name the folder that was watched and read.
        struct stat st;
        if (::stat(path.constData(), &st) != 0 || !(Key{st.st_dev, st.st_ino} == key)) {
            inotify_rm_watch(m_fd, watch);
            return false;
        }
        m_byWatch.insert(watch, key);
        m_folders.insert(key, std::move(f));
        return true;
    }

    void drop(const Key& key)
    {
        auto it = m_folders.find(key);
        if (it == m_folders.end())
            return;
        inotify_rm_watch(m_fd, it->watch);
        m_byWatch.remove(it->watch);
        m_folders.erase(it);
    }

    void dropAll()
    {
        const QList<Key> keys = m_folders.keys();
        for (const Key& k : keys)
            drop(k);
    }

    // The changes reported since the last look-up, applied to the folders kept.
    void takeEvents()
    {
        if (m_fd < 0)
            return;
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                return;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                at += ssize_t(sizeof(inotify_event)) + e->len;
                if (e->mask & IN_Q_OVERFLOW) {
                    dropAll();
                    continue;
                }
                const auto watched = m_byWatch.constFind(e->wd);
                if (watched == m_byWatch.cend())
                    continue;
                const Key key = watched.value();
                if (e->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
                    drop(key);
                    continue;
                }
                const auto kept = m_folders.find(key);
                if (e->len == 0 || kept == m_folders.end())
                    continue;
                Folder& f = kept.value();
                const QString name = QFile::decodeName(e->name);
                QStringList& same = f.names[folded(name)];
                if (e->mask & (IN_CREATE | IN_MOVED_TO)) {
                    if (!same.contains(name))
                        same.append(name);
                } else if (e->mask & (IN_DELETE | IN_MOVED_FROM)) {
                    same.removeAll(name);
                    if (same.isEmpty())
                        f.names.remove(folded(name));
                }
            }
        }
    }

    static constexpr qsizetype kKept = 8;
    std::mutex m_mutex;
    int m_fd = -1;
    quint64 m_clock = 0;
    QHash<Key, Folder> m_folders;
    QHash<int, Key> m_byWatch;
    QHash<Key, int> m_seen;
};

// The entry of the folder whose name is `name` but for letter case (as QString compares without
// case), or an empty text. Of several such entries the first by name with case. The folder's
// names are read as they stand (no sorting, no file information); two ASCII names are compared
// byte by byte without case, any other one as text.
QString entryIgnoringCase(const QString& folder, const QString& name)
{
    QString kept;
    if (KeptFolders::instance().find(folder, name, kept))
        return kept;
    DIR* dir = opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return QString();
    const QByteArray wanted = QFile::encodeName(name);
    const bool wantedAscii = isAscii(wanted.constData());
    QString found;
    while (const dirent* e = readdir(dir)) {
        const char* n = e->d_name;
        if (qstrcmp(n, ".") == 0 || qstrcmp(n, "..") == 0)
            continue;
        const bool match = wantedAscii && isAscii(n)
                               ? qstricmp(n, wanted.constData()) == 0
                               : QFile::decodeName(n).compare(name, Qt::CaseInsensitive) == 0;
        if (match) {
            const QString entry = QFile::decodeName(n);
            if (found.isNull() || entry < found)
                found = entry;
        }
    }
    closedir(dir);
    return found;
}

} // namespace

QString nativePath(const QString& path)
{
    // A share of another machine ("\\DBHOST\FTPDir\Update"): its host and share become two
    // folders under the share root. Only the Windows form counts: "//x" is a Linux path.
    if (path.startsWith(QLatin1String("\\\\"))) {
        QString rest = path.mid(2);
        rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
        return mappedRoot("ZEL_UNC_ROOT", QStringLiteral("UNC")) + QLatin1Char('/') + rest;
    }
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (p.size() >= 2 && p.at(1) == QLatin1Char(':') && p.at(0).isLetter()) {
        const QChar drive = p.at(0).toUpper();
        const QString root =
            mappedRoot(QStringLiteral("ZEL_DRIVE_%1").arg(drive).toLatin1().constData(), QString(drive));
        QString rest = p.mid(2);
        if (!rest.isEmpty() && !rest.startsWith(QLatin1Char('/')))
            rest.prepend(QLatin1Char('/'));
        p = root + rest;
    }
    return p;
}

QString resolvePath(const QString& path)
{
    const QString p = nativePath(path);
    if (p.isEmpty() || QFileInfo::exists(p))
        return p;
    const bool absolute = p.startsWith(QLatin1Char('/'));
    const QStringList parts = p.split(QLatin1Char('/'));
    QString current = absolute ? QStringLiteral("/") : QString();
    bool matching = true;
    for (int i = 0; i < parts.size(); ++i) {
        const QString& part = parts.at(i);
        if (part.isEmpty()) {
            if (i == parts.size() - 1 && i > 0)
                current += QLatin1Char('/');
            continue;
        }
        QString name = part;
        if (matching && part != QLatin1String(".") && part != QLatin1String("..")) {
            const QString base = current.isEmpty() ? QStringLiteral(".") : current;
            if (!QFileInfo::exists(current + part)) {
                const QString entry = entryIgnoringCase(base, part);
                if (entry.isEmpty())
                    matching = false;
                else
                    name = entry;
            }
        }
        current += name;
        if (i < parts.size() - 1)
            current += QLatin1Char('/');
    }
    return current;
}

QString programDir()
{
    QString dir = QCoreApplication::applicationDirPath();
    if (dir.isEmpty())
        dir = QDir::currentPath();
    return dir;
}

QString programName()
{
    QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (name.isEmpty())
        name = QCoreApplication::applicationName();
    return name;
}

} // namespace zel
