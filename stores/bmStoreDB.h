#pragma once
// The files that create a store database, the test of a store database code, and the runner of
// the creation scripts: used by ZEL's store editor and by the setup tool ZELUpdate.
#include "platform/AdoConnection.h"

#include <QList>
#include <utility>

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace zel {

// A store database code: ASCII letters and digits plus the caller's extra characters ("-" for
// the store editor, whose input pad has it; "_" for the setup tool), at least one character.
bool IsPlainDbCode(const QString& code, const QString& extra);

// True when the code names a database that must not become a store's: a system database
// (postgres, template0, template1, master, model, msdb, tempdb), a headquarters database (ZEL,
// ZEL_2 to ZEL_5, hqDbName), all compared without regard to case, or, with a catalogue
// connection, any database already on that server (PostgreSQL: pg_database, exact name; SQL
// Server: DB_ID; a connection of another kind has no catalogue to ask). Database errors reach
// the caller.
bool StoreDbCodeTaken(const QString& code, const QString& hqDbName, const ConnectionPtr& catalogue);
// The headquarters database named by gCnn's connection string (DATABASE or Initial Catalog);
// empty for a database file or without a connection.
QString HqDatabaseName();
// The refusal of such a code: "資料庫代號" + code + "已存在或為系統資料庫".
QString StoreDbCodeTakenText(const QString& code);

// Inserts a new store into STORE on the connection through ADD_STORE: the store ID as ID and
// name, the database code as CompNo, ListNo one more than the largest in STORE (1 for none), GOAL
// 0 and the other texts empty. False when ADD_STORE failed (it has reported); the look-up's
// database errors reach the caller.
bool AddNewStore(const QString& storeID, const QString& code, ConnectionPtr& cnn);

// genStoreDB.bat for PostgreSQL: psql (psqlPath) as QZSA makes the database by genStoreDB.sql,
// then its tables by genTable.sql; stops at the first failing command with its exit code. psql
// never asks for a password (-w): host, port and password come from the environment of the
// run. LF line ends (sh reads it). Throws zel::Error for a code that is no plain code.
QString PgStoreBatchText(const QString& psqlPath, const QString& code);
// genStoreDB.sql for PostgreSQL: CREATE DATABASE "<code>" owned by QZSA, UTF8, tablespace
// pgdata. It drops nothing. Throws zel::Error for a code that is no plain code.
QString PgStoreSqlText(const QString& code);
// genStoreDB.sql for SQL Server: the lines of the template with every "[DataBaseName]" replaced
// by the code (exact case), each line and the file ending with CR LF. Reads and writes ANSI;
// throws zel::Error (also for a code that is no plain code).
void WriteSqlServerStoreScript(const QString& templatePath, const QString& outPath, const QString& code);

// How the creation of a store database ended.
enum class StoreDbCreation { Created, Failed, NoPostgreSQL, NotMade };
// Creates a store's database on the main connection's kind of server (gDBType) by the creation
// files of the program folder, signed in where ConnetStoreDB opens the store's database:
//  - "MS_SQL": genStoreDB.sql written from the template setVKSQL.sql, then setVKSQL.bat run;
//  - "PG_SQL": genStoreDB.sql and genStoreDB.bat removed, an empty genStoreDB.bat made; without
//    a PostgreSQL installation (getPGdir) NoPostgreSQL; else both files written and the batch run;
//  - any other dialect: NotMade, nothing written or run.
// Failed when the script ended with another code than 0 or there is no store system to sign in
// by; `reason` then holds why (the script's last error lines, passwords masked). File errors
// throw zel::Error, and so does a code that is no plain code.
StoreDbCreation CreateStoreDatabase(const QString& code, QStringList& reason);
// A failure text with its reason lines under it (CR LF between them).
QString WithReasonLines(const QString& text, const QStringList& lines);

// The steps of the store ID change in their order: table and column of the headquarters
// database. po_i comes twice: its second pass catches a row written with the old ID meanwhile.
const QList<std::pair<QString, QString>>& StoreIdSteps();

// The environment additions with which the creation scripts sign in on the server that the
// store connection string names (ConnetStoreDB's string): PostgreSQL: PGHOST, PGPORT (a port
// after a colon in SERVER counts over PORT; 5432 without either) and PGPASSWORD; SQL Server
// (setVKSQL.bat): ZEL_MSSQL_SERVER, ZEL_MSSQL_USER and ZEL_MSSQL_PASSWORD. The password goes
// only into the child's environment, never into a command line or a file.
QProcessEnvironment StoreScriptEnvironment(const QString& storeConnStr);

// Runs the script `scriptName` of `folder` through the system's shell (sh) with ShellWait, with
// that folder as working folder and the environment additions set for the child only (an
// empty value unsets the variable). Returns the exit code (ShellWait's start-failure code when
// it cannot start). With errorLines, the script's error output is caught and given back there
// line by line (its last 12 lines when it is longer), the value of every addition whose name
// holds "PASSWORD" (four characters or more) and what maskSecrets finds replaced by "***".
long RunScriptFile(const QString& folder, const QString& scriptName, const QProcessEnvironment& additions,
                   QStringList* errorLines = nullptr);

} // namespace zel
