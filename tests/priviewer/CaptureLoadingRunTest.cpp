// The capture loading run driven slice by slice with step(): reading order,
// frame ranges of several files, binary and text files mixed, the listing
// limit, invalid and empty files, Stop, and where the run yields.
#include "pricapture/PriViewerFixtures.h"
#include "pricapture/CaptureLoadingRun.h"
#include "priviewer/PriViewerRules.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kv::pri;
namespace gen = kv::pri::testgen;

namespace {

class LoadingRun : public testing::Test {
protected:
    QTemporaryDir dir;

    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(gen::WriteFile(path, bytes));
        return path;
    }
    QString binary(const QString& name, int frames, std::uint32_t seed, const QByteArray& site = "Site")
    {
        return write(name, gen::CaptureFile(site, gen::Generate(seed, frames)));
    }
    QString text(const QString& name, int frames, std::uint32_t seed, const QByteArray& site = "Site")
    {
        return write(name, gen::TextCapture(site, gen::Numbered(gen::Generate(seed, frames))));
    }
    // The selection of several files of the directory, as File > Open gives it.
    QString selection(const QStringList& names) const { return (QStringList{dir.path()} + names).join(QChar(0)); }

    // Expanded text of a file's k-th frame, as the decoder writes it.
    static QByteArray expandedOf(std::uint32_t seed, int frames, int k, bool numbered = false)
    {
        auto all = gen::Generate(seed, frames);
        if (numbered)
            all = gen::Numbered(all);
        return DecodeCaptureRecord(gen::CaptureRecord(all[static_cast<std::size_t>(k)]), 0).expandedText;
    }
};

TEST(OpenFileNames, SinglePathAndSortedSelection)
{
    const CaptureSelection one = SplitOpenFileNames("/data/caps/KVA_0042.DAT");
    EXPECT_EQ(one.directory, "");
    EXPECT_EQ(one.paths, QStringList{"/data/caps/KVA_0042.DAT"});
    EXPECT_EQ(one.names, QStringList{"KVA_0042.DAT"});

    const CaptureSelection several = SplitOpenFileNames(QString("/data/caps") + QChar(0) + "kva_0002.DAT" + QChar(0)
                                                        + "KVA_0001.DAT" + QChar(0) + "KVA_0003.DAT");
    EXPECT_EQ(several.directory, "/data/caps/");
    EXPECT_EQ(several.names, (QStringList{"KVA_0001.DAT", "kva_0002.DAT", "KVA_0003.DAT"}));
    EXPECT_EQ(several.paths.first(), "/data/caps/KVA_0001.DAT");

    // The root directory gets no second separator.
    EXPECT_EQ(SplitOpenFileNames(QString("/") + QChar(0) + "KVA_0001.DAT" + QChar(0) + "KVA_0002.DAT").paths.first(),
              "/KVA_0001.DAT");
    EXPECT_TRUE(SplitOpenFileNames("").paths.isEmpty());
}

TEST_F(LoadingRun, TwoFilesOfTenFramesFollowEachOther)
{
    binary("kva_0002.DAT", 10, 2, "  Second Site  ");
    binary("KVA_0001.DAT", 10, 1, "First Site");
    CaptureLoadingRun run(selection({"kva_0002.DAT", "KVA_0001.DAT"}));
    QStringList decoding;
    QList<std::pair<qsizetype, qsizetype>> listed;
    QString firstName, firstDone;
    QByteArray firstSite;
    run.hooks.decodingFile = [&](const QString& n) { decoding << n; };
    run.hooks.framesListed = [&](qsizetype f, qsizetype c) { listed.append({f, c}); };
    run.hooks.firstFileRead = [&](const QString& n, const QByteArray& s) { firstName = n; firstSite = s; };
    run.hooks.firstFileDone = [&](const QString& p) { firstDone = p; };
    run.finish();

    EXPECT_EQ(run.outcome(), RunOutcome::FramesListed);
    EXPECT_EQ(decoding, (QStringList{"KVA_0001.DAT", "kva_0002.DAT"}));
    EXPECT_EQ(firstName, "KVA_0001.DAT");
    EXPECT_EQ(firstSite, "First Site");
    EXPECT_EQ(firstDone, dir.filePath("KVA_0001.DAT"));
    EXPECT_EQ(listed, (QList<std::pair<qsizetype, qsizetype>>{{0, 10}, {10, 10}}));

    const auto frames = run.frames();
    ASSERT_EQ(frames->size(), 20);
    EXPECT_EQ(frames->fileOf(9)->name, "KVA_0001.DAT");
    const CaptureFileFrames* second = frames->fileOf(10);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->name, "kva_0002.DAT");
    EXPECT_EQ(second->path, dir.filePath("kva_0002.DAT"));
    EXPECT_EQ(second->siteLine, "Second Site");
    EXPECT_EQ(frames->texts.expandedText(10), expandedOf(2, 10, 0));
    EXPECT_EQ(frames->texts.expandedText(19), expandedOf(2, 10, 9));
    EXPECT_EQ(frames->fileOf(20), nullptr);
    EXPECT_EQ(frames->fileOf(-1), nullptr);
    EXPECT_FALSE(run.limitReached());
}

