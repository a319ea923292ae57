// The sales transfer of a loaded store-day into the customer's sales database.
#include "ddload/fmLoadDDFile.h"

#include "ddload/bmSalesTransfer.h"

#include <QLineEdit>

namespace zel {

void fmLoadDDFile::ExportToVOLM(const QString& StoreID, const QString& OPDate)
{
    TransferStoreDaySales(StoreID, OPDate, txtDir ? txtDir->text() : QString());
}

} // namespace zel
