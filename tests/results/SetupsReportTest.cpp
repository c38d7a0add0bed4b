// The Setups report's text: the view of saved configuration images against
// goldens written by tests/data/setups/make_setups_goldens.py (which works the
// columns out on its own), the live report's values from the store, and the
// two sources cross-checked over the same settings.

#include "results/SetupsReport.h"
#include "state/LogonState.h"
#include "state/UnitParameterSet.h"

#include <QFile>
#include <QLocale>
#include <gtest/gtest.h>

using namespace kv;

namespace {

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QString Data(const char* name) { return QString(KELVARA_TEST_DATA "/setups/") + name; }

QStringList LiveLines(const UnitParameterSet& store, const LogonState& logon)
{
    RecordingSink lines;
    const SetupsValues values = SetupsValuesFromStore(store, logon);
    SetupsReportWriter(values, lines).WriteAll();
    return lines.allLines();
}

// The column (from 1) at which text starts in the first line holding label.
int ColumnOf(const QStringList& lines, const QString& label, const QString& text, int nth = 0)
{
    for (const QString& l : lines)
        if (l.startsWith(label) && nth-- == 0)
            return int(l.lastIndexOf(text)) + 1;
    return -1;
}

} // namespace

TEST(SetupsView, EveryFixtureImageGivesItsGolden)
{
    // A foreign locale must not change the thousands separator.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    for (const char* name : {"opt1_t1_static", "opt1_e1_dhcp_control", "opt2_j1_security0", "opt2_security2",
                             "opt3_bluetooth", "opt4_gsm_empty_password", "opt4_gsm", "opt5_cdma",
                             "opt6_modem", "opt0_unrecognized", "opt7_unrecognized",
                             "optzero_unrecognized", "bad_values"}) {
        SCOPED_TRACE(name);
        const QByteArray image = ReadFile(Data(name) + ".img");
        ASSERT_EQ(image.size(), ConfigurationImageSize);
        const QString golden = QString::fromUtf8(ReadFile(Data(name) + ".golden.txt"));
        ASSERT_FALSE(golden.isEmpty());
        EXPECT_EQ(SetupsViewLines(image).join(u'\n') + u'\n', golden);
    }
    QLocale::setDefault(saved);
}

TEST(SetupsView, ColumnsOfTargetsThresholdsAndYesNo)
{
    const QStringList lines = SetupsViewLines(ReadFile(Data("opt1_t1_static.img")));
    // Always rows put "Relay Out" at 66, every other row at 67.
    EXPECT_EQ(ColumnOf(lines, "Power Failure:", "Relay Out"), 66);
    EXPECT_EQ(ColumnOf(lines, "External Alarm In:", "Relay Out"), 67);
    EXPECT_EQ(ColumnOf(lines, "External Alarm In:", "Yes"), 49);
    EXPECT_EQ(ColumnOf(lines, "Frame Loss:", "Yes"), 48);
    EXPECT_EQ(ColumnOf(lines, "Frame Loss:", "Relay Out"), 67);
    EXPECT_EQ(ColumnOf(lines, "15-minute Unavailable Seconds:", "Relay Out"), 67);
    EXPECT_EQ(ColumnOf(lines, "15-minute Errored Seconds:", "None"), 69);
    EXPECT_EQ(ColumnOf(lines, "One-hour Errored Seconds:", "Call One"), 67);
    EXPECT_EQ(ColumnOf(lines, "One-hour Severely Errored Seconds:", "Both Calls"), 66);
    EXPECT_EQ(ColumnOf(lines, "One-hour Unavailable Seconds:", "Call One and Relay Out"), 60);
    EXPECT_EQ(ColumnOf(lines, "One-hour Excess Zero Seconds:", "Both Calls and Relay Out"), 59);
    // Thresholds end in column 52; rows with the longest names are written whole.
    for (const QString& l : lines) {
        if (l.startsWith("One-hour Excess Zero Seconds:")) {
            EXPECT_EQ(l.indexOf("65,535") + 6, 52);
            EXPECT_EQ(l.size(), 82);
            break; // the site row; the network row holds another value
        }
    }
}

