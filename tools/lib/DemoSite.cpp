/*
 * Builds a demo installation under one root folder: store databases, a night of generated daily
 * files, a parameter file and a headquarters database with an ADMIN user. buildDemoSite drives the
 * rest: SQL scripts create the empty databases, generateStoreDay supplies menu rows and daily
 * files, and loadTableCsvFile fills the menu registry. The headquarters database is built under a
 * work name and renamed last, because demoSiteExists looks for nothing but that file. While it
 * runs, the builder points the global gIniFile at the new site's parameter file and puts the old
 * value back on every way out. A missing message catalogue or menu file becomes a note in the
 * result; errors in the scripts and databases are thrown.
 */
#include "tools/lib/DemoSite.h"

#include "foundation/SqlLiteral.h"
#include "foundation/basBase.h"
#include "platform/AdoConnection.h"
#include "platform/Error.h"
#include "platform/TextFile.h"
#include "platform/UserSettings.h"
#include "platform/WinPath.h"
#include "tools/lib/DDFileGen.h"
#include "tools/lib/MsgCatalog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#ifndef ZEL_SOURCE_DIR
// The macro is joined to path literals at compile time, so it must be a string literal even when
// the build does not define it.
#define ZEL_SOURCE_DIR ""
#endif

namespace zel::tools {

namespace {

// Prefix of both the connections opened here and the strings stored in QZ_APSYS. hasTable queries
// sqlite_master through such a connection, so the files behind it have to be SQLite databases.
const QString kJet = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=");

// Looks at the text alone, not at the platform running the program, so a root such as C:\ZEL
// counts as a Windows path everywhere.
bool isWindowsForm(const QString& path)
{
    return path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter();
}

// A path under the root in the root's own form.
QString under(const QString& root, const QString& rel)
{
    // The root decides the separator and rel may use either one: C:\ZEL with DATA/ZEL.MDB gives
    // C:\ZEL\DATA\ZEL.MDB, and /srv/zel/ with DATA\ZEL.MDB gives /srv/zel/DATA/ZEL.MDB.
    const QChar sep = isWindowsForm(root) ? QLatin1Char('\\') : QLatin1Char('/');
    QString r = root;
    while (r.size() > 1 && (r.endsWith(QLatin1Char('\\')) || r.endsWith(QLatin1Char('/'))))
        r.chop(1);
    QString tail = rel;
    tail.replace(QLatin1Char('\\'), sep).replace(QLatin1Char('/'), sep);
    return r + sep + tail;
}

// Makes an SQL text literal by doubling apostrophes: O'Neil becomes 'O''Neil'. Values placed in
// the statements below as text must pass through here, as no bound parameters are used.
QString quoted(const QString& s)
{
    QString q = s;
    q.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// The order of the list is the order of preference. The result is empty when none exists, which
// callers have to test.
QString firstExisting(const QStringList& candidates)
{
    for (const QString& c : candidates)
        if (!c.isEmpty() && QFileInfo::exists(c))
            return c;
    return QString();
}

// A given folder is taken without a check, so a missing script shows up only when utf8File tries
// to read it. Otherwise the place of sqliteZEL.sql decides the folder, and sqliteStore.sql and the
// default QZMSG.sql are then expected in that same folder.
QString scriptDir(const QString& given)
{
    if (!given.isEmpty())
        return nativePath(given);
    const QString found = firstExisting({programDir() + QStringLiteral("/sql/sqliteZEL.sql"),
                                         QStringLiteral(ZEL_SOURCE_DIR "/sql/sqliteZEL.sql")});
    if (found.isEmpty())
        throw Error(QStringLiteral("No sqliteZEL.sql beside the program or in the source tree"));
    return QFileInfo(found).absolutePath();
}

// A password of letters and digits that no one misreads (no 0/O, 1/l/I).
// The ADMIN password: eight digits. Picking a user from the login's list opens the numeric keypad,
// which takes digits only, and the own password change keeps at most ten characters, so a demo
// user can both sign in the way the login leads and change the password afterwards.
QString newPassword()
{
    // Drawn from the system generator, not from the options' seed, so the daily files can be
    // repeated but the password cannot. Built as characters, it keeps leading zeros.
    QString pw;
    for (int i = 0; i < 8; ++i)
        pw += QChar(u'0' + int(QRandomGenerator::system()->bounded(10u)));
    return pw;
}

QString utf8File(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read ") + path);
    return QString::fromUtf8(f.readAll());
}

// True when the query returns no row at all; a row holding NULL counts as not empty.
bool scalarIsEmpty(Connection& c, const QString& sql)
{
    return c.OpenRecordset(sql)->EOF_();
}

// Matches without regard to ASCII case, as SQLite itself does for table names, and counts tables
// only, not views.
bool hasTable(Connection& c, const QString& table)
{
    return !c.OpenRecordset(
                 QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ") +
                 quoted(table) + QStringLiteral(" COLLATE NOCASE"))
                ->EOF_();
}

// The fields are already SQL literals, so they are joined to a file line and sent through the same
// splitter as loaded files, not quoted again. Opens no transaction of its own; callers hold one,
// so that a section is not committed row by row.
void insertSection(Connection& c, const DDSection& s)
{
    for (const QStringList& row : s.rows)
        c.Execute(QStringLiteral("INSERT INTO ") + s.table + QStringLiteral(" (") +
                  s.columns.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") +
                  joinSqlValues(splitTableTextLine(row.join(QLatin1Char(',')))) + QStringLiteral(")"));
}

struct StoreInfo
{
    // Read as Latin-1 and used in file names and keys, so it must stay plain ASCII; name and
    // manager are read as UTF-8.
    const char* id;
    const char* name;
    const char* manager;
    const char* zone;
};
// The ids must stay in step with demoStoreIds, which keeps its own list. The order here sets each
// store's ListNo.
const StoreInfo kStores[] = {{"001", "台北信義店", "王大同", "N1"},
                             {"002", "台中公益店", "林美華", "C1"},
                             {"003", "高雄漢神店", "陳志明", "S1"}};

// Restores the program globals the builder borrows.
struct GlobalsGuard
{
    // Copied when the guard is constructed, so the guard must be declared before either global is
    // changed. The destructor also runs when an exception leaves the builder.
    QString ini = gIniFile, install = gInstallIni;
    ~GlobalsGuard()
    {
        gIniFile = ini;
        gInstallIni = install;
    }
};

} // namespace

const QStringList& demoStoreIds()
{
    static const QStringList ids = {QStringLiteral("001"), QStringLiteral("002"), QStringLiteral("003")};
    return ids;
}

QString demoHqFile(const QString& root)
{
    return nativePath(under(root, QStringLiteral("DATA\\ZEL.MDB")));
}

bool demoSiteExists(const QString& root)
{
    return QFileInfo::exists(demoHqFile(root));
}

// Works by whole lines: a statement ends only where a line ends with a semicolon. Scripts must
// therefore not put a comment after the closing semicolon, nor end a line with one inside a
// statement, as a trigger body would.
QStringList splitSqlScript(const QString& text)
{
    QStringList statements;
    QString current;
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        // Blank and comment lines are dropped even in the middle of a statement.
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1String("--")))
            continue;
        current += line + QLatin1Char('\n');
        if (trimmed.endsWith(QLatin1Char(';'))) {
            statements << current.trimmed();
            current.clear();
        }
    }
    // A last statement without a semicolon still counts: "CREATE TABLE A (", "X INT", ");",
    // "DELETE FROM B" gives two statements.
    if (!current.trimmed().isEmpty())
        statements << current.trimmed();
    return statements;
}

