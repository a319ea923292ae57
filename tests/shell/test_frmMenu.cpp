// The main window's menu tree, rights checks, administration menu and exit question, on both
// database engines.
#include "shell/MenuData.h"

#include "platform/FlexGrid.h"
#include "shell/frmMenu.h"
#include "backup/fmDataBackup.h"
#include "ddload/fmLoadDDFile.h"
#include "auditlog/fmQZ0104.h"
#include "dialogs/RecordFormBase.h"
#include "support/ModalHelper.h"

#include <QAction>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QPushButton>
#include <QMenu>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include "platform/StatusPanel.h"

using namespace zel;
using namespace zel::test;

namespace {

// Drives the main window against a seeded menu registry and reads the results back as text. build
// sets the user and group and has the window make its tree, tree turns the grid into comparable
// strings, and hop reads the settings the window leaves for the programs it starts. Message boxes,
// program starts and program ends are recorded, so commands can be triggered for real. Tests that
// open modal windows must register their callback before triggering the command.
class MenuTreeTest : public ShellSite
{
protected:
    void SetUp() override
    {
        ShellSite::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so it is
        // asked for here before the connection is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        seedMenuRegistry(*cnn);
        menu = std::make_unique<frmMenu>();
    }
    void TearDown() override
    {
        // The window goes first, while what the base class set up is still there.
        menu.reset();
        ShellSite::TearDown();
    }
    // Each row: columns 0 to 5 joined by "|", then "=" and the row data; "+" marks a node.
    QStringList tree() const
    {
        QStringList rows;
        // Row 0 is left out, so the first string in the result is grid row 1.
        for (int r = 1; r < menu->fgMenu->Rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < 6; ++c)
                cells << menu->fgMenu->TextMatrix(r, c);
            // A system row comes out as "+總部系統||ZEL|||=": the plus sign, six cells with five bars
            // between them, and empty row data after the equals sign.
            rows << (menu->fgMenu->IsSubtotal(r) ? QStringLiteral("+") : QString()) + cells.join('|') +
                        QStringLiteral("=") + menu->fgMenu->RowData(r).toString();
        }
        return rows;
    }
    void build(const QString& user, const QString& group)
    {
        // The rights come from the logged-in user and group, so both globals must be in place
        // before InitMENU runs.
        gUserID = user;
        gGrpID = group;
        menu->InitMENU();
    }
    static QString hop(const QString& section, const QString& key)
    {
        return settings::GetSetting(QStringLiteral("RW_HOP"), section, key, QStringLiteral("<none>"));
    }

    std::unique_ptr<frmMenu> menu;
};

TEST_P(MenuTreeTest, GroupSeesOnlyWhatItsRightsGive)
{
    build("U1", "A");
    // The fourth entry is grid row 4, the program this group sees but cannot run: its system, ID
    // and type cells are empty and its row data is X in place of a path.
    EXPECT_EQ(tree(), QStringList({
                          "+總部系統||ZEL|||=",
                          "+基本資料||ZEL|||=",
                          "|員工資料|ZEL|Z01|EXE|=D:\\ZEL\\EXE\\Z01.EXE",
                          "|說明文件||||=X",
                          "+門市系統||POS|||=",
                          "+前台||POS|||=",
                          "|收銀|POS|P01|EXE|=D:\\POS\\EXE\\P01.EXE",
                      }));
    // The greyed program is drawn in grey; systems show their menus, menus hide their programs.
    EXPECT_TRUE(menu->fgMenu->CellForeColor(4, 1).isValid());
    EXPECT_FALSE(menu->fgMenu->IsCollapsed(1));
    EXPECT_TRUE(menu->fgMenu->IsCollapsed(2));
    EXPECT_EQ(hop("ADOCntStr", "ZEL"), "cntZEL");
    EXPECT_EQ(hop("DBPWD", "POS"), "pwPOS");
    EXPECT_EQ(hop("ADOCntStr", "StoreDB"), "DSN=[DBNAME];UID=x");
    // The group has no right in INV, so that system is neither listed nor given a connection
    // string.
    EXPECT_EQ(hop("ADOCntStr", "INV"), "<none>");
    EXPECT_TRUE(services.rec.boxes.isEmpty()) << boxTexts().join('\n').toStdString();
}

