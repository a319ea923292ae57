/*
 * Asks for one system code and turns it into the WHERE text and row count that SetQuery hands
 * back. The constructor builds the row of code box, pick button and name box, and ties the button
 * and the leaving of the code box to their handlers. SetQuery runs the base dialog, which takes
 * its filter from Conditions. Both ways of finding a system read QZ_APSYS, and errors raised in a
 * handler or in SetQuery are reported there and go no further.
 */
#include "registry/fmQueryProg.h"

#include "dialogs/FormGeometry.h"
#include "dialogs/frmProgCode.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "foundation/basVS.h"
#include "platform/ValidationGate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace zel {

fmQueryProg::fmQueryProg()
{
    setObjectName(QStringLiteral("fmQueryProg"));
    lblHeading = new QLabel(QStringLiteral("選擇系統代號："), this);
    bodyLayout()->addWidget(lblHeading);
    auto* line = new QHBoxLayout;
    line->addWidget(new QLabel(QStringLiteral("系統代碼："), this));
    txtAPID = new QLineEdit(this);
    txtAPID->setObjectName(QStringLiteral("txtAPID"));
    txtAPID->setFixedWidth(form::px(1500));
    form::setBackColor(txtAPID, form::vbColor(0xC0FFFF));
    cmdSelAPID = new QPushButton(QStringLiteral("..."), this);
    cmdSelAPID->setObjectName(QStringLiteral("cmdSelAPID"));
    // Enter in a dialog can press an auto-default button; switched off so that it does not open
    // the pick list while a code is typed.
    cmdSelAPID->setAutoDefault(false);
    cmdSelAPID->setFixedWidth(form::px(375));
    txtAPName = new QLineEdit(this);
    txtAPName->setObjectName(QStringLiteral("txtAPName"));
    txtAPName->setReadOnly(true);
    // With no focus policy the tab order passes over the name, which is filled only from the
    // systems table.
    txtAPName->setFocusPolicy(Qt::NoFocus);
    txtAPName->setFixedWidth(form::px(2700));
    form::setBackColor(txtAPName, form::vbColor(0xC0C0C0));
    line->addWidget(txtAPID);
    line->addWidget(cmdSelAPID);
    line->addWidget(txtAPName);
    line->addStretch(1);
    bodyLayout()->addLayout(line);

    connect(cmdSelAPID, &QPushButton::clicked, this, &fmQueryProg::cmdSelAPID_Click);
    setValidateHandler(txtAPID, [this](bool* Cancel) { txtAPID_Validate(Cancel); });
    // Loading empties the boxes.
    runStep(OnError::Ignore, QString(), [&] { ClearForm(this); });
}

fmQueryProg::~fmQueryProg() = default;

bool fmQueryProg::SetQuery(const QString& pvQueryTable, QString& pvWhere, long& pvRecCount)
{
    bool result = false;
    try {
        // 2000 is the same row limit that frmProgQuery keeps in fvCheckMax.
        if (ShowForQuery(pvQueryTable, 2000)) {
            // Both results are copied out before the unload below, since they belong to the
            // dialog; after it only the local result is used.
            pvWhere = WhereText();
            pvRecCount = long(RecCount().toLongLong());
            result = true;
        }
        FormInstance<fmQueryProg>::unload();
    } catch (...) {
        ErrorReport(QStringLiteral("SetQuery"));
        FormInstance<fmQueryProg>::unload();
        return false;
    }
    return result;
}

QString fmQueryProg::Conditions()
{
    // Trimming serves the test only: a box of blanks adds no condition, while a real entry is
    // passed on exactly as typed.
    if (txtAPID->text().trimmed().isEmpty())
        return QString();
    // Starts with " And " because it is appended to a WHERE text that already holds the condition
    // 1 = 1.
    return QStringLiteral(" And APID = ") + QuotVar(txtAPID->text()).toString();
}

void fmQueryProg::cmdSelAPID_Click()
{
    try {
        gSQL = QStringLiteral("Select APID,APName ") + QStringLiteral(" From QZ_APSYS  ") +
               QStringLiteral(" Order by APID");
        frmProgCode::instance().ShowPick(gSQL, txtAPID, txtAPName);
    } catch (...) {
        ErrorReport(QStringLiteral("fmQueryProg_cmdSelAPID_Click"));
    }
}

// The system's name when the systems table knows the code; otherwise the message, and the focus
// back in the box once the move is done (the move itself is not refused).
void fmQueryProg::txtAPID_Validate(bool*)
{
    try {
        if (!gCnn)
            throw Error(QStringLiteral("No database connection"), 91);
        RecordsetPtr rs = gCnn->OpenRecordset(QStringLiteral(" Select APName from QZ_APSYS") +
                                              QStringLiteral(" where APID = ") + QuotVar(txtAPID->text()).toString());
        if (rs->EOF_()) {
            gMsg = QStringLiteral("無此系統代號!!");
            DispElaMsg(elaMsg, gMsg);
            // A zero delay runs this after the current focus change has finished. With the box as
            // context object, Qt drops the call if the box is destroyed first.
            QTimer::singleShot(0, txtAPID, [box = txtAPID] { box->setFocus(); });
            return;
        }
        txtAPName->setText(valueText(rs->value(QStringLiteral("APName"))));
    } catch (...) {
        ErrorReport(QStringLiteral("fmQueryProg_txtAPID_Validate"));
    }
}

} // namespace zel
