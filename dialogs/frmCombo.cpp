/*
 * Fills a two-column list and hands back the code in the row the user clicks. The calls that wait
 * reset m_picked, clear the two box pointers, fill the list if they load one, and block in
 * waitForPick; a click then records the row's code and hides the window, which ends the wait.
 * DropDown instead returns at once and leaves its two text boxes in m_txt1 and m_txt2 for the
 * click to fill. Hiding keeps the grid's contents and current row, so a description can still be
 * read after the wait.
 */
#include "dialogs/frmCombo.h"

#include "dialogs/FormGeometry.h"
#include "foundation/basADODB.h"
#include "foundation/basADOFG.h"
#include "foundation/basBase.h"
#include "platform/FlexGrid.h"

#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

namespace zel {

namespace {

// The picture of the paging button: an arrow pointing down.
QIcon downArrow()
{
    QPixmap pm(24, 24);
    // A new pixmap holds undefined pixels, so it is cleared before painting.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 160));
    const QPointF arrow[] = {{4, 6}, {20, 6}, {12, 19}};
    p.drawPolygon(arrow, 3);
    return QIcon(pm);
}

} // namespace

frmCombo::frmCombo()
{
    using namespace form;
    setObjectName(QStringLiteral("frmCombo"));
    // No control box: the list is left by a pick, cmdCancel or Esc.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(px(4425), px(5835)); // the list and a bar of buttons below it
    setModal(true);

    fgCode = new FlexGrid(this);
    fgCode->setObjectName(QStringLiteral("fgCode"));
    place(fgCode, 0, 0, 4410, 5235);
    fgCode->setGridSelectionMode(FlexGrid::SelectionByRow);
    cmdBottom = new QPushButton(this);
    cmdBottom->setObjectName(QStringLiteral("cmdBottom"));
    cmdBottom->setIcon(downArrow());
    cmdBottom->setToolTip(QStringLiteral("下一頁"));
    place(cmdBottom, 120, 5295, 1200, 480);
    cmdCancel = new QPushButton(QStringLiteral("取消"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // QDialog makes its push buttons auto-default, so Enter could press one of them; this turns
    // that off.
    for (QPushButton* b : {cmdBottom, cmdCancel})
        b->setAutoDefault(false);
    place(cmdCancel, 3105, 5295, 1200, 480);

    connect(fgCode, &FlexGrid::Click, this, &frmCombo::fgCode_Click);
    connect(cmdBottom, &QPushButton::clicked, this, &frmCombo::cmdBottom_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmCombo::cmdCancel_Click);

    try {
        setWindowTitle(QStringLiteral("選取項目輔助視窗"));
        fgCode->setTextMatrix(0, 0, QStringLiteral("代碼"));
        fgCode->setTextMatrix(0, 1, QStringLiteral("說明"));
        FormRightBottom(this);
    } catch (...) {
        ErrorReport(QStringLiteral("載入代碼輸入輔助視窗"));
    }
}

bool frmCombo::waitForPick(QString& pvItem)
{
    // The window can be unloaded while exec() runs its event loop. The guard is therefore tested
    // before m_picked is read, and the false result keeps the callers away from fgCode.
    QPointer<frmCombo> self(this);
    exec();
    if (!self || !m_picked)
        return false;
    pvItem = m_code;
    return true;
}

void frmCombo::setLabels(const QVariant& pvLabel1, const QVariant& pvLabel2)
{
    // An argument not given arrives as an invalid QVariant and leaves the heading alone; an empty
    // string is a valid one and blanks it.
    if (pvLabel1.isValid())
        fgCode->setTextMatrix(0, 0, pvLabel1.toString());
    if (pvLabel2.isValid())
        fgCode->setTextMatrix(0, 1, pvLabel2.toString());
}

bool frmCombo::PickItem(const QString& pvSQL, QString& pvItem)
{
    try {
        m_picked = false;
        // Without this, a click would also write into the boxes of an earlier DropDown.
        m_txt1 = m_txt2 = nullptr;
        FGLoad(fgCode, pvSQL);
        return waitForPick(pvItem);
    } catch (...) {
        ErrorReport(QStringLiteral("PickItem"));
        return false;
    }
}

bool frmCombo::PickRST(Recordset& pRST, QString& pvItem, QString* pvF2, const QVariant& pvLabel1,
                       const QVariant& pvLabel2)
{
    try {
        m_picked = false;
        m_txt1 = m_txt2 = nullptr;
        fgCode->setRows(1);
        // Reads on to the end and leaves pRST there, so a caller that needs the records again must
        // reposition it.
        for (; !pRST.EOF_(); pRST.MoveNext())
            fgCode->AddItem(valueText(pRST.value(0)) + QLatin1Char('\t') + valueText(pRST.value(1)));
        fgCode->setColWidth(0, 2500);
        setLabels(pvLabel1, pvLabel2);
        if (!waitForPick(pvItem))
            return false;
        if (pvF2)
            *pvF2 = fgCode->TextMatrix(fgCode->Row(), 1);
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("PickRST"));
        return false;
    }
}

bool frmCombo::DropDown(const QString& pvSQL, QLineEdit* ptxt1, QLineEdit* ptxt2, const QVariant& pvLabel1,
                        const QVariant& pvLabel2)
{
    try {
        m_picked = false;
        if (pvSQL != m_lastSQL) {
            if (!gCnn)
                throw Error(QStringLiteral("沒有資料庫連線"));
            RecordsetPtr rs = gCnn->OpenRecordset(pvSQL);
            if (rs->EOF_())
                return false;
            FGLoadRST(fgCode, rs.get());
            m_lastSQL = pvSQL;
        } else if (fgCode->Rows() <= fgCode->FixedRows()) {
            return false;
        }
        m_txt1 = ptxt1;
        m_txt2 = ptxt2;
        // Set after the load, which writes the field names into the heading row.
        setLabels(pvLabel1, pvLabel2);
        // The constructor made the window modal, which would block the caller's window while the
        // list is open. exec() turns modality on again for the calls that wait.
        setWindowModality(Qt::NonModal);
        show();
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("DropDown"));
        return false;
    }
}

bool frmCombo::ShowPick(const QString& pvSQL, QLineEdit* ptxt1, QLineEdit* ptxt2, const QVariant& pvLabel1,
                        const QVariant& pvLabel2)
{
    try {
        m_picked = false;
        m_txt1 = m_txt2 = nullptr;
        FGLoad(fgCode, pvSQL);
        setLabels(pvLabel1, pvLabel2);
        FormRightBottom(this);
        QString code;
        if (!waitForPick(code))
            return false;
        if (ptxt1)
            ptxt1->setText(code);
        if (ptxt2)
            ptxt2->setText(fgCode->TextMatrix(fgCode->Row(), 1));
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("ShowPick"));
        return false;
    }
}

