// The parameter window: the record-maintenance pattern on xxPARAM, on PostgreSQL and SQLite.
#include "RecordWindowSite.h"

#include "platform/ValidationGate.h"
#include "registry/fmQZ0101.h"

#include <QFile>
#include <QHeaderView>
#include <QMessageBox>

using namespace zel;
using namespace zel::test;

namespace {

class ParameterWindow : public RecordWindowSite
{
protected:
    // n rows P01 .. Pnn, named 名稱i, valued Vi.
    void seed(int n)
    {
        for (int i = 1; i <= n; ++i)
            exec(QStringLiteral("INSERT INTO xxPARAM (ParamID, ParamName, ParamValue, Remark, FileDate) VALUES "
                                "('P%1', '名稱%2', 'V%2', '', %3)")
                     .arg(i, 2, 10, QLatin1Char('0'))
                     .arg(i)
                     .arg(gNowSQL));
    }
    QString stored(const QString& column, const QString& rno)
    {
        return scalar(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM xxPARAM WHERE RNo = ") + rno);
    }
    static void key(int k) { QTest::keyClick(QApplication::focusWidget(), Qt::Key(k)); }
    QString msg(const char* key) const { return LocalMsg(QString::fromLatin1(key)); }
};

// The window's commands, editable boxes, grid and focus in every mode, as the window goes
// through them; "*" leaves the focus unchecked (the mode does not move it).
TEST_P(ParameterWindow, EveryModeSetsItsCommandsBoxesGridAndFocus)
{
    auto w = open<fmQZ0101>();
    const QString browse =
        QStringLiteral("BROWSEMODE on=Addnew,Query,Update,Delete,Print,First,Previous,Next,Last edit= grid=on page=-");
    const QString edit =
        QStringLiteral(" on=EXEC,Cancel edit=ParamID,ParamName,ParamValue,Remark grid=off page=- focus=txtParamID");
    struct Step
    {
        const char* what;
        std::function<void()> act;
        QString expected;
    };
    const Step steps[] = {
        {"open on an empty table", [] {}, QStringLiteral("INITMODE on=Addnew,Query edit= grid=on page=- focus=cmdAddnew")},
        {"add on the empty list", [&] { w->cmdAddnew->click(); }, QStringLiteral("ADDNEWMODE") + edit},
        {"cancel on the empty list", [&] { w->cmdCancel->click(); },
         QStringLiteral("INITMODE on=Addnew,Query edit= grid=on page=- focus=cmdAddnew")},
        {"query finds rows", [&] { seed(3); w->cmdQuery->click(); }, browse + QStringLiteral(" focus=*")},
        {"add", [&] { w->cmdAddnew->click(); }, QStringLiteral("ADDNEWMODE") + edit},
        {"cancel the add", [&] { w->cmdCancel->click(); }, browse + QStringLiteral(" focus=*")},
        {"update", [&] { w->cmdUpdate->click(); }, QStringLiteral("UPDATEMODE") + edit},
        {"cancel the update", [&] { w->cmdCancel->click(); }, browse + QStringLiteral(" focus=*")},
        {"print, choosing columns", [&] { services.rec.boxAnswers = {vbYes}; w->cmdPrint->click(); },
         QStringLiteral("PRINTCFGMODE on=EXEC,Cancel edit= grid=on page=- focus=cmdEXEC")},
        {"cancel the choice", [&] { w->cmdCancel->click(); }, browse + QStringLiteral(" focus=*")},
    };
    for (const Step& s : steps) {
        s.act();
        QApplication::processEvents();
        QString now = state(*w);
        if (s.expected.endsWith(QLatin1String("focus=*")))
            now = now.left(now.indexOf(QStringLiteral(" focus=")) + 7) + QLatin1Char('*');
        EXPECT_EQ(now, s.expected) << s.what;
        // The setters leave the panel empty; the print question then gives its instruction.
        if (w->Mode() == RecordFormBase::PRINTCFGMODE) {
            EXPECT_EQ(w->elaMsg->Caption(), QStringLiteral("請點選標題區選擇要列印的欄位"));
        } else if (w->Mode() != RecordFormBase::BROWSEMODE) {
            EXPECT_TRUE(w->elaMsg->Caption().isEmpty()) << s.what;
        }
    }
    EXPECT_EQ(w->lblMode->text(), msg("BROWSEMODE"));
    EXPECT_EQ(w->lblMode->toolTip(), gDBType);
    // The record page of an add starts empty; an update keeps the record.
    w->cmdAddnew->click();
    for (const char* box : {"txtRNo", "txtParamID", "txtFileDate"})
        EXPECT_TRUE(static_cast<QLineEdit*>(w->field(QString::fromLatin1(box)))->text().isEmpty()) << box;
    w->cmdCancel->click();
    w->cmdUpdate->click();
    EXPECT_EQ(w->txtParamID->text(), w->fgList->TextMatrix(w->fgList->Row(), 1));
    // The controls that move on without the check of the box being left.
    for (QWidget* c : std::initializer_list<QWidget*>{w->cmdCancel, w->cmdQuery, w->cmdAddnew, w->cmdExit, w->elaSBar})
        EXPECT_FALSE(CausesValidation(c)) << c->objectName().toStdString();
    EXPECT_TRUE(CausesValidation(w->cmdEXEC));
}

// An add and a change go through the writers, show their message and re-read only the written
// row; a delete removes the row by its number.
TEST_P(ParameterWindow, AddChangeAndDeleteThroughTheWriters)
{
    seed(2);
    auto w = open<fmQZ0101>();
    ASSERT_EQ(w->fgList->Rows(), 3);
    // Sorted by key, last first: a new row still comes at the end of the list.
    QHeaderView* header = w->fgList->horizontalHeader();
    for (int i = 0; i < 2; ++i)
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
    ASSERT_EQ(w->fgList->TextMatrix(1, 1), QStringLiteral("P02"));
    EXPECT_EQ(w->txtParamID->text(), QStringLiteral("P02")); // after the sort, row 1 is shown

    w->cmdAddnew->click();
    w->txtParamID->setText(QStringLiteral(" BakPath "));
    w->txtParamName->setText(QStringLiteral("備份目錄"));
    w->txtParamValue->setText(QStringLiteral("D:\\it's"));
    QTest::keyClick(w->txtParamValue, Qt::Key_F2);
    EXPECT_EQ(w->Mode(), RecordFormBase::BROWSEMODE);
    EXPECT_EQ(w->elaMsg->Caption(), msg("ADDED"));
    QTest::mouseClick(w->elaMsg, Qt::LeftButton); // a click empties the message panel
    EXPECT_TRUE(w->elaMsg->Caption().isEmpty());
    const QString rno = w->txtRNo->text();
    ASSERT_FALSE(rno.isEmpty());
    EXPECT_EQ(stored("ParamValue", rno), QStringLiteral("D:\\it's"));
    EXPECT_EQ(w->fgList->Rows(), 4);
    EXPECT_EQ(w->fgList->Row(), 3);
    EXPECT_EQ(w->fgList->TextMatrix(3, 0), rno);
    EXPECT_EQ(w->fgList->TextMatrix(3, 1), QStringLiteral("BakPath"));
    EXPECT_FALSE(w->fgList->TextMatrix(3, 5).isEmpty()); // the stored creation time, re-read
    EXPECT_TRUE(w->txtFileDate->text().isEmpty());      // not on the page until it is shown again
    EXPECT_EQ(w->DisplayedRow(), 3);

    w->cmdUpdate->click();
    w->txtParamValue->setText(QStringLiteral("E:\\new"));
    w->cmdEXEC->click();
    EXPECT_EQ(w->Mode(), RecordFormBase::BROWSEMODE);
    EXPECT_EQ(w->elaMsg->Caption(), msg("UPDATED"));
    EXPECT_EQ(stored("ParamValue", rno), QStringLiteral("E:\\new"));
    EXPECT_EQ(w->fgList->TextMatrix(3, 3), QStringLiteral("E:\\new"));
    EXPECT_FALSE(w->fgList->TextMatrix(3, 6).isEmpty());
    EXPECT_TRUE(w->txtUpdDate->text().isEmpty());

    // Delete asks first (Yes preset); No keeps the row.
    services.rec.boxAnswers = {vbNo};
    w->cmdDelete->click();
    EXPECT_EQ(stored("COUNT(*)", rno), QStringLiteral("1"));
    ASSERT_EQ(services.rec.boxes.last().text, msg("ConfirmDelete"));
    EXPECT_EQ(services.rec.boxes.last().buttons, int(vbYesNo));
    EXPECT_TRUE(w->cmdDelete->isEnabled());
    w->fgList->setRow(1);
    w->cmdDelete->click();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM xxPARAM")), QStringLiteral("2"));
    EXPECT_EQ(w->fgList->Rows(), 3);
    EXPECT_EQ(w->txtParamID->text(), QStringLiteral("P01")); // the next row moved up into row 1
    EXPECT_EQ(w->elaMsg->Caption(), QStringLiteral("第1/2筆資料"));
    EXPECT_EQ(QApplication::focusWidget(), w->fgList);

    // A row someone else deleted meanwhile: the delete fails and nothing changes.
    exec(QStringLiteral("DELETE FROM xxPARAM WHERE RNo = ") + w->txtRNo->text());
    w->cmdDelete->click();
    EXPECT_EQ(services.rec.boxes.last().text, msg("ErrorDelRec"));
    EXPECT_EQ(w->fgList->Rows(), 3);
    EXPECT_TRUE(w->cmdDelete->isEnabled());
}

// A write that fails keeps the window in its edit mode with the input; so does a change of a
// row that someone deleted meanwhile (the writer counts no rows, the window finds it out when
// nothing can be read back).
TEST_P(ParameterWindow, FailedWritesKeepTheEditModeAndTheInput)
{
    seed(2);
    auto w = open<fmQZ0101>();
    w->cmdUpdate->click();
    w->txtParamValue->setText(QStringLiteral("changed"));
    exec(QStringLiteral("DELETE FROM xxPARAM WHERE RNo = ") + w->txtRNo->text());
    w->cmdEXEC->click();
    EXPECT_EQ(w->Mode(), RecordFormBase::UPDATEMODE);
    EXPECT_EQ(w->elaMsg->Caption(), msg("ErrorIO"));
    EXPECT_TRUE(w->cmdEXEC->isEnabled());
    EXPECT_EQ(w->txtParamValue->text(), QStringLiteral("changed"));
    EXPECT_EQ(w->fgList->TextMatrix(1, 3), QStringLiteral("V1")); // the old values: nothing read back
    w->cmdCancel->click();
    EXPECT_EQ(w->Mode(), RecordFormBase::BROWSEMODE);

    // The table gone: the writer reports, the window stays in ADDNEWMODE with the input.
    w->cmdAddnew->click();
    w->txtParamID->setText(QStringLiteral("X"));
    exec(QStringLiteral("DROP TABLE xxPARAM"));
    const int before = boxes();
    w->cmdEXEC->click();
    EXPECT_EQ(w->Mode(), RecordFormBase::ADDNEWMODE);
    EXPECT_EQ(w->elaMsg->Caption(), msg("ErrorIO"));
    EXPECT_EQ(w->txtParamID->text(), QStringLiteral("X"));
    EXPECT_TRUE(w->cmdEXEC->isEnabled());
    EXPECT_EQ(boxes(), before + 1);
    EXPECT_TRUE(errorLog().contains(QStringLiteral("ADD_xxPARAM")));
}

TEST_P(ParameterWindow, CancellingAnAddShowsWhatWasThere)
{
    seed(3);
    auto w = open<fmQZ0101>();
    w->fgList->setRow(2);
    w->cmdAddnew->click();
    w->txtParamID->setText(QStringLiteral("typed"));
    QTest::keyClick(w->txtParamID, Qt::Key_F4);
    EXPECT_EQ(w->Mode(), RecordFormBase::BROWSEMODE);
    EXPECT_EQ(w->txtParamID->text(), QStringLiteral("P02"));
    EXPECT_EQ(w->DisplayedRow(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM xxPARAM")), QStringLiteral("3"));
}

// The only row deleted: INITMODE with an empty page. The last row deleted: the new last row.
// A list emptied by a query: Delete says there is nothing and stays disabled.
TEST_P(ParameterWindow, DeletingTheOnlyAndTheLastRow)
{
    seed(3);
    auto w = open<fmQZ0101>();
    w->cmdLast->click();
    w->cmdDelete->click();
    EXPECT_EQ(w->fgList->Rows(), 3);
    EXPECT_EQ(w->fgList->Row(), 2);
    EXPECT_EQ(w->txtParamID->text(), QStringLiteral("P02"));
    EXPECT_EQ(w->elaMsg->Caption(), QStringLiteral("第2/2筆資料"));

    exec(QStringLiteral("DELETE FROM xxPARAM WHERE ParamID = 'P01'"));
    w->cmdQuery->click();
    ASSERT_EQ(w->fgList->Rows(), 2);
    w->cmdDelete->click();
    EXPECT_EQ(w->Mode(), RecordFormBase::INITMODE);
    EXPECT_TRUE(w->txtParamID->text().isEmpty());
    EXPECT_TRUE(w->txtParamID->isReadOnly());

    seed(1);
    w->cmdQuery->click();
    exec(QStringLiteral("DELETE FROM xxPARAM"));
    w->cmdQuery->click(); // finds nothing: the mode and the page stay
    EXPECT_EQ(w->Mode(), RecordFormBase::BROWSEMODE);
    EXPECT_EQ(w->txtParamID->text(), QStringLiteral("P01"));
    w->cmdDelete->click();
    EXPECT_EQ(w->elaMsg->Caption(), msg("NoDataToDelete"));
    EXPECT_FALSE(w->cmdDelete->isEnabled());
}

// The four moves and their keys at both ends of twelve records; the keys do nothing while their
// button is disabled and go on to the box (Home and End move its caret).
TEST_P(ParameterWindow, NavigationByButtonsAndKeys)
{
    seed(12);
    auto w = open<fmQZ0101>();
    w->fgList->setFocus();
    struct Move
    {
        int key;
        int row;
        const char* message; // the panel afterwards: the counter, or a message key
    };
    const Move moves[] = {
        {Qt::Key_PageUp, 1, "RecBOF"},  {Qt::Key_Home, 1, "RecBOF"},  {Qt::Key_PageDown, 2, nullptr},
        {Qt::Key_PageDown, 3, nullptr}, {Qt::Key_End, 12, nullptr},   {Qt::Key_PageDown, 12, "RecEOF"},
        {Qt::Key_End, 12, "RecEOF"},    {Qt::Key_PageUp, 11, nullptr}, {Qt::Key_Home, 1, nullptr},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.key);
        // The grid's own handling of the key is not what is tested: the key goes to a button.
        w->cmdAddnew->setFocus();
        key(m.key);
        EXPECT_EQ(w->fgList->Row(), m.row);
        EXPECT_EQ(w->txtParamID->text(), QStringLiteral("P%1").arg(m.row, 2, 10, QLatin1Char('0')));
        EXPECT_EQ(w->elaMsg->Caption(),
                  m.message ? msg(m.message) : QStringLiteral("第%1/12筆資料").arg(m.row));
    }
    w->cmdNext->click();
    w->cmdNext->click();
    EXPECT_EQ(w->elaMsg->Caption(), QStringLiteral("第3/12筆資料"));
    w->cmdPrevious->click();
    w->cmdFirst->click();
    w->cmdFirst->click();
    EXPECT_EQ(w->elaMsg->Caption(), msg("RecBOF"));
    w->cmdLast->click();
    w->cmdNext->click();
    EXPECT_EQ(w->elaMsg->Caption(), msg("RecEOF"));

    // F2 and F4 are dead while browsing; in an add the moves are.
    key(Qt::Key_F2);
    key(Qt::Key_F4);
    EXPECT_EQ(w->Mode(), RecordFormBase::BROWSEMODE);
    w->cmdAddnew->click();
    w->txtParamID->setText(QStringLiteral("ABCD"));
    w->txtParamID->setCursorPosition(2);
    for (int k : {Qt::Key_Home, Qt::Key_PageDown, Qt::Key_PageUp})
        key(k);
    EXPECT_EQ(w->txtParamID->cursorPosition(), 0);
    key(Qt::Key_End);
    EXPECT_EQ(w->txtParamID->cursorPosition(), 4);
    EXPECT_EQ(w->fgList->Row(), 12);
    EXPECT_EQ(w->Mode(), RecordFormBase::ADDNEWMODE);
    EXPECT_EQ(w->txtParamID->text(), QStringLiteral("ABCD"));

    // With an empty list the moves show nothing.
    w->cmdCancel->click();
    exec(QStringLiteral("DELETE FROM xxPARAM"));
    w->cmdQuery->click();
    w->elaMsg->setCaption(QStringLiteral("x"));
    w->cmdFirst->click();
    EXPECT_TRUE(w->elaMsg->Caption().isEmpty());
}

// The print question presets No: Enter on it prints every column at once.
TEST_P(ParameterWindow, EnterOnThePrintQuestionPrintsAllColumns)
{
    seed(2);
    auto w = open<fmQZ0101>();
    setSystemServices(nullptr); // the real question box
    bool asked = false;
    whenModalShownOf("QMessageBox", [&](QWidget* box) {
        asked = static_cast<QMessageBox*>(box)->text() == QStringLiteral("是否要選擇列印欄位?");
        QTest::keyClick(box, Qt::Key_Return);
    });
    int columns = 0;
    withReport([&] { w->cmdPrint->click(); },
               [&](frmPrint& report) {
                   EXPECT_EQ(report.fvHeader.toString(), QStringLiteral("基本資料列印"));
                   EXPECT_EQ(report.fvProgID.toString(), programName());
                   for (int c = 0; c < w->fgList->Cols(); ++c)
                       columns += w->fgList->ColHidden(c) ? 0 : 1;
               });
    setSystemServices(&services.rec);
    EXPECT_TRUE(asked);
    EXPECT_EQ(columns, 7);
    EXPECT_EQ(w->Mode(), RecordFormBase::BROWSEMODE);
    EXPECT_EQ(gMsg, QStringLiteral("是否要選擇列印欄位?"));
}

// Columns picked by their headers and dragged: the report holds only those, in the dragged
// order; afterwards the grid has its columns, order and widths back and sorts again.
TEST_P(ParameterWindow, PrintOfPickedColumnsInTheirDraggedOrder)
{
    seed(3);
    auto w = open<fmQZ0101>();
    QHeaderView* header = w->fgList->horizontalHeader();
    EXPECT_EQ(header->sortIndicatorSection(), -1); // no column is marked before a sort
    w->fgList->setColWidth(3, 2400);
    w->fgList->setRow(2);
    QList<int> widths;
    QStringList heads;
    for (int c = 0; c < w->fgList->Cols(); ++c) {
        widths << w->fgList->ColWidth(c);
        heads << w->fgList->TextMatrix(0, c);
    }
    const QString rows = cells(*w->fgList, 2);

    services.rec.boxAnswers = {vbYes};
    w->cmdPrint->click();
    ASSERT_EQ(w->Mode(), RecordFormBase::PRINTCFGMODE);
    EXPECT_EQ(w->elaMsg->Caption(), QStringLiteral("請點選標題區選擇要列印的欄位"));
    EXPECT_TRUE(QFile::exists(dataFolder + QStringLiteral("/Fg") + programName() + QStringLiteral(".Ptmp")));
    auto headerAt = [&](int col) { return QPoint(header->sectionViewportPosition(col) + 5, header->height() / 2); };
    header->moveSection(2, 0); // 參數名稱 dragged to the front
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, headerAt(1)); // 序號, now second
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::ControlModifier, headerAt(0));
    ASSERT_EQ(w->fgList->TextMatrix(0, 0), QStringLiteral("參數名稱"));

