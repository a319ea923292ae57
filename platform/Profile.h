#pragma once
// Windows profile (INI) files in the ANSI code page. Section and key names match without
// regard to case; other lines, comments and line ends stay byte for byte as they were.
//
// A profile file is a regular file of at most 1 MB (kMaxFileBytes): anything else named as one
// (a folder, a device, a pipe, a link to nothing, a file far larger than any parameter file) is
// never read into memory nor replaced; reads give the default and writes are refused. A value
// that a read would not give back as written (blanks at either end, quotes around it) is written
// between double quotes, which the read takes off. Files hold enciphered passwords: a new one is
// created owner-only (0600), and a file that is rewritten keeps its mode and its owner.
#include <QString>

namespace zel::profile {

constexpr qint64 kMaxFileBytes = 1024 * 1024;

// Why `file` cannot serve as a profile file: empty when it can (an existing regular file of at
// most 1 MB, or a missing file in an existing folder). The text names the path and the reason.
QString fileProblem(const QString& file);

// The value of Key in Section, cut to its first 255 bytes of CP950 (a character is never cut
// in half); `defaultValue` when the file, the section or the key is missing.
QString getString(const QString& section, const QString& key, const QString& defaultValue,
                  const QString& file);
// Writes Key=Value into Section, creating the file and the section when missing and replacing
// an existing value. Returns false, with the reason in *problem and the file as it was, when the
// file cannot serve (fileProblem) or be written, or the value cannot be kept in it (a line
// break, a character outside CP950).
bool writeString(const QString& section, const QString& key, const QString& value, const QString& file,
                 QString* problem = nullptr);

} // namespace zel::profile
