// Connection strings: parsing, password masking, the FreeTDS string of SQL Server connections,
// and the providers that cannot open here.
#include "platform/AdoConnection.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using zel::Connection;
using zel::DbError;

namespace {

struct ParseCase
{
    const char* connStr;
    QMap<QString, QString> expected;
};

TEST(AdoConnectionString, ParsesAttributes)
{
    const ParseCase cases[] = {
        {"DRIVER={PostgreSQL Unicode};SERVER=127.0.0.1;PORT=5432;DATABASE=hq;UID=zel;PWD=pw",
         {{"DRIVER", "PostgreSQL Unicode"},
          {"SERVER", "127.0.0.1"},
          {"PORT", "5432"},
          {"DATABASE", "hq"},
          {"UID", "zel"},
          {"PWD", "pw"}}},
        // keys without regard to case, returned upper case; blanks around keys and values dropped
        {"Provider=Microsoft.Jet.OLEDB.4.0; Data Source = D:\\ZEL\\Msg.mdb ;Jet OLEDB:Database Password=j",
         {{"PROVIDER", "Microsoft.Jet.OLEDB.4.0"},
          {"DATA SOURCE", "D:\\ZEL\\Msg.mdb"},
          {"JET OLEDB:DATABASE PASSWORD", "j"}}},
        // wrapped values may hold ";" and "="; the closing mark written twice stands for itself
        {"PWD={a;b}}c=d};UID=\"x;y\";Data Source='it''s'",
         {{"PWD", "a;b}c=d"}, {"UID", "x;y"}, {"DATA SOURCE", "it's"}}},
        // empty values, empty attributes, a trailing ";" and a piece without "="
        {";;PWD=;junk;Server=h;", {{"PWD", ""}, {"SERVER", "h"}}},
        {"", {}},
    };
    for (const ParseCase& c : cases)
        EXPECT_EQ(Connection::parseConnectionString(QString::fromUtf8(c.connStr)), c.expected) << c.connStr;
}

TEST(AdoConnectionString, PostgresServerNameCarriesItsPort)
{
    const struct
    {
        const char* server;
        const char* host;
        const char* port;
    } cases[] = {
        {"127.0.0.1:5442", "127.0.0.1", "5442"},
        {" dbhost : 6000 ", "dbhost", "6000"},
        {"[::1]:5442", "::1", "5442"},
        {"[fe80::1]", "fe80::1", ""},
        {"127.0.0.1", "127.0.0.1", ""},
        {"::1", "::1", ""}, // an IPv6 address without brackets carries no port
        {"/run/postgresql", "/run/postgresql", ""},
        {"host:", "host", ""},
        {"host:abc", "host", "abc"}, // refused when the connection opens
        {"", "", ""},
    };
    for (const auto& c : cases) {
        const zel::PgServerName n = zel::splitPgServer(QString::fromLatin1(c.server));
        EXPECT_EQ(n.host, QString::fromLatin1(c.host)) << c.server;
        EXPECT_EQ(n.port, QString::fromLatin1(c.port)) << c.server;
    }
}

TEST(AdoConnectionString, MasksPasswordValuesOnly)
{
    const std::pair<const char*, const char*> cases[] = {
        {"DRIVER={PostgreSQL Unicode};SERVER=h;UID=u;PWD=secret",
         "DRIVER={PostgreSQL Unicode};SERVER=h;UID=u;PWD="},
        {"Provider=SQLOLEDB.1;Password=pw;Persist Security Info=True;User ID=sa;Data Source=srv",
         "Provider=SQLOLEDB.1;Password=;Persist Security Info=True;User ID=sa;Data Source=srv"},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=D:\\ZEL\\a.mdb;Jet OLEDB:Database Password=j;",
         "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=D:\\ZEL\\a.mdb;Jet OLEDB:Database Password=;"},
        // a wrapped password holding ";" goes whole; keys match without regard to case
        {"UID=u;pwd={a;b};SERVER=h", "UID=u;pwd=;SERVER=h"},
        {"password = x y ;uid=u", "password =;uid=u"},
        {"PWD=;UID=u", "PWD=;UID=u"},
        {"DRIVER={PostgreSQL Unicode};SERVER=h", "DRIVER={PostgreSQL Unicode};SERVER=h"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(Connection::maskPasswords(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(AdoConnectionString, SqlServerOpensThroughFreeTds)
{
    const QString tail = QStringLiteral(";TDS_Version=7.4;ClientCharset=UTF-8");
    const std::pair<const char*, QString> cases[] = {
        {"Provider=SQLOLEDB;Data Source=srv01;Initial Catalog=HQ;User ID=sa;Password=pw",
         "DRIVER={FreeTDS};SERVER=srv01;PORT=1433;DATABASE=HQ;UID=sa;PWD=pw" + tail},
        {"Provider=SQLOLEDB.1;Persist Security Info=True;User ID=sa;Password=pw;Initial Catalog=HQ;"
         "Data Source=10.0.0.5,1500",
         "DRIVER={FreeTDS};SERVER=10.0.0.5;PORT=1500;DATABASE=HQ;UID=sa;PWD=pw" + tail},
        // a named instance: its port comes from the server, so none is given
        {"Provider=SQLOLEDB;Data Source=srv01\\SQLEXPRESS;Initial Catalog=HQ;User ID=sa;Password=pw",
         "DRIVER={FreeTDS};SERVER=srv01\\SQLEXPRESS;DATABASE=HQ;UID=sa;PWD=pw" + tail},
        {"Provider=SQLOLEDB;Data Source=(local);Initial Catalog=HQ;User ID=sa;Password=pw",
         "DRIVER={FreeTDS};SERVER=localhost;PORT=1433;DATABASE=HQ;UID=sa;PWD=pw" + tail},
        // values holding marks of the syntax are wrapped
        {"Provider=SQLOLEDB;Data Source=srv;Initial Catalog=HQ;User ID=sa;Password={p;w}}x}",
         "DRIVER={FreeTDS};SERVER=srv;PORT=1433;DATABASE=HQ;UID=sa;PWD={p;w}}x}" + tail},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(Connection::odbcConnectionString(QString::fromUtf8(in)), out) << in;

    EXPECT_THROW(Connection::odbcConnectionString(QStringLiteral("Provider=SQLOLEDB;Data Source=srv,14x3")),
                 DbError);
}

// Opening fails with a DbError that says why; returns its description.
QString openError(const QString& connStr)
{
    Connection cnn;
    cnn.setConnectionString(connStr);
    cnn.setConnectionTimeout(5);
    try {
        cnn.Open();
    } catch (const DbError& e) {
        EXPECT_FALSE(cnn.isOpen());
        EXPECT_TRUE(cnn.Provider().isEmpty());
        return e.description();
    }
    ADD_FAILURE() << "opened: " << connStr.toStdString();
    return QString();
}

TEST(AdoConnectionString, ProvidersThatCannotOpenFailClearly)
{
    EXPECT_TRUE(openError(QStringLiteral("Provider=MSDAORA.1;Data Source=HQ;User ID=zel;Password=pw"))
                    .contains(QLatin1String("Oracle")));
    EXPECT_TRUE(
        openError(QStringLiteral("Provider=Foo.Bar;Data Source=x")).contains(QLatin1String("Foo.Bar")));
    EXPECT_TRUE(
        openError(QStringLiteral("DRIVER={SQL Server};SERVER=x")).contains(QLatin1String("SQL Server")));
    EXPECT_FALSE(openError(QStringLiteral("SERVER=x;UID=u")).isEmpty());
    // A look-alike is no version suffix.
    EXPECT_FALSE(openError(QStringLiteral("Provider=SQLOLEDBX;Data Source=x")).isEmpty());
}

TEST(AdoConnectionString, SqlServerWithoutServerFailsWithoutThePassword)
{
    // Nothing listens on port 1 here: FreeTDS gives up at once.
    const QString message = openError(QStringLiteral(
        "Provider=SQLOLEDB;Data Source=127.0.0.1,1;Initial Catalog=HQ;User ID=sa;Password=Zq7SecretPw"));
    EXPECT_FALSE(message.isEmpty());
    EXPECT_FALSE(message.contains(QLatin1String("Zq7SecretPw"))) << message.toStdString();
}

TEST(AdoConnectionString, StatementsNeedAnOpenConnection)
{
    Connection cnn;
    EXPECT_FALSE(cnn.isOpen());
    EXPECT_THROW(cnn.Execute(QStringLiteral("SELECT 1")), DbError);
    EXPECT_THROW(cnn.OpenRecordset(QStringLiteral("SELECT 1")), DbError);
    EXPECT_THROW(cnn.BeginTrans(), DbError);
    EXPECT_EQ(cnn.pgHandle(), nullptr);
    EXPECT_EQ(cnn.sqliteHandle(), nullptr);
}

} // namespace
