/*
 * Puts a timed notice above other windows and hands its calls to TimedNotice, whose tick is driven
 * from here by each timeout of Timer1.
 */
#include "dialogs/frmTopMsg.h"

#include "foundation/basBase.h"

#include <QTimer>

namespace zel {

frmTopMsg::frmTopMsg()
    : TimedNotice({6795, 3885, 60, 0, 6660, 3810, 1020, 660, 4785, 2835, 5295}, QStringLiteral("frmTopMsg"))
{
    setObjectName(QStringLiteral("frmTopMsg"));
    try {
        // Always on top, also above the windows of other programs.
        m_formSet.setParentForm(this);
        m_formSet.setAlwaysOnTop(true);
    } catch (...) {
        ErrorReport(QStringLiteral("frmTopMsg_Form_Load"));
    }
    connect(Timer1, &QTimer::timeout, this, &frmTopMsg::Timer1_Timer);
}

void frmTopMsg::SHOWMSG(const QVariant& pvMsg, const QVariant& pvSeconds)
{
    showNotice(pvMsg, pvSeconds, false);
}

void frmTopMsg::ShowNoWait(const QVariant& pvMsg, const QVariant& pvSeconds)
{
    showNoticeNoWait(pvMsg, pvSeconds);
}

void frmTopMsg::Timer1_Timer()
{
    // An exception must not leave a slot and run into Qt's event loop.
    try {
        tick(false);
    } catch (...) {
        ErrorReport(QStringLiteral("frmTopMsg_Timer1_Timer"));
    }
}

void frmTopMsg::unloadSelf()
{
    // isLoaded() is asked first because get() would load a window. An instance other than the
    // shared one is deleted once control is back in the event loop.
    if (FormInstance<frmTopMsg>::isLoaded() && &FormInstance<frmTopMsg>::get() == this)
        FormInstance<frmTopMsg>::unload();
    else
        deleteLater();
}

} // namespace zel