TEST_F(LoadingRun, BinaryAndTextFilesMixedKeepEveryFrameInItsRow)
{
    struct File { const char* name; bool isText; int frames; std::uint32_t seed; };
    const std::vector<std::vector<File>> orders = {
        {{"KVA_0001.DAT", true, 4, 11}, {"KVA_0002.DAT", false, 6, 12}},
        {{"KVA_0001.DAT", false, 3, 21}, {"KVA_0002.DAT", true, 5, 22}, {"KVA_0003.DAT", false, 2, 23}},
    };
    for (const auto& files : orders) {
        QTemporaryDir d;
        dir.swap(d);
        QStringList names;
        for (const File& f : files) {
            f.isText ? text(f.name, f.frames, f.seed) : binary(f.name, f.frames, f.seed);
            names << f.name;
        }
        CaptureLoadingRun run(selection(names));
        run.finish();
        ASSERT_EQ(run.outcome(), RunOutcome::FramesListed);
        const auto frames = run.frames();
        qsizetype row = 0;
        for (const File& f : files) {
            for (int k = 0; k < f.frames; ++k, ++row) {
                SCOPED_TRACE(std::string(f.name) + " frame " + std::to_string(k));
                EXPECT_EQ(frames->fileOf(row)->name, f.name);
                EXPECT_EQ(frames->texts.expandedText(row), expandedOf(f.seed, f.frames, k, f.isText));
            }
        }
        EXPECT_EQ(frames->size(), row);
    }
}

TEST_F(LoadingRun, TextListingsWithMissingOrSurplusBlocks)
{
    // Three condensed lines but two blocks (the last without its line end),
    // then a file with one line and three blocks.
    write("KVA_0001.DAT", "  Text Site \r\n   1 A\r\n   2 B\r\n   3 C\r\nFRAME: 1\r\n x\r\nFRAME: 2\r\n y");
    write("KVA_0002.DAT", "S\r\n   1 D\r\nFRAME: 1\r\nFRAME: 2\r\nFRAME: 3\r\n");
    CaptureLoadingRun run(selection({"KVA_0001.DAT", "KVA_0002.DAT"}));
    run.finish();
    const auto frames = run.frames();
    ASSERT_EQ(frames->size(), 4);
    EXPECT_EQ(frames->texts.condensedLine(2), "   3 C");
    EXPECT_EQ(frames->texts.expandedText(0), "FRAME: 1\r\n x\r\n");
    EXPECT_EQ(frames->texts.expandedText(1), "FRAME: 2\r\n y\r\n");
    EXPECT_EQ(frames->texts.expandedText(2), "");
    EXPECT_EQ(frames->fileOf(2)->siteLine, "  Text Site ");
    EXPECT_EQ(frames->texts.expandedText(3), "FRAME: 1\r\n");
}

