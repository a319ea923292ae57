#pragma once
// Windows profile (INI) files in the ANSI code page. Section and key names match without
// regard to case; other lines, comments and line ends stay byte for byte as they were.
#include <QString>

namespace zel::profile {

// The value of Key in Section, cut to its first 255 bytes of CP950 (a character is never cut
// in half); `defaultValue` when the file, the section or the key is missing.
QString getString(const QString& section, const QString& key, const QString& defaultValue,
                  const QString& file);
// Writes Key=Value into Section, creating the file and the section when missing and replacing
// an existing value. Returns false when the file cannot be written or the value cannot be
// written in CP950.
bool writeString(const QString& section, const QString& key, const QString& value, const QString& file);

} // namespace zel::profile
