#pragma once
// The timed notice kept above every other window; the main window shows incoming messages with
// it. One window per program, unloaded when it closes.
#include "dialogs/FormInstance.h"
#include "dialogs/TimedNotice.h"
#include "foundation/clsFormSet.h"

namespace zel {

class frmTopMsg : public TimedNotice
{
    Q_OBJECT
public:
    static frmTopMsg& instance() { return FormInstance<frmTopMsg>::get(); }
    static bool isLoaded() { return FormInstance<frmTopMsg>::isLoaded(); }
    static void unload() { FormInstance<frmTopMsg>::unload(); }

    frmTopMsg();

    // Shows pvMsg for pvSeconds seconds (3 when missing) and returns when the notice has closed.
    // While one is open, it takes the new text and duration and counts again; the call returns
    // at once.
    void SHOWMSG(const QVariant& pvMsg, const QVariant& pvSeconds = QVariant());
    // The same modal notice without waiting for it to close: a caller handling a stream of
    // messages shows each in turn and goes on at once (see TimedNotice).
    void ShowNoWait(const QVariant& pvMsg, const QVariant& pvSeconds = QVariant());

private slots:
    void Timer1_Timer();

private:
    void unloadSelf() override;

    clsFormSet m_formSet;
};

} // namespace zel
