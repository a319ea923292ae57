// The menu upgrades of later releases and the parameter upgrade, on a headquarters database of
// this test's own: what each adds, what it leaves, and its log lines fresh and run again.
#include "ToolFixture.h"

#include <QLineEdit>
#include <QTabWidget>
#include <gtest/gtest.h>

using namespace zel;
using namespace zel::test;

namespace {

// Returns a single value, so the tests below fold whole tables into one text with string_agg or
// count(*). One comparison then covers the content, the number and, where ORDER BY is given, the
// order of the rows.
QString q(const QString& db, const QString& sql)
{
    return SiteDb::pgScalar(db, sql);
}

// The expected log texts are Chinese literals in UTF-8, and fromUtf8 decodes them whatever the
// locale. Each has the form "title|text", as box.logLines() gives them.
QStringList lines(std::initializer_list<const char*> l)
{
    QStringList out;
    for (const char* s : l)
        out << QString::fromUtf8(s);
    return out;
}

// The items, programs and rights lines of an upgrade that adds every row of its menu.
QStringList addedLines(const QStringList& items, const QString& itemsDoneAfter, const QStringList& progs)
{
    QStringList out;
    for (const QString& p : items) {
        // The OK line of the items can come before the last item. With itemsDoneAfter VIP203 it
        // stands between VIP203 and VIP204, and a name that is not in items gives no OK line at
        // all.
        out << QStringLiteral("新增選單項目|  新增項目") + p;
        if (p == itemsDoneAfter)
            out << QStringLiteral("新增選單項目|OK. ");
    }
    for (const QString& p : progs)
        out << QStringLiteral("新增作業程式|  新增程式") + p;
    out << QStringLiteral("新增作業程式|OK. ");
    // Rights lines come after the OK line of the programs and carry the program's ID in the title
    // column. They follow the order of progs, not that of items.
    for (const QString& p : progs)
        out << p + QStringLiteral("權限設定|  ADUQ權限:ADMIN");
    return out;
}

// Seven flags joined in the order R, A, D, U, Q, P, C. A null shows as "-" and an empty text as
// nothing, so "YYYYYY" means one flag is empty. Without coalesce a single null would make the
// whole text null, and string_agg would then drop that row unnoticed.
const QString kFlags =
    QStringLiteral("coalesce(RFlag,'-')||coalesce(AFlag,'-')||coalesce(DFlag,'-')||coalesce(UFlag,'-')"
                   "||coalesce(QFlag,'-')||coalesce(PFlag,'-')||coalesce(CFlag,'-')");

TEST(UpdatePordMenu, AddsTheProductionMenuOnceAndLogsEveryRow)
{
    ZEL_SITE_DB(site, DbEngine::PostgreSQL, 0);
    ToolSandbox box;
    const QString hq = site.hqName();
    fmZELUpdate& w = box.window();
    // Set directly and not through an option button, so that the upgrade works on this test's
    // database and not on one of the tool's own names.
    w.fvDBName = hq;
    w.cmdUpdatePordMenu_Click();
    // The same list serves for items and programs because this upgrade logs both in one order.
    // VKPO is the last item, so the OK line follows the whole list.
    const QStringList progs{QStringLiteral("VK0401"), QStringLiteral("VK0403"), QStringLiteral("VKPO")};
    QStringList expected = lines({"新增選單|成功連結ZEL資料庫", "更新系統選單|新增[預製生產管理]選單OK. "});
    expected << addedLines(progs, QStringLiteral("VKPO"), progs)
             << QStringLiteral("安裝作業OK|[預製生產管理]系統選單");
    EXPECT_EQ(box.logLines(), expected);
    EXPECT_EQ(q(hq, QStringLiteral("SELECT APID || MenuNo || Caption FROM qz_menu")),
              QStringLiteral("VK4預製生產管理"));
    // The log order is not the menu order: VKPO is logged last but takes item number 2, between
    // VK0401 and VK0403.
    EXPECT_EQ(q(hq, QStringLiteral(
                        "SELECT string_agg(ProgID || '=' || ItemNo, ',' ORDER BY ItemNo) FROM qz_menuitem "
                        "WHERE APID = 'VK' AND MenuNo = 4")),
              QStringLiteral("VK0401=1,VKPO=2,VK0403=3"));
    EXPECT_EQ(q(hq, QStringLiteral(
                        "SELECT string_agg(ProgID || '=' || ProgName || '=' || ProgType, ',' ORDER BY RNo) "
                        "FROM qz_prog")),
              QStringLiteral("VK0401=生產日報表=EXE,VK0403=生產資料輸入=EXE,VKPO=分店訂貨-生產=EXE"));
    // VKPO's right has CFlag empty, the others all seven.
    EXPECT_EQ(
        q(hq, QStringLiteral("SELECT string_agg(ProgID || '=' || GrpID || '=' || %1, ',' ORDER BY RNo) FROM "
                             "qz_right")
                  .arg(kFlags)),
        QStringLiteral("VK0401=ADMIN=YYYYYYY,VK0403=ADMIN=YYYYYYY,VKPO=ADMIN=YYYYYY"));
    // This upgrade closes the shared connection, goes to tab 3 and releases the busy state.
    // cmdUpdateMenu_Click, tested further down, leaves the connection open.
    EXPECT_FALSE(gCnn->isOpen());
    EXPECT_EQ(w.tabPage->currentIndex(), 3);
    EXPECT_FALSE(box.services.rec.busy);

    // Again: the caption written once more, no row added.
    const int before = box.logLines().size();
    w.cmdUpdatePordMenu_Click();
    EXPECT_EQ(box.logLines().mid(before),
              lines({"新增選單|成功連結ZEL資料庫", "更新系統選單|[預製生產管理]Update. ", "新增選單項目|OK. ",
                     "新增作業程式|OK. ", "安裝作業OK|[預製生產管理]系統選單"}));
    // One menu, three items, three programs and three rights, the same as after the first run. A
    // repeated insert would raise one of the four numbers.
    EXPECT_EQ(q(hq, QStringLiteral("SELECT (SELECT count(*) FROM qz_menu) || '/' || (SELECT count(*) FROM "
                                   "qz_menuitem) || '/' || (SELECT count(*) FROM qz_prog) || '/' || (SELECT "
                                   "count(*) FROM qz_right)")),
              QStringLiteral("1/3/3/3"));
    EXPECT_TRUE(box.services.rec.boxes.isEmpty());
}

TEST(UpdatePordMenu, CorrectsAnOlderMenu4AndCountsVK0401RowsAnywhere)
{
    ZEL_SITE_DB(site, DbEngine::PostgreSQL, 0);
    ToolSandbox box;
    const QString hq = site.hqName();
    SiteDb::pgExec(hq,
                   QStringLiteral("INSERT INTO qz_menu (APID, MenuNo, Caption) VALUES ('VK', 4, '舊名')"));
    // Menu 4 starts with two programs that stay under wrong numbers (VK0401 at 7, VK0403 at 8),
    // two that have to leave (VK0402, VK0411) and no VKPO. The VK0402 row on menu 5 shows whether
    // the removal keeps to menu 4.
    SiteDb::pgExec(hq,
                   QStringLiteral("INSERT INTO qz_menuitem (APID, MenuNo, ItemNo, ProgID) VALUES "
                                  "('VK', 4, 7, 'VK0401'), ('VK', 4, 2, 'VK0402'), ('VK', 4, 8, 'VK0403'), "
                                  "('VK', 4, 4, 'VK0411'), ('VK', 5, 1, 'VK0402')"));
    // Just the two leaving programs get program rows, so the three of the new menu are still added
    // and logged as new.
    SiteDb::pgExec(
        hq, QStringLiteral("INSERT INTO qz_prog (APID, ProgID) VALUES ('VK', 'VK0402'), ('VK', 'VK0411')"));
    // A right on VK0401 of another group and system keeps ADMIN's right from being added.
    SiteDb::pgExec(hq, QStringLiteral("INSERT INTO qz_right (GrpID, APID, ProgID, RFlag) VALUES ('X', 'ZEL', "
                                      "'VK0401', 'N')"));
    fmZELUpdate& w = box.window();
    w.fvDBName = hq;
    w.cmdUpdatePordMenu_Click();
    // Renumbering and removing items leave no log line; VKPO is the one item reported since it is
    // the one inserted. VK0401 gets a program line but no rights line, because of the right
    // entered above.
    EXPECT_EQ(box.logLines(),
              lines({"新增選單|成功連結ZEL資料庫", "更新系統選單|[預製生產管理]Update. ",
                     "新增選單項目|  新增項目VKPO", "新增選單項目|OK. ", "新增作業程式|  新增程式VK0401",
                     "新增作業程式|  新增程式VK0403", "新增作業程式|  新增程式VKPO", "新增作業程式|OK. ",
                     "VK0403權限設定|  ADUQ權限:ADMIN", "VKPO權限設定|  ADUQ權限:ADMIN",
                     "安裝作業OK|[預製生產管理]系統選單"}));
    EXPECT_EQ(q(hq, QStringLiteral("SELECT Caption FROM qz_menu")), QStringLiteral("預製生產管理"));
    // VK0401 went from 7 to 1 and VK0403 from 8 to 3, VKPO came in at 2, and VK0402 is left on
    // menu 5 alone.
    EXPECT_EQ(q(hq, QStringLiteral(
                        "SELECT string_agg(MenuNo || ':' || ProgID || '=' || ItemNo, ',' ORDER BY MenuNo, "
                        "ItemNo) FROM qz_menuitem")),
              QStringLiteral("4:VK0401=1,4:VKPO=2,4:VK0403=3,5:VK0402=1"));
    // The programs leaving menu 4 keep their program rows.
    EXPECT_EQ(q(hq, QStringLiteral("SELECT count(*) FROM qz_prog WHERE ProgID IN ('VK0402', 'VK0411')")),
              QStringLiteral("2"));
    // The count covers any group and system, so 1 means that the row of group X is still the sole
    // right on VK0401.
    EXPECT_EQ(q(hq, QStringLiteral("SELECT count(*) FROM qz_right WHERE ProgID = 'VK0401'")),
              QStringLiteral("1"));
}

TEST(UpdateVIPMenu, AddsTheCustomerMenuWithItsFixedItemsAndRights)
{
    ZEL_SITE_DB(site, DbEngine::PostgreSQL, 0);
    ToolSandbox box;
    const QString hq = site.hqName();
    // Rows of another system do not count on menu 7; a right of another group of VK does.
    SiteDb::pgExec(hq,
                   QStringLiteral("INSERT INTO qz_right (GrpID, APID, ProgID) VALUES ('X', 'ZEL', 'VIP101'), "
                                  "('OTHER', 'VK', 'VIP201')"));
    // A program row under system ZEL must not stand in for the one under VK: VIP202 is still
    // expected among the added programs below.
    SiteDb::pgExec(hq, QStringLiteral("INSERT INTO qz_prog (APID, ProgID) VALUES ('ZEL', 'VIP202')"));
    fmZELUpdate& w = box.window();
    w.fvDBName = hq;
    w.cmdUpdateVIPMenu_Click();
    // Items in the order they are logged. The OK line comes after VIP203, the sixth, and VIP204
    // and VIP205 follow it, so addedLines gets VIP203 as its marker.
    const QStringList items{QStringLiteral("VIP101"), QStringLiteral("VIP102"), QStringLiteral("VIP103"),
                            QStringLiteral("VIP201"), QStringLiteral("VIP202"), QStringLiteral("VIP203"),
                            QStringLiteral("VIP204"), QStringLiteral("VIP205")};
    // The same eight names as the items, but VIP103 comes last here. The program and rights lines
    // use this order.
    const QStringList progs{QStringLiteral("VIP101"), QStringLiteral("VIP102"), QStringLiteral("VIP201"),
                            QStringLiteral("VIP202"), QStringLiteral("VIP203"), QStringLiteral("VIP204"),
                            QStringLiteral("VIP205"), QStringLiteral("VIP103")};
    QStringList expected = lines({"新增選單|成功連結ZEL資料庫", "更新系統選單|新增[客戶資料管理]選單OK. "});
    expected << addedLines(items, QStringLiteral("VIP203"), progs)
             << QStringLiteral("安裝作業OK|[客戶資料管理]系統選單");
    // addedLines assumes a right for each program, but VIP201 already has one from group OTHER in
    // system VK. VIP101 keeps its line, since its earlier right belongs to system ZEL. On the
    // production menu above, a right of another system did count.
    expected.removeOne(QStringLiteral("VIP201權限設定|  ADUQ權限:ADMIN"));
    EXPECT_EQ(box.logLines(), expected);
    EXPECT_EQ(q(hq, QStringLiteral("SELECT Caption FROM qz_menu WHERE APID = 'VK' AND MenuNo = 7")),
              QStringLiteral("客戶資料管理"));
    // VIP103 shares item number 2 with VIP102.
    EXPECT_EQ(q(hq, QStringLiteral(
                        "SELECT string_agg(ProgID || '=' || ItemNo, ',' ORDER BY RNo) FROM qz_menuitem")),
              QStringLiteral("VIP101=1,VIP102=2,VIP103=2,VIP201=3,VIP202=4,VIP203=5,VIP204=6,VIP205=7"));
    // VIP102's right: all seven flags empty texts (a null would show as "-").
    EXPECT_EQ(
        q(hq, QStringLiteral("SELECT GrpID || ':' || %1 FROM qz_right WHERE ProgID = 'VIP102'").arg(kFlags)),
        QStringLiteral("ADMIN:"));
    // VIP201 is missing from the result because ADMIN got no right on it. VIP102 is left out since
    // its flags are empty and were checked above.
    EXPECT_EQ(q(hq, QStringLiteral(
                        "SELECT string_agg(ProgID || '=' || %1, ',' ORDER BY ProgID) FROM qz_right WHERE "
                        "GrpID = 'ADMIN' AND ProgID <> 'VIP102'")
                        .arg(kFlags)),
              QStringLiteral("VIP101=YYYYYYY,VIP103=YYYYYYY,VIP202=YYYYYYY,VIP203=YYYYYYY,VIP204=YYYYYYY,"
                             "VIP205=YYYYYYY"));
    EXPECT_EQ(q(hq, QStringLiteral("SELECT ProgName FROM qz_prog WHERE APID = 'VK' AND ProgID = 'VIP205'")),
              QStringLiteral("客戶報表-黑名單"));

    const int before = box.logLines().size();
    w.cmdUpdateVIPMenu_Click();
    // The second run reports no item, program or right. VIP201 stays without a right for ADMIN, as
    // the one of group OTHER still counts.
    EXPECT_EQ(box.logLines().mid(before),
              lines({"新增選單|成功連結ZEL資料庫", "更新系統選單|[客戶資料管理]Update. ", "新增選單項目|OK. ",
                     "新增作業程式|OK. ", "安裝作業OK|[客戶資料管理]系統選單"}));
}

TEST(UpdateMenu, InstallsTheTwoHeadquartersProgramsAndKeepsTheConnection)
{
    ZEL_SITE_DB(site, DbEngine::PostgreSQL, 0);
    ToolSandbox box;
    const QString hq = site.hqName();
    fmZELUpdate& w = box.window();
    w.fvDBName = hq;
    w.cmdUpdateMenu_Click();
    // Here each program is finished before the next begins: program row, menu item, right. The
    // other two menu upgrades go through all items, then all programs, then the rights, and write
    // OK lines between.
    EXPECT_EQ(box.logLines(), lines({"資料轉出|成功連結ZEL資料庫", "新增作業程式|  新增程式ZEL0505",
                                     "新增選單項目|  新增項目ZEL0505", "ZEL0505權限設定|  ADUQ權限:ADMIN",
                                     "新增作業程式|  新增程式ZEL_UCARD", "新增選單項目|  新增項目ZEL_UCARD",
                                     "ZEL_UCARD權限設定|  ADUQ權限:ADMIN", "系統建置|更新作業選單"}));
    EXPECT_EQ(
        q(hq, QStringLiteral("SELECT string_agg(ProgID || '@' || MenuNo || '.' || ItemNo, ',' ORDER BY RNo) "
                             "FROM qz_menuitem")),
        QStringLiteral("ZEL0505@2.1,ZEL_UCARD@90.1"));
    // Items are added without a menu row of their own; this upgrade does not create menus 2 and
    // 90.
    EXPECT_EQ(q(hq, QStringLiteral("SELECT count(*) FROM qz_menu")), QStringLiteral("0"));
    EXPECT_TRUE(gCnn->isOpen());
}

TEST(MenuUpgrades, WithoutAServerAddressOnlyTheExitStepsRun)
{
    ToolSandbox box;
    fmZELUpdate& w = box.window();
    // An empty address stops each upgrade before it connects, so no site database is needed here.
    w.txtServerIP->clear();
    w.cmdUpdateMenu_Click();
    // This upgrade does not change the tab, while the VIP and production upgrades go to tab 3 even
    // when they did nothing.
    EXPECT_EQ(w.tabPage->currentIndex(), 0);
    w.cmdUpdateVIPMenu_Click();
    EXPECT_EQ(w.tabPage->currentIndex(), 3);
    EXPECT_EQ(box.services.rec.pointerResets, 1);
    // Back to the first tab, or the check after the next click would pass on the tab the VIP
    // upgrade had chosen.
    w.tabPage->setCurrentIndex(0);
    w.cmdUpdatePordMenu_Click();
    EXPECT_EQ(w.tabPage->currentIndex(), 3);
    w.cmdUpdxxPARAM_Click();
    // The parameter upgrade must leave the window usable on this early way out too.
    EXPECT_TRUE(w.isEnabled());
    EXPECT_TRUE(box.logLines().isEmpty());
    EXPECT_TRUE(box.services.rec.boxes.isEmpty());
}

TEST(UpdxxPARAM, AddsTheMissingParametersAndLeavesEveryRowThatIsThere)
{
    ZEL_SITE_DB(site, DbEngine::PostgreSQL, 0);
    ToolSandbox box;
    const QString hq = site.hqName();
    // Starts from an empty table, so that all eight parameters count as missing.
    SiteDb::pgExec(hq, QStringLiteral("DELETE FROM xxparam"));
    // The two help desk settings are saved before the click because the upgrade takes them over as
    // the values of the HelpDeskPName and HelpDeskTEL rows.
    SaveToolSetting(QStringLiteral("HelpDeskPName"), QStringLiteral("王小明"));
    SaveToolSetting(QStringLiteral("HelpDeskTEL"), QStringLiteral("02-2345-6789"));
    fmZELUpdate& w = box.window();
    w.fvDBName = hq;
    // concat_ws leaves out nulls together with their separator. The closing "|" of "Bulletin.txt|"
    // therefore shows that Remark is an empty text; a null would end the row at "Bulletin.txt".
    const QString rows =
        QStringLiteral("SELECT string_agg(concat_ws('|', ParamID, ParamName, ParamValue, Remark), "
                       "E'\\n' ORDER BY RNo) FROM xxparam");
    w.cmdUpdxxPARAM_Click();
    EXPECT_EQ(q(hq, rows),
              QStringLiteral("BulletinFile|系統佈告欄檔案名稱|Bulletin.txt|\n"
                             "BulletinPath|系統佈告欄檔案路徑|..\\DAT|\n"
                             "BulletinTimer|系統佈告欄更新間隔|0|每隔多少分鐘更新佈告欄(0:不更新)\n"
                             "HelpDeskPName|系統服務聯絡人員|王小明|\n"
                             "HelpDeskTEL|系統服務聯絡電話|02-2345-6789|\n"
                             "QZMENUUpdatePath|主選單程式更新路徑||\n"
                             "LogoFile|系統識別圖檔名稱|CustLogo.ico|本檔案必需放置於DAT目錄下\n"
                             "MenuFontSize|系統選單字型大小|14|有效值: 9/10/11/12/14"));
    // The connection is the one step logged. The result is shown in elaMsg instead.
    EXPECT_EQ(box.logLines(), lines({"資料轉入|成功連結ZEL資料庫"}));
    EXPECT_EQ(w.elaMsg->Caption(), QStringLiteral("主選單參數檔更新完成"));
    EXPECT_TRUE(w.isEnabled());
    // Snapshot of the whole table in RNo order, so the second run may neither add a row nor change
    // a value.
    const QString all = q(hq, rows);
    w.cmdUpdxxPARAM_Click();
    EXPECT_EQ(q(hq, rows), all);

    // A value of the site stays, and a key in other case is the same key for ZEL: no second row.
    SiteDb::pgExec(hq, QStringLiteral("DELETE FROM xxparam"));
    // Two of the eight keys are there beforehand, one with a value of its own and one in lower
    // case with an empty value.
    SiteDb::pgExec(hq,
                   QStringLiteral("INSERT INTO xxparam (ParamID, ParamValue) VALUES ('MenuFontSize', '12'), "
                                  "('bulletinpath', '')"));
    w.cmdUpdxxPARAM_Click();
    // Two rows kept and six added. Had bulletinpath been taken for a different key than
    // BulletinPath, there would be nine.
    EXPECT_EQ(q(hq, QStringLiteral("SELECT count(*) FROM xxparam")), QStringLiteral("8"));
    // An empty value counts as present and is not replaced by the default path. The coalesce makes
    // a null visible, which would otherwise drop out of string_agg.
    EXPECT_EQ(
        q(hq, QStringLiteral("SELECT string_agg(ParamID || '=' || coalesce(ParamValue, 'null'), ',') FROM "
                             "xxparam WHERE upper(ParamID) IN ('MENUFONTSIZE', 'BULLETINPATH')")),
        QStringLiteral("MenuFontSize=12,bulletinpath="));
    EXPECT_TRUE(box.services.rec.boxes.isEmpty());
}

} // namespace
