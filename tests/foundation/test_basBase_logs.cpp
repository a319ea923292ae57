// Settings, the two logs and the error reporters.
#include "basBaseFixture.h"

#include "foundation/basBase.h"
#include "foundation/basMask.h"
#include "platform/Error.h"
#include "platform/WinPath.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>

#include <stdexcept>

using namespace zel;
using zel::test::BaseFixture;

namespace {

// CP950 bytes of the fixed texts, taken from iconv, so that the codec is checked as well.
const QByteArray kTimeLabel = QByteArray::fromHex("2a2ab04fbffdaec9b6a1202d20");       // "**記錄時間 - "
const QByteArray kProcLabel = QByteArray::fromHex("b342b27ab57ba7c73a2028");           // "處理程序: ("
const QByteArray kCodeLabel = QByteArray::fromHex("b0f5a6e6bff9bb7e2c20a54ebd583a20"); // "執行錯誤, 代碼: "
const QByteArray kMsgLabel = QByteArray::fromHex("b054aea73a20");                      // "訊息: "
const QByteArray kTaipei = QByteArray::fromHex("a578a55f");                            // "台北"
const QByteArray kDescribe = QByteArray::fromHex("b479ad7a");                          // "描述"

// Checks a time stamp text against the clock readings around the write.
void expectTimeBetween(const QByteArray& stamp, const QString& format, const QDateTime& before,
                       const QDateTime& after)
{
    // The format has to match the stamp's full length, or the result is invalid and the next check
    // ends this helper.
    QDateTime t = QDateTime::fromString(QString::fromLatin1(stamp), format);
    ASSERT_TRUE(t.isValid()) << stamp.constData();
    // Qt reads a two-digit year as 19xx, so a stamp written in 2024 comes back as 1924 and has to
    // move up a century. Four-digit years are not touched.
    if (t.date().year() < 2000)
        t = t.addYears(100);
    // The stamp has whole seconds only. With a clock reading of 10:00:05.700 before the write, the
    // stamp 10:00:05 would seem too early unless the milliseconds are taken off the lower bound.
    const QDateTime lo = before.addMSecs(-before.time().msec());
    EXPECT_GE(t, lo) << stamp.constData();
    EXPECT_LE(t, after) << stamp.constData();
}

// Covers the settings read by InitGlobal, the activity log in gLogFile, the error log in gErrFile,
// and the reporters that turn the exception in flight into a log entry, a box or both. The tests
// point the two file globals into the temporary folder, then compare the bytes written with what
// rec noted of boxes, beeps and the busy pointer. The reporters take no error argument, so they
// are called from inside a catch block.
class LogsTest : public BaseFixture
{
};

} // namespace

TEST_F(LogsTest, WriteLogAppendsOneTimeStampedCp950LinePerCall)
{
    gLogFile = tmp.path() + QStringLiteral("\\A.LOG");
    // The clock is read on both sides of the writes, so the stamp can be checked without knowing
    // its exact second.
    const QDateTime before = QDateTime::currentDateTime();
    WriteLog(QStringLiteral("台北 ok"));
    WriteLog(QStringLiteral("second"));
    const QDateTime after = QDateTime::currentDateTime();

    const QByteArray bytes = readBytes(native(QStringLiteral("A.LOG")));
    const QList<QByteArray> lines = bytes.split('\n');
    ASSERT_EQ(lines.size(), 3); // two lines and the empty rest after the last LF
    EXPECT_TRUE(lines.at(2).isEmpty());
    // The split took the LF away; it is put back so that the whole line ending can be checked.
    const QByteArray first = lines.at(0) + '\n';
    // 23 is the 19 characters of the stamp and the 4 of the arrow with its blanks. Then come 4
    // bytes for the two characters, 3 for " ok" and 2 for CR LF, 32 in all.
    ASSERT_EQ(first.size(), 23 + kTaipei.size() + 3 + 2);
    expectTimeBetween(first.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"), before, after);
    EXPECT_EQ(first.mid(19), QByteArray(" => ") + kTaipei + " ok\r\n");
    EXPECT_TRUE(lines.at(1).endsWith(" => second\r"));
    EXPECT_TRUE(rec.boxes.isEmpty());
}

TEST_F(LogsTest, WriteLogWithExplicitFileLeavesActivityLogAlone)
{
    gLogFile = native(QStringLiteral("MAIN.LOG"));
    WriteLog(QStringLiteral("elsewhere"), tmp.path() + QStringLiteral("\\OTHER.LOG"));
    // A file given in the call replaces the activity log for that line; the text is not written to
    // both.
    EXPECT_FALSE(QFileInfo::exists(native(QStringLiteral("MAIN.LOG"))));
    const QByteArray other = readBytes(native(QStringLiteral("OTHER.LOG")));
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d => elsewhere\\r\\n$"))
            .match(QString::fromLatin1(other))
            .hasMatch())
        << other.constData();
}

