// The web-customer download (FTP through libcurl) and the merge of customer files into CUST.
#include "ddload/bmWebCust.h"

#include "foundation/Globals.h"
#include "foundation/Record.h"
#include "foundation/RecordSql.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "foundation/basVS.h"
#include "hqdata/fdCUST.h"
#include "platform/AdoConnection.h"
#include "platform/AnsiCodec.h"
#include "platform/Error.h"
#include "platform/SystemServices.h"
#include "platform/WinPath.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <curl/curl.h>
#include <filesystem>
#include <mutex>

namespace zel {

namespace {

// These two values head the audit rows of the download steps; the merge rows carry texts of their
// own, set in LoadWebCustData.
const QString kProgID = QStringLiteral("ZEL");
const QString kActionID = QStringLiteral("LoadWebCustData");
const QString kRemoteDir = QStringLiteral("httpdocs/csv");
// This pattern picks the local files to merge. The names that the server lists go through
// isCustomerFileName instead.
const QString kPattern = QStringLiteral("CI*.csv");
const QString kLogDir = QStringLiteral("LOG");
const QString kSep = QStringLiteral("\\");

// An audit row that cannot be written is ignored, so that logging does not stop a download or
// merge.
void apLog(const QString& progID, const QString& actionID, const QString& text)
{
    runStep(OnError::Ignore, QString(), [&] { WriteAPLog(progID, actionID, text); });
}

// Turns an unset gCnn into an Error that the caller's catch block can log, instead of a null
// dereference.
Connection& hqConnection()
{
    if (!gCnn)
        throw Error(QStringLiteral("No main connection"));
    return *gCnn;
}

// A name as the server lists it is used only when it is a plain customer file name: "CI", then
// no folder separator or control character, then ".csv".
bool isCustomerFileName(const QString& name)
{
    // The name becomes part of a local path in download(), so separators and ".." are refused
    // here, before the first fetch. "ci0105.CSV" passes, while "CI/../a.csv" does not.
    static const QRegularExpression re(QStringLiteral("^CI[^/\\\\\\x00-\\x1f]*\\.csv$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(name).hasMatch() && !name.contains(QStringLiteral(".."));
}

// "host" or "host:port" of letters, digits, "." and "-" only, so the setting cannot reshape the URL.
bool isPlainHost(const QString& host)
{
    // At least one character is needed, so an absent WebCustHost, which leaves the host empty,
    // fails here as well.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9.\\-]+(:[0-9]{1,5})?$"));
    return re.match(host).hasMatch();
}

// libcurl takes a return value other than size * count as a write error and ends the transfer, so
// the full product is returned.
size_t appendToBuffer(char* data, size_t size, size_t count, void* user)
{
    static_cast<QByteArray*>(user)->append(data, qsizetype(size * count));
    return size * count;
}

// A short write, or the -1 of a failed one, differs from the size that libcurl expects. A full
// disk therefore fails the transfer, and fetch() removes the partial file.
size_t appendToFile(char* data, size_t size, size_t count, void* user)
{
    return size_t(static_cast<QFile*>(user)->write(data, qint64(size * count)));
}

// One FTP session of the web service; the connection is kept between the requests.
class FtpSession
{
public:
    FtpSession()
    {
        // The global set-up of libcurl is for the whole process, so it runs once however many
        // sessions are made, and before the first handle.
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        m_curl = curl_easy_init();
    }
    ~FtpSession()
    {
        if (m_curl)
            curl_easy_cleanup(m_curl);
    }
    // The session owns its handle, and a copy would clean up the same handle a second time.
    FtpSession(const FtpSession&) = delete;
    FtpSession& operator=(const FtpSession&) = delete;

    // To be asked before any request: the other methods use the handle without checking it.
    bool valid() const { return m_curl != nullptr; }

    // Must come before login(), list() and fetch(), which build their URLs from m_base. Name and
    // password are handed over as options and not inside the URL, so characters such as "@" or "/"
    // in them need no encoding.
    void setAccount(const WebCustAccount& account)
    {
        m_base = QStringLiteral("ftp://") + account.host + QLatin1Char('/');
        m_user = account.user.toUtf8();
        m_password = account.password.toUtf8();
    }

    // Signs in (and nothing more).
    bool login()
    {
        prepare(m_base);
        // Without a body to transfer, the request on the server's root shows only whether
        // connecting and signing in work.
        curl_easy_setopt(m_curl, CURLOPT_NOBODY, 1L);
        return curl_easy_perform(m_curl) == CURLE_OK;
    }

    // The names in a remote folder; false when the folder cannot be entered or listed.
    bool list(const QString& folder, QStringList& names)
    {
        QByteArray body;
        // The slash at the end makes libcurl treat the URL as a folder to list and not as a file
        // to fetch.
        prepare(m_base + folder + QLatin1Char('/'));
        curl_easy_setopt(m_curl, CURLOPT_DIRLISTONLY, 1L);
        curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, appendToBuffer);
        curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &body);
        if (curl_easy_perform(m_curl) != CURLE_OK)
            return false;
        names.clear();
        for (QString line : QString::fromUtf8(body).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            line = line.trimmed();
            // Some servers list names with their path. "httpdocs/csv/CI1.csv" gives "CI1.csv";
            // without a separator both searches give -1, and mid(0) keeps the whole line.
            const qsizetype slash =
                std::max(line.lastIndexOf(QLatin1Char('/')), line.lastIndexOf(QLatin1Char('\\')));
            line = line.mid(slash + 1);
            if (!line.isEmpty())
                names << line;
        }
        return true;
    }

    // Fetches a remote file (binary) into localPath: under a temporary name first, renamed into
    // place (over a file of that name) only when the whole file came.
    bool fetch(const QString& remotePath, const QString& localPath)
    {
        // The suffix keeps a half-fetched file out of the merge, since "CI1.csv.part" does not
        // match kPattern.
        const QString temp = localPath + QStringLiteral(".part");
        QFile out(temp);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        prepare(m_base + remotePath);
        curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, appendToFile);
        curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &out);
        const CURLcode rc = curl_easy_perform(m_curl);
        // Closed before the check and the rename: closing writes out what is still buffered, which
        // can fail too and then shows in error(), and Windows does not rename a file that is open
        // here.
        out.close();
        if (rc != CURLE_OK || out.error() != QFile::NoError) {
            QFile::remove(temp);
            return false;
        }
        std::error_code ec;
        // Unlike QFile::rename, this replaces an existing target, which is needed when a file of
        // that name still lies in the folder from an earlier run.
        std::filesystem::rename(temp.toStdString(), localPath.toStdString(), ec);
        if (ec) {
            QFile::remove(temp);
            return false;
        }
        return true;
    }

private:
    // Each request starts here and then adds its own options.
    void prepare(const QString& url)
    {
        // Clears the options of the request before, such as login()'s CURLOPT_NOBODY, which would
        // leave the listing without a body. The reset keeps the open connection, so the next
        // request can use it again.
        curl_easy_reset(m_curl);
        m_url = url.toUtf8();
        curl_easy_setopt(m_curl, CURLOPT_URL, m_url.constData());
        curl_easy_setopt(m_curl, CURLOPT_PROTOCOLS_STR, "ftp");
        curl_easy_setopt(m_curl, CURLOPT_USERNAME, m_user.constData());
        curl_easy_setopt(m_curl, CURLOPT_PASSWORD, m_password.constData());
        // An empty string also overrides proxies named in environment variables.
        curl_easy_setopt(m_curl, CURLOPT_PROXY, ""); // direct access
        curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT, 15L);
        // Together with the next option this ends a transfer that stays below 1 byte per second
        // for 60 seconds. A slow transfer that keeps moving has no time limit.
        curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_TIME, 60L);
        // Active-mode transfers, as the service expects: the server connects back to us.
        curl_easy_setopt(m_curl, CURLOPT_FTPPORT, "-");
        curl_easy_setopt(m_curl, CURLOPT_VERBOSE, 0L); // the exchange would show the password
    }

    CURL* m_curl = nullptr;
    QString m_base;
    QByteArray m_url;
    QByteArray m_user;
    QByteArray m_password;
};

