// The about box: its labels and the system information button.
#include "shell/frmAbout.h"

#include "foundation/Globals.h"
#include "platform/Profile.h"
#include "platform/SystemServices.h"
#include "shell/bmMain.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zel;

namespace {

// Checks the texts of the about box and what its system information button starts, with the
// globals pointed at a temporary folder. SetUp puts an empty file named ZEL there, whose date the
// box shows. Message boxes and program starts are recorded by the services member instead of
// happening. TearDown puts the three globals back for later tests.
class AboutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gIniFile = dir.filePath("ZEL.INI");
        gProgramName = "ZEL";
        QFile f(dir.filePath("ZEL"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    void TearDown() override
    {
        gIniFile = savedIni;
        gProgramName = savedName;
        gCorpName = savedCorp;
    }
    QTemporaryDir dir;
    ScopedRecordingServices services;
    // Copied while the fixture is constructed, before SetUp overwrites the globals.
    QString savedIni = gIniFile, savedName = gProgramName, savedCorp = gCorpName;
};

TEST_F(AboutTest, LabelsNameTheProgramAndTheCompany)
{
    gCorpName = "美食餐飲";
    frmAbout about;
    EXPECT_EQ(about.windowTitle(), "關於ZEL");
    EXPECT_EQ(about.lblCorpName->text(), "美食餐飲");
    EXPECT_EQ(about.lblTitle->text(), "ZEL");
    EXPECT_EQ(about.lblVersion->text(), "版本: ZEL, 3.0.0");
    // The program file's date and time in the system's general form (zh_TW).
    const QDateTime stamp(QDate(2026, 11, 1), QTime(15, 4, 5));
    {
        QFile f(dir.filePath("ZEL"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    // A second box is built because the file's time was changed after the first one had its texts.
    frmAbout dated;
    EXPECT_EQ(dated.lblSerial->text(), "檔案日期:2026/11/1 下午 03:04:05");
    const QString folder = qEnvironmentVariable("ZEL_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        dated.show();
        QApplication::processEvents();
        dated.grab().save(folder + "/frmAbout.png");
    }
    EXPECT_TRUE(about.lblDescription->text().endsWith("美食餐飲"));

    gCorpName.clear();
    QFile::remove(dir.filePath("ZEL"));
    frmAbout bare;
    EXPECT_TRUE(bare.lblCorpName->text().isEmpty());
    // With the program file gone, the label shows the plain text FileDate and no date.
    EXPECT_EQ(bare.lblSerial->text(), "FileDate");
}

TEST_F(AboutTest, SystemInformationWithoutAToolOnlySaysSo)
{
    frmAbout about;
    about.cmdSysInfo->click();
    ASSERT_EQ(services.rec.boxes.size(), 1);
    EXPECT_EQ(services.rec.boxes[0].text, "System Information Is Unavailable At This Time");
    EXPECT_TRUE(services.rec.started.isEmpty());

    profile::writeString("SysInfo", "PATH", "/bin/true", gIniFile);
    about.cmdSysInfo->click();
    // The path is read at the click, so the box already open finds the entry just written.
    EXPECT_EQ(services.rec.started, QStringList({"/bin/true"}));
    EXPECT_EQ(services.rec.boxes.size(), 1);
}

} // namespace
