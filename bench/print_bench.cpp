// Cost of printing long reports: a PRI listing of 10,000 lines to a PDF
// printer and of 100,000 lines to a text file, and the captured-signaling
// report of 13,056 events to a PDF printer. Each should take well under a
// second.
//
// Then, once, the longest listing the unit gives: an expanded PRI listing of
// 394,283 lines (the simulated unit's "prne" blocks), laid out as it arrives
// and printed to a PDF file: the sheets, the total time from the end of the
// listing to the file in place, the longest the event loop waited meanwhile
// (target: 100 ms), and the resident memory it took (peak less before).
// Skipped with --no-long.

#include "BenchSupport.h"
#include "results/ReportPages.h"
#include "results/ui/PrinterSink.h"
#include "sim/SimPrint.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace kv;
using kv::bench::GapMeter;
using kv::bench::residentKiB;
using kv::bench::spinUntil;

namespace {

QByteArray listing(int lines)
{
    QByteArray text;
    for (int i = 0; i < lines; ++i)
        text += QByteArray::number(i + 1).rightJustified(5, '0') + " N 14:30:21.125 SAPI 0 TEI 0 I  CALL PROCEEDING\r\n";
    return text + ">";
}

// Ends a printer's document and waits for it in the event loop; whether it
// was written.
bool finish(PrinterSink& sink)
{
    bool ended = false;
    sink.ended = [&] { ended = true; };
    if (!sink.close())
        return false;
    spinUntil([&] { return ended; });
    return sink.printed();
}

bool finish(TextFileSink& sink) { return sink.close(); }

// One print of the listing through the sink, as the report does it.
template <class Sink>
void printListing(Sink& sink, const QByteArray& text)
{
    sink.open();
    ReportWriter out(sink, 8, "SITE", QDateTime::currentDateTime());
    out.pageHeader();
    QByteArray buffer = text;
    WritePriPieces(out, buffer, {});
    finish(sink);
}

std::unique_ptr<QPrinter> pdfPrinter(const QString& path)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFileName(path);
    return printer;
}

void BM_PriListingToPdf(benchmark::State& s)
{
    QTemporaryDir dir;
    const QByteArray text = listing(int(s.range(0)));
    for (auto _ : s) {
        const auto printer = pdfPrinter(dir.filePath("bench.pdf"));
        PrinterSink sink(*printer);
        printListing(sink, text);
    }
}
BENCHMARK(BM_PriListingToPdf)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_PriListingToFile(benchmark::State& s)
{
    QTemporaryDir dir;
    const QByteArray text = listing(int(s.range(0)));
    for (auto _ : s) {
        TextFileSink sink(dir.filePath("bench.txt"));
        printListing(sink, text);
    }
}
BENCHMARK(BM_PriListingToFile)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SignalingToPdf(benchmark::State& s)
{
    QTemporaryDir dir;
    SignalingCapture capture;
    capture.start = QDateTime(QDate(2011, 3, 15), QTime(23, 0, 0));
    for (int i = 0; i < s.range(0); ++i)
        capture.events << QByteArray::number(qint64(i) * 500, 16).rightJustified(8, '0') + "84";
    for (auto _ : s) {
        const auto printer = pdfPrinter(dir.filePath("sig.pdf"));
        PrinterSink sink(*printer);
        sink.open();
        ReportWriter out(sink, 10, "SITE", QDateTime::currentDateTime());
        WriteCapturedSignaling(out, capture);
        finish(sink);
    }
}
BENCHMARK(BM_SignalingToPdf)->Arg(13056)->Unit(benchmark::kMillisecond);

// The expanded listing of the simulated unit, up to the given number of lines,
// in the pieces the unit sends (a few kilobytes each).
QList<QByteArray> expandedListing(int lines)
{
    QList<QByteArray> pieces;
    QByteArray piece;
    int n = 0;
    for (int frame = 0; n < lines; ++frame) {
        for (const QByteArray& l : kvsim::SimPrintModel::expandedBlock(frame)) {
            if (n++ == lines)
                break;
            piece += l + "\r\n";
        }
        if (piece.size() > 4096) {
            pieces << piece;
            piece.clear();
        }
    }
    pieces << piece + ">";
    return pieces;
}

void longListingToPdf()
{
    constexpr int Lines = 394283;
    QTemporaryDir dir;
    const QString pdf = dir.filePath("listing.pdf");
    const QList<QByteArray> pieces = expandedListing(Lines);
    if (QFile refs("/proc/self/clear_refs"); refs.open(QIODevice::WriteOnly))
        refs.write("5"); // the peak counts from here on
    const long before = residentKiB("VmRSS:");

    const auto printer = pdfPrinter(pdf);
    PrinterSink sink(*printer);
    sink.open();
    ReportWriter out(sink, 9, "SITE", QDateTime::currentDateTime());
    out.pageHeader();
    QElapsedTimer clock;
    clock.start();
    QByteArray buffer;
    for (const QByteArray& piece : pieces) {
        buffer += piece;
        WritePriPieces(out, buffer, {});
    }
    const double layoutMs = clock.nsecsElapsed() / 1e6;

    int sheets = 0;
    sink.progress = [&](int, int all) { sheets = all; };
    auto gaps = std::make_unique<GapMeter>();
    clock.restart();
    const bool written = finish(sink);
    const double printMs = clock.nsecsElapsed() / 1e6;
    const double worst = gaps->worstMs();
    gaps.reset();
    const long peak = residentKiB("VmHWM:");

    std::printf("\nexpanded PRI listing of %d lines to PDF: %s, %d sheets, %.1f MB\n", Lines,
                written ? "written" : "NOT WRITTEN", sheets, QFileInfo(pdf).size() / 1e6);
    std::printf("  laid out in %.1f ms (as the pieces arrive); drawn and in place %.1f ms after the listing ended\n",
                layoutMs, printMs);
    std::printf("  longest event-loop pause while drawing %.1f ms (target 100 ms)\n", worst);
    std::printf("  resident memory: %.1f MB before, peak %.1f MB: growth %.1f MB\n", before / 1024.0, peak / 1024.0,
                (peak - before) / 1024.0);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bool long_ = true;
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]) == "--no-long")
            long_ = false;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (long_)
        longListingToPdf();
    return 0;
}
