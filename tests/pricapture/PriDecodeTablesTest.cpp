/*
 * Checks the decoder's name tables: the result of LookupName for selected codes, the number of
 * entries in each table, the fixed width of protocol names, the maximum width of message names and
 * the uniqueness of cause codes. Expected names are compared byte for byte, padding and letter
 * case included, so any edit to a table's text shows up here.
 */
#include "pricapture/PriDecodeTables.h"

#include <gtest/gtest.h>

#include <set>

using namespace kv::pri;

namespace {

// One lookup expectation; value is an int so the list reads plainly, and it is narrowed to uint8_t
// at the call.
struct LookupCase {
    const DecodeTable* table;
    int value;
    std::string_view name;
};

TEST(PriDecodeTables, LookupTakesTheFirstMatchElseTheLastName)
{
    // Expected names include placeholders such as "--", "UNKNOWN" and an empty string, and pairs
    // of codes that share a name, such as 0x34 and 0x35.
    const LookupCase cases[] = {
        {&LapdControlNames, 0x00, "INFO"},
        {&LapdControlNames, 0x03, "--"},
        {&LapdControlNames, 0x6F, "SABME"},
        {&LapdControlNames, 0x87, "FRMR"},
        {&RestartClassNames, 0x06, "All Channels"},
        {&RestartClassNames, 0x00, "Indicated Channel"},
        {&CauseValueNames, 0x00, "--"},
        {&CauseValueNames, 0x10, "Normal Call Clearing"},
        {&CauseValueNames, 0x34, "Outgoing Calls Barred"},
        {&CauseValueNames, 0x35, "Outgoing Calls Barred"},
        {&CauseValueNames, 0x62, "Message Not Compatible"},
        {&CauseValueNames, 0x65, "Message not Compatible"},
        {&CauseValueNames, 0x2F, "Resources Unavailble"},
        {&CauseValueNames, 0x7F, "Interworking, Unspecified"},
        {&FacilityProfileNames, 0x13, ""},
        {&FacilityServiceNames, 0x71, ""},
        {&ProtocolDiscriminatorNames, 0x45, "--       "},
        {&InformationElementNames, 0x20, "NETWORK-SPECIFIC FACILITES"},
        {&InformationElementNames, 0x00, "--"},
        {&MessageTypeNames, 0x0F, "CONNECT ACK"},
        {&MessageTypeNames, 0x5A, "RELEASE COMP"},
        {&MessageTypeNames, 0x00, "UNKNOWN"},
        {&MaintenanceMessageNames, 0x0F, "SERVICE"},
        {&MaintenanceMessageNames, 0x05, "UNKNOWN"},
        {&ChangeStatusPreferenceNames, 0x00, "Reserved"},
        {&ChannelStatusNames, 0x00, "In Service"},
        {&ChannelStatusNames, 0x06, "--"},
        {&NetworkIdTypeNames, 0x00, "User Specified"},
        {&PresentationNames, 0x00, "Presentation Allowed"},
        {&PresentationNames, 0x60, "--"},
        {&ScreeningNames, 0x03, "Network Provided"},
        {&RedirectionReasonNames, 0x00, "No Reason Supplied"},
        {&NamePresentationNames, 0x00, "Presentation All"},
        {&NamePresentationNames, 0x05, "Presentation All"},
        {&NamePresentationNames, 0x07, "Restricted"},
        {&CallStateNames, 0x00, "Null"},
        {&CauseLocationNames, 0x00, "User"},
        {&CauseLocationNames, 0x06, "--"},
        {&TransferRateNames, 0x95, "1,536 kbit/s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LookupName(*c.table, static_cast<std::uint8_t>(c.value)), c.name) << "value " << c.value;
}

TEST(PriDecodeTables, TablesHoldTheirEntryCounts)
{
    // Adding or removing an entry in any listed table means updating its count here.
    const std::pair<const DecodeTable*, std::size_t> sizes[] = {
        {&LapdControlNames, 10}, {&DirectionNames, 3}, {&ProtocolDiscriminatorNames, 3},
        {&MessageTypeNames, 17}, {&MaintenanceMessageNames, 3}, {&InformationElementNames, 19},
        {&ChangeStatusPreferenceNames, 2}, {&ChannelStatusNames, 4}, {&TransferCapabilityNames, 5},
        {&TransferRateNames, 5}, {&CauseLocationNames, 8}, {&CauseValueNames, 71},
        {&CallStateNames, 15}, {&ChannelExclusiveNames, 2}, {&ChannelNumberMapNames, 2},
        {&DisplayTypeNames, 3}, {&DisplayInfoNames, 4}, {&RestartClassNames, 2},
        {&NetworkIdTypeNames, 3}, {&NetworkIdPlanNames, 3}, {&NumberTypeNames, 6},
        {&NumberingPlanNames, 7}, {&PresentationNames, 4}, {&ScreeningNames, 4},
        {&RedirectionReasonNames, 7}, {&CfnrIndicatorNames, 2}, {&ServiceFeatureNames, 2},
        {&FacilityProfileNames, 3}, {&FacilityServiceNames, 4}, {&NamePresentationNames, 3},
    };
    for (const auto& [table, size] : sizes)
        EXPECT_EQ(table->entries().size(), size) << table->entries().front().name;
}

TEST(PriDecodeTables, NamesKeepTheirWidthAndCauseCodesAreDistinct)
{
    for (const auto& e : ProtocolDiscriminatorNames.entries())
        EXPECT_EQ(e.name.size(), 9u);
    for (const auto& e : MessageTypeNames.entries())
        EXPECT_LE(e.name.size(), 12u) << e.name;
    std::set<int> codes;
    for (const auto& e : CauseValueNames.entries())
        EXPECT_TRUE(codes.insert(e.code).second) << "code " << int(e.code);
}

} // namespace
