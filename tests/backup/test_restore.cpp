// The base-data restore on both engines: files of a backup folder put back into their tables,
// each table emptied and loaded in one transaction, the question asked first, missing files and
// tables, a damaged file, a header-only file, and the order tables spared on request.
#include "BackupSite.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

using namespace zel;
using namespace zel::test;

namespace {

// Drives the restore through the window's own widgets and judges it by the grid's status texts and
// colours, the rows left in the tables and the recorded message boxes. SetUp seeds old rows, so a
// test can tell a replaced table from one left alone. The tests write their files with file();
// restore() then has the window list the folder, queues the answer to the question and clicks.
// That order matters: the run works from the listed rows, and the answer must be waiting when the
// click asks for it.
class RestoreTest : public BackupSite
{
protected:
    void SetUp() override
    {
        BackupSite::SetUp();
        // A skip or fatal failure inside the base SetUp returns from that function alone, so
        // without this check the seeding would go on with a half-made site.
        if (IsSkipped() || HasFatalFailure())
            return;
        base = dir.filePath(QStringLiteral("base"));
        QDir().mkpath(base);
        // Marker rows: "9=舊" still in MENUTYPE means the table was left alone or rolled back, its
        // absence means it was emptied.
        exec(QStringLiteral("INSERT INTO MENUTYPE (TypeNo, TypeName) VALUES (9, '舊')"));
        exec(QStringLiteral("INSERT INTO MENUITEM (TypeNo, ItemNo, ItemName) VALUES (9, 'OLD', '舊品')"));
        exec(QStringLiteral("INSERT INTO PO_H (StoreID, Remark) VALUES ('S1', 'old')"));
    }
    void file(const QString& name, const QString& header, const QStringList& lines)
    {
        // An empty list of lines gives a file holding just its header.
        QString text = header + QStringLiteral("\r\n");
        for (const QString& l : lines)
            text += l + QStringLiteral("\r\n");
        writeAnsiText(QDir(base).filePath(name), text);
    }
    // Lists the folder's files as the picker does, answers the question with Yes, runs.
    void restore(int answer = vbYes)
    {
        w->txtDataBackupDir->setText(base);
        services.rec.folderAnswers << base;
        w->cmdSelectDir[4]->click();
        services.rec.boxAnswers << answer;
        w->cmdDataRestore->click();
    }
    QStringList rowsOf(const QString& sql)
    {
        QStringList out;
        // Takes the first column alone, so queries that need two columns join them with ||.
        for (RecordsetPtr rs = cnn->OpenRecordset(sql); !rs->EOF_(); rs->MoveNext())
            out << rs->value(0).toString();
        return out;
    }
    QStringList menuTypes() { return rowsOf(QStringLiteral("SELECT TypeNo || '=' || TypeName FROM MENUTYPE ORDER BY TypeNo")); }
    // Row 0 is the grid's heading, so the first file is row 1.
    QString statusOf(int row) const { return w->fgFile->TextMatrix(row, fmDataBackup::colStatus); }
    QColor colourOf(int row) const { return w->fgFile->CellForeColor(row, 0); }