// A text listing with a long tail that holds no line end (64 MiB of zeros,
// written sparse): the frames before it are listed, the block or line that
// runs into it is not a frame and is never held.
TEST_F(LoadingRun, TextListingWithALongTailListsTheFramesBeforeIt)
{
    const struct {
        const char* what;
        QByteArray head;
        QList<QByteArray> expanded;
    } cases[] = {
        {"in the last block", "S\r\n   1 A\r\n   2 B\r\n   3 C\r\nFRAME: 1\r\n x\r\nFRAME: 2\r\n y\r\nFRAME: 3\r\n z",
         {"FRAME: 1\r\n x\r\n", "FRAME: 2\r\n y\r\n", ""}},
        {"in the condensed lines", "S\r\n   1 A\r\n   2 B\r\n", {"", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = write("KVA_0001.DAT", c.head);
        ASSERT_TRUE(QFile::resize(path, c.head.size() + 64 * 1024 * 1024));
        binary("KVA_0002.DAT", 2, 7);
        CaptureLoadingRun run(selection({"KVA_0001.DAT", "KVA_0002.DAT"}));
        run.finish();
        EXPECT_EQ(run.outcome(), RunOutcome::FramesListed);
        const auto frames = run.frames();
        ASSERT_EQ(frames->size(), c.expanded.size() + 2) << "the next file is read as well";
        for (qsizetype k = 0; k < c.expanded.size(); ++k)
            EXPECT_EQ(frames->texts.expandedText(k), c.expanded[k]) << k;
        EXPECT_EQ(frames->texts.condensedLine(1), "   2 B");
        EXPECT_EQ(frames->texts.expandedText(c.expanded.size()), expandedOf(7, 2, 0));
    }
}

TEST_F(LoadingRun, ListingLimitStopsAtTheLastFrameThatCanBeListed)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int, bool>> files; // frames, text variant
        qsizetype listed;
        const char* limitFile;                   // nullptr: no limit
        qsizetype limitFrames;
        int filesRead;
    };
    const Case cases[] = {
        {"32,770 records in the first file", {{32770, false}, {5, false}}, 32766, "KVA_0001.DAT", 32766, 1},
        {"exactly 32,766, then one more", {{32766, false}, {1, false}}, 32766, "KVA_0002.DAT", 0, 2},
        {"exactly 32,766 and nothing after", {{32766, false}}, 32766, nullptr, 0, 1},
        {"a text listing passing the limit", {{32000, false}, {800, true}, {3, false}}, 32766, "KVA_0002.DAT", 766, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir d;
        dir.swap(d);
        QStringList names;
        for (std::size_t i = 0; i < c.files.size(); ++i) {
            const QString name = QString("KVA_%1.DAT").arg(i + 1, 4, 10, QChar('0'));
            const auto [count, isText] = c.files[i];
            // Short S and U frames keep the big files quick to write.
            isText ? text(name, count, 40 + i) : binary(name, count, 40 + i);
            names << name;
        }
        CaptureLoadingRun run(selection(names));
        run.finish();
        EXPECT_EQ(run.outcome(), RunOutcome::FramesListed);
        EXPECT_EQ(run.frames()->size(), c.listed);
        EXPECT_EQ(run.filesRead(), c.filesRead);
        EXPECT_EQ(run.limitReached(), c.limitFile != nullptr);
        if (c.limitFile) {
            EXPECT_EQ(run.limitFileName(), c.limitFile);
            EXPECT_EQ(run.limitFramesListed(), c.limitFrames);
        }
    }
}

TEST(ListingLimit, MessageText)
{
    EXPECT_EQ(ListingLimitMessage("KVA_0007.DAT", 32766),
              "Maximum displayed frames limit is reached.           \r\n"
              "Please reduce the number of selected files.\r\n"
              "\r\n"
              "Last displayed file:       KVA_0007.DAT \r\n"
              "Last displayed frame:  32766 ");
}

TEST_F(LoadingRun, InvalidSecondFileEndsTheRun)
{
    binary("KVA_0001.DAT", 5, 1);
    write("KVA_0002.DAT", QByteArray(300, 'x') + "\r\n");
    binary("KVA_0003.DAT", 5, 3);
    CaptureLoadingRun run(selection({"KVA_0001.DAT", "KVA_0002.DAT", "KVA_0003.DAT"}));
    run.finish();
    EXPECT_EQ(run.outcome(), RunOutcome::InvalidFile);
    EXPECT_EQ(run.invalidFileName(), "KVA_0002.DAT");
    EXPECT_EQ(run.filesRead(), 2);

    // A file that is missing, or not a file, counts as invalid too.
    for (const QString& name : {QString("KVA_0009.DAT"), QString("KVA_0008.DAT")}) {
        if (name == "KVA_0008.DAT")
            QDir(dir.path()).mkdir(name);
        CaptureLoadingRun missing(dir.filePath(name));
        missing.finish();
        EXPECT_EQ(missing.outcome(), RunOutcome::InvalidFile);
        EXPECT_EQ(missing.invalidFileName(), name);
    }
}

// A capture cut short, emptied or replaced while its frames are being listed
// (a file copied over the same name, a drive pulled) cannot fault the run: each
// file is read whole at its start, and what was read is what is listed.
TEST_F(LoadingRun, FilesChangedBetweenSlicesAreListedAsTheyWereRead)
{
    for (const bool text : {false, true}) {
        SCOPED_TRACE(text ? "text listing" : "binary");
        const QString first = text ? this->text("KVA_0001.DAT", 2500, 1) : binary("KVA_0001.DAT", 2500, 1);
        binary("KVA_0002.DAT", 3, 2);
        CaptureLoadingRun run(selection({"KVA_0001.DAT", "KVA_0002.DAT"}));
        ASSERT_TRUE(run.step()); // the first file is read
        ASSERT_TRUE(run.step()); // and its first slice listed
        ASSERT_TRUE(QFile::resize(first, 20));
        ASSERT_TRUE(QFile::resize(dir.filePath("KVA_0002.DAT"), 0));
        run.finish();
        // The second file, emptied before its turn, has no site line.
        EXPECT_EQ(run.outcome(), RunOutcome::InvalidFile);
        EXPECT_EQ(run.invalidFileName(), "KVA_0002.DAT");
        ASSERT_EQ(run.frames()->files.size(), 1u);
        EXPECT_EQ(run.frames()->files[0].count, 2500);
        EXPECT_TRUE(run.readFailureMessage().isEmpty());
    }
}

TEST_F(LoadingRun, FifoOrDeviceNamedLikeACaptureIsRefusedAtOnce)
{
    const QString fifo = dir.filePath("KVA_0005.DAT");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& path : {fifo, QString("/dev/zero"), QString("/dev/tty")}) {
        SCOPED_TRACE(path.toStdString());
        // Opening a FIFO for reading would wait for a writer for ever.
        const PriCaptureFile file = ReadCaptureFile(path);
        EXPECT_EQ(file.variant, CaptureVariant::Invalid);
        CaptureLoadingRun run(path);
        run.finish();
        EXPECT_EQ(run.outcome(), RunOutcome::InvalidFile);
    }
}

