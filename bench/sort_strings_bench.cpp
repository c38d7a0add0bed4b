// Sorting a long listing of file names: 32,766 names (the most a listing
// holds) must sort in at most 50 ms on a busy machine, so the window never
// freezes.

#include "core/SharedHelpers.h"

#include <QRandomGenerator>
#include <QStringList>
#include <benchmark/benchmark.h>

using namespace kv;

namespace {

QStringList listing(int n)
{
    QRandomGenerator rng(7);
    QStringList names;
    for (int i = 0; i < n; ++i) {
        const char kind = char('A' + rng.bounded(0, 3));
        QString name = QString("KV%1_%2.DAT").arg(kind).arg(rng.bounded(0, 10000), 4, 10, QChar('0'));
        names << (rng.bounded(0, 2) ? name : name.toLower());
    }
    return names;
}

void BM_SortStrings(benchmark::State& s)
{
    const QStringList names = listing(int(s.range(0)));
    for (auto _ : s) {
        QStringList copy = names;
        SortStrings(copy, true, true);
        benchmark::DoNotOptimize(copy);
    }
    s.SetItemsProcessed(s.iterations() * names.size());
}
BENCHMARK(BM_SortStrings)->Arg(8000)->Arg(32766)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
