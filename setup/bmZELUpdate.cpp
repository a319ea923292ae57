// The setup tool's program start, settings, script runner and record writers.
#include "setup/bmZELUpdate.h"

#include "admin/FrameworkWriter.h"
#include "foundation/RecordSql.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "platform/SystemLocale.h"
#include "platform/UserSettings.h"
#include "platform/WinPath.h"
#include "setup/fmZELUpdate.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLockFile>
#include <QStandardPaths>

namespace zel {

// Starts the setup tool and gives its window shared helpers: settings, the open-file dialog,
// script environments and the insert writers of the menu registry. RunZELUpdate calls sub_Main,
// which takes the single-instance lock, fills the globals and shows the window; then it runs the
// event loop and releases the connections last. The settings lie under one application and
// section, and the password kept there feeds both connection texts and script environments. A
// script step builds its additions with ScriptEnvironment and hands them to RunToolScript, which
// works in ToolDir: gToolDir, or the program's own folder when that is empty.
QString ToolDir()
{
    return gToolDir.isEmpty() ? AppPath() : gToolDir;
}

void EndProgram()
{
    // An installed hook replaces the exit completely, so a caller of EndProgram must expect
    // control to come back to it and return by itself.
    if (gEndProgramHook) {
        gEndProgramHook();
        return;
    }
    // The event loop ends as soon as the running handler returns.
    QCoreApplication::exit(0);
}

bool sub_Main()
{
    // One instance per computer: the lock lives as long as the program.
    static QLockFile lock(QDir::temp().absoluteFilePath(QStringLiteral("ZELUpdate.lock")));
    // Zero turns off ageing of the lock file. With Qt's default of 30 seconds a second instance
    // could take over the lock of a program that is still running but has been open longer than
    // that.
    lock.setStaleLockTime(0);
    // A timeout of 0 makes the attempt return at once instead of waiting for the first instance to
    // end.
    if (!lock.tryLock(0))
        return false;
    gConnectTimeout = 9;
    gInstallIni = kZELIni;
    // plainBox in the window code uses this as the title of its message boxes.
    gAppTitle = programName();
    // The window's load handler shows the computer name, so it is read before the window loads.
    gLoginWS = GetPCName();
    gDateFmt = QStringLiteral("YYYY/MM/DD");
    // The window lives until the program ends: closing it ends the event loop, and a window
    // deleted on close would be gone while the window system still reports its deactivation.
    auto* form = new fmZELUpdate();
    form->show();
    return true;
}

int RunZELUpdate()
{
    locale::installUiLanguage();
    int code = 0;
    if (sub_Main())
        code = QApplication::exec();
    // The step that ended the program may leave the main connection open (a store database
    // step keeps it): it goes now, before Qt SQL's own state does.
    ReleaseConnections();
    return code;
}

// ---- open-file dialog ----------------------------------------------------------------------

QString FilterNull(const QString& filter)
{
    // Works on a copy, so gDlgFilter itself keeps its "|" separators.
    QString out = filter;
    out.replace(QLatin1Char('|'), QChar(0));
    return out;
}

QString OpenFileDlg()
{
    // The pairs of the filter become the dialog's filters "description (patterns)"; the
    // patterns of one pair are separated by ";" as the system writes them.
    const QStringList parts = FilterNull(gDlgFilter).split(QChar(0));
    QStringList filters;
    // Steps over whole pairs only: with three parts the loop runs for i = 0 and stops at i = 2, so
    // the empty part after the closing "|" makes no filter. An empty gDlgFilter gives a single
    // part and therefore no filter.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty() && parts[i + 1].isEmpty())
            continue;
        // Qt separates patterns inside the brackets by blanks, so "*.txt;*.csv" becomes "*.txt
        // *.csv".
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << parts[i] + QStringLiteral(" (") + patterns + QStringLiteral(")");
    }
    // Qt expects ";;" between whole filters; a single ";" would not start a new one.
    return QFileDialog::getOpenFileName(gDlgOwner.data(), QString(), QString(),
                                        filters.join(QStringLiteral(";;")));
}