TEST_F(LoadingRun, FilesWithoutRecordsListNothing)
{
    const QString path = write("KVA_0001.DAT", "  Quiet Site\r\n\x0F");
    CaptureLoadingRun run(path);
    QString name;
    QByteArray site;
    QString audioFor;
    run.hooks.firstFileRead = [&](const QString& n, const QByteArray& s) { name = n; site = s; };
    run.hooks.firstFileDone = [&](const QString& p) { audioFor = p; };
    run.finish();
    EXPECT_EQ(run.outcome(), RunOutcome::NoFrames);
    EXPECT_EQ(run.selection().directory, "");
    EXPECT_EQ(name, "KVA_0001.DAT");
    EXPECT_EQ(site, "Quiet Site");
    EXPECT_EQ(audioFor, path); // the companion audio is looked up all the same
    EXPECT_EQ(run.frames()->files.size(), 0u);

    CaptureLoadingRun none{QString()};
    EXPECT_FALSE(none.step());
    EXPECT_EQ(none.outcome(), RunOutcome::NoFrames);
}

TEST_F(LoadingRun, StopDuringTheSecondOfFourFiles)
{
    QStringList names;
    for (int i = 1; i <= 4; ++i) {
        names << QString("KVA_000%1.DAT").arg(i);
        binary(names.last(), 1200, i);
    }
    CaptureLoadingRun run(selection(names));
    QStringList decoding;
    run.hooks.decodingFile = [&](const QString& n) { decoding << n; };
    // Slices until the second file is being decoded, then Stop.
    while (decoding.size() < 2 || run.frames()->size() < 1300)
        ASSERT_TRUE(run.step());
    run.requestStop();
    run.finish();
    EXPECT_EQ(run.outcome(), RunOutcome::FramesListed);
    EXPECT_EQ(decoding, (QStringList{"KVA_0001.DAT", "KVA_0002.DAT"}));
    EXPECT_EQ(run.frames()->size(), 2400); // the second file was finished
    EXPECT_EQ(run.filesRead(), 2);

    // Stop before any file: nothing is read.
    CaptureLoadingRun early(selection(names));
    early.requestStop();
    early.finish();
    EXPECT_EQ(early.outcome(), RunOutcome::NoFrames);
    EXPECT_EQ(early.filesRead(), 0);
}

