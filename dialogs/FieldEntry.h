#pragma once
// The entry keys and checks of the record windows' text boxes (QLineEdit, QPlainTextEdit,
// QTextEdit), one set for every member box:
//  - GotFocus: the whole text is selected (TxtSelAll), so typing replaces it;
//  - KeyDown: Enter and Down queue a Tab keystroke, Up a Shift+Tab one (KeyToTab): the focus
//    moves to the next or previous control in tab order once the key has been handled;
//  - KeyPress: Enter never reaches the box (no new line in a box of several lines, no beep);
//  - Validate: the box's check, run through the validation gate when the focus is about to leave
//    it for a control that causes validation; a refusal keeps the focus in the box.
// A box that is locked (read-only) when the focus leaves it is accepted without its check: a
// stored value that nobody can change there (a creation time with its time of day) never traps
// the focus. An error inside a check is reported under the box's name + "_Validate" (such as
// "txtFileDate_Validate") and the box is accepted.
#include <QString>

class QWidget;

namespace zel {

class StatusPanel;

enum class FieldCheck {
    None,   // always accepted
    Date,   // empty, or a date in the display format once the separators are added
    UserID, // empty, or at least 3 characters (blanks around it not counted)
};

// Gives the box the four entry handlers with its check; the check's message goes to `panel`
// (the window's message panel). A box of several lines moves the focus on Tab too.
void SetFieldEntry(QWidget* box, FieldCheck check, StatusPanel* panel);

// The checks, as the Validate handler runs them on an editable box; true when the box is
// accepted.
// Date: an empty box passes; otherwise the text becomes dateAddSep of itself (it keeps that
// text either way) and passes when DBDateSave makes a date of it; else gMsg = QZMSG("ErrorDate"),
// shown on the panel through DispElaMsg (two beeps).
bool DateBoxAccepts(QWidget* box, StatusPanel* panel);
// User ID: an empty box passes, fewer than 3 characters after trimming is refused with "abcd".
bool UserIDBoxAccepts(QWidget* box, StatusPanel* panel);

// The text of a text box; setting it; whether it is locked (read-only). Other widgets: empty,
// nothing, false.
QString BoxText(const QWidget* box);
void SetBoxText(QWidget* box, const QString& text);
bool BoxLocked(const QWidget* box);

} // namespace zel
