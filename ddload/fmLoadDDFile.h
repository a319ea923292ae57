#pragma once
// The store-file loader window: lists the stores' daily files of the exchange folder, claims
// each by renaming it, loads it into the headquarters database and the store's own database,
// and files it away. This part holds the file listing, claim and filing, and the loaders of
// the daily files (store-day, customer, menu and order files) with the delivery generation;
// the window's pages with their set-up and settings, the load runs (fmLoadDDFileRun.cpp), the
// load check and its reports (fmLoadDDFileCheck.cpp), the load log and the calendar
// (fmLoadDDFileMonitor.cpp) and the exchange work (fmLoadDDFileExchange.cpp).
#include "dialogs/FormChrome.h"
#include "foundation/basBase.h"
#include "platform/AdoConnection.h"

#include <QDialog>
#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

class QLineEdit;
class QPushButton;
class QCheckBox;
class QRadioButton;
class QDate;
class QLabel;
class QTabWidget;
class QGroupBox;
class QToolButton;
class QTimer;
class QMenu;
class QAction;
class QLockFile;

namespace zel {

class DDCatalogue;
class FlexGrid;
class StatusPanel;
class StoreConnections;

class fmLoadDDFile : public FormChrome
{
    Q_OBJECT

public:
    explicit fmLoadDDFile(QWidget* parent = nullptr);
    ~fmLoadDDFile() override;

    // ---- daily files: listing, claim and filing ----
    // Fills the grid with the daily files of the folder in load order (menu files; transaction
    // and order files by name; customer files in folder order; MO files by name). A file still
    // being written (younger than DDSettleSeconds) gets the status "檔案寫入中". First gives back
    // the files claimed under this workstation's name (see giveBackClaims).
    void ListDirDDfiles(const QString& Dir, FlexGrid* Grid);
    // Claims the file by renaming it to its path without extension + "." + the workstation name.
    // False when the file is missing or still being written (nothing shown), or when the rename
    // fails (reported); a rename lost to another workstation, which took the file first, counts
    // as a missing file.
    bool ReNameFile(const QString& OldName, QString& NewName);
    // True when the last claim found its file gone (another workstation took or filed it).
    bool claimFoundFileGone() const { return m_claimGone; }
    // The files of the folder that a run of this workstation claimed and never filed (the program
    // was killed, or lost its server): each is given back as after a failed load, so the next
    // listing shows it again. Only under the workstation's lock (false without it: a run of
    // this workstation in another program is still loading them). Files claimed under another
    // workstation's name stay.
    bool giveBackClaims(const QString& Dir);
    // The lock of this workstation's load work (a file in the temporary folder named after the
    // workstation), held by a run for its whole length; null when another program holds it.
    static std::unique_ptr<QLockFile> lockWorkstation();
    // Files the claimed file: loaded into the store's folder beside the exchange folder (or LOG),
    // not loaded back into the exchange folder, as base name + ".TXT".
    void MoveFileToLogDir(const QString& StoreID, const QString& OldName, bool Loaded);
    // True when the file's modification time is less than DDSettleSeconds (parameter file,
    // section PARAM; default 60) old: it is left for the next run.
    static bool DDFileSettling(const QString& path);

    // What a load run keeps from one file to the next, for as long as an object of this class
    // lives: the store databases, each opened once (and given the loader's tables the first
    // time), and each database's catalogue, read once and again only after a failed load or a
    // change of the schema. The load runs hold one from start to end; a caller that loads files
    // one by one outside a run may hold one too.
    class RunScope
    {
    public:
        explicit RunScope(fmLoadDDFile& form);
        ~RunScope();
        RunScope(const RunScope&) = delete;
        RunScope& operator=(const RunScope&) = delete;

    private:
        fmLoadDDFile& m_form;
        bool m_own;
    };

