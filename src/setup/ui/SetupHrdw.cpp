/*
 * Runs the miscellaneous options window: site name, framing mode, line code, framing format, relay
 * mode and latching, and a live view of the unit's clock. fillControls checks the held options and
 * starts clock polling. ReadClock tasks answer through mailbox codes, and each answer refreshes
 * the date and time boxes the user has not edited. Leaving a clock box with a valid new value
 * queues a SetClock task at once, apart from OK. OK builds HardwareWrite entries into pending_,
 * and they reach the logon state only when the command list ends, up to the lines sent. Hiding the
 * window stops polling.
 */
#include "setup/ui/SetupHrdw.h"
#include "core/MailboxCodes.h"
#include "core/WindowNames.h"

#include "state/ProgramState.h"
#include "core/UiServices.h"
#include "core/ui/ControlTable.h"
#include "core/ui/DialogSupport.h"
#include "link/LinkEngine.h"
#include "link/ReplyFields.h"
#include "setup/SetupCommands.h"
#include "setup/ui/EntryBox.h"
#include "setup/ui/SetupRows.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>

namespace kv {

namespace HardwareText {
// Help text shown when a typed date or time fails its check; its lines are broken with carriage
// returns.
const QString DateHelp = "The date must be entered in the format MM/DD/YY\r\r"
                         "     where:  MM -  month (01 to 12)\r"
                         "                  DD  -  day    (01 to 31)\r"
                         "                  YY  -  year   (00 to 99)";
const QString TimeHelp = "The clock's time must be entered in the format HH:MM:SS\r\r"
                         "     where:  HH  - hours      (00 to 23)\r"
                         "                  MM  - minutes  (00 to 59)\r"
                         "                  SS   - seconds (00 to 59)";
// Shown when the unit answers a clock write with ClockWriteAccepted false.
const QString DateRefused = "The unit did not accept the date.";
const QString TimeRefused = "The unit did not accept the time.";
} // namespace HardwareText

namespace {

const QString BusyText = "The unit is busy with another request. Please try again.";

// Checks the button of the value, or none when the value has no button.
void checkValue(QButtonGroup* group, int value)
{
    // An exclusive group will not let its checked button be unchecked, so exclusivity is off while
    // all buttons are cleared. A value with no button, such as -1, leaves every button clear.
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons())
        b->setChecked(false);
    if (QAbstractButton* b = group->button(value))
        b->setChecked(true);
    group->setExclusive(true);
}

// Looks only at the queued tasks; the running task is checked separately through CurrentTask.
bool waiting(const LinkEngine& engine, int code)
{
    return std::find(engine.TaskQueue.begin(), engine.TaskQueue.end(), code) != engine.TaskQueue.end();
}

} // namespace

