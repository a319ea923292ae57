#pragma once
// The folder browser.
#include "foundation/Globals.h"

#include <QString>

class QLineEdit;
class QWidget;

namespace zel {

// The folder browser owned by gDlgOwner, titled gDlgTitle, with the browse flags
// Abs(gDlgFlags) (1: file-system folders only). The chosen folder's full path, or "" when the
// user cancels. Failures reach the caller.
QString BrowseFolder();
// The folder browser for `form`, titled "選擇轉入檔案目錄", file-system folders only (it sets
// gDlgOwner, gDlgTitle and gDlgFlags); a chosen folder is written into `box`, a cancelled browse
// leaves it as it was. Errors are reported under "SelectDir".
void SelectDir(QWidget* form, QLineEdit* box);

} // namespace zel
