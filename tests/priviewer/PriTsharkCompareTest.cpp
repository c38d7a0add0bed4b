// Cross-check of the frame decoder against Wireshark's tshark: the generator
// writes the same frames as a capture file and as a pcap (link type 177);
// both decoders' views of every frame are compared field by field. Where the
// two differ by design, the difference is one of the rules listed below, and
// nothing else may differ.

#include "PriCaptureGenerator.h"
#include "priviewer/PriCaptureFile.h"
#include "priviewer/PriFrameDecoder.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

using namespace kv::pri;

namespace {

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
};

// The tshark fields asked for, in column order. Some come in pairs where only one member is filled
// for a given frame (p/f, u_modifier_cmd/resp, message_type/maintenance_message_type), and
// compareFrame reads whichever one is non-empty.
const char* const kFields[] = {
    "frame.time_epoch", "lapd.direction", "lapd.sapi", "lapd.tei", "lapd.cr", "lapd.control.ftype",
    "lapd.control.n_s", "lapd.control.n_r", "lapd.control.p", "lapd.control.f", "lapd.control.s_ftype",
    "lapd.control.u_modifier_cmd", "lapd.control.u_modifier_resp", "q931.disc", "q931.call_ref_len",
    "q931.call_ref_flag", "q931.call_ref", "q931.message_type", "q931.maintenance_message_type",
};

// One frame as tshark shows it: field name -> value ("" when absent).
using TsharkFrame = std::map<std::string, std::string>;

// Runs tshark with no name resolution and one tab-separated column per field; several occurrences
// of a field are joined by '|'. If tshark times out after five minutes, exits abnormally or
// returns non-zero, *error gets its stderr and the result is empty, so the caller has to check
// error. Each non-empty output line becomes one map.
std::vector<TsharkFrame> runTshark(const QString& pcap, const std::vector<std::string>& fields, QString* error)
{
    QStringList args{"-n", "-r", pcap, "-T", "fields", "-E", "separator=/t", "-E", "occurrence=a", "-E", "aggregator=|"};
    for (const std::string& f : fields)
        args << "-e" << QString::fromStdString(f);
    QProcess p;
    p.start("tshark", args);
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = "tshark failed: " + QString::fromLocal8Bit(p.readAllStandardError());
        return {};
    }
    std::vector<TsharkFrame> frames;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> values = line.split('\t');
        TsharkFrame f;
        // A line with fewer columns than fields leaves the missing fields as "", which number()
        // turns into -1.
        for (std::size_t i = 0; i < fields.size(); ++i)
            f[fields[i]] = i < std::size_t(values.size()) ? values[qsizetype(i)].toStdString() : "";
        frames.push_back(std::move(f));
    }
    return frames;
}

// Absent fields become -1, the same value Shown uses for "not found", so two absences compare
// equal. Base 0 reads decimal and "0x.." hex, so "0x1b" gives 27. For an aggregated value such as
// "1|0", std::stoll stops at '|' and returns 1.
long long number(const std::string& text)
{
    if (text.empty())
        return -1;
    return std::stoll(text, nullptr, 0); // decimal or 0x...
}

// What this decoder shows of a frame, read back from its two texts the way a
// reader of the texts would.
struct Shown {
    int direction = 0; // 1 network, 2 site, 0 "--"
    long long hundredths = 0;
    // -1 means the line was not found or did not match its pattern.
    int sapi = -1, tei = -1, cr = -1;
    char kind = '?';
    std::string name;
    int ns = -1, nr = -1, pf = -1;
    bool hasMessage = false;
    std::string pd;
    int crFlag = -1, crValue = -1, messageType = -1;
    std::string messageName;
    std::string condensedName;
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
        // The captures are month/day/two-digit year, taken as 20yy in UTC. For example "06/05/09
        // 14:05:33.27" is 5 June 2009, which gives epoch seconds * 100 + 27.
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
    // The three control layouts are told apart by their indent: 5 spaces before N(s), 15 before
    // N(r) alone, 26 before P/F alone.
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
    // The PD field is exactly nine characters wide and is trimmed afterwards. DEST maps to flag 1
    // and ORIG to flag 0.
    static const QRegularExpression header(R"(^L3:  PD: (.{9})CR\((DEST|ORIG)\): (\d+)$)");
    static const QRegularExpression message(R"(^M([0-9A-F]{2}): (.*)$)");
    // Only the first header counts, and it needs a following line to hold the M line. If that line
    // is not an M line, hasMessage is false but pd and the call reference are still filled, and
    // messageType becomes 0 from the empty capture.
    for (qsizetype i = 6; i + 1 < lines.size(); ++i) {
        if (auto m = header.match(lines[i]); m.hasMatch()) {
            auto mm = message.match(lines[i + 1]);
            s.hasMessage = mm.hasMatch();
            s.pd = m.captured(1).trimmed().toStdString();
            s.crFlag = m.captured(2) == "DEST" ? 1 : 0;
            s.crValue = m.captured(3).toInt();
            s.messageType = mm.captured(1).toInt(nullptr, 16);
            s.messageName = mm.captured(2).toStdString();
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
            // The call reference's 1-based start column is the line length minus the digit count,
            // plus one. For example, a 33-character line ending in "123" gives column 31.
            s.condensedCallRefColumn = v.hasMatch() ? int(line.size() - v.captured(2).size()) + 1 : -1;
        }
    }
    return s;
}

// Maps tshark's supervisory type code to the name this decoder prints. Anything else, including -1
// for an absent field, gives "--".
std::string supervisoryName(long long sType)
{
    switch (sType) {
    case 0: return "RR";
    case 1: return "RNR";
    case 2: return "REJ";
    default: return "--";
    }
}

