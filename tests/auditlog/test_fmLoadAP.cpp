// The menu registry transfer window on PostgreSQL and SQLite: dumps of all systems and of one,
// loads of all files and of one, the clear of a system, the folder's file marks and the outline,
// with values that a table text file does not carry as they are, and failures part-way that
// leave the tables and the old files as they were.
#include "../registry/RecordWindowSite.h"

#include "auditlog/fmLoadAP.h"
#include "foundation/basMsg.h"

#include <QDir>
#include <QFileInfo>
#include <QTabBar>

using namespace zel;
using namespace zel::test;

namespace {

const QString kSystemExists = QStringLiteral("要載入的系統已經建檔了, 請先清除");

class RegistryTransfer : public RecordWindowSite
{
protected:
    void SetUp() override
    {
        RecordWindowSite::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        folder = dir.filePath(QStringLiteral("dump"));
        ASSERT_TRUE(QDir().mkpath(folder));
    }

    void add(const QString& table, const QStringList& columns, const QVariantList& values)
    {
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        cnn->Execute(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(','), marks.join(',')),
            values);
    }
    void addSystem(const QString& apid, const QVariant& password = QStringLiteral("pw"))
    {
        add(QStringLiteral("QZ_APSYS"), {"APID", "APName", "DBPWD", "Remark"},
            {apid, QStringLiteral("系統") + apid, password, QStringLiteral("r")});
    }
    void addMenu(const QString& apid, int no, const QString& caption)
    {
        add(QStringLiteral("QZ_MENU"), {"APID", "MenuNo", "Caption"}, {apid, no, caption});
    }
    void addItem(const QString& apid, int menu, int item, const QString& prog)
    {
        add(QStringLiteral("QZ_MENUITEM"), {"APID", "MenuNo", "ItemNo", "ProgID"}, {apid, menu, item, prog});
        add(QStringLiteral("QZ_PROG"), {"APID", "ProgID", "ProgName"},
            {apid, prog, QStringLiteral("程式") + prog});
    }
    // A small registry: systems VK (two menus) and ZEL (one), a group with two users, rights of
    // both systems, two parameters.
    void seed()
    {
        addSystem(QStringLiteral("VK"));
        addSystem(QStringLiteral("ZEL"));
        addMenu(QStringLiteral("VK"), 1, QStringLiteral("門市"));
        addMenu(QStringLiteral("VK"), 2, QStringLiteral("報表"));
        addMenu(QStringLiteral("ZEL"), 1, QStringLiteral("總部"));
        addItem(QStringLiteral("VK"), 1, 1, QStringLiteral("VK0101"));
        addItem(QStringLiteral("ZEL"), 1, 1, QStringLiteral("ZEL0101"));
        add(QStringLiteral("QZ_GRP"), {"GrpID", "GrpName"},
            {QStringLiteral("ADM"), QStringLiteral("管理者")});
        for (const char* u : {"ADMIN", "U2"})
            add(QStringLiteral("QZ_USER"), {"GrpID", "UserID", "UserPwd"},
                {QStringLiteral("ADM"), QString::fromLatin1(u), QStringLiteral("enc")});
        for (const char* ap : {"VK", "ZEL"})
            add(QStringLiteral("QZ_RIGHT"), {"GrpID", "APID", "ProgID", "RFlag"},
                {QStringLiteral("ADM"), QString::fromLatin1(ap), QStringLiteral("P"), QStringLiteral("Y")});
        add(QStringLiteral("xxPARAM"), {"ParamID", "ParamValue"},
            {QStringLiteral("LoginLog"), QStringLiteral("Y")});
        add(QStringLiteral("xxPARAM"), {"ParamID", "ParamValue"},
            {QStringLiteral("Other"), QStringLiteral("1")});
    }

