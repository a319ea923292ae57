// The web-customer download: a real FTP server on the loopback (pyftpdlib, started and stopped
// here), real files and a real headquarters database.
#include "support/WriterSite.h"

#include "ddload/bmWebCust.h"
#include "foundation/Globals.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "platform/AdoConnection.h"
#include "platform/AnsiCodec.h"
#include "platform/StatusPanel.h"
#include "platform/SystemServices.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace zel;
using namespace zel::test;

namespace {

// Runs LoadWebCustData end to end against a served folder and checks what each run leaves behind.
// The fixture points the xxPARAM rows at its own server, so the loader takes host, user and
// password from the database. A test publishes CSV files into the served folder, calls the loader
// with the local folder, then compares the CUST rows, the audit rows in xxAPLOG, the files left
// locally and the log texts. Order matters: the server must have its port before the host
// parameter is written, and later runs in a test build on the rows and files of earlier ones.
const QString kUser = QStringLiteral("webcust");
const QString kPassword = QStringLiteral("s3cret-pw");

// A customer file as the service writes it: a header, then the lines, CP950 with CR LF.
QByteArray custFile(const QStringList& lines)
{
    // The header names 13 columns, so a complete line has 12 commas, even where the last value is
    // empty. The text ends with CR LF, so the last customer line is terminated like the others.
    return ansi::encode(QStringLiteral("no,name,contact,sex,addr2,zip,street,city,x,tel,mail,fax,bonus\r\n") +
                        lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

class WebCust : public WriterSite
{
protected:
    void SetUp() override
    {
        WriterSite::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be checked here before the connection is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        gZELMode = true;
        hq = cnn;
        // The server's root is the ftp folder, so a client sees this one as httpdocs/csv, the path
        // that the failed change of directory reports.
        remote = dir.filePath(QStringLiteral("ftp/httpdocs/csv"));
        local = dir.filePath(QStringLiteral("web"));
        ASSERT_TRUE(QDir().mkpath(remote));
        ASSERT_TRUE(QDir().mkpath(local));
        startServer();
        // The port is picked at run time, so it travels inside the host value, and startServer
        // must have run before this line.
        setParam(QStringLiteral("WebCustHost"), QStringLiteral("127.0.0.1:") + QString::number(port));
        setParam(QStringLiteral("WebCustUser"), kUser);
        // The parameter holds the encrypted form, while the server is started with the plain one;
        // a login therefore succeeds only if the loader decrypts it with the same key.
        setParam(QStringLiteral("WebCustPWD"), Encrypt(kPassword, CipherKey()));
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped or failed SetUp, when there may be no process to
        // stop. Otherwise the server gets three seconds to end by itself before it is killed.
        if (server.state() != QProcess::NotRunning) {
            server.terminate();
            if (!server.waitForFinished(3000)) {
                server.kill();
                server.waitForFinished(3000);
            }
        }
        gZELMode = savedZELMode;
        WriterSite::TearDown();
    }

    void startServer()
    {
        {
            // Listening on port 0 lets the system choose a free port. The inner block destroys the
            // probe, which releases the port before the server binds it.
            QTcpServer probe;
            ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
            port = probe.serverPort();
        }
        // Error output is merged into standard output so that the readAll in the failure message
        // below shows both.
        server.setProcessChannelMode(QProcess::MergedChannels);
        server.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-m"), QStringLiteral("pyftpdlib"), QStringLiteral("-i"),
                      QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(port),
                      QStringLiteral("-u"), kUser, QStringLiteral("-P"), kPassword, QStringLiteral("-d"),
                      dir.filePath(QStringLiteral("ftp")), QStringLiteral("-w")});
        ASSERT_TRUE(server.waitForStarted(5000));
        // A started process is not yet a listening one, so the port is polled until it accepts a
        // connection. Each of the 100 tries waits up to 100 ms and then sleeps 50 ms, about 15
        // seconds at the most.
        for (int i = 0; i < 100; ++i) {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, port);
            if (s.waitForConnected(100))
                return;
            QThread::msleep(50);
        }
        FAIL() << "the FTP server did not start: " << server.readAll().toStdString();
    }
    void setParam(const QString& id, const QString& value)
    {
        // Deleting first leaves one row per parameter, so a test can change a value that SetUp has
        // already written.
        hq->Execute(QStringLiteral("DELETE FROM xxPARAM WHERE ParamID = ") + QuotStr(id));
        hq->Execute(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES (") + QuotStr(id) +
                    QStringLiteral(", ") + QuotStr(value) + QStringLiteral(")"));
    }
    void publish(const QString& name, const QByteArray& bytes)
    {
        // Truncating lets a test replace a published file under the same name. The file closes
        // when f goes out of scope, so its bytes are written out before the loader runs.
        QFile f(remote + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QStringList audits(const QString& progID) const
    {
        // Each row becomes "ActionID|LogMsg". Ordering by RNo lets a test take last() as the
        // newest row.
        QStringList out;
        RecordsetPtr rs =
            hq->OpenRecordset(QStringLiteral("SELECT ActionID, LogMsg FROM xxAPLOG WHERE ProgID = ") +
                              QuotStr(progID) + QStringLiteral(" ORDER BY RNo"));
        for (; !rs->EOF_(); rs->MoveNext())
            out << valueText(rs->value(0)) + QLatin1Char('|') + valueText(rs->value(1));
        return out;
    }
    // Every CUST row, every column, in customer order.
    QString customers() const
    {
        QStringList rows;
        RecordsetPtr rs = hq->OpenRecordset(QStringLiteral("SELECT * FROM CUST ORDER BY CustNO"));
        for (; !rs->EOF_(); rs->MoveNext()) {
            QStringList f;
            // Column names come from the recordset, so comparing two of these texts catches a
            // change in a column that no test names.
            for (int i = 0; i < rs->FieldCount(); ++i)
                f << rs->fieldInfo(i).name + QLatin1Char('=') + valueText(rs->value(i));
            rows << f.join(QLatin1Char('|'));
        }
        return rows.join(QLatin1Char('\n'));
    }
    QString field(const QString& custNo, const QString& column) const
    {
        RecordsetPtr rs = hq->OpenRecordset(QStringLiteral("SELECT ") + column +
                                            QStringLiteral(" FROM CUST WHERE CustNO = ") + QuotStr(custNo));
        return rs->EOF_() ? QStringLiteral("<none>") : valueText(rs->value(0));
    }
    QString fileText(const QString& path) const
    {
        // A log that was never written reads as empty text, so the checks that it lacks the
        // password still hold.
        return QFile::exists(path) ? readAnsiText(path) : QString();
    }
    QStringList localFiles(const QString& sub = QString()) const
    {
        // Only plain files are listed, so the LOG subfolder does not count as something left in
        // the local folder.
        return QDir(sub.isEmpty() ? local : local + QLatin1Char('/') + sub)
            .entryList({QStringLiteral("*")}, QDir::Files, QDir::Name);
    }

    QString remote, local;
    QProcess server;
    quint16 port = 0;
    ConnectionPtr hq;
    StatusPanel panel;
    // Initialised when the fixture is constructed, before SetUp changes the global, so TearDown
    // can put the earlier value back.
    const bool savedZELMode = gZELMode;
};

TEST_P(WebCust, NewKnownAndRepeatedFiles)
{
    // BirthDate, TPoint and Remark have no column in the file; they are set here to show that an
    // update leaves them alone.
    hq->Execute(
        QStringLiteral("INSERT INTO CUST (CustNO, CustName, BirthDate, TPoint, BonusAmt, Remark) VALUES "
                       "('K1', 'Old', '1980-02-03', 7, 100, 'kept')"));
    // N1 appears twice to give an insert and an update within one file. K1 carries a street of 45
    // characters and a bonus with letters after the number.
    publish(
        QStringLiteral("CI20240105.csv"),
        custFile({QStringLiteral("N1,新客戶,Ann,female,二樓,100,忠孝東路一段1號,台北市,x,02-1,a@x,02-9,10"),
                  QStringLiteral("K1,老客戶,Bob,m,,200,") + QString(45, QLatin1Char('S')) +
                      QStringLiteral(",City,x,02-2,b@x,,20.5abc"),
                  QStringLiteral("N1,新客戶,Ann,F,二樓,100,忠孝東路一段1號,台北市,x,02-3,a@x,02-9,5")}));
    // All 13 fields are present but the bonus is empty, which must count as 0 and not as a broken
    // line.
    publish(QStringLiteral("CI20240106.csv"), custFile({QStringLiteral("N2,Two,,M,,,,,,,,,")}));

    ASSERT_TRUE(LoadWebCustData(local, &panel)) << fileText(gErrFile).toStdString();
    EXPECT_EQ(panel.Caption(), QStringLiteral("找到WebCust檔共2個,已處理完畢"));
    // A new customer added, then updated by its second line: the amounts add up.
    EXPECT_EQ(field(QStringLiteral("N1"), QStringLiteral("BonusAmt")), QStringLiteral("15"));
    EXPECT_EQ(field(QStringLiteral("N1"), QStringLiteral("Tel1")), QStringLiteral("02-3"));
    EXPECT_EQ(field(QStringLiteral("N1"), QStringLiteral("CustSex")), QStringLiteral("F"));
    EXPECT_EQ(field(QStringLiteral("N1"), QStringLiteral("BillAddr1")),
              QStringLiteral("台北市忠孝東路一段1號"));
    EXPECT_EQ(field(QStringLiteral("N1"), QStringLiteral("BillAddr2")), QStringLiteral("二樓"));
    // A known customer: the file's columns over the stored row, the rest kept.
    EXPECT_EQ(field(QStringLiteral("K1"), QStringLiteral("CustName")), QStringLiteral("老客戶"));
    // The stored 100 plus 20.5; the letters after the number are dropped.
    EXPECT_EQ(field(QStringLiteral("K1"), QStringLiteral("BonusAmt")), QStringLiteral("120.5"));
    EXPECT_EQ(field(QStringLiteral("K1"), QStringLiteral("BirthDate")), QStringLiteral("1980/02/03"));
    EXPECT_EQ(field(QStringLiteral("K1"), QStringLiteral("TPoint")), QStringLiteral("7"));
    EXPECT_EQ(field(QStringLiteral("K1"), QStringLiteral("Remark")), QStringLiteral("kept"));
    // The city comes before the street and the result is cut to 40 characters: 4 of "City" and 36
    // of the 45 street letters.
    EXPECT_EQ(field(QStringLiteral("K1"), QStringLiteral("BillAddr1")),
              QStringLiteral("City") + QString(36, QLatin1Char('S')));
    EXPECT_EQ(field(QStringLiteral("N2"), QStringLiteral("BonusAmt")), QStringLiteral("0"));

    const QStringList first = audits(QStringLiteral("ZEL"));
    // The download writes one row for the whole run, naming both files, whereas the merge writes
    // one row per file.
    ASSERT_EQ(first.size(), 1);
    EXPECT_TRUE(first.first().startsWith(QStringLiteral("LoadWebCustData|下載ok:")));
    EXPECT_TRUE(first.first().contains(QStringLiteral("CI20240105.csv,")));
    EXPECT_TRUE(first.first().contains(QStringLiteral("CI20240106.csv,")));
    QStringList loaded = audits(QStringLiteral("DD檔轉入"));
    // Sorted because the order in which the files are merged is not part of the check. The date in
    // each row matches the digits in the file name.
    loaded.sort();
    EXPECT_EQ(loaded, QStringList({"WebCust轉入|日期:2024/01/05", "WebCust轉入|日期:2024/01/06"}));
    // Merged files leave the local folder and turn up in LOG, so the next run does not find them
    // as leftovers.
    EXPECT_EQ(localFiles(), QStringList());
    EXPECT_EQ(localFiles(QStringLiteral("LOG")), QStringList({"CI20240105.csv", "CI20240106.csv"}));
    // The server's files stay.
    EXPECT_EQ(QDir(remote).entryList(QDir::Files).size(), 2);

    // The same files again: fetched and offered, but merged once only.
    const QString after = customers();
    ASSERT_TRUE(LoadWebCustData(local, &panel));
    EXPECT_EQ(customers(), after);
    // The second run still writes its own audit rows, one for the download and two for the files,
    // though no customer changes.
    EXPECT_EQ(audits(QStringLiteral("ZEL")).size(), 2);
    EXPECT_EQ(audits(QStringLiteral("DD檔轉入")).size(), 4);
    EXPECT_EQ(hq->OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM WebCustFile"))->value(0).toInt(), 2);
    EXPECT_EQ(localFiles(), QStringList());
    // A second record of a merged file is refused, so two workstations cannot both merge it.
    EXPECT_ANY_THROW(hq->Execute(QStringLiteral("INSERT INTO WebCustFile (FileName, FileSize, FileSHA256) "
                                                "SELECT FileName, FileSize, FileSHA256 FROM WebCustFile")));

    // A corrected file under a known name is new content: it is merged.
    publish(QStringLiteral("CI20240106.csv"), custFile({QStringLiteral("N2,Two,,M,,,,,,,,,3")}));
    ASSERT_TRUE(LoadWebCustData(local, &panel));
    // The first version of this file gave N2 a bonus of 0, so merging the new content gives 0 + 3.
    EXPECT_EQ(field(QStringLiteral("N2"), QStringLiteral("BonusAmt")), QStringLiteral("3"));
    EXPECT_TRUE(services.rec.boxes.isEmpty());
    // The password never reaches a log.
    EXPECT_FALSE(fileText(gErrFile).contains(kPassword));
    EXPECT_FALSE(fileText(gLogFile).contains(kPassword));
}

TEST_P(WebCust, AFileThatFailsPartWayLeavesTheCustomersAsTheyWere)
{
    // The N6 line has 12 fields, one short, while N5 before it is complete. N5 must therefore be
    // undone when N6 fails.
    publish(QStringLiteral("CI20240107.csv"),
            custFile({QStringLiteral("N5,Five,,M,,,,,,,,,10"), QStringLiteral("N6,Six,,M,,,,,,,,")}));
    // The result stays true because the download worked; a file that fails to merge shows only in
    // its audit row and the error log.
    ASSERT_TRUE(LoadWebCustData(local, &panel));
    EXPECT_EQ(field(QStringLiteral("N5"), QStringLiteral("CustName")), QStringLiteral("<none>"));
    EXPECT_EQ(audits(QStringLiteral("DD檔轉入")),
              QStringList{QStringLiteral("WebCust轉入|轉入失敗:CI20240107.csv")});
    // A failed file stays in the local folder and does not move to LOG.
    EXPECT_EQ(localFiles(), QStringList{QStringLiteral("CI20240107.csv")});
    EXPECT_TRUE(fileText(gErrFile).contains(QStringLiteral("LoadWebCustFile")));
    EXPECT_TRUE(services.rec.boxes.isEmpty());

    // Corrected on the server: the next run fetches it over the local copy and merges it once.
    publish(QStringLiteral("CI20240107.csv"),
            custFile({QStringLiteral("N5,Five,,M,,,,,,,,,10"), QStringLiteral("N6,Six,,M,,,,,,,,,1")}));
    ASSERT_TRUE(LoadWebCustData(local, &panel));
    // 10 and not 20: nothing from the failed attempt was kept.
    EXPECT_EQ(field(QStringLiteral("N5"), QStringLiteral("BonusAmt")), QStringLiteral("10"));
    EXPECT_EQ(field(QStringLiteral("N6"), QStringLiteral("BonusAmt")), QStringLiteral("1"));
    EXPECT_EQ(localFiles(), QStringList());
}

TEST_P(WebCust, DownloadFailuresWriteTheirAuditRowAndLoadNothing)
{
    // A file left from an earlier run is not loaded when the download fails.
    QFile left(local + QStringLiteral("/CI20230101.csv"));
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.write(custFile({QStringLiteral("L1,Left,,M,,,,,,,,,1")}));
    left.close();

    struct Case
    {
        std::function<void()> prepare;
        QString audit;
    };
    // The cases run in order and each starts from the state the last one left. The first needs the
    // served folder still empty. The third restores the right password, since otherwise the login
    // would fail before the folder is looked for.
    const QList<Case> cases{
        {[] {}, QStringLiteral("沒有下載檔案..")},
        {[&] { setParam(QStringLiteral("WebCustPWD"), Encrypt(QStringLiteral("wrong"), CipherKey())); },
         QStringLiteral("無法登入FTP")},
        {[&] {
             setParam(QStringLiteral("WebCustPWD"), Encrypt(kPassword, CipherKey()));
             QDir(remote).removeRecursively();
         },
         QStringLiteral("無法CD到下載目錄:httpdocs/csv")},
        {[&] { setParam(QStringLiteral("WebCustHost"), QStringLiteral("127.0.0.1/x?y")); },
         QStringLiteral("無法登入FTP")},
    };
    for (const Case& c : cases) {
        c.prepare();
        EXPECT_FALSE(LoadWebCustData(local, &panel)) << c.audit.toStdString();
        EXPECT_EQ(audits(QStringLiteral("ZEL")).last(), QStringLiteral("LoadWebCustData|") + c.audit);
    }
    // One download row per case, so four in all; a failure is neither skipped nor recorded twice.
    EXPECT_EQ(audits(QStringLiteral("ZEL")).size(), cases.size());
    EXPECT_EQ(field(QStringLiteral("L1"), QStringLiteral("CustName")), QStringLiteral("<none>"));
    EXPECT_TRUE(audits(QStringLiteral("DD檔轉入")).isEmpty());

    // No local folder: nothing is tried, nothing written.
    EXPECT_FALSE(LoadWebCustData(dir.filePath(QStringLiteral("missing")), &panel));
    // The count is still four: a missing local folder ends the run before any audit row is
    // written.
    EXPECT_EQ(audits(QStringLiteral("ZEL")).size(), cases.size());
    EXPECT_FALSE(fileText(gErrFile).contains(kPassword));
}

// The suite is parameterised by engine, and PostgreSQL is the one it runs on; engineName supplies
// the suffix of the test names.
INSTANTIATE_TEST_SUITE_P(Engines, WebCust, ::testing::Values(DbEngine::PostgreSQL), engineName);

} // namespace
