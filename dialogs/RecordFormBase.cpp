/*
 * Drives a record window made of an edit page and a list grid, both laid out from a Design.
 * ExecQuery fills the grid, DataDisp copies its current row into the boxes, and PageRecord gathers
 * the boxes again for the Design's add and update functions; afterwards RefreshFGListRow reads the
 * stored row back into the grid. m_mode decides what cmdEXEC_Click and cmdCancel_Click do, and the
 * Set...Mode methods change it together with buttons, locks and page. m_displayed holds the grid
 * row shown in the boxes, 0 for none. Form_Load has to run before a query, because InitForm sets
 * BaseSQL and the grid's columns.
 */
#include "dialogs/RecordFormBase.h"

#include "dialogs/FormGeometry.h"
#include "dialogs/frmPrint.h"
#include "foundation/Globals.h"
#include "foundation/RecordSql.h"
#include "foundation/basADODB.h"
#include "foundation/basADOFG.h"
#include "foundation/basBase.h"
#include "foundation/basMsg.h"
#include "platform/FlexGrid.h"
#include "platform/IndexTab.h"
#include "platform/ReportEngine.h"
#include "platform/StatusPanel.h"
#include "platform/ValidationGate.h"
#include "platform/WinPath.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace zel {

const QString RecordFormBase::INITMODE = QStringLiteral("INITMODE");
const QString RecordFormBase::BROWSEMODE = QStringLiteral("BROWSEMODE");
const QString RecordFormBase::ADDNEWMODE = QStringLiteral("ADDNEWMODE");
const QString RecordFormBase::UPDATEMODE = QStringLiteral("UPDATEMODE");
const QString RecordFormBase::PRINTCFGMODE = QStringLiteral("PRINTCFGMODE");

namespace {

constexpr int kButtonHeight = 495;
constexpr int kBarWidth = 1335;
constexpr int kLabelWidth = 1500;

void enable(std::initializer_list<QWidget*> controls, bool on)
{
    for (QWidget* c : controls)
        c->setEnabled(on);
}

} // namespace

// The base class is initialised before m_design, so it reads design.captions before the move. The
// body must use m_design, as design has been moved from by then.
RecordFormBase::RecordFormBase(Design design, QWidget* parent)
    : FormChrome(design.captions, parent), m_design(std::move(design))
{
    setWindowTitle(m_design.windowCaption);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    resize(form::px(m_design.widthTwips), form::px(m_design.heightTwips));
    buildFrame();

    setKeyButton(Qt::Key_F2, cmdEXEC);
    setKeyButton(Qt::Key_F4, cmdCancel);
    setKeyButton(Qt::Key_Home, cmdFirst);
    setKeyButton(Qt::Key_End, cmdLast);
    setKeyButton(Qt::Key_PageUp, cmdPrevious);
    setKeyButton(Qt::Key_PageDown, cmdNext);
    // These can be used without the check of the box being left, so an unfinished entry does not
    // hold the user there. cmdEXEC, which stores the record, is not exempted here.
    for (QWidget* w : std::initializer_list<QWidget*>{cmdAddnew, cmdQuery, cmdCancel, cmdExit, elaSBar})
        setCausesValidation(w, false);

    connect(cmdEXEC, &QPushButton::clicked, this, [this] { cmdEXEC_Click(); });
    connect(cmdAddnew, &QPushButton::clicked, this, [this] { cmdAddnew_Click(); });
    connect(cmdQuery, &QPushButton::clicked, this, [this] { cmdQuery_Click(); });
    connect(cmdUpdate, &QPushButton::clicked, this, [this] { cmdUpdate_Click(); });
    connect(cmdDelete, &QPushButton::clicked, this, [this] { cmdDelete_Click(); });
    connect(cmdPrint, &QPushButton::clicked, this, [this] { cmdPrint_Click(); });
    connect(cmdBrowse, &QPushButton::clicked, this, [this] { cmdBrowse_Click(); });
    connect(cmdFirst, &QPushButton::clicked, this, [this] { cmdFirst_Click(); });
    connect(cmdPrevious, &QPushButton::clicked, this, [this] { cmdPrevious_Click(); });
    connect(cmdNext, &QPushButton::clicked, this, [this] { cmdNext_Click(); });
    connect(cmdLast, &QPushButton::clicked, this, [this] { cmdLast_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { cmdExit_Click(); });
    connect(fgList, &FlexGrid::RowColChange, this, [this] { fgList_RowColChange(); });
    connect(fgList, &FlexGrid::MouseDown, this,
            [this](int button, int shift, double x, double y) { fgList_MouseDown(button, shift, x, y); });
    connect(fgList, &FlexGrid::AfterSort, this, [this] { fgList_AfterSort(); });
    connect(mnuFGReset, &QAction::triggered, this, [this] { mnuFGReset_Click(); });
    connect(elaMsg, &StatusPanel::Click, this, [this] { elaMsg_Click(); });
}

RecordFormBase::~RecordFormBase() = default;

// The button gets elaCBar as its parent but no place in the layout; buildFrame adds it to
// m_commands itself. elaCBar must therefore exist before the first call.
QPushButton* RecordFormBase::commandButton(const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, elaCBar);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumHeight(form::px(kButtonHeight));
    b->setAutoDefault(false);
    return b;
}

