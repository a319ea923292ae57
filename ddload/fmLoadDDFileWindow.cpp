// The loader window's construction, opening and set-up, its settings and option boxes, the
// checks of its text boxes and its window events.
#include "ddload/DDFileText.h"
#include "ddload/fmLoadDDFile.h"

#include "dialogs/FormInstance.h"
#include "dialogs/frmFgDate.h"
#include "foundation/basADODB.h"
#include "foundation/basADOFG.h"
#include "foundation/basBase.h"
#include "foundation/basComDlg.h"
#include "foundation/basVS.h"
#include "hqdata/bmCalcZELData.h"
#include "hqdata/bmZELIO.h"
#include "platform/FlexGrid.h"
#include "platform/StatusPanel.h"
#include "platform/SystemServices.h"
#include "platform/UserSettings.h"
#include "platform/WinPath.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zel {

namespace {

// Builds the tabbed loader dialog in code, fills it from parameters, per-user settings and the
// store table, and runs it modally. The constructor creates the widgets, places them on seven
// pages and connects the signals; ShowForm then runs Form_Load and InitForm, lists the files and
// enters the event loop until cmdExit_Click or reject ends it. Because the signals are connected
// before InitForm sets the boxes, a value loaded there can pass through the same click handlers
// that save a user's choice. Text boxes are checked in eventFilter when they lose the focus, and
// elaMsg takes the messages. While m_running is set, closing is refused.
constexpr int kTwipsPerPixel = 15;

QString prog() { return programName(); }

// Returns the same pointer with its own type, so a widget can be created, named and assigned in
// one expression. The name is more than a label: the date box handlers put it into their error
// reports.
template <typename W> W* named(W* w, const QString& name)
{
    w->setObjectName(name);
    return w;
}

// A value of xxPARAM when the row exists and holds a value, else the per-user setting.
QString paramOrSetting(const QString& param, const QString& app, const QString& section, const QString& key,
                       const QString& fallback = QString())
{
    QString v;
    if (getParamValue(param, v) && !v.isEmpty())
        return v;
    return settings::GetSetting(app, section, key, fallback);
}

// The number at the start of a text, as the platform's Val() reads it (0 when there is none).
double leadingValue(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype n = 0;
    // A sign counts at the first position only, so "-5" gives -5 and "30abc" stops after two
    // characters and gives 30. With no number in front, n stays 0 and the conversion of the empty
    // text yields 0.
    while (n < t.size() && (t[n].isDigit() || t[n] == QLatin1Char('.') ||
                            (n == 0 && (t[n] == QLatin1Char('-') || t[n] == QLatin1Char('+')))))
        ++n;
    return t.left(n).toDouble();
}

} // namespace

// ---- the window -----------------------------------------------------------------------------

