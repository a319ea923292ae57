#pragma once
// The attendance window: for a period of days, the printed summary of the worked hours in
// PUNCHCARD (per employee and store with a subtotal per employee, then per store with a grand
// total) and the punch export, one Tarvik text file per day. One window per program: its exit
// button hides it (period, folder, format and option stay for the next opening), its close box
// unloads it.
#include "dialogs/FormChrome.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace zel {

class Recordset;

class fmPunchRpt : public FormChrome
{
    Q_OBJECT
public:
    static fmPunchRpt& instance();
    static bool isLoaded();
    static void unload();
    // Shows the window modally over `owner` (loaded at its first use, kept when hidden).
    static void ShowModal(QWidget* owner);

    explicit fmPunchRpt(QWidget* parent = nullptr);

    // The first and last day of the month that holds `day`.
    static std::pair<QDate, QDate> monthOf(const QDate& day);
    // One export line of a clock time: POS code (the last two characters of POSID, "01" for
    // none), employee, day (YYYYMMDD), time (its first four digits), punch code.
    static QString punchLine(const QString& posID, const QString& userName, const QString& day,
                             const QString& clockTime, const QString& code);

    // Controls.
    QLineEdit* txtDateB;
    QLineEdit* txtDateE;
    QToolButton* cmdLeft;
    QToolButton* cmdRight;
    QPushButton* cmdFileDir;
    QLineEdit* txtDir;
    QComboBox* cboFileFormat;
    QCheckBox* chkFormat1;
    QPushButton* cmdExportFile;
    QPushButton* cmdPrint;

public slots:
    void cmdLeft_Click();
    void cmdRight_Click();
    void txtDateB_DblClick();
    void txtDateE_DblClick();
    void cmdFileDir_Click();
    void chkFormat1_Click();
    void cmdPrint_Click();
    void cmdExportFile_Click();
    void cmdExit_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
    // Moves the period to the whole month `months` away from the month of txtDateB.
    void moveMonth(int months);
    void ExportPunch_Tarvik();
};

} // namespace zel
