#pragma once
// The housekeeping window of the head office: the stores' daily files copied out of the FTP
// root, base-data backups put back, store databases created, the SQL Server backup and restore.
#include "dialogs/FormChrome.h"

namespace zel {

class fmDataBackup : public FormChrome
{
    Q_OBJECT
public:
    static fmDataBackup& instance();
    static bool isLoaded();
    static void unload();

    explicit fmDataBackup(QWidget* parent = nullptr);

    // Shows the window modally over `owner`; unloaded once it has closed.
    static void ShowForm(QWidget* owner);
};

} // namespace zel
