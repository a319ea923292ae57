#include "platform/Profile.h"

#include "platform/AnsiCodec.h"
#include "platform/WinPath.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zel::profile {

namespace {

// GetPrivateProfileString reads into a buffer of 256 bytes including the terminating NUL.
constexpr int kMaxValueBytes = 255;

// One line of the file: its bytes as they stand and its line end, and what it means.
// The raw bytes are split on LF (never a trail byte of a double-byte character) and the
// meaning is read from the decoded text, since '[', ']' and '\' can be trail bytes.
struct Line
{
    enum Kind { Other, Section, Key };
    QByteArray raw; // without the line end
    QByteArray eol; // "\r\n", "\n" or empty for a last line without one
    Kind kind = Other;
    QString name;   // the section's or the key's name, trimmed
    QString value;  // a key's value, trimmed
};

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\v') || c == QLatin1Char('\f') ||
           c == QLatin1Char('\r');
}

// Blanks as the profile functions take them: ASCII spaces and tabs, not a full-width space.
QString trimBlanks(const QString& s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && isBlank(s.at(b)))
        ++b;
    while (e > b && isBlank(s.at(e - 1)))
        --e;
    return s.mid(b, e - b);
}

std::vector<Line> parse(const QByteArray& bytes)
{
    std::vector<Line> lines;
    QStringDecoder decoder(ansi::kCodecName, QStringConverter::Flag::Stateless);
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        Line line;
        if (end < 0) {
            line.raw = bytes.mid(start);
            end = bytes.size();
        } else {
            line.raw = bytes.mid(start, end - start);
            line.eol = "\n";
        }
        if (line.raw.endsWith('\r')) {
            line.raw.chop(1);
            line.eol.prepend('\r');
        }
        const QString text = trimBlanks(QString(decoder(line.raw)));
        if (text.startsWith(QLatin1Char('['))) {
            line.kind = Line::Section;
            qsizetype close = text.indexOf(QLatin1Char(']'));
            line.name = trimBlanks(text.mid(1, close < 0 ? -1 : close - 1));
        } else if (!text.startsWith(QLatin1Char(';'))) {
            const qsizetype eq = text.indexOf(QLatin1Char('='));
            if (eq >= 0) {
                line.kind = Line::Key;
                line.name = trimBlanks(text.left(eq));
                line.value = trimBlanks(text.mid(eq + 1));
            }
        }
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Where a section's lines and a key lie: indexes into the lines, -1 when missing.
struct Location
{
    int section = -1;  // the header line
    int key = -1;      // the key's line
    int lastKey = -1;  // the section's last key line
};

Location locate(const std::vector<Line>& lines, const QString& section, const QString& key)
{
    Location loc;
    bool inside = false;
    for (int i = 0; i < int(lines.size()); ++i) {
        const Line& l = lines[size_t(i)];
        if (l.kind == Line::Section) {
            if (loc.section >= 0 && inside)
                break; // the first section of that name holds the key
            inside = sameName(l.name, section);
            if (inside)
                loc.section = i;
        } else if (inside && l.kind == Line::Key) {
            loc.lastKey = i;
            if (loc.key < 0 && sameName(l.name, key))
                loc.key = i;
        }
    }
    return loc;
}

// The regular file that a profile path names (a link followed to its target), or the reason
// why the path names none that may be read or replaced.
struct Target
{
    QString path;        // the file to read and replace (the link's target for a link)
    bool exists = false; // false: a missing file in an existing folder
    struct stat st = {};
    QString problem;
    bool tooLarge = false; // a regular file over the limit: its first 1 MB is read, it is never replaced
};

Target target(const QString& native)
{
    Target t;
    t.path = native;
    if (native.isEmpty()) {
        t.problem = QStringLiteral("no file is named");
        return t;
    }
    const QByteArray name = QFile::encodeName(native);
    struct stat link = {};
    if (::lstat(name.constData(), &link) != 0) {
        const QString folder = QFileInfo(native).absolutePath();
        if (!QFileInfo(folder).isDir())
            t.problem = QStringLiteral("%1: the folder %2 does not exist").arg(native, folder);
        return t;
    }
    if (S_ISLNK(link.st_mode)) {
        const QString to = QFileInfo(native).canonicalFilePath();
        if (to.isEmpty()) {
            t.problem = QStringLiteral("%1 is a link to %2, which does not exist")
                            .arg(native, QFileInfo(native).symLinkTarget());
            return t;
        }
        t.path = to;
    }
    if (::stat(QFile::encodeName(t.path).constData(), &t.st) != 0) {
        t.problem = QStringLiteral("%1 cannot be read").arg(native);
        return t;
    }
    if (S_ISDIR(t.st.st_mode))
        t.problem = QStringLiteral("%1 is a folder, not a parameter file").arg(native);
    else if (!S_ISREG(t.st.st_mode))
        t.problem = QStringLiteral("%1 is not a regular file (a device, a pipe or a socket)").arg(native);
    else if (t.st.st_size > kMaxFileBytes) {
        t.problem = QStringLiteral("%1 is larger than 1 MB, which no parameter file is").arg(native);
        t.tooLarge = true;
    }
    t.exists = true;
    return t;
}

// At most kMaxFileBytes of a regular file; a pipe or a device is never opened for reading (the
// open does not wait for a writer, and what it opened is checked before anything is read).
bool readFile(const QString& native, QByteArray* bytes)
{
    const int fd = ::open(QFile::encodeName(native).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    bytes->clear();
    char buf[65536];
    bool ok = true;
    while (bytes->size() < kMaxFileBytes) {
        const ssize_t n = ::read(fd, buf, size_t(qMin<qint64>(sizeof buf, kMaxFileBytes - bytes->size())));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        bytes->append(buf, n);
    }
    ::close(fd);
    return ok;
}

// A value between quotes of the same kind loses them, as GetPrivateProfileString does.
QString unquote(const QString& v)
{
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.back() == v.front())
        return v.mid(1, v.size() - 2);
    return v;
}

bool hasLineBreak(const QString& s)
{
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
}

// The value as it is written: between double quotes when the read would not give it back as it
// stands (blanks at either end are trimmed, quotes of one kind around it are taken off).
QString storedForm(const QString& value)
{
    if (trimBlanks(value) != value || unquote(value) != value)
        return QLatin1Char('"') + value + QLatin1Char('"');
    return value;
}

bool refuse(QString* problem, const QString& why)
{
    if (problem)
        *problem = why;
    return false;
}

} // namespace

