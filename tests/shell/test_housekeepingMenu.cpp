// The main window's housekeeping entries: the schema job and the attendance window open over
// it, and the month-end clearings run with the menus and the menu tree switched off.
#include "shell/ShellFixture.h"

#include "backup/fmPunchRpt.h"
#include "backup/fmUpdSys.h"
#include "dialogs/frmFgDate.h"
#include "dialogs/frmMsg.h"
#include "dialogs/frmSure.h"
#include "platform/FlexGrid.h"
#include "shell/frmMenu.h"
#include "support/ModalHelper.h"

#include <QAction>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>

using namespace zel;
using namespace zel::test;

namespace {

class HousekeepingMenuTest : public ShellSite
{
protected:
    void SetUp() override
    {
        ShellSite::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it is
        // tested again here before a menu is built.
        if (IsSkipped() || HasFatalFailure())
            return;
        menu = std::make_unique<frmMenu>();
    }
    void TearDown() override
    {
        // The windows go before the menu: fmPunchRpt is a child of it and would otherwise be
        // deleted along with it.
        fmUpdSys::unload();
        fmPunchRpt::unload();
        menu.reset();
        // Runs pending deleteLater() calls now, while the site still stands.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ShellSite::TearDown();
    }
    // The controls that start another command are off.
    bool commandsOff() const
    {
        // One enabled control is enough to make this false, so the clearing test also checks the
        // menu bar by itself afterwards.
        return !menu->menuBar()->isEnabled() && !menu->fgMenu->isEnabled() && !menu->fgStore->isEnabled();
    }

    std::unique_ptr<frmMenu> menu;
};

TEST_P(HousekeepingMenuTest, SchemaJobAndAttendanceWindowsOpen)
{
    struct Entry
    {
        QAction* action;
        const char* className;
        const char* title;
    };
    for (const Entry& e : {Entry{menu->mnuUpdSys, "zel::fmUpdSys", "fmUpdSys"},
                           Entry{menu->mnu0502, "zel::fmPunchRpt", "fmPunchRpt"}}) {
        // A QPointer turns null when its widget is deleted, so the check after trigger() needs
        // both that the handler ran and that the window object outlived its closing.
        QPointer<QWidget> shown;
        whenModalShownOf(e.className, [&](QWidget* d) {
            shown = d;
            EXPECT_EQ(d->windowTitle(), QString::fromLatin1(e.title));
            static_cast<FormChrome*>(d)->cmdExit->click();
        });
        e.action->trigger();
        EXPECT_TRUE(shown) << e.title;
    }
    EXPECT_EQ(fmPunchRpt::instance().parentWidget(), menu.get());
    EXPECT_TRUE(services.rec.boxes.isEmpty()) << "no entry says it is not installed";
}

TEST_P(HousekeepingMenuTest, ClearingsRunWithTheOtherCommandsOff)
{
    QList<bool> off;
    // Headquarters run: 取消 on the advice.
    whenModalShownOf("zel::frmSure", [&](QWidget* d) {
        off << commandsOff();
        static_cast<frmSure*>(d)->cmdCancel->click();
    });
    menu->mnuClearZELData->trigger();
    // Store run: the advice notice, the calendar, then 取消 on the confirmation.
    whenModalShownOf("zel::frmMsg", [&](QWidget* d) {
        off << commandsOff();
        d->close();
    });
    whenModalShownOf("zel::frmFgDate", [&](QWidget* d) {
        off << commandsOff();
        static_cast<frmFgDate*>(d)->cmdExit->click();
    });
    whenModalShownOf("zel::frmSure", [&](QWidget* d) {
        off << commandsOff();
        static_cast<frmSure*>(d)->cmdCancel->click();
    });
    menu->mnuClearDataByMonth->trigger();
    // One entry per window: one from the headquarters run and three from the store run. A window
    // that never came up would leave the list short.
    EXPECT_EQ(off, (QList<bool>{true, true, true, true}));
    EXPECT_FALSE(commandsOff()) << "on again after the run";
    EXPECT_TRUE(menu->menuBar()->isEnabled());
    EXPECT_TRUE(services.rec.boxes.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Engines, HousekeepingMenuTest, ::testing::Values(DbEngine::SQLite), engineName);

} // namespace
