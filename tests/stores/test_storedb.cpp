// The files that create a store database, the code test and the script environment, without a
// database server.
#include "stores/bmStoreDB.h"

#include "platform/Error.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zel;

namespace {

// Both extras run over each code, so a hyphen or underscore counts only for the caller that names
// it. The rows with 店 and the full-width ｂ keep letters outside ASCII out, and "ab\n" catches a
// check that ignores a final line break, as a pattern ending in $ can.
TEST(StoreDbCode, LettersDigitsAndTheCallersExtraOnly)
{
    struct Case
    {
        const char* code;
        bool withHyphen; // the store editor's test
        bool withUnderscore; // the setup tool's test
    } cases[] = {
        {"Store01", true, true}, {"ZEL-S001", true, false}, {"Store_01", false, true}, {"", false, false},
        {"a b", false, false},   {"a\"b", false, false},    {"a'b", false, false},     {"a;b", false, false},
        {"店1", false, false},    {"ab\n", false, false},    {"ａb", false, false},      {"a.b", false, false},
    };
    for (const Case& c : cases) {
        // The literals hold UTF-8 bytes; read as Latin-1, 店 would turn into several other
        // characters and the row would test a different text.
        const QString code = QString::fromUtf8(c.code);
        EXPECT_EQ(IsPlainDbCode(code, QStringLiteral("-")), c.withHyphen) << c.code;
        EXPECT_EQ(IsPlainDbCode(code, QStringLiteral("_")), c.withUnderscore) << c.code;
    }
}

// Whole names are compared: ZEL_5 is taken but ZEL_6 is free, and postgres1 is free although it
// starts with a system name. HQ01 against hq01 shows that the headquarters name is matched without
// regard to case too.
TEST(StoreDbCode, SystemAndHeadquartersNamesAreTakenInAnyCase)
{
    for (const char* code : {"postgres", "Template1", "template0", "zel", "ZEL_5", "MASTER", "tempdb", "HQ01"})
        EXPECT_TRUE(StoreDbCodeTaken(QLatin1String(code), QStringLiteral("hq01"), nullptr)) << code;
    for (const char* code : {"S01", "ZEL_6", "ZELS", "postgres1"})
        EXPECT_FALSE(StoreDbCodeTaken(QLatin1String(code), QStringLiteral("hq01"), nullptr)) << code;
    EXPECT_EQ(StoreDbCodeTakenText(QStringLiteral("ZEL")), QStringLiteral("資料庫代號ZEL已存在或為系統資料庫"));
}

TEST(StoreDbFiles, PostgresScriptsMakeTheDatabaseWithoutDroppingAny)
{
    // The quotes keep the capitals, which PostgreSQL would otherwise fold to lower case, and make
    // the hyphen legal in a name.
    EXPECT_EQ(PgStoreSqlText(QStringLiteral("Vk-Store1")),
              QStringLiteral(
                  "CREATE DATABASE \"Vk-Store1\"\r\n  WITH OWNER = \"QZSA\"\r\n       ENCODING = 'UTF8'\r\n"
                  "       TABLESPACE = pgdata;\r\n"));
    // The new database does not exist yet, so the first call connects to postgres and the second
    // to VkStore1. ON_ERROR_STOP gives psql a failing exit code on an SQL error and set -e then
    // ends the script, so no tables are made after a failed creation. With -w psql fails instead
    // of waiting for a password. The quote in the path is written as '\'': close, escaped quote,
    // reopen.
    EXPECT_EQ(PgStoreBatchText(QStringLiteral("/opt/pg's/psql"), QStringLiteral("VkStore1")),
              QStringLiteral("set -e\n"
                             "'/opt/pg'\\''s/psql' -X -w -v ON_ERROR_STOP=1 -d postgres -U QZSA -f genStoreDB.sql\n"
                             "echo \"database created...\"\n"
                             "'/opt/pg'\\''s/psql' -X -w -v ON_ERROR_STOP=1 -d VkStore1 -U QZSA -f genTable.sql\n"
                             "echo \"done...\"\n"));
    // Each function must refuse a bad code itself, the empty one included, since the code goes
    // straight into SQL and shell text.
    for (const char* bad : {"x\";DROP", "a b", "", "$(id)"}) {
        EXPECT_THROW(PgStoreSqlText(QLatin1String(bad)), Error) << bad;
        EXPECT_THROW(PgStoreBatchText(QStringLiteral("psql"), QLatin1String(bad)), Error) << bad;
    }
}

TEST(StoreDbFiles, SqlServerScriptReplacesThePlaceholderInItsExactCase)
{
    QTemporaryDir tmp;
    const QString tpl = tmp.filePath(QStringLiteral("setVKSQL.sql"));
    const QString out = tmp.filePath(QStringLiteral("genStoreDB.sql"));
    writeAnsiText(tpl,
                  QStringLiteral("CREATE DATABASE [DataBaseName]\r\nUSE [DataBaseName]; -- [DataBaseName]\r\n"
                                 "GO [databasename]"));
    // The brackets are replaced along with the name, and so is the placeholder inside the SQL
    // comment. The template ends without a line break, while the expected output ends with two.
    WriteSqlServerStoreScript(tpl, out, QStringLiteral("S01"));
    EXPECT_EQ(readAnsiText(out),
              QStringLiteral("CREATE DATABASE S01\r\nUSE S01; -- S01\r\nGO [databasename]\r\n\r\n"));
    EXPECT_THROW(WriteSqlServerStoreScript(tmp.filePath(QStringLiteral("none.sql")), out, QStringLiteral("S01")),
                 Error);
    EXPECT_THROW(WriteSqlServerStoreScript(tpl, out, QStringLiteral("S]01")), Error);
}

TEST(StoreDbFiles, ScriptsSignInWhereTheStoreConnectionPoints)
{
    struct Case
    {
        const char* connStr;
        const char* host;
        const char* port;
        const char* pwd;
    } cases[] = {
        {"DRIVER={POSTGRESQL UNICODE};DATABASE=S1;SERVER=10.0.0.5;UID=QZSA;PORT=5433;PWD=p;w", "10.0.0.5", "5433",
         "p"},
        {"DRIVER={PostgreSQL Unicode};SERVER=dbhost:5442;PORT=5432;DATABASE=S1;UID=QZSA;PWD=secret", "dbhost",
         "5442", "secret"},
        {"DRIVER={PostgreSQL Unicode};DATABASE=S1;UID=QZSA;PWD=", "127.0.0.1", "5432", ""},
    };
    for (const Case& c : cases) {
        const QProcessEnvironment env = StoreScriptEnvironment(QLatin1String(c.connStr));
        EXPECT_EQ(env.value(QStringLiteral("PGHOST")), QLatin1String(c.host)) << c.connStr;
        EXPECT_EQ(env.value(QStringLiteral("PGPORT")), QLatin1String(c.port)) << c.connStr;
        EXPECT_EQ(env.value(QStringLiteral("PGPASSWORD")), QLatin1String(c.pwd)) << c.connStr;
    }
    const QProcessEnvironment ms = StoreScriptEnvironment(
        QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=False;User ID=QZSA;Initial Catalog=S1;"
                       "Data Source=HQSRV;PWD=pw1"));
    EXPECT_EQ(ms.value(QStringLiteral("ZEL_MSSQL_SERVER")), QStringLiteral("HQSRV"));
    EXPECT_EQ(ms.value(QStringLiteral("ZEL_MSSQL_USER")), QStringLiteral("QZSA"));
    EXPECT_EQ(ms.value(QStringLiteral("ZEL_MSSQL_PASSWORD")), QStringLiteral("pw1"));
    // This asks contains() because value() returns an empty string both for a missing variable and
    // for an empty one.
    EXPECT_FALSE(ms.contains(QStringLiteral("PGPASSWORD")));
}

