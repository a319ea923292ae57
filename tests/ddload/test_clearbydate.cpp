// Clearing old transactions by date from the loader window, against a real headquarters database
// and two real store databases.
#include "support/ModalHelper.h"
#include "support/SavedGlobals.h"
#include "support/SiteDb.h"

#include "ddload/fmLoadDDFile.h"
#include "foundation/Globals.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "hqdata/fdZEL.h"
#include "platform/AdoConnection.h"
#include "platform/FlexGrid.h"
#include "platform/StatusPanel.h"
#include "platform/SystemServices.h"
#include "platform/TextFile.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zel;
using namespace zel::test;

namespace {

// Records the status panel's caption each time the window is let repaint.
class CaptionRecorder : public RecordingSystemServices
{
public:
    // Stays null until SetUp has built the window, so repaints before that record nothing.
    StatusPanel* panel = nullptr;
    QStringList captions;
    void processEvents() override
    {
        // A caption equal to the last recorded one is skipped, so repaints under an unchanged
        // message add no entry. A caption replaced before the next processEvents call is not seen
        // at all.
        if (panel && (captions.isEmpty() || captions.last() != panel->Caption()))
            captions << panel->Caption();
        RecordingSystemServices::processEvents();
    }
};

// Table, date column, whether the headquarters holds a copy, the column naming the store.
struct Cleared
{
    const char* table;
    const char* dateColumn;
    // False means seed() puts no row of this table in the headquarters, and before() prints two
    // numbers for it instead of three.
    bool inHQ;
    // VCardLog names its store in TxnDept, the other tables in StoreID, so queries by store have
    // to take the column from here.
    const char* storeColumn;
};
// The order matters to the tests: before() builds its lines in this order, and the expected lists
// and before().at(0), the ORDERH line, rely on it.
const Cleared kTables[] = {
    {"ORDERH", "OPDate", false, "StoreID"},   {"ORDERI", "OPDate", false, "StoreID"},
    {"INVOICE", "OPDate", false, "StoreID"},  {"OCHECK", "OPDate", true, "StoreID"},
    {"MATRPT", "SCDate", true, "StoreID"},    {"M_SLIP", "SlipDate", true, "StoreID"},
    {"M_CHECK", "OPDate", true, "StoreID"},   {"VCardLog", "TxnDate", true, "TxnDept"},
    {"ProdRPT", "ProdDate", true, "StoreID"},
};

// Runs the window's clear button against one headquarters and two store databases. SetUp connects,
// registers the stores, seeds rows on both sides of the date and fills the store grid. A test then
// selects rows, queues the answers to the message boxes, calls run() and compares what before()
// counts.
class ClearByDate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        setSystemServices(&rec);
        gErrFile = dir.filePath(QStringLiteral("err.log"));
        gLogFile = dir.filePath(QStringLiteral("run.log"));
        gIniFile = dir.filePath(QStringLiteral("ZEL.INI"));
        writeAnsiText(gIniFile, QStringLiteral("[PARAM]\r\n"));
        gZELMode = true;
        site = std::make_unique<SiteDb>(DbEngine::PostgreSQL, 2);
        // A skip or a failed assertion ends SetUp here, yet GoogleTest still calls TearDown. That
        // is why TearDown checks its connections for null and copes with an empty store list.
        if (!site->available())
            GTEST_SKIP() << "ZEL_TEST_PG is not set";
        ASSERT_TRUE(site->ok()) << site->error().toStdString();
        ASSERT_TRUE(ConnectADO(site->hqConnStr(), hq));
        SetDBType(hq);
        gCnn = hq;
        for (int i = 0; i < 2; ++i) {
            ConnectionPtr c;
            ASSERT_TRUE(ConnectADO(site->storeConnStr(i), c));
            stores.push_back(c);
        }
        // The store system's connection template, so ConnetStoreDB finds each store's database.
        QString tmpl = site->connStr(QStringLiteral("[DBNAME]"));
        // The template is cut before its password part, because the password goes encrypted into
        // DBPWD in the same row. The text [DBNAME] stays in it as the place for a store's database
        // name.
        tmpl = tmpl.left(tmpl.indexOf(QStringLiteral(";PWD=")));
        hq->Execute(QStringLiteral("INSERT INTO QZ_APSYS (APID, ADOCntStr, DBPWD) VALUES ('VK', %1, %2)")
                        .arg(QuotStr(tmpl), QuotStr(Encrypt(SiteDb::qzsaPassword(), CipherKey()))));
        // CompNo carries the database name of each store. S3 gets the name of a database that is
        // not there, which gives the tests a store whose connection fails.
        for (const auto& [id, db] : {std::pair{QStringLiteral("S1"), site->storeName(0)},
                                     std::pair{QStringLiteral("S2"), site->storeName(1)},
                                     std::pair{QStringLiteral("S3"), QStringLiteral("zelt_no_such_store")}})
            hq->Execute(QStringLiteral("INSERT INTO STORE (ZoneNo, StoreID, CompNo) VALUES ('A', %1, %2)")
                            .arg(QuotStr(id), QuotStr(db)));
        seed();

