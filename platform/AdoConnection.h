#pragma once
// Database connections and result sets in ADO's terms, over Qt SQL.
//
// A connection is opened from the ADO connection string that the system builds and stores:
//  - "DRIVER={PostgreSQL Unicode};SERVER=..;PORT=..;DATABASE=..;UID=..;PWD=.." opens PostgreSQL
//    (QPSQL) and reports the provider "MSDASQL"; a port after a colon in SERVER ("127.0.0.1:5442")
//    is taken over PORT (see splitPgServer);
//  - "Provider=SQLOLEDB;Data Source=..;Initial Catalog=..;User ID=..;Password=.." opens SQL Server
//    through QODBC and FreeTDS and reports "SQLOLEDB";
//  - "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=<file>" opens the SQLite file that stands in for
//    the Access database and reports "Microsoft.Jet.OLEDB.4.0" (the file must exist, unless the
//    caller asks for it to be created);
//  - "Provider=MSDAORA;..." fails with a clear error (no Oracle client here).
// Driver and provider names match without regard to case, with a version suffix allowed.
// Every failure throws zel::DbError with the database's message (never a password).
//
// On the SQLite stand-in for Jet, statements are first rewritten as platform/JetSql.h says
// ("#2024/01/05#" literals, "@@IDENTITY"), and columns declared without a type (expressions)
// take their type from their values: a column whose texts all read as dates comes back as
// dates, as Jet gives them for Max(FileDate) and the like.
#include "platform/Error.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QHash>
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>
#include <vector>

class QSqlQuery;
struct pg_conn;
struct sqlite3;

namespace zel {

// ADO data type codes, with ADO's names.
enum AdoType {
    adEmpty = 0, adSmallInt = 2, adInteger = 3, adSingle = 4, adDouble = 5, adCurrency = 6, adDate = 7,
    adBSTR = 8, adBoolean = 11, adDecimal = 14, adTinyInt = 16, adUnsignedTinyInt = 17,
    adUnsignedSmallInt = 18, adUnsignedInt = 19, adBigInt = 20, adUnsignedBigInt = 21, adGUID = 72,
    adBinary = 128, adChar = 129, adWChar = 130, adNumeric = 131, adDBDate = 133, adDBTime = 134,
    adDBTimeStamp = 135, adVarChar = 200, adLongVarChar = 201, adVarWChar = 202, adLongVarWChar = 203,
    adVarBinary = 204, adLongVarBinary = 205
};

// A PostgreSQL server name as a site types and stores it: the host, and the port when the name
// carries one after a colon ("127.0.0.1:5442", "dbhost:5442", "[::1]:5442"). A name without a
// colon, a socket folder ("/run/postgresql") and a bare IPv6 address ("::1") carry no port, so
// the port text is empty. The port text is not checked here (the connection refuses a bad one).
struct PgServerName
{
    QString host;
    QString port;
};
PgServerName splitPgServer(const QString& server);

// Which database engine stands behind a connection.
enum class DbKind { None, PostgreSQL, SQLite, SqlServer };

class Connection;
class RecordsetStream;

// One column of a result set: name, ADO type from the column's declared type, and the value of
// the current row.
struct FieldInfo
{
    QString name;
    int type = adVarWChar;
    int definedSize = 0;
};

// A result set, read whole when opened (a client-side cursor): forward and back, counted.
class Recordset
{
public:
    Recordset(QVector<FieldInfo> fields, QVector<QVector<QVariant>> rows);

