/*
 * Builds a headquarters database and its store databases by running the project's own creation
 * scripts, and takes them down again. For PostgreSQL the constructor first has ensureCluster()
 * prepare the shared account and tablespace, then starts bash and psql as child processes; for
 * SQLite it applies scripts to files in a temporary folder. Both paths set m_ok only after the
 * last database is made, and leave the reason in m_error otherwise. Names go into m_pgCreated
 * before the database is attempted, so the destructor also clears up after a half-finished set-up.
 * Advisory locks on the server keep test programs that run at the same time from disturbing each
 * other.
 */
#include "SiteDb.h"

#include "PgTestDb.h"
#include "platform/AdoConnection.h"
#include "platform/Error.h"
#include "tools/lib/DemoSite.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <libpq-fe.h>
#include <mutex>

namespace zel::test {

namespace {

QAtomicInt counter;

QString pgSuperConninfo(const QString& db)
{
    return PgTestDb::serverConninfo() + QStringLiteral(" dbname='") + db + QStringLiteral("'");
}

// The full path of version 15 comes first; otherwise the psql found through PATH is taken.
QString psqlProgram()
{
    const QString v15 = QStringLiteral("/usr/lib/postgresql/15/bin/psql");
    return QFile::exists(v15) ? v15 : QStringLiteral("psql");
}

// Without the quotes PostgreSQL folds a name to lower case, so ZelT_H_1 would be looked up as
// zelt_h_1. A quote inside the name is doubled.
QString quoteIdent(const QString& name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// A quote inside the text is doubled, so it's becomes 'it''s'.
QString quoteLiteral(const QString& text)
{
    QString q = text;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// For example "ZelT_S1_4711_2_93821": prefix, process id, the counter shared by headquarters and
// store names, and a random number.
QString uniqueName(const QString& prefix)
{
    return QStringLiteral("%1_%2_%3_%4")
        .arg(prefix)
        .arg(QCoreApplication::applicationPid())
        .arg(counter.fetchAndAddRelaxed(1))
        .arg(QRandomGenerator::global()->bounded(1000000));
}

// Signs in as QZSA with the test password; empty text on success.
QString tryQzsaLogin()
{
    // Connects to "postgres" because that database exists before any site database does. The role
    // name keeps its capitals here, as a connection string does not fold case.
    const QString ci = QStringLiteral("host='%1' port='%2' user=QZSA password=%3 dbname=postgres")
                           .arg(PgTestDb::attribute(QStringLiteral("host")),
                                PgTestDb::attribute(QStringLiteral("port")),
                                quoteLiteral(SiteDb::qzsaPassword()));
    PGconn* c = PQconnectdb(ci.toUtf8().constData());
    QString e;
    if (PQstatus(c) != CONNECTION_OK)
        e = QString::fromUtf8(PQerrorMessage(c));
    PQfinish(c);
    return e;
}

} // namespace

// A session-level advisory lock, held on a connection of its own until the object goes.
struct SiteDb::PgLock
{
    // Kept open for the life of the lock; pgExec() could not take it, since it closes its session
    // after each statement.
    PGconn* conn = nullptr;
    explicit PgLock(const QString& key)
    {
        conn = PQconnectdb(pgSuperConninfo(QStringLiteral("postgres")).toUtf8().constData());
        if (PQstatus(conn) != CONNECTION_OK)
            return;
        // Advisory locks are numbered, so hashtext turns the key into an integer. The call waits
        // until the session that holds the same number lets go.
        const QByteArray sql = "SELECT pg_advisory_lock(hashtext(" + quoteLiteral(key).toUtf8() + "))";
        PQclear(PQexec(conn, sql.constData()));
    }
    ~PgLock() { PQfinish(conn); }  // ending the session releases the lock
    bool ok() const { return PQstatus(conn) == CONNECTION_OK; }
};

// Opens and closes a connection per call, so a statement may name any database, and none of these
// sessions is left to hinder a later DROP DATABASE. *firstValue is written only when a row came
// back; otherwise it keeps what the caller put there.
QString SiteDb::pgExec(const QString& db, const QString& sql, QString* firstValue)
{
    PGconn* c = PQconnectdb(pgSuperConninfo(db).toUtf8().constData());
    if (PQstatus(c) != CONNECTION_OK) {
        QString e = QString::fromUtf8(PQerrorMessage(c));
        PQfinish(c);
        return e.isEmpty() ? QStringLiteral("cannot connect") : e;
    }
    PGresult* r = PQexec(c, sql.toUtf8().constData());
    QString e;
    const ExecStatusType st = PQresultStatus(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        e = QString::fromUtf8(PQresultErrorMessage(r));
    else if (firstValue && st == PGRES_TUPLES_OK && PQntuples(r) > 0 && PQnfields(r) > 0)
        *firstValue = QString::fromUtf8(PQgetvalue(r, 0, 0));
    PQclear(r);
    PQfinish(c);
    return e;
}

QString SiteDb::pgScalar(const QString& db, const QString& sql)
{
    QString v;
    pgExec(db, sql, &v);
    return v;
}

QString SiteDb::scriptDir()
{
    return QStringLiteral(ZEL_SOURCE_DIR "/sql");
}

QString SiteDb::qzsaPassword()
{
    // A variable that is set but empty counts as not set.
    const QString own = qEnvironmentVariable("ZEL_TEST_QZSA_PASSWORD");
    if (!own.isEmpty())
        return own;
    const QString super = PgTestDb::attribute(QStringLiteral("password"));
    return super.isEmpty() ? QStringLiteral("zel-test-qzsa") : super;
}

QProcessEnvironment SiteDb::scriptEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString host = PgTestDb::attribute(QStringLiteral("host"));
    const QString port = PgTestDb::attribute(QStringLiteral("port"));
    const QString socket = qEnvironmentVariable("ZEL_TEST_PG_SOCKET");
    env.insert(QStringLiteral("ZEL_PG_SUPERUSER"), PgTestDb::attribute(QStringLiteral("user")));
    // A socket folder, when given, takes the host's place for the superuser only; ZEL_PG_HOST
    // below stays the TCP host.
    env.insert(QStringLiteral("ZEL_PG_SUPERHOST"), socket.isEmpty() ? host : socket);
    const QString superPw = PgTestDb::attribute(QStringLiteral("password"));
    // Without a password in ZEL_TEST_PG the variable is not set here, though one inherited from
    // the caller's environment stays.
    if (!superPw.isEmpty())
        env.insert(QStringLiteral("ZEL_PG_SUPERPASSWORD"), superPw);
    env.insert(QStringLiteral("ZEL_PG_HOST"), host);
    env.insert(QStringLiteral("ZEL_PG_PORT"), port);
    env.insert(QStringLiteral("ZEL_QZSA_PASSWORD"), qzsaPassword());
    // The tablespace folder lies in the throwaway cluster's folder when the socket says where.
    const QString tsdir = socket.isEmpty()
                              ? QDir::temp().absoluteFilePath(QStringLiteral("zel-test-pgdata-") + port)
                              : QDir::cleanPath(socket + QStringLiteral("/../zel_pgdata"));
    env.insert(QStringLiteral("ZEL_PG_TABLESPACE_DIR"), tsdir);
    // libpq programs read these two by themselves, so values from the caller's shell could send a
    // script to another server or sign it in with another password. psqlAsQzsa() puts its own
    // PGPASSWORD back.
    env.remove(QStringLiteral("PGPASSWORD"));
    env.remove(QStringLiteral("PGHOST"));
    return env;
}

int SiteDb::run(const QString& program, const QStringList& args, const QString& workDir, QString* output,
                const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(workDir);
    // One channel keeps error messages in place among the ordinary output, which callers put into
    // m_error.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(10000)) {
        if (output)
            *output = p.errorString();
        return -1;
    }
    // A child that reads its standard input now meets the end of it instead of waiting for typing
    // until the time-out.
    p.closeWriteChannel();
    const bool ended = p.waitForFinished(120000);
    // Read before the time-out is handled, so the output of a program that hangs still reaches the
    // caller.
    if (output)
        *output = QString::fromUtf8(p.readAll());
    if (!ended) {
        p.kill();
        p.waitForFinished(5000);
        return -1;
    }
    // A crashed program has no meaningful exit code and also counts as -1.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

int SiteDb::psqlAsQzsa(const QString& db, const QStringList& args, QString* output)
{
    QProcessEnvironment env = scriptEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), qzsaPassword());
    // -X ignores the user's psqlrc and -w fails instead of asking for a password. ON_ERROR_STOP is
    // what makes a failed statement in a script file show in the exit code; without it psql
    // carries on and returns 0.
    QStringList all{QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-w"), QStringLiteral("-v"),
                    QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"),
                    PgTestDb::attribute(QStringLiteral("host")), QStringLiteral("-p"),
                    PgTestDb::attribute(QStringLiteral("port")), QStringLiteral("-U"), QStringLiteral("QZSA"),
                    QStringLiteral("-d"), db};
    all += args;
    // The script folder is the working directory, so callers can name a script without its path.
    return run(psqlProgram(), all, scriptDir(), output, env);
}

QString SiteDb::ensureCluster()
{
    // The mutex and the flag cover the threads of this program, the server lock below covers other
    // programs. The flag is set only at the end, so after a failure the next call tries again.
    static std::mutex mutex;
    static bool done = false;
    std::lock_guard<std::mutex> guard(mutex);
    if (done)
        return QString();
    // A local object: each return below ends its session and so releases the lock.
    PgLock lock(QStringLiteral("zel-test-cluster-objects"));
    if (!lock.ok())
        return QStringLiteral("cannot connect to the test server");
    QString out;
    const int rc = run(QStringLiteral("bash"), {scriptDir() + QStringLiteral("/pgCreateZEL.sh"),
                                                QStringLiteral("--cluster")},
                       scriptDir(), &out);
    if (rc != 0)
        return QStringLiteral("pgCreateZEL.sh --cluster ended with %1: %2").arg(rc).arg(out);
    // An account made before, by another hand, may have another password: a test cluster is ours.
    if (!tryQzsaLogin().isEmpty()) {
        // The role name is quoted because PostgreSQL would otherwise look for qzsa.
        const QString e = pgExec(QStringLiteral("postgres"),
                                 QStringLiteral("ALTER ROLE \"QZSA\" PASSWORD ") + quoteLiteral(qzsaPassword()));
        if (!e.isEmpty())
            return e;
        // A second sign-in shows whether the password was the cause; a refusal for another reason,
        // such as the server's access rules, is reported here.
        const QString again = tryQzsaLogin();
        if (!again.isEmpty())
            return QStringLiteral("QZSA cannot sign in: ") + again;
    }
    done = true;
    return QString();
}

SiteDb::SiteDb(DbEngine engine, int storeCount, const QString& fixedHqName) : m_engine(engine)
{
    if (engine == DbEngine::PostgreSQL) {
        // m_available stays false, which the macro turns into a skipped test rather than a failed
        // one.
        if (PgTestDb::serverConninfo().isEmpty())
            return;
        m_available = true;
        createPg(storeCount, fixedHqName);
    } else {
        m_available = true;
        createSqlite(storeCount);
    }
}

SiteDb::~SiteDb()
{
    // The list is empty for SQLite, whose files go with m_dir. Members are destroyed after this
    // body, so the lock on a fixed name is still held while that database is dropped.
    for (const QString& db : std::as_const(m_pgCreated))
        pgExec(QStringLiteral("postgres"),
               QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quoteIdent(db)));
}