// No read flag is passed: the options come from the logon state and the clock from ReadClock
// tasks.
SetupHrdw::SetupHrdw(SetupContext context)
    : SetupWindow(WindowName::SetupHrdw, "Setup Miscellaneous Options", SetupListType::HardwareWrite, nullptr, context)
{
    setFixedSizeTwips(this, 7140, 4650);

    using enum ControlKind;
    QGroupBox* site = nullptr;
    QGroupBox* format = nullptr;
    QGroupBox* clock = nullptr;
    frmm_ = new QButtonGroup(this);
    lcod_ = new QButtonGroup(this);
    rlym_ = new QButtonGroup(this);
    rlyl_ = new QButtonGroup(this);
    const LabelLook look{dialogFont(8.25, true)};

    placeControls(this, {{Group, site, "frmSite", "Site Name", {120, 60, 4260, 705}}});
    mskHrdw = makeControl<EntryBox>(site, "mskHrdw(0)", {120, 285, 4000, 315});
    mskHrdw->setMaxLength(HardwareSiteNameLength);
    mskHrdw->setFont(entryBoxFont());
    // Only characters from 0x20 up to 'z' can be typed, the same range that checkBeforeWrite's
    // message states.
    mskHrdw->accepts = [](QChar c) { return c.unicode() >= 0x20 && c.unicode() <= 'z'; };

    placeControls(this, {
        {Group, {}, "frmFrmm", "Framing Mode", {120, 870, 1935, 1365}},
        {Option, optFrmm[0], "optFrmm(0)", "T1", {240, 300, 1500, 255}, "frmFrmm", 0, InGroup{frmm_, 0}},
        {Option, optFrmm[1], "optFrmm(1)", "E1", {240, 630, 1500, 255}, "frmFrmm", 0, InGroup{frmm_, 1}},
        {Option, optFrmm[2], "optFrmm(2)", "J1", {240, 960, 1500, 255}, "frmFrmm", 0, InGroup{frmm_, 2}},
        {Group, frmLcod, "frmLcod", "Line Code", {2175, 870, 2205, 1365}},
        {Option, optLcod[0], "optLcod(0)", "AMI", {240, 300, 1700, 255}, "frmLcod", 0, InGroup{lcod_, 0}},
        {Option, optLcod[1], "optLcod(1)", "B8ZS", {240, 630, 1700, 255}, "frmLcod", 0, InGroup{lcod_, 1}},
        {Group, format, "frmFrmg", "Framing Format", {120, 2340, 4260, 765}},
    }, look);
    // showFormats fills this list for the chosen framing mode.
    cbxFrmg = makeControl<QComboBox>(format, "cbxFrmg", {240, 300, 2400, 315});

    placeControls(this, {
        {Group, {}, "frmRelay", "Relay Output", {4500, 60, 2520, 2175}},
        {Label, lblMode, "lblMode", "Mode:", {180, 270, 2200, 255}, "frmRelay"},
        {Option, optRLYM[0], "optRLYM(0)", "Alarm (NC)", {300, 540, 2100, 255}, "frmRelay", 0, InGroup{rlym_, 0}},
        {Option, optRLYM[1], "optRLYM(1)", "Control (NO)", {300, 840, 2100, 255}, "frmRelay", 0, InGroup{rlym_, 1}},
        {Label, lblLatching, "lblLatching", "Latching:", {180, 1200, 2200, 255}, "frmRelay"},
        {Option, optRLYL[0], "optRLYL(0)", "Disabled", {300, 1470, 2100, 255}, "frmRelay", 0, InGroup{rlyl_, 0}},
        {Option, optRLYL[1], "optRLYL(1)", "Enabled", {300, 1770, 2100, 255}, "frmRelay", 0, InGroup{rlyl_, 1}},
        {Group, clock, "frmClock", "Time and Date", {4500, 2340, 2520, 1335}},
    }, look);
    mskTime = makeControl<EntryBox>(clock, "mskTime", {180, 300, 1200, 315});
    // Each 9 in the masks requires a digit.
    mskTime->setInputMask("99:99:99");
    mskTime->setFont(entryBoxFont());
    mskDate = makeControl<EntryBox>(clock, "mskDate", {180, 780, 1200, 315});
    mskDate->setInputMask("99/99/99");
    mskDate->setFont(entryBoxFont());
    placeControls(clock, {{Button, sscDefault, "sscDefault", "Default", {1500, 520, 900, 375}}});

    setGeometryTwips(sscOK, 1200, 3960, 1095, 425);
    setGeometryTwips(sscCancel, 2520, 3960, 1095, 425);

    // idClicked fires on user clicks only, not on checkValue. This is why fillControls calls the
    // handlers itself.
    connect(frmm_, &QButtonGroup::idClicked, this, [this](int id) { framingModeClicked(id); });
    connect(rlym_, &QButtonGroup::idClicked, this, [this](int id) { relayModeClicked(id); });
    // activated fires only for a user choice, so formatChosen_ marks a format the user picked;
    // showFormats resets it.
    connect(cbxFrmg, &QComboBox::activated, this, [this] { formatChosen_ = true; });
    connect(sscDefault, &QPushButton::clicked, this, [this] { defaultClicked(); });

    // Enter moves to OK (when it may be pressed), Esc to Cancel.
    for (EntryBox* box : {mskHrdw, mskTime, mskDate}) {
        // Selecting all is deferred to the next event-loop pass so it takes effect after the focus
        // change has placed the cursor.
        box->onEnterBox = [box] { QTimer::singleShot(0, box, [box] { box->selectAll(); }); };
        box->onEnter = [this] {
            if (sscOK->isEnabled())
                sscOK->setFocus(Qt::TabFocusReason);
        };
        box->onEscape = [this] { sscCancel->setFocus(Qt::TabFocusReason); };
    }
    // On leaving a changed site box, the trimmed text stays when keepTyped is true; otherwise the
    // text the box had on entry comes back.
    mskHrdw->onLeave = [this] {
        if (mskHrdw->touched())
            mskHrdw->setText(mskHrdw->keepTyped() ? mskHrdw->text().trimmed() : mskHrdw->textOnEntry());
    };
    mskDate->onLeave = [this] { leaveClockBox(true); };
    mskTime->onLeave = [this] { leaveClockBox(false); };
    placeWindow();
}