void RecordFormBase::buildFrame()
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    bodyLayout()->addLayout(row, 1);

    elaMain = new StatusPanel(this);
    elaMain->setObjectName(QStringLiteral("elaMain"));
    row->addWidget(elaMain, 1);
    elaCBar = new StatusPanel(this);
    elaCBar->setObjectName(QStringLiteral("elaCBar"));
    elaCBar->setFixedWidth(form::px(kBarWidth));
    row->addWidget(elaCBar);

    // The command bar, top to bottom.
    m_commands = new QVBoxLayout(elaCBar);
    m_commands->setContentsMargins(4, 4, 4, 4);
    cmdAddnew = commandButton("cmdAddnew", QStringLiteral("&A新增"));
    cmdQuery = commandButton("cmdQuery", QStringLiteral("&Q查詢"));
    cmdUpdate = commandButton("cmdUpdate", QStringLiteral("&U修正"));
    cmdDelete = commandButton("cmdDelete", QStringLiteral("&D刪除"));
    cmdPrint = commandButton("cmdPrint", QStringLiteral("&P列印"));
    cmdBrowse = commandButton("cmdBrowse", QStringLiteral("&B瀏覽"));
    cmdPrevious = commandButton("cmdPrevious", QString());
    cmdNext = commandButton("cmdNext", QString());
    cmdFirst = commandButton("cmdFirst", QString());
    cmdLast = commandButton("cmdLast", QString());
    cmdEXEC = commandButton("cmdEXEC", QStringLiteral("&Y確認"));
    cmdCancel = commandButton("cmdCancel", QStringLiteral("&X取消"));
    cmdPrevious->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
    cmdNext->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    cmdFirst->setIcon(style()->standardIcon(QStyle::SP_MediaSkipBackward));
    cmdLast->setIcon(style()->standardIcon(QStyle::SP_MediaSkipForward));
    cmdBrowse->setEnabled(m_design.browseEnabled);
    for (QPushButton* b : {cmdAddnew, cmdQuery, cmdUpdate, cmdDelete, cmdPrint, cmdBrowse})
        m_commands->addWidget(b);
    // Each pair shares one line of the bar: previous beside next, first beside last.
    for (auto pair : {std::pair{cmdPrevious, cmdNext}, std::pair{cmdFirst, cmdLast}}) {
        auto* line = new QHBoxLayout;
        line->setSpacing(2);
        line->addWidget(pair.first);
        line->addWidget(pair.second);
        m_commands->addLayout(line);
    }
    m_commands->addWidget(cmdEXEC);
    m_commands->addWidget(cmdCancel);
    // The stretch must stay the last item of the bar, because addCommand inserts just before it.
    m_commands->addStretch(1);

    // The pages.
    for (int i = 0; i < 2; ++i) {
        // Page 0 holds the record and page 1 the list. The tabs are added in the same order, so
        // showRecordPage and showListPage can use these numbers as tab indexes.
        elapage[i] = new StatusPanel(elaMain);
        elapage[i]->setObjectName(QStringLiteral("elapage(%1)").arg(i));
    }
    buildRecordPage(elapage[0]);
    fgList = new FlexGrid(elapage[1]);
    fgList->setObjectName(m_design.gridName);
    fgList->setFixedRows(1);
    // With no fixed columns, column 0 is data like the others.
    fgList->setFixedCols(0);
    // One row is the header alone, an empty list. Data rows start at 1, which is what the tests
    // for Rows() < 2 and Rows() > 1 elsewhere rely on.
    fgList->setRows(1);
    fgList->setGridSelectionMode(FlexGrid::SelectionByRow);
    fgList->setEditable(FlexGrid::EditNone);
    auto* list = new QVBoxLayout(elapage[1]);
    list->setContentsMargins(2, 2, 2, 2);
    list->addWidget(fgList);

    auto* main = new QVBoxLayout(elaMain);
    main->setContentsMargins(2, 2, 2, 2);
    // tabPage is created for the tabbed design alone. Otherwise both pages are visible one above
    // the other, and the methods that switch pages test the pointer and do nothing.
    if (m_design.pages == Pages::Tabbed) {
        tabPage = new IndexTab(elaMain);
        tabPage->setObjectName(QStringLiteral("tabPage"));
        tabPage->addTab(elapage[0], QStringLiteral("資料視窗"));
        tabPage->addTab(elapage[1], QStringLiteral("瀏覽視窗"));
        main->addWidget(tabPage);
    } else {
        main->addWidget(elapage[0]);
        main->addWidget(elapage[1], 1);
    }

    pupFGMenu = new QMenu(this);
    pupFGMenu->setObjectName(QStringLiteral("pupFGMenu"));
    mnuFGReset = pupFGMenu->addAction(QStringLiteral("重設瀏覽視窗"));
    mnuFGReset->setObjectName(QStringLiteral("mnuFGReset"));
}

