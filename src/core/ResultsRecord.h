#pragma once
// The results of one period as the unit reports them (status poll, history
// periods, saved results), and what every results display shares: the row
// texts, the counter text form, the alarm names and the period caption.
//
// The text carrier is eleven lines of hexadecimal text, digits high first: the
// 12-character period key, nine counter lines of 8 or 12 characters (network
// half first, then site half), and one 8-character status line (4 digits clock
// slips, 2 site alarm byte, 2 network alarm byte).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace kv {

// ---- result rows ----

constexpr int CounterRowCount = 9;     // ResultQuantity 0..8: a network and a site value each
constexpr int ClockSlipsRow = 9;       // ResultQuantity 9: site only
constexpr int ResultQuantityCount = 10;

// The row text of a ResultQuantity as the results displays show it; row 4 names
// CRC errors while the framing in use has CRC. Empty for a row out of range.
QString ResultQuantityText(int row, bool crcFraming);

// ---- counter text form ----

// "##,#0" with "," between thousands whatever the locale; above 999,999 the
// text is "+999,999". Zero shows "0".
QString FormatCounter(std::uint32_t value);
// Clock slips as they count: a magnitude below 3 counts as 0, and so does
// -32768, whose magnitude does not fit in 16 bits.
int ClockSlipsCounted(std::int16_t raw);

struct CounterPair {
    std::optional<std::uint32_t> network;
    std::optional<std::uint32_t> site;
};
// A counter line: 8 characters are two 4-digit halves, 12 characters two 6-digit
// halves, whatever the row. nullopt for any other length (not a counter line);
// a half that is not hexadecimal is nullopt on its own.
std::optional<CounterPair> ParseCounterLine(QByteArrayView line);

// ---- period key ----

// The 12-character key: minute, hour, type byte, day, month, year, two
// characters each; time and date digits are shown as they stand.
struct PeriodKey {
    QByteArray text;

    bool isComplete() const { return text.size() == 12; }
    // hour ":" minute, two blanks, month "/" day "/" year.
    QString shown() const;
    // Type byte of the status reply: high digit the running monitor mode
    // (masked with 7), low digit the result category (masked with 3).
    std::optional<int> monitorMode() const;
    std::optional<int> resultCategory() const;
};

// "Current 15-minutes  ", "Current Hour  ", "Running Total Since  ", or nothing
// for category 3.
QString PeriodCaptionPrefix(int category);
// The caption of the Results panel for a key of 12 characters; nullopt when the
// category digit cannot be read.
std::optional<QString> PeriodCaption(const PeriodKey& key);

// ---- alarm status bytes ----

constexpr std::uint8_t AlarmBitsMask = 0x1F;
constexpr std::uint8_t PowerFailureBit = 0x40;   // network byte only
constexpr std::uint8_t PartialPeriodBit = 0x20;  // network byte only

struct AlarmName {
    std::uint8_t bit;
    const char* name;    // printed reports, and screens on T1 and J1 lines
    const char* e1Name;  // screens on E1 lines
};
// In the order the alarms are listed.
extern const std::array<AlarmName, 5> AlarmNames;

struct AlarmRow {
    QString network;
    QString site;
};
// The five alarm rows of a results display: "All OK" in row 0 on both sides when
// neither byte has an alarm bit; otherwise one row for each alarm present on
// either side, in the fixed order, each side naming it only when its own byte
// has it; the remaining rows empty.
std::array<AlarmRow, 5> AlarmRows(std::uint8_t networkByte, std::uint8_t siteByte, bool e1Names);
// "( Power failure, Partial period )", either part alone, or "" when neither bit
// of the network byte is set.
QString PowerStatusLine(std::uint8_t networkByte);

// ---- the record ----

struct ResultsRecord {
    PeriodKey key;
    std::array<std::uint32_t, CounterRowCount> network{};
    std::array<std::uint32_t, CounterRowCount> site{};
    std::int16_t clockSlips = 0;
    std::uint8_t siteAlarms = 0;
    std::uint8_t networkAlarms = 0;
};
// Reads the eleven text lines (key, nine counter lines, status line); nullopt
// when any of them is not of its form.
std::optional<ResultsRecord> ParseResultsRecord(const std::array<QByteArray, 11>& lines);

// ---- the Results panel, as the status decoder and the link clean-up see it ----

class ResultsView {
public:
    enum Label {
        Caption,       // lblCaption
        Row4Label,     // Label5: the row text of ResultQuantity 4
        NetworkValue,  // NRslt 0..8
        SiteValue,     // SRslt 0..9
        NetworkAlarm,  // Nstat 0..4
        SiteAlarm,     // Sstat 0..4
        StatusLine,    // lblStatus
    };
    virtual ~ResultsView() = default;
    virtual QString text(Label label, int index = 0) const = 0;
    virtual void setText(Label label, int index, const QString& text) = 0;
    virtual std::uint32_t barColour() const = 0;   // Picture1, 0xRRGGBB
    virtual void setBarColour(std::uint32_t colour) = 0;
};

// Writes only when the text differs from what the label holds.
void SetResultsText(ResultsView& view, ResultsView::Label label, int index, const QString& text);
void SetResultsBar(ResultsView& view, std::uint32_t colour);
// The link clean-up's part: every value "--", caption, alarm and status labels
// empty, the bar grey.
void ClearResultsDisplay(ResultsView& view, std::uint32_t greyColour = 0x808080);

} // namespace kv
