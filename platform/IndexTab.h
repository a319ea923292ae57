#pragma once
// The tab control of the windows: pages under a row of tabs, with a switch event that runs before
// the new page shows and can keep the current page.
//
// Switch(OldTab, NewTab, Cancel) runs for every change of the page shown, before the new page
// shows. A change asked for by the user (a click on a tab, the arrow keys on the tabs, Ctrl+Tab
// and Ctrl+Shift+Tab inside the control, the mouse wheel on the tabs) stays undone when the
// handler sets *Cancel: the old page and its tab stay as they were. A change made by code
// (setCurrentIndex, CurrTab) goes ahead whatever the handler sets. currentChanged follows once
// the new page shows. The first page added shows without a Switch.
#include <QString>
#include <QWidget>

class QStackedWidget;
class QTabBar;

namespace zel {

class IndexTab : public QWidget
{
    Q_OBJECT
public:
    explicit IndexTab(QWidget* parent = nullptr);
    ~IndexTab() override;

    // Adds a page (the control takes it over) with its tab caption; returns its index.
    int addTab(QWidget* page, const QString& caption);
    int count() const;
    QWidget* widget(int index) const;
    int indexOf(const QWidget* page) const;
    QString tabText(int index) const;
    void setTabText(int index, const QString& caption);
    bool isTabEnabled(int index) const;
    void setTabEnabled(int index, bool enabled);
    bool isTabVisible(int index) const;
    void setTabVisible(int index, bool visible);

    // The page shown (-1 with no page), and a change made by code.
    int currentIndex() const { return m_shown; }
    QWidget* currentWidget() const;
    void setCurrentIndex(int index);
    int CurrTab() const { return currentIndex(); }
    void setCurrTab(int index) { setCurrentIndex(index); }

    QTabBar* tabBar() const { return m_bar; }

signals:
    void Switch(int OldTab, int NewTab, bool* Cancel);
    void currentChanged(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void barChanged(int index);
    void show(int index);
    // Runs a change of the bar made by code.
    template <typename F> void byCode(F&& change);

    QTabBar* m_bar;
    QStackedWidget* m_stack;
    int m_shown = -1;
    bool m_byCode = false;
    bool m_reverting = false;
};

} // namespace zel
