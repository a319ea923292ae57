#include "registry/fmQZ_PROG.h"

#include "dialogs/FormInstance.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "platform/ClientRecordset.h"
#include "platform/FlexGrid.h"
#include "platform/IndexTab.h"
#include "platform/StatusPanel.h"
#include "registry/fmQueryProg.h"

#include <QApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zel {

namespace {

const QString kHeader = QStringLiteral("記錄序號|系統代號|程式代號|作業名稱|程式類別|備註說明|建檔日期|修改日期");

RecordFormBase::Design programsWindow()
{
    RecordFormBase::Design d({QStringLiteral("QZ_PROG"), QStringLiteral("作業程式檔維護"), QStringLiteral("&Z 結束")});
    d.captions.mode = QStringLiteral("EDIT");
    d.windowCaption = QStringLiteral("fmQZ_PROG");
    d.widthTwips = 9870;
    d.heightTwips = 7785;
    d.maximized = false;
    d.pages = RecordFormBase::Pages::Tabbed;
    d.browseEnabled = true;
    d.gridName = QStringLiteral("fgEdit");
    // The record page holds only a record number box, which nothing fills.
    d.fields = {RecordFormBase::Field(QStringLiteral("記錄序號:"), QStringLiteral("txtRNo"), 1200, -1)
                    .withoutEntryKeys()};
    d.baseQuery = QStringLiteral(" Select * FROM QZ_PROG ");
    d.listOrder = QStringLiteral(" Order By RNo ");
    d.gridHeader = kHeader;
    return d;
}

// The columns that no edit in this window may change.
bool isFixedColumn(const QString& name)
{
    for (const char* fixed : {"RNo", "FileDate", "UpdDate"})
        if (name.compare(QLatin1String(fixed), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

fmQZ_PROG::fmQZ_PROG(QWidget* parent) : RecordFormBase(programsWindow(), parent)
{
    fgEdit = fgList;
    fgEdit->setBoundText(valueText);
    cmdAutoProg = new QPushButton(QStringLiteral("設為自動執行"));
    cmdAutoProg->setObjectName(QStringLiteral("cmdAutoProg"));
    addCommand(cmdAutoProg);
    connect(cmdAutoProg, &QPushButton::clicked, this, &fmQZ_PROG::cmdAutoProg_Click);
    connect(fgEdit, &FlexGrid::BeforeEdit, this, &fmQZ_PROG::fgEdit_BeforeEdit);
    connect(fgEdit, &FlexGrid::ValidateEdit, this, &fmQZ_PROG::fgEdit_ValidateEdit);
    connect(fgEdit, &FlexGrid::KeyDown, this, &fmQZ_PROG::fgEdit_KeyDown);
    connect(fgEdit, &FlexGrid::DataError, this, &fmQZ_PROG::fgEdit_DataError);
    Form_Load();
}

fmQZ_PROG::~fmQZ_PROG() = default;

void fmQZ_PROG::ShowForm(QWidget* owner)
{
    FormInstance<fmQZ_PROG>::showModal(owner);
}

bool fmQZ_PROG::isBound() const
{
    return fgEdit->DataMode() == FlexGrid::flexDMBound && fgEdit->DataSource();
}

QString fmQZ_PROG::ModeCaption(const QString& word) const
{
    return word;
}

// The grid is the window's whole work: its page stays in front.
void fmQZ_PROG::ShowModePage(const QString&)
{
    showListPage();
}

// ---- opening and closing -------------------------------------------------------------------------

void fmQZ_PROG::Form_Load()
{
    runStep(OnError::Ignore, QString(), [&] { LoadChrome(StatusShows::DataSource); });
    runStep(OnError::Ignore, QString(), [&] {
        lblMode->setText(QStringLiteral("EDIT"));
        lblMode->setToolTip(QString());
    });
    try {
        const BusyPointer busy(this);
        InitForm();
    } catch (...) {
        ErrorReport(QStringLiteral("主畫面載入"));
    }
}

void fmQZ_PROG::InitForm()
{
    try {
        FormRightBottom(this);
        BaseSQL = design().baseQuery;
        fgEdit->setFormatString(kHeader);
        fgEdit->setRows(1);
        tabPage->setCurrentIndex(1);
        fgEdit->setExplorerBarSort(true);
        gSQL = BaseSQL + QStringLiteral(" Order By APID, ProgID ");
        BindRecordset(gSQL);
        SetBrowseMode();
    } catch (...) {
        ErrorReport(QStringLiteral("InitForm"));
    }
}

void fmQZ_PROG::cmdExit_Click()
{
    // A cell still being edited is stored before the window goes.
    runStep(OnError::Ignore, QString(), [&] { fgEdit->FinishEditing(); });
    RecordFormBase::cmdExit_Click();
}

// ---- binding -------------------------------------------------------------------------------------

void fmQZ_PROG::BindRecordset(const QString& sql)
{
    auto rs = std::make_shared<ClientRecordset>();
    rs->setCursorLocation(adUseClient);
    rs->setUpdateResync(adResyncAll);
    rs->Open(sql, gCnn, adOpenKeyset, adLockOptimistic, -1);
    fgEdit->setDataMode(FlexGrid::flexDMBound);
    fgEdit->setDataSource(rs);
    m_rs = rs;
    m_boundSQL = sql;
    fgEdit->AutoSize(0, fgEdit->Cols() - 1);
}

// ---- modes ---------------------------------------------------------------------------------------

void fmQZ_PROG::SetPrintCfgMode()
{
    try {
        elaMsg->setCaption(QString());
        setMode(PRINTCFGMODE);
        fgEdit->FinishEditing();
        // Detached: the grid keeps its rows, and what is done in it reaches no table.
        fgEdit->setDataMode(FlexGrid::flexDMFree);
        fgEdit->setExplorerBarSort(false);
        fgEdit->setExplorerBarMove(true);
        SetButtons(PRINTCFGMODE);
        EnableEdit(false);
    } catch (...) {
        ErrorReport(QStringLiteral("SetPrintCfgMode"));
    }
    runStep(OnError::Ignore, QString(), [&] { cmdEXEC->setFocus(); });
}

void fmQZ_PROG::EnableEdit(bool flag)
{
    try {
        elaMsg->setCaption(QString());
        if (flag) {
            fgEdit->setBackColor(editColor());
            fgEdit->setEditable(FlexGrid::EditKbd);
            fgEdit->setGridSelectionMode(FlexGrid::SelectionFree);
            fgEdit->setCol(1);
        } else {
            // What is being typed in a cell is kept, as when the focus leaves it.
            fgEdit->FinishEditing();
            fgEdit->setBackColor(Qt::white);
            fgEdit->setEditable(FlexGrid::EditNone);
            fgEdit->setGridSelectionMode(FlexGrid::SelectionListBox);
        }
        fgEdit->setEnabled(true);
    } catch (...) {
        ErrorReport(QStringLiteral("EnableEdit"));
    }
}

// ---- list ----------------------------------------------------------------------------------------

bool fmQZ_PROG::ExecQuery()
{
    try {
        elaMsg->setCaption(QString());
        QString where;
        long count = 0;
        if (!fmQueryProg::instance().SetQuery(QStringLiteral("QZ_PROG"), where, count))
            return false;
        gSQL = BaseSQL + where + design().listOrder;
        BindRecordset(gSQL);
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("ExecQuery"));
        return false;
    }
}

bool fmQZ_PROG::ExecAddNew()
{
    try {
        m_addedRNo = QVariant();
        if (isBound()) {
            if (fgEdit->Rows() > 1) {
                fgEdit->setRow(fgEdit->Rows() - 1);
                fgEdit->setTopRow(fgEdit->Rows() - 1);
            }
        } else {
            gSQL = BaseSQL + QStringLiteral(" WHERE 1 <> 1 ");
            BindRecordset(gSQL);
        }
        // The row is stored at once with only its creation time (the workstation's, to the
        // second) and read back with the number and defaults that the database gave it.
        const QDateTime now = QDateTime::currentDateTime();
        m_rs->AddNew();
        m_rs->setValue(QStringLiteral("FileDate"), QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(),
                                                                               now.time().second())));
        m_rs->Update();
        m_addedRNo = m_rs->value(m_rs->keyField());
        fgEdit->setFocus();
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("ExecAddNew"));
        return false;
    }
}

