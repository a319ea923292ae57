#pragma once
// The signed file list of a self-update folder. A site signs each update folder with its
// Ed25519 key (tools/sign-update.sh): UPDATE.SHA256 holds one `sha256sum` line per file of the
// folder that may be installed, UPDATE.SHA256.sig the raw 64-byte signature over the exact bytes
// of UPDATE.SHA256. An installation trusts the public key in PARAM/UpdatePubKey of its
// installation parameter file, and installs nothing that the list does not vouch for.
#include <QByteArray>
#include <QList>
#include <QString>

namespace zel {

inline constexpr char kUpdateListName[] = "UPDATE.SHA256";
inline constexpr char kUpdateSignatureName[] = "UPDATE.SHA256.sig";

// True for the list and signature file names (letter case ignored): they are never installed.
bool isUpdateListFile(const QString& fileName);

// The installation's self-update key: PARAM/UpdatePubKey of gInstallIni (gIniFile when that is
// empty), the base64 of the 32-byte raw Ed25519 public key. Empty when no key is configured
// (self-update is off); throws zel::Error when the value is not such a key.
QByteArray updatePublicKey();

// True when `signature` (64 bytes) is a valid Ed25519 signature of `message` under the 32-byte
// raw public key. Never throws.
bool verifyEd25519(const QByteArray& publicKey, const QByteArray& message, const QByteArray& signature);

struct UpdateListEntry
{
    QString name;      // a plain file name of the folder
    QByteArray sha256; // its raw 32-byte SHA-256 digest
};

// The entries of an UPDATE.SHA256 text: lines of 64 hexadecimal digits, two spaces (or a space
// and "*"), and a file name that is no folder path ("/", "\", ":", "." and ".." are refused).
// A trailing CR of a line and empty lines are dropped. Throws zel::Error naming the first bad
// line, or a name that appears twice (letter case ignored).
QList<UpdateListEntry> parseUpdateList(const QByteArray& text);

// Reads UPDATE.SHA256 and UPDATE.SHA256.sig of `folder` (a native path; the names are matched
// without regard to case), checks the signature against `publicKey` and returns the entries.
// Throws zel::Error saying what is missing or wrong.
QList<UpdateListEntry> readSignedUpdateList(const QString& folder, const QByteArray& publicKey);

} // namespace zel
