#include "platform/TextFile.h"

#include "platform/AnsiCodec.h"
#include "platform/Error.h"
#include "platform/WinPath.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace zel {

namespace {

constexpr qint64 kChunk = 64 * 1024;

// The platform's run-time error numbers for file failures.
enum FileErrorNumber : long { kFileNotFound = 53, kDiskFull = 61, kPathFileAccess = 75, kPathNotFound = 76 };

[[noreturn]] void throwFileError(const QString& path, const QString& native, const QFileDevice& file, bool forWrite)
{
    const QFileInfo info(native);
    const QFileInfo folder(info.absolutePath());
    if (!folder.isDir())
        throw Error(QStringLiteral("Path not found: %1").arg(path), kPathNotFound);
    if (!forWrite && !info.exists())
        throw Error(QStringLiteral("File not found: %1").arg(path), kFileNotFound);
    if (file.error() == QFileDevice::ResourceError)
        throw Error(QStringLiteral("Disk full: %1 (%2)").arg(path, file.errorString()), kDiskFull);
    throw Error(QStringLiteral("Path/File access error: %1 (%2)").arg(path, file.errorString()), kPathFileAccess);
}

QByteArray readAllBytes(const QString& path)
{
    const QString native = resolvePath(path);
    QFile file(native);
    if (QFileInfo(native).isDir() || !file.open(QIODevice::ReadOnly))
        throwFileError(path, native, file, false);
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throwFileError(path, native, file, false);
    return bytes;
}

// The codec's own reading of every single byte below 0x80 and every double-byte character,
// taken from it once: a line of such bytes is decoded without a call into the codec (the calls
// cost about two fifths of reading a large file). A pair that does not give exactly one
// character (an unassigned code) is not in the table, and a line that holds one goes to the
// codec.
struct DoubleByteTable
{
    bool asciiSame = false; // bytes 0x00..0x7F are the characters U+0000..U+007F
    char16_t pair[0xFE - 0x81 + 1][0xFE - 0x40 + 1] = {}; // [lead - 0x81][trail - 0x40], 0: none

    DoubleByteTable()
    {
        QStringDecoder decoder(ansi::kCodecName, QStringConverter::Flag::Stateless);
        QByteArray ascii(0x80, Qt::Uninitialized);
        for (int b = 0; b < 0x80; ++b)
            ascii[b] = char(b);
        const QString text = decoder(ascii);
        asciiSame = text.size() == 0x80;
        for (int b = 0; asciiSame && b < 0x80; ++b)
            asciiSame = text.at(b).unicode() == b;
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                const char bytes[2] = {char(lead), char(trail)};
                const QString c = decoder(QByteArrayView(bytes, 2));
                if (c.size() == 1 && !c.at(0).isSurrogate() && c.at(0) != QChar(QChar::ReplacementCharacter) &&
                    c.at(0).unicode() != 0)
                    pair[lead - 0x81][trail - 0x40] = c.at(0).unicode();
            }
        }
    }
};

// The line decoded by the table; false (nothing to use) at a byte sequence the table lacks.
bool decodeByTable(const char* data, qsizetype size, QString& out)
{
    static const DoubleByteTable table;
    if (!table.asciiSame)
        return false;
    out.resize(size);
    QChar* o = out.data();
    const auto* b = reinterpret_cast<const uchar*>(data);
    qsizetype i = 0;
    while (i < size) {
        const uchar c = b[i];
        if (c < 0x80) {
            *o++ = QChar(c);
            ++i;
            continue;
        }
        if (!ansi::isLeadByte(c) || i + 1 >= size || b[i + 1] < 0x40 || b[i + 1] > 0xFE)
            return false;
        const char16_t u = table.pair[c - 0x81][b[i + 1] - 0x40];
        if (u == 0)
            return false;
        *o++ = QChar(u);
        i += 2;
    }
    out.truncate(o - out.constData());
    return true;
}

// Lines a reader decodes through the codec before it takes the table (whose making, a few
// milliseconds, pays off only on large files).
constexpr qsizetype kLinesBeforeTable = 256;

