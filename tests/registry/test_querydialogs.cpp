// The three query-condition dialogs as one table of cases: the WHERE text and count handed
// back, the empty result, the question above 2000 rows, No, Cancel, Esc and closing after a
// confirmed query, and which dialogs keep their entries; then the system code look-up of the
// program table's dialog. On PostgreSQL and SQLite.
#include "RecordWindowSite.h"

#include "auditlog/fmQZ0104Qry.h"
#include "dialogs/frmProgCode.h"
#include "registry/fmQueryProg.h"
#include "registry/frmProgQuery.h"

#include <QLineEdit>

using namespace zel;
using namespace zel::test;

namespace {

class QueryDialogs : public RecordWindowSite
{
protected:
    void SetUp() override
    {
        RecordWindowSite::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // 2000 rows of BIG and one of O'K in each queried table.
        exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                            "INSERT INTO QZ_PROG (APID, ProgID) SELECT 'BIG', 'P' || i FROM n"));
        exec(QStringLiteral("INSERT INTO QZ_PROG (APID, ProgID) VALUES ('O''K', 'Q')"));
        exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                            "INSERT INTO xxAPLOG (UserID, ProgID) SELECT 'U' || i, 'BIG' FROM n"));
        exec(QStringLiteral("INSERT INTO xxAPLOG (UserID, ProgID) VALUES ('U0', 'O''K')"));
    }
    void TearDown() override
    {
        FormInstance<fmQZ0104Qry>::unload();
        FormInstance<frmProgQuery>::unload();
        FormInstance<fmQueryProg>::unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        RecordWindowSite::TearDown();
    }
};

// One member of the family: its class, the box that holds the tested condition, how SetQuery is
// called and what its text hands back.
struct Member
{
    const char* className;
    std::function<QLineEdit*(QWidget*)> box;
    std::function<bool(QString*, QVariant*)> setQuery;
    QString start;     // what the handed-back text begins with
    QString condition; // the condition's text before the quoted value
    bool keepsEntries;
};

