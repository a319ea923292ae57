#pragma once
// Record writers of xxAPLOG, the audit log. Their rows carry the action word in the column
// Action and leave ActionID and LogMsg (the columns of WriteAPLog's rows) unset.
#include "foundation/Record.h"
#include "platform/AdoConnection.h"

namespace zel {

// An empty xxAPLOG record: RNo, UserID, LoginWS, ProgID, Action, Remark, FileDate.
Record xxAPLOGRecord();

// Inserts UserID, LoginWS, ProgID, Action and Remark (each through QuotStr) with FileDate the
// server's time and stores the new identity in the record's RNo. True when the insert and the
// identity query ran; False after the error report (a row whose identity query failed stays,
// and RNo keeps its value).
bool ADD_xxAPLOG(Record& record, const ConnectionPtr& cnn);
// Rewrites the five texts of the row whose RNo is the record's RNo (read by Val()); FileDate,
// ActionID and LogMsg stay. True when the statement ran (also when no row matched); False after
// the error report.
bool UPD_xxAPLOG(const Record& record, const ConnectionPtr& cnn);

// How the column Action is named in a statement on the connection: "[Action]" for SQL Server
// and the Jet stand-in, plain Action for PostgreSQL, which has no bracketed names.
QString actionColumn(const Connection& cnn);

} // namespace zel
