// The site-parameter and super-user tools write what ZEL's start reads, with the passwords
// enciphered.
#include "foundation/Globals.h"
#include "foundation/basBase.h"
#include "platform/TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace zel;

namespace {

// Runs one of the built tools with `input` on its standard input and returns its exit code.
// Failures of the run itself come back negative, so they can't pass for an exit code a test
// expects: -1 when the tool did not start, -2 when it was killed after ten seconds, -3 when it
// crashed. `errors` is filled only when the tool ended by itself.
int runTool(const QStringList& args, const QByteArray& input,
            const QString& tool = QStringLiteral("zel-site-params"), QString* errors = nullptr)
{
    QProcess p;
    p.start(QStringLiteral(ZEL_BUILD_DIR "/tools/") + tool, args);
    if (!p.waitForStarted())
        return -1;
    p.write(input);
    // The tool sees end of input once the written bytes are through, so one that reads further
    // than the password line does not wait for more.
    p.closeWriteChannel();
    if (!p.waitForFinished(10000)) { // a tool that waits on a pipe or reads a device forever
        p.kill();
        p.waitForFinished();
        return -2;
    }
    if (errors)
        *errors = QString::fromLocal8Bit(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -3;
}

// The marker text keeps a file that can't be opened apart from an empty one, so a before-and-after
// comparison fails if the file vanished in between.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Permission bits only, the file type masked off. A failed stat gives 0, which matches none of the
// modes expected here. Links are followed.
unsigned modeOf(const QString& path)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
}

QString param(const QString& ini, const char* key)
{
    return ReadINI(ini, QStringLiteral("PARAM"), QString::fromLatin1(key));
}

// The clear password whose cipher text under the default key is `cipher` (the cipher is its own
// inverse).
QByteArray clearFor(const QString& cipher)
{
    // Latin-1 gives one byte per character, the form in which runTool feeds a password to the
    // tool.
    return Encrypt(cipher, QStringLiteral("RW_HOP")).toLatin1();
}

} // namespace

TEST(SiteParams, PostgresSiteGetsKindServerNameAndEncipheredPassword)
{
    QTemporaryDir dir;
    // The folder "sub" does not exist yet, so the tool has to create it along with the file.
    const QString ini = dir.filePath(QStringLiteral("sub/ZEL.INI"));
    ASSERT_EQ(runTool({QStringLiteral("--kind"), QStringLiteral("pgsql"), QStringLiteral("--source"),
                       QStringLiteral("127.0.0.1"), QStringLiteral("--db"), QStringLiteral("ZEL"), ini},
                      "s3cret\n"),
              0);
    const QString savedIni = gIniFile;
    // gIniFile is shared by the whole test program, so it is put back at the end. The checks in
    // between are EXPECT, not ASSERT: a failing ASSERT would leave the function before the
    // restore.
    gIniFile = ini;
    EXPECT_EQ(ReadINI(ini, QStringLiteral("PARAM"), QStringLiteral("DBProvider")), QStringLiteral("PGSQL"));
    EXPECT_EQ(ReadINI(ini, QStringLiteral("PARAM"), QStringLiteral("DBSource")), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(ReadINI(ini, QStringLiteral("PARAM"), QStringLiteral("QZMENU")), QStringLiteral("ZEL"));
    const QString stored = ReadINI(ini, QStringLiteral("PARAM"), QStringLiteral("DBPWD"));
    EXPECT_NE(stored, QStringLiteral("s3cret"));
    // Enciphering the stored text a second time with the same key must give the password back.
    EXPECT_EQ(Encrypt(stored, CipherKey()), QStringLiteral("s3cret"));
    gIniFile = savedIni;
}

TEST(SiteParams, RefusesAnUnplainDatabaseNameAndAnEmptyPassword)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("ZEL.INI"));
    // Exit code 2 stands for refused arguments or a refused password. The tests below expect 1
    // where the parameter file or the enciphered text is the obstacle.
    EXPECT_EQ(runTool({QStringLiteral("--source"), QStringLiteral("h"), QStringLiteral("--db"),
                       QStringLiteral("ZEL;DROP"), ini},
                      "pw\n"),
              2);
    EXPECT_EQ(runTool({QStringLiteral("--source"), QStringLiteral("h"), ini}, "\n"), 2);
    EXPECT_FALSE(QFile::exists(ini));
}

