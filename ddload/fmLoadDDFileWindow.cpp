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
#include <QRadioButton>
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

    // The exchange pages' controls.
    auto named = [this](auto* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    auto grid = [&](const char* name) { return named(new FlexGrid(this), name); };
    auto box = [&](const char* name) { return named(new QLineEdit(this), name); };
    auto check = [&](const QString& text, const char* name) { return named(new QCheckBox(text, this), name); };
    auto button = [&](const QString& text, const char* name) { return named(new QPushButton(text, this), name); };
    txtProcDate = box("txtProcDate");
    fgStore[0] = grid("fgStore0");
    fgStore[1] = grid("fgStore1");
    chkClearDataByZEL = check(QStringLiteral("連帶清除總部分析系統的資料"), "chkClearDataByZEL");
    chkClearStoreInv = check(QStringLiteral("清除分店資料庫發票資料"), "chkClearStoreInv");
    cmdEXEC = button(QStringLiteral("清除指定日期之前的交易資料"), "cmdEXEC");
    fgCust = grid("fgCust");
    txtChangeRate = box("txtChangeRate");
    optFrmPoint[0] = named(new QRadioButton(QStringLiteral("根據帳單總金額"), this), "optFrmPoint0");
    optFrmPoint[1] = named(new QRadioButton(QStringLiteral("根據單筆帳單"), this), "optFrmPoint1");
    optFrmPoint[0]->setChecked(true);
    chkExportPoint = check(QStringLiteral("寫入客戶檔並轉出"), "chkExportPoint");
    cmdCalPoint = button(QStringLiteral("計算客戶點數"), "cmdCalPoint");
    cmdExecPoint = button(QStringLiteral("點數寫入客戶檔並轉出"), "cmdExecPoint");
    txtCustFile = box("txtCustFile");
    chkExportCustData = check(QString(), "chkExportCustData");
    cmdExportCust = button(QStringLiteral("客戶檔轉出"), "cmdExportCust");
    chkExportTKData = check(QString(), "chkExportTKData");
    txtDateB = box("txtDateB");
    txtDateE = box("txtDateE");
    fgTKLog = grid("fgTKLog");
    cmdExportTK_C = button(QStringLiteral("票券發行檔轉出"), "cmdExportTK_C");
    cmdExportTK_I = button(QStringLiteral("轉出異動資料"), "cmdExportTK_I");
    fgLog = grid("fgLog");
    cmdExportTXT = button(QStringLiteral("轉出文字檔"), "cmdExportTXT");
    for (QWidget* w : {static_cast<QWidget*>(txtProcDate), static_cast<QWidget*>(fgStore[0]),
                       static_cast<QWidget*>(fgStore[1]), static_cast<QWidget*>(chkClearDataByZEL),
                       static_cast<QWidget*>(chkClearStoreInv), static_cast<QWidget*>(cmdEXEC),
                       static_cast<QWidget*>(fgCust), static_cast<QWidget*>(txtChangeRate),
                       static_cast<QWidget*>(optFrmPoint[0]), static_cast<QWidget*>(optFrmPoint[1]),
                       static_cast<QWidget*>(chkExportPoint), static_cast<QWidget*>(cmdCalPoint),
                       static_cast<QWidget*>(cmdExecPoint), static_cast<QWidget*>(txtCustFile),
                       static_cast<QWidget*>(chkExportCustData), static_cast<QWidget*>(cmdExportCust),
                       static_cast<QWidget*>(chkExportTKData), static_cast<QWidget*>(txtDateB),
                       static_cast<QWidget*>(txtDateE), static_cast<QWidget*>(fgTKLog),
                       static_cast<QWidget*>(cmdExportTK_C), static_cast<QWidget*>(cmdExportTK_I),
                       static_cast<QWidget*>(fgLog), static_cast<QWidget*>(cmdExportTXT)})
        layout->addWidget(w);
    connect(cmdEXEC, &QPushButton::clicked, this, &fmLoadDDFile::cmdEXEC_Click);
    connect(cmdCalPoint, &QPushButton::clicked, this, &fmLoadDDFile::cmdCalPoint_Click);
    connect(cmdExecPoint, &QPushButton::clicked, this, &fmLoadDDFile::cmdExecPoint_Click);
    connect(cmdExportCust, &QPushButton::clicked, this, &fmLoadDDFile::cmdExportCust_Click);
    connect(cmdExportTK_C, &QPushButton::clicked, this, &fmLoadDDFile::cmdExportTK_C_Click);
    connect(cmdExportTK_I, &QPushButton::clicked, this, &fmLoadDDFile::cmdExportTK_I_Click);
    connect(cmdExportTXT, &QPushButton::clicked, this, &fmLoadDDFile::cmdExportTXT_Click);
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
