#pragma once
// The services of the operating system and the window system that the programs use: names,
// sound, message and input boxes, the busy pointer, processes, the shell and shutdown.
// The Qt implementation serves the programs; RecordingSystemServices serves the tests, where it
// records every call and answers boxes from a script.
#include <QString>
#include <QStringList>
#include <QList>
#include <functional>
#include <memory>

class QWidget;

namespace zel {

// Message box buttons and results, with the platform's values. A vbDefaultButton value added to
// the buttons presets that button (the first one when none is given).
enum MsgButtons { vbOKOnly = 0, vbOKCancel = 1, vbAbortRetryIgnore = 2, vbYesNoCancel = 3, vbYesNo = 4,
                  vbRetryCancel = 5, vbDefaultButton1 = 0, vbDefaultButton2 = 256, vbDefaultButton3 = 512 };
enum MsgResult { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };
enum class MsgIcon { None, Critical, Question, Exclamation, Information };
// How the input box shows what is typed: as typed, or masked (a password: no typed character
// shows).
enum class InputEcho { Normal, Password };

// A started process, held by a handle that stays valid after the process ended, so that the
// process is never confused with a later one of the same id.
class ProcessHandle
{
public:
    virtual ~ProcessHandle() = default;
    virtual qint64 pid() const = 0;
    virtual bool isRunning() = 0;
    // The exit code once the process ended; -1 while it runs or when it was killed by a signal.
    virtual int exitCode() = 0;
    // Ends the process; true when it was running and was ended.
    virtual bool terminate() = 0;
};
using ProcessHandlePtr = std::shared_ptr<ProcessHandle>;

class SystemServices
{
public:
    virtual ~SystemServices() = default;

    virtual QString computerName() = 0;
    virtual QString userName() = 0;
    virtual void beep() = 0;
    // A modal message box; returns one of MsgResult.
    virtual int messageBox(const QString& text, int buttons, MsgIcon icon, const QString& title) = 0;
    // The text input box: prompt, title, default answer. True when confirmed, with the text in
    // *text (the empty text too); false when cancelled, with *text emptied.
    virtual bool inputText(const QString& prompt, const QString& title, const QString& defaultText, QString* text,
                           InputEcho echo = InputEcho::Normal) = 0;
    // The platform's input box: the text, an empty text when cancelled (no telling the two apart).
    QString inputBox(const QString& prompt, const QString& title, const QString& defaultText);
    // Busy (hourglass) pointer on or off; resetPointer puts the default arrow back.
    virtual void setBusyPointer(bool busy) = 0;
    virtual void resetPointer() = 0;
    virtual bool isBusyPointer() = 0;
    // Lets the window system process pending events once (DoEvents).
    virtual void processEvents() = 0;
    // Sleeps the calling thread for the given milliseconds; windows are not repainted meanwhile.
    virtual void pause(int milliseconds) = 0;

    // Starts a command line (program and arguments, split as a Windows command line is) in
    // workingDir (empty: the current folder). windowStyle follows the platform's show codes
    // (1 normal, 6 minimised). Returns null and sets *error when the program cannot be started.
    // On Linux: the program may be given in Windows form ("D:\ZEL\EXE\X.exe" finds X), a bare
    // name is looked for in the program's folder, the current folder and the PATH, a file
    // without the execute bit is run by /bin/sh, and windowStyle has no effect.
    virtual ProcessHandlePtr startProcess(const QString& commandLine, const QString& workingDir, int windowStyle,
                                          QString* error) = 0;
    // Ends the process with that id; false when there is none or it cannot be ended. On Linux
    // the exit code cannot be handed to the process: it gets SIGTERM, and SIGKILL when it has
    // not ended after a short grace. An id of a process started here that has already ended is
    // refused (false), so a later process with the same id is never hit.
    virtual bool killProcessId(qint64 pid, int exitCode) = 0;
    // Opens a file or a command with the program associated with it; returns the shell's
    // result (above 32 when it was opened; 2 file not found, 3 path not found, 5 access denied,
    // 31 no associated program). An executable file is run directly with params.
    virtual int shellOpen(const QString& path, const QString& params, const QString& workingDir, int showCmd) = 0;
    // Asks the system to shut down or restart (systemctl poweroff / reboot; force adds -i,
    // which overrides the programs that hold up a shutdown).
    virtual void shutdown(bool reboot, bool force) = 0;
    // The folder browser: a modal dialog owned by `owner` (may be null) with the instruction
    // text `title`; flags 1 shows file-system folders only (the only kind here). Returns the
    // chosen folder's full path in the system's form, or an empty text when cancelled.
    virtual QString browseFolder(QWidget* owner, const QString& title, int flags) = 0;
};

// The services in use: the Qt implementation unless a test installed another.
SystemServices& sys();
// Installs services (ownership stays with the caller); nullptr restores the Qt implementation.
void setSystemServices(SystemServices* services);

// The implementation for the tests: records calls, answers from a queue.
class RecordingSystemServices : public SystemServices
{
public:
    struct Box
    {
        QString text;
        int buttons;
        MsgIcon icon;
        QString title;
    };

