// Listing, claiming and filing of the stores' daily files in the exchange folder.
#include "ddload/DDFileText.h"
#include "ddload/fmLoadDDFile.h"
#include "foundation/Globals.h"
#include "foundation/basBase.h"
#include "platform/FlexGrid.h"
#include "platform/SystemServices.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zel;

namespace {

class DDFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        in = root.filePath(QStringLiteral("IN"));
        ASSERT_TRUE(QDir().mkpath(in));
        gErrFile = root.filePath(QStringLiteral("err.log"));
        gIniFile = root.filePath(QStringLiteral("ZEL.INI"));
        setSettle(0);
        gLoginWS = QStringLiteral("HQPC2");
        // The workstation's lock lies in the temporary folder, apart from other tests' under the
        // same workstation name.
        qputenv("TMPDIR", QFile::encodeName(root.path()));
    }
    void TearDown() override
    {
        gErrFile = saved.err;
        gIniFile = saved.ini;
        gLoginWS = saved.ws;
        if (saved.tmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", saved.tmp);
    }
    void setSettle(int secs)
    {
        writeAnsiText(gIniFile, QStringLiteral("[PARAM]\r\nDDSettleSeconds=%1\r\n").arg(secs));
    }
    QString touch(const QString& name, const QString& folder = QString())
    {
        const QString p = (folder.isEmpty() ? in : folder) + QLatin1Char('/') + name;
        writeAnsiText(p, QStringLiteral("x\r\n"));
        return p;
    }
    QStringList listed()
    {
        form.ListDirDDfiles(in, form.fgList);
        QStringList out;
        for (int r = form.fgList->FixedRows(); r < form.fgList->Rows(); ++r)
            out << form.fgList->TextMatrix(r, 0);
        return out;
    }

    QTemporaryDir root;
    QString in;
    ScopedRecordingServices services;
    fmLoadDDFile form;

private:
    struct Saved
    {
        QString err = gErrFile, ini = gIniFile, ws = gLoginWS;
        QByteArray tmp = qgetenv("TMPDIR");
    } saved;
};

TEST_F(DDFiles, ListingFollowsTheLoadOrder)
{
    EXPECT_TRUE(listed().isEmpty());
    for (const char* n : {"DD20240102_A01.txt", "DDMenu0105_A01.txt", "DDMO20240101_A01.txt",
                          "DD20240101_B02.txt", "DDCU0101_A01.txt", "MO20240101_A01.txt", "DDGL0101_A01.txt",
                          "DDMe0101_A01.txt", "DD20240103_A01.HQPC1", "dd20240100_C03.TXT", "README.txt"})
        touch(QString::fromLatin1(n));
    const QStringList expected = {
        QStringLiteral("DDMenu0105_A01.txt"), QStringLiteral("DD20240101_B02.txt"),
        QStringLiteral("DD20240102_A01.txt"), QStringLiteral("DDMO20240101_A01.txt"),
        QStringLiteral("dd20240100_C03.TXT"), QStringLiteral("DDCU0101_A01.txt"),
        QStringLiteral("MO20240101_A01.txt")};
    EXPECT_EQ(listed(), expected);
    EXPECT_EQ(form.fgList->Row(), 1);

    // Customer files in the system's folder order: by name without regard to case, so a file given
    // back as ".TXT" stays before the next day's.
    touch(QStringLiteral("DDCU0102_A01.txt"));
    touch(QStringLiteral("ddcu0100_A01.TXT"));
    EXPECT_EQ(listed().filter(
                  QRegularExpression(QStringLiteral("^ddcu"), QRegularExpression::CaseInsensitiveOption)),
              (QStringList{QStringLiteral("ddcu0100_A01.TXT"), QStringLiteral("DDCU0101_A01.txt"),
                           QStringLiteral("DDCU0102_A01.txt")}));

    // A "DDC" file of no customer kind is listed twice.
    touch(QStringLiteral("DDCX0101_A01.txt"));
    EXPECT_EQ(listed().count(QStringLiteral("DDCX0101_A01.txt")), 2);

    // A missing folder leaves only the header row.
    form.ListDirDDfiles(root.filePath(QStringLiteral("nope")), form.fgList);
    EXPECT_EQ(form.fgList->Rows(), form.fgList->FixedRows());
    EXPECT_TRUE(services.rec.boxes.isEmpty());
}

