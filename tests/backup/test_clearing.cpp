// The month-end clearings: the default cut-off, the midnight boundary in every table, the
// questions and their cancel paths, a picked day in the era display form and one that reads as
// no date, the stores' run over reachable and unreachable stores, and both error regimes.
#include "HousekeepingSite.h"

#include "backup/MonthEndClearing.h"
#include "platform/SystemLocale.h"

using namespace zel;
using namespace zel::test;

namespace {

const QDate kToday(2024, 12, 20); // default cut-off 2024/09/01
// TBLSUM has to stay last: one test expects gSQL to end on its delete, and another drops it and
// counts the first eight tables as already cleared.
const QStringList kHqTables{QStringLiteral("DSALES"),  QStringLiteral("OCHECK"),     QStringLiteral("KPTYPESUM"),
                            QStringLiteral("ORDERSUM"), QStringLiteral("OTHERSUM"),  QStringLiteral("PAYSUM"),
                            QStringLiteral("POSSUM"),   QStringLiteral("RPTTIMESUM"), QStringLiteral("TBLSUM")};
// Store tables and their date columns, in the order of the run.
const QList<std::pair<QString, QString>> kStoreTables{
    {QStringLiteral("ORDERH"), QStringLiteral("OPDate")},    {QStringLiteral("ORDERI"), QStringLiteral("OPDate")},
    {QStringLiteral("INVOICE"), QStringLiteral("OPDate")},   {QStringLiteral("OCHECK"), QStringLiteral("OPDate")},
    {QStringLiteral("MATRPT"), QStringLiteral("SCDate")},    {QStringLiteral("M_SLIP"), QStringLiteral("SlipDate")},
    {QStringLiteral("M_CHECK"), QStringLiteral("OPDate")},   {QStringLiteral("VCardLog"), QStringLiteral("TxnDate")},
    {QStringLiteral("ProdRpt"), QStringLiteral("ProdDate")}};

// The cases cover a plain month, a day that the target month lacks (May 31 has no counterpart in
// February, yet gives 2024/02/01), and two that cross the year's end, such as 2025/01/15 to
// 2024/10/01.
TEST(ClearingUnits, DefaultCutoffIsTheFirstOfTheMonthThreeMonthsBack)
{
    for (const auto& [today, cutoff] : {std::pair{QDate(2024, 12, 20), QDate(2024, 9, 1)},
                                        std::pair{QDate(2024, 5, 31), QDate(2024, 2, 1)},
                                        std::pair{QDate(2025, 1, 15), QDate(2024, 10, 1)},
                                        std::pair{QDate(2024, 3, 1), QDate(2023, 12, 1)}})
        EXPECT_EQ(defaultCutoff(today), cutoff) << today.toString().toStdString();
}

// Each test seeds three rows per table around a cut-off, runs a clearing and reads the counts
// back: 3 means untouched, 2 means that only the row before the cut-off went. The base's answerer
// handles the dialogs while the run is blocked in them, so answers and picks must be set before
// the call.
class ClearingTest : public HousekeepingSite
{
protected:
    void SetUp() override
    {
        HousekeepingSite::SetUp();
        // A skip or fatal failure in the base's set-up returns only from that function, so it has
        // to be tested again here.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Every status line as it is held on the panel.
        services.rec.onPause = [this](int) { status << panel.Caption(); };
    }
    // Three rows per table: the day before the cut-off at 23:59 (goes), the cut-off at
    // midnight and a later day (stay).
    static void dayRows(const ConnectionPtr& c, const QString& table, const QString& column, const QDate& cutoff)
    {
        // For the cut-off 2024/09/01 the rows are 2024/08/31 23:59:00, 2024/09/01 00:00:00 and
        // 2024/09/21 08:00:00. A delete using <= would also take the second, and one that stopped
        // a day early would leave the first.
        for (const QString& when : {cutoff.addDays(-1).toString(QStringLiteral("yyyy/MM/dd")) + QStringLiteral(" 23:59:00"),
                                    cutoff.toString(QStringLiteral("yyyy/MM/dd")) + QStringLiteral(" 00:00:00"),
                                    cutoff.addDays(20).toString(QStringLiteral("yyyy/MM/dd")) + QStringLiteral(" 08:00:00")})
            c->Execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(table, column), {when});
    }
    void hqRows(const QDate& cutoff)
    {
        for (const QString& t : kHqTables)
            dayRows(hq, t, QStringLiteral("OPDate"), cutoff);
    }
    void storeRows(int i, const QDate& cutoff)
    {
        for (const auto& [t, column] : kStoreTables)
            dayRows(store(i), t, column, cutoff);
    }
    // Rows left in each table, in table order.
    QList<long> hqCounts()
    {
        QList<long> out;
        for (const QString& t : kHqTables)
            out << count(hq, t);
        return out;
    }
    QList<long> storeCounts(int i)
    {
        QList<long> out;
        for (const auto& [t, column] : kStoreTables)
            out << count(store(i), t);
        return out;
    }
    // The default of nine is the length of both kHqTables and kStoreTables, so a table added to
    // either list needs this changed too. all(2, 8) is a list of eight twos.
    static QList<long> all(long n, int tables = 9) { return QList<long>(tables, n); }
    QStringList questionTexts() const
    {
        QStringList out;
        for (const auto& q : answer.questions)
            out << q.title + QLatin1Char('|') + q.text;
        return out;
    }

