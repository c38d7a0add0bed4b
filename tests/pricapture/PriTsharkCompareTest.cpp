// Cross-check of the frame decoder against Wireshark's tshark: the generator
// writes the same frames as a capture file and as a pcap (link type 177);
// both decoders' views of every frame are compared field by field. Where the
// two differ by design, the difference is one of the rules listed below, and
// nothing else may differ.

#include "PriCaptureGenerator.h"
#include "pricapture/PriCaptureFile.h"
#include "pricapture/PriDecodeTables.h"
#include "pricapture/PriFrameDecoder.h"
#include "support/OutsideProgram.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

using namespace kv::pri;

namespace {

// Compared: direction, time, SAPI, TEI, C/R, frame kind and name, N(s), N(r),
// P/F, protocol discriminator, call reference flag and value, message type
// and name (in both texts), and the lines of the bearer capability, cause,
// call state, channel identification, restart indicator, calling and called
// party number elements. Not compared, because tshark shows them differently
// or not at all: TEI management (UI frames on SAPI 63, where this decoder
// names the frame only), DISPLAY, PROGRESS INDICATOR, NOTIFICATION INDICATOR,
// FACILITY, NETWORK-SPECIFIC FACILITIES, TRANSIT NETWORK SELECTION, CHANGE
// STATUS, and the 0x0C, 0x73 and 0x76 number elements (tshark has no number
// decode for these identifiers).
//
// The differences between the two decoders that are intended.
enum class ByDesign {
    // Direction codes 0 and 3 show as "--"; the pcap can only say "other
    // host", which tshark shows as user to network.
    UnknownDirection,
    // A call reference of length 0 has no value and no flag in tshark; this
    // decoder shows the value 0 and takes the flag from bit 8 of the octet
    // after the length octet (the message type).
    EmptyCallReference,
    // A call reference of two octets shows only the seven low bits of its
    // second octet (tshark shows the whole value); compared that way.
    CallReferenceLowOctet,
    // A CAUSE element with octet 3a (octet 3's extension bit clear) shows the
    // octet after octet 3, that is octet 3a, as its cause value; tshark skips
    // octet 3a and shows the cause value octet.
    CauseRecommendationOctet,
    // CALL STATE values 32 and above (Restart Request 61, Restart 62): this
    // decoder drops bits 8-7 (the coding standard) and names bits 6-1; tshark
    // takes bits 7-6 as the coding standard, finds it non-ITU and shows no
    // call state. Compared with the element's own octet.
    CallStateHighValues,
};

const char* const kFields[] = {
    "frame.time_epoch", "lapd.direction", "lapd.sapi", "lapd.tei", "lapd.cr", "lapd.control.ftype",
    "lapd.control.n_s", "lapd.control.n_r", "lapd.control.p", "lapd.control.f", "lapd.control.s_ftype",
    "lapd.control.u_modifier_cmd", "lapd.control.u_modifier_resp", "q931.disc", "q931.call_ref_len",
    "q931.call_ref_flag", "q931.call_ref", "q931.message_type", "q931.maintenance_message_type",
};

// Fields of the information elements, taken element by element.
const char* const kElementFields[] = {
    "q931.cause_location", "q931.cause_value", "q931.number_type", "q931.numbering_plan", "q931.presentation_ind",
    "q931.screening_ind", "q931.calling_party_number.digits", "q931.called_party_number.digits",
    "q931.channel.exclusive", "q931.channel.number", "q931.channel.slot_map", "q931.channel.interface_id",
    "q931.information_transfer_capability", "q931.information_transfer_rate", "q931.uil1",
    "q931.bearer_capability.user_rate", "q931.bearer_capability.rate_multiplier", "q931.call_state",
    "q931.restart_indicator",
};

// One frame as tshark shows it: field name -> value ("" when absent).
using TsharkFrame = std::map<std::string, std::string>;

std::vector<TsharkFrame> runTshark(const QString& pcap, const std::vector<std::string>& fields, QString* error)
{
    QStringList args{"-n", "-r", pcap, "-T", "fields", "-E", "separator=/t", "-E", "occurrence=a", "-E", "aggregator=|"};
    for (const std::string& f : fields)
        args << "-e" << QString::fromStdString(f);
    const kvtest::ProgramRun run = kvtest::RunProgram("tshark", args);
    if (!run.ok()) {
        *error = run.problemText();
        return {};
    }
    std::vector<TsharkFrame> frames;
    for (const QByteArray& line : run.output.split('\n')) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> values = line.split('\t');
        TsharkFrame f;
        for (std::size_t i = 0; i < fields.size(); ++i)
            f[fields[i]] = i < std::size_t(values.size()) ? values[qsizetype(i)].toStdString() : "";
        frames.push_back(std::move(f));
    }
    return frames;
}

