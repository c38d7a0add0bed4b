#pragma once
// The keyed scrambler that carries the unit's remote-password records. A record
// is 26 characters: the change-password right ("1" granted), the data right
// ("1" granted) and the password, padded with blanks. On the line it travels as
// 52 upper-case hexadecimal digits; the unit's firmware uses the same key and
// position permutation.
//
// The key and the permutation are settings of the installation: nothing here
// has a built-in value, and without valid tables every operation yields "".
// Nothing in this module writes to a log: records, keys and passwords must not
// appear in one.

#include "state/ScramblerTables.h"

#include <QByteArray>
#include <QString>
#include <array>

namespace kv {

inline constexpr int RemotePasswordRecordLength = 26;
inline constexpr int ScrambledRecordLength = 52;

// Installs the key and the permutation. The key must be 26 printable ASCII
// characters (no blank), the permutation each of 1..26 exactly once; the text
// form lists the 26 numbers separated by commas or blanks. On anything else
// the tables are left unusable and the result is false.
bool InitScramblerTables(ScramblerTables& tables, const QByteArray& key, const std::array<int, 26>& permutation);
bool InitScramblerTables(ScramblerTables& tables, const QByteArray& key, const QString& permutationText);

// The record (trimmed of blanks, then padded with blanks or cut to 26
// characters) scrambled into 52 hexadecimal digits; "" when the tables are unusable.
QByteArray ScrambleRecord(const QByteArray& record, const ScramblerTables& tables);
// The record from 52 hexadecimal digits, trimmed of leading and trailing blanks;
// "" when the text is not exactly 52 hexadecimal digits or the tables are
// unusable: such a record is unusable.
QByteArray UnscrambleRecord(const QByteArray& digits, const ScramblerTables& tables);
// Exactly 52 hexadecimal digits: the form of a scrambled record.
bool IsScrambledRecord(const QByteArray& digits);

// Its own inverse. Codes below 32 pass unchanged; the classes 32-63, 64-127 and
// 128-255 each map onto themselves. "" for an empty text or a key that is not
// 26 characters.
QByteArray XorScramble(const QByteArray& text, const QByteArray& key);
// Output position n takes input position permutation[n-1]; "" when the
// permutation is not one of 1..26.
QByteArray PermutePositions(const QByteArray& text, const std::array<int, 26>& permutation);
// The inverse of PermutePositions; "" when the permutation is not one of 1..26.
QByteArray UnpermutePositions(const QByteArray& text, const std::array<int, 26>& permutation);

// Two upper-case digits per character, or the error text of the first
// character that cannot be encoded.
QByteArray HexEncodeText(const QByteArray& text);
// One character per pair of digits (an odd last digit alone), or the error
// text of the first pair that cannot be decoded. Lenient: blanks inside a pair
// are passed over and letters past "F" are read modulo 32.
QByteArray HexDecodeText(const QByteArray& digits);
// The code of the first character in hexadecimal, without leading zeros;
// "ERR:5" when there is no character.
QByteArray CharToHex(const QByteArray& character);
// The character whose code the digits give; "ERR:5" above 255, "ERR:13" for a
// character at or below "9" that is not a digit.
QByteArray HexToChar(const QByteArray& digits);

// Breaks an error description into lines: a CR LF after its 5th, 10th, 15th,
// 20th and 25th blank.
QString WrapErrorText(const QString& text);

} // namespace kv
