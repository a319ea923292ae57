/*
 * Describes each master table as a table name, a column list, a row condition and a sort order,
 * and turns such a description into a SELECT. A caller takes a section from one of the builders
 * and passes it to writeMasterSection, which builds the query with sectionSql, opens it on the
 * connection and hands the rows to the TABLECSV file. The same column list feeds the query and the
 * file, so both keep one order.
 */
#include "stores/MasterData.h"

#include "foundation/basTableText.h"

namespace zel {

namespace {

// Nothing is trimmed: a blank after a comma would become part of the column name.
QStringList names(const char* list)
{
    return QString::fromLatin1(list).split(QLatin1Char(','));
}

} // namespace

MasterSection menuTypeSection()
{
    return {QStringLiteral("MENUTYPE"),
            names("TypeNo,TypeName,Price1Cap,Price2Cap,Price3Cap,Discount,Remark"),
            {},
            names("TypeNo")};
}

MasterSection menuItemSection(const QString& lastButOne, const QString& last)
{
    return {
        QStringLiteral("MENUITEM"),
        names(
            "TypeNo,ItemNo,ItemName,ItemCode,ItemType,Price1,Price2,Price3,KPtype,OpenCode,ImgFile,Remark") +
            QStringList{lastButOne, last},
        {},
        names("TypeNo,ItemNo")};
}

MasterSection menuNoteSection()
{
    return {QStringLiteral("MENUNOTE"), names("TypeNo,ListNo,ItemNote,Remark"), {}, names("TypeNo,ListNo")};
}

MasterSection matListSection()
{
    return {QStringLiteral("MATLIST"),
            names("MatNo,MatType,MatName,MatUnit,MatPrice,Remark"),
            {},
            names("MatNo,MatName")};
}

MasterSection matUsageSection()
{
    return {QStringLiteral("MATUSAGE"),
            names("MatName,ItemName,UQty1,UQty2,UQty3,Remark"),
            {},
            names("MatName,ItemName")};
}

MasterSection shiftSection()
{
    return {QStringLiteral("SHIFT"), names("ShiftID,ShiftName,TimeB,TimeE,Remark"), {}, names("ShiftID")};
}

MasterSection codeTypeSection()
{
    return {QStringLiteral("xxCODETYPE"), names("CodeType,CodeDscp,SysFlag,CodeLen"), {}, names("CodeType")};
}

MasterSection codeSection()
{
    return {QStringLiteral("xxCODE"), names("CodeType,Code,Dscp,Remark"), {}, names("CodeType,Code")};
}

MasterSection rptTimeSetSection()
{
    return {QStringLiteral("RPTTIMESET"),
            names("ListNo,RptTimeName,TimeB,TimeE,Remark"),
            {},
            names("ListNo,RptTimeName")};
}

// The shift section gives "SELECT ShiftID, ShiftName, TimeB, TimeE, Remark FROM SHIFT ORDER BY
// ShiftID"; an empty condition or sort list drops its whole clause.
QString sectionSql(const MasterSection& section)
{
    QString sql = QStringLiteral("SELECT ") + section.columns.join(QStringLiteral(", ")) +
                  QStringLiteral(" FROM ") + section.table;
    if (!section.where.isEmpty())
        sql += QStringLiteral(" WHERE ") + section.where;
    if (!section.orderBy.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + section.orderBy.join(QStringLiteral(", "));
    return sql;
}

bool writeMasterSection(TableCsvFile& file, Connection& cnn, const MasterSection& section)
{
    // This overwrites the program-wide gSQL, so a caller must not expect its own statement to be
    // there afterwards.
    gSQL = sectionSql(section);
    RecordsetPtr rs = cnn.OpenRecordset(gSQL);
    return file.writeSection(section.table, section.columns, *rs);
}

} // namespace zel
