/*
 * Plays the command service of several stores, with the address a client connected to choosing the
 * store. Bytes are gathered per connection, cut into packets at ETX and answered from the store's
 * script; answers wait in a queue until the step counter reaches their due step. Scripts, received
 * packets and fetched files are kept per store, while login state and the position in the script
 * belong to the connection. Call listen() first, then step() repeatedly, since delayed answers
 * move only with the counter.
 */
#include "tools/lib/StoreService.h"

#include "platform/AnsiCodec.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>

namespace zel::tools {

namespace {

constexpr char kETX = '\x03';

bool isRequestCommand(const QByteArray& c)
{
    return c == "TCPCNT" || c == "FTPGET" || c == "UPDDAT";
}

// The file named by an FTPGET body ("FTPGET ,,Kavlin.txt", "FTPGET ,, PC0101.txt"): its third
// comma field, blanks around it dropped.
QString requestedFile(const QString& body)
{
    // Takes everything from the third field on, so a name with a comma stays whole: "FTPGET
    // ,,a,b.txt" gives "a,b.txt". With fewer than two commas the result is empty, which
    // plainFileName refuses.
    return body.section(QLatin1Char(','), 2).trimmed();
}

// A name that stays inside the FTP root.
bool plainFileName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           name != QLatin1String(".") && name != QLatin1String("..");
}

} // namespace

// State of one accepted connection. The buffer holds the start of a packet whose ETX has not come
// yet, and answer is the index of the next scripted answer, so a client that reconnects must log
// in again and starts from the first answer. A dead connection is no longer read or written but
// stays in the list until step() removes it.
struct StoreService::Connection
{
    std::unique_ptr<QTcpSocket> socket;
    QString key;
    QByteArray buffer;
    QString apid = QStringLiteral("VK35");
    bool loggedIn = false;
    int answer = 0;
    QList<Pending> pending;
    bool dead = false;
};

StoreService::StoreService(QObject* parent) : QObject(parent) {}

StoreService::~StoreService()
{
    for (auto& c : m_connections)
        if (c->socket) {
            // The signals are cut first because abort() can emit disconnected, which would run a
            // handler on an object being torn down.
            c->socket->disconnect(this);
            c->socket->abort();
        }
}

bool StoreService::listen(const QList<QHostAddress>& hosts, quint16 port, QString* error)
{
    QString last;
    // With port 0 the system picks a port for the first address, and the others must then get the
    // same one. If one of them has it in use, all servers are dropped and a new port is tried, up
    // to 50 times; a fixed port gets one attempt.
    for (int attempt = 0; attempt < (port ? 1 : 50); ++attempt) {
        qDeleteAll(m_servers);
        m_servers.clear();
        quint16 chosen = port;
        bool ok = true;
        for (const QHostAddress& host : hosts) {
            auto* server = new QTcpServer(this);
            if (!server->listen(host, chosen)) {
                last = host.toString() + QLatin1Char(':') + QString::number(chosen) + QStringLiteral(": ") +
                       server->errorString();
                delete server;
                ok = false;
                break;
            }
            chosen = server->serverPort();
            connect(server, &QTcpServer::newConnection, this, [this, server] { accept(server); });
            m_servers.append(server);
        }
        if (ok) {
            m_port = chosen;
            return true;
        }
    }
    qDeleteAll(m_servers);
    m_servers.clear();
    if (error)
        *error = last;
    return false;
}

QString StoreService::storeKey(const QHostAddress& host) const
{
    return QHostAddress(host.toIPv4Address()).toString();
}

void StoreService::setStore(const QHostAddress& host, const Store& store)
{
    // Connections already open keep their login and their index, so they go on in the new answer
    // list at the old position.
    m_stores[storeKey(host)] = store;
}

StoreService::Store& StoreService::store(const QHostAddress& host)
{
    return m_stores[storeKey(host)];
}

QList<QByteArray> StoreService::received(const QHostAddress& host) const
{
    return m_received.value(storeKey(host));
}

QStringList StoreService::receivedText(const QHostAddress& host) const
{
    QStringList out;
    for (const QByteArray& b : received(host))
        out << ansi::decode(b);
    return out;
}

QList<QPair<QString, QByteArray>> StoreService::fetched(const QHostAddress& host) const
{
    return m_fetched.value(storeKey(host));
}

int StoreService::connections(const QHostAddress& host) const
{
    return m_accepted.value(storeKey(host));
}

bool StoreService::connected(const QHostAddress& host) const
{
    const QString key = storeKey(host);
    for (const auto& c : m_connections)
        if (!c->dead && c->key == key && c->socket->state() == QAbstractSocket::ConnectedState)
            return true;
    return false;
}

