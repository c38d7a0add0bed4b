/*
 * Runs the bit-error-rate window for the network and site sides. The constructor builds two
 * identical groups, and side() bundles each side's list, count labels, Reset button and lamp so
 * every handler serves either side through one bool. Choosing a pattern or pressing Reset sends a
 * task, then suspend() blanks that side and sets BerChangePending and awaitingStatus_. While those
 * hold, statusArrived ignores polls and the engine's lamp callback paints nothing. Each later
 * Status mailbox feeds both sides' status lines through ApplyBerPoll and repaints counts, colours
 * and Reset, while selecting_ lets the program move a list without sending a command.
 */
#include "livetests/ui/BERTesting.h"
#include "core/MailboxCodes.h"
#include "core/WindowNames.h"

#include "state/ProgramState.h"
#include "core/ui/ControlTable.h"
#include "core/ui/DialogSupport.h"
#include "link/LinkEngine.h"
#include "link/TaskRequests.h"
#include "link/ui/Frontpanel.h"
#include "livetests/SignalingDisplayRules.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace kv {

namespace {

const QString Self = WindowName::BERTesting;
const QColor Blue(0, 0, 255);

// Red and Green take the program's LED colours, and the OR forces the alpha byte of the QRgb to
// 0xFF so the stored value paints opaque whatever its top byte holds; Black, and any value outside
// the enumerators, falls through to Colours::Black.
QColor labelColour(BerLabelColour c, const LedColours& colours)
{
    switch (c) {
    case BerLabelColour::Blue: return Blue;
    case BerLabelColour::Red: return QColor::fromRgb(0xFF000000u | colours.AlarmLedColour);
    case BerLabelColour::Green: return QColor::fromRgb(0xFF000000u | colours.OkLedColour);
    case BerLabelColour::Black: break;
    }
    return Colours::Black;
}

// Colours a label's text through the WindowText palette role, the role QLabel draws its text with.
void paint(QLabel* label, const QColor& colour)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

} // namespace