// One line per field, a field marked "same line" beside the one before it, each box after its
// label; the order of creation is the tab order.
void RecordFormBase::buildRecordPage(QWidget* page)
{
    auto* rows = new QVBoxLayout(page);
    rows->setContentsMargins(6, 6, 6, 6);
    QList<QHBoxLayout*> lines;
    int index = 0;
    for (const Field& f : m_design.fields) {
        // The first field opens a line even when it is marked "same line", since there is no
        // earlier line to join and lines.last() needs one.
        const bool newLine = lines.isEmpty() || !f.sameLine;
        if (newLine) {
            lines << new QHBoxLayout;
            rows->addLayout(lines.last());
        } else {
            lines.last()->addSpacing(12);
        }
        auto* label = new QLabel(f.caption, page);
        // The index counts labels over the whole page, not per line: "Label1(0)", "Label1(1)" and
        // so on in field order.
        label->setObjectName(QStringLiteral("Label1(%1)").arg(index++));
        label->setAlignment(Qt::AlignRight | (f.lines > 1 ? Qt::AlignTop : Qt::AlignVCenter));
        // The fixed width goes to the label that starts a line, so the first boxes of all lines
        // begin at the same place; later labels take their natural width.
        if (newLine)
            label->setFixedWidth(form::px(kLabelWidth));
        QWidget* box = nullptr;
        if (f.lines > 1) {
            auto* p = new QPlainTextEdit(page);
            // The height follows the font: three lines at a line spacing of 15 give 3 * 15 + 10 =
            // 55 pixels.
            p->setFixedHeight(p->fontMetrics().lineSpacing() * f.lines + 10);
            p->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            box = p;
        } else {
            box = new QLineEdit(page);
        }
        box->setObjectName(f.name);
        box->setFixedWidth(form::px(f.widthTwips));
        // A read-only field is no tab stop: UnlockForm keeps it locked and grey in every mode.
        if (f.readOnly)
            box->setFocusPolicy(Qt::ClickFocus);
        lines.last()->addWidget(label);
        lines.last()->addWidget(box);
        // f.check is handed over here alone, so a check on a field without entryKeys is not
        // attached by this page.
        if (f.entryKeys)
            SetFieldEntry(box, f.check, elaMsg);
        // The boxes are found by name later, so names must be unique: a second field with the same
        // name would replace the first in the map.
        m_fields.insert(f.name, box);
    }
    for (QHBoxLayout* line : lines)
        line->addStretch(1);
    rows->addStretch(1);
    // Null when the design has no field "txtRNo" or gives it several lines, because a
    // QPlainTextEdit fails the cast. The methods that use txtRNo test it first.
    txtRNo = qobject_cast<QLineEdit*>(m_fields.value(QStringLiteral("txtRNo")));
}

void RecordFormBase::addCommand(QPushButton* button)
{
    button->setParent(elaCBar);
    button->setMinimumHeight(form::px(kButtonHeight));
    button->setAutoDefault(false);
    // The last item is the stretch, so the button lands below cmdCancel and above the empty space.
    // The bar starts with 11 items: the first added button goes in at index 10, the next at 11.
    m_commands->insertWidget(m_commands->count() - 1, button);
}

QString RecordFormBase::DataFolderFile(const QString& extension)
{
    // Goes up from the program's folder and into DAT beside it; a program name of X1 and ".Ptmp"
    // give "\..\DAT\FgX1.Ptmp" after the application path.
    return AppPath() + QStringLiteral("\\..\\DAT\\Fg") + programName() + extension;
}

// SetPrintCfgMode writes this file and RestoreListLayout reads it, so the path must not change
// between the two.
QString RecordFormBase::LayoutFile() const
{
    if (m_design.layoutFolder == LayoutFolder::Program)
        return AppPath() + QStringLiteral("\\Fg") + programName() + QStringLiteral(".Ptmp");
    return DataFolderFile(QStringLiteral(".Ptmp"));
}

QWidget* RecordFormBase::firstEditField() const
{
    return field(m_design.firstEditField);
}

QString RecordFormBase::ModeCaption(const QString& word) const
{
    return LocalMsg(word);
}

// Empties the message line too, so a message meant to be seen after a mode change has to be set
// after it.
void RecordFormBase::setMode(const QString& word)
{
    m_mode = word;
    lblMode->setText(ModeCaption(word));
    elaMsg->setCaption(QString());
}

void RecordFormBase::showRecordPage()
{
    if (tabPage)
        tabPage->setCurrentIndex(0);
}

void RecordFormBase::showListPage()
{
    if (tabPage)
        tabPage->setCurrentIndex(1);
}

bool RecordFormBase::recordPageInFront() const
{
    // Without tabs the record page is visible all the time and counts as in front.
    return !tabPage || tabPage->currentIndex() == 0;
}

// ---- opening and closing -------------------------------------------------------------------------

void RecordFormBase::Form_Load()
{
    try {
        LoadChrome(StatusShows::UserID);
        lblMode->setToolTip(gDBType);
        sys().processEvents();
        InitForm();
    } catch (...) {
        ErrorReport(QStringLiteral("Form_Load"));
    }
}

void RecordFormBase::InitForm()
{
    try {
        BaseSQL = m_design.baseQuery;
        fgList->setFormatString(m_design.gridHeader);
        fgList->setExplorerBarSort(true);
        // The init state comes before the query: ExecQuery switches to browse mode when it finds
        // rows, and SetInitMode afterwards would clear the record it shows. An empty list simply
        // stays in init mode.
        SetInitMode();
        if (m_design.listAtOnce)
            ExecQuery();
    } catch (...) {
        ErrorReport(QStringLiteral("InitForm"));
    }
}