    StatusPanel panel;
    QStringList status;
};

TEST_P(ClearingTest, HeadquartersRunDeletesRowsBeforeTheCutoffOnly)
{
    hqRows(QDate(2024, 9, 1));
    answer.picks = {std::nullopt}; // the calendar closed without a pick keeps the default
    ClearZELData(&panel, kToday);
    EXPECT_TRUE(services.rec.boxes.isEmpty()) << errorLog().toStdString();
    EXPECT_EQ(hqCounts(), all(2));
    // The calendar opens on the month of the default cut-off, not on that of kToday.
    EXPECT_EQ(answer.calendarMonths, QStringList{QStringLiteral("2024/09")});
    EXPECT_EQ(questionTexts(),
              (QStringList{QStringLiteral("訊息視窗|請指定一個日期，系統將清除指定日期以前的資料\r\n\r\n !!建議保留三個月內的資料!! "),
                           QStringLiteral("ZEL資料清檔作業|將清除2024/09/01之前的資料\r\n確定要進行清檔作業嗎?")}));
    // The run writes one audit row before the deletes and one after them, so a run that breaks off
    // leaves only the first.
    EXPECT_EQ(audit(QStringLiteral("ZEL")),
              (QStringList{QStringLiteral("清除ZEL資料|清除2024/09/01之前的資料|開始"),
                           QStringLiteral("清除ZEL資料|清除2024/09/01之前的資料|OK")}));
    EXPECT_EQ(status, QStringList{QStringLiteral("資料月清檔作業完成")});
    // gSQL still holds the last statement run, which pins the strict comparison, the midnight time
    // and TBLSUM as the final table.
    EXPECT_EQ(gSQL, QStringLiteral("Delete from TBLSUM where opdate < ") + gDateQuote + QStringLiteral("2024/09/01 00:00:00") +
                        gDateQuote);
}

