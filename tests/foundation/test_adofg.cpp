// Grid loaders on real databases: a SQLite file through the Jet stand-in and PostgreSQL.
#include "foundation/basADODB.h"
#include "foundation/basADOFG.h"
#include "platform/FlexGrid.h"
#include "platform/SystemServices.h"
#include "support/JetFile.h"
#include "support/PgTestDb.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zel;

namespace {

// Checks the routines that copy query results into a FlexGrid. FGLoad, LoadFG and FGLoadRow run a
// statement on gCnn, while FGLoadRST reads a recordset the caller has opened. A typical test puts
// old rows into the grid with fillOld, runs a loader and then compares cells, row count, current
// row, the returned count and the message boxes collected in rec. The fixture swaps in its own
// connection and date settings, since the results depend on these globals, and TearDown puts them
// back. The last test repeats the main checks on PostgreSQL without the fixture.
class GridLoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        ASSERT_TRUE(ConnectADO(test::newJetFile(tmp.path() + QStringLiteral("/hq.mdb")), gCnn));
        gDateFmt = QStringLiteral("YYYY/MM/DD");
        gDateSep = QStringLiteral("/");
        gCnn->Execute(QStringLiteral(
            "CREATE TABLE item (RNo INTEGER PRIMARY KEY, Code VARCHAR(10), Name VARCHAR(40), Qty REAL, "
            "OPDate DATETIME, FileDate DATETIME, UpdDate DATETIME)"));
        // Row 1 has a time of day in its dates, so a display format that drops the time can be
        // told from the raw value.
        gCnn->Execute(QStringLiteral("INSERT INTO item VALUES (1, 'A01', '台北總店', 1.5, '2024/01/05 "
                                     "13:45:10', '2024/01/05 13:45:10', "
                                     "'2024/02/01 08:00:00')"));
        // Row 2 has NULL in a text column and in the three date columns, which must come out as
        // empty cells.
        gCnn->Execute(QStringLiteral("INSERT INTO item VALUES (2, 'A02', NULL, 2, NULL, NULL, NULL)"));
        // Row 3 has dates at midnight, which are shown without a time even when loaded raw.
        gCnn->Execute(QStringLiteral("INSERT INTO item VALUES (3, 'A03', '高雄分店', -3.25, '2023/12/31 "
                                     "00:00:00', '2023/12/31 00:00:00', "
                                     "NULL)"));
    }
    // The saved values were taken when the fixture was constructed, before SetUp changed anything,
    // so this is right even if SetUp stopped halfway.
    void TearDown() override
    {
        gCnn = savedCnn;
        gDateFmt = savedFmt;
        gDateSep = savedSep;
    }

    // A grid with one fixed row and `dataRows` rows "old1", "old2", ... in 3 columns.
    static void fillOld(FlexGrid& grid, int dataRows)
    {
        grid.setCols(3);
        // Cuts the grid back to its header row, so a test can call fillOld again after a load.
        grid.setRows(1);
        // AddItem splits its text at the tabs, so "old1", "x" and "y" land in the three columns.
        for (int r = 1; r <= dataRows; ++r)
            grid.AddItem(QStringLiteral("old%1\tx\ty").arg(r));
    }
    // Reads as many cells as the grid has columns, so comparing the list also checks the column
    // count.
    static QStringList rowTexts(const FlexGrid& grid, int row)
    {
        QStringList cells;
        for (int c = 0; c < grid.Cols(); ++c)
            cells.append(grid.TextMatrix(row, c));
        return cells;
    }

    QTemporaryDir tmp;
    ScopedRecordingServices services;
    RecordingSystemServices& rec = services.rec;
    FlexGrid grid;

private:
    ConnectionPtr savedCnn = gCnn;
    QString savedFmt = gDateFmt;
    QString savedSep = gDateSep;
};

// The order by RNo makes grid row n hold the record with RNo n when there is one header row.
const QString kAll =
    QStringLiteral("SELECT RNo, Code, Name, Qty, OPDate, FileDate, UpdDate FROM item ORDER BY RNo");
