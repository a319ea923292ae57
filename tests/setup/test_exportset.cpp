// The setup tool's data buttons on headquarters databases of this test's own: the export set of a
// site with rows in every table imported into a fresh site, the ticket range and the ticket files
// of the stores, absent tables, failures and early stops, and the folder checks.
#include "ToolFixture.h"

#include "support/FileBytes.h"

#include "foundation/basBase.h"
#include "platform/UserSettings.h"
#include "setup/bmZELIO.h"
#include "support/ModalHelper.h"

#include <QLineEdit>
#include <gtest/gtest.h>

using namespace zel;
using namespace zel::test;

namespace {

// Runs the tool's data buttons against PostgreSQL headquarters databases and checks the files, the
// log lines and the rows that come out. The list names the tables in the spelling their files must
// have, and it drives the filling, the expected file names and the final comparison. fillTable
// writes rows by the catalogue type of each column, and carried reads them back in the reduced
// form that survives a trip through text. The fixture prepares database, folders and settings,
// after which a test either clicks a button or calls ExportZELData through exportSet. Both ways
// use the global connection gCnn, which has to be opened by ConnectServer before ExportZELData
// gets it.
const QStringList kExportSet = {
    "QZ_APSYS",  "QZ_GRP",   "QZ_MENU",    "QZ_MENUITEM", "QZ_PROG",    "QZ_RIGHT", "QZ_USER",
    "ProdDept",  "xxParam",  "xxCode",     "xxCodeType",  "Cust",       "VCardLog", "MenuType",
    "MenuItem",  "MenuNote", "MatUsage",   "MatList",     "RptTimeSet", "Shift",    "VIPPointI",
    "GoalStore", "GoalDept", "OPCALENDAR", "MatOrder",    "Store",      "PRODPLAN", "PUNCHCARD",
    "VoidCard",  "TK_C",     "TK_H",       "TK_I",        "PO_H",       "PO_I"};

// Hidden files are listed too, so a leftover of that kind would fail a comparison. Subfolders are
// not listed, and a folder that does not exist gives an empty list. The order ignores case to
// match the sorted lists the tests compare with.
QStringList entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
}

// Counts line ends and takes one off for the heading line: a heading and three rows, each ended by
// CR LF, count 4 and give 3. An absent file gives -1, and so does an empty one, because 0 line
// ends less the heading is -1. A lone LF is not counted.
int dataLines(const QString& path)
{
    const QByteArray b = fileBytes(path);
    return b == "<missing>" ? -1 : int(b.count("\r\n")) - 1;
}

// One column as the catalogue describes it: type holds PostgreSQL's long type name, such as
// "character varying", which fillTable and carried compare literally.
struct Col
{
    QString name, type;
    // The length limit in characters for text columns; 0 where the catalogue gives none, as for
    // numbers, dates and times.
    int size = 0;
};

// The columns of a table but RNo, from the catalogue.
QVector<Col> columnsOf(const QString& db, const QString& table)
{
    // The name is lowered because PostgreSQL folds unquoted names to lower case in its catalogue.
    // The answer has the form name:type:length;name:type:length in column order. RNo is left out,
    // so inserts built from this list give no value for it.
    const QString text = SiteDb::pgScalar(
        db,
        QStringLiteral("SELECT string_agg(column_name || ':' || data_type || ':' || "
                       "coalesce(character_maximum_length, 0), ';' ORDER BY ordinal_position) FROM "
                       "information_schema.columns WHERE table_schema = 'public' AND table_name = '%1' AND "
                       "column_name <> 'rno'")
            .arg(table.toLower()));
    QVector<Col> out;
    // Skipping empty parts turns an empty answer into an empty list; otherwise the split would
    // give one part without a colon, and p[1] would be out of range.
    for (const QString& c : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList p = c.split(QLatin1Char(':'));
        out.append({p[0], p[1], p[2].toInt()});
    }
    return out;
}

