// Step 01, server preparation: the ZEL parameter file and the two PostgreSQL configuration files,
// on copies in a temporary folder.
#include "ToolFixture.h"

#include "foundation/basBase.h"
#include "platform/Profile.h"
#include "platform/TextFile.h"

#include <QLineEdit>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace zel;
using namespace zel::test;

namespace {

// Runs the server preparation step on files laid out in a sandbox folder and checks their bytes,
// the notices shown and how often the tool asked to end. InitSite writes the parameter file and
// the two PostgreSQL files, or leaves one out, and each test then calls cmdInitPgSQL_Click and
// sees how far the step got. The step works in a fixed order: parameter file, pg_hba.conf,
// postgresql.conf, then the request to restart, which is also where the tool ends. The two
// constants are the exact lines expected at the end of the PostgreSQL files.
const QString kHba = QStringLiteral("hostnossl    all         all         0.0.0.0/0          md5");
const QString kConf = QStringLiteral("standard_conforming_strings = on");

// Reads raw bytes, so LF and CR LF stay distinct in the comparisons. A file that cannot be opened
// gives an empty array, not a failure.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Opened without text mode, so a "\n" is written as a single LF on every platform. The file is
// flushed and closed when f goes out of scope.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A ZEL parameter file whose PostgreSQL settings point at a configuration folder in the sandbox.
struct InitSite
{
    // The flags decide which files exist: each one set to false leaves its file out, so the step
    // meets exactly one gap at a time.
    explicit InitSite(ToolSandbox& box, bool withIni, bool withHba = true, bool withConf = true)
    {
        conf = box.tmp(QStringLiteral("pgconf"));
        QDir().mkpath(conf);
        if (withHba)
            writeFile(conf + QStringLiteral("/pg_hba.conf"), "local all all peer"); // no line end
        // This file does end with a line end, a bare LF, in contrast to the one above.
        if (withConf)
            writeFile(conf + QStringLiteral("/postgresql.conf"), "port = 5432\n");
        ini = box.dDrive(QStringLiteral("ZEL/ZEL.ini"));
        // PGConfDir leads the step to the sandbox's copies. Other is a key the step has no
        // business with, there to show that it survives the edit.
        const QString settings = QStringLiteral("[PARAM]\r\nPGDir=/usr/lib/postgresql/15\r\nPGConfDir=") +
                                 conf + QStringLiteral("\r\nOther=keep\r\n");
        if (withIni) {
            writeAnsiText(ini, settings);
        } else {
            // The installation settings then come from a file of their own.
            gInstallIni = box.tmp(QStringLiteral("install.ini"));
            writeAnsiText(gInstallIni, settings);
        }
    }
    QString conf, ini;
};

// The full run, with everything in place.
TEST(ServerPreparation, PostgresWritesTheIniAppendsBothLinesAndEnds)
{
    ToolSandbox box;
    ModalAnswerer answer;
    InitSite site(box, true);
    fmZELUpdate& w = box.window();
    w.txtServerIP->setText(QStringLiteral("10.0.0.5"));
    w.cmdInitPgSQL_Click();
    // Neither key was in the file before, so the step has to add them to the section.
    EXPECT_EQ(ReadINI(site.ini, QStringLiteral("PARAM"), QStringLiteral("DBProvider")),
              QStringLiteral("PGSQL"));
    EXPECT_EQ(ReadINI(site.ini, QStringLiteral("PARAM"), QStringLiteral("DBSource")),
              QStringLiteral("10.0.0.5"));
    EXPECT_EQ(ReadINI(site.ini, QStringLiteral("PARAM"), QStringLiteral("Other")), QStringLiteral("keep"));
    // The last line without a line end gets one before the appended line.
    EXPECT_EQ(readAll(site.conf + QStringLiteral("/pg_hba.conf")),
              "local all all peer\r\n" + kHba.toUtf8() + "\r\n");
    // The LF already there is kept and no second line end is put in; only the new line gets CR LF.
    EXPECT_EQ(readAll(site.conf + QStringLiteral("/postgresql.conf")),
              "port = 5432\n" + kConf.toUtf8() + "\r\n");
    // Fatal, because the lines below index the list. The five notices follow the order of the
    // work.
    ASSERT_EQ(answer.seen.size(), 5);
    EXPECT_EQ(answer.seen[0], QStringLiteral("ZEL.ini修改完成"));
    EXPECT_EQ(answer.seen[1], QStringLiteral("PostgreSQL安裝目錄:/usr/lib/postgresql/15"));
    EXPECT_TRUE(answer.seen[2].startsWith(QStringLiteral("pg_hba.conf修改完成\r\n")));
    EXPECT_EQ(answer.seen[4], QStringLiteral("請重新啟動PostgreSQL, 再重新進入本程式"));
    EXPECT_EQ(box.ends, 1);
    EXPECT_TRUE(box.logLines().isEmpty());

    // A second run appends each line again.
    w.cmdInitPgSQL_Click();
    // The step does not look for its line first, so two runs leave two copies in each file.
    EXPECT_EQ(readAll(site.conf + QStringLiteral("/postgresql.conf")),
              "port = 5432\n" + kConf.toUtf8() + "\r\n" + kConf.toUtf8() + "\r\n");
    EXPECT_EQ(readAll(site.conf + QStringLiteral("/pg_hba.conf")).count(kHba.toUtf8()), 2);
    EXPECT_EQ(box.ends, 2);
}

TEST(ServerPreparation, SqlServerWritesOnlyTheIni)
{
    ToolSandbox box;
    ModalAnswerer answer;
    InitSite site(box, true);
    fmZELUpdate& w = box.window();
    // With this choice the source comes from the server name field, not from the IP address field
    // used for PostgreSQL.
    w.optSQL->setChecked(true);
    w.txtServer->setText(QStringLiteral("HQ SERVER"));
    w.cmdInitPgSQL_Click();
    EXPECT_EQ(ReadINI(site.ini, QStringLiteral("PARAM"), QStringLiteral("DBProvider")),
              QStringLiteral("SQL"));
    EXPECT_EQ(ReadINI(site.ini, QStringLiteral("PARAM"), QStringLiteral("DBSource")),
              QStringLiteral("HQ SERVER"));
    EXPECT_EQ(answer.seen, QStringList{QStringLiteral("ZEL.ini修改完成")});
    EXPECT_EQ(readAll(site.conf + QStringLiteral("/postgresql.conf")), "port = 5432\n");
    // The tool stays open, as there is no PostgreSQL restart to wait for.
    EXPECT_EQ(box.ends, 0);
}

TEST(ServerPreparation, MissingIniOnSqlServerWritesNothing)
{
    ToolSandbox box;
    ModalAnswerer answer;
    InitSite site(box, false);
    fmZELUpdate& w = box.window();
    w.optSQL->setChecked(true);
    w.cmdInitPgSQL_Click();
    // The notice gives the path on drive D as the user knows it, although the file is looked for
    // inside the sandbox.
    EXPECT_EQ(answer.seen, QStringList{QStringLiteral("找不到檔案:D:\\ZEL\\ZEL.ini")});
    // The step must not create a parameter file where there was none.
    EXPECT_FALSE(QFile::exists(site.ini));
    EXPECT_EQ(box.ends, 0);
}

TEST(ServerPreparation, MissingIniOnPostgresStillEditsTheConfiguration)
{
    ToolSandbox box;
    ModalAnswerer answer;
    InitSite site(box, false);
    box.window().cmdInitPgSQL_Click();
    EXPECT_EQ(answer.seen.value(0), QStringLiteral("找不到檔案:D:\\ZEL\\ZEL.ini"));
    EXPECT_FALSE(QFile::exists(site.ini));
    // The configuration folder is found through the installation settings here, so the absent
    // parameter file costs only its own edit.
    EXPECT_TRUE(readAll(site.conf + QStringLiteral("/postgresql.conf")).endsWith(kConf.toUtf8() + "\r\n"));
    EXPECT_EQ(box.ends, 1);
}

TEST(ServerPreparation, MissingServerConfigurationKeepsTheHbaEditAndTheToolOpen)
{
    ToolSandbox box;
    ModalAnswerer answer;
    InitSite site(box, true, true, false);
    box.window().cmdInitPgSQL_Click();
    // The last notice is the one about the file not found, so no request to restart follows.
    EXPECT_EQ(answer.seen.last(), QStringLiteral("無法找到Postgresql.conf檔.請手動更新."));
    // pg_hba.conf is edited first and the edit is not taken back when the next file turns out to
    // be absent.
    EXPECT_TRUE(readAll(site.conf + QStringLiteral("/pg_hba.conf")).endsWith(kHba.toUtf8() + "\r\n"));
    EXPECT_EQ(box.ends, 0);
}

TEST(ServerPreparation, MissingHbaStopsBeforeAnyEdit)
{
    ToolSandbox box;
    ModalAnswerer answer;
    InitSite site(box, true, false, true);
    box.window().cmdInitPgSQL_Click();
    EXPECT_EQ(answer.seen.last(), QStringLiteral("無法找到pg_hba.conf檔.請手動更新."));
    // Unchanged bytes show that the step stops at the first absent file and does not go on to the
    // second.
    EXPECT_EQ(readAll(site.conf + QStringLiteral("/postgresql.conf")), "port = 5432\n");
    EXPECT_EQ(box.ends, 0);
}

} // namespace
