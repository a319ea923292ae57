// The store command protocol against the scripted store service over real sockets on
// 127.0.0.1 to 127.0.0.3: the exact packets, replies in pieces and two in one write, refusals,
// silence, TCPCLS, late replies, connections that end, and one store's partial packet kept from
// the next. Time is the client's steps: every 0.1-second pause of the protocol is one step of
// the service, and nothing sleeps.
#include "foundation/Globals.h"
#include "platform/AnsiCodec.h"
#include "platform/SystemServices.h"
#include "platform/Winsock.h"
#include "stores/basSOCKET.h"
#include "support/SavedGlobals.h"
#include "tools/lib/StoreService.h"

#include <QTcpServer>
#include <gtest/gtest.h>

using namespace zel;
using tools::StoreService;

namespace {

// The scripted service tells its stores apart by address: all of them share one port, and the
// settings, the received packets and the connection counts are looked up by host.
const QHostAddress kStore1(QStringLiteral("127.0.0.1"));
const QHostAddress kStore2(QStringLiteral("127.0.0.2"));

// The window's side of the protocol, as plain members.
class Owner : public StoreSocketOwner
{
public:
    // Hooks the three socket events up to the protocol functions, so a reply travels from the
    // socket through StoreSocket_DataArrival into gStoreClient. The lambdas hold `this`, so an
    // Owner has to stay where it was built for as long as its socket lives.
    Owner()
    {
        QObject::connect(&socket, &Winsock::Connected, [this] { StoreSocket_Connect(*this); });
        QObject::connect(&socket, &Winsock::DataArrival,
                         [this](long n) { StoreSocket_DataArrival(*this, n); });
        QObject::connect(&socket, &Winsock::Error,
                         [this](int n, const QString& d) { StoreSocket_Error(*this, n, d); });
    }
    Winsock& storeSocket() override { return socket; }
    QString storeApid() const override { return QStringLiteral("VK35"); }
    void showLamps(bool w, bool g, bool e) override
    {
        wait = w;
        go = g;
        error = e;
    }
    // Gives back the lamp last set through showLamps, so the protocol reads its own earlier
    // decision here.
    bool goLampLit() const override { return go; }
    void setModeText(const QString& text) override { mode = text; }
    void clearStatus() override { ++statusCleared; }
    void socketLog(const QString& text) override { log << text; }

    Winsock socket;
    bool wait = false, go = false, error = false;
    QString mode;
    int statusCleared = 0;
    QStringList log;
};

class ProtocolTest : public ::testing::Test
{
protected:
    // Port 0 lets the system pick a free port, which service.port() then reports. If listening
    // fails, the ASSERT ends the setup and googletest does not run the test body.
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(service.listen({kStore1, kStore2, QHostAddress(QStringLiteral("127.0.0.3"))}, 0, &error))
            << error.toStdString();
        // This hook is the clock of the tests: a 100 ms pause moves the service on by exactly one
        // step, and pauses of other lengths leave it where it is. A wait of one minute is
        // therefore 600 steps.
        services.rec.onPause = [this](int ms) {
            if (ms == 100)
                service.step();
        };
        // The client state is global, so it is set afresh before each test. The terminator must be
        // the same character 3 that packet() appends.
        gStoreClient = StoreClientState();
        gStoreClient.terminator = QString(QChar(3));
        StoreService::Store s;
        s.password = QStringLiteral("密碼1");
        service.setStore(kStore1, s);
        service.setStore(kStore2, s);
    }
    // Closes the connection while the service and the recording services still exist, then wipes
    // the global state so that no reply is left for a later test.
    void TearDown() override
    {
        owner.closeStoreSocket();
        gStoreClient = StoreClientState();
    }
    bool login(const QHostAddress& host, const QString& password = QStringLiteral("密碼1"))
    {
        return LoginStore(owner, host.toString(), service.port(), password, failText);
    }
    // Counts the 100 ms pauses since the list was last cleared. A test that measures a single call
    // clears the list right before it, or the steps of the login would be counted too.
    int steps() const { return int(services.rec.pauses.count(100)); }
    QStringList boxes() const
    {
        QStringList out;
        for (const auto& b : services.rec.boxes)
            out << b.text;
        return out;
    }
    // Builds the expected bytes: the text in the ANSI code page, where a Chinese character takes
    // two bytes, then the terminator.
    static QByteArray packet(const QString& text) { return ansi::encode(text) + QByteArray(1, '\x03'); }

    // Members are destroyed in reverse order, so the owner's socket goes before the service it
    // talks to, and the recording services outlive both.
    ScopedRecordingServices services;
    StoreService service;
    Owner owner;
    QString failText;
    test::SavedGlobals saved;
};

} // namespace

