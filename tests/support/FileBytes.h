#pragma once
// The bytes of a file as a test compares them.
#include <QByteArray>
#include <QFile>
#include <QString>

namespace zel::test {

// The file's bytes; "<missing>" when it cannot be read (so a missing file never equals an empty one).
inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace zel::test
