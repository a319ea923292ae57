// The full load run of the loader window ("&E 執行轉檔") over a generated exchange folder:
// listing, the loader of each kind, the store-day aggregation after each loaded store-day and
// the audit rows, all through the window's own run handler.
//
// Usage:
//   bench_ddload --full-run --hq ADO-connection-string --store ADO-connection-string
//                [store-days] [bills]
// Both databases must hold their tables (genZELTable.sql and genTable.sql) and are written to.
// The store connection is reached as the window reaches it, through ConnetStoreDB in test mode:
// the store's STORE row (S001, added when missing) names the store database in CompNo, and
// the store connection string with its DATABASE replaced by ZEL serves as the template.
// Prints files, store-days aggregated, seconds and value lines per second. The window's status
// panel pauses 0.2 s at every status text (three per store-day file); that share is printed too.
#include "ddload/fmLoadDDFile.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "hqdata/fdZEL.h"
#include "platform/AdoConnection.h"
#include "platform/FlexGrid.h"
#include "platform/TextFile.h"
#include "tools/lib/DDFileGen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

using namespace zel;

namespace {

long scalar(const ConnectionPtr& c, const QString& sql)
{
    auto rs = c->OpenRecordset(sql);
    return rs->EOF_() ? 0 : long(rs->value(0).toLongLong());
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
    QString hqAdo, storeAdo;
    QStringList rest;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--hq") && i + 1 < argc)
            hqAdo = QString::fromLocal8Bit(argv[++i]);
        else if (a == QLatin1String("--store") && i + 1 < argc)
            storeAdo = QString::fromLocal8Bit(argv[++i]);
        else if (a != QLatin1String("--full-run"))
            rest << a;
    }
    if (hqAdo.isEmpty() || storeAdo.isEmpty()) {
        std::fprintf(stderr, "bench_ddload --full-run: give --hq and --store ADO connection strings\n");
        return 2;
    }
    const int days = rest.size() > 0 ? std::max(1, rest[0].toInt()) : 20;
    const int bills = rest.size() > 1 ? std::max(1, rest[1].toInt()) : 600;

    QTemporaryDir work;
    gErrFile = work.filePath(QStringLiteral("err.log"));
    gLogFile = work.filePath(QStringLiteral("run.log"));
    gIniFile = work.filePath(QStringLiteral("ZEL.INI"));
    writeAnsiText(gIniFile, QStringLiteral("[PARAM]\r\nDDSettleSeconds=0\r\nTestMode=1\r\n"));
    gUserID = QStringLiteral("bench");
    gLoginWS = QStringLiteral("BENCH");
    gZELMode = true;
    gDateFmt = QStringLiteral("YYYY/MM/DD");
    gDateSep = QStringLiteral("/");

    int rc = 0;
    try {
        ConnectionPtr hq;
        if (!ConnectADO(hqAdo, hq))
            throw Error(QStringLiteral("cannot connect to the headquarters database"));
        SetDBType(hq);
        gCnn = hq;
        // ConnetStoreDB in test mode: every "=ZEL" of gConnStr becomes "=" + the store's CompNo.
        static const QRegularExpression dbAttr(QStringLiteral("(DATABASE=)([^;]*)"),
                                               QRegularExpression::CaseInsensitiveOption);
        const auto m = dbAttr.match(storeAdo);
        if (!m.hasMatch())
            throw Error(QStringLiteral("the store connection string names no DATABASE"));
        const QString storeDb = m.captured(2);
        gConnStr = QString(storeAdo).replace(m.capturedStart(2), m.capturedLength(2), QStringLiteral("ZEL"));
        const QString storeID = QStringLiteral("S001");
        if (scalar(hq, QStringLiteral("SELECT COUNT(*) FROM STORE WHERE StoreID = ") + QuotStr(storeID)) == 0)
            hq->Execute(QStringLiteral("INSERT INTO STORE (StoreID, StoreName, CompNo, ZoneNo, ListNo, Remark) "
                                       "VALUES (%1, 'bench', %2, '01', 1, '')")
                            .arg(QuotStr(storeID), QuotStr(storeDb)));
        else
            hq->Execute(QStringLiteral("UPDATE STORE SET CompNo = %1 WHERE StoreID = %2")
                            .arg(QuotStr(storeDb), QuotStr(storeID)));

        // The exchange folder: the store's transaction and customer files of every day.
        const QString in = work.filePath(QStringLiteral("DDFILE/IN"));
        qint64 valueLines = 0;
        for (int d = 0; d < days; ++d) {
            tools::DDGenOptions o;
            o.opDate = QDate(2024, 3, 1).addDays(d);
            o.bills = bills;
            const tools::DDStoreDay day = tools::generateStoreDay(storeID, o);
            tools::writeStoreDay(day, in);
            QFile::remove(in + QLatin1Char('/') + tools::ddFileName(QStringLiteral("DDMO"), o.opDate, storeID));
            valueLines += day.rowCount() + day.customers.rows.size();
        }

        const long aggregatedBefore = scalar(
            hq, QStringLiteral("SELECT COUNT(*) FROM xxAPLOG WHERE ProgID = '轉入總部' AND LogMsg LIKE '已成功%'"));
        fmLoadDDFile form;
        form.txtDir->setText(in);
        form.ListDirDDfiles(in, form.fgList);
        const int files = form.fgList->Rows() - form.fgList->FixedRows();
        QElapsedTimer t;
        t.start();
        form.cmdLoadDDfiles_Click();
        const double secs = t.nsecsElapsed() / 1e9;
        const long aggregated =
            scalar(hq, QStringLiteral("SELECT COUNT(*) FROM xxAPLOG WHERE ProgID = '轉入總部' AND LogMsg LIKE '已成功%'")) -
            aggregatedBefore;
        int ok = 0;
        QStringList failures;
        for (int r = form.fgList->FixedRows(); r < form.fgList->Rows(); ++r) {
            if (form.fgList->TextMatrix(r, 1) == QStringLiteral("轉入OK"))
                ++ok;
            else
                failures << form.fgList->TextMatrix(r, 0) + QStringLiteral(": ") + form.fgList->TextMatrix(r, 1);
        }
        const int storeDayFiles = days;
        const double pauses = 0.2 * (3 * storeDayFiles + 1);
        std::printf("bench_ddload --full-run: %d store-days of %d bills, one store (%s)\n", days, bills,
                    qPrintable(hq->Provider()));
        std::printf("  files %d, loaded %d, failed %d\n", files, ok, int(failures.size()));
        std::printf("  store-days aggregated %ld\n", aggregated);
        std::printf("  value lines %lld\n", static_cast<long long>(valueLines));
        std::printf("  run: %.2f s, %.0f value lines/s\n", secs, double(valueLines) / secs);
        std::printf("    of which status panel pauses %.1f s; without them %.0f value lines/s\n", pauses,
                    double(valueLines) / std::max(0.001, secs - pauses));
        if (!failures.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(failures.join(QLatin1Char('\n'))));
            if (QFile::exists(gErrFile))
                std::fprintf(stderr, "%s\n", qPrintable(readAnsiText(gErrFile)));
            rc = 1;
        }
        if (gStoreCnn)
            gStoreCnn->Close();
        hq->Close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_ddload --full-run: %s\n", e.what());
        rc = 1;
    }
    gCnn.reset();
    gStoreCnn.reset();
    return rc;
}
