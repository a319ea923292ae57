// Files and folders, other programs, waiting, stopping processes and shutting down.
#include "basBaseFixture.h"

#include "foundation/basBase.h"
#include "foundation/basKillProcess.h"
#include "platform/Error.h"
#include "platform/WinPath.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QThread>
#include <QTimer>

using namespace zel;
using zel::test::BaseFixture;

namespace {

// Runs the file, process and wait functions against real files in the temporary folder and real
// child processes, with rec standing in for the system services. Tests that need other services
// swap them with setSystemServices and put rec back as their last step, since the setting outlives
// the test's own objects.
class FilesTest : public BaseFixture
{
};

// Records what ShellOpen hands to the shell.
struct ShellRecorder : RecordingSystemServices
{
    QString params;
    QString workingDir;
    // Starts at a value that no test expects, so a call that never arrives can't pass for one with
    // a show code.
    int showCmd = -1;
    int shellOpen(const QString& path, const QString& p, const QString& dir, int show) override
    {
        params = p;
        workingDir = dir;
        showCmd = show;
        // The base class still has to see the call: it fills the opened list and supplies the
        // result that the test compares.
        return RecordingSystemServices::shellOpen(path, p, dir, show);
    }
};

// Polls up to 100 times with 50 ms between, about 5 seconds, and gives false if the process is
// still running then. That is well below the 30 seconds the killed process would sleep, so true
// means it was ended early.
bool waitForEnd(const ProcessHandlePtr& p)
{
    for (int i = 0; i < 100 && p->isRunning(); ++i)
        QThread::msleep(50);
    return !p->isRunning();
}

} // namespace

TEST_F(FilesTest, DirExistsAndFileExists)
{
    // The drive text stands for the temporary folder, so d plus \ZEL and native("ZEL") name the
    // same folder.
    const QString d = mapDrive('E');
    ASSERT_TRUE(QDir(tmp.path()).mkpath(QStringLiteral("ZEL/DAT")));
    writeBytes(native(QStringLiteral("ZEL/DAT/ZEL.INI")), "x");
    const struct
    {
        QString path;
        bool dir;
        bool file;
    } cases[] = {
        {d + QStringLiteral("\\ZEL"), true, false},
        {d + QStringLiteral("\\ZEL\\"), true, false},
        {d + QStringLiteral("\\zel\\dat"), true, false},
        {d + QStringLiteral("\\ZEL\\DAT\\ZEL.INI"), false, true},
        {d + QStringLiteral("\\ZEL\\DAT\\zel.ini"), false, true},
        {native(QStringLiteral("ZEL/DAT/ZEL.INI")), false, true},
        {d + QStringLiteral("\\ZEL\\DAT\\NONE.INI"), false, false},
        {QString(), false, false},
    };
    // Both functions are asked about every path, because a folder must not count as a file nor a
    // file as a folder. An empty path is neither.
    for (const auto& c : cases) {
        EXPECT_EQ(DirExists(c.path), c.dir) << c.path.toStdString();
        EXPECT_EQ(FileExists(c.path), c.file) << c.path.toStdString();
    }
}

TEST_F(FilesTest, MakeDirsCreatesEveryMissingLevel)
{
    const QString d = mapDrive('D');
    ASSERT_TRUE(QDir(tmp.path()).mkdir(QStringLiteral("X")));
    // Only X exists at this point, so two levels have to be made in one call.
    MakeDirs(d + QStringLiteral("\\X\\Y\\Z"));
    EXPECT_TRUE(QFileInfo(native(QStringLiteral("X/Y/Z"))).isDir());
    MakeDirs(d + QStringLiteral("\\x\\Y\\W\\")); // names ignore case; a trailing "\" is the same
    EXPECT_TRUE(QFileInfo(native(QStringLiteral("X/Y/W"))).isDir());
    // On a file system that tells case apart, a careless match would have made a second folder x
    // beside X.
    EXPECT_FALSE(QFileInfo::exists(native(QStringLiteral("x"))));
    MakeDirs(d + QStringLiteral("\\X"));       // all present: nothing to do
    MakeDirs(native(QStringLiteral("N1/N2"))); // a native path works as well
    EXPECT_TRUE(QFileInfo(native(QStringLiteral("N1/N2"))).isDir());

    // A file in the middle of the path can't hold a folder. MakeDirs throws here and leaves the
    // reporting to its caller.
    writeBytes(native(QStringLiteral("X/F.TXT")), "f");
    EXPECT_THROW(MakeDirs(d + QStringLiteral("\\X\\F.TXT\\SUB")), Error);
}