fmLoadDDFile::fmLoadDDFile(QWidget* parent)
    : FormChrome({QStringLiteral("fmLoadDDFile"), QStringLiteral("分店交易資料轉入")}, parent)
{
    setObjectName(QStringLiteral("fmLoadDDFile"));
    setWindowTitle(QStringLiteral("fmLoadDDFile"));
    setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint & ~Qt::WindowContextHelpButtonHint);
    // The sizes are in twips, and the integer division gives a window of 904 by 540 pixels.
    setFixedSize(13560 / kTwipsPerPixel, 8100 / kTwipsPerPixel);

    // These helpers create each widget as a child of the window, which therefore owns it from the
    // start. Adding it to a page's layout later moves it to that page as its new parent.
    auto grid = [this](const char* name) { return named(new FlexGrid(this), QString::fromLatin1(name)); };
    auto box = [this](const char* name) { return named(new QLineEdit(this), QString::fromLatin1(name)); };
    auto check = [this](const QString& text, const char* name) {
        return named(new QCheckBox(text, this), QString::fromLatin1(name));
    };
    auto button = [this](const QString& text, const char* name) {
        return named(new QPushButton(text, this), QString::fromLatin1(name));
    };
    auto label = [this](const QString& text, const char* name = nullptr) {
        auto* l = new QLabel(text, this);
        if (name)
            l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    // The row is returned without a parent. The caller has to pass it to addLayout, which takes
    // ownership and gives the widgets in it to the page.
    auto row = [](std::initializer_list<QWidget*> widgets, bool stretch = true) {
        auto* h = new QHBoxLayout;
        for (QWidget* w : widgets)
            h->addWidget(w);
        if (stretch)
            h->addStretch(1);
        return h;
    };

    // Between the header strip and the status bar of the frame.
    QVBoxLayout* layout = bodyLayout();

    tabPage = named(new QTabWidget(this), QStringLiteral("tabPage"));
    layout->addWidget(tabPage, 1);
    // The object name uses the tab count before the page is added, so the first is page(0) and the
    // names match the tab indexes. The order of the page() calls fixes those indexes: InitForm
    // opens page 4 and tabPage_Switch tests for 3 and 4, so a page inserted earlier means changing
    // those numbers too.
    auto page = [this](const QString& caption) {
        auto* w = new QWidget;
        w->setObjectName(QStringLiteral("page(%1)").arg(tabPage->count()));
        tabPage->addTab(w, caption);
        return w;
    };

    // Page 0: the daily files.
    txtDir = box("txtDir");
    cmdSelectFile = button(QStringLiteral("..."), "cmdSelectFile");
    fgList = grid("fgList");
    fgList->setCols(2);
    fgList->setRows(1);
    fgList->setFixedRows(1);
    fgList->setFixedCols(0);
    fgList->setTextMatrix(0, 0, QStringLiteral("  資料檔名"));
    fgList->setTextMatrix(0, 1, QStringLiteral("作業狀態"));
    cmdLoadDDfiles = button(QStringLiteral("&E 執行轉檔"), "cmdLoadDDfiles");
    cmdLoadSelectFile = button(QStringLiteral("載入選取檔案"), "cmdLoadSelectFile");
    cmdExportCust = button(QStringLiteral("客戶檔轉出"), "cmdExportCust");
    chkDeductPoint = check(QStringLiteral("轉入總部時計算扣抵點數"), "chkDeductPoint");
    chkExportCustData = check(QStringLiteral("交易資料轉入後，將客戶檔轉出"), "chkExportCustData");
    chkExportTKData = check(QStringLiteral("轉出票券異動資料"), "chkExportTKData");
    chkAutoGenSendData = check(QStringLiteral("轉入訂貨檔後，不要自動產生配送資料"), "chkAutoGenSendData");
    {
        auto* p = page(QStringLiteral("轉入交易資料"));
        auto* v = new QVBoxLayout(p);
        auto* dirRow = new QHBoxLayout;
        dirRow->addWidget(label(QStringLiteral("交易資料DD檔目錄")));
        dirRow->addWidget(txtDir, 1);
        dirRow->addWidget(cmdSelectFile);
        v->addLayout(dirRow);
        auto* body = new QHBoxLayout;
        body->addWidget(fgList, 1);
        auto* side = new QVBoxLayout;
        // A braced list in a range loop needs a single element type, hence the casts of buttons
        // and check boxes to QWidget*.
        for (QWidget* w : {static_cast<QWidget*>(cmdLoadDDfiles), static_cast<QWidget*>(cmdLoadSelectFile),
                           static_cast<QWidget*>(cmdExportCust), static_cast<QWidget*>(chkDeductPoint),
                           static_cast<QWidget*>(chkExportCustData), static_cast<QWidget*>(chkExportTKData),
                           static_cast<QWidget*>(chkAutoGenSendData)})
            side->addWidget(w);
        side->addStretch(1);
        body->addLayout(side);
        v->addLayout(body, 1);
    }

    // Page 1: customer points.
    txtCustFile = box("txtCustFile");
    cmdSelectDir = button(QStringLiteral("..."), "cmdSelectDir");
    fgCust = grid("fgCust");
    txtChangeRate = box("txtChangeRate");
    txtChangeRate->setMaximumWidth(80);
    optFrmPoint[0] = named(new QRadioButton(QStringLiteral("根據帳單總金額"), this), QStringLiteral("optFrmPoint(0)"));
    optFrmPoint[1] = named(new QRadioButton(QStringLiteral("根據單筆帳單"), this), QStringLiteral("optFrmPoint(1)"));
    // Radio buttons exclude each other through their common parent. The layout below moves this
    // pair to page 1, so the sort pair on page 4 forms a group of its own. Nothing is connected
    // yet, so this first choice is not saved as a setting.
    optFrmPoint[0]->setChecked(true);
    chkExportPoint = check(QStringLiteral("寫入客戶檔並轉出"), "chkExportPoint");
    chkExportPoint->setChecked(true);
    cmdCalPoint = button(QStringLiteral("計算客戶點數"), "cmdCalPoint");
    cmdExecPoint = button(QStringLiteral("點數寫入客戶檔並轉出"), "cmdExecPoint");
    // Matches the checked chkExportPoint above. The handler that keeps the two opposite,
    // chkExportPoint_Click, is connected further down and does not run for this first state.
    cmdExecPoint->setVisible(false);
    {
        auto* p = page(QStringLiteral("客戶點數結轉"));
        auto* v = new QVBoxLayout(p);
        auto* dirRow = new QHBoxLayout;
        dirRow->addWidget(label(QStringLiteral("客戶資料檔轉出目錄")));
        dirRow->addWidget(txtCustFile, 1);
        dirRow->addWidget(cmdSelectDir);
        v->addLayout(dirRow);
        v->addLayout(row({label(QStringLiteral("消費點數兌換率")), txtChangeRate, label(QStringLiteral("：1")),
                          optFrmPoint[0], optFrmPoint[1], chkExportPoint, cmdCalPoint, cmdExecPoint}));
        v->addWidget(fgCust, 1);
    }

    // Page 2: clearing by date, with the month calendar.
    txtProcDate = box("txtProcDate");
    // The two store lists have the same content but sit on different pages: index 0 goes into
    // fraStore on the log page, index 1 onto the clearing page. The index is also what
    // fgStore_Click receives.
    fgStore[0] = grid("fgStore(0)");
    fgStore[1] = grid("fgStore(1)");
    chkClearDataByZEL = check(QStringLiteral("連帶清除總部分析系統的資料"), "chkClearDataByZEL");
    chkClearStoreInv = check(QStringLiteral("清除分店資料庫發票資料"), "chkClearStoreInv");
    cmdEXEC = button(QStringLiteral("清除指定日期之前的交易資料"), "cmdEXEC");
    fgCal = grid("fgCal");
    // The month fills the grid; a sixth week row below a five-week month stays out of view.
    fgCal->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fgCal->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Label1 = label(QString(), "Label1");
    Label1->setAlignment(Qt::AlignCenter);
    imgPrev = named(new QToolButton(this), QStringLiteral("imgPrev"));
    imgPrev->setArrowType(Qt::LeftArrow);
    imgNext = named(new QToolButton(this), QStringLiteral("imgNext"));
    imgNext->setArrowType(Qt::RightArrow);
    {
        auto* p = page(QStringLiteral("檔案清除"));
        auto* h = new QHBoxLayout(p);
        auto* storeBox = new QGroupBox(QStringLiteral("指定分店"), p);
        auto* sv = new QVBoxLayout(storeBox);
        sv->addWidget(fgStore[1]);
        h->addWidget(storeBox, 1);
        auto* cal = new QVBoxLayout;
        cal->addLayout(row({imgPrev, Label1, imgNext}, false));
        cal->addWidget(fgCal, 1);
        cal->addLayout(row({label(QStringLiteral("選定日期")), txtProcDate}));
        cal->addWidget(chkClearDataByZEL);
        cal->addWidget(chkClearStoreInv);
        cal->addWidget(cmdEXEC);
        h->addLayout(cal, 2);
    }

    // Page 3: the load log.
    fgLog = grid("fgLog");
    Check1 = check(QStringLiteral("依店別檢視"), "Check1");
    fraStore = named(new QGroupBox(QStringLiteral("指定分店"), this), QStringLiteral("fraStore"));
    txtBackupDir = box("txtBackupDir");
    cmdSelectBackupDir = button(QStringLiteral("..."), "cmdSelectBackupDir");
    cmdExportTXT = button(QStringLiteral("轉出文字檔"), "cmdExportTXT");
    {
        auto* p = page(QStringLiteral("作業記錄"));
        auto* v = new QVBoxLayout(p);
        auto* body = new QHBoxLayout;
        auto* fv = new QVBoxLayout(fraStore);
        fv->addWidget(fgStore[0]);
        fraStore->setVisible(false);
        body->addWidget(fraStore);
        body->addWidget(fgLog, 1);
        v->addLayout(body, 1);
        auto* bottom = new QHBoxLayout;
        bottom->addWidget(Check1);
        bottom->addWidget(label(QStringLiteral("自動備份目錄")));
        bottom->addWidget(txtBackupDir, 1);
        bottom->addWidget(cmdSelectBackupDir);
        bottom->addWidget(cmdExportTXT);
        v->addLayout(bottom);
    }

    // Page 4: the load check.
    txtTxnDateB = box("txtTxnDateB");
    txtTxnDateE = box("txtTxnDateE");
    for (QLineEdit* e : {txtTxnDateB, txtTxnDateE})
        e->setMaximumWidth(110);
    cmdQuery = button(QStringLiteral("查詢"), "cmdQuery");
    fgDDLog = grid("fgDDLog");
    elaStoreLog = named(new StatusPanel(this), QStringLiteral("elaStoreLog"));
    // Label and grid are created as children of the panel, so hiding or showing elaStoreLog hides
    // or shows them with it.
    lblTxnDate = named(new QLabel(elaStoreLog), QStringLiteral("lblTxnDate"));
    fgStoreLog = named(new FlexGrid(elaStoreLog), QStringLiteral("fgStoreLog"));
    cmdPrint = button(QStringLiteral("列印未轉入明細表"), "cmdPrint");
    optSortByDate = named(new QRadioButton(QStringLiteral("依日期排序"), this), QStringLiteral("optSortByDate"));
    optSortByStore = named(new QRadioButton(QStringLiteral("依店別排序"), this), QStringLiteral("optSortByStore"));
    optSortByDate->setChecked(true);
    fgTemp = grid("fgTemp");
    // This grid goes into no layout and stays a direct child of the window, as do fgVCard and
    // fgMatOrder. Without the explicit hiding it would be drawn over the window's top left corner.
    fgTemp->setVisible(false);
    {
        auto* p = page(QStringLiteral("交易資料轉入檢查"));
        auto* v = new QVBoxLayout(p);
        v->addLayout(row({label(QStringLiteral("選擇日期區間")), txtTxnDateB, label(QStringLiteral("~至~")),
                          txtTxnDateE, cmdQuery, cmdPrint, optSortByDate, optSortByStore}));
        auto* body = new QHBoxLayout;
        body->addWidget(fgDDLog, 1);
        auto* sv = new QVBoxLayout(elaStoreLog);
        auto* title = new QLabel(QStringLiteral("分店交易資料轉入狀況"), elaStoreLog);
        sv->addWidget(title);
        sv->addWidget(lblTxnDate);
        sv->addWidget(fgStoreLog, 1);
        elaStoreLog->setVisible(false);
        body->addWidget(elaStoreLog, 1);
        v->addLayout(body, 1);
    }

    // Page 5: tickets.
    txtDateB = box("txtDateB");
    txtDateE = box("txtDateE");
    for (QLineEdit* e : {txtDateB, txtDateE})
        e->setMaximumWidth(110);
    fgTKLog = grid("fgTKLog");
    cmdExportTK_C = button(QStringLiteral("票券發行檔轉出"), "cmdExportTK_C");
    cmdExportTK_I = button(QStringLiteral("轉出異動資料"), "cmdExportTK_I");
    {
        auto* p = page(QStringLiteral("票券資料"));
        auto* v = new QVBoxLayout(p);
        v->addLayout(row({cmdExportTK_C}));
        v->addLayout(row({label(QStringLiteral("異動日期")), txtDateB, label(QStringLiteral("~")), txtDateE,
                          cmdExportTK_I}));
        v->addWidget(fgTKLog, 1);
    }

    // Page 6: e-voucher reconciliation.
    txtLogDateB = box("txtLogDateB");
    txtLogDateE = box("txtLogDateE");
    for (QLineEdit* e : {txtLogDateB, txtLogDateE}) {
        e->setText(QStringLiteral("89/12/12"));
        e->setMaximumWidth(110);
    }
    cmdPrintEV = button(QStringLiteral("電子票券對帳表"), "cmdPrintEV");
    fgVCard = grid("fgVCard");
    fgVCard->setVisible(false);
    {
        auto* p = page(QStringLiteral("VCardLog"));
        auto* v = new QVBoxLayout(p);
        v->addLayout(row({label(QStringLiteral("交易日期")), txtLogDateB, label(QStringLiteral("~")), txtLogDateE,
                          cmdPrintEV}));
        v->addStretch(1);
    }

    fgMatOrder = grid("fgMatOrder");
    fgMatOrder->setFixedRows(0);
    fgMatOrder->setFixedCols(0);
    fgMatOrder->setRows(0);
    fgMatOrder->setVisible(false);

    pupFGMenu = named(new QMenu(this), QStringLiteral("pupFGMenu"));
    mnuFGReset = pupFGMenu->addAction(QStringLiteral("重設瀏覽視窗"));
    mnuFGReset->setObjectName(QStringLiteral("mnuFGReset"));
    // With this policy Qt sends customContextMenuRequested instead of handling the right click
    // itself. For a scrolling view the position is relative to the viewport, so it is the viewport
    // that maps it to the screen. popup() returns at once, and the choice arrives through the
    // action's triggered signal.
    fgList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(fgList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pupFGMenu->popup(fgList->viewport()->mapToGlobal(at)); });
    Timer1 = named(new QTimer(this), QStringLiteral("Timer1"));
    // An interval of 0 makes a running timer fire each time the event loop has nothing else to do.
    // It is not started here, and ShowForm stops it before the window opens.
    Timer1->setInterval(0);

    // Events.
    connect(cmdSelectFile, &QPushButton::clicked, this, &fmLoadDDFile::cmdSelectFile_Click);
    connect(fgList, &FlexGrid::DblClick, this, &fmLoadDDFile::fgList_DblClick);
    connect(cmdLoadDDfiles, &QPushButton::clicked, this, &fmLoadDDFile::cmdLoadDDfiles_Click);
    connect(cmdLoadSelectFile, &QPushButton::clicked, this, &fmLoadDDFile::cmdLoadSelectFile_Click);
    connect(cmdEXEC, &QPushButton::clicked, this, &fmLoadDDFile::cmdEXEC_Click);
    connect(cmdCalPoint, &QPushButton::clicked, this, &fmLoadDDFile::cmdCalPoint_Click);
    connect(cmdExecPoint, &QPushButton::clicked, this, &fmLoadDDFile::cmdExecPoint_Click);
    connect(cmdExportCust, &QPushButton::clicked, this, &fmLoadDDFile::cmdExportCust_Click);
    connect(cmdExportTK_C, &QPushButton::clicked, this, &fmLoadDDFile::cmdExportTK_C_Click);
    connect(cmdExportTK_I, &QPushButton::clicked, this, &fmLoadDDFile::cmdExportTK_I_Click);
    connect(cmdExportTXT, &QPushButton::clicked, this, &fmLoadDDFile::cmdExportTXT_Click);
    connect(cmdQuery, &QPushButton::clicked, this, &fmLoadDDFile::cmdQuery_Click);
    connect(cmdPrint, &QPushButton::clicked, this, &fmLoadDDFile::cmdPrint_Click);
    connect(cmdPrintEV, &QPushButton::clicked, this, &fmLoadDDFile::cmdPrintEV_Click);
    connect(cmdExit, &QPushButton::clicked, this, &fmLoadDDFile::cmdExit_Click);
    connect(cmdSelectDir, &QPushButton::clicked, this, &fmLoadDDFile::cmdSelectDir_Click);
    connect(cmdSelectBackupDir, &QPushButton::clicked, this, &fmLoadDDFile::cmdSelectBackupDir_Click);
    connect(fgDDLog, &FlexGrid::AfterRowColChange, this, &fmLoadDDFile::fgDDLog_AfterRowColChange);
    connect(fgStore[0], &FlexGrid::Click, this, [this] { fgStore_Click(0); });
    connect(fgStore[1], &FlexGrid::Click, this, [this] { fgStore_Click(1); });
    connect(fgCal, &FlexGrid::Click, this, &fmLoadDDFile::fgCal_Click);
    connect(imgNext, &QToolButton::clicked, this, &fmLoadDDFile::imgNext_Click);
    connect(imgPrev, &QToolButton::clicked, this, &fmLoadDDFile::imgPrev_Click);
    // A click on the message panel empties it.
    connect(elaMsg, &StatusPanel::Click, this, [this] { elaMsg->setCaption(QString()); });
    connect(mnuFGReset, &QAction::triggered, this, &fmLoadDDFile::mnuFGReset_Click);
    connect(Timer1, &QTimer::timeout, this, &fmLoadDDFile::Timer1_Timer);
    // currentChanged reports the new page alone, so m_lastTab remembers the one being left. It is
    // updated before tabPage_Switch runs, so a further page change from inside that call would
    // still see the right old page.
    connect(tabPage, &QTabWidget::currentChanged, this, [this](int newTab) {
        const int old = m_lastTab;
        m_lastTab = newTab;
        tabPage_Switch(old, newTab);
    });
    // The pages were added before the signal was connected, so the starting page has to be
    // recorded by hand.
    m_lastTab = tabPage->currentIndex();
    // A box changed in code runs its click handler as a click by the user does.
    connect(Check1, &QCheckBox::toggled, this, &fmLoadDDFile::Check1_Click);
    // toggled comes only when the state really changes. InitForm setting a box to the state it
    // already has runs no handler, while a changed state is written to the user's settings at
    // once, even when it came from a parameter row.
    connect(chkAutoGenSendData, &QCheckBox::toggled, this, &fmLoadDDFile::chkAutoGenSendData_Click);
    connect(chkDeductPoint, &QCheckBox::toggled, this, &fmLoadDDFile::chkDeductPoint_Click);
    connect(chkExportCustData, &QCheckBox::toggled, this, &fmLoadDDFile::chkExportCustData_Click);
    connect(chkExportPoint, &QCheckBox::toggled, this, &fmLoadDDFile::chkExportPoint_Click);
    connect(chkExportTKData, &QCheckBox::toggled, this, &fmLoadDDFile::chkExportTKData_Click);
    for (int i = 0; i < 2; ++i)
        connect(optFrmPoint[i], &QRadioButton::toggled, this, [this, i](bool on) {
            // When the choice moves, both buttons emit toggled, one with false and one with true.
            // Reacting to true alone saves the index once, and saves the right one.
            if (on)
                optFrmPoint_Click(i);
        });
    // eventFilter sees a box only if it is in this list. A new date box also has to be added to
    // the dateBox test there. txtProcDate is left out of that test, so it gets the text selection
    // and the key navigation but no date check.
    for (QLineEdit* e : {txtDir, txtCustFile, txtChangeRate, txtDateB, txtDateE, txtLogDateB, txtLogDateE,
                         txtTxnDateB, txtTxnDateE, txtBackupDir, txtProcDate})
        e->installEventFilter(this);
    fgCal->installEventFilter(this);
}

