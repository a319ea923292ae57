/*
 * Draws a framed caption with an optional progress bar behind it and reports clicks. The setters
 * store a value and schedule a repaint, and paintEvent builds the whole picture from those stored
 * values.
 */
#include "platform/StatusPanel.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace zel {

StatusPanel::StatusPanel(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
}

void StatusPanel::setCaption(const QString& caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    update();
}

void StatusPanel::setFloodPercent(int percent)
{
    // Clamping comes before the comparison, so 150 on a full panel counts as 100 and causes no
    // repaint.
    percent = std::clamp(percent, 0, 100);
    if (percent == m_flood)
        return;
    m_flood = percent;
    update();
}

void StatusPanel::setFloodColor(const QColor& color)
{
    m_floodColor = color;
    update();
}

void StatusPanel::setCaptionAlignment(Qt::Alignment align)
{
    m_align = align;
    update();
}

QSize StatusPanel::sizeHint() const
{
    const QFontMetrics fm = fontMetrics();
    return QSize(fm.horizontalAdvance(m_caption) + 16, fm.height() + 10);
}

void StatusPanel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    const QRect inner = contentsRect();
    const QRect text = inner.adjusted(4, 0, -4, 0);
    if (m_flood <= 0) {
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(text, int(m_align), m_caption);
        return;
    }
    // The flooded part shows the caption in the window colour over the bar, the rest as usual.
    const QRect bar(inner.left(), inner.top(), inner.width() * m_flood / 100, inner.height());
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(text, int(m_align), m_caption);
    // The bar covers the caption drawn just before, so the caption is drawn again, clipped to the
    // bar, and a letter on the edge shows both colours. A panel 200 pixels wide inside at 33
    // percent gets a bar of 66.
    p.fillRect(bar, m_floodColor);
    p.setClipRect(bar);
    p.setPen(palette().color(QPalette::Window));
    p.drawText(text, int(m_align), m_caption);
}

void StatusPanel::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
    // Releasing outside the panel emits nothing, so a press can be cancelled by dragging away.
    if (rect().contains(event->position().toPoint()))
        emit Click();
}

} // namespace zel
