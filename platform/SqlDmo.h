#pragma once
// SQL Server's management objects as the backup window uses them: a server object that signs in
// on a server, and the full backup and restore of one database into and from one file on that
// server. The operations reach the server as T-SQL BACKUP and RESTORE statements on the server's
// master database, sent through a statement runner; the programs use one over Connection
// (SQLOLEDB), tests install a recording one.
#include <QString>
#include <functional>
#include <memory>

namespace zel::dmo {

// Where the statements go: an open sign-in on a server's master database.
class StatementRunner
{
public:
    virtual ~StatementRunner() = default;
    // Signs in with the ADO connection string (SQLOLEDB, master). Throws DbError.
    virtual void open(const QString& connectionString) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Runs one statement. Throws DbError.
    virtual void execute(const QString& sql) = 0;
};

// The runner that new server objects get: over Connection unless a test installed a maker of
// its own (an empty maker puts the Connection runner back).
std::unique_ptr<StatementRunner> makeStatementRunner();
void setStatementRunnerMaker(std::function<std::unique_ptr<StatementRunner>()> maker);

class SQLServer
{
public:
    SQLServer();
    ~SQLServer();
    SQLServer(const SQLServer&) = delete;
    SQLServer& operator=(const SQLServer&) = delete;

    // Signs in on the server (a name as "host", "host,port" or "host\instance") with the login
    // and its password. A server or login name holding ";", "=", a quote or a brace, or an empty
    // server name, is refused before anything is sent (zel::Error); a refused sign-in throws
    // DbError. Signing in again while connected opens a new sign-in in place of the old one.
    void Connect(const QString& serverName, const QString& login, const QString& password);
    // Ends the sign-in; nothing happens when none is open.
    void DisConnect();
    bool isConnected() const;
    // Runs a statement on the signed-in server (zel::Error when not connected).
    void execute(const QString& sql);

    // The ADO connection string of a sign-in (the password in it: never show or log it).
    static QString connectionString(const QString& serverName, const QString& login, const QString& password);

private:
    std::unique_ptr<StatementRunner> m_runner;
};

// The T-SQL literal of a file path as the server sees it: one N'' literal, apostrophes doubled.
QString filePathLiteral(const QString& path);

// A full backup of Database into the file Files (replacing what the file held: WITH INIT).
class Backup
{
public:
    QString Database;
    QString Files;
    // The statement that SQLBackup sends.
    QString statement() const;
    // Throws zel::Error for a database name that is no plain name, DbError when the server fails.
    void SQLBackup(SQLServer& server) const;
};

// Database replaced by the backup in the file Files (WITH REPLACE).
class Restore
{
public:
    QString Database;
    QString Files;
    QString statement() const;
    void SQLRestore(SQLServer& server) const;
};

} // namespace zel::dmo
