#include "platform/WinPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>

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

// The entry of the folder whose name is `name` but for letter case (as QString compares without
// case), or an empty text. Of several such entries the first by name with case. The folder's
// names are read as they stand (no sorting, no file information); two ASCII names are compared
// byte by byte without case, any other one as text.
QString entryIgnoringCase(const QString& folder, const QString& name)
{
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