fmLoadDDFile::~fmLoadDDFile() = default;

fmLoadDDFile& fmLoadDDFile::instance() { return FormInstance<fmLoadDDFile>::get(); }

bool fmLoadDDFile::isLoaded() { return FormInstance<fmLoadDDFile>::isLoaded(); }

void fmLoadDDFile::status(const QString& text) { DispElaMsg(elaMsg, text); }

// ---- opening --------------------------------------------------------------------------------

void fmLoadDDFile::ShowForm()
{
    // The window may be destroyed while exec() runs. This guard lives on the stack and turns null
    // in that case, so the code after the loop can tell whether members may still be touched.
    QPointer<fmLoadDDFile> self(this);
    try {
        // m_loaded keeps the set-up to one run for each opening. It is reset after exec(), so
        // opening the same object again reads the settings afresh.
        if (!m_loaded)
            Form_Load();
        Timer1->stop();
        QString cycle = ReadINI(gIniFile, QStringLiteral("PARAM"), QStringLiteral("CycleTime"));
        // Accepts a five-character text with a colon in third place and a number of at most 59 at
        // the end. "12:30" is kept, while "12:75" fails on 75 and "5:00" on its length of four,
        // and both become "05:00". A missing entry ends there too, provided it is read as an empty
        // text. The size test comes first so that cycle[2] exists when it is read.
        if (!(cycle.size() == 5 && cycle[2] == QLatin1Char(':') && leadingValue(cycle.right(2)) <= 59))
            cycle = QStringLiteral("05:00");
        CycleTime = cycle;
        // Has to follow Form_Load, because InitForm puts the saved folder into txtDir.
        ListDirDDfiles(txtDir->text(), fgList);
        status(QStringLiteral("自動轉檔時間(CycleTime): ") + CycleTime);
        if (gZELMode)
            lblStatus->setText(QStringLiteral("ZEL"));
        // Blocks here with an event loop of its own until done() is called, so the lines below are
        // the clean-up after closing. They also run after an error, since the catch block falls
        // through to them.
        exec();
    } catch (...) {
        ErrorReport(QStringLiteral("fmLoadDDFile_ShowForm"));
    }
    if (!self)
        return;
    m_loaded = false;
    // Unloads only when the registered instance is this object; a window created in another way is
    // left to its owner. The order of the conditions means get() is called only while an instance
    // is loaded. This is the last statement, so no member is used after the unload.
    if (FormInstance<fmLoadDDFile>::isLoaded() && &FormInstance<fmLoadDDFile>::get() == this)
        FormInstance<fmLoadDDFile>::unload();
}

