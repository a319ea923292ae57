// The dialogs library links into a test program with the shared fixtures.
#include "support/ModalHelper.h"

#include <QMessageBox>
#include <gtest/gtest.h>

TEST(ModalHelper, AnswersTheNextModalDialog)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("q"),
                    QMessageBox::Yes | QMessageBox::No);
    zel::test::whenModalShown([](QWidget* w) { static_cast<QDialog*>(w)->done(QMessageBox::No); });
    EXPECT_EQ(box.exec(), int(QMessageBox::No));
}