QByteArray StoreService::replyPacket(const QString& apid, const QString& command, const QString& status,
                                     const QString& body, int number)
{
    // For example VK35, TCPCNT, "00" and body JET with number 0 give VK35TCPCNT00000000JET and
    // then ETX.
    return ansi::encode(apid + command + status + QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0')) +
                        body) +
           QByteArray(1, kETX);
}

void StoreService::accept(QTcpServer* server)
{
    while (server->hasPendingConnections()) {
        auto c = std::make_unique<Connection>();
        c->socket.reset(server->nextPendingConnection());
        // The server is the parent of the sockets it hands out and would delete them too; the
        // unique_ptr must be the sole owner.
        c->socket->setParent(nullptr);
        // Each piece of a reply goes out at once, not held back until the last one is
        // acknowledged: a reply cut into pieces reaches the client piece by piece.
        c->socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        c->key = storeKey(c->socket->localAddress());
        ++m_accepted[c->key];
        // The handlers keep this pointer. It stays valid when the vector grows, because the
        // Connection itself lives on the heap.
        Connection* raw = c.get();
        connect(raw->socket.get(), &QTcpSocket::readyRead, this, [this, raw] { read(*raw); });
        connect(raw->socket.get(), &QTcpSocket::disconnected, this, [raw] { raw->dead = true; });
        emit note(raw->key + QStringLiteral(" connected"));
        m_connections.push_back(std::move(c));
        // Takes bytes that arrived before readyRead was connected, for which no signal may follow.
        read(*raw);
    }
}

void StoreService::read(Connection& c)
{
    if (c.dead)
        return;
    c.buffer += c.socket->readAll();
    // One read can bring several packets or only part of one; what follows the last ETX waits in
    // the buffer.
    for (qsizetype end = c.buffer.indexOf(kETX); end >= 0; end = c.buffer.indexOf(kETX)) {
        const QByteArray packet = c.buffer.left(end + 1);
        c.buffer.remove(0, end + 1);
        m_received[c.key].append(packet);
        handle(c, packet);
    }
    // Answers without delay are already due, so they go out here and not at the next step.
    writeDue(c);
}

