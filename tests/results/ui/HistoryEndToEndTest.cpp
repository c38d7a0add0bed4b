// The history window and the history graph end to end: the whole program
// against the simulated unit over TCP loopback, the windows offscreen. The
// windows' modal show runs inside the menu entry, so each test acts from
// inside it (see run).

#include "shell/ui/Application.h"
#include "shell/ui/MDIMenu.h"
#include "link/ui/Frontpanel.h"
#include "results/HistoryReplies.h"
#include "results/ui/Graph.h"
#include "results/ui/History.h"
#include "sim/SimCommands.h"
#include "sim/SimHistory.h"
#include "sim/SimStatus.h"
#include "support/OutsideProgram.h"
#include "support/SimProgram.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QBarSet>
#include <QChart>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kv;

namespace {

struct HistoryEndToEnd : ::testing::Test, kvtest::SimProgram {
    template <class F>
    auto onUnit(F f)
    {
        return host.withChain([&](kvsim::SimChain& c) { return f(c.unit(0)); });
    }
    void SetUp() override
    {
        ASSERT_TRUE(make(false));
        ASSERT_TRUE(app->start());
        ASSERT_TRUE(linkUp());
        // The windows run their own modal show here.
        app->execDialog = [](QDialog& d) { return d.exec(); };
        // The unit's clock stands still unless a test moves it.
        onUnit([](kvsim::SimUnit& u) { kvsim::unitCommands(u)->status->lively = false; });
        ASSERT_TRUE(waitFor([&] { return app->mainWindow()->entryEnabled("MHistory"); }));
    }
    void TearDown() override
    {
        if (app && app->mainWindow())
            app->mainWindow()->close();
    }

    template <class F>
    auto onHistory(F f)
    {
        return onUnit([&](kvsim::SimUnit& u) { return f(*kvsim::historyModel(u)); });
    }
    // Closes one quarter of an hour at the unit (and an hour when it rolls).
    void rollQuarter()
    {
        onUnit([](kvsim::SimUnit& u) {
            kvsim::SimStatus& s = *kvsim::unitCommands(u)->status;
            for (int i = 0; i < s.pollsPerQuarter; ++i)
                s.step();
        });
    }
    bool waitFor(const std::function<bool()>& f) { return kvtest::WaitUntil(f); }

    // Chooses the menu entry; each body runs once its window is shown, from
    // inside the window's modal show. A window a body leaves open is closed.
    // True when every body ran.
    bool run(const char* entry, const QList<std::pair<QString, std::function<void()>>>& bodies)
    {
        qsizetype next = 0;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (next >= bodies.size())
                return;
            QDialog* d = app->modalWindows().dialog(bodies[next].first);
            if (!d || !d->isVisible())
                return;
            const auto& [name, body] = bodies[next++];
            d->activateWindow();
            body();
            if (app->modalWindows().dialog(name) == d)
                app->closeWindow(name);
        });
        poll.start();
        app->mainWindow()->action(entry)->trigger();
        return next == bodies.size();
    }
    History* history() { return dynamic_cast<History*>(app->modalWindows().dialog("History")); }
    Graph* graph() { return dynamic_cast<Graph*>(app->modalWindows().dialog("Graph")); }

    // Commands of the history words and the poll, in order.
    QStringList historyLog()
    {
        QStringList out;
        for (const QString& c : host.commandLog())
            if (c.startsWith("r") || c == "winr 00")
                out << c;
        return out;
    }

    // Moves the pointer over the chart to the middle of slot k.
    static void pointAt(Graph* g, int slot)
    {
        QCoreApplication::sendPostedEvents();
        const QRectF plot = g->Graph1->chart()->plotArea();
        const double x = plot.left() + (slot + 0.5) * plot.width() / g->pointCount();
        const QPointF at = g->Graph1->chart()->mapToScene(QPointF(x, plot.center().y()));
        moveTo(g->Graph1->viewport(), g->Graph1->mapFromScene(at));
    }
    // A pointer move with no button pressed, as the window system hands it on.
    static void moveTo(QWidget* w, QPoint at)
    {
        QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
    }
    // Saves the window's picture when KELVARA_SHOT_DIR names a folder.
    static void shot(QWidget* w, const QString& name)
    {
        QCoreApplication::sendPostedEvents();  // the chart lays itself out through posted events
        const QString dir = qEnvironmentVariable("KELVARA_SHOT_DIR");
        if (!dir.isEmpty() && QDir().mkpath(dir))
            w->grab().save(dir + "/" + name + ".png");
    }
};

