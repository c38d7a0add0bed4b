/*
 * Maps event codes to their texts through a table indexed by code. Each entry is tagged with its
 * column: network or site. IsNetworkEvent reads only the tag. EventText also returns the text, but
 * only for the column asked, so a caller making one call per column fills exactly one of them.
 * Many texts occur twice under different codes, once per column, and the tag is what tells them
 * apart. Codes outside the table count as site events, where EventText gives a fixed fallback
 * text.
 */
#include "core/EventText.h"

namespace kv {

namespace {

// The array is sized by EventCodeCount, so a new code needs both a table entry and a larger count.
struct EventEntry {
    bool network;  // the network column; otherwise the site column
    const char* text;
};

// Indexed by event code. The texts with "Skyfetch" name the unit's remote
// firmware-update service.
const EventEntry eventTable[EventCodeCount] = {
    {false, "Event Memory Cleared"}, // 0
    {false, "Power Failed"}, // 1
    {false, "Power Up"}, // 2
    {false, "Call Timeout"}, // 3
    {false, "Call Retry Failure"}, // 4
    {false, "Entering Maintenance Mode"}, // 5
    {false, "Maintenance Mode Timeout"}, // 6
    {false, "Skyfetch Update Complete"}, // 7
    {false, "Skyfetch Update Failure"}, // 8
    {false, "Power On Reset"}, // 9
    {false, "All Results Cleared"}, // 10
    {false, "Line 15-minute Errored Seconds"}, // 11
    {false, "Line One-hour Errored Seconds"}, // 12
    {false, "Line 15-minute Severely Errored Seconds"}, // 13
    {false, "Line One-hour Severely Errored Seconds"}, // 14
    {false, "Line 15-minute Unavailable Seconds"}, // 15
    {false, "Line One-hour Unavailable Seconds"}, // 16
    {false, "Line 15-minute Excess Zero Seconds"}, // 17
    {false, "Line One-hour Excess Zero Seconds"}, // 18
    {false, "Clock Slip 15-minute Threshold"}, // 19
    {false, "Clock Slip One-hour Threshold"}, // 20
    {false, "Path 15-minute Errored Seconds"}, // 21
    {false, "Path One-hour Errored Seconds"}, // 22
    {false, "Path 15-minute Severely Errored Seconds"}, // 23
    {false, "Path One-hour Severely Errored Seconds"}, // 24
    {false, "Path 15-minute Unavailable Seconds"}, // 25
    {false, "Path One-hour Unavailable Seconds"}, // 26
    {true, "Line 15-minute Errored Seconds"}, // 27
    {true, "Line One-hour Errored Seconds"}, // 28
    {true, "Line 15-minute Severely Errored Seconds"}, // 29
    {true, "Line One-hour Severely Errored Seconds"}, // 30
    {true, "Line 15-minute Unavailable Seconds"}, // 31
    {true, "Line One-hour Unavailable Seconds"}, // 32
    {true, "Line 15-minute Excess Zero Seconds"}, // 33
    {true, "Line One-hour Excess Zero Seconds"}, // 34
    {true, "Path 15-minute Errored Seconds"}, // 35
    {true, "Path One-hour Errored Seconds"}, // 36
    {true, "Path 15-minute Severely Errored Seconds"}, // 37
    {true, "Path One-hour Severely Errored Seconds"}, // 38
    {true, "Path 15-minute Unavailable Seconds"}, // 39
    {true, "Path One-hour Unavailable Seconds"}, // 40
    {false, "Signal Loss Detected"}, // 41
    {false, "Signal Loss Cleared"}, // 42
    {false, "Frame Loss Detected"}, // 43
    {false, "Frame Loss Cleared"}, // 44
    {false, "Yellow Alarm Detected"}, // 45
    {false, "Yellow Alarm Cleared"}, // 46
    {false, "Blue Alarm Detected"}, // 47
    {false, "Blue Alarm Cleared"}, // 48
    {false, "External Alarm In Detected"}, // 49
    {false, "External Alarm In Cleared"}, // 50
    {false, "B8ZS Code Detected"}, // 51
    {true, "Signal Loss Detected"}, // 52
    {true, "Signal Loss Cleared"}, // 53
    {true, "Frame Loss Detected"}, // 54
    {true, "Frame Loss Cleared"}, // 55
    {true, "Yellow Alarm Detected"}, // 56
    {true, "Yellow Alarm Cleared"}, // 57
    {true, "Blue Alarm Detected"}, // 58
    {true, "Blue Alarm Cleared"}, // 59
    {false, "External Alarm In Detected"}, // 60
    {false, "External Alarm In Cleared"}, // 61
    {true, "B8ZS Code Detected"}, // 62
    {false, "Event Memory Full"}, // 63
    {false, "Dummy Data Loaded"}, // 64
    {false, "Page Network Timeout"}, // 65
    {false, "Page Rejected by Network"}, // 66
    {false, "Text Message Sent"}, // 67
    {false, "Alarm Notification Sent"}, // 68
    {false, "Flash Drive Write Failure"}, // 69
    {false, "Cannot Initialize Phone"}, // 70
    {false, "Cannot Connect to Server"}, // 71
    {true, "NIU Loop-up Code Detected"}, // 72
    {true, "NIU Loop-down Code Detected"}, // 73
    {true, "CSU Loop-up Code Detected"}, // 74
    {true, "CSU Loop-down Code Detected"}, // 75
    {false, "NIU Loop-up Code Detected"}, // 76
    {false, "NIU Loop-down Code Detected"}, // 77
    {false, "CSU Loop-up Code Detected"}, // 78
    {false, "CSU Loop-down Code Detected"}, // 79
    {false, "Cannot Initialize WIFI"}, // 80
    {false, "Cannot Connect to Access Point"}, // 81
    {false, "Cannot Initialize Ethernet Interface"}, // 82
    {false, "Send Text Message Operation Failed"}, // 83
    {false, "E-mail Message Sent"}, // 84
    {false, "E-mail Message Operation Failed"}, // 85
    {false, "Server Connection Timeout"}, // 86
    {false, "Capture stopped, uploading data files"}, // 87
    {false, "Upload complete, capture resumed"}, // 88
};

} // namespace

bool IsNetworkEvent(int code)
{
    // The range test comes before indexing. Out-of-range codes count as site events, matching
    // EventText's fallback, which appears only in the site column.
    return code >= 0 && code < EventCodeCount && eventTable[code].network;
}

QString EventText(int code, int side)
{
    // Any side other than 0 asks for the site column, so 1 and -1 behave alike.
    const bool wantsNetwork = side == 0;
    // For code 95 or -3, the network call gives "" and the site call gives "Unidentified Event".
    if (code < 0 || code >= EventCodeCount)
        return wantsNetwork ? QString() : QStringLiteral("Unidentified Event");
    const EventEntry& e = eventTable[code];
    if (e.network != wantsNetwork)
        return {};
    // Every table text is plain ASCII, so Latin-1 conversion keeps it as written.
    return QString::fromLatin1(e.text);
}

} // namespace kv
