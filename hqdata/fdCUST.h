#pragma once
// The customer table CUST and its record writers.
#include "foundation/Record.h"
#include "platform/AdoConnection.h"

namespace zel {

// An empty CUST record (59 fields): RNo, the 56 customer columns (CustNO ... UpdUserID),
// FileDate, UpdDate.
Record newCUST();
// Inserts the record (FileDate the server's time) and reads the new identity into RNo. False
// after the error report "ADD_CUST" (RNo unchanged).
bool ADD_CUST(Record& rec, ConnectionPtr& cnn);
// Rewrites every one of the 56 columns of the row whose RNo is the record's RNo (read as a
// number: Empty gives 0) from the record; FileDate keeps its value, UpdDate becomes the
// server's time. True also when no row matched. False after the error report "UPD_CUST".
bool UPD_CUST(Record& rec, ConnectionPtr& cnn);

} // namespace zel
