// Cost of printing long reports: a PRI listing of 10,000 lines to a PDF
// printer and of 100,000 lines to a text file, and the captured-signaling
// report of 13,056 events to a PDF printer. Each should take well under a
// second.
//
// Then, once, the longest listing the unit gives: an expanded PRI listing of
// 394,285 lines, sent by the simulated unit over TCP loopback as fast as it
// goes, received and laid out by the print window's job and printed to a PDF
// file: the time to receive it and the whole job's, the longest the event
// loop waited while receiving, while drawing and over the whole job (target:
// 100 ms), the longest step of work one event did on the UI thread in each
// and while the PDF file is put in place (target: about 20 ms; the sync and
// rename run on a thread of their own, timed apart), and the resident memory
// it took (peak less before). Then the captured-signaling report of 13,056
// events through the print window: its longest steps. Then a listing of
// 100,000 lines to a text file: the step that ends it and the time until the
// file is in place. Skipped with --no-long; --pdf PATH keeps the listing's
// PDF there.
//
// Then the printer dialog against misbehaving schedulers (answering 2 s
// late, keeping quiet, dripping its answer a byte every 0.2 s, taking no
// connection): how long the dialog took to open, when the print system's
// answer (or the word that it did not answer) came, bound at 3 s, and the
// longest the event loop waited meanwhile (the end-to-end tests only check
// that it never freezes).

#include "BenchSupport.h"
#include "core/Mailbox.h"
#include "link/LinkEngine.h"
#include "link/UnitCommandTasks.h"
#include "link/ui/QtLines.h"
#include "results/ReportPages.h"
#include "results/ResultsCommands.h"
#include "results/ui/PrintAbt.h"
#include "results/ui/PrintFrm.h"
#include "results/ui/PrinterSink.h"
#include "results/ui/SelectPrinter.h"
#include "sim/SimHost.h"
#include "sim/SimPrint.h"
#include "state/ProgramState.h"
#include "support/FullScheduler.h"
#include "support/StandInScheduler.h"
#include "support/StandIns.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace kv;
using kv::bench::GapMeter;
using kv::bench::MeteredApplication;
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
    return sink.kept();
}

