// The loader window on a PostgreSQL site: the full and the selected-file load runs over an
// exchange folder with one file of each kind, the load check's day list, the daily load status,
// the load log, the not-loaded report and the window's set-up from its settings.
#include "support/DbDump.h"
#include "support/ModalHelper.h"
#include "support/SavedGlobals.h"
#include "support/SiteDb.h"

#include <QTest>

#include "ddload/fmLoadDDFile.h"
#include "dialogs/frmMsg.h"
#include "dialogs/frmPrint.h"
#include "foundation/Globals.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "hqdata/bmCalcZELData.h"
#include "hqdata/fdZEL.h"
#include "platform/AdoConnection.h"
#include "platform/FlexGrid.h"
#include "platform/ReportEngine.h"
#include "platform/StatusPanel.h"
#include "platform/SystemServices.h"
#include "platform/TextFile.h"
#include "platform/UserSettings.h"
#include "platform/WinPath.h"
#include "tools/lib/DDFileGen.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zel;
using namespace zel::test;

// GoogleTest finds a PrintTo by argument-dependent lookup, so both overloads stand in the global
// namespace, beside the Qt types, and not in the unnamed namespace below. They make a failed
// comparison show readable text instead of a dump of the object's bytes.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
void PrintTo(const QStringList& l, std::ostream* os) { *os << '{' << l.join(QStringLiteral(" ; ")).toStdString() << '}'; }