// Maps tshark's U-frame modifier value to this decoder's name. Unknown or absent values give "--".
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

// Collects mismatches instead of failing at each one. Every mismatch is counted, but only the
// first 40 messages are kept. report() emits the kept messages and one check on the total.
// Per-rule counts let the test prove that each ByDesign case came up.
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
    // Numbers are compared as decimal strings, so their messages read like the string ones.
    void expectEqual(int frame, const char* what, long long ours, long long theirs)
    {
        expectEqual(frame, what, std::to_string(ours), std::to_string(theirs));
    }
    void byDesign(ByDesign rule) { ++applied_[rule]; }
    // Checks count() first because at() throws on a missing key; a rule never applied gives 0.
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
};

void compareFrame(Comparison& c, int i, const Shown& s, TsharkFrame& t)
{
    // Direction.
    const long long direction = number(t["lapd.direction"]);
    if (s.direction == 0) {
        c.byDesign(ByDesign::UnknownDirection);
    } else {
        // tshark direction 1 maps to network (1) and 0 maps to site (2). Any other value maps to
        // -1, which always fails.
        c.expectEqual(i, "direction", s.direction, direction == 1 ? 1 : direction == 0 ? 2 : -1);
    }
    // Checked even when the direction is unknown, so the condensed "--" has to match too.
    c.expectEqual(i, "condensed direction", s.condensedDirection, s.direction);
    // Time stamp, to the hundredth.
    const std::string& epoch = t["frame.time_epoch"];
    const auto dot = epoch.find('.');
    // Needs a '.' in the epoch. The first two fraction digits are taken without rounding, so
    // "1244210733.279" gives 124421073327.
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
    // Either P or F is filled depending on the frame; any positive value counts as 1.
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
    // 0x08 maps to "Q.931" and 0x03 to "MAINT"; any other discriminator must show as "--".
    c.expectEqual(i, "protocol discriminator", s.pd, pd == 0x08 ? "Q.931" : pd == 0x03 ? "MAINT" : "--");
    // Maintenance messages report their type in a separate field.
    const std::string type = !t["q931.message_type"].empty() ? t["q931.message_type"] : t["q931.maintenance_message_type"];
    c.expectEqual(i, "message type", s.messageType, number(type));
    c.expectEqual(i, "condensed message name", s.condensedName, s.messageName);
    c.expectEqual(i, "condensed call reference", s.condensedCallRef, s.crValue);
    if (s.direction != 0)
        c.expectEqual(i, "condensed call reference column", s.condensedCallRefColumn, 31);
    const long long crl = number(t["q931.call_ref_len"]);
    // With a zero-length call reference tshark gives no flag and no value, so only this decoder's
    // value 0 is checked, not its flag.
    if (crl == 0) {
        c.byDesign(ByDesign::EmptyCallReference);
        c.expectEqual(i, "call reference value", s.crValue, 0);
        return;
    }
    c.expectEqual(i, "call reference flag", s.crFlag, number(t["q931.call_ref_flag"]) > 0 ? 1 : 0);
    // call_ref is hex text, for example "8123". The last octet without its top bit is compared,
    // 0x23 = 35 here, and an empty value gives -1.
    const QByteArray ref = QByteArray::fromHex(QByteArray::fromStdString(t["q931.call_ref"]));
    if (ref.size() > 1)
        c.byDesign(ByDesign::CallReferenceLowOctet);
    c.expectEqual(i, "call reference value", s.crValue, ref.isEmpty() ? -1 : (static_cast<quint8>(ref.back()) & 0x7F));
}

// Skipped when tshark is not on the PATH. The same generated frames are written once as a capture
// file and once as a pcap.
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
        // The files are written inside a block so that both QFile objects close, and their data is
        // on disk, before tshark and the reader open them.
        ASSERT_TRUE(capture.open(QIODevice::WriteOnly) && pcap.open(QIODevice::WriteOnly));
        capture.write(testgen::CaptureFile("Cross-check site", frames));
        pcap.write(testgen::Pcap(frames));
    }

    QString error;
    std::vector<std::string> fields(std::begin(kFields), std::end(kFields));
    std::vector<TsharkFrame> theirs = runTshark(pcapPath, fields, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // tshark must print exactly one line per frame, or the pairing by index is wrong.
    ASSERT_EQ(theirs.size(), std::size_t(kFrames));

    const PriCaptureFile file = ReadCaptureFile(capturePath);
    ASSERT_EQ(file.variant, CaptureVariant::Binary);
    const QByteArrayView data = file.recordData();
    Comparison c;
    int i = 0;
    QByteArray condensed, expanded;
    // Walks the records in file order, pairing record i with tshark's line i. Failure messages
    // number frames from 1.
    for (qsizetype r = 0; CaptureRecordAt(data, r); r = NextCaptureRecord(data, r), ++i) {
        ASSERT_LT(i, kFrames);
        DecodeCaptureRecord(data, r, condensed, expanded);
        compareFrame(c, i + 1, readBack(condensed, expanded), theirs[std::size_t(i)]);
    }
    EXPECT_EQ(i, kFrames);
    c.report();
    // Every frame adds at least about ten checks, so this bound shows the read-back patterns
    // matched instead of skipping silently.
    EXPECT_GT(c.checks(), 10 * kFrames);
    // The corpus exercises every listed difference.
    EXPECT_GT(c.applied(ByDesign::UnknownDirection), 0);
    EXPECT_GT(c.applied(ByDesign::EmptyCallReference), 0);
    EXPECT_GT(c.applied(ByDesign::CallReferenceLowOctet), 0);
}

} // namespace
