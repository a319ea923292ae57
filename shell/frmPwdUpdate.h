#pragma once
// The logged-in user's own password change. Loaded when shown, unloaded when closed.
#include <QDialog>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zel {

class frmPwdUpdate : public QDialog
{
    Q_OBJECT
public:
    frmPwdUpdate();

    // Controls.
    QFrame* Frame1;
    QLabel* lblOld;
    QLineEdit* txtOld;
    QLabel* lblNew;
    QLineEdit* txtNew;
    QLabel* lblRetype;
    QLineEdit* txtRetype;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

public slots:
    void cmdOK_Click();
    void cmdCancel_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void txtOld_Change();
};

} // namespace zel
