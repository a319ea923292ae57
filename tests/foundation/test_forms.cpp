// Form and control helpers: placement, edit state, keyboard moves, flashing, status messages,
// the folder browser and the always-on-top setting.
#include "foundation/basBase.h"
#include "foundation/basComDlg.h"
#include "foundation/basVS.h"
#include "foundation/clsFormSet.h"
#include "platform/FlexGrid.h"
#include "platform/StatusPanel.h"
#include "platform/SystemServices.h"
#include "support/ModalHelper.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <type_traits>

using namespace zel;

namespace {

// Base is the palette role that text boxes paint their background with, so this is where the
// locked and edit colours show.
QColor baseOf(const QWidget* w)
{
    return w->palette().color(QPalette::Base);
}

// A record form with one control of each kind the helpers tell apart.
struct RecordForm
{
    // Must stay the first member: members are initialised in the order of declaration, and add()
    // makes each control a child of this widget. As their parent it also deletes them, so the
    // pointers below own nothing.
    QWidget form;
    QLineEdit* txtCode = add<QLineEdit>("txtCode");
    QLineEdit* txtRNo = add<QLineEdit>("txtRNo"); // no tab stop: read-only in every mode
    QPlainTextEdit* txtRemark = add<QPlainTextEdit>("txtRemark");
    QComboBox* cboKind = add<QComboBox>("cboKind"); // editable
    QComboBox* cboList = add<QComboBox>("cboList"); // a drop-down list
    QRadioButton* optA = add<QRadioButton>("optA");
    QCheckBox* chkA = add<QCheckBox>("chkA");
    QLabel* lblName = add<QLabel>("lblName");
    QLabel* txtCaption = add<QLabel>("txtCaption");   // a label named like a text box
    QLineEdit* edtOther = add<QLineEdit>("edtOther"); // a text box by kind, not by name
    QLineEdit* TXTUpper = add<QLineEdit>("TXTUpper"); // the prefix counts case
    FlexGrid* fgList = add<FlexGrid>("fgList");
    QGroupBox* frame = add<QGroupBox>("fraDates");
    // A child of the frame and not of the form itself, so the helpers reach it only if they search
    // below the first level. It needs frame to be initialised before it.
    QLineEdit* txtNested = new QLineEdit(frame);

    RecordForm()
    {
        txtNested->setObjectName(QStringLiteral("txtNested"));
        // ClickFocus lacks the tab bit: the box can still be clicked into, but the Tab key passes
        // it by.
        txtRNo->setFocusPolicy(Qt::ClickFocus);
        cboKind->setEditable(true);
        cboKind->addItems({QStringLiteral("甲"), QStringLiteral("乙")});
        cboList->addItems({QStringLiteral("一"), QStringLiteral("二")});
        // The second entry, so that a kept choice can be told from a reset to the first one.
        cboList->setCurrentIndex(1);
        for (QLineEdit* e : {txtCode, txtRNo, txtNested, edtOther, TXTUpper})
            e->setText(QStringLiteral("台北總店"));
        txtRemark->setPlainText(QStringLiteral("備註"));
        cboKind->setCurrentIndex(1);
        lblName->setText(QStringLiteral("名稱"));
        txtCaption->setText(QStringLiteral("標題"));
        chkA->setChecked(true);
        chkA->setText(QStringLiteral("勾選"));
        fgList->setTextMatrix(0, 0, QStringLiteral("代號"));
    }

    // Makes a control as a child of the form and gives it its object name, which the helpers go by
    // when they choose controls by prefix.
    template <typename T> T* add(const char* name)
    {
        auto* w = new T(&form);
        w->setObjectName(QString::fromLatin1(name));
        return w;
    }
    // The text boxes that match by kind and by the "txt" prefix. The label txtCaption, edtOther
    // and TXTUpper each miss one of the two and are left out.
    QList<QWidget*> textBoxes() const { return {txtCode, txtRNo, txtRemark, txtNested}; }
};

// Knows the two kinds of text box only. Any other widget gives false, so an EXPECT_FALSE on it
// would prove nothing.
bool readOnly(const QWidget* w)
{
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return e->isReadOnly();
    if (auto* p = qobject_cast<const QPlainTextEdit*>(w))
        return p->isReadOnly();
    return false;
}

} // namespace