// The URL form of a remote file name (percent-encoded).
QString remoteFile(const QString& name)
{
    // Characters such as "#", "?" or a blank would otherwise change the meaning of the URL: "CI
    // 1.csv" becomes "CI%201.csv".
    return kRemoteDir + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(name));
}

// "CI20240105.csv" gives "2024/01/05".
QString fileDateText(const QString& name)
{
    // The 6 is the length of "CI" and ".csv" together: a name of 14 characters leaves mid(2, 8),
    // "20240105". A name without eight digits gives an odd text but no error, and the result
    // serves only the audit row.
    const QString digits = name.mid(2, name.size() - 6);
    return digits.mid(0, 4) + QLatin1Char('/') + digits.mid(4, 2) + QLatin1Char('/') + digits.mid(6, 2);
}

// Puts the columns that a customer line carries into the record. Throws for a short line.
void fillFromLine(Record& rec, const QStringList& f, int lineNo)
{
    // The highest index used is 12, read by mergeLine for the amount, so 13 fields must be there
    // before any is touched.
    if (f.size() < 13)
        throw Error(QStringLiteral("Line %1 holds %2 fields, 13 are needed").arg(lineNo).arg(f.size()), 9);
    rec.set(QStringLiteral("CustNO"), f.at(0));
    rec.set(QStringLiteral("CustName"), f.at(1));
    rec.set(QStringLiteral("Contact"), f.at(2));
    rec.set(QStringLiteral("CustSex"), f.at(3).left(1).toUpper());
    rec.set(QStringLiteral("BillAddr2"), f.at(4).left(40));
    rec.set(QStringLiteral("Zip"), f.at(5));
    // Field 7 goes before field 6, and the cut to 40 characters applies to the joined text.
    rec.set(QStringLiteral("BillAddr1"), (f.at(7) + f.at(6)).left(40));
    rec.set(QStringLiteral("Tel1"), f.at(9));
    rec.set(QStringLiteral("EMail"), f.at(10));
    rec.set(QStringLiteral("Fax"), f.at(11));
}

