#pragma once
// The store table STORE and its record writer.
#include "foundation/Record.h"
#include "platform/AdoConnection.h"

namespace zel {

// An empty STORE record (14 fields): RNo, ZoneNo, ListNo, StoreID, StoreMgr, StoreName, CompNo,
// CompName, UBNo, IPAddr, GOAL, Remark, FileDate, UpdDate.
Record newSTORE();
// Inserts the record (FileDate the server's time) and reads the new identity into RNo. False
// after the error report "ADD_STORE" (RNo unchanged).
bool ADD_STORE(Record& rec, ConnectionPtr& cnn);

} // namespace zel
