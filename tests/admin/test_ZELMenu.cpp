// The menu file a new site starts with (setup/data): written as ANSI text, loaded section by
// section as the setup tool loads it into PostgreSQL and SQLite databases made by the creation
// scripts, and holding the programs, menus and ADMIN rights that the menu tree and the setup
// tool's menu steps expect.
#include "platform/AnsiCodec.h"
#include "platform/TextFile.h"
#include "support/WriterSite.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>

using namespace zel;
using namespace zel::test;

namespace {

const QString kSource = QStringLiteral(ZEL_SOURCE_DIR "/setup/data/ZELMenu.utf8.txt");
const QString kScript = QStringLiteral(ZEL_SOURCE_DIR "/setup/data/ZELMenu.cmake");

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The menu file as the build writes it, in a folder of the test's own.
QString writeMenuFile(const QTemporaryDir& dir)
{
    const QString out = dir.filePath(QStringLiteral("ZELMenu.txt"));
    const QString cmake = QStandardPaths::findExecutable(QStringLiteral("cmake"));
    EXPECT_FALSE(cmake.isEmpty());
    QProcess p;
    p.start(cmake, {QStringLiteral("-DSRC=") + kSource, QStringLiteral("-DOUT=") + out, QStringLiteral("-P"),
                    kScript});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return out;
}

// Loads a TABLECSV file section by section as the setup tool's step 05 does: each section's
// table is emptied, then every value line is inserted with empty fields as NULL and "#" as an
// apostrophe in a field that starts with one.
void loadMenuFile(const QString& path, Connection& cnn)
{
    const QStringList lines = readAnsiLines(path);
    QString table, columns;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].left(8) == QLatin1String("TABLECSV")) {
            table = lines[i].mid(9);
            cnn.Execute(QStringLiteral("Delete from ") + table);
            ASSERT_LT(i + 2, lines.size()) << "section " << table.toStdString() << " has no value line";
            columns = lines[++i];
            if (columns.isEmpty())
                return;
            ++i;
        }
        QStringList fields = lines[i].split(QLatin1Char(','));
        for (QString& f : fields) {
            if (f.isEmpty())
                f = QStringLiteral("NULL");
            else if (f.startsWith(QLatin1Char('#')))
                f.replace(QLatin1Char('#'), QLatin1Char('\''));
        }
        cnn.Execute(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" ( ") + columns +
                    QStringLiteral(" ) ") + QStringLiteral(" Values ( ") + fields.join(QLatin1Char(',')) +
                    QStringLiteral(" ) "));
    }
}

TEST(MenuFile, IsCp950WithCrLfAndSaysWhatItsSourceSays)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray bytes = readBytes(writeMenuFile(dir));
    QString source = QString::fromUtf8(readBytes(kSource));
    ASSERT_FALSE(source.isEmpty());
    source.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    bool ok = true;
    EXPECT_EQ(bytes, ansi::encode(source, &ok));
    EXPECT_TRUE(ok) << "a character of the source has no CP950 code";
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    EXPECT_FALSE(bytes.contains("\r\r"));

    // The copy the build puts beside the setup tool is the same.
    const QString built = QCoreApplication::applicationDirPath() + QStringLiteral("/../setup/ZELMenu.txt");
    if (QFile::exists(built)) {
        EXPECT_EQ(readBytes(built), bytes);
    }

    // Sections of the registry only: the systems come from step 05 itself, the operators from the site.
    const QStringList lines = readAnsiLines(dir.filePath(QStringLiteral("ZELMenu.txt")));
    QStringList markers;
    for (const QString& l : lines)
        if (l.startsWith(QLatin1String("TABLECSV")))
            markers << l;
    EXPECT_EQ(markers,
              QStringList({QStringLiteral("TABLECSV_QZ_Grp"), QStringLiteral("TABLECSV_QZ_Menu"),
                           QStringLiteral("TABLECSV_QZ_MENUITEM"), QStringLiteral("TABLECSV_QZ_PROG"),
                           QStringLiteral("TABLECSV_QZ_RIGHT")}));
    for (const QString& l : lines)
        EXPECT_FALSE(l.contains(QLatin1Char('#'))) << l.toStdString();
}

