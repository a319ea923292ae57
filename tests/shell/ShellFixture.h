/*
 * Prepares the global state that start-up, login and menu code reads, and puts the former values
 * back after each test. Construction copies the globals, SetUp points them at the test's own
 * database and folder, and TearDown closes what was opened before restoring them. A separate
 * timer-driven helper dismisses notices from inside whatever event loop is running, so blocking
 * code can go on without a user.
 */
#pragma once
// For the tests of the start-up, login and main window: a fresh headquarters database on the
// engine of the test parameter (WriterSite), a parameter file and a message catalogue in a
// folder of the test's own, per-user settings in a private folder, and a recorded program end.
// Timed notices are closed as soon as they show, and their texts are kept.
#include "support/PrivateSettings.h"
#include "support/WriterSite.h"

#include "dialogs/TimedNotice.h"
#include "foundation/basBase.h"
#include "foundation/basMsg.h"
#include "platform/Profile.h"
#include "platform/UserSettings.h"
#include "shell/bmMain.h"
#include "tools/lib/MsgCatalog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTimer>

namespace zel::test {

// Closes every timed notice that shows and records its text.
class NoticeCloser : public QObject
{
public:
    NoticeCloser()
    {
        // The timer needs a running event loop: a notice that blocks in its own loop is reached,
        // but nothing is closed while code runs without processing events.
        connect(&m_timer, &QTimer::timeout, this, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* n = qobject_cast<TimedNotice*>(w);
                // A notice may stay visible for several ticks after Escape, so m_seen keeps its
                // text from being recorded twice.
                if (n && n->isVisible() && !m_seen.contains(n)) {
                    m_seen.append(n);
                    // The text is read before Escape is sent, as closing may destroy the notice.
                    texts.append(n->txtMsg->toPlainText());
                    QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                    QApplication::sendEvent(n, &key);
                }
            }
            // Hidden or destroyed notices are forgotten, so one object shown again counts as a new
            // notice.
            m_seen.removeIf([](const QPointer<TimedNotice>& p) { return p.isNull() || !p->isVisible(); });
        });
        m_timer.start(20);
    }
    QStringList texts;

private:
    QTimer m_timer;
    QList<QPointer<TimedNotice>> m_seen;
};

class ShellSite : public WriterSite
{
protected:
    void SetUp() override
    {
        // Comes before the base set-up so that settings touched there already go to the private
        // folder.
        privateSettingsHome();
        WriterSite::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Must be set before the first ini() call, which writes to whatever file gIniFile names.
        gIniFile = dir.filePath(QStringLiteral("ZEL.INI"));
        ini(QStringLiteral("CustName"), QStringLiteral("測試餐飲"));
        gProgramName = QStringLiteral("ZEL");
        gAppTitle = QStringLiteral("ZEL");
        gConnStr = site->hqConnStr();
        gConnStrNoPwd = Connection::maskPasswords(gConnStr);
        gLoginWS = QStringLiteral("WS01");
        gMsgDir = dir.path();
        QString error;
        // The catalogue file has to exist in gMsgDir before InitMsgDB opens it.
        ASSERT_TRUE(tools::buildMsgCatalog(dir.filePath(QStringLiteral("QZMSG.MDB")), tools::defaultMsgScript(), &error))
            << error.toStdString();
        ASSERT_TRUE(InitMsgDB());
        gEndProgramHook = [this] { ++ends; };
    }
    // Googletest calls this even when SetUp skipped or failed, so each step must cope with a
    // half-prepared fixture.
    void TearDown() override
    {
        closeMsgDB();
        // The hook captures this fixture and would dangle once the test object is gone.
        gEndProgramHook = nullptr;
        releaseSingleInstance();
        gIniFile = kept.ini;
        gUserID = kept.user;
        gUserName = kept.userName;
        gGrpID = kept.grp;
        gUserPWD = kept.pwd;
        gConnStr = kept.conn;
        gConnStrNoPwd = kept.connNoPwd;
        gProgramName = kept.program;
        gAppTitle = kept.title;
        gLoginWS = kept.ws;
        gMsgDir = kept.msgDir;
        gCustName = kept.cust;
        gLogoFile = kept.logo;
        gZELMode = kept.zelMode;
        WriterSite::TearDown();
    }

    // Writes to the current gIniFile, so a derived fixture that repoints it redirects later calls
    // too.
    void ini(const QString& key, const QString& value)
    {
        profile::writeString(QStringLiteral("PARAM"), key, value, gIniFile);
    }
    void exec(const QString& sql) { cnn->Execute(sql); }
    // Both values are joined into the SQL text as they stand, so they must not contain a single
    // quote.
    void param(const QString& id, const QString& value)
    {
        exec(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamValue) VALUES ('") + id + QStringLiteral("', '") + value +
             QStringLiteral("')"));
    }
    QStringList boxTexts() const
    {
        QStringList t;
        for (const auto& b : services.rec.boxes)
            t << b.text;
        return t;
    }
    QString msg(const char* key) { return QZMSG(QString::fromLatin1(key)); }

    int ends = 0;

private:
    // The member initialisers copy the globals while the fixture is constructed, before SetUp
    // changes them. A global newly changed by SetUp needs a line here and one in TearDown.
    struct Kept
    {
        QString ini = gIniFile, user = gUserID, userName = gUserName, grp = gGrpID, pwd = gUserPWD, conn = gConnStr,
                connNoPwd = gConnStrNoPwd, program = gProgramName, title = gAppTitle, ws = gLoginWS, msgDir = gMsgDir,
                cust = gCustName, logo = gLogoFile;
        bool zelMode = gZELMode;
    } kept;
};

} // namespace zel::test