    std::unique_ptr<fmLoadAP> openWindow()
    {
        auto w = open<fmLoadAP>();
        w->txtDir->setText(folder);
        return w;
    }
    static QString marks(const fmLoadAP& w, int row)
    {
        return w.fgList->TextMatrix(row, fmLoadAP::colStatus) + QLatin1Char('|') +
               w.fgList->TextMatrix(row, fmLoadAP::colInfo);
    }
    static QStringList allMarks(const fmLoadAP& w)
    {
        QStringList m;
        for (int r = 1; r < w.fgList->Rows(); ++r)
            m << marks(w, r);
        return m;
    }
    QString file(const QString& table) const { return QDir(folder).filePath(table + QStringLiteral(".TXT")); }
    // Every row of a table as text, every column but RNo, FileDate and UpdDate, nulls told
    // apart from empty texts, dates to the second; sorted.
    QStringList snapshot(const QString& table)
    {
        QStringList columns;
        for (const QString& c : cnn->tableColumns(table))
            if (c.compare(QLatin1String("RNo"), Qt::CaseInsensitive) != 0 &&
                c.compare(QLatin1String("FileDate"), Qt::CaseInsensitive) != 0 &&
                c.compare(QLatin1String("UpdDate"), Qt::CaseInsensitive) != 0)
                columns << c;
        QStringList rows;
        RecordsetPtr rs = cnn->OpenRecordset(QStringLiteral("SELECT ") + columns.join(',') +
                                             QStringLiteral(" FROM ") + table);
        for (; !rs->EOF_(); rs->MoveNext()) {
            QStringList cells;
            for (int i = 0; i < rs->FieldCount(); ++i) {
                const QVariant v = rs->value(i);
                if (!v.isValid() || v.isNull())
                    cells << QStringLiteral("<NULL>");
                else if (columns[i].endsWith(QLatin1String("Date"), Qt::CaseInsensitive))
                    cells << toDate(v).toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
                else
                    cells << QLatin1Char('[') + v.toString() + QLatin1Char(']');
            }
            rows << cells.join(QLatin1Char('|'));
        }
        rows.sort();
        return rows;
    }
    QMap<QString, QStringList> snapshotAll()
    {
        QMap<QString, QStringList> all;
        for (const QString& t : fmLoadAP::registryTables())
            all[t] = snapshot(t);
        return all;
    }
    int pausesOf(int ms) const { return int(services.rec.pauses.count(ms)); }

    QString folder;
};