// ---- placement -------------------------------------------------------------------------------

TEST(FormPlacement, CentreAndBottomRightKeep375TwipsFreeAndDoNotClamp)
{
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    QWidget form;
    form.show();
    // The size of the window frame is dependable only once the window is on the screen, and
    // resizeOuter takes it from frameGeometry.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The placement is checked on the outer frame while resize() sets the inner size, so the
    // frame's share is taken off first.
    auto resizeOuter = [&](int w, int h) {
        const QSize extra = form.frameGeometry().size() - form.size();
        form.resize(w - extra.width(), h - extra.height());
    };

    // 100 pixels free on each side horizontally, 100 above and (100 + 25) below.
    resizeOuter(screen.width() - 200, screen.height() - 225);
    // 375 twips are 25 pixels at 15 twips each. Centred, the left edge is 200 / 2 = 100 and the
    // top (225 - 25) / 2 = 100; at the bottom right they are 200 and 225 - 25 = 200.
    FormCenter(&form);
    EXPECT_EQ(form.frameGeometry().topLeft(), QPoint(100, 100));
    FormRightBottom(&form);
    EXPECT_EQ(form.frameGeometry().topLeft(), QPoint(200, 200));

    // As large as the screen: half the 375 twips above the screen, or all of them.
    resizeOuter(screen.width(), screen.height());
    FormCenter(&form);
    EXPECT_EQ(form.frameGeometry().left(), 0);
    // Half of 375 twips is 12.5 pixels, which a window position cannot hold. Both -12 and -13
    // pixels (-180 and -195 twips) lie 7.5 from the exact value, so either rounding passes.
    EXPECT_NEAR(form.frameGeometry().top() * 15.0, -187.5, 7.5);
    FormRightBottom(&form);
    EXPECT_EQ(form.frameGeometry().topLeft(), QPoint(0, -25));

    FormCenter(nullptr); // ignored
}

// ---- edit state ------------------------------------------------------------------------------

TEST(FormEditState, BrowseModeLocksByNamePrefix)
{
    RecordForm f;
    // Taken before the lock, to show afterwards that the colour has not been touched.
    const QColor otherBase = baseOf(f.edtOther);
    LockForm(&f.form);
    for (QWidget* w : f.textBoxes()) {
        EXPECT_TRUE(readOnly(w)) << w->objectName().toStdString();
        EXPECT_EQ(baseOf(w), lockedColor()) << w->objectName().toStdString();
    }
    // Combo boxes, option buttons and check boxes are disabled as a whole, while text boxes are
    // only made read-only.
    EXPECT_FALSE(f.cboKind->isEnabled());
    EXPECT_FALSE(f.cboList->isEnabled());
    EXPECT_EQ(baseOf(f.cboKind), lockedColor());
    EXPECT_FALSE(f.optA->isEnabled());
    EXPECT_FALSE(f.chkA->isEnabled());
    // Not chosen by name: a text box of another name, or of another case.
    EXPECT_FALSE(f.edtOther->isReadOnly());
    EXPECT_EQ(baseOf(f.edtOther), otherBase);
    EXPECT_FALSE(f.TXTUpper->isReadOnly());
    // The grid stays enabled in browse mode.
    EXPECT_TRUE(f.fgList->isEnabled());
}

