#pragma once
// The general pick list: a two-column list (code and description) from which the user picks a
// code with a click. One shared window at the bottom right of the screen; hidden after use, so
// its list, headers and place stay for the next call.
#include "dialogs/FormInstance.h"

#include <QDialog>
#include <QVariant>

class QLineEdit;
class QPushButton;

namespace zel {

class FlexGrid;
class Recordset;

class frmCombo : public QDialog
{
    Q_OBJECT
public:
    static frmCombo& instance() { return FormInstance<frmCombo>::get(); }
    static void unload() { FormInstance<frmCombo>::unload(); }

    frmCombo();

    // Lists the rows of pvSQL (on gCnn) and waits; true with pvItem = column 0 of the picked row.
    bool PickItem(const QString& pvSQL, QString& pvItem);
    // Lists the records of pRST (first and second field) from its current position and waits;
    // true with pvItem = the code and *pvF2 = the description of the picked row. Headers not
    // given stay as they were.
    bool PickRST(Recordset& pRST, QString& pvItem, QString* pvF2 = nullptr,
                 const QVariant& pvLabel1 = QVariant(), const QVariant& pvLabel2 = QVariant());
    // Without waiting: lists pvSQL with a header of field names (not again when it is the query
    // loaded last) and shows the window; a pick writes the two boxes. False without showing when
    // the query gives no records.
    bool DropDown(const QString& pvSQL, QLineEdit* ptxt1, QLineEdit* ptxt2 = nullptr,
                  const QVariant& pvLabel1 = QVariant(), const QVariant& pvLabel2 = QVariant());
    // Lists pvSQL and waits; a pick writes column 0 into ptxt1 and column 1 into ptxt2.
    bool ShowPick(const QString& pvSQL, QLineEdit* ptxt1, QLineEdit* ptxt2 = nullptr,
                  const QVariant& pvLabel1 = QVariant(), const QVariant& pvLabel2 = QVariant());
    // The list as last loaded, again; true with pvItem = the picked code.
    bool SelectItem(QString& pvItem);

    // The first visible row after cmdBottom: 7 rows further down, or row 1 again at the end.
    static int pageDownTopRow(int topRow, int rows);

    // Controls.
    FlexGrid* fgCode;
    QPushButton* cmdBottom;
    QPushButton* cmdCancel;

private slots:
    void fgCode_Click();
    void cmdBottom_Click();
    void cmdCancel_Click();

private:
    bool waitForPick(QString& pvItem);
    void setLabels(const QVariant& pvLabel1, const QVariant& pvLabel2);

    bool m_picked = false;
    QString m_code;
    QString m_lastSQL;
    QLineEdit* m_txt1 = nullptr;
    QLineEdit* m_txt2 = nullptr;
};

} // namespace zel
