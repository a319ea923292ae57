#include "platform/SystemServices.h"

#include "platform/WinPath.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <thread>

#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zel {

namespace {

// The pidfd calls through the system call itself: glibc's wrappers are newer than some
// systems, and the header of glibc 2.36 lacks C++ linkage.
int pidfdOpen(pid_t pid)
{
    return int(::syscall(SYS_pidfd_open, pid, 0));
}

int pidfdSendSignal(int pidfd, int sig)
{
    return int(::syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0));
}

// How long a process may take to end after SIGTERM before it gets SIGKILL.
constexpr int kTerminateGraceMs = 2000;

// ---------------------------------------------------------------------------------------------
// Processes. A started child is held by a pidfd (Linux 5.3+): the descriptor names that one
// process, so a handle never reaches a later process that happens to get the same id. The child
// is reaped through the pidfd (waitid P_PIDFD) as soon as it is seen to have ended; a handle
// dropped while its process still runs hands the pidfd to a small thread that reaps it later.

class ChildProcess;

std::mutex& registryMutex()
{
    static std::mutex m;
    return m;
}

// The children this program started, by id, while a handle holds them.
std::map<pid_t, std::weak_ptr<ChildProcess>>& registry()
{
    static std::map<pid_t, std::weak_ptr<ChildProcess>> r;
    return r;
}

int exitCodeOf(const siginfo_t& info)
{
    return info.si_code == CLD_EXITED ? info.si_status : -1;
}

// Waits until the process behind pidfd (or pid) has ended, at most timeoutMs (-1: no limit).
bool waitForEnd(int pidfd, int timeoutMs)
{
    pollfd p{pidfd, POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int left = timeoutMs;
        if (timeoutMs >= 0)
            left = int(std::max<qint64>(0, std::chrono::duration_cast<std::chrono::milliseconds>(
                                               deadline - std::chrono::steady_clock::now())
                                               .count()));
        const int r = ::poll(&p, 1, left);
        if (r > 0)
            return true;
        if (r == 0)
            return false;
        if (errno != EINTR)
            return false;
    }
}

// SIGTERM, then SIGKILL when the process has not ended within the grace time.
bool endByPidfd(int pidfd, int graceMs)
{
    if (pidfdSendSignal(pidfd, SIGTERM) != 0)
        return false;
    if (!waitForEnd(pidfd, graceMs)) {
        if (pidfdSendSignal(pidfd, SIGKILL) != 0 && errno != ESRCH)
            return false;
        waitForEnd(pidfd, 5000);
    }
    return true;
}

class ChildProcess final : public ProcessHandle
{
public:
    ChildProcess(pid_t pid, int pidfd) : m_pid(pid), m_fd(pidfd) {}

    ~ChildProcess() override
    {
        {
            std::lock_guard lock(registryMutex());
            auto it = registry().find(m_pid);
            if (it != registry().end() && it->second.expired())
                registry().erase(it);
        }
        update(false);
        if (m_ended) {
            if (m_fd >= 0)
                ::close(m_fd);
            return;
        }
        // Still running: reap it whenever it ends, so that no zombie stays behind.
        const int fd = m_fd;
        const pid_t pid = m_pid;
        std::thread([fd, pid] {
            siginfo_t info{};
            if (fd >= 0) {
                while (::waitid(P_PIDFD, id_t(fd), &info, WEXITED) < 0 && errno == EINTR) {
                }
                ::close(fd);
            } else {
                while (::waitid(P_PID, id_t(pid), &info, WEXITED) < 0 && errno == EINTR) {
                }
            }
        }).detach();
    }

    qint64 pid() const override { return m_pid; }

    bool isRunning() override
    {
        std::lock_guard lock(m_mutex);
        update(false);
        return !m_ended;
    }

    int exitCode() override
    {
        std::lock_guard lock(m_mutex);
        update(false);
        return m_ended ? m_exitCode : -1;
    }

    bool terminate() override { return end(kTerminateGraceMs); }

