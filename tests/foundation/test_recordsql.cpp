// Rendering of record fields into statement text.
#include "foundation/Record.h"
#include "foundation/RecordSql.h"
#include "foundation/SqlLiteral.h"
#include "platform/Error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace zel;

// Checks how field values become SQL text and how numbers are read and written on the way. Val
// takes the number at the start of a text, vbNumberText writes a double in at most 15 significant
// digits, and vbNumberValue gives the double that this text reads back as. SqlNumber must agree
// with them for the variant kinds listed. The last test covers Record, whose fields are found by
// name.
TEST(RecordSql, ValReadsTheLeadingNumber)
{
    const struct
    {
        const char* text;
        double value;
    } cases[] = {{"", 0},       {"abc", 0},      {"12", 12},        {"  -3.5kg", -3.5}, {"1.5E2x", 150},
                 {"1E", 1},     {"+.25", 0.25},  {"7,5", 7},        {"1e-3", 0.001},    {"-", 0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(Val(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(RecordSql, NumberLiteralFromEmptyTextNumberAndNull)
{
    EXPECT_EQ(SqlNumber(QVariant()), QStringLiteral("0"));
    EXPECT_EQ(SqlNumber(QStringLiteral("")), QStringLiteral("0"));
    EXPECT_EQ(SqlNumber(QStringLiteral("106.050")), QStringLiteral("106.05"));
    // The sum is 0.30000000000000004 as a double; 15 significant digits round it to 0.3.
    EXPECT_EQ(SqlNumber(0.1 + 0.2), QStringLiteral("0.3"));
    EXPECT_EQ(SqlNumber(123456789012345.0), QStringLiteral("123456789012345"));
    // Empty counts as 0, but Null has no number and throws.
    EXPECT_THROW(SqlNumber(vbNull()), Error);
}

TEST(RecordSql, NumberLiteralOfANumberIsThatOfItsOwnText)
{
    // A number value is written as its text would be read and written.
    const QVariant values[] = {QVariant(0.0),
                               QVariant(-0.0),
                               QVariant(1.0 / 3),
                               QVariant(123000.0),
                               QVariant(1e15),
                               QVariant(1e20),
                               QVariant(-2.5e-7),
                               QVariant(5e-324),
                               QVariant(1.7976931348623157e308),
                               QVariant(std::numeric_limits<double>::quiet_NaN()),
                               QVariant(std::numeric_limits<double>::infinity()),
                               QVariant(42),
                               QVariant(-7),
                               QVariant(qlonglong(9007199254740993)),
                               QVariant(qlonglong(-9223372036854775807LL - 1)),
                               QVariant(quint32(4000000000u)),
                               QVariant(qulonglong(18446744073709551615ULL)),
                               QVariant(QStringLiteral("1e3")),
                               QVariant(true)};
    // The expected text goes the long way, from value to text to Val to text, and SqlNumber must
    // give the same characters, for NaN and infinity too.
    for (const QVariant& v : values)
        EXPECT_EQ(SqlNumber(v), vbNumberText(Val(v.toString()))) << qPrintable(v.toString());
}

TEST(RecordSql, NumberTextIsTheFifteenDigitFormAndReadsBackAsIt)
{
    // The platform's form of a floating value, and the number that form reads back as, over
    // whole numbers, short decimals and values without a short form, of both signs.
    std::mt19937_64 random(20240301);
    std::vector<double> values = {0.0,    -0.0,   0.5,     0.0001,   0.00012, 1e-5,   0.1 + 0.2,
                                  1e14,   1e15,   1e16,    123000,   1e-4,    9.99e-5, 99999999999999.9,
                                  1.0 / 3, 2.0 / 3, 1234567.125, -245718.5, 5e-324, 1e300};
    for (int i = 0; i < 20000; ++i) {
        const int k = int(random() % 8);
        // The divisor is 1, 1000 or 1999; nearbyint below makes the quotient whole again, so the
        // count of digits varies before the division by 10^k.
        const double m = double(qint64(random() % 2000000000000000ULL) - 1000000000000000LL) /
                         double(1 + int(random() % 3) * 999); // long and short mantissas
        values.push_back(std::nearbyint(m) / std::pow(10.0, k));
        values.push_back(double(int(random() % 2000001) - 1000000) / std::pow(10.0, k));
        // A whole number of up to 53 bits, scaled by a power of two from -90 to 29.
        values.push_back(std::ldexp(double(random() >> 11), int(random() % 120) - 90));
    }
    for (const double v : values) {
        // The test for 0 also catches -0.0, which compares equal to 0 and which QString::number
        // would write with its sign.
        QString expected = v == 0 ? QStringLiteral("0") : QString::number(v, 'g', 15);
        expected.replace(QLatin1Char('e'), QLatin1Char('E'));
        ASSERT_EQ(vbNumberText(v), expected) << v;
        // Must equal the number read from the 15-digit text, not v itself: for 0.1 + 0.2 that is
        // 0.3.
        ASSERT_EQ(vbNumberValue(v), Val(expected)) << v;
    }
}

TEST(Record, FieldsByNameIgnoreCaseAndKeepOrder)
{
    Record r(QStringList{QStringLiteral("RNo"), QStringLiteral("StoreID"), QStringLiteral("Qty")});
    r.set(QStringLiteral("storeid"), QStringLiteral("A01"));
    // Remark is not in the list given to the constructor; set() adds it at the end.
    r.set(QStringLiteral("Remark"), vbNull());
    EXPECT_EQ(r.value(QStringLiteral("STOREID")).toString(), QStringLiteral("A01"));
    // A field declared but not set is Empty, which differs from the Null stored in Remark.
    EXPECT_TRUE(isVbEmpty(r.value(QStringLiteral("Qty"))));
    EXPECT_TRUE(isVbNull(r.value(QStringLiteral("remark"))));
    EXPECT_EQ(r.fieldNames().last(), QStringLiteral("Remark"));
    EXPECT_EQ(r.indexOf(QStringLiteral("missing")), -1);
}
