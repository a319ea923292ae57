#pragma once
// The master-data tables that the headquarters sends to the stores, as TABLECSV sections: which
// columns each section holds, in which order, and which rows. The shared export and the send
// window's menu file take their sections from here.
#include "platform/AdoConnection.h"

#include <QString>
#include <QStringList>

namespace zel {

class TableCsvFile;

struct MasterSection
{
    QString table;       // the table, spelt as the marker line has it
    QStringList columns; // the select list and the column line, spelt as the stores expect them
    QString where;       // a condition on the rows, or empty
    QStringList orderBy;
};

// The sections of the master tables, each as both writers select it.
MasterSection menuTypeSection();
// MENUITEM with its last two columns in the order given (CtrlFlag, AvailTime or the reverse).
MasterSection menuItemSection(const QString& lastButOne, const QString& last);
MasterSection menuNoteSection();
MasterSection matListSection();
MasterSection matUsageSection();
MasterSection shiftSection();
MasterSection codeTypeSection();
MasterSection codeSection();
MasterSection rptTimeSetSection();

// The section's query.
QString sectionSql(const MasterSection& section);
// Runs the section's query on the connection and appends its section to the file when it gives
// a row: true; false when it gives none. Database errors and TableCsvValueError reach the caller.
bool writeMasterSection(TableCsvFile& file, Connection& cnn, const MasterSection& section);

} // namespace zel