bool finish(TextFileSink& sink)
{
    if (!sink.close())
        return false;
    spinUntil([&] { return !sink.busy(); });
    return sink.kept();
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

// Dropping a whole long listing's sheets before they are drawn (a Cancel, the
// close box or link loss at the end of the listing): one step's work.
void BM_DropWholeListing(benchmark::State& s)
{
    QTemporaryDir dir;
    const QByteArray text = listing(int(s.range(0)));
    for (auto _ : s) {
        s.PauseTiming();
        const auto printer = pdfPrinter(dir.filePath("drop.pdf"));
        PrinterSink sink(*printer);
        sink.open();
        ReportWriter out(sink, 8, "SITE", QDateTime::currentDateTime());
        out.pageHeader();
        QByteArray buffer = text;
        WritePriPieces(out, buffer, {});
        s.ResumeTiming();
        sink.abort();
    }
}
BENCHMARK(BM_DropWholeListing)->Arg(394285)->Iterations(3)->Unit(benchmark::kMillisecond);

// The longest PRI listing the unit gives, printed as the program prints it:
// the print window's job over a direct TCP/IP link to the simulated unit,
// whose expanded listing ("prne") comes as fast as loopback carries it, laid
// out as it arrives, then drawn into a PDF file. pdfPath: where the PDF goes
// (empty: a temporary folder).
void longListingOverTheLink(const QString& pdfPath)
{
    constexpr int Frames = 78857; // five lines each: 394,285 lines
    QTemporaryDir dir;
    const QString pdf = pdfPath.isEmpty() ? dir.filePath("listing.pdf") : pdfPath;

    ProgramState state;
    QtSerialLine serial;
    QtSocketLine socket;
    kv::bench::BenchUi ui;
    LinkEngine engine(state, serial, socket, ui);
    MailboxRegistry mailboxes;
    UnitCommandTasks tasks(engine, mailboxes);
    tasks.install();
    AddPrintFetchCommand(tasks);
    kvtest::InstallStandInPoll(engine);
    kvsim::SimHost sim;
    sim.withChain([](kvsim::SimChain& c) {
        kvsim::installPrintCommands(c, 0);
        kvsim::SimPrintModel* m = kvsim::unitPrint(c.unit(0));
        m->frames = Frames;
        m->fullPieces = true;
        c.knobs.streamPaceMs = 1;
        c.knobs.streamChunkBytes = 64 * 1024;
        c.keepArrivals = false;
        c.keepLog = false;
    });
    PortSettings& port = state.port;
    port.ConnectionType = 100;
    port.UseServer = "NO";
    port.RemoteAddr = "127.000.000.001";
    port.RemotePort = sim.startTcp();
    state.timeouts.ReplyTimeoutTicks = 8;
    bool opened = false; // a direct connection's opening ends at once
    engine.OpenLink([&opened](bool open) { opened = open; });
    if (port.RemotePort == 0 || !opened ||
        !kv::bench::waitFor([&] { return socket.state() == SocketState::Connected && sim.tcpConnectionCount() > 0; },
                            5000)) {
        std::printf("\nexpanded PRI listing over the link: NO CONNECTION to the simulated unit\n");
        return;
    }
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { engine.OnTick(); });
    tick.start(250);
    engine.StartTaskTimer();
    engine.StartTask(Task::StatusPoll);

    PrintChoices choices;
    choices.printer = PrinterChoice();
    choices.printer->pdfFile = pdf;
    state.commands.print.CurrentReportType = 9;
    if (QFile refs("/proc/self/clear_refs"); refs.open(QIODevice::WriteOnly))
        refs.write("5"); // the peak counts from here on
    const long before = residentKiB("VmRSS:");

    auto* app = static_cast<MeteredApplication*>(qApp);
    PrintAbt window(engine, ui, mailboxes, choices, nullptr, nullptr);
    double receptionMs = 0, receptionWorst = 0;
    MeteredApplication::Step receptionStep, drawingStep;
    QElapsedTimer clock;
    double keepStartMs = 0;
    // Reception ends when the report is whole and its sheets begin to be drawn.
    QTimer watch;
    watch.setInterval(1);
    auto gaps = std::make_unique<GapMeter>();
    app->takeLongest();
    clock.start();
    // The job's start: in the program, the step of the print dialog's OK.
    const double startCpu = MeteredApplication::threadCpuMs();
    const bool loaded = window.load();
    app->noteStep({clock.nsecsElapsed() / 1e6, MeteredApplication::threadCpuMs() - startCpu});
    // The steps up to the report's end (the one that closes the sink
    // included), those of drawing, and the one that keeps the document.
    if (window.printerSink())
        window.printerSink()->worked = [&](PrinterSink::Work w) {
            if (w == PrinterSink::Work::Begin)
                receptionStep = app->takeLongest();
            else if (w == PrinterSink::Work::Keep) {
                drawingStep = app->takeLongest();
                keepStartMs = clock.nsecsElapsed() / 1e6;
            }
        };
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (receptionMs == 0 && window.printerSink() && window.printerSink()->busy()) {
            receptionMs = clock.nsecsElapsed() / 1e6;
            receptionWorst = gaps->worstMs();
            gaps = std::make_unique<GapMeter>();
            watch.stop();
        }
    });
    watch.start();
    const bool ended = loaded && kv::bench::waitFor([&] { return !state.commands.print.PrintJobOpen; }, 600000);
    const double totalMs = clock.nsecsElapsed() / 1e6;
    const double drawingWorst = gaps->worstMs();
    const MeteredApplication::Step keepingStep = app->takeLongest();
    gaps.reset();
    const long peak = residentKiB("VmHWM:");
    tick.stop();
    const QByteArray megabytes = QByteArray::number(QFileInfo(pdf).size() / 1e6, 'f', 1);

    std::printf("\nexpanded PRI listing of %d frames (%d lines) over TCP loopback to PDF: %s, %s MB\n", Frames,
                Frames * 5, ended && QFile::exists(pdf) ? "written" : "NOT WRITTEN", megabytes.constData());
    std::printf("  listing received and laid out in %.1f ms; whole job %.1f ms\n", receptionMs, totalMs);
    std::printf("  longest event-loop pause: %.1f ms while receiving, %.1f ms while drawing, %.1f ms over the whole "
                "job (target 100 ms)\n",
                receptionWorst, drawingWorst, std::max(receptionWorst, drawingWorst));
    std::printf("  longest step (one event's work on the UI thread; target about 20 ms): %.1f ms (CPU %.1f ms) while "
                "receiving, %.1f ms (CPU %.1f ms) while drawing, %.1f ms (CPU %.1f ms) while the PDF file is kept\n",
                receptionStep.ms, receptionStep.cpuMs, drawingStep.ms, drawingStep.cpuMs, keepingStep.ms,
                keepingStep.cpuMs);
    std::printf("  the PDF file kept (its sync and rename, on a thread of its own) in %.1f ms\n", totalMs - keepStartMs);
    std::printf("  resident memory: %.1f MB before, peak %.1f MB: growth %.1f MB\n", before / 1024.0, peak / 1024.0,
                (peak - before) / 1024.0);
}

