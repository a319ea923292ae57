// The setup tool's window: start-up, the log grid, the main connection, server preparation,
// headquarters and store database creation, the menu registry installers and the menu data.
#include "setup/fmZELUpdate.h"
#include "platform/SystemLocale.h"

#include "admin/fdQZ_APSYS.h"
#include "ddload/DDFileText.h"
#include "dialogs/frmMsg.h"
#include "dialogs/frmSure.h"
#include "foundation/RecordSql.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "foundation/basVS.h"
#include "hqdata/bmZELIO.h"
#include "hqdata/fdSTORE.h"
#include "platform/Error.h"
#include "platform/FlexGrid.h"
#include "platform/StatusPanel.h"
#include "platform/SystemServices.h"
#include "platform/TextFile.h"
#include "platform/WinPath.h"
#include "setup/bmZELUpdate.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zel {

namespace {

// Leads the user through setting up the ZEL databases from one dialog with five pages. The
// constructor builds the controls and fills them from the settings and the computer's own data;
// wireAction then lets one button action run at a time. Database steps open the shared connection
// gCnn through ConnectServer, while creation steps run scripts from the tool's folder and judge
// them by their exit code. Outcomes go to the status panel, the log grid and message boxes. Step
// 01 must come first, since it prepares the server and ends the program so that the server can be
// restarted.
constexpr int kMajor = 9;
constexpr int kMinor = 5;
constexpr int kRevision = 0;

// Returns the widget with its own type, so that creating, naming and assigning fit in one
// expression. The widget has no parent yet; it gets one when a layout or tab page takes it in.
template <typename W> W* named(W* w, const QString& name)
{
    w->setObjectName(name);
    return w;
}

QPushButton* button(const QString& name, const QString& caption)
{
    return named(new QPushButton(caption), name);
}

QLineEdit* textBox(const QString& name)
{
    return named(new QLineEdit, name);
}

// The computer's first IPv4 address that is not the loopback (the loopback when none).
QString localIP()
{
    // The order is the one Qt lists the addresses in, so on a computer with several network
    // adapters this is the first match and not a chosen one. IPv6 addresses are passed over.
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            return a.toString();
    return QStringLiteral("127.0.0.1");
}

QString joinPath(const QString& dir, const QString& name)
{
    return QDir(dir).filePath(name);
}

void plainBox(const QString& text)
{
    sys().messageBox(text, vbOKOnly, MsgIcon::None, gAppTitle);
}

// Appends a line on a line of its own: a file whose last line has no line end gets one first.
void appendConfigLine(const QString& path, const QString& line)
{
    QString prefix;
    QFile f(path);
    // A missing or empty file has size 0 and needs no separator, so it is not opened for reading
    // at all.
    if (f.size() > 0) {
        if (!f.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("cannot read ") + path, 75);
        // Only the last byte matters: both "\n" and "\r\n" endings finish with it. A file ending
        // in "...md5" without a line end gets "\r\n" in front of the new line, which would
        // otherwise run on from the old one.
        f.seek(f.size() - 1);
        const QByteArray last = f.read(1);
        // Closed before appendAnsiText opens the same path for writing.
        f.close();
        if (last != "\n")
            prefix = QStringLiteral("\r\n");
    }
    appendAnsiText(path, prefix + line + QStringLiteral("\r\n"));
}

void removeQuietly(const QString& path)
{
    // The result is dropped on purpose: a file that was never made is the normal case for some
    // callers.
    QFile::remove(path);
}

} // namespace

fmZELUpdate::fmZELUpdate()
{
    setObjectName(QStringLiteral("fmZELUpdate"));
    // Must come before Form_Load, which writes into the controls made here.
    buildControls();
    Form_Load();
}

