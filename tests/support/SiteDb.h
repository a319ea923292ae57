#pragma once
// A site's databases for one test, made by the creation scripts in sql/: a fresh headquarters
// database and any number of store databases, on PostgreSQL or on SQLite files, removed again
// when the object goes.
//
// PostgreSQL (the server of ZEL_TEST_PG; without it the test is skipped):
//  - the account QZSA and the tablespace pgdata are made once per cluster by
//    "pgCreateZEL.sh --cluster" (under a server-side lock, so parallel test programs agree);
//    QZSA signs in with qzsaPassword();
//  - the headquarters database is made by pgCreateZEL.sh, the script behind genZEL15*.bat, under a
//    name of its own ("ZelT_H_..."), unless a fixed name such as "ZEL" is asked for: then the
//    matching genZEL15*.bat runs, any older database of that name is dropped first, and a
//    server-side lock on the name is held while the object lives (such tests also hold a CTest
//    resource lock);
//  - each store database is made as the setup tool makes it: genStoreDB.sql's CREATE DATABASE
//    run by QZSA, then genTable.sql run by psql as QZSA inside it.
// SQLite: sqliteZEL.sql and sqliteStore.sql applied through zel::Connection to files in a
// temporary folder.
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace zel {
class Connection;
}

namespace zel::test {

enum class DbEngine { PostgreSQL, SQLite };

class SiteDb
{
public:
    // Creates the databases; check ok() (the macro below does).
    explicit SiteDb(DbEngine engine, int storeCount = 1, const QString& fixedHqName = QString());
    ~SiteDb();
    SiteDb(const SiteDb&) = delete;
    SiteDb& operator=(const SiteDb&) = delete;

    bool available() const { return m_available; }
    bool ok() const { return m_ok; }
    const QString& error() const { return m_error; }
    DbEngine engine() const { return m_engine; }

    // PostgreSQL: the database name (exact case); SQLite: the file path.
    const QString& hqName() const { return m_hq; }
    int storeCount() const { return int(m_stores.size()); }
    const QString& storeName(int i) const { return m_stores.at(i); }
    // ADO connection strings of the system: PostgreSQL as QZSA, SQLite through the Jet provider.
    QString hqConnStr() const { return connStr(m_hq); }
    QString storeConnStr(int i) const { return connStr(m_stores.at(i)); }
    QString connStr(const QString& db) const;

    // PostgreSQL: runs a statement as the superuser on a database; the error text, empty on success.
    static QString pgExec(const QString& db, const QString& sql, QString* firstValue = nullptr);
    // PostgreSQL: first column of the first row, as the superuser (empty when none or on error).
    static QString pgScalar(const QString& db, const QString& sql);

    // The folder of the creation scripts in the source tree.
    static QString scriptDir();
    // Password of QZSA on the test server: ZEL_TEST_QZSA_PASSWORD, else the superuser's password of
    // ZEL_TEST_PG, else a fixed test text.
    static QString qzsaPassword();
    // The settings that pgCreateZEL.sh reads, pointed at the test server.
    static QProcessEnvironment scriptEnvironment();
    // Makes the account QZSA and the tablespace pgdata when missing (once per test program) and
    // makes sure QZSA signs in with qzsaPassword(). Empty text on success, else the error.
    static QString ensureCluster();
    // Runs a program in `workDir` with the script environment; the exit code (-1 when it could not
    // start or did not end within two minutes); stdout and stderr go to *output.
    static int run(const QString& program, const QStringList& args, const QString& workDir,
                   QString* output = nullptr, const QProcessEnvironment& env = scriptEnvironment());
    // psql as QZSA on a database, stopping at the first error; returns the exit code.
    static int psqlAsQzsa(const QString& db, const QStringList& args, QString* output = nullptr);

    // SQLite: applies a plain SQL script file to the file named by `dbFile` through zel::Connection,
    // in one transaction. Throws zel::DbError or zel::Error.
    static void applySqliteScript(const QString& dbFile, const QString& scriptFile);
    // The statements of a plain SQL script: "--" comment lines dropped, each statement ending at a
    // ";" that ends a line.
    static QStringList splitSqlScript(const QString& text);

private:
    void createPg(int storeCount, const QString& fixedHqName);
    void createSqlite(int storeCount);
    bool createPgStore(const QString& name);

    DbEngine m_engine;
    bool m_available = false;
    bool m_ok = false;
    QString m_error;
    QString m_hq;
    QStringList m_stores;
    QStringList m_pgCreated;  // databases to drop
    std::unique_ptr<QTemporaryDir> m_dir;
    struct PgLock;
    std::unique_ptr<PgLock> m_lock;
};

} // namespace zel::test

// Declares `var`, the site's databases; skips a PostgreSQL site without ZEL_TEST_PG, fails when
// the databases cannot be made.
#define ZEL_SITE_DB(var, ...)                                                                      \
    ::zel::test::SiteDb var(__VA_ARGS__);                                                          \
    if (!var.available())                                                                          \
        GTEST_SKIP() << "ZEL_TEST_PG is not set";                                                  \
    ASSERT_TRUE(var.ok()) << var.error().toStdString()
