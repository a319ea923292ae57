#pragma once
// The main window: login, the menu tree of the registered systems, the launcher of their
// programs, the menu bar into every headquarters function, the bulletin board, the UDP listener
// and the store list. One window per program, loaded once and never closed by a close request.
#include "platform/SystemServices.h"

#include <QMainWindow>
#include <QPointer>
#include <QVariant>
#include <functional>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QUdpSocket;

namespace zel {

class FlexGrid;
class StatusPanel;

class frmMenu : public QMainWindow
{
    Q_OBJECT
public:
    static frmMenu& instance();
    static bool isLoaded();
    static void unload();

    frmMenu();
    ~frmMenu() override;

    // The load handler: login, menu tree, window set-up, UDP listener. False when the login
    // refused (the program has been ended).
    bool Form_Load();
    void InitMENU();
    QString ChkRightProg(const QVariant& pvGrpID, const QVariant& pvProgID);
    bool ChkRightGrop(const QVariant& group, const QVariant& apID, const QVariant& menuNo = QVariant());
    // Ends every listed program, optionally restarts the machine, and ends the program.
    void ShutDown(bool pvShutDownWindows);
    void LoadStoreList();
    void InitForm();
    // Reads the UDP port (PARAM/QZMENUPort) and, when it is numeric, starts the listener.
    void StartListener();

    // The process handles of the run list, one per data row in row order.
    const std::vector<ProcessHandlePtr>& runHandles() const { return m_runHandles; }
    // Bulletin state.
    int bulletinInterval() const { return m_bulletinTimer; }
    int bulletinTicks() const { return m_tickCount; }
    // The UDP port read at load (text).
    QString udpPort() const { return m_udpPort; }

    // Controls.
    FlexGrid* fgMenu;
    FlexGrid* fgStore;
    FlexGrid* fgQZRunList;
    StatusPanel* elaMsg;
    StatusPanel* elaSBar;
    StatusPanel* elaMenu;
    QLabel* lblMode;
    QLabel* lblStatus;
    QLabel* lblTitle;
    QLabel* lblCustName;
    QLabel* lblLoginTime;
    QLabel* lblVersion;
    QLabel* imgLogo;
    QLabel* lblBulletin;
    QPlainTextEdit* txtBulletin;
    QPushButton* cmdExit;
    QTimer* Timer1;
    QUdpSocket* UDPsockR;

    QMenu* menuSys;
    QMenu* menuUpdate;
    QMenu* menuADM;
    QMenu* menuStore;
    QMenu* menuRPT;
    QMenu* menuHelp;
    QAction* mu101;
    QAction* mnuUDPLog;
    QAction* menuExit;
    QAction* mnu101;
    QAction* mnuUpdSys;
    QAction* mnu0101;
    QAction* mnu202;
    QAction* mnu201;
    QAction* mnu203;
    QAction* mnu0301;
    QAction* mnu0302;
    QAction* mnu0104;
    QAction* mnu0303;
    QAction* menuAddStore;
    QAction* mneuDDFile;
    QAction* mnuUpdateStoreData;
    QAction* mnuExportData;
    QAction* mnuBackup;
    QAction* mnuClearZELData;
    QAction* mnuClearDataByMonth;
    QAction* mnuVK35SQ;
    QAction* mnu0501;
    QAction* mnu0502;
    QAction* mnuAbout;

public slots:
    void fgMenu_Click();
    void menuExit_Click();
    void cmdExit_Click();
    void mnuUDPLog_Click();
    void Timer1_Timer();
    void UDPsockR_DataArrival();
    void lblCustName_Click();
    void lblMode_DblClick();
    void imgLogo_Click();
    void fgStore_Click();
    void txtBulletin_DblClick();
    void menuAddStore_Click();
    void mu101_Click();
    void mnu101_Click();
    void mnu201_Click();
    void mnu202_Click();
    void mnu203_Click();
    void mnuUpdateStoreData_Click();
    void mnuExportData_Click();
    void mnuVK35SQ_Click();
    void mnuAbout_Click();
    void mnuUpdSys_Click();
    void mnu0502_Click();
    void mnuClearZELData_Click();
    void mnuClearDataByMonth_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void MenuProc(const QString& target, const QString& progType);
    void buildMenuBar();
    void buildLayout();
    void bulletinLoad();
    void killListedProcesses();
    // One datagram's text and its sender (dotted IPv4).
    void handleDatagram(const QString& text, const QString& sender);
    bool senderAllowed(const QString& sender) const;
    void status(const QString& text);
    // Runs a clearing with the menus and the menu tree switched off, so that no other command
    // starts while it yields; they come back on every way out.
    void runWithMenusOff(const std::function<void()>& run);

    std::vector<ProcessHandlePtr> m_runHandles;
    int m_bulletinTimer = 0;
    QString m_bulletinPath;
    QString m_bulletinFile;
    int m_tickCount = 0;
    QString m_bulletinStamp;
    QString m_udpPort;
    int m_minRowHeight = 0;
};

} // namespace zel
