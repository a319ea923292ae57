// The setup tool's window without a database: defaults, the log grid, the connection step's
// refusals and the script names.
#include "ToolFixture.h"

#include "foundation/basBase.h"
#include "platform/TextFile.h"

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <gtest/gtest.h>

using namespace zel;
using namespace zel::test;

namespace {

TEST(ZelUpdateWindow, StartsWithTheDefaultsOfTheTool)
{
    ToolSandbox box;
    fmZELUpdate& w = box.window();
    EXPECT_EQ(w.fvDBName, QStringLiteral("ZEL"));
    EXPECT_TRUE(w.optDBName[0]->isChecked());
    EXPECT_TRUE(w.optPostgres->isChecked());
    EXPECT_EQ(w.tabPage->currentIndex(), 0);
    EXPECT_EQ(w.tabPage->count(), 5);
    EXPECT_EQ(w.txtRevision->text(), QStringLiteral("R31"));
    EXPECT_EQ(w.txtServer->text(), QStringLiteral("HOSTPC"));
    // The date separator stays empty in the tool: eight digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{8}$")).match(w.lblHead[2]->text()).hasMatch())
        << w.lblHead[2]->text().toStdString();
    EXPECT_EQ(w.lblHead[1]->toolTip(), QStringLiteral("V9.5.0"));
    EXPECT_TRUE(w.lblMode->text().isEmpty());
    // The fifth line of the help text, counted from 0. value() gives an empty text if there are
    // fewer lines, so a short help text fails the check and does not crash the test.
    EXPECT_EQ(w.txtHelp->toPlainText().split(QLatin1Char('\n')).value(4).trimmed(),
              QStringLiteral("03.建立ZEL資料庫"));
    // Row 0 holds the headings, so an empty log has one row and the first log line goes to row 1.
    EXPECT_EQ(w.fgLog->Rows(), 1);
    EXPECT_EQ(w.fgLog->TextMatrix(0, 2), QStringLiteral("   說明"));
    EXPECT_TRUE(w.cmdCreateStoreDB->isEnabled()); // genTable.sql lies in the program folder
    // Each option button can be found by an object name with its index in brackets, and that index
    // must agree with its place in the optDBName array.
    EXPECT_EQ(w.findChild<QRadioButton*>(QStringLiteral("optDBName(4)")), w.optDBName[4]);
    // Options 3 and 4 name ZEL_5 and ZEL_4.
    w.optDBName[3]->click();
    EXPECT_EQ(w.fvDBName, QStringLiteral("ZEL_5"));
    w.optDBName[4]->click();
    EXPECT_EQ(w.fvDBName, QStringLiteral("ZEL_4"));
    // The tool's connection time-out and the parameter file it reads its settings from.
    EXPECT_EQ(gInstallIni, kZELIni);
}

TEST(ZelUpdateWindow, StoreButtonStaysOffWithoutTheStoreTableScript)
{
    ToolSandbox box;
    // The script has to be gone before box.window() is called, as the button's state is settled by
    // then.
    QFile::remove(box.toolFile(QStringLiteral("genTable.sql")));
    fmZELUpdate& w = box.window();
    EXPECT_FALSE(w.cmdCreateStoreDB->isEnabled());
    QFile::copy(SiteDb::scriptDir() + QStringLiteral("/genTable.sql"),
                box.toolFile(QStringLiteral("genTable.sql")));
    // Even after pending events have run, the button stays off: the return of the script is not
    // noticed by a window that is already there.
    QApplication::processEvents();
    EXPECT_FALSE(w.cmdCreateStoreDB->isEnabled());
}

TEST(ZelUpdateWindow, LogGridAppendsLinesAndCloseEndsTheProgram)
{
    ToolSandbox box;
    fmZELUpdate& w = box.window();
    w.WriteFGLog(QStringLiteral("建立資料庫"), QStringLiteral("one"));
    // The text may also be a number, which is logged as its digits.
    w.WriteFGLog(QStringLiteral("系統建置"), 3);
    EXPECT_EQ(box.logLines(), (QStringList{QStringLiteral("建立資料庫|one"), QStringLiteral("系統建置|3")}));
    // The current row moves to the newest line: two lines below the heading row make it row 2.
    EXPECT_EQ(w.fgLog->Row(), 2);
    EXPECT_FALSE(w.fgLog->TextMatrix(1, 0).isEmpty());
    w.close();
    // The sandbox counts the requests to end the program, so the test goes on and can try the exit
    // button after the window was closed. Both ways must lead to the same end step, once each.
    EXPECT_EQ(box.ends, 1);
    w.cmdExit->click();
    EXPECT_EQ(box.ends, 2);
}

TEST(ZelUpdateWindow, EmptyServerIpStopsEveryDatabaseActionSilently)
{
    ToolSandbox box;
    fmZELUpdate& w = box.window();
    w.txtServerIP->clear();
    // Both platforms are tried because the SQL Server connection text does not use the IP box at
    // all, yet an empty one must stop that platform too.
    for (bool pg : {true, false}) {
        (pg ? w.optPostgres : w.optSQL)->setChecked(true);
        // False without a log line or message box, unlike a connection that was tried and failed,
        // which the next test covers.
        EXPECT_FALSE(w.ConnectServer(QStringLiteral("x")));
        w.cmdStartProd_Click();
        w.cmdCreateMenu_Click();
    }
    EXPECT_TRUE(box.logLines().isEmpty());
    EXPECT_TRUE(box.services.rec.boxes.isEmpty());
}

TEST(ZelUpdateWindow, FailedConnectionGivesTheNoticeAndOneLogLine)
{
    ToolSandbox box;
    // Has to exist before ConnectServer is called, so that the notice raised during the call is
    // answered and kept in its list.
    ModalAnswerer answer;
    fmZELUpdate& w = box.window();
    w.fvDBName = QStringLiteral("ZelT_no_such_db");
    EXPECT_FALSE(w.ConnectServer(QStringLiteral("系統建置")));
    // The title passed to ConnectServer becomes the first column of the log line, and the notice
    // shows the same text without it.
    EXPECT_EQ(box.logLines(), QStringList{QStringLiteral("系統建置|連接ZEL資料庫失敗")});
    EXPECT_EQ(answer.notices, QStringList{QStringLiteral("連接ZEL資料庫失敗")});
}

TEST(ZelUpdateWindow, ConnectionTextsFollowThePlatform)
{
    ToolSandbox box;
    // A password with a space shows that it goes into both connection texts unchanged and without
    // quotes.
    SaveDBAccountPwd(QStringLiteral("p w"));
    fmZELUpdate& w = box.window();
    // The spaces around the name are deliberate: the SQL Server text must carry them unchanged,
    // and the PostgreSQL text must not contain the name at all.
    w.txtServer->setText(QStringLiteral(" HQ 1 "));
    w.txtServerIP->setText(QStringLiteral("10.1.2.3"));
    w.optDBName[2]->click();
    EXPECT_EQ(w.ServerConnectString(), QStringLiteral("DRIVER={POSTGRESQL UNICODE};PORT=5432;DATABASE=ZEL_3;"
                                                      "SERVER=10.1.2.3;UID=QZSA;PWD=p w;"));
    // SQL Server: the server name box, as typed, never the IP box.
    w.optSQL->setChecked(true);
    EXPECT_EQ(w.ServerConnectString(),
              QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=False;User ID=QZSA;"
                             "Password=p w;Initial Catalog=ZEL_3;Data Source= HQ 1 "));
    // A store's database through the same builder, as the SQL runner connects to it.
    EXPECT_EQ(w.ServerConnectString(QStringLiteral("Store-01")),
              QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=False;User ID=QZSA;"
                             "Password=p w;Initial Catalog=Store-01;Data Source= HQ 1 "));
    // The template has no password part, and a marker such as [DBNAME] passes through as it
    // stands. The first argument picks the platform: false uses the server name and ignores the
    // address "x", true uses the address and ignores the name "h".
    EXPECT_EQ(
        SystemConnTemplate(false, QStringLiteral("[DBNAME]"), QStringLiteral(" HQ 1 "), QStringLiteral("x")),
        QStringLiteral(
            "Provider=SQLOLEDB.1;Persist Security Info=False;User ID=QZSA;Initial Catalog=[DBNAME];"
            "Data Source= HQ 1 ;"));
    EXPECT_EQ(
        SystemConnTemplate(true, QStringLiteral("ZEL"), QStringLiteral("h"), QStringLiteral("10.1.2.3")),
        QStringLiteral("DRIVER={POSTGRESQL UNICODE};DATABASE=ZEL;SERVER=10.1.2.3;UID=QZSA;PORT=5432;"));
}

