// The database setup and upgrade tool ZELUpdate.
#include "setup/bmZELUpdate.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZELUpdate"));
    return zel::RunZELUpdate();
}