    // Ends the process: SIGTERM, SIGKILL after graceMs; reaps it.
    bool end(int graceMs)
    {
        std::lock_guard lock(m_mutex);
        update(false);
        if (m_ended)
            return false;
        bool sent;
        if (m_fd >= 0) {
            sent = endByPidfd(m_fd, graceMs);
        } else {
            // Without a pidfd the id is still safe: the child is ours and not reaped yet.
            sent = ::kill(m_pid, SIGTERM) == 0;
            if (sent) {
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
                while (update(false), !m_ended && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                if (!m_ended)
                    ::kill(m_pid, SIGKILL);
            }
        }
        if (sent)
            update(true);
        return sent;
    }

private:
    // Looks at the process's state and reaps it once it has ended; block waits for the end.
    void update(bool block)
    {
        if (m_ended)
            return;
        siginfo_t info{};
        const int flags = WEXITED | (block ? 0 : WNOHANG);
        int r;
        do {
            r = m_fd >= 0 ? ::waitid(P_PIDFD, id_t(m_fd), &info, flags) : ::waitid(P_PID, id_t(m_pid), &info, flags);
        } while (r < 0 && errno == EINTR);
        if (r == 0) {
            if (info.si_pid != 0) {
                m_ended = true;
                m_exitCode = exitCodeOf(info);
            }
            return;
        }
        // Reaped elsewhere (SIGCHLD ignored, for one): the pidfd still tells whether it ended.
        if (errno == ECHILD && (m_fd < 0 || waitForEnd(m_fd, block ? -1 : 0))) {
            m_ended = true;
            m_exitCode = -1;
        }
    }

    const pid_t m_pid;
    const int m_fd;
    bool m_ended = false;
    int m_exitCode = -1;
    std::mutex m_mutex;
};

bool isExecutableFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

bool hasFolder(const QString& program)
{
    return program.contains(QLatin1Char('/')) || program.contains(QLatin1Char('\\')) ||
           (program.size() >= 2 && program.at(1) == QLatin1Char(':'));
}

QString withoutExe(const QString& program)
{
    if (program.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive) ||
        program.endsWith(QLatin1String(".com"), Qt::CaseInsensitive))
        return program.chopped(4);
    return QString();
}

// The file that a program name of a command line stands for, found as Windows would: a path
// as given (in Windows form, names without regard to case); a bare name in the program's own
// folder, then the current folder, then the PATH. Windows program names end in ".exe", Linux
// ones have no extension: a missing "X.exe" is looked for as "X" as well. Empty when not found.
QString findProgram(const QString& program)
{
    QStringList names{program};
    if (const QString bare = withoutExe(program); !bare.isEmpty())
        names.append(bare);
    for (const QString& name : names) {
        if (hasFolder(name)) {
            const QString p = resolvePath(name);
            if (QFileInfo(p).isFile())
                return p;
            continue;
        }
        for (const QString& dir : {programDir(), QDir::currentPath()}) {
            const QString p = resolvePath(dir + QLatin1Char('/') + name);
            if (QFileInfo(p).isFile())
                return p;
        }
        const QString p = QStandardPaths::findExecutable(name);
        if (!p.isEmpty())
            return p;
    }
    return QString();
}

// Starts program with args in workingDir. A file that exists but is not executable (a script
// written without the x bit, a batch file) is run by /bin/sh, as cmd.exe runs a batch file.
ProcessHandlePtr spawnProcess(const QString& program, const QStringList& args, const QString& workingDir,
                              QString* error)
{
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return ProcessHandlePtr();
    };
    if (program.isEmpty())
        return fail(QStringLiteral("No program given"));
    // Absolute, since the working folder is entered before the program is loaded; a relative
    // program path means the current folder, as on Windows.
    const QString found = findProgram(program);
    if (found.isEmpty())
        return fail(QStringLiteral("File not found: %1").arg(program));
    const QString file = QFileInfo(found).absoluteFilePath();

    QList<QByteArray> argv;
    if (!isExecutableFile(file))
        argv.append(QByteArrayLiteral("/bin/sh"));
    argv.append(QFile::encodeName(file));
    for (const QString& a : args)
        argv.append(a.toLocal8Bit());
    std::vector<char*> argp;
    for (QByteArray& a : argv)
        argp.push_back(a.data());
    argp.push_back(nullptr);

    QByteArray dir;
    if (!workingDir.isEmpty()) {
        const QString native = resolvePath(workingDir);
        if (!QFileInfo(native).isDir())
            return fail(QStringLiteral("Path not found: %1").arg(workingDir));
        dir = QFile::encodeName(native);
    }

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    if (!dir.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, dir.constData());
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, argp.front(), &actions, &attr, argp.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0)
        return fail(QStringLiteral("%1: %2").arg(program, QString::fromLocal8Bit(std::strerror(rc))));

    // The child is not reaped before this, so the id still names it.
    const int fd = pidfdOpen(pid);
    auto child = std::make_shared<ChildProcess>(pid, fd);
    std::lock_guard lock(registryMutex());
    registry()[pid] = child;
    return child;
}

