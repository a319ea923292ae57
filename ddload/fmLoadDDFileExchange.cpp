// The loader window's exchange work: clearing old transactions by date, customer points and
// the customer, ticket and load-log exports.
#include "ddload/fmLoadDDFile.h"

#include "ddload/bmLoadExports.h"
#include "ddload/bmWebCust.h"
#include "dialogs/frmMsg.h"
#include "dialogs/frmSure.h"
#include "foundation/Globals.h"
#include "foundation/RecordSql.h"
#include "foundation/SqlLiteral.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "foundation/basVS.h"
#include "hqdata/bmZELIO.h"
#include "hqdata/bmZELIO_CalCustPoint.h"
#include "hqdata/fdZEL.h"
#include "platform/Error.h"
#include "platform/FlexGrid.h"
#include "platform/StatusPanel.h"
#include "platform/SystemServices.h"
#include "platform/WinPath.h"

#include <QCheckBox>
#include <QDate>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace zel {

namespace {

const QString kSep = QStringLiteral("\\");

// One step of the clearing by date: a table, its date column, the progress text before and
// after the count, whether the store side depends on chkClearStoreInv, and the column that
// names the store in the headquarters copy (VCardLog names it TxnDept).
struct ClearStep
{
    const char* table;
    const char* dateColumn;
    const char* before; // after the store ID (steps without a store ID start with the table)
    const char* after;
    bool storeIDFirst;
    bool invoice;
    const char* storeColumn = "StoreID";
};

const ClearStep kClearSteps[] = {
    {"ORDERH", "OPDate", "點單記錄檔清除資料筆數:", "", true, false},
    {"ORDERI", "OPDate", "點單明細檔清除資料筆數:", "", true, false},
    {"INVOICE", "OPDate", "發票檔清除資料筆數:", ", 作業完成.", true, true},
    {"OCHECK", "OPDate", "帳單檔清除資料筆數:", ", 作業完成.", true, false},
    {"MATRPT", "SCDate", "庫存檢查檔資料刪除筆數:", "", true, false},
    {"M_SLIP", "SlipDate", "收支明細檔資料刪除筆數:", "", true, false},
    {"M_CHECK", "OPDate", "M_CHECK檔資料刪除筆數:", "", true, false},
    {"VCardLog", "TxnDate", "VCardLog檔資料刪除筆數:", "", false, false, "TxnDept"},
    {"ProdRpt", "ProdDate", "ProdRpt檔資料刪除筆數:", "", true, false},
};

// Runs one statement, its affected rows into gRecAff.
void executeCounted(Connection& cnn, const QString& sql)
{
    gSQL = sql;
    qint64 affected = 0;
    cnn.Execute(sql, &affected);
    gRecAff = affected;
}

// The file of the load-log export: the open-file form of the common dialog, starting in the
// DAT folder beside the program's folder, pattern *.CSV. Empty when the user cancels.
QString chooseLogExportFile(QWidget* owner)
{
    QFileDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("CommonDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setDirectory(resolvePath(AddSep(AppPath(), kSep) + QStringLiteral("..\\DAT")));
    dialog.setNameFilter(QStringLiteral("(CSV檔案) (*.CSV *.csv)"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

} // namespace

// ---- clearing old transactions by date -----------------------------------------------------

void fmLoadDDFile::cmdEXEC_Click()
{
    const QString proc = QStringLiteral("fmLoadDDFile_cmdEXEC_Click");
    bool started = false;
    try {
        const bool withHQ = gZELMode && chkClearDataByZEL->isChecked();
        const bool withStoreInv = chkClearStoreInv->isChecked();
        const QString dateText = txtProcDate->text();
        // The date is read once and used for both databases.
        const QDateTime chosen = toDateValue(dateText);
        if (!chosen.isValid())
            throw Error(QStringLiteral("Type mismatch: ") + dateText, 13);
        const QDate day = chosen.date();

        FlexGrid* stores = fgStore[1];
        if (stores->Rows() <= stores->FixedRows()) {
            sys().messageBox(QStringLiteral("未設定分店資料"), vbOKOnly, MsgIcon::Critical, gAppTitle);
            return;
        }
        bool anySelected = false;
        for (int row = stores->FixedRows(); row < stores->Rows() && !anySelected; ++row)
            anySelected = stores->IsSelected(row);
        if (!anySelected) {
            sys().messageBox(QStringLiteral("請選擇一個分店"), vbOKOnly, MsgIcon::Critical, gAppTitle);
            return;
        }
        constexpr int kDefaultButton2 = 256;
        if (sys().messageBox(QStringLiteral("確定清除") + dateText + QStringLiteral("日期以前的資料嗎?"),
                             vbYesNo | kDefaultButton2, MsgIcon::Question, gAppTitle) != vbYes)
            return;

        cmdEXEC->setEnabled(false);
        sys().setBusyPointer(true);
        started = true;

        // Until the first opened store reaches its sixth step a failure ends the run; from there
        // on every failure is reported and the run goes on.
        bool skipping = false;
        auto step = [&](auto&& fn) {
            if (skipping)
                runStep(OnError::Report, proc, fn);
            else
                fn();
        };
        const QString storeDate = QuotDate(day);
        for (int row = stores->FixedRows(); row < stores->Rows(); ++row) {
            if (!stores->IsSelected(row))
                continue;
            QString storeID;
            bool opened = false;
            step([&] {
                storeID = stores->TextMatrix(row, 0);
                gMsg.clear();
                opened = ConnetStoreDB(storeID, gMsg);
                if (!opened)
                    frmMsg::instance().SHOWMSG(gMsg, 10);
            });
            if (!opened)
                continue;
            for (int i = 0; i < int(std::size(kClearSteps)); ++i) {
                const ClearStep& s = kClearSteps[i];
                if (i == 5)
                    skipping = true;
                const QString table = QString::fromLatin1(s.table);
                const QString head = QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ") +
                                     QString::fromLatin1(s.dateColumn) + QStringLiteral(" < ");
                if (!s.invoice || withStoreInv)
                    step([&] {
                        if (!gStoreCnn)
                            throw Error(QStringLiteral("No store connection"));
                        executeCounted(*gStoreCnn, head + storeDate);
                    });
                // The headquarters keeps copies of only some of these tables; where it has
                // none there is nothing of the store's to clear there.
                if (withHQ && DBTableExists(gCnn, table))
                    step([&] {
                        if (!gCnn)
                            throw Error(QStringLiteral("No main connection"));
                        executeCounted(*gCnn, head + QuotDate(day) + QStringLiteral("  And ") +
                                                  QString::fromLatin1(s.storeColumn) + QStringLiteral(" = ") +
                                                  QuotStr(storeID));
                    });
                step([&] {
                    const QString text = (s.storeIDFirst ? storeID : QString()) +
                                         QString::fromUtf8(s.before) + QString::number(gRecAff) +
                                         QString::fromUtf8(s.after);
                    DispElaMsg(elaMsg, text);
                });
            }
        }
    } catch (...) {
        ErrorReport(proc);
    }
    if (started) {
        cmdEXEC->setEnabled(true);
        sys().resetPointer();
    }
}

// ---- customer points -----------------------------------------------------------------------

namespace {

// Writes the point balance (column 4) and the spending since the settlement (column 5) of every
// data row of the grid into CUST; a failing update ends the loop through the caller's handler.
// Rows whose figures were never computed are left alone rather than stored as zeros.
void writePointsBack(FlexGrid* grid, StatusPanel* elaMsg)
{
    DispElaMsg(elaMsg, QStringLiteral("開始更新資料庫客戶主檔"));
    for (int row = grid->FixedRows(); row < grid->Rows(); ++row) {
        const QString custNo = grid->TextMatrix(row, 1);
        const QString balanceText = grid->TextMatrix(row, 4).trimmed();
        const QString spentText = grid->TextMatrix(row, 5).trimmed();
        if (balanceText.isEmpty() || spentText.isEmpty())
            continue;
        const double balance = Val(balanceText);
        const double spent = Val(spentText);
        gSQL = QStringLiteral("Update Cust set TPoint = ") + vbNumberText(balance) +
               QStringLiteral(" , TotalAmt = ") + QuotVar(spent).toString() +
               QStringLiteral(" , UpdDate = ") + gNowSQL + QStringLiteral(" Where CustNo = ") +
               QuotVar(custNo).toString();
        if (!gCnn)
            throw Error(QStringLiteral("No main connection"));
        gCnn->Execute(gSQL);
        sys().processEvents();
    }
    DispElaMsg(elaMsg, QStringLiteral("資料庫更新完成"));
}

// The export after the write-back: "客戶檔轉出OK:" + the file on success; the generic failure
// text only when the export left the panel empty.
bool exportAfterPoints(fmLoadDDFile& form)
{
    if (form.ExportCustData()) {
        DispElaMsg(form.elaMsg, QStringLiteral("客戶檔轉出OK:") + AddSep(form.txtCustFile->text(), kSep) +
                                    QStringLiteral("Cust.txt"));
        return true;
    }
    if (form.elaMsg->Caption().isEmpty())
        DispElaMsg(form.elaMsg, QStringLiteral("客戶檔轉出失敗"));
    return false;
}

} // namespace

void fmLoadDDFile::cmdCalPoint_Click()
{
    try {
        DispElaMsg(elaMsg, QStringLiteral("重新計算客戶點數"));
        cmdCalPoint->hide();
        setEnabled(false);
        sys().processEvents();
        const int mode = optFrmPoint[0]->isChecked() ? 0 : 1;
        const bool computed = CalCustPoint(fgCust, txtChangeRate->text(), mode, elaMsg);
        DispElaMsg(elaMsg, QStringLiteral("重新計算完成"));
        if (computed && chkExportPoint->isChecked()) {
            writePointsBack(fgCust, elaMsg);
            if (exportAfterPoints(*this))
                fgCust->AutoSize(0, fgCust->Cols() - 1);
        }
    } catch (...) {
        ErrorReport(QStringLiteral("fmLoadDDFile_cmdCalPoint_Click"));
    }
    cmdCalPoint->show();
    setEnabled(true);
}

void fmLoadDDFile::cmdExecPoint_Click()
{
    try {
        if (fgCust->Rows() <= fgCust->FixedRows())
            return;
        writePointsBack(fgCust, elaMsg);
        exportAfterPoints(*this);
    } catch (...) {
        ErrorReport(QStringLiteral("fmLoadDDFile_cmdExecPoint_Click"));
    }
}

// ---- customer and ticket exports -----------------------------------------------------------

void fmLoadDDFile::cmdExportCust_Click()
{
    try {
        elaMsg->setCaption(QString());
        if (!ExportCustData() && elaMsg->Caption().isEmpty())
            DispElaMsg(elaMsg, QStringLiteral("客戶檔轉出失敗"));
    } catch (...) {
        ErrorReport(QStringLiteral("fmLoadDDFile_cmdExportCust_Click"));
    }
}

void fmLoadDDFile::cmdExportTK_C_Click()
{
    try {
        const QString dir = AddSep(txtDir->text(), kSep) + QStringLiteral("..\\Update\\");
        if (ExportTK_C(dir, gMsg))
            gMsg = QStringLiteral("已產生TK_C.txt");
        frmSure::instance().SHOWMSG(gMsg, QStringLiteral("訊息視窗"), QStringLiteral("N"));
    } catch (...) {
        ErrorReport(QStringLiteral("fmLoadDDFile_cmdExportTK_C_Click"));
    }
}

void fmLoadDDFile::cmdExportTK_I_Click()
{
    try {
        fgTKLog->setRows(fgTKLog->FixedRows());
        const QString dir = AddSep(txtDir->text(), kSep) + QStringLiteral("..\\TK\\");
        auto readDate = [](const QString& text) {
            const QDateTime d = toDateValue(DBDateSave(text));
            if (!d.isValid())
                throw Error(QStringLiteral("Type mismatch: ") + text, 13);
            return d.date();
        };
        const QDate first = readDate(txtDateB->text());
        const QDate last = readDate(txtDateE->text());
        if (first > last) {
            DispElaMsg(elaMsg, QStringLiteral("日期區間的起日不可以大於迄日"));
            return;
        }
        for (QDate day = first; day <= last; day = day.addDays(1)) {
            QString msg;
            if (ExportTK_I(day, dir, msg))
                fgTKLog->AddItem(valueText(day) + QStringLiteral("\t成功轉出:TK") +
                                 day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".txt"));
            else
                fgTKLog->AddItem(valueText(day) + QStringLiteral("\t") + msg);
            sys().processEvents();
        }
    } catch (...) {
        ErrorReport(QStringLiteral("fmLoadDDFile_cmdExportTK_I_Click"));
    }
}

void fmLoadDDFile::cmdExportTXT_Click()
{
    try {
        const QString file = chooseLogExportFile(this);
        // Without a chosen file there is nothing to write.
        if (file.isEmpty())
            return;
        if (QFile::exists(file) && !QFile::remove(file))
            throw Error(QStringLiteral("Cannot replace ") + file);
        fgLog->SaveGrid(file, FlexGrid::FileCommaText);
        DispElaMsg(elaMsg, QStringLiteral("轉出完成"));
    } catch (...) {
        ErrorReport(QStringLiteral("fmLoadDDFile_cmdExportTXT_Click"));
    }
}

// ---- forwarders ----------------------------------------------------------------------------

bool fmLoadDDFile::ExportCustData()
{
    return zel::ExportCustData(txtCustFile ? txtCustFile->text() : QString(), elaMsg);
}

bool fmLoadDDFile::ExportTK_C(const QString& dir, QString& msg)
{
    return zel::ExportTK_C(dir, msg);
}

bool fmLoadDDFile::ExportTK_I(const QDate& day, const QString& dir, QString& msg)
{
    return zel::ExportTK_I(day, dir, msg);
}

bool fmLoadDDFile::LoadWebCustData(const QString& dir)
{
    return zel::LoadWebCustData(dir, elaMsg);
}

} // namespace zel
