#pragma once
// The readers and texts of the bit-error-rate test and of the live channel
// signaling displays: the per-side BER status and counter lines of the status
// poll, the counter texts, what a poll changes on one side of the BER window,
// and the channel signaling line with its swapped digit pairs.

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

namespace kv {

// The 16 test patterns of the pattern lists, in index order (leading blank).
const QStringList& BerPatternTexts();

// One side's BerStatus: six hexadecimal characters. A field whose
// characters are not hexadecimal reads -1.
struct BerStatus {
    int pattern = 0;          // characters 1-2: the pattern index the unit reports
    int sync = 0;             // character 4: 1 = in sync
    int errorIndication = 0;  // character 6: bit 0 set = the sync lamp blinks
    bool hasResult = false;   // characters 3-6 not all "0"
};
// Empty when the line is not exactly six characters.
std::optional<BerStatus> ReadBerStatus(const QByteArray& line);

// One side's BerCounters: twelve hexadecimal characters.
struct BerCounters {
    std::uint32_t errors = 0;   // characters 1-6
    std::uint32_t seconds = 0;  // characters 7-12
};
// Empty when the line is not exactly twelve hexadecimal characters.
std::optional<BerCounters> ReadBerCounters(const QByteArray& line);

// What the counters of one side show.
enum class BerLabelColour { Black, Blue, Red, Green };
struct BerSideShow {
    QString seconds;                 // in-sync seconds, painted blue
    QString errors;                  // "- -" below one second
    BerLabelColour errorsColour = BerLabelColour::Black;
};

// One poll for one side. `pattern` is the side's stored pattern: it becomes
// the pattern the unit reports in sync (patternChanged then set, the list
// follows without a command). The counters are shown (show set) only when
// they read, the stored pattern is not AUTO and the status has a result.
struct BerSidePoll {
    bool patternChanged = false;
    std::optional<BerSideShow> show;
};
BerSidePoll ApplyBerPoll(int& pattern, const QByteArray& statusLine, const QByteArray& countersLine);

// Channel signaling.
inline constexpr int T1Channels = 24;
inline constexpr int E1Channels = 30;

// The ABCD nibble of every channel of a signaling line of `channels` digits,
// channel 1 first: channel i is read from character i+1 when i is odd and
// from character i-1 when i is even. A digit that is not hexadecimal gives -1
// (that channel's lamps stay). Empty when the line has another length.
std::optional<QList<int>> ReadChannelSignalingLine(const QByteArray& line, int channels);

// The lamp index of channel (from 1) and bit (1 A .. 4 D): network side, or
// the site side after the network's 4 * channels lamps.
inline int SignalingLampIndex(int channel, int bit, bool site, int channels)
{
    return 4 * (channel - 1) + bit + (site ? 4 * channels : 0);
}

// The frame caption of a side by the status word: the side's name when it is
// in frame sync with signal, else red with the reason. Status bits: network
// 0x0002 signal, 0x0200 frame sync; site 0x0020 and 0x2000.
struct SignalingCaption {
    QString text;
    bool ok = false;  // black caption, the lamps are painted
};
SignalingCaption SignalingSideCaption(std::uint16_t statusWord, bool site);

} // namespace kv
