#pragma once
// Record writers of QZ_RIGHT, the rights of a group on a program.
#include "foundation/Record.h"
#include "platform/AdoConnection.h"

namespace zel {

// An empty QZ_RIGHT record (14 fields): RNo, GrpID, APID, ProgID, RFlag, AFlag, DFlag, UFlag, QFlag, PFlag,
// CFlag, Remark, FileDate, UpdDate.
Record QZ_RIGHTRecord();

// Inserts the record as a new row on the connection and stores the new identity in the record's
// RNo. True when the insert and the identity query ran; False after the error report (a row
// whose identity query failed stays, and RNo keeps its value).
bool ADD_QZ_RIGHT(Record& record, const ConnectionPtr& cnn);
// Rewrites every data column of the row whose RNo is the record's RNo (read by Val()) and sets
// UpdDate to the server's time; FileDate stays. True when the statement ran (also when
// no row matched); False after the error report.
bool UPD_QZ_RIGHT(const Record& record, const ConnectionPtr& cnn);

} // namespace zel
