#pragma once
// The online send of master data to running stores. The menu send writes the menu and material
// tables (optionally shifts and codes too) of one source store's database as the TABLECSV file
// "Kavlin.txt" in the headquarters FTP root, then for every selected store logs in to the
// store's command service, has it fetch the file and, once the user agrees, load it. The
// price-file send has the current store fetch a price-change file "PC*.txt" of the FTP root.
//
// The store list (ip.txt: store ID, host, service password, further fields) and the settings
// (VK35SQ.ini) are the files of the store online query program; the window reads them and never
// writes them. Service passwords stay in memory: no grid cell, log line or report shows them.
// Every step goes to the status panel and to the window's log grid. One window per program,
// hidden between uses.
#include "dialogs/FormChrome.h"
#include "platform/AdoConnection.h"
#include "stores/basSOCKET.h"

#include <QString>
#include <QStringList>
#include <functional>

class QCheckBox;
class QFileDialog;
class QFrame;
class QLineEdit;
class QPushButton;

namespace zel {

class FlexGrid;
class IndexTab;
class Winsock;

class fmUpdateStoreData : public FormChrome, public StoreSocketOwner
{
    Q_OBJECT
public:
    static fmUpdateStoreData& instance();
    static bool isLoaded();
    static void unload();

    explicit fmUpdateStoreData(QWidget* parent = nullptr);
    ~fmUpdateStoreData() override;

    // Prepares the window afresh (settings, store list, socket) and shows it modally. The store
    // ID of the caller's current store is not used.
    void ShowForm(const QString& StoreID);
    void InitForm();

    // The menu file of the store database on `cnn`, appended to FilePath section by section:
    // menu and materials (GenDDMenuMAT), also shifts and codes (GenDDMenu). The file is put in
    // place once every section is in; a table without rows gives no section, and no section at
    // all no file. False after a failure, the file not written.
    bool GenDDMenuMAT(const QString& FilePath, const ConnectionPtr& cnn);
    bool GenDDMenu(const QString& FilePath, const ConnectionPtr& cnn);

    // A line of the log grid, newest first: the date and time, the store (default "系統"), the
    // message.
    void WriteLog(const QString& Message, const QString& Store = QStringLiteral("系統"));

    // The grid columns of the store list: store ID, host, then further fields of ip.txt.
    enum StoreColumn { colStoreID = 0, colHost = 1 };

    // Controls.
    IndexTab* tabPage;
    QLineEdit* txtStoreID;
    FlexGrid* fgStore;
    QCheckBox* chkMenuMat;
    QLineEdit* txtTimeOut;
    QPushButton* cmdSendData;
    QPushButton* cmdSendPCFile;
    QFrame* shpWait;
    QFrame* shpGo;
    QFrame* shpError;
    QFileDialog* dlgFile = nullptr; // while it is open
    FlexGrid* fgLog;
    QLineEdit* txtFTPRoot;
    QLineEdit* txtVK35SQ;
    Winsock* Winsock1;

    // StoreSocketOwner.
    Winsock& storeSocket() override { return *Winsock1; }
    QString storeApid() const override { return m_apid; }
    void showLamps(bool wait, bool go, bool error) override;
    bool goLampLit() const override;
    void setModeText(const QString& text) override;
    void clearStatus() override;
    void socketLog(const QString& text) override { WriteLog(text); }

public slots:
    void cmdSendData_Click();
    void cmdSendPCFile_Click();
    void cmdExit_Click();
    void fgStore_AfterRowColChange(int oldRow, int oldCol, int newRow, int newCol);
    void txtFTPRoot_DblClick();
    void txtVK35SQ_DblClick();
    // The wait box's check when the focus leaves it: *cancel keeps the focus there.
    void txtTimeOut_Validate(bool* cancel);
    void Winsock1_Connect();
    void Winsock1_DataArrival(long bytesTotal);
    void Winsock1_Error(int Number, const QString& Description);

protected:
    void closeEvent(QCloseEvent* e) override;
    // Escape leaves the window only when no send runs.
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    bool writeMenuFile(const QString& procName, const QString& FilePath, const ConnectionPtr& cnn,
                       bool allTables);
    // The status panel and the log alike.
    void tell(const QString& text, const QString& store);
    // The service password of a store row: the settings' TCP_VNC_PWD when given, else the
    // row's own from ip.txt.
    QString servicePassword(int row) const;
    // A send: the window's controls off while it runs, the socket closed after it, the store
    // list checked first; an error is reported under procName.
    void runSend(const QString& procName, const std::function<void()>& send);
    // The window during a send.
    void setSending(bool sending);
    QString menuFilePath() const;

    QString m_apid = QStringLiteral("VK35");
    int m_port = 3501;
    QString m_vncPassword; // deciphered TCP_VNC_PWD; empty when the settings give none
    bool m_hasVncPassword = false;
    QStringList m_rowPasswords; // field 3 of ip.txt by grid row; never shown
    bool m_sending = false;
};

} // namespace zel