TEST(FormEditState, UpdateModeUnlocksByKindAndKeepsNonTabStopsLocked)
{
    RecordForm f;
    LockForm(&f.form);
    UnlockForm(&f.form);
    // The missing tab stop outweighs the unlocking: the box stays read-only and keeps the locked
    // colour.
    EXPECT_TRUE(f.txtRNo->isReadOnly());
    EXPECT_EQ(baseOf(f.txtRNo), lockedColor());
    // The last two were never locked, yet they get the edit colour too. LockForm goes by name and
    // UnlockForm by kind, so the two do not undo each other exactly.
    for (QWidget* w : QList<QWidget*>{f.txtCode, f.txtRemark, f.txtNested, f.edtOther, f.TXTUpper}) {
        EXPECT_FALSE(readOnly(w)) << w->objectName().toStdString();
        EXPECT_EQ(baseOf(w), editColor()) << w->objectName().toStdString();
    }
    EXPECT_TRUE(f.cboKind->isEnabled());
    EXPECT_TRUE(f.cboList->isEnabled());
    EXPECT_EQ(baseOf(f.cboKind), editColor());
    EXPECT_TRUE(f.optA->isEnabled());
    // LockForm disabled this box and UnlockForm does not enable it again.
    EXPECT_FALSE(f.chkA->isEnabled()); // check boxes stay as they are
    // The line edit inside the editable combo box is part of it, not a text box of its own.
    EXPECT_FALSE(f.cboKind->lineEdit()->isReadOnly());
}

TEST(FormEditState, SetEditModeFollowsTheTabStopOfTxtBoxesOnly)
{
    RecordForm f;
    const QColor otherBase = baseOf(f.edtOther);
    // Locked by hand first, so that SetEditMode has to clear the state and cannot pass by doing
    // nothing.
    f.txtCode->setReadOnly(true);
    SetEditMode(&f.form);
    EXPECT_FALSE(f.txtCode->isReadOnly());
    EXPECT_EQ(baseOf(f.txtCode), editColor());
    // This box was writable until the call, so SetEditMode actively locks a box without a tab
    // stop.
    EXPECT_TRUE(f.txtRNo->isReadOnly());
    EXPECT_EQ(baseOf(f.txtRNo), lockedColor());
    EXPECT_EQ(baseOf(f.txtNested), editColor());
    EXPECT_EQ(baseOf(f.edtOther), otherBase);
    // Unlike UnlockForm, SetEditMode does not give combo boxes the edit colour.
    EXPECT_NE(baseOf(f.cboKind), editColor());
}

TEST(FormEditState, ClearFormEmptiesTxtAndCboAndLeavesTheRest)
{
    RecordForm f;
    ClearForm(&f.form);
    // txtRNo is emptied as well: having no tab stop does not spare a box here.
    for (QLineEdit* e : {f.txtCode, f.txtRNo, f.txtNested})
        EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString();
    EXPECT_TRUE(f.txtRemark->toPlainText().isEmpty());
    // For an editable combo box only the text in the edit field goes.
    EXPECT_TRUE(f.cboKind->currentText().isEmpty());
    EXPECT_EQ(f.cboKind->count(), 2);        // the list stays
    EXPECT_EQ(f.cboList->currentIndex(), 1); // a drop-down list keeps its choice
    EXPECT_EQ(f.edtOther->text(), QStringLiteral("台北總店"));
    EXPECT_EQ(f.TXTUpper->text(), QStringLiteral("台北總店"));
    EXPECT_EQ(f.lblName->text(), QStringLiteral("名稱"));
    // The prefix alone is not enough: this is a label, so its text stays.
    EXPECT_EQ(f.txtCaption->text(), QStringLiteral("標題"));
    EXPECT_TRUE(f.chkA->isChecked());
    EXPECT_EQ(f.fgList->TextMatrix(0, 0), QStringLiteral("代號"));
    ClearForm(nullptr);
}

// ---- keyboard --------------------------------------------------------------------------------

TEST(FormKeys, TxtSelAllSelectsTheWholeText)
{
    QLineEdit line;
    line.setText(QStringLiteral("高雄分店（鹽埕區）"));
    // The cursor starts inside the text, so a selection made from the cursor onwards would fail.
    line.setCursorPosition(2);
    TxtSelAll(&line);
    EXPECT_EQ(line.selectedText(), line.text());
    EXPECT_EQ(line.selectionStart(), 0);

    QPlainTextEdit memo;
    memo.setPlainText(QStringLiteral("第一行\n第二行"));
    TxtSelAll(&memo);
    // QTextCursor gives a paragraph break in selected text as U+2029, not as a newline.
    EXPECT_EQ(memo.textCursor().selectedText(), QStringLiteral("第一行\u2029第二行"));
}

