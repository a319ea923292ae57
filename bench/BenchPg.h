#pragma once
// What the benchmarks share: the parameters of the server that ZEL_TEST_PG names, a statement
// run on a libpq connection of its own, and the median of timed runs.
#include <QString>
#include <QVector>
#include <algorithm>
#include <cstdio>
#include <libpq-fe.h>

namespace zel::bench {

// The value of one key=value parameter of a libpq connection string, else the fallback.
inline QString attr(const QString& conninfo, const QString& key, const QString& fallback)
{
    const QString k = key + QLatin1Char('=');
    for (const QString& p : conninfo.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (p.startsWith(k))
            return p.mid(k.size());
    return fallback;
}

// Runs the statement (or script) on a new connection; its error goes to stderr. firstValue
// receives the first column of the first row (empty when none).
inline bool pgRun(const QString& conninfo, const QString& sql, QString* firstValue = nullptr)
{
    PGconn* c = PQconnectdb(conninfo.toUtf8().constData());
    bool ok = PQstatus(c) == CONNECTION_OK;
    if (ok) {
        PGresult* r = PQexec(c, sql.toUtf8().constData());
        const ExecStatusType st = PQresultStatus(r);
        ok = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
        if (!ok)
            std::fprintf(stderr, "%s\n", PQresultErrorMessage(r));
        else if (firstValue)
            *firstValue = PQntuples(r) > 0 ? QString::fromUtf8(PQgetvalue(r, 0, 0)) : QString();
        PQclear(r);
    } else {
        std::fprintf(stderr, "%s\n", PQerrorMessage(c));
    }
    PQfinish(c);
    return ok;
}

inline double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

} // namespace zel::bench