    // ---- store-day loader ----
    // Claims the transaction file, clears the store-day and loads every section of a store
    // transaction table (DDTxnTable) into the databases that hold its table, then sets the
    // store's OPDATE and runs whileOpen (the load run's audit rows and aggregation); all in one
    // transaction per database, committed only after whileOpen (store committed first).
    // whileStoreCloses runs once the store has every row and its OPDATE, while the headquarters
    // finishes (the aggregation's store reads sent ahead, StartCalcSalesReads: the loader drops
    // what whileOpen did not take before the store commits or rolls back). A
    // failure leaves both databases as they were, logs "LoadDDfile_<file>_ERR> Line: n, Rec: m"
    // and returns the file to the exchange folder. A file is refused as damaged when it begins
    // with a byte-order mark, has no section line, a section name that is no plain name, or a
    // line that does not decode in the code page.
    bool LoadStoreDDfile(const QString& pvFileName, const QString& pvStoreID, const QString& pvTxnDate,
                         const std::function<void()>& whileOpen = {},
                         const std::function<void()>& whileStoreCloses = {});
    // The same load of a file where it lies, for a restore of a store-day from a backup folder:
    // no claim, no filing and no sales transfer; the store's OPDATE takes the store-day's date
    // text. gStoreCnn must be open on the store. A failure is reported through ErrorReport
    // ("LoadDDfile_<file>_ERR> Line: n, Rec: m") and leaves both databases as they were.
    bool LoadStoreDDfileInPlace(const QString& path, const QString& storeID, const QString& txnDate,
                                const std::function<void()>& whileOpen = {},
                                const std::function<void()>& whileStoreCloses = {});
    // Deletes the store-day from both databases, every failed delete ignored (under a savepoint
    // when a transaction is open); false, deleting nothing, when the date is no date. The rows
    // of the store-day are those dated on its day (for VCardLog the day of TxnDate), but the
    // rows that another store-day's file loaded, and the rows this store-day's earlier load
    // recorded in DDLoadRow.
    bool ClearStoreTxnData(const QString& pvStoreID, const QString& pvTxnDate);

    // ---- customer files ----
    // Loads a CUST table text file into the connection's CUST; a line that holds no literal
    // where a value belongs, or whose insert fails, is logged and counted.
    bool LoadCust(const QString& pvStoreID, const QString& pvFileName, const QString& pvDeleteOldData,
                  const ConnectionPtr& pCnt, long& pvRecCount);
    void Upd_ZEL_DB();
    void Upd_VK35_DB();

    // ---- menu files ----
    // Replaces the tables of the menu file's sections in the store database, as one unit.
    bool LoadMenu(const QString& FilePath, const QString& StoreID, const ConnectionPtr& Conn);

    // ---- order files and delivery generation ----
    bool LoadMatOrder(const QString& StoreID, const QString& OrderDate, const QString& FilePath,
                      const ConnectionPtr& Connection, long& RecCount);
    bool AutoGenSendOrder(const QString& StoreID, const QString& OrderDate, const ConnectionPtr& Connection);

    // Transfers the loaded store-day into the customer's sales database named by SalesCNT, in one
    // transaction there; never fails its caller (errors go to the logs).
    void ExportToVOLM(const QString& StoreID, const QString& OPDate);

    // The window's copy of the parameter CustType (set by the window's set-up).
    QString CustType;

    // ---- exchange work (clearing by date, customer points, exports) ----
    // Page "檔案清除": deletes the selected stores' transactions dated before txtProcDate.
    void cmdEXEC_Click();
    // Page "客戶點數結轉": computes the customers' points into fgCust; with chkExportPoint
    // ticked writes them into CUST and exports the customer file.
    void cmdCalPoint_Click();
    // Writes the points shown in fgCust into CUST and exports the customer file.
    void cmdExecPoint_Click();
    void cmdExportCust_Click();
    void cmdExportTK_C_Click();
    void cmdExportTK_I_Click();
    // Page "作業記錄": saves the load-log grid fgLog as a comma-separated text file.
    void cmdExportTXT_Click();
    // The window's forwarders to the export writers; the customer export folder is txtCustFile.
    bool ExportCustData();
    bool ExportTK_C(const QString& dir, QString& msg);
    bool ExportTK_I(const QDate& day, const QString& dir, QString& msg);
    bool LoadWebCustData(const QString& dir);

    // Controls used by these parts.
    QLineEdit* txtDir = nullptr;
    QPushButton* cmdSelectFile = nullptr;
    FlexGrid* fgList = nullptr;
    FlexGrid* fgMatOrder = nullptr; // hidden work list of the delivery generation
    QCheckBox* chkAutoGenSendData = nullptr;

