// The version check and its refusals, the init list, and the reader of the
// logon replies ("site", "iopt", "waev").

#include "LinkTaskRig.h"

#include <gtest/gtest.h>

using namespace kv;
using kvtest::RecordingView;

namespace {

// Tests the version check, its refusal texts and the handling of a refused unit, then the reader
// of the logon replies for site, iopt and waev. version builds a version reply from a simulator
// profile and appends the prompt, so each case changes one field of a supported default. check
// runs CheckVersionReply, which returns 0 for a supported unit or -1 to -5 for a refusal and keeps
// the identity in state.logon for RefusalMessage to read. The logon tests go through LogonFixture,
// which records what ParseLogonReply writes to the state and to a RecordingView.
QByteArray version(const QByteArray& model, const QByteArray& firmware, const QByteArray& revision,
                   const QByteArray& serialLine = "SERIAL: 10001",
                   const QByteArray& interfaceLine = "INTERFACE OPTION: RJ-45 ETHERNET (OPT 02)")
{
    kvsim::SimProfile p;
    p.model = model;
    p.firmware = firmware;
    p.revision = revision;
    p.serialLine = serialLine;
    p.interfaceLine = interfaceLine;
    return kvsim::versionReply(p) + "\r\n>";
}

int check(ProgramState& state, const QByteArray& reply) { return CheckVersionReply(state, reply); }

} // namespace

// The table traces the rules: trailing blanks after the model are accepted; a revision needs an
// upper-case letter and a whole number up to 99, with A0 below the lowest; a '-' letter takes any
// following text; other firmware gives -3; refused models give -2; unknown or lower-case models
// give -1; and a bad serial gives -4 only when firmware and revision pass, as the two "serial
// missing" cases show.
TEST(CheckVersionReply, ResultCodes)
{
    struct Case {
        const char* name;
        QByteArray reply;
        int expected;
    };
    const QByteArray good = "SERIAL: 10001";
    const Case cases[] = {
        {"supported", version("KV II", "325063", "B12"), 0},
        {"model followed by blanks", version("KV II   ", "325063", "A1"), 0},
        {"revision A1 is the lowest", version("KV II", "325063", "A1"), 0},
        {"revision B0", version("KV II", "325063", "B0"), 0},
        {"revision letter - with any number", version("KV II", "325063", "-7.5x"), 0},
        {"revision A0", version("KV II", "325063", "A0"), -5},
        {"lower-case letter", version("KV II", "325063", "a5"), -3},
        {"number with a point", version("KV II", "325063", "B1.2"), -3},
        {"number above 99", version("KV II", "325063", "B100"), -3},
        {"no number", version("KV II", "325063", "B"), -3},
        {"other firmware", version("KV II", "325064", "B12"), -3},
        {"firmware not a number", version("KV II", "32X063", "B12"), -3},
        {"refused model KV 1", version("KV 1", "325063", "B12"), -2},
        {"refused tester", version("VRT 3-QX2 QX-TESTER II", "325063", "B12"), -2},
        {"unknown model", version("KV III", "325063", "B12"), -1},
        {"model in lower case", version("kv ii", "325063", "B12"), -1},
        {"short serial number", version("KV II", "325063", "B12", "SERIAL: 42"), 0},
        {"serial line missing", version("KV II", "325063", "B12", "S/N 42"), -4},
        {"serial not a number", version("KV II", "325063", "B12", "SERIAL: 12AB"), -4},
        {"negative serial", version("KV II", "325063", "B12", "SERIAL: -5"), -4},
        {"serial missing, firmware not supported", version("KV II", "325000", "B12", "S/N 42"), -3},
        {"serial missing, revision too old", version("KV II", "325063", "A0", "S/N 42"), -5},
        {"too few fields", "\r\nKELVARA II\r\nMODEL: KV II\r\n>", -1},
        {"empty", "", -1},
        {"garbage", QByteArray(300, '\xff') + "\r\n>", -1},
    };
    // Each case gets a new ProgramState, so no identity from an earlier case carries over.
    for (const Case& c : cases) {
        ProgramState state;
        EXPECT_EQ(check(state, c.reply), c.expected) << c.name;
    }
}