// The captured-signaling report of a full capture (13,056 events) through the
// print window to a PDF file: the longest step of work one event did, the
// job's start included (in the program, the step of the print dialog's OK).
void capturedSignalingThroughTheWindow()
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath("signaling.pdf");
    ProgramState state;
    QtSerialLine serial;
    QtSocketLine socket;
    kv::bench::BenchUi ui;
    LinkEngine engine(state, serial, socket, ui);
    MailboxRegistry mailboxes;
    state.live.capture.CaptureStartTime = QDateTime(QDate(2011, 3, 15), QTime(23, 0, 0));
    for (int i = 0; i < 13056; ++i)
        state.live.CapturedSignalingEvents << QByteArray::number(qint64(i) * 500, 16).rightJustified(8, '0') + "84";
    state.commands.print.CurrentReportType = 10;
    PrintChoices choices;
    choices.printer = PrinterChoice();
    choices.printer->pdfFile = pdf;

    auto* app = static_cast<MeteredApplication*>(qApp);
    PrintAbt window(engine, ui, mailboxes, choices, nullptr, nullptr);
    app->takeLongest();
    QElapsedTimer clock;
    clock.start();
    const double startCpu = MeteredApplication::threadCpuMs();
    const bool loaded = window.load();
    app->noteStep({clock.nsecsElapsed() / 1e6, MeteredApplication::threadCpuMs() - startCpu});
    MeteredApplication::Step longest;
    double keepStartMs = 0;
    if (window.printerSink())
        window.printerSink()->worked = [&](PrinterSink::Work w) {
            if (w == PrinterSink::Work::Keep) {
                longest = app->takeLongest();
                keepStartMs = clock.nsecsElapsed() / 1e6;
            }
        };
    const bool ended = loaded && kv::bench::waitFor([&] { return !state.commands.print.PrintJobOpen; }, 600000);
    const double totalMs = clock.nsecsElapsed() / 1e6;
    const MeteredApplication::Step keeping = app->takeLongest();
    std::printf("\ncaptured signaling of 13,056 events through the print window to PDF: %s in %.1f ms\n",
                ended && QFile::exists(pdf) ? "written" : "NOT WRITTEN", totalMs);
    std::printf("  longest step (one event's work on the UI thread): %.1f ms (CPU %.1f ms) while laying out and "
                "drawing, %.1f ms (CPU %.1f ms) while the PDF file is kept (on a thread of its own, in %.1f ms)\n",
                longest.ms, longest.cpuMs, keeping.ms, keeping.cpuMs, totalMs - keepStartMs);
}