ProcessHandlePtr startCommandLine(const QString& commandLine, const QString& workingDir, QString* error)
{
    QStringList args = QProcess::splitCommand(commandLine);
    if (args.isEmpty()) {
        if (error)
            *error = QStringLiteral("No program given");
        return nullptr;
    }
    const QString program = args.takeFirst();
    return spawnProcess(program, args, workingDir, error);
}

std::shared_ptr<ChildProcess> ownChild(qint64 pid)
{
    std::lock_guard lock(registryMutex());
    auto it = registry().find(pid_t(pid));
    return it == registry().end() ? nullptr : it->second.lock();
}

bool isZombie(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray s = stat.readAll();
    const qsizetype paren = s.lastIndexOf(')');
    return paren >= 0 && paren + 2 < s.size() && s.at(paren + 2) == 'Z';
}

// Ends any process by id (the platform cannot hand the exit code to it on Linux: the process
// ends by SIGTERM, or SIGKILL after the grace time). Our own children go through their handle.
bool killById(qint64 pid)
{
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false; // 0 and negative ids name process groups, never one process
    if (auto child = ownChild(pid))
        return child->end(kTerminateGraceMs);
    const int fd = pidfdOpen(pid_t(pid));
    if (fd < 0)
        return false;
    const bool ended = !isZombie(pid_t(pid)) && endByPidfd(fd, kTerminateGraceMs);
    ::close(fd);
    return ended;
}

// ---------------------------------------------------------------------------------------------

QApplication* guiApp()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance());
}

MsgIcon iconOf(int buttons, MsgIcon icon)
{
    if (icon != MsgIcon::None)
        return icon;
    switch (buttons & 0x70) { // the platform's icon bits inside the buttons value
    case 16: return MsgIcon::Critical;
    case 32: return MsgIcon::Question;
    case 48: return MsgIcon::Exclamation;
    case 64: return MsgIcon::Information;
    default: return MsgIcon::None;
    }
}

// The results of a box's buttons, left to right, as the platform's buttons value gives them.
QList<int> resultsOf(int buttons)
{
    switch (buttons & 7) {
    case vbOKCancel: return {vbOK, vbCancel};
    case vbAbortRetryIgnore: return {vbAbort, vbRetry, vbIgnore};
    case vbYesNoCancel: return {vbYes, vbNo, vbCancel};
    case vbYesNo: return {vbYes, vbNo};
    case vbRetryCancel: return {vbRetry, vbCancel};
    default: return {vbOK};
    }
}

// The answer when the box is closed without a button: Cancel, else No, else the only OK.
// The result of the box's preset button (the platform's default-button bits of the buttons value).
int presetResult(int buttons)
{
    const QList<int> results = resultsOf(buttons);
    const int index = (buttons >> 8) & 3;
    return results.at(index < int(results.size()) ? index : 0);
}

int closedResult(const QList<int>& results)
{
    if (results.contains(vbCancel))
        return vbCancel;
    if (results.contains(vbNo))
        return vbNo;
    return results.size() == 1 ? results.front() : vbCancel;
}

// The button texts of a Traditional Chinese Windows.
QString buttonText(int result)
{
    switch (result) {
    case vbOK: return QStringLiteral("確定");
    case vbCancel: return QStringLiteral("取消");
    case vbAbort: return QStringLiteral("中止(&A)");
    case vbRetry: return QStringLiteral("重試(&R)");
    case vbIgnore: return QStringLiteral("略過(&I)");
    case vbYes: return QStringLiteral("是(&Y)");
    case vbNo: return QStringLiteral("否(&N)");
    }
    return QString();
}

QMessageBox::StandardButton standardButton(int result)
{
    switch (result) {
    case vbOK: return QMessageBox::Ok;
    case vbCancel: return QMessageBox::Cancel;
    case vbAbort: return QMessageBox::Abort;
    case vbRetry: return QMessageBox::Retry;
    case vbIgnore: return QMessageBox::Ignore;
    case vbYes: return QMessageBox::Yes;
    case vbNo: return QMessageBox::No;
    }
    return QMessageBox::NoButton;
}

QWidget* dialogParent()
{
    if (QWidget* w = QApplication::activeModalWidget())
        return w;
    return QApplication::activeWindow();
}

class QtSystemServices final : public SystemServices
{
public:
    QString computerName() override
    {
        // Windows gives the short name in upper case.
        QString host = QSysInfo::machineHostName();
        const qsizetype dot = host.indexOf(QLatin1Char('.'));
        if (dot >= 0)
            host.truncate(dot);
        return host.toUpper();
    }

