// The loader window's monitoring: the load status of the stores for a day of the load check,
// the load log of the last seven days, and the month calendar of the clearing page.
#include "ddload/fmLoadDDFile.h"

#include "foundation/basADODB.h"
#include "foundation/basADOFG.h"
#include "foundation/basBase.h"
#include "hqdata/bmZELIO.h"
#include "hqdata/fdZEL.h"
#include "platform/FlexGrid.h"
#include "platform/StatusPanel.h"

#include <QCheckBox>
#include <QDate>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace zel {

namespace {

// Shows what has been loaded, reading the headquarters connection and, for one day, the stores'
// own databases. Selecting a day whose two counts differ lists its stores and checks each loaded
// one in its database. The log grid is refilled by the check box or a store click. DoCalendar
// draws a month, sizes it, then marks its loaded days; a click on a day writes the date that the
// month buttons later start from. The month kept in the calendar's tag links these steps.
// Exceptions are caught here and reported, so a failed query does not leave an event handler.
const QColor kRed(255, 0, 0);
const QColor kBlack(0, 0, 0);

void colourRow(FlexGrid* g, int row, const QColor& colour) { g->setCellForeColor(row, 0, row, g->Cols() - 1, colour); }

} // namespace

// ---- daily load status ------------------------------------------------------------------------

void fmLoadDDFile::fgDDLog_AfterRowColChange(int OldRow, int OldCol, int NewRow, int NewCol)
{
    Q_UNUSED(OldCol);
    Q_UNUSED(NewCol);
    try {
        // Row 0 holds the headings, so without a day row there is nothing to compare and the store
        // panel goes away.
        if (NewRow <= 0) {
            elaStoreLog->setVisible(false);
            return;
        }
        // A move within the same row changes only the column; returning here avoids connecting to
        // every loaded store again.
        if (NewRow == OldRow || NewRow >= fgDDLog->Rows())
            return;
        // Each store starts as not loaded, in red. The steps below only touch stores found in
        // M_CHECK, so without this reset a store would keep the result of the day shown before.
        for (int r = 1; r < fgStoreLog->Rows(); ++r) {
            fgStoreLog->setTextMatrix(r, 1, QStringLiteral("未轉入"));
            fgStoreLog->setTextMatrix(r, 2, QString());
            colourRow(fgStoreLog, r, kRed);
        }
        // The cells are compared as numbers, not text, and a blank cell counts as 0. Equal counts
        // end the handler before any store database is opened.
        if (fgDDLog->TextMatrix(NewRow, 3).toDouble() == fgDDLog->TextMatrix(NewRow, 2).toDouble()) {
            elaStoreLog->setVisible(false);
            return;
        }
        elaStoreLog->setVisible(true);
        lblTxnDate->setText(QStringLiteral("日期:") + fgDDLog->TextMatrix(NewRow, 1));
        const QString day = DBDateSave(fgDDLog->TextMatrix(NewRow, 0));
        QStringList loaded;
        {
            // The IDs are collected first, so the recordset is already gone when the slower store
            // connections begin.
            auto rs = gCnn->OpenRecordset(QStringLiteral("Select StoreID from M_CHECK where OPDate = ") + QuotDate(day));
            for (; !rs->EOF_(); rs->MoveNext())
                loaded << valueText(rs->value(QStringLiteral("StoreID")));
        }
        for (const QString& store : std::as_const(loaded)) {
            int row = -1;
            for (int r = 1; r < fgStoreLog->Rows() && row < 0; ++r)
                if (fgStoreLog->TextMatrix(r, 0) == store)
                    row = r;
            // A store in M_CHECK that the grid does not list is passed over; the grid decides
            // which stores are shown.
            if (row < 0)
                continue;
            fgStoreLog->setTextMatrix(row, 1, QStringLiteral("已轉入"));
            colourRow(fgStoreLog, row, kBlack);
            QString err;
            // A row in M_CHECK is not enough to call the day loaded: the store must be reachable
            // and pass CheckTxnData on gStoreCnn. Otherwise the loaded mark just set is replaced
            // by the reason, in red.
            if (!ConnetStoreDB(store, err)) {
                fgStoreLog->setTextMatrix(row, 1, err);
                colourRow(fgStoreLog, row, kRed);
            } else if (!CheckTxnData(gStoreCnn, day)) {
                fgStoreLog->setTextMatrix(row, 1, QStringLiteral("交易資料未完全載入"));
                colourRow(fgStoreLog, row, kRed);
            }
        }
        fgStoreLog->AutoSize(0, fgStoreLog->Cols() - 1);
    } catch (...) {
        ErrorReport(QStringLiteral("fmLoadDDFile_fgDDLog_AfterRowColChange"));
    }
}

// ---- load log -----------------------------------------------------------------------------------

