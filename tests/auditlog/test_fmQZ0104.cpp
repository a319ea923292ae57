// The audit-log browser on PostgreSQL and SQLite: its opening state, the query through its
// dialog, the row order, the record page, the page toggle, navigation and keys, printing with and
// without the choice of columns, and that nothing it does writes a log row.
#include "../registry/RecordWindowSite.h"

#include "auditlog/fmQZ0104.h"
#include "auditlog/fmQZ0104Qry.h"
#include "foundation/basMsg.h"

#include <QDir>
#include <QHeaderView>
#include <QPlainTextEdit>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

using namespace zel;
using namespace zel::test;

namespace {

class AuditBrowser : public RecordWindowSite
{
protected:
    void SetUp() override
    {
        RecordWindowSite::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The users alternate, so that a user query picks every other row.
        for (int i = 1; i <= 12; ++i)
            cnn->Execute(
                QStringLiteral("INSERT INTO xxAPLOG (UserID, LoginWS, ProgID, ActionID, LogMsg, Remark, "
                               "FileDate, Action) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                {i % 2 ? QStringLiteral("abc") : QStringLiteral("xyz"), QStringLiteral("WS%1").arg(i),
                 QStringLiteral("P%1").arg(i % 3), QStringLiteral("LOAD"), QStringLiteral("訊息%1").arg(i),
                 QStringLiteral("備註%1").arg(i),
                 QStringLiteral("2024/01/%1 10:11:12").arg(i, 2, 10, QLatin1Char('0')),
                 i == 12 ? QVariant(QStringLiteral("LOGIN")) : QVariant()});
    }
    void TearDown() override
    {
        FormInstance<fmQZ0104Qry>::unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        RecordWindowSite::TearDown();
    }
    // Queries through the dialog with a user text (empty: the whole log), or cancels it.
    void query(fmQZ0104& w, const QString& user, bool cancel = false)
    {
        whenModalShownOf("zel::fmQZ0104Qry", [&](QWidget* d) {
            auto* q = static_cast<fmQZ0104Qry*>(d);
            q->txtUserID->setText(user);
            q->txtProgID->clear();
            q->txtDateB->clear();
            q->txtDateE->clear();
            (cancel ? q->cmdCancel : q->cmdOK)->click();
        });
        w.cmdQuery->click();
        // The browser is active again once the dialog is gone.
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w))
            << (QApplication::activeWindow() ? QApplication::activeWindow()->objectName().toStdString()
                                             : "none")
            << " modal " << (QApplication::activeModalWidget() ? "yes" : "no") << " visible "
            << w.isVisible();
    }
    static QString column(const FlexGrid& g, int col)
    {
        QStringList c;
        for (int r = 1; r < g.Rows(); ++r)
            c << g.TextMatrix(r, col);
        return c.join(',');
    }
    static QString stateOf(const fmQZ0104& w) { return state(w).section(QStringLiteral(" focus="), 0, 0); }
};

