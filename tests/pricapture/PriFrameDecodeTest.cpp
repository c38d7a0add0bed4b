/*
 * Tests the decoder that turns binary capture records of ISDN PRI frames into a one-line condensed
 * summary and a multi-line expanded text. As the records built here show, each record starts with
 * an 11-octet header: a length octet, a direction octet, time and date octets, and a two-octet
 * frame number. The LAPD frame follows, and its layer-2 and Q.931 layer-3 fields are decoded.
 * Records are made with the Hex, Record and IRecord helpers and compared with strings joined by
 * Lines. The tests also cover malformed and truncated records, the PriFrameTexts store with its
 * on-demand expanded texts read from several threads, and a golden fixture file.
 */
#include "PriCaptureGenerator.h"
#include "PriTestUtil.h"
#include "pricapture/PriCaptureFile.h"
#include "pricapture/PriFrameDecoder.h"
#include "pricapture/PriFrameTexts.h"

#include <QFile>
#include <QLocale>
#include <atomic>
#include <thread>
#include <gtest/gtest.h>

using namespace kv::pri;
using namespace kv::pri::test;

namespace {

// Lines 1-3 of every expanded text of a record built by Record().
std::string Head(const std::string& frame = "7      ", const std::string& source = "From Network")
{
    // The date octets 09 03 11 of the default record print as month/day/year 03/09/11, and address
    // 02 01 gives Sapi 0, Tei 0 and C/R=1.
    return Lines({"FRAME: " + frame + "SRC: " + source, "DATE/TIME: 03/09/11 12:34:56.78", "L2:  Sapi: 0    Tei: 0    C/R=1"});
}

TEST(PriFrameDecode, SupervisoryFrameExample)
{
    // Octet 0 (0F = 15) is the record length, octet 1 (01) the direction NETWORK, octets 2 to 5
    // the hundredths, seconds, minutes and hours, octets 6 to 8 the day, month and year, and
    // octets 9 and 10 (07 00) the frame number. For control 01 0B, N(r) is 0x0B >> 1 = 5 and P/F
    // is bit 0.
    const QByteArray record = Hex("0F 01 78 56 34 12 09 03 11 07 00 02 01 01 0B");
    EXPECT_EQ(Condensed(record), "   7   NETWORK  RR");
    EXPECT_EQ(Expanded(record), Lines({
                                    "FRAME: 7      SRC: From Network",
                                    "DATE/TIME: 03/09/11 12:34:56.78",
                                    "L2:  Sapi: 0    Tei: 0    C/R=1",
                                    "     RR",
                                    "               N(r): 5    P/F=1",
                                    "L2HEX: 02 01 01 0B ",
                                }));
}

TEST(PriFrameDecode, FrameNumberFieldsUseACommaWhateverTheLocale)
{
    // The default locale is captured so it can be restored at the end. Because EXPECT failures do
    // not return, the restore runs even when a case fails.
    const QLocale before;
    // German formatting groups thousands with a period, so these cases show that the frame number
    // uses a fixed comma.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    struct Case {
        const char* octets; // octets 9 and 10
        std::string condensed;
        std::string line1;
    };
    // Octet 9 holds the tens and units and octet 10 the thousands and hundreds, and each nibble is
    // weighted as a decimal digit. For example, 1A 00 gives 1*10 + 10 = 20, and FF FF gives
    // 15*1000 + 15*100 + 15*10 + 15 = 16,665. The wider values push SRC one column to the right.
    const Case cases[] = {
        {"07 00", "   7   NETWORK  RR", "FRAME: 7      SRC: "},
        {"00 00", "   0   NETWORK  RR", "FRAME: 0      SRC: "},
        {"1A 00", "  20   NETWORK  RR", "FRAME: 20     SRC: "},
        {"99 00", "  99   NETWORK  RR", "FRAME: 99     SRC: "},
        {"00 01", " 100   NETWORK  RR", "FRAME: 100    SRC: "},
        {"99 09", " 999   NETWORK  RR", "FRAME: 999    SRC: "},
        {"00 10", "1,000  NETWORK  RR", "FRAME: 1,000  SRC: "},
        {"34 12", "1,234  NETWORK  RR", "FRAME: 1,234  SRC: "},
        {"99 99", "9,999  NETWORK  RR", "FRAME: 9,999  SRC: "},
        {"FF FF", "16,665  NETWORK  RR", "FRAME: 16,665  SRC: "},
    };
    for (const Case& c : cases) {
        QByteArray record = Hex("0F 01 78 56 34 12 09 03 11 07 00 02 01 01 0B");
        // The frame-number octets sit at offsets 9 and 10 of the record.
        record.replace(9, 2, Hex(c.octets));
        EXPECT_EQ(Condensed(record), c.condensed) << c.octets;
        EXPECT_EQ(Expanded(record).substr(0, c.line1.size()), c.line1) << c.octets;
    }
    QLocale::setDefault(before);
    // FormatFrameNumber also takes plain integers beyond the four-digit range the octets can
    // produce.
    EXPECT_EQ(FormatFrameNumber(1234567), "1,234,567");
}