    QString userName() override
    {
        if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name && *pw->pw_name)
            return QString::fromLocal8Bit(pw->pw_name);
        for (const char* var : {"USER", "LOGNAME", "USERNAME"}) {
            const QString v = qEnvironmentVariable(var);
            if (!v.isEmpty())
                return v;
        }
        return QString();
    }

    void beep() override
    {
        if (guiApp())
            QApplication::beep();
    }

    int messageBox(const QString& text, int buttons, MsgIcon icon, const QString& title) override
    {
        const QList<int> results = resultsOf(buttons);
        int defaultIndex = (buttons >> 8) & 3; // the platform's default-button bits
        if (defaultIndex >= int(results.size()))
            defaultIndex = 0;
        if (!guiApp())
            return results.at(defaultIndex);
        QMessageBox box(dialogParent());
        box.setWindowTitle(title);
        box.setText(text);
        switch (iconOf(buttons, icon)) {
        case MsgIcon::Critical: box.setIcon(QMessageBox::Critical); break;
        case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
        case MsgIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
        case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
        case MsgIcon::None: break;
        }
        QList<QAbstractButton*> made;
        for (int r : results) {
            QPushButton* b = box.addButton(standardButton(r));
            b->setText(buttonText(r));
            made.append(b);
        }
        box.setDefaultButton(qobject_cast<QPushButton*>(made.at(defaultIndex)));
        if (results.contains(vbCancel))
            box.setEscapeButton(made.at(results.indexOf(vbCancel)));
        else if (results.size() == 1)
            box.setEscapeButton(made.front());
        box.exec();
        const qsizetype i = made.indexOf(box.clickedButton());
        return i >= 0 ? results.at(i) : closedResult(results);
    }

    bool inputText(const QString& prompt, const QString& title, const QString& defaultText, QString* text,
                   InputEcho echo) override
    {
        if (text)
            text->clear();
        if (!guiApp())
            return false;
        QInputDialog dialog(dialogParent());
        dialog.setWindowTitle(title);
        dialog.setLabelText(prompt);
        dialog.setTextValue(defaultText);
        if (echo == InputEcho::Password) {
            dialog.setTextEchoMode(QLineEdit::Password);
            // No input method composes a password in view.
            if (auto* edit = dialog.findChild<QLineEdit*>())
                edit->setAttribute(Qt::WA_InputMethodEnabled, false);
        }
        dialog.setOkButtonText(buttonText(vbOK));
        dialog.setCancelButtonText(buttonText(vbCancel));
        if (dialog.exec() != QDialog::Accepted)
            return false;
        if (text)
            *text = dialog.textValue();
        return true;
    }

    // The pointer is a state, as the screen's mouse pointer is: busy twice and normal once
    // gives the normal pointer.
    void setBusyPointer(bool busy) override
    {
        if (!guiApp() || busy == m_busy)
            return;
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
        m_busy = busy;
    }

    void resetPointer() override
    {
        if (!guiApp())
            return;
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        m_busy = false;
    }

    bool isBusyPointer() override
    {
        if (!guiApp())
            return false;
        const QCursor* c = QApplication::overrideCursor();
        return c && c->shape() == Qt::WaitCursor;
    }

    void processEvents() override
    {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
    }

    void pause(int milliseconds) override
    {
        if (milliseconds > 0)
            QThread::msleep(static_cast<unsigned long>(milliseconds));
    }

    // The window style has no counterpart for a Linux program and is not used.
    ProcessHandlePtr startProcess(const QString& commandLine, const QString& workingDir, int /*windowStyle*/,
                                  QString* error) override
    {
        return startCommandLine(commandLine, workingDir, error);
    }

    bool killProcessId(qint64 pid, int /*exitCode*/) override { return killById(pid); }

    // The shell's results: above 32 when opened; 2 file not found, 3 path not found,
    // 5 access denied, 31 no program associated.
    int shellOpen(const QString& path, const QString& params, const QString& workingDir, int /*showCmd*/) override
    {
        static const QRegularExpression urlScheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
        if (path.trimmed().isEmpty())
            return 2;
        if (urlScheme.match(path).hasMatch())
            return QDesktopServices::openUrl(QUrl(path)) ? 42 : 31;
        const QString native = resolvePath(path);
        const QFileInfo info(native);
        if (!info.exists())
            return QFileInfo(info.absolutePath()).isDir() ? 2 : 3;
        if (isExecutableFile(native)) {
            QString error;
            const QString dir = workingDir.isEmpty() ? info.absolutePath() : workingDir;
            // The handle is dropped: the program runs on and is reaped when it ends.
            return spawnProcess(native, QProcess::splitCommand(params), dir, &error) ? 42 : 5;
        }
        return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath())) ? 42 : 31;
    }

    // Forcing ignores the inhibitors (programs that asked to delay a shutdown).
    void shutdown(bool reboot, bool force) override
    {
        QStringList args{reboot ? QStringLiteral("reboot") : QStringLiteral("poweroff")};
        if (force)
            args.append(QStringLiteral("-i"));
        QProcess::startDetached(QStringLiteral("systemctl"), args);
    }

    // Only file-system folders exist here, so the flags change nothing.
    QString browseFolder(QWidget* owner, const QString& title, int /*flags*/) override
    {
        if (!guiApp())
            return QString();
        const QString dir = QFileDialog::getExistingDirectory(owner ? owner : dialogParent(), title, QString(),
                                                              QFileDialog::ShowDirsOnly);
        return dir.isEmpty() ? QString() : QDir::toNativeSeparators(dir);
    }

