// INI profile files in CP950: lookups without regard to case, the 255-byte cut, and writes
// that leave every other byte of the file as it was.
#include "platform/AnsiCodec.h"
#include "platform/Profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace zel;

namespace {

// Checks the INI reader and writer on exact CP950 bytes in a temporary folder. A test lays down
// raw bytes, usually the shared fixture, calls getString or writeString, and then compares the
// whole file as bytes, so that a line re-encoded or reformatted by a write to another line is
// noticed. Expected files are made by editing a copy of the fixture in the one place that may
// change. The encoder helper supplies the Chinese parts of both.
QByteArray cp950(const QString& s)
{
    return ansi::encode(s);
}

class ProfileTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // Built from dir, so it has to be declared after it. The folder is new for each test, and the
    // file does not exist until a test writes it.
    QString ini = dir.filePath(QStringLiteral("ZEL.INI"));

    // Comments, blank lines, a line end without CR, blanks around names and values, a value in
    // quotes, and bytes that a re-encoding would change: A2A4 and F9F9 are both U+2550 (only
    // F9F9 comes back from the encoder), A2CC and A451 are both U+5341.
    QByteArray fixture() const
    {
        // The last line has no line end on purpose; the tests for reading and for appending both
        // depend on it. The blank after \xa4 also ends the hex escape, which would otherwise take
        // in following hex digits such as the "a" of "and".
        return QByteArray("; ZEL parameters\r\n"
                          "[PARAM]\r\n"
                          "CustName=") + cp950(QStringLiteral("台北總店")) + "\r\n"
               "  Calendar  =  YYYY/MM/DD  \r\n"
               "DateSep=\n"
               "Quoted=\"  a b  \"\r\n"
               "; box drawing \xa2\xa4 and ten \xa2\xcc\r\n"
               "\r\n"
               "[" + cp950(QStringLiteral("分店")) + "]\r\n"
               "code=S001\r\n"
               "\r\n"
               "[Last]\r\n"
               "x=1";
    }

    void writeBytes(const QByteArray& bytes) const
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A file that cannot be opened gives a marker text, so a missing file is not mistaken for an
    // empty one.
    QByteArray bytes() const
    {
        QFile f(ini);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // The default is a text that no test file contains, which keeps a key that is present but
    // empty apart from one that is not found.
    QString get(const QString& section, const QString& key, const QString& def = QStringLiteral("<default>")) const
    {
        return profile::getString(section, key, def, ini);
    }
};

} // namespace

