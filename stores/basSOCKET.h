#pragma once
// The store command protocol: the headquarters' client of the command service that runs at each
// store. For one store at a time the window that owns the socket logs in (LoginStore), asks the
// store to fetch a file from the headquarters FTP root (FTPGet) and, for a menu file, to load it
// (UPDDAT), then closes the connection.
//
// Packets are text in CP950, each ended by ETX (code 3). A request is APID (4) + command (6) +
// status "00" + body; a reply is APID (4) + command (6) + status (2, "00" = success) + number
// (6) + body. The waits count steps of 0.1 second through WaitSec, delivering window events
// between steps (the socket's events come only then).
//
// A connection is in step while every request sent on it has had its reply. A request whose
// wait ends without one leaves the connection out of step: its reply may still come and would
// answer the next request, so no further request is sent on that connection. The service
// password is held only while the connection is being opened and is never logged.
#include <QString>

namespace zel {

class Winsock;

// What the window that owns the socket gives the protocol: the socket, the APID of the packets,
// the connection indicator (three lamps and a mode label), its status panel and its log.
class StoreSocketOwner
{
public:
    virtual Winsock& storeSocket() = 0;
    virtual QString storeApid() const = 0;
    virtual void showLamps(bool wait, bool go, bool error) = 0;
    virtual bool goLampLit() const = 0;
    virtual void setModeText(const QString& text) = 0;
    virtual void clearStatus() = 0;
    // One line of the window's log, under the store "系統".
    virtual void socketLog(const QString& text) = 0;

    // Closes the socket; what had come of its connection without a terminator is forgotten.
    void closeStoreSocket();

    // Received text not yet ended by a terminator. Emptied whenever a connection opens or
    // closes.
    QString partialPacket;

protected:
    ~StoreSocketOwner() = default;
};

// The client state, one set for the program.
struct StoreClientState
{
    QString terminator;    // ETX, set when the send window initialises
    qint16 loginWait = 60; // steps of the login wait
    bool replied = false;  // a complete reply has been handled since the request was sent
    QString replyCommand;
    QString replyStatus; // empty while none has come
    qint32 replyNumber = 0;
    QString replyBody;      // kept after the store has closed (a refusal's reason)
    bool ended = false;     // the connection ended (a socket error, or the store's TCPCLS)
    bool outOfStep = false; // a request's wait ended without its reply
    QString password;       // the password of the login under way
};
inline StoreClientState gStoreClient;

// Connects to the store's service and waits for the login reply (at most loginWait steps, less
// when the connection ends). True once the service has accepted the password; else failText is
// the refusing reply's body, or "連線失敗". The caller closes the socket afterwards in every case.
bool LoginStore(StoreSocketOwner& owner, const QString& host, int port, const QString& password,
                QString& failText);
// Sends APID + "FTPGET" + status + body and waits for the reply, at most waitMinutes x 600
// steps (rounded, halves to even), less when the connection ends. True exactly when the reply's
// status is "00" and it is no TCPCLS notice. Nothing is sent, and the result is False, when the
// wait comes to 0 steps or fewer, when the packet would hold a terminator, or on a connection
// that has ended or is out of step. Errors are reported under "FTPGet" and give False.
bool FTPGet(const QString& APID, const QString& body, Winsock& socket, double waitMinutes,
            const QString& status);
// The same exchange with the command "UPDDAT"; errors under "UPDDAT".
bool UPDDAT(const QString& APID, const QString& body, Winsock& socket, double waitMinutes,
            const QString& status);

// The socket's events, handled for the owner.
// Connect: sends the login packet APID + "TCPCNT" + "00" + password + terminator.
void StoreSocket_Connect(StoreSocketOwner& owner);
// DataArrival: joins the pieces up to the first terminator into a reply and handles it.
void StoreSocket_DataArrival(StoreSocketOwner& owner, long bytesTotal);
// Error: the log line "WinsockERROR: " + description + ", (" + number + ")"; the connection has
// ended, which ends a running wait.
void StoreSocket_Error(StoreSocketOwner& owner, int number, const QString& description);

} // namespace zel
