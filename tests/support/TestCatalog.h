#pragma once
// The message catalogue for a test: built from sql/QZMSG.sql into a folder of the test and
// opened there, so that the windows show the catalogue's texts.
#include "foundation/basMsg.h"
#include "tools/lib/MsgCatalog.h"

#include <QDir>
#include <gtest/gtest.h>

namespace zel::test {

// Builds QZMSG.MDB in `folder` and opens it (gMsgDir points there); close with closeTestCatalog.
inline ::testing::AssertionResult openTestCatalog(const QString& folder)
{
    gMsgDir = folder;
    QString error;
    if (!tools::buildMsgCatalog(QDir(folder).filePath(QStringLiteral("QZMSG.MDB")), tools::defaultMsgScript(),
                                &error))
        return ::testing::AssertionFailure() << error.toStdString();
    if (!InitMsgDB())
        return ::testing::AssertionFailure() << "the catalogue does not open";
    return ::testing::AssertionSuccess();
}

inline void closeTestCatalog()
{
    closeMsgDB();
    gMsgDir.clear();
}

} // namespace zel::test
