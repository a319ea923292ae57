#pragma once
// The login dialog: a user of the operator table or the installation's super-user signs in.
// One window; unloaded after a successful login, kept hidden after a refusal.
#include "foundation/Globals.h"
#include "foundation/clsFormSet.h"

#include <QDialog>
#include <QVariant>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zel {

// The super-user's ID (PARAM/SuperUserID of the parameter file, upper case; default TOBRA) and
// enciphered password (PARAM/SuperUserPWD; empty: no super-user login).
QString SuperUserID();
QString SuperUserPWD();

class frmXXLogin : public QDialog
{
    Q_OBJECT
public:
    static frmXXLogin& instance();
    static bool isLoaded();
    static void unload();

    frmXXLogin();
    ~frmXXLogin() override;

    // Shows the dialog modally until a user is logged in (true) or the login is refused or
    // cancelled (false).
    bool Login();
    // Writes the audit row of a login on the dialog's own connection.
    void LoginLog(const QVariant& pvProgID, const QVariant& pvAction, const QVariant& pvRemark = QVariant());

    // The dialog's outcome: empty, "CancelLogin", "Error3Times", "ErrorUserGrp" or "FreezeDate:<date>".
    QString outcome() const { return m_outcome; }
    int failures() const { return m_failures; }

    // Controls.
    QFrame* Frame1;
    QLabel* Label4;
    QLineEdit* txtUserID;
    QLabel* Label2;
    QLabel* imgEnterPWD;
    QLineEdit* txtUserPWD;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

public slots:
    void cmdOK_Click();
    void cmdCancel_Click();
    void imgEnterPWD_Click();
    void Label4_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    // The load handler; false when the program has been ended.
    bool Form_Load();
    // The whole OK check.
    void okCheck();
    void finish(const QString& outcome);
    void txtUserPWD_Validate();

    bool m_loaded = false;
    int m_failures = 0;
    QString m_outcome;
    ConnectionPtr m_cnn;
    QString m_auditFlag = QStringLiteral("N");
    QString m_keypadFlag = QStringLiteral("N");
    clsFormFix* m_fix = nullptr;
    // Set when leaving the password box ran the check, until the user types again: the click
    // on OK that made the box lose the focus then belongs to the same attempt.
    bool m_checkedOnLeave = false;
    bool m_inCheck = false;
};

} // namespace zel
