// Speed of the content filters on 32,766 frames, offscreen, in a release
// build (each figure is the worst of its runs):
//
//   pri_filter_bench
//
//   1. opening a filter over generated frames: the keys read from the frame
//      set;
//   2. Find, Next and Previous when every frame matches, no frame is a
//      release line, and so the one call has 32,766 lines (list filling
//      included).

#include "../tests/prifilters/CallScenario.h"
#include "core/ProgramState.h"
#include "core/UiServices.h"
#include "prifilters/ui/FilterCauseCode.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QPushButton>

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
        dialog.show();
        QCoreApplication::processEvents();
        const double find = worstMs(3, [&] {
            dialog.resetFilterView();
            dialog.findClicked();
        });
        const double next = worstMs(20, [&] { dialog.findClicked(); });
        const double previous = worstMs(20, [&] { dialog.previousClicked(); });
        std::printf("one call of %zu lines, every frame a match: Find %.1f ms, Next %.1f ms, Previous %.1f ms "
                    "(target 100 each)\n",
                    dialog.listedFrames().size(), find, next, previous);
    }
    return 0;
}
