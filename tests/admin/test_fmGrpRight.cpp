// The group rights window on both engines, driven as a person would: page moves and their
// guards, the presets, the reset of a system, removal and the flags cycled with Space.
#include "AdminSite.h"

#include "admin/fmGrpRight.h"

#include <QLabel>
#include <QPushButton>

using namespace zel;
using namespace zel::test;

namespace {

const QString kRights =
    QStringLiteral("SELECT GrpID, APID, ProgID, RFlag, AFlag, DFlag, UFlag, QFlag, PFlag, CFlag, "
                   "Remark FROM QZ_RIGHT ORDER BY APID, ProgID, GrpID");

class GrpRightTest : public AdminSite
{
protected:
    void SetUp() override
    {
        AdminSite::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (
            const char* sql : {
                "INSERT INTO QZ_APSYS (APID, APName) VALUES ('ZEL', '總部系統')",
                "INSERT INTO QZ_APSYS (APID, APName) VALUES ('POS', '門市系統')",
                "INSERT INTO QZ_APSYS (APID, APName) VALUES ('EMP', '無程式')",
                "INSERT INTO QZ_PROG (APID, ProgID, ProgName, ProgType) VALUES ('ZEL', 'Z02', '說明文件', "
                "'WIN')",
                "INSERT INTO QZ_PROG (APID, ProgID, ProgName, ProgType) VALUES ('ZEL', 'Z01', '員工資料', "
                "'EXE')",
                "INSERT INTO QZ_PROG (APID, ProgID, ProgName, ProgType) VALUES ('ZEL', 'Z03', '盤點', 'EXE')",
                "INSERT INTO QZ_PROG (APID, ProgID, ProgName, ProgType) VALUES ('POS', 'P01', '收銀', 'EXE')",
                // A group kept in lower case, as an older tool wrote it, with rights of its own case.
                "INSERT INTO QZ_GRP (GrpID, GrpName) VALUES ('sales', '業務')",
                "INSERT INTO QZ_GRP (GrpID, GrpName) VALUES ('ADMIN', '管理')",
                "INSERT INTO QZ_RIGHT (GrpID, APID, ProgID, RFlag, AFlag, DFlag, UFlag, QFlag, PFlag, CFlag, "
                "Remark) "
                "VALUES ('sales', 'ZEL', 'Z02', 'Y', 'N', '', '', 'y', '', '', 'old')",
                "INSERT INTO QZ_RIGHT (GrpID, APID, ProgID, RFlag) VALUES ('sales', 'ZEL', 'ZOLD', 'Y')",
                "INSERT INTO QZ_RIGHT (GrpID, APID, ProgID, RFlag) VALUES ('sales', 'POS', 'P01', 'Y')",
                "INSERT INTO QZ_RIGHT (GrpID, APID, ProgID, RFlag) VALUES ('ADMIN', 'ZEL', 'Z01', 'Y')",
            })
            exec(QString::fromUtf8(sql));
    }