TEST(PriFrameDecode, UnknownDirectionWritesTwoDashes)
{
    // Directions 0 and 3 have no name. The two dashes are followed directly by the message name or
    // the line break, with no padding.
    for (std::uint8_t direction : {0, 3, 0xFC}) {
        const QByteArray record = Record(Hex("02 01 01 0B"), 7, direction);
        EXPECT_EQ(Condensed(record), "   7   --RR");
        EXPECT_EQ(Expanded(record).substr(0, 25), "FRAME: 7      SRC: --\r\nDA");
    }
    // Only the two low bits count.
    EXPECT_EQ(Condensed(Record(Hex("02 01 01 0B"), 7, 0xFE)), "   7   SITE     RR");
}

TEST(PriFrameDecode, TimeStampTakesNibblesAsTheyAre)
{
    kv::pri::testgen::Frame f;
    f.lapd = Hex("02 01 01 0B");
    f.month = 12;
    f.day = 31;
    f.year = 99;
    f.hour = 0;
    f.minute = 5;
    f.second = 0;
    f.hundredths = 9;
    QByteArray record = kv::pri::testgen::CaptureRecord(f);
    EXPECT_NE(Expanded(record).find("\r\nDATE/TIME: 12/31/99 00:05:00.09\r\n"), std::string::npos);
    // Each octet is read as two nibbles, so the high nibble F adds 15*10: 0xFF reads as 165, and
    // 0x1A reads as 20.
    record[7] = char(0xFF); // month 165
    record[2] = char(0x1A); // hundredths 20
    EXPECT_NE(Expanded(record).find("\r\nDATE/TIME: 165/31/99 00:05:00.20\r\n"), std::string::npos);
}

TEST(PriFrameDecode, AddressLine)
{
    struct Case {
        const char* address;
        std::string line;
    };
    // Sapi is the first octet shifted right by 2, C/R is its bit 1, and Tei is the second octet
    // shifted right by 1. For example, FC FF gives 63, C/R=0 and 127.
    const Case cases[] = {
        {"02 01", "L2:  Sapi: 0    Tei: 0    C/R=1"},
        {"06 01", "L2:  Sapi: 1    Tei: 0    C/R=1"},
        {"FC FF", "L2:  Sapi: 63   Tei: 127  C/R=0"},
        {"40 15", "L2:  Sapi: 16   Tei: 10   C/R=0"},
    };
    for (const Case& c : cases) {
        const std::string text = Expanded(Record(Hex(c.address) + Hex("01 0B")));
        EXPECT_NE(text.find("\r\n" + c.line + "\r\n"), std::string::npos) << c.address;
        // Sapi and Tei are printed in fixed-width columns, so every address line is 31 characters
        // long.
        EXPECT_EQ(c.line.size(), 31u);
    }
}

TEST(PriFrameDecode, UnnumberedFrames)
{
    struct Case {
        const char* lapd;
        std::string name;
        char pf;
    };
    // U frames are named from the control octet with the P/F bit (0x10) masked off. For example,
    // 7F and 6F are both SABME with P/F 1 and 0. Controls without a name shown here, including 03,
    // print "--".
    const Case cases[] = {
        {"02 01 7F", "SABME", '1'}, {"02 01 6F", "SABME", '0'}, {"00 01 73", "UA", '1'},
        {"00 01 1F", "DM", '1'},    {"02 01 53", "DISC", '1'},  {"00 01 87", "FRMR", '0'},
        {"02 01 03", "--", '0'},    {"02 01 13", "--", '1'},    {"02 01 AF", "--", '0'},
    };
    for (const Case& c : cases) {
        const QByteArray lapd = Hex(c.lapd);
        const std::string text = Expanded(Record(lapd));
        EXPECT_EQ(Condensed(Record(lapd)), "   7   NETWORK  " + c.name);
        // The 26 spaces put P/F in the same column as in the S-frame line "               N(r): 5
        // P/F=1".
        const std::string tail = Lines({"     " + c.name, std::string(26, ' ') + "P/F=" + c.pf,
                                        "L2HEX: " + QByteArray(c.lapd).toStdString() + " "});
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << c.lapd;
    }
    // A UI frame's information field is not dumped.
    const std::string ui = Expanded(Record(Hex("FC FF 03 0F 12 34 01 FF")));
    // The 18 characters cover "L2HEX: FC FF 03 \r\n", so only the address and control octets are
    // dumped and the information octets are not.
    EXPECT_EQ(ui.substr(ui.size() - 18), "L2HEX: FC FF 03 \r\n");
}

