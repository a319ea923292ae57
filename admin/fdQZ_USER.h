#pragma once
// Record writers of QZ_USER, the operators.
#include "foundation/Record.h"
#include "platform/AdoConnection.h"

namespace zel {

// An empty QZ_USER record (11 fields): RNo, GrpID, UserID, UserName, UserPwd, LoginWS, PwdUpdDate,
// FreezeDate, Remark, FileDate, UpdDate.
Record QZ_USERRecord();

// Inserts the record as a new row on the connection and stores the new identity in the record's
// RNo. True when the insert and the identity query ran; False after the error report (a row
// whose identity query failed stays, and RNo keeps its value).
bool ADD_QZ_USER(Record& record, const ConnectionPtr& cnn);
// Rewrites every data column of the row whose RNo is the record's RNo (read by Val()) and sets
// UpdDate to the server's time; FileDate stays. True when the statement ran (also when
// no row matched); False after the error report.
bool UPD_QZ_USER(const Record& record, const ConnectionPtr& cnn);

} // namespace zel
