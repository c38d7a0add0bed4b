// Speed and memory of the capture viewer, offscreen, in a release build:
//
//   pri_viewer_bench [--no-big]
//
//   1. a capture of 32,766 records of the greatest length (255 octets):
//      time from the viewer's activation until row 0 is shown, and the
//      longest gap of the event loop meanwhile;
//   2. a 2 GiB capture of such records: time until the listing-limit
//      message, and the growth of resident memory by then; then two 2 GiB
//      text listings: 40,000 frames of such records with 2 GiB without a
//      line end among the condensed lines past the limit (until the
//      listing-limit message), and 1,000 frames whose last block runs on for
//      2 GiB (until row 0 is shown), each with the longest event-loop gap
//      and the growth of resident memory (--no-big skips them: the binary
//      capture writes 2 GiB to the temporary directory, the text listings
//      are sparse);
//   3. a row click: from the press on a row picked at random (scrolled into
//      view, with the loop idle in between as between a user's clicks) until
//      the window has painted its frame, on average and at worst, the clicks
//      over 5 ms, and the worst CPU time of the thread (what the click itself
//      costs, without the scheduler's slices given to other processes on a
//      busy machine);
//   4. the content-filter hand-over of the 32,766 frames, and Save as Text
//      of them, with the longest event-loop gap meanwhile, and how soon a
//      Cancel during it is answered;
//   5. the loading run alone on the 32,766 frames (the work from Open to the
//      list), and a content filter's scan of every expanded text: the first
//      (each text decoded on demand) and a second one.

#include "../tests/pricapture/PriViewerFixtures.h"
#include "BenchSupport.h"
#include "state/ProgramState.h"
#include "core/UiServices.h"
#include "pricapture/CaptureLoadingRun.h"
#include "priviewer/ui/OpenFile.h"
#include "pricapture/ui/SaveAsText.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QListView>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <fstream>
#include <memory>
#include <string>

using namespace kv;
using kv::bench::BenchUi;
using kv::bench::GapMeter;
using kv::bench::spinUntil;

namespace {

long residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// Counts the paint events of a widget.
class PaintCounter : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Paint;
        return false;
    }
};

