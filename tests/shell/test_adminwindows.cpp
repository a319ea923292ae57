// The administration windows from the main menu: its three entries open them modally over the
// main window, and what they set up is what the next login gets: a group kept in lower case
// is given rights and an operator with a keypad password, and that operator's login builds the
// menu tree of the granted programs.
#include "shell/LoginDriver.h"
#include "shell/ShellFixture.h"

#include "admin/fmAPMenu.h"
#include "admin/fmGrpRight.h"
#include "admin/fmGrpUser.h"
#include "dialogs/frmNumKey.h"
#include "platform/FlexGrid.h"
#include "platform/IndexTab.h"
#include "shell/frmMenu.h"
#include "shell/frmXXLogin.h"
#include "support/ModalHelper.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

using namespace zel;
using namespace zel::test;

namespace {

// Supplies one system with two menus and three programs but no QZ_RIGHT row, so any right found at
// login was made through the windows under test.
class AdminWindowsTest : public ShellSite
{
protected:
    void SetUp() override
    {
        ShellSite::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char* sql : {
                 "INSERT INTO QZ_APSYS (APID, APName, ADOCntStr, ClientEXEPath) VALUES ('ZEL', '總部系統', "
                 "'c', "
                 "'D:\\ZEL\\EXE')",
                 "INSERT INTO QZ_MENU (APID, MenuNo, Caption, Remark) VALUES ('ZEL', 1, '基本資料', '')",
                 "INSERT INTO QZ_MENU (APID, MenuNo, Caption, Remark) VALUES ('ZEL', 2, '報表', '')",
                 "INSERT INTO QZ_MENUITEM (APID, MenuNo, ItemNo, ProgID) VALUES ('ZEL', 1, 1, 'Z01')",
                 "INSERT INTO QZ_MENUITEM (APID, MenuNo, ItemNo, ProgID) VALUES ('ZEL', 1, 2, 'Z02')",
                 "INSERT INTO QZ_MENUITEM (APID, MenuNo, ItemNo, ProgID) VALUES ('ZEL', 2, 1, 'Z03')",
                 "INSERT INTO QZ_PROG (APID, ProgID, ProgName, ProgType) VALUES ('ZEL', 'Z01', '員工資料', "
                 "'EXE')",
                 "INSERT INTO QZ_PROG (APID, ProgID, ProgName, ProgType) VALUES ('ZEL', 'Z02', '說明文件', "
                 "'EXE')",
                 "INSERT INTO QZ_PROG (APID, ProgID, ProgName, ProgType) VALUES ('ZEL', 'Z03', '日報表', "
                 "'EXE')",
                 "INSERT INTO QZ_GRP (GrpID, GrpName) VALUES ('ADMIN', '管理')",
                 "INSERT INTO QZ_GRP (GrpID, GrpName) VALUES ('clerks', '櫃檯')",
             })
            exec(QString::fromUtf8(sql));
        // The windows run as this operator; ShellSite::TearDown puts the former user and group
        // back.
        gUserID = "ADMIN";
        gGrpID = "ADMIN";
    }
    void TearDown() override
    {
        // Both dialogs are reached through shared instances, so they are unloaded while this
        // test's database and globals still stand, and the next test starts with new ones.
        frmXXLogin::unload();
        frmNumKey::unload();
        ShellSite::TearDown();
    }
    // Sends a real mouse click instead of setting the index, so the window's own handling of a tab
    // change runs. Callers assert currentIndex() where the following steps depend on the page.
    static void clickTab(IndexTab* tabs, int index)
    {
        QTabBar* bar = tabs->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
        QCoreApplication::processEvents();
    }
    // The search starts at row 1 because row 0 is the heading, compares the whole text, and gives
    // -1 when no row matches.
    static int rowOf(const FlexGrid* g, int col, const QString& text)
    {
        for (int r = 1; r < g->Rows(); ++r)
            if (g->TextMatrix(r, col) == text)
                return r;
        return -1;
    }
};

TEST_P(AdminWindowsTest, MenuEntriesOpenTheWindowsModallyOverTheMainWindow)
{
    frmMenu menu;
    menu.show();
    const struct
    {
        QAction* entry;
        const char* form;
    } entries[] = {
        {menu.mnu201, "zel::fmGrpUser"}, {menu.mnu202, "zel::fmAPMenu"}, {menu.mnu203, "zel::fmGrpRight"}};
    for (const auto& e : entries) {
        QString seen;
        // Registered before trigger(), which does not return while the modal window is open. The
        // callback runs inside that window's loop.
        whenModalShown([&](QWidget* w) {
            // Class, parent and modality must all hold; otherwise seen stays empty and the
            // comparison after trigger() reports the entry.
            if (w->inherits(e.form) && w->parentWidget() == &menu && w->isModal())
                seen = QString::fromLatin1(e.form);
            // Clicked whether or not the check passed, since an open window would block the loop
            // over the entries.
            w->findChild<QPushButton*>("cmdExit")->click();
        });
        e.entry->trigger();
        EXPECT_EQ(seen, QString::fromLatin1(e.form));
    }
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('\n').toStdString();
}