QString fileProblem(const QString& file)
{
    return target(resolvePath(file)).problem;
}

QString getString(const QString& section, const QString& key, const QString& defaultValue, const QString& file)
{
    const Target t = target(resolvePath(file));
    QByteArray bytes;
    if ((!t.problem.isEmpty() && !t.tooLarge) || !t.exists || !readFile(t.path, &bytes))
        return defaultValue;
    const std::vector<Line> lines = parse(bytes);
    const Location loc = locate(lines, section, key);
    if (loc.key < 0)
        return defaultValue;
    const QByteArray value = ansi::encode(unquote(lines[size_t(loc.key)].value));
    if (value.size() <= kMaxValueBytes)
        return ansi::decode(value);
    return ansi::decode(value.left(ansi::cutPoint(value, kMaxValueBytes)));
}

bool writeString(const QString& section, const QString& key, const QString& value, const QString& file,
                 QString* problem)
{
    // Names and values that the file could not give back as written are refused.
    const QString keyName = trimBlanks(key);
    const QString sectionName = trimBlanks(section);
    if (keyName.isEmpty() || keyName.contains(QLatin1Char('=')) || keyName.startsWith(QLatin1Char('[')) ||
        keyName.startsWith(QLatin1Char(';')) || sectionName.contains(QLatin1Char(']')) || hasLineBreak(key) ||
        hasLineBreak(section))
        return refuse(problem,
                      QStringLiteral("the name %1/%2 cannot stand in a profile file").arg(section, key));
    if (hasLineBreak(value))
        return refuse(problem,
                      QStringLiteral("the value of %1 holds a line break, which a profile file cannot keep")
                          .arg(keyName));
    bool okSection = false, okKey = false, okValue = false;
    const QByteArray sectionBytes = ansi::encode(sectionName, &okSection);
    const QByteArray keyBytes = ansi::encode(keyName, &okKey);
    const QByteArray valueBytes = ansi::encode(storedForm(value), &okValue);
    if (!okSection || !okKey || !okValue)
        return refuse(
            problem,
            QStringLiteral("the value of %1 holds characters that the code page cannot write").arg(keyName));

    const Target t = target(resolvePath(file));
    if (!t.problem.isEmpty())
        return refuse(problem, t.problem);
    QByteArray bytes;
    if (t.exists && !readFile(t.path, &bytes))
        return refuse(problem, QStringLiteral("%1 cannot be read").arg(t.path));
    std::vector<Line> lines = parse(bytes);
    const Location loc = locate(lines, sectionName, keyName);
    static const QByteArray crlf("\r\n");

    if (loc.key >= 0) {
        // In place: the line keeps everything up to the value (indent, key, '=' and blanks).
        Line& l = lines[size_t(loc.key)];
        qsizetype at = l.raw.indexOf('=') + 1;
        while (at < l.raw.size() && (l.raw.at(at) == ' ' || l.raw.at(at) == '\t'))
            ++at;
        l.raw = l.raw.left(at) + valueBytes;
        l.eol = crlf;
    } else {
        Line added;
        added.raw = keyBytes + '=' + valueBytes;
        added.eol = crlf;
        if (loc.section >= 0) {
            const int after = loc.lastKey >= 0 ? loc.lastKey : loc.section;
            if (lines[size_t(after)].eol.isEmpty())
                lines[size_t(after)].eol = crlf;
            lines.insert(lines.begin() + after + 1, std::move(added));
        } else {
            if (!lines.empty()) {
                Line& last = lines.back();
                if (last.eol.isEmpty())
                    last.eol = crlf;
                if (!trimBlanks(ansi::decode(last.raw)).isEmpty()) {
                    Line blank;
                    blank.eol = crlf;
                    lines.push_back(std::move(blank));
                }
            }
            Line header;
            header.raw = '[' + sectionBytes + ']';
            header.eol = crlf;
            lines.push_back(std::move(header));
            lines.push_back(std::move(added));
        }
    }

    QByteArray out;
    out.reserve(bytes.size() + valueBytes.size() + keyBytes.size() + sectionBytes.size() + 16);
    for (const Line& l : lines)
        out += l.raw + l.eol;

    // Written under a temporary name and renamed into place; the new file gets the mode and the
    // owner of the old one (a tool run by root on a site's file leaves it the site's), or
    // owner-only rights when there was none.
    QSaveFile save(t.path);
    save.setDirectWriteFallback(false);
    if (!save.open(QIODevice::WriteOnly))
        return refuse(problem, QStringLiteral("%1 cannot be written: %2").arg(t.path, save.errorString()));
    const int fd = save.handle();
    bool rightsOk = ::fchmod(fd, t.exists ? (t.st.st_mode & 07777) : 0600) == 0;
    if (t.exists && (t.st.st_uid != ::geteuid() || t.st.st_gid != ::getegid()))
        rightsOk = rightsOk && ::fchown(fd, t.st.st_uid, t.st.st_gid) == 0;
    if (!rightsOk) {
        save.cancelWriting();
        return refuse(problem, QStringLiteral("%1 cannot keep its owner and rights").arg(t.path));
    }
    if (save.write(out) != out.size()) {
        save.cancelWriting();
        return refuse(problem, QStringLiteral("%1 cannot be written: %2").arg(t.path, save.errorString()));
    }
    if (!save.commit())
        return refuse(problem, QStringLiteral("%1 cannot be written: %2").arg(t.path, save.errorString()));
    return true;
}

} // namespace zel::profile
