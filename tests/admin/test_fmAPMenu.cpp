// The menu registry window on both engines, driven as a person would: systems, menus and items
// added, edited in their cells, renumbered and deleted, the page guards, the keys of the grids
// and a system's database password.
#include "AdminSite.h"

#include "admin/fmAPMenu.h"
#include "foundation/basBase.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>

using namespace zel;
using namespace zel::test;

namespace {

class APMenuTest : public AdminSite
{
protected:
    void SetUp() override
    {
        AdminSite::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (
            const char* sql : {
                "INSERT INTO QZ_APSYS (APID, APName, DBServer, DBName, ADOCntStr, DBPWD, ServerPath, "
                "ClientPath, "
                "ClientEXEPath, Remark) VALUES ('ZEL', '總部系統', 'SRV1', 'ZELDB', 'cnt', 'pw0', '', "
                "'D:\\ZEL', "
                "'D:\\ZEL\\EXE', 'rem')",
                "INSERT INTO QZ_APSYS (APID, APName) VALUES ('POS', '門市系統')",
                "INSERT INTO QZ_MENU (APID, MenuNo, Caption, Remark) VALUES ('ZEL', 1, '基本資料', '')",
                "INSERT INTO QZ_MENU (APID, MenuNo, Caption, Remark) VALUES ('ZEL', 2, '報表', '')",
                "INSERT INTO QZ_MENU (APID, MenuNo, Caption, Remark) VALUES ('POS', 1, '前台', '')",
                // The number that the next new menu would take.
                "INSERT INTO QZ_MENU (APID, MenuNo, Caption, Remark) VALUES ('ZEL', 105, '舊選單', '')",
                "INSERT INTO QZ_MENUITEM (APID, MenuNo, ItemNo, ProgID, Remark) VALUES ('ZEL', 1, 1, 'Z01', "
                "'keep')",
                "INSERT INTO QZ_MENUITEM (APID, MenuNo, ItemNo, ProgID, Remark) VALUES ('ZEL', 1, 2, 'Z02', "
                "'')",
                "INSERT INTO QZ_MENUITEM (APID, MenuNo, ItemNo, ProgID, Remark) VALUES ('ZEL', 2, 1, 'Z03', "
                "'')",
                "INSERT INTO QZ_MENUITEM (APID, MenuNo, ItemNo, ProgID, Remark) VALUES ('POS', 1, 1, 'P01', "
                "'')",
                "INSERT INTO QZ_PROG (APID, ProgID, ProgName, ProgType) VALUES ('ZEL', 'Z01', '員工資料', "
                "'EXE')",
                "INSERT INTO QZ_PROG (APID, ProgID, ProgName, ProgType) VALUES ('ZEL', 'Z02', '說明', 'WIN')",
                "INSERT INTO QZ_PROG (APID, ProgID, ProgName, ProgType) VALUES ('ZEL', 'Z03', '日報', 'EXE')",
                "INSERT INTO QZ_PROG (APID, ProgID, ProgName, ProgType) VALUES ('POS', 'P01', '收銀', 'EXE')",
                "INSERT INTO QZ_RIGHT (GrpID, APID, ProgID, RFlag) VALUES ('G1', 'ZEL', 'Z01', 'Y')",
                "INSERT INTO QZ_RIGHT (GrpID, APID, ProgID, RFlag) VALUES ('G1', 'POS', 'P01', 'Y')",
            })
            exec(QString::fromUtf8(sql));
    }
    // The system's rows in every table that carries its ID.
    QStringList carried(const QString& apid)
    {
        QStringList counts;
        for (const char* table : {"QZ_APSYS", "QZ_MENU", "QZ_MENUITEM", "QZ_PROG", "QZ_RIGHT"})
            counts << scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE APID = '%2'").arg(table, apid));
        return counts;
    }
    static int rowOf(const FlexGrid* g, int col, const QString& text)
    {
        for (int r = 1; r < g->Rows(); ++r)
            if (g->TextMatrix(r, col) == text)
                return r;
        return -1;
    }
    // To the menus of a system, and on to the items of one of its menus.
    void toMenus(fmAPMenu& f, const QString& apid)
    {
        clickTab(f.tabPage, 0);
        f.fgAP->setRow(rowOf(f.fgAP, 1, apid));
        clickTab(f.tabPage, 1);
        ASSERT_EQ(f.tabPage->currentIndex(), 1) << f.elaMsg->Caption().toStdString();
    }
    void toItems(fmAPMenu& f, const QString& menuNo)
    {
        f.fgMenu->setRow(rowOf(f.fgMenu, 2, menuNo));
        clickTab(f.tabPage, 2);
        ASSERT_EQ(f.tabPage->currentIndex(), 2) << f.elaMsg->Caption().toStdString();
    }
};

TEST_P(APMenuTest, SystemsAreAddedEditedAndRenamedWithEverythingTheyHold)
{
    fmAPMenu f;
    show(f);
    EXPECT_EQ(f.lblHead[0]->text(), "fmApMenu");
    EXPECT_EQ(f.lblMode->text(), "SYS");
    EXPECT_TRUE(f.isMaximized());
    EXPECT_EQ(gridRows(f.fgAP).value(0), "1|ZEL|總部系統||D:\\ZEL|D:\\ZEL\\EXE|cnt");

    f.cmdAddAPSYS->click();
    EXPECT_EQ(rows("SELECT APID, APName, ClientPath, ClientEXEPath, DBPWD FROM QZ_APSYS WHERE RNo = 3"),
              QStringList({"AP3|系統名稱|C:\\APID|C:\\APID\\EXE|"}));
    EXPECT_EQ(f.fgAP->Row(), 3);

    // Its own ID again counts as a duplicate.
    const int pos = rowOf(f.fgAP, 1, "POS");
    EXPECT_FALSE(typeInCell(f.fgAP, pos, 1, "POS"));
    EXPECT_EQ(f.elaMsg->Caption(), QZMSG("ErrorDupKEY") + ":POS");
    escapeCell(f.fgAP);

    // A new ID carries the system's menus, items, programs and rights along.
    EXPECT_EQ(carried("POS"), QStringList({"1", "1", "1", "1", "1"}));
    EXPECT_TRUE(typeInCell(f.fgAP, pos, 1, "ap4"));
    EXPECT_EQ(f.fgAP->TextMatrix(pos, 1), "AP4");
    EXPECT_EQ(carried("POS"), QStringList({"0", "0", "0", "0", "0"}));
    EXPECT_EQ(carried("AP4"), QStringList({"1", "1", "1", "1", "1"}));
    // The next generated ID would be "AP4": the first free one above it.
    f.cmdAddAPSYS->click();
    EXPECT_EQ(scalar("SELECT APID FROM QZ_APSYS WHERE RNo = 4"), "AP5");

    // Other cells: upper-cased, typed folders as typed, the columns not shown kept.
    const int zel = rowOf(f.fgAP, 1, "ZEL");
    EXPECT_TRUE(typeInCell(f.fgAP, zel, 2, "hq system"));
    EXPECT_TRUE(typeInCell(f.fgAP, zel, 3, "\\\\Srv\\Upd"));
    EXPECT_TRUE(typeInCell(f.fgAP, zel, 6, "Driver=x"));
    EXPECT_EQ(
        rows("SELECT APName, ServerPath, ADOCntStr, DBServer, DBName, DBPWD, Remark FROM QZ_APSYS WHERE "
             "APID = 'ZEL'"),
        QStringList({"HQ SYSTEM|\\\\Srv\\Upd|DRIVER=X|SRV1|ZELDB|pw0|rem"}));
    EXPECT_EQ(f.fgAP->TextMatrix(zel, 2), "HQ SYSTEM");
    EXPECT_EQ(f.fgAP->TextMatrix(zel, 3), "\\\\Srv\\Upd");

    exec("DELETE FROM QZ_APSYS");
    fmAPMenu empty;
    show(empty);
    empty.cmdAddAPSYS->click();
    EXPECT_EQ(scalar("SELECT APID FROM QZ_APSYS"), "AP0");
}

TEST_P(APMenuTest, PagesFollowTheSystemAndTheMenuChosen)
{
    fmAPMenu f;
    show(f);
    toMenus(f, "ZEL");
    EXPECT_EQ(f.fvAPID, "ZEL");
    EXPECT_EQ(f.elaMsg->Caption(), "ZEL,總部系統");
    EXPECT_EQ(gridRows(f.fgMenu, 3), QStringList({"1|ZEL|1", "2|ZEL|2", "4|ZEL|105"}));
    toItems(f, "1");
    EXPECT_EQ(f.elaMsg->Caption(), "總部系統-1");
    EXPECT_EQ(gridRows(f.fgMenuItem).value(0), "1|ZEL|1|1|Z01|員工資料|EXE");
    EXPECT_EQ(f.fgMenuItem->Rows(), 3);

    // Another system chosen on the first page: the items page wants one of its menus first.
    clickTab(f.tabPage, 0);
    f.fgAP->setRow(rowOf(f.fgAP, 1, "POS"));
    clickTab(f.tabPage, 2);
    EXPECT_EQ(f.tabPage->currentIndex(), 0);
    EXPECT_EQ(f.elaMsg->Caption(), "請先選擇選單!");
    toMenus(f, "POS");
    EXPECT_EQ(gridRows(f.fgMenu, 3), QStringList({"3|POS|1"}));

    exec("DELETE FROM QZ_APSYS");
    fmAPMenu none;
    show(none);
    for (int tab : {1, 2}) {
        clickTab(none.tabPage, tab);
        EXPECT_EQ(none.tabPage->currentIndex(), 0);
        EXPECT_EQ(none.elaMsg->Caption(), "請先選擇系統別!");
    }
}

TEST_P(APMenuTest, MenusTakeAFreeNumberAndKeepTheirItemsWhenRenumbered)
{
    fmAPMenu f;
    show(f);
    toMenus(f, "ZEL");
    // Four menus: the next number is 5 + 100, which this system has.
    f.cmdAddMenu->click();
    EXPECT_EQ(rows("SELECT MenuNo, Caption, Remark FROM QZ_MENU WHERE RNo = 5"),
              QStringList({"106|輸入選單標題|ADMIN"}));
    EXPECT_EQ(f.fgMenu->Row(), f.fgMenu->Rows() - 1);

    const int row = rowOf(f.fgMenu, 2, "1");
    const auto items = [&](int menuNo) {
        return rows(QStringLiteral(
                        "SELECT ProgID FROM QZ_MENUITEM WHERE APID = 'ZEL' AND MenuNo = %1 ORDER BY ItemNo")
                        .arg(menuNo));
    };
    // A number with a fraction is stored whole, the cell showing what is stored, the items
    // moving with their menu; a second change moves them on from the stored number.
    EXPECT_TRUE(typeInCell(f.fgMenu, row, 2, "12.7"));
    EXPECT_EQ(f.fgMenu->TextMatrix(row, 2), "12");
    EXPECT_EQ(scalar("SELECT MenuNo FROM QZ_MENU WHERE RNo = 1"), "12");
    EXPECT_EQ(items(12), QStringList({"Z01", "Z02"}));
    EXPECT_TRUE(typeInCell(f.fgMenu, row, 2, "15"));
    EXPECT_EQ(items(15), QStringList({"Z01", "Z02"}));
    EXPECT_TRUE(items(12).isEmpty());

    // The number of another menu of the system is refused; so is a text that is no number.
    EXPECT_FALSE(typeInCell(f.fgMenu, row, 2, "2"));
    EXPECT_EQ(f.elaMsg->Caption(), QZMSG("ErrorDupKEY") + ":2");
    escapeCell(f.fgMenu);
    f.elaMsg->setCaption(QString());
    EXPECT_FALSE(typeInCell(f.fgMenu, row, 2, "abc"));
    EXPECT_EQ(f.elaMsg->Caption(), "");
    escapeCell(f.fgMenu);
    EXPECT_EQ(items(15), QStringList({"Z01", "Z02"}));
    EXPECT_EQ(items(2), QStringList({"Z03"}));

    // A caption is stored upper-cased.
    EXPECT_TRUE(typeInCell(f.fgMenu, row, 3, "daily"));
    EXPECT_EQ(scalar("SELECT Caption FROM QZ_MENU WHERE RNo = 1"), "DAILY");

    exec("DELETE FROM QZ_MENU");
    fmAPMenu empty;
    show(empty);
    toMenus(empty, "ZEL");
    empty.cmdAddMenu->click();
    EXPECT_EQ(scalar("SELECT MenuNo FROM QZ_MENU"), "100");
}

TEST_P(APMenuTest, ItemsNameTheirProgramsAndKeepTheirRemark)
{
    fmAPMenu f;
    show(f);
    toMenus(f, "ZEL");
    toItems(f, "1");
    // The remark, which the grid does not show, stays through edits; numbers are stored whole.
    EXPECT_TRUE(typeInCell(f.fgMenuItem, 1, 3, "3.9"));
    EXPECT_EQ(f.fgMenuItem->TextMatrix(1, 3), "3");
    EXPECT_TRUE(typeInCell(f.fgMenuItem, 1, 4, "z03"));
    EXPECT_EQ(rows("SELECT ItemNo, ProgID, Remark FROM QZ_MENUITEM WHERE RNo = 1"),
              QStringList({"3|Z03|keep"}));
    EXPECT_EQ(gridRows(f.fgMenuItem).value(0), "1|ZEL|1|3|Z03|日報|EXE");

    // A new item, numbered after the items shown; an unknown code registers its program.
    f.cmdAddMenuItem->click();
    const int added = f.fgMenuItem->Rows() - 1;
    EXPECT_EQ(f.fgMenuItem->Row(), added);
    EXPECT_EQ(f.fgMenuItem->TextMatrix(added, 3), "3");
    EXPECT_FALSE(typeInCell(f.fgMenuItem, added, 5, "name first"));
    EXPECT_EQ(f.elaMsg->Caption(), "需先輸入程式代號");
    escapeCell(f.fgMenuItem);
    EXPECT_FALSE(typeInCell(f.fgMenuItem, added, 4, " "));
    escapeCell(f.fgMenuItem);
    EXPECT_TRUE(typeInCell(f.fgMenuItem, added, 4, "z09"));
    EXPECT_EQ(rows("SELECT ProgName, ProgType FROM QZ_PROG WHERE APID = 'ZEL' AND ProgID = 'Z09'"),
              QStringList({"|EXE"}));
    EXPECT_EQ(f.fgMenuItem->TextMatrix(added, 6), "EXE");
    EXPECT_TRUE(typeInCell(f.fgMenuItem, added, 5, "new one"));
    EXPECT_TRUE(typeInCell(f.fgMenuItem, added, 6, "win"));
    EXPECT_EQ(rows("SELECT ProgName, ProgType FROM QZ_PROG WHERE APID = 'ZEL' AND ProgID = 'Z09'"),
              QStringList({"NEW ONE|WIN"}));

    // Deleting items and menus leaves the programs; deleting a system takes them, not the rights.
    f.fgMenuItem->setRow(added);
    f.cmdDelMenuItem->click();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM QZ_MENUITEM WHERE ProgID = 'Z09'"), "0");
    EXPECT_EQ(f.fgMenuItem->Rows(), 3);
    clickTab(f.tabPage, 1);
    f.fgMenu->setRow(rowOf(f.fgMenu, 2, "1"));
    f.cmdDelMenu->click();
    EXPECT_EQ(rows("SELECT ProgID FROM QZ_MENUITEM WHERE APID = 'ZEL' ORDER BY ProgID"),
              QStringList({"Z03"}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM QZ_PROG WHERE APID = 'ZEL'"), "4");

    clickTab(f.tabPage, 0);
    f.fgAP->setRow(rowOf(f.fgAP, 1, "ZEL"));
    services.rec.boxAnswers = {vbNo, vbYes};
    f.cmdDelAPSYS->click();
    EXPECT_EQ(carried("ZEL"), QStringList({"1", "2", "1", "4", "1"}));
    f.cmdDelAPSYS->click();
    EXPECT_EQ(boxTexts().value(1), "確定要刪除本系統及所有選單項目:(ZEL)");
    EXPECT_EQ(carried("ZEL"), QStringList({"0", "0", "0", "0", "1"}));
    EXPECT_EQ(carried("POS"), QStringList({"1", "1", "1", "1", "1"}));
    EXPECT_EQ(rowOf(f.fgAP, 1, "ZEL"), -1);
}

TEST_P(APMenuTest, DatabasePasswordIsAskedMaskedAndStoredExactly)
{
    fmAPMenu f;
    show(f);
    f.fgAP->setRow(rowOf(f.fgAP, 1, "POS"));
    const auto stored = [&] { return scalar("SELECT DBPWD FROM QZ_APSYS WHERE APID = 'POS'"); };

    // Under the default key "rosebud" enciphers to a text that begins with a blank.
    services.rec.inputAnswers = {"rosebud"};
    f.cmdDBPwd->click();
    ASSERT_EQ(services.rec.inputs.size(), 1);
    EXPECT_EQ(services.rec.inputs[0].prompt,
              "設定連接資料庫的帳號密碼:(POS)\r\n  密碼需全部為小寫英文字母的組合");
    EXPECT_EQ(services.rec.inputs[0].title, "ZEL");
    EXPECT_EQ(services.rec.inputs[0].echo, InputEcho::Password);
    EXPECT_TRUE(stored().startsWith(' '));
    EXPECT_EQ(Encrypt(stored(), CipherKey()), "rosebud");
    EXPECT_FALSE(errorLog().contains("rosebud"));

    gMsg.clear();
    services.rec.inputAnswers = {RecordingSystemServices::kCancel};
    f.cmdDBPwd->click();
    EXPECT_EQ(gMsg, "作業取消");
    EXPECT_EQ(Encrypt(stored(), CipherKey()), "rosebud");

    // A password whose cipher text the database cannot keep (code 0 where a character meets its
    // key character) or that does not decipher back (no character of the code page) is refused.
    for (const QString& refused : {QStringLiteral("R"), QStringLiteral("a😀")}) {
        services.rec.inputAnswers = {refused};
        f.cmdDBPwd->click();
        EXPECT_TRUE(f.elaMsg->Caption().endsWith("請改用其他密碼")) << f.elaMsg->Caption().toStdString();
        EXPECT_EQ(Encrypt(stored(), CipherKey()), "rosebud");
    }

    services.rec.inputAnswers = {""};
    f.cmdDBPwd->click();
    EXPECT_EQ(stored(), "");
}

TEST_P(APMenuTest, EnterMovesLikeTabAndCtrlCCopiesTheSelection)
{
    fmAPMenu f;
    show(f);
    f.fgAP->setRow(1);
    f.fgAP->setCol(1);
    QTest::keyClick(f.fgAP, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.fgAP->Col(), 2);
    EXPECT_EQ(f.fgAP->findChild<QLineEdit*>(), nullptr);
    QGuiApplication::clipboard()->setText("old");
    QTest::keyClick(f.fgAP, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "總部系統");
}

ZEL_WRITER_ENGINES(APMenuTest);

} // namespace
