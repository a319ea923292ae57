#pragma once
// The system's ANSI code page: Microsoft's CP950 (Traditional Chinese). Every text file that the
// system calls ANSI, every INI file and every byte count of a text goes through this codec.
#include <QByteArray>
#include <QString>

namespace zel::ansi {

// The converter name of Microsoft's CP950 in Qt (ICU). The name "CP950" selects IBM's variant.
inline constexpr const char kCodecName[] = "windows-950";

// Text to CP950 bytes. A character that CP950 cannot hold becomes '?' and clears *ok.
QByteArray encode(const QString& text, bool* ok = nullptr);
// CP950 bytes to text. An invalid byte sequence becomes U+FFFD and clears *ok.
QString decode(const QByteArray& bytes, bool* ok = nullptr);
// Length of the text in CP950 bytes (a Chinese character counts two).
int byteLength(const QString& text);
// The CP950 code of one character as the platform's Asc() gives it: a single byte as 0..255,
// a double-byte character as its two-byte code read as a signed 16-bit number.
int ansiCode(QChar ch);
// The character whose CP950 code is `code` (the reverse of ansiCode); Chr() of the platform.
// Codes from -32768 to 65535 are accepted (a double-byte code either signed or unsigned);
// others throw zel::Error 5 "Invalid procedure call or argument", as Chr() raises.
QString fromAnsiCode(int code);

// True when CP950 byte b starts a double-byte character.
inline bool isLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
// The length of the longest prefix of the CP950 bytes that is at most maxBytes long and does
// not end in the middle of a double-byte character.
int cutPoint(const QByteArray& bytes, int maxBytes);

// The decoder of CP950 text that arrives in pieces (a socket's reads): a double-byte character
// whose two bytes come in two pieces is held back until its second byte has come, so it comes
// out whole. One decoder per stream; reset() forgets a held byte (a new connection).
class StreamDecoder
{
public:
    QString decode(const QByteArray& bytes);
    void reset() { m_held.clear(); }

private:
    QByteArray m_held; // a lead byte that ended the last piece
};

// The start-up check of the codec: A3E1 must decode to the euro sign and F9D6 to U+7881 (碁),
// which a missing or different conversion table gets wrong. On failure *problem says why.
bool selfCheck(QString* problem = nullptr);

} // namespace zel::ansi
