/*
 * Builds a select over the programs table from up to three typed patterns and hands it back with
 * its row count. SetQuery starts the base dialog; Conditions supplies the filter, CountRows counts
 * with it, and StoreResult keeps the finished select and count in fields, from which SetQuery
 * copies them after a confirmed run. The count and the select are both built from fvFromTable and
 * the WHERE text given to them.
 */
#include "registry/frmProgQuery.h"

#include "dialogs/FormGeometry.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"

#include <QFormLayout>
#include <QLineEdit>

namespace zel {

frmProgQuery::frmProgQuery()
{
    setObjectName(QStringLiteral("frmProgQuery"));
    auto* fields = new QFormLayout;
    // Creates one captioned box and adds its row at once, so the order of the calls below is the
    // order on screen.
    const auto box = [&](const char* name, const QString& caption) {
        auto* b = new QLineEdit(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setFixedWidth(form::px(2400));
        fields->addRow(caption, b);
        return b;
    };
    txtAPID = box("txtAPID", QStringLiteral("系統代碼："));
    txtProgID = box("txtProgID", QStringLiteral("程式代號："));
    txtProgType = box("txtProgType", QStringLiteral("程式類別："));
    bodyLayout()->addLayout(fields);

    // Loading empties the boxes and sets the query's parts.
    runStep(OnError::Ignore, QString(), [&] { ClearForm(this); });
    fvFromTable = QStringLiteral("QZ_Prog");
    fvCheckMax = 2000;
    fvFldList = QStringLiteral("*");
}

frmProgQuery::~frmProgQuery() = default;

bool frmProgQuery::SetQuery(QString& pvSQL, QVariant& pvRecCount)
{
    try {
        if (!ShowForQuery(fvFromTable, fvCheckMax))
            return false;
        // Joined with nothing between, so a caller's fvOrderBy has to bring its own leading space.
        pvSQL = fvQrySQL + fvOrderBy;
        pvRecCount = fvRecCount;
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("SetQuery"));
        return false;
    }
}

// The patterns as typed: a wildcard only where the user typed one.
QString frmProgQuery::Conditions()
{
    // Each filled box adds one more " And ..." part, so the patterns narrow each other; with all
    // three blank the text stays empty and no row is filtered out.
    QString where;
    if (!txtAPID->text().trimmed().isEmpty())
        where += QStringLiteral(" And APID Like ") + QuotVar(txtAPID->text()).toString();
    if (!txtProgID->text().trimmed().isEmpty())
        where += QStringLiteral(" And ProgID Like ") + QuotStr(txtProgID->text());
    if (!txtProgType->text().trimmed().isEmpty())
        where += QStringLiteral(" And ProgType Like ") + QuotStr(txtProgType->text());
    return where;
}

QVariant frmProgQuery::CountRows(const QString& where)
{
    if (!gCnn)
        throw Error(QStringLiteral("No database connection"), 91);
    // count(*) without grouping yields a single row, so DISTINCT leaves the number as it is.
    gSQL = QStringLiteral("Select DISTINCT count(*) ") + QStringLiteral("From ") + fvFromTable + where;
    return gCnn->OpenRecordset(gSQL)->value(0);
}

void frmProgQuery::StoreResult(const QString& where, const QVariant& count)
{
    QueryDialog::StoreResult(where, count);
    // With the constructor's values and no pattern this gives "Select * From QZ_Prog Where  1 = 1
    // ".
    fvQrySQL = QStringLiteral("Select ") + fvFldList + QStringLiteral(" From ") + fvFromTable + where;
    fvRecCount = count;
}

} // namespace zel
