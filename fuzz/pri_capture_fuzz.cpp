// libFuzzer target over the PRI capture-file reader and the record decoder.
//
// The decoder's own sources are compiled into this target (rather than taken
// from kelvara_core) so that libFuzzer sees their coverage. Every record is
// decoded in place, straight from the fuzzer's exactly sized buffer, so that
// AddressSanitizer catches a read past the data; a complete record is also
// decoded from an exactly sized copy of itself, and both decodes must agree,
// which shows that nothing past the record's own end was read.

#include "priviewer/PriCaptureFile.cpp"
#include "priviewer/PriDecodeTables.cpp"
#include "priviewer/PriElementDecoders.cpp"
#include "priviewer/PriFrameDecoder.cpp"

#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kv::pri;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const PriCaptureFile file = ParseCaptureFile(bytes);
    if (file.variant == CaptureVariant::Text) {
        const TextListing listing = SplitTextListing(file.textLines());
        (void)listing;
        return 0;
    }
    if (file.variant != CaptureVariant::Binary)
        return 0;

    const QByteArrayView records(reinterpret_cast<const char*>(data) + file.dataStart,
                                 static_cast<qsizetype>(size) - file.dataStart);
    const qsizetype count = CountCaptureRecords(records);
    qsizetype walked = 0;
    QByteArray condensed, expanded, aloneCondensed, aloneExpanded;
    for (qsizetype r = 0; CaptureRecordAt(records, r); r = NextCaptureRecord(records, r)) {
        ++walked;
        DecodeCaptureRecord(records, r, condensed, expanded);
        if (expanded.isEmpty() || !expanded.endsWith("\r\n"))
            std::abort();
        const int length = static_cast<std::uint8_t>(records[r]);
        if (r + length <= records.size()) {
            std::unique_ptr<char[]> own(new char[static_cast<std::size_t>(length)]);
            std::memcpy(own.get(), records.data() + r, static_cast<std::size_t>(length));
            DecodeCaptureRecord(QByteArrayView(own.get(), length), 0, aloneCondensed, aloneExpanded);
            if (aloneCondensed != condensed || aloneExpanded != expanded)
                std::abort();
        }
    }
    if (walked != count)
        std::abort();
    return 0;
}
