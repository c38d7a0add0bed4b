#include "setup/SetupReaders.h"

#include "state/ProgramState.h"
#include "link/CommandListTask.h"
#include "setup/SetupReplies.h"

#include <algorithm>

namespace kv {

void InstallSetupReaders(CommandListTask& task, ProgramState& state)
{
    ProgramState* s = &state;
    ReplyReaders& r = task.readers;
    r.ParseSiteEventsReply = [s](const QByteArray& word, const QByteArray& received) {
        return ParseSiteEventsReply(s->setup, word, received);
    };
    r.ParseNetworkEventsReply = [s](const QByteArray& word, const QByteArray& received) {
        return ParseNetworkEventsReply(s->setup, word, received);
    };
    r.ParseMiscEventsReply = [s](const QByteArray& word, const QByteArray& received) {
        return ParseMiscEventsReply(s->setup, word, received);
    };
    r.ParseCallReply = [s](const QByteArray& word, const QByteArray& received) {
        return ParseCallReply(s->setup, word, received);
    };
    // The interface reader takes its word afresh from the list line being answered.
    r.ParseInterfaceReply = [s](const QByteArray&, const QByteArray& received) {
        const int index = std::clamp(s->cmd.CommandListIndex, 0, CommandListState::Capacity - 1);
        return ParseInterfaceReply(s->setup, s->cmd.CommandList[index], received);
    };
}

} // namespace kv
