// The single-channel capture's retrieval: a listing of 13,056 events that
// arrives in paced pieces is taken into the held slots and its first page of
// rows built; the whole must fit well within 0.5 s of the prompt, and smaller
// pieces (more of them) must not cost more per event (no work quadratic in
// the pieces).

#include "livetests/SingleChannelRules.h"

#include <benchmark/benchmark.h>

using namespace kv;

namespace {

QByteArray listing()
{
    QByteArray text;
    for (int i = 0; i < UnitEventCapacity; ++i)
        text += QByteArray::number(1100 + 250 * i, 16).toUpper().rightJustified(8, '0') + "5A\r\n";
    return text + ">";
}

void BM_PacedRetrieval(benchmark::State& s)
{
    const QByteArray text = listing();
    const qsizetype piece = s.range(0);
    const QDateTime start(QDate(2008, 8, 19), QTime(14, 0, 0), Qt::UTC);
    for (auto _ : s) {
        SignalingEventListing take;
        QList<QByteArray> events;
        events.reserve(CapturedEventSlots);
        QByteArray buffer;
        bool ended = false;
        for (qsizetype at = 0; at < text.size(); at += piece) {
            buffer += text.mid(at, piece);
            ended = take.take(buffer, events).ended;
        }
        QStringList rows;
        for (int r = 0; r < 8; ++r)
            rows << SignalingEventRow(*ReadSignalingEvent(events[r]), start, false, true);
        if (!ended || events.size() != UnitEventCapacity)
            s.SkipWithError("listing not taken whole");
        benchmark::DoNotOptimize(rows);
    }
    s.SetItemsProcessed(s.iterations() * UnitEventCapacity);
}
BENCHMARK(BM_PacedRetrieval)->Arg(64)->Arg(512)->Arg(4096)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
