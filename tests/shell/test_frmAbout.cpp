// The about box: its labels and the system information button.
#include "shell/frmAbout.h"

#include "foundation/Globals.h"
#include "platform/Profile.h"
#include "platform/SystemServices.h"
#include "shell/bmMain.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zel;

namespace {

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
    EXPECT_TRUE(about.lblSerial->text().startsWith("檔案日期:"));
    EXPECT_TRUE(about.lblDescription->text().endsWith("美食餐飲"));

    gCorpName.clear();
    QFile::remove(dir.filePath("ZEL"));
    frmAbout bare;
    EXPECT_TRUE(bare.lblCorpName->text().isEmpty());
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
    EXPECT_EQ(services.rec.started, QStringList({"/bin/true"}));
    EXPECT_EQ(services.rec.boxes.size(), 1);
}

} // namespace