// Matches no record and names two columns, while fillOld makes three: a loader that took over the
// column count without data would be noticed.
const QString kNone = QStringLiteral("SELECT RNo, Code FROM item WHERE RNo < 0");

} // namespace

// ---- FGLoad and LoadFG -----------------------------------------------------------------------

TEST_F(GridLoad, FGLoadFillsRawRowsMarksThemAndCounts)
{
    fillOld(grid, 5);
    grid.setEditable(FlexGrid::EditKbd);
    grid.setTextMatrix(0, 0, QStringLiteral("序號"));
    // A value that no load here returns, so a count left alone can be told from one that was set.
    long count = -7;
    EXPECT_TRUE(FGLoad(&grid, kAll, &count));
    // FGLoad counts the header too: three records and one fixed row give 4, the same as Rows().
    EXPECT_EQ(count, 4);
    EXPECT_EQ(grid.Rows(), 4);
    EXPECT_EQ(grid.Cols(), 7);
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_TRUE(grid.Redraw());
    EXPECT_EQ(grid.Editable(), FlexGrid::EditKbd); // left as it was
    // The header text survives; unlike FGLoadRST, FGLoad does not write field names into it.
    EXPECT_EQ(grid.TextMatrix(0, 0), QStringLiteral("序號"));
    // Each loaded row carries 9 as its row data, which tells it from rows added by other means.
    for (int r = 1; r <= 3; ++r)
        EXPECT_EQ(grid.RowData(r).toInt(), 9) << r;
    EXPECT_EQ(rowTexts(grid, 1),
              (QStringList{"1", "A01", QStringLiteral("台北總店"), "1.5", "2024/01/05 13:45:10",
                           "2024/01/05 13:45:10", "2024/02/01 08:00:00"}));
    EXPECT_EQ(rowTexts(grid, 2), (QStringList{"2", "A02", "", "2", "", "", ""}));
    // Midnight loses its time part even here, where dates are not formatted: 2023/12/31 00:00:00
    // reads 2023/12/31.
    EXPECT_EQ(rowTexts(grid, 3),
              (QStringList{"3", "A03", QStringLiteral("高雄分店"), "-3.25", "2023/12/31", "2023/12/31", ""}));
    EXPECT_TRUE(rec.boxes.isEmpty());
}

TEST_F(GridLoad, LoadFGShowsDatesInTheDisplayFormatApartFromFileDateAndUpdDate)
{
    fillOld(grid, 2);
    grid.setEditable(FlexGrid::EditKbdMouse);
    EXPECT_TRUE(LoadFG(&grid, kAll));
    // LoadFG switches editing off, whereas FGLoad leaves the setting as it finds it.
    EXPECT_EQ(grid.Editable(), FlexGrid::EditNone);
    EXPECT_EQ(grid.Rows(), 4);
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(grid.RowData(3).toInt(), 9);
    // OPDate is cut to the date by gDateFmt, while FileDate and UpdDate keep their time.
    EXPECT_EQ(rowTexts(grid, 1), (QStringList{"1", "A01", QStringLiteral("台北總店"), "1.5", "2024/01/05",
                                              "2024/01/05 13:45:10", "2024/02/01 08:00:00"}));
    EXPECT_EQ(rowTexts(grid, 2), (QStringList{"2", "A02", "", "2", "", "", ""}));

    // Any case of the two names; the display format follows the setting.
    gDateFmt = QStringLiteral("CC/MM/DD");
    // FileDate2 merely begins with one of the two names and is formatted like an ordinary date, so
    // the whole name has to match.
    EXPECT_TRUE(LoadFG(&grid, QStringLiteral("SELECT OPDate, FileDate AS filedate, UpdDate AS updDATE, "
                                             "OPDate AS FileDate2 FROM item WHERE RNo = 1")));
    // CC stands for the year counted from 1911: 2024 - 1911 = 113.
    EXPECT_EQ(rowTexts(grid, 1),
              (QStringList{"113/01/05", "2024/01/05 13:45:10", "2024/02/01 08:00:00", "113/01/05"}));
}