// Builds the whole window in code: heading, five tab pages, status bar, then the signal
// connections. The connections come last because they need every button to exist. The layouts and
// the tab widget take over ownership of what is added to them, so the members are plain pointers
// into that tree.
void fmZELUpdate::buildControls()
{
    setWindowTitle(QStringLiteral("fmZELUpdate"));
    // The divisions are whole: 667 by 477 pixels.
    resize(10005 / 15, 7155 / 15);
    QFont f(QStringLiteral("新細明體"));
    f.setPointSize(12);
    setFont(f);

    auto* root = new QVBoxLayout(this);

    elaHead = named(new StatusPanel, QStringLiteral("elaHead"));
    auto* head = new QHBoxLayout(elaHead);
    // The third heading stays empty here; Form_Load puts the current date into it.
    const char* headCaptions[] = {"ZELUpdate 9.5", "總部系統設定更新", ""};
    for (int i = 0; i < 3; ++i) {
        lblHead[i] =
            named(new QLabel(QString::fromUtf8(headCaptions[i])), QStringLiteral("lblHead(%1)").arg(i));
        head->addWidget(lblHead[i], 1, i == 0 ? Qt::AlignLeft : i == 1 ? Qt::AlignHCenter : Qt::AlignRight);
    }
    root->addWidget(elaHead);

    tabPage = named(new QTabWidget, QStringLiteral("tabPage"));
    root->addWidget(tabPage, 1);

    // Page 1.
    auto* p1 = new QWidget;
    auto* g1 = new QGridLayout(p1);
    txtServer = textBox(QStringLiteral("txtServer"));
    txtServerIP = textBox(QStringLiteral("txtServerIP"));
    txtDBAccountPwd = textBox(QStringLiteral("txtDBAccountPwd"));
    txtDBAccountPwd->setEchoMode(QLineEdit::Password);
    g1->addWidget(new QLabel(QStringLiteral("資料庫主機名稱：")), 0, 0);
    g1->addWidget(txtServer, 0, 1);
    g1->addWidget(new QLabel(QStringLiteral("資料庫主機IP：")), 1, 0);
    g1->addWidget(txtServerIP, 1, 1);
    g1->addWidget(new QLabel(QStringLiteral("資料庫帳號密碼：")), 2, 0);
    g1->addWidget(txtDBAccountPwd, 2, 1);
    cmdInitPgSQL = button(QStringLiteral("cmdInitPgSQL"), QStringLiteral("資料庫初始設定"));
    cmdCreateZELDB = button(QStringLiteral("cmdCreateZELDB"), QStringLiteral("建立ZEL資料庫"));
    g1->addWidget(cmdInitPgSQL, 0, 2);
    g1->addWidget(cmdCreateZELDB, 1, 2);
    optPostgres = named(new QRadioButton(QStringLiteral("Postgres平台")), QStringLiteral("optPostgres"));
    optSQL = named(new QRadioButton(QStringLiteral("SQL Server平台")), QStringLiteral("optSQL"));
    // The choice falls to PostgreSQL at the start. The handlers and ServerConnectString ask this
    // button alone and treat "not checked" as SQL Server.
    optPostgres->setChecked(true);
    // Radio buttons exclude each other within one parent. The box of its own keeps the platform
    // choice apart from the database names further down, which would otherwise form one group with
    // it.
    auto* platformBox = new QGroupBox;
    auto* pl = new QHBoxLayout(platformBox);
    pl->addWidget(optPostgres);
    pl->addWidget(optSQL);
    g1->addWidget(platformBox, 3, 0, 1, 3);
    auto* storePanel = named(new QGroupBox, QStringLiteral("elaStore"));
    auto* sp = new QGridLayout(storePanel);
    txtCompNo = textBox(QStringLiteral("txtCompNo"));
    txtStoreID = textBox(QStringLiteral("txtStoreID"));
    cmdCreateStoreDB = button(QStringLiteral("cmdCreateStoreDB"), QStringLiteral("建立分店資料庫"));
    sp->addWidget(new QLabel(QStringLiteral("資料庫代號：")), 0, 0);
    sp->addWidget(txtCompNo, 0, 1);
    sp->addWidget(new QLabel(QStringLiteral("分店代號：")), 1, 0);
    sp->addWidget(txtStoreID, 1, 1);
    sp->addWidget(cmdCreateStoreDB, 0, 2, 2, 1);
    g1->addWidget(storePanel, 4, 0, 1, 3);
    lblPrompt = named(new QLabel, QStringLiteral("lblPrompt"));
    lblPrompt->setStyleSheet(QStringLiteral("color: red"));
    lblPrompt->setAutoFillBackground(true);
    g1->addWidget(lblPrompt, 5, 0, 1, 3);
    txtRevision = textBox(QStringLiteral("txtRevision"));
    // Read-only, yet more than a display: cmdCreateMenu_Click joins this text to "ZEL_" to name
    // the headquarters system, here "ZEL_R31".
    txtRevision->setText(QStringLiteral("R31"));
    txtRevision->setReadOnly(true);
    txtRevision->setFocusPolicy(Qt::NoFocus);
    cmdUpdateDB = button(QStringLiteral("cmdUpdateDB"), QStringLiteral("更新資料庫"));
    g1->addWidget(new QLabel(QStringLiteral("更新版本為：")), 6, 0);
    g1->addWidget(txtRevision, 6, 1);
    g1->addWidget(cmdUpdateDB, 6, 2);
    auto* dbPanel = named(new QGroupBox, QStringLiteral("elaDBName"));
    auto* dl = new QHBoxLayout(dbPanel);
    // Screen order: ZEL, ZEL_2, ZEL_3, ZEL_4 (index 4), ZEL_5 (index 3).
    const char* dbNames[] = {"ZEL", "ZEL_2", "ZEL_3", "ZEL_5", "ZEL_4"};
    // The captions are used as database names: InitForm and optDBName_Click copy the button's text
    // into fvDBName, and ZELScriptName compares it with its own list. Changing a caption changes
    // the database that is connected to.
    for (int i = 0; i < 5; ++i)
        optDBName[i] =
            named(new QRadioButton(QString::fromLatin1(dbNames[i])), QStringLiteral("optDBName(%1)").arg(i));
    for (int i : {0, 1, 2, 4, 3})
        dl->addWidget(optDBName[i]);
    g1->addWidget(dbPanel, 7, 0, 1, 3);
    tabPage->addTab(p1, QStringLiteral("資料庫更新作業"));

    // Page 2.
    auto* p2 = new QWidget;
    auto* g2 = new QGridLayout(p2);
    cmdCreateMenu = button(QStringLiteral("cmdCreateMenu"), QStringLiteral("建立主選單資料"));
    cmdStartProd = button(QStringLiteral("cmdStartProd"), QStringLiteral("啟用訂單生產模組"));
    cmdUpdateMenu = button(QStringLiteral("cmdUpdateMenu"), QStringLiteral("更新系統選單"));
    cmdUpdxxPARAM = button(QStringLiteral("cmdUpdxxPARAM"), QStringLiteral("更新選單參數(舊版)"));
    cmdGetMenuData = button(QStringLiteral("cmdGetMenuData"), QStringLiteral("轉出主選單(舊版)"));
    cmdLoadMenu = button(QStringLiteral("cmdLoadMenu"), QStringLiteral("載入主選單(舊版)"));
    g2->addWidget(cmdCreateMenu, 0, 0);
    g2->addWidget(cmdStartProd, 0, 1);
    g2->addWidget(cmdUpdateMenu, 1, 0);
    g2->addWidget(cmdUpdxxPARAM, 1, 1);
    g2->addWidget(cmdGetMenuData, 2, 0);
    g2->addWidget(cmdLoadMenu, 2, 1);
    auto* menuPanel = new QGroupBox;
    auto* ml = new QHBoxLayout(menuPanel);
    cmdUpdateVIPMenu = button(QStringLiteral("cmdUpdateVIPMenu"), QStringLiteral("會員管理資料"));
    cmdUpdatePordMenu = button(QStringLiteral("cmdUpdatePordMenu"), QStringLiteral("預製生產資料"));
    ml->addWidget(cmdUpdateVIPMenu);
    ml->addWidget(cmdUpdatePordMenu);
    g2->addWidget(menuPanel, 3, 0, 1, 2);
    Label5 = named(new QLabel, QStringLiteral("Label5"));
    Label5->setStyleSheet(QStringLiteral("color: red"));
    g2->addWidget(Label5, 4, 0, 1, 2);
    tabPage->addTab(p2, QStringLiteral("系統選單作業"));

    // Page 3.
    auto* p3 = new QWidget;
    auto* g3 = new QGridLayout(p3);
    cmdSelectPath = button(QStringLiteral("cmdSelectPath"), QStringLiteral("選擇目錄"));
    txtPath = textBox(QStringLiteral("txtPath"));
    cmdExportZELData = button(QStringLiteral("cmdExportZELData"), QStringLiteral("轉出ZEL資料庫內的資料"));
    cmdImportZELData = button(QStringLiteral("cmdImportZELData"), QStringLiteral("將資料檔轉入資料庫中"));
    g3->addWidget(cmdSelectPath, 0, 0);
    g3->addWidget(txtPath, 0, 1);
    g3->addWidget(cmdExportZELData, 1, 0);
    g3->addWidget(cmdImportZELData, 1, 1);
    g3->addWidget(new QLabel(QStringLiteral("請輸入SQL指令")), 2, 0, 1, 2);
    txtSQL = named(new QPlainTextEdit, QStringLiteral("txtSQL"));
    g3->addWidget(txtSQL, 3, 0, 1, 2);
    chkUpdateZEL = named(new QCheckBox(QStringLiteral("更新ZEL資料庫")), QStringLiteral("chkUpdateZEL"));
    chkUpdateStore = named(new QCheckBox(QStringLiteral("更新分店料庫")), QStringLiteral("chkUpdateStore"));
    chkUpdateClose =
        named(new QCheckBox(QStringLiteral("更新完成自動關閉程式")), QStringLiteral("chkUpdateClose"));
    g3->addWidget(chkUpdateZEL, 4, 0);
    g3->addWidget(chkUpdateStore, 4, 1);
    g3->addWidget(chkUpdateClose, 5, 0);
    cmdUpdateDB2 = button(QStringLiteral("cmdUpdateDB2"), QStringLiteral("開始更新"));
    g3->addWidget(cmdUpdateDB2, 5, 1);
    tabPage->addTab(p3, QStringLiteral("其它作業"));

    // Pages 4 and 5.
    auto* p4 = new QWidget;
    auto* l4 = new QVBoxLayout(p4);
    fgLog = named(new FlexGrid, QStringLiteral("fgLog"));
    l4->addWidget(fgLog);
    tabPage->addTab(p4, QStringLiteral("作業記錄"));
    auto* p5 = new QWidget;
    auto* l5 = new QVBoxLayout(p5);
    txtHelp = named(new QPlainTextEdit, QStringLiteral("txtHelp"));
    l5->addWidget(txtHelp);
    tabPage->addTab(p5, QStringLiteral("操作說明"));

    // Status bar.
    elaSBar = named(new StatusPanel, QStringLiteral("elaSBar"));
    auto* sb = new QHBoxLayout(elaSBar);
    lblMode = named(new QLabel(QStringLiteral("作業模式")), QStringLiteral("lblMode"));
    elaMsg = named(new StatusPanel, QStringLiteral("elaMsg"));
    lblStatus = named(new QLabel(QStringLiteral("連線狀態")), QStringLiteral("lblStatus"));
    cmdExit = button(QStringLiteral("cmdExit"), QStringLiteral("&Z結束"));
    sb->addWidget(lblMode);
    sb->addWidget(elaMsg, 1);
    sb->addWidget(lblStatus);
    sb->addWidget(cmdExit);
    root->addWidget(elaSBar);

    wireAction(cmdInitPgSQL, &fmZELUpdate::cmdInitPgSQL_Click);
    wireAction(cmdCreateZELDB, &fmZELUpdate::cmdCreateZELDB_Click);
    wireAction(cmdCreateStoreDB, &fmZELUpdate::cmdCreateStoreDB_Click);
    wireAction(cmdCreateMenu, &fmZELUpdate::cmdCreateMenu_Click);
    wireAction(cmdStartProd, &fmZELUpdate::cmdStartProd_Click);
    wireAction(cmdGetMenuData, &fmZELUpdate::cmdGetMenuData_Click);
    wireAction(cmdLoadMenu, &fmZELUpdate::cmdLoadMenu_Click);
    wireAction(cmdUpdateMenu, &fmZELUpdate::cmdUpdateMenu_Click);
    wireAction(cmdUpdatePordMenu, &fmZELUpdate::cmdUpdatePordMenu_Click);
    wireAction(cmdUpdateVIPMenu, &fmZELUpdate::cmdUpdateVIPMenu_Click);
    wireAction(cmdUpdxxPARAM, &fmZELUpdate::cmdUpdxxPARAM_Click);
    wireAction(cmdUpdateDB2, &fmZELUpdate::cmdUpdateDB2_Click);
    wireAction(cmdUpdateDB, &fmZELUpdate::cmdUpdateDB_Click);
    wireAction(cmdSelectPath, &fmZELUpdate::cmdSelectPath_Click);
    wireAction(cmdExportZELData, &fmZELUpdate::cmdExportZELData_Click);
    wireAction(cmdImportZELData, &fmZELUpdate::cmdImportZELData_Click);
    // Connected directly and not through wireAction, so leaving the program is not held back by
    // m_actionRunning.
    connect(cmdExit, &QPushButton::clicked, this, &fmZELUpdate::cmdExit_Click);
    for (int i = 0; i < 5; ++i)
        connect(optDBName[i], &QRadioButton::clicked, this, [this, i] { optDBName_Click(i); });
    // textEdited reports typing by the user only. InitForm fills the box with setText, which does
    // not send it, so loading the stored password does not write it back.
    connect(txtDBAccountPwd, &QLineEdit::textEdited, this, &fmZELUpdate::txtDBAccountPwd_Change);
}