    bool EOF_() const { return m_pos >= m_rows.size(); }
    bool BOF() const { return m_pos < 0 || m_rows.isEmpty(); }
    void MoveNext() { if (m_pos < m_rows.size()) ++m_pos; }
    void MovePrevious() { if (m_pos >= 0) --m_pos; }
    void MoveFirst() { m_pos = 0; }
    void MoveLast() { m_pos = m_rows.isEmpty() ? 0 : m_rows.size() - 1; }
    int AbsolutePosition() const { return m_pos; }  // 0-based here
    void setAbsolutePosition(int pos) { m_pos = pos; }
    int RecordCount() const { return m_rows.size(); }
    int FieldCount() const { return m_fields.size(); }
    const FieldInfo& fieldInfo(int index) const { return m_fields.at(index); }
    // Index of a field by name without regard to case; -1 when missing.
    int fieldIndex(const QString& name) const;
    // The value of the current row. Null for SQL NULL. Dates come as QDateTime (QDate for date-only
    // columns), integers as qlonglong, floating and exact numbers as double, texts as QString.
    // Throws DbError when there is no current row or no such field.
    QVariant value(int index) const;
    // By name; throws DbError when the field is missing or there is no current row.
    QVariant value(const QString& name) const;
    QVariant operator[](const QString& name) const { return value(name); }
    // The exact decimal text of a numeric value as the database holds it ("106.050" for a
    // numeric(10,3)); the text of any other value. Empty for null.
    QString exactText(int index) const;
    void Close() { m_rows.clear(); m_pos = 0; }
    const QVector<QVector<QVariant>>& rows() const { return m_rows; }

private:
    friend class Connection;
    QVector<FieldInfo> m_fields;
    QVector<QVector<QVariant>> m_rows;
    // Per field, the exact text of every row's value (numeric fields only; empty otherwise).
    QVector<QVector<QString>> m_exact;
    int m_pos = 0;
};
using RecordsetPtr = std::unique_ptr<Recordset>;

// The ADO data type that Recordset::fieldInfo reports for a PostgreSQL column of the type with
// that OID (for a domain, the OID of its base type).
int pgAdoType(int oid);

class Connection
{
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void setConnectionString(const QString& cs) { m_connStr = cs; }
    const QString& ConnectionString() const { return m_connStr; }
    void setConnectionTimeout(int seconds) { m_connTimeout = seconds; }
    int ConnectionTimeout() const { return m_connTimeout; }
    // Statement time limit in seconds; 0 means none. PostgreSQL: the session's statement_timeout,
    // set at Open and whenever it changes on an open connection. SQLite: a statement still running
    // then is interrupted. SQL Server through QODBC: not applied (Qt offers no statement time-out).
    void setCommandTimeout(int seconds);
    int CommandTimeout() const { return m_cmdTimeout; }
    // Jet connections open an existing database file only, as Jet does: a missing file fails
    // the Open and no file appears. A caller that makes a new database asks for the file to be
    // created (an empty database) before Open.
    void setCreateJetFile(bool create) { m_createJetFile = create; }
    bool createJetFile() const { return m_createJetFile; }

    // Opens the connection named by the connection string. Throws DbError.
    void Open();
    void Close();
    bool isOpen() const;
    // True when a connection that was opened (and not closed) can no longer reach its server
    // (PostgreSQL: libpq found the connection broken, for instance after a server restart; the
    // connection then reads as not open and every statement on it fails). Always false on SQLite.
    bool connectionLost();
    // The ADO provider name: "MSDASQL", "SQLOLEDB", "Microsoft.Jet.OLEDB.4.0"; empty before Open.
    QString Provider() const;
    DbKind kind() const { return m_kind; }

    // Runs a statement; *recordsAffected receives the rows it changed (0 for statements that
    // change no rows, -1 for a query). On SQLite a script of several statements runs one by one
    // (the count is the last statement's). Throws DbError.
    void Execute(const QString& sql, qint64* recordsAffected = nullptr);
    // Runs a query and reads its whole result. Throws DbError.
    RecordsetPtr OpenRecordset(const QString& sql);
    // Runs a query whose result is read a batch of at most batchRows rows at a time (see
    // RecordsetStream), for results too large to hold whole. Throws DbError.
    std::unique_ptr<RecordsetStream> OpenRecordsetStream(const QString& sql, int batchRows);
    // Runs a statement with positional "?" parameters bound in order. Throws DbError. Date-times
    // are bound as their wall-clock text (SQLite: 'YYYY/MM/DD hh:mm:ss', as the system writes
    // dates), so no time-zone conversion moves them.
    RecordsetPtr OpenRecordset(const QString& sql, const QVariantList& params);
    void Execute(const QString& sql, const QVariantList& params, qint64* recordsAffected = nullptr);