// Sets m_loaded before any step that can fail or process events, so a nested ShowForm does not
// load a second time. An error is reported and swallowed, and ShowForm still opens the window.
void fmLoadDDFile::Form_Load()
{
    try {
        m_loaded = true;
        LoadChrome();
        const QStringList v = versionParts();
        // Needs at least two version parts and joins them without a separator: parts 3 and 12
        // would read V312版.
        elaMsg->setCaption(QStringLiteral("V") + v[0] + v[1] + QStringLiteral("版"));
        // Lets the version caption be painted before InitForm starts its database work.
        sys().processEvents();
        InitForm();
    } catch (...) {
        ErrorReport(QStringLiteral("Form_Load"));
    }
}

// Gives the file list and the ticket log their headings, widths and list selection. Only row 0 is
// written, and a row is added only when the grid has none, so rows that are already there are not
// removed by the titling. The column count follows from the number of titles.
void fmLoadDDFile::setupGrids()
{
    const auto setTitles = [](FlexGrid* g, const QStringList& titles) {
        g->setFixedRows(1);
        g->setFixedCols(0);
        g->setCols(int(titles.size()));
        if (g->Rows() < 1)
            g->setRows(1);
        for (int c = 0; c < titles.size(); ++c)
            g->setTextMatrix(0, c, titles[c]);
    };
    for (FlexGrid* g : {fgList, fgTKLog}) {
        setTitles(g, g == fgList ? QStringList{QStringLiteral("  資料檔名"), QStringLiteral("作業狀態")}
                                 : QStringList{QStringLiteral("異動日期"), QStringLiteral("作業狀態")});
        g->setColWidth(0, 3000);
        g->setColWidth(1, 1500);
        g->setColAlignment(0, FlexGrid::Alignment::AlignLeft);
        g->setColAlignment(1, FlexGrid::Alignment::AlignCenter);
        g->setGridSelectionMode(FlexGrid::SelectionListBox);
    }
}

