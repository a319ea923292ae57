#pragma once
// Keeps a form's window above all others. A form holds one object for as long as it lives:
// it creates it in its load handler, sets ParentForm to itself and AlwaysOnTop to true.
// clsFormFix is the same class under its second name.
#include <QPointer>

class QWidget;

namespace zel {

class clsFormSet
{
public:
    // Class_Initialize: no form, not on top, SnapDistance 10 pixels in twips.
    clsFormSet();

    QWidget* ParentForm() const;
    void setParentForm(QWidget* form);
    // Stores the flag and, when a form is managed, applies it at once: the window stays above
    // all others (or no longer does) at its own position and size. A shown window stays shown,
    // a modal one stays in its modal loop.
    bool AlwaysOnTop() const { return m_alwaysOnTop; }
    void setAlwaysOnTop(bool onTop);
    // In twips; kept and returned only.
    long SnapDistance() const { return m_snapDistance; }
    void setSnapDistance(long twips) { m_snapDistance = twips; }

private:
    QPointer<QWidget> m_form;
    bool m_alwaysOnTop = false;
    long m_snapDistance;
};

using clsFormFix = clsFormSet;

} // namespace zel