TEST_P(QueryDialogs, FamilyCountsAsksAndCancelsAlike)
{
    const Member members[] = {
        {"zel::fmQueryProg", [](QWidget* d) { return static_cast<fmQueryProg*>(d)->txtAPID; },
         [](QString* text, QVariant* count) {
             long n = -1;
             const bool ok = fmQueryProg::instance().SetQuery(QStringLiteral("QZ_PROG"), *text, n);
             if (ok)
                 *count = qlonglong(n);
             return ok;
         },
         QStringLiteral(" Where  1 = 1 "), QStringLiteral(" And APID = "), false},
        {"zel::fmQZ0104Qry", [](QWidget* d) { return static_cast<fmQZ0104Qry*>(d)->txtProgID; },
         [](QString* text, QVariant* count) {
             long n = -1;
             const bool ok = fmQZ0104Qry::instance().SetQuery(QStringLiteral("xxAPLOG"), *text, n);
             if (ok)
                 *count = qlonglong(n);
             return ok;
         },
         QStringLiteral(" Where  1 = 1 "), QStringLiteral(" And ProgID = "), true},
        {"zel::frmProgQuery", [](QWidget* d) { return static_cast<frmProgQuery*>(d)->txtAPID; },
         [](QString* text, QVariant* count) { return frmProgQuery::instance().SetQuery(*text, *count); },
         QStringLiteral("Select * From QZ_Prog Where  1 = 1 "), QStringLiteral(" And APID Like "), true},
    };
    const QString question = QStringLiteral("資料筆數大於2000\r\n是否要瀏覽?");
    enum class Leave { ByOK, Cancel, Esc, Close };
    struct Case
    {
        const char* what;
        QString condition;
        bool clickOK;
        QList<int> answers;   // of the boxes that OK shows
        Leave leave;          // after OK (or without it)
        bool result;
        qlonglong count;
        QString quoted;       // the value as the condition quotes it
        QStringList boxes;
    };
    const Case cases[] = {
        {"no condition: 2001 rows, Yes", QString(), true, {vbYes}, Leave::ByOK, true, 2001, QString(), {question}},
        {"exactly 2000 rows: no question", QStringLiteral("BIG"), true, {}, Leave::ByOK, true, 2000,
         QStringLiteral("'BIG'"), {}},
        {"Cancel after a confirmed query", QStringLiteral("BIG"), false, {}, Leave::Cancel, false, 0, {}, {}},
        {"an apostrophe doubled", QStringLiteral("O'K"), true, {}, Leave::ByOK, true, 1, QStringLiteral("'O''K'"), {}},
        {"Esc after a confirmed query", QStringLiteral("O'K"), false, {}, Leave::Esc, false, 0, {}, {}},
        {"closed after a confirmed query", QStringLiteral("O'K"), false, {}, Leave::Close, false, 0, {}, {}},
        {"no matching row stays open", QStringLiteral("NONE"), true, {}, Leave::Cancel, false, 0, {},
         {QStringLiteral("找不到資料")}},
        {"No keeps the dialog open", QString(), true, {vbNo}, Leave::Esc, false, 0, {}, {question}},
    };
    for (const Member& m : members) {
        QString previous;
        for (const Case& c : cases) {
            const std::string what = std::string(m.className) + ": " + c.what;
            services.rec.boxes.clear();
            QString seen;
            bool openAfterOK = false;
            whenModalShownOf(m.className, [&](QWidget* d) {
                auto* q = static_cast<QueryDialog*>(d);
                QLineEdit* box = m.box(d);
                seen = box->text();
                box->setText(c.condition);
                services.rec.boxAnswers = c.answers;
                if (c.clickOK) {
                    q->cmdOK->click();
                    openAfterOK = q->isVisible();
                }
                if (c.leave == Leave::Cancel)
                    q->cmdCancel->click();
                else if (c.leave == Leave::Esc)
                    QTest::keyClick(q, Qt::Key_Escape);
                else if (c.leave == Leave::Close)
                    q->close();
            });
            QString text = QStringLiteral("untouched");
            QVariant count = -1;
            const bool result = m.setQuery(&text, &count);
            EXPECT_EQ(result, c.result) << what;
            EXPECT_EQ(seen, m.keepsEntries ? previous : QString()) << what << ": the entries shown";
            EXPECT_EQ(boxTexts(), c.boxes) << what;
            if (c.clickOK) {
                EXPECT_EQ(openAfterOK, !c.result) << what;
            }
            if (c.result) {
                EXPECT_EQ(text, m.start + (c.quoted.isEmpty() ? QString() : m.condition + c.quoted)) << what;
                EXPECT_EQ(count.toLongLong(), c.count) << what;
            } else {
                EXPECT_EQ(text, QStringLiteral("untouched")) << what;
                EXPECT_EQ(count.toLongLong(), -1) << what;
            }
            previous = c.condition;
        }
    }
}

