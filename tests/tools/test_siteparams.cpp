// The site-parameter and super-user tools write what ZEL's start reads, with the passwords
// enciphered.
#include "foundation/Globals.h"
#include "foundation/basBase.h"
#include "platform/TextFile.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zel;

namespace {

int runTool(const QStringList& args, const QByteArray& input,
            const QString& tool = QStringLiteral("zel-site-params"))
{
    QProcess p;
    p.start(QStringLiteral(ZEL_BUILD_DIR "/tools/") + tool, args);
    if (!p.waitForStarted())
        return -1;
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished();
    return p.exitCode();
}

} // namespace

TEST(SiteParams, PostgresSiteGetsKindServerNameAndEncipheredPassword)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("sub/ZEL.INI"));
    ASSERT_EQ(runTool({QStringLiteral("--kind"), QStringLiteral("pgsql"), QStringLiteral("--source"),
                       QStringLiteral("127.0.0.1"), QStringLiteral("--db"), QStringLiteral("ZEL"), ini},
                      "s3cret\n"),
              0);
    const QString savedIni = gIniFile;
    gIniFile = ini;
    EXPECT_EQ(ReadINI(ini, QStringLiteral("PARAM"), QStringLiteral("DBProvider")), QStringLiteral("PGSQL"));
    EXPECT_EQ(ReadINI(ini, QStringLiteral("PARAM"), QStringLiteral("DBSource")), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(ReadINI(ini, QStringLiteral("PARAM"), QStringLiteral("QZMENU")), QStringLiteral("ZEL"));
    const QString stored = ReadINI(ini, QStringLiteral("PARAM"), QStringLiteral("DBPWD"));
    EXPECT_NE(stored, QStringLiteral("s3cret"));
    EXPECT_EQ(Encrypt(stored, CipherKey()), QStringLiteral("s3cret"));
    gIniFile = savedIni;
}

TEST(SiteParams, RefusesAnUnplainDatabaseNameAndAnEmptyPassword)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("ZEL.INI"));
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
    EXPECT_EQ(ReadINI(ini, QStringLiteral("PARAM"), QStringLiteral("SuperUserID")), QStringLiteral("BOSS"));
    EXPECT_EQ(ReadINI(ini, QStringLiteral("PARAM"), QStringLiteral("SuperUserPWD")), EncodePwd(QStringLiteral("s3cret")));
    gIniFile = savedIni;
    EXPECT_FALSE(readAnsiText(ini).contains(QStringLiteral("s3cret")));

    // Too long a password, or none: nothing changes.
    EXPECT_EQ(runTool({ini}, QByteArray(21, 'x') + "\n", tool), 2);
    EXPECT_EQ(runTool({ini}, "\n", tool), 2);
    EXPECT_EQ(ReadINI(ini, QStringLiteral("PARAM"), QStringLiteral("SuperUserID")), QStringLiteral("BOSS"));
}
