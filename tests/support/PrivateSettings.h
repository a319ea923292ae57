#pragma once
// The per-user settings of a test program in a private folder instead of the user's own.
#include <QFile>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

namespace zel::test {

// One private settings folder per test program (QSettings takes the folder once), removed when
// the program ends.
inline QString privateSettingsHome()
{
    static QTemporaryDir home;
    static const bool set = [] {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
        return true;
    }();
    (void)set;
    return home.path();
}

} // namespace zel::test
