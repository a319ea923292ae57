// The month-end clearings of the headquarters database and of the store databases.
#include "backup/MonthEndClearing.h"

#include "dialogs/frmFgDate.h"
#include "dialogs/frmMsg.h"
#include "dialogs/frmSure.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "foundation/basVS.h"
#include "hqdata/fdZEL.h"
#include "platform/Error.h"
#include "platform/StatusPanel.h"
#include "platform/SystemLocale.h"
#include "platform/SystemServices.h"

#include <QStringList>

namespace zel {

namespace {

// Deletes rows older than a chosen day, either from the headquarters tables over gCnn or from each
// store's database over gStoreCnn. Both runs show the advice, take a day from pickCutoff, stop on
// an invalid one, ask for confirmation and then walk a table list, joining each entry with the
// quoted day into gSQL. Statement, message and connections are shared globals, so a store's
// deletes must follow its own ConnetStoreDB call. An exception that leaves a loop ends the run in
// ErrorReport; no transaction is opened here, so nothing in this code takes back the deletes
// already done.
const QString kAdvice = QStringLiteral("請指定一個日期，系統將清除指定日期以前的資料") + QStringLiteral("\r\n\r\n") +
                        QStringLiteral(" !!建議保留三個月內的資料!! ");
const QString kDone = QStringLiteral("資料月清檔作業完成");

struct HqTable
{
    const char* head;
    const char* caption;
};
// The heads carry no condition: ClearZELData appends the same opdate test to each of them, so a
// table added here must have that column. The appended text starts with a blank of its own.
const HqTable kHqTables[] = {
    {"Delete from Dsales", "清理DSales"},       {"Delete from ocheck ", "清理ocheck"},
    {"Delete from KPTYPESUM", "清理KPTYPESUM"}, {"Delete from OrderSum", "清理OrderSum"},
    {"Delete from OTHERSUM", "清理OTHERSUM"},   {"Delete from PAYSUM", "清理PAYSUM"},
    {"Delete from POSSum", "清理POSSum"},       {"Delete from RPTTIMESUM", "清理RPTTIMESUM"},
    {"Delete from TBLSUM", "清理TBLSUM"},
};

struct StoreTable
{
    const char* head;
    const char* condition;
    const char* label;
};
// The order has a meaning: entries are counted from 1, and a failure in the first five, ORDERH to
// MATRPT, ends the run for the remaining stores too. M_SLIP to ProdRpt may fail without that
// effect. An entry inserted near the top shifts this boundary. Each condition names the date
// column of its own table, and the strict < keeps the rows of the cut-off day itself.
const StoreTable kStoreTables[] = {
    {"DELETE FROM ORDERH", " WHERE OPDate < ", ":點單記錄檔清除資料筆數:"},
    {"DELETE FROM ORDERI", " WHERE OPDate < ", ":點單明細檔清除資料筆數:"},
    {"DELETE FROM INVOICE", " WHERE OPDate < ", " :發票檔清除資料筆數:"},
    {"DELETE FROM OCHECK", " WHERE OPDate < ", ":帳單檔清除資料筆數:"},
    {"DELETE FROM MATRPT ", " WHERE SCDate < ", ":庫存檢查檔資料刪除筆數:"},
    {"DELETE FROM M_SLIP ", " WHERE SlipDate < ", ":收支明細檔資料刪除筆數:"},
    {"DELETE FROM M_CHECK", " WHERE OPDate < ", ":日營收統計檔資料刪除筆數:"},
    {"DELETE FROM VCardLog", " WHERE TxnDate < ", ":VCard記錄檔資料刪除筆數:"},
    {"DELETE FROM ProdRpt", " WHERE ProdDate < ", ":生產庫存檔資料刪除筆數:"},
};
// Deletes 1 to 5 of a store end the run when they fail; a failure of the later ones is passed
// over.
constexpr int kStoreDeletesThatStop = 5;

bool ask(const QString& text, const QString& title)
{
    gMsg = text;
    return frmSure::instance().SHOWMSG(gMsg, title, QStringLiteral("Y"), nullptr, QStringLiteral("確定"),
                                       QStringLiteral("取消"), false);
}

void timedNotice(const QString& text, int seconds)
{
    gMsg = text;
    frmMsg::instance().SHOWMSG(gMsg, seconds);
}

// The cut-off day: the default, or the day picked in the calendar (opened on the default). The
// picked text is turned into a date once; a text that reads as no date gives an invalid date.
struct Cutoff
{
    QDate day;
    QString picked; // the calendar's text, empty when no day was picked
};
Cutoff pickCutoff(const QDate& today)
{
    // When PickDate returns false the default day stays and picked is empty, so leaving the
    // calendar without a day does not end the run; the confirmation after it can.
    Cutoff c{defaultCutoff(today), QString()};
    frmFgDate& picker = frmFgDate::instance();
    if (picker.PickDate(c.day)) {
        c.picked = picker.DATEPICKED;
        c.day = toDateValue(DBDateSave(c.picked)).date();
    }
    return c;
}

// True means the run must stop, the reverse of ask, where false does. The user has been told by
// then.
bool refuseBadCutoff(const Cutoff& c, const QString& title)
{
    if (c.day.isValid())
        return false;
    gMsg = QStringLiteral("日期選擇錯誤");
    frmSure::instance().SHOWMSG(gMsg, title, QStringLiteral("N"));
    return true;
}

} // namespace

QDate defaultCutoff(const QDate& today)
{
    // Only year and month of the result are used, so the clamping of addMonths to shorter months
    // does no harm: 2024-05-31 goes back to 2024-02-29 and gives 2024-02-01, and 2024-01-15 gives
    // 2023-10-01.
    const QDate back = today.addMonths(-3);
    return QDate(back.year(), back.month(), 1);
}

void ClearZELData(StatusPanel* elaMsg, const QDate& today)
{
    try {
        const QString title = QStringLiteral("ZEL資料清檔作業");
        if (!ask(kAdvice, QStringLiteral("訊息視窗")))
            return;
        const Cutoff cut = pickCutoff(today);
        if (refuseBadCutoff(cut, title))
            return;
        const QString shown = DBDateDisp(cut.day);
        if (!ask(QStringLiteral("將清除") + shown + QStringLiteral("之前的資料") + QStringLiteral("\r\n") +
                     QStringLiteral("確定要進行清檔作業嗎?"),
                 title))
            return;
        const QString logMsg = QStringLiteral("清除") + shown + QStringLiteral("之前的資料");
        WriteAPLog(QStringLiteral("ZEL"), QStringLiteral("清除ZEL資料"), logMsg, QStringLiteral("開始"));
        const QString literal = QuotDate(cut.day);
        for (const HqTable& t : kHqTables) {
            gSQL = QString::fromUtf8(t.head) + QStringLiteral(" where opdate < ") + literal;
            elaMsg->setCaption(QString::fromUtf8(t.caption));
            sys().processEvents();
            gCnn->Execute(gSQL);
            sys().processEvents();
        }
        // Reached only after the last delete went through, so a run that failed midway has its
        // start row in the log without this one.
        WriteAPLog(QStringLiteral("ZEL"), QStringLiteral("清除ZEL資料"), logMsg, QStringLiteral("OK"));
        DispElaMsg(elaMsg, kDone);
    } catch (...) {
        ErrorReport(QStringLiteral("frmMenu_mnuClearZELData_Click"));
    }
}

void ClearDataByMonth(StatusPanel* elaMsg, const QDate& today)
{
    try {
        const QString title = QStringLiteral("資料月清檔作業");
        // Here the advice is a timed notice and not a question; the user's first chance to decline
        // is the confirmation after the calendar.
        timedNotice(kAdvice, 15);
        const Cutoff cut = pickCutoff(today);
        if (refuseBadCutoff(cut, title))
            return;
        if (!ask(QStringLiteral("將清除") + DBDateDisp(cut.day) + QStringLiteral("之前的資料") +
                     QStringLiteral("\r\n") + QStringLiteral("確定要進行月清檔作業嗎?"),
                 title))
            return;
        // The store audit rows carry the day as the user saw it: the calendar's text, or the
        // default day in the workstation's short date form.
        const QString auditDay = cut.picked.isEmpty() ? locale::shortDate(cut.day) : cut.picked;
        const QString literal = QuotDate(cut.day);

        // The list is read once, before any store is touched.
        gSQL = QStringLiteral("Select StoreID ,CompNo from store") + QStringLiteral(" where zoneno <> 'XXX' ") +
               QStringLiteral(" Order by zoneno , listno , storeid ");
        QStringList stores;
        for (RecordsetPtr rs = gCnn->OpenRecordset(gSQL); !rs->EOF_(); rs->MoveNext())
            stores << valueText(rs->value(QStringLiteral("StoreID")));
        if (stores.isEmpty()) {
            timedNotice(QStringLiteral("未設定任何分店"), 15);
            return;
        }
        for (const QString& storeID : stores) {
            gMsg.clear();
            // A store that cannot be reached costs only itself: its reason is shown and the loop
            // goes on with the next one.
            if (!ConnetStoreDB(storeID, gMsg)) {
                timedNotice(gMsg, 10);
                continue;
            }
            int n = 0;
            for (const StoreTable& t : kStoreTables) {
                ++n;
                gSQL = QString::fromUtf8(t.head) + QString::fromUtf8(t.condition) + literal;
                // Cleared for each table so that a count left by the previous delete cannot be
                // taken for this one.
                gRecAff = 0;
                bool counted = false;
                if (n <= kStoreDeletesThatStop) {
                    gStoreCnn->Execute(gSQL, &gRecAff);
                    counted = true;
                } else {
                    // A swallowed failure leaves counted false, and the progress line then shows
                    // the label without a number instead of a misleading 0.
                    counted = runStep(OnError::Ignore, QString(), [&] { gStoreCnn->Execute(gSQL, &gRecAff); });
                }
                DispElaMsg(elaMsg, storeID + QString::fromUtf8(t.label) +
                                       (counted ? QString::number(gRecAff) : QString()));
            }
            DispElaMsg(elaMsg, storeID + QStringLiteral(":完成該店資料的清除作業"));
            WriteAPLog(QStringLiteral("資料月清檔作業"), storeID,
                       QStringLiteral("清除") + auditDay + QStringLiteral("之前的資料"));
            sys().processEvents();
        }
        DispElaMsg(elaMsg, kDone);
    } catch (...) {
        ErrorReport(QStringLiteral("frmMenu_mnuClearDataByMonth_Click"));
    }
}

} // namespace zel
