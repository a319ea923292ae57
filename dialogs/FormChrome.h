#pragma once
// The frame that the function windows share: the header strip vsHead with the window's code,
// title and today's date (lblHead(0..2)), the status bar elaSBar with the mode label lblMode,
// the status panel elaMsg, the connection label lblStatus and the exit button cmdExit; the key
// preview that lets keys act as the window's buttons; the busy pointer of a handler; and the
// message boxes of the windows, which also leave their text in gMsg.
//
// A window derives from FormChrome, gives its captions to the constructor, puts its own
// controls into bodyLayout() (between the header and the status bar), connects cmdExit to its
// own exit handler, and calls LoadChrome() from its load handler:
//
//     fmX::fmX(QWidget* parent) : FormChrome({QStringLiteral("fmX"), QStringLiteral("標題")}, parent)
//     {
//         bodyLayout()->addWidget(tabPage, 1);
//         connect(cmdExit, &QPushButton::clicked, this, &fmX::cmdExit_Click);
//         setKeyButton(Qt::Key_F2, cmdEXEC);
//     }
//     void fmX::Form_Load() { LoadChrome(); elaMsg->setCaption(QStringLiteral("V.") + versionText()); ... }
#include "platform/SystemServices.h"

#include <QAbstractButton>
#include <QDialog>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <utility>

class QKeyEvent;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace zel {

class StatusPanel;

class FormChrome : public QDialog
{
    Q_OBJECT
public:
    // The texts of the frame's controls as the window designs them.
    struct Captions
    {
        Captions(QString code, QString title, QString exit = QStringLiteral("&Z結束"))
            : code(std::move(code)), title(std::move(title)), exit(std::move(exit))
        {
        }
        QString code;  // lblHead(0): the window's code or name
        QString title; // lblHead(1)
        QString exit;  // cmdExit
        QString status = QStringLiteral("連線狀態"); // lblStatus before the load
        QString mode;                               // lblMode before the load
    };

    explicit FormChrome(const Captions& captions, QWidget* parent = nullptr);
    ~FormChrome() override;

    // The window's own controls go here, between the header strip and the status bar.
    QVBoxLayout* bodyLayout() const { return m_body; }

    // What lblStatus shows at the load: the user ID (the main connection's data source as its
    // tooltip), or the data source as caption and tooltip.
    enum class StatusShows { UserID, DataSource };
    // The load steps of the frame, each ignoring its own failure: lblHead(0)'s tooltip
    // "檔案日期:" + the program file's date and time (when the file exists), lblHead(1)'s
    // tooltip "V" + major.minor.revision, lblHead(2) today through DBDateDisp, lblStatus as
    // `shows` says, lblMode emptied, key preview on.
    void LoadChrome(StatusShows shows = StatusShows::UserID);

    // The program's version as major, minor and revision ("0" for a missing part).
    static QStringList versionParts();
    // "major.minor.revision".
    static QString versionText();
    // The date and time of the program file (AppPath() + "/" + the program's name) as
    // "yyyy/MM/dd HH:mm:ss"; empty when there is no such file.
    static QString programFileDate();
    // The "Data Source" of the main connection (for a server connection, its server); empty
    // without one.
    static QString dataSource();

    // ---- key preview ----
    // While it is on, the window sees every key pressed in it before the focused control does,
    // and the key goes on to that control in any case (nothing is swallowed).
    bool KeyPreview() const { return m_keyFilter != nullptr; }
    void setKeyPreview(bool on);
    // The key (a Qt::Key, whatever the shift state) acts as a click on the button, only while
    // the button is enabled. A null button removes the key.
    void setKeyButton(int key, QAbstractButton* button);
    QAbstractButton* keyButton(int key) const { return m_keyButtons.value(key); }

    // ---- controls ----
    StatusPanel* vsHead = nullptr;
    QLabel* lblHead[3] = {nullptr, nullptr, nullptr};
    StatusPanel* elaSBar = nullptr;
    QLabel* lblMode = nullptr;
    StatusPanel* elaMsg = nullptr;
    QLabel* lblStatus = nullptr;
    QPushButton* cmdExit = nullptr;

protected:
    // A key seen by the key preview (before the focused control gets it). The default clicks
    // the key's button when it is enabled; a window overrides it to add or narrow keys and
    // calls this for the rest.
    virtual void Form_KeyDown(QKeyEvent* event);

private:
    class KeyPreviewFilter;
    // A key press delivered to one of the window's controls; true when the control is gone.
    bool previewKey(QObject* receiver, QKeyEvent* event);

    QVBoxLayout* m_body = nullptr;
    KeyPreviewFilter* m_keyFilter = nullptr;
    QMap<int, QPointer<QAbstractButton>> m_keyButtons;
};

// The hourglass pointer while a handler works: on when made, back to what it was when the
// handler leaves by any path (a return, an error). Made without a window it is the program's
// pointer, over every window; made with one, it is that window's own pointer, so that a box or a
// window that the handler opens over it keeps the arrow.
class BusyPointer
{
public:
    BusyPointer();
    explicit BusyPointer(QWidget* window);
    ~BusyPointer();
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

private:
    bool m_was = false;
    QPointer<QWidget> m_window;
    bool m_forWindow = false;
    bool m_windowHadCursor = false;
    Qt::CursorShape m_windowShape = Qt::ArrowCursor;
};

// The message and question boxes of the windows: the text goes into gMsg first, the box carries
// the program's title (gAppTitle). buttons and the result are the platform's (vbYesNo plus
// vbDefaultButton2 presets No, and so on).
int MsgBox(const QString& text, int buttons = vbOKOnly, MsgIcon icon = MsgIcon::None);

} // namespace zel
