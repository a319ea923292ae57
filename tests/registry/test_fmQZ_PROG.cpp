// The program table window: the grid bound to QZ_PROG, edited in place, its modes, the
// print-column mode's way back through the query dialog and the auto-run entry of the parameter
// file, on PostgreSQL and SQLite.
#include "RecordWindowSite.h"
#include "support/GridInput.h"

#include "platform/AnsiCodec.h"
#include "platform/ClientRecordset.h"
#include "registry/fmQZ_PROG.h"
#include "registry/fmQueryProg.h"

#include <QFile>
#include <QHeaderView>

using namespace zel;
using namespace zel::test;

namespace {

class ProgramsWindow : public RecordWindowSite
{
protected:
    void addProg(const QString& apid, const QString& progID, const QString& name = QString())
    {
        exec(QStringLiteral("INSERT INTO QZ_PROG (APID, ProgID, ProgName, ProgType, Remark, FileDate) VALUES "
                            "('%1', '%2', '%3', 'EXE', '', %4)")
                 .arg(apid, progID, name, gNowSQL));
    }
    // The rows of QZ_PROG as the window lists them at opening: RNo|APID|ProgID|ProgName.
    QStringList tableRows()
    {
        QStringList out;
        RecordsetPtr rs = cnn->OpenRecordset(
            QStringLiteral("SELECT RNo, APID, ProgID, ProgName FROM QZ_PROG ORDER BY APID, ProgID"));
        for (; !rs->EOF_(); rs->MoveNext())
            out << QStringList{rs->value(0).toString(), rs->value(1).toString(), rs->value(2).toString(),
                               rs->value(3).toString()}
                       .join('|');
        return out;
    }
    static QStringList gridRows(const FlexGrid& g)
    {
        QStringList out;
        for (int r = 1; r < g.Rows(); ++r)
            out << QStringList{g.TextMatrix(r, 0), g.TextMatrix(r, 1), g.TextMatrix(r, 2), g.TextMatrix(r, 3)}
                       .join('|');
        return out;
    }
    // Mode word, enabled commands, the grid's editing and binding, the focused control.
    static QString progState(const fmQZ_PROG& w)
    {
        QStringList on;
        for (const QPushButton* b : {w.cmdAddnew, w.cmdQuery, w.cmdUpdate, w.cmdDelete, w.cmdPrint, w.cmdBrowse,
                                     w.cmdFirst, w.cmdPrevious, w.cmdNext, w.cmdLast, w.cmdEXEC, w.cmdCancel,
                                     w.cmdAutoProg})
            if (b->isEnabled())
                on << b->objectName().mid(3);
        const QWidget* focus = QApplication::focusWidget();
        return QStringLiteral("%1 %2 on=%3 grid=%4,%5 focus=%6")
            .arg(w.Mode(), w.lblMode->text(), on.join(','),
                 w.fgEdit->Editable() == FlexGrid::EditNone ? QStringLiteral("read") : QStringLiteral("edit"),
                 w.isBound() ? QStringLiteral("bound") : QStringLiteral("free"),
                 focus ? focus->objectName() : QString());
    }
    // Answers the next query dialog: the system code, then OK or Cancel.
    static void answerQuery(const QString& apid, bool confirm, bool* shown = nullptr)
    {
        whenModalShownOf("zel::fmQueryProg", [=](QWidget* d) {
            if (shown)
                *shown = true;
            auto* q = static_cast<fmQueryProg*>(d);
            q->txtAPID->setText(apid);
            (confirm ? q->cmdOK : q->cmdCancel)->click();
        });
    }
    void printColumnsAndLeave(fmQZ_PROG& w, bool confirm, const QString& apid, bool confirmQuery)
    {
        services.rec.boxAnswers = {vbYes};
        w.cmdPrint->click();
        ASSERT_EQ(w.Mode(), RecordFormBase::PRINTCFGMODE);
        EXPECT_FALSE(w.isBound());
        EXPECT_EQ(w.elaMsg->Caption(), QStringLiteral("請點選標題區選擇要列印的欄位"));
        // The user drags the program code before the system code.
        w.fgEdit->horizontalHeader()->moveSection(2, 1);
        ASSERT_EQ(w.fgEdit->TextMatrix(0, 1), QStringLiteral("程式代號"));
        bool asked = false;
        answerQuery(apid, confirmQuery, &asked);
        if (confirm)
            withReport([&] { w.cmdEXEC->click(); });
        else
            w.cmdCancel->click();
        EXPECT_TRUE(asked) << "leaving the print-column mode asks for the query";
    }
};

// The commands, the grid's editing and binding in every mode, from an empty table on; the
// navigation keys act only while their buttons are enabled.
TEST_P(ProgramsWindow, EveryModeSetsItsCommandsAndGrid)
{
    auto w = open<fmQZ_PROG>();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("fmQZ_PROG"));
    EXPECT_EQ(w->lblHead[0]->text(), QStringLiteral("QZ_PROG"));
    EXPECT_EQ(w->lblStatus->text(), w->lblStatus->toolTip());
    EXPECT_EQ(w->tabPage->currentIndex(), 1);
    const QString browse =
        QStringLiteral("BROWSEMODE BROWSEMODE on=Addnew,Query,Update,Delete,Print,%1First,Previous,Next,Last,AutoProg "
                       "grid=read,bound");
    const QString editing = QStringLiteral(" on=EXEC,Cancel,AutoProg grid=edit,bound");
    struct Step
    {
        const char* what;
        std::function<void()> act;
        QString expected; // without the focus
    };
    const Step steps[] = {
        {"open on an empty table", [] {}, browse.arg("Browse,")},
        {"update with no row", [&] { w->cmdUpdate->click(); }, browse.arg("Browse,")},
        {"F2 while browsing", [&] { QTest::keyClick(w->fgEdit, Qt::Key_F2); }, browse.arg("Browse,")},
        {"auto-run with no row", [&] { w->cmdAutoProg->click(); }, browse.arg("Browse,")},
        {"add", [&] { w->cmdAddnew->click(); }, QStringLiteral("ADDNEWMODE ADDNEWMODE") + editing},
        {"confirm", [&] { w->cmdEXEC->click(); }, browse.arg(QString())},
        {"update", [&] { w->cmdUpdate->click(); }, QStringLiteral("UPDATEMODE UPDATEMODE") + editing},
        {"F4 cancels", [&] { QTest::keyClick(w->fgEdit, Qt::Key_F4); }, browse.arg(QString())},
        {"print, choosing columns",
         [&] {
             services.rec.boxAnswers = {vbYes};
             w->cmdPrint->click();
         },
         QStringLiteral("PRINTCFGMODE PRINTCFGMODE on=EXEC,Cancel,AutoProg grid=read,free")},
        {"cancel, query cancelled", [&] { answerQuery(QString(), false); w->cmdCancel->click(); },
         browse.arg(QString())},
        {"query cancelled while browsing", [&] { answerQuery(QString(), false); w->cmdQuery->click(); },
         browse.arg(QString())},
    };
    for (const Step& s : steps) {
        s.act();
        QApplication::processEvents();
        QString now = progState(*w);
        now = now.left(now.indexOf(QStringLiteral(" focus=")));
        EXPECT_EQ(now, s.expected) << s.what;
        if (QLatin1String(s.what) == QLatin1String("print, choosing columns")) {
            EXPECT_EQ(QApplication::focusWidget(), w->cmdEXEC);
        }
        if (QLatin1String(s.what) == QLatin1String("open on an empty table")) {
            EXPECT_EQ(w->fgEdit->Rows(), 1);
        }
    }
    EXPECT_FALSE(QFile::exists(gIniFile)) << "no auto-run entry without a row";
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("是否要選擇列印欄位?")});

    // Navigation moves the current row without a word; keys act as the buttons.
    for (int i = 0; i < 4; ++i)
        addProg(QStringLiteral("ZEL"), QStringLiteral("P%1").arg(i));
    answerQuery(QString(), true);
    w->cmdQuery->click();
    ASSERT_EQ(w->fgEdit->Rows(), 6);
    const std::pair<std::function<void()>, int> moves[] = {
        {[&] { w->cmdLast->click(); }, 5},  {[&] { w->cmdNext->click(); }, 5},
        {[&] { QTest::keyClick(w->cmdAutoProg, Qt::Key_PageUp); }, 4}, {[&] { w->cmdFirst->click(); }, 1},
        {[&] { w->cmdPrevious->click(); }, 1}, {[&] { QTest::keyClick(w->cmdAutoProg, Qt::Key_End); }, 5},
    };
    for (const auto& [move, row] : moves) {
        move();
        EXPECT_EQ(w->fgEdit->Row(), row);
        EXPECT_TRUE(w->elaMsg->Caption().isEmpty());
    }
}

