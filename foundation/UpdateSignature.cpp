/*
 * Turns a folder's signed list of digests into entries a caller can check files against.
 * readSignedUpdateList drives the work: it finds both files, reads them with a size limit,
 * verifies the signature over the raw list bytes through OpenSSL, and parses those same bytes
 * last. The key is not fetched there; a caller gets it from updatePublicKey and passes it in.
 * Verification answers with false, while reading and parsing throw Error, so a returned list has
 * passed every check. Nothing is kept between calls.
 */
#include "foundation/UpdateSignature.h"

#include "foundation/Globals.h"
#include "foundation/basBase.h"
#include "platform/Error.h"
#include "platform/WinPath.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

#include <openssl/evp.h>

#include <memory>

namespace zel {

namespace {

constexpr int kKeyBytes = 32;
constexpr int kSignatureBytes = 64;
// Two digits per byte of a 32-byte SHA-256 digest.
constexpr int kDigestHexDigits = 64;
// A list of a few thousand files is far below this; anything larger is not a list.
constexpr qint64 kMaxListBytes = 4 * 1024 * 1024;

// Deleters for std::unique_ptr, so that the early returns of verifyEd25519 release the OpenSSL
// objects too.
struct PkeyFree
{
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct MdCtxFree
{
    void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A name that stays inside its folder and is a legal Windows file name part.
bool isPlainFileName(const QString& name)
{
    // "." and ".." hold none of the characters refused below, so they need a test of their own.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20 ||
            c.unicode() == 0x7f)
            return false;
    }
    return true;
}

// The file `name` of the native folder, matched without regard to case; empty when missing.
QString findInFolder(const QString& folder, const QString& name)
{
    // A folder that bears the name counts as missing, since isFile() is false for it.
    const QString path = resolvePath(folder + QLatin1Char('/') + name);
    return QFileInfo(path).isFile() ? path : QString();
}

QByteArray readListFile(const QString& path, qint64 maxBytes, const QString& what)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("%1 cannot be read: %2").arg(what, f.errorString()));
    if (f.size() > maxBytes)
        throw Error(QStringLiteral("%1 is too long (%2 bytes)").arg(what).arg(f.size()));
    // One byte more than the limit is requested, so a file that grew after the size() test still
    // shows up as too long instead of being cut to fit.
    QByteArray bytes = f.read(maxBytes + 1);
    if (f.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("%1 cannot be read: %2").arg(what, f.errorString()));
    if (bytes.size() > maxBytes)
        throw Error(QStringLiteral("%1 is too long").arg(what));
    return bytes;
}

} // namespace

bool isUpdateListFile(const QString& fileName)
{
    return fileName.compare(QLatin1String(kUpdateListName), Qt::CaseInsensitive) == 0 ||
           fileName.compare(QLatin1String(kUpdateSignatureName), Qt::CaseInsensitive) == 0;
}

QByteArray updatePublicKey()
{
    const QString ini = gInstallIni.isEmpty() ? gIniFile : gInstallIni;
    if (ini.isEmpty())
        return {};
    const QString value = ReadINI(ini, QStringLiteral("PARAM"), QStringLiteral("UpdatePubKey")).trimmed();
    if (value.isEmpty())
        return {};
    // Without the abort flag Qt skips characters outside the base64 alphabet, and a mistyped key
    // could still decode to something.
    const auto decoded =
        QByteArray::fromBase64Encoding(value.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Throwing keeps a damaged key apart from an absent one, for which the empty result stands.
    if (!decoded || decoded.decoded.size() != kKeyBytes)
        throw Error(QStringLiteral("UpdatePubKey is not the base64 of a 32-byte Ed25519 public key"));
    return decoded.decoded;
}

bool verifyEd25519(const QByteArray& publicKey, const QByteArray& message, const QByteArray& signature)
{
    // An empty key, as updatePublicKey returns when none is configured, ends here with false.
    if (publicKey.size() != kKeyBytes || signature.size() != kSignatureBytes)
        return false;
    std::unique_ptr<EVP_PKEY, PkeyFree> key(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(publicKey.constData()),
        static_cast<size_t>(publicKey.size())));
    if (!key)
        return false;
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    // No digest is named because Ed25519 does its own hashing; for the same reason the message
    // goes in whole, in one EVP_DigestVerify call.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // The result is 1 for a match, 0 for a mismatch and may be negative on other errors, so it
    // must be compared with 1 and not used as a truth value.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            static_cast<size_t>(signature.size()),
                            reinterpret_cast<const unsigned char*>(message.constData()),
                            static_cast<size_t>(message.size())) == 1;
}