// Leaving the system code box looks the code up: the system's name, or the message, and the
// focus back in the box; the move itself goes ahead, so OK still runs. The pick list puts the
// picked system's code and name into the boxes.
TEST_P(QueryDialogs, SystemCodeIsLookedUp)
{
    exec(QStringLiteral("INSERT INTO QZ_APSYS (APID, APName, Remark) VALUES ('BIG', '大系統', '')"));
    QString where;
    long count = 0;
    QStringList seen;
    whenModalShownOf("zel::fmQueryProg", [&](QWidget* d) {
        auto* q = static_cast<fmQueryProg*>(d);
        q->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(q));
        q->txtAPID->setFocus();
        q->txtAPID->setText(QStringLiteral("NOSUCH"));
        // Tab to the next control: the look-up runs, the message shows, the focus comes back.
        QTest::keyClick(q->txtAPID, Qt::Key_Tab);
        QCoreApplication::processEvents();
        seen << q->elaMsg->Caption() << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                                      : QString());
        q->txtAPID->setText(QStringLiteral("BIG"));
        const QPoint ok = q->cmdOK->mapTo(q, q->cmdOK->rect().center());
        QTest::mouseClick(q->windowHandle(), Qt::LeftButton, {}, ok);
    });
    ASSERT_TRUE(fmQueryProg::instance().SetQuery(QStringLiteral("QZ_PROG"), where, count));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("無此系統代號!!"), QStringLiteral("txtAPID")}));
    EXPECT_EQ(gMsg, QStringLiteral("無此系統代號!!"));
    EXPECT_EQ(count, 2000);
    EXPECT_GE(services.rec.beeps, 2);

    // The pick list: the code and the name of the row picked.
    QString name;
    whenModalShownOf("zel::fmQueryProg", [&](QWidget* d) {
        auto* q = static_cast<fmQueryProg*>(d);
        whenModalShownOf("zel::frmProgCode", [&](QWidget* pick) {
            auto* p = static_cast<frmProgCode*>(pick);
            ASSERT_EQ(p->fgCode->TextMatrix(1, 0), QStringLiteral("BIG"));
            p->fgCode->setFocus();
            p->fgCode->setRow(1);
            QTest::keyClick(p->fgCode, Qt::Key_Return);
        });
        q->cmdSelAPID->click();
        name = q->txtAPID->text() + QLatin1Char('/') + q->txtAPName->text();
        q->cmdCancel->click();
    });
    EXPECT_FALSE(fmQueryProg::instance().SetQuery(QStringLiteral("QZ_PROG"), where, count));
    EXPECT_EQ(name, QStringLiteral("BIG/大系統"));
}

// The pattern dialog keeps the wildcards the user types (none added: a text alone matches
// exactly), and hands back the whole select with a caller's ORDER BY appended.
TEST_P(QueryDialogs, PatternDialogBuildsTheWholeSelect)
{
    exec(QStringLiteral("UPDATE QZ_PROG SET ProgType = 'EXE' WHERE ProgID IN ('P1', 'P2', 'P10')"));
    frmProgQuery& q = frmProgQuery::instance();
    EXPECT_EQ(q.fvFromTable, QStringLiteral("QZ_Prog"));
    EXPECT_EQ(q.fvFldList, QStringLiteral("*"));
    EXPECT_EQ(q.fvCheckMax, 2000);
    q.fvOrderBy = QStringLiteral(" Order By RNo ");
    struct Case
    {
        QString apid, progID, progType;
        qlonglong count;
    };
    const Case cases[] = {
        {QStringLiteral("B%"), QStringLiteral("P1_"), {}, 10}, // P10 .. P19
        {QStringLiteral("BIG"), QStringLiteral("P1"), QStringLiteral("EXE"), 1},
        {{}, QStringLiteral("P%"), QStringLiteral("E%"), 3},
    };
    for (const Case& c : cases) {
        whenModalShownOf("zel::frmProgQuery", [&](QWidget*) {
            q.txtAPID->setText(c.apid);
            q.txtProgID->setText(c.progID);
            q.txtProgType->setText(c.progType);
            q.cmdOK->click();
        });
        QString sql;
        QVariant count;
        ASSERT_TRUE(q.SetQuery(sql, count)) << c.progID.toStdString();
        EXPECT_EQ(count.toLongLong(), c.count) << c.progID.toStdString();
        EXPECT_EQ(q.fvRecCount, count);
        EXPECT_EQ(sql, q.fvQrySQL + QStringLiteral(" Order By RNo "));
        EXPECT_EQ(cnn->OpenRecordset(QStringLiteral("SELECT count(*) FROM (") + q.fvQrySQL + QStringLiteral(") t"))
                      ->value(0)
                      .toLongLong(),
                  c.count);
    }
    EXPECT_EQ(q.fvQrySQL, QStringLiteral("Select * From QZ_Prog Where  1 = 1  And ProgID Like 'P%' And ProgType "
                                         "Like 'E%'"));
}

ZEL_WRITER_ENGINES(QueryDialogs);

} // namespace