// Dump all, empty the eight tables, load all: every value is back as it was, with texts that a
// table text file does not carry as they are (blanks at both ends, line breaks of every kind,
// commas, "#", apostrophes, Chinese, nulls and empty texts), enciphered passwords among them.
// The files are their owner's only. A second load stops at QZ_APSYS: the systems are there.
TEST_P(RegistryTransfer, RoundTripKeepsEveryValueAndASecondLoadStopsAtTheSystems)
{
    seed();
    const QStringList hostile{QStringLiteral("  both ends  "),
                              QStringLiteral("cr\rin"),
                              QStringLiteral("lf\nin"),
                              QStringLiteral("crlf\r\nin\r\n"),
                              QStringLiteral(","),
                              QStringLiteral(",,"),
                              QStringLiteral(",#"),
                              QStringLiteral("#"),
                              QStringLiteral("'"),
                              QStringLiteral("中文 ,# 'x'' ,,")};
    for (int i = 0; i < hostile.size(); ++i) {
        const QString id = QStringLiteral("H%1").arg(i);
        add(QStringLiteral("QZ_APSYS"), {"APID", "APName", "DBPWD", "ADOCntStr", "Remark"},
            {id, hostile[i], hostile[(i + 3) % hostile.size()], QVariant(), QString("")});
        add(QStringLiteral("QZ_MENU"), {"APID", "MenuNo", "Caption", "Remark"},
            {id, i % 2 ? QVariant(i) : QVariant(), hostile[i], QVariant()});
        add(QStringLiteral("QZ_USER"), {"GrpID", "UserID", "UserName", "UserPwd", "PwdUpdDate"},
            {QStringLiteral("ADM"), id, hostile[i], hostile[(i + 5) % hostile.size()],
             i % 2 ? QVariant(QStringLiteral("2024/02/29 13:14:15")) : QVariant()});
        add(QStringLiteral("xxPARAM"), {"ParamID", "ParamName", "ParamValue"}, {id, hostile[i], QVariant()});
    }
    const QMap<QString, QStringList> before = snapshotAll();

    auto w = openWindow();
    services.rec.boxAnswers = {vbYes};
    w->cmdDumpAll->click();
    ASSERT_EQ(services.rec.boxes.size(), 1) << services.rec.boxes.value(1).text.toStdString();
    EXPECT_EQ(services.rec.boxes[0].text,
              QStringLiteral("將所有系統選單資料  轉出到") + folder + QStringLiteral("  確定執行?"));
    for (int r = 1; r <= 8; ++r) {
        const QString table = fmLoadAP::registryTables()[r - 1];
        EXPECT_EQ(marks(*w, r), QStringLiteral("轉出OK|") + table + QStringLiteral(".TXT")) << r;
        EXPECT_FALSE(w->fgList->TextMatrix(r, fmLoadAP::colDate).isEmpty());
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;
        EXPECT_EQ(QFileInfo(file(table)).permissions() & others, QFileDevice::Permissions())
            << table.toStdString();
    }
    EXPECT_EQ(pausesOf(1000), 8);
    EXPECT_EQ(w->elaMsg->Caption(), QStringLiteral("QZ_RIGHT資料轉出"));
    // No RNo, FileDate or UpdDate in a dump file.
    EXPECT_TRUE(
        readAnsiLines(file(QStringLiteral("QZ_APSYS")))
            .first()
            .compare(QStringLiteral(
                         "APID,APName,ServerPath,ClientPath,ClientEXEPath,ADOCntStr,DBPWD,DBServer,DBName,"
                         "Remark"),
                     Qt::CaseInsensitive) == 0);

    for (const QString& t : fmLoadAP::registryTables())
        exec(QStringLiteral("DELETE FROM ") + t);
    services.rec.pauses.clear();
    w->cmdEXEC->click();
    QStringList expected;
    for (const QString& t : fmLoadAP::registryTables())
        expected << QStringLiteral("載入OK|") + QString::number(before[t].size());
    EXPECT_EQ(allMarks(*w), expected);
    EXPECT_EQ(w->elaMsg->Caption(), QStringLiteral("QZ_RIGHT載入"));
    EXPECT_EQ(pausesOf(1000), 8 + 4) << "a pause per table and one after each emptying";
    for (const QString& t : fmLoadAP::registryTables())
        EXPECT_EQ(snapshot(t), before[t]) << t.toStdString();
    EXPECT_TRUE(services.rec.boxes.size() == 1) << services.rec.boxes.constLast().text.toStdString();

    // The systems are registered now: the next load of all stops at them, before any table is
    // touched again.
    w->cmdEXEC->click();
    EXPECT_EQ(marks(*w, 1), QStringLiteral("異常|轉置失敗"));
    EXPECT_EQ(w->elaMsg->Caption(), kSystemExists);
    EXPECT_EQ(marks(*w, 2), expected[1]) << "the later rows keep their marks";
    EXPECT_EQ(snapshotAll(), before);
}