private:
    bool m_busy = false;
};

QtSystemServices& qtServices()
{
    static QtSystemServices services;
    return services;
}

std::atomic<SystemServices*> g_installed{nullptr};

// A process that a recorder did not run: it has already ended with the given code.
class EndedProcess final : public ProcessHandle
{
public:
    EndedProcess(qint64 pid, int code) : m_pid(pid), m_code(code) {}
    qint64 pid() const override { return m_pid; }
    bool isRunning() override { return false; }
    int exitCode() override { return m_code; }
    bool terminate() override { return false; }

private:
    qint64 m_pid;
    int m_code;
};

} // namespace

QString SystemServices::inputBox(const QString& prompt, const QString& title, const QString& defaultText)
{
    QString text;
    inputText(prompt, title, defaultText, &text, InputEcho::Normal);
    return text;
}

SystemServices& sys()
{
    SystemServices* s = g_installed.load();
    return s ? *s : qtServices();
}

void setSystemServices(SystemServices* services)
{
    g_installed.store(services);
}

// ---------------------------------------------------------------------------------------------

int RecordingSystemServices::messageBox(const QString& text, int buttons, MsgIcon icon, const QString& title)
{
    boxes.append(Box{text, buttons, icon, title});
    if (!boxAnswers.isEmpty())
        return boxAnswers.takeFirst();
    return presetResult(buttons);
}

bool RecordingSystemServices::inputText(const QString& prompt, const QString& title, const QString& defaultText,
                                        QString* text, InputEcho echo)
{
    inputPrompts.append(prompt);
    inputs.append(Input{prompt, title, defaultText, echo});
    const QString answer = inputAnswers.isEmpty() ? kCancel : inputAnswers.takeFirst();
    if (text)
        *text = answer.isNull() ? QString() : answer;
    return !answer.isNull();
}

void RecordingSystemServices::processEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

void RecordingSystemServices::pause(int milliseconds)
{
    pauses.append(milliseconds);
    if (onPause)
        onPause(milliseconds);
}

ProcessHandlePtr RecordingSystemServices::startProcess(const QString& commandLine, const QString& workingDir,
                                                       int /*windowStyle*/, QString* error)
{
    started.append(commandLine);
    ProcessHandlePtr handle;
    if (realProcesses)
        handle = startCommandLine(commandLine, workingDir, error);
    else
        handle = std::make_shared<EndedProcess>(1000000 + qint64(processes.size()), fakeExitCode);
    if (handle)
        processes.append(handle);
    return handle;
}

bool RecordingSystemServices::killProcessId(qint64 pid, int /*exitCode*/)
{
    killed.append(pid);
    for (const ProcessHandlePtr& p : processes) {
        if (p->pid() == pid && realProcesses)
            return p->terminate();
    }
    return killResult;
}

QString RecordingSystemServices::browseFolder(QWidget* owner, const QString& title, int flags)
{
    folderBrowses.append(FolderBrowse{owner, title, flags});
    if (!folderAnswers.isEmpty())
        return folderAnswers.takeFirst();
    return QString();
}

int RecordingSystemServices::shellOpen(const QString& path, const QString& /*params*/,
                                       const QString& /*workingDir*/, int /*showCmd*/)
{
    opened.append(path);
    return shellResult;
}

} // namespace zel
