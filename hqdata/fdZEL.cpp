#include "hqdata/fdZEL.h"

#include "foundation/Globals.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "platform/Error.h"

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

bool ConnetStoreDB(const QString& StoreID, QString& ErrMsg, const QString& DBName)
{
    try {
        gSQL.clear();
        if (gStoreCnn && gStoreCnn->isOpen())
            gStoreCnn->Close();

        QString dbName = DBName;
        if (dbName.isEmpty()) {
            gSQL = QStringLiteral("Select CompNo From Store ") + QStringLiteral(" Where StoreID = ") +
                   QuotStr(StoreID);
            RecordsetPtr rs = mainConnection().OpenRecordset(gSQL);
            if (rs->EOF_()) {
                WriteLog(gSQL);
                ErrMsg = QStringLiteral("該分店未建檔");
                return false;
            }
            dbName = valueText(rs->value(QStringLiteral("CompNo")));
        }
        // A store without a database of its own (an empty CompNo) has nothing to connect to:
        // the template would otherwise name a database without a name.
        if (dbName.trimmed().isEmpty()) {
            ErrMsg = QStringLiteral("連接") + StoreID + QStringLiteral("資料庫失敗");
            return false;
        }
        QString connStr;
        if (!StoreConnectString(dbName, connStr, ErrMsg))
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

} // namespace zel
