#pragma once
// The status and container panel: a frame that shows a caption and can fill from the left with
// a flood bar (FloodPercent 0..100) behind the caption. The message panels of the forms use it;
// as a plain frame it also holds other controls.
#include <QColor>
#include <QFrame>
#include <QString>

namespace zel {

class StatusPanel : public QFrame
{
    Q_OBJECT
public:
    explicit StatusPanel(QWidget* parent = nullptr);

    QString Caption() const { return m_caption; }
    void setCaption(const QString& caption);
    int FloodPercent() const { return m_flood; }
    // Clamped to 0..100; 0 shows no bar.
    void setFloodPercent(int percent);
    QColor FloodColor() const { return m_floodColor; }
    void setFloodColor(const QColor& color);
    Qt::Alignment CaptionAlignment() const { return m_align; }
    void setCaptionAlignment(Qt::Alignment align);

    QSize sizeHint() const override;

signals:
    void Click();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_caption;
    int m_flood = 0;
    QColor m_floodColor = QColor(0, 0, 128);
    Qt::Alignment m_align = Qt::AlignLeft | Qt::AlignVCenter;
};

} // namespace zel
