// Hexadecimal reading and thousands grouping: the edges each caller relies on.

#include "core/NumberText.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <climits>

using namespace kv;

TEST(NumberText, HexNumberTakesOnlyDigitsUpToItsWidth)
{
    const struct { const char* text; int maxDigits; std::optional<std::uint32_t> value; } cases[] = {
        {"0", 8, 0u},
        {"aF09", 8, 0xAF09u},             // either case
        {"FFFFFFFF", 8, 0xFFFFFFFFu},     // the widest value fits
        {"100000000", 8, std::nullopt},   // a ninth digit never wraps round
        {"1FFFFFFF", 7, std::nullopt},    // the caller's width holds
        {"FFFFFFF", 7, 0xFFFFFFFu},
        {"1A", 2, 0x1Au},
        {"1A0", 2, std::nullopt},
        {"", 8, std::nullopt},
        {" 1", 8, std::nullopt},          // no blank,
        {"1 ", 8, std::nullopt},
        {"-1", 8, std::nullopt},          // no sign,
        {"+1", 8, std::nullopt},
        {"0x1", 8, std::nullopt},         // no prefix,
        {"G", 8, std::nullopt},           // no letter past F
        {"g", 8, std::nullopt},
        {"1\xC1", 8, std::nullopt},       // no byte above 127
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadHexNumber(c.text, c.maxDigits), c.value) << c.text << " / " << c.maxDigits;
    EXPECT_EQ(ReadHexNumber(QByteArrayView("1\0", 2)), std::nullopt) << "an embedded NUL is no digit";
}

TEST(NumberText, HexBytesDecodeEveryPairAndRefuseAnyOtherCharacter)
{
    char out[3] = {};
    ASSERT_TRUE(ReadHexBytes("00fF7a", out));
    EXPECT_EQ(QByteArray(out, 3), QByteArray("\x00\xFF\x7A", 3));
    EXPECT_FALSE(ReadHexBytes("00F G", out));
    EXPECT_FALSE(ReadHexBytes("0g", out));
    EXPECT_TRUE(ReadHexBytes("", out));
}

// Long texts go through a path of their own: every character pair at every
// place of a long text decodes, or is refused, as a short text says.
TEST(NumberText, HexBytesOfLongTextsAgreeWithShortOnes)
{
    const auto one = [](unsigned char a, unsigned char b) -> std::optional<char> {
        const char pair[2] = {char(a), char(b)};
        char out = 0;
        return ReadHexBytes(QByteArrayView(pair, 2), &out) ? std::optional<char>(out) : std::nullopt;
    };
    // 37 pairs: two runs of sixteen and a tail of five.
    const QByteArray base = QByteArray("0123456789abcdefABCDEF").repeated(4).left(74);
    char expected[37];
    ASSERT_TRUE(ReadHexBytes(base, expected));
    int mismatches = 0;
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            const std::optional<char> value = one(uchar(a), uchar(b));
            for (const int at : {0, 7, 15, 16, 31, 32, 36}) {
                QByteArray text = base;
                text[2 * at] = char(a);
                text[2 * at + 1] = char(b);
                char out[37];
                const bool ok = ReadHexBytes(text, out);
                if (ok != value.has_value() || (ok && (out[at] != *value || memcmp(out, expected, size_t(at)) != 0
                                                       || memcmp(out + at + 1, expected + at + 1, size_t(36 - at)) != 0)))
                    ++mismatches;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(one('7', 'f'), char(0x7F));
    EXPECT_EQ(one('G', '0'), std::nullopt);
}

TEST(NumberText, HexTextIsUpperCasePaddedAndNeverCut)
{
    EXPECT_EQ(HexText(0, 2), "00");
    EXPECT_EQ(HexText(0xab, 2), "AB");
    EXPECT_EQ(HexText(0x1FF, 2), "1FF");
    EXPECT_EQ(HexText(0x5, 1), "5");
    EXPECT_EQ(HexText(0x12345, 8), "00012345");
}

TEST(NumberText, GroupsOfThreeWithACommaWhateverTheLocale)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German));
    const struct { std::int64_t value; const char* text; } cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {-999, "-999"}, {-1000, "-1,000"},
        {100000, "100,000"}, {1234567, "1,234,567"},
        {INT64_MAX, "9,223,372,036,854,775,807"},
        {INT64_MIN, "-9,223,372,036,854,775,808"},  // its magnitude has no int64 of its own
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GroupedNumber(c.value), c.text) << c.value;
        const GroupedDigits grouped = GroupDigits(c.value);
        EXPECT_EQ(grouped.view(), c.text) << c.value;
    }
    EXPECT_EQ(GroupedRounded(697.5), "698");
    EXPECT_EQ(GroupedRounded(-697.5), "-698") << "halves go away from zero";
    EXPECT_EQ(GroupedDecimal(1023.96, 1), "1,024.0");
    EXPECT_EQ(GroupedDecimal(1907.3486, 2), "1,907.35");
    EXPECT_EQ(GroupedDecimal(12345.0, 0), "12,345");
    QLocale::setDefault(saved);
}