class MenuFileLoad : public WriterSite
{
protected:
    void load()
    {
        QTemporaryDir tmp;
        ASSERT_TRUE(tmp.isValid());
        const QString file = writeMenuFile(tmp);
        loadMenuFile(file, *cnn);
    }
    QSet<QString> column(const QString& sql)
    {
        QSet<QString> s;
        for (RecordsetPtr rs = cnn->OpenRecordset(sql); !rs->EOF_(); rs->MoveNext())
            s << rs->value(0).toString();
        return s;
    }
    QString text(const QString& sql)
    {
        RecordsetPtr rs = cnn->OpenRecordset(sql);
        return rs->EOF_()               ? QStringLiteral("<no row>")
               : rs->value(0).isValid() ? rs->value(0).toString()
                                        : QStringLiteral("NULL");
    }
};

TEST_P(MenuFileLoad, LoadsTwiceToTheSameRows)
{
    load();
    const long counts[] = {count(QStringLiteral("QZ_GRP")), count(QStringLiteral("QZ_MENU")),
                           count(QStringLiteral("QZ_MENUITEM")), count(QStringLiteral("QZ_PROG")),
                           count(QStringLiteral("QZ_RIGHT"))};
    load();
    EXPECT_EQ(count(QStringLiteral("QZ_GRP")), counts[0]);
    EXPECT_EQ(count(QStringLiteral("QZ_MENU")), counts[1]);
    EXPECT_EQ(count(QStringLiteral("QZ_MENUITEM")), counts[2]);
    EXPECT_EQ(count(QStringLiteral("QZ_PROG")), counts[3]);
    EXPECT_EQ(count(QStringLiteral("QZ_RIGHT")), counts[4]);
    EXPECT_EQ(counts[0], 1);
    EXPECT_EQ(text(QStringLiteral("SELECT GrpID FROM QZ_GRP")), QStringLiteral("ADMIN"));
    EXPECT_EQ(count(QStringLiteral("QZ_APSYS")), 0);
    EXPECT_EQ(count(QStringLiteral("QZ_USER")), 0);
    // Every row was stamped by the database.
    EXPECT_EQ(cnn->OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM QZ_PROG WHERE FileDate IS NULL"))
                  ->value(0)
                  .toInt(),
              0);
}

