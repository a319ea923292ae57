#pragma once
// The maintenance window of the programs table QZ_PROG: the whole table in one grid, fgEdit,
// bound to a client-side recordset on the main connection, so that every cell edit, added row
// and removed row reaches the table at once. It keeps the command bar, modes, message panel and
// keys of the record windows, without their record page and writers (the record page holds only
// an unused record number box):
//
//                      BROWSEMODE  ADDNEWMODE  UPDATEMODE  PRINTCFGMODE
//   Add, Query, Update, Delete, Print, navigation
//                      on          off         off         off
//   Browse             -           off         off         off
//   Confirm, Cancel    off         on          on          on
//   grid               read-only   editable    editable    detached, columns movable
//
// Add inserts a row at once (only its creation time given, the workstation's clock), which the
// user then fills in the grid; Confirm keeps it, Cancel deletes it again. In ADDNEWMODE and
// UPDATEMODE every row can be edited but the record number and the two dates. The print-column
// mode detaches the grid so that its columns can be dragged into the order wanted on paper;
// leaving it passes through the query dialog and binds the grid again (on the rows it showed
// before when the dialog is cancelled). cmdAutoProg writes the current row's system and program
// code as AUTOAPID and AUTOPROGID into section PARAM of the parameter file.
// Opened modally from the main menu's entry mnu0302.
#include "dialogs/RecordFormBase.h"

#include <QVariant>
#include <memory>

namespace zel {

class ClientRecordset;

class fmQZ_PROG : public RecordFormBase
{
    Q_OBJECT
public:
    explicit fmQZ_PROG(QWidget* parent = nullptr);
    ~fmQZ_PROG() override;

    // The main menu's entry: loads the window, shows it modally over `owner`, unloads it once
    // it has closed.
    static void ShowForm(QWidget* owner);

    using RecordFormBase::SetBrowseMode;

    // The recordset the grid shows (null before the first binding).
    const std::shared_ptr<ClientRecordset>& Recordset() const { return m_rs; }
    // Whether the grid is bound to it (false while it is detached).
    bool isBound() const;

    FlexGrid* fgEdit = nullptr;
    QPushButton* cmdAutoProg = nullptr;

protected:
    void Form_Load() override;
    void InitForm() override;
    void SetPrintCfgMode() override;
    void EnableEdit(bool flag) override;
    bool ExecQuery() override;
    bool ExecAddNew() override;
    QString ModeCaption(const QString& word) const override;
    void ShowModePage(const QString& mode) override;

    void cmdEXEC_Click() override;
    void cmdAddnew_Click() override;
    void cmdUpdate_Click() override;
    void cmdDelete_Click() override;
    void cmdBrowse_Click() override {}
    void cmdFirst_Click() override;
    void cmdPrevious_Click() override;
    void cmdNext_Click() override;
    void cmdLast_Click() override;
    void cmdCancel_Click() override;
    void cmdExit_Click() override;
    void fgList_RowColChange() override {}
    void fgList_MouseDown(int, int, double, double) override {}
    void fgList_AfterSort() override {}

private:
    // A new recordset on the statement (client cursor, keyset, optimistic, "Update Resync" all),
    // made the grid's source in bound data mode. Throws.
    void BindRecordset(const QString& sql);
    // Leaves the print-column mode through the query dialog; a cancelled dialog binds the grid
    // again on the statement it showed before.
    void LeavePrintCfgMode();
    bool rowInView(int row) const;
    void fgEdit_BeforeEdit(int Row, int Col, bool* Cancel);
    void fgEdit_KeyDown(int* KeyCode, int Shift);
    void fgEdit_ValidateEdit(int Row, int Col, bool* Cancel);
    void fgEdit_DataError(int Row, int Col);
    void cmdAutoProg_Click();

    std::shared_ptr<ClientRecordset> m_rs;
    QString m_boundSQL;    // the statement of the last binding
    QVariant m_addedRNo;   // the row that Add inserted, until Confirm or Cancel
};

} // namespace zel