TEST_F(GridLoad, LoadFGAppendsBelowTheRowsItHas)
{
    fillOld(grid, 4); // 5 rows
    grid.setRow(4);
    EXPECT_TRUE(
        LoadFG(&grid, QStringLiteral("SELECT Code, Name FROM item WHERE RNo <> 2 ORDER BY RNo"), true));
    // Five rows and two appended records (RNo 1 and 3) make 7; the new ones are rows 5 and 6.
    EXPECT_EQ(grid.Rows(), 7);
    // The current row moves to the first data row, although row 4 was current and the new rows are
    // further down.
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(grid.TextMatrix(4, 0), QStringLiteral("old4"));
    // Rows that were there before are not marked; the appended ones are.
    EXPECT_FALSE(grid.RowData(4).isValid());
    // Two cells, not three: appending also takes the column count from the query.
    EXPECT_EQ(rowTexts(grid, 6), (QStringList{"A03", QStringLiteral("高雄分店")}));
    EXPECT_EQ(grid.RowData(6).toInt(), 9);
}

TEST_F(GridLoad, NoRecordsLeaveTheFixedRowsAndTheColumnsAndTheCount)
{
    for (const bool viaLoadFG : {false, true}) {
        fillOld(grid, 5);
        grid.setRow(3);
        long count = -7;
        const bool loaded = viaLoadFG ? LoadFG(&grid, kNone) : FGLoad(&grid, kNone, &count);
        EXPECT_FALSE(loaded);
        // The old data rows go even though the loader returns false, so false does not mean that
        // the grid is unchanged.
        EXPECT_EQ(grid.Rows(), 1);
        EXPECT_EQ(grid.Cols(), 3);
        // With just the header left there is no data row to be current.
        EXPECT_EQ(grid.Row(), -1);
        EXPECT_EQ(count, -7);
        EXPECT_TRUE(grid.Redraw());
    }
    // A grid without fixed rows keeps none: every row it then receives is a data row.
    grid.setFixedRows(0);
    grid.setRows(0);
    EXPECT_TRUE(LoadFG(&grid, QStringLiteral("SELECT Code FROM item WHERE RNo = 1")));
    EXPECT_EQ(grid.Rows(), 1);
    EXPECT_EQ(grid.TextMatrix(0, 0), QStringLiteral("A01"));
    EXPECT_TRUE(rec.boxes.isEmpty());
}

// ---- FGLoadRST -------------------------------------------------------------------------------

TEST_F(GridLoad, FGLoadRSTWritesFieldNamesTypesAndRowsAndLeavesTheRecordsetAtItsEnd)
{
    fillOld(grid, 5);
    // Gives the column a format beforehand, so that its removal by the load can be seen below.
    grid.setColFormat(1, QStringLiteral("#,##0"));
    RecordsetPtr rs = gCnn->OpenRecordset(
        QStringLiteral("SELECT RNo, Code, Qty, OPDate FROM item WHERE RNo IN (1, 2) ORDER BY RNo"));
    long count = -7;
    EXPECT_TRUE(FGLoadRST(&grid, rs.get(), &count));
    // Counts records alone, unlike FGLoad: two records give 2 although the grid has three rows.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(grid.Rows(), 3);
    EXPECT_EQ(grid.Cols(), 4);
    EXPECT_EQ(rowTexts(grid, 0), (QStringList{"RNo", "Code", "Qty", "OPDate"}));
    EXPECT_EQ(rowTexts(grid, 1), (QStringList{"1", "A01", "1.5", "2024/01/05 13:45:10"}));
    EXPECT_EQ(grid.RowData(2).toInt(), 9);
    EXPECT_EQ(grid.ColDataType(0), rs->fieldInfo(0).type);
    EXPECT_EQ(grid.ColDataType(3), adDBTimeStamp);
    EXPECT_EQ(grid.ColFormat(1), QString());
    EXPECT_TRUE(grid.Redraw());
    // The load reads to the end and does not rewind. The loop below uses this same recordset as
    // its first case without rows.
    EXPECT_TRUE(rs->EOF_());
    EXPECT_EQ(rs->RecordCount(), 2); // still the caller's, open

    // Already at its end, closed or missing: the grid stays as it was.
    RecordsetPtr closed = gCnn->OpenRecordset(kAll);
    closed->Close();
    // The cast gives the null pointer the same type as the others, so the list has one element
    // type.
    for (Recordset* r : {rs.get(), closed.get(), static_cast<Recordset*>(nullptr)}) {
        // Drawing is switched off first, so finding it on afterwards shows that the loader turns
        // it on even when it returns false.
        grid.setRedraw(false);
        count = -7;
        EXPECT_FALSE(FGLoadRST(&grid, r, &count));
        EXPECT_EQ(grid.Rows(), 3);
        EXPECT_EQ(count, -7);
        EXPECT_TRUE(grid.Redraw());
    }
    EXPECT_TRUE(rec.boxes.isEmpty());
}

