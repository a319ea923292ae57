// The program start: its questions and refusals, the connection strings, and the replacement
// of the program file from a signed update folder.
#include "shell/ShellFixture.h"
#include "support/PgTestDb.h"

#include "foundation/basADODB.h"
#include "shell/bmMain.h"

#include <QCryptographicHash>
#include <QDir>
#include <openssl/evp.h>

using namespace zel;
using namespace zel::test;

namespace {

// Runs StartUp against a program folder with its own ZEL.INI below the test's temporary folder.
// Each test writes parameters with ini(), queues input answers, calls start(), then checks the
// outcome, the notices and the globals left behind.
class StartTest : public ShellSite
{
protected:
    void SetUp() override
    {
        ShellSite::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        savedCwd = QDir::currentPath();
        program = dir.path() + "/prog";
        QDir().mkpath(program);
        gMsgDir = dir.path();
        // Repointing gIniFile sends ini() to the program folder's file, the one StartUp reads. The
        // CustName written by the base went to another file and is written again here.
        gIniFile = program + "/ZEL.INI";
        ini("CustName", "測試餐飲");
    }
    void TearDown() override
    {
        // The working directory belongs to the whole process, so it is put back for the tests that
        // follow.
        QDir::setCurrent(savedCwd);
        ShellSite::TearDown();
    }
    // The closer lives exactly as long as the StartUp call, and notices is replaced each time, so
    // it holds the texts of the latest start only.
    StartOutcome start()
    {
        NoticeCloser closer;
        const StartOutcome out = StartUp(program, "ZEL");
        notices = closer.texts;
        return out;
    }
    QString iniValue(const QString& key) { return profile::getString("PARAM", key, "<none>", program + "/ZEL.INI"); }

