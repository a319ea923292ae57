#pragma once
// Small helpers of the PostgreSQL benchmarks: the attributes of the server's libpq connection
// string (ZEL_TEST_PG), statements run as its superuser, psql, and the median of timings.
#include <QFile>
#include <QString>
#include <QStringList>
#include <QVector>
#include <algorithm>
#include <cstdio>
#include <libpq-fe.h>

namespace zel::bench {

// The value of `key` in a libpq connection string of space-separated key=value pairs.
inline QString attr(const QString& conninfo, const QString& key, const QString& fallback)
{
    for (const QString& p : conninfo.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (p.startsWith(key + QLatin1Char('=')))
            return p.mid(key.size() + 1);
    return fallback;
}

// Runs the statements on their own connection; true on success (the error goes to stderr). With
// `value`, the first column of the first row.
inline bool pgRun(const QString& conninfo, const QString& sql, QString* value = nullptr)
{
    PGconn* c = PQconnectdb(conninfo.toUtf8().constData());
    bool ok = PQstatus(c) == CONNECTION_OK;
    if (ok) {
        PGresult* r = PQexec(c, sql.toUtf8().constData());
        const ExecStatusType st = PQresultStatus(r);
        ok = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
        if (!ok)
            std::fprintf(stderr, "%s\n", PQresultErrorMessage(r));
        else if (value)
            *value = PQntuples(r) > 0 ? QString::fromUtf8(PQgetvalue(r, 0, 0)) : QString();
        PQclear(r);
    } else {
        std::fprintf(stderr, "%s\n", PQerrorMessage(c));
    }
    PQfinish(c);
    return ok;
}

// psql of the installed PostgreSQL 15, else the one on the PATH.
inline QString psqlProgram()
{
    return QFile::exists(QStringLiteral("/usr/lib/postgresql/15/bin/psql")) ? QStringLiteral("/usr/lib/postgresql/15/bin/psql")
                                                                          : QStringLiteral("psql");
}

inline double median(QVector<double> v)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace zel::bench
