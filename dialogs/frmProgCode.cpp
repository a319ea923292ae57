/*
 * Fills a grid of codes and descriptions from a query, waits in a modal loop for a row to be
 * chosen and copies its first two cells to the caller's text boxes. ShowPick loads the grid and
 * runs the loop; a click or key on the grid goes to pickRow, which writes the results and hides
 * the window. The window stays loaded after a pick, so m_lastSQL has to go on naming the query
 * whose rows the grid holds.
 */
#include "dialogs/frmProgCode.h"

#include "dialogs/FormGeometry.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "platform/FlexGrid.h"

#include <QCloseEvent>
#include <QLineEdit>

namespace zel {

frmProgCode::frmProgCode()
{
    using namespace form;
    setObjectName(QStringLiteral("frmProgCode"));
    setFixedDialog(this, 4815, 5145 - kWindowFrameTwips);
    setModal(true);
    fgCode = new FlexGrid(this);
    fgCode->setObjectName(QStringLiteral("fgCode"));
    place(fgCode, 0, 0, 4815, 5145 - kWindowFrameTwips);
    fgCode->setGridSelectionMode(FlexGrid::SelectionByRow);
    connect(fgCode, &FlexGrid::Click, this, &frmProgCode::fgCode_Click);
    connect(fgCode, &FlexGrid::KeyDown, this, &frmProgCode::fgCode_KeyDown);
    try {
        setWindowTitle(QStringLiteral("代碼輸入輔助視窗"));
        fgCode->setTextMatrix(0, 0, QStringLiteral("代碼"));
        fgCode->setTextMatrix(0, 1, QStringLiteral("說明"));
    } catch (...) {
        ErrorReport(QStringLiteral("載入代碼輸入輔助視窗"));
    }
}

void frmProgCode::ShowPick(const QString& pvSQL, QLineEdit* ptxt1, QLineEdit* ptxt2, const QVariant& pvLabel1,
                           const QVariant& pvLabel2)
{
    try {
        fvCode.clear();
        if (pvSQL != m_lastSQL) {
            FGLoad_NoRedraw(fgCode, pvSQL);
            fgCode->AutoSize(0, 1);
            m_lastSQL = pvSQL;
        }
        // Kept as QPointers: a text box destroyed while the window is open reads as null, and
        // pickRow then skips it.
        m_txt1 = ptxt1;
        m_txt2 = ptxt2;
        if (pvLabel1.isValid())
            fgCode->setTextMatrix(0, 0, pvLabel1.toString());
        if (pvLabel2.isValid())
            fgCode->setTextMatrix(0, 1, pvLabel2.toString());
        // The loop ends when the window is hidden or closed. A close also unloads the window, so
        // nothing after this call may use the object.
        exec();
    } catch (...) {
        ErrorReport(QStringLiteral("ShowPick"));
    }
}

bool frmProgCode::FGLoad_NoRedraw(FlexGrid* grid, const QString& pvSQL, long* pCnt)
{
    bool result = false;
    try {
        if (!gCnn)
            throw Error(QStringLiteral("沒有資料庫連線"));
        RecordsetPtr rs = gCnn->OpenRecordset(pvSQL);
        grid->setRows(1);
        if (!rs->EOF_()) {
            grid->setRedraw(false);
            long records = 0;
            for (; !rs->EOF_(); rs->MoveNext(), ++records) {
                QString line;
                for (int f = 0; f < rs->FieldCount(); ++f)
                    line += valueText(rs->value(f)) + QLatin1Char('\t');
                grid->AddItem(line);
                grid->setRowData(grid->Rows() - 1, 9);
            }
            // The extra one is the header row: three records give 4. Without records, or after an
            // error, the caller's variable is left as it was.
            if (pCnt)
                *pCnt = records + 1;
            grid->setRedraw(true);
            result = true;
        }
    } catch (...) {
        ErrorReport(QStringLiteral("FGLoad_NoRedraw\r\npvSQL:") + pvSQL);
        // The error may have struck while redrawing was off, and the grid must not be left in that
        // state.
        runStep(OnError::Ignore, QString(), [grid] { grid->setRedraw(true); });
        return false;
    }
    return result;
}

void frmProgCode::pickRow(int row)
{
    fvCode = fgCode->TextMatrix(row, 0);
    if (m_txt1)
        m_txt1->setText(fvCode);
    if (m_txt2)
        m_txt2->setText(fgCode->TextMatrix(row, 1));
    // Hiding a modal dialog ends its exec(), so the text boxes have to be filled before this.
    hide();
}

void frmProgCode::fgCode_Click()
{
    try {
        const int row = fgCode->Row();
        // Row 0 holds the headings and is not a pick; the upper bound covers a current row that
        // the grid no longer has.
        if (row > 0 && row < fgCode->Rows())
            pickRow(row);
    } catch (...) {
        ErrorReport(QStringLiteral("fgCode_Click"));
    }
}

void frmProgCode::fgCode_KeyDown(int* keyCode, int)
{
    try {
        const int row = fgCode->Row();
        if ((*keyCode == 13 || *keyCode == 32) && row > 0 && row < fgCode->Rows()) {
            *keyCode = 0;
            pickRow(row);
        }
    } catch (...) {
        ErrorReport(QStringLiteral("fgCode_KeyDown"));
    }
}

// Closing the window unloads it: the next ShowPick loads its list afresh.
void frmProgCode::closeEvent(QCloseEvent* event)
{
    // The base handler comes first because unload() may take this object away.
    QDialog::closeEvent(event);
    unload();
}

} // namespace zel
