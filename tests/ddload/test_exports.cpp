// The customer and ticket exports and the clearing of a store-day, against real databases and
// real files.
#include "support/DbDump.h"
#include "support/ModalHelper.h"
#include "support/SavedGlobals.h"
#include "support/SiteDb.h"

#include "ddload/bmLoadExports.h"
#include "ddload/fmLoadDDFile.h"
#include "dialogs/frmSure.h"
#include "foundation/Globals.h"
#include "foundation/basADODB.h"
#include "hqdata/fdZEL.h"
#include "platform/AdoConnection.h"
#include "platform/AnsiCodec.h"
#include "platform/FlexGrid.h"
#include "platform/StatusPanel.h"
#include "platform/SystemServices.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zel;
using namespace zel::test;

namespace {

// Runs each export against a headquarters and one store database, once per engine. The functions
// under test take no connection as an argument, so SetUp publishes both through gCnn and
// gStoreCnn. Files go to the folder out, and message boxes are recorded by services instead of
// being shown.
class Exports : public ::testing::TestWithParam<DbEngine>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        gErrFile = dir.filePath(QStringLiteral("err.log"));
        gLogFile = dir.filePath(QStringLiteral("run.log"));
        // The customer export refuses to run while this is false, as CustomerFileRefusals checks.
        gZELMode = true;
        site = std::make_unique<SiteDb>(GetParam(), 1);
        if (!site->available())
            GTEST_SKIP() << "ZEL_TEST_PG is not set";
        ASSERT_TRUE(site->ok()) << site->error().toStdString();
        ASSERT_TRUE(ConnectADO(site->hqConnStr(), hq));
        ASSERT_TRUE(ConnectADO(site->storeConnStr(0), st));
        SetDBType(hq);
        gCnn = hq;
        gStoreCnn = st;
        out = dir.filePath(QStringLiteral("out"));
        ASSERT_TRUE(QDir().mkpath(out));
    }
    void TearDown() override
    {
        // Either connection can be null here, since TearDown also runs after a skipped or failed
        // SetUp. The fixture's own pointers are used, so the store connection is closed even when
        // a test has reset gStoreCnn.
        for (auto* c : {&hq, &st})
            if (*c)
                (*c)->Close();
        saved.restore();
        site.reset();
    }

    void exec(const QString& sql) { hq->Execute(sql); }
    static long count(const ConnectionPtr& c, const QString& table, const QString& where = QString())
    {
        return test::rowCount(*c, table, where);
    }
    QStringList lines(const QString& name) const
    {
        QStringList l = readAnsiLines(out + QLatin1Char('/') + name);
        // Empty lines at the end are dropped, so the size of the list is the header plus the data
        // rows whatever line break closes the file.
        while (!l.isEmpty() && l.last().isEmpty())
            l.removeLast();
        return l;
    }
    QStringList header(const QString& name) const
    {
        const QStringList l = lines(name);
        // Lower case makes one expected text fit both engines: PostgreSQL folds unquoted column
        // names to lower case, SQLite gives them as declared. The check for an empty list keeps
        // first() from being called on nothing.
        return l.isEmpty() ? QStringList() : l.first().toLower().split(QLatin1Char(','));
    }
    // Looks in the folder out itself and not below it, so temporary files in a subfolder such as
    // TK are not counted.
    QStringList leftovers() const { return QDir(out).entryList({QStringLiteral("*.tmp")}, QDir::Files); }
    void addCustomers()
    {
        exec(QStringLiteral(
            "INSERT INTO CUST (CustNO, CustName, Tel1, Zip) VALUES ('C1', 'Ann', '02-1', '100')"));
        exec(QStringLiteral(
            "INSERT INTO CUST (CustNO, CustName, Tel1, Zip) VALUES ('C2', 'Bo''b', '02-2', '200')"));
    }
    void setLayout(const QString& layout)
    {
        // The old row is deleted first so that a test can change the layout several times and
        // there is still one CustLayout row.
        exec(QStringLiteral("DELETE FROM xxPARAM WHERE ParamID = 'CustLayout'"));
        exec(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('CustLayout', ") +
             QuotStr(layout) + QStringLiteral(")"));
    }
    // A TK_I row with a sale date and the two stamps.
    void addTicket(const QString& no, const QString& fileDate, const QString& updDate)
    {
        // An empty date becomes NULL, which lets a row carry only one of the two stamps. The three
        // values go into one arg call, so a percent sign inside one value is not taken for a place
        // marker.
        exec(QStringLiteral(
                 "INSERT INTO TK_I (TKNo, CSNO, TKPrice, FileDate, UpdDate) VALUES ('%1', 'CS', 100, %2, %3)")
                 .arg(no, fileDate.isEmpty() ? QStringLiteral("NULL") : QuotDate(fileDate),
                      updDate.isEmpty() ? QStringLiteral("NULL") : QuotDate(updDate)));
    }

    SavedGlobals saved;
    QTemporaryDir dir;
    QString out;
    std::unique_ptr<SiteDb> site;
    ConnectionPtr hq, st;
    ScopedRecordingServices services;
};