    // Controls of the exchange pages, created with the window.
    QLineEdit* txtProcDate = nullptr;       // page "檔案清除": clear before this day
    FlexGrid* fgStore[2] = {nullptr, nullptr}; // store lists: (0) operation log, (1) clearing
    QCheckBox* chkClearDataByZEL = nullptr;
    QCheckBox* chkClearStoreInv = nullptr;
    QPushButton* cmdEXEC = nullptr;
    FlexGrid* fgCust = nullptr;             // page "客戶點數結轉"
    QLineEdit* txtChangeRate = nullptr;
    QRadioButton* optFrmPoint[2] = {nullptr, nullptr};
    QCheckBox* chkExportPoint = nullptr;
    QPushButton* cmdCalPoint = nullptr;
    QPushButton* cmdExecPoint = nullptr;
    QLineEdit* txtCustFile = nullptr;       // customer export folder
    QCheckBox* chkExportCustData = nullptr;
    QPushButton* cmdExportCust = nullptr;
    QCheckBox* chkExportTKData = nullptr;
    QLineEdit* txtDateB = nullptr;          // page "票券資料": ticket movement days
    QLineEdit* txtDateE = nullptr;
    FlexGrid* fgTKLog = nullptr;
    QPushButton* cmdExportTK_C = nullptr;
    QPushButton* cmdExportTK_I = nullptr;
    FlexGrid* fgLog = nullptr;              // page "作業記錄"
    QPushButton* cmdExportTXT = nullptr;

    // The status text of a listed file still being written.
    static QString settlingStatus() { return QStringLiteral("檔案寫入中"); }

    // ---- the window: opening, set-up and settings ----
    // The one window of the program; ShowForm unloads it again when it closes.
    static fmLoadDDFile& instance();
    static bool isLoaded();
    // Loads the window, lists the exchange folder, shows the cycle time and shows the window
    // modally until it is closed; then unloads it.
    void ShowForm();
    // The load handler: header strip and status bar, version text, then InitForm.
    void Form_Load();
    // Every setting, option box, grid and default date of the window; runs the load check once.
    void InitForm();
    // The cycle time read by ShowForm ("HH:MM"; "05:00" when the parameter file has none).
    QString CycleTime;

    // ---- load runs ----
    // "&E 執行轉檔": every listed file, then the end-of-run exports.
    void cmdLoadDDfiles_Click();
    // "載入選取檔案": the selected rows only; asks whether to go on after a failed file.
    void cmdLoadSelectFile_Click();
    // True while a load run is in progress (a second run does not start).
    bool isRunning() const { return m_running; }

    // ---- load check and reports (page "交易資料轉入檢查", page "VCardLog") ----
    void cmdQuery_Click();
    void cmdPrint_Click();
    void cmdPrintEV_Click();

    // ---- load monitoring: daily load status, load log, calendar ----
    void fgDDLog_AfterRowColChange(int OldRow, int OldCol, int NewRow, int NewCol);
    void GetLog(bool ByStore);
    void fgStore_Click(int Index);
    void Check1_Click();
    void DoCalendar(const QDate& pvDate);
    void fgCal_Click();
    void imgNext_Click();
    void imgPrev_Click();

    // ---- window events, options and fields ----
    void tabPage_Switch(int OldTab, int NewTab);
    void mnuFGReset_Click();
    void cmdExit_Click();
    void chkAutoGenSendData_Click();
    void chkDeductPoint_Click();
    void chkExportCustData_Click();
    void chkExportPoint_Click();
    void chkExportTKData_Click();
    void optFrmPoint_Click(int Index);
    void cmdSelectDir_Click();
    void cmdSelectBackupDir_Click();
    void Timer1_Timer();
    // The checks that run when the focus leaves a box: true when the text is accepted (it may
    // be rewritten); false after the message, with the text selected.
    bool txtChangeRate_Validate();
    bool txtCustFile_Validate();
    bool txtDir_Validate();
    bool dateBox_Validate(QLineEdit* box);
    // Double click on a date box: the calendar picker fills it.
    void dateBox_DblClick(QLineEdit* box);

