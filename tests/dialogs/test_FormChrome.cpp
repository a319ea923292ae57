// The frame of the function windows: header strip and status bar at the load, keys acting as the
// window's buttons, the busy pointer of a handler and the boxes that leave their text in gMsg.
#include "dialogs/FormChrome.h"
#include "foundation/Globals.h"
#include "foundation/basBase.h"
#include "platform/StatusPanel.h"
#include "platform/SystemServices.h"
#include "platform/WinPath.h"
#include "support/ModalHelper.h"
#include "support/SavedGlobals.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace zel;

namespace {

// A window on the frame with one box and two buttons that F2 and F4 stand for.
class TestWindow : public FormChrome
{
public:
    TestWindow() : FormChrome({QStringLiteral("fmTest"), QStringLiteral("測試視窗")})
    {
        txtBox = new QLineEdit(this);
        txtBox->setObjectName(QStringLiteral("txtBox"));
        cmdOK = new QPushButton(QStringLiteral("&Y確認"), this);
        cmdCancel = new QPushButton(QStringLiteral("&X取消"), this);
        bodyLayout()->addWidget(txtBox);
        bodyLayout()->addWidget(cmdOK);
        bodyLayout()->addWidget(cmdCancel);
        connect(cmdOK, &QPushButton::clicked, this, [this] { ++okClicks; });
        connect(cmdCancel, &QPushButton::clicked, this, [this] { ++cancelClicks; });
        setKeyButton(Qt::Key_F2, cmdOK);
        setKeyButton(Qt::Key_F4, cmdCancel);
        txtBox->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == txtBox && event->type() == QEvent::KeyPress)
            ++keysAtBox;
        return FormChrome::eventFilter(watched, event);
    }

    QLineEdit* txtBox;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    int okClicks = 0, cancelClicks = 0, keysAtBox = 0;
};

class FrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        savedVersion = QCoreApplication::applicationVersion();
        gDateFmt = QStringLiteral("YYYY/MM/DD");
        gDateSep = QStringLiteral("/");
    }
    void TearDown() override
    {
        QCoreApplication::setApplicationVersion(savedVersion);
        saved.restore();
    }
    static ConnectionPtr unopened(const QString& connectionString)
    {
        auto c = std::make_shared<Connection>();
        c->setConnectionString(connectionString);
        return c;
    }
    void showWithFocusInBox(TestWindow& w)
    {
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        w.txtBox->setFocus();
    }

    QTemporaryDir dir;
    ScopedRecordingServices services;
    test::SavedGlobals saved;
    QString savedVersion;
};

} // namespace