TEST_F(ProtocolTest, LoginFetchAndUpdateSendTheExactPackets)
{
    // The login reply carries this text as its body, which is how the client learns it. The login
    // takes nothing from `answers`; those serve the requests after it, in order.
    service.store(kStore1).dbKind = QStringLiteral("JET_台北");
    service.store(kStore1).answers = {
        StoreService::Answer::reply(QStringLiteral("00"), QStringLiteral("Kavlin_菜單.txt")),
        StoreService::Answer::reply(QStringLiteral("00"), QStringLiteral("更新完成"))};
    ASSERT_TRUE(login(kStore1)) << failText.toStdString();
    EXPECT_TRUE(owner.go);
    EXPECT_FALSE(owner.wait);
    EXPECT_EQ(owner.mode, QStringLiteral("Connected.  "));
    EXPECT_EQ(gStoreClient.replyBody, QStringLiteral("JET_台北"));

    EXPECT_TRUE(FTPGet(QStringLiteral("VK35"), QStringLiteral("FTPGET ,,Kavlin.txt"), owner.socket, 10,
                       QStringLiteral("00")));
    EXPECT_EQ(gStoreClient.replyBody, QStringLiteral("Kavlin_菜單.txt"));
    EXPECT_EQ(owner.mode, QStringLiteral("DataRCV"));
    // The body is built from the reply to the fetch, so this call has to come second. The third
    // packet below shows that the file name went out and came back unchanged.
    EXPECT_TRUE(UPDDAT(QStringLiteral("VK35"), QStringLiteral("UPDDAT ") + gStoreClient.replyBody,
                       owner.socket, 10, QStringLiteral("00")));
    // A request is the four-character ID, a six-character command, "00", the body and the
    // terminator: VK35 + TCPCNT + 00 + password for the login.
    EXPECT_EQ(service.received(kStore1),
              (QList<QByteArray>{packet(QStringLiteral("VK35TCPCNT00密碼1")),
                                 packet(QStringLiteral("VK35FTPGET00FTPGET ,,Kavlin.txt")),
                                 packet(QStringLiteral("VK35UPDDAT00UPDDAT Kavlin_菜單.txt"))}));
    EXPECT_EQ(service.problems(), QStringList());
    EXPECT_EQ(boxes(), QStringList());
    // No request went out under a wait of 0 steps, nor one whose body would hold the terminator.
    EXPECT_FALSE(FTPGet(QStringLiteral("VK35"), QStringLiteral("FTPGET ,,a.txt"), owner.socket, 0,
                        QStringLiteral("00")));
    EXPECT_FALSE(FTPGet(QStringLiteral("VK35"), QStringLiteral("FTPGET ,,a\x03.txt"), owner.socket, 10,
                        QStringLiteral("00")));
    // At 600 steps a minute this wait does not reach one whole step, so it has to be refused like
    // the wait of 0.
    EXPECT_FALSE(FTPGet(QStringLiteral("VK35"), QStringLiteral("FTPGET ,,a.txt"), owner.socket, 0.0008,
                        QStringLiteral("00"))); // 0.48 steps
    // Gives the service time to read anything that was sent. Without these steps a count of 3
    // could merely mean that a fourth packet had not been read yet.
    for (int i = 0; i < 5; ++i)
        service.step();
    EXPECT_EQ(service.received(kStore1).size(), 3);
}

TEST_F(ProtocolTest, AReplyInPiecesIsJoinedAndOfTwoRepliesInOneWriteOnlyTheFirstCounts)
{
    // The FTPGET reply is cut inside 菜 (bytes 18 + 1 of the packet) and after 單; the UPDDAT
    // reply carries a second, failing reply in the same write.
    StoreService::Answer split =
        StoreService::Answer::reply(QStringLiteral("00"), QStringLiteral("菜單檔"), 2);
    // The header takes 18 bytes and the three characters two each, so the writes hold 19, 3 and 3
    // bytes, the last one with the terminator. The single byte of 菜 has to wait for its second
    // half before it can be decoded.
    split.splitAt = {19, 22};
    StoreService::Answer two = StoreService::Answer::reply(QStringLiteral("00"), QStringLiteral("OK"));
    // If this packet replaced the first, the update would fail on status "99" and the body would
    // read 第二個 instead of OK.
    two.after = StoreService::replyPacket(QStringLiteral("VK35"), QStringLiteral("UPDDAT"),
                                          QStringLiteral("99"), QStringLiteral("第二個"));
    service.store(kStore1).answers = {split, two};
    ASSERT_TRUE(login(kStore1));
    EXPECT_TRUE(FTPGet(QStringLiteral("VK35"), QStringLiteral("FTPGET ,,Kavlin.txt"), owner.socket, 1,
                       QStringLiteral("00")));
    EXPECT_EQ(gStoreClient.replyBody, QStringLiteral("菜單檔"));
    EXPECT_TRUE(UPDDAT(QStringLiteral("VK35"), QStringLiteral("UPDDAT 菜單檔"), owner.socket, 1,
                       QStringLiteral("00")));
    EXPECT_EQ(gStoreClient.replyBody, QStringLiteral("OK"));
    EXPECT_EQ(boxes(), QStringList());
    // The second reply is not kept as the beginning of a later packet either.
    EXPECT_EQ(owner.partialPacket, QString());
}

