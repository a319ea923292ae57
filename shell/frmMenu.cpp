/*
 * Runs the main window: it logs the user in, builds a menu tree from the database according to the
 * group's rights, starts the chosen programs and keeps track of them. Form_Load drives the start,
 * with InitMENU filling fgMenu, InitForm filling the store list and bulletin, and StartListener
 * opening the UDP port. A click in the tree goes through fgMenu_Click, which ties the call to the
 * selected store, to MenuProc, which hands the session over in the settings and starts the
 * process. Started processes are held in fgQZRunList and m_runHandles, two lists that must change
 * together. Exit, shutdown and some UDP messages end these processes through killListedProcesses.
 */
#include "shell/frmMenu.h"

#include "admin/fmAPMenu.h"
#include "admin/fmGrpRight.h"
#include "admin/fmGrpUser.h"
#include "auditlog/fmLoadAP.h"
#include "auditlog/fmQZ0104.h"
#include "auditlog/fmQZ0501.h"
#include "backup/MonthEndClearing.h"
#include "backup/fmDataBackup.h"
#include "backup/fmPunchRpt.h"
#include "backup/fmUpdSys.h"
#include "ddload/fmLoadDDFile.h"
#include "dialogs/FormGeometry.h"
#include "dialogs/frmLog.h"
#include "dialogs/frmMsg.h"
#include "dialogs/frmTopMsg.h"
#include "foundation/basADODB.h"
#include "foundation/basADOFG.h"
#include "foundation/basBase.h"
#include "foundation/basKillProcess.h"
#include "foundation/basMsg.h"
#include "foundation/basVS.h"
#include "platform/AnsiCodec.h"
#include "platform/Error.h"
#include "platform/FlexGrid.h"
#include "platform/StatusPanel.h"
#include "platform/UserSettings.h"
#include "platform/WinPath.h"
#include "registry/fmQZ0101.h"
#include "registry/fmQZ0301.h"
#include "registry/fmQZ_PROG.h"
#include "shell/bmMain.h"
#include "shell/frmAbout.h"
#include "shell/frmPwdUpdate.h"
#include "shell/frmXXLogin.h"
#include "stores/fmEditStore.h"
#include "stores/fmExportZELData.h"
#include "stores/fmUpdateStoreData.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QNetworkDatagram>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <QUdpSocket>
#include <QVBoxLayout>

