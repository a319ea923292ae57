// The loader window without a database: the month calendar of the clearing page, the checks of
// its text boxes and the settings that its option boxes save.
#include "support/SavedGlobals.h"
#include "ddload/fmLoadDDFile.h"
#include "foundation/Globals.h"
#include "platform/FlexGrid.h"
#include "platform/StatusPanel.h"
#include "platform/SystemServices.h"
#include "platform/UserSettings.h"
#include "platform/WinPath.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zel;

// Drives the loader window by setting its controls and calling its handlers directly, then reads
// back the texts, captions and saved settings. The fixture sends the settings to a temporary
// folder and sets the date globals before it builds the form, so each test starts from empty
// settings and a known date form. Google Test finds this printer by its name and uses it to show a
// QString as readable text when a comparison fails.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

class LoaderWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // A variable that was not set comes back as a null array, which differs from one set to
        // empty; TearDown uses that to choose between removing it and restoring it.
        savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
        // Set explicitly as well as through the environment, because QSettings may already have
        // worked out its paths in this process. Without it a test could read and overwrite the
        // user's own settings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath(QStringLiteral("config")));
        gErrFile = dir.filePath(QStringLiteral("err.log"));
        gLogFile = dir.filePath(QStringLiteral("run.log"));
        // The calendar and the date boxes are expected to show dates in this form, and the globals
        // must be in place before the form is built.
        gDateFmt = QStringLiteral("YYYY/MM/DD");
        gDateSep = QStringLiteral("/");
        form = std::make_unique<fmLoadDDFile>();
        form->resize(form->size());
    }
    void TearDown() override
    {
        // The form goes first, while the globals and the settings path it was built with are still
        // in force.
        form.reset();
        saved.restore();
        if (savedConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", savedConfig);
    }
    QString setting(const char* app, const char* key) const
    {
        // Reads the section named by programName(); a value saved under another section needs its
        // own GetSetting call.
        return settings::GetSetting(QString::fromLatin1(app), programName(), QString::fromLatin1(key));
    }
    // The calendar's day cells row by row, "." for an empty cell.
    QStringList weeks() const
    {
        QStringList out;
        // Row 0 holds the weekday names, so weeks()[0] is grid row 1.
        for (int r = 1; r < form->fgCal->Rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < 7; ++c) {
                const QString t = form->fgCal->TextMatrix(r, c);
                cells << (t.isEmpty() ? QStringLiteral(".") : t);
            }
            out << cells.join(QLatin1Char(' '));
        }
        return out;
    }

    QTemporaryDir dir;
    ScopedRecordingServices services;
    std::unique_ptr<fmLoadDDFile> form;

private:
    QByteArray savedConfig;
    test::SavedGlobals saved;
};

TEST_F(LoaderWindow, HasItsPagesInOrder)
{
    const QStringList pages = {"轉入交易資料", "客戶點數結轉", "檔案清除", "作業記錄", "交易資料轉入檢查", "票券資料", "VCardLog"};
    // Fatal on a mismatch, because the loop below reads the tabs by index.
    ASSERT_EQ(form->tabPage->count(), pages.size());
    for (int i = 0; i < pages.size(); ++i)
        EXPECT_EQ(form->tabPage->tabText(i), pages[i]);
    // The exchange pages' controls sit on their pages.
    EXPECT_TRUE(form->tabPage->widget(2)->isAncestorOf(form->fgCal));
    EXPECT_TRUE(form->tabPage->widget(2)->isAncestorOf(form->txtProcDate));
    EXPECT_TRUE(form->tabPage->widget(3)->isAncestorOf(form->fgLog));
    EXPECT_TRUE(form->tabPage->widget(5)->isAncestorOf(form->cmdExportTK_I));
    EXPECT_NE(form->findChild<FlexGrid*>(QStringLiteral("fgStore(1)")), nullptr);
}