long long number(const std::string& text)
{
    bool ok = false;
    const long long value = QByteArray::fromStdString(text).toLongLong(&ok, 0); // decimal or 0x...
    return ok ? value : -1;
}

// What this decoder shows of a frame, read back from its two texts the way a
// reader of the texts would.
struct Shown {
    int direction = 0; // 1 network, 2 site, 0 "--"
    long long hundredths = 0;
    int sapi = -1, tei = -1, cr = -1;
    char kind = '?';
    std::string name;
    int ns = -1, nr = -1, pf = -1;
    bool hasMessage = false;
    std::string pd;
    int crFlag = -1, crValue = -1, messageType = -1;
    std::string messageName;
    std::string condensedName;
    struct Element {
        int id = -1;
        std::vector<std::string> details;
    };
    std::vector<Element> elements;
    int condensedDirection = -1;
    int condensedCallRef = -1;
    int condensedCallRefColumn = -1;
};

Shown readBack(const QByteArray& condensed, const QByteArray& expanded)
{
    Shown s;
    const QString text = QString::fromLatin1(expanded);
    const QStringList lines = text.split("\r\n");
    static const QRegularExpression src("SRC: (.*)$");
    if (auto m = src.match(lines.value(0)); m.hasMatch())
        s.direction = m.captured(1) == "From Network" ? 1 : m.captured(1) == "From Site" ? 2 : 0;
    static const QRegularExpression time(R"(^DATE/TIME: (\d\d)/(\d\d)/(\d\d) (\d\d):(\d\d):(\d\d)\.(\d\d)$)");
    if (auto m = time.match(lines.value(1)); m.hasMatch()) {
        const QDateTime t(QDate(2000 + m.captured(3).toInt(), m.captured(1).toInt(), m.captured(2).toInt()),
                          QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt()), Qt::UTC);
        s.hundredths = t.toSecsSinceEpoch() * 100 + m.captured(7).toInt();
    }
    static const QRegularExpression address(R"(^L2:  Sapi: (\d+) +Tei: (\d+) +C/R=(\d)$)");
    if (auto m = address.match(lines.value(2)); m.hasMatch()) {
        s.sapi = m.captured(1).toInt();
        s.tei = m.captured(2).toInt();
        s.cr = m.captured(3).toInt();
    }
    s.name = lines.value(3).trimmed().toStdString();
    static const QRegularExpression iLine(R"(^     N\(s\): (\d+) +N\(r\): (\d+) +P/F=(\d)$)");
    static const QRegularExpression sLine(R"(^ {15}N\(r\): (\d+) +P/F=(\d)$)");
    static const QRegularExpression uLine(R"(^ {26}P/F=(\d)$)");
    if (auto m = iLine.match(lines.value(4)); m.hasMatch()) {
        s.kind = 'I';
        s.ns = m.captured(1).toInt();
        s.nr = m.captured(2).toInt();
        s.pf = m.captured(3).toInt();
    } else if (auto m = sLine.match(lines.value(4)); m.hasMatch()) {
        s.kind = 'S';
        s.nr = m.captured(1).toInt();
        s.pf = m.captured(2).toInt();
    } else if (auto m = uLine.match(lines.value(4)); m.hasMatch()) {
        s.kind = 'U';
        s.pf = m.captured(1).toInt();
    }
    static const QRegularExpression header(R"(^L3:  PD: (.{9})CR\((DEST|ORIG)\): (\d+)$)");
    static const QRegularExpression message(R"(^M([0-9A-F]{2}): (.*)$)");
    for (qsizetype i = 6; i + 1 < lines.size(); ++i) {
        if (auto m = header.match(lines[i]); m.hasMatch()) {
            auto mm = message.match(lines[i + 1]);
            s.hasMessage = mm.hasMatch();
            s.pd = m.captured(1).trimmed().toStdString();
            s.crFlag = m.captured(2) == "DEST" ? 1 : 0;
            s.crValue = m.captured(3).toInt();
            s.messageType = mm.captured(1).toInt(nullptr, 16);
            s.messageName = mm.captured(2).toStdString();
            // The element lines: a title line, then detail lines, up to the dump.
            static const QRegularExpression title(R"(^I([0-9A-F]{2}): )");
            for (qsizetype k = i + 2; k < lines.size() && !lines[k].startsWith("L3HEX: "); ++k) {
                if (auto tm = title.match(lines[k]); tm.hasMatch())
                    s.elements.push_back({tm.captured(1).toInt(nullptr, 16), {}});
                else if (!s.elements.empty())
                    s.elements.back().details.push_back(lines[k].mid(5).toStdString());
            }
            break;
        }
    }
    // Condensed line: number field, direction field, then the name and, for
    // an I frame, the call reference value (from column 31 when the
    // direction is known).
    static const QRegularExpression columns(R"(^( *[0-9,]+ +)(NETWORK  |SITE     |--)(.*)$)");
    static const QRegularExpression nameAndValue(R"(^(.*?) *(\d+)$)");
    const QString line = QString::fromLatin1(condensed);
    if (auto m = columns.match(line); m.hasMatch()) {
        s.condensedName = m.captured(3).toStdString();
        s.condensedDirection = m.captured(2) == "NETWORK  " ? 1 : m.captured(2) == "SITE     " ? 2 : 0;
        if (s.hasMessage) {
            auto v = nameAndValue.match(m.captured(3));
            s.condensedName = v.captured(1).toStdString();
            s.condensedCallRef = v.hasMatch() ? v.captured(2).toInt() : -1;
            s.condensedCallRefColumn = v.hasMatch() ? int(line.size() - v.captured(2).size()) + 1 : -1;
        }
    }
    return s;
}