QString quoted(const QString& s)
{
    // Doubles each apostrophe, so O'Neil becomes 'O''Neil' in the statement. Callers cut a text to
    // the column's length before this call, since the doubled signs and the outer quotes do not
    // count towards that length.
    return QLatin1Char('\'') + QString(s).replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

// Three rows in the table: one with Chinese text, apostrophes, commas, "#", outer blanks,
// amounts and times with fractions of a second; one of NULLs; one more of each kind.
void fillTable(const QString& db, const QString& table)
{
    const QVector<Col> cols = columnsOf(db, table);
    // A fatal assertion leaves only this helper; the calling test goes on with its next table.
    ASSERT_FALSE(cols.isEmpty()) << table.toStdString();
    QStringList names;
    QStringList rows[3];
    for (const Col& c : cols) {
        names << c.name;
        QString a, b;
        // The sample is cut to the column's length in characters, not bytes: a column of 4 gets a
        // blank, two Chinese characters and a comma. Narrow columns therefore hold just the start
        // of the difficult text.
        if (c.type == QLatin1String("character varying")) {
            a = quoted(QStringLiteral(" 台北,店's #1, ").left(c.size));
            b = quoted(QStringLiteral("#x,,O'Neil").left(c.size));
        } else if (c.type == QLatin1String("integer")) {
            a = QStringLiteral("42");
            b = QStringLiteral("-7");
        } else if (c.type == QLatin1String("numeric")) {
            a = QStringLiteral("1234.56");
            b = QStringLiteral("-0.5");
        } else if (c.type == QLatin1String("date")) {
            a = QStringLiteral("'2024-03-05'");
            b = QStringLiteral("'1999-12-31'");
        } else {
            // Every type not named above is treated as a date with a time. The .75 is there to be
            // lost: the files carry whole seconds, so it must come back as 13:07:09.
            a = QStringLiteral("'2024-03-05 13:07:09.75'");
            b = QStringLiteral("'2023-12-31 23:59:59'");
        }
        rows[0] << a;
        // This row is NULL in every listed column, so a column that refuses NULL would make the
        // insert below fail.
        rows[1] << QStringLiteral("NULL");
        rows[2] << b;
    }
    // The rows go in one statement at a time, in a fixed order, because carried sorts by RNo and
    // the comparison after the import depends on that order.
    for (const QStringList& r : rows)
        ASSERT_EQ(SiteDb::pgExec(db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                         .arg(table, names.join(QLatin1Char(',')), r.join(QLatin1Char(',')))),
                  QString())
            << table.toStdString();
}

// The rows of a table as the file format carries them: RNo left out, a NULL text as '', a NULL
// number as 0, texts without outer blanks, times to the second.
QString carried(const QString& db, const QString& table)
{
    // Both sides of a comparison go through these expressions, since the raw rows differ after a
    // trip through the files: a NULL text returns as an empty one and fractions of a second are
    // gone.
    QStringList exprs;
    for (const Col& c : columnsOf(db, table)) {
        // Only blanks are trimmed, not tabs. For numbers trim_scale drops trailing zeros, so
        // 1234.5600 and 1234.56 read the same. A NULL date or time shows as "-", which keeps it
        // apart from a real value, and date_trunc cuts the fraction off and does not round it up.
        if (c.type == QLatin1String("character varying"))
            exprs << QStringLiteral("coalesce(btrim(%1, ' '), '')").arg(c.name);
        else if (c.type == QLatin1String("integer") || c.type == QLatin1String("numeric"))
            exprs << QStringLiteral("trim_scale(coalesce(%1, 0)::numeric)::text").arg(c.name);
        else if (c.type == QLatin1String("date"))
            exprs << QStringLiteral("coalesce(%1::text, '-')").arg(c.name);
        else
            exprs << QStringLiteral("coalesce(date_trunc('second', %1)::text, '-')").arg(c.name);
    }
    // concat_ws leaves NULL arguments out together with their separator, so each expression above
    // has to yield a value; otherwise later columns would move up and two different rows could
    // look equal. RNo sorts the rows but is not itself compared.
    return SiteDb::pgScalar(
        db, QStringLiteral("SELECT string_agg(concat_ws('|', %1), E'\\n' ORDER BY rno) FROM %2")
                .arg(exprs.join(QLatin1Char(',')), table));
}

class ExportSetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // TearDown runs even when SetUp skips or fails, so what it releases may still be empty at
        // that point, and w may still be null.
        site = std::make_unique<SiteDb>(DbEngine::PostgreSQL, 0);
        if (!site->available())
            GTEST_SKIP() << "ZEL_TEST_PG is not set";
        ASSERT_TRUE(site->ok()) << site->error().toStdString();
        hq = site->hqName();
        folder = box.tmp(QStringLiteral("export"));
        ftpRoot = box.tmp(QStringLiteral("ftp"));
        QDir().mkpath(folder);
        QDir().mkpath(ftpRoot);
        // The export follows this setting at each run: a later test changes it while the window is
        // open, and the next click uses the new root.
        settings::SaveSetting(QStringLiteral("ZEL"), QStringLiteral("ZELUpdate"), QStringLiteral("FTPRoot"),
                              ftpRoot);
        w = &box.window();
        // The window connects to the database named here, so the name has to be set before a
        // button is clicked or ConnectServer is called.
        w->fvDBName = hq;
        w->txtPath->setText(folder);
    }
    void TearDown() override
    {
        // The window goes first, then the shared connection, and the site last, so that neither of
        // them still uses the database when its owner is destroyed.
        box.form.reset();
        gCnn.reset();
        site.reset();
    }
    QString ticket(const QString& name) const { return ftpRoot + QStringLiteral("/TK/") + name; }
    QString exported(const QString& name) const { return folder + QLatin1Char('/') + name; }
    // One ticket row in each of TK_C, TK_H and TK_I per day ago, FileDate at the given time of
    // that day.
    void ticketRows(const QStringList& filedates)
    {
        // Each entry is placed in the statement unquoted, as an SQL expression, so the server's
        // own clock works out the date. The three tables get the same rows, which lets one
        // expected count serve all of them.
        for (const QString& when : filedates)
            for (const char* t : {"tk_c", "tk_h", "tk_i"})
                ASSERT_EQ(
                    SiteDb::pgExec(hq, QStringLiteral("INSERT INTO %1 (StoreID, FileDate) VALUES ('S1', %2)")
                                           .arg(QLatin1String(t), when)),
                    QString());
    }
    // ExportZELData on the window's connection, its log lines collected.
    QStringList exportSet()
    {
        // Collects only what ExportZELData reports through its callback; the lines ConnectServer
        // logs go to the window's log and are not in the result. The connection check is an EXPECT
        // because a fatal assertion cannot be used in a function that returns a value.
        QStringList logged;
        EXPECT_TRUE(w->ConnectServer(QStringLiteral("資料轉出")));
        ExportZELData(
            gCnn, AddSep(folder, QStringLiteral("\\")), w->elaMsg,
            [&](const QString& kind, const QString& msg) { logged << kind + QLatin1Char('|') + msg; });
        return logged;
    }

    ToolSandbox box;
    // Answers the questions the tool raises and keeps their texts in seen. An entry put in answers
    // decides the reply to a question.
    ModalAnswerer answer;
    // Held by pointer so that TearDown can destroy it at a chosen moment, after the window and the
    // connection.
    std::unique_ptr<SiteDb> site;
    QString hq, folder, ftpRoot;
    // Refers to the window inside box and does not own it; it must not be used once TearDown has
    // reset the form.
    fmZELUpdate* w = nullptr;
};

