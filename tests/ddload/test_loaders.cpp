// The loaders of the store daily files against real headquarters and store databases.
#include "support/DbDump.h"
#include "support/SiteDb.h"

#include "ddload/fmLoadDDFile.h"
#include "foundation/Globals.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "hqdata/bmCalcZELData.h"
#include "hqdata/fdZEL.h"
#include "platform/AdoConnection.h"
#include "platform/AnsiCodec.h"
#include "platform/SystemServices.h"
#include "platform/TextFile.h"
#include "platform/WinPath.h"
#include "tools/lib/DDFileGen.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>
#include <libpq-fe.h>

using namespace zel;
using namespace zel::test;
using zel::tools::DDGenOptions;
using zel::tools::DDStoreDay;

namespace {

// The statements that a PostgreSQL connection sends while `run` runs, from libpq's trace of it
// (written to `tracePath`), each request split at its statement boundaries.
template <typename F> QStringList tracedStatements(Connection& cnn, const QString& tracePath, F&& run)
{
    FILE* trace = std::fopen(tracePath.toLocal8Bit().constData(), "w");
    if (!trace)
        return {};
    PQtrace(cnn.pgHandle(), trace);
    PQsetTraceFlags(cnn.pgHandle(), PQTRACE_SUPPRESS_TIMESTAMPS);
    run();
    PQuntrace(cnn.pgHandle());
    std::fclose(trace);
    QFile f(tracePath);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList statements;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const int q = line.indexOf("\tQuery\t");
        if (q < 0 || !line.startsWith("F"))
            continue;
        // The trace writes a byte that is no printable ASCII as \xNN.
        QByteArray text = line.mid(line.indexOf('"', q) + 1);
        text.chop(text.endsWith('"') ? 1 : 0);
        QByteArray bytes;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
                bytes += char(text.mid(i + 2, 2).toInt(nullptr, 16));
                i += 3;
            } else {
                bytes += text[i];
            }
        }
        for (const QString& statement : QString::fromUtf8(bytes).split(QStringLiteral("; ")))
            statements << statement.trimmed();
    }
    return statements;
}

class DDLoad : public ::testing::TestWithParam<DbEngine>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        savedDrive = qgetenv("ZEL_DRIVE_Q");
        qputenv("ZEL_DRIVE_Q", dir.path().toUtf8());
        gErrFile = dir.filePath(QStringLiteral("err.log"));
        gLogFile = dir.filePath(QStringLiteral("run.log"));
        gIniFile = dir.filePath(QStringLiteral("ZEL.INI"));
        writeAnsiText(gIniFile, QStringLiteral("[PARAM]\r\nDDSettleSeconds=0\r\n"));
        gLoginWS = QStringLiteral("HQPC2");
        gZELMode = true;
        ASSERT_TRUE(QDir().mkpath(nativePath(inDir)));
        site = std::make_unique<SiteDb>(GetParam(), 1);
        if (!site->available())
            GTEST_SKIP() << "ZEL_TEST_PG is not set";
        ASSERT_TRUE(site->ok()) << site->error().toStdString();
        ASSERT_TRUE(ConnectADO(site->hqConnStr(), hq));
        ASSERT_TRUE(ConnectADO(site->storeConnStr(0), st));
        SetDBType(hq);
        gCnn = hq;
        gStoreCnn = st;
        form = std::make_unique<fmLoadDDFile>();
    }
    void TearDown() override
    {
        form.reset();
        for (auto* c : {&hq, &st})
            if (*c)
                (*c)->Close();
        gCnn = saved.cnn;
        gStoreCnn = saved.store;
        gDBType = saved.dbType;
        gNowSQL = saved.nowSql;
        gLikeChar = saved.like;
        gDateQuote = saved.dateQuote;
        gIdentitySQL = saved.identity;
        gErrFile = saved.err;
        gLogFile = saved.log;
        gIniFile = saved.ini;
        gLoginWS = saved.ws;
        gZELMode = saved.zelMode;
        gSQL = saved.sql;
        gMsg = saved.msg;
        site.reset();
        if (savedDrive.isNull())
            qunsetenv("ZEL_DRIVE_Q");
        else
            qputenv("ZEL_DRIVE_Q", savedDrive);
    }

    QString path(const QString& name) const { return inDir + QStringLiteral("\\") + name; }
    QString storeDirFile(const QString& name) const { return QStringLiteral("Q:\\DDFILE\\001\\") + name; }
    void write(const QString& name, const QStringList& lines)
    {
        writeAnsiText(path(name), lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    }
    static long count(const ConnectionPtr& c, const QString& table, const QString& where = QString())
    {
        return test::rowCount(*c, table, where);
    }
    QString errorLog() const { return QFile::exists(gErrFile) ? readAnsiText(gErrFile) : QString(); }
    QString runLog() const { return QFile::exists(gLogFile) ? readAnsiText(gLogFile) : QString(); }
    static DDGenOptions small()
    {
        DDGenOptions o;
        o.bills = 12;
        return o;
    }
    // Counts of every table that a store-day touches, in both databases.
    QStringList snapshot()
    {
        QStringList out;
        for (const QString& t : {QStringLiteral("M_CHECK"), QStringLiteral("OCHECK"),
                                 QStringLiteral("M_SLIP"), QStringLiteral("MATRPT"), QStringLiteral("MATIO"),
                                 QStringLiteral("ProdRPT"), QStringLiteral("ProdH"), QStringLiteral("ProdI"),
                                 QStringLiteral("VCardLog"), QStringLiteral("UCardLog"),
                                 QStringLiteral("PUNCHCARD"), QStringLiteral("PO_H"), QStringLiteral("PO_I")})
            out << t + QStringLiteral("=") + QString::number(count(hq, t)) + QStringLiteral("/") +
                       QString::number(count(st, t));
        for (const QString& t :
             {QStringLiteral("ORDERH"), QStringLiteral("ORDERI"), QStringLiteral("INVOICE")})
            out << t + QStringLiteral("=") + QString::number(count(st, t));
        for (const QString& t : {QStringLiteral("TK_H"), QStringLiteral("TK_I"), QStringLiteral("xxAPLOG"),
                                 QStringLiteral("STORE")})
            out << t + QStringLiteral("=") + QString::number(count(hq, t));
        out << QStringLiteral("OPDATE=") +
                   valueText(st->OpenRecordset(
                                   QStringLiteral("SELECT ParamValue FROM xxParam WHERE ParamID = 'OPDATE'"))
                                 ->value(0));
        return out;
    }
    static long rowsOf(const DDStoreDay& day, const QString& table)
    {
        for (const auto& s : day.sections)
            if (s.table == table)
                return long(s.rows.size());
        return 0;
    }

    QTemporaryDir dir;
    ScopedRecordingServices services;
    std::unique_ptr<SiteDb> site;
    ConnectionPtr hq, st;
    std::unique_ptr<fmLoadDDFile> form;
    const QString inDir = QStringLiteral("Q:\\DDFILE\\IN");

private:
    QByteArray savedDrive;
    struct Saved
    {
        ConnectionPtr cnn = gCnn, store = gStoreCnn;
        QString dbType = gDBType, nowSql = gNowSQL, like = gLikeChar, dateQuote = gDateQuote,
                identity = gIdentitySQL, err = gErrFile, log = gLogFile, ini = gIniFile, ws = gLoginWS,
                sql = gSQL, msg = gMsg;
        bool zelMode = gZELMode;
    } saved;
};

std::string engineName(const ::testing::TestParamInfo<DbEngine>& info)
{
    return info.param == DbEngine::PostgreSQL ? "PostgreSQL" : "SQLite";
}

// ---- the store-day loader ------------------------------------------------------------------

TEST_P(DDLoad, StoreDayGoesToTheDatabasesThatHoldEachTableAndReloadsCleanly)
{
    const DDStoreDay day = tools::generateStoreDay(QStringLiteral("001"), small());
    tools::writeStoreDay(day, inDir);
    const QString name = day.files.first().name;
    ASSERT_TRUE(form->LoadStoreDDfile(path(name), QStringLiteral("001"), QStringLiteral("2024/03/01")))
        << errorLog().toStdString();
    EXPECT_FALSE(FileExists(path(name)));
    EXPECT_TRUE(FileExists(storeDirFile(name.left(name.size() - 4) + QStringLiteral(".TXT"))));

    for (const QString& t :
         {QStringLiteral("M_CHECK"), QStringLiteral("OCHECK"), QStringLiteral("MATRPT"),
          QStringLiteral("ProdH"), QStringLiteral("PUNCHCARD"), QStringLiteral("UCardLog")}) {
        EXPECT_EQ(count(hq, t), rowsOf(day, t)) << t.toStdString();
        EXPECT_EQ(count(st, t), rowsOf(day, t)) << t.toStdString();
    }
    // Kept out of the headquarters although it has the tables.
    for (const QString& t : {QStringLiteral("M_SLIP"), QStringLiteral("PO_H"), QStringLiteral("PO_I")}) {
        EXPECT_EQ(count(hq, t), 0) << t.toStdString();
        EXPECT_EQ(count(st, t), rowsOf(day, t)) << t.toStdString();
    }
    EXPECT_EQ(count(st, QStringLiteral("ORDERI")), rowsOf(day, QStringLiteral("ORDERI")));
    EXPECT_EQ(count(hq, QStringLiteral("TK_H")), rowsOf(day, QStringLiteral("TK_H")));
    EXPECT_EQ(count(hq, QStringLiteral("TK_I")), rowsOf(day, QStringLiteral("TK_I")));
    EXPECT_EQ(count(hq, QStringLiteral("TK_I"), QStringLiteral("filedate IS NULL")), 0);
    const long sold = count(hq, QStringLiteral("xxAPLOG"), QStringLiteral("ProgID = 'TKLOG'"));
    EXPECT_EQ(sold, rowsOf(day, QStringLiteral("TK_I")) + 1); // ticket 123 is sold and redeemed
    // Ticket 123 beside 1234: neither is an anomaly of the other.
    EXPECT_EQ(
        count(hq, QStringLiteral("xxAPLOG"), QStringLiteral("ProgID = 'TKLOG' AND Remark LIKE '%異常%'")), 0);
    const QStringList loaded = snapshot();
    EXPECT_TRUE(loaded.last().endsWith(DBDateDisp(QDateTime::currentDateTime())))
        << loaded.last().toStdString();

    // The same file again: the cleared tables hold the day once, the audit rows are written
    // again, once (tables outside the day clearing receive their rows again).
    tools::writeStoreDay(day, inDir);
    ASSERT_TRUE(form->LoadStoreDDfile(path(name), QStringLiteral("001"), QStringLiteral("2024/03/01")));
    const QStringList reloaded = snapshot();
    for (const QString& t : {QStringLiteral("M_CHECK="), QStringLiteral("OCHECK="), QStringLiteral("MATRPT="),
                             QStringLiteral("ProdRPT="), QStringLiteral("ProdH="), QStringLiteral("ProdI="),
                             QStringLiteral("M_SLIP="), QStringLiteral("INVOICE="), QStringLiteral("ORDERH="),
                             QStringLiteral("TK_H="), QStringLiteral("TK_I="), QStringLiteral("xxAPLOG=")}) {
        const auto pick = [&](const QStringList& l) {
            return l.filter(QRegularExpression(QLatin1Char('^') + t)).join(QString()).toStdString();
        };
        EXPECT_EQ(pick(reloaded), pick(loaded));
    }
    EXPECT_EQ(int(services.rec.boxes.size()), 0);
}