        form = std::make_unique<fmLoadDDFile>();
        rec.panel = form->elaMsg;
        FlexGrid* g = form->fgStore[1];
        g->setCols(2);
        g->setRows(1);
        g->setFixedRows(1);
        g->setFixedCols(0);
        g->setFormatString(QStringLiteral("分店|資料庫代碼"));
        // List box selection lets rows be selected one by one, so a test can have rows 2 and 3
        // selected at the same time.
        g->setGridSelectionMode(FlexGrid::SelectionListBox);
        // Row 0 is the fixed header, so S1, S2 and S3 land in rows 1, 2 and 3. The trailing tab
        // leaves the database column empty.
        for (const QString& id : {QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3")})
            g->AddItem(id + QStringLiteral("\t"));
        form->txtProcDate->setText(QStringLiteral("2023/05/01"));
    }
    void TearDown() override
    {
        // The window goes first, while the connections it works with are still open. The
        // connections are closed next, and the databases' owner is released only after that.
        form.reset();
        if (gStoreCnn)
            gStoreCnn->Close();
        for (auto& c : stores)
            c->Close();
        if (hq)
            hq->Close();
        saved.restore();
        site.reset();
        // The recorder is a member of the fixture, so it must be taken out of the global before
        // the fixture is destroyed, or the global would point to a dead object.
        setSystemServices(nullptr);
    }

    // Every cleared table gets, per store, a row on 2023/04/30 and one on 2023/05/01, in the
    // store's own database and (where it has the table) in the headquarters.
    void seed()
    {
        // Two days times two stores gives four inserts per table. Each store ends up with two rows
        // of a table, and the headquarters with four where it holds a copy.
        for (const Cleared& t : kTables)
            for (const char* day : {"2023/04/30", "2023/05/01"})
                for (int i = 0; i < 2; ++i) {
                    const QString id = i == 0 ? QStringLiteral("S1") : QStringLiteral("S2");
                    const QString sql = QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (%4, %5)")
                                            .arg(QLatin1String(t.table), QLatin1String(t.storeColumn),
                                                 QLatin1String(t.dateColumn), QuotStr(id),
                                                 QuotDate(QString::fromLatin1(day)));
                    stores[i]->Execute(sql);
                    if (t.inHQ)
                        hq->Execute(sql);
                }
    }
    static long count(const ConnectionPtr& c, const Cleared& t, const char* day)
    {
        return long(c->OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = %3")
                                         .arg(QLatin1String(t.table), QLatin1String(t.dateColumn),
                                              QuotDate(QString::fromLatin1(day))))
                        ->value(0)
                        .toLongLong());
    }
    // For each table: store S1, store S2 and headquarters S1 rows of the day before the date.
    QStringList before()
    {
        QStringList out;
        for (const Cleared& t : kTables) {
            QString line = QString::fromLatin1(t.table) + QLatin1Char('=') +
                           QString::number(count(stores[0], t, "2023/04/30")) + QLatin1Char('/') +
                           QString::number(count(stores[1], t, "2023/04/30"));
            // The third number counts S1 only, so rows of S2 lost at the headquarters would not
            // show here. Example: OCHECK=0/1/1 means the old row is gone from store S1, still in
            // store S2, and still in the headquarters copy for S1.
            if (t.inHQ)
                line += QLatin1Char('/') +
                        QString::number(long(
                            hq->OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE "
                                                             "%2 = 'S1' AND %3 < %4")
                                                  .arg(QLatin1String(t.table), QLatin1String(t.storeColumn),
                                                       QLatin1String(t.dateColumn),
                                                       QuotDate(QStringLiteral("2023/05/01"))))
                                ->value(0)
                                .toLongLong()));
            out << line;
        }
        return out;
    }
    void select(int row) { form->fgStore[1]->setIsSelected(row, true); }
    // Runs the click; the notices of stores that cannot be opened are read and closed.
    void run(QStringList* notices = nullptr)
    {
        // The handler is set before the click, because a modal window runs its own event loop
        // inside the click and run() gets no control until it closes.
        if (notices)
            whenModalShown([notices](QWidget* w) {
                QStringList texts;
                for (QPlainTextEdit* t : w->findChildren<QPlainTextEdit*>())
                    texts << t->toPlainText();
                *notices << texts.join(QLatin1Char('|'));
                // Closing the dialog lets the click go on. Without it the test would hang in the
                // dialog's event loop.
                if (auto* d = qobject_cast<QDialog*>(w))
                    d->done(0);
            });
        form->cmdEXEC_Click();
    }

    QTemporaryDir dir;
    CaptionRecorder rec;
    std::unique_ptr<SiteDb> site;
    ConnectionPtr hq;
    std::vector<ConnectionPtr> stores;
    std::unique_ptr<fmLoadDDFile> form;
    // Constructed together with the fixture, so before SetUp writes to any of the globals.
    SavedGlobals saved;
};

