/*
 * Moves tables between the database and text files, one file per table, and places the ticket
 * files in the FTP folder. ExportZELData drives the main run: it exports the fixed set and the
 * ticket tables through ExportData, then copies the ticket files or has ExportTKDownloadFile write
 * them anew. ImportData goes the other way, replacing a table's rows with a file's inside a
 * transaction or savepoint. The export steps catch their own errors so that one bad table does not
 * stop the rest. gSQL and gMsg are globals that these calls overwrite.
 */
#include "setup/bmZELIO.h"

#include "foundation/Globals.h"
#include "foundation/RecordSql.h"
#include "foundation/SqlLiteral.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "foundation/basTableText.h"
#include "foundation/basVS.h"
#include "hqdata/bmZELIO.h"
#include "platform/Error.h"
#include "platform/SystemServices.h"
#include "platform/UserSettings.h"
#include "platform/WinPath.h"
#include "setup/bmZELUpdate.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <cmath>

namespace zel {

namespace {

const QString kSep = QStringLiteral("\\");
const QString kExportKind = QStringLiteral("資料轉出");
// Rows a batch of the export reads: small enough that a table of any size streams through in
// little memory, large enough that the batches cost little.
constexpr int kExportBatchRows = 5000;

void toLog(const ToolLog& log, const QString& msg)
{
    // An empty log is allowed, so callers pass theirs on without testing it.
    if (log)
        log(kExportKind, msg);
}

// The activity log (which the tool never names) and the tool's log grid.
void report(const ToolLog& log, const QString& msg)
{
    WriteLog(msg);
    toLog(log, msg);
}

// Removes the files of the folder whose name is fileName in another letter case (and the file of
// that exact name too, unless keepExact), so that the folder holds the name in one spelling only.
void removeSpellings(const QString& dir, const QString& fileName, bool keepExact)
{
    const QDir d(dir);
    // The list is read in full before the loop, so deleting files does not disturb it. Hidden and
    // system files are asked for as well, since they would hold the name just the same.
    for (const QString& entry : d.entryList(QDir::Files | QDir::System | QDir::Hidden)) {
        if (entry.compare(fileName, Qt::CaseInsensitive) != 0)
            continue;
        if (keepExact && entry == fileName)
            continue;
        // The first file that cannot be deleted ends the work by an exception; the callers decide
        // whether that matters.
        if (!QFile::remove(d.filePath(entry)))
            throw Error(QStringLiteral("Cannot delete ") + d.filePath(entry), 75);
    }
}

// A file of the folder named fileName in any letter case: preferred is the spelling given, then
// any other; empty when there is none.
QString findSpelling(const QString& dir, const QString& fileName)
{
    const QDir d(dir);
    QString found;
    for (const QString& entry : d.entryList(QDir::Files)) {
        if (entry == fileName)
            return d.filePath(entry);
        // Another spelling is only remembered, since the exact one may still follow in the list:
        // asked for "TK_C.txt", a folder holding just "TK_C.TXT" gives the latter.
        if (found.isEmpty() && entry.compare(fileName, Qt::CaseInsensitive) == 0)
            found = d.filePath(entry);
    }
    return found;
}

// ExportData into a file of a given name: the other spellings of that name go first, the file
// itself is replaced when the new one is whole, or removed when there are no rows or the export
// fails.
bool exportTable(const ConnectionPtr& conn, const QString& folder, const QString& table,
                 const QString& fileName, const QString& where, bool ownerOnly, QString& msg)
{
    msg.clear();
    if (!DirExists(folder)) {
        msg = QStringLiteral("指定的目錄不存在");
        return false;
    }
    const QString dir = resolvePath(AddSep(folder, kSep));
    const QString target = QDir(dir).filePath(fileName);
    // A failed removal is only logged, so the caller still gets the message about what went wrong
    // with the export.
    const auto removeTarget = [&] {
        runStep(OnError::Log, QStringLiteral("bmZELIO_ExportData"),
                [&] { removeSpellings(dir, fileName, false); });
    };
    try {
        // Failing to clear the other spellings is logged and the export goes on.
        removeSpellings(dir, fileName, true);
    } catch (...) {
        ErrorLog(QStringLiteral("bmZELIO_ExportData"));
    }

    std::unique_ptr<TableTextQuery> query;
    try {
        if (!conn)
            throw Error(QStringLiteral("Object variable or With block variable not set"), 91);
        // The name goes into the SQL as plain text, where it cannot be a bound parameter, so it is
        // checked before it is used.
        checkedSqlName(table, QStringLiteral("Table name"));
        gSQL = QStringLiteral(" SELECT * From ") + table;
        // where is a complete clause including its keyword, as TicketRangeFilter builds it.
        if (!where.isEmpty())
            gSQL += QStringLiteral(" ") + where;
        // Gives the file a fixed row order; a table therefore needs an RNo column to be exported.
        gSQL += QStringLiteral(" ORDER BY RNo");
        query = std::make_unique<TableTextQuery>(*conn, gSQL, kExportBatchRows);
    } catch (...) {
        ErrorLog(QStringLiteral("bmZELIO_ExportData"));
        query.reset();
        removeTarget();
        msg = QStringLiteral("無法開啟,Table:") + table;
        return false;
    }
    // No rows counts as success, yet an older file is removed so that it cannot pass for the
    // current content. The message is set here too, so a caller cannot tell failure by a filled
    // msg.
    if (query->isEmpty()) {
        query.reset();
        removeTarget();
        msg = QStringLiteral("無資料,Table:") + table;
        return true;
    }
    TableTextFileOptions options;
    options.ownerOnly = ownerOnly;
    const bool written = saveTableTextInPlace(*query, target, options);
    // The query is released before the clean-up or the event handling below, so neither runs while
    // it is open.
    query.reset();
    if (!written) {
        removeTarget();
        msg = QStringLiteral("轉檔失敗,Table:") + table;
        return false;
    }
    msg = table + QStringLiteral("成功轉出文字檔");
    sys().processEvents();
    return true;
}

// One table of the export set: its outcome on the panel, a failure also in the logs.
void exportOne(const ConnectionPtr& conn, const QString& folder, const QString& table, const QString& where,
               StatusPanel* elaMsg, const ToolLog& log)
{
    // Cleared first so that the panel cannot show the outcome of the table before.
    gMsg.clear();
    if (!ExportData(conn, folder, table, gMsg, where))
        report(log, gMsg);
    DispElaMsg(elaMsg, gMsg);
}

// Copies a ticket file of the export folder (its name in any letter case) into the ticket folder
// under the spelling the stores fetch, through a temporary name; a missing source is passed over.
void copyTicketFile(const QString& exportFolder, const QString& fileName, const QString& ticketFolder,
                    const ToolLog& log)
{
    // ExportData writes "TK_C.TXT" while the stores fetch "TK_C.txt"; the search by any letter
    // case bridges the two.
    const QString source = findSpelling(resolvePath(AddSep(exportFolder, kSep)), fileName);
    if (source.isEmpty())
        return;
    const QString dir = resolvePath(ticketFolder);
    try {
        removeSpellings(dir, fileName, true);
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("Cannot read ") + source + QStringLiteral(": ") + in.errorString(),
                        75);
        // QSaveFile writes to a temporary file and puts it in place on commit. A throw before that
        // discards it and leaves a file already there under this name unchanged.
        QSaveFile out(QDir(dir).filePath(fileName));
        if (!out.open(QIODevice::WriteOnly))
            throw Error(QStringLiteral("Cannot write ") + out.fileName() + QStringLiteral(": ") +
                            out.errorString(),
                        75);
        while (!in.atEnd()) {
            // Reads up to 1 << 20 = 1,048,576 bytes at a time, so memory use does not grow with
            // the file.
            const QByteArray chunk = in.read(1 << 20);
            // An empty chunk alone is no failure; the error state tells a read error from the end
            // of the file.
            if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
                throw Error(QStringLiteral("Cannot read ") + source + QStringLiteral(": ") + in.errorString(),
                            75);
            if (out.write(chunk) != chunk.size())
                throw Error(QStringLiteral("Cannot write ") + out.fileName() + QStringLiteral(": ") +
                                out.errorString(),
                            75);
        }
        if (!out.commit())
            throw Error(QStringLiteral("Cannot write ") + out.fileName() + QStringLiteral(": ") +
                            out.errorString(),
                        75);
    } catch (...) {
        // The error stops here, so the caller goes on with the next ticket file.
        ErrorLog(QStringLiteral("bmZELIO_ExportZELData"));
        report(log, QStringLiteral("無法複製") + fileName + QStringLiteral("到") + ticketFolder +
                        QStringLiteral(": ") + currentError().description);
    }
}

// The tables of the set before the ticket tables: name, and whether it is exported only when the
// table exists.
struct SetTable
{
    const char* name;
    // False exports the table without asking whether it exists; true, used for PRODPLAN only,
    // passes over a missing table without a message.
    bool whenPresent;
};
const SetTable kExportSet[] = {
    {"QZ_APSYS", false},  {"QZ_GRP", false},    {"QZ_MENU", false},    {"QZ_MENUITEM", false},
    {"QZ_PROG", false},   {"QZ_RIGHT", false},  {"QZ_USER", false},    {"ProdDept", false},
    {"xxParam", false},   {"xxCode", false},    {"xxCodeType", false}, {"Cust", false},
    {"VCardLog", false},  {"MenuType", false},  {"MenuItem", false},   {"MenuNote", false},
    {"MatUsage", false},  {"MatList", false},   {"RptTimeSet", false}, {"Shift", false},
    {"VIPPointI", false}, {"GoalStore", false}, {"GoalDept", false},   {"OPCALENDAR", false},
    {"MatOrder", false},  {"Store", false},     {"PRODPLAN", true},    {"PUNCHCARD", false},
    {"VoidCard", false},
};
// Kept out of the set above because these are exported with the date filter, and each only if it
// exists.
const char* const kTicketTables[] = {"TK_C", "TK_H", "TK_I"};

} // namespace