void StoreService::handle(Connection& c, const QByteArray& packet)
{
    const Store& script = m_stores[c.key];
    // Without the ETX, bytes 0 to 3 are the APID, 4 to 9 the command, 10 and 11 the status, and
    // the rest is the body.
    const QByteArray bytes = packet.left(packet.size() - 1);
    const QByteArray command = bytes.mid(4, 6);
    bool decoded = false;
    const QString body = ansi::decode(bytes.mid(12), &decoded);
    QString problem;
    if (bytes.size() < 12)
        problem = QStringLiteral("short packet");
    else if (!isRequestCommand(command))
        problem = QStringLiteral("unknown command ") + QString::fromLatin1(command);
    else if (bytes.mid(10, 2) != "00")
        problem = QStringLiteral("status not 00");
    else if (!decoded)
        problem = QStringLiteral("body not CP950");
    // Runs only when no problem was found above, so at least 12 bytes are present.
    for (int i = 0; problem.isEmpty() && i < 12; ++i)
        if (uchar(bytes.at(i)) < 0x20 || uchar(bytes.at(i)) > 0x7E)
            problem = QStringLiteral("byte %1 of the fixed fields not printable").arg(i + 1);

    Answer answer;
    const QString cmd = QString::fromLatin1(command);
    if (!problem.isEmpty()) {
        m_problems << c.key + QStringLiteral(": ") + problem;
        answer = Answer::reply(QStringLiteral("98"), QStringLiteral("格式錯誤"));
    } else if (cmd == QLatin1String("TCPCNT")) {
        c.apid = QString::fromLatin1(bytes.left(4));
        const bool right = body == script.password;
        emit note(c.key + QStringLiteral(" <= ") + c.apid + cmd + QStringLiteral("00****") +
                  (right ? QString() : QStringLiteral(" (wrong password)")));
        if (script.login)
            answer = *script.login;
        // A wrong password overrides even a scripted login answer, of which only the delay is
        // kept.
        if (!right) {
            const int delay = answer.delay;
            answer = Answer::reply(QStringLiteral("01"), script.refusal, delay);
        } else if (!script.login) {
            answer = Answer::reply(QStringLiteral("00"), script.dbKind);
        }
        // Only a plain "00" reply to the right password opens the session; a scripted TCPCLS does
        // not, and a later failed login ends an open one.
        c.loggedIn = right && answer.kind == Answer::Reply && answer.status == QLatin1String("00") &&
                     answer.command.isEmpty();
    } else {
        emit note(c.key + QStringLiteral(" <= ") + ansi::decode(bytes));
        // A request before the login does not use up a scripted answer.
        if (!c.loggedIn) {
            answer = Answer::reply(QStringLiteral("97"), QStringLiteral("尚未登入"));
        } else if (c.answer < script.answers.size()) {
            answer = script.answers.at(c.answer++);
        } else if (cmd == QLatin1String("FTPGET")) {
            answer = Answer::reply(QStringLiteral("00"), QString());
        } else {
            answer = Answer::reply(QStringLiteral("00"), QStringLiteral("UPDOK"));
        }
        // Applies to scripted answers as well: a null body becomes the file name, and a "00" turns
        // into "01" when the file cannot be fetched.
        if (cmd == QLatin1String("FTPGET") && answer.kind == Answer::Reply && answer.command.isEmpty()) {
            const QString name = requestedFile(body);
            if (answer.body.isNull())
                answer.body = name;
            if (!m_ftpRoot.isEmpty() && answer.status == QLatin1String("00")) {
                QFile file(QDir(m_ftpRoot).filePath(name));
                if (plainFileName(name) && file.open(QIODevice::ReadOnly)) {
                    m_fetched[c.key].append({name, file.readAll()});
                } else {
                    answer.status = QStringLiteral("01");
                    answer.body = QStringLiteral("檔案不存在:") + name;
                }
            }
        }
    }

    const long due = m_step + answer.delay;
    switch (answer.kind) {
    case Answer::Silence:
        return;
    case Answer::Close:
        // The close is queued like a reply, so it keeps its delay and its place behind earlier
        // answers.
        c.pending.append({due, QByteArray(), true});
        return;
    case Answer::Reply:
        break;
    }
    const QByteArray reply =
        !answer.raw.isEmpty()
            ? answer.raw
            : replyPacket(c.apid, answer.command.isEmpty() ? cmd : answer.command, answer.status,
                          answer.body.isNull() ? QString(QLatin1String("")) : answer.body);
    emit note(c.key + QStringLiteral(" => ") + ansi::decode(reply.left(reply.size() - 1)));
    QList<int> cuts = answer.splitAt;
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    // With a 20-byte reply, cuts 12, 5, 5 and due step 12, bytes 0 to 4 go out at step 12, 5 to 11
    // at step 13 and the rest at step 14. Cuts at 0 or at or past the end are skipped, as they
    // would make empty pieces.
    int from = 0;
    long at = due;
    for (int cut : cuts) {
        if (cut <= from || cut >= reply.size())
            continue;
        c.pending.append({at++, reply.mid(from, cut - from), false});
        from = cut;
    }
    c.pending.append({at, reply.mid(from) + answer.after, answer.closeAfter});
}

void StoreService::writeDue(Connection& c)
{
    // Only the head of the queue is tested, so a reply due sooner still waits behind an earlier,
    // slower one and the order holds.
    while (!c.dead && !c.pending.isEmpty() && c.pending.first().due <= m_step) {
        const Pending p = c.pending.takeFirst();
        if (!p.bytes.isEmpty()) {
            c.socket->write(p.bytes);
            c.socket->flush();
        }
        if (p.close) {
            emit note(c.key + QStringLiteral(" closed"));
            c.socket->disconnectFromHost();
            // Set at once because disconnectFromHost() may still be sending written bytes; it also
            // ends the loop, so later queued answers are dropped.
            c.dead = true;
        }
    }
}

void StoreService::step()
{
    // A closing socket is kept until it is unconnected, since destroying it earlier could lose
    // bytes still being sent.
    m_connections.erase(std::remove_if(m_connections.begin(), m_connections.end(),
                                       [](const std::unique_ptr<Connection>& c) {
                                           return c->dead &&
                                                  c->socket->state() == QAbstractSocket::UnconnectedState;
                                       }),
                        m_connections.end());
    for (QTcpServer* server : m_servers) {
        // Polls without waiting, so the service also works when no event loop runs between steps.
        server->waitForNewConnection(0);
        accept(server);
    }
    for (auto& c : m_connections) {
        if (c->dead)
            continue;
        // The wait may emit readyRead and so run read() already; the call below then finds nothing
        // new and does no harm.
        if (c->socket->bytesAvailable() == 0)
            c->socket->waitForReadyRead(0);
        read(*c);
    }
    // The counter moves after reading, so an answer with delay 1 to a request read above goes out
    // at the end of this same call.
    ++m_step;
    for (size_t i = 0; i < m_connections.size(); ++i)
        writeDue(*m_connections[i]);
}

} // namespace zel::tools