TEST(ZelUpdateProgram, SecondInstanceEndsAtOnce)
{
    const QString exe = QCoreApplication::applicationDirPath() + QStringLiteral("/../setup/ZELUpdate");
    if (!QFile::exists(exe))
        GTEST_SKIP() << "ZELUpdate is not built";
    // Declared before the two processes, so it is destroyed after them and the folder outlives
    // both.
    QTemporaryDir home;
    // Both copies get the same environment. With different temporary folders they would not see
    // each other's lock, and the second would keep running.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("ZEL_DRIVE_D"), home.filePath(QStringLiteral("D")));
    // The instance lock lies in the temporary folder: the test's own, since the first copy is
    // killed and cannot remove it.
    env.insert(QStringLiteral("TMPDIR"), home.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(exe, {});
    ASSERT_TRUE(first.waitForStarted());
    // Running: its window waits for the user.
    EXPECT_FALSE(first.waitForFinished(1500));
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(exe, {});
    EXPECT_TRUE(second.waitForFinished(5000));
    EXPECT_EQ(second.exitCode(), 0);
    // The second copy must give way without disturbing the first.
    EXPECT_EQ(first.state(), QProcess::Running);
    first.kill();
    // Waits until the killed process is really gone, before its QProcess and the folder are
    // destroyed.
    first.waitForFinished();
}

TEST(ZelUpdateTool, ScriptNamesFollowVersionAndDatabase)
{
    // The database suffix depends on the version: 15 and 95 add _4 or _5, and 83 adds _2 for
    // ZEL_2, but 90X with the same database adds nothing. Code 82 gives the plain genZEL.bat
    // without a number.
    struct Case
    {
        const char* code;
        const char* db;
        const char* script;
    } cases[] = {{"15", "ZEL", "genZEL15.bat"},     {"15", "ZEL_4", "genZEL15_4.bat"},
                 {"15", "ZEL_5", "genZEL15_5.bat"}, {"95", "ZEL_5", "genZEL95_5.bat"},
                 {"95", "ZEL_4", "genZEL95_4.bat"}, {"90", "ZEL_3", "genZEL90.bat"},
                 {"90X", "ZEL_2", "genZEL90X.bat"}, {"83", "ZEL_2", "genZEL83_2.bat"},
                 {"83X", "ZEL", "genZEL83X.bat"},   {"82", "ZEL_3", "genZEL.bat"}};
    // One assertion serves ten cases, so the code and database are added to the message to tell
    // which one failed.
    for (const Case& c : cases)
        EXPECT_EQ(ZELScriptName(QLatin1String(c.code), QLatin1String(c.db)), QLatin1String(c.script))
            << c.code << " " << c.db;
}

TEST(ZelUpdateTool, FilterNullReplacesEverySeparator)
{
    // The separator at the end is replaced as well, so the result ends in a null character. Four
    // separators in, four null characters out.
    EXPECT_EQ(FilterNull(QStringLiteral("Text (*.txt)|*.txt|All|*.*|")),
              QStringLiteral("Text (*.txt)") + QChar(0) + QStringLiteral("*.txt") + QChar(0) +
                  QStringLiteral("All") + QChar(0) + QStringLiteral("*.*") + QChar(0));
    EXPECT_EQ(FilterNull(QString()), QString());
}

} // namespace