void RecordFormBase::showEvent(QShowEvent* event)
{
    if (m_design.maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    FormChrome::showEvent(event);
}

void RecordFormBase::cmdExit_Click()
{
    // Two separate steps, so that a failure in clearing the message cannot keep the window from
    // closing.
    runStep(OnError::Ignore, QString(), [&] { elaMsg->setCaption(QString()); });
    runStep(OnError::Ignore, QString(), [&] { done(QDialog::Rejected); });
}

void RecordFormBase::Form_QueryUnload()
{
    cmdExit_Click();
}

void RecordFormBase::closeEvent(QCloseEvent* event)
{
    // Closing by the frame is the exit: nothing is asked and nothing kept.
    Form_QueryUnload();
    event->accept();
}

void RecordFormBase::elaMsg_Click()
{
    runStep(OnError::Ignore, QString(), [&] { elaMsg->setCaption(QString()); });
}

void RecordFormBase::keyPressEvent(QKeyEvent* event)
{
    // Escape is no command of these windows (the dialog would close on it).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // This applies to the plain key; Escape with a modifier still goes to FormChrome.
        event->accept();
        return;
    }
    FormChrome::keyPressEvent(event);
}

// ---- modes ---------------------------------------------------------------------------------------

void RecordFormBase::SetButtons(const QString& mode)
{
    // Any word other than INITMODE and BROWSEMODE counts as editing, so a further mode would get
    // cmdEXEC and cmdCancel and lose the query, change and navigation buttons.
    const bool init = mode == INITMODE, browse = mode == BROWSEMODE;
    const bool editing = !init && !browse; // ADDNEWMODE, UPDATEMODE, PRINTCFGMODE
    enable({cmdAddnew, cmdQuery}, init || browse);
    enable({cmdUpdate, cmdDelete, cmdPrint}, browse);
    if (editing)
        cmdBrowse->setEnabled(false);
    enable({cmdFirst, cmdPrevious, cmdNext, cmdLast}, browse);
    enable({cmdEXEC, cmdCancel}, editing);
}

void RecordFormBase::ShowModePage(const QString& mode)
{
    if (!tabPage)
        return;
    // Adding and updating have no case here and keep the page that is in front.
    if (mode == INITMODE)
        showRecordPage();
    else if (mode == BROWSEMODE || mode == PRINTCFGMODE)
        showListPage();
}

void RecordFormBase::SetInitMode()
{
    try {
        ClearForm(this);
        LockForm(this);
        setMode(INITMODE);
        // The boxes were just cleared and show no row. Data rows start at 1, so 0 matches none of
        // them.
        m_displayed = 0;
        SetButtons(INITMODE);
        EnableEdit(false);
        ShowModePage(INITMODE);
    } catch (...) {
        ErrorReport(QStringLiteral("SetInitMode"));
    }
    // Focus comes after SetButtons has enabled the button, since a disabled widget cannot take it.
    // A failure here does not matter to the mode.
    runStep(OnError::Ignore, QString(), [&] { cmdAddnew->setFocus(); });
}

// Changes the state of the window without loading a record; filling the boxes is left to DataDisp
// or the caller.
void RecordFormBase::SetBrowseMode()
{
    try {
        LockForm(this);
        setMode(BROWSEMODE);
        SetButtons(BROWSEMODE);
        EnableEdit(false);
        ShowModePage(BROWSEMODE);
    } catch (...) {
        ErrorReport(QStringLiteral("SetBrowseMode"));
    }
}

void RecordFormBase::SetAddNewMode()
{
    try {
        ClearForm(this);
        UnlockForm(this);
        setMode(ADDNEWMODE);
        // The boxes are empty now, but the grid keeps its current row, which is how
        // cmdCancel_Click can bring the former record back.
        m_displayed = 0;
        SetButtons(ADDNEWMODE);
        EnableEdit(true);
        ShowModePage(ADDNEWMODE);
    } catch (...) {
        ErrorReport(QStringLiteral("SetAddNewMode"));
    }
}

// Unlike SetAddNewMode this neither clears the boxes nor resets m_displayed: the user edits the
// record that is shown.
void RecordFormBase::SetUpdateMode()
{
    try {
        UnlockForm(this);
        setMode(UPDATEMODE);
        SetButtons(UPDATEMODE);
        EnableEdit(true);
        ShowModePage(UPDATEMODE);
    } catch (...) {
        ErrorReport(QStringLiteral("SetUpdateMode"));
    }
}

