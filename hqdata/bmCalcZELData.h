#pragma once
// The store-day aggregation: CalcSales clears one store-day's headquarters summary rows and
// rebuilds them from the store database (daily sales row, item, kitchen-print type, other-amount,
// payment, POS and time-window summaries, point redemptions, bill deductions).
//
// The whole rebuild runs in one transaction on the headquarters connection (a savepoint when the
// caller already has one open): it is committed when CalcSales returns true or ends with
// "無交易資料" (the day is cleared and nothing rebuilt), and rolled back otherwise. Every statement
// whose failure the aggregation goes on after runs under a savepoint of its own, so a failing step
// still gives 0 and the later steps run.
//
// Source rows are read on the store connection: inside CalcDSales the day's bills, item lines and
// orders in one statement each (every group of every step, on PostgreSQL and SQLite), the
// store's code tables once per run; a step called alone, or whose part of that read the database
// refused, runs its own grouped queries. Summary rows are collected in the order they are
// produced and inserted per table in multi-row statements, a failing batch being retried row by
// row through the table's writer.
#include "foundation/Globals.h"
#include "foundation/Record.h"

#include <QString>
#include <QStringList>
#include <QVariant>

namespace zel {

// Switches set by the loader window when it opens; empty (off) until then.
// gFreeAmt2 = "Y": free-item values count as item sales (department amounts, kitchen-print
// types, time windows, POS rows). gPayType3NI = "Y": pay amount 3 is taken off the POS rows' net
// sales. gCalcDeductPoint, upper-cased, = "Y": point redemptions are booked.
inline QString gFreeAmt2;
inline QString gPayType3NI;
inline QString gCalcDeductPoint;

// The aggregation context: set by CalcSales value by value as its checks pass, never cleared.
struct CalcContext
{
    QString storeID;
    QVariant opDate;
    ConnectionPtr hqCnn;
    ConnectionPtr storeCnn;
};
CalcContext& calcContext();

// Statements sent by the aggregation, counted where they are sent (for the benchmark).
// writerCalls counts single-row record-writer calls (each an insert and an identity query, plus
// a savepoint and its release inside a transaction).
struct CalcCounters
{
    qint64 storeQueries = 0;
    qint64 hqStatements = 0;
    qint64 writerCalls = 0;
    // Requests of all the summary rows of a store-day that the headquarters refused (its rows
    // were then written table by table).
    qint64 rowRequestsRefused = 0;
    // When set, every query sent to the store database is appended here.
    QStringList* storeQueryLog = nullptr;
    // When set, CalcDSales reads the store-day step by step, every summary step with its own
    // queries, and writes each summary table's rows as one multi-row INSERT (the form the
    // combined read and the INSERTs over arrays must give the same rows as).
    bool stepByStep = false;
};
CalcCounters& calcCounters();

// ---- driver -----------------------------------------------------------------------------------
bool CalcSales(const QString& storeID, const QVariant& opDate, ConnectionPtr& hqCnn, ConnectionPtr& storeCnn,
               QString& msg);
// The store reads of CalcSales(storeID, opDate, hqCnn, storeCnn) sent to a PostgreSQL store of
// its own ahead, inside the caller's store transaction, for the store to work on while the
// caller finishes its headquarters work: that CalcSales takes them. Nothing else may use the
// store connection until then, or until DropCalcSalesReads() (which CalcSales calls too) has
// read and set aside what it did not take. Does nothing where the aggregation would not read
// ahead.
void StartCalcSalesReads(const QString& storeID, const QVariant& opDate, ConnectionPtr& hqCnn,
                         ConnectionPtr& storeCnn);
void DropCalcSalesReads();
bool ClearZELData(const QVariant& storeID = QVariant(), const QVariant& opDate = QVariant());
bool CalcDSales(QString& msg);
bool CalcOrderAmtByItemCode(Record& dsales);
void PackDeductPoint(const QString& storeID, const QVariant& opDate);

// ---- item summaries ---------------------------------------------------------------------------
bool PackOrder(double& orderAmt);
bool PackItemFree(double& itemFreeAmt);
bool PackKPType();

// ---- other-amount rows ------------------------------------------------------------------------
bool PackDOAmt(double& doAmt);
bool PackDeduct(double& prePayAmt);
bool PackNIAmt(double& niAmt);
bool PackCashOut(double& cashOut);

// ---- time windows and take-out ----------------------------------------------------------------
bool CalcTimeSales(const QVariant& opDate, const QString& timeB, const QString& timeE, double& checkAmt,
                   double& salesNet, double& orderAmt, double& service, double& checkCount, double& custTotal,
                   double& tblCount);
bool PackRPTTime();
bool PackTakeOut(const QString& rptTimeName = QString(), const QString& timeB = QString(),
                 const QString& timeE = QString());

// ---- payment and POS summaries ----------------------------------------------------------------
bool PackPayType();
bool PackPOS();

} // namespace zel