TEST_F(LoaderWindow, CalendarDrawsTheMonthAndFillsTheDateBox)
{
    // June 2024 starts on a Saturday and has 30 days: six week rows.
    form->DoCalendar(QDate(2024, 6, 15));
    EXPECT_EQ(form->fgCal->Tag(), QStringLiteral("2024/06"));
    // The month is padded with a space to two places.
    EXPECT_EQ(form->Label1->text(), QStringLiteral("2024年 6月"));
    EXPECT_EQ(form->fgCal->TextMatrix(0, 0), QStringLiteral("週日"));
    // 1 June falls in the Saturday column, which leaves only that day in the first row and pushes
    // 30 June into the sixth.
    EXPECT_EQ(weeks().first(), QStringLiteral(". . . . . . 1"));
    EXPECT_EQ(weeks().last(), QStringLiteral("30 . . . . . ."));
    // Drawing the month also selects the cell of the given day, here the third week's Saturday.
    EXPECT_EQ(form->fgCal->TextMatrix(form->fgCal->Row(), form->fgCal->Col()), QStringLiteral("15"));
    // February 2026 starts on a Sunday with 28 days: four full weeks, rows 5 and 6 empty.
    form->DoCalendar(QDate(2026, 2, 1));
    EXPECT_EQ(weeks()[3], QStringLiteral("22 23 24 25 26 27 28"));
    EXPECT_EQ(weeks()[4], QStringLiteral(". . . . . . ."));

    // A day cell fills the box; an empty cell and the header leave it.
    form->DoCalendar(QDate(2024, 6, 1));
    form->txtProcDate->setText(QStringLiteral("unchanged"));
    // Grid row 1, column 0 is the Sunday before 1 June and therefore empty.
    form->fgCal->setRow(1);
    form->fgCal->setCol(0);
    form->fgCal_Click();
    EXPECT_EQ(form->txtProcDate->text(), QStringLiteral("unchanged"));
    form->fgCal->setRow(0);
    form->fgCal_Click();
    EXPECT_EQ(form->txtProcDate->text(), QStringLiteral("unchanged"));
    // The Sunday of the second week row is the 2nd; the box gets it with two digits after the
    // calendar's year and month.
    form->fgCal->setRow(2);
    form->fgCal->setCol(0);
    form->fgCal_Click();
    EXPECT_EQ(form->txtProcDate->text(), QStringLiteral("2024/06/02"));

    // One month on from 31 January is the last day of February.
    form->txtProcDate->setText(QStringLiteral("2024/01/31"));
    form->imgNext_Click();
    EXPECT_EQ(form->txtProcDate->text(), QStringLiteral("2024/02/29"));
    EXPECT_EQ(form->fgCal->Tag(), QStringLiteral("2024/02"));
    // The step back starts from the 29th now in the box, so it gives 29 January; the earlier 31 is
    // not remembered.
    form->imgPrev_Click();
    EXPECT_EQ(form->txtProcDate->text(), QStringLiteral("2024/01/29"));
}

TEST_F(LoaderWindow, DateBoxesAcceptDatesInTheDisplayForm)
{
    struct Case
    {
        QLineEdit* box;
        const char* typed;
        bool ok;
        const char* after;
    };
    // Eight digits are rewritten with separators, while six digits, a month or day without its
    // zero, and 30 February are refused and stay as typed. Blanks pass in txtDateB but not in
    // txtLogDateB, though an empty txtLogDateE passes.
    const Case cases[] = {
        {form->txtTxnDateB, "20240105", true, "2024/01/05"},  {form->txtTxnDateB, "240105", false, "240105"},
        {form->txtTxnDateE, "2024/1/5", false, "2024/1/5"},   {form->txtDateB, "   ", true, "   "},
        {form->txtLogDateB, "   ", false, "   "},            {form->txtLogDateE, "", true, ""},
        {form->txtDateE, "2024/02/30", false, "2024/02/30"},
    };
    for (const Case& c : cases) {
        // Cleared for each case so that an error message from the case before cannot be taken for
        // this one's.
        form->elaMsg->setCaption(QString());
        c.box->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(form->dateBox_Validate(c.box), c.ok) << c.typed;
        EXPECT_EQ(c.box->text(), QString::fromLatin1(c.after)) << c.typed;
        EXPECT_EQ(form->elaMsg->Caption(), c.ok ? QString() : QStringLiteral("日期格式錯誤")) << c.typed;
    }
}

