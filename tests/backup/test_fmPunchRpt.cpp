// The attendance window: its period buttons, its settings, the Tarvik day files (bytes, codes,
// days without clock times, a day that cannot be written) and the summary report's lines.
#include "HousekeepingSite.h"

#include "backup/fmPunchRpt.h"
#include "platform/AnsiCodec.h"
#include "platform/UserSettings.h"
#include "platform/WinPath.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace zel;
using namespace zel::test;

namespace {

// Reads the file in binary mode, so CR LF pairs and encoded characters come back exactly as
// stored. A file that cannot be opened gives "<missing>", which keeps an absent file apart from an
// empty one and shows up readably in a failed comparison.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Tests seed PUNCHCARD rows with punch(), fill the one shared window with form(), click a button
// and then look at the files, the message windows (answer.questions), the error boxes
// (services.rec.boxes) or the printed rows (answer.reports).
class PunchRptTest : public HousekeepingSite
{
protected:
    // Punches are written through hq alone; the store IDs S1, S2 and S3 are plain column values
    // and need no store database behind them.
    int storeCount() const override { return 0; }
    // A skip or fatal failure inside the base set-up returns only from that function, so it has to
    // be checked here before going on. The PUNCH settings are removed because the window reads
    // them at load, and a leftover folder, format or tick would change the starting state a test
    // expects.
    void SetUp() override
    {
        HousekeepingSite::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        settings::DeleteSetting(QStringLiteral("ZEL"), QStringLiteral("PUNCH"));
        out = dir.filePath(QStringLiteral("punch"));
    }
    // Unloading comes first, and the deferred deletion is delivered by hand because no event loop
    // runs here to do it. The window is thus gone before the settings are removed and the base
    // class tears down its part.
    void TearDown() override
    {
        fmPunchRpt::unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settings::DeleteSetting(QStringLiteral("ZEL"), QStringLiteral("PUNCH"));
        HousekeepingSite::TearDown();
    }
    // Adds one PUNCHCARD row for an employee, store and day. The times fill CardTime1 to CardTime6
    // by position, so a gap in the list stays a gap in the row, and the position decides which
    // code a time gets on export.
    void punch(const QString& day, const QVariant& user, const QVariant& name, const QVariant& storeID,
               const QVariant& pos, double hours, const QStringList& times = {})
    {
        QVariantList v{storeID, day + QStringLiteral(" 00:00:00"), user, name, pos, hours};
        // A null QString or a slot past the end of the list is bound as NULL, while
        // QStringLiteral("") is not null and is stored as empty text. Tests can thus seed both
        // kinds of missing clock time.
        for (int i = 0; i < 6; ++i)
            v << (i < times.size() && !times[i].isNull() ? QVariant(times[i]) : QVariant());
        hq->Execute(QStringLiteral("INSERT INTO PUNCHCARD (StoreID, OPDate, UserID, UserName, POSID, workHour, "
                                   "CardTime1, CardTime2, CardTime3, CardTime4, CardTime5, CardTime6) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    v);
    }
    // Writes the boxes of the shared window and returns it. The format goes in as typed text, so
    // values outside the list such as "CSV" or "tarvik" are possible. chkFormat1 is not touched
    // and keeps its state from earlier in the test.
    fmPunchRpt& form(const QString& first, const QString& last, const QString& format = QStringLiteral("TARVIK"))
    {
        fmPunchRpt& f = fmPunchRpt::instance();
        f.txtDateB->setText(first);
        f.txtDateE->setText(last);
        f.txtDir->setText(out);
        f.cboFileFormat->setEditText(format);
        return f;
    }
    QString dayFile(const QString& name) const { return QDir(out).filePath(name); }
    // Expected contents are encoded to bytes because fileBytes() returns raw bytes; the Chinese
    // names could not be compared with them as Unicode text.
    static QByteArray cp950(const QString& s) { return ansi::encode(s); }
    // A report row as its cells joined by "|", empty cells at the end left out.
    static QString rowText(QStringList cells)
    {
        // Only the tail is trimmed. An empty cell in the middle stays, so a subtotal row with no
        // store reads "小計||15.5" and its column positions can still be checked.
        while (!cells.isEmpty() && cells.last().isEmpty())
            cells.removeLast();
        return cells.join(QLatin1Char('|'));
    }

    // Export folder below the test's own directory. SetUp only names it; a test that needs it
    // beforehand creates it itself.
    QString out;
};

// Both functions are called on the class without a window or a database, so this is a plain TEST
// that runs once, outside the engine parameters.
TEST(PunchRptUnits, MonthsAndExportLines)
{
    // Covers a December, whose following month lies in another year, a leap February ending on the
    // 29th, and a day that is itself the first of its month.
    for (const auto& [day, first, last] :
         {std::tuple{QDate(2024, 12, 20), QDate(2024, 12, 1), QDate(2024, 12, 31)},
          std::tuple{QDate(2024, 2, 29), QDate(2024, 2, 1), QDate(2024, 2, 29)},
          std::tuple{QDate(2025, 1, 1), QDate(2025, 1, 1), QDate(2025, 1, 31)}}) {
        EXPECT_EQ(fmPunchRpt::monthOf(day), std::pair(first, last)) << day.toString().toStdString();
    }
    const QString d = QStringLiteral("20240305");
    struct Case
    {
        QString pos, name;
        QString time, code, line;
    };
    // POS03 gives 03, 7 stays 7 and an empty position becomes 01. The time loses its colon and its
    // seconds but gains no leading zero: "8:05" becomes 805 and "08:05:30" becomes 0805. An empty
    // name leaves its field empty between two commas, so the line keeps five fields.
    const Case cases[] = {
        {QStringLiteral("POS03"), QStringLiteral("王小明"), QStringLiteral("8:05"), QStringLiteral("A"),
         QStringLiteral("03,王小明,20240305,805,A")},
        {QString(), QStringLiteral("A"), QStringLiteral("08:05:30"), QStringLiteral("B"), QStringLiteral("01,A,20240305,0805,B")},
        {QString(), QString(), QStringLiteral("17:30"), QStringLiteral("C"), QStringLiteral("01,,20240305,1730,C")},
        {QStringLiteral("7"), QStringLiteral("B"), QStringLiteral("21:00"), QStringLiteral("D"), QStringLiteral("7,B,20240305,2100,D")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fmPunchRpt::punchLine(c.pos, c.name, d, c.time, c.code), c.line);
}

TEST_P(PunchRptTest, PeriodButtonsMoveWholeMonths)
{
    // Taken straight from instance(), not from form(), since the period set at load is what the
    // next checks look at.
    fmPunchRpt& f = fmPunchRpt::instance();
    const auto [first, last] = fmPunchRpt::monthOf(QDate::currentDate());
    EXPECT_EQ(f.txtDateB->text(), first.toString(QStringLiteral("yyyy/MM/dd")));
    EXPECT_EQ(f.txtDateE->text(), last.toString(QStringLiteral("yyyy/MM/dd")));
    struct Step
    {
        QString start, end;
        QToolButton* button;
        QString b, e;
    };
    // Only the start box counts: an end of "anything" or an empty one is replaced. Any day of the
    // month leads to a whole neighbouring month, so 2025/01/15 moved left gives 2024/12/01 to
    // 2024/12/31. 2024/01/31 moved right must land in February, which has no 31st, and not slip
    // into March.
    const Step steps[] = {
        {QStringLiteral("2024/12/01"), QStringLiteral("2024/12/31"), f.cmdLeft, QStringLiteral("2024/11/01"), QStringLiteral("2024/11/30")},
        {QStringLiteral("2024/11/01"), QStringLiteral("anything"), f.cmdRight, QStringLiteral("2024/12/01"), QStringLiteral("2024/12/31")},
        {QStringLiteral("2025/01/15"), QString(), f.cmdLeft, QStringLiteral("2024/12/01"), QStringLiteral("2024/12/31")},
        {QStringLiteral("2024/01/31"), QString(), f.cmdRight, QStringLiteral("2024/02/01"), QStringLiteral("2024/02/29")},
    };
    for (const Step& s : steps) {
        f.txtDateB->setText(s.start);
        f.txtDateE->setText(s.end);
        s.button->click();
        EXPECT_EQ(f.txtDateB->text() + QLatin1Char('-') + f.txtDateE->text(), s.b + QLatin1Char('-') + s.e);
    }
    // A start that is no date: the error report, the boxes untouched.
    f.txtDateB->setText(QStringLiteral("abc"));
    f.cmdLeft->click();
    // Error reports arrive in services.rec.boxes, while the window's own messages arrive in
    // answer.questions. The tests check the two separately to tell a failure from an ordinary
    // refusal.
    ASSERT_EQ(services.rec.boxes.size(), 1);
    EXPECT_TRUE(services.rec.boxes[0].text.contains(QStringLiteral("fmPunchRpt_cmdLeft_Click")));
    EXPECT_EQ(f.txtDateB->text(), QStringLiteral("abc"));
}

TEST_P(PunchRptTest, SettingsAreReadAtLoadAndWrittenByTheirControls)
{
    {
        fmPunchRpt& f = fmPunchRpt::instance();
        // Without a saved setting the format is empty although the list offers TARVIK, so nothing
        // is preselected.
        EXPECT_EQ(f.cboFileFormat->currentText(), QString());
        EXPECT_EQ(f.cboFileFormat->itemText(0), QStringLiteral("TARVIK"));
        EXPECT_EQ(f.txtDir->text(), QString());
        EXPECT_FALSE(f.chkFormat1->isChecked());
        f.chkFormat1->click();
        EXPECT_EQ(settings::GetSetting(QStringLiteral("ZEL"), QStringLiteral("PUNCH"), QStringLiteral("chkFormat1")),
                  QStringLiteral("Y"));
        f.chkFormat1->click();
        EXPECT_EQ(settings::GetSetting(QStringLiteral("ZEL"), QStringLiteral("PUNCH"), QStringLiteral("chkFormat1")),
                  QStringLiteral("N"));
        // A third click leaves the box ticked and "Y" stored, which is the state the reopened
        // window is checked for at the end.
        f.chkFormat1->click();
        // The export click saves format and folder before any check (here the empty period).
        form(QString(), QString(), QStringLiteral("tarvik"));
        f.cmdExportFile->click();
        ASSERT_EQ(answer.questions.size(), 1);
        EXPECT_EQ(answer.questions[0].text, QStringLiteral("查詢日期區間一定要輸入"));
        EXPECT_TRUE(answer.questions[0].okOnly);
        // "&Z結束" only hides: the window keeps what it holds.
        f.cmdExit->click();
        EXPECT_TRUE(fmPunchRpt::isLoaded());
        // The empty start box proves that this is still the same window: a freshly loaded one
        // would show the first day of the current month.
        EXPECT_EQ(fmPunchRpt::instance().txtDateB->text(), QString());
        f.close(); // the close box unloads
    }
    // Delivers the deferred deletion, so the next instance() builds a new window that has to read
    // its settings again. The inner block has ended by then, and with it the reference to the old
    // window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(fmPunchRpt::isLoaded());
    fmPunchRpt& again = fmPunchRpt::instance();
    // The format comes back in the case it was typed, not as the list's "TARVIK".
    EXPECT_EQ(again.cboFileFormat->currentText(), QStringLiteral("tarvik"));
    EXPECT_EQ(again.txtDir->text(), out);
    EXPECT_TRUE(again.chkFormat1->isChecked());
}

TEST_P(PunchRptTest, ExportChecksEndTheClickWithTheirMessage)
{
    struct Case
    {
        QString first, last, folder, format, message;
    };
    // A plain file stands where a folder would be needed, so the path "/sub" below it cannot be
    // created.
    const QString blocked = dir.filePath(QStringLiteral("file-not-folder"));
    writeAnsiText(blocked, QStringLiteral("x"));
    // Each row spoils one input and leaves the others valid, so the message names the check that
    // stopped the click. Blanks count as empty for both the date and the folder.
    const Case cases[] = {
        {QStringLiteral(" "), QStringLiteral("2024/03/02"), out, QStringLiteral("TARVIK"), QStringLiteral("查詢日期區間一定要輸入")},
        {QStringLiteral("2024/03/03"), QStringLiteral("2024/03/02"), out, QStringLiteral("TARVIK"), QStringLiteral("查詢日期區間輸入錯誤")},
        {QStringLiteral("2024/03/01"), QStringLiteral("2024/03/02"), QStringLiteral("  "), QStringLiteral("TARVIK"), QStringLiteral("檔案存放路徑一定要存在")},
        {QStringLiteral("2024/03/01"), QStringLiteral("2024/03/02"), blocked + QStringLiteral("/sub"), QStringLiteral("TARVIK"), QStringLiteral("無法建立檔案存放路徑")},
        {QStringLiteral("2024/03/01"), QStringLiteral("2024/03/02"), out, QString(), QStringLiteral("請選擇一個檔案類型")},
    };
    // A punch within the period makes the later check meaningful: a missing day file then means
    // that no export ran, not that there was nothing to export.
    punch(QStringLiteral("2024/03/01"), QStringLiteral("U1"), QStringLiteral("甲"), QStringLiteral("S1"), QStringLiteral("POS01"), 8,
          {QStringLiteral("08:00")});
    for (const Case& c : cases) {
        answer.questions.clear();
        fmPunchRpt& f = form(c.first, c.last, c.format);
        // Replaces the folder that form() has just set, since form() always writes the common one.
        f.txtDir->setText(c.folder);
        f.cmdExportFile->click();
        ASSERT_EQ(answer.questions.size(), 1) << c.message.toStdString();
        EXPECT_EQ(answer.questions[0].text, c.message);
        EXPECT_EQ(answer.questions[0].title, QStringLiteral("訊息視窗"));
        EXPECT_TRUE(f.isEnabled());
    }
    EXPECT_FALSE(QFile::exists(dayFile(QStringLiteral("20240301.txt"))));
    // A format other than TARVIK (in any case) does nothing further: no file, no message.
    answer.questions.clear();
    form(QStringLiteral("2024/03/01"), QStringLiteral("2024/03/01"), QStringLiteral("CSV")).cmdExportFile->click();
    EXPECT_TRUE(answer.questions.isEmpty());
    EXPECT_FALSE(QFile::exists(dayFile(QStringLiteral("20240301.txt"))));
    EXPECT_TRUE(services.rec.boxes.isEmpty());
}

TEST_P(PunchRptTest, DayFilesHoldEachClockTimeOnceInTheTarvikForm)
{
    // Day 1: two employees (the file follows the order of their names); day 2: only a row without clock times and an old file; day 3: one.
    punch(QStringLiteral("2024/03/01"), QStringLiteral("U2"), QStringLiteral("乙"), QStringLiteral("S1"), QStringLiteral("POS03"), 8,
          {QStringLiteral("8:05"), QStringLiteral("12:00"), QStringLiteral("13:00"), QStringLiteral("17:30"), QString(),
           QStringLiteral("")});
    // The code follows the slot, not the count of lines written. 19:00 sits in CardTime5 and gets
    // A although it is this employee's second line; 23:15 in CardTime6 gets B. The NULL position
    // comes out as 01.
    punch(QStringLiteral("2024/03/01"), QStringLiteral("U1"), QStringLiteral("甲"), QStringLiteral("S2"), QVariant(), 4,
          {QStringLiteral("09:00:30"), QString(), QString(), QString(), QStringLiteral("19:00"), QStringLiteral("23:15")});
    punch(QStringLiteral("2024/03/02"), QStringLiteral("U1"), QStringLiteral("甲"), QStringLiteral("S2"), QStringLiteral("P"), 0);
    punch(QStringLiteral("2024/03/03"), QStringLiteral("U1"), QStringLiteral("甲"), QStringLiteral("S2"), QStringLiteral("POS12"), 2,
          {QStringLiteral("10:00"), QStringLiteral("12:00")});
    // Lies one day past the exported period, so its file must not appear.
    punch(QStringLiteral("2024/03/04"), QStringLiteral("U1"), QStringLiteral("甲"), QStringLiteral("S2"), QStringLiteral("POS12"), 2,
          {QStringLiteral("10:00")});
    QDir().mkpath(out);
    // A file left from an earlier export must be removed when its day has no clock times;
    // otherwise the old lines would pass for current ones.
    writeAnsiText(dayFile(QStringLiteral("20240302.txt")), QStringLiteral("old\r\n"));

    fmPunchRpt& f = form(QStringLiteral("2024/03/01"), QStringLiteral("2024/03/03"), QStringLiteral("tarvik"));
    f.cmdExportFile->click();
    ASSERT_EQ(answer.questions.size(), 1);
    EXPECT_EQ(answer.questions[0].text, QStringLiteral("轉檔完成"));
    EXPECT_TRUE(f.isEnabled());
    EXPECT_TRUE(services.rec.boxes.isEmpty()) << errorLog().toStdString();
    // Slots 1, 3 and 5 give A, slots 2, 4 and 6 give B. The NULL and the empty text in the last
    // two slots of 乙 give no line.
    EXPECT_EQ(fileBytes(dayFile(QStringLiteral("20240301.txt"))),
              cp950(QStringLiteral("03,乙,20240301,805,A\r\n03,乙,20240301,1200,B\r\n03,乙,20240301,1300,A\r\n"
                                   "03,乙,20240301,1730,B\r\n01,甲,20240301,0900,A\r\n01,甲,20240301,1900,A\r\n"
                                   "01,甲,20240301,2315,B\r\n")));
    EXPECT_FALSE(QFile::exists(dayFile(QStringLiteral("20240302.txt")))) << "a day without clock times leaves no file";
    EXPECT_EQ(fileBytes(dayFile(QStringLiteral("20240303.txt"))),
              cp950(QStringLiteral("12,甲,20240303,1000,A\r\n12,甲,20240303,1200,B\r\n")));
    EXPECT_FALSE(QFile::exists(dayFile(QStringLiteral("20240304.txt"))));
    EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 2) << "no temporary file is left";

    // With the option the second and third pairs take C and D.
    answer.questions.clear();
    // Slots 1 to 6 now map to A, B, C, D, C, D, so 13:00 in slot 3 changes from A to C and 17:30
    // in slot 4 from B to D. The same files are exported again, and the exact comparison also
    // shows that the new content replaces the old and is not appended.
    f.chkFormat1->click();
    f.cmdExportFile->click();
    EXPECT_EQ(fileBytes(dayFile(QStringLiteral("20240301.txt"))),
              cp950(QStringLiteral("03,乙,20240301,805,A\r\n03,乙,20240301,1200,B\r\n03,乙,20240301,1300,C\r\n"
                                   "03,乙,20240301,1730,D\r\n01,甲,20240301,0900,A\r\n01,甲,20240301,1900,C\r\n"
                                   "01,甲,20240301,2315,D\r\n")));
}

// Three days are seeded so that the failing one has a neighbour on each side: the first day's file
// must survive complete, and the third must never be started.
TEST_P(PunchRptTest, ADayThatCannotBeWrittenEndsTheExport)
{
    punch(QStringLiteral("2024/03/01"), QStringLiteral("U1"), QStringLiteral("甲"), QStringLiteral("S1"), QStringLiteral("POS01"), 8,
          {QStringLiteral("08:00")});
    punch(QStringLiteral("2024/03/02"), QStringLiteral("U1"), QStringLiteral("甲"), QStringLiteral("S1"), QStringLiteral("POS01"), 8,
          {QStringLiteral("08:00")});
    punch(QStringLiteral("2024/03/03"), QStringLiteral("U1"), QStringLiteral("甲"), QStringLiteral("S1"), QStringLiteral("POS01"), 8,
          {QStringLiteral("08:00")});
    // The second day's name is taken by a folder.
    ASSERT_TRUE(QDir().mkpath(dayFile(QStringLiteral("20240302.txt"))));
    form(QStringLiteral("2024/03/01"), QStringLiteral("2024/03/03")).cmdExportFile->click();
    ASSERT_EQ(services.rec.boxes.size(), 1) << "one report, not one box per line";
    EXPECT_TRUE(services.rec.boxes[0].text.contains(QStringLiteral("fmPunchRpt_ExportPunch_Tarvik")));
    EXPECT_TRUE(answer.questions.isEmpty()) << "轉檔完成 is not shown";
    EXPECT_EQ(fileBytes(dayFile(QStringLiteral("20240301.txt"))), QByteArray("01,") + cp950(QStringLiteral("甲")) +
                                                                       QByteArray(",20240301,0800,A\r\n"));
    EXPECT_FALSE(QFile::exists(dayFile(QStringLiteral("20240303.txt"))));

    // A date that is a date but not in the display form fails before any file is touched.
    services.rec.boxes.clear();
    // Removed so that its absence after the next click shows that nothing was written, and is not
    // confused with the file of the first export.
    QFile::remove(dayFile(QStringLiteral("20240301.txt")));
    // The report names the export routine, so "2024/3/1" got past the period checks and was
    // refused only there.
    form(QStringLiteral("2024/3/1"), QStringLiteral("2024/03/01")).cmdExportFile->click();
    ASSERT_EQ(services.rec.boxes.size(), 1);
    EXPECT_TRUE(services.rec.boxes[0].text.contains(QStringLiteral("fmPunchRpt_ExportPunch_Tarvik")));
    EXPECT_FALSE(QFile::exists(dayFile(QStringLiteral("20240301.txt"))));
}

TEST_P(PunchRptTest, ReportListsHoursPerEmployeeAndStore)
{
    // U1 in two stores over two days, U2 with two names, " U3" whose ID as compared in SQL text
    // (trimmed) has no rows, a NULL ID (compared as an empty one) beside an empty ID, a large sum,
    // and rows outside the period.
    punch(QStringLiteral("2024/03/01"), QStringLiteral("U1"), QStringLiteral("甲"), QStringLiteral("S1"), QString(), 7.5);
    // The last day of the period counts: 7.5 and 8 give the 15.5 expected for U1 in S1.
    punch(QStringLiteral("2024/03/31"), QStringLiteral("U1"), QStringLiteral("甲"), QStringLiteral("S1"), QString(), 8);
    // Large enough to show whether a sum is printed in full: 15.5 + 1234567.5 must read 1234583,
    // without an exponent or lost digits.
    punch(QStringLiteral("2024/03/02"), QStringLiteral("U1"), QStringLiteral("甲"), QStringLiteral("S2"), QString(), 1234567.5);
    punch(QStringLiteral("2024/03/02"), QStringLiteral("U2"), QStringLiteral("乙"), QStringLiteral("S2"), QString(), 3);
    punch(QStringLiteral("2024/03/03"), QStringLiteral("U2"), QStringLiteral("乙二"), QStringLiteral("S2"), QString(), 2.25);
    punch(QStringLiteral("2024/03/03"), QStringLiteral(" U3"), QStringLiteral("丙"), QStringLiteral("S1"), QString(), 1);
    punch(QStringLiteral("2024/03/04"), QVariant(), QStringLiteral("丁"), QStringLiteral("S3"), QString(), 2);
    punch(QStringLiteral("2024/03/04"), QStringLiteral(""), QStringLiteral("戊"), QStringLiteral("S1"), QString(), 4);
    // This row and the next lie one day before and one day after the period. With 100 hours each,
    // a wrong boundary would stand out in the sums.
    punch(QStringLiteral("2024/02/29"), QStringLiteral("U1"), QStringLiteral("甲"), QStringLiteral("S1"), QString(), 100);
    punch(QStringLiteral("2024/04/01"), QStringLiteral("U1"), QStringLiteral("甲"), QStringLiteral("S3"), QString(), 100);

    fmPunchRpt& f = form(QStringLiteral("2024/03/01"), QStringLiteral("2024/03/31"));
    f.cmdPrint->click();
    ASSERT_EQ(answer.reports.size(), 1) << errorLog().toStdString();
    QStringList rows;
    for (const QStringList& r : answer.reports[0])
        rows << rowText(r);
    EXPECT_EQ(services.rec.boxes.size(), 0) << errorLog().toStdString();
    const QStringList head = rows.mid(0, 3);
    EXPECT_EQ(head, (QStringList{QStringLiteral("員工出勤彙總表"), QStringLiteral("出勤期間: 2024/03/01 至 2024/03/31"),
                                 QStringLiteral("員工|店別|時數")}));
    // Employees come in the database's order: compare them as blocks.
    const int table2 = int(rows.indexOf(QStringLiteral("店別|時數")));
    // Must hold before the loop: indexOf gives -1 when the second table is missing, and a value of
    // 3 would mean that no employee line precedes it.
    ASSERT_GT(table2, 3);
    QStringList blocks;
    QString block;
    // Collects lines until a 小計 line closes the employee, joining them with ";". Each block is
    // then one string, and sorting the blocks keeps the lines inside them in their printed order.
    for (int i = 3; i < table2; ++i) {
        block += rows[i] + QLatin1Char(';');
        if (rows[i].startsWith(QStringLiteral("小計"))) {
            blocks << block;
            block.clear();
        }
    }
    // Text left over here would be employee lines without a closing subtotal.
    EXPECT_TRUE(block.isEmpty());
    blocks.sort();
    // Hours are summed by ID, but each name gets a block, so 乙 and 乙二 both show 3 + 2.25 = 5.25. 丙
    // has only a zero subtotal. 丁 has a NULL ID and is matched as an empty one, so it shows the 4
    // hours in S1 that belong to the empty ID, as 戊 does.
    QStringList expected{QStringLiteral("甲|S1|15.5;|S2|1234567.5;小計||1234583;"), QStringLiteral("乙|S2|5.25;小計||5.25;"),
                         QStringLiteral("乙二|S2|5.25;小計||5.25;"), QStringLiteral("丙;小計||0;"),
                         QStringLiteral("丁|S1|4;小計||4;"), QStringLiteral("戊|S1|4;小計||4;")};
    expected.sort();
    EXPECT_EQ(blocks, expected);
    // The store table sums the rows directly, whatever their employee ID: S1 is 7.5 + 8 + 1 + 4 =
    // 20.5, including the hour of 丙, and S3 has the 2 hours of the NULL ID. The total is 20.5 +
    // 1234572.75 + 2 = 1234595.25.
    EXPECT_EQ(rows.mid(table2), (QStringList{QStringLiteral("店別|時數"), QStringLiteral("S1|20.5"),
                                             QStringLiteral("S2|1234572.75"), QStringLiteral("S3|2"),
                                             QStringLiteral("合計|1234595.25")}));
    EXPECT_EQ(frmPrint::instance().fvProgID.toString(), programName() + QStringLiteral("_Punch"));
}

// The TEST_P cases run only through this instantiation; PunchRptUnits does not depend on it.
ZEL_HOUSEKEEPING_ENGINES(PunchRptTest);

} // namespace