    const QString pdf = dir.filePath(QStringLiteral("picked.pdf"));
    withReport([&] { w->cmdEXEC->click(); }, [&](frmPrint& report) { report.vsp->SavePDF(pdf); });
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("名稱1"))) << text.toStdString();
    const int name = int(text.indexOf(QStringLiteral("參數名稱"))), number = int(text.indexOf(QStringLiteral("序號")));
    EXPECT_GE(name, 0);
    EXPECT_GT(number, name);
    for (const char* gone : {"參數代號", "參數設定", "建檔日期", "P01", "V1"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(gone))) << gone;

    EXPECT_EQ(w->Mode(), RecordFormBase::BROWSEMODE);
    EXPECT_EQ(w->elaMsg->Caption(), msg("PrintOK"));
    for (int c = 0; c < w->fgList->Cols(); ++c) {
        EXPECT_EQ(w->fgList->TextMatrix(0, c), heads[c]) << c;
        EXPECT_EQ(w->fgList->ColWidth(c), widths[c]) << c;
        EXPECT_FALSE(w->fgList->ColHidden(c)) << c;
    }
    EXPECT_EQ(cells(*w->fgList, 2), rows);
    EXPECT_EQ(w->fgList->Row(), 2); // the header clicks moved it; the row shown is current again
    EXPECT_EQ(w->DisplayedRow(), 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, headerAt(1));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, headerAt(1));
    EXPECT_EQ(w->fgList->TextMatrix(1, 1), QStringLiteral("P03")); // sorted by a header click again

    // Nothing picked: every column is printed.
    services.rec.boxAnswers = {vbYes};
    w->cmdPrint->click();
    int shown = 0;
    withReport([&] { w->cmdEXEC->click(); },
               [&](frmPrint&) {
                   for (int c = 0; c < w->fgList->Cols(); ++c)
                       shown += w->fgList->ColHidden(c) ? 0 : 1;
               });
    EXPECT_EQ(shown, 7);
}

