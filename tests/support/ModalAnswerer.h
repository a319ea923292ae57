#pragma once
// Answers every modal window of the system's own dialogs while it lives: frmSure with OK (or the
// queued answers), the timed notice by closing it, the input pad with the queued texts (a null
// text leaves it without confirming; an empty queue leaves it too); records the texts shown.
#include "dialogs/TimedNotice.h"
#include "dialogs/frmInput.h"
#include "dialogs/frmSure.h"
#include "platform/StatusPanel.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace zel::test {

class ModalAnswerer
{
public:
    ModalAnswerer()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start(15);
    }
    QStringList seen;    // frmSure messages
    QStringList notices; // timed notices
    QList<bool> answers; // frmSure answers (true OK); OK when empty
    QStringList inputs;  // input pad answers, in order
    QStringList prompts; // input pad prompts

private:
    void poll()
    {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible())
            return;
        if (auto* sure = qobject_cast<frmSure*>(w)) {
            seen << sure->elaMsg->Caption();
            const bool ok = answers.isEmpty() ? true : answers.takeFirst();
            (ok ? sure->cmdOK : sure->cmdCancel)->click();
        } else if (auto* n = qobject_cast<TimedNotice*>(w)) {
            notices << n->txtMsg->toPlainText();
            n->close();
        } else if (auto* pad = qobject_cast<frmInput*>(w)) {
            prompts << pad->elaMsg->Caption();
            const QString text = inputs.isEmpty() ? QString() : inputs.takeFirst();
            if (text.isNull()) {
                pad->cmdExit->click();
            } else {
                pad->txtDisp->setText(text);
                pad->cmdEnter->click();
            }
        }
    }
    QTimer m_timer;
};

} // namespace zel::test