// ---- settings ------------------------------------------------------------------------------

namespace {
const QString kApp = QStringLiteral("ZELUpdate");
const QString kSection = QStringLiteral("Setup");
} // namespace

QString ToolSetting(const QString& key, const QString& defaultValue)
{
    return settings::GetSetting(kApp, kSection, key, defaultValue);
}

void SaveToolSetting(const QString& key, const QString& value)
{
    settings::SaveSetting(kApp, kSection, key, value);
}

QString DBAccountPwd()
{
    return ToolSetting(QStringLiteral("DBAccountPwd"));
}

void SaveDBAccountPwd(const QString& pwd)
{
    SaveToolSetting(QStringLiteral("DBAccountPwd"), pwd);
}

QString KavlinConnString()
{
    // The password is read from the settings at each call, so a changed password counts from the
    // next connection text on.
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0") + QStringLiteral(";") +
           QStringLiteral("Data Source=") + kKavlinMdb + QStringLiteral(";") +
           QStringLiteral("Jet OLEDB:Database Password=") + DBAccountPwd();
}

QProcessEnvironment ScriptEnvironment(const QString& qzsaHost, const QString& psqlPath)
{
    // Starts empty and holds the additions only; the variables of the running program are not
    // copied in here.
    QProcessEnvironment env;
    // The server IP box may name the port after a colon ("127.0.0.1:5442"); the superuser's host
    // setting may too, for a site whose QZSA host carries none.
    const PgServerName server = splitPgServer(qzsaHost);
    const QString superHostSetting = ToolSetting(QStringLiteral("PGSuperHost"));
    const PgServerName superServer = splitPgServer(superHostSetting);
    const QString host = server.host.isEmpty() ? QStringLiteral("127.0.0.1") : server.host;
    QString port = server.port;
    if (port.isEmpty())
        port = superServer.port;
    if (port.isEmpty())
        port = QStringLiteral("5432");
    const QString pwd = DBAccountPwd();
    env.insert(QStringLiteral("ZEL_QZSA_PASSWORD"), pwd);
    env.insert(QStringLiteral("ZEL_PG_SUPERUSER"),
               ToolSetting(QStringLiteral("PGSuperUser"), QStringLiteral("postgres")));
    // Only the host part goes in, since the port travels in ZEL_PG_PORT. It is set even when
    // empty, and ScriptTargetText shows an empty one as the local socket.
    env.insert(QStringLiteral("ZEL_PG_SUPERHOST"), superServer.host);
    env.insert(QStringLiteral("ZEL_PG_SUPERPASSWORD"), ToolSetting(QStringLiteral("PGSuperPwd")));
    env.insert(QStringLiteral("ZEL_PG_HOST"), host);
    env.insert(QStringLiteral("ZEL_PG_PORT"), port);
    const QString tsdir = ToolSetting(QStringLiteral("PGTablespaceDir"));
    // Left unset rather than set to an empty text when there is no setting, so that the script's
    // own default can apply. The same holds for ZEL_PSQL below.
    if (!tsdir.isEmpty())
        env.insert(QStringLiteral("ZEL_PG_TABLESPACE_DIR"), tsdir);
    if (!psqlPath.isEmpty())
        env.insert(QStringLiteral("ZEL_PSQL"), psqlPath);
    // For the generated store batch: psql as QZSA.
    env.insert(QStringLiteral("PGHOST"), host);
    env.insert(QStringLiteral("PGPORT"), port);
    env.insert(QStringLiteral("PGPASSWORD"), pwd);
    return env;
}

