// The loader window's load check: the day list of loaded stores over a range of days, the
// report of the store-days not loaded, and the e-voucher reconciliation list.
#include "ddload/fmLoadDDFile.h"

#include "dialogs/frmPrint.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "foundation/basVS.h"
#include "platform/FlexGrid.h"
#include "platform/ReportEngine.h"
#include "platform/StatusPanel.h"
#include "platform/SystemLocale.h"
#include "platform/SystemServices.h"
#include "platform/WinPath.h"

#include <QDate>
#include <QHash>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QRadioButton>

#include <memory>

namespace zel {

namespace {

// Red marks a day whose loaded count differs from the expected store count, black a day where the
// two are equal.
const QColor kRed(255, 0, 0);
const QColor kBlack(0, 0, 0);
// The yellow shade of report headings (&H0000FFFF&).
constexpr int kYellow = 65535;
// Long loops let the window repaint every so many rows.
constexpr int kYieldEvery = 200;

// Drops the time part. Text that can't be read as a date gives an invalid QDate, so callers test
// isValid() before they compare or loop.
QDate dateOfText(const QString& text) { return toDateValue(text).date(); }

void colourRow(FlexGrid* g, int row, const QColor& colour) { g->setCellForeColor(row, 0, row, g->Cols() - 1, colour); }

// The number at the start of a text, as the platform's Val() reads it: 0 when there is none,
// written without leading zeros.
QString leadingNumber(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype n = 0;
    bool point = false;
    // A sign counts only as the first character and only one point is accepted, so "1.2.3" stops
    // at "1.2" and "5-3" at "5". An exponent is not read: "1e3" gives 1.
    while (n < t.size() && (t[n].isDigit() || (n == 0 && (t[n] == QLatin1Char('-') || t[n] == QLatin1Char('+'))) ||
                            (!point && t[n] == QLatin1Char('.')))) {
        point = point || t[n] == QLatin1Char('.');
        ++n;
    }
    return QString::number(t.left(n).toDouble(), 'g', 15);
}

} // namespace

// Shared gate of the query and the store-day report. On true, both dates are valid and first <=
// last, with a single day allowed. On false the reason is already in the status line and the two
// outputs may be unset, invalid or reversed, so the caller must return without using them.
bool fmLoadDDFile::txnRange(QDate& first, QDate& last)
{
    const QString b = txtTxnDateB->text().trimmed(), e = txtTxnDateE->text().trimmed();
    if (b.isEmpty() || e.isEmpty()) {
        status(QStringLiteral("請指定日期區間"));
        return false;
    }
    first = dateOfText(b);
    last = dateOfText(e);
    if (!first.isValid() || !last.isValid()) {
        status(QStringLiteral("日期格式錯誤"));
        return false;
    }
    if (first > last) {
        status(QStringLiteral("起始日期不可大於結束日期"));
        return false;
    }
    return true;
}

// Builds the list in two passes: first a red row with count 0 for each day of the range, then the
// real counts from M_CHECK written over them. Days without any M_CHECK row are absent from the
// grouped result, so only the first pass makes them visible.
void fmLoadDDFile::cmdQuery_Click()
{
    try {
        QDate first, last;
        if (!txnRange(first, last))
            return;
        // The expected number of stores, compared with every day of the range. Changing this
        // filter changes which days turn black.
        auto rs = gCnn->OpenRecordset(QStringLiteral("Select count(*) as StoreCount from STORE ") +
                                      QStringLiteral(" where Remark <> 'NOD' and zoneno <> 'XXX' "));
        const long stores = rs->EOF_() ? 0 : long(rs->value(QStringLiteral("StoreCount")).toLongLong());
        rs.reset();
        if (stores == 0) {
            status(QStringLiteral("沒有會轉入交易資料的分店!"));
            return;
        }
        const QString storeText = QString::number(stores);
        // Redraw stays off while rows are added. Each way out from here has to switch it on again,
        // which is why the handler does so too.
        fgDDLog->setRedraw(false);
        // Keeps only the heading row, so the days of an earlier query are gone before new ones are
        // added.
        fgDDLog->setRows(1);
        QHash<QString, int> rowOfDay;
        for (QDate d = first; d <= last; d = d.addDays(1)) {
            // This text is the lookup key for the second pass, so the format must stay identical
            // to the one used on opdate below.
            const QString key = DBDateDisp(d, QStringLiteral("YYYY/MM/DD"));
            // Columns are the key, the date with its weekday, the expected stores and the loaded
            // stores, the last starting at 0.
            fgDDLog->AddItem(key + QLatin1Char('\t') + key + QStringLiteral("(") + CWeekDay(d) + QStringLiteral(")\t") +
                             storeText + QStringLiteral("\t0"));
            const int row = fgDDLog->Rows() - 1;
            colourRow(fgDDLog, row, kRed);
            rowOfDay.insert(key, row);
        }
        // Counts M_CHECK rows per day, which equals the number of loaded stores as long as a store
        // has one row per day.
        rs = gCnn->OpenRecordset(QStringLiteral("Select opdate , Count(*) as StoreCount from M_CHECK ") +
                                 QStringLiteral(" where opdate >= ") + QuotDate(txtTxnDateB->text().trimmed()) +
                                 QStringLiteral(" and opdate <= ") + QuotDate(txtTxnDateE->text().trimmed()) +
                                 QStringLiteral(" group by opdate order by opdate"));
        for (; !rs->EOF_(); rs->MoveNext()) {
            const QString key = DBDateDisp(rs->value(QStringLiteral("opdate")), QStringLiteral("YYYY/MM/DD"));
            const auto it = rowOfDay.constFind(key);
            if (it == rowOfDay.constEnd())
                continue;
            const QString count = rs->value(QStringLiteral("StoreCount")).toString();
            fgDDLog->setTextMatrix(*it, 3, count);
            // The test is for equality, not "at least": with 12 expected stores, a day with 11 or
            // with 13 stays red.
            if (count.toLong() == stores)
                colourRow(fgDDLog, *it, kBlack);
        }
        fgDDLog->setRedraw(true);
        fgDDLog->AutoSize(0, fgDDLog->Cols() - 1);
        fgDDLog->setRow(0);
    } catch (...) {
        fgDDLog->setRedraw(true);
        ErrorReport(QStringLiteral("fmLoadDDFile_cmdQuery_Click"));
    }
}

// Works by elimination: every pairing of a day with a store of fgStoreLog is marked X in fgTemp,
// the pairs found in M_CHECK lose the mark, and what is still marked gets printed. Two days and
// three stores give six rows; if four are loaded, two lines are printed.
void fmLoadDDFile::cmdPrint_Click()
{
    // Events run during the loops and in the print dialog, so this window may be destroyed before
    // the method ends. The guarded pointer then turns null and the clean-up leaves the members
    // alone.
    QPointer<fmLoadDDFile> self(this);
    bool disabled = false;
    try {
        QDate first, last;
        if (!txnRange(first, last))
            return;
        // With only the heading row there are no expected stores, so nothing could be reported.
        if (fgStoreLog->Rows() <= 1)
            return;
        // The loops below process events; a disabled window keeps the user from starting this work
        // again or changing the dates halfway.
        setEnabled(false);
        sys().setBusyPointer(true);
        disabled = true;

        // The work list: one row per day and expected store, marked until a loaded day matches.
        fgTemp->setFixedRows(1);
        fgTemp->setFixedCols(0);
        fgTemp->setRows(1);
        fgTemp->setCols(4);
        const QStringList titles = {QStringLiteral("KEY"), QStringLiteral("日期"), QStringLiteral("分店"),
                                    QStringLiteral("狀態")};
        for (int c = 0; c < 4; ++c)
            fgTemp->setTextMatrix(0, c, titles[c]);
        fgTemp->setRedraw(false);
        QHash<QString, int> rowOfKey;
        int n = 0;
        for (QDate d = first; d <= last; d = d.addDays(1)) {
            const QString day = DBDateDisp(d);
            for (int s = 1; s < fgStoreLog->Rows(); ++s) {
                const QString store = fgStoreLog->TextMatrix(s, 0);
                // The key joins day and store, and must be built the same way as the one from the
                // M_CHECK rows below.
                const QString key = day + QLatin1Char('_') + store;
                fgTemp->AddItem(key + QLatin1Char('\t') + day + QLatin1Char('\t') + store + QStringLiteral("\tX"));
                // Remembers row numbers, which hold only until fgTemp is sorted. Marks must
                // therefore be cleared before the sort.
                rowOfKey.insert(key, fgTemp->Rows() - 1);
                if (++n % kYieldEvery == 0)
                    sys().processEvents();
            }
        }
        auto rs = gCnn->OpenRecordset(QStringLiteral("Select distinct opdate , storeid from M_CHECK ") +
                                      QStringLiteral(" where opdate >= ") + QuotDate(txtTxnDateB->text().trimmed()) +
                                      QStringLiteral(" and opdate <= ") + QuotDate(txtTxnDateE->text().trimmed()) +
                                      QStringLiteral(" order by opdate , storeid"));
        for (n = 0; !rs->EOF_(); rs->MoveNext()) {
            const QString key = DBDateDisp(rs->value(QStringLiteral("opdate"))) + QLatin1Char('_') +
                                rs->value(QStringLiteral("storeid")).toString();
            // An empty state means loaded. Pairs whose store is not in fgStoreLog have no row and
            // are passed over.
            if (const auto it = rowOfKey.constFind(key); it != rowOfKey.constEnd())
                fgTemp->setTextMatrix(*it, 3, QString());
            if (++n % kYieldEvery == 0)
                sys().processEvents();
        }
        rs.reset();
        const bool byDate = optSortByDate->isChecked();
        // Sorting needs at least two data rows below the heading. Column 1 is the day, column 2
        // the store.
        if (fgTemp->Rows() > 2)
            fgTemp->Sort(FlexGridModel::SortStringAscending, 1, fgTemp->Rows() - 1, byDate ? 1 : 2);
        fgTemp->setRedraw(true);
        // Widths, title and the printed line all swap their two columns with the sort choice, so
        // the three must be changed together.
        const QString format = byDate ? QStringLiteral("<1500|<2500;") : QStringLiteral("<2500|<1500;");
        const QString titleLine = byDate ? QStringLiteral("日期|分店;") : QStringLiteral("分店|日期;");

        auto report = std::make_unique<frmPrint>();
        report->ResetPage(2);
        report->fvHeader = QStringLiteral("未轉入明細表");
        report->AddFGLine(report->fvHeader.toString());
        report->fvProgID = programName() + QStringLiteral("A");
        ReportEngine* vsp = report->vsp;
        vsp->setOrientation(ReportEngine::orPortrait);
        vsp->StartDoc();
        vsp->setTableSeparators(QStringLiteral("|;"));
        vsp->setFontSize(12);
        vsp->setFontBold(true);
        vsp->setTextAlign(ReportEngine::taLeft);
        const QString rangeLine =
            QStringLiteral("查詢日期:") + txtTxnDateB->text() + QStringLiteral(" - ") + txtTxnDateE->text();
        vsp->Paragraph(rangeLine);
        // Text sent to the report engine is also handed to AddFGLine; keep the two calls paired so
        // both receive the same lines.
        report->AddFGLine(rangeLine);
        vsp->setCurrentY(vsp->CurrentY() + 200);
        vsp->setColumns(2);
        vsp->setFontSize(10);
        vsp->setFontBold(false);
        vsp->setTextAlign(ReportEngine::taCenter);
        // The title goes in as a shaded body row, so it appears even when no store-day is missing.
        // The rows below pass it as the header argument instead.
        vsp->AddTable(format, QString(), titleLine, QVariant(), kYellow, true);
        report->AddFGLine(titleLine);
        for (int r = 1; r < fgTemp->Rows(); ++r) {
            if (!fgTemp->TextMatrix(r, 3).isEmpty()) {
                const QString day = fgTemp->TextMatrix(r, 1), store = fgTemp->TextMatrix(r, 2);
                const QString line = byDate ? day + QLatin1Char('|') + store + QLatin1Char(';')
                                            : store + QLatin1Char('|') + day + QLatin1Char(';');
                vsp->AddTable(format, titleLine, line, kYellow, QVariant(), true);
                report->AddFGLine(line);
            }
            if (r % kYieldEvery == 0)
                sys().processEvents();
        }
        vsp->setColumns(1);
        vsp->EndDoc();
        // The busy pointer ends before the dialog opens, while this window stays disabled until
        // exec() returns.
        sys().resetPointer();
        report->exec();
    } catch (...) {
        if (self) {
            setEnabled(true);
            sys().resetPointer();
        }
        ErrorReport(QStringLiteral("fmLoadDDFile_cmdPrint_Click"));
        return;
    }
    if (self && disabled) {
        setEnabled(true);
        sys().resetPointer();
    }
}

// Lists the VCardLog rows of the log date range, taking several columns out of '#'-separated
// fields. One malformed row ends the whole run through the handler, before the report is shown.
void fmLoadDDFile::cmdPrintEV_Click()
{
    try {
        if (txtLogDateB->text().trimmed().isEmpty() || txtLogDateE->text().trimmed().isEmpty()) {
            status(QStringLiteral("請設定要查詢的日期"));
            return;
        }
        const QDate first = dateOfText(txtLogDateB->text()), last = dateOfText(txtLogDateE->text());
        // An unreadable date goes through the error report, while missing or reversed dates only
        // set the status line.
        if (!first.isValid() || !last.isValid())
            throw Error(QStringLiteral("日期格式錯誤"), 13);
        if (first > last) {
            status(QStringLiteral("日期設定錯誤"));
            return;
        }
        auto rs = gCnn->OpenRecordset(QStringLiteral("Select * from VCardLog where TxnDate >= ") + QuotDate(first) +
                                      QStringLiteral(" and TxnDate <= ") + QuotDate(last) +
                                      QStringLiteral(" order by txndate , refcheckno"));
        // Checked before the print form is touched, so an empty range leaves it as it was.
        if (rs->EOF_()) {
            status(QStringLiteral("在所選的日期條件下無資料"));
            return;
        }
        // This is the shared print form, unlike the private one in cmdPrint_Click, so header and
        // program ID are set anew for this report.
        frmPrint& report = frmPrint::instance();
        report.fvHeader = QStringLiteral("電子票券對帳表");
        report.fvProgID = QStringLiteral("VK0306");
        report.ResetPage(10);
        report.AddFGLine(report.fvHeader.toString());
        ReportEngine* vsp = report.vsp;
        vsp->setOrientation(ReportEngine::orLandscape);
        vsp->StartDoc();
        vsp->setTextAlign(ReportEngine::taLeft);
        vsp->setFontSize(12);
        vsp->setFontBold(false);
        vsp->setCurrentY(vsp->CurrentY() + 200);
        vsp->setTableSeparators(QStringLiteral("|;"));
        const QString range = QStringLiteral("統計期間: ") + locale::shortDate(first) +
                              QStringLiteral(" 至 ") + locale::shortDate(last);
        vsp->Paragraph(range);
        report.AddFGLine(range);
        vsp->setCurrentY(vsp->CurrentY() + 50);
        vsp->setFontSize(10);
        vsp->setTextAlign(ReportEngine::taCenter);
        // Ten column formats, matched by position with the ten headings and the ten cells below.
        // Adding or moving a column means changing all three.
        const QString format =
            QStringLiteral("<2100|^1000|<1100|<1200|<1200|>1000|<2100|<1000|<1200|<900;");
        const QString heading = QStringLiteral(
            "EvoucherNo|ProcType|SupID|BranchCode|CasherCode|TransNum|TransDateTime|EvNoteNo|ReturnCode|ErrCode;");
        vsp->AddTable(format, heading, QString(), kYellow);
        report.AddFGLine(heading);
        // Reads from whichever row rs stands on, so it is valid only inside the loop, before
        // MoveNext() reaches the end.
        const auto text = [&](const char* field) { return valueText(rs->value(QString::fromLatin1(field))); };
        for (; !rs->EOF_(); rs->MoveNext()) {
            const QString user = text("UserID"), remark = text("Remark");
            // For example, "S1#B02" gives S1 and B02 for SupID and BranchCode, and "N7#00#E1"
            // fills the last three columns. Further parts are ignored.
            const QStringList u = user.split(QLatin1Char('#')), m = remark.split(QLatin1Char('#'));
            // A user ID without its branch part or a remark with fewer than three parts is no
            // row of this list.
            if (u.size() < 2 || m.size() < 3)
                throw Error(QStringLiteral("VCardLog: ") + text("refcheckno"), 5);
            const QVariant fileDate = rs->value(QStringLiteral("FileDate"));
            // TransDateTime is filled from FileDate, not from the TxnDate used for the selection;
            // a value that is no date leaves the cell blank.
            const QDateTime fd = toDateValue(fileDate);
            const QStringList cells = {text("refcheckno"),
                                       text("TxnType"),
                                       u[0],
                                       u[1],
                                       text("POSID").left(4),
                                       leadingNumber(text("TxnPoint")),
                                       fd.isValid() ? fd.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")) : QString(),
                                       m[0],
                                       m[1],
                                       m[2]};
            const QString line = cells.join(QLatin1Char('|')) + QLatin1Char(';');
            vsp->AddTable(format, heading, line, kYellow, QVariant(), true);
            report.AddFGLine(line);
        }
        vsp->EndDoc();
        report.exec();
    } catch (...) {
        ErrorReport(QStringLiteral("fmLoadDDFile_cmdPrintEV_Click"));
    }
}

} // namespace zel
