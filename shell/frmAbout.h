#pragma once
// The about box: program, version, company and the program file's date, with a button for the
// system information tool. Shown non-modally; closing unloads it.
#include <QDialog>

class QLabel;
class QPushButton;

namespace zel {

class frmAbout : public QDialog
{
    Q_OBJECT
public:
    frmAbout();

    // Controls.
    QLabel* lblCorpName;
    QLabel* lblTitle;
    QLabel* lblVersion;
    QLabel* lblSerial;
    QLabel* lblDescription;
    QLabel* lblDisclaimer;
    QPushButton* cmdOK;
    QPushButton* cmdSysInfo;

public slots:
    void cmdOK_Click();
    void cmdSysInfo_Click();

private:
    void StartSysInfo();
    // One value of the system's settings store. On this platform the keys live in section
    // "SysInfo" of the parameter file, under the value name ("PATH", "MSINFO").
    bool GetKeyValue(const QString& root, const QString& keyName, const QString& valueName, QString& value);
};

} // namespace zel