// With neither box ticked, S1 loses its old rows in every table but INVOICE, which stays 1/1. The
// third number stays 1 throughout, as the headquarters copies are not touched.
TEST_F(ClearByDate, StoreOnlyKeepsTheChosenDayTheInvoicesAndTheHeadquarters)
{
    select(1);
    rec.boxAnswers = {vbYes};
    run();
    ASSERT_EQ(rec.boxes.size(), 1);
    EXPECT_EQ(rec.boxes.first().text, QStringLiteral("確定清除2023/05/01日期以前的資料嗎?"));
    EXPECT_EQ(before(),
              QStringList({"ORDERH=0/1", "ORDERI=0/1", "INVOICE=1/1", "OCHECK=0/1/1", "MATRPT=0/1/1",
                           "M_SLIP=0/1/1", "M_CHECK=0/1/1", "VCardLog=0/1/1", "ProdRPT=0/1/1"}));
    // The chosen day itself stays everywhere.
    for (const Cleared& t : kTables)
        EXPECT_EQ(count(stores[0], t, "2023/05/01"), 1) << t.table;
    // One message per step, the invoice step repeating the count before it.
    QStringList steps;
    // Only captions that carry a row count are compared, so other progress messages can change
    // without breaking the list. The nine texts all differ, so the recorder's skipping of repeats
    // drops none of them.
    for (const QString& c : rec.captions)
        if (c.contains(QStringLiteral("筆數")))
            steps << c;
    EXPECT_EQ(steps, QStringList({"S1點單記錄檔清除資料筆數:1", "S1點單明細檔清除資料筆數:1",
                                  "S1發票檔清除資料筆數:1, 作業完成.", "S1帳單檔清除資料筆數:1, 作業完成.",
                                  "S1庫存檢查檔資料刪除筆數:1", "S1收支明細檔資料刪除筆數:1",
                                  "S1M_CHECK檔資料刪除筆數:1", "VCardLog檔資料刪除筆數:1",
                                  "S1ProdRpt檔資料刪除筆數:1"}));
    EXPECT_TRUE(form->cmdEXEC->isEnabled());
    EXPECT_FALSE(rec.busy);
}

