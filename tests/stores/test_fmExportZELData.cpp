// The shared master-data export on both engines: the file's exact bytes, the FTP root and its
// Update folder (UpdateDir, a share of the database server, a drive path), the refusals, and
// failures that leave the last export in place.
#include "StoreSite.h"

#include "platform/AnsiCodec.h"
#include "platform/IndexTab.h"
#include "platform/Profile.h"
#include "platform/StatusPanel.h"
#include "platform/TextFile.h"
#include "platform/UserSettings.h"
#include "platform/WinPath.h"
#include "stores/fmExportZELData.h"
#include "support/ModalHelper.h"
#include "support/ScopedEnv.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace zel;
using namespace zel::test;

namespace {

// Seeds one set of master data, drives the real export window through its own buttons, and
// compares the Kavlin.txt it writes with an expected text. SetUp points drive D: and the network
// share root into the test's temporary folder, so the Windows paths typed into the window land on
// files the test can read back. The window helper opens the form, runs a test's steps inside it
// and leaves through the exit button; checks on the file follow once the form has closed. The
// expected lines in kSections belong to the rows of masterData, so a change to one needs a change
// to the other.
class ExportTest : public StoreSite
{
protected:
    void SetUp() override
    {
        StoreSite::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be checked here; otherwise the lines below would go on with a fixture that is only
        // half set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The export button works only in this mode. The last test switches it off, so it is set
        // again for each test.
        gZELMode = true;
        gDateFmt = QStringLiteral("YYYY/MM/DD");
        gDateSep = QStringLiteral("/");
        // With these variables "D:\FTPDir" resolves to the folder D/FTPDir under dir. They are
        // built here and not as plain members because dir is ready only after the base SetUp.
        drive = std::make_unique<ScopedEnv>("ZEL_DRIVE_D", dir.filePath(QStringLiteral("D")));
        unc = std::make_unique<ScopedEnv>("ZEL_UNC_ROOT", dir.filePath(QStringLiteral("UNC")));
        QDir().mkpath(dir.filePath(QStringLiteral("D/FTPDir")));
        settings::SaveSetting(QStringLiteral("ZEL"), programName(), QStringLiteral("FTPRoot"),
                              QStringLiteral("D:\\FTPDir"));
    }
    void TearDown() override
    {
        // Saved settings are not part of the fixture object, and the last test stores a folder of
        // its own under this key, so it is removed before the folder goes.
        settings::DeleteSetting(QStringLiteral("ZEL"), programName(), QStringLiteral("FTPRoot"));
        StoreSite::TearDown();
    }
    void masterData()
    {
        // The rows are picked for the edge cases of the format: group 950 must be missing from the
        // MENUTYPE section while its item 99 stays, 110.5 keeps its decimal, a NULL text becomes
        // '' and a NULL quantity becomes 0, and the quote in O'Brien stays doubled.
        exec(QStringLiteral(
            "INSERT INTO MENUTYPE (TypeNo, TypeName, Price1Cap, Price2Cap, Price3Cap, Discount, Remark)"
            " VALUES (100, '飯類', '大', '中', '小', '9折', '主食'), (950, '內部', '', '', '', '', '')"));
        exec(QStringLiteral(
            "INSERT INTO MENUITEM (TypeNo, ItemNo, ItemName, ItemCode, ItemType, Price1, Price2, Price3,"
            " KPtype, OpenCode, ImgFile, Remark, AvailTime, CtrlFlag) VALUES"
            " (100, '01', '雞腿飯', 'A01', 'F', 120, 110.5, 100, 'K1', 'N', 'a.jpg', '', '1100-1400', 'Y'),"
            " (950, '99', '員工餐', 'Z99', 'F', 0, 0, 0, 'K1', 'N', '', '', '', 'N')"));
        exec(QStringLiteral(
            "INSERT INTO MENUNOTE (TypeNo, ListNo, ItemNote, Remark) VALUES (100, 1, '不要辣', NULL)"));
        exec(QStringLiteral("INSERT INTO MATLIST (MatNo, MatType, MatName, MatUnit, MatPrice, Remark)"
                            " VALUES ('M01', '肉', '雞腿', '支', 35.5, 'O''Brien')"));
        exec(QStringLiteral("INSERT INTO MATUSAGE (MatName, ItemName, UQty1, UQty2, UQty3, Remark)"
                            " VALUES ('雞腿', '雞腿飯', 1, 1.25, NULL, '')"));
        exec(QStringLiteral("INSERT INTO SHIFT (ShiftID, ShiftName, TimeB, TimeE, Remark) VALUES ('1', "
                            "'早班', '08:00', '16:00', '')"));
        exec(QStringLiteral(
            "INSERT INTO xxCODE (CodeType, Code, Dscp, Remark) VALUES ('PAY', '01', '現金', '')"));
        // No section of kSections belongs to this table. The row is here so that an export that
        // did write it would fail the comparison of the whole file.
        exec(QStringLiteral(
            "INSERT INTO xxCODETYPE (CodeType, CodeDscp, SysFlag, CodeLen) VALUES ('PAY', '付款', 'Y', 2)"));
        exec(QStringLiteral("INSERT INTO RPTTIMESET (ListNo, RptTimeName, TimeB, TimeE, Remark) VALUES (1, "
                            "'午餐', '11:00', '14:00', '')"));
    }
    // Opens the window, runs `actions` in it, closes it.
    void window(const std::function<void(fmExportZELData&)>& actions)
    {
        fmExportZELData w;
        // The handler has to be in place before ShowForm, which does not return until the form is
        // closed. Capturing w by reference is fine because w outlives that call.
        whenModalShownOf("zel::fmExportZELData", [&w, actions](QWidget*) {
            actions(w);
            // Without this click the form would stay open and the test would never get past
            // ShowForm.
            w.cmdExit->click();
        });
        w.ShowForm();
    }
    static QList<QCheckBox*> ticks(fmExportZELData& w)
    {
        // Six boxes stand for eight sections. The menu box covers more than one table: ticked
        // alone, it still trips over the comma in MENUITEM in the test of the failed export.
        return {w.chkAddMenu,  w.chkAddMatList, w.chkAddMatUsage,
                w.chkAddShift, w.chkAddxxCode,  w.chkAddRptTimeSet};
    }
    static QByteArray bytesOf(const QString& path)
    {
        QFile f(path);
        // The marker keeps a missing file apart from an empty one. Two missing files would still
        // compare equal, so a test that compares before and after must first check that the
        // content is real.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QString ftpFile(const QString& rest) const { return dir.filePath(QStringLiteral("D/FTPDir/") + rest); }
    static QStringList tmpFiles(const QString& folder)
    {
        // A leftover *.tmp file would mean that an export stopped without cleaning up. A folder
        // that does not exist gives an empty list as well.
        return QDir(folder).entryList({QStringLiteral("*.tmp")}, QDir::Files);
    }
    int boxCount() const { return boxes(); }

    std::unique_ptr<ScopedEnv> drive, unc;
};

// Tests cut sections out of this list by position: SHIFT starts at index 16 and RPTTIMESET at 22,
// each with a title, a column line and one row. MENUITEM has two rows and so takes four entries. A
// line added in the middle shifts these positions and the mid() calls with them.
const QStringList kSections{
    QStringLiteral("TABLECSV_MENUTYPE"),
    QStringLiteral("TypeNo,TypeName,Price1Cap,Price2Cap,Price3Cap,Discount,Remark"),
    QStringLiteral("100,'飯類','大','中','小','9折','主食'"),
    QStringLiteral("TABLECSV_MENUITEM"),
    QStringLiteral("TypeNo,ItemNo,ItemName,ItemCode,ItemType,Price1,Price2,Price3,KPtype,OpenCode,ImgFile,"
                   "Remark,AvailTime,CtrlFlag"),
    QStringLiteral("100,'01','雞腿飯','A01','F',120,110.5,100,'K1','N','a.jpg','','1100-1400','Y'"),
    QStringLiteral("950,'99','員工餐','Z99','F',0,0,0,'K1','N','','','','N'"),
    QStringLiteral("TABLECSV_MENUNOTE"),
    QStringLiteral("TypeNo,ListNo,ItemNote,Remark"),
    QStringLiteral("100,1,'不要辣',''"),
    QStringLiteral("TABLECSV_MATLIST"),
    QStringLiteral("MatNo,MatType,MatName,MatUnit,MatPrice,Remark"),
    QStringLiteral("'M01','肉','雞腿','支',35.5,'O''Brien'"),
    QStringLiteral("TABLECSV_MATUSAGE"),
    QStringLiteral("MatName,ItemName,UQty1,UQty2,UQty3,Remark"),
    QStringLiteral("'雞腿','雞腿飯',1,1.25,0,''"),
    QStringLiteral("TABLECSV_SHIFT"),
    QStringLiteral("ShiftID,ShiftName,TimeB,TimeE,Remark"),
    QStringLiteral("'1','早班','08:00','16:00',''"),
    QStringLiteral("TABLECSV_xxCODE"),
    QStringLiteral("CodeType,Code,Dscp,Remark"),
    QStringLiteral("'PAY','01','現金',''"),
    QStringLiteral("TABLECSV_RPTTIMESET"),
    QStringLiteral("ListNo,RptTimeName,TimeB,TimeE,Remark"),
    QStringLiteral("1,'午餐','11:00','14:00',''"),
};

} // namespace

TEST_P(ExportTest, EveryBoxTickedWritesTheEightSectionsAfterTheTimeOfTheRun)
{
    masterData();
    QString root, status;
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1000);
    window([&](fmExportZELData& w) {
        // The root is read before anything is clicked, so it shows what the window made of the
        // saved setting: "D:\FTPDir" was stored without a closing backslash and appears with one.
        root = w.txtFTPRoot->text();
        for (QCheckBox* c : ticks(w))
            c->setChecked(true);
        w.cmdSaveData->click();
        status = w.elaMsg->Caption();
        // The picture is taken only when the variable names a folder; no check depends on it.
        const QString out = qEnvironmentVariable("ZEL_SCREENSHOT_DIR");
        if (!out.isEmpty())
            w.grab().save(out + QStringLiteral("/fmExportZELData.png"));
    });
    const QDateTime after = QDateTime::currentDateTime();
    EXPECT_EQ(root, QStringLiteral("D:\\FTPDir\\"));
    EXPECT_EQ(status, QStringLiteral("轉出完成"));

