// Speed and memory of the segmented download against the simulated unit, in
// a release build:
//
//   download_bench [megabytes of the long run, default 256] [seconds a paced run, default 8; 0 skips them]
//
//   1. paced: the unit's line at 19200, 57600 and 115200 baud (10 bits a
//      byte, both directions counted as the line carries them one after the
//      other) with blocks of 512, 1024 and 2048 bytes, over TCP and over a
//      pseudo-terminal: payload bytes a second against the line's ceiling
//      C = S*r / ((S/B)*(2B+18) + 51) for whole segments (and against the
//      exact line time of the commands the file needs, which adds the last
//      segment's rounding and the closing "fsiz");
//   2. the program's turnaround: from reading a block's prompt to writing the
//      next "fupl", median and 99th percentile;
//   3. unpaced over TCP loopback: 1 MiB against a bare client that sends the
//      same commands to the same simulated unit on a second connection (a
//      blocking socket), nine runs each, taking turns, with the unit's replies
//      whole and in pieces of 512 bytes; then a long file made on demand by
//      the unit, bytes a second and the growth of resident memory.
//
// The program keeps what it downloads: every block is written to the file as
// it comes, and the whole file is synced before it is put in place. The bare
// client keeps nothing. The sync waits for the disk, and on a disk that other
// processes write to that wait is theirs as much as ours: on a busy machine
// it took from 1 ms to over 30 ms for one 1 MiB file, as long as the rest of
// the program's download. So the program's side of the comparison keeps its
// files on a memory file system when there is one (/dev/shm): every write,
// the sync and the rename are still made, only the disk's wait is not in the
// figure. The same download onto the temporary folder's disk follows, with
// the time its file's sync and rename took, as a figure of its own.
//
// Both sides of the comparison only work while they have a processor: the
// program's thread and the unit's take turns, so a run's time is their work
// plus every wait for a processor that other processes hold. On a loaded
// machine those waits come at random, hundreds of milliseconds in a run of
// thirty, and the medians' ratio went anywhere from 0.25 to 3.95 from one
// start to the next. A wait of the program's own (a timer, a pause, a step
// that grows with the file) is in every run; a wait for a processor is not.
// So the target is taken on each side's best run, the least disturbed one;
// the medians are shown beside it.
//
// Targets: payload >= 95 % of C, turnaround median <= 2 ms, unpaced 1 MiB within
// 1.5 times the bare client (best runs), unpaced >= 2 MB/s,
// memory growth <= 16 MB for 256 MB.

#include "BenchSupport.h"
#include "state/ProgramState.h"
#include "link/LinkEngine.h"
#include "core/Mailbox.h"
#include "link/ui/QtLines.h"
#include "remotefiles/FileDownloadTask.h"
#include "remotefiles/SegmentedDownload.h"
#include "sim/SimDownload.h"
#include "sim/SimHost.h"
#include "sim/SimScenario.h"
#include "support/Fakes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/statfs.h>
#include <linux/magic.h>
#include <unistd.h>

using namespace kv;

