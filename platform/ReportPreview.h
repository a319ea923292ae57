#pragma once
// The on-screen preview of a report document: the page that the control names as its preview
// page, on a grey desk, scaled by the control's view (whole page, page width or a percentage).
#include <QScrollArea>

namespace zel {

class ReportEngine;

class ReportPreview : public QScrollArea
{
    Q_OBJECT
public:
    explicit ReportPreview(ReportEngine* engine, QWidget* parent = nullptr);

    // Pixels per twip of the page as shown now.
    double scale() const;
    // Lays the page out again after a change of the document, the page or the view.
    void refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class PageView;
    ReportEngine* m_engine;
    PageView* m_view;
};

} // namespace zel