// Merges one customer line on the connection inside the caller's transaction.
void mergeLine(ConnectionPtr& cnn, const QStringList& f, int lineNo)
{
    Record rec = newCUST();
    fillFromLine(rec, f, lineNo);
    // Read only after fillFromLine has checked the number of fields; before it, a short line would
    // be indexed past its end.
    const double amount = Val(f.at(12));
    const QString custNo = f.at(0);
    gSQL = QStringLiteral("Select * from cust where custno = ") + QuotStr(custNo);
    RecordsetPtr rs = cnn->OpenRecordset(gSQL);
    // Each customer is written under a savepoint, so a refused customer leaves the others (and,
    // on PostgreSQL, the transaction) intact.
    const QString sp = QStringLiteral("webcust_line");
    cnn->Savepoint(sp);
    bool ok;
    if (rs->EOF_()) {
        rec.set(QStringLiteral("RNo"), 0);
        rec.set(QStringLiteral("BonusAmt"), amount);
        ok = ADD_CUST(rec, cnn);
        if (!ok)
            WriteLog(QStringLiteral("新增客戶資料失敗,客戶編號:") + custNo);
    } else {
        Record stored = newCUST();
        // Starts from the stored row, so that the columns that the line does not carry keep their
        // stored values in the record. Columns that the result set lacks are passed over.
        for (int i = 0; i < stored.FieldCount(); ++i) {
            const int idx = rs->fieldIndex(stored.fieldName(i));
            if (idx >= 0)
                stored.set(i, rs->value(idx));
        }
        const double storedAmt = stored.value(QStringLiteral("BonusAmt")).toDouble();
        fillFromLine(stored, f, lineNo);
        // The amount is added to the stored one and does not replace it: 120 stored and 30 in the
        // line give 150. A file merged twice would count twice, which is why mergeFile looks it up
        // in WebCustFile first.
        stored.set(QStringLiteral("BonusAmt"), amount + storedAmt);
        ok = UPD_CUST(stored, cnn);
        if (!ok)
            WriteLog(QStringLiteral("更新客戶資料失敗,客戶編號:") + custNo);
    }
    // A refused customer is logged and undone, and the file goes on. An exception, such as that of
    // a short line, passes through to mergeFile instead and undoes the whole file.
    if (!ok)
        cnn->RollbackToSavepoint(sp);
    // Needed after a rollback too, since rolling back to a savepoint leaves it in place, and the
    // next line sets one of the same name.
    cnn->ReleaseSavepoint(sp);
}

// Copies the file into dir's LOG subfolder (over a file of that name) and deletes it from dir
// when the copy succeeded.
void moveToLog(const QString& dir, const QString& fileName)
{
    const QString logDir = resolvePath(AddSep(dir, kSep) + kLogDir);
    if (!QDir().mkpath(logDir))
        return;
    const QString source = resolvePath(AddSep(dir, kSep) + fileName);
    const QString target = logDir + QLatin1Char('/') + fileName;
    // QFile::copy does not overwrite, so an earlier file of that name has to go first.
    QFile::remove(target);
    // When the copy fails the file stays in dir. The next run then finds it in WebCustFile and
    // only tries the move again.
    if (QFile::copy(source, target))
        QFile::remove(source);
}