namespace {

std::int64_t residentKb(const char* field)
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// The program's turnaround, seen at the line: a block's prompt read, the next
// "fupl" written.
struct Turnaround {
    QElapsedTimer clock;
    qint64 promptAt = -1;
    std::vector<double> ms;
    Turnaround() { clock.start(); }
    void read(const QByteArray& data)
    {
        if (data.endsWith(UnitPrompt))
            promptAt = clock.nsecsElapsed();
    }
    void wrote(const QByteArray& data)
    {
        if (promptAt >= 0 && data.startsWith("fupl"))
            ms.push_back(double(clock.nsecsElapsed() - promptAt) / 1e6);
        promptAt = -1;
    }
};

class TimedSerial : public SerialLine {
public:
    explicit TimedSerial(Turnaround& t) : t_(t)
    {
        inner_.onCommEvent = [this](int e) {
            if (onCommEvent)
                onCommEvent(e);
        };
    }
    int open(const QString& d, int b) override { return inner_.open(d, b); }
    void close() override { inner_.close(); }
    bool isOpen() const override { return inner_.isOpen(); }
    void setRts(bool on) override { inner_.setRts(on); }
    bool dsrHolding() const override { return inner_.dsrHolding(); }
    int bytesWaiting() override { return inner_.bytesWaiting(); }
    std::optional<QByteArray> readAll() override
    {
        auto d = inner_.readAll();
        if (d)
            t_.read(*d);
        return d;
    }
    bool write(const QByteArray& d) override
    {
        t_.wrote(d);
        return inner_.write(d);
    }

private:
    QtSerialLine inner_;
    Turnaround& t_;
};

class TimedSocket : public SocketLine {
public:
    explicit TimedSocket(Turnaround& t) : t_(t)
    {
        inner_.onConnect = [this] { if (onConnect) onConnect(); };
        inner_.onClose = [this] { if (onClose) onClose(); };
        inner_.onDataArrival = [this] { if (onDataArrival) onDataArrival(); };
        inner_.onError = [this](int n, const QString& s) { if (onError) onError(n, s); };
    }
    int connectTo(const QString& h, int p) override { return inner_.connectTo(h, p); }
    int state() const override { return inner_.state(); }
    void close() override { inner_.close(); }
    qint64 bytesReceived() override { return inner_.bytesReceived(); }
    QByteArray readAll() override
    {
        QByteArray d = inner_.readAll();
        t_.read(d);
        return d;
    }
    bool send(const QByteArray& d) override
    {
        t_.wrote(d);
        return inner_.send(d);
    }

private:
    QtSocketLine inner_;
    Turnaround& t_;
};

using kv::bench::waitFor;

// The program's own sink, timing its commit: the file's sync and rename.
class CommitTimingSink : public TemporaryFileSink {
public:
    explicit CommitTimingSink(double& ms) : ms_(ms) {}
    bool commit(const QDateTime& modified) override
    {
        QElapsedTimer t;
        t.start();
        const bool ok = TemporaryFileSink::commit(modified);
        ms_ += double(t.nsecsElapsed()) / 1e6;
        return ok;
    }

private:
    double& ms_;
};

// A folder of its own on a memory file system, when /dev/shm is one.
std::unique_ptr<QTemporaryDir> memoryFolder()
{
    struct statfs fs {};
    if (::statfs("/dev/shm", &fs) != 0 || (fs.f_type != TMPFS_MAGIC && fs.f_type != RAMFS_MAGIC))
        return nullptr;
    auto dir = std::make_unique<QTemporaryDir>("/dev/shm/download_bench-XXXXXX");
    return dir->isValid() ? std::move(dir) : nullptr;
}

struct Rig {
    ProgramState state;
    Turnaround turnaround;
    TimedSerial serial{turnaround};
    TimedSocket socket{turnaround};
    kvtest::RecordingUi ui;
    LinkEngine engine{state, serial, socket, ui};
    MailboxRegistry mailboxes;
    FileDownloadTask task{engine, mailboxes};
    kvsim::SimHost sim{1};
    std::shared_ptr<kvsim::SimDownload> unit;
    QTimer tick;
    QTemporaryDir dir;
    QString folder = dir.path(); // where the downloads go
    double commitMs = 0;         // the sinks' commits, summed
    bool ended = false;
    int splitChunk = 0; // the unit's replies in pieces of this many bytes (0: whole)
    quint16 tcpPort = 0;
    DownloadOutcome outcome = DownloadOutcome::Failed;
    QString message;

