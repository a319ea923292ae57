/*
 * Runs a condition dialog that stays open until its conditions match an acceptable number of rows
 * or the user cancels. ShowForQuery stores the table and row limit, then waits in exec();
 * cmdOK_Click joins the conditions, has CountRows count the matches and stores the result before
 * it hides the window. The tag carries the outcome back to ShowForQuery, so a path that hides the
 * dialog without changing the tag counts as a cancel.
 */
#include "dialogs/QueryDialog.h"

#include "dialogs/FormChrome.h"
#include "dialogs/FormGeometry.h"
#include "foundation/Globals.h"
#include "foundation/RecordSql.h"
#include "foundation/basBase.h"
#include "platform/StatusPanel.h"
#include "platform/ValidationGate.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace zel {

const QString QueryDialog::kWhereStart = QStringLiteral(" Where  1 = 1 ");
const QString QueryDialog::kCancelTag = QStringLiteral("Cancel");

QueryDialog::QueryDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("查詢條件輸入"));
    // No control box, no minimise or maximise button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);

    auto* rows = new QVBoxLayout(this);
    // The body layout is added before the button row, so rows that are put into it later still
    // appear above the buttons.
    m_body = new QVBoxLayout;
    rows->addLayout(m_body);

    auto* buttons = new QHBoxLayout;
    cmdOK = new QPushButton(QStringLiteral("&Y查詢"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel = new QPushButton(QStringLiteral("&X取消"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    for (QPushButton* b : {cmdOK, cmdCancel}) {
        // Neither button becomes the default by having the focus, so Enter does not start a query
        // that way.
        b->setAutoDefault(false);
        b->setMinimumSize(form::px(1200), form::px(495));
    }
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addSpacing(form::px(360));
    buttons->addWidget(cmdCancel);
    buttons->addStretch(1);
    rows->addLayout(buttons);

    elaMsg = new StatusPanel(this);
    elaMsg->setObjectName(QStringLiteral("elaMsg"));
    elaMsg->setMinimumHeight(form::px(375));
    rows->addWidget(elaMsg);

    // Cancel leaves without the check of the box being left.
    setCausesValidation(cmdCancel, false);
    connect(cmdOK, &QPushButton::clicked, this, &QueryDialog::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QueryDialog::cmdCancel_Click);
}

QueryDialog::~QueryDialog() = default;

bool QueryDialog::ShowForQuery(const QString& queryTable, long rowLimit)
{
    m_tag = kCancelTag;
    m_queryTable = queryTable;
    m_rowLimit = rowLimit;
    // Centred on the window that asks (the modal window the user works in).
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner)
        owner = QApplication::activeWindow();
    if (owner && owner != this) {
        // The size is settled first, because rect().center() is half of it and is subtracted to
        // bring the two centres together.
        adjustSize();
        move(owner->frameGeometry().center() - rect().center());
    }
    // Guards against the dialog being destroyed during exec(); m_tag is read only if it still
    // exists.
    const QPointer<QueryDialog> self(this);
    exec();
    return self && m_tag != kCancelTag;
}

QVariant QueryDialog::CountRows(const QString& where)
{
    if (!gCnn)
        throw Error(QStringLiteral("No database connection"), 91);
    // The WHERE text brings its own leading space, so it follows the table name directly: table T
    // gives "Select count(*) From T Where  1 = 1 " and then the conditions. A missing connection
    // was thrown above and is reported by cmdOK_Click, with the dialog still open.
    gSQL = QStringLiteral("Select count(*) ") + QStringLiteral("From ") + m_queryTable + where;
    RecordsetPtr rs = gCnn->OpenRecordset(gSQL);
    return static_cast<long long>(Val(rs->value(0).toString()));
}

void QueryDialog::StoreResult(const QString& where, const QVariant& count)
{
    m_where = where;
    m_count = count;
}

void QueryDialog::cmdOK_Click()
{
    try {
        // With no conditions the text is still valid SQL, and "1 = 1" matches every row.
        const QString where = kWhereStart + Conditions();
        const QVariant count = CountRows(where);
        const long long rows = count.toLongLong();
        // Returning without hide() keeps the dialog open, so the user can change the conditions.
        if (rows < 1) {
            MsgBox(QStringLiteral("找不到資料"), vbOKOnly);
            return;
        }
        // A count equal to the limit passes unasked: with 2000, 2000 rows go through and 2001
        // bring the question, whose default button is the second one, No.
        if (rows > m_rowLimit) {
            gMsg = QStringLiteral("資料筆數大於") + QString::number(m_rowLimit) + QStringLiteral("\r\n") +
                   QStringLiteral("是否要瀏覽?");
            if (MsgBox(gMsg, vbYesNo + vbDefaultButton2, MsgIcon::Question) != vbYes)
                return;
        }
        // Result and tag are both in place before hide() ends the wait in ShowForQuery. The count
        // is at least 1 here, so its text cannot equal the cancel tag.
        StoreResult(where, count);
        m_tag = QString::number(rows);
        hide();
    } catch (...) {
        ErrorReport(QStringLiteral("cmdOK_Click"));
    }
}

void QueryDialog::cmdCancel_Click()
{
    hide();
}

void QueryDialog::reject()
{
    cmdCancel_Click();
}

void QueryDialog::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps Qt from closing the dialog; the hide() that follows ends exec()
    // instead.
    event->ignore();
    cmdCancel_Click();
}

} // namespace zel
