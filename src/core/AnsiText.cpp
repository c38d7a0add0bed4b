/*
 * Turns Windows-1252 bytes into text, one character per byte, and builds once the string of every
 * printable character in byte order.
 */
#include "core/AnsiText.h"

namespace kv {

QString DecodeWindows1252(QByteArrayView text)
{
    static constexpr char16_t k80[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    QString out(text.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto c = static_cast<quint8>(text[i]);
        // Only 0x80-0x9F go through the table (byte 0x85 reads k80[5]); every other byte keeps its
        // Latin-1 code point, so 0x41 stays 'A'.
        d[i] = (c >= 0x80 && c < 0xA0) ? QChar(k80[c - 0x80]) : QChar(c);
    }
    return out;
}

const QString& PrintableWindows1252()
{
    // Built on the first call only: bytes 0x20 to 0xFF are decoded, then the control characters
    // among the results are dropped.
    static const QString text = [] {
        QByteArray bytes;
        for (int b = 0x20; b <= 0xFF; ++b)
            bytes += char(b);
        QString all = DecodeWindows1252(bytes);
        all.removeIf([](QChar c) { return IsControlCharacter(c.unicode()); });
        return all;
    }();
    return text;
}

} // namespace kv
