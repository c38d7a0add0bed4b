/*
 * Turns hexadecimal text into numbers and bytes, and numbers into hexadecimal or comma-grouped
 * decimal text, the same in any locale. The hexadecimal readers all rest on the one digit table in
 * the header; the grouped writers all pass through GroupDigits, which builds the text from the
 * last digit backwards.
 */
#include "core/NumberText.h"

#include <algorithm>
#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace kv {

std::optional<std::uint32_t> ReadHexNumber(QByteArrayView text, int maxDigits)
{
    // The cap of 8 digits keeps the four-bit shifts below inside 32 bits, so "1fF" gives 0x1FF and
    // nine digits give nullopt.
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
    // An odd last character belongs to no pair and is not read.
    const qsizetype pairs = text.size() / 2;
    qsizetype i = 0;
#ifdef __SSE2__
    // Sixteen pairs at a time: each character is checked and turned into its
    // value ('0'-'9', then 'A'-'F' in either case), then the two values of
    // each pair are joined. The rest goes through the table below.
    const __m128i zero = _mm_setzero_si128();
    const __m128i nine = _mm_set1_epi8(9);
    const __m128i five = _mm_set1_epi8(5);
    const __m128i ten = _mm_set1_epi8(10);
    const __m128i digit0 = _mm_set1_epi8('0');
    const __m128i letterA = _mm_set1_epi8('a');
    const __m128i lowerCase = _mm_set1_epi8(0x20);
    const __m128i lowByte = _mm_set1_epi16(0x00FF);
    // Unsigned min equal to itself means the difference is at most 9 for digits, or at most 5 for
    // letters once ORing 0x20 folds upper case into lower; anything else sets its byte in bad.
    const auto values = [&](__m128i c, __m128i& bad) {
        const __m128i d = _mm_sub_epi8(c, digit0);
        const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(d, nine), d);
        const __m128i l = _mm_sub_epi8(_mm_or_si128(c, lowerCase), letterA);
        const __m128i isLetter = _mm_cmpeq_epi8(_mm_min_epu8(l, five), l);
        bad = _mm_or_si128(bad, _mm_cmpeq_epi8(_mm_or_si128(isDigit, isLetter), zero));
        return _mm_or_si128(_mm_and_si128(isDigit, d), _mm_and_si128(isLetter, _mm_add_epi8(l, ten)));
    };
    // Loads are little-endian, so each lane holds the first character's value in its low byte; for
    // "3A" the lane gives 3 shifted left by 4, ORed with 10, which is 0x3A.
    const auto joined = [&](__m128i v) {
        // Each 16-bit lane holds a pair: the high digit in its low byte.
        return _mm_or_si128(_mm_slli_epi16(_mm_and_si128(v, lowByte), 4), _mm_srli_epi16(v, 8));
    };
    for (; i + 16 <= pairs; i += 16) {
        __m128i bad = zero;
        const __m128i a = values(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * i)), bad);
        const __m128i b = values(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * i + 16)), bad);
        if (_mm_movemask_epi8(bad) != 0)
            return false;
        // Every lane is at most 0xFF, so the unsigned pack never saturates and 32 characters
        // become 16 bytes.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(joined(a), joined(b)));
    }
#endif
    for (; i < pairs; ++i) {
        const int high = detail::HexDigitValues[in[2 * i]];
        const int low = detail::HexDigitValues[in[2 * i + 1]];
        // The table gives -1 for a non-digit, so the OR is negative if either digit is bad.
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
    // With first counted from 1, first 3 and count 2 on "AB12CD" reads "12" as 0x12; a count past
    // the end is cut to what remains.
    return ReadHexNumber(line.sliced(first - 1, std::min<qsizetype>(count, line.size() - (first - 1))));
}

GroupedDigits GroupDigits(std::int64_t value)
{
    GroupedDigits g;
    // The magnitude as unsigned, so that the lowest value has one too.
    std::uint64_t rest = value < 0 ? std::uint64_t(-(value + 1)) + 1 : std::uint64_t(value);
    int inGroup = 0;
    do {
        // The buffer fills from its end, so 1234 writes 4, 3, 2, then a comma before 1, giving
        // "1,234".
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
    // For 1023.5 with one decimal the text is "1023.5", its whole part "1023" becomes "1,023", and
    // ".5" is added back.
    return GroupedNumber(whole.toLongLong()) + (dot < 0 ? QString() : text.mid(dot));
}

} // namespace kv
