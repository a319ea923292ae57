#pragma once
// The timed notice: the text for a few seconds, a beep each second while it waits, closed early
// by a key or a click. One window per program, unloaded when it closes.
#include "dialogs/FormInstance.h"
#include "dialogs/TimedNotice.h"

namespace zel {

class frmMsg : public TimedNotice
{
    Q_OBJECT
public:
    static frmMsg& instance() { return FormInstance<frmMsg>::get(); }
    static bool isLoaded() { return FormInstance<frmMsg>::isLoaded(); }
    static void unload() { FormInstance<frmMsg>::unload(); }

    frmMsg();

    // Shows pvMsg for pvSeconds seconds (3 when missing) and returns when the notice has closed.
    // A notice already on screen is replaced.
    void SHOWMSG(const QVariant& pvMsg, const QVariant& pvSeconds = QVariant());
    // The same notice without waiting: topmost, non-modal and disabled until its first tick.
    void ShowGo(const QVariant& pvMsg, const QVariant& pvSeconds = QVariant());
    // The modal notice without waiting for it to close (see TimedNotice).
    void ShowNoWait(const QVariant& pvMsg, const QVariant& pvSeconds = QVariant());

private slots:
    void Timer1_Timer();

private:
    void unloadSelf() override;
};

} // namespace zel
