#pragma once
// Validation of a control before the focus leaves it, as the forms of the original platform have
// it: a control with a Validate handler is checked when the focus is about to move from it to a
// control that causes validation (every control, unless it is told otherwise). A handler that
// sets *cancel keeps the focus where it is, and the mouse press, Tab keystroke (typed, or queued
// by code as a keystroke) or accelerator key that was to move the focus does nothing.
//
// Only the user's ways of moving the focus are checked: a press of a mouse button on another
// control of the window (a button, a grid, a tab, a box), Tab and Shift+Tab in the control, and
// the Alt accelerator of a button. A move made by code (setFocus) goes ahead unchecked, and so
// does a press on something that takes no focus (a label, a panel).
#include <QString>
#include <functional>

class QWidget;

namespace zel {

// Runs when the focus is about to leave the control; setting *cancel keeps it there.
using ValidateHandler = std::function<void(bool* cancel)>;

// Gives the control its Validate handler (an empty one removes it). The handler lives as long
// as the control.
void setValidateHandler(QWidget* control, ValidateHandler handler);
bool hasValidateHandler(const QWidget* control);

// Whether moving the focus to the control runs the check of the control being left. A control
// without a setting of its own takes that of the nearest parent that has one (so a status bar
// that causes no validation covers the panels in it); true when none has one.
void setCausesValidation(QWidget* control, bool causes);
bool CausesValidation(const QWidget* control);

} // namespace zel