// One line's bytes without its LF: a trailing CR is dropped, the rest decoded with `decoder`
// (by the table when `byTable` and the table holds every character).
QString decodeLine(QStringDecoder& decoder, const char* data, qsizetype size, bool byTable)
{
    if (size > 0 && data[size - 1] == '\r')
        --size;
    QString line;
    if (byTable && decodeByTable(data, size, line))
        return line;
    // A lead byte alone at the end of a line is an incomplete character: U+FFFD, as the codec
    // gives it (the stateless converter would drop it).
    if (size > 0 && ansi::isLeadByte(uchar(data[size - 1]))) {
        qsizetype i = 0;
        while (i < size - 1)
            i += ansi::isLeadByte(uchar(data[i])) ? 2 : 1;
        if (i == size - 1)
            return QString(decoder(QByteArrayView(data, size - 1))) + QChar(QChar::ReplacementCharacter);
    }
    return decoder(QByteArrayView(data, size));
}

// One write of the whole buffer (a partial write is continued) on an unbuffered file.
void writeAll(QFileDevice& file, const QByteArray& bytes, const QString& path, const QString& native)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            throwFileError(path, native, file, true);
        done += n;
    }
}

} // namespace

QString readAnsiText(const QString& path)
{
    return ansi::decode(readAllBytes(path));
}

QStringList readAnsiLines(const QString& path)
{
    const QByteArray bytes = readAllBytes(path);
    QStringList lines;
    QStringDecoder decoder(ansi::kCodecName, QStringConverter::Flag::Stateless);
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        lines.append(decodeLine(decoder, bytes.constData() + start, end - start,
                                lines.size() >= kLinesBeforeTable));
        start = end + 1;
    }
    return lines;
}

void appendAnsiText(const QString& path, const QString& text)
{
    const QString native = resolvePath(path);
    QFile file(native);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        throwFileError(path, native, file, true);
    writeAll(file, ansi::encode(text), path, native);
    file.close();
    if (file.error() != QFileDevice::NoError)
        throwFileError(path, native, file, true);
}

void writeAnsiText(const QString& path, const QString& text)
{
    const QString native = resolvePath(path);
    QSaveFile file(native);
    if (!file.open(QIODevice::WriteOnly))
        throwFileError(path, native, file, true);
    writeAll(file, ansi::encode(text), path, native);
    if (!file.commit())
        throwFileError(path, native, file, true);
}

// ---------------------------------------------------------------------------------------------

struct AnsiLineReader::Impl
{
    QFile file;
    QByteArray buffer;
    qsizetype pos = 0;
    qsizetype lines = 0; // lines read since the file was opened
    bool atEnd = false;
    QString path;
    QStringDecoder decoder{ansi::kCodecName, QStringConverter::Flag::Stateless};

    // Reads the next chunk behind what is left of the buffer; false at the end of the file.
    bool fill()
    {
        if (atEnd)
            return false;
        if (pos > 0) {
            buffer.remove(0, pos);
            pos = 0;
        }
        const qsizetype old = buffer.size();
        buffer.resize(old + kChunk);
        const qint64 n = file.read(buffer.data() + old, kChunk);
        if (n < 0) {
            buffer.resize(old);
            throwFileError(path, file.fileName(), file, false);
        }
        buffer.resize(old + n);
        if (n == 0)
            atEnd = true;
        return n > 0;
    }
};

AnsiLineReader::AnsiLineReader() : d(std::make_unique<Impl>()) {}
AnsiLineReader::~AnsiLineReader() = default;

void AnsiLineReader::open(const QString& path)
{
    close();
    const QString native = resolvePath(path);
    d->path = path;
    d->file.setFileName(native);
    if (QFileInfo(native).isDir() || !d->file.open(QIODevice::ReadOnly))
        throwFileError(path, native, d->file, false);
}

bool AnsiLineReader::readLine(QString& line)
{
    return readLine(line, nullptr);
}

