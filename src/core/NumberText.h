#pragma once
// Number texts read and written the same whatever the locale: hexadecimal
// digits as the unit and the program's files carry them, and whole numbers with
// "," between groups of three digits (other code parses these back, so the
// separator never follows the system's settings).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kv {

// ---- hexadecimal ----

namespace detail {
inline constexpr std::array<std::int8_t, 256> HexDigitValues = [] {
    std::array<std::int8_t, 256> t{};
    t.fill(-1);
    for (int c = '0'; c <= '9'; ++c)
        t[c] = std::int8_t(c - '0');
    for (int c = 'A'; c <= 'F'; ++c) {
        t[c] = std::int8_t(c - 'A' + 10);
        t[c - 'A' + 'a'] = std::int8_t(c - 'A' + 10);
    }
    return t;
}();
} // namespace detail

// The value of one hexadecimal digit, either case; -1 for any other character.
constexpr int HexDigitValue(char c) { return detail::HexDigitValues[static_cast<unsigned char>(c)]; }

// The value of 1 to maxDigits hexadecimal digits (either case), nothing else:
// no sign, no blank, no prefix. Empty for any other text. maxDigits is at most
// 8, so the value always fits.
std::optional<std::uint32_t> ReadHexNumber(QByteArrayView text, int maxDigits = 8);

// Decodes text.size() / 2 pairs of hexadecimal digits (high digit first) into
// out, which has room for them; false as soon as a pair holds another
// character (out is then partly written).
bool ReadHexBytes(QByteArrayView text, char* out);

// Upper-case hexadecimal digits of the value, zeros in front up to `digits`
// (never cut: 0x1FF with 2 gives "1FF").
QByteArray HexText(std::uint64_t value, int digits);

// Characters first..first+count-1 (counted from 1) of the line as an unsigned
// hexadecimal number. A field cut short by the end of the line is read as far as
// it goes; an empty field, one longer than 8 characters or one holding a
// non-hexadecimal character gives nullopt.
std::optional<std::uint32_t> HexField(QByteArrayView line, int first, int count);

// ---- thousands grouping ----

// A whole number's decimal digits with "," between groups of three, a "-" in
// front when negative, in a buffer of its own: for text built in bulk.
struct GroupedDigits {
    std::array<char, 27> buffer{};  // "-9,223,372,036,854,775,808" is 26 characters
    int first = int(buffer.size());
    // A view into this object's own buffer: never of a temporary.
    std::string_view view() const& { return {buffer.data() + first, std::size_t(int(buffer.size()) - first)}; }
    std::string_view view() const&& = delete;
};
GroupedDigits GroupDigits(std::int64_t value);

// "#,##0": "1,234", "-1,250", "0".
QString GroupedNumber(std::int64_t value);
// The same for a fractional value rounded to a whole number, halves away from
// zero (697.5 gives "698").
QString GroupedRounded(double value);
// The value with the given decimals after a ".", its whole part grouped
// ("1,023.5").
QString GroupedDecimal(double value, int decimals);

} // namespace kv