TEST_F(FrameTest, LoadFillsTheHeaderAndTheStatusBar)
{
    TestWindow w;
    for (const char* name : {"vsHead", "lblHead(0)", "lblHead(1)", "lblHead(2)", "elaSBar", "lblMode", "elaMsg",
                             "lblStatus", "cmdExit"})
        EXPECT_NE(w.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_TRUE(w.vsHead->isAncestorOf(w.lblHead[2]));
    EXPECT_TRUE(w.elaSBar->isAncestorOf(w.elaMsg));
    EXPECT_TRUE(w.elaSBar->isAncestorOf(w.cmdExit));
    EXPECT_EQ(w.lblHead[0]->text(), QStringLiteral("fmTest"));
    EXPECT_EQ(w.lblHead[1]->text(), QStringLiteral("測試視窗"));
    EXPECT_EQ(w.lblStatus->text(), QStringLiteral("連線狀態"));
    EXPECT_EQ(w.cmdExit->text(), QStringLiteral("&Z結束"));
    EXPECT_FALSE(w.KeyPreview());

    // The program file in the program folder gives the date tooltip.
    gAppPath = dir.path();
    QFile exe(dir.filePath(programName()));
    ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
    ASSERT_TRUE(exe.setFileTime(QDateTime(QDate(2024, 3, 5), QTime(14, 30, 7)), QFileDevice::FileModificationTime));
    exe.close();
    QCoreApplication::setApplicationVersion(QStringLiteral("9.5"));
    gUserID = QStringLiteral("ADMIN");
    gCnn = unopened(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=D:\\ZEL\\DAT\\ZEL.MDB;"));
    w.lblMode->setText(QStringLiteral("作業模式"));
    w.LoadChrome();
    EXPECT_EQ(w.lblHead[0]->toolTip(), QStringLiteral("檔案日期:2024/03/05 14:30:07"));
    EXPECT_EQ(w.lblHead[1]->toolTip(), QStringLiteral("V9.5.0"));
    EXPECT_EQ(w.lblHead[2]->text(), DBDateDisp(QDate::currentDate()));
    EXPECT_EQ(w.lblStatus->text(), QStringLiteral("ADMIN"));
    EXPECT_EQ(w.lblStatus->toolTip(), QStringLiteral("D:\\ZEL\\DAT\\ZEL.MDB"));
    EXPECT_TRUE(w.lblMode->text().isEmpty());
    EXPECT_TRUE(w.KeyPreview());

    // Without a program file no date tooltip; a server connection shows its server.
    TestWindow other;
    QFile::remove(dir.filePath(programName()));
    gCnn = unopened(QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=hq-db;PORT=5432;DATABASE=ZEL;UID=QZSA;PWD=x"));
    other.LoadChrome(FormChrome::StatusShows::DataSource);
    EXPECT_TRUE(other.lblHead[0]->toolTip().isEmpty());
    EXPECT_EQ(other.lblStatus->text(), QStringLiteral("hq-db"));
    EXPECT_EQ(other.lblStatus->toolTip(), QStringLiteral("hq-db"));
}

TEST_F(FrameTest, KeysActAsEnabledButtonsAndStillReachTheFocusedControl)
{
    TestWindow w;
    w.LoadChrome();
    showWithFocusInBox(w);

    // F2 is no key of the box: it climbs from the box to the window, and clicks once.
    QTest::keyClick(w.txtBox, Qt::Key_F2);
    EXPECT_EQ(w.okClicks, 1);
    EXPECT_EQ(w.keysAtBox, 1);
    // With Shift too; a key sent to the window itself.
    QTest::keyClick(w.txtBox, Qt::Key_F4, Qt::ShiftModifier);
    QTest::keyClick(&w, Qt::Key_F4);
    EXPECT_EQ(w.cancelClicks, 2);

    // A disabled button does nothing; the box still gets the key, typed text included.
    w.cmdOK->setEnabled(false);
    QTest::keyClick(w.txtBox, Qt::Key_F2);
    QTest::keyClick(w.txtBox, Qt::Key_A);
    EXPECT_EQ(w.okClicks, 1);
    EXPECT_EQ(w.txtBox->text(), QStringLiteral("a"));

    // Home acts only while its button is given; it still moves the caret.
    w.setKeyButton(Qt::Key_Home, w.cmdCancel);
    QTest::keyClick(w.txtBox, Qt::Key_Home);
    EXPECT_EQ(w.cancelClicks, 3);
    EXPECT_EQ(w.txtBox->cursorPosition(), 0);

    // Key preview off: the keys are the controls' alone.
    w.setKeyPreview(false);
    QTest::keyClick(w.txtBox, Qt::Key_F4);
    EXPECT_EQ(w.cancelClicks, 3);
}

TEST_F(FrameTest, KeysOfAnotherWindowAndAWindowClosedByItsKey)
{
    auto* w = new TestWindow;
    w->LoadChrome();
    showWithFocusInBox(*w);

    // A box opened over the window takes its keys for itself.
    {
        QDialog box;
        auto* boxEdit = new QLineEdit(&box);
        box.show();
        QTest::keyClick(boxEdit, Qt::Key_F2);
        EXPECT_EQ(w->okClicks, 0);
    }

    // A key whose button's handler deletes the window: the key goes nowhere, nothing breaks.
    QPointer<TestWindow> guard(w);
    QObject::connect(w->cmdCancel, &QPushButton::clicked, w, [w] { delete w; }, Qt::DirectConnection);
    QTest::keyPress(w->txtBox, Qt::Key_F4); // no release: the box is gone with its window
    EXPECT_TRUE(guard.isNull());
}

TEST_F(FrameTest, BusyPointerComesBackOnEveryPath)
{
    RecordingSystemServices& rec = services.rec;
    try {
        BusyPointer busy;
        EXPECT_TRUE(rec.busy);
        throw Error(QStringLiteral("failed"));
    } catch (const Error&) {
    }
    EXPECT_FALSE(rec.busy);
    {
        BusyPointer outer;
        {
            BusyPointer inner;
        }
        EXPECT_TRUE(rec.busy) << "an inner handler leaves the outer one's hourglass";
    }
    EXPECT_FALSE(rec.busy);
}

TEST_F(FrameTest, BoxesLeaveTheirTextInGMsgAndAnswerWithThePresetButton)
{
    RecordingSystemServices& rec = services.rec;
    gAppTitle = QStringLiteral("ZEL");
    EXPECT_EQ(MsgBox(QStringLiteral("是否要選擇列印欄位?"), vbYesNo + vbDefaultButton2, MsgIcon::Question), vbNo);
    EXPECT_EQ(gMsg, QStringLiteral("是否要選擇列印欄位?"));
    ASSERT_EQ(rec.boxes.size(), 1);
    EXPECT_EQ(rec.boxes[0].title, QStringLiteral("ZEL"));
    EXPECT_EQ(MsgBox(QStringLiteral("刪除?"), vbYesNo, MsgIcon::Question), vbYes);
    rec.boxAnswers = {vbCancel};
    EXPECT_EQ(MsgBox(QStringLiteral("x"), vbYesNoCancel), vbCancel);

    // The real box presets the same button: Enter answers No.
    setSystemServices(nullptr);
    test::whenModalShown([](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); });
    const int answer = MsgBox(QStringLiteral("是否要選擇列印欄位?"), vbYesNo + vbDefaultButton2, MsgIcon::Question);
    setSystemServices(&rec);
    EXPECT_EQ(answer, vbNo);
}