    QString program, savedCwd;
    QStringList notices;
};

// StartJet and StartPg add nothing; they are separate types so that each can be instantiated with
// its own engine below.
class StartJet : public StartTest
{
};
class StartPg : public StartTest
{
};

TEST_P(StartJet, SecondCopyOnlyBeeps)
{
    // The test takes the lock itself with the same folder and name that start() passes, so StartUp
    // finds a first copy running.
    ASSERT_TRUE(acquireSingleInstance(program, "ZEL"));
    EXPECT_EQ(start(), StartOutcome::Ended);
    EXPECT_EQ(services.rec.beeps, 1);
    EXPECT_TRUE(notices.isEmpty());
}

TEST_P(StartJet, MissingParameterFileEnds)
{
    QFile::remove(program + "/ZEL.INI");
    EXPECT_EQ(start(), StartOutcome::Ended);
    EXPECT_EQ(notices, QStringList({"找不到啟動參數檔:" + program + "/ZEL.INI"}));
}

TEST_P(StartJet, KindIsAskedUntilAcceptedOrEmpty)
{
    // The answers are used in order: "oracle" is refused, shown in upper case, and asked again;
    // the empty one ends the start.
    services.rec.inputAnswers = {"oracle", ""};
    EXPECT_EQ(start(), StartOutcome::Ended);
    EXPECT_EQ(notices, QStringList({"主選單資料庫類別不支援(ORACLE)", "必須指定主選單資料庫類別"}));
    ASSERT_EQ(services.rec.inputPrompts.size(), 2);
    EXPECT_EQ(services.rec.inputPrompts[0], "指定主選單資料庫類別\r\n  SQL: MS SQLserver\r\n  JET: MS Access資料庫");
    // The refused kind must not be left in the parameter file.
    EXPECT_EQ(iniValue("DBProvider"), "");
}

TEST_P(StartJet, LowerCaseKindIsAcceptedAndTheSiteOpens)
{
    // Lower case is accepted for the comparison, while the file keeps the spelling it had.
    ini("DBProvider", "jet");
    ini("DBSource", site->hqName());
    ini("CustName", "");
    ini("LoginWS", "Counter-1");
    ASSERT_EQ(start(), StartOutcome::Shown) << notices.join('\n').toStdString();
    EXPECT_EQ(iniValue("DBProvider"), "jet");
    EXPECT_EQ(gConnStrNoPwd, "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + site->hqName() +
                                 ";Jet OLEDB:Database Password=");
    // The password is simply appended, so the masked string must end right after "Password=".
    EXPECT_EQ(gConnStr, gConnStrNoPwd + gDBPwd);
    EXPECT_TRUE(gCnn && gCnn->isOpen());
    EXPECT_EQ(gDBType, "ACCESS");
    // An empty CustName yields this built-in name.
    EXPECT_EQ(gCustName, "NORQ-QZMENU");
    EXPECT_EQ(gLoginWS, "Counter-1");
    EXPECT_TRUE(gZELMode);
    EXPECT_TRUE(notices.isEmpty()) << notices.join('\n').toStdString();
}

TEST_P(StartJet, StoredPasswordsAreDecipheredFromEveryCharacter)
{
    // Cipher texts that a trimming read would cut: blanks and tabs at either end, quotes around
    // it. The file keeps them in double quotes, which the read takes off.
    ini("DBProvider", "JET");
    ini("DBSource", site->hqName());
    for (const QString& cipher :
         {QStringLiteral(" \"1#,;"), QStringLiteral("ab\t;,\t"), QStringLiteral("'x'")}) {
        // Encrypt works in both directions with the same key: applied to the stored cipher text it
        // gives the clear password that StartUp must arrive at.
        const QString clear = Encrypt(cipher, CipherKey());
        ini("DBPWD", cipher);
        // A start that ended in Shown still holds the single-instance lock; without the release
        // the next start would only beep and end.
        releaseSingleInstance();
        ASSERT_EQ(start(), StartOutcome::Shown);
        EXPECT_EQ(gDBPwd, clear);
        // An empty DBPWD takes the installation's default, kept the same way.
        ini("DBPWD", "");
        ini("DefaultDBPWD", cipher);
        releaseSingleInstance();
        ASSERT_EQ(start(), StartOutcome::Shown);
        EXPECT_EQ(gDBPwd, clear);
    }
    // The last cipher, 'x', keeps its own single quotes inside the double quotes the file adds.
    EXPECT_TRUE(readAnsiText(program + "/ZEL.INI").contains("DefaultDBPWD=\"'x'\"\r\n"));
}

TEST_P(StartJet, TypedFileLocationKeepsItsCaseAndIsWrittenBack)
{
    ini("DBProvider", "JET");
    // DBSource is not set, so the location is asked for. The second start below finds it in the
    // file, and needs no further answer.
    services.rec.inputAnswers = {site->hqName()};
    ASSERT_EQ(start(), StartOutcome::Shown) << notices.join('\n').toStdString();
    EXPECT_EQ(iniValue("DBSource"), site->hqName());
    EXPECT_EQ(services.rec.inputPrompts, QStringList({"請輸入主選單MDB檔存放主機路徑"}));
    // A missing update folder is announced and the start goes on.
    param("QZMENUUpdatePath", "Q:\\NOPE");
    releaseSingleInstance();
    ASSERT_EQ(start(), StartOutcome::Shown);
    EXPECT_EQ(notices, QStringList({"無法存取ZEL程式更新路徑:Q:\\NOPE"}));
}

TEST_P(StartJet, EmptyLocationAnswerEnds)
{
    ini("DBProvider", "SQL");
    // No answer is queued, and the prompt then counts as answered with nothing.
    EXPECT_EQ(start(), StartOutcome::Ended);
    EXPECT_EQ(notices, QStringList({"必須指定主選單資料庫(DBSource)"}));
    EXPECT_EQ(services.rec.inputPrompts, QStringList({"請輸入SQL伺服器名稱(SQL)"}));
}

TEST_P(StartPg, FailedConnectionShowsTheStringWithoutPassword)
{
    ini("DBProvider", "PGSQL");
    ini("DBSource", "127.0.0.1");
    // The lower-case name appears as NOSUCH_DB in the notice, which shows the database name is
    // raised to upper case before connecting.
    ini("QZMENU", "nosuch_db");
    ini("DBPWD", Encrypt("s3cret!", CipherKey()));
    EXPECT_EQ(start(), StartOutcome::Ended);
    // The password was deciphered and used, yet the notice below ends in an empty "PWD=".
    EXPECT_EQ(gDBPwd, "s3cret!");
    ASSERT_EQ(notices.size(), 1);
    // The notice's text box shows the line break as one.
    EXPECT_EQ(notices[0], "連線失敗. 請檢查INI檔設定(GCNT)..\n"
                          "DRIVER={PostgreSQL Unicode};PORT=5432;SERVER=127.0.0.1;DATABASE=NOSUCH_DB;UID=QZSA;PWD=");
}

TEST_P(StartPg, SiteDatabaseOpensUnderItsUpperCaseName)
{
    // The site database as the setup tool names it; the parameter file may spell it in any case.
    ZEL_SITE_DB(zelSite, DbEngine::PostgreSQL, 0, QStringLiteral("ZEL_4"));
    ini("DBProvider", "pgsql");
    // The server with the test server's port after a colon: the string keeps "PORT=5432".
    const QString server =
        QStringLiteral("127.0.0.1:") + zel::test::PgTestDb::attribute(QStringLiteral("port"));
    ini("DBSource", server);
    ini("QZMENU", "zel_4");
    ini("DBPWD", Encrypt(SiteDb::qzsaPassword(), CipherKey()));
    ASSERT_EQ(start(), StartOutcome::Shown) << notices.join('\n').toStdString();
    EXPECT_EQ(gConnStrNoPwd,
              "DRIVER={PostgreSQL Unicode};PORT=5432;SERVER=" + server + ";DATABASE=ZEL_4;UID=QZSA;PWD=");
    EXPECT_TRUE(gCnn && gCnn->isOpen());
    EXPECT_EQ(gDBType, "PG_SQL");
    EXPECT_TRUE(gZELMode);
    EXPECT_TRUE(notices.isEmpty()) << notices.join('\n').toStdString();
    // Closed before zelSite goes out of scope, since that object drops the database.
    gCnn->Close();
}

TEST_P(StartPg, SqlServerKindShowsTheConnectingNotice)
{
    ini("DBProvider", "SQL");
    // For SQL Server the number after the comma is the port. The connection attempt fails, so two
    // notices are expected: the waiting text, then the failure.
    ini("DBSource", "127.0.0.1,1");
    EXPECT_EQ(start(), StartOutcome::Ended);
    ASSERT_EQ(notices.size(), 2);
    EXPECT_EQ(notices[0], "測試與資料庫連線, 請稍候..");
    // With no QZMENU key in the file the string names JWHMENU, and its password part is empty.
    EXPECT_TRUE(notices[1].endsWith("Initial Catalog=JWHMENU;User ID=qzsa;Password=")) << notices[1].toStdString();
}

// The JET kind is exercised on SQLite files and the other suite on PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Jet, StartJet, ::testing::Values(DbEngine::SQLite), engineName);
INSTANTIATE_TEST_SUITE_P(Pg, StartPg, ::testing::Values(DbEngine::PostgreSQL), engineName);

// ---- replacement of the program file --------------------------------------------------------

struct PkeyFree
{
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};

// Needs no database. It makes a fresh key pair per test, stores the public half in the INI file
// and signs update lists with the private half, so UpdateQZMENU can be run against lists that
// match the update file or do not.
class UpdateQZMENUTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // TearDown restores these by position, so the order here and the indices 0 to 4 there must
        // change together.
        saved = {gIniFile, gErrFile, gProgramName, gInstallIni, QDir::currentPath()};
        key.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
        // A raw Ed25519 public key is 32 bytes; len gives the buffer size on the way in and the
        // written size on the way out.
        QByteArray raw(32, '\0');
        size_t len = 32;
        EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(raw.data()), &len);
        prog = dir.path() + "/prog";
        upd = dir.path() + "/upd";
        QDir().mkpath(prog);
        QDir().mkpath(upd);
        gIniFile = prog + "/ZEL.INI";
        gInstallIni.clear();
        gErrFile = dir.path() + "/err.log";
        gProgramName = "ZEL";
        profile::writeString("PARAM", "UpdatePubKey", QString::fromLatin1(raw.toBase64()), gIniFile);
        put(prog + "/ZEL", "old program", QDateTime(QDate(2024, 1, 1), QTime(8, 0)));
        QDir::setCurrent(prog);
    }
    void TearDown() override
    {
        // Leaves the temporary folder before the dir member is destroyed and deletes it.
        QDir::setCurrent(saved[4]);
        gIniFile = saved[0];
        gErrFile = saved[1];
        gProgramName = saved[2];
        gInstallIni = saved[3];
    }
    static void put(const QString& path, const QByteArray& bytes, const QDateTime& when)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        // Flushed before the time is set; a write still buffered until close would replace the
        // chosen modification time.
        f.flush();
        f.setFileTime(when, QFileDevice::FileModificationTime);
    }
    // Writes the list and its signature for the given bytes, which need not be those of ZEL.EXE in
    // the folder; passing other bytes produces a validly signed list that does not match the file.
    // The list is 64 hex digits, two spaces, the name and a line feed.
    void sign(const QByteArray& listed)
    {
        QByteArray list = QCryptographicHash::hash(listed, QCryptographicHash::Sha256).toHex() + "  ZEL.EXE\n";
        QFile f(upd + "/UPDATE.SHA256");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(list);
        f.close();
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        QByteArray sig(64, '\0');
        size_t len = 64;
        // No digest is named because Ed25519 does its own hashing; it therefore needs the one-shot
        // EVP_DigestSign, which yields 64 bytes over the list, not over the program.
        EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get());
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &len,
                       reinterpret_cast<const unsigned char*>(list.constData()), list.size());
        QFile s(upd + "/UPDATE.SHA256.sig");
        ASSERT_TRUE(s.open(QIODevice::WriteOnly));
        s.write(sig);
    }
    // A file that cannot be opened reads as empty, so a missing file and an empty one look the
    // same to the checks.
    static QByteArray content(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Finds the replaced programs only: the installed one is called ZEL without an extension and
    // does not match.
    QStringList stamped() const { return QDir(prog).entryList({"*.EXE"}, QDir::Files); }

    QTemporaryDir dir;
    std::unique_ptr<EVP_PKEY, PkeyFree> key;
    QString prog, upd;
    QStringList saved;
    ScopedRecordingServices services;
};