TEST_F(ExportSetTest, ASiteWithRowsInEveryTableImportsIntoAFreshSiteAsItWas)
{
    // Every table gets the same three kinds of row, which is why the import can be expected to
    // report 3 for each one, the row of NULLs included.
    for (const QString& t : kExportSet)
        fillTable(hq, t);
    w->cmdExportZELData->click();
    EXPECT_EQ(box.logLines(), QStringList({QStringLiteral("資料轉出|開始轉出資料,請稍待..."),
                                           QStringLiteral("資料轉出|成功連結ZEL資料庫"),
                                           QStringLiteral("資料轉出|轉出資料完成")}));
    QStringList files;
    for (const QString& t : kExportSet)
        files << t + QStringLiteral(".TXT");
    // This order is used twice: entries sorts the same way, and the import is expected to log its
    // tables in it. With case respected, PUNCHCARD would come before ProdDept, because a capital U
    // sorts before a small r.
    files.sort(Qt::CaseInsensitive);
    EXPECT_EQ(entries(folder), files);
    // After a run the connection is closed, the window accepts input again and the busy state is
    // off.
    EXPECT_FALSE(gCnn->isOpen());
    EXPECT_TRUE(w->isEnabled());
    EXPECT_FALSE(box.services.rec.busy);
    // The stores' ticket files: the exported ones under the stores' spelling.
    EXPECT_EQ(
        entries(ftpRoot + QStringLiteral("/TK")),
        QStringList({QStringLiteral("TK_C.txt"), QStringLiteral("TK_H.txt"), QStringLiteral("TK_I.txt")}));
    // Without the download switch the stores get a byte for byte copy, and only the ending changes
    // from .TXT to .txt.
    for (const char* t : {"TK_C", "TK_H", "TK_I"})
        EXPECT_EQ(fileBytes(ticket(QLatin1String(t) + QStringLiteral(".txt"))),
                  fileBytes(exported(QLatin1String(t) + QStringLiteral(".TXT"))));
    // A comma inside a text is written as it stands.
    EXPECT_TRUE(
        readAnsiText(exported(QStringLiteral("Store.TXT"))).contains(QStringLiteral("'台北,店''s #1,'")));

    ZEL_SITE_DB(fresh, DbEngine::PostgreSQL, 0);
    // The same window is pointed at the empty database, while the folder still holds the files
    // just exported.
    w->fvDBName = fresh.hqName();
    const int before = box.logLines().size();
    w->cmdImportZELData->click();
    QStringList expected{QStringLiteral("資料轉入|開始轉入資料,請稍待..."),
                         QStringLiteral("資料轉入|成功連結ZEL資料庫")};
    // chopped(4) takes off ".TXT", so Cust.TXT is reported as Cust.
    for (const QString& f : files)
        expected << QStringLiteral("資料轉入|轉入") + f.chopped(4) + QStringLiteral("資料,筆數:3");
    expected << QStringLiteral("資料轉入|資料轉入完成");
    EXPECT_EQ(box.logLines().mid(before), expected);
    EXPECT_EQ(answer.seen.size(), 1); // the question before the tables are emptied
    EXPECT_TRUE(box.services.rec.boxes.isEmpty())
        << (box.services.rec.boxes.isEmpty() ? "" : box.services.rec.boxes[0].text.toStdString());
    // Proves the round trip for each table on its own; the table's name is printed when it fails.
    for (const QString& t : kExportSet)
        EXPECT_EQ(carried(fresh.hqName(), t), carried(hq, t)) << t.toStdString();
    EXPECT_FALSE(gCnn->isOpen());
}

