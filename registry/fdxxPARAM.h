#pragma once
// Record writers of xxPARAM, the system-wide parameter table.
#include "foundation/Record.h"
#include "platform/AdoConnection.h"

namespace zel {

// An empty xxPARAM record: RNo, ParamID, ParamName, ParamValue, Remark, FileDate, UpdDate.
Record xxPARAMRecord();

// Inserts ParamID, ParamName, ParamValue and Remark (each through QuotStr, so never NULL) with
// FileDate the server's time, and stores the new identity in the record's RNo. True when the
// insert and the identity query ran; False after the error report (a row whose identity query
// failed stays, and RNo keeps its value).
bool ADD_xxPARAM(Record& record, const ConnectionPtr& cnn);
// Rewrites the four texts of the row whose RNo is the record's RNo (read by Val()) and sets
// UpdDate to the server's time; FileDate stays. True when the statement ran (also when no row
// matched); False after the error report.
bool UPD_xxPARAM(const Record& record, const ConnectionPtr& cnn);

} // namespace zel
