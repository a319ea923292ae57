// Customer points from the loader window: computed, written back into CUST and the customer file
// exported, against a real headquarters database.
#include "support/WriterSite.h"

#include "ddload/fmLoadDDFile.h"
#include "foundation/Globals.h"
#include "foundation/RecordSql.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "platform/AdoConnection.h"
#include "platform/FlexGrid.h"
#include "platform/StatusPanel.h"
#include "platform/SystemServices.h"
#include "platform/TextFile.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zel;
using namespace zel::test;

namespace {

class Points : public WriterSite
{
protected:
    void SetUp() override
    {
        WriterSite::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        gZELMode = true;
        hq = cnn;
        out = dir.filePath(QStringLiteral("cust"));
        ASSERT_TRUE(QDir().mkpath(out));
        form = std::make_unique<fmLoadDDFile>();
        form->txtChangeRate->setText(QStringLiteral("100"));
        form->optFrmPoint[0]->setChecked(true);
        form->txtCustFile->setText(out);
        setExportPoint(false);
    }
    void TearDown() override
    {
        form.reset();
        gZELMode = savedZELMode;
        WriterSite::TearDown();
    }
    // Ticks or clears chkExportPoint without the window saving it as the user's setting.
    void setExportPoint(bool on)
    {
        const QSignalBlocker block(form->chkExportPoint);
        form->chkExportPoint->setChecked(on);
    }
    void exec(const QString& sql) { hq->Execute(sql); }
    // C1: 10 points in the ledger and bills of 300 and 200 (five more points at 100 per point);
    // O'K: one bill of 150.
    void addCustomers()
    {
        exec(QStringLiteral("INSERT INTO CUST (CustNO, CustName) VALUES ('C1', '王小明'), ('O''K', 'Okay')"));
        exec(QStringLiteral("INSERT INTO VIPPointI (VIPNo, ItemType, TransDate, Point) VALUES "
                            "('C1', '加點', '2024-01-01', 10)"));
        exec(QStringLiteral(
            "INSERT INTO OCHECK (StoreID, CheckNo, OPDate, VIPNo, CheckAmt, DeductAmt) VALUES "
            "('001', 'B1', '2024-02-01', 'C1', 300, 0), ('001', 'B2', '2024-02-02', 'C1', 200, 0), "
            "('001', 'B3', '2024-02-02', 'O''K', 150, 0)"));
    }
    // TPoint/TotalAmt of a customer as texts ("" for null).
    QString stored(const QString& custNo)
    {
        RecordsetPtr rs = hq->OpenRecordset(
            QStringLiteral("SELECT TPoint, TotalAmt FROM CUST WHERE CustNO = ") + QuotStr(custNo));
        return (rs->value(0).isNull() ? QString() : QString::number(Val(valueText(rs->value(0))))) +
               QLatin1Char('/') +
               (rs->value(1).isNull() ? QString() : QString::number(Val(valueText(rs->value(1)))));
    }
    int gridRow(const QString& custNo) const
    {
        for (int r = 1; r < form->fgCust->Rows(); ++r)
            if (form->fgCust->TextMatrix(r, 1) == custNo)
                return r;
        return -1;
    }
    QString custFile() const { return out + QStringLiteral("/Cust.txt"); }