void applySqlScriptFile(const QString& dbFile, const QString& scriptFile)
{
    // Read before the connection is opened, so an unreadable script throws without touching the
    // database file.
    const QStringList statements = splitSqlScript(utf8File(scriptFile));
    Connection c;
    c.setConnectionString(kJet + dbFile);
    // The builder deletes the old file before calling this, so Open has to be allowed to create
    // it.
    c.setCreateJetFile(true);
    c.Open();
    c.BeginTrans();
    try {
        for (const QString& s : statements)
            c.Execute(s);
        c.CommitTrans();
    } catch (...) {
        c.RollbackTrans();
        throw;
    }
    c.Close();
}

// Replaces the content of every table the file names and returns the number of rows inserted. All
// sections share one transaction, so an error on any line brings back the old rows. It begins that
// transaction itself, so the caller must not have one open on cnn.
long loadTableCsvFile(const QString& path, Connection& cnn)
{
    QStringList lines;
    if (path.endsWith(QLatin1String(".utf8.txt"), Qt::CaseInsensitive)) {
        lines = utf8File(path).split(QLatin1Char('\n'));
        for (QString& l : lines)
            if (l.endsWith(QLatin1Char('\r')))
                l.chop(1);
        // The final line end leaves an empty piece after the split. Left in, it would pass for an
        // empty column line when the file stops right after a section line, and the table would be
        // emptied without an error.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
    } else {
        lines = readAnsiLines(path);
    }
    long rows = 0;
    QString table, columns;
    cnn.BeginTrans();
    try {
        for (int i = 0; i < lines.size(); ++i) {
            const QString& line = lines[i];
            // Made before the column line is read, so errors about columns carry the number of the
            // section line above them.
            const QString where = QStringLiteral("%1 line %2: ").arg(QFileInfo(path).fileName()).arg(i + 1);
            if (line.left(8) == QLatin1String("TABLECSV")) {
                // Skips the eight letters of the keyword and the one character after it, whatever
                // that is.
                table = line.mid(9);
                // The name goes into the SQL text unquoted, so it is checked before the DELETE
                // uses it.
                if (!isPlainSqlName(table) || !hasTable(cnn, table))
                    throw Error(where + QStringLiteral("no such table: ") + table);
                // Runs for each section, so a table named in two sections keeps only the rows of
                // the later one.
                cnn.Execute(QStringLiteral("DELETE FROM ") + table);
                if (i + 1 >= lines.size())
                    throw Error(where + QStringLiteral("the file ends before the column line"));
                const QString columnLine = lines[++i];
                // Leaves the loop but still commits: earlier sections stay loaded and this table
                // stays empty.
                if (columnLine.isEmpty())
                    break; // an empty column line ends the file
                const QStringList names = columnLine.split(QLatin1Char(','));
                for (const QString& n : names)
                    if (!isPlainSqlName(n))
                        throw Error(where + QStringLiteral("not a column name: ") + n);
                columns = names.join(QLatin1Char(','));
                continue;
            }
            if (table.isEmpty())
                throw Error(where + QStringLiteral("a value line before the first section"));
            if (line.isEmpty())
                continue; // carries no row
            // Adds file name and line number to the database's message; the new error then reaches
            // the outer handler, which rolls back. A row with too many or too few values also ends
            // here, since the field count is not checked beforehand.
            try {
                cnn.Execute(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + columns +
                            QStringLiteral(") VALUES (") + joinSqlValues(splitTableTextLine(line)) +
                            QStringLiteral(")"));
            } catch (const std::exception& e) {
                throw Error(where + QString::fromUtf8(e.what()));
            }
            ++rows;
        }
        cnn.CommitTrans();
    } catch (...) {
        cnn.RollbackTrans();
        throw;
    }
    return rows;
}

