// The base-data loader window: its set-up, the full and the one-table load, and its events.
#include "stores/fmLoadData.h"

#include "dialogs/FormInstance.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "foundation/basComDlg.h"
#include "foundation/basTableText.h"
#include "foundation/basVS.h"
#include "hqdata/fdZEL.h"
#include "platform/FlexGrid.h"
#include "platform/StatusPanel.h"
#include "platform/SystemServices.h"
#include "platform/UserSettings.h"
#include "platform/WinPath.h"

#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace zel {

namespace {

// Loads the table text files of one folder into the Jet databases of the listed stores. ShowForm
// fills the hidden store grid, and both load handlers take the store IDs from it, open each store
// on the shared connection gStoreCnn and pass the table to replaceTable. openStore must succeed
// first, because replaceTable works on whatever gStoreCnn is open on. A false result marks that
// store's log row and the run goes on; an exception ends the whole run, with the tables already
// committed staying loaded.
constexpr int kTwipsPerPixel = 15;
const QString kSettingsApp = QStringLiteral("VK35");
const QString kDirKey = QStringLiteral("BaseDataDir");

// A rollback that cannot fail the caller (the connection may be gone already).
void rollbackQuietly(const ConnectionPtr& cnn)
{
    // A depth of 0 means no transaction is open and there is nothing to undo. An error of the
    // rollback itself is dropped, so the rethrow in replaceTable still carries the first error.
    if (cnn && cnn->transactionDepth() > 0)
        runStep(OnError::Ignore, QString(), [&] { cnn->RollbackTrans(); });
}

} // namespace

fmLoadData& fmLoadData::instance()
{
    return FormInstance<fmLoadData>::get();
}

bool fmLoadData::isLoaded()
{
    return FormInstance<fmLoadData>::isLoaded();
}

void fmLoadData::unload()
{
    FormInstance<fmLoadData>::unload();
}

const QStringList& fmLoadData::baseTables()
{
    // Built on the first call and then shared. The order counts: Form_Load makes the rows of
    // fgList from it, MENUTYPE in row 1 to xxCODE in row 8, and the full load goes through the
    // rows from the top.
    static const QStringList tables{QStringLiteral("MENUTYPE"),   QStringLiteral("MENUITEM"),
                                    QStringLiteral("MENUNOTE"),   QStringLiteral("MATLIST"),
                                    QStringLiteral("MATUSAGE"),   QStringLiteral("RPTTIMESET"),
                                    QStringLiteral("xxCODETYPE"), QStringLiteral("xxCODE")};
    return tables;
}

QString fmLoadData::storeDbPath(const QString& storeID)
{
    // The ID becomes a file name in DAT: it may not lead anywhere else, nor end the Data Source
    // of the connection string.
    for (const QChar c : {QLatin1Char('\\'), QLatin1Char('/'), QLatin1Char(':'), QLatin1Char(';')})
        if (storeID.contains(c))
            return QString();
    if (storeID == QLatin1String(".") || storeID == QLatin1String(".."))
        return QString();
    // Store ID "A01" gives the program folder + "\..\DAT\A01.MDB". An empty ID is not refused
    // here; storeIDs() drops empty IDs before they reach this point.
    return AppPath() + QStringLiteral("\\..\\DAT\\") + storeID + QStringLiteral(".MDB");
}