void RecordFormBase::SetPrintCfgMode()
{
    try {
        setMode(PRINTCFGMODE);
        try {
            // The layout is saved before anything about the grid changes, so the file holds the
            // state to which RestoreListLayout returns.
            fgList->SaveGrid(LayoutFile(), FlexGrid::FileAll);
        } catch (...) {
            // Without its layout file the grid could not be given back: no print-column mode.
            ErrorReport(QStringLiteral("SetPrintCfgMode"));
            // m_mode is PRINTCFGMODE already, so it has to be set back; cmdPrint_Click looks at it
            // to learn whether column picking really began.
            SetBrowseMode();
            return;
        }
        // Selection mode and row are noted before the grid is switched over; RestoreListLayout
        // puts both back.
        m_selectionBeforePrint = int(fgList->GridSelectionMode());
        m_rowBeforePrint = fgList->Row();
        // Sorting is switched off because a click in the header now picks a column; moving columns
        // is allowed so that their order can be changed too.
        fgList->setExplorerBarSort(false);
        fgList->setExplorerBarMove(true);
        fgList->setGridSelectionMode(FlexGrid::SelectionByColumn);
        SetButtons(PRINTCFGMODE);
        EnableEdit(false);
        ShowModePage(PRINTCFGMODE);
    } catch (...) {
        ErrorReport(QStringLiteral("SetPrintCfgMode"));
    }
    runStep(OnError::Ignore, QString(), [&] { cmdEXEC->setFocus(); });
}

void RecordFormBase::EnableEdit(bool flag)
{
    try {
        elaMsg->setCaption(QString());
        if (flag) {
            // While a record is edited the grid is disabled, so the user cannot move to another
            // row in it and the current row remains the one being edited.
            fgList->setEnabled(false);
            if (QWidget* first = firstEditField())
                first->setFocus();
        } else {
            fgList->setEnabled(true);
        }
    } catch (...) {
        ErrorReport(QStringLiteral("EnableEdit"));
    }
}

// ---- list and record -----------------------------------------------------------------------------

bool RecordFormBase::ExecQuery()
{
    try {
        elaMsg->setCaption(QString());
        // The order clause is joined directly to BaseSQL, so the separating space must come from
        // one of the two texts.
        gSQL = BaseSQL + m_design.listOrder;
        FGLoad(fgList, gSQL);
        // Rows() includes the header, so a list with one record has 2 rows.
        const bool rows = fgList->Rows() > 1;
        if (rows || m_design.sizeColumnsWhenEmpty)
            fgList->AutoSize(0, fgList->Cols() - 1);
        if (rows) {
            fgList->setRow(1);
            // The mode changes before the display: setMode and EnableEdit empty the message line,
            // and DataDisp then writes the record's position there.
            SetBrowseMode();
            DataDisp();
        }
        // An empty list also returns true; false means that the load failed.
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("ExecQuery"));
        return false;
    }
}

void RecordFormBase::DataDisp()
{
    try {
        elaMsg->setCaption(QString());
        const BusyPointer busy(this);
        const int r = fgList->Row();
        if (fgList->Rows() > 1 && r >= 1) {
            // A field whose gridCol is negative or beyond the last column is not in the list, and
            // its box keeps what it holds.
            for (const Field& f : m_design.fields)
                if (f.gridCol >= 0 && f.gridCol < fgList->Cols())
                    SetBoxText(m_fields.value(f.name), fgList->TextMatrix(r, f.gridCol));
            // Noted so that fgList_RowColChange does not load the same row again when just the
            // column changes.
            m_displayed = r;
            // The header is left out of the total: row 3 of a grid with 11 rows shows "第3/10筆資料".
            elaMsg->setCaption(QStringLiteral("第%1/%2筆資料").arg(r).arg(fgList->Rows() - 1));
        }
    } catch (...) {
        ErrorReport(QStringLiteral("DataDisp"));
    }
}

QString RecordFormBase::RowSelector() const
{
    // RNo is compared as a number, without quotes: 12 gives " Where RNo = 12". The text is
    // appended to BaseSQL, which must therefore have no WHERE or ORDER BY of its own.
    return QStringLiteral(" Where RNo = ") + (txtRNo ? txtRNo->text() : QString());
}

// Must run before the switch to browse mode, because m_mode tells it whether to append a row or
// reread the current one.
bool RecordFormBase::RefreshFGListRow()
{
    try {
        if (m_mode == ADDNEWMODE) {
            // A new record gets a placeholder row at the end of the list and that row becomes
            // current, so that the stored record is read into it below.
            fgList->AddItem(QStringLiteral("0\t\t"));
            fgList->setRow(fgList->Rows() - 1);
        }
        gSQL = BaseSQL + RowSelector();
        const bool read = FGLoadRow(fgList, gSQL);
        // The boxes already hold this record, so the row counts as displayed and the row event has
        // no reason to load it again.
        m_displayed = fgList->Row();
        return read;
    } catch (...) {
        ErrorReport(QStringLiteral("RefreshFGListRow"));
        return false;
    }
}

Record RecordFormBase::PageRecord() const
{
    // newRecord can preset values for fields that are not on the page; the loop then overwrites
    // just those that have a box and a record field.
    Record record = m_design.newRecord ? m_design.newRecord() : Record();
    for (const Field& f : m_design.fields)
        if (!f.recordField.isEmpty())
            record.set(f.recordField, BoxText(m_fields.value(f.name)));
    return record;
}

// Accepts the record as it stands. ExecAddNew and ExecUpdate call it first and store nothing when
// it returns false.
bool RecordFormBase::DataCheck()
{
    try {
        elaMsg->setCaption(QString());
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("DataCheck"));
        return false;
    }
}