QString SiteDb::connStr(const QString& db) const
{
    if (m_engine == DbEngine::SQLite)
        return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + db;
    // A single arg() call with four texts fills the places in one pass, so a "%1" inside the
    // password is left as it is.
    return QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=%1;PORT=%2;DATABASE=%3;UID=QZSA;PWD=%4")
        .arg(PgTestDb::attribute(QStringLiteral("host")), PgTestDb::attribute(QStringLiteral("port")), db,
             qzsaPassword());
}

void SiteDb::createPg(int storeCount, const QString& fixedHqName)
{
    m_error = ensureCluster();
    if (!m_error.isEmpty())
        return;

    QString out;
    int rc = 0;
    if (fixedHqName.isEmpty()) {
        m_hq = uniqueName(QStringLiteral("ZelT_H"));
        // Noted before the script runs: a script that fails halfway may already have created the
        // database, and IF EXISTS makes the drop harmless if it has not.
        m_pgCreated << m_hq;
        rc = run(QStringLiteral("bash"), {scriptDir() + QStringLiteral("/pgCreateZEL.sh"), m_hq}, scriptDir(),
                 &out);
    } else {
        // Taken before the drop below, which would otherwise remove a database that another test
        // program is still using under this name.
        m_lock = std::make_unique<PgLock>(QStringLiteral("zel-test-db-") + fixedHqName);
        m_hq = fixedHqName;
        m_pgCreated << m_hq;
        pgExec(QStringLiteral("postgres"),
               QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quoteIdent(m_hq)));
        const QString suffix = fixedHqName.mid(3);  // "ZEL_4" -> "_4"
        // For "ZEL" the suffix is empty and genZEL15.bat runs, for "ZEL_4" genZEL15_4.bat. The
        // file is handed to bash in spite of its ending.
        rc = run(QStringLiteral("bash"), {scriptDir() + QStringLiteral("/genZEL15") + suffix + QStringLiteral(".bat")},
                 scriptDir(), &out);
    }
    if (rc != 0) {
        m_error = QStringLiteral("creating %1 ended with %2: %3").arg(m_hq).arg(rc).arg(out);
        return;
    }
    for (int i = 0; i < storeCount; ++i) {
        const QString name = uniqueName(QStringLiteral("ZelT_S%1").arg(i + 1));
        // createPgStore() has set m_error by then, and m_ok stays false. m_stores holds finished
        // databases only, while m_pgCreated also holds the failed one.
        if (!createPgStore(name))
            return;
        m_stores << name;
    }
    m_ok = true;
}

