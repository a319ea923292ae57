#pragma once
// The record-maintenance windows of the administrator: a list of a table's rows in the grid
// fgList, the current row's fields on a record page, the command bar elaCBar down the right side
// and the status bar along the bottom, with five modes that decide which commands and fields are
// live. The base does what every window of the pattern does the same way (modes, command bar,
// navigation, keys, printing with the print-column mode, the refresh of one row, the delete
// dialogue, closing); a window supplies its hooks in its Design and overrides the operations in
// which it differs.
//
//     fmX::fmX(QWidget* parent) : RecordFormBase(design(), parent) { Form_Load(); }
//
// where design() names the captions, the record page's fields (box, label, grid column, record
// field, read-only), the base query, list order, grid header, writers, delete table and report
// title. The derived constructor ends with Form_Load(), which runs InitForm.
//
// Modes and their commands (on, off, "-" unchanged):
//
//                      INITMODE  BROWSEMODE  ADDNEWMODE  UPDATEMODE  PRINTCFGMODE
//   Add, Query         on        on          off         off         off
//   Update/Delete/Print off      on          off         off         off
//   Browse             -         -           off         off         off
//   First/Prev/Next/Last off     on          off         off         off
//   Confirm, Cancel    off       off         on          on          on
//   text boxes         emptied,  locked      emptied,    editable    -
//                      locked                editable    unlocked
//                                            unlocked
//   grid               enabled   enabled     disabled    disabled    enabled
//   focus              cmdAddnew -           first edit field        cmdEXEC
//
// Keys (key preview, never swallowed; each only while its button is enabled): F2 Confirm,
// F4 Cancel, Home First, End Last, Page Up Previous, Page Down Next (one record each).
// cmdAddnew, cmdQuery, cmdCancel, cmdExit and the status bar cause no validation: the check of a
// box being left (FieldEntry) runs for every other control.
//
// The print-column mode saves the grid (contents and layout) to the grid layout file, lets the
// user drag columns and click headers to pick columns; Confirm prints the picked columns (all
// when none) in their dragged order, Cancel gives up; both restore the grid from the file.
#include "dialogs/FieldEntry.h"
#include "dialogs/FormChrome.h"
#include "foundation/Record.h"
#include "platform/AdoConnection.h"

#include <QList>
#include <QMap>
#include <QString>
#include <functional>

class QAction;
class QHBoxLayout;
class QLineEdit;
class QMenu;
class QPushButton;
class QVBoxLayout;

namespace zel {

class FlexGrid;
class IndexTab;
class StatusPanel;

class RecordFormBase : public FormChrome
{
    Q_OBJECT
public:
    // The mode words; the mode label shows the catalogue text of the word (its message key).
    static const QString INITMODE;
    static const QString BROWSEMODE;
    static const QString ADDNEWMODE;
    static const QString UPDATEMODE;
    static const QString PRINTCFGMODE;

    // One field of the record page: its label and text box, the grid column it shows and the
    // record field it fills.
    struct Field
    {
        Field(QString caption, QString name, int widthTwips, int gridCol, QString recordField = QString())
            : caption(std::move(caption)), name(std::move(name)), widthTwips(widthTwips), gridCol(gridCol),
              recordField(std::move(recordField))
        {
        }
        // The field as a read-only one, one beside the field before it, one with a check.
        Field& locked() { readOnly = true; return *this; }
        Field& beside() { sameLine = true; return *this; }
        Field& checked(FieldCheck c) { check = c; return *this; }
        Field& withoutEntryKeys() { entryKeys = false; return *this; }

        QString caption;       // the label's caption ("記錄序號:")
        QString name;          // the text box ("txtRNo")
        int widthTwips = 1200;
        int gridCol = -1;      // the grid column DataDisp shows in it; -1: none
        QString recordField;   // the field of the record handed to the writers; empty: none
        bool readOnly = false; // no tab stop: locked in every mode
        bool sameLine = false; // stands beside the field before it
        FieldCheck check = FieldCheck::None;
        bool entryKeys = true; // has the entry keys and check of the record boxes
        int lines = 1;         // more than 1: a box of several lines, this many high
    };

