// Speed of the content filters on 32,766 frames, offscreen, in a release
// build (each figure is the worst of its runs):
//
//   pri_filter_bench
//
//   1. the first opening of a filter over 32,766 records of the greatest
//      length (255 octets), just loaded (no expanded text decoded yet): the
//      keys read at the hand-over, then the dialog loaded and shown,
//      the median and the worst of five runs, each on a fresh load; then
//      an opening over generated frames whose texts were read before;
//   2. Find, Next and Previous when every frame matches, no frame is a
//      release line, and so the one call has 32,766 lines (list filling
//      included);
//   3. the same steps of the connect-time filter over 128 overlapping calls,
//      of the call reference filter with "Not" over interleaved calls
//      without release lines, and of a number filter where every frame
//      holds the number.

#include "../tests/prifilters/CallScenario.h"
#include "../tests/pricapture/PriViewerFixtures.h"
#include "state/ProgramState.h"
#include "core/UiServices.h"
#include "prifilters/ui/FilterCRValue.h"
#include "prifilters/ui/FilterCauseCode.h"
#include "prifilters/ui/FilterCnctTime.h"
#include "prifilters/ui/FilterNumber.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>

#include <cstdio>
#include <functional>

using namespace kv;
using namespace kv::pri::testgen;

namespace {

constexpr int kFrames = 32766;

class BenchUi : public UiServices {
public:
    int ShowMessageBox(double, double, int, const QString&, const QString&, const QString&, const QString&) override
    {
        return 1;
    }
    void ShowPlatformMessage(MessageIcon, const QString&, const QString&) override {}
    void SetPointer(Pointer) override {}
    void CloseMessageBox() override {}
};

double worstMs(int runs, const std::function<void()>& step)
{
    double worst = 0;
    for (int k = 0; k < runs; ++k) {
        QElapsedTimer t;
        t.start();
        step();
        QCoreApplication::processEvents();
        worst = std::max(worst, t.nsecsElapsed() / 1e6);
    }
    return worst;
}

// Find once, then Next and Previous: the worst of each.
template <class Window>
void steps(const char* what, Window& dialog)
{
    dialog.show();
    QCoreApplication::processEvents();
    const double find = worstMs(3, [&] {
        dialog.resetFilterView();
        dialog.findClicked();
    });
    const double next = worstMs(20, [&] { dialog.findClicked(); });
    const double previous = worstMs(20, [&] { dialog.previousClicked(); });
    std::printf("%s: Find %.1f ms, Next %.1f ms, Previous %.1f ms (target 100 each; %zu lines shown last)\n", what,
                find, next, previous, dialog.listedFrames().size());
}

void handOver(ProgramState& state, const std::shared_ptr<pri::PriFrameSet>& set)
{
    state.viewer.handOver.frames = set;
    state.viewer.handOver.frameCount = set->size();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchUi ui;
    QWidget main;
    main.resize(800, 600);
    main.show();

    {
        QTemporaryDir dir;
        QByteArray records;
        for (const Frame& f : MaximumSizeFrames(kFrames))
            records += CaptureRecord(f);
        const QString path = dir.filePath("KVA_0001.DAT");
        WriteFile(path, "Benchmark Site\r\n" + records);
        std::vector<double> runs;
        for (int k = 0; k < 5; ++k) {
            pri::CaptureLoadingRun run(path);
            run.finish();
            ProgramState state;
            handOver(state, run.frames());
            QElapsedTimer t;
            t.start();
            // The viewer reads the keys under its please-wait row; the
            // filter takes them as it loads.
            state.viewer.handOver.keys = std::make_shared<pri::FilterFrames>(run.frames(), run.frames()->size());
            FilterCauseCode dialog(state, ui, &main);
            dialog.show();
            QCoreApplication::processEvents();
            runs.push_back(t.nsecsElapsed() / 1e6);
        }
        std::sort(runs.begin(), runs.end());
        std::printf("first opening over %d frames of 255-octet records: %.1f ms in the middle of five runs, "
                    "%.1f ms at worst (target 100)\n",
                    kFrames, runs[2], runs.back());
    }
    {
        auto set = std::make_shared<pri::PriFrameSet>();
        for (const Frame& f : Generate(11, kFrames))
            set->texts.appendRecord(CaptureRecord(f), 0);
        ProgramState state;
        handOver(state, set);
        const double open = worstMs(5, [&] { FilterCauseCode dialog(state, ui, &main); });
        std::printf("opening over %d generated frames: %.1f ms (target 100)\n", kFrames, open);
    }

    {
        // Every frame a STATUS of call 5 with cause 16: one call, every frame
        // a match.
        CallScenario s;
        for (int i = 0; i < kFrames; ++i)
            s.message(5, msg::Status, CauseElement(16));
        ProgramState state;
        handOver(state, s.frameSet());
        FilterCauseCode dialog(state, ui, &main);
        steps("cause code, every frame a match, one call of every frame", dialog);
    }
    {
        // 128 calls connected at once, released in turn: every call measured.
        CallScenario s;
        for (int crv = 0; crv < 128; ++crv)
            s.message(crv, msg::Connect);
        for (int i = 128; i < kFrames; ++i) {
            s.wait(1);
            s.message(i % 128, i % 2 ? msg::Release : msg::Connect);
        }
        ProgramState state;
        state.shell.general.ConnectTime = 900;
        state.shell.general.ConnectTimeOpt = 0;
        handOver(state, s.frameSet());
        FilterCnctTime dialog(state, ui, &main);
        steps("connect time, 128 overlapping calls", dialog);
    }
    {
        CallScenario s;
        for (int i = 0; i < kFrames; ++i)
            s.message(i % 128, msg::Status);
        ProgramState state;
        state.shell.general.CallRefValue = 127;
        state.shell.general.CallRefOpt = 1;
        handOver(state, s.frameSet());
        FilterCRValue dialog(state, ui, &main);
        steps("call reference with Not, interleaved calls without release lines", dialog);
        // The steps after every call was shown pass over the rest.
        for (int k = 0; k < 130; ++k)
            dialog.findClicked();
        steps("the same, once all 128 calls were shown", dialog);
    }
    {
        CallScenario s;
        for (int i = 0; i < kFrames; ++i)
            s.setup(i % 128, "5551234", "2015550123");
        ProgramState state;
        state.shell.general.CalledNumber = "2015550123";
        handOver(state, s.frameSet());
        FilterNumber dialog(state, ui, &main, NumberSide::Called);
        steps("called number in every frame", dialog);
    }
    return 0;
}