    // To the rights page of the group "sales" on the system ZEL (third in APID order).
    void toRights(fmGrpRight& f)
    {
        f.fgAP->setRow(3);
        clickTab(f.tabPage, 1);
        f.fgGrp->setRow(1);
        clickTab(f.tabPage, 2);
        ASSERT_EQ(f.tabPage->currentIndex(), 2) << f.elaMsg->Caption().toStdString();
    }
    static QString row(const fmGrpRight& f, int r) { return gridRows(f.fgRight).value(r - 1); }
};

TEST_P(GrpRightTest, LoadsTheListsAndShowsEveryProgramWithTheGroupsRow)
{
    fmGrpRight f;
    show(f);
    EXPECT_EQ(f.lblHead[0]->text(), "fmGrpRight");
    EXPECT_EQ(f.lblHead[1]->text(), "組別權限設定作業");
    EXPECT_EQ(f.lblMode->text(), "SYS");
    EXPECT_TRUE(f.elaMsg->Caption().startsWith("V."));
    EXPECT_EQ(f.tabPage->currentIndex(), 0);
    QStringList systems;
    for (const QString& r : gridRows(f.fgAP))
        systems << r.section('|', 1, 2);
    EXPECT_EQ(systems, QStringList({"EMP|無程式", "POS|門市系統", "ZEL|總部系統"}));
    EXPECT_EQ(f.fgGrp->TextMatrix(1, 1), "sales");

    f.fgAP->setRow(3);
    clickTab(f.tabPage, 1);
    EXPECT_EQ(f.elaMsg->Caption(), "ZEL,總部系統");
    toRights(f);
    // The group is upper-cased, and still finds its rows stored in lower case; the program no
    // longer registered does not show.
    EXPECT_EQ(f.currentGrpID(), "SALES");
    EXPECT_EQ(f.elaMsg->Caption(), "總部系統 - 業務");
    ASSERT_EQ(f.fgRight->Rows(), 4);
    EXPECT_EQ(row(f, 1), "|ZEL|Z01|員工資料||||||||");
    EXPECT_TRUE(row(f, 2).endsWith("|ZEL|Z02|說明文件|sales|Y|N|||y||")) << row(f, 2).toStdString();
    EXPECT_EQ(row(f, 3), "|ZEL|Z03|盤點||||||||");
    EXPECT_EQ(f.fgRight->Col(), 5);

    // A system without programs gives an empty list.
    clickTab(f.tabPage, 0);
    f.fgAP->setRow(1);
    clickTab(f.tabPage, 2);
    EXPECT_EQ(f.tabPage->currentIndex(), 2);
    EXPECT_EQ(f.fgRight->Rows(), 1);
}

TEST_P(GrpRightTest, EmptyListsKeepThePageWithTheirHint)
{
    struct Case
    {
        bool systems, groups;
        int tab;
        const char* hint;
    };
    const Case cases[] = {
        {false, true, 1, "請先選擇要設定權限的系統!"},
        {true, false, 2, "請先選擇作業組別!"},
        {false, true, 2, "請先選擇系統別!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hint);
        exec("DELETE FROM QZ_APSYS");
        exec("DELETE FROM QZ_GRP");
        if (c.systems)
            exec("INSERT INTO QZ_APSYS (APID, APName) VALUES ('ZEL', 'z')");
        if (c.groups)
            exec("INSERT INTO QZ_GRP (GrpID, GrpName) VALUES ('G1', 'g')");
        fmGrpRight f;
        show(f);
        services.rec.beeps = 0;
        clickTab(f.tabPage, c.tab);
        EXPECT_EQ(f.tabPage->currentIndex(), 0);
        EXPECT_EQ(f.elaMsg->Caption(), QString::fromUtf8(c.hint));
        EXPECT_EQ(services.rec.beeps, 2);
    }
}

TEST_P(GrpRightTest, PresetsWriteTheRowAndWalkDownTheList)
{
    fmGrpRight f;
    show(f);
    toRights(f);
    const int stored = scalar("SELECT COUNT(*) FROM QZ_RIGHT").toInt();

    // A program without a row gets one, in the upper-cased group.
    f.cmdSetEdit->click();
    const QString rno = scalar("SELECT RNo FROM QZ_RIGHT WHERE ProgID = 'Z01' AND GrpID = 'SALES'");
    ASSERT_FALSE(rno.isEmpty());
    EXPECT_EQ(row(f, 1), rno + "|ZEL|Z01|員工資料|SALES|Y|Y|Y|Y|Y|Y|");
    EXPECT_EQ(f.fgRight->Row(), 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM QZ_RIGHT").toInt(), stored + 1);

    // A program with a row has it overwritten, the remark emptied.
    f.cmdSetRun->click();
    EXPECT_EQ(
        rows("SELECT GrpID, RFlag, AFlag, DFlag, UFlag, QFlag, PFlag, CFlag, Remark FROM QZ_RIGHT WHERE "
             "ProgID = 'Z02'"),
        QStringList({"SALES|Y||||Y|Y||"}));
    EXPECT_TRUE(row(f, 2).endsWith("|SALES|Y||||Y|Y|"));

    // On the last row the cursor stays.
    f.cmdSetEdit->click();
    f.cmdSetEdit->click();
    EXPECT_EQ(f.fgRight->Row(), 3);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM QZ_RIGHT WHERE ProgID = 'Z03'"), "1");
}

TEST_P(GrpRightTest, SpaceCyclesTheFlagUnderTheCursorAndEnterMovesOn)
{
    fmGrpRight f;
    show(f);
    toRights(f);
    const QString before = rows(kRights).join('\n');
    // No rights row: Space does nothing.
    f.fgRight->setRow(1);
    QTest::keyClick(f.fgRight, Qt::Key_Space);
    EXPECT_EQ(rows(kRights).join('\n'), before);
    EXPECT_EQ(f.fgRight->TextMatrix(1, 5), "");

    f.fgRight->setRow(2);
    f.fgRight->setCol(5);
    const auto stored = [&] { return scalar("SELECT RFlag FROM QZ_RIGHT WHERE ProgID = 'Z02'"); };
    for (const char* expected : {"N", "", "Y"}) {
        QTest::keyClick(f.fgRight, Qt::Key_Space);
        EXPECT_EQ(f.fgRight->TextMatrix(2, 5), expected);
        EXPECT_EQ(stored(), expected);
    }
    // Other texts stay as they are; the row is written all the same.
    exec("UPDATE QZ_RIGHT SET UpdDate = NULL WHERE ProgID = 'Z02'");
    f.fgRight->setCol(9);
    QTest::keyClick(f.fgRight, Qt::Key_Space);
    EXPECT_EQ(f.fgRight->TextMatrix(2, 9), "y");
    EXPECT_FALSE(scalar("SELECT UpdDate FROM QZ_RIGHT WHERE ProgID = 'Z02'").isEmpty());

    // Enter moves like Tab over the flags, from the last one to the first flag of the next row.
    QTest::keyClick(f.fgRight, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.fgRight->Col(), 10);
    f.fgRight->setCol(11);
    QTest::keyClick(f.fgRight, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.fgRight->Row(), 3);
    EXPECT_EQ(f.fgRight->Col(), 5);
}

TEST_P(GrpRightTest, ResetReplacesTheSystemsRightsOfTheGroupAsOneStep)
{
    fmGrpRight f;
    show(f);
    toRights(f);

    // A refused insert part-way leaves the rights as they were; the writer has reported it.
    const QString refusal = refuse("QZ_RIGHT", "INSERT", "NEW.ProgID = 'Z03'");
    const QStringList before = rows(kRights);
    f.cmdSetRight->click();
    EXPECT_EQ(rows(kRights), before);
    EXPECT_TRUE(errorLog().contains("ADD_QZ_RIGHT"));
    EXPECT_EQ(boxes(), 1);
    EXPECT_TRUE(row(f, 2).endsWith("|sales|Y|N|||y||"));

    // Without the refusal: the group's rows of the system go, the unregistered program's too,
    // and every program gets the run preset; other systems and groups keep theirs.
    allow(refusal, "QZ_RIGHT");
    f.cmdSetRight->click();
    EXPECT_EQ(rows(kRights), QStringList({
                                 "sales|POS|P01|Y|||||||",
                                 "ADMIN|ZEL|Z01|Y|||||||",
                                 "SALES|ZEL|Z01|Y||||Y|Y||",
                                 "SALES|ZEL|Z02|Y||||Y|Y||",
                                 "SALES|ZEL|Z03|Y||||Y|Y||",
                             }));
    EXPECT_TRUE(row(f, 3).endsWith("|ZEL|Z03|盤點|SALES|Y||||Y|Y|"));
    EXPECT_FALSE(services.rec.busy);
}

TEST_P(GrpRightTest, RemovalDeletesTheRowsRightsAndWalksDown)
{
    fmGrpRight f;
    show(f);
    toRights(f);
    // No rights row: nothing is deleted and the cursor stays.
    f.fgRight->setRow(1);
    f.cmdDelRight->click();
    EXPECT_EQ(f.fgRight->Row(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM QZ_RIGHT"), "4");

    f.fgRight->setRow(2);
    f.cmdDelRight->click();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM QZ_RIGHT WHERE ProgID = 'Z02'"), "0");
    EXPECT_EQ(row(f, 2), "|ZEL|Z02|說明文件||||||||");
    EXPECT_EQ(f.fgRight->Row(), 3);

    // On the last row the row goes and the cursor stays.
    f.cmdSetRun->click();
    f.cmdDelRight->click();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM QZ_RIGHT WHERE ProgID = 'Z03'"), "0");
    EXPECT_EQ(f.fgRight->Row(), 3);
}

ZEL_WRITER_ENGINES(GrpRightTest);

} // namespace