TEST_P(MenuTreeTest, SystemWhoseOnlyRightLiesInAHiddenMenuIsListedWithoutMenus)
{
    build("U2", "B");
    EXPECT_EQ(tree(), QStringList({"+總部系統||ZEL|||="}));
    // The connection string is handed over for a listed system even when no menu appears under it.
    EXPECT_EQ(hop("ADOCntStr", "ZEL"), "cntZEL");
    EXPECT_EQ(hop("ADOCntStr", "StoreDB"), "<none>");
}

TEST_P(MenuTreeTest, GroupWithoutRightsSeesAnEmptyTreeAndOldHandOffIsGone)
{
    // OLD is no registered system of this tree, so its entries can only disappear if old ones are
    // cleared even when nothing is listed.
    settings::SaveSetting("RW_HOP", "ADOCntStr", "OLD", "stale");
    settings::SaveSetting("RW_HOP", "DBPWD", "OLD", "stale");
    build("U3", "NONE");
    EXPECT_TRUE(tree().isEmpty());
    EXPECT_EQ(hop("ADOCntStr", "OLD"), "<none>");
    EXPECT_EQ(hop("DBPWD", "OLD"), "<none>");
}

TEST_P(MenuTreeTest, RegisteredSuperUserRunsEveryRegisteredProgram)
{
    build("TOBRA", "TOBRA");
    // Row data depends on the type: an EXE program has its path with .EXE, a BAT program its path
    // without an extension, and a WIN program just its ID. Z02, greyed for group A, is an ordinary
    // row here.
    EXPECT_EQ(tree(), QStringList({
                          "+總部系統||ZEL|||=",
                          "+基本資料||ZEL|||=",
                          "|員工資料|ZEL|Z01|EXE|=D:\\ZEL\\EXE\\Z01.EXE",
                          "|說明文件|ZEL|Z02|WIN|=Z02",
                          "+門市系統||POS|||=",
                          "+前台||POS|||=",
                          "|收銀|POS|P01|EXE|=D:\\POS\\EXE\\P01.EXE",
                          "|批次|POS|P02|BAT|=D:\\POS\\EXE\\P02",
                          "+庫存系統||INV|||=",
                          "+庫存作業||INV|||=",
                          "|盤點|INV|I01|EXE|=D:\\INV\\I01.EXE",
                      }));
    // The last store system listed leaves its template.
    EXPECT_EQ(hop("ADOCntStr", "StoreDB"), "inv=[dbname]");
    // For the super-user's group even a program that is not registered gets Y, so the group is
    // changed before the other answers are checked.
    EXPECT_EQ(menu->ChkRightProg("whatever", "nothing"), "Y");
    // The built-in super-user's group ADMIN has only the rights of ADMIN.
    gGrpID = "ADMIN";
    // N and the empty string are different answers: the first is given for Z02, the second for P02
    // and for an ID that is not registered.
    EXPECT_EQ(menu->ChkRightProg("A", "Z02"), "N");
    EXPECT_EQ(menu->ChkRightProg("A", "P02"), "");
    EXPECT_EQ(menu->ChkRightProg("A", "nothing"), "");
    EXPECT_FALSE(menu->ChkRightGrop("B", "INV"));
    EXPECT_TRUE(menu->ChkRightGrop("B", "ZEL", 2));
    EXPECT_FALSE(menu->ChkRightGrop("B", "ZEL", 1));
}