// Opening: the record page, empty boxes, the caption row only, INITMODE with only the query
// command (and exit); the writing commands never show. A cancelled query changes nothing and
// leaves the focus on the query button. A query shows the list page on row 1 in RNo order with
// the record page filled from it.
TEST_P(AuditBrowser, OpensEmptyAndQueriesThroughItsDialog)
{
    auto w = open<fmQZ0104>();
    EXPECT_EQ(stateOf(*w), QStringLiteral("INITMODE on=Query edit= grid=on page=0"));
    EXPECT_EQ(w->fgList->Rows(), 1);
    EXPECT_EQ(cells(*w->fgList, 0),
              QStringLiteral("記錄序號|作業人員|作業電腦|程式代號|作業別|記錄訊息說明|備註|建檔日期"));
    for (QPushButton* b : {w->cmdAddnew, w->cmdUpdate, w->cmdDelete})
        EXPECT_TRUE(b->isHidden()) << b->objectName().toStdString();
    EXPECT_TRUE(w->txtUserID->text().isEmpty());
    EXPECT_FALSE(w->isModal());
    EXPECT_TRUE(w->cmdExit->isEnabled());

    query(*w, QString(), true);
    EXPECT_EQ(state(*w), QStringLiteral("INITMODE on=Query edit= grid=on page=0 focus=cmdQuery"));

    query(*w, QStringLiteral("ab"));
    EXPECT_EQ(state(*w),
              QStringLiteral("BROWSEMODE on=Query,Print,Browse,First,Previous,Next,Last edit= grid=on "
                             "page=1 focus=fgList"));
    ASSERT_EQ(w->fgList->Rows(), 7);
    EXPECT_EQ(w->fgList->Cols(), 9);
    EXPECT_EQ(w->fgList->TextMatrix(0, 8), QString()) << "the Action column has no caption";
    EXPECT_EQ(column(*w->fgList, 2), QStringLiteral("WS1,WS3,WS5,WS7,WS9,WS11"));
    QStringList rnos = column(*w->fgList, 0).split(',');
    for (int i = 1; i < rnos.size(); ++i)
        EXPECT_LT(rnos[i - 1].toInt(), rnos[i].toInt());
    EXPECT_EQ(w->fgList->Row(), 1);
    EXPECT_EQ(w->elaMsg->Caption(), QStringLiteral("第1/6筆資料"));
    EXPECT_EQ(w->txtRNo->text(), rnos[0]);
    EXPECT_EQ(w->txtUserID->text(), QStringLiteral("abc"));
    EXPECT_EQ(w->txtLoginWS->text(), QStringLiteral("WS1"));
    EXPECT_EQ(w->txtProgID->text(), QStringLiteral("P1"));
    EXPECT_EQ(w->txtAction->text(), QStringLiteral("LOAD"));
    EXPECT_EQ(w->txtRemark->toPlainText(), QStringLiteral("訊息1"));
    EXPECT_EQ(w->txtFileDate->text(), w->fgList->TextMatrix(1, 7));
    EXPECT_TRUE(w->txtFileDate->text().contains(QStringLiteral("10:11:12")))
        << w->txtFileDate->text().toStdString();
    for (QLineEdit* b : {w->txtRNo, w->txtUserID, w->txtFileDate})
        EXPECT_TRUE(b->isReadOnly());

    // A cancelled second query leaves the list as it was.
    query(*w, QString(), true);
    EXPECT_EQ(w->fgList->Rows(), 7);
    EXPECT_EQ(w->Mode(), RecordFormBase::BROWSEMODE);
    EXPECT_EQ(QApplication::focusWidget(), w->cmdQuery);
    query(*w, QString());
    EXPECT_EQ(w->fgList->Rows(), 13);
    EXPECT_EQ(w->fgList->TextMatrix(12, 8), QStringLiteral("LOGIN"));
    EXPECT_EQ(count(QStringLiteral("xxAPLOG")), 12);
}

// The page toggle by cmdBrowse, by Enter in the grid in any mode and by a double-click only while
// browsing; navigation with its ends; Page Up and Down step only on the record page, Home and End
// on both.
TEST_P(AuditBrowser, PagesNavigationAndKeys)
{
    auto w = open<fmQZ0104>();
    QTest::keyClick(w->fgList, Qt::Key_Return);
    EXPECT_EQ(w->tabPage->currentIndex(), 1) << "Enter in INITMODE";
    QTest::keyClick(w->fgList, Qt::Key_Return);
    EXPECT_EQ(w->tabPage->currentIndex(), 0);
    emit w->fgList->DblClick();
    EXPECT_EQ(w->tabPage->currentIndex(), 0) << "no double-click toggle before a query";

    query(*w, QString());
    ASSERT_EQ(w->tabPage->currentIndex(), 1);
    emit w->fgList->DblClick();
    EXPECT_EQ(w->tabPage->currentIndex(), 0);
    EXPECT_EQ(QApplication::focusWidget(), w->cmdBrowse);
    w->cmdBrowse->click();
    EXPECT_EQ(w->tabPage->currentIndex(), 1);
    EXPECT_EQ(QApplication::focusWidget(), w->fgList);

    w->cmdFirst->click();
    EXPECT_EQ(w->elaMsg->Caption(), LocalMsg(QStringLiteral("RecBOF")));
    w->cmdLast->click();
    EXPECT_EQ(w->fgList->Row(), 12);
    EXPECT_EQ(w->elaMsg->Caption(), QStringLiteral("第12/12筆資料"));
    w->cmdNext->click();
    EXPECT_EQ(w->elaMsg->Caption(), LocalMsg(QStringLiteral("RecEOF")));
    EXPECT_EQ(QApplication::focusWidget(), w->fgList);

    // Keys typed on a button, where the grid itself does not move.
    w->cmdQuery->setFocus();
    QTest::keyClick(w->cmdQuery, Qt::Key_PageUp);
    EXPECT_EQ(w->fgList->Row(), 12) << "Page Up with the list in front";
    QTest::keyClick(w->cmdQuery, Qt::Key_Home);
    EXPECT_EQ(w->fgList->Row(), 1) << "Home on the list page";
    w->cmdBrowse->click();
    ASSERT_EQ(w->tabPage->currentIndex(), 0);
    w->cmdQuery->setFocus();
    QTest::keyClick(w->cmdQuery, Qt::Key_PageDown);
    EXPECT_EQ(w->fgList->Row(), 2);
    EXPECT_EQ(w->txtLoginWS->text(), QStringLiteral("WS2"));
    QTest::keyClick(w->cmdQuery, Qt::Key_End);
    EXPECT_EQ(w->fgList->Row(), 12);
    QTest::keyClick(w->cmdQuery, Qt::Key_PageUp);
    EXPECT_EQ(w->fgList->Row(), 11);
    EXPECT_EQ(w->tabPage->currentIndex(), 0);

    // Enter in the grid in the print-column mode too.
    services.rec.boxAnswers = {vbYes};
    w->cmdPrint->click();
    ASSERT_EQ(w->Mode(), RecordFormBase::PRINTCFGMODE);
    const int page = w->tabPage->currentIndex();
    QTest::keyClick(w->fgList, Qt::Key_Return);
    EXPECT_NE(w->tabPage->currentIndex(), page);
    w->cmdCancel->click();
    EXPECT_EQ(w->Mode(), RecordFormBase::BROWSEMODE);
}