TEST(SetupsView, BadBytesShowRawCodesAndNeverSplitALine)
{
    const QStringList lines = SetupsViewLines(ReadFile(Data("bad_values.img")));
    EXPECT_TRUE(lines.contains("Framing Mode:                           (9)"));
    EXPECT_TRUE(lines.contains("Call One"));
    // A 45-byte call number with no zero byte: all of it, nothing of the next field.
    EXPECT_TRUE(lines.contains("     e-mail Address:                    " + QString(44, u'x') + "y"));
    // Target 200: no notification text.
    EXPECT_TRUE(lines.contains("Power Failure:                                 Always                 "));
    for (const QString& l : lines)
        for (QChar c : l)
            EXPECT_FALSE(c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0)) << l.toStdString();
}

TEST(SetupsWording, YesNoActionNameAndThresholds)
{
    EXPECT_EQ(YesNoText(0), " No");
    EXPECT_EQ(YesNoText(-1), "Yes");
    EXPECT_EQ(ActionName(7), "Both Calls and Relay Out");
    EXPECT_EQ(ActionName(8), "");
    EXPECT_EQ(ActionName(-1), "");
    const std::pair<int, const char*> cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {3600, "3,600"}, {65535, "65,535"}, {-1, "65,535"}, {-32768, "32,768"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(SetupsThresholdText(value), text) << value;
}

namespace {

struct Live {
    UnitParameterSet store;
    LogonState logon;
};

Live SampleLive(const QByteArray& option)
{
    Live l;
    l.logon.UnitSerialNumber = 12345;
    l.logon.InterfaceOptionText = option;
    l.logon.FramingMode = 0;
    l.logon.LineCode = 1;
    l.logon.FramingFormat = 2;
    l.logon.RelayMode = 0;
    l.logon.RelayLatching = 1;
    l.store.Ethernet.IpAddress = "192.168.1.50";
    l.store.Ethernet.IpMask = "255.255.255.0";
    l.store.Ethernet.IpGateway = "192.168.1.1";
    l.store.Ethernet.IpPort = 1001;
    l.store.Ethernet.ServerEnabled = 1;
    l.store.Wifi.MacAddress = "00-1A-2B-3C-4D-5E ";
    l.store.Wifi.Ssid = "SiteNet";
    l.store.Wifi.SecurityMode = 1;
    l.store.Wifi.NetworkKey = "0123456789";
    l.store.Gprs.Apn = "internet.carrier";
    l.store.Gprs.UserName = "kvuser";
    l.store.Gprs.GprsPassword = "secret";
    l.store.CallOperation.CallNumber = {"alarms@example.net", "5551234"};
    l.store.CallOperation.PagerId = {"5559876", "5550000"};
    auto& m = l.store.MiscEvents;
    m.PowerFailureTarget = 4;
    m.MemoryFullTarget = 7;
    m.ExternalAlarmEnabled = 1;
    m.ExternalAlarmTarget = 5;
    m.ClockSlipThreshold = {100, 3600};
    m.ClockSlipTarget = {2, 6};
    int n = 0;
    for (EventSettings* e : {&l.store.SiteEvents, &l.store.NetworkEvents}) {
        for (int i = 0; i < 5; ++i) {
            e->AlarmEnabled[i] = (i + n) % 2;
            e->AlarmTarget[i] = (i + 3 * n + 1) % 8;
        }
        for (int i = 0; i < 8; ++i) {
            e->LineThreshold[i] = (i * 517 + n * 100) % 3601;
            e->LineTarget[i] = (i + n) % 8;
        }
        for (int i = 0; i < 6; ++i) {
            e->PathThreshold[i] = (i * 911 + n) % 3601;
            e->PathTarget[i] = (7 - i + n) % 8;
        }
        ++n;
    }
    return l;
}

void PutText(QByteArray& img, int at, const QByteArray& text) { img.replace(at, text.size(), text); }

// Writes the held settings into an image in the unit's layout.
QByteArray ImageOf(const Live& l, char option)
{
    QByteArray img(ConfigurationImageSize, '\0');
    img[1] = char(l.logon.FramingMode);
    img[2] = char(l.logon.FramingFormat);
    img[3] = char(l.logon.LineCode);
    img[5] = char(l.logon.RelayLatching);
    img[6] = char(l.logon.RelayMode);
    img[14] = char(l.store.Ethernet.DhcpEnabled);
    img[15] = char(l.store.Ethernet.ServerEnabled);
    img[73] = char(l.store.Wifi.SecurityMode);
    img[249] = option;
    PutText(img, 210, l.store.Wifi.MacAddress.left(18));
    PutText(img, 251, "012345");
    const auto& c = l.store.CallOperation;
    PutText(img, 306, c.CallNumber[0]);
    PutText(img, 351, c.CallNumber[1]);
    PutText(img, 396, c.PagerId[0]);
    PutText(img, 421, c.PagerId[1]);
    PutText(img, 497, l.store.Gprs.Apn);
    PutText(img, 538, l.store.Gprs.UserName);
    PutText(img, 579, l.store.Gprs.GprsPassword);
    PutText(img, 620, l.store.Ethernet.IpAddress);
    PutText(img, 636, QByteArray::number(l.store.Ethernet.IpPort).rightJustified(5, '0'));
    PutText(img, 642, l.store.Ethernet.IpMask);
    PutText(img, 658, l.store.Wifi.Ssid);
    PutText(img, 691, l.store.Wifi.NetworkKey);
    PutText(img, 718, l.store.Ethernet.IpGateway);
    auto slot = [&img](int s, int value, int target) {
        img[17 + s] = char(target);
        img[768 + 2 * s] = char(value & 0xFF);
        img[769 + 2 * s] = char(value >> 8);
    };
    const auto& m = l.store.MiscEvents;
    img[16] = char(m.PowerFailureTarget);
    img[71] = char(m.MemoryFullTarget);
    img[63] = char(m.ExternalAlarmEnabled);
    img[51] = char(m.ExternalAlarmTarget);
    slot(8, m.ClockSlipThreshold[0], m.ClockSlipTarget[0]);
    slot(9, m.ClockSlipThreshold[1], m.ClockSlipTarget[1]);
    const int alarmSlot[5] = {0, 1, 2, 3, 5};
    const int lineSlot[8] = {0, 2, 4, 6, 1, 3, 5, 7};
    const int pathSlot[6] = {10, 12, 14, 11, 13, 15};
    for (int side = 0; side < 2; ++side) {
        const EventSettings& e = side == 0 ? l.store.SiteEvents : l.store.NetworkEvents;
        for (int i = 0; i < 5; ++i) {
            img[(side ? 53 : 47) + alarmSlot[i]] = char(e.AlarmTarget[i]);
            img[(side ? 65 : 59) + alarmSlot[i]] = char(e.AlarmEnabled[i]);
        }
        for (int i = 0; i < 8; ++i)
            slot(lineSlot[i] + 16 * side, e.LineThreshold[i], e.LineTarget[i]);
        for (int i = 0; i < 6; ++i)
            slot(pathSlot[i] + 14 * side, e.PathThreshold[i], e.PathTarget[i]);
    }
    return img;
}

} // namespace

TEST(SetupsReport, StoreAndImageOfTheSameSettingsDifferOnlyWhereTheImageStoresOtherwise)
{
    const struct {
        QByteArray option;
        char digit;
    } cases[] = {{"RJ-45 ETHERNET (OPT 01)", '1'}, {"WIFI ETHERNET (OPT 02)", '2'}, {"BLUETOOTH (OPT 03)", '3'},
                 {"CELLULAR (GSM) (OPT 04)", '4'},  {"CELLULAR (CDMA) (OPT 05)", '5'}, {"RJ-11 MODEM (OPT 06)", '6'},
                 {"Unrecognized", '7'}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option.toStdString());
        const Live l = SampleLive(c.option);
        QStringList live = LiveLines(l.store, l.logon);
        QStringList view = SetupsViewLines(ImageOf(l, c.digit));
        ASSERT_EQ(live.size(), view.size());
        for (int i = 0; i < live.size(); ++i) {
            if (live[i].startsWith("Serial Number:")) {
                EXPECT_EQ(live[i].mid(40), "12345");
                EXPECT_EQ(view[i].mid(40), "012345");
            } else if (live[i].startsWith("IP Port Number:")) {
                EXPECT_EQ(live[i].mid(40), "1001");
                EXPECT_EQ(view[i].mid(40), "01001");
            } else {
                EXPECT_EQ(live[i], view[i]) << i;
            }
        }
    }
    // "0" in the image omits the call section that the live report shows for
    // any text it does not know.
    const Live l = SampleLive("Unrecognized");
    const QStringList live = LiveLines(l.store, l.logon);
    const QStringList view = SetupsViewLines(ImageOf(l, '0'));
    EXPECT_TRUE(live.contains("Call One"));
    EXPECT_FALSE(view.contains("Call One"));
    EXPECT_EQ(live.size(), view.size() + 8); // two blanks, title, blank, two calls of two lines
}