// The layout has blanks around its names and an empty last entry. Trimmed and with the empty entry
// dropped it adds Tel1 and Zip, so the header has ten fixed columns plus two.
TEST_P(Exports, CustomerFileHasFixedAndLayoutColumnsAndIsReplacedInPlace)
{
    addCustomers();
    setLayout(QStringLiteral("  Tel1 , Zip,  "));
    StatusPanel panel;
    // The folder with and without a trailing backslash gives the same file.
    for (const QString& folder : {out, out + QStringLiteral("\\")}) {
        // Removed before each pass, so the second folder spelling cannot succeed on the file the
        // first one left.
        QFile::remove(out + QStringLiteral("/Cust.txt"));
        ASSERT_TRUE(ExportCustData(folder, &panel));
        EXPECT_EQ(panel.Caption(), QStringLiteral("客戶資料轉出完成"));
        EXPECT_EQ(header(QStringLiteral("Cust.txt")),
                  QStringLiteral("custno,custname,custsex,dept,birthdate,firstdate,goodthru,tpoint,totalamt,"
                                 "fmcomid,tel1,zip")
                      .split(QLatin1Char(',')));
        const QStringList l = lines(QStringLiteral("Cust.txt"));
        // The header and two customers. The name Bo'b must appear with its quote doubled, because
        // text values are written as quoted SQL literals.
        ASSERT_EQ(l.size(), 3);
        EXPECT_TRUE(l.join(QLatin1Char('\n')).contains(QStringLiteral("'Bo''b'")));
        EXPECT_TRUE(leftovers().isEmpty());
    }

    // No layout: the ten fixed columns.
    exec(QStringLiteral("DELETE FROM xxPARAM WHERE ParamID = 'CustLayout'"));
    // The file of the last pass is still there this time, so the shorter header also shows that an
    // existing file is replaced.
    ASSERT_TRUE(ExportCustData(out, &panel));
    EXPECT_EQ(header(QStringLiteral("Cust.txt")).size(), 10);
    EXPECT_TRUE(services.rec.boxes.isEmpty());
}

