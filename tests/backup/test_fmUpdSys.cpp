// The store schema job over the listed stores: one store that already has InvE, one without,
// one whose database cannot be opened, one without a database, a hidden one; the run log's
// lines, the status column, the table as the catalogue shows it, a table that cannot be made,
// and an empty list.
#include "HousekeepingSite.h"

#include "backup/fmUpdSys.h"
#include "platform/IndexTab.h"
#include "platform/WinPath.h"

#include <QCheckBox>
#include <QRegularExpression>

using namespace zel;
using namespace zel::test;

namespace {

class UpdSysTest : public HousekeepingSite
{
protected:
    void TearDown() override
    {
        fmUpdSys::unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        HousekeepingSite::TearDown();
    }
    // The stores of the run: S1 has InvE already, S2 has not, S3 names a database that does not
    // exist, S4 has none, S9 is hidden.
    void stores()
    {
        addStore(QStringLiteral("S1"), code(0), QStringLiteral("01"), 1);
        addStore(QStringLiteral("S2"), code(1), QStringLiteral("01"), 2);
        addStore(QStringLiteral("S3"), QStringLiteral("NoSuchStoreDb"), QStringLiteral("02"), 1);
        addStore(QStringLiteral("S4"), QString(), QStringLiteral("02"), 2);
        addStore(QStringLiteral("S9"), code(2), QStringLiteral("XXX"), 1);
        store(0)->Execute(QStringLiteral("CREATE TABLE InvE (RNo integer, InvNo varchar(10))"));
    }
    // Runs the job in the window as the user does: the list loaded by ShowForm, the box, 執行.
    fmUpdSys& run(bool invE)
    {
        fmUpdSys& f = fmUpdSys::instance();
        QTimer::singleShot(0, [&f, invE] {
            f.chkInvE_20180909->setChecked(invE);
            f.cmdEXEC->click();
            f.cmdExit->click();
        });
        f.ShowForm();
        return f;
    }
    // The log's texts without their time stamps.
    QStringList logLines() const
    {
        const QString path = nativePath(fmUpdSys::logPath());
        if (!QFile::exists(path))
            return {QStringLiteral("<no log>")};
        QStringList out;
        static const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d => "));
        for (QString line : readAnsiLines(path)) {
            EXPECT_TRUE(stamp.match(line).hasMatch()) << line.toStdString();
            out << line.remove(stamp);
        }
        return out;
    }
    QStringList statuses(const fmUpdSys& f) const
    {
        QStringList out;
        for (int r = 1; r < f.fgStore->Rows(); ++r)
            out << f.fgStore->TextMatrix(r, 0) + QLatin1Char('|') +
                       (f.fgStore->TextMatrix(r, 1).isEmpty() ? QStringLiteral("true") : QStringLiteral("false")) +
                       QLatin1Char('|') + f.fgStore->TextMatrix(r, 2);
        return out;
    }
    // InvE of a store database as the catalogue shows it: columns with their types, then the
    // indexes with their columns.
    QStringList catalogue(int i)
    {
        QStringList out;
        ConnectionPtr c = store(i);
        if (pg()) {
            for (RecordsetPtr rs = c->OpenRecordset(QStringLiteral(
                     "SELECT column_name, data_type, coalesce(character_maximum_length, 0), column_default IS NOT NULL "
                     "FROM information_schema.columns WHERE table_name = 'inve' ORDER BY ordinal_position"));
                 !rs->EOF_(); rs->MoveNext())
                out << valueText(rs->value(0)) + QLatin1Char(' ') + valueText(rs->value(1)) + QLatin1Char(' ') +
                           valueText(rs->value(2)) + (rs->value(3).toBool() ? QStringLiteral(" default") : QString());
            for (RecordsetPtr rs = c->OpenRecordset(QStringLiteral(
                     "SELECT indexname, indexdef FROM pg_indexes WHERE tablename = 'inve' ORDER BY indexname"));
                 !rs->EOF_(); rs->MoveNext()) {
                const QString def = valueText(rs->value(1));
                out << valueText(rs->value(0)) + QLatin1Char(' ') + def.mid(def.indexOf(QLatin1Char('(')));
            }
        } else {
            for (RecordsetPtr rs = c->OpenRecordset(QStringLiteral("SELECT name, type, pk FROM pragma_table_info('InvE') ORDER BY cid"));
                 !rs->EOF_(); rs->MoveNext())
                out << valueText(rs->value(0)) + QLatin1Char(' ') + valueText(rs->value(1)) +
                           (rs->value(2).toInt() ? QStringLiteral(" pk") : QString());
            for (RecordsetPtr rs = c->OpenRecordset(QStringLiteral(
                     "SELECT name, (SELECT group_concat(name, ', ') FROM pragma_index_info(l.name)) "
                     "FROM pragma_index_list('InvE') l ORDER BY name"));
                 !rs->EOF_(); rs->MoveNext())
                out << valueText(rs->value(0)) + QStringLiteral(" (") + valueText(rs->value(1)) + QLatin1Char(')');
        }
        return out;
    }
};

TEST_P(UpdSysTest, JobAddsInvEWhereItIsMissingAndLogsEveryStore)
{
    stores();
    // An old log goes at the start of the run.
    writeAnsiText(fmUpdSys::logPath(), QStringLiteral("old run\r\n"));
    fmUpdSys& f = run(true);
    EXPECT_EQ(statuses(f), (QStringList{QStringLiteral("S1|false|處理OK"), QStringLiteral("S2|false|處理OK"),
                                        QStringLiteral("S3|false|連線錯誤"), QStringLiteral("S4|true|連線錯誤")}));
    EXPECT_EQ(logLines(), (QStringList{QStringLiteral("S1=>CreateStoreInvE OK"), QStringLiteral("S1處理OK"),
                                       QStringLiteral("S2=>CreateStoreInvE OK"), QStringLiteral("S2處理OK"),
                                       QStringLiteral("S3連線錯誤:連接S3資料庫失敗"),
                                       QStringLiteral("S4連線錯誤:連接S4資料庫失敗")}));
    EXPECT_EQ(services.rec.opened, QStringList{fmUpdSys::logPath()});
    EXPECT_EQ(f.elaMsg->Caption(), QString()) << "the exit button clears the panel";
    EXPECT_TRUE(services.rec.boxes.isEmpty()) << errorLog().toStdString();
    EXPECT_TRUE(audit(QStringLiteral("InvE")).isEmpty());

    // S1's own table is left as it was; S2 has the table with its six indexes.
    EXPECT_EQ(store(0)->tableColumns(QStringLiteral("InvE")).join(QLatin1Char(',')).toLower(), QStringLiteral("rno,invno"));
    const QStringList expected =
        pg() ? QStringList{QStringLiteral("rno integer 0 default"), QStringLiteral("opdate date 0"),
                           QStringLiteral("invno character varying 10"), QStringLiteral("listno integer 0"),
                           QStringLiteral("linetype character varying 15"), QStringLiteral("linetext character varying 125"),
                           QStringLiteral("remark character varying 40"), QStringLiteral("posid character varying 20"),
                           QStringLiteral("storeid character varying 20"), QStringLiteral("filedate timestamp without time zone 0"),
                           QStringLiteral("idx_inve_01 (invno)"), QStringLiteral("idx_inve_02 (invno, listno)"),
                           QStringLiteral("idx_inve_03 (invno, linetype)"), QStringLiteral("idx_inve_04 (opdate)"),
                           QStringLiteral("idx_inve_05 (opdate, storeid)"), QStringLiteral("idx_inve_06 (linetype)"),
                           QStringLiteral("inve_pkey (rno)")}
             : QStringList{QStringLiteral("RNo INTEGER pk"), QStringLiteral("OPDate DATETIME"),
                           QStringLiteral("InvNo varchar (10)"), QStringLiteral("ListNo INTEGER"),
                           QStringLiteral("LineType varchar (15)"), QStringLiteral("LineText varchar (125)"),
                           QStringLiteral("Remark varchar (40)"), QStringLiteral("POSID varchar (20)"),
                           QStringLiteral("StoreID varchar (20)"), QStringLiteral("FileDate DATETIME"),
                           QStringLiteral("idx_InvE_01 (InvNo)"), QStringLiteral("idx_InvE_02 (InvNo, ListNo)"),
                           QStringLiteral("idx_InvE_03 (InvNo, LineType)"), QStringLiteral("idx_InvE_04 (OPDate)"),
                           QStringLiteral("idx_InvE_05 (OPDate, StoreID)"), QStringLiteral("idx_InvE_06 (LineType)")};
    EXPECT_EQ(catalogue(1), expected);
    // The store's own kind of table: a line goes in without an RNo and gets one, and its date
    // compares as the store's other dates do.
    store(1)->Execute(QStringLiteral("INSERT INTO InvE (OPDate, InvNo, ListNo, StoreID) VALUES ('2024/03/01', 'AB12345678', 1, 'S2')"));
    EXPECT_EQ(scalar(store(1), QStringLiteral("SELECT count(*) FROM InvE WHERE RNo IS NOT NULL AND OPDate = '2024/03/01 00:00:00'")),
              QStringLiteral("1"));

    // A second run starts a new log; with the box clear only the store lines come.
    services.rec.opened.clear();
    run(false);
    EXPECT_EQ(logLines(), (QStringList{QStringLiteral("S1處理OK"), QStringLiteral("S2處理OK"),
                                       QStringLiteral("S3連線錯誤:連接S3資料庫失敗"),
                                       QStringLiteral("S4連線錯誤:連接S4資料庫失敗")}));
    EXPECT_EQ(services.rec.opened, QStringList{fmUpdSys::logPath()});
}

TEST_P(UpdSysTest, ATableThatCannotBeMadeIsAuditedAndTheStoreStillEndsOK)
{
    addStore(QStringLiteral("S1"), code(0));
    // The name is taken by an object that is no table.
    store(0)->Execute(pg() ? QStringLiteral("CREATE SEQUENCE inve") : QStringLiteral("CREATE INDEX InvE ON M_CHECK (OPDate)"));
    fmUpdSys& f = run(true);
    EXPECT_EQ(statuses(f), QStringList{QStringLiteral("S1|false|處理OK")});
    EXPECT_EQ(logLines(), (QStringList{QStringLiteral("S1=>CreateStoreInvE Error"), QStringLiteral("S1處理OK")}));
    EXPECT_EQ(audit(QStringLiteral("InvE")), QStringList{QStringLiteral("建立Table|無法建立InvE,電子發票開立作業有問題|")});
    EXPECT_TRUE(services.rec.boxes.isEmpty());
}

TEST_P(UpdSysTest, AnEmptyListDeletesTheOldLogAndOpensNothing)
{
    addStore(QStringLiteral("S9"), code(0), QStringLiteral("XXX"));
    writeAnsiText(fmUpdSys::logPath(), QStringLiteral("old run\r\n"));
    fmUpdSys& f = run(true);
    EXPECT_EQ(f.fgStore->Rows(), 1);
    EXPECT_EQ(f.fgStore->TextMatrix(0, 0) + f.fgStore->TextMatrix(0, 1), QStringLiteral("分店名稱資料庫名稱"));
    EXPECT_EQ(logLines(), QStringList{QStringLiteral("<no log>")});
    EXPECT_TRUE(services.rec.opened.isEmpty());
}

TEST(UpdSysForms, SqlServerAndPostgreSqlTextsAsWritten)
{
    EXPECT_EQ(fmUpdSys::invETableSql(DbKind::SqlServer),
              QStringLiteral("CREATE TABLE InvE ( RNo int IDENTITY (1, 1) NOT NULL , OPDate datetime NULL  , InvNo nvarchar (10)  "
                             "NULL , ListNo int NULL , LineType nvarchar (15)  NULL , LineText nvarchar (125)  NULL , POSID "
                             "nvarchar (20)  NULL , Remark nvarchar (40)  NULL , StoreID nvarchar (12)  NULL , FileDate "
                             "datetime NULL , CONSTRAINT [PKey_InvE] PRIMARY KEY ([RNo]))"));
    EXPECT_EQ(fmUpdSys::invETableSql(DbKind::PostgreSQL),
              QStringLiteral("CREATE TABLE InvE ( RNo serial PRIMARY KEY  , OPDate date NULL   , InvNo varchar (10) NULL  , "
                             "ListNo integer NULL , LineType varchar (15) NULL  , LineText varchar (125)  NULL , Remark "
                             "varchar (40)  NULL , POSID varchar (20)  NULL , StoreID varchar (20)  NULL , FileDate "
                             "timestamp NULL )"));
    EXPECT_EQ(fmUpdSys::invEIndexSql().size(), 6);
}

ZEL_HOUSEKEEPING_ENGINES(UpdSysTest);

} // namespace