namespace {
// The key-down handler of the boxes: the key goes to KeyToTab in the platform's key codes and
// on to the box.
class KeyDownToTab : public QObject
{
public:
    // Runs before the box sees the key. KeyToTab is called first and the event is then passed on,
    // so a focus move made at once would come too early; the test checks that it is queued.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            int code = 0;
            if (key == Qt::Key_Return)
                code = 13;
            else if (key == Qt::Key_Down)
                code = 40;
            else if (key == Qt::Key_Up)
                code = 38;
            else if (key == Qt::Key_A)
                code = 65;
            // Code 0 marks a key that is not in the list above. It goes to the box without a call
            // of KeyToTab.
            if (code)
                KeyToTab(code);
        }
        // False means not consumed. With true the box would neither emit returnPressed nor insert
        // the "a".
        return false;
    }
};
} // namespace

TEST(FormKeys, KeyToTabMovesTheFocusAfterTheBoxHasTheKey)
{
    struct Case
    {
        Qt::Key key;
        int focusAfter; // index of the box
    };
    // The key is pressed in the middle box, index 1, so there is a neighbour on both sides: Return
    // and Down lead to 2, Up leads to 0, and a letter stays at 1.
    const Case cases[] = {{Qt::Key_Return, 2}, {Qt::Key_Down, 2}, {Qt::Key_Up, 0}, {Qt::Key_A, 1}};
    for (const Case& c : cases) {
        QWidget form;
        auto* layout = new QVBoxLayout(&form);
        QLineEdit* boxes[3];
        for (int i = 0; i < 3; ++i) {
            boxes[i] = new QLineEdit(&form);
            boxes[i]->setObjectName(QStringLiteral("txtBox%1").arg(i));
            layout->addWidget(boxes[i]);
        }
        // One handler for each case. Qt drops an event filter when the filter object is destroyed,
        // so it needs no removal at the end of the loop body.
        KeyDownToTab handler;
        boxes[1]->installEventFilter(&handler);
        int returns = 0;
        QObject::connect(boxes[1], &QLineEdit::returnPressed, [&] { ++returns; });
        form.show();
        form.activateWindow();
        // QApplication::focusWidget() names a box only while its window is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        boxes[1]->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), boxes[1]);

        // keyClick delivers the key before it returns, so the next check sees the state after the
        // box has handled the key but before the queued move.
        QTest::keyClick(boxes[1], c.key);
        EXPECT_EQ(QApplication::focusWidget(), boxes[1]) << "the move is queued";
        // Delivers the queued focus move.
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), boxes[c.focusAfter]) << int(c.key);
        // Shows that Return still reached the box that had the focus when it was pressed.
        EXPECT_EQ(returns, c.key == Qt::Key_Return ? 1 : 0);
        if (c.key == Qt::Key_A) {
            EXPECT_EQ(boxes[1]->text(), QStringLiteral("a"));
        }
    }
}

// ---- attention -------------------------------------------------------------------------------

namespace {
// Records services that also look at the screen whenever the window repaints.
class WatchingServices : public RecordingSystemServices
{
public:
    std::function<void()> onRepaint;
    // The callback runs before the call is recorded and sees the controls as they are at that
    // moment. It is tested first because calling an empty std::function throws.
    void processEvents() override
    {
        if (onRepaint)
            onRepaint();
        RecordingSystemServices::processEvents();
    }
};

// Installs the services for one scope and takes them out again at its end. Declare it after the
// services object: locals are destroyed in reverse order, so the pointer is withdrawn before the
// object goes.
struct InstallServices
{
    explicit InstallServices(SystemServices* s) { setSystemServices(s); }
    ~InstallServices() { setSystemServices(nullptr); }
};
} // namespace

