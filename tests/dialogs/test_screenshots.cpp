// Every shared dialog drawn to a PNG file while it is shown, for looking at its layout: into the
// folder named by ZEL_SCREENSHOT_DIR (run under xvfb-run with a Chinese font installed), or into
// a temporary folder when none is named.
#include "dialogs/frmCombo.h"
#include "dialogs/frmFgDate.h"
#include "dialogs/frmInput.h"
#include "dialogs/frmLog.h"
#include "dialogs/frmMsg.h"
#include "dialogs/frmNumKey.h"
#include "dialogs/frmProgCode.h"
#include "dialogs/frmSure.h"
#include "dialogs/frmTopMsg.h"
#include "foundation/Globals.h"
#include "platform/AdoConnection.h"
#include "platform/FlexGrid.h"
#include "platform/SystemServices.h"
#include "support/ModalHelper.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace zel;

namespace {

// Draws the shared dialogs one after another and writes a picture of each. For a modal dialog the
// test first arms grabWhenShown and then makes the call that shows the dialog, because that call
// returns only after the armed callback has saved the picture and closed the window. save does the
// drawing for both paths and raises m_saved, which the test compares with the expected number at
// the end. SetUp and TearDown lend the test its own gCustName and give back gCnn, which the test
// body replaces.
class Screenshots : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An unset variable and an empty one both read as an empty string, so either leads to the
        // temporary folder, which is deleted with the fixture.
        m_folder = qEnvironmentVariable("ZEL_SCREENSHOT_DIR");
        if (m_folder.isEmpty())
            m_folder = m_temp.path();
        m_savedCnn = gCnn;
        m_savedCust = gCustName;
        gCustName = QStringLiteral("示範餐飲集團");
    }
    void TearDown() override
    {
        gCnn = m_savedCnn;
        gCustName = m_savedCust;
    }
    // Grabs the window once it is shown, then runs `leave` to close it.
    void grabWhenShown(const QString& name, std::function<void(QWidget*)> leave)
    {
        // Name and leave are captured by value because the callback runs after grabWhenShown has
        // returned.
        test::whenModalShown([this, name, leave](QWidget* w) {
            // Lets the event loop run for 50 ms so that layout and painting are done before the
            // grab.
            QTest::qWait(50);
            save(w, name);
            leave(w);
        });
    }
    void save(QWidget* w, const QString& name)
    {
        const QPixmap pm = w->grab();
        // EXPECT rather than ASSERT: a picture that fails is reported under its name and the
        // remaining dialogs are still drawn.
        EXPECT_FALSE(pm.isNull()) << name.toStdString();
        EXPECT_TRUE(pm.save(m_folder + QLatin1Char('/') + name + QStringLiteral(".png")))
            << name.toStdString();
        // Counts windows that were shown, even if writing the file failed; that failure is
        // reported above.
        ++m_saved;
    }

    QTemporaryDir m_temp;
    QString m_folder;
    ConnectionPtr m_savedCnn;
    QString m_savedCust;
    int m_saved = 0;
    ScopedRecordingServices services;
};

} // namespace

