#pragma once
// For the tests of the administration windows: a fresh headquarters database on the engine of
// the test parameter (WriterSite) with the message catalogue, and the moves of a person at a
// window: a click on a tab, a row picked, text typed over a cell and ended with Enter.
#include "support/WriterSite.h"

#include "foundation/basADODB.h"
#include "foundation/basMsg.h"
#include "platform/FlexGrid.h"
#include "platform/IndexTab.h"
#include "platform/StatusPanel.h"
#include "tools/lib/MsgCatalog.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTabBar>
#include <QTest>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << '{' << l.join(QStringLiteral(" ; ")).toStdString() << '}';
}

namespace zel::test {

class AdminSite : public WriterSite
{
protected:
    void SetUp() override
    {
        WriterSite::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        gMsgDir = dir.path();
        QString error;
        ASSERT_TRUE(tools::buildMsgCatalog(dir.filePath(QStringLiteral("QZMSG.MDB")),
                                           tools::defaultMsgScript(), &error))
            << error.toStdString();
        ASSERT_TRUE(InitMsgDB());
        gAppTitle = QStringLiteral("ZEL");
        gUserID = QStringLiteral("ADMIN");
    }
    void TearDown() override
    {
        closeMsgDB();
        gMsgDir = m_msgDir;
        gAppTitle = m_title;
        gRS.reset();
        WriterSite::TearDown();
    }

    bool pg() const { return GetParam() == DbEngine::PostgreSQL; }
    void exec(const QString& sql) { cnn->Execute(sql); }
    // The rows of a query, each its fields' texts joined by "|".
    QStringList rows(const QString& sql)
    {
        QStringList out;
        RecordsetPtr rs = cnn->OpenRecordset(sql);
        for (; !rs->EOF_(); rs->MoveNext()) {
            QStringList fields;
            for (int i = 0; i < rs->FieldCount(); ++i)
                fields << valueText(rs->value(i));
            out << fields.join(QLatin1Char('|'));
        }
        return out;
    }
    QString scalar(const QString& sql) { return rows(sql).value(0).section(QLatin1Char('|'), 0, 0); }
    // The database refuses the event on the table for rows that meet the condition (on NEW);
    // the refusal's name.
    QString refuse(const QString& table, const QString& event, const QString& condition)
    {
        static int n = 0;
        const QString name = QStringLiteral("refuse_%1").arg(++n);
        if (pg()) {
            exec(QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                "RAISE EXCEPTION 'refused by the test'; END $$")
                     .arg(name));
            exec(QStringLiteral(
                     "CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW WHEN (%4) EXECUTE FUNCTION %1()")
                     .arg(name, event, table, condition));
        } else {
            exec(QStringLiteral(
                     "CREATE TRIGGER %1 BEFORE %2 ON %3 WHEN %4 BEGIN SELECT RAISE(ABORT, 'refused by "
                     "the test'); END")
                     .arg(name, event, table, condition));
        }
        return name;
    }
    void allow(const QString& refusal, const QString& table)
    {
        exec(pg() ? QStringLiteral("DROP TRIGGER %1 ON %2").arg(refusal, table)
                  : QStringLiteral("DROP TRIGGER %1").arg(refusal));
    }
    QStringList boxTexts() const
    {
        QStringList t;
        for (const auto& b : services.rec.boxes)
            t << b.text;
        return t;
    }

    // Shows a loaded window (not modally).
    template <typename Form> void show(Form& form)
    {
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    static void clickTab(IndexTab* tabs, int index)
    {
        QTabBar* bar = tabs->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
        QCoreApplication::processEvents();
    }
    // Opens the cell's editor with F2; null when the cell stays closed.
    static QLineEdit* openCell(FlexGrid* grid, int row, int col)
    {
        grid->setRow(row);
        grid->setCol(col);
        QTest::keyClick(grid, Qt::Key_F2);
        for (QLineEdit* e : grid->findChildren<QLineEdit*>())
            if (e->isVisible())
                return e;
        return nullptr;
    }
    // Types the text over the cell's text and ends the edit with Enter; true when the grid took
    // the edit (the editor closed), false when it was refused (the editor stays open) or the
    // cell did not open.
    static bool typeInCell(FlexGrid* grid, int row, int col, const QString& text)
    {
        QPointer<QLineEdit> editor = openCell(grid, row, col);
        if (!editor)
            return false;
        editor->selectAll();
        editor->del();
        bool ascii = true;
        for (const QChar c : text)
            ascii = ascii && c.unicode() >= 0x20 && c.unicode() < 0x7f;
        if (ascii) {
            QTest::keyClicks(editor, text);
        } else {
            editor->insert(text);
        }
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        return !editor || !editor->isVisible();
    }
    // Leaves an open cell editor with Escape.
    static void escapeCell(FlexGrid* grid)
    {
        for (QLineEdit* e : grid->findChildren<QLineEdit*>())
            if (e->isVisible())
                QTest::keyClick(e, Qt::Key_Escape);
        QCoreApplication::processEvents();
    }
    // The grid's data rows, each its cells joined by "|".
    static QStringList gridRows(const FlexGrid* grid, int cols = -1)
    {
        QStringList out;
        const int n = cols < 0 ? grid->Cols() : cols;
        for (int r = grid->FixedRows(); r < grid->Rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < n; ++c)
                cells << grid->TextMatrix(r, c);
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

private:
    QString m_msgDir = gMsgDir;
    QString m_title = gAppTitle;
};

} // namespace zel::test
