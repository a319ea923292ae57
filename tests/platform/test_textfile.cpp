// CP950 text files: exact bytes, CR LF, line splitting, the streaming reader and writer,
// Windows-form paths and the platform's file errors.
#include "platform/AnsiCodec.h"
#include "platform/Error.h"
#include "platform/TextFile.h"
#include "platform/WinPath.h"

#include <QDir>
#include <QProcess>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zel;

namespace {

// Each test gets its own temporary folder, removed with the fixture; the helpers take names
// relative to it and use plain QFile, so that the bytes are checked independently of the code
// under test.
class TextFileTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }

    void writeBytes(const QString& name, const QByteArray& bytes) const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray bytesOf(const QString& name) const
    {
        QFile f(path(name));
        // The marker keeps a missing file apart from an empty one, which would otherwise both
        // compare as no bytes.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Collects the lines of the streaming reader, to be compared with what readAnsiLines gives for
    // the same file.
    QStringList readWithReader(const QString& name) const
    {
        AnsiLineReader reader;
        reader.open(path(name));
        QStringList lines;
        QString line;
        while (reader.readLine(line))
            lines.append(line);
        return lines;
    }
};

// Gives 0 when nothing is thrown, and then leaves the description untouched; exceptions other than
// Error pass through to the test.
long errorNumberOf(const std::function<void()>& f, QString* description = nullptr)
{
    try {
        f();
    } catch (const Error& e) {
        if (description)
            *description = e.description();
        return e.number();
    }
    return 0;
}

} // namespace

TEST_F(TextFileTest, WritesAndReadsCp950Bytes)
{
    writeAnsiText(path("a.txt"), QStringLiteral("台北總店\r\n€碁\r\n"));
    // Two bytes for each character, the euro sign (a3e1) and 碁 (f9d6) included, and the line
    // breaks are written as 0d0a just as passed.
    EXPECT_EQ(bytesOf("a.txt"), QByteArray::fromHex("a578a55fc160a9b10d0aa3e1f9d60d0a"));
    EXPECT_EQ(readAnsiText(path("a.txt")), QStringLiteral("台北總店\r\n€碁\r\n"));

    // The shorter text must leave exactly its two bytes: writing replaces the old content, and no
    // line break is added.
    writeAnsiText(path("a.txt"), QStringLiteral("短"));
    EXPECT_EQ(bytesOf("a.txt"), QByteArray::fromHex("b575"));
}

TEST_F(TextFileTest, LinesSplitAtLfWithATrailingCrDropped)
{
    struct Case
    {
        QByteArray bytes;
        QStringList lines;
    };
    // A final line break opens no further line, so "a\r\n\r\n" gives "a" and one empty line. Only
    // one CR is dropped: "x\r\r\n" keeps the other. In a5 5c the second byte is the code of a
    // backslash but belongs to the character.
    const Case cases[] = {
        {"", {}},
        {"a\r\nb\nc\r\n", {"a", "b", "c"}},
        {"a\r\n\r\n", {"a", ""}},
        {"a\r\nlast", {"a", "last"}},
        {"x\r\r\n", {"x\r"}},
        {"\xa4\xa4\r\n\xa5\x5c\r\n", {QStringLiteral("中"), QStringLiteral("功")}},
        {"\xa4\r\n", {QString(QChar(QChar::ReplacementCharacter))}}, // a broken character stays visible
    };
    for (const Case& c : cases) {
        // Both ways of reading must agree on every case, since each is checked against the same
        // lines.
        writeBytes("l.txt", c.bytes);
        EXPECT_EQ(readAnsiLines(path("l.txt")), c.lines) << c.bytes.toHex().constData();
        EXPECT_EQ(readWithReader("l.txt"), c.lines) << c.bytes.toHex().constData();
    }
}

