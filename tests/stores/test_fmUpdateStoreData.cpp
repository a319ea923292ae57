// The online send window with three stores of the scripted store service (127.0.0.1 to
// 127.0.0.3 at one port), one of them refusing the login: the menu file of both writers as the
// stores fetched it, the packets each store received, both answers to the update question, the
// log, the settings' service password over the store list's, the price-file send, and the
// refusals; no service password in any grid cell or log. Every 0.1-second pause of the window
// is one step of the service.
#include "StoreSite.h"

#include "dialogs/frmSure.h"
#include "platform/AnsiCodec.h"
#include "platform/FlexGrid.h"
#include "platform/Profile.h"
#include "platform/StatusPanel.h"
#include "platform/TextFile.h"
#include "platform/UserSettings.h"
#include "platform/WinPath.h"
#include "stores/fmUpdateStoreData.h"
#include "support/ModalHelper.h"
#include "support/ScopedEnv.h"
#include "tools/lib/StoreService.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace zel;
using namespace zel::test;
using tools::StoreService;

namespace {

// Lets the real send window talk to a store service run by the test itself, listening on three
// loopback addresses. The window's short pauses drive the service, so the two sides take turns
// without real waiting. The fixture writes the list of stores and the port where the window looks
// for them, and fills a source database from which the window builds Kavlin.txt. Tests choose
// rows, click a send button, and then compare three records of the same run: the packets the
// service received, the bytes it fetched and the log shown in the window. The window is one shared
// instance that lives across openings within a test, until TearDown unloads it.
const QHostAddress kHost[3] = {QHostAddress(QStringLiteral("127.0.0.1")),
                               QHostAddress(QStringLiteral("127.0.0.2")),
                               QHostAddress(QStringLiteral("127.0.0.3"))};

class SendTest : public StoreSite
{
protected:
    void SetUp() override
    {
        StoreSite::SetUp();
        // Returning from the base SetUp does not end this one, so a skipped or failed site must
        // stop here before the service and the databases are set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        gDateFmt = QStringLiteral("YYYY/MM/DD");
        gDateSep = QStringLiteral("/");
        // The window asks for Windows paths, and these variables turn C: and D: into folders of
        // the test. vk35 and ftp hold the real paths behind them for the test's own file access.
        driveC = std::make_unique<ScopedEnv>("ZEL_DRIVE_C", dir.filePath(QStringLiteral("C")));
        driveD = std::make_unique<ScopedEnv>("ZEL_DRIVE_D", dir.filePath(QStringLiteral("D")));
        vk35 = dir.filePath(QStringLiteral("C/VK35SQ"));
        ftp = dir.filePath(QStringLiteral("D/FTPDir"));
        QDir().mkpath(vk35);
        QDir().mkpath(ftp);
        // All saved settings of the program are cleared, so that the window starts from its
        // defaults; the wait box is later expected to show 10.
        settings::DeleteSetting(QStringLiteral("ZEL"), programName());

        QString error;
        // Port 0 lets the system choose a free port. The number is known only after this call,
        // which is why it is written to the ini file further down.
        ASSERT_TRUE(service.listen({kHost[0], kHost[1], kHost[2]}, 0, &error)) << error.toStdString();
        service.setFtpRoot(ftp);
        for (int i = 0; i < 3; ++i) {
            StoreService::Store s;
            // The service expects pw1, pw2 and pw3 for hosts 0, 1 and 2.
            s.password = QStringLiteral("pw%1").arg(i + 1);
            service.setStore(kHost[i], s);
        }
        // Only the 100 ms pauses move the service on. Without this hook it would never be stepped
        // while the window waits, and no packet would be answered.
        services.rec.onPause = [this](int ms) {
            if (ms == 100)
                service.step();
        };
        ini(QStringLiteral("PORTNO"), QString::number(service.port()));
        // The second store's line carries a wrong password: its service refuses it.
        storeList({QStringLiteral("S01,127.0.0.1,pw1,台北"), QStringLiteral("S02,127.0.0.2,wrong,高雄"),
                   QStringLiteral("S03,127.0.0.3,pw3,台中"), QStringLiteral("S04,127.0.0.1,pw1,來源")});
        sourceStore();
    }
    void TearDown() override
    {
        // The windows go first. Their deferred deletion is then carried out at once, and the
        // shared store connection is released before the databases held by stores are dropped.
        fmUpdateStoreData::unload();
        frmSure::unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        gStoreCnn.reset();
        settings::DeleteSetting(QStringLiteral("ZEL"), programName());
        stores.reset();
        StoreSite::TearDown();
    }
    void ini(const QString& key, const QString& value)
    {
        // This is the ini file in the VK35SQ folder. The folder has to exist already, so SetUp
        // creates it before the first call.
        ASSERT_TRUE(profile::writeString(QStringLiteral("PARAM"), key, value,
                                         QDir(vk35).filePath(QStringLiteral("VK35SQ.ini"))));
    }
    void storeList(const QStringList& lines)
    {
        // The whole file is replaced on each call. An empty list leaves the heading line alone,
        // which is how the refusal cases get a list without stores.
        writeAnsiText(
            QDir(vk35).filePath(QStringLiteral("ip.txt")),
            (QStringList{QStringLiteral("StoreID,IP,PWD,Remark")} + lines).join(QStringLiteral("\r\n")) +
                QStringLiteral("\r\n"));
    }
    // The source store S04 with its own database and menu.
    void sourceStore()
    {
        QString connStr;
        // On PostgreSQL the source is a database that SiteDb creates under a name of its own, so
        // the store entry takes that name. On SQLite it is a file whose name has to fit the
        // connection pattern below.
        if (pg()) {
            stores = std::make_unique<SiteDb>(DbEngine::PostgreSQL, 1);
            ASSERT_TRUE(stores->ok()) << stores->error().toStdString();
            store(QStringLiteral("A"), 4, QStringLiteral("S04"), stores->storeName(0));
            connStr = stores->storeConnStr(0);
        } else {
            const QString file = dir.filePath(QStringLiteral("S04.MDB"));
            SiteDb::applySqliteScript(file, SiteDb::scriptDir() + QStringLiteral("/sqliteStore.sql"));
            // The database name S04 put in place of [DBNAME] gives S04.MDB in dir, the file
            // created just above.
            storeSystem(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + dir.path() +
                            QStringLiteral("/[DBNAME].MDB"),
                        QStringLiteral("x"));
            store(QStringLiteral("A"), 4, QStringLiteral("S04"), QStringLiteral("S04"));
            connStr = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + file;
        }
        // This connection stays open after SetUp, so that a test can change or empty the source
        // tables between two sends.
        ASSERT_TRUE(ConnectADO(connStr, source));
        // Group 950 is present here because this send keeps it in the MENUTYPE section, unlike the
        // master-data export.
        for (const char* sql :
             {"INSERT INTO MENUTYPE (TypeNo, TypeName, Price1Cap, Price2Cap, Price3Cap, Discount, Remark)"
              " VALUES (100, '飯類', '大', '中', '小', '', ''), (950, '內部', '', '', '', '', '')",
              "INSERT INTO MENUITEM (TypeNo, ItemNo, ItemName, ItemCode, ItemType, Price1, Price2, Price3, "
              "KPtype,"
              " OpenCode, ImgFile, Remark, AvailTime, CtrlFlag)"
              " VALUES (100, '01', '雞腿飯', 'A01', 'F', 120, 0, 0, 'K1', 'N', '', '', '1100-1400', 'Y')",
              "INSERT INTO MATLIST (MatNo, MatType, MatName, MatUnit, MatPrice, Remark) VALUES ('M01', '肉', "
              "'雞腿', '支', 35.5, '')",
              "INSERT INTO SHIFT (ShiftID, ShiftName, TimeB, TimeE, Remark) VALUES ('1', '早班', '08:00', "
              "'16:00', '')",
              "INSERT INTO xxCODETYPE (CodeType, CodeDscp, SysFlag, CodeLen) VALUES ('PAY', '付款', 'Y', 2)"})
            source->Execute(QString::fromUtf8(sql));
    }
    // Opens the window, runs `actions` in it, closes it.
    void window(const std::function<void(fmUpdateStoreData&)>& actions)
    {
        // The same object is used for every opening, so state could carry over from one to the
        // next; one test checks that the chosen rows do not.
        fmUpdateStoreData& w = fmUpdateStoreData::instance();
        whenModalShownOf("zel::fmUpdateStoreData", [&w, actions](QWidget*) {
            actions(w);
            w.cmdExit->click();
        });
        w.ShowForm(QStringLiteral("S01"));
    }
    // Selects the target rows and makes the source row current.
    static void choose(fmUpdateStoreData& w, const QList<int>& targets, int sourceRow)
    {
        // The current row and the selected rows have different parts: choose(w, {1, 2, 3}, 4)
        // sends to the first three stores from the data of the fourth. Row 0 is the heading.
        w.fgStore->setRow(sourceRow);
        for (int r : targets)
            w.fgStore->setIsSelected(r, true);
    }
    // The log, oldest line first, as "store|message".
    static QStringList logOf(FlexGrid* g)
    {
        QStringList out;
        // The newest entry stands in row 1, so reading from the last row upwards gives the order
        // in which things happened. Row 0 is the heading, and column 0 is left out of the text.
        for (int r = g->Rows() - 1; r >= 1; --r)
            out << g->TextMatrix(r, 1) + QLatin1Char('|') + g->TextMatrix(r, 2);
        return out;
    }
    static QStringList cells(FlexGrid* g)
    {
        QStringList out;
        // Cells come out row by row, heading included. With the three columns of the store list,
        // entries 0 to 2 are the heading and 3 to 5 the first store.
        for (int r = 0; r < g->Rows(); ++r)
            for (int c = 0; c < g->Cols(); ++c)
                out << g->TextMatrix(r, c);
        return out;
    }
    QStringList received(int store) const { return service.receivedText(kHost[store]); }
    // Each packet ends with the character of code 3, so the expected texts need it as well.
    static QString packet(const QString& text) { return text + QChar(3); }
    QString kavlin() const { return QDir(ftp).filePath(QStringLiteral("Kavlin.txt")); }

