#pragma once
// Synthetic store daily files: what the stores send the headquarters every night, made up from a
// fixed seed so that the same options always give the same bytes.
//
// For one store and operating date it writes
//  - the transaction file DDyyyymmdd_SSS.txt: TABLECSV sections of the store's day (bills,
//    their item lines and orders, invoices, the day's closing row, materials, production,
//    e-voucher and card logs, tickets, attendance, purchase orders);
//  - the material-order file DDMOyyyymmdd_SSS.txt (orders for the next day) and the customer
//    file DDCUyyyymmdd_SSS.txt: plain table text files (column line, then rows of SQL literals);
//  - on request the menu file DDMenuyyyymmdd_SSS.txt (TABLECSV sections of the menu tables).
// A day's file also holds rows of other days as the stores send them: item lines entered late for
// the day before, and card transactions after midnight (dated the next day); every customer file
// holds the store's regular customer ("R" + store ID).
// Texts and dates use every form the readers accept: 'text' with doubled apostrophes, #text#,
// 'YYYY/MM/DD hh:mm:ss', #YYYY/MM/DD#, NULL written out or as an empty field; numbers are bare.
// Files are ANSI (CP950) with CR LF line ends.
//
// Faults can be put into the transaction file, each at a known place, so tests of the loaders
// can aim at them: a bad literal on a given line, a comma inside a text, a truncated last line,
// an empty line among the value lines, a section line at the end of the file, and injection
// attempts in a value, a table name and a column name.
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

namespace zel::tools {

// One TABLECSV section (or the whole of a plain table text file).
struct DDSection
{
    QString table;
    QStringList columns;
    QVector<QStringList> rows; // one field text per column, as written in the file
};

struct DDGenOptions
{
    quint32 seed = 20240301;
    QDate opDate = QDate(2024, 3, 1);
    // Bills of the store-day; every bill has 1..maxLinesPerBill item lines. A bill count of 0
    // still gives the day's closing row and a few other rows.
    int bills = 120;
    int maxLinesPerBill = 6;
    int staff = 8;                    // attendance rows
    bool dateLine = false;            // a "FILEDATE_" line before the first section
    bool menuFile = false;            // also write DDMenu...txt
    bool lowerCaseNames = false;      // "dd20240301_001.TXT" style names
    bool inconsistentClosing = false; // the closing row's checkamt one more than the bills' sum
    // Further ticket lines after the day's own eight, for nights with many tickets: in every ten,
    // four sales of new tickets, two redemptions of tickets the store sold three days before, a
    // ticket of another store redeemed here, a ticket whose redemption comes back with a sale date
    // of its own (a conflict), and a new ticket sold here and redeemed again later in the same
    // file (two lines).
    int extraTickets = 0;
    // The day's own eight tickets numbered by store and day, as a site's are (every ticket sold
    // once and redeemed once), instead of the same eight numbers every day. Off, every day of a
    // store names the same tickets, so each day adds to the same tickets' audit history.
    bool ticketsByDay = false;

    // Faults, all off by default; they go into the transaction file only.
    int badLiteralLine = 0;        // 1-based line; the first value line at or after it gets a bad literal
    bool commaInText = false;      // an item name with a comma in it (one field too many)
    bool truncateLastLine = false; // the last line cut in half, without its line end
    bool emptyValueLine = false;   // an empty line among the ORDERI value lines
    bool sectionAtEof = false;     // a section line as the file's last line
    bool injection = false;        // injection attempts in a value, a table name and a column name
};

// Where the faults ended up (1-based line numbers of the transaction file; 0 = not put in).
struct DDFaultLines
{
    int badLiteral = 0;
    int commaInText = 0;
    int truncated = 0;
    int emptyLine = 0;
    int sectionAtEof = 0;
    int injectionValue = 0;
    int injectionTable = 0;
    int injectionColumn = 0;
};

struct DDFile
{
    QString name;              // file name, no folder
    QStringList lines;         // without line ends
    bool lastLineEnded = true; // false when the last line has no CR LF (truncated)
};

struct DDStoreDay
{
    QString storeId;
    QDate opDate;
    QVector<DDSection> sections; // the transaction file's sections, before faults
    DDSection matOrder;          // the DDMO file's rows
    DDSection customers;         // the DDCU file's rows
    QVector<DDSection> menu;     // the DDMenu file's sections (filled also when not written)
    QVector<DDFile> files;       // transaction file first
    DDFaultLines faults;
    qint64 rowCount() const; // rows of the transaction file's sections
};

// The item catalogue of every generated store (code, name, item type, kitchen-print type, price).
struct DDItem
{
    QString code;
    QString name;
    QString itemType;
    QString kpType;
    int price = 0;
    int typeNo = 1;
};
const QVector<DDItem>& ddCatalogue();

// Builds one store-day in memory. storeId must be a plain store code (letters, digits, "-").
DDStoreDay generateStoreDay(const QString& storeId, const DDGenOptions& options);

// Writes the store-day's files into the folder (created when missing); returns their paths.
// Throws zel::Error.
QStringList writeStoreDay(const DDStoreDay& day, const QString& folder);

// A night of several stores: the store-days of every store on `days` consecutive operating dates
// from options.opDate, written into the folder (material-order files only when orderFiles is
// set); returns them, store by store. Throws zel::Error.
QVector<DDStoreDay> writeStoreDays(const QStringList& storeIds, int days, const DDGenOptions& options,
                                   const QString& folder, bool orderFiles);

// The lines of a TABLECSV file made of the sections.
QStringList tableCsvLines(const QVector<DDSection>& sections);

// DD file name of a kind ("DD", "DDMO", "DDCU", "DDMenu") for a store and date.
QString ddFileName(const QString& kind, const QDate& date, const QString& storeId, bool lowerCase = false);

} // namespace zel::tools