BERTesting::BERTesting(LinkEngine& engine, UiServices& ui, MailboxRegistry& mailboxes, QWidget* owner, Hooks hooks)
    : LiveWindow(Self, engine, ui, mailboxes, owner, std::move(hooks))
{
    setWindowTitle("Bit Error Rate Testing");
    setFont(dialogFont(8.25, true));
    const QFont font = QDialog::font();

    using enum ControlKind;
    using namespace RowFlag;
    const LabelLook caption{font, Colours::Black, Qt::AlignLeft | Qt::AlignVCenter};
    const LabelLook count{font, Colours::Black, Qt::AlignRight | Qt::AlignVCenter};
    // list builds a pattern list inside one side's group; lamp builds a lamp named by its index (0
    // network, 1 site) that starts in the off colour.
    auto list = [&](QWidget* parent, const char* name) {
        auto* c = makeControl<QComboBox>(parent, name, {1500, 330, 1380, 330});
        c->addItems(BerPatternTexts());
        return c;
    };
    auto lamp = [&](QWidget* parent, int index) {
        auto* l = makeControl<Lamp>(parent, QString("LEDStat(%1)").arg(index), {2040, 840, 240, 240});
        l->setColour(state_.colours.OffLedColour);
        return l;
    };

    // The network side and the site side, row by row.
    placeControls(this, {
        {Group, ssfNetwork, "ssfNetwork", "Network", {120, 120, 3000, 2520}},
        {Group, ssfSite, "ssfSite", "Site", {3240, 120, 3000, 2520}},
        {Label, Label1, "Label1", "BERT Pattern:", {120, 375, 1380, 255}, "ssfNetwork"},
        {Label, Label2, "Label2", "BERT Pattern:", {120, 375, 1380, 255}, "ssfSite"},
    }, caption);
    cbxnbps = list(ssfNetwork, "cbxnbps");
    cbxsbps = list(ssfSite, "cbxsbps");
    placeControls(this, {
        {Label, Label4, "Label4", "Pattern Sync:", {120, 840, 1800, 255}, "ssfNetwork"},
        {Label, Label5, "Label5", "Pattern Sync:", {120, 840, 1800, 255}, "ssfSite"},
    }, caption);
    LEDStat[0] = lamp(ssfNetwork, 0);
    LEDStat[1] = lamp(ssfSite, 1);
    placeControls(this, {
        {Label, lblBITerrs, "lblBITerrs", "BIT Errors:", {120, 1260, 1560, 255}, "ssfNetwork"},
        {Label, Label3, "Label3", "BIT Errors:", {120, 1260, 1560, 255}, "ssfSite"},
        {Label, NtwkBitErrors, "NtwkBitErrors", "--", {1680, 1260, 1200, 255}, "ssfNetwork", 0, &count},
        {Label, SiteBitErrors, "SiteBitErrors", "--", {1680, 1260, 1200, 255}, "ssfSite", 0, &count},
        {Label, Label6, "Label6", "In-Sync Seconds:", {120, 1620, 1560, 255}, "ssfNetwork"},
        {Label, Label7, "Label7", "In-Sync Seconds:", {120, 1620, 1560, 255}, "ssfSite"},
        {Label, NtwkInSyncSeconds, "NtwkInSyncSeconds", "--", {1680, 1620, 1200, 255}, "ssfNetwork", 0, &count},
        {Label, SiteInSyncSeconds, "SiteInSyncSeconds", "--", {1680, 1620, 1200, 255}, "ssfSite", 0, &count},
        {Button, sscNtwkReset, "sscNtwkReset", "Reset", {892, 2010, 1215, 390}, "ssfNetwork", Disabled},
        {Button, sscSiteReset, "sscSiteReset", "Reset", {892, 2010, 1215, 390}, "ssfSite", Disabled},
        {Button, sscClose, "sscClose", "Close", {2572, 2790, 1215, 390}},
    }, caption);

    // True means the site side and false the network side, the same bool that side() and
    // storedPattern() are indexed by.
    connect(cbxnbps, &QComboBox::currentIndexChanged, this, [this](int i) { patternChosen(false, i); });
    connect(cbxsbps, &QComboBox::currentIndexChanged, this, [this](int i) { patternChosen(true, i); });
    connect(sscNtwkReset, &QPushButton::clicked, this, [this] { resetClicked(false); });
    connect(sscSiteReset, &QPushButton::clicked, this, [this] { resetClicked(true); });
    connect(sscClose, &QPushButton::clicked, this, [this] { done(0); });

    // Load: the stored patterns selected without a command, both status texts
    // without a result.
    selectPattern(false, state_.logon.NetworkBerPattern);
    // Going through selectPattern keeps patternChosen from sending the stored pattern back; a
    // stored number outside the list leaves whichever entry the list already shows.
    selectPattern(true, state_.logon.SiteBerPattern);
    // patternChosen also checks the list is enabled, so read-only access sends no pattern.
    if (state_.access.ReadOnlyAccess) {
        cbxnbps->setEnabled(false);
        cbxsbps->setEnabled(false);
    }
    // Entries 0 and 2 are the network and site lines that statusArrived hands first to
    // ApplyBerPoll; entries 1 and 3 are left as they are.
    state_.unit.BerStatusLines[0] = "000000";
    state_.unit.BerStatusLines[2] = "000000";

    setFixedSizeTwips(this, 6360, 3390);
    place();
}

// LEDStat[1] is the site lamp and LEDStat[0] the network lamp, matching the lamp numbers the
// engine passes to paintBerLamp.
BERTesting::Side BERTesting::side(bool site) const
{
    if (site)
        return {cbxsbps, SiteBitErrors, SiteInSyncSeconds, sscSiteReset, LEDStat[1]};
    return {cbxnbps, NtwkBitErrors, NtwkInSyncSeconds, sscNtwkReset, LEDStat[0]};
}

// Returns a reference into the logon state, so writing through it changes the pattern the tasks
// send.
int& BERTesting::storedPattern(bool site) { return site ? state_.logon.SiteBerPattern : state_.logon.NetworkBerPattern; }

void BERTesting::selectPattern(bool site, int index)
{
    QComboBox* list = side(site).list;
    // A pattern number outside the list selects nothing.
    if (index < 0 || index >= list->count())
        return;
    // setCurrentIndex emits currentIndexChanged synchronously, so the flag must be raised around
    // it for patternChosen to see it; setting the current index again emits nothing.
    selecting_ = true;
    list->setCurrentIndex(index);
    selecting_ = false;
}

