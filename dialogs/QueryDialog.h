#pragma once
// The query-condition dialogs "查詢條件輸入": before a window loads its list, the user states
// conditions; OK turns them into a WHERE text that begins " Where  1 = 1 " (each condition
// appended with " And "), lets the database count the matching rows, refuses an empty result with
// "找不到資料", asks before a result above the row limit (2000) and hands the WHERE text and the
// count back through the dialog's SetQuery. A dialog derives from QueryDialog, puts its own rows
// into bodyLayout() and supplies its conditions; the buttons cmdOK "&Y查詢" and cmdCancel
// "&X取消" and the message panel elaMsg below them are the base's.
//
// The dialog's tag text is "Cancel" from the moment SetQuery shows it; only a confirmed OK
// replaces it (with the count), so cmdCancel, Esc and every way of closing the window leave the
// dialog as cancelled, and SetQuery then gives nothing back.
#include <QDialog>
#include <QString>
#include <QVariant>

class QPushButton;
class QVBoxLayout;

namespace zel {

class StatusPanel;

class QueryDialog : public QDialog
{
    Q_OBJECT
public:
    // The start of every WHERE text (one space, "Where", two spaces, "1 = 1", one space).
    static const QString kWhereStart;
    // The tag text of a dialog that was not confirmed.
    static const QString kCancelTag;

    QString Tag() const { return m_tag; }

    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    StatusPanel* elaMsg = nullptr;

protected:
    explicit QueryDialog(QWidget* parent = nullptr);
    ~QueryDialog() override;

    // The dialog's own rows go here, above the buttons.
    QVBoxLayout* bodyLayout() const { return m_body; }

    // The shared steps of SetQuery once the dialog is loaded: tag "Cancel", the query table and
    // row limit kept, the dialog shown modally (centred on the window that was active) until it
    // is hidden. True when OK was confirmed: WhereText() and RecCount() then hold its result.
    bool ShowForQuery(const QString& queryTable, long rowLimit);
    QString WhereText() const { return m_where; }
    QVariant RecCount() const { return m_count; }
    QString QueryTable() const { return m_queryTable; }

    // The conditions of the boxes, each beginning " And ".
    virtual QString Conditions() = 0;
    // The number of rows the WHERE text matches, counted on gCnn: "Select count(*) From " + the
    // query table + WHERE (the count read as text and made a number).
    virtual QVariant CountRows(const QString& where);
    // Keeps what a confirmed OK found.
    virtual void StoreResult(const QString& where, const QVariant& count);

    void cmdOK_Click();
    void cmdCancel_Click();
    // Esc, and a request to close the window: as cmdCancel (the dialog is hidden, not closed).
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    QVBoxLayout* m_body = nullptr;
    QString m_tag;
    QString m_queryTable;
    long m_rowLimit = 2000;
    QString m_where;
    QVariant m_count;
};

} // namespace zel