TEST_F(LogsTest, WriteLogFailureGoesToErrorLogWithoutBox)
{
    gErrFile = native(QStringLiteral("A.ERR"));
    rec.busy = true;
    // The folder is missing, so the line itself can't be written. WriteLog must not throw or open
    // a box; it leaves an entry with code 76 in the error log.
    WriteLog(QStringLiteral("lost"), native(QStringLiteral("missing/dir/X.LOG")));
    const QString entry = ansi::decode(readBytes(gErrFile));
    EXPECT_TRUE(entry.contains(QStringLiteral("處理程序: (WriteLog)\r\n"))) << entry.toStdString();
    EXPECT_TRUE(entry.contains(QStringLiteral("執行錯誤, 代碼: 76\r\n"))) << entry.toStdString();
    EXPECT_TRUE(rec.boxes.isEmpty());
    EXPECT_EQ(rec.beeps, 0);
    // A failing log line in the middle of a long job must not take away the busy pointer that the
    // job has set.
    EXPECT_TRUE(rec.busy);
}

TEST_F(LogsTest, WriteLogAndReportersWriteNothingBeforeInitGlobal)
{
    // Empty file names are the state before InitGlobal has run.
    gLogFile.clear();
    gErrFile.clear();
    WriteLog(QStringLiteral("nowhere"));
    try {
        throw Error(QStringLiteral("boom"), 5);
    } catch (...) {
        // ErrorReport still shows its box without a log file. ErrorLog has nowhere to write and
        // does nothing, so the single box, beep and pointer reset below all belong to ErrorReport.
        ErrorReport(QStringLiteral("Early"));
        ErrorLog(QStringLiteral("Early"));
    }
    // An empty name must not lead to a stray file either.
    EXPECT_TRUE(QDir(tmp.path()).isEmpty());
    ASSERT_EQ(rec.boxes.size(), 1);
    EXPECT_TRUE(rec.boxes.at(0).text.contains(QStringLiteral("(Early)")));
    EXPECT_EQ(rec.beeps, 1);
    EXPECT_EQ(rec.pointerResets, 1);
}

TEST_F(LogsTest, ErrorLogEntryIsSixCp950LinesWithNegativeNumberAndLeavesPointer)
{
    gErrFile = tmp.path() + QStringLiteral("\\A.ERR");
    rec.busy = true;
    const QDateTime before = QDateTime::currentDateTime();
    try {
        // The number lies near the lower end of a 32-bit integer and has to reach the log with its
        // sign.
        throw DbError(QStringLiteral("描述"), -2147217865);
    } catch (...) {
        ErrorLog(QStringLiteral("fmX_Proc"));
    }
    const QDateTime after = QDateTime::currentDateTime();

    const QByteArray bytes = readBytes(native(QStringLiteral("A.ERR")));
    ASSERT_TRUE(bytes.startsWith(kTimeLabel));
    // 18 is the length of yy/MM/dd, HH:mm:ss: 8 for the date, 2 for the comma and blank, 8 for the
    // time.
    const QByteArray stamp = bytes.mid(kTimeLabel.size(), 18);
    expectTimeBetween(stamp, QStringLiteral("yy/MM/dd, HH:mm:ss"), before, after);
    // The stamp is copied from the file because it can't be foretold; everything else is fixed.
    // The six lines are time, procedure, code, message label, the description indented by five
    // blanks, and an empty line that parts the entries.
    const QByteArray expected = kTimeLabel + stamp + " \r\n" + kProcLabel + "fmX_Proc)\r\n" + kCodeLabel +
                                "-2147217865\r\n" + kMsgLabel + "\r\n" + "     " + kDescribe + "\r\n" +
                                "\r\n";
    // Compared as hex so that a wrong CP950 byte can be read in the failure output.
    EXPECT_EQ(bytes.toHex(' '), expected.toHex(' '));
    EXPECT_TRUE(rec.busy) << "ErrorLog leaves the busy pointer";
    EXPECT_EQ(rec.beeps, 0);
    EXPECT_TRUE(rec.boxes.isEmpty());
}