void fmLoadDDFile::GetLog(bool ByStore)
{
    try {
        // Old entries are dropped before the query is built, so an error further on leaves the
        // headings and not an outdated log.
        fgLog->setRows(1);
        QString sql = QStringLiteral("Select ProgID , ActionID , LogMsg , Remark , FileDate from xxAPLOG ") +
                      QStringLiteral(" where ProgID in ('DD檔轉入','訂貨檔轉入','DD檔轉ERP') ");
        if (ByStore) {
            const int row = fgStore[0]->Row();
            const QString store = row >= 1 && row < fgStore[0]->Rows() ? fgStore[0]->TextMatrix(row, 0) : QString();
            sql += QStringLiteral(" and ActionID = ") + QuotStr(store);
        }
        // Only a lower bound is set: on 10 March the log starts with 3 March. The newest-first
        // order matters to the trimming below.
        sql += QStringLiteral(" and FileDate >= ") + QuotDate(QDate::currentDate().addDays(-7)) +
               QStringLiteral(" order by FileDate desc , ActionID");
        const QStringList titles = {QStringLiteral("作業別"), QStringLiteral("分店"), QStringLiteral("訊息"),
                                    QStringLiteral("備註"), QStringLiteral("作業日期")};
        FGLoad(fgLog, sql);
        for (int c = 0; c < titles.size() && c < fgLog->Cols(); ++c)
            fgLog->setTextMatrix(0, c, titles[c]);
        const QString marker = QStringLiteral("日期:");
        for (int r = 1; r < fgLog->Rows(); ++r) {
            const QString msg = fgLog->TextMatrix(r, 2);
            if (const qsizetype at = msg.indexOf(marker); at >= 0)
                fgLog->setTextMatrix(r, 1, msg.mid(at + marker.size()));
        }
        // Rows come newest first, so removing from the bottom drops the oldest. With 350 entries
        // the last 50 go, leaving 300 plus the heading row.
        while (fgLog->Rows() - 1 > 300)
            fgLog->RemoveItem(fgLog->Rows() - 1);
        fgLog->AutoSize(0, fgLog->Cols() - 1);
        for (int r = 1; r < fgLog->Rows(); ++r)
            if (fgLog->TextMatrix(r, 0) == QStringLiteral("DD檔轉ERP"))
                colourRow(fgLog, r, kRed);
    } catch (...) {
        ErrorReport(QStringLiteral("fmLoadDDFile_GetLog"));
    }
}

void fmLoadDDFile::fgStore_Click(int Index)
{
    Q_UNUSED(Index);
    GetLog(true);
}

void fmLoadDDFile::Check1_Click()
{
    try {
        // For a single store the store column says nothing, so it is hidden, and the first store
        // is selected and loaded as if clicked. Clearing the box brings the column back with the
        // log of all stores.
        if (Check1->isChecked()) {
            fgLog->setColHidden(1, true);
            fraStore->setVisible(true);
            if (fgStore[0]->Rows() > 1) {
                fgStore[0]->setRow(1);
                fgStore_Click(0);
            }
        } else {
            fgLog->setColHidden(1, false);
            fraStore->setVisible(false);
            GetLog(false);
        }
    } catch (...) {
        ErrorReport(QStringLiteral("Check1_Click"));
    }
}

// ---- month calendar -----------------------------------------------------------------------------

void fmLoadDDFile::DoCalendar(const QDate& pvDate)
{
    try {
        if (!pvDate.isValid())
            throw Error(QStringLiteral("日期格式錯誤"), 13);
        fgCal->setFixedRows(1);
        fgCal->setFixedCols(0);
        fgCal->setRows(7);
        fgCal->setFormatString(QStringLiteral("^週日|^週一|^週二|^週三|^週四|^週五|^週六"));
        fgCal->setRows(7);
        fgCal->Clear(FlexGrid::ClearScrollable);
        // The tag keeps the shown month, such as 2024/03. fgCal_Click and setRunning build their
        // dates from it, so its format must stay in step with theirs.
        fgCal->setTag(pvDate.toString(QStringLiteral("yyyy/MM")));
        const QDate first(pvDate.year(), pvDate.month(), 1);
        // Qt counts Monday as 1 and Sunday as 7, so the remainder puts Sunday in column 0. March
        // 2024 begins on a Friday and starts in column 5.
        int row = 1, col = first.dayOfWeek() % 7; // Sunday first
        int dayRow = 1, dayCol = col;
        for (int day = 1; day <= first.daysInMonth(); ++day) {
            fgCal->setTextMatrix(row, col, QString::number(day));
            if (day == pvDate.day()) {
                dayRow = row;
                dayCol = col;
            }
            // The position does not advance after the last day, so row stays on the last week in
            // use. August 2024 ends on a Saturday in row 5; advancing once more would give 6 and a
            // week too many.
            if (day < first.daysInMonth() && ++col == 7) {
                col = 0;
                ++row;
            }
        }
        // Four-week months also count as five, so the height only differs for months that reach a
        // sixth row. sizeCalendar divides by this value and must run after it.
        m_calWeeks = row == 6 ? 6 : 5;
        Label1->setText(QString::number(pvDate.year()) + QStringLiteral("年 ") + QString::number(pvDate.month()) +
                        QStringLiteral("月"));
        sizeCalendar();
        markLoadedDays(first);
        fgCal->setRow(dayRow);
        fgCal->setCol(dayCol);
    } catch (...) {
        ErrorReport(QStringLiteral("DoCalendar"));
    }
}

