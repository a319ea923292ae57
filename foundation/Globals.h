#pragma once
// Program-wide globals of both programs (one instance each). Each is described where it is set.
#include "platform/AdoConnection.h"

#include <QString>
#include <QVariant>

namespace zel {

// Paths of the parameter file, the activity log and the error log (empty until InitGlobal).
inline QString gIniFile;
inline QString gLogFile;
inline QString gErrFile;

// Read from the parameter file at start.
inline QString gCustName;
inline QString gCorpName;
inline QString gDateFmt = QStringLiteral("YYYY/MM/DD");
// Empty until InitGlobal reads it ("/" by default); the setup tool never sets it.
inline QString gDateSep;
inline QString gLogoFile;
inline QString gLoginWS;

// The logged-in user (before the login: the user offered in the login window).
inline QString gUserID;
inline QString gUserName;
inline QString gGrpID;
inline QString gUserPWD;

// The program's title: the caption of message boxes and of the main window.
inline QString gAppTitle;

// The folder that AppPath gives in place of the running program's own (a native path without a
// trailing "/"); empty means the running program's folder. Tests point it at a temporary folder.
inline QString gAppPath;

// The main connection, its connection string and the same string without its password.
inline ConnectionPtr gCnn;
inline QString gConnStr;
inline QString gConnStrNoPwd;
inline bool gZELMode = false;

// Connection time-out that ConnectADO gives new connections, in seconds. The setup tool uses 9.
inline int gConnectTimeout = 15;

// The SQL dialect of the connection last given to SetDBType.
inline QString gDBType;
inline QString gNowSQL;
inline QString gLikeChar = QStringLiteral("%");
inline QString gDateQuote = QStringLiteral("'");
inline QString gIdentitySQL;

// Scratch values: the current statement, rows affected, the current message.
inline QString gSQL;
inline qint64 gRecAff = 0;
inline QString gMsg;
// The shared scratch recordset: a look-up that keeps its result here leaves it for whoever
// reads it next.
inline RecordsetPtr gRS;

} // namespace zel

namespace zel {
// The parameter file that holds the installation settings (cipher key, default database
// password, PostgreSQL folders, self-update key): ZEL's own parameter file. Empty means gIniFile;
// the setup tool sets it to the ZEL parameter file that it writes.
inline QString gInstallIni;
} // namespace zel

#include <QPointer>

class QWidget;

namespace zel {
// The folder browser's settings, written by its callers right before BrowseFolder: the owner
// window (null again once that window is gone), the instruction text and the browse flags (used
// as their absolute value; -1, True, gives 1: file-system folders only).
inline QPointer<QWidget> gDlgOwner;
inline QString gDlgTitle;
inline qint16 gDlgFlags = 0;
} // namespace zel