// Without the data folder the print-column mode cannot begin: the error is reported and the
// window stays browsing. A layout file that cannot be read back: the list is read again.
TEST_P(ParameterWindow, LayoutFileFaultsEndInBrowsing)
{
    seed(2);
    auto w = open<fmQZ0101>();
    ASSERT_TRUE(QDir(dataFolder).removeRecursively());
    services.rec.boxAnswers = {vbYes};
    w->cmdPrint->click();
    EXPECT_EQ(w->Mode(), RecordFormBase::BROWSEMODE);
    EXPECT_TRUE(errorLog().contains(QStringLiteral("SetPrintCfgMode")));
    EXPECT_TRUE(w->cmdPrint->isEnabled());
    EXPECT_FALSE(w->cmdEXEC->isEnabled());
    EXPECT_NE(w->elaMsg->Caption(), QStringLiteral("請點選標題區選擇要列印的欄位"));

    ASSERT_TRUE(QDir().mkpath(dataFolder));
    services.rec.boxAnswers = {vbYes};
    w->cmdPrint->click();
    ASSERT_EQ(w->Mode(), RecordFormBase::PRINTCFGMODE);
    w->fgList->horizontalHeader()->moveSection(3, 0);
    QFile damaged(dataFolder + QStringLiteral("/Fg") + programName() + QStringLiteral(".Ptmp"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("not a grid\r\n");
    damaged.close();
    seed(1); // the list read again shows it
    w->cmdCancel->click();
    EXPECT_EQ(w->Mode(), RecordFormBase::BROWSEMODE);
    EXPECT_TRUE(errorLog().contains(QStringLiteral("cmdCancel_Click")));
    EXPECT_EQ(w->fgList->Rows(), 4);
    EXPECT_EQ(w->fgList->TextMatrix(0, 0), QStringLiteral("序號"));
    EXPECT_EQ(w->fgList->TextMatrix(1, 1), QStringLiteral("P01"));
    EXPECT_FALSE(w->fgList->ExplorerBarMove());
    EXPECT_TRUE(w->fgList->ExplorerBarSort());
}

// Closing asks nothing in any mode, and the layout file stays.
TEST_P(ParameterWindow, ClosingAsksNothing)
{
    seed(1);
    auto w = open<fmQZ0101>();
    services.rec.boxAnswers = {vbYes};
    w->cmdPrint->click();
    ASSERT_EQ(w->Mode(), RecordFormBase::PRINTCFGMODE);
    const int before = boxes();
    w->close();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(boxes(), before);
    EXPECT_TRUE(QFile::exists(w->LayoutFile().replace(QLatin1Char('\\'), QLatin1Char('/'))));
}

ZEL_WRITER_ENGINES(ParameterWindow);

} // namespace