TEST_P(ClearingTest, CancelAndAPickedDay)
{
    // The rows stand around the day picked further down. With the default cut-off of 2024/09/01
    // all three would stay, so the final count of 2 shows that the picked day reached the deletes.
    hqRows(QDate(2024, 10, 15));
    // 取消 on the advice, then on the confirmation: nothing is deleted, no audit row.
    for (const QList<bool>& answers : {QList<bool>{false}, QList<bool>{true, false}}) {
        answer.answers = answers;
        // Set anew in each round, because the first round ends before the calendar and leaves its
        // entry unused.
        answer.picks = {std::nullopt};
        ClearZELData(&panel, kToday);
        // Emptied so that, in the last run, question 0 is the advice and question 1 the
        // confirmation.
        answer.questions.clear();
    }
    EXPECT_EQ(answer.calendarMonths.size(), 1) << "the advice's 取消 ends before the calendar";
    EXPECT_EQ(hqCounts(), all(3));
    EXPECT_TRUE(audit(QStringLiteral("ZEL")).isEmpty());

    // A day picked while the display form is the era's (113/10/15): the rows before that day go.
    gDateFmt = QStringLiteral("CC/MM/DD");
    // The answers are used up by now, so both questions get OK. The era year is 2024 - 1911 = 113.
    answer.picks = {QDate(2024, 10, 15)};
    ClearZELData(&panel, kToday);
    EXPECT_TRUE(services.rec.boxes.isEmpty()) << errorLog().toStdString();
    EXPECT_EQ(hqCounts(), all(2));
    EXPECT_EQ(answer.questions.value(1).text, QStringLiteral("將清除113/10/15之前的資料\r\n確定要進行清檔作業嗎?"));
    EXPECT_EQ(audit(QStringLiteral("ZEL")).value(1), QStringLiteral("清除ZEL資料|清除113/10/15之前的資料|OK"));
}

TEST_P(ClearingTest, APickThatReadsAsNoDateEndsBeforeAnyDelete)
{
    hqRows(QDate(2024, 9, 1));
    storeRows(0, QDate(2024, 9, 1));
    addStore(QStringLiteral("S1"), code(0));
    // A display form that the calendar can show but that holds no whole date.
    gDateFmt = QStringLiteral("YYYY/MM");
    // One pick for each of the two runs. Both display as 2024/10, which has no day to read back.
    answer.picks = {QDate(2024, 10, 15), QDate(2024, 10, 15)};
    ClearZELData(&panel, kToday);
    ClearDataByMonth(&panel, kToday);
    // Three questions: the advice and the error from the headquarters run, but only the error from
    // the store run, whose advice is a timed notice and is recorded in notices. The assertion
    // guards the indexing below.
    ASSERT_EQ(answer.questions.size(), 3);
    EXPECT_EQ(answer.questions[1].text, QStringLiteral("日期選擇錯誤"));
    EXPECT_TRUE(answer.questions[1].okOnly);
    EXPECT_EQ(answer.questions[2].text, QStringLiteral("日期選擇錯誤"));
    EXPECT_EQ(hqCounts(), all(3));
    EXPECT_EQ(storeCounts(0), all(3));
    EXPECT_TRUE(audit(QStringLiteral("ZEL")).isEmpty());
    EXPECT_TRUE(audit(QStringLiteral("資料月清檔作業")).isEmpty());
    EXPECT_TRUE(status.isEmpty());
}

TEST_P(ClearingTest, AMissingHeadquartersTableEndsTheRunWhereItStands)
{
    hqRows(QDate(2024, 9, 1));
    hq->Execute(QStringLiteral("DROP TABLE TBLSUM"));
    // No pick is queued, so the answerer closes the calendar and the default cut-off holds.
    ClearZELData(&panel, kToday);
    ASSERT_EQ(services.rec.boxes.size(), 1);
    EXPECT_TRUE(services.rec.boxes[0].text.contains(QStringLiteral("frmMenu_mnuClearZELData_Click")));
    QList<long> left;
    for (int i = 0; i < 8; ++i)
        left << count(hq, kHqTables[i]);
    // The eight deletes before the failing one stand; the error does not roll them back.
    EXPECT_EQ(left, all(2, 8));
    EXPECT_EQ(audit(QStringLiteral("ZEL")), QStringList{QStringLiteral("清除ZEL資料|清除2024/09/01之前的資料|開始")});
    EXPECT_TRUE(status.isEmpty());
}

