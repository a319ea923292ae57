// zel-demo-site: builds the demo site of the embedded database (see tools/lib/DemoSite.h) and
// prints the ADMIN password, which is kept nowhere else.
//
//   zel-demo-site [--root D:\ZEL] [--replace] [--bills N] [--seed N] [--date 2024-03-01]
//                 [--menu ZELMenu.txt] [--sql folder] [--no-user-setting]
#include "tools/lib/DemoSite.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <exception>

using namespace zel::tools;

// Turns the command line into one DemoSiteOptions, passes it to buildDemoSite and prints the paths
// and notes that come back. The options are checked before the build starts, so a bad date or a
// negative bill count exits with 2 and nothing is built. A std::exception from the build goes to
// standard error with exit code 1, and success gives 0.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Builds the demo site on the embedded database."));
    p.addHelpOption();
    const QCommandLineOption root(QStringLiteral("root"), QStringLiteral("Program folder of the site."),
                                  QStringLiteral("folder"), QStringLiteral("D:\\ZEL"));
    const QCommandLineOption replace(QStringLiteral("replace"),
                                     QStringLiteral("Rebuild over an existing site."));
    const QCommandLineOption bills(QStringLiteral("bills"), QStringLiteral("Bills per store-day."),
                                   QStringLiteral("n"), QStringLiteral("150"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed of the daily files."),
                                  QStringLiteral("n"), QStringLiteral("20240301"));
    // Has no default value here, so that isSet can tell a date that was left out from one that was
    // given.
    const QCommandLineOption date(QStringLiteral("date"),
                                  QStringLiteral("Operating date of the daily files (default yesterday)."),
                                  QStringLiteral("date"));
    const QCommandLineOption menu(QStringLiteral("menu"), QStringLiteral("The menu file ZELMenu.txt."),
                                  QStringLiteral("file"));
    const QCommandLineOption sql(QStringLiteral("sql"),
                                 QStringLiteral("Folder of the SQLite creation scripts."),
                                 QStringLiteral("folder"));
    const QCommandLineOption noSetting(QStringLiteral("no-user-setting"),
                                       QStringLiteral("Leave the loader's exchange folder setting alone."));
    p.addOptions({root, replace, bills, seed, date, menu, sql, noSetting});
    // Handles --help and unknown options by ending the program itself, so the lines below run only
    // on a command line that parsed.
    p.process(app);

    DemoSiteOptions o;
    o.root = p.value(root);
    o.replace = p.isSet(replace);
    o.bills = p.value(bills).toInt();
    o.seed = p.value(seed).toUInt();
    if (p.isSet(date))
        o.night = QDate::fromString(p.value(date), Qt::ISODate);
    o.menuFile = p.value(menu);
    o.sqlDir = p.value(sql);
    o.saveUserSetting = !p.isSet(noSetting);
    // The date is tested only when it was given, since without --date the night stays as
    // DemoSiteOptions sets it up. For example, --date 2024-02-30 yields an invalid QDate and exits
    // with 2, while --bills 0 passes.
    if ((p.isSet(date) && !o.night.isValid()) || o.bills < 0) {
        std::fprintf(stderr, "zel-demo-site: bad --date or --bills\n");
        return 2;
    }
    try {
        const DemoSiteResult r = buildDemoSite(o);
        std::printf("Demo site built under %s\n", qPrintable(o.root));
        std::printf("  parameter file   %s\n", qPrintable(r.iniFile));
        std::printf("  headquarters     %s\n", qPrintable(r.hqFile));
        for (const QString& s : r.storeFiles)
            std::printf("  store database   %s\n", qPrintable(s));
        // The cast makes the argument match %lld whatever integer type size() returns.
        std::printf("  exchange folder  %s (%lld daily files)\n", qPrintable(r.exchangeDir),
                    qlonglong(r.dailyFiles.size()));
        if (!r.msgFile.isEmpty())
            std::printf("  messages         %s\n", qPrintable(r.msgFile));
        if (!r.menuFile.isEmpty())
            std::printf("  menu registry    from %s\n", qPrintable(r.menuFile));
        for (const QString& n : r.notes)
            std::printf("  note: %s\n", qPrintable(n));
        // Printed last and to standard output, so redirecting the output to a file also writes the
        // password there.
        std::printf("\nSign in as ADMIN with the password %s\n"
                    "It is shown only now; change it after the first sign-in.\n",
                    qPrintable(r.adminPassword));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zel-demo-site: %s\n", e.what());
        return 1;
    }
    return 0;
}
