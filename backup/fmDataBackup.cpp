// The housekeeping window: its set-up and its events.
#include "backup/fmDataBackup.h"

#include "dialogs/FormInstance.h"

namespace zel {

fmDataBackup& fmDataBackup::instance()
{
    return FormInstance<fmDataBackup>::get();
}

bool fmDataBackup::isLoaded()
{
    return FormInstance<fmDataBackup>::isLoaded();
}

void fmDataBackup::unload()
{
    FormInstance<fmDataBackup>::unload();
}

fmDataBackup::fmDataBackup(QWidget* parent)
    : FormChrome({QStringLiteral("fmDataBackup"), QStringLiteral("ZEL資料備份還原")}, parent)
{
}

void fmDataBackup::ShowForm(QWidget* owner)
{
    FormInstance<fmDataBackup>::showModal(owner);
}

} // namespace zel
