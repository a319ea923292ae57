#pragma once
// The timed notice shared by frmMsg and frmTopMsg: a text shown for some seconds with a beep on
// each second but the last; a key or a click closes it early. Closing unloads the window.
//
// A notice asked for while one is already open (from an event handled during its modal wait,
// such as an arriving datagram) never opens a second, nested modal window: the open notice
// takes the newest text and duration, starts its count again, and the call returns at once.
// ShowNoWait shows the notice the same way without waiting, for callers that must go on with
// their events in order; closed() tells when it has closed.
#include <QDialog>
#include <QVariant>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QTimer;

namespace zel {

class TimedNotice : public QDialog
{
    Q_OBJECT
public:
    // The duration of a notice: pvSeconds as a 16-bit whole number (halves to the even
    // neighbour), 3 when missing. Throws zel::Error when it is not a number or out of range.
    static short noticeSeconds(const QVariant& pvSeconds);

    // Controls.
    QFrame* Frame1;
    QPlainTextEdit* txtMsg;
    QLabel* imgLogo;
    QLabel* lblCustName;
    QLabel* lblMsg;
    QTimer* Timer1;

    // True while the notice is shown.
    bool isOpen() const { return isVisible(); }
    short seconds() const { return m_seconds; }
    short ticks() const { return m_count; }

signals:
    void closed();

protected:
    struct Layout
    {
        int clientWidth, clientHeight;
        int frameLeft, frameTop, frameWidth, frameHeight;
        int textLeft, textTop, textWidth, textHeight;
        int lblMsgLeft;
    };
    TimedNotice(const Layout& layout, const QString& procPrefix);

    // Shows the notice modally and returns when it has closed; while one is open, replaces it.
    void showNotice(const QVariant& pvMsg, const QVariant& pvSeconds, bool hideFirst);
    void showNoticeNoWait(const QVariant& pvMsg, const QVariant& pvSeconds);
    // Sets text, duration and count and starts the timer. Throws on a bad duration.
    void startNotice(const QVariant& pvMsg, const QVariant& pvSeconds);
    // The one-second tick; frmMsg also enables the window and focuses it while it waits.
    void tick(bool reEnable);
    // Hides and unloads the window (each form unloads its own shared instance).
    void closeNotice();
    virtual void unloadSelf() = 0;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    QString m_proc;
    short m_seconds = 3;
    short m_count = 0;
    bool m_inModal = false;
    bool m_closing = false;
};

} // namespace zel