std::string supervisoryName(long long sType)
{
    switch (sType) {
    case 0: return "RR";
    case 1: return "RNR";
    case 2: return "REJ";
    default: return "--";
    }
}

std::string unnumberedName(long long modifier)
{
    switch (modifier) {
    case 0x1B: return "SABME";
    case 0x03: return "DM";
    case 0x10: return "DISC";
    case 0x18: return "UA";
    case 0x21: return "FRMR";
    default: return "--";
    }
}

class Comparison {
public:
    void expectEqual(int frame, const char* what, const std::string& ours, const std::string& theirs)
    {
        if (ours != theirs && failures_.size() < 40)
            failures_.push_back("frame " + std::to_string(frame) + " " + what + ": ours '" + ours + "', tshark '" + theirs + "'");
        if (ours != theirs)
            ++failureCount_;
        ++checks_;
    }
    void expectEqual(int frame, const char* what, long long ours, long long theirs)
    {
        expectEqual(frame, what, std::to_string(ours), std::to_string(theirs));
    }
    void byDesign(ByDesign rule) { ++applied_[rule]; }
    void comparedElement(int id) { ++elements_[id]; }
    int elementsCompared(int id) const { return elements_.count(id) ? elements_.at(id) : 0; }
    int applied(ByDesign rule) const { return applied_.count(rule) ? applied_.at(rule) : 0; }

    void report() const
    {
        for (const std::string& f : failures_)
            ADD_FAILURE() << f;
        EXPECT_EQ(failureCount_, 0);
    }
    long long checks() const { return checks_; }

private:
    std::vector<std::string> failures_;
    long long failureCount_ = 0;
    long long checks_ = 0;
    std::map<ByDesign, int> applied_;
    std::map<int, int> elements_;
};

void compareElements(Comparison& c, int i, const Shown& s, const QByteArray& lapd, TsharkFrame& t);