// ---- FGLoadRow -------------------------------------------------------------------------------

TEST_F(GridLoad, FGLoadRowReplacesTheCurrentRowWithTheRowsOfTheQuery)
{
    struct Case
    {
        QString where;
        // Expected row count of the grid, and the row where the last new record ends up.
        int rows, lastNew;
    };
    // One row is taken out of ten: one record gives 10 - 1 + 1 = 10 rows and ends at row 5, two
    // give 11 and end at row 6.
    const Case cases[] = {{QStringLiteral("RNo = 1"), 10, 5}, {QStringLiteral("RNo IN (1, 3)"), 11, 6}};
    for (const Case& c : cases) {
        fillOld(grid, 9); // 10 rows
        grid.setRow(5);
        long count = -7;
        EXPECT_TRUE(FGLoadRow(&grid,
                              QStringLiteral("SELECT Code, Name, Qty FROM item WHERE ") + c.where +
                                  QStringLiteral(" ORDER BY RNo"),
                              &count));
        EXPECT_EQ(grid.Rows(), c.rows);
        EXPECT_EQ(grid.Cols(), 3);
        EXPECT_EQ(grid.Row(), c.lastNew);
        // The first new record takes the place of row 5, so the number of records is lastNew - 4:
        // 1 or 2.
        EXPECT_EQ(count, c.lastNew - 4);
        EXPECT_EQ(rowTexts(grid, 5), (QStringList{"A01", QStringLiteral("台北總店"), "1.5"}));
        EXPECT_EQ(grid.RowData(c.lastNew).toInt(), 9);
        EXPECT_EQ(grid.TextMatrix(4, 0), QStringLiteral("old4"));
        // The rows below are pushed down, not overwritten: old6 follows directly after the last
        // new row.
        EXPECT_EQ(grid.TextMatrix(c.lastNew + 1, 0), QStringLiteral("old6"));
        EXPECT_TRUE(grid.Redraw());
    }
}

TEST_F(GridLoad, FGLoadRowWithoutRecordsOrWithoutACurrentDataRowChangesNothing)
{
    fillOld(grid, 9);
    grid.setRow(5);
    long count = -7;
    // An empty result keeps the current row and the rest of the grid, whereas FGLoad and LoadFG
    // clear the data rows.
    EXPECT_FALSE(FGLoadRow(&grid, kNone, &count));
    EXPECT_EQ(grid.Rows(), 10);
    EXPECT_EQ(grid.Row(), 5);
    EXPECT_EQ(grid.TextMatrix(5, 0), QStringLiteral("old5"));
    EXPECT_EQ(count, -7);

    // No current row, or the header current: the query does not even run.
    for (int row : {-1, 0}) {
        grid.setRow(row);
        // The table does not exist, so running this would bring up an error box; the empty box
        // list at the end shows that it did not run.
        EXPECT_FALSE(FGLoadRow(&grid, QStringLiteral("SELECT nothing FROM nowhere"), &count));
        EXPECT_EQ(grid.Rows(), 10);
        EXPECT_EQ(grid.FixedRows(), 1);
        EXPECT_TRUE(grid.Redraw());
    }
    EXPECT_TRUE(rec.boxes.isEmpty());
}