TEST_P(Exports, CustomerFileRefusals)
{
    StatusPanel panel;
    // Settings and folder problems come first; nothing is written.
    addCustomers();
    struct Case
    {
        bool hqMode;
        QString folder;
        QString text;
    };
    const QList<Case> cases{
        {false, out, QStringLiteral("未設定總部系部，無法轉出客戶資料")},
        {true, QString(), QStringLiteral("請先設定客戶檔轉出目錄")},
        {true, out + QStringLiteral("/missing"), QStringLiteral("客戶檔轉出目錄不存在")},
    };
    // Each case breaks one condition and leaves those before it met: the mode, then an empty
    // folder setting, then a folder that does not exist. The caption is emptied first so that a
    // message from the case before cannot match.
    for (const Case& c : cases) {
        gZELMode = c.hqMode;
        panel.setCaption(QString());
        EXPECT_FALSE(ExportCustData(c.folder, &panel)) << c.text.toStdString();
        EXPECT_EQ(panel.Caption(), c.text);
    }
    gZELMode = true;
    EXPECT_FALSE(QDir(out + QStringLiteral("/missing")).exists());
    EXPECT_FALSE(QFile::exists(out + QStringLiteral("/Cust.txt")));

    // No customers: the earlier file stays untouched.
    writeAnsiText(out + QStringLiteral("/Cust.txt"), QStringLiteral("old\r\n"));
    // An empty table makes the export return false before it touches the file, so the text "old"
    // written just above must survive.
    exec(QStringLiteral("DELETE FROM CUST"));
    EXPECT_FALSE(ExportCustData(out, &panel));
    EXPECT_EQ(panel.Caption(), QStringLiteral("客戶檔內無客戶資料"));
    EXPECT_EQ(lines(QStringLiteral("Cust.txt")), QStringList{QStringLiteral("old")});

    // A layout naming a column CUST lacks fails through the error reporter; so does one that tries
    // to carry a statement of its own.
    addCustomers();
    // Both layouts must end in the error reporter and not in a file. The second holds a semicolon
    // and a DELETE, and the count of two customers after the loop shows that the DELETE did not
    // run.
    for (const QString& layout : {QStringLiteral("NoSuchColumn"), QStringLiteral("Tel1; DELETE FROM CUST")}) {
        services.rec.boxes.clear();
        setLayout(layout);
        EXPECT_FALSE(ExportCustData(out, &panel));
        ASSERT_EQ(services.rec.boxes.size(), 1);
        EXPECT_TRUE(services.rec.boxes.first().text.contains(QStringLiteral("fmLoadDDFile_ExportCustData")))
            << services.rec.boxes.first().text.toStdString();
    }
    EXPECT_EQ(count(hq, QStringLiteral("CUST")), 2);
    EXPECT_EQ(lines(QStringLiteral("Cust.txt")), QStringList{QStringLiteral("old")});
}

