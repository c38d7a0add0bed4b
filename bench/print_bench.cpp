// Cost of printing long reports: a PRI listing of 10,000 lines to a PDF
// printer and of 100,000 lines to a text file, and the captured-signaling
// report of 13,056 events to a PDF printer. Each should take well under a
// second.

#include "results/ReportPages.h"
#include "results/ui/PrinterSink.h"

#include <QApplication>
#include <QPrinter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace kv;

namespace {

QByteArray listing(int lines)
{
    QByteArray text;
    for (int i = 0; i < lines; ++i)
        text += QByteArray::number(i + 1).rightJustified(5, '0') + " N 14:30:21.125 SAPI 0 TEI 0 I  CALL PROCEEDING\r\n";
    return text + ">";
}

// One print of the listing through the sink, as the report does it.
template <class Sink>
void printListing(Sink& sink, const QByteArray& text)
{
    sink.open();
    ReportWriter out(sink, 8, "SITE", QDateTime::currentDateTime());
    out.pageHeader();
    QByteArray buffer = text;
    WritePriPieces(out, buffer, {});
    sink.close();
}

void BM_PriListingToPdf(benchmark::State& s)
{
    QTemporaryDir dir;
    const QByteArray text = listing(int(s.range(0)));
    for (auto _ : s) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFileName(dir.filePath("bench.pdf"));
        PrinterSink sink(printer);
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
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFileName(dir.filePath("sig.pdf"));
        PrinterSink sink(printer);
        sink.open();
        ReportWriter out(sink, 10, "SITE", QDateTime::currentDateTime());
        WriteCapturedSignaling(out, capture);
        sink.close();
    }
}
BENCHMARK(BM_SignalingToPdf)->Arg(13056)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
