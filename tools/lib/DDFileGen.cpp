/*
 * Generates a made-up operating day for a store and writes it as comma-separated text files.
 * generateStoreDay seeds one random stream from seed, store and date, builds table rows bill by
 * bill, then adds the closing row, stock, staff, ticket and customer rows. The text faults asked
 * for in the options go into a copy of the sections or into the finished lines, and day.faults
 * notes their line numbers, so day.sections keeps the rows without them. writeStoreDay puts the
 * lines on disk, and writeStoreDays repeats both steps per store and day. Draws depend on their
 * order: one added midway changes what follows.
 */
#include "tools/lib/DDFileGen.h"

#include "platform/Error.h"
#include "platform/TextFile.h"
#include "platform/WinPath.h"

#include <QDir>
#include <QTime>
#include <random>

namespace zel::tools {

namespace {

// One random stream per store-day: std::mt19937's output is fixed by the standard, and every
// draw below goes through next(), so a seed gives the same files on every platform.
class Rng
{
public:
    explicit Rng(quint32 seed) : m_gen(seed) {}
    // Gives 0 to n - 1. For n of 1 or less it returns 0 without drawing, so a choice with one
    // outcome leaves the stream where it was and later values do not shift.
    int below(int n) { return n <= 1 ? 0 : int(m_gen() % quint32(n)); }
    // Both ends are included: range(1, 6) is 1 + below(6), so 1 to 6. With hi at or below lo the
    // result is lo, and nothing is drawn.
    int range(int lo, int hi) { return lo + below(hi - lo + 1); }
    // below(100) gives 0 to 99, so chance(3) holds for 0, 1 and 2. It draws one number whatever
    // the percentage, even for 0 or 100.
    bool chance(int percent) { return below(100) < percent; }

private:
    std::mt19937 m_gen;
};

// Folds the store code and the day number into the seed, so stores and days get streams of their
// own from one option value. The unsigned arithmetic wraps at 32 bits, which is well defined. The
// factor 31 makes character order count: "12" adds 49 * 31 + 50 = 1569, "21" adds 50 * 31 + 49 =
// 1599.
quint32 mixSeed(quint32 seed, const QString& storeId, const QDate& date)
{
    quint32 h = seed ^ 0x9E3779B9u;
    for (const QChar c : storeId)
        h = h * 31u + c.unicode();
    // The day number goes in last, so two days in a row give seeds that differ by 1. Any change to
    // this formula changes the generated data of every store-day.
    h = h * 31u + quint32(date.toJulianDay());
    return h;
}

// Field texts as the stores write them.
QString txt(const QString& s)
{
    // Inner single quotes are doubled, so O'Brien becomes 'O''Brien' and the text stays one
    // literal. An empty string becomes '', which is a written value and not the same field as
    // kEmpty or kNull.
    QString q = s;
    q.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}
QString hashTxt(const QString& s)
{
    // The second way of quoting a text. A # inside s is not doubled, so s must not contain one;
    // texts that do, such as the user field of the card log, go through txt() instead.
    return QLatin1Char('#') + s + QLatin1Char('#');
}
QString dateTime(const QDate& d, const QTime& t = QTime(0, 0))
{
    // Without a time the value is midnight, which is how the operating dates are written. Only a
    // few columns, such as TxnDate and SlipDate, pass a real time.
    return QLatin1Char('\'') + d.toString(QStringLiteral("yyyy/MM/dd")) + QLatin1Char(' ') +
           t.toString(QStringLiteral("hh:mm:ss")) + QLatin1Char('\'');
}
QString hashDate(const QDate& d)
{
    // The same day as dateTime() gives, but between # signs and without a time part. Rows mix both
    // forms within one column, so a reader of the files meets each.
    return hashTxt(d.toString(QStringLiteral("yyyy/MM/dd")));
}
// Written as a bare word. Passing it through txt() would turn it into the four-letter text 'NULL'.
const QString kNull = QStringLiteral("NULL");
const QString kEmpty; // an empty field: NULL to every reader
// Amounts are kept in cents and written bare: "180", "12.5", "-30".
QString cents(qint64 c)
{
    // The sign is taken off first, because / and % on a negative number would put a minus into
    // both parts. Traced: 18000 gives "180"; 1250 gives "12", fraction 50, ".50", and "12.5" once
    // the zero is cut; 5 gives "0.05"; -3000 gives "-30".
    const bool neg = c < 0;
    const qint64 a = neg ? -c : c;
    QString s = QString::number(a / 100);
    const qint64 frac = a % 100;
    if (frac != 0) {
        s += QLatin1Char('.') + QStringLiteral("%1").arg(frac, 2, 10, QLatin1Char('0'));
        // One zero at most can go: a fraction of 00 never gets here, so the point keeps at least
        // one digit behind it.
        if (s.endsWith(QLatin1Char('0')))
            s.chop(1);
    }
    return neg ? QLatin1Char('-') + s : s;
}
QString num(qint64 n)
{
    return QString::number(n);
}
QString hhmm(int minutes)
{
    // QTime wraps after 24 hours, so 1440 would read as 00:00 again. The callers stay below that:
    // the latest bill is at minute 1438, written 23:58.
    return QTime(0, 0).addSecs(minutes * 60).toString(QStringLiteral("hh:mm"));
}

// Collects one table's rows beside its column names. The finished section is taken from the member
// s, after which the builder is no longer needed.
struct SectionBuilder
{
    DDSection s;
    SectionBuilder(const QString& table, const QString& cols)
    {
        s.table = table;
        // The names are split at bare commas, so the list must hold no blanks around them: a blank
        // would become part of the column name and be written to the file.
        s.columns = cols.split(QLatin1Char(','));
    }
    void add(QStringList row)
    {
        // A row is matched to the columns by position alone, so a missing or extra field would
        // shift the values after it. The check works only in builds with assertions enabled; when
        // adding a column, extend each add() call of that table too.
        Q_ASSERT(row.size() == s.columns.size());
        s.rows << std::move(row);
    }
};

// The position gives the material number: the first entry is M0001, the twelfth M0012. Reordering
// therefore renames materials, and the order file needs at least six entries.
const QStringList kMaterials = {QStringLiteral("牛肉"), QStringLiteral("排骨"),   QStringLiteral("豬絞肉"),
                                QStringLiteral("青菜"), QStringLiteral("麵粉"),   QStringLiteral("紅茶葉"),
                                QStringLiteral("珍珠"), QStringLiteral("雞胸肉"), QStringLiteral("白米"),
                                QStringLiteral("醬油"), QStringLiteral("沙拉油"), QStringLiteral("鮮奶")};
// Staff take these names in turn by s % 10, so the eleventh person has the first name again under
// a new user number. Customers borrow just the first character as a surname.
const QStringList kStaff = {QStringLiteral("王小明"), QStringLiteral("陳美玲"), QStringLiteral("林志豪"),
                            QStringLiteral("張雅婷"), QStringLiteral("李建宏"), QStringLiteral("黃淑芬"),
                            QStringLiteral("吳家豪"), QStringLiteral("劉怡君"), QStringLiteral("蔡宗翰"),
                            QStringLiteral("楊佩珊")};

// The running figures of one bill while its rows are built. Finished bills are kept until the end
// of the loop, because the late lines, the night card entry and a ticket refer to the first or
// last of them.
struct Bill
{
    QString checkNo;
    int minute = 0; // minutes after midnight
    bool closed = true;
    bool deleted = false;
    // In cents, like each amount passed to cents(). discount, deduct, doAmt and prePay are held as
    // positive numbers and subtracted when check is worked out, though their item lines carry
    // negative prices.
    qint64 orderAmt = 0, service = 0, discount = 0, deduct = 0, check = 0, tax = 0;
    // pay[0] to pay[3] are written as PayAmt1 to PayAmt4. Together with cash they must add up to
    // check.
    qint64 cash = 0, pay[4] = {0, 0, 0, 0}, prePay = 0, doAmt = 0;
    int persons = 1;
    QString vip;
    QString posId;
};

} // namespace

// The articles that both the menu and the bills draw on, so a sold code is also found in the menu
// file. Prices here are whole units, not cents; the bill loop multiplies them by 100.
const QVector<DDItem>& ddCatalogue()
{
    // Built at the first call and then shared by reference. Bills pick by position, so inserting,
    // removing or reordering an item changes the generated bills, and the production report needs
    // at least four items. The name with an apostrophe sends a quote through txt() in ordinary
    // rows.
    static const QVector<DDItem> items = {
        {QStringLiteral("A001"), QStringLiteral("牛肉麵"), QStringLiteral("A"), QStringLiteral("K1"), 180, 1},
        {QStringLiteral("A002"), QStringLiteral("排骨飯"), QStringLiteral("A"), QStringLiteral("K1"), 150, 1},
        {QStringLiteral("A003"), QStringLiteral("滷肉飯"), QStringLiteral("A"), QStringLiteral("K1"), 60, 1},
        {QStringLiteral("B001"), QStringLiteral("燙青菜"), QStringLiteral("B"), QStringLiteral("K2"), 50, 2},
        {QStringLiteral("B002"), QStringLiteral("小籠包"), QStringLiteral("B"), QStringLiteral("K3"), 120, 2},
        {QStringLiteral("B003"), QStringLiteral("酸辣湯"), QStringLiteral("B"), QStringLiteral("K2"), 60, 2},
        {QStringLiteral("B004"), QStringLiteral("鹽酥雞排"), QStringLiteral("B"), QStringLiteral("K3"), 85,
         2},
        {QStringLiteral("D001"), QStringLiteral("珍珠奶茶"), QStringLiteral("D"), QStringLiteral("K4"), 55,
         3},
        {QStringLiteral("D002"), QStringLiteral("紅茶"), QStringLiteral("D"), QStringLiteral("K4"), 30, 3},
        {QStringLiteral("D003"), QStringLiteral("O'Brien 特調"), QStringLiteral("D"), QStringLiteral("K4"),
         95, 3},
    };
    return items;
}

// Counts the rows of the transaction tables only. Material orders, customers and the menu are held
// in other members, and sections added as faults are not in this list, so the figure can differ
// from the value lines in the file.
qint64 DDStoreDay::rowCount() const
{
    qint64 n = 0;
    for (const DDSection& s : sections)
        n += s.rows.size();
    return n;
}

QString ddFileName(const QString& kind, const QDate& date, const QString& storeId, bool lowerCase)
{
    const QString base = kind + date.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('_') + storeId;
    // In the lower-case form only the base is lowered while the extension goes to capitals: kind
    // DD and store S01 give a name starting with dd, ending in _s01.TXT. The other form keeps the
    // base as it is and ends in .txt.
    return lowerCase ? base.toLower() + QStringLiteral(".TXT") : base + QStringLiteral(".txt");
}

// Turns sections into a marker line, a column line and one line per row. generateStoreDay has a
// loop of its own for the transaction file, because it must note line numbers; a change of format
// has to be made in both places.
QStringList tableCsvLines(const QVector<DDSection>& sections)
{
    QStringList lines;
    for (const DDSection& s : sections) {
        if (s.rows.isEmpty())
            continue; // no section for a table without rows
        lines << QStringLiteral("TABLECSV_") + s.table << s.columns.join(QLatin1Char(','));
        for (const QStringList& r : s.rows)
            lines << r.join(QLatin1Char(','));
    }
    return lines;
}

namespace {

// The fixed master data, the same for every store and day and without any random draw, so asking
// for the menu file does not disturb the other data.
QVector<DDSection> menuSections()
{
    SectionBuilder type(QStringLiteral("MENUTYPE"),
                        QStringLiteral("TypeNo,TypeName,Price1Cap,Price2Cap,Price3Cap,Discount,Remark"));
    type.add({num(1), txt(QStringLiteral("主餐")), txt(QStringLiteral("內用")), txt(QStringLiteral("外帶")),
              kEmpty, txt(QStringLiteral("Y")), kNull});
    type.add({num(2), txt(QStringLiteral("小菜湯品")), txt(QStringLiteral("內用")),
              txt(QStringLiteral("外帶")), kEmpty, txt(QStringLiteral("Y")), kNull});
    // The price captions of this type are cup sizes between # signs, while the other two types use
    // quoted texts.
    type.add({num(3), txt(QStringLiteral("飲料")), hashTxt(QStringLiteral("中杯")),
              hashTxt(QStringLiteral("大杯")), kEmpty, txt(QStringLiteral("N")), kNull});
    SectionBuilder item(QStringLiteral("MENUITEM"),
                        QStringLiteral("TypeNo,ItemNo,ItemName,ItemCode,ItemType,Price1,Price2,Price3,KPtype,"
                                       "OpenCode,ImgFile,Remark,AvailTime,CtrlFlag"));
    int no = 0;
    for (const DDItem& it : ddCatalogue()) {
        ++no;
        // The item number is the place in the catalogue padded to three digits, 001 for the first.
        // The second price is always 10 above the first: 180 and 190 for the first item. Bill
        // lines charge the first price even for take-out.
        item.add({num(it.typeNo), txt(QStringLiteral("%1").arg(no, 3, 10, QLatin1Char('0'))), txt(it.name),
                  txt(it.code), txt(it.itemType), num(it.price), num(it.price + 10), kEmpty, txt(it.kpType),
                  kNull, kEmpty, kNull, txt(QStringLiteral("10:00-22:00")), txt(QString())});
    }
    SectionBuilder note(QStringLiteral("MENUNOTE"), QStringLiteral("TypeNo,ListNo,ItemNote,Remark"));
    note.add({num(1), num(1), txt(QStringLiteral("不要蔥")), kNull});
    note.add({num(1), num(2), txt(QStringLiteral("加辣")), kNull});
    note.add({num(3), num(1), txt(QStringLiteral("少冰")), kNull});
    note.add({num(3), num(2), txt(QStringLiteral("半糖")), kNull});
    SectionBuilder shift(QStringLiteral("SHIFT"), QStringLiteral("ShiftID,ShiftName,TimeB,TimeE,Remark"));
    shift.add({txt(QStringLiteral("1")), txt(QStringLiteral("早班")), txt(QStringLiteral("09:00")),
               txt(QStringLiteral("16:00")), kNull});
    shift.add({txt(QStringLiteral("2")), txt(QStringLiteral("晚班")), txt(QStringLiteral("16:00")),
               txt(QStringLiteral("23:59")), kNull});
    // Time windows: an ordinary one, one over midnight, one written "9:00", one with no bounds.
    SectionBuilder win(QStringLiteral("RPTTIMESET"), QStringLiteral("ListNo,RptTimeName,TimeB,TimeE,Remark"));
    win.add({num(1), txt(QStringLiteral("午餐")), txt(QStringLiteral("11:00")), txt(QStringLiteral("14:00")),
             kNull});
    win.add({num(2), txt(QStringLiteral("宵夜")), txt(QStringLiteral("22:00")), txt(QStringLiteral("02:00")),
             kNull});
    win.add({num(3), txt(QStringLiteral("早午餐")), txt(QStringLiteral("9:00")), txt(QStringLiteral("10:00")),
             kNull});
    win.add({num(4), txt(QStringLiteral("全日")), kEmpty, kNull, kNull});
    // Codes: pay types 1, 2, 4, 5 (no 3); kitchen-print types without K4; department codes.
    SectionBuilder code(QStringLiteral("xxCODE"), QStringLiteral("CodeType,Code,Dscp,Remark"));
    const QList<QPair<QString, QString>> pays = {{QStringLiteral("1"), QStringLiteral("信用卡")},
                                                 {QStringLiteral("2"), QStringLiteral("悠遊卡")},
                                                 {QStringLiteral("4"), QStringLiteral("禮券")},
                                                 {QStringLiteral("5"), QStringLiteral("行動支付")}};
    for (const auto& p : pays)
        code.add({txt(QStringLiteral("PayType")), txt(p.first), txt(p.second), kNull});
    code.add(
        {txt(QStringLiteral("KPType")), txt(QStringLiteral("K1")), txt(QStringLiteral("主廚房")), kNull});
    code.add(
        {txt(QStringLiteral("KPType")), txt(QStringLiteral("K2")), txt(QStringLiteral("湯品區")), kNull});
    code.add(
        {txt(QStringLiteral("KPType")), txt(QStringLiteral("K3")), txt(QStringLiteral("點心區")), kNull});
    // The codes "1" and "01" stand for different items. Read as numbers both would be 1 and one
    // would overwrite the other, so these codes have to be kept as texts.
    const QList<QPair<QString, QString>> depts = {{QStringLiteral("1"), QStringLiteral("A001")},
                                                  {QStringLiteral("01"), QStringLiteral("A002")},
                                                  {QStringLiteral("00"), QStringLiteral("B001")},
                                                  {QStringLiteral("20"), QStringLiteral("D001")},
                                                  {QStringLiteral("A1"), QStringLiteral("D002")}};
    for (const auto& d : depts)
        code.add({txt(QStringLiteral("ItemCodeType")), txt(d.first), txt(d.second), kNull});
    return {type.s, item.s, note.s, shift.s, win.s, code.s};
}

} // namespace

// Builds the data and the finished file lines in memory; nothing is written to disk here. A store
// code that is empty or holds anything but ASCII letters, digits and hyphens throws Error before
// any row is made.
DDStoreDay generateStoreDay(const QString& storeId, const DDGenOptions& o)
{
    // The code becomes part of file names, check numbers and ticket numbers, which is why it is
    // checked first. The limit of 128 is needed because isLetterOrNumber() also accepts letters of
    // other scripts.
    bool plain = !storeId.isEmpty();
    for (const QChar c : storeId)
        plain = plain && (c.isLetterOrNumber() && c.unicode() < 128 ? true : c == QLatin1Char('-'));
    if (!plain)
        throw Error(QStringLiteral("Not a plain store code: ") + storeId);

    // One stream for this store and day, so the result does not depend on which other days were
    // generated before. The fault options draw nothing from it: the same seed gives the same
    // underlying rows with and without faults.
    Rng rng(mixSeed(o.seed, storeId, o.opDate));
    DDStoreDay day;
    day.storeId = storeId;
    day.opDate = o.opDate;
    const QDate d = o.opDate;
    const QString sid = txt(storeId);
    const QVector<DDItem>& cat = ddCatalogue();

    SectionBuilder mcheck(QStringLiteral("M_CHECK"),
                          QStringLiteral("StoreID,OPDate,custtotal,orderamt,service,discount,cashamt,cardamt,"
                                         "signamt,ppayamt,otheramt,tax,checkamt,Remark"));
    SectionBuilder ocheck(QStringLiteral("OCHECK"),
                          QStringLiteral("StoreID,CheckNo,OPDate,BillTime,DelMark,ShiftID,POSID,CustTotal,"
                                         "OrderAmt,Service,Discount,Tax,CheckAmt,DeductAmt,CashAmt,PayAmt1,"
                                         "PayAmt2,PayAmt3,PayAmt4,PayType,VIPNo,Remark,PrePayAmt,DOAmt"));
    SectionBuilder orderh(QStringLiteral("ORDERH"),
                          QStringLiteral("StoreID,OrderPID,CheckNo,TblNo,AreaNo,OPDate,Remark"));
    SectionBuilder orderi(
        QStringLiteral("ORDERI"),
        QStringLiteral("StoreID,RefCheckNo,OPDate,ItemCode,ItemName,ItemType,RefKPType,Price,"
                       "Qty,Amt,PriceType,PriceCap,TypeNo,POSID,DelMark,Remark"));
    SectionBuilder invoice(QStringLiteral("INVOICE"),
                           QStringLiteral("StoreID,CheckNo,InvNO,InvAmt,DelMark,OPDate,Remark"));
    SectionBuilder vcard(
        QStringLiteral("VCardLog"),
        QStringLiteral("TxnDate,TxnDept,refcheckno,TxnType,VIPNo,UserID,POSID,TxnPoint,Remark"));

    // The two-digit year keeps check, batch and order numbers short. The further tickets use a
    // four-digit year instead.
    const QString dayCode = d.toString(QStringLiteral("yyMMdd"));
    QVector<Bill> bills;
    bills.reserve(o.bills);
    qint64 totals[12] = {}; // closing-row sums
    // The start is at most 80000000, which leaves nearly twenty million numbers before the eight
    // digits would overflow into nine. The number rises only when an invoice row is written, so a
    // day's invoices are consecutive.
    int invNo = rng.range(10000000, 80000000);
    // Counting starts at 1, and the special cases below hang on remainders of b. They fall on the
    // same bill numbers whatever the seed, and a day with few bills lacks the rarer ones.
    for (int b = 1; b <= o.bills; ++b) {
        Bill bill;
        // Store, date and a five-digit counter, so bill 7 ends in 00007. Check numbers therefore
        // do not repeat between days or bills of one store.
        bill.checkNo = storeId + dayCode + QStringLiteral("%1").arg(b, 5, 10, QLatin1Char('0'));
        // Minutes 630 to 1349, which is 10:30 to 22:29.
        bill.minute = 10 * 60 + 30 + rng.below(12 * 60);
        if (b % 97 == 0)
            bill.minute = 23 * 60 + 50 + rng.below(9); // a late bill in the night window
        // Bills 3, 7, 60 and 74 are the first open ones. An open bill still gets items, amounts
        // and an order row, but no bill time, no invoice and no share in the closing totals.
        bill.closed = !(b % 53 == 7 || b % 71 == 3);
        // Bill 5 is the first. Deletion is only a mark: the rows stay in the file, and just the
        // closing totals leave the bill out.
        bill.deleted = b % 61 == 5;
        bill.persons = rng.range(1, 6);
        bill.posId = rng.chance(60) ? QStringLiteral("POS1") : QStringLiteral("POS2");
        // The number comes from the same 500 values as those in the customer file. Both are drawn
        // separately, so a bill may name a customer that the file does not contain.
        if (rng.chance(20))
            bill.vip = QStringLiteral("V%1").arg(rng.range(1, 500), 6, 10, QLatin1Char('0'));
        const QString chk = txt(bill.checkNo);
        // Item lines; most bills eat in, some take out (TblNo 0 or area 90 and over).
        const int lines = rng.range(1, std::max(1, o.maxLinesPerBill));
        const bool takeOut = rng.chance(12);
        const QString priceType = takeOut ? QStringLiteral("2") : QStringLiteral("1");
        const QString priceCap = takeOut ? QStringLiteral("外帶") : QStringLiteral("內用");
        const QString dateLit = (b % 5 == 0) ? hashDate(d) : dateTime(d);
        for (int l = 0; l < lines; ++l) {
            const DDItem& it = cat.at(rng.below(cat.size()));
            const int qty = rng.chance(80) ? 1 : rng.range(2, 4);
            qint64 price = qint64(it.price) * 100;
            // The first line of bills 1, 42, 83 and so on. An item at 180 is then sold at 18050
            // cents, written 180.5, so fractions occur in the data.
            if (b % 41 == 1 && l == 0)
                price += 50; // a price with cents
            qint64 amt = price * qty;
            // A free line keeps its unit price and quantity but has amount 0, so price times
            // quantity does not equal the amount there. It also adds nothing to orderAmt.
            const bool free = rng.chance(3);
            if (free)
                amt = 0;
            if (!free)
                bill.orderAmt += amt;
            // Bills 11, 100 and so on have NULL as item type on their first line, though the item
            // code still tells which article it is.
            const QString itemType = (b % 89 == 11 && l == 0) ? kNull : txt(it.itemType);
            orderi.add({sid, chk, dateLit, txt(it.code), txt(it.name), itemType, txt(it.kpType), cents(price),
                        num(qty), cents(amt), txt(priceType), (l % 2) ? hashTxt(priceCap) : txt(priceCap),
                        num(it.typeNo), txt(bill.posId), txt(QString()),
                        free ? txt(QStringLiteral("招待")) : kEmpty});
        }
        // Special lines, each class now and then.
        auto special = [&](const QString& code, const QString& name, const QString& type, const QString& kp,
                           qint64 price, int qty) {
            // Adds just the item line and leaves the bill alone: a caller whose line changes the
            // bill must book it there as well. These amounts are not in orderAmt, so adding up all
            // lines of a bill need not give OrderAmt. Type number 9 has no row in the menu types,
            // and type and kp arrive already quoted.
            orderi.add({sid, chk, dateLit, txt(code), txt(name), type, kp, cents(price), num(qty),
                        cents(price * qty), txt(QStringLiteral("1")), txt(QStringLiteral("內用")), num(9),
                        txt(bill.posId), txt(QString()), kNull});
        };
        // Bills 2, 25, 48 and so on. The line shows -50 and doAmt takes the same 5000 cents as a
        // positive number, so the two must be changed together.
        if (b % 23 == 2) { // a coupon tied to the kitchen (DO)
            special(QStringLiteral("Z101"), QStringLiteral("折價券"), txt(QStringLiteral("C")),
                    txt(QStringLiteral("K1")), -5000, 1);
            bill.doAmt += 5000;
        }
        // Bills 3, 32 and so on. Bill 3 is also open, so its prepayment appears in the bill row
        // but not in the closing totals.
        if (b % 29 == 3) { // prepayment used (PP)
            special(QStringLiteral("Z102"), QStringLiteral("預付款扣抵"), txt(QStringLiteral("C")), kNull,
                    -10000, 1);
            bill.prePay += 10000;
        }
        if (b % 31 == 4) // non-income, upper and lower case (NI)
            special(QStringLiteral("Z103"), QStringLiteral("代收停車費"),
                    txt(b % 2 ? QStringLiteral("NI") : QStringLiteral("ni")), kNull, 3000, 1);
        // The line is the only trace of this amount: neither the bill's check nor its payments
        // change. The same goes for the collected money in the step before.
        if (b % 37 == 5) // cash out, also on open bills (CO)
            special(QStringLiteral("Z104"), QStringLiteral("支出-雜支"), txt(QStringLiteral("C")), kNull,
                    -20000, 1);
        // The 30 goes into discount, not deduct, although the line is a separate item. deduct is
        // kept for redeemed points.
        if (b % 19 == 6) { // a deduction on the bill (IA)
            special(QStringLiteral("Z105"), QStringLiteral("折讓"), txt(QStringLiteral("IA")), kNull, -3000,
                    1);
            bill.discount += 3000;
        }
        if (b % 43 == 8) // a deduction and its reversal: the bill's IA lines sum to 0
        {
            special(QStringLiteral("Z105"), QStringLiteral("折讓"), txt(QStringLiteral("IA")), kNull, -2000,
                    1);
            special(QStringLiteral("Z105"), QStringLiteral("折讓"), txt(QStringLiteral("IA")), kNull, 2000,
                    1);
        }
        if (!bill.vip.isEmpty() && rng.chance(30)) { // points redeemed
            // 10 to 50 points in steps of ten, each worth 1. For 30 points the line has price -1,
            // quantity 30 and amount -30, and deduct grows by 3000 cents.
            const int points = rng.range(1, 5) * 10;
            special(QStringLiteral("Z106"), QStringLiteral("點數抵扣"), txt(QStringLiteral("P")), kNull, -100,
                    points);
            bill.deduct += qint64(points) * 100;
        }
        if (b % 47 == 9) // a give-away at price 0
            special(QStringLiteral("Z107"), QStringLiteral("贈品"), txt(QStringLiteral("A")),
                    txt(QStringLiteral("K1")), 0, 1);

        // Ten percent of the order, rounded down to whole units by the two divisions: 18050 gives
        // 1805, then 18, then 1800 cents. Take-out bills pay none.
        bill.service = takeOut ? 0 : (bill.orderAmt / 10 / 100) * 100;
        // Needs all the special lines above to be booked already. The floor of 0 matters on small
        // bills: an order of 60 with service 6 and a prepayment of 100 would come to -34, and is
        // written as 0.
        bill.check = std::max<qint64>(0, bill.orderAmt + bill.service - bill.discount - bill.deduct -
                                             bill.doAmt - bill.prePay);
        // The tax is contained in the bill, as 5 parts of 105, and rounded down to whole units: a
        // bill of 19850 cents gives 99250 / 105 = 945, then 900, written "9". It is not added to
        // check.
        bill.tax = (bill.check * 5 / 105 / 100) * 100;
        // Payment: cash and four other amounts that sum to the bill exactly.
        static const QStringList payTypes = {
            QString(),           QStringLiteral("1"),   QStringLiteral("2"), QStringLiteral("3"),
            QStringLiteral("4"), QStringLiteral("X"),   QStringLiteral("5"), QStringLiteral("6"),
            QStringLiteral("7"), QStringLiteral("NULL")};
        // Index 0, the empty type, has 55 percent to itself and one further chance in ten of the
        // rest. The second number is drawn only in the latter case.
        const int pick = rng.chance(55) ? 0 : rng.below(payTypes.size());
        const QString payType = payTypes.at(pick);
        // This test has to come first. "X" is one character long too and would otherwise end in
        // the branch that books everything under pay amount 4.
        if (payType == QLatin1String("X")) {
            bill.pay[0] = bill.check / 2;
            // Cash takes what is left and not a second half, so an odd number of cents would not
            // get lost: 19850 splits into 9925 and 9925.
            bill.cash = bill.check - bill.pay[0];
        } else if (payType.size() == 1 && payType.at(0) >= QLatin1Char('1') &&
                   payType.at(0) <= QLatin1Char('4')) {
            // The digit selects the field: type "2" fills pay[1], written as PayAmt2.
            bill.pay[payType.toInt() - 1] = bill.check;
        } else if (payType.size() == 1) {
            bill.pay[3] = bill.check; // the other pay types are booked with pay amount 4
        } else {
            // Reached by the empty type and by "NULL", the two whose length is not 1.
            bill.cash = bill.check;
        }
        // A missing time is what shows that a bill is open. It is written as '' on odd bills and
        // as NULL on even ones, so a reader must treat both alike.
        const QString billTime = bill.closed ? txt(hhmm(bill.minute)) : (b % 2 ? txt(QString()) : kNull);
        // Shift 1 ends before 16:00, in step with the bounds in the SHIFT rows. Bills 13, 63 and
        // so on leave the field empty, even though they have a time.
        const QString shift =
            b % 50 == 13 ? kEmpty : txt(bill.minute < 16 * 60 ? QStringLiteral("1") : QStringLiteral("2"));
        const QString vip = bill.vip.isEmpty() ? (b % 2 ? kEmpty : txt(QString())) : txt(bill.vip);
        // The fields follow the column list of OCHECK one by one. Dates change to the # form on
        // every seventh bill, and an unset deletion mark is NULL on every third and '' otherwise,
        // so equal meanings appear in different spellings.
        ocheck.add({sid,
                    chk,
                    (b % 7 == 0) ? hashDate(d) : dateTime(d),
                    billTime,
                    bill.deleted ? txt(QStringLiteral("X")) : (b % 3 ? txt(QString()) : kNull),
                    shift,
                    txt(bill.posId),
                    num(bill.persons),
                    cents(bill.orderAmt),
                    cents(bill.service),
                    cents(bill.discount),
                    cents(bill.tax),
                    cents(bill.check),
                    cents(bill.deduct),
                    cents(bill.cash),
                    cents(bill.pay[0]),
                    cents(bill.pay[1]),
                    cents(bill.pay[2]),
                    cents(bill.pay[3]),
                    payType == QLatin1String("NULL") ? kNull : txt(payType),
                    vip,
                    b == 1 ? txt(QStringLiteral("老闆's 朋友")) : kNull,
                    cents(bill.prePay),
                    cents(bill.doAmt)});
        // Table orders: one row per bill, a take-out bill now and then with two.
        const int tbl = takeOut ? 0 : rng.range(1, 30);
        // Take-out bills have table 0 and an area from 90 to 92; the others have tables 1 to 30 in
        // areas 1 to 3. Both signs agree with the price type on the item lines.
        const int area = takeOut ? 90 + rng.below(3) : rng.range(1, 3);
        orderh.add({sid, txt(bill.checkNo + QStringLiteral("-1")), chk, num(tbl), num(area),
                    (b % 4 == 0) ? hashDate(d) : dateTime(d), kNull});
        // The second row repeats the check number under a new order number ending in -2. Joining
        // bills to orders by check number thus finds two rows here, and would double the bill's
        // amounts if summed after the join.
        if (takeOut && b % 3 == 0)
            orderh.add({sid, txt(bill.checkNo + QStringLiteral("-2")), chk, num(0), num(area), dateTime(d),
                        txt(QStringLiteral("追加"))});
        if (bill.closed && bill.check > 0)
            invoice.add({sid, chk, txt(QStringLiteral("AB%1").arg(invNo++)), cents(bill.check),
                         bill.deleted ? txt(QStringLiteral("X")) : txt(QString()), dateTime(d), kNull});
        // Written for open and deleted bills as well. The points earned are whole hundreds of the
        // bill, so 19850 cents give 1 point. A redemption gets a second row with a negative count,
        // which may be taken from cents because one point is worth 1: 3000 becomes -30.
        if (!bill.vip.isEmpty()) {
            const QTime t = QTime(0, 0).addSecs(bill.minute * 60);
            vcard.add({dateTime(d, t), sid, chk, txt(QStringLiteral("ADD")), txt(bill.vip),
                       txt(QStringLiteral("EMP%1#%2").arg(rng.range(1, 9)).arg(bill.posId)), txt(bill.posId),
                       num(bill.check / 10000),
                       txt(QStringLiteral("加點#%1#%2").arg(bill.checkNo, bill.posId))});
            if (bill.deduct > 0)
                vcard.add({dateTime(d, t), sid, chk, txt(QStringLiteral("USE")), txt(bill.vip),
                           txt(QStringLiteral("EMP1#") + bill.posId), txt(bill.posId), cents(-bill.deduct),
                           txt(QStringLiteral("點數抵扣#扣點#") + bill.checkNo)});
        }
        if (bill.closed && !bill.deleted) {
            // The order is that of the amount columns of M_CHECK. Persons are multiplied by 100
            // because the totals are printed with cents(), which divides again. Pay amounts 1 and
            // 2 are summed as card payments, 3 is signed and 4 is other. The twelfth entry stays 0
            // and is not written.
            const qint64 add[12] = {qint64(bill.persons) * 100,
                                    bill.orderAmt,
                                    bill.service,
                                    bill.discount,
                                    bill.cash,
                                    bill.pay[0] + bill.pay[1],
                                    bill.pay[2],
                                    bill.prePay,
                                    bill.pay[3],
                                    bill.tax,
                                    bill.check,
                                    0};
            for (int i = 0; i < 12; ++i)
                totals[i] += add[i];
        }
        bills << bill;
    }
    // Lines entered late for the day before: they carry its operating date (on bill 1 and on the
    // last bill).
    for (const Bill* b :
         {bills.isEmpty() ? nullptr : &bills.first(), bills.size() < 2 ? nullptr : &bills.last()})
        if (b)
            orderi.add({sid, txt(b->checkNo), dateTime(d.addDays(-1)), txt(QStringLiteral("A003")),
                        txt(QStringLiteral("滷肉飯")), txt(QStringLiteral("A")), txt(QStringLiteral("K1")),
                        num(60), num(1), num(60), txt(QStringLiteral("1")), txt(QStringLiteral("內用")),
                        num(1), txt(QStringLiteral("POS1")), txt(QString()),
                        txt(QStringLiteral("前日補登"))});
    // A card transaction after midnight, still of this store-day: dated the next day.
    if (!bills.isEmpty())
        vcard.add({dateTime(d.addDays(1), QTime(0, 25)), sid, txt(bills.last().checkNo),
                   txt(QStringLiteral("ADD")), txt(QStringLiteral("V000001")),
                   txt(QStringLiteral("EMP1#POS1")), txt(QStringLiteral("POS1")), num(1),
                   txt(QStringLiteral("夜間加點#") + bills.last().checkNo)});
    // The inconsistentClosing option raises only the last amount, by 100 cents. The closing row
    // then exceeds the sum of its bills by exactly 1, while the bills themselves are unchanged.
    mcheck.add({sid, dateTime(d), cents(totals[0]), cents(totals[1]), cents(totals[2]), cents(totals[3]),
                cents(totals[4]), cents(totals[5]), cents(totals[6]), cents(totals[7]), cents(totals[8]),
                cents(totals[9]), cents(totals[10] + (o.inconsistentClosing ? 100 : 0)),
                txt(QStringLiteral("日結"))});

    const QDate orderDate = d.addDays(1); // the stores order for the next day
    SectionBuilder mslip(QStringLiteral("M_SLIP"), QStringLiteral("StoreID,OPDate,SlipDate,Remark"));
    mslip.add({sid, dateTime(d), dateTime(d, QTime(23, 30)), txt(QStringLiteral("交班單"))});
    SectionBuilder matrpt(QStringLiteral("MATRPT"),
                          QStringLiteral("StoreID,OPDate,SCDate,MatNo,MatName,Qty,Price,SCTime,Remark"));
    SectionBuilder matio(
        QStringLiteral("MATIO"),
        QStringLiteral("StoreID,OPDate,MatNo,MatName,mattype,matunit,matprice,Qty,MatTime,Remark"));
    // A day without bills still reports two materials, so the stock tables and the file are not
    // empty.
    const int mats = o.bills == 0 ? 2 : kMaterials.size();
    for (int m = 0; m < mats; ++m) {
        const QString matNo = QStringLiteral("M%1").arg(m + 1, 4, 10, QLatin1Char('0'));
        // The delivery date is the next day, in # form for each third material. The quantity comes
        // in quarters, from 0.25 to 100, and the price in whole units from 20 to 900.
        matrpt.add({sid, dateTime(d), m % 3 ? dateTime(d.addDays(1)) : hashDate(d.addDays(1)), txt(matNo),
                    txt(kMaterials.at(m)), cents(qint64(rng.range(1, 400)) * 25),
                    cents(qint64(rng.range(20, 900)) * 100), txt(hhmm(22 * 60 + m)), kNull});
        if (m % 2 == 0)
            matio.add({sid, dateTime(d), txt(matNo), txt(kMaterials.at(m)), txt(QStringLiteral("進貨")),
                       txt(QStringLiteral("公斤")), cents(qint64(rng.range(20, 900)) * 100),
                       cents(qint64(rng.range(1, 40)) * 50), txt(hhmm(9 * 60 + m * 5)), kEmpty});
    }
    SectionBuilder prodrpt(QStringLiteral("ProdRPT"), QStringLiteral("StoreID,ProdDate,ItemName,Qty,Remark"));
    for (int i = 0; i < 4; ++i)
        prodrpt.add(
            {sid, i % 2 ? hashDate(d) : dateTime(d), txt(cat.at(i).name), num(rng.range(5, 80)), kNull});
    SectionBuilder prodh(QStringLiteral("ProdH"), QStringLiteral("StoreID,OPDate,Remark"));
    prodh.add({sid, dateTime(d), txt(QStringLiteral("中央廚房備料"))});
    SectionBuilder prodi(QStringLiteral("ProdI"), QStringLiteral("StoreID,OPDate,Remark"));
    for (int i = 0; i < 3; ++i)
        prodi.add({sid, dateTime(d), txt(kMaterials.at(i))});
    SectionBuilder ucard(QStringLiteral("UCardLog"), QStringLiteral("opdate,StoreID,Remark"));
    ucard.add({dateTime(d), sid, txt(QStringLiteral("儲值卡加值"))});
    ucard.add({dateTime(d), sid, txt(QStringLiteral("儲值卡扣款"))});
    // Attendance: up to six punches per person.
    SectionBuilder punch(
        QStringLiteral("PUNCHCARD"),
        QStringLiteral("StoreID,OPDate,UserID,UserName,POSID,workHour,CardTime1,CardTime2,CardTime3,"
                       "CardTime4,Remark"));
    for (int s = 0; s < o.staff; ++s) {
        // Start between 08:30 and 10:30. The end follows 6 to 10 hours and up to 59 minutes later,
        // so the day never passes midnight.
        const int in = 8 * 60 + rng.range(30, 150);
        const int out = in + rng.range(6, 10) * 60 + rng.range(0, 59);
        // The second, fifth, eighth person and so on take an hour off, from four to five hours
        // after the start. The shortest day is six hours, so the break always ends before the last
        // punch.
        const bool split = s % 3 == 1;
        // Worked time in hundredths of an hour, so that cents() can print it. From 09:00 to 17:30
        // is 510 minutes, giving 850 and "8.5"; with the break it is 450 minutes, giving 750 and
        // "7.5".
        const int hours = (out - in - (split ? 60 : 0)) * 100 / 60;
        punch.add(
            {sid, dateTime(d), txt(QStringLiteral("E%1%2").arg(storeId).arg(s + 1, 2, 10, QLatin1Char('0'))),
             txt(kStaff.at(s % kStaff.size())), txt(QStringLiteral("POS1")), cents(hours), txt(hhmm(in)),
             split ? txt(hhmm(in + 240)) : txt(hhmm(out)), split ? txt(hhmm(in + 300)) : kEmpty,
             split ? txt(hhmm(out)) : kNull, s == 0 ? txt(QStringLiteral("店長")) : kNull});
    }
    SectionBuilder poh(QStringLiteral("PO_H"), QStringLiteral("StoreID,Remark"));
    poh.add({sid, txt(QStringLiteral("PO") + storeId + dayCode)});
    SectionBuilder poi(QStringLiteral("PO_I"), QStringLiteral("StoreID,Remark"));
    for (int i = 0; i < 3; ++i)
        poi.add({sid, txt(kMaterials.at(i) + QStringLiteral(" x%1").arg(rng.range(1, 9)))});
    // Tickets: a batch sold here today, tickets redeemed here that another store sold, ticket 123
    // beside 1234, and ticket T000123 that every store claims to have sold (a conflict between files).
    SectionBuilder tkh(
        QStringLiteral("TK_H"),
        QStringLiteral("CSNO,TKBatch,TKType,TKDscp,TKNoB,TKNoE,TKDateS,TKValidDate,TKCount,TKPrice,"
                       "TKAmt,StoreID,Remark"));
    // Written in the TK_H row and again on each ticket of the batch, which is what links the two
    // tables.
    const QString batch = QStringLiteral("B") + storeId + dayCode;
    // Ticket numbers: the same eight every day, or (ticketsByDay) the day's own, keeping their
    // shapes: 123 a prefix of 1234, T000123 the same in every store's file of the day.
    const QString byDay = o.ticketsByDay ? dayCode : QString();
    // Store, optional day and a four-digit place: G, S01 and 0001 when byDay is empty. Places 1 to
    // 5 are used, matching the first and last number, the count of 5 and the amount of 500 in the
    // batch row.
    const auto soldHere = [&](int i) {
        return QStringLiteral("G%1%2%3").arg(storeId, byDay).arg(i, 4, 10, QLatin1Char('0'));
    };
    tkh.add({txt(QStringLiteral("CS01")), txt(batch), txt(QStringLiteral("GIFT")),
             txt(QStringLiteral("餐券")), txt(soldHere(1)), txt(soldHere(5)), dateTime(d),
             dateTime(d.addYears(1)), num(5), num(100), num(500), sid, kNull});
    SectionBuilder tki(
        QStringLiteral("TK_I"),
        QStringLiteral(
            "TKNo,TKType,StoreID,TKDateS,UStoreID,TKDateU,DelMark,CSNO,TKBatch,TKPrice,CheckNo,TKRemark"));
    const QString gift = txt(QStringLiteral("GIFT"));
    for (int i = 1; i <= 5; ++i)
        tki.add({txt(soldHere(i)), gift, sid, dateTime(d), kNull, kEmpty, txt(QString()),
                 txt(QStringLiteral("CS01")), txt(batch), num(100), kNull, kNull});
    // A day without bills has no check to redeem a ticket on, so ticket 123 then gets NULL as its
    // check number while still counting as redeemed here.
    const QString firstCheck = bills.isEmpty() ? QString() : bills.first().checkNo;
    tki.add({txt(byDay + QStringLiteral("123")), gift, txt(QStringLiteral("HQ")), dateTime(d.addDays(-10)),
             sid, dateTime(d), txt(QString()), txt(QStringLiteral("CS01")), kNull, num(100),
             firstCheck.isEmpty() ? kNull : txt(firstCheck), kNull});
    tki.add({txt(byDay + QStringLiteral("1234")), gift, txt(QStringLiteral("HQ")), hashDate(d.addDays(-10)),
             kNull, kNull, txt(QString()), txt(QStringLiteral("CS01")), kNull, num(100), kNull,
             txt(QStringLiteral("未使用"))});
    tki.add({txt(QStringLiteral("T") + byDay + QStringLiteral("000123")), txt(QStringLiteral("MEAL")), sid,
             dateTime(d), kNull, kNull, txt(QString()), txt(QStringLiteral("CS02")), kNull, num(250), kNull,
             kNull});
    // The further tickets: numbered by store, day and place, so that the redemptions of a later
    // day name the tickets an earlier day's file sold.
    const auto ticketNo = [&](const QDate& day, int i) {
        // The day passed in is the day of sale, not always the day of the file. The result is
        // already quoted, so callers must not pass it through txt() again.
        return txt(QStringLiteral("X%1%2%3")
                       .arg(storeId, day.toString(QStringLiteral("yyyyMMdd")))
                       .arg(i, 5, 10, QLatin1Char('0')));
    };
    QVector<int> laterRedeemed;
    // Ten cases in turn, with i as the place in the number. Redemptions name a ticket from three
    // days before, so its sale exists only if that day was generated too, with at least as many
    // extra tickets.
    for (int i = 0; i < o.extraTickets; ++i) {
        const QString extra = txt(QStringLiteral("EXTRA"));
        switch (i % 10) {
        case 0:
        case 1:
        case 2:
        case 3: // sold here today
            tki.add({ticketNo(d, i), gift, sid, dateTime(d), kNull, kEmpty, txt(QString()),
                     txt(QStringLiteral("CS01")), txt(batch), num(100), kNull, kNull});
            break;
        case 4:
        case 5: // sold here three days before (by the same place of that day's file), redeemed today
            // Places 4 and 5 name places 0 and 1 of the earlier file, and 14 and 15 name 10 and
            // 11, which that file sold under its first four cases.
            tki.add({ticketNo(d.addDays(-3), i - 4), gift, sid, dateTime(d.addDays(-3)), sid, dateTime(d),
                     txt(QString()), txt(QStringLiteral("CS01")), kNull, num(100), kNull, extra});
            break;
        case 6: // another store's ticket redeemed here
            tki.add({ticketNo(d.addDays(-10), i), gift, txt(QStringLiteral("HQ")), dateTime(d.addDays(-10)),
                     sid, dateTime(d), txt(QString()), txt(QStringLiteral("CS01")), kNull, num(100), kNull,
                     extra});
            break;
        case 7: // redeemed here, with a sale by this store that the earlier file gave another day (a
                // ticket of that file that no other line of this one names)
            tki.add({ticketNo(d.addDays(-3), i - 5), gift, sid, dateTime(d.addDays(-5)), sid, dateTime(d),
                     txt(QString()), txt(QStringLiteral("CS01")), kNull, num(100), kNull, extra});
            break;
        default: // sold here today and redeemed again further down the file
            tki.add({ticketNo(d, i), gift, sid, dateTime(d), kNull, kNull, txt(QString()),
                     txt(QStringLiteral("CS01")), txt(batch), num(100), kNull, kNull});
            // Remembered and written after the loop, so that other tickets stand between the sale
            // and the redemption of the same number.
            laterRedeemed << i;
            break;
        }
    }
    // The sale data is repeated unchanged and only the redeeming store, its date and the remark
    // are new. Each of these tickets thus has two rows in one file.
    for (int i : std::as_const(laterRedeemed))
        tki.add({ticketNo(d, i), gift, sid, dateTime(d), sid, dateTime(d), txt(QString()),
                 txt(QStringLiteral("CS01")), txt(batch), num(100), kNull, txt(QStringLiteral("EXTRA"))});

    // This is the order in which the tables appear in the file. The faults use it too: ticket
    // items come last, so a cut last line falls on a ticket unless another section is added behind
    // it.
    day.sections = {mcheck.s, ocheck.s, orderh.s, orderi.s, invoice.s, mslip.s, matrpt.s, matio.s, prodrpt.s,
                    prodh.s,  prodi.s,  vcard.s,  ucard.s,  punch.s,   poh.s,   poi.s,    tkh.s,   tki.s};

    // Material orders and customers: plain table text files, every value a literal.
    SectionBuilder mo(QStringLiteral("MatOrder"),
                      QStringLiteral("StoreID,OrderDate,OrderNo,MatNo,MatName,Qty,MatPrice,Remark"));
    for (int m = 0; m < (o.bills == 0 ? 1 : 6); ++m)
        mo.add({sid, dateTime(orderDate), txt(QStringLiteral("MO") + storeId + dayCode),
                txt(QStringLiteral("M%1").arg(m + 1, 4, 10, QLatin1Char('0'))), txt(kMaterials.at(m)),
                num(rng.range(1, 20)), cents(qint64(rng.range(20, 900)) * 100),
                m == 0 ? txt(QStringLiteral("急件")) : kNull});
    day.matOrder = mo.s;
    SectionBuilder cu(
        QStringLiteral("CUST"),
        QStringLiteral("CustNO,CustName,CustSex,IDNo,BirthDate,Mobile,IsuDate,FirstDate,GoodThru,"
                       "TotalAmt,Point,TPoint,BillAddr1,EMail,FmComID,Remark"));
    // One customer per twenty bills, but at least one: 19 bills or none give 1, and 100 give 5.
    // Numbers are drawn with repeats, so a customer can stand twice in one file.
    const int custs = std::max(1, o.bills / 20);
    for (int c = 0; c < custs; ++c) {
        const QString no = QStringLiteral("V%1").arg(rng.range(1, 500), 6, 10, QLatin1Char('0'));
        const QDate birth(1960 + rng.below(45), 1 + rng.below(12), 1 + rng.below(28));
        cu.add({txt(no), txt(kStaff.at(c % kStaff.size()).left(1) + QStringLiteral("先生")),
                txt(c % 2 ? QStringLiteral("M") : QStringLiteral("F")), kNull, dateTime(birth),
                txt(QStringLiteral("09%1").arg(rng.range(10000000, 89999999))), dateTime(d), dateTime(d),
                dateTime(d.addYears(2)), num(0), num(0), num(0),
                txt(QStringLiteral("台北市信義路") + QString::number(c + 1) + QStringLiteral("號")),
                c == 0 ? txt(QStringLiteral("o'neil@example.com")) : kNull, sid, kNull});
    }
    // The store's regular customer, in every day's file.
    cu.add({txt(QStringLiteral("R") + storeId), txt(QStringLiteral("常客")), txt(QStringLiteral("F")), kNull,
            dateTime(QDate(1980, 5, 1)), txt(QStringLiteral("0912345678")), dateTime(QDate(2020, 1, 1)),
            dateTime(QDate(2020, 1, 1)), dateTime(d.addYears(2)), num(0), num(0), num(0),
            txt(QStringLiteral("台北市中山路1號")), kNull, sid, kNull});
    day.customers = cu.s;
    day.menu = menuSections();

    // ---- the transaction file, then its faults ----------------------------------------------
    QVector<DDSection> sections = day.sections;
    // Looks in the copy that receives the faults and gives the first match, or -1. The tables
    // asked for here are always present, even on a day without bills, so the index is used without
    // a check.
    auto sectionIndex = [&](const QString& table) {
        for (int i = 0; i < sections.size(); ++i)
            if (sections[i].table == table)
                return i;
        return -1;
    };
    const int oi = sectionIndex(QStringLiteral("ORDERI"));
    // Field 4 is the item name. The lines are joined without any escaping, so splitting this one
    // at each comma gives 17 parts for 16 columns; only a reader that respects quotes gets it
    // right.
    if (o.commaInText && !sections[oi].rows.isEmpty())
        sections[oi].rows[0][4] = txt(QStringLiteral("雞排,加辣"));
    if (o.injection) {
        const int uc = sectionIndex(QStringLiteral("UCardLog"));
        // Set directly and not through txt(), so the field is not one well-formed literal. The
        // section always has two rows, which makes index 0 valid.
        sections[uc].rows[0][2] = QStringLiteral("'x'); DELETE FROM OCHECK; --'");
        // A text that only looks like an attack: properly quoted, it must load as text.
        const int pi = sectionIndex(QStringLiteral("PO_I"));
        sections[pi].rows[0][1] = txt(QStringLiteral("Robert'); DROP TABLE STORE; --"));
        DDSection badTable;
        badTable.table = QStringLiteral("OCHECK; DROP TABLE STORE; --");
        badTable.columns = {QStringLiteral("StoreID")};
        badTable.rows = {{sid}};
        DDSection badColumn;
        badColumn.table = QStringLiteral("ProdH");
        badColumn.columns = {QStringLiteral("StoreID"),
                             QStringLiteral("Remark) SELECT name FROM sqlite_master; --")};
        badColumn.rows = {{sid, txt(QStringLiteral("x"))}};
        // These two must stay the last sections: their line numbers are looked up from the end of
        // the list.
        sections << badTable << badColumn;
    }

    DDFile dd;
    dd.name = ddFileName(QStringLiteral("DD"), d, storeId, o.lowerCaseNames);
    // This line comes before the first section and moves all later line numbers by one. It is
    // dated the morning after the operating day.
    if (o.dateLine)
        dd.lines << QStringLiteral("FILEDATE_") + d.addDays(1).toString(QStringLiteral("yyyy/MM/dd")) +
                        QStringLiteral(" 06:00:00");
    // Lines of each section's value rows, so the faults can be told where they are.
    QVector<int> firstValueLine(sections.size(), 0);
    for (int i = 0; i < sections.size(); ++i) {
        const DDSection& s = sections[i];
        // The entry in firstValueLine stays 0, which is no valid line number and so marks a
        // section that is not in the file.
        if (s.rows.isEmpty())
            continue;
        dd.lines << QStringLiteral("TABLECSV_") + s.table << s.columns.join(QLatin1Char(','));
        // Lines count from 1. After the marker and the column line the size is the number of the
        // column line, so the first row is one further: in a file without a date line the first
        // section starts its values at 3.
        firstValueLine[i] = dd.lines.size() + 1;
        for (const QStringList& r : s.rows)
            dd.lines << r.join(QLatin1Char(','));
    }
    if (o.commaInText && firstValueLine[oi])
        day.faults.commaInText = firstValueLine[oi];
    // The value stands in the first row of its section. The other two lie in the lines before the
    // rows: the table name two lines above the first value, the column names one line above.
    if (o.injection) {
        day.faults.injectionValue = firstValueLine[sectionIndex(QStringLiteral("UCardLog"))];
        day.faults.injectionTable = firstValueLine[sections.size() - 2] - 2;
        day.faults.injectionColumn = firstValueLine[sections.size() - 1] - 1;
    }
    if (o.badLiteralLine > 0) {
        // The first value line at or after the given line: a number field made "1O0" (letter O),
        // or, in a line without numbers, the first field an unclosed text.
        QVector<bool> isValue(dd.lines.size() + 2, false);
        // Marks the lines that hold values, so that the search below passes over markers, column
        // lines and the date line.
        for (int i = 0; i < sections.size(); ++i)
            for (int r = 0; r < sections[i].rows.size(); ++r)
                isValue[firstValueLine[i] + r] = firstValueLine[i] > 0;
        // If no value line follows the wanted one, nothing is changed and badLiteral keeps its
        // initial value.
        for (int line = o.badLiteralLine; line <= dd.lines.size(); ++line) {
            if (!isValue[line])
                continue;
            QStringList fields = dd.lines[line - 1].split(QLatin1Char(','));
            int f = 0;
            for (int k = 0; k < fields.size(); ++k) {
                bool ok = false;
                fields[k].toDouble(&ok);
                if (ok) {
                    f = k;
                    break;
                }
            }
            bool isNum = false;
            fields[f].toDouble(&isNum);
            fields[f] = isNum ? QStringLiteral("1O0") : QStringLiteral("'bad");
            // Splitting and joining at the same character restores the other fields exactly, even
            // where a text contains a comma.
            dd.lines[line - 1] = fields.join(QLatin1Char(','));
            day.faults.badLiteral = line;
            break;
        }
    }
    // Needs two rows to stand between, so a day without bills gets no empty line. This step
    // follows the other faults because it moves their lines, and firstValueLine is out of date
    // afterwards.
    if (o.emptyValueLine && sections[oi].rows.size() >= 2) {
        const int at = firstValueLine[oi] + 1; // index after the section's second value line
        dd.lines.insert(at, QString());
        for (int* line : {&day.faults.badLiteral, &day.faults.commaInText, &day.faults.injectionValue,
                          &day.faults.injectionTable, &day.faults.injectionColumn})
            if (*line > at)
                ++*line;
        day.faults.emptyLine = at + 1;
    }
    if (o.sectionAtEof) {
        // A marker with neither columns nor rows behind it. It is appended after the empty line
        // was inserted, so its number needs no correction.
        dd.lines << QStringLiteral("TABLECSV_ProdH");
        day.faults.sectionAtEof = dd.lines.size();
    }
    // Has to be the last change, since anything appended later would follow the broken line.
    // Combined with sectionAtEof it cuts the marker itself, leaving the 7 characters TABLECS of
    // 14.
    if (o.truncateLastLine && !dd.lines.isEmpty()) {
        QString& last = dd.lines.last();
        last.truncate(last.size() / 2);
        // Tells writeStoreDay to leave out the final line break, so the file ends in the middle of
        // the line.
        dd.lastLineEnded = false;
        day.faults.truncated = dd.lines.size();
    }
    day.files << dd;

    DDFile moFile;
    moFile.name = ddFileName(QStringLiteral("DDMO"), d, storeId, o.lowerCaseNames);
    // This file and the customer file hold one table each, so they start with the column line and
    // have no marker naming the table.
    moFile.lines << day.matOrder.columns.join(QLatin1Char(','));
    for (const QStringList& r : day.matOrder.rows)
        moFile.lines << r.join(QLatin1Char(','));
    day.files << moFile;
    DDFile cuFile;
    cuFile.name = ddFileName(QStringLiteral("DDCU"), d, storeId, o.lowerCaseNames);
    cuFile.lines << day.customers.columns.join(QLatin1Char(','));
    for (const QStringList& r : day.customers.rows)
        cuFile.lines << r.join(QLatin1Char(','));
    day.files << cuFile;
    if (o.menuFile) {
        DDFile menu;
        menu.name = ddFileName(QStringLiteral("DDMenu"), d, storeId, o.lowerCaseNames);
        menu.lines = tableCsvLines(day.menu);
        day.files << menu;
    }
    return day;
}

// Writes the files in the order of day.files and returns their paths in that order. Existing
// folders are accepted; one that cannot be created throws Error before anything is written.
QStringList writeStoreDay(const DDStoreDay& day, const QString& folder)
{
    const QString dir = nativePath(folder);
    if (!QDir().mkpath(dir))
        throw Error(QStringLiteral("Cannot create the folder ") + dir);
    QStringList paths;
    for (const DDFile& f : day.files) {
        const QString path = QDir(dir).filePath(f.name);
        QString text;
        qsizetype size = 0;
        // The 2 is for the line break. Reserving the whole size first avoids growing the text
        // again and again on large days.
        for (const QString& l : f.lines)
            size += l.size() + 2;
        text.reserve(size);
        for (qsizetype i = 0; i < f.lines.size(); ++i) {
            text += f.lines[i];
            // Each line but the last always gets its break; the last gets one only if the file was
            // not cut short.
            if (i + 1 < f.lines.size() || f.lastLineEnded)
                text += QStringLiteral("\r\n");
        }
        writeAnsiText(path, text);
        paths << path;
    }
    return paths;
}

// Handles one store after the other, each with its days in ascending order, so day d of store s is
// at s * days + d in the result. The date in options is the first day. If an error is thrown,
// files written up to then remain.
QVector<DDStoreDay> writeStoreDays(const QStringList& storeIds, int days, const DDGenOptions& options,
                                   const QString& folder, bool orderFiles)
{
    QVector<DDStoreDay> out;
    for (const QString& store : storeIds)
        for (int d = 0; d < days; ++d) {
            DDGenOptions o = options;
            // Only the date changes between days. The seed can stay the same because mixSeed()
            // works the date in.
            o.opDate = options.opDate.addDays(d);
            DDStoreDay day = generateStoreDay(store, o);
            // Takes away just the file; the order rows stay in day.matOrder. The name is built
            // with the same date and case option as at generation, since otherwise it would not
            // match and the file would be written after all.
            if (!orderFiles)
                day.files.removeIf([&](const DDFile& f) {
                    return f.name == ddFileName(QStringLiteral("DDMO"), o.opDate, store, o.lowerCaseNames);
                });
            writeStoreDay(day, folder);
            // Moved only after writing, because day must not be read once its contents are gone.
            out << std::move(day);
        }
    return out;
}

} // namespace zel::tools