// The dumps' marks: a table without rows writes no file and leaves an older one; a one-system
// dump leaves the parameters, groups and users out and writes the rights of every system; a
// system without menus has no menu file; a menu row chooses its system; without a chosen row
// nothing is asked. A dump that fails part-way leaves the old file as it was.
TEST_P(RegistryTransfer, DumpMarksAndWhatTheyWrite)
{
    seed();
    exec(QStringLiteral("DELETE FROM QZ_GRP"));
    writeAnsiText(file(QStringLiteral("QZ_GRP")), QStringLiteral("older"));
    auto w = openWindow();
    services.rec.boxAnswers = {vbYes};
    w->cmdDumpAll->click();
    EXPECT_EQ(marks(*w, 6), QStringLiteral("異常|QZ_GRP-沒有資料"));
    EXPECT_EQ(readAnsiText(file(QStringLiteral("QZ_GRP"))), QStringLiteral("older"));
    EXPECT_EQ(marks(*w, 7), QStringLiteral("轉出OK|QZ_USER.TXT"));
    EXPECT_EQ(marks(*w, 8), QStringLiteral("轉出OK|QZ_RIGHT.TXT"));

    // The outline: each system a node with its menus under it.
    w->tabPage->setCurrentIndex(1);
    QStringList outline;
    for (int r = 1; r < w->fgMenu->Rows(); ++r)
        outline << w->fgMenu->TextMatrix(r, 0) + QLatin1Char('/') + w->fgMenu->TextMatrix(r, 2) +
                       (w->fgMenu->IsSubtotal(r) ? QStringLiteral("*") : QString());
    EXPECT_EQ(outline, (QStringList{"系統VK/VK*", "門市/VK", "報表/VK", "系統ZEL/ZEL*", "總部/ZEL"}));

    // Nothing chosen: no question.
    services.rec.boxes.clear();
    w->fgMenu->setRow(0);
    w->cmdDumpToFile->click();
    EXPECT_EQ(w->elaMsg->Caption(), QStringLiteral("請選擇系統或選單別"));
    EXPECT_TRUE(services.rec.boxes.isEmpty());

    // The menu row 報表 chooses VK.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    w->fgMenu->setRow(3);
    services.rec.boxAnswers = {vbYes};
    services.rec.pauses.clear();
    w->cmdDumpToFile->click();
    ASSERT_EQ(services.rec.boxes.size(), 1);
    EXPECT_EQ(services.rec.boxes[0].text,
              QStringLiteral("將VK系統選單資料  轉出到") + folder + QStringLiteral("  確定執行?"));
    EXPECT_EQ(allMarks(*w),
              (QStringList{"轉出OK|QZ_APSYS.TXT", "轉出OK|QZ_MENU.TXT", "轉出OK|QZ_MENUITEM.TXT",
                           "轉出OK|QZ_PROG.TXT", "異常|xxPARAM-不轉出", "異常|QZ_GRP-不轉出",
                           "異常|QZ_USER-不轉出", "轉出OK|QZ_RIGHT.TXT"}));
    EXPECT_EQ(pausesOf(1000), 8);
    EXPECT_EQ(readAnsiLines(file(QStringLiteral("QZ_MENU"))).size(), 3);
    EXPECT_EQ(readAnsiLines(file(QStringLiteral("QZ_RIGHT"))).size(), 3) << "the rights of both systems";
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("xxPARAM"))));
    EXPECT_EQ(w->elaMsg->Caption(), QStringLiteral("處理QZ_RIGHT"));

    // A system without menus; answered No first.
    addSystem(QStringLiteral("AAA"));
    w->tabPage->setCurrentIndex(0);
    w->tabPage->setCurrentIndex(1);
    w->fgMenu->setRow(1);
    ASSERT_EQ(w->fgMenu->TextMatrix(1, 2), QStringLiteral("VK"));
    int aaa = 0;
    for (int r = 1; r < w->fgMenu->Rows(); ++r)
        if (w->fgMenu->TextMatrix(r, 2) == QLatin1String("AAA"))
            aaa = r;
    ASSERT_GT(aaa, 0);
    w->fgMenu->setRow(aaa);
    services.rec.boxAnswers = {vbNo};
    w->cmdDumpToFile->click();
    EXPECT_EQ(marks(*w, 2), QStringLiteral("轉出OK|QZ_MENU.TXT")) << "No writes nothing";
    services.rec.boxAnswers = {vbYes};
    w->cmdDumpToFile->click();
    EXPECT_EQ(marks(*w, 2), QStringLiteral("異常|QZ_MENU-沒有資料"));

    // A caption that the code page cannot hold fails the menu file part-way: the old one stays,
    // no temporary file is left, the other tables are dumped.
    writeAnsiText(file(QStringLiteral("QZ_MENU")),
                  QStringLiteral("APID,MenuNo,Caption,Remark\r\n'old',1,'x',''\r\n"));
    addMenu(QStringLiteral("VK"), 3, QStringLiteral("emoji \U0001F600"));
    w->fgMenu->setRow(1);
    services.rec.boxAnswers = {vbYes};
    w->cmdDumpToFile->click();
    EXPECT_EQ(marks(*w, 2), QStringLiteral("異常|QZ_MENU-轉出錯誤"));
    EXPECT_EQ(marks(*w, 3), QStringLiteral("轉出OK|QZ_MENUITEM.TXT"));
    EXPECT_EQ(readAnsiText(file(QStringLiteral("QZ_MENU"))),
              QStringLiteral("APID,MenuNo,Caption,Remark\r\n'old',1,'x',''\r\n"));
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("*.tmp")}, QDir::Files).isEmpty());

    // The folder checks.
    w->txtDir->setText(QString());
    w->cmdDumpAll->click();
    EXPECT_EQ(w->elaMsg->Caption(), QStringLiteral("請先選擇目錄"));
    w->txtDir->setText(folder + QStringLiteral("/none"));
    w->cmdDumpToFile->click();
    EXPECT_EQ(w->elaMsg->Caption(), QStringLiteral("目錄不存在:") + folder + QStringLiteral("/none"));
}

