// Dates in the display formats, fixed-width text and path texts.
#include "basBaseFixture.h"

#include "foundation/basBase.h"

#include <QDate>
#include <QDateTime>

using namespace zel;
using zel::test::BaseFixture;

namespace {
// Drives the date, fixed-width and path functions with plain values and compares the returned
// text. The date functions take their format and separator from the globals gDateFmt and gDateSep,
// so a test sets them before the call that depends on them. Input that can't be used must come
// back as an empty text, and the recorder rec shows that no message box was raised for it.
class DatesTest : public BaseFixture
{
};
// A day above 12 makes a swap of month and day show up at once.
const QDate kXmas(2018, 12, 25);
} // namespace

TEST_F(DatesTest, DBDateDispOfTheSixFormatsAndBothSeparators)
{
    // CC is the year less 1911, so 2018 gives 107. The compact formats have no place for a
    // separator, and YYYY/MM keeps its slash even when the separator is a dash.
    const struct
    {
        const char* fmt;
        const char* slash;
        const char* dash;
    } cases[] = {
        {"YYYY/MM/DD", "2018/12/25", "2018-12-25"},
        {"YY/MM/DD", "18/12/25", "18-12-25"},
        {"CC/MM/DD", "107/12/25", "107-12-25"},
        {"CCMMDD", "1071225", "1071225"},
        {"YYMMDD", "181225", "181225"},
        {"YYYY/MM", "2018/12", "2018/12"},
    };
    // The first call passes the format itself, before gDateFmt is set to it; the later calls rely
    // on the global. The time 23:59:59 must neither show in the text nor push the date on to the
    // 26th.
    for (const auto& c : cases) {
        gDateSep = QStringLiteral("/");
        EXPECT_EQ(DBDateDisp(kXmas, QString::fromLatin1(c.fmt)), QLatin1String(c.slash)) << c.fmt;
        gDateFmt = QString::fromLatin1(c.fmt);
        EXPECT_EQ(DBDateDisp(QDateTime(kXmas, QTime(23, 59, 59))), QLatin1String(c.slash)) << c.fmt;
        gDateSep = QStringLiteral("-");
        EXPECT_EQ(DBDateDisp(kXmas), QLatin1String(c.dash)) << c.fmt;
    }
}

TEST_F(DatesTest, DBDateDispEdgeCases)
{
    gDateSep = QStringLiteral("/");
    gDateFmt = QStringLiteral("YYYY/MM/DD");
    // An era year is padded to two digits only: 1915 - 1911 = 4 gives 04, while 107 keeps its
    // three digits.
    EXPECT_EQ(DBDateDisp(QDate(1915, 3, 4), QStringLiteral("CCMMDD")), QStringLiteral("040304"));
    EXPECT_EQ(DBDateDisp(QStringLiteral("2018-12-25 10:11:12")), QStringLiteral("2018/12/25"));
    EXPECT_EQ(DBDateDisp(QStringLiteral(" 2018/1/5 ")), QStringLiteral("2018/01/05"));
    EXPECT_EQ(DBDateDisp(QVariant()), QString());
    EXPECT_EQ(DBDateDisp(QStringLiteral("not a date")), QString());
    EXPECT_EQ(DBDateDisp(QStringLiteral("2018/02/30")), QString());
    // A bare number is not taken as a count of days.
    EXPECT_EQ(DBDateDisp(42), QString());
    // Outside the table: a pattern of the platform's date formatting.
    EXPECT_EQ(DBDateDisp(kXmas, QStringLiteral("yyyy.mm.dd")), QStringLiteral("2018.12.25"));
    // Single letters give unpadded parts, so January 5 becomes 1/5 and not 01/05.
    gDateFmt = QStringLiteral("m/d/yy");
    EXPECT_EQ(DBDateDisp(QDate(2018, 1, 5)), QStringLiteral("1/5/18"));
    // The setup tool never sets the separator.
    gDateSep.clear();
    gDateFmt = QStringLiteral("YYYY/MM/DD");
    EXPECT_EQ(DBDateDisp(kXmas), QStringLiteral("20181225"));
    EXPECT_TRUE(rec.boxes.isEmpty());
}

TEST_F(DatesTest, DBDateSaveByDisplayFormat)
{
    // The typed text must follow gDateFmt, and the result is always in the form YYYY/MM/DD or
    // empty. 97 + 1911 gives 2008. Month and day need two digits, a dash is accepted where the
    // format has a slash, and impossible dates such as February 29, 2018 are refused. The compact
    // YYMMDD gives an empty text even for a real date.
    const struct
    {
        const char* fmt;
        const char* typed;
        const char* saved;
    } cases[] = {
        {"CC/MM/DD", "97/12/25", "2008/12/25"},
        {"CC/MM/DD", "107/12/25", "2018/12/25"}, // three-digit era years are accepted
        {"CC/MM/DD", "97/02/30", ""},
        {"CC/MM/DD", "97/2/5", ""},
        {"CC/MM/DD", "1071225", ""},
        {"CC/MM/DD", "97-12-25", "2008/12/25"},
        {"YYYY/MM/DD", "2018/12/25", "2018/12/25"},
        {"YYYY/MM/DD", "2018/1/5", ""},
        {"YYYY/MM/DD", "2018/13/01", ""},
        {"YYYY/MM/DD", "", ""},
        {"YY/MM/DD", "18/12/25", "2018/12/25"},
        {"YY/MM/DD", " 18/12/25 ", "2018/12/25"},
        {"YY/MM/DD", "18/02/29", ""},
        {"YYMMDD", "181225", ""},
    };
    for (const auto& c : cases) {
        gDateFmt = QString::fromLatin1(c.fmt);
        EXPECT_EQ(DBDateSave(QString::fromLatin1(c.typed)), QLatin1String(c.saved))
            << c.fmt << " " << c.typed;
    }
    EXPECT_TRUE(rec.boxes.isEmpty());
}