// Add, edit and delete in the grid reach QZ_PROG at once; after closing and reopening the grid
// shows what the table holds. Add on an empty table shows the new row's number as row 1 with the
// workstation's time; Enter moves on as Tab; the number and the two dates are refused on both
// engines; a delete asks first and No keeps the row.
TEST_P(ProgramsWindow, EditsInTheGridReachTheTable)
{
    auto w = open<fmQZ_PROG>();
    FlexGrid& g = *w->fgEdit;
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    w->cmdAddnew->click();
    ASSERT_EQ(g.Rows(), 2);
    const QString rno = scalar(QStringLiteral("SELECT max(RNo) FROM QZ_PROG"));
    EXPECT_EQ(g.TextMatrix(1, 0), rno);
    EXPECT_EQ(g.Row(), 1);
    EXPECT_EQ(g.Col(), 1);
    const QDateTime fileDate = toDate(row(QStringLiteral("QZ_PROG"), rno)->value(QStringLiteral("FileDate")));
    EXPECT_TRUE(fileDate >= before && fileDate <= QDateTime::currentDateTime()) << fileDate.toString().toStdString();
    EXPECT_EQ(g.TextMatrix(1, 6), fileDate.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));

    // The Enter that ends a cell's edit is the editor's; Enter on the cell then moves on as Tab,
    // from the last column to the next row.
    const auto enter = [&] {
        QTest::keyClick(&g, Qt::Key_Return);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    };
    typeCell(g, 1, 1, QStringLiteral("ZEL"));
    EXPECT_EQ(g.Col(), 1);
    enter();
    EXPECT_EQ(g.Col(), 2) << "Enter moves on as Tab";
    EXPECT_TRUE(w->isVisible()) << "Enter pressed no button of the window";
    typeCell(g, 1, 2, QStringLiteral(" 日結報表 "));
    enter();
    EXPECT_EQ(g.Col(), 3);
    EXPECT_TRUE(w->elaMsg->Caption().isEmpty());
    w->cmdEXEC->click();
    ASSERT_EQ(w->Mode(), RecordFormBase::BROWSEMODE);
    RecordsetPtr stored = row(QStringLiteral("QZ_PROG"), rno);
    EXPECT_EQ(stored->value(QStringLiteral("APID")).toString(), QStringLiteral("ZEL"));
    EXPECT_EQ(stored->value(QStringLiteral("ProgID")).toString(), QStringLiteral(" 日結報表 ")) << "as typed";
    EXPECT_TRUE(stored->value(QStringLiteral("UpdDate")).isNull());

    addProg(QStringLiteral("VK"), QStringLiteral("VKPOS"), QStringLiteral("前台"));
    addProg(QStringLiteral("VK"), QStringLiteral("VKRPT"), QStringLiteral("報表"));
    answerQuery(QString(), true);
    w->cmdQuery->click();
    ASSERT_EQ(g.Rows(), 4);

    // The number and the dates refuse an edit; the other columns take any text, the empty one too.
    w->cmdUpdate->click();
    for (int col : {0, 6, 7}) {
        g.setRow(2);
        g.setCol(col);
        QTest::keyClick(&g, Qt::Key_X);
        EXPECT_EQ(g.indexWidget(g.currentIndex()), nullptr) << col;
        EXPECT_EQ(w->elaMsg->Caption(), QStringLiteral("本欄位不能修改")) << col;
        EXPECT_EQ(gMsg, QStringLiteral("本欄位不能修改"));
    }
    typeCell(g, 2, 3, QString());
    EXPECT_TRUE(w->elaMsg->Caption().isEmpty());
    typeCell(g, 3, 5, QStringLiteral("備註'"));
    w->cmdCancel->click(); // Cancel undoes nothing in UPDATEMODE
    EXPECT_EQ(scalar(QStringLiteral("SELECT ProgName FROM QZ_PROG WHERE ProgID = 'VKPOS'")), QString());
    EXPECT_EQ(scalar(QStringLiteral("SELECT Remark FROM QZ_PROG WHERE ProgID = 'VKRPT'")), QStringLiteral("備註'"));

    // A delete asks; No keeps the row, Yes deletes it and the new last row is current.
    g.setRow(3);
    services.rec.boxAnswers = {vbNo};
    w->cmdDelete->click();
    ASSERT_FALSE(services.rec.boxes.isEmpty());
    EXPECT_EQ(services.rec.boxes.last().text, QStringLiteral("確定要刪除?"));
    EXPECT_EQ(services.rec.boxes.last().buttons, int(vbYesNo));
    EXPECT_EQ(count(QStringLiteral("QZ_PROG")), 3);
    w->cmdDelete->click(); // the preset Yes
    EXPECT_EQ(count(QStringLiteral("QZ_PROG")), 2);
    EXPECT_EQ(g.Rows(), 3);
    EXPECT_EQ(g.Row(), 2);
    EXPECT_EQ(w->Mode(), RecordFormBase::BROWSEMODE);

    const QStringList shown = gridRows(g);
    w->cmdExit->click();
    w.reset();
    auto again = open<fmQZ_PROG>();
    EXPECT_EQ(gridRows(*again->fgEdit), tableRows());
    EXPECT_EQ(tableRows().size(), 2);
    EXPECT_EQ(shown.size(), 2);
}