TEST_F(DDFiles, AFileStillBeingWrittenIsNeitherClaimedNorLoaded)
{
    const QString p = touch(QStringLiteral("DD20240101_A01.txt"));
    setSettle(3600);
    listed();
    EXPECT_EQ(form.fgList->TextMatrix(1, 1), QStringLiteral("檔案寫入中"));
    QString claimed;
    EXPECT_FALSE(form.ReNameFile(p, claimed));
    EXPECT_TRUE(QFile::exists(p));
    EXPECT_FALSE(form.LoadStoreDDfile(p, QStringLiteral("A01"), QStringLiteral("2024/01/01")));
    EXPECT_TRUE(QFile::exists(p));
    // An old file is claimed.
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        f.setFileTime(QDateTime::currentDateTime().addSecs(-7200), QFileDevice::FileModificationTime));
    f.close();
    listed();
    EXPECT_EQ(form.fgList->TextMatrix(1, 1), QString());
    EXPECT_TRUE(form.ReNameFile(p, claimed));
    EXPECT_EQ(claimed, in + QStringLiteral("/DD20240101_A01.HQPC2"));
    EXPECT_TRUE(services.rec.boxes.isEmpty());
}

TEST_F(DDFiles, ClaimRenamesWithTheWorkstationName)
{
    const QString p = touch(QStringLiteral("DD20240105_A01.txt"));
    QString claimed;
    ASSERT_TRUE(form.ReNameFile(p, claimed));
    EXPECT_TRUE(QFile::exists(in + QStringLiteral("/DD20240105_A01.HQPC2")));
    // Gone (another workstation took it): false and silent, and told apart from a failure.
    EXPECT_FALSE(form.ReNameFile(p, claimed));
    EXPECT_TRUE(form.claimFoundFileGone());
    EXPECT_TRUE(services.rec.boxes.isEmpty());
    // A claim name left from an earlier run: reported, the file keeps its name.
    touch(QStringLiteral("DD20240105_A01.txt"));
    EXPECT_FALSE(form.ReNameFile(p, claimed));
    EXPECT_FALSE(form.claimFoundFileGone());
    EXPECT_EQ(services.rec.boxes.size(), 1);
    EXPECT_TRUE(QFile::exists(p));
}

// Files left claimed by a run of this workstation that never ended come back at the next
// listing, as after a failed load (beside a file the store sent again); a file claimed under
// another workstation's name stays, and so does every claim while another program of this
// workstation holds its lock.
TEST_F(DDFiles, ListingGivesBackThisWorkstationsUnfinishedClaims)
{
    touch(QStringLiteral("DD20240105_A01.HQPC2"));
    touch(QStringLiteral("DD20240106_A01.hqpc2"));
    touch(QStringLiteral("DD20240106_A01.txt"));
    touch(QStringLiteral("DD20240107_A01.HQPC21"));
    {
        const auto otherProgram = fmLoadDDFile::lockWorkstation();
        ASSERT_TRUE(otherProgram);
        EXPECT_EQ(listed(), QStringList{QStringLiteral("DD20240106_A01.txt")});
    }
    EXPECT_EQ(listed(),
              (QStringList{QStringLiteral("DD20240105_A01.TXT"), QStringLiteral("DD20240106_A01.txt")}));
    EXPECT_TRUE(QFile::exists(in + QStringLiteral("/DD20240106_A01.TXT.1")));
    EXPECT_TRUE(QFile::exists(in + QStringLiteral("/DD20240107_A01.HQPC21")));
    EXPECT_TRUE(services.rec.boxes.isEmpty());
}

