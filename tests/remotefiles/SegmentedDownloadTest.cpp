// The segmented download without windows: the segment and block arithmetic
// with the exact commands, the strict block reader, the time estimate, the
// download directory, the temporary-file sink, and task 34 on the fake line
// against the simulated unit's "fget"/"fupl" with every fault knob: a failure
// or a cancel leaves the old target as it was and no stray file.

#include "remotefiles/FileDownloadTask.h"
#include "remotefiles/RemoteFileSession.h"
#include "core/ProgramSettings.h"
#include "remotefiles/SegmentedDownload.h"
#include "sim/SimDownload.h"
#include "support/FileContents.h"
#include "support/Fakes.h"
#include "support/FileSizeLimit.h"
#include "support/StandIns.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace kv;

namespace {

// Content for a simulated flash file, taken from the simulator's own generator, so a test builds a
// file of any size from a seed and compares the download against the same bytes.
QByteArray pattern(int size, int seed)
{
    return kvsim::SimDownload::GeneratedBytes(size, seed);
}

using kvtest::readFile;

// Truncates whatever is there, which is how the tests plant an old target; the ASSERT_TRUE on a
// failed open returns from this helper only, not from the calling test.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QStringList listing(const QString& dir)
{
    // Hidden entries are listed so that a leftover temporary, whose name starts with a dot, shows
    // up; sorting by name lets tests compare against a fixed QStringList.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// ---------------------------------------------------------------- arithmetic

TEST(SegmentedDownload, CommandsOfWholeFiles)
{
    // Each case gives a file size, the exact command list when it is spelled out, and the expected
    // numbers of segments (fget) and blocks (fupl).
    struct Case {
        std::int64_t size;
        QList<QByteArray> commands; // empty: only counted
        int fgets, fupls;
    };
    const QByteArray n = "KVA_0001.DAT";
    // With 32768-byte segments and 2048-byte blocks: 5000 bytes make one segment of three blocks
    // (2048, 2048, 904); 0 and 1 byte still cost one fget and one fupl; 32768 is one full segment
    // of 16 blocks; 40000 is two segments with 16 + 4 blocks.
    const Case cases[] = {
        {5000, {"fget 00000000 00001500 KVA_0001.DAT", "fupl 0000 0800", "fupl 0800 0800", "fupl 1000 0480"}, 1, 3},
        {0, {"fget 00000000 00000200 KVA_0001.DAT", "fupl 0000 0100"}, 1, 1},
        {32768, {}, 1, 16},
        {40000, {}, 2, 20},
        {1, {"fget 00000000 00000200 KVA_0001.DAT", "fupl 0000 0100"}, 1, 1},
        {2048, {"fget 00000000 00000A00 KVA_0001.DAT", "fupl 0000 0800"}, 1, 1},
    };
    for (const Case& c : cases) {
        // Arguments are the file size, the segment size, the block size and the remote name.
        const QList<QByteArray> got = DownloadCommands(c.size, 32768, 2048, n);
        if (!c.commands.isEmpty()) {
            EXPECT_EQ(got, c.commands) << c.size;
        }
        // The number of fget commands is the number of segments.
        EXPECT_EQ(std::count_if(got.begin(), got.end(), [](const QByteArray& x) { return x.startsWith("fget"); }),
                  c.fgets)
            << c.size;
        // Segments plus blocks must account for the whole list, so DownloadCommands adds nothing
        // else, such as the fsiz check.
        EXPECT_EQ(got.size(), c.fgets + c.fupls) << c.size;
    }
    // 40000 bytes: index 0 is the first fget, 1 to 16 its blocks, 17 the second fget at 0x8000 for
    // 40000 − 32768 = 7232 bytes, and 18 its first block; 7232 = 3 × 2048 + 1088 puts the last
    // block at 0x1800.
    const QList<QByteArray> big = DownloadCommands(40000, 32768, 2048, n);
    EXPECT_EQ(big[0], "fget 00000000 00008000 KVA_0001.DAT");
    EXPECT_EQ(big[17], "fget 00008000 00001E00 KVA_0001.DAT");
    EXPECT_EQ(big[18], "fupl 0000 0800") << "block offsets start again in a new segment";
    EXPECT_EQ(big.last(), "fupl 1800 0500") << "1088 bytes asked as 1088 + 256 - 64";

    // The pieces themselves: 904 bytes of the last block belong to the file.
    const TransferPiece last = Block(5000, 2048, 2);
    EXPECT_EQ(last.length, 904);
    EXPECT_EQ(last.request, 1152);
    EXPECT_EQ(last.lastLength, 904);
    // A file of exactly one full segment gives a lastLength of 0 rather than the segment length.
    EXPECT_EQ(Segment(32768, 32768, 0).lastLength, 0);
    EXPECT_EQ(Segment(40000, 32768, 1).length, 7232);
    // A file near the 32-bit limit still counts in 64 bits.
    const TransferPiece top = Segment(0x7FFFFFFF, 32768, 65535);
    EXPECT_EQ(top.offset, 0x7FFF8000);
    EXPECT_EQ(top.length, 32767);
}

// DownloadEstimate takes a byte count and a rate, and the cases mark the boundaries between the
// "Sec", "Minute(s)", "Min", "Hour(s)" and "Days" wordings.
TEST(SegmentedDownload, Estimates)
{
    // Bytes at 1 byte a second are seconds; halves go to the even neighbour.
    const std::pair<double, const char*> cases[] = {
        {4.5, "less than 5 Sec"}, {0, "less than 5 Sec"}, {5.5, "6 Sec"},     {59, "59 Sec"},
        {84, "1 Minute"},         {90, "1.5 Min"},        {105, "1.5 Min"},   {106, "2 Minutes"},
        {150, "2.5 Min"},         {3599, "60 Minutes"},   {3600, "1 Hour"},   {5400, "1.5 Hour"},
        {5040, "1.5 Hour"},       {9000, "2.5 Hours"},    {86399, "24 Hours"}, {86400, "24 Hours"},
        {176399, "48 Hours"},     {176400, "2 Days"},     {259200, "3 Days"}, {3 * 86400 + 80000, "4 Days"},
    };
    // Every case is a whole or half second, so doubling it gives an exact integer byte count.
    for (const auto& [seconds, text] : cases) {
        // Twice the bytes at two bytes a second keeps the halves.
        EXPECT_EQ(DownloadEstimate(std::int64_t(seconds * 2), 2), text) << seconds;
    }
    // A rate of 0 gives the same text as a rate of 1.
    EXPECT_EQ(DownloadEstimate(7000, 0), DownloadEstimate(7000, 1)) << "a rate of 0 cannot divide";
    // One file is named in the question; 10000 bytes at 2400 a second is about 4.2 seconds, hence
    // "less than 5 Sec".
    EXPECT_EQ(DownloadQuestion(1, "KVA_0001.DAT", 10000, 2400),
              "You selected KVA_0001.DAT remote file. \r\nTypical download time is less than 5 Sec.\r\n"
              "(Analog modem rates will be longer)\r\nAre you sure you want to start this download?");
    // Several files are counted, not named; 240000 / 2400 = 100 seconds falls in the "1.5 Min"
    // band of the table above.
    EXPECT_TRUE(DownloadQuestion(3, "KVA_0001.DAT", 240000, 2400).startsWith("You selected 3 remote files. \r\n"
                                                                            "Typical download time is 1.5 Min."));
}

// DecodeBlock(text, length, request) reads exactly request bytes as two hex digits each, ended by
// a "\r\n>" prompt, and returns only the first length bytes or nothing at all.
TEST(SegmentedDownload, StrictBlockReader)
{
    // The prompt the unit ends every answer with.
    const QByteArray P = "\r\n>";
    EXPECT_EQ(DecodeBlock("00FF7A10" + P, 4, 4), QByteArray("\x00\xFF\x7A\x10", 4));
    EXPECT_EQ(DecodeBlock("00FF7A10" + P, 2, 4), QByteArray("\x00\xFF", 2)) << "padding read, not given";
    // Prompts before the digits and extra prompts after them are tolerated.
    EXPECT_EQ(DecodeBlock(P + "0A0B" + P + P, 2, 2), QByteArray("\x0A\x0B", 2)) << "stray prompts";
    // Hex is hex in either case.
    EXPECT_EQ(DecodeBlock("7fA0bC" + P, 3, 3), QByteArray("\x7F\xA0\xBC", 3));
    // Each of these is read with length 1 and request 1, so exactly two valid hex digits followed
    // by a prompt must be present.
    const QByteArray bad[] = {
        "7g" + P,          // past "f"
        "G1" + P,          // not a digit
        " 1" + P,          // blank
        QByteArray("\x00" "1", 2) + P, "\x80" "1" + P, "\r1" + P,
        "0102" + P,        // two more digits than asked
        "0" + P,           // cut
        "01",              // no prompt
        "01\r\n",          // no ">"
        "ND" + P,          // an error code of the right length
        "0101" + P,        // request 1 with length 2
    };
    for (const QByteArray& b : bad)
        EXPECT_FALSE(DecodeBlock(b, 1, 1).has_value()) << b.toHex().toStdString();
    // A length greater than the request is refused even though the digits themselves are valid.
    EXPECT_FALSE(DecodeBlock("0101" + P, 2, 1).has_value()) << "length above the request";
}

// The setting is trimmed of blanks; "~" alone or a leading "~/" is taken from the home argument; a
// relative path is placed under home; a trailing slash is dropped; and an all-blank setting gives
// an empty string.
TEST(SegmentedDownload, DownloadDirectoryIsTrimmedAndResolved)
{
    const QString home = "/home/ann";
    EXPECT_EQ(ResolveDownloadDirectory("  /data/kv  ", home), "/data/kv");
    EXPECT_EQ(ResolveDownloadDirectory("~", home), home);
    EXPECT_EQ(ResolveDownloadDirectory(" ~/Kelvara_Data/", home), "/home/ann/Kelvara_Data");
    EXPECT_EQ(ResolveDownloadDirectory("captures/a", home), "/home/ann/captures/a");
    EXPECT_EQ(ResolveDownloadDirectory("   ", home), "");
}

// ---------------------------------------------------------------- the sink

TEST(DownloadSink, ReplacesTheTargetOnlyWhenCommitted)
{
    // The QTemporaryDir removes itself and everything in it when the test ends.
    QTemporaryDir dir;
    const QString target = dir.path() + "/KVA_0001.DAT";
    writeFile(target, "OLD");
    TemporaryFileSink sink;
    // begin takes the destination directory and the final file name separately.
    ASSERT_TRUE(sink.begin(dir.path(), "KVA_0001.DAT"));
    // The temporary file sits in the target's own directory under a hidden name built from "." and
    // the target name, so listing() would reveal it if it were left behind.
    EXPECT_TRUE(sink.temporaryPath().startsWith(dir.path() + "/.KVA_0001.DAT."));
    ASSERT_TRUE(sink.write("NEW "));
    ASSERT_TRUE(sink.write("BYTES"));
    // Writes go only to the temporary; the old target keeps its contents until commit.
    EXPECT_EQ(readFile(target), "OLD") << "nothing replaced while it arrives";
    // The time passed to commit becomes the file's modification time.
    const QDateTime when(QDate(2011, 9, 22), QTime(11, 27, 20));
    ASSERT_TRUE(sink.commit(when));
    EXPECT_EQ(readFile(target), "NEW BYTES");
    EXPECT_EQ(QFileInfo(target).lastModified(), when);
    // After commit the temporary has become the target, so only one entry remains.
    EXPECT_EQ(listing(dir.path()), QStringList{"KVA_0001.DAT"});

    // Discarded: the old file stays and nothing is left behind.
    TemporaryFileSink cancelled;
    ASSERT_TRUE(cancelled.begin(dir.path(), "KVA_0001.DAT"));
    ASSERT_TRUE(cancelled.write("HALF"));
    // discard removes the temporary without touching the target.
    cancelled.discard();
    EXPECT_EQ(readFile(target), "NEW BYTES");
    EXPECT_EQ(listing(dir.path()), QStringList{"KVA_0001.DAT"});
}

// A committed file gets the mode the process's mask gives new files, and the
// mask itself is only read: another thread creating files meanwhile never
// sees it changed.
TEST(DownloadSink, ModeFollowsTheMaskWithoutEverChangingIt)
{
    QTemporaryDir dir;
    // With mask 027, a file created with mode 0666 ends up 0640; the old mask is kept so it can be
    // restored.
    const mode_t before = ::umask(027);
    std::atomic<bool> done{false};
    std::atomic<int> wrongModes{0};
    // This thread keeps creating probe files and checks each one gets 0640; any moment the mask
    // was changed by another thread would show up as a different mode.
    std::thread other([&] {
        const QByteArray probe = QFile::encodeName(dir.path() + "/probe");
        while (!done) {
            // O_EXCL works only because the probe is unlinked at the end of every pass, so each
            // open creates the file anew and the mask applies.
            const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            struct stat st {};
            if (fd >= 0 && ::fstat(fd, &st) == 0 && (st.st_mode & 0777) != 0640)
                ++wrongModes;
            if (fd >= 0)
                ::close(fd);
            ::unlink(probe.constData());
        }
    });
    // Many commits widen the window in which a change to the mask could overlap a probe.
    for (int i = 0; i < 300; ++i) {
        TemporaryFileSink sink;
        ASSERT_TRUE(sink.begin(dir.path(), "KVA_0001.DAT"));
        ASSERT_TRUE(sink.write("X"));
        ASSERT_TRUE(sink.commit({}));
    }
    done = true;
    // The thread is joined before the mask is restored, so the probe never sees the old mask.
    other.join();
    ::umask(before);
    // 0640 as Qt flags: owner and current user read and write, group read; the "User" flags match
    // the "Owner" ones because the test process owns the file.
    EXPECT_EQ(QFile::permissions(dir.path() + "/KVA_0001.DAT"),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup);
    EXPECT_EQ(wrongModes, 0) << "the mask was changed while another thread made files";
}

TEST(DownloadSink, SymlinkAtTheTargetIsReplacedNotFollowed)
{
    QTemporaryDir dir;
    const QString elsewhere = dir.path() + "/precious.txt";
    writeFile(elsewhere, "PRECIOUS");
    const QString target = dir.path() + "/KVA_0001.DAT";
    // The target name is a symbolic link to another file that must survive.
    ASSERT_TRUE(QFile::link(elsewhere, target));
    TemporaryFileSink sink;
    ASSERT_TRUE(sink.begin(dir.path(), "KVA_0001.DAT"));
    ASSERT_TRUE(sink.write("DOWNLOADED"));
    ASSERT_TRUE(sink.commit({}));
    // commit replaces the link entry itself, so the file it pointed to keeps its contents.
    EXPECT_FALSE(QFileInfo(target).isSymLink());
    EXPECT_EQ(readFile(target), "DOWNLOADED");
    EXPECT_EQ(readFile(elsewhere), "PRECIOUS");
}

TEST(DownloadSink, FailuresLeaveNothingBehind)
{
    QTemporaryDir dir;
    // A directory at the target name cannot be replaced.
    ASSERT_TRUE(QDir(dir.path()).mkdir("KVA_0001.DAT"));
    {
        TemporaryFileSink sink;
        ASSERT_TRUE(sink.begin(dir.path(), "KVA_0001.DAT"));
        ASSERT_TRUE(sink.write("X"));
        // begin and write succeed; only the final replacement of a directory fails.
        EXPECT_FALSE(sink.commit({}));
    }
    EXPECT_EQ(listing(dir.path()), QStringList{"KVA_0001.DAT"});
    EXPECT_TRUE(QFileInfo(dir.path() + "/KVA_0001.DAT").isDir());
    // A directory that does not exist.
    TemporaryFileSink missing;
    // begin fails at once when the destination directory does not exist.
    EXPECT_FALSE(missing.begin(dir.path() + "/nowhere", "KVA_0001.DAT"));
}

// ---------------------------------------------------------------- task 34

namespace {

using Fault = kvsim::SimDownloadFault;

// The rig gets the engine, state, serial port and ticks from EngineRig, and adds the download
// task, a simulated unit on a chain, and a temporary destination directory.
struct DownloadRig : kvtest::EngineRig {
    MailboxRegistry mailboxes;
    kvtest::StandInWindow progress{"FileDownloadForm"};
    // Members are built in declaration order, so mailboxes exists before the task that takes it.
    FileDownloadTask task{engine, mailboxes};
    kvsim::SimChain chain;
    // The same flash object backs both the simulated drive and the download unit, so files added
    // here are what fget and fsiz see.
    std::shared_ptr<kvsim::SimFlash> flash = std::make_shared<kvsim::SimFlash>();
    std::shared_ptr<kvsim::SimDownload> unit;
    // Unit answers queued by onWrite and delivered only by run, one at a time.
    QList<kvsim::SimOutput> pending;
    QTemporaryDir dir;
    // Set by onEnded; run stops as soon as it holds a value.
    std::optional<DownloadOutcome> outcome;
    QString message;
    // Runs after each delivery (a test may cancel here).
    std::function<void()> afterDelivery;

    DownloadRig()
    {
        // The default flash files are removed so only files added by a test exist.
        flash->files.clear();
        kvsim::installFlashDrive(chain, 0, nullptr, flash);
        unit = kvsim::installDownload(chain, 0, flash);
        task.install();
        // The rig pretends an open serial link to a unit that has already logged on.
        state.port.ConnectionType = 1;
        serial.openState = true;
        state.unit.LinkEstablished = true;
        mailboxes.setLoaded("FileDownloadForm", &progress);
        task.DownloadProgressShown = true;
        // Each write is fed to the simulated chain, and its answers are queued rather than
        // delivered inside the write.
        serial.onWrite = [this](const QByteArray& d) { pending += chain.feed(d); };
        task.onEnded = [this](DownloadOutcome o, const QString& m) {
            outcome = o;
            message = m;
        };
    }
    // Every file carries the same fixed FAT time and date, and select gives the task that same
    // stamp.
    void addFile(const QByteArray& name, const QByteArray& content)
    {
        flash->files << kvsim::SimFlashFile{name, content, kvsim::FatTime(11, 27, 20), kvsim::FatDate(2011, 9, 22)};
    }
    // Fills the selection as the file list would: sizes come from the flash contents (0 for a name
    // not on the flash), and known defaults to true for any index it does not cover.
    void select(const QList<QByteArray>& names, const QList<bool>& known = {})
    {
        RemoteFileState& r = state.remote;
        r.SelectedFileNames = names;
        r.SelectedFileSizes.clear();
        r.SelectedSizeKnown.clear();
        r.SelectedFileDates.clear();
        r.SelectedTotalBytes = 0;
        for (int i = 0; i < names.size(); ++i) {
            const kvsim::SimFlashFile* f = flash->file(names[i]);
            const int size = f ? int(f->content.size()) : 0;
            r.SelectedFileSizes << size;
            r.SelectedSizeKnown << known.value(i, true);
            r.SelectedFileDates << QDateTime(QDate(2011, 9, 22), QTime(11, 27, 20));
            r.SelectedTotalBytes += size;
        }
        r.SelectedFileCount = int(names.size());
    }
    // Delivers the unit's answers one piece at a time; a delayed piece comes
    // after that many ticks; with nothing to deliver the clock ticks.
    void run()
    {
        // After start, NextTask makes the engine take up the download as its current task.
        ASSERT_TRUE(task.start(dir.path()).ok());
        engine.NextTask();
        // The step cap makes a download that never ends fail the assertion below instead of
        // looping forever.
        for (int step = 0; step < 200000 && !outcome; ++step) {
            if (pending.isEmpty()) {
                ticks(1);
                continue;
            }
            const kvsim::SimOutput o = pending.takeFirst();
            // A piece's delay becomes whole timer ticks, the remainder dropped by integer
            // division, so timeouts can expire before the bytes arrive.
            const int wait = o.delayMs / state.timeouts.TimerIntervalMs;
            for (int i = 0; i < wait && !outcome; ++i)
                ticks(1);
            serial.receive(o.bytes);
            // A dropped line discards the queued answers, stops every engine task and reports the
            // loss to the task, as a real disconnect would.
            if (o.dropLine) {
                pending.clear();
                engine.StopAllTasks();
                task.linkLost();
            }
            if (afterDelivery)
                afterDelivery();
        }
        ASSERT_TRUE(outcome.has_value()) << "the download never ended";
    }
    // The local path a downloaded file is written to, by default the name most tests use.
    QString target(const QByteArray& name = "KVA_0001.DAT") const { return dir.path() + "/" + name; }
    int fupls() const { return unit->fuplCount; }
};

} // namespace

TEST(FileDownloadTask, FilesArriveWholeWithProgressAndDates)
{
    DownloadRig rig;
    // Sizes 40000, 0 and 5000 cover two segments, an empty file and a file with a short last
    // block.
    const QByteArray a = pattern(40000, 1), b = pattern(0, 2), c = pattern(5000, 3);
    rig.addFile("KVA_0001.DAT", a);
    rig.addFile("KVA_0001.AU", b);
    rig.addFile("KVC_0001.DAT", c);
    // The existing file must be replaced by the download.
    writeFile(rig.target(), "OLD CONTENT");
    rig.select({"KVA_0001.DAT", "KVA_0001.AU", "KVC_0001.DAT"});
    rig.run();
    EXPECT_EQ(*rig.outcome, DownloadOutcome::Finished);
    EXPECT_EQ(rig.message, "");
    EXPECT_EQ(readFile(rig.target()), a);
    EXPECT_EQ(readFile(rig.target("KVA_0001.AU")), b);
    EXPECT_EQ(readFile(rig.target("KVC_0001.DAT")), c);
    // The local modification time is the unit's FAT stamp.
    EXPECT_EQ(QFileInfo(rig.target("KVC_0001.DAT")).lastModified(), QDateTime(QDate(2011, 9, 22), QTime(11, 27, 20)));
    EXPECT_EQ(listing(rig.dir.path()), (QStringList{"KVA_0001.AU", "KVA_0001.DAT", "KVC_0001.DAT"}));
    // "1" per block (20 + 1 + 3), "2" at each next file.
    EXPECT_EQ(rig.progress.codes.count("1"), 24);
    EXPECT_EQ(rig.progress.codes.count("2"), 2);
    // 40000 + 0 + 5000 = 45000 bytes.
    EXPECT_EQ(rig.task.TotalBytesDone, 45000);
    // Exactly the commands of the arithmetic, then the size check.
    QList<QByteArray> expected = DownloadCommands(40000, 32768, 2048, "KVA_0001.DAT");
    expected << "fsiz KVA_0001.DAT";
    expected += DownloadCommands(0, 32768, 2048, "KVA_0001.AU");
    expected << "fsiz KVA_0001.AU";
    expected += DownloadCommands(5000, 32768, 2048, "KVC_0001.DAT");
    expected << "fsiz KVC_0001.DAT";
    QList<QByteArray> sent;
    // Each write ends with one terminator byte, removed before comparing with the bare commands.
    for (const QByteArray& w : rig.serial.written)
        sent << w.chopped(1);
    EXPECT_EQ(sent, expected);
    // Once the download ends the engine returns to status polling.
    EXPECT_EQ(rig.engine.CurrentTask, Task::StatusPoll);
    EXPECT_FALSE(rig.task.busy());
}

// The download takes the profile of the link and unit it runs on, whatever
// was chosen before the unit said its interface option: option 04 on a dialled
// link gets segments of 16 KB and blocks of 512 bytes.
TEST(FileDownloadTask, SegmentsAndBlocksFollowTheUnitsProfile)
{
    DownloadRig rig;
    rig.state.access.DialUpSession = true;
    // The preset profile is one chosen for another link and option, which the task must not keep.
    rig.state.remote.profile = TransferProfileFor(false, "00");
    // 40000 bytes in 16384-byte segments gives 16384, 16384 and 7232, and 512-byte blocks give 32
    // + 32 + 15 of them, since 7232 = 14 × 512 + 64.
    rig.state.logon.InterfaceOptionCode = "04";
    const QByteArray a = pattern(40000, 1);
    rig.addFile("KVA_0001.DAT", a);
    rig.select({"KVA_0001.DAT"});
    rig.run();
    EXPECT_EQ(*rig.outcome, DownloadOutcome::Finished);
    EXPECT_EQ(readFile(rig.target()), a);
    QList<QByteArray> expected = DownloadCommands(40000, 16384, 512, "KVA_0001.DAT");
    expected << "fsiz KVA_0001.DAT";
    QList<QByteArray> sent;
    for (const QByteArray& w : rig.serial.written)
        sent << w.chopped(1);
    EXPECT_EQ(sent, expected);
}

TEST(FileDownloadTask, FaultKnobs)
{
    // fuplsAtMost bounds how many fupl commands the unit may see; 3, for a 5000-byte file of three
    // blocks, means no block was asked for twice.
    struct Case {
        const char* what;
        std::function<void(kvsim::SimDownload&)> knob;
        QString alert; // empty: the download succeeds
        int fuplsAtMost = 1000;
    };
    // A fault of one kind with the simulator's default settings.
    auto fault = [](Fault::Kind kind) {
        Fault f;
        f.kind = kind;
        return f;
    };
    // A fault that answers with the given text in place of the real reply.
    auto reply = [](const QByteArray& text) {
        Fault f;
        f.text = text;
        return f;
    };
    // A fault that puts one wrong character at a given position of a block's text.
    auto badAt = [](int position, char c) {
        Fault f;
        f.kind = Fault::BadCharacter;
        f.position = position;
        f.character = c;
        return f;
    };
    const QString dataError = "Data Transfer Error.";
    // ND three times is tolerated and six times fails; three fget errors plus two fupl errors
    // still finish while a sixth error fails, so both commands draw on one error count.
    const Case cases[] = {
        {"fget ND three times", [&](auto& u) { u.addFault("fget", reply("ND"), 3); }, ""},
        {"fget CONNECTED", [&](auto& u) { u.addFault("fget", reply("CONNECTED"), 1); }, ""},
        {"fget ND six times", [&](auto& u) { u.addFault("fget", reply("ND"), 6); }, DownloadText::Failed},
        {"every error code once", [&](auto& u) {
             for (const char* code : {"CF", "BC", "DF", "RO", "FO"})
                 u.addFault("fupl", reply(code), 1);
         }, ""},
        {"shared budget: 3 fget + 2 fupl", [&](auto& u) {
             u.addFault("fget", reply("ND"), 3);
             u.addFault("fupl", reply("DR2NDDD2NU"), 2);
         }, ""},
        {"shared budget: sixth error", [&](auto& u) {
             // The text of the alert is checked only by its start, which the shared failure text
             // gives.
             u.addFault("fget", reply("ND"), 3);
             u.addFault("fupl", reply("NU"), 3);
         }, DownloadText::Failed},
        {"fget?", [&](auto& u) { u.addFault("fget", reply("fget?")); }, DownloadText::FgetRejected},
        {"fupl?", [&](auto& u) { u.addFault("fupl", reply("fupl?")); }, DownloadText::FuplRejected},
        {"junk before fget", [&](auto& u) { u.addFault("fget", fault(Fault::JunkLine)); }, DownloadText::Unexpected},
        {"junk before a block", [&](auto& u) { u.addFault("fupl", fault(Fault::JunkLine), 1, 1); }, ""},
        {"cut block", [&](auto& u) { u.addFault("fupl", fault(Fault::Cut), 2, 2); }, ""},
        {"cut block then silence", [&](auto& u) { u.addFault("fupl", fault(Fault::CutSilent)); },
         DownloadText::NoResponse},
        {"no answer to fupl", [&](auto& u) { u.addFault("fupl", fault(Fault::Silent)); }, DownloadText::NoResponse},
        {"G", [&](auto& u) { u.addFault("fupl", badAt(100, 'G')); }, ""},
        {"lower-case letter past f", [&](auto& u) { u.addFault("fupl", badAt(0, 'g'), 1, 1); }, ""},
        {"one block in lower case", [&](auto& u) { u.addFault("fupl", fault(Fault::LowerCase), 1, 1); }, "", 3},
        {"blank", [&](auto& u) { u.addFault("fupl", badAt(4095, ' '), 1, 1); }, ""},
        {"NUL", [&](auto& u) { u.addFault("fupl", badAt(7, '\0'), 1, 2); }, ""},
        {"0x80", [&](auto& u) { u.addFault("fupl", badAt(2000, char(0x80))); }, ""},
        {"CR", [&](auto& u) { u.addFault("fupl", badAt(1, '\r')); }, ""},
        {"bad digit in the padding", [&](auto& u) { u.addFault("fupl", badAt(2 * 904 + 10, 'G'), 1, 2); }, ""},
        {"lower case throughout", [&](auto& u) { u.lowerCaseAlways = true; }, "", 3},
        {"two extra digits", [&](auto& u) { u.addFault("fupl", fault(Fault::ExtraDigits)); }, ""},
        {"duplicate prompt after a block", [&](auto& u) { u.addFault("fupl", fault(Fault::DuplicatePrompt)); }, "",
         3},
        {"duplicate prompt after fget", [&](auto& u) { u.addFault("fget", fault(Fault::DuplicatePrompt)); }, "", 3},
        {"block in 7-byte pieces", [&](auto& u) {
             Fault f = fault(Fault::Chunks);
             f.count = 7;
             u.addFault("fupl", f);
         }, "", 3},
        {"staging below the limit", [&](auto& u) {
             Fault f = fault(Fault::Delay);
             f.delayMs = 9000;
             u.addFault("fget", f);
         }, ""},
        {"staging above the limit", [&](auto& u) {
             Fault f = fault(Fault::Delay);
             f.delayMs = 11000;
             u.addFault("fget", f);
         }, DownloadText::NoResponse},
        {"file shortened after fsiz", [&](auto& u) { u.shortenAtFget["KVA_0001.DAT"] = 4000; }, dataError},
        {"disconnect after 1000 bytes", [&](auto& u) {
             Fault f = fault(Fault::Disconnect);
             f.count = 1000;
             u.addFault("fupl", f, 1, 1);
         }, DownloadText::LinkLost},
    };
    // Each case gets a fresh rig, the same 5000-byte file and an old target whose hash is kept for
    // the failure check.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DownloadRig rig;
        const QByteArray content = pattern(5000, 7);
        rig.addFile("KVA_0001.DAT", content);
        writeFile(rig.target(), "OLD CONTENT");
        const QByteArray oldHash = QCryptographicHash::hash(readFile(rig.target()), QCryptographicHash::Sha256);
        rig.select({"KVA_0001.DAT"});
        // The knob is applied before run, so the first command already meets the fault.
        c.knob(*rig.unit);
        rig.run();
        if (c.alert.isEmpty()) {
            EXPECT_EQ(*rig.outcome, DownloadOutcome::Finished) << rig.message.toStdString();
            // A success must reproduce the file byte for byte, so no bad character was taken into
            // the data.
            EXPECT_EQ(readFile(rig.target()), content) << "every bad character resent, never written";
            EXPECT_LE(rig.fupls(), c.fuplsAtMost);
        } else {
            EXPECT_EQ(*rig.outcome, DownloadOutcome::Failed);
            EXPECT_TRUE(rig.message.startsWith(c.alert)) << rig.message.toStdString();
            // A failure must leave the old target byte for byte as it was.
            EXPECT_EQ(QCryptographicHash::hash(readFile(rig.target()), QCryptographicHash::Sha256), oldHash);
        }
        // Success or failure, only the target remains: no temporary is left in the directory.
        EXPECT_EQ(listing(rig.dir.path()), QStringList{"KVA_0001.DAT"}) << "no stray file";
        EXPECT_FALSE(rig.task.busy());
    }
}

TEST(FileDownloadTask, WriteFailuresAndCancel)
{
    {
        SCOPED_TRACE("disk full");
        DownloadRig rig;
        rig.addFile("KVA_0001.DAT", pattern(40000, 1));
        writeFile(rig.target(), "OLD CONTENT");
        rig.select({"KVA_0001.DAT"});
        {
            // The size limit holds only inside this scope, so the checks after it can read files
            // again.
            kvtest::FileSizeLimit disk(10000); // the disk fills after 10,000 bytes
            ASSERT_TRUE(disk.ok());
            rig.run();
        }
        EXPECT_EQ(*rig.outcome, DownloadOutcome::Failed);
        // A write failure names the hidden temporary, ending in ".part", and the system's reason,
        // "File too large".
        EXPECT_TRUE(rig.message.startsWith("File Write Error:\r\n[" + rig.dir.path() + "/.KVA_0001.DAT."))
            << rig.message.toStdString();
        EXPECT_TRUE(rig.message.endsWith(".part]\r\nFile too large\r\nRemote File Download Failed."))
            << rig.message.toStdString();
        EXPECT_EQ(readFile(rig.target()), "OLD CONTENT");
        EXPECT_EQ(listing(rig.dir.path()), QStringList{"KVA_0001.DAT"});
    }
    {
        SCOPED_TRACE("the target is a directory");
        DownloadRig rig;
        rig.addFile("KVA_0001.DAT", pattern(3000, 1));
        ASSERT_TRUE(QDir(rig.dir.path()).mkdir("KVA_0001.DAT"));
        rig.select({"KVA_0001.DAT"});
        rig.run();
        // When the replacement fails, the message names the target itself and the reason, "Is a
        // directory".
        EXPECT_EQ(rig.message.toStdString(),
                  ("File Write Error:\r\n[" + rig.target() + "]\r\nIs a directory\r\nRemote File Download Failed.")
                      .toStdString());
        EXPECT_EQ(listing(rig.dir.path()), QStringList{"KVA_0001.DAT"});
    }
    {
        SCOPED_TRACE("the directory went away");
        DownloadRig rig;
        rig.addFile("KVA_0001.DAT", pattern(3000, 1));
        rig.select({"KVA_0001.DAT"});
        // start accepts a directory that does not exist; the failure comes only when the task
        // tries to make its temporary file.
        ASSERT_TRUE(rig.task.start(rig.dir.path() + "/gone").ok());
        rig.engine.NextTask();
        // No answer in this case has a delay, so answers are delivered directly and the loop needs
        // few steps.
        for (int i = 0; i < 100 && !rig.outcome; ++i) {
            if (!rig.pending.isEmpty())
                rig.serial.receive(rig.pending.takeFirst().bytes);
            else
                rig.ticks(1);
        }
        ASSERT_TRUE(rig.outcome.has_value());
        EXPECT_EQ(rig.message.toStdString(), ("Can't create temporary download file:\r\n[" + rig.dir.path() +
                                              "/gone]\r\nNo such file or directory\r\nRemote File Download Failed.")
                                                 .toStdString())
            << "the folder, not a name that never existed, and why";
    }
    {
        SCOPED_TRACE("cancel after five blocks");
        DownloadRig rig;
        rig.addFile("KVA_0001.DAT", pattern(40000, 1));
        writeFile(rig.target(), "OLD CONTENT");
        rig.select({"KVA_0001.DAT"});
        // The hook stops the task when the fifth per-block progress code arrives.
        rig.progress.onCode = [&](const QString&) {
            if (rig.progress.codes.count("1") == 5)
                rig.task.stop();
        };
        rig.run();
        EXPECT_EQ(*rig.outcome, DownloadOutcome::Stopped);
        EXPECT_EQ(rig.message, "");
        EXPECT_EQ(readFile(rig.target()), "OLD CONTENT");
        EXPECT_EQ(listing(rig.dir.path()), QStringList{"KVA_0001.DAT"});
        // Exactly five fupl commands reached the unit, so no block was asked for after the stop.
        EXPECT_EQ(rig.fupls(), 5);
    }
}

TEST(FileDownloadTask, UnreadableSizesAndFailuresAreNamed)
{
    // sizeKnown marks which of the three selected files have a size the unit gave.
    struct Case {
        QList<bool> sizeKnown;
        QString message;
        QStringList downloaded;
    };
    // Files without a known size are skipped and named at the end, with "its" for one and "their"
    // for several, while the outcome is still Finished.
    const Case cases[] = {
        {{true, false, true}, "Not downloaded: KVA_0002.DAT\r\nThe unit did not give its size.",
         {"KVA_0001.DAT", "KVA_0003.DAT"}},
        {{false, true, false}, "Not downloaded: KVA_0001.DAT, KVA_0003.DAT\r\nThe unit did not give their size.",
         {"KVA_0002.DAT"}},
    };
    for (const Case& c : cases) {
        DownloadRig rig;
        rig.addFile("KVA_0001.DAT", pattern(3000, 1));
        rig.addFile("KVA_0002.DAT", pattern(3000, 2));
        rig.addFile("KVA_0003.DAT", pattern(3000, 3));
        rig.select({"KVA_0001.DAT", "KVA_0002.DAT", "KVA_0003.DAT"}, c.sizeKnown);
        rig.run();
        EXPECT_EQ(*rig.outcome, DownloadOutcome::Finished);
        EXPECT_EQ(rig.message, c.message);
        EXPECT_EQ(listing(rig.dir.path()), c.downloaded);
        // A skipped file never gets an fget.
        EXPECT_EQ(rig.unit->fgetCount, c.downloaded.size());
    }
    {
        // The second of three fails: the first stays, the rest are named.
        DownloadRig rig;
        rig.addFile("KVA_0001.DAT", pattern(3000, 1));
        rig.addFile("KVA_0002.DAT", pattern(3000, 2));
        rig.addFile("KVA_0003.DAT", pattern(3000, 3));
        rig.select({"KVA_0001.DAT", "KVA_0002.DAT", "KVA_0003.DAT"});
        // The first file's single fget goes through, then six FN answers exhaust the error budget
        // on the second file.
        Fault f;
        f.text = "FN";
        rig.unit->addFault("fget", f, 6, 1);
        rig.run();
        // The failure text comes first, then the failed file and every file not yet downloaded.
        EXPECT_EQ(rig.message, "Remote File Download Failed.\r\nNot downloaded: KVA_0002.DAT, KVA_0003.DAT");
        EXPECT_EQ(listing(rig.dir.path()), QStringList{"KVA_0001.DAT"});
    }
}
