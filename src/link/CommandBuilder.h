#pragma once
// The one builder of unit commands: a four-character lower-case word (letters
// and digits, as in "ca1n" or "l3fi"), optionally a
// blank and an argument, then CR. An argument holding CR, LF, ESC or any other
// control character is refused, so typed text, values read from the unit and
// dial strings can never smuggle a second command onto the line.

#include <QByteArray>
#include <optional>

namespace kv {

// True when the argument may go to the unit: no control characters (below 0x20, 0x7F).
bool IsSafeCommandArgument(const QByteArray& argument);

// word + (" " + argument when given) + CR; nullopt when the word is not four
// lower-case letters or digits, or the argument is refused.
std::optional<QByteArray> BuildCommand(const QByteArray& word, const QByteArray& argument = {});

} // namespace kv