QString ScriptTargetText(const QProcessEnvironment& env, bool superuser)
{
    // The text is taken from the environment the script will get, not from the boxes or settings,
    // so the log shows the target really used, with the chosen default host and port. No password
    // variable is read here.
    QString text = QStringLiteral("伺服器 ") + env.value(QStringLiteral("ZEL_PG_HOST")) +
                   QStringLiteral(" 埠 ") + env.value(QStringLiteral("ZEL_PG_PORT")) +
                   QStringLiteral(", 帳號 QZSA");
    if (superuser) {
        const QString superHost = env.value(QStringLiteral("ZEL_PG_SUPERHOST"));
        text += QStringLiteral(", 超級使用者 ") + env.value(QStringLiteral("ZEL_PG_SUPERUSER")) +
                QStringLiteral(" 經 ") + (superHost.isEmpty() ? QStringLiteral("本機socket") : superHost);
    }
    return text;
}

long RunToolScript(const QString& scriptName, const QProcessEnvironment& additions, QStringList* errorLines)
{
    return RunScriptFile(ToolDir(), scriptName, additions, errorLines);
}

// ---- record writers ------------------------------------------------------------------------

namespace upd {
namespace {
// Runs the finished insert and puts the new row's number into rec as RNo. The number is asked of
// the same connection directly after the insert, before a further insert could change the answer.
// Any exception is logged under the calling writer's name and becomes false, with RNo not set.
bool insertAndIdentity(const QString& sql, Record& rec, const ConnectionPtr& cnn, const QString& name)
{
    try {
        Connection& c = framework::connectionOf(cnn);
        c.Execute(sql);
        rec.set(QStringLiteral("RNo"), framework::lastIdentity(c));
        return true;
    } catch (...) {
        ErrorLog(name);
        return false;
    }
}
} // namespace

// The statement is built inside its own try because reading the record's fields or quoting them
// may throw; such a failure ends here, before the database is touched. RNo and UpdDate are not
// part of the insert.
bool ADD_QZ_PROG(Record& rec, const ConnectionPtr& cnn)
{
    QString sql;
    try {
        // gNowSQL goes in without quotes because it is an SQL expression for the present time, not
        // a value.
        sql = QStringLiteral("INSERT INTO QZ_PROG ( ") + QStringLiteral(" APID, ") +
              QStringLiteral(" ProgID, ") + QStringLiteral(" ProgName, ") + QStringLiteral(" ProgType, ") +
              QStringLiteral(" Remark, ") + QStringLiteral(" FileDate ") + QStringLiteral(" ) VALUES ( ") +
              QuotStr(rec[QStringLiteral("APID")]) + QStringLiteral(", ") +
              QuotStr(rec[QStringLiteral("ProgID")]) + QStringLiteral(", ") +
              QuotStr(rec[QStringLiteral("ProgName")]) + QStringLiteral(", ") +
              QuotStr(rec[QStringLiteral("ProgType")]) + QStringLiteral(", ") +
              QuotStr(rec[QStringLiteral("Remark")]) + QStringLiteral(", ") + gNowSQL + QStringLiteral(") ");
    } catch (...) {
        ErrorLog(QStringLiteral("ADD_QZ_PROG"));
        return false;
    }
    return insertAndIdentity(sql, rec, cnn, QStringLiteral("ADD_QZ_PROG"));
}

// Follows the same two stages as ADD_QZ_PROG, but MenuNo and ItemNo pass through SqlNumber and
// stand unquoted as numbers.
bool ADD_QZ_MENUITEM(Record& rec, const ConnectionPtr& cnn)
{
    QString sql;
    try {
        sql = QStringLiteral("INSERT INTO QZ_MENUITEM ( ") + QStringLiteral(" APID, ") +
              QStringLiteral(" MenuNo, ") + QStringLiteral(" ItemNo, ") + QStringLiteral(" ProgID, ") +
              QStringLiteral(" Remark, ") + QStringLiteral(" FileDate ") + QStringLiteral(" ) VALUES ( ") +
              QuotStr(rec[QStringLiteral("APID")]) + QStringLiteral(", ") +
              SqlNumber(rec[QStringLiteral("MenuNo")]) + QStringLiteral(", ") +
              SqlNumber(rec[QStringLiteral("ItemNo")]) + QStringLiteral(", ") +
              QuotStr(rec[QStringLiteral("ProgID")]) + QStringLiteral(", ") +
              QuotStr(rec[QStringLiteral("Remark")]) + QStringLiteral(", ") + gNowSQL + QStringLiteral(") ");
    } catch (...) {
        ErrorLog(QStringLiteral("ADD_QZ_MENUITEM"));
        return false;
    }
    return insertAndIdentity(sql, rec, cnn, QStringLiteral("ADD_QZ_MENUITEM"));
}

bool ADD_QZ_RIGHT(Record& rec, const ConnectionPtr& cnn)
{
    QString sql;
    try {
        sql = QStringLiteral("INSERT INTO QZ_RIGHT ( ");
        // One list drives both the column names and the values, which keeps the two in the same
        // order. A column added here must also be a field of the record that SetProgRight fills.
        static const char* const cols[] = {"GrpID", "APID",  "ProgID", "RFlag", "AFlag", "DFlag",
                                           "UFlag", "QFlag", "PFlag",  "CFlag", "Remark"};
        for (const char* c : cols)
            sql += QStringLiteral(" ") + QLatin1String(c) + QStringLiteral(", ");
        // FileDate closes the column list and gNowSQL the value list; both come after the loops
        // because each loop leaves a trailing comma.
        sql += QStringLiteral(" FileDate ") + QStringLiteral(" ) VALUES ( ");
        for (const char* c : cols)
            sql += QuotStr(rec[QLatin1String(c)]) + QStringLiteral(", ");
        sql += gNowSQL + QStringLiteral(") ");
    } catch (...) {
        ErrorLog(QStringLiteral("ADD_QZ_RIGHT"));
        return false;
    }
    return insertAndIdentity(sql, rec, cnn, QStringLiteral("ADD_QZ_RIGHT"));
}
} // namespace upd

