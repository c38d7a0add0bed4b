#pragma once
// Small text functions with which the reply readers take the unit's replies
// apart: fields between separators, date, time and dial-string checks, and the
// three-digit form of an address line.

#include <QByteArray>

namespace kv {

// Number of fields of the text at the separator: each separator found counts
// one, plus one when text follows the last separator (or there is none in a
// non-empty text). An empty separator gives 1 for a non-empty text, 0 for "".
// "A" CR LF "B" -> 2, CR LF ">" -> 2, "A" CR LF -> 1, "" -> 0.
int CountFields(const QByteArray& text, const QByteArray& separator);

// The n-th field (1-based) of the text at the separator; "" when n is below 1,
// the separator is empty or the text has fewer separators than n - 1.
QByteArray GetField(const QByteArray& text, int n, const QByteArray& separator);

// "MM/DD/YY": eight characters, month 1-12, day within the month (February 29
// in years divisible by 4), year 00-99, and "/" as the third or sixth character.
bool IsValidDate(const QByteArray& text);

// "HH:MM:SS": eight characters, hours 0-23, minutes and seconds 0-59, and ":"
// as the third or sixth character.
bool IsValidTime(const QByteArray& text);

// Empty, or 1 to 30 characters of 0-9, A-D (either case), "*", "#" and "P".
bool IsValidDialString(const QByteArray& text);

// "label: 10.0.0.1 rest" -> "010.000.000.001": the four groups of the address
// behind the ":" written with three digits each. "" when the line does not have
// that form: no ":", fewer than three dots, no blank behind the fourth group,
// or a group that is not a number.
QByteArray FormatIpAddressLine(const QByteArray& text);

} // namespace kv
