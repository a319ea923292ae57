#include "admin/AdminForms.h"

#include "dialogs/FormChrome.h"
#include "foundation/Globals.h"
#include "foundation/RecordSql.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "platform/Error.h"
#include "platform/FlexGrid.h"
#include "platform/StatusPanel.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <cmath>

namespace zel::admin {

void loadChrome(FormChrome& form)
{
    form.LoadChrome(FormChrome::StatusShows::DataSource);
    runStep(OnError::Ignore, QString(),
            [&] { form.elaMsg->setCaption(QStringLiteral("V.") + FormChrome::versionText()); });
    runStep(OnError::Ignore, QString(), [&] { form.lblMode->setText(QStringLiteral("SYS")); });
}

void sendTab(FlexGrid* grid)
{
    if (grid)
        QCoreApplication::postEvent(grid, new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
}

int dataRow(const FlexGrid* grid)
{
    if (!grid)
        return -1;
    const int row = grid->Row();
    return row >= grid->FixedRows() && row >= 1 && row < grid->Rows() ? row : -1;
}

qlonglong cellNumber(const QString& text)
{
    const double v = Val(text);
    return std::isfinite(v) && std::fabs(v) < 9.0e15 ? qlonglong(std::trunc(v)) : 0;
}

long firstFree(long from, const std::function<QString(long)>& sqlFor)
{
    long n = from;
    while (GetRecCount(sqlFor(n)) > 0)
        ++n;
    return n;
}

Transaction::Transaction() : m_cnn(gCnn)
{
    if (!m_cnn)
        throw Error(QStringLiteral("No database connection"), 91);
    m_cnn->BeginTrans();
    m_open = true;
}

Transaction::~Transaction()
{
    rollback();
}

void Transaction::commit()
{
    if (!m_open)
        return;
    m_cnn->CommitTrans();
    m_open = false;
}

void Transaction::rollback() noexcept
{
    if (!m_open)
        return;
    m_open = false;
    try {
        if (m_cnn->transactionDepth() > 0)
            m_cnn->RollbackTrans();
    } catch (...) {
    }
}

} // namespace zel::admin
