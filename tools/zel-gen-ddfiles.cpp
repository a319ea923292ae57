// zel-gen-ddfiles: writes synthetic store daily files into a folder.
//
//   zel-gen-ddfiles [options] <folder>
//     --stores 001,002,003   store codes (default 001,002,003)
//     --date 2024-03-01      first operating date (default 2024-03-01)
//     --days N               consecutive operating dates (default 1)
//     --bills N              bills per store-day (default 120)
//     --lines N              most item lines per bill (default 6)
//     --seed N               (default 20240301)
//     --menu                 also write the DDMenu files
//     --date-line            begin each transaction file with a FILEDATE_ line
//     --lower-case           names such as dd20240301_001.TXT
//     --inconsistent-closing closing rows (M_CHECK) that do not match their bills
//     --extra-tickets N      further ticket lines per store-day (sales, redemptions, conflicts)
//   faults, put into the transaction file of the first store only:
//     --bad-literal LINE  --comma-in-text  --truncate  --empty-line  --section-at-eof  --injection
#include "tools/lib/DDFileGen.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>
#include <exception>

using namespace zel::tools;

// Writes the daily files of each requested store for a run of consecutive dates, one store-day at
// a time. The options are gathered into one DDGenOptions, and each store-day works on a copy of it
// with its own date. generateStoreDay builds the content, writeStoreDay puts it into the folder,
// and the paths, sizes and fault lines are then printed. Bad arguments exit with 2 before anything
// is written, and a std::exception during the work exits with 1.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Writes synthetic store daily files."));
    p.addHelpOption();
    const QCommandLineOption stores(QStringLiteral("stores"), QStringLiteral("Store codes."),
                                    QStringLiteral("list"), QStringLiteral("001,002,003"));
    const QCommandLineOption date(QStringLiteral("date"), QStringLiteral("First operating date."),
                                  QStringLiteral("date"), QStringLiteral("2024-03-01"));
    const QCommandLineOption days(QStringLiteral("days"), QStringLiteral("Operating dates."),
                                  QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption bills(QStringLiteral("bills"), QStringLiteral("Bills per store-day."),
                                   QStringLiteral("n"), QStringLiteral("120"));
    const QCommandLineOption lines(QStringLiteral("lines"), QStringLiteral("Most item lines per bill."),
                                   QStringLiteral("n"), QStringLiteral("6"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed."), QStringLiteral("n"),
                                  QStringLiteral("20240301"));
    const QCommandLineOption menu(QStringLiteral("menu"), QStringLiteral("Also write DDMenu files."));
    const QCommandLineOption dateLine(QStringLiteral("date-line"),
                                      QStringLiteral("Begin with a FILEDATE_ line."));
    const QCommandLineOption lower(QStringLiteral("lower-case"),
                                   QStringLiteral("Lower-case names ending .TXT."));
    const QCommandLineOption inconsistent(QStringLiteral("inconsistent-closing"),
                                          QStringLiteral("Closing rows one more than their bills."));
    const QCommandLineOption extraTickets(QStringLiteral("extra-tickets"),
                                          QStringLiteral("Further ticket lines per store-day."),
                                          QStringLiteral("n"), QStringLiteral("0"));
    // Takes a line number, unlike the other fault options, which are plain switches.
    const QCommandLineOption badLiteral(QStringLiteral("bad-literal"),
                                        QStringLiteral("A bad literal at or after this line."),
                                        QStringLiteral("line"));
    const QCommandLineOption comma(QStringLiteral("comma-in-text"),
                                   QStringLiteral("A comma inside an item name."));
    const QCommandLineOption truncate(QStringLiteral("truncate"),
                                      QStringLiteral("Cut the last line in half."));
    const QCommandLineOption emptyLine(QStringLiteral("empty-line"),
                                       QStringLiteral("An empty line among the value lines."));
    const QCommandLineOption eof(QStringLiteral("section-at-eof"),
                                 QStringLiteral("A section line as the last line."));
    const QCommandLineOption injection(QStringLiteral("injection"), QStringLiteral("Injection attempts."));
    p.addOptions({stores, date, days, bills, lines, seed, menu, dateLine, lower, inconsistent, extraTickets,
                  badLiteral, comma, truncate, emptyLine, eof, injection});
    p.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("Where the files go."));
    p.process(app);
    // showHelp prints the usage and ends the program with code 2, so the later call to first() on
    // the positional arguments always finds the folder.
    if (p.positionalArguments().size() != 1)
        p.showHelp(2);

    // Holds the settings common to all store-days. The fault fields are left out here because they
    // belong to one store-day and are set on its copy in the loop.
    DDGenOptions o;
    o.seed = p.value(seed).toUInt();
    o.opDate = QDate::fromString(p.value(date), Qt::ISODate);
    o.bills = p.value(bills).toInt();
    o.maxLinesPerBill = p.value(lines).toInt();
    o.menuFile = p.isSet(menu);
    o.dateLine = p.isSet(dateLine);
    o.lowerCaseNames = p.isSet(lower);
    o.inconsistentClosing = p.isSet(inconsistent);
    // A negative count becomes 0 instead of being refused: --extra-tickets -3 acts like the
    // default.
    o.extraTickets = std::max(0, p.value(extraTickets).toInt());
    // The date is checked without asking isSet, because the option has a default and so there is
    // always text to parse. Zero bills are accepted, but a bill must be allowed at least one item
    // line.
    if (!o.opDate.isValid() || o.bills < 0 || o.maxLinesPerBill < 1) {
        std::fprintf(stderr, "zel-gen-ddfiles: bad --date, --bills or --lines\n");
        return 2;
    }
    // Empty parts are dropped, so 001,,003 gives two stores. The order matters: the store listed
    // first is the one that can receive the faults.
    const QStringList storeIds = p.value(stores).split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Zero, a negative number or text that is not a number all end up as one day.
    const int dayCount = std::max(1, p.value(days).toInt());
    try {
        QElapsedTimer timer;
        timer.start();
        // Dates are the outer loop, so all stores of one date are written before the next date
        // begins. Three stores and --days 2 make six store-days: 001, 002 and 003 for the first
        // date, then the same three for the second.
        for (int dayNo = 0; dayNo < dayCount; ++dayNo) {
            for (int s = 0; s < storeIds.size(); ++s) {
                // A fresh copy for each store-day keeps the faults set below from carrying over to
                // the next one. The seed is copied unchanged, so it is the same in every call.
                DDGenOptions so = o;
                // Counted from the first date, with the calendar handled by QDate: a start of
                // 2024-02-28 gives 2024-03-01 when dayNo is 2.
                so.opDate = o.opDate.addDays(dayNo);
                // Faults go into the first store on the first date only. With two stores and
                // --days 3, one of the six store-days is faulty and the other five are generated
                // without these settings.
                if (s == 0 && dayNo == 0) {
                    // Without the option the value is an empty string, which toInt turns into 0.
                    so.badLiteralLine = p.value(badLiteral).toInt();
                    so.commaInText = p.isSet(comma);
                    so.truncateLastLine = p.isSet(truncate);
                    so.emptyValueLine = p.isSet(emptyLine);
                    so.sectionAtEof = p.isSet(eof);
                    so.injection = p.isSet(injection);
                }
                const DDStoreDay day = generateStoreDay(storeIds.at(s), so);
                const QStringList paths = writeStoreDay(day, p.positionalArguments().first());
                // The size is read back from the file system after writing, so it is the byte
                // count on disk, not the length of the text in memory.
                for (const QString& path : paths)
                    std::printf("%s\t%lld bytes\n", qPrintable(path), qlonglong(QFileInfo(path).size()));
                // Refers into day, so it must not be used beyond this pass of the loop.
                const DDFaultLines& f = day.faults;
                // Pairs each label with the line number the generator reported. These are the
                // lines actually hit, which can differ from the request, as --bad-literal asks for
                // a line at or after the given one.
                const QList<QPair<const char*, int>> faults = {
                    {"bad literal", f.badLiteral},        {"comma in text", f.commaInText},
                    {"truncated line", f.truncated},      {"empty line", f.emptyLine},
                    {"section at end", f.sectionAtEof},   {"injected value", f.injectionValue},
                    {"injected table", f.injectionTable}, {"injected column", f.injectionColumn}};
                // A number of 0 or less prints nothing. The file named is the first in day.files,
                // so the generator has to keep the file with the faults at the front of that list.
                for (const auto& fault : faults)
                    if (fault.second > 0)
                        std::printf("  %s at line %d of %s\n", fault.first, fault.second,
                                    qPrintable(day.files.first().name));
            }
        }
        // The time covers generating, writing and printing for all store-days together.
        std::printf("done in %lld ms\n", qlonglong(timer.elapsed()));
    } catch (const std::exception& e) {
        // Files of store-days already written stay in the folder, as nothing here removes them,
        // and the closing line with the time is not printed.
        std::fprintf(stderr, "zel-gen-ddfiles: %s\n", e.what());
        return 1;
    }
    return 0;
}