TEST(SuperUser, WritesTheIdAndEncipheredPasswordIntoANewParameterFile)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("new/ZEL.INI"));
    const QString tool = QStringLiteral("zel-set-superuser");
    ASSERT_EQ(runTool({QStringLiteral("--user"), QStringLiteral("boss"), ini}, "s3cret\n", tool), 0);
    const QString savedIni = gIniFile;
    gIniFile = ini;
    // The id was given as "boss" and is stored in capitals.
    EXPECT_EQ(ReadINI(ini, QStringLiteral("PARAM"), QStringLiteral("SuperUserID")), QStringLiteral("BOSS"));
    EXPECT_EQ(ReadINI(ini, QStringLiteral("PARAM"), QStringLiteral("SuperUserPWD")), EncodePwd(QStringLiteral("s3cret")));
    gIniFile = savedIni;
    // Searches the whole file, so the clear password may not turn up under some other key either.
    EXPECT_FALSE(readAnsiText(ini).contains(QStringLiteral("s3cret")));

    // Too long a password, or none: nothing changes.
    EXPECT_EQ(runTool({ini}, QByteArray(21, 'x') + "\n", tool), 2);
    EXPECT_EQ(runTool({ini}, "\n", tool), 2);
    // The two refused runs name no user, so this also shows that the stored id was not overwritten
    // by a default.
    EXPECT_EQ(ReadINI(ini, QStringLiteral("PARAM"), QStringLiteral("SuperUserID")), QStringLiteral("BOSS"));
}

TEST(SiteParams, ServerKeepsItsPortAfterAColonAndABadPortIsRefused)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("ZEL.INI"));
    ASSERT_EQ(runTool({QStringLiteral("--source"), QStringLiteral("127.0.0.1:5442"), ini}, "pw12\n"), 0);
    EXPECT_EQ(param(ini, "DBSource"), QStringLiteral("127.0.0.1:5442"));
    EXPECT_EQ(modeOf(ini), 0600u); // it holds an enciphered password
    const QByteArray before = fileBytes(ini);
    // In turn: an empty port, a port that is no number, one above the highest TCP port 65535, and
    // a port without a server name.
    for (const char* bad : {"127.0.0.1:", "127.0.0.1:x", "127.0.0.1:70000", ":5442"}) {
        QString errors;
        EXPECT_EQ(runTool({QStringLiteral("--source"), QString::fromLatin1(bad), ini}, "pw12\n",
                          QStringLiteral("zel-site-params"), &errors),
                  2)
            << bad;
        EXPECT_FALSE(errors.isEmpty()) << bad;
    }
    EXPECT_EQ(fileBytes(ini), before);
}

