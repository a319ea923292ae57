/*
 * Sets what a user group may do in the programs of a system, over three pages: pick a system, pick
 * a group, then edit the rights grid. The page switch carries the picks forward into m_APID and
 * m_GrpID, which the rights query and the writers depend on, so both must be set before the third
 * page loads. A grid row stands for a program, and an empty number cell means the group has no
 * rights record for it. The buttons and the space key write to QZ_RIGHT at once.
 */
#include "admin/fmGrpRight.h"

#include "admin/AdminForms.h"
#include "admin/fdQZ_RIGHT.h"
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
#include <QVBoxLayout>

namespace zel {

namespace {

// Columns of the rights grid.
constexpr int kRNo = 0, kAPID = 1, kProgID = 2, kGrpID = 4, kFirstFlag = 5, kLastFlag = 11;
// Same order as the flag columns of the grid and of the query in rightsSql: index i belongs to
// column kFirstFlag + i, so QFlag (4) sits in column 9. A change of order here has to be made in
// the headings and the query too.
const char* const kFlagFields[] = {"RFlag", "AFlag", "DFlag", "UFlag", "QFlag", "PFlag", "CFlag"};

// Flags in kFlagFields order: everything is Y except the last, CFlag, which stays empty.
const QStringList& editPreset()
{
    static const QStringList flags = {QStringLiteral("Y"),
                                      QStringLiteral("Y"),
                                      QStringLiteral("Y"),
                                      QStringLiteral("Y"),
                                      QStringLiteral("Y"),
                                      QStringLiteral("Y"),
                                      QString()};
    return flags;
}

// Flags in kFlagFields order: only RFlag, QFlag and PFlag (indexes 0, 4 and 5) are Y.
const QStringList& runPreset()
{
    static const QStringList flags = {QStringLiteral("Y"), QString(),           QString(), QString(),
                                      QStringLiteral("Y"), QStringLiteral("Y"), QString()};
    return flags;
}

// A rights record of a grid row: number, system and program from the row, the given group and
// flags, an empty remark.
Record rightsRecord(const FlexGrid* g, int row, const QString& group, const QStringList& flags)
{
    Record r = QZ_RIGHTRecord();
    r.set(QStringLiteral("RNo"), g->TextMatrix(row, kRNo));
    r.set(QStringLiteral("APID"), g->TextMatrix(row, kAPID));
    r.set(QStringLiteral("ProgID"), g->TextMatrix(row, kProgID));
    r.set(QStringLiteral("GrpID"), group);
    // QStringList::value gives an empty string past the end, so a list shorter than seven leaves
    // the remaining flags empty instead of failing.
    for (int i = 0; i < 7; ++i)
        r.set(QString::fromLatin1(kFlagFields[i]), flags.value(i));
    r.set(QStringLiteral("Remark"), QString());
    return r;
}

} // namespace

fmGrpRight::fmGrpRight(QWidget* parent)
    : FormChrome(
          {QStringLiteral("fmGrpRight"), QStringLiteral("組別權限設定作業"), QStringLiteral("&Z 結束")},
          parent)
{
    setObjectName(QStringLiteral("fmGrpRight"));
    setWindowTitle(QStringLiteral("使用權限設定作業"));
    resize(860, 560);

    tabPage = admin::makeTabs(
        this, {QStringLiteral("系統別"), QStringLiteral("作業組別"), QStringLiteral("作業權限設定")},
        elaPage);
    fgAP = admin::makeGrid("fgAP", elaPage[0]);
    fgGrp = admin::makeGrid("fgGrp", elaPage[1]);
    fgRight = admin::makeGrid("fgRight", elaPage[2], 5);
    cmdSetRight = admin::makeButton("cmdSetRight", QStringLiteral("重新設定"), elaPage[2]);
    cmdDelRight = admin::makeButton("cmdDelRight", QStringLiteral("移除權限"), elaPage[2]);
    cmdSetEdit = admin::makeButton("cmdSetEdit", QStringLiteral("編輯設定"), elaPage[2]);
    cmdSetRun = admin::makeButton("cmdSetRun", QStringLiteral("執行設定"), elaPage[2]);
    admin::layoutPage(elaPage[0], fgAP, {});
    admin::layoutPage(elaPage[1], fgGrp, {});
    admin::layoutPage(elaPage[2], fgRight, {cmdSetRight, cmdDelRight, cmdSetEdit, cmdSetRun});
    bodyLayout()->addWidget(tabPage, 1);

    connect(tabPage, &IndexTab::Switch, this, &fmGrpRight::tabPage_Switch);
    connect(cmdSetEdit, &QPushButton::clicked, this, &fmGrpRight::cmdSetEdit_Click);
    connect(cmdSetRun, &QPushButton::clicked, this, &fmGrpRight::cmdSetRun_Click);
    connect(cmdSetRight, &QPushButton::clicked, this, &fmGrpRight::cmdSetRight_Click);
    connect(cmdDelRight, &QPushButton::clicked, this, &fmGrpRight::cmdDelRight_Click);
    connect(cmdExit, &QPushButton::clicked, this, &fmGrpRight::cmdExit_Click);
    connect(fgRight, &FlexGrid::KeyPress, this, &fmGrpRight::fgRight_KeyPress);
    connect(fgGrp, &FlexGrid::KeyPress, this, &fmGrpRight::fgGrp_KeyPress);
    // Comes last because loading fills the grids and selects a page, so the controls must already
    // exist.
    Form_Load();
}

fmGrpRight::~fmGrpRight() = default;

void fmGrpRight::ShowForm(QWidget* owner)
{
    FormInstance<fmGrpRight>::showModal(owner);
}

void fmGrpRight::status(const QString& text)
{
    DispElaMsg(elaMsg, text);
}

void fmGrpRight::Form_Load()
{
    admin::loadChrome(*this);
    // Page 0 matches neither branch of tabPage_Switch, so selecting it before the grids are filled
    // needs no selection and loads no rights.
    runStep(OnError::Report, QStringLiteral("主畫面載入"), [&] { tabPage->setCurrentIndex(0); });
    BusyPointer busy;
    runStep(OnError::Report, QStringLiteral("主畫面載入"), [&] { InitForm(); });
}

void fmGrpRight::InitForm()
{
    try {
        FormRightBottom(this);
        // The headings follow the column order of the matching Select. tabPage_Switch reads
        // columns 1 and 2 of this grid and the next as code and name, so these must keep their
        // places.
        fgAP->setFormatString(
            QStringLiteral("序號|代 號|系 統 名 稱|Server程式路徑|Client程式路徑|ADO連線設定"));
        fgGrp->setFormatString(QStringLiteral("序號|組別代碼|名 稱|備 註|建檔日期"));
        // Twelve headings for the twelve columns of rightsSql; the last seven are the flags,
        // columns 5 to 11.
        fgRight->setFormatString(
            QStringLiteral("序號|系統|程式代號|程式名稱|組別|執行|新增|刪除|修訂|查詢|列印|審核"));
        fgAP->setEditable(FlexGrid::EditNone);
        fgGrp->setEditable(FlexGrid::EditNone);
        FGLoad(fgAP, QStringLiteral("Select RNo, APID, APName, ServerPath, ClientPath, ADOCntStr ") +
                         QStringLiteral(" From QZ_APSYS Order By APID "));
        FGLoad(fgGrp, QStringLiteral("Select RNo, GrpID, GrpName, Remark, FileDate") +
                          QStringLiteral(" From QZ_GRP Order By RNo "));
        // The rights grid has only its headings at this point; loadRights sizes it again once rows
        // are in.
        for (FlexGrid* g : {fgAP, fgGrp, fgRight})
            admin::sizeColumns(g);
        fgGrp->setColFormat(4, gDateFmt + QStringLiteral(" HH:MM:SS"));
    } catch (...) {
        ErrorReport(QStringLiteral("InitForm"));
    }
}

// Lists every program of the system, with the group's rights beside it where a record exists.
// System and program come from t2, so they are filled even without a record, while number, group
// and flags come from t1 and are null then.
QString fmGrpRight::rightsSql() const
{
    // The group test belongs to the join's On clause. In the Where clause it would drop the
    // programs the group has no rights on, and those could then no longer be granted from the
    // grid.
    return QStringLiteral("Select t1.RNo, t2.APID, t2.ProgID, t2.ProgName, t1.GrpID, ") +
           QStringLiteral(" t1.RFlag, t1.AFlag, t1.DFlag, t1.UFlag, t1.QFlag, t1.PFlag, t1.CFlag ") +
           QStringLiteral(" From QZ_PROG t2 Left Outer Join QZ_RIGHT t1 ") +
           QStringLiteral(" On t2.ProgID = t1.ProgID And t1.APID = t2.APID And ") +
           IDCompare(QStringLiteral("t1.GrpID"), m_GrpID) + QStringLiteral(" Where t2.APID = ") +
           QuotStr(m_APID) + QStringLiteral(" Order By t2.ProgID ");
}

void fmGrpRight::loadRights()
{
    FGLoad(fgRight, rightsSql());
    admin::sizeColumns(fgRight);
}

// Checks the selections before a page opens and sets Cancel when one is lacking. Going back to
// page 0 is unconditional.
void fmGrpRight::tabPage_Switch(int OldTab, int NewTab, bool* Cancel)
{
    Q_UNUSED(OldTab);
    try {
        const int apRow = admin::dataRow(fgAP);
        const int grpRow = admin::dataRow(fgGrp);
        // No selected row reads as an empty string, so it meets the same isEmpty test as a row
        // with a blank code.
        const auto apCell = [&](int col) { return apRow < 0 ? QString() : fgAP->TextMatrix(apRow, col); };
        const auto grpCell = [&](int col) { return grpRow < 0 ? QString() : fgGrp->TextMatrix(grpRow, col); };
        if (NewTab == 1) {
            m_APID = apCell(1);
            if (m_APID.isEmpty()) {
                *Cancel = true;
                status(QStringLiteral("請先選擇要設定權限的系統!"));
                return;
            }
            status(m_APID + QStringLiteral(",") + apCell(2));
        } else if (NewTab == 2) {
            // The upper-cased code is what the rights query compares with and what new records
            // store.
            m_GrpID = grpCell(1).toUpper();
            if (m_GrpID.isEmpty()) {
                *Cancel = true;
                status(QStringLiteral("請先選擇作業組別!"));
                return;
            }
            // Read again here because the user can go from the first page straight to the third,
            // without the branch for page 1 having run.
            m_APID = apCell(1);
            if (m_APID.isEmpty()) {
                *Cancel = true;
                status(QStringLiteral("請先選擇系統別!"));
                return;
            }
            loadRights();
            status(apCell(2) + QStringLiteral(" - ") + grpCell(2));
        }
    } catch (...) {
        ErrorReport(QStringLiteral("fmGrpRight_tabPage_Switch"));
    }
}

// Lets repeated clicks work down the list. With Rows() at 5, row 3 moves to 4, and row 4, the
// last, stays current.
void fmGrpRight::moveDown()
{
    const int row = fgRight->Row();
    if (row < fgRight->Rows() - 1)
        fgRight->setRow(row + 1);
}

// Gives the current row the preset flags for m_GrpID, adding a record when the number cell is
// empty and updating by that number otherwise. The grid row is then changed in place, without a
// reload.
void fmGrpRight::applyPreset(const QStringList& flags, const QString& procName)
{
    try {
        const int row = admin::dataRow(fgRight);
        if (row < 0)
            return;
        Record r = rightsRecord(fgRight, row, m_GrpID, flags);
        // A failing writer has shown its own report; the row then keeps an empty number.
        if (fgRight->TextMatrix(row, kRNo).isEmpty())
            ADD_QZ_RIGHT(r, gCnn);
        else
            UPD_QZ_RIGHT(r, gCnn);
        // The number is taken back from the record, since for an added row the cell was empty
        // until now. With it filled, the next preset on this row updates instead of adding.
        fgRight->setTextMatrix(row, kRNo, valueText(r.value(QStringLiteral("RNo"))));
        fgRight->setTextMatrix(row, kGrpID, m_GrpID);
        for (int i = 0; i < 7; ++i)
            fgRight->setTextMatrix(row, kFirstFlag + i, flags.value(i));
        fgRight->AutoSize(kRNo, kGrpID);
        moveDown();
    } catch (...) {
        ErrorReport(procName);
    }
}

void fmGrpRight::cmdSetEdit_Click()
{
    applyPreset(editPreset(), QStringLiteral("fmGrpRight_cmdSetEdit_Click"));
}

void fmGrpRight::cmdSetRun_Click()
{
    applyPreset(runPreset(), QStringLiteral("fmGrpRight_cmdSetRun_Click"));
}

// Gives the group the run preset on every program of the system, whatever flags it had before.
void fmGrpRight::cmdSetRight_Click()
{
    BusyPointer busy;
    try {
        // The group's rights on the system are replaced as one: the first insert that fails
        // (reported by the writer) leaves the rights as they were.
        admin::Transaction trans;
        trans.execute(QStringLiteral("DELETE FROM QZ_RIGHT ") + QStringLiteral(" Where APID = ") +
                      QuotStr(m_APID) + QStringLiteral("   AND ") +
                      IDCompare(QStringLiteral("GrpID"), m_GrpID));
        RecordsetPtr progs = trans.cnn().OpenRecordset(QStringLiteral(" SELECT * FROM QZ_PROG ") +
                                                       QStringLiteral(" Where APID = ") + QuotStr(m_APID));
        // Stays true when the system has no programs: the loop is skipped and the delete alone is
        // committed.
        bool complete = true;
        for (; !progs->EOF_() && complete; progs->MoveNext()) {
            // A fresh record for each program; unlike rightsRecord, no number is set, as these are
            // all new rows.
            Record r = QZ_RIGHTRecord();
            r.set(QStringLiteral("GrpID"), m_GrpID);
            r.set(QStringLiteral("APID"), m_APID);
            r.set(QStringLiteral("ProgID"), progs->value(QStringLiteral("ProgID")));
            for (int i = 0; i < 7; ++i)
                r.set(QString::fromLatin1(kFlagFields[i]), runPreset().value(i));
            r.set(QStringLiteral("Remark"), QString());
            complete = ADD_QZ_RIGHT(r, gCnn);
        }
        if (complete)
            trans.commit();
        else
            trans.rollback();
    } catch (...) {
        ErrorReport(QStringLiteral("fmGrpRight_cmdSetRight_Click"));
    }
    // Outside the try block, so the grid is read again after a commit, a rollback or a reported
    // error alike.
    runStep(OnError::Report, QStringLiteral("fmGrpRight_cmdSetRight_Click"), [&] { loadRights(); });
}

void fmGrpRight::cmdDelRight_Click()
{
    try {
        const int row = admin::dataRow(fgRight);
        if (row < 0)
            return;
        // An empty number means there is no record to delete, so the row is left alone and the
        // selection does not move.
        const QString rno = fgRight->TextMatrix(row, kRNo);
        if (rno.isEmpty())
            return;
        gCnn->Execute(QStringLiteral("DELETE FROM QZ_RIGHT Where RNo = ") +
                      QString::number(admin::cellNumber(rno)));
        // The program stays listed with its code and name. Clearing the number and group makes the
        // row look as rightsSql returns a program without rights, so a later preset adds a new
        // record.
        fgRight->setTextMatrix(row, kRNo, QString());
        fgRight->setTextMatrix(row, kGrpID, QString());
        for (int c = kFirstFlag; c <= kLastFlag; ++c)
            fgRight->setTextMatrix(row, c, QString());
        moveDown();
    } catch (...) {
        ErrorReport(QStringLiteral("fmGrpRight_cmdDelRight_Click"));
    }
}

void fmGrpRight::fgGrp_KeyPress(int* KeyAscii)
{
    admin::enterAsTab(KeyAscii, fgGrp);
}

// Space (32) steps the current flag through Y, N, empty and back to Y, then saves the row. Any
// other value in the cell is left as it is.
void fmGrpRight::fgRight_KeyPress(int* KeyAscii)
{
    try {
        if (admin::enterAsTab(KeyAscii, fgRight) || *KeyAscii != 32)
            return;
        *KeyAscii = 0;
        const int row = admin::dataRow(fgRight);
        // Space does nothing on a program without a record; one of the preset buttons has to
        // create it first.
        if (row < 0 || fgRight->TextMatrix(row, kRNo).isEmpty())
            return;
        const int col = fgRight->Col();
        if (col >= kFirstFlag && col <= kLastFlag) {
            const QString flag = fgRight->TextMatrix(row, col);
            if (flag == QLatin1String("Y"))
                fgRight->setTextMatrix(row, col, QStringLiteral("N"));
            else if (flag == QLatin1String("N"))
                fgRight->setTextMatrix(row, col, QString());
            else if (flag.isEmpty())
                fgRight->setTextMatrix(row, col, QStringLiteral("Y"));
        }
        // Reads the flags back from the grid cells, so the cell must be changed before this call.
        UpdateRight();
    } catch (...) {
        ErrorReport(QStringLiteral("fmGrpRight_fgRight_KeyPress"));
    }
}

// Saves the current row as the grid shows it. Here the group cell, not the number, decides: filled
// means update, empty means add under m_GrpID.
void fmGrpRight::UpdateRight()
{
    try {
        const int row = admin::dataRow(fgRight);
        if (row < 0)
            return;
        // Collected from column 5 to 11, which is the kFlagFields order rightsRecord expects.
        QStringList flags;
        for (int c = kFirstFlag; c <= kLastFlag; ++c)
            flags << fgRight->TextMatrix(row, c);
        const QString group = fgRight->TextMatrix(row, kGrpID);
        Record r = rightsRecord(fgRight, row, group.isEmpty() ? m_GrpID : group, flags);
        if (!group.isEmpty()) {
            UPD_QZ_RIGHT(r, gCnn);
            return;
        }
        // Only a successful add fills in number and group, so after a failure the row still counts
        // as having no record and a message is shown.
        if (ADD_QZ_RIGHT(r, gCnn)) {
            fgRight->setTextMatrix(row, kRNo, valueText(r.value(QStringLiteral("RNo"))));
            fgRight->setTextMatrix(row, kGrpID, m_GrpID);
        } else {
            status(QZMSG(QStringLiteral("ErrorUpdateRight")));
        }
    } catch (...) {
        ErrorReport(QStringLiteral("fmGrpRight_UpdateRight"));
    }
}

void fmGrpRight::cmdExit_Click()
{
    // Errors are ignored here so that a failure to clear the status text cannot keep the window
    // from closing.
    runStep(OnError::Ignore, QString(), [&] { elaMsg->setCaption(QString()); });
    done(QDialog::Rejected);
}

// Qt calls this for the Esc key, so leaving that way runs the same steps as the exit button.
// cmdExit_Click must end with done() and not reject(), or the two would call each other without
// end.
void fmGrpRight::reject()
{
    cmdExit_Click();
}

} // namespace zel
