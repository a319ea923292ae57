// The backup window's restore of the stores' daily files (page 2): each listed file is loaded
// where it lies by the daily loader's own code, so that a restored store-day ends as the daily
// load of that file leaves it.
#include "backup/fmDataBackup.h"

#include "ddload/DDFileText.h"
#include "ddload/fmLoadDDFile.h"
#include "dialogs/frmMsg.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "hqdata/bmCalcZELData.h"
#include "hqdata/fdZEL.h"
#include "platform/Error.h"
#include "platform/FlexGrid.h"
#include "platform/SystemServices.h"

#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>

namespace zel {

namespace {

// The store-day's date of a transaction file's name: characters 3 to 10 (YYYYMMDD) with the
// display date separator; empty when they hold no date.
QString restoredDate(const QString& name)
{
    const QString text = dateAddSep(name.mid(2, 8));
    return toDateValue(text).isValid() ? text : QString();
}

// Puts the date quote back as it was when the guard was made.
struct KeptDateQuote
{
    QString quote = gDateQuote;
    ~KeptDateQuote() { gDateQuote = quote; }
};

// Opens gStoreCnn on the store's database for a file of the run, through the run's kept
// connections. A kept PostgreSQL connection is tried first: one that the server ended since the
// store's last file (a restart, say) is opened again here rather than failing the file's load.
bool connectStore(StoreConnections& stores, const QString& storeID, QString& ErrMsg)
{
    bool opened = false;
    if (!stores.connect(storeID, ErrMsg, &opened))
        return false;
    if (opened || gStoreCnn->kind() != DbKind::PostgreSQL)
        return true;
    runStep(OnError::Ignore, QString(), [] { gStoreCnn->Execute(QStringLiteral("SELECT 1")); });
    return !gStoreCnn->connectionLost() || stores.connect(storeID, ErrMsg);
}

} // namespace

fmLoadDDFile& fmDataBackup::loader()
{
    if (!m_loader) {
        m_loader = std::make_unique<fmLoadDDFile>();
        m_loader->hide();
    }
    return *m_loader;
}

bool fmDataBackup::LoadMenu(const QString& filePath, const QString& storeID, ConnectionPtr& cnn)
{
    Q_UNUSED(storeID);
    try {
        if (!cnn)
            throw Error(QStringLiteral("Object variable or With block variable not set"), 91);
        loadMenuSections(*cnn, filePath, filePath);
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("fmDataBackup_LoadMenu"));
        return false;
    }
}

bool fmDataBackup::LoadStoreDDfile(const QString& filePath, const QString& storeID, const QString& dateText,
                                   const std::function<void()>& whileOpen,
                                   const std::function<void()>& whileStoreCloses)
{
    const KeptDateQuote kept;
    return loader().LoadStoreDDfileInPlace(filePath, storeID, dateText, whileOpen, whileStoreCloses);
}

bool fmDataBackup::ClearStoreTxnData(const QString& storeID, const QVariant& date)
{
    const KeptDateQuote kept;
    const QDateTime day = toDateValue(date);
    if (!day.isValid())
        return false;
    return loader().ClearStoreTxnData(storeID, day.toString(QStringLiteral("yyyy/MM/dd")));
}

