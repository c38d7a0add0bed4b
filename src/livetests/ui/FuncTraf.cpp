#include "livetests/ui/FuncTraf.h"
#include "core/MailboxCodes.h"
#include "core/WindowNames.h"

#include "state/ProgramState.h"
#include "core/ui/DialogSupport.h"
#include "link/LinkEngine.h"
#include "link/ui/Frontpanel.h"
#include "livetests/SignalingDisplayRules.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace kv {

namespace {

// Sizes and steps in twips: lamps are 192 wide on a 240 step, so each lamp leaves a 48-twip gap to
// the next; rows are 300 apart.
constexpr double LampSize = 192, LampStep = 240, RowStep = 300;
constexpr double FrameTop = 120, FrameWidth = 4260, ColumnWidth = 2040;
constexpr double RowsTop = 600;

} // namespace

FuncTraf::FuncTraf(bool e1, LinkEngine& engine, UiServices& ui, MailboxRegistry& mailboxes, QWidget* owner,
                   Hooks hooks)
    : LiveWindow(e1 ? WindowName::FuncTrafE1 : WindowName::FuncTraf, engine, ui, mailboxes, owner,
                 std::move(hooks)),
      e1_(e1),
      channels_(e1 ? E1Channels : T1Channels)
{
    setWindowTitle(e1 ? "30 Channel Signaling" : "24 Channel Signaling");
    setFont(dialogFont(8.25, true));
    const QFont font = QDialog::font();
    QFont heading = font;
    heading.setUnderline(true);

    // Half the channels go in each column. With 24 channels that is 12 rows (channels 1 to 12,
    // then 13 to 24), and a frame is 600 + 12 * 300 + 120 = 4320 twips high.
    const int rows = channels_ / 2;
    const double frameHeight = RowsTop + rows * RowStep + 120;
    // Read once here for the layout; paintSide reads the framing again at each repaint.
    const bool fourBits = e1_ || state_.poll.CrcFraming;
    // Two sides of four lamps per channel, plus slot 0, which stays null so that indices can start
    // at 1: 24 channels give 193 slots.
    lamps_.resize(8 * channels_ + 1, nullptr);

    // The network frame is built first at left 120; the site frame goes at 120 + 4260 + 180 =
    // 4560.
    for (bool site : {false, true}) {
        auto* frame = new QGroupBox(site ? "Site" : "Network", this);
        frame->setObjectName(site ? "ssfRight" : "ssfLeft");
        setGeometryTwips(frame, site ? 120 + FrameWidth + 180 : 120, FrameTop, FrameWidth, frameHeight);
        (site ? ssfRight : ssfLeft) = frame;
        for (int column = 0; column < 2; ++column) {
            const double left = 120 + column * ColumnWidth;
            // Headings are numbered 0 and 1 on the network side and 2 and 3 on the site side, and
            // each lblSigLED[bit] list receives them in that order, one per column.
            const int headingIndex = (site ? 2 : 0) + column;
            QLabel* ch = makeLabel(frame, "Label1", "CH:", font, Colours::Black, false);
            ch->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            setGeometryTwips(ch, left, 300, 600, 255);
            for (int bit = 0; bit < 4; ++bit) {
                const char* names[] = {"lblSigLEDA(%1)", "lblSigLEDB(%1)", "lblSigLEDC(%1)", "lblSigLEDD(%1)"};
                QLabel* h = makeLabel(frame, QString(names[bit]).arg(headingIndex), QString(QChar('A' + bit)),
                                      heading, Colours::Black, false);
                h->setAlignment(Qt::AlignCenter);
                setGeometryTwips(h, left + 720 + bit * LampStep - 24, 300, 240, 255);
                lblSigLED[bit] << h;
                // Headings C and D (bit 2 and 3 here, counted from 0) are hidden in two-bit
                // framing.
                if (bit >= 2 && !fourBits)
                    h->hide();
            }
            for (int row = 0; row < rows; ++row) {
                // Channels run down the first column, then the second: with 12 rows, column 1 row
                // 0 is channel 13.
                const int channel = column * rows + row + 1;
                const double top = RowsTop + row * RowStep;
                QLabel* l = makeLabel(frame, QString("lblChan(%1)").arg(channel), QString::number(channel) + ":",
                                      font, Colours::Black, false);
                l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                setGeometryTwips(l, left, top - 30, 600, 255);
                for (int bit = 1; bit <= 4; ++bit) {
                    const int index = SignalingLampIndex(channel, bit, site, channels_);
                    auto* lamp = new Lamp(frame);
                    lamp->setObjectName(QString("LEDChan(%1)").arg(index));
                    // The lamp's own fixed size is the front panel's: the grid's
                    // lamps are smaller, so neighbours keep a gap.
                    setFixedSizeTwips(lamp, LampSize, LampSize);
                    setGeometryTwips(lamp, left + 720 + (bit - 1) * LampStep, top, LampSize, LampSize);
                    lamp->setColour(state_.colours.OffLedColour);
                    // Lamps 3 and 4 (C and D, counted from 1 here) are hidden in two-bit framing,
                    // matching the headings.
                    if (bit >= 3 && !fourBits)
                        lamp->hide();
                    lamps_[index] = lamp;
                }
            }
        }
    }

    butClose = makeButton(this, "butClose", "Close");
    // The height depends only on the line type. Close is centred at (8925 - 1215) / 2 = 3855 twips
    // and sits 120 twips below the frames.
    const double width = 8925, height = e1 ? 6015 : 5115;
    setGeometryTwips(butClose, (width - 1215) / 2, FrameTop + frameHeight + 120, 1215, 390);
    connect(butClose, &QPushButton::clicked, this, [this] { done(0); });
    setCaption(ssfLeft, "Network", true);
    setCaption(ssfRight, "Site", true);
    setFixedSizeTwips(this, width, height);
    place();
}

