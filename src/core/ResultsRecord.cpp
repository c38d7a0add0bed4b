/*
 * Turns the unit's eleven-line hexadecimal results text into a ResultsRecord, and supplies the
 * texts every results display shows: row names, capped counter text, the period caption taken from
 * the key's category digit, alarm rows and the power status line. ParseResultsRecord runs each
 * line through ParseCounterLine or HexField and returns nothing unless all eleven lines are well
 * formed. The display helpers reach the panel only through the ResultsView interface.
 * ClearResultsDisplay puts every label back to its blank form.
 */
#include "core/ResultsRecord.h"

#include "core/NumberText.h"
#include "core/UnitText.h"

#include <QStringList>
#include <algorithm>
#include <cstdlib>

namespace kv {

QString ResultQuantityText(int row, bool crcFraming)
{
    static const char* const texts[ResultQuantityCount] = {
        "Bipolar Violations (Line):",
        "BPV Errored Seconds (Line):",
        "Severely Errored Seconds (Line):",
        "Unavailable Seconds (Line):",
        "Frame Errors (Path):",
        "Errored Seconds (Path):",
        "Severely Errored Seconds (Path):",
        "Unavailable Seconds (Path):",
        "Excess Zero Seconds:",
        "Clock Slips:",
    };
    if (row < 0 || row >= ResultQuantityCount)
        return {};
    // Only the Frame Errors row changes with the framing; every other row has a single text.
    if (row == 4 && crcFraming)
        return QStringLiteral("CRC Errors (Path):");
    return QString::fromLatin1(texts[row]);
}

QString FormatCounter(std::uint32_t value)
{
    // Six digits is the most shown: 1,000,000 and above all read "+999,999", while 999,999 itself
    // still goes through GroupedNumber.
    if (value > 999999)
        return QStringLiteral("+999,999");
    return GroupedNumber(value);
}

int ClockSlipsCounted(std::int16_t raw)
{
    // Small slips in either direction count as none: 2 and -2 give 0. From a magnitude of 3 up,
    // the value passes through with its sign, so -3 stays -3.
    if (raw == INT16_MIN || std::abs(int(raw)) < 3)
        return 0;
    return raw;
}

std::optional<CounterPair> ParseCounterLine(QByteArrayView line)
{
    if (line.size() != 8 && line.size() != 12)
        return std::nullopt;
    // Half the length is both the field width and the offset of the second field: 8 characters
    // give fields at 1 and 5 of four digits, and 12 characters give fields at 1 and 7 of six
    // digits.
    const int half = int(line.size() / 2);
    return CounterPair{HexField(line, 1, half), HexField(line, half + 1, half)};
}

QString PeriodKey::shown() const
{
    // The unit's bytes: a control character reads "?".
    auto part = [this](int at) { return ShownUnitText(text.mid(at, 2)); };
    // Offsets into the text count from 0: 2 is the hour, 0 the minute, 8 the month, 6 the day and
    // 10 the year. Characters 4 and 5 hold the type byte and are not shown.
    return part(2) + ':' + part(0) + QStringLiteral("  ") + part(8) + '/' + part(6) + '/' + part(10);
}

std::optional<int> PeriodKey::monitorMode() const
{
    const auto v = HexField(text, 5, 1);
    return v ? std::optional<int>(int(*v & 7)) : std::nullopt;
}

std::optional<int> PeriodKey::resultCategory() const
{
    // The mask keeps the category in 0..3 whatever digit is read, so a digit B (11) reads as
    // category 3.
    const auto v = HexField(text, 6, 1);
    return v ? std::optional<int>(int(*v & 3)) : std::nullopt;
}

QString PeriodCaptionPrefix(int category)
{
    switch (category & 3) {
    case 0: return QStringLiteral("Current 15-minutes  ");
    case 1: return QStringLiteral("Current Hour  ");
    case 2: return QStringLiteral("Running Total Since  ");
    default: return {};
    }
}

std::optional<QString> PeriodCaption(const PeriodKey& key)
{
    const auto category = key.resultCategory();
    if (!category)
        return std::nullopt;
    return PeriodCaptionPrefix(*category) + key.shown();
}

const std::array<AlarmName, 5> AlarmNames{{
    {0x02, "Signal Loss", "Signal Loss"},
    {0x01, "Frame Loss", "Frame Loss"},
    {0x08, "Yellow Alarm", "Remote Alarm"},
    {0x10, "B8ZS Detect", "Dist. MF Alarm"},
    {0x04, "Blue Alarm", "Blue Alarm"},
}};

std::array<AlarmRow, 5> AlarmRows(std::uint8_t networkByte, std::uint8_t siteByte, bool e1Names)
{
    std::array<AlarmRow, 5> rows;
    // Only the five alarm bits count here. A network byte that carries just the power-failure or
    // partial-period bit still shows "All OK"; those two bits go to PowerStatusLine.
    if (((networkByte | siteByte) & AlarmBitsMask) == 0) {
        rows[0] = {QStringLiteral("All OK"), QStringLiteral("All OK")};
        return rows;
    }
    // Rows fill from the top in AlarmNames order, with no gaps. For example, network 0x02 with
    // site 0x08 gives row 0 "Signal Loss" on the network side only and row 1 the yellow-alarm name
    // on the site side only.
    int row = 0;
    for (const AlarmName& a : AlarmNames) {
        const bool onNetwork = networkByte & a.bit;
        const bool onSite = siteByte & a.bit;
        if (!onNetwork && !onSite)
            continue;
        const QString name = QString::fromLatin1(e1Names ? a.e1Name : a.name);
        rows[row++] = {onNetwork ? name : QString(), onSite ? name : QString()};
    }
    return rows;
}

QString PowerStatusLine(std::uint8_t networkByte)
{
    QStringList parts;
    if (networkByte & PowerFailureBit)
        parts << QStringLiteral("Power failure");
    if (networkByte & PartialPeriodBit)
        parts << QStringLiteral("Partial period");
    if (parts.isEmpty())
        return {};
    return QStringLiteral("( ") + parts.join(QStringLiteral(", ")) + QStringLiteral(" )");
}

std::optional<ResultsRecord> ParseResultsRecord(const std::array<QByteArray, 11>& lines)
{
    ResultsRecord r;
    r.key.text = lines[0];
    // Both six-digit halves must read as hexadecimal, so the whole key is hex digits.
    if (!r.key.isComplete() || !HexField(lines[0], 1, 6) || !HexField(lines[0], 7, 6))
        return std::nullopt;
    for (int q = 0; q < CounterRowCount; ++q) {
        const auto pair = ParseCounterLine(lines[1 + q]);
        if (!pair || !pair->network || !pair->site)
            return std::nullopt;
        r.network[q] = *pair->network;
        r.site[q] = *pair->site;
    }
    const QByteArray& status = lines[10];
    const auto slips = HexField(status, 1, 4);
    const auto site = HexField(status, 5, 2);
    const auto network = HexField(status, 7, 2);
    if (status.size() != 8 || !slips || !site || !network)
        return std::nullopt;
    // The four digits are the bits of a signed 16-bit count: "FFFE" reads as 65534 and is stored
    // as -2.
    r.clockSlips = std::int16_t(std::uint16_t(*slips));
    r.siteAlarms = std::uint8_t(*site);
    r.networkAlarms = std::uint8_t(*network);
    return r;
}

void SetResultsText(ResultsView& view, ResultsView::Label label, int index, const QString& text)
{
    if (view.text(label, index) != text)
        view.setText(label, index, text);
}

void SetResultsBar(ResultsView& view, std::uint32_t colour)
{
    if (view.barColour() != colour)
        view.setBarColour(colour);
}

void ClearResultsDisplay(ResultsView& view, std::uint32_t greyColour)
{
    SetResultsText(view, ResultsView::Caption, 0, QString());
    for (int q = 0; q < CounterRowCount; ++q) {
        SetResultsText(view, ResultsView::NetworkValue, q, QStringLiteral("--"));
        SetResultsText(view, ResultsView::SiteValue, q, QStringLiteral("--"));
    }
    for (int row = 0; row < 5; ++row) {
        SetResultsText(view, ResultsView::NetworkAlarm, row, QString());
        SetResultsText(view, ResultsView::SiteAlarm, row, QString());
    }
    // Clock slips have only a site value, at index ClockSlipsRow past the nine counter rows, so
    // that value is blanked on its own. Row4Label keeps its text.
    SetResultsText(view, ResultsView::SiteValue, ClockSlipsRow, QStringLiteral("--"));
    SetResultsText(view, ResultsView::StatusLine, 0, QString());
    SetResultsBar(view, greyColour);
}

} // namespace kv
