// The main window's ZEL共用資料轉出 and 線上傳送分店基本資料 open their windows (the second one
// only with a store row current), and neither says that it is not installed.
#include "shell/ShellFixture.h"

#include "platform/FlexGrid.h"
#include "shell/frmMenu.h"
#include "stores/fmExportZELData.h"
#include "stores/fmUpdateStoreData.h"
#include "support/ModalHelper.h"
#include "support/ScopedEnv.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>

using namespace zel;
using namespace zel::test;

namespace {

// Triggers the export and the online-send entries of the main window and closes each window from a
// handler registered beforehand. One store is inserted and loaded first, because the send entry
// works on the current row of the store list. At the end no message box may have been recorded.
class MenuStoreDataTest : public ShellSite
{
};

TEST_P(MenuStoreDataTest, BothEntriesOpenTheirWindows)
{
    const ScopedEnv driveC("ZEL_DRIVE_C", dir.path());
    exec("INSERT INTO STORE (ZoneNo, ListNo, StoreID, CompNo, StoreName) VALUES ('A', 1, 'S01', 'ST01', "
         "'S01')");
    auto menu = std::make_unique<frmMenu>();
    menu->LoadStoreList();

    QString exportTitle;
    whenModalShownOf("zel::fmExportZELData", [&](QWidget* w) {
        exportTitle = static_cast<fmExportZELData*>(w)->windowTitle();
        static_cast<fmExportZELData*>(w)->cmdExit->click();
    });
    menu->mnuExportData->trigger();
    // The export window's title is UpdateStoreData, so the title alone does not tell it from the
    // send window; the handlers go by class name.
    EXPECT_EQ(exportTitle, QStringLiteral("UpdateStoreData"));

    bool sendOpened = false;
    whenModalShownOf("zel::fmUpdateStoreData", [&](QWidget* w) {
        sendOpened = true;
        static_cast<fmUpdateStoreData*>(w)->cmdExit->click();
    });
    // With a single zone there is no heading row, so row 1 is the store. The assertion confirms
    // this before the entry is triggered.
    menu->fgStore->setRow(1);
    ASSERT_EQ(menu->fgStore->TextMatrix(1, 0), QStringLiteral("S01"));
    menu->mnuUpdateStoreData->trigger();
    EXPECT_TRUE(sendOpened);
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('\n').toStdString();

    fmUpdateStoreData::unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

INSTANTIATE_TEST_SUITE_P(Engines, MenuStoreDataTest, ::testing::Values(DbEngine::SQLite), engineName);

} // namespace
