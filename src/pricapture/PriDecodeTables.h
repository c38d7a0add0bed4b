#pragma once
// The fixed code tables of the PRI frame decoder and their lookup.
//
// A table is an ordered list of (code, name) entries; the last entry's name is
// the table's default. LookupName gives the name of the first entry whose code
// equals the value, else the last entry's name. The tables are built at compile
// time (with a 256-slot index that yields exactly that rule) and never change.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace kv::pri {

struct DecodeEntry {
    std::uint8_t code;
    std::string_view name;
};

class DecodeTable {
public:
    template <std::size_t N>
    constexpr explicit DecodeTable(const std::array<DecodeEntry, N>& entries)
        : entries_(entries.data(), N)
    {
        static_assert(N > 0, "a table needs at least its default entry");
        for (auto& s : slot_)
            s = static_cast<std::uint8_t>(N - 1);
        // Walk backwards so that the first entry with a code wins.
        for (std::size_t i = N; i-- > 0;)
            slot_[entries[i].code] = static_cast<std::uint8_t>(i);
    }

    constexpr std::string_view lookup(std::uint8_t value) const { return entries_[slot_[value]].name; }
    constexpr std::span<const DecodeEntry> entries() const { return entries_; }

private:
    std::span<const DecodeEntry> entries_;
    std::array<std::uint8_t, 256> slot_{};
};

inline constexpr std::string_view LookupName(const DecodeTable& table, std::uint8_t value)
{
    return table.lookup(value);
}

// Layer 2 and the record header.
extern const DecodeTable LapdControlNames;
extern const DecodeTable DirectionNames;
// Q.931 message header and element titles.
extern const DecodeTable ProtocolDiscriminatorNames;
extern const DecodeTable MessageTypeNames;
extern const DecodeTable MaintenanceMessageNames;
extern const DecodeTable InformationElementNames;
// Core information elements.
extern const DecodeTable ChangeStatusPreferenceNames;
extern const DecodeTable ChannelStatusNames;
extern const DecodeTable TransferCapabilityNames;
extern const DecodeTable TransferRateNames;
extern const DecodeTable CauseLocationNames;
extern const DecodeTable CauseValueNames;
extern const DecodeTable CallStateNames;
extern const DecodeTable ChannelExclusiveNames;
extern const DecodeTable ChannelNumberMapNames;
extern const DecodeTable DisplayTypeNames;
extern const DecodeTable DisplayInfoNames;
extern const DecodeTable RestartClassNames;
extern const DecodeTable NetworkIdTypeNames;
extern const DecodeTable NetworkIdPlanNames;
// Number elements.
extern const DecodeTable NumberTypeNames;
extern const DecodeTable NumberingPlanNames;
extern const DecodeTable PresentationNames;
extern const DecodeTable ScreeningNames;
extern const DecodeTable RedirectionReasonNames;
extern const DecodeTable CfnrIndicatorNames;
// Facility elements.
extern const DecodeTable ServiceFeatureNames;
extern const DecodeTable FacilityProfileNames;
extern const DecodeTable FacilityServiceNames;
extern const DecodeTable NamePresentationNames;

} // namespace kv::pri
