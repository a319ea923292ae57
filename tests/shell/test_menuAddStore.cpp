// The main window's 加入新的分店: it opens the store editor, and its store list shows the new
// store once the editor has closed.
#include "shell/ShellFixture.h"

#include "platform/FlexGrid.h"
#include "shell/frmMenu.h"
#include "stores/fmEditStore.h"
#include "support/ModalAnswerer.h"
#include "support/ModalHelper.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>

using namespace zel;
using namespace zel::test;

namespace {

class MenuAddStoreTest : public ShellSite
{
};

TEST_P(MenuAddStoreTest, OpensTheStoreEditorAndShowsTheNewStoreAfterwards)
{
    exec("INSERT INTO STORE (ZoneNo, ListNo, StoreID, CompNo, StoreName) VALUES ('', 1, 'S01', 'ST01', 'S01')");
    auto menu = std::make_unique<frmMenu>();
    menu->LoadStoreList();
    ModalAnswerer answer;
    answer.inputs << QStringLiteral("ST-02");
    bool opened = false;
    whenModalShownOf("zel::fmEditStore", [&](QWidget* w) {
        auto& editor = *static_cast<fmEditStore*>(w);
        opened = true;
        editor.txtStoreName->setText(QStringLiteral("S02"));
        editor.cmdAddStore->click();
        editor.cmdExec->click();
    });
    menu->menuAddStore->trigger();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('\n').toStdString();
    QStringList stores;
    for (int r = 1; r < menu->fgStore->Rows(); ++r)
        stores << menu->fgStore->TextMatrix(r, 0) + "|" + menu->fgStore->TextMatrix(r, 1);
    EXPECT_EQ(stores, (QStringList{"S01|ST01", "S02|ST-02"}));
    fmEditStore::unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The embedded kind: the editor makes no database there.
INSTANTIATE_TEST_SUITE_P(Engines, MenuAddStoreTest, ::testing::Values(DbEngine::SQLite), engineName);

} // namespace