// Connects a button to a handler behind a flag shared by all buttons wired this way. Handlers open
// dialogs and call processEvents, during which another click can arrive; without the flag a second
// handler could start in the middle and replace gCnn under the first. Such a click is dropped, not
// queued.
void fmZELUpdate::wireAction(QPushButton* button, void (fmZELUpdate::*handler)())
{
    connect(button, &QPushButton::clicked, this, [this, handler] {
        if (m_actionRunning)
            return;
        m_actionRunning = true;
        // The destructor clears the flag on every way out of the handler, including an exception.
        // A plain assignment after the call would be skipped then, and all the wired buttons would
        // stay dead.
        struct Done
        {
            bool& running;
            ~Done() { running = false; }
        } done{m_actionRunning};
        (this->*handler)();
    });
}

void fmZELUpdate::Form_Load()
{
    try {
        elaMsg->setCaption(QString());
        // Looks for the program with the ".exe" ending first and without it second, so both kinds
        // of platform are served. When neither is in the tool folder, the date is left out of the
        // tooltip and the panel and loading goes on.
        QString exe = joinPath(ToolDir(), programName() + QStringLiteral(".exe"));
        if (!FileExists(exe))
            exe = joinPath(ToolDir(), programName());
        if (FileExists(exe)) {
            const QString stamp = locale::generalDate(QFileInfo(resolvePath(exe)).lastModified());
            lblHead[0]->setToolTip(QStringLiteral("檔案日期:") + stamp);
            elaMsg->setCaption(QStringLiteral("修訂日期:") + stamp);
        }
        // Gives "V9.5.0" from the three constants.
        lblHead[1]->setToolTip(QStringLiteral("V%1.%2.%3").arg(kMajor).arg(kMinor).arg(kRevision));
        lblHead[2]->setText(DBDateDisp(QDate::currentDate()));
        lblStatus->setText(QString());
        lblMode->setText(QString());
        QApplication::processEvents();
        // Runs inside the same try, but reports its own errors, so a failure there shows up under
        // InitForm's name.
        InitForm();
    } catch (...) {
        ErrorReport(QStringLiteral("fmZELUpdate_Form_Load"));
    }
}