TEST_P(Exports, TicketIssueFile)
{
    QString msg = QStringLiteral("x");
    // A missing folder is refused (not created) with an audit row.
    const QString missing = out + QStringLiteral("/nofolder");
    EXPECT_FALSE(ExportTK_C(missing, msg));
    // The message is the fixed text with the folder joined to it, and the audit row is then looked
    // up by this same string.
    EXPECT_EQ(msg, QStringLiteral("指定的目錄不存在") + missing);
    EXPECT_FALSE(QDir(missing).exists());
    EXPECT_EQ(count(hq, QStringLiteral("xxAPLOG"),
                    QStringLiteral("ActionID = 'ExportTK_C' AND LogMsg = ") + QuotStr(msg)),
              1);

    // An empty table removes an earlier file.
    writeAnsiText(out + QStringLiteral("/TK_C.txt"), QStringLiteral("old\r\n"));
    // Unlike the customer export, which keeps the earlier file when there is no data, this one
    // removes it, so no outdated TK_C.txt is left to be picked up.
    EXPECT_FALSE(ExportTK_C(out, msg));
    EXPECT_EQ(msg, QStringLiteral("票券發行檔內無資料"));
    EXPECT_FALSE(QFile::exists(out + QStringLiteral("/TK_C.txt")));

    exec(QStringLiteral("INSERT INTO TK_C (CSNO, TKType, TKNoB, TKNoE, TKCount, TKPrice, StoreID) "
                        "VALUES ('CS1', 'A', '0001', '0100', 100, 50, '001')"));
    // The message still holds the text of the refusal before, so finding it empty afterwards shows
    // that success clears it.
    ASSERT_TRUE(ExportTK_C(out, msg));
    EXPECT_EQ(msg, QString());
    EXPECT_EQ(header(QStringLiteral("TK_C.txt")),
              QStringLiteral("csno,tktype,tkdscp,tknob,tknoe,tkdate,tkvaliddate,tkcount,tkcountu,tkcountd,"
                             "tkprice,storeid,remark,filedate,upddate")
                  .split(QLatin1Char(',')));
    EXPECT_EQ(lines(QStringLiteral("TK_C.txt")).size(), 2);
    EXPECT_TRUE(leftovers().isEmpty());

    // A writer that cannot put the file in place makes the export fail.
    QFile::remove(out + QStringLiteral("/TK_C.txt"));
    // Turns TK_C.txt into a folder with something in it, which a finished file cannot replace. The
    // export must then return false and also remove its temporary file.
    ASSERT_TRUE(QDir().mkpath(out + QStringLiteral("/TK_C.txt/blocked")));
    EXPECT_FALSE(ExportTK_C(out, msg));
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_P(Exports, TicketDayFileTakesRowsOfTheDayAndTheDayBefore)
{
    // For 2024/03/10 the file takes stamps later than 2024/03/09 00:00 and up to the end of the
    // 10th. T_PREV10 qualifies by its FileDate. T_UPD2359 qualifies by its UpdDate alone, as its
    // FileDate is in February.
    addTicket(QStringLiteral("T_PREV10"), QStringLiteral("2024/03/09 10:00:00"), QString());
    addTicket(QStringLiteral("T_UPD2359"), QStringLiteral("2024/02/01 08:00:00"),
              QStringLiteral("2024/03/10 23:59:00"));
    addTicket(QStringLiteral("T_NEXT"), QStringLiteral("2024/03/11 09:00:00"), QString());
    addTicket(QStringLiteral("T_TWOBEFORE"), QStringLiteral("2024/03/08 12:00:00"), QString());
    // Sits exactly on the lower limit and is expected to be left out, so that limit is exclusive.
    // T_PREV10, ten hours later, is in.
    addTicket(QStringLiteral("T_MIDNIGHT"), QStringLiteral("2024/03/09 00:00:00"), QString());

    // The folder is created when missing.
    const QString tkDir = out + QStringLiteral("/TK");
    QString msg;
    ASSERT_TRUE(ExportTK_I(QDate(2024, 3, 10), tkDir, msg));
    EXPECT_EQ(msg, QString());
    const QStringList l = readAnsiLines(tkDir + QStringLiteral("/TK20240310.txt"));
    ASSERT_FALSE(l.isEmpty());
    // FileDate and UpdDate choose the rows but are not among the exported columns, so a reader of
    // the file cannot tell which stamp brought a row in.
    EXPECT_EQ(l.first().toLower(), QStringLiteral("tkno,csno,tkbatch,tktype,tkdates,storeid,tkdateu,ustoreid,"
                                                  "tkprice,checkno,delmark,tkdatee,estoreid,tkremark"));
    // The header is cut off so that the searches see data rows only. The quotes in the search
    // texts make them match whole values.
    const QString body = l.mid(1).join(QLatin1Char('\n'));
    EXPECT_TRUE(body.contains(QStringLiteral("'T_PREV10'")));
    EXPECT_TRUE(body.contains(QStringLiteral("'T_UPD2359'")));
    EXPECT_FALSE(body.contains(QStringLiteral("'T_NEXT'")));
    EXPECT_FALSE(body.contains(QStringLiteral("'T_TWOBEFORE'")));
    EXPECT_FALSE(body.contains(QStringLiteral("'T_MIDNIGHT'")));

    // A day without rows leaves no file of its name.
    writeAnsiText(tkDir + QStringLiteral("/TK20200101.txt"), QStringLiteral("old\r\n"));
    // As with the ticket issue file, a day with no rows removes the file already there under that
    // name.
    EXPECT_FALSE(ExportTK_I(QDate(2020, 1, 1), tkDir, msg));
    EXPECT_FALSE(QFile::exists(tkDir + QStringLiteral("/TK20200101.txt")));

    // A writer that cannot put the day file in place makes the export fail.
    QFile::remove(tkDir + QStringLiteral("/TK20240310.txt"));
    // A folder with content takes the day file's name, so the finished file cannot be put in place
    // and the export has to report failure.
    ASSERT_TRUE(QDir().mkpath(tkDir + QStringLiteral("/TK20240310.txt/blocked")));
    EXPECT_FALSE(ExportTK_I(QDate(2024, 3, 10), tkDir, msg));
    ASSERT_TRUE(QDir(tkDir + QStringLiteral("/TK20240310.txt")).removeRecursively());

    // A folder that cannot be made: the message names it.
    writeAnsiText(out + QStringLiteral("/plainfile"), QStringLiteral("x"));
    // The parent is a plain file, so no folder can be created below it, whatever rights the test
    // runs with.
    const QString bad = out + QStringLiteral("/plainfile/TK");
    EXPECT_FALSE(ExportTK_I(QDate(2024, 3, 10), bad, msg));
    EXPECT_EQ(msg, QStringLiteral("無法建立下傳目錄:") + bad);
    EXPECT_TRUE(services.rec.boxes.isEmpty());
}

TEST_P(Exports, ClearDSalesDeletesOneStoreDayOnBothSides)
{
    // Both databases get the same three rows: the target, the same store on another day, and
    // another store on the same day. Deleting by only one of the two keys would leave fewer than
    // the two rows expected below.
    for (const ConnectionPtr& c : {hq, st})
        for (const auto& [store, day] :
             {std::pair{"001", "2024/03/10"}, std::pair{"001", "2024/03/11"}, std::pair{"002", "2024/03/10"}})
            c->Execute(QStringLiteral("INSERT INTO DSALES (StoreID, OPDate, SalesNet) VALUES ('%1', %2, 10)")
                           .arg(QLatin1String(store), QuotDate(QString::fromLatin1(day))));
    EXPECT_TRUE(ClearDSales(QStringLiteral("001"), QDate(2024, 3, 10)));
    for (const ConnectionPtr& c : {hq, st}) {
        EXPECT_EQ(count(c, QStringLiteral("DSALES")), 2);
        EXPECT_EQ(
            count(c, QStringLiteral("DSALES"),
                  QStringLiteral("StoreID = '001' AND OPDate = ") + QuotDate(QStringLiteral("2024/03/10"))),
            0);
    }
    // Without a store connection the store side fails through the reporter; the headquarters
    // delete is done.
    gStoreCnn.reset();
    // The headquarters count goes from 3 to 2 with the first call and to 1 here, although this
    // call returns false: a failure on the store side does not undo the headquarters delete.
    EXPECT_FALSE(ClearDSales(QStringLiteral("002"), QDate(2024, 3, 10)));
    EXPECT_EQ(count(hq, QStringLiteral("DSALES")), 1);
    ASSERT_EQ(services.rec.boxes.size(), 1);
    EXPECT_TRUE(services.rec.boxes.first().text.contains(QStringLiteral("fmLoadDDFile_ClearDSales")));
}

INSTANTIATE_TEST_SUITE_P(Engines, Exports, ::testing::Values(DbEngine::PostgreSQL, DbEngine::SQLite),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names. They end the test name, as in
                             // Engines/Exports.TicketIssueFile/SQLite.
                             return info.param == DbEngine::PostgreSQL ? std::string("PostgreSQL")
                                                                       : std::string("SQLite");
                         });

