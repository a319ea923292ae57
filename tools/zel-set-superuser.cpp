// zel-set-superuser: gives a site its way in. Writes the super-user's ID and enciphered password
// (PARAM/SuperUserID and PARAM/SuperUserPWD) into ZEL's parameter file, enciphered with the
// installation's cipher key from the same file. The password is read from standard input, so it
// stays out of the shell history and the process list. A missing parameter file is created
// owner-only; nothing is written unless all of it can be kept.
//
//   zel-set-superuser [--user TOBRA] <parameter file, e.g. ~/zel/D/ZEL/ZEL.INI>
//   (then type the password and Enter, or pipe it in)
#include "foundation/Globals.h"
#include "foundation/basBase.h"
#include "platform/Profile.h"
#include "platform/WinPath.h"
#include "tools/lib/ParamFile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {

int refuse(const QString& why, int code = 2)
{
    std::fprintf(stderr, "zel-set-superuser: %s\n", qPrintable(why));
    return code;
}

} // namespace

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
    const QString id = p.value(user).trimmed().toUpper();
    if (id.isEmpty() || id.size() > 20)
        return refuse(QStringLiteral("the user ID must have 1 to 20 characters"));

    // A missing parameter file is created, so the site steps can run in any order; the file must
    // be able to take the values before the password is asked for.
    const QString ini = p.positionalArguments().first();
    const QString folder = QFileInfo(zel::nativePath(ini)).absolutePath();
    if (!QFileInfo::exists(folder) && !QDir().mkpath(folder))
        return refuse(QStringLiteral("cannot create the folder %1").arg(folder), 1);
    const QString fileProblem = zel::profile::fileProblem(ini);
    if (!fileProblem.isEmpty())
        return refuse(fileProblem, 1);

    const QString password =
        zel::tools::readSecret(qPrintable(QStringLiteral("password for %1: ").arg(id))).trimmed();
    if (password.isEmpty() || password.size() > 20)
        return refuse(QStringLiteral("the password must have 1 to 20 characters"));

    zel::gIniFile = ini;
    const QString enciphered = zel::EncodePwd(password);
    if (enciphered.isEmpty())
        return refuse(QStringLiteral("the password cannot be enciphered"), 1);
    const QString problem = zel::tools::writeParams(
        ini, {{QStringLiteral("SuperUserID"), id}, {QStringLiteral("SuperUserPWD"), enciphered}});
    if (!problem.isEmpty())
        return refuse(problem, 1);
    std::printf("super-user %s set in %s\n", qPrintable(id), qPrintable(zel::nativePath(ini)));
    return 0;
}