TEST_F(FilesTest, TxtLoadFilePutsTheFileIntoTheBox)
{
    writeBytes(native(QStringLiteral("ONE.TXT")), cp950(QStringLiteral("台北 ok")));
    writeBytes(native(QStringLiteral("TWO.TXT")), cp950(QStringLiteral("第一行\r\n第二行\r\n")));
    QLineEdit line;
    QTextEdit text;
    QPlainTextEdit plain;
    // Lower case and a backslash must still find ONE.TXT.
    TxtLoadFile(tmp.path() + QStringLiteral("\\one.txt"), &line);
    TxtLoadFile(native(QStringLiteral("TWO.TXT")), &text);
    TxtLoadFile(native(QStringLiteral("TWO.TXT")), &plain);
    EXPECT_EQ(line.text(), QStringLiteral("台北 ok"));
    EXPECT_TRUE(text.toPlainText().contains(QStringLiteral("第二行")));
    EXPECT_TRUE(plain.toPlainText().startsWith(QStringLiteral("第一行")));
    EXPECT_TRUE(rec.boxes.isEmpty());

    // A failed load is reported in a box and leaves the earlier text in the field.
    TxtLoadFile(native(QStringLiteral("MISSING.TXT")), &line);
    EXPECT_EQ(line.text(), QStringLiteral("台北 ok"));
    ASSERT_EQ(rec.boxes.size(), 1);
    EXPECT_TRUE(rec.boxes.at(0).text.startsWith(QStringLiteral("處理程序: (TxtLoadFile)")));
}

TEST_F(FilesTest, ShellWaitReturnsTheExitCodeAndKeepsEventsRunning)
{
    bool fired = false;
    // The test runs no event loop of its own, so the timer can fire only if ShellWait processes
    // events while the child sleeps.
    QTimer::singleShot(0, [&fired] { fired = true; });
    EXPECT_EQ(ShellWait(QStringLiteral("/bin/sh -c \"sleep 0.3; exit 3\""), 1), 3);
    EXPECT_TRUE(fired) << "events are processed while waiting";
    ASSERT_EQ(rec.started.size(), 1);
    EXPECT_EQ(ShellWait(QStringLiteral("/bin/sh -c \"exit 0\"")), 0);
}

TEST_F(FilesTest, ShellWaitStartFailureIsNegative)
{
    // The sum is -2147221502. Being negative, it can't be mistaken for the exit code of a program
    // that did run.
    EXPECT_EQ(ShellWait(QStringLiteral("/no/such/program.exe arg")), -2147221504L + 2);
    EXPECT_LT(ShellWait(QString()), 0);
    EXPECT_TRUE(rec.boxes.isEmpty());
}

