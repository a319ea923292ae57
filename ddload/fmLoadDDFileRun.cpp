// The loader window's load runs: all listed daily files (with the end-of-run exports) or the
// selected ones; each file to the loader of its kind, each loaded store-day aggregated, the
// outcome in the list's status column and the audit log.
#include "ddload/DDFileText.h"
#include "ddload/fmLoadDDFile.h"

#include "dialogs/frmMsg.h"
#include "foundation/FailPoint.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "foundation/basVS.h"
#include "hqdata/bmCalcZELData.h"
#include "hqdata/fdZEL.h"
#include "platform/FlexGrid.h"
#include "platform/StatusPanel.h"
#include "platform/SystemLocale.h"
#include "platform/SystemServices.h"
#include "platform/UserSettings.h"
#include "platform/WinPath.h"

#include <QCheckBox>
#include <QDate>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLocale>
#include <QLockFile>
#include <QPointer>
#include <QPushButton>

namespace zel {

namespace {

// Runs the listed or selected files one by one under a workstation lock. Both button handlers take
// the lock, register the files' stores, disable the window and pass each file to a dispatcher that
// picks the loader by the first four letters of its name. Loaders return an empty string for
// success or the text for the status column, so one bad file does not by itself end the run. A
// lost headquarters connection is reopened between files. At the end the window is restored and
// the lock released, in that order, unless the window was destroyed meanwhile.
const QString kOK = QStringLiteral("轉入OK");
const QString kNoZEL = QStringLiteral("沒有設定ZEL資料庫");
const QString kFailed = QStringLiteral("轉入失敗");
// A listed file that another workstation claimed or filed meanwhile.
const QString kGone = QStringLiteral("檔案不存在");

// Upper case makes the comparison independent of how the file name is written. A transaction file
// such as DD20240305 yields DD20, which matches none of the named kinds and so falls through to
// loadStoreDay.
QString kindOf(const QString& name) { return name.left(4).toUpper(); }

// The operating date of an order file (characters 5 to 12) or a transaction file (3 to 10).
QString opDateOf(const QString& name, bool orderFile)
{
    // DDMO20240305 and DD20240305 both yield 20240305, to which dateAddSep then adds the
    // separators.
    return dateAddSep(orderFile ? name.mid(4, 8) : name.mid(2, 8));
}

// The elapsed time report of a run.
QString timeReport(const QElapsedTimer& t)
{
    // Whole seconds only: 59900 milliseconds are reported as 59.
    return QStringLiteral("處理完成,花費時間:") + QString::number(t.elapsed() / 1000) + QStringLiteral("秒");
}

// A customer file into the connection's CUST, with the audit row of its outcome.
QString loadCustomerFile(fmLoadDDFile& form, const QString& storeID, const QString& path, const ConnectionPtr& cnn,
                         bool successRow)
{
    long count = 0;
    if (!form.LoadCust(storeID, path, QStringLiteral("Y"), cnn, count)) {
        // Asked before the audit row is written, so a file that went elsewhere is not recorded as
        // a failed load. The other loaders keep the same order.
        if (form.claimFoundFileGone())
            return kGone;
        WriteAPLog(QStringLiteral("DDCust檔轉入"), storeID, kFailed);
        return kFailed;
    }
    if (successRow)
        WriteAPLog(QStringLiteral("DDCust檔轉入"), storeID, QStringLiteral("轉入成功，筆數:") + QString::number(count));
    return QString();
}

// The headquarters database that the main connection string names.
QString hqDatabaseName()
{
    const auto attrs = Connection::parseConnectionString(gConnStr);
    // The first key with a value wins. The result is used for the log line and the error text, so
    // that these name the database without showing the whole connection string.
    for (const char* key : {"DATABASE", "INITIAL CATALOG", "DATA SOURCE"})
        if (const QString v = attrs.value(QString::fromLatin1(key)); !v.isEmpty())
            return v;
    return QString();
}

} // namespace

void fmLoadDDFile::reopenLostHqConnection()
{
    if (!gCnn || !gCnn->connectionLost())
        return;
    // Opened again as the start opens it; the run cannot go on without it.
    WriteLog(QStringLiteral("總部資料庫連線中斷, 重新連線: ") + hqDatabaseName());
    // This takes the old connection's address, so it has to come before gCnn is replaced.
    forgetCatalogue(gCnn.get());
    // Closing a connection that is already lost may itself fail, and that must not prevent the new
    // one.
    runStep(OnError::Ignore, QString(), [] { gCnn->Close(); });
    ConnectionPtr cnn;
    // The new connection goes into a local first, so gCnn is replaced only after success. The
    // exception otherwise reaches the button handler and ends the run.
    if (!ConnectADO(gConnStr, cnn))
        throw Error(QStringLiteral("連接總部資料庫") + hqDatabaseName() + QStringLiteral("失敗"));
    gCnn = cnn;
    SetDBType();
}

bool fmLoadDDFile::startRunOnWorkstation(const QString& dir)
{
    // The lock is kept in a member because it must outlast this call; the button handlers release
    // it when they finish.
    m_runLock = lockWorkstation();
    if (!m_runLock) {
        status(QStringLiteral("本工作站的另一個程式正在轉入交易資料"));
        return false;
    }
    // Claims are given back only once the lock is held; before that, another program of this
    // workstation could still be working on its claimed files.
    giveBackClaims(dir);
    return true;
}

void fmLoadDDFile::setRunning(bool running, bool hideRunButton)
{
    // The flag turns away a second start while the run handles events. It is set before the window
    // is disabled, and hideRunButton matters only when starting, since ending a run shows the
    // button either way.
    m_running = running;
    if (running) {
        sys().setBusyPointer(true);
        setEnabled(false);
        if (hideRunButton)
            cmdLoadDDfiles->setVisible(false);
    } else {
        // Each restoring step runs on its own with errors ignored, so a failure in one cannot
        // leave the window disabled or the button hidden.
        runStep(OnError::Ignore, QString(), [&] { sys().resetPointer(); });
        runStep(OnError::Ignore, QString(), [&] { setEnabled(true); });
        runStep(OnError::Ignore, QString(), [&] { cmdLoadDDfiles->setVisible(true); });
        // The calendar's month shows the store-days this run loaded.
        runStep(OnError::Ignore, QString(), [&] {
            // A tag of 2024/03 becomes 2024/03/01, the first of the month that markLoadedDays
            // needs. If no month was drawn the date is invalid and nothing is marked.
            const QDate month = QDate::fromString(fgCal->Tag() + QStringLiteral("/01"), QStringLiteral("yyyy/MM/dd"));
            if (month.isValid())
                markLoadedDays(month);
        });
    }
}

QString fmLoadDDFile::loadOrderFile(const QString& storeID, const QString& name, const QString& path)
{
    if (!gZELMode)
        return kNoZEL;
    const QString opDate = opDateOf(name, true);
    long count = 0;
    if (!LoadMatOrder(storeID, opDate, path, gCnn, count)) {
        if (claimFoundFileGone())
            return kGone;
        WriteAPLog(QStringLiteral("訂貨檔轉入"), storeID, QStringLiteral("訂貨檔轉入失敗"));
        return QStringLiteral("訂貨檔轉入失敗");
    }
    // Delivery data is generated only while the box is unchecked. A failure there leaves an audit
    // row but the order file still counts as loaded, because the orders themselves are in.
    if (!chkAutoGenSendData->isChecked() && !AutoGenSendOrder(storeID, opDate, gCnn))
        WriteAPLog(QStringLiteral("ZEL"), QStringLiteral("AutoDDMO"),
                   QStringLiteral("自動產生配送資料失敗-") + storeID + QStringLiteral("-") + opDate);
    return QString();
}

QString fmLoadDDFile::loadMenuFile(const QString& storeID, const QString& path)
{
    // gStoreCnn must already belong to this store; both dispatchers call connectStore before they
    // get here.
    if (LoadMenu(path, storeID, gStoreCnn)) {
        WriteAPLog(QStringLiteral("MENU檔轉入"), storeID,
                   QStringLiteral("轉入成功，日期：") + DBDateDisp(QDate::currentDate()));
        return QString();
    }
    if (claimFoundFileGone())
        return kGone;
    WriteAPLog(QStringLiteral("MENU檔轉入"), storeID, QStringLiteral("Menu轉入失敗"));
    return QStringLiteral("Menu轉入失敗");
}

QString fmLoadDDFile::loadStoreDay(const QString& storeID, const QString& name, const QString& path, bool selectedRun)
{
    status(QStringLiteral("處理交易檔:") + path);
    sys().processEvents();
    const QString opDate = opDateOf(name, false);
    // The audit rows and the aggregation are part of the load: they run inside its transactions,
    // and the file is committed, transferred and filed only with them.
    const auto aggregate = [&] {
        const QString loaded =
            QStringLiteral("轉入[") + storeID + QStringLiteral("]交易資料, 日期:") + opDate;
        status(loaded);
        sys().processEvents();
        // A full run records only the date, a selected run the whole sentence, so the audit text
        // depends on which button started the load.
        WriteAPLog(QStringLiteral("DD檔轉入"), storeID, selectedRun ? loaded : opDate);
        if (!gZELMode)
            return;
        status(selectedRun ? QStringLiteral("[") + storeID + QStringLiteral("]交易資料轉入總部系統, 日期:") + opDate
                           : QStringLiteral("轉入ZEL, 日期:") + opDate);
        // A failed aggregation shows only in the audit log: the store-day itself is loaded.
        if (CalcSales(storeID, opDate, gCnn, gStoreCnn, gMsg))
            gMsg = QStringLiteral("已成功轉入總部系統,日期:") + opDate;
        failPoint("aggregated");
        // gMsg holds the success text set above or, after a failed CalcSales, whatever message
        // that call left in it.
        WriteAPLog(QStringLiteral("轉入總部"), storeID, gMsg);
        sys().processEvents();
    };
    // The aggregation's store reads go to the store as soon as it has the day, while the
    // headquarters finishes the load.
    const std::function<void()> storeCloses = [&] { StartCalcSalesReads(storeID, opDate, gCnn, gStoreCnn); };
    // Both callbacks capture this function's locals by reference, so they may only be used during
    // this call. Outside headquarters mode the second one is empty, as there is no aggregation to
    // read ahead for.
    if (!LoadStoreDDfile(path, storeID, opDate, aggregate, gZELMode ? storeCloses : std::function<void()>())) {
        if (claimFoundFileGone())
            return kGone;
        gMsg = QStringLiteral("交易檔名:") + path;
        WriteAPLog(QStringLiteral("DD檔轉入"), storeID,
                   selectedRun ? kFailed + QStringLiteral("交易檔名:") + path : opDate + kFailed);
        return kFailed;
    }
    return QString();
}

// A file that its store is still writing is not claimed: the row says so, with no notice,
// question or audit row, and the next run takes the file.
bool fmLoadDDFile::leftWhileSettling(const QString& dir, int row)
{
    if (!DDFileSettling(AddSep(dir, QStringLiteral("\\")) + fgList->TextMatrix(row, 0)))
        return false;
    // The status is written here because the callers go straight on to the next file and would not
    // set it.
    fgList->setTextMatrix(row, 1, settlingStatus());
    return true;
}

QString fmLoadDDFile::fullRunFile(const QString& dir, const QString& fileName)
{
    // Cleared for each file, so that an earlier file taken elsewhere cannot colour the outcome of
    // this one.
    m_claimGone = false;
    const QString path = AddSep(dir, QStringLiteral("\\")) + fileName;
    // Tested before any connection is opened, since the list may be older than the directory's
    // content.
    if (!FileExists(path))
        return kGone;
    const QString name = GetFileName(path);
    const QString storeID = ddStoreIdOf(name);
    const QString kind = kindOf(fileName);
    // Order and DDCD files go to the headquarters connection, so they are handled before
    // connectStore and still load when the store's database cannot be reached.
    if (kind == QLatin1String("DDMO"))
        return loadOrderFile(storeID, name, path);
    if (kind == QLatin1String("DDCD"))
        return gZELMode ? loadCustomerFile(*this, storeID, path, gCnn, false) : kNoZEL;
    // From here on the file needs the store's database. The error text is returned as it is and
    // becomes the row's status.
    if (const QString err = connectStore(storeID); !err.isEmpty())
        return err;
    if (kind == QLatin1String("DDCU"))
        return loadCustomerFile(*this, storeID, path, gStoreCnn, true);
    if (kind == QLatin1String("DDME"))
        return loadMenuFile(storeID, path);
    return loadStoreDay(storeID, name, path, false);
}

QString fmLoadDDFile::selectedRunFile(const QString& dir, const QString& fileName)
{
    m_claimGone = false;
    const QString path = AddSep(dir, QStringLiteral("\\")) + fileName;
    const QString name = GetFileName(path);
    const QString storeID = ddStoreIdOf(name);
    const QString kind = kindOf(fileName);
    // Unlike the full run, every selected file connects its store first, so an unreachable store
    // also stops its order and customer files.
    if (const QString err = connectStore(storeID); !err.isEmpty())
        return err;
    if (kind == QLatin1String("DDMO"))
        return loadOrderFile(storeID, name, path);
    // Both customer kinds go to the headquarters here and write no success row, while fullRunFile
    // loads DDCU into the store's own database. A change to customer loading has to consider both
    // paths.
    if (kind == QLatin1String("DDCU") || kind == QLatin1String("DDCD"))
        return gZELMode ? loadCustomerFile(*this, storeID, path, gCnn, false) : kNoZEL;
    if (kind == QLatin1String("DDME"))
        return loadMenuFile(storeID, path);
    if (!FileExists(path))
        return kGone;
    return loadStoreDay(storeID, name, path, true);
}

void fmLoadDDFile::endOfFullRun()
{
    // The box counts only while it is not hidden, so a tick left on a hidden box starts no export.
    if (chkExportCustData->isChecked() && !chkExportCustData->isHidden()) {
        // The caption is emptied first so that, after a failure, text in it must have come from
        // the export. The general message is shown only if it is still empty.
        elaMsg->setCaption(QString());
        if (!ExportCustData()) {
            if (elaMsg->Caption().isEmpty())
                status(QStringLiteral("客戶檔轉出失敗"));
            // A bool is thrown because the button handler catches that type separately and ends
            // without an error report, leaving the message on the panel.
            throw false; // the end of the run stops here
        }
    }
    if (chkExportTKData->isChecked()) {
        const QString dir = AddSep(txtDir->text(), QStringLiteral("\\"));
        QString msg;
        ExportTK_C(dir + QStringLiteral("..\\Update\\"), msg);
        fgTKLog->setRows(1);
        const QDate today = QDate::currentDate();
        const QString day = locale::shortDate(today);
        // Text left by the first export is dropped, so the log row below can only show the message
        // of the second.
        msg.clear();
        if (ExportTK_I(today, dir + QStringLiteral("..\\TK\\"), msg))
            fgTKLog->AddItem(day + QStringLiteral("\t成功轉出:TK") + today.toString(QStringLiteral("yyyyMMdd")) +
                             QStringLiteral(".txt"));
        else
            fgTKLog->AddItem(day + QLatin1Char('\t') + msg);
    }
}

void fmLoadDDFile::cmdLoadDDfiles_Click()
{
    // The run handles events between files, so this handler can be entered again while a run is
    // still active.
    if (m_running)
        return;
    // The window may be destroyed while events are handled or a message is shown. The pointer then
    // turns null, and the checks after such calls keep the code from touching members of a deleted
    // window.
    QPointer<fmLoadDDFile> self(this);
    QElapsedTimer started;
    try {
        QString webDir;
        // Web customer data is loaded before the directory is looked at, so it comes in even when
        // no daily files can be loaded.
        if (getParamValue(QStringLiteral("WebCustPath"), webDir) && !webDir.isEmpty() && DirExists(webDir))
            LoadWebCustData(webDir);
        const QString dir = txtDir->text();
        if (dir.isEmpty()) {
            status(QStringLiteral("請先選擇目錄"));
        } else if (!DirExists(dir)) {
            status(QStringLiteral("指定的目錄不存在"));
        } else {
            // The directory is remembered only after it was found to exist, so a mistyped one does
            // not replace the saved setting.
            settings::SaveSetting(QStringLiteral("ZEL"), programName(), QStringLiteral("StoreDD"), dir);
            // The row count is tested first, so an empty list neither takes the lock nor gives
            // back claims.
            if (fgList->Rows() > fgList->FixedRows() && startRunOnWorkstation(dir)) {
                RunScope run(*this);
                // The files that open a store database (not the headquarters' order and customer
                // files), for keeping each store's connection for its later files.
                QStringList stores;
                // Each row adds exactly one entry, an empty one for files without a store
                // database. Leaving those out would shift the list against the positions passed to
                // setRunPosition.
                for (int row = fgList->FixedRows(); row < fgList->Rows(); ++row) {
                    const QString name = fgList->TextMatrix(row, 0);
                    const QString kind = kindOf(name);
                    stores << (kind == QLatin1String("DDMO") || kind == QLatin1String("DDCD")
                                   ? QString()
                                   : ddStoreIdOf(name));
                }
                setRunFiles(stores);
                setRunning(true, true);
                started.start();
                for (int row = fgList->FixedRows(); row < fgList->Rows() && self; ++row) {
                    // Positions count from 0 without the fixed rows: with one fixed row, grid row
                    // 3 is entry 2 of the store list.
                    setRunPosition(row - fgList->FixedRows());
                    if (leftWhileSettling(dir, row))
                        continue;
                    const QString err = fullRunFile(dir, fgList->TextMatrix(row, 0));
                    sys().processEvents();
                    if (!self)
                        return;
                    fgList->setTextMatrix(row, 1, err.isEmpty() ? kOK : err);
                    // A file that another workstation took meanwhile is nothing to tell about.
                    if (!err.isEmpty() && err != kGone) {
                        gMsg = AddSep(dir, QStringLiteral("\\")) + fgList->TextMatrix(row, 0) +
                               QStringLiteral("\r\n") + kFailed;
                        frmMsg::instance().SHOWMSG(gMsg, 7);
                    }
                    if (!self)
                        return;
                    // Done after the row's status is written, so a failed reconnection ends the
                    // run without losing this file's outcome.
                    reopenLostHqConnection();
                }
                if (self) {
                    endOfFullRun();
                    status(timeReport(started));
                }
            }
        }
    } catch (bool) {
        // the customer export failed: no ticket export, no time report
    } catch (...) {
        ErrorReport(QStringLiteral("fmVK0011_cmdLoadDDfiles_Click"));
    }
    // Also reached when no run was started or an error was caught. The lock goes last, so no other
    // program of this workstation can begin before this window is restored.
    if (self) {
        setRunning(false, true);
        m_runLock.reset();
    }
}

void fmLoadDDFile::cmdLoadSelectFile_Click()
{
    if (m_running)
        return;
    QPointer<fmLoadDDFile> self(this);
    // Set only once the window has been disabled, so an early exit does not restore a state that
    // was never changed.
    bool busy = false;
    try {
        const QString dir = txtDir->text();
        if (dir.isEmpty()) {
            status(QStringLiteral("請先選擇目錄"));
        } else if (fgList->Rows() <= fgList->FixedRows()) {
            status(QStringLiteral("目錄下沒有資料檔"));
        } else if (fgList->SelectedRows() == 0) {
            status(QStringLiteral("沒有選擇資料檔"));
        } else {
            // The selection is copied before the run, so the loop and the store list use the same
            // rows in the same order. Fixed rows are left out.
            QList<int> rows;
            for (int i = 0; i < fgList->SelectedRows(); ++i)
                if (const int r = fgList->SelectedRow(i); r >= fgList->FixedRows())
                    rows << r;
            // Leaves through the bool handler, so the message set by startRunOnWorkstation stays
            // and no error is reported.
            if (!startRunOnWorkstation(dir))
                throw false;
            RunScope run(*this);
            QStringList stores;
            // Every file gets its store here, order and customer files too, because
            // selectedRunFile connects the store for each kind.
            for (int row : std::as_const(rows))
                stores << ddStoreIdOf(fgList->TextMatrix(row, 0));
            setRunFiles(stores);
            setRunning(true, false);
            busy = true;
            QElapsedTimer started;
            started.start();
            bool goOn = true;
            for (int i = 0; i < rows.size(); ++i) {
                const int row = rows[i];
                setRunPosition(i);
                if (leftWhileSettling(dir, row))
                    continue;
                const QString err = selectedRunFile(dir, fgList->TextMatrix(row, 0));
                if (!self)
                    return;
                fgList->setTextMatrix(row, 1, err.isEmpty() ? kOK : err);
                // Any status other than success asks whether to go on, including a file that has
                // gone. Answering no ends the loop and also leaves out the time report.
                if (!err.isEmpty() &&
                    sys().messageBox(QStringLiteral("是否要繼續作業"), vbYesNo, MsgIcon::Question, gAppTitle) != vbYes) {
                    goOn = false;
                    break;
                }
                reopenLostHqConnection();
            }
            if (goOn)
                status(timeReport(started));
        }
    } catch (bool) {
        // another program of this workstation is loading
    } catch (...) {
        ErrorReport(QStringLiteral("fmLoadDDFile_cmdLoadSelectFile_Click"));
    }
    if (self && busy)
        setRunning(false, false);
    // Released even if the run never got as far as disabling the window, since the lock may have
    // been taken before an error.
    if (self)
        m_runLock.reset();
}

} // namespace zel
