#pragma once
// The setup tool's program start, its settings and its own record writers of the menu registry.
#include "foundation/Record.h"
#include "platform/AdoConnection.h"
#include "stores/bmStoreDB.h"

#include <QProcessEnvironment>
#include <QString>
#include <functional>

namespace zel {

// The tool's program folder, where its scripts and the menu file lie (a native path without a
// trailing "/"). Empty means the folder of the running program; tests point it elsewhere.
inline QString gToolDir;
QString ToolDir();

// The parameter file of ZEL that step 01 writes and from which the installation settings (cipher
// key, PostgreSQL folders) are read.
inline const QString kZELIni = QStringLiteral("D:\\ZEL\\ZEL.ini");

// The predecessor product's database, whose menu registry the old-version transfer exports, and
// its connection text: the Jet provider with the database account password DBAccountPwd.
inline const QString kKavlinMdb = QStringLiteral("D:\\Kavlin\\exe\\kavlin.mdb");
QString KavlinConnString();

// Ends the program at once: the event loop ends as soon as the running handler returns, and
// RunZELUpdate releases the connections. Tests install a hook in place of the real end.
inline std::function<void()> gEndProgramHook;
void EndProgram();

// Program entry: a second instance ends at once (returns false); otherwise the globals of the
// tool are set and the window is shown (true). The caller runs the event loop.
bool sub_Main();

// The whole program once the application object exists: the language of Qt's dialogs, sub_Main
// and the event loop; every connection is released before it returns the exit code (0).
int RunZELUpdate();

// ---- the tool's open-file dialog ------------------------------------------------------------
// The filter of OpenFileDlg, set by the caller right before the call (with gDlgOwner): pairs of
// description and pattern separated by "|", ending with "|" ("Text (*.txt)|*.txt|").
inline QString gDlgFilter;
// The filter text with every "|" replaced by a NUL character.
QString FilterNull(const QString& filter);
// The open-file dialog owned by gDlgOwner with the filter gDlgFilter and no title of its own;
// the chosen file's full path, or an empty text when cancelled.
QString OpenFileDlg();

// ---- settings of the tool (per-user settings, application "ZELUpdate", section "Setup") -----
// DBAccountPwd: the password of the database account QZSA.
// PGSuperUser (default "postgres"), PGSuperHost (default: the local socket), PGSuperPwd (empty:
// none or a password file) and PGTablespaceDir (empty: the scripts' default): how the creation
// scripts reach the PostgreSQL superuser that makes the account, the tablespace and databases.
QString ToolSetting(const QString& key, const QString& defaultValue = QString());
void SaveToolSetting(const QString& key, const QString& value);
QString DBAccountPwd();
void SaveDBAccountPwd(const QString& pwd);

// The environment additions a creation script runs with: the superuser settings, the account's
// password and host (qzsaHost: the database host, with its port after a colon when it is not
// 5432; empty gives 127.0.0.1), the port and the psql program (psqlPath), both in the
// pgCreateZEL.sh names (ZEL_...) and in libpq's (PG...). Without a port in qzsaHost the port of
// PGSuperHost counts, else 5432.
QProcessEnvironment ScriptEnvironment(const QString& qzsaHost, const QString& psqlPath);

// The log page's account of where a script goes: server, port, the account QZSA and, when the
// script works as the superuser, the superuser and the host or socket it signs in through.
QString ScriptTargetText(const QProcessEnvironment& env, bool superuser);

// Runs a script of the tool's program folder (ToolDir) as RunScriptFile does.
long RunToolScript(const QString& scriptName, const QProcessEnvironment& additions,
                   QStringList* errorLines = nullptr);

// ---- the tool's record writers of the menu registry: like the framework's writers, but a
// failure goes to the log-only reporter (ErrorLog) under the writer's name and gives false. ----
namespace upd {
bool ADD_QZ_PROG(Record& rec, const ConnectionPtr& cnn);
bool ADD_QZ_MENUITEM(Record& rec, const ConnectionPtr& cnn);
bool ADD_QZ_RIGHT(Record& rec, const ConnectionPtr& cnn);
} // namespace upd

// The connection template of a system in QZ_APSYS (no password): PostgreSQL by the host IP,
// SQL Server by the host name as typed.
QString SystemConnTemplate(bool postgres, const QString& db, const QString& hostName, const QString& hostIP);

// The headquarters creation script for a PostgreSQL version code and database name.
QString ZELScriptName(const QString& verCode, const QString& dbName);

} // namespace zel