bool ExportData(const ConnectionPtr& conn, const QString& pvPath, const QString& pvTable, QString& pvMsg,
                const QString& pvWhere)
{
    try {
        // The file is named after the table, "Cust" giving "Cust.TXT". ownerOnly is on here and
        // off for the files that ExportTKDownloadFile writes for the stores.
        return exportTable(conn, pvPath, pvTable, pvTable + QStringLiteral(".TXT"), pvWhere, true, pvMsg);
    } catch (...) {
        ErrorLog(QStringLiteral("bmZELIO_ExportData"));
        return false;
    }
}

bool LoadDataToDB(const QString& pvFile, const QString& pvTable, const ConnectionPtr& conn, long& pCnt)
{
    try {
        if (!conn)
            throw Error(QStringLiteral("Object variable or With block variable not set"), 91);
        TableTextLoadOptions options;
        options.skipRNo = true;
        options.failFast = true;
        options.yieldPerBatch = true;
        // pCnt is assigned only when the load returns; after a failure it keeps the caller's
        // value.
        pCnt = loadTableTextFile(pvFile, pvTable, *conn, options);
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("LoadDataToDB"));
        return false;
    }
}

// Replaces the whole content of the table named by the file, so "Cust.TXT" goes into Cust. The
// delete and the load stand or fall together: on a failure the undo brings the old rows back. A
// missing folder returns false with an empty pvMsg, the other failures with a text.
bool ImportData(const ConnectionPtr& conn, const QString& pvPath, const QString& pvFileName, QString& pvMsg)
{
    pvMsg.clear();
    if (!DirExists(pvPath))
        return false;
    const QString folder = AddSep(pvPath, kSep);
    const QString table = GetFileNameNoExt(pvFileName);
    bool exists = false;
    // An exception during the check counts as a missing table. The name test comes before the
    // lookup and keeps anything but a plain name out of the delete statement below.
    runStep(OnError::Ignore, QString(),
            [&] { exists = conn && conn->isOpen() && isPlainSqlName(table) && conn->tableExists(table); });
    if (!exists) {
        pvMsg = QStringLiteral("沒有指定的資料表,Table:") + table;
        return false;
    }
    Connection& cnn = *conn;
    // With no transaction open, the import starts and ends its own; inside a caller's it uses a
    // savepoint, so a failure undoes the import alone and the caller still decides on the commit.
    const bool own = cnn.transactionDepth() == 0;
    const QString savepoint = QStringLiteral("zel_import");
    bool begun = false;
    const auto undo = [&] {
        // Nothing is undone if the transaction or savepoint could not be started.
        if (!begun)
            return;
        runStep(OnError::Ignore, QString(), [&] {
            if (own) {
                // The transaction may already be over, for instance after a failed commit, so the
                // depth is asked again.
                if (cnn.transactionDepth() > 0)
                    cnn.RollbackTrans();
            } else {
                // Rolling back to a savepoint leaves it defined; it is released afterwards so that
                // it does not linger in the caller's transaction.
                cnn.RollbackToSavepoint(savepoint);
                cnn.ReleaseSavepoint(savepoint);
            }
        });
    };
    const QString failed = QStringLiteral("無法轉入資料,Table :") + table;
    try {
        if (own)
            cnn.BeginTrans();
        else
            cnn.Savepoint(savepoint);
        begun = true;
        gSQL = QStringLiteral("Delete from ") + table;
        cnn.Execute(gSQL);
    } catch (...) {
        ErrorReport(QStringLiteral("bmZELIO_ImportData"));
        undo();
        pvMsg = failed;
        return false;
    }
    sys().processEvents();
    long count = 0;
    bool ok = LoadDataToDB(folder + pvFileName, table, conn, count);
    if (ok) {
        // A commit that fails makes the import a failure like a bad file, and takes the same path
        // to undo.
        try {
            if (own)
                cnn.CommitTrans();
            else
                cnn.ReleaseSavepoint(savepoint);
        } catch (...) {
            ErrorReport(QStringLiteral("bmZELIO_ImportData"));
            ok = false;
        }
    }
    if (!ok) {
        undo();
        pvMsg = failed;
        return false;
    }
    pvMsg = QStringLiteral("轉入") + table + QStringLiteral("資料,筆數:") + QString::number(count);
    sys().processEvents();
    return true;
}