void fmZELUpdate::InitForm()
{
    try {
        optDBName[0]->setChecked(true);
        // Set by hand because setChecked does not send clicked, the signal that optDBName_Click
        // hangs on. Without this line fvDBName would stay unset until the user picks a button.
        fvDBName = optDBName[0]->text();
        gDateFmt = QStringLiteral("YYYY/MM/DD");
        txtHelp->setPlainText(
            QStringLiteral("建立ZEL資料庫系統的步驟\r\n\r\n01.資料庫初始設定\r\n02.重新啟動本程式\r\n"
                           "03.建立ZEL資料庫\r\n04.更新ZEL資料庫\r\n05.建立主選單資料\r\n"
                           "06.建立分店資料庫\r\n"));
        Label5->setText(QStringLiteral("更新選單參數檔-只有在Kavlin系統轉換到ZEL系統才需要做"));
        tabPage->setCurrentIndex(0);
        fgLog->setFixedRows(1);
        // The three headings match the three tab-separated parts that WriteFGLog puts into each
        // line; a column added here needs a part added there.
        fgLog->setFormatString(QStringLiteral("^作業時間|^作業別|<   說明"));
        fgLog->setColWidth(0, 3100);
        // Cuts the grid down to its heading row, so the log starts empty.
        fgLog->setRows(1);
        cmdCreateZELDB->setEnabled(true);
        // Checked once, at start: if genTable.sql is put into the tool folder later, the button
        // stays disabled until the program is started again.
        cmdCreateStoreDB->setEnabled(FileExists(joinPath(ToolDir(), QStringLiteral("genTable.sql"))));
        SetEditMode(this);
        QPalette pal = txtRevision->palette();
        pal.setColor(QPalette::Base, QColor(0xFF, 0xE0, 0xC0));
        txtRevision->setPalette(pal);
        lblPrompt->setText(QStringLiteral("本程式需在資料庫主機上執行\r\n請注意要先結束總部系統程式"));
        // gLoginWS was filled by sub_Main before this window was created.
        txtServer->setText(gLoginWS);
        // Only a proposal: the box can be edited, and the connection and script steps read what
        // stands in it at the time.
        txtServerIP->setText(localIP());
        txtDBAccountPwd->setText(DBAccountPwd());
    } catch (...) {
        ErrorReport(QStringLiteral("fmZELUpdate_InitForm"));
    }
}

void fmZELUpdate::txtDBAccountPwd_Change()
{
    try {
        // Saved at every keystroke. The connection texts and script environments read the setting
        // and not this box, so the next step already works with what has been typed, even if that
        // is only half a password.
        SaveDBAccountPwd(txtDBAccountPwd->text());
    } catch (...) {
        ErrorReport(QStringLiteral("fmZELUpdate_txtDBAccountPwd_Change"));
    }
}

void fmZELUpdate::Form_Activate()
{
    FlashCtrl(lblPrompt);
}

void fmZELUpdate::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // The event comes both when the window gains and when it loses activation; the second test
    // lets only the gain start the flashing.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Activate();
}

void fmZELUpdate::closeEvent(QCloseEvent* event)
{
    // Errors while leaving are ignored so that none can keep the window open; the event is
    // accepted afterwards in every case. A disabled exit button skips EndProgram here but does not
    // stop the closing.
    runStep(OnError::Ignore, QString(), [&] {
        elaMsg->setCaption(QString());
        if (cmdExit->isEnabled())
            cmdExit_Click();
    });
    event->accept();
}

void fmZELUpdate::optDBName_Click(int Index)
{
    try {
        // Affects the next connection or script only; a connection already open stays on the
        // database it was made for.
        fvDBName = optDBName.at(Index)->text();
    } catch (...) {
        ErrorReport(QStringLiteral("fmZELUpdate_optDBName_Click"));
    }
}

void fmZELUpdate::cmdExit_Click()
{
    runStep(OnError::Ignore, QString(), [] { EndProgram(); });
}

void fmZELUpdate::notice(const QString& msg)
{
    // The box is used as a plain message, so the answer it returns is not looked at.
    frmSure::instance().SHOWMSG(msg, QString(), QStringLiteral("N"), nullptr, QStringLiteral("確定"),
                                QStringLiteral("取消"));
}

// A script that failed: its error lines (already masked) go to the log page under the step's
// kind and follow the failure text in the message box.
void fmZELUpdate::scriptFailed(const QString& kind, const QString& text, const QStringList& errorLines)
{
    // One grid row per error line, each with its own time, so long script output stays readable.
    for (const QString& line : errorLines)
        WriteFGLog(kind, line);
    // Without error lines the text stands alone, with no empty line after it.
    plainBox(errorLines.isEmpty() ? text
                                  : text + QStringLiteral("\r\n") + errorLines.join(QStringLiteral("\r\n")));
}

// ---- log grid and main connection ----------------------------------------------------------

void fmZELUpdate::WriteFGLog(const QVariant& kind, const QVariant& msg)
{
    try {
        const QString line = locale::generalDate(QDateTime::currentDateTime()) + QLatin1Char('\t') +
                             valueText(kind) + QLatin1Char('\t') + valueText(msg);
        fgLog->AddItem(line);
        // Rows counts the heading as well: after the first entry it is 2 and the new row is number
        // 1. Making it the top row brings the newest entry into view.
        const int row = fgLog->Rows() - 1;
        fgLog->setRow(row);
        fgLog->setTopRow(row);
        fgLog->AutoSize(0, fgLog->Cols() - 1);
    } catch (...) {
        ErrorReport(QStringLiteral("WriteFGLog"));
    }
}