// ---- the window's export buttons ------------------------------------------------------------

// Bytes of a file: every line ends in CR LF, and the text reads as CP950.
void expectAnsiCrLf(const QString& path, const QString& mustHold)
{
    QFile f(path);
    // Opened without the Text flag, because that flag would turn CR LF into LF and hide what is
    // checked here. A failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray bytes = f.readAll();
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    // Each CR LF contains one LF, so the two counts are equal only if no LF stands without a CR
    // before it.
    EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));
    // Compares encoded bytes and not decoded text, so a file written in another encoding such as
    // UTF-8 fails for Chinese text.
    EXPECT_TRUE(bytes.contains(ansi::encode(mustHold))) << path.toStdString();
}

// Adds the loader window to the Exports fixture, so the same exports are started by their buttons.
// The target folders now come from the window's text fields, and the results are read from its
// message panel, its ticket grid and the confirmation window.
class ExportButtons : public Exports
{
protected:
    void SetUp() override
    {
        Exports::SetUp();
        // A skip or failed assertion in the base SetUp returns only from that function. Without
        // this check the window would be built with no database behind it.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The exchange folder lies one level down, in site, so that its sibling folders Update and
        // TK also fall inside the temporary folder.
        exchange = dir.filePath(QStringLiteral("site/DD"));
        ASSERT_TRUE(QDir().mkpath(exchange));
        form = std::make_unique<fmLoadDDFile>();
        form->txtDir->setText(exchange);
        form->fgTKLog->setCols(2);
        form->fgTKLog->setRows(1);
        form->fgTKLog->setFixedRows(1);
        form->fgTKLog->setFormatString(QStringLiteral("異動日期|作業狀態"));
    }
    void TearDown() override
    {
        // The window is destroyed before the base class closes the connections it uses.
        form.reset();
        frmSure::unload();
        Exports::TearDown();
    }
    // Runs the ticket issue export and gives the text of its confirmation window.
    QString tkcMessage()
    {
        QString shown;
        // Set before the click, since the confirmation is modal. The handler reads the text and
        // then presses OK, which lets the click return; if no such window appears, the result is
        // an empty string.
        whenModalShown([&shown](QWidget* w) {
            if (auto* sure = qobject_cast<frmSure*>(w)) {
                shown = sure->elaMsg->Caption();
                sure->cmdOK->click();
            }
        });
        form->cmdExportTK_C_Click();
        return shown;
    }
    QStringList tkLog() const
    {
        QStringList out;
        // Row 0 holds the headings, so the log starts at row 1. An entry reads "date|state", and a
        // day without a file has nothing after the bar.
        for (int r = 1; r < form->fgTKLog->Rows(); ++r)
            out << form->fgTKLog->TextMatrix(r, 0) + QLatin1Char('|') + form->fgTKLog->TextMatrix(r, 1);
        return out;
    }
    QString exchange;
    std::unique_ptr<fmLoadDDFile> form;
};