    QString base;
};

TEST_P(RestoreTest, GoodFilesReplaceTheirTablesAndMissingOnesAreLogged)
{
    // The second line covers a doubled apostrophe and a comma inside quotes, read back as "It's,
    // noodles"; the bare NULL in the third must arrive as a real null, which COALESCE shows as
    // "-".
    file(QStringLiteral("MENUITEM.txt"), QStringLiteral("TypeNo,ItemNo,ItemName"),
         {"1,'A01','牛肉麵'", "1,'A02','It''s, noodles'", "2,'B01',NULL"});
    file(QStringLiteral("MENUTYPE.TXT"), QStringLiteral("TypeNo,TypeName"), {"1,'麵類'", "2,'飯類'"});
    file(QStringLiteral("MATLIST.txt"), QStringLiteral("MatNo,MatName"), {});
    // No table has this name and it sorts first, so the first run stops at row 1 and leaves the
    // other files for the second.
    file(QStringLiteral("Gone.txt"), QStringLiteral("x"), {});
    restore();
    ASSERT_EQ(services.rec.boxes.size(), 1);
    EXPECT_EQ(services.rec.boxes.at(0).text, QStringLiteral("還原作業會使從上次備份後所新增的資料刪除\r\n確定執行嗎?"));
    EXPECT_EQ(services.rec.boxes.at(0).buttons, vbYesNo + vbDefaultButton2);
    EXPECT_EQ(services.rec.boxes.at(0).icon, MsgIcon::Question);
    // The list is in name order, not the order of writing, and takes in the upper-case extension.
    EXPECT_EQ(column(w->fgFile, 0), (QStringList{"Gone.txt", "MATLIST.txt", "MENUITEM.txt", "MENUTYPE.TXT"}));
    // Removed after the listing, so its row stays in the grid and the second click meets a file
    // that is gone.
    QFile::remove(QDir(base).filePath(QStringLiteral("Gone.txt")));

    // The run itself, once more now that a listed file has gone.
    services.rec.boxAnswers << vbYes;
    w->cmdDataRestore->click();
    EXPECT_EQ(column(w->fgFile, 1), (QStringList{"檔案不存在", "轉入成功,筆數:0", "轉入成功,筆數:3", "轉入成功,筆數:2"}));
    // An invalid QColor means the cell has no colour of its own: a missing file is marked neither
    // as success nor as failure.
    EXPECT_EQ(colourOf(1), QColor());
    for (int r = 2; r <= 4; ++r)
        EXPECT_EQ(colourOf(r), QColor(0, 0, 255)) << r;
    EXPECT_EQ(menuTypes(), (QStringList{"1=麵類", "2=飯類"}));
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT ItemNo || '|' || COALESCE(ItemName, '-') FROM MENUITEM ORDER BY ItemNo")),
              (QStringList{"A01|牛肉麵", "A02|It's, noodles", "B01|-"}));
    EXPECT_EQ(count(QStringLiteral("MATLIST")), 0);
    EXPECT_TRUE(readAnsiText(gLogFile).contains(QStringLiteral("Gone.txt")));
    EXPECT_EQ(statusText(), QStringLiteral("還原作業完成"));
    EXPECT_TRUE(w->isEnabled());
    // Both boxes are the question, one for each click; a missing file raises no box.
    EXPECT_EQ(services.rec.boxes.size(), 2) << errorLog().toStdString();
}

TEST_P(RestoreTest, ATableThatIsNotThereStopsTheRunAtItsFile)
{
    // The table name is the file name without its extension. The "A_" sorts this file ahead of two
    // good ones, which must then stay unprocessed.
    file(QStringLiteral("A_MENUTYPE.txt"), QStringLiteral("TypeNo,TypeName"), {"1,'x'"});
    file(QStringLiteral("MENUITEM.txt"), QStringLiteral("TypeNo,ItemNo"), {"1,'A01'"});
    file(QStringLiteral("MENUTYPE.txt"), QStringLiteral("TypeNo,TypeName"), {"1,'麵類'"});
    restore();
    // No table A_MENUTYPE: the run stops there, before the rows below it.
    EXPECT_EQ(column(w->fgFile, 1), (QStringList{"資料表不存在或無法刪除原資料", "", ""}));
    EXPECT_EQ(menuTypes(), QStringList{"9=舊"});
    EXPECT_NE(statusText(), QStringLiteral("還原作業完成"));
    EXPECT_TRUE(w->isEnabled());

    // A file name that is no plain table name never reaches the statement.
    const QStringList names{"MENUITEM.txt", "MENUITEM;DELETE FROM MENUTYPE.txt", "MENUTYPE.txt"};
    // Clears the first half's files, or A_MENUTYPE.txt would stop this run at row 1 again.
    QDir(base).removeRecursively();
    QDir().mkpath(base);
    for (const QString& n : names)
        file(n, QStringLiteral("TypeNo,TypeName"), {"1,'x'"});
    // The loop gave every file the MENUTYPE header; MENUITEM gets columns of its own here so that
    // it loads before the bad name is reached.
    file(names.at(0), QStringLiteral("TypeNo,ItemNo"), {"1,'A01'"});
    restore();
    EXPECT_EQ(column(w->fgFile, 1), (QStringList{"轉入成功,筆數:1", "資料表不存在或無法刪除原資料", ""}));
    // The table loaded before the stop keeps its new row, as each table has its own transaction.
    EXPECT_EQ(count(QStringLiteral("MENUITEM")), 1);
    // Had the DELETE inside the file name been run, this row would be gone.
    EXPECT_EQ(menuTypes(), QStringList{"9=舊"});
}

