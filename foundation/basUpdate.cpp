// Program self-update of basBase: UpdateDirFiles and UpdateAP.
//
// An update folder is code from a shared folder, so nothing of it is installed unless its signed
// list UPDATE.SHA256 vouches for it (see UpdateSignature.h): every listed file is hashed before
// the first copy, and each copy is hashed again while it is written, so a file swapped after the
// check is never put in place. Copies go to a temporary file in the target folder that is renamed
// over the target, so a program file is never left half written.
#include "foundation/UpdateSignature.h"
#include "foundation/basBase.h"
#include "platform/Error.h"
#include "platform/SystemServices.h"
#include "platform/WinPath.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

namespace zel {

namespace {

constexpr qint64 kCopyChunk = 256 * 1024;

QByteArray sha256OfFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("%1 cannot be read: %2").arg(path, f.errorString()));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f) || f.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("%1 cannot be read: %2").arg(path, f.errorString()));
    return hash.result();
}

// The running program's own file, with or without ".exe", letter case ignored.
bool isRunningProgram(const QString& fileName)
{
    const QString prog = programName();
    return fileName.compare(prog, Qt::CaseInsensitive) == 0 ||
           fileName.compare(prog + QStringLiteral(".exe"), Qt::CaseInsensitive) == 0;
}

// The file of `files` that the listed name means: the same name, else the one name that
// differs only in letter case.
const QFileInfo* matchListedFile(const QFileInfoList& files, const QString& name)
{
    const QFileInfo* match = nullptr;
    int caseMatches = 0;
    for (const QFileInfo& fi : files) {
        if (fi.fileName() == name)
            return &fi;
        if (fi.fileName().compare(name, Qt::CaseInsensitive) == 0) {
            match = &fi;
            ++caseMatches;
        }
    }
    return caseMatches == 1 ? match : nullptr;
}

// Copies source over target through a temporary file in the target's folder, hashing the bytes
// as they are written; only when they match `digest` is the copy renamed into place. The copy
// gets the source's last-modified time and permissions (always writable by its owner).
void copyVerified(const QString& source, const QString& target, const QByteArray& digest,
                  const QDateTime& mtime)
{
    const QFileInfo existing(target);
    if (existing.exists() || existing.isSymLink()) {
        if (!existing.isFile())
            throw Error(QStringLiteral("%1 is not a file and cannot be replaced").arg(target));
        if (!existing.isWritable())
            throw Error(QStringLiteral("%1 is read-only").arg(target));
    }

    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("%1 cannot be read: %2").arg(source, in.errorString()));
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("%1 cannot be written: %2").arg(target, out.errorString()));

    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray buffer(kCopyChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0)
            throw Error(QStringLiteral("%1 cannot be read: %2").arg(source, in.errorString()));
        if (n == 0)
            break;
        hash.addData(QByteArrayView(buffer.constData(), n));
        if (out.write(buffer.constData(), n) != n)
            throw Error(QStringLiteral("%1 cannot be written: %2").arg(target, out.errorString()));
    }
    if (hash.result() != digest)
        throw Error(QStringLiteral("%1 changed after it was checked against %2")
                        .arg(source, QLatin1String(kUpdateListName)));

    const QFileDevice::Permissions keep =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
        QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther |
        QFileDevice::ExeOther;
    const QFileDevice::Permissions perms =
        (in.permissions() & keep) | QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // Everything is written out before the time is set, so no later write moves it.
    if (!out.flush() || !out.setPermissions(perms) ||
        !out.setFileTime(mtime, QFileDevice::FileModificationTime))
        throw Error(QStringLiteral("%1 cannot be written: %2").arg(target, out.errorString()));
    if (!out.commit())
        throw Error(QStringLiteral("%1 cannot be written: %2").arg(target, out.errorString()));
}

