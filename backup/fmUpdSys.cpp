// The store schema job window: its store list, the run over the stores and the InvE table job.
#include "backup/fmUpdSys.h"

#include "dialogs/FormInstance.h"
#include "foundation/basADODB.h"
#include "foundation/basADOFG.h"
#include "foundation/basBase.h"
#include "foundation/basVS.h"
#include "hqdata/fdZEL.h"
#include "platform/FlexGrid.h"
#include "platform/IndexTab.h"
#include "platform/StatusPanel.h"
#include "platform/SystemServices.h"
#include "platform/WinPath.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace zel {

namespace {

constexpr int kTwipsPerPixel = 15;

// The column order is that of the grid: store, database name, and an empty status that
// cmdEXEC_Click fills in. The condition on zoneno also drops stores whose zoneno is NULL, as SQL
// does not count that comparison as true.
const QString kStoreList = QStringLiteral("Select StoreID , CompNo, '' as status From Store ") +
                           QStringLiteral(" where zoneno <> 'XXX' ") +
                           QStringLiteral(" Order by zoneno , listno , storeid ");

} // namespace

fmUpdSys& fmUpdSys::instance()
{
    return FormInstance<fmUpdSys>::get();
}

bool fmUpdSys::isLoaded()
{
    return FormInstance<fmUpdSys>::isLoaded();
}

void fmUpdSys::unload()
{
    FormInstance<fmUpdSys>::unload();
}

QString fmUpdSys::invETableSql(DbKind kind)
{
    // The three forms name the same columns, but not with equal types: StoreID holds 12 characters
    // here and 20 in the others, and OPDate is a plain date in the PostgreSQL form. A new column
    // has to be added to each of them.
    if (kind == DbKind::SqlServer)
        return QStringLiteral("CREATE TABLE InvE (") + QStringLiteral(" RNo int IDENTITY (1, 1) NOT NULL ,") +
               QStringLiteral(" OPDate datetime NULL  ,") + QStringLiteral(" InvNo nvarchar (10)  NULL ,") +
               QStringLiteral(" ListNo int NULL ,") + QStringLiteral(" LineType nvarchar (15)  NULL ,") +
               QStringLiteral(" LineText nvarchar (125)  NULL ,") + QStringLiteral(" POSID nvarchar (20)  NULL ,") +
               QStringLiteral(" Remark nvarchar (40)  NULL ,") + QStringLiteral(" StoreID nvarchar (12)  NULL ,") +
               QStringLiteral(" FileDate datetime NULL ,") +
               QStringLiteral(" CONSTRAINT [PKey_InvE] PRIMARY KEY ([RNo]))");
    if (kind == DbKind::SQLite)
        // The PostgreSQL form in the terms of the embedded store databases: the identity is the
        // row id, dates and texts are declared as every other store table declares them.
        return QStringLiteral("CREATE TABLE InvE (") + QStringLiteral(" RNo INTEGER PRIMARY KEY  ,") +
               QStringLiteral(" OPDate DATETIME COLLATE ZELDATE NULL   ,") +
               QStringLiteral(" InvNo varchar (10) COLLATE NOCASE NULL  ,") + QStringLiteral(" ListNo integer NULL ,") +
               QStringLiteral(" LineType varchar (15) COLLATE NOCASE NULL  ,") +
               QStringLiteral(" LineText varchar (125) COLLATE NOCASE NULL ,") +
               QStringLiteral(" Remark varchar (40) COLLATE NOCASE NULL ,") +
               QStringLiteral(" POSID varchar (20) COLLATE NOCASE NULL ,") +
               QStringLiteral(" StoreID varchar (20) COLLATE NOCASE NULL ,") +
               QStringLiteral(" FileDate DATETIME COLLATE ZELDATE NULL )");
    // Reached for every other kind, DbKind::None included; CreateStoreInvE settles on a form
    // before it calls.
    return QStringLiteral("CREATE TABLE InvE (") + QStringLiteral(" RNo serial PRIMARY KEY  ,") +
           QStringLiteral(" OPDate date NULL   ,") + QStringLiteral(" InvNo varchar (10) NULL  ,") +
           QStringLiteral(" ListNo integer NULL ,") + QStringLiteral(" LineType varchar (15) NULL  ,") +
           QStringLiteral(" LineText varchar (125)  NULL ,") + QStringLiteral(" Remark varchar (40)  NULL ,") +
           QStringLiteral(" POSID varchar (20)  NULL ,") + QStringLiteral(" StoreID varchar (20)  NULL ,") +
           QStringLiteral(" FileDate timestamp NULL )");
}