namespace zel {

namespace {

// A QPointer turns null by itself when the window is deleted, so instance() does not hand out a
// dead one.
QPointer<frmMenu> s_menu;
const QString kRwHop = QStringLiteral("RW_HOP");
// Under this section InitMENU stores one connection string per system ID plus the entry StoreDB,
// and fgMenu_Click reads and rewrites them.
const QString kAdoCnt = QStringLiteral("ADOCntStr");
// Twips per pixel at 96 dpi: 1440 twips to the inch divided by 96.
constexpr int kTwips = 15;

QString text(const RecordsetPtr& rs, const char* field)
{
    return valueText(rs->value(QString::fromLatin1(field)));
}

// The program file of a launch target: as stored, or without ".EXE" (programs here have none).
QString existingProgram(const QString& target)
{
    if (FileExists(target))
        return resolvePath(target);
    // The last four characters are cut, so "C:\AP\X01.EXE" is also looked for as "C:\AP\X01". An
    // empty result means that neither file exists.
    if (target.endsWith(QStringLiteral(".EXE"), Qt::CaseInsensitive) && FileExists(target.left(target.size() - 4)))
        return resolvePath(target.left(target.size() - 4));
    return QString();
}

// Keeps a path with spaces together as a single command word.
QString quotedCommand(const QString& path)
{
    return QStringLiteral("\"") + path + QStringLiteral("\"");
}

// The function windows opened from the menu show the program's version in their headers.
void setProgramVersion()
{
    // A version that is already set is left alone.
    if (QCoreApplication::applicationVersion().isEmpty())
        QCoreApplication::setApplicationVersion(QStringLiteral("%1.%2.%3")
                                                    .arg(ZEL_VERSION_MAJOR)
                                                    .arg(ZEL_VERSION_MINOR)
                                                    .arg(ZEL_VERSION_REVISION));
}

} // namespace

// Creates the window on first use and again after unload() or deletion. It has no parent, so
// unload() is what removes it.
frmMenu& frmMenu::instance()
{
    if (s_menu.isNull())
        s_menu = new frmMenu();
    return *s_menu;
}

bool frmMenu::isLoaded()
{
    return !s_menu.isNull();
}

void frmMenu::unload()
{
    if (frmMenu* m = s_menu.data()) {
        // Cleared before the deferred deletion, so a call of instance() in between builds a new
        // window instead of returning the dying one. deleteLater also allows the call to come from
        // one of the window's own handlers.
        s_menu.clear();
        m->hide();
        m->deleteLater();
    }
}

// Only builds the window: the timer is not started and the socket is not bound here. bulletinLoad
// and mnuUDPLog_Click do that after the login.
frmMenu::frmMenu()
{
    setObjectName(QStringLiteral("frmMenu"));
    setProgramVersion();
    buildLayout();
    buildMenuBar();
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(60000);
    connect(Timer1, &QTimer::timeout, this, &frmMenu::Timer1_Timer);
    UDPsockR = new QUdpSocket(this);
    UDPsockR->setObjectName(QStringLiteral("UDPsockR"));
    connect(UDPsockR, &QUdpSocket::readyRead, this, &frmMenu::UDPsockR_DataArrival);
}

frmMenu::~frmMenu()
{
    // After unload() s_menu may already point at a newer window, which the old one must not clear.
    if (s_menu == this)
        s_menu.clear();
}

// Creates the widgets and gives both grids their headers; the rows come later from InitMENU and
// LoadStoreList. The widgets are owned through their Qt parents.
void frmMenu::buildLayout()
{
    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(2, 2, 2, 2);
    auto* split = new QSplitter(Qt::Horizontal, central);
    outer->addWidget(split, 1);

    elaMenu = new StatusPanel(split);
    elaMenu->setObjectName(QStringLiteral("elaMenu"));
    auto* menuBox = new QVBoxLayout(elaMenu);
    menuBox->setContentsMargins(2, 2, 2, 2);
    fgMenu = new FlexGrid(elaMenu);
    fgMenu->setObjectName(QStringLiteral("fgMenu"));
    menuBox->addWidget(fgMenu);
    connect(fgMenu, &FlexGrid::Click, this, &frmMenu::fgMenu_Click);

    auto* right = new QWidget(split);
    auto* rightBox = new QVBoxLayout(right);
    rightBox->setContentsMargins(4, 0, 0, 0);
    auto* head = new QHBoxLayout;
    imgLogo = new QLabel(right);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setFixedSize(96, 64);
    imgLogo->setScaledContents(true);
    // A QLabel has no click signal, so the mouse events of the labels reach their handlers through
    // eventFilter.
    imgLogo->installEventFilter(this);
    head->addWidget(imgLogo);
    auto* titles = new QVBoxLayout;
    lblTitle = new QLabel(right);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setFont(form::makeFont(QString(), 16, true));
    lblCustName = new QLabel(right);
    lblCustName->setObjectName(QStringLiteral("lblCustName"));
    lblCustName->setFont(form::makeFont(QString(), 14, true));
    lblCustName->installEventFilter(this);
    lblLoginTime = new QLabel(right);
    lblLoginTime->setObjectName(QStringLiteral("lblLoginTime"));
    lblVersion = new QLabel(QStringLiteral("R.31"), right);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    titles->addWidget(lblTitle);
    titles->addWidget(lblCustName);
    auto* line = new QHBoxLayout;
    line->addWidget(lblLoginTime);
    line->addStretch(1);
    line->addWidget(lblVersion);
    titles->addLayout(line);
    head->addLayout(titles, 1);
    rightBox->addLayout(head);

    txtBulletin = new QPlainTextEdit(right);
    txtBulletin->setObjectName(QStringLiteral("txtBulletin"));
    txtBulletin->setReadOnly(true);
    // Mouse events of a text edit arrive at its viewport; a filter on the widget itself would miss
    // the double click.
    txtBulletin->viewport()->installEventFilter(this);
    rightBox->addWidget(txtBulletin, 2);
    lblBulletin = new QLabel(right);
    lblBulletin->setObjectName(QStringLiteral("lblBulletin"));
    rightBox->addWidget(lblBulletin);
    fgStore = new FlexGrid(right);
    fgStore->setObjectName(QStringLiteral("fgStore"));
    connect(fgStore, &FlexGrid::Click, this, &frmMenu::fgStore_Click);
    rightBox->addWidget(fgStore, 3);
    // A hidden grid that serves as the list of started programs: key, process ID and start time.
    // Row r belongs to m_runHandles[r - 1], because row 0 is the header.
    fgQZRunList = new FlexGrid(right);
    fgQZRunList->setObjectName(QStringLiteral("fgQZRunList"));
    fgQZRunList->setVisible(false);
    fgQZRunList->setFixedRows(1);
    fgQZRunList->setRows(1);
    elaMenu->setMinimumWidth(280);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({400, 700});

    elaSBar = new StatusPanel(central);
    elaSBar->setObjectName(QStringLiteral("elaSBar"));
    auto* bar = new QHBoxLayout(elaSBar);
    bar->setContentsMargins(2, 2, 2, 2);
    elaMsg = new StatusPanel(elaSBar);
    elaMsg->setObjectName(QStringLiteral("elaMsg"));
    elaMsg->setMinimumHeight(24);
    // A click on the message line clears it.
    connect(elaMsg, &StatusPanel::Click, this, [this] { elaMsg->setCaption(QString()); });
    lblMode = new QLabel(elaSBar);
    lblMode->setObjectName(QStringLiteral("lblMode"));
    lblMode->setFrameShape(QFrame::Box);
    lblMode->setMinimumWidth(60);
    lblMode->installEventFilter(this);
    lblStatus = new QLabel(elaSBar);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    cmdExit = new QPushButton(QStringLiteral("&Z 結束"), elaSBar);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    connect(cmdExit, &QPushButton::clicked, this, &frmMenu::cmdExit_Click);
    bar->addWidget(elaMsg, 1);
    bar->addWidget(lblMode);
    bar->addWidget(lblStatus);
    bar->addWidget(cmdExit);
    outer->addWidget(elaSBar);

    // The menu tree: six columns, systems and menus as outline nodes.
    fgMenu->setFixedRows(1);
    fgMenu->setFixedCols(0);
    fgMenu->setFormatString(QStringLiteral("選單 |作業名稱"));
    // The columns are node caption, item name, system ID, program ID, program type and a spare
    // one. The format string names just the first two, so the count is set afterwards.
    fgMenu->setCols(6);
    fgMenu->setRows(1);
    fgMenu->setGridSelectionMode(FlexGrid::SelectionByRow);
    fgMenu->setColWidth(0, 2400);
    fgMenu->setColWidth(1, 3000);
    // The hidden columns carry data: fgMenu_Click reads the system ID from column 2 and the
    // program type from column 4.
    for (int c = 2; c < 6; ++c)
        fgMenu->setColHidden(c, true);
    fgStore->setFixedRows(1);
    fgStore->setFixedCols(0);
    // The columns are StoreID, CompNo and StoreName. CompNo has no heading, but it is the database
    // name that fgMenu_Click puts into the connection string.
    fgStore->setFormatString(QStringLiteral("分店別||Store"));
    fgStore->setRows(1);
}

void frmMenu::buildMenuBar()
{
    // Takes the member pointer by reference and fills it, so each action can be reached both
    // through its member and by its object name.
    auto add = [this](QMenu* menu, QAction*& action, const char* name, const QString& caption) {
        action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
    };
    QMenuBar* bar = menuBar();
    menuSys = bar->addMenu(QStringLiteral("系統"));
    menuSys->setObjectName(QStringLiteral("menuSys"));
    add(menuSys, mu101, "mu101", QStringLiteral("密碼修改"));
    add(menuSys, mnuUDPLog, "mnuUDPLog", QStringLiteral("啟動即時傳訊"));
    // Qt flips the check mark before the handler runs, so mnuUDPLog_Click sets the mark itself
    // from the state of the socket.
    mnuUDPLog->setCheckable(true);
    menuSys->addSeparator();
    add(menuSys, menuExit, "menuExit", QStringLiteral("結束(&X)"));

    menuUpdate = bar->addMenu(QStringLiteral("系統更新"));
    menuUpdate->setObjectName(QStringLiteral("menuUpdate"));
    add(menuUpdate, mnu101, "mnu101", QStringLiteral("系統選單更新"));
    menuUpdate->addSeparator();
    add(menuUpdate, mnuUpdSys, "mnuUpdSys", QStringLiteral("系統維護"));

    menuADM = bar->addMenu(QStringLiteral("管理"));
    menuADM->setObjectName(QStringLiteral("menuADM"));
    add(menuADM, mnu0101, "mnu0101", QStringLiteral("主選單參數檔維護"));
    menuADM->addSeparator();
    add(menuADM, mnu202, "mnu202", QStringLiteral("系統主選單設定作業"));
    add(menuADM, mnu201, "mnu201", QStringLiteral("組別人員設定作業"));
    add(menuADM, mnu203, "mnu203", QStringLiteral("組別權限設定作業"));
    menuADM->addSeparator();
    add(menuADM, mnu0301, "mnu0301", QStringLiteral("系統設定檔維護"));
    add(menuADM, mnu0302, "mnu0302", QStringLiteral("作業程式檔維護"));
    add(menuADM, mnu0104, "mnu0104", QStringLiteral("權限控管記錄查詢"));
    menuADM->addSeparator();
    add(menuADM, mnu0303, "mnu0303", QStringLiteral("系統選單載入轉出"));

    menuStore = bar->addMenu(QStringLiteral("分店管理"));
    menuStore->setObjectName(QStringLiteral("menuStore"));
    add(menuStore, menuAddStore, "menuAddStore", QStringLiteral("加入新的分店"));
    menuStore->addSeparator();
    add(menuStore, mneuDDFile, "mneuDDFile", QStringLiteral("查詢分店交易資料載入記錄"));
    add(menuStore, mnuUpdateStoreData, "mnuUpdateStoreData", QStringLiteral("線上傳送分店基本資料"));
    add(menuStore, mnuExportData, "mnuExportData", QStringLiteral("ZEL共用資料轉出"));
    add(menuStore, mnuBackup, "mnuBackup", QStringLiteral("ZEL資料備份還原(含DD檔)"));
    add(menuStore, mnuClearZELData, "mnuClearZELData", QStringLiteral("ZEL資料庫清檔作業"));
    add(menuStore, mnuClearDataByMonth, "mnuClearDataByMonth", QStringLiteral("分店資料庫清檔作業"));
    menuStore->addSeparator();
    add(menuStore, mnuVK35SQ, "mnuVK35SQ", QStringLiteral("分店線上查詢作業"));

    menuRPT = bar->addMenu(QStringLiteral("報表"));
    menuRPT->setObjectName(QStringLiteral("menuRPT"));
    add(menuRPT, mnu0501, "mnu0501", QStringLiteral("系統選單列表轉檔"));
    add(menuRPT, mnu0502, "mnu0502", QStringLiteral("員工出勤彙總表"));

    menuHelp = bar->addMenu(QStringLiteral("說明(&H)"));
    // The object name differs from the member's name; a lookup by name has to use this one.
    menuHelp->setObjectName(QStringLiteral("menu(11)"));
    add(menuHelp, mnuAbout, "mnuAbout", QStringLiteral("關於(&A)"));

    connect(mu101, &QAction::triggered, this, &frmMenu::mu101_Click);
    connect(mnuUDPLog, &QAction::triggered, this, &frmMenu::mnuUDPLog_Click);
    connect(menuExit, &QAction::triggered, this, &frmMenu::menuExit_Click);
    connect(mnu101, &QAction::triggered, this, &frmMenu::mnu101_Click);
    connect(menuAddStore, &QAction::triggered, this, &frmMenu::menuAddStore_Click);
    connect(mnuUpdateStoreData, &QAction::triggered, this, &frmMenu::mnuUpdateStoreData_Click);
    connect(mnuExportData, &QAction::triggered, this, &frmMenu::mnuExportData_Click);
    connect(mnuVK35SQ, &QAction::triggered, this, &frmMenu::mnuVK35SQ_Click);
    connect(mnuAbout, &QAction::triggered, this, &frmMenu::mnuAbout_Click);
    connect(mneuDDFile, &QAction::triggered, this, [this] {
        // The loading form runs with the main window hidden; the window comes back in any case.
        runStep(OnError::Ignore, QString(), [&] { hide(); });
        runStep(OnError::Report, QStringLiteral("mneuDDFile_Click"),
                [&] { fmLoadDDFile::instance().ShowForm(); });
        // A step of its own, so the window is shown again even when loading or showing the other
        // form has failed.
        runStep(OnError::Ignore, QString(), [&] { show(); });
    });
    // The registry windows, modal over the main window.
    connect(mnu0101, &QAction::triggered, this, [this] {
        runStep(OnError::Report, QStringLiteral("frmMenu_mnu0101_Click"), [&] { fmQZ0101::ShowForm(this); });
    });
    connect(mnu0301, &QAction::triggered, this, [this] {
        runStep(OnError::Report, QStringLiteral("mnu0301_Click"), [&] { fmQZ0301::ShowForm(this); });
    });
    connect(mnu0302, &QAction::triggered, this, [this] {
        runStep(OnError::Report, QStringLiteral("mnu0302_Click"), [&] { fmQZ_PROG::ShowForm(this); });
    });
    // The audit-log browser stands beside the main window, without an owner; the menu registry
    // transfer and the menu listing are modal over it.
    connect(mnu0104, &QAction::triggered, this, [this] {
        runStep(OnError::Report, QStringLiteral("frmMenu_mnu0104_Click"), [&] { fmQZ0104::ShowForm(); });
    });
    connect(mnu0303, &QAction::triggered, this, [this] {
        runStep(OnError::Report, QStringLiteral("mnu0303_Click"), [&] { fmLoadAP::ShowForm(this); });
    });
    connect(mnu0501, &QAction::triggered, this, [this] {
        runStep(OnError::Report, QStringLiteral("frmMenu_mnu0501_Click"), [&] { fmQZ0501::ShowForm(this); });
    });
    connect(mnu201, &QAction::triggered, this, &frmMenu::mnu201_Click);
    connect(mnu202, &QAction::triggered, this, &frmMenu::mnu202_Click);
    connect(mnu203, &QAction::triggered, this, &frmMenu::mnu203_Click);
    connect(mnuBackup, &QAction::triggered, this, [this] {
        runStep(OnError::Report, QStringLiteral("frmMenu_mnuBackup_Click"), [&] { fmDataBackup::ShowForm(this); });
    });
    connect(mnuUpdSys, &QAction::triggered, this, &frmMenu::mnuUpdSys_Click);
    connect(mnu0502, &QAction::triggered, this, &frmMenu::mnu0502_Click);
    connect(mnuClearZELData, &QAction::triggered, this, &frmMenu::mnuClearZELData_Click);
    connect(mnuClearDataByMonth, &QAction::triggered, this, &frmMenu::mnuClearDataByMonth_Click);
}

void frmMenu::status(const QString& text)
{
    DispElaMsg(elaMsg, text);
}

// ---- housekeeping: schema job, attendance report, month-end clearings --------------------------

void frmMenu::mnuUpdSys_Click()
{
    runStep(OnError::Report, QStringLiteral("frmMenu_mnuUpdSys_Click"), [] { fmUpdSys::instance().ShowForm(); });
}

void frmMenu::mnu0502_Click()
{
    runStep(OnError::Report, QStringLiteral("frmMenu_mnu0502_Click"), [this] { fmPunchRpt::ShowModal(this); });
}

// Disables the menu bar and the grids while run() works, so that no second job can be started from
// them if events are processed meanwhile. The guard enables them again on a normal return and on
// an exception. The QPointers cover a widget that is deleted during the run.
void frmMenu::runWithMenusOff(const std::function<void()>& run)
{
    QList<QPointer<QWidget>> off{menuBar(), fgMenu, fgStore, fgQZRunList};
    for (const QPointer<QWidget>& w : off)
        if (w)
            w->setEnabled(false);
    const auto on = qScopeGuard([&] {
        for (const QPointer<QWidget>& w : off)
            if (w)
                w->setEnabled(true);
    });
    run();
}

void frmMenu::mnuClearZELData_Click()
{
    runWithMenusOff([this] { ClearZELData(elaMsg); });
}

void frmMenu::mnuClearDataByMonth_Click()
{
    runWithMenusOff([this] { ClearDataByMonth(elaMsg); });
}

// ---- load handler, menu tree and rights -------------------------------------------------------

bool frmMenu::Form_Load()
{
    // Logs in, then builds the tree, then the rest of the window. InitMENU and InitForm need
    // gGrpID and gUserID, so they must not run before the login. Steps report their errors and the
    // load goes on; only a refused login makes it return false.
    const QString proc = QStringLiteral("frmMenu_Form_Load");
    const QString name = gProgramName.isEmpty() ? programName() : gProgramName;
    runStep(OnError::Report, proc, [&] {
        elaMsg->setCaption(gCorpName);
        setWindowTitle(gCustName + QStringLiteral(" - ") + name);
        lblTitle->setText(form::programFileDescription());
        lblCustName->setText(gCustName + QStringLiteral(" - 主選單"));
        lblMode->clear();
    });
    bool loggedIn = false;
    try {
        loggedIn = frmXXLogin::instance().Login();
    } catch (...) {
        loggedIn = false;
    }
    if (!loggedIn) {
        // With a hook installed EndProgram returns, and the false then tells Main to end.
        EndProgram();
        return false;
    }
    runStep(OnError::Report, proc, [&] { WriteLog(name + QStringLiteral("開始啟動") + QString(41, QLatin1Char('.'))); });
    runStep(OnError::Report, proc, [&] {
        // The window is shown before the tree is built, so the user sees the status text while
        // InitMENU reads the database and updates program files.
        showMaximized();
        lblStatus->setText(QStringLiteral("載入系統主選單設定..."));
        sys().processEvents();
        sys().setBusyPointer(true);
    });
    InitMENU();
    runStep(OnError::Report, proc, [&] {
        lblStatus->setText(gUserID);
        if (gCnn)
            lblStatus->setToolTip(Connection::parseConnectionString(gCnn->ConnectionString())
                                      .value(QStringLiteral("DATA SOURCE")));
        elaMsg->setCaption(QString());
        sys().processEvents();
    });
    InitForm();
    runStep(OnError::Report, proc, [&] { StartListener(); });
    // In a step of its own, so an error in the steps before does not leave the busy pointer on.
    runStep(OnError::Report, proc, [&] { sys().resetPointer(); });
    return true;
}

// Returns the RFlag of the group's entry in upper case, or an empty text when there is no entry or
// the query fails. InitMENU shows "Y" as a runnable item, "N" as a greyed one and leaves out the
// rest. A failure therefore hides the item instead of granting it.
QString frmMenu::ChkRightProg(const QVariant& pvGrpID, const QVariant& pvProgID)
{
    try {
        // Group and user must both be the super user for the lookup to be skipped; a normal user
        // in that group is still checked.
        const QString super = SuperUserID();
        if (gGrpID == super && gUserID == super)
            return QStringLiteral("Y");
        // Group IDs match whatever their letter case, on every database.
        gSQL = QStringLiteral("Select * from QZ_Right ") + QStringLiteral(" Where ") +
               IDCompare(QStringLiteral("GrpID"), pvGrpID) + QStringLiteral(" And ProgID = ") +
               QuotVar(pvProgID).toString();
        RecordsetPtr rs = gCnn->OpenRecordset(gSQL);
        if (rs->EOF_())
            return QString();
        return text(rs, "RFlag").toUpper();
    } catch (...) {
        ErrorReport(QStringLiteral("ChkRightProg"));
        return QString();
    }
}

// True as soon as one program of the system, or of the given menu, has the flag "Y". A menu with
// only "N" items thus gets no node at all, although such items are shown greyed in a menu that
// also has a "Y" item. Without menuNo the whole system is searched.
bool frmMenu::ChkRightGrop(const QVariant& group, const QVariant& apID, const QVariant& menuNo)
{
    try {
        const QString super = SuperUserID();
        if (gGrpID == super && gUserID == super)
            return true;
        QString sql = QStringLiteral(" Select * from QZ_MENUITEM ") + QStringLiteral(" where APID = ") +
                      QuotVar(apID).toString();
        // The number goes into the statement unquoted, so it is converted first: " 12 " gives 12,
        // and a text that is no number gives 0.
        if (menuNo.isValid() && !menuNo.isNull())
            sql += QStringLiteral("   and MenuNO = ") + QString::number(menuNo.toString().trimmed().toDouble());
        RecordsetPtr rs = gCnn->OpenRecordset(sql);
        for (; !rs->EOF_(); rs->MoveNext())
            if (ChkRightProg(group, rs->value(QStringLiteral("ProgID"))) == QLatin1String("Y"))
                return true;
        return false;
    } catch (...) {
        ErrorReport(QStringLiteral("frmMenu_ChkRightGrop"));
        return false;
    }
}

// Rebuilds the tree in three nested loops: systems at outline level 0, their menus at level 1 and
// the programs below. On the way it stores each system's connection string in the settings and
// brings its client files up to date. It runs at the start and again from mnu101_Click, so it
// first empties what an earlier run left.
void frmMenu::InitMENU()
{
    try {
        // The old entries go first, so a system that the group may no longer use keeps no
        // connection string or password from an earlier session.
        runStep(OnError::Ignore, QString(), [] { settings::DeleteSetting(kRwHop, kAdoCnt); });
        runStep(OnError::Ignore, QString(), [] { settings::DeleteSetting(kRwHop, QStringLiteral("DBPWD")); });
        fgMenu->setRows(1);
        QString fontSize;
        if (getParamValue(QStringLiteral("MenuFontSize"), fontSize) && !fontSize.isEmpty()) {
            int size = int(fontSize.trimmed().toDouble());
            // Sizes from 10 to 14 are taken as they are and others become 12. A setting of 13 also
            // raises the minimum row height to 360; 16 becomes 12 and leaves the row height alone.
            if (size < 10 || size > 14)
                size = 12;
            fgMenu->setFontSize(size);
            m_minRowHeight = size > 12 ? 360 : 0;
        }
        // No drawing while rows are added; the guard below turns it back on however the block is
        // left, since an early exit would otherwise leave the grid frozen.
        fgMenu->setRedraw(false);
        struct RedrawBack
        {
            FlexGrid* g;
            ~RedrawBack() { g->setRedraw(true); }
        } redrawBack{fgMenu};
        const QColor grey = palette().color(QPalette::Disabled, QPalette::WindowText);
        // Appends a tab-separated line, applies the minimum height and returns the row's index,
        // which the callers need for outline level, row data and colour.
        auto addRow = [this](const QString& line) {
            fgMenu->AddItem(line);
            const int row = fgMenu->Rows() - 1;
            if (m_minRowHeight > 0 && fgMenu->RowHeight(row) < m_minRowHeight)
                fgMenu->setRowHeight(row, m_minRowHeight);
            return row;
        };

        // In SQL a null ClientEXEPath does not pass the <> test either, so such a system is left
        // out along with those marked PHP.
        RecordsetPtr sysRs = gCnn->OpenRecordset(QStringLiteral("select * ") + QStringLiteral(" from QZ_APSYS ") +
                                                 QStringLiteral(" Where ClientEXEPath <> 'PHP' ") +
                                                 QStringLiteral(" Order by RNo "));
        for (; !sysRs->EOF_(); sysRs->MoveNext()) {
            const QString apid = text(sysRs, "APID");
            if (!ChkRightGrop(gGrpID, apid))
                continue;
            // The tabs place the caption in column 0 and the system ID in column 2; the columns
            // between and after stay empty.
            int row = addRow(text(sysRs, "APName") + QStringLiteral("\t\t") + apid + QStringLiteral("\t\t\t"));
            fgMenu->setIsSubtotal(row, true);
            fgMenu->setRowOutlineLevel(row, 0);

            const QString cnt = text(sysRs, "ADOCntStr");
            settings::SaveSetting(kRwHop, kAdoCnt, apid, cnt);
            settings::SaveSetting(kRwHop, QStringLiteral("DBPWD"), apid, text(sysRs, "DBPWD"));
            // The store template comes from the systems other than ZEL. If there are several, the
            // last one in RNo order that the group may use overwrites the earlier ones.
            if (apid != QLatin1String("ZEL"))
                settings::SaveSetting(kRwHop, kAdoCnt, QStringLiteral("StoreDB"), cnt);

            DispElaMsg(elaMsg, QZMSG(QStringLiteral("Check-Update EXE/DAT Path")) + QStringLiteral(" - ") + apid);
            const QString clientPath = text(sysRs, "ClientPath");
            const QString serverPath = text(sysRs, "ServerPath");
            // Files are updated only when both paths are set and the server folder can be reached,
            // so an absent server does not stop the menu from being built.
            if (!clientPath.isEmpty() && !serverPath.isEmpty() && DirExists(serverPath))
                UpdateAP(serverPath, clientPath);
            const QString exePath = AddSep(text(sysRs, "ClientEXEPath"), QStringLiteral("\\"));

            RecordsetPtr menuRs = gCnn->OpenRecordset(
                QStringLiteral("Select * ") + QStringLiteral(" from QZ_Menu ") + QStringLiteral(" Where APID = ") +
                QuotStr(apid) + QStringLiteral("   and remark <> 'PHP' ") + QStringLiteral(" Order by menuno"));
            for (; !menuRs->EOF_(); menuRs->MoveNext()) {
                const QString menuNo = text(menuRs, "MenuNo");
                // A menu without a runnable program is skipped before its items are read.
                if (!ChkRightGrop(gGrpID, apid, menuNo))
                    continue;
                row = addRow(text(menuRs, "Caption") + QStringLiteral("\t\t") + apid + QStringLiteral("\t\t\t"));
                fgMenu->setIsSubtotal(row, true);
                fgMenu->setRowOutlineLevel(row, 1);

                // The condition on QZ_PROG.ProgType undoes the outer joins: a menu item without a
                // program entry has a null type there and drops out.
                gSQL = QStringLiteral("SELECT QZ_MENU.APID, QZ_MENU.Caption, QZ_MENU.MenuNo, QZ_MENUITEM.ItemNo, ") +
                       QStringLiteral(" QZ_MENUITEM.ProgID , QZ_PROG.ProgName, QZ_PROG.ProgType") +
                       QStringLiteral(" FROM QZ_MENU LEFT JOIN ") + QStringLiteral("  (QZ_MENUITEM LEFT JOIN") +
                       QStringLiteral(" QZ_PROG ON (QZ_MENUITEM.ProgID = QZ_PROG.ProgID) AND") +
                       QStringLiteral(" (QZ_MENUITEM.APID = QZ_PROG.APID)) ON") +
                       QStringLiteral(" (QZ_MENU.MenuNo = QZ_MENUITEM.MenuNo) AND") +
                       QStringLiteral(" (QZ_MENU.APID = QZ_MENUITEM.APID)") + QStringLiteral(" Where QZ_MENU.APID = ") +
                       QuotStr(apid) + QStringLiteral(" AND QZ_MENU.MenuNo = ") + menuNo +
                       QStringLiteral(" AND QZ_PROG.ProgType <> 'PHP' ") +
                       QStringLiteral(" Order by QZ_MENU.APID, QZ_MENU.MENUNO, QZ_MENUITEM.ItemNo");
                RecordsetPtr itemRs = gCnn->OpenRecordset(gSQL);
                for (; !itemRs->EOF_(); itemRs->MoveNext()) {
                    const QString progID = text(itemRs, "ProgID");
                    const QString progName = text(itemRs, "ProgName");
                    const QString progType = text(itemRs, "ProgType").toUpper();
                    const QString flag = ChkRightProg(gGrpID, progID);
                    if (flag == QLatin1String("Y")) {
                        QString target;
                        // The launch target depends on the type. With the path "C:\AP\" and the ID
                        // "X01", EXE gives "C:\AP\X01.EXE" and other types give "C:\AP\X01"; for
                        // WIN the ID itself is the target, which MenuProc passes to ShellOpen.
                        if (progType == QLatin1String("EXE"))
                            target = exePath + progID + QStringLiteral(".EXE");
                        else if (progType == QLatin1String("WIN"))
                            target = progID;
                        else
                            target = exePath + progID;
                        row = addRow(QStringLiteral("\t") + progName + QStringLiteral("\t") + apid + QStringLiteral("\t") +
                                     progID + QStringLiteral("\t") + progType + QStringLiteral("\t"));
                        // The target is kept as row data and not as text; system and menu nodes
                        // have none, which is how fgMenu_Click gets an empty target for them.
                        fgMenu->setRowData(row, target);
                    } else if (flag == QLatin1String("N")) {
                        row = addRow(QStringLiteral("\t") + progName + QStringLiteral("\t\t\t\t"));
                        // "X" in place of a target marks an item that may be seen but not run. The
                        // row has no system ID, so fgMenu_Click has to test for the mark before it
                        // looks at the system.
                        fgMenu->setRowData(row, QStringLiteral("X"));
                        fgMenu->setCellForeColor(row, 1, row, 1, grey);
                    }
                }
            }
        }
        fgMenu->setRedraw(true);
        fgMenu->Outline(1);
    } catch (...) {
        fgMenu->setRedraw(true);
        ErrorReport(QStringLiteral("frmMain_InitMENU"));
    }
}

// Fills the parts around the tree after the login: administration menu, logo, login time,
// bulletin, run list and stores. An error skips the rest of the block, but the window icon is
// still tried.
void frmMenu::InitForm()
{
    try {
        const QString super = SuperUserID();
        // The menu is enabled by group alone; the user ID does not matter here, unlike in
        // ChkRightProg.
        menuADM->setEnabled(gGrpID == QLatin1String("ADMIN") || gGrpID == super);
        QString logo;
        if (getParamValue(QStringLiteral("LogoFile"), logo) && !logo.isEmpty())
            gLogoFile = ProgramFolder() + QStringLiteral("\\") + logo;
        else
            gLogoFile.clear();
        if (FileExists(gLogoFile))
            imgLogo->setPixmap(QPixmap(resolvePath(gLogoFile)));
        lblLoginTime->setText(QStringLiteral("登入時間:") +
                              QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        bulletinLoad();
        fgQZRunList->setFormatString(QStringLiteral("MenuItem|ProcessID|Start Time"));
        fgQZRunList->setRows(1);
        // Emptied together with the grid rows, so that row and handle numbers keep matching.
        m_runHandles.clear();
        fgStore->setFormatString(QStringLiteral("分店別||Store"));
        LoadStoreList();
        fgStore->setGridSelectionMode(FlexGrid::SelectionByRow);
    } catch (...) {
        ErrorReport(QStringLiteral("InitForm"));
    }
    const QString icon = resolvePath(ProgramFolder() + QStringLiteral("/CustLogo.ico"));
    if (QFileInfo::exists(icon)) {
        QIcon ico(icon);
        if (!ico.isNull())
            setWindowIcon(ico);
    }
}

// Starts the listener only when the port setting is a number; an empty setting means no listener
// and gives no error. m_udpPort is kept because mnuUDPLog_Click takes the port from it.
void frmMenu::StartListener()
{
    m_udpPort = ReadINI(gIniFile, QStringLiteral("PARAM"), QStringLiteral("QZMENUPort"));
    bool numeric = false;
    m_udpPort.trimmed().toDouble(&numeric);
    // mnuUDPLog_Click is a toggle, so calling it while the socket is bound would stop the
    // listener.
    if (numeric && UDPsockR->state() != QAbstractSocket::BoundState)
        mnuUDPLog_Click();
}

// ---- window events ----------------------------------------------------------------------------

void frmMenu::closeEvent(QCloseEvent* event)
{
    // The window does not close by itself: the close box leads to the same question as the exit
    // menu, and after a yes EndProgram ends the process. After a no the window simply stays.
    event->ignore();
    menuExit_Click();
}

void frmMenu::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // The height is compared in twips; 1200 stands for 80 pixels.
    if (height() * kTwips != 1200)
        elaSBar->setVisible(true);
}

// Forwards clicks on the logo and customer name and double clicks on the mode label and bulletin
// text. The event is not consumed; the base class still gets it and decides the result.
bool frmMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == imgLogo)
            imgLogo_Click();
        else if (watched == lblCustName)
            lblCustName_Click();
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == lblMode)
            lblMode_DblClick();
        else if (watched == txtBulletin->viewport())
            txtBulletin_DblClick();
    }
    return QMainWindow::eventFilter(watched, event);
}

