#pragma once
// The message catalogue: texts looked up by key in the table Msg of a small Jet database beside
// the program (name from PARAM/QZMSG of the parameter file, default QZMSG.MDB). A key that the
// catalogue does not hold comes back unchanged; "%%1" to "%%3" are filled from the values given.
#include <QString>
#include <QVariant>

namespace zel {

// Opens the catalogue and prepares the look-up; shows "Error Open MSGDB:<path>" when the file
// is missing. True when look-ups are ready.
bool InitMsgDB();
// The text of a key; the key itself when the catalogue has no row for it; empty after a failure
// (also when the catalogue is not open), which goes to the error log under the routine's name.
QString QZMSG(const QVariant& key, const QVariant& value1 = QVariant(), const QVariant& value2 = QVariant(),
              const QVariant& value3 = QVariant());
QString LocalMsg(const QVariant& key, const QVariant& value1 = QVariant(),
                 const QVariant& value2 = QVariant(), const QVariant& value3 = QVariant());

// For tests: the folder in which InitMsgDB looks for the catalogue in place of the program
// folder (a native path; empty means the program folder).
inline QString gMsgDir;
// For tests: closes the catalogue, so that look-ups fail as without one.
void closeMsgDB();

} // namespace zel