// Every hostile file fails as a whole: both databases stay as they were, the file comes back,
// and the error log names the line.
TEST_P(DDLoad, HostileFilesFailCleanly)
{
    const DDStoreDay clean = tools::generateStoreDay(QStringLiteral("001"), small());
    tools::writeStoreDay(clean, inDir);
    const QString name = clean.files.first().name;
    ASSERT_TRUE(form->LoadStoreDDfile(path(name), QStringLiteral("001"), QStringLiteral("2024/03/01")));
    const QStringList before = snapshot();

    struct Case
    {
        const char* what;
        void (*set)(DDGenOptions&);
        int (*line)(const tools::DDFaultLines&);
        const char* rec;
    };
    const Case cases[] = {
        {"bad literal", [](DDGenOptions& o) { o.badLiteralLine = 40; },
         [](const tools::DDFaultLines& f) { return f.badLiteral; }, nullptr},
        {"comma in a text", [](DDGenOptions& o) { o.commaInText = true; },
         [](const tools::DDFaultLines& f) { return f.commaInText; }, ", Rec: 1"},
        {"truncated last line", [](DDGenOptions& o) { o.truncateLastLine = true; },
         [](const tools::DDFaultLines& f) { return f.truncated; }, nullptr},
        {"empty value line", [](DDGenOptions& o) { o.emptyValueLine = true; },
         [](const tools::DDFaultLines& f) { return f.emptyLine; }, nullptr},
        {"section line at the end", [](DDGenOptions& o) { o.sectionAtEof = true; },
         [](const tools::DDFaultLines& f) { return f.sectionAtEof; }, nullptr},
        {"injection", [](DDGenOptions& o) { o.injection = true; },
         [](const tools::DDFaultLines& f) { return f.injectionValue; }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(gErrFile);
        DDGenOptions o = small();
        c.set(o);
        const DDStoreDay bad = tools::generateStoreDay(QStringLiteral("001"), o);
        ASSERT_GT(c.line(bad.faults), 0);
        tools::writeStoreDay(bad, inDir);
        EXPECT_FALSE(form->LoadStoreDDfile(path(name), QStringLiteral("001"), QStringLiteral("2024/03/01")));
        EXPECT_EQ(snapshot().join(QLatin1Char(' ')).toStdString(),
                  before.join(QLatin1Char(' ')).toStdString());
        const QString returned = path(name.left(name.size() - 4) + QStringLiteral(".TXT"));
        EXPECT_TRUE(QFile::exists(nativePath(returned)));
        const QString log = errorLog();
        const QString expected =
            QStringLiteral("_ERR> Line: ") + QString::number(c.line(bad.faults)) + QStringLiteral(", Rec: ");
        EXPECT_TRUE(log.contains(QStringLiteral("LoadDDfile_") + path(name) + expected)) << log.toStdString();
        if (c.rec) {
            EXPECT_TRUE(log.contains(expected.left(expected.size() - 7) + QString::fromLatin1(c.rec)))
                << log.toStdString();
        }
        QFile::remove(nativePath(returned));
        for (const QString& f : QDir(nativePath(inDir)).entryList(QDir::Files))
            QFile::remove(QDir(nativePath(inDir)).filePath(f));
    }
    EXPECT_TRUE(hq->tableExists(QStringLiteral("STORE")));

    // A column line that is no plain name, or names a column the table lacks, fails the load.
    for (const QString& column : {QStringLiteral("StoreID) VALUES ('x'); DROP TABLE STORE; --"),
                                  QStringLiteral("NoSuchColumn")}) {
        SCOPED_TRACE(column.toStdString());
        write(name, {QStringLiteral("FILEDATE_2024/03/02 06:00:00"), QStringLiteral("TABLECSV_PUNCHCARD"),
                     QStringLiteral("StoreID,") + column, QStringLiteral("'001','x'")});
        EXPECT_FALSE(form->LoadStoreDDfile(path(name), QStringLiteral("001"), QStringLiteral("2024/03/01")));
        EXPECT_EQ(snapshot().join(QLatin1Char(' ')).toStdString(), before.join(QLatin1Char(' ')).toStdString());
        EXPECT_TRUE(hq->tableExists(QStringLiteral("STORE")));
        for (const QString& f : QDir(nativePath(inDir)).entryList(QDir::Files))
            QFile::remove(QDir(nativePath(inDir)).filePath(f));
    }
}

TEST_P(DDLoad, ColumnUpgradesAddWhatIsMissingAndReportNothing)
{
    st->Execute(QStringLiteral("ALTER TABLE MATIO DROP COLUMN matprice"));
    QFile::remove(gErrFile);
    for (int run = 0; run < 2; ++run) {
        form->Upd_ZEL_DB();
        form->Upd_VK35_DB();
    }
    // The missing column is back; the statements that found their columns failed unseen.
    EXPECT_NO_THROW(st->OpenRecordset(QStringLiteral("SELECT mattype, matunit, matprice FROM MATIO WHERE 1 = 0")));
    EXPECT_FALSE(QFile::exists(gErrFile)) << errorLog().toStdString();
    EXPECT_TRUE(services.rec.boxes.isEmpty());
}

// Only the store's own transaction tables load from a store-day file: a section of a framework,
// parameter, store or menu table, or of no table at all, is skipped and named in the activity
// log (letter case aside, as the catalogue matches names); an empty column line ends the file.
TEST_P(DDLoad, OnlyStoreTransactionTablesLoadAndAnEmptyColumnLineEndsTheFile)
{
    const auto others = [&] {
        QStringList n;
        for (const char* t : {"QZ_USER", "xxPARAM", "STORE", "MENUITEM"})
            n << QString::number(count(hq, QString::fromLatin1(t)));
        n << QString::number(count(st, QStringLiteral("MENUITEM")))
          << QString::number(count(st, QStringLiteral("xxParam")));
        return n;
    };
    const QStringList before = others();
    write(QStringLiteral("DD20240301_001.txt"), {QStringLiteral("FILEDATE_2024/03/02 06:00:00"),
                                                 QStringLiteral("TABLECSV_QZ_USER"),
                                                 QStringLiteral("GrpID,UserID,UserName,UserPwd"),
                                                 QStringLiteral("'ADM','EVE','Eve',''"),
                                                 QStringLiteral("TABLECSV_xxparam"),
                                                 QStringLiteral("ParamID,ParamValue"),
                                                 QStringLiteral("'CustType','VOLM'"),
                                                 QStringLiteral("TABLECSV_STORE"),
                                                 QStringLiteral("StoreID,CompNo"),
                                                 QStringLiteral("'666','st666'"),
                                                 QStringLiteral("TABLECSV_MENUITEM"),
                                                 QStringLiteral("TypeNo,ItemNo,ItemName"),
                                                 QStringLiteral("1,'999','x'"),
                                                 QStringLiteral("TABLECSV_NOSUCHTABLE"),
                                                 QStringLiteral("A,B"),
                                                 QStringLiteral("1,2"),
                                                 QStringLiteral("TABLECSV_punchcard "),
                                                 QStringLiteral("StoreID,OPDate,UserID,Remark"),
                                                 QStringLiteral("'001',#2024/03/01#,'E1',"),
                                                 QStringLiteral("'001','2024/03/01 00:00:00','E2','it''s'"),
                                                 QStringLiteral("TABLECSV_PO_H"),
                                                 QString(),
                                                 QStringLiteral("TABLECSV_PUNCHCARD"),
                                                 QStringLiteral("StoreID"),
                                                 QStringLiteral("'x'")});
    ASSERT_TRUE(form->LoadStoreDDfile(path(QStringLiteral("DD20240301_001.txt")), QStringLiteral("001"),
                                      QStringLiteral("2024/03/01")))
        << errorLog().toStdString();
    EXPECT_EQ(count(hq, QStringLiteral("PUNCHCARD")), 2);
    EXPECT_EQ(count(st, QStringLiteral("PUNCHCARD")), 2);
    EXPECT_EQ(count(st, QStringLiteral("PUNCHCARD"), QStringLiteral("Remark = 'it''s'")), 1);
    EXPECT_EQ(others(), before);
    const QString log = runLog();
    for (const char* t : {"QZ_USER", "xxparam", "STORE", "MENUITEM", "NOSUCHTABLE"})
        EXPECT_TRUE(log.contains(QStringLiteral("交易檔的資料表不轉入: ") + QString::fromLatin1(t))) << t;
}

// A damaged file fails before anything of it counts: both databases stay exactly as they were
// (the day clearing is undone with the rest) and the file comes back as ".TXT". Bytes that the
// code page maps (0x80, 0xFF, the user-defined area) are no damage.
TEST_P(DDLoad, DamagedFilesAreRefusedWithNothingDeleted)
{
    const DDStoreDay day = tools::generateStoreDay(QStringLiteral("001"), small());
    tools::writeStoreDay(day, inDir);
    const QString name = day.files.first().name;
    ASSERT_TRUE(form->LoadStoreDDfile(path(name), QStringLiteral("001"), QStringLiteral("2024/03/01")));
    const QStringList before =
        dumpDatabase(*hq, {}, QStringLiteral("hq|")) + dumpDatabase(*st, {}, QStringLiteral("st|"));
    const QByteArray good = ansi::encode(tools::tableCsvLines(day.sections).join(QStringLiteral("\r\n")) +
                                         QStringLiteral("\r\n"));
    const QByteArray punch = "TABLECSV_PUNCHCARD\r\nStoreID,OPDate,UserID\r\n'001',#2024/03/01#,'E1'\r\n";
    const QString text = ansi::decode(good);
    const QByteArray utf16 =
        "\xFF\xFE" + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    struct Case
    {
        const char* what;
        QByteArray bytes;
        int line; // the line the error log names; 0: not looked at
    };
    const Case cases[] = {
        {"empty file", QByteArray(), 0},
        {"empty lines", "\r\n\r\n\r\n", 0},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBF" + good, 1},
        {"UTF-16", utf16, 1},
        {"UTF-16 without a mark", utf16.mid(2), 0},
        {"SQL in a section name",
         punch + "TABLECSV_OCHECK; DROP TABLE STORE; --\r\nStoreID\r\n'001'\r\n" + good, 4},
        {"NUL in a section name", punch + "TABLECSV_OCH" + '\0' + "ECK\r\nStoreID\r\n'001'\r\n" + good, 4},
        {"byte-order mark in a section name",
         punch + "TABLECSV_\xEF\xBB\xBFOCHECK\r\nStoreID\r\n'001'\r\n" + good, 4},
        {"a megabyte of section name",
         punch + "TABLECSV_" + QByteArray(1 << 20, 'A') + "\r\nA\r\n1\r\n" + good, 4},
        {"a byte that does not decode", good + "TABLECSV_PUNCHCARD\r\nStoreID,Remark\r\n'001','\x81\x30'\r\n",
         int(tools::tableCsvLines(day.sections).size()) + 3},
        // Among the first lines, read while the servers clear the day.
        {"no literal in an early value line", punch + "TABLECSV_PUNCHCARD\r\nStoreID,UserID\r\n'001',E1 E2\r\n" + good, 6},
        {"a section line where the first value line belongs",
         punch + "TABLECSV_PUNCHCARD\r\nStoreID\r\nTABLECSV_OCHECK\r\n" + good, 6},
        {"an early empty value line", punch + "\r\n" + good, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(gErrFile);
        QFile f(nativePath(path(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        EXPECT_FALSE(form->LoadStoreDDfile(path(name), QStringLiteral("001"), QStringLiteral("2024/03/01")));
        const QStringList after =
            dumpDatabase(*hq, {}, QStringLiteral("hq|")) + dumpDatabase(*st, {}, QStringLiteral("st|"));
        EXPECT_EQ(dumpDifference(before, after).toStdString(), "");
        const QString returned = nativePath(path(name.left(name.size() - 4) + QStringLiteral(".TXT")));
        EXPECT_TRUE(QFile::exists(returned));
        QFile::remove(returned);
        if (c.line > 0) {
            EXPECT_TRUE(errorLog().contains(QStringLiteral("_ERR> Line: %1,").arg(c.line)))
                << errorLog().toStdString();
        }
    }

    // A section that is not loaded is not read as values (its lines may be anything); the
    // empty column line ends the file.
    write(name, {QStringLiteral("TABLECSV_NOSUCHTABLE"), QStringLiteral("A"), QStringLiteral("no literal at all"),
                 QStringLiteral("TABLECSV_PUNCHCARD"), QStringLiteral("StoreID,OPDate,UserID,Remark"),
                 QStringLiteral("'001',#2024/03/01#,'E1','") + ansi::decode("\x80\xFF\xFA\x40") +
                     QStringLiteral("'"),
                 QStringLiteral("TABLECSV_OCHECK"), QString(), QStringLiteral("no literal at all")});
    ASSERT_TRUE(form->LoadStoreDDfile(path(name), QStringLiteral("001"), QStringLiteral("2024/03/01")))
        << errorLog().toStdString();
    EXPECT_EQ(valueText(st->OpenRecordset(QStringLiteral("SELECT Remark FROM PUNCHCARD"))->value(0)),
              QString(QChar(0x80)) + QChar(0xF8F8) + QChar(0xE000));
}

// Rows that the day clearing cannot find again by the store-day's date (an item entered late for
// the day before, a card transaction after midnight, purchase orders, which have no date) are
// recorded with the file's store-day: reloading either day, or a day sent again as an MO file,
// leaves both days as one load of each left them.
TEST_P(DDLoad, RowsOfOtherDaysReloadExactlyAndStayWithTheirOwnFile)
{
    const QString oi = QStringLiteral("StoreID,RefCheckNo,OPDate,ItemName");
    const QString vc = QStringLiteral("TxnDate,TxnDept,refcheckno,TxnType");
    const QStringList first = {QStringLiteral("TABLECSV_ORDERI"),
                               oi,
                               QStringLiteral("'001','C1',#2024/03/01#,'麵'"),
                               QStringLiteral("TABLECSV_VCardLog"),
                               vc,
                               QStringLiteral("'2024/03/01 21:00:00','001','C1','ADD'"),
                               QStringLiteral("'2024/03/02 00:20:00','001','C1','USE'"),
                               QStringLiteral("TABLECSV_PO_H"),
                               QStringLiteral("StoreID,Remark"),
                               QStringLiteral("'001','PO1'"),
                               QStringLiteral("TABLECSV_PUNCHCARD"),
                               QStringLiteral("StoreID,OPDate,UserID"),
                               QStringLiteral("'001',#2024/03/01#,'E1'"),
                               QStringLiteral("'002',#2024/03/01#,'E9'")};
    const QStringList second = {QStringLiteral("TABLECSV_ORDERI"),
                                oi,
                                QStringLiteral("'001','C2',#2024/03/02#,'飯'"),
                                QStringLiteral("'001','C1','2024/03/01 00:00:00','補登'"),
                                QStringLiteral("TABLECSV_VCardLog"),
                                vc,
                                QStringLiteral("'2024/03/02 12:00:00','001','C2','ADD'"),
                                QStringLiteral("TABLECSV_PO_H"),
                                QStringLiteral("StoreID,Remark"),
                                QStringLiteral("'001','PO1'")};
    const auto load = [&](const QString& file, const QStringList& lines, const QString& date) {
        write(file, lines);
        EXPECT_TRUE(form->LoadStoreDDfile(path(file), QStringLiteral("001"), date))
            << errorLog().toStdString();
    };
    DumpRules rules;
    rules.skipColumnsOf.insert(QStringLiteral("ddloadrow"), {QStringLiteral("RowNo")});
    const auto dump = [&] {
        return dumpDatabase(*hq, rules, QStringLiteral("hq|")) +
               dumpDatabase(*st, rules, QStringLiteral("st|"));
    };
    load(QStringLiteral("DD20240301_001.txt"), first, QStringLiteral("2024/03/01"));
    load(QStringLiteral("DD20240302_001.txt"), second, QStringLiteral("2024/03/02"));
    const QStringList once = dump();
    EXPECT_EQ(count(st, QStringLiteral("ORDERI"), QStringLiteral("RefCheckNo = 'C1'")), 2);
    EXPECT_EQ(count(st, QStringLiteral("VCardLog")), 3);
    EXPECT_EQ(count(st, QStringLiteral("PO_H")), 2);
    EXPECT_EQ(count(hq, QStringLiteral("PUNCHCARD")), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        load(QStringLiteral("DD20240301_001.txt"), first, QStringLiteral("2024/03/01"));
        EXPECT_EQ(dumpDifference(once, dump()).toStdString(), "");
        load(QStringLiteral("DD20240302_001.txt"), second, QStringLiteral("2024/03/02"));
        EXPECT_EQ(dumpDifference(once, dump()).toStdString(), "");
    }
    load(QStringLiteral("MO20240302_001.txt"), second, QStringLiteral("2024/03/02"));
    EXPECT_EQ(dumpDifference(once, dump()).toStdString(), "");
}

// A row that the database itself refuses in the middle of a bulk section names its own line.
TEST_P(DDLoad, RowRefusedByTheDatabaseNamesItsLine)
{
    if (GetParam() != DbEngine::PostgreSQL)
        GTEST_SKIP() << "SQLite stores any text in a date column";
    const QStringList lines = {
        QStringLiteral("TABLECSV_PUNCHCARD"),      QStringLiteral("StoreID,OPDate,UserID"),
        QStringLiteral("'001',#2024/03/01#,'E1'"), QStringLiteral("'001',#2024/03/01#,'E2'"),
        QStringLiteral("'001','no date','E3'"),    QStringLiteral("'001',#2024/03/01#,'E4'")};
    // The refusal may come back while later sections are read: it still names its own line and
    // record, and it is the failure reported, whatever follows it.
    const QList<QStringList> after = {
        {},
        {QStringLiteral("TABLECSV_OCHECK"), QStringLiteral("StoreID,CheckNo"), QStringLiteral("'001','C1'")},
        {QStringLiteral("TABLECSV_OCHECK"), QStringLiteral("StoreID,CheckNo"), QStringLiteral("'001',C1")},
        {QStringLiteral("TABLECSV_TK_I"),
         QStringLiteral("TKNo,TKType,StoreID,TKDateS,UStoreID,TKDateU,DelMark"),
         QStringLiteral("'5','GIFT','A01',#2024/03/01#,,,''")}};
    for (const QStringList& rest : after) {
        SCOPED_TRACE(rest.join(QLatin1Char('|')).toStdString());
        QFile::remove(gErrFile);
        write(QStringLiteral("DD20240301_001.txt"), lines + rest);
        EXPECT_FALSE(form->LoadStoreDDfile(path(QStringLiteral("DD20240301_001.txt")), QStringLiteral("001"),
                                           QStringLiteral("2024/03/01")));
        const QString log = errorLog();
        EXPECT_TRUE(log.contains(QStringLiteral("_ERR> Line: 5, Rec: 3"))) << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("no date"))) << log.toStdString();
        for (const QString& table : {QStringLiteral("PUNCHCARD"), QStringLiteral("OCHECK")}) {
            EXPECT_EQ(count(hq, table), 0);
            EXPECT_EQ(count(st, table), 0);
        }
        EXPECT_EQ(count(hq, QStringLiteral("TK_I")), 0);
    }
    // Rows that go in with their DDLoadRow records (purchase orders have no date) are sent
    // together; the one refused still names its line.
    QFile::remove(gErrFile);
    write(QStringLiteral("DD20240301_001.txt"),
          {QStringLiteral("TABLECSV_PO_H"), QStringLiteral("StoreID,Remark"), QStringLiteral("'001','a'"),
           QStringLiteral("'001','") + QString(300, QLatin1Char('x')) + QStringLiteral("'"),
           QStringLiteral("'001','c'")});
    EXPECT_FALSE(form->LoadStoreDDfile(path(QStringLiteral("DD20240301_001.txt")), QStringLiteral("001"),
                                       QStringLiteral("2024/03/01")));
    EXPECT_TRUE(errorLog().contains(QStringLiteral("_ERR> Line: 4, Rec: 2"))) << errorLog().toStdString();
    EXPECT_EQ(count(st, QStringLiteral("PO_H")), 0);
    EXPECT_EQ(count(st, QStringLiteral("DDLoadRow")), 0);

    // So does one refused in a section long enough that its rows stream to both databases, also
    // when the refusal comes back while the next section is read.
    QStringList punch = {QStringLiteral("TABLECSV_PUNCHCARD"), QStringLiteral("StoreID,OPDate,UserID")};
    for (int i = 1; i <= 80; ++i)
        punch << QStringLiteral("'001',%1,'E%2'")
                     .arg(i == 60 ? QStringLiteral("'no date'") : QStringLiteral("#2024/03/01#"))
                     .arg(i);
    QFile::remove(gErrFile);
    write(QStringLiteral("DD20240301_001.txt"),
          punch + QStringList{QStringLiteral("TABLECSV_OCHECK"), QStringLiteral("StoreID,CheckNo"),
                              QStringLiteral("'001','C1'")});
    EXPECT_FALSE(form->LoadStoreDDfile(path(QStringLiteral("DD20240301_001.txt")), QStringLiteral("001"),
                                       QStringLiteral("2024/03/01")));
    EXPECT_TRUE(errorLog().contains(QStringLiteral("_ERR> Line: 62, Rec: 60"))) << errorLog().toStdString();
    EXPECT_TRUE(errorLog().contains(QStringLiteral("no date"))) << errorLog().toStdString();
    EXPECT_EQ(count(hq, QStringLiteral("PUNCHCARD")), 0);
    EXPECT_EQ(count(st, QStringLiteral("OCHECK")), 0);
}

TEST_P(DDLoad, TicketMergeAndItsAuditRows)
{
    const QString cols = QStringLiteral("TKNo,TKType,StoreID,TKDateS,UStoreID,TKDateU,DelMark");
    write(QStringLiteral("DD20240301_001.txt"),
          {QStringLiteral("TABLECSV_TK_I"), cols, QStringLiteral("'1234','GIFT','A01',#2024/03/01#,,,''"),
           QStringLiteral("'9','GIFT','A01',#2024/03/01#,'001',#2024/03/01#,'N'")});
    ASSERT_TRUE(form->LoadStoreDDfile(path(QStringLiteral("DD20240301_001.txt")), QStringLiteral("001"),
                                      QStringLiteral("2024/03/01")))
        << errorLog().toStdString();
    EXPECT_EQ(count(hq, QStringLiteral("TK_I")), 2);
    EXPECT_EQ(count(hq, QStringLiteral("xxAPLOG"), QStringLiteral("ActionID = '票券售出'")), 2);
    EXPECT_EQ(count(hq, QStringLiteral("xxAPLOG"), QStringLiteral("ActionID = '票券回收'")), 1);

    // A later file: ticket 123 is new (1234's rows are not its own), 1234 is redeemed, ticket 9
    // is claimed by another store.
    const QStringList later = {QStringLiteral("TABLECSV_TK_I"), cols,
                               QStringLiteral("'123','GIFT','A01',#2024/03/01#,,,''"),
                               QStringLiteral("'1234','GIFT','A01',#2024/03/01#,'001',#2024/03/02#,'Y'"),
                               QStringLiteral("'9','GIFT','B02',#2024/03/01#,,,'N'")};
    write(QStringLiteral("DD20240302_001.txt"), later);
    ASSERT_TRUE(form->LoadStoreDDfile(path(QStringLiteral("DD20240302_001.txt")), QStringLiteral("001"),
                                      QStringLiteral("2024/03/02")))
        << errorLog().toStdString();
    const auto audit = [&] {
        QStringList rows;
        RecordsetPtr rs = hq->OpenRecordset(QStringLiteral(
            "SELECT ActionID, LogMsg, Remark FROM xxAPLOG WHERE ProgID = 'TKLOG' ORDER BY RNo"));
        for (; !rs->EOF_(); rs->MoveNext())
            rows << valueText(rs->value(0)) + QStringLiteral("|") + valueText(rs->value(1)) +
                        QStringLiteral("|") + valueText(rs->value(2)).section(QLatin1Char(':'), -1);
        return rows;
    };
    const QStringList expected = {QStringLiteral("票券售出|GIFT_1234_A01_2024/03/01|"),
                                  QStringLiteral("票券售出|GIFT_9_A01_2024/03/01|"),
                                  QStringLiteral("票券回收|GIFT_9_001_2024/03/01|"),
                                  QStringLiteral("票券售出|GIFT_123_A01_2024/03/01|"),
                                  QStringLiteral("票券回收|GIFT_1234_001_2024/03/02|"),
                                  QStringLiteral("票券售出|GIFT_9_B02_2024/03/01|異常")};
    EXPECT_EQ(audit(), expected);
    RecordsetPtr t =
        hq->OpenRecordset(QStringLiteral("SELECT UStoreID, DelMark, UpdDate FROM TK_I WHERE TKNo = '1234'"));
    EXPECT_EQ(valueText(t->value(0)), QStringLiteral("001"));
    EXPECT_EQ(valueText(t->value(1)), QStringLiteral("Y"));
    EXPECT_FALSE(valueText(t->value(2)).isEmpty());
    EXPECT_EQ(count(hq, QStringLiteral("TK_I"), QStringLiteral("TKNo = '9' AND StoreID = 'A01'")), 1);
    EXPECT_TRUE(runLog().contains(QStringLiteral("StoreID = 001\r\nOPDate = 2024/03/02")));

    // Reloading the later file from the same (Windows-style) folder replaces its own audit rows.
    write(QStringLiteral("DD20240302_001.txt"), later);
    ASSERT_TRUE(form->LoadStoreDDfile(path(QStringLiteral("DD20240302_001.txt")), QStringLiteral("001"),
                                      QStringLiteral("2024/03/02")));
    EXPECT_EQ(audit().mid(0, 3), expected.mid(0, 3));
    EXPECT_EQ(count(hq, QStringLiteral("xxAPLOG"), QStringLiteral("ProgID = 'TKLOG'")), 6);
}

// Ticket lines of one section that meet each other's rows merge as in file order, one after the
// other: a ticket sold and redeemed in one file, a ticket number that begins with another's key
// (its audit rows count as that ticket's), a sale claimed by two stores.
TEST_P(DDLoad, TicketLinesThatMeetEachOtherMergeInFileOrder)
{
    const QString cols = QStringLiteral("TKNo,TKType,StoreID,TKDateS,UStoreID,TKDateU,DelMark");
    write(QStringLiteral("DD20240301_001.txt"),
          {QStringLiteral("TABLECSV_TK_I"), cols, QStringLiteral("'T1','GIFT','A01',#2024/03/01#,,,''"),
           QStringLiteral("'T1_A01','GIFT','A01',#2024/03/01#,,,''"),
           QStringLiteral("'T1','GIFT','A01',#2024/03/01#,'001',#2024/03/01#,'Y'"),
           QStringLiteral("'T2','GIFT','B02',#2024/03/01#,,,''"), QStringLiteral("'T3','GIFT','B02',#2024/03/01#,,,''"),
           QStringLiteral("'T2','GIFT','C03',#2024/03/01#,,,''")});
    ASSERT_TRUE(form->LoadStoreDDfile(path(QStringLiteral("DD20240301_001.txt")), QStringLiteral("001"),
                                      QStringLiteral("2024/03/01")))
        << errorLog().toStdString();
    QStringList audit;
    for (RecordsetPtr rs = hq->OpenRecordset(
             QStringLiteral("SELECT ActionID, LogMsg, Remark FROM xxAPLOG WHERE ProgID = 'TKLOG' ORDER BY RNo"));
         !rs->EOF_(); rs->MoveNext())
        audit << valueText(rs->value(0)) + QStringLiteral("|") + valueText(rs->value(1)) + QStringLiteral("|") +
                     valueText(rs->value(2)).section(QLatin1Char(':'), -1);
    EXPECT_EQ(audit, (QStringList{QStringLiteral("票券售出|GIFT_T1_A01_2024/03/01|"),
                                  QStringLiteral("票券售出|GIFT_T1_A01_A01_2024/03/01|異常"),
                                  QStringLiteral("票券回收|GIFT_T1_001_2024/03/01|"),
                                  QStringLiteral("票券售出|GIFT_T2_B02_2024/03/01|"),
                                  QStringLiteral("票券售出|GIFT_T3_B02_2024/03/01|"),
                                  QStringLiteral("票券售出|GIFT_T2_C03_2024/03/01|異常")}));
    QStringList tickets;
    for (RecordsetPtr rs =
             hq->OpenRecordset(QStringLiteral("SELECT TKNo, StoreID, UStoreID, DelMark FROM TK_I ORDER BY RNo"));
         !rs->EOF_(); rs->MoveNext())
        tickets << QStringList{valueText(rs->value(0)), valueText(rs->value(1)), valueText(rs->value(2)),
                               valueText(rs->value(3))}
                       .join(QLatin1Char('|'));
    EXPECT_EQ(tickets, (QStringList{QStringLiteral("T1|A01|001|Y"), QStringLiteral("T1_A01|A01||"),
                                    QStringLiteral("T2|B02||"), QStringLiteral("T3|B02||")}));
    EXPECT_EQ(runLog().count(QStringLiteral("StoreID = 001\r\nOPDate = 2024/03/01")), 1);
}

// Ticket numbers and types of any characters (quotes, backslashes, braces, blanks,
// Chinese) merge together, and a later file finds their tickets and audit rows again. (The audit
// row names the values as the file writes them, a doubled apostrophe included.)
TEST_P(DDLoad, TicketsOfAnyCharactersMergeTogether)
{
    const QString cols = QStringLiteral("TKNo,TKType,StoreID,TKDateS,UStoreID,TKDateU,DelMark");
    const QStringList section = {QStringLiteral("TABLECSV_TK_I"), cols,
                                 QStringLiteral("'A''1','GIFT','A01',#2024/03/01#,,,''"),
                                 QStringLiteral("'B\"2','GI\\FT','A01',#2024/03/01#,,,''"),
                                 QStringLiteral("'C{3}','GIFT','A01',#2024/03/01#,'001',#2024/03/01#,'N'"),
                                 QStringLiteral("'D 4','禮券','A01',#2024/03/01#,,,''")};
    const QStringList expected = {QStringLiteral("票券售出|GIFT_A''1_A01_2024/03/01|"),
                                  QStringLiteral("票券售出|GI\\FT_B\"2_A01_2024/03/01|"),
                                  QStringLiteral("票券售出|GIFT_C{3}_A01_2024/03/01|"),
                                  QStringLiteral("票券回收|GIFT_C{3}_001_2024/03/01|"),
                                  QStringLiteral("票券售出|禮券_D 4_A01_2024/03/01|")};
    const auto audit = [&] {
        QStringList rows;
        for (RecordsetPtr rs = hq->OpenRecordset(QStringLiteral(
                 "SELECT ActionID, LogMsg, Remark FROM xxAPLOG WHERE ProgID = 'TKLOG' ORDER BY RNo"));
             !rs->EOF_(); rs->MoveNext())
            rows << valueText(rs->value(0)) + QStringLiteral("|") + valueText(rs->value(1)) + QStringLiteral("|") +
                        valueText(rs->value(2)).section(QLatin1Char(':'), -1);
        return rows;
    };
    QStringList sent;
    for (const QString& name : {QStringLiteral("DD20240301_001.txt"), QStringLiteral("DD20240302_001.txt")}) {
        SCOPED_TRACE(name.toStdString());
        write(name, section);
        const auto load = [&] {
            EXPECT_TRUE(form->LoadStoreDDfile(path(name), QStringLiteral("001"), QStringLiteral("2024/03/0") + name.at(9)))
                << errorLog().toStdString();
        };
        if (GetParam() == DbEngine::PostgreSQL)
            sent << tracedStatements(*hq, dir.filePath(QStringLiteral("hq.trace")), load);
        else
            load();
        EXPECT_EQ(audit(), expected);
        EXPECT_EQ(count(hq, QStringLiteral("TK_I")), 4);
    }
    EXPECT_EQ(count(hq, QStringLiteral("TK_I"), QStringLiteral("TKNo = 'C{3}' AND UStoreID = '001'")), 1);
    // On PostgreSQL no line went the line-by-line way.
    for (const QString& statement : std::as_const(sent))
        EXPECT_FALSE(statement.startsWith(QLatin1String("select * from TK_I"), Qt::CaseInsensitive))
            << statement.toStdString();
}

// A ticket line that fails in the middle of the lines merged together (a stored ticket's sale
// whose date does not read), after the audit rows of the lines before it went to the server,
// fails the file naming its own line, as one by one, and leaves nothing of the file behind.
TEST_P(DDLoad, TicketLineFailingAmongTicketsMergedTogetherNamesItsLine)
{
    const QString cols = QStringLiteral("TKNo,TKType,StoreID,TKDateS,UStoreID,TKDateU,DelMark");
    write(QStringLiteral("DD20240301_001.txt"),
          {QStringLiteral("TABLECSV_TK_I"), cols, QStringLiteral("'T2','GIFT','A01',#2024/03/01#,,,''")});
    ASSERT_TRUE(form->LoadStoreDDfile(path(QStringLiteral("DD20240301_001.txt")), QStringLiteral("001"),
                                      QStringLiteral("2024/03/01")))
        << errorLog().toStdString();
    QFile::remove(gErrFile);
    write(QStringLiteral("DD20240302_001.txt"),
          {QStringLiteral("TABLECSV_TK_I"), cols, QStringLiteral("'T1','GIFT','A01',#2024/03/02#,,,''"),
           QStringLiteral("'T2','GIFT','A01','no date','001',#2024/03/02#,''"),
           QStringLiteral("'T3','GIFT','A01',#2024/03/02#,,,''")});
    QStringList sent;
    const auto load = [&] {
        EXPECT_FALSE(form->LoadStoreDDfile(path(QStringLiteral("DD20240302_001.txt")), QStringLiteral("001"),
                                           QStringLiteral("2024/03/02")));
    };
    if (GetParam() == DbEngine::PostgreSQL)
        sent = tracedStatements(*hq, dir.filePath(QStringLiteral("hq.trace")), load);
    else
        load();
    EXPECT_TRUE(errorLog().contains(QStringLiteral("_ERR> Line: 4, Rec: 2"))) << errorLog().toStdString();
    EXPECT_TRUE(errorLog().contains(QStringLiteral("Type mismatch"))) << errorLog().toStdString();
    EXPECT_EQ(count(hq, QStringLiteral("TK_I")), 1);
    EXPECT_EQ(count(hq, QStringLiteral("TK_I"), QStringLiteral("UStoreID IS NULL")), 1);
    EXPECT_EQ(count(hq, QStringLiteral("xxAPLOG"), QStringLiteral("ProgID = 'TKLOG'")), 1);
    if (GetParam() == DbEngine::PostgreSQL) {
        // The lines went together first (the audit rows on their way), then one by one.
        const auto first = [&](const QString& start) {
            for (qsizetype i = 0; i < sent.size(); ++i)
                if (sent[i].startsWith(start, Qt::CaseInsensitive))
                    return i;
            return qsizetype(-1);
        };
        const qsizetype copy = first(QStringLiteral("COPY xxAPLOG")), single = first(QStringLiteral("select * from TK_I"));
        EXPECT_GE(copy, 0) << sent.join(QLatin1Char('\n')).toStdString();
        EXPECT_GT(single, copy) << sent.join(QLatin1Char('\n')).toStdString();
    }
}

// Every look-up of the ticket merge in the audit log, as the loader sends it, goes through an
// index on an audit log of a year of a chain's history (1,000,000 rows): the plans are read on
// the server.
TEST_P(DDLoad, TicketLookUpsInTheAuditLogUseItsIndexes)
{
    if (GetParam() != DbEngine::PostgreSQL)
        GTEST_SKIP() << "the plans are the server's";
    hq->Execute(QStringLiteral(
        "INSERT INTO xxAPLOG (UserID, LoginWS, ProgID, ActionID, LogMsg, Remark, FileDate) SELECT 'ADMIN', "
        "'HQPC1', CASE WHEN g % 3 = 0 THEN 'DD檔轉入' ELSE 'TKLOG' END, CASE WHEN g % 4 = 3 THEN '票券回收' "
        "ELSE '票券售出' END, 'GIFT_X' || lpad((g / 2)::text, 7, '0') || '_' || lpad((g % 300)::text, 3, '0') || "
        "'_2024/03/01', 'DD' || to_char(DATE '2023-03-01' + (g / 300) % 365, 'YYYYMMDD') || '_' || "
        "lpad((g % 300)::text, 3, '0') || ':', now() FROM generate_series(1, 1000000) g"));
    hq->Execute(QStringLiteral("ANALYZE xxAPLOG"));

    // The statements of one ticket section (sales, a redemption, a conflict), from libpq's trace
    // of the headquarters connection.
    const QString cols = QStringLiteral("TKNo,TKType,StoreID,TKDateS,UStoreID,TKDateU,DelMark");
    write(QStringLiteral("DD20240301_001.txt"),
          {QStringLiteral("TABLECSV_TK_I"), cols, QStringLiteral("'X0000010','GIFT','001',#2024/03/01#,,,''"),
           QStringLiteral("'N1','GIFT','001',#2024/03/01#,'001',#2024/03/01#,'N'")});
    bool loaded = false;
    QStringList lookUps;
    // Every statement that reads the audit log (its writes aside).
    for (const QString& statement : tracedStatements(*hq, dir.filePath(QStringLiteral("hq.trace")), [&] {
             loaded = form->LoadStoreDDfile(path(QStringLiteral("DD20240301_001.txt")), QStringLiteral("001"),
                                            QStringLiteral("2024/03/01"));
         }))
        if (statement.contains(QLatin1String("xxAPLOG"), Qt::CaseInsensitive) &&
            !statement.startsWith(QLatin1String("INSERT"), Qt::CaseInsensitive) &&
            !statement.startsWith(QLatin1String("COPY"), Qt::CaseInsensitive))
            lookUps << statement;
    ASSERT_TRUE(loaded) << errorLog().toStdString();
    // The file's earlier audit rows (read and deleted) and the audit rows of the section's tickets.
    ASSERT_EQ(lookUps.size(), 3) << lookUps.join(QLatin1Char('\n')).toStdString();
    for (const QString& sql : std::as_const(lookUps)) {
        QStringList plan;
        for (RecordsetPtr rs = hq->OpenRecordset(QStringLiteral("EXPLAIN ") + sql); !rs->EOF_(); rs->MoveNext())
            plan << valueText(rs->value(0));
        const QString text = plan.join(QLatin1Char('\n'));
        EXPECT_TRUE(text.contains(QLatin1String("idx_xxaplog5")) || text.contains(QLatin1String("idx_xxaplog6")))
            << sql.toStdString() << "\n" << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1String("Seq Scan"))) << sql.toStdString() << "\n" << text.toStdString();
    }
}

// Statistics taken while the audit log held no ticket rows (a chain's first tickets, before the
// next analysis; the log's other messages longer than the tickets' keys, as on a site) leave the look-up of the tickets merged together on the ticket index, not on
// the one of the program, action and date, which would read every ticket row once per key: the
// plan is read on the server after what the loader sent before it in its batch.
TEST_P(DDLoad, TicketLookUpsKeepToTheTicketIndexWhenTheStatisticsKnowNoTickets)
{
    if (GetParam() != DbEngine::PostgreSQL)
        GTEST_SKIP() << "the plans are the server's";
    hq->Execute(QStringLiteral(
        "INSERT INTO xxAPLOG (UserID, LoginWS, ProgID, ActionID, LogMsg, Remark, FileDate) SELECT 'ADMIN', "
        "'HQPC1', 'DD檔轉入', '轉入', repeat('D', 150) || lpad(g::text, 5, '0'), 'DD', now() FROM "
        "generate_series(1, 20000) g"));
    hq->Execute(QStringLiteral("ANALYZE xxAPLOG"));
    hq->Execute(QStringLiteral(
        "INSERT INTO xxAPLOG (UserID, LoginWS, ProgID, ActionID, LogMsg, Remark, FileDate) SELECT 'ADMIN', "
        "'HQPC1', 'TKLOG', '票券售出', 'GIFT_H' || lpad(g::text, 6, '0') || '_A01_2024/02/01', "
        "'DD20240201_001:', now() FROM generate_series(1, 3000) g"));
    const QString cols = QStringLiteral("TKNo,TKType,StoreID,TKDateS,UStoreID,TKDateU,DelMark");
    write(QStringLiteral("DD20240301_001.txt"),
          {QStringLiteral("TABLECSV_TK_I"), cols, QStringLiteral("'T1','GIFT','A01',#2024/03/01#,,,''"),
           QStringLiteral("'T2','GIFT','A01',#2024/03/01#,'001',#2024/03/01#,''")});
    const QStringList sent = tracedStatements(*hq, dir.filePath(QStringLiteral("hq.trace")), [&] {
        EXPECT_TRUE(form->LoadStoreDDfile(path(QStringLiteral("DD20240301_001.txt")), QStringLiteral("001"),
                                          QStringLiteral("2024/03/01")))
            << errorLog().toStdString();
    });
    EXPECT_EQ(count(hq, QStringLiteral("xxAPLOG"), QStringLiteral("ProgID = 'TKLOG'")), 3003);
    // The look-up and what the batch sent before it (its savepoints and settings, the ticket
    // look-up), sent again in a transaction that is rolled back.
    qsizetype lookUp = -1;
    for (qsizetype i = 0; i < sent.size() && lookUp < 0; ++i)
        if (sent[i].startsWith(QLatin1String("SELECT v.i, a.")))
            lookUp = i;
    ASSERT_GE(lookUp, 0) << sent.join(QLatin1Char('\n')).toStdString();
    qsizetype from = lookUp;
    while (from > 0 && !sent[from].startsWith(QLatin1String("SAVEPOINT zel_dd_batch")))
        --from;
    ASSERT_TRUE(sent[from].startsWith(QLatin1String("SAVEPOINT zel_dd_batch")));
    QStringList plan;
    hq->BeginTrans();
    for (qsizetype i = from; i < lookUp; ++i)
        hq->Execute(sent[i]);
    for (RecordsetPtr rs = hq->OpenRecordset(QStringLiteral("EXPLAIN ") + sent[lookUp]); !rs->EOF_(); rs->MoveNext())
        plan << valueText(rs->value(0));
    hq->RollbackTrans();
    const QString text = plan.join(QLatin1Char('\n'));
    EXPECT_TRUE(text.contains(QLatin1String("idx_xxaplog5"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String("idx_xxaplog1"))) << text.toStdString();
}

TEST_P(DDLoad, ClearingIgnoresFailedDeletesAndTheClosingStepFailsTheWholeDay)
{
    EXPECT_FALSE(form->ClearStoreTxnData(QStringLiteral("001"), QStringLiteral("2024/13/45")));
    // A store database without ProdRPT: its delete fails inside the day's transaction and the
    // load goes on; the section reaches the headquarters only.
    st->Execute(QStringLiteral("DROP TABLE ProdRPT"));
    // The store's delete after the failing one still runs.
    st->Execute(QStringLiteral("INSERT INTO ProdH (StoreID, OPDate, Remark) VALUES ('001', ") +
                QuotDate(QStringLiteral("2024/03/01")) + QStringLiteral(", 'old')"));
    const DDStoreDay day = tools::generateStoreDay(QStringLiteral("001"), small());
    tools::writeStoreDay(day, inDir);
    const QString name = day.files.first().name;
    ASSERT_TRUE(form->LoadStoreDDfile(path(name), QStringLiteral("001"), QStringLiteral("2024/03/01")))
        << errorLog().toStdString();
    EXPECT_EQ(count(hq, QStringLiteral("ProdRPT")), rowsOf(day, QStringLiteral("ProdRPT")));
    EXPECT_EQ(count(st, QStringLiteral("ProdH")), rowsOf(day, QStringLiteral("ProdH")));
    EXPECT_EQ(count(st, QStringLiteral("OCHECK")), rowsOf(day, QStringLiteral("OCHECK")));

    // Without xxParam the closing step fails after every row was sent: nothing stays.
    st->Execute(QStringLiteral("DROP TABLE xxParam"));
    const long hqBills = count(hq, QStringLiteral("OCHECK"));
    tools::writeStoreDay(tools::generateStoreDay(QStringLiteral("001"),
                                                 [] {
                                                     DDGenOptions o = small();
                                                     o.bills = 30;
                                                     return o;
                                                 }()),
                         inDir);
    EXPECT_FALSE(form->LoadStoreDDfile(path(name), QStringLiteral("001"), QStringLiteral("2024/03/01")));
    EXPECT_EQ(count(hq, QStringLiteral("OCHECK")), hqBills);
    EXPECT_EQ(count(st, QStringLiteral("OCHECK")), hqBills);
    EXPECT_TRUE(FileExists(path(name.left(name.size() - 4) + QStringLiteral(".TXT"))));
}

// A database whose delete of one table is refused: its other deletes still run, and so do all
// of the other database's, which clears at the same time.
TEST_P(DDLoad, ClearingOfOneDatabaseGoesOnAroundARefusedDelete)
{
    const DDStoreDay day = tools::generateStoreDay(QStringLiteral("001"), small());
    const QString name = day.files.first().name;
    const long bills = rowsOf(day, QStringLiteral("OCHECK"));
    for (const bool refusedInHq : {true, false}) {
        SCOPED_TRACE(refusedInHq ? "refused in the headquarters" : "refused in the store");
        tools::writeStoreDay(day, inDir);
        ASSERT_TRUE(form->LoadStoreDDfile(path(name), QStringLiteral("001"), QStringLiteral("2024/03/01")))
            << errorLog().toStdString();
        const ConnectionPtr& refusing = refusedInHq ? hq : st;
        refusing->Execute(refusing->kind() == DbKind::SQLite
                              ? QStringLiteral("CREATE TRIGGER keep_bills BEFORE DELETE ON OCHECK BEGIN "
                                               "SELECT RAISE(ABORT, 'bills are kept'); END")
                              : QStringLiteral("CREATE FUNCTION keep_bills() RETURNS trigger LANGUAGE plpgsql AS "
                                               "$$BEGIN RAISE EXCEPTION 'bills are kept'; END$$; "
                                               "CREATE TRIGGER keep_bills BEFORE DELETE ON OCHECK "
                                               "FOR EACH ROW EXECUTE FUNCTION keep_bills()"));
        tools::writeStoreDay(day, inDir);
        ASSERT_TRUE(form->LoadStoreDDfile(path(name), QStringLiteral("001"), QStringLiteral("2024/03/01")))
            << errorLog().toStdString();
        EXPECT_EQ(count(refusing, QStringLiteral("OCHECK")), 2 * bills);
        EXPECT_EQ(count(refusedInHq ? st : hq, QStringLiteral("OCHECK")), bills);
        // Tables cleared before the refused one and after it.
        for (const ConnectionPtr& c : {hq, st})
            for (const QString& t : {QStringLiteral("M_CHECK"), QStringLiteral("PUNCHCARD"), QStringLiteral("MATIO")})
                EXPECT_EQ(count(c, t), rowsOf(day, t)) << t.toStdString();
        refusing->Execute(refusing->kind() == DbKind::SQLite
                              ? QStringLiteral("DROP TRIGGER keep_bills")
                              : QStringLiteral("DROP TRIGGER keep_bills ON OCHECK; DROP FUNCTION keep_bills()"));
    }
}

// Each connection plans the clearing's deletes once and runs them again for every store-day.
// When the server no longer holds them (a statement gone, a reopened session) or refuses them,
// the day is still cleared, with the plain statements.
TEST_P(DDLoad, ClearingStillClearsWhenTheServerForgetsItsPlannedDeletes)
{
    if (GetParam() == DbEngine::SQLite)
        GTEST_SKIP() << "the plans are the server's";
    const DDStoreDay day = tools::generateStoreDay(QStringLiteral("001"), small());
    const QString name = day.files.first().name;
    // The tables that the clearing empties of the day, with their counts in both databases.
    const auto cleared = [&] {
        return snapshot().filter(QRegularExpression(
            QStringLiteral("^(M_CHECK|OCHECK|M_SLIP|MATRPT|ProdRPT|ProdH|ProdI|INVOICE|ORDERH)=")));
    };
    const auto load = [&] {
        tools::writeStoreDay(day, inDir);
        ASSERT_TRUE(form->LoadStoreDDfile(path(name), QStringLiteral("001"), QStringLiteral("2024/03/01")))
            << errorLog().toStdString();
    };
    const auto planned = [](const ConnectionPtr& c) {
        return c->scriptRows(QStringLiteral("SELECT name FROM pg_prepared_statements WHERE name LIKE 'zel_clear%'"));
    };
    load();
    const QStringList once = cleared();
    load();
    EXPECT_EQ(cleared(), once);
    // The plans kept for the deletes are made while whole-table reads look cheap (the cost of
    // reading over an index set far up meanwhile) and while the tables are empty and analysed
    // so; a plan that joins the records to the table, or reads the table by itself, would go on
    // reading it whole however it grows. Once the tables have grown, the clearing still finds the
    // day's rows over their indexes (no table read whole), and the settings are the connection's
    // own again after it.
    const QStringList grown = {QStringLiteral("OCHECK"), QStringLiteral("M_CHECK"), QStringLiteral("MATRPT")};
    for (const ConnectionPtr& c : {hq, st}) {
        for (const QString& t : grown) {
            c->Execute(QStringLiteral("TRUNCATE ") + t);
            c->Execute(QStringLiteral("ANALYZE ") + t);
        }
        c->Execute(QStringLiteral("SET random_page_cost = 1000"));
        c->Execute(QStringLiteral("SET plan_cache_mode = force_generic_plan"));
    }
    for (int i = 0; i < 6; ++i)
        load();
    for (const ConnectionPtr& c : {hq, st}) {
        c->Execute(QStringLiteral("RESET random_page_cost"));
        for (const QString& t : grown)
            c->Execute(QStringLiteral("INSERT INTO %1 (StoreID, OPDate) SELECT '001', timestamp '2020-01-01' + "
                                      "(g % 1000) * interval '1 day' FROM generate_series(1, 20000) g")
                           .arg(t));
    }
    // Rows of each grown table read by whole-table reads or fetched over an index.
    const auto reads = [&](const ConnectionPtr& c) {
        c->scriptRows(QStringLiteral("SELECT pg_stat_force_next_flush()"));
        QMap<QString, qlonglong> out;
        for (const QStringList& row : c->scriptRows(
                 QStringLiteral("SELECT relname, coalesce(seq_tup_read, 0) + coalesce(idx_tup_fetch, 0) FROM "
                                "pg_stat_user_tables WHERE relname IN ('ocheck', 'm_check', 'matrpt')")))
            out.insert(row.value(0), row.value(1).toLongLong());
        return out;
    };
    const QMap<QString, qlonglong> hqBefore = reads(hq), stBefore = reads(st);
    ASSERT_EQ(hqBefore.size(), 3);
    load();
    for (const auto& [c, before] : {std::pair{hq, hqBefore}, std::pair{st, stBefore}}) {
        const QMap<QString, qlonglong> after = reads(c);
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            EXPECT_LT(after.value(it.key()) - it.value(), 1000) << it.key().toStdString();
    }
    for (const ConnectionPtr& c : {hq, st}) {
        c->Execute(QStringLiteral("RESET plan_cache_mode"));
        for (const QString& t : grown)
            c->Execute(QStringLiteral("DELETE FROM %1 WHERE OPDate < '2024/01/01'").arg(t));
        c->BeginTrans();
        EXPECT_EQ(c->scriptRows(QStringLiteral("SHOW plan_cache_mode")).value(0).value(0), QStringLiteral("auto"));
        c->RollbackTrans();
    }
    for (const ConnectionPtr& c : {hq, st}) {
        ASSERT_GT(planned(c).size(), 3); // the loads above planned them
        for (const QStringList& row : planned(c))
            c->Execute(QStringLiteral("DEALLOCATE ") + row.value(0));
    }
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        load();
        EXPECT_EQ(cleared(), once);
    }
}

// The store settles its last rows and sets its operating date while the headquarters merges the
// file's tickets: a failure on either side is still the one reported, with its line, nothing of
// the day stays, and both connections take the next file.
TEST_P(DDLoad, AFailureWhileTheStoreClosesAheadOfTheTicketsIsReportedAsEver)
{
    if (GetParam() != DbEngine::PostgreSQL)
        GTEST_SKIP() << "SQLite stores any text in a date column";
    const QStringList tickets = {QStringLiteral("TABLECSV_TK_I"),
                                 QStringLiteral("TKNo,TKType,StoreID,TKDateS,UStoreID,TKDateU,DelMark")};
    const QString goodTicket = QStringLiteral("'5','GIFT','001',#2024/03/01#,,,''");
    const auto bills = [](const QString& second) {
        return QStringList{QStringLiteral("TABLECSV_ORDERH"), QStringLiteral("StoreID,CheckNo,OPDate"),
                           QStringLiteral("'001','C1',#2024/03/01#"), second};
    };
    const QString goodBill = QStringLiteral("'001','C2',#2024/03/01#");
    st->Execute(QStringLiteral("UPDATE xxParam SET ParamValue = '2000/01/01' WHERE ParamID = 'OPDATE'"));
    const QString opDate = snapshot().last();
    struct Case
    {
        const char* what;
        QStringList lines;
        const char* where;
    };
    const Case cases[] = {
        {"the store refuses its last rows",
         bills(QStringLiteral("'001','") + QString(40, QLatin1Char('C')) + QStringLiteral("',#2024/03/01#")) +
             tickets + QStringList{goodTicket},
         "_ERR> Line: 4, Rec: 2"},
        {"the headquarters refuses a ticket", bills(goodBill) + tickets + QStringList{QStringLiteral("'6','GIFT','001','no date',,,''")},
         "_ERR> Line: 7, Rec: 1"},
        // Gathered for the headquarters alone and sent while the store takes its last rows.
        {"the headquarters refuses a row of a small section",
         bills(goodBill) +
             QStringList{QStringLiteral("TABLECSV_PUNCHCARD"), QStringLiteral("StoreID,OPDate,UserID"),
                         QStringLiteral("'001',#2024/03/01#,'E1'"), QStringLiteral("'001',#2024/03/01#,'E999'")} +
             tickets + QStringList{goodTicket},
         "_ERR> Line: 8, Rec: 2"},
    };
    // The headquarters' attendance table takes shorter user IDs than the store's.
    hq->Execute(QStringLiteral("ALTER TABLE PUNCHCARD ALTER COLUMN UserID TYPE varchar(3)"));
    // Also with the aggregation's store reads sent while the headquarters finishes: they are set
    // aside before the store rolls back, or commits when nothing takes them.
    QStringList storeReads;
    const auto sendReads = [&] {
        calcCounters().storeQueryLog = &storeReads;
        StartCalcSalesReads(QStringLiteral("001"), QStringLiteral("2024/03/01"), gCnn, gStoreCnn);
        calcCounters().storeQueryLog = nullptr;
    };
    for (const bool early : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (early ? ", reads sent early" : ""));
            QFile::remove(gErrFile);
            storeReads.clear();
            write(QStringLiteral("DD20240301_001.txt"), c.lines);
            EXPECT_FALSE(form->LoadStoreDDfile(path(QStringLiteral("DD20240301_001.txt")), QStringLiteral("001"),
                                               QStringLiteral("2024/03/01"), {},
                                               early ? std::function<void()>(sendReads) : std::function<void()>()));
            EXPECT_TRUE(errorLog().contains(QLatin1String(c.where))) << errorLog().toStdString();
            EXPECT_EQ(count(st, QStringLiteral("ORDERH")), 0);
            EXPECT_EQ(count(hq, QStringLiteral("TK_I")), 0);
            EXPECT_EQ(count(st, QStringLiteral("PUNCHCARD")), 0);
            EXPECT_EQ(snapshot().last(), opDate);
        }
    QFile::remove(gErrFile);
    storeReads.clear();
    write(QStringLiteral("DD20240301_001.txt"), bills(goodBill) + tickets + QStringList{goodTicket});
    ASSERT_TRUE(form->LoadStoreDDfile(path(QStringLiteral("DD20240301_001.txt")), QStringLiteral("001"),
                                      QStringLiteral("2024/03/01"), {}, sendReads))
        << errorLog().toStdString();
    EXPECT_FALSE(storeReads.filter(QStringLiteral("RPTTIMESET")).isEmpty());
    EXPECT_EQ(count(st, QStringLiteral("ORDERH")), 2);
    EXPECT_EQ(count(hq, QStringLiteral("TK_I")), 1);
    EXPECT_TRUE(snapshot().last().endsWith(DBDateDisp(QDateTime::currentDateTime()))) << snapshot().last().toStdString();
}