// Same store and date as the test before, now with both boxes ticked: INVOICE goes from 1/1 to
// 0/1, and the third number of each headquarters table drops to 0.
TEST_F(ClearByDate, BothBoxesClearTheHeadquartersCopiesByTheSameDate)
{
    form->chkClearDataByZEL->setChecked(true);
    form->chkClearStoreInv->setChecked(true);
    select(1);
    rec.boxAnswers = {vbYes};
    run();
    EXPECT_EQ(before(),
              QStringList({"ORDERH=0/1", "ORDERI=0/1", "INVOICE=0/1", "OCHECK=0/1/0", "MATRPT=0/1/0",
                           "M_SLIP=0/1/0", "M_CHECK=0/1/0", "VCardLog=0/1/0", "ProdRPT=0/1/0"}));
    // The headquarters rows of the other store stay.
    EXPECT_EQ(hq->OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM OCHECK WHERE StoreID = 'S2'"))
                  ->value(0)
                  .toInt(),
              2);
    // With the switch on a step's count is the headquarters one.
    EXPECT_TRUE(rec.captions.contains(QStringLiteral("S1帳單檔清除資料筆數:1, 作業完成.")));
    // The headquarters VCardLog names its store in TxnDept; the other store's rows stay there.
    ASSERT_EQ(rec.boxes.size(), 1);
    EXPECT_EQ(hq->OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM VCardLog WHERE TxnDept = 'S2'"))
                  ->value(0)
                  .toInt(),
              2);
    EXPECT_TRUE(rec.captions.last().startsWith(QStringLiteral("S1ProdRpt")));
}

// S3 yields the single notice and S2 is cleared, so ORDERH reads 1/0: S1 was not selected and
// keeps its old row, S2 has lost its own.
TEST_F(ClearByDate, AStoreThatCannotBeOpenedIsNotedAndTheNextIsCleared)
{
    select(3);
    select(2);
    rec.boxAnswers = {vbYes};
    QStringList notices;
    run(&notices);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.first().contains(QStringLiteral("連接S3資料庫失敗")))
        << notices.first().toStdString();
    EXPECT_EQ(before().at(0), QStringLiteral("ORDERH=1/0"));
}

TEST_F(ClearByDate, RefusalsAskAndDeleteNothing)
{
    // Taken before the first click, so every refusal is compared with the seeded state and not
    // with what the case before it left.
    const QStringList untouched = before();
    struct Case
    {
        QString date;
        bool selectRow;
        QList<int> answers;
        QString box;
    };
    const QList<Case> cases{
        {QStringLiteral("2023/13/45"), true, {}, QStringLiteral("fmLoadDDFile_cmdEXEC_Click")},
        {QStringLiteral("2023/05/01"), false, {}, QStringLiteral("請選擇一個分店")},
        {QStringLiteral("2023/05/01"), true, {vbNo}, QStringLiteral("確定清除")},
    };
    for (const Case& c : cases) {
        // The recorder collects boxes across clicks, so it is emptied for each case to make the
        // count of one mean this click.
        rec.boxes.clear();
        form->txtProcDate->setText(c.date);
        // Passing false is needed as well: the first case leaves row 1 selected, and the second
        // must start with no store selected.
        form->fgStore[1]->setIsSelected(1, c.selectRow);
        rec.boxAnswers = c.answers;
        run();
        ASSERT_EQ(rec.boxes.size(), 1) << c.box.toStdString();
        EXPECT_TRUE(rec.boxes.first().text.contains(c.box)) << rec.boxes.first().text.toStdString();
        EXPECT_EQ(before(), untouched);
        EXPECT_TRUE(form->cmdEXEC->isEnabled());
    }
    // An empty store list.
    rec.boxes.clear();
    // One row is just the fixed header. The date is valid again from the last case, so the box
    // shown is about the missing stores.
    form->fgStore[1]->setRows(1);
    run();
    ASSERT_EQ(rec.boxes.size(), 1);
    EXPECT_EQ(rec.boxes.first().text, QStringLiteral("未設定分店資料"));
    EXPECT_EQ(rec.boxes.first().icon, MsgIcon::Critical);
}

} // namespace