void compareFrame(Comparison& c, int i, const Shown& s, const QByteArray& lapd, TsharkFrame& t)
{
    // Direction.
    const long long direction = number(t["lapd.direction"]);
    if (s.direction == 0) {
        c.byDesign(ByDesign::UnknownDirection);
    } else {
        c.expectEqual(i, "direction", s.direction, direction == 1 ? 1 : direction == 0 ? 2 : -1);
    }
    c.expectEqual(i, "condensed direction", s.condensedDirection, s.direction);
    // Time stamp, to the hundredth.
    const std::string& epoch = t["frame.time_epoch"];
    const auto dot = epoch.find('.');
    const long long hundredths = std::stoll(epoch.substr(0, dot)) * 100 + std::stoll(epoch.substr(dot + 1, 2));
    c.expectEqual(i, "time", s.hundredths, hundredths);
    // Address.
    c.expectEqual(i, "SAPI", s.sapi, number(t["lapd.sapi"]));
    c.expectEqual(i, "TEI", s.tei, number(t["lapd.tei"]));
    c.expectEqual(i, "C/R", s.cr, number(t["lapd.cr"]));
    // Control field.
    const long long ftype = number(t["lapd.control.ftype"]);
    c.expectEqual(i, "frame kind", std::string(1, s.kind), ftype == 0 ? "I" : ftype == 1 ? "S" : ftype == 3 ? "U" : "?");
    const std::string p = t["lapd.control.p"], f = t["lapd.control.f"];
    c.expectEqual(i, "P/F", s.pf, number(!p.empty() ? p : f) > 0 ? 1 : 0);
    if (s.kind == 'I') {
        c.expectEqual(i, "N(s)", s.ns, number(t["lapd.control.n_s"]));
        c.expectEqual(i, "N(r)", s.nr, number(t["lapd.control.n_r"]));
        c.expectEqual(i, "frame name", s.name, "INFO");
    } else if (s.kind == 'S') {
        c.expectEqual(i, "N(r)", s.nr, number(t["lapd.control.n_r"]));
        c.expectEqual(i, "frame name", s.name, supervisoryName(number(t["lapd.control.s_ftype"])));
        c.expectEqual(i, "condensed name", s.condensedName, s.name);
    } else {
        const std::string cmd = t["lapd.control.u_modifier_cmd"], resp = t["lapd.control.u_modifier_resp"];
        c.expectEqual(i, "frame name", s.name, unnumberedName(number(!cmd.empty() ? cmd : resp)));
        c.expectEqual(i, "condensed name", s.condensedName, s.name);
    }
    if (s.kind != 'I')
        return;

    // Q.931 message header.
    c.expectEqual(i, "message decoded", s.hasMessage ? "yes" : "no", t["q931.disc"].empty() ? "no" : "yes");
    if (!s.hasMessage)
        return;
    const long long pd = number(t["q931.disc"]);
    c.expectEqual(i, "protocol discriminator", s.pd, pd == 0x08 ? "Q.931" : pd == 0x03 ? "MAINT" : "--");
    const std::string type = !t["q931.message_type"].empty() ? t["q931.message_type"] : t["q931.maintenance_message_type"];
    c.expectEqual(i, "message type", s.messageType, number(type));
    c.expectEqual(i, "condensed message name", s.condensedName, s.messageName);
    c.expectEqual(i, "condensed call reference", s.condensedCallRef, s.crValue);
    if (s.direction != 0)
        c.expectEqual(i, "condensed call reference column", s.condensedCallRefColumn, 31);
    const long long crl = number(t["q931.call_ref_len"]);
    if (crl == 0) {
        c.byDesign(ByDesign::EmptyCallReference);
        c.expectEqual(i, "call reference value", s.crValue, 0);
    } else {
        c.expectEqual(i, "call reference flag", s.crFlag, number(t["q931.call_ref_flag"]) > 0 ? 1 : 0);
        const QByteArray ref = QByteArray::fromHex(QByteArray::fromStdString(t["q931.call_ref"]));
        if (ref.size() > 1)
            c.byDesign(ByDesign::CallReferenceLowOctet);
        c.expectEqual(i, "call reference value", s.crValue, ref.isEmpty() ? -1 : (static_cast<quint8>(ref.back()) & 0x7F));
    }
    compareElements(c, i, s, lapd, t);
}

// The information elements as the generator wrote them, for the cases where
// the octets decide which of tshark's values belong to an element.
struct RawElement {
    int id;
    QByteArray contents; // octet 3 on
};

std::vector<RawElement> rawElements(const QByteArray& lapd)
{
    std::vector<RawElement> out;
    const QByteArray l3 = lapd.mid(4);
    for (qsizetype p = 3 + static_cast<quint8>(l3[1]); p < l3.size();) {
        const int id = static_cast<quint8>(l3[p]);
        if (id & 0x80) {
            out.push_back({id, {}});
            ++p;
            continue;
        }
        const int length = static_cast<quint8>(l3[p + 1]);
        out.push_back({id, l3.mid(p + 2, length)});
        p += 2 + length;
    }
    return out;
}

