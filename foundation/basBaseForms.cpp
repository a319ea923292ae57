// Placement of forms, the edit state of their controls, text selection, keyboard moves and
// flashing a control.
#include "foundation/basBase.h"

#include "platform/SystemServices.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QTextEdit>
#include <QWidget>

#include <cmath>

namespace zel {

namespace {

// Placement reads sizes from Qt in pixels, calculates in twips, and goes back to pixels only in
// placeForm. An 800 pixel width counts as 12000 twips.
constexpr float kTwipsPerPixel = 15.0f;
// Kept free at the bottom of the screen (the task bar): 25 pixels.
constexpr float kBottomReserve = 375.0f;

int toPixels(float twips)
{
    return int(std::lround(twips / kTwipsPerPixel));
}

// The screen's size in twips (the whole primary screen, as the original's Screen object).
QSizeF screenTwips()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The throw abandons the whole placement. FormCenter and FormRightBottom run inside runStep
    // with Ignore, so the form simply stays where it is.
    if (!screen)
        throw Error(QStringLiteral("No screen"));
    const QSize px = screen->geometry().size();
    return QSizeF(px.width() * kTwipsPerPixel, px.height() * kTwipsPerPixel);
}

// The form's outer size (frame included) in twips.
QSizeF formTwips(const QWidget* form)
{
    const QSize px = form->frameGeometry().size();
    return QSizeF(px.width() * kTwipsPerPixel, px.height() * kTwipsPerPixel);
}

// For a window, move() sets the corner of the frame, not of the client area, which matches the
// frame-included size from formTwips.
void placeForm(QWidget* form, float left, float top)
{
    form->move(toPixels(left), toPixels(top));
}

bool hasPrefix(const QWidget* w, const char* prefix)
{
    return w->objectName().startsWith(QLatin1String(prefix), Qt::CaseSensitive);
}

// The line edit inside an editable combo box or a spin box is part of that control.
bool isPartOfAnother(const QWidget* w)
{
    // A widget without a parent is no part of another: qobject_cast of a null pointer gives null.
    const QWidget* parent = w->parentWidget();
    return qobject_cast<const QComboBox*>(parent) || qobject_cast<const QAbstractSpinBox*>(parent);
}

// The search in forEachControl also reaches the inner line edit of a combo or spin box. Leaving it
// out here keeps the edit state from being set on it separately from its owner.
bool isTextBox(const QWidget* w)
{
    if (qobject_cast<const QLineEdit*>(w))
        return !isPartOfAnother(w);
    return qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w);
}

void setLocked(QWidget* w, bool locked)
{
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setReadOnly(locked);
    else if (auto* t = qobject_cast<QTextEdit*>(w))
        t->setReadOnly(locked);
    else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        p->setReadOnly(locked);
}

void setBackColor(QWidget* w, const QColor& color)
{
    // Works on a copy of the widget's palette, so its other roles keep their colours. setColor
    // without a colour group sets Base for the active, inactive and disabled states alike, so the
    // grey also shows on a disabled combo box.
    QPalette pal = w->palette();
    pal.setColor(QPalette::Base, color);
    w->setPalette(pal);
}

bool isTabStop(const QWidget* w)
{
    // Qt::StrongFocus contains the TabFocus bit and counts as a tab stop; Qt::ClickFocus and
    // Qt::NoFocus do not.
    return (w->focusPolicy() & Qt::TabFocus) != 0;
}

// Locked and grey without a tab stop, else unlocked and yellow.
void applyTabStopState(QWidget* w)
{
    // The focus policy alone decides, not the present read-only state, so repeated calls give the
    // same result and UnlockForm keeps a box without a tab stop locked.
    const bool locked = !isTabStop(w);
    setLocked(w, locked);
    setBackColor(w, locked ? lockedColor() : editColor());
}

// Runs fn on every control of the form in creation order; a control that fails is skipped.
template <typename F> void forEachControl(QWidget* form, F&& fn)
{
    if (!form)
        return;
    // The search goes through all levels of nesting, not just direct children. The list holds
    // plain pointers taken beforehand, so fn must not delete controls.
    const QList<QWidget*> controls = form->findChildren<QWidget*>();
    for (QWidget* w : controls)
        runStep(OnError::Ignore, QString(), [&] { fn(w); });
}

void postKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers)
{
    const QString text = key == Qt::Key_Tab ? QStringLiteral("\t") : QString();
    // The event queue takes ownership of both events. They are delivered after the present handler
    // returns to the event loop, so the key being handled is finished first.
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, modifiers, text));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, modifiers, text));
}

} // namespace

QColor lockedColor()
{
    return QColor(224, 224, 224);
}

// The header's value &H00C0FFFF& has its bytes in the order blue, green, red: C0 is blue 192, FF
// green 255, FF red 255.
QColor editColor()
{
    return QColor(255, 255, 192);
}

// ---- placement -----------------------------------------------------------------------------

void FormCenter(QWidget* form)
{
    runStep(OnError::Ignore, QString(), [&] {
        if (!form)
            return;
        const QSizeF screen = screenTwips();
        const QSizeF size = formTwips(form);
        const float left = (float(screen.width()) - float(size.width())) / 2.0f;
        // On a 1920 x 1080 screen an 800 x 600 form gets left (28800 - 12000) / 2 = 8400 twips,
        // pixel 560, and top (16200 - 9000 - 375) / 2 = 3412.5 twips, pixel 228.
        const float top = (float(screen.height()) - float(size.height()) - kBottomReserve) / 2.0f;
        placeForm(form, left, top);
    });
}

