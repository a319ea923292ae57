// The headquarters program ZEL.
#include "platform/WinPath.h"
#include "shell/bmMain.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // Constructed first because Qt widgets cannot exist without an application object.
    QApplication app(argc, argv);
    return zel::RunZEL(zel::programDir(), zel::programName());
}
