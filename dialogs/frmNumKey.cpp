/*
 * Lays out a keypad whose buttons and keyboard edit one read-only display, and offers three entry
 * calls that hand different captions, prompts and a password flag to runEntry. Key presses reach
 * Form_KeyDown through the event filter or keyPressEvent; it runs the click handlers or adds the
 * character itself.
 */
#include "dialogs/frmNumKey.h"

#include "dialogs/FormGeometry.h"
#include "foundation/basBase.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace zel {

frmNumKey::frmNumKey() : Keypad(QStringLiteral("frmNumKey"), 4935, 6015)
{
    using namespace form;
    place(txtDisp, 30, 150, 4875, 765);
    txtDisp->setReadOnly(true);
    txtDisp->setFont(makeFont(QStringLiteral("Times New Roman"), 36, true));

    // 7 8 9 / 4 5 6 / 1 2 3 / 0 00 .
    const int lefts[] = {180, 1350, 2520};
    const int tops[] = {1050, 2100, 3150, 4200};
    // Rows count from the bottom: 7 gives column 6 % 3 = 0 and row 2 - 6 / 3 = 0, the top left,
    // while 1 gives column 0 and row 2.
    for (int d = 1; d <= 9; ++d)
        place(cmdNum[d], lefts[(d - 1) % 3], tops[2 - (d - 1) / 3], 1000, 1000);
    place(cmdNum[0], lefts[0], tops[3], 1000, 1000);
    // Index 10 is the "00" key; the digits use their own value as index.
    place(cmdNum[10], lefts[1], tops[3], 1000, 1000);
    cmdDot = makeKey(QStringLiteral("cmdDot"), QStringLiteral("."), lefts[2], tops[3], 1000, 1000, 24);
    connect(cmdDot, &QPushButton::clicked, this, [this] { append(QStringLiteral("."), cmdDot); });

    place(cmdBack, 3780, 1080, 1000, 795);
    place(cmdDel, 3780, 1950, 1000, 795);
    place(cmdExit, 3780, 2820, 1000, 795);
    place(cmdEnter, 3750, 3690, 1035, 1515);
    place(elaSBar, 0, 5370, 4935, 645);
    place(elaMsg, 300, 120, 4290, 420);

    // Key preview: the window sees every key before its controls.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    try {
        elaMsg->setCaption(QStringLiteral("數字輸入視窗"));
    } catch (...) {
        ErrorReport(QStringLiteral("frmNumKey_Form_Load"));
    }
}

bool frmNumKey::ShowInput(QString& pvInputText, const QVariant& pvDefault)
{
    return runEntry(pvInputText, QStringLiteral("數字輸入視窗"), QStringLiteral("請輸入數字.."), false,
                    pvDefault, QStringLiteral("frmNumKey_ShowInput"));
}

bool frmNumKey::EnterPWD(QString& pvInputText, const QVariant& pvDefault)
{
    return runEntry(pvInputText, QStringLiteral("密碼輸入視窗"), QStringLiteral("請輸入密碼"), true,
                    pvDefault, QStringLiteral("frmNumKey_EnterPWD"));
}

bool frmNumKey::ShowInput2(QString& pvInputText, const QString& pvHead, const QVariant& pvDefault)
{
    // The heading doubles as the prompt, so an empty one is replaced before both uses.
    const QString head = pvHead.isEmpty() ? QStringLiteral("數字輸入視窗") : pvHead;
    return runEntry(pvInputText, head, head, false, pvDefault, QStringLiteral("frmNumKey_ShowInput2"));
}

void frmNumKey::afterAppend(QPushButton* key)
{
    // After a digit the focus moves to cmdEnter, so a following space bar presses it; the dot
    // leaves the focus alone.
    if (key != cmdDot)
        cmdEnter->setFocus();
}

// Command keys are matched by key code first, then typed characters by their text. After an
// exception the key counts as used, so no control acts on it as well.
bool frmNumKey::Form_KeyDown(QKeyEvent* event)
{
    try {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            cmdEnter_Click();
            return true;
        case Qt::Key_Escape:
            cmdExit_Click();
            return true;
        case Qt::Key_Delete:
            cmdDel_Click();
            return true;
        case Qt::Key_Backspace:
            cmdBack_Click();
            return true;
        default:
            break;
        }
    } catch (...) {
        ErrorReport(QStringLiteral("frmNumKey_Form_KeyDown"));
        return true;
    }
    try {
        const QString text = event->text();
        // Keys without text, such as the arrows, go on to the focused control, and so does the
        // space bar further down.
        if (text.size() != 1)
            return false;
        const QChar ch = text[0];
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) {
            txtDisp->setText(txtDisp->text() + ch);
            return true;
        }
        if (ch == QLatin1Char('.') || ch == QLatin1Char('n')) { // codes 46 and 110 both type the dot
            txtDisp->setText(txtDisp->text() + QLatin1Char('.'));
            return true;
        }
        // Any other character does nothing; the display is read-only.
        return ch.isPrint() && ch != QLatin1Char(' ');
    } catch (...) {
        ErrorReport(QStringLiteral("frmNumKey_Form_KeyPress"));
        return true;
    }
}

bool frmNumKey::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true stops the event here, so Enter confirms the entry even when the focus is on a
    // digit button.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        if (Form_KeyDown(static_cast<QKeyEvent*>(event)))
            return true;
    }
    return Keypad::eventFilter(watched, event);
}

void frmNumKey::keyPressEvent(QKeyEvent* event)
{
    // The filter sits on the child widgets only, so a press sent to the window itself arrives
    // here. A key that a control ignored may come a second time; Form_KeyDown refuses it again
    // without changing the display.
    if (Form_KeyDown(event)) {
        event->accept();
        return;
    }
    Keypad::keyPressEvent(event);
}

} // namespace zel