void FormRightBottom(QWidget* form)
{
    runStep(OnError::Ignore, QString(), [&] {
        if (!form)
            return;
        const QSizeF screen = screenTwips();
        const QSizeF size = formTwips(form);
        const float left = float(screen.width()) - float(size.width());
        // With the same sizes top is 16200 - 9000 - 375 = 6825 twips, pixel 455, so the form ends
        // at 1055 and 25 pixels stay free.
        const float top = float(screen.height()) - float(size.height()) - kBottomReserve;
        placeForm(form, left, top);
    });
}

// ---- edit state ----------------------------------------------------------------------------

void SetEditMode(QWidget* form)
{
    forEachControl(form, [](QWidget* w) {
        // Both tests must hold: a label named "txt..." is passed over.
        if (hasPrefix(w, "txt") && isTextBox(w))
            applyTabStopState(w);
    });
}

void UnlockForm(QWidget* form)
{
    forEachControl(form, [](QWidget* w) {
        if (isTextBox(w)) {
            applyTabStopState(w);
        } else if (qobject_cast<QComboBox*>(w)) {
            w->setEnabled(true);
            setBackColor(w, editColor());
        } else if (qobject_cast<QRadioButton*>(w)) {
            w->setEnabled(true);
        }
    });
}

void LockForm(QWidget* form)
{
    forEachControl(form, [](QWidget* w) {
        if (hasPrefix(w, "txt")) {
            if (isTextBox(w)) {
                // The focus policy is left alone, because applyTabStopState reads it later to tell
                // which boxes may be unlocked again.
                setLocked(w, true);
                setBackColor(w, lockedColor());
            }
        } else if (hasPrefix(w, "cbo")) {
            w->setEnabled(false);
            setBackColor(w, lockedColor());
        } else if (hasPrefix(w, "opt") || hasPrefix(w, "chk")) {
            w->setEnabled(false);
        }
    });
}

void ClearForm(QWidget* form)
{
    forEachControl(form, [](QWidget* w) {
        if (!hasPrefix(w, "txt") && !hasPrefix(w, "cbo"))
            return;
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            if (!isPartOfAnother(e))
                e->clear();
        } else if (auto* t = qobject_cast<QTextEdit*>(w)) {
            t->clear();
        } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
            p->clear();
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            // A drop-down list refuses a text of its own and keeps its choice.
            if (c->isEditable()) {
                // Dropping the choice as well as the text keeps the box from showing nothing while
                // an old entry is still its current index.
                c->setCurrentIndex(-1);
                c->setEditText(QString());
            }
        }
    });
}

// ---- keyboard and attention ----------------------------------------------------------------

void TxtSelAll(QWidget* box)
{
    // A null pointer or another kind of widget matches none of the casts, and nothing happens.
    if (auto* e = qobject_cast<QLineEdit*>(box))
        e->selectAll();
    else if (auto* t = qobject_cast<QTextEdit*>(box))
        t->selectAll();
    else if (auto* p = qobject_cast<QPlainTextEdit*>(box))
        p->selectAll();
}

void KeyToTab(int keyCode)
{
    // These are not Qt key values: in Qt, 38 is the ampersand and 40 the left parenthesis, so
    // callers must not pass QKeyEvent::key() unconverted.
    constexpr int kEnter = 13, kUp = 38, kDown = 40;
    if (keyCode != kEnter && keyCode != kDown && keyCode != kUp)
        return;
    QWidget* target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeWindow();
    if (!target)
        return;
    if (keyCode == kUp)
        postKey(target, Qt::Key_Backtab, Qt::ShiftModifier);
    else
        postKey(target, Qt::Key_Tab, Qt::NoModifier);
}

void FlashCtrl(QWidget* ctl)
{
    // The window may go while it repaints.
    const QPointer<QWidget> control(ctl);
    if (!control)
        return;
    // Taken once before the first flash, so that each return to normal restores the control's own
    // look and never a red one.
    const QPalette saved = control->palette();
    const bool savedFill = control->autoFillBackground();
    const auto show = [&](bool red) {
        runStep(OnError::Ignore, QString(), [&] {
            // Checked on each pass, since events processed in an earlier one may have destroyed
            // the control.
            if (!control)
                return;
            if (red) {
                QPalette pal = saved;
                // Text boxes paint their background with Base, labels and frames with Window;
                // setting both covers either kind.
                pal.setColor(QPalette::Base, QColor(255, 0, 0));
                pal.setColor(QPalette::Window, QColor(255, 0, 0));
                control->setPalette(pal);
                control->setAutoFillBackground(true); // labels and frames draw their own background
            } else {
                control->setPalette(saved);
                control->setAutoFillBackground(savedFill);
            }
            control->update();
            // update() only schedules a repaint; events have to run before the wait for the colour
            // to be seen.
            sys().processEvents();
            WaitSec(0.1f);
        });
    };
    // Each round ends with show(false), so the saved look is back when the loop is over.
    for (int i = 0; i < 2; ++i) {
        show(true);
        show(false);
    }
    if (control)
        control->setFocus();
}

} // namespace zel
