// The history window and the graph over an engine with fake lines: what a
// refused request gives back, a period reply that names another period than
// the selected one, the oldest entry of a full list when a period closes, and
// the graph's bars and read-out from one plot reply.

#include "link/LinkEngine.h"
#include "results/HistoryReplies.h"
#include "results/ui/Graph.h"
#include "results/ui/History.h"
#include "support/Fakes.h"

#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// Platform messages are recorded as a title, a bar and the text; the busy refusal has an empty
// title, so only the bar comes before the text.
const QString BusyMessage = "|" + HistoryText::Busy;

struct HistoryWindows : ::testing::Test {
    kvtest::EngineRig rig;
    MailboxRegistry mailboxes;

    void fillQueue()
    {
        // QueueTask gives a negative result once the queue refuses a task, so this loop stops with
        // the queue full and every later request refused.
        while (rig.engine.QueueTask(Task::Wait) >= 0) {
        }
    }
    // Setting every slot to -1 drops the pending tasks without running them, so queued()
    // afterwards sees only what the next step adds.
    void emptyQueue() { rig.engine.TaskQueue.fill(-1); }
    bool queued(int code) const
    {
        return std::find(rig.engine.TaskQueue.begin(), rig.engine.TaskQueue.end(), code) != rig.engine.TaskQueue.end();
    }
    // Minutes come first, then the hour, both two digits. Quarter 3 gives m=45 and "4500" before
    // the date, and quarter 5 gives m=75 and "1501". Quarter 96 gives m=1440, minutes 0 and hour
    // 24 % 24 = 0, the same key as quarter 0.
    static QByteArray key(int quarter)  // quarter 0 is 00:00 of 03/15/11
    {
        const int m = quarter * 15;
        return QByteArray::number(m % 60).rightJustified(2, '0') + QByteArray::number(m / 60 % 24).rightJustified(2, '0')
            + "00150311";
    }
    // Keys are listed newest first, one per line, and closed by the ">" prompt. listReply(5) lists
    // quarters 4 down to 0, so row 0 reads 01:00 and row 2 is quarter 2.
    static QByteArray listReply(int count)
    {
        QByteArray text;
        for (int i = count - 1; i >= 0; --i)
            text += key(i) + "\r\n";
        return text + ">";
    }
    // A period reply is the rh1p header, the key, nine identical result rows and the status line,
    // closed by the prompt.
    static QByteArray periodReply(const QByteArray& k, const QByteArray& status)
    {
        QByteArray text = "rh1p 000\r\n" + k + "\r\n";
        for (int r = 0; r < 9; ++r)
            text += "00010002\r\n";
        return text + status + "\r\n>";
    }
};

TEST_F(HistoryWindows, RefusedRequestsSayWhyAndGiveTheListBack)
{
    History w(rig.engine, rig.ui, mailboxes, nullptr);
    fillQueue();
    // With the queue full the window refuses to load. It says so once, leaves the caption empty
    // and does not set the history-active flag.
    EXPECT_FALSE(w.load());
    EXPECT_EQ(rig.ui.platformMessages, QStringList{BusyMessage});
    EXPECT_EQ(rig.display.caption, "");
    EXPECT_FALSE(rig.state.commands.history.HistoryActive);

    emptyQueue();
    // A fresh window over the same rig, with room in the queue: loading queues the period list and
    // shows the loading caption.
    History again(rig.engine, rig.ui, mailboxes, nullptr);
    ASSERT_TRUE(again.load());
    EXPECT_EQ(rig.display.caption, "Loading...");
    EXPECT_TRUE(queued(Task::PeriodList));
    emptyQueue();
    // Posting "1" to the "History" mailbox hands the window the list reply; five keys become five
    // rows, newest on top.
    rig.engine.ReplyBuffer = listReply(5);
    mailboxes.post("History", "1");
    ASSERT_EQ(again.List1->count(), 5);
    EXPECT_EQ(again.List1->item(0)->text(), " 01:00  03/15/11");
    // Taking the list queues the top period and then a refresh, in that order, and disables the
    // list until a period reply comes in.
    EXPECT_EQ(rig.engine.TaskQueue[0], Task::Period);
    EXPECT_EQ(rig.engine.TaskQueue[1], Task::HistoryRefresh);
    EXPECT_FALSE(again.List1->isEnabled());

    // A selection the full queue refuses: the list comes back and says why.
    again.List1->setEnabled(true);
    fillQueue();
    // Selecting row 2 tries to queue its period. The refusal re-enables the list, empties the
    // caption and adds a second busy message.
    again.List1->setCurrentRow(2);
    EXPECT_TRUE(again.List1->isEnabled());
    EXPECT_EQ(rig.display.caption, "");
    EXPECT_EQ(rig.ui.platformMessages.size(), 2);
    EXPECT_EQ(rig.ui.platformMessages.last(), BusyMessage);
}