TEST_P(ClearingTest, StoreRunClearsEveryReachableStore)
{
    // S1 and S3 open; S2 names a database that does not exist; S4 has none; S9 is hidden.
    addStore(QStringLiteral("S1"), code(0), QStringLiteral("01"), 1);
    addStore(QStringLiteral("S2"), QStringLiteral("NoSuchStoreDb"), QStringLiteral("01"), 2);
    addStore(QStringLiteral("S3"), code(1), QStringLiteral("02"), 1);
    addStore(QStringLiteral("S4"), QString(), QStringLiteral("02"), 2);
    // This store's database exists and holds rows, so only its zone XXX keeps it out of the run:
    // its counts stay at 3 and no failed connection is reported for it.
    addStore(QStringLiteral("S9"), code(2), QStringLiteral("XXX"), 1);
    for (int i = 0; i < 3; ++i)
        storeRows(i, QDate(2024, 9, 1));
    // SQLite normally creates a missing file when it is opened, so the folder's listing is
    // compared before and after to show that trying S2 and S4 leaves nothing behind. PostgreSQL
    // has no such folder to look at.
    const QString dbFiles = pg() ? QString() : QFileInfo(site->storeName(0)).absolutePath();
    const QStringList filesBefore = pg() ? QStringList() : QDir(dbFiles).entryList(QDir::Files);
    ClearDataByMonth(&panel, kToday);
    EXPECT_TRUE(services.rec.boxes.isEmpty()) << errorLog().toStdString();
    EXPECT_EQ(storeCounts(0), all(2));
    EXPECT_EQ(storeCounts(1), all(2));
    EXPECT_EQ(storeCounts(2), all(3));
    if (!pg()) {
        EXPECT_EQ(QDir(dbFiles).entryList(QDir::Files), filesBefore) << "no database file is made";
    }
    EXPECT_EQ(answer.notices,
              (QStringList{QStringLiteral("15|請指定一個日期，系統將清除指定日期以前的資料\n\n !!建議保留三個月內的資料!! "),
                           QStringLiteral("10|連接S2資料庫失敗"), QStringLiteral("10|連接S4資料庫失敗")}));
    EXPECT_EQ(questionTexts(), QStringList{QStringLiteral("資料月清檔作業|將清除2024/09/01之前的資料\r\n確定要進行月清檔作業嗎?")});
    // The store run writes its audit date in the system's short form, while its confirmation uses
    // gDateFmt, so the expected text is built from the locale and not written out.
    const QString day = locale::shortDate(QDate(2024, 9, 1));
    EXPECT_EQ(audit(QStringLiteral("資料月清檔作業")),
              (QStringList{QStringLiteral("S1|清除") + day + QStringLiteral("之前的資料|"),
                           QStringLiteral("S3|清除") + day + QStringLiteral("之前的資料|")}));
    // In the order of kStoreTables, one label per delete. The space before the third label's colon
    // is part of the expected text.
    const QStringList labels{QStringLiteral(":點單記錄檔清除資料筆數:"), QStringLiteral(":點單明細檔清除資料筆數:"),
                             QStringLiteral(" :發票檔清除資料筆數:"),     QStringLiteral(":帳單檔清除資料筆數:"),
                             QStringLiteral(":庫存檢查檔資料刪除筆數:"), QStringLiteral(":收支明細檔資料刪除筆數:"),
                             QStringLiteral(":日營收統計檔資料刪除筆數:"), QStringLiteral(":VCard記錄檔資料刪除筆數:"),
                             QStringLiteral(":生產庫存檔資料刪除筆數:")};
    QStringList expected;
    for (const QString& s : {QStringLiteral("S1"), QStringLiteral("S3")}) {
        // Each count is 1, the single row seeded before the cut-off.
        for (const QString& l : labels)
            expected << s + l + QStringLiteral("1");
        expected << s + QStringLiteral(":完成該店資料的清除作業");
    }
    expected << QStringLiteral("資料月清檔作業完成");
    EXPECT_EQ(status, expected);
    // Two beeps per status line: nine counts and a closing line for each of two stores, plus the
    // final line, make 21 lines and 42 beeps.
    EXPECT_EQ(services.rec.beeps, 2 * expected.size());
}

