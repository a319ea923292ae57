#pragma once
// For the tests of the housekeeping runs: a headquarters database and three store databases on
// the engine of the test parameter, the headquarters one as gCnn, the store system's template
// in QZ_APSYS so that ConnetStoreDB reaches the stores by their CompNo, a program folder of the
// test's own (gAppPath), private per-user settings, recording system services, and an answerer
// of the system's dialogs (questions, timed notices, the calendar and the report window) that
// records what each showed.
#include "support/DbDump.h"
#include "support/PrivateSettings.h"
#include "support/SavedGlobals.h"
#include "support/SiteDb.h"

#include "dialogs/TimedNotice.h"
#include "dialogs/frmFgDate.h"
#include "dialogs/frmPrint.h"
#include "dialogs/frmSure.h"
#include "foundation/Globals.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "hqdata/fdZEL.h"
#include "platform/FlexGrid.h"
#include "platform/StatusPanel.h"
#include "platform/SystemServices.h"
#include "platform/TextFile.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace zel::test {

// Answers the system's dialogs while it lives.
class DialogAnswerer
{
public:
    DialogAnswerer()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start(15);
    }
    struct Question
    {
        QString text;
        QString title;
        bool okOnly;
    };
    QList<Question> questions;         // frmSure windows, in order
    QList<bool> answers;               // their answers (true OK); OK when none is left
    QStringList notices;               // timed notices: "seconds|text"
    QList<std::optional<QDate>> picks; // the calendar: a day to pick, or none (closed); none when empty
    QStringList calendarMonths;        // the month ("yyyy/MM") the calendar showed when it opened
    QList<QList<QStringList>> reports; // the report window's export rows, each time it showed

private:
    void poll()
    {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible())
            return;
        if (auto* sure = qobject_cast<frmSure*>(w)) {
            questions.append({sure->elaMsg->Caption(), sure->windowTitle(), !sure->cmdCancel->isVisible()});
            const bool ok = answers.isEmpty() ? true : answers.takeFirst();
            (ok ? sure->cmdOK : sure->cmdCancel)->click();
        } else if (auto* n = qobject_cast<TimedNotice*>(w)) {
            notices << QString::number(n->seconds()) + QLatin1Char('|') + n->txtMsg->toPlainText();
            n->close();
        } else if (auto* cal = qobject_cast<frmFgDate*>(w)) {
            calendarMonths << cal->fgCal->Tag();
            const std::optional<QDate> pick = picks.isEmpty() ? std::nullopt : picks.takeFirst();
            if (!pick) {
                cal->cmdExit->click();
                return;
            }
            // Turn to the month, then Enter on the day's cell.
            while (cal->fgCal->Tag() != pick->toString(QStringLiteral("yyyy/MM"))) {
                const QDate shown = QDate::fromString(cal->fgCal->Tag() + QStringLiteral("/01"), QStringLiteral("yyyy/MM/dd"));
                QMetaObject::invokeMethod(cal, shown < *pick ? "imgNext_Click" : "imgPrev_Click");
            }
            for (int r = 1; r < cal->fgCal->Rows(); ++r)
                for (int c = 0; c < cal->fgCal->Cols(); ++c)
                    if (cal->fgCal->TextMatrix(r, c).trimmed() == QString::number(pick->day())) {
                        cal->fgCal->setRow(r);
                        cal->fgCal->setCol(c);
                        QTest::keyClick(cal->fgCal, Qt::Key_Return);
                        return;
                    }
        } else if (auto* report = qobject_cast<frmPrint*>(w)) {
            reports << report->exportRows();
            report->cmdExit->click();
        }
    }
    QTimer m_timer;
};

