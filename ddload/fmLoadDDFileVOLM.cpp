// The sales transfer of a loaded store-day into the customer's sales database.
#include "ddload/fmLoadDDFile.h"

#include "foundation/basADODB.h"

namespace zel {

void fmLoadDDFile::ExportToVOLM(const QString& StoreID, const QString& OPDate)
{
    // The sales transfer belongs to the sales-transfer work; nothing is transferred yet.
    Q_UNUSED(StoreID);
    Q_UNUSED(OPDate);
    SetDBType();
}

} // namespace zel