TEST_F(ProfileTest, ReadsValuesWithoutRegardToCaseAndTrimmed)
{
    writeBytes(fixture());
    struct Case
    {
        QString section, key, expected;
    };
    const Case cases[] = {
        {"PARAM", "CustName", QStringLiteral("台北總店")},
        {"param", "CUSTNAME", QStringLiteral("台北總店")},
        {"Param", "calendar", "YYYY/MM/DD"},
        {"PARAM", "DateSep", ""},                 // present and empty: empty, not the default
        {"PARAM", "Quoted", "  a b  "},           // quotes go, the blanks inside them stay
        {QStringLiteral("分店"), "CODE", "S001"},
        {"last", "X", "1"},                        // last line without a line end
        {"PARAM", "code", "<default>"},            // key of another section
        {"PARAM", "Missing", "<default>"},
        {"NoSection", "CustName", "<default>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(get(c.section, c.key), c.expected) << c.section.toStdString() << "/" << c.key.toStdString();
    EXPECT_EQ(profile::getString("PARAM", "CustName", "<default>", dir.filePath("NONE.INI")), "<default>");
    // The file on disk is ZEL.INI, so the file name too is matched without regard to case, even on
    // a file system that tells the two apart.
    EXPECT_EQ(profile::getString("PARAM", "CustName", "<default>", dir.filePath("zel.ini")), QStringLiteral("台北總店"));
}

TEST_F(ProfileTest, LongValuesAreCutAt255BytesNeverInsideACharacter)
{
    const QString ascii(300, QLatin1Char('a'));
    const QString chinese = QString(150, QChar(u'中'));           // 300 bytes: 127 characters fit
    const QString shifted = QLatin1Char('a') + chinese;            // 301 bytes: 'a' and 127 fit
    const QString exact = QString(127, QChar(u'中')) + QLatin1Char('b'); // 255 bytes exactly
    writeBytes("[S]\r\nascii=" + cp950(ascii) + "\r\nchinese=" + cp950(chinese) + "\r\nshifted=" +
               cp950(shifted) + "\r\nexact=" + cp950(exact) + "\r\n");
    EXPECT_EQ(get("S", "ascii"), ascii.left(255));
    EXPECT_EQ(get("S", "chinese"), chinese.left(127));
    // The single byte in front moves the boundaries: 1 + 2 * 127 = 255 uses the limit fully.
    // Without it, 127 characters take 254 bytes and the last byte stays unused, because half a
    // character may not be returned.
    EXPECT_EQ(get("S", "shifted"), shifted.left(128));
    EXPECT_EQ(get("S", "exact"), exact);
}

TEST_F(ProfileTest, SectionNamesWithBracketAndBackslashTrailBytes)
{
    // 0x5D (']') and 0x5C ('\') are trail bytes of double-byte characters.
    const QString bracket = ansi::decode(QByteArray("\xa5\x5d"));
    const QString section = QStringLiteral("功能") + bracket;
    // The section name ends in byte 5D, followed by the real bracket, so a search by bytes would
    // end the name one byte early. The value ends in a plain backslash, which must not join the
    // next line to it.
    writeBytes("[" + cp950(section) + "]\r\nPath=C:\\" + cp950(QStringLiteral("功能")) + "\\\r\nNext=2\r\n");
    EXPECT_EQ(get(section, "path"), QStringLiteral("C:\\功能\\"));
    EXPECT_EQ(get(section, "next"), "2");
    ASSERT_TRUE(profile::writeString(section, "Next", "3", ini));
    EXPECT_EQ(get(section, "next"), "3");
}

TEST_F(ProfileTest, ReplacingAValueChangesOnlyThatLine)
{
    writeBytes(fixture());
    QByteArray expected = fixture();
    // The blanks before the name and around the equals sign stay, while those after the old value
    // go with it.
    expected.replace("  Calendar  =  YYYY/MM/DD  \r\n", "  Calendar  =  " + cp950(QStringLiteral("民國")) + "\r\n");
    ASSERT_TRUE(profile::writeString("param", "CALENDAR", QStringLiteral("民國"), ini));
    EXPECT_EQ(bytes(), expected);
    EXPECT_EQ(get("PARAM", "Calendar"), QStringLiteral("民國"));

    // The LF-only line is rewritten with CR LF; the rest stays.
    expected.replace("DateSep=\n", "DateSep=-\r\n");
    ASSERT_TRUE(profile::writeString("PARAM", "datesep", "-", ini));
    EXPECT_EQ(bytes(), expected);
}

TEST_F(ProfileTest, NewKeysGoAtTheEndOfTheirSectionAndNewSectionsAtTheEndOfTheFile)
{
    writeBytes(fixture());
    QByteArray expected = fixture();
    // The new key goes below the last key of the section and above the blank line that parts it
    // from the next one.
    expected.replace("code=S001\r\n", "code=S001\r\nName=" + cp950(QStringLiteral("高雄")) + "\r\n");
    ASSERT_TRUE(profile::writeString(QStringLiteral("分店"), "Name", QStringLiteral("高雄"), ini));
    EXPECT_EQ(bytes(), expected);

    // The last line had no line end, so it gets one first; otherwise the result would read
    // "x=1y=2". The header keeps its spelling [Last] although the call says LAST.
    expected.replace("x=1", "x=1\r\ny=2\r\n");
    ASSERT_TRUE(profile::writeString("LAST", "y", "2", ini));
    EXPECT_EQ(bytes(), expected);

    // A blank line is put before a new section. In a new file, as the next test shows, the header
    // comes first without one.
    expected += "\r\n[New]\r\nk=v\r\n";
    ASSERT_TRUE(profile::writeString("New", "k", "v", ini));
    EXPECT_EQ(bytes(), expected);
    EXPECT_EQ(get("new", "K"), "v");
}

TEST_F(ProfileTest, WritingCreatesTheFile)
{
    ASSERT_TRUE(profile::writeString("PARAM", "CustName", QStringLiteral("總店"), ini));
    EXPECT_EQ(bytes(), "[PARAM]\r\nCustName=" + cp950(QStringLiteral("總店")) + "\r\n");
    ASSERT_TRUE(profile::writeString("param", "custname", QStringLiteral("分店"), ini));
    EXPECT_EQ(bytes(), "[PARAM]\r\nCustName=" + cp950(QStringLiteral("分店")) + "\r\n");
    // The file is created when it is missing, but not its folder.
    EXPECT_FALSE(profile::writeString("PARAM", "k", "v", dir.filePath("nodir/ZEL.INI")));
}

TEST_F(ProfileTest, ValuesThatCp950CannotHoldAreRefusedAndTheFileStays)
{
    writeBytes(fixture());
    EXPECT_FALSE(profile::writeString("PARAM", "CustName", QString::fromUtf8("简体😀"), ini));
    // A line break in a value would start a second line in the file, and an equals sign in a key
    // would be read as the end of the name. Both are refused, as is an empty key.
    EXPECT_FALSE(profile::writeString("PARAM", "New", QStringLiteral("two\r\nlines"), ini));
    EXPECT_FALSE(profile::writeString("PARAM", "a=b", "v", ini));
    EXPECT_FALSE(profile::writeString("PARAM", "", "v", ini));
    EXPECT_EQ(bytes(), fixture());
    EXPECT_EQ(get("PARAM", "CustName"), QStringLiteral("台北總店"));
}

TEST_F(ProfileTest, EveryValueReadsBackAsWritten)
{
    // Blanks at either end and quotes around a value go into double quotes, which the read takes
    // off; anything else is written as it stands.
    const struct
    {
        QString value;
        // The line as stored, without its line end. A value already in quotes gets a second pair,
        // so that the read, which takes off one pair, gives back the first. A lone quote mark is
        // no pair and needs none.
        QByteArray line;
    } cases[] = {
        {QStringLiteral(" lead"), "K=\" lead\""},
        {QStringLiteral("trail\t"), "K=\"trail\t\""},
        {QStringLiteral("\"quoted\""), "K=\"\"quoted\"\""},
        {QStringLiteral("'single'"), "K=\"'single'\""},
        {QStringLiteral("\""), "K=\""},
        {QStringLiteral("a\"b#c,d;e"), "K=a\"b#c,d;e"},
        {QStringLiteral(";start"), "K=;start"},
        {QStringLiteral("x=y"), "K=x=y"},
        {QString(QChar(0)) + QStringLiteral("z"), QByteArray("K=\0z", 4)},
        {QString(), "K="},
    };
    for (const auto& c : cases) {
        // Starting without a file makes the header and this one key the whole content, so the
        // comparison covers every byte.
        QFile::remove(ini);
        ASSERT_TRUE(profile::writeString("PARAM", "K", c.value, ini)) << c.line.toStdString();
        EXPECT_EQ(bytes(), "[PARAM]\r\n" + c.line + "\r\n");
        EXPECT_EQ(get("PARAM", "K"), c.value) << c.line.toStdString();
    }
}

TEST_F(ProfileTest, OnlyRegularFilesAreReadOrReplaced)
{
    const QString folder = dir.filePath("folder.ini");
    QDir().mkpath(folder);
    const QString fifo = dir.filePath("fifo.ini");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString dangling = dir.filePath("dangling.ini");
    // The link's target is never created. A write that followed the link would create it, which
    // the check for nowhere.ini below would show.
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere.ini"), dangling));
    const QString big = dir.filePath("big.ini");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[PARAM]\r\nK=first\r\n");
        // The filler alone is as long as the limit, so the 18 bytes before it put the file over.
        // The key stands ahead of the filler, where a read limited to the beginning still finds
        // it.
        f.write(QByteArray(profile::kMaxFileBytes, ';'));
    }
    const QByteArray bigBytes = [&] {
        QFile f(big);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    const struct
    {
        QString path;
        const char* reason;
    } cases[] = {
        {folder, "is a folder"},
        {fifo, "is not a regular file"},
        {dangling, "which does not exist"},
        {big, "larger than 1 MB"},
        {dir.filePath("nofolder/ZEL.INI"), "does not exist"},
    };
    for (const auto& c : cases) {
        QString problem;
        EXPECT_FALSE(profile::writeString("PARAM", "K", "v", c.path, &problem)) << c.reason;
        EXPECT_TRUE(problem.contains(QLatin1String(c.reason))) << problem.toStdString();
        // Asking beforehand gives the same text as the failed write, so a caller can show either.
        EXPECT_EQ(profile::fileProblem(c.path), problem);
    }
    // Each is left as it was; a read of the pipe does not wait for a writer.
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_FALSE(QFileInfo(fifo).isFile());
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("nowhere.ini")));
    EXPECT_EQ(profile::getString("PARAM", "K", "none", fifo), "none");
    EXPECT_EQ(profile::getString("PARAM", "K", "none", folder), "none");
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bigBytes);
    // The oversized file's beginning is read all the same.
    EXPECT_EQ(profile::getString("PARAM", "K", "none", big), "first");
}

TEST_F(ProfileTest, NewFilesAreOwnerOnlyAndRewrittenFilesKeepModeOwnerAndLink)
{
    ASSERT_TRUE(profile::writeString("PARAM", "K", "v", ini));
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(ini).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A mode other than the 0600 of new files, so that a mode kept by the rewrite can be told from
    // one set afresh.
    ASSERT_EQ(::chmod(QFile::encodeName(ini).constData(), 0640), 0);
    const bool root = ::geteuid() == 0;
    // Only root may give a file to another owner, so the owner checks are left out for ordinary
    // users.
    if (root) {
        ASSERT_EQ(::chown(QFile::encodeName(ini).constData(), 65534, 65534), 0);
    }
    // Through a link: the file behind it is rewritten, the link stays a link.
    const QString link = dir.filePath("link.ini");
    ASSERT_TRUE(QFile::link(ini, link));
    // Putting a new file in place under the link's own name would replace the link and leave the
    // old value in ZEL.INI; the checks that follow cover both.
    ASSERT_TRUE(profile::writeString("PARAM", "K", "w", link));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(get("PARAM", "K"), "w");
    ASSERT_EQ(::stat(QFile::encodeName(ini).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
    }
}
