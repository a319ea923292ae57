// genZEL15.bat as the setup tool runs it: the fixed database "ZEL". Only one test at a time may
// own that name, so these tests hold a server-side lock on it (and a CTest resource lock).
#include "support/SiteDb.h"

#include "platform/AdoConnection.h"

#include <gtest/gtest.h>

using zel::test::DbEngine;
using zel::test::SiteDb;

namespace {

TEST(GenZel15, CreatesZelThatQzsaUsesAndASecondRunKeepsItsRows)
{
    ZEL_SITE_DB(site, DbEngine::PostgreSQL, 0, QStringLiteral("ZEL"));
    ASSERT_EQ(site.hqName(), QStringLiteral("ZEL"));
    {
        zel::Connection c;
        c.setConnectionString(site.hqConnStr());
        c.Open();
        auto rs = c.OpenRecordset(QStringLiteral("SELECT current_database()"));
        EXPECT_EQ(rs->value(0).toString(), QStringLiteral("ZEL"));
        c.Execute(QStringLiteral("INSERT INTO STORE (StoreID, ListNo) VALUES ('S01', 1)"));
    }
    // Pressing the button again: exit code 0, nothing dropped or doubled.
    QString out;
    EXPECT_EQ(SiteDb::run(QStringLiteral("bash"), {SiteDb::scriptDir() + QStringLiteral("/genZEL15.bat")},
                          SiteDb::scriptDir(), &out),
              0)
        << out.toStdString();
    EXPECT_EQ(SiteDb::pgScalar(QStringLiteral("ZEL"), QStringLiteral("SELECT count(*) FROM store")), QStringLiteral("1"));
    EXPECT_EQ(SiteDb::pgScalar(QStringLiteral("ZEL"),
                               QStringLiteral("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'")),
              QStringLiteral("57"));
    // Started the way a plain shell starts a batch file name.
    EXPECT_EQ(SiteDb::run(QStringLiteral("/bin/sh"), {QStringLiteral("genZEL15.bat")}, SiteDb::scriptDir(), &out), 0)
        << out.toStdString();
}

} // namespace