// While the store's server still takes a section (held up here by a trigger that sleeps), the
// sections after it wait their turn with their rows held: the file is read on, the headquarters
// takes its rows and merges the tickets meanwhile. The rows written, the records of other days'
// rows, the refusals and the lines they name are those of a store that keeps up.
TEST_P(DDLoad, StoreSectionsWaitTheirTurnWhileTheHeadquartersGoesOn)
{
    if (GetParam() != DbEngine::PostgreSQL)
        GTEST_SKIP() << "sections wait their turn on PostgreSQL connections";
    // The store takes ORDERH slowly; each database notes when its slow or merging statement ends.
    st->Execute(QStringLiteral("CREATE TABLE zel_when (what text, at timestamptz)"));
    hq->Execute(QStringLiteral("CREATE TABLE zel_when (what text, at timestamptz)"));
    st->Execute(QStringLiteral("CREATE FUNCTION zel_slow() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                               "PERFORM pg_sleep(0.4); INSERT INTO zel_when VALUES ('store', clock_timestamp()); "
                               "RETURN NULL; END $$"));
    st->Execute(QStringLiteral("CREATE TRIGGER zel_slow AFTER INSERT ON ORDERH FOR EACH STATEMENT "
                               "EXECUTE FUNCTION zel_slow()"));
    hq->Execute(QStringLiteral("CREATE FUNCTION zel_merged() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                               "INSERT INTO zel_when VALUES ('tickets', clock_timestamp()); RETURN NULL; END $$"));
    hq->Execute(QStringLiteral("CREATE TRIGGER zel_merged AFTER INSERT ON TK_I FOR EACH STATEMENT "
                               "EXECUTE FUNCTION zel_merged()"));
    const auto rows = [](const QString& table, const QString& columns, int n, const std::function<QString(int)>& row) {
        QStringList out = {QStringLiteral("TABLECSV_") + table, columns};
        for (int i = 1; i <= n; ++i)
            out << row(i);
        return out;
    };
    // Lines 1-42: the slow section (a COPY of its own); 43-84 and 85-88 wait behind it; ORDERI
    // (lines 89-130) holds a row of another day, recorded in DDLoadRow, and line `bad` when asked.
    const auto file = [&](int badItem, const QString& punchLine, const QString& ticketDate) {
        return rows(QStringLiteral("ORDERH"), QStringLiteral("StoreID,CheckNo,OPDate"), 40,
                    [](int i) { return QStringLiteral("'001','C%1',#2024/03/01#").arg(i); }) +
               rows(QStringLiteral("INVOICE"), QStringLiteral("StoreID,CheckNo,InvNO,OPDate"), 40,
                    [](int i) { return QStringLiteral("'001','C%1','I%1',#2024/03/01#").arg(i); }) +
               rows(QStringLiteral("M_SLIP"), QStringLiteral("StoreID,OPDate,Remark"), 2,
                    [](int i) { return QStringLiteral("'001',#2024/03/01#,'S%1'").arg(i); }) +
               rows(QStringLiteral("ORDERI"), QStringLiteral("StoreID,RefCheckNo,OPDate,ItemName"), 40,
                    [&](int i) {
                        return QStringLiteral("'001','C%1',%2,'I%1'")
                            .arg(i)
                            .arg(i == badItem ? QStringLiteral("'no date'")
                                 : i == 7     ? QStringLiteral("#2024/02/28#")
                                              : QStringLiteral("#2024/03/01#"));
                    }) +
               QStringList{QStringLiteral("TABLECSV_PUNCHCARD"), QStringLiteral("StoreID,OPDate,UserID"),
                           QStringLiteral("'001',#2024/03/01#,'E1'"), punchLine} +
               QStringList{QStringLiteral("TABLECSV_TK_I"),
                           QStringLiteral("TKNo,TKType,StoreID,TKDateS,UStoreID,TKDateU,DelMark"),
                           QStringLiteral("'5','GIFT','001',%1,,,''").arg(ticketDate)};
    };
    const QString goodPunch = QStringLiteral("'001',#2024/03/01#,'E2'");
    const QString goodDate = QStringLiteral("#2024/03/01#");
    st->Execute(QStringLiteral("UPDATE xxParam SET ParamValue = '2000/01/01' WHERE ParamID = 'OPDATE'"));
    const QString opDate = snapshot().last();
    struct Case
    {
        const char* what;
        QStringList lines;
        const char* where;
    };
    const Case cases[] = {
        {"a waiting section refuses a row", file(30, goodPunch, goodDate), "_ERR> Line: 120, Rec: 30"},
        // Found while reading on, after the refused row: the refusal still comes first.
        {"a damaged line after the refused row", file(30, QStringLiteral("'001',#2024/03/01#,'E2"), goodDate),
         "_ERR> Line: 120, Rec: 30"},
        {"the headquarters refuses a ticket", file(0, goodPunch, QStringLiteral("'no date'")),
         "_ERR> Line: 137, Rec: 1"},
        {"both", file(30, goodPunch, QStringLiteral("'no date'")), "_ERR> Line: 120, Rec: 30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(gErrFile);
        write(QStringLiteral("DD20240301_001.txt"), c.lines);
        EXPECT_FALSE(form->LoadStoreDDfile(path(QStringLiteral("DD20240301_001.txt")), QStringLiteral("001"),
                                           QStringLiteral("2024/03/01")));
        EXPECT_TRUE(errorLog().contains(QLatin1String(c.where))) << errorLog().toStdString();
        for (const QString& t : {QStringLiteral("ORDERH"), QStringLiteral("INVOICE"), QStringLiteral("M_SLIP"),
                                 QStringLiteral("ORDERI"), QStringLiteral("PUNCHCARD"), QStringLiteral("DDLoadRow")})
            EXPECT_EQ(count(st, t), 0) << t.toStdString();
        EXPECT_EQ(count(hq, QStringLiteral("PUNCHCARD")), 0);
        EXPECT_EQ(count(hq, QStringLiteral("TK_I")), 0);
        EXPECT_EQ(snapshot().last(), opDate);
    }
    // Loaded whole: the headquarters merged the ticket while the store still took ORDERH, and
    // loading the file again gives the same rows as without the wait.
    QFile::remove(gErrFile);
    write(QStringLiteral("DD20240301_001.txt"), file(0, goodPunch, goodDate));
    ASSERT_TRUE(form->LoadStoreDDfile(path(QStringLiteral("DD20240301_001.txt")), QStringLiteral("001"),
                                      QStringLiteral("2024/03/01")))
        << errorLog().toStdString();
    const auto when = [](Connection& cnn, const char* what) {
        RecordsetPtr rs = cnn.OpenRecordset(
            QStringLiteral("SELECT extract(epoch FROM max(at))::float8 FROM zel_when WHERE what = '%1'")
                .arg(QLatin1String(what)));
        return rs->value(0).toDouble();
    };
    EXPECT_LT(when(*hq, "tickets"), when(*st, "store"));
    EXPECT_EQ(count(st, QStringLiteral("ORDERH")), 40);
    EXPECT_EQ(count(st, QStringLiteral("INVOICE")), 40);
    EXPECT_EQ(count(st, QStringLiteral("M_SLIP")), 2);
    EXPECT_EQ(count(st, QStringLiteral("ORDERI")), 40);
    EXPECT_EQ(count(st, QStringLiteral("DDLoadRow"), QStringLiteral("TableName = 'ORDERI'")), 1);
    EXPECT_EQ(count(hq, QStringLiteral("PUNCHCARD")), 2);
    EXPECT_EQ(count(hq, QStringLiteral("TK_I")), 1);
    DumpRules rules;
    rules.skipColumnsOf.insert(QStringLiteral("ddloadrow"), {QStringLiteral("RowNo")});
    rules.skipTables << QStringLiteral("zel_when");
    const auto dump = [&] {
        return dumpDatabase(*hq, rules, QStringLiteral("hq|")) + dumpDatabase(*st, rules, QStringLiteral("st|"));
    };
    st->Execute(QStringLiteral("DROP TRIGGER zel_slow ON ORDERH"));
    const QStringList waited = dump();
    write(QStringLiteral("DD20240301_001.txt"), file(0, goodPunch, goodDate));
    ASSERT_TRUE(form->LoadStoreDDfile(path(QStringLiteral("DD20240301_001.txt")), QStringLiteral("001"),
                                      QStringLiteral("2024/03/01")))
        << errorLog().toStdString();
    EXPECT_EQ(dumpDifference(waited, dump()).toStdString(), "");
}

// ---- customer files ------------------------------------------------------------------------

TEST_P(DDLoad, CustomerFileReplacesDeletesAndRefusesLines)
{
    hq->Execute(QStringLiteral("INSERT INTO CUST (CustNO, CustName) VALUES ('V1', 'Old')"));
    hq->Execute(QStringLiteral("INSERT INTO CUST (CustNO, CustName) VALUES ('V2', 'Gone')"));
    const QStringList lines = {QStringLiteral("'CustNO',CustName,CustSex"),
                               QStringLiteral("#V1#,#Amy#,#F#"),
                               QStringLiteral("#V2#,#X#,#M#"),
                               QStringLiteral("#V3#,#Bob#,12x"),
                               QStringLiteral(",#NoNumber#,#M#"),
                               QStringLiteral("#V4#,#Al,ice#,#F#"),
                               QStringLiteral("#V5#,'x'); DELETE FROM CUST; --,#F#")};
    write(QStringLiteral("DDCD20240301_001.txt"), lines);
    long n = -1;
    ASSERT_TRUE(form->LoadCust(QStringLiteral("001"), path(QStringLiteral("DDCD20240301_001.txt")),
                               QStringLiteral("Y"), hq, n))
        << errorLog().toStdString();
    EXPECT_EQ(n, 5);
    EXPECT_EQ(count(hq, QStringLiteral("CUST"), QStringLiteral("CustNO = 'V1' AND CustName = 'Amy'")), 1);
    EXPECT_EQ(count(hq, QStringLiteral("CUST"), QStringLiteral("CustNO = 'V2'")), 0);
    EXPECT_EQ(count(hq, QStringLiteral("CUST"), QStringLiteral("CustNO IS NULL")), 1);
    EXPECT_EQ(count(hq, QStringLiteral("CUST")), 2);
    EXPECT_EQ(runLog().count(QStringLiteral("無法新增客戶: ")), 3);
    EXPECT_TRUE(FileExists(storeDirFile(QStringLiteral("DDCD20240301_001.TXT"))));

    // Without replacement the stored customer stays and its line is not counted.
    write(QStringLiteral("DDCD20240302_001.txt"),
          {QStringLiteral("CustNO,CustName"), QStringLiteral("#V1#,#New#")});
    ASSERT_TRUE(form->LoadCust(QStringLiteral("001"), path(QStringLiteral("DDCD20240302_001.txt")),
                               QStringLiteral("N"), hq, n));
    EXPECT_EQ(n, 0);
    EXPECT_EQ(count(hq, QStringLiteral("CUST"), QStringLiteral("CustName = 'Amy'")), 1);

    // A line that the database refuses is logged and counted; the lines after it go in.
    const qsizetype refusedBefore = runLog().count(QStringLiteral("無法新增客戶: "));
    write(QStringLiteral("DDCD20240305_001.txt"),
          {QStringLiteral("CustNO,CustName,BirthDate"), QStringLiteral("#V1#,#Amy#,#no date#"),
           QStringLiteral("#V7#,#Ann#,NULL")});
    ASSERT_TRUE(form->LoadCust(QStringLiteral("001"), path(QStringLiteral("DDCD20240305_001.txt")),
                               QStringLiteral("Y"), hq, n))
        << errorLog().toStdString();
    EXPECT_EQ(n, 2);
    EXPECT_EQ(count(hq, QStringLiteral("CUST"), QStringLiteral("CustNO = 'V7'")), 1);
    if (hq->kind() == DbKind::PostgreSQL) {
        // The refused insert leaves the stored customer's delete done, as when the two ran apart.
        EXPECT_EQ(count(hq, QStringLiteral("CUST"), QStringLiteral("CustNO = 'V1'")), 0);
        EXPECT_EQ(runLog().count(QStringLiteral("無法新增客戶: ")), refusedBefore + 1);
    }
    // So across sets of lines (a customer named again begins the next set).
    write(QStringLiteral("DDCD20240306_001.txt"),
          {QStringLiteral("CustNO,CustName,BirthDate"), QStringLiteral("#V1#,#Amy#,NULL"),
           QStringLiteral("#V7#,#Ann#,#no date#"), QStringLiteral("#V1#,#Amy2#,NULL"), QStringLiteral("#V8#,#Ben#,NULL")});
    ASSERT_TRUE(form->LoadCust(QStringLiteral("001"), path(QStringLiteral("DDCD20240306_001.txt")),
                               QStringLiteral("Y"), hq, n))
        << errorLog().toStdString();
    EXPECT_EQ(n, 4);
    EXPECT_EQ(count(hq, QStringLiteral("CUST"), QStringLiteral("CustNO = 'V8'")), 1);
    if (hq->kind() == DbKind::PostgreSQL) {
        EXPECT_EQ(count(hq, QStringLiteral("CUST"), QStringLiteral("CustNO = 'V1'")), 1);
        EXPECT_EQ(count(hq, QStringLiteral("CUST"), QStringLiteral("CustNO = 'V1' AND CustName = 'Amy2'")), 1);
        EXPECT_EQ(count(hq, QStringLiteral("CUST"), QStringLiteral("CustNO = 'V7'")), 0);
        EXPECT_EQ(runLog().count(QStringLiteral("無法新增客戶: ")), refusedBefore + 2);
    }

    // An empty line or an unknown column fails the load; the file comes back.
    write(QStringLiteral("DDCD20240303_001.txt"),
          {QStringLiteral("CustNO,CustName"), QString(), QStringLiteral("#V9#,#Z#")});
    EXPECT_FALSE(form->LoadCust(QStringLiteral("001"), path(QStringLiteral("DDCD20240303_001.txt")),
                                QStringLiteral("Y"), hq, n));
    EXPECT_TRUE(FileExists(path(QStringLiteral("DDCD20240303_001.TXT"))));
    write(QStringLiteral("DDCD20240304_001.txt"),
          {QStringLiteral("CustNO,Nope"), QStringLiteral("#V9#,#Z#")});
    EXPECT_FALSE(form->LoadCust(QStringLiteral("001"), path(QStringLiteral("DDCD20240304_001.txt")),
                                QStringLiteral("Y"), hq, n));
    EXPECT_EQ(count(hq, QStringLiteral("CUST"), QStringLiteral("CustNO = 'V9'")), 0);
}

// Lines of one customer replace each other in file order, also among many lines sent together;
// letter case tells customers apart as the database does, and a refused line is reported alone.
TEST_P(DDLoad, CustomerLinesOfOneCustomerReplaceEachOtherInFileOrder)
{
    hq->Execute(QStringLiteral("INSERT INTO CUST (CustNO, CustName) VALUES ('V1', 'Old')"));
    write(QStringLiteral("DDCD20240301_001.txt"),
          {QStringLiteral("CustNO,CustName,BirthDate"), QStringLiteral("#V1#,#Amy#,NULL"),
           QStringLiteral("#V2#,#Bob#,NULL"), QStringLiteral("#V1#,#Ann#,NULL"), QStringLiteral("#V2#,#X#,NULL"),
           QStringLiteral("#V3#,#Cid#,NULL"), QStringLiteral("#v3#,#Dan#,NULL"), QStringLiteral("#V6#,#Hal#,12x"),
           QStringLiteral("#V3#,#Fay#,NULL"), QStringLiteral("#V4#,#Eve#,#no date#"),
           QStringLiteral("#V5#,#Gus#,NULL")});
    long n = -1;
    ASSERT_TRUE(form->LoadCust(QStringLiteral("001"), path(QStringLiteral("DDCD20240301_001.txt")),
                               QStringLiteral("Y"), hq, n))
        << errorLog().toStdString();
    EXPECT_EQ(n, 9);
    QStringList rows;
    for (RecordsetPtr rs = hq->OpenRecordset(QStringLiteral("SELECT CustNO, CustName FROM CUST ORDER BY RNo"));
         !rs->EOF_(); rs->MoveNext())
        rows << valueText(rs->value(0)) + QLatin1Char(' ') + valueText(rs->value(1));
    if (hq->kind() == DbKind::PostgreSQL) {
        EXPECT_EQ(rows.join(QStringLiteral(", ")).toStdString(), "V1 Ann, v3 Dan, V3 Fay, V5 Gus");
        const QString log = runLog();
        EXPECT_EQ(log.count(QStringLiteral("無法新增客戶: ")), 2) << log.toStdString();
        EXPECT_LT(log.indexOf(QStringLiteral("無法新增客戶: #V6#")), log.indexOf(QStringLiteral("無法新增客戶: 'V4'")))
            << log.toStdString();
    } else {
        // SQLite takes any text as a date, and its CUST compares customer numbers without case.
        EXPECT_EQ(rows.join(QStringLiteral(", ")).toStdString(), "V1 Ann, V3 Fay, V4 Eve, V5 Gus");
    }
}

// The rows of a set of customer lines are written as the lines' own statements write them,
// whether the server reads their values from arrays of the columns' types or from the literals:
// quotes, backslashes, braces, tabs, blanks and texts beyond ASCII, an empty text and the
// text NULL, numbers rounded by their column, a date; a bare number into a text column keeps the
// literals' reading (007 is 7).
TEST_P(DDLoad, CustomerRowsAreWrittenAsTheirOwnStatementsWriteThem)
{
    if (hq->kind() != DbKind::PostgreSQL)
        GTEST_SKIP() << "the arrays are PostgreSQL's";
    hq->Execute(QStringLiteral("CREATE TABLE cust_ref (LIKE CUST INCLUDING DEFAULTS)"));
    // Which form each insert into CUST took: the request that ran it.
    hq->Execute(QStringLiteral("CREATE TABLE zel_seen (q text)"));
    hq->Execute(QStringLiteral("CREATE FUNCTION zel_seen_f() RETURNS trigger LANGUAGE plpgsql AS "
                               "$$BEGIN INSERT INTO zel_seen VALUES (current_query()); RETURN NULL; END$$"));
    hq->Execute(QStringLiteral("CREATE TRIGGER zel_seen_t AFTER INSERT ON CUST FOR EACH STATEMENT "
                               "EXECUTE FUNCTION zel_seen_f()"));
    hq->Execute(QStringLiteral("INSERT INTO CUST (CustNO, CustName) VALUES ('V2', 'Old')"));
    const QString columns = QStringLiteral("CustNO,CustName,BirthDate,TotalAmt,Point,EMail,Remark1");
    const QStringList lines = {
        QStringLiteral("'V1','O''Neil \\ \"q\" {a;b}',NULL,12.5,-3,'x@y','  spaced  '"),
        QStringLiteral("'V2','','2024/03/01 12:34:56',1e2,0.00001,'NULL','王先生'"),
        QStringLiteral("'V3','tab\tin',NULL,0,7,NULL,'back\\\\slash'"),
        QStringLiteral("'V1','Again',NULL,1,2,NULL,007")};
    write(QStringLiteral("DDCD20240301_001.txt"), QStringList{columns} + lines);
    long n = -1;
    ASSERT_TRUE(form->LoadCust(QStringLiteral("001"), path(QStringLiteral("DDCD20240301_001.txt")),
                               QStringLiteral("Y"), hq, n))
        << errorLog().toStdString();
    EXPECT_EQ(n, 4);
    EXPECT_EQ(runLog().count(QStringLiteral("無法新增客戶: ")), 0) << runLog().toStdString();
    // The same lines as statements of their own: the second line of V1 replaces its first.
    for (const QString& line : lines.mid(1))
        hq->Execute(QStringLiteral("INSERT INTO cust_ref (") + columns + QStringLiteral(") VALUES (") + line +
                    QStringLiteral(")"));
    const auto rows = [&](const QString& table) {
        RecordsetPtr rs = hq->OpenRecordset(QStringLiteral("SELECT string_agg(row(") + columns +
                                            QStringLiteral(")::text, '|' ORDER BY CustNO) FROM ") + table);
        return valueText(rs->value(0));
    };
    EXPECT_EQ(rows(QStringLiteral("CUST")).toStdString(), rows(QStringLiteral("cust_ref")).toStdString());
    EXPECT_EQ(count(hq, QStringLiteral("CUST"), QStringLiteral("CustNO = 'V1' AND Remark1 = '7'")), 1);
    EXPECT_EQ(count(hq, QStringLiteral("CUST"), QStringLiteral("CustNO = 'V2' AND EMail = 'NULL'")), 1);
    // Both sets went in one request, the first from arrays, the second (a number into a text
    // column) as literals.
    EXPECT_EQ(
        count(hq, QStringLiteral("zel_seen"), QStringLiteral("q LIKE '%unnest(%' AND q LIKE '%Values (%'")),
        2);
}

// ---- menu files ----------------------------------------------------------------------------

TEST_P(DDLoad, MenuFileReplacesTablesAsOneUnit)
{
    st->Execute(QStringLiteral("INSERT INTO MENUTYPE (TypeNo, TypeName) VALUES (7, 'Old')"));
    write(QStringLiteral("DDMenu0301_001.txt"),
          {QStringLiteral("TABLECSV_MENUTYPE"), QStringLiteral("TypeNo,TypeName"),
           QStringLiteral("1,#Drinks#"), QStringLiteral("2,#Food#"), QStringLiteral("3,")});
    ASSERT_TRUE(form->LoadMenu(path(QStringLiteral("DDMenu0301_001.txt")), QStringLiteral("001"), st));
    EXPECT_EQ(count(st, QStringLiteral("MENUTYPE")), 3);
    EXPECT_EQ(count(st, QStringLiteral("MENUTYPE"), QStringLiteral("TypeName = 'Food'")), 1);
    EXPECT_EQ(count(st, QStringLiteral("MENUTYPE"), QStringLiteral("TypeNo = 3 AND TypeName IS NULL")), 1);

    const QStringList menuType = {QStringLiteral("TABLECSV_MENUTYPE"), QStringLiteral("TypeNo,TypeName"),
                                  QStringLiteral("5,#Five#")};
    const QList<QStringList> failing = {
        QStringList{QStringLiteral("FILEDATE_2024/03/01 06:00:00")} + menuType,
        menuType + QStringList{QStringLiteral("TABLECSV_MENUNOTE"), QStringLiteral("TypeNo,ListNo")},
        menuType + QStringList{QStringLiteral("TABLECSV_MENUNOTE"), QStringLiteral("TypeNo,ListNo"),
                               QStringLiteral("TABLECSV_SHIFT"), QStringLiteral("ShiftID"),
                               QStringLiteral("'1'")},
        menuType + QStringList{QStringLiteral("6, ")},
        menuType + QStringList{QStringLiteral("6,'a'); DELETE FROM MENUITEM; --")},
        {QStringLiteral("TABLECSV_MENUTYPE"), QStringLiteral("TypeNo,TypeName) SELECT 1,2; --"),
         QStringLiteral("1,2")},
        {QStringLiteral("TABLECSV_MENUTYPE; DELETE FROM SHIFT"), QStringLiteral("TypeNo"),
         QStringLiteral("1")},
        {QStringLiteral("tablecsv_MENUTYPE"), QStringLiteral("TypeNo"), QStringLiteral("1")},
    };
    int i = 0;
    for (const QStringList& lines : failing) {
        SCOPED_TRACE(lines.join(QStringLiteral(" / ")).toStdString());
        const QString name = QStringLiteral("DDMenu09%1_001.txt").arg(++i);
        write(name, lines);
        EXPECT_FALSE(form->LoadMenu(path(name), QStringLiteral("001"), st));
        EXPECT_EQ(count(st, QStringLiteral("MENUTYPE")), 3);
        EXPECT_TRUE(FileExists(path(name.left(name.size() - 4) + QStringLiteral(".TXT"))));
    }
    EXPECT_EQ(int(services.rec.boxes.size()), int(failing.size()));

    // An empty column line ends the file: its table stays empty, later sections are not read.
    write(QStringLiteral("DDMenu0302_001.txt"), {QStringLiteral("TABLECSV_MENUTYPE"), QString(),
                                                 QStringLiteral("TABLECSV_SHIFT"), QStringLiteral("x")});
    EXPECT_TRUE(form->LoadMenu(path(QStringLiteral("DDMenu0302_001.txt")), QStringLiteral("001"), st));
    EXPECT_EQ(count(st, QStringLiteral("MENUTYPE")), 0);
}

// ---- order files and delivery rows ---------------------------------------------------------

TEST_P(DDLoad, OrderFilesAndDeliveryRows)
{
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
    const QString ymd = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    hq->Execute(
        QStringLiteral("INSERT INTO MATLIST (MatNo, MatName, MatPrice) VALUES ('M1', 'Flour', 12.5)"));
    hq->Execute(QStringLiteral("INSERT INTO MatOrder (StoreID, OrderDate, OrderNo, MatName, Qty) VALUES "
                               "('001', '") +
                today + QStringLiteral("', 'OLD', 'Salt', 1)"));
    const QString name = QStringLiteral("DDMO") + ymd + QStringLiteral("_001.txt");
    write(name, {QStringLiteral("StoreID,OrderDate,'OrderNo',MatName,Qty,Remark"),
                 QStringLiteral("#001#,'") + today + QStringLiteral("',#A1#,#Flour#,3,#first#"),
                 QStringLiteral("#001#,'") + today + QStringLiteral("',#A2#,#Flour#,4,"),
                 QStringLiteral("#001#,'") + today + QStringLiteral("',#A2#,#Sugar#,2x,"),
                 QStringLiteral("#001#,'") + today + QStringLiteral("',#A2#,#Egg#,5,#AB")});
    long n = -1;
    ASSERT_TRUE(form->LoadMatOrder(QStringLiteral("001"), today, path(name), hq, n));
    EXPECT_EQ(n, 4);
    EXPECT_EQ(int(services.rec.boxes.size()), 2); // the bad number and the unclosed text
    EXPECT_EQ(count(hq, QStringLiteral("MatOrder")), 2);
    EXPECT_EQ(count(hq, QStringLiteral("MatOrder"), QStringLiteral("OrderNo = 'OLD'")), 0);

    ASSERT_TRUE(form->AutoGenSendOrder(QStringLiteral("001"), today, hq));
    // ShiftMatRpt missing: one delivery row per material name.
    EXPECT_EQ(count(hq, QStringLiteral("MatOrder"), QStringLiteral("OrderNo = 'ZEL'")), 1);
    RecordsetPtr d =
        hq->OpenRecordset(QStringLiteral("SELECT MatNo, MatPrice FROM MatOrder WHERE OrderNo = 'ZEL'"));
    EXPECT_EQ(valueText(d->value(0)), QStringLiteral("M1"));
    EXPECT_DOUBLE_EQ(d->value(1).toDouble(), 12.5);
    ASSERT_TRUE(form->AutoGenSendOrder(QStringLiteral("001"), today, hq));
    EXPECT_EQ(count(hq, QStringLiteral("MatOrder"), QStringLiteral("OrderNo = 'ZEL'")), 1);

    // An order file of an earlier day is only logged and stays where it is.
    const QString old = QStringLiteral("DDMO20200101_001.txt");
    write(old, {QStringLiteral("StoreID"), QStringLiteral("#001#")});
    ASSERT_TRUE(form->LoadMatOrder(QStringLiteral("001"), QStringLiteral("2020/01/01"), path(old), hq, n));
    EXPECT_TRUE(FileExists(path(old)));
    EXPECT_EQ(count(hq, QStringLiteral("xxAPLOG"), QStringLiteral("LogMsg = '轉入前日的訂貨檔:2020/01/01'")),
              1);

    // A column name that is no plain name fails the file.
    write(name, {QStringLiteral("StoreID) SELECT 1; --"), QStringLiteral("#001#")});
    EXPECT_FALSE(form->LoadMatOrder(QStringLiteral("001"), today, path(name), hq, n));
}

INSTANTIATE_TEST_SUITE_P(Engines, DDLoad, ::testing::Values(DbEngine::PostgreSQL, DbEngine::SQLite),
                         engineName);

} // namespace
