/*
 * Maintains systems, their menus and the items of each menu on three pages that depend on each
 * other. Switching pages copies the chosen system and menu into fvAPID and fvMenuNo, and loading,
 * adding and deleting on the later pages rely on those two values. Cell edits are written to the
 * database as soon as they are validated, and Cancel refuses an edit that was not accepted.
 * Changes that touch several tables run in a Transaction on gCnn, the connection the record
 * writers are given too.
 */
#include "admin/fmAPMenu.h"

#include "admin/AdminForms.h"
#include "admin/fdQZ_APSYS.h"
#include "admin/fdQZ_MENU.h"
#include "admin/fdQZ_MENUITEM.h"
#include "admin/fdQZ_PROG.h"
#include "dialogs/FormInstance.h"
#include "foundation/basADODB.h"
#include "foundation/basADOFG.h"
#include "foundation/basBase.h"
#include "foundation/basMsg.h"
#include "foundation/basVS.h"
#include "platform/FlexGrid.h"
#include "platform/IndexTab.h"
#include "platform/StatusPanel.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <optional>

namespace zel {

namespace {

const QString kNoSystem = QStringLiteral("請先選擇系統別!");
const QString kNoProgram = QStringLiteral("需先輸入程式代號");

// The whole part (the greatest whole number not above it) of a numeric text: a plain decimal
// number with an optional sign, point and exponent, blanks around it allowed. None for any
// other text.
std::optional<qlonglong> wholeNumber(const QString& text)
{
    // Digits are required on at least one side of the point, so "5." and ".5" pass while "1,000",
    // "12a" and an empty text do not.
    static const QRegularExpression numeric(
        QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
    if (!numeric.match(text).hasMatch())
        return std::nullopt;
    // Rounds down, unlike cellNumber, which cuts toward zero: "2.7" gives 2, "-2.5" gives -3 and
    // "1e2" gives 100.
    const double v = std::floor(text.trimmed().toDouble());
    // An exponent can pass the pattern and still be too large: "1e20" is refused here.
    if (!std::isfinite(v) || std::fabs(v) >= 9.0e15)
        return std::nullopt;
    return qlonglong(v);
}

// The stored row of a table as a record of its writer, by record number.
Record storedRow(Record r, const QString& table, const QString& rno)
{
    // The cell's text reaches the SQL only as a number made by cellNumber.
    RecordsetPtr rs =
        gCnn->OpenRecordset(QStringLiteral("Select * From ") + table + QStringLiteral(" Where RNo = ") +
                            QString::number(admin::cellNumber(rno)));
    // The row may have been deleted since the grid was loaded. The edit handlers catch this error
    // and refuse the edit.
    if (rs->EOF_())
        throw Error(QStringLiteral("%1 has no row %2 any more").arg(table, rno));
    // Copies every field the writer knows, including columns the grid does not show. The update
    // rewrites all its columns, so without this the hidden ones would lose their values.
    for (const QString& name : r.fieldNames())
        r.set(name, rs->value(name));
    return r;
}

// Sets the record's fields named after the grid's columns from the row's cells.
void fromCells(Record& r, const FlexGrid* g, int row, std::initializer_list<const char*> columns)
{
    // The names must follow the grid's columns from column 0 without a gap. RNo comes first
    // because the later update finds its row by it.
    int c = 0;
    for (const char* name : columns)
        r.set(QString::fromLatin1(name), g->TextMatrix(row, c++));
}

} // namespace

// Builds the controls, connects the signals and loads the data last, when everything the load
// touches exists.
fmAPMenu::fmAPMenu(QWidget* parent)
    : FormChrome(
          {QStringLiteral("fmApMenu"), QStringLiteral("系統主選單設定作業"), QStringLiteral("&Z 結束")},
          parent)
{
    setObjectName(QStringLiteral("fmAPMenu"));
    setWindowTitle(QStringLiteral("系統主選單設定作業"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(1000, 640);
    setWindowState(Qt::WindowMaximized);

    tabPage = admin::makeTabs(
        this, {QStringLiteral("系統設定"), QStringLiteral("主選單設定"), QStringLiteral("作業項目設定")},
        elaPage);
    // The fixed columns hold the keys of each level: RNo here, RNo and APID for menus, and RNo,
    // APID and MenuNo for items.
    fgAP = admin::makeGrid("fgAP", elaPage[0], 1);
    fgMenu = admin::makeGrid("fgMenu", elaPage[1], 2);
    fgMenuItem = admin::makeGrid("fgMenuItem", elaPage[2], 3);
    cmdAddAPSYS = admin::makeButton("cmdAddAPSYS", QStringLiteral("&A 新增"), elaPage[0]);
    cmdDelAPSYS = admin::makeButton("cmdDelAPSYS", QStringLiteral("&D 刪除"), elaPage[0]);
    cmdDBPwd = admin::makeButton("cmdDBPwd", QStringLiteral("&P 資料庫密碼"), elaPage[0]);
    cmdAddMenu = admin::makeButton("cmdAddMenu", QStringLiteral("&A 新增"), elaPage[1]);
    cmdDelMenu = admin::makeButton("cmdDelMenu", QStringLiteral("&D 刪除"), elaPage[1]);
    cmdAddMenuItem = admin::makeButton("cmdAddMenuItem", QStringLiteral("&A 新增"), elaPage[2]);
    cmdDelMenuItem = admin::makeButton("cmdDelMenuItem", QStringLiteral("&D 刪除"), elaPage[2]);
    admin::layoutPage(elaPage[0], fgAP, {cmdAddAPSYS, cmdDelAPSYS, cmdDBPwd});
    admin::layoutPage(elaPage[1], fgMenu, {cmdAddMenu, cmdDelMenu});
    admin::layoutPage(elaPage[2], fgMenuItem, {cmdAddMenuItem, cmdDelMenuItem});
    bodyLayout()->addWidget(tabPage, 1);

    connect(tabPage, &IndexTab::Switch, this, &fmAPMenu::tabPage_Switch);
    connect(cmdAddAPSYS, &QPushButton::clicked, this, &fmAPMenu::cmdAddAPSYS_Click);
    connect(cmdAddMenu, &QPushButton::clicked, this, &fmAPMenu::cmdAddMenu_Click);
    connect(cmdAddMenuItem, &QPushButton::clicked, this, &fmAPMenu::cmdAddMenuItem_Click);
    connect(cmdDelAPSYS, &QPushButton::clicked, this, &fmAPMenu::cmdDelAPSYS_Click);
    connect(cmdDelMenu, &QPushButton::clicked, this, &fmAPMenu::cmdDelMenu_Click);
    connect(cmdDelMenuItem, &QPushButton::clicked, this, &fmAPMenu::cmdDelMenuItem_Click);
    connect(cmdDBPwd, &QPushButton::clicked, this, &fmAPMenu::cmdDBPwd_Click);
    connect(cmdExit, &QPushButton::clicked, this, &fmAPMenu::cmdExit_Click);
    connect(fgAP, &FlexGrid::ValidateEdit, this, &fmAPMenu::fgAP_ValidateEdit);
    connect(fgMenu, &FlexGrid::ValidateEdit, this, &fmAPMenu::fgMenu_ValidateEdit);
    connect(fgMenuItem, &FlexGrid::ValidateEdit, this, &fmAPMenu::fgMenuItem_ValidateEdit);
    const struct
    {
        FlexGrid* grid;
        const char* proc;
    } keyed[] = {{fgAP, "fmAPMenu_fgAP_KeyDown"},
                 {fgMenu, "fmAPMenu_fgMenu_KeyDown"},
                 {fgMenuItem, "fmAPMenu_fgMenuItem_KeyDown"}};
    for (const auto& k : keyed) {
        FlexGrid* g = k.grid;
        const QString proc = QString::fromLatin1(k.proc);
        // g and proc are captured by value, because both loop variables are gone by the time a key
        // is pressed.
        connect(g, &FlexGrid::KeyDown, this, [this, g, proc](int* code, int) { gridKeyDown(g, code, proc); });
        connect(g, &FlexGrid::KeyPress, this, &fmAPMenu::gridKeyPress);
    }
    Form_Load();
}

fmAPMenu::~fmAPMenu() = default;

void fmAPMenu::ShowForm(QWidget* owner)
{
    FormInstance<fmAPMenu>::showModal(owner);
}

void fmAPMenu::status(const QString& text)
{
    DispElaMsg(elaMsg, text);
}

// ---- load and pages ---------------------------------------------------------------------------

void fmAPMenu::Form_Load()
{
    admin::loadChrome(*this);
    BusyPointer busy;
    runStep(OnError::Report, QStringLiteral("主畫面載入"), [&] { InitForm(); });
}

// Prepares the grids and loads the systems only; menus and items are loaded when their page is
// entered.
void fmAPMenu::InitForm()
{
    try {
        fgAP->setCols(8);
        for (FlexGrid* g : {fgAP, fgMenu, fgMenuItem})
            g->setEditable(FlexGrid::EditKbdMouse);
        // The trailing separator leaves an empty eighth caption, in line with the 8 columns set
        // above.
        fgAP->setFormatString(
            QStringLiteral("序號|代 號|系 統 名 稱|Server更新目錄|Client更新目錄|程式執行路徑|ADO連線設定|"));
        fgMenu->setFormatString(QStringLiteral("序號|系統別|排序號|選 單 標 題|備 註"));
        // The handlers address cells by these positions: 3 is ItemNo, 4 ProgID, 5 ProgName and 6
        // ProgType. Moving a column means changing the queries and the edit handlers with it.
        fgMenuItem->setFormatString(QStringLiteral("序號|系統別|選單|項次|程式代號|程式名稱|類別"));
        loadSystems();
        tabPage->setCurrentIndex(0);
    } catch (...) {
        ErrorReport(QStringLiteral("InitForm"));
    }
    // A step of its own, so it runs even when the load failed. Pending events are handled first so
    // that the grid's width is up to date.
    runStep(OnError::Ignore, QString(), [&] {
        sys().processEvents();
        widenConnectionColumn();
    });
}

void fmAPMenu::widenConnectionColumn()
{
    // The connection string takes the grid's width but for the number column and a margin.
    const int twips = fgAP->viewport()->width() * 15 - fgAP->ColWidth(0) - 500;
    // Widths are in twips, 15 to a pixel at 96 dpi. A viewport of 1000 pixels with a number column
    // of 800 twips gives 15000 - 800 - 500 = 13700. The column is only ever widened, so a longer
    // fitted text keeps its room.
    if (fgAP->Cols() > 6 && twips > fgAP->ColWidth(6))
        fgAP->setColWidth(6, twips);
}

// The zero timer fires once control is back in the event loop, after the show has been handled.
// Having this window as its context, it is dropped if the window is destroyed first.
void fmAPMenu::showEvent(QShowEvent* event)
{
    FormChrome::showEvent(event);
    // The grid has its width only once the window shows.
    QTimer::singleShot(0, this,
                       [this] { runStep(OnError::Ignore, QString(), [this] { widenConnectionColumn(); }); });
}

// The selected fields must stay in the order of the grid's columns, since fgAP_ValidateEdit reads
// them back by position.
void fmAPMenu::loadSystems()
{
    FGLoad(fgAP,
           QStringLiteral("Select RNo, APID, APName, ServerPath, ClientPath, ClientEXEPath, ADOCntStr ") +
               QStringLiteral(" From QZ_APSYS Order by RNo "));
    admin::sizeColumns(fgAP);
}

// Depends on fvAPID, which tabPage_Switch sets before calling this.
void fmAPMenu::loadMenus()
{
    FGLoad(fgMenu, QStringLiteral("Select RNo, APID, MenuNo, Caption, Remark ") +
                       QStringLiteral(" From QZ_MENU ") + QStringLiteral(" Where APID = ") + QuotStr(fvAPID) +
                       QStringLiteral(" Order by MenuNo "));
    admin::sizeColumns(fgMenu);
}

// The left join keeps items whose code has no QZ_PROG row; their name and type stay empty. The
// join needs APID as well as ProgID, because a program belongs to one system and another system
// may use the same code.
void fmAPMenu::loadItems()
{
    FGLoad(
        fgMenuItem,
        QStringLiteral("Select t1.RNo, t1.APID, t1.MenuNo, t1.ItemNo, t1.ProgID, t2.ProgName, t2.ProgType ") +
            QStringLiteral(" From QZ_MENUITEM t1 Left Join QZ_PROG t2 ") +
            QStringLiteral(" On t1.APID = t2.APID And t1.ProgID = t2.ProgID ") +
            QStringLiteral(" Where t1.APID = ") + QuotStr(fvAPID) + QStringLiteral(" And t1.MenuNo = ") +
            QString::number(admin::cellNumber(fvMenuNo)) + QStringLiteral(" Order by t1.ItemNo "));
    admin::sizeColumns(fgMenuItem);
}

// Decides whether a page may be entered and loads its grid. Setting *Cancel keeps the user on the
// old page.
void fmAPMenu::tabPage_Switch(int OldTab, int NewTab, bool* Cancel)
{
    try {
        const int apRow = admin::dataRow(fgAP);
        // Taken anew at each switch, so the later pages follow the cursor of the system grid.
        // Without a data row it becomes empty.
        fvAPID = apRow < 0 ? QString() : fgAP->TextMatrix(apRow, 1);
        if (NewTab == 1) {
            status(fvAPID + QStringLiteral(",") + (apRow < 0 ? QString() : fgAP->TextMatrix(apRow, 2)));
            // Coming back from the items page keeps the menu grid as it is, with its cursor on the
            // chosen menu; only arriving from the systems page reloads it.
            if (OldTab != 0)
                return;
            if (fvAPID.isEmpty()) {
                *Cancel = true;
                status(kNoSystem);
                return;
            }
            loadMenus();
        } else if (NewTab == 2) {
            // The items page can be chosen straight from the systems page, so the system is
            // checked here too.
            if (fvAPID.isEmpty()) {
                *Cancel = true;
                status(kNoSystem);
                return;
            }
            const int menuRow = admin::dataRow(fgMenu);
            fvMenuNo = menuRow < 0 ? QString() : fgMenu->TextMatrix(menuRow, 2);
            // The menu grid may still show another system's menus. With the menus of AP1 loaded
            // and the cursor moved to AP2, going straight to the items is refused until the menu
            // page has been visited.
            if (menuRow < 0 || fgMenu->TextMatrix(menuRow, 1) != fvAPID || fvMenuNo.isEmpty()) {
                *Cancel = true;
                status(QStringLiteral("請先選擇選單!"));
                return;
            }
            // apRow is a valid row here, since a system ID that is not empty can only have come
            // from one.
            status(fgAP->TextMatrix(apRow, 2) + QStringLiteral("-") + fvMenuNo);
            loadItems();
        }
    } catch (...) {
        ErrorReport(QStringLiteral("fmAPMenu_tabPage_Switch"));
    }
}

// ---- adding -----------------------------------------------------------------------------------

void fmAPMenu::cmdAddAPSYS_Click()
{
    // Inserts a row with starting texts at once and leaves the real values to be typed into the
    // grid. If the next record number is 7 and AP7 is taken, the new system becomes AP8.
    try {
        // "AP" and the next record number, or the first number above it whose ID is free.
        const long n = admin::firstFree(GetNextRNo(QStringLiteral("QZ_APSYS")), [](long i) {
            return QStringLiteral("Select RNo From QZ_APSYS Where APID = ") +
                   QuotStr(QStringLiteral("AP") + QString::number(i));
        });
        Record r = QZ_APSYSRecord();
        r.set(QStringLiteral("APID"), QStringLiteral("AP") + QString::number(n));
        r.set(QStringLiteral("APName"), QStringLiteral("系統名稱"));
        r.set(QStringLiteral("ClientPath"), QStringLiteral("C:\\APID"));
        r.set(QStringLiteral("ClientEXEPath"), QStringLiteral("C:\\APID\\EXE"));
        // The writer has already reported the error; this adds a line in the status panel and
        // leaves the grid unchanged.
        if (!ADD_QZ_APSYS(r, gCnn)) {
            status(QStringLiteral("新增系統有錯誤."));
            return;
        }
        showAdded(fgAP, &fmAPMenu::loadSystems);
    } catch (...) {
        ErrorReport(QStringLiteral("cmdAddAPSYS_Click"));
    }
}

void fmAPMenu::cmdAddMenu_Click()
{
    try {
        // The next record number + 100, or the first number above it that no menu of the
        // system has.
        const QString apid = fvAPID;
        // With 12 as the next record number the search starts at 112. The numbers are compared
        // within this system only, so two systems may both have a menu 112.
        const long n = admin::firstFree(GetNextRNo(QStringLiteral("QZ_MENU")) + 100, [apid](long i) {
            return QStringLiteral("Select RNo From QZ_MENU Where APID = ") + QuotStr(apid) +
                   QStringLiteral(" And MenuNo = ") + QString::number(i);
        });
        Record r = QZ_MENURecord();
        r.set(QStringLiteral("APID"), fvAPID);
        r.set(QStringLiteral("MenuNo"), qlonglong(n));
        r.set(QStringLiteral("Caption"), QStringLiteral("輸入選單標題"));
        r.set(QStringLiteral("Remark"), gUserID);
        if (!ADD_QZ_MENU(r, gCnn)) {
            status(QStringLiteral("新增選單有錯誤."));
            return;
        }
        showAdded(fgMenu, &fmAPMenu::loadMenus);
    } catch (...) {
        ErrorReport(QStringLiteral("fmAPMenu_cmdAddMenu_Click"));
    }
}

void fmAPMenu::cmdAddMenuItem_Click()
{
    try {
        Record r = QZ_MENUITEMRecord();
        r.set(QStringLiteral("APID"), fvAPID);
        r.set(QStringLiteral("MenuNo"), admin::cellNumber(fvMenuNo));
        // Rows counts the header, so it is one more than the number of items: an empty grid gives
        // 1, three items give 4.
        r.set(QStringLiteral("ItemNo"), fgMenuItem->Rows());
        // A new item starts without a program. Typing a code into column 4 later links it through
        // fgMenuItem_ValidateEdit.
        r.set(QStringLiteral("ProgID"), QString());
        r.set(QStringLiteral("Remark"), QString());
        if (!ADD_QZ_MENUITEM(r, gCnn)) {
            status(QStringLiteral("新增作業項目有錯誤."));
            return;
        }
        showAdded(fgMenuItem, &fmAPMenu::loadItems);
    } catch (...) {
        ErrorReport(QStringLiteral("fmAPMenu_cmdAddMenuItem_Click"));
    }
}

// Reloading replaces the grid's rows, so the cursor is set afterwards, to the last row. The reload
// function is passed as a member pointer to serve all three pages.
void fmAPMenu::showAdded(FlexGrid* grid, void (fmAPMenu::*reload)())
{
    (this->*reload)();
    grid->setRow(grid->Rows() - 1);
    grid->setFocus();
}

// ---- deleting ---------------------------------------------------------------------------------

void fmAPMenu::cmdDelAPSYS_Click()
{
    try {
        QString rno;
        // A negative result covers both no data row and a row without a number; the hint has been
        // shown where one is due.
        const int row = admin::recordRow(fgAP, elaMsg, kNoSystem, &rno);
        if (row < 0)
            return;
        const QString apid = fgAP->TextMatrix(row, 1);
        if (MsgBox(QStringLiteral("確定要刪除本系統及所有選單項目:(") + apid + QStringLiteral(")"), vbYesNo,
                   MsgIcon::Question) != vbYes)
            return;
        // The system goes with its menus, items and programs, or nothing goes; its rights stay.
        admin::Transaction trans;
        // The system is deleted by its record number, while its dependents below are found by
        // APID, which was read from the grid beforehand.
        trans.execute(QStringLiteral("Delete From QZ_APSYS Where RNo = ") +
                      QString::number(admin::cellNumber(rno)));
        for (const char* table : {"QZ_MENU", "QZ_MENUITEM", "QZ_PROG"})
            trans.execute(QStringLiteral("Delete From ") + QString::fromLatin1(table) +
                          QStringLiteral(" Where APID = ") + QuotStr(apid));
        trans.commit();
        // The grid follows only after the commit. If a statement throws, trans is destroyed and
        // rolls back before the handler reports the error, and the row stays visible.
        fgAP->RemoveItem(row);
    } catch (...) {
        ErrorReport(QStringLiteral("cmdDelAPSYS_Click"));
    }
}

// Deletes without asking first, the menu and its items together or not at all.
void fmAPMenu::cmdDelMenu_Click()
{
    try {
        QString rno;
        const int row = admin::recordRow(fgMenu, elaMsg, QStringLiteral("請先選擇要刪除的選單!"), &rno);
        if (row < 0)
            return;
        admin::Transaction trans;
        trans.execute(QStringLiteral("Delete From QZ_MENU Where RNo = ") +
                      QString::number(admin::cellNumber(rno)));
        // Items carry no record number of their menu; they are tied to it by APID and MenuNo, so
        // both are needed to spare the same menu number in other systems.
        trans.execute(QStringLiteral("Delete From QZ_MENUITEM Where APID = ") + QuotStr(fvAPID) +
                      QStringLiteral(" And MenuNo = ") +
                      QString::number(admin::cellNumber(fgMenu->TextMatrix(row, 2))));
        trans.commit();
        fgMenu->RemoveItem(row);
    } catch (...) {
        ErrorReport(QStringLiteral("fmAPMenu_cmdDelMenu_Click"));
    }
}

void fmAPMenu::cmdDelMenuItem_Click()
{
    try {
        QString rno;
        const int row = admin::recordRow(fgMenuItem, elaMsg, QStringLiteral("請先選擇要刪除的項目!"), &rno);
        if (row < 0)
            return;
        // A single statement needs no Transaction. The program the item names stays in QZ_PROG,
        // where other items may use it.
        gCnn->Execute(QStringLiteral("Delete From QZ_MENUITEM Where RNo = ") +
                      QString::number(admin::cellNumber(rno)));
        fgMenuItem->RemoveItem(row);
    } catch (...) {
        ErrorReport(QStringLiteral("fmAPMenu_cmdDelMenuItem_Click"));
    }
}

// ---- database password ------------------------------------------------------------------------

void fmAPMenu::cmdDBPwd_Click()
{
    try {
        QString rno;
        const int row = admin::recordRow(fgAP, elaMsg, kNoSystem, &rno);
        if (row < 0)
            return;
        const QString apid = fgAP->TextMatrix(row, 1);
        QString typed;
        // False means the user cancelled: the stored password stays and the outcome is left in
        // gMsg.
        if (!sys().inputText(QStringLiteral("設定連接資料庫的帳號密碼:(") + apid + QStringLiteral(")") +
                                 QStringLiteral("\r\n") + QStringLiteral("  密碼需全部為小寫英文字母的組合"),
                             gAppTitle, QString(), &typed, InputEcho::Password)) {
            gMsg = QStringLiteral("作業取消");
            return;
        }
        // The enciphered text is stored exactly, blanks at either end included, as a bound value;
        // one that the database cannot keep is refused before anything is written.
        const QString cipher = Encrypt(typed, CipherKey());
        const CipherProblem problem = cipherStoreProblem(typed, cipher, CipherStore::Database);
        if (problem != CipherProblem::None) {
            // One message is for a cipher containing code 0, the other for any other problem;
            // either way the user has to choose another password.
            status(problem == CipherProblem::CodeZero
                       ? QStringLiteral("資料庫密碼加密後含代碼0的字元, 資料庫無法儲存, 請改用其他密碼")
                       : QStringLiteral("資料庫密碼無法以本系統的加密鍵加密, 請改用其他密碼"));
            return;
        }
        // The place where an existing system's DBPWD changes, as UPD_QZ_APSYS leaves that column
        // out. The cipher is bound to the question mark, so it needs no quoting.
        gCnn->Execute(QStringLiteral("Update QZ_APSYS Set DBPWD = ? Where RNo = ") +
                          QString::number(admin::cellNumber(rno)),
                      QVariantList{cipher});
    } catch (...) {
        ErrorReport(QStringLiteral("cmdDBPwd_Click"));
    }
}

// ---- cell edits -------------------------------------------------------------------------------

QString fmAPMenu::newValue(FlexGrid* grid, bool upperCase)
{
    QString text = grid->EditText();
    if (upperCase) {
        text = text.toUpper();
        // Written back to the editor so that the cell will show the text that is stored.
        grid->setEditText(text);
    }
    return text;
}

// Stores one edited cell of a system. While this runs the grid still holds the old text, and the
// new one comes from the editor.
void fmAPMenu::fgAP_ValidateEdit(int Row, int Col, bool* Cancel)
{
    try {
        // Other columns have no field behind them, so the edit passes without being stored.
        if (Col < 1 || Col > 6)
            return;
        // Typed folders keep their letter case; every other column is stored in upper case.
        const QString value = newValue(fgAP, Col < 3 || Col > 5);
        // The grid lacks DBServer, DBName and Remark. Starting from the stored row keeps them,
        // since the update writes them as well.
        Record r = storedRow(QZ_APSYSRecord(), QStringLiteral("QZ_APSYS"), fgAP->TextMatrix(Row, 0));
        fromCells(r, fgAP, Row,
                  {"RNo", "APID", "APName", "ServerPath", "ClientPath", "ClientEXEPath", "ADOCntStr"});
        // Indexed by grid column: 1 is APID and 6 is ADOCntStr. The empty entry fills position 0,
        // which the range check above rules out.
        const char* const fields[] = {"",           "APID",          "APName",   "ServerPath",
                                      "ClientPath", "ClientEXEPath", "ADOCntStr"};
        // Must come after fromCells, which would otherwise put the old cell text back.
        r.set(QString::fromLatin1(fields[Col]), value);
        if (Col == 1) {
            // APID links the tables, so an ID already in use would merge two systems' menus,
            // items, programs and rights.
            if (GetRecCount(QStringLiteral("Select RNo From QZ_APSYS Where APID = ") + QuotStr(value)) > 0) {
                status(QZMSG(QStringLiteral("ErrorDupKEY")) + QStringLiteral(":") + value);
                *Cancel = true;
                return;
            }
            // The system's menus, items, programs and rights follow it to its new ID.
            admin::Transaction trans;
            if (!UPD_QZ_APSYS(r, gCnn)) {
                status(QZMSG(QStringLiteral("ErrorUpdateDB")));
                *Cancel = true;
                // The writer returns False instead of throwing, so leaving here is what makes
                // trans roll back.
                return;
            }
            // The cell still has the former ID, by which the dependent rows are found. Changing
            // AP7 to AP9 moves every row of the four tables from AP7 to AP9.
            const QString old = fgAP->TextMatrix(Row, 1);
            for (const char* table : {"QZ_MENU", "QZ_MENUITEM", "QZ_PROG", "QZ_RIGHT"})
                trans.execute(QStringLiteral("Update ") + QString::fromLatin1(table) +
                              QStringLiteral(" Set APID = ") + QuotStr(value) +
                              QStringLiteral(" Where APID = ") + QuotStr(old));
            trans.commit();
            return;
        }
        // The other columns are not keys, so one statement is enough and no Transaction is opened.
        if (!UPD_QZ_APSYS(r, gCnn)) {
            status(QZMSG(QStringLiteral("ErrorUpdateDB")));
            *Cancel = true;
        }
    } catch (...) {
        ErrorReport(QStringLiteral("fgAP_ValidateEdit"));
        *Cancel = true;
    }
}

// Stores one edited cell of a menu. The grid shows every data column of QZ_MENU, so the record can
// be filled from the cells without reading the stored row.
void fmAPMenu::fgMenu_ValidateEdit(int Row, int Col, bool* Cancel)
{
    try {
        if (Col < 2 || Col > 4)
            return;
        const QString value = newValue(fgMenu);
        Record r = QZ_MENURecord();
        fromCells(r, fgMenu, Row, {"RNo", "APID", "MenuNo", "Caption", "Remark"});
        if (Col == 2) {
            // A typed "12.7" becomes menu number 12; a text that is not a number is refused
            // without a message.
            const std::optional<qlonglong> number = wholeNumber(value);
            if (!number) {
                *Cancel = true;
                return;
            }
            const QString apid = fgMenu->TextMatrix(Row, 1);
            // Used to leave the menu itself out of the duplicate check, so confirming its present
            // number is accepted.
            const QString rno = QString::number(admin::cellNumber(fgMenu->TextMatrix(Row, 0)));
            // Two menus of one system would share their items.
            if (GetRecCount(QStringLiteral("Select RNo From QZ_MENU Where APID = ") + QuotStr(apid) +
                            QStringLiteral(" And MenuNo = ") + QString::number(*number) +
                            QStringLiteral(" And RNo <> ") + rno) > 0) {
                status(QZMSG(QStringLiteral("ErrorDupKEY")) + QStringLiteral(":") + QString::number(*number));
                *Cancel = true;
                return;
            }
            // The menu and its items take the new number together, the items found by the
            // number stored (not by the cell's text).
            admin::Transaction trans;
            // Has to be read before the update below overwrites it. Changing 105 to 200 then moves
            // the items that carry 105.
            const QString stored =
                valueText(trans.cnn()
                              .OpenRecordset(QStringLiteral("Select MenuNo From QZ_MENU Where RNo = ") + rno)
                              ->value(0));
            r.set(QStringLiteral("MenuNo"), *number);
            if (!UPD_QZ_MENU(r, gCnn)) {
                status(QZMSG(QStringLiteral("ErrorUpdateDB")));
                *Cancel = true;
                return;
            }
            // An empty stored number has no items to move, and cellNumber would read it as 0 and
            // move the items of a menu 0.
            if (!stored.isEmpty())
                trans.execute(QStringLiteral("Update QZ_MENUITEM Set MenuNo = ") + QString::number(*number) +
                              QStringLiteral(" Where APID = ") + QuotStr(apid) +
                              QStringLiteral(" And MenuNo = ") + QString::number(admin::cellNumber(stored)));
            trans.commit();
            // Shows the whole number that was stored in place of the text typed, and only once the
            // commit has succeeded.
            fgMenu->setEditText(QString::number(*number));
            return;
        }
        r.set(QString::fromLatin1(Col == 3 ? "Caption" : "Remark"), value);
        if (!UPD_QZ_MENU(r, gCnn)) {
            status(QZMSG(QStringLiteral("ErrorUpdateDB")));
            *Cancel = true;
        }
    } catch (...) {
        ErrorReport(QStringLiteral("fmAPMenu_fgMenu_ValidateEdit"));
        *Cancel = true;
    }
}

// Stores one edited cell of an item. Columns 3 and 4 belong to the item itself, while 5 and 6
// belong to the program it names and are written to QZ_PROG.
void fmAPMenu::fgMenuItem_ValidateEdit(int Row, int Col, bool* Cancel)
{
    const QString proc = QStringLiteral("fmAPMenu_fgMenuItem_ValidateEdit");
    try {
        if (Col < 3 || Col > 6)
            return;
        const QString value = newValue(fgMenuItem);
        const QString apid = fgMenuItem->TextMatrix(Row, 1);
        if (Col == 5 || Col == 6) {
            const QString progID = fgMenuItem->TextMatrix(Row, 4);
            // Without a code there is no QZ_PROG row the name or type could be written to.
            if (progID.isEmpty()) {
                status(kNoProgram);
                *Cancel = true;
                return;
            }
            // The change counts for every item of this system that names the program; other rows
            // of the grid show it after the next load.
            gCnn->Execute(QStringLiteral("Update QZ_PROG Set ") +
                          QString::fromLatin1(Col == 5 ? "ProgName" : "ProgType") + QStringLiteral(" = ") +
                          QuotStr(value) + QStringLiteral(", UpdDate = ") + gNowSQL +
                          QStringLiteral(" Where APID = ") + QuotStr(apid) +
                          QStringLiteral(" And ProgID = ") + QuotStr(progID));
            return;
        }
        // Remark is not in this grid, so the record starts from the stored row to keep it.
        Record r =
            storedRow(QZ_MENUITEMRecord(), QStringLiteral("QZ_MENUITEM"), fgMenuItem->TextMatrix(Row, 0));
        fromCells(r, fgMenuItem, Row, {"RNo", "APID", "MenuNo", "ItemNo", "ProgID"});
        if (Col == 3) {
            const std::optional<qlonglong> number = wholeNumber(value);
            if (!number) {
                *Cancel = true;
                return;
            }
            r.set(QStringLiteral("ItemNo"), *number);
            if (!UPD_QZ_MENUITEM(r, gCnn)) {
                status(QZMSG(QStringLiteral("ErrorUpdateDB")));
                *Cancel = true;
                return;
            }
            // The cell shows the stored number: "3.5" typed becomes 3.
            fgMenuItem->setEditText(QString::number(*number));
            return;
        }
        // An item names a program by its code: an empty code names none.
        if (value.trimmed().isEmpty()) {
            status(kNoProgram);
            *Cancel = true;
            return;
        }
        // Set after fromCells, which filled ProgID with the old code.
        r.set(QStringLiteral("ProgID"), value);
        if (!UPD_QZ_MENUITEM(r, gCnn)) {
            status(QZMSG(QStringLiteral("ErrorUpdateDB")));
            *Cancel = true;
            return;
        }
        // The item is stored; what follows finds or registers its program.
        try {
            gRS = gCnn->OpenRecordset(
                QStringLiteral("Select RNo, ProgName, ProgType From QZ_PROG Where APID = ") + QuotStr(apid) +
                QStringLiteral(" And ProgID = ") + QuotStr(value));
            // A known program supplies its name and type to the row, and nothing more is written.
            if (!gRS->EOF_()) {
                fgMenuItem->setTextMatrix(Row, 5, valueText(gRS->value(QStringLiteral("ProgName"))));
                fgMenuItem->setTextMatrix(Row, 6, valueText(gRS->value(QStringLiteral("ProgType"))));
                return;
            }
            // An unknown code is registered as a new program of this system, under the name the
            // row shows at that moment and with the type EXE. Both can be corrected afterwards in
            // columns 5 and 6.
            Record prog = QZ_PROGRecord();
            prog.set(QStringLiteral("APID"), apid);
            prog.set(QStringLiteral("ProgID"), value);
            prog.set(QStringLiteral("ProgName"), fgMenuItem->TextMatrix(Row, 5));
            prog.set(QStringLiteral("ProgType"), QStringLiteral("EXE"));
            prog.set(QStringLiteral("Remark"), QString());
            if (ADD_QZ_PROG(prog, gCnn)) {
                // Only the type has to be filled in, as the name was taken from the cell itself.
                fgMenuItem->setTextMatrix(Row, 6, QStringLiteral("EXE"));
            } else {
                status(QZMSG(QStringLiteral("ErrorUpdateDB")) + QStringLiteral(":") +
                       QStringLiteral("QZ_PROG Table"));
                *Cancel = true;
            }
        } catch (...) {
            // Reported without refusing the edit, because the item's new code is already in the
            // database.
            ErrorReport(proc);
        }
    } catch (...) {
        ErrorReport(proc);
        *Cancel = true;
    }
}

// ---- keys and closing -------------------------------------------------------------------------

void fmAPMenu::gridKeyDown(FlexGrid* grid, int* KeyCode, const QString& procName)
{
    // Enter moves on by a queued Tab. The key code is left as it is; the matching character is
    // swallowed in gridKeyPress.
    runStep(OnError::Report, procName, [&] {
        if (*KeyCode == 13)
            admin::sendTab(grid);
    });
}

void fmAPMenu::gridKeyPress(int* KeyAscii)
{
    // The Tab was already queued on key down, so here Enter is only discarded; queuing another
    // would skip a cell.
    if (*KeyAscii == 13)
        *KeyAscii = 0;
}

void fmAPMenu::cmdExit_Click()
{
    runStep(OnError::Ignore, QString(), [&] { elaMsg->setCaption(QString()); });
    // Calls done and not reject, because reject is overridden below to come back here and would
    // recurse without end.
    done(QDialog::Rejected);
}

// Qt calls this for Escape and for the title bar's close button, so they leave the window the same
// way as the exit button.
void fmAPMenu::reject()
{
    cmdExit_Click();
}

} // namespace zel
