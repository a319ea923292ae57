// The letter-and-digit keypad: letter, digit and typed keys, header texts, leaving, masking.
#include "dialogs/frmInput.h"
#include "platform/SystemServices.h"
#include "support/ModalHelper.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace zel;

namespace {

// Drives the letter-and-digit keypad by mouse and keyboard and checks the text it hands back. Each
// test registers a callback with whenModalShown, then calls ShowInput or EnterPWD, which return
// once the callback has confirmed or cancelled. The window is unloaded before and after each test,
// but within one test it is used again for a second entry.
class KeypadTest : public ::testing::Test
{
protected:
    void SetUp() override { frmInput::unload(); }
    void TearDown() override
    {
        frmInput::unload();
        QTest::qWait(0);
    }
    ScopedRecordingServices services;
};

void click(QPushButton* b)
{
    QTest::mouseClick(b, Qt::LeftButton);
}

} // namespace

TEST_F(KeypadTest, InputLettersDigitsAndTyping)
{
    frmInput& f = frmInput::instance();
    QWidget* focus = nullptr;
    test::whenModalShown([&](QWidget*) {
        // Letters are numbered from 1 for A, so 19 is S. The display grows to "S-", "S-0" and
        // "S-000", Back takes one character to leave "S-00", and the typed "ab" completes it.
        click(f.cmdAlpha[19]); // S
        // The focus must be back in the text box after a screen key, so that typing can go on at
        // once.
        focus = QApplication::focusWidget();
        click(f.cmdAlpha[30]); // -
        click(f.cmdNum[0]);
        click(f.cmdNum[10]);
        click(f.cmdBack);
        QTest::keyClicks(f.txtDisp, "ab");
        QTest::keyClick(f.txtDisp, Qt::Key_Return); // the default button
    });
    QString code;
    EXPECT_TRUE(f.ShowInput(code, QStringLiteral("請輸入資料庫代號")));
    EXPECT_EQ(code, QStringLiteral("S-00ab"));
    EXPECT_EQ(focus, f.txtDisp);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("請輸入資料庫代號"));
    EXPECT_EQ(f.elaMsg->Caption(), QStringLiteral("請輸入資料庫代號"));
    EXPECT_EQ(f.cmdAlpha[1]->text(), QStringLiteral("A"));
    EXPECT_EQ(f.cmdAlpha[26]->text(), QStringLiteral("Z"));
    // The array has gaps between Z and the special keys; code that walks through it has to expect
    // null entries.
    EXPECT_EQ(f.cmdAlpha[27], nullptr);
    EXPECT_EQ(f.cmdAlpha[30]->objectName(), QStringLiteral("cmdAlpha(30)"));
}

TEST_F(KeypadTest, InputEmptyHeaderEscAndPassword)
{
    frmInput& f = frmInput::instance();
    QString status;
    test::whenModalShown([&](QWidget*) {
        status = f.elaMsg->Caption();
        click(f.cmdAlpha[1]);
        QTest::keyClick(f.txtDisp, Qt::Key_Escape); // the cancel button
    });
    // A letter is typed before Escape, yet the caller's variable must keep its value when
    // ShowInput returns false.
    QString code = QStringLiteral("kept");
    EXPECT_FALSE(f.ShowInput(code, QString(), QStringLiteral("X")));
    EXPECT_EQ(code, QStringLiteral("kept"));
    // An empty header gives the window its default title but leaves the message line empty.
    EXPECT_EQ(f.windowTitle(), QStringLiteral("文數字輸入視窗"));
    EXPECT_EQ(status, QString());

    QString shown;
    test::whenModalShown([&](QWidget*) {
        click(f.cmdAlpha[2]);
        shown = f.txtDisp->displayText();
        click(f.cmdEnter);
    });
    QString pwd;
    EXPECT_TRUE(f.EnterPWD(pwd));
    // Only B comes back, so the A of the cancelled entry is gone; the mask changes the display,
    // not the returned text.
    EXPECT_EQ(pwd, QStringLiteral("B"));
    EXPECT_EQ(shown, QStringLiteral("*"));
    EXPECT_EQ(f.elaMsg->Caption(), QStringLiteral("請輸入密碼.."));
}