// Takes the first entry that is not blank: FTPRoot under ZELUpdate, then FTPRoot under ZEL, then
// the fixed folder. Trimming is for the test only; the value is returned as stored.
QString ExportFTPRoot()
{
    QString root =
        settings::GetSetting(QStringLiteral("ZEL"), QStringLiteral("ZELUpdate"), QStringLiteral("FTPRoot"));
    if (root.trimmed().isEmpty())
        root = settings::GetSetting(QStringLiteral("ZEL"), QStringLiteral("ZEL"), QStringLiteral("FTPRoot"));
    if (root.trimmed().isEmpty())
        root = QStringLiteral("D:\\FTPDIR");
    return root;
}

// Limits the ticket export to rows filed in the last so many days, counted from midnight. A
// parameter of 30 on 31 March gives rows from 1 March 00:00 on. A missing, zero or negative value
// gives an empty text, which means all rows.
QString TicketRangeFilter()
{
    QString value;
    if (!getParamValue(QStringLiteral("EXPORT_TK_RANGE"), value))
        value.clear();
    const double n = Val(value);
    // Written as a negated comparison so that a value that is not a number would also end up here.
    if (!(n > 0))
        return QString();
    // Rounds to whole days: 2.5 becomes 3, and 0.4 becomes 0, which means from midnight today.
    const qint64 days = std::llround(n);
    const QDateTime from(QDate::currentDate().addDays(-days), QTime(0, 0));
    return QStringLiteral(" where filedate >= ") + QuotDate(from);
}