TEST_P(ClearingTest, StoreRunErrorRegimes)
{
    addStore(QStringLiteral("S1"), code(0), QStringLiteral("01"), 1);
    addStore(QStringLiteral("S2"), code(1), QStringLiteral("01"), 2);
    // Listed after the failing store, so its untouched rows show that the run ended and did not
    // merely skip S2.
    addStore(QStringLiteral("S3"), code(2), QStringLiteral("01"), 3);
    for (int i = 0; i < 3; ++i)
        storeRows(i, QDate(2024, 9, 1));
    // A missing VCardLog loses only its count; a missing MATRPT (delete 5) in the second store
    // ends the run there, after that store's first four deletes.
    store(0)->Execute(QStringLiteral("DROP TABLE VCardLog"));
    store(1)->Execute(QStringLiteral("DROP TABLE MATRPT"));
    ClearDataByMonth(&panel, kToday);
    ASSERT_EQ(services.rec.boxes.size(), 1);
    EXPECT_TRUE(services.rec.boxes[0].text.contains(QStringLiteral("frmMenu_mnuClearDataByMonth_Click")));
    QList<long> s1;
    for (int i = 0; i < 9; ++i)
        if (i != 7)
            s1 << count(store(0), kStoreTables[i].first);
    EXPECT_EQ(s1, all(2, 8));
    EXPECT_TRUE(status.contains(QStringLiteral("S1:VCard記錄檔資料刪除筆數:")));
    // Only S1 has an audit row, since S2 failed before its own was written.
    EXPECT_EQ(audit(QStringLiteral("資料月清檔作業")).size(), 1);
    QList<long> s2;
    for (int i = 0; i < 4; ++i)
        s2 << count(store(1), kStoreTables[i].first);
    for (int i = 5; i < 9; ++i)
        s2 << count(store(1), kStoreTables[i].first);
    // Index 4, the dropped MATRPT, is left out: the four tables before it were cleared and stay
    // so, the four after it were never reached.
    EXPECT_EQ(s2, (QList<long>{2, 2, 2, 2, 3, 3, 3, 3}));
    EXPECT_EQ(storeCounts(2), all(3));
    EXPECT_FALSE(status.contains(QStringLiteral("資料月清檔作業完成")));
}

TEST_P(ClearingTest, StoreRunWithoutStoresOrConfirmation)
{
    addStore(QStringLiteral("S9"), code(0), QStringLiteral("XXX"), 1);
    storeRows(0, QDate(2024, 9, 1));
    // Serves the first run only, cancelling its confirmation; anything asked in the second run
    // gets OK.
    answer.answers = {false};
    ClearDataByMonth(&panel, kToday);
    EXPECT_EQ(answer.notices.size(), 1) << "only the advice";
    ClearDataByMonth(&panel, kToday);
    // Notices 0 and 1 are the advice of the two runs, so the message that no store is set up is at
    // index 2. A store in zone XXX does not count as one.
    EXPECT_EQ(answer.notices.value(2), QStringLiteral("15|未設定任何分店"));
    EXPECT_EQ(storeCounts(0), all(3));
    EXPECT_TRUE(audit(QStringLiteral("資料月清檔作業")).isEmpty());
    EXPECT_TRUE(status.isEmpty());
}

// Runs every TEST_P above once per engine; the PostgreSQL round is skipped when ZEL_TEST_PG is not
// set.
ZEL_HOUSEKEEPING_ENGINES(ClearingTest);

} // namespace
