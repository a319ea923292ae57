// buildMsgCatalog FILE [SCRIPT]: writes the message catalogue FILE (QZMSG.MDB) from SCRIPT,
// by default the catalogue script of the source tree.
#include "tools/lib/MsgCatalog.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2 || args.size() > 3) {
        std::fprintf(stderr, "usage: buildMsgCatalog FILE [SCRIPT]\n");
        return 2;
    }
    QString error;
    const bool ok = args.size() == 3
                        ? zel::tools::buildMsgCatalog(args.at(1), args.at(2), &error)
                        : zel::tools::buildMsgCatalog(args.at(1), zel::tools::defaultMsgScript(), &error);
    if (!ok) {
        std::fprintf(stderr, "buildMsgCatalog: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
