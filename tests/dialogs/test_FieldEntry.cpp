// The entry keys and checks of the record windows' boxes, and the validation gate that runs a
// box's check when the focus is about to leave it: on a small window with a date box, a user box,
// a box of several lines and buttons that do and do not cause validation.
#include "dialogs/FieldEntry.h"
#include "dialogs/FormChrome.h"
#include "foundation/Globals.h"
#include "foundation/basMsg.h"
#include "platform/StatusPanel.h"
#include "platform/SystemServices.h"
#include "platform/ValidationGate.h"
#include "support/SavedGlobals.h"
#include "support/TestCatalog.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace zel;

namespace {

class EntryWindow : public FormChrome
{
public:
    EntryWindow() : FormChrome({QStringLiteral("fmTest"), QStringLiteral("輸入測試")})
    {
        txtFirst = box("txtFirst");
        txtDate = box("txtDate");
        txtUserID = box("txtUserID");
        txtRemark = new QPlainTextEdit(this);
        txtRemark->setObjectName(QStringLiteral("txtRemark"));
        bodyLayout()->addWidget(txtRemark);
        for (const char* name : {"cmdOK", "cmdCancel", "cmdQuery", "cmdAddnew"}) {
            auto* b = new QPushButton(QString::fromLatin1(name), this);
            b->setObjectName(QString::fromLatin1(name));
            b->setAutoDefault(false);
            bodyLayout()->addWidget(b);
            connect(b, &QPushButton::clicked, this, [this, name] { clicked << QString::fromLatin1(name); });
            buttons << b;
        }
        connect(cmdExit, &QPushButton::clicked, this, [this] { clicked << QStringLiteral("cmdExit"); });
        connect(elaMsg, &StatusPanel::Click, this, [this] { clicked << QStringLiteral("elaMsg"); });
        // As the record windows have it: these move on without the check.
        for (QWidget* w : std::initializer_list<QWidget*>{buttons[1], buttons[2], buttons[3], cmdExit, elaSBar})
            setCausesValidation(w, false);
        SetFieldEntry(txtFirst, FieldCheck::None, elaMsg);
        SetFieldEntry(txtDate, FieldCheck::Date, elaMsg);
        SetFieldEntry(txtUserID, FieldCheck::UserID, elaMsg);
        SetFieldEntry(txtRemark, FieldCheck::None, elaMsg);
    }
    QLineEdit* box(const char* name)
    {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        bodyLayout()->addWidget(e);
        return e;
    }
    QPushButton* button(const QString& name) const { return findChild<QPushButton*>(name); }

    QLineEdit* txtFirst;
    QLineEdit* txtDate;
    QLineEdit* txtUserID;
    QPlainTextEdit* txtRemark;
    QList<QPushButton*> buttons;
    QStringList clicked;
};

class FieldEntryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        gErrFile = dir.filePath(QStringLiteral("err.log"));
        gLogFile = dir.filePath(QStringLiteral("run.log"));
        ASSERT_TRUE(test::openTestCatalog(dir.path()));
        gDateSep = QStringLiteral("/");
        w = std::make_unique<EntryWindow>();
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    }
    void TearDown() override
    {
        w.reset();
        test::closeTestCatalog();
        saved.restore();
    }
    // Gives the box the focus, with that text in it.
    void enter(QWidget* box, const QString& text)
    {
        SetBoxText(box, text);
        box->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), box);
    }
    // A click as the window system delivers it: to the window, at the control's middle.
    void click(QWidget* control)
    {
        QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, control->mapTo(w.get(), control->rect().center()));
    }
    // Lets the queued keystrokes act.
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    QTemporaryDir dir;
    ScopedRecordingServices services;
    test::SavedGlobals saved;
    std::unique_ptr<EntryWindow> w;
};

} // namespace