TEST_F(ExportSetTest, TheTicketRangeFollowsTheParameter)
{
    // The second and third rows sit on either side of a 30 day limit: midnight 30 days ago is the
    // earliest moment still inside, and 23:59:59 on the day before is one second too old. The
    // first and last lie clearly inside and outside.
    ticketRows({QStringLiteral("current_date - 10 + time '12:00'"), QStringLiteral("current_date - 30"),
                QStringLiteral("current_date - 31 + time '23:59:59'"), QStringLiteral("current_date - 40")});
    const struct
    {
        const char* value; // nullptr: no row
        int rows;
    } cases[] = {{nullptr, 4}, {"", 4}, {"0", 4}, {"-5", 4}, {"abc", 4}, {"30", 2}};
    // Only a positive number limits the tickets. No parameter, an empty one, 0, -5 and a text all
    // export the four rows, while 30 keeps the rows of 10 and 30 days ago. The limited case runs
    // last, over files that already hold four rows, so it also shows that an export replaces a
    // file and does not add to it.
    for (const auto& c : cases) {
        // Clears the parameter left by the previous case; the case with nullptr then runs with no
        // row at all.
        SiteDb::pgExec(hq, QStringLiteral("DELETE FROM xxparam"));
        if (c.value)
            SiteDb::pgExec(
                hq,
                QStringLiteral("INSERT INTO xxparam (ParamID, ParamValue) VALUES ('Export_TK_Range', '%1')")
                    .arg(QLatin1String(c.value)));
        exportSet();
        for (const char* t : {"TK_C", "TK_H", "TK_I"})
            EXPECT_EQ(dataLines(exported(QLatin1String(t) + QStringLiteral(".TXT"))), c.rows)
                << t << " " << (c.value ? c.value : "(none)");
    }
}

