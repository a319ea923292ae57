#pragma once
// What the site tools share for ZEL's parameter file: reading a secret from standard input, and
// writing a set of PARAM keys only when every one of them can be kept, so that a refused value
// or a file that cannot serve leaves the file as it was.
#include <QList>
#include <QPair>
#include <QString>

namespace zel::tools {

// One line of standard input, without echo when it is a terminal (the prompt goes to stderr).
QString readSecret(const char* prompt);

// Writes the keys into section PARAM of the parameter file `file` (a path as the system writes
// it), creating a missing file owner-only. Everything is checked first: the file (a regular file,
// or a missing file in an existing folder; never a device, a pipe, a folder, a link to nothing or
// an oversized file) and every value (no line break, CP950 only). Empty text on success, else
// the reason, with the file untouched.
QString writeParams(const QString& file, const QList<QPair<QString, QString>>& values);

} // namespace zel::tools