TEST_F(LoadingRun, YieldsBeforeThe501stRecordAndThe1001stBlock)
{
    binary("KVA_0001.DAT", 1200, 5);
    text("KVA_0002.DAT", 2500, 6);
    CaptureLoadingRun run(selection({"KVA_0001.DAT", "KVA_0002.DAT"}));
    std::vector<qsizetype> sizes;
    while (run.step())
        sizes.push_back(run.frames()->size());
    // Binary: file start, then 500, 501, 199 records (the last slice ends the
    // file); text: file start, condensed lines, then blocks 0-1000, 1001-2001
    // and the rest.
    EXPECT_EQ(sizes, (std::vector<qsizetype>{0, 500, 1001, 1200, 1200, 1200, 2201, 3202, 3700}));
}

TEST(CompanionAudio, ChoiceFollowsTheFrameFile)
{
    struct Case { const char* name; const char* path; const char* source; bool switches; const char* audio; };
    const Case cases[] = {
        {"KVA_0001.DAT", "/d/KVA_0001.DAT", "KVA_0001.DAT", false, nullptr},
        // Whole names: a name that merely begins with the source is another file.
        {"KVA_0001.DAT.DAT", "/d/KVA_0001.DAT.DAT", "KVA_0001.DAT", true, nullptr},
        {"KVA_0002.DAT", "/d/KVA_0002.DAT", "KVA_0001.DAT", true, "/d/KVA_0002.AU"},
        // A single selected file: its own full path, not an empty directory.
        {"KVA_0003.DAT", "/elsewhere/KVA_0003.DAT", "", true, "/elsewhere/KVA_0003.AU"},
        {"kva_0042.dat", "/d/kva_0042.dat", "KVA_0001.DAT", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CompanionAudioChoice choice = ChooseCompanionAudio(c.name, c.path, c.source);
        EXPECT_EQ(choice.switchSource, c.switches);
        if (!c.switches)
            continue;
        EXPECT_EQ(choice.sourceName, c.name);
        EXPECT_EQ(choice.audioPath.has_value(), c.audio != nullptr);
        if (c.audio) {
            EXPECT_EQ(*choice.audioPath, c.audio);
        }
    }
}

TEST(ViewerRules, ContentFilterAndDecodeTonesEnabling)
{
    using P = kv::PlayState;
    struct Case { bool listed, running; P player; bool filter; };
    const Case filter[] = {
        {true, false, P::Stopped, true},  {true, false, P::Ready, true},
        {true, false, P::Playing, false}, {true, false, P::Paused, false},
        {true, false, P::Transitioning, false}, {false, false, P::Ready, false},
        {true, true, P::Ready, false},
    };
    for (const Case& c : filter)
        EXPECT_EQ(ContentFilterEnabled(c.listed, c.running, c.player), c.filter) << int(c.player);
    EXPECT_TRUE(DecodeTonesEnabled(true, false));
    EXPECT_FALSE(DecodeTonesEnabled(true, true));
    EXPECT_FALSE(DecodeTonesEnabled(false, false));
}

TEST(ViewerRules, ControlCharactersNeverSplitALine)
{
    EXPECT_EQ(DisplayLine("A\rB\nC\x7F\x81\x80"), QString::fromUtf8("A?B?C??\u20AC"));
    EXPECT_EQ(DisplayText("L1\r\nL2\rX\nY\x01\r\n"), "L1\nL2?X?Y?\n");
}

} // namespace
