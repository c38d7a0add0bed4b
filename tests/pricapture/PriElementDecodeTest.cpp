// Detail lines of the information elements, from their example tables. Each
// case is one or more elements after a SETUP header; the expected lines are
// the element lines of the layer-3 block (title and detail lines).

#include "PriTestUtil.h"

#include <gtest/gtest.h>

#include <cctype>

using namespace kv::pri::test;

namespace {

struct Case {
    // Element octets only; elementLines puts the SETUP header in front and wraps them in a record.
    std::string elements; // hexadecimal, after "08 01 05 05"
    std::vector<std::string> lines;
};

// Already carries its five-space indent, so expectCases leaves it as written.
const std::string kMarker = "     ** Element Incomplete **";

std::string elementLines(const std::string& elements)
{
    // The header below expects protocol Q.931, call reference 5 and SETUP, so every case decodes
    // as elements of a SETUP.
    const std::string block = Layer3Block(Expanded(IRecord(Hex("08 01 05 05") + Hex(elements.c_str()))));
    const std::string header = Lines({"L3:  PD: Q.931    CR(ORIG): 5", "M05: SETUP"});
    // A starts-with test; without the header the whole block comes back with a prefix, so a
    // failure shows what was decoded instead of matching by chance.
    return block.rfind(header, 0) == 0 ? block.substr(header.size()) : "(no header) " + block;
}

// "I", two hexadecimal digits, ": ": an element's title line.
bool isTitle(const std::string& line)
{
    // size > 4 ensures indices 1..4 exist; "I04: BEARER CAPABILITY" and "IA1: --" are titles,
    // while "Interface ID = 1" is not because 'n' is not a hex digit.
    return line.size() > 4 && line[0] == 'I' && std::isxdigit(static_cast<unsigned char>(line[1]))
        && std::isxdigit(static_cast<unsigned char>(line[2])) && line.compare(3, 2, ": ") == 0;
}

void expectCases(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        std::string expected;
        for (const std::string& l : c.lines)
            expected += (isTitle(l) || l == kMarker ? l : "     " + l) + "\r\n";
        EXPECT_EQ(elementLines(c.elements), expected) << c.elements;
    }
}

std::string hexOf(const std::string& text)
{
    // Turns ASCII text into space-separated hex, so name and digit cases can be written as
    // readable strings.
    return QByteArray::fromStdString(text).toHex(' ').toStdString();
}

TEST(PriElementDecode, ChangeStatusBearerCapabilityCause)
{
    // A third bearer octet other than 0xA2 or 0xA3 adds no law line, a cause diagnostic adds no
    // line, and with bit 8 of the location octet clear the expected cause is 0 and the next octet
    // adds nothing.
    expectCases({
        {"01 01 C1", {"I01: CHANGE STATUS", "Channel", "Maintenance"}},
        {"01 01 86", {"I01: CHANGE STATUS", "Reserved", "--"}},
        {"04 03 80 90 A2", {"I04: BEARER CAPABILITY", "Speech", "64 kbit/s", "Mu-law"}},
        {"04 03 90 90 A3", {"I04: BEARER CAPABILITY", "3.1 kHz Audio", "64 kbit/s", "A-law"}},
        {"04 03 80 90 A1", {"I04: BEARER CAPABILITY", "Speech", "64 kbit/s"}},
        {"04 02 88 90", {"I04: BEARER CAPABILITY", "Unrestricted Digital", "64 kbit/s"}},
        {"04 02 80 90", {"I04: BEARER CAPABILITY", "Speech", "64 kbit/s"}},
        {"04 04 88 90 21 8F", {"I04: BEARER CAPABILITY", "Unrestricted Digital", "64 kbit/s", "Rate Adaption = 56 kbit/s"}},
        {"04 04 88 90 21 8E", {"I04: BEARER CAPABILITY", "Unrestricted Digital", "64 kbit/s"}},
        {"04 03 88 98 86", {"I04: BEARER CAPABILITY", "Unrestricted Digital", "Multirate", "Rate Multiplier = 6"}},
        {"04 03 88 95 A2", {"I04: BEARER CAPABILITY", "Unrestricted Digital", "1,536 kbit/s"}},
        {"04 03 89 90 A2", {"I04: BEARER CAPABILITY", "Restricted Digital", "64 kbit/s"}},
        {"04 03 A0 90 A2", {"I04: BEARER CAPABILITY", "--", "64 kbit/s"}},
        {"08 02 81 90", {"I08: CAUSE", "Priv Ntwrk Srvng Local User", "Cause Code = 16", "Normal Call Clearing"}},
        {"08 03 81 90 05", {"I08: CAUSE", "Priv Ntwrk Srvng Local User", "Cause Code = 16", "Normal Call Clearing"}},
        {"08 03 01 80 90", {"I08: CAUSE", "Priv Ntwrk Srvng Local User", "Cause Code = 0", "--"}},
        {"08 02 8A 90", {"I08: CAUSE", "--", "Cause Code = 16", "Normal Call Clearing"}},
        {"08 02 80 FF", {"I08: CAUSE", "User", "Cause Code = 127", "Interworking, Unspecified"}},
    });
}

