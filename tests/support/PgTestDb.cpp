/*
 * Gives a test its own PostgreSQL database: the constructor creates it through the server's
 * "postgres" database and the destructor drops it the same way. Every statement goes through
 * run(), which opens a libpq connection, sends the statement and closes the connection again, so
 * no session state such as a temporary table or SET lasts from one exec() to the next. The
 * server's address comes from one environment variable, read afresh on each use.
 */
#include "PgTestDb.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QRandomGenerator>
#include <libpq-fe.h>

namespace zel::test {

namespace {

QString withDb(const QString& conninfo, const QString& db)
{
    return conninfo + QStringLiteral(" dbname=") + db;
}

// Runs one statement; returns the error text or empty.
QString run(const QString& conninfo, const QString& sql, QString* firstValue = nullptr)
{
    // PQconnectdb returns an object for a refused connection too, so PQfinish runs on both paths.
    PGconn* c = PQconnectdb(conninfo.toUtf8().constData());
    if (PQstatus(c) != CONNECTION_OK) {
        QString e = QString::fromUtf8(PQerrorMessage(c));
        PQfinish(c);
        return e.isEmpty() ? QStringLiteral("cannot connect") : e;
    }
    PGresult* r = PQexec(c, sql.toUtf8().constData());
    QString e;
    ExecStatusType st = PQresultStatus(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        e = QString::fromUtf8(PQresultErrorMessage(r));
    else if (firstValue && st == PGRES_TUPLES_OK && PQntuples(r) > 0 && PQnfields(r) > 0)
        *firstValue = QString::fromUtf8(PQgetvalue(r, 0, 0));
    // PQgetvalue points into the result, so the value has been copied into a QString before this
    // frees it.
    PQclear(r);
    PQfinish(c);
    return e;
}

QAtomicInt counter;

} // namespace

QString PgTestDb::serverConninfo()
{
    return qEnvironmentVariable("ZEL_TEST_PG");
}

QString PgTestDb::attribute(const QString& key)
{
    const QStringList parts = serverConninfo().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& p : parts) {
        const int eq = p.indexOf(QLatin1Char('='));
        if (eq > 0 && p.left(eq) == key)
            return p.mid(eq + 1);
    }
    if (key == QLatin1String("host"))
        return QStringLiteral("127.0.0.1");
    if (key == QLatin1String("port"))
        return QStringLiteral("5432");
    if (key == QLatin1String("user"))
        return QStringLiteral("postgres");
    return QString();
}

PgTestDb::PgTestDb()
{
    if (serverConninfo().isEmpty())
        return;
    m_available = true;
    // Process id, counter and random number keep names apart between programs and within one, as
    // in "zt_4711_0_93821". All is lower case, so the name needs no quotes in SQL.
    m_name = QStringLiteral("zt_%1_%2_%3")
                 .arg(QCoreApplication::applicationPid())
                 .arg(counter.fetchAndAddRelaxed(1))
                 .arg(QRandomGenerator::global()->bounded(1000000));
    // template0 accepts any encoding, whatever template1 was made with.
    m_error = run(withDb(serverConninfo(), QStringLiteral("postgres")),
                  QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(m_name));
    m_ok = m_error.isEmpty();
}

PgTestDb::~PgTestDb()
{
    // FORCE ends sessions still open on the database, which would otherwise make the drop fail.
    if (m_ok)
        run(withDb(serverConninfo(), QStringLiteral("postgres")),
            QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
}

QString PgTestDb::adoConnStr() const
{
    return QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=%1;PORT=%2;DATABASE=%3;UID=%4;PWD=%5")
        .arg(attribute(QStringLiteral("host")), attribute(QStringLiteral("port")), m_name,
             attribute(QStringLiteral("user")), attribute(QStringLiteral("password")));
}

QString PgTestDb::conninfo() const
{
    return withDb(serverConninfo(), m_name);
}

QString PgTestDb::exec(const QString& sql) const
{
    return run(conninfo(), sql);
}

QString PgTestDb::scalar(const QString& sql) const
{
    QString v;
    run(conninfo(), sql, &v);
    return v;
}

} // namespace zel::test