// One trailing separator dropped.
QString withoutTrailingSep(QString path)
{
    if (path.endsWith(QLatin1Char('\\')) || path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// A drive root ("D:" once its "\" is dropped) or the file system's root.
bool isRootDir(const QString& path)
{
    return path.isEmpty() || path.endsWith(QLatin1Char(':'));
}

} // namespace

bool UpdateDirFiles(const QString& sourceDir, const QString& targetDir)
{
    try {
        const QByteArray key = updatePublicKey();
        if (key.isEmpty()) {
            WriteLog(QStringLiteral("UpdateDirFiles: self-update is off (no UpdatePubKey): ") + sourceDir);
            return true;
        }

        const QString source = resolvePath(sourceDir);
        if (!QFileInfo(source).isDir())
            throw Error(QStringLiteral("the update folder %1 does not exist").arg(sourceDir));
        const QList<UpdateListEntry> list = readSignedUpdateList(source, key);

        // Every listed file must be there and match its hash before anything is copied.
        const QDir dir(source);
        const QFileInfoList allFiles = dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
        QHash<QString, QByteArray> verified; // actual file name -> digest
        for (const UpdateListEntry& entry : list) {
            const QFileInfo* file = matchListedFile(allFiles, entry.name);
            if (!file)
                throw Error(QStringLiteral("%1 lists %2, which is not in %3")
                                .arg(QLatin1String(kUpdateListName), entry.name, sourceDir));
            if (verified.contains(file->fileName()))
                throw Error(
                    QStringLiteral("%1 lists %2 twice").arg(QLatin1String(kUpdateListName), entry.name));
            if (sha256OfFile(file->filePath()) != entry.sha256)
                throw Error(QStringLiteral("%1 does not match its hash in %2")
                                .arg(file->filePath(), QLatin1String(kUpdateListName)));
            verified.insert(file->fileName(), entry.sha256);
        }

        // Hidden files are not gone through; the list files and unlisted files are never copied.
        const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Name);
        for (const QFileInfo& file : files) {
            const QString name = file.fileName();
            if (isUpdateListFile(name) || !verified.contains(name) || isRunningProgram(name))
                continue;
            const QString targetText = targetDir + QLatin1Char('\\') + name;
            const QString target = resolvePath(targetText);
            const QFileInfo sourceInfo(file.filePath());
            const QDateTime mtime = sourceInfo.fileTime(QFileDevice::FileModificationTime);
            const QFileInfo targetInfo(target);
            const bool present = targetInfo.exists();
            if (present && targetInfo.isFile() &&
                targetInfo.fileTime(QFileDevice::FileModificationTime).toSecsSinceEpoch() ==
                    mtime.toSecsSinceEpoch())
                continue;
            copyVerified(file.filePath(), target, verified.value(name), mtime);
            WriteLog((present ? QStringLiteral("UPDATE:") : QStringLiteral("ADDNEW:")) + targetText);
        }
        return true;
    } catch (...) {
        ErrorLog(QStringLiteral("UpdateDirFiles"));
        return false;
    }
}

void UpdateAP(const QString& updateRoot, const QString& targetRoot)
{
    // Every failure here is ignored: the failing step is skipped and the next one runs.
    const auto step = [](auto&& f) { return runStep(OnError::Ignore, QString(), f); };

    bool present = false;
    step([&] { present = !updateRoot.isEmpty() && DirExists(updateRoot); });
    if (!present)
        return;

    const QString root = withoutTrailingSep(updateRoot);
    const QString target = withoutTrailingSep(targetRoot.isEmpty() ? programDir() : targetRoot);
    if (isRootDir(root) || isRootDir(target)) {
        step([] {
            sys().messageBox(QStringLiteral("Can Not Use root dir for update.."), vbOKOnly, MsgIcon::None,
                             gAppTitle);
        });
        return;
    }

    step([&] {
        const QString logDir = target + QStringLiteral("\\LOG");
        if (!DirExists(logDir))
            MakeDirs(logDir);
    });

    for (const QString& sub : {QStringLiteral("EXE"), QStringLiteral("DAT")}) {
        const QString from = root + QLatin1Char('\\') + sub;
        const QString to = target + QLatin1Char('\\') + sub;
        step([&] {
            if (!DirExists(from))
                return;
            bool updated = false;
            // A target folder that cannot be made fails the sub-folder as a failed copy does.
            step([&] {
                if (!DirExists(to))
                    MakeDirs(to);
                updated = UpdateDirFiles(from, to);
            });
            if (!updated)
                WriteLog(QStringLiteral("Update Dir Failed:") + from);
        });
    }
}

} // namespace zel