TEST_P(MenuTreeTest, MenuFontSizeIsKeptBetweenTenAndFourteen)
{
    // Read before the tree is built; with no MenuFontSize parameter the size must stay at this
    // value.
    const double designed = menu->fgMenu->FontSize();
    build("U1", "A");
    EXPECT_EQ(menu->fgMenu->FontSize(), designed);
    struct Case
    {
        const char* value;
        double size;
        bool tall;
    };
    // A value outside the range is not moved to the nearest limit: 9 gives 12, not 10, and so does
    // text that is no number. 13 is taken as it is and also needs taller rows.
    for (const Case& c : {Case{"9", 12, false}, Case{"13", 13, true}, Case{"12", 12, false}, Case{"abc", 12, false}}) {
        // Removes the row of the previous case, so that one value at a time is stored.
        exec("DELETE FROM xxPARAM WHERE ParamID = 'MenuFontSize'");
        param("MenuFontSize", c.value);
        // A new window starts from the designed font, so no size is carried over from the case
        // before.
        menu.reset(new frmMenu());
        build("U1", "A");
        EXPECT_EQ(menu->fgMenu->FontSize(), c.size) << c.value;
        if (c.tall) {
            EXPECT_GE(menu->fgMenu->RowHeight(1), 360) << c.value;
        }
    }
}

TEST_P(MenuTreeTest, AdministrationMenuOnlyForAdministratorGroups)
{
    // One window serves the three groups. The refused group comes last, so the menu must be
    // switched off again after having been on.
    for (auto [group, enabled] : {std::pair{"ADMIN", true}, {"TOBRA", true}, {"A", false}}) {
        gGrpID = group;
        menu->InitForm();
        EXPECT_EQ(menu->menuADM->isEnabled(), enabled) << group;
    }
    EXPECT_EQ(menu->fgQZRunList->TextMatrix(0, 2), "Start Time");
    EXPECT_TRUE(menu->lblLoginTime->text().startsWith(QStringLiteral("登入時間:")));
}

TEST_P(MenuTreeTest, ClosingAsksFirstAndNoKeepsTheProgram)
{
    menu->show();
    // The answer is laid down before close, because the question is asked and answered inside that
    // call.
    services.rec.boxAnswers = {vbNo};
    menu->close();
    ASSERT_EQ(boxTexts(), QStringList({"確定要離開並結束所有程式嗎?"}));
    // ends counts the requests to end the program: none after No, one after Yes.
    EXPECT_EQ(ends, 0);
    EXPECT_TRUE(menu->isVisible());
    services.rec.boxAnswers = {vbYes};
    menu->close();
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(readAnsiText(gLogFile).contains(QStringLiteral("ZEL程式結束.")));
}

