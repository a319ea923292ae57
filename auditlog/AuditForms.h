#pragma once
// What the menu registry transfer and the menu listing windows share: their fixed frame, the
// grid format file that their layout reset deletes, the pop-up menu of their grids, and Escape,
// which is no command of theirs.
#include <QString>

class QAction;
class QDialog;
class QKeyEvent;
class QMenu;
class QWidget;

namespace zel::audit {

// A frame of a fixed size in twips, with a close button and no minimise or maximise button.
void setFixedFrame(QDialog* window, const QString& caption, int widthTwips, int heightTwips);
// The pop-up menu "pupFGMenu" of a grid with its one entry "mnuFGReset" "重設瀏覽視窗".
QMenu* makeGridMenu(QWidget* window, QAction** reset);
// Deletes the grid format file of the program folder (AppPath() + "\Fg" + the program's name +
// ".Fmt"); a missing file or any other failure is ignored.
void removeGridFormatFile();
// True (the key accepted) for Escape without modifiers, which the dialog would close on.
bool swallowEscape(QKeyEvent* event);

} // namespace zel::audit