TEST(FormAttention, FlashCtrlFlashesRedTwiceThenFocuses)
{
    WatchingServices services;
    InstallServices install(&services);
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* other = new QLineEdit(&form);
    auto* box = new QLineEdit(&form);
    auto* label = new QLabel(QStringLiteral("請輸入"), &form);
    layout->addWidget(other);
    layout->addWidget(box);
    layout->addWidget(label);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // The focus starts in another control, so it cannot be in the flashed box by chance.
    other->setFocus();

    const QColor red(255, 0, 0);
    for (QWidget* w : {static_cast<QWidget*>(box), static_cast<QWidget*>(label)}) {
        // A text box paints its background with Base and a label with Window, so the flash has to
        // be looked for in a different role.
        const QPalette::ColorRole role = w == box ? QPalette::Base : QPalette::Window;
        const QColor original = w->palette().color(role);
        QList<QColor> seen;
        // Notes the colour at each repaint, which is the only time a colour set and then taken
        // back can be seen. The lambda refers to locals of this loop body, so it must not run
        // after the loop.
        services.onRepaint = [&] { seen.append(w->palette().color(role)); };
        FlashCtrl(w);
        // Two flashes are four repaints, each with its own pause of 100, and the last one already
        // shows the original colour again.
        EXPECT_EQ(seen, (QList<QColor>{red, original, red, original}));
        EXPECT_EQ(w->palette().color(role), original);
        EXPECT_EQ(services.pauses, (QList<int>{100, 100, 100, 100}));
        // The recorded pauses add up across calls, so the list is emptied for the next control.
        services.pauses.clear();
    }
    // Background filling is off again after the flash of the label.
    EXPECT_EQ(label->autoFillBackground(), false);
    // Drops the callback, whose captured variables are gone, before FlashCtrl repaints again.
    services.onRepaint = nullptr;
    FlashCtrl(box);
    EXPECT_EQ(QApplication::focusWidget(), box);
    // A null control is ignored.
    FlashCtrl(nullptr);
}

TEST(FormAttention, DispElaMsgShowsFloodsBeepsAndClears)
{
    struct Case
    {
        int beeps; // -1: left out
        int expected;
    };
    // Leaving out the count gives two beeps, 0 gives none, and 3 is taken as it is.
    for (const Case c : {Case{-1, 2}, Case{0, 0}, Case{3, 3}}) {
        WatchingServices services;
        InstallServices install(&services);
        StatusPanel panel;
        QString captionSeen;
        // Values that no repaint would report, so the checks fail if the callback never runs.
        int floodSeen = -1, beepsBeforeRepaint = -1;
        // Keeps what the panel shows at a repaint. By the end of the call the flood is back at 0,
        // so the 100 percent can be caught only here.
        services.onRepaint = [&] {
            captionSeen = panel.Caption();
            floodSeen = panel.FloodPercent();
            beepsBeforeRepaint = services.beeps;
        };
        // Two separate calls, because a default argument takes effect only when the argument is
        // left out.
        if (c.beeps < 0)
            DispElaMsg(&panel, QStringLiteral("資料月清檔作業完成"));
        else
            DispElaMsg(&panel, QStringLiteral("資料月清檔作業完成"), c.beeps);
        EXPECT_EQ(captionSeen, QStringLiteral("資料月清檔作業完成"));
        EXPECT_EQ(floodSeen, 100);
        // The message is on the screen before the first beep sounds.
        EXPECT_EQ(beepsBeforeRepaint, 0);
        EXPECT_EQ(services.beeps, c.expected);
        // Only the flood is cleared; the caption stays, as checked below.
        EXPECT_EQ(panel.FloodPercent(), 0);
        EXPECT_EQ(services.pauses, QList<int>{200});
        EXPECT_EQ(panel.Caption(), QStringLiteral("資料月清檔作業完成"));
        EXPECT_TRUE(services.boxes.isEmpty());
    }
}

TEST(FormAttention, DispElaMsgReportsAMissingPanel)
{
    ScopedRecordingServices services;
    // Unlike the null form and the null control in the tests above, a missing panel is reported in
    // a message box that names the procedure.
    DispElaMsg(nullptr, QStringLiteral("x"), 0);
    ASSERT_EQ(services.rec.boxes.size(), 1);
    EXPECT_TRUE(services.rec.boxes[0].text.contains(QStringLiteral("(DispElaMsg)")));
}

