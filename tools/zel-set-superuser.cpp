// zel-set-superuser: gives a site its way in. Writes the super-user's ID and enciphered password
// (PARAM/SuperUserID and PARAM/SuperUserPWD) into ZEL's parameter file, enciphered with the
// installation's cipher key from the same file. The password is read from standard input, so it
// stays out of the shell history and the process list. A missing parameter file is created.
//
//   zel-set-superuser [--user TOBRA] <parameter file, e.g. ~/zel/D/ZEL/ZEL.INI>
//   (then type the password and Enter, or pipe it in)
#include "foundation/Globals.h"
#include "foundation/basBase.h"
#include "platform/WinPath.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Sets the super-user of a ZEL site."));
    p.addHelpOption();
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("Super-user ID (default TOBRA)."),
                                  QStringLiteral("id"), QStringLiteral("TOBRA"));
    p.addOption(user);
    p.addPositionalArgument(QStringLiteral("ini"), QStringLiteral("ZEL's parameter file."));
    p.process(app);
    if (p.positionalArguments().size() != 1)
        p.showHelp(2);
    // A missing parameter file is created, so the site steps can run in any order.
    const QString ini = zel::nativePath(p.positionalArguments().first());
    if (!QDir().mkpath(QFileInfo(ini).absolutePath())) {
        std::fprintf(stderr, "cannot create the folder of %s\n", qPrintable(ini));
        return 1;
    }
    const QString id = p.value(user).trimmed().toUpper();
    if (id.isEmpty() || id.size() > 20) {
        std::fprintf(stderr, "the user ID must have 1 to 20 characters\n");
        return 2;
    }

    // Read the password without echo when typed at a terminal.
    const bool tty = isatty(STDIN_FILENO);
    termios saved{};
    if (tty) {
        std::fprintf(stderr, "password for %s: ", qPrintable(id));
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    QTextStream in(stdin);
    const QString password = in.readLine().trimmed();
    if (tty) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fprintf(stderr, "\n");
    }
    if (password.isEmpty() || password.size() > 20) {
        std::fprintf(stderr, "the password must have 1 to 20 characters\n");
        return 2;
    }

    zel::gIniFile = ini;
    const QString enciphered = zel::EncodePwd(password);
    if (enciphered.isEmpty()) {
        std::fprintf(stderr, "the password cannot be enciphered\n");
        return 1;
    }
    zel::WriteINI(ini, QStringLiteral("PARAM"), QStringLiteral("SuperUserID"), id);
    zel::WriteINI(ini, QStringLiteral("PARAM"), QStringLiteral("SuperUserPWD"), enciphered);
    if (zel::ReadINI(ini, QStringLiteral("PARAM"), QStringLiteral("SuperUserPWD")) != enciphered) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(ini));
        return 1;
    }
    std::printf("super-user %s set in %s\n", qPrintable(id), qPrintable(ini));
    return 0;
}
