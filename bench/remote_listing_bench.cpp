// Speed of a large flash-drive listing in the Remote Data window, offscreen,
// in a release build:
//
//   remote_listing_bench [runs]
//
//   1. reading an "fdir" reply of 32,766 data-file names in the unit's own
//      (unsorted) order and its summary line (32,767 lines, the most read):
//      lines read, names checked, sorted;
//   2. a 40,000-name reply with directories and other files, cut at the
//      listing's bounds;
//   3. the window's list filled from the 32,766 entries with their dates and
//      sizes (all kinds shown) and painted.
//
// The window must show a full listing within 1 s; each figure is the median
// and the worst of the runs.

#include "state/ProgramState.h"
#include "core/Mailbox.h"
#include "remotefiles/RemoteFileReplies.h"
#include "remotefiles/RemoteFileSession.h"
#include "remotefiles/ui/RemoteDirForm.h"
#include "support/Fakes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QRandomGenerator>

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
    return 0;
}