QString SystemConnTemplate(bool postgres, const QString& db, const QString& hostName, const QString& hostIP)
{
    // The result carries no PWD or Password part; cmdCreateMenu_Click stores the enciphered
    // password in a field of its own beside this text.
    if (postgres)
        return QStringLiteral("DRIVER={POSTGRESQL UNICODE};DATABASE=") + db + QStringLiteral(";SERVER=") +
               hostIP + QStringLiteral(";UID=QZSA;PORT=5432;");
    return QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=False;User ID=QZSA;Initial Catalog=") +
           db + QStringLiteral(";Data Source=") + hostName + QStringLiteral(";");
}

QString ZELScriptName(const QString& verCode, const QString& dbName)
{
    // Adds the database's number to the script name: the character at position 4 of "ZEL_3" is
    // "3", so "genZEL95" becomes "genZEL95_3.bat". A name outside the list, such as "ZEL", gives
    // the plain "genZEL95.bat".
    auto numbered = [&](const QString& base) {
        for (const char* n : {"ZEL_2", "ZEL_3", "ZEL_5", "ZEL_4"})
            if (dbName == QLatin1String(n))
                return base + QLatin1Char('_') + QLatin1Char(n[4]) + QStringLiteral(".bat");
        return base + QStringLiteral(".bat");
    };
    if (verCode == QLatin1String("15"))
        return numbered(QStringLiteral("genZEL15"));
    if (verCode == QLatin1String("95"))
        return numbered(QStringLiteral("genZEL95"));
    if (verCode == QLatin1String("83"))
        return numbered(QStringLiteral("genZEL83"));
    // This code, like 90 and 83X below, has one script whatever the database name is.
    if (verCode == QLatin1String("90X"))
        return QStringLiteral("genZEL90X.bat");
    if (verCode == QLatin1String("90"))
        return QStringLiteral("genZEL90.bat");
    if (verCode == QLatin1String("83X"))
        return QStringLiteral("genZEL83X.bat");
    // Taken for an empty or unlisted version code, again without regard to the database name.
    return QStringLiteral("genZEL.bat");
}

} // namespace zel
