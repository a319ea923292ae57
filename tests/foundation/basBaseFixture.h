#pragma once
// Shared by the tests of basBase: keeps the program globals, the current folder and the drive
// mappings as they were, gives a temporary folder and installs recording system services.
#include "foundation/Globals.h"
#include "platform/AnsiCodec.h"
#include "platform/SystemServices.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zel::test {

class BaseFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        saved = {gIniFile,  gLogFile, gErrFile, gCustName,  gCorpName, gDateFmt,   gDateSep,
                 gLogoFile, gLoginWS, gUserID,  gDateQuote, gAppTitle, gInstallIni};
        savedDir = QDir::currentPath();
    }
    void TearDown() override
    {
        QString* globals[] = {&gIniFile,   &gLogFile,  &gErrFile,   &gCustName, &gCorpName,
                              &gDateFmt,   &gDateSep,  &gLogoFile,  &gLoginWS,  &gUserID,
                              &gDateQuote, &gAppTitle, &gInstallIni};
        for (int i = 0; i < int(std::size(globals)); ++i)
            *globals[i] = saved.at(i);
        QDir::setCurrent(savedDir);
        for (const QByteArray& name : drives)
            qunsetenv(name.constData());
    }

    // Maps the Windows drive letter onto the temporary folder; returns "X:".
    QString mapDrive(char letter)
    {
        const QByteArray name = QByteArray("ZEL_DRIVE_") + letter;
        qputenv(name.constData(), QFile::encodeName(tmp.path()));
        drives.append(name);
        return QString(QLatin1Char(letter)) + QLatin1Char(':');
    }
    // A path in the temporary folder, in the system's native form.
    QString native(const QString& name) const { return tmp.path() + QLatin1Char('/') + name; }

    static QByteArray readBytes(const QString& nativePath)
    {
        QFile f(nativePath);
        if (!f.open(QIODevice::ReadOnly))
            return QByteArray();
        return f.readAll();
    }
    static void writeBytes(const QString& nativePath, const QByteArray& bytes)
    {
        QFile f(nativePath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    static QByteArray cp950(const QString& text) { return ansi::encode(text); }

    QTemporaryDir tmp;
    ScopedRecordingServices services;
    RecordingSystemServices& rec = services.rec;

private:
    QStringList saved;
    QString savedDir;
    QList<QByteArray> drives;
};

} // namespace zel::test
