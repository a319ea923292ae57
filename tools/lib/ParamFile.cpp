/*
 * Reads one secret line from standard input and writes a checked set of keys into section PARAM.
 * Writing takes two passes over the same list: the first only tests the values, the second stores
 * each one and reads it back.
 */
#include "tools/lib/ParamFile.h"

#include "platform/AnsiCodec.h"
#include "platform/Profile.h"

#include <QTextStream>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace zel::tools {

QString readSecret(const char* prompt)
{
    // With piped input there is no terminal to change, so the prompt and both mode switches are
    // skipped.
    const bool tty = isatty(STDIN_FILENO);
    termios saved{};
    if (tty) {
        std::fprintf(stderr, "%s", prompt);
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    QTextStream in(stdin);
    const QString secret = in.readLine();
    if (tty) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        // The Enter key was not echoed either, so the cursor is still on the prompt's line.
        std::fprintf(stderr, "\n");
    }
    return secret;
}

QString writeParams(const QString& file, const QList<QPair<QString, QString>>& values)
{
    const QString section = QStringLiteral("PARAM");
    QString problem = profile::fileProblem(file);
    if (!problem.isEmpty())
        return problem;
    for (const auto& [key, value] : values) {
        if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')))
            return QStringLiteral("the value of %1 holds a line break, which the parameter file cannot keep")
                .arg(key);
        bool ok = false;
        const QByteArray bytes = ansi::encode(value, &ok);
        if (!ok)
            return QStringLiteral("the value of %1 holds characters that the code page cannot write")
                .arg(key);
        // The limit counts encoded bytes, not characters: 130 Chinese characters take 260 bytes in
        // CP950 and are refused.
        if (bytes.size() > 255)
            return QStringLiteral("the value of %1 is longer than the 255 bytes that a read gives back")
                .arg(key);
    }
    for (const auto& [key, value] : values) {
        if (!profile::writeString(section, key, value, file, &problem))
            return problem;
        // Catches a value that the file format changes between writing and reading.
        if (profile::getString(section, key, QString(), file) != value)
            return QStringLiteral("%1 does not read back as written in %2").arg(key, file);
    }
    return QString();
}

} // namespace zel::tools