void SetupHrdw::onMailbox(const QString& code)
{
    // Clock codes are handled here and then clear the mailbox label. Every other code goes to
    // SetupWindow and returns before the label is cleared.
    const std::optional<SetupCode> c = mailboxCode<SetupCode>(code);
    if (c == SetupCode::ClockRead) {
        clockRead();
    } else if (c == SetupCode::DateWritten || c == SetupCode::TimeWritten) {
        clockWritten(*c == SetupCode::DateWritten);
    } else {
        SetupWindow::onMailbox(code);
        return;
    }
    lblMailbox->clear();
}

void SetupHrdw::fillControls()
{
    const LogonState& l = ctx_.state.logon;
    // Writes left from an earlier show are dropped.
    pending_.clear();
    checkValue(frmm_, l.FramingMode);
    checkValue(lcod_, l.LineCode);
    checkValue(rlym_, l.RelayMode);
    checkValue(rlyl_, l.RelayLatching);
    // The handlers are called by hand because checkValue emits no idClicked; they fill the format
    // list and set enabled states.
    framingModeClicked(l.FramingMode);
    relayModeClicked(l.RelayMode);
    mskHrdw->setMaxLength(HardwareSiteNameLength);
    mskHrdw->showHeld(QString::fromLatin1(l.SiteName));
    // The clock boxes stay empty until the first clock read arrives.
    mskTime->clear();
    mskDate->clear();

    // Polling is switched on and both edited flags off, so the next read fills both boxes.
    ClockTaskState& clock = ctx_.state.commands.clock;
    clock.ClockPolling = true;
    clock.DateEdited = false;
    clock.TimeEdited = false;
    queueClockRead();
}

void SetupHrdw::showFormats(int mode)
{
    cbxFrmg->clear();
    cbxFrmg->addItems(FramingFormatNames(mode));
    // ShownFramingFormat gives the held format's index in this mode's list.
    cbxFrmg->setCurrentIndex(ShownFramingFormat(mode, ctx_.state.logon.FramingFormat));
    formatChosen_ = false;
}

void SetupHrdw::framingModeClicked(int mode)
{
    showFormats(mode);
    // Line code is disabled in E1 mode.
    const bool e1 = mode == FramingModeE1;
    frmLcod->setEnabled(!e1);
    for (QRadioButton* b : optLcod)
        b->setEnabled(!e1);
}

void SetupHrdw::relayModeClicked(int mode)
{
    // Latching is available only when the relay mode is not 1, the Control (NO) option.
    const bool latching = mode != 1;
    lblLatching->setEnabled(latching);
    for (QRadioButton* b : optRLYL)
        b->setEnabled(latching);
}

void SetupHrdw::activated() { sscDefault->setEnabled(!ctx_.state.access.ReadOnlyAccess); }

// ---- the clock

void SetupHrdw::queueClockRead()
{
    // No read is requested while polling is off or a ReadClock task is running or queued, so at
    // most one waits.
    const ClockTaskState& clock = ctx_.state.commands.clock;
    if (!clock.ClockPolling || ctx_.engine.CurrentTask == Task::ReadClock || waiting(ctx_.engine, Task::ReadClock))
        return;
    // A refused request is retried every 250 ms until it is accepted or polling stops.
    if (!RequestTask(ctx_.engine, Task::ReadClock))
        QTimer::singleShot(250, this, [this] { queueClockRead(); }); // the queue is full: next tick
}

void SetupHrdw::queueClockWrite()
{
    if (waiting(ctx_.engine, Task::SetClock))
        return; // the waiting run writes what is edited when it starts
    // The result tests true when the task was queued.
    const RequestResult r = RequestTask(ctx_.engine, Task::SetClock);
    if (r)
        return;
    // Not sent: the next clock read shows the unit's clock again.
    ClockTaskState& clock = ctx_.state.commands.clock;
    clock.DateEdited = false;
    clock.TimeEdited = false;
    // The result's own message is used when it has one; otherwise BusyText.
    const QString text = r.message.isEmpty() ? BusyText : r.message;
    post([this, text] { ctx_.engine.ui().ShowPlatformMessage(MessageIcon::Exclamation, QString(), text); });
}