// Builds the connection text from the current boxes and settings; an empty dbName means the
// database picked on the first page. PostgreSQL is reached by the IP box and SQL Server by the
// host name box. The text holds the password in the clear, so it should go to ConnectADO and not
// into the log or a message.
QString fmZELUpdate::ServerConnectString(const QString& dbName) const
{
    const QString db = dbName.isEmpty() ? fvDBName : dbName;
    if (optPostgres->isChecked())
        return QStringLiteral("DRIVER={POSTGRESQL UNICODE};PORT=5432;DATABASE=") + db +
               QStringLiteral(";SERVER=") + txtServerIP->text() + QStringLiteral(";UID=QZSA;PWD=") +
               DBAccountPwd() + QStringLiteral(";");
    return QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=False;User ID=QZSA;Password=") +
           DBAccountPwd() + QStringLiteral(";Initial Catalog=") + db + QStringLiteral(";Data Source=") +
           txtServer->text();
}

// Replaces the shared connection gCnn by a new one to the chosen database; kind is the log kind
// its outcome is written under. Callers must stop when it gives false, and must not keep the
// earlier connection in use, because it is given up before the new attempt.
bool fmZELUpdate::ConnectServer(const QVariant& kind)
{
    try {
        // Applies to both platforms and is the one refusal that leaves no message and keeps the
        // old gCnn.
        if (txtServerIP->text().isEmpty())
            return false;
        const QString cs = ServerConnectString();
        // Let go first, so a failed attempt cannot leave a step working on the database of an
        // earlier choice.
        gCnn.reset();
        if (!ConnectADO(cs, gCnn)) {
            gMsg = QStringLiteral("連接ZEL資料庫失敗");
            frmMsg::instance().SHOWMSG(gMsg, 3);
            WriteFGLog(kind, gMsg);
            return false;
        }
        // Done after every successful connection, because the platform may have been switched
        // since the last one. cmdCreateStoreDB_Click relies on gDBType being right for the
        // connection in use.
        SetDBType(gCnn);
        gMsg = QStringLiteral("成功連結ZEL資料庫");
        DispElaMsg(elaMsg, gMsg);
        WriteFGLog(kind, gMsg);
        QApplication::processEvents();
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("fmZELUpdate_ConnectServer"));
        return false;
    }
}

// ---- step 01: server preparation -----------------------------------------------------------

void fmZELUpdate::cmdInitPgSQL_Click()
{
    try {
        const bool pg = optPostgres->isChecked();
        const QString section = QStringLiteral("PARAM");
        if (FileExists(kZELIni)) {
            // SQL Server is named by host name and needs nothing more, so the step is finished
            // here. PostgreSQL is named by IP and goes on to its own configuration files.
            if (!pg) {
                WriteINI(kZELIni, section, QStringLiteral("DBProvider"), QStringLiteral("SQL"));
                WriteINI(kZELIni, section, QStringLiteral("DBSource"), txtServer->text());
                notice(QStringLiteral("ZEL.ini修改完成"));
                return;
            }
            WriteINI(kZELIni, section, QStringLiteral("DBProvider"), QStringLiteral("PGSQL"));
            WriteINI(kZELIni, section, QStringLiteral("DBSource"), txtServerIP->text());
            notice(QStringLiteral("ZEL.ini修改完成"));
        } else {
            notice(QStringLiteral("找不到檔案:") + kZELIni);
            // A missing ZEL.ini does not stop PostgreSQL, whose configuration files can be
            // prepared without it; for SQL Server nothing is left to do.
            if (!pg)
                return;
        }
        QString verTag;
        const QString pgDir = getPGdir(verTag);
        notice(QStringLiteral("PostgreSQL安裝目錄:") + pgDir);
        // The configuration files: the layout's configuration folder; the root when no
        // installation was found (where they are normally missing).
        const QString confDir = pgDir.isEmpty() ? QString() : pgLayout().confDir;
        const QString hba = resolvePath(confDir + QStringLiteral("/pg_hba.conf"));
        if (!FileExists(hba)) {
            notice(QStringLiteral("無法找到pg_hba.conf檔.請手動更新."));
            return;
        }
        // PostgreSQL uses the first matching line of this file. At the end, the new line covers
        // the IPv4 connections without SSL that no earlier line has matched, and asks them for a
        // password.
        appendConfigLine(hba, QStringLiteral("hostnossl    all         all         0.0.0.0/0          md5"));
        notice(QStringLiteral("pg_hba.conf修改完成\r\n") + hba);
        const QString conf = resolvePath(confDir + QStringLiteral("/Postgresql.conf"));
        if (!FileExists(conf)) {
            notice(QStringLiteral("無法找到Postgresql.conf檔.請手動更新."));
            return;
        }
        // When a setting occurs more than once in this file, the last one counts, so appending is
        // enough even if another value stands further up. With it on, a backslash in an ordinary
        // quoted SQL text is a plain character.
        appendConfigLine(conf, QStringLiteral("standard_conforming_strings = on"));
        notice(QStringLiteral("Postgresql.conf修改完成\r\n") + conf);
        QApplication::processEvents();
        // The server reads the two files when it starts or reloads, so the new lines have no
        // effect before that.
        notice(QStringLiteral("請重新啟動PostgreSQL, 再重新進入本程式"));
        EndProgram();
    } catch (...) {
        ErrorReport(QStringLiteral("fmZELUpdate_cmdInitPgSQL_Click"));
    }
}

// ---- step 03: headquarters database --------------------------------------------------------