TEST(CheckVersionReply, StoresTheIdentity)
{
    ProgramState state;
    // Revision C7 splits into letter C and number 7, serial 00042 is stored as 42, and the
    // interface code is the two digits inside "(OPT 02)".
    ASSERT_EQ(check(state, version("KV II", "325063", "C7", "SERIAL: 00042")), 0);
    const LogonState& u = state.logon;
    EXPECT_EQ(u.ModelSupported, 1);
    EXPECT_EQ(u.UnitFirmwareNumber, 325063);
    EXPECT_EQ(u.UnitRevisionLetter, "C");
    EXPECT_EQ(u.UnitRevisionNumber, "7");
    EXPECT_EQ(u.UnitSerialNumber, 42);
    EXPECT_EQ(u.InterfaceOptionText, "RJ-45 ETHERNET (OPT 02)");
    EXPECT_EQ(u.InterfaceOptionCode, "02");

    // An unknown model stores nothing more.
    state.logon.UnitModel = "before";
    // An unknown model returns -1 before anything is stored, so the serial from the last check and
    // the hand-set model both remain.
    EXPECT_EQ(check(state, version("MYSTERY", "111111", "Z9", "SERIAL: 7")), -1);
    EXPECT_EQ(u.UnitSerialNumber, 42);
    EXPECT_EQ(u.UnitModel, "before");
}

// Only "(OPT nn)" with two digits yields a code; any other form yields 00, and a line without the
// "INTERFACE OPTION:" prefix yields the text Unrecognized.
TEST(CheckVersionReply, InterfaceOptionCode)
{
    struct Case {
        QByteArray line;
        QByteArray text, code;
    };
    const Case cases[] = {
        {"INTERFACE OPTION: WIFI (OPT 03)", "WIFI (OPT 03)", "03"},
        {"INTERFACE OPTION: MODEM (OPT X1)", "MODEM (OPT X1)", "00"},
        {"INTERFACE OPTION: SERIAL ONLY", "SERIAL ONLY", "00"},
        {"INTERFACE OPTION: (OPT 0", "(OPT 0", "00"},
        {"INTERFACE: ETHERNET (OPT 02)", "Unrecognized", "00"},
    };
    for (const Case& c : cases) {
        ProgramState state;
        state.logon.InterfaceOptionCode = "05"; // a previous unit's code never survives
        EXPECT_EQ(check(state, version("KV II", "325063", "B1", "SERIAL: 1", c.line)), 0) << c.line.constData();
        EXPECT_EQ(state.logon.InterfaceOptionText, c.text) << c.line.constData();
        EXPECT_EQ(state.logon.InterfaceOptionCode, c.code) << c.line.constData();
    }
    ProgramState state;
    // Blank lines in place of the identity lines still pass with 0, but report Unrecognized and
    // 00.
    EXPECT_EQ(check(state, "\r\n\r\n\r\n\r\nMODEL: KV II\r\nFIRMWARE: 325063  REV:  B1\r\nSERIAL: 5\r\n>"), 0);
    EXPECT_EQ(state.logon.InterfaceOptionText, "Unrecognized");
    EXPECT_EQ(state.logon.InterfaceOptionCode, "00");
}

// One state is reused, each check replacing the identity the next message reads; the serial is
// shown with five digits (777 as 00777), lines break with carriage returns, the -3 text with no
// serial line leaves the serial out, and WrongUnit takes the requested serial as a third argument.
TEST(RefusalMessage, TextsByCode)
{
    ProgramState state;
    ASSERT_EQ(check(state, version("KV 1", "325063", "B1")), -2);
    EXPECT_EQ(RefusalMessage(state.logon, -2),
              "WinKelvara has detected an invalid model KV 1.\r\rThis model is not supported by WinKelvara.");

    ASSERT_EQ(check(state, version("KV II", "325063", "A0", "SERIAL: 42")), -5);
    EXPECT_EQ(RefusalMessage(state.logon, -5),
              "WinKelvara has detected a model KV II with firmware 325063, Rev. A0,\rserial number 00042.\r\r"
              "WinKelvara requires a firmware revision A1 or higher.\r");

    ASSERT_EQ(check(state, version("KV II", "000123", "B1", "no serial")), -3);
    EXPECT_EQ(RefusalMessage(state.logon, -3),
              "WinKelvara has detected a model KV II with firmware 000123, Rev. B1.\r\r"
              "This firmware is not supported by this release of WinKelvara.");

    ASSERT_EQ(check(state, version("KV II", "325063", "B1", "SERIAL: -3")), -4);
    EXPECT_TRUE(RefusalMessage(state.logon, -4).endsWith(".\r\rThe Kelvara has reported an invalid serial number."));

    ASSERT_EQ(check(state, version("KV II", "325063", "B1", "SERIAL: 777")), 0);
    EXPECT_EQ(RefusalMessage(state.logon, VersionCheck::WrongUnit, "10002"),
              "WinKelvara has detected a model KV II with firmware 325063, Rev. B1,\rserial number 00777.\r\r"
              "This is not the Kelvara with serial number 10002 that was requested from the server.");
}

