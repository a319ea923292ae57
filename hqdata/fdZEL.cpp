#include "hqdata/fdZEL.h"

#include "foundation/Globals.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "platform/Error.h"

#include <algorithm>
#include <limits>

namespace zel {

namespace {

Connection& mainConnection()
{
    if (!gCnn)
        throw Error(QStringLiteral("Object variable or With block variable not set"), 91);
    return *gCnn;
}

// The database name goes into a connection string: only a plain name may, or none at all.
QString checkedDatabaseName(const QString& name)
{
    if (name.isEmpty())
        return name;
    return checkedSqlName(name, QStringLiteral("store database name"), QStringLiteral("-"));
}

} // namespace

namespace {

// The connection string of the store's database (its CompNo from the store table, or dbName when
// given), as ConnetStoreDB builds it: false with ErrMsg set when the store or the store system is
// not there. Throws on other failures.
bool storeConnectionString(const QString& StoreID, QString& ErrMsg, const QString& DBName, QString& connStr)
{
    QString dbName = DBName;
    if (dbName.isEmpty()) {
        gSQL = QStringLiteral("Select CompNo From Store ") + QStringLiteral(" Where StoreID = ") + QuotStr(StoreID);
        RecordsetPtr rs = mainConnection().OpenRecordset(gSQL);
        if (rs->EOF_()) {
            WriteLog(gSQL);
            ErrMsg = QStringLiteral("該分店未建檔");
            return false;
        }
        dbName = valueText(rs->value(QStringLiteral("CompNo")));
    }
    // A store without a database of its own (an empty CompNo) has nothing to connect to: the
    // template would otherwise name a database without a name.
    if (dbName.trimmed().isEmpty()) {
        ErrMsg = QStringLiteral("連接") + StoreID + QStringLiteral("資料庫失敗");
        return false;
    }
    return StoreConnectString(dbName, connStr, ErrMsg);
}

} // namespace

bool ConnetStoreDB(const QString& StoreID, QString& ErrMsg, const QString& DBName)
{
    try {
        gSQL.clear();
        if (gStoreCnn && gStoreCnn->isOpen())
            gStoreCnn->Close();
        QString connStr;
        if (!storeConnectionString(StoreID, ErrMsg, DBName, connStr))
            return false;
        if (!ConnectADO(connStr, gStoreCnn)) {
            ErrMsg = QStringLiteral("連接") + StoreID + QStringLiteral("資料庫失敗");
            return false;
        }
        ErrMsg.clear();
        return true;
    } catch (...) {
        ErrorLog(QStringLiteral("fdZEL_ConnetStoreDB"));
        return false;
    }
}

bool StoreConnectString(const QString& dbName, QString& connStr, QString& ErrMsg)
{
    const QString name = checkedDatabaseName(dbName);
    if (!ReadINI(gIniFile, QStringLiteral("PARAM"), QStringLiteral("TestMode")).isEmpty()) {
        connStr = gConnStr;
        connStr.replace(QStringLiteral("=ZEL"), QStringLiteral("=") + name, Qt::CaseSensitive);
        return true;
    }
    gSQL = QStringLiteral("select adocntstr , dbpwd from qz_apsys where apid = 'VK' or apid like 'AP%' ");
    RecordsetPtr rs = mainConnection().OpenRecordset(gSQL);
    if (rs->EOF_()) {
        WriteLog(gSQL);
        ErrMsg = QStringLiteral("未定義分店系統別");
        return false;
    }
    connStr = valueText(rs->value(QStringLiteral("adocntstr")));
    if (!connStr.endsWith(QLatin1Char(';')))
        connStr += QLatin1Char(';');
    connStr += QStringLiteral("PWD=") + Encrypt(valueText(rs->value(QStringLiteral("dbpwd"))), CipherKey());
    connStr.replace(QStringLiteral("[DBNAME]"), name, Qt::CaseSensitive);
    return true;
}


StoreConnections::StoreConnections(int capacity) : m_capacity(std::max(1, capacity)) {}

int StoreConnections::configuredCapacity()
{
    bool ok = false;
    const int n = gIniFile.isEmpty()
                      ? 0
                      : ReadINI(gIniFile, QStringLiteral("PARAM"), QStringLiteral("StoreConnections")).trimmed().toInt(&ok);
    return ok && n > 0 ? n : 32;
}

StoreConnections::~StoreConnections()
{
    closeAllBut(gStoreCnn);
}

void StoreConnections::setUpcoming(const QStringList& storeIDs, int position)
{
    m_upcoming = storeIDs;
    m_position = position;
}

void StoreConnections::closeAllBut(const ConnectionPtr& keep)
{
    for (Kept& k : m_kept)
        if (k.cnn && k.cnn != keep)
            runStep(OnError::Ignore, QString(), [&] { k.cnn->Close(); });
    m_kept.clear();
}

// The kept connection whose store comes back last (or never) in the files still to come.
int StoreConnections::leastNeeded() const
{
    int pick = -1;
    qsizetype pickNext = -1;
    for (int i = 0; i < m_kept.size(); ++i) {
        if (m_kept[i].cnn == gStoreCnn)
            continue;
        qsizetype next = m_upcoming.indexOf(m_kept[i].storeID, m_position);
        if (next < 0)
            next = std::numeric_limits<qsizetype>::max();
        if (pick < 0 || next > pickNext) {
            pick = i;
            pickNext = next;
        }
    }
    return pick;
}

bool StoreConnections::connect(const QString& StoreID, QString& ErrMsg, bool* opened)
{
    if (opened)
        *opened = false;
    try {
        gSQL.clear();
        // gStoreCnn leaves the previous store in every case: a failure below leaves it unusable.
        gStoreCnn = std::make_shared<Connection>();
        QString connStr;
        if (!storeConnectionString(StoreID, ErrMsg, QString(), connStr))
            return false;
        for (int i = 0; i < m_kept.size(); ++i) {
            if (m_kept[i].connStr != connStr)
                continue;
            const ConnectionPtr cnn = m_kept[i].cnn;
            if (cnn->isOpen() && !cnn->connectionLost()) {
                gStoreCnn = cnn;
                ErrMsg.clear();
                return true;
            }
            // Found broken (the server restarted, say): opened again below.
            WriteLog(QStringLiteral("分店資料庫連線中斷, 重新連線: ") + StoreID);
            runStep(OnError::Ignore, QString(), [&] { cnn->Close(); });
            m_kept.removeAt(i);
            break;
        }
        while (m_kept.size() >= m_capacity) {
            const int i = leastNeeded();
            if (i < 0)
                break;
            runStep(OnError::Ignore, QString(), [&] { m_kept[i].cnn->Close(); });
            m_kept.removeAt(i);
        }
        ConnectionPtr cnn;
        if (!ConnectADO(connStr, cnn)) {
            ErrMsg = QStringLiteral("連接") + StoreID + QStringLiteral("資料庫失敗");
            return false;
        }
        m_kept.append({StoreID, connStr, cnn});
        gStoreCnn = cnn;
        if (opened)
            *opened = true;
        ErrMsg.clear();
        return true;
    } catch (...) {
        ErrorLog(QStringLiteral("fdZEL_ConnetStoreDB"));
        return false;
    }
}

} // namespace zel
