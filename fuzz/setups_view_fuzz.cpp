// libFuzzer target over the Setups view of a saved configuration image: any
// 1024 bytes give a whole report whose lines hold no control character.
//
// The view's own source is compiled into this target so that libFuzzer sees
// its coverage.

#include "results/SetupsReport.cpp"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray image(reinterpret_cast<const char*>(data), static_cast<qsizetype>(std::min<std::size_t>(size, 1024)));
    image.resize(kv::ConfigurationImageSize, '\0');
    const QStringList lines = kv::SetupsViewLines(image);
    if (lines.size() < 60 || !lines.last().startsWith("One-hour Unavailable Seconds:"))
        std::abort();
    for (const QString& l : lines)
        for (QChar c : l)
            if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0))
                std::abort();
    return 0;
}
