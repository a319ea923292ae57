// The server object and the backup and restore statements behind it.
#include "platform/SqlDmo.h"

#include "platform/AdoConnection.h"
#include "platform/Error.h"

namespace zel::dmo {

namespace {

// The runner of the programs: one connection of the system on the server's master database.
class ConnectionRunner : public StatementRunner
{
public:
    // The old connection is closed first and the new one is stored only after Open returns, so a
    // failed sign-in leaves m_cnn empty and isOpen false.
    void open(const QString& connectionString) override
    {
        close();
        auto cnn = std::make_unique<Connection>();
        cnn->setConnectionString(connectionString);
        cnn->Open();
        m_cnn = std::move(cnn);
    }
    void close() override
    {
        if (m_cnn)
            m_cnn->Close();
        m_cnn.reset();
    }
    bool isOpen() const override { return m_cnn && m_cnn->isOpen(); }
    void execute(const QString& sql) override
    {
        if (!isOpen())
            throw Error(QStringLiteral("SQLServer: not connected"));
        m_cnn->Execute(sql);
    }

private:
    std::unique_ptr<Connection> m_cnn;
};

// Holds the installed maker in a local static, which is built on first use; while it is empty,
// makeStatementRunner falls back to ConnectionRunner.
std::function<std::unique_ptr<StatementRunner>()>& runnerMaker()
{
    static std::function<std::unique_ptr<StatementRunner>()> maker;
    return maker;
}

// A name that goes into the connection string as an attribute value: no character that could
// end the value or start another attribute.
void requireAttributeValue(const QString& value, const QString& what)
{
    for (const QChar c : value)
        if (c == u';' || c == u'=' || c == u'\'' || c == u'"' || c == u'{' || c == u'}' || c.unicode() < 32)
            throw Error(what + QStringLiteral(" holds a character that is not allowed: ") + value, 5);
}

// A database name written between brackets: letters, digits and "_" only.
QString checkedDatabase(const QString& name)
{
    // The name is put between brackets without escaping, so this check is what keeps a "]" out of
    // the statement. Sales_2 passes; my-db, a name with a space and letters outside ASCII throw.
    if (name.isEmpty())
        throw Error(QStringLiteral("SQLServer: no database name"), 5);
    for (const QChar c : name) {
        const bool plain = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
        if (!plain)
            throw Error(QStringLiteral("SQLServer: not a plain database name: ") + name, 5);
    }
    return name;
}

} // namespace

std::unique_ptr<StatementRunner> makeStatementRunner()
{
    if (runnerMaker())
        return runnerMaker()();
    return std::make_unique<ConnectionRunner>();
}

void setStatementRunnerMaker(std::function<std::unique_ptr<StatementRunner>()> maker)
{
    runnerMaker() = std::move(maker);
}

SQLServer::SQLServer() = default;

SQLServer::~SQLServer()
{
    if (m_runner)
        m_runner->close();
}

QString SQLServer::connectionString(const QString& serverName, const QString& login, const QString& password)
{
    // Trimming comes before the empty test, so a name of blanks alone is refused too.
    const QString server = serverName.trimmed();
    if (server.isEmpty())
        throw Error(QStringLiteral("SQLServer: no server name"), 5);
    requireAttributeValue(server, QStringLiteral("SQLServer: the server name"));
    requireAttributeValue(login, QStringLiteral("SQLServer: the login name"));
    // The password goes in braces, so that any character of it stays inside the value.
    QString pwd = password;
    // Inside the braces only a closing brace could end the value, so it is doubled: ab}c is
    // written as {ab}}c}.
    pwd.replace(QStringLiteral("}"), QStringLiteral("}}"));
    return QStringLiteral("Provider=SQLOLEDB;Data Source=") + server +
           QStringLiteral(";Initial Catalog=master;User ID=") + login + QStringLiteral(";Password={") + pwd +
           QStringLiteral("}");
}

void SQLServer::Connect(const QString& serverName, const QString& login, const QString& password)
{
    // The string is built before the runner is touched, so a refused name leaves an existing
    // sign-in open. The runner is made once and kept for later sign-ins, so a maker installed
    // afterwards does not affect this object.
    const QString cs = connectionString(serverName, login, password);
    if (!m_runner)
        m_runner = makeStatementRunner();
    m_runner->open(cs);
}

void SQLServer::DisConnect()
{
    if (m_runner && m_runner->isOpen())
        m_runner->close();
}

bool SQLServer::isConnected() const
{
    return m_runner && m_runner->isOpen();
}

void SQLServer::execute(const QString& sql)
{
    if (!isConnected())
        throw Error(QStringLiteral("SQLServer: not connected"));
    m_runner->execute(sql);
}

// Doubling the apostrophe keeps the path inside one literal: D:\it's.bak becomes N'D:\it''s.bak'.
// The N prefix keeps characters outside the server's code page.
QString filePathLiteral(const QString& path)
{
    QString text = path;
    text.replace(QStringLiteral("'"), QStringLiteral("''"));
    return QStringLiteral("N'") + text + QStringLiteral("'");
}

QString Backup::statement() const
{
    return QStringLiteral("BACKUP DATABASE [") + checkedDatabase(Database) + QStringLiteral("] TO DISK = ") +
           filePathLiteral(Files) + QStringLiteral(" WITH INIT");
}

// The statement is built before execute runs, so a bad database name is reported even when the
// server is not connected.
void Backup::SQLBackup(SQLServer& server) const
{
    server.execute(statement());
}

// For Database Shop and Files D:\b.bak this gives RESTORE DATABASE [Shop] FROM DISK = N'D:\b.bak'
// WITH REPLACE. REPLACE lets the server overwrite an existing database of that name, even one that
// the backup was not taken from. The sign-in on master matters here, because a database cannot be
// restored while the connection is using it.
QString Restore::statement() const
{
    return QStringLiteral("RESTORE DATABASE [") + checkedDatabase(Database) + QStringLiteral("] FROM DISK = ") +
           filePathLiteral(Files) + QStringLiteral(" WITH REPLACE");
}

void Restore::SQLRestore(SQLServer& server) const
{
    server.execute(statement());
}

} // namespace zel::dmo