TEST_F(ExportSetTest, TheTicketFolderHoldsEachFileInTheStoresSpellingOnly)
{
    ticketRows({QStringLiteral("now()")});
    // Spellings left by older runs, in both folders.
    QDir().mkpath(ftpRoot + QStringLiteral("/TK"));
    writeAnsiText(exported(QStringLiteral("tk_c.txt")), QStringLiteral("old\r\n"));
    // None of these is the spelling wanted for its ticket, except TK_I.txt. On a file system that
    // respects case they are separate files, and would stay beside the new ones if the export did
    // not remove them.
    for (const char* old : {"tk_c.TXT", "TK_H.TXT", "TK_I.txt"})
        writeAnsiText(ticket(QLatin1String(old)), QStringLiteral("old\r\n"));
    exportSet();
    const QStringList three{QStringLiteral("TK_C.txt"), QStringLiteral("TK_H.txt"),
                            QStringLiteral("TK_I.txt")};
    EXPECT_EQ(entries(ftpRoot + QStringLiteral("/TK")), three);
    for (const char* t : {"TK_C", "TK_H", "TK_I"}) {
        EXPECT_EQ(fileBytes(ticket(QLatin1String(t) + QStringLiteral(".txt"))),
                  fileBytes(exported(QLatin1String(t) + QStringLiteral(".TXT"))));
        // Shows that the content is new: the leftover text "old" with its line end would count as
        // 0 rows, not 1.
        EXPECT_EQ(dataLines(ticket(QLatin1String(t) + QStringLiteral(".txt"))), 1);
    }
    EXPECT_FALSE(entries(folder).contains(QStringLiteral("tk_c.txt")));

    // With the download switch the stores get tickets valid on or after the day 100 days ago.
    writeAnsiText(box.dDrive(QStringLiteral("ZEL/ZEL.ini")),
                  QStringLiteral("[PARAM]\r\nEXPORT_TK_VALID=y\r\n"));
    // The header rows test the edge: 100 days ago is kept, 101 days ago and a NULL date are not.
    // The detail table uses its own date column, with 99 days kept and 150 dropped. TK_C is left
    // alone and keeps its single row.
    SiteDb::pgExec(
        hq, QStringLiteral("DELETE FROM tk_h; DELETE FROM tk_i; "
                           "INSERT INTO tk_h (TKBatch, TKValidDate) VALUES ('in', current_date - 100), "
                           "('out', current_date - 101), ('none', NULL); "
                           "INSERT INTO tk_i (TKNo, TKDateE) VALUES ('in', current_date - 99), "
                           "('out', current_date - 150)"));
    const QStringList logged = exportSet();
    // Still three names, so the extra selection for the stores leaves no file of its own behind in
    // the ticket folder.
    EXPECT_EQ(entries(ftpRoot + QStringLiteral("/TK")), three);
    // One of the three header rows passes, and the line after it makes sure it is the right one.
    EXPECT_EQ(dataLines(ticket(QStringLiteral("TK_H.txt"))), 1);
    EXPECT_TRUE(readAnsiText(ticket(QStringLiteral("TK_H.txt"))).contains(QStringLiteral("'in'")));
    EXPECT_EQ(dataLines(ticket(QStringLiteral("TK_I.txt"))), 1);
    EXPECT_TRUE(readAnsiText(ticket(QStringLiteral("TK_I.txt"))).contains(QStringLiteral("'in'")));
    EXPECT_EQ(fileBytes(ticket(QStringLiteral("TK_C.txt"))), fileBytes(exported(QStringLiteral("TK_C.TXT"))));
    EXPECT_EQ(dataLines(exported(QStringLiteral("TK_H.TXT"))), 3); // the export set keeps every row
    // The rows were dated by the database server and this text by the test's machine, so both
    // clocks must agree on the day.
    const QString cutoff = QDate::currentDate().addDays(-100).toString(QStringLiteral("yyyy/MM/dd"));
    EXPECT_EQ(logged, QStringList({QStringLiteral("資料轉出|***轉出有效期在") + cutoff +
                                       QStringLiteral("之後的票券,供分店使用***"),
                                   QStringLiteral("資料轉出|***轉出分店票券檔完成***")}));
}

