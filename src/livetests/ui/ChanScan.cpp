#include "livetests/ui/ChanScan.h"
#include "core/MailboxCodes.h"
#include "core/WindowNames.h"

#include "state/ProgramState.h"
#include "core/UiServices.h"
#include "core/ui/DialogSupport.h"
#include "link/LinkEngine.h"
#include "link/TaskRequests.h"
#include "link/ui/Frontpanel.h"
#include "livetests/SingleChannelRules.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <utility>

namespace kv {

namespace {

const QString Self = WindowName::ChanScan;
const QColor Blue(0, 0, 255);
// Twips the window, frame, status line and buttons lose when only 24 lamps show; the dwell
// controls move left by half of it.
constexpr double Narrower = 1400;

} // namespace

ChanScan::ChanScan(LinkEngine& engine, UiServices& ui, MailboxRegistry& mailboxes, QWidget* owner, Hooks hooks)
    : LiveWindow(Self, engine, ui, mailboxes, owner, std::move(hooks))
{
    setWindowTitle("Channel Scan");
    setFont(dialogFont(8.25, true));
    const QFont font = QDialog::font();
    const bool e1 = state_.logon.FramingMode == 1;
    lastLed_ = e1 ? 29 : 23;
    const double cut = e1 ? 0 : Narrower;

    lblDwellTime = makeLabel(this, "lblDwellTime", "Dwell Time:", font, Colours::Black, false);
    setGeometryTwips(lblDwellTime, 3000 - cut / 2, 180, 1200, 255);
    cbxDwellTime = new QComboBox(this);
    cbxDwellTime->setObjectName("cbxDwellTime");
    cbxDwellTime->addItems(DwellTimeTexts());
    setGeometryTwips(cbxDwellTime, 4260 - cut / 2, 120, 1800, 330);
    connect(cbxDwellTime, &QComboBox::currentIndexChanged, this, [this](int i) { dwellChosen(i); });

    SSFrame1 = new QGroupBox("Channel", this);
    SSFrame1->setObjectName("SSFrame1");
    setGeometryTwips(SSFrame1, 120, 600, 9345 - cut, 1080);
    // All 30 lamps are built but those past lastLed_ are hidden, and every loop and paint stops at
    // lastLed_; lamp i sits at 180 + 300*i twips, so lamp 23 is at 7080.
    for (int i = 0; i < 30; ++i) {
        const double left = 180 + i * 300;
        lblChan[i] = makeLabel(SSFrame1, QString("lblChan(%1)").arg(i), QString::number(i + 1), font,
                               Colours::Black, false);
        lblChan[i]->setAlignment(Qt::AlignCenter);
        setGeometryTwips(lblChan[i], left - 30, 300, 300, 255);
        LEDStat[i] = new Lamp(SSFrame1);
        LEDStat[i]->setObjectName(QString("LEDStat(%1)").arg(i));
        setGeometryTwips(LEDStat[i], left, 600, 240, 240);
        LEDStat[i]->setColour(state_.colours.OffLedColour);
        if (i > lastLed_) {
            lblChan[i]->hide();
            LEDStat[i]->hide();
        }
    }
    lblStatus = makeLabel(this, "lblStatus", QString(), font, Blue, false);
    lblStatus->setAlignment(Qt::AlignCenter);
    setGeometryTwips(lblStatus, 120, 1800, 9345 - cut, 255);

    auto button = [&](const char* name, const QString& text, double left) {
        QPushButton* b = makeButton(this, name, text);
        setGeometryTwips(b, left - cut, 2220, 1215, 390);
        // Every button starts disabled until ScanAnswered.
        b->setEnabled(false);
        return b;
    };
    butSkip = button("butSkip", "Skip", 4920);
    butScan = button("butScan", "--", 6375);
    butClose = button("butClose", "Close", 7830);
    lblDwellTime->setEnabled(false);
    cbxDwellTime->setEnabled(false);
    connect(butSkip, &QPushButton::clicked, this, [this] { skipClicked(); });
    connect(butScan, &QPushButton::clicked, this, [this] { scanClicked(); });
    connect(butClose, &QPushButton::clicked, this, [this] { done(0); });

    // One chaser step every 100 ms, so a lap of 24 lamps takes 2.4 seconds.
    Timer1.setInterval(100);
    connect(&Timer1, &QTimer::timeout, this, [this] { chaserTick(); });
    setFixedSizeTwips(this, 9705 - cut, 3225);
    place();
}

// First lamp in the alarm colour, or -1 when none is.
int ChanScan::redLamp() const
{
    for (int i = 0; i <= lastLed_; ++i)
        if (LEDStat[i]->colour() == state_.colours.AlarmLedColour)
            return i;
    return -1;
}

void ChanScan::paint(int index, bool red)
{
    // Indexes outside 0 to lastLed_ are ignored.
    if (index >= 0 && index <= lastLed_)
        LEDStat[index]->setColour(red ? state_.colours.AlarmLedColour : state_.colours.OffLedColour);
}

void ChanScan::allGrey()
{
    for (int i = 0; i <= lastLed_; ++i)
        paint(i, false);
}

void ChanScan::setDwellControls(bool on)
{
    // Read-only access keeps the dwell controls disabled whatever is asked.
    on = on && !state_.access.ReadOnlyAccess;
    lblDwellTime->setEnabled(on);
    cbxDwellTime->setEnabled(on);
}

// ---------------------------------------------------------------- opening and closing

void ChanScan::activate()
{
    chaser_ = 0;
    allGrey();
    state_.poll.ChannelScanOpen = true;
    setMonitorMode(PollMode::ChannelScan);
    loading(true);
    // A refused read closes the window at once.
    const RequestResult r = RequestCommandList(engine_, Self, 18, {{"scan", {}}});
    if (!r) {
        refused(r);
        done(0);
    }
}

void ChanScan::unload()
{
    Timer1.stop();
    state_.poll.ChannelScanOpen = false;
    setMonitorMode(PollMode::None);
    CancelCommandList(state_, Self);
    loading(false);
    // StopStream is asked for only while the link is up; its result is not checked.
    if (state_.unit.LinkEstablished)
        RequestTask(engine_, Task::StopStream);
}

// ---------------------------------------------------------------- mailbox

void ChanScan::mailbox(const QString& code)
{
    const std::optional<ChanScanCode> c = mailboxCode<ChanScanCode>(code);
    if (c == ChanScanCode::DwellTimeRead) {
        selecting_ = true;
        // The stored index is clamped to the four entries, and selecting_ keeps dwellChosen from
        // sending it back.
        cbxDwellTime->setCurrentIndex(std::clamp(state_.live.DwellTimeIndex, 0, 3));
        selecting_ = false;
        CancelCommandList(state_, Self);
    } else if (c == ChanScanCode::Status) {
        statusArrived();
    } else if (c == ChanScanCode::ScanAnswered) {
        butScan->setEnabled(!state_.access.ReadOnlyAccess);
        butClose->setEnabled(true);
        setDwellControls(true);
        ui_.SetPointer(Pointer::Default);
        // exchange reads and clears the refusal flag in one step, so each refusal is reported
        // once.
        if (std::exchange(state_.commands.live.DwellTimeRefused, false)) {
            // The list shows the unit's dwell time again once it is read ("1").
            const RequestResult r = RequestCommandList(engine_, Self, 18, {{"scan", {}}});
            QString text = DwellRefusedText;
            // A refused re-read appends its reason, or a busy text when it has none.
            if (!r)
                text += "\n" + (r.message.isEmpty() ? QString("The unit is busy.") : r.message);
            ui_.PostPlatformMessage(MessageIcon::Exclamation, QString(), text);
        }
    } else if (c == ChanScanCode::Failed) {
        ui_.SetPointer(Pointer::Default);
        CancelCommandList(state_, Self);
        done(0);
    }
}

void ChanScan::statusArrived()
{
    // An unreadable status is ignored.
    const std::optional<ScanStatus> s = ReadScanStatus(state_.poll.ReplyLines[13]);
    if (!s)
        return;
    const bool readOnly = state_.access.ReadOnlyAccess;
    switch (s->state) {
    case 0:
        // Already idle: repeated idle polls change nothing.
        if (butScan->text() == "Scan")
            return;
        Timer1.stop();
        allGrey();
        setDwellControls(true);
        butScan->setText("Scan");
        butScan->setEnabled(!readOnly);
        butSkip->setEnabled(false);
        butClose->setEnabled(true);
        ui_.SetPointer(Pointer::Default);
        lblStatus->clear();
        return;
    case 1:
        // Setup runs once per scan: later state-1 polls find Stop and a running timer and skip it.
        if (!(butScan->text() == "Stop" && Timer1.isActive())) {
            Timer1.start();
            setDwellControls(false);
            butScan->setText("Stop");
            butScan->setEnabled(!readOnly);
            butClose->setEnabled(true);
            ui_.SetPointer(Pointer::Default);
            lblStatus->setText("Scanning");
        }
        // Skip is enabled only while dwelling on a channel (state 2).
        butSkip->setEnabled(false);
        return;
    case 2:
        Timer1.stop();
        // The old chaser lamp is greyed first; with 24 lamps a reported channel 27 clamps to 23,
        // lighting the last lamp.
        if (s->channel) {
            paint(chaser_, false);
            // A channel past the last lamp keeps the chaser in the row.
            chaser_ = std::clamp(*s->channel, 0, lastLed_);
            paint(chaser_, true);
        }
        // The text changes when seconds were read, or for dwell index 0, which then passes 0
        // seconds.
        if (s->seconds || state_.live.DwellTimeIndex == 0)
            lblStatus->setText(DwellStatusText(state_.live.DwellTimeIndex, s->seconds.value_or(0)));
        ui_.SetPointer(Pointer::Default);
        if (butScan->text() != "Stop") {
            butScan->setText("Stop");
            setDwellControls(false);
            butScan->setEnabled(!readOnly);
            butClose->setEnabled(true);
        }
        butSkip->setEnabled(!readOnly);
        return;
    default:
        return;
    }
}

void ChanScan::chaserTick()
{
    paint(chaser_, false);
    // Wraps after lastLed_: with 24 lamps, 23 goes to 0.
    chaser_ = chaser_ >= lastLed_ ? 0 : chaser_ + 1;
    paint(chaser_, true);
}

// ---------------------------------------------------------------- commands

void ChanScan::scanClicked()
{
    if (!butScan->isEnabled())
        return;
    // Scan and Stop send the same task; the caption stays "--" until a status shows which state
    // the unit is in.
    const RequestResult r = RequestTask(engine_, Task::Capture);
    if (!r) {
        refused(r);
        return;
    }
    for (QWidget* w : {static_cast<QWidget*>(butScan), static_cast<QWidget*>(butSkip),
                       static_cast<QWidget*>(butClose), static_cast<QWidget*>(cbxDwellTime)})
        w->setEnabled(false);
    butScan->setText("--");
    ui_.SetPointer(Pointer::Hourglass);
}

void ChanScan::skipClicked()
{
    if (!butSkip->isEnabled())
        return;
    const RequestResult r = RequestTask(engine_, Task::SkipChannel);
    if (!r) {
        refused(r);
        return;
    }
    // Skip stays disabled until a later state-2 poll re-enables it.
    butSkip->setEnabled(false);
    ui_.SetPointer(Pointer::Hourglass);
    lblStatus->clear();
}

void ChanScan::dwellChosen(int index)
{
    int& stored = state_.live.DwellTimeIndex;
    // Selections made by the program, a disabled list, no entry or the stored choice send nothing.
    if (selecting_ || !cbxDwellTime->isEnabled() || index < 0 || index == stored)
        return;
    const int before = stored;
    stored = index; // the task sends the stored choice
    const RequestResult r = RequestTask(engine_, Task::DwellTime);
    // On refusal the stored index and the list return to the old choice without sending again.
    if (!r) {
        stored = before;
        selecting_ = true;
        cbxDwellTime->setCurrentIndex(before);
        selecting_ = false;
        refused(r);
        return;
    }
    // Scan, Close and the list stay locked until ScanAnswered or a status poll re-enables them.
    butScan->setEnabled(false);
    butClose->setEnabled(false);
    cbxDwellTime->setEnabled(false);
    ui_.SetPointer(Pointer::Hourglass);
}

} // namespace kv
