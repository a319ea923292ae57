#pragma once
// The system's ANSI code page: Microsoft's CP950 (Traditional Chinese). Every text file that the
// system calls ANSI, every INI file and every byte count of a text goes through this codec.
#include <QByteArray>
#include <QString>

namespace zel::ansi {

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
QString fromAnsiCode(int code);

} // namespace zel::ansi
