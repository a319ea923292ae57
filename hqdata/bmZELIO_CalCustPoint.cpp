/*
 * Loads the customers into a grid with LoadFG2, then walks its rows, queries the ledger and the
 * bills for each customer and writes the figures into columns 3 to 6. The grid is thus both work
 * list and output: the customer number is read back from column 1. All queries run on the global
 * gCnn. An exception ends the whole run, and rows already filled keep their figures.
 */
#include "hqdata/bmZELIO_CalCustPoint.h"

#include "foundation/RecordSql.h"
#include "foundation/SqlLiteral.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "hqdata/bmZELIO.h"
#include "platform/FlexGrid.h"
#include "platform/StatusPanel.h"
#include "platform/SystemServices.h"

#include <QDateTime>
#include <cmath>

namespace zel {

namespace {

double num(const QVariant& v)
{
    return Val(valueText(v));
}

qint64 secondsSince(const QDateTime& start)
{
    return start.secsTo(QDateTime::currentDateTime());
}

// Points earned by an amount: the greatest whole number not above amount / rate, none at rate 0.
double earned(double amount, double rate)
{
    // At rate 100 an amount of 250 earns 2. Floor also rounds negative amounts down, so -50 earns
    // -1.
    return rate == 0 ? 0.0 : std::floor(amount / rate);
}

// The first field of the first row as a number (0 when there is no row or it is null).
double firstNumber(const QString& sql)
{
    gSQL = sql;
    RecordsetPtr rs = gCnn->OpenRecordset(sql);
    return rs->EOF_() ? 0.0 : num(rs->value(0));
}

} // namespace

bool CalCustPoint(FlexGrid* grid, const QVariant& rate, const QVariant& mode, StatusPanel* status)
{
    try {
        const QDateTime start = QDateTime::currentDateTime();
        SetDBType();
        double perPoint = Val(valueText(rate));
        if (perPoint < 0)
            perPoint = 0;
        bool modeOk = false;
        // toLongLong gives 0 for text that is no whole number, which would look like mode 0;
        // modeOk keeps the two apart.
        const qint64 calcMode = valueText(mode).trimmed().toLongLong(&modeOk);

        WriteLog(QStringLiteral("取得所有客戶資料"));
        // LoadFG2 makes one column per field, so the three blank fields reserve columns 4 to 6.
        // FirstDate only holds the place of column 3, which the loop overwrites.
        LoadFG2(grid,
                QStringLiteral("Select Rno , CustNo , CustName , FirstDate , '' , '' ,''  From cust ") +
                    QStringLiteral(" Order by CustNo "),
                gCnn);
        WriteLog(QStringLiteral("費時") + QString::number(secondsSince(start)) + QStringLiteral("秒"));
        // LoadFG2's own result is not used; a failed load that leaves just the heading row ends
        // here as well.
        if (!grid || grid->Rows() <= 1)
            return false;

        WriteLog(QStringLiteral("開始計算客戶點數"));
        qint64 longest = 0;
        QString longestCust;
        for (qint64 row = 1; row < grid->Rows(); ++row) {
            const QDateTime rowStart = QDateTime::currentDateTime();
            const QString custNo = grid->TextMatrix(int(row), 1);
            const QString cust = QuotStr(custNo);

            // Sums the customer's whole ledger, before and after any settlement. Points from later
            // bills are added below: a ledger sum of 120 and 3 earned points give 123.
            double balance = firstNumber(QStringLiteral("Select sum(Point) as TPoint From VipPointI") +
                                         QStringLiteral(" Where VIPNo = ") + cust);

            // Newest settlement first, as only the first row is read.
            gSQL = QStringLiteral("Select transdate from vippointi ") + QStringLiteral(" Where vipno = ") +
                   cust + QStringLiteral("   and itemtype = '結算'") +
                   QStringLiteral(" order by transdate desc ");
            QString settled;
            {
                RecordsetPtr rs = gCnn->OpenRecordset(gSQL);
                if (!rs->EOF_())
                    settled = valueText(rs->value(0));
            }
            grid->setTextMatrix(int(row), 3, settled);

            QString billWhere = QStringLiteral(" Where VIPNo = ") + cust;
            // The comparison is strict, so bills dated on the settlement day are left out. Without
            // a settlement there is no date limit.
            if (!settled.isEmpty())
                billWhere += QStringLiteral(" And opDate > ") + QuotDate(settled);

            double spent = 0;
            double points = 0;
            if (modeOk && calcMode == 0) {
                spent = firstNumber(QStringLiteral("Select sum(checkAmt + DeductAmt ) as TAmt From Ocheck ") +
                                    billWhere);
                points = earned(spent, perPoint);
            } else if (modeOk && calcMode == 1) {
                gSQL = QStringLiteral("Select ( CheckAmt + DeductAmt ) as checkamt From Ocheck ") + billWhere;
                RecordsetPtr rs = gCnn->OpenRecordset(gSQL);
                // Rounding down bill by bill can give less than mode 0: two bills of 150 at rate
                // 100 earn 1 + 1 = 2 here, but 300 / 100 = 3 there.
                for (; !rs->EOF_(); rs->MoveNext()) {
                    const double amount = num(rs->value(0));
                    spent += amount;
                    points += earned(amount, perPoint);
                }
            }
            balance += points;
            grid->setTextMatrix(int(row), 4, vbNumberText(balance));
            grid->setTextMatrix(int(row), 5, vbNumberText(spent));

            // Has no date condition, unlike billWhere, so settled bills count too.
            const auto allTime = [](const QString& vip) {
                return firstNumber(QStringLiteral("Select sum(checkamt + DeductAmt) as sumAmt from ocheck ") +
                                   QStringLiteral(" where vipno = ") + vip);
            };
            double total = allTime(cust);
            gSQL = QStringLiteral("select distinct oldvipno from vippointi ") +
                   QStringLiteral(" Where vipno = ") + cust;
            RecordsetPtr olds = gCnn->OpenRecordset(gSQL);
            for (; !olds->EOF_(); olds->MoveNext()) {
                const QString old = valueText(olds->value(0));
                // The current number is already in the total and would be counted twice. DISTINCT
                // does the same duty for an old number that appears in several ledger rows.
                if (!old.isEmpty() && old != custNo)
                    total += allTime(QuotStr(old));
            }
            grid->setTextMatrix(int(row), 6, vbNumberText(total));

            const qint64 took = secondsSince(rowStart);
            // Times are whole seconds and the test is strict, so if no customer takes a full
            // second the log shows 0 and no customer number.
            if (took > longest) {
                longest = took;
                longestCust = custNo;
            }
            if (status)
                status->setCaption(QStringLiteral("客戶編號：") + custNo + QStringLiteral("累計消費:") +
                                   vbNumberText(total) + QStringLiteral(", 點數:") + vbNumberText(balance));
            // Pending events are handled only after the row is complete, which lets the window
            // repaint during a long run.
            sys().processEvents();
        }
        WriteLog(QStringLiteral("最長時間:") + QString::number(longest) + QStringLiteral(",客戶編號:") +
                 longestCust);
        WriteLog(QStringLiteral("計算完成,費時:") + QString::number(secondsSince(start)) +
                 QStringLiteral("秒"));
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("bmZELIO_CalCustPoint"));
        return false;
    }
}

} // namespace zel