TEST(RefuseUnit, DisablesTheLinkWithTheMessage)
{
    kvtest::EngineRig rig;
    rig.display.restartVisible = false;
    // whileShown runs while the message box is up, so it checks that the link state is already set
    // before the box appears.
    rig.ui.whileShown = [&] { EXPECT_EQ(rig.state.unit.CurrentLinkState, 12) << "state set before the box"; };
    ASSERT_EQ(check(rig.state, version("KV 1", "325063", "B1")), -2);
    kvtest::RecordingView view;
    view.controls[PanelControl::ClrResults] = view.controls[PanelControl::ClrEvntMem] = true;
    // The clear controls start enabled so that the refusal is seen to disable them; afterwards
    // exactly one message is shown, the restart control is visible, the caption reads DISABLED and
    // the pointer is back to default.
    RefuseUnit(rig.engine, -2, {}, &view);
    EXPECT_FALSE(view.controls.value(PanelControl::ClrResults)) << "nothing may be cleared on a refused unit";
    EXPECT_FALSE(view.controls.value(PanelControl::ClrEvntMem));
    ASSERT_EQ(rig.ui.platformMessages.size(), 1);
    EXPECT_TRUE(rig.ui.platformMessages[0].startsWith("|WinKelvara has detected an invalid model KV 1."));
    EXPECT_TRUE(rig.display.restartVisible);
    EXPECT_EQ(rig.display.caption, "Kelvara Link DISABLED");
    EXPECT_EQ(rig.ui.pointers.last(), Pointer::Default);
}

// ---------------------------------------------------------------- logon replies

namespace {

// parse hands one reply, named by its command word, to ParseLogonReply with the fixture's state
// and view; both persist within a test, so later parses see earlier results.
struct LogonFixture : ::testing::Test {
    ProgramState state;
    RecordingView view;

    int parse(const QByteArray& word, const QByteArray& text)
    {
        return ParseLogonReply(state, &view, word, text);
    }
};

} // namespace

TEST_F(LogonFixture, PresetInitListAndSiteReply)
{
    EXPECT_EQ(QByteArray(InitListWords[0]), "iopt");
    EXPECT_EQ(QByteArray(InitListWords[1]), "waev");

    // site stores the name cut to 24 characters, a "site?" reply returns -1 and stores nothing, an
    // unknown word returns -2, and an empty reply still returns 0.
    EXPECT_EQ(parse("site", "NORTH EXCHANGE\r\n>"), 0);
    EXPECT_EQ(state.logon.SiteName, "NORTH EXCHANGE");
    EXPECT_EQ(parse("site", QByteArray(300, 'N') + "\r\n>"), 0);
    EXPECT_EQ(state.logon.SiteName, QByteArray(24, 'N')) << "an overlong name is cut to 24";
    EXPECT_EQ(parse("site", "site?\r\n>"), -1);
    EXPECT_EQ(state.logon.SiteName, QByteArray(24, 'N')) << "a refusal stores nothing";
    EXPECT_EQ(parse("sit", "X\r\n>"), -2);
    EXPECT_EQ(parse("site", ""), 0) << "a truncated reply is no crash";
}

// iopt needs exactly the site, password and options lines: two or four lines give -2, a refusal
// gives -1, and none of them touches SiteName.
TEST_F(LogonFixture, OptionsNeedExactlyThreeLines)
{
    state.logon.SiteName = "KEPT";
    EXPECT_EQ(parse("iopt", "ONE\r\n0100000000000000\r\n>"), -2);
    EXPECT_EQ(parse("iopt", "ONE\r\npw\r\n0100000000000000\r\nEXTRA\r\n>"), -2);
    EXPECT_EQ(parse("iopt", "iopt?\r\n>"), -1);
    EXPECT_EQ(state.logon.SiteName, "KEPT");
}