const QStringList& fmUpdSys::invEIndexSql()
{
    // Built at the first call and returned by reference afterwards. The statements hold nothing
    // particular to one database kind, and they expect a table without these indexes, which is why
    // they run only right after its creation.
    static const QStringList statements{
        QStringLiteral(" CREATE INDEX idx_InvE_01 ON InvE (InvNo) "),
        QStringLiteral(" CREATE INDEX idx_InvE_02 ON InvE (InvNo , ListNo) "),
        QStringLiteral(" CREATE INDEX idx_InvE_03 ON InvE (InvNo , LineType) "),
        QStringLiteral(" CREATE INDEX idx_InvE_04 ON InvE (OPDate) "),
        QStringLiteral(" CREATE INDEX idx_InvE_05 ON InvE (OPDate,StoreID) "),
        QStringLiteral(" CREATE INDEX idx_InvE_06 ON InvE (LineType) "),
    };
    return statements;
}

QString fmUpdSys::logPath()
{
    return AppPath() + QStringLiteral("\\UpdSys_log.txt");
}

fmUpdSys::fmUpdSys(QWidget* parent) : FormChrome({QStringLiteral("UpdSys"), QStringLiteral("系統維護")}, parent)
{
    setObjectName(QStringLiteral("fmUpdSys"));
    setWindowTitle(QStringLiteral("fmUpdSys"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // 520 by 400 pixels.
    resize(7800 / kTwipsPerPixel, 6000 / kTwipsPerPixel);

    tabPage = new IndexTab(this);
    tabPage->setObjectName(QStringLiteral("tabPage"));
    auto* page = new QWidget;
    fgStore = new FlexGrid(page);
    fgStore->setObjectName(QStringLiteral("fgStore"));
    fgStore->setEditable(FlexGrid::EditNone);
    chkInvE_20180909 = new QCheckBox(QStringLiteral("新增InvE(20180909)"), page);
    chkInvE_20180909->setObjectName(QStringLiteral("chkInvE_20180909"));
    cmdEXEC = new QPushButton(QStringLiteral("&E 執行"), page);
    cmdEXEC->setObjectName(QStringLiteral("cmdEXEC"));
    cmdEXEC->setAutoDefault(false);
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(fgStore, 1);
    auto* side = new QVBoxLayout;
    side->addWidget(chkInvE_20180909);
    side->addStretch(1);
    side->addWidget(cmdEXEC);
    layout->addLayout(side);
    tabPage->addTab(page, QStringLiteral("分店資料庫更新"));
    bodyLayout()->addWidget(tabPage, 1);

    connect(cmdEXEC, &QPushButton::clicked, this, &fmUpdSys::cmdEXEC_Click);
    connect(cmdExit, &QPushButton::clicked, this, &fmUpdSys::cmdExit_Click);
    cmdExit->setAutoDefault(false);
    connect(elaMsg, &StatusPanel::Click, this, &fmUpdSys::elaMsg_Click);
    Form_Load();
}

void fmUpdSys::Form_Load()
{
    LoadChrome(StatusShows::UserID);
    // The version text is only for display, so a failure to get it is ignored and the window still
    // opens.
    runStep(OnError::Ignore, QString(), [this] { elaMsg->setCaption(QStringLiteral("V.") + versionText()); });
    InitForm();
}

void fmUpdSys::InitForm()
{
    fgStore->setCols(3);
    fgStore->setFixedCols(0);
    fgStore->setFixedRows(1);
    // Just the heading row for now; ShowForm loads the stores.
    fgStore->setRows(1);
    fgStore->setFormatString(QStringLiteral("分店名稱|資料庫名稱|.."));
    // Wide enough for the status a run writes ("處理異常").
    fgStore->setColWidth(colStatus, 1200);
    tabPage->setCurrentIndex(0);
}

QVariant fmUpdSys::ShowForm()
{
    try {
        // The list is read at each opening, so it shows the current stores and no status from an
        // earlier run. AutoSize stops before the status column, which keeps the width set in
        // InitForm.
        LoadFG(fgStore, kStoreList);
        fgStore->AutoSize(colStoreID, colCompNo);
        exec();
    } catch (...) {
        ErrorReport(QStringLiteral("fmUpdSys_ShowForm"));
    }
    return QVariant();
}

void fmUpdSys::cmdEXEC_Click()
{
    try {
        const QString log = logPath();
        // The old log goes first, so that the file shown at the end tells about this run alone.
        if (FileExists(log))
            QFile::remove(resolvePath(log));
        // Starts below the heading row. A store that cannot be connected is logged and marked, and
        // the loop goes on with the next one.
        for (int r = fgStore->FixedRows(); r < fgStore->Rows(); ++r) {
            const QString storeID = fgStore->TextMatrix(r, colStoreID);
            QString msg;
            if (!ConnetStoreDB(storeID, msg, fgStore->TextMatrix(r, colCompNo))) {
                WriteLog(storeID + QStringLiteral("連線錯誤:") + msg, log);
                fgStore->setTextMatrix(r, colStatus, QStringLiteral("連線錯誤"));
                continue;
            }
            // DoStoreJob works on the shared gStoreCnn, so it may run only after the connection
            // attempt for this row has succeeded.
            if (DoStoreJob(storeID)) {
                WriteLog(storeID + QStringLiteral("處理OK"), log);
                fgStore->setTextMatrix(r, colStatus, QStringLiteral("處理OK"));
            } else {
                WriteLog(storeID + QStringLiteral("處理異常."), log);
                fgStore->setTextMatrix(r, colStatus, QStringLiteral("處理異常"));
            }
        }
        // With no store listed there is no log to show.
        if (FileExists(log))
            ShellOpen(log);
        DispElaMsg(elaMsg, QStringLiteral("作業完成"));
    } catch (...) {
        ErrorReport(QStringLiteral("fmUpdSys_cmdEXEC_Click"));
    }
}

bool fmUpdSys::DoStoreJob(const QString& storeID)
{
    try {
        // With the box unchecked there is nothing to do and the store counts as processed. The
        // outcome of CreateStoreInvE goes into its own log line; the false below stands for a
        // thrown error.
        if (chkInvE_20180909->isChecked()) {
            const bool ok = CreateStoreInvE(gStoreCnn);
            WriteLog(storeID + QStringLiteral("=>") +
                         (ok ? QStringLiteral("CreateStoreInvE OK") : QStringLiteral("CreateStoreInvE Error")),
                     logPath());
        }
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("fmUpdSys_DoStoreJob"));
        return false;
    }
}

bool fmUpdSys::CreateStoreInvE(ConnectionPtr& cnn)
{
    bool exists = false;
    // A failed look-up counts as "not there", and the creation is then tried. An existing table
    // returns at once with its indexes untouched, so the job can be run again over the same
    // stores.
    runStep(OnError::Ignore, QString(), [&] { exists = cnn && cnn->tableExists(QStringLiteral("InvE")); });
    if (exists)
        return true;
    // The form of the store database's own kind: a store may be of another kind than the
    // headquarters database.
    const DbKind kind = cnn ? cnn->kind() : DbKind::None;
    const DbKind form = kind != DbKind::None ? kind
                        : gDBType == QLatin1String("PG_SQL") ? DbKind::PostgreSQL
                                                              : DbKind::SqlServer;
    gSQL = invETableSql(form);
    // runStep returns false when the step throws. A missing connection throws too, so it takes the
    // same path as a refused statement: message, log entry and false.
    if (!runStep(OnError::Ignore, QString(), [&] {
            if (!cnn)
                throw DbError(QStringLiteral("Object variable or With block variable not set"), 91);
            cnn->Execute(gSQL);
        })) {
        gMsg = QStringLiteral("無法建立InvE,電子發票開立作業有問題");
        WriteAPLog(QStringLiteral("InvE"), QStringLiteral("建立Table"), gMsg);
        return false;
    }
    for (const QString& sql : invEIndexSql()) {
        gSQL = sql;
        // Each index is a step of its own, so one that fails neither stops the rest nor changes
        // the result. The connection exists here, since the table was just created through it.
        runStep(OnError::Ignore, QString(), [&] { cnn->Execute(sql); });
    }
    return true;
}

void fmUpdSys::cmdExit_Click()
{
    // Cleared before hiding, because the form is kept and would show the old message at its next
    // opening.
    elaMsg->setCaption(QString());
    hide();
}

void fmUpdSys::elaMsg_Click()
{
    elaMsg->setCaption(QString());
}

void fmUpdSys::closeEvent(QCloseEvent* event)
{
    elaMsg->setCaption(QString());
    // While the exit button is enabled, the close box does the same as that button: the form is
    // hidden and the event ignored, so the form is kept. With the button disabled, the close goes
    // through.
    if (cmdExit->isEnabled()) {
        cmdExit_Click();
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace zel