// Runs from Form_Load and again from the reset menu item, so each part sets its starting state
// instead of relying on a fresh window. One try block covers the whole set-up: an error skips the
// steps after it, but the window is still positioned at the end.
void fmLoadDDFile::InitForm()
{
    const QString p = prog();
    try {
        ClearForm(this);
        SetEditMode(this);
        AddField_OrderSum_TypeNo();
        // A headquarters database made before the loader's own tables gets them here.
        if (gCnn && gCnn->isOpen() && gCnn->transactionDepth() == 0)
            upgradeLoaderSchema(*gCnn, true, QStringLiteral("fmLoadDDFile_InitForm"));
        {
            QString rate;
            // Follows the same order as paramOrSetting: a non-empty parameter wins, else the
            // user's setting is shown. Setting the text here does not run txtChangeRate_Validate,
            // which waits for the box to lose the focus.
            txtChangeRate->setText(getParamValue(QStringLiteral("PointChnageRate"), rate) && !rate.isEmpty()
                                       ? rate
                                       : settings::GetSetting(QStringLiteral("VK35"), p, QStringLiteral("txtChangeRate")));
        }
        // This box is on unless the stored value is N, so with nothing stored the empty text also
        // turns it on. The boxes for ticket data and sending data work the other way round and
        // need a Y. The section is the fixed name fmLoadDDFile here and in chkExportPoint_Click,
        // and the two have to stay the same.
        chkExportPoint->setChecked(paramOrSetting(QStringLiteral("ExportPoint"), QStringLiteral("ZEL"),
                                                  QStringLiteral("fmLoadDDFile"), QStringLiteral("chkExportPoint"))
                                       .toUpper() != QLatin1String("N"));
        chkExportTKData->setChecked(paramOrSetting(QStringLiteral("ExportTKData"), QStringLiteral("ZEL"), p,
                                                   QStringLiteral("chkExportTKData"), QStringLiteral("N"))
                                        .toUpper() == QLatin1String("Y"));
        chkAutoGenSendData->setChecked(paramOrSetting(QStringLiteral("NotAutoGenSendData "), QStringLiteral("ZEL"),
                                                      p, QStringLiteral("chkAutoGenSendData"), QStringLiteral("N"))
                                           .toUpper() == QLatin1String("Y"));
        gCalcDeductPoint = paramOrSetting(QStringLiteral("CalcDeductPoint"), QStringLiteral("VK35"), p,
                                          QStringLiteral("chkDeductPoint"));
        // The global keeps the text as it was read, and only this comparison ignores case. An
        // empty value leaves the box off.
        chkDeductPoint->setChecked(gCalcDeductPoint.toUpper() == QLatin1String("Y"));
        txtBackupDir->setText(settings::GetSetting(QStringLiteral("ZEL"), p, QStringLiteral("BackupDir")));
        gFreeAmt2 = settings::GetSetting(QStringLiteral("VA3"), QStringLiteral("VK0301"), QStringLiteral("chkFreeAmt2"));
        gPayType3NI =
            settings::GetSetting(QStringLiteral("VA3"), QStringLiteral("VK0301"), QStringLiteral("chkPayType3NI"));
        // This setting is stored as 1 or 0, not as Y or N, and is therefore compared as a number.
        // An empty text counts as 0 and leaves the box off.
        chkExportCustData->setChecked(
            int(leadingValue(settings::GetSetting(QStringLiteral("VK35"), p, QStringLiteral("chkExportCustData")))) ==
            1);

        // Point basis: 0 unless the parameter says CHECK or the setting holds 1.
        {
            int index = 0;
            QString basis;
            // A non-empty parameter decides alone: CHECK in any case gives 1, another text gives
            // 0, and the user's setting is then not read.
            if (getParamValue(QStringLiteral("CalcPointType"), basis) && !basis.isEmpty())
                index = basis.toUpper() == QLatin1String("CHECK") ? 1 : 0;
            else
                index = int(leadingValue(settings::GetSetting(QStringLiteral("VK35"), p, QStringLiteral("optFrmPoint"))));
            // index is settled before a button is touched, because turning on button 0 can itself
            // write 0 to the setting. With index 1 the second button follows and writes 1, so the
            // stored value ends up equal to the choice shown.
            optFrmPoint[0]->setChecked(true);
            if (index == 1)
                optFrmPoint[1]->setChecked(true);
        }

        for (FlexGrid* g : fgStore) {
            g->setFixedRows(1);
            g->setFixedCols(0);
            // Goes back to the heading row before loading, so a run from the reset menu starts
            // without the earlier stores.
            g->setRows(1);
            g->setCols(2);
            LoadFG(g, QStringLiteral("Select StoreID , CompNo from Store") + QStringLiteral(" where zoneno <> 'XXX' ") +
                          QStringLiteral(" order by zoneno , listno , storeid"));
            // The headings are written after LoadFG, so they replace whatever the load leaves in
            // row 0.
            g->setTextMatrix(0, 0, QStringLiteral("分店"));
            g->setTextMatrix(0, 1, QStringLiteral("資料庫代碼"));
            // The column is hidden but stays filled, which keeps each store's CompNo in the same
            // row as its StoreID.
            g->setColHidden(1, true);
            g->setGridSelectionMode(FlexGrid::SelectionByRow);
        }
        // The clearing page works on every store the user selects: its list takes several.
        fgStore[1]->setGridSelectionMode(FlexGrid::SelectionListBox);

        const QDate today = QDate::currentDate();
        // The clearing date starts as the first day of the current month: opened on the 17th, the
        // box shows the 1st. The calendar below is opened on the same month.
        txtProcDate->setText(today.toString(QStringLiteral("yyyy/MM")) + QStringLiteral("/01"));
        DoCalendar(QDate(today.year(), today.month(), 1));

        setupGrids();
        txtDateB->setText(DBDateDisp(today));
        txtDateE->setText(DBDateDisp(today));
        fgCust->setFixedRows(1);
        fgCust->setFixedCols(0);
        fgCust->setRows(1);
        // The bars separate the headings, so this string also sets the number of columns to six.
        // Hiding column 0 has to come after it.
        fgCust->setFormatString(QStringLiteral("RNo|客戶編號|客戶名稱|結算日|點數|累計消費"));
        fgCust->setColHidden(0, true);

        txtCustFile->setText(settings::GetSetting(QStringLiteral("ZEL"), p, QStringLiteral("UpdateDir")));
        txtDir->setText(settings::GetSetting(QStringLiteral("ZEL"), p, QStringLiteral("StoreDD")));

        fgDDLog->setFixedRows(1);
        fgDDLog->setFixedCols(0);
        fgDDLog->setRows(1);
        // The ^ in front of a heading centres its column. The four headings make columns 0 to 3,
        // which the loop and AutoSize below rely on; column 0 is hidden but remains part of the
        // numbering.
        fgDDLog->setFormatString(QStringLiteral("^Date|^日期|^分店數|^已轉入分店數"));
        for (int c = 0; c < 4; ++c)
            fgDDLog->setFixedAlignment(c, FlexGrid::Alignment::AlignCenter);
        fgDDLog->setColHidden(0, true);
        fgDDLog->setGridSelectionMode(FlexGrid::SelectionByRow);
        fgDDLog->AutoSize(0, 3);
        // The range ends yesterday and starts seven days back, which makes seven days with both
        // ends counted: on the 15th it runs from the 8th to the 14th. Both boxes are filled before
        // cmdQuery_Click is called.
        txtTxnDateE->setText(today.addDays(-1).toString(QStringLiteral("yyyy/MM/dd")));
        txtTxnDateB->setText(today.addDays(-7).toString(QStringLiteral("yyyy/MM/dd")));
        cmdQuery_Click();

        fgStoreLog->setFixedRows(1);
        fgStoreLog->setFixedCols(0);
        fgStoreLog->setRows(1);
        fgStoreLog->setCols(3);
        // The two empty text columns in the query reserve the places for status and remark, so the
        // result has three columns like the titles below. Stores marked NOD and those of zone XXX
        // are left out.
        LoadFG(fgStoreLog, QStringLiteral("Select StoreID , '' , '' from store ") + QStringLiteral(" Where Remark <> 'NOD' ") +
                               QStringLiteral("   and zoneno <> 'XXX' ") +
                               QStringLiteral(" Order by zoneno , listno , rno "));
        const QStringList storeTitles = {QStringLiteral("分店"), QStringLiteral("狀態"), QStringLiteral("備註")};
        for (int c = 0; c < 3; ++c) {
            fgStoreLog->setTextMatrix(0, c, storeTitles[c]);
            fgStoreLog->setFixedAlignment(c, FlexGrid::Alignment::AlignCenter);
        }
        fgStoreLog->setColAlignment(0, FlexGrid::Alignment::AlignLeft);
        fgStoreLog->setColAlignment(1, FlexGrid::Alignment::AlignCenter);
        fgStoreLog->setColAlignment(2, FlexGrid::Alignment::AlignLeft);
        fgStoreLog->AutoSize(0, 2);
        elaStoreLog->setVisible(false);

        // The load runs start from page 0, so it stays available while page 4 opens.
        tabPage->setCurrentIndex(4);

        // Both customer export controls appear only in ZEL mode. Hiding the box does not change
        // its state, which stays as loaded above.
        cmdExportCust->setVisible(gZELMode);
        chkExportCustData->setVisible(gZELMode);

        QString custType;
        // A missing parameter row gives an empty CustType, not the value of an earlier run.
        CustType = getParamValue(QStringLiteral("CustType"), custType) ? custType : QString();

        fgLog->setFixedRows(1);
        fgLog->setFixedCols(0);
        fgLog->setRows(1);
        fgLog->setFormatString(QStringLiteral("<作業別|<分店|<訊息|<備註|<作業日期"));
        for (int c = 0; c < 5; ++c)
            fgLog->setFixedAlignment(c, FlexGrid::Alignment::AlignCenter);
        fgLog->AutoSize(0, 4);
    } catch (...) {
        ErrorReport(QStringLiteral("InitForm"));
    }
    // Stands outside the try block, so the window is placed even when the set-up broke off.
    FormRightBottom(this);
}