// Cancel of an Add deletes the row that Add inserted (only that one: edits of other rows made
// meanwhile stay); Confirm keeps it; an insert that failed leaves nothing to delete.
TEST_P(ProgramsWindow, CancelledAddLeavesNoRow)
{
    addProg(QStringLiteral("VK"), QStringLiteral("VKPOS"));
    auto w = open<fmQZ_PROG>();
    FlexGrid& g = *w->fgEdit;
    w->cmdAddnew->click();
    ASSERT_EQ(count(QStringLiteral("QZ_PROG")), 2);
    typeCell(g, 2, 1, QStringLiteral("TMP"));
    typeCell(g, 1, 3, QStringLiteral("改過"));
    w->cmdCancel->click();
    EXPECT_EQ(w->Mode(), RecordFormBase::BROWSEMODE);
    EXPECT_EQ(count(QStringLiteral("QZ_PROG")), 1);
    EXPECT_EQ(g.Rows(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT ProgName FROM QZ_PROG")), QStringLiteral("改過"));

    w->cmdAddnew->click();
    w->cmdEXEC->click();
    EXPECT_EQ(count(QStringLiteral("QZ_PROG")), 2) << "Confirm keeps the empty row";

    exec(QStringLiteral("DROP TABLE QZ_PROG"));
    w->cmdAddnew->click();
    EXPECT_EQ(w->Mode(), RecordFormBase::ADDNEWMODE);
    ASSERT_FALSE(boxTexts().isEmpty());
    EXPECT_TRUE(boxTexts().last().contains(QStringLiteral("ExecAddNew")));
    const int boxesBefore = boxes();
    w->cmdCancel->click();
    EXPECT_EQ(boxes(), boxesBefore);
    EXPECT_EQ(w->Mode(), RecordFormBase::BROWSEMODE);
}

// A write that the table refuses is reported and the row shows what the table holds: a change
// made meanwhile on another workstation, a text too long for its column (PostgreSQL), a delete of
// a row that is already gone.
TEST_P(ProgramsWindow, RefusedWritesAreReportedAndShowTheTable)
{
    addProg(QStringLiteral("VK"), QStringLiteral("VKPOS"), QStringLiteral("前台"));
    addProg(QStringLiteral("VK"), QStringLiteral("VKRPT"), QStringLiteral("報表"));
    auto w = open<fmQZ_PROG>();
    FlexGrid& g = *w->fgEdit;
    ConnectionPtr other;
    ASSERT_TRUE(ConnectADO(site->hqConnStr(), other));
    w->cmdUpdate->click();

    other->Execute(QStringLiteral("UPDATE QZ_PROG SET ProgName = '別人改的' WHERE ProgID = 'VKPOS'"));
    typeCell(g, 1, 3, QStringLiteral("我改的"));
    ASSERT_FALSE(boxTexts().isEmpty());
    EXPECT_TRUE(boxTexts().last().contains(QStringLiteral("fgEdit_DataError"))) << boxTexts().last().toStdString();
    EXPECT_EQ(g.TextMatrix(1, 3), QStringLiteral("別人改的"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT ProgName FROM QZ_PROG WHERE ProgID = 'VKPOS'")),
              QStringLiteral("別人改的"));
    // The next edit of that row goes through.
    typeCell(g, 1, 3, QStringLiteral("我改的"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT ProgName FROM QZ_PROG WHERE ProgID = 'VKPOS'")), QStringLiteral("我改的"));

    if (GetParam() == DbEngine::PostgreSQL) {
        const int before = boxes();
        typeCell(g, 2, 1, QString(21, QLatin1Char('A')));
        EXPECT_EQ(boxes(), before + 1);
        EXPECT_EQ(g.TextMatrix(2, 1), QStringLiteral("VK"));
    }
    w->cmdEXEC->click();

    other->Execute(QStringLiteral("DELETE FROM QZ_PROG WHERE ProgID = 'VKRPT'"));
    g.setRow(2);
    const int before = boxes();
    w->cmdDelete->click();
    ASSERT_EQ(boxes(), before + 2); // the question, then the report
    EXPECT_TRUE(boxTexts().last().contains(QStringLiteral("cmdDelete_Click")));
    EXPECT_EQ(g.Rows(), 2) << "the row the table no longer holds leaves the grid";
    other->Close();
}

// A table that cannot be read: the opening reports "InitForm" and leaves the window as designed
// ("EDIT", every command enabled, only the header row); a query whose binding fails reports
// "ExecQuery", keeps the grid and gives the query command back with the focus.
TEST_P(ProgramsWindow, OpeningAndBindingFailuresAreReported)
{
    exec(QStringLiteral("ALTER TABLE QZ_PROG RENAME TO QZ_PROG_AWAY"));
    {
        auto w = open<fmQZ_PROG>();
        ASSERT_FALSE(boxTexts().isEmpty());
        EXPECT_TRUE(boxTexts().last().contains(QStringLiteral("InitForm"))) << boxTexts().last().toStdString();
        EXPECT_EQ(progState(*w).section(QStringLiteral(" focus="), 0, 0),
                  QStringLiteral(" EDIT on=Addnew,Query,Update,Delete,Print,Browse,First,Previous,Next,Last,EXEC,"
                                 "Cancel,AutoProg grid=read,free"));
        EXPECT_EQ(w->fgEdit->Rows(), 1);
    }
    exec(QStringLiteral("ALTER TABLE QZ_PROG_AWAY RENAME TO QZ_PROG"));
    addProg(QStringLiteral("VK"), QStringLiteral("VKPOS"), QStringLiteral("前台"));
    auto w = open<fmQZ_PROG>();
    ASSERT_TRUE(w->isBound());
    // The count passes, then the table goes before the rows are read.
    whenModalShownOf("zel::fmQueryProg", [&](QWidget* d) {
        static_cast<fmQueryProg*>(d)->cmdOK->click();
        exec(QStringLiteral("ALTER TABLE QZ_PROG RENAME TO QZ_PROG_AWAY"));
    });
    const int before = boxes();
    w->cmdQuery->click();
    exec(QStringLiteral("ALTER TABLE QZ_PROG_AWAY RENAME TO QZ_PROG"));
    ASSERT_EQ(boxes(), before + 1);
    EXPECT_TRUE(boxTexts().last().contains(QStringLiteral("ExecQuery"))) << boxTexts().last().toStdString();
    EXPECT_TRUE(w->cmdQuery->isEnabled());
    EXPECT_EQ(w->focusWidget(), w->cmdQuery);
    EXPECT_TRUE(w->isBound());
    EXPECT_EQ(gridRows(*w->fgEdit), tableRows());
}

// The print-column mode detaches the grid; leaving it passes through the query dialog: a
// confirmed query binds the grid to its rows in the table's column order, a cancelled one binds
// it again on the statement it showed before, so edits, deletions and the auto-run entry work on
// the table again (never on the moved columns only on screen).
TEST_P(ProgramsWindow, PrintColumnModeBindsTheGridAgain)
{
    addProg(QStringLiteral("VK"), QStringLiteral("VKPOS"), QStringLiteral("前台"));
    addProg(QStringLiteral("ZEL"), QStringLiteral("ZELRPT"), QStringLiteral("報表"));
    addProg(QStringLiteral("ZEL"), QStringLiteral("ZELLOAD"), QStringLiteral("轉檔"));
    gIniFile = dir.filePath(QStringLiteral("ZEL.INI"));
    auto w = open<fmQZ_PROG>();
    FlexGrid& g = *w->fgEdit;

    // Without the column mode: the report at once, the mode stays.
    withReport([&] { w->cmdPrint->click(); });
    EXPECT_EQ(w->Mode(), RecordFormBase::BROWSEMODE);

    // Confirmed: printed, then the query's rows (by RNo) in the table's column order.
    printColumnsAndLeave(*w, true, QStringLiteral("ZEL"), true);
    EXPECT_EQ(w->Mode(), RecordFormBase::BROWSEMODE);
    EXPECT_EQ(w->elaMsg->Caption(), QStringLiteral("列印完成"));
    EXPECT_TRUE(w->isBound());
    EXPECT_EQ(g.TextMatrix(0, 1), QStringLiteral("系統代號"));
    EXPECT_EQ(gridRows(g).size(), 2);
    EXPECT_EQ(g.TextMatrix(1, 2), QStringLiteral("ZELRPT"));
    EXPECT_TRUE(g.ExplorerBarSort());
    EXPECT_FALSE(g.ExplorerBarMove());

    // Cancelled, both ways out: bound again on the rows shown before.
    printColumnsAndLeave(*w, false, QString(), false);
    printColumnsAndLeave(*w, true, QString(), false);
    EXPECT_EQ(w->Mode(), RecordFormBase::BROWSEMODE);
    ASSERT_TRUE(w->isBound());
    EXPECT_EQ(g.TextMatrix(0, 1), QStringLiteral("系統代號"));
    EXPECT_EQ(gridRows(g).size(), 2);

    w->cmdUpdate->click();
    typeCell(g, 1, 3, QStringLiteral("改名"));
    w->cmdEXEC->click();
    EXPECT_EQ(scalar(QStringLiteral("SELECT ProgName FROM QZ_PROG WHERE ProgID = 'ZELRPT'")), QStringLiteral("改名"));
    g.setRow(1);
    w->cmdAutoProg->click();
    EXPECT_EQ(w->elaMsg->Caption(), QStringLiteral("ZEL/ZELRPT.EXE"));
    g.setRow(2);
    w->cmdDelete->click();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM QZ_PROG WHERE ProgID = 'ZELLOAD'")), QStringLiteral("0"));

    // An addition while bound shows the whole list with the new row last.
    w->cmdAddnew->click();
    EXPECT_EQ(g.Rows(), 3);
    EXPECT_EQ(g.TextMatrix(2, 0), scalar(QStringLiteral("SELECT max(RNo) FROM QZ_PROG")));
    w->cmdEXEC->click();
}

// The auto-run entry: the current row's system code and program code + ".EXE" into section PARAM
// of the parameter file, as CP950 lines ending in CR LF, every other line kept; empty cells are
// written as they are.
TEST_P(ProgramsWindow, AutoRunEntryGoesIntoTheParameterFile)
{
    addProg(QStringLiteral("ZEL"), QStringLiteral("ZELRPT"), QStringLiteral("報表"));
    exec(QStringLiteral("INSERT INTO QZ_PROG (FileDate) VALUES (%1)").arg(gNowSQL));
    gIniFile = dir.filePath(QStringLiteral("ZEL.INI"));
    const QByteArray before = ansi::encode(QStringLiteral(
        "; 主程式參數\r\n[PARAM]\r\nDBKind=PG_SQL\r\n門市=台北店\r\nAUTOPROGID=OLD.EXE\r\n[其他]\r\nX=1\r\n"));
    {
        QFile f(gIniFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    auto w = open<fmQZ_PROG>();
    // The engines sort the row without a system code first or last.
    const int zel = w->fgEdit->TextMatrix(1, 1) == QStringLiteral("ZEL") ? 1 : 2;
    w->fgEdit->setRow(zel);
    ASSERT_EQ(w->fgEdit->TextMatrix(zel, 1), QStringLiteral("ZEL"));
    w->cmdAutoProg->click();
    EXPECT_EQ(w->elaMsg->Caption(), QStringLiteral("ZEL/ZELRPT.EXE"));
    const auto bytes = [&] {
        QFile f(gIniFile);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    };
    EXPECT_EQ(bytes(), ansi::encode(QStringLiteral("; 主程式參數\r\n[PARAM]\r\nDBKind=PG_SQL\r\n門市=台北店\r\n"
                                                   "AUTOPROGID=ZELRPT.EXE\r\nAUTOAPID=ZEL\r\n[其他]\r\nX=1\r\n")));
    w->fgEdit->setRow(3 - zel);
    w->cmdAutoProg->click();
    EXPECT_EQ(w->elaMsg->Caption(), QStringLiteral("/.EXE"));
    EXPECT_EQ(bytes(), ansi::encode(QStringLiteral("; 主程式參數\r\n[PARAM]\r\nDBKind=PG_SQL\r\n門市=台北店\r\n"
                                                   "AUTOPROGID=.EXE\r\nAUTOAPID=\r\n[其他]\r\nX=1\r\n")));
}

ZEL_WRITER_ENGINES(ProgramsWindow);

} // namespace
