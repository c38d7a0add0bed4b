#include "core/NumberText.h"

#include <algorithm>
#include <cmath>

namespace kv {

std::optional<std::uint32_t> ReadHexNumber(QByteArrayView text, int maxDigits)
{
    if (text.isEmpty() || text.size() > std::min(maxDigits, 8))
        return std::nullopt;
    std::uint32_t value = 0;
    for (char c : text) {
        const int d = HexDigitValue(c);
        if (d < 0)
            return std::nullopt;
        value = (value << 4) | std::uint32_t(d);
    }
    return value;
}

bool ReadHexBytes(QByteArrayView text, char* out)
{
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const qsizetype pairs = text.size() / 2;
    for (qsizetype i = 0; i < pairs; ++i) {
        const int high = detail::HexDigitValues[in[2 * i]];
        const int low = detail::HexDigitValues[in[2 * i + 1]];
        if ((high | low) < 0)
            return false;
        out[i] = char(high * 16 + low);
    }
    return true;
}

QByteArray HexText(std::uint64_t value, int digits)
{
    return QByteArray::number(qulonglong(value), 16).toUpper().rightJustified(digits, '0');
}

std::optional<std::uint32_t> HexField(QByteArrayView line, int first, int count)
{
    if (first < 1 || count <= 0 || first > line.size())
        return std::nullopt;
    return ReadHexNumber(line.sliced(first - 1, std::min<qsizetype>(count, line.size() - (first - 1))));
}

GroupedDigits GroupDigits(std::int64_t value)
{
    GroupedDigits g;
    // The magnitude as unsigned, so that the lowest value has one too.
    std::uint64_t rest = value < 0 ? std::uint64_t(-(value + 1)) + 1 : std::uint64_t(value);
    int inGroup = 0;
    do {
        if (inGroup == 3) {
            g.buffer[--g.first] = ',';
            inGroup = 0;
        }
        g.buffer[--g.first] = char('0' + rest % 10);
        rest /= 10;
        ++inGroup;
    } while (rest != 0);
    if (value < 0)
        g.buffer[--g.first] = '-';
    return g;
}

QString GroupedNumber(std::int64_t value)
{
    const GroupedDigits grouped = GroupDigits(value);
    const std::string_view text = grouped.view();
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

QString GroupedRounded(double value) { return GroupedNumber(std::llround(value)); }

QString GroupedDecimal(double value, int decimals)
{
    const QString text = QString::number(value, 'f', decimals);
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? text : text.left(dot);
    return GroupedNumber(whole.toLongLong()) + (dot < 0 ? QString() : text.mid(dot));
}

} // namespace kv
