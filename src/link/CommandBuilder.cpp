#include "link/CommandBuilder.h"

namespace kv {

namespace {
bool isCommandWord(const QByteArray& word)
{
    if (word.size() != 4)
        return false;
    for (char c : word)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}
} // namespace

bool IsSafeCommandArgument(const QByteArray& argument)
{
    for (char ch : argument) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

std::optional<QByteArray> BuildCommand(const QByteArray& word)
{
    if (!isCommandWord(word))
        return std::nullopt;
    return word + '\r';
}

std::optional<QByteArray> BuildCommand(const QByteArray& word, const QByteArray& argument)
{
    if (!isCommandWord(word) || !IsSafeCommandArgument(argument))
        return std::nullopt;
    // One buffer, never moved while it is filled: an argument that is a
    // password leaves no copy behind but the line, which the sender wipes.
    QByteArray line;
    line.reserve(word.size() + argument.size() + 2);
    line.append(word).append(' ').append(argument).append('\r');
    return line;
}

std::optional<QByteArray> BuildCommand(const QByteArray& word, const char* argument)
{
    return BuildCommand(word, QByteArray(argument));
}

std::optional<QByteArray> BuildCommand(const QByteArray& word, const std::optional<QByteArray>& argument)
{
    return argument ? BuildCommand(word, *argument) : BuildCommand(word);
}

} // namespace kv
