/*
 * Adds and rewrites QZ_MENUITEM rows through the shared statement builder, reporting exceptions
 * and returning False for them.
 */
#include "admin/fdQZ_MENUITEM.h"

#include "admin/FrameworkWriter.h"
#include "foundation/basBase.h"

namespace zel {

namespace {

using framework::Kind;

const QString kTable = QStringLiteral("QZ_MENUITEM");
// MenuNo and ItemNo go out as bare numbers and must not be Null. An update rewrites Remark too, so
// a caller that has no Remark at hand has to read the stored row first, or the old text is
// replaced.
constexpr framework::Column kColumns[] = {{"APID", Kind::Text},
                                          {"MenuNo", Kind::Number},
                                          {"ItemNo", Kind::Number},
                                          {"ProgID", Kind::Text},
                                          {"Remark", Kind::Text}};

} // namespace

Record QZ_MENUITEMRecord()
{
    return Record(QStringList{QStringLiteral("RNo"), QStringLiteral("APID"), QStringLiteral("MenuNo"),
                              QStringLiteral("ItemNo"), QStringLiteral("ProgID"), QStringLiteral("Remark"),
                              QStringLiteral("FileDate"), QStringLiteral("UpdDate")});
}

bool ADD_QZ_MENUITEM(Record& record, const ConnectionPtr& cnn)
{
    try {
        framework::insertRecord(kTable, kColumns, record, cnn);
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("ADD_QZ_MENUITEM"));
        return false;
    }
}

bool UPD_QZ_MENUITEM(const Record& record, const ConnectionPtr& cnn)
{
    try {
        framework::updateRecord(kTable, kColumns, record, cnn);
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("UPD_QZ_MENUITEM"));
        return false;
    }
}

} // namespace zel
