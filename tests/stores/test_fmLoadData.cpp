// The base-data loader over two stores of the store list, one of them without a database file:
// marks of the data folder, the full load, the one-table load and its question, a damaged file,
// and store IDs that would name a path of their own.
#include "StoreSite.h"

#include "platform/FlexGrid.h"
#include "platform/StatusPanel.h"
#include "platform/TextFile.h"
#include "platform/UserSettings.h"
#include "platform/WinPath.h"
#include "stores/fmLoadData.h"
#include "support/ModalHelper.h"

#include <QLineEdit>
#include <QPushButton>

using namespace zel;
using namespace zel::test;

namespace {

class LoadDataTest : public StoreSite
{
protected:
    void SetUp() override
    {
        StoreSite::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        dat = dir.filePath(QStringLiteral("DAT"));
        base = dir.filePath(QStringLiteral("base"));
        QDir().mkpath(dat);
        QDir().mkpath(base);
        storeDb(QDir(dat).filePath(QStringLiteral("S01.MDB")));
        storeList({QStringLiteral("S01,一店"), QStringLiteral("S02,二店"), QStringLiteral(",空白")});
        menuTypes(QStringList{QStringLiteral("1,'飯類'"), QStringLiteral("2,'麵類'")});
        settings::SaveSetting(QStringLiteral("VK35"), programName(), QStringLiteral("BaseDataDir"), base);
    }
    void TearDown() override
    {
        fmLoadData::unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settings::DeleteSetting(QStringLiteral("VK35"), programName(), QStringLiteral("BaseDataDir"));
        StoreSite::TearDown();
    }
    // A store database file with one old MENUTYPE row.
    void storeDb(const QString& file)
    {
        SiteDb::applySqliteScript(file, SiteDb::scriptDir() + QStringLiteral("/sqliteStore.sql"));
        ConnectionPtr c;
        ASSERT_TRUE(ConnectADO(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + file, c));
        c->Execute(QStringLiteral("INSERT INTO MENUTYPE (TypeNo, TypeName) VALUES (9, '舊')"));
    }
    void storeList(const QStringList& lines)
    {
        writeAnsiText(progFile(QStringLiteral("Store.txt")),
                      QStringLiteral("StoreID,StoreName\r\n") + lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    }
    void menuTypes(const QStringList& lines)
    {
        writeAnsiText(QDir(base).filePath(QStringLiteral("MENUTYPE.TXT")),
                      QStringLiteral("TypeNo,TypeName\r\n") + lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    }
    // The MENUTYPE rows of a store file as "TypeNo=TypeName" in TypeNo order.
    static QStringList menuTypesOf(const QString& file)
    {
        ConnectionPtr c;
        if (!ConnectADO(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + file, c))
            return {QStringLiteral("<no database>")};
        QStringList out;
        RecordsetPtr rs = c->OpenRecordset(QStringLiteral("SELECT TypeNo, TypeName FROM MENUTYPE ORDER BY TypeNo"));
        for (; !rs->EOF_(); rs->MoveNext())
            out << rs->value(0).toString() + QLatin1Char('=') + rs->value(1).toString();
        return out;
    }
    QStringList s01() const { return menuTypesOf(QDir(dat).filePath(QStringLiteral("S01.MDB"))); }
    // Opens the window and runs `actions` in it once it shows.
    void loader(const std::function<void(fmLoadData&)>& actions)
    {
        fmLoadData& w = fmLoadData::instance();
        whenModalShownOf("zel::fmLoadData", [&w, actions](QWidget*) {
            actions(w);
            w.cmdExit->click();
        });
        w.ShowForm();
    }
    static QStringList grid(FlexGrid* g)
    {
        QStringList out;
        for (int r = 1; r < g->Rows(); ++r)
            out << g->TextMatrix(r, 0) + QLatin1Char('|') + g->TextMatrix(r, 1) + QLatin1Char('|') + g->TextMatrix(r, 2);
        return out;
    }
    int pausesOf(int ms) const { return int(services.rec.pauses.count(ms)); }

    QString dat, base;
};

TEST_P(LoadDataTest, FullLoadReplacesTheTablesOfTheStoresThatOpenAndMakesNoFile)
{
    QStringList marks, list, log;
    loader([&](fmLoadData& w) {
        marks = grid(w.fgList);
        w.cmdLoadMenu->click();
        list = grid(w.fgList);
        log = grid(w.fgLog);
        // The window after the load, for a person to look at.
        const QString out = qEnvironmentVariable("ZEL_SCREENSHOT_DIR");
        if (!out.isEmpty())
            w.grab().save(out + QStringLiteral("/fmLoadData.png"));
    });
    QStringList expectedMarks{QStringLiteral("MENUTYPE|V|MENUTYPE.TXT")};
    QStringList expectedList{QStringLiteral("MENUTYPE|載入OK|2")};
    for (const QString& t : fmLoadData::baseTables().mid(1)) {
        expectedMarks << t + QStringLiteral("|-|");
        expectedList << t + QStringLiteral("|異常|檔案不存在");
    }
    EXPECT_EQ(marks, expectedMarks);
    EXPECT_EQ(list, expectedList);
    EXPECT_EQ(log, (QStringList{QStringLiteral("S01|MENUTYPE|載入OK，筆數：2"), QStringLiteral("S02|MENUTYPE|無法連接資料庫")}));
    EXPECT_EQ(s01(), (QStringList{QStringLiteral("1=飯類"), QStringLiteral("2=麵類")}));
    EXPECT_FALSE(QFile::exists(QDir(dat).filePath(QStringLiteral("S02.MDB"))));
    EXPECT_EQ(QDir(dat).entryList(QDir::Files), QStringList{QStringLiteral("S01.MDB")});
    // The waits were asked for (1.5 s after the emptying, 1 s after the table), not slept.
    EXPECT_EQ(pausesOf(1500), 1);
    EXPECT_EQ(pausesOf(1000), 1);
    EXPECT_EQ(boxes(), 0) << errorLog().toStdString();
}

TEST_P(LoadDataTest, DamagedFileLeavesTheStoresTableAsItWas)
{
    menuTypes({QStringLiteral("1,'飯類'"), QStringLiteral("2,麵類沒有引號"), QStringLiteral("3,'湯'")});
    QStringList list, log;
    loader([&](fmLoadData& w) {
        w.cmdLoadMenu->click();
        list = grid(w.fgList);
        log = grid(w.fgLog);
    });
    EXPECT_EQ(list.value(0), QStringLiteral("MENUTYPE|載入OK|"));
    EXPECT_EQ(log.value(0), QStringLiteral("S01|MENUTYPE|轉置失敗"));
    EXPECT_EQ(s01(), QStringList{QStringLiteral("9=舊")});
    EXPECT_EQ(boxes(), 1); // the loader's own report
}

TEST_P(LoadDataTest, OneTableLoadAsksWhetherToEmptyTheTableFirst)
{
    struct Case
    {
        int answer;
        QStringList file;
        QStringList rows;
        QString status;
        QStringList log;
    } cases[] = {
        {vbYes, {QStringLiteral("1,'飯類'")}, {QStringLiteral("1=飯類")}, QStringLiteral("MENUTYPE|OK|1"),
         {QStringLiteral("S01|MENUTYPE|資料載入OK"), QStringLiteral("S02|MENUTYPE|無法連接資料庫")}},
        {vbNo, {QStringLiteral("2,'麵類'")}, {QStringLiteral("1=飯類"), QStringLiteral("2=麵類")},
         QStringLiteral("MENUTYPE|OK|1"),
         {QStringLiteral("S01|MENUTYPE|資料載入OK"), QStringLiteral("S02|MENUTYPE|無法連接資料庫")}},
        // All lines or none: the good line before the damaged one does not stay.
        {vbNo, {QStringLiteral("3,'湯'"), QStringLiteral("4,壞")}, {QStringLiteral("1=飯類"), QStringLiteral("2=麵類")},
         QStringLiteral("MENUTYPE|異常|MENUTYPE.TXT"),
         {QStringLiteral("S01|MENUTYPE|寫入失敗"), QStringLiteral("S02|MENUTYPE|無法連接資料庫")}},
        {vbYes, {QStringLiteral("5,'粥'"), QStringLiteral("6,壞")}, {QStringLiteral("1=飯類"), QStringLiteral("2=麵類")},
         QStringLiteral("MENUTYPE|異常|MENUTYPE.TXT"),
         {QStringLiteral("S01|MENUTYPE|寫入失敗"), QStringLiteral("S02|MENUTYPE|無法連接資料庫")}},
        // Cancel touches no store.
        {vbCancel, {QStringLiteral("7,'麵'")}, {QStringLiteral("1=飯類"), QStringLiteral("2=麵類")},
         QStringLiteral("MENUTYPE|V|MENUTYPE.TXT"), {}},
    };
    for (const Case& c : cases) {
        menuTypes(c.file);
        services.rec.boxes.clear();
        services.rec.boxAnswers = {c.answer};
        QStringList list, log;
        loader([&](fmLoadData& w) {
            w.fgList->setRow(1);
            w.cmdLoadFile->click();
            list = grid(w.fgList);
            log = grid(w.fgLog);
        });
        ASSERT_FALSE(services.rec.boxes.isEmpty());
        EXPECT_EQ(services.rec.boxes[0].text, QStringLiteral("轉入檔案:MENUTYPE\r\n是否要清除現有資料?"));
        EXPECT_EQ(services.rec.boxes[0].buttons & 7, int(vbYesNoCancel));
        EXPECT_EQ(s01(), c.rows) << c.answer << " " << c.file.join(' ').toStdString();
        EXPECT_EQ(list.value(0), c.status) << c.answer;
        EXPECT_EQ(log, c.log) << c.answer;
    }
}

TEST_P(LoadDataTest, StoreIdsThatNameAPathOfTheirOwnReachNoFile)
{
    // Where "..\S01" would lead: the program folder's parent.
    const QString outside = dir.filePath(QStringLiteral("S01.MDB"));
    storeDb(outside);
    storeList({QStringLiteral("..\\S01,上層"), QStringLiteral("../S01,上層"), QStringLiteral("DAT/S01,子目錄"),
               QStringLiteral("C:S01,磁碟"), QStringLiteral(".,點"), QStringLiteral("..,兩點"),
               QStringLiteral("S01;X=1,分號")});
    QStringList log;
    loader([&](fmLoadData& w) {
        w.cmdLoadMenu->click();
        log = grid(w.fgLog);
    });
    ASSERT_EQ(log.size(), 7);
    for (const QString& line : log)
        EXPECT_TRUE(line.endsWith(QStringLiteral("|MENUTYPE|無法連接資料庫"))) << line.toStdString();
    EXPECT_EQ(menuTypesOf(outside), QStringList{QStringLiteral("9=舊")});
    EXPECT_EQ(s01(), QStringList{QStringLiteral("9=舊")});
    EXPECT_EQ(QDir(dat).entryList(QDir::Files), QStringList{QStringLiteral("S01.MDB")});
}

TEST_P(LoadDataTest, FolderStoreListAndWindowEvents)
{
    // No folder saved: nothing marked; a full load asks for one.
    settings::DeleteSetting(QStringLiteral("VK35"), programName(), QStringLiteral("BaseDataDir"));
    QString panel;
    QStringList marks;
    services.rec.folderAnswers = {base};
    loader([&](fmLoadData& w) {
        marks = grid(w.fgList);
        w.cmdLoadMenu->click();
        panel = w.elaMsg->Caption();
        // The picker stores the folder and marks the rows.
        w.cmdSelectFile->click();
        EXPECT_EQ(w.txtDir->text(), base);
        EXPECT_EQ(w.fgList->TextMatrix(1, 1), QStringLiteral("V"));
        // The log takes the list's place and gives it back.
        w.cmdLog->click();
        EXPECT_TRUE(w.fgList->isHidden());
        EXPECT_FALSE(w.fgLog->isHidden());
        w.cmdLog->click();
        EXPECT_FALSE(w.fgList->isHidden());
        // A close request hides the window.
        w.close();
        EXPECT_FALSE(w.isVisible());
        EXPECT_TRUE(w.elaMsg->Caption().isEmpty());
    });
    EXPECT_EQ(marks.value(0), QStringLiteral("MENUTYPE||"));
    EXPECT_EQ(panel, QStringLiteral("請先選擇目錄"));
    EXPECT_TRUE(fmLoadData::isLoaded());
    // The next opening starts with the folder and its marks.
    loader([&](fmLoadData& w) { marks = grid(w.fgList); });
    EXPECT_EQ(marks.value(0), QStringLiteral("MENUTYPE|V|MENUTYPE.TXT"));
    EXPECT_EQ(marks.value(1), QStringLiteral("MENUITEM|-|"));

    // A store list whose only line is its header.
    storeList({});
    writeAnsiText(progFile(QStringLiteral("Store.txt")), QStringLiteral("StoreID,StoreName\r\n"));
    loader([&](fmLoadData& w) {
        w.cmdLoadMenu->click();
        panel = w.elaMsg->Caption();
    });
    EXPECT_EQ(panel, QStringLiteral("未設定分店"));
    // No store list at all: the list loader says so; a run then processes no store.
    QFile::remove(progFile(QStringLiteral("Store.txt")));
    services.rec.boxes.clear();
    loader([&](fmLoadData& w) { w.cmdLoadMenu->click(); });
    ASSERT_FALSE(services.rec.boxes.isEmpty());
    EXPECT_TRUE(services.rec.boxes[0].text.startsWith(QStringLiteral("File Not Found:")));
    EXPECT_EQ(s01(), QStringList{QStringLiteral("9=舊")});
}

INSTANTIATE_TEST_SUITE_P(Engines, LoadDataTest, ::testing::Values(DbEngine::SQLite), engineName);

} // namespace
