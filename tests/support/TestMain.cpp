// Shared main of every test program: a QApplication exists while tests run (widgets, event
// loops, the default platform services), but not while gtest only lists the tests at build time.
// Started as a child process by a test (ZEL_TEST_CHILD), it runs that entry point instead.
#include "support/ChildProcess.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (const zel::test::ChildEntry child = zel::test::childEntryOfThisProcess())
        return child();
    return RUN_ALL_TESTS();
}
