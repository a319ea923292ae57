// The backup window's set-up on the embedded database: the defaults of a first opening, the
// base-data folder from the audit row or the backup folder, the file lists, the pickers and the
// settings they write, and the two pages that stay switched off.
#include "BackupSite.h"

#include "foundation/basADODB.h"
#include "dialogs/frmFgDate.h"
#include "platform/IndexTab.h"
#include "support/ModalHelper.h"

#include <QCheckBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

using namespace zel;
using namespace zel::test;

namespace {

class WindowTest : public BackupSite
{
protected:
    WindowTest() { openOnSetUp = false; }
    // The window as a fresh opening shows it (loaded anew, so its load handler sets it up).
    fmDataBackup& open()
    {
        fmDataBackup::unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return fmDataBackup::instance();
    }
    void auditRow(const QString& folder, const QString& when)
    {
        cnn->Execute(QStringLiteral("INSERT INTO xxAPLOG (UserID, ProgID, ActionID, LogMsg, FileDate) "
                                    "VALUES ('U', 'ZEL', 'BackupData', ?, ?)"),
                     {folder, when});
    }
    static QString setting(const char* key)
    {
        return settings::GetSetting(QStringLiteral("ZEL"), QStringLiteral("ZEL"), QLatin1String(key),
                                    QStringLiteral("<none>"));
    }
};

TEST_P(WindowTest, FirstOpeningShowsTheDefaultsAndMakesTheFolders)
{
    QDir().mkpath(onD(QStringLiteral("FTPDIR")));
    touch(onD(QStringLiteral("ZEL_SD/MENUITEM.txt")));
    touch(onD(QStringLiteral("ZEL_SD/DD20240101_S001.txt")));
    touch(onD(QStringLiteral("ZEL_SD/cust.TXT")));
    touch(onD(QStringLiteral("ZEL_SD/Area.txt")));
    touch(onD(QStringLiteral("ZEL_SD/notes.doc")));
    fmDataBackup& w = open();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("fmDataBackup"));
    EXPECT_EQ(w.lblHead[1]->text(), QStringLiteral("資料庫備份還原"));
    EXPECT_EQ(w.txtServer->text(), QStringLiteral("TESTPC"));
    EXPECT_EQ(w.txtPath->text(), QStringLiteral("D:\\FTPDIR\\SQLDATA"));
    EXPECT_EQ(w.txtBackupDir->text(), QStringLiteral("D:\\FTPDir\\StoreDD"));
    EXPECT_EQ(w.txtFTPRoot->text(), QStringLiteral("D:\\FTPDIR"));
    EXPECT_EQ(w.txtDateB->text(), QDate(QDate::currentDate().year(), 1, 1).toString(QStringLiteral("yyyy/MM/dd")));
    EXPECT_EQ(w.txtDateE->text(), QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
    EXPECT_TRUE(QFileInfo(onD(QStringLiteral("FTPDIR/SQLDATA"))).isDir());
    // No audit row, no BakPath: the backup folder D:\ZEL_SD, its DD files left out, in the
    // order Windows lists names.
    EXPECT_EQ(w.txtDataBackupDir->text(), QStringLiteral("D:\\ZEL_SD\\"));
    EXPECT_EQ(column(w.fgFile, 0), (QStringList{"Area.txt", "cust.TXT", "MENUITEM.txt"}));
    EXPECT_EQ(w.fgFile->TextMatrix(0, 0) + '|' + w.fgFile->TextMatrix(0, 1), QStringLiteral("檔案名稱|狀態"));
    EXPECT_EQ(w.fgList->Rows(), 1);
    EXPECT_EQ(w.tabPage->currentIndex(), 0);
    EXPECT_TRUE(w.tabPage->isTabEnabled(0) && w.tabPage->isTabEnabled(1));
    EXPECT_FALSE(w.tabPage->isTabEnabled(2) || w.tabPage->isTabEnabled(3));
    EXPECT_EQ(boxes(), 0) << boxTexts().join('\n').toStdString();
}

TEST_P(WindowTest, AFailedStepEndsTheSetUpWithThePagesStillOff)
{
    // D:\FTPDIR is missing, so its SQLDATA folder cannot be made: the set-up ends there.
    fmDataBackup& w = open();
    ASSERT_EQ(boxes(), 1);
    EXPECT_TRUE(boxTexts().at(0).contains(QStringLiteral("fmDataBackup_InitForm")));
    EXPECT_EQ(w.txtDateE->text(), QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
    EXPECT_TRUE(w.txtDataBackupDir->text().isEmpty());
    EXPECT_FALSE(w.tabPage->isTabEnabled(2));
    EXPECT_FALSE(w.tabPage->isTabEnabled(3));
    // A click on the tab chooses nothing.
    QTabBar* bar = w.tabPage->findChild<QTabBar*>();
    ASSERT_TRUE(bar);
    w.show();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(3).center());
    EXPECT_EQ(w.tabPage->currentIndex(), 0);
    w.hide();
}

TEST_P(WindowTest, BaseDataFolderComesFromTheNewestAuditRowThenTheBackupParameter)
{
    settings::SaveSetting(QStringLiteral("ZEL"), QStringLiteral("ZEL"), QStringLiteral("BackUpDir"), QString());
    const QString old = dir.filePath(QStringLiteral("old"));
    const QString newest = dir.filePath(QStringLiteral("newest"));
    touch(newest + QStringLiteral("/DD20240101_S001.txt"));
    touch(newest + QStringLiteral("/MENUITEM.txt"));
    auditRow(old, QStringLiteral("2024/01/01 10:00:00"));
    auditRow(QStringLiteral("  ") + newest + QStringLiteral("  "), QStringLiteral("2024/03/01 10:00:00"));
    fmDataBackup& w = open();
    EXPECT_EQ(w.txtDataBackupDir->text(), newest);
    EXPECT_EQ(column(w.fgFile, 0), QStringList{"MENUITEM.txt"});
    // The picker lists the same folder with its DD files.
    services.rec.folderAnswers << newest;
    w.cmdSelectDir[4]->click();
    EXPECT_EQ(column(w.fgFile, 0), (QStringList{"DD20240101_S001.txt", "MENUITEM.txt"}));
    // A cancelled picker keeps the box and lists its folder again.
    w.fgFile->setTextMatrix(1, 1, QStringLiteral("stale"));
    w.cmdSelectDir[4]->click();
    EXPECT_EQ(w.txtDataBackupDir->text(), newest);
    EXPECT_EQ(column(w.fgFile, 1), (QStringList{"", ""}));

    // Without audit rows the parameter BakPath names the folder.
    cnn->Execute(QStringLiteral("DELETE FROM xxAPLOG"));
    const QString bak = dir.filePath(QStringLiteral("bak"));
    cnn->Execute(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('BakPath', ?)"), {bak});
    EXPECT_EQ(open().txtDataBackupDir->text(), bak + QLatin1Char('/'));
    EXPECT_TRUE(QFileInfo(bak).isDir());
    EXPECT_EQ(boxes(), 0) << boxTexts().join('\n').toStdString();
}

TEST_P(WindowTest, PickersFillTheirBoxesAndKeepTheirSettings)
{
    QDir().mkpath(onD(QStringLiteral("FTPDIR")));
    const QString ftp = dir.filePath(QStringLiteral("ftp"));
    const QString dest = dir.filePath(QStringLiteral("dest"));
    const QString sql = dir.filePath(QStringLiteral("Sql"));
    const QString dd = dir.filePath(QStringLiteral("dd"));
    for (const QString& f : {ftp, dest, sql})
        QDir().mkpath(f);
    touch(dd + QStringLiteral("/DD20240105_S001.txt"));
    touch(dd + QStringLiteral("/dd20240104_S001.TXT"));
    touch(dd + QStringLiteral("/MENUITEM.txt"));
    fmDataBackup& w = open();
    services.rec.folderAnswers << dest << ftp << sql << dd;
    w.cmdSelectDir[0]->click();
    w.cmdSelectDir[3]->click();
    w.cmdSelectDir[2]->click();
    w.cmdSelectDir[1]->click();
    ASSERT_EQ(services.rec.folderBrowses.size(), 4);
    EXPECT_EQ(services.rec.folderBrowses.at(0).title, QStringLiteral("選擇轉入檔案目錄"));
    EXPECT_EQ(services.rec.folderBrowses.at(0).owner, &w);
    // Index 0 fills the destination box beside it and keeps it under its own name.
    EXPECT_EQ(w.txtBackupDir->text(), dest);
    EXPECT_EQ(setting("txtDataBackupDir"), dest);
    EXPECT_EQ(setting("FTPRoot"), ftp);
    EXPECT_EQ(setting("BackUpDir"), sql);
    EXPECT_EQ(column(w.fgList, 0), (QStringList{"dd20240104_S001", "DD20240105_S001"}));
    // The restore folder's double-click lists every text file.
    services.rec.folderAnswers << dd;
    QTest::mouseDClick(w.txtRestoreDir, Qt::LeftButton);
    EXPECT_EQ(services.rec.folderBrowses.last().title, QStringLiteral("選擇資料庫還原目錄"));
    EXPECT_EQ(column(w.fgList, 0), (QStringList{"dd20240104_S001", "DD20240105_S001", "MENUITEM"}));

    // A reopening shows the chosen FTP root and backup path, the fixed destination again.
    fmDataBackup& again = open();
    EXPECT_EQ(again.txtFTPRoot->text(), ftp);
    EXPECT_EQ(again.txtPath->text(), sql);
    EXPECT_EQ(again.txtBackupDir->text(), QStringLiteral("D:\\FTPDir\\StoreDD"));

    // A typed path is kept as typed; a cancelled double-click browser empties it, and the next
    // opening then shows an empty path and makes no folder.
    again.txtPath->setText(QStringLiteral("D:\\Backup\\MixedCase"));
    bool cancel = false;
    again.txtPath_Validate(&cancel);
    EXPECT_FALSE(cancel);
    EXPECT_EQ(setting("BackUpDir"), QStringLiteral("D:\\Backup\\MixedCase"));
    QTest::mouseDClick(again.txtPath, Qt::LeftButton);
    EXPECT_EQ(services.rec.folderBrowses.last().title, QStringLiteral("選擇資料庫備份目錄"));
    EXPECT_TRUE(again.txtPath->text().isEmpty());
    EXPECT_EQ(setting("BackUpDir"), QString());
    EXPECT_TRUE(open().txtPath->text().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(onD(QStringLiteral("Backup"))));
    EXPECT_EQ(boxes(), 0) << boxTexts().join('\n').toStdString();
}

TEST_P(WindowTest, ExitHidesAndTheCloseBoxUnloads)
{
    QDir().mkpath(onD(QStringLiteral("FTPDIR")));
    fmDataBackup& w = open();
    w.show();
    w.cmdExit->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(fmDataBackup::isLoaded());
    w.show();
    w.close();
    EXPECT_FALSE(fmDataBackup::isLoaded());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_P(WindowTest, EnterInTheBoxesMovesOnAndIsSwallowed)
{
    QDir().mkpath(onD(QStringLiteral("FTPDIR")));
    fmDataBackup& w = open();
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.tabPage->setCurrTab(1);
    w.txtDateB->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(w.txtDateB->hasFocus());
    EXPECT_EQ(w.txtDateB->selectedText(), w.txtDateB->text());
    const QString before = w.txtDateB->text();
    QTest::keyClick(w.txtDateB, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(w.txtDateB->hasFocus());
    EXPECT_EQ(w.txtDateB->text(), before);
    w.hide();
}

TEST_P(WindowTest, DateBoxesTakeTheDayPickedInTheCalendar)
{
    QDir().mkpath(onD(QStringLiteral("FTPDIR")));
    fmDataBackup& w = open();
    frmFgDate& cal = frmFgDate::instance();
    whenModalShownOf("zel::frmFgDate", [&](QWidget*) { QTest::keyClick(cal.fgCal, Qt::Key_Return); });
    w.txtDateB->setText(QStringLiteral("typed"));
    QTest::mouseDClick(w.txtDateB, Qt::LeftButton);
    EXPECT_FALSE(cal.DATEPICKED.isEmpty());
    EXPECT_EQ(w.txtDateB->text(), cal.DATEPICKED);
    // Closed without a pick: the box keeps its text.
    whenModalShownOf("zel::frmFgDate", [&](QWidget*) { cal.cmdExit->click(); });
    w.txtDateE->setText(QStringLiteral("2024/02/03"));
    QTest::mouseDClick(w.txtDateE, Qt::LeftButton);
    EXPECT_EQ(w.txtDateE->text(), QStringLiteral("2024/02/03"));
    frmFgDate::unload();
}

INSTANTIATE_TEST_SUITE_P(Engines, WindowTest, ::testing::Values(DbEngine::SQLite), engineName);

} // namespace
