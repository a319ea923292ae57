// The numeric keypad: keys on screen and on the keyboard, masking, starting texts, leaving.
#include "dialogs/frmNumKey.h"
#include "platform/SystemServices.h"
#include "support/ModalHelper.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

using namespace zel;

namespace {

// Drives the numeric keypad with its screen keys and with the keyboard and checks the text,
// masking and titles that result. Each test registers a callback with whenModalShown and then
// calls ShowInput, ShowInput2 or EnterPWD, which return true only when the entry is confirmed and
// otherwise leave the caller's variable as it was. Enter, Escape and the exit button keep the
// window loaded for the next entry, while its close box unloads it. The fixture starts each test
// without a loaded window.
class KeypadTest : public ::testing::Test
{
protected:
    void SetUp() override { frmNumKey::unload(); }
    void TearDown() override
    {
        frmNumKey::unload();
        QTest::qWait(0);
    }
    ScopedRecordingServices services;
};

void click(QPushButton* b)
{
    QTest::mouseClick(b, Qt::LeftButton);
}

} // namespace

TEST_F(KeypadTest, NumKeyScreenKeysBuildTheText)
{
    frmNumKey& f = frmNumKey::instance();
    QWidget* focusAfterDigit = nullptr;
    QWidget* focusAfterBack = nullptr;
    test::whenModalShown([&](QWidget*) {
        // The display grows to "1", "100", "100.", "100.." and "100..9"; Back removes the 9 and
        // the 5 takes its place.
        click(f.cmdNum[1]);
        // A digit passes the focus to cmdEnter, so that Return on the keyboard confirms at once,
        // whereas Back keeps the focus itself.
        focusAfterDigit = QApplication::focusWidget();
        click(f.cmdNum[10]);
        click(f.cmdDot);
        click(f.cmdDot); // several dots are accepted
        click(f.cmdNum[9]);
        click(f.cmdBack);
        focusAfterBack = QApplication::focusWidget();
        click(f.cmdNum[5]);
        click(f.cmdEnter);
    });
    QString text = QStringLiteral("old");
    EXPECT_TRUE(f.ShowInput(text));
    // The "old" in the variable is not used as a starting text; it is only overwritten.
    EXPECT_EQ(text, QStringLiteral("100..5"));
    EXPECT_EQ(focusAfterDigit, f.cmdEnter);
    EXPECT_EQ(focusAfterBack, f.cmdBack);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("數字輸入視窗"));
    EXPECT_EQ(f.elaMsg->Caption(), QStringLiteral("請輸入數字.."));
}

TEST_F(KeypadTest, NumKeyDigitBlockIsCalculatorStyle)
{
    frmNumKey& f = frmNumKey::instance();
    // y grows downwards, so 7 above 4 above 1 is the order of a calculator and not of a telephone.
    // 0, 00 and the dot share the bottom row.
    EXPECT_LT(f.cmdNum[7]->y(), f.cmdNum[4]->y());
    EXPECT_LT(f.cmdNum[4]->y(), f.cmdNum[1]->y());
    EXPECT_LT(f.cmdNum[1]->y(), f.cmdNum[0]->y());
    EXPECT_EQ(f.cmdNum[0]->y(), f.cmdNum[10]->y());
    EXPECT_EQ(f.cmdNum[10]->y(), f.cmdDot->y());
    EXPECT_LT(f.cmdNum[7]->x(), f.cmdNum[8]->x());
    EXPECT_EQ(f.cmdNum[10]->objectName(), QStringLiteral("cmdNum(10)"));
    EXPECT_EQ(f.cmdNum[10]->text(), QStringLiteral("00"));
}

// Characters typed on the keyboard, then other keys; the display afterwards.
struct TypedCase
{
    const char* name;
    const char* typed;
    // Keys without a printable character, pressed after the typed text and before the final
    // Return.
    std::vector<Qt::Key> then;
    const char* expected;
};

TEST_F(KeypadTest, NumKeyKeyboardTable)
{
    // A small n types a dot, so "4.n" gives "4..", but a capital N is ignored. Backspace on an
    // empty display does nothing, and Delete clears it all at once.
    const TypedCase cases[] = {
        {"digits", "123", {}, "123"},
        {"dot and n", "4.n", {}, "4.."},
        {"capital N", "4N", {}, "4"},
        {"other characters", "amz+ ", {}, ""},
        {"backspace", "12", {Qt::Key_Backspace}, "1"},
        {"backspace on empty", "", {Qt::Key_Backspace, Qt::Key_Backspace}, ""},
        {"delete", "78", {Qt::Key_Delete}, ""},
    };
    frmNumKey& f = frmNumKey::instance();
    for (const TypedCase& c : cases) {
        test::whenModalShown([&](QWidget* w) {
            // The target is looked up again for each key because a key may move the focus; the
            // window itself receives it when nothing has the focus.
            const auto target = [w] { return QApplication::focusWidget() ? QApplication::focusWidget() : w; };
            for (const char* p = c.typed; *p; ++p)
                QTest::keyClick(target(), *p);
            for (Qt::Key k : c.then)
                QTest::keyClick(target(), k);
            QTest::keyClick(target(), Qt::Key_Return);
        });
        // This marker makes an empty result visible: the cases that expect "" must overwrite it.
        QString text = QStringLiteral("unset");
        EXPECT_TRUE(f.ShowInput(text)) << c.name;
        EXPECT_EQ(text, QString::fromLatin1(c.expected)) << c.name;
    }
}

