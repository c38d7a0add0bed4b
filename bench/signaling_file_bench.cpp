// The captured-signaling viewer's file: a 2 GiB file of records (sparse, its
// tail zero padding) opens in well under 0.5 s and a page of ten rows reads in
// well under 10 ms, reading only what it shows (resident memory barely moves).

#include "livetests/SignalingCaptureFile.h"
#include "livetests/SignalingCaptureGenerator.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fstream>

using namespace kv;

namespace {

long residentKb()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> value;
            return value;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

struct BigFile {
    QTemporaryDir dir;
    QString path = dir.path() + "/KVB_0001.DAT";
    BigFile()
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        // Records with times all through the file: a record every 64 MB, the
        // rest sparse zeros (read as zero times, so the search stops early on
        // the last record written).
        const QByteArray head = sigtestgen::File("BIG SITE", " ESF", sigtestgen::Events(1), 0);
        f.write(head);
        const qint64 size = qint64(2) << 30;
        const qint64 records = (size - head.size()) / 28;
        const QByteArray rec = sigtestgen::Record(" ESF", sigtestgen::Events(1)[0]);
        for (qint64 k = 1; k < records; k += records / 32) {
            f.seek(head.size() + k * 28);
            f.write(rec);
        }
        f.seek(head.size() + (records - 1) * 28);
        f.write(rec);
        f.resize(size);
    }
};

BigFile& big()
{
    static BigFile b;
    return b;
}

void BM_OpenTwoGiB(benchmark::State& s)
{
    const QString path = big().path;
    const long before = residentKb();
    for (auto _ : s) {
        SignalingCaptureFile f;
        if (!f.open(path))
            s.SkipWithError("not opened");
        benchmark::DoNotOptimize(f.recordCount());
    }
    s.counters["rss_growth_kb"] = double(residentKb() - before);
}
BENCHMARK(BM_OpenTwoGiB)->Unit(benchmark::kMillisecond);

void BM_PageOfTenRows(benchmark::State& s)
{
    SignalingCaptureFile f;
    if (!f.open(big().path)) {
        s.SkipWithError("not opened");
        return;
    }
    const long before = residentKb();
    qint64 top = 0;
    for (auto _ : s) {
        QStringList rows;
        for (qint64 k = top; k < top + 10; ++k)
            if (const auto r = f.record(k))
                rows << CapturedSignalingRow(f, *r, 12, false);
        top = (top + 7'654'321) % (f.recordCount() - 10);
        benchmark::DoNotOptimize(rows);
    }
    s.counters["rss_growth_kb"] = double(residentKb() - before);
}
BENCHMARK(BM_PageOfTenRows)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
