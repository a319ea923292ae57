#pragma once
// A fresh PostgreSQL database for one test, on the server named by ZEL_TEST_PG (a libpq
// connection string of a superuser), dropped again when the object goes. Without ZEL_TEST_PG
// the test is skipped; with it set, a server that does not answer fails the test.
#include <QString>
#include <gtest/gtest.h>

namespace zel::test {

class PgTestDb
{
public:
    // Creates the database; check ok() (the macro below does).
    PgTestDb();
    ~PgTestDb();
    PgTestDb(const PgTestDb&) = delete;
    PgTestDb& operator=(const PgTestDb&) = delete;

    bool available() const { return m_available; }
    bool ok() const { return m_ok; }
    const QString& error() const { return m_error; }
    const QString& name() const { return m_name; }
    // The ADO connection string the system uses for it (PostgreSQL Unicode driver form).
    QString adoConnStr() const;
    // A libpq connection string for it.
    QString conninfo() const;
    // Runs one statement through libpq on the test database; returns the error text, empty on success.
    QString exec(const QString& sql) const;
    // First column of the first row of a query, as text (empty when none).
    QString scalar(const QString& sql) const;

    static QString serverConninfo();  // ZEL_TEST_PG
    static QString attribute(const QString& key);  // host, port, user, password of ZEL_TEST_PG

private:
    bool m_available = false;
    bool m_ok = false;
    QString m_error;
    QString m_name;
};

} // namespace zel::test

// Declares `var`, a fresh database; skips without ZEL_TEST_PG, fails when the server is down.
#define ZEL_PG_DB(var)                                                                             \
    ::zel::test::PgTestDb var;                                                                     \
    if (!var.available())                                                                          \
        GTEST_SKIP() << "ZEL_TEST_PG is not set";                                                  \
    ASSERT_TRUE(var.ok()) << var.error().toStdString()