    const QByteArray bytes = bytesOf(ftpFile(QStringLiteral("Update/Kavlin.txt")));
    // The closing CR LF makes split() return an empty last entry, which removeLast() then drops.
    // Without this check a file lacking the line end would lose a real line there.
    ASSERT_TRUE(bytes.endsWith("\r\n"));
    QStringList lines = ansi::decode(bytes).split(QStringLiteral("\r\n"));
    lines.removeLast();
    ASSERT_FALSE(lines.isEmpty());
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^FILEDATE_(\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d)$"))
            .match(lines.first());
    // The first bytes are printed in hex because a wrong encoding may not show in the decoded
    // text.
    ASSERT_TRUE(m.hasMatch()) << "[" << lines.first().toStdString() << "]"
                              << bytes.left(60).toHex().toStdString();
    const QDateTime stamp = QDateTime::fromString(m.captured(1), QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    // The stamp has whole seconds only, so the lower bound is cut to a whole second too. A run
    // begun at 10:00:05.700 may write 10:00:05, which is earlier than its own start; the bound is
    // 10:00:04.000 and accepts it.
    EXPECT_TRUE(stamp >= before.addMSecs(-before.time().msec()) && stamp <= after)
        << m.captured(1).toStdString();
    // The whole file in CP950 with CR LF: group 950 left out of MENUTYPE, its item kept.
    EXPECT_EQ(bytes, ansi::encode((QStringList{lines.first()} + kSections).join(QStringLiteral("\r\n")) +
                                  QStringLiteral("\r\n")));
    EXPECT_FALSE(bytes.contains('\n' + QByteArray("\n")));
    EXPECT_EQ(tmpFiles(ftpFile(QStringLiteral("Update"))), QStringList());
    EXPECT_EQ(boxCount(), 0) << errorLog().toStdString();
}

TEST_P(ExportTest, EmptyTablesAndOneBoxAndTheUpdateDirOfTheParameterFile)
{
    // Every ticked table empty: the FILEDATE_ line alone.
    window([&](fmExportZELData& w) {
        for (QCheckBox* c : ticks(w))
            c->setChecked(true);
        w.cmdSaveData->click();
        EXPECT_EQ(w.elaMsg->Caption(), QStringLiteral("轉出完成"));
    });
    QStringList lines = readAnsiLines(ftpFile(QStringLiteral("Update/Kavlin.txt")));
    // An empty table leaves neither its title nor its column line, so nothing follows the stamp.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("FILEDATE_")));

    // UpdateDir elsewhere: the file goes there, yet the FTP root's Update folder is still made.
    masterData();
    // The folder made by the first export is removed, so that finding it again further down proves
    // that the second export created it.
    QDir(ftpFile(QStringLiteral("Update"))).removeRecursively();
    const QString other = dir.filePath(QStringLiteral("D/Other"));
    QDir().mkpath(other);
    ASSERT_TRUE(profile::writeString(QStringLiteral("PARAM"), QStringLiteral("UpdateDir"),
                                     QStringLiteral("D:\\Other"), gIniFile));
    window([&](fmExportZELData& w) {
        w.chkAddRptTimeSet->setChecked(true);
        w.cmdSaveData->click();
    });
    lines = readAnsiLines(QDir(other).filePath(QStringLiteral("Kavlin.txt")));
    // The stamp plus the three lines of RPTTIMESET. mid(1) skips the stamp, whose time cannot be
    // known beforehand.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines.mid(1), kSections.mid(22));
    EXPECT_TRUE(QFileInfo(ftpFile(QStringLiteral("Update"))).isDir());
    EXPECT_FALSE(QFile::exists(ftpFile(QStringLiteral("Update/Kavlin.txt"))));
}

TEST_P(ExportTest, RefusalsWriteNothing)
{
    const QString kavlin = ftpFile(QStringLiteral("Update/Kavlin.txt"));
    QDir().mkpath(ftpFile(QStringLiteral("Update")));
    // An old file with known content shows that a refusal neither replaces nor deletes it, which
    // an absent file could not show.
    writeAnsiText(kavlin, QStringLiteral("舊檔\r\n"));
    struct Case
    {
        QString root;
        bool tick;
        QString status;
        // The tab expected in front after the refusal: 1 when the FTP root is at fault, 0 when no
        // box is ticked.
        int page;
    };
    // Each case has one fault only: the bad roots come with a ticked box, and the unticked box
    // comes with a good root. A root of blanks counts as not set.
    const QList<Case> cases{
        {QStringLiteral("  "), true, QStringLiteral("未設定FTP根目錄的位置"), 1},
        {QStringLiteral("D:\\NoSuch\\"), true, QStringLiteral("FTP根目錄的位置不存在"), 1},
        {QStringLiteral("D:\\FTPDir\\"), false, QStringLiteral("請勾選要轉出的資料類型"), 0},
    };
    for (const Case& c : cases) {
        window([&](fmExportZELData& w) {
            w.txtFTPRoot->setText(c.root);
            w.chkAddMenu->setChecked(c.tick);
            w.cmdSaveData->click();
            EXPECT_EQ(w.elaMsg->Caption(), c.status);
            EXPECT_EQ(w.tabPage->currentIndex(), c.page) << c.status.toStdString();
        });
    }
    EXPECT_EQ(readAnsiText(kavlin), QStringLiteral("舊檔\r\n"));

    // The Update folder cannot be made (a file of that name in the way).
    const QString blocked = dir.filePath(QStringLiteral("D/Blocked"));
    QDir().mkpath(blocked);
    // A plain file takes the name, so no folder Update can be created beside it.
    writeAnsiText(QDir(blocked).filePath(QStringLiteral("Update")), QStringLiteral("x"));
    window([&](fmExportZELData& w) {
        w.txtFTPRoot->setText(QStringLiteral("D:\\Blocked\\"));
        w.chkAddMenu->setChecked(true);
        w.cmdSaveData->click();
        EXPECT_EQ(w.elaMsg->Caption(), QStringLiteral("無法建立轉出目錄(D:\\Blocked\\Update)"));
    });
    // All four refusals speak through the status panel; none opens a message box.
    EXPECT_EQ(boxCount(), 0);
}

TEST_P(ExportTest, AFailedQueryOrAValueTheFileCannotHoldKeepsTheLastExport)
{
    masterData();
    const QString kavlin = ftpFile(QStringLiteral("Update/Kavlin.txt"));
    window([&](fmExportZELData& w) {
        for (QCheckBox* c : ticks(w))
            c->setChecked(true);
        w.cmdSaveData->click();
    });
    const QByteArray last = bytesOf(kavlin);
    // This guards the comparisons below, since bytesOf gives the same marker for every file it
    // cannot open.
    ASSERT_TRUE(last.contains("TABLECSV_RPTTIMESET"));

    // The last section's query fails: reported, no "轉出完成", the file of the last export stays.
    exec(QStringLiteral("DROP TABLE RPTTIMESET"));
    QString status;
    window([&](fmExportZELData& w) {
        for (QCheckBox* c : ticks(w))
            c->setChecked(true);
        w.cmdSaveData->click();
        status = w.elaMsg->Caption();
    });
    EXPECT_NE(status, QStringLiteral("轉出完成"));
    // A fatal check, because first() on an empty list below would be invalid.
    ASSERT_EQ(boxCount(), 1);
    EXPECT_TRUE(
        services.rec.boxes.first().text.contains(QStringLiteral("fmExportZELData_cmdSaveData_Click")));
    EXPECT_EQ(bytesOf(kavlin), last);
    EXPECT_EQ(tmpFiles(ftpFile(QStringLiteral("Update"))), QStringList());

    // A comma in an item's name: the status names table, column and the row's first value.
    exec(QStringLiteral("UPDATE MENUITEM SET ItemName = '雞腿,飯' WHERE ItemNo = '01'"));
    window([&](fmExportZELData& w) {
        // Only the menu box is ticked, so the missing RPTTIMESET table plays no part and the comma
        // is the one cause of failure.
        w.chkAddMenu->setChecked(true);
        w.cmdSaveData->click();
        status = w.elaMsg->Caption();
    });
    EXPECT_EQ(status, QStringLiteral("資料含逗號或換行:MENUITEM.ItemName(TypeNo=100)"));
    EXPECT_EQ(bytesOf(kavlin), last);
    EXPECT_EQ(tmpFiles(ftpFile(QStringLiteral("Update"))), QStringList());
}

TEST_P(ExportTest, TheFTPRootStartsFromTheSettingOrTheDatabaseServersShare)
{
    // No setting: the share FTPDir of the database server, mapped under the share root.
    settings::DeleteSetting(QStringLiteral("ZEL"), programName(), QStringLiteral("FTPRoot"));
    ASSERT_TRUE(profile::writeString(QStringLiteral("Param"), QStringLiteral("ZEL_DBSource"),
                                     QStringLiteral("DBHOST"), gIniFile));
    QDir().mkpath(dir.filePath(QStringLiteral("UNC/DBHOST/FTPDir")));
    masterData();
    window([&](fmExportZELData& w) {
        EXPECT_EQ(w.txtFTPRoot->text(), QStringLiteral("\\\\DBHOST\\FTPDir\\"));
        EXPECT_EQ(w.tabPage->currentIndex(), 0);
        for (QCheckBox* c : ticks(w))
            EXPECT_FALSE(c->isChecked());
        w.chkAddShift->setChecked(true);
        w.cmdSaveData->click();
        EXPECT_EQ(w.elaMsg->Caption(), QStringLiteral("轉出完成"));
    });
    EXPECT_EQ(readAnsiLines(dir.filePath(QStringLiteral("UNC/DBHOST/FTPDir/Update/Kavlin.txt"))).mid(1),
              kSections.mid(16, 3));

    // Choosing a folder saves it as the setting; outside headquarters mode the export is off.
    gZELMode = false;
    // This is the scripted answer of the folder picker, queued before the double click that opens
    // it. The path appears in the box just as it was picked, with no backslash added.
    services.rec.folderAnswers << dir.filePath(QStringLiteral("D/FTPDir"));
    window([&](fmExportZELData& w) {
        EXPECT_FALSE(w.cmdSaveData->isEnabled());
        QTest::mouseDClick(w.txtFTPRoot, Qt::LeftButton);
        EXPECT_EQ(w.txtFTPRoot->text(), dir.filePath(QStringLiteral("D/FTPDir")));
    });
    EXPECT_EQ(settings::GetSetting(QStringLiteral("ZEL"), programName(), QStringLiteral("FTPRoot")),
              dir.filePath(QStringLiteral("D/FTPDir")));
}

ZEL_WRITER_ENGINES(ExportTest);
