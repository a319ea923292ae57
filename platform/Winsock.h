#pragma once
// The TCP client of the Winsock control: one connection at a time to RemoteHost:RemotePort, text
// sent and received in the ANSI code page (CP950), and the control's events Connect (the
// connection is open), DataArrival (text has come) and Error (the connection has ended: refused,
// reset, closed by the other side, host unreachable).
//
// Text that arrives is decoded by one decoder per connection, so a double-byte character whose
// two bytes come in two reads comes out whole; the decoder starts afresh with every connection.
// The events are delivered one at a time and in the order they happened: an event that happens
// while a handler of this control runs (a handler that shows a message box runs the window
// system meanwhile) is delivered once that handler has returned.
#include "platform/AnsiCodec.h"

#include <QByteArray>
#include <QObject>
#include <QQueue>
#include <QString>
#include <memory>

class QTcpSocket;

namespace zel {

class Winsock : public QObject
{
    Q_OBJECT
public:
    // The control's states.
    enum StateConstants {
        sckClosed = 0,
        sckOpen = 1,
        sckListening = 2,
        sckConnectionPending = 3,
        sckResolvingHost = 4,
        sckHostResolved = 5,
        sckConnecting = 6,
        sckConnected = 7,
        sckClosing = 8,
        sckError = 9
    };
    // The error numbers of the control that this stand-in raises.
    enum ErrorConstants {
        sckConnectAborted = 10053,
        sckConnectionReset = 10054,
        sckNetworkUnreachable = 10051,
        sckHostUnreachable = 10065,
        sckTimedout = 10060,
        sckConnectionRefused = 10061,
        sckAccessDenied = 10013,
        sckHostNotFound = 11001,
        sckBadState = 40006,
        sckInvalidOp = 40020
    };

    explicit Winsock(QObject* parent = nullptr);
    ~Winsock() override;

    QString RemoteHost() const { return m_host; }
    void setRemoteHost(const QString& host) { m_host = host; }
    int RemotePort() const { return m_port; }
    void setRemotePort(int port) { m_port = port; }
    int State() const { return m_state; }

    // Opens a connection to RemoteHost:RemotePort (a connection still open is closed first);
    // the Connect event follows once it is open, or the Error event.
    void Connect();
    // Sends the text in CP950 at once. Throws zel::Error sckBadState when no connection is open.
    void SendData(const QString& data);
    // The text that has arrived and not been taken yet, up to the DataArrival event being
    // handled; empty when there is none.
    QString GetData();
    // Closes the connection; what it had received and not delivered is dropped, and no event of
    // it follows.
    void Close();

signals:
    void Connected();
    void DataArrival(long bytesTotal);
    void Error(int Number, const QString& Description);

private:
    struct Event
    {
        enum Kind { Connect, Data, Error } kind;
        QByteArray bytes;
        int number = 0;
        QString description;
    };
    void queue(Event e);
    void deliver();
    void pullArrived();
    void onReadyRead();
    void onConnected();
    void onError(int socketError);
    void drop();

    QString m_host;
    int m_port = 0;
    int m_state = sckClosed;
    std::unique_ptr<QTcpSocket> m_socket;
    ansi::StreamDecoder m_decoder;
    QQueue<Event> m_events;
    QByteArray m_arrived; // bytes of delivered DataArrival events not taken by GetData
    bool m_delivering = false;
};

} // namespace zel
