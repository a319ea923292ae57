#pragma once
// The language and regional formats of the system the programs were made for: Traditional
// Chinese as written in Taiwan. Qt's own dialogs (file, folder and print dialogs, the buttons of
// message boxes) speak it once installUiLanguage has run, and the dates that the system shows in
// "the system's" short and general forms are written by the two routines below.
#include <QDateTime>
#include <QLocale>
#include <QString>

namespace zel::locale {

// The locale zh_TW.
QLocale systemLocale();

// A date in the system's short date form: "2026/11/1".
QString shortDate(const QDate& date);
// A date and time in the system's general form: "2026/11/1 下午 03:04:05"; a time of exactly
// midnight is left out ("2026/11/1"), as the general form does.
QString generalDate(const QDateTime& dateTime);

// Makes zh_TW the default locale of the application and installs Qt's Traditional Chinese
// translations (qtbase_zh_TW from Qt's translations folder; Debian's qt6-translations-l10n).
// Call once, after the application object exists. False when the translations are not
// installed (Qt's dialogs then stay in English).
bool installUiLanguage();

} // namespace zel::locale
