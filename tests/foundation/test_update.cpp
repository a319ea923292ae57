// Program self-update: UpdateDirFiles and UpdateAP on real folders, with update folders signed
// in the test (OpenSSL) or by tools/sign-update.sh.
#include "foundation/Globals.h"
#include "foundation/UpdateSignature.h"
#include "foundation/basBase.h"
#include "platform/Profile.h"
#include "platform/SystemServices.h"
#include "platform/TextFile.h"
#include "platform/WinPath.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <functional>
#include <memory>

using namespace zel;

namespace {

// EVP_PKEY is an opaque OpenSSL type that plain delete cannot release, so the smart pointer needs
// this deleter.
struct PkeyFree
{
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, PkeyFree>;

// Gives a null Key when OpenSSL cannot generate one; SetUp checks for that before it uses the
// fixture's key.
Key newKey()
{
    return Key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
}

// An Ed25519 public key is exactly 32 raw bytes. The Base64 text of these bytes is what the tests
// store as UpdatePubKey, with no PEM or DER wrapping.
QByteArray rawPublicKey(EVP_PKEY* key)
{
    QByteArray raw(32, '\0');
    // Goes in as the size of the buffer and comes back as the number of bytes written.
    size_t len = 32;
    EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(raw.data()), &len);
    return raw;
}

QByteArray signBytes(EVP_PKEY* key, const QByteArray& message)
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    QByteArray sig(64, '\0');
    size_t len = 64;
    // The digest argument stays null because Ed25519 does its own hashing; OpenSSL refuses a
    // separate digest here. For the same reason the message is signed in one call rather than fed
    // in pieces.
    EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key);
    EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &len,
                   reinterpret_cast<const unsigned char*>(message.constData()), message.size());
    return sig;
}