void fmLoadDDFile::sizeCalendar()
{
    if (fgCal->viewport()->height() < 20 || fgCal->viewport()->width() < 70)
        return; // not laid out yet
    const int gridHeight = fgCal->viewport()->height() * 15 + fgCal->RowHeight(0);
    const int gridWidth = fgCal->viewport()->width() * 15;
    // The weeks in use share the height, and the lower limit of 1 keeps a tiny grid from getting
    // rows of height 0.
    const int rowHeight = std::max(1, (gridHeight - fgCal->RowHeight(0)) / m_calWeeks);
    for (int r = 1; r < fgCal->Rows(); ++r)
        fgCal->setRowHeight(r, rowHeight);
    for (int c = 0; c < fgCal->Cols(); ++c)
        fgCal->setColWidth(c, std::max(1, gridWidth / 7));
}

void fmLoadDDFile::markLoadedDays(const QDate& month)
{
    // The days of the month for which store-days are loaded show in blue on green; what
    // cannot be read leaves the calendar plain.
    fgCal->setCellForeColor(1, 0, fgCal->Rows() - 1, 6, QColor());
    // Earlier marks are removed before the connection is tested, so a closed connection cannot
    // leave another month's days marked.
    fgCal->setCellBackColor(1, 0, fgCal->Rows() - 1, 6, QColor());
    if (!gCnn || !gCnn->isOpen())
        return;
    runStep(OnError::Log, QStringLiteral("fmLoadDDFile_markLoadedDays"), [&] {
        // The range runs from the first of the month up to, but not including, the first of the
        // next, so a time of day on the last date does no harm. The argument must be the first of
        // a month, as the cell is computed from its weekday.
        auto rs = gCnn->OpenRecordset(QStringLiteral("Select distinct opdate from M_CHECK where opdate >= ") +
                                      QuotDate(month) + QStringLiteral(" and opdate < ") +
                                      QuotDate(month.addMonths(1)));
        for (; !rs->EOF_(); rs->MoveNext()) {
            const QDate d = toDateValue(rs->value(0)).date();
            if (!d.isValid())
                continue;
            // This repeats DoCalendar's layout by arithmetic. For 15 March 2024 the index is 5 +
            // 15 - 1 = 19, which gives row 3, column 5.
            const int index = (month.dayOfWeek() % 7) + d.day() - 1;
            const int row = 1 + index / 7, col = index % 7;
            fgCal->setCellForeColor(row, col, row, col, QColor(0, 0, 192));
            fgCal->setCellBackColor(row, col, row, col, QColor(204, 255, 204));
        }
    });
}

void fmLoadDDFile::fgCal_Click()
{
    try {
        const int row = fgCal->Row(), col = fgCal->Col();
        if (row < 1 || row >= fgCal->Rows() || col < 0)
            return;
        // Cells before the first and after the last day are blank and convert to 0, so clicking
        // them leaves the date unchanged. Day 5 with the tag 2024/03 gives 2024/03/05.
        const int day = fgCal->TextMatrix(row, col).toInt();
        if (day > 0)
            txtProcDate->setText(fgCal->Tag() + QStringLiteral("/") + QStringLiteral("%1").arg(day, 2, 10, QLatin1Char('0')));
    } catch (...) {
        ErrorReport(QStringLiteral("fmLoadDDFile_fgCal_Click"));
    }
}

namespace {

void moveMonth(fmLoadDDFile& form, int months, const char* procName)
{
    try {
        const QDate d = toDateValue(form.txtProcDate->text()).date();
        if (!d.isValid())
            throw Error(QStringLiteral("日期格式錯誤"), 13);
        // addMonths shortens to the month's last day: 31 January 2024 becomes 29 February, and
        // going back then gives 29 January. DoCalendar reports its own errors, so the text box
        // takes the new date even when drawing failed.
        const QDate moved = d.addMonths(months);
        form.DoCalendar(moved);
        form.txtProcDate->setText(DBDateDisp(moved));
    } catch (...) {
        ErrorReport(QString::fromLatin1(procName));
    }
}

} // namespace

void fmLoadDDFile::imgNext_Click() { moveMonth(*this, 1, "imgNext_Click"); }

void fmLoadDDFile::imgPrev_Click() { moveMonth(*this, -1, "imgPrev_Click"); }

} // namespace zel
