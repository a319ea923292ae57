/*
 * Builds the common window frame and runs its key handling. The constructor lays out header, body
 * and status bar; LoadChrome later fills in the values known at run time and turns key preview on.
 * From then on an application-wide filter hands a key press in the window to previewKey, which
 * calls Form_KeyDown to click the button registered for that key, before the focused control gets
 * the press. BusyPointer and MsgBox do not depend on the frame.
 */
#include "dialogs/FormChrome.h"

#include "foundation/Globals.h"
#include "foundation/basBase.h"
#include "platform/AdoConnection.h"
#include "platform/StatusPanel.h"
#include "platform/WinPath.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDate>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zel {

namespace {

// Hands back the pointer with its own type, so that a control is made, named and assigned in one
// expression.
template <typename W> W* named(W* w, const QString& name)
{
    w->setObjectName(name);
    return w;
}

} // namespace

FormChrome::FormChrome(const Captions& captions, QWidget* parent) : QDialog(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    // Header strip: code, title, date.
    vsHead = named(new StatusPanel(this), QStringLiteral("vsHead"));
    auto* head = new QHBoxLayout(vsHead);
    head->setContentsMargins(6, 2, 6, 2);
    for (int i = 0; i < 3; ++i) {
        lblHead[i] = named(new QLabel(vsHead), QStringLiteral("lblHead(%1)").arg(i));
        // Only the title stretches: it takes the spare width, which keeps the code at the left
        // edge and the date at the right.
        head->addWidget(lblHead[i], i == 1 ? 1 : 0);
    }
    lblHead[0]->setText(captions.code);
    lblHead[1]->setText(captions.title);
    lblHead[1]->setAlignment(Qt::AlignCenter);
    QFont titleFont = lblHead[1]->font();
    // Scaled from the label's current font, so a 10 point default gives a 14 point title.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    titleFont.setBold(true);
    lblHead[1]->setFont(titleFont);
    layout->addWidget(vsHead);

    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_body, 1);

    // Status bar: mode, messages, connection, exit.
    elaSBar = named(new StatusPanel(this), QStringLiteral("elaSBar"));
    auto* bar = new QHBoxLayout(elaSBar);
    bar->setContentsMargins(2, 2, 2, 2);
    lblMode = named(new QLabel(captions.mode, elaSBar), QStringLiteral("lblMode"));
    lblMode->setFrameShape(QFrame::Box);
    lblMode->setAlignment(Qt::AlignCenter);
    lblMode->setMinimumWidth(60);
    elaMsg = named(new StatusPanel(elaSBar), QStringLiteral("elaMsg"));
    elaMsg->setMinimumHeight(24);
    lblStatus = named(new QLabel(captions.status, elaSBar), QStringLiteral("lblStatus"));
    QFont statusFont = lblStatus->font();
    statusFont.setUnderline(true);
    lblStatus->setFont(statusFont);
    cmdExit = named(new QPushButton(captions.exit, elaSBar), QStringLiteral("cmdExit"));
    // No default button: an Enter that a grid or a label leaves must not close the window.
    cmdExit->setAutoDefault(false);
    bar->addWidget(lblMode);
    bar->addWidget(elaMsg, 1);
    bar->addWidget(lblStatus);
    bar->addWidget(cmdExit);
    layout->addWidget(elaSBar);
}

FormChrome::~FormChrome() = default;

// Pads, fills and cuts to exactly three parts: "5.2" gives 5, 2, 0 and "5..1.7" gives 5, 0, 1.
QStringList FormChrome::versionParts()
{
    QStringList v = QCoreApplication::applicationVersion().split(QLatin1Char('.'));
    while (v.size() < 3)
        v << QStringLiteral("0");
    for (QString& part : v)
        if (part.isEmpty())
            part = QStringLiteral("0");
    return v.mid(0, 3);
}

QString FormChrome::versionText()
{
    return versionParts().join(QLatin1Char('.'));
}

