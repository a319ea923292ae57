// The shared master-data export window.
#include "stores/fmExportZELData.h"

#include "dialogs/FieldEntry.h"
#include "foundation/basBase.h"
#include "foundation/basComDlg.h"
#include "foundation/basTableText.h"
#include "foundation/basVS.h"
#include "platform/IndexTab.h"
#include "platform/StatusPanel.h"
#include "platform/UserSettings.h"
#include "platform/WinPath.h"
#include "stores/MasterData.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace zel {

namespace {

// Writes the ticked groups of master data from the headquarters connection gCnn into one text
// file, Kavlin.txt, in the update folder. A double click on the root box picks the FTP root and
// saves it as a setting, which each showing reads back through InitForm. The save button checks
// the root, makes its Update folder if needed and asks for at least one tick before writeExport
// fills the file. The file is committed after the last section or discarded on an error. Leaving
// the window only hides it, so ShowForm resets the controls before each use.
constexpr int kTwipsPerPixel = 15;
const QString kApp = QStringLiteral("ZEL");
// startFTPRoot reads the setting and txtFTPRoot_DblClick writes it; both must use the same
// application, program name and key, or the choice is lost at the next showing.
const QString kFTPRootKey = QStringLiteral("FTPRoot");

// The FTP root the window starts with: the setting FTPRoot (with a trailing "\"), else the share
// FTPDir of the headquarters database server.
QString startFTPRoot()
{
    const QString saved = settings::GetSetting(kApp, programName(), kFTPRootKey);
    // A saved D:\FTP becomes D:\FTP\. With nothing saved and HQ1 as ZEL_DBSource the result is
    // \\HQ1\FTPDir\.
    if (!saved.isEmpty())
        return AddSep(saved, QStringLiteral("\\"));
    return QStringLiteral("\\\\") +
           ReadINI(gIniFile, QStringLiteral("Param"), QStringLiteral("ZEL_DBSource")) +
           QStringLiteral("\\FTPDir\\");
}

} // namespace