TEST_F(HistoryEndToEnd, ListsPeriodsShowsOneAndTakesNewPeriodsOnTop)
{
    const QList<kvsim::SimPeriod> periods = onHistory([](kvsim::SimHistory& h) { return h.periods[0]; });
    ASSERT_EQ(periods.size(), 8);
    const bool ran = run("MH15m", {{"History", [&] {
        History* w = history();
        EXPECT_EQ(w->windowTitle(), "24 Hour History");
        ASSERT_TRUE(waitFor([&] { return !w->lblCaption->text().isEmpty() && w->List1->isEnabled(); }));
        ASSERT_EQ(w->List1->count(), 8);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(w->List1->item(i)->text(), HistoryEntryText(periods[i].key)) << i;
        // Entry 0 as the unit holds it.
        EXPECT_EQ(w->List1->currentRow(), 0);
        EXPECT_EQ(w->lblCaption->text(), "History 15-minutes  " + PeriodKey{periods[0].key}.shown());
        EXPECT_EQ(w->NRslt[0]->text(), QString::number(periods[0].network[0]));
        EXPECT_EQ(w->SRslt[0]->text(), QString::number(periods[0].site[0]));
        EXPECT_EQ(w->NRslt[5]->text(), QString::number(periods[0].network[5]));
        EXPECT_EQ(w->SRslt[9]->text(), QString::number(std::abs(periods[0].slips) < 3 ? 0 : periods[0].slips));
        EXPECT_EQ(w->Picture2->palette().color(QPalette::Window), QColor(255, 0, 0));
        EXPECT_EQ(app->frontpanel()->linkCaption(), "");

        // The refresh takes turns with the status poll.
        ASSERT_TRUE(waitFor([&] { return count("rn1p") >= 3; }));
        QStringList log = historyLog();
        log.removeAll("winr 00");
        const qsizetype list = log.indexOf("ra1p");
        ASSERT_GE(list, 0);
        EXPECT_EQ(log.mid(list + 1, 2), QStringList({"rh1p 000", "rn1p"}));
        log = historyLog();
        const qsizetype first = log.indexOf("rn1p"), second = log.indexOf("rn1p", first + 1);
        EXPECT_TRUE(log.mid(first, second - first).contains("winr 00"));

        // Another period, picked by the user.
        QTest::mouseClick(w->List1->viewport(), Qt::LeftButton, {},
                          w->List1->visualItemRect(w->List1->item(3)).center());
        ASSERT_TRUE(waitFor([&] { return count("rh1p 003") == 1 && w->List1->isEnabled(); }));
        EXPECT_EQ(w->lblCaption->text(), "History 15-minutes  " + PeriodKey{periods[3].key}.shown());
        EXPECT_EQ(w->NRslt[0]->text(), QString::number(periods[3].network[0]));

        // A quarter closes at the unit: the new period comes in on top, the
        // selected period stays selected and is not read again.
        rollQuarter();
        ASSERT_TRUE(waitFor([&] { return w->List1->count() == 9; }));
        const QByteArray newest = onHistory([](kvsim::SimHistory& h) { return h.periods[0].first().key; });
        EXPECT_EQ(w->List1->item(0)->text(), HistoryEntryText(newest));
        EXPECT_EQ(w->List1->currentRow(), 4);
        EXPECT_EQ(w->List1->currentItem()->text(), HistoryEntryText(periods[3].key));
        EXPECT_EQ(count("rh1p 004"), 0);
        EXPECT_TRUE(w->List1->isEnabled());
        shot(w, "history");
        QTest::mouseClick(w->sscClose, Qt::LeftButton);
    }}});
    ASSERT_TRUE(ran);
    EXPECT_FALSE(app->state.commands.history.HistoryActive);
    EXPECT_FALSE(app->windowOpen("History"));
    // The refresh stops with the window.
    const int refreshes = count("rn1p");
    const int polls = count("winr 00");
    ASSERT_TRUE(waitFor([&] { return count("winr 00") >= polls + 3; }));
    EXPECT_LE(count("rn1p"), refreshes + 1);
}

