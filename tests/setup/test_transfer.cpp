// The old-version menu transfer: the predecessor's registry (an SQLite file at the mapped
// D:\Kavlin\exe\kavlin.mdb) exported as a menu file and loaded into a headquarters database, and
// menu files that try to break out of their values.
#include "ToolFixture.h"

#include "support/FileBytes.h"

#include "platform/AdoConnection.h"
#include "platform/AnsiCodec.h"
#include "support/ModalHelper.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QTabWidget>
#include <gtest/gtest.h>

using namespace zel;
using namespace zel::test;

namespace {

// Reads the headquarters database by name. The checks therefore work after the window has closed
// its own connection, too.
QString q(const QString& db, const QString& sql)
{
    return SiteDb::pgScalar(db, sql);
}

// The predecessor database with the framework tables, filled by the statements given.
QString makePredecessor(ToolSandbox& box, const QStringList& statements)
{
    // The tool knows the file by its D: path; the sandbox maps that drive to a folder of its own.
    const QString file = box.dDrive(QStringLiteral("Kavlin/exe/kavlin.mdb"));
    QDir().mkpath(QFileInfo(file).path());
    // The tables come from the SQLite framework script before the statements are run, so a caller
    // can give rows or, as the failing export does, drop a table again.
    SiteDb::applySqliteScript(file, SiteDb::scriptDir() + QStringLiteral("/sqliteZEL.sql"));
    Connection c;
    // The text names the Jet provider as the tool's own does, and Connection opens the SQLite file
    // behind it.
    c.setConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + file);
    c.Open();
    for (const QString& s : statements)
        c.Execute(s);
    // Closed before the tool opens the same file.
    c.Close();
    return file;
}

// Five of the six tables get rows; QZ_MENUITEM stays empty on purpose. The values include a quote,
// blanks around a text, a NULL and a date, each of which is written in its own way.
const QStringList kPredecessorRows = {
    // Inserted out of RNo order; the export follows RNo.
    QStringLiteral("INSERT INTO QZ_GRP (RNo, GrpID, GrpName, Remark) VALUES (2, 'ADMIN', '管理者', NULL)"),
    QStringLiteral(
        "INSERT INTO QZ_GRP (RNo, GrpID, GrpName, Remark) VALUES (1, 'OPS', 'O''Neil 店長', ' x ')"),
    QStringLiteral("INSERT INTO QZ_MENU (APID, MenuNo, Caption) VALUES ('VK', 4, '生產')"),
    QStringLiteral(
        "INSERT INTO QZ_PROG (APID, ProgID, ProgName, ProgType) VALUES ('VK', 'VK0401', '生產日報表', "
        "'EXE')"),
    QStringLiteral(
        "INSERT INTO QZ_RIGHT (GrpID, APID, ProgID, RFlag, AFlag, DFlag, UFlag, QFlag, PFlag, CFlag) "
        "VALUES ('ADMIN', 'VK', 'VK0401', 'Y', 'Y', 'Y', 'Y', 'Y', 'Y', 'N')"),
    QStringLiteral("INSERT INTO QZ_USER (GrpID, UserID, UserName, UserPwd, LoginWS, PwdUpdDate) VALUES "
                   "('ADMIN', 'admin', '管理員', 'EnC#1', 'WS1', '2024/03/05 08:09:10')"),
};

// The menu file of those rows: no section for the empty QZ_MENUITEM.
const char* const kExpectedMenuFile =
    "TABLECSV_QZ_Grp\r\n"
    "GrpID,GrpName,Remark\r\n"
    "'OPS','O''Neil 店長','x'\r\n"
    "'ADMIN','管理者',''\r\n"
    "TABLECSV_QZ_Menu\r\n"
    "APID,MenuNo,Caption,Remark\r\n"
    "'VK',4,'生產',''\r\n"
    "TABLECSV_QZ_PROG\r\n"
    "APID,ProgID,ProgName,ProgType,Remark\r\n"
    "'VK','VK0401','生產日報表','EXE',''\r\n"
    "TABLECSV_QZ_RIGHT\r\n"
    "GrpID,APID,ProgID,RFlag,AFlag,DFlag,UFlag,QFlag,PFlag,CFlag,Remark\r\n"
    "'ADMIN','VK','VK0401','Y','Y','Y','Y','Y','Y','N',''\r\n"
    "TABLECSV_QZ_USER\r\n"
    "GrpID,UserID,UserName,UserPwd,LoginWS,PwdUpdDate,FreezeDate,Remark\r\n"
    "'ADMIN','admin','管理員','EnC#1','WS1','2024/03/05 08:09:10',NULL,''\r\n";

// Files only, hidden ones included: a leftover working file would show, while the folder of the
// predecessor does not.
QStringList folderFiles(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden);
}

