// Saved-results files: the reader's checks over generated files and their
// truncations, and the views' text.

#include "results/SavedResultsFile.h"
#include "results/SavedResultsGenerator.h"
#include "support/Goldens.h"
#include "support/OutsideProgram.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kv;
using namespace kvtest;

namespace {

// Feeds text to the reader through an in-memory QIODevice. An empty optional means the reader
// refused the text.
std::optional<SavedResults> read(const QByteArray& text)
{
    // QBuffer takes a non-const QByteArray pointer, so the const input is copied first. Both the
    // copy and the buffer end with this call.
    QByteArray copy = text;
    QBuffer b(&copy);
    b.open(QIODevice::ReadOnly);
    return ReadSavedResults(b);
}

// Builds a 50-byte record whose third key byte is the mark. The fixture passes 0x00 or 0x01 here
// to make records that lack ValidHistoryMark.
QByteArray history(int minute, std::uint8_t mark = ValidHistoryMark)
{
    QByteArray key;
    key += char(minute);
    key += char(0x14);
    key += char(mark);
    key += char(0x15);
    key += char(0x03);
    key += char(0x11);
    // Network row 4 (0x0F4240 = 1,000,000) and site row 0 (0x123456 = 1,193,046) sit in the 3-byte
    // rows and exceed 999,999. The view test expects such counts to print as +999,999.
    return SavedRecord(key, {1, 2, 3, 4, 0x0F4240, 6, 7, 8, 9}, {0x123456, 0, 0, 0, 5, 0, 0, 0, 0}, -7, 0x60, 0x02);
}

SavedResultsSpec fixture()
{
    SavedResultsSpec s;
    // The byte at index i is i*7 wrapped into a char, so nearly every 64-byte line differs from
    // its neighbours and a misplaced image line changes the compared bytes.
    for (int i = 0; i < 1024; ++i)
        s.image[i] = char(i * 7);
    // Z padding follows the NUL inside the 25-byte name field. The reader must still yield "MAIN
    // ST CO", so the name ends at the first NUL.
    s.image.replace(281, 25, QByteArray("MAIN ST CO\0", 11).leftJustified(25, 'Z'));
    s.image[1] = 0;   // T1
    s.image[2] = 2;   // ESF: CRC
    // Network row 0 (0x100000) and row 8 (0xFFFFFF) need 3 bytes, which only the running total's
    // layout gives every row.
    s.runningTotal = SavedRecord(QByteArray("\x00\x00\x02\x15\x03\x11", 6), {0x100000, 2, 3, 4, 5, 6, 7, 8, 0xFFFFFF},
                                 {1, 2, 3, 4, 5, 6, 7, 8, 9}, 3, 0, 0, true);
    s.current15 = history(0x30, 0x00);
    s.currentHour = history(0x00, 0x01);
    s.events = {QByteArray("\x00\x10\x30\x17\x1B\x15\x03\x11", 8), QByteArray("\x00\x11\x30\x17\x5A\x15\x03\x11", 8)};
    // The third record carries mark 0x00. View 5 therefore lists the 0x00 and 0x15 records and
    // never reaches 0x45.
    s.history15 = {history(0x00), history(0x15), history(0x30, 0x00), history(0x45)};
    return s;
}

} // namespace

