#pragma once
// The audit-log browser: the rows of xxAPLOG that the query dialog's conditions select, in a
// list and one at a time on a record page, and the list printed. It only reads: its add, change
// and delete commands are hidden for good. Opened beside the main menu without an owner; one
// window per program, brought forward as it is when its menu entry is chosen again.
#include "dialogs/RecordFormBase.h"

#include <QString>

class QPlainTextEdit;

namespace zel {

class fmQZ0104 : public RecordFormBase
{
    Q_OBJECT
public:
    // Shows the one window beside the main menu: loaded on first use, then brought forward with
    // its list as it was.
    static fmQZ0104& ShowForm();
    static bool isLoaded();

    explicit fmQZ0104(QWidget* parent = nullptr);
    ~fmQZ0104() override;

    // The record page's boxes.
    QLineEdit* txtUserID = nullptr;
    QLineEdit* txtLoginWS = nullptr;
    QLineEdit* txtProgID = nullptr;
    QLineEdit* txtAction = nullptr;
    QPlainTextEdit* txtRemark = nullptr;
    QLineEdit* txtFileDate = nullptr;

protected:
    void Form_Load() override;
    void InitForm() override;
    void SetInitMode() override;
    void SetBrowseMode() override;
    bool ExecQuery() override;
    // The list printed as shown under the page header "|檔案資料查詢列印|".
    bool ExecPrintQry();
    bool ExecPrint() override { return ExecPrintQry(); }
    void SetButtons(const QString& mode) override;
    void cmdQuery_Click() override;
    void cmdFirst_Click() override;
    void cmdPrevious_Click() override;
    void cmdNext_Click() override;
    void cmdLast_Click() override;
    // Empties the message panel, hides the window and unloads it.
    void cmdExit_Click() override;
    void fgList_MouseDown(int button, int shift, double x, double y) override;
    void Form_KeyDown(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void fgList_DblClick();
    void fgList_KeyPress(int* keyAscii);
    // After a move the grid takes the focus when the list page is in front.
    void focusListAfterMove();
};

} // namespace zel
