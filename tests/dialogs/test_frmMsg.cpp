// The timed notices: ticks, beeps, early closing by key or click, and a second notice while one
// is open.
#include "dialogs/frmMsg.h"
#include "dialogs/frmTopMsg.h"
#include "foundation/Globals.h"
#include "platform/SystemServices.h"
#include "support/ModalHelper.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zel;

namespace {

// Checks the timed notices mostly by firing their timer by hand, so that seconds pass at once.
// frmMsg and frmTopMsg are both used through TimedNotice, and several tests run the same steps on
// each. SHOWMSG waits until the notice closes, so its steps sit in a callback registered
// beforehand; ShowNoWait and ShowGo return at once and are ticked directly. A notice that closes
// unloads its window, so a test must not touch it afterwards. Beeps and message boxes are counted
// by the recording services, and TearDown unloads whatever a test left open.
class NoticeTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        frmMsg::unload();
        frmTopMsg::unload();
        QTest::qWait(0);
    }
    ScopedRecordingServices services;
};

// Emits one tick of the notice's timer.
void tick(TimedNotice* n)
{
    // timeout is a private signal of QTimer that other code cannot emit, so it is invoked by name.
    // In the same thread the connected slots have run by the time this returns.
    QMetaObject::invokeMethod(n->Timer1, "timeout");
}

} // namespace

TEST(NoticeSeconds, WholeSecondsHalvesToEven)
{
    // No value at all means three seconds.
    EXPECT_EQ(TimedNotice::noticeSeconds(QVariant()), 3);
    // A half goes to the even neighbour: 2.5 becomes 2, while 3.5 becomes 4.
    EXPECT_EQ(TimedNotice::noticeSeconds(2.5), 2);
    EXPECT_EQ(TimedNotice::noticeSeconds(3.5), 4);
    EXPECT_EQ(TimedNotice::noticeSeconds(QStringLiteral(" 7 ")), 7);
    // Negative values pass through unchanged; such a notice closes at its first tick, as the case
    // of -4 below shows.
    EXPECT_EQ(TimedNotice::noticeSeconds(-1), -1);
    EXPECT_THROW(TimedNotice::noticeSeconds(QStringLiteral("abc")), Error);
    // 40000 is above 32767, the largest 16-bit number, and is refused with the same error type as
    // text that is no number.
    EXPECT_THROW(TimedNotice::noticeSeconds(40000), Error);
}

// Seconds asked for; beeps heard; the tick at which the notice closed.
struct TickCase
{
    QVariant seconds;
    int beeps;
    int closesAtTick;
};

class NoticeTicks : public NoticeTest, public ::testing::WithParamInterface<TickCase>
{
};

TEST_P(NoticeTicks, BeepsEachSecondButTheLastThenCloses)
{
    const TickCase c = GetParam();
    for (bool top : {false, true}) {
        // Both passes share one recorder, so the count starts again for each window.
        services.rec.beeps = 0;
        int closedAt = 0;
        test::whenModalShown([&](QWidget* w) {
            auto* n = qobject_cast<TimedNotice*>(w);
            ASSERT_NE(n, nullptr);
            // Closing unloads the notice, which may delete it while the loop still runs. The guard
            // turns null in that case and is asked before isVisible.
            QPointer<TimedNotice> guard(n);
            for (int t = 1; t <= 20 && guard && guard->isVisible(); ++t) {
                tick(n);
                // The loop ends as soon as the notice has gone, so this keeps the number of the
                // tick that closed it.
                closedAt = t;
            }
        });
        if (top)
            frmTopMsg::instance().SHOWMSG(QStringLiteral("訊息"), c.seconds);
        else
            frmMsg::instance().SHOWMSG(QStringLiteral("訊息"), c.seconds);
        EXPECT_EQ(services.rec.beeps, c.beeps) << "top " << top;
        EXPECT_EQ(closedAt, c.closesAtTick) << "top " << top;
        EXPECT_FALSE(top ? frmTopMsg::isLoaded() : frmMsg::isLoaded()); // unloaded when closed
    }
}

// Three seconds beep at ticks 1 and 2 and close silently at 3. Anything from 1 downwards closes at
// the first tick without a beep, and 2.5 counts as 2: one beep, then closed at tick 2.
INSTANTIATE_TEST_SUITE_P(Durations, NoticeTicks,
                         ::testing::Values(TickCase{QVariant(), 2, 3}, TickCase{1, 0, 1}, TickCase{0, 0, 1},
                                           TickCase{-4, 0, 1}, TickCase{2.5, 1, 2}, TickCase{7, 6, 7}));

TEST_F(NoticeTest, RealTimerClosesAfterItsSeconds)
{
    QElapsedTimer clock;
    clock.start();
    // The timer runs by itself here, only at 20 ms instead of its normal pace. Three ticks take
    // about 60 ms, and the limit of 2000 ms lies below three real seconds.
    test::whenModalShown([](QWidget* w) { static_cast<TimedNotice*>(w)->Timer1->setInterval(20); });
    frmMsg::instance().SHOWMSG(QStringLiteral("快"), 3);
    EXPECT_EQ(services.rec.beeps, 2);
    EXPECT_LT(clock.elapsed(), 2000);
}

