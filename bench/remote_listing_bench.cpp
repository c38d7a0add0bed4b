// Speed of a large flash-drive listing in the Remote Data window, offscreen,
// in a release build:
//
//   remote_listing_bench [runs] [visits]
//
//   1. reading an "fdir" reply of 32,766 data-file names in the unit's own
//      (unsorted) order and its summary line (32,767 lines, the most read):
//      lines read, names checked, sorted;
//   2. a 40,000-name reply with directories and other files, cut at the
//      listing's bounds;
//   3. the window's list filled from the 32,766 entries with their dates and
//      sizes (all kinds shown) and painted;
//   4. the whole visit in the whole program over TCP loopback against the
//      simulated unit (a remote session logged in with the data right): from
//      the "Remote Data" entry to the list of 32,766 names with their dates
//      and sizes, through the drive status, the listing and the two walks,
//      the status poll going on as it does; and the longest gap the unit saw
//      between the end of one step's reply and the next step's command.
//
// The window must show a full listing within 1 s; each figure is the median
// and the worst of the runs (of the visits for 4).

#include "BenchSupport.h"
#include "state/ProgramState.h"
#include "connection/ui/PasswordWindows.h"
#include "core/Mailbox.h"
#include "core/ProgramSettings.h"
#include "remotefiles/RemoteFileReplies.h"
#include "remotefiles/RemoteFileSession.h"
#include "remotefiles/ui/RemoteDirForm.h"
#include "shell/ui/MDIMenu.h"
#include "sim/SimFlash.h"
#include "sim/SimHost.h"
#include "sim/SimLogon.h"
#include "sim/SimPasswords.h"
#include "sim/SimScenario.h"
#include "sim/SimStatus.h"
#include "support/AnsweringUi.h"
#include "support/Fakes.h"
#include "support/TestProgram.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <random>
#include <cstdio>
#include <vector>

using namespace kv;

namespace {

// A reply as the unit sends it: names of every kind in random order, with a
// directory and another file every 5,000 names when asked, the summary line
// and the prompt.
QByteArray listingReply(int names, bool otherLines)
{
    QRandomGenerator rng(22);
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QByteArray out;
    out.reserve(qsizetype(names) * 15 + 64);
    for (int i = 0; i < names; ++i) {
        QByteArray id(4, '0');
        for (int k = 3, v = i; k >= 0; --k, v /= 36)
            id[k] = digits[v % 36];
        const char kind = "AABC"[rng.bounded(4)];
        const bool audio = kind == 'A' && rng.bounded(2);
        out += QByteArray("KV") + kind + "_" + id + (audio ? ".AU         " : ".DAT        ") + "\r\n";
        if (otherLines && i % 5000 == 0)
            out += "LOGS" + QByteArray::number(i) + "      DIR\r\nREADME.TXT\r\n";
    }
    out += QByteArray::number(names) + " File(s) 123456789 bytes" + UnitPrompt;
    // The unit's own order.
    QList<QByteArray> lines = out.split('\n');
    const QByteArray last = lines.takeLast();
    std::shuffle(lines.begin(), lines.end(), std::mt19937(22));
    return lines.join('\n') + '\n' + last;
}

struct Figures {
    std::vector<double> ms;
    void add(qint64 ns) { ms.push_back(double(ns) / 1e6); }
    void print(const char* what)
    {
        std::sort(ms.begin(), ms.end());
        std::printf("%-58s median %8.1f ms   worst %8.1f ms\n", what, ms[ms.size() / 2], ms.back());
    }
};

using kv::bench::waitFor;
using kvtest::shownWindow;

// The whole program against the simulated unit over TCP loopback, logged in
// with the right to the unit's data; the drive holds `names` PRI captures.
struct WholeProgram {
    QTemporaryDir dir;
    kvsim::SimHost host{1};
    MemorySettingsStore store;
    SecretStore secrets{dir.path() + "/secret.key"};
    kvtest::RecordingUi ui;
    std::unique_ptr<Application> app;
    QTimer loginAnswer;
    // When each command reached the unit, for the gaps between the steps
    // (written in the unit's thread, read under its lock).
    QElapsedTimer clock;
    QList<std::pair<qint64, QByteArray>> arrivals;

    bool start(int names)
    {
        host.withChain([&](kvsim::SimChain& chain) {
            kvsim::installDefaultUnits(chain);
            kvsim::SimProfile p = kvsim::defaultProfile(0);
            p.interfaceLine = "INTERFACE OPTION: SERIAL (OPT 02)";
            p.record1 = kvsim::scrambledTestRecord(true, true, "Alpha123");
            p.record2 = kvsim::scrambledTestRecord(false, false, "Bravo456");
            kvsim::installProfile(chain.unit(0), p);
            auto flash = kvsim::installFlashDrive(chain, 0, kvsim::installStatusReplies(chain.unit(0)));
            flash->files.clear();
            flash->generatedNames = names;
            chain.keepArrivals = false;
            chain.keepLog = false;
        });
        const quint16 port = host.startTcp();
        if (port == 0)
            return false;
        store.setValue("Serial Settings", "CommPort", "100");
        store.setValue("Serial Settings", "RemoteAddr", "127.000.000.001");
        store.setValue("Serial Settings", "RemotePort", QString::number(port));
        store.setValue("Modem Settings", "UseServer", "NO");
        store.setValue("General", "DownloadDirectory", dir.path());
        const kvsim::SimScramblerKey& k = kvsim::testScramblerKey();
        if (!StoreProtectedSetting(store, secrets, "ScramblerKey", QString::fromLatin1(k.key))
            || !StoreProtectedSetting(store, secrets, "ScramblerPermutation", k.permutationText))
            return false;
        QObject::connect(&loginAnswer, &QTimer::timeout, [] {
            if (auto* login = shownWindow<RemoteLoginForm>()) {
                login->txtPwrd->setText("Alpha123");
                login->butOK->click();
            }
        });
        loginAnswer.start(50);
        app = std::make_unique<Application>(kvtest::TestProgramParts(dir, store, secrets, ui));
        app->execDialog = [](QDialog&) { return int(QDialog::Rejected); };
        if (!app->start())
            return false;
        const bool up = waitFor([this] { return app->state.unit.LinkEstablished; }, 30000);
        loginAnswer.stop();
        return up && !app->state.access.ReadOnlyAccess;
    }