TEST_F(ProtocolTest, ARefusedLoginGivesItsReasonAndSilenceGivesConnectionFailed)
{
    service.store(kStore1).refusal = QStringLiteral("密碼錯誤，拒絕連線");
    EXPECT_FALSE(login(kStore1, QStringLiteral("wrong")));
    EXPECT_EQ(failText, QStringLiteral("密碼錯誤，拒絕連線"));
    ASSERT_EQ(services.rec.boxes.size(), 1);
    EXPECT_EQ(services.rec.boxes.first().text, QStringLiteral("密碼錯誤，拒絕連線"));
    EXPECT_EQ(services.rec.boxes.first().icon, MsgIcon::Information);
    EXPECT_FALSE(owner.go);
    // The same owner and socket serve the next store, so the connection has to be closed before
    // the next login.
    owner.closeStoreSocket();

    // A silent store: the login waits its 60 steps (the default), then "連線失敗".
    service.store(kStore2).login = StoreService::Answer::silence();
    services.rec.pauses.clear();
    EXPECT_FALSE(login(kStore2));
    EXPECT_EQ(failText, QStringLiteral("連線失敗"));
    // 60 steps of 0.1 seconds are 6 seconds.
    EXPECT_EQ(steps(), 60);
    // Running out of time leaves the lamps and the mode text as the login set them when it began;
    // the failure is reported through failText.
    EXPECT_TRUE(owner.wait);
    EXPECT_EQ(owner.mode, QStringLiteral("Login.."));
    owner.closeStoreSocket();

    // A request nobody answers waits its 10 minutes: 6000 steps.
    service.store(kStore2).login.reset();
    service.store(kStore2).answers = {StoreService::Answer::silence()};
    ASSERT_TRUE(login(kStore2));
    services.rec.pauses.clear();
    EXPECT_FALSE(FTPGet(QStringLiteral("VK35"), QStringLiteral("FTPGET ,,Kavlin.txt"), owner.socket, 10,
                        QStringLiteral("00")));
    EXPECT_EQ(steps(), 6000);
}

TEST_F(ProtocolTest, TCPCLSFailsTheRequestAndALateReplyIsNotTakenForTheNext)
{
    service.store(kStore1).answers = {StoreService::Answer::tcpcls(1)};
    ASSERT_TRUE(login(kStore1));
    EXPECT_FALSE(FTPGet(QStringLiteral("VK35"), QStringLiteral("FTPGET ,,Kavlin.txt"), owner.socket, 1,
                        QStringLiteral("00")));
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("遠端TCP通訊服務程式已關閉")});
    EXPECT_EQ(services.rec.boxes.first().icon, MsgIcon::Exclamation);
    // The connection is still the one on which TCPCLS came. The update fails without being sent,
    // which is why the store has received two packets only: the login and the fetch.
    EXPECT_FALSE(
        UPDDAT(QStringLiteral("VK35"), QStringLiteral("UPDDAT x"), owner.socket, 1, QStringLiteral("00")));
    EXPECT_EQ(service.received(kStore1).size(), 2);
    owner.closeStoreSocket();

    // The FTPGET "00" comes after its 6-step wait: the connection takes no further request, so
    // it never passes for the update's answer.
    service.store(kStore2).answers = {
        StoreService::Answer::reply(QStringLiteral("00"), QStringLiteral("Kavlin.txt"), 20)};
    ASSERT_TRUE(login(kStore2));
    services.rec.pauses.clear();
    EXPECT_FALSE(FTPGet(QStringLiteral("VK35"), QStringLiteral("FTPGET ,,Kavlin.txt"), owner.socket, 0.01,
                        QStringLiteral("00")));
    // 0.01 minutes are 0.6 seconds, so 6 steps, while the reply is due after 20.
    EXPECT_EQ(steps(), 6);
    // 30 steps go well past the 20th, and processEvents lets the socket deliver what has arrived.
    // The late "00" is thus on the client's side before the update is tried.
    for (int i = 0; i < 30; ++i) {
        service.step();
        services.rec.processEvents();
    }
    EXPECT_FALSE(UPDDAT(QStringLiteral("VK35"), QStringLiteral("UPDDAT Kavlin.txt"), owner.socket, 1,
                        QStringLiteral("00")));
    EXPECT_EQ(service.received(kStore2).size(), 2);
    // The next login starts in step again.
    owner.closeStoreSocket();
    // With no scripted answers left the service replies to the fetch itself, so success here
    // depends only on the new connection being in step.
    service.store(kStore2).answers.clear();
    ASSERT_TRUE(login(kStore2));
    EXPECT_TRUE(FTPGet(QStringLiteral("VK35"), QStringLiteral("FTPGET ,,Kavlin.txt"), owner.socket, 1,
                       QStringLiteral("00")));
}

