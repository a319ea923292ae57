#pragma once
// The transfer of a loaded store-day into the customer's own sales database (sites whose
// CustType is "VOLM"): one outlet row in StoreSales, the store key's row in SalesTotal and one
// SalesDetail row per sold item.
//
// The sales database is named by the parameter SalesCNT, a connection string whose PWD value is
// kept enciphered with the foundation's password cipher and deciphered only to connect. A
// store-day is written in one transaction there, so a failed transfer leaves that database as
// it was; the day is read from the store database (gStoreCnn) and the headquarters database
// (gCnn) in a few grouped queries, and its items are written in batches. Nothing is thrown to
// the caller: the load goes on whatever happens here.
#include <QString>

namespace zel {

// Transfers the store-day (OPDate "YYYY/MM/DD") of StoreID. exchangeDir is the exchange folder;
// the day's anomalies go to exchangeDir + "..\LOG\Log_<YYYYMMDD>_<StoreID>.txt". The dialect
// values are those of gCnn again when it returns.
void TransferStoreDaySales(const QString& StoreID, const QString& OPDate, const QString& exchangeDir);

// The connection string of SalesCNT with its PWD value deciphered.
QString salesConnectionString(const QString& storedConnStr);

} // namespace zel