TEST_P(ExportButtons, TicketIssueFileGoesBesideTheExchangeFolder)
{
    // The folder Update beside the exchange folder is not made by the export.
    EXPECT_EQ(tkcMessage(), QStringLiteral("指定的目錄不存在") + exchange + QStringLiteral("\\..\\Update\\"));
    // Creating the folder moves the export on to its next refusal, the empty table, and the row
    // inserted after that lets it succeed. The three messages thus follow the order of its checks.
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("site/Update"))));
    EXPECT_EQ(tkcMessage(), QStringLiteral("票券發行檔內無資料"));
    exec(QStringLiteral("INSERT INTO TK_C (CSNO, TKType, TKDscp, TKCount, TKPrice, StoreID) "
                        "VALUES ('CS1', 'A', '餐券', 100, 50, '001')"));
    EXPECT_EQ(tkcMessage(), QStringLiteral("已產生TK_C.txt"));
    expectAnsiCrLf(dir.filePath(QStringLiteral("site/Update/TK_C.txt")), QStringLiteral("'餐券'"));
}

TEST_P(ExportButtons, TicketMovementsOneLinePerDay)
{
    addTicket(QStringLiteral("T1"), QStringLiteral("2024/03/10 10:00:00"), QString());
    // Gives the row a Chinese remark, so the check of the day file covers its encoding as well as
    // its line ends.
    exec(QStringLiteral("UPDATE TK_I SET TKRemark = '補發' WHERE TKNo = 'T1'"));
    form->txtDateB->setText(QStringLiteral("2024/03/10"));
    form->txtDateE->setText(QStringLiteral("2024/03/12"));
    // Runs one export per day from the start to the end date, both included. The row of the 10th
    // at 10:00 is the same day for the first file and the day before for the second; for the 12th
    // it is too old.
    form->cmdExportTK_I_Click();
    // The 10th and the 11th hold the row (a day file covers the day before), the 12th none.
    EXPECT_EQ(tkLog(), QStringList({"2024/03/10|成功轉出:TK20240310.txt",
                                    "2024/03/11|成功轉出:TK20240311.txt", "2024/03/12|"}));
    expectAnsiCrLf(dir.filePath(QStringLiteral("site/TK/TK20240310.txt")), QStringLiteral("'補發'"));

    // One day; a start after the end exports nothing and adds no line.
    form->txtDateE->setText(QStringLiteral("2024/03/10"));
    form->cmdExportTK_I_Click();
    // A single line is left of the three from the run before, so the grid is emptied at the start
    // of each run.
    EXPECT_EQ(tkLog(), QStringList({"2024/03/10|成功轉出:TK20240310.txt"}));
    form->txtDateB->setText(QStringLiteral("2024/03/11"));
    form->cmdExportTK_I_Click();
    EXPECT_EQ(tkLog(), QStringList());
    EXPECT_EQ(form->elaMsg->Caption(), QStringLiteral("日期區間的起日不可以大於迄日"));
    // A date that cannot be read: the error report, the grid empty.
    form->txtDateB->setText(QStringLiteral("2024/02/30"));
    // February 2024 has 29 days, so the 30th is no date. This goes through the error reporter with
    // a message box, while the reversed range above was only a message in the panel.
    form->cmdExportTK_I_Click();
    EXPECT_EQ(tkLog(), QStringList());
    ASSERT_EQ(services.rec.boxes.size(), 1);
    EXPECT_TRUE(services.rec.boxes.first().text.contains(QStringLiteral("fmLoadDDFile_cmdExportTK_I_Click")));
}

