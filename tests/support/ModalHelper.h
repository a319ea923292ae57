#pragma once
// Answering modal dialogs in widget tests: the action runs once the next modal dialog is shown,
// from the event loop that the dialog's exec() runs.
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>

namespace zel::test {

// Calls fn with the active modal widget as soon as one is visible (polling every 20 ms, up to
// `tries` times). Call it before the code that opens the dialog.
inline void whenModalShown(std::function<void(QWidget*)> fn, int tries = 250)
{
    QTimer::singleShot(20, [fn, tries] {
        QWidget* w = QApplication::activeModalWidget();
        if (w && w->isVisible()) {
            fn(w);
            return;
        }
        if (tries > 0)
            whenModalShown(fn, tries - 1);
    });
}

} // namespace zel::test
