/*
 * Shows one page of a report inside a scroll area, while the engine holds the page number, page
 * size and zoom. refresh sizes the inner widget from scale, and the widget's paint asks scale
 * again before the engine draws the page. No scale is stored here, so refresh must run after the
 * engine's page or zoom changes; a resize triggers it by itself.
 */
#include "platform/ReportPreview.h"

#include "platform/ReportEngine.h"

#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>

namespace zel {

namespace {
constexpr int kDesk = 12;             // pixels of desk around the page
constexpr double kScreenTwips = 15.0; // twips per pixel at 100 %
} // namespace

class ReportPreview::PageView : public QWidget
{
public:
    PageView(ReportPreview* owner, ReportEngine* engine) : QWidget(owner), m_owner(owner), m_engine(engine) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x80, 0x80, 0x80));
        const int page = m_engine->PreviewPage();
        if (page < 1 || page > m_engine->PageCount())
            return;
        const double s = m_owner->scale();
        const QRectF paper(kDesk, kDesk, m_engine->PageWidth() * s, m_engine->PageHeight() * s);
        p.fillRect(paper.translated(4, 4), QColor(0x40, 0x40, 0x40));
        p.fillRect(paper, Qt::white);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // The paper rectangle is already in pixels, so it is filled before the painter is scaled;
        // from here the engine draws in twips from the paper's corner.
        p.translate(paper.topLeft());
        p.scale(s, s);
        m_engine->drawPage(p, page);
    }

private:
    ReportPreview* m_owner;
    ReportEngine* m_engine;
};

ReportPreview::ReportPreview(ReportEngine* engine, QWidget* parent)
    : QScrollArea(parent), m_engine(engine), m_view(new PageView(this, engine))
{
    setObjectName(QStringLiteral("reportPreview"));
    setWidget(m_view);
    setWidgetResizable(false);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setBackgroundRole(QPalette::Dark);
    refresh();
}

double ReportPreview::scale() const
{
    const QSize vp = viewport()->size();
    const double pw = m_engine->PageWidth();
    const double ph = m_engine->PageHeight();
    const double availW = std::max(50, vp.width() - 2 * kDesk - verticalScrollBar()->sizeHint().width());
    switch (m_engine->ZoomMode()) {
    case ReportEngine::zmPageWidth:
        return availW / pw;
    case ReportEngine::zmWholePage:
        return std::min((vp.width() - 2.0 * kDesk) / pw, (vp.height() - 2.0 * kDesk) / ph);
    case ReportEngine::zmPercentage:
    default:
        // At 150 percent this gives 1.5 / 15 = 0.1 pixels per twip, so a page 12240 twips wide
        // takes 1224 pixels.
        return m_engine->Zoom() / 100.0 / kScreenTwips;
    }
}

void ReportPreview::refresh()
{
    // The whole-page scale drops to zero or below when the viewport is smaller than the desk
    // margins; the floor keeps the widget's size from following it.
    const double s = std::max(0.005, scale());
    m_view->resize(int(m_engine->PageWidth() * s) + 2 * kDesk + 4,
                   int(m_engine->PageHeight() * s) + 2 * kDesk + 4);
    m_view->update();
}

void ReportPreview::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    refresh();
}

} // namespace zel