// ---- folder browser --------------------------------------------------------------------------

namespace {
// Fixture for tests that change the global dialog settings. The saved copies are taken when the
// fixture is built, before the test body runs, and TearDown puts them back.
class FolderBrowser : public ::testing::Test
{
protected:
    // By now the locals of the test body are gone, among them the widget that gDlgOwner was set
    // to, so the old owner has to be put back for later tests.
    void TearDown() override
    {
        gDlgOwner = savedOwner;
        gDlgTitle = savedTitle;
        gDlgFlags = savedFlags;
    }
    ScopedRecordingServices services;
    // Refers into services, which must therefore be declared before it.
    RecordingSystemServices& rec = services.rec;

private:
    // A QPointer turns null if the widget is deleted in the meantime, so no dangling owner is
    // restored.
    QPointer<QWidget> savedOwner = gDlgOwner;
    QString savedTitle = gDlgTitle;
    qint16 savedFlags = gDlgFlags;
};
} // namespace

TEST_F(FolderBrowser, BrowseFolderUsesTheGlobals)
{
    QWidget owner;
    gDlgOwner = &owner;
    gDlgTitle = QStringLiteral("選擇資料庫備份目錄");
    gDlgFlags = -1;
    // A single answer is queued, so the second call finds none and acts as a cancelled dialog.
    // Both calls are still recorded.
    rec.folderAnswers = {QStringLiteral("/srv/zel/備份")};
    EXPECT_EQ(BrowseFolder(), QStringLiteral("/srv/zel/備份"));
    EXPECT_EQ(BrowseFolder(), QString()); // cancelled
    ASSERT_EQ(rec.folderBrowses.size(), 2);
    EXPECT_EQ(rec.folderBrowses[0].owner, &owner);
    EXPECT_EQ(rec.folderBrowses[0].title, QStringLiteral("選擇資料庫備份目錄"));
    // The browser gets 1 although the global holds -1, so the value is converted on the way.
    EXPECT_EQ(rec.folderBrowses[0].flags, 1);
}

TEST_F(FolderBrowser, SelectDirWritesAChosenFolderAndKeepsTheBoxOnCancel)
{
    QDialog form;
    auto* box = new QLineEdit(QStringLiteral("/old"), &form);
    rec.folderAnswers = {QStringLiteral("/data/StoreDD")};
    // The text box serves as both the control and the target.
    SelectDir(box, box); // any control of the form: its window owns the browser
    EXPECT_EQ(box->text(), QStringLiteral("/data/StoreDD"));
    ASSERT_EQ(rec.folderBrowses.size(), 1);
    EXPECT_EQ(rec.folderBrowses[0].owner, &form);
    EXPECT_EQ(rec.folderBrowses[0].title, QStringLiteral("選擇轉入檔案目錄"));
    EXPECT_EQ(rec.folderBrowses[0].flags, 1);
    // The flags global is left at -1 after the call, while the browser received 1.
    EXPECT_EQ(gDlgFlags, -1);

    // The only answer has been used up, so this is a cancel: the box keeps its text and no message
    // appears.
    SelectDir(&form, box);
    EXPECT_EQ(box->text(), QStringLiteral("/data/StoreDD"));
    EXPECT_TRUE(rec.boxes.isEmpty());

    rec.folderAnswers = {QStringLiteral("/data/x")};
    // Without a target box the call ends in one reported error.
    SelectDir(&form, nullptr);
    ASSERT_EQ(rec.boxes.size(), 1);
    EXPECT_TRUE(rec.boxes[0].text.contains(QStringLiteral("(SelectDir)")));
}