TEST_F(DatesTest, DateAddSepPutsSeparatorBetweenParts)
{
    // The last four digits are month and day and whatever stands before them is the year, so
    // 1071225 splits into 107, 12 and 25. Four digits leave no year and give an empty text, even
    // with an empty separator. Text that already has the separator comes back as it is, without
    // padding.
    const struct
    {
        const char* sep;
        const char* in;
        const char* out;
    } cases[] = {
        {"/", "181225", "18/12/25"},
        {"/", "20181225", "2018/12/25"},
        {"/", "1071225", "107/12/25"},
        {"/", "2018/12/25", "2018/12/25"},
        {"/", "1225", ""},
        {"/", "", ""},
        {"-", "181225", "18-12-25"},
        {"-", "2018-1-5", "2018-1-5"},
        {"", "181225", "181225"},
        {"", "20181225", "20181225"},
        {"", "1225", ""},
    };
    for (const auto& c : cases) {
        gDateSep = QString::fromLatin1(c.sep);
        EXPECT_EQ(dateAddSep(QString::fromLatin1(c.in)), QLatin1String(c.out))
            << '"' << c.sep << "\" " << c.in;
    }
}

TEST_F(DatesTest, CWeekDayGivesTheWeekdayCharacter)
{
    EXPECT_EQ(CWeekDay(kXmas), QStringLiteral("二"));
    EXPECT_EQ(CWeekDay(QStringLiteral("2018/12/30")), QStringLiteral("日"));
    EXPECT_EQ(CWeekDay(QDateTime(QDate(2018, 12, 24), QTime(8, 0))), QStringLiteral("一"));
    // December has no day 32, so there is no weekday to give.
    EXPECT_EQ(CWeekDay(QStringLiteral("2018/12/32")), QString());
    EXPECT_EQ(CWeekDay(QVariant()), QString());
}

TEST_F(DatesTest, StrFixBCountsCp950Bytes)
{
    // Each of these characters takes two bytes in CP950, six in all, so a width of 10 adds four
    // blanks.
    const QString three = QStringLiteral("台北市");
    EXPECT_EQ(StrFixB(three, 10), three + QStringLiteral("    "));
    EXPECT_EQ(StrFixB(three, 4), QStringLiteral("台北"));
    EXPECT_EQ(StrFixB(three, 6), three);
    // A cut through a character keeps the column width with a blank.
    EXPECT_EQ(StrFixB(three, 5), QStringLiteral("台北 "));
    // After the A one byte is left, too little for the next character, so a blank fills it.
    EXPECT_EQ(StrFixB(QStringLiteral("A台B"), 2), QStringLiteral("A "));
    EXPECT_EQ(StrFixB(QStringLiteral("abc"), 2), QStringLiteral("ab"));
    EXPECT_EQ(StrFixB(12.5, 6), QStringLiteral("12.5  "));
    EXPECT_EQ(StrFixB(QVariant(), 3), QStringLiteral("   "));
    EXPECT_EQ(StrFixB(three, 0), QString());
    // The text has 7 bytes. Widths 1, 3 and 5 cut through a character, 7 fits exactly and 9 needs
    // two blanks; the byte length must equal the width each time.
    for (int w : {1, 3, 5, 7, 9})
        EXPECT_EQ(ansi::byteLength(StrFixB(QStringLiteral("中文字A"), w)), w) << w;
}

TEST_F(DatesTest, PathTexts)
{
    // Both kinds of slash split a path, and the last one of either kind decides. GetFileNameNoExt
    // keeps the folder and drops only the last extension, so x.tar.gz becomes x.tar.
    const struct
    {
        const char* path;
        const char* folder;
        const char* name;
        const char* noExt;
    } cases[] = {
        {"C:\\A\\B.TXT", "C:\\A", "B.TXT", "C:\\A\\B"},
        {"B.TXT", "", "B.TXT", "B"},
        {"\\B.TXT", "", "B.TXT", "\\B"},
        {"C:\\A.D\\B", "C:\\A.D", "B", "C:\\A"},
        {"/home/u/x.tar.gz", "/home/u", "x.tar.gz", "/home/u/x.tar"},
        {"C:\\A/B\\", "C:\\A/B", "", "C:\\A/B\\"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        const QString p = QString::fromLatin1(c.path);
        EXPECT_EQ(GetPath(p), QLatin1String(c.folder)) << c.path;
        EXPECT_EQ(GetFileName(p), QLatin1String(c.name)) << c.path;
        EXPECT_EQ(GetFileNameNoExt(p), QLatin1String(c.noExt)) << c.path;
    }
    EXPECT_TRUE(rec.boxes.isEmpty()) << "GetPath of a bare name is silent";

    // The separator is added only when the text doesn't already end in that same character; a
    // slash doesn't count as a backslash. An empty text stays empty, so it never turns into the
    // root folder.
    const QString bs = QStringLiteral("\\");
    EXPECT_EQ(AddSep(QStringLiteral("C:\\A"), bs), QStringLiteral("C:\\A\\"));
    EXPECT_EQ(AddSep(QStringLiteral("C:\\A\\"), bs), QStringLiteral("C:\\A\\"));
    EXPECT_EQ(AddSep(QString(), bs), QString());
    EXPECT_EQ(AddSep(QStringLiteral("C:\\A/"), bs), QStringLiteral("C:\\A/\\"));
}
