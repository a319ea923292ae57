// The database setup and upgrade tool. Its window is not built yet.
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::fputs("ZELUpdate: the setup window is not built yet.\n", stderr);
    return 0;
}
