/*
 * Builds a modal message window with an optional grid and one or two buttons, fits it to the call
 * and turns the button pressed into a bool. SHOWMSG sets the texts, lets PickRST fill the grid
 * when it gets a recordset, chooses the height and blocks in exec(); the button slots store
 * m_answer and hide the window, which ends that loop. Callers can also prepare the grid beforehand
 * with AddLine and SetList. Its rows, fixed counts and font carry over to the next call until
 * ClearMsgFrom or another fill resets them.
 */
#include "dialogs/frmSure.h"

#include "dialogs/FormGeometry.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "platform/FlexGrid.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace zel {

namespace {

// Sizes in this file are in twips, the unit given to place(); px() converts them where Qt itself
// wants pixels.
constexpr int kClientWidth = 6195;
constexpr int kFullHeight = 5910; // window heights with title bar and borders
constexpr int kShortHeight = 4200;
constexpr int kButtonBarHeight = 795;

StatusPanel* panel(QWidget* parent, const char* name)
{
    auto* p = new StatusPanel(parent);
    p->setObjectName(QString::fromLatin1(name));
    p->setFrameStyle(QFrame::Panel | QFrame::Raised);
    return p;
}

} // namespace

frmSure::frmSure()
{
    using namespace form;
    setFixedDialog(this, kClientWidth, kFullHeight - kWindowFrameTwips);
    setModal(true);

    vsElastic2 = panel(this, "vsElastic2");
    ela1 = panel(vsElastic2, "ela1");
    elaMsg = panel(ela1, "elaMsg");
    elaMsg->setFrameStyle(QFrame::NoFrame);
    // The message wraps at word boundaries and keeps its line breaks.
    elaMsg->setCaptionAlignment(Qt::Alignment(Qt::AlignLeft | Qt::AlignTop) |
                                Qt::AlignmentFlag(Qt::TextWordWrap));
    elaMsg->setFont(makeFont(QStringLiteral("新細明體"), 14.25));
    // The list is a sibling of ela1, not its child: it lies over the lower part of the message
    // frame and can stay visible while that frame is hidden.
    elaList = panel(vsElastic2, "elaList");
    fgList = new FlexGrid(elaList);
    fgList->setObjectName(QStringLiteral("fgList"));
    elaSure = panel(this, "elaSure");
    cmdOK = new QPushButton(QStringLiteral("確定"), elaSure);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel = new QPushButton(QStringLiteral("取消"), elaSure);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    for (QPushButton* b : {cmdOK, cmdCancel}) {
        b->setFont(makeFont(QStringLiteral("新細明體"), 14.25, true));
        b->setAutoDefault(false); // the window has no default button
        b->setDefault(false);
    }
    place(cmdOK, 1320, 90, 1875, 615);
    place(cmdCancel, 4080, 90, 1875, 615);
    place(ela1, 90, 90, 6015, 4425);
    place(elaMsg, 60, 135, 5850, 4080);
    place(elaList, 90, 2940, 6015, 1590);
    place(fgList, 120, 90, 5790, 1410);
    layoutFor(kFullHeight - kWindowFrameTwips);

    connect(cmdOK, &QPushButton::clicked, this, &frmSure::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSure::cmdCancel_Click);
    // Runs last because it uses the panels and the grid created above.
    Form_Load();
}

void frmSure::Form_Load()
{
    try {
        elaMsg->setCaption(QString());
        // The fixed counts go to zero before the totals, so the grid is never asked to have fewer
        // rows or columns than fixed ones. ClearMsgFrom and PickRST keep the same order.
        fgList->setFixedRows(0);
        fgList->setFixedCols(0);
        fgList->setRows(0);
        fgList->setCols(0);
        fvFormSize = QString();
        elaList->hide();
    } catch (...) {
        ErrorReport(QStringLiteral("frmSure_Form_Load"));
    }
}

// The full window keeps the designed layout; the short one (no list) shortens the message frame
// and moves the button bar up under it.
void frmSure::layoutFor(int clientHeight)
{
    using namespace form;
    // The button bar takes the bottom 795 and the rest is shared out above it. The 180 is a margin
    // of 90 above and below ela1; the 345 is the 135 above the message plus 210 left free below
    // it.
    const int upper = clientHeight - kButtonBarHeight;
    place(vsElastic2, 0, 0, kClientWidth, upper);
    place(ela1, 90, 90, 6015, upper - 180);
    place(elaMsg, 60, 135, 5850, upper - 180 - 345);
    place(elaSure, 0, upper, kClientWidth, kButtonBarHeight);
    // The list overlaps ela1, so it has to be on top to be seen.
    elaList->raise();
}

