// Main-window services: the store list by zones, the bulletin board's ticks and the UDP
// listener on 127.0.0.1 with listed and unlisted senders.
#include "shell/ShellFixture.h"

#include "dialogs/frmLog.h"
#include "dialogs/frmTopMsg.h"
#include "platform/AnsiCodec.h"
#include "platform/FlexGrid.h"
#include "platform/StatusPanel.h"
#include "platform/TextFile.h"
#include "shell/frmMenu.h"

#include <QAction>
#include <QTest>
#include <QUdpSocket>

using namespace zel;
using namespace zel::test;

namespace {

// Exercises the store list, the bulletin board and the UDP listener of a live frmMenu.
// ServicesTest builds the menu for a signed-in user, and its tests call the loading, click and
// timer methods directly, so no real timer interval has to pass. UdpTest adds a running listener
// and sends it real datagrams over the loopback address. It uses the rows of the frmLog window to
// tell when a datagram has been handled, so each send() must be complete before its results are
// checked.
class ServicesTest : public ShellSite
{
protected:
    void SetUp() override
    {
        ShellSite::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        gUserID = "U1";
        gGrpID = "A";
        menu = std::make_unique<frmMenu>();
    }
    void TearDown() override
    {
        menu.reset();
        ShellSite::TearDown();
    }
    // The connection name follows from the id, so S01 gets DB_S01. A null name is stored as SQL
    // NULL, not as an empty text.
    void store(const char* zone, int list, const char* id, const char* name)
    {
        exec(QString("INSERT INTO STORE (ZoneNo, ListNo, StoreID, CompNo, StoreName) VALUES ('%1', %2, '%3', 'DB_%3', %4)")
                 .arg(zone)
                 .arg(list)
                 .arg(id)
                 .arg(name ? QString("'%1'").arg(QString::fromUtf8(name)) : QString("NULL")));
    }
    // Gives each row below the header as its first three columns joined by bars, with =AREA added
    // for a zone heading. Zone A reads "A||=AREA" and the nameless S03 reads "S03|DB_S03|".
    QStringList stores() const
    {
        QStringList rows;
        for (int r = 1; r < menu->fgStore->Rows(); ++r)
            rows << menu->fgStore->TextMatrix(r, 0) + "|" + menu->fgStore->TextMatrix(r, 1) + "|" +
                        menu->fgStore->TextMatrix(r, 2) +
                        (menu->fgStore->RowData(r).toString() == "AREA" ? QString("=AREA") : QString());
        return rows;
    }
    std::unique_ptr<frmMenu> menu;
};

TEST_P(ServicesTest, StoreListIsFlatForOneZoneAndAnOutlineForTwo)
{
    // Inserted out of order on purpose: ListNo decides first, then S01 comes before S03 within
    // ListNo 1, and S02 follows with ListNo 2. Zone XXX is left out and does not count as a second
    // zone.
    store("N", 2, "S02", "板橋店");
    store("N", 1, "S03", nullptr);
    store("N", 1, "S01", "台北店");
    store("XXX", 1, "S99", "關閉");
    menu->LoadStoreList();
    EXPECT_EQ(stores(), QStringList({"S01|DB_S01|台北店", "S03|DB_S03|", "S02|DB_S02|板橋店"}));
    EXPECT_EQ(menu->fgStore->ColWidth(1), 50);

    store("A", 1, "S10", "高雄店");
    menu->LoadStoreList();
    EXPECT_EQ(stores(), QStringList({"A||=AREA", "S10|DB_S10|高雄店", "N||=AREA", "S01|DB_S01|台北店", "S03|DB_S03|",
                                     "S02|DB_S02|板橋店"}));
    EXPECT_FALSE(menu->fgStore->IsCollapsed(1));
    // A click on a zone closes it; the online send needs a store row.
    menu->fgStore->setRow(1);
    menu->fgStore_Click();
    EXPECT_TRUE(menu->fgStore->IsCollapsed(1));
    // The current row is still the zone heading, so the call ends without a message box.
    menu->mnuUpdateStoreData_Click();
    EXPECT_TRUE(services.rec.boxes.isEmpty());
}

TEST_P(ServicesTest, BulletinIsReloadedOnceWhenItsFileChanges)
{
    const QString file = dir.filePath("bb.txt");
    writeAnsiText(file, "今日公告\r\n");
    param("BulletinTimer", "2");
    // This path ends in a backslash while the one in the next bulletin test does not; both forms
    // must find the file.
    param("BulletinPath", QDir::toNativeSeparators(dir.path()) + "\\");
    param("BulletinFile", "bb.txt");
    menu->InitForm();
    EXPECT_EQ(menu->bulletinInterval(), 2);
    EXPECT_TRUE(menu->txtBulletin->toPlainText().startsWith("今日公告"));
    EXPECT_TRUE(menu->Timer1->isActive());

    NoticeCloser closer;
    // With an interval of 2 the file is looked at on every second tick. These two ticks make one
    // full round on an unchanged file, so no notice appears.
    menu->Timer1_Timer();
    menu->Timer1_Timer();
    EXPECT_TRUE(closer.texts.isEmpty());

    writeAnsiText(file, "新公告\r\n");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Puts the file time an hour ahead, so that it differs from the first one even if both writes
    // fall within the same clock step.
    f.setFileTime(QDateTime::currentDateTime().addSecs(3600), QFileDevice::FileModificationTime);
    f.close();
    // The first tick of the round only counts; the second one reloads the text and shows the
    // notice.
    menu->Timer1_Timer();
    EXPECT_FALSE(menu->txtBulletin->toPlainText().startsWith("新公告"));
    menu->Timer1_Timer();
    EXPECT_TRUE(menu->txtBulletin->toPlainText().startsWith("新公告"));
    EXPECT_EQ(closer.texts, QStringList({"佈告欄更新了.."}));
    // One more round on the same file: the new time has been taken over, so the notice is not
    // repeated.
    menu->Timer1_Timer();
    menu->Timer1_Timer();
    EXPECT_EQ(closer.texts.size(), 1);

    // A file gone at a check ends the checks.
    QFile::remove(file);
    menu->Timer1_Timer();
    menu->Timer1_Timer();
    EXPECT_EQ(menu->bulletinInterval(), 0);
}

TEST_P(ServicesTest, NegativeIntervalLoadsTheBoardOnceWithoutChecks)
{
    writeAnsiText(dir.filePath("bb.txt"), "公告");
    param("BulletinTimer", "-5");
    param("BulletinPath", dir.path());
    param("BulletinFile", "bb.txt");
    menu->InitForm();
    // The -5 ends up as an interval of 0 and the timer stays off, yet the text has been loaded.
    EXPECT_EQ(menu->bulletinInterval(), 0);
    EXPECT_FALSE(menu->Timer1->isActive());
    EXPECT_EQ(menu->txtBulletin->toPlainText(), "公告");
}

class UdpTest : public ServicesTest
{
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Port 0 lets the system choose a free port; the real one is read from the socket after
        // the start.
        ini("QZMENUPort", "0");
        ini("UDPCmdSenders", "10.9.9.9");
        menu->StartListener();
        ASSERT_TRUE(menu->mnuUDPLog->isChecked());
        EXPECT_EQ(menu->mnuUDPLog->text(), "停止");
        port = menu->UDPsockR->localPort();
        logRows = frmLog::instance().fgLog->Rows();
    }
    // Sends datagrams from 127.0.0.1 and waits until the log has one more line for each.
    void send(const QStringList& texts)
    {
        QUdpSocket out;
        for (const QString& t : texts)
            out.writeDatagram(ansi::encode(t), QHostAddress::LocalHost, port);
        const int want = logRows + int(texts.size());
        // Waits up to 200 times 10 ms, about two seconds. qWait() keeps the event loop running,
        // which the listener in this same process needs to receive anything.
        for (int i = 0; i < 200 && frmLog::instance().fgLog->Rows() < want; ++i)
            QTest::qWait(10);
        ASSERT_EQ(frmLog::instance().fgLog->Rows(), want);
        logRows = want;
    }
    // Counts from the end, so 1 is the newest row. The two columns joined are the kind of message
    // and its text.
    QString logLine(int fromEnd = 1) const
    {
        FlexGrid* g = frmLog::instance().fgLog;
        const int r = g->Rows() - fromEnd;
        return g->TextMatrix(r, 1) + "|" + g->TextMatrix(r, 2);
    }
    quint16 port = 0;
    int logRows = 0;
};