// Gives 64 lower-case hex digits, the form in which the update list holds a file's hash.
QByteArray hexSha256(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// The default time of every file that put writes. It has whole seconds, so tests can compare it
// exactly and shift it by a known amount.
const QDateTime kSourceTime(QDate(2021, 3, 4), QTime(5, 6, 7), QTimeZone::utc());

// Gives each test its own drives Q and D, log files and signing key. A test normally fills a
// source folder with put, signs it with signFolder, runs the update, and then reads back the
// target folder and both logs. Changes made after signFolder are not covered by the signature,
// which is how the tests build altered folders.
class UpdateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        // qgetenv returns a null array for a variable that is not set; restoreEnv relies on that
        // to tell unset from empty.
        savedDriveQ = qgetenv("ZEL_DRIVE_Q");
        savedDriveD = qgetenv("ZEL_DRIVE_D");
        QDir(tmp.path()).mkpath(QStringLiteral("Q"));
        QDir(tmp.path()).mkpath(QStringLiteral("D"));
        // The drives must be mapped before setPubKey runs below, because it turns a path on Q into
        // a native one.
        qputenv("ZEL_DRIVE_Q", QFile::encodeName(tmp.path() + QStringLiteral("/Q")));
        qputenv("ZEL_DRIVE_D", QFile::encodeName(tmp.path() + QStringLiteral("/D")));

        savedIni = gIniFile;
        savedInstallIni = gInstallIni;
        savedLog = gLogFile;
        savedErr = gErrFile;
        savedTitle = gAppTitle;
        // With no parameter file of the program, the key can come only from the installation file.
        // The one test about the order of the two files sets this itself.
        gIniFile.clear();
        gInstallIni = QStringLiteral("Q:\\ZEL\\ZEL.INI");
        gLogFile = tmp.path() + QStringLiteral("/ZEL.LOG");
        gErrFile = tmp.path() + QStringLiteral("/ZEL.ERR");
        gAppTitle = QStringLiteral("HQ test");

        key = newKey();
        ASSERT_TRUE(key);
        // Self-update counts as off without a key, so the matching public key is installed for
        // every test. Tests that need another key, or none, overwrite it.
        setPubKey(QString::fromLatin1(rawPublicKey(key.get()).toBase64()));
    }

    void TearDown() override
    {
        gIniFile = savedIni;
        gInstallIni = savedInstallIni;
        gLogFile = savedLog;
        gErrFile = savedErr;
        gAppTitle = savedTitle;
        restoreEnv("ZEL_DRIVE_Q", savedDriveQ);
        restoreEnv("ZEL_DRIVE_D", savedDriveD);
    }

    // A variable that did not exist before is removed rather than set to an empty text, since the
    // two are different states for later tests in the same process.
    static void restoreEnv(const char* name, const QByteArray& value)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

    // Stores the key in the installation file unless another file is named. An empty value serves
    // as "no key". A failed assertion leaves only this helper; the calling test carries on with
    // the failure recorded.
    void setPubKey(const QString& value, const QString& ini = QStringLiteral("Q:\\ZEL\\ZEL.INI"))
    {
        QDir().mkpath(QFileInfo(nativePath(ini)).path());
        ASSERT_TRUE(
            profile::writeString(QStringLiteral("PARAM"), QStringLiteral("UpdatePubKey"), value, ini));
    }

    // Writes a file (a Windows path on drive Q or D) with the given last-modified time.
    static void put(const QString& path, const QByteArray& content, const QDateTime& mtime = kSourceTime)
    {
        const QString native = nativePath(path);
        QDir().mkpath(QFileInfo(native).path());
        QFile f(native);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        // The bytes must reach the file before its time is set; a buffered write at closing would
        // move the time to now and upset the time comparisons.
        f.flush();
        ASSERT_TRUE(f.setFileTime(mtime, QFileDevice::FileModificationTime));
    }
    static QByteArray content(const QString& path)
    {
        // A missing file yields a marker text instead of an empty array, so it cannot be mistaken
        // for an empty file and shows up clearly in a failed comparison.
        QFile f(nativePath(path));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    static QDateTime mtime(const QString& path)
    {
        return QFileInfo(nativePath(path)).fileTime(QFileDevice::FileModificationTime);
    }
    static bool exists(const QString& path) { return QFileInfo::exists(nativePath(path)); }
    // Every entry of a folder, hidden ones included, sorted.
    static QStringList entries(const QString& dir)
    {
        // Hidden entries are wanted because a leftover temporary file would otherwise escape the
        // checks on the target folder.
        return QDir(nativePath(dir))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    // Writes the list text and its signature into the folder.
    void writeSigned(const QString& dir, const QByteArray& list, EVP_PKEY* signer = nullptr)
    {
        // The signature covers the exact bytes of the list, so one changed character or line end
        // breaks it. The list itself is not checked here, which lets tests sign malformed lists
        // properly.
        put(dir + QStringLiteral("\\UPDATE.SHA256"), list);
        put(dir + QStringLiteral("\\UPDATE.SHA256.sig"), signBytes(signer ? signer : key.get(), list));
    }
    // Signs every file of the folder as tools/sign-update.sh does.
    void signFolder(const QString& dir, EVP_PKEY* signer = nullptr)
    {
        QByteArray list;
        // Without QDir::Hidden the dot files stay out of the list, as they do in the list that the
        // script writes.
        for (const QFileInfo& fi : QDir(nativePath(dir)).entryInfoList(QDir::Files, QDir::Name)) {
            // The list and its signature cannot contain their own hashes. Skipping them also
            // allows a folder to be signed a second time.
            if (!isUpdateListFile(fi.fileName()))
                list += hexSha256(content(fi.filePath())) + "  " + QFile::encodeName(fi.fileName()) + "\n";
        }
        writeSigned(dir, list, signer);
    }

    // The texts of the activity log (after the time stamp).
    QStringList activity() const
    {
        // No log file simply means that nothing was logged, so the result is an empty list and not
        // a failure.
        QStringList texts;
        if (!QFileInfo::exists(gLogFile))
            return texts;
        for (const QString& line : readAnsiLines(gLogFile)) {
            const int at = line.indexOf(QStringLiteral(" => "));
            // The separator is four characters long: "stamp => ADDNEW:x" becomes "ADDNEW:x". A
            // line without it is kept whole, so unexpected text still shows in comparisons.
            texts.append(at < 0 ? line : line.mid(at + 4));
        }
        return texts;
    }
    // The error-log entries as "procedure|description".
    QStringList errors() const
    {
        QStringList found;
        if (!QFileInfo::exists(gErrFile))
            return found;
        const QStringList lines = readAnsiLines(gErrFile);
        for (int i = 0; i < lines.size(); ++i) {
            if (lines.at(i).startsWith(QStringLiteral("處理程序: ("))) {
                // The heading up to and including the bracket has 7 characters, and the last
                // character is the closing bracket: "處理程序: (UpdateDirFiles)" gives
                // "UpdateDirFiles".
                const QString proc = lines.at(i).mid(7).chopped(1);
                // The description stands three lines below the heading. An entry cut off before
                // that gives an empty description, not an index out of range.
                const QString desc = i + 3 < lines.size() ? lines.at(i + 3).trimmed() : QString();
                found.append(proc + QLatin1Char('|') + desc);
            }
        }
        return found;
    }
    // Lets a test that loops over several cases count the entries of each case from zero.
    void clearLogs() const
    {
        QFile::remove(gLogFile);
        QFile::remove(gErrFile);
    }

    // Declared first and so destroyed last, after the other members are gone.
    QTemporaryDir tmp;
    ScopedRecordingServices services;
    Key key;
    QByteArray savedDriveQ, savedDriveD;
    QString savedIni, savedInstallIni, savedLog, savedErr, savedTitle;
};

TEST_F(UpdateTest, CopiesListedFilesWhoseTimeDiffers)
{
    const QString src = QStringLiteral("Q:\\SRV\\EXE");
    const QString dst = QStringLiteral("Q:\\CLI\\EXE");
    put(src + "\\new.dll", "new");
    put(src + "\\changed.dll", "v2");
    put(src + "\\same.dll", "source");
    // An executable file without an extension shows that the permissions travel with the content.
    put(src + "\\tool", "#!/bin/sh\n");
    QFile::setPermissions(nativePath(src + "\\tool"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                          QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                          QFileDevice::ExeOther);
    // The running program's own file, in other letter cases, with and without ".exe".
    const QString self = programName();
    // A program must not overwrite itself while it runs. Both files are put before signing and so
    // are listed, yet neither may appear in the target or in the log.
    put(src + "\\" + self.toUpper() + ".exe", "self");
    put(src + "\\" + self.left(1).toUpper() + self.mid(1), "self");
    // A newer target is replaced by the older source; a target of the same second stays.
    put(dst + "\\changed.dll", "v1", kSourceTime.addSecs(3600));
    // The target is 400 ms newer, but times are compared by whole seconds, so it counts as equal.
    // Its different content reveals whether it was copied after all.
    put(dst + "\\same.dll", "target", kSourceTime.addMSecs(400));
    signFolder(src);
    // Added after signing, so the list does not name it. An unlisted file is left out without
    // failing the folder.
    put(src + "\\unlisted.dll", "not signed");

    ASSERT_TRUE(UpdateDirFiles(src, dst)) << errors().join('\n').toStdString();
    QStringList logged = activity();
    // Sorted because this test does not depend on the order in which the files are copied.
    logged.sort();
    EXPECT_EQ(logged, QStringList({"ADDNEW:Q:\\CLI\\EXE\\new.dll", "ADDNEW:Q:\\CLI\\EXE\\tool",
                                   "UPDATE:Q:\\CLI\\EXE\\changed.dll"}));
    EXPECT_EQ(entries(dst), QStringList({"changed.dll", "new.dll", "same.dll", "tool"}));
    EXPECT_EQ(content(dst + "\\changed.dll"), "v2");
    EXPECT_EQ(content(dst + "\\same.dll"), "target");
    // The copy takes over the source's time. If it kept the time of copying, the second run below
    // would copy everything again.
    EXPECT_EQ(mtime(dst + "\\changed.dll"), kSourceTime);
    EXPECT_EQ(mtime(dst + "\\new.dll"), kSourceTime);
    EXPECT_TRUE(QFileInfo(nativePath(dst + "\\tool")).permissions() & QFileDevice::ExeOwner);
    EXPECT_TRUE(errors().isEmpty());

    // A second run finds everything up to date.
    ASSERT_TRUE(UpdateDirFiles(src, dst));
    // Still the three entries of the first run.
    EXPECT_EQ(activity().size(), 3);
    EXPECT_EQ(entries(dst), QStringList({"changed.dll", "new.dll", "same.dll", "tool"}));
}

TEST_F(UpdateTest, TargetFileNamesIgnoreCase)
{
    // The target's INI in other letter case is the same file on Windows: it is replaced in place.
    put("Q:\\SRV\\DAT\\ZEL.INI", "new");
    signFolder("Q:\\SRV\\DAT");
    put("Q:\\CLI\\DAT\\zel.ini", "old", kSourceTime.addDays(-1));
    ASSERT_TRUE(UpdateDirFiles("Q:\\SRV\\DAT", "Q:\\CLI\\DAT"));
    EXPECT_EQ(entries("Q:\\CLI\\DAT"), QStringList({"zel.ini"}));
    EXPECT_EQ(content("Q:\\CLI\\DAT\\zel.ini"), "new");
    // The log uses the name from the list, ZEL.INI, while the file on disk keeps the target's own
    // spelling.
    EXPECT_EQ(activity(), QStringList({"UPDATE:Q:\\CLI\\DAT\\ZEL.INI"}));
}

TEST_F(UpdateTest, WithoutKeySelfUpdateIsOff)
{
    put("Q:\\SRV\\EXE\\a.dll", "a");
    signFolder("Q:\\SRV\\EXE");
    QDir().mkpath(nativePath("Q:\\CLI\\EXE"));
    setPubKey(QString());

    // Being switched off is a success, not a failure: nothing is copied, one activity line gives
    // the reason and the error log stays empty.
    EXPECT_TRUE(UpdateDirFiles("Q:\\SRV\\EXE", "Q:\\CLI\\EXE"));
    EXPECT_TRUE(entries("Q:\\CLI\\EXE").isEmpty());
    EXPECT_EQ(activity(),
              QStringList({"UpdateDirFiles: self-update is off (no UpdatePubKey): Q:\\SRV\\EXE"}));
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(UpdateTest, KeyComesFromInstallationIniElseParameterFile)
{
    put("Q:\\SRV\\EXE\\a.dll", "a");
    signFolder("Q:\\SRV\\EXE");
    QDir().mkpath(nativePath("Q:\\CLI\\EXE"));

    // The installation's file wins over the program's own parameter file.
    const QString trusted = QString::fromLatin1(rawPublicKey(key.get()).toBase64());
    setPubKey(trusted, "Q:\\CLI\\QZPARAM.INI");
    gIniFile = "Q:\\CLI\\QZPARAM.INI";
    // Puts a foreign key in the installation file while the matching one sits in the parameter
    // file. The refusal that follows proves that the first was used and that a mismatch does not
    // fall through to the second.
    setPubKey(QString::fromLatin1(rawPublicKey(newKey().get()).toBase64()));
    EXPECT_FALSE(UpdateDirFiles("Q:\\SRV\\EXE", "Q:\\CLI\\EXE"));
    EXPECT_TRUE(entries("Q:\\CLI\\EXE").isEmpty());

    // With no installation file, the same folder installs by the key from the parameter file.
    gInstallIni.clear();
    EXPECT_TRUE(UpdateDirFiles("Q:\\SRV\\EXE", "Q:\\CLI\\EXE"));
    EXPECT_EQ(entries("Q:\\CLI\\EXE"), QStringList({"a.dll"}));
}

// Each case starts from a correctly signed folder with a.dll and b.dll, spoils one thing and
// expects a refusal before the first copy. Since a.dll is itself intact in these cases, an empty
// target shows that the whole folder is checked before anything is written.
TEST_F(UpdateTest, UnsoundFolderCopiesNothing)
{
    const QByteArray hashA = hexSha256("a");
    const QByteArray hashEvil = hexSha256("evil");
    struct Case
    {
        const char* what;
        std::function<void(const QString& src)> spoil;
    };
    const Key stranger = newKey();
    const std::vector<Case> cases = {
        {"signature changed",
         [&](const QString& src) {
             QByteArray sig = content(src + "\\UPDATE.SHA256.sig");
             // Flips a single bit; the signature keeps its length of 64 bytes.
             sig[10] = char(sig[10] ^ 1);
             put(src + "\\UPDATE.SHA256.sig", sig);
         }},
        {"signed by another key", [&](const QString& src) { signFolder(src, stranger.get()); }},
        {"signature cut short",
         [&](const QString& src) {
             // One byte short of the 64 that an Ed25519 signature has.
             put(src + "\\UPDATE.SHA256.sig", content(src + "\\UPDATE.SHA256.sig").left(63));
         }},
        {"no signature", [&](const QString& src) { QFile::remove(nativePath(src + "\\UPDATE.SHA256.sig")); }},
        {"no list",
         [&](const QString& src) {
             QFile::remove(nativePath(src + "\\UPDATE.SHA256"));
             QFile::remove(nativePath(src + "\\UPDATE.SHA256.sig"));
         }},
        {"list changed after signing",
         [&](const QString& src) {
             put(src + "\\UPDATE.SHA256", content(src + "\\UPDATE.SHA256") + hashEvil + "  evil.dll\n");
         }},
        {"file changed after signing", [&](const QString& src) { put(src + "\\b.dll", "B"); }},
        {"listed file missing", [&](const QString& src) { QFile::remove(nativePath(src + "\\b.dll")); }},
        {"name in a sub-folder",
         [&](const QString& src) {
             put(src + "\\sub\\evil.dll", "evil");
             // The signature and both hashes are correct here, so only the name can be the reason
             // for the refusal. The same holds for the next case.
             writeSigned(src, hashA + "  a.dll\n" + hashEvil + "  sub/evil.dll\n");
         }},
        {"name outside the folder",
         [&](const QString& src) {
             put(src + "\\..\\evil.dll", "evil");
             writeSigned(src, hashA + "  a.dll\n" + hashEvil + "  ../evil.dll\n");
         }},
        {"name with a backslash",
         [&](const QString& src) { writeSigned(src, hashA + "  a.dll\n" + hashEvil + "  ..\\evil.dll\n"); }},
        {"name ..", [&](const QString& src) { writeSigned(src, hashA + "  a.dll\n" + hashEvil + "  ..\n"); }},
        {"one blank between hash and name",
         [&](const QString& src) { writeSigned(src, hashA + " a.dll\n"); }},
        {"hash too short", [&](const QString& src) { writeSigned(src, hashA.left(62) + "  a.dll\n"); }},
        {"file listed twice",
         [&](const QString& src) { writeSigned(src, hashA + "  a.dll\n" + hashA + " *A.DLL\n"); }},
        {"key is no Ed25519 key", [&](const QString&) { setPubKey("bm90IGEga2V5"); }},
    };

    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The counter gives every case its own source and target, so files left by one case cannot
        // affect the next.
        const QString src = QStringLiteral("Q:\\SRV%1\\EXE").arg(++n);
        const QString dst = QStringLiteral("Q:\\CLI%1\\EXE").arg(n);
        put(src + "\\a.dll", "a");
        put(src + "\\b.dll", "b");
        signFolder(src);
        // The target exists beforehand, so its absence cannot be the cause of the failure.
        QDir().mkpath(nativePath(dst));
        c.spoil(src);
        clearLogs();

        EXPECT_FALSE(UpdateDirFiles(src, dst));
        EXPECT_TRUE(entries(dst).isEmpty()) << entries(dst).join(' ').toStdString();
        EXPECT_TRUE(activity().isEmpty()) << activity().join('\n').toStdString();
        const QStringList errs = errors();
        // One refusal makes exactly one entry, however many files the folder holds.
        ASSERT_EQ(errs.size(), 1);
        EXPECT_TRUE(errs.at(0).startsWith("UpdateDirFiles|")) << errs.at(0).toStdString();
        EXPECT_GT(errs.at(0).size(), QStringLiteral("UpdateDirFiles|").size()) << "no reason given";
        // Undoes the case that replaces the key, so that the cases stay independent of their
        // order.
        setPubKey(QString::fromLatin1(rawPublicKey(key.get()).toBase64()));
    }
}

TEST_F(UpdateTest, UpdateApGoesOnAfterAFailedSubFolder)
{
    // With and without a trailing "\" on both roots.
    for (const QString& sep : {QString(), QStringLiteral("\\")}) {
        SCOPED_TRACE(sep.toStdString());
        clearLogs();
        // Each pass needs a fresh target, because a file already up to date would not be logged as
        // ADDNEW again.
        const QString root = sep.isEmpty() ? "Q:\\SRV1" : "Q:\\SRV2";
        const QString target = sep.isEmpty() ? "Q:\\CLI1" : "Q:\\CLI2";
        put(root + "\\EXE\\a.dll", "a");
        signFolder(root + "\\EXE");
        // Written after signing, so the hash in the list no longer fits.
        put(root + "\\EXE\\a.dll", "tampered");
        put(root + "\\DAT\\QZPARAM.INI", "[PARAM]\r\n");
        signFolder(root + "\\DAT");

        UpdateAP(root + sep, target + sep);
        // EXE comes before DAT, and its failure is logged without stopping DAT.
        EXPECT_EQ(activity(), QStringList({"Update Dir Failed:" + root + "\\EXE",
                                           "ADDNEW:" + target + "\\DAT\\QZPARAM.INI"}));
        // The EXE folder is created although its update failed, and LOG is created with no source
        // folder of that name.
        EXPECT_EQ(entries(target), QStringList({"DAT", "EXE", "LOG"}));
        EXPECT_TRUE(entries(target + "\\EXE").isEmpty());
        EXPECT_TRUE(entries(target + "\\LOG").isEmpty());
        EXPECT_EQ(errors().size(), 1);
    }
    // A failed folder is only logged; no message box may hold up the program.
    EXPECT_TRUE(services.rec.boxes.isEmpty());
}

TEST_F(UpdateTest, UpdateApWithoutUpdateRootDoesNothing)
{
    for (const QString& root : {QString(), QStringLiteral("Q:\\NOWHERE")}) {
        UpdateAP(root, "Q:\\CLI");
        // UpdateAP returns before it creates the target, both for an empty root and for one that
        // does not exist.
        EXPECT_FALSE(exists("Q:\\CLI"));
    }
    EXPECT_TRUE(activity().isEmpty());
    EXPECT_TRUE(services.rec.boxes.isEmpty());
}

TEST_F(UpdateTest, UpdateApRefusesDriveRoots)
{
    put("D:\\EXE\\a.dll", "a");
    // Both folders are properly signed, so nothing but the drive root can cause the refusal.
    signFolder("D:\\EXE");
    put("Q:\\SRV\\EXE\\a.dll", "a");
    signFolder("Q:\\SRV\\EXE");

    // First the source is a drive root, then the target.
    const QList<QPair<QString, QString>> calls = {{"D:\\", "Q:\\CLI"}, {"Q:\\SRV", "Q:\\"}};
    for (const auto& [root, target] : calls)
        UpdateAP(root, target);

    ASSERT_EQ(services.rec.boxes.size(), 2);
    for (const auto& box : services.rec.boxes) {
        EXPECT_EQ(box.text, "Can Not Use root dir for update..");
        EXPECT_EQ(box.buttons, vbOKOnly);
        EXPECT_EQ(box.icon, MsgIcon::None);
        EXPECT_EQ(box.title, "HQ test");
    }
    // The refusal comes before any folder is made, also directly on the drive.
    EXPECT_FALSE(exists("Q:\\CLI"));
    EXPECT_FALSE(exists("Q:\\LOG"));
    EXPECT_FALSE(exists("Q:\\EXE"));
    EXPECT_TRUE(activity().isEmpty());
}

TEST_F(UpdateTest, UpdateApWithDatOnly)
{
    put("Q:\\SRV\\DAT\\QZPARAM.INI", "[PARAM]\r\n");
    signFolder("Q:\\SRV\\DAT");
    UpdateAP("Q:\\SRV", "Q:\\CLI");
    // A missing EXE source makes no EXE target and, as the log shows, does not count as a failed
    // folder.
    EXPECT_EQ(entries("Q:\\CLI"), QStringList({"DAT", "LOG"}));
    EXPECT_EQ(activity(), QStringList({"ADDNEW:Q:\\CLI\\DAT\\QZPARAM.INI"}));
}

TEST_F(UpdateTest, TargetThatCannotBeWrittenStopsTheSubFolder)
{
    for (const char* name : {"a.dll", "b.dll", "c.dll"})
        put(QStringLiteral("Q:\\SRV\\EXE\\") + name, name);
    signFolder("Q:\\SRV\\EXE");
    put("Q:\\SRV\\DAT\\QZPARAM.INI", "[PARAM]\r\n");
    signFolder("Q:\\SRV\\DAT");
    // A folder occupies the name of a program file: it cannot be replaced, even by root.
    QDir().mkpath(nativePath("Q:\\CLI\\EXE\\b.dll"));

    UpdateAP("Q:\\SRV", "Q:\\CLI");
    // The files go in list order: a.dll is copied, b.dll fails and c.dll is not tried. What was
    // already copied stays, and DAT is still updated.
    EXPECT_EQ(activity(), QStringList({"ADDNEW:Q:\\CLI\\EXE\\a.dll", "Update Dir Failed:Q:\\SRV\\EXE",
                                       "ADDNEW:Q:\\CLI\\DAT\\QZPARAM.INI"}));
    // The copy stopped at b.dll and left no temporary file behind.
    EXPECT_EQ(entries("Q:\\CLI\\EXE"), QStringList({"a.dll", "b.dll"}));
    const QStringList errs = errors();
    ASSERT_EQ(errs.size(), 1);
    EXPECT_TRUE(errs.at(0).startsWith("UpdateDirFiles|"));
    EXPECT_TRUE(errs.at(0).contains("b.dll")) << errs.at(0).toStdString();
}

TEST_F(UpdateTest, SignScriptMakesFoldersThatInstall)
{
    const QString script = QStringLiteral(ZEL_SOURCE_DIR "/tools/sign-update.sh");
    const QString pem = tmp.path() + "/site.pem";
    // Runs the script with the given arguments, expects it to end with code 0 within 30 seconds,
    // and returns its standard output without the final line break.
    const auto run = [&](const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral("bash"), QStringList{script} + args);
        EXPECT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
    };
    const QString keyLine = run({"keygen", pem});
    ASSERT_TRUE(keyLine.startsWith("UpdatePubKey=")) << keyLine.toStdString();
    // The public key derived from the PEM file must give the same INI line that keygen printed.
    EXPECT_EQ(run({"pubkey", pem}), keyLine);
    // "UpdatePubKey=" is 13 characters long; the rest is the Base64 key.
    setPubKey(keyLine.mid(13));

    put("Q:\\SRV\\EXE\\a.dll", "a");
    // The blank in the name checks that script and reader split a line only at the hash, not at
    // every blank.
    put("Q:\\SRV\\EXE\\b c.dll", "b");
    put("Q:\\SRV\\EXE\\.keep", "");
    run({"sign", pem, nativePath("Q:\\SRV\\EXE")});
    QDir().mkpath(nativePath("Q:\\CLI"));
    // The list is sorted by name, and the hidden .keep is not in it.
    EXPECT_EQ(content("Q:\\SRV\\EXE\\UPDATE.SHA256"),
              hexSha256("a") + "  a.dll\n" + hexSha256("b") + "  b c.dll\n");

    ASSERT_TRUE(UpdateDirFiles("Q:\\SRV\\EXE", "Q:\\CLI")) << errors().join('\n').toStdString();
    EXPECT_EQ(entries("Q:\\CLI"), QStringList({"a.dll", "b c.dll"}));

    // A file added later installs only once the folder is signed again.
    put("Q:\\SRV\\EXE\\c.dll", "c");
    ASSERT_TRUE(UpdateDirFiles("Q:\\SRV\\EXE", "Q:\\CLI"));
    EXPECT_FALSE(exists("Q:\\CLI\\c.dll"));
    run({"sign", pem, nativePath("Q:\\SRV\\EXE")});
    ASSERT_TRUE(UpdateDirFiles("Q:\\SRV\\EXE", "Q:\\CLI"));
    EXPECT_EQ(entries("Q:\\CLI"), QStringList({"a.dll", "b c.dll", "c.dll"}));
}

} // namespace
