/*
 * Shows a message window that closes itself after a number of timer ticks, or sooner on a mouse
 * press or a key that types a character. showNotice blocks in a modal loop until the window goes,
 * while showNoticeNoWait shows it and returns. Both go through startNotice, which sets text and
 * limit and restarts the count, so a notice already open can take a new message. tick advances the
 * count, and the timer, key, mouse and window-close paths all end in closeNotice.
 */
#include "dialogs/TimedNotice.h"

#include "dialogs/FormGeometry.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "platform/Error.h"
#include "platform/SystemServices.h"

#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <cmath>

namespace zel {

namespace {

// Colour values are in the order blue, green, red from the high byte down: 0x00C00000 is blue 192
// with no green or red.
constexpr unsigned kBlue = 0x00C00000;
constexpr unsigned kLightYellow = 0x00C0FFFF;
constexpr unsigned kDarkRed = 0x000000C0;
constexpr unsigned kLightCyan = 0x00FFFF80;

// The small picture kept with the form: a yellow disc with a blue ring.
QPixmap logoPixmap(const QSize& size)
{
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(form::vbColor(kLightCyan), 3));
    p.setBrush(form::vbColor(kLightYellow));
    // The inset of 2 leaves room for half of the 3-wide pen, so the ring is not cut off at the
    // edge.
    p.drawEllipse(QRectF(2, 2, size.width() - 4, size.height() - 4));
    p.setPen(form::vbColor(kDarkRed));
    p.setFont(form::makeFont(QStringLiteral("Arial"), 12, true));
    p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("!"));
    return pm;
}

} // namespace

short TimedNotice::noticeSeconds(const QVariant& pvSeconds)
{
    if (!pvSeconds.isValid() || pvSeconds.isNull())
        return 3;
    bool ok = false;
    const double value = pvSeconds.typeId() == QMetaType::QString
                             ? pvSeconds.toString().trimmed().toDouble(&ok)
                             : pvSeconds.toDouble(&ok);
    // A string such as "inf" or "nan" converts with ok set, hence the separate test for a finite
    // value.
    if (!ok || !std::isfinite(value))
        throw Error(QStringLiteral("型態不符合"), 13);
    const double whole = std::nearbyint(value); // halves to the even neighbour
    // The range is tested after rounding: 32767.4 still fits, 32767.5 becomes 32768 and overflows.
    if (whole < -32768 || whole > 32767)
        throw Error(QStringLiteral("溢位"), 6);
    return short(whole);
}

TimedNotice::TimedNotice(const Layout& l, const QString& procPrefix) : m_proc(procPrefix)
{
    using namespace form;
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(px(l.clientWidth), px(l.clientHeight));
    setModal(true);
    setBackColor(this, vbColor(kBlue));

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameStyle(QFrame::Box | QFrame::Plain);
    setBackColor(Frame1, vbColor(kBlue));
    setForeColor(Frame1, vbColor(kLightCyan));
    place(Frame1, l.frameLeft, l.frameTop, l.frameWidth, l.frameHeight);

    txtMsg = new QPlainTextEdit(Frame1);
    txtMsg->setObjectName(QStringLiteral("txtMsg"));
    txtMsg->setReadOnly(true);
    txtMsg->setFont(makeFont(QStringLiteral("Times New Roman"), 15.75, true));
    setBackColor(txtMsg, vbColor(kLightYellow));
    setForeColor(txtMsg, vbColor(kDarkRed));
    // Layout positions are relative to the window, but the children sit in Frame1, so the frame's
    // offset is subtracted.
    place(txtMsg, l.textLeft - l.frameLeft, l.textTop - l.frameTop, l.textWidth, l.textHeight);

    imgLogo = new QLabel(Frame1);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    place(imgLogo, 180 - l.frameLeft, 750 - l.frameTop, 615, 585);
    imgLogo->setScaledContents(true);
    imgLogo->setPixmap(logoPixmap(imgLogo->size()));

    lblCustName = new QLabel(Frame1);
    lblCustName->setObjectName(QStringLiteral("lblCustName"));
    lblCustName->setFont(makeFont(QStringLiteral("Arial"), 14.25));
    setForeColor(lblCustName, vbColor(kLightCyan));
    place(lblCustName, 150 - l.frameLeft, 210 - l.frameTop, 2625, 375);

    lblMsg = new QLabel(Frame1);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setFont(makeFont(QStringLiteral("Times New Roman"), 18, true));
    lblMsg->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setForeColor(lblMsg, vbColor(kLightCyan));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);

    // Key preview: the window sees every key first, and a click on the frame or the text
    // closes the notice.
    for (QWidget* w : {static_cast<QWidget*>(Frame1), static_cast<QWidget*>(txtMsg), txtMsg->viewport()})
        w->installEventFilter(this);

    // Load: customer name, program description, empty text.
    lblCustName->setText(gCustName);
    lblMsg->setText(programFileDescription());
    // The label takes its size from the text, so it has to be sized after setText.
    lblMsg->adjustSize();
    lblMsg->move(px(l.lblMsgLeft - l.frameLeft), px(210 - l.frameTop));
    txtMsg->clear();
}

