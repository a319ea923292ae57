// zel-site-params: points ZEL at a site's headquarters database. Writes the database kind, its
// server or file, the database name and the enciphered password of the database account
// (PARAM/DBProvider, DBSource, QZMENU, DBPWD) into ZEL's parameter file, creating the file
// (owner-only) when it is missing. The password is enciphered with the installation's cipher key
// from the same file and read from standard input, so it stays out of the shell history and the
// process list. Nothing is written unless all of it can be kept.
//
//   zel-site-params --kind PGSQL --source 127.0.0.1 --db ZEL <parameter file>
//   zel-site-params --kind PGSQL --source 127.0.0.1:5442 --db ZEL <parameter file>  (another port)
//   (then type the password of the account QZSA and Enter, or pipe it in)
//   zel-site-params --kind JET --source 'D:\ZEL\DATA\ZEL.MDB' <parameter file>   (no password)
#include "foundation/Globals.h"
#include "foundation/basBase.h"
#include "platform/AdoConnection.h"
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
    std::fprintf(stderr, "zel-site-params: %s\n", qPrintable(why));
    return code;
}

// A PostgreSQL server name, with its port after a colon when it has one: the port must be a
// number from 1 to 65535.
QString pgSourceProblem(const QString& source)
{
    const zel::PgServerName name = zel::splitPgServer(source);
    if (name.host.isEmpty())
        return QStringLiteral("the server name is empty");
    if (name.port.isEmpty())
        return source.endsWith(QLatin1Char(':'))
                   ? QStringLiteral("a port number must follow the colon: %1").arg(source)
                   : QString();
    bool ok = false;
    const int port = name.port.toInt(&ok);
    if (!ok || port < 1 || port > 65535)
        return QStringLiteral("the port after the colon must be a number from 1 to 65535: %1").arg(source);
    return QString();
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
    const QCommandLineOption source(
        QStringLiteral("source"),
        QStringLiteral("Server address (PGSQL: host or host:port; SQL) or database file (JET)."),
        QStringLiteral("source"));
    const QCommandLineOption db(QStringLiteral("db"), QStringLiteral("Database name (default ZEL)."),
                                QStringLiteral("name"), QStringLiteral("ZEL"));
    p.addOptions({kind, source, db});
    p.addPositionalArgument(QStringLiteral("ini"), QStringLiteral("ZEL's parameter file."));
    p.process(app);
    if (p.positionalArguments().size() != 1 || p.value(source).trimmed().isEmpty())
        p.showHelp(2);

    const QString k = p.value(kind).trimmed().toUpper();
    if (k != QLatin1String("PGSQL") && k != QLatin1String("SQL") && k != QLatin1String("JET"))
        return refuse(QStringLiteral("the kind must be PGSQL, SQL or JET"));
    const QString name = p.value(db).trimmed();
    for (const QChar c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_'))
            return refuse(QStringLiteral("the database name must be a plain name"));
    const QString src = p.value(source).trimmed();
    if (k == QLatin1String("PGSQL")) {
        const QString problem = pgSourceProblem(src);
        if (!problem.isEmpty())
            return refuse(problem);
    }

    // The file must be able to take the values before the password is asked for.
    const QString ini = p.positionalArguments().first();
    const QString native = zel::nativePath(ini);
    const QString folder = QFileInfo(native).absolutePath();
    if (!QFileInfo::exists(folder) && !QDir().mkpath(folder))
        return refuse(QStringLiteral("cannot create the folder %1").arg(folder), 1);
    const QString fileProblem = zel::profile::fileProblem(ini);
    if (!fileProblem.isEmpty())
        return refuse(fileProblem, 1);

    QList<QPair<QString, QString>> values{{QStringLiteral("DBProvider"), k},
                                          {QStringLiteral("DBSource"), src}};
    if (k != QLatin1String("JET")) {
        values.append({QStringLiteral("QZMENU"), name});
        const QString password = zel::tools::readSecret("password of the database account: ");
        if (password.isEmpty())
            return refuse(QStringLiteral("the password must not be empty"));
        zel::gIniFile = ini;
        const QString enciphered = zel::Encrypt(password, zel::CipherKey());
        switch (zel::cipherStoreProblem(password, enciphered, zel::CipherStore::ParameterFile)) {
        case zel::CipherProblem::None:
            break;
        case zel::CipherProblem::LineBreak:
            return refuse(
                QStringLiteral("under this site's cipher key the password would be kept with a line "
                               "break, which the parameter file cannot hold; choose another password"),
                1);
        default:
            return refuse(
                QStringLiteral("this password cannot be enciphered with this site's cipher key (it "
                               "holds characters that the cipher cannot give back); choose another"),
                1);
        }
        values.append({QStringLiteral("DBPWD"), enciphered});
    }
    const QString problem = zel::tools::writeParams(ini, values);
    if (!problem.isEmpty())
        return refuse(problem, 1);
    std::printf("%s now points at %s %s\n", qPrintable(native), qPrintable(k),
                qPrintable(k == QLatin1String("JET") ? src : name));
    return 0;
}
