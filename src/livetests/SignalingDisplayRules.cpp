/*
 * Parses the unit's BER status and counter lines and its channel-signaling lines into what the BER
 * window and the signaling lamps show. ApplyBerPoll chains the two BER readers: the status line
 * may move the stored pattern, and only after that, with a result and a pattern other than AUTO,
 * are the counters read and formatted. ReadChannelSignalingLine and SignalingSideCaption serve the
 * live signaling display.
 */
#include "livetests/SignalingDisplayRules.h"

#include "core/NumberText.h"
#include "core/ResultsRecord.h"
#include "livetests/SingleChannelRules.h"

namespace kv {

const QStringList& BerPatternTexts()
{
    // The position is the pattern number the unit reports, and index 0, AUTO, is the one
    // ApplyBerPoll shows no counters for.
    static const QStringList texts{" AUTO",    " 63",     " 127",    " 511",     " 2047",   " 2E15-1",
                                   " 2E20-1",  " QRSS",   " 2E23-1", " ALL 0'S", " 1:7",    " 2 IN 8",
                                   " 3 IN 24", " ALT 1/0", " ALL 1'S", " T1-DALY"};
    return texts;
}

std::optional<BerStatus> ReadBerStatus(const QByteArray& line)
{
    if (line.size() != 6)
        return std::nullopt;
    // Each field stands alone: a stray character in one (the error
    // indication, say) leaves the others, and the counters, to be read.
    auto field = [&line](qsizetype from, qsizetype n) {
        const std::optional<std::uint32_t> v = ReadHexNumber(line.mid(from, n));
        return v ? int(*v) : -1;
    };
    BerStatus s;
    s.pattern = field(0, 2);
    s.sync = field(3, 1);
    s.errorIndication = field(5, 1);
    // A plain text comparison, so any characters 3 to 6 other than "0000", hexadecimal or not,
    // count as a result.
    s.hasResult = line.mid(2, 4) != "0000";
    return s;
}

std::optional<BerCounters> ReadBerCounters(const QByteArray& line)
{
    if (line.size() != 12)
        return std::nullopt;
    const std::optional<std::uint32_t> errors = ReadHexNumber(line.left(6));
    const std::optional<std::uint32_t> seconds = ReadHexNumber(line.mid(6));
    if (!errors || !seconds)
        return std::nullopt;
    return BerCounters{*errors, *seconds};
}

BerSidePoll ApplyBerPoll(int& pattern, const QByteArray& statusLine, const QByteArray& countersLine)
{
    BerSidePoll poll;
    const std::optional<BerStatus> status = ReadBerStatus(statusLine);
    if (!status)
        return poll;
    // A pattern number outside the list selects nothing.
    if (status->sync == 1 && status->pattern >= 0 && status->pattern != pattern
        && status->pattern < BerPatternTexts().size()) {
        pattern = status->pattern;
        poll.patternChanged = true;
    }
    // The stored pattern is tested after any change above, so a status that moves it off AUTO
    // shows counters in the same poll.
    if (pattern == 0 || !status->hasResult)
        return poll;
    const std::optional<BerCounters> counters = ReadBerCounters(countersLine);
    if (!counters)
        return poll;
    BerSideShow show;
    show.seconds = FormatCounter(counters->seconds);
    // With no in-sync second yet the error count is not shown; after that any error paints it red
    // and none paints it green.
    if (counters->seconds < 1) {
        show.errors = "- -";
        show.errorsColour = BerLabelColour::Black;
    } else {
        show.errors = FormatCounter(counters->errors);
        show.errorsColour = counters->errors > 0 ? BerLabelColour::Red : BerLabelColour::Green;
    }
    poll.show = show;
    return poll;
}

std::optional<QList<int>> ReadChannelSignalingLine(const QByteArray& line, int channels)
{
    if (line.size() != channels || channels % 2 != 0)
        return std::nullopt;
    QList<int> nibbles;
    nibbles.reserve(channels);
    for (int i = 1; i <= channels; ++i) {
        // Each pair of digits is swapped: channel 1 is read from index 1, channel 2 from index 0,
        // channel 3 from index 3. An odd count is refused because its last channel would have no
        // pair.
        const int at = (i % 2 ? i + 1 : i - 1) - 1; // 0-based character
        const std::optional<std::uint32_t> d = ReadHexNumber(line.mid(at, 1));
        nibbles << (d ? int(*d) : -1);
    }
    return nibbles;
}

SignalingCaption SignalingSideCaption(std::uint16_t statusWord, bool site)
{
    const std::uint16_t signal = site ? 0x0020 : 0x0002;
    const std::uint16_t frame = site ? 0x2000 : 0x0200;
    const QString name = site ? "Site" : "Network";
    if ((statusWord & signal) && (statusWord & frame))
        return {name, true};
    // With signal but no frame sync the reason is the frame; with no signal the reason is the
    // signal, whatever the frame bit says.
    return {name + ((statusWord & signal) ? " - No Frame Sync" : " - No Signal Present"), false};
}

} // namespace kv