TEST_F(HistoryEndToEnd, EmptyHistoryIsSaidAndTheWindowCloses)
{
    onHistory([](kvsim::SimHistory& h) { h.empty = true; });
    run("MHHour", {});
    ASSERT_EQ(ui.boxes.size(), 1);
    EXPECT_EQ(ui.boxes[0].text, HistoryText::NoPeriods);
    EXPECT_EQ(ui.boxes[0].width, 3780);
    EXPECT_EQ(ui.boxes[0].height, 1800);
    EXPECT_EQ(ui.boxes[0].c1, "OK");
    EXPECT_EQ(count("rahp"), 1);
    EXPECT_EQ(count("rhhp 000"), 0);
    EXPECT_FALSE(app->windowOpen("History"));
    EXPECT_FALSE(app->state.commands.history.HistoryActive);
    EXPECT_EQ(app->frontpanel()->linkCaption(), "");
}

TEST_F(HistoryEndToEnd, ALeadingTextLineAndASlowlyChunkedListStillListEveryPeriod)
{
    onHistory([](kvsim::SimHistory& h) {
        h.leadingLine = true;
        h.listChunk = 9;
        h.listChunkDelayMs = 40;
        h.seed(40, 0);
    });
    const bool ran = run("MH15m", {{"History", [&] {
        History* w = history();
        ASSERT_TRUE(waitFor([&] { return count("rh1p 000") == 1 && w->List1->isEnabled(); }));
        EXPECT_EQ(w->List1->count(), 40);
        EXPECT_TRUE(ui.boxes.isEmpty());
    }}});
    EXPECT_TRUE(ran);
}

