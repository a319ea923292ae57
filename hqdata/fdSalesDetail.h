#pragma once
// The item sales lines SalesDetail of the customer's sales database and their record writer.
#include "foundation/Record.h"
#include "platform/AdoConnection.h"

namespace zel {

// An empty SalesDetail record (22 fields): RNo, OPDate, Store, POSID, StorePOS, ItemCode,
// ItemName, ItemType, Qty, Price, OriginalPrice, Amt, InvNo, InvYear, InvDate, InvTime,
// InvDateTime, CustNo, CustMark, KPType, Remark, FileDate (no UpdDate).
Record newSalesDetail();
// Builds the insert in gSQL (which holds it afterwards), runs it (FileDate the server's time)
// and reads the new identity into RNo. The caller selects the sales database's dialect first. A
// failure goes to the error log only, under "ADD_SalesDetail" (no box), and gives false.
bool ADD_SalesDetail(Record& rec, ConnectionPtr& cnn);

} // namespace zel
