#include "platform/Profile.h"

#include "platform/AnsiCodec.h"
#include "platform/WinPath.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <vector>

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

bool readFile(const QString& native, QByteArray* bytes)
{
    QFile file(native);
    if (QFileInfo(native).isDir() || !file.open(QIODevice::ReadOnly))
        return false;
    *bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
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

} // namespace

QString getString(const QString& section, const QString& key, const QString& defaultValue, const QString& file)
{
    QByteArray bytes;
    if (!readFile(resolvePath(file), &bytes))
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

bool writeString(const QString& section, const QString& key, const QString& value, const QString& file)
{
    // Names and values that the file could not give back as written are refused.
    const QString keyName = trimBlanks(key);
    const QString sectionName = trimBlanks(section);
    if (keyName.isEmpty() || keyName.contains(QLatin1Char('=')) || keyName.startsWith(QLatin1Char('[')) ||
        keyName.startsWith(QLatin1Char(';')) || sectionName.contains(QLatin1Char(']')) || hasLineBreak(key) ||
        hasLineBreak(section) || hasLineBreak(value))
        return false;
    bool okSection = false, okKey = false, okValue = false;
    const QByteArray sectionBytes = ansi::encode(sectionName, &okSection);
    const QByteArray keyBytes = ansi::encode(keyName, &okKey);
    const QByteArray valueBytes = ansi::encode(value, &okValue);
    if (!okSection || !okKey || !okValue)
        return false;

    const QString native = resolvePath(file);
    QByteArray bytes;
    if (QFileInfo::exists(native) && !readFile(native, &bytes))
        return false;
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

    QSaveFile save(native);
    save.setDirectWriteFallback(false);
    if (!save.open(QIODevice::WriteOnly))
        return false;
    if (save.write(out) != out.size()) {
        save.cancelWriting();
        return false;
    }
    return save.commit();
}

} // namespace zel::profile
