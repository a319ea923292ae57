// Per-user settings: keys without regard to case, deletion, and an owner-only store.
#include "platform/UserSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace zel;
using namespace zel::settings;

namespace {

class UserSettingsTest : public ::testing::Test
{
protected:
    // One private configuration folder for the whole program: QSettings takes the user's
    // folder once, so the variable is set and the path given before the first use.
    static void SetUpTestSuite()
    {
        home = new QTemporaryDir;
        oldConfigHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home->path()));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home->path());
    }
    static void TearDownTestSuite()
    {
        if (oldConfigHome.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldConfigHome);
        delete home;
        home = nullptr;
    }
    static QString storeFile(const QString& app) { return home->path() + QStringLiteral("/ZEL/") + app + ".conf"; }
    static int modeOf(const QString& path)
    {
        struct stat st{};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    }

    static inline QTemporaryDir* home = nullptr;
    static inline QByteArray oldConfigHome;
};

} // namespace

TEST_F(UserSettingsTest, KeysMatchWithoutRegardToCase)
{
    EXPECT_EQ(GetSetting("CaseApp", "Setting", "ConnStr", "none"), "none");
    SaveSetting("CaseApp", "Setting", "ConnStr", QStringLiteral("Provider=MSDASQL;PWD=台北"));
    EXPECT_EQ(GetSetting("caseapp", "SETTING", "connstr"), QStringLiteral("Provider=MSDASQL;PWD=台北"));
    SaveSetting("CASEAPP", "setting", "CONNSTR", "second");
    EXPECT_EQ(GetSetting("CaseApp", "Setting", "ConnStr"), "second");
    SyncSettings();
    QFile f(storeFile("caseapp"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray content = f.readAll();
    EXPECT_EQ(content.count("second"), 1);
    EXPECT_FALSE(content.contains("MSDASQL"));
}

TEST_F(UserSettingsTest, HandWrittenStoreIsReadAndWrittenInItsOwnSpelling)
{
    // As a site writes it by hand, in the spelling of the documentation.
    QDir().mkpath(home->path() + QStringLiteral("/ZEL"));
    QFile f(storeFile("handapp"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[setup]\nPGSuperHost=127.0.0.1:5442\nPGSuperPwd=s3cret\n[Other]\nKey=1\n");
    f.close();
    EXPECT_EQ(GetSetting("HandApp", "Setup", "pgsuperhost"), "127.0.0.1:5442");
    EXPECT_EQ(GetSetting("HandApp", "SETUP", "PGSUPERPWD"), "s3cret");
    EXPECT_EQ(GetSetting("HandApp", "other", "KEY"), "1");

    // A write replaces the key where it stands; a new key joins the section as given.
    SaveSetting("HandApp", "Setup", "pgsuperhost", "/run/postgresql");
    SaveSetting("HandApp", "Setup", "DBAccountPwd", "pw");
    EXPECT_EQ(GetSetting("HandApp", "setup", "PGSuperHost"), "/run/postgresql");
    QSettings raw(storeFile("handapp"), QSettings::IniFormat);
    EXPECT_EQ(raw.childGroups(), (QStringList{"Other", "setup"}));
    raw.beginGroup("setup");
    EXPECT_EQ(raw.childKeys(), (QStringList{"DBAccountPwd", "PGSuperHost", "PGSuperPwd"}));
    raw.endGroup();

    // A key stored twice in two spellings is written once and read as written.
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("[SETUP]\npgsuperpwd=old\n");
    f.close();
    SaveSetting("HandApp", "Setup", "PgSuperPwd", "new");
    EXPECT_EQ(GetSetting("HandApp", "setup", "pgsuperpwd"), "new");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray content = f.readAll().toLower();
    f.close();
    EXPECT_EQ(content.count("pgsuperpwd="), 1) << content.toStdString();
    EXPECT_TRUE(content.contains("pgsuperpwd=new")) << content.toStdString();

    // Deleting a section takes every spelling of it.
    DeleteSetting("HandApp", "SeTuP");
    EXPECT_EQ(GetSetting("HandApp", "setup", "PGSuperHost", "gone"), "gone");
    EXPECT_EQ(GetSetting("HandApp", "Other", "Key"), "1");
}

TEST_F(UserSettingsTest, StoreIsOwnerOnlyFromTheFirstWrite)
{
    SaveSetting("PermApp", "Hand", "Off", "x");
    EXPECT_EQ(modeOf(storeFile("permapp")), 0600);
    EXPECT_EQ(modeOf(home->path() + "/ZEL"), 0700);

    // A store that exists with wider rights is narrowed before it is written.
    QFile wide(storeFile("wideapp"));
    ASSERT_TRUE(wide.open(QIODevice::WriteOnly));
    wide.close();
    ::chmod(QFile::encodeName(storeFile("wideapp")).constData(), 0644);
    SaveSetting("WideApp", "S", "K", "v");
    EXPECT_EQ(modeOf(storeFile("wideapp")), 0600);
    EXPECT_EQ(GetSetting("WideApp", "S", "K"), "v");
}

TEST_F(UserSettingsTest, DeletesAKeyASectionOrTheApplication)
{
    SaveSetting("DelApp", "One", "A", "1");
    SaveSetting("DelApp", "One", "B", "2");
    SaveSetting("DelApp", "Two", "C", "3");
    DeleteSetting("DelApp", "ONE", "a");
    EXPECT_EQ(GetSetting("DelApp", "One", "A", "gone"), "gone");
    EXPECT_EQ(GetSetting("DelApp", "One", "B"), "2");
    DeleteSetting("DelApp", "one");
    EXPECT_EQ(GetSetting("DelApp", "One", "B", "gone"), "gone");
    EXPECT_EQ(GetSetting("DelApp", "Two", "C"), "3");
    DeleteSetting("delapp");
    EXPECT_EQ(GetSetting("DelApp", "Two", "C", "gone"), "gone");
    DeleteSetting("NeverWritten", "S", "K"); // nothing to delete: no error, no file
    EXPECT_FALSE(QFileInfo::exists(storeFile("neverwritten")));
}
