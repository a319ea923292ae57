/*
 * Runs the whole message on the calling thread and holds the panel through a QPointer, since the
 * events processed on the way may destroy it.
 */
#include "foundation/basVS.h"

#include "foundation/basBase.h"
#include "platform/StatusPanel.h"
#include "platform/SystemServices.h"

#include <QPointer>

namespace zel {

void DispElaMsg(StatusPanel* panel, const QString& text, int beeps)
{
    try {
        const QPointer<StatusPanel> p(panel);
        // Error 91 goes to the handler below, so a null panel is reported too.
        if (!p)
            throw Error(QStringLiteral("No status panel"), 91);
        p->setCaption(text);
        p->setFloodPercent(100);
        sys().processEvents();
        for (int i = 0; i < beeps; ++i)
            sys().beep();
        WaitSec(0.2f);
        if (p) // its window may have closed while it repainted
            p->setFloodPercent(0);
    } catch (...) {
        ErrorReport(QStringLiteral("DispElaMsg"));
    }
}

} // namespace zel
