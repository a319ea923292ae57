#pragma once
// Record writers of QZ_PROG, the programs of a system.
#include "foundation/Record.h"
#include "platform/AdoConnection.h"

namespace zel {

// An empty QZ_PROG record (8 fields): RNo, APID, ProgID, ProgName, ProgType, Remark, FileDate, UpdDate.
Record QZ_PROGRecord();

// Inserts the record as a new row on the connection and stores the new identity in the record's
// RNo. True when the insert and the identity query ran; False after the error report (a row
// whose identity query failed stays, and RNo keeps its value).
bool ADD_QZ_PROG(Record& record, const ConnectionPtr& cnn);

} // namespace zel
