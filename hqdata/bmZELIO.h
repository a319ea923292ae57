#pragma once
// Small database routines shared by the loaders, the store registry, the backup and maintenance
// windows and the customer point totals. None raises an error to its caller.
#include "platform/AdoConnection.h"

#include <QString>

namespace zel {

class FlexGrid;

// Makes sure ORDERSUM on gCnn has the integer column typeno (added when missing, its rows set to
// 0). Column presence comes from the catalogue; failures are ignored and nothing is reported.
void AddField_OrderSum_TypeNo();

// True when conn is open and holds a table of that name (from the catalogue, so a missing table
// never fails a statement, not even inside a transaction). The name must be a plain name
// (letters, digits, "_"); any other gives false. gSQL becomes the probe text
// "Select count(*) from <name> Where 1 <> 1 ".
bool DBTableExists(const ConnectionPtr& conn, const QString& TableName);

// The backup folder with a trailing separator, created (one level) when missing: xxPARAM BakPath,
// else DefaultDir, else "D:\ZEL_SD". Empty when it cannot be created: gMsg then holds
// "無法建立備份目錄(<folder>),中止備份作業", which also goes to the audit log (action "Backup").
QString GetBackupDir(const QString& DefaultDir = QString());

// True when the day's bills of the store database (OCheck, delmark <> 'X') total the day's
// closing row (m_check) and their order total equals the day's items (Orderi). OPDate is
// "YYYY/MM/DD". Errors: the error report "bmZELIO_CheckTxnData", false.
bool CheckTxnData(ConnectionPtr& conn, const QString& OPDate);

// The installed PostgreSQL, from section PARAM of the installation parameter file (gInstallIni,
// else gIniFile), Debian's layout of PostgreSQL 15 by default:
//   PGVersion  version tag                         default "15"
//   PGDir      installation folder (bin/ below it)  default /usr/lib/postgresql/<PGVersion>
//   PGBinDir   client programs (psql)              default <PGDir>/bin
//   PGDataDir  the cluster's data folder           default /var/lib/postgresql/<PGVersion>/main
//   PGConfDir  pg_hba.conf and postgresql.conf     default /etc/postgresql/<PGVersion>/main
struct PgLayout
{
    QString installDir;
    QString binDir;
    QString dataDir;
    QString confDir;
    QString versionTag;
};
PgLayout pgLayout();

// The installation folder of PostgreSQL without a trailing separator (PGDir above) and its
// version tag; both empty when that folder does not exist. Errors: the error report
// "bmZELIO_getPGdir" and the result found so far.
QString getPGdir(QString& VerTag);

// Fills the grid from the query on conn, read-only: cut back to the fixed rows unless Append,
// one column per field, one row per record (row data 9). Date fields (adDate, adDBTimeStamp)
// show the date only, except fields named exactly "FileDate" or "UpdDate"; adDBDate fields always
// show the date only. True when rows were added. Errors: the error report "LoadFG2" CR LF
// "pvSQL:" and the query, false (rows added before stay).
bool LoadFG2(FlexGrid* grid, const QString& SQL, ConnectionPtr& conn, bool Append = false);

} // namespace zel
