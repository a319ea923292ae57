// zel-site-params: points ZEL at a site's headquarters database. Writes the database kind, its
// server or file, the database name and the enciphered password of the database account
// (PARAM/DBProvider, DBSource, QZMENU, DBPWD) into ZEL's parameter file, creating the file when
// it is missing. The password is enciphered with the installation's cipher key from the same
// file and read from standard input, so it stays out of the shell history and the process list.
//
//   zel-site-params --kind PGSQL --source 127.0.0.1 --db ZEL <parameter file>
//   (then type the password of the account QZSA and Enter, or pipe it in)
//   zel-site-params --kind JET --source 'D:\ZEL\DATA\ZEL.MDB' <parameter file>   (no password)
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

namespace {

QString readPassword(const char* prompt)
{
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
    const QString password = in.readLine();
    if (tty) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fprintf(stderr, "\n");
    }
    return password;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Points ZEL at a site's headquarters database."));
    p.addHelpOption();
    const QCommandLineOption kind(QStringLiteral("kind"), QStringLiteral("PGSQL, SQL or JET."), QStringLiteral("kind"),
                                  QStringLiteral("PGSQL"));
    const QCommandLineOption source(QStringLiteral("source"),
                                    QStringLiteral("Server address (PGSQL, SQL) or database file (JET)."),
                                    QStringLiteral("source"));
    const QCommandLineOption db(QStringLiteral("db"), QStringLiteral("Database name (default ZEL)."),
                                QStringLiteral("name"), QStringLiteral("ZEL"));
    p.addOptions({kind, source, db});
    p.addPositionalArgument(QStringLiteral("ini"), QStringLiteral("ZEL's parameter file."));
    p.process(app);
    if (p.positionalArguments().size() != 1 || p.value(source).trimmed().isEmpty())
        p.showHelp(2);

    const QString k = p.value(kind).trimmed().toUpper();
    if (k != QLatin1String("PGSQL") && k != QLatin1String("SQL") && k != QLatin1String("JET")) {
        std::fprintf(stderr, "the kind must be PGSQL, SQL or JET\n");
        return 2;
    }
    const QString name = p.value(db).trimmed();
    for (const QChar c : name) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_')) {
            std::fprintf(stderr, "the database name must be a plain name\n");
            return 2;
        }
    }
    const QString ini = p.positionalArguments().first();
    const QString native = zel::nativePath(ini);
    QDir().mkpath(QFileInfo(native).absolutePath());

    QString enciphered;
    if (k != QLatin1String("JET")) {
        const QString password = readPassword("password of the database account: ");
        if (password.isEmpty()) {
            std::fprintf(stderr, "the password must not be empty\n");
            return 2;
        }
        zel::gIniFile = ini;
        enciphered = zel::Encrypt(password, zel::CipherKey());
        if (enciphered.isEmpty()) {
            std::fprintf(stderr, "the password cannot be enciphered\n");
            return 1;
        }
    }
    const QString section = QStringLiteral("PARAM");
    zel::WriteINI(ini, section, QStringLiteral("DBProvider"), k);
    zel::WriteINI(ini, section, QStringLiteral("DBSource"), p.value(source).trimmed());
    if (k != QLatin1String("JET"))
        zel::WriteINI(ini, section, QStringLiteral("QZMENU"), name);
    if (!enciphered.isEmpty())
        zel::WriteINI(ini, section, QStringLiteral("DBPWD"), enciphered);
    if (!enciphered.isEmpty() && zel::ReadINI(ini, section, QStringLiteral("DBPWD")) != enciphered) {
        // The cipher can give characters that a profile file cannot hold (a line break, a
        // character with code 0, blanks at either end).
        std::fprintf(stderr, "this password cannot be kept in the parameter file; choose another\n");
        return 1;
    }
    if (zel::ReadINI(ini, section, QStringLiteral("DBProvider")) != k) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(native));
        return 1;
    }
    std::printf("%s now points at %s %s\n", qPrintable(native), qPrintable(k),
                qPrintable(k == QLatin1String("JET") ? p.value(source) : name));
    return 0;
}
