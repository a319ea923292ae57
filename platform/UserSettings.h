#pragma once
// Per-user settings (the registry's application / section / key store). Stored with QSettings
// in its native format; the file is made owner-only before the first write, since it can hold
// connection strings. Keys match without regard to case.
#include <QString>

namespace zel::settings {

QString GetSetting(const QString& app, const QString& section, const QString& key,
                   const QString& defaultValue = QString());
// Written through to disk at once; a store that cannot be written throws zel::Error 75.
void SaveSetting(const QString& app, const QString& section, const QString& key, const QString& value);
// Deletes a key, or a whole section when key is empty, or the application when both are empty;
// nothing to delete is no error. A store that cannot be written throws zel::Error 75.
void DeleteSetting(const QString& app, const QString& section = QString(), const QString& key = QString());
// Flushes to disk; called before starting a program that reads the hand-off.
void SyncSettings();

} // namespace zel::settings
