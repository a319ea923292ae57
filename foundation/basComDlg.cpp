/*
 * Passes the folder browser its owner, title and flags through shared globals: SelectDir fills
 * them, then BrowseFolder reads them.
 */
#include "foundation/basComDlg.h"

#include "foundation/basBase.h"
#include "platform/SystemServices.h"

#include <QLineEdit>
#include <QWidget>

#include <cstdlib>

namespace zel {

QString BrowseFolder()
{
    return sys().browseFolder(gDlgOwner.data(), gDlgTitle, std::abs(int(gDlgFlags)));
}

void SelectDir(QWidget* form, QLineEdit* box)
{
    try {
        gDlgOwner = form ? form->window() : nullptr;
        gDlgTitle = QStringLiteral("選擇轉入檔案目錄");
        gDlgFlags = -1;
        const QString folder = BrowseFolder();
        if (folder.isEmpty())
            return;
        // Checked only once a folder is chosen, so a cancelled browse returns quietly even without
        // a box.
        if (!box)
            throw Error(QStringLiteral("No text box for the folder"), 91);
        box->setText(folder);
    } catch (...) {
        ErrorReport(QStringLiteral("SelectDir"));
    }
}

} // namespace zel
