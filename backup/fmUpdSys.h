#pragma once
// The store schema job: runs a maintenance job on the database of every listed store (zone not
// "XXX"): the one job of this window adds the electronic-invoice line table InvE with its six
// indexes where a store lacks it. Each run writes UpdSys_log.txt in the program folder and opens
// it at the end. One window per program, hidden by its exit button and by the close box.
#include "dialogs/FormChrome.h"
#include "platform/AdoConnection.h"

#include <QString>
#include <QStringList>
#include <QVariant>

class QCheckBox;
class QPushButton;

namespace zel {

class FlexGrid;
class IndexTab;

class fmUpdSys : public FormChrome
{
    Q_OBJECT
public:
    static fmUpdSys& instance();
    static bool isLoaded();
    static void unload();

    explicit fmUpdSys(QWidget* parent = nullptr);

    // Lists the stores and shows the window modally; the result is empty.
    QVariant ShowForm();

    // The statements that make InvE on a database of that kind: the table, then its six indexes.
    static QString invETableSql(DbKind kind);
    static const QStringList& invEIndexSql();
    // The run log: the program folder + "\UpdSys_log.txt".
    static QString logPath();

    enum StoreColumn { colStoreID = 0, colCompNo = 1, colStatus = 2 };

    // Controls.
    IndexTab* tabPage;
    FlexGrid* fgStore;
    QCheckBox* chkInvE_20180909;
    QPushButton* cmdEXEC;

public slots:
    void cmdEXEC_Click();
    void cmdExit_Click();
    void elaMsg_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
    void InitForm();
    bool DoStoreJob(const QString& storeID);
    bool CreateStoreInvE(ConnectionPtr& cnn);
};

} // namespace zel
