/*
 * Shared building blocks of the administration windows. The make functions create the controls,
 * layoutPage places them, and sizeColumns tidies a grid once its rows are loaded. For an action on
 * a row, recordRow builds on dataRow and hands back the text that cellNumber turns into a number
 * for SQL. Transaction works on gCnn, so statements that record writers run on gCnn belong to it
 * as well.
 */
#include "admin/AdminForms.h"

#include "dialogs/FormChrome.h"
#include "foundation/Globals.h"
#include "foundation/RecordSql.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "foundation/basVS.h"
#include "platform/Error.h"
#include "platform/FlexGrid.h"
#include "platform/IndexTab.h"
#include "platform/StatusPanel.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace zel::admin {

void loadChrome(FormChrome& form)
{
    form.LoadChrome(FormChrome::StatusShows::DataSource);
    runStep(OnError::Ignore, QString(),
            [&] { form.elaMsg->setCaption(QStringLiteral("V.") + FormChrome::versionText()); });
    runStep(OnError::Ignore, QString(), [&] { form.lblMode->setText(QStringLiteral("SYS")); });
}

// The caller's pages array needs room for one pointer per caption; a page's position in it is also
// its tab index.
IndexTab* makeTabs(QWidget* parent, const QStringList& captions, StatusPanel** pages)
{
    auto* tabs = new IndexTab(parent);
    tabs->setObjectName(QStringLiteral("tabPage"));
    for (int i = 0; i < captions.size(); ++i) {
        pages[i] = new StatusPanel(tabs);
        pages[i]->setObjectName(QStringLiteral("elaPage(%1)").arg(i));
        tabs->addTab(pages[i], captions[i]);
    }
    return tabs;
}

FlexGrid* makeGrid(const char* name, QWidget* page, int fixedCols)
{
    auto* g = new FlexGrid(page);
    g->setObjectName(QString::fromLatin1(name));
    g->setFixedRows(1);
    g->setFixedCols(fixedCols);
    g->setRows(1);
    return g;
}

QPushButton* makeButton(const char* name, const QString& caption, QWidget* page)
{
    auto* b = new QPushButton(caption, page);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

void layoutPage(StatusPanel* page, FlexGrid* grid, std::initializer_list<QPushButton*> buttons)
{
    auto* box = new QVBoxLayout(page);
    box->setContentsMargins(4, 4, 4, 4);
    box->addWidget(grid, 1);
    // Without buttons the grid fills the page alone and no empty row is added.
    if (buttons.size() == 0)
        return;
    auto* row = new QHBoxLayout;
    for (QPushButton* b : buttons)
        row->addWidget(b);
    row->addStretch(1);
    box->addLayout(row);
}

void sizeColumns(FlexGrid* grid)
{
    if (grid->Cols() > 0)
        grid->AutoSize(0, grid->Cols() - 1);
    // With 3 fixed columns of 7 and the cursor on column 0, it moves to column 3; when all columns
    // are fixed it stays.
    if (grid->Col() < grid->FixedCols() && grid->FixedCols() < grid->Cols())
        grid->setCol(grid->FixedCols());
}

void sendTab(FlexGrid* grid)
{
    // Posted, so it is handled after the current key handler returns; Qt's event queue owns and
    // deletes the event.
    if (grid)
        QCoreApplication::postEvent(grid, new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
}

bool enterAsTab(int* keyAscii, FlexGrid* grid)
{
    if (*keyAscii != 13)
        return false;
    *keyAscii = 0;
    sendTab(grid);
    return true;
}

int dataRow(const FlexGrid* grid)
{
    if (!grid)
        return -1;
    const int row = grid->Row();
    // A grid holding just its header has Rows 1, so even row 1 gives -1.
    return row >= grid->FixedRows() && row >= 1 && row < grid->Rows() ? row : -1;
}

int recordRow(FlexGrid* grid, StatusPanel* panel, const QString& hint, QString* rno, bool hintWithoutRow)
{
    const int row = dataRow(grid);
    *rno = row < 0 ? QString() : grid->TextMatrix(row, 0);
    if (!rno->isEmpty())
        return row;
    if (row >= 0 || hintWithoutRow)
        DispElaMsg(panel, hint);
    return -1;
}

qlonglong cellNumber(const QString& text)
{
    const double v = Val(text);
    // Below 9.0e15 a double holds whole numbers exactly. 12.7 gives 12, -3.9 gives -3, and a value
    // out of range gives 0.
    return std::isfinite(v) && std::fabs(v) < 9.0e15 ? qlonglong(std::trunc(v)) : 0;
}

long firstFree(long from, const std::function<QString(long)>& sqlFor)
{
    long n = from;
    // Starting at 7 with 7 and 8 taken, this returns 9. The query must depend on n, or the loop
    // cannot end.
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
    // Cleared after the commit, so a commit that throws is still rolled back by the destructor.
    m_open = false;
}

void Transaction::rollback() noexcept
{
    if (!m_open)
        return;
    // Cleared first, so the rollback is tried once at most; nothing may escape, as the destructor
    // can run during another exception.
    m_open = false;
    try {
        if (m_cnn->transactionDepth() > 0)
            m_cnn->RollbackTrans();
    } catch (...) {
    }
}

} // namespace zel::admin
