/*
 * Puts three ways of showing a timed message on top of the TimedNotice base: waiting for it to
 * close, staying topmost without waiting, and modal without waiting. Each timer timeout is handed
 * to the base's tick.
 */
#include "dialogs/frmMsg.h"

#include "foundation/basBase.h"

#include <QTimer>

namespace zel {

frmMsg::frmMsg()
    : TimedNotice({7065, 4320, 60, 60, 6960, 4110, 780, 600, 5445, 3195, 5670}, QStringLiteral("frmMsg"))
{
    setObjectName(QStringLiteral("frmMsg"));
    connect(Timer1, &QTimer::timeout, this, &frmMsg::Timer1_Timer);
}

void frmMsg::SHOWMSG(const QVariant& pvMsg, const QVariant& pvSeconds)
{
    showNotice(pvMsg, pvSeconds, true);
}

void frmMsg::ShowGo(const QVariant& pvMsg, const QVariant& pvSeconds)
{
    try {
        // Qt applies a changed modality only when a window is shown anew, so a visible notice is
        // hidden first.
        if (isVisible())
            runStep(OnError::Ignore, QString(), [this] { hide(); });
        startNotice(pvMsg, pvSeconds);
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
        setWindowModality(Qt::NonModal);
        setEnabled(false);
        show();
    } catch (...) {
        ErrorReport(QStringLiteral("frmMsg_ShowGo"));
    }
}

void frmMsg::ShowNoWait(const QVariant& pvMsg, const QVariant& pvSeconds)
{
    showNoticeNoWait(pvMsg, pvSeconds);
}

void frmMsg::Timer1_Timer()
{
    try {
        tick(true);
    } catch (...) {
        ErrorReport(QStringLiteral("frmMsg_Timer1_Timer"));
    }
}

void frmMsg::unloadSelf()
{
    // A frmMsg built outside FormInstance deletes itself, deferred to the event loop so that a
    // running handler can return first.
    if (FormInstance<frmMsg>::isLoaded() && &FormInstance<frmMsg>::get() == this)
        FormInstance<frmMsg>::unload();
    else
        deleteLater();
}

} // namespace zel
