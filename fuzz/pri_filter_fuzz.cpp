// libFuzzer target over the content filters' key reader and call search.
//
// The input is cut at 0x00 into frames and each frame at its first 0x01
// into a condensed line and an expanded text, as a text-variant capture may
// give them. The keys must come out in range, and Find, Next and Previous
// (for every value of the cause condition the input names) must list only
// frames of the set, in order, the matched frame among them; so must the
// connect-time measure and the call reference search, and the number result
// line keeps every digit of the value.

#include "prifilters/CallRefSearch.cpp"
#include "prifilters/CallSearch.cpp"
#include "pricapture/FilterFrameKeys.cpp"
#include "prifilters/FilterMeasures.cpp"
#include "prifilters/FilterTexts.cpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void checkOutcome(const kv::pri::FilterOutcome& o, qsizetype size)
{
    if (!o.callShown)
        return;
    check(o.matchedFrame >= 0 && o.matchedFrame < size);
    bool hasMatch = false;
    for (std::size_t k = 0; k < o.frames.size(); ++k) {
        check(o.frames[k] >= 0 && o.frames[k] < size);
        check(k == 0 || o.frames[k] > o.frames[k - 1]);
        hasMatch = hasMatch || o.frames[k] == o.matchedFrame;
    }
    check(hasMatch);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kv::pri;
    const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
    auto set = std::make_shared<PriFrameSet>();
    for (const QByteArrayView frame : QByteArray::fromRawData(input.data(), input.size()).split('\0')) {
        const qsizetype cut = frame.indexOf('\x01');
        const QByteArrayView condensed = cut < 0 ? QByteArrayView() : frame.first(cut);
        const QByteArrayView expanded = cut < 0 ? frame : frame.sliced(cut + 1);
        // Exactly sized copies, so a read past either text is seen.
        const std::unique_ptr<char[]> c(new char[std::size_t(condensed.size()) + 1]);
        const std::unique_ptr<char[]> x(new char[std::size_t(expanded.size()) + 1]);
        // (std::copy_n: an empty piece's data() is null, which memcpy must not get.)
        std::copy_n(condensed.data(), condensed.size(), c.get());
        std::copy_n(expanded.data(), expanded.size(), x.get());
        const FrameKeyReading k = ReadFrameKeys(QByteArrayView(c.get(), condensed.size()),
                                                QByteArrayView(x.get(), expanded.size()));
        check(k.callRef >= -1 && k.callRef <= 127 && k.lineCallRef >= -1 && k.lineCallRef <= 127);
        check(k.firstCause >= -1 && k.firstCause <= 127 && k.timeOfDay >= -1 && k.timeOfDay < 86400);
        for (const QByteArray& digits : {k.callingDigits, k.calledDigits}) {
            check(digits.isEmpty() || IsDigitsOnly(digits));
            QString shown = NumberResultText(digits);
            shown.remove(u'-');
            const QByteArrayView value = WithoutLeadingZeros(digits);
            check(shown == (value.isEmpty() ? QString("0") : QString::fromLatin1(value)) || shown.isEmpty());
        }
        set->texts.append(condensed, expanded);
    }
    const FilterFrames keys(set, set->size());
    check(keys.size() == set->size());
    for (int sense = 0; sense < 2; ++sense) {
        const int code = size > 0 ? data[0] & 0x7F : 16;
        CallSearch search(keys, [&](qsizetype i) { return CauseMatches(keys.firstCause(i), code, sense); });
        checkOutcome(search.find(), keys.size());
        for (int step = 0; step < 8; ++step)
            checkOutcome(search.next(), keys.size());
        for (int step = 0; step < 10; ++step)
            checkOutcome(search.previous(), keys.size());
    }
    const std::vector<std::int32_t> measured = MeasureConnectTimes(keys);
    for (qsizetype i = 0; i < keys.size(); ++i)
        check(measured[std::size_t(i)] >= -1 && measured[std::size_t(i)] < 86400);
    for (int sense = 0; sense < 2; ++sense) {
        CallRefSearch search(keys);
        search.setCondition(size > 1 ? data[1] & 0x7F : 0, sense);
        checkOutcome(search.find(), keys.size());
        for (int step = 0; step < 8; ++step)
            checkOutcome(search.next(), keys.size());
        for (int step = 0; step < 10; ++step)
            checkOutcome(search.previous(), keys.size());
    }
    return 0;
}