TEST_F(DDFiles, FilingAfterLoadAndAfterFailure)
{
    // Loaded: into the store folder beside the exchange folder, replacing an older copy.
    QDir().mkpath(root.filePath(QStringLiteral("A01")));
    touch(QStringLiteral("DD20240105_A01.TXT"), root.filePath(QStringLiteral("A01")));
    const QString c1 = touch(QStringLiteral("DD20240105_A01.HQPC2"));
    writeAnsiText(c1, QStringLiteral("new\r\n"));
    form.MoveFileToLogDir(QStringLiteral("A01"), c1, true);
    EXPECT_EQ(readAnsiText(root.filePath(QStringLiteral("A01/DD20240105_A01.TXT"))),
              QStringLiteral("new\r\n"));
    EXPECT_FALSE(QFile::exists(c1));
    // A store folder that is missing is created.
    const QString c2 = touch(QStringLiteral("DD20240105_B02.HQPC2"));
    form.MoveFileToLogDir(QStringLiteral("B02"), c2, true);
    EXPECT_TRUE(QFile::exists(root.filePath(QStringLiteral("B02/DD20240105_B02.TXT"))));
    // A store ID of two dots goes to LOG; without a LOG folder the file keeps its claim name.
    const QString c3 = touch(QStringLiteral("DD20240105_...HQPC2"));
    form.MoveFileToLogDir(QStringLiteral(".."), c3, true);
    EXPECT_TRUE(QFile::exists(c3));
    QDir().mkpath(root.filePath(QStringLiteral("LOG")));
    form.MoveFileToLogDir(QStringLiteral(".."), c3, true);
    EXPECT_FALSE(QFile::exists(c3));
    EXPECT_EQ(QDir(root.filePath(QStringLiteral("LOG"))).entryList(QDir::Files).size(), 1);
    EXPECT_TRUE(services.rec.boxes.isEmpty());

    // Failed: back into the exchange folder as ".TXT"; a file sent again meanwhile stays.
    const QString c4 = touch(QStringLiteral("DD20240106_A01.HQPC2"));
    form.MoveFileToLogDir(QStringLiteral("A01"), c4, false);
    EXPECT_TRUE(QFile::exists(in + QStringLiteral("/DD20240106_A01.TXT")));
    QFile::rename(in + QStringLiteral("/DD20240106_A01.TXT"), in + QStringLiteral("/DD20240106_A01.txt"));
    writeAnsiText(in + QStringLiteral("/DD20240106_A01.txt"), QStringLiteral("resent\r\n"));
    const QString c5 = touch(QStringLiteral("DD20240106_A01.HQPC2"));
    form.MoveFileToLogDir(QStringLiteral("A01"), c5, false);
    EXPECT_EQ(readAnsiText(in + QStringLiteral("/DD20240106_A01.txt")), QStringLiteral("resent\r\n"));
    EXPECT_TRUE(QFile::exists(in + QStringLiteral("/DD20240106_A01.TXT.1")));
    EXPECT_FALSE(QFile::exists(c5));
    // Nothing at the claimed path: nothing happens.
    form.MoveFileToLogDir(QStringLiteral("A01"), c5, true);
    EXPECT_TRUE(services.rec.boxes.isEmpty());
}

} // namespace

// A value line split after another takes the values of the fields it repeats from it: every
// line still splits exactly as on its own, whatever the lines before (fields moved, a "#" field
// under either rule, a line that fails, a line of other fields).
TEST(DDValueLines, RepeatedFieldsSplitAsOnTheirOwn)
{
    struct Line
    {
        const char* text;
        HashRule rule;
    };
    const Line lines[] = {
        {"'001',#2024/03/01#,'C1',1,NULL", HashRule::FirstChar},
        {"'001',#2024/03/01#,'C1',2,", HashRule::FirstChar},
        {"'001',#2024/03/01#,'C2',2,'x'", HashRule::FirstChar},
        {"#2024/03/01#,'001','C2',2", HashRule::FirstChar},     // fields moved, fewer of them
        {"#2024/03/01#,'001','C2',2", HashRule::BothEnds},      // the same text under the other rule
        {"#abc','001','C2',2", HashRule::FirstChar},            // a "#" that only one rule turns
        {"#abc','001','C2',2", HashRule::BothEnds},
        {"'001',#2024/03/01#,bad value,2", HashRule::FirstChar}, // fails at its third field
        {"'001',#2024/03/01#,'C1',2,'x'", HashRule::FirstChar},
        {"'001',#2024/03/01#,'C1',2,'x',,'extra'", HashRule::FirstChar},
        {"'001'", HashRule::FirstChar},
        {"'001',#2024/03/01#,'C1',2,'x'", HashRule::FirstChar},
    };
    DDValueLineMemo memo;
    for (const Line& l : lines) {
        const QString line = QString::fromLatin1(l.text);
        SCOPED_TRACE(l.text);
        SqlValueList alone, after;
        QString aloneError, afterError;
        try {
            alone = splitDDValueLine(line, l.rule);
        } catch (const std::exception& e) {
            aloneError = QString::fromUtf8(e.what());
        }
        try {
            after = splitDDValueLine(line, l.rule, memo);
        } catch (const std::exception& e) {
            afterError = QString::fromUtf8(e.what());
        }
        EXPECT_EQ(afterError, aloneError);
        ASSERT_EQ(after.size(), alone.size());
        for (qsizetype i = 0; i < alone.size(); ++i) {
            EXPECT_EQ(after[i].text, alone[i].text) << i;
            EXPECT_EQ(after[i].kind, alone[i].kind) << i;
        }
    }
}
