// The headquarters program: the application object, the code page check, then the start routine.
#include "platform/AnsiCodec.h"
#include "shell/bmMain.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QString problem;
    if (!zel::ansi::selfCheck(&problem)) {
        QMessageBox::critical(nullptr, QStringLiteral("ZEL"), problem);
        return 1;
    }
    if (!zel::Main())
        return 0;
    return app.exec();
}
