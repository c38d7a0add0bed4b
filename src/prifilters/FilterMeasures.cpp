/*
 * Measures connect durations per frame in one pass over the capture, and provides the number
 * filter's entry cleaning, comparison and result formatting. The connect-time pass keeps one watch
 * slot per call reference value and writes a duration only onto a release frame. The number
 * helpers run in a fixed order: the entry is cleaned, then checked as 1 to 15 digits, then
 * compared with each frame's digits. A matched frame's digits are finally laid into a pattern
 * chosen by their length.
 */
#include "prifilters/FilterMeasures.h"

#include <array>

namespace kv::pri {

std::vector<std::int32_t> MeasureConnectTimes(const FilterFrames& keys)
{
    std::vector<std::int32_t> measured(std::size_t(keys.size()), -1);
    // Per call reference value, this holds the time of the CONNECT being watched; -1 means none.
    std::array<std::int32_t, 128> connectedAt;
    connectedAt.fill(-1);
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const int crv = keys.callRef(i);
        if (crv < 0)
            continue;
        const MessageKind kind = keys.message(i);
        const int time = keys.timeOfDay(i);
        if (kind == MessageKind::Connect) {
            // Only the first timed CONNECT starts a watch; later CONNECTs before the release leave
            // it unchanged.
            if (connectedAt[std::size_t(crv)] < 0 && time >= 0)
                connectedAt[std::size_t(crv)] = time;
        } else if ((kind == MessageKind::Release || kind == MessageKind::ReleaseComplete)
                   && connectedAt[std::size_t(crv)] >= 0) {
            if (time >= 0) {
                int seconds = time - connectedAt[std::size_t(crv)];
                // Example: a connect at 86390 and a release at 20 give -86370, plus 86400, which
                // is 30 seconds.
                if (seconds < 0)
                    seconds += 86400;
                measured[std::size_t(i)] = seconds;
            }
            // The watch ends even when the release had no time, so a later release of the value
            // measures nothing.
            connectedAt[std::size_t(crv)] = -1;
        }
    }
    return measured;
}

bool ConnectTimeMatches(int seconds, int limit, int sense)
{
    if (seconds < 0)
        return false;
    if (sense == 0)
        return seconds < limit;
    // Sense 0 means strictly below the limit; sense 1 means at the limit or above.
    if (sense == 1)
        return seconds >= limit;
    return false;
}

QString ConnectTimeText(int seconds)
{
    auto two = [](int v) { return QString::number(v).rightJustified(2, u'0'); };
    // Example: 3725 gives "01:02:05"; hours above 99 keep all their digits.
    return two(seconds / 3600) + ":" + two(seconds / 60 % 60) + ":" + two(seconds % 60);
}

QString CleanNumberEntry(const QString& entry)
{
    QString out;
    // After trimming, the listed characters are removed anywhere in the entry; other characters
    // stay for ValidNumberEntry to refuse.
    for (QChar c : entry.trimmed())
        if (!QStringView(u"() :-*#").contains(c))
            out += c;
    return out;
}

bool ValidNumberEntry(const QString& cleaned)
{
    if (cleaned.isEmpty() || cleaned.size() > kMaxNumberDigits)
        return false;
    for (QChar c : cleaned)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

bool NumberMatches(QByteArrayView frameDigits, QByteArrayView entry, int sense)
{
    // A frame without a number never matches, even under "Not".
    if (frameDigits.isEmpty())
        return false;
    const bool same = WithoutLeadingZeros(frameDigits) == WithoutLeadingZeros(entry);
    if (sense == 0)
        return same;
    if (sense == 1)
        return !same;
    return false;
}

QString NumberResultText(QByteArrayView digits)
{
    QString pattern;
    switch (digits.size()) {
    case 7: pattern = "###-###0"; break;
    case 10: pattern = "###-###-###0"; break;
    case 11: pattern = "#-###-###-###0"; break;
    default: pattern = "0"; break;
    }
    QByteArrayView value = WithoutLeadingZeros(digits);
    // Places are filled from the last digit leftwards; the leftmost place
    // takes every digit left over; a "-" always stands.
    QString out;
    qsizetype left = value.size();
    for (qsizetype p = pattern.size() - 1; p >= 0; --p) {
        const QChar c = pattern[p];
        if (c == u'-') {
            out.prepend(u'-');
            continue;
        }
        // Example: "0123456789" has length 10, giving pattern "###-###-###0" and value
        // "123456789". Filled from the right, this yields "12-345-6789", since the first "#" has
        // no digit left. Under the "0" pattern, an all-zero number prints "0".
        if (p == 0 && left > 0) {
            out.prepend(QString::fromLatin1(value.first(left)));
            left = 0;
        } else if (left > 0) {
            out.prepend(QChar(value[--left]));
        } else if (c == u'0') {
            out.prepend(u'0');
        }
    }
    return out;
}

} // namespace kv::pri
