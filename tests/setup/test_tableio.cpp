// The setup tool's single-table routines on a headquarters database of this test's own, on
// PostgreSQL and on the SQLite stand-in: the export file byte for byte and streamed in batches,
// the reader's RNo rule, and files whose names, column lines or values try to break out.
#include "support/FileBytes.h"
#include "support/WriterSite.h"

#include "foundation/basADODB.h"
#include "foundation/basTableText.h"
#include "platform/AnsiCodec.h"
#include "setup/bmZELIO.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace zel;
using namespace zel::test;

namespace {

// Hidden files are listed too, so that a leftover working file with a leading dot would be
// noticed. The names are sorted, which lets a test compare the list as a whole.
QStringList entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Runs each test once per engine, with the connection, the temporary folder and the recorded
// message boxes taken from WriterSite. The files under test lie in a folder of their own below the
// temporary one, so that its listing shows just what the routines left there.
class TableIO : public WriterSite
{
protected:
    // A skip or a fatal failure in the base SetUp returns from that function only. Without the
    // check, this one would go on with a site that was not set up.
    void SetUp() override
    {
        WriterSite::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        folder = dir.filePath(QStringLiteral("io"));
        QDir().mkpath(folder);
    }
    // The engines differ in the case of reported column names, in their SQL for making rows, and
    // in enforcing column lengths; the tests branch on this.
    bool pg() const { return GetParam() == DbEngine::PostgreSQL; }
    void exec(const QString& sql) { cnn->Execute(sql); }
    // The first column of the first row as text. No row gives an empty string, so a test that must
    // tell "no row" from "empty" has to count instead.
    QString scalar(const QString& sql)
    {
        RecordsetPtr rs = cnn->OpenRecordset(sql);
        return rs->EOF_() ? QString() : valueText(rs->value(0));
    }
    // The rows of xxCode as "CodeType|Code|Dscp|Remark" lines, in RNo order.
    QStringList codes()
    {
        // Only Remark shows a NULL as such. A NULL in Dscp reads as an empty text, as in
        // "A|2||<null>".
        QStringList out;
        RecordsetPtr rs = cnn->OpenRecordset(
            QStringLiteral("SELECT CodeType, Code, Dscp, Remark FROM xxCode ORDER BY RNo"));
        for (; !rs->EOF_(); rs->MoveNext())
            out << QStringList{valueText(rs->value(0)), valueText(rs->value(1)), valueText(rs->value(2)),
                               rs->value(3).isNull() ? QStringLiteral("<null>") : valueText(rs->value(3))}
                       .join(QLatin1Char('|'));
        return out;
    }
    // Written in the ANSI code page, as the export's files are, so Chinese text passes through the
    // same decoding.
    void writeFile(const QString& name, const QString& text)
    {
        writeAnsiText(QDir(folder).filePath(name), text);
    }
    // Empty when no box was shown, which lets failure messages call it at any time; constLast on
    // an empty list is not allowed.
    QString lastBox() const
    {
        return services.rec.boxes.isEmpty() ? QString() : services.rec.boxes.constLast().text;
    }

