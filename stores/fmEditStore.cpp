// The store editor: the store list, new stores and their databases, and the store ID change.
#include "stores/fmEditStore.h"

#include "dialogs/FormInstance.h"
#include "dialogs/frmInput.h"
#include "dialogs/frmMsg.h"
#include "dialogs/frmSure.h"
#include "foundation/RecordSql.h"
#include "foundation/basADODB.h"
#include "foundation/basADOFG.h"
#include "foundation/basBase.h"
#include "hqdata/bmZELIO.h"
#include "hqdata/fdZEL.h"
#include "platform/FlexGrid.h"
#include "platform/IndexTab.h"
#include "platform/StatusPanel.h"
#include "platform/SystemServices.h"
#include "platform/TextFile.h"
#include "stores/bmStoreDB.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace zel {

namespace {

// Runs a modal window over the list of stores. New stores first gather as marked rows in the grid.
// 執行 then takes those rows one by one: it tests each against STORE and the server, inserts it
// through gCnn and has its database made by scripts in the program folder. The ID change skips
// that path and works at once on the selected row, inside one transaction. The button handlers
// leave their outcome in m_cancelled and hide the window, which lets ShowForm return. gDBType
// decides which scripts are used and how far a new code is tested.
constexpr int kTwipsPerPixel = 15;

QString scriptPath(const QString& name)
{
    return QDir(AppPath()).filePath(name);
}

// The name of the headquarters database on the main connection (empty for a database file).
QString hqDatabaseName()
{
    if (!gCnn)
        return QString();
    // The look-up in the map is case-sensitive, so both keys are asked for in upper case. DATABASE
    // counts first and INITIAL CATALOG is taken when it is absent; with neither the result is
    // empty.
    const QMap<QString, QString> a = Connection::parseConnectionString(gCnn->ConnectionString());
    return a.value(QStringLiteral("DATABASE"), a.value(QStringLiteral("INITIAL CATALOG")));
}

// A failed creation script: its reason lines under the failure text.
QString withReason(const QString& text, const QStringList& lines)
{
    // Without reason lines the text comes back unchanged, with no line break at its end. With the
    // lines "a" and "b" the notice has three lines: the text, a, b.
    return lines.isEmpty() ? text : text + QStringLiteral("\r\n") + lines.join(QStringLiteral("\r\n"));
}

// Runs a creation script of the program folder, signed in on the server where ConnetStoreDB
// opens the store's database; its exit code (-1 when there is no store system to sign in by),
// the reason lines of a failure in `reason`.
long runCreation(const QString& script, const QString& code, QStringList& reason)
{
    QString connStr;
    QString err;
    // No script is started without a connection string, because the script gets its server and
    // password from it. The -1 counts as a failure in createStoreDb, which takes 0 alone as
    // success, and err becomes the reason shown.
    if (!StoreConnectString(code, connStr, err)) {
        reason << err;
        return -1;
    }
    // The working folder is the one scriptPath writes to, so the batch finds the freshly generated
    // SQL file there by its bare name.
    return RunScriptFile(AppPath(), script, StoreScriptEnvironment(connStr), &reason);
}

} // namespace

fmEditStore& fmEditStore::instance()
{
    return FormInstance<fmEditStore>::get();
}

bool fmEditStore::isLoaded()
{
    return FormInstance<fmEditStore>::isLoaded();
}

void fmEditStore::unload()
{
    FormInstance<fmEditStore>::unload();
}

