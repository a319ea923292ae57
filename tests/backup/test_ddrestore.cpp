// The backup window's restore of daily files: a row of every kind, a generated store-day routed
// across both databases and ending as a daily load of the same file leaves it, two restores of
// one day, the reader's cases, failures that leave both databases as they were, the date quote
// kept, and a store's connection kept for its later files of a run.
#include "HousekeepingSite.h"

#include "backup/fmDataBackup.h"
#include "ddload/fmLoadDDFile.h"
#include "foundation/FailPoint.h"
#include "hqdata/bmCalcZELData.h"
#include "platform/WinPath.h"
#include "support/DbDump.h"
#include "tools/lib/DDFileGen.h"

#include <QLineEdit>
#include <QScopeGuard>
#include <QThread>

using namespace zel;
using namespace zel::test;

namespace {

// Fixture for restores through the real window. Files are written to a temporary folder, restore()
// lists and runs them, and the tests then look at the statuses, message boxes, audit rows and both
// databases. S1 is store(0) and S2 is store(1) throughout.
class DDRestoreTest : public HousekeepingSite
{
protected:
    int storeCount() const override { return 2; }
    void SetUp() override
    {
        // Saved before the base set-up can skip or fail: GoogleTest calls TearDown even then, and
        // TearDown puts this value back.
        m_oldDrive = qgetenv("ZEL_DRIVE_D");
        qputenv("ZEL_DRIVE_D", QFile::encodeName(dir.filePath(QStringLiteral("D"))));
        // The window's default folders lie on D:, whose root folders exist.
        QDir().mkpath(dir.filePath(QStringLiteral("D/FTPDIR")));
        HousekeepingSite::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be checked here before the stores are used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Files written by the test are whole: none waits to settle before a daily load claims it.
        writeAnsiText(gIniFile, QStringLiteral("[PARAM]\r\nDDSettleSeconds=0\r\n"));
        addStore(QStringLiteral("S1"), code(0), QStringLiteral("01"), 1);
        addStore(QStringLiteral("S2"), code(1), QStringLiteral("01"), 2);
        folder = dir.filePath(QStringLiteral("restore"));
        QDir().mkpath(folder);
    }
    void TearDown() override
    {
        // The window goes before the base class takes the site down. Deletions queued with
        // deleteLater are delivered by hand, because no event loop runs between two tests to do
        // it.
        fmDataBackup::unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        HousekeepingSite::TearDown();
        // qgetenv gives an empty array for an unset variable, so an empty value means there was
        // nothing to put back.
        if (m_oldDrive.isEmpty())
            qunsetenv("ZEL_DRIVE_D");
        else
            qputenv("ZEL_DRIVE_D", m_oldDrive);
    }
    // A small store-day that still fills every kind of file the first test names, the menu file
    // included. That test expects three PUNCHCARD rows, in step with the three staff set here.
    static tools::DDGenOptions options(const QDate& day)
    {
        tools::DDGenOptions o;
        o.opDate = day;
        o.bills = 6;
        o.staff = 3;
        o.menuFile = true;
        return o;
    }
    // Lists the names (without ".txt") in fgList as the folder picker does and runs the restore.
    QStringList restore(const QStringList& names)
    {
        // Returns the status column in the order of the names. Row 0 is the heading, so cutting
        // the grid to one row drops the rows of an earlier restore, and a single name lands in row
        // 1.
        fmDataBackup& w = fmDataBackup::instance();
        w.txtRestoreDir->setText(folder);
        w.fgList->setRows(1);
        for (const QString& n : names) {
            const int r = w.fgList->Rows();
            w.fgList->setRows(r + 1);
            w.fgList->setTextMatrix(r, fmDataBackup::colFileName, n);
        }
        w.cmdRestoreData_Click(1);
        QStringList out;
        for (int r = 1; r < w.fgList->Rows(); ++r)
            out << w.fgList->TextMatrix(r, fmDataBackup::colStatus);
        return out;
    }
    QString file(const QString& name) const { return QDir(folder).filePath(name); }
    void writeFile(const QString& name, const QStringList& lines)
    {
        // Names given here carry ".txt", unlike those given to restore(). An empty string in the
        // list becomes an empty line, which the reader cases rely on.
        writeAnsiText(file(name), lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    }
    // Both databases as text, without what differs from one load to the next.
    QStringList dumps(bool withOpDate = true)
    {
        // Log rows and the RowNo of ddloadrow are left out, as they change with each load. The
        // prefixes keep equal rows of the two databases apart. Without withOpDate the OPDATE row
        // is dropped too, for the comparison with a daily load.
        DumpRules rules;
        rules.skipTables = {QStringLiteral("xxaplog")};
        rules.skipColumnsOf.insert(QStringLiteral("ddloadrow"), {QStringLiteral("RowNo")});
        if (!withOpDate)
            rules.whereOf.insert(QStringLiteral("xxparam"), QStringLiteral("ParamID <> 'OPDATE'"));
        return dumpDatabase(*hq, rules, QStringLiteral("hq|")) + dumpDatabase(*store(0), rules, QStringLiteral("s1|"));
    }
    QString opDate(int i) { return scalar(store(i), QStringLiteral("SELECT ParamValue FROM xxParam WHERE ParamID = 'OPDATE'")); }
    QStringList boxTexts() const
    {
        QStringList out;
        for (const auto& b : services.rec.boxes)
            out << b.text;
        return out;
    }

    QString folder;

private:
    QByteArray m_oldDrive;
};

// Seven names in one run, each meeting another outcome. A failure in the middle must not stop the
// names after it, so the list mixes good and bad files.
TEST_P(DDRestoreTest, EveryKindOfRowAndAStoreDayRoutedAcrossBothDatabases)
{
    const tools::DDStoreDay day = tools::generateStoreDay(QStringLiteral("S1"), options(QDate(2024, 3, 1)));
    QStringList written;
    for (const QString& p : tools::writeStoreDay(day, folder))
        written << QFileInfo(p).fileName();
    // Checked first, because without this file the third name would test a missing file instead of
    // a kind that the restore refuses.
    ASSERT_TRUE(written.contains(QStringLiteral("DDMO20240301_S1.txt"))) << written.join(' ').toStdString();
    // The store is taken from the file name, not from the rows: the content is S1's, but S8 is no
    // store of the site, so the connection fails.
    QFile::copy(file(QStringLiteral("DDCU20240301_S1.txt")), file(QStringLiteral("DDCU20240301_S8.txt")));
    // A name with no "_store" part gives an empty store ID, which is why the last status expected
    // below has nothing between 無法與 and 的.
    writeFile(QStringLiteral("DD20240301.txt"), {QStringLiteral("TABLECSV_M_CHECK"), QStringLiteral("StoreID"), QStringLiteral("'S1'")});
    const QString before = opDate(0);
    const QString quote = gDateQuote;

    const QStringList names{QStringLiteral("DDMenu20240301_S1"), QStringLiteral("DD20240301_S1"),
                            QStringLiteral("DDMO20240301_S1"),   QStringLiteral("DDCU20240301_S1"),
                            QStringLiteral("DDCU20240301_S8"),   QStringLiteral("DD20240302_S1"),
                            QStringLiteral("DD20240301")};
    EXPECT_EQ(restore(names), (QStringList{QStringLiteral("轉入OK"), QStringLiteral("轉入OK"), QStringLiteral("轉入失敗"),
                                           QStringLiteral("轉入OK"), QStringLiteral("無法與S8的資料庫連線"),
                                           QStringLiteral("檔案不存在"), QStringLiteral("無法與的資料庫連線")}));
    EXPECT_TRUE(services.rec.boxes.isEmpty()) << boxTexts().join('\n').toStdString() << errorLog().toStdString();
    EXPECT_EQ(gDateQuote, quote);
    // The menu's audit row carries the day of the run, not the 2024/03/01 of the file name.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
    EXPECT_EQ(audit(QStringLiteral("MENU檔轉入")), QStringList{QStringLiteral("S1|轉入成功，日期：") + today + QLatin1Char('|')});
    // The audit date is cut from fixed places after "DD". DD20240301 gives 2024/03/01, while
    // DDMO20240301 gives the eight characters MO202403, split as MO20/24/03. The DDCU file loads
    // without a row under this title.
    EXPECT_EQ(audit(QStringLiteral("DD檔轉入")),
              (QStringList{QStringLiteral("S1|2024/03/01|"), QStringLiteral("S1|MO20/24/03轉入失敗|")}));
    // A single row, although three files loaded: the aggregation follows the DD file and not the
    // menu or DDCU file.
    EXPECT_EQ(audit(QStringLiteral("轉入總部")), QStringList{QStringLiteral("S1|已成功轉入總部系統,日期:2024/03/01|")});
    // One notice for each of the four names whose status is not 轉入OK, in the order of the run.
    // These failures raise notices and no message boxes.
    QStringList notices;
    for (const QString& n : {QStringLiteral("DDMO20240301_S1"), QStringLiteral("DDCU20240301_S8"),
                             QStringLiteral("DD20240302_S1"), QStringLiteral("DD20240301")})
        notices << QStringLiteral("7|") + AddSep(folder, QStringLiteral("\\")) + n + QStringLiteral(".txt\n轉入失敗");
    EXPECT_EQ(answer.notices, notices);
    EXPECT_EQ(fmDataBackup::instance().elaMsg->Caption(), QStringLiteral("還原完成"));

    // The store's day: OPDATE takes the restored date; the files stay where they are.
    EXPECT_NE(before, QStringLiteral("2024/03/01"));
    EXPECT_EQ(opDate(0), QStringLiteral("2024/03/01"));
    // The first five names only, since the sixth was never written.
    for (const QString& n : names.mid(0, 5))
        EXPECT_TRUE(QFile::exists(file(n + QStringLiteral(".txt")))) << n.toStdString();
    // Sections go where the daily load sends them; the menu replaced the store's menu tables.
    EXPECT_GT(count(store(0), QStringLiteral("ORDERI")), 0);
    // Headquarters may have no ORDERI table at all, so its existence is tested before counting.
    EXPECT_FALSE(hq->tableExists(QStringLiteral("ORDERI")) && count(hq, QStringLiteral("ORDERI")) > 0);
    EXPECT_EQ(count(store(0), QStringLiteral("M_CHECK")), 1);
    EXPECT_EQ(count(hq, QStringLiteral("M_CHECK"), QStringLiteral("StoreID = 'S1'")), 1);
    EXPECT_EQ(count(hq, QStringLiteral("PUNCHCARD"), QStringLiteral("StoreID = 'S1'")), 3);
    EXPECT_GT(count(hq, QStringLiteral("DSALES"), QStringLiteral("StoreID = 'S1'")), 0);
    // Equal counts, not just some rows: anything left over from an earlier menu would make the
    // table larger than its section.
    for (const tools::DDSection& s : day.menu)
        EXPECT_EQ(count(store(0), s.table), s.rows.size()) << s.table.toStdString();
    // Nothing reached the other store.
    EXPECT_EQ(count(store(1), QStringLiteral("ORDERI")), 0);
}

// A restore has to replace the day's rows instead of adding to them. The state after one restore
// is the yardstick, first for a second restore and then for a daily load. An empty dumpDifference
// means that the dumps agree.
TEST_P(DDRestoreTest, ARestoredDayIsWhatTheDailyLoadLeavesAndTwoRestoresAreOne)
{
    const tools::DDStoreDay day = tools::generateStoreDay(QStringLiteral("S1"), options(QDate(2024, 3, 1)));
    tools::writeStoreDay(day, folder);
    ASSERT_EQ(restore({QStringLiteral("DD20240301_S1")}), QStringList{QStringLiteral("轉入OK")});
    const QStringList once = dumps();
    const QStringList onceWithoutOpDate = dumps(false);
    ASSERT_EQ(restore({QStringLiteral("DD20240301_S1")}), QStringList{QStringLiteral("轉入OK")});
    EXPECT_EQ(dumpDifference(once, dumps()), QString());

    // The daily load of the same file, claimed from an exchange folder, over the restored day.
    const QString exchange = dir.filePath(QStringLiteral("ftp"));
    QDir().mkpath(exchange);
    // The daily load gets a copy of its own, so the file in the restore folder stays out of its
    // reach.
    ASSERT_TRUE(QFile::copy(file(QStringLiteral("DD20240301_S1.txt")), QDir(exchange).filePath(QStringLiteral("DD20240301_S1.txt"))));
    fmLoadDDFile daily;
    // Opens gStoreCnn, which the aggregation in the callback below uses, so it has to come before
    // the load.
    ASSERT_TRUE(ConnetStoreDB(QStringLiteral("S1"), gMsg));
    const QString date = QStringLiteral("2024/03/01");
    // The daily load takes the aggregation as a callback, whereas the restore starts it by itself.
    // Clearing gMsg on success leaves text there only when CalcSales failed.
    ASSERT_TRUE(daily.LoadStoreDDfile(QDir(exchange).filePath(QStringLiteral("DD20240301_S1.txt")), QStringLiteral("S1"), date, [&] {
        if (CalcSales(QStringLiteral("S1"), date, gCnn, gStoreCnn, gMsg))
            gMsg.clear();
    })) << errorLog().toStdString();
    EXPECT_EQ(dumpDifference(onceWithoutOpDate, dumps(false)), QString());
    EXPECT_TRUE(services.rec.boxes.isEmpty()) << errorLog().toStdString();
}

TEST_P(DDRestoreTest, ReaderCasesAndFailuresThatLeaveBothDatabasesAsTheyWere)
{
    const QString head = QStringLiteral("FILEDATE_2024/03/01 23:10:00");
    const QString punch = QStringLiteral("TABLECSV_PUNCHCARD");
    const QString columns = QStringLiteral("UserID,workHour,UserName,POSID,StoreID,OPDate");
    // Six values for six columns: #A# loads as the text A, 2 as a number, the empty third value as
    // null and #B# as B. The query below therefore reads A|2|null|B.
    const QString row = QStringLiteral("#A#,2,,#B#,'S1','2024/03/01 00:00:00'");
    writeFile(QStringLiteral("DD20240301_S1.txt"), {head, punch, columns, row});
    ASSERT_EQ(restore({QStringLiteral("DD20240301_S1")}), QStringList{QStringLiteral("轉入OK")}) << errorLog().toStdString();
    // The cast makes the number read 2 whatever the column's type, and coalesce is needed because
    // joining a null with || would turn the whole text into null.
    EXPECT_EQ(scalar(hq, QStringLiteral("SELECT UserID || '|' || CAST(workHour AS integer) || '|' || "
                                        "coalesce(UserName, 'null') || '|' || POSID FROM PUNCHCARD")),
              QStringLiteral("A|2|null|B"));
    // An empty column line ends the file: what came before loads and OPDATE is set.
    writeFile(QStringLiteral("DD20240302_S1.txt"),
              {punch, columns, QStringLiteral("#C#,3,,#D#,'S1','2024/03/02 00:00:00'"), QStringLiteral("TABLECSV_M_CHECK"),
               QString(), QStringLiteral("never read")});
    // This file has no FILEDATE line, so that line is optional. The count of two below is row A of
    // the first file and row C of this one.
    ASSERT_EQ(restore({QStringLiteral("DD20240302_S1")}), QStringList{QStringLiteral("轉入OK")});
    EXPECT_EQ(count(hq, QStringLiteral("PUNCHCARD")), 2);
    EXPECT_EQ(opDate(0), QStringLiteral("2024/03/02"));

    // Failures: a value that is no literal, a section without value lines, an empty value line.
    // Each is reported with its line and leaves both databases, OPDATE included, as they were.
    const QString quote = gDateQuote;
    // The lines of a faulty file, and the text that must follow its path in the reported error.
    struct Case
    {
        QStringList lines;
        QString where;
    };
    // Lines count from 1 with the FILEDATE line included: head 1, section 2, columns 3, good row
    // 4, fault 5. The good row before each fault gives the rollback something to undo. The second
    // case leaves the line number open.
    const Case cases[] = {
        {{head, punch, columns, row, QStringLiteral("A#B,1,,#B#,'S1','2024/03/03 00:00:00'")}, QStringLiteral("_ERR> Line: 5")},
        {{head, punch, columns, row, QStringLiteral("TABLECSV_M_CHECK"), QStringLiteral("StoreID,OPDate")}, QStringLiteral("_ERR> Line: ")},
        {{head, punch, columns, row, QString(), row}, QStringLiteral("_ERR> Line: 5")},
    };
    // Taken once, after the two good files. Each case must come back to this same state, so a
    // trace left by one would also show in the next.
    const QStringList kept = dumps();
    for (const Case& c : cases) {
        // Emptied for each case, so that the size of one below counts this case's box alone.
        services.rec.boxes.clear();
        writeFile(QStringLiteral("DD20240303_S1.txt"), c.lines);
        EXPECT_EQ(restore({QStringLiteral("DD20240303_S1")}), QStringList{QStringLiteral("轉入失敗")});
        ASSERT_EQ(services.rec.boxes.size(), 1) << c.where.toStdString();
        EXPECT_TRUE(services.rec.boxes[0].text.contains(QStringLiteral("LoadDDfile_") + AddSep(folder, QStringLiteral("\\")) + QStringLiteral("DD20240303_S1.txt") + c.where))
            << services.rec.boxes[0].text.toStdString();
        EXPECT_EQ(dumpDifference(kept, dumps()), QString());
        EXPECT_EQ(gDateQuote, quote);
    }
    // Skips the audit rows of the two files that loaded; the three left are one for each failed
    // case.
    EXPECT_EQ(audit(QStringLiteral("DD檔轉入")).mid(2),
              QStringList(3, QStringLiteral("S1|2024/03/03轉入失敗|")));
    EXPECT_EQ(audit(QStringLiteral("轉入總部")).size(), 2) << "no aggregation of a failed file";

    // A failed aggregation after a good load: the row reads 轉入OK, the audit row tells it.
    hq->Execute(QStringLiteral("DROP TABLE TBLSUM"));
    writeFile(QStringLiteral("DD20240304_S1.txt"), {punch, columns, QStringLiteral("#E#,1,,#F#,'S1','2024/03/04 00:00:00'")});
    EXPECT_EQ(restore({QStringLiteral("DD20240304_S1")}), QStringList{QStringLiteral("轉入OK")});
    // The third row, after those of the two good files. value() gives an empty text when the row
    // is missing, so the check fails without an index out of range.
    const QString aggregated = audit(QStringLiteral("轉入總部")).value(2);
    EXPECT_TRUE(aggregated.startsWith(QStringLiteral("S1|"))) << aggregated.toStdString();
    EXPECT_FALSE(aggregated.contains(QStringLiteral("已成功"))) << aggregated.toStdString();
    // The loaded row stays: a failed aggregation does not take back the load that came before it.
    EXPECT_EQ(count(hq, QStringLiteral("PUNCHCARD"), QStringLiteral("UserID = 'E'")), 1);
    EXPECT_EQ(gDateQuote, quote);
}

// A fail point hook notes which connection each file loads on, makes the second file fail and, on
// PostgreSQL, has the server end S1's connection after the third. The S2 file in between makes the
// run leave S1 and come back to it.
TEST_P(DDRestoreTest, AStoreKeepsItsConnectionAfterAFailedFileAndALostOneIsOpenedAgain)
{
    // One M_CHECK row (both databases) per store-day.
    const auto storeDay = [&](const QString& store, int d) {
        // Pads the day to two digits: S1 and 2 give the file DD20240302_S1.txt with the row
        // 'S1','2024/03/02 00:00:00'. The name is returned without ".txt", as restore() wants it.
        const QString day = QStringLiteral("%1").arg(d, 2, 10, QLatin1Char('0'));
        const QString name = QStringLiteral("DD202403") + day + QLatin1Char('_') + store;
        writeFile(name + QStringLiteral(".txt"), {QStringLiteral("TABLECSV_M_CHECK"), QStringLiteral("StoreID,OPDate"),
                                                  QuotStr(store) + QStringLiteral(",'2024/03/") + day + QStringLiteral(" 00:00:00'")});
        return name;
    };
    const QStringList names{storeDay(QStringLiteral("S1"), 1), storeDay(QStringLiteral("S1"), 2), storeDay(QStringLiteral("S1"), 3),
                            storeDay(QStringLiteral("S2"), 3), storeDay(QStringLiteral("S1"), 4)};
    // A separate connection to end the store's session from. It stays null on the other engine,
    // which also switches off the cut in the hook.
    ConnectionPtr killer;
    if (pg()) {
        ASSERT_TRUE(ConnectADO(site->hqConnStr(), killer));
    }
    // The second file's load fails after its first section; after the third file's store commit
    // the server ends S1's connection (PostgreSQL), so the fifth file finds it lost.
    QHash<QString, ConnectionPtr> loadedOn;
    // The file of the latest "section" point. The hook is given only the point's name, so
    // "committed" relies on what was noted here.
    QString current;
    bool cut = false;
    gFailPointHook = [&](const char* point) {
        // The window's message caption holds the name of the file being loaded, and is how the
        // hook tells the files apart.
        const QString caption = fmDataBackup::instance().elaMsg->Caption();
        if (qstrcmp(point, "section") == 0) {
            for (const QString& n : names)
                if (caption.contains(n))
                    current = n;
            loadedOn[current] = gStoreCnn;
            if (current == names[1])
                throw Error(QStringLiteral("cut short"));
        } else if (qstrcmp(point, "committed") == 0 && current == names[2] && killer && !cut) {
            // Set before the cut, so that reaching "committed" again does not end a second
            // session.
            cut = true;
            // Asked on the store's own connection, because pg_backend_pid() reports the session
            // that runs it.
            const QString pid = valueText(gStoreCnn->OpenRecordset(QStringLiteral("SELECT pg_backend_pid()"))->value(0));
            killer->Execute(QStringLiteral("SELECT pg_terminate_backend(") + pid + QStringLiteral(")"));
            // pg_terminate_backend only signals the session, which may live on for a moment. This
            // waits until it has left pg_stat_activity, at most 500 times 10 ms, or about five
            // seconds.
            for (int i = 0; i < 500 && scalar(killer, QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = ") + pid) != QLatin1String("0"); ++i)
                QThread::msleep(10);
        }
    };
    // The hook refers to local variables of this test, so it must be gone however the test ends,
    // including by a failed ASSERT.
    const auto unhook = qScopeGuard([] { gFailPointHook = nullptr; });

    EXPECT_EQ(restore(names), (QStringList{QStringLiteral("轉入OK"), QStringLiteral("轉入失敗"), QStringLiteral("轉入OK"),
                                           QStringLiteral("轉入OK"), QStringLiteral("轉入OK")}))
        << errorLog().toStdString();
    ASSERT_EQ(services.rec.boxes.size(), 1) << boxTexts().join('\n').toStdString();
    EXPECT_TRUE(services.rec.boxes[0].text.contains(QStringLiteral("DD20240302_S1.txt_ERR> Line: 3, Rec: 1")))
        << services.rec.boxes[0].text.toStdString();
    // The store's later files load on the connection its first file opened, the failed one's
    // rolled back; a lost one is opened again, and the log says so.
    EXPECT_EQ(loadedOn.value(names[2]), loadedOn.value(names[0]));
    if (pg()) {
        EXPECT_TRUE(cut);
        EXPECT_NE(loadedOn.value(names[4]), loadedOn.value(names[0]));
        EXPECT_TRUE(readAnsiText(gLogFile).contains(QStringLiteral("分店資料庫連線中斷, 重新連線: S1")));
    } else {
        // Without a cut the fifth file is back on the first file's connection although S2 was
        // loaded in between: connections are kept for each store, not just for the latest one.
        EXPECT_EQ(loadedOn.value(names[4]), loadedOn.value(names[0]));
    }
    // Three rows are days 1, 3 and 4. Headquarters also holds the row of S2 and needs the filter;
    // the store's own database does not. The second count shows that nothing of the failed day 2
    // stayed in either database.
    for (const auto& [c, where] : {std::pair{store(0), QString()}, std::pair{hq, QStringLiteral("StoreID = 'S1'")}}) {
        EXPECT_EQ(count(c, QStringLiteral("M_CHECK"), where), 3);
        EXPECT_EQ(count(c, QStringLiteral("M_CHECK"), (where.isEmpty() ? QString() : where + QStringLiteral(" AND ")) +
                                                          QStringLiteral("OPDate >= '2024/03/02 00:00:00' AND OPDate < '2024/03/03 00:00:00'")),
                  0);
    }
    EXPECT_EQ(count(store(1), QStringLiteral("M_CHECK")), 1);
    EXPECT_EQ(opDate(0), QStringLiteral("2024/03/04"));
    // gStoreCnn stays open on the last file's store.
    ASSERT_TRUE(gStoreCnn && gStoreCnn->isOpen());
    EXPECT_EQ(gStoreCnn, loadedOn.value(names[4]));
}

TEST_P(DDRestoreTest, DayClearingOfTheWindow)
{
    writeFile(QStringLiteral("DD20240301_S1.txt"),
              {QStringLiteral("TABLECSV_PUNCHCARD"), QStringLiteral("UserID,StoreID,OPDate"),
               QStringLiteral("'U1','S1','2024/03/01 00:00:00'"), QStringLiteral("TABLECSV_M_CHECK"),
               QStringLiteral("StoreID,OPDate"), QStringLiteral("'S1','2024/03/01 00:00:00'")});
    ASSERT_EQ(restore({QStringLiteral("DD20240301_S1")}), QStringList{QStringLiteral("轉入OK")});
    fmDataBackup& w = fmDataBackup::instance();
    const QString quote = gDateQuote;
    ASSERT_TRUE(ConnetStoreDB(QStringLiteral("S1"), gMsg));
    // Month 13 is no day, so the clearing is refused and the row at headquarters must still be
    // there.
    EXPECT_FALSE(w.ClearStoreTxnData(QStringLiteral("S1"), QStringLiteral("2024/13/01")));
    EXPECT_EQ(count(hq, QStringLiteral("M_CHECK")), 1);
    EXPECT_TRUE(w.ClearStoreTxnData(QStringLiteral("S1"), QDate(2024, 3, 1)));
    // Counts cannot be negative, so a sum of zero means that both databases were cleared.
    EXPECT_EQ(count(hq, QStringLiteral("M_CHECK")) + count(store(0), QStringLiteral("M_CHECK")), 0);
    EXPECT_EQ(count(hq, QStringLiteral("PUNCHCARD")), 0);
    // The quote must be as before after a refused clearing as well as after one that was carried
    // out.
    EXPECT_EQ(gDateQuote, quote);
}

ZEL_HOUSEKEEPING_ENGINES(DDRestoreTest);

} // namespace