QString FormChrome::programFileDate()
{
    const QFileInfo file(resolvePath(AppPath() + QLatin1Char('/') + programName()));
    // A folder at that path does not count as the program file.
    if (!file.exists() || file.isDir())
        return QString();
    return file.lastModified().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

QString FormChrome::dataSource()
{
    if (!gCnn)
        return QString();
    const auto attrs = Connection::parseConnectionString(gCnn->ConnectionString());
    const QString source = attrs.value(QStringLiteral("DATA SOURCE"));
    return source.isEmpty() ? attrs.value(QStringLiteral("SERVER")) : source;
}

void FormChrome::LoadChrome(StatusShows shows)
{
    runStep(OnError::Ignore, QString(), [&] {
        const QString date = programFileDate();
        if (!date.isEmpty())
            lblHead[0]->setToolTip(QStringLiteral("檔案日期:") + date);
    });
    runStep(OnError::Ignore, QString(), [&] { lblHead[1]->setToolTip(QStringLiteral("V") + versionText()); });
    runStep(OnError::Ignore, QString(), [&] { lblHead[2]->setText(DBDateDisp(QDate::currentDate())); });
    // The source is read before either text is set, even when the user ID is shown; if the read
    // fails, caption and tooltip both keep what they had.
    runStep(OnError::Ignore, QString(), [&] {
        const QString source = dataSource();
        lblStatus->setText(shows == StatusShows::UserID ? gUserID : source);
        lblStatus->setToolTip(source);
    });
    // This also wipes a mode given in the captions, so a window must set its mode text after
    // LoadChrome.
    lblMode->clear();
    setKeyPreview(true);
}

// ---- key preview --------------------------------------------------------------------------------

// Keys go to the focused control first and climb to the window only when it leaves them: an
// application filter sees them before any control of the window does. A key that a control
// leaves is handed up to its parents as the same event, so the filter remembers the press it
// has seen until that climb is over.
class FormChrome::KeyPreviewFilter : public QObject
{
public:
    explicit KeyPreviewFilter(FormChrome* form) : QObject(form), m_form(form) { qApp->installEventFilter(this); }
    ~KeyPreviewFilter() override
    {
        // A window can be destroyed after the application object has gone; there is then nothing
        // to unregister from.
        if (qApp)
            qApp->removeEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyRelease) {
            // The stored pointer is only compared, never followed. It is dropped here because a
            // later press may be created at the same address and would look like the old one still
            // climbing.
            m_event = nullptr;
            return false;
        }
        // Receivers that are not widgets, such as the native window object, are passed over; the
        // press counts once it reaches a widget.
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        // A dialog opened over this form is a window of its own, so its keys are not previewed
        // here.
        if (widget->window() != m_form)
            return false;
        // A press that cmdExit leaves goes on to its parent elaSBar as the same event; elaSBar is
        // an ancestor of the last receiver, so the key is not previewed twice.
        const bool climbing = event == m_event && m_receiver && widget->isAncestorOf(m_receiver);
        m_event = event;
        m_receiver = widget;
        if (climbing)
            return false;
        // Both members are set before this call, because the handler may delete the form and this
        // filter with it; nothing of the filter is used afterwards.
        return m_form->previewKey(watched, static_cast<QKeyEvent*>(event));
    }

private:
    FormChrome* m_form;
    const QEvent* m_event = nullptr;
    QPointer<QWidget> m_receiver;
};

void FormChrome::setKeyPreview(bool on)
{
    // Repeated calls, such as a second LoadChrome, must not add another filter, or one press would
    // click its button twice.
    if (on == KeyPreview())
        return;
    if (on) {
        m_keyFilter = new KeyPreviewFilter(this);
    } else {
        delete m_keyFilter;
        m_keyFilter = nullptr;
    }
}

// A key has one button, and a later call replaces it; several keys may share a button.
void FormChrome::setKeyButton(int key, QAbstractButton* button)
{
    if (button)
        m_keyButtons.insert(key, button);
    else
        m_keyButtons.remove(key);
}

void FormChrome::Form_KeyDown(QKeyEvent* event)
{
    // The map holds guarded pointers, so the key of a deleted button reads as null and does
    // nothing.
    const QPointer<QAbstractButton> button = m_keyButtons.value(event->key());
    if (button && button->isEnabled())
        button->click();
}

bool FormChrome::previewKey(QObject* receiver, QKeyEvent* event)
{
    // Only this local guard is read after the handler, since the window itself may be deleted by
    // then.
    const QPointer<QObject> control(receiver);
    runStep(OnError::Report, QStringLiteral("Form_KeyDown"), [&] { Form_KeyDown(event); });
    // The button's handler may have closed the window and taken the control with it: the key
    // then goes nowhere.
    return control.isNull();
}

// ---- busy pointer and boxes -----------------------------------------------------------------------

BusyPointer::BusyPointer() : m_was(sys().isBusyPointer())
{
    // Saving the earlier state lets these objects nest: an inner one finds true and restores true,
    // so the hourglass stays until the outermost one ends.
    sys().setBusyPointer(true);
}

BusyPointer::BusyPointer(QWidget* window) : m_window(window), m_forWindow(window != nullptr)
{
    if (!window) {
        m_was = sys().isBusyPointer();
        sys().setBusyPointer(true);
        return;
    }
    // Records whether the window had a cursor of its own or merely inherited one, since the shape
    // alone does not tell.
    m_windowHadCursor = window->testAttribute(Qt::WA_SetCursor);
    m_windowShape = window->cursor().shape();
    window->setCursor(Qt::WaitCursor);
}

BusyPointer::~BusyPointer()
{
    // The flag is needed beside m_window, which is also null once the window is destroyed; testing
    // the pointer alone would then change the program's pointer, which this object never set.
    if (!m_forWindow) {
        sys().setBusyPointer(m_was);
    } else if (m_window) { // the window may have gone while the handler ran
        // Setting the old shape on a window that had inherited it would fix that shape there;
        // unsetting lets it inherit again.
        if (m_windowHadCursor)
            m_window->setCursor(m_windowShape);
        else
            m_window->unsetCursor();
    }
}

int MsgBox(const QString& text, int buttons, MsgIcon icon)
{
    gMsg = text;
    return sys().messageBox(text, buttons, icon, gAppTitle);
}

} // namespace zel
