// The systems window: the record-maintenance pattern on QZ_APSYS with its two pages, the page
// guard and the masked database password, on PostgreSQL and SQLite.
#include "RecordWindowSite.h"

#include "registry/fmQZ0301.h"

#include <QFile>
#include <QTabBar>

using namespace zel;
using namespace zel::test;

namespace {

class SystemsWindow : public RecordWindowSite
{
protected:
    void addSystem(const QString& apid, const QString& passwordLiteral)
    {
        exec(QStringLiteral("INSERT INTO QZ_APSYS (APID, APName, DBServer, DBName, ADOCntStr, DBPWD, ServerPath, "
                            "ClientPath, ClientEXEPath, Remark, FileDate) VALUES ('%1', '系統%1', 'srv', 'db', "
                            "'cnt', %2, 'sp', 'cp', 'cep', '', %3)")
                 .arg(apid, passwordLiteral, gNowSQL));
    }
    QString password(const QString& apid)
    {
        return scalar(QStringLiteral("SELECT DBPWD FROM QZ_APSYS WHERE APID = '") + apid + QStringLiteral("'"));
    }
    // A click on a page's tab, as the user makes it.
    static void clickTab(fmQZ0301& w, int index)
    {
        QTabBar* bar = w.tabPage->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }
};

// Commands, editable boxes, the page in front and the focus in every mode, with the page guard:
// the list page is out of reach while cmdBrowse is disabled, the record page never is.
TEST_P(SystemsWindow, EveryModeSetsItsCommandsPageAndFocus)
{
    auto w = open<fmQZ0301>();
    const QString browse = QStringLiteral(
        "BROWSEMODE on=Addnew,Query,Update,Delete,Print,Browse,First,Previous,Next,Last edit= grid=on page=1");
    const QString edit = QStringLiteral(" on=EXEC,Cancel edit=APID,APName,ADOCntStr,DBServer,DBName,ServerPath,"
                                        "ClientPath,ClientEXEPath,Remark grid=on page=0 focus=txtAPID");
    struct Step
    {
        const char* what;
        std::function<void()> act;
        QString expected;
    };
    const Step steps[] = {
        {"open on an empty table", [] {},
         QStringLiteral("INITMODE on=Addnew,Query,Browse edit= grid=on page=0 focus=cmdAddnew")},
        {"browse to the empty list", [&] { w->cmdBrowse->click(); },
         QStringLiteral("INITMODE on=Addnew,Query,Browse edit= grid=on page=1 focus=fgList")},
        {"browse back", [&] { w->cmdBrowse->click(); },
         QStringLiteral("INITMODE on=Addnew,Query,Browse edit= grid=on page=0 focus=cmdBrowse")},
        {"add on the empty list", [&] { w->cmdAddnew->click(); }, QStringLiteral("ADDNEWMODE") + edit},
        {"the list tab while adding", [&] { clickTab(*w, 1); }, QStringLiteral("ADDNEWMODE") + edit},
        {"cancel on the empty list", [&] { w->cmdCancel->click(); },
         QStringLiteral("INITMODE on=Addnew,Query edit= grid=on page=0 focus=cmdAddnew")},
        {"the list tab now", [&] { clickTab(*w, 1); },
         QStringLiteral("INITMODE on=Addnew,Query edit= grid=on page=0 focus=cmdAddnew")},
        {"query finds rows", [&] { addSystem("VK", "''"); addSystem("ZEL", "''"); w->cmdQuery->click(); },
         browse + QStringLiteral(" focus=*")},
        {"update", [&] { w->cmdUpdate->click(); }, QStringLiteral("UPDATEMODE") + edit},
        {"the list tab while changing", [&] { clickTab(*w, 1); }, QStringLiteral("UPDATEMODE") + edit},
        {"cancel the update", [&] { w->cmdCancel->click(); }, browse + QStringLiteral(" focus=*")},
        {"print, choosing columns", [&] { services.rec.boxAnswers = {vbYes}; w->cmdPrint->click(); },
         QStringLiteral("PRINTCFGMODE on=EXEC,Cancel edit= grid=on page=1 focus=cmdEXEC")},
        {"the record tab while choosing", [&] { clickTab(*w, 0); },
         QStringLiteral("PRINTCFGMODE on=EXEC,Cancel edit= grid=on page=0 focus=*")},
        {"the list tab while choosing", [&] { clickTab(*w, 1); },
         QStringLiteral("PRINTCFGMODE on=EXEC,Cancel edit= grid=on page=0 focus=*")},
        {"cancel the choice", [&] { w->cmdCancel->click(); }, browse + QStringLiteral(" focus=*")},
        {"the record tab while browsing", [&] { clickTab(*w, 0); },
         QStringLiteral("BROWSEMODE on=Addnew,Query,Update,Delete,Print,Browse,First,Previous,Next,Last edit= "
                        "grid=on page=0 focus=*")},
        {"delete one of two", [&] { w->cmdDelete->click(); }, QString()},
        {"delete the only row", [&] { w->cmdDelete->click(); },
         QStringLiteral("INITMODE on=Addnew,Query,Browse edit= grid=on page=0 focus=cmdAddnew")},
    };
    for (const Step& s : steps) {
        const QWidget* focusBefore = QApplication::focusWidget();
        s.act();
        QApplication::processEvents();
        QString now = state(*w);
        if (s.expected.isEmpty()) {
            // The grid does not take the focus after a deletion here.
            EXPECT_EQ(w->Mode(), RecordFormBase::BROWSEMODE) << s.what;
            EXPECT_NE(QApplication::focusWidget(), w->fgList) << s.what;
            EXPECT_EQ(QApplication::focusWidget(), focusBefore) << s.what;
            continue;
        }
        if (s.expected.endsWith(QLatin1String("focus=*")))
            now = now.left(now.indexOf(QStringLiteral(" focus=")) + 7) + QLatin1Char('*');
        EXPECT_EQ(now, s.expected) << s.what;
    }
    // The record page of the only row deleted is empty.
    EXPECT_TRUE(w->txtAPID->text().isEmpty());
}

// Opening on rows: the list page in front on row 1, the record page filled, the counter shown.
// A stored password shows as "******" in the list, on the record page and in the printed list,
// never as its stored text; an add stores none and an update keeps the stored one byte for byte.
TEST_P(SystemsWindow, StoredPasswordIsMaskedAndKeptAsStored)
{
    const QString stored = QStringLiteral(" k'\x01Zq9 ");
    addSystem("VK", QStringLiteral("' k''\x01Zq9 '"));
    addSystem("ZEL", QStringLiteral("'ENCIPHERED'"));
    addSystem("JW", QStringLiteral("''"));
    addSystem("NUL", QStringLiteral("NULL"));
    ASSERT_EQ(password("VK"), stored);
    auto w = open<fmQZ0301>();
    EXPECT_EQ(w->Mode(), RecordFormBase::BROWSEMODE);
    EXPECT_EQ(w->tabPage->currentIndex(), 1);
    EXPECT_EQ(w->fgList->Row(), 1);
    EXPECT_EQ(w->txtAPID->text(), QStringLiteral("VK"));
    EXPECT_EQ(w->elaMsg->Caption(), QStringLiteral("第1/4筆資料"));
    EXPECT_EQ(w->fgList->TextMatrix(0, 6), QStringLiteral("資料庫密碼"));
    QStringList masks;
    for (int r = 1; r < w->fgList->Rows(); ++r)
        masks << w->fgList->TextMatrix(r, 6);
    EXPECT_EQ(masks, (QStringList{"******", "******", "", ""}));
    EXPECT_EQ(w->txtDBPWD->text(), QStringLiteral("******"));
    for (int r = 0; r < w->fgList->Rows(); ++r)
        for (int c = 0; c < w->fgList->Cols(); ++c)
            EXPECT_FALSE(w->fgList->TextMatrix(r, c).contains(QStringLiteral("Zq9")) ||
                         w->fgList->TextMatrix(r, c).contains(QStringLiteral("ENCIPHERED")))
                << r << "," << c;

    // A change of every other field keeps the password.
    w->cmdUpdate->click();
    w->txtAPName->setText(QStringLiteral("門市系統"));
    w->txtADOCntStr->setText(QStringLiteral("Provider=X"));
    w->cmdEXEC->click();
    ASSERT_EQ(w->Mode(), RecordFormBase::BROWSEMODE);
    EXPECT_EQ(w->tabPage->currentIndex(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT APName FROM QZ_APSYS WHERE APID = 'VK'")), QStringLiteral("門市系統"));
    EXPECT_EQ(password("VK"), stored);
    EXPECT_EQ(w->fgList->TextMatrix(1, 6), QStringLiteral("******"));

    // An added system has no password.
    w->cmdAddnew->click();
    EXPECT_TRUE(w->txtDBPWD->text().isEmpty());
    EXPECT_TRUE(w->txtDBPWD->isReadOnly());
    w->txtAPID->setText(QStringLiteral("NEW"));
    w->cmdEXEC->click();
    ASSERT_EQ(w->Mode(), RecordFormBase::BROWSEMODE);
    EXPECT_EQ(password("NEW"), QString());
    EXPECT_EQ(w->fgList->TextMatrix(5, 1), QStringLiteral("NEW"));
    EXPECT_EQ(w->fgList->TextMatrix(5, 6), QString());

    // The printed list shows the mark, and the report window has nothing else to export.
    const QString pdf = dir.filePath(QStringLiteral("systems.pdf"));
    withReport([&] { w->cmdPrint->click(); },
               [&](frmPrint& report) {
                   report.vsp->SavePDF(pdf);
                   for (const QStringList& row : report.exportRows())
                       for (const QString& cell : row)
                           EXPECT_FALSE(cell.contains(QStringLiteral("ENCIPHERED")));
               });
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("******"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("ENCIPHERED")));
    EXPECT_FALSE(text.contains(QStringLiteral("Zq9")));
}

// The grid format file in the data folder gives the list its layout at opening; a damaged one
// is passed over without a word.
TEST_P(SystemsWindow, GridFormatFileIsLoadedAtOpening)
{
    const QString format = dataFolder + QStringLiteral("/Fg") + programName() + QStringLiteral(".Fmt");
    {
        auto w = open<fmQZ0301>();
        w->fgList->setColWidth(5, 4321);
        w->fgList->setColHidden(8, true);
        w->fgList->SaveGrid(format, FlexGrid::FileAll);
    }
    {
        auto w = open<fmQZ0301>();
        EXPECT_EQ(w->fgList->ColWidth(5), 4321);
        EXPECT_TRUE(w->fgList->ColHidden(8));
        EXPECT_EQ(w->Mode(), RecordFormBase::INITMODE);
    }
    QFile damaged(format);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("garbage\r\n");
    damaged.close();
    const int before = boxes();
    addSystem("VK", "''");
    auto w = open<fmQZ0301>();
    EXPECT_EQ(boxes(), before);
    EXPECT_EQ(w->Mode(), RecordFormBase::BROWSEMODE);
    EXPECT_EQ(w->fgList->TextMatrix(1, 1), QStringLiteral("VK"));
}

ZEL_WRITER_ENGINES(SystemsWindow);

} // namespace