TEST_F(ExportSetTest, AbsentTablesArePassedOverFailuresAreLoggedAndOrdersFollowAnEarlyStop)
{
    // Dropping prodplan and tk_h must pass without a log line, while dropping voidcard must be
    // reported. The two order rows are there to show that the order tables are still written
    // afterwards.
    for (const char* sql :
         {"DROP TABLE prodplan", "DROP TABLE tk_h", "DROP TABLE voidcard",
          "INSERT INTO po_h (Remark) VALUES ('h')", "INSERT INTO po_i (Remark) VALUES ('i')"})
        ASSERT_EQ(SiteDb::pgExec(hq, QString::fromLatin1(sql)), QString()) << sql;
    // A TK_H file of an earlier run is still in the export folder.
    writeAnsiText(exported(QStringLiteral("TK_H.TXT")), QStringLiteral("TKBatch\r\n'earlier'\r\n"));
    w->cmdExportZELData->click();
    EXPECT_EQ(box.logLines(), QStringList({QStringLiteral("資料轉出|開始轉出資料,請稍待..."),
                                           QStringLiteral("資料轉出|成功連結ZEL資料庫"),
                                           QStringLiteral("資料轉出|無法開啟,Table:VoidCard"),
                                           QStringLiteral("資料轉出|轉出資料完成")}));
    const QStringList files = entries(folder);
    EXPECT_FALSE(files.contains(QStringLiteral("PRODPLAN.TXT")));
    EXPECT_FALSE(files.contains(QStringLiteral("VoidCard.TXT")));
    // The table that could not be opened does not end the run: the order files are still produced.
    EXPECT_TRUE(files.contains(QStringLiteral("PO_I.TXT")));
    // The table tk_h is gone, yet the stores' file must match the TK_H.TXT that lies in the export
    // folder.
    EXPECT_EQ(fileBytes(ticket(QStringLiteral("TK_H.txt"))), fileBytes(exported(QStringLiteral("TK_H.TXT"))));

    // No FTP root: the table files and the order tables all the same, and a line saying why no
    // ticket file was placed.
    const QString missing = box.tmp(QStringLiteral("no-ftp"));
    settings::SaveSetting(QStringLiteral("ZEL"), QStringLiteral("ZELUpdate"), QStringLiteral("FTPRoot"),
                          missing);
    // Removed so that its return below proves that this run wrote it.
    QFile::remove(exported(QStringLiteral("PO_I.TXT")));
    int before = box.logLines().size();
    w->cmdExportZELData->click();
    EXPECT_EQ(box.logLines().mid(before),
              QStringList({QStringLiteral("資料轉出|開始轉出資料,請稍待..."),
                           QStringLiteral("資料轉出|成功連結ZEL資料庫"),
                           QStringLiteral("資料轉出|無法開啟,Table:VoidCard"),
                           QStringLiteral("資料轉出|FTP根目錄不存在,未複製票券檔:") + missing,
                           QStringLiteral("資料轉出|轉出資料完成")}));
    EXPECT_EQ(dataLines(exported(QStringLiteral("PO_I.TXT"))), 1);
    EXPECT_EQ(dataLines(exported(QStringLiteral("PO_H.TXT"))), 1);

    // The ticket folder cannot be made (a file has its name).
    const QString blocked = box.tmp(QStringLiteral("ftp2"));
    // The root exists this time, but a plain file named TK stands where the folder should be made,
    // so creating the folder has to fail.
    QDir().mkpath(blocked);
    writeAnsiText(blocked + QStringLiteral("/TK"), QStringLiteral("x"));
    settings::SaveSetting(QStringLiteral("ZEL"), QStringLiteral("ZELUpdate"), QStringLiteral("FTPRoot"),
                          blocked);
    before = box.logLines().size();
    w->cmdExportZELData->click();
    // The message shows the path with a backslash before TK, although the test built it with a
    // slash.
    EXPECT_TRUE(box.logLines().mid(before).contains(
        QStringLiteral("資料轉出|無法建立票券目錄,未複製票券檔:") + blocked + QStringLiteral("\\TK")));
}