TEST(GetMenuData, ExportsTheRegistryInRNoOrderAsAnOwnerOnlyAnsiFile)
{
    ToolSandbox box;
    ModalAnswerer answer;
    makePredecessor(box, kPredecessorRows);
    fmZELUpdate& w = box.window();
    // A root folder: the name joins without a second separator.
    box.services.rec.folderAnswers << QStringLiteral("D:\\");
    w.cmdGetMenuData_Click();
    const QString out = box.dDrive(QStringLiteral("ZELMenu.txt"));
    bool ok = false;
    // ok tells whether the whole text could be written in the ANSI code page. If it could not, the
    // bytes compared below would not stand for the expected text.
    const QByteArray expected = ansi::encode(QString::fromUtf8(kExpectedMenuFile), &ok);
    ASSERT_TRUE(ok);
    // OPS, with RNo 1, comes before ADMIN although it was inserted later. The quote is doubled
    // again, ' x ' is trimmed, and a NULL Remark is written as ''.
    EXPECT_EQ(fileBytes(out), expected);
    // value(0) gives an empty entry when no folder was asked for, so the check fails without an
    // index error.
    EXPECT_EQ(box.services.rec.folderBrowses.value(0).title, QStringLiteral("選擇轉出目錄"));
    const QFile::Permissions others =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    EXPECT_EQ(QFileInfo(out).permissions() & others, QFile::Permissions());
    EXPECT_EQ(folderFiles(box.dDrive(QString())), QStringList{QStringLiteral("ZELMenu.txt")});
    // The notice and the log name the file as the operator knows it, by its D: path, and not by
    // the sandbox's.
    EXPECT_EQ(answer.notices, QStringList{QStringLiteral("成功轉出Kavlin主選單資料(D:\\ZELMenu.txt)")});
    EXPECT_EQ(box.logLines(),
              (QStringList{QStringLiteral("資料轉出|成功連結Kavlin資料庫"),
                           QStringLiteral("資料轉出|成功轉出Kavlin主選單資料(D:\\ZELMenu.txt)")}));
    EXPECT_TRUE(box.services.rec.boxes.isEmpty());
    // A folder of this system as the browser gives it joins with "/".
    const QString native = box.dDrive(QStringLiteral("Old"));
    QDir().mkpath(native);
    box.services.rec.folderAnswers << native;
    w.cmdGetMenuData_Click();
    EXPECT_EQ(answer.notices.last(),
              QStringLiteral("成功轉出Kavlin主選單資料(") + native + QStringLiteral("/ZELMenu.txt)"));
    EXPECT_EQ(fileBytes(native + QStringLiteral("/ZELMenu.txt")), expected);
    // The predecessor's connection text, with the database account password.
    SaveDBAccountPwd(QStringLiteral("s3cret"));
    EXPECT_EQ(KavlinConnString(),
              QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=D:\\Kavlin\\exe\\"
                             "kavlin.mdb;Jet OLEDB:Database Password=s3cret"));
}

TEST(GetMenuData, RefusalsAndAFailedExportLeaveNoMenuFile)
{
    ToolSandbox box;
    ModalAnswerer answer;
    fmZELUpdate& w = box.window();
    // A cancelled browse, then a folder without the predecessor database.
    w.cmdGetMenuData_Click();
    EXPECT_EQ(w.elaMsg->Caption(), QStringLiteral("選擇的目錄不存在"));
    const QString folder = box.dDrive(QStringLiteral("Old"));
    QDir().mkpath(folder);
    // The folder exists this time, which brings the check for the predecessor's file into play.
    box.services.rec.folderAnswers << QStringLiteral("D:\\Old");
    w.cmdGetMenuData_Click();
    EXPECT_EQ(answer.notices, QStringList{QStringLiteral("找不到D:\\Kavlin\\exe\\kavlin.mdb")});
    // Both refusals come before any connection, so neither leaves a line.
    EXPECT_TRUE(box.logLines().isEmpty());

    // The sixth table is missing: the five sections written before it never become a menu
    // file, and the older file of the folder is gone.
    makePredecessor(box, kPredecessorRows + QStringList{QStringLiteral("DROP TABLE QZ_USER")});
    writeAnsiText(QDir(folder).filePath(QStringLiteral("ZELMenu.txt")), QStringLiteral("old\r\n"));
    box.services.rec.folderAnswers << QStringLiteral("D:\\Old");
    w.cmdGetMenuData_Click();
    // Asserted, because the next line reads the first box.
    ASSERT_EQ(box.services.rec.boxes.size(), 1);
    EXPECT_TRUE(box.services.rec.boxes[0].text.contains(QStringLiteral("fmZELUpdate_cmdGetMenuData_Click")));
    // Neither the older file nor a half-written one is left, under any name.
    EXPECT_EQ(folderFiles(folder), QStringList());
}

