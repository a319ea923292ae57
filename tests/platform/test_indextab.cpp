// The tab control's switch event: before the new page shows, able to keep the page for a change
// the user asks for, never for a change made by code.
#include "platform/IndexTab.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <functional>
#include <gtest/gtest.h>

using namespace zel;

namespace {

// Drives a three-page IndexTab in a real window and records what its Switch signal reports. The
// handler connected in SetUp notes the index pair and what is showing at that moment, then answers
// through the cancel pointer from the refuse flag, so a test sets refuse before it asks for a
// page. A function in onSwitch runs inside that handler, after the answer is stored. The
// currentChanged indexes gathered in changes tell a page that was kept from one that really
// changed.
class TabTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tab = new IndexTab(&window);
        tab->setObjectName(QStringLiteral("tabPage"));
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(tab);
        for (int i = 0; i < 3; ++i) {
            auto* page = new QWidget;
            boxes[i] = new QLineEdit(page);
            (new QVBoxLayout(page))->addWidget(boxes[i]);
            tab->addTab(page, QStringLiteral("頁%1").arg(i));
        }
        QObject::connect(tab, &IndexTab::Switch, tab, [this](int oldTab, int newTab, bool* cancel) {
            switches.append({oldTab, newTab});
            shownDuringSwitch = tab->currentIndex();
            newPageVisibleDuringSwitch = tab->widget(newTab)->isVisible();
            *cancel = refuse;
            if (onSwitch)
                onSwitch();
        });
        QObject::connect(tab, &IndexTab::currentChanged, tab, [this](int i) { changes.append(i); });
        window.resize(400, 300);
        window.show();
        window.activateWindow();
        // Keyboard focus needs an active window, so the fixture waits for it; without that the key
        // cases would depend on the window manager's timing.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        changes.clear();
    }
    QPoint tabCentre(int i) const { return tab->tabBar()->tabRect(i).center(); }

    QWidget window;
    IndexTab* tab = nullptr;
    QLineEdit* boxes[3] = {};
    QList<QPair<int, int>> switches;
    QList<int> changes;
    // This and the next field start at values the test does not expect, so a handler that never
    // ran cannot pass as one that saw page 0 and a hidden new page.
    int shownDuringSwitch = -1;
    bool newPageVisibleDuringSwitch = true;
    bool refuse = false;
    std::function<void()> onSwitch;
};

} // namespace

TEST_F(TabTest, TheUsersChangeRunsTheSwitchFirstAndCanBeKept)
{
    const struct
    {
        const char* how;
        std::function<void()> ask; // asks for page 1 from page 0
    } ways[] = {
        {"click on the tab", [this] { QTest::mouseClick(tab->tabBar(), Qt::LeftButton, {}, tabCentre(1)); }},
        {"arrow key on the tabs",
         [this] {
             tab->tabBar()->setFocus();
             QTest::keyClick(tab->tabBar(), Qt::Key_Right);
         }},
        {"Ctrl+Tab in the page", [this] { QTest::keyClick(boxes[0], Qt::Key_Tab, Qt::ControlModifier); }},
        {"wheel on the tabs",
         [this] {
             const QPointF at = tabCentre(0);
             // An angle delta of -120 is one wheel notch down, which takes a tab bar to the next
             // tab, here from 0 to 1.
             QWheelEvent wheel(at, tab->tabBar()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                               Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(tab->tabBar(), &wheel);
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        // From the second way on this goes back from page 1 and runs the handler itself, so the
        // two lists are cleared only afterwards.
        tab->setCurrentIndex(0);
        boxes[0]->setFocus();
        switches.clear();
        changes.clear();

        refuse = true;
        way.ask();
        ASSERT_EQ(switches, (QList<QPair<int, int>>{{0, 1}}));
        EXPECT_EQ(shownDuringSwitch, 0);
        EXPECT_FALSE(newPageVisibleDuringSwitch);
        EXPECT_EQ(tab->currentIndex(), 0);
        EXPECT_EQ(tab->tabBar()->currentIndex(), 0);
        EXPECT_TRUE(boxes[0]->isVisible());
        EXPECT_TRUE(changes.isEmpty());

        refuse = false;
        boxes[0]->setFocus();
        way.ask();
        // The list is not cleared between the two asks: the refused one and the granted one make
        // two, while changes holds the granted one alone.
        EXPECT_EQ(switches.size(), 2);
        EXPECT_EQ(tab->currentIndex(), 1);
        EXPECT_TRUE(boxes[1]->isVisible());
        EXPECT_EQ(changes, QList<int>{1});
    }
}

TEST_F(TabTest, AChangeMadeByCodePassesAndTheHandlersOwnChangeStands)
{
    refuse = true;
    tab->setCurrentIndex(2);
    EXPECT_EQ(switches, (QList<QPair<int, int>>{{0, 2}}));
    EXPECT_EQ(tab->CurrTab(), 2);
    EXPECT_EQ(tab->tabBar()->currentIndex(), 2);
    EXPECT_EQ(changes, QList<int>{2});

    // The handler sends the user to another page than the one clicked.
    refuse = false;
    onSwitch = [this] {
        onSwitch = nullptr;
        tab->setCurrentIndex(0);
    };
    // Page 2 is showing and the click asks for 1, but the handler moves to 0. The click's own move
    // must not be carried out on top of that.
    QTest::mouseClick(tab->tabBar(), Qt::LeftButton, {}, tabCentre(1));
    EXPECT_EQ(tab->currentIndex(), 0);
    EXPECT_EQ(tab->tabBar()->currentIndex(), 0);
    EXPECT_TRUE(boxes[0]->isVisible());

    // A click on the page shown, or on a disabled tab, is no change.
    switches.clear();
    tab->setTabEnabled(1, false);
    QTest::mouseClick(tab->tabBar(), Qt::LeftButton, {}, tabCentre(0));
    QTest::mouseClick(tab->tabBar(), Qt::LeftButton, {}, tabCentre(1));
    EXPECT_TRUE(switches.isEmpty());
    EXPECT_EQ(tab->currentIndex(), 0);
}
