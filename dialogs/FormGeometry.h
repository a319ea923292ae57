#pragma once
// Geometry, colours and placement of the shared dialogs in the original's units: positions and
// sizes in twips (15 per pixel), colours as &H00BBGGRR& values.
#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QWidget;

namespace zel::form {

constexpr int kTwipsPerPixel = 15;
// Title bar and borders of a fixed dialog window: its outer height less its client height.
constexpr int kWindowFrameTwips = 510;

constexpr int px(int twips)
{
    return twips >= 0 ? (twips + kTwipsPerPixel / 2) / kTwipsPerPixel
                      : -((-twips + kTwipsPerPixel / 2) / kTwipsPerPixel);
}
constexpr int twips(int pixels)
{
    return pixels * kTwipsPerPixel;
}
inline QRect rect(int left, int top, int width, int height)
{
    return QRect(px(left), px(top), px(width), px(height));
}
// Places a child control at left, top with width, height (twips).
void place(QWidget* w, int left, int top, int width, int height);

// &H00BBGGRR& as a colour.
constexpr QColor vbColor(unsigned int bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}
// Background and text colours of a widget, painted by the widget itself.
void setBackColor(QWidget* w, const QColor& color);
void setForeColor(QWidget* w, const QColor& color);
QFont makeFont(const QString& family, double points, bool bold = false);

// A fixed-border dialog window without minimise and maximise buttons whose client area is
// width x height twips.
void setFixedDialog(QWidget* w, int clientWidth, int clientHeight, bool closeButton = true);

// The file description of the running program's version information: the application display
// name when the program has set one, otherwise empty.
QString programFileDescription();

} // namespace zel::form
