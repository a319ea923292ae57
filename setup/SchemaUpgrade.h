#pragma once
// The statements of the headquarters schema upgrade (step 04 of the setup tool): the production
// plan and ticket tables with their indexes, the columns added to older tables, and the widening
// of MATUSAGE.StkNo, each in its PostgreSQL and its SQL Server form.
#include <QString>
#include <QStringList>
#include <QVector>

namespace zel::schema {

// The tables the upgrade creates, in the order of its steps, with the text of their log line.
struct UpgradeTable
{
    QString name;       // "PRODPLAN"
    QString createdMsg; // "PRODPLAN(生產計劃檔)"
};
const QVector<UpgradeTable>& upgradeTables();

// CREATE TABLE of one of those tables. Every column but RNo is declared NULL; FileDate takes
// the server's time when a row gives none, as in the tables of the creation scripts.
QString createTableSql(const QString& table, bool postgres);
// Its three CREATE INDEX statements, in their order (one text on both platforms).
QStringList createIndexSql(const QString& table);

// A column that the upgrade adds to an existing table.
struct AddedColumn
{
    QString table; // as the catalogue is asked for it
    QString column;
    QString kind;    // kind of action of its log line
    QString logName; // the column as its log line spells it
    QString pgSql;
    QString msSql;
};
// The columns added to one table ("VIPPointI", "OCheck", "MatIO", "MatRpt"; letter case
// ignored), in their order.
QVector<AddedColumn> addedColumns(const QString& table);

// The statement that widens MATUSAGE.StkNo to 16 characters keeping its type, given the type
// as INFORMATION_SCHEMA.COLUMNS.DATA_TYPE names it; empty for a type that holds no text of a
// set length.
QString widenStkNoSql(bool postgres, const QString& dataType);

} // namespace zel::schema
