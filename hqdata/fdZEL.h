#pragma once
// The connection to one store's own database.
#include "platform/AdoConnection.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace zel {

// The one connection to a store database: each ConnetStoreDB call closes it and opens it on the
// store asked for; it stays open on the last store. After a failed opening it may hold an
// object that is not open: callers go by ConnetStoreDB's result.
inline ConnectionPtr gStoreCnn;

// Closes gStoreCnn and opens it on the store's database: DBName when given, else the CompNo of
// the store's STORE row. The connection string is, in test mode (PARAM/TestMode of the
// parameter file not empty), gConnStr with every "=ZEL" replaced by "=" + the database name;
// otherwise the ADOCntStr of the first QZ_APSYS row of the store system ('VK' or 'AP...') with
// ";" added when missing, "PWD=" + the deciphered DBPWD, and every "[DBNAME]" replaced.
// The database name must be a plain name (letters, digits, "_" and "-"); a store without one
// (an empty name, given or stored) gets "連接" + StoreID + "資料庫失敗" and nothing is opened.
// True with ErrMsg empty; false with ErrMsg "該分店未建檔", "未定義分店系統別" or
// "連接" + StoreID + "資料庫失敗"; any other failure goes to the error log under
// "fdZEL_ConnetStoreDB" and gives false with ErrMsg unchanged. The dialect values stay as they
// are; gSQL holds the last statement built.
bool ConnetStoreDB(const QString& StoreID, QString& ErrMsg, const QString& DBName = QString());

// The connection string by which ConnetStoreDB opens the store database dbName (a plain name),
// built as ConnetStoreDB says (test mode or the store system's QZ_APSYS row, the password
// deciphered), into connStr: true; false with ErrMsg "未定義分店系統別" when the store system
// has no row. The string holds the password in clear: never show or log it. Database errors
// and a name that is no plain name reach the caller; gSQL holds the last statement built.
bool StoreConnectString(const QString& dbName, QString& connStr, QString& ErrMsg);

// The store databases of one load run, each opened once and kept for the store's later files of
// the run (opening one costs the server and the client a password exchange each time): connect()
// is ConnetStoreDB for a run, with gStoreCnn set to the store's kept connection instead of a new
// one; the same messages, and on a failure gStoreCnn is a connection that is not open. A kept
// connection found broken is opened again. At most `capacity` stay open; when one more is needed,
// the one whose store comes back last (or never) among the run's upcoming files (setUpcoming) is
// closed. The destructor closes them all but gStoreCnn, which stays open on the last store.
class StoreConnections
{
public:
    explicit StoreConnections(int capacity);
    // How many store databases a run keeps open at once: the parameter file's PARAM key
    // StoreConnections, 32 when unset or not a positive number (a server takes a limited number
    // of connections).
    static int configuredCapacity();
    ~StoreConnections();
    StoreConnections(const StoreConnections&) = delete;
    StoreConnections& operator=(const StoreConnections&) = delete;

    // opened: set true when the connection was opened now (not kept from an earlier file).
    bool connect(const QString& StoreID, QString& ErrMsg, bool* opened = nullptr);
    // The store IDs of the run's files in order, and the place of the current one among them.
    void setUpcoming(const QStringList& storeIDs, int position);

private:
    struct Kept
    {
        QString storeID, connStr;
        ConnectionPtr cnn;
    };
    void closeAllBut(const ConnectionPtr& keep);
    int leastNeeded() const;
    int m_capacity;
    QVector<Kept> m_kept;
    QStringList m_upcoming;
    int m_position = 0;
};

} // namespace zel