// Ends the listed processes that still run, each in its own step so that one failure does not
// spare the others. Grid and handles are emptied together afterwards, whether or not a process
// could be ended. Programs opened through ShellOpen are not in the list and are not touched.
void frmMenu::killListedProcesses()
{
    for (const ProcessHandlePtr& h : m_runHandles)
        runStep(OnError::Ignore, QString(), [&] {
            if (h && h->isRunning())
                h->terminate();
        });
    m_runHandles.clear();
    fgQZRunList->setRows(1);
}

void frmMenu::menuExit_Click()
{
    try {
        if (sys().messageBox(QStringLiteral("確定要離開並結束所有程式嗎?"), vbYesNo, MsgIcon::Information, gAppTitle) !=
            vbYes)
            return;
        killListedProcesses();
        // The log entry has to come before EndProgram, which releases the connections and normally
        // does not return.
        WriteLog((gProgramName.isEmpty() ? programName() : gProgramName) + QStringLiteral("程式結束."));
        EndProgram();
    } catch (...) {
        ErrorReport(QStringLiteral("frmMenu_menuExit_Click"));
    }
}

// Asks the same question as menuExit_Click. It also clears the LocalMode setting, and it ends the
// listed programs in a step of its own so that an error there cannot keep the program from ending.
void frmMenu::cmdExit_Click()
{
    if (sys().messageBox(QStringLiteral("確定要離開並結束所有程式嗎?"), vbYesNo, MsgIcon::Information, gAppTitle) != vbYes)
        return;
    runStep(OnError::Ignore, QString(),
            [] { settings::SaveSetting(QStringLiteral("VA3"), QStringLiteral("SYS"), QStringLiteral("LocalMode"), QString()); });
    runStep(OnError::Ignore, QString(), [this] { killListedProcesses(); });
    EndProgram();
}