QByteArray maximumSizeRecords(int count)
{
    QByteArray out;
    for (const pri::testgen::Frame& f : pri::testgen::MaximumSizeFrames(count))
        out += pri::testgen::CaptureRecord(f);
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool big = !(argc > 1 && QByteArray(argv[1]) == "--no-big");
    QTemporaryDir dir;
    ProgramState state;
    BenchUi ui;
    QWidget main;
    main.resize(800, 600);
    main.show();

    // 1. 32,766 records of 255 octets.
    const QByteArray records = maximumSizeRecords(32766);
    if (records.size() != 32766 * 255) {
        std::printf("fixture records are not 255 octets long\n");
        return 1;
    }
    const QString listPath = dir.filePath("KVA_0001.DAT");
    pri::testgen::WriteFile(listPath, "Benchmark Site\r\n" + records);
    {
        state.shell.OpenFileNames = listPath;
        OpenFile viewer(state, ui, &main, nullptr);
        viewer.show();
        auto gaps = std::make_unique<GapMeter>();
        QElapsedTimer t;
        t.start();
        viewer.activateViewer();
        spinUntil([&] { return !viewer.runActive() && !viewer.txtExpanded->toPlainText().isEmpty(); });
        const double ms = t.nsecsElapsed() / 1e6;
        std::printf("32,766 frames of 255-octet records: row 0 shown after %.1f ms (target 500 ms), "
                    "longest event-loop gap %.1f ms (target 100 ms), %lld rows\n",
                    ms, gaps->worstMs(), static_cast<long long>(viewer.frameList().rowCount()));
        // Its timer of no interval keeps the loop from ever sleeping.
        gaps.reset();

        // 3. Row clicks, as a user makes them: the row is scrolled into view
        // and the loop idles a while (a user clicks a few times a second at
        // most; clicking back to back would keep the thread from ever
        // sleeping, so the scheduler would take its core away at the end of
        // every slice, which no user can cause). Each click is timed from
        // the press on the row until the window has painted the new frame.
        // The thread's own CPU time is what the click itself costs, without
        // the scheduler's slices given to other processes on a busy machine.
        QRandomGenerator rng(42);
        const int clicks = 500;
        double worst = 0, total = 0, worstCpu = 0;
        int over = 0, painted = 0;
        long waits = 0; // the times the thread gave up its core in a click
        auto cpuMs = [] {
            timespec ts{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
            return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
        };
        auto idle = [](int ms) {
            QEventLoop loop;
            QTimer::singleShot(ms, &loop, &QEventLoop::quit);
            loop.exec();
        };
        PaintCounter paints;
        viewer.txtExpanded->viewport()->installEventFilter(&paints);
        QWidget* rows = viewer.listCondensed->viewport();
        for (int i = 0; i < clicks; ++i) {
            const QModelIndex index = viewer.listCondensed->model()->index(static_cast<int>(rng.bounded(32766)), 0);
            viewer.listCondensed->scrollTo(index, QAbstractItemView::PositionAtCenter);
            idle(20);
            const QPointF at = viewer.listCondensed->visualRect(index).center();
            const QPointF global = rows->mapToGlobal(at);
            const int paintsBefore = paints.count;
            QElapsedTimer c;
            const double cpu0 = cpuMs();
            rusage ru0{};
            getrusage(RUSAGE_THREAD, &ru0);
            c.start();
            QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(rows, &press);
            QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(rows, &release);
            // The repaint the click asked for.
            QCoreApplication::sendPostedEvents();
            const double one = c.nsecsElapsed() / 1e6;
            rusage ru{};
            getrusage(RUSAGE_THREAD, &ru);
            waits += ru.ru_nvcsw - ru0.ru_nvcsw;
            worstCpu = std::max(worstCpu, cpuMs() - cpu0);
            worst = std::max(worst, one);
            total += one;
            over += one > 5.0;
            painted += paints.count > paintsBefore && viewer.listCondensed->currentIndex() == index;
        }
        std::printf("row click: %.3f ms on average, %.3f ms at worst over %d clicks (target 5 ms), %d over 5 ms, "
                    "%d shown and painted; CPU time %.3f ms at worst; %.2f waits a click\n",
                    total / clicks, worst, clicks, over, painted, worstCpu, double(waits) / clicks);

        // 4. Hand-over and Save as Text.
        QElapsedTimer h;
        viewer.showWindow = [&](const QString&) { std::printf("hand-over of %lld frames: %.2f ms (target 50 ms)\n",
                                                              static_cast<long long>(state.viewer.handOver.frameCount),
                                                              h.nsecsElapsed() / 1e6); };
        h.start();
        viewer.handOverTo("FilterCauseCode");
        const QString reportPath = dir.filePath("report.txt");
        viewer.chooseSavePath = [&] { return reportPath; };
        // The loop's longest gap from the click until the report is in place
        // (the meter's next turn after the save closes the last gap).
        auto saveGaps = std::make_unique<GapMeter>();
        bench::waitFor([] { return false; }, 20);
        QElapsedTimer s;
        s.start();
        viewer.saveAsText();
        const double saveMs = s.nsecsElapsed() / 1e6;
        bench::waitFor([] { return false; }, 20);
        QFile written(reportPath);
        QCryptographicHash sha(QCryptographicHash::Sha256);
        if (written.open(QIODevice::ReadOnly))
            sha.addData(&written);
        std::printf("Save as Text of 32,766 frames: %.1f ms, %lld octets (target 1,000 ms), longest event-loop gap "
                    "%.1f ms (target 100 ms), SHA-256 %s\n",
                    saveMs, static_cast<long long>(QFileInfo(reportPath).size()), saveGaps->worstMs(),
                    sha.result().toHex().left(16).constData());
        saveGaps.reset();

        // Cancel while the report is being written: from the press until the
        // writing has stopped and its window is gone.
        double worstCancel = 0;
        int cancels = 0;
        for (const int afterMs : {10, 60, 150}) {
            QElapsedTimer pressed;
            viewer.execModal = [&](const QString&, QDialog& window) {
                auto& progress = static_cast<SaveAsTextProgress&>(window);
                QTimer::singleShot(afterMs, &progress, [&] {
                    pressed.start();
                    progress.cancel();
                });
                const int result = progress.exec();
                if (pressed.isValid()) {
                    worstCancel = std::max(worstCancel, pressed.nsecsElapsed() / 1e6);
                    ++cancels;
                }
                return result;
            };
            viewer.saveAsText();
        }
        viewer.execModal = {};
        std::printf("Cancel during Save as Text: answered in %.1f ms at worst over %d presses (target 500 ms)\n",
                    worstCancel, cancels);
        viewer.done(0);
    }

    // 5. The loading run alone, and full scans of the expanded texts.
    {
        // Five runs: the least is the work itself, the others show the load
        // of the machine.
        std::vector<double> loads;
        std::shared_ptr<pri::PriFrameSet> frames;
        QElapsedTimer t;
        for (int i = 0; i < 5; ++i) {
            pri::CaptureLoadingRun run(listPath);
            t.start();
            run.finish();
            loads.push_back(t.nsecsElapsed() / 1e6);
            frames = run.frames();
        }
        std::sort(loads.begin(), loads.end());
        std::printf("loading run alone: %lld frames listed after %.1f ms of work at least, %.1f ms in the middle of "
                    "five runs (target 50 ms)\n",
                    static_cast<long long>(frames->size()), loads.front(), loads[2]);
        for (const char* pass : {"first", "second"}) {
            qsizetype characters = 0;
            t.restart();
            for (qsizetype i = 0; i < frames->size(); ++i)
                characters += frames->texts.expandedText(i).size();
            std::printf("%s scan of every expanded text: %.1f ms (%lld characters)\n", pass, t.nsecsElapsed() / 1e6,
                        static_cast<long long>(characters));
        }
    }

    // 2. A 2 GiB capture.
    if (big) {
        const QString bigPath = dir.filePath("KVA_0002.DAT");
        {
            QFile f(bigPath);
            if (!f.open(QIODevice::WriteOnly)) {
                std::printf("cannot write %s\n", qPrintable(bigPath));
                return 1;
            }
            f.write("Benchmark Site\r\n");
            const qint64 target = 2LL * 1024 * 1024 * 1024;
            while (f.size() + records.size() <= target)
                if (f.write(records) != records.size()) {
                    std::printf("the 2 GiB capture could not be written\n");
                    return 1;
                }
            f.write(records.left(static_cast<int>(target - f.size())));
        }
        const long before = residentKiB();
        state.shell.OpenFileNames = bigPath;
        OpenFile viewer(state, ui, &main, nullptr);
        viewer.show();
        bool message = false;
        long atMessage = 0;
        QElapsedTimer t;
        ui.onMessage = [&] {
            message = true;
            atMessage = residentKiB();
        };
        t.start();
        viewer.activateViewer();
        spinUntil([&] { return message; });
        const double ms = t.nsecsElapsed() / 1e6;
        std::printf("2 GiB capture (%lld octets): limit message after %.1f ms (target 2,000 ms), resident memory "
                    "grew by %.1f MB (target 100 MB)\n",
                    static_cast<long long>(QFileInfo(bigPath).size()), ms, (atMessage - before) / 1024.0);
        viewer.done(0);
        QFile::remove(bigPath);

        // The text listings, written sparse: the 2 GiB gap reads as zeros.
        const qint64 gap = 2LL * 1024 * 1024 * 1024;
        const QByteArray limitListing
            = pri::testgen::TextCapture("Benchmark Site", pri::testgen::Numbered(pri::testgen::MaximumSizeFrames(40000)));
        const QByteArray shortListing
            = pri::testgen::TextCapture("Benchmark Site", pri::testgen::Numbered(pri::testgen::MaximumSizeFrames(1000)));
        const qsizetype split = limitListing.indexOf("\r\nFRAME:") + 2;
        const struct {
            const char* what;
            QByteArray head, tail;
            bool limit;
        } listings[] = {
            {"2 GiB text listing, the gap among the condensed lines past the limit", limitListing.left(split),
             "\r\n" + limitListing.mid(split), true},
            {"2 GiB text listing, the gap in the last block", shortListing, {}, false},
        };
        for (const auto& l : listings) {
            const QString textPath = dir.filePath("KVA_0003.DAT");
            {
                QFile f(textPath);
                if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(l.head) != l.head.size()
                    || !f.resize(l.head.size() + gap) || !f.seek(l.head.size() + gap)
                    || f.write(l.tail) != l.tail.size()) {
                    std::printf("the text listing could not be written\n");
                    return 1;
                }
            }
            const long start = residentKiB();
            long peak = start;
            state.shell.OpenFileNames = textPath;
            OpenFile textViewer(state, ui, &main, nullptr);
            textViewer.show();
            message = false;
            ui.onMessage = [&] { message = true; };
            GapMeter gaps;
            QTimer memory;
            QObject::connect(&memory, &QTimer::timeout, [&] { peak = std::max(peak, residentKiB()); });
            memory.start(5);
            QElapsedTimer tt;
            tt.start();
            textViewer.activateViewer();
            spinUntil([&] {
                return l.limit ? message : !textViewer.runActive() && !textViewer.txtExpanded->toPlainText().isEmpty();
            });
            const double took = tt.nsecsElapsed() / 1e6;
            peak = std::max(peak, residentKiB());
            std::printf("%s (%lld octets): %s after %.1f ms, %lld rows, longest event-loop gap %.1f ms (target "
                        "100 ms), resident memory grew by %.1f MB at most (target 100 MB)\n",
                        l.what, static_cast<long long>(QFileInfo(textPath).size()),
                        l.limit ? "limit message" : "row 0 shown", took,
                        static_cast<long long>(textViewer.frameList().rowCount()), gaps.worstMs(),
                        (peak - start) / 1024.0);
            textViewer.done(0);
            QFile::remove(textPath);
        }
    }
    return 0;
}
