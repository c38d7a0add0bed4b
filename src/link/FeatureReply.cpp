#include "link/FeatureReply.h"

#include "link/LinkEngine.h"

namespace kv {

QByteArray ReplyWithoutPrompt(const QByteArray& received)
{
    return LinkEngine::EndsWithPrompt(received) ? received.chopped(UnitPrompt.size()) : received;
}

bool IsRefusal(const QByteArray& received)
{
    return ReplyWithoutPrompt(received).endsWith('?');
}

int FeatureReplyBranches::ParseFeatureReply(const QByteArray& word, const QByteArray& received) const
{
    const auto it = branches_.find(word);
    if (it == branches_.end() || !it.value())
        return IsRefusal(received) ? FeatureResult::Rejected : FeatureResult::NotHandled;
    const int result = it.value()(word, received);
    return IsRefusal(received) ? FeatureResult::Rejected : result;
}

} // namespace kv