TEST_P(RestoreTest, ADamagedFileLeavesItsTableAsItWasAndTheRunGoesOn)
{
    // The fifth data line has text for the number and an empty value, after four good lines that
    // must be undone with it: the count reported is 0 and the OLD row is back.
    file(QStringLiteral("MENUITEM.txt"), QStringLiteral("TypeNo,ItemNo"),
         {"1,'A01'", "1,'A02'", "1,'A03'", "1,'A04'", "'one',,'A05'", "1,'A06'"});
    file(QStringLiteral("MENUTYPE.txt"), QStringLiteral("TypeNo,TypeName"), {"1,'麵類'"});
    restore();
    EXPECT_EQ(statusOf(1), QStringLiteral("未轉入成功,已成功筆數:0"));
    EXPECT_EQ(colourOf(1), QColor(255, 0, 0));
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT ItemNo FROM MENUITEM")), QStringList{"OLD"});
    EXPECT_EQ(statusOf(2), QStringLiteral("轉入成功,筆數:1"));
    EXPECT_EQ(menuTypes(), QStringList{"1=麵類"});
    // Unlike a missing table, a damaged file does not end the run, so the completion text still
    // appears.
    EXPECT_EQ(statusText(), QStringLiteral("還原作業完成"));
    // The loader's box names the failing line.
    ASSERT_EQ(services.rec.boxes.size(), 2);
    EXPECT_TRUE(services.rec.boxes.at(1).text.contains(QStringLiteral("LoadTextToDB")));
    EXPECT_TRUE(services.rec.boxes.at(1).text.contains(QStringLiteral("6"))) << services.rec.boxes.at(1).text.toStdString();
}

TEST_P(RestoreTest, TheOrderTablesAreSparedOnRequest)
{
    file(QStringLiteral("PO_H.txt"), QStringLiteral("StoreID,Remark"), {"'S2','new'"});
    // The mixed case shows that the order tables are recognised whatever the case of the file
    // name.
    file(QStringLiteral("po_i.TXT"), QStringLiteral("StoreID,Remark"), {"'S2','new'"});
    file(QStringLiteral("MENUTYPE.txt"), QStringLiteral("TypeNo,TypeName"), {"1,'麵類'"});
    w->chkNotLoadPO->setChecked(true);
    restore();
    EXPECT_EQ(column(w->fgFile, 1), (QStringList{"轉入成功,筆數:1", "訂單檔不轉入", "訂單檔不轉入"}));
    // The row from SetUp is still there, so a spared table is not emptied either.
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT Remark FROM PO_H")), QStringList{"old"});
    EXPECT_EQ(count(QStringLiteral("PO_I")), 0);
    EXPECT_EQ(menuTypes(), QStringList{"1=麵類"});
}

TEST_P(RestoreTest, NoAndTheChecksChangeNothing)
{
    file(QStringLiteral("MENUTYPE.txt"), QStringLiteral("TypeNo,TypeName"), {"1,'麵類'"});
    restore(vbNo);
    EXPECT_EQ(menuTypes(), QStringList{"9=舊"});
    EXPECT_EQ(column(w->fgFile, 1), QStringList{""});

    // The first case has no files and no folder, yet expects the message about files: the list is
    // checked before the folder. Two blanks count as no folder at all.
    const struct
    {
        bool listed;
        const char* folder;
        const char* status;
    } cases[] = {
        {false, "", "指定的目錄下無基本資料備份檔"},
        {true, "  ", "請指定備目錄"},
        {true, "/no/such/folder", "備份目錄不存在,請重新指定"},
    };
    for (const auto& c : cases) {
        if (!c.listed)
            w->fgFile->setRows(1);
        w->txtDataBackupDir->setText(QString::fromUtf8(c.folder));
        w->cmdDataRestore->click();
        EXPECT_EQ(statusText(), QString::fromUtf8(c.status)) << c.status;
        if (!c.listed) {
            // Listed again for the cases below.
            w->txtDataBackupDir->setText(base);
            w->cmdSelectDir[4]->click();
        }
    }
    // The one box is the question answered No above; the three checks end the click before asking.
    EXPECT_EQ(services.rec.boxes.size(), 1);
    EXPECT_EQ(menuTypes(), QStringList{"9=舊"});
}

ZEL_WRITER_ENGINES(RestoreTest);

} // namespace