std::uint32_t FuncTraf::lampColour(int index) const
{
    // An index out of range gives no lamp, so the colour returned is 0.
    const Lamp* l = lamp(index);
    return l ? l->colour() : 0;
}

QColor FuncTraf::captionColour(bool site) const
{
    // Reads back the colour setCaption put in the frame's palette: black when the side is fine,
    // red otherwise.
    return (site ? ssfRight : ssfLeft)->palette().color(QPalette::WindowText);
}

// Returns a reference into the poll state, so activate and unload touch only this configuration's
// flag.
bool& FuncTraf::openFlag() { return e1_ ? state_.poll.SignalingDisplayE1Open : state_.poll.SignalingDisplayOpen; }

void FuncTraf::activate()
{
    // unload undoes these two steps in reverse order.
    setMonitorMode(PollMode::Signaling);
    openFlag() = true;
}

void FuncTraf::unload()
{
    openFlag() = false;
    setMonitorMode(PollMode::None);
}

void FuncTraf::mailbox(const QString& code)
{
    const std::optional<LiveStatusCode> c = mailboxCode<LiveStatusCode>(code);
    // An unknown code gives an empty optional, which also differs from Status and is ignored.
    if (c != LiveStatusCode::Status)
        return;
    // The status decoder posts only a reply that holds both lines: an empty
    // site line still brings the site's caption, and leaves its lamps.
    paintSide(false);
    paintSide(true);
}

void FuncTraf::setCaption(QGroupBox* frame, const QString& text, bool ok)
{
    frame->setTitle(text);
    QPalette p = frame->palette();
    p.setColor(QPalette::WindowText, ok ? Colours::Black : QColor(255, 0, 0));
    frame->setPalette(p);
}

void FuncTraf::paintSide(bool site)
{
    const SignalingCaption caption = SignalingSideCaption(state_.unit.StatusWord, site);
    setCaption(site ? ssfRight : ssfLeft, caption.text, caption.ok);
    if (!caption.ok)
        return; // the lamps keep their last state
    const std::optional<QList<int>> nibbles = ReadChannelSignalingLine(state_.poll.ReplyLines[site ? 14 : 13], channels_);
    if (!nibbles)
        return;
    // Two lamps per channel without E1 or CRC framing, four otherwise.
    const int bits = e1_ || state_.poll.CrcFraming ? 4 : 2;
    const std::uint32_t on = state_.colours.OkLedColour, off = state_.colours.OffLedColour;
    for (int channel = 1; channel <= channels_; ++channel) {
        const int nibble = (*nibbles)[channel - 1];
        // A negative nibble marks a channel with no reading, and its lamps keep their colours.
        if (nibble < 0)
            continue;
        // Bit 1 (A) tests the nibble's top bit, 8, and bit 4 (D) its lowest, 1: nibble 0xA (1010)
        // lights A and C and turns B and D off.
        for (int bit = 1; bit <= bits; ++bit)
            lamps_[SignalingLampIndex(channel, bit, site, channels_)]->setColour((nibble & (8 >> (bit - 1))) ? on : off);
    }
}

} // namespace kv