void fmZELUpdate::cmdCreateZELDB_Click()
{
    try {
        const QString dir = ToolDir();
        if (optPostgres->isChecked()) {
            QString verTag;
            const QString pgDir = getPGdir(verTag);
            if (pgDir.isEmpty()) {
                plainBox(QStringLiteral("找不到Postgre安裝資料夾!"));
                return;
            }
            // Version code and database choose the script together: "95" with ZEL_2 gives
            // genZEL95_2.bat, which must lie in the tool folder beside the two SQL files checked
            // with it.
            const QString bat = ZELScriptName(verTag, fvDBName);
            for (const QString& name :
                 {bat, QStringLiteral("genZELDB.sql"), QStringLiteral("genZELTable.sql")}) {
                if (!FileExists(joinPath(dir, name))) {
                    notice(QStringLiteral("找不到檔案:") + joinPath(dir, name));
                    return;
                }
            }
            const QString psql = joinPath(pgLayout().binDir, QStringLiteral("psql"));
            const QProcessEnvironment env = ScriptEnvironment(txtServerIP->text(), psql);
            // Starts as a failure, so a missing psql program skips the run and still arrives at
            // the failure message, with -1 as its number and no error lines.
            long result = -1;
            QStringList errors;
            if (FileExists(psql)) {
                // Logged before the run, so the target server and accounts are on record even if
                // the script fails or takes long.
                WriteFGLog(QStringLiteral("建立資料庫"), ScriptTargetText(env, true));
                result = RunToolScript(bat, env, &errors);
            }
            // The script's exit code decides: 0 alone is success, and any other number is shown to
            // the user.
            if (result != 0) {
                scriptFailed(QStringLiteral("建立資料庫"),
                             QStringLiteral("建立pgdata/ZEL資料庫失敗:") + QString::number(result), errors);
                return;
            }
            gMsg = QStringLiteral("成功建立pgdata/ZEL資料庫");
        } else {
            for (const QString& name : {QStringLiteral("setZEL.bat"), QStringLiteral("setZEL.sql")}) {
                if (!FileExists(joinPath(dir, name))) {
                    notice(QStringLiteral("找不到檔案:") + joinPath(dir, name));
                    return;
                }
            }
            QStringList errors;
            // No psql path is given here, so ScriptEnvironment leaves ZEL_PSQL out.
            if (RunToolScript(QStringLiteral("setZEL.bat"), ScriptEnvironment(txtServerIP->text(), QString()),
                              &errors) != 0) {
                scriptFailed(QStringLiteral("建立資料庫"), QStringLiteral("建立SQL Server/ZEL資料庫失敗"),
                             errors);
                return;
            }
            gMsg = QStringLiteral("成功建立SQL Server/ZEL資料庫");
        }
        WriteFGLog(QStringLiteral("建立資料庫"), gMsg);
        DispElaMsg(elaMsg, gMsg);
    } catch (...) {
        ErrorReport(QStringLiteral("fmZELUpdate_cmdCreateZELDB_Click"));
    }
}

// ---- step 06: store registration and store database ----------------------------------------

void fmZELUpdate::cmdCreateStoreDB_Click()
{
    const QString dir = ToolDir();
    const QString genSql = joinPath(dir, QStringLiteral("genStoreDB.sql"));
    const QString genBat = joinPath(dir, QStringLiteral("genStoreDB.bat"));
    try {
        // The steps sit in a lambda so that each early return leaves only the lambda and still
        // reaches the removal of the generated files below.
        [&] {
            if (!frmSure::instance().SHOWMSG(QStringLiteral("本功能需在資料庫主機執行, 是否繼續作業?"),
                                             QStringLiteral("訊息視窗"), QStringLiteral("Y"), nullptr,
                                             QStringLiteral("確定"), QStringLiteral("取消")))
                return;
            if (!ConnectServer(QStringLiteral("系統建置")))
                return;
            try {
                // The condition is never true, so no row is fetched; the query just has to run. It
                // throws when the Store table is missing, which means that the headquarters
                // database has not been set up yet.
                gCnn->OpenRecordset(QStringLiteral("Select * from Store where  1 <> 1 "));
            } catch (...) {
                plainBox(QStringLiteral("ZEL資料庫內沒有分店資料表(Store)"));
                return;
            }
            const QString storeID = txtStoreID->text().trimmed();
            if (storeID.isEmpty()) {
                DispElaMsg(elaMsg, QStringLiteral("請輸入分店別"));
                return;
            }
            const QString code = txtCompNo->text().trimmed();
            // The code is used as a database name and is written into the generated batch and SQL
            // texts, so it is checked for its characters before anything is built with it.
            if (!IsPlainDbCode(code, QStringLiteral("_"))) {
                DispElaMsg(elaMsg, QStringLiteral("請輸入分店代碼(不可以有中文字)"));
                return;
            }
            // Joined with "or": a match on either one refuses the store. A new number with a code
            // already used is turned down just like a used number with a new code.
            gSQL = QStringLiteral("Select * from Store ") + QStringLiteral(" Where StoreID = ") +
                   QuotStr(storeID) + QStringLiteral("    or CompNo = ") + QuotStr(code);
            if (!gCnn->OpenRecordset(gSQL)->EOF_()) {
                DispElaMsg(elaMsg, QStringLiteral("不可以有相同的店代碼及店別"));
                return;
            }
            // The code names the new database: never the headquarters database, a system database
            // or a database that is already on the server.
            if (StoreDbCodeTaken(code, fvDBName, gDBType == QLatin1String("PG_SQL") ? gCnn : nullptr)) {
                DispElaMsg(elaMsg, StoreDbCodeTakenText(code));
                return;
            }
            // The first write of this step. Since it follows all the checks, a refused number or
            // code leaves the Store table as it was.
            if (!AddNewStore(storeID, code, gCnn)) {
                DispElaMsg(elaMsg, QStringLiteral("新增分店失敗"));
                return;
            }
            DispElaMsg(elaMsg, QStringLiteral("成功將") + storeID + QStringLiteral("加入資料庫中"));
            long result = 0;
            QStringList errors;
            if (optPostgres->isChecked()) {
                QString verTag;
                if (getPGdir(verTag).isEmpty()) {
                    notice(QStringLiteral("無法找到PostgreSQL安裝版本"));
                    return;
                }
                const QString psql = joinPath(pgLayout().binDir, QStringLiteral("psql"));
                // The batch gets only the psql path and the code. Host, port and password reach
                // psql through the PG... variables of ScriptEnvironment, so the password is not
                // handed to the text that is written to disk.
                writeAnsiText(genBat, PgStoreBatchText(psql, code));
                writeAnsiText(genSql, PgStoreSqlText(code));
                const QProcessEnvironment env = ScriptEnvironment(txtServerIP->text(), psql);
                // False, because this script signs in as QZSA alone; the log line then names no
                // superuser.
                WriteFGLog(QStringLiteral("建立資料庫"), ScriptTargetText(env, false));
                result = RunToolScript(QStringLiteral("genStoreDB.bat"), env, &errors);
            } else {
                // Clears away a file left by an earlier run before the script text for this code
                // is written under the same name.
                removeQuietly(genSql);
                WriteSqlServerStoreScript(joinPath(dir, QStringLiteral("setVKSQL.sql")), genSql, code);
                result = RunToolScript(QStringLiteral("setVKSQL.bat"),
                                       ScriptEnvironment(txtServerIP->text(), QString()), &errors);
            }
            if (result != 0) {
                scriptFailed(QStringLiteral("建立資料庫"),
                             QStringLiteral("建立") + storeID + QStringLiteral("資料庫失敗"), errors);
                return;
            }
            gMsg = QStringLiteral("成功建立") + storeID + QStringLiteral("資料庫");
            WriteFGLog(QStringLiteral("建立資料庫"), gMsg);
            DispElaMsg(elaMsg, gMsg);
        }();
    } catch (...) {
        ErrorReport(QStringLiteral("fmZELUpdate_cmdCreateStoreDB_Click"));
    }
    // Runs after success, an early return or a reported error alike. On SQL Server no batch is
    // generated, and removing a file that is not there does no harm.
    removeQuietly(genSql);
    removeQuietly(genBat);
}

