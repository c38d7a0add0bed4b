// Cost of showing one received chunk in the terminal: decoding the unit's
// bytes and working out the text box. A babbling unit at 115,200 bit/s brings
// about 11 KB a second, in chunks of a few dozen bytes; a chunk must cost far
// less than the tick. The box stays near its limit, so the cost is bounded.

#include "link/Terminal.h"

#include <benchmark/benchmark.h>

using namespace kv;

namespace {

QString fullBox()
{
    QString box;
    while (box.size() < TerminalTextLimit)
        box += "Line of unit output, 0123456789\n";
    return box.left(TerminalTextLimit);
}

void BM_AppendChunk(benchmark::State& s)
{
    const QByteArray chunk(int(s.range(0)), 'x');
    QString box = fullBox();
    for (auto _ : s) {
        box = AppendTerminalText(box, TerminalTextOf(chunk));
        benchmark::DoNotOptimize(box);
    }
    s.SetBytesProcessed(s.iterations() * chunk.size());
    s.counters["box"] = double(box.size());
}
BENCHMARK(BM_AppendChunk)->Arg(32)->Arg(1024)->Arg(65536);

void BM_AppendBackspaceEcho(benchmark::State& s)
{
    const QByteArray chunk("abc\b \b\b \bd\r\n>");
    QString box = fullBox();
    for (auto _ : s) {
        box = AppendTerminalText(box, TerminalTextOf(chunk));
        benchmark::DoNotOptimize(box);
    }
}
BENCHMARK(BM_AppendBackspaceEcho);

} // namespace

BENCHMARK_MAIN();