bool SiteDb::createPgStore(const QString& name)
{
    // The statement of the generated genStoreDB.sql, run by QZSA as the setup tool runs it.
    const QString create = QStringLiteral("CREATE DATABASE \"%1\"\r\n"
                                          "  WITH OWNER = \"QZSA\"\r\n"
                                          "       ENCODING = 'UTF8'\r\n"
                                          "       TABLESPACE = pgdata;\r\n")
                               .arg(name);
    m_pgCreated << name;
    QString out;
    // Sent alone and to "postgres": CREATE DATABASE cannot run inside a transaction block, and the
    // new database cannot be connected to before it exists.
    int rc = psqlAsQzsa(QStringLiteral("postgres"), {QStringLiteral("-c"), create}, &out);
    // The tables need a second psql run because a session stays with the database it signed in to.
    // It is left out when the first run failed, so rc and out describe the step that went wrong.
    if (rc == 0)
        rc = psqlAsQzsa(name, {QStringLiteral("-f"), QStringLiteral("genTable.sql")}, &out);
    if (rc != 0) {
        m_error = QStringLiteral("creating store database %1 ended with %2: %3").arg(name).arg(rc).arg(out);
        return false;
    }
    return true;
}

void SiteDb::createSqlite(int storeCount)
{
    // Owned by this object, so the folder and the database files in it last as long as the object
    // does.
    m_dir = std::make_unique<QTemporaryDir>();
    if (!m_dir->isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    try {
        m_hq = m_dir->filePath(QStringLiteral("ZEL.mdb"));
        applySqliteScript(m_hq, scriptDir() + QStringLiteral("/sqliteZEL.sql"));
        for (int i = 0; i < storeCount; ++i) {
            const QString file = m_dir->filePath(QStringLiteral("Store%1.mdb").arg(i + 1));
            applySqliteScript(file, scriptDir() + QStringLiteral("/sqliteStore.sql"));
            // Added after its script has gone through, so a store whose script throws is not
            // listed.
            m_stores << file;
        }
        m_ok = true;
    } catch (const std::exception& e) {
        // Script errors end here instead of leaving the constructor; m_ok is still false and the
        // macro reports the text.
        m_error = QString::fromUtf8(e.what());
    }
}

QStringList SiteDb::splitSqlScript(const QString& text) { return tools::splitSqlScript(text); }

// Exceptions of the tools function pass through to the caller; createSqlite() catches them, other
// callers must do so themselves.
void SiteDb::applySqliteScript(const QString& dbFile, const QString& scriptFile)
{
    tools::applySqlScriptFile(dbFile, scriptFile);
}

} // namespace zel::test
