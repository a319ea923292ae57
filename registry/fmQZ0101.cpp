/*
 * Describes the window as data and leaves its running to RecordFormBase. The design names the
 * fields, the query, the headings and the record functions; the constructor passes it to the base
 * class, fetches the boxes by the names given there, and loads the form last.
 */
#include "registry/fmQZ0101.h"

#include "dialogs/FormInstance.h"
#include "registry/fdxxPARAM.h"

#include <QLineEdit>

namespace zel {

namespace {

RecordFormBase::Design parameterWindow()
{
    RecordFormBase::Design d({QStringLiteral("QZ0101"), QStringLiteral("選單作業參數維護")});
    d.windowCaption = QStringLiteral("fmQZ0101");
    using F = RecordFormBase::Field;
    // RNo is locked against typing but still names its record field, because UPD_xxPARAM reads
    // that field to choose the row.
    d.fields = {
        F(QStringLiteral("記錄序號:"), QStringLiteral("txtRNo"), 1200, 0, QStringLiteral("RNo")).locked(),
        F(QStringLiteral("參數代號:"), QStringLiteral("txtParamID"), 3285, 1, QStringLiteral("ParamID")),
        F(QStringLiteral("參數名稱:"), QStringLiteral("txtParamName"), 3285, 2, QStringLiteral("ParamName")),
        F(QStringLiteral("參數設定:"), QStringLiteral("txtParamValue"), 8025, 3, QStringLiteral("ParamValue")),
        F(QStringLiteral("備註說明:"), QStringLiteral("txtRemark"), 5790, 4, QStringLiteral("Remark")),
        // The two times are shown only: they have no entry keys.
        F(QStringLiteral("建檔日期:"), QStringLiteral("txtFileDate"), 2835, 5).locked().withoutEntryKeys(),
        F(QStringLiteral("修改日期:"), QStringLiteral("txtUpdDate"), 2835, 6).locked().withoutEntryKeys().beside(),
    };
    d.baseQuery = QStringLiteral("SELECT * FROM xxPARAM ");
    d.gridHeader = QStringLiteral("序號|參數代號|參數名稱|參數設定|備註說明|建檔日期|修改時間");
    d.firstEditField = QStringLiteral("txtParamID");
    // The functions are stored here, not called. The field names above must match the ones they
    // read from the record, such as ParamID.
    d.newRecord = xxPARAMRecord;
    d.addRecord = ADD_xxPARAM;
    d.updateRecord = UPD_xxPARAM;
    d.deleteTable = QStringLiteral("xxPARAM");
    return d;
}

} // namespace

fmQZ0101::fmQZ0101(QWidget* parent) : RecordFormBase(parameterWindow(), parent)
{
    // The cast gives null when no line edit has that name, so each name must match the design
    // exactly.
    txtParamID = qobject_cast<QLineEdit*>(field(QStringLiteral("txtParamID")));
    txtParamName = qobject_cast<QLineEdit*>(field(QStringLiteral("txtParamName")));
    txtParamValue = qobject_cast<QLineEdit*>(field(QStringLiteral("txtParamValue")));
    txtRemark = qobject_cast<QLineEdit*>(field(QStringLiteral("txtRemark")));
    txtFileDate = qobject_cast<QLineEdit*>(field(QStringLiteral("txtFileDate")));
    txtUpdDate = qobject_cast<QLineEdit*>(field(QStringLiteral("txtUpdDate")));
    Form_Load();
}

fmQZ0101::~fmQZ0101() = default;

void fmQZ0101::ShowForm(QWidget* owner)
{
    FormInstance<fmQZ0101>::showModal(owner);
}

} // namespace zel