    QString pcName = QStringLiteral("TESTPC");
    QString user = QStringLiteral("tester");
    int beeps = 0;
    QList<Box> boxes;
    QList<int> boxAnswers;            // answers of the next boxes; the preset button when empty
    // Answers of the next input boxes: a text is typed and confirmed (the empty text too), a null
    // text (kCancel) cancels; cancelled when none is left.
    QStringList inputAnswers;
    static inline const QString kCancel{};
    QStringList inputPrompts;
    struct Input
    {
        QString prompt;
        QString title;
        QString defaultText;
        InputEcho echo;
    };
    QList<Input> inputs;              // the input boxes shown
    bool busy = false;
    int pointerResets = 0;
    QStringList started;              // command lines given to startProcess
    QStringList opened;               // paths given to shellOpen
    QList<qint64> killed;
    bool killResult = false;          // killProcessId of an id that this recorder did not start
    QList<ProcessHandlePtr> processes; // the handles startProcess returned, in order
    int shellResult = 42;
    QList<QPair<bool, bool>> shutdowns;
    bool realProcesses = true;        // startProcess runs the command for real
    int fakeExitCode = 0;             // otherwise the handle's process has ended with this code
    struct FolderBrowse
    {
        QWidget* owner;
        QString title;
        int flags;
    };
    QList<FolderBrowse> folderBrowses; // the folder browsers shown
    QStringList folderAnswers;        // answers of the next folder browsers; cancelled when empty
    QList<int> pauses;                // the pauses asked for, in milliseconds, in order
    std::function<void(int)> onPause; // runs at every pause with its milliseconds (a test's clock)

    QString computerName() override { return pcName; }
    QString userName() override { return user; }
    void beep() override { ++beeps; }
    int messageBox(const QString& text, int buttons, MsgIcon icon, const QString& title) override;
    bool inputText(const QString& prompt, const QString& title, const QString& defaultText, QString* text,
                   InputEcho echo = InputEcho::Normal) override;
    void setBusyPointer(bool b) override { busy = b; }
    void resetPointer() override { busy = false; ++pointerResets; }
    bool isBusyPointer() override { return busy; }
    void processEvents() override;
    // Records the pause and runs onPause; nothing sleeps.
    void pause(int milliseconds) override;
    ProcessHandlePtr startProcess(const QString& commandLine, const QString& workingDir, int windowStyle,
                                  QString* error) override;
    bool killProcessId(qint64 pid, int exitCode) override;
    int shellOpen(const QString& path, const QString& params, const QString& workingDir, int showCmd) override;
    void shutdown(bool reboot, bool force) override { shutdowns.append({reboot, force}); }
    QString browseFolder(QWidget* owner, const QString& title, int flags) override;
};

// Installs a RecordingSystemServices for the lifetime of the guard.
class ScopedRecordingServices
{
public:
    ScopedRecordingServices() { setSystemServices(&rec); }
    ~ScopedRecordingServices() { setSystemServices(nullptr); }
    RecordingSystemServices rec;
};

} // namespace zel