TEST_F(ProtocolTest, AnEndedConnectionEndsTheWaitAtOnce)
{
    // Closed by the store three steps into a ten-minute wait.
    service.store(kStore1).answers = {StoreService::Answer::closing(3)};
    ASSERT_TRUE(login(kStore1));
    services.rec.pauses.clear();
    EXPECT_FALSE(FTPGet(QStringLiteral("VK35"), QStringLiteral("FTPGET ,,Kavlin.txt"), owner.socket, 10,
                        QStringLiteral("00")));
    // The full wait would be 6000 steps. A handful shows that the end of the connection stopped it
    // and not the clock.
    EXPECT_LT(steps(), 10);
    ASSERT_EQ(owner.log.size(), 1);
    EXPECT_TRUE(owner.log.first().startsWith(QStringLiteral("WinsockERROR: ")));
    EXPECT_TRUE(owner.log.first().endsWith(QStringLiteral(", (%1)").arg(Winsock::sckConnectAborted)));
    owner.closeStoreSocket();

    // Nobody listens: the login ends long before its 60 steps.
    QTcpServer spare;
    // Listening and closing again yields a port number that was free a moment ago, so that the
    // connection is refused instead of left unanswered.
    ASSERT_TRUE(spare.listen(kStore1, 0));
    const quint16 closed = spare.serverPort();
    spare.close();
    services.rec.pauses.clear();
    // Calls LoginStore directly, because login() fills in the port of the running service.
    EXPECT_FALSE(LoginStore(owner, kStore1.toString(), closed, QStringLiteral("密碼1"), failText));
    EXPECT_EQ(failText, QStringLiteral("連線失敗"));
    EXPECT_LT(steps(), 10);
    EXPECT_TRUE(owner.log.last().endsWith(QStringLiteral(", (%1)").arg(Winsock::sckConnectionRefused)));

    // A password that cannot be framed is never sent.
    owner.closeStoreSocket();
    // Comparing the number of connections shows that the bad password is caught before the client
    // even connects. The step below gives the service the chance to notice one.
    const int before = service.connections(kStore1);
    EXPECT_FALSE(login(kStore1, QStringLiteral("a\x03")));
    EXPECT_EQ(failText, QStringLiteral("連線失敗"));
    service.step();
    EXPECT_EQ(service.connections(kStore1), before);
}

TEST_F(ProtocolTest, NothingOfOneStoresPartialPacketReachesTheNextStore)
{
    // Store 1 answers the fetch with half a reply and nothing more; the wait ends, the window
    // closes the connection and logs in to store 2.
    StoreService::Answer half;
    // A whole header and body but no terminator, so the client must go on holding it as an
    // unfinished packet.
    half.raw = ansi::encode(QStringLiteral("VK35FTPGET00000000半個"));
    service.store(kStore1).answers = {half};
    ASSERT_TRUE(login(kStore1));
    EXPECT_FALSE(FTPGet(QStringLiteral("VK35"), QStringLiteral("FTPGET ,,Kavlin.txt"), owner.socket, 0.01,
                        QStringLiteral("00")));
    EXPECT_EQ(owner.partialPacket, QStringLiteral("VK35FTPGET00000000半個"));
    owner.closeStoreSocket();
    // Closing is what empties the buffer. Otherwise the login reply of store 2 would be appended
    // to this text, and the command read from the front would be FTPGET and not TCPCNT.
    EXPECT_EQ(owner.partialPacket, QString());

    ASSERT_TRUE(login(kStore2)) << failText.toStdString();
    EXPECT_EQ(gStoreClient.replyCommand, QStringLiteral("TCPCNT"));
    EXPECT_EQ(gStoreClient.replyBody, QStringLiteral("JET"));
    EXPECT_EQ(boxes(), QStringList());
}