TEST_F(LogsTest, ErrorReportBeepsLogsShowsWarningAndResetsPointer)
{
    gErrFile = native(QStringLiteral("B.ERR"));
    gAppTitle = QStringLiteral("總部系統");
    rec.busy = true;
    try {
        throw Error(QStringLiteral("File not found"), 53);
    } catch (...) {
        ErrorReport(QStringLiteral("frmMenu_MenuProc"));
    }
    // The box shows the entry without its time line.
    const QString message = QStringLiteral("處理程序: (frmMenu_MenuProc)\r\n執行錯誤, 代碼: 53\r\n訊息: \r\n"
                                           "     File not found\r\n\r\n");
    ASSERT_EQ(rec.boxes.size(), 1);
    EXPECT_EQ(rec.boxes.at(0).text, message);
    EXPECT_EQ(rec.boxes.at(0).icon, MsgIcon::Exclamation);
    EXPECT_EQ(rec.boxes.at(0).buttons, vbOKOnly);
    EXPECT_EQ(rec.boxes.at(0).title, gAppTitle);
    EXPECT_EQ(rec.beeps, 1);
    // Unlike ErrorLog, ErrorReport waits for the user, so the busy pointer is taken back.
    EXPECT_FALSE(rec.busy);
    const QString entry = ansi::decode(readBytes(gErrFile));
    EXPECT_TRUE(entry.endsWith(message));
    // Five line ends come from the message and one from the time line before it.
    EXPECT_EQ(entry.count(QStringLiteral("\r\n")), 6);
}

TEST_F(LogsTest, ReportersTakeNumberAndTextFromTheErrorInFlight)
{
    struct Case
    {
        // Throws the error for the case; an empty function stands for a call with no error in
        // flight.
        std::function<void()> raise;
        QString number;
        QString description;
    };
    // A standard exception has no number of its own and gets -1 with its own text. A thrown value
    // of another type gets -1 and a fixed text. With nothing in flight the number is 0 and the
    // description is empty.
    const Case cases[] = {
        {[] { throw std::runtime_error("plain failure"); }, QStringLiteral("-1"),
         QStringLiteral("plain failure")},
        {[] { throw 42; }, QStringLiteral("-1"), QStringLiteral("Unknown error")},
        {nullptr, QStringLiteral("0"), QString()},
    };
    gAppTitle.clear();
    for (const Case& c : cases) {
        // The boxes of the case before would otherwise still be at index 0.
        rec.boxes.clear();
        int answer = 0;
        if (c.raise) {
            try {
                c.raise();
            } catch (...) {
                answer = ErrorBox(QStringLiteral("P"));
            }
        } else {
            // Called outside a catch block on purpose, so that there is no current exception to
            // read.
            answer = ErrorBox(QStringLiteral("P"));
        }
        EXPECT_EQ(answer, vbOK);
        ASSERT_EQ(rec.boxes.size(), 1);
        EXPECT_EQ(rec.boxes.at(0).text, QStringLiteral("處理程序: (P)\r\n執行錯誤, 代碼: ") + c.number +
                                            QStringLiteral("\r\n訊息: \r\n     ") + c.description +
                                            QStringLiteral("\r\n\r\n"));
        EXPECT_EQ(rec.boxes.at(0).title, programName()) << "an empty title falls back to the program name";
    }
}