// AlreadyMerged is kept apart from Merged although both callers treat the two alike: no customer
// was touched in that case.
enum class MergeResult { Failed, Merged, AlreadyMerged };

MergeResult mergeFile(const QString& dir, const QString& fileName)
{
    // Holds the connection for the catch block too. When it is null, hqConnection() throws before
    // its first use below.
    ConnectionPtr cnn = gCnn;
    try {
        const QString path = AddSep(dir, kSep) + fileName;
        if (!FileExists(path))
            return MergeResult::Failed;
        QFile file(resolvePath(path));
        if (!file.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("Cannot read ") + path + QStringLiteral(": ") + file.errorString());
        const QByteArray bytes = file.readAll();
        file.close();
        const QString sha =
            QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        const qint64 size = bytes.size();

        // Comes before the look-up, which would fail without the table, and before BeginTrans, so
        // the creation is not part of the file's transaction.
        ensureWebCustFileTable(hqConnection());
        {
            // Name, size and hash must all agree. A file sent again under its old name with other
            // content is merged as a new one.
            RecordsetPtr rs = cnn->OpenRecordset(
                QStringLiteral("Select RNo from WebCustFile where FileName = ") + QuotStr(fileName) +
                QStringLiteral(" and FileSize = ") + QString::number(size) +
                QStringLiteral(" and FileSHA256 = ") + QuotStr(sha));
            if (!rs->EOF_()) {
                moveToLog(dir, fileName);
                return MergeResult::AlreadyMerged;
            }
        }

        bool ok = true;
        QStringList lines = ansi::decode(bytes, &ok).split(QStringLiteral("\n"));
        cnn->BeginTrans();
        for (int i = 1; i < lines.size(); ++i) {
            QString line = lines.at(i);
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            // Only an empty last line is accepted. An empty line further up splits into one field,
            // which fillFromLine refuses, and the whole file fails.
            if (line.isEmpty() && i == lines.size() - 1)
                break; // the line end of the last line
            mergeLine(cnn, line.split(QLatin1Char(',')), i + 1);
        }
        // Written in the transaction of the customers, so the amounts and the mark that they were
        // added are stored together or not at all.
        cnn->Execute(
            QStringLiteral("INSERT INTO WebCustFile (FileName, FileSize, FileSHA256, FileDate) VALUES (") +
            QuotStr(fileName) + QStringLiteral(", ") + QString::number(size) + QStringLiteral(", ") +
            QuotStr(sha) + QStringLiteral(", ") + gNowSQL + QStringLiteral(")"));
        cnn->CommitTrans();
        // Moved only after the commit: a file whose merge fails must stay in dir for the next run.
        moveToLog(dir, fileName);
        return MergeResult::Merged;
    } catch (...) {
        ErrorLog(QStringLiteral("LoadWebCustFile"));
        // Failures before BeginTrans, such as an unreadable file, have nothing to roll back.
        if (cnn && cnn->transactionDepth() > 0)
            runStep(OnError::Ignore, QString(), [&] { cnn->RollbackTrans(); });
        return MergeResult::Failed;
    }
}

// Fetches the customer files; false after the audit row of the step that failed.
bool download(const QString& localDir)
{
    // The steps run in a fixed order: handle, account, sign-in, listing, then the files. The first
    // that fails writes its audit row and ends the download.
    FtpSession ftp;
    if (!ftp.valid()) {
        apLog(kProgID, kActionID, QStringLiteral("無法開啟連線"));
        return false;
    }
    const WebCustAccount account = readWebCustAccount();
    if (!isPlainHost(account.host)) {
        apLog(kProgID, kActionID, QStringLiteral("無法登入FTP"));
        return false;
    }
    ftp.setAccount(account);
    if (!ftp.login()) {
        apLog(kProgID, kActionID, QStringLiteral("無法登入FTP"));
        return false;
    }
    QStringList names;
    if (!ftp.list(kRemoteDir, names)) {
        apLog(kProgID, kActionID, QStringLiteral("無法CD到下載目錄:") + kRemoteDir);
        return false;
    }
    QStringList found;
    for (const QString& name : names)
        if (isCustomerFileName(name))
            found << name;
    if (found.isEmpty()) {
        apLog(kProgID, kActionID, QStringLiteral("沒有下載檔案.."));
        return false;
    }
    QString fetched;
    const QString localNative = resolvePath(localDir);
    for (const QString& name : found) {
        // One failed file ends the whole download, and LoadWebCustData then merges nothing in this
        // run. The files fetched before it stay in the folder and are merged by the next run whose
        // download succeeds.
        if (!ftp.fetch(remoteFile(name), localNative + QLatin1Char('/') + name)) {
            apLog(kProgID, kActionID, QStringLiteral("無法存取檔案"));
            return false;
        }
        fetched += name + QLatin1Char(',');
    }
    // The list of names is cut to 120 characters to bound the length of the audit text.
    apLog(kProgID, kActionID, QStringLiteral("下載ok:") + fetched.left(120));
    return true;
}

} // namespace