fmEditStore::fmEditStore(QWidget* parent)
    : FormChrome({QStringLiteral("fmEditStore"), QStringLiteral("加入新的分店")}, parent)
{
    setObjectName(QStringLiteral("fmEditStore"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // The sizes are in twips: 9000 / 15 gives 600 pixels of width and 7200 / 15 gives 480 of
    // height.
    setFixedSize(9000 / kTwipsPerPixel, 7200 / kTwipsPerPixel);

    tabPage = new IndexTab(this);
    tabPage->setObjectName(QStringLiteral("tabPage"));
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("page(0)"));
    tabPage->addTab(page, QStringLiteral("分店資料"));
    bodyLayout()->addWidget(tabPage, 1);

    fgStore = new FlexGrid(page);
    fgStore->setObjectName(QStringLiteral("fgStore"));
    fgStore->setEditable(FlexGrid::EditNone);
    fgStore->setGridSelectionMode(FlexGrid::SelectionByRow);
    auto* lblName = new QLabel(QStringLiteral("分店名稱"), page);
    txtStoreName = new QLineEdit(page);
    txtStoreName->setObjectName(QStringLiteral("txtStoreName"));
    // Without this filter eventFilter would see neither the focus nor the Enter key of the name
    // box.
    txtStoreName->installEventFilter(this);
    auto button = [page](const QString& text, const char* name) {
        auto* b = new QPushButton(text, page);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false); // Enter never runs a command by itself
        return b;
    };
    cmdAddStore = button(QStringLiteral("加入分店"), "cmdAddStore");
    cmdUpdateStoreID = button(QStringLiteral("修改店代號"), "cmdUpdateStoreID");
    cmdExec = button(QStringLiteral("執行"), "cmdExec");
    cmdCancel = button(QStringLiteral("取消"), "cmdCancel");
    lblMsg = new QLabel(page);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setWordWrap(true);
    lblMsg->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0);"));
    Label3 = new QLabel(page);
    Label3->setObjectName(QStringLiteral("Label3"));

    auto* grid = new QGridLayout(page);
    // The list fills rows 0 to 7 of the left column beside the controls. The stretch in row 4
    // pushes 執行 and 取消 down, away from the two editing buttons, and the two message labels run
    // below over both columns.
    grid->addWidget(fgStore, 0, 0, 8, 1);
    grid->addWidget(lblName, 0, 1);
    grid->addWidget(txtStoreName, 1, 1);
    grid->addWidget(cmdAddStore, 2, 1);
    grid->addWidget(cmdUpdateStoreID, 3, 1);
    grid->setRowStretch(4, 1);
    grid->addWidget(cmdExec, 5, 1);
    grid->addWidget(cmdCancel, 6, 1);
    grid->addWidget(lblMsg, 8, 0, 1, 2);
    grid->addWidget(Label3, 9, 0, 1, 2);
    grid->setColumnStretch(0, 1);

    connect(cmdAddStore, &QPushButton::clicked, this, &fmEditStore::cmdAddStore_Click);
    connect(cmdExec, &QPushButton::clicked, this, &fmEditStore::cmdExec_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &fmEditStore::cmdCancel_Click);
    connect(cmdUpdateStoreID, &QPushButton::clicked, this, &fmEditStore::cmdUpdateStoreID_Click);
    // The frame's exit button closes the window as 取消 does.
    connect(cmdExit, &QPushButton::clicked, this, &fmEditStore::cmdCancel_Click);
    cmdExit->setAutoDefault(false);

    // The load of the window.
    LoadChrome();
    lblMsg->setText(QStringLiteral("請一定要在資料庫主機上執行此功能"));
}

bool fmEditStore::ShowForm()
{
    try {
        // The window object is used again, so the result of the last showing must be reset. Every
        // way out except cmdExec_Click leaves this true, and ShowForm then returns false.
        m_cancelled = true;
        FormCenter(this);
        setWindowTitle(gAppTitle);
        Label3->clear();
        fgStore->setRows(1);
        fgStore->setFixedRows(1);
        fgStore->setCols(2);
        // The selected columns must stand in the order of the Column enum, since all later reads
        // go by those positions. Stores of zone 'XXX' are left out, and so are rows whose zoneno
        // is NULL, as the comparison is not true for them. A duplicate test on the grid alone can
        // therefore miss a store; storeIsNew and the ID change also ask the table.
        LoadFG(fgStore,
               QStringLiteral("Select StoreID , CompNo From Store ") + QStringLiteral(" where zoneno <> 'XXX' ") +
                   QStringLiteral(" Order by zoneno , listno , storeid "));
        fgStore->setCols(2);
        fgStore->setTextMatrix(0, colStoreID, QStringLiteral("分店名稱"));
        fgStore->setTextMatrix(0, colCompNo, QStringLiteral("資料庫名稱"));
        // The database code is hidden from the user but still needed: the duplicate test on adding
        // and execRun read it from this column.
        fgStore->setColHidden(colCompNo, true);
        fgStore->setColWidth(colStoreID, 3000);
        tabPage->setCurrentIndex(0);
        WriteLog(QStringLiteral("程式啟動OK"));
        // exec() runs its own event loop, in which the window may be deleted. Reading m_cancelled
        // after that would touch freed memory, so a vanished window counts as cancelled.
        QPointer<fmEditStore> self(this);
        exec();
        if (!self)
            return false;
        return !m_cancelled;
    } catch (...) {
        ErrorReport(QStringLiteral("fmEditStore_ShowForm"));
        return false;
    }
}

// ---- new stores --------------------------------------------------------------------------

