// The log window: lines added while hidden or shown, the 1000-line cap, clear, save and print.
#include "dialogs/frmLog.h"
#include "dialogs/frmPrint.h"
#include "platform/FlexGrid.h"
#include "platform/SystemServices.h"
#include "platform/TextFile.h"
#include "platform/WinPath.h"
#include "support/ModalHelper.h"

#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace zel;

namespace {

// The shared log window lives as long as the program; each test starts with an empty log.
class LogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The clear button removes the lines but not the header. The header is set again because
        // one test replaces it with A, B and C, and the window is hidden because some tests leave
        // it open.
        log().cmdClear->click();
        log().SetHeader(QStringLiteral("時間"), QStringLiteral("記錄別"), QStringLiteral("訊息"));
        log().hide();
    }
    static frmLog& log() { return frmLog::instance(); }
    ScopedRecordingServices services;
};

} // namespace

TEST_F(LogTest, LoadedByTheFirstLineWithItsHeader)
{
    frmLog& f = log();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("frmLOG"));
    EXPECT_EQ(f.fgLog->Cols(), 3);
    EXPECT_EQ(f.fgLog->TextMatrix(0, 1), QStringLiteral("記錄別"));
    // The stamp in the grid has whole seconds only. A line added at 12:00:05.7 is stamped 12:00:05
    // and would seem older than the time taken just before it; one second of slack avoids that.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    f.AddFGLog(QStringLiteral("UDP"), QStringLiteral("分店 S001 上線"));
    // Rows() counts the header, so one line makes two rows.
    ASSERT_EQ(f.fgLog->Rows(), 2);
    EXPECT_EQ(f.fgLog->TextMatrix(1, 1), QStringLiteral("UDP"));
    EXPECT_EQ(f.fgLog->TextMatrix(1, 2), QStringLiteral("分店 S001 上線"));
    const QDateTime stamp =
        QDateTime::fromString(f.fgLog->TextMatrix(1, 0), QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    EXPECT_TRUE(stamp.isValid() || f.fgLog->TextMatrix(1, 0).size() == 10); // midnight gives the date alone
    if (stamp.isValid()) {
        EXPECT_GE(stamp, before);
    }
}

TEST_F(LogTest, LineAddedWhileHiddenIsCurrentWhenShown)
{
    frmLog& f = log();
    // Sixty lines under the header put the newest one in row 60, which ShowForm must make current
    // and scroll to although it was added while the window was hidden.
    for (int i = 1; i <= 60; ++i)
        f.AddFGLog(QStringLiteral("UDP"), QStringLiteral("第%1則").arg(i));
    EXPECT_FALSE(f.isVisible());
    f.ShowForm();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.fgLog->Row(), 60);
    EXPECT_EQ(QApplication::focusWidget(), f.fgLog);
    const QRect last =
        f.fgLog->visualRect(f.fgLog->gridModel()->index(f.fgLog->gridModel()->modelRow(60), 0));
    EXPECT_TRUE(f.fgLog->viewport()->rect().intersects(last)); // scrolled to
    // Leaving only hides the log window; it stays loaded with its lines.
    QTest::mouseClick(f.cmdExit, Qt::LeftButton);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.fgLog->Rows(), 61); // the lines stay
}

TEST_F(LogTest, AtMostAThousandLines)
{
    frmLog& f = log();
    struct Step
    {
        int linesBefore; // lines in the grid before the call
        int rowsAfter;
    };
    // The limit counts lines without the header. 998 lines plus the new one and the header are
    // 1000 rows, and 999 lead to 1001, which is exactly a thousand lines. With 1000 already there
    // the log is emptied first, leaving the header, the notice of the clearing and the new line:
    // three rows.
    for (const Step s : {Step{998, 1000}, Step{999, 1001}, Step{1000, 3}}) {
        f.cmdClear->click();
        // Redrawing is off while the grid is filled, so up to a thousand additions do not each
        // cause a repaint.
        f.fgLog->setRedraw(false);
        for (int i = 0; i < s.linesBefore; ++i)
            f.fgLog->AddItem(QStringLiteral("t\tk\tm%1").arg(i));
        f.fgLog->setRedraw(true);
        // The filling went straight into the grid through AddItem; this single AddFGLog is the
        // call whose limit check is being tested.
        f.AddFGLog(QStringLiteral("新"), QStringLiteral("最新一行"));
        EXPECT_EQ(f.fgLog->Rows(), s.rowsAfter) << s.linesBefore;
        EXPECT_EQ(f.fgLog->TextMatrix(s.rowsAfter - 1, 2), QStringLiteral("最新一行"));
        if (s.rowsAfter == 3) {
            EXPECT_EQ(f.fgLog->TextMatrix(1, 1), QStringLiteral("自動清除"));
            EXPECT_EQ(f.fgLog->TextMatrix(1, 2), QStringLiteral("超過1000行"));
        }
    }
}