bool AnsiLineReader::readLine(QString& line, QString* lineEnd)
{
    if (!d->file.isOpen())
        return false;
    qsizetype searchFrom = d->pos;
    for (;;) {
        const qsizetype nl = d->buffer.indexOf('\n', searchFrom);
        if (nl >= 0) {
            line = decodeLine(d->decoder, d->buffer.constData() + d->pos, nl - d->pos,
                              ++d->lines > kLinesBeforeTable);
            if (lineEnd)
                *lineEnd = nl > d->pos && d->buffer.at(nl - 1) == '\r' ? QStringLiteral("\r\n")
                                                                      : QStringLiteral("\n");
            d->pos = nl + 1;
            return true;
        }
        const qsizetype scanned = d->buffer.size() - d->pos;
        if (!d->fill()) {
            if (d->pos >= d->buffer.size())
                return false;
            line = decodeLine(d->decoder, d->buffer.constData() + d->pos, d->buffer.size() - d->pos,
                              ++d->lines > kLinesBeforeTable);
            if (lineEnd) {
                // A last line's trailing CR, dropped from the line, is all there is of its end.
                *lineEnd = d->buffer.endsWith('\r') ? QStringLiteral("\r") : QString();
            }
            d->pos = d->buffer.size();
            return true;
        }
        searchFrom = d->pos + scanned;
    }
}

void AnsiLineReader::close()
{
    d->file.close();
    d->buffer.clear();
    d->pos = 0;
    d->lines = 0;
    d->atEnd = false;
}

// ---------------------------------------------------------------------------------------------

struct AnsiLineWriter::Impl
{
    QFile file;
    QByteArray buffer;
    QString path;
    QStringEncoder encoder{ansi::kCodecName, QStringConverter::Flag::Stateless};

    void flush()
    {
        if (!buffer.isEmpty()) {
            writeAll(file, buffer, path, file.fileName());
            buffer.clear();
        }
    }
};

AnsiLineWriter::AnsiLineWriter() : d(std::make_unique<Impl>()) {}

AnsiLineWriter::~AnsiLineWriter()
{
    try {
        close();
    } catch (...) {
        // A destructor cannot report; close() explicitly to see write failures.
    }
}

void AnsiLineWriter::open(const QString& path, bool append)
{
    close();
    const QString native = resolvePath(path);
    d->path = path;
    d->file.setFileName(native);
    const QIODevice::OpenMode mode =
        QIODevice::WriteOnly | QIODevice::Unbuffered | (append ? QIODevice::Append : QIODevice::Truncate);
    if (!d->file.open(mode))
        throwFileError(path, native, d->file, true);
    d->buffer.reserve(kChunk + 1024);
}

void AnsiLineWriter::create(const QString& path, QFileDevice::Permissions permissions)
{
    close();
    const QString native = nativePath(path);
    d->path = path;
    d->file.setFileName(native);
    if (!d->file.open(QIODevice::WriteOnly | QIODevice::Unbuffered | QIODevice::NewOnly, permissions))
        throwFileError(path, native, d->file, true);
    d->buffer.reserve(kChunk + 1024);
}

void AnsiLineWriter::writeLines(const QString& lines)
{
    if (!d->file.isOpen())
        throw Error(QStringLiteral("Bad file mode: %1").arg(d->path), 54);
    d->buffer.append(d->encoder(lines));
    if (d->buffer.size() >= kChunk)
        d->flush();
}

void AnsiLineWriter::writeLine(const QString& line)
{
    if (!d->file.isOpen())
        throw Error(QStringLiteral("Bad file mode: %1").arg(d->path), 54);
    d->buffer.append(d->encoder(line));
    d->buffer.append("\r\n", 2);
    if (d->buffer.size() >= kChunk)
        d->flush();
}

void AnsiLineWriter::close()
{
    if (!d->file.isOpen())
        return;
    try {
        d->flush();
    } catch (...) {
        d->buffer.clear();
        d->file.close();
        throw;
    }
    d->file.close();
    if (d->file.error() != QFileDevice::NoError)
        throwFileError(d->path, d->file.fileName(), d->file, true);
}

} // namespace zel
