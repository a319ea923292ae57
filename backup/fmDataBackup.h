#pragma once
// The housekeeping window of the head office: the stores' daily files of a period copied out of
// the FTP root (page 1), a base-data backup put back into the headquarters database and every
// store's database created (page 0), the transaction-file restore (page 2) and the SQL Server
// backup and restore of the headquarters database (page 3). Pages 2 and 3 are switched off. One
// window per program, hidden between uses.
#include "dialogs/FormChrome.h"

#include <QString>
#include <QStringList>
#include <array>
#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace zel {

class FlexGrid;
class IndexTab;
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
};

} // namespace zel