void fmEditStore::cmdAddStore_Click()
{
    try {
        const QString id = txtStoreName->text();
        if (id.trimmed().isEmpty()) {
            frmMsg::instance().SHOWMSG(QStringLiteral("分店名稱不可為空值"));
            return;
        }
        // Row 0 is the heading, so the search starts at 1. It covers the loaded stores and the
        // rows added since; STORE itself is asked later, by storeIsNew.
        for (int r = 1; r < fgStore->Rows(); ++r)
            if (fgStore->TextMatrix(r, colStoreID) == id) {
                frmMsg::instance().SHOWMSG(QStringLiteral("分店名稱重複"));
                return;
            }
        QString code;
        if (!frmInput::instance().ShowInput(code, QStringLiteral("請輸入資料庫代號")))
            return;
        // The code names a database in SQL text and on a command line: the pad's characters only.
        if (!IsPlainDbCode(code, QStringLiteral("-"))) {
            frmMsg::instance().SHOWMSG(QStringLiteral("資料庫代號只可以是英文字母、數字及-"));
            return;
        }
        for (int r = 1; r < fgStore->Rows(); ++r)
            if (fgStore->TextMatrix(r, colCompNo) == code) {
                frmMsg::instance().SHOWMSG(QStringLiteral("資料庫代號重複"));
                return;
            }
        // Rows() before the growth is the index of the new row: with a heading and three stores it
        // is 4, and the grid grows to 5 rows. Nothing is written to the database yet.
        const int row = fgStore->Rows();
        fgStore->setRows(row + 1);
        fgStore->setTextMatrix(row, colStoreID, id);
        fgStore->setTextMatrix(row, colCompNo, code);
        // execRun finds the new rows by this mark; the red colour is for the eye alone.
        fgStore->setRowData(row, newStoreMark());
        fgStore->setCellForeColor(row, 0, row, fgStore->Cols() - 1, QColor(255, 0, 0));
        fgStore->ShowCell(row, colStoreID);
        txtStoreName->clear();
        txtStoreName->setFocus();
    } catch (...) {
        ErrorReport(QStringLiteral("fmEditStore_cmdAddStore_Click"));
    }
}

// m_cancelled = false means that the window was closed by 執行, not that each store was made. It is
// set after the catch, so an error in execRun still ends the window, and hide() then ends the
// exec() loop in ShowForm.
void fmEditStore::cmdExec_Click()
{
    try {
        execRun();
    } catch (...) {
        ErrorReport(QStringLiteral("fmEditStore_cmdExec_Click"));
    }
    // The end of every run: the window closes as done, whatever happened.
    m_cancelled = false;
    hide();
}

// Handles the marked rows from top to bottom. A failed test in storeIsNew or a false from
// createStoreDb ends the whole run, while a failed insert only moves on to the next row. Each row
// stands for itself: what was inserted for earlier rows stays when a later one stops the run.
void fmEditStore::execRun()
{
    if (fgStore->Rows() <= 1)
        return;
    for (int r = 1; r < fgStore->Rows(); ++r) {
        if (fgStore->RowData(r).toString() != newStoreMark())
            continue;
        const QString id = fgStore->TextMatrix(r, colStoreID);
        const QString code = fgStore->TextMatrix(r, colCompNo);
        if (!storeIsNew(id, code))
            return;
        if (!AddNewStore(id, code, gCnn)) {
            frmMsg::instance().SHOWMSG(QStringLiteral("新增分店失敗"));
            continue;
        }
        frmMsg::instance().SHOWMSG(QStringLiteral("成功將") + id + QStringLiteral("加入資料庫中"));
        if (!createStoreDb(id, code))
            return;
    }
    frmMsg::instance().SHOWMSG(QStringLiteral("設定完成"), 5);
}

// Asks the table again although the grid was searched on adding, because the grid leaves out some
// stores and the table may have changed since the load. One match on either the store ID or the
// code is enough to refuse.
bool fmEditStore::storeIsNew(const QString& id, const QString& code)
{
    gSQL = QStringLiteral("Select * from Store ") + QStringLiteral(" Where StoreID = ") + QuotStr(id) +
           QStringLiteral("    or CompNo = ") + QuotStr(code);
    if (!gCnn->OpenRecordset(gSQL)->EOF_()) {
        frmMsg::instance().SHOWMSG(QStringLiteral("不可以有相同的店代碼及店別"));
        return false;
    }
    // A database that is made must be a new one: never a system or headquarters database, nor
    // (PostgreSQL) any database already on the server that holds the stores' databases.
    if (gDBType != QLatin1String("PG_SQL") && gDBType != QLatin1String("MS_SQL"))
        return true;
    // Stays null for SQL Server, where the code is then compared with the fixed system and
    // headquarters names alone. For PostgreSQL the server's own "postgres" database is opened,
    // since the new store's database does not exist yet to connect to.
    ConnectionPtr catalogue;
    if (gDBType == QLatin1String("PG_SQL")) {
        QString err;
        if (!ConnetStoreDB(id, err, QStringLiteral("postgres"))) {
            frmMsg::instance().SHOWMSG(err.isEmpty() ? QStringLiteral("連接") + id + QStringLiteral("資料庫失敗") : err);
            return false;
        }
        catalogue = gStoreCnn;
    }
    if (StoreDbCodeTaken(code, hqDatabaseName(), catalogue)) {
        frmMsg::instance().SHOWMSG(StoreDbCodeTakenText(code));
        return false;
    }
    return true;
}

