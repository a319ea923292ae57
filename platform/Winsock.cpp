/*
 * Turns the signals of one QTcpSocket into a queue of control events and emits them one by one.
 * Socket handlers add entries to m_events, and deliver() empties it, moving the bytes of data
 * entries into m_arrived, from which GetData() decodes them. The state changes as soon as the
 * socket reports something, even if the matching event has to wait behind a running handler.
 * Connect(), Close() and the destructor go through drop(), which clears the queue, the untaken
 * bytes and the decoder.
 */
#include "platform/Winsock.h"

#include "platform/Error.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>

namespace zel {

Winsock::Winsock(QObject* parent) : QObject(parent) {}

Winsock::~Winsock()
{
    drop();
}

void Winsock::drop()
{
    m_events.clear();
    m_arrived.clear();
    m_decoder.reset();
    if (m_socket) {
        // No signal of the old connection reaches this control any more.
        QTcpSocket* s = m_socket.release();
        // The socket may be the very object whose signal is being handled further up the stack. It
        // is disconnected first, so abort() cannot report back here, and freed later by the event
        // loop.
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
}

void Winsock::Connect()
{
    drop();
    m_socket = std::make_unique<QTcpSocket>();
    QTcpSocket* s = m_socket.get();
    connect(s, &QTcpSocket::connected, this, &Winsock::onConnected);
    connect(s, &QTcpSocket::readyRead, this, &Winsock::onReadyRead);
    connect(s, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) { onError(int(e)); });
    // Set before connectToHost() so that a result reported during that call is not overwritten.
    m_state = sckConnecting;
    s->connectToHost(m_host, quint16(m_port));
}

void Winsock::SendData(const QString& data)
{
    if (!m_socket || m_state != sckConnected || m_socket->state() != QAbstractSocket::ConnectedState)
        throw zel::Error(
            QStringLiteral("Wrong protocol or connection state for the requested transaction or request"),
            sckBadState);
    const QByteArray bytes = ansi::encode(data);
    if (m_socket->write(bytes) != bytes.size())
        throw zel::Error(m_socket->errorString(), sckBadState);
    m_socket->flush();
}

QString Winsock::GetData()
{
    const QByteArray bytes = m_arrived;
    m_arrived.clear();
    // A lead byte without its second byte stays in the decoder and joins the bytes of the next
    // call.
    return m_decoder.decode(bytes);
}

void Winsock::Close()
{
    drop();
    m_state = sckClosed;
}

void Winsock::queue(Event e)
{
    m_events.enqueue(std::move(e));
    deliver();
}

void Winsock::deliver()
{
    // A nested call, from a handler that runs an event loop, leaves its event to the outer loop.
    if (m_delivering)
        return;
    m_delivering = true;
    const QPointer<Winsock> self(this);
    while (self) {
        // The socket does not announce what came while its own announcement was being handled
        // (a box shown by a handler): that is taken here.
        pullArrived();
        if (m_events.isEmpty())
            break;
        Event e = m_events.dequeue();
        switch (e.kind) {
        case Event::Connect:
            emit Connected();
            break;
        case Event::Data:
            // Untaken bytes add up: 5 left over and 3 new ones announce 8, counted before
            // decoding.
            m_arrived += e.bytes;
            emit DataArrival(long(m_arrived.size()));
            break;
        case Event::Error:
            emit Error(e.number, e.description);
            break;
        }
    }
    // A handler may delete this object; self is then null and no member may be touched.
    if (self)
        m_delivering = false;
}

void Winsock::onConnected()
{
    m_state = sckConnected;
    queue({Event::Connect, {}, 0, {}});
}

void Winsock::pullArrived()
{
    if (m_socket && m_socket->bytesAvailable() > 0)
        m_events.enqueue({Event::Data, m_socket->readAll(), 0, {}});
}

void Winsock::onReadyRead()
{
    pullArrived();
    deliver();
}

void Winsock::onError(int socketError)
{
    if (!m_socket)
        return;
    int number = sckBadState;
    switch (QAbstractSocket::SocketError(socketError)) {
    case QAbstractSocket::ConnectionRefusedError:
        number = sckConnectionRefused;
        break;
    case QAbstractSocket::RemoteHostClosedError:
        number = sckConnectAborted;
        break;
    case QAbstractSocket::HostNotFoundError:
        number = sckHostNotFound;
        break;
    case QAbstractSocket::SocketAccessError:
        number = sckAccessDenied;
        break;
    case QAbstractSocket::SocketTimeoutError:
        number = sckTimedout;
        break;
    case QAbstractSocket::NetworkError:
        number = sckHostUnreachable;
        break;
    default:
        break;
    }
    // Data that came before the end is delivered before the error.
    pullArrived();
    m_state = sckError;
    queue({Event::Error, {}, number, m_socket->errorString()});
}

} // namespace zel