    QString vk35, ftp;
    std::unique_ptr<ScopedEnv> driveC, driveD;
    std::unique_ptr<SiteDb> stores;
    ConnectionPtr source;
    StoreService service;
};

// The MENUITEM section has CtrlFlag before AvailTime here, while the send of all tables has them
// the other way round. That test therefore replaces entries 5 and 6, the column line and the row.
const QStringList kMenuMat{
    QStringLiteral("TABLECSV_MENUTYPE"),
    QStringLiteral("TypeNo,TypeName,Price1Cap,Price2Cap,Price3Cap,Discount,Remark"),
    QStringLiteral("100,'飯類','大','中','小','',''"),
    QStringLiteral("950,'內部','','','','',''"),
    QStringLiteral("TABLECSV_MENUITEM"),
    QStringLiteral("TypeNo,ItemNo,ItemName,ItemCode,ItemType,Price1,Price2,Price3,KPtype,OpenCode,ImgFile,"
                   "Remark,CtrlFlag,AvailTime"),
    QStringLiteral("100,'01','雞腿飯','A01','F',120,0,0,'K1','N','','','Y','1100-1400'"),
    QStringLiteral("TABLECSV_MATLIST"),
    QStringLiteral("MatNo,MatType,MatName,MatUnit,MatPrice,Remark"),
    QStringLiteral("'M01','肉','雞腿','支',35.5,''"),
};

QByteArray fileBytes(const QStringList& lines)
{
    // Every line ends in CR LF, the last one too. No date line comes first, unlike in the
    // master-data export.
    return ansi::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

} // namespace

TEST_P(SendTest, MenuSendToThreeStoresOneRefusing)
{
    // Two answers are enough for three targets, because the store that refuses the login never
    // gets as far as the question.
    answer.answers = {true, false}; // update the first store, not the third
    QStringList log, storeCells;
    // This text hides the fixture's connection of the same name within the test.
    QString status, source;
    window([&](fmUpdateStoreData& w) {
        storeCells = cells(w.fgStore);
        EXPECT_TRUE(w.chkMenuMat->isChecked());
        EXPECT_EQ(w.txtStoreID->text(), QString());
        choose(w, {1, 2, 3}, 4);
        // The source store's ID follows the current row, so it is read after choose() has moved
        // there.
        source = w.txtStoreID->text();
        w.cmdSendData->click();
        status = w.elaMsg->Caption();
        log = logOf(w.fgLog);
        const QString out = qEnvironmentVariable("ZEL_SCREENSHOT_DIR");
        if (!out.isEmpty())
            w.grab().save(out + QStringLiteral("/fmUpdateStoreData.png"));
    });
    EXPECT_EQ(source, QStringLiteral("S04"));
    EXPECT_EQ(status, QStringLiteral("作業完成"));
    // The store list shows store, host and remark; the passwords are in no cell.
    EXPECT_EQ(storeCells.mid(0, 3), (QStringList{"StoreID", "IP", "Remark"}));
    EXPECT_EQ(storeCells.mid(3, 3), (QStringList{"S01", "127.0.0.1", "台北"}));

    // The order is login, fetch, update. The update packet goes out only after a yes, so the third
    // store, answered with no, receives just the first two.
    EXPECT_EQ(received(0), (QStringList{packet("VK35TCPCNT00pw1"), packet("VK35FTPGET00FTPGET ,,Kavlin.txt"),
                                        packet("VK35UPDDAT00UPDDAT Kavlin.txt")}));
    // After the wrong password nothing more is sent to this store, and the send goes on with the
    // next one.
    EXPECT_EQ(received(1), QStringList{packet("VK35TCPCNT00wrong")});
    EXPECT_EQ(received(2),
              (QStringList{packet("VK35TCPCNT00pw3"), packet("VK35FTPGET00FTPGET ,,Kavlin.txt")}));
    // Each store fetched the source store's menu and materials, written afresh for it.
    ASSERT_EQ(service.fetched(kHost[0]).size(), 1);
    EXPECT_EQ(service.fetched(kHost[0]).first().second, fileBytes(kMenuMat));
    ASSERT_EQ(service.fetched(kHost[2]).size(), 1);
    EXPECT_EQ(service.fetched(kHost[2]).first().second, fileBytes(kMenuMat));
    EXPECT_EQ(answer.seen, (QStringList{"是否要立即更新分店的MENU？", "是否要立即更新分店的MENU？"}));

    // The pair of lines appears three times in the expected log: the file is built again before
    // each target, even the one that then refuses the login.
    const QStringList made{"S04|開始產生基本資料檔", "S04|已產生基本資料檔"};
    const QStringList expected = made +
                                 QStringList{"S01|連線成功", "S01|成功將MENU傳到S01",
                                             "S01|開始更新分店的MENU", "S01|成功更新分店的MENU"} +
                                 made + QStringList{"S02|密碼錯誤"} + made +
                                 QStringList{"S03|連線成功", "S03|成功將MENU傳到S03"};
    EXPECT_EQ(log, expected);
    // The refused password is looked for as well, since an error report is a likely place for it
    // to show up.
    for (const QString& secret : {QStringLiteral("pw1"), QStringLiteral("pw3"), QStringLiteral("wrong")}) {
        EXPECT_FALSE(log.join(QString()).contains(secret));
        EXPECT_FALSE(storeCells.join(QString()).contains(secret));
        EXPECT_FALSE(errorLog().contains(secret));
        EXPECT_FALSE(QFile::exists(gLogFile) && readAnsiText(gLogFile).contains(secret));
    }
    EXPECT_EQ(boxes(), 1) << errorLog().toStdString(); // the refusal's reason
}

TEST_P(SendTest, AllTablesWithTheSettingsPasswordAndEmptyTablesGiveNoFile)
{
    // The ini file holds the password encrypted, so it has to be written through Encrypt with the
    // same key the program uses.
    ini(QStringLiteral("TCP_VNC_PWD"), Encrypt(QStringLiteral("123456"), CipherKey()));
    // The stores' passwords are changed to match. Had the window still used the list, each login
    // here would fail.
    for (int i = 0; i < 3; ++i)
        service.store(kHost[i]).password = QStringLiteral("123456");
    answer.answers = {false, false};
    window([&](fmUpdateStoreData& w) {
        choose(w, {2, 3}, 4);
        // Without this tick the send covers more than menu and materials, so SHIFT and xxCODETYPE
        // join the file.
        w.chkMenuMat->setChecked(false);
        w.cmdSendData->click();
    });
    // Field 3 of ip.txt is not used: the store refusing "wrong" logs in with the settings' password.
    EXPECT_EQ(received(1),
              (QStringList{packet("VK35TCPCNT00123456"), packet("VK35FTPGET00FTPGET ,,Kavlin.txt")}));
    ASSERT_EQ(service.fetched(kHost[1]).size(), 1);
    // The list starts as a copy of the menu file; the two lines with another column order are
    // replaced and the further sections are added at the end.
    QStringList all = kMenuMat;
    all[5] = QStringLiteral("TypeNo,ItemNo,ItemName,ItemCode,ItemType,Price1,Price2,Price3,KPtype,OpenCode,"
                            "ImgFile,Remark,AvailTime,CtrlFlag");
    all[6] = QStringLiteral("100,'01','雞腿飯','A01','F',120,0,0,'K1','N','','','1100-1400','Y'");
    all << QStringLiteral("TABLECSV_SHIFT") << QStringLiteral("ShiftID,ShiftName,TimeB,TimeE,Remark")
        << QStringLiteral("'1','早班','08:00','16:00',''") << QStringLiteral("TABLECSV_xxCODETYPE")
        << QStringLiteral("CodeType,CodeDscp,SysFlag,CodeLen") << QStringLiteral("'PAY','付款','Y',2");
    EXPECT_EQ(service.fetched(kHost[1]).first().second, fileBytes(all));

    // Every table of the source empty: the old file is gone, none is written, and the store is
    // still told to fetch it (it answers that there is none).
    for (const char* t : {"MENUTYPE", "MENUITEM", "MATLIST", "SHIFT", "xxCODETYPE"})
        source->Execute(QStringLiteral("DELETE FROM ") + QLatin1String(t));
    QStringList log;
    answer.answers = {false};
    window([&](fmUpdateStoreData& w) {
        // Nothing of the last opening is chosen any more.
        EXPECT_EQ(w.fgStore->SelectedRows(), 0);
        choose(w, {1}, 4);
        w.cmdSendData->click();
        log = logOf(w.fgLog);
    });
    EXPECT_FALSE(QFile::exists(kavlin()));
    // Entries 0 and 1 are the start and the end of building the file, 2 is the connection and 3
    // the failed fetch. value() gives an empty text if the log is shorter, so the check fails
    // instead of reading past the end.
    EXPECT_EQ(log.value(1), QStringLiteral("S04|已產生基本資料檔"));
    EXPECT_EQ(log.value(3), QStringLiteral("S01|傳送失敗"));
    // The earlier send in this test went to rows 2 and 3 only, so the first host's packets start
    // with this login and the fetch is at index 1.
    EXPECT_EQ(received(0).value(1), packet("VK35FTPGET00FTPGET ,,Kavlin.txt"));

    // A value the file cannot hold: no file, the reason in the log, and no store is asked.
    source->Execute(QStringLiteral("INSERT INTO MATLIST (MatNo, MatName) VALUES ('M02', '雞,腿')"));
    // The service keeps the packets of the whole test, so an unchanged count shows that this send
    // never reached the store.
    const int asked = received(0).size();
    window([&](fmUpdateStoreData& w) {
        choose(w, {1}, 4);
        w.cmdSendData->click();
        log = logOf(w.fgLog);
    });
    // The message names the row by its first column. MatNo is text and so stands in quotes, where
    // a numeric key such as TypeNo=100 has none.
    EXPECT_EQ(log, (QStringList{"S04|開始產生基本資料檔", "S04|資料含逗號或換行:MATLIST.MatName(MatNo='M02')",
                                "S04|無法產生分店基本資料檔"}));
    EXPECT_FALSE(QFile::exists(kavlin()));
    EXPECT_EQ(received(0).size(), asked);
}

TEST_P(SendTest, PriceFileSendFetchesAFileOfTheFTPRootOnly)
{
    writeAnsiText(QDir(ftp).filePath(QStringLiteral("PC0101.txt")), QStringLiteral("變價\r\n"));
    const QString outside = dir.filePath(QStringLiteral("PC0202.txt"));
    writeAnsiText(outside, QStringLiteral("x\r\n"));
    QStringList log;
    QString status, refused;
    window([&](fmUpdateStoreData& w) {
        // The price file goes to the store of the current row; no row has to be selected for it.
        w.fgStore->setRow(3);
        // The file dialog opens inside the click below, so its handler must be waiting beforehand.
        // The second click gets a handler of its own, which picks the file outside the FTP root.
        whenModalShownOf("QFileDialog", [&](QWidget* d) {
            EXPECT_EQ(static_cast<QFileDialog*>(d), w.dlgFile);
            chooseFile(static_cast<QFileDialog*>(d), QDir(ftp).filePath(QStringLiteral("PC0101.txt")));
        });
        w.cmdSendPCFile->click();
        status = w.elaMsg->Caption();
        log = logOf(w.fgLog);
        whenModalShownOf("QFileDialog",
                         [&](QWidget* d) { chooseFile(static_cast<QFileDialog*>(d), outside); });
        w.cmdSendPCFile->click();
        refused = w.elaMsg->Caption();
    });
    // The file name follows the commas after a blank here, which the menu send does not have.
    EXPECT_EQ(received(2),
              (QStringList{packet("VK35TCPCNT00pw3"), packet("VK35FTPGET00FTPGET ,, PC0101.txt")}));
    EXPECT_EQ(log, (QStringList{"S03|連線成功", "S03|成功傳送變價檔:PC0101.txt"}));
    EXPECT_EQ(status, QStringLiteral("成功傳送變價檔:PC0101.txt"));
    // A file outside the FTP root is refused before anything is sent.
    EXPECT_EQ(refused, QStringLiteral("變價檔必須在FTP根目錄內:PC0202.txt"));
    // Only the first send opened a connection; the second was refused before that.
    EXPECT_EQ(service.connections(kHost[2]), 1);
}

TEST_P(SendTest, RefusalsAndTheTimeOutBox)
{
    struct Case
    {
        QString what;
        std::function<void()> arrange;
        // A pointer to a member lets one table drive both send buttons; the loop applies it to the
        // window it has just opened.
        QPushButton* fmUpdateStoreData::*button;
        QString status;
        // Row 0 is the heading, so a case that does not set a row has no current store.
        int currentRow = 0;
    };
    const QList<Case> cases{
        {"heading only", [this] { storeList({}); }, &fmUpdateStoreData::cmdSendData,
         "未在分店即時傳送作業內，設定分店資訊"},
        {"heading only, price", [this] { storeList({}); }, &fmUpdateStoreData::cmdSendPCFile,
         "未在分店即時傳送作業內，設定分店資訊"},
        {"no current row", [] {}, &fmUpdateStoreData::cmdSendPCFile, "請選擇要傳送的分店"},
        {"no FTP root", [this] { QDir(ftp).removeRecursively(); }, &fmUpdateStoreData::cmdSendData,
         "FTP SERVER 根目錄設定錯誤"},
        {"no FTP root, price", [this] { QDir(ftp).removeRecursively(); }, &fmUpdateStoreData::cmdSendPCFile,
         "設定FTP根目錄資料夾錯誤", 1},
        {"no list", [this] { QFile::remove(QDir(vk35).filePath(QStringLiteral("ip.txt"))); },
         &fmUpdateStoreData::cmdSendData, "作業完成"},
    };
    for (const Case& c : cases) {
        // The fault is set up before the window opens, so that it is there when the window reads
        // its files.
        c.arrange();
        QString status;
        window([&](fmUpdateStoreData& w) {
            w.fgStore->setRow(c.currentRow);
            (w.*c.button)->click();
            status = w.elaMsg->Caption();
        });
        EXPECT_EQ(status, c.status) << c.what.toStdString();
        // The folder and a list with one store are put back after each case, so that no fault
        // reaches the next one.
        QDir().mkpath(ftp);
        storeList({QStringLiteral("S01,127.0.0.1,pw1,台北")});
    }
    // The compared prefix is 15 characters long, and the name of the missing file follows it. With
    // the list missing, the run still ends as complete because it has no target, whereas a list
    // with only its heading is refused.
    EXPECT_EQ(services.rec.boxes.value(0).text.left(15), QStringLiteral("File Not Found:"));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(service.connections(kHost[i]), 0);

    // No VK35SQ folder: the menu send is off.
    QDir(vk35).removeRecursively();
    window([&](fmUpdateStoreData& w) {
        EXPECT_FALSE(w.cmdSendData->isEnabled());
        EXPECT_TRUE(w.cmdSendPCFile->isEnabled());
        EXPECT_EQ(w.elaMsg->Caption(),
                  QStringLiteral("未安裝設定線上查詢系統(VK35SQ)，無法主動更新分店資料"));
    });

    // The wait box: a number above 0 is kept as the setting; 0, below 0 and text are refused.
    window([&](fmUpdateStoreData& w) {
        EXPECT_EQ(w.txtTimeOut->text(), QStringLiteral("10"));
        const QList<QPair<QString, QString>> entries{
            {"0", "一定要大於零"}, {"-2", "一定要大於零"}, {"abc", "一定要是數字"}};
        for (const auto& [text, message] : entries) {
            w.txtTimeOut->setText(text);
            // The panel is cleared first, so the message must come from this entry and not from
            // the one before.
            w.elaMsg->setCaption(QString());
            bool cancel = false;
            w.txtTimeOut_Validate(&cancel);
            EXPECT_TRUE(cancel) << text.toStdString();
            EXPECT_EQ(w.elaMsg->Caption(), message);
        }
        w.txtTimeOut->setText(QStringLiteral("2.5"));
        bool cancel = false;
        w.txtTimeOut_Validate(&cancel);
        EXPECT_FALSE(cancel);
        w.txtTimeOut->setText(QString());
        // An empty entry is accepted but does not replace the setting: 2.5 is still stored when it
        // is read after the window has closed.
        w.txtTimeOut_Validate(&cancel);
        EXPECT_FALSE(cancel);
    });
    EXPECT_EQ(settings::GetSetting(QStringLiteral("ZEL"), programName(), QStringLiteral("FTPTimeOut")),
              QStringLiteral("2.5"));
}

ZEL_WRITER_ENGINES(SendTest);