bool RecordFormBase::ExecAddNew()
{
    try {
        // A design without an add function stores nothing, and cmdEXEC_Click reports that as an
        // error.
        if (!DataCheck() || !m_design.addRecord)
            return false;
        // Kept in a variable because RNo is read back from it after the add. That number goes into
        // txtRNo, where RowSelector needs it to find the new row.
        Record record = PageRecord();
        if (!m_design.addRecord(record, gCnn))
            return false;
        if (txtRNo)
            txtRNo->setText(record.value(QStringLiteral("RNo")).toString());
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("ExecAddNew"));
        return false;
    }
}

bool RecordFormBase::ExecUpdate()
{
    try {
        if (!DataCheck() || !m_design.updateRecord)
            return false;
        // Nothing is read back from this record, so a temporary is enough; the result is the
        // update function's own answer.
        return m_design.updateRecord(PageRecord(), gCnn);
    } catch (...) {
        ErrorReport(QStringLiteral("ExecUpdate"));
        return false;
    }
}

bool RecordFormBase::ExecDelete()
{
    try {
        const QString rno = txtRNo ? txtRNo->text().trimmed() : QString();
        // No number means no record to delete, so the call ends before DelByRNo. The text was
        // trimmed, so a box with blanks alone counts as empty.
        if (rno.isEmpty())
            return false;
        return DelByRNo(m_design.deleteTable, static_cast<long long>(Val(rno)));
    } catch (...) {
        ErrorReport(QStringLiteral("ExecDelete"));
        return false;
    }
}

// Grants the edit without taking a lock. cmdUpdate_Click enters update mode only on true, so a
// false here would leave the record in browse mode.
bool RecordFormBase::ExecLockEdit()
{
    try {
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("ExecLockEdit"));
        return false;
    }
}

void RecordFormBase::ExecLockRelease()
{
}

// ---- printing ------------------------------------------------------------------------------------

void RecordFormBase::keepPickedColumns()
{
    // Outside column picking the grid is left alone, which is why a print straight from browse
    // mode shows the columns as they are.
    if (fgList->GridSelectionMode() != FlexGrid::SelectionByColumn)
        return;
    // The picked columns are read before the selection mode changes, since they belong to the
    // column selection.
    const QList<int> picked = fgList->SelectedCols();
    fgList->setGridSelectionMode(FlexGrid::SelectionListBox);
    // With nothing picked, no column is hidden and the whole list is printed.
    if (picked.isEmpty())
        return;
    // With 4 columns and 0 and 2 picked, columns 1 and 3 are hidden. They stay hidden until
    // RestoreListLayout loads the saved layout.
    for (int c = 0; c < fgList->Cols(); ++c)
        if (!picked.contains(c))
            fgList->setColHidden(c, true);
}

void RecordFormBase::showGridReport(const QString& title)
{
    // The report window is one shared instance, so title and program name are set for each report.
    // The document is complete before exec() shows it and waits for the user.
    frmPrint& report = frmPrint::instance();
    report.fvHeader = title;
    report.fvProgID = programName();
    report.vsp->StartDoc();
    report.vsp->RenderControl(fgList);
    report.vsp->EndDoc();
    report.exec();
}

bool RecordFormBase::ExecPrint()
{
    try {
        elaMsg->setCaption(QString());
        keepPickedColumns();
        showGridReport(m_design.reportTitle);
        // True says that the report was built and shown without an error; whether the user printed
        // it on paper is not known here.
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("ExecPrint"));
        return false;
    }
}

void RecordFormBase::RestoreListLayout(const QString& procName)
{
    try {
        // Loading the saved layout also undoes the hiding and moving of columns. The row is set
        // back only if it is a data row of the loaded grid.
        fgList->LoadGrid(LayoutFile());
        // A click in the header made the first row current: the row shown is current again.
        if (m_rowBeforePrint >= fgList->FixedRows() && m_rowBeforePrint < fgList->Rows())
            fgList->setRow(m_rowBeforePrint);
    } catch (...) {
        // The columns as the window designs them, and the list read again.
        ErrorReport(procName);
        fgList->setFormatString(m_design.gridHeader);
        ExecQuery();
    }
    // These settings follow both ways out, the loaded layout and the list read again, so header
    // clicks sort once more and no longer move columns.
    fgList->setExplorerBarMove(false);
    fgList->setExplorerBarSort(true);
    fgList->setGridSelectionMode(FlexGrid::GridSelection(m_selectionBeforePrint));
}

// ---- commands ------------------------------------------------------------------------------------