// The backup window opens modally over the main window, which stays shown behind it.
TEST_P(MenuTreeTest, BackupWindowOpensOverTheMainWindow)
{
    // Its default folders are made on a drive of the test's own.
    QTemporaryDir drive;
    // qgetenv gives an empty array for a variable that is not set, which is why the guard below
    // unsets it in that case.
    const QByteArray oldDrive = qgetenv("ZEL_DRIVE_D");
    qputenv("ZEL_DRIVE_D", QFile::encodeName(drive.path()));
    QDir(drive.path()).mkpath(QStringLiteral("FTPDIR"));
    // Declared after the temporary drive, the guard runs before the drive is deleted, and it also
    // runs when an ASSERT leaves the test early.
    const auto back = qScopeGuard([&] {
        if (oldDrive.isEmpty())
            qunsetenv("ZEL_DRIVE_D");
        else
            qputenv("ZEL_DRIVE_D", oldDrive);
    });
    menu->show();
    // A QPointer becomes null when its widget is destroyed, so the check after the trigger proves
    // both that the window appeared and that closing it left it in memory.
    QPointer<QWidget> shown;
    whenModalShownOf("zel::fmDataBackup", [&](QWidget* d) {
        shown = d;
        EXPECT_EQ(d->parentWidget(), menu.get());
        EXPECT_EQ(d->windowTitle(), QStringLiteral("fmDataBackup"));
        EXPECT_TRUE(menu->isVisible());
        d->findChild<QPushButton*>(QStringLiteral("cmdExit"))->click();
    });
    // Does not return until the modal window is closed, so the callback above has to be registered
    // first and has to press the exit button itself.
    menu->mnuBackup->trigger();
    ASSERT_TRUE(shown);
    EXPECT_FALSE(shown->isVisible());
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('\n').toStdString();
    fmDataBackup::unload();
    // Widgets released with deleteLater wait for an event loop; this carries out the pending
    // deletions before the fixture is taken down.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The parameter, systems and program windows open modally over the main window, fresh at every use.
TEST_P(MenuTreeTest, RegistryWindowsOpenModallyOverTheMainWindow)
{
    struct Entry
    {
        QAction* action;
        const char* className;
        const char* caption;
    };
    for (const Entry& e : {Entry{menu->mnu0101, "zel::fmQZ0101", "fmQZ0101"},
                           Entry{menu->mnu0301, "zel::fmQZ0301", "fmQZ0301"},
                           Entry{menu->mnu0302, "zel::fmQZ_PROG", "fmQZ_PROG"},
                           Entry{menu->mnu0303, "zel::fmLoadAP", "fmLoadAP"},
                           Entry{menu->mnu0501, "zel::fmQZ0501", "fmQZ0501"}}) {
        // The second pass shows that the command works again after its first window was destroyed.
        for (int use = 0; use < 2; ++use) {
            QPointer<QWidget> shown;
            whenModalShownOf(e.className, [&](QWidget* d) {
                shown = d;
                EXPECT_EQ(d->parentWidget(), menu.get()) << e.caption;
                EXPECT_TRUE(d->isModal());
                EXPECT_EQ(d->windowTitle(), QString::fromLatin1(e.caption));
                // The cast is not checked at run time: a class added to this list must derive from
                // FormChrome.
                static_cast<FormChrome*>(d)->cmdExit->click();
            });
            e.action->trigger();
            ASSERT_TRUE(shown) << e.caption;
            EXPECT_FALSE(shown->isVisible());
            // Carries out the pending deletion, so that the pointer check below sees whether
            // closing released the window.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(shown.isNull()) << e.caption << ": unloaded once closed";
        }
    }
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('\n').toStdString();
}

// The audit-log browser stands beside the main window, without an owner and without waiting;
// chosen again it is the same window with its list as it was; closed, the next use loads it
// afresh.
TEST_P(MenuTreeTest, AuditLogBrowserIsOneWindowBesideTheMainWindow)
{
    menu->show();
    menu->mnu0104->trigger();
    // Asked before ShowForm is called, so that the window examined next is the one the menu
    // command loaded.
    ASSERT_TRUE(fmQZ0104::isLoaded());
    QPointer<fmQZ0104> first(&fmQZ0104::ShowForm());
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->isModal());
    EXPECT_EQ(first->parentWidget(), nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Three rows are numbered 0 to 2. The text in the last one is a mark that a reloaded list
    // would not have.
    first->fgList->setRows(3);
    first->fgList->setTextMatrix(2, 1, QStringLiteral("kept"));
    menu->mnu0104->trigger();
    EXPECT_EQ(&fmQZ0104::ShowForm(), first.data());
    EXPECT_EQ(first->fgList->TextMatrix(2, 1), QStringLiteral("kept"));
    first->cmdExit->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    menu->mnu0104->trigger();
    ASSERT_TRUE(fmQZ0104::isLoaded());
    // One row means that the two added above are gone, so this is a new window and not the old one
    // shown again.
    EXPECT_EQ(fmQZ0104::ShowForm().fgList->Rows(), 1);
    fmQZ0104::ShowForm().cmdExit->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('\n').toStdString();
}

TEST_P(MenuTreeTest, WindowCommandsRefreshExitAndInform)
{
    // Refresh: the tree follows the rights as they are now.
    build("U1", "A");
    // Without rows to begin with, the empty tree after the refresh would prove nothing.
    ASSERT_FALSE(tree().isEmpty());
    exec("DELETE FROM QZ_RIGHT");
    menu->mnu101->trigger();
    EXPECT_TRUE(tree().isEmpty());

    // The mode label shows the connection string without its password.
    menu->lblMode_DblClick();
    // The whole list of boxes is compared, so this also shows that the refresh raised none.
    ASSERT_EQ(boxTexts(), QStringList{gConnStrNoPwd});

    // The store query program is started only where it is installed.
    menu->mnuVK35SQ->trigger();
    EXPECT_TRUE(services.rec.started.isEmpty());

    // One about box, however often it is asked for.
    menu->mnuAbout->trigger();
    menu->mnuAbout->trigger();
    int abouts = 0;
    // Looks through the application's top-level windows, counts the visible about boxes and closes
    // them on the way, so none is left for later tests.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("zel::frmAbout") && w->isVisible()) {
            ++abouts;
            w->close();
        }
    EXPECT_EQ(abouts, 1);

    // The exit button asks; yes clears the local-mode setting and ends the program.
    settings::SaveSetting("VA3", "SYS", "LocalMode", "Y");
    services.rec.boxAnswers = {vbNo};
    menu->cmdExit_Click();
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(settings::GetSetting("VA3", "SYS", "LocalMode"), "Y");
    services.rec.boxAnswers = {vbYes};
    menu->cmdExit_Click();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(settings::GetSetting("VA3", "SYS", "LocalMode"), "");
}