TEST_P(MenuFileLoad, HoldsTheProgramsThatTheMenuStepsName)
{
    load();
    // Programs of the headquarters system: the own-password form, the two programs of the menu
    // update and the five of the production module; of the store system: the production menu
    // and the customer menu.
    const struct
    {
        const char* apid;
        const char* prog;
        const char* name; // as the menu steps write it; nullptr: the site's choice
        const char* type;
        int menu;
        int item;
    } programs[] = {
        {"ZEL", "FRMPWDUPDATE", nullptr, "WIN", 1, 1},
        {"ZEL", "ZEL0505", "分店產品銷售統計表", "EXE", 2, -1},
        {"ZEL", "ZEL_UCARD", "悠遊卡帳務作業", "EXE", 90, -1},
        {"ZEL", "ZEL0601", nullptr, "EXE", -1, -1},
        {"ZEL", "ZEL0611", nullptr, "EXE", -1, -1},
        {"ZEL", "ZEL0605", nullptr, "EXE", -1, -1},
        {"ZEL", "ZEL0615", nullptr, "EXE", -1, -1},
        {"ZEL", "ZEL0616", nullptr, "EXE", -1, -1},
        {"VK", "VK0401", "生產日報表", "EXE", 4, 1},
        {"VK", "VKPO", "分店訂貨-生產", "EXE", 4, 2},
        {"VK", "VK0403", "生產資料輸入", "EXE", 4, 3},
        {"VK", "VIP101", "客戶基本資料", "EXE", 7, 1},
        {"VK", "VIP102", "客戶預收款處理", "EXE", 7, 2},
        {"VK", "VIP103", "促銷產品設定作業", "EXE", 7, 2},
        {"VK", "VIP201", "客戶資料分析報表", "EXE", 7, 3},
        {"VK", "VIP202", "客戶郵寄列印", "EXE", 7, 4},
        {"VK", "VIP203", "客戶生日報表列印", "EXE", 7, 5},
        {"VK", "VIP204", "客戶報表-依姓名", "EXE", 7, 6},
        {"VK", "VIP205", "客戶報表-黑名單", "EXE", 7, 7},
    };
    QSet<QString> expected;
    for (const auto& p : programs) {
        SCOPED_TRACE(p.prog);
        const QString key = QStringLiteral(" WHERE APID = '%1' AND ProgID = '%2'")
                                .arg(QLatin1String(p.apid), QLatin1String(p.prog));
        expected << QLatin1String(p.apid) + QLatin1Char('/') + QLatin1String(p.prog);
        if (p.name) {
            EXPECT_EQ(text(QStringLiteral("SELECT ProgName FROM QZ_PROG") + key), QString::fromUtf8(p.name));
        }
        EXPECT_EQ(text(QStringLiteral("SELECT ProgType FROM QZ_PROG") + key), QLatin1String(p.type));
        // Exactly one item per program; its menu and number where the menu steps fix them.
        RecordsetPtr items =
            cnn->OpenRecordset(QStringLiteral("SELECT MenuNo, ItemNo FROM QZ_MENUITEM") + key);
        ASSERT_EQ(items->RecordCount(), 1);
        if (p.menu >= 0) {
            EXPECT_EQ(items->value(0).toInt(), p.menu);
        }
        if (p.item >= 0) {
            EXPECT_EQ(items->value(1).toInt(), p.item);
        }
    }
    EXPECT_EQ(column(QStringLiteral("SELECT APID || '/' || ProgID FROM QZ_PROG")), expected);
    // The production corrections have nothing to remove from menu 4.
    EXPECT_EQ(text(QStringLiteral("SELECT COUNT(*) FROM QZ_MENUITEM WHERE ProgID IN ('VK0402', 'VK0411')")),
              QStringLiteral("0"));
    // The menus that the menu steps file programs under, with their captions.
    EXPECT_EQ(text(QStringLiteral("SELECT Caption FROM QZ_MENU WHERE APID = 'VK' AND MenuNo = 4")),
              QStringLiteral("預製生產管理"));
    EXPECT_EQ(text(QStringLiteral("SELECT Caption FROM QZ_MENU WHERE APID = 'VK' AND MenuNo = 7")),
              QStringLiteral("客戶資料管理"));
    EXPECT_EQ(
        column(QStringLiteral("SELECT MenuNo FROM QZ_MENU WHERE APID = 'ZEL'")),
        QSet<QString>({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("6"), QStringLiteral("90")}));
}

TEST_P(MenuFileLoad, AdminRightsAreThoseOfTheMenuSteps)
{
    load();
    // All seven flags "Y", except VIP102 (all empty) and VKPO (CFlag empty); none yet on the five
    // production programs, which the production switch of the setup tool grants.
    RecordsetPtr rs = cnn->OpenRecordset(QStringLiteral("SELECT * FROM QZ_RIGHT"));
    QSet<QString> granted;
    for (; !rs->EOF_(); rs->MoveNext()) {
        const QString prog = rs->value(QStringLiteral("ProgID")).toString();
        SCOPED_TRACE(prog.toStdString());
        EXPECT_EQ(rs->value(QStringLiteral("GrpID")).toString(), QStringLiteral("ADMIN"));
        QString flags;
        for (const char* f : {"RFlag", "AFlag", "DFlag", "UFlag", "QFlag", "PFlag", "CFlag"}) {
            const QVariant v = rs->value(QString::fromLatin1(f));
            flags += v.isValid() ? (v.toString().isEmpty() ? QStringLiteral("-") : v.toString())
                                 : QStringLiteral("N");
        }
        EXPECT_EQ(flags, prog == QLatin1String("VIP102") ? QStringLiteral("-------")
                         : prog == QLatin1String("VKPO") ? QStringLiteral("YYYYYY-")
                                                         : QStringLiteral("YYYYYYY"));
        EXPECT_TRUE(rs->value(QStringLiteral("Remark")).isValid());
        granted << rs->value(QStringLiteral("APID")).toString() + QLatin1Char('/') + prog;
    }
    QSet<QString> registered = column(QStringLiteral("SELECT APID || '/' || ProgID FROM QZ_PROG"));
    for (const char* p : {"ZEL/ZEL0601", "ZEL/ZEL0611", "ZEL/ZEL0605", "ZEL/ZEL0615", "ZEL/ZEL0616"})
        EXPECT_TRUE(registered.remove(QLatin1String(p))) << p;
    EXPECT_EQ(granted, registered);
}

