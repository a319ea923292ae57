#pragma once
// For the tests of record writers: a fresh headquarters database (SiteDb) on the engine of the
// test parameter, opened as a connection of the system with the dialect set from it, an error
// log of its own and recording system services. The globals that the writers and the reporters
// read are put back afterwards.
#include "SavedGlobals.h"
#include "SiteDb.h"

#include "foundation/Globals.h"
#include "foundation/basADODB.h"
#include "platform/AdoConnection.h"
#include "platform/SystemServices.h"
#include "platform/TextFile.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace zel::test {

class WriterSite : public ::testing::TestWithParam<DbEngine>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        gErrFile = dir.filePath(QStringLiteral("err.log"));
        gLogFile = dir.filePath(QStringLiteral("run.log"));
        site = std::make_unique<SiteDb>(GetParam(), 0);
        if (!site->available())
            GTEST_SKIP() << "ZEL_TEST_PG is not set";
        ASSERT_TRUE(site->ok()) << site->error().toStdString();
        ASSERT_TRUE(ConnectADO(site->hqConnStr(), cnn));
        SetDBType(cnn);
        gCnn = cnn;
    }
    void TearDown() override
    {
        if (cnn)
            cnn->Close();
        cnn.reset();
        saved.restore();
        site.reset();
    }

    // The whole row of a table with that RNo (fails the test when there is none).
    RecordsetPtr row(const QString& table, const QVariant& rno)
    {
        RecordsetPtr rs = cnn->OpenRecordset(QStringLiteral("SELECT * FROM ") + table +
                                             QStringLiteral(" WHERE RNo = ") + rno.toString());
        EXPECT_FALSE(rs->EOF_()) << table.toStdString() << " has no row " << rno.toString().toStdString();
        return rs;
    }
    long count(const QString& table)
    {
        return long(
            cnn->OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM ") + table)->value(0).toLongLong());
    }
    // The database server's current time.
    QDateTime serverNow()
    {
        return toDate(
            cnn->OpenRecordset(QStringLiteral("SELECT ") + gNowSQL + QStringLiteral(" AS t"))->value(0));
    }
    static QDateTime toDate(const QVariant& v)
    {
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime();
        if (v.typeId() == QMetaType::QDate)
            return QDateTime(v.toDate(), QTime(0, 0));
        QDateTime d = QDateTime::fromString(v.toString().left(19), QStringLiteral("yyyy/MM/dd HH:mm:ss"));
        if (!d.isValid())
            d = QDateTime::fromString(v.toString().left(19), Qt::ISODate);
        return d;
    }
    // The error log's text (empty when none was written).
    QString errorLog() const { return QFile::exists(gErrFile) ? readAnsiText(gErrFile) : QString(); }
    int boxes() const { return int(services.rec.boxes.size()); }

    QTemporaryDir dir;
    ScopedRecordingServices services;
    std::unique_ptr<SiteDb> site;
    ConnectionPtr cnn;

private:
    SavedGlobals saved;
};

inline void PrintTo(DbEngine e, std::ostream* os)
{
    *os << (e == DbEngine::PostgreSQL ? "PostgreSQL" : "SQLite");
}

inline std::string engineName(const ::testing::TestParamInfo<DbEngine>& info)
{
    return info.param == DbEngine::PostgreSQL ? "PostgreSQL" : "SQLite";
}

} // namespace zel::test

// Runs the tests of a WriterSite fixture on both engines.
#define ZEL_WRITER_ENGINES(fixture)                                                                          \
    INSTANTIATE_TEST_SUITE_P(                                                                                \
        Engines, fixture,                                                                                    \
        ::testing::Values(::zel::test::DbEngine::PostgreSQL, ::zel::test::DbEngine::SQLite),                 \
        ::zel::test::engineName)