// An options line shorter than 16 characters, with a non-hex pair, or empty gives -2 and leaves
// FramingMode and SiteName unchanged.
TEST_F(LogonFixture, OptionLineThatCannotBeReadIsRejectedAndStoresNothing)
{
    state.logon.FramingMode = 2;
    for (const QByteArray& line : {QByteArray("0100"), QByteArray("01000000000000"), QByteArray("01ZZ000000000000"),
                                  QByteArray()}) {
        EXPECT_EQ(parse("iopt", "SITE X\r\n\r\n" + line + "\r\n>"), -2) << line.constData();
        EXPECT_EQ(state.logon.FramingMode, 2);
        EXPECT_NE(state.logon.SiteName, "SITE X");
    }
}

TEST_F(LogonFixture, E1OptionsOnALocalLinkWithoutPassword)
{
    state.port.ConnectionType = 1;
    state.access.ReadOnlyAccess = true;
    // On connection type 1 a blank password line lifts read-only access and sets the "Setup"
    // caption; options starting 01 give framing mode 1 with HDB3 coding.
    ASSERT_EQ(parse("iopt", "EAST\r\n\r\n0100000000000000\r\n>"), 0);
    EXPECT_EQ(state.logon.SiteName, "EAST");
    EXPECT_EQ(state.logon.FramingMode, 1);
    EXPECT_EQ(view.lineCoding, "HDB3");
    EXPECT_EQ(view.framing, "Auto");
    EXPECT_FALSE(state.access.ReadOnlyAccess);
    EXPECT_EQ(view.menuCaptions[UnitMenu::MSUnitPwrd], "Local &Password Setup");
    EXPECT_TRUE(view.menus[UnitMenu::MSUnitPwrd]);
    EXPECT_TRUE(view.menus[UnitMenu::MRemotePass]);
}

