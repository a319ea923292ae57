// A store command service for trying the online send by hand: one or more stores, each on an
// address of its own at one port, answering logins, fetches and updates as told, with one step
// every 0.1 second. Every packet is shown on the standard output (a login's password left out).
//
//   zel-store-service [--port 3501] [--ftp-root DIR] [--delay STEPS]
//                     --store ADDRESS=PASSWORD[=MODE] ...
//
// MODE: ok (the default: fetch from the FTP root when one is given, then "00"), silent (no
// answer to any request after the login), tcpcls (TCPCLS, then the connection closed), close
// (the connection closed without an answer), refuse (every request answered "01").
#include "tools/lib/StoreService.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>
#include <cstdio>

using zel::tools::StoreService;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A scripted store command service."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("The port of every store."),
                                        QStringLiteral("port"), QStringLiteral("3501"));
    const QCommandLineOption rootOption(QStringLiteral("ftp-root"),
                                        QStringLiteral("The folder stores fetch from."),
                                        QStringLiteral("folder"));
    const QCommandLineOption delayOption(QStringLiteral("delay"),
                                         QStringLiteral("Steps of 0.1 s before each answer."),
                                         QStringLiteral("steps"), QStringLiteral("0"));
    const QCommandLineOption storeOption(
        QStringLiteral("store"), QStringLiteral("A store: ADDRESS=PASSWORD[=ok|silent|tcpcls|close|refuse]."),
        QStringLiteral("store"));
    parser.addOptions({portOption, rootOption, delayOption, storeOption});
    parser.process(app);

    QTextStream out(stdout);
    StoreService service;
    QList<QHostAddress> hosts;
    const int delay = parser.value(delayOption).toInt();
    const QStringList stores = parser.values(storeOption).isEmpty()
                                   ? QStringList{QStringLiteral("127.0.0.1=")}
                                   : parser.values(storeOption);
    for (const QString& store : stores) {
        const QStringList parts = store.split(QLatin1Char('='));
        const QHostAddress host(parts.value(0));
        if (host.isNull() || host.protocol() != QAbstractSocket::IPv4Protocol) {
            std::fprintf(stderr, "not an IPv4 address: %s\n", qPrintable(parts.value(0)));
            return 2;
        }
        StoreService::Store s;
        s.password = parts.value(1);
        const QString mode = parts.value(2, QStringLiteral("ok"));
        StoreService::Answer answer;
        if (mode == QLatin1String("silent"))
            answer = StoreService::Answer::silence();
        else if (mode == QLatin1String("tcpcls"))
            answer = StoreService::Answer::tcpcls();
        else if (mode == QLatin1String("close"))
            answer = StoreService::Answer::closing();
        else if (mode == QLatin1String("refuse"))
            answer = StoreService::Answer::reply(QStringLiteral("01"), QStringLiteral("分店拒絕"));
        else if (mode != QLatin1String("ok")) {
            std::fprintf(stderr, "unknown mode: %s\n", qPrintable(mode));
            return 2;
        }
        if (mode != QLatin1String("ok")) {
            answer.delay = delay;
            for (int i = 0; i < 1000; ++i)
                s.answers << answer;
        } else if (delay > 0) {
            StoreService::Answer fetch = StoreService::Answer::reply(QStringLiteral("00"), QString(), delay);
            StoreService::Answer update =
                StoreService::Answer::reply(QStringLiteral("00"), QStringLiteral("UPDOK"), delay);
            for (int i = 0; i < 500; ++i)
                s.answers << fetch << update;
        }
        service.setStore(host, s);
        hosts << host;
    }
    if (parser.isSet(rootOption))
        service.setFtpRoot(parser.value(rootOption));
    QObject::connect(&service, &StoreService::note, [&out](const QString& line) { out << line << Qt::endl; });
    QString error;
    if (!service.listen(hosts, quint16(parser.value(portOption).toUInt()), &error)) {
        std::fprintf(stderr, "cannot listen: %s\n", qPrintable(error));
        return 1;
    }
    out << "listening on port " << service.port() << Qt::endl;
    QTimer steps;
    QObject::connect(&steps, &QTimer::timeout, &service, &StoreService::step);
    steps.start(100);
    return app.exec();
}
