// What the about box shows of the connected unit.
#include "shell/AboutInfo.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {

// Builds a unit identity with the given link state; ModelSupported 1 and serial 42 are the base
// values the later expectations check.
UnitIdentity unit(int linkState)
{
    UnitIdentity u;
    u.ModelSupported = 1;
    u.UnitSerialNumber = 42;
    u.UnitFirmwareNumber = 325063;
    u.UnitRevisionLetter = "B";
    u.UnitRevisionNumber = "3";
    u.InterfaceOptionText = "RJ-45 ETHERNET (OPT 01)";
    u.LinkState = linkState;
    return u;
}

TEST(AboutInfo, UnitShownOnlyWhileUpOrRefused)
{
    // Of link states 0 to 14, only 10 and 12 show the unit, and a hidden unit leaves the model
    // text empty.
    for (int state : {0, 1, 2, 3, 4, 6, 7, 8, 9, 11, 13, 14})
        EXPECT_FALSE(FormatAboutUnit(unit(state)).showUnit) << state;
    for (int state : {10, 12})
        EXPECT_TRUE(FormatAboutUnit(unit(state)).showUnit) << state;
    EXPECT_TRUE(FormatAboutUnit(unit(0)).model.isEmpty());
}

TEST(AboutInfo, FormatsTheUnitValues)
{
    AboutUnitTexts t = FormatAboutUnit(unit(10));
    EXPECT_EQ(t.model, "KV II");
    // Serial 42 is zero-padded to five digits.
    EXPECT_EQ(t.serialNumber, "00042");
    EXPECT_EQ(t.firmware, "325063");
    EXPECT_EQ(t.revision, "B3");
    EXPECT_EQ(t.interfaceOption, "RJ-45 ETHERNET (OPT 01)");

    UnitIdentity u = unit(12);
    u.ModelSupported = 0;
    u.UnitSerialNumber = 1234567;
    u.UnitFirmwareNumber = 1234;
    t = FormatAboutUnit(u);
    EXPECT_EQ(t.model, "Unrecognized Model");
    // Seven digits stay whole: the padding is a minimum width, not a cut; firmware 1234 pads to
    // six digits.
    EXPECT_EQ(t.serialNumber, "1234567");
    EXPECT_EQ(t.firmware, "001234");

    // Any negative serial, not just -1, reads as not available.
    for (int serial : {-1, -7}) {
        u.UnitSerialNumber = serial;
        EXPECT_EQ(FormatAboutUnit(u).serialNumber, "NOT AVAILABLE");
    }
}

} // namespace
