// Customer and ticket exports of the load window, and the clearing of a store-day of DSales.
#include "ddload/bmLoadExports.h"

#include "foundation/Globals.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "foundation/basTableText.h"
#include "foundation/basVS.h"
#include "hqdata/fdZEL.h"
#include "platform/AdoConnection.h"
#include "platform/Error.h"
#include "platform/WinPath.h"

#include <QFile>
#include <QFileInfo>

namespace zel {

namespace {

const QString kSep = QStringLiteral("\\");

// Throws instead of returning a null reference. Its callers run inside a try block or a runStep,
// so a missing connection ends as a false result there.
Connection& hqConnection()
{
    if (!gCnn)
        throw Error(QStringLiteral("No main connection"));
    return *gCnn;
}

// Removes a file quietly; missing files are fine.
void removeFile(const QString& path)
{
    const QString native = resolvePath(path);
    if (QFileInfo::exists(native))
        QFile::remove(native);
}

} // namespace

// Works in a fixed order: mode check, column layout, folder check, query, save. Anything thrown on
// the way is caught at the end, reported and turned into false.
bool ExportCustData(const QString& custDir, StatusPanel* elaMsg)
{
    try {
        if (!gZELMode) {
            DispElaMsg(elaMsg, QStringLiteral("未設定總部系部，無法轉出客戶資料"));
            return false;
        }
        Connection& cnn = hqConnection();
        QString layout;
        {
            // A missing CustLayout row or a null value leaves the layout empty, and the export
            // then has the fixed columns only.
            RecordsetPtr rs = cnn.OpenRecordset(
                QStringLiteral("Select ParamValue from xxPARAM where ParamID = 'CustLayout'"));
            if (!rs->EOF_())
                layout = rs->value(QStringLiteral("ParamValue")).toString();
        }
        // Blanks go first so that a comma followed by blanks is still found at the end: "Tel,Addr,
        // " becomes "Tel,Addr". A comma left there would break the select list before " from
        // CUST".
        layout = layout.trimmed();
        if (layout.endsWith(QLatin1Char(',')))
            layout.chop(1);
        // The layout is a list of columns or select expressions; it never carries a statement of
        // its own.
        if (layout.contains(QLatin1Char(';')) || layout.contains(QStringLiteral("--")))
            throw Error(QStringLiteral("CustLayout is no list of columns: ") + layout);
        QString sql =
            QStringLiteral("Select CustNO, CustName, CustSex, Dept, Birthdate, FirstDate, GoodThru, "
                           "Tpoint, TotalAmt, FmComID");
        if (!layout.isEmpty())
            sql += QStringLiteral(",") + layout;
        sql += QStringLiteral(" from CUST");

        if (custDir.isEmpty()) {
            DispElaMsg(elaMsg, QStringLiteral("請先設定客戶檔轉出目錄"));
            return false;
        }
        // The folder is only tested here, whereas ExportTK_I creates a missing one.
        if (!DirExists(custDir)) {
            DispElaMsg(elaMsg, QStringLiteral("客戶檔轉出目錄不存在"));
            return false;
        }
        const QString path = AddSep(custDir, kSep) + QStringLiteral("Cust.txt");
        gSQL = sql;
        RecordsetPtr rs = cnn.OpenRecordset(sql);
        // Nothing has been removed at this point, so an empty CUST leaves an earlier Cust.txt as
        // it was.
        if (rs->EOF_()) {
            DispElaMsg(elaMsg, QStringLiteral("客戶檔內無客戶資料"));
            return false;
        }
        if (!saveTableTextInPlace(*rs, path))
            return false;
        DispElaMsg(elaMsg, QStringLiteral("客戶資料轉出完成"));
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("fmLoadDDFile_ExportCustData"));
        return false;
    }
}