TEST(PriElementDecode, CallStateChannelDisplayTransitRestart)
{
    // 0x19 is 25 octets, the prefix plus 24 letters, yet only the first 17 letters are expected;
    // the trailing 1E 00 shows decoding resumes at the next element.
    const std::string display25 = "28 19 B1 " + hexOf("ABCDEFGHIJKLMNOPQRSTUVWX") + " 1E 00";
    // 0x0A is 10 octets, the prefix plus nine digits, of which only six are expected.
    const std::string transit10 = "78 0A A1 " + hexOf("123456789") + " 1E 00";
    // Call state 0x4A decodes like 0x0A, so its top two bits are ignored; slot map octets print in
    // hex without leading zeros, and octets after the first three of a slot map, or after a
    // channel number, add no line.
    expectCases({
        {"14 01 0A", {"I14: CALL STATE", "Active"}},
        {"14 01 4A", {"I14: CALL STATE", "Active"}},
        {"14 01 11", {"I14: CALL STATE", "--"}},
        {"14 01 3D", {"I14: CALL STATE", "Restart Request"}},
        {"18 03 A9 83 97", {"I18: CHANNEL IDENTIFICATION", "Exclusive", "Channel = 23"}},
        {"18 04 E9 81 83 85", {"I18: CHANNEL IDENTIFICATION", "Exclusive", "Interface ID = 1", "Channel = 5"}},
        {"18 05 A1 93 00 00 07", {"I18: CHANNEL IDENTIFICATION", "Preferred", "Slot Map = 0,0,7"}},
        {"18 06 A1 93 00 01 00 80", {"I18: CHANNEL IDENTIFICATION", "Preferred", "Slot Map = 0,1,0"}},
        {"18 05 A1 93 FF 1A 0C", {"I18: CHANNEL IDENTIFICATION", "Preferred", "Slot Map = FF,1A,C"}},
        {"18 04 A9 83 01 82", {"I18: CHANNEL IDENTIFICATION", "Exclusive", "Channel = 1"}},
        {"28 04 B1 41 42 43", {"I28: DISPLAY", "Included", "Calling Party Name", "ABC"}},
        {"28 04 92 41 42 43", {"I28: DISPLAY", "Requested", "Connected Party Name", "ABC"}},
        {"28 04 A2 41 42 43", {"I28: DISPLAY", "--", "Connected Party Name", "ABC"}},
        {"28 01 B1", {"I28: DISPLAY", "Included", "Calling Party Name"}},
        {"28 02 C5 E9", {"I28: DISPLAY", "--", "Original Called Party Name", "\xE9"}},
        {display25, {"I28: DISPLAY", "Included", "Calling Party Name", "ABCDEFGHIJKLMNOPQ", "I1E: PROGRESS INDICATOR"}},
        {"78 05 A1 30 32 38 38", {"I78: TRANSIT NETWORK SELECTION", "National Network ID", "Carrier ID Code", "0288"}},
        {"78 01 83", {"I78: TRANSIT NETWORK SELECTION", "User Specified", "Data Network ID Code"}},
        {transit10, {"I78: TRANSIT NETWORK SELECTION", "National Network ID", "Carrier ID Code", "123456",
                     "I1E: PROGRESS INDICATOR"}},
        {"79 01 80", {"I79: RESTART INDICATOR", "Indicated Channel"}},
        {"79 01 87", {"I79: RESTART INDICATOR", "All Channels"}},
        {"79 01 86", {"I79: RESTART INDICATOR", "All Channels"}},
    });
}