// ---- option boxes -----------------------------------------------------------------------------

namespace {
// Writes the same two letters that InitForm compares the stored values with.
QString yesNo(const QCheckBox* box) { return box->isChecked() ? QStringLiteral("Y") : QStringLiteral("N"); }
} // namespace

// Saves the box as Y or N under the application and section that InitForm reads. The saved choice
// counts at the next opening only if no parameter row holds a value, because paramOrSetting asks
// the parameter first. The same holds for the deduction, point export and ticket boxes.
void fmLoadDDFile::chkAutoGenSendData_Click()
{
    try {
        settings::SaveSetting(QStringLiteral("ZEL"), prog(), QStringLiteral("chkAutoGenSendData"), yesNo(chkAutoGenSendData));
    } catch (...) {
        ErrorReport(QStringLiteral("chkAutoGenSendData_Click"));
    }
}

void fmLoadDDFile::chkDeductPoint_Click()
{
    try {
        settings::SaveSetting(QStringLiteral("VK35"), prog(), QStringLiteral("chkDeductPoint"), yesNo(chkDeductPoint));
    } catch (...) {
        ErrorReport(QStringLiteral("chkDeductPoint_Click"));
    }
}

// Writes 1 or 0 because InitForm reads this setting as a number; a Y would be read back as 0. A
// failed save is dropped without a message.
void fmLoadDDFile::chkExportCustData_Click()
{
    runStep(OnError::Ignore, QString(), [&] {
        settings::SaveSetting(QStringLiteral("VK35"), prog(), QStringLiteral("chkExportCustData"),
                              chkExportCustData->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    });
}

void fmLoadDDFile::chkExportPoint_Click()
{
    runStep(OnError::Ignore, QString(), [&] {
        settings::SaveSetting(QStringLiteral("ZEL"), QStringLiteral("fmLoadDDFile"), QStringLiteral("chkExportPoint"),
                              yesNo(chkExportPoint));
    });
    // Stands outside the guarded step, so the button follows the box even when saving fails. It is
    // offered only while the automatic write and export is switched off.
    cmdExecPoint->setVisible(!chkExportPoint->isChecked());
}

void fmLoadDDFile::chkExportTKData_Click()
{
    try {
        settings::SaveSetting(QStringLiteral("ZEL"), prog(), QStringLiteral("chkExportTKData"), yesNo(chkExportTKData));
    } catch (...) {
        ErrorReport(QStringLiteral("chkExportTKData_Click"));
    }
}

// Index is 0 for the total of the bills and 1 for the single bill. The connection calls this only
// for the button that has just been turned on, and InitForm reads the number back with
// leadingValue.
void fmLoadDDFile::optFrmPoint_Click(int Index)
{
    try {
        settings::SaveSetting(QStringLiteral("VK35"), prog(), QStringLiteral("optFrmPoint"), QString::number(Index));
    } catch (...) {
        ErrorReport(QStringLiteral("optFrmPoint_Click"));
    }
}

// ---- folder pickers -------------------------------------------------------------------------

void fmLoadDDFile::cmdSelectFile_Click()
{
    try {
        SelectDir(this, txtDir);
        const QString dir = txtDir->text();
        // The text left in the box decides, since no result of the picker is checked. The files
        // are listed before the folder is saved, so a folder whose listing throws is not
        // remembered.
        if (!dir.isEmpty() && DirExists(dir)) {
            ListDirDDfiles(dir, fgList);
            settings::SaveSetting(QStringLiteral("ZEL"), prog(), QStringLiteral("StoreDD"), dir);
        }
    } catch (...) {
        ErrorReport(QStringLiteral("cmdSelectFile_Click"));
    }
}

// Saves whatever non-empty path the box holds after the picker. A path typed by hand is saved by
// txtCustFile_Validate instead, once the folder is known to exist.
void fmLoadDDFile::cmdSelectDir_Click()
{
    runStep(OnError::Ignore, QString(), [&] {
        SelectDir(this, txtCustFile);
        if (!txtCustFile->text().isEmpty())
            settings::SaveSetting(QStringLiteral("ZEL"), prog(), QStringLiteral("UpdateDir"), txtCustFile->text());
    });
}

void fmLoadDDFile::cmdSelectBackupDir_Click()
{
    try {
        SelectDir(this, txtBackupDir);
        if (!txtBackupDir->text().isEmpty())
            settings::SaveSetting(QStringLiteral("ZEL"), prog(), QStringLiteral("BackupDir"), txtBackupDir->text());
    } catch (...) {
        ErrorReport(QStringLiteral("fmLoadDDFile_cmdSelectBackupDir_Click"));
    }
}

// Opens the file whose name is in column 0 of the current row, joined to the folder in txtDir. The
// range test makes a double click on the heading or in an empty list do nothing.
void fmLoadDDFile::fgList_DblClick()
{
    try {
        const int row = fgList->Row();
        if (row >= fgList->FixedRows() && row < fgList->Rows())
            ShellOpen(AddSep(txtDir->text(), QStringLiteral("\\")) + fgList->TextMatrix(row, 0), 1);
    } catch (...) {
        ErrorReport(QStringLiteral("fgList_DblClick"));
    }
}

// ---- text boxes -------------------------------------------------------------------------------

namespace {

// The failed check of a box: the message, the text selected, the focus kept.
bool refuse(fmLoadDDFile* form, QLineEdit* box, const QString& message)
{
    DispElaMsg(form->elaMsg, message);
    box->selectAll();
    // The checks run from the box's FocusOut event, while the focus is still moving to another
    // widget, so taking it back at once would be overridden. The zero timer waits until that
    // change is finished. The guard and the context object cover a box destroyed in the meantime.
    QPointer<QLineEdit> b(box);
    QTimer::singleShot(0, box, [b] {
        if (b) {
            b->setFocus();
            b->selectAll();
        }
    });
    // The fixed false lets a check refuse and return in one statement.
    return false;
}

} // namespace

// An empty box is accepted but not saved. Other text has to be a number above 0: "0.5" is saved as
// typed, "abc" and "0" are refused. After an unexpected error the box is accepted, so the user is
// not held in it.
bool fmLoadDDFile::txtChangeRate_Validate()
{
    try {
        const QString text = txtChangeRate->text();
        if (text.isEmpty())
            return true;
        bool numeric = false;
        const double value = text.trimmed().toDouble(&numeric);
        if (!numeric)
            return refuse(this, txtChangeRate, QStringLiteral("一定要是數字"));
        if (value <= 0)
            return refuse(this, txtChangeRate, QStringLiteral("不可以小於或等於0"));
        settings::SaveSetting(QStringLiteral("VK35"), prog(), QStringLiteral("txtChangeRate"), text);
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("fmLoadDDFile_txtChangeRate_Validate"));
        return true;
    }
}

