// The password cipher and the installation's cipher settings.
#include "basBaseFixture.h"

#include "foundation/basBase.h"

#include <QRegularExpression>

using namespace zel;
using zel::test::BaseFixture;

namespace {
// Fixture for the cipher tests. SetUp clears gInstallIni and points gIniFile at a ZEL.INI in the
// temporary directory, so a test that writes no parameter file works with the default key, and one
// that needs other settings writes them with writeParam before it calls the cipher.
class CipherTest : public BaseFixture
{
protected:
    void SetUp() override
    {
        BaseFixture::SetUp();
        // Both names are globals, so they are set again for each test. Otherwise a parameter file
        // named by an earlier test could still decide the key.
        gInstallIni.clear();
        gIniFile = tmp.path() + QStringLiteral("\\ZEL.INI");
    }
    // Callers pass only the setting lines, each ended by CR LF; the section heading is put in
    // front here.
    void writeParam(const QString& file, const QByteArray& lines) { writeBytes(file, "[PARAM]\r\n" + lines); }
};
} // namespace

TEST_F(CipherTest, EncryptTwiceGivesTheTextBack)
{
    // The samples are shorter than, as long as and longer than the six-character key. The last one
    // equals the key, so each of its codes becomes 0 and the size check shows that a zero code
    // does not end the text.
    for (const char* clear : {"a", "secret", "P@ssw0rd-longer-than-key", "RW_HOP"}) {
        const QString text = QString::fromLatin1(clear);
        const QString enc = Encrypt(text, QStringLiteral("RW_HOP"));
        EXPECT_EQ(enc.size(), text.size()) << clear;
        EXPECT_NE(enc, text) << clear;
        EXPECT_EQ(Encrypt(enc, QStringLiteral("RW_HOP")), text) << clear;
    }
    // A character equal to the key character gives code 0, which survives the way back.
    const QString zeros = Encrypt(QStringLiteral("RW"), QStringLiteral("RW_HOP"));
    // Two null characters, which is not the same as an empty string.
    EXPECT_EQ(zeros, QString(2, QChar(0)));
    EXPECT_EQ(Encrypt(zeros, QStringLiteral("RW_HOP")), QStringLiteral("RW"));
    EXPECT_TRUE(rec.boxes.isEmpty());
}

TEST_F(CipherTest, KeyRepeatsFromItsFirstCharacter)
{
    const QString key = QStringLiteral("RW_HOP");
    // Index 6 wraps round to 'R' and index 7 to 'W': 0x41 ^ 0x52 = 0x13 and 0x42 ^ 0x57 = 0x15.
    const QString enc = Encrypt(QStringLiteral("AAAAAAAB"), key);
    ASSERT_EQ(enc.size(), 8);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(enc.at(i).unicode(), ushort('A' ^ key.at(i % 6).unicode())) << i;
    EXPECT_EQ(enc.at(6), enc.at(0)) << "the seventh character uses the first key character";
    EXPECT_EQ(enc.at(7).unicode(), ushort('B' ^ 'W'));
}

TEST_F(CipherTest, EncryptWithEmptyKeyReportsAndGivesEmptyText)
{
    EXPECT_EQ(Encrypt(QStringLiteral("abc"), QString()), QString());
    ASSERT_EQ(rec.boxes.size(), 1);
    EXPECT_TRUE(rec.boxes.at(0).text.startsWith(QStringLiteral("處理程序: (Encrypt)")));
    EXPECT_EQ(Encrypt(QString(), QString()), QString());
    EXPECT_EQ(rec.boxes.size(), 1) << "an empty text is no failure";
}

TEST_F(CipherTest, EncryptWorksOnCp950Codes)
{
    // 中 is A4A4 in CP950: its signed code combined with 'R' (0x52) gives A4F6, 中 again on the way back.
    const QString enc = Encrypt(QStringLiteral("中"), QStringLiteral("R"));
    // Only the low byte changes (A4 ^ 52 = F6), so the result is still one double-byte character.
    ASSERT_EQ(enc.size(), 1);
    EXPECT_EQ(ansi::encode(enc), QByteArray::fromHex("a4f6"));
    EXPECT_EQ(Encrypt(enc, QStringLiteral("R")), QStringLiteral("中"));
}

TEST_F(CipherTest, HexOutWritesLowByteFirst)
{
    // The digits come from the UTF-16 code, not from CP950: 'a' is 0061 and gives 6100, 中 is 4E2D
    // and gives 2D4E.
    EXPECT_EQ(HexOut(QStringLiteral("abc")), QStringLiteral("610062006300"));
    EXPECT_EQ(HexOut(QStringLiteral("中")), QStringLiteral("2D4E"));
    EXPECT_EQ(HexOut(QString(QChar(0x0A))), QStringLiteral("0A00"));
    EXPECT_EQ(HexOut(QString()), QString());
}

TEST_F(CipherTest, EncodePwdGivesFourHexDigitsPerCharacter)
{
    EXPECT_EQ(EncodePwd(QString()), QString());
    const QString encoded = EncodePwd(QStringLiteral("abcd1234"));
    EXPECT_EQ(encoded.size(), 32);
    // Text and key are both ASCII, so the XOR stays below 0x80 and the high byte, written second,
    // is 00.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^([0-9A-F]{2}00){8}$")).match(encoded).hasMatch())
        << encoded.toStdString();
    EXPECT_EQ(encoded, HexOut(Encrypt(QStringLiteral("abcd1234"), QStringLiteral("RW_HOP"))));
    EXPECT_EQ(encoded.left(4), QStringLiteral("3300")); // 'a' ^ 'R'
}

TEST_F(CipherTest, CipherKeyComesFromTheInstallationParameterFile)
{
    EXPECT_EQ(CipherKey(), QStringLiteral("RW_HOP"));
    const QString defaultForm = EncodePwd(QStringLiteral("pw"));

    // The key is looked up at each call: the new file counts at once, with nothing to reload.
    writeParam(native(QStringLiteral("ZEL.INI")), "CipherKey=K9\r\n");
    EXPECT_EQ(CipherKey(), QStringLiteral("K9"));
    EXPECT_EQ(EncodePwd(QStringLiteral("pw")), HexOut(Encrypt(QStringLiteral("pw"), QStringLiteral("K9"))));
    EXPECT_NE(EncodePwd(QStringLiteral("pw")), defaultForm);

    // The setup tool names ZEL's parameter file; that one wins over gIniFile.
    gInstallIni = tmp.path() + QStringLiteral("\\INSTALL.INI");
    // The setting name is in lower case here and is still found.
    writeParam(native(QStringLiteral("INSTALL.INI")), "cipherkey=XYZ\r\n");
    EXPECT_EQ(CipherKey(), QStringLiteral("XYZ"));
    gIniFile.clear();
    EXPECT_EQ(CipherKey(), QStringLiteral("XYZ"));
}

TEST_F(CipherTest, DefaultDBPwdIsTheEncipheredSiteDefault)
{
    const QString stored = DefaultDBPwd();
    EXPECT_EQ(stored, Encrypt(QStringLiteral("zel"), QStringLiteral("RW_HOP")));
    EXPECT_EQ(Encrypt(stored, QStringLiteral("RW_HOP")), QStringLiteral("zel"));

    writeParam(native(QStringLiteral("ZEL.INI")), "DefaultDBPWD=abc\r\nCipherKey=OTHER1\r\n");
    // A stored value comes back as it is written in the file. It is not enciphered again, and the
    // CipherKey beside it has no effect on it.
    EXPECT_EQ(DefaultDBPwd(), QStringLiteral("abc"));
}