TEST_P(MenuTreeTest, LoaderCommandHidesTheMenuWhileTheLoaderIsOpen)
{
    menu->show();
    // Both flags start false and are set while the loader is open. A callback that never ran would
    // therefore fail the checks below.
    bool menuHidden = false, loaderShown = false;
    whenModalShownOf("zel::fmLoadDDFile", [&](QWidget* w) {
        loaderShown = true;
        // The menu is visible again by the time the trigger returns, so its hidden state can be
        // seen only from in here.
        menuHidden = !menu->isVisible();
        w->close();
    });
    menu->mneuDDFile->trigger();
    EXPECT_TRUE(loaderShown);
    EXPECT_TRUE(menuHidden);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_FALSE(fmLoadDDFile::isLoaded());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Supplies the engine for the TEST_P cases, the value that GetParam returns.
ZEL_WRITER_ENGINES(MenuTreeTest);

} // namespace

namespace {

// The main window with a tree, stores and a bulletin, grabbed as an image (saved to
// $ZEL_SCREENSHOT_DIR when that is set, for a person to look at).
TEST_P(MenuTreeTest, MainWindowDrawsItsChineseTexts)
{
    exec("INSERT INTO STORE (ZoneNo, ListNo, StoreID, CompNo, StoreName) VALUES ('N', 1, 'S01', 'ST01', '台北忠孝店')");
    exec("INSERT INTO STORE (ZoneNo, ListNo, StoreID, CompNo, StoreName) VALUES ('S', 1, 'S02', 'ST02', '高雄中正店')");
    // The super-user's rights give the fullest tree for the picture.
    build("TOBRA", "TOBRA");
    menu->InitForm();
    // Written after InitForm, so these texts are the ones that end up in the picture.
    menu->txtBulletin->setPlainText("     << 佈告欄 >>      \n本週五晚間進行系統維護，請提早結帳。");
    menu->lblTitle->setText("總部管理系統");
    menu->lblCustName->setText("測試餐飲 - 主選單");
    menu->lblStatus->setText(gUserID);
    menu->elaMsg->setCaption("美食餐飲股份有限公司");
    menu->fgMenu->Outline(-1);
    menu->resize(1100, 700);
    menu->show();
    // Lets the pending layout and paint events run before the window is grabbed.
    QApplication::processEvents();
    const QImage image = menu->grab().toImage();
    ASSERT_FALSE(image.isNull());
    // The grabbed image is measured in device pixels: a window 1100 wide at a ratio of 2 gives an
    // image 2200 wide.
    EXPECT_EQ(image.width(), menu->width() * image.devicePixelRatio());
    const QByteArray out = qgetenv("ZEL_SCREENSHOT_DIR");
    if (!out.isEmpty()) {
        // The engine is part of the file name, so the run on one engine does not overwrite the
        // picture of the other.
        EXPECT_TRUE(image.save(QString::fromLocal8Bit(out) + "/frmMenu-" +
                               (GetParam() == DbEngine::SQLite ? "sqlite" : "pg") + ".png"));
    }
}

} // namespace
