#pragma once
// The one builder of unit commands: a four-character lower-case word (letters
// and digits, as in "ca1n" or "l3fi"), then for a write a blank and the value,
// then CR. A read and a write of an empty value are never confused:
//     BuildCommand("ca1n")        -> "ca1n" CR       (read)
//     BuildCommand("ca1n", "")    -> "ca1n " CR      (write: clears the value)
//     BuildCommand("ca1n", "555") -> "ca1n 555" CR   (write)
// A value holding CR, LF, ESC or any other control character is refused, so
// typed text, values read from the unit and dial strings can never smuggle a
// second command onto the line.

#include <QByteArray>
#include <optional>

namespace kv {

// True when the argument may go to the unit: no control characters (below 0x20, 0x7F).
bool IsSafeCommandArgument(const QByteArray& argument);

// A read: word + CR. nullopt when the word is not four lower-case letters or digits.
std::optional<QByteArray> BuildCommand(const QByteArray& word);

// A write: word + blank + argument + CR, the blank kept when the argument is
// empty. nullopt when the word is not four lower-case letters or digits, or
// the argument is refused.
std::optional<QByteArray> BuildCommand(const QByteArray& word, const QByteArray& argument);
std::optional<QByteArray> BuildCommand(const QByteArray& word, const char* argument);

// Either form, as a command-list line holds it: no argument (nullopt) reads,
// an argument (even an empty one) writes.
std::optional<QByteArray> BuildCommand(const QByteArray& word, const std::optional<QByteArray>& argument);

} // namespace kv
