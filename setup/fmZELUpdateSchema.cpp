// The setup tool's schema upgrade (step 04): the production plan and ticket tables created when
// missing, the newer columns added to older tables, MATUSAGE.StkNo widened. What is there is read
// from the catalogue, so the upgrade can run any number of times.
#include "setup/fmZELUpdate.h"

#include "foundation/Globals.h"
#include "foundation/basBase.h"
#include "foundation/basVS.h"
#include "hqdata/bmZELIO.h"
#include "platform/Error.h"
#include "platform/StatusPanel.h"
#include "setup/SchemaUpgrade.h"

#include <QApplication>
#include <QRadioButton>

namespace zel {

void fmZELUpdate::cmdUpdateDB_Click()
{
    try {
        if (!ConnectServer(QStringLiteral("資料轉出")))
            return;
        AddTable_PRODPLAN();
        AddField_VIPPointI();
        AddField_OCheck();
        AddTable_TK_C();
        AddTable_TK_H();
        AddTable_TK_I();
        AddField_MatIO();
        AddField_MatRpt();
        gMsg = QStringLiteral("資料庫更新完成");
        DispElaMsg(elaMsg, gMsg);
    } catch (...) {
        ErrorReport(QStringLiteral("fmZELUpdate_cmdUpdateDB_Click"));
    }
}

void fmZELUpdate::AddTable_PRODPLAN()
{
    addUpgradeTable(QStringLiteral("PRODPLAN"));
}

void fmZELUpdate::AddTable_TK_C()
{
    addUpgradeTable(QStringLiteral("TK_C"));
}

void fmZELUpdate::AddTable_TK_H()
{
    addUpgradeTable(QStringLiteral("TK_H"));
}

void fmZELUpdate::AddTable_TK_I()
{
    addUpgradeTable(QStringLiteral("TK_I"));
}

// A missing table is created with its indexes; on PostgreSQL all of it in one transaction, so a
// failed index leaves no table and the next run makes it whole.
void fmZELUpdate::addUpgradeTable(const QString& table)
{
    const QString kind = QStringLiteral("新增檔案");
    try {
        if (DBTableExists(gCnn, table)) {
            WriteFGLog(kind, table + QStringLiteral("已存在!!"));
            return;
        }
        if (!gCnn)
            throw Error(QStringLiteral("Object variable or With block variable not set"), 91);
        const bool pg = optPostgres->isChecked();
        if (pg)
            gCnn->BeginTrans();
        try {
            gSQL = schema::createTableSql(table, pg);
            gCnn->Execute(gSQL);
            for (const QString& index : schema::createIndexSql(table)) {
                gSQL = index;
                gCnn->Execute(gSQL);
            }
            if (pg)
                gCnn->CommitTrans();
        } catch (...) {
            if (pg)
                runStep(OnError::Ignore, QString(), [] {
                    if (gCnn->transactionDepth() > 0)
                        gCnn->RollbackTrans();
                });
            throw;
        }
        for (const schema::UpgradeTable& t : schema::upgradeTables())
            if (t.name == table)
                WriteFGLog(kind, t.createdMsg);
        QApplication::processEvents();
    } catch (...) {
        ErrorReport(QStringLiteral("fmZELUpdate_AddTable_") + table);
    }
}

void fmZELUpdate::AddField_VIPPointI()
{
    addUpgradeColumns(QStringLiteral("VIPPointI"), QStringLiteral("fmZELUpdate_AddField_VIPPointI"));
}

void fmZELUpdate::AddField_OCheck()
{
    addUpgradeColumns(QStringLiteral("OCheck"), QStringLiteral("fmZELUpdate_AddField_OCheck"));
}

void fmZELUpdate::AddField_MatIO()
{
    addUpgradeColumns(QStringLiteral("MatIO"), QStringLiteral("fmZELUpdate_AddField_MatIO"));
}

void fmZELUpdate::AddField_MatRpt()
{
    addUpgradeColumns(QStringLiteral("MatRpt"), QStringLiteral("fmZELUpdate_AddField_MatRpt"));
    // StkNo of MATUSAGE to 16 characters of its own type; a wider one stays as it is. Nothing is
    // logged, and a failure is passed over.
    runStep(OnError::Ignore, QString(), [this] {
        if (!gCnn || !gCnn->isOpen())
            return;
        const bool pg = optPostgres->isChecked();
        gSQL = QStringLiteral(
                   "SELECT DATA_TYPE, CHARACTER_MAXIMUM_LENGTH FROM INFORMATION_SCHEMA.COLUMNS WHERE ") +
               (pg ? QStringLiteral("TABLE_SCHEMA = current_schema()")
                   : QStringLiteral("TABLE_SCHEMA = SCHEMA_NAME()")) +
               QStringLiteral(" AND LOWER(TABLE_NAME) = 'matusage' AND LOWER(COLUMN_NAME) = 'stkno'");
        RecordsetPtr rs = gCnn->OpenRecordset(gSQL);
        if (rs->EOF_())
            return;
        const QVariant length = rs->value(1);
        if (length.isNull() || length.toLongLong() <= 0 || length.toLongLong() >= 16)
            return;
        const QString sql = schema::widenStkNoSql(pg, rs->value(0).toString());
        if (sql.isEmpty())
            return;
        gSQL = sql;
        gCnn->Execute(gSQL);
    });
    QApplication::processEvents();
}

// Each column that the catalogue lacks is added; one that it holds gives the present line. A
// refused change ends the step through its error report.
void fmZELUpdate::addUpgradeColumns(const QString& table, const QString& procName)
{
    try {
        if (!gCnn)
            throw Error(QStringLiteral("Object variable or With block variable not set"), 91);
        const bool pg = optPostgres->isChecked();
        for (const schema::AddedColumn& c : schema::addedColumns(table)) {
            if (gCnn->tableColumns(c.table).contains(c.column, Qt::CaseInsensitive)) {
                WriteFGLog(c.kind, QStringLiteral("欄位(") + c.logName + QStringLiteral(")已存在"));
                continue;
            }
            gSQL = pg ? c.pgSql : c.msSql;
            gCnn->Execute(gSQL);
            WriteFGLog(c.kind, QStringLiteral("新增欄位:(") + c.logName + QStringLiteral(")"));
        }
    } catch (...) {
        ErrorReport(procName);
    }
    QApplication::processEvents();
}

} // namespace zel
