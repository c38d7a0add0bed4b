// libFuzzer target over the history reply readers: the period list, one
// period's results panel, the new-period line, the plot data and the read-out.
//
// The readers' own source is compiled into this target so that libFuzzer sees
// its coverage. The first byte of the input chooses the mode, the quantity and
// the framing; the rest is the received text, handed over as an exactly sized
// buffer so that AddressSanitizer catches a read past its end.

#include "results/HistoryReplies.cpp"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int mode = data[0] & 1;
    const int quantity = (data[0] >> 1) % 10;
    const bool crc = data[0] & 0x20;
    const bool e1 = data[0] & 0x40;
    const QByteArray received(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    const int points = kv::HistoryPeriodLimit(mode);

    const kv::PeriodListReply list = kv::ReadPeriodListReply(received);
    kv::HistoryList history(mode);
    const int selected = history.fill(list.keys, received.left(12));
    if (selected >= int(history.keys().size()) || history.keys().size() > points)
        std::abort();
    if (const auto fresh = kv::ReadNewPeriodReply(received)) {
        history.addNewPeriod(*fresh);
        if (history.keys().size() > points || history.selected() >= points)
            std::abort();
    }
    for (const QByteArray& k : history.keys())
        if (kv::HistoryEntryText(k).size() != 16)
            std::abort();

    const kv::PeriodPanel panel = kv::ReadPeriodReply(received, crc, e1);
    if (!panel.shown && panel.bar != kv::HistoryBarGrey)
        std::abort();

    const auto plot = kv::ReadPlotDataReply(received, quantity, points);
    if (plot.size() > points)
        std::abort();
    for (int x = 600; x <= 8300; x += 37) {
        const auto r = kv::GraphReadoutAt(plot, quantity, x, points);
        if (!r.key.isEmpty() && r.key.size() != 12)
            std::abort();
    }
    return 0;
}
