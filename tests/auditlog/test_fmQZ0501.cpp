// The system menu listing window on PostgreSQL and SQLite: the grid of systems, the listing
// file's bytes (fixed columns in CP950 bytes), the printed listing read back from its pages,
// the file dialog, the view and the reset.
#include "../registry/RecordWindowSite.h"

#include "auditlog/fmQZ0501.h"
#include "foundation/basBase.h"
#include "platform/AnsiCodec.h"

#include <QDir>
#include <QFileDialog>

using namespace zel;
using namespace zel::test;

namespace {

class MenuListing : public RecordWindowSite
{
protected:
    void add(const QString& table, const QStringList& columns, const QVariantList& values)
    {
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        cnn->Execute(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(','), marks.join(',')),
            values);
    }
    // VK: a menu of three items (one whose program is missing, one whose program is of another
    // system's, one with a name and ID longer than their columns), a menu with a caption longer
    // than its column and no items. ZEL: no menus.
    void seed()
    {
        add(QStringLiteral("QZ_APSYS"),
            {"APID", "APName", "DBServer", "DBName", "ADOCntStr", "DBPWD", "ClientPath", "Remark",
             "FileDate"},
            {QStringLiteral("VK"), QStringLiteral("門市系統"), QStringLiteral("srv"), QStringLiteral("VKDB"),
             QStringLiteral("Provider=X"), QStringLiteral("SECRETPWD"), QStringLiteral("C:\\VK"),
             QStringLiteral("備註"), QStringLiteral("2024/01/02 03:04:05")});
        add(QStringLiteral("QZ_APSYS"), {"APID", "APName", "DBPWD", "FileDate"},
            {QStringLiteral("ZEL"), QStringLiteral("總部"), QStringLiteral("SECRETPWD"),
             QStringLiteral("2024/01/02 03:04:05")});
        add(QStringLiteral("QZ_MENU"), {"APID", "MenuNo", "Caption"},
            {QStringLiteral("VK"), 1, QStringLiteral("門市作業")});
        add(QStringLiteral("QZ_MENU"), {"APID", "MenuNo", "Caption"},
            {QStringLiteral("VK"), 2, QStringLiteral("一二三四五六七八九十一")});
        const char* items[][2] = {
            {"3", "ABCDEFGHIJKLMNOPQ"}, {"1", "VK0101"}, {"2", "GONE"}, {"4", "ZELONLY"}};
        for (const auto& it : items)
            add(QStringLiteral("QZ_MENUITEM"), {"APID", "MenuNo", "ItemNo", "ProgID"},
                {QStringLiteral("VK"), 1, QString::fromLatin1(it[0]).toInt(), QString::fromLatin1(it[1])});
        add(QStringLiteral("QZ_PROG"), {"APID", "ProgID", "ProgName"},
            {QStringLiteral("VK"), QStringLiteral("VK0101"), QStringLiteral("日結作業")});
        add(QStringLiteral("QZ_PROG"), {"APID", "ProgID", "ProgName"},
            {QStringLiteral("VK"), QStringLiteral("ABCDEFGHIJKLMNOPQ"),
             QStringLiteral("一二三四五六七八九十一二三四五六七八九十")});
        add(QStringLiteral("QZ_PROG"), {"APID", "ProgID", "ProgName"},
            {QStringLiteral("ZEL"), QStringLiteral("ZELONLY"), QStringLiteral("總部程式")});
    }
    static QByteArray bytesOf(const QString& path)
    {
        QFile f(nativePath(path));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no file>");
    }
    static QByteArray crlf(const QStringList& lines)
    {
        QString text;
        for (const QString& l : lines)
            text += l + QStringLiteral("\r\n");
        return ansi::encode(text);
    }
    static QString sp(int n) { return QString(n, QLatin1Char(' ')); }
    // Lines 1 to 14 of a system's listing.
    static QStringList head(const QString& id, const QString& name, const QString& db, const QString& folder,
                            const QString& remark, const QString& date)
    {
        return {QString(),
                QString(),
                QStringLiteral("系統選單列表"),
                QString(),
                QString(),
                QStringLiteral("        系統代號: ") + id,
                QStringLiteral("        系統名稱: ") + name,
                QStringLiteral("      資料庫名稱: ") + db,
                QStringLiteral("        工作目錄: ") + folder,
                QStringLiteral("        備註說明: ") + remark,
                QStringLiteral("        建檔日期: ") + date,
                QString(),
                QString(),
                sp(10) + QStringLiteral("選單標題") + sp(12) + QStringLiteral("作業項目") + sp(28) +
                    QStringLiteral("程式代號") + sp(6)};
    }
};

