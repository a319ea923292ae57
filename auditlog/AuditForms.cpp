/*
 * Gives dialogs a fixed frame sized in twips, builds the pop-up menu of a grid, deletes the grid
 * format file and answers a plain Escape on a dialog's behalf. The functions keep no state between
 * calls and do not depend on each other.
 */
#include "auditlog/AuditForms.h"

#include "foundation/basBase.h"
#include "platform/WinPath.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>

namespace zel::audit {

void setFixedFrame(QDialog* window, const QString& caption, int widthTwips, int heightTwips)
{
    // At 96 dpi a pixel is 15 twips. The integer division drops the rest, so 9380 twips still give
    // 625 pixels.
    constexpr int kTwipsPerPixel = 15;
    window->setObjectName(caption);
    window->setWindowTitle(caption);
    window->setWindowFlags(
        (window->windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) &
        ~(Qt::WindowContextHelpButtonHint | Qt::WindowMinMaxButtonsHint));
    window->setFixedSize(widthTwips / kTwipsPerPixel, heightTwips / kTwipsPerPixel);
}

QMenu* makeGridMenu(QWidget* window, QAction** reset)
{
    auto* menu = new QMenu(window);
    menu->setObjectName(QStringLiteral("pupFGMenu"));
    *reset = menu->addAction(QStringLiteral("重設瀏覽視窗"));
    (*reset)->setObjectName(QStringLiteral("mnuFGReset"));
    return menu;
}

void removeGridFormatFile()
{
    runStep(OnError::Ignore, QString(), [] {
        QFile::remove(
            resolvePath(AppPath() + QStringLiteral("\\Fg") + programName() + QStringLiteral(".Fmt")));
    });
}

bool swallowEscape(QKeyEvent* event)
{
    // With a modifier held the event is left untouched, and false tells the caller to handle the
    // key.
    if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier)
        return false;
    event->accept();
    return true;
}

} // namespace zel::audit