    QString out;
    ConnectionPtr hq;
    std::unique_ptr<fmLoadDDFile> form;
    const bool savedZELMode = gZELMode;
};

TEST_P(Points, ComputedTotalsAreWrittenBackAndTheCustomerFileExported)
{
    addCustomers();
    setExportPoint(true);
    form->cmdCalPoint_Click();
    ASSERT_GT(gridRow(QStringLiteral("C1")), 0);
    EXPECT_EQ(form->fgCust->TextMatrix(gridRow(QStringLiteral("C1")), 4), QStringLiteral("15"));
    // The customer number with an apostrophe is written like any other.
    EXPECT_EQ(stored(QStringLiteral("C1")), QStringLiteral("15/500"));
    EXPECT_EQ(stored(QStringLiteral("O'K")), QStringLiteral("1/150"));
    EXPECT_EQ(form->elaMsg->Caption(), QStringLiteral("客戶檔轉出OK:") + out + QStringLiteral("\\Cust.txt"));
    const QString body = readAnsiLines(custFile()).join(QLatin1Char('\n'));
    EXPECT_TRUE(body.contains(QStringLiteral("'王小明'")));
    EXPECT_TRUE(body.contains(QStringLiteral("'O''K'")));
    EXPECT_FALSE(form->cmdCalPoint->isHidden());
    EXPECT_TRUE(form->isEnabled());
    EXPECT_TRUE(services.rec.boxes.isEmpty());
}

TEST_P(Points, WithoutTheBoxOnlyComputesAndTheHiddenButtonWritesWhatTheGridShows)
{
    addCustomers();
    form->cmdCalPoint_Click();
    EXPECT_EQ(form->elaMsg->Caption(), QStringLiteral("重新計算完成"));
    EXPECT_EQ(stored(QStringLiteral("C1")), QStringLiteral("/"));
    EXPECT_FALSE(QFile::exists(custFile()));

    // Figures edited in the grid are written; a row without figures is left alone, not zeroed.
    form->fgCust->setTextMatrix(gridRow(QStringLiteral("C1")), 4, QStringLiteral("42"));
    form->fgCust->setTextMatrix(gridRow(QStringLiteral("O'K")), 4, QString());
    form->fgCust->setTextMatrix(gridRow(QStringLiteral("O'K")), 5, QString());
    form->cmdExecPoint_Click();
    EXPECT_EQ(stored(QStringLiteral("C1")), QStringLiteral("42/500"));
    EXPECT_EQ(stored(QStringLiteral("O'K")), QStringLiteral("/"));
    EXPECT_TRUE(QFile::exists(custFile()));
}

TEST_P(Points, ExportRefusalsKeepTheirOwnMessage)
{
    addCustomers();
    form->cmdCalPoint_Click();
    // No export folder: the export's own text stays, not the generic one.
    form->txtCustFile->setText(QString());
    form->cmdExecPoint_Click();
    EXPECT_EQ(form->elaMsg->Caption(), QStringLiteral("請先設定客戶檔轉出目錄"));
    form->cmdExportCust_Click();
    EXPECT_EQ(form->elaMsg->Caption(), QStringLiteral("請先設定客戶檔轉出目錄"));
    // Figures were written all the same (the write-back comes first).
    EXPECT_EQ(stored(QStringLiteral("C1")), QStringLiteral("15/500"));
}

TEST_P(Points, AnEmptyCustomerTableNeitherWritesNorExports)
{
    setExportPoint(true);
    form->cmdCalPoint_Click();
    EXPECT_EQ(form->elaMsg->Caption(), QStringLiteral("重新計算完成"));
    EXPECT_FALSE(QFile::exists(custFile()));
    // The hidden button does nothing without data rows.
    form->cmdExecPoint_Click();
    EXPECT_EQ(form->elaMsg->Caption(), QStringLiteral("重新計算完成"));
}

TEST_P(Points, AFailedComputationChangesNoCustomer)
{
    addCustomers();
    setExportPoint(true);
    // The ledger gone: the computation fails at its first customer.
    exec(QStringLiteral("DROP TABLE VIPPointI"));
    form->cmdCalPoint_Click();
    EXPECT_EQ(form->elaMsg->Caption(), QStringLiteral("重新計算完成"));
    EXPECT_EQ(stored(QStringLiteral("C1")), QStringLiteral("/"));
    EXPECT_EQ(stored(QStringLiteral("O'K")), QStringLiteral("/"));
    EXPECT_FALSE(QFile::exists(custFile()));
    EXPECT_TRUE(form->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Engines, Points, ::testing::Values(DbEngine::PostgreSQL), engineName);

} // namespace