void frmMenu::imgLogo_Click()
{
    try {
        const int narrow = elaMenu->width() * kTwips + 200;
        if (width() * kTwips == narrow)
            return;
        // The window normally runs maximized and has to return to its normal state before a new
        // position and size take hold.
        showNormal();
        move(0, 0);
        const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        // Integer division back to pixels: with a menu panel of 400 pixels, narrow is 400 * 15 +
        // 200 = 6200 twips, which gives a width of 413 pixels. The height is the screen's less 400
        // / 15 = 26 pixels.
        resize(narrow / kTwips, screen->geometry().height() - 400 / kTwips);
    } catch (...) {
        ErrorReport(QStringLiteral("frmMenu_imgLogo_Click"));
    }
}

// Opens the message log and takes away the red mark that handleDatagram puts on the label. It does
// nothing while the listener is off.
void frmMenu::lblCustName_Click()
{
    try {
        if (!mnuUDPLog->isChecked())
            return;
        frmLog::instance().ShowForm();
        lblCustName->setAutoFillBackground(false);
        form::setBackColor(lblCustName, palette().color(QPalette::Button));
    } catch (...) {
        ErrorReport(QStringLiteral("frmMenu_lblCustName_Click"));
    }
}

void frmMenu::lblMode_DblClick()
{
    // Shows the connection string in the form that leaves out the password.
    sys().messageBox(gConnStrNoPwd, vbOKOnly, MsgIcon::Information, gAppTitle);
}