// The result tells execRun whether to go on, not whether the database was made. A script that
// fails is shown with its reason and still gives true; false comes from a missing PostgreSQL
// installation. An exception from writing the files passes through to cmdExec_Click and ends the
// run.
bool fmEditStore::createStoreDb(const QString& id, const QString& code)
{
    const QString genSql = scriptPath(QStringLiteral("genStoreDB.sql"));
    const QString genBat = scriptPath(QStringLiteral("genStoreDB.bat"));
    QStringList reason;
    long result = 0;
    if (gDBType == QLatin1String("MS_SQL")) {
        // The old script goes first, so that a failure while writing the new one cannot leave SQL
        // that names an earlier store's database.
        QFile::remove(genSql);
        WriteSqlServerStoreScript(scriptPath(QStringLiteral("setVKSQL.sql")), genSql, code);
        result = runCreation(QStringLiteral("setVKSQL.bat"), code, reason);
    } else if (gDBType == QLatin1String("PG_SQL")) {
        QFile::remove(genSql);
        QFile::remove(genBat);
        // An empty batch takes the place of the old one before the installation is looked for. If
        // none is found, the folder keeps a batch without commands.
        writeAnsiText(genBat, QString());
        QString verTag;
        if (getPGdir(verTag).isEmpty()) {
            notice(QStringLiteral("無法找到PostgreSQL安裝版本"));
            return false;
        }
        const QString psql = QDir(pgLayout().binDir).filePath(QStringLiteral("psql"));
        // The batch reads genStoreDB.sql when it runs, so both files must be complete before
        // runCreation.
        writeAnsiText(genBat, PgStoreBatchText(psql, code));
        writeAnsiText(genSql, PgStoreSqlText(code));
        result = runCreation(QStringLiteral("genStoreDB.bat"), code, reason);
    } else {
        return true;
    }
    if (result == 0)
        notice(QStringLiteral("成功建立") + id + QStringLiteral("資料庫"));
    else
        notice(withReason(QStringLiteral("建立") + id + QStringLiteral("資料庫失敗"), reason));
    return true;
}

// Rows that were added but not executed are given up here; they were never in the database, and
// the next ShowForm loads the list anew.
void fmEditStore::cmdCancel_Click()
{
    m_cancelled = true;
    hide();
}

// ---- store ID change ---------------------------------------------------------------------

