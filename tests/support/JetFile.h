#pragma once
// A new, empty Jet database file for a test that opens one through a connection string
// (ConnectADO): a Jet connection opens existing files only, and an empty file is an empty
// database of the stand-in.
#include <QFile>
#include <QString>

namespace zel::test {

// Makes the empty file (an existing one is left as it is) and returns its connection string.
inline QString newJetFile(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        (void)file.open(QIODevice::WriteOnly);
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path;
}

} // namespace zel::test