TEST(PriFrameDecode, SupervisoryAndInformationControlFields)
{
    // S frames are told apart by control octet 01, 05 or 09 (RR, RNR, REJ). 0D has no name.
    EXPECT_EQ(Expanded(Record(Hex("02 01 05 00"))), Head() + Lines({"     RNR", "               N(r): 0    P/F=0", "L2HEX: 02 01 05 00 "}));
    EXPECT_EQ(Expanded(Record(Hex("02 01 09 FF"))), Head() + Lines({"     REJ", "               N(r): 127  P/F=1", "L2HEX: 02 01 09 FF "}));
    EXPECT_EQ(Condensed(Record(Hex("02 01 0D 00"))), "   7   NETWORK  --");

    const std::string i1 = Expanded(IRecord(Hex("08 01 05 05")));
    EXPECT_NE(i1.find(Lines({"     INFO", "     N(s): 1   N(r): 1    P/F=1", "L2HEX: 02 01 02 03 "})), std::string::npos);
    const std::string i2 = Expanded(Record(Hex("02 01 FE FF 08 01 05 05")));
    EXPECT_NE(i2.find("\r\n     N(s): 127 N(r): 127  P/F=1\r\n"), std::string::npos);
    // Control 14 0A gives N(s) = 0x14 >> 1 = 10, N(r) = 0x0A >> 1 = 5 and P/F = 0 (bit 0 of 0A).
    const std::string i3 = Expanded(Record(Hex("02 01 14 0A 08 01 05 05")));
    EXPECT_NE(i3.find("\r\n     N(s): 10  N(r): 5    P/F=0\r\n"), std::string::npos);
}

TEST(PriFrameDecode, SetupMessageExample)
{
    // The layer-3 octets are protocol discriminator 08, call-reference length 1, call reference 05
    // and message 05 (SETUP). Then come element 04 (length 3) and element 18 (length 3). A2 has
    // its high bit set, so it is a single-octet element with no length.
    const QByteArray record = IRecord(Hex("08 01 05 05 04 03 80 90 A2 18 03 A9 83 81"));
    EXPECT_EQ(Condensed(record), "   7   NETWORK  SETUP         5");
    EXPECT_EQ(Expanded(record), Head() + Lines({
                                             "     INFO",
                                             "     N(s): 1   N(r): 1    P/F=1",
                                             "L2HEX: 02 01 02 03 ",
                                             "L3:  PD: Q.931    CR(ORIG): 5",
                                             "M05: SETUP",
                                             "I04: BEARER CAPABILITY",
                                             "     Speech",
                                             "     64 kbit/s",
                                             "     Mu-law",
                                             "I18: CHANNEL IDENTIFICATION",
                                             "     Exclusive",
                                             "     Channel = 1",
                                             "L3HEX: 08 01 05 05 04 03 80 90 ",
                                             "       A2 18 03 A9 83 81 ",
                                         }));
}