// Every byte pair after a lead byte, and a lead byte at a line's end, reads as the codec reads
// the same bytes as a whole (the readers decode most lines without calling it).
TEST_F(TextFileTest, EveryByteSequenceReadsAsTheCodecReadsIt)
{
    QByteArray file;
    QList<QByteArray> lines;
    // Runs over the whole upper half, including values that start no valid character, so broken
    // input is compared too.
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        for (int trail = 0; trail <= 0xFF; ++trail) {
            // A line feed here would end the line and upset the one-to-one match between the list
            // and the lines read.
            if (trail == '\n' || trail == '\r')
                continue;
            // The letters around the pair show whether the reader finds its place again after a
            // broken pair.
            lines.append(QByteArray("a") + char(lead) + char(trail) + "\x01z");
        }
        // The lead byte is followed directly by the CR LF added below; the reader must not take
        // the CR for its second byte.
        lines.append(QByteArray("b") + char(lead));
    }
    // The single bytes below 0x80 stand before a two-byte character; a CR is among them and has to
    // stay, as it is not at the line's end.
    for (int b = 0; b < 0x80; ++b)
        if (b != '\n')
            lines.append(QByteArray("c") + char(b) + "\xa4\xa4");
    for (const QByteArray& l : lines)
        file += l + "\r\n";
    writeBytes("all.txt", file);
    const QStringList read = readAnsiLines(path("all.txt"));
    // 128 lead bytes with 254 second bytes and one lone form each make 32640 lines, and the 127
    // single bytes bring it to 32767. The sizes must match before the lines are compared by index.
    ASSERT_EQ(read.size(), lines.size());
    EXPECT_EQ(readWithReader("all.txt"), read);
    for (qsizetype i = 0; i < lines.size(); ++i)
        ASSERT_EQ(read[i], ansi::decode(lines[i])) << lines[i].toHex().constData();
}

TEST_F(TextFileTest, StreamsManyLinesAndLongLinesAcrossBufferEnds)
{
    {
        AnsiLineWriter writer;
        writer.open(path("big.txt"), false);
        // The tail grows from 0 to 96 letters and starts over, so the line lengths vary and the
        // line ends, and the two-byte characters, meet buffer ends at many different places.
        for (int i = 0; i < 100000; ++i)
            writer.writeLine(QStringLiteral("%1,台北總店,%2").arg(i).arg(QString(i % 97, QLatin1Char('x'))));
        writer.writeLine(QString(200000, QChar(u'中'))); // longer than any read buffer
        writer.writeLine(QStringLiteral("end"));
        writer.close();
    }
    // For i = 0 the tail is empty, so the first line ends right after its second comma.
    EXPECT_TRUE(bytesOf("big.txt").startsWith("0,\xa5\x78\xa5\x5f\xc1\x60\xa9\xb1,\r\n1,"));
    AnsiLineReader reader;
    reader.open(path("big.txt"));
    QString line;
    for (int i = 0; i < 100000; ++i) {
        ASSERT_TRUE(reader.readLine(line)) << i;
        ASSERT_EQ(line, QStringLiteral("%1,台北總店,%2").arg(i).arg(QString(i % 97, QLatin1Char('x'))));
    }
    ASSERT_TRUE(reader.readLine(line));
    EXPECT_EQ(line, QString(200000, QChar(u'中')));
    ASSERT_TRUE(reader.readLine(line));
    EXPECT_EQ(line, QStringLiteral("end"));
    // Asked twice, because the end of the file must be a lasting state and not a single false.
    EXPECT_FALSE(reader.readLine(line));
    EXPECT_FALSE(reader.readLine(line));
}