// Runs show on the next event-loop pass, so the mailbox or focus handler that called it finishes
// first.
void SetupHrdw::post(const std::function<void()>& show) { QTimer::singleShot(0, this, show); }

void SetupHrdw::clockRead()
{
    // The box the user is in keeps what it showed, also while another
    // window has the activation.
    const ClockTaskState& clock = ctx_.state.commands.clock;
    const UnitClock& unit = ctx_.state.setup.Clock;
    // An edited date or time keeps the text typed into its box.
    if (!clock.DateEdited)
        mskDate->follow(QString::fromLatin1(unit.UnitDate));
    if (!clock.TimeEdited)
        mskTime->follow(QString::fromLatin1(unit.UnitTime));
}

void SetupHrdw::clockWritten(bool date)
{
    ClockTaskState& clock = ctx_.state.commands.clock;
    // A value typed again while the last one was on its way still waits.
    if ((date ? clock.DateText : clock.TimeText) == clock.ClockWriteText)
        (date ? clock.DateEdited : clock.TimeEdited) = false;
    // ClockWriteAccepted is the unit's answer to the write that just ended.
    if (!clock.ClockWriteAccepted) {
        const QString text = date ? HardwareText::DateRefused : HardwareText::TimeRefused;
        post([this, text] { ctx_.engine.ui().ShowPlatformMessage(MessageIcon::Exclamation, QString(), text); });
    }
    // A value edited meanwhile is sent now: a date write ending while the time is edited queues
    // the time.
    if (clock.DateEdited || clock.TimeEdited)
        queueClockWrite();
}

void SetupHrdw::leaveClockBox(bool date)
{
    // Only what was typed into this box since it got the focus goes out, and
    // only when it differs from the box's own text on entry.
    EntryBox* box = date ? mskDate : mskTime;
    const QString text = box->text();
    // Nothing is sent for a box not typed into, unchanged text, a typed value not kept, or
    // read-only access.
    if (!box->typedSinceEntry() || text == box->textOnEntry() || !box->keepTyped()
        || ctx_.state.access.ReadOnlyAccess)
        return;
    ClockTaskState& clock = ctx_.state.commands.clock;
    const QByteArray value = text.toLatin1();
    // The value is checked as a date or as a time, depending on the box.
    if (!(date ? IsValidDate(value) : IsValidTime(value))) {
        // Nothing is sent; the box keeps the text until the next clock read.
        post([this, date] {
            if (date)
                ctx_.engine.ui().ShowMessageBox(7470, 2760, 5, QString(), QString(), QString(), HardwareText::DateHelp);
            else
                ctx_.engine.ui().ShowMessageBox(8000, 2760, 5, QString(), QString(), QString(), HardwareText::TimeHelp);
        });
        return;
    }
    // The edited flag and text wait for SetClock; clockRead leaves this box alone until the write
    // ends.
    if (date) {
        clock.DateEdited = true;
        clock.DateText = value;
    } else {
        clock.TimeEdited = true;
        clock.TimeText = value;
    }
    queueClockWrite();
    // After a valid entry, the focus moves to OK only if OK is enabled and the window is visible.
    if ((date || clock.ClockPolling) && sscOK->isEnabled() && isVisible())
        sscOK->setFocus(Qt::TabFocusReason);
}

// Takes the computer's current time, sets both boxes and both edited flags, and queues a SetClock
// task for both.
void SetupHrdw::defaultClicked()
{
    if (ctx_.state.access.ReadOnlyAccess)
        return;
    const QDateTime t = now();
    ClockTaskState& clock = ctx_.state.commands.clock;
    clock.TimeText = t.toString("hh:mm:ss").toLatin1();
    // These formats fit the 99:99:99 and 99/99/99 masks.
    clock.DateText = t.toString("MM/dd/yy").toLatin1();
    clock.DateEdited = true;
    clock.TimeEdited = true;
    mskTime->setText(QString::fromLatin1(clock.TimeText));
    mskDate->setText(QString::fromLatin1(clock.DateText));
    queueClockWrite();
}

// ---- OK, commits and hiding

