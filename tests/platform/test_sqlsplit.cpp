// The splitter of typed SQL: a ";" ends a statement only outside quotes and comments, as each
// database reads them, and a quote or comment left open is caught before anything runs.
#include "platform/JetSql.h"

#include <gtest/gtest.h>

using namespace zel;

namespace {

constexpr auto PG = SqlDialect::PostgreSQL;
constexpr auto MS = SqlDialect::SqlServer;

struct SplitCase
{
    SqlDialect dialect;
    const char* sql;
    const char* parts; // joined by " | "; "OPEN" for an unclosed quote or comment
};

TEST(SqlSplit, SplitsOnlyAtSemicolonsOutsideQuotesAndComments)
{
    const SplitCase cases[] = {
        {PG, "UPDATE a SET x = 1;UPDATE b SET y = 2;", "UPDATE a SET x = 1 | UPDATE b SET y = 2"},
        // A text, a doubled apostrophe and a quoted name hold their ";".
        {PG, "INSERT INTO t VALUES ('a;DROP TABLE STORE;--');",
         "INSERT INTO t VALUES ('a;DROP TABLE STORE;--')"},
        {MS, "INSERT INTO t VALUES ('it''s;x'); SELECT 1", "INSERT INTO t VALUES ('it''s;x') |  SELECT 1"},
        {PG, "SELECT \"a;\"\"b\" FROM t;", "SELECT \"a;\"\"b\" FROM t"},
        {MS, "SELECT [a;]]b] FROM t;SELECT 2", "SELECT [a;]]b] FROM t | SELECT 2"},
        // Comments: a line comment ends at the line break, block comments nest.
        {PG, "SELECT 1 -- one; two\n;SELECT 2", "SELECT 1 -- one; two\n | SELECT 2"},
        {PG, "/* a /* b; */ c; */ SELECT 1;", "/* a /* b; */ c; */ SELECT 1"},
        {MS, "/* a /* b; */ c; */ SELECT 1;", "/* a /* b; */ c; */ SELECT 1"},
        // PostgreSQL's escape texts and dollar bodies; $1 is a parameter, not a body.
        {PG, "SELECT E'it\\'s;' ; SELECT e'\\\\';SELECT 3",
         "SELECT E'it\\'s;'  |  SELECT e'\\\\' | SELECT 3"},
        {PG,
         "DO $$BEGIN PERFORM 1; END$$; CREATE FUNCTION f() RETURNS int AS $fn$ SELECT 1; $fn$ LANGUAGE sql;",
         "DO $$BEGIN PERFORM 1; END$$ |  CREATE FUNCTION f() RETURNS int AS $fn$ SELECT 1; $fn$ LANGUAGE "
         "sql"},
        {PG, "PREPARE p AS SELECT $1; EXECUTE p(1)", "PREPARE p AS SELECT $1 |  EXECUTE p(1)"},
        {PG, "SELECT a$b$c FROM t; SELECT 2", "SELECT a$b$c FROM t |  SELECT 2"},
        // On SQL Server E'..' is a name followed by a plain text: the backslash escapes nothing.
        {MS, "SELECT E'a\\';b'", "OPEN"},
        // Parts of white space and comments only are left out; the line break after the last ";" too.
        {PG, "SELECT 1;\r\n", "SELECT 1"},
        {PG, " ; ;\r\n\t; -- note\n/* x */ ;", ""},
        // Anything left open runs nothing.
        {PG, "SELECT 'abc; SELECT 1", "OPEN"},
        {PG, "SELECT \"abc; SELECT 1", "OPEN"},
        {PG, "SELECT 1; /* comment; SELECT 2", "OPEN"},
        {PG, "SELECT 1; /* a /* b */ SELECT 2", "OPEN"},
        {PG, "SELECT $x$ body; SELECT 2", "OPEN"},
        {PG, "SELECT E'abc\\'; SELECT 1", "OPEN"},
        {MS, "SELECT [abc; SELECT 1", "OPEN"},
    };
    for (const SplitCase& c : cases) {
        const SqlSplit s = splitSqlStatements(QString::fromUtf8(c.sql), c.dialect);
        const QString got = s.unclosed ? QStringLiteral("OPEN") : s.parts.join(QStringLiteral(" | "));
        EXPECT_EQ(got.toStdString(), c.parts) << c.sql;
        if (s.unclosed) {
            EXPECT_TRUE(s.parts.isEmpty()) << c.sql;
        }
    }
}

} // namespace
