#include "livetests/LiveReplies.h"

#include "core/NumberText.h"
#include "state/ProgramState.h"
#include "link/FeatureReply.h"
#include "link/ReplyFields.h"
#include "link/StatusPoll.h"

#include <array>

namespace kv {

namespace {

// A number in the given base, nothing else (no sign, no blank); empty when the
// text is empty, holds another character or has more digits than an int holds
// whatever they are (9 decimal, 7 hexadecimal), so no value wraps round.
std::optional<int> StrictNumber(const QByteArray& text, int base)
{
    if (base == 16) {
        const auto value = ReadHexNumber(text, 7);
        return value ? std::optional<int>(int(*value)) : std::nullopt;
    }
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::optional<int> InRange(std::optional<int> value, int low, int high)
{
    if (value && *value >= low && *value <= high)
        return value;
    return std::nullopt;
}

int HighestChannel(int framingMode) { return framingMode == 1 ? 32 : 24; }

// The first two characters of a line as a channel number 1..24 (E1 1..32).
std::optional<int> ChannelOf(const QByteArray& line, int framingMode)
{
    return InRange(StrictNumber(line.left(2), 10), 1, HighestChannel(framingMode));
}

// "00" .. "0<last>" only.
std::optional<int> TwoDigitChoice(const QByteArray& reply, int last)
{
    if (reply.size() != 2 || reply[0] != '0')
        return std::nullopt;
    return InRange(StrictNumber(reply, 10), 0, last);
}

std::optional<int> CrvValue(const QByteArray& reply)
{
    if (reply.size() != 3)
        return std::nullopt;
    return InRange(StrictNumber(reply, 10), 0, 127);
}

std::optional<int> FlashChoice(const QByteArray& reply) { return InRange(StrictNumber(reply, 16), 0, 1); }

// "mm/dd/yy" in the first 8 characters, "hh:mm:ss" in the last 8.
QDateTime CaptureStart(const QByteArray& line)
{
    const QByteArray date = line.left(8);
    const QByteArray time = line.right(8);
    if (line.size() < 16 || !IsValidDate(date) || !IsValidTime(time))
        return {};
    return QDateTime(QDate(2000 + date.mid(6, 2).toInt(), date.left(2).toInt(), date.mid(3, 2).toInt()),
                     QTime(time.left(2).toInt(), time.mid(3, 2).toInt(), time.mid(6, 2).toInt()));
}

// Seven lines: D-channel, layer filter, CRV, layer-3 filter, called and calling
// number, capture to flash. A line that is not a number where one belongs
// refuses the whole reply (nothing stored). A number or a dial string out of
// its range is noted in OutOfRange with the unit's text and leaves its setting
// as it was, while the others are stored: the window shows what it can and the
// user can write a valid value.
int ReadPriSettings(const QByteArray& received, int framingMode, PriMonitorSettings& pri)
{
    std::array<QByteArray, ReplyLineCapacity> lines;
    if (SplitReplyLines(received, lines) < 7)
        return FeatureResult::NotHandled;
    const auto channel = StrictNumber(lines[0].left(2), 10);
    const auto layer = StrictNumber(lines[1], 16);
    const auto crv = StrictNumber(lines[2], 10);
    const auto layer3 = StrictNumber(lines[3], 16);
    const auto flash = StrictNumber(lines[6], 16);
    if (!channel || !layer || !crv || !layer3 || !flash)
        return FeatureResult::NotHandled;

    QMap<QByteArray, QByteArray> outOfRange;
    auto take = [&](const char* word, const QByteArray& text, std::optional<int> inRange, int& field) {
        if (inRange)
            field = *inRange;
        else
            outOfRange.insert(word, text);
    };
    auto takeNumber = [&](const char* word, const QByteArray& text, QByteArray& field) {
        if (IsValidDialString(text))
            field = text;
        else
            outOfRange.insert(word, text);
    };
    int timeSlot = pri.TimeSlotIndex + 1;
    take("dchn", lines[0], InRange(channel, 1, HighestChannel(framingMode)), timeSlot);
    pri.TimeSlotIndex = timeSlot - 1;
    take("layf", lines[1], InRange(layer, 0, 1), pri.LayerFilter);
    take("crvv", lines[2], InRange(crv, 0, 127), pri.CrvFilter);
    take("l3fi", lines[3], InRange(layer3, 0, 3), pri.Layer3Filter);
    takeNumber("cpnu", lines[4], pri.CalledNumberFilter);
    takeNumber("canu", lines[5], pri.CallingNumberFilter);
    take("ctfl", lines[6], InRange(flash, 0, 1), pri.CaptureToFlash);
    pri.OutOfRange = std::move(outOfRange);
    return FeatureResult::Accepted;
}

// Four lines or nothing stored. A bad selected channel makes the reply
// unacceptable while the other three lines are still stored.
int ReadCaptureInfo(const QByteArray& received, int framingMode, CaptureInfo& info)
{
    std::array<QByteArray, ReplyLineCapacity> lines;
    if (SplitReplyLines(received, lines) != 4)
        return FeatureResult::Accepted;
    int result = FeatureResult::Accepted;
    if (const auto channel = ChannelOf(lines[0], framingMode))
        info.SelectedCaptureChannel = *channel - 1;
    else
        result = FeatureResult::NotHandled;
    info.CaptureStartTime = CaptureStart(lines[1]);
    if (const auto held = StrictNumber(lines[2].left(2), 10))
        info.CapturedChannel = *held;
    info.CapturedFraming = lines[3];
    return result;
}

// Stores a checked value, or answers "not acceptable".
int Store(std::optional<int> value, int& field)
{
    if (!value)
        return FeatureResult::NotHandled;
    field = *value;
    return FeatureResult::Accepted;
}

} // namespace

const QList<QByteArray>& LiveFeatureWords()
{
    static const QList<QByteArray> words{"prim", "dchn", "layf", "l3fi", "crvv", "cpnu", "canu",
                                         "ctfl", "sigm", "scap", "capt", "scan"};
    return words;
}

int ParseLiveFeatureReply(const QByteArray& word, const QByteArray& received, int framingMode, LiveTestState& live)
{
    if (IsRefusal(received))
        return FeatureResult::Rejected;
    const QByteArray reply = ReplyWithoutPrompt(received);
    PriMonitorSettings& pri = live.pri;
    if (word == "prim")
        return ReadPriSettings(received, framingMode, pri);
    // A single setting read in range is no longer out of range.
    auto single = [&](int result) {
        if (result == FeatureResult::Accepted)
            pri.OutOfRange.remove(word);
        return result;
    };
    if (word == "dchn") {
        const auto channel = ChannelOf(reply, framingMode);
        return single(Store(channel ? std::optional<int>(*channel - 1) : std::nullopt, pri.TimeSlotIndex));
    }
    if (word == "layf")
        return single(Store(TwoDigitChoice(reply, 1), pri.LayerFilter));
    if (word == "l3fi")
        return single(Store(TwoDigitChoice(reply, 3), pri.Layer3Filter));
    if (word == "crvv")
        return single(Store(CrvValue(reply), pri.CrvFilter));
    if (word == "cpnu" || word == "canu") {
        if (!IsValidDialString(reply))
            return FeatureResult::NotHandled;
        (word == "cpnu" ? pri.CalledNumberFilter : pri.CallingNumberFilter) = reply;
        return single(FeatureResult::Accepted);
    }
    if (word == "ctfl")
        return single(Store(FlashChoice(reply), pri.CaptureToFlash));
    if (word == "sigm") {
        if (reply.size() == 16)
            live.ChannelMask = reply;
        return FeatureResult::Accepted;
    }
    if (word == "scap" || word == "capt")
        return ReadCaptureInfo(received, framingMode, live.capture);
    if (word == "scan")
        return Store(TwoDigitChoice(reply, 3), live.DwellTimeIndex);
    return FeatureResult::NotHandled;
}

void RegisterLiveReplyBranches(FeatureReplyBranches& branches, ProgramState& state)
{
    for (const QByteArray& word : LiveFeatureWords()) {
        branches.add(word, [&state](const QByteArray& w, const QByteArray& received) {
            return ParseLiveFeatureReply(w, received, state.logon.FramingMode, state.live);
        });
    }
}

std::optional<PriCaptureStatus> ReadPriCaptureStatus(const QByteArray& line)
{
    const int fields = CountFields(line, ";");
    if (fields != 4 && fields != 6)
        return std::nullopt;
    const auto count = [&line](int n) -> std::optional<std::uint32_t> {
        const QByteArray text = GetField(line, n, ";");
        if (text.isEmpty() || text.size() > 10)
            return std::nullopt;
        std::uint64_t value = 0;
        for (const char c : text) {
            if (c < '0' || c > '9')
                return std::nullopt;
            value = value * 10 + std::uint64_t(c - '0');
        }
        if (value > 0xFFFFFFFFu)
            return std::nullopt;
        return std::uint32_t(value);
    };
    PriCaptureStatus status;
    const QByteArray state = GetField(line, 1, ";");
    if (state.isEmpty() || state[0] < '0' || state[0] > '9')
        return std::nullopt;
    status.State = state[0] - '0';
    const auto frames = count(2);
    const auto errors = count(3);
    if (!frames || !errors)
        return std::nullopt;
    status.Frames = *frames;
    status.Errors = *errors;
    status.Elapsed = GetField(line, 4, ";");
    if (fields == 6) {
        const auto written = count(5);
        const auto lost = count(6);
        if (!written || !lost)
            return std::nullopt;
        status.FlashFields = true;
        status.BuffersWritten = *written;
        status.BuffersLost = *lost;
    }
    return status;
}

} // namespace kv
