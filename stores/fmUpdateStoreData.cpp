// The online send window: its set-up from the store online query program's files, the menu
// send and the price-file send over the store command protocol, and its events.
#include "stores/fmUpdateStoreData.h"

#include "dialogs/FieldEntry.h"
#include "dialogs/FormInstance.h"
#include "dialogs/frmSure.h"
#include "foundation/RecordSql.h"
#include "foundation/basBase.h"
#include "foundation/basComDlg.h"
#include "foundation/basTableText.h"
#include "foundation/basVS.h"
#include "hqdata/fdZEL.h"
#include "platform/FlexGrid.h"
#include "platform/IndexTab.h"
#include "platform/StatusPanel.h"
#include "platform/TextFile.h"
#include "platform/UserSettings.h"
#include "platform/ValidationGate.h"
#include "platform/WinPath.h"
#include "platform/Winsock.h"
#include "stores/MasterData.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace zel {

namespace {

// Has stores fetch files from the FTP root by commands over one socket. The menu send builds
// Kavlin.txt from the source store's database, logs in to each selected store, has it fetch the
// file and, if the user agrees, update its menu; the price-file send has the current store fetch
// an existing file. Both go through runSend, which locks the controls and closes the socket at the
// end. InitForm must run before a send: it reads the store list, passwords, port and waiting
// times, partly into the shared gStoreClient.
constexpr int kTwipsPerPixel = 15;
const QString kApp = QStringLiteral("ZEL");
const QString kLogStore = QStringLiteral("系統");

QString setting(const QString& key, const QString& fallback)
{
    return settings::GetSetting(kApp, programName(), key, fallback);
}

QFrame* lamp(QWidget* parent, const char* name, const char* colour)
{
    auto* f = new QFrame(parent);
    f->setObjectName(QLatin1String(name));
    // The 8 pixel corner radius is half the side of 16 pixels, so the square shows as a round
    // lamp.
    f->setFixedSize(16, 16);
    f->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid black; border-radius: 8px;")
                         .arg(QLatin1String(colour)));
    return f;
}

// A whole number of a text: its numeric value when it is one.
bool numberOf(const QString& text, double* value)
{
    // Surrounding spaces are allowed and fractions pass: " 12 " gives 12 and "2.5" gives 2.5,
    // while "12a" and an empty text fail. After a failure *value keeps its old content, so callers
    // set their default beforehand.
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (ok)
        *value = v;
    return ok;
}

} // namespace

fmUpdateStoreData& fmUpdateStoreData::instance()
{
    return FormInstance<fmUpdateStoreData>::get();
}

bool fmUpdateStoreData::isLoaded()
{
    return FormInstance<fmUpdateStoreData>::isLoaded();
}

void fmUpdateStoreData::unload()
{
    FormInstance<fmUpdateStoreData>::unload();
}