TEST(PriElementDecode, NumberElements)
{
    // Ten digits plus two header octets give the length 0x0C used below.
    const std::string ten = hexOf("9085550123");
    // 0x14 is 20 octets, two header octets and 18 digits, of which 14 are expected.
    const std::string twenty = "6C 14 21 83 " + hexOf("123456789012345678") + " 1E 00";
    // 0x1E is 30 octets; octet 3 is 0x81 with bit 8 set, so 0xB5 is read as the first digit and 26
    // characters are expected.
    const std::string thirty = "70 1E 81 B5 " + hexOf("2345678901234567890123456789") + " 1E 00";
    // A called party number never reads a presentation octet, so in 70 03 21 83 35 the 0x83 is
    // expected among the digits.
    expectCases({
        {"6C 0C 21 83 " + ten, {"I6C: CALLING PARTY NUMBER", "National Number", "ISDN Numbering Plan", "Presentation Allowed",
                                "Network Provided", "9085550123"}},
        {"0C 0C 21 83 " + ten, {"I0C: CONNECT NUMBER", "National Number", "ISDN Numbering Plan", "Presentation Allowed",
                                "Network Provided", "9085550123"}},
        {"70 03 80 35 36", {"I70: CALLED PARTY NUMBER", "56"}},
        {"70 02 D5 31", {"I70: CALLED PARTY NUMBER", "--", "--", "1"}},
        {"70 04 C1 2A 31 23", {"I70: CALLED PARTY NUMBER", "Subscriber Number", "ISDN Numbering Plan", "*1#"}},
        {"6C 03 21 35 36", {"I6C: CALLING PARTY NUMBER", "National Number", "ISDN Numbering Plan", "56"}},
        {"6C 04 11 A1 35 36", {"I6C: CALLING PARTY NUMBER", "International Number", "ISDN Numbering Plan",
                               "Presentation Restricted", "User, Verified and Passed", "56"}},
        {"6C 03 49 C2 35", {"I6C: CALLING PARTY NUMBER", "Subscriber Number", "Private Numbering Plan",
                            "Number Not Available", "User, Verified and Failed", "5"}},
        {"6C 02 21 E3", {"I6C: CALLING PARTY NUMBER", "National Number", "ISDN Numbering Plan", "--", "Network Provided"}},
        {twenty, {"I6C: CALLING PARTY NUMBER", "National Number", "ISDN Numbering Plan", "Presentation Allowed",
                  "Network Provided", "12345678901234", "I1E: PROGRESS INDICATOR"}},
        {thirty, {"I70: CALLED PARTY NUMBER", "ISDN Numbering Plan", "\xB5" "2345678901234567890123456",
                  "I1E: PROGRESS INDICATOR"}},
        {"73 08 21 80 81 C0 81 35 36 37", {"I73: ORIGINAL CALLED NUMBER", "National Number", "ISDN Numbering Plan",
                                           "Presentation Allowed", "User, Not Screened", "Call Forwarding Busy",
                                           "CFNR Indicator = True", "Redirection Counter = 1", "567"}},
        {"76 08 21 80 81 C0 81 35 36 37", {"I76: REDIRECTION NUMBER", "National Number", "ISDN Numbering Plan",
                                           "Presentation Allowed", "User, Not Screened", "Call Forwarding Busy",
                                           "CFNR Indicator = True", "Redirection Counter = 1", "567"}},
        {"76 07 21 A3 8F 80 03 39 38", {"I76: REDIRECTION NUMBER", "National Number", "ISDN Numbering Plan",
                                        "Presentation Restricted", "Network Provided", "Call Forwarding Uncond",
                                        "CFNR Indicator = False", "Redirection Counter = 3", "98"}},
        {"73 05 21 80 8D 35 36", {"I73: ORIGINAL CALLED NUMBER", "National Number", "ISDN Numbering Plan",
                                  "Presentation Allowed", "User, Not Screened", "Call Transfer", "56"}},
        {"73 04 21 35 36 37", {"I73: ORIGINAL CALLED NUMBER", "National Number", "ISDN Numbering Plan", "567"}},
        {"73 03 21 83 05", {"I73: ORIGINAL CALLED NUMBER", "National Number", "ISDN Numbering Plan",
                            "Presentation Allowed", "Network Provided", "."}}, // a control octet shows as "."
        {"70 03 21 83 35", {"I70: CALLED PARTY NUMBER", "National Number", "ISDN Numbering Plan", "\x83" "5"}},
    });
}