fmExportZELData::fmExportZELData(QWidget* parent)
    : FormChrome({programName(), QStringLiteral("ZEL共用資料轉出")}, parent)
{
    setObjectName(QStringLiteral("fmExportZELData"));
    setWindowTitle(QStringLiteral("UpdateStoreData"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // In pixels this is 7200 / 15 = 480 by 5400 / 15 = 360.
    setFixedSize(7200 / kTwipsPerPixel, 5400 / kTwipsPerPixel);

    tabPage = new IndexTab(this);
    tabPage->setObjectName(QStringLiteral("tabPage"));
    auto* dataPage = new QWidget;
    dataPage->setObjectName(QStringLiteral("page(0)"));
    auto* rootPage = new QWidget;
    rootPage->setObjectName(QStringLiteral("page(1)"));
    tabPage->addTab(dataPage, QStringLiteral("轉出資料"));
    tabPage->addTab(rootPage, QStringLiteral("轉出設定"));
    bodyLayout()->addWidget(tabPage, 1);

    auto box = [dataPage](const QString& caption, const char* name) {
        auto* c = new QCheckBox(caption, dataPage);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    chkAddMenu = box(QStringLiteral("轉出MENU"), "chkAddMenu");
    chkAddMatList = box(QStringLiteral("轉出物料檔"), "chkAddMatList");
    chkAddMatUsage = box(QStringLiteral("轉出用料設定檔"), "chkAddMatUsage");
    chkAddShift = box(QStringLiteral("轉出班別檔"), "chkAddShift");
    chkAddxxCode = box(QStringLiteral("轉出代碼檔"), "chkAddxxCode");
    chkAddRptTimeSet = box(QStringLiteral("轉出時段檔"), "chkAddRptTimeSet");
    cmdSaveData = new QPushButton(QStringLiteral("確定"), dataPage);
    cmdSaveData->setObjectName(QStringLiteral("cmdSaveData"));
    cmdSaveData->setAutoDefault(false);
    auto* grid = new QGridLayout(dataPage);
    const QList<QCheckBox*> boxes{chkAddMenu,  chkAddMatList, chkAddMatUsage,
                                  chkAddShift, chkAddxxCode,  chkAddRptTimeSet};
    // Two boxes to a row, in list order: index 3 goes to row 1, column 1.
    for (int i = 0; i < boxes.size(); ++i)
        grid->addWidget(boxes[i], i / 2, i % 2);
    grid->setRowStretch(3, 1);
    grid->addWidget(cmdSaveData, 4, 1, Qt::AlignRight);

    txtFTPRoot = new QLineEdit(rootPage);
    txtFTPRoot->setObjectName(QStringLiteral("txtFTPRoot"));
    // The root cannot be typed. It is changed by the double click that the event filter catches,
    // which also saves it.
    txtFTPRoot->setReadOnly(true);
    txtFTPRoot->installEventFilter(this);
    SetFieldEntry(txtFTPRoot, FieldCheck::None, elaMsg);
    auto* rootLayout = new QVBoxLayout(rootPage);
    rootLayout->addWidget(new QLabel(QStringLiteral("FTP根目錄的位置"), rootPage));
    rootLayout->addWidget(txtFTPRoot);
    rootLayout->addStretch(1);

    connect(cmdSaveData, &QPushButton::clicked, this, &fmExportZELData::cmdSaveData_Click);
    connect(cmdExit, &QPushButton::clicked, this, &fmExportZELData::cmdExit_Click);
    cmdExit->setAutoDefault(false);
    // Comes last because InitForm works on all the controls made above.
    Form_Load();
}

void fmExportZELData::Form_Load()
{
    try {
        LoadChrome(StatusShows::UserID);
        elaMsg->setCaption(QString());
        InitForm();
    } catch (...) {
        ErrorReport(QStringLiteral("fmExportZELData_Form_Load"));
    }
}

void fmExportZELData::InitForm()
{
    try {
        ClearForm(this);
        FormCenter(this);
        // Outside gZELMode the window can be opened, but nothing can be exported from it.
        cmdSaveData->setEnabled(gZELMode);
        for (QCheckBox* c :
             {chkAddMenu, chkAddMatList, chkAddMatUsage, chkAddShift, chkAddxxCode, chkAddRptTimeSet})
            c->setChecked(false);
        txtFTPRoot->setText(startFTPRoot());
        tabPage->setCurrentIndex(0);
    } catch (...) {
        ErrorReport(QStringLiteral("fmExportZELData_InitForm"));
    }
}

void fmExportZELData::ShowForm()
{
    try {
        InitForm();
        exec();
    } catch (...) {
        ErrorReport(QStringLiteral("fmExportZELData_ShowForm"));
    }
}

// An UpdateDir in the INI file wins and is used as it stands, whatever the root is. Otherwise
// D:\FTP gives D:\FTP\Update.
QString fmExportZELData::exportFolder(const QString& ftpRoot)
{
    const QString updateDir = ReadINI(gIniFile, QStringLiteral("PARAM"), QStringLiteral("UpdateDir"));
    if (!updateDir.isEmpty())
        return updateDir;
    return AddSep(ftpRoot.trimmed(), QStringLiteral("\\")) + QStringLiteral("Update");
}

bool fmExportZELData::writeExport(const QString& filePath)
{
    struct Choice
    {
        QCheckBox* box;
        MasterSection section;
    };
    // The order here is the order of the sections in the file. The menu box stands for three
    // entries, so one tick writes types, items and notes together; of the types, those with a
    // TypeNo up to 900 are taken.
    const QList<Choice> sections{
        {chkAddMenu,
         [] {
             MasterSection s = menuTypeSection();
             s.where = QStringLiteral("TypeNo <= 900");
             return s;
         }()},
        {chkAddMenu, menuItemSection(QStringLiteral("AvailTime"), QStringLiteral("CtrlFlag"))},
        {chkAddMenu, menuNoteSection()},
        {chkAddMatList, matListSection()},
        {chkAddMatUsage, matUsageSection()},
        {chkAddShift, shiftSection()},
        {chkAddxxCode, codeSection()},
        {chkAddRptTimeSet, rptTimeSetSection()},
    };
    // Declared outside the try block so that the handlers can still discard it.
    TableCsvFile file(filePath);
    try {
        // The clock is read once, so that date and time in the heading line belong to the same
        // moment even around midnight.
        const QDateTime now = QDateTime::currentDateTime();
        file.writeLine(QStringLiteral("FILEDATE_") + DBDateDisp(now.date()) + QLatin1Char(' ') +
                       now.time().toString(QStringLiteral("HH:mm:ss")));
        for (const Choice& c : sections)
            if (c.box->isChecked())
                writeMasterSection(file, *gCnn, c.section);
        // Reached only when each ticked section was written without an exception; a failure on the
        // way leads to discard() instead.
        file.commit();
        return true;
    } catch (const TableCsvValueError& e) {
        // A value that cannot be written is shown in the message line of the window. Other errors
        // are reported together with gSQL, the shared text of the last statement. This handler
        // must stand before the general one, which would otherwise take its exceptions.
        file.discard();
        DispElaMsg(elaMsg, e.description());
        return false;
    } catch (...) {
        file.discard();
        ErrorReport(QStringLiteral("fmExportZELData_cmdSaveData_Click") + QStringLiteral("\r\n") + gSQL);
        return false;
    }
}

void fmExportZELData::cmdSaveData_Click()
{
    try {
        const QString root = txtFTPRoot->text().trimmed();
        if (root.isEmpty()) {
            DispElaMsg(elaMsg, QStringLiteral("未設定FTP根目錄的位置"));
            tabPage->setCurrentIndex(1);
            return;
        }
        if (!DirExists(root)) {
            DispElaMsg(elaMsg, QStringLiteral("FTP根目錄的位置不存在"));
            tabPage->setCurrentIndex(1);
            return;
        }
        const QString update = AddSep(root, QStringLiteral("\\")) + QStringLiteral("Update");
        if (!DirExists(update)) {
            // An error from MakeDirs is dropped because the second DirExists decides: if the
            // folder is there by then, whoever made it, the export goes on.
            try {
                MakeDirs(update);
            } catch (...) {
            }
            if (!DirExists(update)) {
                DispElaMsg(elaMsg, QStringLiteral("無法建立轉出目錄(") + update + QLatin1Char(')'));
                return;
            }
        }
        const QString folder = exportFolder(root);
        // Without a tick the file would hold nothing but its FILEDATE line, so nothing is written.
        if (!chkAddMenu->isChecked() && !chkAddMatList->isChecked() && !chkAddMatUsage->isChecked() &&
            !chkAddShift->isChecked() && !chkAddxxCode->isChecked() && !chkAddRptTimeSet->isChecked()) {
            DispElaMsg(elaMsg, QStringLiteral("請勾選要轉出的資料類型"));
            return;
        }
        // Lives to the end of the try block and so covers the whole of writeExport. On failure
        // writeExport has already shown its message, so nothing is added here.
        BusyPointer busy(this);
        if (writeExport(AddSep(folder, QStringLiteral("\\")) + QStringLiteral("Kavlin.txt")))
            DispElaMsg(elaMsg, QStringLiteral("轉出完成"));
    } catch (...) {
        ErrorReport(QStringLiteral("fmExportZELData_cmdSaveData_Click"));
    }
}

void fmExportZELData::txtFTPRoot_DblClick()
{
    try {
        SelectDir(this, txtFTPRoot);
        // Saved at once, without waiting for an export. An empty box is not saved, so the former
        // setting stays.
        if (!txtFTPRoot->text().isEmpty())
            settings::SaveSetting(kApp, programName(), kFTPRootKey, txtFTPRoot->text());
    } catch (...) {
        ErrorReport(QStringLiteral("fmExportZELData_txtFTPRoot_DblClick"));
    }
}

// Hiding ends the exec() loop in ShowForm and keeps the window object for the next use.
void fmExportZELData::cmdExit_Click()
{
    hide();
}

void fmExportZELData::closeEvent(QCloseEvent* e)
{
    // The close is refused and turned into the exit button's hide, so both ways out end alike.
    e->ignore();
    cmdExit_Click();
}

bool fmExportZELData::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtFTPRoot && event->type() == QEvent::MouseButtonDblClick) {
        txtFTPRoot_DblClick();
        // The double click ends here; otherwise the box would also select the word under the
        // pointer.
        return true;
    }
    return FormChrome::eventFilter(watched, event);
}

} // namespace zel