TEST(LoadMenuFile, AnExportReplacesTheRegistryTablesItHolds)
{
    ZEL_SITE_DB(site, DbEngine::PostgreSQL, 0);
    ToolSandbox box;
    ModalAnswerer answer;
    const QString hq = site.hqName();
    // The OLD rows in two tables must go, since the file has a section for each. The menu item
    // must stay, since its table was empty in the predecessor and has no section.
    SiteDb::pgExec(hq, QStringLiteral("INSERT INTO qz_grp (GrpID) VALUES ('OLD')"));
    SiteDb::pgExec(hq, QStringLiteral("INSERT INTO qz_user (GrpID, UserID) VALUES ('OLD', 'gone')"));
    SiteDb::pgExec(hq, QStringLiteral("INSERT INTO qz_menuitem (APID, MenuNo, ItemNo, ProgID) VALUES "
                                      "('ZEL', 1, 1, 'KEEP')"));
    makePredecessor(box, kPredecessorRows);
    fmZELUpdate& w = box.window();
    box.services.rec.folderAnswers << QStringLiteral("D:\\");
    w.cmdGetMenuData_Click();
    const QString file = box.dDrive(QStringLiteral("ZELMenu.txt"));
    // Stops here if the export failed; the rest would only report that there is no file to load.
    ASSERT_TRUE(QFile::exists(file));

    w.fvDBName = hq;
    // Set up before the click, because the modal dialog holds the click until it is answered. The
    // path is captured by value, as the handler runs later, from inside the dialog.
    whenModalShown([file](QWidget* d) {
        if (auto* fd = qobject_cast<QFileDialog*>(d))
            chooseFile(fd, file);
    });
    w.cmdLoadMenu_Click();
    EXPECT_TRUE(box.services.rec.boxes.isEmpty())
        << (box.services.rec.boxes.isEmpty() ? "" : box.services.rec.boxes[0].text.toStdString());
    // The first two lines are the export's.
    EXPECT_EQ(box.logLines().mid(2), (QStringList{QStringLiteral("資料轉入|成功連結ZEL資料庫"),
                                                  QStringLiteral("資料轉入|成功載入主選單資料")}));
    EXPECT_EQ(w.elaMsg->Caption(), QStringLiteral("成功載入主選單資料"));
    // The load closes the shared connection behind it, so the checks read the database by their
    // own way.
    EXPECT_FALSE(gCnn->isOpen());
    // New RNo values follow the order of the file, so OPS is still first. ADMIN's entry ends in
    // "/" because its Remark is an empty string; with NULL the whole entry would be NULL and
    // string_agg would leave it out.
    EXPECT_EQ(
        q(hq, QStringLiteral("SELECT string_agg(GrpID || '/' || GrpName || '/' || Remark, ',' ORDER BY RNo) "
                             "FROM qz_grp")),
        QStringLiteral("OPS/O'Neil 店長/x,ADMIN/管理者/"));
    EXPECT_EQ(q(hq, QStringLiteral("SELECT APID || MenuNo || Caption FROM qz_menu")),
              QStringLiteral("VK4生產"));
    EXPECT_EQ(q(hq, QStringLiteral("SELECT RFlag||AFlag||DFlag||UFlag||QFlag||PFlag||CFlag FROM qz_right")),
              QStringLiteral("YYYYYYN"));
    // concat_ws would pass over a NULL without a trace. The coalesce makes the bare NULL of the
    // file visible as "null".
    EXPECT_EQ(
        q(hq, QStringLiteral("SELECT concat_ws('|', UserID, UserPwd, PwdUpdDate, coalesce(FreezeDate::text, "
                             "'null')) FROM qz_user")),
        QStringLiteral("admin|EnC#1|2024-03-05 08:09:10|null"));
    // No section, no change.
    EXPECT_EQ(q(hq, QStringLiteral("SELECT string_agg(ProgID, ',') FROM qz_menuitem")),
              QStringLiteral("KEEP"));

    // A file that fails: the notice, and the tables as the export left them.
    const QString bad = box.tmp(QStringLiteral("bad.txt"));
    // The QZ_GRP section is good; the QZ_USER line has two values for one column.
    writeAnsiText(
        bad, QStringLiteral("TABLECSV_QZ_GRP\r\nGrpID\r\n'A'\r\nTABLECSV_QZ_USER\r\nUserID\r\n'a',1\r\n"));
    whenModalShown([bad](QWidget* d) {
        if (auto* fd = qobject_cast<QFileDialog*>(d))
            chooseFile(fd, bad);
    });
    w.cmdLoadMenu_Click();
    EXPECT_EQ(answer.notices.last(), QStringLiteral("載入主選單資料失敗"));
    EXPECT_EQ(box.logLines().last(), QStringLiteral("資料轉入|載入主選單資料失敗"));
    // Still the two groups of the export. The good first section was undone with the bad one, or
    // its single row would be counted here.
    EXPECT_EQ(q(hq, QStringLiteral("SELECT count(*) FROM qz_grp")), QStringLiteral("2"));

    // A cancelled file dialog: the status panel only.
    const int lines = box.logLines().size();
    // Each dialog needs a handler of its own; this one cancels.
    whenModalShown([](QWidget* d) {
        if (auto* fd = qobject_cast<QFileDialog*>(d))
            fd->reject();
    });
    w.cmdLoadMenu_Click();
    EXPECT_EQ(w.elaMsg->Caption(), QStringLiteral("指定的檔案不存在..."));
    EXPECT_EQ(box.logLines().size(), lines);
}