// The loads' edge cases: no QZ_APSYS.TXT stops at once; no QZ_GRP.TXT leaves the groups; one
// file of three users replaces the users; a bad line, a file without rows and a system already
// registered leave their table as it was.
TEST_P(RegistryTransfer, LoadsReplaceOrAppendAsAUnitOfWork)
{
    seed();
    const QMap<QString, QStringList> before = snapshotAll();
    auto w = openWindow();
    writeAnsiText(file(QStringLiteral("QZ_MENU")),
                  QStringLiteral("APID,MenuNo,Caption,Remark\r\n'XX',1,'x',''\r\n"));
    w->cmdEXEC->click();
    EXPECT_EQ(marks(*w, 1), QStringLiteral("異常|檔案不存在"));
    EXPECT_EQ(w->elaMsg->Caption(), kSystemExists);
    EXPECT_EQ(marks(*w, 2), QStringLiteral("|"));
    EXPECT_EQ(snapshotAll(), before);

    // Every file but QZ_GRP.TXT, from a dump of another registry.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    writeAnsiText(file(QStringLiteral("QZ_APSYS")), QStringLiteral("APID,APName\r\n'NEW','新系統'\r\n"));
    writeAnsiText(file(QStringLiteral("xxPARAM")), QStringLiteral("ParamID,ParamValue\r\n'A','1'\r\n"));
    writeAnsiText(
        file(QStringLiteral("QZ_USER")),
        QStringLiteral("GrpID,UserID,UserPwd\r\n'G','U1','p1'\r\n'G','U2','p2'\r\n'G','U3','p3'\r\n"));
    w->cmdEXEC->click();
    EXPECT_EQ(allMarks(*w), (QStringList{"載入OK|1", "異常|檔案不存在", "異常|檔案不存在", "異常|檔案不存在",
                                         "載入OK|1", "異常|檔案不存在", "載入OK|3", "異常|檔案不存在"}));
    EXPECT_EQ(snapshot(QStringLiteral("QZ_GRP")), before["QZ_GRP"]);
    EXPECT_EQ(count(QStringLiteral("QZ_USER")), 3);
    EXPECT_EQ(count(QStringLiteral("QZ_APSYS")), 3) << "appended";

    // One file: the users replaced by its three lines.
    exec(QStringLiteral("DELETE FROM QZ_USER"));
    add(QStringLiteral("QZ_USER"), {"UserID"}, {QStringLiteral("OLD")});
    w->fgList->setRow(7);
    w->cmdLoadFile->click();
    EXPECT_EQ(marks(*w, 7), QStringLiteral("OK|3"));
    EXPECT_EQ(w->elaMsg->Caption(), QStringLiteral("QZ_USER.TXT資料載入OK"));
    EXPECT_EQ(count(QStringLiteral("QZ_USER")), 3);
    const QStringList users = snapshot(QStringLiteral("QZ_USER"));

    // A bad third line: the users stay as they were (an empty QZ_USER would lock everyone out).
    writeAnsiText(
        file(QStringLiteral("QZ_USER")),
        QStringLiteral("GrpID,UserID,UserPwd\r\n'G','B1','p1'\r\n'G','B2','p2'\r\n'G','B3',p3\r\n"));
    services.rec.boxes.clear();
    w->cmdLoadFile->click();
    EXPECT_EQ(marks(*w, 7), QStringLiteral("寫入失敗|3"));
    EXPECT_EQ(w->elaMsg->Caption(), QStringLiteral("清除QZ_USER")) << "the emptying's message stays";
    EXPECT_EQ(snapshot(QStringLiteral("QZ_USER")), users);
    ASSERT_EQ(services.rec.boxes.size(), 1);
    EXPECT_TRUE(services.rec.boxes[0].text.contains(QStringLiteral("LoadTextToDB")));
    EXPECT_TRUE(services.rec.boxes[0].text.contains(QStringLiteral("Line 4")))
        << services.rec.boxes[0].text.toStdString();

    // A file of the column line alone empties nothing.
    writeAnsiText(file(QStringLiteral("QZ_USER")), QStringLiteral("GrpID,UserID,UserPwd\r\n"));
    w->cmdLoadFile->click();
    EXPECT_EQ(marks(*w, 7), QStringLiteral("寫入失敗|3"));
    EXPECT_EQ(snapshot(QStringLiteral("QZ_USER")), users);

    // A system that is registered already, or twice in the file: nothing of the file goes in.
    w->fgList->setRow(1);
    for (const QString& text : {QStringLiteral("APID,APName\r\n'ZZ','z'\r\n'VK','again'\r\n"),
                                QStringLiteral("APID,APName\r\n'ZZ','z'\r\n'ZZ','twice'\r\n")}) {
        writeAnsiText(file(QStringLiteral("QZ_APSYS")), text);
        w->cmdLoadFile->click();
        EXPECT_EQ(marks(*w, 1), QStringLiteral("寫入失敗|1"));
        EXPECT_EQ(w->elaMsg->Caption(), kSystemExists);
        EXPECT_EQ(count(QStringLiteral("QZ_APSYS")), 3);
    }

    // An absent file: nothing is emptied.
    QFile::remove(file(QStringLiteral("xxPARAM")));
    w->fgList->setRow(5);
    w->cmdLoadFile->click();
    EXPECT_EQ(w->elaMsg->Caption(), QStringLiteral("目錄下沒有載入資料檔:"));
    EXPECT_EQ(count(QStringLiteral("xxPARAM")), 1);
    w->txtDir->setText(QString());
    w->cmdLoadFile->click();
    EXPECT_EQ(w->elaMsg->Caption(), QStringLiteral("請先選擇目錄"));
}

