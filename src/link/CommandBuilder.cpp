#include "link/CommandBuilder.h"

namespace kv {

bool IsSafeCommandArgument(const QByteArray& argument)
{
    for (char ch : argument) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

std::optional<QByteArray> BuildCommand(const QByteArray& word, const QByteArray& argument)
{
    if (word.size() != 4)
        return std::nullopt;
    for (char c : word)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return std::nullopt;
    if (!IsSafeCommandArgument(argument))
        return std::nullopt;
    QByteArray line = word;
    if (!argument.isEmpty())
        line += ' ' + argument;
    line += '\r';
    return line;
}

} // namespace kv