// ---- program installation into the menu registry -------------------------------------------

void fmZELUpdate::InstallProg(const QVariant& APID, const QVariant& MenuNo, const QVariant& ProgID,
                              const QVariant& ProgName, const QVariant& GrpID, ConnectionPtr& cnn,
                              const QVariant& ProgType)
{
    try {
        // The record names every field of the table, but only four are filled; ADD_QZ_PROG puts in
        // the file date itself and sets RNo after the insert.
        Record prog(QStringList{QStringLiteral("RNo"), QStringLiteral("APID"), QStringLiteral("ProgID"),
                                QStringLiteral("ProgName"), QStringLiteral("ProgType"),
                                QStringLiteral("Remark"), QStringLiteral("FileDate"),
                                QStringLiteral("UpdDate")});
        prog.set(QStringLiteral("APID"), APID);
        prog.set(QStringLiteral("ProgID"), ProgID);
        prog.set(QStringLiteral("ProgName"), ProgName);
        prog.set(QStringLiteral("ProgType"), ProgType);
        gSQL = QStringLiteral("select * from qz_prog ") + QStringLiteral(" where APID = ") + QuotStr(APID) +
               QStringLiteral("   and progid = ") + QuotStr(ProgID);
        if (cnn->OpenRecordset(gSQL)->EOF_()) {
            const bool ok = upd::ADD_QZ_PROG(prog, cnn);
            WriteFGLog(QStringLiteral("新增作業程式"),
                       (ok ? QStringLiteral("  新增程式") : QStringLiteral("  FAIL. 無法新增")) +
                           valueText(ProgID));
        }
        gSQL = QStringLiteral("select max(itemno) as maxno from qz_menuitem ") +
               QStringLiteral(" where APID = ") + QuotStr(APID) + QStringLiteral("   and menuno = ") +
               valueText(MenuNo);
        RecordsetPtr rs = gCnn->OpenRecordset(gSQL);
        // The new item goes to the end of its menu: a highest number of 7 gives item 8, and no row
        // at all gives item 1.
        double maxNo = rs->EOF_() ? 0 : Val(valueText(rs->value(QStringLiteral("maxno"))));
        Record item(QStringList{QStringLiteral("RNo"), QStringLiteral("APID"), QStringLiteral("MenuNo"),
                                QStringLiteral("ItemNo"), QStringLiteral("ProgID"), QStringLiteral("Remark"),
                                QStringLiteral("FileDate"), QStringLiteral("UpdDate")});
        item.set(QStringLiteral("APID"), APID);
        item.set(QStringLiteral("MenuNo"), MenuNo);
        item.set(QStringLiteral("ItemNo"), maxNo + 1);
        item.set(QStringLiteral("ProgID"), ProgID);
        // Asks for the program anywhere in the system's menus and does not compare MenuNo. A
        // program that already stands in another menu is therefore not added a second time.
        gSQL = QStringLiteral("Select RNo FROM QZ_MENUITEM ") + QStringLiteral(" where APID = ") +
               QuotStr(APID) + QStringLiteral("   and ProgID = ") + QuotStr(ProgID);
        if (cnn->OpenRecordset(gSQL)->EOF_()) {
            const bool ok = upd::ADD_QZ_MENUITEM(item, cnn);
            WriteFGLog(QStringLiteral("新增選單項目"),
                       (ok ? QStringLiteral("  新增項目") : QStringLiteral("  FAIL. 無法新增")) +
                           valueText(ProgID));
        }
        // Called whether or not the program and menu item were new, so a further group can be
        // given rights to a program that is already installed.
        SetProgRight(GrpID, APID, ProgID, cnn);
    } catch (...) {
        ErrorReport(QStringLiteral("fmZELUpdate_InstallProg"));
    }
}

// Gives a group full rights to one program, but only when the group has no row for it yet. An
// existing row is left as it is, so rights that were cut down for that group are not widened
// again.
void fmZELUpdate::SetProgRight(const QVariant& GrpID, const QVariant& APID, const QVariant& ProgID,
                               ConnectionPtr& cnn)
{
    try {
        Record right(QStringList{QStringLiteral("RNo"), QStringLiteral("GrpID"), QStringLiteral("APID"),
                                 QStringLiteral("ProgID"), QStringLiteral("RFlag"), QStringLiteral("AFlag"),
                                 QStringLiteral("DFlag"), QStringLiteral("UFlag"), QStringLiteral("QFlag"),
                                 QStringLiteral("PFlag"), QStringLiteral("CFlag"), QStringLiteral("Remark"),
                                 QStringLiteral("FileDate"), QStringLiteral("UpdDate")});
        right.set(QStringLiteral("GrpID"), GrpID);
        right.set(QStringLiteral("APID"), APID);
        right.set(QStringLiteral("ProgID"), ProgID);
        // All seven flags are set to "Y"; the names must be the same as in the column list of
        // ADD_QZ_RIGHT, which reads them from this record.
        for (const char* f : {"RFlag", "AFlag", "DFlag", "UFlag", "QFlag", "PFlag", "CFlag"})
            right.set(QLatin1String(f), QStringLiteral("Y"));
        gSQL = QStringLiteral("Select RNo FROM QZ_RIGHT ") + QStringLiteral(" WHERE ProgID = ") +
               QuotStr(ProgID) + QStringLiteral("   And APID = ") + QuotStr(APID) +
               QStringLiteral("   And GrpID = ") + QuotStr(GrpID);
        if (cnn->OpenRecordset(gSQL)->EOF_()) {
            const bool ok = upd::ADD_QZ_RIGHT(right, gCnn);
            WriteFGLog(valueText(ProgID) + QStringLiteral("權限設定"),
                       (ok ? QStringLiteral("  ADUQ權限:") : QStringLiteral("  FAIL. 無法新增")) +
                           valueText(GrpID));
        }
    } catch (...) {
        ErrorReport(QStringLiteral("fmZELUpdate_SetProgRight"));
    }
}

// ---- step 05: menu data, and the production module -----------------------------------------

