/*
 * Lays out a keypad of digits and letters on top of Keypad and offers it for plain text and for
 * passwords. The constructor places the inherited controls and adds the letter keys, whose clicks
 * pass their caption to append. ShowInput and EnterPWD both hand the entry itself to the inherited
 * runEntry and differ in the captions and the flag they pass.
 */
#include "dialogs/frmInput.h"

#include "dialogs/FormGeometry.h"
#include "foundation/basBase.h"

#include <QLineEdit>
#include <QPushButton>

namespace zel {

frmInput::frmInput() : Keypad(QStringLiteral("frmInput"), 10530, 6015)
{
    using namespace form;
    place(txtDisp, 4440, 240, 5955, 675);
    txtDisp->setFont(makeFont(QStringLiteral("Times New Roman"), 24, true));

    // 7 8 9 / 4 5 6 / 1 2 3 / 0 00 清除
    const int lefts[] = {5970, 7140, 8310};
    const int tops[] = {1080, 2130, 3180, 4230};
    // The rows count upwards from the bottom, as on a calculator: 5 gets column 4 % 3 = 1 and
    // tops[2 - 1], the middle row.
    for (int d = 1; d <= 9; ++d)
        place(cmdNum[d], lefts[(d - 1) % 3], tops[2 - (d - 1) / 3], 1000, 1000);
    place(cmdNum[0], lefts[0], tops[3], 1000, 1000);
    place(cmdNum[10], lefts[1], tops[3], 1000, 1000);
    place(cmdDel, lefts[2], tops[3], 1000, 1000);
    place(cmdBack, 9450, 1080, 1000, 1000);
    place(cmdExit, 9450, 2130, 1000, 1000);
    place(cmdEnter, 9420, 3180, 1035, 2055);

    vsElastic1 = new StatusPanel(this);
    vsElastic1->setObjectName(QStringLiteral("vsElastic1"));
    place(vsElastic1, 60, 1080, 5775, 4185);
    // Six columns: A-F, G-L, M-R, S-X, then Y and Z at the start of the fifth row and "-" at its end.
    const auto letterKey = [this](int index, const QString& caption, int col, int row) {
        QPushButton* key = makeKey(QStringLiteral("cmdAlpha(%1)").arg(index), caption, 0, 0, 885, 780, 21.75);
        key->setParent(vsElastic1);
        // Placed after the change of parent, so that the position counts from the panel's corner.
        form::place(key, 45 + col * 950, 45 + row * 825, 885, 780);
        connect(key, &QPushButton::clicked, this, [this, key, caption] { append(caption, key); });
        cmdAlpha[index] = key;
    };
    // N is i = 14, which gives column 13 % 6 = 1 and row 13 / 6 = 2.
    for (int i = 1; i <= 26; ++i)
        letterKey(i, QString(QChar(u'A' + (i - 1))), (i - 1) % 6, (i - 1) / 6);
    // Index 30 matches its place by the same formula: column 29 % 6 = 5, row 29 / 6 = 4. Entries 0
    // and 27 to 29 stay null.
    letterKey(30, QStringLiteral("-"), 5, 4);

    place(elaSBar, 0, 5370, 10530, 645);
    place(elaMsg, 180, 120, 10155, 420);
    cmdExit->setAutoDefault(false);
    try {
        elaMsg->setCaption(QStringLiteral("文數字輸入視窗"));
    } catch (...) {
        ErrorReport(QStringLiteral("frmInput_Form_Load"));
    }
}

bool frmInput::ShowInput(QString& pvInputText, const QString& pvHeader, const QVariant& pvDefault)
{
    txtDisp->setFont(form::makeFont(QStringLiteral("Times New Roman"), 24, true));
    return runEntry(pvInputText, pvHeader.isEmpty() ? QStringLiteral("文數字輸入視窗") : pvHeader, pvHeader,
                    false, pvDefault, QStringLiteral("frmInput_ShowInput"));
}

bool frmInput::EnterPWD(QString& pvInputText, const QVariant& pvDefault)
{
    return runEntry(pvInputText, QStringLiteral("密碼輸入視窗"), QStringLiteral("請輸入密碼.."), true,
                    pvDefault, QStringLiteral("frmInput_EnterPWD"));
}

void frmInput::afterAppend(QPushButton*)
{
    // The click may have moved the focus to the key. end(false) puts the cursor after the text
    // without selecting it, so typing goes on there and replaces nothing.
    txtDisp->setFocus();
    txtDisp->end(false);
}

} // namespace zel
