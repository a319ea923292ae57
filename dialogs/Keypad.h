#pragma once
// The on-screen keypads' common part: the display, the digit keys, back-space, clear, leave and
// confirm, the status bar, and the entry that shows the pad and hands the typed text back.
// Confirming or leaving only hides the window; closing it through the close box unloads it.
#include "platform/StatusPanel.h"

#include <QDialog>
#include <QVariant>

class QLineEdit;
class QPushButton;

namespace zel {

class Keypad : public QDialog
{
    Q_OBJECT
public:
    // Controls common to both pads.
    QLineEdit* txtDisp;
    QPushButton* cmdNum[11];
    QPushButton* cmdBack;
    QPushButton* cmdDel;
    QPushButton* cmdExit;
    QPushButton* cmdEnter;
    StatusPanel* elaSBar;
    StatusPanel* elaMsg;

protected:
    Keypad(const QString& formName, int clientWidth, int clientHeight);

    // A key of the pad at left, top, width x height (twips).
    QPushButton* makeKey(const QString& name, const QString& caption, int left, int top, int width,
                         int height, double points);
    // Steps 2 to 7 of every entry point: caption, status, masking, starting text, flag, place,
    // modal wait; true with pvInputText = the display's text when the user confirmed.
    bool runEntry(QString& pvInputText, const QString& caption, const QString& status, bool masked,
                  const QVariant& pvDefault, const QString& procName);
    // An on-screen key appended text to the display.
    virtual void afterAppend(QPushButton* key) = 0;
    // Closing the window unloads it.
    virtual void unloadSelf() = 0;

    void append(const QString& text, QPushButton* key);
    void cmdBack_Click();
    void cmdDel_Click();
    void cmdEnter_Click();
    void cmdExit_Click();

    void closeEvent(QCloseEvent* event) override;

    QString m_form;
    QVariant m_confirmed = false;
};

} // namespace zel
