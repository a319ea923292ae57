// The launcher: store checks, the registry hand-off, the customer-name file, one start per
// program with real processes, the shell and the own-password form, and ShutDown.
#include "shell/MenuData.h"

#include "platform/FlexGrid.h"
#include "platform/StatusPanel.h"
#include "platform/WinPath.h"
#include "shell/frmMenu.h"
#include "shell/frmPwdUpdate.h"
#include "support/ModalHelper.h"

#include <QDir>

using namespace zel;
using namespace zel::test;

namespace {

// Clicks rows of the menu tree and checks what gets started, written or refused. SetUp lays out a
// drive D and a headquarters folder in the temporary directory, seeds the menu tables and sets the
// user and group before InitMENU and InitForm run. Programs are real processes, tracked in the
// menu's run handles and in fgQZRunList. Results are read from the status line, the settings, the
// customer-name files and services.rec.
class LauncherTest : public ShellSite
{
protected:
    void SetUp() override
    {
        ShellSite::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        oldDrive = qgetenv("ZEL_DRIVE_D");
        drive = dir.path() + "/D";
        qputenv("ZEL_DRIVE_D", QFile::encodeName(drive));
        QDir().mkpath(drive + "/POS/EXE");
        QDir().mkpath(drive + "/POS/DAT");
        QDir().mkpath(dir.path() + "/EXE");
        QDir().mkpath(dir.path() + "/DAT");
        // The headquarters program lives in EXE, its DAT folder beside it.
        QFile::rename(gIniFile, dir.path() + "/EXE/ZEL.INI");
        gIniFile = dir.path() + "/EXE/ZEL.INI";
        // The only program file made here. P02 has none, which the missing-file check at the end
        // relies on.
        script(drive + "/POS/EXE/P01");
        seedMenuRegistry(*cnn);
        exec("INSERT INTO QZ_PROG (APID, ProgID, ProgName, ProgType) VALUES ('ZEL', 'frmPwdUpdate', '密碼', 'win')");
        exec("INSERT INTO QZ_MENUITEM (APID, MenuNo, ItemNo, ProgID) VALUES ('ZEL', 1, 9, 'frmPwdUpdate')");
        // The right goes to group A, the group that gGrpID is set to below.
        exec("INSERT INTO QZ_RIGHT (GrpID, ProgID, RFlag) VALUES ('A', 'frmPwdUpdate', 'Y')");
        exec("INSERT INTO STORE (ZoneNo, ListNo, StoreID, CompNo, StoreName) VALUES ('N', 1, 'S01', 'ST01DB', '台北店')");
        menu = std::make_unique<frmMenu>();
        gUserID = "U1";
        gGrpID = "A";
        menu->InitMENU();
        menu->InitForm();
    }
    void TearDown() override
    {
        // menu is null when SetUp stopped early. Otherwise programs still running are ended here,
        // so that none outlives its test.
        if (menu)
            for (const auto& h : menu->runHandles())
                h->terminate();
        menu.reset();
        // Null means that the variable was not set before, so it is removed again and not left
        // behind as an empty value.
        if (oldDrive.isNull())
            qunsetenv("ZEL_DRIVE_D");
        else
            qputenv("ZEL_DRIVE_D", oldDrive);
        ShellSite::TearDown();
    }
    static void script(const QString& path)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // exec puts sleep in the place of the shell under the same pid, so ending that process
        // leaves no child behind. The 30 seconds limit how long a forgotten copy can live.
        f.write("#!/bin/sh\nexec sleep 30\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Finds the first row below the header whose column 0 or 1 equals the name. A miss records a
    // failure and gives -1.
    int rowOf(const QString& name)
    {
        for (int r = 1; r < menu->fgMenu->Rows(); ++r)
            if (menu->fgMenu->TextMatrix(r, 0) == name || menu->fgMenu->TextMatrix(r, 1) == name)
                return r;
        ADD_FAILURE() << "no tree row " << name.toStdString();
        return -1;
    }
    // fgMenu_Click() works on the current row, so the row is set first.
    void click(const QString& name)
    {
        menu->fgMenu->setRow(rowOf(name));
        menu->fgMenu_Click();
    }
    QString statusText() const { return menu->elaMsg->Caption(); }
    static QString qz(const QString& key) { return settings::GetSetting("SYS", "QZ", key, "<none>"); }

    QByteArray oldDrive;
    QString drive;
    std::unique_ptr<frmMenu> menu;
};

TEST_P(LauncherTest, StoreSystemsNeedAStoreRow)
{
    // Only the header row is left, so no store can be current.
    menu->fgStore->setRows(1);
    // Kept for comparison: a refused click must leave the node as it was, an accepted one must
    // flip it.
    const bool collapsed = menu->fgMenu->IsCollapsed(rowOf("門市系統"));
    click("門市系統");
    EXPECT_EQ(statusText(), "請選擇分店");
    EXPECT_EQ(menu->lblMode->text(), "POS");
    EXPECT_EQ(menu->fgMenu->IsCollapsed(rowOf("門市系統")), collapsed);

    // Two zones: a zone row is no store.
    exec("INSERT INTO STORE (ZoneNo, ListNo, StoreID, CompNo, StoreName) VALUES ('S', 1, 'S02', 'ST02DB', NULL)");
    menu->LoadStoreList();
    // With zones N and S the list has heading rows: row 1 is zone N and row 2 its store S01.
    menu->fgStore->setRow(1);
    click("門市系統");
    EXPECT_EQ(statusText(), "所選擇的店別,並非分店");

    // A store row: the node toggles and the system gets that store's connection.
    menu->fgStore->setRow(2);
    ASSERT_EQ(menu->fgStore->TextMatrix(2, 1), "ST01DB");
    click("門市系統");
    EXPECT_EQ(menu->fgMenu->IsCollapsed(rowOf("門市系統")), !collapsed);
    EXPECT_EQ(settings::GetSetting("RW_HOP", "ADOCntStr", "POS"), "DSN=ST01DB;UID=x");
    // The header row changes nothing.
    menu->lblMode->setText("before");
    menu->fgMenu->setRow(0);
    menu->fgMenu_Click();
    EXPECT_EQ(menu->lblMode->text(), "before");
}

TEST_P(LauncherTest, ProgramStartsOnceHandsOffAndEndsByItsHandle)
{
    // There is one zone here, so the list has no headings and row 1 is store S01 itself. Its name,
    // 台北店, is what the customer-name file must hold below.
    ASSERT_EQ(menu->fgStore->Row(), 1);
    click("收銀");
    ASSERT_EQ(services.rec.started.size(), 1) << statusText().toStdString();
    // The header and one running program.
    ASSERT_EQ(menu->fgQZRunList->Rows(), 2);
    EXPECT_EQ(menu->fgQZRunList->TextMatrix(1, 0), "D:\\POS\\EXE\\P01.EXE");
    EXPECT_EQ(menu->fgQZRunList->TextMatrix(1, 1).toLongLong(), menu->runHandles()[0]->pid());
    EXPECT_EQ(qz("APID"), "POS");
    EXPECT_EQ(qz("QZMENUCNTSTR"), gConnStr);
    EXPECT_EQ(qz("GrpID"), "A");
    EXPECT_EQ(qz("UserID"), "U1");
    EXPECT_EQ(qz("QZMENUTITLE"), "ZEL");
    EXPECT_EQ(profile::getString("Param", "CustName", "", drive + "/POS/DAT/QZPARAM.ini"), "台北店");

    // The first copy still runs, so a second click adds neither a process nor a row.
    click("收銀");
    EXPECT_EQ(services.rec.started.size(), 1);
    EXPECT_EQ(menu->fgQZRunList->Rows(), 2);

    // Ended outside the menu: the stale row goes and a new copy starts.
    const ProcessHandlePtr first = menu->runHandles()[0];
    first->terminate();
    click("收銀");
    EXPECT_EQ(services.rec.started.size(), 2);
    ASSERT_EQ(menu->fgQZRunList->Rows(), 2);
    // Index 0 again: the ended program's handle has left the list together with its row.
    const ProcessHandlePtr second = menu->runHandles()[0];
    EXPECT_NE(second, first);

    // Ends the tracked program and empties the run list down to its header. With false, no machine
    // shutdown is recorded, though the program's own end is counted once.
    menu->ShutDown(false);
    EXPECT_FALSE(second->isRunning());
    EXPECT_EQ(menu->fgQZRunList->Rows(), 1);
    EXPECT_TRUE(services.rec.shutdowns.isEmpty());
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(statusText(), "all process killed!!!");
}

TEST_P(LauncherTest, DocumentsGreyItemsAndTheOwnPasswordForm)
{
    // The headquarters system writes its own customer name; the password item opens the form.
    bool formShown = false;
    // Must be in place before the click. reject() closes the form so that the click can return.
    whenModalShown([&](QWidget* w) {
        formShown = qobject_cast<frmPwdUpdate*>(w) != nullptr;
        static_cast<QDialog*>(w)->reject();
    });
    click("密碼");
    EXPECT_TRUE(formShown);
    EXPECT_EQ(profile::getString("Param", "CustName", "", dir.path() + "/DAT/QZPARAM.ini"), "總部系統");
    // A form opened inside the shell gets no connection hand-off, so the key stays unwritten.
    EXPECT_EQ(qz("QZMENUCNTSTR"), "<none>");

    click("說明文件");
    EXPECT_EQ(statusText(), "無執行權限");
    EXPECT_TRUE(services.rec.opened.isEmpty());

    // Both globals change before InitMENU() sets the tree up again for them. The same click that
    // was refused for U1 in group A then opens the document.
    gUserID = gGrpID = "TOBRA";
    menu->InitMENU();
    click("說明文件");
    EXPECT_EQ(services.rec.opened, QStringList({"Z02"}));
    // An opened document is not tracked as a running program, so only the header row is there.
    EXPECT_EQ(menu->fgQZRunList->Rows(), 1);
    click("批次");
    EXPECT_EQ(statusText(), "檔案找不到: D:\\POS\\EXE\\P02");
    EXPECT_TRUE(services.rec.started.isEmpty());
}

ZEL_WRITER_ENGINES(LauncherTest);

} // namespace