    // The record page above the list page, both always in view; or the two as the pages
    // "資料視窗" and "瀏覽視窗" of the tab control tabPage, one in front at a time.
    enum class Pages { Stacked, Tabbed };
    // The grid layout file beside the program's data (the folder DAT beside the program folder)
    // or in the program folder itself.
    enum class LayoutFolder { Data, Program };

    struct Design
    {
        explicit Design(Captions captions) : captions(std::move(captions)) {}

        Captions captions;               // header code and title
        QString windowCaption;           // "fmQZ0101"
        int widthTwips = 11415;
        int heightTwips = 8205;
        bool maximized = true;           // opened maximized
        Pages pages = Pages::Stacked;
        QList<Field> fields;
        QString gridName = QStringLiteral("fgList");
        bool browseEnabled = false;      // cmdBrowse's state in the design

        // ---- hooks ----
        QString baseQuery;               // the SELECT without conditions ("SELECT * FROM xxPARAM ")
        QString listOrder = QStringLiteral(" Order By RNo ");
        QString gridHeader;              // "序號|參數代號|..."
        QString firstEditField;          // the box that takes the focus when editing starts
        std::function<Record()> newRecord;                                    // an empty record
        std::function<bool(Record&, const ConnectionPtr&)> addRecord;         // ADD_<table>
        std::function<bool(const Record&, const ConnectionPtr&)> updateRecord; // UPD_<table>
        QString deleteTable;             // the table of DelByRNo
        QString reportTitle = QStringLiteral("基本資料列印");
        bool listAtOnce = true;          // InitForm lists the whole table (else the list waits for a query)
        bool sizeColumnsWhenEmpty = true; // a query that finds no row still sizes the columns
        bool gridFocusAfterDelete = true; // the grid takes the focus after a deletion
        bool releaseLockAfterUpdate = false; // Confirm in UPDATEMODE runs ExecLockRelease after ExecUpdate
        LayoutFolder layoutFolder = LayoutFolder::Data;
    };

    explicit RecordFormBase(Design design, QWidget* parent = nullptr);
    ~RecordFormBase() override;

    QString Mode() const { return m_mode; }
    // The grid row whose record the record page shows; 0 while it shows none.
    int DisplayedRow() const { return m_displayed; }
    const Design& design() const { return m_design; }
    // The text box of the record page by its name; null when there is none.
    QWidget* field(const QString& name) const { return m_fields.value(name); }
    // The grid layout file of the print-column mode: the program folder + "\..\DAT\Fg" + the
    // program's name + ".Ptmp" (or "\Fg" ... in the program folder itself, as the design says).
    QString LayoutFile() const;
    // A file "Fg" + the program's name + extension in the folder DAT beside the program folder.
    static QString DataFolderFile(const QString& extension);

    // ---- controls ----
    StatusPanel* elaCBar = nullptr;
    QPushButton* cmdAddnew = nullptr;
    QPushButton* cmdQuery = nullptr;
    QPushButton* cmdUpdate = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdBrowse = nullptr;
    QPushButton* cmdPrevious = nullptr;
    QPushButton* cmdNext = nullptr;
    QPushButton* cmdFirst = nullptr;
    QPushButton* cmdLast = nullptr;
    QPushButton* cmdEXEC = nullptr;
    QPushButton* cmdCancel = nullptr;
    StatusPanel* elaMain = nullptr;
    StatusPanel* elapage[2] = {nullptr, nullptr}; // the record page and the list page
    IndexTab* tabPage = nullptr;                   // the tabbed design only
    FlexGrid* fgList = nullptr;
    QLineEdit* txtRNo = nullptr;                   // the record number box of every record page
    QMenu* pupFGMenu = nullptr;
    QAction* mnuFGReset = nullptr;

protected:
    // ---- operations ----
    // The load handler: the frame's load steps, lblMode's tooltip (gDBType), pending events,
    // then InitForm. Called by the derived window at the end of its constructor.
    virtual void Form_Load();
    // Base query, grid header, INITMODE, and the list of the whole table when the design says so.
    virtual void InitForm();
    virtual void SetInitMode();
    virtual void SetBrowseMode();
    virtual void SetAddNewMode();
    virtual void SetUpdateMode();
    virtual void SetPrintCfgMode();
    // True: the grid disabled, the first edit field focused; False: the grid enabled.
    virtual void EnableEdit(bool flag);
    virtual bool ExecQuery();
    virtual bool ExecAddNew();
    virtual bool ExecUpdate();
    virtual bool ExecDelete();
    virtual bool ExecPrint();
    // The window's field check before a write: empties the message panel and passes.
    virtual bool DataCheck();
    virtual void DataDisp();
    // Re-reads the written record into its grid row (appending a row "0" first after an add);
    // true when the row selector read the row back.
    virtual bool RefreshFGListRow();
    virtual bool ExecLockEdit();
    virtual void ExecLockRelease();