void frmMenu::fgStore_Click()
{
    try {
        const int row = fgStore->Row();
        // Only zone nodes fold. Row 0 is the header, and a flat list has no nodes, so a click
        // there just selects.
        if (row >= 1 && fgStore->IsSubtotal(row))
            fgStore->setIsCollapsed(row, !fgStore->IsCollapsed(row));
    } catch (...) {
        ErrorReport(QStringLiteral("frmMenu_fgStore_Click"));
    }
}

void frmMenu::menuAddStore_Click()
{
    fmEditStore::instance().ShowForm();
    // The list is emptied and read again once ShowForm returns. If reading fails the error is
    // ignored and the list stays empty or incomplete.
    fgStore->setRows(1);
    runStep(OnError::Ignore, QString(), [this] { LoadStoreList(); });
}

// ---- launcher ---------------------------------------------------------------------------------

void frmMenu::fgMenu_Click()
{
    // Prepares the call before MenuProc starts a program: it checks right and store, writes the
    // connection string for the system and puts the store name into the parameter file. The
    // preparation also runs for a click on a node, which then only folds or unfolds.
    try {
        const int row = fgMenu->Row();
        // A click on the header leaves Row() at the row selected before, so without the MouseRow()
        // test it would start that item again.
        if (row < 1 || row >= fgMenu->Rows() || fgMenu->MouseRow() == 0)
            return;
        // Row 0 is the header and a negative row means no selection; both are refused below for
        // systems that need a store.
        const int storeRow = fgStore->Row();
        const QString storeName = storeRow >= 0 ? fgStore->TextMatrix(storeRow, 2) : QString();
        const QString compNo = storeRow >= 0 ? fgStore->TextMatrix(storeRow, 1) : QString();
        const QString apid = fgMenu->TextMatrix(row, 2);
        const QString progType = fgMenu->TextMatrix(row, 4);
        const QString target = fgMenu->RowData(row).toString();
        lblMode->setText(apid);
        const bool node = fgMenu->IsSubtotal(row);

        // An item without the right to run has no system: it only says so.
        if (!node && target == QLatin1String("X")) {
            status(QStringLiteral("無執行權限"));
            return;
        }
        // Only ZEL works without a store. For other systems even folding a node needs a selected
        // store that is not a zone heading.
        if (apid.toUpper() != QLatin1String("ZEL")) {
            if (storeRow < 1) {
                status(QStringLiteral("請選擇分店"));
                return;
            }
            if (fgStore->RowData(storeRow).toString() == QLatin1String("AREA")) {
                status(QStringLiteral("所選擇的店別,並非分店"));
                return;
            }
            // Read from the template each time, not from the system's own entry, because that one
            // already has the last store's name filled in. With CompNo "S01", "Initial
            // Catalog=[DBNAME]" becomes "Initial Catalog=S01".
            QString cnt = settings::GetSetting(kRwHop, kAdoCnt, QStringLiteral("StoreDB"));
            cnt.replace(QStringLiteral("[DBNAME]"), compNo, Qt::CaseInsensitive);
            settings::SaveSetting(kRwHop, kAdoCnt, apid, cnt);
            // Nodes have no target and therefore no parameter file of their own to change.
            if (!target.isEmpty()) {
                // The DAT folder lies beside the program's folder: "C:\AP\BIN\X01.EXE" leads to
                // "C:\AP\BIN\..\DAT\QZPARAM.ini", which is in "C:\AP\DAT".
                const QString file = GetPath(target) + QStringLiteral("\\..\\DAT\\QZPARAM.ini");
                WriteINI(file, QStringLiteral("Param"), QStringLiteral("CustName"), storeName);
                WriteLog(QStringLiteral("修改ini檔:") + file + QStringLiteral("=>") + storeName);
            }
        } else {
            WriteINI(ProgramFolder() + QStringLiteral("\\..\\DAT\\QZPARAM.ini"), QStringLiteral("Param"),
                     QStringLiteral("CustName"), QStringLiteral("總部系統"));
        }
        if (node) {
            fgMenu->setIsCollapsed(row, !fgMenu->IsCollapsed(row));
            return;
        }
        status(QStringLiteral("執行作業: ") + target);
        // Saved before the start, so the system ID is in the settings when the new program runs.
        settings::SaveSetting(QStringLiteral("SYS"), QStringLiteral("QZ"), QStringLiteral("APID"), apid);
        MenuProc(target, progType);
    } catch (...) {
        ErrorReport(QStringLiteral("frmMenu_fgMenu_Click"));
    }
}

