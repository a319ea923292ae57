#pragma once
// A scripted store command service: the TCP service that runs at every store and that the
// headquarters' send window talks to, played by one object for several stores at once, each on
// an address of its own (127.0.0.1, 127.0.0.2, ...) at one port.
//
// It reads requests in the request layout (APID, command, "00", body, ETX) and checks each byte
// by byte: a packet that breaks the layout is answered with status "98" and noted under
// problems(). Every packet is kept as it came, so a caller can compare the exact bytes. Replies
// go out in the reply layout (APID, command, status, six digits, body, ETX), in CP950.
//
// How a store answers is its script: the login is accepted when the body is the store's
// password (status "00", body the database kind), refused otherwise (status "01" and the
// reason); every further request takes the next of the store's answers, or the default one
// (FTPGET: "00" and the file name, after fetching the file from the FTP root when one is set;
// UPDDAT: "00" and "UPDOK"). An answer can come late (delay), in pieces (split at any bytes,
// one piece per step), with more bytes in the same write (a second reply), as TCPCLS, not at all
// (silence), or as the connection closed.
//
// Time is counted in steps of 0.1 second that the owner drives with step(): a test drives it
// from the pauses of the program under test, so that nothing depends on the clock; the small
// tool under tools/ drives it with a timer.
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace zel::tools {

class StoreService : public QObject
{
    Q_OBJECT
public:
    struct Answer
    {
        enum Kind {
            Reply,   // the reply packet
            Silence, // nothing, ever
            Close,   // the connection closed without a reply
        };
        Kind kind = Reply;
        QString command; // the reply's command; empty: the request's
        QString status = QStringLiteral("00");
        QString body;            // null: the request's default body
        int delay = 0;           // steps after the request has come
        QList<int> splitAt;      // byte offsets at which the reply is cut; one piece per step
        QByteArray after;        // bytes written together with the reply's last piece
        QByteArray raw;          // written in place of the reply packet when set
        bool closeAfter = false; // the connection closed once the reply is out

        static Answer reply(const QString& status, const QString& body, int delay = 0)
        {
            Answer a;
            a.status = status;
            a.body = body;
            a.delay = delay;
            return a;
        }
        static Answer silence()
        {
            Answer a;
            a.kind = Silence;
            return a;
        }
        static Answer closing(int delay = 0)
        {
            Answer a;
            a.kind = Close;
            a.delay = delay;
            return a;
        }
        // The notice of a service that shuts down: TCPCLS, status "00", then the connection closed.
        static Answer tcpcls(int delay = 0)
        {
            Answer a;
            a.command = QStringLiteral("TCPCLS");
            a.body = QString(QLatin1String(""));
            a.delay = delay;
            a.closeAfter = true;
            return a;
        }
    };

    struct Store
    {
        QString password;
        QString dbKind = QStringLiteral("JET");
        QString refusal = QStringLiteral("密碼錯誤");
        std::optional<Answer> login; // replaces the login's answer (the password is still checked)
        QList<Answer> answers;       // the requests after the login, in order
    };

    explicit StoreService(QObject* parent = nullptr);
    ~StoreService() override;

    // Listens on every address at one port: the given one, or (0) a free port that all the
    // addresses have free. False with *error set when that cannot be had.
    bool listen(const QList<QHostAddress>& hosts, quint16 port = 0, QString* error = nullptr);
    quint16 port() const { return m_port; }

    // The script of the store at that address (a store without one accepts the empty password).
    void setStore(const QHostAddress& host, const Store& store);
    Store& store(const QHostAddress& host);
    // The folder the stores fetch FTPGET's files from; unset, FTPGET fetches nothing.
    void setFtpRoot(const QString& folder) { m_ftpRoot = folder; }

    // One step of 0.1 second: the connections and requests that have come are taken, and what
    // is due by now is written.
    void step();
    long steps() const { return m_step; }

    // Every packet the store received, terminator included, in arrival order over all its
    // connections; the same decoded from CP950.
    QList<QByteArray> received(const QHostAddress& host) const;
    QStringList receivedText(const QHostAddress& host) const;
    // The files the store fetched (name and bytes as they were at the fetch), in order.
    QList<QPair<QString, QByteArray>> fetched(const QHostAddress& host) const;
    // The connections the store accepted.
    int connections(const QHostAddress& host) const;
    // Packets that broke the request layout, described.
    QStringList problems() const { return m_problems; }
    // Whether a connection of the store is still open.
    bool connected(const QHostAddress& host) const;

    // The reply packet: APID + command + status + six digits + body + ETX, in CP950.
    static QByteArray replyPacket(const QString& apid, const QString& command, const QString& status,
                                  const QString& body, int number = 0);

signals:
    // A line for a person watching the service (the password of a login left out).
    void note(const QString& line);

private:
    struct Connection;
    struct Pending
    {
        long due;
        QByteArray bytes;
        bool close;
    };
    void accept(QTcpServer* server);
    void read(Connection& c);
    void handle(Connection& c, const QByteArray& packet);
    void writeDue(Connection& c);
    QString storeKey(const QHostAddress& host) const;

    quint16 m_port = 0;
    long m_step = 0;
    QString m_ftpRoot;
    QList<QTcpServer*> m_servers;
    std::vector<std::unique_ptr<Connection>> m_connections;
    QMap<QString, Store> m_stores;
    QMap<QString, QList<QByteArray>> m_received;
    QMap<QString, QList<QPair<QString, QByteArray>>> m_fetched;
    QMap<QString, int> m_accepted;
    QStringList m_problems;
};

} // namespace zel::tools