    // ---- handlers ----
    virtual void cmdEXEC_Click();
    virtual void cmdAddnew_Click();
    virtual void cmdQuery_Click();
    virtual void cmdUpdate_Click();
    virtual void cmdDelete_Click();
    virtual void cmdPrint_Click();
    // The tabbed design toggles the pages (errors ignored); the stacked one does nothing.
    virtual void cmdBrowse_Click();
    virtual void cmdFirst_Click();
    virtual void cmdPrevious_Click();
    virtual void cmdNext_Click();
    virtual void cmdLast_Click();
    virtual void cmdCancel_Click();
    // Empties the message panel, hides the window and ends its modal loop (its holder unloads it).
    virtual void cmdExit_Click();
    virtual void fgList_RowColChange();
    virtual void fgList_MouseDown(int button, int shift, double x, double y);
    virtual void fgList_AfterSort();
    // The grid's context menu entry "重設瀏覽視窗": no action unless a window gives it one.
    virtual void mnuFGReset_Click() {}
    // A click on the message panel empties it.
    virtual void elaMsg_Click();
    // The window closed by its frame: the steps of cmdExit, nothing asked.
    virtual void Form_QueryUnload();
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

    // ---- the hooks' defaults and the steps the windows share ----
    // Sets the command buttons of the mode (the table above).
    virtual void SetButtons(const QString& mode);
    // Brings the mode's page to the front (tabbed design: the record page in INITMODE, the list
    // page in BROWSEMODE and PRINTCFGMODE; ADDNEWMODE and UPDATEMODE leave it to EnableEdit).
    virtual void ShowModePage(const QString& mode);
    // The tail that selects the current record: " Where RNo = " + txtRNo.
    virtual QString RowSelector() const;
    // The record of the record page: the design's empty record with each field's box text.
    virtual Record PageRecord() const;
    // What the mode label shows for a mode word: its catalogue text.
    virtual QString ModeCaption(const QString& word) const;
    // Stores the mode word, shows its caption in lblMode and empties the message panel.
    void setMode(const QString& word);
    void setDisplayedRow(int row) { m_displayed = row; }
    // The first edit field's box.
    QWidget* firstEditField() const;
    // Brings a page to the front (tabbed design only).
    void showRecordPage();
    void showListPage();
    bool recordPageInFront() const;
    // The columns picked in the print-column mode (none outside it): the grid's selection then
    // becomes the list-box style and, when some were picked, every other column is hidden for the
    // report. Restoring the grid from the layout file shows them again.
    void keepPickedColumns();
    // Gives the grid back what it held when the print-column mode began, from the layout file,
    // and sorting by a header click; a file that cannot be read is reported under procName and
    // the list is read again.
    void RestoreListLayout(const QString& procName);
    // Adds a button of the window's own to the command bar, below the others.
    void addCommand(QPushButton* button);
    // The report of the grid as shown: title and program code on the shared report window,
    // the grid rendered into a new document, the window shown modally.
    void showGridReport(const QString& title);

    QString BaseSQL; // the base query, set by InitForm

private:
    void buildFrame();
    void buildRecordPage(QWidget* page);
    QPushButton* commandButton(const char* name, const QString& caption);

    Design m_design;
    QString m_mode;
    int m_displayed = 0;
    QMap<QString, QWidget*> m_fields;
    QVBoxLayout* m_commands = nullptr;
    int m_selectionBeforePrint = 1;
    int m_rowBeforePrint = -1;
};

} // namespace zel