TEST_F(LoaderWindow, RateAndFolderChecksSaveOnlyWhatTheyAccept)
{
    for (const auto& [typed, message] : {std::pair{"0", "不可以小於或等於0"}, std::pair{"-1", "不可以小於或等於0"},
                                         std::pair{"abc", "一定要是數字"}}) {
        form->txtChangeRate->setText(QString::fromLatin1(typed));
        EXPECT_FALSE(form->txtChangeRate_Validate()) << typed;
        EXPECT_EQ(form->elaMsg->Caption(), QString::fromUtf8(message));
    }
    // Still empty after three refusals, so a refused rate is not saved.
    EXPECT_EQ(setting("VK35", "txtChangeRate"), QString());
    form->txtChangeRate->setText(QStringLiteral("1.5"));
    EXPECT_TRUE(form->txtChangeRate_Validate());
    EXPECT_EQ(setting("VK35", "txtChangeRate"), QStringLiteral("1.5"));

    form->txtCustFile->setText(dir.filePath(QStringLiteral("missing")));
    EXPECT_FALSE(form->txtCustFile_Validate());
    EXPECT_EQ(form->elaMsg->Caption(), QStringLiteral("指定的目錄不存在"));
    // The refused folder was not stored; the same box is accepted below once its folder exists.
    EXPECT_EQ(setting("ZEL", "UpdateDir"), QString());
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("Out"))));
    form->txtCustFile->setText(dir.filePath(QStringLiteral("Out")));
    EXPECT_TRUE(form->txtCustFile_Validate());
    EXPECT_EQ(setting("ZEL", "UpdateDir"), dir.filePath(QStringLiteral("Out")));
    // A locked box is accepted as it is.
    form->txtCustFile->setReadOnly(true);
    form->txtCustFile->setText(dir.filePath(QStringLiteral("missing")));
    // This path was refused above while the box could be edited; only the read-only state makes
    // the difference.
    EXPECT_TRUE(form->txtCustFile_Validate());
}

TEST_F(LoaderWindow, OptionBoxesSaveTheirState)
{
    // setChecked signals only when the state changes, so these boxes must start clear for the save
    // to happen.
    form->chkAutoGenSendData->setChecked(true);
    form->chkExportTKData->setChecked(true);
    form->chkDeductPoint->setChecked(true);
    form->chkExportCustData->setChecked(true);
    form->optFrmPoint[1]->setChecked(true);
    EXPECT_EQ(setting("ZEL", "chkAutoGenSendData"), QStringLiteral("Y"));
    EXPECT_EQ(setting("ZEL", "chkExportTKData"), QStringLiteral("Y"));
    EXPECT_EQ(setting("VK35", "chkDeductPoint"), QStringLiteral("Y"));
    // This box saves "1" where the other three save "Y", so a reader of the setting must not treat
    // them alike.
    EXPECT_EQ(setting("VK35", "chkExportCustData"), QStringLiteral("1"));
    EXPECT_EQ(setting("VK35", "optFrmPoint"), QStringLiteral("1"));
    // The point export box shows the hidden button while it is clear.
    EXPECT_TRUE(form->cmdExecPoint->isHidden());
    form->chkExportPoint->setChecked(false);
    EXPECT_FALSE(form->cmdExecPoint->isHidden());
    // This box saves under the form's name and not under programName(), so the setting helper is
    // not used here.
    EXPECT_EQ(settings::GetSetting(QStringLiteral("ZEL"), QStringLiteral("fmLoadDDFile"), QStringLiteral("chkExportPoint")),
              QStringLiteral("N"));
}

} // namespace
