// The Winsock control over a real TCP server on 127.0.0.1: its events, CP950 both ways with a
// character split between two arrivals, the end of a connection as an error, and events that
// come while a handler runs delivered after it, in order.
#include "platform/AnsiCodec.h"
#include "platform/Error.h"
#include "platform/Winsock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace zel;

namespace {

class WinsockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        QObject::connect(&server, &QTcpServer::newConnection,
                         [this] { peer.reset(server.nextPendingConnection()); });
        sock.setRemoteHost(QStringLiteral("127.0.0.1"));
        sock.setRemotePort(server.serverPort());
        QObject::connect(&sock, &Winsock::Connected, [this] { events << QStringLiteral("connect"); });
        QObject::connect(&sock, &Winsock::DataArrival, [this](long) {
            const QString text = sock.GetData();
            events << QStringLiteral("data:") + text;
            if (onData)
                onData(text);
        });
        QObject::connect(&sock, &Winsock::Error,
                         [this](int n, const QString&) { events << QStringLiteral("error:%1").arg(n); });
    }
    // Runs the event loop until the condition holds (a hang guard, not a timing of the test).
    bool until(const std::function<bool()>& done)
    {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }
    void send(const QByteArray& bytes)
    {
        peer->write(bytes);
        peer->flush();
    }

    QTcpServer server;
    std::unique_ptr<QTcpSocket> peer;
    Winsock sock;
    QStringList events;
    std::function<void(const QString&)> onData;
};

} // namespace

TEST_F(WinsockTest, TextGoesBothWaysInCp950AndASplitCharacterComesOutWhole)
{
    sock.Connect();
    ASSERT_TRUE(until([&] { return events.contains(QStringLiteral("connect")) && peer; }));
    EXPECT_EQ(sock.State(), Winsock::sckConnected);
    sock.SendData(QStringLiteral("VK35TCPCNT00密碼\x03"));
    ASSERT_TRUE(until([&] { return peer->bytesAvailable() >= 17; }));
    EXPECT_EQ(peer->readAll(), QByteArray("VK35TCPCNT00") + ansi::encode(QStringLiteral("密碼")) + "\x03");

    const QByteArray reply = ansi::encode(QStringLiteral("分店"));
    send(reply.left(1));
    ASSERT_TRUE(until([&] { return events.size() >= 2; }));
    send(reply.mid(1));
    ASSERT_TRUE(until([&] { return events.join(QString()).contains(QStringLiteral("店")); }));
    EXPECT_EQ(events.join(QString()), QStringLiteral("connectdata:data:分店"));
}

TEST_F(WinsockTest, TheEndOfAConnectionIsAnErrorAfterWhatCameBeforeIt)
{
    // Refused: nobody listens on the port any more.
    const quint16 port = server.serverPort();
    server.close();
    sock.setRemotePort(port);
    sock.Connect();
    ASSERT_TRUE(until([&] { return !events.isEmpty(); }));
    EXPECT_EQ(events, QStringList{QStringLiteral("error:%1").arg(Winsock::sckConnectionRefused)});
    EXPECT_THROW(sock.SendData(QStringLiteral("x")), Error);

    // Closed by the other side right after a last reply: the reply first, then the error.
    events.clear();
    ASSERT_TRUE(server.listen(QHostAddress(QStringLiteral("127.0.0.1")), port));
    sock.Connect();
    ASSERT_TRUE(until([&] { return peer && events.contains(QStringLiteral("connect")); }));
    send("bye");
    peer->disconnectFromHost();
    ASSERT_TRUE(until([&] { return events.size() >= 3; }));
    EXPECT_EQ(events, (QStringList{QStringLiteral("connect"), QStringLiteral("data:bye"),
                                   QStringLiteral("error:%1").arg(Winsock::sckConnectAborted)}));
}

TEST_F(WinsockTest, WhatComesDuringAHandlerIsDeliveredAfterItInOrder)
{
    sock.Connect();
    ASSERT_TRUE(until([&] { return peer && events.contains(QStringLiteral("connect")); }));
    // The first arrival's handler runs the event loop (as a message box does) while more data
    // and the end of the connection come: none of them enters the handler meanwhile.
    int depth = 0;
    int deepest = 0;
    onData = [&](const QString& text) {
        ++depth;
        deepest = std::max(deepest, depth);
        if (text == QLatin1String("one")) {
            send("two");
            peer->disconnectFromHost();
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < 300)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        --depth;
    };
    send("one");
    ASSERT_TRUE(until([&] { return events.size() >= 4; }));
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(events,
              (QStringList{QStringLiteral("connect"), QStringLiteral("data:one"), QStringLiteral("data:two"),
                           QStringLiteral("error:%1").arg(Winsock::sckConnectAborted)}));
}

TEST_F(WinsockTest, CloseDropsWhatHadComeAndNothingOfTheConnectionFollows)
{
    sock.Connect();
    ASSERT_TRUE(until([&] { return peer && events.contains(QStringLiteral("connect")); }));
    onData = [&](const QString&) { sock.Close(); };
    // A lead byte held back by the decoder does not reach the next connection.
    send(ansi::encode(QStringLiteral("分")).left(1));
    ASSERT_TRUE(until([&] { return events.size() >= 2; }));
    peer->disconnectFromHost();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(events, (QStringList{QStringLiteral("connect"), QStringLiteral("data:")}));
    EXPECT_EQ(sock.State(), Winsock::sckClosed);

    onData = nullptr;
    events.clear();
    sock.Connect();
    ASSERT_TRUE(until([&] { return peer && events.contains(QStringLiteral("connect")); }));
    send("AB");
    ASSERT_TRUE(until([&] { return events.size() >= 2; }));
    EXPECT_EQ(events.value(1), QStringLiteral("data:AB"));
}