TEST_F(Screenshots, EveryDialog)
{
    QTemporaryDir dir;
    gCnn = std::make_shared<Connection>();
    gCnn->setConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + dir.path() +
                              QStringLiteral("/s.mdb"));
    // Set before Open, as the new temporary folder holds no s.mdb yet.
    gCnn->setCreateJetFile(true);
    gCnn->Open();
    gCnn->Execute(QStringLiteral("CREATE TABLE QZ_USER (UserID varchar(10), UserName varchar(20))"));
    const char* const names[] = {"王小明", "陳美玲", "林志豪", "張雅婷", "李建國", "黃淑芬",
                                 "吳俊傑", "劉怡君", "蔡宗翰", "楊佩珊", "許家豪", "鄭雅文"};
    // The number is padded to three digits: i = 0 gives U001 and i = 11 gives U012.
    for (int i = 0; i < 12; ++i)
        gCnn->Execute(QStringLiteral("INSERT INTO QZ_USER VALUES ('U%1', '%2')")
                          .arg(i + 1, 3, 10, QLatin1Char('0'))
                          .arg(QString::fromUtf8(names[i])));

    const auto clickNamed = [](const char* button) {
        // Captures just the pointer, which is enough because the names passed in are string
        // literals. The name must be the object name of a push button in the dialog.
        return [button](QWidget* w) { w->findChild<QPushButton*>(QString::fromLatin1(button))->click(); };
    };

    grabWhenShown(QStringLiteral("frmSure_question"), clickNamed("cmdOK"));
    frmSure::instance().SHOWMSG(
        QStringLiteral("確定要刪除分店「台北總店」的全部營業資料嗎?\r\n刪除後無法復原。"));
    // Padded IDs sort as text in number order, so this selects U001 to U003.
    RecordsetPtr rs =
        gCnn->OpenRecordset(QStringLiteral("SELECT UserID, UserName FROM QZ_USER WHERE UserID < 'U004'"));
    grabWhenShown(QStringLiteral("frmSure_list"), clickNamed("cmdOK"));
    frmSure::instance().SHOWMSG(QStringLiteral("以下使用者將被刪除:"), QStringLiteral("刪除確認"),
                                QStringLiteral("Y"), rs.get());
    frmSure::instance().ClearMsgFrom();
    grabWhenShown(QStringLiteral("frmSure_notice_short"), clickNamed("cmdOK"));
    frmSure::instance().SHOWMSG(QStringLiteral("資料已傳送完成。"), QStringLiteral("訊息視窗"),
                                QStringLiteral("N"), nullptr, QStringLiteral("確定"), QStringLiteral("取消"),
                                true);

    grabWhenShown(QStringLiteral("frmMsg"), [](QWidget* w) { w->close(); });
    frmMsg::instance().SHOWMSG(QStringLiteral("分店資料轉入完成,共 1,234 筆。"), 15);
    grabWhenShown(QStringLiteral("frmTopMsg"), [](QWidget* w) { w->close(); });
    frmTopMsg::instance().SHOWMSG(QStringLiteral("S001 台北總店:日結資料已上傳"), 7);

    grabWhenShown(QStringLiteral("frmFgDate"), clickNamed("cmdExit"));
    frmFgDate::instance().PickDate(QDate(2004, 5, 8));

    grabWhenShown(QStringLiteral("frmNumKey"), clickNamed("cmdExit"));
    // Takes the result of three dialogs in turn; its content is not checked.
    QString text;
    frmNumKey::instance().EnterPWD(text, QStringLiteral("1234"));
    grabWhenShown(QStringLiteral("frmInput"), clickNamed("cmdExit"));
    frmInput::instance().ShowInput(text, QStringLiteral("請輸入資料庫代號"), QStringLiteral("ZEL-S001"));

    grabWhenShown(QStringLiteral("frmCombo"), clickNamed("cmdCancel"));
    frmCombo::instance().PickItem(QStringLiteral("SELECT UserID, UserName FROM QZ_USER ORDER BY UserID"),
                                  text);
    QLineEdit code;
    // The callback receives a plain QWidget, so the cast is needed to reach reject().
    grabWhenShown(QStringLiteral("frmProgCode"), [](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    frmProgCode::instance().ShowPick(QStringLiteral("SELECT UserID, UserName FROM QZ_USER ORDER BY UserID"),
                                     &code, nullptr, QStringLiteral("使用者"), QStringLiteral("姓名"));

    frmLog& log = frmLog::instance();
    log.AddFGLog(QStringLiteral("UDP"), QStringLiteral("S001 台北總店 上線"));
    log.AddFGLog(QStringLiteral("UDP"), QStringLiteral("S002 新竹分店 日結完成"));
    log.AddFGLog(QStringLiteral("系統"), QStringLiteral("備份完成"));
    // show() returns at once, so no callback is armed: the test waits and saves by itself.
    log.show();
    QTest::qWait(50);
    save(&log, QStringLiteral("frmLog"));
    log.hide();

    // Three pictures of frmSure, seven of the other modal dialogs and one of frmLog. A smaller
    // number means a dialog never came up.
    EXPECT_EQ(m_saved, 11);
}