TEST_F(HistoryWindows, APeriodThatIsNotTheSelectedOneIsShownAndReadAgainOnceAfterTheRefresh)
{
    rig.state.logon.FramingMode = 1;  // E1 names
    History w(rig.engine, rig.ui, mailboxes, nullptr);
    ASSERT_TRUE(w.load());
    emptyQueue();
    rig.engine.ReplyBuffer = listReply(5);
    mailboxes.post("History", "1");
    emptyQueue();
    w.List1->setCurrentRow(2);
    // The selected row is kept as SelectedPeriodIndex, the index a later refresh has to move.
    EXPECT_EQ(rig.state.commands.history.SelectedPeriodIndex, 2);
    emptyQueue();

    // A quarter closed at the unit: its number 2 is the entry shown as 1.
    rig.engine.ReceiveBuffer = periodReply(key(3), "00030008");
    // The reply names quarter 3 (00:45), which is row 1, not the selected quarter 2. The window
    // still shows it in the caption, status and results, re-enables the list and queues no second
    // read.
    mailboxes.post("History", "2");
    EXPECT_EQ(w.lblCaption->text(), "History 15-minutes  00:45  03/15/11");
    EXPECT_EQ(w.Nstat[0]->text(), "Remote Alarm");
    EXPECT_EQ(w.SRslt[9]->text(), "3");
    // The colour of the bar comes from the status line of the reply; this status gives red.
    EXPECT_EQ(w.barColour(), HistoryBarRed);
    EXPECT_TRUE(w.List1->isEnabled());
    EXPECT_FALSE(queued(Task::Period));

    // The refresh brings the closed period on top; the selection follows its
    // entry, and that period is read again once.
    rig.engine.ReplyBuffer = key(5) + "\r\n>";
    mailboxes.post("History", "3");
    EXPECT_EQ(w.List1->count(), 6);
    EXPECT_EQ(w.List1->currentRow(), 3);
    EXPECT_TRUE(queued(Task::Period));
    EXPECT_EQ(rig.state.commands.history.SelectedPeriodIndex, 3);
    emptyQueue();
    // The answer to the repeated read comes in, then a refresh with no new key. Nothing more is
    // queued and the list stays at six rows.
    rig.engine.ReceiveBuffer = periodReply(key(4), "00000000");
    mailboxes.post("History", "2");
    rig.engine.ReplyBuffer = "No new period\r\n>";
    mailboxes.post("History", "3");
    EXPECT_FALSE(queued(Task::Period)) << "read again only once";
    EXPECT_EQ(w.List1->count(), 6);
}

