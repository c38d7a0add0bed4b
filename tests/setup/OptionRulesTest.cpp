// The rules of the hardware-options, call-operation and GPRS windows: which
// lines a change set writes (and in what order), the framing-format choice
// after a mode switch, the destination checks and the presets.

#include "state/LogonState.h"
#include "setup/CallRules.h"
#include "setup/HardwareRules.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {

QStringList sent(const QList<CommandLine>& lines)
{
    QStringList out;
    for (const CommandLine& l : lines)
        out << QString::fromLatin1(l.word + (l.argument ? " " + *l.argument : QByteArray()));
    return out;
}

HardwareChoices shownAsHeld(const HardwareOptions& h)
{
    HardwareChoices c;
    c.siteText = QString::fromLatin1(h.SiteName);
    c.framingMode = h.FramingMode;
    c.lineCode = h.LineCode;
    c.relayMode = h.RelayMode;
    c.relayLatching = h.RelayLatching;
    c.framingFormat = ShownFramingFormat(h.FramingMode, h.FramingFormat);
    return c;
}

TEST(HardwareRules, WriteListsPerChangeSet)
{
    const HardwareOptions t1Esf{"MAIN ST", 0, 2, 1, 0, 0};
    const HardwareOptions e1FasCrc{"MAIN ST", 1, 2, 0, 0, 0};
    const HardwareOptions e1Mfas{"MAIN ST", 1, 3, 0, 0, 0};
    const HardwareOptions t1Odd{"MAIN ST", 0, 3, 0, 0, 0};
    struct Case {
        const char* name;
        HardwareOptions held;
        std::function<void(HardwareChoices&)> change;
        QStringList lines;
    };
    const QList<Case> cases{
        {"nothing changed", t1Esf, [](HardwareChoices&) {}, {}},
        {"emptied site box", t1Esf, [](HardwareChoices& c) { c.siteText = "   "; }, {}},
        {"site trimmed", t1Esf, [](HardwareChoices& c) { c.siteText = "  ELM ST "; }, {"site ELM ST"}},
        {"everything, in the unit's order", t1Esf,
         [](HardwareChoices& c) {
             c.framingFormat = 1;
             c.formatChosen = true;
             c.relayLatching = 1;
             c.relayMode = 1;
             c.lineCode = 0;
             c.framingMode = 2;
             c.siteText = "B";
         },
         {"site B", "frmm j1", "lcod ami", "rlym control", "rlyl enable", "frmg sf"}},
        // FAS+CRC shows as ESF (index 2) under T1: the same index, no "frmg".
        {"E1 FAS+CRC to T1", e1FasCrc,
         [](HardwareChoices& c) {
             c.framingMode = 0;
             c.framingFormat = ShownFramingFormat(0, 2);
         },
         {"frmm t1"}},
        {"E1 MFAS to T1 shows Auto and writes it", e1Mfas,
         [](HardwareChoices& c) {
             c.framingMode = 0;
             c.framingFormat = ShownFramingFormat(0, 3);
         },
         {"frmm t1", "frmg auto"}},
        {"T1 to E1 never writes the line code", t1Esf,
         [](HardwareChoices& c) {
             c.framingMode = 1;
             c.lineCode = 0;
             c.framingFormat = 4;
             c.formatChosen = true;
         },
         {"frmm e1", "frmg mfas+crc"}},
        {"T1 holding format 3: Auto shown, nothing written", t1Odd, [](HardwareChoices&) {}, {}},
        {"T1 holding format 3: Auto chosen is written", t1Odd, [](HardwareChoices& c) { c.formatChosen = true; },
         {"frmg auto"}},
        {"a group with no choice shown writes nothing", HardwareOptions{"MAIN ST", 5, 0, 7, 3, 2},
         [](HardwareChoices& c) {
             c.framingMode = c.lineCode = c.relayMode = c.relayLatching = -1;
         },
         {}},
    };
    for (const Case& k : cases) {
        HardwareChoices shown = shownAsHeld(k.held);
        k.change(shown);
        EXPECT_EQ(sent(HardwareCommandLines(BuildHardwareWriteList(k.held, shown))), k.lines) << k.name;
    }
}

