// The store command protocol: login, the two requests, and the socket's events.
#include "stores/basSOCKET.h"

#include "foundation/basBase.h"
#include "platform/SystemServices.h"
#include "platform/Winsock.h"

#include <algorithm>
#include <cmath>

namespace zel {

namespace {

const QString kETX = QString(QChar(3));

QString terminator()
{
    return gStoreClient.terminator.isEmpty() ? kETX : gStoreClient.terminator;
}

// The reply fields as they are before any reply of a connection.
void clearReply()
{
    gStoreClient.replied = false;
    gStoreClient.replyCommand.clear();
    gStoreClient.replyStatus.clear();
    gStoreClient.replyNumber = 0;
    gStoreClient.replyBody.clear();
}

// The steps of a request's wait: minutes x 600, to the nearest whole number, halves to the even
// one.
long requestSteps(double waitMinutes)
{
    const double steps = waitMinutes * 10.0 * 60.0;
    if (!std::isfinite(steps))
        return 0;
    return long(std::nearbyint(std::clamp(steps, -2.0e9, 2.0e9)));
}

// One request on the logged-in connection: APID + command + status + body + terminator, then the
// wait for its reply.
bool request(const QString& command, const QString& APID, const QString& body, Winsock& socket,
             double waitMinutes, const QString& status)
{
    StoreClientState& st = gStoreClient;
    st.replied = false;
    st.replyStatus.clear();
    // A connection that has ended, or whose last request never had its reply, takes no further
    // request: that late reply would be taken for this one's.
    if (st.ended || st.outOfStep)
        return false;
    const long limit = requestSteps(waitMinutes);
    if (limit <= 0)
        return false;
    const QString packet = APID + command + status + body;
    if (packet.contains(terminator()))
        return false;
    socket.SendData(packet + terminator());
    long counter = 0;
    sys().processEvents();
    for (;;) {
        if (st.replied || st.ended)
            break;
        if (counter == limit)
            break;
        WaitSec(0.1f);
        ++counter;
        sys().processEvents();
    }
    if (!st.replied) {
        st.outOfStep = true;
        return false;
    }
    // The store announcing that it has closed answers no request.
    if (st.replyCommand.toUpper() == QLatin1String("TCPCLS"))
        return false;
    return st.replyStatus == QLatin1String("00");
}

} // namespace

void StoreSocketOwner::closeStoreSocket()
{
    storeSocket().Close();
    partialPacket.clear();
    gStoreClient.password.clear();
}

bool LoginStore(StoreSocketOwner& owner, const QString& host, int port, const QString& password,
                QString& failText)
{
    StoreClientState& st = gStoreClient;
    failText.clear();
    Winsock& socket = owner.storeSocket();
    socket.setRemoteHost(host);
    socket.setRemotePort(port);
    owner.showLamps(true, false, false);
    owner.setModeText(QStringLiteral("Login.."));

    // A new connection starts with nothing of the last one.
    clearReply();
    owner.partialPacket.clear();
    st.ended = false;
    st.outOfStep = false;
    const bool framed = !password.contains(terminator()) && !owner.storeApid().contains(terminator());
    if (framed) {
        st.password = password;
        socket.Connect();
        long counter = 0;
        while (st.replyStatus.isEmpty()) {
            WaitSec(0.1f);
            ++counter;
            if (counter >= st.loginWait || st.ended)
                break;
            sys().processEvents();
        }
    }
    st.password.clear();
    if (owner.goLampLit())
        return true;
    failText = st.replyBody.isEmpty() ? QStringLiteral("連線失敗") : st.replyBody;
    return false;
}

bool FTPGet(const QString& APID, const QString& body, Winsock& socket, double waitMinutes,
            const QString& status)
{
    try {
        return request(QStringLiteral("FTPGET"), APID, body, socket, waitMinutes, status);
    } catch (...) {
        ErrorReport(QStringLiteral("FTPGet"));
        return false;
    }
}

bool UPDDAT(const QString& APID, const QString& body, Winsock& socket, double waitMinutes,
            const QString& status)
{
    try {
        return request(QStringLiteral("UPDDAT"), APID, body, socket, waitMinutes, status);
    } catch (...) {
        ErrorReport(QStringLiteral("UPDDAT"));
        return false;
    }
}

void StoreSocket_Connect(StoreSocketOwner& owner)
{
    try {
        owner.partialPacket.clear();
        owner.storeSocket().SendData(owner.storeApid() + QStringLiteral("TCPCNT") + QStringLiteral("00") +
                                     gStoreClient.password + terminator());
        gStoreClient.password.clear();
    } catch (...) {
        gStoreClient.password.clear();
        ErrorReport(QStringLiteral("Winsock1_Connect"));
    }
}

void StoreSocket_DataArrival(StoreSocketOwner& owner, long /*bytesTotal*/)
{
    try {
        StoreClientState& st = gStoreClient;
        const QString text = owner.storeSocket().GetData();
        const qsizetype end = text.indexOf(terminator());
        if (end < 0) {
            owner.partialPacket += text;
            return;
        }
        // What follows the first terminator of this arrival is dropped.
        const QString packet = owner.partialPacket + text.left(end);
        owner.partialPacket.clear();
        st.replyCommand = packet.mid(4, 6);
        st.replyStatus = packet.mid(10, 2);
        bool numeric = false;
        const qint32 number = packet.mid(12, 6).trimmed().toInt(&numeric);
        st.replyNumber = numeric ? number : 0;
        st.replyBody = packet.mid(18);
        st.replied = true;
        owner.clearStatus();

        if (st.replyStatus != QLatin1String("00")) {
            const QString shown = st.replyBody.trimmed().isEmpty() ? QStringLiteral("無資料") : st.replyBody;
            sys().messageBox(shown, vbOKOnly, MsgIcon::Information, gAppTitle);
            return;
        }
        const QString command = st.replyCommand.toUpper();
        if (command == QLatin1String("TCPCNT")) {
            owner.showLamps(false, true, false);
            owner.setModeText(QStringLiteral("Connected.  "));
        } else if (command == QLatin1String("TCPCLS")) {
            // The store has shut its service down: nothing more goes over this connection.
            st.ended = true;
            sys().messageBox(QStringLiteral("遠端TCP通訊服務程式已關閉"), vbOKOnly, MsgIcon::Exclamation,
                             gAppTitle);
        } else {
            owner.setModeText(QStringLiteral("DataRCV"));
        }
    } catch (...) {
        ErrorReport(QStringLiteral("Winsock1_DataArrival"));
    }
}

void StoreSocket_Error(StoreSocketOwner& owner, int number, const QString& description)
{
    try {
        // Every error of the control ends its connection; what had come without its terminator
        // belongs to no reply.
        gStoreClient.ended = true;
        owner.partialPacket.clear();
        owner.socketLog(QStringLiteral("WinsockERROR: ") + description + QStringLiteral(", (") +
                        QString::number(number) + QLatin1Char(')'));
    } catch (...) {
        ErrorReport(QStringLiteral("Winsock1_Error"));
    }
}

} // namespace zel