TEST_P(ExportButtons, CustomerFileButtonAndLoadLogText)
{
    exec(QStringLiteral("INSERT INTO CUST (CustNO, CustName) VALUES ('C1', '王小明')"));
    // Despite its name the field holds a folder; the export adds the file name Cust.txt itself.
    form->txtCustFile->setText(out);
    form->cmdExportCust_Click();
    EXPECT_EQ(form->elaMsg->Caption(), QStringLiteral("客戶資料轉出完成"));
    expectAnsiCrLf(out + QStringLiteral("/Cust.txt"), QStringLiteral("'王小明'"));

    // The load log saved as comma text over an older file of the chosen name.
    form->fgLog->setCols(2);
    form->fgLog->setRows(2);
    form->fgLog->setTextMatrix(0, 0, QStringLiteral("作業別"));
    form->fgLog->setTextMatrix(1, 0, QStringLiteral("轉入"));
    // The comma inside the value makes the export put the field in double quotes, so that it still
    // reads as one column.
    form->fgLog->setTextMatrix(1, 1, QStringLiteral("a,b"));
    const QString target = out + QStringLiteral("/log.csv");
    writeAnsiText(target, QStringLiteral("old\r\n"));
    // The file dialog opens inside the click, so the choice is prepared beforehand. The path is
    // captured by value and does not depend on the test's local variable.
    whenModalShown([target](QWidget* w) {
        if (auto* d = qobject_cast<QFileDialog*>(w))
            chooseFile(d, target);
    });
    form->cmdExportTXT_Click();
    EXPECT_EQ(form->elaMsg->Caption(), QStringLiteral("轉出完成"));
    expectAnsiCrLf(target, QStringLiteral("轉入,\"a,b\""));
    // The older text must be gone, which shows that the file is written anew and not appended to.
    EXPECT_FALSE(readAnsiText(target).contains(QStringLiteral("old")));
    EXPECT_TRUE(services.rec.boxes.isEmpty());
}

// A derived fixture is a suite of its own and does not inherit the engines given to Exports. The
// button tests run once, on PostgreSQL, so the name function can ignore its argument.
INSTANTIATE_TEST_SUITE_P(Engines, ExportButtons, ::testing::Values(DbEngine::PostgreSQL),
                         [](const auto&) { return std::string("PostgreSQL"); });

} // namespace
