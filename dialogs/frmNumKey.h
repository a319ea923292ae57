#pragma once
// The numeric keypad: digits, "00" and a decimal point, for a number or a password typed with
// the mouse or the keyboard. One shared window at the bottom right of the screen.
#include "dialogs/FormInstance.h"
#include "dialogs/Keypad.h"

namespace zel {

class frmNumKey : public Keypad
{
    Q_OBJECT
public:
    static frmNumKey& instance() { return FormInstance<frmNumKey>::get(); }
    static bool isLoaded() { return FormInstance<frmNumKey>::isLoaded(); }
    static void unload() { FormInstance<frmNumKey>::unload(); }

    frmNumKey();

    // True when the user confirmed; pvInputText is then the display's text as typed.
    bool ShowInput(QString& pvInputText, const QVariant& pvDefault = QVariant());
    bool EnterPWD(QString& pvInputText, const QVariant& pvDefault = QVariant());
    bool ShowInput2(QString& pvInputText, const QString& pvHead, const QVariant& pvDefault = QVariant());

    QPushButton* cmdDot;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void afterAppend(QPushButton* key) override;
    void unloadSelf() override { unload(); }
    // The window's key handling before any control; true when the key was used.
    bool Form_KeyDown(QKeyEvent* event);
};

} // namespace zel