TEST_P(MenuFileLoad, TheMenuTreeQueriesListTheRunnablePrograms)
{
    load();
    // The tree's queries per menu: menus without the PHP remark, their items joined to the
    // programs of the same system, listed when the group's run flag is "Y".
    QStringList listed;
    for (const char* apid : {"ZEL", "VK"}) {
        RecordsetPtr menus = cnn->OpenRecordset(
            QStringLiteral("Select * ") + QStringLiteral(" from QZ_Menu ") +
            QStringLiteral(" Where APID = '") + QLatin1String(apid) +
            QStringLiteral("'   and remark <> 'PHP' ") + QStringLiteral(" Order by menuno"));
        for (; !menus->EOF_(); menus->MoveNext()) {
            RecordsetPtr items = cnn->OpenRecordset(
                QStringLiteral("SELECT QZ_MENU.APID, QZ_MENU.Caption, QZ_MENU.MenuNo, QZ_MENUITEM.ItemNo, ") +
                QStringLiteral(" QZ_MENUITEM.ProgID , QZ_PROG.ProgName, QZ_PROG.ProgType") +
                QStringLiteral(" FROM QZ_MENU LEFT JOIN ") + QStringLiteral("  (QZ_MENUITEM LEFT JOIN") +
                QStringLiteral(" QZ_PROG ON (QZ_MENUITEM.ProgID = QZ_PROG.ProgID) AND") +
                QStringLiteral(" (QZ_MENUITEM.APID = QZ_PROG.APID)) ON") +
                QStringLiteral(" (QZ_MENU.MenuNo = QZ_MENUITEM.MenuNo) AND") +
                QStringLiteral(" (QZ_MENU.APID = QZ_MENUITEM.APID)") +
                QStringLiteral(" Where QZ_MENU.APID = '") + QLatin1String(apid) +
                QStringLiteral("' AND QZ_MENU.MenuNo = ") +
                menus->value(QStringLiteral("MenuNo")).toString() +
                QStringLiteral(" AND QZ_PROG.ProgType <> 'PHP' ") +
                QStringLiteral(" Order by QZ_MENU.APID, QZ_MENU.MENUNO, QZ_MENUITEM.ItemNo"));
            for (; !items->EOF_(); items->MoveNext()) {
                const QString prog = items->value(QStringLiteral("ProgID")).toString();
                const QString flag =
                    text(QStringLiteral("Select RFlag from QZ_Right  Where GrpID = 'ADMIN' And ProgID = '") +
                         prog + QLatin1Char('\''));
                if (flag.toUpper() == QLatin1String("Y"))
                    listed << prog;
            }
        }
    }
    // VIP102 shares item number 2 with VIP103 but has no run flag.
    EXPECT_EQ(listed,
              QStringList({QStringLiteral("FRMPWDUPDATE"), QStringLiteral("ZEL0505"),
                           QStringLiteral("ZEL_UCARD"), QStringLiteral("VK0401"), QStringLiteral("VKPO"),
                           QStringLiteral("VK0403"), QStringLiteral("VIP101"), QStringLiteral("VIP103"),
                           QStringLiteral("VIP201"), QStringLiteral("VIP202"), QStringLiteral("VIP203"),
                           QStringLiteral("VIP204"), QStringLiteral("VIP205")}));
}

ZEL_WRITER_ENGINES(MenuFileLoad);

} // namespace