namespace {

// The ground for the tests: a temporary folder that stands in as drive Q, a PostgreSQL site with
// one store database, store 001 registered, and a loader window that has been built but not
// initialised. Tests that need the window's settings or grids filled call InitForm themselves.
class LoaderSite : public ::testing::Test
{
protected:
    // A failed ASSERT or a skip leaves SetUp early; GoogleTest then passes over the test body but
    // still runs TearDown. What comes after such a point may therefore not exist there, which is
    // why TearDown tests the pointers.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // qgetenv gives a null array for a variable that is not set and an empty one for a
        // variable set to nothing; restore relies on that difference.
        savedConfig = qgetenv("XDG_CONFIG_HOME");
        savedTmp = qgetenv("TMPDIR");
        qputenv("ZEL_DRIVE_Q", dir.path().toUtf8());
        // The workstation's lock of the runs lies in the temporary folder: tests that run at the
        // same time under one workstation name keep theirs apart.
        qputenv("TMPDIR", QFile::encodeName(dir.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
        // Qt works out its settings folder once and keeps it for the process, so the environment
        // variable alone would not move the settings for a second test in the same program.
        // setPath acts on QSettings objects made after the call, so it has to come before the
        // window and the settings helpers are used.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath(QStringLiteral("config")));
        gErrFile = dir.filePath(QStringLiteral("err.log"));
        gLogFile = dir.filePath(QStringLiteral("run.log"));
        gIniFile = dir.filePath(QStringLiteral("ZEL.INI"));
        gInstallIni.clear();
        // With a settle time of 0 a run takes files the test has written a moment before.
        // RunsLeaveAFileStillBeingWrittenForTheNextRun overwrites this file with 3600 to see the
        // opposite.
        writeAnsiText(gIniFile, QStringLiteral("[PARAM]\r\nDDSettleSeconds=0\r\n"));
        // The workstation name is also the extension a claimed file carries:
        // FilesTakenMeanwhileReadGoneWithoutNoticeOrAuditRow uses .HQPC2 for a claim of this
        // workstation and .HQPC9 for a claim of another.
        gLoginWS = QStringLiteral("HQPC2");
        gUserID = QStringLiteral("ADMIN");
        gZELMode = true;
        gDateFmt = QStringLiteral("YYYY/MM/DD");
        gDateSep = QStringLiteral("/");
        ASSERT_TRUE(QDir().mkpath(nativePath(inDir)));
        site = std::make_unique<SiteDb>(DbEngine::PostgreSQL, 1);
        // Availability is asked before ok(): without a test server the test is skipped, whereas a
        // server that is there but could not be set up is a failure.
        if (!site->available())
            GTEST_SKIP() << "ZEL_TEST_PG is not set";
        ASSERT_TRUE(site->ok()) << site->error().toStdString();
        ASSERT_TRUE(ConnectADO(site->hqConnStr(), hq));
        SetDBType(hq);
        gCnn = hq;
        gConnStr = site->hqConnStr();
        gStoreCnn.reset();
        // The store system's connection template; store 001 is an expected store.
        QString tpl = site->connStr(QStringLiteral("[DBNAME]"));
        // The template is cut before the password, which goes into its own column in encrypted
        // form. If the text held no ";PWD=", indexOf would give -1 and left(-1) returns the whole
        // string.
        tpl = tpl.left(tpl.indexOf(QStringLiteral(";PWD=")));
        // Both values go through one arg() call, which replaces the markers in a single pass. With
        // chained calls, a "%1" or "%2" that happened to stand in the first value would be
        // replaced as well.
        hq->Execute(QStringLiteral("INSERT INTO QZ_APSYS (APID, ADOCntStr, DBPWD) VALUES ('VK', %1, %2)")
                        .arg(QuotStr(tpl), QuotStr(Encrypt(SiteDb::qzsaPassword(), CipherKey()))));
        addStore(QStringLiteral("001"), site->storeName(0), QStringLiteral("01"), 1, QStringLiteral(""));
        form = std::make_unique<fmLoadDDFile>();
        // A notice holds up the run that shows it, so the test cannot close it after the call. The
        // timer looks every 30 ms from within the notice's event loop, keeps the text, lets the
        // test act through onNotice while the run is still under way, and then closes the notice
        // so that the run goes on.
        closeNotices.setInterval(30);
        QObject::connect(&closeNotices, &QTimer::timeout, [this] {
            if (frmMsg::isLoaded() && frmMsg::instance().isVisible()) {
                notices << frmMsg::instance().txtMsg->toPlainText();
                if (onNotice)
                    onNotice();
                frmMsg::instance().close();
            }
        });
        closeNotices.start();
    }
    void TearDown() override
    {
        // The timer stops first, so that no tick can reach a notice or the test's callback while
        // things are being taken down. The window goes before the connections it works with, and
        // the connections are closed before the site object that made the databases is released.
        closeNotices.stop();
        form.reset();
        if (frmMsg::isLoaded())
            frmMsg::unload();
        if (gStoreCnn)
            gStoreCnn->Close();
        if (hq)
            hq->Close();
        saved.restore();
        site.reset();
        restore("XDG_CONFIG_HOME", savedConfig);
        restore("TMPDIR", savedTmp);
    }
    static void restore(const char* name, const QByteArray& value)
    {
        // A null value means the variable was not set before the test. Putting it back as an empty
        // string would leave it set, which programs can tell from unset.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

    void addStore(const QString& id, const QString& db, const QString& zone, int list, const QString& remark)
    {
        // The database name goes into CompNo, so several stores may name the same database;
        // LoadCheck does this because the site has just one store database.
        hq->Execute(QStringLiteral("INSERT INTO STORE (StoreID, CompNo, ZoneNo, ListNo, Remark) VALUES (%1, %2, %3, %4, %5)")
                        .arg(QuotStr(id), QuotStr(db), QuotStr(zone), QString::number(list), QuotStr(remark)));
    }
    QString inPath(const QString& name) const { return nativePath(inDir + QStringLiteral("\\") + name); }
    QString storePath(const QString& store, const QString& name) const
    {
        // The folder where a file ends up once it has been loaded, one folder for each store, such
        // as Q:\DDFILE\001.
        return nativePath(QStringLiteral("Q:\\DDFILE\\") + store + QStringLiteral("\\") + name);
    }
    // The name a file has after loading: the last four characters are replaced, so
    // DD20240301_001.txt becomes DD20240301_001.TXT. The name must end in a three-letter
    // extension. On a file system that tells case apart, the two are different files, which the
    // checks of the exchange folder depend on.
    static QString txtName(const QString& name) { return name.left(name.size() - 4) + QStringLiteral(".TXT"); }
    long count(const QString& table, const QString& where = QString()) const
    {
        return test::rowCount(*hq, table, where);
    }
    // The audit rows of a program: "action|message", oldest first.
    QStringList audit(const QString& progID) const
    {
        QStringList out;
        // RNo gives the order in which the rows were written, so the tests can compare whole lists
        // and notice an extra or a missing row, not just the presence of one.
        auto rs = hq->OpenRecordset(QStringLiteral("SELECT ActionID, LogMsg FROM xxAPLOG WHERE ProgID = ") +
                                    QuotStr(progID) + QStringLiteral(" ORDER BY RNo"));
        for (; !rs->EOF_(); rs->MoveNext())
            out << valueText(rs->value(0)) + QLatin1Char('|') + valueText(rs->value(1));
        return out;
    }
    QString statusOf(const QString& name) const
    {
        // Row 0 is the heading. A listed file that no run has touched gives an empty string, so a
        // name that is not in the grid needs the separate text returned below; otherwise a missing
        // file would pass for an untouched one.
        for (int r = 1; r < form->fgList->Rows(); ++r)
            if (form->fgList->TextMatrix(r, 0) == name)
                return form->fgList->TextMatrix(r, 1);
        return QStringLiteral("<not listed>");
    }
    QString errorLog() const { return QFile::exists(gErrFile) ? readAnsiText(gErrFile) : QString(); }
    // Runs work on the rows of the grid and not on what lies in the folder at that moment. Files
    // must be written before this is called, and a test that wants a file to vanish "meanwhile"
    // removes it afterwards.
    void list()
    {
        form->txtDir->setText(inDir);
        form->ListDirDDfiles(inDir, form->fgList);
    }
    static tools::DDGenOptions day(const QDate& d, bool menu = false)
    {
        tools::DDGenOptions o;
        o.opDate = d;
        o.bills = 10;
        o.menuFile = menu;
        return o;
    }
    static void writeFile(const QString& path, const QStringList& lines)
    {
        // Each line ends with CR LF, the last one too, because join puts the separator only
        // between lines.
        writeAnsiText(path, lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    }

    // Declared first and therefore destroyed last, so the folder is still there while the other
    // members, some of which use files in it, are destroyed.
    QTemporaryDir dir;
    ScopedRecordingServices services;
    std::unique_ptr<SiteDb> site;
    ConnectionPtr hq;
    std::unique_ptr<fmLoadDDFile> form;
    QTimer closeNotices;
    QStringList notices;
    // Empty unless a test sets it. It is called with the notice still open, so whatever it does
    // happens in the middle of a run.
    std::function<void()> onNotice;
    QString noticeWindowState;
    const QString inDir = QStringLiteral("Q:\\DDFILE\\IN");

private:
    QByteArray savedConfig, savedTmp;
    // Members are built before SetUp runs, so this holds the globals as they were before SetUp
    // gave them the test's values; TearDown puts them back.
    SavedGlobals saved;
};

// ---- the full run -------------------------------------------------------------------------------

TEST_F(LoaderSite, FullRunLoadsEveryKindAggregatesAndFilesEachFile)
{
    const QDate d1(2024, 3, 1), d2(2024, 3, 2);
    const tools::DDStoreDay first = tools::generateStoreDay(QStringLiteral("001"), day(d1, true));
    tools::writeStoreDay(first, inDir);
    const QString dd = tools::ddFileName(QStringLiteral("DD"), d1, QStringLiteral("001"));
    const QString cu = tools::ddFileName(QStringLiteral("DDCU"), d1, QStringLiteral("001"));
    const QString menu = tools::ddFileName(QStringLiteral("DDMenu"), d1, QStringLiteral("001"));
    const QString oldOrder = tools::ddFileName(QStringLiteral("DDMO"), d1, QStringLiteral("001"));
    // The customer file for the headquarters: the same rows under the DDCD name.
    const QString cd = tools::ddFileName(QStringLiteral("DDCD"), d1, QStringLiteral("001"));
    // QFile::copy returns false when the source is missing or the target exists already; without
    // the ASSERT the test would go on with a file short and fail much later at the statuses.
    ASSERT_TRUE(QFile::copy(inPath(cu), inPath(cd)));
    // Today's order file: loaded, then the delivery rows are made.
    const QDate today = QDate::currentDate();
    const tools::DDStoreDay orders = tools::generateStoreDay(QStringLiteral("001"), day(today));
    const QString order = tools::ddFileName(QStringLiteral("DDMO"), today, QStringLiteral("001"));
    // Only the order file of today's store-day is written. Its sales file would load as a third
    // store-day and upset the counts of two further down.
    for (const tools::DDFile& f : orders.files)
        if (f.name == order)
            writeFile(inPath(order), f.lines);
    // A second store-day sent as an MO file, and a file of a store that is not registered.
    const tools::DDStoreDay second = tools::generateStoreDay(QStringLiteral("001"), day(d2));
    const QString mo = QStringLiteral("MO20240302_001.txt");
    // The content is that of an ordinary sales file of 2 March; only the name begins with MO. The
    // checks on audit rows and DSALES therefore expect a full store-day from it.
    writeFile(inPath(mo), second.files.first().lines);
    const tools::DDStoreDay stranger = tools::generateStoreDay(QStringLiteral("999"), day(d1));
    const QString unknown = tools::ddFileName(QStringLiteral("DD"), d1, QStringLiteral("999"));
    writeFile(inPath(unknown), stranger.files.first().lines);

    list();
    // Turns the calendar to March 2024 before the run, so the colours checked at the end are those
    // of the month just loaded.
    form->DoCalendar(d1);
    // A second run started while the first shows its notice does nothing.
    onNotice = [this] {
        noticeWindowState = QString::fromLatin1(form->isEnabled() ? "enabled" : "disabled") +
                            QString::fromLatin1(form->isRunning() ? ", running" : "");
        // The last row serves as the sample: had either of the two calls below started work, its
        // status could have changed. isRunning must also still be true, so neither call may end
        // the outer run's state.
        const QString before = form->fgList->TextMatrix(form->fgList->Rows() - 1, 1);
        form->cmdLoadDDfiles_Click();
        form->cmdLoadSelectFile_Click();
        EXPECT_TRUE(form->isRunning());
        EXPECT_EQ(form->fgList->TextMatrix(form->fgList->Rows() - 1, 1), before);
    };
    form->cmdLoadDDfiles_Click();

    // Statuses.
    for (const QString& n : {menu, dd, oldOrder, order, cd, cu, mo})
        EXPECT_EQ(statusOf(n), QStringLiteral("轉入OK")) << n.toStdString() << "\n" << errorLog().toStdString();
    EXPECT_EQ(statusOf(unknown), QStringLiteral("該分店未建檔"));
    // The failed file's notice (shown while the run holds the window), and the window back
    // after the run.
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(noticeWindowState, QStringLiteral("disabled, running"));
    // The notice gives the full path in the Q: form, not the native path of the temporary folder,
    // followed by the message on a line of its own.
    EXPECT_EQ(notices[0], AddSep(inDir, QStringLiteral("\\")) + unknown + QStringLiteral("\n轉入失敗"));
    EXPECT_TRUE(form->isEnabled());
    EXPECT_FALSE(form->cmdLoadDDfiles->isHidden());
    EXPECT_FALSE(form->isRunning());
    EXPECT_TRUE(form->elaMsg->Caption().startsWith(QStringLiteral("處理完成,花費時間:"))) << form->elaMsg->Caption().toStdString();
    // The calendar marks the loaded days (March 2024 starts on a Friday).
    EXPECT_EQ(form->fgCal->CellForeColor(1, 5), QColor(0, 0, 192));
    EXPECT_EQ(form->fgCal->CellForeColor(1, 6), QColor(0, 0, 192));

    // Where each file went: loaded into the store's folder, the order file of an earlier day left
    // in place, the unknown store's file untouched.
    for (const QString& n : {menu, dd, order, cd, cu, mo}) {
        // Absence from the exchange folder is checked together with presence in the store's
        // folder, so neither a copy that leaves the source behind nor a delete without filing
        // would pass.
        EXPECT_FALSE(QFile::exists(inPath(n))) << n.toStdString();
        EXPECT_TRUE(QFile::exists(storePath(QStringLiteral("001"), txtName(n)))) << n.toStdString();
    }
    EXPECT_TRUE(QFile::exists(inPath(oldOrder)));
    EXPECT_TRUE(QFile::exists(inPath(unknown)));

    // Audit rows of the run.
    EXPECT_EQ(audit(QStringLiteral("DD檔轉入")),
              (QStringList{QStringLiteral("001|2024/03/01"), QStringLiteral("001|2024/03/02")}));
    // The MO file counts as a store-day like the DD file, hence the second row with its date.
    // Today's order file adds none.
    EXPECT_EQ(audit(QStringLiteral("轉入總部")),
              (QStringList{QStringLiteral("001|已成功轉入總部系統,日期:2024/03/01"),
                           QStringLiteral("001|已成功轉入總部系統,日期:2024/03/02")}));
    // The row names the current day, although the menu file itself is of 1 March.
    EXPECT_EQ(audit(QStringLiteral("MENU檔轉入")),
              QStringList{QStringLiteral("001|轉入成功，日期：") + DBDateDisp(today)});
    // Two customer files were loaded, DDCU and DDCD, yet one row is expected under this program
    // name; the list comparison would fail on a second.
    EXPECT_EQ(audit(QStringLiteral("DDCust檔轉入")),
              QStringList{QStringLiteral("001|轉入成功，筆數:") + QString::number(first.customers.rows.size())});
    EXPECT_TRUE(audit(QStringLiteral("ZEL")).filter(QStringLiteral("自動產生配送資料失敗")).isEmpty());

    // The summary rows of both store-days, and the customers in both databases.
    EXPECT_EQ(count(QStringLiteral("DSALES"), QStringLiteral("StoreID = '001'")), 2);
    for (const QString& t : {QStringLiteral("PAYSUM"), QStringLiteral("RPTTIMESUM")})
        EXPECT_GT(count(t, QStringLiteral("StoreID = '001' AND OPDate = '2024-03-01'")), 0) << t.toStdString();
    // A file of an unregistered store must be turned away before anything of it is written, not
    // merely be marked as failed.
    EXPECT_EQ(count(QStringLiteral("M_CHECK"), QStringLiteral("StoreID = '999'")), 0);
    // The DDCU and DDCD files carry the same customers, so the count equals the rows of one file:
    // the second load must not add them again.
    EXPECT_EQ(count(QStringLiteral("CUST")), long(first.customers.rows.size()));
    EXPECT_GT(count(QStringLiteral("MatOrder"), QStringLiteral("StoreID = '001'")), 0);
    // The folder setting of the run.
    EXPECT_EQ(settings::GetSetting(QStringLiteral("ZEL"), programName(), QStringLiteral("StoreDD")), inDir);
}

// A site whose databases were made before the loader recorded rows of other days: the window's
// opening gives the headquarters the record table, the run gives it to the store database it
// opens, and a day loaded again then replaces its rows instead of adding them a second time
// (the days' files hold item lines of the day before and card transactions after midnight).
TEST_F(LoaderSite, ReloadOnASiteMadeWithoutTheRecordTableIsExact)
{
    ConnectionPtr store;
    ASSERT_TRUE(ConnectADO(site->storeConnStr(0), store));
    // The table is dropped on both sides because each gets it back in a different way: the
    // headquarters through InitForm, the store database through the run that connects to it.
    for (const ConnectionPtr& c : {hq, store})
        c->Execute(QStringLiteral("DROP TABLE DDLoadRow"));
    const QDate d1(2024, 3, 1), d2(2024, 3, 2);
    for (const QDate& d : {d1, d2})
        tools::writeStoreDay(tools::generateStoreDay(QStringLiteral("001"), day(d)), inDir);
    form->InitForm();
    EXPECT_TRUE(hq->tableExists(QStringLiteral("DDLoadRow")));
    list();
    form->cmdLoadDDfiles_Click();
    EXPECT_TRUE(store->tableExists(QStringLiteral("DDLoadRow")));
    // Compares everything stored in both databases, with a prefix to tell equal table names apart.
    // Two things may differ after a reload and are eased by the rules: the log repeats its
    // messages, so its rows are compared as distinct ones, and the record table's RowNo values are
    // left out.
    const auto dump = [&] {
        DumpRules rules;
        rules.distinctTables << QStringLiteral("xxaplog");
        rules.skipColumnsOf.insert(QStringLiteral("ddloadrow"), {QStringLiteral("RowNo")});
        return dumpDatabase(*hq, rules, QStringLiteral("hq|")) +
               dumpDatabase(*store, rules, QStringLiteral("st|"));
    };
    const QStringList once = dump();
    // The later day is loaded again first, then the earlier one, so each is replaced while its
    // neighbour's rows are in place. Since the files hold rows that belong to adjoining days, a
    // reload that deleted too much or too little would show in the dump.
    for (const QDate& d : {d2, d1}) {
        const QString dd = tools::ddFileName(QStringLiteral("DD"), d, QStringLiteral("001"));
        // The first run moved the file away, so it is fetched from the store's folder and given
        // back its original name.
        ASSERT_TRUE(QFile::copy(storePath(QStringLiteral("001"), txtName(dd)), inPath(dd)));
        list();
        form->cmdLoadDDfiles_Click();
        EXPECT_EQ(statusOf(dd), QStringLiteral("轉入OK")) << errorLog().toStdString();
        EXPECT_EQ(dumpDifference(once, dump()).toStdString(), "") << dd.toStdString();
    }
    EXPECT_FALSE(errorLog().contains(QStringLiteral("fmLoadDDFile_"))) << errorLog().toStdString();
    store->Close();
}

TEST_F(LoaderSite, FullRunRecordsFailedCustomerFilesAndChecksTheFolder)
{
    // A customer file with a value that is no literal fails: shown and audited as failed.
    const QString cd = QStringLiteral("DDCD20240301_001.txt");
    // The first line names the columns and the second gives the values in the same order.
    writeFile(inPath(cd), {QStringLiteral("CustNo,NoSuchColumn"), QStringLiteral("'C1','x'")});
    list();
    form->cmdLoadDDfiles_Click();
    EXPECT_EQ(statusOf(cd), QStringLiteral("轉入失敗"));
    EXPECT_EQ(audit(QStringLiteral("DDCust檔轉入")), QStringList{QStringLiteral("001|轉入失敗")});
    // Either spelling of the extension will do; what matters is that a failed file stays in the
    // exchange folder instead of being filed with the store.
    EXPECT_TRUE(QFile::exists(inPath(txtName(cd))) || QFile::exists(inPath(cd)));

    // No folder, a folder that is not there, an empty folder.
    form->txtDir->clear();
    form->cmdLoadDDfiles_Click();
    EXPECT_EQ(form->elaMsg->Caption(), QStringLiteral("請先選擇目錄"));
    form->txtDir->setText(QStringLiteral("Q:\\NOSUCH"));
    form->cmdLoadDDfiles_Click();
    EXPECT_EQ(form->elaMsg->Caption(), QStringLiteral("指定的目錄不存在"));
    ASSERT_TRUE(QDir().mkpath(nativePath(QStringLiteral("Q:\\EMPTY"))));
    form->txtDir->setText(QStringLiteral("Q:\\EMPTY"));
    // The empty folder is listed first, so the grid no longer holds the rows of the earlier
    // folder. The caption is then cleared: if it is still empty afterwards, the run ended without
    // any message.
    form->ListDirDDfiles(form->txtDir->text(), form->fgList);
    form->elaMsg->setCaption(QString());
    form->cmdLoadDDfiles_Click();
    EXPECT_EQ(form->elaMsg->Caption(), QString());
    // The folder is remembered even when the run found nothing in it to load.
    EXPECT_EQ(settings::GetSetting(QStringLiteral("ZEL"), programName(), QStringLiteral("StoreDD")),
              QStringLiteral("Q:\\EMPTY"));
}

// Listed files that another workstation claimed or filed meanwhile read "檔案不存在", with no
// audit row: the full run shows no notice for them, the selected-file run still asks whether to
// go on; a file of this workstation's that a killed run left claimed comes back for the run.
TEST_F(LoaderSite, FilesTakenMeanwhileReadGoneWithoutNoticeOrAuditRow)
{
    const tools::DDStoreDay d = tools::generateStoreDay(QStringLiteral("001"), day(QDate(2024, 3, 1), true));
    tools::writeStoreDay(d, inDir);
    // The order file is taken out so that three kinds remain, one for each of the three audit
    // program names checked below.
    QFile::remove(
        inPath(tools::ddFileName(QStringLiteral("DDMO"), QDate(2024, 3, 1), QStringLiteral("001"))));
    const QString dd = d.files.first().name;
    const QString cu = tools::ddFileName(QStringLiteral("DDCU"), QDate(2024, 3, 1), QStringLiteral("001"));
    const QString menu =
        tools::ddFileName(QStringLiteral("DDMenu"), QDate(2024, 3, 1), QStringLiteral("001"));
    // Does what a claim by workstation HQPC9 does: the name stays and the extension becomes the
    // workstation's name, for example DD20240301_001.HQPC9. It is called after list(), so the grid
    // still shows the old names.
    const auto takeAll = [&] {
        for (const QString& n : {dd, cu, menu})
            QFile::rename(inPath(n), inPath(n.left(n.size() - 4) + QStringLiteral(".HQPC9")));
    };
    list();
    takeAll();
    form->cmdLoadDDfiles_Click();
    for (const QString& n : {dd, cu, menu})
        EXPECT_EQ(statusOf(n), QStringLiteral("檔案不存在")) << n.toStdString();
    EXPECT_TRUE(notices.isEmpty());
    const QStringList none;
    for (const char* prog : {"DD檔轉入", "DDCust檔轉入", "MENU檔轉入"})
        EXPECT_EQ(audit(QString::fromUtf8(prog)), none) << prog;

    // The selected-file run: the loaders find nothing to claim; each row still asks.
    for (const QString& n : {dd, cu, menu})
        QFile::rename(inPath(n.left(n.size() - 4) + QStringLiteral(".HQPC9")), inPath(n));
    list();
    takeAll();
    for (int r = 1; r < form->fgList->Rows(); ++r)
        form->fgList->setIsSelected(r, true);
    // One answer for each of the three rows. "Yes" each time lets the run reach the last row, and
    // the count of boxes then proves that every row asked.
    services.rec.boxAnswers = {vbYes, vbYes, vbYes};
    form->cmdLoadSelectFile_Click();
    for (const QString& n : {dd, cu, menu})
        EXPECT_EQ(statusOf(n), QStringLiteral("檔案不存在")) << n.toStdString();
    EXPECT_EQ(services.rec.boxes.size(), 3);
    for (const char* prog : {"DD檔轉入", "DDCust檔轉入", "MENU檔轉入"})
        EXPECT_EQ(audit(QString::fromUtf8(prog)), none) << prog;

    // Claimed under this workstation's name by a run that never ended: given back and loaded.
    QFile::rename(inPath(dd.left(dd.size() - 4) + QStringLiteral(".HQPC9")),
                  inPath(dd.left(dd.size() - 4) + QStringLiteral(".HQPC2")));
    list();
    // Listing alone gives the file back, with the extension .TXT and not the .txt it had before,
    // and with no status yet. The two files claimed by HQPC9 stay as they are.
    EXPECT_EQ(statusOf(txtName(dd)), QString());
    form->cmdLoadDDfiles_Click();
    EXPECT_EQ(statusOf(txtName(dd)), QStringLiteral("轉入OK")) << errorLog().toStdString();
}

TEST_F(LoaderSite, RunsLeaveAFileStillBeingWrittenForTheNextRun)
{
    const tools::DDStoreDay sd = tools::generateStoreDay(QStringLiteral("001"), day(QDate(2024, 3, 1)));
    const QString dd = tools::ddFileName(QStringLiteral("DD"), QDate(2024, 3, 1), QStringLiteral("001"));
    writeFile(inPath(dd), sd.files.first().lines);
    // An hour is far longer than the test takes, so the file just written still counts as
    // unfinished. The window was built while the value was 0, so this also shows that the value is
    // not fixed when the window is made.
    writeAnsiText(gIniFile, QStringLiteral("[PARAM]\r\nDDSettleSeconds=3600\r\n"));
    list();
    form->cmdLoadDDfiles_Click();
    form->fgList->setIsSelected(1, true);
    form->cmdLoadSelectFile_Click();
    EXPECT_EQ(statusOf(dd), QStringLiteral("檔案寫入中"));
    EXPECT_TRUE(QFile::exists(inPath(dd)));
    // A file that is still being written is no failure: no notice, no question and no audit row,
    // so the next run can take it as if nothing had happened.
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_TRUE(services.rec.boxes.isEmpty());
    EXPECT_TRUE(audit(QStringLiteral("DD檔轉入")).isEmpty());
    EXPECT_EQ(count(QStringLiteral("M_CHECK")), 0);
}

TEST_F(LoaderSite, FullRunEndsWithTheExportsAsTicked)
{
    const tools::DDStoreDay d = tools::generateStoreDay(QStringLiteral("001"), day(QDate(2024, 3, 1)));
    writeFile(inPath(d.files.first().name), d.files.first().lines);
    // InitForm sets the tick boxes from parameters and settings, so it has to run before the test
    // ticks them.
    form->InitForm();
    list();
    const int tkRows = form->fgTKLog->Rows();
    // The customer export without its folder stops the end of the run: no ticket files.
    form->chkExportCustData->setChecked(true);
    form->chkExportTKData->setChecked(true);
    form->cmdLoadDDfiles_Click();
    EXPECT_EQ(form->elaMsg->Caption(), QStringLiteral("請先設定客戶檔轉出目錄"));
    EXPECT_EQ(form->fgTKLog->Rows(), tkRows);
    EXPECT_FALSE(QFile::exists(nativePath(QStringLiteral("Q:\\DDFILE\\Update\\TK_C.txt"))));
    // Without it, the ticket movement export adds its row (nothing moved today: its message).
    form->chkExportCustData->setChecked(false);
    // The first run loaded and filed the file although it ended with the message about the folder,
    // so the file is written again for the second run.
    writeFile(inPath(d.files.first().name), d.files.first().lines);
    form->cmdLoadDDfiles_Click();
    // Two rows are the heading and the one row the ticket export adds.
    ASSERT_EQ(form->fgTKLog->Rows(), 2);
    EXPECT_TRUE(form->elaMsg->Caption().startsWith(QStringLiteral("處理完成")));
}

// ---- the selected-file run ------------------------------------------------------------------------

TEST_F(LoaderSite, SelectedRunLoadsTheChosenRowsAndStopsWhenTheUserSaysNo)
{
    const tools::DDStoreDay d = tools::generateStoreDay(QStringLiteral("001"), day(QDate(2024, 3, 1)));
    const QString dd = d.files.first().name;
    writeFile(inPath(dd), d.files.first().lines);
    const QString gone = QStringLiteral("DD20240303_001.txt");
    writeFile(inPath(gone), d.files.first().lines);
    const QString later = QStringLiteral("DD20240304_001.txt");
    writeFile(inPath(later), d.files.first().lines);
    form->txtDir->setText(inDir);
    // Leaves just the heading row. The message that follows comes from the empty grid, since the
    // folder holds three files at this point.
    form->fgList->setRows(1);
    form->cmdLoadSelectFile_Click();
    EXPECT_EQ(form->elaMsg->Caption(), QStringLiteral("目錄下沒有資料檔"));
    list();
    ASSERT_EQ(form->fgList->Rows(), 4);

    // Selected: the first file, one moved away meanwhile, and one after it; "No" at the failure.
    for (int r = 1; r <= 3; ++r)
        form->fgList->setIsSelected(r, true);
    // Removed after the listing, so its row is still there and selected when the run comes to it.
    QFile::remove(inPath(gone));
    // A single answer: "No" at the missing second file ends the run, so the third is never asked
    // about and keeps an empty status.
    services.rec.boxAnswers = {vbNo};
    form->cmdLoadSelectFile_Click();
    EXPECT_EQ(statusOf(dd), QStringLiteral("轉入OK"));
    EXPECT_EQ(statusOf(gone), QStringLiteral("檔案不存在"));
    EXPECT_EQ(statusOf(later), QString());
    ASSERT_FALSE(services.rec.boxes.isEmpty());
    EXPECT_EQ(services.rec.boxes.last().text, QStringLiteral("是否要繼續作業"));
    // The selected-file run writes a longer message under this program name than the full run,
    // which writes just the date. The load log has to cope with both forms.
    EXPECT_EQ(audit(QStringLiteral("DD檔轉入")),
              QStringList{QStringLiteral("001|轉入[001]交易資料, 日期:2024/03/01")});
    EXPECT_EQ(count(QStringLiteral("DSALES"), QStringLiteral("StoreID = '001'")), 1);
    EXPECT_TRUE(form->isEnabled());

    // A customer file that fails, for the headquarters or for the store, says so in its row and
    // in the audit log, and the user is asked whether to go on.
    for (const char* kind : {"DDCU", "DDCD"}) {
        SCOPED_TRACE(kind);
        const QString cust = QLatin1String(kind) + QStringLiteral("20240301_001.txt");
        writeFile(inPath(cust), {QStringLiteral("CustNo,NoSuchColumn"), QStringLiteral("'C1','x'")});
        list();
        // Sets the selection of every row, so rows of other files still lying in the folder are
        // switched off and just the customer file is loaded.
        for (int r = 1; r < form->fgList->Rows(); ++r)
            form->fgList->setIsSelected(r, form->fgList->TextMatrix(r, 0) == cust);
        // The recorder keeps the boxes of earlier runs; it is cleared so that the count of one
        // below belongs to this run.
        services.rec.boxes.clear();
        services.rec.boxAnswers = {vbYes};
        form->cmdLoadSelectFile_Click();
        EXPECT_EQ(statusOf(cust), QStringLiteral("轉入失敗"));
        ASSERT_EQ(services.rec.boxes.size(), 1);
        EXPECT_EQ(services.rec.boxes.last().text, QStringLiteral("是否要繼續作業"));
        // Deletes by the beginning of the name because a failed file may have changed its
        // extension. A leftover would be listed again in the next pass.
        for (const QString& f : QDir(nativePath(inDir)).entryList({QLatin1String(kind) + QStringLiteral("*")}, QDir::Files))
            QFile::remove(QDir(nativePath(inDir)).filePath(f));
    }
    EXPECT_EQ(audit(QStringLiteral("DDCust檔轉入")),
              (QStringList{QStringLiteral("001|轉入失敗"), QStringLiteral("001|轉入失敗")}));
}

// ---- load check, daily load status, load log, not-loaded report -----------------------------------

class LoadCheck : public LoaderSite
{
protected:
    // Adds three more stores and a few loaded days. Two stores are expected to send data, 001 and
    // 002; NOD1 is left out by its remark and X1 by its zone, so both ways of not being expected
    // are present.
    void SetUp() override
    {
        LoaderSite::SetUp();
        // A skip or a failed ASSERT in the base SetUp returns only from that function. Without
        // this test the code would go on here with a connection that was never opened.
        if (IsSkipped() || HasFatalFailure())
            return;
        addStore(QStringLiteral("002"), site->storeName(0), QStringLiteral("01"), 2, QStringLiteral(""));
        addStore(QStringLiteral("NOD1"), site->storeName(0), QStringLiteral("01"), 3, QStringLiteral("NOD"));
        addStore(QStringLiteral("X1"), site->storeName(0), QStringLiteral("XXX"), 4, QStringLiteral(""));
        // 03/01: both expected stores; 03/02: one, plus a store that is not expected; 03/03: none.
        for (const auto& [store, date] : {std::pair{"001", "2024-03-01"}, std::pair{"002", "2024-03-01"},
                                          std::pair{"001", "2024-03-02"}, std::pair{"NOD1", "2024-03-02"}})
            hq->Execute(QStringLiteral("INSERT INTO M_CHECK (StoreID, OPDate) VALUES ('%1', '%2')")
                            .arg(QLatin1String(store), QLatin1String(date)));
    }
    // Puts a row of the day list into one string: day, day with weekday, expected stores, loaded
    // stores. " red" is added when the second column is drawn in red.
    QStringList dayRows() const
    {
        QStringList out;
        for (int r = 1; r < form->fgDDLog->Rows(); ++r)
            out << form->fgDDLog->TextMatrix(r, 0) + QLatin1Char('|') + form->fgDDLog->TextMatrix(r, 1) +
                       QLatin1Char('|') + form->fgDDLog->TextMatrix(r, 2) + QLatin1Char('|') +
                       form->fgDDLog->TextMatrix(r, 3) +
                       (form->fgDDLog->CellForeColor(r, 1) == QColor(255, 0, 0) ? QStringLiteral(" red") : QString());
        return out;
    }
};

TEST_F(LoadCheck, DayListCountsLoadedStoresAgainstExpectedOnes)
{
    form->InitForm();
    form->txtTxnDateB->setText(QStringLiteral("2024/03/01"));
    form->txtTxnDateE->setText(QStringLiteral("2024/03/03"));
    form->cmdQuery_Click();
    // Two expected stores; 03/02 counts the store that is not expected and stays red.
    EXPECT_EQ(dayRows(), (QStringList{QStringLiteral("2024/03/01|2024/03/01(五)|2|2"),
                                      QStringLiteral("2024/03/02|2024/03/02(六)|2|2"),
                                      QStringLiteral("2024/03/03|2024/03/03(日)|2|0 red")}));
    // No day is selected after a query, so the panel with the stores of a day does not open by
    // itself.
    EXPECT_EQ(form->fgDDLog->Row(), 0);

    // Range checks, in their order, leave the grid as it was.
    const QStringList before = dayRows();
    // Each case shows one check. The first also has a bad end date, "x", yet the message is about
    // the missing date, so that check comes first; the second has month 13; the third has valid
    // dates in the wrong order.
    for (const auto& [b, e, msg] :
         {std::tuple{"", "x", "請指定日期區間"}, std::tuple{"2024/03/01", "2024/13/01", "日期格式錯誤"},
          std::tuple{"2024/03/03", "2024/03/01", "起始日期不可大於結束日期"}}) {
        form->txtTxnDateB->setText(QString::fromUtf8(b));
        form->txtTxnDateE->setText(QString::fromUtf8(e));
        form->cmdQuery_Click();
        EXPECT_EQ(form->elaMsg->Caption(), QString::fromUtf8(msg));
        EXPECT_EQ(dayRows(), before);
    }
    // No expected store: the message, the grid kept.
    hq->Execute(QStringLiteral("UPDATE STORE SET Remark = 'NOD'"));
    // The range is valid here, so the message can come only from the lack of expected stores, and
    // the rows of the earlier query must remain.
    form->txtTxnDateB->setText(QStringLiteral("2024/03/01"));
    form->txtTxnDateE->setText(QStringLiteral("2024/03/01"));
    form->cmdQuery_Click();
    EXPECT_EQ(form->elaMsg->Caption(), QStringLiteral("沒有會轉入交易資料的分店!"));
    EXPECT_EQ(dayRows(), before);
}

// Moving the current row of the day list is what opens and closes the panel, so the test just sets
// the row: 1 is 03/01, 3 is 03/03 and 0 is the heading.
TEST_F(LoadCheck, DailyStatusShowsWhichStoresAreMissing)
{
    form->InitForm();
    form->txtTxnDateB->setText(QStringLiteral("2024/03/01"));
    form->txtTxnDateE->setText(QStringLiteral("2024/03/03"));
    form->cmdQuery_Click();
    ASSERT_EQ(form->fgStoreLog->Rows(), 3); // 001, 002
    // A day whose counts agree: no panel.
    form->fgDDLog->setRow(1);
    EXPECT_TRUE(form->elaStoreLog->isHidden());
    // A day without rows: every store not loaded, in red.
    form->fgDDLog->setRow(3);
    EXPECT_FALSE(form->elaStoreLog->isHidden());
    EXPECT_EQ(form->fgStoreLog->TextMatrix(1, 1), QStringLiteral("未轉入"));
    EXPECT_EQ(form->fgStoreLog->TextMatrix(2, 1), QStringLiteral("未轉入"));
    EXPECT_EQ(form->fgStoreLog->CellForeColor(1, 0), QColor(255, 0, 0));
    // The header row hides the panel again.
    form->fgDDLog->setRow(0);
    EXPECT_TRUE(form->elaStoreLog->isHidden());
}

TEST_F(LoadCheck, NotLoadedReportListsTheMissingStoreDays)
{
    form->InitForm();
    form->txtTxnDateB->setText(QStringLiteral("2024/03/01"));
    form->txtTxnDateE->setText(QStringLiteral("2024/03/03"));
    QList<QStringList> rows;
    // The report is modal and the click below does not return until it is closed, so the handler
    // must be in place beforehand. It copies the rows before closing the window, and closes any
    // other window too, so that a wrong one fails the test instead of hanging it.
    whenModalShown([&](QWidget* w) {
        if (auto* report = qobject_cast<frmPrint*>(w))
            rows = report->exportRows();
        w->close();
    });
    form->optSortByStore->setChecked(true);
    form->cmdPrint_Click();
    // Guards the indexed access below: title, period and headings must be there before they are
    // compared.
    ASSERT_GE(rows.size(), 3);
    EXPECT_EQ(rows[0].value(0), QStringLiteral("未轉入明細表"));
    EXPECT_EQ(rows[1].value(0), QStringLiteral("查詢日期:2024/03/01 - 2024/03/03"));
    EXPECT_EQ(rows[2], (QStringList{QStringLiteral("分店"), QStringLiteral("日期")}));
    QStringList data;
    // Store 001 lacks only 03/03, store 002 lacks 03/02 and 03/03. The day list shows 2 of 2 for
    // 03/02 because it counts NOD1's row, while the report goes by store and still names 002.
    for (qsizetype i = 3; i < rows.size(); ++i)
        data << rows[i].join(QLatin1Char('|'));
    // Sorted by store; the store that is not expected is ignored.
    EXPECT_EQ(data, (QStringList{QStringLiteral("001|2024/03/03"), QStringLiteral("002|2024/03/02"),
                                 QStringLiteral("002|2024/03/03")}));
    EXPECT_TRUE(form->isEnabled());
}

TEST_F(LoadCheck, CalendarMarksTheDaysWithLoadedStoreDays)
{
    form->DoCalendar(QDate(2024, 3, 15));
    // March 2024 starts on a Friday: the 1st and 2nd have store-days, the 3rd has none.
    EXPECT_EQ(form->fgCal->TextMatrix(1, 5), QStringLiteral("1"));
    EXPECT_EQ(form->fgCal->CellForeColor(1, 5), QColor(0, 0, 192));
    EXPECT_EQ(form->fgCal->CellForeColor(1, 6), QColor(0, 0, 192));
    // A day without loaded rows has no colour of its own, which the grid gives as an invalid
    // QColor, not as black.
    EXPECT_FALSE(form->fgCal->CellForeColor(2, 0).isValid());
    form->DoCalendar(QDate(2024, 4, 1));
    // April 2024 starts on a Monday, so this cell now shows the 5th. It was coloured for 1 March a
    // moment ago, which proves that changing the month clears the old marks.
    EXPECT_FALSE(form->fgCal->CellForeColor(1, 5).isValid());
}

TEST_F(LoadCheck, EVoucherListShowsTheRowsOfTheRange)
{
    // The rows try the report's conversions: UserID and Remark are split at "#" and parts beyond
    // the second and third are dropped, POS12345 is cut to its first four characters, and a NULL
    // in TxnPoint is shown as 0.
    hq->Execute(QStringLiteral(
        "INSERT INTO VCardLog (TxnDate, refcheckno, TxnType, UserID, POSID, TxnPoint, Remark, FileDate) VALUES "
        "('2024-03-01', 'E1', 'S', 'SUP1#BR1', 'POS12345', NULL, 'N1#R1#X1', '2024-03-01 13:05:09'),"
        "('2024-03-02', 'E2', 'R', 'SUP2#BR2#more', 'P1', 12.5, 'N2#R2#X2#tail', '2024-03-02 08:00:00'),"
        "('2024-03-02 10:00', 'E3', 'S', 'S#B', 'P1', 1, 'a#b#c', '2024-03-02 10:00:00')"));
    form->txtLogDateB->setText(QStringLiteral("2024/03/01"));
    form->txtLogDateE->setText(QStringLiteral("2024/03/02"));
    QList<QStringList> rows;
    whenModalShown([&](QWidget* w) {
        if (auto* report = qobject_cast<frmPrint*>(w)) {
            rows = report->exportRows();
            // Pictures of the report are saved only when this variable names a folder; the checks
            // do not depend on it.
            const QString folder = qEnvironmentVariable("ZEL_SCREENSHOT_DIR");
            if (!folder.isEmpty()) {
                report->grab().save(folder + QStringLiteral("/evoucher_report.png"));
                report->vsp->SavePDF(folder + QStringLiteral("/evoucher_report.pdf"));
            }
        }
        w->close();
    });
    form->cmdPrintEV_Click();
    // Title, period, headings and two data rows. E3 is dated 10:00 on the last day and is not
    // among them.
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0].value(0), QStringLiteral("電子票券對帳表"));
    // The period in the system's short date form (zh_TW).
    EXPECT_EQ(rows[1].value(0), QStringLiteral("統計期間: 2024/3/1 至 2024/3/2"));
    EXPECT_EQ(rows[2].value(0), QStringLiteral("EvoucherNo"));
    // The row after midnight of the last day is outside the range.
    EXPECT_EQ(rows[3], (QStringList{"E1", "S", "SUP1", "BR1", "POS1", "0", "2024/03/01 13:05:09", "N1", "R1", "X1"}));
    EXPECT_EQ(rows[4], (QStringList{"E2", "R", "SUP2", "BR2", "P1", "12.5", "2024/03/02 08:00:00", "N2", "R2", "X2"}));

    // The begin, 03/05, now lies after the end, 03/02, which gives the date message. Moving the
    // end to 03/09 makes the range valid but empty, so the second message differs.
    form->txtLogDateB->setText(QStringLiteral("2024/03/05"));
    form->cmdPrintEV_Click();
    EXPECT_EQ(form->elaMsg->Caption(), QStringLiteral("日期設定錯誤"));
    form->txtLogDateE->setText(QStringLiteral("2024/03/09"));
    form->cmdPrintEV_Click();
    EXPECT_EQ(form->elaMsg->Caption(), QStringLiteral("在所選的日期條件下無資料"));
}

TEST_F(LoadCheck, LoadLogOfTheLastSevenDaysByStore)
{
    // The two messages have the two forms that the full run and the selected-file run write.
    WriteAPLog(QStringLiteral("DD檔轉入"), QStringLiteral("001"), QStringLiteral("2024/03/01"));
    WriteAPLog(QStringLiteral("DD檔轉入"), QStringLiteral("002"), QStringLiteral("轉入[002]交易資料, 日期:2024/03/05"));
    WriteAPLog(QStringLiteral("DD檔轉ERP"), QStringLiteral("001"), QStringLiteral("x"));
    WriteAPLog(QStringLiteral("MENU檔轉入"), QStringLiteral("001"), QStringLiteral("not shown"));
    hq->Execute(QStringLiteral("INSERT INTO xxAPLOG (ProgID, ActionID, LogMsg, FileDate) VALUES "
                               "('DD檔轉入', '001', 'old', now() - interval '9 days')"));
    form->InitForm();
    form->GetLog(false);
    // The heading and three rows: two of the DD load and one of the ERP transfer. The menu row has
    // another program name and the row of nine days ago is too old.
    ASSERT_EQ(form->fgLog->Rows(), 4);
    QStringList stores;
    for (int r = 1; r < 4; ++r)
        stores << form->fgLog->TextMatrix(r, 0) + QLatin1Char('/') + form->fgLog->TextMatrix(r, 1);
    // The second column shows the date picked out of the longer message of store 002. The rows are
    // looked up by content and not by position, as they were written almost at the same time.
    EXPECT_TRUE(stores.contains(QStringLiteral("DD檔轉入/2024/03/05"))) << stores.join(QLatin1Char(' ')).toStdString();
    int erpRows = 0;
    for (int r = 1; r < 4; ++r) {
        if (form->fgLog->TextMatrix(r, 0) == QStringLiteral("DD檔轉ERP")) {
            ++erpRows;
            EXPECT_EQ(form->fgLog->CellForeColor(r, 0), QColor(255, 0, 0));
        }
    }
    EXPECT_EQ(erpRows, 1);

    // By store: ticking "依店別檢視" shows the first store's rows.
    form->Check1->setChecked(true);
    EXPECT_FALSE(form->fraStore->isHidden());
    EXPECT_TRUE(form->fgLog->ColHidden(1));
    // The heading and the two rows of store 001, one for each program. The row of store 002 must
    // be gone.
    ASSERT_EQ(form->fgLog->Rows(), 3);
    for (int r = 1; r < 3; ++r)
        EXPECT_NE(form->fgLog->TextMatrix(r, 2), QStringLiteral("轉入[002]交易資料, 日期:2024/03/05"));
    // The page switch loads every store's rows even while the box is ticked.
    form->tabPage_Switch(4, 3);
    EXPECT_EQ(form->fgLog->Rows(), 4);
}

TEST_F(LoadCheck, ClearingPageStoreListTakesSeveralStores)
{
    form->InitForm();
    // Clicked with Ctrl as in a list box, both stores stay selected.
    FlexGrid* stores = form->fgStore[1];
    ASSERT_GE(stores->Rows(), 3);
    form->show();
    for (int i = 0; i < form->tabPage->count(); ++i)
        if (form->tabPage->widget(i)->isAncestorOf(stores))
            form->tabPage->setCurrentIndex(i);
    ASSERT_TRUE(stores->isVisible());
    // The layout is settled once the window is on the screen; before that, the cell positions used
    // for the clicks could be wrong.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    for (int row : {1, 2}) {
        // The view's model does not count the fixed rows, so they are taken off the grid's row
        // number: with one fixed row, grid row 1 is model row 0. The click goes to the viewport
        // because visualRect gives its coordinates.
        const QModelIndex cell = stores->model()->index(row - stores->FixedRows(), 0);
        QTest::mouseClick(stores->viewport(), Qt::LeftButton, Qt::ControlModifier, stores->visualRect(cell).center());
    }
    EXPECT_EQ(stores->SelectedRows(), 2);
    form->hide();
}

TEST_F(LoadCheck, LoadLogKeepsTheNewest300Rows)
{
    // Row g is dated g seconds in the past, so m1 is the newest and m301 the oldest.
    hq->Execute(QStringLiteral("INSERT INTO xxAPLOG (ProgID, ActionID, LogMsg, FileDate) "
                               "SELECT 'DD檔轉入', '001', 'm' || g, now() - g * interval '1 second' "
                               "FROM generate_series(1, 301) g"));
    form->GetLog(false);
    // The heading and 300 rows. With the newest first, m300 is the last one kept and m301 is
    // dropped.
    ASSERT_EQ(form->fgLog->Rows(), 301);
    EXPECT_EQ(form->fgLog->TextMatrix(1, 2), QStringLiteral("m1"));
    EXPECT_EQ(form->fgLog->TextMatrix(300, 2), QStringLiteral("m300"));
}

// ---- set-up from the settings ---------------------------------------------------------------------

TEST_F(LoaderSite, InitFormTakesParametersBeforeUserSettings)
{
    const QString p = programName();
    // The same value is given twice with different content, 7 here as a user setting and 100 below
    // as a parameter, so the text in the box shows which one won.
    settings::SaveSetting(QStringLiteral("VK35"), p, QStringLiteral("txtChangeRate"), QStringLiteral("7"));
    settings::SaveSetting(QStringLiteral("VK35"), p, QStringLiteral("optFrmPoint"), QStringLiteral("2"));
    settings::SaveSetting(QStringLiteral("VA3"), QStringLiteral("VK0301"), QStringLiteral("chkFreeAmt2"), QStringLiteral("Y"));
    settings::SaveSetting(QStringLiteral("ZEL"), p, QStringLiteral("StoreDD"), inDir);
    // The flags are given in lower case on purpose of the check: "n" must clear the box and "y"
    // must set it, while gCalcDeductPoint keeps the text as it was written.
    for (const auto& [id, value] : {std::pair{"PointChnageRate", "100"}, std::pair{"ExportPoint", "n"},
                                    std::pair{"CalcDeductPoint", "y"}, std::pair{"CustType", "VOLM"}})
        hq->Execute(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('%1', '%2')")
                        .arg(QLatin1String(id), QLatin1String(value)));
    form->InitForm();
    EXPECT_EQ(form->txtChangeRate->text(), QStringLiteral("100"));
    EXPECT_FALSE(form->chkExportPoint->isChecked());
    EXPECT_FALSE(form->cmdExecPoint->isHidden());
    EXPECT_FALSE(form->chkExportTKData->isChecked());
    EXPECT_FALSE(form->chkAutoGenSendData->isChecked());
    EXPECT_TRUE(form->chkDeductPoint->isChecked());
    EXPECT_EQ(gCalcDeductPoint, QStringLiteral("y"));
    EXPECT_EQ(gFreeAmt2, QStringLiteral("Y"));
    EXPECT_TRUE(form->optFrmPoint[0]->isChecked());
    EXPECT_EQ(form->CustType, QStringLiteral("VOLM"));
    EXPECT_EQ(form->txtDir->text(), inDir);
    // Opening saves the state that the parameter gave.
    EXPECT_EQ(settings::GetSetting(QStringLiteral("ZEL"), QStringLiteral("fmLoadDDFile"), QStringLiteral("chkExportPoint")),
              QStringLiteral("N"));
    // The default range ends yesterday and begins seven days ago, which makes seven days and, with
    // the heading, the eight rows of the day list.
    const QDate today = QDate::currentDate();
    EXPECT_EQ(form->txtTxnDateE->text(), today.addDays(-1).toString(QStringLiteral("yyyy/MM/dd")));
    EXPECT_EQ(form->txtTxnDateB->text(), today.addDays(-7).toString(QStringLiteral("yyyy/MM/dd")));
    EXPECT_EQ(form->txtProcDate->text(), today.toString(QStringLiteral("yyyy/MM")) + QStringLiteral("/01"));
    EXPECT_EQ(form->fgDDLog->Rows(), 8);
    EXPECT_EQ(form->tabPage->currentIndex(), 4);


    hq->Execute(QStringLiteral("UPDATE xxPARAM SET ParamValue = 'check' WHERE ParamID = 'PointChnageRate'"));
    hq->Execute(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('CalcPointType', 'check')"));
    // The second call works on the same window, so the parameters are read each time InitForm runs
    // and not just once.
    form->InitForm();
    EXPECT_TRUE(form->optFrmPoint[1]->isChecked());
}

// The time is brought into the form hh:mm: "5:00" is padded, "05-00" gets a colon, and minutes
// beyond the hour, as in "05:75", become 00. The hour is not limited, so "25:30" stays.
TEST_F(LoaderSite, ShowFormReadsTheCycleTimeAndUnloadsWhenClosed)
{
    for (const auto& [value, shown] : {std::pair{"5:00", "05:00"}, std::pair{"05-00", "05:00"},
                                       std::pair{"05:75", "05:00"}, std::pair{"25:30", "25:30"}}) {
        WriteINI(gIniFile, QStringLiteral("PARAM"), QStringLiteral("CycleTime"), QString::fromLatin1(value));
        QString seen, status;
        // ShowForm returns only when the window is closed, so the values are read from inside the
        // modal window and compared afterwards.
        whenModalShown([&](QWidget* w) {
            if (auto* f = qobject_cast<fmLoadDDFile*>(w)) {
                seen = f->CycleTime;
                status = f->elaMsg->Caption();
                f->close(); // through the exit button's handler
            }
        });
        fmLoadDDFile::instance().ShowForm();
        EXPECT_EQ(seen, QString::fromLatin1(shown)) << value;
        EXPECT_EQ(status, QStringLiteral("自動轉檔時間(CycleTime): ") + QString::fromLatin1(shown));
        EXPECT_FALSE(fmLoadDDFile::isLoaded());
        // Objects released with deleteLater wait for an event loop, and the test body has none of
        // its own. Sending the pending deletions here makes the window of this round really go
        // before the next one is opened.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