void RecordFormBase::cmdEXEC_Click()
{
    elaMsg->setCaption(QString());
    const BusyPointer busy(this);
    // Switched off while the command runs, so that it cannot be started twice. The failed branches
    // switch it on again for another try; after success SetBrowseMode keeps it off.
    cmdEXEC->setEnabled(false);
    try {
        if (m_mode == ADDNEWMODE) {
            if (ExecAddNew()) {
                // The list is refreshed while m_mode is still ADDNEWMODE, since that makes
                // RefreshFGListRow append a row. The message comes last because SetBrowseMode
                // empties the line.
                RefreshFGListRow();
                SetBrowseMode();
                elaMsg->setCaption(LocalMsg(QStringLiteral("ADDED")));
            } else {
                elaMsg->setCaption(LocalMsg(QStringLiteral("ErrorIO")));
                cmdEXEC->setEnabled(true);
            }
        } else if (m_mode == UPDATEMODE) {
            bool stored = ExecUpdate();
            if (m_design.releaseLockAfterUpdate)
                ExecLockRelease();
            // The update writer counts no rows: a row that someone deleted meanwhile is found
            // out only when it cannot be read back.
            if (stored)
                stored = RefreshFGListRow();
            if (stored) {
                SetBrowseMode();
                elaMsg->setCaption(LocalMsg(QStringLiteral("UPDATED")));
            } else {
                elaMsg->setCaption(LocalMsg(QStringLiteral("ErrorIO")));
                cmdEXEC->setEnabled(true);
            }
        } else if (m_mode == PRINTCFGMODE) {
            // The result is kept in a variable because the layout must be restored after a failed
            // print too, and the message can be set only after the mode change.
            const bool printed = ExecPrint();
            RestoreListLayout(QStringLiteral("cmdExec_Click"));
            SetBrowseMode();
            elaMsg->setCaption(LocalMsg(printed ? QStringLiteral("PrintOK") : QStringLiteral("ErrorPrint")));
        } else {
            // In the other modes there is nothing to carry out, so the button just gets its state
            // back.
            cmdEXEC->setEnabled(true);
        }
    } catch (...) {
        ErrorReport(QStringLiteral("cmdExec_Click"));
    }
}

void RecordFormBase::cmdAddnew_Click()
{
    runStep(OnError::Ignore, QString(), [&] {
        elaMsg->setCaption(QString());
        SetAddNewMode();
    });
}

void RecordFormBase::cmdUpdate_Click()
{
    runStep(OnError::Ignore, QString(), [&] {
        elaMsg->setCaption(QString());
        if (ExecLockEdit())
            SetUpdateMode();
    });
}

void RecordFormBase::cmdQuery_Click()
{
    try {
        elaMsg->setCaption(QString());
        bool found = false;
        {
            // The inner block ends the busy state before the button is used again.
            const BusyPointer busy(this);
            cmdQuery->setEnabled(false);
            found = ExecQuery();
        }
        // Enabled before setFocus(), since a disabled button cannot take the focus. After a failed
        // query the focus returns here for another try.
        cmdQuery->setEnabled(true);
        if (!found)
            cmdQuery->setFocus();
    } catch (...) {
        ErrorReport(QStringLiteral("cmdQuery_Click"));
        cmdQuery->setEnabled(true);
    }
}

void RecordFormBase::cmdDelete_Click()
{
    try {
        elaMsg->setCaption(QString());
        cmdDelete->setEnabled(false);
        if (fgList->Rows() < 2) {
            // With an empty list the button stays off, as there is no record it could delete.
            elaMsg->setCaption(LocalMsg(QStringLiteral("NoDataToDelete")));
            return;
        }
        if (MsgBox(LocalMsg(QStringLiteral("ConfirmDelete")), vbYesNo, MsgIcon::Question) != vbYes) {
            cmdDelete->setEnabled(true);
            return;
        }
        if (!ExecDelete()) {
            MsgBox(LocalMsg(QStringLiteral("ErrorDelRec")), vbOKOnly, MsgIcon::Critical);
            cmdDelete->setEnabled(true);
            return;
        }
        // The row leaves the list only after the database delete has succeeded, so a failed delete
        // leaves the list unchanged.
        fgList->RemoveItem(fgList->Row());
        // The last record is gone and just the header is left, so the window returns to its empty
        // state.
        if (fgList->Rows() < 2) {
            SetInitMode();
            return;
        }
        // Called directly, because the current row number can be the same as before: if row 3 is
        // deleted and the next record moves up to row 3, the row event would take it as already
        // displayed.
        DataDisp();
        // selectRow counts from the first data row: with one fixed row, grid row 3 is passed as 2.
        fgList->selectRow(fgList->Row() - fgList->FixedRows());
        if (m_design.gridFocusAfterDelete)
            fgList->setFocus();
        cmdDelete->setEnabled(true);
    } catch (...) {
        ErrorReport(QStringLiteral("cmdDelete_Click"));
    }
}

void RecordFormBase::cmdPrint_Click()
{
    try {
        elaMsg->setCaption(QString());
        const BusyPointer busy(this);
        if (MsgBox(QStringLiteral("是否要選擇列印欄位?"), vbYesNo + vbDefaultButton2, MsgIcon::Question) == vbYes) {
            SetPrintCfgMode();
            // SetPrintCfgMode falls back to browse mode when it cannot save the layout, so the
            // hint appears only if picking has begun. The printing itself then waits for cmdEXEC.
            if (m_mode == PRINTCFGMODE)
                elaMsg->setCaption(QStringLiteral("請點選標題區選擇要列印的欄位"));
        } else {
            ExecPrint();
        }
    } catch (...) {
        ErrorReport(QStringLiteral("cmdPrint_Click"));
    }
}

void RecordFormBase::cmdBrowse_Click()
{
    runStep(OnError::Ignore, QString(), [&] {
        if (!tabPage)
            return;
        elaMsg->setCaption(QString());
        // Switches between the pages without changing the mode or the record.
        if (recordPageInFront()) {
            showListPage();
            fgList->setFocus();
        } else {
            showRecordPage();
            cmdBrowse->setFocus();
        }
    });
}

