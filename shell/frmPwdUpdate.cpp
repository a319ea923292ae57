/*
 * Lets the logged-in user replace their own password, using three masked boxes for the old
 * password, the new one and the new one again. cmdOK_Click tests the boxes in turn, writes the new
 * password to the database and then to gUserPWD, the encoded copy it compares the old password
 * with. The event filter tidies the typed text and moves the focus from box to box on Enter. The
 * dialog ends accepted only after the database update succeeded.
 */
#include "shell/frmPwdUpdate.h"

#include "dialogs/FormGeometry.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "foundation/basMsg.h"
#include "platform/SystemServices.h"
#include "shell/frmXXLogin.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace zel {

namespace {
void critical(const QString& text)
{
    sys().messageBox(text, vbOKOnly, MsgIcon::Critical, gAppTitle);
}
} // namespace

frmPwdUpdate::frmPwdUpdate()
{
    setObjectName(QStringLiteral("frmPwdUpdate"));
    form::setFixedDialog(this, 4200, 2700, false);
    setWindowTitle(QStringLiteral("變更系統密碼"));
    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    form::place(Frame1, 0, 0, 4200, 2700);
    form::setBackColor(Frame1, form::vbColor(0x00C0FFFF));
    auto row = [this](QLabel*& label, QLineEdit*& box, const char* lname, const char* bname, const QString& caption,
                      int top) {
        label = new QLabel(caption, Frame1);
        label->setObjectName(QString::fromLatin1(lname));
        form::place(label, 240, top + 40, 1400, 360);
        box = new QLineEdit(Frame1);
        box->setObjectName(QString::fromLatin1(bname));
        box->setMaxLength(20);
        box->setEchoMode(QLineEdit::Password);
        form::place(box, 1700, top, 2200, 400);
        box->installEventFilter(this);
    };
    row(lblOld, txtOld, "lblOld", "txtOld", QStringLiteral("輸入舊密碼"), 240);
    row(lblNew, txtNew, "lblNew", "txtNew", QStringLiteral("輸入新密碼"), 780);
    row(lblRetype, txtRetype, "lblRetype", "txtRetype", QStringLiteral("確認新密碼"), 1320);
    cmdOK = new QPushButton(QStringLiteral("確定(&O)"), Frame1);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    form::place(cmdOK, 1200, 1980, 1300, 480);
    cmdCancel = new QPushButton(QStringLiteral("取 消"), Frame1);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    form::place(cmdCancel, 2650, 1980, 1300, 480);
    cmdOK->setAutoDefault(false);
    cmdCancel->setAutoDefault(false);
    connect(cmdOK, &QPushButton::clicked, this, &frmPwdUpdate::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmPwdUpdate::cmdCancel_Click);
    connect(txtOld, &QLineEdit::textChanged, this, &frmPwdUpdate::txtOld_Change);
    txtOld->setFocus();
}

// Runs on each change of the old password box: any text switches the two rows for the new password
// on, and an emptied box switches them off.
void frmPwdUpdate::txtOld_Change()
{
    const bool on = !txtOld->text().isEmpty();
    for (QWidget* w : {static_cast<QWidget*>(lblNew), static_cast<QWidget*>(txtNew), static_cast<QWidget*>(lblRetype),
                       static_cast<QWidget*>(txtRetype)})
        w->setEnabled(on);
}

void frmPwdUpdate::cmdOK_Click()
{
    try {
        // gUserPWD holds the encoded form, so the typed text is encoded before comparing. Blanks
        // at either end are dropped, as they are at login.
        if (EncodePwd(txtOld->text().trimmed()) != gUserPWD) {
            critical(LocalMsg(QStringLiteral("ErrorUserPWD")));
            txtOld->setFocus();
            return;
        }
        // The raw texts are compared, so a trailing blank in just one box counts as a mismatch.
        if (txtRetype->text() != txtNew->text()) {
            critical(QStringLiteral("新的密碼輸入值\r前後兩次不一樣\r\r請再試一次"));
            txtNew->clear();
            txtRetype->clear();
            txtNew->setFocus();
            return;
        }
        // The limit applies to the trimmed text: the box accepts 20 characters, but 11 are refused
        // here and 10 pass.
        const QString newPwd = txtNew->text().trimmed();
        if (newPwd.size() > 10) {
            critical(LocalMsg(QStringLiteral("ErrorPwdLen")));
            return;
        }
        const QString super = SuperUserID();
        if (gUserID == super && gGrpID == super) {
            critical(LocalMsg(QStringLiteral("ErrorUpdPwd")));
            return;
        }
        // The database goes first. gUserPWD changes only after UpdUserPwd succeeded, so after a
        // refused update the old password still passes the first test.
        if (!UpdUserPwd(newPwd, gUserID)) {
            critical(LocalMsg(QStringLiteral("ErrorUpdPwd")));
            return;
        }
        gUserPWD = EncodePwd(newPwd);
        accept();
    } catch (...) {
        ErrorReport(QStringLiteral("cmdOK_Click"));
    }
}

void frmPwdUpdate::cmdCancel_Click()
{
    reject();
}

bool frmPwdUpdate::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        // Selecting waits for the next pass of the event loop, because the mouse press that gave
        // the focus would otherwise place the cursor and drop the selection. With the box as
        // context, the timer does nothing once the box is deleted.
        if (auto* box = qobject_cast<QLineEdit*>(watched))
            QTimer::singleShot(0, box, [box] { box->selectAll(); });
    } else if (event->type() == QEvent::FocusOut && (watched == txtNew || watched == txtRetype)) {
        auto* box = static_cast<QLineEdit*>(watched);
        if (box->text().startsWith(QLatin1Char('=')))
            box->setText(box->text().mid(1));
    } else if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter walks from old to new to retype to OK; returning true keeps the key from reaching
        // the box or the dialog.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == txtOld)
                txtNew->setFocus();
            else if (watched == txtNew)
                txtRetype->setFocus();
            else if (watched == txtRetype)
                cmdOK->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace zel