    // Transactions. Depth counts BeginTrans calls not yet committed or rolled back. They do not
    // nest: BeginTrans inside one throws (use savepoints), and CommitTrans or RollbackTrans
    // without one throws. On PostgreSQL a failed statement aborts the transaction; committing it
    // then throws and ends it.
    void BeginTrans();
    // BeginTrans() on two connections, with one wait for both servers when both are PostgreSQL
    // (both requests sent, then both answers read); else one after the other.
    static void BeginTransBoth(Connection& first, Connection& second);
    void CommitTrans();
    void RollbackTrans();
    int transactionDepth() const { return m_transDepth; }
    // Savepoints inside an open transaction (names are the caller's constants: plain names of
    // letters, digits and "_", or DbError).
    void Savepoint(const QString& name);
    void ReleaseSavepoint(const QString& name);
    void RollbackToSavepoint(const QString& name);
    // Undoes what ran since the savepoint and drops it; false when that cannot be done (no such
    // savepoint, or the connection failed). Throws nothing: for the failure paths.
    bool backToSavepoint(const QString& name) noexcept;

    // True when the table exists on this connection (from the catalogue, never a failing query).
    bool tableExists(const QString& table);
    // Column names of a table as the catalogue gives them (empty when no such table).
    QStringList tableColumns(const QString& table);
    // The columns of the table's primary key, in key order, as the catalogue spells them (empty
    // when the table has none or does not exist).
    QStringList primaryKey(const QString& table);

    // PostgreSQL requests of one or more statements, for work on two connections side by side:
    // sendScript() sends one without waiting, takeScriptRows() waits for its outcome: the rows of
    // the queries in it, each as texts (NULL as a null text), or the first failure as a DbError.
    // Nothing else may use the connection in between. scriptRows() does both. DbError unless
    // the connection is an open PostgreSQL one.
    void sendScript(const QString& sql);
    QVector<QStringList> takeScriptRows();
    QVector<QStringList> scriptRows(const QString& sql);

    // PostgreSQL: queries sent to the server one after the other without waiting for each
    // (libpq's pipeline mode), then their outcomes read in order. A query is one statement; with
    // `prepared` it is prepared on this connection the first time its text is sent and reused
    // while the connection stays open, and run with `params` bound to $1, $2 ... (a null text
    // binds NULL). Each result comes as OpenRecordset gives it (the same columns, types and
    // values; a statement without rows gives an empty one). The first query that fails carries
    // the database's message, and the queries after it are not run; the work goes on in one
    // implicit transaction when none is open, and an open one is left aborted after a failure
    // (the caller rolls back to its savepoint). DbError when the connection is no open
    // PostgreSQL one or the pipeline itself fails.
    struct PipelineQuery
    {
        QString sql;
        QStringList params;
        bool prepared = false;
    };
    struct PipelineResult
    {
        bool ran = false;   // the server ran it, well or not
        RecordsetPtr rows;  // its result when it ran well
        QString error;      // the database's message when it failed
    };
    std::vector<PipelineResult> runPipeline(const QVector<PipelineQuery>& queries);
    // The same a query at a time, for a caller that makes its queries while the server runs the
    // ones sent before: beginPipeline(), sendPipelined() for each (it goes to the server at
    // once), endPipeline() for the outcomes in order. Nothing else may use the connection in
    // between; endPipeline() must follow whatever happens (it reads everything, and throws
    // DbError as runPipeline does).
    void beginPipeline();
    void sendPipelined(const PipelineQuery& query);
    std::vector<PipelineResult> endPipeline();

    // Closes every connection of the program that is still open. A program calls it on its
    // way out, on every path (the end of main, std::exit), while Qt SQL's own state still
    // exists: a connection closed later, when the holders of the last copies go in the static
    // destructors, would touch that state after it is gone. A closed connection holds nothing of
    // Qt SQL, so its holders may go in any order afterwards.
    static void closeAll();

