/*
 * Builds an on-screen keypad dialog and runs one modal entry on it. runEntry prepares caption,
 * masking and starting text, lowers m_confirmed and waits in exec(); meanwhile the key handlers
 * edit txtDisp, which holds the entry's text throughout. Confirming raises m_confirmed and hides
 * the window, leaving just hides it, and either ends the wait; runEntry then reads the flag to
 * decide whether the text goes back to the caller. The constructor passes 0, 0 as the place of its
 * keys, so they need their positions set afterwards.
 */
#include "dialogs/Keypad.h"

#include "dialogs/FormGeometry.h"
#include "foundation/basBase.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

namespace zel {

namespace {

constexpr unsigned kKeyColor = 0x00E0E0E0;
constexpr unsigned kWindowColor = 0x00C0C0C0;
constexpr unsigned kDisplayColor = 0x0080FFFF;

// The back-space key's picture: an arrow pointing left.
QIcon backArrow()
{
    QPixmap pm(40, 28);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 0), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(36, 14), QPointF(6, 14));
    // Both head strokes start at the tip (6, 14) and run 10 to the right, one 10 up and one 10
    // down, so the head is symmetric about the shaft.
    p.drawLine(QPointF(6, 14), QPointF(16, 4));
    p.drawLine(QPointF(6, 14), QPointF(16, 24));
    return QIcon(pm);
}

} // namespace

Keypad::Keypad(const QString& formName, int clientWidth, int clientHeight) : m_form(formName)
{
    using namespace form;
    setObjectName(formName);
    setFixedDialog(this, clientWidth, clientHeight);
    setModal(true);
    setBackColor(this, vbColor(kWindowColor));

    txtDisp = new QLineEdit(this);
    txtDisp->setObjectName(QStringLiteral("txtDisp"));
    txtDisp->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The masked display shows one "*" per character.
    txtDisp->setStyleSheet(QStringLiteral("QLineEdit { background: %1; lineedit-password-character: 42; }")
                               .arg(vbColor(kDisplayColor).name()));

    cmdBack = makeKey(QStringLiteral("cmdBack"), QString(), 0, 0, 1000, 1000, 12);
    cmdBack->setIcon(backArrow());
    cmdBack->setIconSize(QSize(px(600), px(420)));
    cmdDel = makeKey(QStringLiteral("cmdDel"), QStringLiteral("清除"), 0, 0, 1000, 795, 14);
    cmdExit = makeKey(QStringLiteral("cmdExit"), QStringLiteral("離開"), 0, 0, 1000, 795, 14);
    cmdEnter = makeKey(QStringLiteral("cmdEnter"), QStringLiteral("確定"), 0, 0, 1035, 1515, 14);
    // The Enter key presses this button: makeKey turns autoDefault off, so a pad key that has the
    // focus does not take the default role from it.
    cmdEnter->setDefault(true);
    // Index and digit agree for 0 to 9; index 10 is the "00" key.
    for (int i = 0; i <= 10; ++i)
        cmdNum[i] = makeKey(QStringLiteral("cmdNum(%1)").arg(i),
                            i == 10 ? QStringLiteral("00") : QString::number(i), 0, 0, 1000, 1000, 24);

    elaSBar = new StatusPanel(this);
    elaSBar->setObjectName(QStringLiteral("elaSBar"));
    elaSBar->setFrameStyle(QFrame::Panel | QFrame::Raised);
    elaMsg = new StatusPanel(elaSBar);
    elaMsg->setObjectName(QStringLiteral("elaMsg"));
    elaMsg->setFont(makeFont(QStringLiteral("新細明體"), 12));

    for (int i = 0; i <= 10; ++i) {
        QPushButton* key = cmdNum[i];
        const QString text = i == 10 ? QStringLiteral("00") : QString::number(i);
        // key and text are captured by value because both are locals of the loop.
        connect(key, &QPushButton::clicked, this, [this, key, text] { append(text, key); });
    }
    connect(cmdBack, &QPushButton::clicked, this, &Keypad::cmdBack_Click);
    connect(cmdDel, &QPushButton::clicked, this, &Keypad::cmdDel_Click);
    connect(cmdEnter, &QPushButton::clicked, this, &Keypad::cmdEnter_Click);
    connect(cmdExit, &QPushButton::clicked, this, &Keypad::cmdExit_Click);
}

QPushButton* Keypad::makeKey(const QString& name, const QString& caption, int left, int top, int width,
                             int height, double points)
{
    using namespace form;
    auto* key = new QPushButton(caption, this);
    key->setObjectName(name);
    key->setAutoDefault(false);
    key->setFont(makeFont(QStringLiteral("Times New Roman"), points, true));
    key->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 2px outset #f8f8f8; }"
                                      "QPushButton:pressed { background: #a8a8a8; border-style: inset; }")
                           .arg(vbColor(kKeyColor).name()));
    place(key, left, top, width, height);
    return key;
}

// A cancelled or failed entry returns false and leaves pvInputText as the caller had it.
bool Keypad::runEntry(QString& pvInputText, const QString& caption, const QString& status, bool masked,
                      const QVariant& pvDefault, const QString& procName)
{
    try {
        setWindowTitle(caption);
        elaMsg->setCaption(status);
        txtDisp->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
        // An invalid QVariant means no default, and the display starts empty.
        txtDisp->setText(pvDefault.isValid() ? pvDefault.toString() : QString());
        // Lowered before each wait: a confirmed entry merely hides the pad, so the flag would
        // still be true if the same pad were shown again.
        m_confirmed = false;
        FormRightBottom(this);
        // Closing the window calls unloadSelf(), which may destroy the pad while exec() is still
        // running. The guard is tested before m_confirmed, so no member of a destroyed pad is
        // read.
        QPointer<Keypad> self(this);
        exec();
        if (!self || !m_confirmed.toBool())
            return false;
        pvInputText = txtDisp->text();
        return true;
    } catch (...) {
        ErrorReport(procName);
        return false;
    }
}

// Adds the text at the end of the display, wherever the cursor stands: "12" and the "00" key give
// "1200". afterAppend then sees the display already changed.
void Keypad::append(const QString& text, QPushButton* key)
{
    // The keys report nothing: a failure here is ignored.
    runStep(OnError::Ignore, QString(), [&] {
        txtDisp->setText(txtDisp->text() + text);
        afterAppend(key);
    });
}

void Keypad::cmdBack_Click()
{
    try {
        const QString t = txtDisp->text();
        // Drops the last character, so "120" becomes "12"; an empty display stays as it is.
        if (!t.isEmpty())
            txtDisp->setText(t.left(t.size() - 1));
    } catch (...) {
        ErrorReport(m_form + QStringLiteral("_cmdBack_Click"));
    }
}

void Keypad::cmdDel_Click()
{
    runStep(OnError::Ignore, QString(), [this] { txtDisp->clear(); });
}

void Keypad::cmdEnter_Click()
{
    try {
        // The flag is raised before hide(), because hiding is what lets runEntry go on and read
        // it.
        m_confirmed = true;
        hide();
    } catch (...) {
        ErrorReport(m_form + QStringLiteral("_cmdEnter_Click"));
    }
}

void Keypad::cmdExit_Click()
{
    try {
        // m_confirmed keeps the false that runEntry gave it, so leaving counts as not confirmed.
        hide();
    } catch (...) {
        ErrorReport(m_form + QStringLiteral("_cmdExit_Click"));
    }
}

void Keypad::closeEvent(QCloseEvent* event)
{
    m_confirmed = false;
    QDialog::closeEvent(event);
    // Unloading comes last, since the object may be gone once it returns.
    unloadSelf();
}

} // namespace zel