TEST_F(LogsTest, ReportWithLogFolderMissingStillShowsBox)
{
    // The folder doesn't exist, so the error log can't be written.
    gErrFile = native(QStringLiteral("NOLOG/X.ERR"));
    try {
        throw Error(QStringLiteral("x"));
    } catch (...) {
        ErrorReport(QStringLiteral("P"));
    }
    // One box for the error itself and no second one about the log. The missing folder is not
    // created on the way.
    EXPECT_EQ(rec.boxes.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(native(QStringLiteral("NOLOG"))));
}

TEST_F(LogsTest, LogsAndReportsCarryNoPassword)
{
    gLogFile = native(QStringLiteral("A.LOG"));
    gErrFile = native(QStringLiteral("A.ERR"));
    // The texts carry a secret by three ways: a connection string in a log line, the description
    // of an error, and an SQL statement inside the procedure name.
    WriteLog(
        QStringLiteral("ConnectADO:Driver={PostgreSQL Unicode};SERVER=h;UID=QZSA;PWD=s3cret;DATABASE=ZEL"));
    try {
        throw DbError(QStringLiteral("login failed: Password=hunter2"));
    } catch (...) {
        ErrorReport(QStringLiteral("fmQZ_Save\nUpdate QZ_User Set UserPwd = 'AB12CD' Where UserID = 'u1'"));
    }
    // Both files and the box are joined, so a secret that slips through in any one of them is
    // found.
    const QString all =
        ansi::decode(readBytes(gLogFile)) + ansi::decode(readBytes(gErrFile)) + rec.boxes.at(0).text;
    for (const char* secret : {"s3cret", "hunter2", "AB12CD"})
        EXPECT_FALSE(all.contains(QLatin1String(secret))) << secret;
    // The text around the secrets has to survive. Without these two checks, reporters that wrote
    // nothing would pass as well.
    EXPECT_TRUE(all.contains(QStringLiteral("PWD=***;DATABASE=ZEL")));
    EXPECT_TRUE(all.contains(QStringLiteral("UserID = 'u1'")));
}

