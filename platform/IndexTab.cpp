#include "platform/IndexTab.h"

#include <QKeyEvent>
#include <QPointer>
#include <QScopedValueRollback>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace zel {

// The tabs and the pages are apart, so a change of the tabs reaches the pages only once the
// switch event has let it: every way the user has of changing the tabs ends in the bar's
// change signal, and a refused change puts the bar back before anything is drawn.
IndexTab::IndexTab(QWidget* parent) : QWidget(parent), m_bar(new QTabBar(this)), m_stack(new QStackedWidget(this))
{
    m_bar->setObjectName(QStringLiteral("tabBar"));
    m_bar->setDrawBase(false);
    m_bar->setExpanding(false); // tabs as wide as their captions, as a tab widget draws them
    m_stack->setObjectName(QStringLiteral("tabPages"));
    m_stack->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    layout->addWidget(m_stack, 1);
    connect(m_bar, &QTabBar::currentChanged, this, &IndexTab::barChanged);
}

IndexTab::~IndexTab() = default;

template <typename F> void IndexTab::byCode(F&& change)
{
    const QScopedValueRollback<bool> guard(m_byCode, true);
    change();
}

int IndexTab::addTab(QWidget* page, const QString& caption)
{
    const int index = m_stack->addWidget(page);
    byCode([&] { m_bar->addTab(caption); });
    if (m_shown < 0)
        show(m_bar->currentIndex());
    return index;
}

int IndexTab::count() const { return m_stack->count(); }

QWidget* IndexTab::widget(int index) const { return m_stack->widget(index); }

int IndexTab::indexOf(const QWidget* page) const { return m_stack->indexOf(page); }

QString IndexTab::tabText(int index) const { return m_bar->tabText(index); }

void IndexTab::setTabText(int index, const QString& caption) { m_bar->setTabText(index, caption); }

bool IndexTab::isTabEnabled(int index) const { return m_bar->isTabEnabled(index); }

void IndexTab::setTabEnabled(int index, bool enabled)
{
    byCode([&] { m_bar->setTabEnabled(index, enabled); });
}

bool IndexTab::isTabVisible(int index) const { return m_bar->isTabVisible(index); }

void IndexTab::setTabVisible(int index, bool visible)
{
    byCode([&] { m_bar->setTabVisible(index, visible); });
}

QWidget* IndexTab::currentWidget() const { return m_shown >= 0 ? m_stack->widget(m_shown) : nullptr; }

void IndexTab::setCurrentIndex(int index)
{
    if (index < 0 || index >= count() || index == m_shown)
        return;
    byCode([&] { m_bar->setCurrentIndex(index); });
}

void IndexTab::show(int index)
{
    if (index < 0 || index >= count())
        return;
    m_shown = index;
    m_stack->setCurrentIndex(index);
    emit currentChanged(index);
}

void IndexTab::barChanged(int index)
{
    if (m_reverting || index == m_shown)
        return;
    const int old = m_shown;
    if (old < 0) {
        show(index);
        return;
    }
    const bool byCodeChange = m_byCode;
    bool cancel = false;
    {
        // The tabs are not drawn while the handler runs (it may let the window repaint): a
        // refused change never shows its tab as chosen.
        m_bar->setUpdatesEnabled(false);
        const QPointer<IndexTab> self(this);
        emit Switch(old, index, &cancel);
        if (!self)
            return;
        m_bar->setUpdatesEnabled(true);
    }
    // The handler moved the page itself: that change stands.
    if (m_shown != old || m_bar->currentIndex() != index)
        return;
    if (cancel && !byCodeChange) {
        const QScopedValueRollback<bool> guard(m_reverting, true);
        m_bar->setCurrentIndex(old);
        return;
    }
    show(index);
}

// Ctrl+Tab and Ctrl+Shift+Tab go to the next and the previous enabled page, round the end, as
// the user's change.
void IndexTab::keyPressEvent(QKeyEvent* event)
{
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (!tab || !(event->modifiers() & Qt::ControlModifier) || count() < 2) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int step = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier) ? -1 : 1;
    int page = m_shown;
    for (int pass = 0; pass < count(); ++pass) {
        page = (page + step + count()) % count();
        if (m_bar->isTabEnabled(page) && m_bar->isTabVisible(page)) {
            m_bar->setCurrentIndex(page);
            break;
        }
    }
    event->accept();
}

} // namespace zel
