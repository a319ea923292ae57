#pragma once
// The setup tool's one window: the setup and upgrade actions on five pages, the log grid through
// which every action reports, and the main connection that the database actions open.
#include "platform/AdoConnection.h"

#include <QDialog>
#include <QString>
#include <QVariant>
#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace zel {

class FlexGrid;
class StatusPanel;

class fmZELUpdate : public QDialog
{
    Q_OBJECT
public:
    fmZELUpdate();

    // One line on the log grid: the current time, the kind of action, the message.
    void WriteFGLog(const QVariant& kind, const QVariant& msg);
    // Opens gCnn anew on the chosen headquarters database; true when open.
    bool ConnectServer(const QVariant& kind);
    // The connection string of ConnectServer: platform, server name or IP as shown, and the
    // database dbName (empty: the chosen headquarters database fvDBName).
    QString ServerConnectString(const QString& dbName = QString()) const;
    // Registers a program of a system, puts it on a menu and gives the group every right on it.
    void InstallProg(const QVariant& APID, const QVariant& MenuNo, const QVariant& ProgID,
                     const QVariant& ProgName, const QVariant& GrpID, ConnectionPtr& cnn,
                     const QVariant& ProgType);
    // Gives the group every right on the program when it has no rights row for it.
    void SetProgRight(const QVariant& GrpID, const QVariant& APID, const QVariant& ProgID,
                      ConnectionPtr& cnn);
    // Loads a TABLECSV file into the connection: each section's table emptied, then its rows,
    // the whole file in one transaction (a failure leaves every table as it was).
    bool LoadMenu(const QVariant& fileName, ConnectionPtr& cnn);

    QString fvDBName = QStringLiteral("ZEL");

    // Header band and status bar.
    StatusPanel* elaHead;
    std::array<QLabel*, 3> lblHead;
    QTabWidget* tabPage;
    StatusPanel* elaSBar;
    QLabel* lblMode;
    StatusPanel* elaMsg;
    QLabel* lblStatus;
    QPushButton* cmdExit;

    // Page 1.
    QLineEdit* txtServer;
    QLineEdit* txtServerIP;
    QLineEdit* txtDBAccountPwd;
    QPushButton* cmdInitPgSQL;
    QPushButton* cmdCreateZELDB;
    QRadioButton* optPostgres;
    QRadioButton* optSQL;
    QLineEdit* txtCompNo;
    QLineEdit* txtStoreID;
    QPushButton* cmdCreateStoreDB;
    QLabel* lblPrompt;
    QLineEdit* txtRevision;
    QPushButton* cmdUpdateDB;
    std::array<QRadioButton*, 5> optDBName;

    // Page 2.
    QPushButton* cmdCreateMenu;
    QPushButton* cmdStartProd;
    QPushButton* cmdUpdateMenu;
    QPushButton* cmdUpdxxPARAM;
    QPushButton* cmdGetMenuData;
    QPushButton* cmdLoadMenu;
    QPushButton* cmdUpdateVIPMenu;
    QPushButton* cmdUpdatePordMenu;
    QLabel* Label5;

    // Page 3.
    QPushButton* cmdSelectPath;
    QLineEdit* txtPath;
    QPushButton* cmdExportZELData;
    QPushButton* cmdImportZELData;
    QPlainTextEdit* txtSQL;
    QCheckBox* chkUpdateZEL;
    QCheckBox* chkUpdateStore;
    QCheckBox* chkUpdateClose;
    QPushButton* cmdUpdateDB2;

    // Pages 4 and 5.
    FlexGrid* fgLog;
    QPlainTextEdit* txtHelp;

public slots:
    void cmdInitPgSQL_Click();
    void cmdCreateZELDB_Click();
    void cmdCreateStoreDB_Click();
    void cmdCreateMenu_Click();
    void cmdStartProd_Click();
    void cmdGetMenuData_Click();
    void cmdLoadMenu_Click();
    void cmdUpdateMenu_Click();
    void cmdUpdatePordMenu_Click();
    void cmdUpdateVIPMenu_Click();
    void cmdUpdxxPARAM_Click();
    void cmdUpdateDB2_Click();
    void cmdUpdateDB_Click();
    void cmdSelectPath_Click();
    void cmdExportZELData_Click();
    void cmdImportZELData_Click();
    void optDBName_Click(int Index);
    void cmdExit_Click();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private slots:
    void txtDBAccountPwd_Change();

private:
    void buildControls();
    // Connects an action button: its click runs the handler unless another action is running
    // (actions run one at a time; a click that arrives while one yields is dropped).
    void wireAction(QPushButton* button, void (fmZELUpdate::*handler)());
    // One of the two menu upgrades of the store system: menu 4 or menu 7.
    void updateVKMenu(int menuNo, const QString& procName);
    // Runs the statements one by one on the connection, each with its log line; true when every
    // one of them ran.
    bool ExecSQL(const QStringList& pvParts, const QString& pvDBName, const QString& pvStoreID,
                 ConnectionPtr& conn);
    // The schema upgrade's steps: each adds what is missing and logs what it found or did; a
    // failure is reported under the step's name and the upgrade goes on with the next step.
    void AddTable_PRODPLAN();
    void AddTable_TK_C();
    void AddTable_TK_H();
    void AddTable_TK_I();
    void AddField_VIPPointI();
    void AddField_OCheck();
    void AddField_MatIO();
    void AddField_MatRpt();
    void addUpgradeTable(const QString& table);
    void addUpgradeColumns(const QString& table, const QString& procName);
    // The data buttons' folder: the text of txtPath with a trailing separator; empty when the box
    // is empty, or when it names no existing folder (which the message panel then says).
    QString dataFolder();
    void Form_Load();
    void Form_Activate();
    void InitForm();
    // A notice with OK alone (frmSure, empty title).
    void notice(const QString& msg);
    // A failed script: its error lines on the log page, the text and the lines in a box.
    void scriptFailed(const QString& kind, const QString& text, const QStringList& errorLines);

    bool m_actionRunning = false;
};

} // namespace zel