bool fmLoadDDFile::txtCustFile_Validate()
{
    try {
        // A typed path keeps its case: file names on this system are case-sensitive.
        const QString text = txtCustFile->text();
        // A blank or read-only box passes without saving, so the folder stored earlier stays in
        // the settings.
        if (text.trimmed().isEmpty() || txtCustFile->isReadOnly())
            return true;
        if (!DirExists(text))
            return refuse(this, txtCustFile, QStringLiteral("指定的目錄不存在"));
        settings::SaveSetting(QStringLiteral("ZEL"), prog(), QStringLiteral("UpdateDir"), text);
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("txtCustFile_Validate"));
        return true;
    }
}

bool fmLoadDDFile::txtDir_Validate()
{
    // Accepted as typed (the path keeps its case); the picker and the full run save it.
    return true;
}

// One check for the six date boxes. An empty result of DBDateSave means the text is no date. The
// form with separators goes back into the box only after that test, so a refused entry stays as
// the user typed it.
bool fmLoadDDFile::dateBox_Validate(QLineEdit* box)
{
    const QString name = box->objectName();
    try {
        const bool logBox = box == txtLogDateB || box == txtLogDateE;
        const QString text = box->text();
        // The two log date boxes pass only when truly empty, so blanks in them go on to the date
        // check; the other boxes accept blanks as empty.
        if (logBox ? text.isEmpty() : text.trimmed().isEmpty())
            return true;
        const QString withSep = dateAddSep(text);
        if (DBDateSave(withSep).isEmpty())
            return refuse(this, box, QStringLiteral("日期格式錯誤"));
        box->setText(withSep);
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("fmLoadDDFile_") + name + QStringLiteral("_Validate"));
        return true;
    }
}