TEST_F(KeypadTest, NumKeyEscAndExitLeaveTheVariableAlone)
{
    frmNumKey& f = frmNumKey::instance();
    for (bool esc : {true, false}) {
        test::whenModalShown([&](QWidget* w) {
            // A digit is entered first, so there is something to lose when the entry is abandoned.
            QTest::keyClick(w, Qt::Key_5);
            if (esc)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            else
                click(f.cmdExit);
        });
        QString text = QStringLiteral("kept");
        EXPECT_FALSE(f.ShowInput(text));
        EXPECT_EQ(text, QStringLiteral("kept"));
        EXPECT_TRUE(frmNumKey::isLoaded());
    }
}

TEST_F(KeypadTest, PasswordIsMaskedAndTheNextEntryIsClearAgain)
{
    frmNumKey& f = frmNumKey::instance();
    QString shown, start;
    test::whenModalShown([&](QWidget*) {
        start = f.txtDisp->text();
        click(f.cmdNum[4]);
        click(f.cmdNum[2]);
        shown = f.txtDisp->displayText();
        click(f.cmdEnter);
    });
    QString pwd;
    // The starting value 9 is given as a number and shows as "9"; with 4 and 2 the entry becomes
    // "942", masked as three asterisks.
    EXPECT_TRUE(f.EnterPWD(pwd, 9));
    EXPECT_EQ(start, QStringLiteral("9"));
    EXPECT_EQ(shown, QStringLiteral("***"));
    EXPECT_EQ(pwd, QStringLiteral("942"));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("密碼輸入視窗"));
    EXPECT_EQ(f.elaMsg->Caption(), QStringLiteral("請輸入密碼"));

    // The next entry shows clear text and starts empty without a starting text.
    test::whenModalShown([&](QWidget*) {
        start = f.txtDisp->text();
        click(f.cmdNum[1]);
        shown = f.txtDisp->displayText();
        click(f.cmdEnter);
    });
    QString number;
    // The same window is used again, so both the mask and the old "942" must have been reset.
    EXPECT_TRUE(f.ShowInput(number));
    EXPECT_EQ(start, QString());
    EXPECT_EQ(shown, QStringLiteral("1"));
}

TEST_F(KeypadTest, StartingTextCanBeShortenedAndCleared)
{
    frmNumKey& f = frmNumKey::instance();
    test::whenModalShown([&](QWidget*) {
        // The starting text can be edited like typed digits: "123" loses its 3 and gains a 7.
        click(f.cmdBack);
        click(f.cmdNum[7]);
        click(f.cmdEnter);
    });
    QString text;
    EXPECT_TRUE(f.ShowInput2(text, QString(), QStringLiteral("123")));
    EXPECT_EQ(text, QStringLiteral("127"));
    // An empty header puts the default title into the window's caption and also into the message
    // line.
    EXPECT_EQ(f.windowTitle(), QStringLiteral("數字輸入視窗"));
    EXPECT_EQ(f.elaMsg->Caption(), QStringLiteral("數字輸入視窗"));

    test::whenModalShown([&](QWidget*) {
        click(f.cmdDel);
        click(f.cmdEnter);
    });
    // Confirming an emptied display counts as an entry: the call returns true and the variable
    // becomes empty, unlike after leaving.
    EXPECT_TRUE(f.ShowInput2(text, QStringLiteral("請輸入數量"), QStringLiteral("55")));
    EXPECT_EQ(text, QString());
    EXPECT_EQ(f.windowTitle(), QStringLiteral("請輸入數量"));
}

TEST_F(KeypadTest, CloseBoxUnloadsAndReturnsFalse)
{
    frmNumKey& f = frmNumKey::instance();
    test::whenModalShown([&](QWidget* w) {
        click(f.cmdNum[3]);
        // Closing by the window frame drops the typed 3 and unloads the keypad, so f is not used
        // once ShowInput has returned.
        w->close();
    });
    QString text = QStringLiteral("kept");
    EXPECT_FALSE(f.ShowInput(text));
    EXPECT_EQ(text, QStringLiteral("kept"));
    EXPECT_FALSE(frmNumKey::isLoaded());
    EXPECT_EQ(frmNumKey::instance().elaMsg->Caption(), QStringLiteral("數字輸入視窗")); // loaded afresh
}

TEST_F(KeypadTest, KeypadsOpenAtTheBottomRight)
{
    frmNumKey& f = frmNumKey::instance();
    QPoint pos;
    test::whenModalShown([&](QWidget* w) {
        // The position is taken while the keypad is open, where it was placed for this entry.
        pos = w->pos();
        click(f.cmdExit);
    });
    QString text;
    f.ShowInput(text);
    const QRect screen = f.screen()->geometry();
    // The right edge may miss the screen's by up to 8 pixels. The height is checked only roughly:
    // the top must lie below the upper third.
    EXPECT_NEAR(pos.x() + f.frameGeometry().width(), screen.width(), 8);
    EXPECT_GT(pos.y(), screen.height() / 3);
}
