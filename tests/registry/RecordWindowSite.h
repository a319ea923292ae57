#pragma once
// For the tests of the record-maintenance windows: a fresh headquarters database on the engine of
// the test parameter (WriterSite), the message catalogue, a program folder of its own with the
// data folder DAT beside it, and helpers that open a window, read its state and answer the
// report window.
#include "support/ModalHelper.h"
#include "support/TestCatalog.h"
#include "support/WriterSite.h"

#include "dialogs/RecordFormBase.h"
#include "dialogs/frmPrint.h"
#include "platform/FlexGrid.h"
#include "platform/IndexTab.h"
#include "platform/ReportEngine.h"
#include "platform/StatusPanel.h"
#include "platform/WinPath.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace zel::test {

class RecordWindowSite : public WriterSite
{
protected:
    void SetUp() override
    {
        WriterSite::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        programFolder = dir.filePath(QStringLiteral("EXE"));
        dataFolder = dir.filePath(QStringLiteral("DAT"));
        ASSERT_TRUE(QDir().mkpath(programFolder));
        ASSERT_TRUE(QDir().mkpath(dataFolder));
        gAppPath = programFolder;
        gUserID = QStringLiteral("ADMIN");
        gDateFmt = QStringLiteral("YYYY/MM/DD");
        gDateSep = QStringLiteral("/");
        ASSERT_TRUE(openTestCatalog(dir.path()));
    }
    void TearDown() override
    {
        closeTestCatalog();
        WriterSite::TearDown();
    }

    void exec(const QString& sql) { cnn->Execute(sql); }
    QString scalar(const QString& sql) { return cnn->OpenRecordset(sql)->value(0).toString(); }

    // Makes the window, shows it and waits until it is active.
    template <typename Form> std::unique_ptr<Form> open()
    {
        auto w = std::make_unique<Form>();
        w->show();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        return w;
    }

    // The state of a window in one line: mode word, enabled commands, editable boxes, grid,
    // page in front and the focused control.
    static QString state(const RecordFormBase& w)
    {
        QStringList on;
        for (const QPushButton* b : {w.cmdAddnew, w.cmdQuery, w.cmdUpdate, w.cmdDelete, w.cmdPrint, w.cmdBrowse,
                                     w.cmdFirst, w.cmdPrevious, w.cmdNext, w.cmdLast, w.cmdEXEC, w.cmdCancel})
            if (b->isEnabled())
                on << b->objectName().mid(3);
        QStringList editable;
        for (const QLineEdit* e : w.findChildren<QLineEdit*>())
            if (e->objectName().startsWith(QLatin1String("txt")) && !e->isReadOnly())
                editable << e->objectName().mid(3);
        const QWidget* focus = QApplication::focusWidget();
        return QStringLiteral("%1 on=%2 edit=%3 grid=%4 page=%5 focus=%6")
            .arg(w.Mode(), on.join(','), editable.join(','), w.fgList->isEnabled() ? "on" : "off",
                 w.tabPage ? QString::number(w.tabPage->currentIndex()) : QStringLiteral("-"),
                 focus ? focus->objectName() : QString());
    }

    static QString cells(const FlexGrid& grid, int row)
    {
        QStringList c;
        for (int col = 0; col < grid.Cols(); ++col)
            c << grid.TextMatrix(row, col);
        return c.join('|');
    }

    // Runs `act`, which opens the report window; `inReport` sees the window, which is then left
    // by its exit button.
    static void withReport(const std::function<void()>& act, const std::function<void(frmPrint&)>& inReport = {})
    {
        bool shown = false;
        whenModalShownOf("zel::frmPrint", [&](QWidget* d) {
            shown = true;
            auto* report = static_cast<frmPrint*>(d);
            if (inReport)
                inReport(*report);
            report->cmdExit->click();
        });
        act();
        EXPECT_TRUE(shown) << "no report window";
    }

    // The text of a PDF file, as pdftotext reads it (layout kept).
    static QString pdfText(const QString& pdf)
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    QStringList boxTexts() const
    {
        QStringList t;
        for (const auto& b : services.rec.boxes)
            t << b.text;
        return t;
    }

    QString programFolder;
    QString dataFolder;
};

} // namespace zel::test