bool fmZELUpdate::LoadMenu(const QVariant& fileName, ConnectionPtr& cnn)
{
    try {
        // An empty connection pointer is turned into an error before it is dereferenced below, so
        // it ends as a reported message and false instead of a crash.
        if (!cnn)
            throw Error(QStringLiteral("Object variable or With block variable not set"), 91);
        loadMenuSections(*cnn, valueText(fileName));
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("fmZELUpdate_LoadMenu"));
        return false;
    }
}

// Loads the menu file into the database and rewrites the list of systems. The menu file and the
// password are checked before connecting, and the old systems are deleted only after the menu has
// loaded, so a failure up to that point leaves qz_apsys alone. The connection is closed at the end
// on every path.
void fmZELUpdate::cmdCreateMenu_Click()
{
    try {
        [&] {
            const QString path = joinPath(ToolDir(), QStringLiteral("ZELMenu.txt"));
            if (!FileExists(path)) {
                notice(path + QStringLiteral("不存在"));
                return;
            }
            // The systems keep the account's password enciphered, as it stands: one whose cipher
            // text the database cannot store is refused before anything is written.
            const QString pwd = Encrypt(DBAccountPwd(), CipherKey());
            const CipherProblem problem = cipherStoreProblem(DBAccountPwd(), pwd, CipherStore::Database);
            if (problem != CipherProblem::None) {
                plainBox(
                    problem == CipherProblem::CodeZero
                        ? QStringLiteral("資料庫帳號密碼加密後含代碼0的字元, 資料庫無法儲存, 請改用其他密碼")
                        : QStringLiteral("資料庫帳號密碼無法以本系統的加密鍵加密, 請改用其他密碼"));
                return;
            }
            if (!ConnectServer(QStringLiteral("資料轉出")))
                return;
            if (!LoadMenu(resolvePath(path), gCnn)) {
                DispElaMsg(elaMsg, QStringLiteral("載入主選單資料失敗"));
                return;
            }
            DispElaMsg(elaMsg, QStringLiteral("成功載入主選單資料"));
            // Empties the whole table, including systems entered by hand; the three rows below are
            // then its only content.
            gCnn->Execute(QStringLiteral("Delete from qz_apsys "));
            const bool pg = optPostgres->isChecked();
            const QString host = txtServer->text();
            const QString ip = txtServerIP->text().trimmed();
            // A network path on the host typed in the first box: "HQ1" gives \\HQ1\ZEL\EXE. On an
            // empty box the path would have no host part.
            const QString exePath = QStringLiteral("\\\\") + host + QStringLiteral("\\ZEL\\EXE");
            auto cnt = [&](const QString& db) { return SystemConnTemplate(pg, db, host, ip); };
            struct Sys
            {
                QString apid, name, cntStr, dbpwd, exe, failMsg;
            };
            // The first row keeps the literal "[DBNAME]" where the database name belongs, while
            // the second names ZEL itself. The third has neither connection text nor password.
            // Each row carries its own failure text, so the user learns which system to enter by
            // hand.
            const Sys rows[] = {
                {QStringLiteral("VK"), QStringLiteral("VK35"), cnt(QStringLiteral("[DBNAME]")), pwd, exePath,
                 QStringLiteral("加入分店系統設定失敗,請手動加入到QZ_APSYS")},
                {QStringLiteral("ZEL"), QStringLiteral("ZEL_") + txtRevision->text(),
                 cnt(QStringLiteral("ZEL")), pwd, exePath,
                 QStringLiteral("加入總部系統設定失敗,請手動加入到QZ_APSYS")},
                {QStringLiteral("JW"), QStringLiteral("JW"), QString(), QString(), QStringLiteral("PHP"),
                 QStringLiteral("加入JW系統設定失敗,請手動加入到QZ_APSYS")},
            };
            for (const Sys& s : rows) {
                Record rec = QZ_APSYSRecord();
                // These fields get an empty text because no value is known for them here; the
                // fields that differ from system to system follow below.
                for (const char* f : {"DBServer", "DBName", "ServerPath", "ClientPath", "Remark"})
                    rec.set(QLatin1String(f), QString());
                rec.set(QStringLiteral("APID"), s.apid);
                rec.set(QStringLiteral("APName"), s.name);
                rec.set(QStringLiteral("ADOCntStr"), s.cntStr);
                rec.set(QStringLiteral("DBPWD"), s.dbpwd);
                rec.set(QStringLiteral("ClientEXEPath"), s.exe);
                // A row that cannot be added is reported and the loop goes on, so one failure does
                // not keep the other systems out.
                if (!ADD_QZ_APSYS(rec, gCnn))
                    frmMsg::instance().SHOWMSG(s.failMsg);
            }
            DispElaMsg(elaMsg, QStringLiteral("主選單設定完成"));
            WriteFGLog(QStringLiteral("系統建置"), QStringLiteral("主選單設定完成"));
        }();
    } catch (...) {
        ErrorReport(QStringLiteral("fmZELUpdate_cmdCreateMenu_Click"));
    }
    // Reached after early returns and errors too, when gCnn may be empty. Only the connection is
    // closed; the pointer stays set, so a later step must call ConnectServer before it uses gCnn.
    runStep(OnError::Ignore, QString(), [] {
        if (gCnn)
            gCnn->Close();
    });
}

// Switches the module on through rights alone: the group ADMIN gets full rights to five programs,
// while no program or menu item is added. Running it again changes nothing for programs that ADMIN
// already has a row for.
void fmZELUpdate::cmdStartProd_Click()
{
    try {
        if (ConnectServer(QStringLiteral("資料轉出"))) {
            // SetProgRight reports its own errors and does not pass them on, so a failure at one
            // program still lets the others be tried.
            for (const char* prog : {"ZEL0601", "ZEL0611", "ZEL0605", "ZEL0615", "ZEL0616"})
                SetProgRight(QStringLiteral("ADMIN"), QStringLiteral("ZEL"), QLatin1String(prog), gCnn);
            DispElaMsg(elaMsg, QStringLiteral("訂單生產模組啟用"));
            WriteFGLog(QStringLiteral("系統建置"), QStringLiteral("訂單生產模組啟用"));
        }
    } catch (...) {
        ErrorReport(QStringLiteral("fmZELUpdate_cmdStartProd_Click"));
    }
    // Closes the connection after success and failure alike, with the same guard against an empty
    // gCnn as in the menu step.
    runStep(OnError::Ignore, QString(), [] {
        if (gCnn)
            gCnn->Close();
    });
}

} // namespace zel
