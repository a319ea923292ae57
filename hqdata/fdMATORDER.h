#pragma once
// The material orders MATORDER and their record writer.
#include "foundation/Record.h"
#include "platform/AdoConnection.h"

namespace zel {

// An empty MATORDER record (11 fields): RNo, StoreID, OrderDate, OrderNo, MatName, Qty, Remark,
// FileDate, UpdDate, MatPrice, MatNo.
Record newMATORDER();
// Inserts the record (FileDate the server's time) and reads the new identity into RNo. A
// failure goes to the error log only, under "ADD_MATORDER" (no box), and gives false.
bool ADD_MATORDER(Record& rec, ConnectionPtr& cnn);

} // namespace zel
