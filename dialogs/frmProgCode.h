#pragma once
// The code look-up window: lists codes and descriptions and writes the picked ones straight into
// the caller's two text boxes. One shared window; the list and its query stay until the user
// closes the window, so the same query is not run again.
#include "dialogs/FormInstance.h"

#include <QDialog>
#include <QPointer>
#include <QVariant>

class QLineEdit;

namespace zel {

class FlexGrid;

class frmProgCode : public QDialog
{
    Q_OBJECT
public:
    static frmProgCode& instance() { return FormInstance<frmProgCode>::get(); }
    static bool isLoaded() { return FormInstance<frmProgCode>::isLoaded(); }
    static void unload() { FormInstance<frmProgCode>::unload(); }

    frmProgCode();

    // Lists pvSQL (read again only when it differs from the last query) and waits; a pick
    // writes the code into ptxt1 and fvCode and the description into ptxt2 (when given).
    void ShowPick(const QString& pvSQL, QLineEdit* ptxt1, QLineEdit* ptxt2 = nullptr,
                  const QVariant& pvLabel1 = QVariant(), const QVariant& pvLabel2 = QVariant());
    // The grid cut to its header row and filled from pvSQL on gCnn without redrawing in between;
    // true when the query gave records, *pCnt = records + 1.
    bool FGLoad_NoRedraw(FlexGrid* grid, const QString& pvSQL, long* pCnt = nullptr);

    // The code picked in the last call ("" when nothing was picked).
    QString fvCode;

    // Controls.
    FlexGrid* fgCode;

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void fgCode_Click();
    void fgCode_KeyDown(int* keyCode, int shift);

private:
    void pickRow(int row);

    QString m_lastSQL;
    QPointer<QLineEdit> m_txt1;
    QPointer<QLineEdit> m_txt2;
};

} // namespace zel
