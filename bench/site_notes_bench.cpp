// How long the site window's Notes box holds the program, offscreen:
//
//   site_notes_bench [runs]
//
//   1. Texts of 70,000 characters, of the most the notes hold, and of 1 MB,
//      each as one unbroken word and as short words, and the most the notes
//      hold in the longest words the box wraps at their ends, are pasted
//      into the box of a shown site window;
//   2. an entry whose notes are the most the box holds as one unbroken word
//      is chosen in the list, and then another entry.
//
// For each: the longest step of the event loop from the action until the
// box has been drawn (median and worst of the runs, and the worst step's CPU
// time, which a busy machine does not inflate), and for a paste whether the
// box then holds the text whole or refused it with a message. Neither may
// hold the program for more than 100 ms on a quiet machine: a step whose CPU
// time passes that is named, and the benchmark ends with status 1. (Laid out
// at word boundaries, one unbroken word of the most the notes hold takes
// several times that: the box wraps such notes anywhere.)

#include "BenchSupport.h"
#include "connection/SiteDatabase.h"
#include "connection/ui/DialWindows.h"
#include "state/ProgramState.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace kv;

namespace {

// Words of `word` characters and a blank each; one unbroken word when 0.
QString words(qsizetype length, qsizetype word)
{
    QString text(length, QLatin1Char('x'));
    if (word > 0)
        for (qsizetype i = word; i < length; i += word + 1)
            text[i] = QLatin1Char(' ');
    return text;
}

// The longest step of the event loop from the action (run from the loop)
// until a quiet spell follows it, the box's layout and its drawing.
bench::MeteredApplication::Step longestStep(bench::MeteredApplication& app, QObject* context,
                                            const std::function<void()>& action)
{
    app.takeLongest();
    QTimer::singleShot(0, context, action);
    bench::MeteredApplication::Step longest;
    for (;;) {
        bench::waitFor([] { return false; }, 300);
        const bench::MeteredApplication::Step step = app.takeLongest();
        if (step.ms > longest.ms)
            longest = step;
        if (step.ms < 50)
            return longest;
    }
}

constexpr double BoundMs = 100;

// Prints the figures; whether the worst step's CPU time is within the bound.
bool report(const char* what, std::vector<double> ms, std::vector<double> cpuMs, const QString& outcome)
{
    std::sort(ms.begin(), ms.end());
    std::sort(cpuMs.begin(), cpuMs.end());
    const bool within = cpuMs.back() <= BoundMs;
    std::printf("%-40s longest step: median %8.1f ms   worst %8.1f ms (CPU %6.1f ms)%s%s\n", what, ms[ms.size() / 2],
                ms.back(), cpuMs.back(), qPrintable(outcome), within ? "" : "   OVER THE BOUND");
    return within;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::MeteredApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    QTemporaryDir dir;
    SiteDatabase db;
    if (db.open(dir.filePath("KELVARA.MDB")) == SiteDatabase::OpenResult::Failed
        || !db.insert({"Alpha", "5551000", ""}) || !db.insert({"Bravo", "5552000", words(MaxSiteNotesLength, 0)})) {
        std::fprintf(stderr, "cannot make the site database in %s\n", qPrintable(dir.path()));
        return 1;
    }
    ProgramState state;
    bench::BenchUi ui;
    int messages = 0;
    ui.onMessage = [&] { ++messages; };
    QWidget main;
    main.show();
    DialDataBase window(state, db, ui, &main);
    window.show();
    bench::waitFor([] { return false; }, 300);

    struct Case {
        const char* what;
        qsizetype length;
        qsizetype word;
    };
    const Case cases[] = {
        {"paste 70,000 characters, no blank", 70000, 0},
        {"paste 70,000 characters, words of 7", 70000, 7},
        {"paste 65,536 characters, no blank", 65536, 0},
        {"paste 65,536 characters, words of 7", 65536, 7},
        {"paste 65,536 characters, words of 1,000", 65536, 1000},
        {"paste 1 MB, no blank", 1 << 20, 0},
        {"paste 1 MB, words of 7", 1 << 20, 7},
    };
    bool within = true;
    for (const Case& c : cases) {
        std::vector<double> ms, cpuMs;
        qsizetype held = 0;
        int refused = 0;
        for (int run = 0; run < runs; ++run) {
            window.Text1->clear();
            bench::waitFor([] { return false; }, 100);
            QGuiApplication::clipboard()->setText(words(c.length, c.word));
            const int before = messages;
            const auto step = longestStep(app, window.Text1, [&] {
                window.Text1->setFocus();
                window.Text1->paste();
            });
            ms.push_back(step.ms);
            cpuMs.push_back(step.cpuMs);
            held = window.Text1->toPlainText().size();
            refused += messages > before ? 1 : 0;
        }
        within &= report(c.what, ms, cpuMs,
                         QString("   box holds %1 characters%2").arg(held).arg(refused ? "   (refused with a message)" : ""));
    }

    window.Text1->clear();
    std::vector<double> ms, cpuMs;
    for (int run = 0; run < runs; ++run)
        for (const int row : {1, 0}) {
            const auto step = longestStep(app, window.DBList1, [&] { window.DBList1->setCurrentRow(row); });
            ms.push_back(step.ms);
            cpuMs.push_back(step.cpuMs);
        }
    within &= report("choose 65,536 unbroken, then another", ms, cpuMs, QString());
    if (!within) {
        std::printf("a step held the program for more than %.0f ms of CPU time\n", BoundMs);
        return 1;
    }
    return 0;
}