// Needs no fixture, as maskSecrets is only given a text and its result compared.
TEST(MaskSecrets, MasksPasswordValuesOnly)
{
    // A plain value ends at the semicolon or at the closing quote of the literal around it. In
    // braces a doubled } belongs to the value, so {a;b}};c} is one password. A doubled quote
    // doesn't end a literal either. In an INSERT the column's position picks the value: UserPwd is
    // third, and the comma inside 'N, x' must not shift the count. Empty values and NULL stay as
    // they are, and so do names that only resemble a password field, such as UserPwdDate and
    // MyPWD.
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"Provider=SQLOLEDB.1;User ID=sa;Password=pw;Initial Catalog=ZEL",
         "Provider=SQLOLEDB.1;User ID=sa;Password=***;Initial Catalog=ZEL"},
        {"Driver={PostgreSQL Unicode};PWD={a;b}};c};PORT=5432",
         "Driver={PostgreSQL Unicode};PWD={***};PORT=5432"},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb;Jet OLEDB:Database Password=jet;",
         "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb;Jet OLEDB:Database Password=***;"},
        {"PWD=;UID=x", "PWD=;UID=x"},
        {"PWD=last", "PWD=***"},
        {"Update QZ_APSYS Set ADOCntStr = 'Driver=x;PWD=p''w', DBPWD = 'enc' Where APID = 'ZEL'",
         "Update QZ_APSYS Set ADOCntStr = 'Driver=x;PWD=***', DBPWD = '***' Where APID = 'ZEL'"},
        {"select * from QZ_USER where userpwd<>'' and UserPwd = 'FFEE'",
         "select * from QZ_USER where userpwd<>'' and UserPwd = '***'"},
        {"[PARAM] SuperUserPWD=abc", "[PARAM] SuperUserPWD=***"},
        {"INSERT INTO QZ_USER (UserID, UserName, UserPwd, GrpID) VALUES ('u1', 'N, x', 'C0DE', 'G1')",
         "INSERT INTO QZ_USER (UserID, UserName, UserPwd, GrpID) VALUES ('u1', 'N, x', '***', 'G1')"},
        {"INSERT INTO QZ_APSYS ( APID,[DBPWD],Remark ) Values ( 'A',NULL,concat('x','y') )",
         "INSERT INTO QZ_APSYS ( APID,[DBPWD],Remark ) Values ( 'A',NULL,concat('x','y') )"},
        {"INSERT INTO QZ_APSYS ( APID,[DBPWD] ) Values ( 'A','e''n' )",
         "INSERT INTO QZ_APSYS ( APID,[DBPWD] ) Values ( 'A','***' )"},
        {"UserPwdDate = '2024/01/01' and MyPWD=1", "UserPwdDate = '2024/01/01' and MyPWD=1"},
        {"no secret here", "no secret here"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(maskSecrets(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST_F(LogsTest, WriteTextAppendsLineAndReportsItsFailure)
{
    const QString file = tmp.path() + QStringLiteral("\\T.TXT");
    // WriteTEXT adds only CR LF: no time stamp, and no masking, as the second line shows with
    // PWD=kept. The second call appends to the first.
    WriteTEXT(QStringLiteral("台北"), file);
    WriteTEXT(QStringLiteral("PWD=kept"), file);
    EXPECT_EQ(readBytes(native(QStringLiteral("T.TXT"))), kTaipei + "\r\nPWD=kept\r\n");
    EXPECT_TRUE(rec.boxes.isEmpty());
    // Here a failure does open a box, whereas WriteLog sends its own to the error log.
    WriteTEXT(QStringLiteral("x"), native(QStringLiteral("no/such/T.TXT")));
    ASSERT_EQ(rec.boxes.size(), 1);
    EXPECT_TRUE(rec.boxes.at(0).text.startsWith(QStringLiteral("處理程序: (WriteTEXT)")));
}

TEST_F(LogsTest, TrimDeletesOnlyLogsLongerThanTheLimit)
{
    gLogFile = native(QStringLiteral("X.LOG"));
    gErrFile = native(QStringLiteral("X.ERR"));
    struct Case
    {
        // Can be a number, a text or null.
        QVariant maxKB;
        qint64 size;
        bool stays;
    };
    // The limit counts in KB of 1024 bytes, and a file of exactly that size stays: 1000 KB is
    // 1024000 bytes, and one byte more deletes it. Null means 100 KB. Of a text the leading number
    // counts, after blanks: 2KB gives 2048 bytes and 2.5 gives 2560, so 2561 is too long. A text
    // with no number gives 0, and then a single byte is too much.
    const Case cases[] = {
        {1000, 1024000, true},
        {1000, 1024001, false},
        {QVariant(), 102400, true},
        {QVariant(), 102401, false},
        {QStringLiteral(" 2KB"), 2048, true},
        {QStringLiteral("2.5"), 2561, false},
        {QStringLiteral("none"), 1, false},
    };
    for (const Case& c : cases) {
        // Both files are written anew for each case, because the case before may have deleted
        // them.
        writeBytes(gLogFile, QByteArray(c.size, 'a'));
        writeBytes(gErrFile, QByteArray(c.size, 'b'));
        TrimLogFile(c.maxKB);
        TrimErrFile(c.maxKB);
        EXPECT_EQ(QFileInfo::exists(gLogFile), c.stays) << c.maxKB.toString().toStdString() << " " << c.size;
        EXPECT_EQ(QFileInfo::exists(gErrFile), c.stays) << c.maxKB.toString().toStdString() << " " << c.size;
    }
    QFile::remove(gLogFile);
    TrimLogFile(0); // a missing file is no error
    EXPECT_TRUE(rec.boxes.isEmpty());
}

TEST_F(LogsTest, InitGlobalWithoutParameterFileGivesDefaults)
{
    // The folder ZEL is never made in this test, so there is no parameter file to read.
    const QString dir = mapDrive('Q') + QStringLiteral("\\ZEL");
    rec.user = QStringLiteral("a-very-long-windows-user-name");
    // Filled with other values first, to show that InitGlobal overwrites what an earlier run left
    // behind.
    gDateQuote = QStringLiteral("#");
    gCustName = QStringLiteral("old");
    InitGlobal(QStringLiteral("ZEL.INI"), dir);

    EXPECT_EQ(gIniFile, QStringLiteral("Q:\\ZEL\\ZEL.INI"));
    EXPECT_EQ(gLogFile, QStringLiteral("Q:\\ZEL\\") + programName() + QStringLiteral(".LOG"));
    EXPECT_EQ(gErrFile, QStringLiteral("Q:\\ZEL\\") + programName() + QStringLiteral(".ERR"));
    EXPECT_EQ(gDateFmt, QStringLiteral("YYYY/MM/DD"));
    EXPECT_EQ(gDateSep, QStringLiteral("/"));
    // The Windows user name is cut to its first 20 characters, which here end at the third dash.
    EXPECT_EQ(gUserID, QStringLiteral("a-very-long-windows-"));
    EXPECT_EQ(gLoginWS, QStringLiteral("TESTPC"));
    EXPECT_EQ(gDateQuote, QStringLiteral("'"));
    EXPECT_TRUE(gCustName.isEmpty());
    EXPECT_TRUE(gCorpName.isEmpty());
    EXPECT_TRUE(gLogoFile.isEmpty());
    // InitGlobal also moves the current folder of the whole process to the program folder, so
    // relative paths count from there afterwards.
    EXPECT_EQ(QDir::currentPath(), QDir(programDir()).absolutePath());
    EXPECT_TRUE(rec.boxes.isEmpty());
}

TEST_F(LogsTest, InitGlobalWithoutFolderUsesDatAndLogBesideProgramFolder)
{
    // With no arguments the file name is QZPARAM.INI, and DAT and LOG are looked for one level
    // above the program folder. The .. stays in the text and is not resolved.
    InitGlobal();
    const QString app = programDir();
    EXPECT_EQ(gIniFile, app + QStringLiteral("\\..\\DAT\\QZPARAM.INI"));
    EXPECT_EQ(gLogFile, app + QStringLiteral("\\..\\LOG\\") + programName() + QStringLiteral(".LOG"));
    EXPECT_EQ(gErrFile, app + QStringLiteral("\\..\\LOG\\") + programName() + QStringLiteral(".ERR"));

    // A test that points the program folder elsewhere moves them with it.
    gAppPath = tmp.path() + QStringLiteral("/EXE");
    InitGlobal();
    // Cleared before the checks, so that a failing one can't leave the override behind. The file
    // globals were already worked out and keep their values.
    gAppPath.clear();
    EXPECT_EQ(gIniFile, tmp.path() + QStringLiteral("/EXE\\..\\DAT\\QZPARAM.INI"));
    EXPECT_EQ(gLogFile, tmp.path() + QStringLiteral("/EXE\\..\\LOG\\") + programName() + QStringLiteral(".LOG"));
    EXPECT_EQ(AppPath(), programDir());
}

TEST_F(LogsTest, InitGlobalReadsParameterFileAndTrimsLogs)
{
    const QString dir = mapDrive('Q') + QStringLiteral("\\ZEL");
    ASSERT_TRUE(QDir(tmp.path()).mkdir(QStringLiteral("ZEL")));
    const QString folder = native(QStringLiteral("ZEL/"));
    // Longer than the 255 characters that a setting keeps; the rest is cut off.
    const QByteArray longValue(300, 'C');
    // Case differs on purpose in the file name, the section and the first key. The same key under
    // another section comes first and must not be taken.
    writeBytes(folder + QStringLiteral("zel.ini"),
               "[Other]\r\nCustName=wrong\r\n[param]\r\ncustname=" + longValue +
                   "\r\nCorpName=" + cp950(QStringLiteral("台北公司")) +
                   "\r\nCalendar=\r\nDateSep=-\r\nLogoFile=D:\\ZEL\\LOGO.BMP\r\n"
                   "DefUserID=ADMIN\r\n");
    // The two sizes lie on either side of the 1000 KB limit: 1024000 bytes just fit and 1024001 do
    // not. One InitGlobal call must therefore keep the log and delete the error file.
    writeBytes(folder + programName() + QStringLiteral(".LOG"), QByteArray(1024000, 'a'));
    writeBytes(folder + programName() + QStringLiteral(".ERR"), QByteArray(1024001, 'b'));

    InitGlobal(QStringLiteral("ZEL.INI"), dir);

    EXPECT_EQ(gCustName, QString(255, QLatin1Char('C')));
    EXPECT_EQ(gCorpName, QStringLiteral("台北公司"));
    EXPECT_EQ(gDateFmt, QStringLiteral("YYYY/MM/DD")) << "an empty Calendar gives the default";
    EXPECT_EQ(gDateSep, QStringLiteral("-"));
    EXPECT_EQ(gLogoFile, QStringLiteral("D:\\ZEL\\LOGO.BMP"));
    // A DefUserID in the file goes before the Windows user name.
    EXPECT_EQ(gUserID, QStringLiteral("ADMIN"));
    EXPECT_TRUE(QFileInfo::exists(folder + programName() + QStringLiteral(".LOG")));
    EXPECT_FALSE(QFileInfo::exists(folder + programName() + QStringLiteral(".ERR")));
}

TEST_F(LogsTest, ReadAndWriteIniFiles)
{
    const QString file = tmp.path() + QStringLiteral("\\SET.INI");
    // Neither a missing file nor an empty file name is an error; the answer is an empty text.
    EXPECT_TRUE(ReadINI(file, QStringLiteral("PARAM"), QStringLiteral("K")).isEmpty());
    EXPECT_TRUE(ReadINI(QString(), QStringLiteral("PARAM"), QStringLiteral("K")).isEmpty());
    WriteINI(file, QStringLiteral("PARAM"), QStringLiteral("K"), QStringLiteral("值1"));
    // Section and key ignore case, so this replaces the first value and adds no second entry. The
    // key keeps the spelling of the first write, which is why K= is counted once below.
    WriteINI(file, QStringLiteral("param"), QStringLiteral("k"), QStringLiteral("值2"));
    EXPECT_EQ(ReadINI(file, QStringLiteral("Param"), QStringLiteral("K")), QStringLiteral("值2"));
    EXPECT_EQ(readBytes(native(QStringLiteral("SET.INI"))).count("K="), 1);
    // A write into a missing folder fails without a box, so a caller learns of it only by reading
    // the value back.
    WriteINI(native(QStringLiteral("no/dir/X.INI")), QStringLiteral("A"), QStringLiteral("B"),
             QStringLiteral("C"));
    EXPECT_TRUE(rec.boxes.isEmpty());
}

TEST_F(LogsTest, NamesComeFromThePlatformCutAtNul)
{
    // The platform's name may carry leftovers after the first NUL; what follows it must not become
    // part of the name.
    rec.pcName = QStringLiteral("POS01") + QChar(0) + QStringLiteral("junk");
    rec.user = QStringLiteral("clerk");
    EXPECT_EQ(GetPCName(), QStringLiteral("POS01"));
    EXPECT_EQ(GetWinUser(), QStringLiteral("clerk"));
}

TEST_F(LogsTest, RunStepReportsLogsOrSwallowsAndGoesOn)
{
    gErrFile = native(QStringLiteral("R.ERR"));
    // The step throws; runStep catches it and gives false, so the steps after it still run.
    const auto fail = [] { throw Error(QStringLiteral("step failed"), 9); };
    EXPECT_FALSE(runStep(OnError::Report, QStringLiteral("A"), fail));
    EXPECT_FALSE(runStep(OnError::Log, QStringLiteral("B"), fail));
    EXPECT_FALSE(runStep(OnError::Ignore, QStringLiteral("C"), fail));
    EXPECT_TRUE(runStep(OnError::Report, QStringLiteral("D"), [] {}));
    // Only Report opens a box. Report and Log both leave an entry in the error log, and Ignore
    // leaves no trace but the false result.
    EXPECT_EQ(rec.boxes.size(), 1);
    const QString log = ansi::decode(readBytes(gErrFile));
    EXPECT_TRUE(log.contains(QStringLiteral("(A)")));
    EXPECT_TRUE(log.contains(QStringLiteral("(B)")));
    EXPECT_FALSE(log.contains(QStringLiteral("(C)")));
}
