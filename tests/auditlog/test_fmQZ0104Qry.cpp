// The audit log's query dialog on a seeded log, on PostgreSQL and SQLite: its conditions (the
// user text as a literal prefix, the exact program, the whole days of the period), its date
// boxes' checks, its pick list of program IDs and its entries kept for the next use.
#include "../registry/RecordWindowSite.h"

#include "auditlog/fmQZ0104Qry.h"
#include "dialogs/frmCombo.h"
#include "foundation/basMsg.h"

#include <QLineEdit>

using namespace zel;
using namespace zel::test;

namespace {

class AuditQuery : public RecordWindowSite
{
protected:
    void SetUp() override
    {
        RecordWindowSite::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const char* rows[][3] = {
            {"ab", "P1", "2024/01/30 10:00:00"},  {"abc", "P1", "2024/01/31 00:00:00"},
            {"ab1", "P2", "2024/01/31 23:59:59"}, {"xab", "P2", "2024/02/01 00:00:00"},
            {"ab_9", "P3", "2024/01/15 08:00:00"}, {"a\\bc", "P3", "2024/01/15 09:00:00"},
            {"a[b1", "P3", "2024/01/15 10:00:00"},
        };
        for (const auto& r : rows)
            addLog(QString::fromLatin1(r[0]), QString::fromLatin1(r[1]), QString::fromLatin1(r[2]));
        // Only PostgreSQL keeps fractions of a second.
        if (GetParam() == DbEngine::PostgreSQL)
            addLog(QStringLiteral("abz"), QStringLiteral("P4"), QStringLiteral("2024/01/31 23:59:59.5"));
    }
    void TearDown() override
    {
        FormInstance<fmQZ0104Qry>::unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        RecordWindowSite::TearDown();
    }
    void addLog(const QString& user, const QString& prog, const QString& when)
    {
        cnn->Execute(QStringLiteral("INSERT INTO xxAPLOG (UserID, ProgID, FileDate) VALUES (?, ?, ?)"),
                     {user, prog, when});
    }
    // The users of the log rows that a WHERE text selects, in order.
    QString usersOf(const QString& where)
    {
        QStringList users;
        RecordsetPtr rs = cnn->OpenRecordset(QStringLiteral("SELECT UserID FROM xxAPLOG ") + where);
        for (; !rs->EOF_(); rs->MoveNext())
            users << rs->value(0).toString();
        users.sort();
        return users.join(' ');
    }
    // One query: the boxes filled by `fill`, then OK; the dialog is cancelled when OK leaves it
    // open. True with *where and *count when confirmed.
    bool query(const std::function<void(fmQZ0104Qry&)>& fill, QString* where, long* count)
    {
        whenModalShownOf("zel::fmQZ0104Qry", [&](QWidget* d) {
            auto* q = static_cast<fmQZ0104Qry*>(d);
            fill(*q);
            if (q->isVisible())
                q->cmdOK->click();
            if (q->isVisible())
                q->cmdCancel->click();
        });
        return fmQZ0104Qry::instance().SetQuery(QStringLiteral("xxAPLOG"), *where, *count);
    }
};

// The user text matches as the beginning of a user ID, each character as itself (no "_", "%",
// "[" or "\" acting as a wildcard or escape); the program ID exactly; the period from the start of
// its first day to the end of its last, the last second's fractions included.
TEST_P(AuditQuery, ConditionsSelectTheirRows)
{
    const bool pg = GetParam() == DbEngine::PostgreSQL;
    const QString z = pg ? QStringLiteral(" abz") : QString();
    struct Case
    {
        const char* what;
        QString user, prog, from, to;
        QString users; // of the rows found; empty: "找不到資料"
    };
    const Case cases[] = {
        {"nothing: the whole log", {}, {}, {}, {}, QStringLiteral("a[b1 a\\bc ab ab1 ab_9 abc") + z + " xab"},
        {"user ab", QStringLiteral("ab"), {}, {}, {}, QStringLiteral("ab ab1 ab_9 abc") + z},
        {"user ab_", QStringLiteral("ab_"), {}, {}, {}, QStringLiteral("ab_9")},
        {"user a\\b", QStringLiteral("a\\b"), {}, {}, {}, QStringLiteral("a\\bc")},
        {"user a[b", QStringLiteral("a[b"), {}, {}, {}, QStringLiteral("a[b1")},
        {"user a%", QStringLiteral("a%"), {}, {}, {}, QString()},
        {"program P2", {}, QStringLiteral("P2"), {}, {}, QStringLiteral("ab1 xab")},
        {"only the end date", {}, {}, {}, QStringLiteral("2024/01/31"),
         QStringLiteral("a[b1 a\\bc ab ab1 ab_9 abc") + z},
        {"only the start date", {}, {}, QStringLiteral("2024/01/31"), {}, QStringLiteral("ab1 abc") + z + " xab"},
        {"one day", {}, {}, QStringLiteral("2024/01/31"), QStringLiteral("2024/01/31"),
         QStringLiteral("ab1 abc") + z},
        {"start after end", {}, {}, QStringLiteral("2024/02/01"), QStringLiteral("2024/01/31"), QString()},
        {"user and program", QStringLiteral("ab"), QStringLiteral("P1"), {}, {}, QStringLiteral("ab abc")},
    };
    for (const Case& c : cases) {
        services.rec.boxes.clear();
        QString where;
        long count = -1;
        const bool found = query(
            [&](fmQZ0104Qry& q) {
                q.txtUserID->setText(c.user);
                q.txtProgID->setText(c.prog);
                q.txtDateB->setText(c.from);
                q.txtDateE->setText(c.to);
            },
            &where, &count);
        EXPECT_EQ(found, !c.users.isEmpty()) << c.what;
        if (!found) {
            EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("找不到資料")}) << c.what;
            continue;
        }
        EXPECT_TRUE(where.startsWith(QStringLiteral(" Where  1 = 1 "))) << c.what;
        EXPECT_EQ(usersOf(where), c.users) << c.what << ": " << where.toStdString();
        EXPECT_EQ(count, c.users.count(' ') + 1) << c.what;
    }
}