class HousekeepingSite : public ::testing::TestWithParam<DbEngine>
{
protected:
    void SetUp() override
    {
        privateSettingsHome();
        ASSERT_TRUE(dir.isValid());
        prog = dir.filePath(QStringLiteral("EXE"));
        QDir().mkpath(prog);
        gAppPath = prog;
        gErrFile = dir.filePath(QStringLiteral("err.log"));
        gLogFile = dir.filePath(QStringLiteral("run.log"));
        gIniFile = dir.filePath(QStringLiteral("ZEL.INI"));
        gInstallIni.clear();
        writeAnsiText(gIniFile, QStringLiteral("[PARAM]\r\n"));
        gAppTitle = QStringLiteral("ZEL");
        gUserID = QStringLiteral("TESTER");
        gLoginWS = QStringLiteral("HQPC1");
        gDateFmt = QStringLiteral("YYYY/MM/DD");
        gDateSep = QStringLiteral("/");
        gZELMode = true;
        site = std::make_unique<SiteDb>(GetParam(), storeCount());
        if (!site->available())
            GTEST_SKIP() << "ZEL_TEST_PG is not set";
        ASSERT_TRUE(site->ok()) << site->error().toStdString();
        ASSERT_TRUE(ConnectADO(site->hqConnStr(), hq));
        SetDBType(hq);
        gCnn = hq;
        gConnStr = site->hqConnStr();
        gStoreCnn.reset();
        QString tpl;
        if (pg()) {
            tpl = site->connStr(QStringLiteral("[DBNAME]"));
            tpl = tpl.left(tpl.indexOf(QStringLiteral(";PWD=")));
        } else if (storeCount() > 0) {
            tpl = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
                  QFileInfo(site->storeName(0)).absolutePath() + QStringLiteral("/[DBNAME].mdb");
        } else {
            tpl = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + dir.filePath(QStringLiteral("[DBNAME].mdb"));
        }
        hq->Execute(QStringLiteral("INSERT INTO QZ_APSYS (APID, ADOCntStr, DBPWD) VALUES ('VK', %1, %2)")
                        .arg(QuotStr(tpl), QuotStr(Encrypt(SiteDb::qzsaPassword(), CipherKey()))));
    }
    void TearDown() override
    {
        if (gStoreCnn)
            gStoreCnn->Close();
        for (auto& c : m_stores)
            if (c)
                c->Close();
        if (hq)
            hq->Close();
        saved.restore();
        site.reset();
    }
    virtual int storeCount() const { return 3; }
    bool pg() const { return GetParam() == DbEngine::PostgreSQL; }

    // The CompNo by which ConnetStoreDB finds store database i.
    QString code(int i) const { return pg() ? site->storeName(i) : QFileInfo(site->storeName(i)).completeBaseName(); }
    void addStore(const QString& id, const QString& compNo, const QString& zone = QStringLiteral("01"), int list = 1)
    {
        hq->Execute(QStringLiteral("INSERT INTO STORE (StoreID, StoreName, CompNo, ZoneNo, ListNo) VALUES (?, ?, ?, ?, ?)"),
                    {id, id, compNo, zone, list});
    }
    // A connection of the test's own to store database i.
    ConnectionPtr store(int i)
    {
        if (m_stores.size() <= size_t(i))
            m_stores.resize(size_t(i) + 1);
        if (!m_stores[size_t(i)]) {
            ConnectionPtr c;
            EXPECT_TRUE(ConnectADO(site->storeConnStr(i), c));
            m_stores[size_t(i)] = c;
        }
        return m_stores[size_t(i)];
    }
    static QString scalar(const ConnectionPtr& c, const QString& sql)
    {
        RecordsetPtr rs = c->OpenRecordset(sql);
        return rs->EOF_() ? QString() : valueText(rs->value(0));
    }
    static long count(const ConnectionPtr& c, const QString& table, const QString& where = QString())
    {
        return test::rowCount(*c, table, where);
    }
    // The audit rows of a program: "action|message|remark", oldest first.
    QStringList audit(const QString& progID) const
    {
        QStringList out;
        auto rs = hq->OpenRecordset(QStringLiteral("SELECT ActionID, LogMsg, Remark FROM xxAPLOG WHERE ProgID = ") +
                                    QuotStr(progID) + QStringLiteral(" ORDER BY RNo"));
        for (; !rs->EOF_(); rs->MoveNext())
            out << valueText(rs->value(0)) + QLatin1Char('|') + valueText(rs->value(1)) + QLatin1Char('|') +
                       valueText(rs->value(2));
        return out;
    }
    QString errorLog() const { return QFile::exists(gErrFile) ? readAnsiText(gErrFile) : QString(); }

    QTemporaryDir dir;
    QString prog;
    ScopedRecordingServices services;
    std::unique_ptr<SiteDb> site;
    ConnectionPtr hq;
    DialogAnswerer answer;

private:
    std::vector<ConnectionPtr> m_stores;
    SavedGlobals saved;
};

inline std::string engineName(const ::testing::TestParamInfo<DbEngine>& info)
{
    return info.param == DbEngine::PostgreSQL ? "PostgreSQL" : "SQLite";
}

} // namespace zel::test

#define ZEL_HOUSEKEEPING_ENGINES(fixture)                                                                    \
    INSTANTIATE_TEST_SUITE_P(Engines, fixture,                                                               \
                             ::testing::Values(::zel::test::DbEngine::PostgreSQL, ::zel::test::DbEngine::SQLite), \
                             ::zel::test::engineName)
