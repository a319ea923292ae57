#pragma once
// The program-wide values a test changes (connections, SQL dialect, log and settings files,
// user, messages, the program folder, the headquarters switches and the mapped Q: drive), taken when the fixture is
// made and put back by restore() or at the latest when it goes. A fixture calls restore() in
// TearDown before it drops its databases, so no global still holds one of their connections.
#include "foundation/Globals.h"
#include "hqdata/bmCalcZELData.h"
#include "hqdata/fdZEL.h"

#include <QByteArray>
#include <QtGlobal>

namespace zel::test {

class SavedGlobals
{
public:
    SavedGlobals() = default;
    SavedGlobals(const SavedGlobals&) = delete;
    SavedGlobals& operator=(const SavedGlobals&) = delete;
    ~SavedGlobals() { restore(); }

    void restore()
    {
        gCnn = m_cnn;
        gStoreCnn = m_store;
        gConnStr = m_connStr;
        gZELMode = m_zelMode;
        gDBType = m_dbType;
        gNowSQL = m_nowSql;
        gLikeChar = m_like;
        gDateQuote = m_dateQuote;
        gIdentitySQL = m_identity;
        gSQL = m_sql;
        gRecAff = m_recAff;
        gMsg = m_msg;
        gIniFile = m_ini;
        gLogFile = m_log;
        gErrFile = m_err;
        gInstallIni = m_installIni;
        gDateFmt = m_dateFmt;
        gDateSep = m_dateSep;
        gLoginWS = m_ws;
        gUserID = m_user;
        gAppPath = m_appPath;
        gFreeAmt2 = m_free;
        gPayType3NI = m_pay3;
        gCalcDeductPoint = m_point;
        if (m_drive.isNull())
            qunsetenv("ZEL_DRIVE_Q");
        else
            qputenv("ZEL_DRIVE_Q", m_drive);
    }

private:
    ConnectionPtr m_cnn = gCnn, m_store = gStoreCnn;
    QString m_connStr = gConnStr;
    bool m_zelMode = gZELMode;
    QString m_dbType = gDBType, m_nowSql = gNowSQL, m_like = gLikeChar, m_dateQuote = gDateQuote,
            m_identity = gIdentitySQL, m_sql = gSQL;
    qint64 m_recAff = gRecAff;
    QString m_msg = gMsg, m_ini = gIniFile, m_log = gLogFile, m_err = gErrFile, m_installIni = gInstallIni,
            m_dateFmt = gDateFmt, m_dateSep = gDateSep, m_ws = gLoginWS, m_user = gUserID, m_appPath = gAppPath;
    QString m_free = gFreeAmt2, m_pay3 = gPayType3NI, m_point = gCalcDeductPoint;
    QByteArray m_drive = qgetenv("ZEL_DRIVE_Q");
};

} // namespace zel::test