// Uses no database: each click here has to end before a connection is needed. The checks build on
// each other, since the number of log lines and the last caption carry over from step to step.
TEST(DataButtons, FolderChecksQuestionAndBrowser)
{
    ToolSandbox box;
    ModalAnswerer answer;
    fmZELUpdate& w = box.window();
    // No folder: the export does nothing, the import only ends.
    w.cmdExportZELData->click();
    EXPECT_TRUE(box.logLines().isEmpty());
    w.cmdImportZELData->click();
    EXPECT_EQ(box.logLines(), QStringList{QStringLiteral("資料轉入|資料轉入完成")});
    // A folder that does not exist.
    w.txtPath->setText(box.tmp(QStringLiteral("nowhere")));
    w.cmdExportZELData->click();
    EXPECT_EQ(w.elaMsg->Caption(), QStringLiteral("選擇的目錄不存在"));
    w.cmdImportZELData->click();
    // The import logs its closing line again and nothing about the folder, unlike the export,
    // which puts a notice in the caption and logs nothing.
    EXPECT_EQ(box.logLines(), QStringList({QStringLiteral("資料轉入|資料轉入完成"),
                                           QStringLiteral("資料轉入|資料轉入完成")}));
    EXPECT_EQ(w.elaMsg->Caption(), QStringLiteral("資料轉入完成"));
    // The question refused: nothing happens.
    w.txtPath->setText(box.tmp(QString()));
    // The path is now the sandbox's own folder, which exists, so the import gets as far as its
    // question, and this entry refuses it.
    answer.answers << false;
    w.cmdImportZELData->click();
    // Exactly one question in the whole test so far: the earlier imports stopped at the folder
    // check, before asking.
    EXPECT_EQ(answer.seen.size(), 1);
    EXPECT_EQ(w.elaMsg->Caption(), QStringLiteral("取消轉入資料"));
    // A refusal shows in the caption but adds no log line.
    EXPECT_EQ(box.logLines().size(), 2);
    // The browser: a cancel keeps the folder, a chosen folder replaces it.
    w.cmdSelectPath->click();
    // No answer is queued for the browser yet, which counts as a cancel; the caption then shows
    // the same notice as for a folder that does not exist.
    EXPECT_EQ(w.elaMsg->Caption(), QStringLiteral("選擇的目錄不存在"));
    EXPECT_EQ(w.txtPath->text(), box.tmp(QString()));
    EXPECT_EQ(box.services.rec.folderBrowses.value(0).title, QStringLiteral("選擇轉出目錄"));
    const QString chosen = box.tmp(QStringLiteral("chosen"));
    QDir().mkpath(chosen);
    // The next browse takes this folder as the user's choice.
    box.services.rec.folderAnswers << chosen;
    w.cmdSelectPath->click();
    EXPECT_EQ(w.txtPath->text(), chosen);
    // The schema upgrade's button is wired: with no server address it does nothing.
    w.txtServerIP->clear();
    w.cmdUpdateDB->click();
    EXPECT_EQ(box.logLines().size(), 2);
}

} // namespace