// The values tshark shows of one field in one frame, taken in element order.
class FieldValues {
public:
    explicit FieldValues(const std::string& aggregated)
    {
        if (!aggregated.empty())
            for (const QByteArray& v : QByteArray::fromStdString(aggregated).split('|'))
                values_.push_back(v.toStdString());
    }
    std::string take() { return next_ < values_.size() ? values_[next_++] : std::string("(none)"); }
    long long takeNumber() { return number(take()); }
    std::string rest() const
    {
        std::string r;
        for (std::size_t i = next_; i < values_.size(); ++i)
            r += values_[i] + " ";
        return r;
    }

private:
    std::vector<std::string> values_;
    std::size_t next_ = 0;
};

std::string name(const kv::pri::DecodeTable& table, long long value)
{
    return std::string(kv::pri::LookupName(table, static_cast<std::uint8_t>(value)));
}

std::string join(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines)
        out += "[" + l + "]";
    return out;
}

void compareElements(Comparison& c, int i, const Shown& s, const QByteArray& lapd, TsharkFrame& t)
{
    const std::vector<RawElement> raw = rawElements(lapd);
    c.expectEqual(i, "element count", static_cast<long long>(s.elements.size()), static_cast<long long>(raw.size()));
    if (s.elements.size() != raw.size())
        return;
    std::map<std::string, FieldValues> f;
    for (const char* field : kElementFields)
        f.emplace(field, FieldValues(t[field]));

    for (std::size_t e = 0; e < raw.size(); ++e) {
        const RawElement& r = raw[e];
        const std::vector<std::string>& ours = s.elements[e].details;
        c.expectEqual(i, "element identifier", s.elements[e].id, r.id);
        const auto octet = [&r](int k) { return static_cast<quint8>(r.contents[k]); };
        std::vector<std::string> expected;
        switch (r.id) {
        case 0x04: { // bearer capability
            const long long capability = f.at("q931.information_transfer_capability").takeNumber();
            const long long rate = f.at("q931.information_transfer_rate").takeNumber();
            expected = {name(kv::pri::TransferCapabilityNames, 0x80 | capability),
                        name(kv::pri::TransferRateNames, 0x80 | rate)};
            if (r.contents.size() >= 3 && rate != 0x18) {
                const long long layer1 = f.at("q931.uil1").takeNumber();
                if ((capability == 0x00 || capability == 0x10) && (layer1 == 2 || layer1 == 3))
                    expected.push_back(layer1 == 2 ? "Mu-law" : "A-law");
                if (capability == 0x08 && rate == 0x10 && layer1 == 1
                    && f.at("q931.bearer_capability.user_rate").takeNumber() == 0x0F)
                    expected.push_back("Rate Adaption = 56 kbit/s");
            }
            if (capability == 0x08 && rate == 0x18)
                expected.push_back("Rate Multiplier = " + std::to_string(f.at("q931.bearer_capability.rate_multiplier").takeNumber()));
            break;
        }
        case 0x08: { // cause
            const long long location = f.at("q931.cause_location").takeNumber();
            long long value = f.at("q931.cause_value").takeNumber();
            if ((octet(0) & 0x80) == 0) {
                c.byDesign(ByDesign::CauseRecommendationOctet);
                value = octet(1) & 0x7F;
            }
            expected = {name(kv::pri::CauseLocationNames, location), "Cause Code = " + std::to_string(value),
                        name(kv::pri::CauseValueNames, value)};
            break;
        }
        case 0x14: // call state
            if (octet(0) & 0x20) {
                c.byDesign(ByDesign::CallStateHighValues);
                expected = {name(kv::pri::CallStateNames, octet(0) & 0x3F)};
            } else {
                expected = {name(kv::pri::CallStateNames, f.at("q931.call_state").takeNumber())};
            }
            break;
        case 0x79: // restart indicator
            expected = {name(kv::pri::RestartClassNames, f.at("q931.restart_indicator").takeNumber())};
            break;
        case 0x18: { // channel identification
            expected = {f.at("q931.channel.exclusive").takeNumber() > 0 ? "Exclusive" : "Preferred"};
            int k = 1;
            if (octet(0) & 0x40) {
                expected.push_back("Interface ID = " + std::to_string(f.at("q931.channel.interface_id").takeNumber()));
                k = 2;
            }
            if (octet(k) & 0x10) {
                std::string map = "Slot Map = ";
                for (int m = 0; m < 3; ++m)
                    map += (m ? "," : "") + QByteArray::number(f.at("q931.channel.slot_map").takeNumber(), 16).toUpper().toStdString();
                expected.push_back(map);
            } else {
                expected.push_back("Channel = " + std::to_string(f.at("q931.channel.number").takeNumber()));
            }
            break;
        }
        case 0x6C: // calling and called party numbers
        case 0x70: {
            const long long type = f.at("q931.number_type").takeNumber();
            const long long plan = f.at("q931.numbering_plan").takeNumber();
            if (type != 0)
                expected.push_back(name(kv::pri::NumberTypeNames, type << 4));
            if (plan != 0)
                expected.push_back(name(kv::pri::NumberingPlanNames, plan));
            int header = 1;
            if ((octet(0) & 0x80) == 0) {
                expected.push_back(name(kv::pri::PresentationNames, f.at("q931.presentation_ind").takeNumber() << 5));
                expected.push_back(name(kv::pri::ScreeningNames, f.at("q931.screening_ind").takeNumber()));
                header = 2;
            }
            if (r.contents.size() > header)
                expected.push_back(f.at(r.id == 0x6C ? "q931.calling_party_number.digits" : "q931.called_party_number.digits").take());
            break;
        }
        default:
            continue; // elements whose fields are not compared
        }
        c.expectEqual(i, "element lines", join(ours), join(expected));
        c.comparedElement(r.id);
    }
    for (auto& [field, values] : f)
        c.expectEqual(i, ("tshark values left in " + field).c_str(), values.rest(), "");
}

