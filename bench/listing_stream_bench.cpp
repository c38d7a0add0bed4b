// Taking a unit listing out of the reply buffer: 13,056 frame lines that
// arrive in one piece must be taken within 50 ms; the same listing in the
// pieces of a paced stream must cost no more per line (no quadratic work over
// the buffer as it grows).

#include "livetests/ListingStream.h"

#include <benchmark/benchmark.h>

using namespace kv;

namespace {

QByteArray listing(int lines)
{
    QByteArray text;
    for (int i = 0; i < lines; ++i)
        text += QByteArray::number(i + 1).rightJustified(5, '0') + " N 14:30:05.125 SAPI 0 TEI 0 I  CALL PROCEEDING  CRV 0"
            + QByteArray::number(i % 128) + "\r\n";
    return text + ">";
}

void BM_OnePiece(benchmark::State& s)
{
    const QByteArray text = listing(int(s.range(0)));
    for (auto _ : s) {
        QByteArray buffer = text;
        ListingStream stream;
        const ListingStream::Piece piece = stream.take(buffer);
        if (!piece.ended || piece.lines.size() != s.range(0))
            s.SkipWithError("listing not taken whole");
        benchmark::DoNotOptimize(piece);
    }
    s.SetItemsProcessed(s.iterations() * s.range(0));
}
BENCHMARK(BM_OnePiece)->Arg(13056)->Unit(benchmark::kMillisecond);

void BM_PacedPieces(benchmark::State& s)
{
    const QByteArray text = listing(13056);
    const int pieceBytes = int(s.range(0));
    for (auto _ : s) {
        QByteArray buffer;
        ListingStream stream;
        qsizetype lines = 0;
        for (qsizetype at = 0; at < text.size(); at += pieceBytes) {
            buffer += text.mid(at, pieceBytes);
            lines += stream.take(buffer).lines.size();
        }
        if (lines != 13056)
            s.SkipWithError("lines lost");
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(BM_PacedPieces)->Arg(7)->Arg(4096)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