TEST_F(LogonFixture, OptionFieldsAndCaptions)
{
    struct Case {
        QByteArray options;
        QString lineCoding, framing;
    };
    // Traced from the cases: the first pair is the mode, the second the framing format and the
    // third the line code, except that mode 01 always shows HDB3; a format past the end of its
    // list shows the last name, e.g. 0109 gives MFAS+CRC like 0104 and 0207 gives ESF.
    const Case cases[] = {
        {"0000000000000000", "AMI", "Auto"},   {"0001010000000000", "B8ZS", "SF"},
        {"0002010000000000", "B8ZS", "ESF"},   {"0207000000000000", "AMI", "ESF"},
        {"0101000000000000", "HDB3", "FAS"},   {"0102010000000000", "HDB3", "FAS+CRC"},
        {"0103000000000000", "HDB3", "MFAS"},  {"0104000000000000", "HDB3", "MFAS+CRC"},
        {"0109000000000000", "HDB3", "MFAS+CRC"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(parse("iopt", "S\r\n\r\n" + c.options + "\r\n>"), 0);
        EXPECT_EQ(view.lineCoding, c.lineCoding) << c.options.constData();
        EXPECT_EQ(view.framing, c.framing) << c.options.constData();
    }
    // Read as hex pairs: format 02, line code 01, relay latching 01, relay mode 02, network
    // pattern 03 and site pattern 5A, with the fourth pair and the trailing FF not checked here.
    ASSERT_EQ(parse("iopt", "S\r\n\r\n000201000102035AFF\r\n>"), 0);
    const LogonState& l = state.logon;
    EXPECT_EQ(l.FramingFormat, 2);
    EXPECT_EQ(l.LineCode, 1);
    EXPECT_EQ(l.RelayLatching, 1);
    EXPECT_EQ(l.RelayMode, 2);
    EXPECT_EQ(l.NetworkBerPattern, 3);
    EXPECT_EQ(l.SiteBerPattern, 0x5A);
}

TEST_F(LogonFixture, LocalPasswordDecidesReadOnlyCaseSensitively)
{
    state.port.ConnectionType = 1;
    state.logon.AutoLoginPassword = "Secret1";
    // The password line is compared case-sensitively with AutoLoginPassword: "secret1" leaves
    // read-only access and the "Login" caption, "Secret1" lifts it and is stored as LocalPassword.
    ASSERT_EQ(parse("iopt", "S\r\nsecret1\r\n0000000000000000\r\n>"), 0);
    EXPECT_TRUE(state.access.ReadOnlyAccess);
    EXPECT_EQ(view.menuCaptions[UnitMenu::MSUnitPwrd], "Local &Password Login");
    ASSERT_EQ(parse("iopt", "S\r\nSecret1\r\n0000000000000000\r\n>"), 0);
    EXPECT_FALSE(state.access.ReadOnlyAccess);
    EXPECT_EQ(state.logon.LocalPassword, "Secret1");
}

TEST_F(LogonFixture, RemoteSessionSwitchesTheDataControlsAndLeavesReadOnlyAlone)
{
    // On connection type 100 the password line does not change ReadOnlyAccess; RemoteMayAccessData
    // alone switches the clear controls and the Download menu, and no password caption is set.
    state.port.ConnectionType = 100;
    state.access.ReadOnlyAccess = true;
    state.access.RemoteMayAccessData = true;
    ASSERT_EQ(parse("iopt", "S\r\nanything\r\n0000000000000000\r\n>"), 0);
    EXPECT_TRUE(state.access.ReadOnlyAccess);
    EXPECT_TRUE(view.controls[PanelControl::ClrResults]);
    EXPECT_TRUE(view.controls[PanelControl::ClrEvntMem]);
    EXPECT_TRUE(view.menus[UnitMenu::MDownload]);
    EXPECT_FALSE(view.menuCaptions.contains(UnitMenu::MSUnitPwrd));

    state.access.RemoteMayAccessData = false;
    state.port.ConnectionType = 1;
    state.access.DialUpSession = true; // a modem call is remote too
    ASSERT_EQ(parse("iopt", "S\r\n\r\n0000000000000000\r\n>"), 0);
    EXPECT_FALSE(view.controls[PanelControl::ClrResults]);
    EXPECT_FALSE(view.menus[UnitMenu::MDownload]);
    EXPECT_TRUE(state.access.ReadOnlyAccess);
}

TEST_F(LogonFixture, EventMemoryKeepsTwoHundredRecords)
{
    QByteArray text;
    for (int i = 0; i < 250; ++i)
        text += QByteArray::number(i).rightJustified(16, '0') + "\r\n";
    text += ">";
    // Of 250 records only the first 200 are kept, stored from index 1 with index 0 copying index
    // 1; the event slider runs from 1 to count minus 2, here 198, and the bar is set to 0x00C000.
    ASSERT_EQ(parse("waev", text), 0);
    const EventMemoryState& ev = state.events;
    EXPECT_EQ(ev.EventCount, 200);
    EXPECT_EQ(ev.EventMemory[1], QByteArray("0").rightJustified(16, '0'));
    EXPECT_EQ(ev.EventMemory[200], QByteArray("199").rightJustified(16, '0'));
    EXPECT_EQ(ev.EventMemory[0], ev.EventMemory[1]);
    EXPECT_EQ((std::array<int, 3>{view.events.min, view.events.max, view.events.value}),
              (std::array<int, 3>{1, 198, 198}));
    EXPECT_EQ(view.events.gauge, 0);
    EXPECT_EQ(view.events.bar, 0x00C000u);
}

TEST_F(LogonFixture, EventMemoryFewRecordsNoneAndOddLines)
{
    // Only the three lines of exactly 16 characters are kept; with 3 records the slider's maximum
    // and value are 3 minus 2, that is 1.
    ASSERT_EQ(parse("waev", "0015301401150325\r\nSHORT\r\n0042311402150325\r\n001530140115032599\r\n"
                            "0005002203160325\r\n>"),
              0);
    EXPECT_EQ(state.events.EventCount, 3) << "lines of another length are skipped";
    EXPECT_EQ(state.events.EventMemory[3], "0005002203160325");
    EXPECT_EQ((std::array<int, 3>{view.events.min, view.events.max, view.events.value}),
              (std::array<int, 3>{1, 1, 1}));

    // The bar is set to another value first, so the empty reply is seen to set it back to
    // 0x00C000, with all slider values zero.
    view.events.bar = 0x808080;
    ASSERT_EQ(parse("waev", "\r\n>"), 0);
    EXPECT_EQ(state.events.EventCount, 0);
    EXPECT_EQ((std::array<int, 3>{view.events.min, view.events.max, view.events.value}),
              (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(view.events.bar, 0x00C000u);

    // A last record without its line end (truncated) is not taken.
    ASSERT_EQ(parse("waev", "0015301401150325\r\n00153014"), 0);
    EXPECT_EQ(state.events.EventCount, 1);
    // A refused waev returns -1.
    EXPECT_EQ(parse("waev", "waev?\r\n>"), -1);
}
