#pragma once
// The housekeeping window of the head office: the stores' daily files of a period copied out of
// the FTP root (page 1), a base-data backup put back into the headquarters database and every
// store's database created (page 0), the transaction-file restore (page 2) and the SQL Server
// backup and restore of the headquarters database (page 3). Pages 2 and 3 are switched off. One
// window per program, hidden between uses.
#include "dialogs/FormChrome.h"
#include "platform/AdoConnection.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace zel {

class FlexGrid;
class IndexTab;
class fmLoadDDFile;
namespace dmo {
class SQLServer;
}

class fmDataBackup : public FormChrome
{
    Q_OBJECT
public:
    static fmDataBackup& instance();
    static bool isLoaded();
    static void unload();

    explicit fmDataBackup(QWidget* parent = nullptr);
    ~fmDataBackup() override;

    // Runs InitForm and shows the window modally over `owner` (the main window); returns once
    // the window is hidden. Errors are reported under "fmDataBackup_ShowForm".
    static void ShowForm(QWidget* owner = nullptr);

    // The fixed folders and defaults of the window (stored Windows form).
    static const QString kDefaultBackUpDir;  // "D:\FTPDIR\SQLDATA"
    static const QString kDefaultFTPRoot;    // "D:\FTPDIR"
    static const QString kDefaultStoreDDDir; // "D:\FTPDir\StoreDD"

    // Whether a daily file of a store's folder belongs to the period (bounds "YYYY/MM/DD"): the
    // menu files (name beginning "DDMENU" in any case) always; a file whose characters 3 to 10
    // are eight digits YYYYMMDD when that day lies within the bounds; no other file.
    static bool DDFileInPeriod(const QString& fileName, const QString& startBound, const QString& endBound);
    // Whether a store ID may name a folder under the FTP root: not empty, no "/", "\", ":" and
    // no "..".
    static bool storeFolderName(const QString& storeID);
    // The files of a folder matching a pattern ("*.txt", "DD*.txt") in any case, sorted by name
    // without regard to case as Windows lists them; names as on disk. Empty for a missing folder.
    static QStringList listFiles(const QString& folder, const QString& pattern);

    // ---- the transaction-file restore (page 2) ----
    // Clears the store-day and loads the file where it lies into the headquarters database (gCnn)
    // and the store's (gStoreCnn, open on the store), as the daily load does, the store's OPDATE
    // taking the date text (YYYY/MM/DD); whileOpen (the audit rows and the aggregation) runs
    // inside the load's transactions. A failure leaves both databases as they were and is
    // reported as "LoadDDfile_<file>_ERR> Line: n, Rec: m". The date quote is kept.
    bool LoadStoreDDfile(const QString& filePath, const QString& storeID, const QString& dateText,
                         const std::function<void()>& whileOpen = {},
                         const std::function<void()>& whileStoreCloses = {});
    // Deletes the store-day from both databases as the daily load's day clearing does; false,
    // deleting nothing, when the date is no date. The date quote is kept.
    bool ClearStoreTxnData(const QString& storeID, const QVariant& date);

    // Grid columns of fgFile and fgList.
    enum FileColumn { colFileName = 0, colStatus = 1 };

    // Controls (object names as given; the picker array as "cmdSelectDir(0)".."cmdSelectDir(4)").
    IndexTab* tabPage;
    // page 0
    QLineEdit* txtDataBackupDir;
    FlexGrid* fgFile;
    QPushButton* cmdDataRestore;
    QCheckBox* chkNotLoadPO;
    QPushButton* cmdCreateStoreDB;
    // page 1
    QLineEdit* txtFTPRoot;
    QLineEdit* txtBackupDir;
    QLineEdit* txtDateB;
    QLineEdit* txtDateE;
    QCheckBox* chkClearFile;
    QCheckBox* chkCreateBackupDir;
    QPushButton* cmdBackupData;
    // page 2
    QLineEdit* txtRestoreDir;
    FlexGrid* fgList;
    QPushButton* cmdRestoreData; // "cmdRestoreData(1)", the one button of its array
    // page 3
    QLineEdit* txtServer;
    QLineEdit* txtPath;
    QPushButton* cmdBackup;
    QPushButton* cmdRestore;
    std::array<QPushButton*, 5> cmdSelectDir{};

public slots:
    void cmdExit_Click();
    void cmdSelectDir_Click(int Index);
    void cmdBackupData_Click();
    void cmdDataRestore_Click();
    void cmdCreateStoreDB_Click();
    void cmdBackup_Click();
    void cmdRestore_Click();
    void txtDate_DblClick(QLineEdit* box);
    void txtPath_DblClick();
    void txtRestoreDir_DblClick();
    void txtPath_Validate(bool* Cancel);
    void cmdRestoreData_Click(int Index);

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void InitForm();
    // Copies the period's daily files of one store folder into the destination (both with a
    // trailing separator); errors are reported under "fmDataBackup_CopyDDFile".
    void CopyDDFile(const QString& SourceDir, const QString& TargetDir, const QString& StartBound,
                    const QString& EndBound);
    // fgFile cut back to its header row and filled with the "*.txt" files of the base-data
    // folder (without the "DD" files unless withDD).
    void listBaseDataFiles(bool withDD);
    // fgList cut back to its header row and filled with the names (no extension) of the
    // folder's files matching the pattern.
    void listRestoreFiles(const QString& pattern);
    void status(const QString& text);
    // The folder of a path box joined with a name by the box's own separator.
    static QString joinPath(const QString& folder, const QString& name);

    std::unique_ptr<dmo::SQLServer> m_server;

    // The restore's menu file: its sections replace their tables in the connection's database,
    // as one unit; errors are reported under "fmDataBackup_LoadMenu".
    bool LoadMenu(const QString& filePath, const QString& storeID, ConnectionPtr& cnn);
    // The daily loader whose code loads the restored files (loaded with the first restore).
    fmLoadDDFile& loader();
    std::unique_ptr<fmLoadDDFile> m_loader;
};

} // namespace zel
