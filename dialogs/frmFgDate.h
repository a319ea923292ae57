#pragma once
// The month calendar from which the user picks one date: seven columns of days, Sunday first,
// arrows to the previous and next month, a click or Enter on a day to pick it. One shared
// window, hidden between uses, showing the month it showed last.
#include "dialogs/FormInstance.h"

#include <QDate>
#include <QDialog>
#include <QVariant>

class QLabel;
class QPushButton;

namespace zel {

class FlexGrid;

class frmFgDate : public QDialog
{
    Q_OBJECT
public:
    static frmFgDate& instance() { return FormInstance<frmFgDate>::get(); }
    static void unload() { FormInstance<frmFgDate>::unload(); }

    frmFgDate();

    // Shows the calendar modally, turned to pvDate when given (today when it is no date), else
    // as it was left. True when the user picked a day; DATEPICKED then holds it.
    bool PickDate(const QVariant& pvDate = QVariant());

    // The last picked date in the display format gDateFmt.
    QString DATEPICKED;

    // Controls.
    QLabel* imgPrev;
    QLabel* Label1;
    QLabel* imgNext;
    QLabel* lblDate;
    QPushButton* cmdExit;
    FlexGrid* fgCal;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void fgCal_Click();
    void fgCal_KeyDown(int* keyCode, int shift);
    void imgNext_Click();
    void imgPrev_Click();
    void cmdExit_Click();

private:
    void DoCalendar(const QDate& date);
    void pickCurrentCell();
    void moveMonths(int months, const char* procName);

    QString m_pickMark;
};

} // namespace zel