// Checks the fixture file, then each case, then prefixes of good every seventh length from empty
// up to short of the whole file, which must all be refused.
TEST(SavedResults, ReaderTakesValidFilesAndRefusesEveryFault)
{
    const SavedResultsSpec base = fixture();
    const QByteArray good = BuildSavedResults(base);
    ASSERT_TRUE(read(good));
    EXPECT_EQ(read(good)->image, base.image);
    EXPECT_EQ(read(good)->siteName, "MAIN ST CO");

    struct Case {
        const char* what;
        std::function<void(SavedResultsSpec&)> change;
        std::function<void(QByteArray&)> edit;
        bool valid;
    };
    // A case either changes the spec before building or edits the built text afterwards. The
    // limits shown are: the E block holds up to 25 lines, quarter history up to 96 records, and
    // hour history fewer than 169. Each line must end in CRLF or LF.
    const QList<Case> cases{
        {"lower case and LF alone", [](SavedResultsSpec& s) { s.lowerCase = true; s.lineEnd = "\n"; }, {}, true},
        {"empty E, F and G", [](SavedResultsSpec& s) { s.events.clear(); s.history15.clear(); }, {}, true},
        {"25 event lines", [](SavedResultsSpec& s) { s.events.clear(); s.extraEventLines = 25; }, {}, true},
        {"26 event lines", [](SavedResultsSpec& s) { s.events.clear(); s.extraEventLines = 26; }, {}, false},
        {"96 quarter periods", [](SavedResultsSpec& s) { s.history15 = QList<QByteArray>(96, history(0)); }, {}, true},
        {"97 quarter periods", [](SavedResultsSpec& s) { s.history15 = QList<QByteArray>(97, history(0)); }, {}, false},
        {"169 hour periods", [](SavedResultsSpec& s) { s.historyHour = QList<QByteArray>(169, history(0)); }, {}, false},
        {"CR alone", [](SavedResultsSpec& s) { s.lineEnd = "\r"; }, {}, false},
        {"non-hex pair", {}, [](QByteArray& t) { t[3] = 'G'; }, false},
        {"128 characters in F", [](SavedResultsSpec& s) { s.history15 = {history(0) + QByteArray(14, '\0')}; }, {}, false},
        {"no final empty line", {}, [](QByteArray& t) { t.chop(2); }, false},
        {"100 characters in E", {}, [](QByteArray& t) { const qsizetype at = t.indexOf("\r\n", 20 * 130 + 10); t.remove(at - 28, 28); }, false},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy of base, so one case's changes never reach the next.
        SavedResultsSpec s = base;
        if (c.change)
            c.change(s);
        QByteArray text = BuildSavedResults(s);
        if (c.edit)
            c.edit(text);
        EXPECT_EQ(bool(read(text)), c.valid) << c.what;
    }
    // Every truncation is refused but the whole file.
    for (qsizetype n = 0; n < good.size(); n += 7)
        EXPECT_FALSE(read(good.left(n))) << n;
}

TEST(SavedResults, ImageCrossCheckedWithXxd)
{
    const SavedResultsSpec s = fixture();
    const QByteArray text = BuildSavedResults(s);
    kvtest::ProgramOptions hex;
    // Each image line is 64 bytes as 128 hex characters plus CRLF, 130 characters in all. The
    // first 16*130 characters are therefore exactly the image block.
    hex.input = text.left(16 * 130);
    // xxd -r -p turns plain hex back into bytes while skipping line ends. This gives the image a
    // check that does not depend on the reader.
    const kvtest::ProgramRun xxd = kvtest::RunProgram("xxd", {"-r", "-p"}, hex);
    // started is false when the program could not be run at all, and that case skips rather than
    // fails.
    if (!xxd.started)
        GTEST_SKIP() << "xxd not installed";
    ASSERT_TRUE(xxd.ok()) << xxd.problem();
    EXPECT_EQ(xxd.output, read(text)->image);
}