// ---- commands ------------------------------------------------------------------------------------

void fmQZ_PROG::cmdAddnew_Click()
{
    runStep(OnError::Ignore, QString(), [&] { elaMsg->setCaption(QString()); });
    runStep(OnError::Ignore, QString(), [&] { ExecAddNew(); });
    runStep(OnError::Ignore, QString(), [&] { SetAddNewMode(); });
}

void fmQZ_PROG::cmdUpdate_Click()
{
    runStep(OnError::Ignore, QString(), [&] { elaMsg->setCaption(QString()); });
    runStep(OnError::Ignore, QString(), [&] {
        if (fgEdit->Rows() < 2)
            return;
        SetUpdateMode();
    });
}

void fmQZ_PROG::cmdEXEC_Click()
{
    try {
        elaMsg->setCaption(QString());
        const BusyPointer busy(this);
        cmdEXEC->setEnabled(false);
        if (Mode() == ADDNEWMODE || Mode() == UPDATEMODE) {
            // The added row stays as typed.
            m_addedRNo = QVariant();
            SetBrowseMode();
        } else if (Mode() == PRINTCFGMODE) {
            const bool printed = ExecPrint();
            LeavePrintCfgMode();
            elaMsg->setCaption(printed ? QStringLiteral("列印完成") : QStringLiteral("列印錯誤"));
        } else {
            cmdEXEC->setEnabled(true);
        }
    } catch (...) {
        ErrorReport(QStringLiteral("cmdExec_Click"));
    }
}

