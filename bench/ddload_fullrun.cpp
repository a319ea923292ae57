// The full load run of the loader window ("&E 執行轉檔") without a screen: listing, the loader of
// each kind, the store-day aggregation with each loaded store-day and the audit rows, all
// through the window's own set-up and run handler.
//
// Usage:
//   bench_ddload --full-run --hq ADO-connection-string --store ADO-connection-string
//                [store-days] [bills]
//   bench_ddload --full-run --hq ADO-connection-string --dir FOLDER [--ws WORKSTATION]
// The first form is the benchmark: it generates one store's files and writes to both databases,
// which must hold their tables (genZELTable.sql and genTable.sql). The store connection is reached
// as the window reaches it, through ConnetStoreDB in test mode: the store's STORE row (S001, added
// when missing) names the store database in CompNo, and the store connection string with its
// DATABASE replaced by ZEL serves as the template. Prints files, store-days aggregated, seconds
// and value lines per second. The window's status panel pauses 0.2 s at every status text (three
// per store-day file); that share is printed too.
// The second form loads an existing exchange folder of a site as the program would: its STORE
// rows and its store system's row in QZ_APSYS name the store databases; nothing is generated and
// STORE is not touched. --ws is the workstation name (default BENCH).
//
// Either way no one sits at the screen: message boxes are answered with their first button (OK,
// Yes) and printed as "box: <text>", a timed notice is closed at once and printed as
// "notice: <text>", and the window's switches come from the per-user settings as when it opens.
// Every file's status is printed as "file <name>: <status>". The exit code is 0 when every file
// was loaded (or, with --dir, taken by another workstation meanwhile), else 1; 2 for bad usage.
//
// Environment ZEL_FAILPOINT=<point>[:<n>][:stop] interrupts the run as a user would: the n-th time
// (default the first) the loader passes the named point (foundation/FailPoint.h; "*" for any),
// the program kills itself with SIGKILL, or with "stop" stops itself with SIGSTOP after printing
// "stopped at <point>" (a test then acts and lets it continue).
#include "ddload/fmLoadDDFile.h"
#include "dialogs/frmMsg.h"
#include "foundation/FailPoint.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "hqdata/fdZEL.h"
#include "platform/AdoConnection.h"
#include "platform/FlexGrid.h"
#include "platform/SystemServices.h"
#include "platform/TextFile.h"
#include "tools/lib/DDFileGen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

using namespace zel;

namespace {

long scalar(const ConnectionPtr& c, const QString& sql)
{
    auto rs = c->OpenRecordset(sql);
    return rs->EOF_() ? 0 : long(rs->value(0).toLongLong());
}

// Boxes answered with their first button, and shown on the standard output; pauses slept as the
// program sleeps them.
class HeadlessServices : public RecordingSystemServices
{
public:
    void pause(int milliseconds) override
    {
        if (milliseconds > 0)
            QThread::msleep(static_cast<unsigned long>(milliseconds));
    }
    int messageBox(const QString& text, int buttons, MsgIcon icon, const QString& title) override
    {
        std::printf("box: %s\n", qPrintable(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '))));
        std::fflush(stdout);
        return RecordingSystemServices::messageBox(text, buttons, icon, title);
    }
};

void armFailPoint()
{
    const QByteArray setting = qgetenv("ZEL_FAILPOINT");
    if (setting.isEmpty())
        return;
    const QList<QByteArray> parts = setting.split(':');
    const std::string name = parts.value(0).toStdString();
    const long at = parts.size() > 1 ? std::max(1L, parts[1].toLong()) : 1;
    const bool stop = parts.size() > 2 && parts[2] == "stop";
    gFailPointHook = [name, at, stop, seen = 0L](const char* point) mutable {
        if (name != "*" && name != point)
            return;
        if (++seen != at)
            return;
        if (stop) {
            std::printf("stopped at %s\n", point);
            std::fflush(stdout);
            raise(SIGSTOP);
            return;
        }
        kill(getpid(), SIGKILL);
    };
}

} // namespace

int runFullLoad(int argc, char** argv)
{
    std::unique_ptr<QApplication> ownApp;
    if (!QCoreApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int s_argc = 1;
        ownApp = std::make_unique<QApplication>(s_argc, argv);
    }
    QString hqAdo, storeAdo, givenDir, ws = QStringLiteral("BENCH");
    QStringList rest;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--hq") && i + 1 < argc)
            hqAdo = QString::fromLocal8Bit(argv[++i]);
        else if (a == QLatin1String("--store") && i + 1 < argc)
            storeAdo = QString::fromLocal8Bit(argv[++i]);
        else if (a == QLatin1String("--dir") && i + 1 < argc)
            givenDir = QString::fromLocal8Bit(argv[++i]);
        else if (a == QLatin1String("--ws") && i + 1 < argc)
            ws = QString::fromLocal8Bit(argv[++i]);
        else if (a != QLatin1String("--full-run"))
            rest << a;
    }
    const bool siteMode = !givenDir.isEmpty();
    if (hqAdo.isEmpty() || (storeAdo.isEmpty() && !siteMode)) {
        std::fprintf(stderr,
                     "bench_ddload --full-run: give --hq and --store ADO connection strings, or --hq and "
                     "--dir\n");
        return 2;
    }
    const int days = rest.size() > 0 ? std::max(1, rest[0].toInt()) : 20;
    const int bills = rest.size() > 1 ? std::max(1, rest[1].toInt()) : 600;

