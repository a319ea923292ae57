#pragma once
// The start of the headquarters program: single copy, parameter file, foundation, main database,
// dialect, self-update, then the main window.
#include <QString>
#include <functional>

namespace zel {

// The program's file name without extension, as the start was given it (empty: the running
// program's own name).
inline QString gProgramName;

// The database password in clear, deciphered from the parameter file.
inline QString gDBPwd;

// How the start ended: the main window is shown, or the program is to end.
enum class StartOutcome { Shown, Ended };

// The program's entry point. False when the program is to end at once; true when the main window
// is shown and the program lives in its event handlers.
bool Main();
// The same for a program named `programName` in the folder `programDir`.
bool Main(const QString& programDir, const QString& programName);

// The whole program once the application object exists: the code page check, the language of
// Qt's dialogs, Main and the event loop. Every connection is released before it returns, and
// EndProgram releases them before it ends the program, so that the program's exit code is its
// own on every way out. Returns the program's exit code.
int RunZEL(const QString& programDir, const QString& programName);

// Steps 1 to 16 of the start for a program named `programName` in the folder `programDir`
// (native path): refuses a second copy, reads the parameter file, connects and self-updates.
// Main runs it with the running program's folder and name. Ended: the program is to end.
StartOutcome StartUp(const QString& programDir, const QString& programName);

// Installs a new program file from the update folder; true when the running program file was
// replaced (the caller then ends the program). The file is addressed by name in the current
// folder; the program folder serves the error text.
bool UpdateQZMENU(const QString& updatePath, const QString& programPath);

// The program's folder: that of the parameter file once the start has set it, else the folder of
// the running program.
QString ProgramFolder();

// Ends the program at once with exit code 0, after releasing every connection and the
// single-copy lock. Tests install a hook in its place (the hook returns and the caller returns
// right after).
void EndProgram();
inline std::function<void()> gEndProgramHook;

// The single-copy guard: true when this process now holds the program's lock in `dir`.
bool acquireSingleInstance(const QString& dir, const QString& programName);
void releaseSingleInstance();

} // namespace zel
