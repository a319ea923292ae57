// The system services: real processes held by their handles, killing by id, the shell, the
// Qt message and input boxes, the busy pointer, and the recording stand-in for the tests.
#include "platform/SystemServices.h"
#include "support/ModalHelper.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <thread>

using namespace zel;

namespace {

// Waits for the process to end; false after the timeout.
bool waitEnded(ProcessHandle& p, int timeoutMs = 10000)
{
    // Polls instead of blocking on the process, and checks the limit only while it still runs, so
    // a process that has ended counts as ended even if the time is up.
    QElapsedTimer t;
    t.start();
    while (p.isRunning()) {
        if (t.elapsed() > timeoutMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Returns nothing because ASSERT_TRUE can only be used in a void function; a failed open leaves
// this helper early and marks the calling test as failed.
void writeScript(const QString& path, const QByteArray& body, bool executable)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n" + body + "\n");
    // Closing comes before the permissions and any start: it flushes the text, and Linux refuses
    // to execute a file that is still open for writing.
    f.close();
    QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner;
    if (executable)
        perms |= QFile::ExeOwner;
    f.setPermissions(perms);
}

using zel::test::whenModalShown;

// The text must match in full, including the "&" that marks the shortcut letter; without a match
// the result is null.
QAbstractButton* buttonWithText(QWidget* dialog, const QString& text)
{
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

TEST(Processes, ExitCodesOfRealProcesses)
{
    QTemporaryDir dir;
    writeScript(dir.filePath("plain.bat"), "exit 7", false); // no x bit: run by the shell
    QDir(dir.path()).mkpath("Bin");
    // The tool returns its first argument, so the exit code also proves that arguments arrive:
    // "P:\BIN\TOOL.EXE 5" must end with 5.
    writeScript(dir.filePath("Bin/tool"), "exit $1", true);
    // Maps drive P: to the temporary folder, so "P:\BIN\TOOL.EXE" leads to Bin/tool there. It has
    // to be set before the processes are started.
    qputenv("ZEL_DRIVE_P", QFile::encodeName(dir.path()));
    struct Case
    {
        QString commandLine;
        int exitCode;
    };
    const Case cases[] = {
        {"sh -c \"exit 3\"", 3},
        {"sh -c \"exit 0\"", 0},
        {dir.filePath("plain.bat"), 7},
        {"P:\\BIN\\TOOL.EXE 5", 5}, // Windows form, names without regard to case, no .exe on Linux
    };
    for (const Case& c : cases) {
        QString error;
        ProcessHandlePtr p = sys().startProcess(c.commandLine, QString(), 1, &error);
        ASSERT_TRUE(p) << c.commandLine.toStdString() << ": " << error.toStdString();
        EXPECT_GT(p->pid(), 0);
        ASSERT_TRUE(waitEnded(*p)) << c.commandLine.toStdString();
        EXPECT_EQ(p->exitCode(), c.exitCode) << c.commandLine.toStdString();
        EXPECT_FALSE(p->isRunning());
        // An ended process cannot be terminated again, and the handle says so with false.
        EXPECT_FALSE(p->terminate());
    }
    qunsetenv("ZEL_DRIVE_P");
}

TEST(Processes, RunsInTheWorkingFolder)
{
    QTemporaryDir dir;
    // The shell writes to a relative name, so finding where.txt in the folder already shows where
    // it ran; the printed path confirms it.
    ProcessHandlePtr p = sys().startProcess("sh -c \"pwd > where.txt\"", dir.path(), 1, nullptr);
    ASSERT_TRUE(p);
    ASSERT_TRUE(waitEnded(*p));
    QFile f(dir.filePath("where.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Both sides are made canonical because the temporary folder may be reached through a symbolic
    // link, and pwd may print either form of the path.
    EXPECT_EQ(QFileInfo(QString::fromLocal8Bit(f.readAll().trimmed())).canonicalFilePath(),
              QFileInfo(dir.path()).canonicalFilePath());
}

TEST(Processes, StartFailuresGiveNoHandleAndATellingError)
{
    QTemporaryDir dir;
    QString error;
    EXPECT_FALSE(sys().startProcess("no-such-program-zel --x", QString(), 1, &error));
    EXPECT_TRUE(error.contains("no-such-program-zel")) << error.toStdString();
    // A command line of blanks names no program, so it must give an empty handle rather than start
    // anything.
    EXPECT_FALSE(sys().startProcess("   ", QString(), 1, &error));
    // The command itself is valid here, so the failure can come from the missing working folder
    // alone, and the error must name that cause.
    EXPECT_FALSE(sys().startProcess("sh -c true", dir.filePath("nodir"), 1, &error));
    EXPECT_TRUE(error.startsWith("Path not found")) << error.toStdString();
}

TEST(Processes, TerminatedByItsHandle)
{
    ProcessHandlePtr p = sys().startProcess("sleep 5", QString(), 1, nullptr);
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->isRunning());
    // While the process runs the exit code is -1, the same value as after a signal below; only
    // isRunning() tells the two states apart.
    EXPECT_EQ(p->exitCode(), -1);
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(p->terminate());
    // The limit lies below the 5 seconds of the sleep, so passing means that the process was
    // really cut short and not merely waited for.
    EXPECT_LT(t.elapsed(), 4000);
    EXPECT_FALSE(p->isRunning());
    EXPECT_EQ(p->exitCode(), -1); // ended by a signal
    EXPECT_FALSE(p->terminate());
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/%1").arg(p->pid()))); // reaped
}

TEST(Processes, KilledByIdButNeverAfterItEnded)
{
    ProcessHandlePtr p = sys().startProcess("sleep 5", QString(), 1, nullptr);
    ASSERT_TRUE(p);
    EXPECT_TRUE(sys().killProcessId(p->pid(), 0));
    // There is no wait between the kill and this check: for a process held by a handle, the end is
    // already visible when killProcessId returns.
    EXPECT_FALSE(p->isRunning());
    EXPECT_FALSE(sys().killProcessId(p->pid(), 0)); // ended: the id may belong to another by now

    // A process that this program did not start through the services.
    QProcess other;
    // Started by QProcess directly, so the services hold no handle for this id and must still be
    // able to kill it.
    other.start("sleep", {"5"});
    ASSERT_TRUE(other.waitForStarted());
    EXPECT_TRUE(sys().killProcessId(other.processId(), 0));
    EXPECT_TRUE(other.waitForFinished(5000));
    EXPECT_FALSE(sys().killProcessId(other.processId(), 0));

    // To the POSIX kill call, 0 means the caller's own process group and -1 every process it may
    // signal, so passing either on would hit the test run itself.
    EXPECT_FALSE(sys().killProcessId(0, 0));  // process groups, never
    EXPECT_FALSE(sys().killProcessId(-1, 0));
}

TEST(Processes, ADroppedHandleLeavesNoZombie)
{
    // The id is kept outside the block because the handle is dropped at its end, normally while
    // the 0.2 second sleep is still running.
    qint64 pid;
    {
        ProcessHandlePtr p = sys().startProcess("sleep 0.2", QString(), 1, nullptr);
        ASSERT_TRUE(p);
        pid = p->pid();
    }
    QElapsedTimer t;
    t.start();
    // An ended child that nobody has waited for keeps its /proc entry, so the entry disappearing
    // within 5 seconds is the proof that it was collected.
    while (QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)) && t.elapsed() < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)));
}

TEST(Shell, OpensExecutablesAndReportsMissingFiles)
{
    QTemporaryDir dir;
    writeScript(dir.filePath("mark.sh"), "echo \"$1\" > marked.txt", true);
    // The working folder is passed empty, yet the relative marked.txt is expected beside the
    // script: an empty folder means that of the opened file. 42 is the result for success.
    EXPECT_EQ(sys().shellOpen(dir.filePath("mark.sh"), "hello", QString(), 1), 42);
    QElapsedTimer t;
    t.start();
    // shellOpen gives back a number and no handle, so the marker file is the only sign that the
    // script has run.
    while (!QFileInfo::exists(dir.filePath("marked.txt")) && t.elapsed() < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    QFile f(dir.filePath("marked.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().trimmed(), "hello");

    // A missing file in an existing folder gives 2, a missing folder gives 3, and an empty name
    // counts as a missing file.
    EXPECT_EQ(sys().shellOpen(dir.filePath("none.txt"), QString(), QString(), 1), 2);
    EXPECT_EQ(sys().shellOpen(dir.filePath("nodir/none.txt"), QString(), QString(), 1), 3);
    EXPECT_EQ(sys().shellOpen(QString(), QString(), QString(), 1), 2);
}

TEST(Names, ComputerNameIsTheShortHostNameInUpperCase)
{
    const QString name = sys().computerName();
    EXPECT_FALSE(name.isEmpty());
    EXPECT_FALSE(name.contains('.'));
    EXPECT_EQ(name, name.toUpper());
    // The host name may carry a domain, so the short name only has to be its beginning.
    EXPECT_TRUE(QSysInfo::machineHostName().toUpper().startsWith(name));
    EXPECT_FALSE(sys().userName().isEmpty());
}

TEST(Boxes, MessageBoxShowsTextIconButtonsAndGivesTheClickedResult)
{
    QString seenTitle, seenText;
    QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
    int buttons = 0;
    // Has to be registered before messageBox is called, because that call blocks until the box is
    // closed; the lambda looks at the open box and stores what it saw for the checks below.
    whenModalShown([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_TRUE(box);
        seenTitle = box->windowTitle();
        seenText = box->text();
        seenIcon = box->icon();
        buttons = int(box->buttons().size());
        // Finding the button by its text also checks the label, and the click is what ends the
        // blocking call with vbNo.
        QTest::mouseClick(buttonWithText(box, QStringLiteral("否(&N)")), Qt::LeftButton);
    });
    EXPECT_EQ(sys().messageBox(QStringLiteral("確定要離開嗎?"), vbYesNo, MsgIcon::Information, "ZEL"), vbNo);
    EXPECT_EQ(seenTitle, "ZEL");
    EXPECT_EQ(seenText, QStringLiteral("確定要離開嗎?"));
    EXPECT_EQ(seenIcon, QMessageBox::Information);
    EXPECT_EQ(buttons, 2);

    // The keyboard must work too: Escape gives the cancel result, and Return below presses the
    // default button.
    whenModalShown([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    EXPECT_EQ(sys().messageBox("x", vbOKCancel, MsgIcon::Question, "t"), vbCancel);
    whenModalShown([](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); });
    EXPECT_EQ(sys().messageBox("x", vbOKOnly, MsgIcon::Exclamation, "t"), vbOK);
}

TEST(Boxes, InputBoxGivesTheTextOrEmptyWhenCancelled)
{
    whenModalShown([](QWidget* w) {
        auto* edit = w->findChild<QLineEdit*>();
        ASSERT_TRUE(edit);
        EXPECT_EQ(edit->text(), "default");
        edit->setText(QStringLiteral("台北"));
        QTest::keyClick(w, Qt::Key_Return);
    });
    EXPECT_EQ(sys().inputBox("prompt", "title", "default"), QStringLiteral("台北"));
    whenModalShown([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    // Cancelling drops the default text and gives an empty string, so a caller of inputBox cannot
    // tell it from an empty text confirmed; inputText can.
    EXPECT_EQ(sys().inputBox("prompt", "title", "default"), QString());
}

TEST(Boxes, PasswordInputHidesTheTextAndTellsCancelFromEmpty)
{
    // Filled beforehand, so that the checks see whether the call really replaced the text.
    QString text = QStringLiteral("stale");
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    whenModalShown([&](QWidget* w) {
        auto* edit = w->findChild<QLineEdit*>();
        ASSERT_TRUE(edit);
        echo = edit->echoMode();
        QTest::keyClicks(edit, "rosebud");
        QTest::keyClick(w, Qt::Key_Return);
    });
    EXPECT_TRUE(sys().inputText("資料庫密碼", "ZEL", QString(), &text, InputEcho::Password));
    EXPECT_EQ(echo, QLineEdit::Password);
    EXPECT_EQ(text, QStringLiteral("rosebud"));

    whenModalShown([](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); });
    EXPECT_TRUE(sys().inputText("資料庫密碼", "ZEL", QString(), &text, InputEcho::Password));
    EXPECT_TRUE(text.isEmpty()) << "an empty text confirmed";
    whenModalShown([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    // Filled again because the confirmed empty text above left it empty; otherwise the check that
    // a cancel clears it would prove nothing.
    text = QStringLiteral("stale");
    EXPECT_FALSE(sys().inputText("資料庫密碼", "ZEL", QString(), &text, InputEcho::Password));
    EXPECT_TRUE(text.isEmpty());
}

TEST(Pointer, BusyIsAStateAndResetRemovesEveryOverride)
{
    sys().setBusyPointer(true);
    // Qt stacks override cursors, so a second push would survive the single setBusyPointer(false)
    // below; busy is a flag and not a count.
    sys().setBusyPointer(true);
    EXPECT_TRUE(sys().isBusyPointer());
    sys().setBusyPointer(false);
    EXPECT_FALSE(sys().isBusyPointer());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    sys().setBusyPointer(true);
    // Puts a cursor on the stack that the services did not set; resetPointer must remove this one
    // as well as the busy one beneath it.
    QApplication::setOverrideCursor(Qt::CrossCursor);
    sys().resetPointer();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(sys().isBusyPointer());
    sys().setBusyPointer(true); // after a reset the pointer can be made busy again
    EXPECT_TRUE(sys().isBusyPointer());
    sys().resetPointer();
}

TEST(Recording, AnswersFromTheScriptAndRecordsEverything)
{
    {
        // While the guard lives, sys() gives the recording object. The inner block ends its life,
        // so that the last check can see the former services back.
        ScopedRecordingServices guard;
        RecordingSystemServices& rec = guard.rec;
        EXPECT_EQ(&sys(), &rec);
        // Without scripted answers a box answers by its buttons: vbOK for vbOKOnly and vbYes for
        // vbYesNo.
        EXPECT_EQ(sys().messageBox("a", vbOKOnly, MsgIcon::Critical, "t"), vbOK);
        EXPECT_EQ(sys().messageBox("b", vbYesNo, MsgIcon::Question, "t"), vbYes);
        rec.boxAnswers = {vbNo};
        EXPECT_EQ(sys().messageBox("c", vbYesNoCancel, MsgIcon::Question, "t"), vbNo);
        ASSERT_EQ(rec.boxes.size(), 3);
        EXPECT_EQ(rec.boxes[2].text, "c");
        EXPECT_EQ(rec.boxes[0].icon, MsgIcon::Critical);

        // One answer for two calls: the first uses it up, and the second counts as cancelled,
        // giving an empty text and not the default "d".
        rec.inputAnswers = {"typed"};
        EXPECT_EQ(sys().inputBox("p1", "t", "d"), "typed");
        EXPECT_EQ(sys().inputBox("p2", "t", "d"), QString());
        EXPECT_EQ(rec.inputPrompts, (QStringList{"p1", "p2"}));
        // An empty text confirmed and a cancel are told apart; the password mode is recorded.
        rec.inputAnswers = {QString(""), RecordingSystemServices::kCancel};
        QString text;
        EXPECT_TRUE(sys().inputText("p3", "t", QString(), &text, InputEcho::Password));
        EXPECT_FALSE(sys().inputText("p4", "t", QString(), &text));
        EXPECT_FALSE(sys().inputText("p5", "t", QString(), &text)) << "no answer left: cancelled";
        // inputBox and inputText record into the same list: p1 and p2 take indexes 0 and 1, so p3
        // with the password echo is at index 2.
        ASSERT_EQ(rec.inputs.size(), 5);
        EXPECT_EQ(rec.inputs[2].echo, InputEcho::Password);
        EXPECT_EQ(rec.inputs[3].echo, InputEcho::Normal);

        ProcessHandlePtr real = sys().startProcess("sh -c \"exit 4\"", QString(), 1, nullptr);
        ASSERT_TRUE(real);
        ASSERT_TRUE(waitEnded(*real));
        EXPECT_EQ(real->exitCode(), 4);
        // From here on no process is started: the handle has already ended with the given exit
        // code, so the program named need not exist.
        rec.realProcesses = false;
        rec.fakeExitCode = 9;
        ProcessHandlePtr fake = sys().startProcess("setVKSQL.bat", QString(), 1, nullptr);
        ASSERT_TRUE(fake);
        EXPECT_FALSE(fake->isRunning());
        EXPECT_EQ(fake->exitCode(), 9);
        EXPECT_EQ(rec.started, (QStringList{"sh -c \"exit 4\"", "setVKSQL.bat"}));

        // The fake process has ended, so the kill reports false, but the request is recorded all
        // the same.
        EXPECT_FALSE(sys().killProcessId(fake->pid(), 0));
        EXPECT_EQ(rec.killed, QList<qint64>{fake->pid()});
        EXPECT_EQ(sys().shellOpen("C:\\a.txt", QString(), QString(), 1), 42);
        EXPECT_EQ(rec.opened, QStringList{"C:\\a.txt"});
        sys().shutdown(true, true);
        ASSERT_EQ(rec.shutdowns.size(), 1);
        EXPECT_TRUE(rec.shutdowns[0].first && rec.shutdowns[0].second);
        sys().beep();
        EXPECT_EQ(rec.beeps, 1);
    }
    EXPECT_EQ(dynamic_cast<RecordingSystemServices*>(&sys()), nullptr);
}
