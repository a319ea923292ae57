/*
 * Converts text to and from windows-950 bytes and handles the boundaries of its double-byte
 * characters. encode and decode do the conversion, and the length, character-code and self-check
 * functions are built on them. isLeadByte is the shared test for a two-byte character, applied
 * while walking from a known boundary, because a second byte can lie in the lead range too.
 * StreamDecoder carries an unfinished byte from call to call; the free functions keep no state
 * between calls.
 */
#include "platform/AnsiCodec.h"

#include "platform/Error.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace zel::ansi {

// A converter's error flag stays set once raised, so every call that reports errors uses a
// fresh converter (about half a microsecond). Stateless: each call is a whole text.

int cutPoint(const QByteArray& bytes, int maxBytes)
{
    const int n = int(bytes.size());
    // The walk starts at byte 0 because a byte alone does not show whether it is a first or a
    // second one. For A4 A4 A4 A4 and maxBytes 3 it stops at 2, since the next character would end
    // at 4.
    int i = 0;
    while (i < n) {
        const int len = (isLeadByte(uchar(bytes.at(i))) && i + 1 < n) ? 2 : 1;
        if (i + len > maxBytes)
            break;
        i += len;
    }
    return i;
}

QByteArray encode(const QString& text, bool* ok)
{
    QStringEncoder encoder(kCodecName, QStringConverter::Flag::Stateless);
    QByteArray bytes = encoder(text);
    // The result of the first pass is what *ok reports, so text repaired below still counts as not
    // fully encodable.
    bool good = !encoder.hasError();
    if (!good) {
        // The converter drops a lone surrogate without a substitute; give it its '?' as well.
        QString fixed = text;
        bool changed = false;
        for (qsizetype i = 0; i < fixed.size(); ++i) {
            const QChar c = fixed.at(i);
            if (c.isHighSurrogate() && i + 1 < fixed.size() && fixed.at(i + 1).isLowSurrogate()) {
                ++i;
            } else if (c.isSurrogate()) {
                fixed[i] = QLatin1Char('?');
                changed = true;
            }
        }
        if (changed) {
            QStringEncoder again(kCodecName, QStringConverter::Flag::Stateless);
            bytes = again(fixed);
        }
    }
    if (ok)
        *ok = good;
    return bytes;
}

QString decode(const QByteArray& bytes, bool* ok)
{
    // The stateless converter silently drops a lead byte at the very end; that byte is an
    // incomplete character and becomes U+FFFD like any other invalid sequence.
    qsizetype n = bytes.size();
    bool truncated = false;
    if (n > 0 && isLeadByte(uchar(bytes.at(n - 1)))) {
        // A last byte in the lead range may be a second byte, so the walk decides. A4 A4 steps
        // from 0 to 2, past index 1, and is complete; 41 A4 steps to index 1 and is truncated.
        qsizetype i = 0;
        while (i < n - 1)
            i += isLeadByte(uchar(bytes.at(i))) ? 2 : 1;
        truncated = (i == n - 1);
    }
    QStringDecoder decoder(kCodecName, QStringConverter::Flag::Stateless);
    QString text = truncated ? QString(decoder(QByteArrayView(bytes.constData(), n - 1))) : QString(decoder(bytes));
    if (truncated)
        text.append(QChar(QChar::ReplacementCharacter));
    if (ok)
        *ok = !decoder.hasError() && !truncated;
    return text;
}

QString StreamDecoder::decode(const QByteArray& bytes)
{
    // The held byte goes in front, so the walk below starts on a character boundary again.
    QByteArray data = m_held + bytes;
    m_held.clear();
    qsizetype i = 0;
    const qsizetype n = data.size();
    while (i < n) {
        if (!isLeadByte(uchar(data.at(i)))) {
            ++i;
        } else if (i + 1 < n) {
            i += 2;
        } else {
            break; // the first byte of a character whose second byte has not come yet
        }
    }
    if (i < n) {
        m_held = data.mid(i);
        data.truncate(i);
    }
    // The qualified name is needed: plain decode here would find this member function and recurse.
    return ansi::decode(data);
}

int byteLength(const QString& text)
{
    return int(encode(text).size());
}

// U+4E2D encodes to A4 A4, which is 42148 unsigned and is returned as -23388; a character that
// became '?' gives 63.
int ansiCode(QChar ch)
{
    const QByteArray b = encode(QString(ch));
    if (b.isEmpty())
        return 0;
    if (b.size() == 1)
        return uchar(b.at(0));
    return qint16(quint16((uchar(b.at(0)) << 8) | uchar(b.at(1))));
}

QString fromAnsiCode(int code)
{
    if (code < -32768 || code > 65535)
        throw Error(QStringLiteral("Invalid procedure call or argument"), 5);
    // The mask makes both forms of a double-byte code equal: -23388 and 42148 both become 0xA4A4.
    const int value = code & 0xFFFF;
    QByteArray b;
    if (value > 0xFF)
        b.append(char(value >> 8));
    b.append(char(value & 0xFF));
    return decode(b);
}

bool selfCheck(QString* problem)
{
    QStringDecoder probe(kCodecName);
    if (!probe.isValid()) {
        if (problem)
            *problem = QStringLiteral("The code page converter \"%1\" is not available").arg(QLatin1String(kCodecName));
        return false;
    }
    struct Probe
    {
        const char* bytes;
        char16_t expected;
    };
    static const Probe probes[] = {{"\xA3\xE1", 0x20AC}, {"\xF9\xD6", 0x7881}, {"\xA4\xA4", 0x4E2D}};
    // Each probe is tested in both directions. The bytes are read as a C string, so a probe cannot
    // contain a zero byte.
    for (const Probe& p : probes) {
        bool ok = false;
        const QString text = decode(QByteArray(p.bytes), &ok);
        if (!ok || text.size() != 1 || text.at(0).unicode() != p.expected) {
            if (problem)
                *problem = QStringLiteral("The code page converter \"%1\" decodes %2 wrongly")
                               .arg(QLatin1String(kCodecName), QString::fromLatin1(QByteArray(p.bytes).toHex().toUpper()));
            return false;
        }
        if (encode(text) != QByteArray(p.bytes)) {
            if (problem)
                *problem = QStringLiteral("The code page converter \"%1\" encodes U+%2 wrongly")
                               .arg(QLatin1String(kCodecName))
                               .arg(uint(p.expected), 4, 16, QLatin1Char('0'));
            return false;
        }
    }
    return true;
}

} // namespace zel::ansi