TEST_F(HistoryWindows, ANewPeriodWithTheOldestOfAFullListSelectedMovesTheSelectionUp)
{
    History w(rig.engine, rig.ui, mailboxes, nullptr);
    ASSERT_TRUE(w.load());
    emptyQueue();
    // 96 quarters fill the list; row 95, at the bottom, is quarter 0, the oldest.
    rig.engine.ReplyBuffer = listReply(96);
    mailboxes.post("History", "1");
    w.List1->setCurrentRow(95);
    emptyQueue();
    // Row 94 holds quarter 1, the entry that must end up under the selection.
    const QString second = w.List1->item(94)->text();
    // Quarter 96 has the same key as quarter 0, but it arrives as a new period. The list keeps 96
    // rows, drops the bottom one and puts the new key at row 0.
    rig.engine.ReplyBuffer = key(96) + "\r\n>";
    mailboxes.post("History", "3");
    EXPECT_EQ(w.List1->count(), 96);
    EXPECT_EQ(w.List1->item(0)->text(), HistoryEntryText(key(96)));
    // The selection stays at row 95, which is now quarter 1. Its period is queued and the caption
    // is emptied.
    EXPECT_EQ(w.List1->currentRow(), 95);
    EXPECT_EQ(w.List1->currentItem()->text(), second);
    EXPECT_TRUE(queued(Task::Period));
    EXPECT_EQ(rig.state.commands.history.SelectedPeriodIndex, 95);
    EXPECT_EQ(w.lblCaption->text(), "");
}

TEST_F(HistoryWindows, GraphRefusedPlotGivesTheChoiceBackThenBarsAndReadOut)
{
    Graph g(rig.engine, rig.ui, mailboxes, nullptr);
    // Plot stays disabled until a quantity option is chosen; option 3 stores 3 as GraphQuantity.
    EXPECT_FALSE(g.sscPlot->isEnabled());
    g.optGraph[3]->click();
    EXPECT_EQ(rig.state.unit.GraphQuantity, 3);
    ASSERT_TRUE(g.sscPlot->isEnabled());

    fillQueue();
    // A refused plot gives the choice back: the busy flag is not set, Picture4 is shown, and the
    // button still reads Plot and stays enabled.
    g.sscPlot->click();
    EXPECT_EQ(rig.ui.platformMessages, QStringList{BusyMessage});
    EXPECT_FALSE(rig.state.commands.history.GraphBusy);
    EXPECT_TRUE(g.Picture4->isVisibleTo(&g));
    EXPECT_TRUE(g.sscPlot->isEnabled());
    EXPECT_EQ(g.sscPlot->text(), "Plot");
    EXPECT_EQ(rig.display.caption, "");

    emptyQueue();
    // An accepted plot marks the graph busy, queues GraphData and hides Picture4.
    g.sscPlot->click();
    EXPECT_TRUE(rig.state.commands.history.GraphBusy);
    EXPECT_TRUE(queued(Task::GraphData));
    EXPECT_FALSE(g.Picture4->isVisibleTo(&g));
    // Busy: the read-out does nothing.
    g.readOut(700);
    EXPECT_EQ(g.lblX->text(), "--");

    // The reply holds two periods, quarters 0 and 1, each key followed by its values. Posting "1"
    // to the "Graph" mailbox hands it to the graph.
    rig.engine.ReplyBuffer = key(0) + "0F4241000003\r\n" + key(1) + "00020003\r\n>";
    mailboxes.post("Graph", "1");
    EXPECT_FALSE(rig.state.commands.history.GraphBusy);
    // When plotting is done the button reads Reselect and the chart has 96 bars, one per quarter.
    // Quarter 2 and later are absent from the reply, so their bars stay 0.
    EXPECT_EQ(g.sscPlot->text(), "Reselect");
    ASSERT_EQ(g.networkBars->count(), 96);
    EXPECT_EQ(g.networkBars->at(0), 999999);
    EXPECT_EQ(g.siteBars->at(0), 3);
    EXPECT_EQ(g.networkBars->at(1), 2);
    EXPECT_EQ(g.networkBars->at(2), 0);

    // 700 twips lies just right of the 690 left edge, so it reads slot 0. The labels show quarter
    // 0's time, its network value (signed, with thousands separators) and its site value, and
    // quarter 0's key becomes the selected period key.
    g.readOut(700);
    EXPECT_EQ(g.lblX->text(), "00:00  03/15/11");
    EXPECT_EQ(g.lblNRslt->text(), "+999,999");
    EXPECT_EQ(g.lblSRslt->text(), "3");
    EXPECT_EQ(rig.state.shell.SelectedPeriodKey, QString::fromLatin1(key(0)));
    g.readOut(8204);  // slot 95: no period there
    // Over an empty slot the labels show "--" and the selected key is left as it was.
    EXPECT_EQ(g.lblX->text(), "--");
    EXPECT_EQ(g.lblNRslt->text(), "--");
    EXPECT_EQ(rig.state.shell.SelectedPeriodKey, QString::fromLatin1(key(0)));
    // A double-click after a read-out asks for the history window.
    g.chartDoubleClicked();
    EXPECT_TRUE(g.historyRequested());
}

