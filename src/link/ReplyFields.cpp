/*
 * Splits and checks the fixed-format text the unit sends: fields between a separator, MM/DD/YY
 * dates, HH:MM:SS times, dial strings, and an address line rewritten as three-digit groups. Every
 * number goes through toNumber, so a field with a stray character is rejected rather than read in
 * part.
 */
#include "link/ReplyFields.h"

namespace kv {

namespace {

// A number field: optional leading blanks, then at least one digit and nothing
// else. Returns -1 when the text does not convert.
int toNumber(const QByteArray& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    // At most nine digits keeps the value within int (999999999 fits). An empty or all-blank field
    // also gives -1 here.
    if (i == text.size() || text.size() - i > 9)
        return -1;
    int value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        // Only leading blanks are skipped, so " 7" reads 7 but "7 " gives -1.
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool inRange(int value, int low, int high) { return value >= low && value <= high; }

int daysInMonth(int month, int year)
{
    switch (month) {
    case 4: case 6: case 9: case 11: return 30;
    // Years are two digits, so 00 counts as divisible by 4 and gets February 29.
    case 2: return year % 4 == 0 ? 29 : 28;
    default: return 31;
    }
}

} // namespace

int CountFields(const QByteArray& text, const QByteArray& separator)
{
    if (separator.isEmpty())
        return text.isEmpty() ? 0 : 1;
    int count = 0;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(separator, from);
        if (at < 0)
            break;
        ++count;
        from = at + separator.size();
    }
    // Text after the last separator adds one field, but a trailing separator adds none: "A,B," and
    // "A,B" both give 2.
    if (from < text.size())
        ++count;
    return count;
}

QByteArray GetField(const QByteArray& text, int n, const QByteArray& separator)
{
    if (n < 1 || separator.isEmpty())
        return {};
    qsizetype from = 0;
    // Each pass steps over one separator. For "A,B,C" and n 3, two are skipped, from ends at 4,
    // and the field runs to the end: "C".
    for (int skip = 1; skip < n; ++skip) {
        const qsizetype at = text.indexOf(separator, from);
        if (at < 0)
            return {};
        from = at + separator.size();
    }
    const qsizetype end = text.indexOf(separator, from);
    return end < 0 ? text.mid(from) : text.mid(from, end - from);
}

bool IsValidDate(const QByteArray& text)
{
    if (text.size() != 8)
        return false;
    const int month = toNumber(text.mid(0, 2));
    const int day = toNumber(text.mid(3, 2));
    const int year = toNumber(text.mid(6, 2));
    if (!inRange(month, 1, 12) || !inRange(year, 0, 99))
        return false;
    if (!inRange(day, 1, daysInMonth(month, year)))
        return false;
    return text[2] == '/' || text[5] == '/';
}

bool IsValidTime(const QByteArray& text)
{
    if (text.size() != 8)
        return false;
    const int hours = toNumber(text.mid(0, 2));
    const int minutes = toNumber(text.mid(3, 2));
    const int seconds = toNumber(text.mid(6, 2));
    if (!inRange(hours, 0, 23) || !inRange(minutes, 0, 59) || !inRange(seconds, 0, 59))
        return false;
    return text[2] == ':' || text[5] == ':';
}

bool IsValidDialString(const QByteArray& text)
{
    if (text.size() > 30)
        return false;
    for (char c : text) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'D') || (c >= 'a' && c <= 'd')
            || c == '*' || c == '#' || c == 'P';
        if (!ok)
            return false;
    }
    return true;
}

QByteArray FormatIpAddressLine(const QByteArray& text)
{
    const qsizetype colon = text.indexOf(':');
    if (colon < 0)
        return {};
    // Groups one to three end at a dot and the fourth at the first blank after it, so an address
    // ending the line gives "".
    QByteArray groups[4];
    qsizetype from = colon + 1;
    for (int g = 0; g < 3; ++g) {
        const qsizetype dot = text.indexOf('.', from);
        if (dot < 0)
            return {};
        groups[g] = text.mid(from, dot - from);
        from = dot + 1;
    }
    const qsizetype blank = text.indexOf(' ', from);
    if (blank < 0)
        return {};
    groups[3] = text.mid(from, blank - from);

    QByteArray result;
    for (int g = 0; g < 4; ++g) {
        const int value = toNumber(groups[g]);
        if (value < 0)
            return {};
        if (g > 0)
            result += '.';
        result += QByteArray::number(value).rightJustified(3, '0');
    }
    return result;
}

} // namespace kv
