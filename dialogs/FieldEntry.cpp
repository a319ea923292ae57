/*
 * Gives a text box its entry behaviour in two parts: an event filter for focus and keys, and a
 * validate handler that runs the chosen check. SetFieldEntry installs both, and the checks reach
 * the text through BoxText and SetBoxText, which put three Qt text classes behind one QWidget
 * pointer. A refusal leaves its message in the shared gMsg, shows it on the panel and goes back to
 * the validation gate as cancel.
 */
#include "dialogs/FieldEntry.h"

#include "foundation/Globals.h"
#include "foundation/basBase.h"
#include "foundation/basMsg.h"
#include "foundation/basVS.h"
#include "platform/StatusPanel.h"
#include "platform/ValidationGate.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>

namespace zel {

namespace {

// The focus, key and character handlers of one box.
class EntryKeys : public QObject
{
public:
    // The box is the filter's parent and deletes it with itself, so m_box stays valid while events
    // arrive.
    explicit EntryKeys(QWidget* box) : QObject(box), m_box(box) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_box)
            return false;
        if (event->type() == QEvent::FocusIn) {
            // After the press that gave the focus has placed the caret.
            QTimer::singleShot(0, m_box, [box = QPointer<QWidget>(m_box)] {
                // When the timer fires, the box may be deleted or the focus may have moved on; in
                // both cases nothing is selected.
                if (box && box->hasFocus())
                    TxtSelAll(box);
            });
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            KeyToTab(13);
            return true; // the carriage return is dropped
        case Qt::Key_Down:
            KeyToTab(40);
            // Unlike Enter, the arrow still reaches the box, so a box of several lines also moves
            // its caret.
            return false;
        case Qt::Key_Up:
            KeyToTab(38);
            return false;
        default:
            return false;
        }
    }

private:
    QWidget* m_box;
};

} // namespace

QString BoxText(const QWidget* box)
{
    if (auto* e = qobject_cast<const QLineEdit*>(box))
        return e->text();
    if (auto* p = qobject_cast<const QPlainTextEdit*>(box))
        return p->toPlainText();
    if (auto* t = qobject_cast<const QTextEdit*>(box))
        return t->toPlainText();
    return QString();
}

void SetBoxText(QWidget* box, const QString& text)
{
    if (auto* e = qobject_cast<QLineEdit*>(box))
        e->setText(text);
    else if (auto* p = qobject_cast<QPlainTextEdit*>(box))
        p->setPlainText(text);
    else if (auto* t = qobject_cast<QTextEdit*>(box))
        t->setPlainText(text);
}

bool BoxLocked(const QWidget* box)
{
    if (auto* e = qobject_cast<const QLineEdit*>(box))
        return e->isReadOnly();
    if (auto* p = qobject_cast<const QPlainTextEdit*>(box))
        return p->isReadOnly();
    if (auto* t = qobject_cast<const QTextEdit*>(box))
        return t->isReadOnly();
    return false;
}

bool DateBoxAccepts(QWidget* box, StatusPanel* panel)
{
    const QString text = BoxText(box);
    if (text.trimmed().isEmpty())
        return true;
    const QString withSeparators = dateAddSep(text);
    SetBoxText(box, withSeparators);
    if (!DBDateSave(withSeparators).isEmpty())
        return true;
    gMsg = QZMSG(QStringLiteral("ErrorDate"));
    DispElaMsg(panel, gMsg);
    return false;
}

bool UserIDBoxAccepts(QWidget* box, StatusPanel* panel)
{
    const QString text = BoxText(box).trimmed();
    // The length is taken after trimming: " ab " counts as 2 and is refused, "abc" passes.
    if (text.isEmpty() || text.size() >= 3)
        return true;
    gMsg = QStringLiteral("abcd");
    DispElaMsg(panel, gMsg);
    return false;
}

// Call this once for a box: a second call adds a second filter, and one Down would then queue two
// Tabs.
void SetFieldEntry(QWidget* box, FieldCheck check, StatusPanel* panel)
{
    if (!box)
        return;
    box->installEventFilter(new EntryKeys(box));
    if (auto* p = qobject_cast<QPlainTextEdit*>(box))
        p->setTabChangesFocus(true);
    else if (auto* t = qobject_cast<QTextEdit*>(box))
        t->setTabChangesFocus(true);
    // The panel may be destroyed before the box; the handler then passes on a null pointer, not a
    // dangling one.
    const QPointer<StatusPanel> message(panel);
    setValidateHandler(box, [box, check, message](bool* cancel) {
        if (check == FieldCheck::None || BoxLocked(box))
            return;
        // Changes only when a check finishes, so an error that breaks off the check leaves the box
        // accepted.
        bool accepted = true;
        runStep(OnError::Report, box->objectName() + QStringLiteral("_Validate"), [&] {
            accepted = check == FieldCheck::Date ? DateBoxAccepts(box, message) : UserIDBoxAccepts(box, message);
        });
        *cancel = !accepted;
    });
}

} // namespace zel
