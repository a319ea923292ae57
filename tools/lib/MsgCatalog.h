#pragma once
// Builds the message catalogue file (QZMSG.MDB, the SQLite file that stands in for the Jet
// database) from its script, sql/QZMSG.sql.
#include <QString>

namespace zel::tools {

// The catalogue script of the source tree.
QString defaultMsgScript();

// Writes a new catalogue file at `mdbPath` (an old file there is replaced) by running the
// script on it through the system's Jet connection. True on success; otherwise the reason is in
// *error and no file is left behind.
bool buildMsgCatalog(const QString& mdbPath, const QString& scriptPath = defaultMsgScript(),
                     QString* error = nullptr);

} // namespace zel::tools