// Print answered No: the list as shown in a modal report window under the page header
// "|檔案資料查詢列印|" at 16 points, with the browser's title and program code; the shared preview's
// header and size are put back afterwards. Answered Yes: the grid layout file in the program
// folder; columns moved and then cancelled come back in their order; Confirm prints and says so.
TEST_P(AuditBrowser, PrintsTheListAndGivesTheSharedHeaderBack)
{
    auto w = open<fmQZ0104>();
    query(*w, QString());
    frmPrint& shared = frmPrint::instance();
    shared.vsp->setHeader(QStringLiteral("a|b|c"));
    shared.vsp->setHeaderFontSize(11);
    const double top = shared.vsp->MarginTop();
    shared.fvHeader = QStringLiteral("earlier report");
    QString header, title, code;
    double size = 0;
    int pages = 0;
    services.rec.boxAnswers = {vbNo};
    withReport([&] { w->cmdPrint->click(); },
               [&](frmPrint& r) {
                   header = r.vsp->Header();
                   size = r.vsp->HeaderFontSize();
                   title = r.fvHeader.toString();
                   code = r.fvProgID.toString();
                   pages = r.vsp->PageCount();
               });
    EXPECT_EQ(services.rec.boxes.constLast().text, QStringLiteral("是否要選擇列印欄位?"));
    EXPECT_EQ(header, QStringLiteral("|檔案資料查詢列印|"));
    EXPECT_EQ(size, 16);
    EXPECT_EQ(title, QStringLiteral("檔案資料查詢列印"));
    EXPECT_EQ(code, programName());
    EXPECT_GE(pages, 1);
    EXPECT_EQ(shared.vsp->Header(), QStringLiteral("a|b|c"));
    EXPECT_EQ(shared.vsp->HeaderFontSize(), 11);
    EXPECT_EQ(shared.vsp->MarginTop(), top);
    EXPECT_EQ(w->Mode(), RecordFormBase::BROWSEMODE);

    services.rec.boxAnswers = {vbYes};
    w->cmdPrint->click();
    ASSERT_EQ(w->Mode(), RecordFormBase::PRINTCFGMODE);
    EXPECT_EQ(w->elaMsg->Caption(), QStringLiteral("請點選標題區選擇要列印的欄位"));
    const QString layout = QStringLiteral("Fg") + programName() + QStringLiteral(".Ptmp");
    EXPECT_TRUE(QFile::exists(QDir(programFolder).filePath(layout)));
    EXPECT_FALSE(QFile::exists(QDir(dataFolder).filePath(layout)));
    w->fgList->horizontalHeader()->moveSection(0, 4);
    ASSERT_NE(w->fgList->TextMatrix(0, 0), QStringLiteral("記錄序號"));
    w->cmdCancel->click();
    EXPECT_EQ(w->fgList->TextMatrix(0, 0), QStringLiteral("記錄序號"));
    EXPECT_EQ(w->Mode(), RecordFormBase::BROWSEMODE);

    services.rec.boxAnswers = {vbYes};
    w->cmdPrint->click();
    withReport([&] { w->cmdEXEC->click(); });
    EXPECT_EQ(w->elaMsg->Caption(), LocalMsg(QStringLiteral("PrintOK")));
    EXPECT_EQ(w->Mode(), RecordFormBase::BROWSEMODE);
    EXPECT_EQ(count(QStringLiteral("xxAPLOG")), 12) << "the browser writes no log row";

    // The exit hides the window.
    w->cmdExit->click();
    EXPECT_FALSE(w->isVisible());
}

ZEL_WRITER_ENGINES(AuditBrowser);

} // namespace