TEST_P(AdminWindowsTest, AGroupGivenRightsAndAnOperatorLogsInToItsPrograms)
{
    // Rights: 員工資料 runnable, 說明文件 listed but greyed, 日報表 none.
    {
        // The inner block destroys this window before the user window opens, so the second one has
        // to load its data itself.
        fmGrpRight f;
        f.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        // The system chosen on the first page and the group on the second decide which rights the
        // third page lists, so the order of these steps matters.
        f.fgAP->setRow(rowOf(f.fgAP, 1, "ZEL"));
        clickTab(f.tabPage, 1);
        f.fgGrp->setRow(rowOf(f.fgGrp, 1, "clerks"));
        clickTab(f.tabPage, 2);
        ASSERT_EQ(f.tabPage->currentIndex(), 2);
        f.fgRight->setRow(rowOf(f.fgRight, 2, "Z01"));
        f.cmdSetRun->click();
        f.cmdSetEdit->click();
        f.fgRight->setRow(rowOf(f.fgRight, 2, "Z02"));
        // Space in column 5 gives Z02 a right that lists the program without letting it run: it
        // ends as "=X" in the tree below.
        f.fgRight->setCol(5);
        QTest::keyClick(f.fgRight, Qt::Key_Space);
        f.cmdExit->click();
    }
    // The operator: added, named, given a password on the keypad.
    {
        fmGrpUser f;
        f.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        f.fgGrp->setRow(rowOf(f.fgGrp, 1, "clerks"));
        clickTab(f.tabPage, 1);
        ASSERT_EQ(f.tabPage->currentIndex(), 1);
        f.cmdAddUser->click();
        // The row number is kept because the edit below is checked in the same row.
        const int row = f.fgUser->Row();
        QTest::keyClick(f.fgUser, Qt::Key_F2);
        QLineEdit* editor = f.fgUser->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, "cashier1");
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(f.fgUser->TextMatrix(row, 2), "CASHIER1");
        // Set up before cmdSetPwd is clicked, as that click blocks until the keypad closes. The
        // keys 5, 6, 7, 8 make the password "5678" typed at the login.
        whenModalShownOf("zel::frmNumKey", [](QWidget* w) {
            auto* pad = static_cast<frmNumKey*>(w);
            for (int d : {5, 6, 7, 8})
                pad->cmdNum[d]->click();
            pad->cmdEnter->click();
        });
        // The row is looked up again by its new ID instead of trusting the earlier number.
        f.fgUser->setRow(rowOf(f.fgUser, 2, "CASHIER1"));
        f.cmdSetPwd->click();
        f.cmdExit->click();
    }
    EXPECT_EQ(boxTexts(), QStringList());

    // The login, the ID typed in lower case, and the tree it builds.
    DialogDriver driver(&frmXXLogin::instance(), {[](QDialog* d) {
        auto* dlg = static_cast<frmXXLogin*>(d);
        dlg->txtUserID->setText("cashier1");
        dlg->txtUserPWD->setText("5678");
        dlg->cmdOK->click();
    }});
    // The driver has a single step, so a refused login gets its dialog cancelled on a later tick
    // and fails here instead of hanging.
    ASSERT_TRUE(frmXXLogin::instance().Login()) << boxTexts().join('\n').toStdString();
    // The user ID is raised to upper case, but the group keeps its stored lower case.
    EXPECT_EQ(gUserID, "CASHIER1");
    EXPECT_EQ(gGrpID, "clerks");
    frmMenu menu;
    menu.InitMENU();
    QStringList tree;
    // Each row becomes "system or menu|program|ID=row data". Z01 gives the client path, a
    // backslash, the ID and ".EXE"; Z02 has an empty ID and X. Z03 has no right, so its menu 報表 is
    // missing altogether.
    for (int r = 1; r < menu.fgMenu->Rows(); ++r)
        tree << menu.fgMenu->TextMatrix(r, 0) + "|" + menu.fgMenu->TextMatrix(r, 1) + "|" +
                    menu.fgMenu->TextMatrix(r, 3) + "=" + menu.fgMenu->RowData(r).toString();
    EXPECT_EQ(tree, QStringList({"總部系統||=", "基本資料||=", "|員工資料|Z01=D:\\ZEL\\EXE\\Z01.EXE",
                                 "|說明文件|=X"}));
}

// Parameterised tests run only through an instantiation, so a new suite on this fixture needs its
// own line.
ZEL_WRITER_ENGINES(AdminWindowsTest);

} // namespace