// Decides how to run a target, in this order: nothing to run, the built-in password dialog, a
// shell target, then a program file. Only the last kind gets the session in the settings and an
// entry in the run list. A program that is already running is not started a second time.
void frmMenu::MenuProc(const QString& target, const QString& progType)
{
    const QString sysApp = QStringLiteral("SYS"), qz = QStringLiteral("QZ");
    try {
        // Upper-cased because it is the key in column 0 of the run list; different spellings of
        // one target must match.
        const QString key = target.toUpper();
        if (key.isEmpty()) {
            status(QZMSG(QStringLiteral("ErrorNoRunRight")));
            return;
        }
        if (key == QLatin1String("FRMPWDUPDATE")) {
            frmPwdUpdate dlg;
            dlg.exec();
            return;
        }
        // Handed to the shell without a process handle, so such a target is neither tracked nor
        // ended with the others.
        if (progType.toUpper() == QLatin1String("WIN")) {
            ShellOpen(target, QStringLiteral("Open"));
            return;
        }
        const QString program = existingProgram(target);
        if (program.isEmpty()) {
            status(QStringLiteral("檔案找不到: ") + key);
            return;
        }
        // The row number grows only when the row is kept; after a removal the next row moves up
        // into the same number and must be looked at too.
        for (int row = 1; row < fgQZRunList->Rows();) {
            if (fgQZRunList->TextMatrix(row, 0) != key) {
                ++row;
                continue;
            }
            const ProcessHandlePtr& h = m_runHandles.at(size_t(row - 1));
            if (h && h->isRunning()) {
                // The running copy stays; bringing its window forward is left to the window system.
                status(QStringLiteral("執行作業: ") + key);
                return;
            }
            // A finished program leaves both lists. Removing only the grid row would shift the
            // later rows against their handles.
            fgQZRunList->RemoveItem(row);
            m_runHandles.erase(m_runHandles.begin() + (row - 1));
        }
        // The session passes to the new program through the settings: connection string with
        // password, group, user and title. The same keys are blanked again when the start fails,
        // so the session does not stay there without a program to use it.
        auto saveKeys = [&](bool clear) {
            settings::SaveSetting(sysApp, qz, QStringLiteral("QZMENUCNTSTR"), clear ? QString() : gConnStr);
            settings::SaveSetting(sysApp, qz, QStringLiteral("GrpID"), clear ? QString() : gGrpID);
            settings::SaveSetting(sysApp, qz, QStringLiteral("UserID"), clear ? QString() : gUserID);
            settings::SaveSetting(sysApp, qz, QStringLiteral("QZMENUTITLE"), clear ? QString() : gAppTitle);
            settings::SyncSettings();
        };
        // Must come before the start, because the new process may read the settings at once.
        saveKeys(false);
        QString error;
        ProcessHandlePtr h = sys().startProcess(quotedCommand(program), QString(), 1, &error);
        if (!h) {
            saveKeys(true);
            status(QStringLiteral("無法執行本程式"));
            return;
        }
        sys().processEvents();
        // Only a process that is still alive is listed. One that has ended by now gets the hint to
        // switch to a window that is already open.
        if (h->isRunning()) {
            fgQZRunList->AddItem(key + QStringLiteral("\t") + QString::number(h->pid()) + QStringLiteral("\t") +
                                 DBDateDisp(QDate::currentDate()) + QStringLiteral(" ") +
                                 QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
            m_runHandles.push_back(h);
        } else {
            status(QStringLiteral("本程式已執行(請試用Alt-Tab切換)"));
        }
    } catch (...) {
        ErrorReport(QStringLiteral("frmMenu_MenuProc"));
    }
}

// Ends the listed programs and then this one without asking, after requesting the shutdown of the
// computer if so told. handleDatagram calls it for a remote exit command.
void frmMenu::ShutDown(bool pvShutDownWindows)
{
    try {
        killListedProcesses();
        status(QStringLiteral("all process killed!!!"));
        sys().processEvents();
        if (pvShutDownWindows)
            ShutdownPC(true, true);
        EndProgram();
    } catch (...) {
        ErrorReport(QStringLiteral("frmMenu_ShutDown"));
    }
}

// ---- menu bar ---------------------------------------------------------------------------------

void frmMenu::mu101_Click()
{
    try {
        frmPwdUpdate dlg;
        dlg.exec();
    } catch (...) {
        ErrorReport(QStringLiteral("frmMenu_mu101_Click"));
    }
}

void frmMenu::mnu201_Click()
{
    try {
        fmGrpUser::ShowForm(this);
    } catch (...) {
        ErrorReport(QStringLiteral("frmMenu_mnu201_Click"));
    }
}

void frmMenu::mnu202_Click()
{
    try {
        fmAPMenu::ShowForm(this);
    } catch (...) {
        ErrorReport(QStringLiteral("frmMenu_mnu202_Click"));
    }
}

void frmMenu::mnu203_Click()
{
    try {
        fmGrpRight::ShowForm(this);
    } catch (...) {
        ErrorReport(QStringLiteral("frmMenu_mnu203_Click"));
    }
}

// Rebuilds the tree from the database during a session, so changed rights show without a new
// login. The pointer is reset on the normal path and on the error path.
void frmMenu::mnu101_Click()
{
    try {
        sys().setBusyPointer(true);
        InitMENU();
        sys().resetPointer();
    } catch (...) {
        sys().resetPointer();
        ErrorReport(QStringLiteral("frmMenu_mnu101_Click"));
    }
}

void frmMenu::mnuUpdateStoreData_Click()
{
    try {
        const int row = fgStore->Row();
        // Needs a store row: the header, an empty list and a zone heading are ignored without a
        // message. Column 0 holds the store ID that the form is opened for.
        if (fgStore->Rows() < 2 || row < 1 || fgStore->RowData(row).toString() == QLatin1String("AREA"))
            return;
        fmUpdateStoreData::instance().ShowForm(fgStore->TextMatrix(row, 0));
    } catch (...) {
        ErrorReport(QStringLiteral("frmMenu_mnuUpdateStoreData_Click"));
    }
}

void frmMenu::mnuExportData_Click()
{
    try {
        // A window of its own for every opening.
        fmExportZELData form(this);
        form.ShowForm();
    } catch (...) {
        ErrorReport(QStringLiteral("frmMenu_mnuExportData_Click"));
    }
}

void frmMenu::mnuVK35SQ_Click()
{
    try {
        const QString program = existingProgram(QStringLiteral("C:\\VK35SQ\\VK35SQ.exe"));
        // A workstation without this program gets no message. A started copy is not put into the
        // run list, so it survives the end of the menu.
        if (program.isEmpty())
            return;
        QString error;
        sys().startProcess(quotedCommand(program), QString(), 3, &error);
    } catch (...) {
        ErrorReport(QStringLiteral("frmMenu_mnuVK35SQ_Click"));
    }
}

void frmMenu::mnuAbout_Click()
{
    // One about box at a time; closing it unloads it.
    static QPointer<frmAbout> about;
    // The box is deleted when it closes, and the QPointer then turns null, so the next call builds
    // a new one with current texts. While it is open the same box is brought to the front.
    if (about.isNull()) {
        about = new frmAbout();
        about->setAttribute(Qt::WA_DeleteOnClose);
    }
    about->show();
    about->raise();
}

// ---- store list -------------------------------------------------------------------------------

void frmMenu::LoadStoreList()
{
    // Reads the stores again from scratch. With more than one zone the stores are grouped under
    // zone nodes; with one zone or none they form a flat list. The zone "XXX" is left out in both
    // cases. Errors go to the caller: InitForm reports them, menuAddStore_Click ignores them.
    fgStore->setRows(1);
    RecordsetPtr zones = gCnn->OpenRecordset(
        QStringLiteral("Select Distinct ZoneNo From STORE Where ZoneNo <> 'XXX' Order by ZoneNo"));
    if (zones->RecordCount() > 1) {
        fgStore->setRedraw(false);
        for (; !zones->EOF_(); zones->MoveNext()) {
            const QString zone = valueText(zones->value(0));
            fgStore->AddItem(zone);
            const int node = fgStore->Rows() - 1;
            // Marks the row as a zone. fgMenu_Click and mnuUpdateStoreData_Click rely on this text
            // to refuse it as a store.
            fgStore->setRowData(node, QStringLiteral("AREA"));
            fgStore->setIsSubtotal(node, true);
            fgStore->setRowOutlineLevel(node, 0);
            RecordsetPtr stores = gCnn->OpenRecordset(
                QStringLiteral("Select StoreID, CompNo, StoreName From STORE Where ZoneNo = ") + QuotStr(zone) +
                QStringLiteral(" Order by ListNo, StoreID"));
            for (; !stores->EOF_(); stores->MoveNext()) {
                fgStore->AddItem(text(stores, "StoreID") + QStringLiteral("\t") + text(stores, "CompNo") +
                                 QStringLiteral("\t") + text(stores, "StoreName"));
                // Store rows carry no row data, which is what tells them from zones.
                fgStore->setRowData(fgStore->Rows() - 1, QVariant());
            }
        }
        fgStore->setRedraw(true);
        fgStore->Outline(1);
    } else {
        LoadFG(fgStore, QStringLiteral("Select StoreID, CompNo, StoreName From STORE Where ZoneNo <> 'XXX' ") +
                            QStringLiteral(" Order by ZoneNo, ListNo, StoreID"));
    }
    fgStore->AutoSize(0, 2);
    // Comes after AutoSize, which would widen the column again: CompNo is needed by the launcher
    // but hardly worth showing.
    fgStore->setColWidth(1, 50);
}

// ---- bulletin board ---------------------------------------------------------------------------

void frmMenu::bulletinLoad()
{
    // Reads the bulletin settings, sets the timer and shows the file once. A missing interval
    // means 10 minutes, and a zero or negative one turns the checking off. The file is still shown
    // once in that case.
    QString value;
    if (getParamValue(QStringLiteral("BulletinTimer"), value) && !value.isEmpty())
        m_bulletinTimer = std::max(0, int(value.trimmed().toDouble()));
    else
        m_bulletinTimer = 10;
    m_bulletinPath.clear();
    m_bulletinFile.clear();
    if (getParamValue(QStringLiteral("BulletinPath"), value))
        m_bulletinPath = value;
    // The parts are joined with a backslash below, so "S:\NEWS\" is stored as "S:\NEWS".
    if (m_bulletinPath.endsWith(QLatin1Char('\\')))
        m_bulletinPath.chop(1);
    if (getParamValue(QStringLiteral("BulletinFile"), value))
        m_bulletinFile = value;
    // Without a folder or a file name there is nothing to watch, so the timer is not started.
    if (m_bulletinPath.isEmpty() || m_bulletinFile.isEmpty())
        m_bulletinTimer = 0;
    m_tickCount = 0;

    txtBulletin->setPlainText(QStringLiteral("     << 佈告欄 >>      "));
    lblBulletin->clear();
    if (m_bulletinTimer == 0)
        Timer1->stop();
    else
        Timer1->start(60000);
    const QString file = m_bulletinPath + QStringLiteral("\\") + m_bulletinFile;
    if (!m_bulletinFile.isEmpty() && FileExists(file)) {
        TxtLoadFile(file, txtBulletin);
        // Kept as text to the second; Timer1_Timer compares it with the file's current time to see
        // a change.
        m_bulletinStamp = QFileInfo(resolvePath(file)).lastModified().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
        lblBulletin->setText(QStringLiteral("佈告欄檔案時間: ") + m_bulletinStamp);
    } else {
        lblBulletin->setText(QStringLiteral("找不到佈告欄檔案:") + file);
    }
}

// Fires once a minute and counts up to m_bulletinTimer before it looks at the file: with 10, nine
// ticks pass and the tenth checks. The text is loaded again only when the file's time has changed.
void frmMenu::Timer1_Timer()
{
    try {
        if (m_bulletinTimer == 0)
            return;
        ++m_tickCount;
        form::setBackColor(elaMsg, QColor(192, 255, 192));
        sys().processEvents();
        if (m_tickCount < m_bulletinTimer)
            return;
        m_tickCount = 0;
        if (m_bulletinPath.isEmpty() || m_bulletinFile.isEmpty()) {
            status(QStringLiteral("未設定公佈欄檔案參數(BulletinPath/BulletinFile)"));
            return;
        }
        const QString file = m_bulletinPath + QStringLiteral("\\") + m_bulletinFile;
        if (!FileExists(file)) {
            // A missing file turns the checking off: later ticks return at once until bulletinLoad
            // sets the interval again.
            m_bulletinTimer = 0;
            return;
        }
        const QString stamp =
            QFileInfo(resolvePath(file)).lastModified().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
        // Compared for equality, so a bulletin replaced by an older file is loaded as well.
        if (stamp == m_bulletinStamp)
            return;
        m_bulletinStamp = stamp;
        TxtLoadFile(file, txtBulletin);
        lblBulletin->setText(QStringLiteral("佈告欄檔案時間: ") + stamp);
        frmMsg::instance().SHOWMSG(QStringLiteral("佈告欄更新了.."), 2);
    } catch (...) {
        ErrorReport(QStringLiteral("frmMenu_Timer1_Timer"));
    }
}

// Opens the bulletin file for members of the group ADMIN; for others the double click does
// nothing. A saved change reaches the window through the next check in Timer1_Timer.
void frmMenu::txtBulletin_DblClick()
{
    try {
        if (gGrpID != QLatin1String("ADMIN"))
            return;
        const QString file = m_bulletinPath + QStringLiteral("\\") + m_bulletinFile;
        if (FileExists(file))
            ShellOpen(file, QStringLiteral("Open"));
    } catch (...) {
        ErrorReport(QStringLiteral("frmMenu_txtBulletin_DblClick"));
    }
}

// ---- UDP listener -----------------------------------------------------------------------------

void frmMenu::mnuUDPLog_Click()
{
    try {
        // The state of the socket decides between stop and start. The check mark cannot, because
        // it has already been flipped when the user picks the menu item and not when StartListener
        // calls this.
        if (UDPsockR->state() == QAbstractSocket::BoundState) {
            UDPsockR->close();
            mnuUDPLog->setChecked(false);
            mnuUDPLog->setText(QStringLiteral("啟動即時傳訊"));
            return;
        }
        // The mark stays off until the bind has succeeded.
        mnuUDPLog->setChecked(false);
        bool numeric = false;
        const double port = m_udpPort.trimmed().toDouble(&numeric);
        // The range is tested before the cast to 16 bits, which would turn 70000 into 4464 without
        // an error.
        if (!numeric || port < 0 || port > 65535)
            throw Error(QStringLiteral("未設定即時傳訊埠(QZMENUPort): ") + m_udpPort);
        // Qt numbers its socket errors from -1 upwards; the formula maps them to zero and below,
        // so an address already in use, 8, becomes -9.
        if (!UDPsockR->bind(QHostAddress::AnyIPv4, quint16(port)))
            throw Error(UDPsockR->errorString(), -int(UDPsockR->error()) - 1);
        mnuUDPLog->setChecked(true);
        mnuUDPLog->setText(QStringLiteral("停止"));
    } catch (...) {
        mnuUDPLog->setChecked(false);
        ErrorReport(QStringLiteral("frmMenu_mnuUDPLog_Click"));
    }
}

void frmMenu::UDPsockR_DataArrival()
{
    // Qt gives no further readyRead for datagrams left unread, so the queue is emptied on each
    // signal.
    while (UDPsockR->hasPendingDatagrams()) {
        const QNetworkDatagram dg = UDPsockR->receiveDatagram();
        bool ok = false;
        const quint32 v4 = dg.senderAddress().toIPv4Address(&ok);
        // An IPv4 sender is rendered in plain dotted form even when it arrives as a mapped IPv6
        // address, because senderAllowed compares the text exactly.
        handleDatagram(ansi::decode(dg.data()), ok ? QHostAddress(v4).toString() : dg.senderAddress().toString());
    }
}

// The list is read from the parameter file at each call. Entries are separated by commas and may
// have blanks around them; a missing or empty list allows no sender.
bool frmMenu::senderAllowed(const QString& sender) const
{
    const QStringList list = ReadINI(gIniFile, QStringLiteral("PARAM"), QStringLiteral("UDPCmdSenders"))
                                 .split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& entry : list)
        if (entry.trimmed() == sender)
            return true;
    return false;
}

