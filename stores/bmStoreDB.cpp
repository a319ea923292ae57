// The store database files, the code test and the script runner.
#include "stores/bmStoreDB.h"

#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "foundation/RecordSql.h"
#include "foundation/basMask.h"
#include "hqdata/bmZELIO.h"
#include "hqdata/fdSTORE.h"
#include "hqdata/fdZEL.h"
#include "platform/Error.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryFile>

namespace zel {

namespace {

// Whatever caller wrote the code, only these characters reach a script or a command line.
const QString kScriptSafeExtra = QStringLiteral("-_");

// Throws rather than returning a result, so no caller can go on and put a refused code into SQL or
// shell text. The text builders below call it themselves and do not rely on CreateStoreDatabase
// having done so.
void requirePlainCode(const QString& code)
{
    if (!IsPlainDbCode(code, kScriptSafeExtra))
        throw Error(QStringLiteral("bad database code: ") + code, 5);
}

// Inside single quotes sh treats every character literally except the quote itself. Each quote
// therefore closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
QString shQuote(const QString& s)
{
    QString q = s;
    q.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

} // namespace

// Compares against ASCII ranges, so accented letters and full-width digits fail unless extra lists
// them. An empty code fails too.
bool IsPlainDbCode(const QString& code, const QString& extra)
{
    if (code.isEmpty())
        return false;
    for (const QChar c : code) {
        const bool plain = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                           (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || extra.contains(c);
        if (!plain)
            return false;
    }
    return true;
}

// Tests from cheap to costly: the fixed names, the headquarters database, then the server's own
// catalogue. Without a catalogue connection only the first two tests count, and false then does
// not prove that the server has no such database.
bool StoreDbCodeTaken(const QString& code, const QString& hqDbName, const ConnectionPtr& catalogue)
{
    for (const char* reserved : {"ZEL", "ZEL_2", "ZEL_3", "ZEL_4", "ZEL_5", "postgres", "template0", "template1",
                                 "master", "model", "msdb", "tempdb"})
        if (code.compare(QLatin1String(reserved), Qt::CaseInsensitive) == 0)
            return true;
    if (!hqDbName.isEmpty() && code.compare(hqDbName, Qt::CaseInsensitive) == 0)
        return true;
    if (!catalogue)
        return false;
    // DB_ID yields NULL for a name the server does not know, so a value that is not null means the
    // code is taken.
    if (catalogue->kind() == DbKind::SqlServer)
        return !catalogue->OpenRecordset(QStringLiteral("SELECT DB_ID(N") + QuotStr(code) + QStringLiteral(") AS DBID"))
                    ->value(0)
                    .isNull();
    // This comparison respects letter case, unlike the name tests above. It fits PgStoreSqlText,
    // which creates the database with the case exactly as given.
    if (catalogue->kind() == DbKind::PostgreSQL)
        return !catalogue->OpenRecordset(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ") + QuotStr(code))
                    ->EOF_();
    return false;
}

// DATABASE wins over INITIAL CATALOG when both are present. The empty result without a connection
// makes StoreDbCodeTaken skip its headquarters test.
QString HqDatabaseName()
{
    if (!gCnn)
        return QString();
    const QMap<QString, QString> a = Connection::parseConnectionString(gCnn->ConnectionString());
    return a.value(QStringLiteral("DATABASE"), a.value(QStringLiteral("INITIAL CATALOG")));
}

namespace {

// Runs a creation script of the program folder, signed in on the server where ConnetStoreDB
// opens the store's database; its exit code (-1 when there is no store system to sign in by),
// the reason lines of a failure in `reason`.
long runCreation(const QString& script, const QString& code, QStringList& reason)
{
    QString connStr;
    QString err;
    if (!StoreConnectString(code, connStr, err)) {
        reason << err;
        // Being nonzero, this makes CreateStoreDatabase answer Failed, with the text just added as
        // the reason.
        return -1;
    }
    return RunScriptFile(AppPath(), script, StoreScriptEnvironment(connStr), &reason);
}

} // namespace

// Writes the scripts for the server type in gDBType into the program folder, then runs them
// through runCreation. Only exit code 0 counts as Created. A server type other than the two
// handled gives NotMade with no file touched, and a code that is not plain throws before any file
// is changed.
StoreDbCreation CreateStoreDatabase(const QString& code, QStringList& reason)
{
    reason.clear();
    const QDir prog(AppPath());
    const QString genSql = prog.filePath(QStringLiteral("genStoreDB.sql"));
    const QString genBat = prog.filePath(QStringLiteral("genStoreDB.bat"));
    long result = 0;
    if (gDBType == QLatin1String("MS_SQL")) {
        requirePlainCode(code);
        // The previous script goes first, so that a failure while reading the template does not
        // leave one behind that names another store's database.
        QFile::remove(genSql);
        WriteSqlServerStoreScript(prog.filePath(QStringLiteral("setVKSQL.sql")), genSql, code);
        result = runCreation(QStringLiteral("setVKSQL.bat"), code, reason);
    } else if (gDBType == QLatin1String("PG_SQL")) {
        requirePlainCode(code);
        QFile::remove(genSql);
        QFile::remove(genBat);
        // The batch file stays empty until PostgreSQL has been found; on the NoPostgreSQL return
        // below it holds no commands.
        writeAnsiText(genBat, QString());
        QString verTag;
        if (getPGdir(verTag).isEmpty())
            return StoreDbCreation::NoPostgreSQL;
        const QString psql = QDir(pgLayout().binDir).filePath(QStringLiteral("psql"));
        writeAnsiText(genBat, PgStoreBatchText(psql, code));
        writeAnsiText(genSql, PgStoreSqlText(code));
        result = runCreation(QStringLiteral("genStoreDB.bat"), code, reason);
    } else {
        return StoreDbCreation::NotMade;
    }
    return result == 0 ? StoreDbCreation::Created : StoreDbCreation::Failed;
}

QString WithReasonLines(const QString& text, const QStringList& lines)
{
    return lines.isEmpty() ? text : text + QStringLiteral("\r\n") + lines.join(QStringLiteral("\r\n"));
}

QString StoreDbCodeTakenText(const QString& code)
{
    return QStringLiteral("資料庫代號") + code + QStringLiteral("已存在或為系統資料庫");
}

// The new store goes to the end of the list: with a highest ListNo of 7 it gets 8. The store ID
// also serves as the first store name, and code is stored in CompNo.
bool AddNewStore(const QString& storeID, const QString& code, ConnectionPtr& cnn)
{
    gSQL = QStringLiteral("Select Max(ListNo) as MaxNo from Store ");
    long listNo = 1;
    RecordsetPtr rs = cnn->OpenRecordset(gSQL);
    if (!rs->EOF_())
        listNo = long(Val(valueText(rs->value(QStringLiteral("MaxNo"))))) + 1;
    Record rec = newSTORE();
    for (const char* f : {"ZoneNo", "StoreMgr", "CompName", "UBNo", "IPAddr", "Remark"})
        rec.set(QLatin1String(f), QString());
    rec.set(QStringLiteral("ListNo"), qlonglong(listNo));
    rec.set(QStringLiteral("StoreID"), storeID);
    rec.set(QStringLiteral("StoreName"), storeID);
    rec.set(QStringLiteral("CompNo"), code);
    rec.set(QStringLiteral("GOAL"), 0);
    return ADD_STORE(rec, cnn);
}

// Pairs of table and column, built once on the first call. It is a list and not a map because a
// table can need more than one step: store appears with both StoreID and StoreName.
const QList<std::pair<QString, QString>>& StoreIdSteps()
{
    static const QList<std::pair<QString, QString>> steps = [] {
        const char* const list[][2] = {
            {"dsales", "StoreID"},    {"itemfree", "StoreID"},  {"kptypesum", "StoreID"},  {"m_check", "StoreID"},
            {"ocheck", "StoreID"},    {"ordersum", "StoreID"},  {"othersum", "StoreID"},   {"paysum", "StoreID"},
            {"possum", "StoreID"},    {"punchcard", "StoreID"}, {"rpttimesum", "StoreID"}, {"store", "StoreID"},
            {"store", "StoreName"},   {"storeright", "StoreID"}, {"tblsum", "StoreID"},    {"matio", "StoreID"},
            {"matorder", "StoreID"},  {"cust", "fmcomid"},      {"vcardlog", "txndept"},   {"matrpt", "StoreID"},
            {"prodfset", "StoreID"},  {"prodplan", "StoreID"},  {"prodh", "StoreID"},      {"prodi", "StoreID"},
            {"po_h", "StoreID"},      {"po_i", "StoreID"},      {"prodrpt", "StoreID"},    {"po_i", "StoreID"},
        };
        QList<std::pair<QString, QString>> out;
        for (const auto& s : list)
            out.append({QLatin1String(s[0]), QLatin1String(s[1])});
        return out;
    }();
    return steps;
}

// ON_ERROR_STOP makes psql exit with an error at the first failing statement, and set -e then ends
// the batch. Without the two, genTable.sql would run after a failed CREATE DATABASE and the exit
// code could still be 0. The -w option forbids a password prompt, which would leave the waiting
// program hanging; the password comes from PGPASSWORD.
QString PgStoreBatchText(const QString& psqlPath, const QString& code)
{
    requirePlainCode(code);
    const QString psql = shQuote(psqlPath) + QStringLiteral(" -X -w -v ON_ERROR_STOP=1");
    // The first psql call connects to postgres because the new database does not exist yet. The
    // script names are relative and depend on the working folder that RunScriptFile sets. Lines
    // end in a bare LF, since sh would take a CR as part of the last word.
    return QStringLiteral("set -e\n") + psql + QStringLiteral(" -d postgres -U QZSA -f genStoreDB.sql\n") +
           QStringLiteral("echo \"database created...\"\n") + psql + QStringLiteral(" -d ") + code +
           QStringLiteral(" -U QZSA -f genTable.sql\n") + QStringLiteral("echo \"done...\"\n");
}

QString PgStoreSqlText(const QString& code)
{
    requirePlainCode(code);
    // The double quotes preserve letter case. Unquoted, Store1 would be created as store1, and the
    // batch's "-d Store1" would not find it.
    return QStringLiteral("CREATE DATABASE \"") + code + QStringLiteral("\"\r\n") +
           QStringLiteral("  WITH OWNER = \"QZSA\"\r\n") + QStringLiteral("       ENCODING = 'UTF8'\r\n") +
           QStringLiteral("       TABLESPACE = pgdata;\r\n");
}

// Reads the whole template before writing anything. The brackets belong to the placeholder and
// vanish with it: with code S01, "USE [DataBaseName]" becomes "USE S01". A placeholder in
// different letter case is left as it stands.
void WriteSqlServerStoreScript(const QString& templatePath, const QString& outPath, const QString& code)
{
    requirePlainCode(code);
    AnsiLineReader in;
    in.open(templatePath);
    QString text;
    QString line;
    while (in.readLine(line)) {
        line.replace(QStringLiteral("[DataBaseName]"), code, Qt::CaseSensitive);
        text += line + QStringLiteral("\r\n");
    }
    in.close();
    text += QStringLiteral("\r\n");
    writeAnsiText(outPath, text);
}

// Hands the sign-in data to the scripts as environment variables, which keeps the password out of
// the script files and the command line. A provider beginning with SQLOLEDB, such as SQLOLEDB.1,
// selects the SQL Server names; anything else is treated as PostgreSQL.
QProcessEnvironment StoreScriptEnvironment(const QString& storeConnStr)
{
    const QMap<QString, QString> a = Connection::parseConnectionString(storeConnStr);
    // The first key that is present decides, even when its value is empty; later spellings are
    // then not consulted.
    auto first = [&a](std::initializer_list<const char*> keys) {
        for (const char* k : keys)
            if (a.contains(QLatin1String(k)))
                return a.value(QLatin1String(k));
        return QString();
    };
    QProcessEnvironment env;
    if (a.contains(QStringLiteral("PROVIDER")) &&
        a.value(QStringLiteral("PROVIDER")).startsWith(QStringLiteral("SQLOLEDB"), Qt::CaseInsensitive)) {
        env.insert(QStringLiteral("ZEL_MSSQL_SERVER"), first({"DATA SOURCE", "SERVER"}));
        env.insert(QStringLiteral("ZEL_MSSQL_USER"), first({"USER ID", "UID"}));
        env.insert(QStringLiteral("ZEL_MSSQL_PASSWORD"), first({"PASSWORD", "PWD"}));
        return env;
    }
    const PgServerName server = splitPgServer(first({"SERVER", "HOST"}));
    // A port given with the server name comes before the PORT key, and 5432 is the last resort.
    QString port = server.port;
    if (port.isEmpty())
        port = first({"PORT"});
    if (port.isEmpty())
        port = QStringLiteral("5432");
    env.insert(QStringLiteral("PGHOST"), server.host.isEmpty() ? QStringLiteral("127.0.0.1") : server.host);
    env.insert(QStringLiteral("PGPORT"), port);
    env.insert(QStringLiteral("PGPASSWORD"), first({"PWD", "PASSWORD"}));
    return env;
}

namespace {
// Sets environment variables and the working folder for the lifetime of the guard (the child
// started meanwhile inherits them), then puts the old ones back.
class ScopedChildEnvironment
{
public:
    // The change applies to this whole process, not just to the child, so the guard should live no
    // longer than the script run. Each old value is saved before it is overwritten. An empty
    // addition removes the variable instead of setting it to nothing.
    ScopedChildEnvironment(const QProcessEnvironment& additions, const QString& workDir)
        : m_oldDir(QDir::currentPath())
    {
        for (const QString& key : additions.keys()) {
            const QByteArray k = key.toLocal8Bit();
            m_old.append({k, qEnvironmentVariableIsSet(k.constData()), qgetenv(k.constData())});
            const QString v = additions.value(key);
            if (v.isEmpty())
                qunsetenv(k.constData());
            else
                qputenv(k.constData(), v.toLocal8Bit());
        }
        QDir::setCurrent(workDir);
    }
    ~ScopedChildEnvironment()
    {
        QDir::setCurrent(m_oldDir);
        for (const Saved& s : m_old) {
            if (s.wasSet)
                qputenv(s.key.constData(), s.value);
            else
                qunsetenv(s.key.constData());
        }
    }

private:
    struct Saved
    {
        QByteArray key;
        // qgetenv returns an empty array for an unset variable as well as for an empty one; this
        // flag tells the destructor whether to put the value back or remove the variable.
        bool wasSet;
        QByteArray value;
    };
    QList<Saved> m_old;
    QString m_oldDir;
};
} // namespace

long RunScriptFile(const QString& folder, const QString& scriptName, const QProcessEnvironment& additions,
                   QStringList* errorLines)
{
    // Lives until the function returns, so every way of starting the script below sees the
    // variables and the folder, and each return restores them.
    ScopedChildEnvironment guard(additions, folder);
    const QString script = QDir(folder).absoluteFilePath(scriptName);
    if (!errorLines)
        return ShellWait(QStringLiteral("sh \"") + script + QStringLiteral("\""), 1);
    errorLines->clear();
    // The script's error output goes to a file of its own, read back when it has ended.
    QTemporaryFile errors;
    // Without a temporary file the script still runs and its exit code still counts; only the
    // reason lines stay empty.
    if (!errors.open())
        return ShellWait(QStringLiteral("sh \"") + script + QStringLiteral("\""), 1);
    // Closing keeps the file and its name, so the shell can write to it. It is deleted when the
    // object goes out of scope.
    errors.close();
    // No quotes inside the command (the command line keeps none): the shell splits nothing
    // (IFS empty) and expands no patterns (set -f) in the two paths it is given.
    const long code = ShellWait(QStringLiteral("sh -c \"set -f; IFS=; exec sh $0 2>$1\" \"") + script +
                                    QStringLiteral("\" \"") + errors.fileName() + QStringLiteral("\""),
                                1);
    if (!errors.open())
        return code;
    QStringList secrets;
    // Picks up PGPASSWORD and ZEL_MSSQL_PASSWORD, whose values a script's error text might repeat.
    for (const QString& key : additions.keys())
        if (key.contains(QStringLiteral("PASSWORD"), Qt::CaseInsensitive))
            secrets << additions.value(key);
    const QStringList lines = QString::fromLocal8Bit(errors.readAll()).split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        // The length test matters: replacing an empty string would put stars between all the
        // characters, and a one-letter value would blot out ordinary words.
        for (const QString& secret : secrets)
            if (secret.size() >= 4)
                line.replace(secret, QStringLiteral("***"));
        *errorLines << maskSecrets(line);
    }
    // The last lines hold the reason; a long trace is cut to them.
    constexpr int kMaxLines = 12;
    // With 20 lines, mid(8) keeps the last 12.
    if (errorLines->size() > kMaxLines)
        *errorLines = errorLines->mid(errorLines->size() - kMaxLines);
    return code;
}

} // namespace zel
