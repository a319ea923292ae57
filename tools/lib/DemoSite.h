#pragma once
// A demo site on the embedded database: everything the headquarters program needs to start and
// to load one night of store files, under one root folder (the installed program folder,
// D:\ZEL by default):
//
//   <root>\ZEL.INI            parameter file: DBProvider JET, DBSource the headquarters file,
//                              DDSettleSeconds 0
//   <root>\QZMSG.MDB         message catalogue, built from sql/QZMSG.sql when it exists
//   <root>\DATA\ZEL.MDB       headquarters database (SQLite standing in for the Jet file)
//   <root>\DATA\STORE001.MDB  the store databases, one per store, named by STORE.CompNo and
//   ...                        reached through QZ_APSYS (APID 'VK') with [DBNAME]
//   <root>\..\DAT            the data folder beside the program folder (grid layout files)
//   <root>\DDFILE\IN          exchange folder with one night of daily files of every store; the
//                              stores' own folders become its siblings (<root>\DDFILE\001 ...)
//
// The headquarters database holds the stores, the three systems of QZ_APSYS, the group and user
// ADMIN with a generated password of eight digits (returned, never written anywhere in clear),
// the menu registry from ZELMenu.txt and the message catalogue from QZMSG.sql when those files
// exist, and rights for ADMIN on every registered program. The per-user setting ZEL\ZEL\StoreDD (the loader
// window's exchange folder) points at the exchange folder.
#include <QDate>
#include <QString>
#include <QStringList>

namespace zel {
class Connection;
}

namespace zel::tools {

struct DemoSiteOptions
{
    // Root folder in stored form: a Windows path ("D:\ZEL", mapped by ZEL_DRIVE_D) or a native one.
    QString root = QStringLiteral("D:\\ZEL");
    QString sqlDir; // folder of sqliteZEL.sql and sqliteStore.sql; empty: found (see .cpp)
    // ZELMenu.txt (ANSI) or its UTF-8 source (a name ending ".utf8.txt"); empty: ZELMenu.txt beside
    // the program or in the build's setup folder, else setup/data/ZELMenu.utf8.txt of the source tree.
    QString menuFile;
    QString msgScript; // QZMSG.sql; empty: in the script folder
    QDate night;       // operating date of the daily files; invalid: yesterday
    quint32 seed = 20240301;
    int bills = 150;             // bills per store-day
    bool saveUserSetting = true; // write ZEL\ZEL\StoreDD for the current user
    bool replace = false;        // rebuild over an existing site
};

struct DemoSiteResult
{
    QString iniFile; // native paths
    QString hqFile;
    QStringList storeFiles;
    QString exchangeDir;    // stored form, as written into the setting
    QStringList dailyFiles; // native paths
    QString msgFile;        // the message catalogue built, or empty
    QString menuFile;       // the menu file loaded, or empty
    QString adminPassword;  // in clear: show it once, keep it nowhere
    QStringList notes;      // what was left out and why (no menu file, no message catalogue)
};

// The store codes and database names of the demo stores.
const QStringList& demoStoreIds();

// The headquarters database file of a site under the root (native path); its presence marks a
// built site.
QString demoHqFile(const QString& root);
bool demoSiteExists(const QString& root);

// Builds the site. Throws zel::Error (also when a site exists and replace is not set). The
// headquarters file appears only when everything else is in place.
DemoSiteResult buildDemoSite(const DemoSiteOptions& options);

// The statements of a plain SQL script: "--" comment lines and empty lines dropped, each
// statement ending at a ";" that ends a line (CR LF or LF).
QStringList splitSqlScript(const QString& text);

// A plain SQL script applied to a database file (made when missing) in one transaction, split as
// above. Throws zel::DbError or zel::Error.
void applySqlScriptFile(const QString& dbFile, const QString& scriptFile);

// Loads a TABLECSV file into the connection's database in one transaction: each section empties
// its table, then inserts its rows. Table and column names must be plain names and the table must
// exist; every value must be an SQL literal after the readers' conversions. An empty column line
// ends the file. Returns the rows inserted. Throws zel::Error or zel::DbError (nothing kept).
long loadTableCsvFile(const QString& path, Connection& cnn);

} // namespace zel::tools
