#pragma once
// The letter-and-digit keypad: A to Z, the hyphen and the digits, with the caller's caption; the
// display is an ordinary text box, so the keyboard types into it as well. One shared window at
// the bottom right of the screen.
#include "dialogs/FormInstance.h"
#include "dialogs/Keypad.h"

namespace zel {

class frmInput : public Keypad
{
    Q_OBJECT
public:
    static frmInput& instance() { return FormInstance<frmInput>::get(); }
    static bool isLoaded() { return FormInstance<frmInput>::isLoaded(); }
    static void unload() { FormInstance<frmInput>::unload(); }

    frmInput();

    // True when the user confirmed; pvInputText is then the display's text as typed.
    bool ShowInput(QString& pvInputText, const QString& pvHeader, const QVariant& pvDefault = QVariant());
    bool EnterPWD(QString& pvInputText, const QVariant& pvDefault = QVariant());

    // cmdAlpha(1) .. cmdAlpha(26) are "A" .. "Z", cmdAlpha(30) is "-"; the others do not exist.
    QPushButton* cmdAlpha[31] = {};
    StatusPanel* vsElastic1;

private:
    void afterAppend(QPushButton* key) override;
    void unloadSelf() override { unload(); }
};

} // namespace zel