    // The underlying handles, for bulk work.
    QSqlDatabase& database() { return m_db; }
    pg_conn* pgHandle();      // nullptr unless PostgreSQL
    sqlite3* sqliteHandle();  // nullptr unless SQLite

    // Parsed attributes of an ADO connection string ("Data Source", "UID", ...), keys in upper case.
    static QMap<QString, QString> parseConnectionString(const QString& cs);
    // The connection string with the values of its password attributes (PWD, Password,
    // Jet OLEDB:Database Password) left out: the only form ever shown or logged.
    static QString maskPasswords(const QString& cs);
    // The ODBC connection string (FreeTDS) that a "Provider=SQLOLEDB" connection string opens.
    // Data Source may be "host", "host,port" or "host\instance". Throws DbError on a bad port.
    static QString odbcConnectionString(const QString& adoConnStr);

private:
    void openPostgres(const QMap<QString, QString>& attrs);
    void openSqlServer();
    void openJet(const QMap<QString, QString>& attrs, const QString& provider);
    void addQtDatabase(const QString& driver);
    [[noreturn]] void failOpen(const QString& password);
    void dropQtDatabase();
    void requireOpen() const;
    void execSession(const QString& sql);
    void applyCommandTimeout();
    bool serverInTransaction();
    QSqlQuery runStatement(const QString& sql, const QVariantList* params);
    qint64 runCounted(const QString& sql, const QVariantList* params);
    RecordsetPtr readRecordset(const QString& sql, const QVariantList* params);
    // The next rows of an executed query, at most maxRows (all when negative), as a result set.
    RecordsetPtr takeRows(QSqlQuery& q, int maxRows);
    // The result set of rows as the driver gave them: each value converted by its column's
    // type (an untyped column's type taken from its values first), numbers with their exact text.
    static RecordsetPtr convertedRows(QVector<FieldInfo> fields, QVector<QVector<QVariant>> rows,
                                      const QVector<bool>& untyped);
    friend class RecordsetStream;

    QString m_connStr;
    QString m_provider;
    QString m_qtName;
    QSqlDatabase m_db;
    DbKind m_kind = DbKind::None;
    int m_connTimeout = 15;
    int m_cmdTimeout = 0;
    bool m_createJetFile = false;
    int m_transDepth = 0;
    // The statement time-out was set inside the open transaction: a rollback undoes it on the
    // server, so it is set again then.
    bool m_timeoutSetInTrans = false;
    // The statements prepared by runPipeline on the current session: text -> name.
    QHash<QString, QString> m_prepared;
    pg_conn* m_preparedOn = nullptr;
    int m_preparedCount = 0;
    // The pipeline being sent: what each awaited result answers (the query's index, or -1 for a
    // preparation with the name it makes), the queries, and the first failure to send.
    struct PipelineAwaited
    {
        int query;
        QString prepares;
    };
    bool m_inPipeline = false;
    QVector<PipelineAwaited> m_pipeAwaited;
    QVector<PipelineQuery> m_pipeQueries;
    QString m_pipeSendError;
    // When the running statement must end (SQLite checks it while it works).
    QDeadlineTimer m_deadline{QDeadlineTimer::Forever};
};
using ConnectionPtr = std::shared_ptr<Connection>;

// A query read a batch at a time: on PostgreSQL through a cursor, inside the connection's
// transaction or, when none is open, inside one of the stream's own that ends with it; elsewhere
// through a forward-only statement that stays open while the stream lives (on SQL Server nothing
// else may use the connection meanwhile). Each batch is a result set of its own with the
// query's columns; on SQLite a column without a declared type takes its type from the values of
// its batch.
class RecordsetStream
{
public:
    ~RecordsetStream();
    RecordsetStream(const RecordsetStream&) = delete;
    RecordsetStream& operator=(const RecordsetStream&) = delete;
    // The next rows, null once every row has been read (or after close()). Throws DbError.
    RecordsetPtr next();
    // Ends the reading: the cursor closed, the stream's own transaction ended. Throws DbError
    // (the stream is closed all the same).
    void close();

private:
    friend class Connection;
    RecordsetStream(Connection& cnn, int batchRows);
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace zel