void BERTesting::activate()
{
    setMonitorMode(PollMode::BitErrorRate);
    state_.windows.BerTestOpen = true;
    // A fresh opening starts clean: no change of an earlier opening holds it.
    state_.windows.BerChangePending = false;
    awaitingStatus_ = false;
    // The engine paints the two lamps through this callback; any index other than 0 or 1 is
    // ignored, and unload clears the callback.
    engine_.paintBerLamp = [this](int lamp, std::uint32_t colour) {
        // The status lines held from before a change tell of the old pattern:
        // the lamps wait for the unit's first report after it.
        if (awaitingStatus_)
            return;
        if (lamp == 0 || lamp == 1)
            LEDStat[lamp]->setColour(colour);
    };
    sscClose->setFocus();
}

void BERTesting::unload()
{
    state_.windows.BerTestOpen = false;
    setMonitorMode(PollMode::None);
    engine_.paintBerLamp = nullptr;
}

void BERTesting::suspend(bool site)
{
    const Side s = side(site);
    for (QLabel* l : {s.errors, s.seconds}) {
        l->setText("- -");
        paint(l, Colours::Black);
    }
    s.reset->setEnabled(false);
    s.lamp->setColour(state_.colours.OffLedColour);
    // Only accepted tasks reach this: both flags hold the side blank until a status read after the
    // change repaints it.
    state_.windows.BerChangePending = true;
    awaitingStatus_ = true;
}

void BERTesting::patternChosen(bool site, int index)
{
    // selecting_ marks a list moved by the program; while closing() holds, index changes send
    // nothing.
    if (selecting_ || closing())
        return;
    int& stored = storedPattern(site);
    // Only a real change on an enabled list is sent: re-choosing the stored pattern, or a
    // read-only list, does nothing.
    if (index >= 0 && index != stored && side(site).list->isEnabled()) {
        const int before = stored;
        stored = index; // the task sends the stored pattern
        const RequestResult r = RequestTask(engine_, site ? Task::SiteBerPattern : Task::NetworkBerPattern);
        // Example: stored 2, user picks 4, task refused, so stored returns to 2, the list shows 2
        // again without a second send, and refused() reports the reason.
        if (!r) {
            stored = before;
            selectPattern(site, before);
            refused(r);
        } else {
            suspend(site);
        }
    }
    // Focus goes to Close only while BerTestOpen holds, between activate and unload.
    if (state_.windows.BerTestOpen)
        sscClose->setFocus();
}

void BERTesting::resetClicked(bool site)
{
    const Side s = side(site);
    // Being public, this can run without a click, so the button's state is the gate: disabled
    // until a status shows the side, and never enabled with read-only access.
    if (!s.reset->isEnabled())
        return;
    const RequestResult r = RequestTask(engine_, site ? Task::SiteBerReset : Task::NetworkBerReset);
    // Focus moves to Close whether or not the task was accepted.
    sscClose->setFocus();
    if (!r) {
        refused(r);
        return;
    }
    suspend(site);
}

void BERTesting::mailbox(const QString& code)
{
    const std::optional<LiveStatusCode> c = mailboxCode<LiveStatusCode>(code);
    // An unknown code gives an empty optional, which compares unequal, so only Status is acted on.
    if (c == LiveStatusCode::Status)
        statusArrived();
}

void BERTesting::statusArrived()
{
    // While a change is pending the held status lines still describe the old pattern, so nothing
    // is shown.
    if (state_.windows.BerChangePending)
        return;
    // The first status read once the change has ended: the lamps paint again.
    awaitingStatus_ = false;
    const auto& lines = state_.unit.BerStatusLines;
    for (bool site : {false, true}) {
        const BerSidePoll poll = ApplyBerPoll(storedPattern(site), lines[site ? 2 : 0], lines[site ? 3 : 1]);
        if (poll.patternChanged)
            selectPattern(site, storedPattern(site));
        // With nothing to show, that side's labels and Reset keep their present state.
        if (!poll.show)
            continue;
        const Side s = side(site);
        if (!state_.access.ReadOnlyAccess)
            s.reset->setEnabled(true);
        // Texts are rewritten only when they differ, but colours are set on every poll: seconds
        // always blue, errors in the colour ApplyBerPoll picks.
        if (s.seconds->text() != poll.show->seconds)
            s.seconds->setText(poll.show->seconds);
        paint(s.seconds, Blue);
        if (s.errors->text() != poll.show->errors)
            s.errors->setText(poll.show->errors);
        paint(s.errors, labelColour(poll.show->errorsColour, state_.colours));
    }
}

} // namespace kv