TEST_F(TextFileTest, AppendAddsTheTextAsItStandsToTheExistingFileWhateverTheCase)
{
    appendAnsiText(path("ZEL.LOG"), QStringLiteral("一"));
    // The name differs in case only and must reach the file made above; on Linux a second file
    // would appear otherwise.
    appendAnsiText(path("zel.log"), QStringLiteral("二\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"ZEL.LOG"});
    // The two texts touch without a break, because appending adds nothing of its own; writeLine
    // below does add CR LF.
    EXPECT_EQ(bytesOf("ZEL.LOG"), QByteArray::fromHex("a440a447") + "\r\n");

    AnsiLineWriter writer;
    writer.open(path("Zel.Log"), true);
    writer.writeLine(QStringLiteral("三"));
    writer.close();
    EXPECT_EQ(readAnsiLines(path("zel.LOG")), (QStringList{QStringLiteral("一二"), QStringLiteral("三")}));
    // A closed writer must throw instead of losing the line silently.
    EXPECT_THROW(writer.writeLine(QStringLiteral("closed")), Error);
}

// A path that does not exist as written is found without regard to letter case, part by part:
// ASCII names, names beyond ASCII (whose case folds), hidden entries, a folder among many files;
// a part that matches nothing leaves the rest as written. Of entries that differ in case only,
// the same one is found every time.
TEST_F(TextFileTest, PathsAreFoundWithoutRegardToLetterCase)
{
    QDir d(dir.path());
    d.mkpath(QStringLiteral("Store/Log"));
    // Makes DD0000_001.TXT to DD0299_001.TXT, so the 0123 and 0007 asked for below exist and 9999
    // does not.
    for (int i = 0; i < 300; ++i)
        writeBytes(QStringLiteral("Store/DD%1_001.TXT").arg(i, 4, 10, QLatin1Char('0')), "x");
    writeBytes(QStringLiteral("Store/Log/.Hidden"), "h");
    writeBytes(QStringLiteral("Store/Log/Ärger.txt"), "a");
    writeBytes(QStringLiteral("Store/Log/ΣΊΣΥΦΟΣ.txt"), "s");
    const QString root = dir.path() + QLatin1Char('/');
    const struct
    {
        QString asked, found;
    } cases[] = {
        {QStringLiteral("store/dd0123_001.txt"), QStringLiteral("Store/DD0123_001.TXT")},
        {QStringLiteral("STORE/LOG/.hidden"), QStringLiteral("Store/Log/.Hidden")},
        {QStringLiteral("store/log/ärger.TXT"), QStringLiteral("Store/Log/Ärger.txt")},
        {QStringLiteral("store/log/σίσυφοσ.txt"), QStringLiteral("Store/Log/ΣΊΣΥΦΟΣ.txt")},
        {QStringLiteral("store/dd9999_001.txt"), QStringLiteral("Store/dd9999_001.txt")},
        {QStringLiteral("stor/log/x.txt"), QStringLiteral("stor/log/x.txt")},
        {QStringLiteral("Store/DD0007_001.TXT"), QStringLiteral("Store/DD0007_001.TXT")},
    };
    // For store/dd9999_001.txt the folder is still corrected to Store and only the last part stays
    // as asked; stor matches nothing, so everything from there on is unchanged.
    for (const auto& c : cases)
        EXPECT_EQ(resolvePath(root + c.asked), root + c.found) << qPrintable(c.asked);
    writeBytes(QStringLiteral("Store/Twice.txt"), "1");
    writeBytes(QStringLiteral("Store/TWICE.txt"), "2");
    const QString once = resolvePath(root + QStringLiteral("store/twice.TXT"));
    // Either file is acceptable, but the loop below insists on the same choice at each call, also
    // when the path is spelled differently.
    EXPECT_TRUE(once == root + QStringLiteral("Store/TWICE.txt") || once == root + QStringLiteral("Store/Twice.txt"));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(resolvePath(root + QStringLiteral("STORE/twice.txt")), once);
}

// A folder looked into again and again (the exchange folder at every claim) gives the entries
// that other programs make, rename and remove at once, also when the folder itself is removed
// and made again under its path.
TEST_F(TextFileTest, ChangesOfAFolderLookedIntoOftenAreFoundAtOnce)
{
    const QString root = dir.path() + QStringLiteral("/In/");
    QDir(dir.path()).mkpath(QStringLiteral("In"));
    writeBytes(QStringLiteral("In/A.txt"), "a");
    // Looked up several times before anything changes, so that a listing kept from these calls
    // would be out of date afterwards and show up as a wrong answer.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(resolvePath(root + QStringLiteral("a.TXT")), root + QStringLiteral("A.txt"));
    // The changes are made by a separate shell process, so this program learns of them only by
    // looking at the folder.
    const auto elsewhere = [&](const QString& script) {
        ASSERT_EQ(QProcess::execute(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}), 0);
    };
    // Here ": >" creates an empty file. After the rename nothing matches a.txt any more, so it
    // must come back as asked and not as the former A.txt.
    elsewhere(QStringLiteral("cd '%1' && mv A.txt B.TXT && : > c.TXT").arg(root));
    EXPECT_EQ(resolvePath(root + QStringLiteral("a.txt")), root + QStringLiteral("a.txt"));
    EXPECT_EQ(resolvePath(root + QStringLiteral("b.txt")), root + QStringLiteral("B.TXT"));
    EXPECT_EQ(resolvePath(root + QStringLiteral("C.txt")), root + QStringLiteral("c.TXT"));
    elsewhere(QStringLiteral("cd '%1' && : > e.txt && : > E.txt && rm c.TXT").arg(root));
    // Neither e.txt nor E.txt is spelled as asked, and E.txt is the one expected of the two.
    EXPECT_EQ(resolvePath(root + QStringLiteral("e.TXT")), root + QStringLiteral("E.txt"));
    EXPECT_EQ(resolvePath(root + QStringLiteral("C.txt")), root + QStringLiteral("C.txt"));
    // The new folder has the same path but is a different one: D.txt must be found, and the names
    // of the removed folder must not.
    elsewhere(QStringLiteral("cd '%1' && rm -r In && mkdir In && : > In/D.txt").arg(dir.path()));
    EXPECT_EQ(resolvePath(root + QStringLiteral("d.TXT")), root + QStringLiteral("D.txt"));
    EXPECT_EQ(resolvePath(root + QStringLiteral("b.txt")), root + QStringLiteral("b.txt"));
    EXPECT_EQ(resolvePath(root + QStringLiteral("e.TXT")), root + QStringLiteral("e.TXT"));
}

TEST_F(TextFileTest, WindowsFormPathsReachTheMappedDrive)
{
    const QByteArray var = "ZEL_DRIVE_Q";
    const QByteArray old = qgetenv(var);
    qputenv(var, QFile::encodeName(dir.path()));
    QDir(dir.path()).mkpath(QStringLiteral("Data"));
    // The existing folder Data is found for DATA, while the new file takes its name as written
    // here.
    writeAnsiText(QStringLiteral("Q:\\DATA\\Store.TXT"), QStringLiteral("分店"));
    EXPECT_EQ(bytesOf("Data/Store.TXT"), ansi::encode(QStringLiteral("分店")));
    EXPECT_EQ(readAnsiText(QStringLiteral("q:\\data\\store.txt")), QStringLiteral("分店"));
    // A null value means that the variable was not set before, so it is removed again rather than
    // left behind empty.
    if (old.isNull())
        qunsetenv(var);
    else
        qputenv(var, old);
}

TEST_F(TextFileTest, FailuresCarryThePlatformsFileErrors)
{
    QString text;
    // 53 stands for a missing file and 76 for a missing folder; the description ends with the path
    // as it was passed.
    EXPECT_EQ(errorNumberOf([&] { readAnsiText(path("none.txt")); }, &text), 53);
    EXPECT_EQ(text, QStringLiteral("File not found: ") + path("none.txt"));
    EXPECT_EQ(errorNumberOf([&] { readAnsiLines(path("nodir/a.txt")); }, &text), 76);
    EXPECT_EQ(text, QStringLiteral("Path not found: ") + path("nodir/a.txt"));
    EXPECT_EQ(errorNumberOf([&] { AnsiLineReader r; r.open(path("none.txt")); }), 53);
    EXPECT_EQ(errorNumberOf([&] { appendAnsiText(path("nodir/a.txt"), "x"); }), 76);
    // Writing and appending do not create a missing folder; they fail with the same number as
    // reading.
    EXPECT_EQ(errorNumberOf([&] { writeAnsiText(path("nodir/a.txt"), "x"); }), 76);
    EXPECT_EQ(errorNumberOf([&] { AnsiLineWriter w; w.open(path("nodir/a.txt"), true); }), 76);
    EXPECT_EQ(errorNumberOf([&] { readAnsiText(dir.path()); }), 75); // a folder is no file
}

TEST_F(TextFileTest, SharesOfOtherMachinesLieUnderTheShareRoot)
{
    const QByteArray var = "ZEL_UNC_ROOT";
    const QByteArray old = qgetenv(var);
    // The root is given with a slash at its end, and the expected paths show that it must not be
    // doubled.
    qputenv(var, QFile::encodeName(dir.path()) + "/");
    const QString root = dir.path();
    // This only maps the text of the path; none of these folders exists yet.
    EXPECT_EQ(nativePath(QStringLiteral("\\\\DBHOST\\FTPDir\\Update\\Kavlin.txt")),
              root + QStringLiteral("/DBHOST/FTPDir/Update/Kavlin.txt"));
    EXPECT_EQ(nativePath(QStringLiteral("\\\\DBHOST\\FTPDir\\")), root + QStringLiteral("/DBHOST/FTPDir/"));
    // A Linux path with two slashes and a drive path keep their own mapping.
    EXPECT_EQ(nativePath(QStringLiteral("//tmp/x")), QStringLiteral("//tmp/x"));
    // The share is made in upper case and written to in lower case, so the server and share names
    // are also found without regard to case.
    QDir(root).mkpath(QStringLiteral("DBHOST/FTPDir"));
    writeAnsiText(QStringLiteral("\\\\dbhost\\ftpdir\\Kavlin.txt"), QStringLiteral("分店"));
    EXPECT_EQ(bytesOf("DBHOST/FTPDir/Kavlin.txt"), ansi::encode(QStringLiteral("分店")));

    // Without the variable the shares lie in a fixed folder below the user's home.
    qunsetenv(var);
    EXPECT_EQ(nativePath(QStringLiteral("\\\\H\\S\\a")), QDir::homePath() + QStringLiteral("/zel/UNC/H/S/a"));
    // Only a former value needs to be put back; if there was none, the variable is already unset.
    if (!old.isNull())
        qputenv(var, old);
}