TEST(PriElementDecode, FacilityAndNetworkSpecificFacilities)
{
    const std::string name = "8B 01 00 A1 0C 02 01 01 02 01 00 80 04 41 42 43 44";
    // Replaces the three characters " 80" with the tag, keeping the length 04 and the four letters
    // so only the name tag changes; 87, 84 and 82 give Restricted, Not Available and Presentation
    // All.
    const auto withTag = [&name](const char* tag) {
        std::string n = name;
        n.replace(n.find(" 80 04"), 3, std::string(" ") + tag);
        return "1C 12 9F " + n;
    };
    // 0x12 is 18 octets, 0x9F plus the 17-octet name; 0x17 adds one 5-octet AA block, and with two
    // such blocks (0x1C) no name line is expected.
    expectCases({
        {"1C 01 91", {"I1C: FACILITY", "ROSE Services"}},
        {"1C 01 92", {"I1C: FACILITY", "TCAP Services"}},
        {"1C 01 93", {"I1C: FACILITY"}},
        {"1C 01 9E", {"I1C: FACILITY"}},
        {"1C 01 51", {"I1C: FACILITY"}},
        {"1C 12 9F " + name, {"I1C: FACILITY", "Presentation All", "ABCD"}},
        {"1C 17 9F AA 03 80 01 00 " + name, {"I1C: FACILITY", "Presentation All", "ABCD"}},
        {"1C 1C 9F AA 03 80 01 00 AA 03 80 01 00 " + name, {"I1C: FACILITY"}},
        {withTag("87"), {"I1C: FACILITY", "Restricted"}},
        {withTag("84"), {"I1C: FACILITY", "Not Available"}},
        {withTag("82"), {"I1C: FACILITY", "Presentation All"}},
        {"1C 0E 9F 8B 01 00 A1 0C 02 01 01 02 01 00 80 00", {"I1C: FACILITY", "Presentation All"}},
        {"1C 02 9F 05", {"I1C: FACILITY", kMarker}}, // a component without its length
        {"1C 01 F0", {"I1C: FACILITY", "Network Message Service"}},
        {"1C 01 FE", {"I1C: FACILITY", "Network ACD"}},
        {"1C 01 FF", {"I1C: FACILITY", "Network Ring Again"}},
        {"1C 01 F1", {"I1C: FACILITY"}},
        {"1C 01 70", {"I1C: FACILITY"}},
        {"20 07 05 A1 30 32 38 38 21", {"I20: NETWORK-SPECIFIC FACILITES", "National Network ID", "Carrier ID Code",
                                        "Network ID = 0288", "Service", "Facility Code = 1"}},
        {"20 09 05 A1 30 32 38 38 21 85 03", {"I20: NETWORK-SPECIFIC FACILITES", "National Network ID", "Carrier ID Code",
                                              "Network ID = 0288", "Service", "Facility Code = 1", "Service ID1 = 5",
                                              "Service ID2 = 3"}},
        {"20 03 00 A1 21", {"I20: NETWORK-SPECIFIC FACILITES"}},
        {"20 03 01 00 2A", {"I20: NETWORK-SPECIFIC FACILITES", "Service", "Facility Code = 10"}},
        {"20 02 01 00", {"I20: NETWORK-SPECIFIC FACILITES"}},
        {"20 0A 09 A1 31 32 33 34 35 36 37 38", {"I20: NETWORK-SPECIFIC FACILITES", "National Network ID",
                                                 "Carrier ID Code", "Network ID = 123456", "Service",
                                                 "Facility Code = 23", "Service ID1 = 56"}},
        {"20 03 01 83 0C", {"I20: NETWORK-SPECIFIC FACILITES", "User Specified", "Data Network ID Code", "Feature",
                            "Facility Code = 12"}},
    });
}