fmLoadData::fmLoadData(QWidget* parent)
    : FormChrome({QStringLiteral("LoadData"), QStringLiteral("分店基本資料載入作業")}, parent)
{
    setObjectName(QStringLiteral("fmLoadData"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // The measures are in twips: 9600 / 15 gives a width of 640 pixels, 7200 / 15 a height of 480.
    setFixedSize(9600 / kTwipsPerPixel, 7200 / kTwipsPerPixel);

    auto button = [this](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // Push buttons in a dialog are auto-default, so Enter in the folder box would otherwise
        // click one of them.
        b->setAutoDefault(false);
        return b;
    };
    auto grid = [this](const char* name) {
        auto* g = new FlexGrid(this);
        g->setObjectName(QLatin1String(name));
        g->setEditable(FlexGrid::EditNone);
        return g;
    };
    txtDir = new QLineEdit(this);
    txtDir->setObjectName(QStringLiteral("txtDir"));
    cmdSelectFile = button(QStringLiteral("..."), "cmdSelectFile");
    cmdSelectFile->setFixedWidth(480 / kTwipsPerPixel);
    cmdLoadMenu = button(QStringLiteral("&E 執行轉檔"), "cmdLoadMenu");
    cmdLoadFile = button(QStringLiteral("&S 單檔載入"), "cmdLoadFile");
    cmdLog = button(QStringLiteral("&L 載入記錄"), "cmdLog");
    fgList = grid("fgList");
    fgLog = grid("fgLog");
    fgStore = grid("fgStore");
    // The grid stays hidden; it only holds the store list that ShowForm reads and storeIDs() hands
    // out.
    fgStore->hide();

    auto* dirRow = new QHBoxLayout;
    dirRow->addWidget(new QLabel(QStringLiteral("資料目錄"), this));
    dirRow->addWidget(txtDir, 1);
    dirRow->addWidget(cmdSelectFile);
    bodyLayout()->addLayout(dirRow);
    // The log lies where the file list lies and shows while the list is hidden.
    bodyLayout()->addWidget(fgList, 1);
    bodyLayout()->addWidget(fgLog, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdLoadMenu);
    buttons->addWidget(cmdLoadFile);
    buttons->addWidget(cmdLog);
    buttons->addStretch(1);
    bodyLayout()->addLayout(buttons);

    connect(cmdSelectFile, &QPushButton::clicked, this, &fmLoadData::cmdSelectFile_Click);
    connect(cmdLoadMenu, &QPushButton::clicked, this, &fmLoadData::cmdLoadMenu_Click);
    connect(cmdLoadFile, &QPushButton::clicked, this, &fmLoadData::cmdLoadFile_Click);
    connect(cmdLog, &QPushButton::clicked, this, &fmLoadData::cmdLog_Click);
    connect(cmdExit, &QPushButton::clicked, this, &fmLoadData::cmdExit_Click);
    cmdExit->setAutoDefault(false);
    connect(fgList, &FlexGrid::DblClick, this, &fmLoadData::fgList_DblClick);
    connect(elaMsg, &StatusPanel::Click, this, &fmLoadData::elaMsg_Click);
    // Must come last: it writes to the grids and the status panel, and hides the log after the
    // layout has taken it.
    Form_Load();
}

void fmLoadData::Form_Load()
{
    LoadChrome(StatusShows::UserID);
    // The version caption is not worth failing the window for, so an error here is ignored.
    // value() gives an empty string past the end of the list, so a short version list only
    // shortens the caption.
    runStep(OnError::Ignore, QString(), [this] {
        const QStringList v = versionParts();
        elaMsg->setCaption(QStringLiteral("V") + v.value(0) + v.value(1) + QStringLiteral("版"));
    });
    fgList->setCols(3);
    fgList->setRows(1);
    fgList->setFixedRows(1);
    fgList->setFixedCols(0);
    fgList->setTextMatrix(0, colTable, QStringLiteral("  資料檔名"));
    fgList->setTextMatrix(0, colStatus, QStringLiteral(" 狀態"));
    fgList->setTextMatrix(0, colInfo, QStringLiteral(" 作業說明"));
    fgList->setColWidth(colTable, 2000);
    fgList->setColWidth(colStatus, 1200);
    fgList->setColWidth(colInfo, 3000);
    fgList->setColAlignment(colTable, FlexGridModel::AlignLeft);
    fgList->setColAlignment(colStatus, FlexGridModel::AlignCenter);
    fgList->setColAlignment(colInfo, FlexGridModel::AlignLeft);
    fgList->setGridSelectionMode(FlexGrid::SelectionByRow);
    for (const QString& t : baseTables()) {
        // Rows() before the growth is the index of the new row: with only the heading present it
        // is 1, which becomes the row of the first table.
        const int r = fgList->Rows();
        fgList->setRows(r + 1);
        fgList->setTextMatrix(r, colTable, t);
    }
    // A table row is current from the start, so the one-table load has a target even before the
    // user clicks in the list.
    fgList->setRow(1);
    fgLog->setCols(3);
    fgLog->setRows(1);
    fgLog->setFixedRows(1);
    fgLog->setFixedCols(0);
    fgLog->setTextMatrix(0, logStore, QStringLiteral("分店名"));
    fgLog->setTextMatrix(0, logTable, QStringLiteral("資料檔名"));
    fgLog->setTextMatrix(0, logMsg, QStringLiteral("訊息"));
    fgLog->setColWidth(logMsg, 3600);
    fgLog->hide();
}

void fmLoadData::ShowForm()
{
    try {
        fgList->show();
        fgLog->hide();
        // Read again at every opening, so a changed store list takes effect without a restart of
        // the program.
        LoadCSV2FG(QDir(AppPath()).filePath(QStringLiteral("Store.txt")), fgStore, 1);
        // Cuts the log back to its heading. The one-table load does not do this, so its rows add
        // up during one opening.
        fgLog->setRows(1);
        for (int r = 1; r < fgList->Rows(); ++r) {
            fgList->setTextMatrix(r, colStatus, QString());
            fgList->setTextMatrix(r, colInfo, QString());
        }
        txtDir->setText(settings::GetSetting(kSettingsApp, programName(), kDirKey));
        // Without a saved folder the status column stays blank, which differs from "-", the mark
        // of a missing file.
        if (!txtDir->text().isEmpty())
            markFiles();
        exec();
    } catch (...) {
        ErrorReport(QStringLiteral("fmLoadData_ShowForm"));
    }
}

QString fmLoadData::dataFile(const QString& table) const
{
    // With the folder "C:\DATA" the table MENUITEM gives "C:\DATA\MENUITEM.TXT".
    return AddSep(txtDir->text(), QStringLiteral("\\")) + table + QStringLiteral(".TXT");
}

void fmLoadData::markFiles()
{
    // Both columns are overwritten in every table row, so the results of an earlier load disappear
    // when a folder is chosen.
    for (int r = 1; r < fgList->Rows(); ++r) {
        const QString table = fgList->TextMatrix(r, colTable);
        const bool present = FileExists(dataFile(table));
        fgList->setTextMatrix(r, colStatus, present ? QStringLiteral("V") : QStringLiteral("-"));
        fgList->setTextMatrix(r, colInfo, present ? table + QStringLiteral(".TXT") : QString());
    }
}

QStringList fmLoadData::storeIDs() const
{
    QStringList ids;
    // The fixed rows are headings and hold no store. Duplicates are kept: an ID listed twice is
    // loaded twice.
    for (int r = fgStore->FixedRows(); r < fgStore->Rows(); ++r) {
        const QString id = fgStore->TextMatrix(r, 0);
        if (!id.isEmpty())
            ids << id;
    }
    return ids;
}

int fmLoadData::addLogRow(const QString& storeID, const QString& table)
{
    // The old row count is the index of the added row. The caller keeps it to write the result
    // there later; it stays right during a run because rows are only appended.
    const int r = fgLog->Rows();
    fgLog->setRows(r + 1);
    fgLog->setTextMatrix(r, logStore, storeID);
    fgLog->setTextMatrix(r, logTable, table);
    return r;
}

bool fmLoadData::openStore(const QString& storeID)
{
    const QString path = storeDbPath(storeID);
    // A refused ID returns before gStoreCnn is touched and looks to the caller like a database
    // that cannot be opened.
    if (path.isEmpty())
        return false;
    return ConnectADO(QStringLiteral("PROVIDER=MICROSOFT.JET.OLEDB.4.0;DATA SOURCE=") + path + QStringLiteral(";"),
                      gStoreCnn);
}

bool fmLoadData::replaceTable(const QString& storeID, const QString& table, bool clear, int clearedLog,
                              long& count)
{
    // Stands before the try: when the start of the transaction itself fails, there is none to roll
    // back.
    gStoreCnn->BeginTrans();
    try {
        if (clear) {
            qint64 deleted = 0;
            // The table name is joined into the text because SQL takes no parameter in its place.
            // The callers pass names that come from baseTables().
            gStoreCnn->Execute(QStringLiteral("DELETE FROM ") + table, &deleted);
            DispElaMsg(elaMsg,
                       storeID + QStringLiteral("-") + table + QStringLiteral("資料清除筆數:") + QString::number(deleted));
            // Keeps the count readable on the panel before the next message replaces it. The
            // transaction stays open during the wait.
            WaitSec(1.5f);
            if (clearedLog >= 0)
                fgLog->setTextMatrix(clearedLog, logMsg, QStringLiteral("資料清除筆數:") + QString::number(deleted));
        }
        long loaded = 0;
        if (!LoadTextToDB(dataFile(table), table, gStoreCnn, loaded)) {
            // Undoes the DELETE as well as the rows loaded so far, so the old rows of the table
            // are back.
            rollbackQuietly(gStoreCnn);
            return false;
        }
        gStoreCnn->CommitTrans();
        // Set only after the commit, so a failed load leaves the caller's variable unchanged.
        count = loaded;
        return true;
    } catch (...) {
        rollbackQuietly(gStoreCnn);
        // The handler of the load button reports the error; the remaining stores of that run are
        // not tried.
        throw;
    }
}

bool fmLoadData::readyToLoad()
{
    fgList->show();
    fgLog->hide();
    if (txtDir->text().isEmpty()) {
        DispElaMsg(elaMsg, QStringLiteral("請先選擇目錄"));
        return false;
    }
    // Row 0 is the heading, so a single row means that there is no table to load.
    if (fgList->Rows() <= 1) {
        DispElaMsg(elaMsg, QStringLiteral("目錄下沒有載入資料檔"));
        return false;
    }
    return true;
}

void fmLoadData::setRunning(bool running)
{
    // cmdLog is left out on purpose of the loop's effect: the log can still be brought up while a
    // load runs.
    for (QPushButton* b : {cmdLoadMenu, cmdLoadFile, cmdSelectFile, cmdExit})
        b->setEnabled(!running);
}

// ---- loads -------------------------------------------------------------------------------

void fmLoadData::cmdLoadMenu_Click()
{
    try {
        // Emptied before the checks, so a refused start clears the old log too.
        fgLog->setRows(1);
        if (!readyToLoad())
            return;
        if (fgStore->Rows() <= fgStore->FixedRows()) {
            DispElaMsg(elaMsg, QStringLiteral("未設定分店"));
            return;
        }
        const QStringList stores = storeIDs();
        setRunning(true);
        // Gives the buttons back on every way out, also when a store's load throws.
        const auto done = qScopeGuard([this] { setRunning(false); });
        for (int r = 1; r < fgList->Rows(); ++r) {
            const QString table = fgList->TextMatrix(r, colTable);
            // A missing file costs only its own table: no store is opened for it, and the next row
            // goes on.
            if (!FileExists(dataFile(table))) {
                fgList->setTextMatrix(r, colStatus, QStringLiteral("異常"));
                fgList->setTextMatrix(r, colInfo, QStringLiteral("檔案不存在"));
                continue;
            }
            // Ends as the count of the last store that loaded: with 120, then 118, then a failure
            // it is 118. It stays empty when no store loaded.
            QString lastCount;
            for (const QString& id : stores) {
                const int logRow = addLogRow(id, table);
                if (!openStore(id)) {
                    fgLog->setTextMatrix(logRow, logMsg, QStringLiteral("無法連接資料庫"));
                    continue;
                }
                long count = 0;
                // The full load empties the table without asking. The -1 keeps the cleared count
                // out of the log row.
                if (replaceTable(id, table, true, -1, count)) {
                    fgLog->setTextMatrix(logRow, logMsg, QStringLiteral("載入OK，筆數：") + QString::number(count));
                    lastCount = QString::number(count);
                } else {
                    fgLog->setTextMatrix(logRow, logMsg, QStringLiteral("轉置失敗"));
                }
            }
            fgList->setTextMatrix(r, colStatus, QStringLiteral("載入OK"));
            fgList->setTextMatrix(r, colInfo, lastCount);
            DispElaMsg(elaMsg, table + QStringLiteral("載入"));
            WaitSec(1.0f);
        }
    } catch (...) {
        ErrorReport(QStringLiteral("fmLoadData_cmdLoadMenu_Click"));
    }
}

void fmLoadData::cmdLoadFile_Click()
{
    try {
        if (!readyToLoad())
            return;
        const int r = fgList->Row();
        // Row 0 is the heading and names no table.
        if (r < 1 || r >= fgList->Rows()) {
            DispElaMsg(elaMsg, QStringLiteral("請先選擇載入資料檔"));
            return;
        }
        const QString table = fgList->TextMatrix(r, colTable);
        if (!FileExists(dataFile(table))) {
            fgList->setTextMatrix(r, colStatus, QStringLiteral("異常"));
            fgList->setTextMatrix(r, colInfo, QStringLiteral("檔案不存在"));
            return;
        }
        const int answer = MsgBox(QStringLiteral("轉入檔案:") + table + QStringLiteral("\r\n是否要清除現有資料?"),
                                  vbYesNoCancel, MsgIcon::Question);
        // Cancel ends the load before any store is touched.
        if (answer == vbCancel)
            return;
        // Yes empties the table first; No adds the file's rows to those present. With 50 rows in
        // the table and 20 in the file, Yes leaves 20 and No 70, if the load succeeds.
        const bool clear = answer == vbYes;
        setRunning(true);
        const auto done = qScopeGuard([this] { setRunning(false); });
        for (const QString& id : storeIDs()) {
            const int logRow = addLogRow(id, table);
            if (!openStore(id)) {
                fgLog->setTextMatrix(logRow, logMsg, QStringLiteral("無法連接資料庫"));
                continue;
            }
            long count = 0;
            // replaceTable first writes the cleared count into logRow; the result text below then
            // takes its place. The list row is shared by all stores, so it shows the latest
            // outcome, while the log keeps one row per store.
            if (replaceTable(id, table, clear, logRow, count)) {
                fgList->setTextMatrix(r, colStatus, QStringLiteral("OK"));
                fgList->setTextMatrix(r, colInfo, QString::number(count));
                DispElaMsg(elaMsg, id + QStringLiteral("-") + table + QStringLiteral(".TXT") + QStringLiteral("資料載入OK"));
                fgLog->setTextMatrix(logRow, logMsg, QStringLiteral("資料載入OK"));
            } else {
                fgList->setTextMatrix(r, colStatus, QStringLiteral("異常"));
                fgLog->setTextMatrix(logRow, logMsg, QStringLiteral("寫入失敗"));
            }
        }
    } catch (...) {
        ErrorReport(QStringLiteral("fmLoadData_cmdLoadFile_Click"));
    }
}

// ---- the other events --------------------------------------------------------------------

void fmLoadData::cmdSelectFile_Click()
{
    try {
        SelectDir(this, txtDir);
        if (txtDir->text().isEmpty())
            return;
        // ShowForm reads the same key, so the folder is offered again at the next opening.
        settings::SaveSetting(kSettingsApp, programName(), kDirKey, txtDir->text());
        markFiles();
    } catch (...) {
        ErrorReport(QStringLiteral("fmLoadData_cmdSelectFile_Click"));
    }
}

void fmLoadData::cmdLog_Click()
{
    // isHidden() tells the grid's own flag, whatever the state of its parents. The two calls below
    // set opposite values, so exactly one grid shows afterwards.
    const bool listShown = !fgList->isHidden();
    fgList->setVisible(!listShown);
    fgLog->setVisible(listShown);
}

void fmLoadData::fgList_DblClick()
{
    try {
        if (fgList->Rows() <= 1 || fgList->Row() < 1)
            return;
        ShellOpen(dataFile(fgList->TextMatrix(fgList->Row(), colTable)));
    } catch (...) {
        ErrorReport(QStringLiteral("fmLoadData_fgList_DblClick"));
    }
}

void fmLoadData::elaMsg_Click()
{
    elaMsg->setCaption(QString());
}

void fmLoadData::cmdExit_Click()
{
    elaMsg->setCaption(QString());
    // Hiding a modal dialog ends its exec(), so control returns to ShowForm. The window object
    // remains for the next opening.
    hide();
}

void fmLoadData::closeEvent(QCloseEvent* e)
{
    elaMsg->setCaption(QString());
    // The window is hidden, not unloaded; while a load runs it stays.
    e->ignore();
    // setRunning disables cmdExit during a load, so the button's state doubles as the sign that a
    // load is running.
    if (cmdExit->isEnabled())
        cmdExit_Click();
}

} // namespace zel