void fmEditStore::cmdUpdateStoreID_Click()
{
    QPointer<fmEditStore> self(this);
    const QString title = QStringLiteral("訊息視窗");
    try {
        if (fgStore->Rows() <= 1) {
            notice(QStringLiteral("未建立任何分店資料"), title);
            return;
        }
        const int row = fgStore->Row();
        // Row 0 is the heading and does not count as a selection.
        if (row < 1 || row >= fgStore->Rows()) {
            notice(QStringLiteral("請先從方分店表中選取一家分店"), title);
            return;
        }
        const QString oldID = fgStore->TextMatrix(row, colStoreID);
        const QString newID = txtStoreName->text().trimmed();
        if (newID.isEmpty()) {
            notice(QStringLiteral("請輸入新的分店代號"), title);
            return;
        }
        bool taken = false;
        // The grid also holds new rows that are not in STORE yet, and STORE also holds stores the
        // grid leaves out, so a new ID must be free in both.
        for (int r = 1; r < fgStore->Rows() && !taken; ++r)
            taken = fgStore->TextMatrix(r, colStoreID) == newID;
        if (!taken)
            taken = GetRecCount(QStringLiteral("Select StoreID From Store Where StoreID = ") + QuotStr(newID)) > 0;
        if (taken) {
            notice(QStringLiteral("新的分店代號已建檔了"), title);
            return;
        }
        if (!frmSure::instance().SHOWMSG(QStringLiteral("是否要將") + oldID + QStringLiteral("換成") + newID, title,
                                         QStringLiteral("Y"), nullptr, QStringLiteral("確定"),
                                         QStringLiteral("取消")))
            return;
        // UpdateStoreID handles waiting events between tables. With the window disabled, a click
        // in that time cannot start a second change inside the open transaction.
        setEnabled(false);
        Label3->setText(QStringLiteral("修改中,請稍候..."));
        // Every step in one transaction: a failure leaves every table as it was.
        bool ok = true;
        gCnn->BeginTrans();
        for (const auto& [table, column] : StoreIdSteps()) {
            ok = UpdateStoreID(table, oldID, newID, column);
            if (!ok)
                break;
        }
        if (ok) {
            // A failing commit is caught here, so that the user still gets the notice that the
            // change failed and the window closes the usual way.
            try {
                gCnn->CommitTrans();
            } catch (...) {
                ErrorReport(QStringLiteral("fmEditStore_UpdateStoreID"));
                ok = false;
            }
        } else {
            // An error of the rollback itself is passed over, because the failed step has already
            // been reported and the notice must still come.
            runStep(OnError::Ignore, QString(), [] { gCnn->RollbackTrans(); });
        }
        notice(ok ? QStringLiteral("分店代號變更完成") : QStringLiteral("分店代號變更失敗,資料未變更"), title);
        // Leaves by way of 取消, so ShowForm returns false after an ID change, even a successful
        // one.
        if (self)
            cmdCancel_Click();
    } catch (...) {
        // The exception may come before BeginTrans or after the end of the transaction; the depth
        // tells whether there is one to roll back.
        if (gCnn && gCnn->transactionDepth() > 0)
            runStep(OnError::Ignore, QString(), [] { gCnn->RollbackTrans(); });
        ErrorReport(QStringLiteral("fmEditStore_cmdUpdateStoreID_Click"));
    }
    if (self)
        setEnabled(true);
}

// Table and Column go into the SQL as they are, so they must come from a fixed list such as
// StoreIdSteps; the two IDs are quoted. The rows with the old ID are counted first, and with a
// count of 0 no Update is sent. A missing table counts as success, so it does not stop the
// caller's loop, whereas false makes the caller roll back all tables.
bool fmEditStore::UpdateStoreID(const QString& Table, const QString& OldID, const QString& NewID,
                                const QString& Column)
{
    try {
        if (!DBTableExists(gCnn, Table))
            return true;
        gSQL = QStringLiteral("Select count(*) as RecCount from ") + Table + QStringLiteral(" Where ") + Column +
               QStringLiteral(" = ") + QuotStr(OldID);
        RecordsetPtr rs = gCnn->OpenRecordset(gSQL);
        const double count = rs->EOF_() ? 0 : Val(valueText(rs->value(QStringLiteral("RecCount"))));
        if (count != 0) {
            gSQL = QStringLiteral("Update ") + Table + QStringLiteral(" set ") + Column + QStringLiteral(" = ") +
                   QuotStr(NewID) + QStringLiteral(" Where ") + Column + QStringLiteral(" = ") + QuotStr(OldID);
            gCnn->Execute(gSQL);
            // Lets the window repaint during a long change.
            sys().processEvents();
        }
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("fmEditStore_UpdateStoreID"));
        return false;
    }
}

// ---- window events -----------------------------------------------------------------------

void fmEditStore::notice(const QString& text, const QString& title)
{
    frmSure::instance().SHOWMSG(text, title, QStringLiteral("N"), nullptr, QStringLiteral("確定"));
}

bool fmEditStore::event(QEvent* e)
{
    // Brings the cursor back to the name box each time the window becomes active, for instance
    // after a message was closed.
    if (e->type() == QEvent::WindowActivate)
        runStep(OnError::Ignore, QString(), [this] { txtStoreName->setFocus(); });
    return FormChrome::event(e);
}

bool fmEditStore::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == txtStoreName) {
        if (e->type() == QEvent::FocusIn) {
            // After the click that gave the focus has placed the cursor.
            QTimer::singleShot(0, txtStoreName, [box = txtStoreName] { TxtSelAll(box); });
        } else if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Enter is used up here even when the box is empty, so it does not travel on to
                // the dialog. With text in the box it does the same as 加入分店.
                if (!txtStoreName->text().isEmpty())
                    cmdAddStore_Click();
                return true;
            }
        }
    }
    return FormChrome::eventFilter(watched, e);
}

void fmEditStore::closeEvent(QCloseEvent* e)
{
    m_cancelled = true;
    FormChrome::closeEvent(e);
}

} // namespace zel