// One bad line rejects the whole list: entries gathered before it are lost with the throw.
QList<UpdateListEntry> parseUpdateList(const QByteArray& text)
{
    QList<UpdateListEntry> entries;
    QSet<QString> seen;
    const QList<QByteArray> lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        if (line.endsWith('\r'))
            line.chop(1);
        // A final line feed leaves an empty last piece after split(), which is skipped here.
        if (line.isEmpty())
            continue;
        // The number counts from 1 and includes the empty lines, so it agrees with a text editor.
        const auto bad = [&](const QString& why) {
            return Error(
                QStringLiteral("%1 line %2: %3").arg(QLatin1String(kUpdateListName)).arg(i + 1).arg(why));
        };
        // The shortest line has 64 digits, two separator characters and a one-letter name, 67
        // bytes; the fixed positions read below rely on this.
        if (line.size() < kDigestHexDigits + 3)
            throw bad(QStringLiteral("not a sha256sum line"));
        // fromHex() skips characters that are not hexadecimal, so an unchecked typing error would
        // give a shorter digest and no failure.
        for (int k = 0; k < kDigestHexDigits; ++k) {
            if (!isHexDigit(line.at(k)))
                throw bad(QStringLiteral("the hash is not 64 hexadecimal digits"));
        }
        // Positions 0 to 63 hold the digits, 64 a space, 65 a space or "*", and the name starts at
        // 66.
        const char sep = line.at(kDigestHexDigits + 1);
        if (line.at(kDigestHexDigits) != ' ' || (sep != ' ' && sep != '*'))
            throw bad(QStringLiteral("the hash and the name are not separated by two spaces or \" *\""));
        const QByteArray rawName = line.mid(kDigestHexDigits + 2);
        // Stateless makes a sequence cut off at the end of the name an error, not the start of a
        // later call's input.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString name = utf8.decode(rawName);
        if (utf8.hasError())
            throw bad(QStringLiteral("the file name is not UTF-8"));
        if (!isPlainFileName(name))
            throw bad(QStringLiteral("\"%1\" is not a file name of this folder").arg(name));
        if (isUpdateListFile(name))
            throw bad(QStringLiteral("the list cannot vouch for \"%1\"").arg(name));
        // "Setup.exe" and "SETUP.EXE" fold to the same key and count as one name; the entry keeps
        // the spelling of the list.
        const QString folded = name.toCaseFolded();
        if (seen.contains(folded))
            throw bad(QStringLiteral("\"%1\" is listed twice").arg(name));
        seen.insert(folded);
        entries.append({name, QByteArray::fromHex(line.left(kDigestHexDigits))});
    }
    return entries;
}

QList<UpdateListEntry> readSignedUpdateList(const QString& folder, const QByteArray& publicKey)
{
    const QString listName = QLatin1String(kUpdateListName);
    const QString sigName = QLatin1String(kUpdateSignatureName);
    const QString listPath = findInFolder(folder, listName);
    if (listPath.isEmpty())
        throw Error(QStringLiteral("%1 is missing in %2").arg(listName, folder));
    const QString sigPath = findInFolder(folder, sigName);
    if (sigPath.isEmpty())
        throw Error(QStringLiteral("%1 is missing in %2").arg(sigName, folder));
    const QByteArray list = readListFile(listPath, kMaxListBytes, listName);
    // The limit refuses a longer file, the test after it a shorter one.
    const QByteArray signature = readListFile(sigPath, kSignatureBytes, sigName);
    if (signature.size() != kSignatureBytes)
        throw Error(QStringLiteral("%1 is not a 64-byte Ed25519 signature").arg(sigName));
    if (!verifyEd25519(publicKey, list, signature))
        throw Error(QStringLiteral("%1 of %2 is not signed by this installation's UpdatePubKey")
                        .arg(listName, folder));
    return parseUpdateList(list);
}

} // namespace zel
