// The code tables of the PRI frame decoder. Every name reaches the frame texts
// and the content filters, so spelling, case and blanks are kept exactly.

#include "pricapture/PriDecodeTables.h"

namespace kv::pri {

namespace {

using E = DecodeEntry;

// Lookup takes the first entry with a code and falls back to the last entry's name, so the
// trailing 0x00 entry only supplies the default "--". For example, 0x00 still gives "INFO", 0x01
// gives "RR", and an unlisted 0x02 gives "--".
constexpr auto kLapdControl = std::to_array<E>({
    {0x00, "INFO"}, {0x01, "RR"}, {0x05, "RNR"}, {0x09, "REJ"}, {0x6F, "SABME"},
    {0x0F, "DM"}, {0x43, "DISC"}, {0x63, "UA"}, {0x87, "FRMR"}, {0x00, "--"},
});

// Codes 0x01 and 0x02 name the two directions; any other value, 0x00 included, gives "--".
constexpr auto kDirection = std::to_array<E>({
    {0x01, "From Network"}, {0x02, "From Site"}, {0x00, "--"},
});

// Every name, the default included, is padded with trailing blanks to nine characters, and those
// blanks are part of the name.
constexpr auto kProtocolDiscriminator = std::to_array<E>({
    {0x03, "MAINT    "}, {0x08, "Q.931    "}, {0x00, "--       "},
});

// No message type here uses 0x00, so 0x00 and every unlisted code give "UNKNOWN".
constexpr auto kMessageType = std::to_array<E>({
    {0x01, "ALERTING"}, {0x02, "CALL PROCEED"}, {0x07, "CONNECT"}, {0x0F, "CONNECT ACK"},
    {0x03, "PROGRESS"}, {0x05, "SETUP"}, {0x45, "DISCONNECT"}, {0x4D, "RELEASE"},
    {0x5A, "RELEASE COMP"}, {0x46, "RESTART"}, {0x4E, "RESTART ACK"}, {0x62, "FACILITY"},
    {0x72, "FACILITY REJ"}, {0x6E, "NOTIFY"}, {0x7D, "STATUS"}, {0x75, "STATUS ENQ"},
    {0x00, "UNKNOWN"},
});

// Only 0x0F and 0x07 are named; every other value gives "UNKNOWN".
constexpr auto kMaintenanceMessage = std::to_array<E>({
    {0x0F, "SERVICE"}, {0x07, "SERVICE ACK"}, {0x00, "UNKNOWN"},
});

// The element decoder writes detail lines for every code named here except 0x1E, 0x27 and 0x32;
// those elements get only their title.
constexpr auto kInformationElement = std::to_array<E>({
    {0x01, "CHANGE STATUS"}, {0x04, "BEARER CAPABILITY"}, {0x08, "CAUSE"},
    {0x0C, "CONNECT NUMBER"}, {0x14, "CALL STATE"}, {0x18, "CHANNEL IDENTIFICATION"},
    {0x1C, "FACILITY"}, {0x1E, "PROGRESS INDICATOR"}, {0x20, "NETWORK-SPECIFIC FACILITES"},
    {0x27, "NOTIFICATION INDICATOR"}, {0x28, "DISPLAY"}, {0x32, "INFORMATION REQUEST"},
    {0x6C, "CALLING PARTY NUMBER"}, {0x70, "CALLED PARTY NUMBER"},
    {0x73, "ORIGINAL CALLED NUMBER"}, {0x76, "REDIRECTION NUMBER"},
    {0x78, "TRANSIT NETWORK SELECTION"}, {0x79, "RESTART INDICATOR"}, {0x00, "--"},
});

// Looked up with octet 3 masked by 0x40, so the value is always 0x00 or 0x40, and both are listed.
constexpr auto kChangeStatusPreference = std::to_array<E>({
    {0x00, "Reserved"}, {0x40, "Channel"},
});

// Looked up with the low three bits of octet 3: 0 to 2 are named, and 3 to 7 give "--".
constexpr auto kChannelStatus = std::to_array<E>({
    {0x00, "In Service"}, {0x01, "Maintenance"}, {0x02, "Out of Service"}, {0x00, "--"},
});

// Looked up with the whole of octet 3, unmasked, so 0x80 gives "Speech" but 0x00 gives "--". The
// decoder tests the same codes 0x80, 0x88 and 0x90 to choose its further lines.
constexpr auto kTransferCapability = std::to_array<E>({
    {0x80, "Speech"}, {0x88, "Unrestricted Digital"}, {0x89, "Restricted Digital"},
    {0x90, "3.1 kHz Audio"}, {0x00, "--"},
});

// Also looked up with a whole octet, octet 4. For capability 0x88, rate 0x98 ("Multirate") is the
// case in which the decoder adds a "Rate Multiplier" line.
constexpr auto kTransferRate = std::to_array<E>({
    {0x90, "64 kbit/s"}, {0x93, "384 kbit/s"}, {0x95, "1,536 kbit/s"}, {0x98, "Multirate"},
    {0x00, "--"},
});

// Looked up with the low four bits of octet 3, so 0x06 and 0x08 to 0x0F give "--".
constexpr auto kCauseLocation = std::to_array<E>({
    {0x00, "User"}, {0x01, "Priv Ntwrk Srvng Local User"}, {0x02, "Pub Ntwrk Srvng Local User"},
    {0x03, "Transit Network"}, {0x04, "Pub Ntwrk Srving Remot User"},
    {0x05, "Priv Ntwrk Srving Remt User"}, {0x07, "International Network"}, {0x00, "--"},
});

// Looked up with octet 4 masked by 0x7F, after the decimal "Cause Code = " line. For example, 0x22
// prints 34 and then "No Circuit/Chan Available", while an unlisted 0x20 gives "--". The two
// literals at 0x02 join at compile time into one name.
constexpr auto kCauseValue = std::to_array<E>({
    {0x01, "Unallocated Number"},
    {0x02, "No Route to Spe" "c Trans Ntwk"},
    {0x03, "No Route to Destination"},
    {0x04, "Special Info Tone"},
    {0x05, "Misdialed Trunk Prefix"},
    {0x06, "Channel Unacceptable"},
    {0x07, "Call Awarded"},
    {0x08, "Preemption"},
    {0x09, "Circuit Reserved for Reuse"},
    {0x10, "Normal Call Clearing"},
    {0x11, "User Busy"},
    {0x12, "No User Responding"},
    {0x13, "No Answer From User"},
    {0x14, "Subscriber Absent"},
    {0x15, "Call Rejected"},
    {0x16, "Number Changed"},
    {0x1A, "Non-Selected User Clearing"},
    {0x1B, "Destination Out of Order"},
    {0x1C, "Invalid Number Format"},
    {0x1D, "Facility Rejected"},
    {0x1E, "Response to Status Enquiry"},
    {0x1F, "Normal, Unspecified"},
    {0x22, "No Circuit/Chan Available"},
    {0x23, "Call Queued"},
    {0x26, "Network Out of Order"},
    {0x27, "Frame Mode Out-of-Service"},
    {0x28, "Frame Mode Operational"},
    {0x29, "Temporary Failure"},
    {0x2A, "Switch Equipment Congestion"},
    {0x2B, "Access Info Discarded"},
    {0x2C, "Req Circuit/Chan not Avail"},
    {0x2E, "Precedence Call Blocked"},
    {0x2F, "Resources Unavailble"},
    {0x31, "QOS Not Available"},
    {0x32, "Req Facility Not Subscribed"},
    {0x34, "Outgoing Calls Barred"},
    {0x35, "Outgoing Calls Barred"},
    {0x36, "Incoming Calls Barred"},
    {0x37, "Incoming Calls Barred"},
    {0x39, "Bearer Cap Not Authorized"},
    {0x3A, "Bearer Cap Not Available"},
    {0x3E, "Bad Outgoing Info Element"},
    {0x3F, "Service or Option Not Avail"},
    {0x41, "Bearer Cap not Implemented"},
    {0x42, "Chan Type not Implemented"},
    {0x45, "Req Faci Not Implemented"},
    {0x46, "Only Rstrct Dig cap Avail"},
    {0x4F, "Ser or Opt Not Implemented"},
    {0x51, "Invalid Call Reference Val"},
    {0x52, "Ident Chan Does not Exist"},
    {0x53, "Susp Call Exist Id Does Not"},
    {0x54, "Call Identity in Use"},
    {0x55, "No Call Suspended"},
    {0x56, "Req Call Identity Cleared"},
    {0x57, "User Not a Member of CUG"},
    {0x58, "Incompatible Destination"},
    {0x5A, "Destination Addr Missing"},
    {0x5B, "Invalid Transit Network"},
    {0x5F, "Invalid Message, Unspec"},
    {0x60, "Mandatory Info Missing"},
    {0x61, "Message Type non-existent"},
    {0x62, "Message Not Compatible"},
    {0x63, "Info Element non-existent"},
    {0x64, "Invalid Info Contents"},
    {0x65, "Message not Compatible"},
    {0x66, "Recovery on Timer Expiry"},
    {0x67, "Parameter Not Implemented"},
    {0x6E, "Msg with Unrec Par Discar"},
    {0x6F, "Protocol Error, Unspecified"},
    {0x7F, "Interworking, Unspecified"},
    {0x00, "--"},
});

// Looked up with the low six bits (0 to 63). 0x00 gives "Null" because the first 0x00 entry wins,
// and an unlisted state such as 0x02 gives "--".
constexpr auto kCallState = std::to_array<E>({
    {0x00, "Null"}, {0x01, "Call Initiated"}, {0x03, "Outgoing Call Proceeding"},
    {0x04, "Call Delivered"}, {0x06, "Call Present"}, {0x07, "Call Received"},
    {0x08, "Connect Request"}, {0x09, "Incoming Call Proceeding"}, {0x0A, "Active"},
    {0x0B, "Disconnect Request"}, {0x0C, "Disconnect Indication"}, {0x13, "Release Request"},
    {0x3D, "Restart Request"}, {0x3E, "Restart"}, {0x00, "--"},
});

// Masked by 0x08, so both possible values are listed.
constexpr auto kChannelExclusive = std::to_array<E>({
    {0x00, "Preferred"}, {0x08, "Exclusive"},
});

// Each name ends in "= " because the decoder writes the channel number, or the hex slot map, right
// after it on the same line. The value is masked by 0x10.
constexpr auto kChannelNumberMap = std::to_array<E>({
    {0x00, "Channel = "}, {0x10, "Slot Map = "},
});

// Looked up for DISPLAY with bits 0x70 of octet 3, so 0x20 or any other unlisted value gives "--".
constexpr auto kDisplayType = std::to_array<E>({
    {0x10, "Requested"}, {0x30, "Included"}, {0x00, "--"},
});

// Uses the low four bits of the same octet.
constexpr auto kDisplayInfo = std::to_array<E>({
    {0x01, "Calling Party Name"}, {0x02, "Connected Party Name"},
    {0x05, "Original Called Party Name"}, {0x00, "--"},
});

// Masked by 0x07 and with no "--" entry: 0 gives "Indicated Channel", and every other value, 3 for
// instance, falls to the default "All Channels".
constexpr auto kRestartClass = std::to_array<E>({
    {0x00, "Indicated Channel"}, {0x07, "All Channels"},
});

// Shared by TRANSIT NETWORK SELECTION and network-specific facilities, each passing bits 0x70 of
// its octet.
constexpr auto kNetworkIdType = std::to_array<E>({
    {0x00, "User Specified"}, {0x20, "National Network ID"}, {0x00, "--"},
});

// Shared the same way, with the low four bits.
constexpr auto kNetworkIdPlan = std::to_array<E>({
    {0x01, "Carrier ID Code"}, {0x03, "Data Network ID Code"}, {0x00, "--"},
});

// The number decoder asks this table only when bits 0x70 are not zero, so 0x50 and 0x70 are the
// values that give "--".
constexpr auto kNumberType = std::to_array<E>({
    {0x10, "International Number"}, {0x20, "National Number"},
    {0x30, "Network Specific Number"}, {0x40, "Subscriber Number"},
    {0x60, "Abbreviated Number"}, {0x00, "--"},
});

// Also asked only for a nonzero low nibble, so 0x05 to 0x07 and 0x0A to 0x0F give "--".
constexpr auto kNumberingPlan = std::to_array<E>({
    {0x01, "ISDN Numbering Plan"}, {0x02, "Telephony Numbering Plan"},
    {0x03, "Data Numbering Plan"}, {0x04, "Telex Numbering Plan"},
    {0x08, "National Numbering Plan"}, {0x09, "Private Numbering Plan"}, {0x00, "--"},
});

// Masked by 0x60 from octet 3a, so 0x60 is the one value that gives "--".
constexpr auto kPresentation = std::to_array<E>({
    {0x00, "Presentation Allowed"}, {0x20, "Presentation Restricted"},
    {0x40, "Number Not Available"}, {0x00, "--"},
});

// Uses the two low bits of octet 3a. All four values are listed, so the default is reached only
// through its own code 0x03.
constexpr auto kScreening = std::to_array<E>({
    {0x00, "User, Not Screened"}, {0x01, "User, Verified and Passed"},
    {0x02, "User, Verified and Failed"}, {0x03, "Network Provided"},
});

// Uses the low four bits of octet 3b.
constexpr auto kRedirectionReason = std::to_array<E>({
    {0x00, "No Reason Supplied"}, {0x01, "Call Forwarding Busy"},
    {0x02, "Call Forwarding No Reply"}, {0x0D, "Call Transfer"}, {0x0E, "Call Pickup"},
    {0x0F, "Call Forwarding Uncond"}, {0x00, "--"},
});

// Uses bit 0x40 of octet 3c, and each name is the whole detail line.
constexpr auto kCfnrIndicator = std::to_array<E>({
    {0x00, "CFNR Indicator = False"}, {0x40, "CFNR Indicator = True"},
});

// Uses bit 0x20 of the service octet; its line precedes the "Facility Code = " line.
constexpr auto kServiceFeature = std::to_array<E>({
    {0x00, "Feature"}, {0x20, "Service"},
});

// The facility decoder passes only 0x11 or 0x12 here, so it never reaches the default entry.
constexpr auto kFacilityProfile = std::to_array<E>({
    {0x11, "ROSE Services"}, {0x12, "TCAP Services"}, {0x00, ""},
});

// Likewise, only 0x70, 0x7E or 0x7F reach this table from the facility decoder.
constexpr auto kFacilityService = std::to_array<E>({
    {0x70, "Network Message Service"}, {0x7E, "Network ACD"}, {0x7F, "Network Ring Again"},
    {0x00, ""},
});

// Looked up with the tag octet masked by 0x7F, so 0x00 and any unlisted value give "Presentation
// All". The decoder goes on to write the name characters only when the tag is exactly 0.
constexpr auto kNamePresentation = std::to_array<E>({
    {0x04, "Not Available"}, {0x07, "Restricted"}, {0x00, "Presentation All"},
});

} // namespace

// Each table keeps a span over its array above, which has static storage, and fills its 256-slot
// index at compile time. The header's earlier extern declarations give these const objects
// external linkage, so other files can reach them.
constexpr DecodeTable LapdControlNames{kLapdControl};
constexpr DecodeTable DirectionNames{kDirection};
constexpr DecodeTable ProtocolDiscriminatorNames{kProtocolDiscriminator};
constexpr DecodeTable MessageTypeNames{kMessageType};
constexpr DecodeTable MaintenanceMessageNames{kMaintenanceMessage};
constexpr DecodeTable InformationElementNames{kInformationElement};
constexpr DecodeTable ChangeStatusPreferenceNames{kChangeStatusPreference};
constexpr DecodeTable ChannelStatusNames{kChannelStatus};
constexpr DecodeTable TransferCapabilityNames{kTransferCapability};
constexpr DecodeTable TransferRateNames{kTransferRate};
constexpr DecodeTable CauseLocationNames{kCauseLocation};
constexpr DecodeTable CauseValueNames{kCauseValue};
constexpr DecodeTable CallStateNames{kCallState};
constexpr DecodeTable ChannelExclusiveNames{kChannelExclusive};
constexpr DecodeTable ChannelNumberMapNames{kChannelNumberMap};
constexpr DecodeTable DisplayTypeNames{kDisplayType};
constexpr DecodeTable DisplayInfoNames{kDisplayInfo};
constexpr DecodeTable RestartClassNames{kRestartClass};
constexpr DecodeTable NetworkIdTypeNames{kNetworkIdType};
constexpr DecodeTable NetworkIdPlanNames{kNetworkIdPlan};
constexpr DecodeTable NumberTypeNames{kNumberType};
constexpr DecodeTable NumberingPlanNames{kNumberingPlan};
constexpr DecodeTable PresentationNames{kPresentation};
constexpr DecodeTable ScreeningNames{kScreening};
constexpr DecodeTable RedirectionReasonNames{kRedirectionReason};
constexpr DecodeTable CfnrIndicatorNames{kCfnrIndicator};
constexpr DecodeTable ServiceFeatureNames{kServiceFeature};
constexpr DecodeTable FacilityProfileNames{kFacilityProfile};
constexpr DecodeTable FacilityServiceNames{kFacilityService};
constexpr DecodeTable NamePresentationNames{kNamePresentation};

} // namespace kv::pri