// Runs in a fixed order: checks and folders, parameter file, stores, headquarters under its work
// name, rename, user setting. An existing site is refused before anything is written, unless
// replace is set.
DemoSiteResult buildDemoSite(const DemoSiteOptions& o)
{
    GlobalsGuard guard;
    DemoSiteResult r;
    const QString root = o.root;
    const QString nativeRoot = nativePath(root);
    const QString dataDir = nativePath(under(root, QStringLiteral("DATA")));
    // Kept in the root's own form because this text is stored in the parameter file and in
    // QZ_APSYS; file access here uses the nativePath form.
    const QString hqStored = under(root, QStringLiteral("DATA\\ZEL.MDB"));
    r.hqFile = nativePath(hqStored);
    r.iniFile = nativePath(under(root, QStringLiteral("ZEL.INI")));
    r.exchangeDir = under(root, QStringLiteral("DDFILE\\IN"));
    if (QFileInfo::exists(r.hqFile) && !o.replace)
        throw Error(QStringLiteral("A site exists already: ") + r.hqFile);
    const QString sql = scriptDir(o.sqlDir);
    // The data folder DAT beside the program folder holds the record windows' grid layouts.
    const QString programData = QDir::cleanPath(nativeRoot + QStringLiteral("/../DAT"));
    if (!QDir().mkpath(dataDir) || !QDir().mkpath(nativePath(r.exchangeDir)) || !QDir().mkpath(programData))
        throw Error(QStringLiteral("Cannot create the folders under ") + nativeRoot);

    // Parameter file: the main database and the loader's settle time. Its cipher key (the
    // default unless the file sets one) enciphers the ADMIN password below.
    WriteINI(r.iniFile, QStringLiteral("PARAM"), QStringLiteral("DBProvider"), QStringLiteral("JET"));
    WriteINI(r.iniFile, QStringLiteral("PARAM"), QStringLiteral("DBSource"), hqStored);
    WriteINI(r.iniFile, QStringLiteral("PARAM"), QStringLiteral("DDSettleSeconds"), QStringLiteral("0"));
    // Reading a value back shows whether the file could be written, as the WriteINI calls above
    // are not checked.
    if (ReadINI(r.iniFile, QStringLiteral("PARAM"), QStringLiteral("DDSettleSeconds")) != QLatin1String("0"))
        throw Error(QStringLiteral("Cannot write the parameter file ") + r.iniFile);
    // Must happen before EncodePwd is called below, so that the password is enciphered with the
    // new site's key.
    gIniFile = r.iniFile;
    gInstallIni.clear();

    // Store databases first; the headquarters file is made under a work name and takes its own
    // name last, so that its presence means a complete site.
    const QDate night = o.night.isValid() ? o.night : QDate::currentDate().addDays(-1);
    DDGenOptions gen;
    gen.seed = o.seed;
    gen.opDate = night;
    gen.bills = o.bills;
    // No menu file is written, yet the day's menu sections are still filled, and the store
    // databases take their menu from them.
    gen.menuFile = false;
    QVector<DDSection> menu;
    for (const StoreInfo& s : kStores) {
        const QString file = QDir(dataDir).filePath(QStringLiteral("STORE%1.MDB").arg(QLatin1String(s.id)));
        // The script has to run against a new file, not on top of the tables of an earlier build.
        QFile::remove(file);
        applySqlScriptFile(file, sql + QStringLiteral("/sqliteStore.sql"));
        const DDStoreDay day = generateStoreDay(QLatin1String(s.id), gen);
        // Overwritten on each pass, so the headquarters later copies the last store's sections;
        // the generated stores share one catalogue.
        menu = day.menu;
        Connection c;
        c.setConnectionString(kJet + file);
        c.Open();
        c.BeginTrans();
        for (const DDSection& sec : day.menu)
            insertSection(c, sec);
        // Sets the store's date to that of the generated files. The OPDATE row must already come
        // from sqliteStore.sql, because an UPDATE without a match changes nothing.
        c.Execute(QStringLiteral("UPDATE xxParam SET ParamValue = ") +
                  quoted(night.toString(QStringLiteral("yyyy/MM/dd"))) +
                  QStringLiteral(" WHERE ParamID = 'OPDATE'"));
        c.CommitTrans();
        c.Close();
        r.storeFiles << file;
        r.dailyFiles << writeStoreDay(day, r.exchangeDir);
    }

    const QString work = r.hqFile + QStringLiteral(".part");
    // Clears away what an interrupted earlier build may have left.
    QFile::remove(work);
    applySqlScriptFile(work, sql + QStringLiteral("/sqliteZEL.sql"));
    Connection hq;
    hq.setConnectionString(kJet + work);
    hq.Open();

    // Message catalogue (its own file in the program folder) and menu registry, when delivered.
    const QString msg = o.msgScript.isEmpty() ? sql + QStringLiteral("/QZMSG.sql") : nativePath(o.msgScript);
    const QString msgFile = nativePath(under(root, QStringLiteral("QZMSG.MDB")));
    if (QFileInfo::exists(msg)) {
        QString error;
        if (buildMsgCatalog(msgFile, msg, &error))
            r.msgFile = msgFile;
        else
            r.notes << QStringLiteral("message catalogue not built (%1): %2").arg(msg, error);
    } else {
        r.notes << QStringLiteral("no message catalogue script at ") + msg;
    }
    const QString menuFile =
        o.menuFile.isEmpty() ? firstExisting({programDir() + QStringLiteral("/ZELMenu.txt"),
                                              programDir() + QStringLiteral("/../setup/ZELMenu.txt"),
                                              QStringLiteral(ZEL_SOURCE_DIR "/setup/data/ZELMenu.utf8.txt")})
                             : nativePath(o.menuFile);
    // Must stay ahead of hq.BeginTrans, since the loader runs its own transaction on hq. If it
    // fails, the rollback leaves the registry as the script made it and the build goes on.
    if (!menuFile.isEmpty() && QFileInfo::exists(menuFile)) {
        try {
            loadTableCsvFile(menuFile, hq);
            r.menuFile = menuFile;
        } catch (const std::exception& e) {
            r.notes << QStringLiteral("menu registry not loaded (%1): %2")
                           .arg(menuFile, QString::fromUtf8(e.what()));
        }
    } else {
        r.notes << QStringLiteral("no menu file ZELMenu.txt: the menu registry stays empty");
    }

    // Starts after the menu registry is loaded, because the ADMIN rights at the end are selected
    // from QZ_PROG; with no programs there, no rights are added.
    hq.BeginTrans();
    // The three systems, as the setup tool's menu step writes them; the store system's template
    // names each store's file by [DBNAME]. No database password: the files have no account.
    hq.Execute(QStringLiteral("DELETE FROM QZ_APSYS"));
    const QString storeTemplate = kJet + under(root, QStringLiteral("DATA\\[DBNAME].MDB")) + QLatin1Char(';');
    const QString apsys = QStringLiteral(
        "INSERT INTO QZ_APSYS (APID, APName, DBServer, DBName, ADOCntStr, DBPWD, ServerPath, ClientPath, "
        "ClientEXEPath, Remark) VALUES (%1, %2, '', '', %3, '', '', '', %4, '')");
    // All values go in through a single arg call, so a percent sign followed by a digit in the
    // root path is not taken for a placeholder.
    hq.Execute(apsys.arg(quoted(QStringLiteral("VK")), quoted(QStringLiteral("VK35")), quoted(storeTemplate),
                         quoted(root)));
    hq.Execute(apsys.arg(quoted(QStringLiteral("ZEL")), quoted(QStringLiteral("ZEL_R31")),
                         quoted(kJet + hqStored + QLatin1Char(';')), quoted(root)));
    hq.Execute(apsys.arg(quoted(QStringLiteral("JW")), quoted(QStringLiteral("JW")), quoted(QString()),
                         quoted(QStringLiteral("PHP"))));
    int listNo = 0;
    for (const StoreInfo& s : kStores) {
        const QString id = QLatin1String(s.id);
        ++listNo;
        // CompNo, for example STORE001, equals the base name of that store's database file and
        // must change together with it. ListNo and GOAL are numbers and stay unquoted.
        hq.Execute(
            QStringLiteral(
                "INSERT INTO STORE (ZoneNo, ListNo, StoreID, StoreMgr, StoreName, CompNo, CompName, "
                "UBNo, IPAddr, GOAL, Remark) VALUES (%1, %2, %3, %4, %5, %6, %7, %8, '127.0.0.1', "
                "%9, '')")
                .arg(quoted(QLatin1String(s.zone)), QString::number(listNo), quoted(id),
                     quoted(QString::fromUtf8(s.manager)), quoted(QString::fromUtf8(s.name)),
                     quoted(QStringLiteral("STORE") + id), quoted(QStringLiteral("示範餐飲股份有限公司")),
                     quoted(QStringLiteral("1234567") + QString::number(listNo)), QStringLiteral("300000")));
    }
    // The headquarters' copy of the menu master data, where it has the tables.
    for (const DDSection& sec : menu)
        if (hasTable(hq, sec.table)) {
            // Removes rows the script may have put in, which would otherwise stand beside the
            // copied ones.
            hq.Execute(QStringLiteral("DELETE FROM ") + sec.table);
            insertSection(hq, sec);
        }
    // Group and user ADMIN; the password exists in clear only in the result.
    r.adminPassword = newPassword();
    hq.Execute(QStringLiteral("DELETE FROM QZ_USER WHERE UserID = 'ADMIN'"));
    // The user is always replaced, but an existing ADMIN group is kept as it is.
    if (scalarIsEmpty(hq, QStringLiteral("SELECT GrpID FROM QZ_GRP WHERE GrpID = 'ADMIN'")))
        hq.Execute(QStringLiteral("INSERT INTO QZ_GRP (GrpID, GrpName, Remark) VALUES ('ADMIN', %1, '')")
                       .arg(quoted(QStringLiteral("系統管理員"))));
    hq.Execute(
        QStringLiteral("INSERT INTO QZ_USER (GrpID, UserID, UserName, UserPwd, PwdUpdDate, Remark) VALUES "
                       "('ADMIN', 'ADMIN', %1, %2, %3, '')")
            .arg(quoted(QStringLiteral("系統管理員")), quoted(EncodePwd(r.adminPassword)),
                 quoted(QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")))));
    // Every registered program runnable for ADMIN.
    hq.Execute(QStringLiteral(
        "INSERT INTO QZ_RIGHT (GrpID, APID, ProgID, RFlag, AFlag, DFlag, UFlag, QFlag, PFlag, CFlag, Remark) "
        "SELECT DISTINCT 'ADMIN', p.APID, p.ProgID, 'Y', 'Y', 'Y', 'Y', 'Y', 'Y', 'Y', '' FROM QZ_PROG p "
        "WHERE p.ProgID IS NOT NULL AND NOT EXISTS (SELECT 1 FROM QZ_RIGHT r WHERE r.GrpID = 'ADMIN' "
        "AND r.ProgID = p.ProgID)"));
    // The rights just added skip programs for which ADMIN already has a row; that test compares
    // ProgID alone, not APID.
    hq.CommitTrans();
    hq.Close();
    // QFile::rename does not overwrite, so the old file has to go first. The connection is closed
    // before this because Windows does not rename a file in use.
    QFile::remove(r.hqFile);
    if (!QFile::rename(work, r.hqFile))
        throw Error(QStringLiteral("Cannot rename %1 to %2").arg(work, r.hqFile));

    // Done last, so the saved setting never points to a site whose build failed.
    if (o.saveUserSetting) {
        settings::SaveSetting(QStringLiteral("ZEL"), QStringLiteral("ZEL"), QStringLiteral("StoreDD"),
                              r.exchangeDir);
        settings::SyncSettings();
    }
    return r;
}

} // namespace zel::tools