// The grid lists every system in ID order with the connection string hidden and the password
// never read; the file holds the current row's system with its menus and the programs found for
// them, each value in its fixed width of bytes; a second save replaces the first; a listing that
// fails keeps the file it would have replaced; with no system the file is empty.
TEST_P(MenuListing, ListingFileHasItsFixedColumns)
{
    seed();
    auto w = open<fmQZ0501>();
    ASSERT_EQ(w->fgList->Rows(), 3);
    EXPECT_EQ(w->fgList->Cols(), 11);
    EXPECT_TRUE(w->fgList->ColHidden(4));
    EXPECT_EQ(w->fgList->TextMatrix(0, 4), QStringLiteral("ADO連線字串(Hide)"));
    EXPECT_EQ(w->fgList->TextMatrix(1, 0), QStringLiteral("VK"));
    EXPECT_EQ(w->fgList->Row(), 1);
    EXPECT_FALSE(w->txtFile->isReadOnly());
    for (int r = 0; r < w->fgList->Rows(); ++r)
        for (int c = 0; c < w->fgList->Cols(); ++c)
            EXPECT_FALSE(w->fgList->TextMatrix(r, c).contains(QStringLiteral("SECRET")));
    const QString date = w->fgList->TextMatrix(1, 9);
    EXPECT_TRUE(date.startsWith(QStringLiteral("2024"))) << date.toStdString();

    // The default name in the program folder, kept in the box.
    w->cmdSaveFile->click();
    const QString defaultName = AppPath() + QStringLiteral("\\Export.txt");
    EXPECT_EQ(w->txtFile->text(), defaultName);
    QStringList expected = head(QStringLiteral("VK"), QStringLiteral("門市系統"), QStringLiteral("VKDB"),
                                QStringLiteral("C:\\VK"), QStringLiteral("備註"), date);
    expected << QString() << sp(10) + QStringLiteral("門市作業") + sp(12)
             << sp(30) + QStringLiteral("日結作業") + sp(28) + QStringLiteral("VK0101") + sp(8)
             << sp(30) + QStringLiteral("一二三四五六七八九十一二三四五六七八") +
                    QStringLiteral("ABCDEFGHIJKLMN")
             << QString() << sp(10) + QStringLiteral("一二三四五六七八九十");
    EXPECT_EQ(bytesOf(QDir(programFolder).filePath(QStringLiteral("Export.txt"))), crlf(expected));
    EXPECT_TRUE(services.rec.boxes.isEmpty());

    // A second save, of the system without menus, to a file of its own name.
    const QString path = dir.filePath(QStringLiteral("listing.txt"));
    w->txtFile->setText(path);
    w->cmdSaveFile->click();
    w->fgList->setRow(2);
    w->cmdSaveFile->click();
    const QByteArray zel = crlf(head(QStringLiteral("ZEL"), QStringLiteral("總部"), QString(), QString(),
                                     QString(), w->fgList->TextMatrix(2, 9)));
    EXPECT_EQ(bytesOf(path), zel);

    // A listing whose statement fails leaves the file as it was.
    exec(QStringLiteral("ALTER TABLE QZ_MENU RENAME TO QZ_MENU_AWAY"));
    w->cmdSaveFile->click();
    exec(QStringLiteral("ALTER TABLE QZ_MENU_AWAY RENAME TO QZ_MENU"));
    EXPECT_EQ(bytesOf(path), zel);
    ASSERT_EQ(services.rec.boxes.size(), 1);
    EXPECT_TRUE(services.rec.boxes[0].text.contains(QStringLiteral("cmdSaveFile_Click")));
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("listing.txt*")}, QDir::Files).size() == 1);

    // The view hands the box's text to the shell.
    w->cmdViewFile->click();
    EXPECT_EQ(services.rec.opened, QStringList{path});

    // The grid keeps what it loaded until the reset: then no system, and an empty file.
    exec(QStringLiteral("DELETE FROM QZ_APSYS"));
    w->fgList->setRow(1);
    w->cmdSaveFile->click();
    EXPECT_EQ(bytesOf(path), crlf(expected)) << "the system as loaded, its menus as they are now";
    const QString fmt =
        QDir(programFolder).filePath(QStringLiteral("Fg") + programName() + QStringLiteral(".Fmt"));
    writeAnsiText(fmt, QStringLiteral("x"));
    w->mnuFGReset->trigger();
    EXPECT_FALSE(QFile::exists(fmt));
    EXPECT_TRUE(w->txtFile->text().isEmpty());
    EXPECT_EQ(w->fgList->Rows(), 1);
    w->txtFile->setText(path);
    w->cmdSaveFile->click();
    EXPECT_EQ(bytesOf(path), QByteArray());
    // Printing without a system shows nothing (no report window waits for an answer).
    w->cmdPrint->click();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The printed listing, read back from the report's page: the three information lines with the