TEST(StoreDbScripts, RunInTheirFolderWithTheAdditionsAndMaskedErrorLines)
{
    QTemporaryDir tmp;
    // The form ${ZEL_UNSET-unset}, without a colon, prints "unset" only when the variable is
    // missing; an empty one would print nothing. The probe can thus tell a removed variable from
    // an emptied one.
    writeAnsiText(tmp.filePath(QStringLiteral("probe.bat")),
                  QStringLiteral("pwd > where.txt\n"
                                 "echo \"$PGHOST|${ZEL_UNSET-unset}\" > env.txt\n"
                                 "echo \"psql: password $PGPASSWORD refused\" >&2\n"
                                 "exit 3\n"));
    QProcessEnvironment env;
    env.insert(QStringLiteral("PGHOST"), QStringLiteral("dbhost"));
    env.insert(QStringLiteral("PGPASSWORD"), QStringLiteral("Sesame42"));
    // An empty value among the additions means that the child must not have the variable at all.
    env.insert(QStringLiteral("ZEL_UNSET"), QString());
    // Set in the parent first, or the child would lack the variable even if nothing removed it.
    qputenv("ZEL_UNSET", "set before");
    const bool pwdWasSet = qEnvironmentVariableIsSet("PGPASSWORD");
    const QByteArray pwdBefore = qgetenv("PGPASSWORD");
    QStringList errors;
    EXPECT_EQ(RunScriptFile(tmp.path(), QStringLiteral("probe.bat"), env, &errors), 3);
    // The shell may report the folder with symbolic links resolved, so the canonical path is
    // compared.
    EXPECT_EQ(readAnsiText(tmp.filePath(QStringLiteral("where.txt"))).trimmed(), QDir(tmp.path()).canonicalPath());
    EXPECT_EQ(readAnsiText(tmp.filePath(QStringLiteral("env.txt"))).trimmed(), QStringLiteral("dbhost|unset"));
    EXPECT_EQ(errors, QStringList{QStringLiteral("psql: password *** refused")});
    // The additions were for the child only.
    EXPECT_EQ(qEnvironmentVariableIsSet("PGPASSWORD"), pwdWasSet);
    EXPECT_EQ(qgetenv("PGPASSWORD"), pwdBefore);
    EXPECT_EQ(qgetenv("ZEL_UNSET"), QByteArray("set before"));
    qunsetenv("ZEL_UNSET");
}

} // namespace