void fmQZ_PROG::cmdCancel_Click()
{
    try {
        elaMsg->setCaption(QString());
        if (Mode() == ADDNEWMODE) {
            // The row that Add inserted goes again; edits made meanwhile to other rows stay.
            fgEdit->FinishEditing();
            const QVariant added = m_addedRNo;
            m_addedRNo = QVariant();
            if (!added.isNull() && m_rs) {
                const qint64 bookmark = m_rs->findKey(added);
                if (bookmark >= 0)
                    runStep(OnError::Report, QStringLiteral("cmdCancel_Click"), [&] {
                        m_rs->setBookmark(bookmark);
                        m_rs->Delete();
                    });
            }
            SetBrowseMode();
        } else if (Mode() == UPDATEMODE) {
            SetBrowseMode();
        } else if (Mode() == PRINTCFGMODE) {
            LeavePrintCfgMode();
        }
    } catch (...) {
        ErrorReport(QStringLiteral("cmdCancel_Click"));
    }
}

void fmQZ_PROG::LeavePrintCfgMode()
{
    if (!ExecQuery()) {
        // The query dialog was cancelled (or the query failed): the grid is bound again to the
        // rows it showed, so that nothing done in browsing stays on the screen only.
        gSQL = m_boundSQL;
        BindRecordset(gSQL);
    }
    fgEdit->AutoSize(0, fgEdit->Cols() - 1);
    SetBrowseMode();
    fgEdit->setExplorerBarMove(false);
    fgEdit->setExplorerBarSort(true);
}

void fmQZ_PROG::cmdDelete_Click()
{
    try {
        if (fgEdit->Rows() < 2)
            return;
        // The question's text is not kept in gMsg.
        if (sys().messageBox(QStringLiteral("確定要刪除?"), vbYesNo, MsgIcon::Question, gAppTitle) != vbYes)
            return;
        fgEdit->RemoveItem(fgEdit->Row());
    } catch (...) {
        ErrorReport(QStringLiteral("cmdDelete_Click"));
    }
}

// ---- navigation ----------------------------------------------------------------------------------

bool fmQZ_PROG::rowInView(int row) const
{
    const QRect cell = fgEdit->visualRect(fgEdit->gridModel()->index(fgEdit->gridModel()->modelRow(row), 0));
    return fgEdit->viewport()->rect().contains(QRect(0, cell.top(), 1, cell.height()));
}

