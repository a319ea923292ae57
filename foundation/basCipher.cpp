// The password cipher: Encrypt, EncodePwd, HexOut and the installation's cipher settings.
#include "foundation/basBase.h"

#include "platform/AnsiCodec.h"
#include "platform/Error.h"

namespace zel {

namespace {

// The cipher key of an installation that sets none.
const QString kDefaultCipherKey = QStringLiteral("RW_HOP");

// The password that the site's database account is created with when the installation sets
// no other; its enciphered form is the default of DefaultDBPWD.
const QString kDefaultDBPassword = QStringLiteral("zel");

// The parameter file that holds the installation settings.
QString installIni()
{
    return gInstallIni.isEmpty() ? gIniFile : gInstallIni;
}

// The cipher itself: each character's ANSI code combined by exclusive-or with the ANSI code of
// the key character at its place, the key repeated from its first character. Throws on failure.
QString xorCipher(const QString& text, const QString& key)
{
    if (text.isEmpty())
        return QString();
    if (key.isEmpty())
        throw Error(QStringLiteral("Invalid procedure call or argument: empty cipher key"), 5);
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int code = ansi::ansiCode(text.at(i)) ^ ansi::ansiCode(key.at(i % key.size()));
        out += ansi::fromAnsiCode(code);
    }
    return out;
}

QString hexOf(const QString& text)
{
    static const char kDigits[] = "0123456789ABCDEF";
    QString out;
    out.reserve(text.size() * 4);
    for (const QChar c : text) {
        const ushort u = c.unicode();
        for (const int byte : {u & 0xFF, u >> 8}) {
            out += QLatin1Char(kDigits[byte >> 4]);
            out += QLatin1Char(kDigits[byte & 0xF]);
        }
    }
    return out;
}

} // namespace

QString CipherKey()
{
    const QString key = ReadINI(installIni(), QStringLiteral("PARAM"), QStringLiteral("CipherKey"));
    return key.isEmpty() ? kDefaultCipherKey : key;
}

QString DefaultDBPwd()
{
    const QString value = ReadINI(installIni(), QStringLiteral("PARAM"), QStringLiteral("DefaultDBPWD"));
    // The default is enciphered with the default key, whatever key the installation sets.
    return value.isEmpty() ? Encrypt(kDefaultDBPassword, kDefaultCipherKey) : value;
}

CipherProblem cipherStoreProblem(const QString& password, const QString& cipherText, CipherStore where)
{
    if (password.isEmpty())
        return CipherProblem::None;
    QString back;
    try {
        back = xorCipher(cipherText, CipherKey());
    } catch (...) {
    }
    if (cipherText.size() != password.size() || back != password)
        return CipherProblem::NotReversible;
    if (where == CipherStore::ParameterFile &&
        (cipherText.contains(QLatin1Char('\n')) || cipherText.contains(QLatin1Char('\r'))))
        return CipherProblem::LineBreak;
    if (where == CipherStore::Database && cipherText.contains(QChar(0)))
        return CipherProblem::CodeZero;
    return CipherProblem::None;
}

QString Encrypt(const QString& text, const QString& key)
{
    try {
        return xorCipher(text, key);
    } catch (...) {
        ErrorReport(QStringLiteral("Encrypt"));
        return QString();
    }
}

QString EncodePwd(const QString& password)
{
    try {
        return hexOf(xorCipher(password, CipherKey()));
    } catch (...) {
        return QString();
    }
}

QString HexOut(const QString& text)
{
    try {
        return hexOf(text);
    } catch (...) {
        ErrorReport(QStringLiteral("HexOut"));
        return QString();
    }
}

} // namespace zel
