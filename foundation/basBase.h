#pragma once
// Settings, logs and the error reporter; dates, text, paths, files and processes; program
// self-update. Every procedure here catches its own failures as its description says.
#include "foundation/Globals.h"

#include <QString>
#include <QVariant>

class QLineEdit;
class QTextEdit;
class QPlainTextEdit;

namespace zel {

// ---- settings and logs -------------------------------------------------------------------
void InitGlobal(const QString& iniName = QStringLiteral("QZPARAM.INI"), const QString& dir = QString());
QString ReadINI(const QString& filePath, const QString& section, const QString& key);
void WriteINI(const QString& filePath, const QString& section, const QString& key, const QString& value);
void WriteLog(const QString& text, const QString& logFile = QString());
void WriteTEXT(const QString& text, const QString& filePath);
void TrimLogFile(const QVariant& maxKB = 100);
void TrimErrFile(const QVariant& maxKB = 100);
QString GetPCName();
QString GetWinUser();

// ---- the error reporters -------------------------------------------------------------------
// They read the error being handled (std::current_exception()); with none, number 0 and an
// empty description. They never throw.
void ErrorReport(const QString& procName);
int ErrorBox(const QString& procName);
void ErrorLog(const QString& procName);

// The number and description of the exception being handled: zel::Error gives its own,
// another std::exception -1 and what(), none 0 and an empty text.
struct CurrentError
{
    long number = 0;
    QString description;
};
CurrentError currentError();

// Runs one step of a procedure that goes on after a failure: a failure is reported with
// ErrorReport (report) or ErrorLog (log) under procName, or swallowed (ignore). True when the
// step ran without failure.
enum class OnError { Report, Log, Ignore };
template <typename F> bool runStep(OnError mode, const QString& procName, F&& step)
{
    try {
        step();
        return true;
    } catch (...) {
        if (mode == OnError::Report)
            ErrorReport(procName);
        else if (mode == OnError::Log)
            ErrorLog(procName);
        return false;
    }
}

// ---- dates ---------------------------------------------------------------------------------
// The value as a date: QDate / QDateTime, or a text that reads as a date; invalid otherwise.
QDateTime toDateValue(const QVariant& value);
QString DBDateDisp(const QVariant& dateValue, const QString& fmt = QString());
QString DBDateSave(const QString& dateText);
QString dateAddSep(const QString& text);
QString CWeekDay(const QVariant& dateValue);

// ---- text and paths ------------------------------------------------------------------------
QString StrFixB(const QVariant& text, int width);
QString GetPath(const QString& path);
QString GetFileName(const QString& path);
QString GetFileNameNoExt(const QString& name);
QString AddSep(const QString& text, const QString& sep);
// The program folder in the system's path form (a native path): gAppPath when set, else the
// running program's folder.
QString AppPath();

// ---- files and folders ---------------------------------------------------------------------
bool DirExists(const QString& path);
bool FileExists(const QString& path);
void MakeDirs(const QString& path);  // throws on failure
void TxtLoadFile(const QString& filePath, QLineEdit* box);
void TxtLoadFile(const QString& filePath, QTextEdit* box);
void TxtLoadFile(const QString& filePath, QPlainTextEdit* box);

// ---- programs and waiting ------------------------------------------------------------------
int ShellOpen(const QString& filePath, const QVariant& showCmd = QVariant(), const QString& params = QString());
long ShellWait(const QString& commandLine, const QVariant& windowStyle = QVariant());
void WaitSec(float seconds);

// ---- password cipher -----------------------------------------------------------------------
// The installation's cipher key: PARAM/CipherKey of the parameter file, default RW_HOP.
QString CipherKey();
QString Encrypt(const QString& text, const QString& key);
QString EncodePwd(const QString& password);
QString HexOut(const QString& text);
// The installation's default enciphered database password: PARAM/DefaultDBPWD of the parameter
// file (the enciphered form of the site's database password).
QString DefaultDBPwd();

// Whether the cipher text of a password (Encrypt with the cipher key) can be stored and read
// back exactly. Enciphered passwords are kept byte for byte, blanks and quotes included, but
// some cannot be kept at all: a parameter file holds no line break, a database text no character
// with code 0, and a text that does not decipher back to the password (a character that the code
// page cannot take) is no use anywhere. Callers refuse such a password before they write.
enum class CipherProblem { None, NotReversible, LineBreak, CodeZero };
enum class CipherStore { ParameterFile, Database };
CipherProblem cipherStoreProblem(const QString& password, const QString& cipherText, CipherStore where);

// ---- program self-update -------------------------------------------------------------------
bool UpdateDirFiles(const QString& sourceDir, const QString& targetDir);
void UpdateAP(const QString& updateRoot, const QString& targetRoot = QString());

} // namespace zel

class QColor;
class QWidget;

namespace zel {

// ---- forms and controls --------------------------------------------------------------------
// Positions are the screen's and the form's in twips (15 per pixel); 375 twips stay free at the
// bottom of the screen. Nothing is clamped: a form larger than the screen gets a negative
// position. Errors are ignored.
void FormCenter(QWidget* form);
void FormRightBottom(QWidget* form);

// Edit state of a form's controls, walked in creation order; errors are ignored control by
// control. Text boxes are QLineEdit, QTextEdit and QPlainTextEdit; "locked" is read-only; a tab
// stop is a focus policy that takes Tab; the colours are the palette's Base.
//  - SetEditMode: every control named "txt...": no tab stop: locked, grey; else unlocked, yellow.
//  - UnlockForm: by kind: text boxes as SetEditMode; combo boxes enabled, yellow; option buttons
//    enabled; check boxes as they are.
//  - LockForm: by name: "txt..." locked, grey; "cbo..." disabled, grey; "opt..." and "chk..."
//    disabled.
//  - ClearForm: the text of every "txt..." and "cbo..." control emptied (a combo box that takes
//    no typed text keeps its choice).
// Names are compared on their first three characters, case counting.
void SetEditMode(QWidget* form);
void UnlockForm(QWidget* form);
void LockForm(QWidget* form);
void ClearForm(QWidget* form);
// The colours of the edit state: read-only grey (&H00E0E0E0&) and editable yellow (&H00C0FFFF&).
QColor lockedColor();
QColor editColor();

// Selects the whole text of a text box (QLineEdit, QTextEdit, QPlainTextEdit).
void TxtSelAll(QWidget* box);
// Key codes of the original platform: Enter (13) and Down (40) queue a Tab keystroke for the
// control that has the focus, Up (38) a Shift+Tab; other codes do nothing. The key itself is
// left to the control.
void KeyToTab(int keyCode);
// Flashes the control red twice (about 0.4 s, the window repainting in between), then gives it
// the focus. Errors are ignored.
void FlashCtrl(QWidget* control);

} // namespace zel