void fmQZ_PROG::cmdFirst_Click()
{
    try {
        if (fgEdit->Rows() < 2)
            return;
        fgEdit->setRow(1);
        fgEdit->setTopRow(1);
    } catch (...) {
        ErrorReport(QStringLiteral("cmdFirst_Click"));
    }
}

void fmQZ_PROG::cmdLast_Click()
{
    try {
        if (fgEdit->Rows() < 2)
            return;
        fgEdit->setRow(fgEdit->Rows() - 1);
        fgEdit->setTopRow(fgEdit->Rows() - 1);
    } catch (...) {
        ErrorReport(QStringLiteral("cmdLast_Click"));
    }
}

void fmQZ_PROG::cmdNext_Click()
{
    try {
        if (fgEdit->Rows() < 2 || fgEdit->Row() >= fgEdit->Rows() - 1)
            return;
        fgEdit->setRow(fgEdit->Row() + 1);
        if (!rowInView(fgEdit->Row()))
            fgEdit->setTopRow(fgEdit->Row());
    } catch (...) {
        ErrorReport(QStringLiteral("cmdNext_Click"));
    }
}

void fmQZ_PROG::cmdPrevious_Click()
{
    try {
        if (fgEdit->Rows() < 2 || fgEdit->Row() <= 1)
            return;
        fgEdit->setRow(fgEdit->Row() - 1);
        if (!rowInView(fgEdit->Row()))
            fgEdit->setTopRow(fgEdit->Row());
    } catch (...) {
        ErrorReport(QStringLiteral("cmdPrevious_Click"));
    }
}

// ---- grid ----------------------------------------------------------------------------------------

// The record number and the two dates are the database's and the window's: never typed over. The
// column's name is compared without regard to case (PostgreSQL gives it in lower case).
void fmQZ_PROG::fgEdit_BeforeEdit(int, int Col, bool* Cancel)
{
    if (isFixedColumn(fgEdit->ColKey(Col))) {
        *Cancel = true;
        gMsg = QStringLiteral("本欄位不能修改");
        elaMsg->setCaption(gMsg);
    } else {
        elaMsg->setCaption(QString());
    }
}

void fmQZ_PROG::fgEdit_ValidateEdit(int, int, bool*)
{
    // Every value is accepted.
}

// Enter moves on as Tab does: the Enter key itself goes on (in a cell being edited it stores the
// cell), then a Tab keystroke reaches the grid, once the cell editor has finished with the Enter.
void fmQZ_PROG::fgEdit_KeyDown(int* KeyCode, int)
{
    try {
        if (*KeyCode != 13)
            return;
        const auto tab = [grid = fgEdit] {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QApplication::sendEvent(grid, &key);
        };
        QMetaObject::invokeMethod(
            fgEdit, [grid = fgEdit, tab] { QMetaObject::invokeMethod(grid, tab, Qt::QueuedConnection); },
            Qt::QueuedConnection);
    } catch (...) {
        ErrorReport(QStringLiteral("fgEdit_KeyDown"));
    }
}

// A cell edit that the table refused (a row changed or deleted meanwhile, a text too long for the
// column): the row already shows what the table holds.
void fmQZ_PROG::fgEdit_DataError(int, int)
{
    ErrorReport(QStringLiteral("fgEdit_DataError"));
}

void fmQZ_PROG::cmdAutoProg_Click()
{
    try {
        const int r = fgEdit->Row();
        if (r < 1)
            return;
        const QString apid = fgEdit->TextMatrix(r, 1);
        const QString progID = fgEdit->TextMatrix(r, 2);
        WriteINI(gIniFile, QStringLiteral("PARAM"), QStringLiteral("AUTOAPID"), apid);
        WriteINI(gIniFile, QStringLiteral("PARAM"), QStringLiteral("AUTOPROGID"), progID + QStringLiteral(".EXE"));
        elaMsg->setCaption(apid + QLatin1Char('/') + progID + QStringLiteral(".EXE"));
    } catch (...) {
        ErrorReport(QStringLiteral("fmQZ_PROG_cmdAutoProg_Click"));
    }
}

} // namespace zel
