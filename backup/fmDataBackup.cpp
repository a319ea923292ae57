// The housekeeping window: its set-up, pickers and file lists, the copy of the stores' daily
// files, the base-data restore, the store databases and the SQL Server backup and restore.
#include "backup/fmDataBackup.h"

#include "ddload/fmLoadDDFile.h"
#include "dialogs/FormInstance.h"
#include "dialogs/frmFgDate.h"
#include "dialogs/frmSure.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "foundation/basComDlg.h"
#include "foundation/basTableText.h"
#include "foundation/basVS.h"
#include "hqdata/bmZELIO.h"
#include "hqdata/fdZEL.h"
#include "platform/Error.h"
#include "platform/FlexGrid.h"
#include "platform/IndexTab.h"
#include "platform/SqlDmo.h"
#include "platform/StatusPanel.h"
#include "platform/SystemServices.h"
#include "platform/UserSettings.h"
#include "platform/ValidationGate.h"
#include "platform/WinPath.h"
#include "stores/bmStoreDB.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCollator>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

namespace zel {

namespace {

// Runs the housekeeping dialog, a single FormInstance window: the constructor builds four tab
// pages, ShowForm refills them and shows the window modally, and the button handlers do the work.
// Folder texts may be in Windows or Linux form; they stay as entered on screen and pass through
// resolvePath before Qt touches the disk. File copies and the SQL Server backup write under a
// temporary name and rename over the old file, while the base-data restore empties and loads each
// table in a transaction on gCnn. The daily-file copy and the base-data restore handle events as
// they go, with the window disabled meanwhile.
constexpr int kTwipsPerPixel = 15;
const QString kApp = QStringLiteral("ZEL");
const QString kSection = QStringLiteral("ZEL");
const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);

// The separator that a folder text uses: "/" for a Linux path, "\" for the stored Windows form.
QString separatorOf(const QString& folder)
{
    // The backslash wins in a mixed text and is also the answer when there is no separator at all:
    // "/srv/ftp" gives "/", while "D:/a\b" and "backup" both give "\".
    return folder.contains(QLatin1Char('/')) && !folder.contains(QLatin1Char('\\')) ? QStringLiteral("/")
                                                                                      : QStringLiteral("\\");
}

// Creates one folder level (its parent must exist); throws when it cannot.
void makeFolder(const QString& folder)
{
    // Trailing separators are cut first, but a lone "/" is kept by the size test. QDir::mkdir also
    // fails for a folder that exists already, so callers test DirExists before coming here. For
    // "D:\FTPDIR\SQLDATA\" the folder "D:\FTPDIR" must be there, otherwise the error is thrown.
    QString path = folder;
    while (path.size() > 1 && (path.endsWith(QLatin1Char('\\')) || path.endsWith(QLatin1Char('/'))))
        path.chop(1);
    if (!QDir().mkdir(resolvePath(path)))
        throw Error(QStringLiteral("Path not found: ") + folder, 76);
}

// A rollback that cannot fail the caller (the connection may be gone already).
void rollbackQuietly(const ConnectionPtr& cnn)
{
    // The depth test makes the call harmless when no transaction is open, so the restore can call
    // it after a commit as well as after a failure.
    if (cnn && cnn->transactionDepth() > 0)
        runStep(OnError::Ignore, QString(), [&] { cnn->RollbackTrans(); });
}

// The two order tables, spared by "不轉入訂單檔".
bool isOrderFile(const QString& name)
{
    return name.compare(QLatin1String("PO_H.txt"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("PO_I.txt"), Qt::CaseInsensitive) == 0;
}

// A notice of the store-database run (one button), waited for.
void notice(const QString& text, const QString& title = QString())
{
    frmSure::instance().SHOWMSG(text, title, QStringLiteral("N"), nullptr, QStringLiteral("確定"),
                                QStringLiteral("取消"));
}

// A file list: the header line "檔案名稱|狀態" alone, the name column 3000 twips wide.
void fileGrid(FlexGrid* grid)
{
    // One row is left, the header, which also drops the files of an earlier listing. From then on
    // Rows() is both the row count and the index of the next file row, which the list methods rely
    // on when they append.
    grid->setCols(2);
    grid->setRows(1);
    grid->setFixedRows(1);
    grid->setFixedCols(0);
    grid->setFormatString(QStringLiteral("檔案名稱|狀態"));
    grid->setColWidth(fmDataBackup::colFileName, 3000);
}

// Replaces `target` by `source` in one step (a reader sees the old file or the new one).
bool renameOver(const QString& source, const QString& target)
{
    // The POSIX rename replaces an existing target in one step, but only within one file system.
    // Callers therefore put their temporary file in the same folder as the target.
    return std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0;
}

} // namespace

const QString fmDataBackup::kDefaultBackUpDir = QStringLiteral("D:\\FTPDIR\\SQLDATA");
const QString fmDataBackup::kDefaultFTPRoot = QStringLiteral("D:\\FTPDIR");
const QString fmDataBackup::kDefaultStoreDDDir = QStringLiteral("D:\\FTPDir\\StoreDD");

fmDataBackup& fmDataBackup::instance()
{
    return FormInstance<fmDataBackup>::get();
}

bool fmDataBackup::isLoaded()
{
    return FormInstance<fmDataBackup>::isLoaded();
}

void fmDataBackup::unload()
{
    FormInstance<fmDataBackup>::unload();
}

fmDataBackup::fmDataBackup(QWidget* parent)
    : FormChrome({programName(), QStringLiteral("資料庫備份還原")}, parent)
{
    setObjectName(QStringLiteral("fmDataBackup"));
    setWindowTitle(QStringLiteral("fmDataBackup"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(9600 / kTwipsPerPixel, 7200 / kTwipsPerPixel);

    auto box = [this](const char* name) {
        auto* b = new QLineEdit(this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    auto button = [this](const QString& caption, const QString& name) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        // An auto-default button of a dialog is pressed by Enter in a line edit. Switching this
        // off keeps Enter free for moving between the fields and stops it from starting a copy or
        // a restore.
        b->setAutoDefault(false);
        return b;
    };
    auto check = [this](const QString& caption, const char* name) {
        auto* c = new QCheckBox(caption, this);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    auto grid = [this](const char* name) {
        auto* g = new FlexGrid(this);
        g->setObjectName(QLatin1String(name));
        g->setEditable(FlexGrid::EditNone);
        g->setGridSelectionMode(FlexGrid::SelectionByRow);
        return g;
    };
    auto label = [this](const QString& text) { return new QLabel(text, this); };
    // The number of a button is the case it runs in cmdSelectDir_Click: 0 the backup folder, 1 the
    // restore folder, 2 the server's backup path, 3 the FTP root, 4 the base-data folder. The
    // pages below pick the buttons by this number, which does not follow the page order, so both
    // places must change together.
    for (int i = 0; i < int(cmdSelectDir.size()); ++i) {
        cmdSelectDir[i] = button(QStringLiteral("..."), QStringLiteral("cmdSelectDir(%1)").arg(i));
        cmdSelectDir[i]->setFixedWidth(480 / kTwipsPerPixel);
        connect(cmdSelectDir[i], &QPushButton::clicked, this, [this, i] { cmdSelectDir_Click(i); });
    }

    tabPage = new IndexTab(this);
    tabPage->setObjectName(QStringLiteral("tabPage"));
    const QStringList captions =
        QStringLiteral("ZEL資料還原|分店DD檔Copy|分店DD檔還原|SQL資料庫備份/還原").split(QLatin1Char('|'));
    QList<QGridLayout*> pages;
    for (int i = 0; i < captions.size(); ++i) {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("page(%1)").arg(i));
        pages << new QGridLayout(page);
        tabPage->addTab(page, captions.at(i));
    }
    bodyLayout()->addWidget(tabPage, 1);

    // page 0: base-data restore and the store databases
    txtDataBackupDir = box("txtDataBackupDir");
    fgFile = grid("fgFile");
    cmdDataRestore = button(QStringLiteral("開始還原"), QStringLiteral("cmdDataRestore"));
    chkNotLoadPO = check(QStringLiteral("不轉入訂單檔"), "chkNotLoadPO");
    cmdCreateStoreDB = button(QStringLiteral("建立分店資料庫"), QStringLiteral("cmdCreateStoreDB"));
    QGridLayout* p0 = pages.at(0);
    p0->addWidget(label(QStringLiteral("基本資料備份目錄")), 0, 0);
    p0->addWidget(txtDataBackupDir, 0, 1);
    p0->addWidget(cmdSelectDir[4], 0, 2);
    p0->addWidget(fgFile, 1, 0, 1, 3);
    auto* p0Buttons = new QHBoxLayout;
    p0Buttons->addWidget(cmdDataRestore);
    p0Buttons->addWidget(chkNotLoadPO);
    p0Buttons->addStretch(1);
    p0Buttons->addWidget(cmdCreateStoreDB);
    p0->addLayout(p0Buttons, 2, 0, 1, 3);
    p0->setRowStretch(1, 1);
    p0->setColumnStretch(1, 1);

    // page 1: the stores' daily files of a period
    txtFTPRoot = box("txtFTPRoot");
    txtBackupDir = box("txtBackupDir");
    txtDateB = box("txtDateB");
    txtDateE = box("txtDateE");
    chkClearFile = check(QStringLiteral("Copy後清除原檔案"), "chkClearFile");
    chkCreateBackupDir = check(QStringLiteral("自動產生備份期間資料夾"), "chkCreateBackupDir");
    cmdBackupData = button(QStringLiteral("開始備份"), QStringLiteral("cmdBackupData"));
    auto* ftpNote = label(QStringLiteral("此目錄一定要是FTPDir"));
    ftpNote->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0);"));
    QGridLayout* p1 = pages.at(1);
    p1->addWidget(label(QStringLiteral("FTP根目錄")), 0, 0);
    p1->addWidget(txtFTPRoot, 0, 1);
    p1->addWidget(cmdSelectDir[3], 0, 2);
    p1->addWidget(ftpNote, 1, 1);
    p1->addWidget(label(QStringLiteral("選擇備份目錄")), 2, 0);
    p1->addWidget(txtBackupDir, 2, 1);
    p1->addWidget(cmdSelectDir[0], 2, 2);
    auto* dates = new QHBoxLayout;
    dates->addWidget(txtDateB);
    dates->addWidget(label(QStringLiteral("-至-")));
    dates->addWidget(txtDateE);
    dates->addStretch(1);
    p1->addWidget(label(QStringLiteral("指定日期")), 3, 0);
    p1->addLayout(dates, 3, 1);
    p1->addWidget(chkClearFile, 4, 1);
    p1->addWidget(chkCreateBackupDir, 5, 1);
    p1->addWidget(cmdBackupData, 6, 1, Qt::AlignLeft);
    p1->setRowStretch(7, 1);
    p1->setColumnStretch(1, 1);

    // page 2: the transaction-file restore
    txtRestoreDir = box("txtRestoreDir");
    fgList = grid("fgList");
    cmdRestoreData = button(QStringLiteral("開始還原"), QStringLiteral("cmdRestoreData(1)"));
    QGridLayout* p2 = pages.at(2);
    p2->addWidget(label(QStringLiteral("選擇目錄")), 0, 0);
    p2->addWidget(txtRestoreDir, 0, 1);
    p2->addWidget(cmdSelectDir[1], 0, 2);
    p2->addWidget(fgList, 1, 0, 1, 3);
    p2->addWidget(cmdRestoreData, 2, 0, 1, 3, Qt::AlignLeft);
    p2->setRowStretch(1, 1);
    p2->setColumnStretch(1, 1);

    // page 3: the SQL Server backup and restore
    txtServer = box("txtServer");
    txtPath = box("txtPath");
    cmdBackup = button(QStringLiteral("備份"), QStringLiteral("cmdBackup"));
    cmdRestore = button(QStringLiteral("資料庫復原(ZEL)"), QStringLiteral("cmdRestore"));
    QGridLayout* p3 = pages.at(3);
    p3->addWidget(label(QStringLiteral("主機名稱")), 0, 0);
    p3->addWidget(txtServer, 0, 1);
    p3->addWidget(label(QStringLiteral("備份檔案存放路徑")), 1, 0);
    p3->addWidget(txtPath, 1, 1);
    p3->addWidget(cmdSelectDir[2], 1, 2);
    p3->addWidget(cmdBackup, 2, 0);
    p3->addWidget(label(QStringLiteral("將資料庫備份至檔案中，但此檔案的路徑需在SQL Server上")), 2, 1, 1, 2);
    p3->addWidget(cmdRestore, 3, 0);
    p3->addWidget(label(QStringLiteral("將檔案回存至資料庫中")), 3, 1, 1, 2);
    p3->setRowStretch(4, 1);
    p3->setColumnStretch(1, 1);

    // The transaction-file restore and the SQL Server page are not offered: both pages are off
    // from the start, so that no failure on the way through InitForm leaves them open.
    tabPage->setTabEnabled(2, false);
    tabPage->setTabEnabled(3, false);

    // These five boxes get their focus, key and double-click behaviour from eventFilter; the
    // server, FTP root and base-data boxes keep that of a plain line edit. A box added here also
    // needs its place in the filter's double-click chain.
    for (QLineEdit* b : {txtBackupDir, txtDateB, txtDateE, txtPath, txtRestoreDir})
        b->installEventFilter(this);
    setValidateHandler(txtPath, [this](bool* cancel) { txtPath_Validate(cancel); });

    connect(cmdExit, &QPushButton::clicked, this, &fmDataBackup::cmdExit_Click);
    cmdExit->setAutoDefault(false);
    connect(cmdBackupData, &QPushButton::clicked, this, &fmDataBackup::cmdBackupData_Click);
    connect(cmdDataRestore, &QPushButton::clicked, this, &fmDataBackup::cmdDataRestore_Click);
    connect(cmdCreateStoreDB, &QPushButton::clicked, this, &fmDataBackup::cmdCreateStoreDB_Click);
    connect(cmdBackup, &QPushButton::clicked, this, &fmDataBackup::cmdBackup_Click);
    connect(cmdRestore, &QPushButton::clicked, this, &fmDataBackup::cmdRestore_Click);
    connect(cmdRestoreData, &QPushButton::clicked, this, [this] { cmdRestoreData_Click(1); });
    // Has to stay last: Form_Load goes through InitForm, which writes to the boxes, grids and tabs
    // created above.
    Form_Load();
}

fmDataBackup::~fmDataBackup() = default;

void fmDataBackup::ShowForm(QWidget* owner)
{
    try {
        fmDataBackup& form = instance();
        // The instance can outlive a showing, because the exit button only hides it, so the fields
        // are filled anew each time. On the first showing the constructor has already done this
        // once and it is simply repeated.
        form.InitForm();
        // The flags are passed along because setParent without them clears the window flags, and
        // the form would become a child widget inside its owner instead of a window.
        if (owner && form.parentWidget() != owner)
            form.setParent(owner, form.windowFlags());
        form.exec();
    } catch (...) {
        ErrorReport(QStringLiteral("fmDataBackup_ShowForm"));
    }
}

void fmDataBackup::Form_Load()
{
    LoadChrome();
    // A failure to blank the message panel is ignored so that the set-up below still takes place.
    runStep(OnError::Ignore, QString(), [this] { elaMsg->setCaption(QString()); });
    InitForm();
}

void fmDataBackup::InitForm()
{
    try {
        ClearForm(this);
        txtServer->setText(GetPCName());
        txtPath->setText(settings::GetSetting(kApp, kSection, QStringLiteral("BackUpDir"), kDefaultBackUpDir));
        txtBackupDir->setText(kDefaultStoreDDDir);
        txtFTPRoot->setText(settings::GetSetting(kApp, kSection, QStringLiteral("FTPRoot"), kDefaultFTPRoot));
        const QDate today = QDate::currentDate();
        // The period offered runs from 1 January of the current year to today: on 2024-05-20 it is
        // 2024-01-01 to 2024-05-20.
        txtDateB->setText(DBDateDisp(QDate(today.year(), 1, 1)));
        txtDateE->setText(DBDateDisp(today));
        // A missing backup folder is made at once, one level deep. If that throws, the rest of the
        // set-up is skipped and the error is reported.
        if (!txtPath->text().isEmpty() && !DirExists(txtPath->text()))
            makeFolder(txtPath->text());

        fileGrid(fgList);
        fgList->setColWidth(colStatus, 2000);
        FormCenter(this);

        gSQL = QStringLiteral("Select * from xxaplog ") + QStringLiteral(" where progid = 'ZEL' ") +
               QStringLiteral(" and actionid = 'BackupData' ") + QStringLiteral(" order by filedate desc ");
        // The newest backup entry in the log names the folder in its LogMsg, and only this first
        // row is read. With no such row, or a blank text in it, GetBackupDir supplies the folder
        // instead.
        RecordsetPtr rs = gCnn->OpenRecordset(gSQL);
        if (!rs->EOF_())
            txtDataBackupDir->setText(trimSpaces(valueText(rs->value(QStringLiteral("LogMsg")))));
        if (trimSpaces(txtDataBackupDir->text()).isEmpty())
            txtDataBackupDir->setText(GetBackupDir());

        fileGrid(fgFile);
        // Wide enough for the restore's status texts.
        fgFile->setColWidth(colStatus, 3000);
        listBaseDataFiles(false);

        tabPage->setTabEnabled(2, false);
        tabPage->setTabEnabled(3, false);
        tabPage->setCurrentIndex(0);
    } catch (...) {
        ErrorReport(QStringLiteral("fmDataBackup_InitForm"));
    }
}

void fmDataBackup::status(const QString& text)
{
    DispElaMsg(elaMsg, text);
}

QString fmDataBackup::joinPath(const QString& folder, const QString& name)
{
    return AddSep(folder, separatorOf(folder)) + name;
}

QStringList fmDataBackup::listFiles(const QString& folder, const QString& pattern)
{
    // A missing folder counts as an empty one, so the grids then show just their header and
    // CopyDDFile has nothing to do.
    if (!DirExists(folder))
        return {};
    QDir dir(resolvePath(folder));
    dir.setFilter(QDir::Files | QDir::Hidden);
    // Name filters of QDir ignore letter case unless QDir::CaseSensitive is set, so
    // "dd20240131.TXT" matches "DD*.txt" on Linux too.
    dir.setNameFilters({pattern});
    dir.setSorting(QDir::Unsorted);
    QStringList names = dir.entryList();
    // File names as Windows lists them: by name, letter case ignored (ties by their codes).
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

// Rebuilds fgFile from the folder in txtDataBackupDir. With withDD false, names that start with
// upper-case DD are left out, as on opening the window; a folder picked with button 4 is listed
// with them. The full name is kept in the grid because cmdDataRestore_Click builds the path and
// the table name from it.
void fmDataBackup::listBaseDataFiles(bool withDD)
{
    fgFile->setRows(1);
    const QString folder = txtDataBackupDir->text();
    for (const QString& name : listFiles(folder, QStringLiteral("*.txt"))) {
        if (!withDD && name.startsWith(QLatin1String("DD")))
            continue;
        const int r = fgFile->Rows();
        fgFile->setRows(r + 1);
        fgFile->setTextMatrix(r, colFileName, name);
    }
}

void fmDataBackup::listRestoreFiles(const QString& pattern)
{
    fgList->setRows(1);
    for (const QString& name : listFiles(txtRestoreDir->text(), pattern)) {
        const int r = fgList->Rows();
        fgList->setRows(r + 1);
        // This list shows the name without its extension, unlike fgFile, so its text alone is not
        // enough to open the file.
        fgList->setTextMatrix(r, colFileName, GetFileNameNoExt(name));
    }
}

// ---- window events -----------------------------------------------------------------------

void fmDataBackup::cmdExit_Click()
{
    // Hiding a modal dialog ends its exec, and ShowForm returns. The object stays loaded with its
    // contents until it is closed or unloaded.
    hide();
}

void fmDataBackup::closeEvent(QCloseEvent* e)
{
    cmdExit_Click();
    FormChrome::closeEvent(e);
    // The release comes last, since the window must not be used once its instance has been given
    // up. The test keeps a window that is not the registered instance from unloading the one that
    // is.
    if (FormInstance<fmDataBackup>::holds(this))
        unload();
}

bool fmDataBackup::eventFilter(QObject* watched, QEvent* event)
{
    auto* b = qobject_cast<QLineEdit*>(watched);
    if (!b)
        return FormChrome::eventFilter(watched, event);
    // txtRestoreDir takes part only in the double click; the other watched boxes also select their
    // text on focus and move with Enter and the arrows.
    const bool keyed = b != txtRestoreDir;
    switch (event->type()) {
    case QEvent::FocusIn:
        if (keyed) {
            // After the click that gave the focus has placed the caret.
            QPointer<QLineEdit> box(b);
            // The timer may fire after the box has been destroyed or has lost the focus again. The
            // QPointer covers the first case and hasFocus the second.
            QTimer::singleShot(0, this, [box] {
                if (box && box->hasFocus())
                    TxtSelAll(box);
            });
        }
        break;
    case QEvent::KeyPress:
        if (keyed) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Enter is consumed here, so neither the box nor the dialog sees it. Down and Up also
            // call KeyToTab but then continue to the base class filter.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                KeyToTab(13);
                return true;
            }
            if (key == Qt::Key_Down)
                KeyToTab(40);
            else if (key == Qt::Key_Up)
                KeyToTab(38);
        }
        break;
    case QEvent::MouseButtonDblClick:
        if (b == txtDateB || b == txtDateE)
            txtDate_DblClick(b);
        else if (b == txtPath)
            txtPath_DblClick();
        else if (b == txtRestoreDir)
            txtRestoreDir_DblClick();
        else
            break; // txtBackupDir: nothing
        // The double click ends here for the boxes that have a picker, so the line edit does not
        // also select the word under the pointer.
        return true;
    default:
        break;
    }
    return FormChrome::eventFilter(watched, event);
}

void fmDataBackup::txtDate_DblClick(QLineEdit* box)
{
    runStep(OnError::Ignore, QString(), [box] {
        frmFgDate& cal = frmFgDate::instance();
        // Without a picked day the box keeps its text. The text goes in as the calendar gives it
        // and is checked only when the copy starts.
        if (cal.PickDate())
            box->setText(cal.DATEPICKED);
    });
}

void fmDataBackup::txtPath_DblClick()
{
    runStep(OnError::Ignore, QString(), [this] {
        gDlgOwner = this;
        gDlgTitle = QStringLiteral("選擇資料庫備份目錄");
        gDlgFlags = 1;
        txtPath->setText(BrowseFolder());
        settings::SaveSetting(kApp, kSection, QStringLiteral("BackUpDir"), txtPath->text());
    });
}

void fmDataBackup::txtPath_Validate(bool* /*Cancel*/)
{
    // The folder keeps the case it was typed in (Linux folders are told apart by it).
    runStep(OnError::Ignore, QString(), [this] {
        // A blank box is not saved, so the folder stored before comes back at the next set-up.
        // Cancel is left alone, which means this handler does not hold the user in the field.
        if (!trimSpaces(txtPath->text()).isEmpty())
            settings::SaveSetting(kApp, kSection, QStringLiteral("BackUpDir"), txtPath->text());
    });
}

void fmDataBackup::txtRestoreDir_DblClick()
{
    try {
        gDlgOwner = this;
        gDlgTitle = QStringLiteral("選擇資料庫還原目錄");
        gDlgFlags = 1;
        txtRestoreDir->setText(BrowseFolder());
        listRestoreFiles(QStringLiteral("*.txt"));
    } catch (...) {
        ErrorReport(QStringLiteral("fmDataBackup_txtRestoreDir_DblClick"));
    }
}

void fmDataBackup::cmdSelectDir_Click(int Index)
{
    try {
        switch (Index) {
        case 0:
            SelectDir(this, txtBackupDir);
            settings::SaveSetting(kApp, kSection, QStringLiteral("txtDataBackupDir"), txtBackupDir->text());
            break;
        case 1:
            SelectDir(this, txtRestoreDir);
            listRestoreFiles(QStringLiteral("DD*.txt"));
            break;
        case 2:
            SelectDir(this, txtPath);
            settings::SaveSetting(kApp, kSection, QStringLiteral("BackUpDir"), txtPath->text());
            break;
        case 3:
            SelectDir(this, txtFTPRoot);
            settings::SaveSetting(kApp, kSection, QStringLiteral("FTPRoot"), txtFTPRoot->text());
            break;
        case 4:
            SelectDir(this, txtDataBackupDir);
            listBaseDataFiles(true);
            break;
        default:
            break;
        }
    } catch (...) {
        ErrorReport(QStringLiteral("fmDataBackup_cmdSelectDir_Click"));
    }
}

// ---- the stores' daily files of a period -----------------------------------------------------

bool fmDataBackup::DDFileInPeriod(const QString& fileName, const QString& startBound, const QString& endBound)
{
    // Menu files pass whatever the period is; no day is looked for in their names.
    if (fileName.left(6).toUpper() == QLatin1String("DDMENU"))
        return true;
    // Takes the eight characters after the two-letter prefix. "DD20240131.txt" gives "20240131";
    // "DD1.txt" gives only "1.txt" and fails the length test; "DD2401.txt" gives "2401.txt", which
    // is long enough but fails the digit test.
    const QString digits = fileName.mid(2, 8);
    if (digits.size() != 8)
        return false;
    for (const QChar c : digits)
        if (c < u'0' || c > u'9')
            return false;
    // The day is brought into the year-first, zero-padded form of the bounds, so comparing texts
    // is comparing days. Both ends are included: "2024/01/31" lies within "2024/01/01" to
    // "2024/01/31".
    const QString day = digits.left(4) + u'/' + digits.mid(4, 2) + u'/' + digits.mid(6, 2);
    return day >= startBound && day <= endBound;
}

bool fmDataBackup::storeFolderName(const QString& storeID)
{
    // "A01" passes, while an empty ID, "..", "a/b" and "C:" are refused. The ID is joined to the
    // FTP root, and with the clearing box ticked files are deleted in that folder, so an ID must
    // not lead to any other place.
    return !storeID.isEmpty() && !storeID.contains(QLatin1Char('/')) && !storeID.contains(QLatin1Char('\\')) &&
           !storeID.contains(QLatin1Char(':')) && !storeID.contains(QLatin1String(".."));
}

void fmDataBackup::cmdBackupData_Click()
{
    // CopyDDFile handles events between files; with the window enabled, a second click could start
    // another copy inside this one.
    setEnabled(false);
    // Closing the window can unload it while the copy still runs. The scope guard therefore goes
    // through the QPointer and does nothing when the object is gone, and otherwise enables the
    // window again on every way out.
    const QPointer<fmDataBackup> self(this);
    const auto enable = qScopeGuard([self] {
        if (self)
            self->setEnabled(true);
    });
    try {
        const QString root = trimSpaces(txtFTPRoot->text());
        if (root.isEmpty()) {
            status(QStringLiteral("請先指定FTP的根目錄"));
            return;
        }
        // Both bounds must be days: a text that is no date would widen the period.
        const QString start = DBDateSave(txtDateB->text());
        const QString end = DBDateSave(txtDateE->text());
        if (start.isEmpty() || end.isEmpty()) {
            status(QStringLiteral("請指定日期"));
            return;
        }
        if (start > end) {
            status(QStringLiteral("日期選擇錯誤"));
            return;
        }
        QString dest = txtBackupDir->text();
        const QString sep = separatorOf(dest);
        if (chkCreateBackupDir->isChecked()) {
            const auto yymmdd = [](const QString& day) {
                // Picks the two-digit year, month and day out of a text such as "2024/01/05",
                // giving "240105". A period of that January then gets the folder "240101-240131"
                // below the chosen one.
                return day.mid(2, 2) + day.mid(5, 2) + day.mid(8, 2);
            };
            dest = AddSep(dest, sep) + yymmdd(start) + u'-' + yymmdd(end);
        }
        dest = AddSep(dest, sep);
        // Only the last level is created. With the period folder switched on, the chosen backup
        // folder itself must exist already, or the error ends the run before any file is copied.
        if (!DirExists(dest))
            makeFolder(dest);
        status(QStringLiteral("*****開始備份*****"));

        gSQL = QStringLiteral("Select StoreID from Store ");
        RecordsetPtr rs = gCnn->OpenRecordset(gSQL);
        if (rs->EOF_())
            return;
        const QString rootSep = separatorOf(root);
        for (; !rs->EOF_(); rs->MoveNext()) {
            const QString storeID = valueText(rs->value(0));
            // A store ID becomes a folder name: one that is empty or names another folder has
            // no folder of its own.
            if (!storeFolderName(storeID))
                continue;
            CopyDDFile(AddSep(root, rootSep) + storeID + rootSep, dest, start, end);
            // The events handled during the copy may have unloaded the window, and the loop then
            // stops before it or the status call below uses a member.
            if (!self)
                return;
        }
        status(QStringLiteral("備份完成，備份目錄：") + dest);
    } catch (...) {
        ErrorReport(QStringLiteral("fmDataBackup_cmdBackupData_Click"));
    }
}

void fmDataBackup::CopyDDFile(const QString& SourceDir, const QString& TargetDir, const QString& StartBound,
                              const QString& EndBound)
{
    // Errors are caught per store: a failed file ends the copy of this folder and is reported, and
    // the caller goes on with the next store.
    try {
        if (!DirExists(SourceDir) || !DirExists(TargetDir))
            return;
        // Canonical paths have links and ".." resolved, so two spellings of one folder compare
        // equal below. The call gives an empty text for a folder that does not exist, which is why
        // both are tested first.
        const QString source = QFileInfo(resolvePath(SourceDir)).canonicalFilePath();
        const QString target = QFileInfo(resolvePath(TargetDir)).canonicalFilePath();
        // A destination that is the source folder itself holds every file already; none may go.
        if (source == target)
            return;
        for (const QString& name : listFiles(SourceDir, QStringLiteral("DD*.txt"))) {
            if (!DDFileInPeriod(name, StartBound, EndBound))
                continue;
            const QString from = source + u'/' + name;
            // A file still being uploaded waits for the next run.
            if (fmLoadDDFile::DDFileSettling(from))
                continue;
            // The copy lands under a temporary name and replaces the old one only when whole,
            // and the source goes only after that.
            const QString to = target + u'/' + name;
            const QString part = target + QStringLiteral("/.") + name + QStringLiteral(".part");
            // QFile::copy refuses to overwrite, so a part file left by a broken run would block
            // this one. The leading dot and the ".part" ending also keep such a file out of the
            // "DD*.txt" listing.
            QFile::remove(part);
            if (!QFile::copy(from, part)) {
                QFile::remove(part);
                throw Error(QStringLiteral("Permission denied: ") + SourceDir + name, 70);
            }
            if (!renameOver(part, to)) {
                QFile::remove(part);
                throw Error(QStringLiteral("Permission denied: ") + TargetDir + name, 70);
            }
            // A source that cannot be deleted ends this store's copy with an error, but the file
            // is then complete in both places and nothing is lost.
            if (chkClearFile->isChecked() && !QFile::remove(from))
                throw Error(QStringLiteral("Permission denied: ") + SourceDir + name, 70);
            sys().processEvents();
        }
    } catch (...) {
        ErrorReport(QStringLiteral("fmDataBackup_CopyDDFile"));
    }
}

// ---- base-data restore ---------------------------------------------------------------------

void fmDataBackup::cmdDataRestore_Click()
{
    const QPointer<fmDataBackup> self(this);
    try {
        // Row 0 is the header, so a single row means that no file was listed.
        if (fgFile->Rows() <= 1) {
            status(QStringLiteral("指定的目錄下無基本資料備份檔"));
            return;
        }
        const QString folderText = trimSpaces(txtDataBackupDir->text());
        if (folderText.isEmpty()) {
            status(QStringLiteral("請指定備目錄"));
            return;
        }
        if (!DirExists(folderText)) {
            status(QStringLiteral("備份目錄不存在,請重新指定"));
            return;
        }
        // The restore replaces the tables' rows: asked once, before anything is emptied.
        if (MsgBox(QStringLiteral("還原作業會使從上次備份後所新增的資料刪除") + QStringLiteral("\r\n") +
                       QStringLiteral("確定執行嗎?"),
                   vbYesNo + vbDefaultButton2, MsgIcon::Question) != vbYes)
            return;
        const QString folder = AddSep(folderText, separatorOf(folderText));

        setEnabled(false);
        BusyPointer busy(this);
        const auto enable = qScopeGuard([self] {
            if (self)
                self->setEnabled(true);
        });
        // The marks of an earlier run are wiped before the first load. If the run stops early, the
        // rows it did not reach stay blank and can be told from those that were loaded.
        for (int r = 1; r < fgFile->Rows(); ++r) {
            fgFile->setTextMatrix(r, colStatus, QString());
            fgFile->setCellForeColor(r, 0, r, fgFile->Cols() - 1, QColor());
            sys().processEvents();
        }
        for (int r = 1; r < fgFile->Rows(); ++r) {
            const QString name = fgFile->TextMatrix(r, colFileName);
            const QString path = folder + name;
            // The list was made earlier, and the folder text may have been edited or files removed
            // since then. A missing file is marked and logged, and its table is left untouched.
            if (!FileExists(path)) {
                fgFile->setTextMatrix(r, colStatus, QStringLiteral("檔案不存在"));
                WriteLog(path);
                continue;
            }
            if (chkNotLoadPO->isChecked() && isOrderFile(name)) {
                fgFile->setTextMatrix(r, colStatus, QStringLiteral("訂單檔不轉入"));
                continue;
            }
            // The file's table must be a table of the database under a plain name; it is
            // emptied and loaded in one transaction, so a failed load leaves it as it was.
            const QString table = GetFileNameNoExt(name);
            gCnn->BeginTrans();
            // The table test comes first and cuts the expression short, so the truncate text is
            // built only for a name found in the database. A failed truncate is not reported but
            // makes emptied false, just as a missing table does.
            const bool emptied = DBTableExists(gCnn, table) && runStep(OnError::Ignore, QString(), [&] {
                                     gSQL = QStringLiteral("truncate table ") + table;
                                     gCnn->Execute(gSQL);
                                 });
            sys().processEvents();
            // This ends the whole restore and not just the one file. Tables handled before it stay
            // committed, and the later rows are not tried.
            if (!emptied) {
                rollbackQuietly(gCnn);
                fgFile->setTextMatrix(r, colStatus, QStringLiteral("資料表不存在或無法刪除原資料"));
                return;
            }
            long count = 0;
            bool loaded = LoadTextToDB(path, table, gCnn, count);
            // The commit counts as part of the load: if it fails, the error is reported, loaded
            // turns false and the row is marked as failed.
            if (loaded)
                loaded = runStep(OnError::Report, QStringLiteral("fmDataBackup_cmdDataRestore_Click"),
                                 [&] { gCnn->CommitTrans(); });
            // After a good commit no transaction is open and this does nothing. After a failed
            // load or commit it takes back the truncate together with the rows already inserted,
            // which is why the failure text below gives 0 as the number of rows.
            rollbackQuietly(gCnn);
            if (loaded) {
                fgFile->setTextMatrix(r, colStatus, QStringLiteral("轉入成功,筆數:") + QString::number(count));
                fgFile->setCellForeColor(r, 0, r, fgFile->Cols() - 1, kBlue);
            } else {
                fgFile->setTextMatrix(r, colStatus, QStringLiteral("未轉入成功,已成功筆數:0"));
                fgFile->setCellForeColor(r, 0, r, fgFile->Cols() - 1, kRed);
            }
            sys().processEvents();
        }
        status(QStringLiteral("還原作業完成"));
    } catch (...) {
        // A throw can come between BeginTrans and the commit. The open transaction is closed
        // before anything else uses the shared connection.
        rollbackQuietly(gCnn);
        ErrorReport(QStringLiteral("fmDataBackup_cmdDataRestore_Click"));
    }
}

// ---- the store databases ---------------------------------------------------------------------

void fmDataBackup::cmdCreateStoreDB_Click()
{
    try {
        gSQL = QStringLiteral("Select * from store ") + QStringLiteral(" order by storeid ");
        RecordsetPtr rs = gCnn->OpenRecordset(gSQL);
        if (rs->EOF_()) {
            status(QStringLiteral("沒有分店的資料"));
            return;
        }
        // With any other database type the loop shows only the start notice for each store that
        // has a code, and creates nothing.
        const bool server = gDBType == QLatin1String("MS_SQL") || gDBType == QLatin1String("PG_SQL");
        for (; !rs->EOF_(); rs->MoveNext()) {
            const QString storeID = valueText(rs->value(QStringLiteral("StoreID")));
            const QString code = valueText(rs->value(QStringLiteral("CompNo")));
            // The code becomes the database name, so a store without one is passed over without a
            // notice.
            if (code.isEmpty())
                continue;
            notice(QStringLiteral("開始建立") + storeID + QStringLiteral("的資料庫"), QStringLiteral("訊息視窗"));
            sys().processEvents();
            if (!server)
                continue;
            const QString failed = QStringLiteral("建立") + storeID + QStringLiteral("資料庫失敗");
            // The code goes into a command line and into SQL, and the run creates and drops
            // nothing else: a code that is no plain name, that names the headquarters or a
            // system database, or whose database exists already, gets nothing written or run.
            if (!IsPlainDbCode(code, QStringLiteral("_"))) {
                notice(failed);
                continue;
            }
            // The question whether the name is taken goes to the connection of the headquarters,
            // except on PostgreSQL. There it goes through a store connection opened on the
            // "postgres" maintenance database, since the store's own database may not exist yet.
            ConnectionPtr catalogue = gCnn;
            if (gDBType == QLatin1String("PG_SQL")) {
                QString err;
                if (!ConnetStoreDB(storeID, err, QStringLiteral("postgres"))) {
                    notice(WithReasonLines(failed, {err}));
                    continue;
                }
                catalogue = gStoreCnn;
            }
            const bool taken = StoreDbCodeTaken(code, HqDatabaseName(), catalogue);
            // The connection served only for the question above and is closed on both outcomes,
            // before anything is created. A failing close is ignored because the answer is already
            // known.
            if (gDBType == QLatin1String("PG_SQL") && gStoreCnn)
                runStep(OnError::Ignore, QString(), [] { gStoreCnn->Close(); });
            if (taken) {
                notice(WithReasonLines(failed, {StoreDbCodeTakenText(code)}));
                continue;
            }
            QStringList reason;
            // A missing PostgreSQL installation would stop every further store in the same way, so
            // it ends the run. The other failures concern one store: break leaves just the switch,
            // and the loop goes on.
            switch (CreateStoreDatabase(code, reason)) {
            case StoreDbCreation::NoPostgreSQL:
                notice(QStringLiteral("無法找到PostgreSQL安裝版本"));
                return;
            case StoreDbCreation::Created:
                notice(QStringLiteral("成功建立") + storeID + QStringLiteral("資料庫"));
                break;
            case StoreDbCreation::Failed:
            case StoreDbCreation::NotMade:
                notice(WithReasonLines(failed, reason));
                break;
            }
        }
    } catch (...) {
        ErrorReport(QStringLiteral("fmDataBackup_cmdCreateStoreDB_Click"));
    }
}

// ---- SQL Server backup and restore -----------------------------------------------------------

namespace {

// The sign-in of the SQL Server page: ZEL\ZEL\SQLLoginID (default "sa") and SQLLoginPWD, kept
// enciphered with the installation's cipher key; no password is built in.
void connectServer(dmo::SQLServer& server, const QString& serverName)
{
    const QString login = settings::GetSetting(kApp, kSection, QStringLiteral("SQLLoginID"), QStringLiteral("sa"));
    const QString stored = settings::GetSetting(kApp, kSection, QStringLiteral("SQLLoginPWD"));
    // The stored text goes through Encrypt with the installation's key to become the password.
    // When nothing is stored, Encrypt is left out and an empty password is sent.
    server.Connect(serverName, login, stored.isEmpty() ? QString() : Encrypt(stored, CipherKey()));
}

// The backup file of a folder as the server sees it.
QString backupFile(const QString& folder)
{
    // The backslash is fixed here, unlike in separatorOf, because the path is handed to SQL
    // Server: "D:\FTPDIR\SQLDATA" gives "D:\FTPDIR\SQLDATA\ZEL.BAK". For its own file calls the
    // backup turns this into a local path with resolvePath.
    return AddSep(folder, QStringLiteral("\\")) + QStringLiteral("ZEL.BAK");
}

} // namespace

void fmDataBackup::cmdBackup_Click()
{
    if (trimSpaces(txtPath->text()).isEmpty())
        return;
    // Declared outside the try so that the handler can delete a half-made file. It stays empty
    // until the name is known, so a failed sign-in deletes nothing.
    QString partLocal;
    try {
        // The server object is made at first use and kept in the form, where cmdRestore_Click uses
        // it too.
        if (!m_server)
            m_server = std::make_unique<dmo::SQLServer>();
        status(QStringLiteral("與主資料庫連線中..."));
        connectServer(*m_server, txtServer->text());
        BusyPointer busy;
        sys().processEvents();
        status(QStringLiteral("開始備份"));
        // The backup goes into a file of its own and replaces ZEL.BAK only once it is whole:
        // a failed backup keeps the one made before.
        const QString file = backupFile(txtPath->text());
        const QString part = file + QStringLiteral(".tmp");
        partLocal = resolvePath(part);
        // With an old temporary file out of the way, the existence test after the backup can be
        // met only by a file of this run.
        QFile::remove(partLocal);
        sys().processEvents();
        dmo::Backup backup;
        backup.Database = QStringLiteral("ZEL");
        backup.Files = part;
        backup.SQLBackup(*m_server);
        // The server writes the file under the name in part, while this program looks for it under
        // partLocal. Both must lead to the same file, so a folder that only the server can see
        // ends here with an error and ZEL.BAK is not replaced.
        if (!QFileInfo::exists(partLocal))
            throw Error(part + QStringLiteral("不存在"), 53);
        if (!renameOver(partLocal, resolvePath(file)))
            throw Error(QStringLiteral("Permission denied: ") + file, 70);
        status(QStringLiteral("備份完成"));
    } catch (...) {
        if (!partLocal.isEmpty())
            QFile::remove(partLocal);
        ErrorReport(QStringLiteral("fmDataBackup_cmdBackup_Click"));
    }
}

void fmDataBackup::cmdRestore_Click()
{
    if (trimSpaces(txtPath->text()).isEmpty())
        return;
    try {
        // Asked before the server is contacted, with No as the default button, so a stray Enter
        // does not start a restore.
        if (MsgBox(QStringLiteral("還原作業會使從上次備份後所新增的資料刪除") + QStringLiteral("\r\n") +
                       QStringLiteral("確定執行嗎?"),
                   vbYesNo + vbDefaultButton2, MsgIcon::Question) != vbYes)
            return;
        if (!m_server)
            m_server = std::make_unique<dmo::SQLServer>();
        // The object may still hold the connection of an earlier backup or restore; it is dropped
        // before signing in again with the server name now in the box.
        m_server->DisConnect();
        status(QStringLiteral("與主資料庫連線中..."));
        connectServer(*m_server, txtServer->text());
        BusyPointer busy;
        status(QStringLiteral("開始復原"));
        const QString file = backupFile(txtPath->text());
        // The file is looked for from this machine before the restore starts. If it is not found,
        // the status names it and the database is left as it is.
        if (FileExists(file)) {
            dmo::Restore restore;
            restore.Files = file;
            restore.Database = QStringLiteral("ZEL");
            restore.SQLRestore(*m_server);
            status(QStringLiteral("ZEL復原完成"));
        } else {
            status(file + QStringLiteral("不存在"));
        }
    } catch (...) {
        ErrorReport(QStringLiteral("fmDataBackup_cmdRestore_Click"));
    }
}

} // namespace zel