// The statement as text, as SQL Server reads it too: the typed text between escapes, the escape
// character named, the days as texts in apostrophes.
TEST_P(AuditQuery, StatementTextEscapesTheUserText)
{
    QString where;
    long count = 0;
    ASSERT_TRUE(query(
        [](fmQZ0104Qry& q) {
            q.txtUserID->setText(QStringLiteral("ab_"));
            q.txtDateB->setText(QStringLiteral("2024/01/01"));
            q.txtDateE->setText(QStringLiteral("2024/01/31"));
        },
        &where, &count));
    EXPECT_EQ(where, QStringLiteral(" Where  1 = 1  And UserID like 'ab\\_%' ESCAPE '\\'  And FileDate >= "
                                    "'2024/01/01' And FileDate < '2024/02/01'"));
    EXPECT_EQ(gSQL, QStringLiteral("Select count(*) From xxAPLOG") + where);
    ASSERT_TRUE(query([](fmQZ0104Qry& q) { q.txtUserID->setText(QStringLiteral("a[b")); }, &where, &count));
    EXPECT_TRUE(where.contains(QStringLiteral("'a\\[b%' ESCAPE '\\'"))) << where.toStdString();
}

// The date boxes have the record boxes' check: leaving one for OK completes its separators, and
// a text that is no date shows the ErrorDate text, keeps the focus there and runs no query. The
// entries stay for the next use; the pick list gives the box the program picked, or empties it.
TEST_P(AuditQuery, DateChecksPickListAndKeptEntries)
{
    QString where;
    long count = 0;
    QStringList seen;
    whenModalShownOf("zel::fmQZ0104Qry", [&](QWidget* d) {
        auto* q = static_cast<fmQZ0104Qry*>(d);
        q->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(q));
        const QPoint ok = q->cmdOK->mapTo(q, q->cmdOK->rect().center());
        q->txtDateE->setFocus();
        q->txtDateE->setText(QStringLiteral("20240230"));
        QTest::mouseClick(q->windowHandle(), Qt::LeftButton, {}, ok);
        seen << q->elaMsg->Caption() << QApplication::focusWidget()->objectName()
             << (q->isVisible() ? "open" : "closed");
        q->txtDateE->setText(QStringLiteral("20240131"));
        QTest::mouseClick(q->windowHandle(), Qt::LeftButton, {}, ok);
    });
    ASSERT_TRUE(fmQZ0104Qry::instance().SetQuery(QStringLiteral("xxAPLOG"), where, count));
    EXPECT_EQ(seen, (QStringList{QZMSG(QStringLiteral("ErrorDate")), QStringLiteral("txtDateE"),
                                 QStringLiteral("open")}));
    EXPECT_TRUE(boxTexts().isEmpty()) << "no query ran for the refused date";
    EXPECT_TRUE(where.endsWith(QStringLiteral(" And FileDate < '2024/02/01'"))) << where.toStdString();

    // The next use shows the entries; the pick list lists the log's programs.
    QStringList shown;
    whenModalShownOf("zel::fmQZ0104Qry", [&](QWidget* d) {
        auto* q = static_cast<fmQZ0104Qry*>(d);
        shown << q->txtDateB->text() << q->txtDateE->text();
        q->txtProgID->setText(QStringLiteral("P1"));
        // Esc leaves the list without a pick: the box is emptied.
        whenModalShownOf("zel::frmCombo", [](QWidget* list) { QTest::keyClick(list, Qt::Key_Escape); });
        QTest::mouseDClick(q->txtProgID, Qt::LeftButton);
        shown << q->txtProgID->text();
        whenModalShownOf("zel::frmCombo", [&](QWidget* list) {
            auto* combo = static_cast<frmCombo*>(list);
            QStringList ids;
            for (int r = 1; r < combo->fgCode->Rows(); ++r)
                ids << combo->fgCode->TextMatrix(r, 0);
            ids.sort();
            shown << ids.join(',');
            for (int row = 1; row < combo->fgCode->Rows(); ++row)
                if (combo->fgCode->TextMatrix(row, 0) == QStringLiteral("P3")) {
                    const QModelIndex i = combo->fgCode->gridModel()->index(row - 1, 0);
                    QTest::mouseClick(combo->fgCode->viewport(), Qt::LeftButton, {},
                                      combo->fgCode->visualRect(i).center());
                }
        });
        QTest::mouseDClick(q->txtProgID, Qt::LeftButton);
        shown << q->txtProgID->text();
        q->cmdCancel->click();
    });
    EXPECT_FALSE(fmQZ0104Qry::instance().SetQuery(QStringLiteral("xxAPLOG"), where, count));
    const QString programs = GetParam() == DbEngine::PostgreSQL ? QStringLiteral("P1,P2,P3,P4")
                                                                : QStringLiteral("P1,P2,P3");
    EXPECT_EQ(shown, (QStringList{QString(), QStringLiteral("2024/01/31"), QString(), programs,
                                  QStringLiteral("P3")}));
}

ZEL_WRITER_ENGINES(AuditQuery);

} // namespace