TEST_F(HistoryEndToEnd, GraphPlotsReadsOutAndOpensHistoryOnThePeriod)
{
    onHistory([](kvsim::SimHistory& h) { h.seed(96, 168); });
    const QList<kvsim::SimPeriod> periods = onHistory([](kvsim::SimHistory& h) { return h.periods[0]; });
    ASSERT_EQ(periods.size(), 96);
    // Oldest first on the chart.
    auto unitPeriod = [&](int slot) { return periods[95 - slot]; };
    int bigSlot = -1;  // a frame-error count above what the panels show
    for (int s = 0; s < 96 && bigSlot < 0; ++s)
        if (unitPeriod(s).network[4] > 999999)
            bigSlot = s;
    ASSERT_GE(bigSlot, 0);
    const int pick = 90;

    const bool ran = run("MG15m", {{"Graph", [&] {
        Graph* g = graph();
        EXPECT_EQ(g->windowTitle(), "Graph 24 Hour History");
        EXPECT_FALSE(g->sscPlot->isEnabled());
        EXPECT_FALSE(g->Picture1->isVisible());
        QTest::mouseClick(g->optGraph[9], Qt::LeftButton, {}, QPoint(6, g->optGraph[9]->height() / 2));
        ASSERT_TRUE(g->sscPlot->isEnabled());
        QTest::mouseClick(g->sscPlot, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return g->sscPlot->text() == "Reselect"; }));
        EXPECT_EQ(count("rv1p 9"), 1);
        ASSERT_EQ(g->siteBars->count(), 96);
        ASSERT_EQ(g->networkBars->count(), 96);
        for (int s = 0; s < 96; ++s) {
            const int slips = unitPeriod(s).slips;
            EXPECT_EQ(g->siteBars->at(s), std::abs(slips) < 3 ? 0 : slips) << s;
            EXPECT_EQ(g->networkBars->at(s), 0) << s;
        }
        EXPECT_TRUE(g->Picture1->isVisible());
        EXPECT_EQ(g->Graph1->chart()->axes(Qt::Horizontal).last()->titleText(), "Clock Slips");

        // The read-out follows the pointer.
        pointAt(g, pick);
        EXPECT_EQ(g->lblX->text(), PeriodKey{unitPeriod(pick).key}.shown());
        const int slips = unitPeriod(pick).slips;
        EXPECT_EQ(g->lblSRslt->text(), QString::number(std::abs(slips) < 3 ? 0 : slips));
        EXPECT_EQ(g->lblNRslt->text(), "--");

        // Reselect, Frame Errors: the count above 999,999 is capped.
        QTest::mouseClick(g->sscPlot, Qt::LeftButton);
        EXPECT_TRUE(g->Picture4->isVisible());
        QTest::mouseClick(g->optGraph[4], Qt::LeftButton, {}, QPoint(6, g->optGraph[4]->height() / 2));
        QTest::mouseClick(g->sscPlot, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return g->sscPlot->text() == "Reselect"; }));
        EXPECT_EQ(count("rv1p 4"), 1);
        EXPECT_EQ(g->networkBars->at(bigSlot), 999999);
        pointAt(g, bigSlot);
        EXPECT_EQ(g->lblNRslt->text(), "+999,999");
        EXPECT_EQ(g->lblSRslt->text(), QString::number(unitPeriod(bigSlot).site[4]));
        pointAt(g, pick);
        EXPECT_EQ(g->lblX->text(), PeriodKey{unitPeriod(pick).key}.shown());
        shot(g, "graph");

        // Off the chart the read-out is empty; the period under the pointer last is kept.
        moveTo(g->Picture1, QPoint(1, 1));
        EXPECT_EQ(g->lblX->text(), "--");
        QTest::mouseDClick(g->Graph1->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
    }},
                                   {"History", [&] {
        History* w = history();
        EXPECT_EQ(w->windowTitle(), "24 Hour History");
        ASSERT_TRUE(waitFor([&] { return w->List1->isEnabled() && !w->lblCaption->text().isEmpty(); }));
        EXPECT_EQ(w->List1->currentRow(), 95 - pick);
        EXPECT_EQ(w->List1->currentItem()->text(), HistoryEntryText(unitPeriod(pick).key));
        EXPECT_EQ(count(QString("rh1p %1").arg(95 - pick, 3, 10, QChar('0'))), 1);
        EXPECT_EQ(w->lblCaption->text(), "History 15-minutes  " + PeriodKey{unitPeriod(pick).key}.shown());
    }}});
    EXPECT_TRUE(ran);
    EXPECT_FALSE(app->windowOpen("Graph"));
    EXPECT_FALSE(app->windowOpen("History"));
    EXPECT_EQ(app->state.unit.GraphQuantity, 4);
}

TEST_F(HistoryEndToEnd, DroppingTheLineClosesTheHistoryWindow)
{
    const bool ran = run("MH15m", {{"History", [&] {
        History* w = history();
        ASSERT_TRUE(waitFor([&] { return count("rn1p") >= 1; }));
        host.dropTcpConnections();
        EXPECT_TRUE(waitFor([&] { return !w->isVisible(); }));
        EXPECT_FALSE(app->state.commands.history.HistoryActive);
    }}});
    EXPECT_TRUE(ran);
    EXPECT_FALSE(app->windowOpen("History"));
    EXPECT_FALSE(app->state.commands.history.HistoryActive);
}

TEST_F(HistoryEndToEnd, DroppingTheLineClosesTheGraph)
{
    const bool ran = run("MGHour", {{"Graph", [&] {
        Graph* g = graph();
        EXPECT_EQ(g->windowTitle(), "Graph 7 Day History");
        QTest::mouseClick(g->optGraph[0], Qt::LeftButton, {}, QPoint(6, g->optGraph[0]->height() / 2));
        QTest::mouseClick(g->sscPlot, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return g->sscPlot->text() == "Reselect"; }));
        EXPECT_EQ(count("rvhp 0"), 1);
        EXPECT_EQ(g->networkBars->count(), 168);
        host.dropTcpConnections();
        EXPECT_TRUE(waitFor([&] { return !g->isVisible(); }));
    }}});
    EXPECT_TRUE(ran);
    EXPECT_FALSE(app->windowOpen("Graph"));
    EXPECT_FALSE(app->state.commands.history.GraphBusy);
}

} // namespace