TEST(SiteParams, EncipheredPasswordsAreKeptByteForByte)
{
    // Cipher texts under the default key that begin or end with a blank or a tab, or hold a
    // quote, "#", "," or ";" (the passwords themselves are plain letters and digits).
    const QString ciphers[] = {
        QStringLiteral(" \"1#,;"), QStringLiteral("ab\t;,"), QStringLiteral("\"quote\""),
        QStringLiteral("'x'"),     QStringLiteral("#,;ab "), QStringLiteral("abc\t"),
    };
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("ZEL.INI"));
    // An existing file keeps its mode.
    {
        // The inner block closes the file, and so flushes it, before the tool opens it. CustName
        // is a key the tool is not asked to set; it must still be there after all the runs.
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[PARAM]\r\nCustName=site\r\n");
    }
    // 0640 differs from the 0600 a new file gets, so a file that was recreated instead of kept
    // would show in its mode.
    ASSERT_EQ(::chmod(QFile::encodeName(ini).constData(), 0640), 0);
    for (const QString& cipher : ciphers) {
        const QByteArray password = clearFor(cipher);
        // Checks the test data first: the password must survive the Latin-1 conversion and
        // encipher to exactly the listed text, or the checks on the tool would prove nothing.
        ASSERT_EQ(Encrypt(QString::fromLatin1(password), QStringLiteral("RW_HOP")), cipher);
        ASSERT_EQ(runTool({QStringLiteral("--source"), QStringLiteral("h"), ini}, password + "\n"), 0)
            << password.toStdString();
        // Each run overwrites the DBPWD of the run before. Reading through ReadINI covers both
        // directions: a blank trimmed or a quote stripped on writing or on reading fails here.
        EXPECT_EQ(param(ini, "DBPWD"), cipher) << password.toStdString();
        EXPECT_EQ(Encrypt(param(ini, "DBPWD"), QStringLiteral("RW_HOP")), QString::fromLatin1(password));
    }
    EXPECT_EQ(modeOf(ini), 0640u);
    EXPECT_EQ(param(ini, "CustName"), QStringLiteral("site"));

    // "X" enciphers to a line break: refused before anything is written, and said why.
    const QByteArray before = fileBytes(ini);
    QString errors;
    // Kind and source differ from what the file holds, so a write of the other keys before the
    // password is refused would change its bytes.
    EXPECT_EQ(runTool({QStringLiteral("--kind"), QStringLiteral("SQL"), QStringLiteral("--source"),
                       QStringLiteral("other"), ini},
                      "X\n", QStringLiteral("zel-site-params"), &errors),
              1);
    EXPECT_TRUE(errors.contains(QStringLiteral("line break"))) << errors.toStdString();
    EXPECT_EQ(fileBytes(ini), before);
}

TEST(SiteParams, BothToolsRefuseWhatIsNoParameterFileAndLeaveItAsItWas)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("folder.ini"));
    QDir().mkpath(folder);
    const QString fifo = dir.filePath(QStringLiteral("fifo.ini"));
    // Opening a pipe that has no writer for reading normally blocks, so a tool that opened before
    // checking the file type would end in runTool's -2.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString dangling = dir.filePath(QStringLiteral("dangling.ini"));
    // The link's target is never created. A tool that wrote through the link would make gone.ini,
    // which is checked for at the end.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone.ini")), dangling));
    const QString big = dir.filePath(QStringLiteral("big.ini"));
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One byte over the limit: 1,048,577 bytes.
        f.write(QByteArray(1024 * 1024 + 1, ';'));
    }
    struct Case
    {
        QString path;
        const char* reason;
    };
    QList<Case> cases{{folder, "folder"},
                      {fifo, "not a regular file"},
                      {dangling, "does not exist"},
                      {big, "larger than 1 MB"}};
    // An endless device, made here (never the system's own); only root may make one.
    const QString device = dir.filePath(QStringLiteral("zero.ini"));
    // When mknod fails the case is left out instead of failing the test, so the loop then covers
    // four paths with two tools, eight runs, instead of ten.
    const bool haveDevice =
        ::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 5)) == 0;
    if (haveDevice)
        cases.append({device, "not a regular file"});
    const QByteArray bigBytes = fileBytes(big);
    for (const Case& c : cases) {
        for (const QString& tool : {QStringLiteral("zel-site-params"), QStringLiteral("zel-set-superuser")}) {
            QString errors;
            // The super-user tool runs with the path alone; the site tool also gets a source, so
            // that the path is the only thing left to refuse.
            const QStringList args =
                tool == QLatin1String("zel-set-superuser")
                    ? QStringList{c.path}
                    : QStringList{QStringLiteral("--source"), QStringLiteral("h"), c.path};
            EXPECT_EQ(runTool(args, "pw12\n", tool, &errors), 1) << tool.toStdString() << " " << c.reason;
            EXPECT_TRUE(errors.contains(QLatin1String(c.reason))) << errors.toStdString();
        }
    }
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(QDir(folder).isEmpty());
    struct stat st = {};
    // lstat looks at the entry itself without opening it; reading the pipe could block. A tool
    // that put a new regular file in its place would be caught by the type check.
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("gone.ini"))));
    EXPECT_EQ(fileBytes(big), bigBytes);
    if (haveDevice) {
        ASSERT_EQ(::lstat(QFile::encodeName(device).constData(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
}