// Each risky step runs in its own runStep that ignores errors, so failures show up as a null
// recordset or an unset `ok` and come back as false.
bool ExportTK_C(const QString& dir, QString& msg)
{
    msg.clear();
    if (!DirExists(dir)) {
        msg = QStringLiteral("指定的目錄不存在") + dir;
        runStep(OnError::Ignore, QString(),
                [&] { WriteAPLog(QStringLiteral("ZEL"), QStringLiteral("ExportTK_C"), msg); });
        return false;
    }
    const QString path = AddSep(dir, kSep) + QStringLiteral("TK_C.txt");
    // The earlier file goes before the query runs, so that an empty table does not leave old rows
    // behind under the same name.
    runStep(OnError::Ignore, QString(), [&] { removeFile(path); });
    RecordsetPtr rs;
    runStep(OnError::Ignore, QString(), [&] {
        rs = hqConnection().OpenRecordset(QStringLiteral(
            "Select csno, tktype, tkdscp, tknob, tknoe, tkdate, tkvaliddate, tkcount, tkcountu, "
            "tkcountd, tkprice, StoreID, Remark, FileDate, UpdDate from TK_C"));
    });
    // `rs` stays null when the connection is missing or the query throws, so those cases give the
    // same message as an empty table.
    if (!rs || rs->EOF_()) {
        msg = QStringLiteral("票券發行檔內無資料");
        runStep(OnError::Ignore, QString(),
                [&] { WriteAPLog(QStringLiteral("ZEL"), QStringLiteral("ExportTK_C"), msg); });
        return false;
    }
    bool ok = false;
    runStep(OnError::Ignore, QString(), [&] { ok = saveTableTextInPlace(*rs, path); });
    return ok;
}

bool ExportTK_I(const QDate& day, const QString& dir, QString& msg)
{
    // For 5 March 2024 the name is TK20240305.txt.
    const QString fileName =
        QStringLiteral("TK") + day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".txt");
    if (!DirExists(dir)) {
        runStep(OnError::Ignore, QString(), [&] { MakeDirs(dir); });
        if (!DirExists(dir)) {
            msg = QStringLiteral("無法建立下傳目錄:") + dir;
            return false;
        }
    }
    const QString path = AddSep(dir, kSep) + fileName;
    runStep(OnError::Ignore, QString(), [&] { removeFile(path); });
    RecordsetPtr rs;
    // Both bounds are exclusive midnights. For 5 March the window runs from after 4 March 00:00 to
    // before 6 March 00:00, so it covers two days, except a row stamped exactly 4 March 00:00:00.
    // A row qualifies by either date, so a null UpdDate does not exclude one whose FileDate fits.
    runStep(OnError::Ignore, QString(), [&] {
        const QString before = QuotDate(QDateTime(day.addDays(-1), QTime(0, 0)));
        const QString after = QuotDate(QDateTime(day.addDays(1), QTime(0, 0)));
        rs = hqConnection().OpenRecordset(
            QStringLiteral(
                "Select TKNo, CSNO, TKBatch, TKType, TKDateS, StoreID, TKDateU, UStoreID, TKPrice, "
                "CheckNo, DelMark, TKDateE, EStoreID, TKRemark from TK_I where (FileDate > ") +
            before + QStringLiteral(" and FileDate < ") + after + QStringLiteral(") or (UpdDate > ") +
            before + QStringLiteral(" and UpdDate < ") + after + QStringLiteral(")"));
    });
    // No rows and a failed query both give false with `msg` left alone.
    if (!rs || rs->EOF_())
        return false;
    bool ok = false;
    runStep(OnError::Ignore, QString(), [&] { ok = saveTableTextInPlace(*rs, path); });
    return ok;
}

// The two deletes are separate statements on separate connections. False can therefore come back
// after the headquarters rows are already gone; repeating the call is harmless, since deleting
// absent rows changes nothing.
bool ClearDSales(const QString& StoreID, const QDate& OPDate)
{
    try {
        QString where;
        if (gZELMode) {
            // Set before QuotDate and QuotStr build the condition, because the literals follow the
            // current dialect.
            SetDBType(gCnn);
            where = QStringLiteral(" where OPDate = ") + QuotDate(OPDate) +
                    QStringLiteral(" and StoreID = ") + QuotStr(StoreID);
            gSQL = QStringLiteral("Delete from DSales") + where;
            hqConnection().Execute(gSQL);
        }
        // Reached with an empty condition only outside headquarters mode; otherwise the store
        // delete reuses the condition built above.
        if (where.isEmpty())
            where = QStringLiteral(" where OPDate = ") + QuotDate(OPDate) +
                    QStringLiteral(" and StoreID = ") + QuotStr(StoreID);
        if (!gStoreCnn)
            throw Error(QStringLiteral("No store connection"));
        gSQL = QStringLiteral("Delete from DSales") + where;
        gStoreCnn->Execute(gSQL);
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("fmLoadDDFile_ClearDSales"));
        return false;
    }
}

} // namespace zel