TEST(PriFrameDecode, CallReferenceStartsInColumn31)
{
    struct Case {
        const char* layer3;
        int number;
        std::uint8_t direction;
        std::string condensed;
    };
    // The call reference is the last call-reference octet masked with 0x7F, and the flag comes
    // from bit 7 of the first. For example, 81 C5 gives 0xC5 & 0x7F = 69 with DEST. After an
    // unnamed direction "--" the line is shorter, so the message name is padded to keep the value
    // at column 31.
    const Case cases[] = {
        {"08 02 80 05 5A", 7, 1, "   7   NETWORK  RELEASE COMP  5"},
        {"08 02 81 C5 05", 1234, 2, "1,234  SITE     SETUP         69"},
        {"08 01 7F 07", 999, 1, " 999   NETWORK  CONNECT       127"},
        {"08 02 00 00 4D", 20, 2, "  20   SITE     RELEASE       0"},
        {"08 02 80 05 05", 7, 0, "   7   --SETUP               5"},       // 29 characters before the value
        {"08 02 80 05 5A", 7, 3, "   7   --RELEASE COMP         5"},      // padded to 30
        {"08 02 80 05 07", 7, 3, "   7   --CONNECT              5"},
        {"08 02 80 05 75", 7, 2, "   7   SITE     STATUS ENQ    5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Condensed(IRecord(Hex(c.layer3), c.number, c.direction)), c.condensed) << c.layer3;

    // Frame number 10000 and more (nibbles above 9): still column 31.
    QByteArray record = IRecord(Hex("08 02 80 05 05"));
    // A frame number of 16,665 is one character wider than a four-digit one, so one padding space
    // is dropped.
    record[9] = char(0xFF);
    record[10] = char(0xFF);
    EXPECT_EQ(Condensed(record), "16,665  NETWORK  SETUP        5");
    // The zero-based index 30 is column 31.
    EXPECT_EQ(Condensed(record).find('5', 20), 30u);
    // S and U frames leave columns 29 to 33 empty.
    EXPECT_LT(Condensed(Record(Hex("02 01 01 0B"))).size(), 29u);
}

TEST(PriFrameDecode, MessageHeaderVariants)
{
    struct Case {
        const char* layer3;
        std::string header;
        std::string message;
        std::string condensedTail;
    };
    // With a zero-length call reference, the flag is still taken from the octet after the length.
    // 7D gives ORIG and FD gives DEST, with value 0. Message names depend on the protocol
    // discriminator: 0F is SERVICE under 03 (MAINT) and CONNECT ACK under 08. An unnamed
    // discriminator such as 41 uses the Q.931 names.
    const Case cases[] = {
        {"08 00 7D", "L3:  PD: Q.931    CR(ORIG): 0", "M7D: STATUS", "STATUS        0"},
        {"08 00 FD", "L3:  PD: Q.931    CR(DEST): 0", "MFD: UNKNOWN", "UNKNOWN       0"},
        {"08 02 81 C5 05", "L3:  PD: Q.931    CR(DEST): 69", "M05: SETUP", "SETUP         69"},
        {"08 02 01 C5 05", "L3:  PD: Q.931    CR(ORIG): 69", "M05: SETUP", "SETUP         69"},
        {"03 02 80 01 0F", "L3:  PD: MAINT    CR(DEST): 1", "M0F: SERVICE", "SERVICE       1"},
        {"08 02 80 01 0F", "L3:  PD: Q.931    CR(DEST): 1", "M0F: CONNECT ACK", "CONNECT ACK   1"},
        {"03 02 80 01 07", "L3:  PD: MAINT    CR(DEST): 1", "M07: SERVICE ACK", "SERVICE ACK   1"},
        {"03 02 80 01 05", "L3:  PD: MAINT    CR(DEST): 1", "M05: UNKNOWN", "UNKNOWN       1"},
        {"41 02 80 01 05", "L3:  PD: --       CR(DEST): 1", "M05: SETUP", "SETUP         1"},
        {"08 01 05 7B", "L3:  PD: Q.931    CR(ORIG): 5", "M7B: UNKNOWN", "UNKNOWN       5"},
        {"08 03 80 12 34 5A", "L3:  PD: Q.931    CR(DEST): 52", "M5A: RELEASE COMP", "RELEASE COMP  52"},
    };
    for (const Case& c : cases) {
        const QByteArray record = IRecord(Hex(c.layer3));
        EXPECT_EQ(Layer3Block(Expanded(record)), Lines({c.header, c.message})) << c.layer3;
        EXPECT_EQ(Condensed(record).substr(16), c.condensedTail) << c.layer3;
    }
}

TEST(PriFrameDecode, InformationElementWalk)
{
    struct Case {
        const char* elements; // after "08 01 05 05"
        std::vector<std::string> lines;
    };
    // Octets with the high bit set are single-octet elements. Every other octet is followed by a
    // length octet and that many content octets. Identifiers without a name print "--".
    const Case cases[] = {
        {"", {}},
        {"A1 96 6C 01 80", {"IA1: --", "I96: --", "I6C: CALLING PARTY NUMBER"}},
        {"7E 02 01 02 00 00 1E 02 82 83", {"I7E: --", "I00: --", "I1E: PROGRESS INDICATOR"}},
        {"27 01 80 32 01 00 A0", {"I27: NOTIFICATION INDICATOR", "I32: INFORMATION REQUEST", "IA0: --"}},
        // The last octet is an identifier: its title line, then its length is missing.
        {"1E 02 82 83 70", {"I1E: PROGRESS INDICATOR", "I70: CALLED PARTY NUMBER", "     ** Element Incomplete **"}},
        // A length beyond the record: shown as far as it goes and marked.
        {"1E 09 82 83", {"I1E: PROGRESS INDICATOR", "     ** Element Incomplete **"}},
    };
    for (const Case& c : cases) {
        std::string expected = Lines({"L3:  PD: Q.931    CR(ORIG): 5", "M05: SETUP"});
        for (const std::string& l : c.lines)
            expected += l + "\r\n";
        // Layer3Block cuts the text down to the L3 header, message and element lines, so the hex
        // dump is left out of the comparison.
        EXPECT_EQ(Layer3Block(Expanded(IRecord(Hex("08 01 05 05") + Hex(c.elements)))), expected) << c.elements;
    }
}

TEST(PriFrameDecode, Layer3DumpInLinesOfEight)
{
    // Each L3HEX line holds up to eight octets, and continuation lines are indented seven spaces
    // to line up under the first octet.
    const std::string eight = Expanded(IRecord(Hex("08 01 05 05 1E 02 82 83")));
    EXPECT_EQ(eight.substr(eight.find("L3HEX")), "L3HEX: 08 01 05 05 1E 02 82 83 \r\n");
    const std::string nine = Expanded(IRecord(Hex("08 01 05 05 1E 03 82 83 84")));
    EXPECT_EQ(nine.substr(nine.find("L3HEX")), "L3HEX: 08 01 05 05 1E 03 82 83 \r\n       84 \r\n");
    const std::string seventeen = Expanded(IRecord(Hex("08 01 05 05 1E 0B 00 01 02 03 04 05 06 07 08 09 0A")));
    EXPECT_EQ(seventeen.substr(seventeen.find("L3HEX")),
              "L3HEX: 08 01 05 05 1E 0B 00 01 \r\n       02 03 04 05 06 07 08 09 \r\n       0A \r\n");

    QByteArray text = "X: ";
    // The arguments are start 1 and count 2, so only the octets at positions 1 and 2 are appended
    // after the existing text.
    FormatHexDump(text, Hex("00 0A FF 10"), 1, 2, false);
    EXPECT_EQ(text, "X: 0A FF ");
    FormatHexDump(text, Hex("00 0A FF 10"), 3, 10, false); // positions outside the data are left out
    EXPECT_EQ(text, "X: 0A FF 10 ");
}

// The cases are an empty layer 3, a header cut before its call reference or message type, and a
// call-reference length (FF) that runs past the record.
TEST(PriFrameDecode, InformationFrameWithoutCompleteMessageHeader)
{
    // No layer-3 octets at all, then a header cut before the message type.
    for (const char* layer3 : {"", "08", "08 02", "08 02 80", "08 02 80 05", "08 FF 80 05 05"}) {
        const QByteArray record = IRecord(Hex(layer3));
        EXPECT_EQ(Condensed(record), "   7   NETWORK  INFO") << layer3;
        const std::string text = Expanded(record);
        // The dump still lists whatever layer-3 octets exist, and is empty after "L3HEX: " when
        // there are none.
        const std::string dump = std::string("L3HEX: ") + (*layer3 ? QByteArray(layer3).toStdString() + " " : "");
        EXPECT_EQ(text.substr(text.find("L2HEX")),
                  Lines({"L2HEX: 02 01 02 03 ", "L3:  ** Message Header Incomplete **", dump}))
            << layer3;
        EXPECT_EQ(text.find("CR("), std::string::npos);
    }
}

TEST(PriFrameDecode, ShortRecordsNeverReadTheNextRecord)
{
    // An S frame whose length octet leaves out its second control octet; the
    // next record's octets are not taken as N(r).
    QByteArray shortS = Record(Hex("02 01 01 0B"));
    // Dropping the last octet and setting the length to 14 makes the record end after control 01.
    // The record that follows starts at offset 14.
    shortS.chop(1);
    shortS[0] = char(14);
    const QByteArray data = shortS + Record(Hex("02 01 01 0B"));
    // Missing fields print as blanks, and the record is marked incomplete instead of borrowing
    // octets from the next record.
    EXPECT_EQ(Expanded(data), Head() + Lines({"     RR", "               N(r):      P/F=", "L2HEX: 02 01 01 ", "** Record Incomplete **"}));
    EXPECT_EQ(Expanded(data, 14), Expanded(Record(Hex("02 01 01 0B"))));

    // A record of one octet: empty fields, never a crash.
    const std::string one = Expanded(Hex("01 0F 01 78"));
    // A length of 1 covers only the length octet itself, so the octets 0F 01 78 after it are not
    // read.
    EXPECT_EQ(one, Lines({"FRAME:        SRC: --", "DATE/TIME: ", "L2:  Sapi:      Tei:      C/R=", "     --", "L2HEX: ",
                          "** Record Incomplete **"}));
    EXPECT_EQ(Condensed(Hex("01")), "       ----"); // no number, direction "--", kind unknown "--"
    // Outside the data altogether.
    EXPECT_FALSE(DecodeCaptureRecord(Hex("0F"), 5).expandedText.isEmpty());
}

TEST(PriFrameDecode, RecordCutByTheEndOfTheData)
{
    const QByteArray full = IRecord(Hex("08 01 05 05 04 03 80 90 A2 18 03 A9 83 81"));
    // Dropping two octets removes 83 81, so element 18 with declared length 3 keeps only A9.
    const QByteArray cut = full.left(full.size() - 2);
    const std::string text = Expanded(cut);
    EXPECT_EQ(text.substr(text.find("I18")), Lines({"I18: CHANNEL IDENTIFICATION", "     Exclusive", "     ** Element Incomplete **",
                                                   "L3HEX: 08 01 05 05 04 03 80 90 ", "       A2 18 03 A9 ",
                                                   "** Record Incomplete **"}));
    // Cut at an element boundary: no element is marked, the record is.
    const std::string atBoundary = Expanded(full.left(full.size() - 5));
    // These 27 characters are a line break followed by "** Record Incomplete **\r\n".
    EXPECT_EQ(atBoundary.substr(atBoundary.size() - 27), "\r\n** Record Incomplete **\r\n");
    EXPECT_EQ(atBoundary.find("Element Incomplete"), std::string::npos);
}

TEST(PriFrameDecode, ReusedArraysGiveFreshTexts)
{
    QByteArray condensed, expanded;
    DecodeCaptureRecord(IRecord(Hex("08 01 05 05 04 03 80 90 A2")), 0, condensed, expanded);
    const QByteArray kept = expanded;
    // The second call overwrites both arrays completely, so no text from the longer SETUP decode
    // is left behind.
    DecodeCaptureRecord(Record(Hex("02 01 01 0B")), 0, condensed, expanded);
    EXPECT_EQ(condensed, "   7   NETWORK  RR");
    EXPECT_EQ(expanded.toStdString(), Expanded(Record(Hex("02 01 01 0B"))));
    EXPECT_NE(kept.indexOf("M05: SETUP"), -1); // a copy the caller kept is untouched
}

TEST(PriFrameDecode, FrameTextStoreKeepsEveryFrame)
{
    const QByteArray data = Record(Hex("02 01 01 0B"), 1) + IRecord(Hex("08 02 80 05 5A"), 2);
    PriFrameTexts store;
    // CaptureRecordAt stops the walk when no record starts at r, and NextCaptureRecord steps by
    // each record's length octet.
    for (qsizetype r = 0; CaptureRecordAt(data, r); r = NextCaptureRecord(data, r))
        store.appendRecord(data, r);
    // Texts given directly are stored as they are, between decoded records.
    store.append("   3   SITE     UA", "FRAME: 3\r\n");
    for (int i = 0; i < 5000; ++i) // several blocks
        store.appendRecord(data, 0);
    ASSERT_EQ(store.size(), 5003);
    EXPECT_EQ(store.condensedLine(0), "   1   NETWORK  RR");
    EXPECT_EQ(store.condensedLine(1), "   2   NETWORK  RELEASE COMP  5");
    // The first record is 11 header octets plus 4 LAPD octets, so the second starts at offset 15.
    EXPECT_EQ(store.expandedText(1).toByteArray().toStdString(), Expanded(data, 15));
    EXPECT_EQ(store.condensedLine(2), "   3   SITE     UA");
    EXPECT_EQ(store.expandedText(2), "FRAME: 3\r\n");
    EXPECT_EQ(store.expandedText(5002).toByteArray().toStdString(), Expanded(data, 0));
    // Once every expanded text has been asked for, the store is still little
    // more than its text.
    for (qsizetype i = 0; i < store.size(); ++i)
        store.expandedText(i);
    // Asking for every expanded text must not make memory grow well beyond the text it holds.
    EXPECT_LT(store.memoryBytes(), 2 * store.textBytes());
}

TEST(PriFrameDecode, ExpandedTextsDecodedOnDemandFromSeveralThreads)
{
    // Records cut short by the end of the data are kept as far as they go.
    const std::vector<testgen::Frame> generated = testgen::Generate(5, 3000);
    QByteArray data;
    for (const testgen::Frame& f : generated)
        data += testgen::CaptureRecord(f);
    // Chopping 7 octets cuts the last record short, and the walk still stores it.
    data.chop(7);
    PriFrameTexts store;
    std::vector<qsizetype> offsets;
    for (qsizetype r = 0; CaptureRecordAt(data, r); r = NextCaptureRecord(data, r)) {
        store.appendRecord(data, r);
        offsets.push_back(r);
    }
    // The pointer is kept so the end of the test can check that later decodes do not move this
    // text.
    const QByteArrayView first = store.expandedText(0);
    // Four readers at once, each over every frame from its own starting row.
    std::vector<std::thread> readers;
    std::atomic<int> mismatches{0};
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&, t] {
            const qsizetype n = store.size();
            for (qsizetype k = 0; k < n; ++k) {
                // Each reader starts a quarter further along. For example, with n = 3000, reader 1
                // starts at row 750 and wraps past the end, so the threads ask for the same rows
                // at different times.
                const qsizetype i = (k + t * n / 4) % n;
                const DecodedFrame frame = DecodeCaptureRecord(data, offsets[static_cast<std::size_t>(i)]);
                // The count is atomic because all four threads update it.
                if (store.expandedText(i) != frame.expandedText || store.condensedLine(i) != frame.condensedLine)
                    ++mismatches;
            }
        });
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(store.size(), qsizetype(generated.size()));
    EXPECT_TRUE(store.expandedText(store.size() - 1).endsWith("** Record Incomplete **\r\n"));
    // A text handed out stays where it was.
    EXPECT_EQ(store.expandedText(0).data(), first.data());
}

