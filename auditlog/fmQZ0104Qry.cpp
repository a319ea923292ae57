#include "auditlog/fmQZ0104Qry.h"

#include "dialogs/FieldEntry.h"
#include "dialogs/FormGeometry.h"
#include "dialogs/frmCombo.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"

#include <QDate>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace zel {

fmQZ0104Qry::fmQZ0104Qry()
{
    setObjectName(QStringLiteral("fmQZ0104Qry"));
    auto* grid = new QGridLayout;
    const auto box = [&](const char* name, int width) {
        auto* b = new QLineEdit(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setFixedWidth(form::px(width));
        return b;
    };
    txtDateB = box("txtDateB", 1455);
    txtDateE = box("txtDateE", 1455);
    txtUserID = box("txtUserID", 1455);
    txtProgID = box("txtProgID", 1455);
    for (QLineEdit* date : {txtDateB, txtDateE}) {
        date->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        form::setBackColor(date, Qt::white);
    }
    grid->addWidget(new QLabel(QStringLiteral("查詢期間:"), this), 0, 0, Qt::AlignRight);
    grid->addWidget(txtDateB, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("-至-"), this), 0, 2, Qt::AlignCenter);
    grid->addWidget(txtDateE, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("作業人員:"), this), 1, 0, Qt::AlignRight);
    grid->addWidget(txtUserID, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("作業程式:"), this), 2, 0, Qt::AlignRight);
    grid->addWidget(txtProgID, 2, 1);
    grid->setColumnStretch(4, 1);
    bodyLayout()->addLayout(grid);

    SetFieldEntry(txtDateB, FieldCheck::Date, elaMsg);
    SetFieldEntry(txtDateE, FieldCheck::Date, elaMsg);
    txtProgID->installEventFilter(this);
    // Loading empties the four boxes.
    runStep(OnError::Ignore, QString(), [&] { ClearForm(this); });
}

fmQZ0104Qry::~fmQZ0104Qry() = default;

bool fmQZ0104Qry::SetQuery(const QString& pvQueryTable, QString& pvWhere, long& pvRecCount)
{
    try {
        if (!ShowForQuery(pvQueryTable, 2000))
            return false;
        pvWhere = WhereText();
        pvRecCount = long(RecCount().toLongLong());
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("SetQuery"));
        return false;
    }
}

// The user's text matches as the beginning of a user ID, every character as itself; the period
// runs from the start of the first day to the start of the day after the last, so that the last
// day's rows are in whole, fractions of its last second included.
QString fmQZ0104Qry::Conditions()
{
    QString where;
    if (!txtUserID->text().trimmed().isEmpty())
        where += QStringLiteral(" And UserID like ") + QuotVar(LikeText(txtUserID->text()) + gLikeChar).toString() +
                 kLikeEscape;
    if (!txtProgID->text().trimmed().isEmpty())
        where += QStringLiteral(" And ProgID = ") + QuotVar(txtProgID->text()).toString();
    if (!txtDateB->text().trimmed().isEmpty())
        where += QStringLiteral(" And FileDate >= ") + QuotVar(DBDateSave(txtDateB->text())).toString();
    if (!txtDateE->text().trimmed().isEmpty()) {
        const QDate last = QDate::fromString(DBDateSave(txtDateE->text()), QStringLiteral("yyyy/MM/dd"));
        const QString next = last.isValid() ? last.addDays(1).toString(QStringLiteral("yyyy/MM/dd")) : QString();
        where += QStringLiteral(" And FileDate < ") + QuotVar(next).toString();
    }
    return where;
}

bool fmQZ0104Qry::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtProgID && event->type() == QEvent::MouseButtonDblClick) {
        txtProgID_DblClick();
        return true;
    }
    return QueryDialog::eventFilter(watched, event);
}

// The program IDs that occur in the log; the box gets the one picked, or nothing.
void fmQZ0104Qry::txtProgID_DblClick()
{
    QString item;
    runStep(OnError::Ignore, QString(),
            [&] { gSQL = QStringLiteral("Select distinct Progid From xxaplog "); });
    runStep(OnError::Ignore, QString(), [&] { frmCombo::instance().PickItem(gSQL, item); });
    runStep(OnError::Ignore, QString(), [&] { txtProgID->setText(item); });
}

} // namespace zel
