// The menu registry installers, the menu file loader, step 05 and the production module, on a
// headquarters database of this test's own.
#include "ToolFixture.h"

#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "platform/TextFile.h"

#include <QLineEdit>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace zel;
using namespace zel::test;

namespace {

// Checks how programs, menu items, rights and system rows reach the registry tables, by calling
// the window's methods and then reading the tables with q. MenuSite points the window at the
// test's database and connects, which the direct calls to InstallProg and LoadMenu need because
// they are handed the open gCnn. The tests of CreateMenu and StartProd set only the database name,
// since those steps connect by themselves and close the connection at the end. Log lines add up
// over a test, so a check of one call looks only at the lines after a remembered count.
struct MenuSite
{
    MenuSite(ToolSandbox& box, const QString& hq) : w(box.window())
    {
        // Has to come before ConnectServer, which connects to the database named here.
        w.fvDBName = hq;
        ok = w.ConnectServer(QStringLiteral("test"));
    }
    // Refers to the window inside the sandbox, so the sandbox has to outlive this object.
    fmZELUpdate& w;
    // A constructor cannot hold a fatal assertion, so the result is kept for the test to assert.
    bool ok = false;
};

QString q(const QString& db, const QString& sql)
{
    return SiteDb::pgScalar(db, sql);
}

TEST(InstallProg, AddsWhatIsMissingOnceAndNeverWidensRights)
{
    ZEL_SITE_DB(site, DbEngine::PostgreSQL, 0);
    ToolSandbox box;
    MenuSite m(box, site.hqName());
    ASSERT_TRUE(m.ok);
    const QString hq = site.hqName();
    // Menu 3 has items 1, 2 and 5, leaving a gap, and ONE4 sits on another menu. Together they
    // settle which number a new item gets and whether a program may appear on two menus.
    SiteDb::pgExec(
        hq,
        QStringLiteral("INSERT INTO qz_menuitem (APID, MenuNo, ItemNo, ProgID) VALUES "
                       "('ZEL', 3, 1, 'A'), ('ZEL', 3, 2, 'B'), ('ZEL', 3, 5, 'C'), ('ZEL', 4, 1, 'ONE4')"));
    // A right that exists but is narrow: reading is refused, one flag is empty and the others stay
    // NULL.
    SiteDb::pgExec(hq, QStringLiteral("INSERT INTO qz_right (GrpID, APID, ProgID, RFlag, AFlag) VALUES "
                                      "('ADMIN', 'ZEL', 'ONE4', 'N', '')"));
    const int before = box.logLines().size();
    m.w.InstallProg(QStringLiteral("ZEL"), 3, QStringLiteral("P1 "), QStringLiteral("O'Brien"),
                    QStringLiteral("ADMIN"), gCnn, QStringLiteral("EXE"));
    // The log shows the name as it was passed, trailing blank included, while the table below
    // holds it trimmed.
    EXPECT_EQ(box.logLines().mid(before), (QStringList{QStringLiteral("新增作業程式|  新增程式P1 "),
                                                       QStringLiteral("新增選單項目|  新增項目P1 "),
                                                       QStringLiteral("P1 權限設定|  ADUQ權限:ADMIN")}));
    EXPECT_EQ(q(hq, QStringLiteral("SELECT concat_ws('|', ProgID, ProgName, ProgType) FROM qz_prog")),
              QStringLiteral("P1|O'Brien|EXE"));
    // The highest number plus one: 5 gives 6. The gap at 3 is not filled, and the count of items
    // plus one would have been 4.
    EXPECT_EQ(q(hq, QStringLiteral("SELECT ItemNo FROM qz_menuitem WHERE ProgID = 'P1'")),
              QStringLiteral("6"));
    // Joining with || gives NULL as soon as one flag is NULL, so this text proves that all seven
    // are set.
    EXPECT_EQ(q(hq, QStringLiteral("SELECT RFlag||AFlag||DFlag||UFlag||QFlag||PFlag||CFlag FROM qz_right "
                                   "WHERE ProgID = 'P1'")),
              QStringLiteral("YYYYYYY"));

    // Again, without the trailing blank: nothing added, nothing logged.
    m.w.InstallProg(QStringLiteral("ZEL"), 3, QStringLiteral("P1"), QStringLiteral("x"),
                    QStringLiteral("ADMIN"), gCnn, QStringLiteral("EXE"));
    // The lookup finds the trimmed P1, so the count stays at the three lines of the first call.
    EXPECT_EQ(box.logLines().size(), before + 3);

    // A program on another menu gets no item there; its narrow right stays as it is.
    m.w.InstallProg(QStringLiteral("ZEL"), 3, QStringLiteral("ONE4"), QStringLiteral("x"),
                    QStringLiteral("ADMIN"), gCnn, QStringLiteral("EXE"));
    // Only the program row was lacking for ONE4, so only that is logged.
    EXPECT_EQ(box.logLines().mid(before + 3), QStringList{QStringLiteral("新增作業程式|  新增程式ONE4")});
    EXPECT_EQ(q(hq, QStringLiteral("SELECT count(*) FROM qz_menuitem WHERE ProgID = 'ONE4'")),
              QStringLiteral("1"));
    // The refused flag gives "N", the empty one gives nothing and the NULL one shows as "-", which
    // together make "N-". An update of the right would have turned them into "YYY".
    EXPECT_EQ(
        q(hq, QStringLiteral("SELECT coalesce(RFlag, '-') || coalesce(AFlag, '-') || coalesce(DFlag, '-') "
                             "FROM qz_right WHERE ProgID = 'ONE4'")),
        QStringLiteral("N-"));

    // A program row that cannot be written (name too long): logged as failed; the item on an
    // empty menu (ItemNo 1) and the right still follow.
    m.w.InstallProg(QStringLiteral("ZEL"), 9, QStringLiteral("P2"), QString(70, QLatin1Char('n')),
                    QStringLiteral("ADMIN"), gCnn, QStringLiteral("EXE"));
    // Skips four lines: three from P1 and one from ONE4. A failed program row does not hold back
    // the two steps after it.
    EXPECT_EQ(box.logLines().mid(before + 4), (QStringList{QStringLiteral("新增作業程式|  FAIL. 無法新增P2"),
                                                           QStringLiteral("新增選單項目|  新增項目P2"),
                                                           QStringLiteral("P2權限設定|  ADUQ權限:ADMIN")}));
    EXPECT_EQ(q(hq, QStringLiteral("SELECT ItemNo FROM qz_menuitem WHERE ProgID = 'P2'")),
              QStringLiteral("1"));
    EXPECT_TRUE(box.services.rec.boxes.isEmpty()); // the writers only log
}

TEST(LoadMenu, SectionsReplaceTablesAndTheEdgesOfTheFormat)
{
    ZEL_SITE_DB(site, DbEngine::PostgreSQL, 0);
    ToolSandbox box;
    MenuSite m(box, site.hqName());
    ASSERT_TRUE(m.ok);
    const QString hq = site.hqName();
    const QString file = box.tmp(QStringLiteral("menu.txt"));
    // Each call overwrites the same file and loads it at once, so a case sees only its own text.
    // The tables keep what earlier cases left in them.
    auto load = [&](const QString& text) {
        writeAnsiText(file, text);
        return m.w.LoadMenu(file, gCnn);
    };
    // This row has to disappear, as a section replaces the content of its table and does not add
    // to it.
    SiteDb::pgExec(hq, QStringLiteral("INSERT INTO qz_grp (GrpID) VALUES ('OLD')"));
    EXPECT_TRUE(
        load(QStringLiteral("TABLECSV_QZ_GRP\r\nGrpID,GrpName,Remark\r\n'A','甲',\r\n#B#,'x#y',''\r\n")));
    // The nothing after the last comma becomes NULL, shown as "null", while '' becomes an empty
    // text. The # signs around a value quote it just as apostrophes do, and a # inside an
    // apostrophe text stays a plain character.
    EXPECT_EQ(q(hq, QStringLiteral("SELECT string_agg(GrpID || '/' || coalesce(GrpName, '-') || '/' || "
                                   "coalesce(Remark, 'null'), ',' ORDER BY GrpID) FROM qz_grp")),
              QStringLiteral("A/甲/null,B/x#y/"));
    // An empty column line ends the load: its table is emptied, later sections are not read.
    EXPECT_TRUE(load(QStringLiteral("TABLECSV_QZ_GRP\r\n\r\nTABLECSV_QZ_MENU\r\nAPID\r\n'Z'\r\n")));
    // The rows A and B of the load before are gone, although the section brought none to take
    // their place.
    EXPECT_EQ(q(hq, QStringLiteral("SELECT count(*) FROM qz_grp")), QStringLiteral("0"));
    EXPECT_EQ(q(hq, QStringLiteral("SELECT count(*) FROM qz_menu")), QStringLiteral("0"));
    // Remembered so that the failures below can be counted.
    const int boxes = box.services.rec.boxes.size();
    // Failures: a section without value lines, a line before the first marker, a text whose comma leaves a
    // part starting with "#".
    for (const char* bad : {"TABLECSV_QZ_GRP\r\nGrpID\r\nTABLECSV_QZ_MENU\r\nAPID\r\n'Z'\r\n",
                            "TABLECSV_QZ_GRP\r\nGrpID\r\n", "'stray'\r\nTABLECSV_QZ_GRP\r\nGrpID\r\n'A'\r\n",
                            "TABLECSV_QZ_GRP\r\nGrpID,GrpName\r\n'A','x,#y'\r\n"})
        EXPECT_FALSE(load(QString::fromUtf8(bad))) << bad;
    // One message box for each of the four failures, neither none nor several.
    EXPECT_EQ(box.services.rec.boxes.size(), boxes + 4);
    EXPECT_TRUE(box.services.rec.boxes.last().text.contains(QStringLiteral("fmZELUpdate_LoadMenu")));
    EXPECT_FALSE(m.w.LoadMenu(box.tmp(QStringLiteral("missing.txt")), gCnn));
}

TEST(CreateMenu, LoadsTheMenuFileAndWritesTheThreeSystemsEveryRun)
{
    ZEL_SITE_DB(site, DbEngine::PostgreSQL, 0);
    ToolSandbox box;
    ModalAnswerer answer;
    const QString hq = site.hqName();
    fmZELUpdate& w = box.window();
    w.fvDBName = hq;
    w.txtServer->setText(QStringLiteral("HQ1"));
    w.txtServerIP->setText(QStringLiteral(" ") + w.txtServerIP->text());
    // A file section of QZ_APSYS is replaced by the three rows of the step.
    QString menu = readAnsiText(box.toolFile(QStringLiteral("ZELMenu.txt")));
    // A section for the table the step writes itself; its row XX must not be found afterwards.
    menu += QStringLiteral("TABLECSV_QZ_APSYS\r\nAPID\r\n'XX'\r\n");
    writeAnsiText(box.toolFile(QStringLiteral("ZELMenu.txt")), menu);
    w.txtServerIP->setText(w.txtServerIP->text().trimmed());
    // Joins the row counts of five tables into one text such as 1/2/3/4/5, so one comparison
    // covers them all.
    const QString counts =
        QStringLiteral("SELECT (SELECT count(*) FROM qz_menu) || '/' || (SELECT count(*) FROM "
                       "qz_menuitem) || '/' || (SELECT count(*) FROM qz_prog) || '/' || (SELECT "
                       "count(*) FROM qz_right) || '/' || (SELECT count(*) FROM qz_grp)");
    QString first;
    // The second run starts from the tables the first one filled and has to end with the same
    // counts, so nothing is added twice.
    for (int run = 0; run < 2; ++run) {
        w.cmdCreateMenu_Click();
        EXPECT_TRUE(box.services.rec.boxes.isEmpty())
            << (box.services.rec.boxes.isEmpty() ? "" : box.services.rec.boxes[0].text.toStdString());
        EXPECT_EQ(w.elaMsg->Caption(), QStringLiteral("主選單設定完成"));
        EXPECT_EQ(box.logLines().last(), QStringLiteral("系統建置|主選單設定完成"));
        // There is no XX, so the step's own rows replace those of the file. The server name field
        // supplies HQ1 in the program paths, while JW gets PHP and no path.
        EXPECT_EQ(q(hq, QStringLiteral(
                            "SELECT string_agg(APID || '=' || APName || '=' || ClientEXEPath, ',' ORDER BY "
                            "APID) FROM qz_apsys")),
                  QStringLiteral("JW=JW=PHP,VK=VK35=\\\\HQ1\\ZEL\\EXE,ZEL=ZEL_R31=\\\\HQ1\\ZEL\\EXE"));
        if (run == 0)
            first = q(hq, counts);
        else
            EXPECT_EQ(q(hq, counts), first);
    }
    // Without this check, five empty tables would also count as equal in both runs.
    EXPECT_NE(first, QStringLiteral("0/0/0/0/0"));
    // The server as typed, with its port after a colon; the string keeps "PORT=5432" as written.
    const QString host = ToolSandbox::serverIP();
    // VK keeps the marker [DBNAME] in its string, whereas the string of ZEL further down names its
    // database.
    EXPECT_EQ(q(hq, QStringLiteral("SELECT ADOCntStr FROM qz_apsys WHERE APID = 'VK'")),
              QStringLiteral("DRIVER={POSTGRESQL UNICODE};DATABASE=[DBNAME];SERVER=") + host +
                  QStringLiteral(";UID=QZSA;PORT=5432;"));
    EXPECT_EQ(q(hq, QStringLiteral("SELECT ADOCntStr FROM qz_apsys WHERE APID = 'ZEL'")),
              QStringLiteral("DRIVER={POSTGRESQL UNICODE};DATABASE=ZEL;SERVER=") + host +
                  QStringLiteral(";UID=QZSA;PORT=5432;"));
    // The password is stored enciphered with the installation's key, never in the template.
    const QString dbpwd = q(hq, QStringLiteral("SELECT DBPWD FROM qz_apsys WHERE APID = 'VK'"));
    // Encrypt undoes itself: applied to the stored text with the same key it gives the password
    // back.
    EXPECT_EQ(Encrypt(dbpwd, CipherKey()), SiteDb::qzsaPassword());
    EXPECT_NE(dbpwd, SiteDb::qzsaPassword());
    // JW is given no database password.
    EXPECT_EQ(q(hq, QStringLiteral("SELECT coalesce(DBPWD, '') FROM qz_apsys WHERE APID = 'JW'")), QString());
    EXPECT_FALSE(gCnn->isOpen());

    // A missing menu file: the notice, no connection.
    const int lines = box.logLines().size();
    QFile::remove(box.toolFile(QStringLiteral("ZELMenu.txt")));
    w.cmdCreateMenu_Click();
    EXPECT_EQ(answer.seen.last(), box.toolFile(QStringLiteral("ZELMenu.txt")) + QStringLiteral("不存在"));
    // The step shows its notice before anything else, so not even the line about a connection is
    // logged.
    EXPECT_EQ(box.logLines().size(), lines);
}

TEST(CreateMenu, FailedLoadLeavesTheSystemsAsTheyWere)
{
    ZEL_SITE_DB(site, DbEngine::PostgreSQL, 0);
    ToolSandbox box;
    const QString hq = site.hqName();
    // A row the step would replace if it got that far.
    SiteDb::pgExec(hq, QStringLiteral("INSERT INTO qz_apsys (APID) VALUES ('KEEP')"));
    // The column does not exist, so the database refuses the load partway through the step.
    writeAnsiText(box.toolFile(QStringLiteral("ZELMenu.txt")),
                  QStringLiteral("TABLECSV_QZ_GRP\r\nNoSuchColumn\r\n'A'\r\n"));
    fmZELUpdate& w = box.window();
    w.fvDBName = hq;
    w.cmdCreateMenu_Click();
    EXPECT_EQ(w.elaMsg->Caption(), QStringLiteral("載入主選單資料失敗"));
    // The systems are written only after the menu file has loaded, so a failed load leaves this
    // row in place.
    EXPECT_EQ(q(hq, QStringLiteral("SELECT string_agg(APID, ',') FROM qz_apsys")), QStringLiteral("KEEP"));
}

TEST(CreateMenu, SystemPasswordsKeepEveryCharacterOfTheirCipherText)
{
    ZEL_SITE_DB(site, DbEngine::PostgreSQL, 0);
    ToolSandbox box;
    ModalAnswerer answer;
    const QString hq = site.hqName();
    // A cipher key under which the account's password enciphers to a text that begins with a
    // blank, holds quotes, "#", "," and ";", and ends with a tab.
    const QString pwd = SiteDb::qzsaPassword();
    // The characters the cipher text is to be made of, repeated when the password is longer than
    // six characters; a tab takes the last place.
    const QString marks = QStringLiteral(" \"#,;'");
    QString key;
    // The cipher combines text and key by exclusive or, so password xor target gives the key that
    // produces the target. For a letter a (61 hex) and a blank (20 hex) the key character is A (41
    // hex), and 61 xor 41 is 20 again. The key is as long as the password, so each place has its
    // own key character.
    for (int i = 0; i < pwd.size(); ++i) {
        const QChar target = i == pwd.size() - 1 ? QChar(u'\t') : marks.at(i % marks.size());
        key += QChar(pwd.at(i).unicode() ^ target.unicode());
    }
    // The key has to pass through a line of the ini file, where blanks, control characters,
    // semicolons and quotes might not read back unchanged. Whether it qualifies depends on the
    // test password, hence a skip and not a failure.
    for (const QChar c : key)
        if (c.unicode() < 0x21 || c.unicode() > 0x7E || c == u';' || c == u'"' || c == u'\'')
            GTEST_SKIP() << "the test password gives no usable key";
    writeAnsiText(box.dDrive(QStringLiteral("ZEL/ZEL.ini")),
                  QStringLiteral("[PARAM]\r\nCipherKey=") + key + QStringLiteral("\r\n"));
    // Confirms that the ini file gave the key back exactly; otherwise the cipher text would not
    // have the planned characters.
    ASSERT_EQ(CipherKey(), key);
    const QString cipher = Encrypt(pwd, key);
    // Checks the two ends before the step runs, as those are what a trim on the way to the table
    // would remove.
    ASSERT_TRUE(cipher.startsWith(u' ') && cipher.endsWith(u'\t')) << cipher.toStdString();
    fmZELUpdate& w = box.window();
    w.fvDBName = hq;
    w.cmdCreateMenu_Click();
    EXPECT_EQ(w.elaMsg->Caption(), QStringLiteral("主選單設定完成"));
    // Compared as a whole, so a lost blank, a lost tab or a badly escaped quote fails for either
    // system.
    for (const char* apid : {"VK", "ZEL"})
        EXPECT_EQ(
            q(hq, QStringLiteral("SELECT DBPWD FROM qz_apsys WHERE APID = '%1'").arg(QLatin1String(apid))),
            cipher)
            << apid;
}

TEST(CreateMenu, PasswordWhoseCipherTextCannotBeStoredIsRefusedFirst)
{
    ZEL_SITE_DB(site, DbEngine::PostgreSQL, 0);
    ToolSandbox box;
    const QString hq = site.hqName();
    SiteDb::pgExec(hq, QStringLiteral("INSERT INTO qz_apsys (APID) VALUES ('KEEP')"));
    // Taken before the step, so that the comparison at the end shows whether the menu was loaded.
    const QString menus = q(hq, QStringLiteral("SELECT count(*) FROM qz_menu"));
    // "R" meets the key's "R": the cipher text begins with the character of code 0.
    SaveDBAccountPwd(QStringLiteral("Rosebud1"));
    fmZELUpdate& w = box.window();
    w.fvDBName = hq;
    w.cmdCreateMenu_Click();
    // Fatal, because the next line reads the first box.
    ASSERT_EQ(box.services.rec.boxes.size(), 1);
    // Equal characters combined by exclusive or give 0, a character that PostgreSQL cannot hold in
    // a text, so the message names that code.
    EXPECT_TRUE(box.services.rec.boxes[0].text.contains(QStringLiteral("代碼0")));
    EXPECT_TRUE(box.logLines().isEmpty()); // not even a connection
    EXPECT_EQ(q(hq, QStringLiteral("SELECT string_agg(APID, ',') FROM qz_apsys")), QStringLiteral("KEEP"));
    // The check comes before the menu file is loaded, so neither the menus nor the systems change.
    EXPECT_EQ(q(hq, QStringLiteral("SELECT count(*) FROM qz_menu")), menus);
}

TEST(StartProd, GivesAdminTheFiveProgramsOnce)
{
    ZEL_SITE_DB(site, DbEngine::PostgreSQL, 0);
    ToolSandbox box;
    const QString hq = site.hqName();
    fmZELUpdate& w = box.window();
    w.fvDBName = hq;
    w.cmdStartProd_Click();
    // The line about the connection carries the label of the export, even though this is another
    // step.
    QStringList expected{QStringLiteral("資料轉出|成功連結ZEL資料庫")};
    // The programs in the order their rights are logged.
    for (const char* p : {"ZEL0601", "ZEL0611", "ZEL0605", "ZEL0615", "ZEL0616"})
        expected << QLatin1String(p) + QStringLiteral("權限設定|  ADUQ權限:ADMIN");
    expected << QStringLiteral("系統建置|訂單生產模組啟用");
    EXPECT_EQ(box.logLines(), expected);
    // Counts only rights with all seven flags set: one NULL flag makes the joined text NULL, and
    // the row would not count.
    EXPECT_EQ(q(hq, QStringLiteral("SELECT count(*) FROM qz_right WHERE GrpID = 'ADMIN' AND APID = 'ZEL' AND "
                                   "RFlag||AFlag||DFlag||UFlag||QFlag||PFlag||CFlag = 'YYYYYYY'")),
              QStringLiteral("5"));
    EXPECT_FALSE(gCnn->isOpen());
    w.cmdStartProd_Click();
    // The second run finds the five rights and logs none of them, just the connection and the
    // closing line.
    EXPECT_EQ(box.logLines().mid(expected.size()),
              (QStringList{QStringLiteral("資料轉出|成功連結ZEL資料庫"),
                           QStringLiteral("系統建置|訂單生產模組啟用")}));
    // Counted without a condition this time, so an extra right for another group or system would
    // show up too.
    EXPECT_EQ(q(hq, QStringLiteral("SELECT count(*) FROM qz_right")), QStringLiteral("5"));
}

} // namespace