void ensureWebCustFileTable(Connection& cnn)
{
    // The check matters most for the default branch, whose CREATE TABLE has no IF NOT EXISTS and
    // would fail on an existing table.
    if (cnn.tableExists(QStringLiteral("WebCustFile")))
        return;
    switch (cnn.kind()) {
    case DbKind::PostgreSQL:
        cnn.Execute(QStringLiteral("CREATE TABLE IF NOT EXISTS WebCustFile (RNo serial PRIMARY KEY, "
                                   "FileName varchar(260), FileSize integer, FileSHA256 varchar(64), "
                                   "FileDate timestamp NULL DEFAULT now())"));
        break;
    case DbKind::SQLite:
        cnn.Execute(QStringLiteral("CREATE TABLE IF NOT EXISTS WebCustFile (RNo INTEGER PRIMARY KEY, "
                                   "FileName VARCHAR(260) NOT NULL, FileSize INTEGER NOT NULL, "
                                   "FileSHA256 VARCHAR(64) NOT NULL, FileDate DATETIME COLLATE ZELDATE)"));
        break;
    default:
        cnn.Execute(QStringLiteral("CREATE TABLE WebCustFile (RNo int IDENTITY(1,1) PRIMARY KEY, "
                                   "FileName nvarchar(260) NOT NULL, FileSize bigint NOT NULL, "
                                   "FileSHA256 varchar(64) NOT NULL, FileDate datetime DEFAULT getdate())"));
        break;
    }
}

WebCustAccount readWebCustAccount()
{
    WebCustAccount a;
    getParamValue(QStringLiteral("WebCustHost"), a.host);
    getParamValue(QStringLiteral("WebCustUser"), a.user);
    QString enciphered;
    // The call to Encrypt with the same key gives the plain password back from the stored text.
    // Without the parameter the password stays empty.
    if (getParamValue(QStringLiteral("WebCustPWD"), enciphered))
        a.password = Encrypt(enciphered, CipherKey());
    return a;
}

bool LoadWebCustFile(const QString& Dir, const QString& FileName)
{
    return mergeFile(Dir, FileName) != MergeResult::Failed;
}

bool LoadWebCustData(const QString& LocalDir, StatusPanel* elaMsg)
{
    try {
        if (!DirExists(LocalDir))
            return false;
        if (!download(LocalDir))
            return false;
        QDir folder(resolvePath(LocalDir));
        // Lists the folder and not the names just fetched, so files left there by an earlier run
        // are merged as well.
        const QStringList files = folder.entryList({kPattern}, QDir::Files, QDir::NoSort);
        for (const QString& name : files) {
            // A failed file gets its audit row and the loop goes on, so the function can return
            // true although some files failed.
            switch (mergeFile(LocalDir, name)) {
            case MergeResult::Merged:
            case MergeResult::AlreadyMerged:
                apLog(QStringLiteral("DD檔轉入"), QStringLiteral("WebCust轉入"),
                      QStringLiteral("日期:") + fileDateText(name));
                break;
            case MergeResult::Failed:
                apLog(QStringLiteral("DD檔轉入"), QStringLiteral("WebCust轉入"),
                      QStringLiteral("轉入失敗:") + name);
                break;
            }
            sys().processEvents();
        }
        // The number shown counts the files found, failed ones included. Without a panel nothing
        // is shown.
        if (!files.isEmpty() && elaMsg)
            DispElaMsg(elaMsg, QStringLiteral("找到WebCust檔共") + QString::number(files.size()) +
                                   QStringLiteral("個,已處理完畢"));
        return true;
    } catch (...) {
        ErrorLog(QStringLiteral("LoadWebCustData"));
        return false;
    }
}

} // namespace zel
