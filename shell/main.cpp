// The headquarters program. Its start-up, login and main window are not built yet:
// until then the program only opens its foundation and says so.
#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMessageBox::information(nullptr, QStringLiteral("ZEL"),
                             QStringLiteral("ZEL 的主畫面尚未建置。"));
    return 0;
}