    // One visit, from the menu entry to the list; -1 when it did not list.
    double visit(int names, double& longestGapMs)
    {
        clock.start();
        host.withChain([this](kvsim::SimChain& chain) {
            arrivals.clear();
            chain.onCommand = [this](const QByteArray& line) { arrivals.append({clock.nsecsElapsed(), line.left(4)}); };
        });
        double seconds = -1;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            RemoteDirForm* f = shownWindow<RemoteDirForm>();
            if (!f || !f->butCancel->isEnabled() || !f->lblFileCount->text().contains("Data Files"))
                return;
            watch.stop();
            if (f->lstFiles->count() == names)
                seconds = double(clock.nsecsElapsed()) / 1e9;
            f->butCancel->click();
        });
        watch.start(1);
        app->mainWindow()->remoteDataEntry();
        watch.stop();
        host.withChain([&](kvsim::SimChain& chain) {
            chain.onCommand = {};
            longestGapMs = stepGapMs();
        });
        return seconds;
    }

    // The longest time between the last command of one step and the first of
    // the next: "gtfs" to "fdir", the last "fdir" to the first "fdat", the
    // last "fdat" to the first "fsiz".
    double stepGapMs() const
    {
        auto last = [&](const char* word) {
            for (qsizetype i = arrivals.size() - 1; i >= 0; --i)
                if (arrivals[i].second == word)
                    return arrivals[i].first;
            return qint64(-1);
        };
        auto first = [&](const char* word) {
            for (const auto& a : arrivals)
                if (a.second == word)
                    return a.first;
            return qint64(-1);
        };
        double longest = 0;
        const char* steps[] = {"gtfs", "fdir", "fdat", "fsiz"};
        for (int i = 0; i + 1 < 4; ++i)
            longest = std::max(longest, double(first(steps[i + 1]) - last(steps[i])) / 1e6);
        return longest;
    }

    ~WholeProgram()
    {
        if (app && app->mainWindow())
            app->mainWindow()->close();
        app.reset();
    }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 9;

    ProgramState state;
    kvtest::FakeSerialLine serial;
    kvtest::FakeSocketLine socket;
    kvtest::RecordingUi ui;
    LinkEngine engine(state, serial, socket, ui);
    MailboxRegistry mailboxes;
    RemoteFileTasks tasks(engine, mailboxes);
    RemoteFileSession session(engine, tasks);

    const QByteArray full = listingReply(MaxListedFiles, false);
    const QByteArray huge = listingReply(40000, true);
    std::printf("replies: %lld bytes (32,766 names), %lld bytes (40,000 names)\n", qlonglong(full.size()),
                qlonglong(huge.size()));

    Figures parseFull, parseHuge, shown;
    QElapsedTimer t;
    for (int i = 0; i < runs; ++i) {
        t.start();
        session.ParseListingReply(huge);
        parseHuge.add(t.nsecsElapsed());
        if (!state.remote.ListingCut)
            std::printf("the 40,000-name listing was not cut\n");

        t.start();
        session.ParseListingReply(full);
        parseFull.add(t.nsecsElapsed());
        if (state.remote.RemoteDirCount != MaxListedFiles)
            std::printf("read %d entries, not %d\n", state.remote.RemoteDirCount, MaxListedFiles);
        for (RemoteDirEntry& e : state.remote.RemoteDirEntries) {
            e.dateText = "  09/21/11 08:00:00";
            e.sizeText = "  512K";
            e.size = 524288;
        }

        state.shell.general.DownloadAudioOpt = 1;
        state.shell.general.DownloadResultsOpt = 1;
        RemoteDirForm form(engine, session, tasks, ui, mailboxes, nullptr);
        form.show();
        QApplication::processEvents();
        t.start();
        form.onMailbox("11"); // the sizes are in: the list is filled
        form.lstFiles->repaint();
        QApplication::processEvents();
        shown.add(t.nsecsElapsed());
        if (form.lstFiles->count() != MaxListedFiles)
            std::printf("listed %d lines\n", form.lstFiles->count());
        form.hide();
    }
    parseFull.print("fdir reply of 32,766 names read and sorted");
    parseHuge.print("fdir reply of 40,000 names read to its bounds");
    shown.print("32,766 lines filled into the window's list and painted");

    const int visits = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    WholeProgram program;
    if (!program.start(MaxListedFiles)) {
        std::printf("the whole program did not link up with the simulated unit\n");
        return 1;
    }
    Figures visit, gap;
    for (int i = 0; i < visits; ++i) {
        double longestGap = 0;
        const double seconds = program.visit(MaxListedFiles, longestGap);
        if (seconds < 0) {
            std::printf("visit %d did not list %d names\n", i + 1, MaxListedFiles);
            continue;
        }
        visit.add(qint64(seconds * 1e9));
        gap.add(qint64(longestGap * 1e6));
    }
    if (!visit.ms.empty()) {
        visit.print("whole visit over TCP, 32,766 names: entry to list");
        gap.print("longest gap between two steps at the unit");
    }
    return 0;
}