void ExportZELData(const ConnectionPtr& conn, const QString& pvPath, StatusPanel* elaMsg, const ToolLog& log)
{
    runStep(OnError::Log, QStringLiteral("bmZELIO_ExportZELData"), [&] {
        // Trimmed and put in upper case, so "y" or " Y " in the INI file switches on the download
        // files as well.
        const QString download =
            ReadINI(kZELIni, QStringLiteral("PARAM"), QStringLiteral("EXPORT_TK_VALID")).trimmed().toUpper();
        for (const SetTable& t : kExportSet) {
            const QString table = QLatin1String(t.name);
            // Each table runs as a step of its own: an exception is logged and the loop goes on
            // with the next one.
            runStep(OnError::Log, QStringLiteral("bmZELIO_ExportZELData"), [&] {
                if (!t.whenPresent || DBTableExists(conn, table))
                    exportOne(conn, pvPath, table, QString(), elaMsg, log);
            });
        }
        QString filter;
        // If the parameter cannot be read, the filter stays empty and the ticket tables are
        // exported in full.
        runStep(OnError::Log, QStringLiteral("bmZELIO_ExportZELData"), [&] { filter = TicketRangeFilter(); });
        for (const char* name : kTicketTables) {
            const QString table = QLatin1String(name);
            runStep(OnError::Log, QStringLiteral("bmZELIO_ExportZELData"), [&] {
                if (DBTableExists(conn, table))
                    exportOne(conn, pvPath, table, filter, elaMsg, log);
            });
        }

        const QString root = ExportFTPRoot();
        if (!DirExists(root)) {
            report(log, QStringLiteral("FTP根目錄不存在,未複製票券檔:") + root);
            // Leaves only this step; the table files are already written in the export folder by
            // then.
            return;
        }
        QString ticketFolder = AddSep(root, kSep) + QStringLiteral("TK");
        if (!DirExists(ticketFolder)) {
            // mkdir creates just the last level, which is enough because the root was found above.
            // It reports failure by its return value, so the folder is looked for again
            // afterwards.
            runStep(OnError::Log, QStringLiteral("bmZELIO_ExportZELData"),
                    [&] { QDir().mkdir(resolvePath(ticketFolder)); });
            if (!DirExists(ticketFolder)) {
                report(log, QStringLiteral("無法建立票券目錄,未複製票券檔:") + ticketFolder);
                return;
            }
        }
        ticketFolder = AddSep(ticketFolder, kSep);
        copyTicketFile(pvPath, QStringLiteral("TK_C.txt"), ticketFolder, log);
        // TK_C is copied in either case. With "Y", TK_H and TK_I are not copied but written
        // straight from the database, chosen by validity date instead of by file date.
        if (download == QLatin1String("Y")) {
            ExportTKDownloadFile(conn, ticketFolder, log);
            return;
        }
        copyTicketFile(pvPath, QStringLiteral("TK_H.txt"), ticketFolder, log);
        copyTicketFile(pvPath, QStringLiteral("TK_I.txt"), ticketFolder, log);
    });
}

