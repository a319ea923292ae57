#pragma once
// The store editor: lists the stores of STORE, takes new stores (a store ID and the code of the
// store's own database), inserts them on 執行 and has their databases made by generated scripts
// in the program folder, and changes the ID of a listed store across the headquarters tables.
// One window per program, hidden between uses; ShowForm reloads its list every time.
#include "dialogs/FormChrome.h"

#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zel {

class FlexGrid;
class IndexTab;

class fmEditStore : public FormChrome
{
    Q_OBJECT
public:
    static fmEditStore& instance();
    static bool isLoaded();
    static void unload();

    explicit fmEditStore(QWidget* parent = nullptr);

    // Prepares the window and shows it modally; true only when it was closed by 執行.
    bool ShowForm();

    // The row mark of rows added in this window, and the columns of the list.
    static QString newStoreMark() { return QStringLiteral("NewStore"); }
    enum Column { colStoreID = 0, colCompNo = 1 };

    // Controls.
    IndexTab* tabPage;
    FlexGrid* fgStore;
    QLineEdit* txtStoreName;
    QPushButton* cmdAddStore;
    QPushButton* cmdExec;
    QPushButton* cmdCancel;
    QPushButton* cmdUpdateStoreID;
    QLabel* lblMsg;
    QLabel* Label3;

public slots:
    void cmdAddStore_Click();
    void cmdExec_Click();
    void cmdCancel_Click();
    void cmdUpdateStoreID_Click();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    // One step of the store ID change: the table's column changed from the old ID to the new
    // one on gCnn (a table that the database does not have is skipped). False after a failure,
    // reported under "fmEditStore_UpdateStoreID".
    bool UpdateStoreID(const QString& Table, const QString& OldID, const QString& NewID, const QString& Column);
    // The run of 執行 over the added rows; returns when the run ends (stopped or done).
    void execRun();
    // Makes the store's database after its row went in: false when the run ends here.
    bool createStoreDb(const QString& id, const QString& code);
    // The duplicate test of a new store before its row goes in: false, with the notice shown,
    // when the run ends here.
    bool storeIsNew(const QString& id, const QString& code);
    // A notice with OK alone (frmSure) with the given title.
    static void notice(const QString& text, const QString& title = QString());

    bool m_cancelled = true;
};

} // namespace zel
