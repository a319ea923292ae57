#pragma once
// The modal question and notice window of both programs: a message, an optional list of
// records under it, and OK alone or OK and Cancel. One shared window, hidden after an answer
// so that its list stays for the next call.
#include "dialogs/FormInstance.h"
#include "platform/StatusPanel.h"

#include <QDialog>
#include <QVariant>

class QPushButton;

namespace zel {

class FlexGrid;
class Recordset;

class frmSure : public QDialog
{
    Q_OBJECT
public:
    // The shared window, loaded at its first use.
    static frmSure& instance() { return FormInstance<frmSure>::get(); }
    static void unload() { FormInstance<frmSure>::unload(); }

    frmSure();

    // Shows the message modally; true when the user chose OK. pvReturn "N" (any case) shows OK
    // alone; a recordset fills the list under the message (PickRST).
    bool SHOWMSG(const QVariant& pvMsg, const QString& pvTitle = QStringLiteral("訊息視窗"),
                 const QString& pvReturn = QStringLiteral("Y"), Recordset* pRST = nullptr,
                 const QString& pvButtonOKTitle = QStringLiteral("確定"),
                 const QString& pvButtonCancelTitle = QStringLiteral("取消"), bool pbShortSize = false);
    // The list becomes the recordset turned on its side: one row per field (its name in the fixed
    // column 0), one column per record from the current position on. The recordset is left at
    // its end.
    void PickRST(Recordset& pRST);
    // One tab-separated line appended to the list; the column count becomes its piece count.
    void AddLine(const QString& pvLine);
    void SetList(int pvFixedCols, int pvFixedRows, double pvFontSize);
    void ClearMsgFrom();

    QVariant fvFormSize;

    // Controls.
    StatusPanel* vsElastic2;
    StatusPanel* ela1;
    StatusPanel* elaMsg;
    StatusPanel* elaList;
    FlexGrid* fgList;
    StatusPanel* elaSure;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private slots:
    void cmdOK_Click();
    void cmdCancel_Click();

private:
    void Form_Load();
    // Panels for a client area of the given height (the full or the short window).
    void layoutFor(int clientHeight);

    short m_answer = 0;
};

} // namespace zel
