#pragma once
// Runs steps inside a modal dialog's loop: each step runs once the dialog is shown (again) and
// its previous step is done; with no step left an open dialog is cancelled.
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <functional>

namespace zel::test {

class DialogDriver : public QObject
{
public:
    using Step = std::function<void(QDialog*)>;
    template <typename Dlg> DialogDriver(Dlg* dialog, QList<Step> steps) : m_dialog(dialog), m_steps(std::move(steps))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (!m_dialog || !m_dialog->isVisible() || QApplication::activeModalWidget() != m_dialog)
                return;
            if (m_steps.isEmpty()) {
                ++cancelled;
                m_dialog->reject();
                return;
            }
            m_steps.takeFirst()(m_dialog);
        });
        m_timer.start(15);
    }
    int cancelled = 0;

private:
    QPointer<QDialog> m_dialog;
    QList<Step> m_steps;
    QTimer m_timer;
};

} // namespace zel::test