void RecordFormBase::cmdCancel_Click()
{
    try {
        elaMsg->setCaption(QString());
        if (m_mode == ADDNEWMODE) {
            // With no record to return to, the window goes back to its empty state; otherwise the
            // grid's current row, untouched by the adding, fills the boxes again.
            if (fgList->Rows() < 2) {
                SetInitMode();
            } else {
                DataDisp();
                SetBrowseMode();
            }
        } else if (m_mode == UPDATEMODE) {
            // The edits are overwritten with the values in the grid; nothing is read from the
            // database.
            DataDisp();
            ExecLockRelease();
            SetBrowseMode();
        } else if (m_mode == PRINTCFGMODE) {
            // Nothing was printed, but the grid was set up for picking columns and needs its
            // layout, row and sorting back as after a print.
            RestoreListLayout(QStringLiteral("cmdCancel_Click"));
            SetBrowseMode();
        }
    } catch (...) {
        ErrorReport(QStringLiteral("cmdCancel_Click"));
    }
}

// ---- navigation ----------------------------------------------------------------------------------

void RecordFormBase::cmdFirst_Click()
{
    try {
        elaMsg->setCaption(QString());
        if (fgList->Rows() <= 1)
            return;
        // Setting the row raises RowColChange, and that handler shows the record, so this method
        // does not call DataDisp. The next three commands work the same way.
        if (fgList->Row() != 1)
            fgList->setRow(1);
        else
            elaMsg->setCaption(LocalMsg(QStringLiteral("RecBOF")));
    } catch (...) {
        ErrorReport(QStringLiteral("cmdFirst_Click"));
    }
}

void RecordFormBase::cmdPrevious_Click()
{
    try {
        elaMsg->setCaption(QString());
        if (fgList->Rows() <= 1)
            return;
        // Row 1 is the first record; going below it would reach the header.
        if (fgList->Row() > 1)
            fgList->setRow(fgList->Row() - 1);
        else
            elaMsg->setCaption(LocalMsg(QStringLiteral("RecBOF")));
    } catch (...) {
        ErrorReport(QStringLiteral("cmdPrevious_Click"));
    }
}

void RecordFormBase::cmdNext_Click()
{
    try {
        elaMsg->setCaption(QString());
        if (fgList->Rows() <= 1)
            return;
        // In a grid with 11 rows the last record is row 10: from 9 the step is taken, from 10 the
        // end message appears.
        if (fgList->Row() + 1 < fgList->Rows())
            fgList->setRow(fgList->Row() + 1);
        else
            elaMsg->setCaption(LocalMsg(QStringLiteral("RecEOF")));
    } catch (...) {
        ErrorReport(QStringLiteral("cmdNext_Click"));
    }
}

void RecordFormBase::cmdLast_Click()
{
    try {
        elaMsg->setCaption(QString());
        if (fgList->Rows() <= 1)
            return;
        // Rows() - 1 is the last record because the header takes row 0.
        if (fgList->Row() != fgList->Rows() - 1)
            fgList->setRow(fgList->Rows() - 1);
        else
            elaMsg->setCaption(LocalMsg(QStringLiteral("RecEOF")));
    } catch (...) {
        ErrorReport(QStringLiteral("cmdLast_Click"));
    }
}

// ---- grid events ---------------------------------------------------------------------------------

void RecordFormBase::fgList_RowColChange()
{
    try {
        // In the other modes the boxes may hold text being entered, or the user is picking
        // columns; loading a row would overwrite the entry.
        if (m_mode != BROWSEMODE)
            return;
        const int r = fgList->Row();
        // A move to another column of the same row raises this event too and needs no reload.
        if (r != m_displayed)
            DataDisp();
        if (r < fgList->FixedRows())
            return;
        // The grid row is turned into a model row first, because the model's index does not count
        // rows as the grid does.
        const QRect cell =
            fgList->visualRect(fgList->gridModel()->index(fgList->gridModel()->modelRow(r), 0));
        // Just the top and height are compared, with x held at 0, so sideways scrolling does not
        // matter. A row that is partly cut off is not contained and is scrolled into view as well.
        if (!fgList->viewport()->rect().contains(QRect(0, cell.top(), 1, cell.height())))
            fgList->ShowCell(r, 0);
    } catch (...) {
        ErrorReport(QStringLiteral("fgList_RowColChange"));
    }
}

void RecordFormBase::fgList_MouseDown(int button, int, double, double)
{
    try {
        // popup() returns at once; the user's choice arrives later through the triggered signal of
        // mnuFGReset.
        if (button == 2)
            pupFGMenu->popup(QCursor::pos());
    } catch (...) {
        ErrorReport(QStringLiteral("fgList_MouseDown"));
    }
}

void RecordFormBase::fgList_AfterSort()
{
    runStep(OnError::Ignore, QString(), [&] {
        if (fgList->Rows() > 1)
            fgList->setRow(1);
        // Called even if row 1 was current before: the sort may have put another record there
        // while the row number stayed the same, and the row event would not notice that.
        DataDisp();
    });
}

} // namespace zel