TEST(SavedResults, ViewsOfTheFixture)
{
    const auto file = read(BuildSavedResults(fixture()));
    ASSERT_TRUE(file);
    SavedResults f = *file;
    // Fixing the saved time, like the printed time, makes the Saved On and Printed On lines
    // predictable.
    f.saved = QDateTime(QDate(2011, 3, 15), QTime(9, 8, 7));
    const QDateTime printed(QDate(2011, 3, 16), QTime(10, 0, 0));
    const QString total = SavedResultsReport(f, 3, printed);
    EXPECT_TRUE(total.contains(Centred("Saved On 03/15/11 At 09:08:07") + "\r\n" + Centred("Printed On 03/16/11 At 10:00:00")));
    EXPECT_TRUE(total.contains("\r\nRunning Total Since  00:00  03/15/11\r\n"));
    EXPECT_TRUE(total.contains("Excess Zero Seconds:                    +999,999              9"));
    EXPECT_TRUE(total.contains("Bipolar Violations (Line):              +999,999              1"));
    // This row is named for CRC errors because image byte 2 selects that framing.
    EXPECT_TRUE(total.contains("CRC Errors (Path):")) << "the file's own framing";
    const QString quarter = SavedResultsReport(f, 1, printed);
    EXPECT_TRUE(quarter.contains("       Bipolar Violations (Line):" + QString(21, ' ') + "1" + QString(7, ' ') + "+999,999\r\n"));
    EXPECT_TRUE(quarter.contains("\r\nCurrent 15-minutes  14:30  03/15/11\r\n")) << "no indent, caption by view";
    EXPECT_TRUE(quarter.contains("       ( Power failure, Partial period )"));
    EXPECT_TRUE(quarter.contains("CRC Errors (Path):                      +999,999              5"));
    const QString hist = SavedResultsReport(f, 5, printed);
    EXPECT_EQ(hist.count("History 15-minutes  "), 2) << "stops at the first unmarked record";
    const QString hours = SavedResultsReport(f, 6, printed);
    // The fixture has no hour history, so view 6 ends with the empty-history message after blank
    // lines.
    EXPECT_TRUE(hours.endsWith("\r\n\r\n\r\n\r\n\r\n" + QString(25, ' ') + "No History periods available.\r\n"));
    const QString events = SavedResultsReport(f, 4, printed);
    EXPECT_TRUE(events.contains("  03/15/11    17:30:10     Network:  Line 15-minute Errored Seconds\r\n"));
    EXPECT_TRUE(events.contains("Site:     Unidentified Event\r\n"));
    // And each view byte for byte.
    for (int view = 1; view <= 6; ++view)
        expectGolden("reports", QStringLiteral("saved-view%1.txt").arg(view), SavedResultsReport(f, view, printed));
}

TEST(SavedResults, SetupsViewIsTheHeaderThenTheImagesReport)
{
    // The images and their texts of the setups goldens (worked out on their own).
    for (const char* name : {"opt6_modem", "opt2_security2", "opt0_unrecognized"}) {
        SCOPED_TRACE(name);
        SavedResultsSpec s;
        QFile img(QStringLiteral(KELVARA_TEST_DATA "/setups/") + name + ".img");
        ASSERT_TRUE(img.open(QIODevice::ReadOnly));
        s.image = img.readAll();
        // Writes the name and its NUL over the start of the 281 field. The expected header then
        // shows "Site:  PLANT 7".
        s.image.replace(281, 8, QByteArray("PLANT 7\0", 8));
        const auto file = read(BuildSavedResults(s));
        ASSERT_TRUE(file);
        SavedResults f = *file;
        f.saved = QDateTime(QDate(2011, 3, 15), QTime(9, 8, 7));
        const QString header = "\r\n"
                               "                      Dravenholt, Inc. Kelvara II - Setups\r\n"
                               "                                 Site:  PLANT 7\r\n"
                               "                         Saved On 03/15/11 At 09:08:07\r\n"
                               "                        Printed On 03/16/11 At 10:00:00\r\n"
                               "\r\n\r\n";
        // Golden files use LF, while reports end lines with CRLF, so the body is converted before
        // comparison.
        const QString body = golden("setups", QString::fromLatin1(name) + ".golden.txt").replace("\n", "\r\n");
        EXPECT_EQ(SavedResultsReport(f, 7, QDateTime(QDate(2011, 3, 16), QTime(10, 0, 0))).toStdString(),
                  (header + body).toStdString());
    }
}

TEST(SavedResults, ADirectoryOrAGigabyteWithoutLineEndsIsRefused)
{
    QTemporaryDir dir;
    EXPECT_FALSE(ReadSavedResultsFile(dir.path()));
    const QString huge = dir.filePath("KVC_0009.DAT");
    {
        // The QFile lives in its own scope, so it is closed before the reader opens the same path.
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Extending to 1 GiB fills the file with zero bytes, so no line end appears anywhere in
        // it.
        ASSERT_TRUE(f.resize(qint64(1) << 30)); // sparse: a gigabyte of zero bytes
    }
    EXPECT_FALSE(ReadSavedResultsFile(huge));
    // The same size with valid blocks first and no line end after them.
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // chopped(2) drops the final CRLF. The padding zeros then continue the last line instead
        // of giving the closing empty line.
        f.write(BuildSavedResults(fixture()).chopped(2));
        ASSERT_TRUE(f.resize(qint64(1) << 30));
    }
    EXPECT_FALSE(ReadSavedResultsFile(huge));
    // A path that does not exist is refused the same way.
    EXPECT_FALSE(ReadSavedResultsFile(dir.filePath("missing.DAT")));
}
