#pragma once
// For the tests of the store windows: a fresh headquarters database on the engine of the test
// parameter (WriterSite) as gCnn, a program folder of the test's own holding the creation
// scripts (gAppPath), a parameter file, the store system's row in QZ_APSYS pointing at the test
// server as QZSA (PostgreSQL), an answerer of the system's dialogs, and every store database
// that the test had made dropped at the end.
#include "support/ModalAnswerer.h"
#include "support/PgTestDb.h"
#include "support/PrivateSettings.h"
#include "support/WriterSite.h"

#include "foundation/basBase.h"
#include "platform/Profile.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>

// Readable QString values in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace zel::test {

class StoreSite : public WriterSite
{
protected:
    void SetUp() override
    {
        privateSettingsHome();
        WriterSite::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        prog = dir.filePath(QStringLiteral("EXE"));
        QDir().mkpath(prog);
        const QDir src(SiteDb::scriptDir());
        for (const QString& f : src.entryList(QDir::Files))
            QFile::copy(src.filePath(f), QDir(prog).filePath(f));
        gAppPath = prog;
        gIniFile = dir.filePath(QStringLiteral("ZEL.INI"));
        gAppTitle = QStringLiteral("ZEL");
        gUserID = QStringLiteral("TESTER");
        if (GetParam() == DbEngine::PostgreSQL)
            storeSystem(QStringLiteral("DRIVER={PostgreSQL Unicode};DATABASE=[DBNAME];SERVER=") +
                            PgTestDb::attribute(QStringLiteral("host")) + QLatin1Char(':') +
                            PgTestDb::attribute(QStringLiteral("port")) + QStringLiteral(";UID=QZSA;PORT=5432"),
                        SiteDb::qzsaPassword());
    }
    void TearDown() override
    {
        gStoreCnn.reset();
        for (const QString& db : madeDbs)
            SiteDb::pgExec(QStringLiteral("postgres"),
                           QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(db));
        gAppTitle = m_title;
        WriterSite::TearDown();
    }

    // The store system's row: the connection template and the password, enciphered.
    void storeSystem(const QString& connTemplate, const QString& password)
    {
        exec(QStringLiteral("DELETE FROM QZ_APSYS WHERE APID = 'VK'"));
        cnn->Execute(QStringLiteral("INSERT INTO QZ_APSYS (APID, APName, ADOCntStr, DBPWD) VALUES ('VK', '門市', ?, ?)"),
                     {connTemplate, Encrypt(password, CipherKey())});
    }
    void exec(const QString& sql) { cnn->Execute(sql); }
    void store(const QString& zone, int listNo, const QString& id, const QString& compNo)
    {
        cnn->Execute(QStringLiteral("INSERT INTO STORE (ZoneNo, ListNo, StoreID, StoreName, CompNo) VALUES (?, ?, ?, ?, ?)"),
                     {zone, listNo, id, id, compNo});
    }
    QString scalar(const QString& sql)
    {
        RecordsetPtr rs = cnn->OpenRecordset(sql);
        return rs->EOF_() ? QString() : rs->value(0).toString();
    }
    // A database code of this test (letters, digits and "-"), dropped at the end.
    QString newDbCode(const QString& tag)
    {
        const QString code = QStringLiteral("ZelT-E%1-%2-%3")
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(QRandomGenerator::global()->bounded(100000))
                                 .arg(tag);
        madeDbs << code;
        return code;
    }
    static bool pgDbExists(const QString& name)
    {
        return !SiteDb::pgScalar(QStringLiteral("postgres"),
                                 QStringLiteral("SELECT 1 FROM pg_database WHERE datname = '%1'").arg(name))
                    .isEmpty();
    }
    QString progFile(const QString& name) const { return QDir(prog).filePath(name); }
    bool pg() const { return GetParam() == DbEngine::PostgreSQL; }

    QString prog;
    QStringList madeDbs;
    ModalAnswerer answer;

private:
    QString m_title = gAppTitle;
};

} // namespace zel::test