fmUpdateStoreData::fmUpdateStoreData(QWidget* parent)
    : FormChrome(
          [] {
              // The mode caption has to be in place before the base class gets the captions, so a
              // lambda called at once builds them inside the initializer list.
              Captions c(programName(), QStringLiteral("傳送基本資料到分店"));
              c.mode = QStringLiteral("作業模式");
              return c;
          }(),
          parent)
{
    setObjectName(QStringLiteral("fmUpdateStoreData"));
    setWindowTitle(QStringLiteral("UpdateStoreData"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // 9600 / 15 gives 640 pixels in width, 7800 / 15 gives 520 in height.
    setFixedSize(9600 / kTwipsPerPixel, 7800 / kTwipsPerPixel);

    Winsock1 = new Winsock(this);
    Winsock1->setObjectName(QStringLiteral("Winsock1"));

    tabPage = new IndexTab(this);
    tabPage->setObjectName(QStringLiteral("tabPage"));
    auto* storePage = new QWidget;
    storePage->setObjectName(QStringLiteral("page(0)"));
    auto* otherPage = new QWidget;
    otherPage->setObjectName(QStringLiteral("page(1)"));
    tabPage->addTab(storePage, QStringLiteral("分店列表"));
    tabPage->addTab(otherPage, QStringLiteral("其它"));
    bodyLayout()->addWidget(tabPage, 1);

    auto box = [](QWidget* page, const char* name) {
        auto* b = new QLineEdit(page);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    auto button = [](QWidget* page, const QString& text, const char* name) {
        auto* b = new QPushButton(text, page);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };

    // The store list page.
    txtStoreID = box(storePage, "txtStoreID");
    // Shows the source store and is filled from the current grid row by fgStore_AfterRowColChange,
    // so it takes no typing.
    txtStoreID->setReadOnly(true);
    txtStoreID->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0);"));
    auto* storeFrame = new QGroupBox(QStringLiteral("選擇要轉入的分店"), storePage);
    fgStore = new FlexGrid(storeFrame);
    fgStore->setObjectName(QStringLiteral("fgStore"));
    fgStore->setEditable(FlexGrid::EditNone);
    // The grid has two roles: the selected rows are the targets of the menu send, while the
    // current row names the source store and is the target of the price-file send.
    fgStore->setGridSelectionMode(FlexGrid::SelectionListBox);
    (new QVBoxLayout(storeFrame))->addWidget(fgStore);
    chkMenuMat = new QCheckBox(QStringLiteral("只傳送Menu及用料"), storePage);
    chkMenuMat->setObjectName(QStringLiteral("chkMenuMat"));
    txtTimeOut = box(storePage, "txtTimeOut");
    txtTimeOut->setFixedWidth(600 / kTwipsPerPixel);
    cmdSendData = button(storePage, QStringLiteral("開始傳送"), "cmdSendData");
    cmdSendPCFile = button(storePage, QStringLiteral("傳送變價檔"), "cmdSendPCFile");
    shpWait = lamp(storePage, "shpWait", "yellow");
    shpGo = lamp(storePage, "shpGo", "lime");
    shpError = lamp(storePage, "shpError", "red");

    auto* storeGrid = new QGridLayout(storePage);
    auto* sourceRow = new QHBoxLayout;
    sourceRow->addWidget(new QLabel(QStringLiteral("轉出分店"), storePage));
    sourceRow->addWidget(txtStoreID, 1);
    storeGrid->addLayout(sourceRow, 0, 0);
    storeGrid->addWidget(storeFrame, 1, 0, 6, 1);
    storeGrid->addWidget(chkMenuMat, 0, 1);
    auto* waitRow = new QHBoxLayout;
    waitRow->addWidget(new QLabel(QStringLiteral("傳送作業在"), storePage));
    waitRow->addWidget(txtTimeOut);
    storeGrid->addLayout(waitRow, 1, 1);
    storeGrid->addWidget(new QLabel(QStringLiteral("分鐘內，未得到回應，則中止作業"), storePage), 2, 1);
    auto* lamps = new QHBoxLayout;
    lamps->addWidget(shpWait);
    lamps->addWidget(shpGo);
    lamps->addWidget(shpError);
    lamps->addStretch(1);
    storeGrid->addLayout(lamps, 3, 1);
    storeGrid->addWidget(cmdSendData, 4, 1);
    storeGrid->addWidget(cmdSendPCFile, 5, 1);
    storeGrid->setRowStretch(6, 1);
    storeGrid->addWidget(
        new QLabel(QStringLiteral("本作業使用[分店線上查詢]設定檔:[C:\\VK35SQ\\IP.TXT]"), storePage), 7, 0, 1,
        2);
    storeGrid->setColumnStretch(0, 1);

    // The other page.
    auto* logFrame = new QGroupBox(QStringLiteral("作業記錄"), otherPage);
    fgLog = new FlexGrid(logFrame);
    fgLog->setObjectName(QStringLiteral("fgLog"));
    fgLog->setEditable(FlexGrid::EditNone);
    (new QVBoxLayout(logFrame))->addWidget(fgLog);
    txtFTPRoot = box(otherPage, "txtFTPRoot");
    // Changed only through the folder choice on a double click, which also saves the setting; the
    // same holds for txtVK35SQ.
    txtFTPRoot->setReadOnly(true);
    txtVK35SQ = box(otherPage, "txtVK35SQ");
    txtVK35SQ->setReadOnly(true);
    auto* otherGrid = new QGridLayout(otherPage);
    otherGrid->addWidget(logFrame, 0, 0, 1, 2);
    otherGrid->addWidget(new QLabel(QStringLiteral("FTP根目錄的位置"), otherPage), 1, 0);
    otherGrid->addWidget(txtFTPRoot, 1, 1);
    otherGrid->addWidget(new QLabel(QStringLiteral("線上即時查詢作業的目錄"), otherPage), 2, 0);
    otherGrid->addWidget(txtVK35SQ, 2, 1);
    otherGrid->setRowStretch(0, 1);

    for (QLineEdit* b : {txtStoreID, txtTimeOut, txtFTPRoot, txtVK35SQ})
        SetFieldEntry(b, FieldCheck::None, elaMsg);
    setValidateHandler(txtTimeOut, [this](bool* cancel) { txtTimeOut_Validate(cancel); });
    // QLineEdit has no double-click signal, so the window watches both boxes as an event filter.
    txtFTPRoot->installEventFilter(this);
    txtVK35SQ->installEventFilter(this);

    connect(cmdSendData, &QPushButton::clicked, this, &fmUpdateStoreData::cmdSendData_Click);
    connect(cmdSendPCFile, &QPushButton::clicked, this, &fmUpdateStoreData::cmdSendPCFile_Click);
    connect(cmdExit, &QPushButton::clicked, this, &fmUpdateStoreData::cmdExit_Click);
    cmdExit->setAutoDefault(false);
    connect(fgStore, &FlexGrid::AfterRowColChange, this, &fmUpdateStoreData::fgStore_AfterRowColChange);
    connect(Winsock1, &Winsock::Connected, this, &fmUpdateStoreData::Winsock1_Connect);
    connect(Winsock1, &Winsock::DataArrival, this, &fmUpdateStoreData::Winsock1_DataArrival);
    connect(Winsock1, &Winsock::Error, this, &fmUpdateStoreData::Winsock1_Error);
    // Comes after the controls, the socket and the connections exist, because InitForm fills the
    // grids and closes the socket.
    Form_Load();
}

fmUpdateStoreData::~fmUpdateStoreData()
{
    // Drops the passwords held by the window and the one in gStoreClient, which is shared and does
    // not go away with the window.
    m_vncPassword.clear();
    m_rowPasswords.clear();
    gStoreClient.password.clear();
}

void fmUpdateStoreData::Form_Load()
{
    try {
        LoadChrome(StatusShows::UserID);
        lblMode->setText(QStringLiteral("作業模式"));
        chkMenuMat->setChecked(true);
        elaMsg->setCaption(QString());
        InitForm();
    } catch (...) {
        ErrorReport(QStringLiteral("fmUpdateStoreData_Form_Load"));
    }
}

void fmUpdateStoreData::InitForm()
{
    try {
        // Runs before the fields get their values, as this method sets them anew at construction
        // and at every opening.
        ClearForm(this);
        FormCenter(this);
        const QString vk35 =
            AddSep(setting(QStringLiteral("VK35SQ"), QStringLiteral("C:\\VK35SQ\\")), QStringLiteral("\\"));
        const QString ftpRoot =
            AddSep(setting(QStringLiteral("FTPRoot"), QStringLiteral("D:\\FTPDir\\")), QStringLiteral("\\"));
        fgStore->setFixedRows(0);
        fgStore->setRows(0);
        // The list is indexed by grid row, so it has to be emptied together with the grid.
        m_rowPasswords.clear();

        if (DirExists(vk35)) {
            txtVK35SQ->setText(vk35);
            const QString list = vk35 + QStringLiteral("ip.txt");
            // The grid gets as many columns as the longest line has fields.
            int fields = 2;
            // A line with four commas counts as five fields. The floor of 2 keeps the store and
            // host columns in place for a missing, empty or short list.
            if (FileExists(list))
                for (const QString& line : readAnsiLines(list))
                    fields = std::max(fields, int(line.count(QLatin1Char(',')) + 1));
            fgStore->setCols(fields);
            LoadCSV2FG(list, fgStore, 1);
            // The service passwords (field 3) leave the grid at once: the grid shows the store,
            // its host and the further fields.
            for (int r = 0; r < fgStore->Rows(); ++r) {
                // One entry goes in for every row, an empty one for fixed rows or a list without a
                // third field, so that the index in m_rowPasswords equals the grid row.
                m_rowPasswords << (r >= fgStore->FixedRows() && fgStore->Cols() > 2
                                       ? fgStore->TextMatrix(r, 2)
                                       : QString());
                // Moves the later fields one column to the left over the password. With five
                // columns, column 2 takes column 3 and column 3 takes column 4, so "store, host,
                // password, X, Y" becomes "store, host, X, Y".
                for (int c = 2; c + 1 < fgStore->Cols(); ++c)
                    fgStore->setTextMatrix(r, c, fgStore->TextMatrix(r, c + 1));
                // Blanks the last column, whose value has moved left. With exactly three columns
                // the loop above does nothing, and this line is what removes the password.
                if (fgStore->Cols() > 2)
                    fgStore->setTextMatrix(r, fgStore->Cols() - 1, QString());
            }
            // Done once after all rows: dropping the column inside the loop would cut the last
            // field of the rows not yet shifted.
            if (fgStore->Cols() > 2)
                fgStore->setCols(fgStore->Cols() - 1);
            cmdSendData->setEnabled(true);
        } else {
            DispElaMsg(elaMsg, QStringLiteral("未安裝設定線上查詢系統(VK35SQ)，無法主動更新分店資料"));
            // Without this folder no list is read and the grid stays empty, so there is no store
            // to choose for the menu send.
            cmdSendData->setEnabled(false);
        }

        txtFTPRoot->setText(ftpRoot);
        if (fgStore->Rows() > fgStore->FixedRows()) {
            // No store of an earlier opening stays chosen.
            for (int r = fgStore->FixedRows(); r < fgStore->Rows(); ++r)
                fgStore->setIsSelected(r, false);
            fgStore->AutoSize(0, fgStore->Cols() - 1);
            fgStore->setRow(0);
        }

        double minutes = 0;
        const QString timeOut = setting(QStringLiteral("FTPTimeOut"), QString());
        // A missing, non-numeric or zero setting gives 10 minutes; " 15 " is shown as "15".
        // numberOf has to stand first in the condition because it fills minutes.
        txtTimeOut->setText(numberOf(timeOut, &minutes) && minutes != 0 ? timeOut.trimmed()
                                                                        : QStringLiteral("10"));

        fgLog->setFixedRows(0);
        fgLog->setRows(0);
        fgLog->setCols(3);
        // Leaves only the heading row, so the log starts empty at every opening.
        fgLog->setRows(1);
        fgLog->setFixedRows(1);
        fgLog->setTextMatrix(0, 0, QStringLiteral("作業時間"));
        fgLog->setTextMatrix(0, 1, QStringLiteral("分店名"));
        fgLog->setTextMatrix(0, 2, QStringLiteral("作業狀態"));

        const QString ini = vk35 + QStringLiteral("VK35SQ.ini");
        const QString vncPassword = ReadINI(ini, QStringLiteral("PARAM"), QStringLiteral("TCP_VNC_PWD"));
        // A password in the ini file applies to all stores and takes precedence over those of the
        // list; servicePassword makes that choice.
        m_hasVncPassword = !vncPassword.isEmpty();
        m_vncPassword = m_hasVncPassword ? Encrypt(vncPassword, CipherKey()) : QString();
        double steps = 0;
        // The result is ignored on purpose of the default: without a number, steps stays 0 and the
        // fallback below applies.
        numberOf(ReadINI(ini, QStringLiteral("PARAM"), QStringLiteral("ConnectTimeOut")), &steps);
        // Cuts off the fraction and limits the value to the 16-bit range before the casts, which
        // could not hold more: 12.9 becomes 12 and 40000 becomes 32767.
        const int wait = int(std::clamp(std::trunc(steps), -32768.0, 32767.0));
        // Zero, which also stands for a missing or non-numeric entry, becomes 60.
        gStoreClient.loginWait = qint16(wait == 0 ? 60 : wait);
        const QString port = ReadINI(ini, QStringLiteral("PARAM"), QStringLiteral("PORTNO"));
        // An absent entry gives port 3501.
        m_port = int(Val(port.isEmpty() ? QStringLiteral("3501") : port));
        const QString apid = ReadINI(ini, QStringLiteral("PARAM"), QStringLiteral("APID"));
        m_apid = apid.isEmpty() ? QStringLiteral("VK35") : apid;
        // The terminator is the single character with code 3, ETX in ASCII.
        gStoreClient.terminator = QString(QChar(3));

        // Each opening starts with a closed socket, dark lamps and the store page in front.
        closeStoreSocket();
        showLamps(false, false, false);
        tabPage->setCurrentIndex(0);
    } catch (...) {
        ErrorReport(QStringLiteral("fmUpdateStoreData_InitForm"));
    }
}

void fmUpdateStoreData::ShowForm(const QString& /*StoreID*/)
{
    try {
        InitForm();
        // Has to follow InitForm: making row 0 current there can fill the box through
        // fgStore_AfterRowColChange. Cleared here, the window opens without a source store.
        txtStoreID->clear();
        exec();
    } catch (...) {
        ErrorReport(QStringLiteral("fmDataBackup_ShowForom"));
    }
}

// ---- the menu file -----------------------------------------------------------------------

bool fmUpdateStoreData::writeMenuFile(const QString& procName, const QString& FilePath,
                                      const ConnectionPtr& cnn, bool allTables)
{
    // Stands outside the try so that both handlers can still reach it to discard what was written.
    TableCsvFile file(FilePath);
    try {
        // Raised inside the try, so a missing connection takes the same way as other failures:
        // file discarded, error reported, false returned.
        if (!cnn)
            throw Error(QStringLiteral("Object variable or With block variable not set"), 91);
        // The short file has five sections, the full one eight. The two also pass AvailTime and
        // CtrlFlag to the menu item section in opposite order, so the variants differ in more than
        // their length.
        QList<MasterSection> sections{
            menuTypeSection(),
            allTables ? menuItemSection(QStringLiteral("AvailTime"), QStringLiteral("CtrlFlag"))
                      : menuItemSection(QStringLiteral("CtrlFlag"), QStringLiteral("AvailTime")),
            menuNoteSection(), matListSection(), matUsageSection()};
        if (allTables)
            sections << shiftSection() << codeTypeSection() << codeSection();
        // The sections are written in list order over the one connection; the first failure leaves
        // the loop and the file is discarded.
        for (const MasterSection& s : sections)
            writeMasterSection(file, *cnn, s);
        // Every table empty: no file at all.
        file.commit();
        return true;
    } catch (const TableCsvValueError& e) {
        // A value that cannot be written is told on the panel and in the log under the source
        // store, without an error box. This handler must stay ahead of the general one, which
        // would otherwise take the error.
        file.discard();
        tell(e.description(), txtStoreID->text());
        return false;
    } catch (...) {
        file.discard();
        // gSQL is added to the report, so the message shows the SQL text along with the name of
        // the procedure.
        ErrorReport(procName + QStringLiteral("\r\n") + gSQL);
        return false;
    }
}

bool fmUpdateStoreData::GenDDMenuMAT(const QString& FilePath, const ConnectionPtr& cnn)
{
    return writeMenuFile(QStringLiteral("GenDDMenuMAT"), FilePath, cnn, false);
}

bool fmUpdateStoreData::GenDDMenu(const QString& FilePath, const ConnectionPtr& cnn)
{
    return writeMenuFile(QStringLiteral("GenDDMenu"), FilePath, cnn, true);
}

// ---- log, status and lamps ---------------------------------------------------------------

void fmUpdateStoreData::WriteLog(const QString& Message, const QString& Store)
{
    try {
        const QDateTime now = QDateTime::currentDateTime();
        // The tabs split the text into the three columns. Index 1 puts the entry right below the
        // heading, so the newest stands at the top. A message without a store is entered under
        // kLogStore.
        fgLog->AddItem(DBDateDisp(now.date()) + QLatin1Char(' ') +
                           now.time().toString(QStringLiteral("HH:mm:ss")) + QLatin1Char('\t') +
                           (Store.isEmpty() ? kLogStore : Store) + QLatin1Char('\t') + Message,
                       1);
        fgLog->AutoSize(0, fgLog->Cols() - 1);
    } catch (...) {
        ErrorReport(QStringLiteral("fmUpdateStoreData_WriteLog"));
    }
}

void fmUpdateStoreData::tell(const QString& text, const QString& store)
{
    // The panel shows only the latest text, while the log keeps it with time and store. Calls of
    // DispElaMsg alone leave no log entry.
    DispElaMsg(elaMsg, text);
    WriteLog(text, store);
}

void fmUpdateStoreData::showLamps(bool wait, bool go, bool error)
{
    shpWait->setVisible(wait);
    shpGo->setVisible(go);
    shpError->setVisible(error);
}

bool fmUpdateStoreData::goLampLit() const
{
    // isVisible() would be false whenever the other tab page is in front or the window is hidden;
    // isHidden() reads only the lamp's own state as set by showLamps.
    return !shpGo->isHidden();
}

void fmUpdateStoreData::setModeText(const QString& text)
{
    lblMode->setText(text);
}

void fmUpdateStoreData::clearStatus()
{
    elaMsg->setCaption(QString());
}

QString fmUpdateStoreData::servicePassword(int row) const
{
    // value() gives an empty string for a row outside the list instead of failing.
    return m_hasVncPassword ? m_vncPassword : m_rowPasswords.value(row);
}

QString fmUpdateStoreData::menuFilePath() const
{
    // The menu send writes, removes and announces this one file, so each target's round replaces
    // the file of the round before.
    return AddSep(txtFTPRoot->text(), QStringLiteral("\\")) + QStringLiteral("Kavlin.txt");
}

void fmUpdateStoreData::setSending(bool sending)
{
    // Read by runSend against a second start, and by closeEvent and reject to keep the window
    // open.
    m_sending = sending;
    // The window's controls, not the window itself: the questions and boxes of a send open
    // over it and must take the user's answer.
    tabPage->setEnabled(!sending);
    cmdExit->setEnabled(!sending);
}

// ---- the sends ---------------------------------------------------------------------------

void fmUpdateStoreData::runSend(const QString& procName, const std::function<void()>& send)
{
    // A send opens boxes that process events, so another start could arrive before the first has
    // ended; it is dropped.
    if (m_sending)
        return;
    setSending(true);
    // The window may be destroyed while a box inside the send processes events. The pointer then
    // turns null, and the code below leaves the members alone.
    const QPointer<fmUpdateStoreData> self(this);
    // The window comes back and the socket is closed however the send ends.
    const auto done = qScopeGuard([this, self] {
        if (!self)
            return;
        // The guard is declared before the try, so this runs after the handler too: an error
        // report appears while the controls are still locked.
        setSending(false);
        closeStoreSocket();
    });
    try {
        if (fgStore->Rows() == 1) {
            DispElaMsg(elaMsg, QStringLiteral("未在分店即時傳送作業內，設定分店資訊"));
            return;
        }
        send();
    } catch (...) {
        // After an exception from the file choice, dlgFile would still point to a dialog that has
        // already left its scope.
        if (self)
            dlgFile = nullptr;
        ErrorReport(procName);
    }
}

void fmUpdateStoreData::cmdSendData_Click()
{
    runSend(QStringLiteral("fmUpdateStoreData_cmdSendData_Click"), [this] {
        // Checked once before any store is handled, since the file is built in this folder.
        if (!DirExists(txtFTPRoot->text())) {
            DispElaMsg(elaMsg, QStringLiteral("FTP SERVER 根目錄設定錯誤"));
            return;
        }
        const QString file = menuFilePath();
        for (int row = fgStore->FixedRows(); row < fgStore->Rows(); ++row) {
            if (!fgStore->IsSelected(row))
                continue;
            // The source is the store in the text box, the target the selected row. They may
            // differ: with A in the box and rows B and C selected, A's tables go to B and C.
            const QString source = txtStoreID->text();
            const QString target = fgStore->TextMatrix(row, colStoreID);
            QString err;
            // gStoreCnn must be on the source store before the file is built from it. On failure
            // the user sees the reason and the next selected row is tried.
            if (!ConnetStoreDB(source, err)) {
                frmSure::instance().SHOWMSG(err, QStringLiteral("訊息視窗"), QStringLiteral("N"));
                continue;
            }
            tell(QStringLiteral("開始產生基本資料檔"), source);
            // The old file goes first, so data of an earlier round cannot be fetched when the
            // build fails or writes no file. If it cannot be removed, the exception ends the whole
            // send, not just this store.
            if (FileExists(file) && !QFile::remove(resolvePath(file)))
                throw Error(QStringLiteral("Permission denied: ") + file, 70);
            // Ticked, the box limits the file to the five menu and material sections; otherwise
            // shifts and codes go along.
            const bool written =
                chkMenuMat->isChecked() ? GenDDMenuMAT(file, gStoreCnn) : GenDDMenu(file, gStoreCnn);
            if (!written) {
                tell(QStringLiteral("無法產生分店基本資料檔"), source);
                continue;
            }
            tell(QStringLiteral("已產生基本資料檔"), source);

            QString failText;
            if (!LoginStore(*this, fgStore->TextMatrix(row, colHost), m_port, servicePassword(row),
                            failText)) {
                tell(failText, target);
                // The loop goes on to another host, so the socket has to be closed here and not
                // only at the end of the send.
                closeStoreSocket();
                continue;
            }
            tell(QStringLiteral("連線成功"), target);
            DispElaMsg(elaMsg, QStringLiteral("開始傳送檔案"));
            // One value serves both commands below, each of which gets the full time.
            const double wait = Val(txtTimeOut->text());
            // The socket carries only the command; the store itself then fetches the named file
            // from the FTP root.
            if (FTPGet(m_apid, QStringLiteral("FTPGET ,,Kavlin.txt"), *Winsock1, wait, QStringLiteral("00")))
                tell(QStringLiteral("成功將MENU傳到") + target, target);
            else
                tell(QStringLiteral("傳送失敗"), target);
            if (frmSure::instance().SHOWMSG(QStringLiteral("是否要立即更新分店的MENU？"),
                                            QStringLiteral("立即資料更新"), QStringLiteral("Y"))) {
                tell(QStringLiteral("開始更新分店的MENU"), target);
                // The command is built from gStoreClient.replyBody as the FTPGET exchange left it,
                // so no other exchange with a store may be put in between.
                if (UPDDAT(m_apid, QStringLiteral("UPDDAT ") + gStoreClient.replyBody, *Winsock1, wait,
                           QStringLiteral("00")))
                    tell(QStringLiteral("成功更新分店的MENU"), target);
                else
                    tell(QStringLiteral("更新資料庫失敗"), target);
            }
            // Ends this store's connection before the next selected row logs in on the same
            // socket.
            closeStoreSocket();
        }
        DispElaMsg(elaMsg, QStringLiteral("作業完成"));
    });
}

void fmUpdateStoreData::cmdSendPCFile_Click()
{
    runSend(QStringLiteral("fmUpdateStoreData_cmdSendPCFile_Click"), [this] {
        // Takes the current row and ignores the selection, so a price file goes to one store at a
        // time.
        const int row = fgStore->Row();
        if (row < fgStore->FixedRows() || row >= fgStore->Rows()) {
            DispElaMsg(elaMsg, QStringLiteral("請選擇要傳送的分店"));
            return;
        }
        const QString target = fgStore->TextMatrix(row, colStoreID);
        const QString root = txtFTPRoot->text();
        if (!DirExists(root)) {
            DispElaMsg(elaMsg, QStringLiteral("設定FTP根目錄資料夾錯誤"));
            return;
        }
        // The absolute form serves both as the start folder of the dialog and for the folder
        // comparison after the choice.
        const QString rootFolder = QFileInfo(resolvePath(root)).absoluteFilePath();
        QString chosen;
        {
            QFileDialog dialog(this, QString(), rootFolder);
            dialog.setObjectName(QStringLiteral("dlgFile"));
            dialog.setOption(QFileDialog::DontUseNativeDialog, true);
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setFileMode(QFileDialog::ExistingFile);
            dialog.setNameFilter(QStringLiteral("PC檔案(PC*.txt)"));
            // Set only while the dialog is open, since the dialog is a local object of this block.
            dlgFile = &dialog;
            const QPointer<fmUpdateStoreData> self(this);
            const bool accepted = dialog.exec() == QDialog::Accepted;
            if (!self)
                return;
            dlgFile = nullptr;
            if (accepted && !dialog.selectedFiles().isEmpty())
                chosen = dialog.selectedFiles().first();
        }
        // The user cancelled: the send ends without a message and before any login.
        if (chosen.isEmpty())
            return;
        const QString name = GetFileName(chosen);
        // The store fetches the file by its name from the FTP root: a file chosen elsewhere
        // would have the store fetch another file of that name, or none.
        if (QFileInfo(QFileInfo(chosen).absolutePath()).canonicalFilePath() !=
            QFileInfo(rootFolder).canonicalFilePath()) {
            // The comparison resolves links and "..", so another spelling of the root still
            // passes. With the root "D:\FTPDir", "D:\FTPDir\PC1.txt" is accepted and
            // "D:\FTPDir\SUB\PC1.txt" ends here.
            DispElaMsg(elaMsg, QStringLiteral("變價檔必須在FTP根目錄內:") + name);
            return;
        }
        QString failText;
        if (!LoginStore(*this, fgStore->TextMatrix(row, colHost), m_port, servicePassword(row), failText)) {
            tell(failText, target);
            // No close is needed here, unlike in the menu send: there is no next store, and
            // runSend closes the socket on the way out.
            return;
        }
        tell(QStringLiteral("連線成功"), target);
        DispElaMsg(elaMsg, QStringLiteral("開始傳送檔案:") + name);
        if (FTPGet(m_apid, QStringLiteral("FTPGET ,, ") + name, *Winsock1, Val(txtTimeOut->text()),
                   QStringLiteral("00")))
            tell(QStringLiteral("成功傳送變價檔:") + gStoreClient.replyBody, target);
        else
            tell(QStringLiteral("傳送失敗"), target);
    });
}

// ---- the other events --------------------------------------------------------------------

void fmUpdateStoreData::txtTimeOut_Validate(bool* cancel)
{
    try {
        const QString text = txtTimeOut->text().trimmed();
        // An empty box passes and leaves the saved setting as it was.
        if (text.isEmpty())
            return;
        double minutes = 0;
        QString refusal;
        // numberOf fills minutes for the second test, so the order matters. "abc" gets the first
        // refusal, "0" and "-5" the second, and "2.5" is accepted.
        if (!numberOf(text, &minutes))
            refusal = QStringLiteral("一定要是數字");
        else if (minutes <= 0)
            refusal = QStringLiteral("一定要大於零");
        if (refusal.isEmpty()) {
            // Saved as typed, without the outer spaces; InitForm reads it back at the next
            // opening.
            settings::SaveSetting(kApp, programName(), QStringLiteral("FTPTimeOut"), text);
            return;
        }
        DispElaMsg(elaMsg, refusal);
        txtTimeOut->selectAll();
        *cancel = true;
    } catch (...) {
        ErrorReport(QStringLiteral("fmUpdateStoreData_txtTimeOut_Validate"));
    }
}

void fmUpdateStoreData::fgStore_AfterRowColChange(int oldRow, int /*oldCol*/, int newRow, int /*newCol*/)
{
    // A move within the same row changes nothing. The range check skips the fixed rows and
    // positions outside the grid, which have no store ID to show.
    if (newRow == oldRow || newRow < fgStore->FixedRows() || newRow >= fgStore->Rows())
        return;
    txtStoreID->setText(fgStore->TextMatrix(newRow, colStoreID));
}

void fmUpdateStoreData::txtFTPRoot_DblClick()
{
    try {
        SelectDir(this, txtFTPRoot);
        // An empty box is not saved, so the earlier setting stays in force for the next opening.
        if (!txtFTPRoot->text().isEmpty())
            settings::SaveSetting(kApp, programName(), QStringLiteral("FTPRoot"), txtFTPRoot->text());
    } catch (...) {
        ErrorReport(QStringLiteral("fmUpdateStoreData_txtFTPRoot_DblClick"));
    }
}

void fmUpdateStoreData::txtVK35SQ_DblClick()
{
    try {
        // Only the box and the setting change here. The store list, passwords and port of the new
        // folder are read by InitForm when the window is opened again.
        SelectDir(this, txtVK35SQ);
        if (!txtVK35SQ->text().isEmpty())
            settings::SaveSetting(kApp, programName(), QStringLiteral("VK35SQ"), txtVK35SQ->text());
    } catch (...) {
        ErrorReport(QStringLiteral("fmUpdateStoreData_txtVK35SQ_DblClick"));
    }
}

void fmUpdateStoreData::Winsock1_Connect()
{
    // The three socket events are passed on with the window as argument, the same window that
    // LoginStore gets, so the handling of the protocol stays out of this class.
    StoreSocket_Connect(*this);
}

void fmUpdateStoreData::Winsock1_DataArrival(long bytesTotal)
{
    StoreSocket_DataArrival(*this, bytesTotal);
}

void fmUpdateStoreData::Winsock1_Error(int Number, const QString& Description)
{
    StoreSocket_Error(*this, Number, Description);
}

void fmUpdateStoreData::cmdExit_Click()
{
    // Ends the exec() in ShowForm and keeps the object for the next opening.
    hide();
}

void fmUpdateStoreData::closeEvent(QCloseEvent* e)
{
    // The close is refused in every case: without a send the window is hidden instead, during one
    // it stays.
    e->ignore();
    if (!m_sending)
        cmdExit_Click();
}

void fmUpdateStoreData::reject()
{
    // Escape reaches a dialog as reject() without a close event, so the check in closeEvent alone
    // would not keep the window open during a send.
    if (!m_sending)
        FormChrome::reject();
}

bool fmUpdateStoreData::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == txtFTPRoot) {
            txtFTPRoot_DblClick();
            // Ends the event here, so the box does not also mark the word under the mouse.
            return true;
        }
        if (watched == txtVK35SQ) {
            txtVK35SQ_DblClick();
            return true;
        }
    }
    // Other events, and double clicks on other objects, keep the handling of the base class.
    return FormChrome::eventFilter(watched, event);
}

} // namespace zel