TEST_F(FilesTest, ShellOpenWorkingFolderAndShowCode)
{
    ShellRecorder shell;
    setSystemServices(&shell);
    // Without a show code 1 is passed, and the document's own folder becomes the working folder.
    EXPECT_EQ(ShellOpen(QStringLiteral("D:\\DOC\\A.PDF")), 42);
    EXPECT_EQ(shell.workingDir, QStringLiteral("D:\\DOC"));
    EXPECT_EQ(shell.showCmd, 1);
    EXPECT_TRUE(shell.params.isEmpty());

    // A bare name has no folder, so the program folder is used instead. The show code 9 arrives as
    // 6, as -1 does further down.
    ShellOpen(QStringLiteral("README.TXT"), 9, QStringLiteral("-x"));
    EXPECT_EQ(shell.workingDir, AppPath());
    EXPECT_EQ(shell.showCmd, 6);
    EXPECT_EQ(shell.params, QStringLiteral("-x"));

    ShellOpen(QStringLiteral("C:\\A\\B.TXT"), QVariant(), QStringLiteral("-ignored"));
    EXPECT_TRUE(shell.params.isEmpty()) << "parameters go only with a show code";
    ShellOpen(QStringLiteral("C:\\A\\B.TXT"), -1);
    EXPECT_EQ(shell.showCmd, 6);
    EXPECT_EQ(shell.opened, (QStringList{QStringLiteral("D:\\DOC\\A.PDF"), QStringLiteral("README.TXT"),
                                         QStringLiteral("C:\\A\\B.TXT"), QStringLiteral("C:\\A\\B.TXT")}));
    EXPECT_TRUE(shell.boxes.isEmpty());
    // shell lives on this function's stack, so the services must stop pointing to it before the
    // test returns.
    setSystemServices(&rec);
}

TEST_F(FilesTest, KillProcessEndsARunningProcessOnly)
{
    // The recorder is taken out because KillProcess has to act on a process that really exists.
    setSystemServices(nullptr); // the real services
    QString error;
    const ProcessHandlePtr running =
        sys().startProcess(QStringLiteral("/bin/sh -c \"sleep 30\""), QString(), 1, &error);
    ASSERT_TRUE(running) << error.toStdString();
    EXPECT_TRUE(KillProcess(long(running->pid()), 0));
    EXPECT_TRUE(waitForEnd(running));
    EXPECT_FALSE(KillProcess(long(running->pid()), 0)) << "an ended process is gone";

    const ProcessHandlePtr quick = sys().startProcess(QStringLiteral("/bin/true"), QString(), 1, &error);
    ASSERT_TRUE(quick) << error.toStdString();
    ASSERT_TRUE(waitForEnd(quick));
    EXPECT_FALSE(KillProcess(long(quick->pid()), 0));
    // Process number 0 must be refused: to a POSIX kill it means the caller's whole process group,
    // which would include this test.
    EXPECT_FALSE(KillProcess(0, 0));
    setSystemServices(&rec);
}

TEST_F(FilesTest, ShutdownPCAsksTheSystem)
{
    // The two pairs differ in both flags, so the recorder shows that the values are passed on and
    // in which order the calls came.
    ShutdownPC(true, true);
    ShutdownPC(false, false);
    EXPECT_EQ(rec.shutdowns, (QList<QPair<bool, bool>>{{true, true}, {false, false}}));
}

TEST_F(FilesTest, WaitSecPausesThroughTheServices)
{
    // Recorded in whole milliseconds, never slept (ten minutes would end the test by its limit).
    WaitSec(1.5f);
    WaitSec(600.0f);
    WaitSec(0.0004f); // under a millisecond: nothing to wait
    WaitSec(-1.0f);
    int seen = 0;
    // Set only after the first four waits, so seen counts the 200 ms of the next call alone.
    rec.onPause = [&](int ms) { seen += ms; };
    WaitSec(0.2f);
    EXPECT_EQ(rec.pauses, (QList<int>{1500, 600000, 200}));
    EXPECT_EQ(seen, 200);

    setSystemServices(nullptr); // the real services sleep
    QElapsedTimer timer;
    timer.start();
    // 0.25 has an exact float value, so the lower bound of 250 ms needs no allowance for rounding.
    WaitSec(0.25f);
    EXPECT_GE(timer.elapsed(), 250);
    setSystemServices(&rec);
}