TEST(PriFrameDecode, FixtureFileMatchesItsGoldenText)
{
    const PriCaptureFile file = ReadCaptureFile(KELVARA_TEST_DATA "/pri/KVA_0001.DAT");
    ASSERT_EQ(file.variant, CaptureVariant::Binary);
    QByteArray actual = file.siteLine + "\r\n";
    const QByteArrayView data = file.recordData();
    std::vector<DecodedFrame> frames;
    for (qsizetype r = 0; CaptureRecordAt(data, r); r = NextCaptureRecord(data, r))
        frames.push_back(DecodeCaptureRecord(data, r));
    for (const DecodedFrame& f : frames)
        actual += f.condensedLine + "\r\n";
    for (const DecodedFrame& f : frames)
        actual += f.expandedText;

    const QString goldenPath = KELVARA_TEST_DATA "/pri/KVA_0001.golden.txt";
    // When this variable is set, the golden file is rewritten from the current output before the
    // comparison, so the test then passes by construction.
    if (qEnvironmentVariableIsSet("KELVARA_UPDATE_GOLDEN")) {
        QFile out(goldenPath);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(actual);
    }
    QFile golden(goldenPath);
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    EXPECT_EQ(actual.toStdString(), golden.readAll().toStdString());

    // The decode written out reads back as a text-variant listing of the same frames.
    const PriCaptureFile listing = ParseCaptureFile(actual);
    ASSERT_EQ(listing.variant, CaptureVariant::Text);
    const TextListing split = SplitTextListing(listing.listingText());
    ASSERT_EQ(split.condensedLines.size(), qsizetype(frames.size()));
    ASSERT_EQ(split.expandedTexts.size(), qsizetype(frames.size()));
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(split.condensedLines[qsizetype(i)], frames[i].condensedLine);
        EXPECT_EQ(split.expandedTexts[qsizetype(i)], frames[i].expandedText);
    }
}

} // namespace