// ---- failures --------------------------------------------------------------------------------

TEST_F(GridLoad, AFailingQueryIsReportedWithItsStatementAndKeepsTheRows)
{
    const QString bad = QStringLiteral("SELECT nothing FROM nowhere");
    struct Case
    {
        const char* name;
        // Brings the three loaders to one signature. LoadFG has no count, so its entry ignores the
        // pointer.
        std::function<bool(FlexGrid*, long*)> load;
        QString reported;
        // FGLoad and LoadFG move to row 1 even when the query fails; FGLoadRow leaves row 3
        // current.
        int currentAfter;
    };
    const Case cases[] = {
        {"FGLoad", [&](FlexGrid* g, long* n) { return FGLoad(g, bad, n); },
         QStringLiteral("(FGLoad\r\npvSQL:") + bad + QStringLiteral(")"), 1},
        {"LoadFG", [&](FlexGrid* g, long*) { return LoadFG(g, bad); },
         QStringLiteral("(LoadFG\r\npvSQL:") + bad + QStringLiteral(")"), 1},
        {"FGLoadRow", [&](FlexGrid* g, long* n) { return FGLoadRow(g, bad, n); },
         QStringLiteral("(basADOFG_FGLoadRow)"), 3},
    };
    for (const Case& c : cases) {
        fillOld(grid, 4);
        grid.setRow(3);
        rec.boxes.clear();
        long count = -7;
        EXPECT_FALSE(c.load(&grid, &count)) << c.name;
        // ASSERT, because the next line reads the first box and would be out of range without one.
        ASSERT_EQ(rec.boxes.size(), 1) << c.name;
        EXPECT_TRUE(rec.boxes[0].text.contains(c.reported)) << rec.boxes[0].text.toStdString();
        EXPECT_EQ(grid.Rows(), 5) << c.name;
        EXPECT_EQ(grid.TextMatrix(3, 0), QStringLiteral("old3")) << c.name;
        EXPECT_EQ(grid.Row(), c.currentAfter) << c.name;
        EXPECT_EQ(count, -7) << c.name;
        EXPECT_TRUE(grid.Redraw()) << c.name;
    }

    // Without a main connection or a grid: reported, never thrown.
    rec.boxes.clear();
    EXPECT_FALSE(FGLoad(nullptr, kAll));
    EXPECT_FALSE(FGLoadRST(nullptr, nullptr));
    gCnn.reset();
    EXPECT_FALSE(LoadFG(&grid, kAll));
    // One box for each of the three calls above.
    EXPECT_EQ(rec.boxes.size(), 3);
}

// ---- a large load ----------------------------------------------------------------------------

TEST_F(GridLoad, AHundredThousandRowsReachTheViewWithOneReset)
{
    gCnn->Execute(
        QStringLiteral("CREATE TABLE big (RNo INTEGER PRIMARY KEY, Code VARCHAR(10), Name VARCHAR(20), "
                       "Amt REAL)"));
    // The recursive query makes all 100000 records in one statement.
    gCnn->Execute(
        QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 100000) "
                       "INSERT INTO big SELECT x, 'S' || x, '分店' || x, x * 0.5 FROM n"));
    fillOld(grid, 3);
    grid.setRow(2);
    FlexGridModel* model = grid.gridModel();
    // The spies are attached after fillOld, so they count the signals of the load alone.
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    long count = 0;
    ASSERT_TRUE(FGLoad(&grid, QStringLiteral("SELECT RNo, Code, Name, Amt FROM big ORDER BY RNo"), &count));
    // 100000 records and the header row; the model's own row count below leaves the header out.
    EXPECT_EQ(count, 100001);
    EXPECT_EQ(grid.Rows(), 100001);
    EXPECT_EQ(model->rowCount(), 100000);
    // A single reset and no row or cell signals: an attached view rebuilds once instead of
    // reacting 100000 times.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(rowTexts(grid, 100000),
              (QStringList{"100000", "S100000", QStringLiteral("分店100000"), "50000"}));
    EXPECT_EQ(grid.RowData(100000).toInt(), 9);
    EXPECT_EQ(grid.Row(), 1);
}

