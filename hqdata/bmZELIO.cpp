/*
 * Provides database, folder and parameter-file helpers that turn failures into a plain result.
 * Optional work runs in runStep with OnError::Ignore and leaves a default result, while work whose
 * failure matters sits in a try block that ends in ErrorReport. The globals gCnn, gDBType, gSQL
 * and gMsg are shared with the rest of the program, and some routines overwrite gSQL or gMsg, so a
 * caller must not keep its own text there across a call. The PostgreSQL paths come from a chain of
 * settings in which later defaults are built from earlier values.
 */
#include "hqdata/bmZELIO.h"

#include "foundation/Globals.h"
#include "foundation/RecordSql.h"
#include "foundation/SqlLiteral.h"
#include "foundation/basADODB.h"
#include "foundation/basADOFG.h"
#include "foundation/basBase.h"
#include "platform/FlexGrid.h"
#include "platform/SystemServices.h"
#include "platform/WinPath.h"

#include <cmath>
#include <QDir>
#include <QVector>

namespace zel {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
// One fixed name is enough, because execIgnoringError ends its savepoint before it returns and
// successive calls therefore do not stack.
const QString kSavepoint = QStringLiteral("zel_db_utility");

// Runs a statement whose failure is ignored; inside a transaction under a savepoint, so that a
// failure leaves the transaction usable.
void execIgnoringError(Connection& cnn, const QString& sql)
{
    runStep(OnError::Ignore, QString(), [&] {
        // Without an open transaction there is nothing to protect, and PostgreSQL refuses
        // SAVEPOINT outside a transaction block, so the statement runs alone.
        if (cnn.transactionDepth() <= 0) {
            cnn.Execute(sql);
            return;
        }
        cnn.Savepoint(kSavepoint);
        try {
            cnn.Execute(sql);
            cnn.ReleaseSavepoint(kSavepoint);
        } catch (...) {
            // The cleanup has its own ignored step so that a failure in it cannot replace the
            // exception being handled. Rolling back to a savepoint leaves it defined, which is why
            // the release still follows.
            runStep(OnError::Ignore, QString(), [&] {
                cnn.RollbackToSavepoint(kSavepoint);
                cnn.ReleaseSavepoint(kSavepoint);
            });
            // The outer runStep swallows this, so the caller sees nothing of the failure.
            throw;
        }
    });
}

QString installIni()
{
    return gInstallIni.isEmpty() ? gIniFile : gInstallIni;
}

QString setting(const QString& key, const QString& defaultValue)
{
    // An entry made only of spaces counts as missing: trimming leaves it empty and the default
    // applies.
    const QString v = ReadINI(installIni(), QStringLiteral("PARAM"), key).trimmed();
    return v.isEmpty() ? defaultValue : v;
}

QString withoutTrailingSeparator(QString path)
{
    // The size test keeps a lone "/" as the root folder. "/usr/lib//" loses both trailing
    // separators and becomes "/usr/lib".
    while (path.size() > 1 && (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'))))
        path.chop(1);
    return path;
}

double numberOf(const Recordset& rs, const QString& field)
{
    // The value goes through its text, so a null sum, which SQL gives when no row matches, counts
    // as 0.
    return Val(valueText(rs.value(field)));
}

} // namespace

void AddField_OrderSum_TypeNo()
{
    runStep(OnError::Ignore, QString(), [] {
        // This probe text is only left in gSQL and is not run; the catalogue checks below decide
        // whether anything is done.
        gSQL = QStringLiteral("select typeno from ordersum ") + QStringLiteral(" where 1 <> 1 ");
        if (!gCnn || !gCnn->isOpen())
            return;
        Connection& cnn = *gCnn;
        if (!cnn.tableExists(QStringLiteral("ordersum")))
            return;
        if (cnn.tableColumns(QStringLiteral("ordersum"))
                .contains(QStringLiteral("typeno"), Qt::CaseInsensitive))
            return;
        // The other branch leaves out the word COLUMN, which a dialect such as SQL Server does not
        // accept after ADD.
        if (gDBType == QLatin1String("PG_SQL"))
            gSQL = QStringLiteral("Alter table ordersum add column typeno int null ");
        else
            gSQL = QStringLiteral("Alter table ordersum add typeno int null");
        execIgnoringError(cnn, gSQL);
        sys().processEvents();
        // Reached only in a call that found the column missing, so later calls do not touch the
        // rows again. It is tried even when the ALTER failed, since each statement's error is
        // ignored separately.
        gSQL = QStringLiteral("update ordersum set typeno = 0 where typeno is null ");
        execIgnoringError(cnn, gSQL);
        sys().processEvents();
    });
}

bool DBTableExists(const ConnectionPtr& conn, const QString& TableName)
{
    bool result = false;
    runStep(OnError::Ignore, QString(), [&] {
        if (!conn || !conn->isOpen())
            return;
        // The name is joined into the text without quotes, so any other name stops here, before
        // gSQL is changed.
        if (!isPlainSqlName(TableName))
            return;
        gSQL = QStringLiteral("Select count(*) from ") + TableName + QStringLiteral(" Where 1 <> 1 ");
        result = conn->tableExists(TableName);
    });
    return result;
}

QString GetBackupDir(const QString& DefaultDir)
{
    QString result;
    runStep(OnError::Ignore, QString(), [&] {
        QString folder;
        // A failed lookup clears the folder, so that whatever the call left in it cannot be taken
        // for a setting.
        if (!getParamValue(QStringLiteral("BakPath"), folder))
            folder.clear();
        if (folder.isEmpty())
            folder = DefaultDir.isEmpty() ? QStringLiteral("D:\\ZEL_SD") : DefaultDir;
        // A folder in Linux form gets "/", one in the stored Windows form "\".
        const QString sep = folder.contains(QLatin1Char('/')) && !folder.contains(QLatin1Char('\\'))
                                ? QStringLiteral("/")
                                : QStringLiteral("\\");
        // mkdir makes only the last level: for "/data/a/b" the folder "/data/a" must already
        // exist. The result keeps the path as it was configured, not the resolved form given to
        // mkdir.
        if (DirExists(folder) || QDir().mkdir(resolvePath(folder))) {
            result = AddSep(folder, sep);
            return;
        }
        gMsg = QStringLiteral("無法建立備份目錄(") + folder + QStringLiteral("),中止備份作業");
        WriteAPLog(programName(), QStringLiteral("Backup"), gMsg);
    });
    return result;
}

namespace {

// Sums read back as binary floating point (a REAL column sums 0.1 + 0.2 to 0.30000000000000004)
// are compared at the four decimals that the amount columns hold.
bool sameToFourDecimals(double a, double b)
{
    // Both sides are rounded to whole ten-thousandths: 0.30000000000000004 and 0.3 both become
    // 3000. This is no tolerance band, as 1.00004 becomes 10000 and 1.00006 becomes 10001, so
    // these two differ.
    return std::llround(a * 10000.0) == std::llround(b * 10000.0);
}

} // namespace

bool CheckTxnData(ConnectionPtr& conn, const QString& OPDate)
{
    try {
        // Thrown inside the try block on purpose of flow: the handler below reports it like a
        // database error and returns false.
        if (!conn)
            throw Error(QStringLiteral("Object variable or With block variable not set"), 91);
        // The totals start at 0, so a day without bills, closing row and items compares 0 with 0
        // twice and passes.
        double billTotal = 0;
        double orderTotal = 0;
        RecordsetPtr rs = conn->OpenRecordset(QStringLiteral("Select sum(CheckAmt) as sumCheckAmt , ") +
                                              QStringLiteral(" sum(orderamt) as sumOrderAmt from OCheck ") +
                                              QStringLiteral(" Where opdate = ") + QuotStr(OPDate) +
                                              QStringLiteral("   and delmark <> 'X' "));
        if (!rs->EOF_()) {
            billTotal = numberOf(*rs, QStringLiteral("sumCheckAmt"));
            // The query spells the alias sumOrderAmt and PostgreSQL folds it to lower case, so the
            // lookup by name has to ignore case.
            orderTotal = numberOf(*rs, QStringLiteral("SumOrderAmt"));
        }
        double closing = 0;
        rs = conn->OpenRecordset(QStringLiteral("Select checkamt from m_check ") +
                                 QStringLiteral(" Where opdate = ") + QuotDate(OPDate));
        // Only the first closing row is read and nothing is summed, so the check rests on one
        // m_check row per day.
        if (!rs->EOF_())
            closing = numberOf(*rs, QStringLiteral("checkamt"));
        // A mismatch here settles the result, and the item query is not run.
        if (!sameToFourDecimals(billTotal, closing))
            return false;
        double itemTotal = 0;
        rs = conn->OpenRecordset(QStringLiteral("Select sum(Amt) as sumAmt from Orderi") +
                                 QStringLiteral(" Where opdate = ") + QuotDate(OPDate));
        if (!rs->EOF_())
            itemTotal = numberOf(*rs, QStringLiteral("SumAmt"));
        return sameToFourDecimals(orderTotal, itemTotal);
    } catch (...) {
        ErrorReport(QStringLiteral("bmZELIO_CheckTxnData"));
        return false;
    }
}

PgLayout pgLayout()
{
    PgLayout l;
    // The version must be read first because three folder defaults contain it, and installDir must
    // precede binDir. With only PGVersion=14 set, binDir becomes "/usr/lib/postgresql/14/bin";
    // with PGDir=/opt/pg/ it becomes "/opt/pg/bin".
    l.versionTag = setting(QStringLiteral("PGVersion"), QStringLiteral("15"));
    l.installDir = withoutTrailingSeparator(
        setting(QStringLiteral("PGDir"), QStringLiteral("/usr/lib/postgresql/") + l.versionTag));
    l.binDir =
        withoutTrailingSeparator(setting(QStringLiteral("PGBinDir"), l.installDir + QStringLiteral("/bin")));
    l.dataDir = withoutTrailingSeparator(
        setting(QStringLiteral("PGDataDir"),
                QStringLiteral("/var/lib/postgresql/") + l.versionTag + QStringLiteral("/main")));
    l.confDir = withoutTrailingSeparator(
        setting(QStringLiteral("PGConfDir"),
                QStringLiteral("/etc/postgresql/") + l.versionTag + QStringLiteral("/main")));
    return l;
}

QString getPGdir(QString& VerTag)
{
    QString result;
    // Cleared at once, so a missing folder or an error cannot leave the caller's former tag beside
    // an empty result.
    VerTag.clear();
    try {
        const PgLayout l = pgLayout();
        if (DirExists(l.installDir)) {
            result = l.installDir;
            VerTag = l.versionTag;
        }
    } catch (...) {
        ErrorReport(QStringLiteral("bmZELIO_getPGdir"));
    }
    return result;
}

bool LoadFG2(FlexGrid* grid, const QString& SQL, ConnectionPtr& conn, bool Append)
{
    bool result = false;
    RecordsetPtr rs;
    try {
        if (!conn)
            throw Error(QStringLiteral("Object variable or With block variable not set"), 91);
        rs = conn->OpenRecordset(SQL);
        if (!grid)
            throw Error(QStringLiteral("Object variable or With block variable not set"), 91);
        // The query is already open at this point, so one that fails to open leaves the grid's old
        // rows in place.
        grid->setEditable(FlexGrid::EditNone);
        grid->setRedraw(false);
        if (!Append)
            grid->setRows(grid->FixedRows());
        // An empty result is no error but still gives false; the column count then stays as it
        // was.
        if (!rs->EOF_()) {
            const int n = rs->FieldCount();
            grid->setCols(n);
            // Decided once per column, since the field types do not change from row to row.
            QVector<bool> dateOnly(n, false);
            for (int i = 0; i < n; ++i) {
                const FieldInfo& f = rs->fieldInfo(i);
                if (f.type == adDBDate)
                    dateOnly[i] = true;
                else if (f.type == adDate || f.type == adDBTimeStamp)
                    dateOnly[i] = f.name != QLatin1String("FileDate") && f.name != QLatin1String("UpdDate");
            }
            for (; !rs->EOF_(); rs->MoveNext()) {
                QString line;
                for (int i = 0; i < n; ++i) {
                    const QVariant v = rs->value(i);
                    line += dateOnly[i] ? DBDateDisp(v) : valueText(v);
                    line += QLatin1Char('\t');
                }
                grid->AddItem(line);
                // AddItem appends at the end, so the new row is the last one, Rows() - 1.
                grid->setRowData(grid->Rows() - 1, kLoadedRowMark);
            }
            result = true;
        }
    } catch (...) {
        ErrorReport(QStringLiteral("LoadFG2") + kCrLf + QStringLiteral("pvSQL:") + SQL);
        result = false;
    }
    // Runs after success and failure alike, because redrawing was switched off above and the grid
    // would otherwise stay frozen after an error.
    runStep(OnError::Ignore, QString(), [&] {
        if (rs)
            rs->Close();
        if (grid) {
            grid->setRedraw(true);
            // Row 1 exists only from two rows upwards.
            if (grid->Rows() >= 2)
                grid->setRow(1);
        }
    });
    return result;
}

} // namespace zel