    QTemporaryDir work;
    gErrFile = work.filePath(QStringLiteral("err.log"));
    gLogFile = work.filePath(QStringLiteral("run.log"));
    gIniFile = work.filePath(QStringLiteral("ZEL.INI"));
    writeAnsiText(gIniFile, siteMode ? QStringLiteral("[PARAM]\r\nDDSettleSeconds=0\r\n")
                                     : QStringLiteral("[PARAM]\r\nDDSettleSeconds=0\r\nTestMode=1\r\n"));
    gUserID = QStringLiteral("bench");
    gLoginWS = ws;
    gZELMode = true;
    gDateFmt = QStringLiteral("YYYY/MM/DD");
    gDateSep = QStringLiteral("/");
    HeadlessServices services;
    setSystemServices(&services);
    armFailPoint();

    int rc = 0;
    try {
        ConnectionPtr hq;
        if (!ConnectADO(hqAdo, hq))
            throw Error(QStringLiteral("cannot connect to the headquarters database"));
        SetDBType(hq);
        gCnn = hq;
        QString in = givenDir;
        qint64 valueLines = 0;
        if (siteMode) {
            gConnStr = hqAdo;
        } else {
            // ConnetStoreDB in test mode: every "=ZEL" of gConnStr becomes "=" + the store's CompNo.
            static const QRegularExpression dbAttr(QStringLiteral("(DATABASE=)([^;]*)"),
                                                   QRegularExpression::CaseInsensitiveOption);
            const auto m = dbAttr.match(storeAdo);
            if (!m.hasMatch())
                throw Error(QStringLiteral("the store connection string names no DATABASE"));
            const QString storeDb = m.captured(2);
            gConnStr =
                QString(storeAdo).replace(m.capturedStart(2), m.capturedLength(2), QStringLiteral("ZEL"));
            const QString storeID = QStringLiteral("S001");
            if (scalar(hq,
                       QStringLiteral("SELECT COUNT(*) FROM STORE WHERE StoreID = ") + QuotStr(storeID)) == 0)
                hq->Execute(
                    QStringLiteral("INSERT INTO STORE (StoreID, StoreName, CompNo, ZoneNo, ListNo, Remark) "
                                   "VALUES (%1, 'bench', %2, '01', 1, '')")
                        .arg(QuotStr(storeID), QuotStr(storeDb)));
            else
                hq->Execute(QStringLiteral("UPDATE STORE SET CompNo = %1 WHERE StoreID = %2")
                                .arg(QuotStr(storeDb), QuotStr(storeID)));

            // The exchange folder: the store's transaction and customer files of every day.
            in = work.filePath(QStringLiteral("DDFILE/IN"));
            tools::DDGenOptions o;
            o.opDate = QDate(2024, 3, 1);
            o.bills = bills;
            for (const tools::DDStoreDay& day : tools::writeStoreDays({storeID}, days, o, in, false))
                valueLines += day.rowCount() + day.customers.rows.size();
        }

        const long aggregatedBefore = scalar(
            hq, QStringLiteral("SELECT COUNT(*) FROM xxAPLOG WHERE ProgID = '轉入總部' AND LogMsg LIKE '已成功%'"));
        fmLoadDDFile form;
        form.InitForm();
        form.txtDir->setText(in);
        // The timed notice of a failed file is closed as soon as it shows.
        QTimer closeNotices;
        closeNotices.setInterval(20);
        QObject::connect(&closeNotices, &QTimer::timeout, [] {
            if (frmMsg::isLoaded() && frmMsg::instance().isVisible()) {
                std::printf("notice: %s\n", qPrintable(frmMsg::instance().txtMsg->toPlainText().replace(
                                                QLatin1Char('\n'), QLatin1Char(' '))));
                std::fflush(stdout);
                frmMsg::instance().close();
            }
        });
        closeNotices.start();
        form.ListDirDDfiles(in, form.fgList);
        const int files = form.fgList->Rows() - form.fgList->FixedRows();
        QElapsedTimer t;
        t.start();
        form.cmdLoadDDfiles_Click();
        const double secs = t.nsecsElapsed() / 1e9;
        closeNotices.stop();
        // A lost headquarters connection may have been replaced by the run.
        hq = gCnn;
        long aggregated = 0;
        runStep(OnError::Ignore, QString(), [&] {
            aggregated =
                scalar(hq, QStringLiteral("SELECT COUNT(*) FROM xxAPLOG WHERE ProgID = '轉入總部' AND "
                                          "LogMsg LIKE '已成功%'")) -
                aggregatedBefore;
        });
        int ok = 0;
        QStringList failures;
        for (int r = form.fgList->FixedRows(); r < form.fgList->Rows(); ++r) {
            const QString name = form.fgList->TextMatrix(r, 0), status = form.fgList->TextMatrix(r, 1);
            std::printf("file %s: %s\n", qPrintable(name), qPrintable(status));
            if (status == QStringLiteral("轉入OK"))
                ++ok;
            else if (!siteMode || status != QStringLiteral("檔案不存在"))
                failures << name + QStringLiteral(": ") + status;
        }
        std::printf(
            "bench_ddload --full-run: %s (%s)\n",
            siteMode
                ? qPrintable(QStringLiteral("folder ") + in)
                : qPrintable(QStringLiteral("%1 store-days of %2 bills, one store").arg(days).arg(bills)),
            qPrintable(hq->Provider()));
        std::printf("  files %d, loaded %d, failed %d\n", files, ok, int(failures.size()));
        std::printf("  store-days aggregated %ld\n", aggregated);
        std::printf("  run: %.2f s\n", secs);
        if (!siteMode) {
            const double pauses = 0.2 * (3 * days + 1);
            std::printf("  value lines %lld, %.0f value lines/s\n", static_cast<long long>(valueLines),
                        double(valueLines) / secs);
            std::printf("    of which status panel pauses %.1f s; without them %.0f value lines/s\n", pauses,
                        double(valueLines) / std::max(0.001, secs - pauses));
        }
        if (!failures.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(failures.join(QLatin1Char('\n'))));
            if (QFile::exists(gErrFile))
                std::fprintf(stderr, "%s\n", qPrintable(readAnsiText(gErrFile)));
            rc = 1;
        }
        if (gStoreCnn)
            gStoreCnn->Close();
        if (hq)
            hq->Close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_ddload --full-run: %s\n", e.what());
        rc = 1;
    }
    std::fflush(stdout);
    if (frmMsg::isLoaded())
        frmMsg::unload();
    gCnn.reset();
    gStoreCnn.reset();
    gFailPointHook = nullptr;
    setSystemServices(nullptr);
    return rc;
}
