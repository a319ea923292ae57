// The CP950 codec: exact bytes, the start-up check, Asc()/Chr(), errors, and agreement with
// glibc's own CP950 table.
#include "platform/AnsiCodec.h"
#include "platform/Error.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <iconv.h>

using namespace zel;

namespace {

QByteArray hex(const char* h)
{
    return QByteArray::fromHex(h);
}

} // namespace

TEST(AnsiCodec, ChineseTextHasItsExactCp950Bytes)
{
    struct Case
    {
        const char* utf8;
        const char* cp950;
    };
    const Case cases[] = {
        {"台北總店", "a578a55fc160a9b1"},
        {"中文ABC", "a4a4a4e5414243"},
        {"€碁", "a3e1f9d6"},       // the two that IBM's "CP950" table gets wrong
        {"，　", "a141a140"},       // full-width comma and full-width space
        {"功能\\", "a55cafe05c"},   // a trail byte that is a backslash
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.utf8);
        bool ok = false;
        EXPECT_EQ(ansi::encode(text, &ok).toHex(), QByteArray(c.cp950)) << c.utf8;
        EXPECT_TRUE(ok) << c.utf8;
        EXPECT_EQ(ansi::decode(hex(c.cp950), &ok), text) << c.utf8;
        EXPECT_TRUE(ok) << c.utf8;
        EXPECT_EQ(ansi::byteLength(text), int(qstrlen(c.cp950) / 2)) << c.utf8;
    }
}

TEST(AnsiCodec, StartUpSelfCheckPasses)
{
    QString problem;
    EXPECT_TRUE(ansi::selfCheck(&problem)) << problem.toStdString();
    EXPECT_EQ(ansi::decode(hex("a3e1")), QStringLiteral("€"));
    EXPECT_EQ(ansi::decode(hex("f9d6")), QStringLiteral("碁"));
}

TEST(AnsiCodec, AscAndChrOfSingleAndDoubleByteCharacters)
{
    struct Case
    {
        char16_t ch;
        int code;
    };
    const Case cases[] = {{u'A', 65}, {u' ', 32}, {u'中', -23388}, {u'碁', qint16(0xF9D6)}, {u'€', qint16(0xA3E1)},
                          {u'　', qint16(0xA140)}};
    for (const Case& c : cases) {
        EXPECT_EQ(ansi::ansiCode(QChar(c.ch)), c.code) << int(c.ch);
        EXPECT_EQ(ansi::fromAnsiCode(c.code), QString(QChar(c.ch))) << c.code;
    }
    // Chr() takes a double-byte code unsigned as well.
    EXPECT_EQ(ansi::fromAnsiCode(0xA4A4), QStringLiteral("中"));
    // A character outside CP950 is '?', as Asc() gives it.
    EXPECT_EQ(ansi::ansiCode(QChar(u'简')), 63);
    EXPECT_THROW(ansi::fromAnsiCode(65536), Error);
    try {
        ansi::fromAnsiCode(-32769);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), 5);
    }
}

TEST(AnsiCodec, UnencodableAndInvalidInputAreFlagged)
{
    bool ok = true;
    EXPECT_EQ(ansi::encode(QString::fromUtf8("A😀B简体"), &ok), hex("413f423fca5e"));
    EXPECT_FALSE(ok);
    ok = true;
    EXPECT_EQ(ansi::encode(QString(QChar(0xD800)) + QLatin1Char('x'), &ok), QByteArray("?x"));
    EXPECT_FALSE(ok);

    ok = true;
    EXPECT_EQ(ansi::decode(hex("418130"), &ok), QString::fromUtf16(u"A\uFFFD0"));
    EXPECT_FALSE(ok);
    // A lead byte at the very end is an incomplete character, not silently dropped.
    ok = true;
    EXPECT_EQ(ansi::decode(hex("41a4a4a4"), &ok), QString::fromUtf16(u"A中\uFFFD"));
    EXPECT_FALSE(ok);
    ok = false;
    EXPECT_EQ(ansi::decode(hex("a4a4"), &ok), QStringLiteral("中"));
    EXPECT_TRUE(ok);
}

TEST(AnsiCodec, CutPointNeverSplitsACharacter)
{
    const QByteArray bytes = ansi::encode(QStringLiteral("a中文b"));
    const int expected[] = {0, 1, 1, 3, 3, 5, 6, 6};
    for (int max = 0; max < 8; ++max)
        EXPECT_EQ(ansi::cutPoint(bytes, max), expected[max]) << max;
}

TEST(AnsiCodec, DecodesEveryDoubleByteCodeAsGlibcCp950Does)
{
    iconv_t cd = iconv_open("UTF-16LE", "CP950");
    ASSERT_NE(cd, iconv_t(-1));
    int compared = 0;
    QStringList roundTripMisses;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail > 0x7E && trail < 0xA1)
                continue;
            char in[2] = {char(lead), char(trail)};
            char16_t out[4];
            char* ip = in;
            size_t il = 2;
            char* op = reinterpret_cast<char*>(out);
            size_t ol = sizeof out;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &ip, &il, &op, &ol) == size_t(-1))
                continue; // user-defined areas that glibc leaves out
            const QByteArray bytes(in, 2);
            const QString ours = ansi::decode(bytes);
            ASSERT_EQ(ours, QString::fromUtf16(out, qsizetype((sizeof out - ol) / 2))) << bytes.toHex().constData();
            if (ansi::encode(ours) != bytes)
                roundTripMisses.append(QString::fromLatin1(bytes.toHex()));
            ++compared;
        }
    }
    iconv_close(cd);
    EXPECT_GT(compared, 13000);
    // The characters with two codes, of which the encoder gives the other one back.
    EXPECT_EQ(roundTripMisses, QString("a2a4 a2a5 a2a6 a2a7 a2cc a2ce f9fa f9fb f9fc f9fd").split(' '));
}

TEST(AnsiCodec, StreamDecoderJoinsACharacterSplitBetweenTwoPieces)
{
    // 分店 is A4C0 A9B1; every cut of "A分店B" gives the whole text back.
    const QByteArray bytes = ansi::encode(QStringLiteral("A分店B"));
    for (int cut = 0; cut <= bytes.size(); ++cut) {
        ansi::StreamDecoder d;
        QString text = d.decode(bytes.left(cut));
        text += d.decode(bytes.mid(cut));
        EXPECT_EQ(text, QStringLiteral("A分店B")) << cut;
    }
    // One byte at a time.
    ansi::StreamDecoder d;
    QString text;
    for (char b : bytes)
        text += d.decode(QByteArray(1, b));
    EXPECT_EQ(text, QStringLiteral("A分店B"));

    // A held lead byte is forgotten by reset(): the next stream starts clean.
    ansi::StreamDecoder r;
    EXPECT_EQ(r.decode(bytes.left(2)), QStringLiteral("A"));
    r.reset();
    EXPECT_EQ(r.decode(QByteArray("XY")), QStringLiteral("XY"));
}