// Fills the box from the date picker and leaves it unchanged when the picker is cancelled. The two
// boxes of the load check get the date through DBDateDisp, the others take the picker's text as it
// is.
void fmLoadDDFile::dateBox_DblClick(QLineEdit* box)
{
    const QString name = box->objectName();
    try {
        frmFgDate& picker = frmFgDate::instance();
        if (!picker.PickDate())
            return;
        if (box == txtTxnDateB || box == txtTxnDateE)
            box->setText(DBDateDisp(picker.DATEPICKED));
        else
            box->setText(picker.DATEPICKED);
    } catch (...) {
        ErrorReport(QStringLiteral("fmLoadDDFile_") + name + QStringLiteral("_DblClick"));
    }
}

// Returning true swallows an event, while passing it to QDialog lets the box handle it as usual.
// Selection and checks therefore happen in addition to the box's own work, and date picking and
// key navigation replace it.
bool fmLoadDDFile::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == fgCal && event->type() == QEvent::Resize) {
        // The view lays its viewport out after this event: size the cells afterwards.
        QTimer::singleShot(0, this, &fmLoadDDFile::sizeCalendar);
        return false;
    }
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (!box)
        return QDialog::eventFilter(watched, event);
    const bool dateBox = box == txtDateB || box == txtDateE || box == txtLogDateB || box == txtLogDateE ||
                         box == txtTxnDateB || box == txtTxnDateE;
    switch (event->type()) {
    case QEvent::FocusIn: {
        QPointer<QLineEdit> b(box);
        // The box still handles the mouse press that gave it the focus, and that would clear a
        // selection made now. The zero timer selects the text after the press is done.
        QTimer::singleShot(0, box, [b] {
            if (b)
                b->selectAll();
        });
        break;
    }
    case QEvent::FocusOut:
        // The results of the checks are not used here, because leaving the box cannot be stopped
        // at this point. A failed check brings the focus back by itself through refuse.
        if (box == txtChangeRate)
            txtChangeRate_Validate();
        else if (box == txtCustFile)
            txtCustFile_Validate();
        else if (box == txtDir)
            txtDir_Validate();
        else if (dateBox)
            dateBox_Validate(box);
        break;
    case QEvent::MouseButtonDblClick:
        if (dateBox) {
            dateBox_DblClick(box);
            return true;
        }
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The rate box leaves before the navigation tests, so Enter and the arrow keys keep their
        // normal effect there.
        if (box == txtChangeRate)
            break;
        // Enter is swallowed once the focus has moved on; passed through, it would reach the
        // dialog and could press its default button. Moving the focus also triggers the FocusOut
        // check of the box being left.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down) {
            focusNextPrevChild(true);
            return true;
        }
        if (key == Qt::Key_Up) {
            focusNextPrevChild(false);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

// ---- window events --------------------------------------------------------------------------

void fmLoadDDFile::tabPage_Switch(int OldTab, int NewTab)
{
    Q_UNUSED(OldTab);
    try {
        elaMsg->setCaption(QString());
        // The load check and the log are read again each time their page is entered, so they show
        // loads made in the meantime. InitForm's change to page 4 comes through here as well and
        // runs the query once more.
        if (NewTab == 4)
            cmdQuery_Click();
        else if (NewTab == 3)
            GetLog(false);
    } catch (...) {
        ErrorReport(QStringLiteral("tabPage_Switch"));
    }
}

// Deletes the saved grid layout and then builds the form anew. The two steps are guarded
// separately, and QFile::remove merely returns false for a missing file, so the set-up runs
// whether or not there was a layout to delete.
void fmLoadDDFile::mnuFGReset_Click()
{
    try {
        elaMsg->setCaption(QString());
        runStep(OnError::Ignore, QString(), [&] {
            QFile::remove(programDir() + QStringLiteral("/Fg") + programName() + QStringLiteral(".Fmt"));
        });
        runStep(OnError::Ignore, QString(), [&] { InitForm(); });
    } catch (...) {
        ErrorReport(QStringLiteral("mnuFGReset_Click"));
    }
}

// done() ends the exec() loop in ShowForm, which then resets m_loaded and unloads the instance.
// The close button of the frame and Escape are led here too while the Exit button is enabled.
void fmLoadDDFile::cmdExit_Click()
{
    runStep(OnError::Ignore, QString(), [&] {
        elaMsg->setCaption(QString());
        done(QDialog::Rejected);
    });
}

void fmLoadDDFile::closeEvent(QCloseEvent* event)
{
    // During a load run the window stays: the run is still working through its files.
    if (m_running) {
        event->ignore();
        return;
    }
    runStep(OnError::Ignore, QString(), [&] { elaMsg->setCaption(QString()); });
    // With the Exit button enabled the close event is refused and the window ends through
    // cmdExit_Click, so there is one way out. With it disabled, QDialog::closeEvent calls
    // reject(), which then goes to the base class and does not come back here.
    if (cmdExit->isEnabled()) {
        event->ignore();
        cmdExit_Click();
        return;
    }
    QDialog::closeEvent(event);
}

// Escape calls reject() without a close event, so the run guard of closeEvent has to be repeated
// here. cmdExit_Click ends the dialog with done() and not with reject(), which keeps the two from
// calling each other.
void fmLoadDDFile::reject()
{
    if (m_running)
        return;
    elaMsg->setCaption(QString());
    if (cmdExit->isEnabled())
        cmdExit_Click();
    else
        QDialog::reject();
}

// Puts the mouse pointer back, enables the window again and lets waiting events through. The timer
// is not single-shot, so this repeats until it is stopped. Errors are ignored, since a message on
// each tick would block the user.
void fmLoadDDFile::Timer1_Timer()
{
    runStep(OnError::Ignore, QString(), [&] {
        sys().resetPointer();
        setEnabled(true);
        sys().processEvents();
    });
}

} // namespace zel