    // ---- the window's other controls ----
    QTabWidget* tabPage = nullptr;
    QMenu* pupFGMenu = nullptr;
    QAction* mnuFGReset = nullptr;
    QTimer* Timer1 = nullptr;
    // page "轉入交易資料"
    QPushButton* cmdLoadDDfiles = nullptr;
    QPushButton* cmdLoadSelectFile = nullptr;
    QCheckBox* chkDeductPoint = nullptr;
    // page "客戶點數結轉"
    QPushButton* cmdSelectDir = nullptr;
    // page "檔案清除"
    FlexGrid* fgCal = nullptr;
    QLabel* Label1 = nullptr;
    QToolButton* imgPrev = nullptr;
    QToolButton* imgNext = nullptr;
    // page "作業記錄"
    QCheckBox* Check1 = nullptr;
    QGroupBox* fraStore = nullptr;
    QLineEdit* txtBackupDir = nullptr;
    QPushButton* cmdSelectBackupDir = nullptr;
    // page "交易資料轉入檢查"
    QLineEdit* txtTxnDateB = nullptr;
    QLineEdit* txtTxnDateE = nullptr;
    QPushButton* cmdQuery = nullptr;
    FlexGrid* fgDDLog = nullptr;
    StatusPanel* elaStoreLog = nullptr;
    QLabel* lblTxnDate = nullptr;
    FlexGrid* fgStoreLog = nullptr;
    QPushButton* cmdPrint = nullptr;
    QRadioButton* optSortByDate = nullptr;
    QRadioButton* optSortByStore = nullptr;
    FlexGrid* fgTemp = nullptr; // hidden work list of the not-loaded report
    // page "VCardLog"
    QLineEdit* txtLogDateB = nullptr;
    QLineEdit* txtLogDateE = nullptr;
    QPushButton* cmdPrintEV = nullptr;
    FlexGrid* fgVCard = nullptr; // hidden work grid

public slots:
    void cmdSelectFile_Click();
    void fgList_DblClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void status(const QString& text);
    bool leftWhileSettling(const QString& dir, int row);
    // The file step of a run: the error text of the row, empty when the file was loaded.
    QString fullRunFile(const QString& dir, const QString& fileName);
    QString selectedRunFile(const QString& dir, const QString& fileName);
    QString loadOrderFile(const QString& storeID, const QString& name, const QString& path);
    QString loadStoreDay(const QString& storeID, const QString& name, const QString& path, bool selectedRun);
    QString loadMenuFile(const QString& storeID, const QString& path);
    void endOfFullRun();
    void setRunning(bool running, bool hideRunButton);
    // The range check of the load check: the two dates, or false after the message.
    bool txnRange(QDate& first, QDate& last);
    void setupGrids();
    // Row heights and column widths of the calendar from the grid's size (also on resizing).
    void sizeCalendar();
    // Colours the calendar's days that have loaded store-days.
    void markLoadedDays(const QDate& month);
    int m_calWeeks = 5;
    bool m_running = false;
    bool m_loaded = false;
    int m_lastTab = -1;

    void WriteTKLog(const QString& action, const QString& tkType, const QString& tkNo, const QString& store,
                    const QString& date, const QString& fileKey, const QString& status = QString());
    struct StoreDayLoad;
    // The store-day load of a file under `path` (claimed or in place): the store's OPDATE takes
    // opDate; a failure goes to the error log or to the error report.
    bool loadStoreDayFile(const QString& path, const QString& pvFileName, const QString& pvStoreID,
                          const QString& pvTxnDate, const QString& opDate, const std::function<void()>& whileOpen,
                          OnError onError, const std::function<void()>& whileStoreCloses = {});
    // Set by ReNameFile: the file was gone (claimed or filed by another workstation).
    bool m_claimGone = false;
    // The statuses of the ticket audit rows that the file's earlier load wrote (action and
    // message, tab-separated): written again, a row keeps its status, so a reload is exact.
    QHash<QString, QString> m_tkMarks;
    // The headquarters connection found broken after a file step is opened again once.
    void reopenLostHqConnection();
    // The workstation's lock while a run holds it.
    std::unique_ptr<QLockFile> m_runLock;
    // Takes the workstation's lock for a run and gives back this workstation's claimed files;
    // false (with the status text) when another program of the workstation is loading.
    bool startRunOnWorkstation(const QString& dir);
    // Opens gStoreCnn on the store's database for a file of a run; the file's error text, empty
    // when it is open.
    QString connectStore(const QString& storeID);
    struct RunCache;
    struct RunCacheDeleter
    {
        void operator()(RunCache* cache) const;
    };
    std::unique_ptr<RunCache, RunCacheDeleter> m_run;
    // The catalogue of the connection: the run's when it has read one, else read now (and kept
    // by the run); two at once are read side by side.
    std::shared_ptr<DDCatalogue> catalogueOf(const ConnectionPtr& cnn);
    void catalogues(const ConnectionPtr& a, const ConnectionPtr& b, std::shared_ptr<DDCatalogue>& ca,
                    std::shared_ptr<DDCatalogue>& cb);
    // Forgets the run's catalogue of the connection (all of them when null).
    void forgetCatalogue(const Connection* cnn);
    // The stores of the run's files in list order, for keeping their connections.
    void setRunFiles(const QStringList& storeIDs);
    void setRunPosition(int position);
};

} // namespace zel