// Each case leaves the date box by Enter, which queues a Tab keystroke; the check runs as the
// Tab acts. A refusal shows ErrorDate with two beeps and keeps the focus; the box keeps the text
// with the separators added in every case.
TEST_F(FieldEntryTest, DateBoxTakesOnlyADateOfTheDisplayFormat)
{
    struct Case
    {
        const char* format;
        const char* typed;
        bool accepted;
        const char* left;
    };
    const Case cases[] = {
        {"YYYY/MM/DD", "20000229", true, "2000/02/29"},
        {"YYYY/MM/DD", "19990229", false, "1999/02/29"},
        {"YYYY/MM/DD", "000102", false, "00/01/02"},       // a two-digit year is 8 characters, not 10
        {"YYYY/MM/DD", "2000-01-02", false, ""},          // no separator, 10 characters: emptied
        {"YYYY/MM/DD", "2000/01/02 10:11:12", false, "2000/01/02 10:11:12"}, // a time of day
        {"YYYY/MM/DD", "2000/01/02", true, "2000/01/02"},
        {"YYYY/MM/DD", "   ", true, "   "},                // an empty box passes untouched
        {"CC/MM/DD", "970102", true, "97/01/02"},
        {"CC/MM/DD", "1130229", true, "113/02/29"},         // the foundation takes three-digit era years
        {"CC/MM/DD", "1120229", false, "112/02/29"},
        {"YY/MM/DD", "240131", true, "24/01/31"},
        {"YY/MM/DD", "20240131", false, "2024/01/31"},      // "20" before a four-digit year is no date
    };
    const QString errorDate = QZMSG(QStringLiteral("ErrorDate"));
    ASSERT_NE(errorDate, QStringLiteral("ErrorDate")); // the catalogue's text
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.typed);
        gDateFmt = QString::fromLatin1(c.format);
        gMsg = QString();
        w->elaMsg->setCaption(QString());
        const int beeps = services.rec.beeps;
        enter(w->txtDate, QString::fromLatin1(c.typed));
        QTest::keyClick(w->txtDate, Qt::Key_Return);
        settle();
        EXPECT_EQ(w->txtDate->text(), QString::fromLatin1(c.left));
        if (c.accepted) {
            EXPECT_EQ(QApplication::focusWidget(), w->txtUserID);
            EXPECT_EQ(services.rec.beeps, beeps);
            EXPECT_TRUE(w->elaMsg->Caption().isEmpty());
        } else {
            EXPECT_EQ(QApplication::focusWidget(), w->txtDate);
            EXPECT_EQ(services.rec.beeps, beeps + 2);
            EXPECT_EQ(gMsg, errorDate);
            EXPECT_EQ(w->elaMsg->Caption(), errorDate);
        }
    }
    // The emptied box of the foreign separator passes at the next attempt.
    gDateFmt = QStringLiteral("YYYY/MM/DD");
    enter(w->txtDate, QStringLiteral("2000-01-02"));
    QTest::keyClick(w->txtDate, Qt::Key_Return);
    settle();
    ASSERT_EQ(QApplication::focusWidget(), w->txtDate);
    QTest::keyClick(w->txtDate, Qt::Key_Return);
    settle();
    EXPECT_EQ(QApplication::focusWidget(), w->txtUserID);
}

TEST_F(FieldEntryTest, UserBoxWantsThreeCharactersOrNone)
{
    for (auto [typed, accepted] : {std::pair{"ab", false}, {" ab ", false}, {"abc", true}, {"", true}}) {
        SCOPED_TRACE(typed);
        gMsg = QString();
        enter(w->txtUserID, QString::fromLatin1(typed));
        QTest::keyClick(w->txtUserID, Qt::Key_Down);
        settle();
        EXPECT_EQ(QApplication::focusWidget(), accepted ? static_cast<QWidget*>(w->txtRemark)
                                                        : static_cast<QWidget*>(w->txtUserID));
        EXPECT_EQ(gMsg, accepted ? QString() : QStringLiteral("abcd"));
        EXPECT_EQ(w->txtUserID->text(), QString::fromLatin1(typed)); // never changed
    }
}

