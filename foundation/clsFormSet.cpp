#include "foundation/clsFormSet.h"

#include <QWidget>
#include <QWindow>

namespace zel {

namespace {
constexpr long kTwipsPerPixel = 15;
}

clsFormSet::clsFormSet() : m_snapDistance(kTwipsPerPixel * 10) {}

QWidget* clsFormSet::ParentForm() const
{
    return m_form.data();
}

void clsFormSet::setParentForm(QWidget* form)
{
    m_form = form;
}

void clsFormSet::setAlwaysOnTop(bool onTop)
{
    m_alwaysOnTop = onTop;
    if (!m_form)
        return;
    QWidget* window = m_form->window();
    Qt::WindowFlags flags = window->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, onTop);
    if (flags == window->windowFlags())
        return;
    if (QWindow* handle = window->windowHandle()) {
        // The native window exists: change its flags in place. QWidget::setWindowFlags would
        // recreate and hide it, ending a modal dialog's loop.
        const QRect geometry = window->geometry();
        window->overrideWindowFlags(flags);
        handle->setFlags(flags);
        window->setGeometry(geometry);
    } else {
        window->setWindowFlags(flags);
    }
}

} // namespace zel