void fmDataBackup::cmdRestoreData_Click(int Index)
{
    Q_UNUSED(Index);
    const QPointer<fmDataBackup> self(this);
    setEnabled(false);
    const auto enable = qScopeGuard([&] {
        if (self)
            setEnabled(true);
    });
    try {
        if (fgList->Rows() <= fgList->FixedRows())
            return;
        status(QStringLiteral("開始還原資料庫"));
        // The run opens each store database once, for all of the store's files, and reads each
        // database's catalogue once (again after a failed load); a kept connection found broken
        // is opened again. gStoreCnn stays open on the last store afterwards.
        const fmLoadDDFile::RunScope run(loader());
        StoreConnections stores(StoreConnections::configuredCapacity());
        QStringList storeOfRow;
        for (int r = fgList->FixedRows(); r < fgList->Rows(); ++r)
            storeOfRow << ddStoreIdOf(fgList->TextMatrix(r, colFileName) + QStringLiteral(".txt"));
        for (int r = fgList->FixedRows(); r < fgList->Rows(); ++r) {
            const QString name = fgList->TextMatrix(r, colFileName) + QStringLiteral(".txt");
            const QString path = AddSep(txtRestoreDir->text(), QStringLiteral("\\")) + name;
            QString error;
            if (!FileExists(path)) {
                error = QStringLiteral("檔案不存在");
            } else {
                const QString storeID = storeOfRow.at(r - fgList->FixedRows());
                stores.setUpcoming(storeOfRow, r - fgList->FixedRows());
                // A name without a store ID has no store database of its own to load into.
                QString connectError;
                if (storeID.isEmpty() || !connectStore(stores, storeID, connectError)) {
                    error = QStringLiteral("無法與") + storeID + QStringLiteral("的資料庫連線");
                } else {
                    const QString kind = name.left(4).toUpper();
                    if (kind == QLatin1String("DDCU") || kind == QLatin1String("DDCD")) {
                        // Customer files are not restored.
                    } else if (kind == QLatin1String("DDME")) {
                        if (LoadMenu(path, storeID, gStoreCnn)) {
                            WriteAPLog(QStringLiteral("MENU檔轉入"), storeID,
                                       QStringLiteral("轉入成功，日期：") +
                                           QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
                        } else {
                            error = QStringLiteral("Menu轉入失敗");
                            WriteAPLog(QStringLiteral("MENU檔轉入"), storeID, error);
                        }
                    } else {
                        status(QStringLiteral("處理交易檔:") + path);
                        const QString date = restoredDate(name);
                        // The audit rows and the aggregation are part of the load: they are
                        // committed with it, as the daily load commits them.
                        const auto aggregate = [&] {
                            status(QStringLiteral("轉入[") + storeID + QStringLiteral("]交易資料, 日期:") + date);
                            WriteAPLog(QStringLiteral("DD檔轉入"), storeID, date);
                            if (!gZELMode)
                                return;
                            status(QStringLiteral("[") + storeID + QStringLiteral("]交易資料轉入總部系統, 日期:") + date);
                            if (CalcSales(storeID, date, gCnn, gStoreCnn, gMsg))
                                gMsg = QStringLiteral("已成功轉入總部系統,日期:") + date;
                            WriteAPLog(QStringLiteral("轉入總部"), storeID, gMsg);
                        };
                        // A name without a date loads nothing: no day to clear, to aggregate or
                        // to set as the store's operating date.
                        // The aggregation's store reads go to the store as soon as it has the
                        // day, while the headquarters finishes the load.
                        const auto storeCloses = [&] {
                            if (gZELMode)
                                StartCalcSalesReads(storeID, date, gCnn, gStoreCnn);
                        };
                        if (date.isEmpty() || !LoadStoreDDfile(path, storeID, date, aggregate, storeCloses)) {
                            error = QStringLiteral("轉入失敗");
                            WriteAPLog(QStringLiteral("DD檔轉入"), storeID,
                                       (date.isEmpty() ? dateAddSep(name.mid(2, 8)) : date) + error);
                        }
                    }
                }
            }
            sys().processEvents();
            if (!self)
                return;
            if (error.isEmpty()) {
                fgList->setTextMatrix(r, colStatus, QStringLiteral("轉入OK"));
            } else {
                fgList->setTextMatrix(r, colStatus, error);
                frmMsg::instance().SHOWMSG(path + QStringLiteral("\r\n") + QStringLiteral("轉入失敗"), 7);
            }
        }
        status(QStringLiteral("還原完成"));
    } catch (...) {
        ErrorReport(QStringLiteral("fmDataBackup_cmdRestoreData_Click"));
    }
}

} // namespace zel
