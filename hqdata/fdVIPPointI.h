#pragma once
// The customer point movements VIPPointI and their record writer.
#include "foundation/Record.h"
#include "platform/AdoConnection.h"

namespace zel {

// An empty VIPPointI record (10 fields): RNo, VIPNo, VIPName, ItemType, TransDate, Point, Remark,
// FileDate, UpdDate, OldVipNo.
Record newVIPPointI();
// Inserts the record (OldVipNo written after Remark; FileDate the server's time) and reads the
// new identity into RNo. False after the error report "ADD_VIPPointI" (RNo unchanged).
bool ADD_VIPPointI(Record& rec, ConnectionPtr& cnn);
// The INSERT statement ADD_VIPPointI runs, without running it (for inserting several rows in one
// round trip); throws like the writer on a Null number.
QString sqlADD_VIPPointI(const Record& rec);

} // namespace zel
