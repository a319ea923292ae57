// The loader window's construction and its simple control handlers.
#include "ddload/fmLoadDDFile.h"

#include "foundation/basBase.h"
#include "foundation/basComDlg.h"
#include "platform/FlexGrid.h"
#include "platform/StatusPanel.h"
#include "platform/SystemServices.h"
#include "platform/UserSettings.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zel {

// ---- the window ----------------------------------------------------------------------------

fmLoadDDFile::fmLoadDDFile(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmLoadDDFile"));
    setWindowTitle(QStringLiteral("分店交易資料轉入"));
    auto* layout = new QVBoxLayout(this);
    auto* dirRow = new QHBoxLayout;
    txtDir = new QLineEdit(this);
    txtDir->setObjectName(QStringLiteral("txtDir"));
    cmdSelectFile = new QPushButton(QStringLiteral("..."), this);
    cmdSelectFile->setObjectName(QStringLiteral("cmdSelectFile"));
    dirRow->addWidget(txtDir);
    dirRow->addWidget(cmdSelectFile);
    layout->addLayout(dirRow);
    fgList = new FlexGrid(this);
    fgList->setObjectName(QStringLiteral("fgList"));
    fgList->setCols(2);
    fgList->setRows(1);
    fgList->setFixedRows(1);
    fgList->setFixedCols(0);
    fgList->setTextMatrix(0, 0, QStringLiteral("  資料檔名"));
    fgList->setTextMatrix(0, 1, QStringLiteral("作業狀態"));
    layout->addWidget(fgList);
    chkAutoGenSendData = new QCheckBox(QStringLiteral("轉入訂貨檔後，不要自動產生配送資料"), this);
    chkAutoGenSendData->setObjectName(QStringLiteral("chkAutoGenSendData"));
    layout->addWidget(chkAutoGenSendData);
    elaMsg = new StatusPanel(this);
    elaMsg->setObjectName(QStringLiteral("elaMsg"));
    layout->addWidget(elaMsg);
    fgMatOrder = new FlexGrid(this);
    fgMatOrder->setObjectName(QStringLiteral("fgMatOrder"));
    fgMatOrder->setFixedRows(0);
    fgMatOrder->setFixedCols(0);
    fgMatOrder->setRows(0);
    fgMatOrder->setVisible(false);
    connect(cmdSelectFile, &QPushButton::clicked, this, &fmLoadDDFile::cmdSelectFile_Click);
}

fmLoadDDFile::~fmLoadDDFile() = default;

void fmLoadDDFile::cmdSelectFile_Click()
{
    try {
        SelectDir(this, txtDir);
        const QString dir = txtDir->text();
        if (!dir.isEmpty() && DirExists(dir)) {
            ListDirDDfiles(dir, fgList);
            settings::SaveSetting(QStringLiteral("ZEL"), QStringLiteral("ZEL"), QStringLiteral("StoreDD"),
                                  dir);
        }
    } catch (...) {
        ErrorReport(QStringLiteral("cmdSelectFile_Click"));
    }
}

void fmLoadDDFile::fgList_DblClick()
{
    try {
        const int row = fgList->Row();
        if (row >= fgList->FixedRows() && row < fgList->Rows())
            ShellOpen(txtDir->text() + QStringLiteral("\\") + fgList->TextMatrix(row, 0), 1);
    } catch (...) {
        ErrorReport(QStringLiteral("fgList_DblClick"));
    }
}

} // namespace zel