// Writes the sold-ticket tables for the stores, leaving out tickets whose date lies more than 100
// days back. The start, the end and each failure go to the log.
void ExportTKDownloadFile(const ConnectionPtr& conn, const QString& pvPath, const ToolLog& log)
{
    try {
        // In a leap year, a run on 10 April gives 1 January; the >= below keeps tickets of that
        // day itself.
        const QDate cutoff = QDate::currentDate().addDays(-100);
        report(log, QStringLiteral("***轉出有效期在") + cutoff.toString(QStringLiteral("yyyy/MM/dd")) +
                        QStringLiteral("之後的票券,供分店使用***"));
        // Each table has its date in a column of its own. Rows where that column is NULL do not
        // meet the comparison and are left out.
        const struct
        {
            const char* table;
            const char* column;
        } files[] = {{"TK_H", "TKValidDate"}, {"TK_I", "TKDateE"}};
        for (const auto& f : files) {
            const QString table = QLatin1String(f.table);
            if (!DBTableExists(conn, table)) {
                report(log, table + QStringLiteral("不存在"));
                continue;
            }
            gMsg.clear();
            const QString where = QStringLiteral(" where ") + QLatin1String(f.column) +
                                  QStringLiteral(" >= ") + QuotDate(cutoff);
            // A table without matching rows returns true, so nothing is logged for it and its
            // earlier file is gone.
            if (!exportTable(conn, pvPath, table, table + QStringLiteral(".txt"), where, false, gMsg))
                report(log, gMsg);
        }
        report(log, QStringLiteral("***轉出分店票券檔完成***"));
    } catch (...) {
        ErrorLog(QStringLiteral("bmZELIO_ExportTKDownloadFile"));
        toLog(log, QStringLiteral("轉出分店票券檔失敗: ") + currentError().description);
    }
}

// Exports PO_H and PO_I, each as its own step, so PO_I is still tried when PO_H fails. Unlike
// exportOne, a failure is sent only to the tool's log, not to the activity log by this function.
void ExportPOData(const ConnectionPtr& conn, const QString& pvPath, StatusPanel* elaMsg, const ToolLog& log)
{
    for (const char* name : {"PO_H", "PO_I"}) {
        runStep(OnError::Ignore, QString(), [&] {
            gMsg.clear();
            if (!ExportData(conn, pvPath, QLatin1String(name), gMsg))
                toLog(log, gMsg);
            DispElaMsg(elaMsg, gMsg);
        });
    }
}

} // namespace zel
