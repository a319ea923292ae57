// The copy of the stores' daily files of a period out of the FTP root: which files belong to a
// period, two stores copied into a period folder with their sources cleared, and the ways the
// run keeps files that it must not take (a bad date, a store ID that names another folder, the
// destination being the source, a file still being uploaded, a copy that fails).
#include "BackupSite.h"

#include "foundation/basADODB.h"
#include "support/ChildProcess.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <QLineEdit>
#include <QPushButton>

using namespace zel;
using namespace zel::test;

namespace {

TEST(DDFileSelection, MenuFilesAlwaysDailyFilesByTheirDay)
{
    const struct
    {
        const char* name;
        bool taken;
    } cases[] = {
        {"DD20240131_S001.txt", true},  {"DD20240101_S001.txt", true},  {"DD20231231_S001.txt", false},
        {"DD20240201_S001.txt", false}, {"DDMenu_S001.txt", true},      {"ddmenu20230101_S001.TXT", true},
        {"DDMO20240115_S001.txt", false}, {"DDCD20240115_S001.txt", false}, {"DD2024011_S001.txt", false},
        {"dd20240115_s001.TXT", true},  {"DD2024O115_S001.txt", false}, {"DD20240115", true},
        {"DD2024011", false},           {"DD２０２４0115_S001.txt", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fmDataBackup::DDFileInPeriod(QString::fromUtf8(c.name), QStringLiteral("2024/01/01"),
                                               QStringLiteral("2024/01/31")),
                  c.taken)
            << c.name;
}

TEST(DDFileSelection, StoreIDsThatNameAnotherFolderHaveNone)
{
    for (const char* id : {"S001", "店01", "A.B", "x-1"})
        EXPECT_TRUE(fmDataBackup::storeFolderName(QString::fromUtf8(id))) << id;
    for (const char* id : {"", "..", "a/b", "a\\b", "C:", "..\\x", "x/.."})
        EXPECT_FALSE(fmDataBackup::storeFolderName(QString::fromUtf8(id))) << id;
}

class CopyTest : public BackupSite
{
protected:
    void SetUp() override
    {
        BackupSite::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QDir().mkpath(onD(QStringLiteral("FTPDir/StoreDD")));
        w->txtDateB->setText(QStringLiteral("2024/01/01"));
        w->txtDateE->setText(QStringLiteral("2024/01/31"));
    }
    // A store and its folder under the FTP root holding the files.
    void storeFiles(const QString& id, const QStringList& names)
    {
        store(QStringLiteral("N"), 1, id, id);
        for (const QString& n : names)
            touch(onD(QStringLiteral("FTPDIR/") + id + QLatin1Char('/') + n), id + QLatin1Char(':') + n);
    }
    QStringList source(const QString& id) const { return filesIn(onD(QStringLiteral("FTPDIR/") + id)); }
};

TEST_P(CopyTest, TwoStoresIntoThePeriodFolderWithTheirSourcesCleared)
{
    storeFiles(QStringLiteral("S001"), {"DD20240131_S001.txt", "DD20240201_S001.txt", "DDMenu_S001.txt",
                                        "DDMO20240115_S001.txt", "dd20240105_S001.TXT", "DD2024011_S001.txt"});
    storeFiles(QStringLiteral("S002"), {"DD20240102_S002.txt", "DD20231231_S002.txt"});
    // IDs that would name other folders: the FTP root's parent and a folder beside the stores.
    store(QStringLiteral("N"), 1, QStringLiteral(".."), QStringLiteral("P"));
    store(QStringLiteral("N"), 1, QStringLiteral("S001/../S003"), QStringLiteral("Q"));
    store(QStringLiteral("N"), 1, QString(), QStringLiteral("E"));
    touch(onD(QStringLiteral("DD20240110_UP.txt")));
    touch(onD(QStringLiteral("FTPDIR/S003/DD20240110_S003.txt")));
    // An older copy in the destination is replaced.
    touch(onD(QStringLiteral("FTPDir/StoreDD/240101-240131/DD20240102_S002.txt")), QStringLiteral("old"));
    w->chkCreateBackupDir->setChecked(true);
    w->chkClearFile->setChecked(true);
    w->cmdBackupData->click();

    const QString period = onD(QStringLiteral("FTPDir/StoreDD/240101-240131"));
    EXPECT_EQ(filesIn(period), (QStringList{"DD20240102_S002.txt", "DD20240131_S001.txt", "DDMenu_S001.txt",
                                            "dd20240105_S001.TXT"}));
    EXPECT_EQ(readAnsiText(period + QStringLiteral("/DD20240102_S002.txt")), QStringLiteral("S002:DD20240102_S002.txt"));
    EXPECT_EQ(source(QStringLiteral("S001")),
              (QStringList{"DD2024011_S001.txt", "DD20240201_S001.txt", "DDMO20240115_S001.txt"}));
    EXPECT_EQ(source(QStringLiteral("S002")), QStringList{"DD20231231_S002.txt"});
    EXPECT_TRUE(QFile::exists(onD(QStringLiteral("DD20240110_UP.txt"))));
    EXPECT_TRUE(QFile::exists(onD(QStringLiteral("FTPDIR/S003/DD20240110_S003.txt"))));
    EXPECT_EQ(statusText(), QStringLiteral("備份完成，備份目錄：D:\\FTPDir\\StoreDD\\240101-240131\\"));
    EXPECT_TRUE(w->isEnabled());
    EXPECT_EQ(boxes(), 0) << boxTexts().join('\n').toStdString();
}

TEST_P(CopyTest, RefusalsEndTheRunBeforeAnythingIsMade)
{
    storeFiles(QStringLiteral("S001"), {"DD20240131_S001.txt"});
    w->chkCreateBackupDir->setChecked(true);
    w->chkClearFile->setChecked(true);
    const struct
    {
        const char* root;
        const char* from;
        const char* to;
        const char* status;
    } cases[] = {
        {"  ", "2024/01/01", "2024/01/31", "請先指定FTP的根目錄"},
        {"D:\\FTPDIR", " ", "2024/01/31", "請指定日期"},
        // A text that is no day would otherwise widen the period.
        {"D:\\FTPDIR", "2024/01/01", "2024/13/45", "請指定日期"},
        {"D:\\FTPDIR", "2024/1/1", "2024/01/31", "請指定日期"},
        {"D:\\FTPDIR", "2024/02/01", "2024/01/31", "日期選擇錯誤"},
    };
    for (const auto& c : cases) {
        w->txtFTPRoot->setText(QString::fromUtf8(c.root));
        w->txtDateB->setText(QString::fromUtf8(c.from));
        w->txtDateE->setText(QString::fromUtf8(c.to));
        w->cmdBackupData->click();
        EXPECT_EQ(statusText(), QString::fromUtf8(c.status)) << c.from << " " << c.to;
        EXPECT_TRUE(filesIn(onD(QStringLiteral("FTPDir/StoreDD"))).isEmpty());
        EXPECT_EQ(QDir(onD(QStringLiteral("FTPDir/StoreDD"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                  QStringList());
        EXPECT_TRUE(w->isEnabled());
    }
    EXPECT_EQ(source(QStringLiteral("S001")), QStringList{"DD20240131_S001.txt"});

    // A period folder whose parent is missing cannot be made: reported, nothing copied.
    w->txtDateB->setText(QStringLiteral("2024/01/01"));
    w->txtBackupDir->setText(QStringLiteral("D:\\NoSuchDir"));
    w->cmdBackupData->click();
    ASSERT_EQ(boxes(), 1);
    EXPECT_TRUE(boxTexts().at(0).contains(QStringLiteral("fmDataBackup_cmdBackupData_Click")));
    EXPECT_EQ(source(QStringLiteral("S001")), QStringList{"DD20240131_S001.txt"});
}

TEST_P(CopyTest, FilesThatMustStayAreNeitherCopiedNorCleared)
{
    storeFiles(QStringLiteral("S001"), {"DD20240110_S001.txt", "DD20240111_S001.txt"});
    storeFiles(QStringLiteral("S002"), {"DD20240110_S002.txt", "DD20240111_S002.txt"});
    storeFiles(QStringLiteral("S003"), {"DD20240110_S003.txt"});
    w->chkClearFile->setChecked(true);

    // The destination is a store's own folder: its files stay where they are.
    w->txtBackupDir->setText(QStringLiteral("D:\\FTPDIR\\S001"));
    w->cmdBackupData->click();
    EXPECT_EQ(source(QStringLiteral("S001")), (QStringList{"DD20240110_S001.txt", "DD20240110_S002.txt",
                                                           "DD20240110_S003.txt", "DD20240111_S001.txt",
                                                           "DD20240111_S002.txt"}));
    EXPECT_EQ(readAnsiText(onD(QStringLiteral("FTPDIR/S001/DD20240110_S001.txt"))),
              QStringLiteral("S001:DD20240110_S001.txt"));
    EXPECT_TRUE(source(QStringLiteral("S002")).isEmpty());

    // A file still being uploaded (younger than DDSettleSeconds) waits for the next run.
    settle(600);
    touch(onD(QStringLiteral("FTPDIR/S002/DD20240112_S002.txt")));
    w->txtBackupDir->setText(QStringLiteral("D:\\FTPDir\\StoreDD"));
    w->cmdBackupData->click();
    EXPECT_EQ(source(QStringLiteral("S002")), QStringList{"DD20240112_S002.txt"});
    EXPECT_FALSE(QFile::exists(onD(QStringLiteral("FTPDir/StoreDD/DD20240112_S002.txt"))));
    EXPECT_EQ(boxes(), 0) << boxTexts().join('\n').toStdString();
}

TEST_P(CopyTest, AFailedCopyStopsOnlyItsStoreAndKeepsItsSource)
{
    storeFiles(QStringLiteral("S001"), {"DD20240110_S001.txt", "DD20240111_S001.txt", "DD20240112_S001.txt"});
    storeFiles(QStringLiteral("S002"), {"DD20240110_S002.txt"});
    // The destination holds a folder where the second file would go.
    QDir().mkpath(onD(QStringLiteral("FTPDir/StoreDD/DD20240111_S001.txt/inside")));
    w->chkClearFile->setChecked(true);
    w->cmdBackupData->click();
    ASSERT_EQ(boxes(), 1);
    EXPECT_TRUE(boxTexts().at(0).contains(QStringLiteral("fmDataBackup_CopyDDFile")));
    EXPECT_EQ(source(QStringLiteral("S001")), (QStringList{"DD20240111_S001.txt", "DD20240112_S001.txt"}));
    EXPECT_TRUE(source(QStringLiteral("S002")).isEmpty());
    // No half copy is left under any name.
    EXPECT_EQ(filesIn(onD(QStringLiteral("FTPDir/StoreDD"))),
              (QStringList{"DD20240110_S001.txt", "DD20240110_S002.txt"}));
    EXPECT_EQ(statusText(), QStringLiteral("備份完成，備份目錄：D:\\FTPDir\\StoreDD\\"));
}

TEST_P(CopyTest, NoStoresEndsAfterTheStartWithTheDestinationMade)
{
    w->txtBackupDir->setText(QStringLiteral("D:\\FTPDir\\New"));
    w->cmdBackupData->click();
    EXPECT_EQ(statusText(), QStringLiteral("*****開始備份*****"));
    EXPECT_TRUE(QFileInfo(onD(QStringLiteral("FTPDir/New"))).isDir());
}

// The copy run of a program killed at any moment: the site's headquarters database, drive D:
// and parameter file come from the parent.
ZEL_TEST_CHILD_ENTRY(CopyRun)
{
    gIniFile = qEnvironmentVariable("ZEL_COPY_INI");
    if (!ConnectADO(qEnvironmentVariable("ZEL_COPY_HQ"), gCnn))
        return 3;
    SetDBType(gCnn);
    ScopedRecordingServices services;
    fmDataBackup& w = fmDataBackup::instance();
    w.txtDateB->setText(QStringLiteral("2024/01/01"));
    w.txtDateE->setText(QStringLiteral("2024/01/31"));
    w.chkClearFile->setChecked(true);
    w.cmdBackupData->click();
    return services.rec.boxes.isEmpty() ? 0 : 4;
}

TEST_P(CopyTest, AProgramKilledMidCopyLeavesNoHalfFileAndKeepsItsSource)
{
    // A daily file large enough for the copy to take a while.
    const QString name = QStringLiteral("DD20240110_S001.txt");
    store(QStringLiteral("N"), 1, QStringLiteral("S001"), QStringLiteral("S001"));
    const QString src = onD(QStringLiteral("FTPDIR/S001/") + name);
    QDir().mkpath(QFileInfo(src).absolutePath());
    const QByteArray block(1 << 20, 'd');
    {
        QFile f(src);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (int i = 0; i < 256; ++i)
            f.write(block);
    }
    const qint64 size = QFileInfo(src).size();
    const QString dest = onD(QStringLiteral("FTPDir/StoreDD"));
    const QString config = dir.filePath(QStringLiteral("childconfig"));
    QDir().mkpath(config);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ZEL_TEST_CHILD"), QStringLiteral("CopyRun"));
    env.insert(QStringLiteral("ZEL_COPY_HQ"), site->hqConnStr());
    env.insert(QStringLiteral("ZEL_COPY_INI"), gIniFile);
    env.insert(QStringLiteral("ZEL_DRIVE_D"), drive);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("TMPDIR"), config);
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    cnn->Close();
    child.start(QCoreApplication::applicationFilePath(), {});
    ASSERT_TRUE(child.waitForStarted(10000));
    // Killed as soon as anything of the copy shows in the destination.
    QElapsedTimer clock;
    clock.start();
    while (QDir(dest).entryList(QDir::Files | QDir::Hidden).isEmpty() && child.state() == QProcess::Running &&
           clock.elapsed() < 60000)
        QThread::usleep(200);
    ::kill(pid_t(child.processId()), SIGKILL);
    child.waitForFinished(10000);

    // Whatever the moment: a file under its own name in the destination is whole, and the source
    // is gone only once its copy is whole.
    const QString copied = QDir(dest).filePath(name);
    if (QFile::exists(copied)) {
        EXPECT_EQ(QFileInfo(copied).size(), size);
    }
    if (!QFile::exists(src)) {
        EXPECT_EQ(QFileInfo(copied).size(), size);
    } else {
        EXPECT_EQ(QFileInfo(src).size(), size);
    }
    EXPECT_TRUE(QFile::exists(src) || QFile::exists(copied)) << child.readAll().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, CopyTest, ::testing::Values(DbEngine::SQLite), engineName);

} // namespace
