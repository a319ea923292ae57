#pragma once
// The shared master-data export: the master tables the user ticks, from the headquarters
// database, as one TABLECSV file "Kavlin.txt" in the Update folder of the FTP root, where the
// stores fetch it. The file starts with a FILEDATE_ line of the export's time. It is written under
// a temporary name and put in place once complete, so a store never fetches half a file and a
// failed export leaves the last one as it was. The main menu makes a window for every opening.
#include "dialogs/FormChrome.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace zel {

class IndexTab;

class fmExportZELData : public FormChrome
{
    Q_OBJECT
public:
    explicit fmExportZELData(QWidget* parent = nullptr);

    // Resets the window (no box ticked, the FTP root afresh) and shows it modally.
    void ShowForm();

    // The export file of an FTP root: its Update folder (or the parameter file's UpdateDir)
    // + "\Kavlin.txt".
    static QString exportFolder(const QString& ftpRoot);

    // Controls.
    IndexTab* tabPage;
    QLineEdit* txtFTPRoot;
    QCheckBox* chkAddMenu;
    QCheckBox* chkAddMatList;
    QCheckBox* chkAddMatUsage;
    QCheckBox* chkAddShift;
    QCheckBox* chkAddxxCode;
    QCheckBox* chkAddRptTimeSet;
    QPushButton* cmdSaveData;

public slots:
    void cmdSaveData_Click();
    void cmdExit_Click();
    void txtFTPRoot_DblClick();

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void InitForm();
    // Writes the export file; false after a failure (shown or reported), the old file kept.
    bool writeExport(const QString& filePath);
};

} // namespace zel
