#pragma once
// Typing into a grid's cells as a person does: the cell made current, a key that opens its
// editor, the text, then Enter, and the events that follow handled.
#include "platform/FlexGrid.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace zel::test {

inline void typeCell(FlexGrid& grid, int row, int col, const QString& text)
{
    grid.setFocus();
    grid.setRow(row);
    grid.setCol(col);
    QTest::keyClick(&grid, Qt::Key_X);
    auto* editor = qobject_cast<QLineEdit*>(grid.indexWidget(grid.currentIndex()));
    ASSERT_NE(editor, nullptr) << "no cell editor at " << row << "," << col;
    editor->setText(text);
    QTest::keyClick(editor, Qt::Key_Return);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace zel::test
