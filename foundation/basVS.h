#pragma once
// Status messages on a form's status panel.
#include <QString>

namespace zel {

class StatusPanel;

// Shows text on the panel with a full flood, lets the window repaint, beeps `beeps` times
// (none for 0), waits 0.2 s and empties the flood; the text stays. Errors are reported under
// "DispElaMsg".
void DispElaMsg(StatusPanel* panel, const QString& text, int beeps = 2);

} // namespace zel