// program count, the heading table, each menu's caption and a table per program found, on a
// report window of the print's own with its title and program code.
TEST_P(MenuListing, PrintedListingReadsBackFromItsPage)
{
    seed();
    auto w = open<fmQZ0501>();
    QStringList texts;
    QString header, progID;
    bool own = false;
    bool border = false;
    withReport([&] { w->cmdPrint->click(); },
               [&](frmPrint& report) {
                   own = !FormInstance<frmPrint>::holds(&report);
                   header = report.fvHeader.toString();
                   progID = report.fvProgID.toString();
                   border = report.vsp->PageBorder();
                   for (int p = 1; p <= report.vsp->PageCount(); ++p)
                       for (const ReportEngine::DrawOp& op : report.vsp->pageOps(p))
                           if (op.kind == ReportEngine::DrawOp::Text && !op.text.trimmed().isEmpty())
                               texts << op.text;
               });
    EXPECT_TRUE(own);
    EXPECT_TRUE(border);
    EXPECT_EQ(header, QStringLiteral("系統選單列表"));
    EXPECT_EQ(progID, QStringLiteral("QZ0501"));
    // The listing's texts, in the order printed (the page frame's own texts around them).
    const QStringList listing{QStringLiteral("系統代號: VK, 名稱: 門市系統"),
                              QStringLiteral("工作目錄: C:\\VK"),
                              QStringLiteral("備註說明: 備註 程式數(2)"),
                              QStringLiteral("選單標題"),
                              QStringLiteral("作業項目"),
                              QStringLiteral("程式代號"),
                              QStringLiteral("門市作業"),
                              QStringLiteral("日結作業"),
                              QStringLiteral("VK0101"),
                              QStringLiteral("一二三四五六七八九十一二三四五六七八九十"),
                              QStringLiteral("ABCDEFGHIJKLMNOPQ"),
                              QStringLiteral("一二三四五六七八九十一")};
    int at = 0;
    for (const QString& t : texts)
        if (at < listing.size() && t.trimmed() == listing[at])
            ++at;
    EXPECT_EQ(at, listing.size()) << "found up to " << listing.value(at).toStdString() << " in "
                                  << texts.join(" / ").toStdString();
    EXPECT_FALSE(texts.join(' ').contains(QStringLiteral("GONE")));
    EXPECT_FALSE(texts.join(' ').contains(QStringLiteral("ZELONLY")));
    EXPECT_TRUE(texts.join(' ').contains(QStringLiteral("QZ0501")));
}

// The file dialog: a chosen name replaces the box's text; cancelled before any choice it leaves
// the box alone, after one it puts that name back.
TEST_P(MenuListing, FileDialogKeepsItsLastChoice)
{
    seed();
    auto w = open<fmQZ0501>();
    w->txtFile->setText(QStringLiteral("typed.txt"));
    whenModalShownOf("QFileDialog", [](QWidget* d) { static_cast<QFileDialog*>(d)->reject(); });
    emit w->elaSelectFile->Click();
    EXPECT_EQ(w->txtFile->text(), QStringLiteral("typed.txt"));
    const QString chosen = dir.filePath(QStringLiteral("chosen.txt"));
    whenModalShownOf("QFileDialog", [&](QWidget* d) { chooseFile(static_cast<QFileDialog*>(d), chosen); });
    emit w->elaSelectFile->Click();
    EXPECT_EQ(QFileInfo(w->txtFile->text()).absoluteFilePath(), QFileInfo(chosen).absoluteFilePath());
    w->txtFile->setText(QStringLiteral("typed again"));
    whenModalShownOf("QFileDialog", [](QWidget* d) { static_cast<QFileDialog*>(d)->reject(); });
    emit w->elaSelectFile->Click();
    EXPECT_EQ(QFileInfo(w->txtFile->text()).absoluteFilePath(), QFileInfo(chosen).absoluteFilePath());
}

ZEL_WRITER_ENGINES(MenuListing);

} // namespace