// A PRI listing of 100,000 lines to a text file (about 7 MB): the step that
// ends the report (the sink's close) and how long after its start the file is
// in place, with the longest step of the UI thread meanwhile.
void textFileKeeping()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("listing.txt");
    TextFileSink sink(path);
    sink.open();
    ReportWriter out(sink, 8, "SITE", QDateTime::currentDateTime());
    out.pageHeader();
    QByteArray buffer = listing(100000);
    WritePriPieces(out, buffer, {});
    auto* app = static_cast<MeteredApplication*>(qApp);
    app->takeLongest();
    QElapsedTimer clock;
    clock.start();
    const double startCpu = MeteredApplication::threadCpuMs();
    const bool closed = sink.close();
    const MeteredApplication::Step closing{clock.nsecsElapsed() / 1e6, MeteredApplication::threadCpuMs() - startCpu};
    const bool kept = closed && kv::bench::waitFor([&] { return !sink.busy(); }, 600000) && sink.kept();
    const double keptMs = clock.nsecsElapsed() / 1e6;
    const MeteredApplication::Step meanwhile = app->takeLongest();
    std::printf("\nPRI listing of 100,000 lines to a text file: %s, %.1f MB\n", kept ? "written" : "NOT WRITTEN",
                QFileInfo(path).size() / 1e6);
    std::printf("  the report's end (its close, on the UI thread): %.1f ms (CPU %.1f ms); the file in place after "
                "%.1f ms, the longest step of the UI thread meanwhile %.1f ms (CPU %.1f ms)\n",
                closing.ms, closing.cpuMs, keptMs, meanwhile.ms, meanwhile.cpuMs);
}

} // namespace

// The printer dialog opened against a misbehaving scheduler, until the print
// system's answer came.
void printerDialogAgainstSchedulers()
{
    using kvtest::StandInScheduler;
    auto listing = [](int answerAfterMs, int dripMs) {
        StandInScheduler::Behaviour b;
        b.listsQueues = true;
        b.answerAfterMs = answerAfterMs;
        b.dripMs = dripMs;
        b.queues = {{"Front_Office_Laser", "Room 12", true, "na_letter_8.5x11in", "two-sided-long-edge"},
                    {"Back_Office", "Hall", false, "iso_a4_210x297mm", "one-sided"}};
        return b;
    };
    const struct {
        const char* name;
        std::function<std::shared_ptr<void>()> scheduler;
    } schedulers[] = {
        {"answering 2 s late", [&] { return std::make_shared<StandInScheduler>(listing(2000, 0)); }},
        {"keeping quiet", [] { return std::make_shared<StandInScheduler>(StandInScheduler::Behaviour{}); }},
        {"dripping a byte every 0.2 s", [&] { return std::make_shared<StandInScheduler>(listing(0, 200)); }},
        {"taking no connection", [] { return std::make_shared<kvtest::FullScheduler>(); }},
    };
    std::printf("\nthe printer dialog against a scheduler:\n");
    GeneralSettings settings;
    for (const auto& s : schedulers) {
        const std::shared_ptr<void> scheduler = s.scheduler();
        QElapsedTimer clock;
        clock.start();
        SelectPrinter dialog(std::nullopt, {}, DefaultPrintChoosers(nullptr), settings, nullptr);
        dialog.show();
        const double openMs = clock.nsecsElapsed() / 1e6;
        GapMeter gaps;
        const bool asked = kv::bench::waitFor([&] { return dialog.asked(); }, 120000);
        std::printf("  %-28s opened in %.1f ms, %s after %.0f ms, longest wait of the event loop %.1f ms\n", s.name,
                    openMs, asked ? (dialog.lblStatus->text().isEmpty() ? "the queues came" : "no answer said")
                                  : "NOTHING SAID",
                    clock.nsecsElapsed() / 1e6, gaps.worstMs());
    }
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    MeteredApplication app(argc, argv);
    bool long_ = true;
    QString pdf;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--no-long")
            long_ = false;
        else if (QByteArray(argv[i]) == "--pdf" && i + 1 < argc)
            pdf = QString::fromLocal8Bit(argv[++i]);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (long_) {
        longListingOverTheLink(pdf);
        capturedSignalingThroughTheWindow();
        textFileKeeping();
    }
    printerDialogAgainstSchedulers();
    return 0;
}