TEST(SetupsReport, LiveValuesFromStoreAndIdentity)
{
    Live l = SampleLive("WIFI ETHERNET (OPT 02)");
    l.logon.UnitSerialNumber = -1;
    QStringList lines = LiveLines(l.store, l.logon);
    EXPECT_TRUE(lines.contains("Serial Number:                          -00001"));
    EXPECT_TRUE(lines.contains("Network Key:                            ********"));
    EXPECT_FALSE(lines.join(u'\n').contains("0123456789"));

    l = SampleLive("CELLULAR (GSM) (OPT 04)");
    l.logon.UnitSerialNumber = 42;
    EXPECT_TRUE(LiveLines(l.store, l.logon).contains("Serial Number:                          00042"));
    EXPECT_TRUE(LiveLines(l.store, l.logon).contains("Password <password>:                    ********"));
    EXPECT_FALSE(LiveLines(l.store, l.logon).join(u'\n').contains("secret"));
    l.store.Gprs.GprsPassword.clear();
    EXPECT_TRUE(LiveLines(l.store, l.logon).contains("Password <password>:                    "));

    // Option texts are compared whole and case-sensitively.
    l = SampleLive("rj-45 ethernet (opt 01)");
    lines = LiveLines(l.store, l.logon);
    EXPECT_FALSE(lines.contains("                        --  RJ-45 Ethernet Settings  --"));
    EXPECT_TRUE(lines.contains("     e-mail Address:                    alarms@example.net"));

    l = SampleLive("BLUETOOTH (OPT 03)");
    lines = LiveLines(l.store, l.logon);
    EXPECT_FALSE(lines.contains("Call One"));

    // A stored threshold word of 32768 or more shows unsigned; a code outside its list in brackets.
    l = SampleLive("RJ-11 MODEM (OPT 06)");
    l.store.SiteEvents.LineThreshold[0] = -1;
    l.logon.LineCode = 7;
    lines = LiveLines(l.store, l.logon);
    EXPECT_TRUE(lines.contains("Line Code:                              (7)"));
    EXPECT_EQ(ColumnOf(lines, "15-minute Errored Seconds:", "65,535") + 5, 52);
    EXPECT_TRUE(lines.contains("   Tap Terminal Number:                 alarms@example.net"));
    EXPECT_TRUE(lines.contains("   TAP Terminal Number:                 5551234"));
}

TEST(SetupsReport, SiteEventsOpenANewSheetOnPaperOnly)
{
    const Live l = SampleLive("RJ-45 ETHERNET (OPT 01)");
    const SetupsValues values = SetupsValuesFromStore(l.store, l.logon);
    RecordingSink paper(true), file(false);
    SetupsReportWriter(values, paper).WriteAll();
    SetupsReportWriter(values, file).WriteAll();
    ASSERT_EQ(paper.sheets.size(), 2);
    EXPECT_EQ(paper.sheets[1].first(), "                              --  Site Events  --");
    EXPECT_EQ(paper.allLines(), file.allLines());
    ASSERT_EQ(file.sheets.size(), 1);
}
