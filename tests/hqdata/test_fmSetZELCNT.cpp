// The headquarters connection setting window: what 設定 and the close box write.
#include "foundation/Globals.h"
#include "foundation/basBase.h"
#include "hqdata/fmSetZELCNT.h"
#include "platform/SystemServices.h"
#include "support/ModalHelper.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace zel;
using namespace zel::test;

namespace {

class SetZelCnt : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        gIniFile = dir.filePath(QStringLiteral("ZEL.INI"));
        services.rec.pcName = QStringLiteral("HQPC");
    }
    void TearDown() override
    {
        fmSetZELCNT::unload();
        gIniFile = savedIni;
        gMsg = savedMsg;
    }
    QString ini(const char* key) const
    {
        return ReadINI(gIniFile, QStringLiteral("PARAM"), QString::fromLatin1(key));
    }

    QTemporaryDir dir;
    ScopedRecordingServices services;
    QString savedIni = gIniFile, savedMsg = gMsg;
};

TEST_F(SetZelCnt, SettingWritesProviderAndTrimmedHost)
{
    fmSetZELCNT& f = fmSetZELCNT::instance();
    EXPECT_EQ(f.Label2->text(), QStringLiteral("如果沒有主機名稱,表示沒有連結總部系統的資料庫"));
    bool startedWithPc = false;
    whenModalShown([&](QWidget*) {
        startedWithPc = f.txtDBSource->text() == QLatin1String("HQPC") && f.optProviderSQL->isChecked();
        f.optProviderPostgres->setChecked(true);
        f.txtDBSource->setText(QStringLiteral("  dbhost  "));
        QTest::mouseClick(f.cmdSetting, Qt::LeftButton);
    });
    EXPECT_TRUE(f.ShowForm(QStringLiteral("ignored"), QString()));
    EXPECT_TRUE(startedWithPc);
    EXPECT_EQ(ini("ZEL_Provider"), QStringLiteral("POSTGRES"));
    EXPECT_EQ(ini("ZEL_DBSource"), QStringLiteral("dbhost"));

    // Shown again with a provider: the option buttons keep their state; the close box writes
    // "SQL" as provider and leaves the host.
    bool keptPostgres = false;
    whenModalShown([&](QWidget*) {
        keptPostgres = f.optProviderPostgres->isChecked();
        f.txtDBSource->setText(QStringLiteral("other"));
        f.close();
    });
    EXPECT_FALSE(fmSetZELCNT::instance().ShowForm(QString(), QStringLiteral("POSTGRES")));
    EXPECT_TRUE(keptPostgres);
    EXPECT_EQ(ini("ZEL_Provider"), QStringLiteral("SQL"));
    EXPECT_EQ(ini("ZEL_DBSource"), QStringLiteral("dbhost"));

    // An empty host is written as it is; a double click on the label empties the box.
    whenModalShown([&](QWidget*) {
        f.optProviderSQL->setChecked(true);
        QTest::mouseDClick(f.Label1, Qt::LeftButton);
        QTest::mouseClick(f.cmdSetting, Qt::LeftButton);
    });
    EXPECT_TRUE(f.ShowForm(QString(), QStringLiteral("SQL")));
    EXPECT_EQ(ini("ZEL_Provider"), QStringLiteral("SQL"));
    EXPECT_EQ(ini("ZEL_DBSource"), QString());
}

} // namespace