TEST(PriTsharkCompare, FramesDecodeAsTsharkShowsThem)
{
    if (QStandardPaths::findExecutable("tshark").isEmpty())
        GTEST_SKIP() << "tshark is not on the PATH";

    const int kFrames = 3000;
    const std::vector<testgen::Frame> frames = testgen::Generate(2024, kFrames, 173);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString capturePath = dir.filePath("KVA_0001.DAT");
    const QString pcapPath = dir.filePath("frames.pcap");
    {
        QFile capture(capturePath), pcap(pcapPath);
        ASSERT_TRUE(capture.open(QIODevice::WriteOnly) && pcap.open(QIODevice::WriteOnly));
        capture.write(testgen::CaptureFile("Cross-check site", frames));
        pcap.write(testgen::Pcap(frames));
    }

    QString error;
    std::vector<std::string> fields(std::begin(kFields), std::end(kFields));
    fields.insert(fields.end(), std::begin(kElementFields), std::end(kElementFields));
    std::vector<TsharkFrame> theirs = runTshark(pcapPath, fields, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(theirs.size(), std::size_t(kFrames));

    const PriCaptureFile file = ReadCaptureFile(capturePath);
    ASSERT_EQ(file.variant, CaptureVariant::Binary);
    const QByteArrayView data = file.recordData();
    Comparison c;
    int i = 0;
    QByteArray condensed, expanded;
    for (qsizetype r = 0; CaptureRecordAt(data, r); r = NextCaptureRecord(data, r), ++i) {
        ASSERT_LT(i, kFrames);
        DecodeCaptureRecord(data, r, condensed, expanded);
        compareFrame(c, i + 1, readBack(condensed, expanded), frames[std::size_t(i)].lapd, theirs[std::size_t(i)]);
    }
    EXPECT_EQ(i, kFrames);
    c.report();
    EXPECT_GT(c.checks(), 10 * kFrames);
    // The corpus exercises every listed difference.
    EXPECT_GT(c.applied(ByDesign::UnknownDirection), 0);
    EXPECT_GT(c.applied(ByDesign::EmptyCallReference), 0);
    EXPECT_GT(c.applied(ByDesign::CallReferenceLowOctet), 0);
    EXPECT_GT(c.applied(ByDesign::CauseRecommendationOctet), 0);
    EXPECT_GT(c.applied(ByDesign::CallStateHighValues), 0);
    for (int id : {0x04, 0x08, 0x14, 0x18, 0x6C, 0x70, 0x79})
        EXPECT_GT(c.elementsCompared(id), 20) << "element " << id;
}

} // namespace