TEST_F(UpdateQZMENUTest, SignedDifferentFileReplacesTheProgramOnce)
{
    // Earlier than the installed file's 2024 date: a differing time is enough for a replacement,
    // it need not be newer. The new file then takes over this time, which is why the repeated call
    // finds nothing to do.
    const QDateTime older(QDate(2023, 5, 5), QTime(9, 0));
    put(upd + "/ZEL.EXE", "new program", older);
    sign("new program");
    ASSERT_TRUE(UpdateQZMENU(upd, prog)) << content(gErrFile).toStdString();
    EXPECT_EQ(content(prog + "/ZEL"), "new program");
    EXPECT_EQ(QFileInfo(prog + "/ZEL").lastModified(), older);
    ASSERT_EQ(stamped().size(), 1);
    EXPECT_EQ(content(prog + "/" + stamped()[0]), "old program");
    // Same file date-time now: nothing to install.
    EXPECT_FALSE(UpdateQZMENU(upd, prog));
    // A second replacement within the minute finds the stamped name taken: logged, nothing replaced.
    put(upd + "/ZEL.EXE", "newer program", QDateTime(QDate(2025, 1, 1), QTime(9, 0)));
    sign("newer program");
    // The stamp has minute precision, for example 2501010900.EXE for 1 January 2025, 09:00. If the
    // minute has passed since the first replacement the name is free again, so the refusal is
    // checked only while both fall in the same minute.
    if (stamped()[0] == QDateTime::currentDateTime().toString("yyMMddHHmm") + ".EXE") {
        EXPECT_FALSE(UpdateQZMENU(upd, prog));
        EXPECT_EQ(content(prog + "/ZEL"), "new program");
        EXPECT_TRUE(content(gErrFile).contains("UpdateQZMENU:" + upd.toUtf8() + "->" + prog.toUtf8()));
    }
}

TEST_F(UpdateQZMENUTest, FileTheSignedListDoesNotVouchForIsNotInstalled)
{
    put(upd + "/ZEL.EXE", "tampered", QDateTime(QDate(2025, 1, 1), QTime(9, 0)));
    // The signature is valid but the listed hash belongs to other bytes, so the refusal comes from
    // the hash; removing the signature below tests the second reason.
    sign("what was signed");
    EXPECT_FALSE(UpdateQZMENU(upd, prog));
    EXPECT_EQ(content(prog + "/ZEL"), "old program");
    QFile::remove(upd + "/UPDATE.SHA256.sig");
    EXPECT_FALSE(UpdateQZMENU(upd, prog));
    EXPECT_EQ(content(prog + "/ZEL"), "old program");
    // Neither refusal may leave a renamed copy, so the check has to come before the old program is
    // moved.
    EXPECT_TRUE(stamped().isEmpty());
}

} // namespace
