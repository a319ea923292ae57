#include "platform/ValidationGate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTabBar>
#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace zel {

namespace {

const char* const kCausesValidation = "CausesValidation";

// The handler, kept as a child of its control so that it goes with it.
class ValidateHook : public QObject
{
public:
    ValidateHook(QWidget* control, ValidateHandler handler) : QObject(control), fn(std::move(handler))
    {
        setObjectName(QStringLiteral("zelValidateHook"));
    }
    ValidateHandler fn;
};

ValidateHook* hookOf(const QWidget* control)
{
    if (!control)
        return nullptr;
    return control->findChild<ValidateHook*>(QStringLiteral("zelValidateHook"), Qt::FindDirectChildrenOnly);
}

// The control that has the focus and a handler: the focus widget or the nearest parent with a
// handler (the line edit of a compound control).
QWidget* validatedControl()
{
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (hookOf(w))
            return w;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

bool takesFocusOnPress(const QWidget* w)
{
    return (w->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus || qobject_cast<const QAbstractButton*>(w) ||
           qobject_cast<const QTabBar*>(w);
}

// The control that a press on `w` moves the focus to: `w` or the nearest parent that takes the
// focus on a press, within the window; none when the press lands on a disabled control (the
// press then goes on to its parent, which is asked in its turn) or on nothing that takes focus.
QWidget* pressTarget(QWidget* w)
{
    for (; w; w = w->parentWidget()) {
        if (!w->isEnabled())
            return nullptr;
        if (takesFocusOnPress(w))
            return w;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

// The control that Tab (forward) or Shift+Tab gives the focus to from `from`.
QWidget* tabTarget(QWidget* from, bool forward)
{
    QWidget* window = from->window();
    QWidget* w = from;
    for (int guard = 0; guard < 10000; ++guard) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == from)
            return nullptr;
        if (w->window() != window || w->focusProxy())
            continue;
        if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() && w->isVisibleTo(window))
            return w;
    }
    return nullptr;
}

// Sees the user's focus moves of every window before their controls do.
class Gate : public QObject
{
public:
    static Gate& instance()
    {
        static Gate* gate = [] {
            auto* g = new Gate;
            qApp->installEventFilter(g);
            return g;
        }();
        return *gate;
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // A press from the window system reaches the window first and moves the focus before
            // the control under the mouse sees it: it is judged at the window.
            return watched->isWindowType() &&
                   refusesPress(controlUnder(static_cast<QWindow*>(watched), static_cast<QMouseEvent*>(event)),
                                watched);
        case QEvent::MouseButtonRelease:
            if (m_swallowRelease && watched == m_swallowRelease) {
                m_swallowRelease = nullptr;
                return true;
            }
            return false;
        case QEvent::KeyPress:
            return watched->isWidgetType() && refusesTab(static_cast<QWidget*>(watched),
                                                         static_cast<QKeyEvent*>(event));
        case QEvent::Shortcut:
            return watched->isWidgetType() && refusesAccelerator(static_cast<QWidget*>(watched));
        default:
            return false;
        }
    }

private:
    // True when the control being left may not give the focus to `target`.
    bool refused(QWidget* control, QWidget* target)
    {
        if (!target || target == control || control->isAncestorOf(target) || !CausesValidation(target))
            return false;
        ValidateHook* hook = hookOf(control);
        if (!hook || !hook->fn)
            return false;
        // A second move while the check still runs (its message lets events through) waits for
        // no answer: it is dropped.
        if (m_checking)
            return true;
        const QScopedValueRollback<bool> guard(m_checking, true);
        bool cancel = false;
        const QPointer<QWidget> alive(control);
        hook->fn(&cancel);
        return cancel && alive;
    }

    // The widget of a window under the mouse (the window's own widget where no control is).
    static QWidget* controlUnder(QWindow* window, QMouseEvent* event)
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->windowHandle() != window)
                continue;
            QWidget* child = top->childAt(event->position().toPoint());
            return child ? child : top;
        }
        return nullptr;
    }

    // `receiver` is the window that the press was sent to.
    bool refusesPress(QWidget* w, QObject* receiver)
    {
        QWidget* control = validatedControl();
        if (!w || !control || w == control || control->isAncestorOf(w) || w->window() != control->window())
            return false;
        QWidget* target = pressTarget(w);
        if (!target)
            return false;
        // The release of this press may arrive while the check runs (its message lets the window
        // repaint): it is held back unless the press goes through.
        m_swallowRelease = receiver;
        if (refused(control, target))
            return true;
        if (m_swallowRelease == receiver)
            m_swallowRelease = nullptr;
        return false;
    }

    bool refusesTab(QWidget* w, QKeyEvent* event)
    {
        const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
        if (!tab || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        QWidget* control = validatedControl();
        // The key as it reaches the focused control, not again as it climbs to the parents.
        if (!control || w != QApplication::focusWidget())
            return false;
        const bool forward = event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier);
        return refused(control, tabTarget(w, forward));
    }

    bool refusesAccelerator(QWidget* w)
    {
        QWidget* control = validatedControl();
        if (!control || w->window() != control->window())
            return false;
        QWidget* target = w;
        if (auto* label = qobject_cast<QLabel*>(w); label && label->buddy())
            target = label->buddy();
        return refused(control, target);
    }

    QPointer<QObject> m_swallowRelease;
    bool m_checking = false;
};

} // namespace

void setValidateHandler(QWidget* control, ValidateHandler handler)
{
    if (!control)
        return;
    delete hookOf(control);
    if (!handler)
        return;
    new ValidateHook(control, std::move(handler));
    Gate::instance();
}

bool hasValidateHandler(const QWidget* control)
{
    return hookOf(control) != nullptr;
}

void setCausesValidation(QWidget* control, bool causes)
{
    if (control)
        control->setProperty(kCausesValidation, causes);
}

bool CausesValidation(const QWidget* control)
{
    for (const QWidget* w = control; w; w = w->parentWidget()) {
        const QVariant v = w->property(kCausesValidation);
        if (v.isValid())
            return v.toBool();
        if (w->isWindow())
            break;
    }
    return true;
}

} // namespace zel
