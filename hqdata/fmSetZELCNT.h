#pragma once
// The small window that writes the provider and host of the headquarters database into the
// parameter file (PARAM/ZEL_Provider, PARAM/ZEL_DBSource). One shared window, hidden after 設定.
#include "dialogs/FormInstance.h"

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zel {

class fmSetZELCNT : public QDialog
{
    Q_OBJECT
public:
    static fmSetZELCNT& instance() { return FormInstance<fmSetZELCNT>::get(); }
    static void unload() { FormInstance<fmSetZELCNT>::unload(); }

    fmSetZELCNT();

    // Shows the window modally; true when it was closed with 設定 (both keys written).
    // DBSource is not used (the host box starts with this computer's name); an empty DBProvider
    // selects SQL Server, any other leaves the option buttons as they are.
    bool ShowForm(const QString& DBSource, const QString& DBProvider);

    QRadioButton* optProviderSQL;
    QRadioButton* optProviderPostgres;
    QLabel* Label1;
    QLineEdit* txtDBSource;
    QLabel* Label2;
    QPushButton* cmdSetting;

public slots:
    // The close box (and Esc): without 設定 first, ZEL_Provider becomes "SQL"; ZEL_DBSource stays.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void cmdSetting_Click();

private:
    void Label1_DblClick();
    // The values kept between events.
    QString m_provider;
    QString m_dbSource;
    bool m_confirmed = false;
};

} // namespace zel