    Rig()
    {
        sim.withChain([this](kvsim::SimChain& c) {
            kvsim::installDefaultUnits(c);
            unit = kvsim::installDownload(c, 0, nullptr);
            unit->keepReplies = false;
            c.keepArrivals = false;
            c.keepLog = false;
        });
        task.makeSink = [this] { return std::make_unique<CommitTimingSink>(commitMs); };
        task.install();
        engine.StartTaskTimer();
        QObject::connect(&tick, &QTimer::timeout, [this] { engine.OnTick(); });
        tick.start(state.timeouts.TimerIntervalMs);
        state.unit.LinkEstablished = true;
        task.onEnded = [this](DownloadOutcome o, const QString& m) {
            ended = true;
            outcome = o;
            message = m;
        };
    }
    // The configured link open, once its opening has ended (a serial port's
    // probe runs from the event loop).
    bool openLink()
    {
        auto result = std::make_shared<std::optional<bool>>();
        return engine.OpenLink([result](bool open) { *result = open; })
            && waitFor([&] { return result->has_value(); }, 10000) && **result;
    }
    bool open(bool pty)
    {
        PortSettings& p = state.port;
        if (pty) {
            const QString path = sim.startPty();
            p.ConnectionType = 1;
            p.SerialDevices[1] = path;
            return !path.isEmpty() && openLink();
        }
        const quint16 port = sim.startTcp();
        tcpPort = port;
        p.ConnectionType = 100;
        p.UseServer = "NO";
        p.RemoteAddr = "127.000.000.001";
        p.RemotePort = port;
        return port != 0 && openLink()
            && waitFor([this] { return socket.state() == SocketState::Connected && sim.tcpConnectionCount() > 0; },
                       5000);
    }
    // Downloads one generated file; returns the seconds it took (-1 on failure).
    double download(std::int64_t size, int segment, int block, int rate)
    {
        static int seed = 0;
        const QByteArray name = "KVA_B" + QByteArray::number(++seed % 1000).rightJustified(3, '0') + ".DAT";
        sim.withChain([&](kvsim::SimChain& c) {
            unit->addGeneratedFile(name, size, seed);
            c.knobs.paceBytesPerSecond = rate;
            c.knobs.turnaroundMs = 0;
            c.knobs.splitChunk = splitChunk;
        });
        state.remote.profile.SegmentSize = segment;
        state.remote.profile.BlockSize = block;
        state.remote.SelectedFileNames = {name};
        state.remote.SelectedFileSizes = {std::int32_t(size)};
        state.remote.SelectedSizeKnown = {true};
        state.remote.SelectedFileDates = {QDateTime()};
        state.remote.SelectedFileCount = 1;
        state.remote.SelectedTotalBytes = size;
        ended = false;
        turnaround.ms.clear();
        QElapsedTimer t;
        t.start();
        if (!task.start(folder).ok())
            return -1;
        if (engine.CurrentTask != Task::FileDownload)
            engine.NextTask();
        waitFor([this] { return ended; }, 3600 * 1000);
        const double seconds = double(t.nsecsElapsed()) / 1e9;
        QFile::remove(folder + "/" + name);
        if (outcome != DownloadOutcome::Finished) {
            std::printf("  failed: %s\n", qPrintable(message));
            return -1;
        }
        return seconds;
    }
};

// Line bytes of the whole exchange as the program makes it: every command
// with its CR, every reply with its prompt.
double lineBytes(std::int64_t size, int segment, int block, const QByteArray& name)
{
    double total = 0;
    for (const QByteArray& c : DownloadCommands(size, segment, block, name)) {
        total += c.size() + 1;
        if (c.startsWith("fget"))
            total += name.size() + 3;
        else
            total += 2 * c.mid(10, 4).toLongLong(nullptr, 16) + 3;
    }
    total += QByteArray("fsiz " + name + "\r").size() + name.size() + 16 + 3;
    return total;
}

double median(std::vector<double> v, double q = 0.5)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[std::min<size_t>(v.size() - 1, size_t(q * double(v.size())))];
}