TEST_F(HistoryWindows, GraphReplyWithoutAPeriodIsSaidAndTheGraphCloses)
{
    // A quantity already held in the state checks its option and enables Plot as soon as the
    // window is built.
    rig.state.unit.GraphQuantity = 9;
    Graph g(rig.engine, rig.ui, mailboxes, nullptr);
    EXPECT_TRUE(g.optGraph[9]->isChecked());
    EXPECT_TRUE(g.sscPlot->isEnabled());
    g.sscPlot->click();
    // A reply with no key in it ends in one box, with no busy flag and no history request.
    rig.engine.ReplyBuffer = "rv1p 9\r\nnothing here\r\n>";
    mailboxes.post("Graph", "1");
    ASSERT_EQ(rig.ui.boxes.size(), 1);
    EXPECT_EQ(rig.ui.boxes[0].text, HistoryText::NoPeriods);
    EXPECT_FALSE(rig.state.commands.history.GraphBusy);
    EXPECT_FALSE(g.historyRequested());
}

TEST_F(HistoryWindows, UnitTextInTheGraphIsShownAsTextNeverAsMarkupOrControls)
{
    rig.state.unit.GraphQuantity = 3;
    Graph g(rig.engine, rig.ui, mailboxes, nullptr);
    g.sscPlot->click();
    // Minutes "\a&", hour "<b": a bell and markup where the digits belong.
    const QByteArray odd = QByteArray("\x07&<b") + "00150311";
    rig.engine.ReplyBuffer = odd + "00020003\r\n>";
    mailboxes.post("Graph", "1");
    QStringList labels;
    for (QAbstractAxis* axis : g.findChild<QChartView*>()->chart()->axes(Qt::Horizontal))
        if (auto* c = qobject_cast<QCategoryAxis*>(axis))
            labels = c->categoriesLabels();
    ASSERT_FALSE(labels.isEmpty());
    // The axis label is escaped for markup, so "<" and "&" appear as themselves, and the bell is
    // drawn as "?". The label reads hour, colon, minutes.
    EXPECT_EQ(labels[0], "&lt;b:?&amp;") << "drawn as the text it is";
    g.readOut(700);
    // The read-out label and the list entry text show the same characters without escaping; the
    // entry adds a leading space.
    EXPECT_EQ(g.lblX->text(), "<b:?&  03/15/11");
    EXPECT_EQ(HistoryEntryText(odd), " <b:?&  03/15/11");
}

TEST(GraphPointer, ThePlotAreaSpansTheBarsTwips)
{
    struct Case { double x; int twips; };
    // A plot area 100 pixels from the left, 500 wide.
    for (const Case& c : {Case{100, 690}, Case{600, 8205}, Case{350, 4448}, Case{99, 675}, Case{601, 8220}})
        EXPECT_EQ(GraphTwipsAt(c.x, 100, 500), c.twips) << c.x;
    // With a zero width, the result only has to fall left of the first bar.
    EXPECT_LT(GraphTwipsAt(0, 100, 0), 690);  // no plot area yet
}

} // namespace