TEST(HardwareRules, FormatListsCaptionsAndCommits)
{
    EXPECT_EQ(FramingFormatNames(1), (QStringList{"Auto", "FAS", "FAS+CRC", "MFAS", "MFAS+CRC"}));
    EXPECT_EQ(FramingFormatNames(2), (QStringList{"Auto", "SF", "ESF"}));
    EXPECT_EQ(ShownFramingFormat(1, 4), 4);
    EXPECT_EQ(ShownFramingFormat(1, 5), -1); // held outside the list: no choice shown
    EXPECT_EQ(ShownFramingFormat(0, 4), 0);
    EXPECT_EQ(LineCodingCaption(1, 1), "HDB3");
    EXPECT_EQ(LineCodingCaption(0, 1), "B8ZS");
    EXPECT_EQ(LineCodingCaption(2, 0), "AMI");
    EXPECT_EQ(InvalidSiteCharacter("ab z"), -1);
    EXPECT_EQ(InvalidSiteCharacter("ab{"), 2);

    LogonState logon;
    HardwareChoices shown = shownAsHeld(HeldHardwareOptions(logon));
    shown.siteText = "NEW";
    shown.relayMode = 1;
    for (const HardwareWrite& w : BuildHardwareWriteList(HeldHardwareOptions(logon), shown))
        CommitHardwareWrite(logon, w);
    EXPECT_EQ(logon.SiteName, "NEW");
    EXPECT_EQ(logon.RelayMode, 1);
}

TEST(CallRules, DestinationChecks)
{
    const struct {
        const char* text;
        bool valid;
    } emails[] = {
        {"", true},          {"a@b.cde", true},   {"ab@c.de", true},  {"a@b.cd", false}, // six characters
        {"ab.cd@ef", false}, {"a@@bc.de", false}, {"a@bc..de", false}, {"abcdefg", false},
        {"a@b.c", false},
    };
    for (const auto& e : emails)
        EXPECT_EQ(IsValidEmailAddress(e.text), e.valid) << e.text;
    EXPECT_TRUE(IsValidCellNumber(""));
    EXPECT_TRUE(IsValidCellNumber("2025550123"));
    EXPECT_FALSE(IsValidCellNumber("202555012 ")); // a masked box keeps its blanks
    EXPECT_TRUE(IsCallBoxCharacter('z'));
    EXPECT_FALSE(IsCallBoxCharacter('{'));
    EXPECT_FALSE(IsCallBoxCharacter('~'));
    EXPECT_FALSE(IsCallBoxCharacter(QChar(0xE9)));
}

TEST(CallRules, LayoutsAndPlaceholderPresets)
{
    EXPECT_EQ(CallLayoutFor("RJ-11 MODEM (OPT 06)"), CallLayout::Modem);
    EXPECT_EQ(CallLayoutFor("CELLULAR (GSM) (OPT 04)"), CallLayout::Cellular);
    EXPECT_EQ(CallLayoutFor("CELLULAR (CDMA) (OPT 05)"), CallLayout::Cellular);
    EXPECT_EQ(CallLayoutFor("RJ-11 MODEM (OPT 06) "), CallLayout::Email); // the whole text counts
    for (int row = 0; row < 6; ++row) {
        const QByteArray number = CallPreset(CallLayout::Modem, row);
        EXPECT_EQ(number.size(), 11);
        EXPECT_TRUE(number.startsWith('1') && number.mid(4, 5) == "55501") << number.constData();
        const QByteArray mail = CallPreset(CallLayout::Email, row);
        EXPECT_TRUE(mail.startsWith("phonenumber@") && mail.endsWith(".invalid")) << mail.constData();
    }
    for (const GprsPreset& p : GprsPresets())
        EXPECT_TRUE(!p.apn.contains('.') || p.apn.endsWith(".invalid") || p.apn.endsWith(".CINGULAR"))
            << p.apn.constData();
}

TEST(CallRules, WriteLists)
{
    CallOperationSettings held;
    held.CallNumber = {"a@b.cde", "x@y.zzz"};
    held.PagerId = {"1", "2"};
    CallValues shown{{"a@b.cde", "x@y.zzz"}, {"1", "2"}};
    EXPECT_TRUE(BuildCallWriteList(held, shown).isEmpty());
    shown.pager[1] = " 22 ";
    EXPECT_EQ(sent(BuildCallWriteList(held, shown)), QStringList{"ca2i 22"});
    shown.number[0] = "";
    const QList<CommandLine> lines = BuildCallWriteList(held, shown);
    EXPECT_EQ(sent(lines), (QStringList{"ca1n ", "ca2i 22"}));
    EXPECT_TRUE(lines[0].argument.has_value()) << "an emptied destination is a write, never the read word";

    GprsSettings gheld{"public", "", ""};
    GprsSettings gshown{"public", " me ", "secret"};
    EXPECT_EQ(sent(BuildGprsWriteList(gheld, gshown)), (QStringList{"usrn me", "pswd secret"}));
    gshown = GprsSettings{"", "", ""};
    EXPECT_EQ(sent(BuildGprsWriteList(gheld, gshown)), QStringList{"apnn "});

    EXPECT_TRUE(NonPrintableRefusal("a b~", "User Name").isEmpty());
    EXPECT_TRUE(NonPrintableRefusal(QString("caf") + QChar(0xE9), "User Name").contains("User Name"));
    EXPECT_FALSE(NonPrintableRefusal("a\tb", "Password").isEmpty());
}

} // namespace
