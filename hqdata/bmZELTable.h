#pragma once
// The seven daily summary tables of the headquarters database and their record writers.
//
// Each writer inserts the record as one new row on the connection (FileDate the server's
// current time, whatever the record holds), reads the new identity back into the record's RNo
// and returns true. On failure (a Null number field, no or a closed connection, a statement the
// database refuses, a failed identity query) it shows the error report under its own name and
// returns false; RNo keeps its value. A row inserted before a failed identity query stays,
// except inside a caller's transaction, where the writer's savepoint is rolled back.
// The writers use the dialect values of the moment (gNowSQL, gIdentitySQL, gDateQuote): the
// caller selects the connection's dialect.
//
// new<TABLE>() gives an all-Empty record with the table's fields in record order: RNo, the data
// columns, FileDate, UpdDate (ORDERSUM: TypeNo last). sqlADD_<TABLE>() builds the writer's INSERT
// text without running it (throws zel::Error on a Null number field, like the writer fails).
#include "foundation/Record.h"
#include "hqdata/RecordWriter.h"
#include "platform/AdoConnection.h"

#include <QString>

namespace zel {

Record newDSALES();
Record newKPTYPESUM();
Record newORDERSUM();
Record newOTHERSUM();
Record newPAYSUM();
Record newPOSSUM();
Record newRPTTIMESUM();

bool ADD_DSALES(Record& rec, ConnectionPtr& cnn);
bool ADD_KPTYPESUM(Record& rec, ConnectionPtr& cnn);
bool ADD_ORDERSUM(Record& rec, ConnectionPtr& cnn);
bool ADD_OTHERSUM(Record& rec, ConnectionPtr& cnn);
bool ADD_PAYSUM(Record& rec, ConnectionPtr& cnn);
bool ADD_POSSUM(Record& rec, ConnectionPtr& cnn);
bool ADD_RPTTIMESUM(Record& rec, ConnectionPtr& cnn);

QString sqlADD_DSALES(const Record& rec);
QString sqlADD_KPTYPESUM(const Record& rec);
QString sqlADD_ORDERSUM(const Record& rec);
QString sqlADD_OTHERSUM(const Record& rec);
QString sqlADD_PAYSUM(const Record& rec);
QString sqlADD_POSSUM(const Record& rec);
QString sqlADD_RPTTIMESUM(const Record& rec);

// The columns of a table's writer in the order its INSERT lists them (FileDate not among them),
// for writing many of its rows at once; empty for a table without a writer here.
hqwriter::Columns writerColumns(const QString& table);

} // namespace zel
