// libFuzzer target over the saved-results reader and its seven views: any
// text is either refused or read, and every view of a file that was read is
// written to its end with no control character in a line.
//
// The reader's own source is compiled into this target so that libFuzzer sees
// its coverage.

#include "results/SavedResultsFile.cpp"

#include <QBuffer>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer in(&text);
    in.open(QIODevice::ReadOnly);
    const std::optional<kv::SavedResults> file = kv::ReadSavedResults(in);
    if (!file)
        return 0;
    if (file->image.size() != kv::ConfigurationImageSize)
        std::abort();
    for (int view = 1; view <= 7; ++view) {
        const QString report = kv::SavedResultsReport(*file, view, QDateTime());
        if (!report.endsWith(QLatin1String("\r\n")))
            std::abort();
        for (const QString& line : report.split(QLatin1String("\r\n")))
            for (QChar c : line)
                if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0))
                    std::abort();
    }
    return 0;
}