TEST_F(NoticeTest, KeyOrClickClosesAtOnce)
{
    // The name is set before any notice is loaded, so each one can show it, and it is cleared
    // again at the end of the test.
    gCustName = QStringLiteral("測試餐廳");
    struct Way
    {
        const char* what;
        std::function<void(TimedNotice*)> act;
    };
    const Way ways[] = {
        {"letter", [](TimedNotice* n) { QTest::keyClick(n->txtMsg, Qt::Key_A); }},
        {"enter", [](TimedNotice* n) { QTest::keyClick(n, Qt::Key_Return); }},
        {"esc", [](TimedNotice* n) { QTest::keyClick(n->txtMsg, Qt::Key_Escape); }},
        {"click text", [](TimedNotice* n) { QTest::mouseClick(n->txtMsg->viewport(), Qt::LeftButton); }},
        {"click frame",
         [](TimedNotice* n) { QTest::mouseClick(n->Frame1, Qt::LeftButton, {}, QPoint(3, 3)); }},
    };
    for (const Way& way : ways) {
        QString custName, text;
        bool arrowClosed = true;
        test::whenModalShown([&](QWidget* w) {
            auto* n = static_cast<TimedNotice*>(w);
            custName = n->lblCustName->text();
            text = n->txtMsg->toPlainText();
            QTest::keyClick(n->txtMsg, Qt::Key_Down); // types nothing: stays open
            arrowClosed = !n->isVisible();
            way.act(n);
        });
        // With 15 seconds the notice cannot run out during the test, and the beep count of 0
        // confirms that no tick came before the key or click.
        frmMsg::instance().SHOWMSG(QStringLiteral("按任意鍵"), 15);
        EXPECT_FALSE(arrowClosed) << way.what;
        EXPECT_FALSE(frmMsg::isLoaded()) << way.what;
        EXPECT_EQ(services.rec.beeps, 0) << way.what;
        EXPECT_EQ(text, QStringLiteral("按任意鍵"));
        EXPECT_EQ(custName, QStringLiteral("測試餐廳"));
    }
    gCustName.clear();
}

TEST_F(NoticeTest, ANewNoticeWhileOneIsOpenTakesItsTextAndCountsAgain)
{
    for (bool top : {false, true}) {
        QString text;
        short ticksAfter = -1, secondsAfter = -1;
        bool nestedReturned = false;
        test::whenModalShown([&](QWidget* w) {
            auto* n = static_cast<TimedNotice*>(w);
            // After two of three ticks the first notice would close at the next one. The second
            // call must therefore set the count back to 0 as well as raise the duration to 7.
            tick(n);
            tick(n);
            // A datagram arrives while the notice waits.
            if (top)
                frmTopMsg::instance().SHOWMSG(QStringLiteral("第二則"), 7);
            else
                frmMsg::instance().SHOWMSG(QStringLiteral("第二則"), 7);
            // Reached while the first notice is still open, which shows that the inner SHOWMSG
            // hands over its text and returns instead of waiting a second time.
            nestedReturned = true;
            text = n->txtMsg->toPlainText();
            ticksAfter = n->ticks();
            secondsAfter = n->seconds();
            EXPECT_EQ(QApplication::activeModalWidget(), n);
            // Closing the one window ends the outer SHOWMSG, which is still waiting.
            n->close();
        });
        if (top)
            frmTopMsg::instance().SHOWMSG(QStringLiteral("第一則"), 3);
        else
            frmMsg::instance().SHOWMSG(QStringLiteral("第一則"), 3);
        EXPECT_TRUE(nestedReturned);
        EXPECT_EQ(text, QStringLiteral("第二則"));
        EXPECT_EQ(ticksAfter, 0);
        EXPECT_EQ(secondsAfter, 7);
    }
}

TEST_F(NoticeTest, NoWaitNoticesReplaceOneAnotherInOrder)
{
    QStringList handled;
    for (int i = 1; i <= 3; ++i) {
        // Each call returns before the next is made and uses the same window again, so only the
        // third text remains.
        frmTopMsg::instance().ShowNoWait(QStringLiteral("訊息%1").arg(i), 7);
        handled << QString::number(i);
    }
    frmTopMsg& n = frmTopMsg::instance();
    EXPECT_EQ(handled, QStringList({"1", "2", "3"}));
    EXPECT_TRUE(n.isVisible());
    EXPECT_TRUE(n.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(n.txtMsg->toPlainText(), QStringLiteral("訊息3"));
    bool closed = false;
    // Once the seventh tick has closed the notice its window is unloaded, so the flag and isLoaded
    // are asked from then on, not n.
    QObject::connect(&n, &TimedNotice::closed, [&] { closed = true; });
    for (int t = 0; t < 7; ++t)
        tick(&n);
    EXPECT_TRUE(closed);
    EXPECT_EQ(services.rec.beeps, 6);
    EXPECT_FALSE(frmTopMsg::isLoaded());
}

TEST_F(NoticeTest, DurationThatIsNoNumberIsReportedAndShowsNothing)
{
    frmMsg::instance().SHOWMSG(QStringLiteral("x"), QStringLiteral("abc"));
    // The error that noticeSeconds throws does not reach the caller of SHOWMSG; it arrives as a
    // single message box naming the routine.
    ASSERT_EQ(services.rec.boxes.size(), 1);
    EXPECT_TRUE(services.rec.boxes[0].text.contains(QStringLiteral("frmMsg_ShowMsg")));
    EXPECT_FALSE(frmMsg::instance().isVisible());
}

TEST_F(NoticeTest, ShowGoDoesNotWaitAndIsEnabledByItsFirstTick)
{
    frmMsg& n = frmMsg::instance();
    n.ShowGo(QStringLiteral("背景"), 3);
    EXPECT_TRUE(n.isVisible());
    // ShowGo leaves the window visible but disabled and not modal, so it takes no input until the
    // first tick enables it. That tick also counts as a second and beeps.
    EXPECT_FALSE(n.isEnabled());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    tick(&n);
    EXPECT_TRUE(n.isEnabled());
    EXPECT_EQ(services.rec.beeps, 1);
}
