// The setup tool's SQL runner: typed statements run on the headquarters database and on the
// database of every store.
#include "setup/fmZELUpdate.h"

#include "foundation/SqlLiteral.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "foundation/basMask.h"
#include "foundation/basVS.h"
#include "platform/JetSql.h"
#include "platform/StatusPanel.h"
#include "platform/SystemServices.h"
#include "setup/bmZELUpdate.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>

namespace zel {

namespace {

// Passed to ConnectServer and to each WriteFGLog call here, so the lines of one run share the same
// kind text.
const QString kRunKind = QStringLiteral("更新資料庫");

} // namespace

// Splits the typed text once, then runs the same statements on the headquarters database and on
// the store databases in storeid order, each part only when its box is ticked. The work sits in a
// lambda so that a plain return leaves the run while the closing of the store connection below
// still happens. A failed connection to a store ends the run; the stores after it are not tried.
void fmZELUpdate::cmdUpdateDB2_Click()
{
    // Declared outside the try block so that it can still be closed after an error has been
    // reported.
    ConnectionPtr storeCnn;
    try {
        [&] {
            gSQL = trimSpaces(txtSQL->toPlainText());
            if (gSQL.isEmpty()) {
                DispElaMsg(elaMsg, QStringLiteral("請輸入SQL指令"));
                return;
            }
            // A text such as ";;" holds no statement; without this test it would pass through the
            // run and be reported as completed.
            if (trimSpaces(QString(gSQL).remove(QLatin1Char(';'))).isEmpty()) {
                DispElaMsg(elaMsg, QStringLiteral("SQL指令不可以只有分號"));
                return;
            }
            // A ";" inside a quoted text, a quoted name or a comment ends no statement; a text
            // whose quote or comment is left open runs nowhere.
            const SqlSplit split = splitSqlStatements(gSQL, optPostgres->isChecked() ? SqlDialect::PostgreSQL
                                                                                     : SqlDialect::SqlServer);
            if (split.unclosed) {
                DispElaMsg(elaMsg, QStringLiteral("SQL指令的引號或註解沒有結束,未執行任何指令"));
                return;
            }
            if (!ConnectServer(kRunKind)) {
                gMsg = QStringLiteral("無法連線到ZEL資料庫");
                WriteFGLog(kRunKind, gMsg);
                DispElaMsg(elaMsg, gMsg);
                return;
            }
            SetDBType(gCnn);
            // Whether every statement ran on every database: only then may the program end by
            // itself, since the log grid is the run's only record.
            bool clean = true;
            if (chkUpdateZEL->isChecked())
                clean = ExecSQL(split.parts, QStringLiteral("ZEL"), QStringLiteral("ZEL"), gCnn) && clean;
            if (chkUpdateStore->isChecked()) {
                // gSQL is reused from here on; the typed statements live on in split.parts.
                gSQL = QStringLiteral("select storeid , compno as DBName from store ") +
                       QStringLiteral(" order by storeID ");
                RecordsetPtr rs = gCnn->OpenRecordset(gSQL);
                if (rs->EOF_()) {
                    gMsg = QStringLiteral("無分店設定");
                    DispElaMsg(elaMsg, gMsg);
                }
                for (; !rs->EOF_(); rs->MoveNext()) {
                    const QString storeID = valueText(rs->value(QStringLiteral("storeid")));
                    const QString dbName = trimSpaces(valueText(rs->value(QStringLiteral("DBName"))));
                    // A store without a database name is logged and makes the run count as not
                    // clean, but the loop goes on with the next store.
                    if (dbName.isEmpty()) {
                        WriteFGLog(kRunKind, storeID + QStringLiteral("未設定資料庫名稱"));
                        clean = false;
                    } else {
                        // The database name enters the connection string only as a plain name.
                        if (!isPlainSqlName(dbName, u"-") ||
                            !ConnectADO(ServerConnectString(dbName), storeCnn)) {
                            WriteFGLog(kRunKind, QStringLiteral("連接") + storeID + QStringLiteral("(") +
                                                     dbName + QStringLiteral(")資料庫失敗"));
                            return;
                        }
                        DispElaMsg(elaMsg, QStringLiteral("連線到") + storeID);
                        // ExecSQL stands left of the && so that an earlier failure does not
                        // short-circuit the call and skip this store.
                        clean = ExecSQL(split.parts, dbName, storeID, storeCnn) && clean;
                    }
                    sys().processEvents();
                }
            }
            if (chkUpdateClose->isChecked()) {
                if (clean) {
                    EndProgram();
                    return;
                }
                tabPage->setCurrentIndex(3);
            }
            gMsg = QStringLiteral("作業完成");
            DispElaMsg(elaMsg, gMsg);
        }();
    } catch (...) {
        ErrorReport(QStringLiteral("fmZELUpdate_cmdUpdateDB2_Click"));
    }
    // Runs on each way out of the lambda; an error while closing is ignored because the run's
    // result is already settled.
    runStep(OnError::Ignore, QString(), [&] {
        if (storeCnn)
            storeCnn->Close();
    });
    storeCnn.reset();
}

// Runs each statement by itself and goes on after a failure, so one bad statement does not hold
// back the rest. False when at least one failed. Blank parts are skipped without a log line: "a;
// ;b" runs two statements.
bool fmZELUpdate::ExecSQL(const QStringList& pvParts, const QString& pvDBName, const QString& pvStoreID,
                          ConnectionPtr& conn)
{
    bool allRan = true;
    const QString where =
        QStringLiteral(",資料庫:") + pvDBName + QStringLiteral("(") + pvStoreID + QStringLiteral(")");
    for (const QString& part : pvParts) {
        runStep(OnError::Ignore, QString(), [&] {
            gSQL = trimSpaces(part);
            if (!gSQL.isEmpty()) {
                QString failure;
                try {
                    // Without a connection each statement is logged as failed with this error
                    // instead of dereferencing null.
                    if (!conn)
                        throw Error(QStringLiteral("Object variable or With block variable not set"), 91);
                    conn->Execute(gSQL);
                } catch (...) {
                    // The description is masked before it reaches the log, and simplified() turns
                    // line breaks into single spaces so that the entry stays on one line.
                    failure = maskSecrets(currentError().description).simplified();
                    if (failure.isEmpty())
                        failure = QStringLiteral("?");
                }
                if (failure.isEmpty()) {
                    WriteFGLog(kRunKind, QStringLiteral("SQL指令執行成功") + where);
                } else {
                    allRan = false;
                    WriteFGLog(kRunKind,
                               QStringLiteral("SQL指令執行失敗") + where + QStringLiteral(",") + failure);
                }
            }
            sys().processEvents();
        });
    }
    return allRan;
}

} // namespace zel