// ---- PostgreSQL ------------------------------------------------------------------------------

TEST(GridLoadPg, LoadersReadPostgreSqlValues)
{
    ZEL_PG_DB(db);
    ScopedRecordingServices services;
    // Gives the globals back (and closes the connection) before the database is dropped.
    struct Restore
    {
        ConnectionPtr cnn = gCnn;
        QString fmt = gDateFmt, sep = gDateSep;
        // Locals are destroyed in reverse order, so this runs before db goes away, also when an
        // ASSERT leaves the test early.
        ~Restore()
        {
            gCnn = cnn;
            gDateFmt = fmt;
            gDateSep = sep;
        }
    } restore;
    gDateFmt = QStringLiteral("YYYY/MM/DD");
    gDateSep = QStringLiteral("/");
    ASSERT_TRUE(ConnectADO(db.adoConnStr(), gCnn));
    gCnn->Execute(
        QStringLiteral("CREATE TABLE store (RNo integer, StoreID varchar(10), StoreName varchar(40), "
                       "Amt numeric(10,3), OpenDate timestamp, FileDate timestamp)"));
    // Record x = 1 becomes S0001 with amount 1.25 and an OpenDate one day after the base time,
    // 2024-03-02 09:30.
    gCnn->Execute(QStringLiteral(
        "INSERT INTO store SELECT x, 'S' || lpad(x::text, 4, '0'), '分店' || x, x * 1.25, "
        "timestamp '2024-03-01 09:30:00' + x * interval '1 day', timestamp '2024-03-01 09:30:00' FROM "
        "generate_series(1, 2000) x"));
    // RNo 2001 sorts last, so this record of NULLs is grid row 2001.
    gCnn->Execute(QStringLiteral("INSERT INTO store VALUES (2001, 'S2001', NULL, NULL, NULL, NULL)"));
    const QString sql = QStringLiteral("SELECT * FROM store ORDER BY RNo");

    FlexGrid grid;
    QSignalSpy resets(grid.gridModel(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(grid.gridModel(), &QAbstractItemModel::rowsInserted);
    long count = 0;
    EXPECT_TRUE(FGLoad(&grid, sql, &count));
    // 2001 records and the header row.
    EXPECT_EQ(count, 2002);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(inserted.count(), 0);
    QStringList first;
    for (int c = 0; c < 6; ++c)
        first.append(grid.TextMatrix(1, c));
    // The numeric column has three decimals, yet 1.250 is shown as 1.25.
    EXPECT_EQ(first, (QStringList{"1", "S0001", QStringLiteral("分店1"), "1.25", "2024/03/02 09:30:00",
                                  "2024/03/01 09:30:00"}));
    for (int c = 2; c < 6; ++c)
        EXPECT_EQ(grid.TextMatrix(2001, c), QString()) << c;

    EXPECT_TRUE(LoadFG(&grid, sql));
    EXPECT_EQ(grid.TextMatrix(1, 4), QStringLiteral("2024/03/02"));
    EXPECT_EQ(grid.TextMatrix(1, 5), QStringLiteral("2024/03/01 09:30:00"));

    grid.setRow(2001);
    EXPECT_TRUE(FGLoadRow(&grid, QStringLiteral("SELECT * FROM store WHERE RNo = 7"), &count));
    // Overwrites the 2002 of the first load: FGLoadRow counts the records it put in, without the
    // header.
    EXPECT_EQ(count, 1);
    EXPECT_EQ(grid.TextMatrix(2001, 1), QStringLiteral("S0007"));
    EXPECT_TRUE(services.rec.boxes.isEmpty());
}