// The clear: Cancel deletes nothing; the answer, not the chosen row, names the system; the five
// tables' counts are shown 1.5 s apart; groups, users and parameters stay. A failing delete
// leaves the system whole. The outline is rebuilt in every case.
TEST_P(RegistryTransfer, ClearDeletesOneSystemAsOneUnit)
{
    seed();
    const QMap<QString, QStringList> before = snapshotAll();
    auto w = openWindow();
    w->tabPage->setCurrentIndex(1);
    w->fgMenu->setRow(2); // 門市 of VK

    services.rec.inputAnswers = {RecordingSystemServices::kCancel};
    w->fgMenu->setRows(2); // the rebuild puts every row back
    w->cmdClear->click();
    ASSERT_EQ(services.rec.inputs.size(), 1);
    EXPECT_EQ(services.rec.inputs[0].prompt, QStringLiteral("請確認系統代號"));
    EXPECT_EQ(services.rec.inputs[0].title, QStringLiteral("清除系統選單"));
    EXPECT_EQ(services.rec.inputs[0].defaultText, QStringLiteral("VK"));
    EXPECT_EQ(snapshotAll(), before);
    EXPECT_EQ(w->fgMenu->Rows(), 6);

    // A failing delete (the rights table is missing) undoes the four before it.
    exec(QStringLiteral("ALTER TABLE QZ_RIGHT RENAME TO QZ_RIGHT_AWAY"));
    w->fgMenu->setRow(1);
    services.rec.inputAnswers = {QStringLiteral("VK")};
    w->cmdClear->click();
    exec(QStringLiteral("ALTER TABLE QZ_RIGHT_AWAY RENAME TO QZ_RIGHT"));
    EXPECT_EQ(snapshotAll(), before);
    ASSERT_FALSE(services.rec.boxes.isEmpty());
    EXPECT_TRUE(services.rec.boxes.constLast().text.contains(QStringLiteral("cmdClear_Click")));

    // The chosen row says VK, the answer ZEL.
    QStringList shown;
    services.rec.onPause = [&](int ms) {
        if (ms == 1500)
            shown << w->elaMsg->Caption();
    };
    w->fgMenu->setRow(1);
    services.rec.inputAnswers = {QStringLiteral("ZEL")};
    w->cmdClear->click();
    services.rec.onPause = nullptr;
    EXPECT_EQ(shown, (QStringList{"QZ_APSYS Record Deleted: 1", "QZ_MENU Record Deleted: 1",
                                  "QZ_MENUITEM Record Deleted: 1", "QZ_PROG Record Deleted: 1",
                                  "QZ_RIGHT Record Deleted: 1"}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM QZ_APSYS WHERE APID = 'ZEL'")),
              QStringLiteral("0"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM QZ_MENU WHERE APID = 'VK'")), QStringLiteral("2"));
    for (const char* t : {"QZ_GRP", "QZ_USER", "xxPARAM"})
        EXPECT_EQ(snapshot(QString::fromLatin1(t)), before[QString::fromLatin1(t)]) << t;
    EXPECT_EQ(w->fgMenu->Rows(), 4) << "rebuilt without ZEL";

    // Nothing chosen.
    services.rec.inputs.clear();
    w->fgMenu->setRow(0);
    w->cmdClear->click();
    EXPECT_EQ(w->elaMsg->Caption(), QStringLiteral("請選擇系統或選單別"));
    EXPECT_TRUE(services.rec.inputs.isEmpty());
}

// While a run goes on its commands, the tabs and the exit are disabled and the window cannot be
// closed; afterwards everything is enabled again, also after a failure.
TEST_P(RegistryTransfer, ARunHoldsTheWindowUntilItsEnd)
{
    seed();
    auto w = openWindow();
    QStringList during;
    services.rec.onPause = [&](int ms) {
        if (ms != 1000)
            return;
        QStringList on;
        for (QWidget* c :
             std::initializer_list<QWidget*>{w->cmdSelectDir, w->cmdLoadFile, w->cmdEXEC, w->cmdDumpToFile,
                                             w->cmdClear, w->cmdDumpAll, w->tabPage, w->cmdExit})
            if (c->isEnabled())
                on << c->objectName();
        w->close();
        on << (w->isVisible() ? QStringLiteral("open") : QStringLiteral("closed"));
        during << on.join(',');
    };
    services.rec.boxAnswers = {vbYes};
    w->cmdDumpAll->click();
    ASSERT_EQ(during.size(), 8);
    EXPECT_EQ(during.first(), QStringLiteral("open"));
    EXPECT_EQ(QSet<QString>(during.begin(), during.end()).size(), 1);
    services.rec.onPause = nullptr;
    for (QWidget* c : std::initializer_list<QWidget*>{w->cmdSelectDir, w->cmdEXEC, w->tabPage, w->cmdExit})
        EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
    // After a failed load too.
    writeAnsiText(file(QStringLiteral("QZ_USER")), QStringLiteral("GrpID,UserID\r\n'G',bad\r\n"));
    w->fgList->setRow(7);
    w->cmdLoadFile->click();
    EXPECT_EQ(marks(*w, 7), QStringLiteral("寫入失敗|QZ_USER.TXT"));
    EXPECT_TRUE(w->cmdExit->isEnabled());
    w->close();
    EXPECT_FALSE(w->isVisible());
}

// The folder's file marks and dates, the date in the panel as a row is entered, the file opened
// by a double click, the layout reset, and the outline's font by MenuFontSize.
TEST_P(RegistryTransfer, FolderMarksOutlineFontAndReset)
{
    seed();
    auto w = openWindow();
    EXPECT_EQ(w->fgList->Row(), 1);
    EXPECT_TRUE(w->fgList->ColHidden(fmLoadAP::colDate));
    EXPECT_EQ(w->fgMenu->TextMatrix(0, 0), QStringLiteral("選單"));
    EXPECT_EQ(w->fgMenu->TextMatrix(0, 1), QStringLiteral("作業項目"));
    writeAnsiText(file(QStringLiteral("QZ_MENU")), QStringLiteral("APID\r\n"));
    QFile f(file(QStringLiteral("QZ_MENU")));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QDateTime stamp(QDate(2024, 3, 4), QTime(5, 6, 7));
    ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    f.close();
    services.rec.folderAnswers = {folder};
    w->cmdSelectDir->click();
    ASSERT_EQ(services.rec.folderBrowses.size(), 1);
    EXPECT_EQ(services.rec.folderBrowses[0].title, QStringLiteral("選擇轉入檔案目錄"));
    QStringList expected(8, QStringLiteral("-|"));
    expected[1] = QStringLiteral("V|QZ_MENU.TXT");
    EXPECT_EQ(allMarks(*w), expected);
    w->fgList->setRow(2);
    EXPECT_EQ(w->elaMsg->Caption(), QStringLiteral("檔案日期:2024/03/04 05:06:07"));
    w->fgList->setRow(3);
    EXPECT_EQ(w->elaMsg->Caption(), QString());

    w->fgList->setRow(2);
    emit w->fgList->DblClick();
    ASSERT_EQ(services.rec.opened.size(), 1);
    EXPECT_TRUE(services.rec.opened[0].endsWith(QStringLiteral("QZ_MENU.TXT")))
        << services.rec.opened[0].toStdString();

    // The reset deletes the layout file and starts the list afresh.
    const QString fmt =
        QDir(programFolder).filePath(QStringLiteral("Fg") + programName() + QStringLiteral(".Fmt"));
    writeAnsiText(fmt, QStringLiteral("x"));
    w->mnuFGReset->trigger();
    EXPECT_FALSE(QFile::exists(fmt));
    EXPECT_TRUE(w->txtDir->text().isEmpty());
    EXPECT_EQ(allMarks(*w), QStringList(8, QStringLiteral("|")));

    struct Case
    {
        const char* value; // null: no parameter row
        double size;
        int minHeight;
    };
    const Case cases[] = {{"16", 12, 0}, {"13", 13, 360}, {"12", 12, 0}, {"abc", 12, 0}, {nullptr, 9.5, 0}};
    for (const Case& c : cases) {
        exec(QStringLiteral("DELETE FROM xxPARAM WHERE ParamID = 'MenuFontSize'"));
        if (c.value)
            add(QStringLiteral("xxPARAM"), {"ParamID", "ParamValue"},
                {QStringLiteral("MenuFontSize"), QString::fromLatin1(c.value)});
        auto fresh = openWindow();
        fresh->fgMenu->setFontSize(9.5);
        fresh->tabPage->setCurrentIndex(1);
        EXPECT_DOUBLE_EQ(fresh->fgMenu->FontSize(), c.size) << (c.value ? c.value : "none");
        EXPECT_EQ(fresh->fgMenu->RowHeightMin(), c.minHeight) << (c.value ? c.value : "none");
    }
}

ZEL_WRITER_ENGINES(RegistryTransfer);

} // namespace
