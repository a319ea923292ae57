// The attendance window: period, report and punch export.
#include "backup/fmPunchRpt.h"

#include "dialogs/FormInstance.h"
#include "dialogs/frmFgDate.h"
#include "dialogs/frmPrint.h"
#include "dialogs/frmSure.h"
#include "foundation/RecordSql.h"
#include "foundation/SqlLiteral.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "foundation/basComDlg.h"
#include "platform/Error.h"
#include "platform/FlexGrid.h"
#include "platform/ReportEngine.h"
#include "platform/SystemServices.h"
#include "platform/TextFile.h"
#include "platform/UserSettings.h"
#include "platform/WinPath.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace zel {

namespace {

// Form_Load reads FileFormat, SaveDir and chkFormat1 back under the same two keys that the click
// handlers save them with, so a changed text here makes the window open without the user's former
// choices.
const QString kApp = QStringLiteral("ZEL");
const QString kSection = QStringLiteral("PUNCH");
const QString kTitle = QStringLiteral("員工出勤彙總表");
// moveMonth relies on this order: it takes the first seven characters of the box as year and
// month.
const QString kDayFormat = QStringLiteral("yyyy/MM/dd");
constexpr int kTwipsPerPixel = 15;

// The period's bounds in the reports' statements: the date text through QuotDate (NULL when it
// is no date).
QString periodCondition(const QString& first, const QString& last)
{
    // Both bounds belong to the period. The text starts with a blank because it is appended
    // straight to a from clause, and a NULL bound makes the comparison unknown, so that the
    // statement finds no rows.
    return QStringLiteral(" where opdate >= ") + QuotDate(first) + QStringLiteral("   and opdate <= ") +
           QuotDate(last);
}

// A sum of hours as the report reads it: the value's text, its leading number.
double hoursOf(const QVariant& value)
{
    return Val(valueText(value));
}

// Stops with error 13 on text that is no date, so callers compare and step through valid days
// without checks of their own. A time of day in the text is dropped.
QDate dateOrThrow(const QString& text)
{
    const QDateTime d = toDateValue(text);
    if (!d.isValid())
        throw Error(QStringLiteral("Type mismatch"), 13);
    return d.date();
}

// The rows of the export's statement as texts, the first column (the day) as
// "yyyy-MM-dd hh:mm:ss". PostgreSQL gives its rows as the server writes them (no value is
// converted on the way); other databases through a recordset.
QVector<QStringList> punchRows(Connection& cnn, const QString& sql)
{
    QVector<QStringList> rows;
    if (cnn.kind() == DbKind::PostgreSQL) {
        rows = cnn.scriptRows(sql);
        // A plain date column arrives as ten characters, "2018-09-09", and gets a midnight time
        // added. Date and timestamp columns then look alike to ExportPunch_Tarvik, which compares
        // whole texts.
        for (QStringList& row : rows)
            if (row[0].size() == 10)
                row[0] += QStringLiteral(" 00:00:00");
        return rows;
    }
    RecordsetPtr rs = cnn.OpenRecordset(sql);
    rows.reserve(rs->RecordCount());
    for (; !rs->EOF_(); rs->MoveNext()) {
        QStringList row;
        // The same layout as the PostgreSQL branch gives, since the export compares this text
        // character by character with the day's midnight.
        row << toDateValue(rs->value(0)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        for (int c = 1; c < rs->FieldCount(); ++c)
            row << valueText(rs->value(c));
        rows << row;
    }
    return rows;
}

// The report's figures: every employee of the period (distinct ID and name, in the order of ID
// and name) with the hours of each store of its ID, and the hours of each store. The stores of an
// employee are those of its ID as the ID is compared in SQL text (blanks around it trimmed).
struct PunchSums
{
    using StoreHours = QList<std::pair<QString, double>>; // store and hours, in the order of the store
    // One entry per distinct ID and name. The ID itself is not kept because the report prints the
    // name; two names under one ID make two entries that carry the same store hours.
    struct Employee
    {
        QString name;
        StoreHours stores;
    };
    QList<Employee> employees;
    StoreHours stores;
};

// Equal texts of a result, a NULL apart from every text.
bool sameValue(const QString& a, const QString& b)
{
    // QString's == takes a null and an empty text as equal, so the null state is compared as well.
    return a.isNull() == b.isNull() && a == b;
}

// On PostgreSQL in one statement, as the server writes the values: the rows per ID, name and
// store, each with the hours of its ID and store and the hours of its store (summed by the server,
// exactly) and the places of its employee and of its store in their orders.
PunchSums punchSumsPg(Connection& cnn, const QString& period)
{
    // The inner sum adds the hours of one ID, name and store; the window sum then adds these
    // groups over the names. If ID 7 has 3 hours at store 01 under one name and 5 under another,
    // both rows carry 8 as hours. dense_rank counts from 1 without gaps, so a place can serve as a
    // list index.
    gSQL =
        QStringLiteral("select userid , username , storeid , coalesce(ltrim(rtrim(userid)), '') as idkey , "
                       "dense_rank() over (order by userid , username) as employee , "
                       "dense_rank() over (order by storeid) as store , "
                       "sum(sum(workHour)) over (partition by userid , storeid) as hours , "
                       "sum(sum(workHour)) over (partition by storeid) as storehours from punchcard ") +
        period +
        QStringLiteral(" group by userid , username , storeid  order by userid , storeid , username ");
    const QVector<QStringList> rows = cnn.scriptRows(gSQL);
    // The positions follow the select list above; a column added or moved there has to be added or
    // moved here too.
    enum { UserID, UserName, StoreID, IdKey, EmployeePlace, StorePlace, Hours, AllHours };
    // These lists hold pointers into rows, so rows must stay unchanged until the sums are built.
    QList<const QStringList*> employees, stores;
    // The stores of each ID: its rows come together, ordered by store. No ID equals a NULL one.
    QHash<QString, PunchSums::StoreHours> storesOf;
    // Few different sums: each text is read once.
    QHash<QString, double> numbers;
    auto hours = [&](const QString& text) {
        auto it = numbers.constFind(text);
        if (it == numbers.cend())
            it = numbers.insert(text, Val(text));
        return *it;
    };
    const QStringList* previous = nullptr;
    for (const QStringList& r : rows) {
        // The server's places start at 1 and the lists at 0. A text that is no number reads as 0,
        // becomes -1 and is refused below instead of being used as an index.
        const qsizetype e = r[EmployeePlace].toLongLong() - 1, s = r[StorePlace].toLongLong() - 1;
        if (e < 0 || s < 0)
            throw Error(QStringLiteral("Unexpected result of the attendance sums"));
        // Rows come ordered by ID and store, so the places need not arrive in ascending order. The
        // list grows to the highest place met, and new slots hold null until their row comes.
        if (e >= employees.size())
            employees.resize(e + 1);
        // Later rows of the same employee overwrite the pointer without harm, as the name and
        // IdKey read from it are the same in them.
        employees[e] = &r;
        if (s >= stores.size())
            stores.resize(s + 1);
        stores[s] = &r;
        // One store under two names of an ID gives two neighbouring rows with the same hours.
        // Taking the first of them keeps the subtotal right: with the 8 hours of store 01 listed
        // twice it would become 16.
        const bool sameStore = previous && sameValue((*previous)[UserID], r[UserID]) &&
                               sameValue((*previous)[StoreID], r[StoreID]);
        if (!r[UserID].isNull() && !sameStore)
            storesOf[r[UserID]].append({r[StoreID], hours(r[Hours])});
        previous = &r;
    }
    PunchSums sums;
    // The lookup uses the trimmed ID, while storesOf is keyed by the ID as stored. An employee
    // whose trimmed ID matches no stored one gets an empty store list, just as the left join gives
    // it in punchSumsByRecordsets.
    for (const QStringList* e : employees)
        if (e)
            sums.employees.append({(*e)[UserName], storesOf.value((*e)[IdKey])});
    // The store's total stands in each of its rows, so whichever row the pointer ended on will do.
    for (const QStringList* s : stores)
        if (s)
            sums.stores.append({(*s)[StoreID], hours((*s)[AllHours])});
    return sums;
}

// Elsewhere through recordsets: the employees joined with the sums per ID and store, then the
// sums per store.
PunchSums punchSumsByRecordsets(Connection& cnn, const QString& period)
{
    PunchSums sums;
    // The left join keeps employees without matching sums. The period is needed in both
    // subselects: the first limits who is listed, the second which hours count.
    gSQL = QStringLiteral("select e.userid , e.username , s.userid as matched , s.storeid , s.hours from "
                          "(select distinct userid , username from punchcard ") +
           period +
           QStringLiteral(") e left join (select userid , storeid , sum(workHour) as hours from punchcard ") +
           period +
           QStringLiteral(" group by userid , storeid) s on s.userid = coalesce(ltrim(rtrim(e.userid)), '') "
                          " order by e.userid , e.username , s.storeid ");
    RecordsetPtr rs = cnn.OpenRecordset(gSQL);
    while (!rs->EOF_()) {
        // Copies of the first row's ID and name, because the recordset moves on while the group is
        // read.
        const QVariant id = rs->value(QStringLiteral("userid")), name = rs->value(QStringLiteral("username"));
        auto sameEmployee = [&] {
            return rs->value(QStringLiteral("userid")) == id && rs->value(QStringLiteral("username")) == name;
        };
        PunchSums::Employee employee{valueText(name), {}};
        // The end is tested before sameEmployee, which reads the current row. The inner loop
        // leaves the recordset on the next employee's first row, so the outer loop must not move
        // it again.
        for (; !rs->EOF_() && sameEmployee(); rs->MoveNext()) {
            // The join's own column tells "no sums found" apart from a sum whose store is NULL,
            // which still has to be listed.
            if (!rs->value(QStringLiteral("matched")).isNull())
                employee.stores.append({valueText(rs->value(QStringLiteral("storeid"))),
                                        hoursOf(rs->value(QStringLiteral("hours")))});
        }
        sums.employees.append(std::move(employee));
    }
    // The store totals need their own statement. Adding up the employees' lists would count an
    // ID's hours once for each of its names.
    gSQL = QStringLiteral("select StoreID , sum(workHour) as Hours from punchcard ") + period +
           QStringLiteral(" group by storeid ") + QStringLiteral(" order by storeid ");
    for (rs = cnn.OpenRecordset(gSQL); !rs->EOF_(); rs->MoveNext())
        sums.stores.append(
            {valueText(rs->value(QStringLiteral("StoreID"))), hoursOf(rs->value(QStringLiteral("Hours")))});
    return sums;
}

void notice(const QString& text)
{
    frmSure::instance().SHOWMSG(text, QStringLiteral("訊息視窗"), QStringLiteral("N"), nullptr,
                                QStringLiteral("確定"), QStringLiteral("取消"));
}

} // namespace

fmPunchRpt& fmPunchRpt::instance()
{
    return FormInstance<fmPunchRpt>::get();
}

bool fmPunchRpt::isLoaded()
{
    return FormInstance<fmPunchRpt>::isLoaded();
}

void fmPunchRpt::unload()
{
    FormInstance<fmPunchRpt>::unload();
}

void fmPunchRpt::ShowModal(QWidget* owner)
{
    fmPunchRpt& form = instance();
    // The window flags are passed along because setParent without them resets the flags, and the
    // form would become a plain child inside the owner instead of a window. The same owner is left
    // alone.
    if (owner && form.parentWidget() != owner)
        form.setParent(owner, form.windowFlags());
    form.exec();
}

std::pair<QDate, QDate> fmPunchRpt::monthOf(const QDate& day)
{
    // Going to the next month's first day and one day back gives the right length for every month:
    // for 2024/02/10 the steps are 2024/02/01, 2024/03/01 and 2024/02/29.
    const QDate first(day.year(), day.month(), 1);
    return {first, first.addMonths(1).addDays(-1)};
}

QString fmPunchRpt::punchLine(const QString& posID, const QString& userName, const QString& day,
                              const QString& clockTime, const QString& code)
{
    // With posID "S0102", name "N1", day "20180909", time "08:30:15" and code "A", the colons go
    // first, leaving "083015", and the line becomes "02,N1,20180909,0830,A". A posID shorter than
    // two characters is used whole.
    QString time = clockTime;
    time.remove(QLatin1Char(':'));
    QString line;
    // The 10 covers four commas, four time digits and the two characters of the default "01", so
    // the line is built without a second allocation.
    line.reserve(posID.size() + userName.size() + day.size() + code.size() + 10);
    line += posID.isEmpty() ? QStringLiteral("01") : posID.right(2);
    line += QLatin1Char(',');
    line += userName;
    line += QLatin1Char(',');
    line += day;
    line += QLatin1Char(',');
    line += QStringView(time).left(4);
    line += QLatin1Char(',');
    line += code;
    return line;
}

// The controls are children of the form and are deleted with it. Form_Load comes last because it
// fills the controls and expects them to exist.
fmPunchRpt::fmPunchRpt(QWidget* parent) : FormChrome({QStringLiteral("PunchRpt"), kTitle}, parent)
{
    setObjectName(QStringLiteral("fmPunchRpt"));
    setWindowTitle(QStringLiteral("fmPunchRpt"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // 440 by 280 pixels.
    setFixedSize(6600 / kTwipsPerPixel, 4200 / kTwipsPerPixel);

    auto box = [this](const char* name) {
        auto* b = new QLineEdit(this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    auto button = [this](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // Otherwise Enter in a text box of the dialog could press one of these buttons and start a
        // print or an export.
        b->setAutoDefault(false);
        return b;
    };
    auto arrow = [this](Qt::ArrowType type, const char* name) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setArrowType(type);
        return b;
    };
    txtDateB = box("txtDateB");
    txtDateE = box("txtDateE");
    cmdLeft = arrow(Qt::LeftArrow, "cmdLeft");
    cmdRight = arrow(Qt::RightArrow, "cmdRight");
    cmdFileDir = button(QStringLiteral("檔案存放路徑"), "cmdFileDir");
    txtDir = box("txtDir");
    cboFileFormat = new QComboBox(this);
    cboFileFormat->setObjectName(QStringLiteral("cboFileFormat"));
    // The field must be editable for Form_Load to show a saved format text that is not in the
    // list.
    cboFileFormat->setEditable(true);
    chkFormat1 = new QCheckBox(QStringLiteral("第二段上下班代碼使用CD"), this);
    chkFormat1->setObjectName(QStringLiteral("chkFormat1"));
    cmdExportFile = button(QStringLiteral("轉出檔案"), "cmdExportFile");
    cmdPrint = button(QStringLiteral("列印"), "cmdPrint");
    // QLineEdit has no signal for a double click, so eventFilter watches both date boxes and opens
    // the date picker from there.
    for (QLineEdit* b : {txtDateB, txtDateE})
        b->installEventFilter(this);

    auto* grid = new QGridLayout;
    auto* period = new QHBoxLayout;
    period->addWidget(cmdLeft);
    period->addWidget(txtDateB, 1);
    period->addWidget(new QLabel(QStringLiteral("-至-"), this));
    period->addWidget(txtDateE, 1);
    period->addWidget(cmdRight);
    grid->addWidget(new QLabel(QStringLiteral("統計日期:"), this), 0, 0);
    grid->addLayout(period, 0, 1);
    grid->addWidget(cmdFileDir, 1, 0);
    grid->addWidget(txtDir, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("檔案格式:"), this), 2, 0);
    grid->addWidget(cboFileFormat, 2, 1);
    grid->addWidget(chkFormat1, 3, 1);
    bodyLayout()->addLayout(grid);
    bodyLayout()->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdExportFile);
    buttons->addWidget(cmdPrint);
    bodyLayout()->addLayout(buttons);

    connect(cmdLeft, &QToolButton::clicked, this, &fmPunchRpt::cmdLeft_Click);
    connect(cmdRight, &QToolButton::clicked, this, &fmPunchRpt::cmdRight_Click);
    connect(cmdFileDir, &QPushButton::clicked, this, &fmPunchRpt::cmdFileDir_Click);
    // clicked is sent for the user's clicks but not for setChecked, so loading the saved option in
    // Form_Load does not write it back.
    connect(chkFormat1, &QCheckBox::clicked, this, &fmPunchRpt::chkFormat1_Click);
    connect(cmdPrint, &QPushButton::clicked, this, &fmPunchRpt::cmdPrint_Click);
    connect(cmdExportFile, &QPushButton::clicked, this, &fmPunchRpt::cmdExportFile_Click);
    connect(cmdExit, &QPushButton::clicked, this, &fmPunchRpt::cmdExit_Click);
    cmdExit->setAutoDefault(false);
    Form_Load();
}

void fmPunchRpt::Form_Load()
{
    LoadChrome();
    // The steps share one try block: the first failure is reported, the remaining fields keep
    // their initial state and the window can still open.
    try {
        FormCenter(this);
        const auto [first, last] = monthOf(QDate::currentDate());
        txtDateB->setText(first.toString(kDayFormat));
        txtDateE->setText(last.toString(kDayFormat));
        cboFileFormat->addItem(QStringLiteral("TARVIK"));
        cboFileFormat->setCurrentIndex(0);
        // This must follow setCurrentIndex, which puts the item's own text into the field. An
        // empty saved text leaves the field empty, and the export then asks for a format.
        cboFileFormat->setEditText(settings::GetSetting(kApp, kSection, QStringLiteral("FileFormat")));
        txtDir->setText(settings::GetSetting(kApp, kSection, QStringLiteral("SaveDir")));
        chkFormat1->setChecked(settings::GetSetting(kApp, kSection, QStringLiteral("chkFormat1")) ==
                               QLatin1String("Y"));
    } catch (...) {
        ErrorReport(QStringLiteral("fmPunchRpt_Form_Load"));
    }
}

void fmPunchRpt::moveMonth(int months)
{
    // The day is replaced by 01 before the step, so the length of the months plays no part:
    // "2018/01/15" moved by -1 gives 2018/01/01, then 2017/12/01, and the period 2017/12/01 to
    // 2017/12/31. Text that gives no date throws before either box is changed. The old end date is
    // not read.
    const QDate first = dateOrThrow(txtDateB->text().left(7) + QStringLiteral("/01")).addMonths(months);
    const auto [b, e] = monthOf(first);
    txtDateB->setText(b.toString(kDayFormat));
    txtDateE->setText(e.toString(kDayFormat));
}

void fmPunchRpt::cmdLeft_Click()
{
    runStep(OnError::Report, QStringLiteral("fmPunchRpt_cmdLeft_Click"), [this] { moveMonth(-1); });
}

void fmPunchRpt::cmdRight_Click()
{
    runStep(OnError::Report, QStringLiteral("fmPunchRpt_cmdRight_Click"), [this] { moveMonth(1); });
}

void fmPunchRpt::txtDateB_DblClick()
{
    frmFgDate& picker = frmFgDate::instance();
    // The picked date is taken over only when PickDate reports a choice; otherwise the box keeps
    // its text.
    if (picker.PickDate())
        txtDateB->setText(picker.DATEPICKED);
}

void fmPunchRpt::txtDateE_DblClick()
{
    frmFgDate& picker = frmFgDate::instance();
    if (picker.PickDate())
        txtDateE->setText(picker.DATEPICKED);
}

void fmPunchRpt::cmdFileDir_Click()
{
    runStep(OnError::Report, QStringLiteral("fmPunchRpt_cmdFileDir_Click"), [this] {
        // BrowseFolder takes no arguments, so the owner, title and flags are set in the shared
        // dialog variables before the call. The folder is not saved here but at the next export.
        gDlgOwner = this;
        gDlgTitle = QStringLiteral("選擇目錄");
        gDlgFlags = -1;
        txtDir->setText(BrowseFolder());
    });
}

void fmPunchRpt::chkFormat1_Click()
{
    // Saved at the click itself, unlike the folder and the format, which cmdExportFile_Click
    // saves.
    settings::SaveSetting(kApp, kSection, QStringLiteral("chkFormat1"),
                          chkFormat1->isChecked() ? QStringLiteral("Y") : QStringLiteral("N"));
}

void fmPunchRpt::cmdPrint_Click()
{
    try {
        // The same two texts go into the statement's condition and into the printed range line, so
        // the page names the period that was really queried.
        const QString B = DBDateSave(txtDateB->text()), E = DBDateSave(txtDateE->text());
        const QString period = periodCondition(B, E);
        frmPrint& report = frmPrint::instance();
        report.ResetPage(10);
        report.fvHeader = kTitle;
        report.AddFGLine(kTitle);
        report.fvProgID = programName() + QStringLiteral("_Punch");
        ReportEngine* vsp = report.vsp;
        // "|" parts the columns and ";" ends a row, which is why each row text built below closes
        // with a semicolon.
        vsp->setTableSeparators(QStringLiteral("|;"));
        report.cmdSaveDoc->setVisible(true);

        vsp->setOrientation(ReportEngine::orPortrait);
        vsp->StartDoc();
        vsp->setFontSize(11);
        vsp->setCurrentY(vsp->CurrentY() + 100);
        vsp->setTextAlign(ReportEngine::taLeft);
        const QString range = QStringLiteral("出勤期間: ") + B + QStringLiteral(" 至 ") + E;
        vsp->Paragraph(range);
        report.AddFGLine(range);
        vsp->setCurrentY(vsp->CurrentY() + 100);
        vsp->setFontBold(false);

        // Each table's rows go to the page in one piece (the same table as row by row, laid out
        // once) and to the export one by one.
        QString body;
        // The grid is not redrawn while lines are added, which would cost a repaint per line; it
        // is switched on again once both tables are complete.
        report.fgList->setRedraw(false);
        auto table = [&](const QString& row) {
            body += row;
            report.AddFGLine(row);
        };
        auto endTable = [&](const QString& format, const QString& header) {
            vsp->AddTable(format, header, body, QVariant(), QVariant(), true);
            // The body is shared by both tables. Without clearing it, the store table would begin
            // with the employees' rows.
            body.clear();
        };
        // The figures first, then the lines: each sum is written as text once.
        const PunchSums sums = gCnn->kind() == DbKind::PostgreSQL ? punchSumsPg(*gCnn, period)
                                                                  : punchSumsByRecordsets(*gCnn, period);
        QHash<double, QString> numberTexts;
        auto number = [&](double value) -> const QString& {
            auto it = numberTexts.constFind(value);
            if (it == numberTexts.cend())
                it = numberTexts.insert(value, vbNumberText(value));
            return *it;
        };
        const QString format1 = QStringLiteral("<1200|<1200|>900;");
        const QString header1 = QStringLiteral("員工|店別|時數;");
        vsp->AddTable(format1, header1, QString());
        report.AddFGLine(header1);
        // The name stands in an employee's first row and is left blank in the following ones.
        // Stores 01 and 02 with 8 and 4.5 hours give "name|01|8;", "|02|4.5;" and the subtotal row
        // with 12.5.
        for (const PunchSums::Employee& employee : sums.employees) {
            double subtotal = 0;
            bool first = true;
            for (const auto& [store, hours] : employee.stores) {
                subtotal += hours;
                table((first ? employee.name : QString()) + QLatin1Char('|') + store + QLatin1Char('|') +
                      number(hours) + QLatin1Char(';'));
                first = false;
            }
            // An employee without matched stores still gets a row with the name, followed by a
            // subtotal of 0. With an empty name as well, the subtotal row stands alone.
            if (employee.stores.isEmpty() && !employee.name.isEmpty())
                table(employee.name + QStringLiteral("||;"));
            table(QStringLiteral("小計||") + number(subtotal) + QLatin1Char(';'));
            sys().processEvents();
        }
        endTable(format1, header1);

        vsp->setCurrentY(vsp->CurrentY() + 300);
        const QString format2 = QStringLiteral("<1400|>1000;");
        const QString header2 = QStringLiteral("店別|時數;");
        vsp->AddTable(format2, header2, QString());
        report.AddFGLine(header2);
        // The grand total adds the store sums, not the subtotals, since an ID with two names has
        // its hours in two subtotals.
        double total = 0;
        for (const auto& [store, hours] : sums.stores) {
            total += hours;
            table(store + QLatin1Char('|') + number(hours) + QLatin1Char(';'));
        }
        table(QStringLiteral("合計|") + number(total) + QLatin1Char(';'));
        endTable(format2, header2);
        report.fgList->setRedraw(true);
        // The document is finished before the modal window shows it.
        vsp->EndDoc();
        report.exec();
        sys().resetPointer();
    } catch (...) {
        ErrorReport(QStringLiteral("fmPunchRpt_cmdPrint_Click"));
        sys().resetPointer();
    }
}

void fmPunchRpt::cmdExportFile_Click()
{
    // The export handles pending events while it runs, so the window may be destroyed before
    // control returns here. The guarded pointer then reads null and the members are left alone.
    const QPointer<fmPunchRpt> self(this);
    // Records that this call disabled the window, so an error thrown by the checks before that
    // point does not lead to enabling it.
    bool disabled = false;
    try {
        // Format and folder are saved before the checks, so the entries are kept even when the run
        // is refused below.
        settings::SaveSetting(kApp, kSection, QStringLiteral("FileFormat"), cboFileFormat->currentText());
        settings::SaveSetting(kApp, kSection, QStringLiteral("SaveDir"), txtDir->text());
        if (txtDateB->text().trimmed().isEmpty() || txtDateE->text().trimmed().isEmpty()) {
            notice(QStringLiteral("查詢日期區間一定要輸入"));
            return;
        }
        // Equal dates pass and export a single day. Text that is no date throws here and ends in
        // the error report.
        if (dateOrThrow(txtDateB->text()) > dateOrThrow(txtDateE->text())) {
            notice(QStringLiteral("查詢日期區間輸入錯誤"));
            return;
        }
        const QString folder = txtDir->text().trimmed();
        if (folder.isEmpty()) {
            notice(QStringLiteral("檔案存放路徑一定要存在"));
            return;
        }
        // mkdir creates just the last level of the path; when the parent folder is missing too, it
        // fails and the user gets the message.
        if (!DirExists(folder) && !QDir().mkdir(nativePath(folder))) {
            notice(QStringLiteral("無法建立檔案存放路徑"));
            return;
        }
        const QString format = cboFileFormat->currentText();
        if (format.isEmpty()) {
            notice(QStringLiteral("請選擇一個檔案類型"));
            return;
        }
        // Events are still handled between the days of the export. Disabling the window keeps the
        // user from starting a second export or changing the entries meanwhile.
        setEnabled(false);
        disabled = true;
        sys().setBusyPointer(true);
        // The comparison ignores letter case, so "Tarvik" typed by hand works too. Another format
        // text ends here without writing a file.
        if (format.toLower() == QLatin1String("tarvik"))
            ExportPunch_Tarvik();
    } catch (...) {
        ErrorReport(QStringLiteral("fmPunchRpt_cmdExportFile_Click"));
    }
    if (self && disabled)
        setEnabled(true);
    sys().resetPointer();
}

void fmPunchRpt::ExportPunch_Tarvik()
{
    // Errors are reported here and do not reach the caller, which goes on to enable the window and
    // reset the pointer in either case.
    try {
        const QDate first = dateOrThrow(DBDateSave(txtDateB->text()));
        const QDate last = dateOrThrow(DBDateSave(txtDateE->text()));
        const bool cd = chkFormat1->isChecked();
        // One code per clock time, cardtime1 to cardtime6. Without the option they run A B A B A
        // B; with it A B C D C D, so the third pair takes C and D as well.
        const QString codes[6] = {QStringLiteral("A"), QStringLiteral("B"), cd ? QStringLiteral("C") : QStringLiteral("A"),
                                  cd ? QStringLiteral("D") : QStringLiteral("B"),
                                  cd ? QStringLiteral("C") : QStringLiteral("A"),
                                  cd ? QStringLiteral("D") : QStringLiteral("B")};
        const QString folder = AddSep(txtDir->text().trimmed(), QStringLiteral("\\"));
        // The period's rows in one statement, day by day in the order of the names; a day's lines
        // are those of the rows dated on it at midnight, as a day's own statement ("opdate =" the
        // day) finds them.
        gSQL = QStringLiteral("select opdate , posid , username , cardtime1 , cardtime2 , cardtime3 , cardtime4 , "
                              "cardtime5 , cardtime6 from punchcard ") +
               QStringLiteral(" where opdate >= ") + QuotDate(first) +
               QStringLiteral(" and opdate < ") + QuotDate(last.addDays(1)) +
               QStringLiteral(" order by opdate , username  ");
        const QVector<QStringList> rows = punchRows(*gCnn, gSQL);
        qsizetype at = 0;
        // The index runs through the sorted rows once and is not reset per day. With rows at 09-01
        // 00:00, 09-01 08:00 and 09-03 00:00, the first day takes row one, skips row two and stops
        // at row three; 09-02 stops there at once and stays empty; 09-03 takes it.
        for (QDate day = first; day <= last; day = day.addDays(1)) {
            QString text;
            const QString dayText = day.toString(QStringLiteral("yyyyMMdd"));
            const QString midnight = day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
            for (; at < rows.size(); ++at) {
                const QStringList& row = rows[at];
                const QString& when = row[0];
                // Year, month and day stand in falling weight with fixed widths, so comparing the
                // ten characters as text orders them as dates. The row is left for its own day.
                if (QStringView(when).left(10) > QStringView(midnight).left(10))
                    break;
                if (when != midnight)
                    continue;
                // Columns 0 to 2 are the day, posid and username, so clock time i stands in column
                // 3 + i. A blank time gives no line, and one row thus yields none to six lines.
                for (int i = 0; i < 6; ++i) {
                    const QString& time = row[3 + i];
                    if (time.trimmed().isEmpty())
                        continue;
                    text += punchLine(row[1], row[2], dayText, time, codes[i]);
                    text += QStringLiteral("\r\n");
                }
            }
            // The day's file is replaced in one step, so that the attendance system never reads
            // half a day; a day without clock times leaves no file.
            const QString path = folder + day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".txt");
            if (!text.isEmpty()) {
                writeAnsiText(path, text);
            } else if (FileExists(path)) {
                QFile file(resolvePath(path));
                // A file left from an earlier export would go on reporting punches that the table
                // no longer has. If it cannot be removed, the error ends the run: later days are
                // not exported, and files already written stay.
                if (!file.remove())
                    throw Error(QStringLiteral("Permission denied: ") + path + QStringLiteral(" (") +
                                    file.errorString() + QLatin1Char(')'),
                                70);
            }
            sys().processEvents();
        }
        // Reached only when the loop got through the whole period, as an error on one day leaves
        // it.
        notice(QStringLiteral("轉檔完成"));
    } catch (...) {
        ErrorReport(QStringLiteral("fmPunchRpt_ExportPunch_Tarvik"));
    }
}

void fmPunchRpt::cmdExit_Click()
{
    // Hiding a modal dialog ends its exec(), so ShowModal returns while the form itself lives on.
    hide();
}

bool fmPunchRpt::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == txtDateB) {
            txtDateB_DblClick();
            // Returning true consumes the double click, so the line edit does not also select the
            // word under the pointer.
            return true;
        }
        if (watched == txtDateE) {
            txtDateE_DblClick();
            return true;
        }
    }
    return FormChrome::eventFilter(watched, event);
}

void fmPunchRpt::closeEvent(QCloseEvent* event)
{
    event->accept();
    // Only the shared instance is unloaded; a form made directly with the constructor is just
    // closed. The event is accepted first, and nothing touches the form after unload().
    if (FormInstance<fmPunchRpt>::holds(this))
        unload();
}

} // namespace zel