// The first four characters give the kind and the rest is the body: "UMSGhello" with a closing
// character 3 shows "hello". UMSG displays a message, UCMD and CUTO act only for listed senders,
// and another kind is logged as a broadcast.
void frmMenu::handleDatagram(const QString& textIn, const QString& sender)
{
    try {
        QString data = textIn;
        if (data.endsWith(QChar(3)))
            data.chop(1);
        const QString kind = data.left(4);
        const QString body = data.mid(4);
        gMsg = body;
        // Turns the customer name red until lblCustName_Click opens the log.
        auto mark = [this] {
            lblCustName->setAutoFillBackground(true);
            form::setBackColor(lblCustName, QColor(255, 128, 128));
        };
        if (kind == QLatin1String("UMSG")) {
            frmLog::instance().AddFGLog(QStringLiteral("UDP即時訊息"), body);
            mark();
            frmTopMsg::instance().ShowNoWait(body, 7);
        } else if (kind == QLatin1String("UCMD")) {
            // Logged before the sender is checked, so a refused command leaves a trace too.
            frmLog::instance().AddFGLog(QStringLiteral("UDP控制指令"), body);
            if (!senderAllowed(sender))
                return;
            frmTopMsg::instance().ShowNoWait(body, 7);
            // Only the beginning has to match, so text after the command word is allowed. The
            // argument true also asks for the computer to shut down.
            if (body.startsWith(QStringLiteral("QZMENUEXIT")))
                ShutDown(true);
        } else if (kind == QLatin1String("CUTO")) {
            frmLog::instance().AddFGLog(QStringLiteral("CUTO訊息"), data);
            if (!senderAllowed(sender))
                return;
            const qsizetype colon = body.indexOf(QLatin1Char(':'));
            if (colon < 0)
                throw Error(QStringLiteral("CUTO without workstation: ") + data);
            // The body starts with the name of a workstation and a colon. "WS01:" ends the started
            // programs on the other workstations, while WS01 keeps its own; the menu itself stays
            // open. Letter case counts in this comparison.
            if (body.left(colon) != gLoginWS) {
                killListedProcesses();
                status(QStringLiteral("主機資料日結, 所有作業自動結束!!!"));
                sys().processEvents();
            }
        } else {
            // Logs the whole text and not just the body, since its first four characters are no
            // known kind and belong to the message.
            frmLog::instance().AddFGLog(QStringLiteral("UDP廣播訊息"), data);
            mark();
        }
    } catch (...) {
        ErrorReport(QStringLiteral("frmMenu_UDPsockR_DataArrival"));
    }
}

} // namespace zel