bool frmSure::SHOWMSG(const QVariant& pvMsg, const QString& pvTitle, const QString& pvReturn, Recordset* pRST,
                      const QString& pvButtonOKTitle, const QString& pvButtonCancelTitle, bool pbShortSize)
{
    using namespace form;
    // The window is reused, so the answer of the previous call must not survive into this one.
    m_answer = 0;
    try {
        QApplication::processEvents();
        const QString msg = valueText(pvMsg);
        elaMsg->setCaption(msg);
        if (pRST)
            PickRST(*pRST);
        // An empty recordset leaves one column and no rows, which hides the list. Lines added
        // without a tab give a single column and do not show it either.
        elaList->setVisible(fgList->Rows() >= 1 && fgList->Cols() != 1);
        // A blank message hides its whole frame and leaves the list, if there is one, by itself.
        ela1->setVisible(!msg.trimmed().isEmpty());
        cmdOK->setText(pvButtonOKTitle);
        cmdCancel->setText(pvButtonCancelTitle);
        setWindowTitle(pvTitle);

        const int barWidth = twips(elaSure->width());
        const int okWidth = twips(cmdOK->width());
        const int okTop = 90;
        if (pvReturn.compare(QLatin1String("N"), Qt::CaseInsensitive) == 0) {
            cmdCancel->hide();
            place(cmdOK, (barWidth - okWidth) / 2, okTop, 1875, 615);
        } else {
            cmdCancel->show();
            const int cancelWidth = twips(cmdCancel->width());
            // Equal gaps left of, between and right of the buttons. With a bar of 6195 and buttons
            // of 1875 the gap is (6195 - 3750) / 3 = 815, so OK starts at 815 and Cancel at 2 *
            // 815 + 1875 = 3505. OK alone starts at (6195 - 1875) / 2 = 2160.
            const int left = (barWidth - okWidth - cancelWidth) / 3;
            place(cmdOK, left, okTop, 1875, 615);
            place(cmdCancel, 2 * left + okWidth, okTop, 1875, 615);
        }

        // The short height needs both the caller's wish and a grid without rows; a filled list
        // keeps the full height.
        const int height = fgList->Rows() == 0 && pbShortSize ? kShortHeight : kFullHeight;
        setFixedSize(px(kClientWidth), px(height - kWindowFrameTwips));
        layoutFor(height - kWindowFrameTwips);
        FormCenter(this);

        // The window can be unloaded while the loop runs. The guarded pointer is then null,
        // m_answer must not be read, and the call counts as not confirmed.
        QPointer<frmSure> self(this);
        exec();
        if (!self)
            return false;
        return m_answer != 0;
    } catch (...) {
        ErrorReport(QStringLiteral("frmSure_ShowMsg"));
        return false;
    }
}

void frmSure::PickRST(Recordset& pRST)
{
    try {
        fgList->setFixedCols(0);
        fgList->setFixedRows(0);
        // Starts from one column for the field names and no rows, so a second call replaces the
        // list and does not add to it.
        fgList->setCols(1);
        fgList->setRows(0);
        if (pRST.EOF_())
            return;
        for (int f = 0; f < pRST.FieldCount(); ++f)
            fgList->AddItem(pRST.fieldInfo(f).name);
        fgList->setFixedCols(1);
        // Each record adds a column on the right and fills it from top to bottom: two records of
        // three fields end as three rows and three columns, names included.
        while (!pRST.EOF_()) {
            const int col = fgList->Cols();
            fgList->setCols(col + 1);
            fgList->setColAlignment(col, FlexGridModel::AlignLeft);
            for (int f = 0; f < pRST.FieldCount(); ++f)
                fgList->setTextMatrix(f, col, valueText(pRST.value(f)));
            pRST.MoveNext();
        }
        fgList->AutoSize(0, fgList->Cols() - 1);
    } catch (...) {
        ErrorReport(QStringLiteral("frmSure_PickRST"));
    }
}

void frmSure::AddLine(const QString& pvLine)
{
    try {
        const QStringList pieces = pvLine.split(QLatin1Char('\t'));
        // This sets the width of the whole grid, not of one row, so the lines of one list should
        // have the same number of tabs. It comes before AddItem so that the pieces have columns to
        // go to.
        fgList->setCols(int(pieces.size()));
        fgList->AddItem(pvLine);
        fgList->AutoSize(0, fgList->Cols() - 1);
    } catch (...) {
        ErrorReport(QStringLiteral("frmSure_AddLine"));
    }
}

void frmSure::SetList(int pvFixedCols, int pvFixedRows, double pvFontSize)
{
    try {
        fgList->setFixedCols(pvFixedCols);
        fgList->setFixedRows(pvFixedRows);
        fgList->setFontSize(pvFontSize);
    } catch (...) {
        ErrorReport(QStringLiteral("frmSure_SetList"));
    }
}

void frmSure::ClearMsgFrom()
{
    try {
        elaMsg->setCaption(QString());
        fgList->setFixedRows(0);
        fgList->setFixedCols(0);
        fgList->setRows(0);
        fgList->setCols(0);
        // Undoes a size given through SetList, which the next user of the shared window would
        // otherwise inherit.
        fgList->setFontSize(12);
    } catch (...) {
        ErrorReport(QStringLiteral("frmSure_ClearFrom"));
    }
}

void frmSure::cmdOK_Click()
{
    // SHOWMSG tests for nonzero only. The answer is stored before hide(), because hiding lets
    // exec() return.
    m_answer = -1;
    hide();
}

void frmSure::cmdCancel_Click()
{
    m_answer = 0;
    hide();
}

// Neither button answers a key: Esc does not close the window.
void frmSure::keyPressEvent(QKeyEvent* event)
{
    // QDialog's own handler would reject the dialog on Esc, so the key stops here.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmSure::closeEvent(QCloseEvent* event)
{
    // Closing by the title bar counts as Cancel.
    m_answer = 0;
    QDialog::closeEvent(event);
}

} // namespace zel
