#pragma once
// The base-data loader: refills eight base-data tables in the Jet database of every store of the
// store list "\Store.txt" (program folder) from the table text files of a chosen folder. Each
// store's emptying and load of one table is one transaction: a failed file leaves that store's
// table as it was. One window per program, hidden between uses; no menu entry opens it.
#include "dialogs/FormChrome.h"

#include <QString>
#include <QStringList>

class QLineEdit;
class QPushButton;

namespace zel {

class FlexGrid;

class fmLoadData : public FormChrome
{
    Q_OBJECT
public:
    static fmLoadData& instance();
    static bool isLoaded();
    static void unload();

    explicit fmLoadData(QWidget* parent = nullptr);

    // Prepares the window (store list, folder, file marks) and shows it modally.
    void ShowForm();

    // The base-data tables in their order (the rows of fgList).
    static const QStringList& baseTables();
    // The Jet database of a store: program folder + "\..\DAT\" + store ID + ".MDB"; empty for
    // an ID that would name a path of its own ("\", "/", ":" or ";" in it, or "." or "..").
    static QString storeDbPath(const QString& storeID);
    enum ListColumn { colTable = 0, colStatus = 1, colInfo = 2 };
    enum LogColumn { logStore = 0, logTable = 1, logMsg = 2 };

    // Controls.
    QLineEdit* txtDir;
    QPushButton* cmdSelectFile;
    QPushButton* cmdLoadMenu;
    QPushButton* cmdLoadFile;
    QPushButton* cmdLog;
    FlexGrid* fgList;
    FlexGrid* fgLog;
    FlexGrid* fgStore;

public slots:
    void cmdSelectFile_Click();
    void cmdLoadMenu_Click();
    void cmdLoadFile_Click();
    void cmdLog_Click();
    void cmdExit_Click();
    void fgList_DblClick();
    void elaMsg_Click();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void Form_Load();
    // The data file of a table: data folder + "\" + table + ".TXT".
    QString dataFile(const QString& table) const;
    // Marks every table row "V" (file present) or "-".
    void markFiles();
    // The store IDs of the store list, in list order (empty IDs skipped).
    QStringList storeIDs() const;
    int addLogRow(const QString& storeID, const QString& table);
    // Opens gStoreCnn on the store's database; false when it cannot (log "無法連接資料庫").
    bool openStore(const QString& storeID);
    // Empties the store's table (when asked) and loads the file into it, in one transaction on
    // gStoreCnn; the rows loaded in `count`. False after a failed load (rolled back, reported by
    // the loader); other failures roll back and reach the caller. `clearedLog`: the log row that
    // gets "資料清除筆數:" + the rows emptied, -1 for none.
    bool replaceTable(const QString& storeID, const QString& table, bool clear, int clearedLog, long& count);
    // The file list shown, the log hidden, and the data folder and the list checked (each
    // refusal on the status panel): true when a load may start.
    bool readyToLoad();
    // The buttons while a load runs.
    void setRunning(bool running);
};

} // namespace zel