// Elements shorter than their layout: shown as far as they go, marked, and
// never read from the octets that follow them.
TEST(PriElementDecode, ShortElementsStopAtTheirOwnEnd)
{
    // In 18 01 A9 83 97 the length 1 covers only A9, so 83 and 97 are read as elements of their
    // own with unknown names; 14 00 79 00 gives two empty elements, each marked.
    expectCases({
        {"18 01 A9 83 97", {"I18: CHANNEL IDENTIFICATION", "Exclusive", kMarker, "I83: --", "I97: --"}},
        {"18 02 E9 81", {"I18: CHANNEL IDENTIFICATION", "Exclusive", "Interface ID = 1", kMarker}},
        {"18 03 E9 81 83", {"I18: CHANNEL IDENTIFICATION", "Exclusive", "Interface ID = 1", "Channel = ", kMarker}},
        {"18 04 A1 93 00 07", {"I18: CHANNEL IDENTIFICATION", "Preferred", "Slot Map = 0,7", kMarker}},
        {"08 00 1E 02 82 83", {"I08: CAUSE", kMarker, "I1E: PROGRESS INDICATOR"}},
        {"08 01 81 1E 00", {"I08: CAUSE", "Priv Ntwrk Srvng Local User", kMarker, "I1E: PROGRESS INDICATOR"}},
        {"04 01 80 1E 00", {"I04: BEARER CAPABILITY", "Speech", kMarker, "I1E: PROGRESS INDICATOR"}},
        {"04 03 88 90 21 8F", {"I04: BEARER CAPABILITY", "Unrestricted Digital", "64 kbit/s", kMarker, "I8F: --"}},
        {"01 00", {"I01: CHANGE STATUS", kMarker}},
        {"14 00 79 00", {"I14: CALL STATE", kMarker, "I79: RESTART INDICATOR", kMarker}},
        // Number elements: no optional octet is looked for past the element.
        {"6C 01 21 A1", {"I6C: CALLING PARTY NUMBER", "National Number", "ISDN Numbering Plan", "IA1: --"}},
        {"70 00 A1", {"I70: CALLED PARTY NUMBER", kMarker, "IA1: --"}},
        {"76 04 21 80 81 C0 A1", {"I76: REDIRECTION NUMBER", "National Number", "ISDN Numbering Plan",
                                  "Presentation Allowed", "User, Not Screened", "Call Forwarding Busy",
                                  "CFNR Indicator = True", kMarker, "IA1: --"}},
        // Facility name and network identification longer than the element.
        {"1C 11 9F 8B 01 00 A1 0C 02 01 01 02 01 00 80 04 41 42 43 A1",
         {"I1C: FACILITY", "Presentation All", "ABC", kMarker, "IA1: --"}},
        {"1C 05 9F AA 09 80 01 A1", {"I1C: FACILITY", kMarker, "IA1: --"}},
        {"1C 05 9F 8B 01 00 A1 A1", {"I1C: FACILITY", kMarker, "IA1: --"}},
        {"20 04 05 A1 30 32 A1", {"I20: NETWORK-SPECIFIC FACILITES", "National Network ID", "Carrier ID Code",
                                  "Network ID = 02", kMarker, "IA1: --"}},
        {"20 01 05 A1", {"I20: NETWORK-SPECIFIC FACILITES", kMarker, "IA1: --"}},
        // Past the end of the record.
        {"28 09 B1 41 42", {"I28: DISPLAY", "Included", "Calling Party Name", "AB", kMarker}},
        {"6C 08 21 83 31 32", {"I6C: CALLING PARTY NUMBER", "National Number", "ISDN Numbering Plan",
                               "Presentation Allowed", "Network Provided", "12", kMarker}},
    });
}

TEST(PriElementDecode, CauseCodeAndDigitLinesReadBackByFilters)
{
    // The cause filter takes the first "Cause Code = " and the number up to CR LF;
    // the number filters take the first line under the element whose first
    // non-blank character is a digit.
    const std::string text = Expanded(IRecord(Hex("08 02 80 05 45 08 02 82 90 6C 05 21 83 35 35 35 70 04 A1 34 34 34")));
    const auto cause = text.find("Cause Code = ");
    ASSERT_NE(cause, std::string::npos);
    // 13 is the length of "Cause Code = ".
    EXPECT_EQ(text.substr(cause + 13, text.find("\r\n", cause) - cause - 13), "16");
    for (const auto& [title, digits] : {std::pair<std::string, std::string>{"CALLING PARTY NUMBER", "555"},
                                        {"CALLED PARTY NUMBER", "444"}}) {
        std::string rest = text.substr(text.find(title));
        // Cutting at "L3HEX:" keeps the digits of the hex dump out of the search.
        rest = rest.substr(0, rest.find("L3HEX:"));
        std::string found;
        for (std::size_t at = 0; at < rest.size();) {
            const std::size_t end = rest.find("\r\n", at);
            const std::string line = rest.substr(at, end - at);
            const auto first = line.find_first_not_of(' ');
            if (first != std::string::npos && std::isdigit(static_cast<unsigned char>(line[first]))) {
                found = line.substr(first);
                break;
            }
            // Skips the two-character CR LF to reach the next line.
            at = end + 2;
        }
        EXPECT_EQ(found, digits) << title;
    }
}

} // namespace