TEST_P(UdpTest, MessagesAreLoggedAndShownInOneNoticeInOrder)
{
    // The third text ends in character 3, which must be gone from both the log and the notice.
    send({"UMSG第一則", "UMSG第二則", QString("UMSG第三則") + QChar(3)});
    EXPECT_EQ(logLine(3), "UDP即時訊息|第一則");
    EXPECT_EQ(logLine(2), "UDP即時訊息|第二則");
    EXPECT_EQ(logLine(1), "UDP即時訊息|第三則");
    int open = 0;
    // Three messages share one notice window, and the last text is the one left in it.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<frmTopMsg*>(w) && w->isVisible())
            ++open;
    EXPECT_EQ(open, 1);
    EXPECT_EQ(frmTopMsg::instance().txtMsg->toPlainText(), "第三則");
    EXPECT_EQ(frmTopMsg::instance().seconds(), 7);
    frmTopMsg::unload();

    // No known prefix, so the whole text is logged as a broadcast.
    send({"AB"});
    EXPECT_EQ(logLine(), "UDP廣播訊息|AB");
    // The label click shows the log while the listener runs.
    menu->lblCustName_Click();
    EXPECT_TRUE(frmLog::instance().isVisible());
    frmLog::instance().hide();
}

TEST_P(UdpTest, CommandsObeyOnlyListedSenders)
{
    NoticeCloser closer;
    // The sender is not listed yet: both datagrams are logged, but neither is carried out.
    send({"UCMDQZMENUEXIT", "CUTOOTHER:day end"});
    EXPECT_EQ(logLine(2), "UDP控制指令|QZMENUEXIT");
    EXPECT_EQ(logLine(1), "CUTO訊息|CUTOOTHER:day end");
    EXPECT_TRUE(services.rec.shutdowns.isEmpty());
    EXPECT_EQ(ends, 0);
    EXPECT_NE(menu->elaMsg->Caption(), "主機資料日結, 所有作業自動結束!!!");

    // The listener is not restarted, so the list must be read again for later datagrams, and the
    // blanks around the addresses must not matter.
    ini("UDPCmdSenders", " 10.9.9.9 , 127.0.0.1 ");
    // Even from a listed sender, the name before the colon matters: WS01 leaves the caption alone,
    // while OTHER sets it.
    send({"CUTOWS01:day end"});
    EXPECT_NE(menu->elaMsg->Caption(), "主機資料日結, 所有作業自動結束!!!");
    send({"CUTOOTHER:day end"});
    EXPECT_EQ(menu->elaMsg->Caption(), "主機資料日結, 所有作業自動結束!!!");
    // Without a colon the handler reports an error in a box, and the listener still takes the next
    // command.
    send({"CUTOno colon"});
    EXPECT_TRUE(boxTexts().join('\n').contains("frmMenu_UDPsockR_DataArrival")) << boxTexts().join('\n').toStdString();
    send({"UCMDQZMENUEXIT"});
    // Exactly one entry, so the same command refused earlier left nothing behind.
    EXPECT_EQ(services.rec.shutdowns, (QList<QPair<bool, bool>>{{true, true}}));
    EXPECT_EQ(ends, 1);

    menu->mnuUDPLog_Click();
    EXPECT_FALSE(menu->mnuUDPLog->isChecked());
    EXPECT_EQ(menu->mnuUDPLog->text(), "啟動即時傳訊");
}

ZEL_WRITER_ENGINES(ServicesTest);
// Deriving from ServicesTest brings in its fixture but not its tests, so each suite needs its own
// instantiation.
ZEL_WRITER_ENGINES(UdpTest);

} // namespace
