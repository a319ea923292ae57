/*
 * Applies twip positions, colours, fonts and dialog frames to Qt widgets; the functions keep no
 * state between calls.
 */
#include "dialogs/FormGeometry.h"

#include <QAbstractScrollArea>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPalette>
#include <QWidget>

namespace zel::form {

void place(QWidget* w, int left, int top, int width, int height)
{
    // Each value is rounded to the nearest pixel by itself: 22 twips give 1 pixel, 23 give 2.
    w->setGeometry(rect(left, top, width, height));
}

void setBackColor(QWidget* w, const QColor& color)
{
    // Only the widget's own background: a window's colour must not reach the text boxes and
    // grids on it through the inherited palette.
    QPalette p = w->palette();
    p.setColor(QPalette::Window, color);
    // Text boxes and scrolling views paint their inside with Base, so Window alone would not
    // colour it.
    if (qobject_cast<QAbstractScrollArea*>(w) || qobject_cast<QLineEdit*>(w))
        p.setColor(QPalette::Base, color);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

void setForeColor(QWidget* w, const QColor& color)
{
    QPalette p = w->palette();
    // Labels, text boxes and buttons each draw their text from a different role, so all three are
    // set.
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    p.setColor(QPalette::ButtonText, color);
    w->setPalette(p);
}

QFont makeFont(const QString& family, double points, bool bold)
{
    QFont f(family);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

void setFixedDialog(QWidget* w, int clientWidth, int clientHeight, bool closeButton)
{
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (closeButton)
        flags |= Qt::WindowCloseButtonHint;
    // Qt hides a visible widget when its window flags change, so call this before showing the
    // dialog.
    w->setWindowFlags(flags);
    w->setFixedSize(px(clientWidth), px(clientHeight));
}

QString programFileDescription()
{
    const QString display = QGuiApplication::applicationDisplayName();
    // Qt returns the application name when no display name was set, so equal names count as no
    // description.
    return display == QCoreApplication::applicationName() ? QString() : display;
}

} // namespace zel::form