void TimedNotice::startNotice(const QVariant& pvMsg, const QVariant& pvSeconds)
{
    // Converted first because it can throw: a bad value then leaves the running count and the
    // shown text untouched.
    const short seconds = noticeSeconds(pvSeconds);
    m_seconds = seconds;
    m_count = 0;
    Timer1->setInterval(1000);
    txtMsg->setPlainText(valueText(pvMsg));
    Timer1->start(); // (re)starts the count from now
}

void TimedNotice::showNotice(const QVariant& pvMsg, const QVariant& pvSeconds, bool hideFirst)
{
    const QString proc = m_proc + QStringLiteral("_ShowMsg");
    // A second exec() must not be nested in the running one, so even with hideFirst a notice
    // inside its modal loop is only refreshed.
    if (m_inModal || (isVisible() && isModal() && !hideFirst)) {
        // Already open: the open notice takes the new text and counts again.
        try {
            startNotice(pvMsg, pvSeconds);
        } catch (...) {
            ErrorReport(proc);
        }
        return;
    }
    // Closing runs unloadSelf, so the object may be gone when exec() returns; the guarded pointer
    // is tested before the member is written.
    QPointer<TimedNotice> self(this);
    try {
        // A change of modality takes effect only on a hidden window.
        if (hideFirst && isVisible())
            runStep(OnError::Ignore, proc, [this] { hide(); });
        startNotice(pvMsg, pvSeconds);
        if (hideFirst)
            setEnabled(true);
        setWindowModality(Qt::ApplicationModal);
        // Set before exec(), so that calls arriving from within its event loop take the refresh
        // branch above.
        m_inModal = true;
        exec();
    } catch (...) {
        ErrorReport(proc);
    }
    if (self)
        m_inModal = false;
}

void TimedNotice::showNoticeNoWait(const QVariant& pvMsg, const QVariant& pvSeconds)
{
    try {
        startNotice(pvMsg, pvSeconds);
        // A visible notice keeps its modality and gets only the new text and count.
        if (!isVisible()) {
            setWindowModality(Qt::ApplicationModal);
            show();
        }
    } catch (...) {
        ErrorReport(m_proc + QStringLiteral("_ShowMsg"));
    }
}

// With a limit of 3, ticks one and two beep and the third closes the window.
void TimedNotice::tick(bool reEnable)
{
    ++m_count;
    if (m_count < m_seconds) {
        sys().beep();
        if (reEnable) {
            runStep(OnError::Ignore, QString(), [this] {
                setEnabled(true);
                setFocus();
            });
        }
        return;
    }
    closeNotice();
}

// Hiding the dialog also ends the loop of a running exec(). The signal goes out before unloadSelf,
// while the object still exists.
void TimedNotice::closeNotice()
{
    // Hiding, slots of closed and unloading can lead back here, so later entries return at once.
    if (m_closing)
        return;
    m_closing = true;
    Timer1->stop();
    hide();
    emit closed();
    unloadSelf();
}

bool TimedNotice::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        closeNotice();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        keyPressEvent(static_cast<QKeyEvent*>(event));
        // Keys without text, such as the arrows, are left unaccepted and go on to the watched
        // widget.
        if (event->isAccepted())
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Any key that types a character (Enter and Esc too) closes the notice.
void TimedNotice::keyPressEvent(QKeyEvent* event)
{
    if (!event->text().isEmpty()) {
        event->accept();
        closeNotice();
        return;
    }
    // Key events start out accepted, so this must be cleared for eventFilter to let the key
    // through.
    event->ignore();
}

void TimedNotice::closeEvent(QCloseEvent* event)
{
    event->accept();
    closeNotice();
}

} // namespace zel
