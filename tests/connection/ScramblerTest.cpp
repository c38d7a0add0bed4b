// The remote-password record scrambler and its hexadecimal codec. The key and
// permutation here are test values of our own.
#include "connection/Scrambler.h"
#include "core/SecretStore.h"
#include "support/HeapScan.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

using namespace kv;

namespace {

const QByteArray TestKey = "Tq7#mZ2!vK9@pL4$xR8%cN1^wB";

std::array<int, 26> testPermutation()
{
    std::array<int, 26> p{};
    for (int n = 0; n < 26; ++n)
        p[n] = (n * 7 + 3) % 26 + 1; // 7 is prime to 26: each position once
    return p;
}

ScramblerTables testTables()
{
    ScramblerTables t;
    EXPECT_TRUE(InitScramblerTables(t, TestKey, testPermutation()));
    return t;
}

QByteArray trimmedBlanks(QByteArray s)
{
    while (s.startsWith(' '))
        s.remove(0, 1);
    while (s.endsWith(' '))
        s.chop(1);
    return s;
}

TEST(Scrambler, KnownVectorWithPlainKeyAndReversedPositions)
{
    ScramblerTables t;
    std::array<int, 26> reversed{};
    for (int n = 1; n <= 26; ++n)
        reversed[n - 1] = 27 - n;
    ASSERT_TRUE(InitScramblerTables(t, QByteArray(26, 'A'), reversed));
    // "A" masks to 1 in every class below 128: "1" -> "0", "a" -> "`", "b" -> "c",
    // blank -> "!"; then the positions are reversed.
    const QByteArray expected = QByteArray("21").repeated(22) + "63" + "60" + "30" + "30";
    EXPECT_EQ(ScrambleRecord("11ab", t), expected);
    EXPECT_EQ(UnscrambleRecord(expected, t), "11ab");
}

TEST(Scrambler, KnownVectorWithMixedKeyAndPermutation)
{
    // Worked by hand for the record "10Kv#9z" + "\xE9" (both rights' characters, a
    // password with a digit, punctuation, both letter cases and a code above 127)
    // with TestKey and testPermutation(), entry n-1 = ((n-1)*7+3) mod 26 + 1:
    // 4 11 18 25 6 13 20 1 8 15 22 3 10 17 24 5 12 19 26 7 14 21 2 9 16 23.
    //
    // Step 1: 8 characters, padded with 18 blanks to 26.
    // Step 2, XorScramble: c XOR (k AND 1F / 3F / 7F) for c in 32-63 / 64-127 / 128-255.
    //   pos  c        key k    mask  result
    //    1   "1" 31   "T" 54   14    25 "%"
    //    2   "0" 30   "q" 71   11    21 "!"
    //    3   "K" 4B   "7" 37   37    7C "|"
    //    4   "v" 76   "#" 23   23    55 "U"
    //    5   "#" 23   "m" 6D   0D    2E "."
    //    6   "9" 39   "Z" 5A   1A    23 "#"
    //    7   "z" 7A   "2" 32   32    48 "H"
    //    8   E9       "!" 21   21    C8
    //    9   " " 20   "v" 76   16    36 "6"
    //   10   " " 20   "K" 4B   0B    2B "+"
    //   11   " " 20   "9" 39   19    39 "9"
    //   12   " " 20   "@" 40   00    20 " "
    //   13   " " 20   "p" 70   10    30 "0"
    //   14   " " 20   "L" 4C   0C    2C ","
    //   15   " " 20   "4" 34   14    34 "4"
    //   16   " " 20   "$" 24   04    24 "$"
    //   17   " " 20   "x" 78   18    38 "8"
    //   18   " " 20   "R" 52   12    32 "2"
    //   19   " " 20   "8" 38   18    38 "8"
    //   20   " " 20   "%" 25   05    25 "%"
    //   21   " " 20   "c" 63   03    23 "#"
    //   22   " " 20   "N" 4E   0E    2E "."
    //   23   " " 20   "1" 31   11    31 "1"
    //   24   " " 20   "^" 5E   1E    3E ">"
    //   25   " " 20   "w" 77   17    37 "7"
    //   26   " " 20   "B" 42   02    22 "\""
    // Step 3, PermutePositions: output n takes step 2's position entry n-1:
    //   out  1  2  3  4  5  6  7  8  9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26
    //   from 4 11 18 25  6 13 20  1  8 15 22  3 10 17 24  5 12 19 26  7 14 21  2  9 16 23
    //   code 55 39 32 37 23 30 25 25 C8 34 2E 7C 2B 38 3E 2E 20 38 22 48 2C 23 21 36 24 31
    // Step 4, HexEncodeText: those codes as two upper-case digits each.
    const QByteArray record = QByteArray("10Kv#9z") + char(0xE9);
    const QByteArray expected = "5539323723302525C8342E7C2B383E2E203822482C2321362431";
    const ScramblerTables t = testTables();
    EXPECT_EQ(ScrambleRecord(record, t), expected);
    EXPECT_EQ(UnscrambleRecord(expected, t), record);
}

TEST(Scrambler, RoundTripEveryCharacterAtEveryPosition)
{
    const ScramblerTables t = testTables();
    const QRegularExpression digits52("^[0-9A-F]{52}$");
    for (int pos = 0; pos < 26; ++pos) {
        for (int c = 32; c < 127; ++c) {
            QByteArray record = "10" + QByteArray("PassWord-0123456789abcdef").left(24);
            record[pos] = char(c);
            const QByteArray scrambled = ScrambleRecord(record, t);
            ASSERT_TRUE(digits52.match(QString::fromLatin1(scrambled)).hasMatch()) << pos << " " << c;
            ASSERT_EQ(UnscrambleRecord(scrambled, t), trimmedBlanks(record)) << pos << " " << c;
        }
    }
}

TEST(Scrambler, RoundTripRandomRecordsOfEveryByte)
{
    const ScramblerTables t = testTables();
    QRandomGenerator rng(20240611);
    for (int i = 0; i < 5000; ++i) {
        QByteArray record(26, ' ');
        record[0] = rng.bounded(2) ? '1' : '0';
        record[1] = rng.bounded(2) ? '1' : '0';
        const int length = int(rng.bounded(25));
        for (int k = 0; k < length; ++k)
            record[2 + k] = char(rng.bounded(i % 2 ? 256 : 95) + (i % 2 ? 0 : 32));
        const QByteArray scrambled = ScrambleRecord(record, t);
        ASSERT_EQ(scrambled.size(), 52);
        ASSERT_EQ(UnscrambleRecord(scrambled, t), trimmedBlanks(record)) << i;
    }
}

TEST(Scrambler, RecordIsTrimmedPaddedAndCut)
{
    const ScramblerTables t = testTables();
    const QByteArray pw24 = "abcdefghijklmnopqrstuvwx";
    EXPECT_EQ(UnscrambleRecord(ScrambleRecord("11" + pw24, t), t), "11" + pw24);
    EXPECT_EQ(UnscrambleRecord(ScrambleRecord("11" + pw24 + "y", t), t), "11" + pw24);
    EXPECT_EQ(UnscrambleRecord(ScrambleRecord("01  secret   ", t), t), "01  secret");
    EXPECT_EQ(UnscrambleRecord(ScrambleRecord("   10pw", t), t), "10pw");
    EXPECT_EQ(UnscrambleRecord(ScrambleRecord("", t), t), "");
    // The same record always gives the same digits: the unit compares nothing
    // but it must read back what was written.
    EXPECT_EQ(ScrambleRecord("11pw", t), ScrambleRecord("11pw  ", t));
}

// A password goes through the scrambler without leaving a copy in the clear
// behind: only the record handed back holds it, until its holder wipes it.
TEST(Scrambler, LeavesNoCopyOfThePasswordInTheClear)
{
    if (!kvtest::HeapScanPossible())
        GTEST_SKIP() << "the memory cannot be scanned under the address sanitizer";
    char password[13]; // on the stack: the test's own copy does not count
    for (int i = 0; i < 12; ++i)
        password[i] = char('a' + QRandomGenerator::global()->bounded(26));
    password[12] = '\0';
    const ScramblerTables tables = testTables();
    QByteArray record;
    record.reserve(16);
    record.append("01").append(password, 12);
    const QByteArray digits = ScrambleRecord(record, tables);
    WipeSecret(record);
    EXPECT_EQ(kvtest::CopiesInMemory(password, 12), 0) << "left behind by scrambling";
    QByteArray plain = UnscrambleRecord(digits, tables);
    ASSERT_TRUE(plain.endsWith(QByteArrayView(password, 12)));
    EXPECT_EQ(kvtest::CopiesInMemory(password, 12), 1) << "left behind by unscrambling";
    WipeSecret(plain);
    EXPECT_EQ(kvtest::CopiesInMemory(password, 12), 0);
}

TEST(Scrambler, MalformedDigitsNeverGiveARecord)
{
    const ScramblerTables t = testTables();
    const QByteArray good = ScrambleRecord("11secret", t);
    ASSERT_EQ(UnscrambleRecord(good.toLower(), t), "11secret");

    QByteArray nonHex = good;
    nonHex[17] = 'G';
    QByteArray blank = good;
    blank[0] = ' ';
    QByteArray zeroG = good;
    zeroG[0] = '0';
    zeroG[1] = 'G';
    QByteArray control = good;
    control[51] = '\r';
    const QByteArray cases[] = {
        "",          good.left(51),          good + "0",  good.left(50), nonHex, blank, zeroG, control,
        "ERR:5",     "ERR:13",               QByteArray("ERR:5").leftJustified(52, '0'),
        QByteArray(52, '?'),
    };
    for (const QByteArray& c : cases)
        EXPECT_EQ(UnscrambleRecord(c, t), QByteArray()) << c.constData();
}

TEST(Scrambler, UnusableTablesGiveNothing)
{
    ScramblerTables none;
    EXPECT_EQ(ScrambleRecord("11secret", none), QByteArray());
    EXPECT_EQ(UnscrambleRecord(QByteArray(52, '4'), none), QByteArray());

    ScramblerTables t;
    std::array<int, 26> p = testPermutation();
    EXPECT_FALSE(InitScramblerTables(t, TestKey.left(25), p));
    EXPECT_FALSE(InitScramblerTables(t, TestKey + "x", p));
    QByteArray withBlank = TestKey;
    withBlank[3] = ' ';
    EXPECT_FALSE(InitScramblerTables(t, withBlank, p));
    QByteArray withHigh = TestKey;
    withHigh[3] = char(0xE9);
    EXPECT_FALSE(InitScramblerTables(t, withHigh, p));
    QByteArray withControl = TestKey;
    withControl[3] = '\t';
    EXPECT_FALSE(InitScramblerTables(t, withControl, p));

    std::array<int, 26> dup = p;
    dup[5] = dup[6];
    EXPECT_FALSE(InitScramblerTables(t, TestKey, dup));
    std::array<int, 26> zero = p;
    zero[0] = 0;
    EXPECT_FALSE(InitScramblerTables(t, TestKey, zero));
    std::array<int, 26> big = p;
    big[0] = 27;
    EXPECT_FALSE(InitScramblerTables(t, TestKey, big));
    EXPECT_FALSE(t.ready);
    EXPECT_EQ(ScrambleRecord("11secret", t), QByteArray());

    // A failed install leaves nothing of an earlier good one.
    ASSERT_TRUE(InitScramblerTables(t, TestKey, p));
    EXPECT_FALSE(InitScramblerTables(t, TestKey, dup));
    EXPECT_FALSE(t.ready);
    EXPECT_TRUE(t.ScramblerKey.isEmpty());
}

TEST(Scrambler, PermutationFromSettingsText)
{
    QStringList fields;
    for (int v : testPermutation())
        fields << QString::number(v);
    ScramblerTables fromText;
    ASSERT_TRUE(InitScramblerTables(fromText, TestKey, fields.join(",")));
    EXPECT_EQ(fromText.PositionPermutation, testPermutation());
    ASSERT_TRUE(InitScramblerTables(fromText, TestKey, " " + fields.join(" , ") + "\n"));

    ScramblerTables bad;
    EXPECT_FALSE(InitScramblerTables(bad, TestKey, fields.mid(1).join(",")));
    EXPECT_FALSE(InitScramblerTables(bad, TestKey, (fields + QStringList{"1"}).join(",")));
    QStringList letter = fields;
    letter[4] = "x";
    EXPECT_FALSE(InitScramblerTables(bad, TestKey, letter.join(",")));
    EXPECT_FALSE(InitScramblerTables(bad, TestKey, QString()));
}

TEST(XorScramble, ClassesControlsAndInverse)
{
    EXPECT_EQ(XorScramble("", TestKey), QByteArray());
    EXPECT_EQ(XorScramble("abc", TestKey.left(10)), QByteArray());

    QByteArray all(256, '\0');
    for (int c = 0; c < 256; ++c)
        all[c] = char(c);
    const QByteArray out = XorScramble(all, TestKey); // longer than the key: it repeats
    ASSERT_EQ(out.size(), 256);
    auto cls = [](int c) { return c < 32 ? 0 : c < 64 ? 1 : c < 128 ? 2 : 3; };
    for (int c = 0; c < 256; ++c) {
        const int o = static_cast<unsigned char>(out[c]);
        if (c < 32) {
            EXPECT_EQ(o, c);
        }
        EXPECT_EQ(cls(o), cls(c)) << c;
    }
    EXPECT_EQ(XorScramble(out, TestKey), all);
    // The key repeats every 26 characters.
    EXPECT_EQ(XorScramble(QByteArray(52, 'm'), TestKey).mid(26), XorScramble(QByteArray(26, 'm'), TestKey));
}

TEST(PermutePositions, MovesAndRestores)
{
    const auto p = testPermutation();
    const QByteArray text = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const QByteArray moved = PermutePositions(text, p);
    ASSERT_EQ(moved.size(), 26);
    for (int n = 0; n < 26; ++n)
        EXPECT_EQ(moved[n], text[p[n] - 1]);
    EXPECT_EQ(UnpermutePositions(moved, p), text);
    // Positions beyond a short input contribute nothing.
    EXPECT_EQ(PermutePositions("AB", p).size(), 2);
    EXPECT_EQ(UnpermutePositions(PermutePositions("AB", p), p).size(), 2);

    std::array<int, 26> broken = p;
    broken[0] = broken[1];
    EXPECT_EQ(PermutePositions(text, broken), QByteArray());
    EXPECT_EQ(UnpermutePositions(text, broken), QByteArray());
}

TEST(HexCodec, Encode)
{
    EXPECT_EQ(HexEncodeText(QByteArray(1, '\n')), "0A");
    EXPECT_EQ(HexEncodeText(QByteArray(1, char(255))), "FF");
    EXPECT_EQ(HexEncodeText(QByteArray("\x00 z", 3)), "00207A");
    EXPECT_EQ(HexEncodeText(""), "");
    EXPECT_EQ(CharToHex(""), "ERR:5");
    EXPECT_EQ(CharToHex("\x0b"), "B");
}

TEST(HexCodec, Decode)
{
    EXPECT_EQ(HexDecodeText("0a7aff"), QByteArray("\x0a\x7a\xff", 3));
    EXPECT_EQ(HexDecodeText("ABC"), QByteArray("\xab\x0c", 2));
    EXPECT_EQ(HexDecodeText("0G"), QByteArray(1, char(16)));
    EXPECT_EQ(HexDecodeText("GG"), "ERR:5");
    EXPECT_EQ(HexDecodeText("41GG42"), "ERR:5");
    EXPECT_EQ(HexDecodeText("4/"), "ERR:13");
    EXPECT_EQ(HexDecodeText(""), "");

    EXPECT_EQ(HexToChar("A B"), QByteArray(1, char(0xAB)));
    EXPECT_EQ(HexToChar("A "), QByteArray(1, char(0xA0)));
    EXPECT_EQ(HexToChar("FF"), QByteArray(1, char(0xFF)));
    EXPECT_EQ(HexToChar("100"), "ERR:5");
    EXPECT_EQ(HexToChar("FFFFFFFFFFFF"), "ERR:5");
    EXPECT_EQ(HexToChar("FFFFFFFF-"), "ERR:13");
    EXPECT_EQ(HexToChar("-"), "ERR:13");
}

TEST(WrapErrorText, BreaksAfterEveryFifthBlankUpToTheTwentyFifth)
{
    EXPECT_EQ(WrapErrorText(""), "");
    EXPECT_EQ(WrapErrorText("no blanks"), "no blanks");
    EXPECT_EQ(WrapErrorText("a b c d e f g h i j k l m"),
              "a b c d e \r\nf g h i j \r\nk l m");
    QString thirty;
    for (int i = 0; i < 31; ++i)
        thirty += "w ";
    QString wrapped = WrapErrorText(thirty);
    EXPECT_EQ(wrapped.count("\r\n"), 5);
    EXPECT_EQ(wrapped.remove("\r\n"), thirty);
}

QStringList* capturedMessages = nullptr;
void capture(QtMsgType, const QMessageLogContext&, const QString& msg)
{
    if (capturedMessages)
        *capturedMessages << msg;
}

TEST(Scrambler, WritesNothingToTheLog)
{
    QStringList messages;
    capturedMessages = &messages;
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    const ScramblerTables t = testTables();
    const QByteArray s = ScrambleRecord("11topsecret", t);
    UnscrambleRecord(s, t);
    UnscrambleRecord(s.left(40) + "ZZZZZZZZZZZZ", t);
    UnscrambleRecord("ERR:5", t);
    HexDecodeText("GG");
    ScramblerTables bad;
    InitScramblerTables(bad, "short", testPermutation());
    ScrambleRecord("11topsecret", bad);
    qInstallMessageHandler(previous);
    capturedMessages = nullptr;
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

} // namespace