// Calls the loader directly on an open connection, without the button and its dialog, so that the
// report of each text can be read by itself.
TEST(LoadMenuFile, ABreakingLineLeavesEveryTableAsItWasAndRunsNothing)
{
    ZEL_SITE_DB(site, DbEngine::PostgreSQL, 0);
    ToolSandbox box;
    const QString hq = site.hqName();
    SiteDb::pgExec(hq, QStringLiteral("INSERT INTO qz_grp (GrpID) VALUES ('G1')"));
    SiteDb::pgExec(hq, QStringLiteral("INSERT INTO qz_user (GrpID, UserID) VALUES ('G1', 'u1')"));
    fmZELUpdate& w = box.window();
    w.fvDBName = hq;
    // LoadMenu works on the shared connection, which must be open first; without it, the cases
    // would fail for the wrong reason.
    ASSERT_TRUE(w.ConnectServer(QStringLiteral("test")));
    const struct
    {
        const char* text;
        const char* line; // the line the report names
    } cases[] = {
        // A marker that carries a statement.
        {"TABLECSV_QZ_GRP\r\nGrpID\r\n'A'\r\nTABLECSV_QZ_USER;DROP TABLE STORE\r\nGrpID\r\n'A'\r\n",
         "Line 4"},
        // A value that closes its literal and goes on.
        {"TABLECSV_QZ_USER\r\nGrpID,UserID\r\n'A','x'); DROP TABLE store; --'\r\n", "Line 3"},
        // A column line that is no list of the table's columns.
        {"TABLECSV_QZ_USER\r\nGrpID) SELECT 1; --\r\n'A'\r\n", "Line 2"},
        // More values than columns.
        {"TABLECSV_QZ_GRP\r\nGrpID\r\n'A','B'\r\n", "Line 3"},
        // A section without value lines: the next marker is taken as its first value line.
        {"TABLECSV_QZ_GRP\r\nGrpID\r\n'A'\r\nTABLECSV_QZ_USER\r\nUserID\r\nTABLECSV_QZ_MENU\r\nAPID\r\n'X'"
         "\r\n",
         "Line 6"},
    };
    const QString file = box.tmp(QStringLiteral("menu.txt"));
    for (const auto& c : cases) {
        writeAnsiText(file, QString::fromUtf8(c.text));
        // The boxes pile up over the cases, so each one is measured against the count before it.
        const int boxes = box.services.rec.boxes.size();
        EXPECT_FALSE(w.LoadMenu(file, gCnn)) << c.text;
        ASSERT_EQ(box.services.rec.boxes.size(), boxes + 1) << c.text;
        const QString report = box.services.rec.boxes.last().text;
        // The report names the routine and the line, which is what leads the operator to the fault
        // in the file.
        EXPECT_TRUE(report.contains(QStringLiteral("fmZELUpdate_LoadMenu"))) << c.text;
        EXPECT_TRUE(report.contains(QLatin1String(c.line))) << c.text << "\n" << report.toStdString();
        // Two of the texts begin with a good QZ_GRP section that would replace G1 by A. G1 alone
        // means that the section was undone when a later one failed.
        EXPECT_EQ(q(hq, QStringLiteral("SELECT string_agg(GrpID, ',') FROM qz_grp")), QStringLiteral("G1"))
            << c.text;
        EXPECT_EQ(q(hq, QStringLiteral("SELECT string_agg(UserID, ',') FROM qz_user")), QStringLiteral("u1"))
            << c.text;
        EXPECT_EQ(q(hq, QStringLiteral("SELECT count(*) FROM qz_menu")), QStringLiteral("0")) << c.text;
        // The first two texts carry a DROP of this table, one in a marker and one after a closed
        // literal. The table is still there after each case.
        EXPECT_EQ(q(hq, QStringLiteral("SELECT to_regclass('store') IS NOT NULL")), QStringLiteral("t"))
            << c.text;
    }
}

} // namespace