TEST_F(LogTest, EscClearsAndTheWindowStaysOpen)
{
    frmLog& f = log();
    f.AddFGLog(QStringLiteral("a"), QStringLiteral("b"));
    f.show();
    // Escape in the grid works like the clear button: only the header row is left, and the window
    // is not closed.
    QTest::keyClick(f.fgLog, Qt::Key_Escape);
    EXPECT_EQ(f.fgLog->Rows(), 1);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.fgLog->TextMatrix(0, 0), QStringLiteral("時間"));
    f.hide();
}

TEST_F(LogTest, SetHeaderChangesOnlyTheHeader)
{
    frmLog& f = log();
    f.AddFGLog(QStringLiteral("k"), QStringLiteral("m"));
    f.SetHeader(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"));
    // Row 0 takes the new titles while the line in row 1 stays as it was.
    EXPECT_EQ(f.fgLog->TextMatrix(0, 2), QStringLiteral("C"));
    EXPECT_EQ(f.fgLog->TextMatrix(1, 2), QStringLiteral("m"));
}

TEST_F(LogTest, SaveWritesCommaTextUnderTheProposedName)
{
    QTemporaryDir dir;
    frmLog& f = log();
    f.AddFGLog(QStringLiteral("UDP"), QStringLiteral("台北,總店"));
    QString proposed;
    // The ASSERT checks leave only this callback, not the test, so the comparisons after the click
    // still run.
    test::whenModalShown([&](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(d, f.CommonDialog1);
        // The proposal has to be read before chooseFile replaces the selection. The file is then
        // saved under the same name in the temporary folder, which keeps the program's own folder
        // free of test output.
        proposed = d->selectedFiles().value(0);
        test::chooseFile(d, dir.filePath(QFileInfo(proposed).fileName()));
    });
    QTest::mouseClick(f.cmdSave, Qt::LeftButton);
    const QString name = QStringLiteral("Log") + programName() + QStringLiteral(".txt");
    EXPECT_EQ(QFileInfo(proposed).fileName(), name);
    EXPECT_EQ(QFileInfo(proposed).absolutePath(), QFileInfo(programDir()).absoluteFilePath());
    const QStringList lines = readAnsiLines(dir.filePath(name));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("時間,記錄別,訊息"));
    // The line begins with the time of the call, so only its end is compared. The message contains
    // a comma and therefore comes out in quotation marks; UDP has none and stays bare.
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(",UDP,\"台北,總店\""))) << lines[1].toStdString();

    // Cancelled: nothing written.
    QFile::remove(dir.filePath(name));
    // The file of the first save has just been removed, so its absence after the cancelled dialog
    // is a result and not a leftover.
    test::whenModalShown([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    QTest::mouseClick(f.cmdSave, Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(dir.filePath(name)));
    EXPECT_TRUE(services.rec.boxes.isEmpty());
}

TEST_F(LogTest, PrintShowsTheLogInTheReportWindow)
{
    frmLog& f = log();
    f.AddFGLog(QStringLiteral("UDP"), QStringLiteral("列印測試"));
    QString header;
    // The print button opens the report window modally. The callback reads the header there and
    // leaves it, otherwise the click on cmdPrint would not return.
    test::whenModalShown([&](QWidget* w) {
        auto* report = qobject_cast<frmPrint*>(w);
        ASSERT_NE(report, nullptr);
        header = report->fvHeader.toString();
        QTest::mouseClick(report->cmdExit, Qt::LeftButton);
    });
    QTest::mouseClick(f.cmdPrint, Qt::LeftButton);
    EXPECT_EQ(header, QStringLiteral("LOG列印"));
    // The program name is read from the shared report window after it has been left.
    EXPECT_EQ(frmPrint::instance().fvProgID.toString(), programName());
    EXPECT_TRUE(services.rec.boxes.isEmpty());
}