TEST(FolderBrowserQt, TheDialogReturnsTheChosenFolderOrEmpty)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString folder = tmp.path() + QStringLiteral("/分店DD");
    ASSERT_TRUE(QDir().mkpath(folder));
    QWidget owner;
    // Once with a chosen folder and once cancelled, through the real Qt dialog and without
    // recording services.
    for (bool accept : {true, false}) {
        QString title;
        // Has to be set up before browseFolder, which does not return until the dialog is closed.
        test::whenModalShown([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            // A failed ASSERT leaves only this lambda, not the test.
            ASSERT_NE(dialog, nullptr);
            // Copied out here because the dialog is no longer open when the title is checked.
            title = dialog->windowTitle();
            dialog->setDirectory(folder);
            // QFileDialog declares accept() as protected, so it is called through the QDialog
            // base, where it is public.
            if (accept)
                static_cast<QDialog*>(dialog)->accept();
            else
                dialog->reject();
        });
        const QString chosen = sys().browseFolder(&owner, QStringLiteral("選擇目錄"), 1);
        EXPECT_EQ(title, QStringLiteral("選擇目錄"));
        // The folder comes back with the separators of the platform; a cancelled dialog gives an
        // empty string.
        EXPECT_EQ(chosen, accept ? QDir::toNativeSeparators(folder) : QString());
    }
}

// ---- always on top ---------------------------------------------------------------------------

static_assert(std::is_same_v<clsFormSet, clsFormFix>);

TEST(FormSet, StartsEmptyAndAppliesTheFlagOnlyToAManagedForm)
{
    clsFormFix set;
    EXPECT_EQ(set.ParentForm(), nullptr);
    EXPECT_FALSE(set.AlwaysOnTop());
    EXPECT_EQ(set.SnapDistance(), 150);
    // Negative distances are stored as they are, without a limit.
    set.setSnapDistance(-40);
    EXPECT_EQ(set.SnapDistance(), -40);

    QDialog form;
    set.setAlwaysOnTop(true); // no form yet: only stored
    set.setParentForm(&form);
    EXPECT_EQ(set.ParentForm(), &form);
    EXPECT_TRUE(set.AlwaysOnTop());
    // Setting the form does not apply a flag that was stored earlier.
    EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // The value is already true, yet this call must reach the form. A shortcut in the setter for
    // an unchanged value would break this.
    set.setAlwaysOnTop(true);
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST(FormSet, AModalWindowStaysOpenAndInPlaceWhileTheFlagChanges)
{
    QDialog form;
    form.setGeometry(120, 80, 300, 200);
    clsFormSet set;
    set.setParentForm(&form);
    set.setAlwaysOnTop(true);
    // Each flag starts at the value that fails its check, so a timer that never fires cannot pass
    // unnoticed.
    bool stillShown = false, offWhilePadOpen = true, onAgain = false;
    QRect geometryBefore, geometryAfter;
    // exec() blocks, so the changes are made by a timer that runs inside the dialog's own event
    // loop.
    QTimer::singleShot(50, &form, [&] {
        geometryBefore = form.geometry();
        // QWidget::setWindowFlags hides a visible window, and hiding a modal dialog ends its
        // exec(). The flag therefore has to change while the window stays shown.
        set.setAlwaysOnTop(false); // the on-screen pad opens
        // Read from the native window handle, to see what the shown window has and not only what
        // the widget has stored.
        offWhilePadOpen = form.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
        set.setAlwaysOnTop(true);
        onAgain = form.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint) &&
                  form.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        // A second round through the event loop, so that a late hide, move or resize would show
        // before the state is read.
        QTimer::singleShot(50, &form, [&] {
            stillShown = form.isVisible();
            geometryAfter = form.geometry();
            form.accept();
        });
    });
    // Accepted comes only from the accept() in the inner timer. Had the dialog been hidden
    // earlier, exec() would have returned Rejected.
    EXPECT_EQ(form.exec(), QDialog::Accepted);
    EXPECT_TRUE(stillShown);
    EXPECT_FALSE(offWhilePadOpen);
    EXPECT_TRUE(onAgain);
    EXPECT_EQ(geometryAfter, geometryBefore);
    EXPECT_EQ(geometryAfter.size(), QSize(300, 200));

    // A form that has gone is no longer managed.
    auto* gone = new QWidget;
    set.setParentForm(gone);
    delete gone;
    EXPECT_EQ(set.ParentForm(), nullptr);
    // With the form deleted there is nothing to apply the flag to, and the call must not touch the
    // old pointer.
    set.setAlwaysOnTop(false);
}
