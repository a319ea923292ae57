// The question and notice window answered as a person would: by clicking its buttons.
#include "dialogs/FormGeometry.h"
#include "dialogs/frmSure.h"
#include "platform/AdoConnection.h"
#include "platform/FlexGrid.h"
#include "platform/SystemServices.h"
#include "support/ModalHelper.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace zel;
using zel::form::px;

namespace {

// Call this before SHOWMSG, which blocks until it is answered. The button is looked up by object
// name when the window is shown.
void clickWhenShown(const char* button)
{
    test::whenModalShown([button](QWidget* w) {
        QTest::mouseClick(w->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
    });
}

// Builds a recordset in memory with fields F1, F2 and so on. A value names its record and field,
// both from 0, so v12 is record 1, field 2. Record 0 has a null in field 1 when there are two
// fields or more. A count of 0 gives a recordset that is at its end from the start.
Recordset records(int fields, int count)
{
    QVector<FieldInfo> f;
    for (int i = 0; i < fields; ++i)
        f.append(FieldInfo{QStringLiteral("F%1").arg(i + 1)});
    QVector<QVector<QVariant>> rows;
    for (int r = 0; r < count; ++r) {
        QVector<QVariant> row;
        for (int i = 0; i < fields; ++i)
            row.append(i == 1 && r == 0 ? QVariant() : QVariant(QStringLiteral("v%1%2").arg(r).arg(i)));
        rows.append(row);
    }
    return Recordset(f, rows);
}

class SureTest : public ::testing::Test
{
protected:
    // The window is shared and keeps its list from one call to the next, so it is unloaded on both
    // sides of a test.
    void SetUp() override { frmSure::unload(); }
    void TearDown() override { frmSure::unload(); }
    ScopedRecordingServices services;
};

} // namespace

TEST_F(SureTest, OkAnswersTrueAndCancelFalse)
{
    clickWhenShown("cmdOK");
    EXPECT_TRUE(frmSure::instance().SHOWMSG(QStringLiteral("刪除這筆資料?")));
    EXPECT_FALSE(frmSure::instance().isVisible());
    // The call gave no title, so this is the default one. The second call passes its own.
    EXPECT_EQ(frmSure::instance().windowTitle(), QStringLiteral("訊息視窗"));
    EXPECT_EQ(frmSure::instance().elaMsg->Caption(), QStringLiteral("刪除這筆資料?"));

    clickWhenShown("cmdCancel");
    EXPECT_FALSE(frmSure::instance().SHOWMSG(QStringLiteral("再問一次"), QStringLiteral("確認")));
    EXPECT_EQ(frmSure::instance().windowTitle(), QStringLiteral("確認"));
}

TEST_F(SureTest, CloseBoxAnswersFalseAndEscDoesNothing)
{
    frmSure& f = frmSure::instance();
    bool stillOpenAfterEsc = false;
    test::whenModalShown([&](QWidget* w) {
        QTest::keyClick(w, Qt::Key_Escape);
        // Return is tried as well as Esc: neither key may answer the question, and the window is
        // still open after both.
        QTest::keyClick(w, Qt::Key_Return);
        stillOpenAfterEsc = w->isVisible();
        // Closing ends the modal wait, and SHOWMSG reports it as false, the same answer as Cancel.
        w->close();
    });
    EXPECT_FALSE(f.SHOWMSG(QStringLiteral("x")));
    EXPECT_TRUE(stillOpenAfterEsc);
}

// Button places in twips: mode, OK left, Cancel shown, Cancel left.
struct ButtonCase
{
    const char* mode;
    // Twips, turned into pixels by px() before they are compared with the button's place.
    int okLeft;
    bool cancelShown;
    // Compared just for the modes that show Cancel; the others carry 0 here.
    int cancelLeft;
};

// Derives from SureTest so that the window is unloaded around each mode, and no button place
// carries over from the mode before.
class SureButtons : public SureTest, public ::testing::WithParamInterface<ButtonCase>
{
};

TEST_P(SureButtons, PlacesButtonsByMode)
{
    const ButtonCase c = GetParam();
    frmSure& f = frmSure::instance();
    bool cancelVisible = false;
    test::whenModalShown([&](QWidget*) {
        // Read while the window is open: once it has closed, isVisible() is false for its children
        // too, whatever the mode.
        cancelVisible = f.cmdCancel->isVisible();
        QTest::mouseClick(f.cmdOK, Qt::LeftButton);
    });
    f.SHOWMSG(QStringLiteral("m"), QString(), QString::fromLatin1(c.mode), nullptr, QStringLiteral("是"),
              QStringLiteral("否"));
    EXPECT_EQ(f.cmdOK->x(), px(c.okLeft));
    EXPECT_EQ(cancelVisible, c.cancelShown);
    if (c.cancelShown) {
        EXPECT_EQ(f.cmdCancel->x(), px(c.cancelLeft));
    }
    EXPECT_EQ(f.cmdOK->text(), QStringLiteral("是"));
    EXPECT_EQ(f.cmdCancel->text(), QStringLiteral("否")); // set also while hidden
}

// N in either case leaves OK alone at 2160. Y, an empty mode and the unknown letter X all show
// both buttons, so two buttons are the fallback.
INSTANTIATE_TEST_SUITE_P(Modes, SureButtons,
                         ::testing::Values(ButtonCase{"N", 2160, false, 0}, ButtonCase{"n", 2160, false, 0},
                                           ButtonCase{"Y", 815, true, 3505}, ButtonCase{"", 815, true, 3505},
                                           ButtonCase{"X", 815, true, 3505}));

TEST_F(SureTest, BlankMessageHidesTheMessageFrame)
{
    frmSure& f = frmSure::instance();
    // Both flags start at the opposite of what is expected, so the test also fails if the callback
    // does not run.
    bool frameShown = true, okShown = false;
    test::whenModalShown([&](QWidget*) {
        frameShown = f.ela1->isVisible();
        okShown = f.cmdOK->isVisible();
        f.cmdOK->click();
    });
    // Three spaces count as blank, just like an empty message.
    f.SHOWMSG(QStringLiteral("   "), QString(), QStringLiteral("N"));
    EXPECT_FALSE(frameShown);
    EXPECT_TRUE(okShown);
}

TEST_F(SureTest, RecordsetTurnsOnItsSideAndStaysForTheNextCall)
{
    frmSure& f = frmSure::instance();
    // Three fields and two records. Turned on its side, each field becomes a row and each record a
    // column, with the field names in a fixed first column: 3 rows by 1 + 2 columns.
    Recordset rs = records(3, 2);
    bool listShown = false;
    test::whenModalShown([&](QWidget*) {
        listShown = f.elaList->isVisible();
        f.cmdOK->click();
    });
    f.SHOWMSG(QStringLiteral("將刪除:"), QString(), QStringLiteral("Y"), &rs, QStringLiteral("確定"),
              QStringLiteral("取消"), true);
    EXPECT_TRUE(listShown);
    // SHOWMSG has read the recordset through, so a caller that wants the records afterwards has to
    // move back first.
    EXPECT_TRUE(rs.EOF_());
    ASSERT_EQ(f.fgList->Rows(), 3);
    ASSERT_EQ(f.fgList->Cols(), 3);
    EXPECT_EQ(f.fgList->FixedCols(), 1);
    EXPECT_EQ(f.fgList->TextMatrix(0, 0), QStringLiteral("F1"));
    EXPECT_EQ(f.fgList->TextMatrix(2, 0), QStringLiteral("F3"));
    EXPECT_EQ(f.fgList->TextMatrix(0, 1), QStringLiteral("v00"));
    // Row 1 is field F2 and column 1 is the first record, the null that records() puts there. It
    // shows as empty text.
    EXPECT_EQ(f.fgList->TextMatrix(1, 1), QString()); // null
    // Row 2 is the third field and column 2 the second record, hence v12.
    EXPECT_EQ(f.fgList->TextMatrix(2, 2), QStringLiteral("v12"));
    // Short size has no effect while the list has rows.
    EXPECT_EQ(f.height(), px(5910 - form::kWindowFrameTwips));

    // A call without a recordset shows the list left by the last one.
    listShown = false;
    test::whenModalShown([&](QWidget*) {
        listShown = f.elaList->isVisible();
        f.cmdOK->click();
    });
    f.SHOWMSG(QStringLiteral("again"));
    EXPECT_TRUE(listShown);
}

TEST_F(SureTest, RecordsetAtItsEndLeavesOneEmptyColumnAndTheShortWindow)
{
    frmSure& f = frmSure::instance();
    // No records: the grid keeps the column for the names but gets no rows, so the names are not
    // listed either.
    Recordset rs = records(2, 0);
    bool listShown = true;
    test::whenModalShown([&](QWidget*) {
        listShown = f.elaList->isVisible();
        f.cmdOK->click();
    });
    // The last argument asks for the short window. It takes effect here because the list has no
    // rows.
    f.SHOWMSG(QStringLiteral("m"), QString(), QStringLiteral("N"), &rs, QStringLiteral("確定"),
              QStringLiteral("取消"), true);
    EXPECT_FALSE(listShown);
    EXPECT_EQ(f.fgList->Cols(), 1);
    EXPECT_EQ(f.fgList->Rows(), 0);
    // The twips figure is for the whole window, while height() leaves the frame out, so the frame
    // is taken off before the conversion.
    EXPECT_EQ(f.height(), px(4200 - form::kWindowFrameTwips));
    // The button bar stays inside the short window.
    EXPECT_LE(f.elaSure->geometry().bottom(), f.height());

    // Without the short flag the window is high again.
    clickWhenShown("cmdOK");
    f.SHOWMSG(QStringLiteral("m"));
    EXPECT_EQ(f.height(), px(5910 - form::kWindowFrameTwips));
}

TEST_F(SureTest, RecordsFromARealQuery)
{
    QTemporaryDir dir;
    auto cnn = std::make_shared<Connection>();
    cnn->setConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + dir.path() +
                             QStringLiteral("/t.mdb"));
    cnn->setCreateJetFile(true);
    cnn->Open();
    cnn->Execute(QStringLiteral("CREATE TABLE S (StoreID varchar(10), StoreName varchar(20))"));
    cnn->Execute(QStringLiteral("INSERT INTO S VALUES ('S001', '台北總店')"));
    RecordsetPtr rs = cnn->OpenRecordset(QStringLiteral("SELECT StoreID, StoreName FROM S"));
    clickWhenShown("cmdCancel");
    // SHOWMSG takes a plain pointer; rs keeps the recordset alive until the call has returned.
    EXPECT_FALSE(
        frmSure::instance().SHOWMSG(QStringLiteral("刪除?"), QString(), QStringLiteral("Y"), rs.get()));
    const FlexGrid* g = frmSure::instance().fgList;
    // Column 0 holds the names and column 1 the single record, so row 1 is the second field of the
    // SELECT.
    EXPECT_EQ(g->TextMatrix(1, 0), QStringLiteral("StoreName"));
    EXPECT_EQ(g->TextMatrix(1, 1), QStringLiteral("台北總店"));
}

TEST_F(SureTest, ListMembersWithoutCallers)
{
    frmSure& f = frmSure::instance();
    // Tabs part the cells. Three of them give the list three columns, and no SetList call is
    // needed first.
    f.AddLine(QStringLiteral("a\tb\tc"));
    f.AddLine(QStringLiteral("d\te\tf"));
    EXPECT_EQ(f.fgList->Rows(), 2);
    EXPECT_EQ(f.fgList->Cols(), 3);
    EXPECT_EQ(f.fgList->TextMatrix(1, 2), QStringLiteral("f"));
    f.SetList(1, 1, 9);
    EXPECT_EQ(f.fgList->FixedCols(), 1);
    EXPECT_EQ(f.fgList->FixedRows(), 1);
    // Takes away the columns as well as the rows, and with them the fixed row and column set just
    // above.
    f.ClearMsgFrom();
    EXPECT_EQ(f.fgList->Rows(), 0);
    EXPECT_EQ(f.fgList->Cols(), 0);
    EXPECT_DOUBLE_EQ(f.fgList->FontSize(), 12);
    EXPECT_TRUE(f.fvFormSize.toString().isEmpty());
    EXPECT_TRUE(services.rec.boxes.isEmpty());
}