    QString folder;
};

ZEL_WRITER_ENGINES(TableIO);

TEST_P(TableIO, ExportWritesTheTableTextBytesOwnerOnlyAndStreamsLargeTables)
{
    // One row with the cases that the format treats differently: a comma and a quote inside a
    // text, blanks around a text, a NULL text, a date and a NULL date.
    exec(QStringLiteral("INSERT INTO xxCode (CodeType, Code, Dscp, Remark, FileDate, UpdDate) VALUES "
                        "('T', '台北,店''s', ' #1 ', NULL, '2024/03/05 13:07:09', NULL)"));
    // An older file of the name in another spelling goes.
    writeFile(QStringLiteral("xxcode.txt"), QStringLiteral("old\r\n"));
    QString msg;
    ASSERT_TRUE(ExportData(cnn, folder, QStringLiteral("xxCode"), msg));
    EXPECT_EQ(msg, QStringLiteral("xxCode成功轉出文字檔"));
    // Where file names are case sensitive, the old and the new spelling would be two files. One
    // entry shows that the old one was found despite its spelling.
    EXPECT_EQ(entries(folder), QStringList{QStringLiteral("xxCode.TXT")});
    const QString file = QDir(folder).filePath(QStringLiteral("xxCode.TXT"));
    // PostgreSQL reports the column names in lower case.
    const QString header = QStringLiteral("CodeType,Code,Dscp,Remark,FileDate,UpdDate");
    // The quote is doubled, ' #1 ' loses its blanks, a NULL text becomes '' and a NULL date the
    // bare word NULL. The column RNo is in neither line.
    EXPECT_EQ(fileBytes(file),
              ansi::encode((pg() ? header.toLower() : header) +
                           QStringLiteral("\r\n'T','台北,店''s','#1','','2024/03/05 13:07:09',NULL\r\n")));
    // Any right for the group or others, gathered in one mask. The export must give none of them
    // and still leave the owner able to read.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_TRUE(QFileInfo(file).permissions() & QFileDevice::ReadOwner);
    EXPECT_FALSE(QFileInfo(file).permissions() & others);

    // More rows than a batch holds: the same bytes as SaveRST2CSV of the whole result.
    exec(pg() ? QStringLiteral(
                    "INSERT INTO Store (ZoneNo, ListNo, StoreID, StoreName, GOAL, FileDate) SELECT 'Z', i, "
                    "'S' || i, '分店' || i, i * 1.25, timestamp '2024-01-01' + i * interval '1 minute' "
                    "FROM generate_series(1, 12001) i")
              : QStringLiteral(
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12001) "
                    "INSERT INTO Store (ZoneNo, ListNo, StoreID, StoreName, GOAL, FileDate) SELECT 'Z', i, "
                    "'S' || i, '分店' || i, i * 1.25, strftime('%Y/%m/%d %H:%M:%S', '2024-01-01', i || "
                    "' minutes') FROM n"));
    ASSERT_TRUE(ExportData(cnn, folder, QStringLiteral("Store"), msg)) << msg.toStdString();
    // The same rows in the same order, read as one result. The reference file lies outside the
    // export folder, so the listing below is not disturbed by it.
    RecordsetPtr whole = cnn->OpenRecordset(QStringLiteral(" SELECT * From Store ORDER BY RNo"));
    const QString reference = dir.filePath(QStringLiteral("reference.txt"));
    ASSERT_TRUE(SaveRST2CSV(*whole, reference));
    const QByteArray exported = fileBytes(QDir(folder).filePath(QStringLiteral("Store.TXT")));
    // 12001 rows and the column line.
    EXPECT_EQ(exported.count("\r\n"), 12002);
    // Compared inside EXPECT_TRUE, so that a difference does not print both files in full.
    EXPECT_TRUE(exported == fileBytes(reference));
    // The reading ended with the export: no transaction left, the connection usable.
    EXPECT_EQ(cnn->transactionDepth(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Store")), QStringLiteral("12001"));
    EXPECT_EQ(entries(folder), QStringList({QStringLiteral("Store.TXT"), QStringLiteral("xxCode.TXT")}));
    EXPECT_TRUE(services.rec.boxes.isEmpty()) << lastBox().toStdString();
}

TEST_P(TableIO, ExportOutcomesLeaveNoFileUnlessWritten)
{
    // Filled by each call, whatever its result. An empty table gives true and a failed query
    // false; the text tells which it was.
    QString msg;
    // No rows: the older file goes, the result is true.
    writeFile(QStringLiteral("Shift.TXT"), QStringLiteral("old\r\n"));
    EXPECT_TRUE(ExportData(cnn, folder, QStringLiteral("Shift"), msg));
    EXPECT_EQ(msg, QStringLiteral("無資料,Table:Shift"));
    // The query fails: no file either.
    writeFile(QStringLiteral("NoSuch.TXT"), QStringLiteral("old\r\n"));
    EXPECT_FALSE(ExportData(cnn, folder, QStringLiteral("NoSuch"), msg));
    EXPECT_EQ(msg, QStringLiteral("無法開啟,Table:NoSuch"));
    EXPECT_EQ(cnn->transactionDepth(), 0);
    // Both older files are gone and no new one was begun: an old export cannot be mistaken for the
    // result of this one.
    EXPECT_EQ(entries(folder), QStringList());
    // A missing folder is reported and not created.
    EXPECT_FALSE(ExportData(cnn, dir.filePath(QStringLiteral("missing")), QStringLiteral("Shift"), msg));
    EXPECT_EQ(msg, QStringLiteral("指定的目錄不存在"));
    // The connection still works after the failed query.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Shift")), QStringLiteral("0"));
}

TEST_P(TableIO, TheReaderLeavesOutRNoAtAnyPositionCaseOrQuoting)
{
    // RNo stands first, second in double quotes and mixed case, last in single quotes, and not at
    // all. The value at the same position of each line must go with it. Were only the name
    // dropped, 900 would slide into a neighbouring column. An empty last value, as in the second
    // case, reads back like NULL.
    const struct
    {
        const char* header;
        const char* row1;
        const char* row2;
    } cases[] = {
        {"RNo,CodeType,Code,Dscp", "900,'A','1','x'", "901,'A','2',NULL"},
        {"CodeType,\"rNO\",Code,Dscp", "'A',900,'1','x'", "'A',901,'2',"},
        {"CodeType,Code,Dscp,'RNO'", "'A','1','x',900", "'A','2',NULL,901"},
        {"'CodeType',Code,Dscp", "'A','1','x'", "'A','2',NULL"},
    };
    for (const auto& c : cases) {
        writeFile(QStringLiteral("xxCode.TXT"), QLatin1String(c.header) + QStringLiteral("\r\n") +
                                                    QLatin1String(c.row1) + QStringLiteral("\r\n") +
                                                    QLatin1String(c.row2) + QStringLiteral("\r\n"));
        QString msg;
        EXPECT_TRUE(ImportData(cnn, folder, QStringLiteral("xxCode.TXT"), msg))
            << c.header << lastBox().toStdString();
        // The count is of value lines, without the column line. The table is emptied before each
        // load; otherwise the second case would find four rows.
        EXPECT_EQ(msg, QStringLiteral("轉入xxCode資料,筆數:2")) << c.header;
        EXPECT_EQ(codes(), QStringList({QStringLiteral("A|1|x|<null>"), QStringLiteral("A|2||<null>")}))
            << c.header;
        // The identity is the table's own, never the file's.
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM xxCode WHERE RNo IN (900, 901)")),
                  QStringLiteral("0"))
            << c.header;
    }
    // A column line alone empties the table and loads nothing.
    writeFile(QStringLiteral("xxCode.TXT"), QStringLiteral("CodeType,Code\r\n"));
    QString msg;
    EXPECT_TRUE(ImportData(cnn, folder, QStringLiteral("xxCode.TXT"), msg));
    EXPECT_EQ(msg, QStringLiteral("轉入xxCode資料,筆數:0"));
    EXPECT_EQ(codes(), QStringList());
    EXPECT_TRUE(services.rec.boxes.isEmpty()) << lastBox().toStdString();
}

TEST_P(TableIO, HostileNamesAndValuesRunNothingAndAFailingLineKeepsTheTable)
{
    // Rows in the three tables that the texts below aim at. The checks at the end count them
    // again.
    exec(QStringLiteral(
        "INSERT INTO xxCode (CodeType, Code, Dscp) VALUES ('K', '1', '留'), ('K', '2', 'keep')"));
    exec(QStringLiteral("INSERT INTO Store (StoreID, StoreName) VALUES ('S1', '總店')"));
    exec(QStringLiteral("INSERT INTO QZ_USER (GrpID, UserID) VALUES ('ADMIN', 'admin')"));
    // What xxCode must hold after each failed load. A load that works replaces the rows, so this
    // also proves that the emptying was undone.
    const QStringList kept{QStringLiteral("K|1|留|<null>"), QStringLiteral("K|2|keep|<null>")};
    QString msg;

    // A file named like a statement: its existence test would have dropped STORE.
    writeFile(QStringLiteral("CUST;DROP TABLE STORE;SELECT 1.TXT"), QStringLiteral("CustNo\r\n'1'\r\n"));
    // The name without .TXT is taken as the table's name. It is refused as unknown, with a message
    // and no box.
    EXPECT_FALSE(ImportData(cnn, folder, QStringLiteral("CUST;DROP TABLE STORE;SELECT 1.TXT"), msg));
    EXPECT_EQ(msg, QStringLiteral("沒有指定的資料表,Table:CUST;DROP TABLE STORE;SELECT 1"));
    EXPECT_FALSE(ImportData(cnn, folder, QStringLiteral("NoSuchTable.TXT"), msg));
    EXPECT_EQ(msg, QStringLiteral("沒有指定的資料表,Table:NoSuchTable"));
    EXPECT_TRUE(services.rec.boxes.isEmpty());

    // Each file fails at its line with the reader's or the database's reason; xxCode stays.
    const struct
    {
        const char* text;
        int line;
    } files[] = {
        {"CodeType,Code) VALUES ('x','y'); DELETE FROM QZ_USER;--\r\n'A','1'\r\n", 1},
        {"CodeType,Nope\r\n'A','1'\r\n", 1},
        {"CodeType,Code\r\n'A','1'\r\n'A','2'\r\n1);DELETE FROM QZ_USER;--,'3'\r\n", 4},
        {"CodeType,Code\r\n'A','1'\r\n'A','2','3'\r\n", 3},
        {"CodeType,Code\r\n'A','1'\r\n#A#,'2'\r\n'A',x\r\n", 4},
    };
    for (const auto& f : files) {
        writeFile(QStringLiteral("xxCode.TXT"), QString::fromUtf8(f.text));
        const int boxes = services.rec.boxes.size();
        EXPECT_FALSE(ImportData(cnn, folder, QStringLiteral("xxCode.TXT"), msg)) << f.text;
        EXPECT_EQ(msg, QStringLiteral("無法轉入資料,Table :xxCode"));
        // One report for each file, and the last box is then surely that of this file.
        ASSERT_EQ(services.rec.boxes.size(), boxes + 1) << f.text;
        EXPECT_TRUE(lastBox().contains(QStringLiteral("LoadDataToDB"))) << lastBox().toStdString();
        EXPECT_TRUE(lastBox().contains(QStringLiteral("Line %1 ").arg(f.line))) << lastBox().toStdString();
        // The rows are back and no transaction is open: emptying and loading were one unit, undone
        // as a whole.
        EXPECT_EQ(codes(), kept) << f.text;
        EXPECT_EQ(cnn->transactionDepth(), 0);
    }
    // A line the database refuses late in a long file (past the first batches).
    if (pg()) {
        QString text = QStringLiteral("CodeType,Code\r\n");
        for (int i = 1; i <= 9000; ++i)
            text += QStringLiteral("'A','%1'\r\n").arg(i);
        text += QStringLiteral("'A','%1'\r\n").arg(QString(31, QLatin1Char('x'))); // Code holds 30
        writeFile(QStringLiteral("xxCode.TXT"), text);
        EXPECT_FALSE(ImportData(cnn, folder, QStringLiteral("xxCode.TXT"), msg));
        EXPECT_TRUE(lastBox().contains(QStringLiteral("Line 9002 "))) << lastBox().toStdString();
        EXPECT_EQ(codes(), kept);
    }
    // The statements hidden in the file name and in the texts did not run: both tables still have
    // their row.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Store")), QStringLiteral("1"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM QZ_USER")), QStringLiteral("1"));
}

} // namespace
