/*
 * Seeds a database, through a connection the caller already holds, with one linked set of systems,
 * menus, menu items, programs and group rights. An APID ties menus, items and programs to a
 * system, while a ProgID leads from a menu item to its program and from a right to that program.
 * The rows differ in letter case, in null or empty columns and in links that do not match, so
 * changing one row can change which case a dependent test meets.
 */
#pragma once
// A small registry of systems, menus, programs and rights for the main-window tests.
#include "shell/ShellFixture.h"

namespace zel::test {

// It only inserts and clears nothing first, so call it once, on a database that has the five
// registry tables and none of these rows.
inline void seedMenuRegistry(Connection& c)
{
    // Odd rows to keep: ZEL's items go in as 2, 1, 3, 4, so insertion order is not ItemNo order;
    // item Z03 sits in a ZEL menu but its program is registered under POS; INV menu 2 has a null
    // Remark and I02 a null ProgType; I02 has no right in either group. RFlag occurs as 'Y', 'y',
    // 'N', 'n' and ''. A doubled backslash is one in the SQL, so only the POS program path ends in
    // a backslash.
    const char* rows[] = {
        "INSERT INTO QZ_APSYS (APID, APName, ADOCntStr, DBPWD, ServerPath, ClientPath, ClientEXEPath) VALUES "
        "('ZEL', '總部系統', 'cntZEL', 'pwZEL', '', '', 'D:\\ZEL\\EXE')",
        "INSERT INTO QZ_APSYS (APID, APName, ADOCntStr, DBPWD, ServerPath, ClientPath, ClientEXEPath) VALUES "
        "('POS', '門市系統', 'DSN=[DBNAME];UID=x', 'pwPOS', 'Q:\\NOSUCH', 'D:\\POS', 'D:\\POS\\EXE\\')",
        "INSERT INTO QZ_APSYS (APID, APName, ADOCntStr, DBPWD, ServerPath, ClientPath, ClientEXEPath) VALUES "
        "('INV', '庫存系統', 'inv=[dbname]', 'pwINV', '', '', 'D:\\INV')",
        "INSERT INTO QZ_APSYS (APID, APName, ADOCntStr, ClientEXEPath) VALUES ('PHPX', '網頁', 'php', 'PHP')",
        "INSERT INTO QZ_APSYS (APID, APName, ADOCntStr) VALUES ('NUL', '未設定', 'nul')",
        "INSERT INTO QZ_MENU (APID, MenuNo, Caption, Remark) VALUES ('ZEL', 1, '基本資料', '')",
        "INSERT INTO QZ_MENU (APID, MenuNo, Caption, Remark) VALUES ('ZEL', 2, '隱藏', 'PHP')",
        "INSERT INTO QZ_MENU (APID, MenuNo, Caption, Remark) VALUES ('POS', 1, '前台', '')",
        "INSERT INTO QZ_MENU (APID, MenuNo, Caption, Remark) VALUES ('INV', 1, '庫存作業', '')",
        "INSERT INTO QZ_MENU (APID, MenuNo, Caption) VALUES ('INV', 2, '無備註')",
        "INSERT INTO QZ_MENUITEM (APID, MenuNo, ItemNo, ProgID) VALUES ('ZEL', 1, 2, 'Z02')",
        "INSERT INTO QZ_MENUITEM (APID, MenuNo, ItemNo, ProgID) VALUES ('ZEL', 1, 1, 'Z01')",
        "INSERT INTO QZ_MENUITEM (APID, MenuNo, ItemNo, ProgID) VALUES ('ZEL', 1, 3, 'Z03')",
        "INSERT INTO QZ_MENUITEM (APID, MenuNo, ItemNo, ProgID) VALUES ('ZEL', 1, 4, 'Z04')",
        "INSERT INTO QZ_MENUITEM (APID, MenuNo, ItemNo, ProgID) VALUES ('ZEL', 2, 1, 'Z05')",
        "INSERT INTO QZ_MENUITEM (APID, MenuNo, ItemNo, ProgID) VALUES ('POS', 1, 1, 'P01')",
        "INSERT INTO QZ_MENUITEM (APID, MenuNo, ItemNo, ProgID) VALUES ('POS', 1, 2, 'P02')",
        "INSERT INTO QZ_MENUITEM (APID, MenuNo, ItemNo, ProgID) VALUES ('INV', 1, 1, 'I01')",
        "INSERT INTO QZ_MENUITEM (APID, MenuNo, ItemNo, ProgID) VALUES ('INV', 2, 1, 'I02')",
        "INSERT INTO QZ_PROG (APID, ProgID, ProgName, ProgType) VALUES ('ZEL', 'Z01', '員工資料', 'EXE')",
        "INSERT INTO QZ_PROG (APID, ProgID, ProgName, ProgType) VALUES ('ZEL', 'Z02', '說明文件', 'WIN')",
        "INSERT INTO QZ_PROG (APID, ProgID, ProgName, ProgType) VALUES ('POS', 'Z03', '別系統的', 'EXE')",
        "INSERT INTO QZ_PROG (APID, ProgID, ProgName, ProgType) VALUES ('ZEL', 'Z04', '網頁作業', 'PHP')",
        "INSERT INTO QZ_PROG (APID, ProgID, ProgName, ProgType) VALUES ('ZEL', 'Z05', '隱藏作業', 'EXE')",
        "INSERT INTO QZ_PROG (APID, ProgID, ProgName, ProgType) VALUES ('POS', 'P01', '收銀', 'exe')",
        "INSERT INTO QZ_PROG (APID, ProgID, ProgName, ProgType) VALUES ('POS', 'P02', '批次', 'bat')",
        "INSERT INTO QZ_PROG (APID, ProgID, ProgName, ProgType) VALUES ('INV', 'I01', '盤點', 'EXE')",
        "INSERT INTO QZ_PROG (APID, ProgID, ProgName) VALUES ('INV', 'I02', '無類別')",
        "INSERT INTO QZ_RIGHT (GrpID, ProgID, RFlag) VALUES ('A', 'Z01', 'Y')",
        "INSERT INTO QZ_RIGHT (GrpID, ProgID, RFlag) VALUES ('A', 'Z02', 'n')",
        "INSERT INTO QZ_RIGHT (GrpID, ProgID, RFlag) VALUES ('A', 'Z03', 'Y')",
        "INSERT INTO QZ_RIGHT (GrpID, ProgID, RFlag) VALUES ('A', 'Z04', 'Y')",
        "INSERT INTO QZ_RIGHT (GrpID, ProgID, RFlag) VALUES ('A', 'P01', 'y')",
        "INSERT INTO QZ_RIGHT (GrpID, ProgID, RFlag) VALUES ('A', 'P02', '')",
        "INSERT INTO QZ_RIGHT (GrpID, ProgID, RFlag) VALUES ('B', 'Z05', 'Y')",
        "INSERT INTO QZ_RIGHT (GrpID, ProgID, RFlag) VALUES ('B', 'I01', 'N')",
    };
    // One statement per array entry, run in array order. Long statements are split into adjacent
    // literals, so the comma must stand only after the last piece.
    for (const char* sql : rows)
        c.Execute(QString::fromUtf8(sql));
}

} // namespace zel::test