bool frmCombo::SelectItem(QString& pvItem)
{
    try {
        m_picked = false;
        m_txt1 = m_txt2 = nullptr;
        return waitForPick(pvItem);
    } catch (...) {
        ErrorReport(QStringLiteral("frmCombo_SelectItem"));
        return false;
    }
}

int frmCombo::pageDownTopRow(int topRow, int rows)
{
    // With 20 rows the top row goes 1, 8, 15 and then back to 1, because 15 + 7 = 22 lies past the
    // end. Row 0 is the heading, so the list itself starts at 1.
    return topRow + 7 < rows ? topRow + 7 : 1;
}

void frmCombo::fgCode_Click()
{
    try {
        const int row = fgCode->Row();
        // A click on the heading row or in an empty list leaves m_picked false.
        if (row >= fgCode->FixedRows() && row < fgCode->Rows()) {
            m_picked = true;
            m_code = fgCode->TextMatrix(row, 0);
            // The list shown without waiting writes its boxes itself.
            if (m_txt1)
                m_txt1->setText(m_code);
            if (m_txt2)
                m_txt2->setText(fgCode->TextMatrix(row, 1));
        }
    } catch (...) {
        ErrorReport(QStringLiteral("fgCode_Click"));
    }
    // Outside the try block, so the window closes and a waiting call returns even when no row was
    // picked or writing a box failed.
    hide();
}

void frmCombo::cmdBottom_Click()
{
    runStep(OnError::Ignore, QString(), [this] {
        const int top = fgCode->TopRow();
        fgCode->setTopRow(pageDownTopRow(top, fgCode->Rows()));
        // The last page cannot scroll further: the next press goes back to the top instead of
        // staying there.
        if (fgCode->TopRow() == top && top != 1)
            fgCode->setTopRow(1);
    });
}

void frmCombo::cmdCancel_Click()
{
    // m_picked is still false from the start of the call, so waitForPick answers false.
    hide();
}

} // namespace zel
