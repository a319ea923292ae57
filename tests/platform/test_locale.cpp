// The system's language and date forms: Qt's own dialogs in Traditional Chinese once the
// programs install it, and the short and general date forms of zh_TW. Pictures of the dialogs go
// into ZEL_SCREENSHOT_DIR when it is set (run under xvfb-run with the Chinese font).
#include "platform/SystemLocale.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zel;

namespace {

bool hasChinese(const QString& s)
{
    for (const QChar c : s)
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
            return true;
    return false;
}

void screenshot(QWidget* w, const char* name)
{
    const QString folder = qEnvironmentVariable("ZEL_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        w->grab().save(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

TEST(SystemLocale, DatesInTheShortAndGeneralFormsOfTaiwan)
{
    EXPECT_EQ(locale::shortDate(QDate(2026, 11, 1)), QStringLiteral("2026/11/1"));
    EXPECT_EQ(locale::shortDate(QDate(2026, 12, 31)), QStringLiteral("2026/12/31"));
    EXPECT_EQ(locale::generalDate(QDateTime(QDate(2026, 11, 1), QTime(15, 4, 5))),
              QStringLiteral("2026/11/1 下午 03:04:05"));
    EXPECT_EQ(locale::generalDate(QDateTime(QDate(2026, 1, 9), QTime(9, 30, 0))),
              QStringLiteral("2026/1/9 上午 09:30:00"));
    // Midnight is the date alone.
    EXPECT_EQ(locale::generalDate(QDateTime(QDate(2026, 1, 9), QTime(0, 0))), QStringLiteral("2026/1/9"));
}

TEST(SystemLocale, QtDialogsSpeakTraditionalChinese)
{
    ASSERT_TRUE(locale::installUiLanguage())
        << "Qt's zh_TW translations are not installed (qt6-translations-l10n)";
    EXPECT_EQ(QLocale().name(), QStringLiteral("zh_TW"));

    // A message box of Qt's own buttons, as Qt's dialogs ask their questions.
    QMessageBox box(QMessageBox::Question, QStringLiteral("ZEL"), QStringLiteral("要覆蓋檔案嗎?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    box.show();
    QApplication::processEvents();
    for (QAbstractButton* b : box.buttons())
        EXPECT_TRUE(hasChinese(b->text())) << b->text().toStdString();
    screenshot(&box, "qt_messagebox");
    box.hide();

    // Qt's own file dialog (the one the programs show when the desktop offers none).
    QFileDialog dialog(nullptr, QStringLiteral("另存新檔"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({QStringLiteral("csv檔案 (*.csv)"), QStringLiteral("所有檔案 (*)")});
    dialog.show();
    QApplication::processEvents();
    const auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    for (QAbstractButton* b : buttons->buttons())
        EXPECT_TRUE(hasChinese(b->text())) << b->text().toStdString();
    int chineseLabels = 0;
    for (const QLabel* l : dialog.findChildren<QLabel*>())
        chineseLabels += hasChinese(l->text()) ? 1 : 0;
    EXPECT_GE(chineseLabels, 2); // "Look in:", "File name:", "Files of type:"
    screenshot(&dialog, "qt_filedialog");
    dialog.hide();
}

} // namespace