// A locked box shows a stored value that nobody can change there: it never traps the focus,
// even when its check would refuse the value.
TEST_F(FieldEntryTest, LockedBoxIsLeftWithoutItsCheck)
{
    gDateFmt = QStringLiteral("YYYY/MM/DD");
    enter(w->txtDate, QStringLiteral("2000/01/02 10:11:12"));
    w->txtDate->setReadOnly(true);
    click(w->button(QStringLiteral("cmdOK")));
    EXPECT_EQ(w->clicked, QStringList{QStringLiteral("cmdOK")});
    EXPECT_EQ(services.rec.beeps, 0);
    EXPECT_EQ(w->txtDate->text(), QStringLiteral("2000/01/02 10:11:12"));
}

// A refused box drops the click, the Tab and the accelerator that were to move the focus to a
// control that causes validation; the controls that cause none act and take the focus.
TEST_F(FieldEntryTest, RefusedBoxHoldsTheFocusAgainstControlsThatCauseValidation)
{
    gDateFmt = QStringLiteral("YYYY/MM/DD");
    const QString bad = QStringLiteral("19990229");
    QPushButton* ok = w->button(QStringLiteral("cmdOK"));
    ok->setText(QStringLiteral("&O確定"));

    enter(w->txtDate, bad);
    click(ok);
    QTest::keyClick(w->txtDate, Qt::Key_Tab);
    QTest::keyClick(w->txtDate, Qt::Key_O, Qt::AltModifier);
    click(w->txtFirst);
    settle();
    EXPECT_TRUE(w->clicked.isEmpty()) << w->clicked.join(' ').toStdString();
    EXPECT_EQ(QApplication::focusWidget(), w->txtDate);
    EXPECT_EQ(services.rec.beeps, 4 * 2);

    for (const char* name : {"cmdCancel", "cmdQuery", "cmdAddnew", "cmdExit"}) {
        SCOPED_TRACE(name);
        w->clicked.clear();
        enter(w->txtDate, bad);
        QPushButton* b = w->findChild<QPushButton*>(QString::fromLatin1(name));
        click(b);
        EXPECT_EQ(w->clicked, QStringList{QString::fromLatin1(name)});
        EXPECT_EQ(QApplication::focusWidget(), b);
    }
    // The status bar's message panel takes its click; the box keeps the focus (a panel takes none).
    w->clicked.clear();
    enter(w->txtDate, bad);
    const int beeps = services.rec.beeps;
    click(w->elaMsg);
    EXPECT_EQ(w->clicked, QStringList{QStringLiteral("elaMsg")});
    EXPECT_EQ(services.rec.beeps, beeps);

    // Once the text passes, the click goes through.
    w->clicked.clear();
    enter(w->txtDate, QStringLiteral("20000229"));
    click(ok);
    EXPECT_EQ(w->clicked, QStringList{QStringLiteral("cmdOK")});
    EXPECT_EQ(QApplication::focusWidget(), ok);
}

// Up goes back and Down and Enter go on; Enter never reaches a box, so a box of several lines
// gets no new line; focus selects the whole text.
TEST_F(FieldEntryTest, ArrowsAndEnterMoveTheFocus)
{
    enter(w->txtFirst, QStringLiteral("abc"));
    QTest::keyClick(w->txtFirst, Qt::Key_Down);
    settle();
    EXPECT_EQ(QApplication::focusWidget(), w->txtDate);
    QTest::keyClick(w->txtDate, Qt::Key_Up);
    settle();
    EXPECT_EQ(QApplication::focusWidget(), w->txtFirst);
    EXPECT_EQ(w->txtFirst->selectedText(), QStringLiteral("abc"));

    enter(w->txtRemark, QStringLiteral("第一行"));
    QTest::keyClick(w->txtRemark, Qt::Key_Return);
    settle();
    EXPECT_EQ(w->txtRemark->toPlainText(), QStringLiteral("第一行"));
    EXPECT_EQ(QApplication::focusWidget(), w->button(QStringLiteral("cmdOK")));
    EXPECT_TRUE(w->clicked.isEmpty()); // the Enter did not press the button it moved to
}