HardwareChoices SetupHrdw::choices() const
{
    HardwareChoices c;
    // The box left as it was filled stands for the held name.
    c.siteText = mskHrdw->touched() ? mskHrdw->text() : QString::fromLatin1(ctx_.state.logon.SiteName);
    // checkedId is -1 when no button in the group is checked.
    c.framingMode = frmm_->checkedId();
    c.lineCode = lcod_->checkedId();
    c.relayMode = rlym_->checkedId();
    c.relayLatching = rlyl_->checkedId();
    c.framingFormat = cbxFrmg->currentIndex();
    // Tells BuildHardwareWriteList whether the user picked the framing format.
    c.formatChosen = formatChosen_;
    return c;
}

bool SetupHrdw::checkBeforeWrite()
{
    // An untouched box passes unchecked; a negative result means every character is allowed.
    if (!mskHrdw->touched() || InvalidSiteCharacter(mskHrdw->text()) < 0)
        return true;
    ctx_.engine.ui().ShowPlatformMessage(MessageIcon::Exclamation, QString(),
                                         "The Site Name may hold only the characters from the blank to \"z\". "
                                         "Nothing was sent.");
    mskHrdw->setFocus(Qt::OtherFocusReason);
    return false;
}

QList<CommandLine> SetupHrdw::prepareWrite()
{
    // Entries come from comparing the held options with the choices and are kept until the command
    // list ends.
    pending_ = BuildHardwareWriteList(HeldHardwareOptions(ctx_.state.logon), choices());
    return HardwareCommandLines(pending_);
}

void SetupHrdw::commitWrite()
{
    // The values are held once the unit acknowledged their lines (listEnded).
    ctx_.state.commands.clock.ClockPolling = false;
}

void SetupHrdw::listEnded(bool done)
{
    const CommandListState& cmd = ctx_.state.cmd;
    // Only this window's list, and only while entries are pending.
    if (pending_.isEmpty() || cmd.CommandListOwner != name())
        return;
    // When done is true, every entry is committed. Otherwise the list index, clamped to 0 through
    // size, counts the entries sent: index 2 of 5 commits the first two.
    commit(done ? int(pending_.size()) : std::clamp(cmd.CommandListIndex, 0, int(pending_.size())));
}

void SetupHrdw::commit(int lines)
{
    LogonState& l = ctx_.state.logon;
    bool label = false;
    bool site = false;
    for (int i = 0; i < lines; ++i) {
        const HardwareWrite& w = pending_[i];
        CommitHardwareWrite(l, w);
        // Mode or line code changes refresh the line coding caption after the loop.
        label = label || w.field == HardwareWrite::Mode || w.field == HardwareWrite::LineCode;
        site = site || w.field == HardwareWrite::Site;
    }
    pending_.clear();
    // The callbacks may be unset; each is called only when present.
    if (label && setLineCodingCaption)
        setLineCodingCaption(LineCodingCaption(l.FramingMode, l.LineCode));
    // The site list is refreshed only with more than one site and a selected index inside
    // SiteNames. It shows the first SiteCount names, capped at SiteNames.size().
    if (site && l.SiteCount > 1 && l.SelectedSite >= 0 && l.SelectedSite < int(l.SiteNames.size())) {
        l.SiteNames[l.SelectedSite] = l.SiteName;
        QStringList names;
        for (int i = 0; i < std::min<int>(l.SiteCount, int(l.SiteNames.size())); ++i)
            names << QString::fromLatin1(l.SiteNames[i]);
        if (fillSiteList)
            fillSiteList(names, l.SelectedSite);
    }
}

void SetupHrdw::hidden()
{
    // However the window goes (OK, Cancel, the close box, link loss), the
    // clock is no longer read for it.
    ctx_.state.commands.clock.ClockPolling = false;
}

void SetupHrdw::closeEvent(QCloseEvent* event)
{
    // A date or time being edited is left first, with its effects, whatever
    // the window's state: minimized, or with another window active, the focus
    // moves to Cancel without leaving the box, so the box is left here.
    if (!ctx_.state.logon.UnloadingSetupForms) {
        if (sscCancel->isVisible())
            sscCancel->setFocus(Qt::TabFocusReason);
        for (EntryBox* box : {mskHrdw, mskTime, mskDate})
            box->leave();
    }
    SetupWindow::closeEvent(event);
}

} // namespace kv