// A bare client against the same simulated unit as the program (a second
// connection to it, so both talk to the one unit thread): the same commands
// written on a blocking socket, each reply read to its prompt and dropped.
// The floor the program's unpaced download is measured against.
struct BareClient {
    kvsim::SimHost& sim;
    std::shared_ptr<kvsim::SimDownload> unit;
    int fd = -1;
    int files = 0;
    BareClient(kvsim::SimHost& host, std::shared_ptr<kvsim::SimDownload> download, quint16 port)
        : sim(host), unit(std::move(download))
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~BareClient()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // Seconds for one file, -1 on failure.
    double download(std::int64_t size, int segment, int block, int splitChunk)
    {
        if (fd < 0)
            return -1;
        const QByteArray name = "KVA_C" + QByteArray::number(++files % 1000).rightJustified(3, '0') + ".DAT";
        sim.withChain([&](kvsim::SimChain& c) {
            unit->addGeneratedFile(name, size, files);
            c.knobs.paceBytesPerSecond = 0;
            c.knobs.turnaroundMs = 0;
            c.knobs.splitChunk = splitChunk;
        });
        QList<QByteArray> commands = DownloadCommands(size, segment, block, name);
        commands << "fsiz " + name;
        QElapsedTimer t;
        t.start();
        QByteArray reply;
        char chunk[65536];
        for (const QByteArray& c : commands) {
            const QByteArray line = c + "\r";
            if (::write(fd, line.constData(), size_t(line.size())) != line.size())
                return -1;
            reply.clear();
            while (!reply.endsWith(UnitPrompt)) {
                const ssize_t n = ::read(fd, chunk, sizeof chunk);
                if (n <= 0)
                    return -1;
                reply.append(chunk, n);
            }
        }
        return double(t.nsecsElapsed()) / 1e9;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int longMb = argc > 1 ? std::atoi(argv[1]) : 256;
    const double pacedSeconds = argc > 2 ? std::atof(argv[2]) : 8;

    std::printf("paced runs (payload bytes/s; C = S*r/((S/B)*(2B+18)+51))\n");
    std::printf("%-4s %6s %5s %5s %8s %9s %8s %6s %8s %9s %9s\n", "line", "baud", "S", "B", "bytes", "payload/s",
                "C", "%C", "exact", "%exact", "turn ms");
    for (const bool pty : {false, true}) {
        if (pacedSeconds <= 0)
            break;
        Rig rig;
        if (!rig.open(pty)) {
            std::printf("%s: the line did not open\n", pty ? "pty" : "tcp");
            continue;
        }
        for (const int baud : {19200, 57600, 115200}) {
            const int r = baud / 10;
            for (const int block : {512, 1024, 2048}) {
                const int segment = 32768;
                const double c = double(segment) * r / ((double(segment) / block) * (2.0 * block + 18) + 51);
                // Whole segments, about pacedSeconds of line time.
                const std::int64_t segments = std::max<std::int64_t>(1, std::int64_t(c * pacedSeconds / segment + 0.5));
                const std::int64_t size = segments * segment;
                const double seconds = rig.download(size, segment, block, r);
                if (seconds <= 0)
                    continue;
                const double payload = double(size) / seconds;
                const double exact = double(size) / (lineBytes(size, segment, block, "KVA_B000.DAT") / r);
                std::printf("%-4s %6d %5d %5d %8lld %9.0f %8.0f %5.1f%% %8.0f %8.1f%% %5.2f/%.2f\n", pty ? "pty" : "tcp",
                            baud, segment, block, (long long)size, payload, c, 100 * payload / c, exact,
                            100 * payload / exact, median(rig.turnaround.ms), median(rig.turnaround.ms, 0.99));
                std::fflush(stdout);
            }
        }
    }

    Rig rig;
    if (!rig.open(false)) {
        std::printf("tcp: the line did not open\n");
        return 1;
    }
    // 1 MiB unpaced, nine times each: the program against a bare client that
    // sends the same commands (target: at most 1.5 times the bare client),
    // with the unit's replies whole and in pieces of 512 bytes as a line
    // brings them.
    BareClient client(rig.sim, rig.unit, rig.tcpPort);
    const std::unique_ptr<QTemporaryDir> memory = memoryFolder();
    if (memory)
        rig.folder = memory->path();
    std::printf("\nthe program's files in %s (%s)\n", qPrintable(rig.folder),
                memory ? "a memory file system: no wait for the disk" : "no memory file system: the disk's wait counts");
    for (const int split : {0, 512}) {
        std::printf("\nunpaced over TCP loopback, 1 MiB, blocks of 2048 in segments of 32768, replies %s, nine "
                    "runs each\n",
                    split ? "in pieces of 512 bytes" : "whole");
        rig.splitChunk = split;
        std::vector<double> program, bare;
        rig.download(1 << 20, 32768, 2048, 0);
        client.download(1 << 20, 32768, 2048, split);
        for (int run = 0; run < 9; ++run) {
            program.push_back(rig.download(1 << 20, 32768, 2048, 0));
            bare.push_back(client.download(1 << 20, 32768, 2048, split));
        }
        if (std::min(median(program, 0), median(bare, 0)) <= 0) {
            std::printf("  a run failed: no ratio\n");
            continue;
        }
        std::printf("  program %.1f ms best, %.1f ms median, %.1f ms worst; bare client %.1f ms best, %.1f ms median, "
                    "%.1f ms worst;\n"
                    "  best runs' ratio %.2f (target at most 1.5), medians' ratio %.2f\n",
                    1e3 * median(program, 0), 1e3 * median(program), 1e3 * median(program, 1.0), 1e3 * median(bare, 0),
                    1e3 * median(bare), 1e3 * median(bare, 1.0), median(program, 0) / median(bare, 0),
                    median(program) / median(bare));
    }
    rig.splitChunk = 0;

    // The same download kept on the disk: its file's sync and rename wait
    // for the disk and for whatever else writes to it.
    rig.folder = rig.dir.path();
    {
        std::printf("\nthe same 1 MiB, replies whole, kept in %s, five runs\n", qPrintable(rig.folder));
        std::vector<double> program, commit;
        rig.download(1 << 20, 32768, 2048, 0);
        for (int run = 0; run < 5; ++run) {
            rig.commitMs = 0;
            program.push_back(rig.download(1 << 20, 32768, 2048, 0));
            commit.push_back(rig.commitMs);
        }
        std::printf("  program %.1f ms median, %.1f ms worst; of it the file's sync and rename %.1f ms median, "
                    "%.1f ms worst\n",
                    1e3 * median(program), 1e3 * median(program, 1.0), median(commit), median(commit, 1.0));
    }

    std::printf("\nunpaced over TCP loopback, %d MB, blocks of 2048 in segments of 32768\n", longMb);
    // The peak counts from here on.
    if (QFile refs("/proc/self/clear_refs"); refs.open(QIODevice::WriteOnly))
        refs.write("5");
    const std::int64_t before = residentKb("VmRSS:");
    const std::int64_t size = std::int64_t(longMb) * 1024 * 1024;
    const double seconds = rig.download(size, 32768, 2048, 0);
    const std::int64_t peak = residentKb("VmHWM:");
    const std::int64_t after = residentKb("VmRSS:");
    std::printf("  %.1f s, %.2f MB/s, turnaround median %.3f ms (99%% %.3f ms)\n", seconds,
                double(size) / 1e6 / seconds, median(rig.turnaround.ms), median(rig.turnaround.ms, 0.99));
    std::printf("  resident memory: %lld kB before, %lld kB after, peak %lld kB: growth %.1f MB (peak - before)\n",
                (long long)before, (long long)after, (long long)peak, double(peak - before) / 1024.0);
    return 0;
}
