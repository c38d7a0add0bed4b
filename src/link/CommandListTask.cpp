#include "link/CommandListTask.h"
#include "core/WindowNames.h"

#include "link/ReplyFields.h"

#include <algorithm>

namespace kv {

namespace {

using C = ReplyCheck;
constexpr PostWhen Active = PostWhen::IfRemoteDirActive;
constexpr PostWhen Open = PostWhen::IfSignalingCaptureOpen;

// Which reply check each list type uses, and which window gets which code.
const ListTypeInfo kListTypes[ListType::Last] = {
    /*  1 */ {C::SiteEvents, {{WindowName::SetupSite, "1"}}, {{WindowName::SetupSite, "F"}}},
    /*  2 */ {C::NetworkEvents, {{WindowName::SetupNetwork, "1"}}, {{WindowName::SetupNetwork, "F"}}},
    /*  3 */ {C::MiscEvents, {{WindowName::SetupMisc, "1"}}, {{WindowName::SetupMisc, "F"}}},
    /*  4 */ {C::Call, {{WindowName::SetupCall, "1"}}, {{WindowName::SetupCall, "F"}}},
    /*  5 */ {C::SiteEvents, {{WindowName::PrintAbt, "7"}}, {{WindowName::PrintAbt, "D"}}},
    /*  6 */ {C::NetworkEvents, {{WindowName::PrintAbt, "8"}}, {{WindowName::PrintAbt, "D"}}},
    /*  7 */ {C::MiscEvents, {{WindowName::PrintAbt, "6"}}, {{WindowName::PrintAbt, "D"}}},
    /*  8 */ {C::Call, {{WindowName::PrintAbt, "5"}}, {{WindowName::PrintAbt, "D"}}},
    /*  9 */ {C::Feature, {{WindowName::PRIMon, "1"}}, {{WindowName::PRIMon, "F"}}},
    /* 10 */ {C::Interface, {{WindowName::SetupGPRS, "1"}}, {{WindowName::SetupGPRS, "F"}}},
    /* 11 */ {C::Interface, {{WindowName::PrintAbt, "3"}}, {{WindowName::PrintAbt, "D"}}},
    /* 12 */ {C::Interface, {{WindowName::SetupIP, "1"}}, {{WindowName::SetupIP, "F"}}},
    /* 13 */ {C::Interface, {{WindowName::PrintAbt, "9"}}, {{WindowName::PrintAbt, "D"}}},
    /* 14 */ {C::Interface, {{WindowName::SetupWIFI, "1"}}, {{WindowName::SetupWIFI, "F"}}},
    /* 15 */ {C::Interface, {{WindowName::PrintAbt, "10"}}, {{WindowName::PrintAbt, "D"}}},
    /* 16 */ {C::Feature, {{WindowName::CaptSig, "1"}}, {{WindowName::CaptSig, "F"}}},
    /* 17 */ {C::Feature, {{WindowName::SigCapt, "1"}}, {{WindowName::SigCapt, "F"}}},
    /* 18 */ {C::Feature, {{WindowName::ChanScan, "1"}}, {{WindowName::ChanScan, "F"}}},
    /* 19 */ {C::Feature, {{WindowName::RemoteDirForm, "1", Active}}, {{WindowName::RemoteDirForm, "F"}}},
    /* 20 */ {C::Feature, {{WindowName::RemoteDirForm, "7", Active}}, {{WindowName::RemoteDirForm, "F", Active}}},
    /* 21 */ {C::Feature, {{WindowName::RemoteDirForm, "8", Active}}, {{WindowName::RemoteDirForm, "F", Active}}},
    /* 22 */ {C::Feature, {{WindowName::RemoteDirForm, "9", Active}}, {{WindowName::RemoteDirForm, "F", Active}}},
    /* 23 */ {C::Write, {{WindowName::SetupSite, "2"}}, {{WindowName::SetupSite, "F"}}},
    /* 24 */ {C::Write, {{WindowName::SetupNetwork, "2"}}, {{WindowName::SetupNetwork, "F"}}},
    /* 25 */ {C::Write, {{WindowName::SetupMisc, "2"}}, {{WindowName::SetupMisc, "F"}}},
    /* 26 */ {C::Write, {{WindowName::SetupCall, "2"}}, {{WindowName::SetupCall, "F"}}},
    /* 27 */ {C::Write, {{WindowName::SetupHrdw, "2"}}, {{WindowName::SetupHrdw, "F"}}},
    /* 28 */ {C::Write, {{WindowName::PRIMon, "5"}}, {{WindowName::PRIMon, "F"}}},
    /* 29 */ {C::Write, {{WindowName::SetupGPRS, "2"}}, {{WindowName::SetupGPRS, "F"}}},
    /* 30 */ {C::Write, {{WindowName::SetupIP, "2"}}, {{WindowName::SetupIP, "F"}}},
    /* 31 */ {C::Write, {{WindowName::SetupWIFI, "2"}}, {{WindowName::SetupWIFI, "F"}}},
    /* 32 */ {C::Write, {{WindowName::CaptSig, "3", Open}, {WindowName::RemoteDirForm, "5", Active}},
              {{WindowName::CaptSig, "F", Open}, {WindowName::RemoteDirForm, "F", Active}}},
    /* 33 */ {C::Write, {{WindowName::SigCapt, "4"}}, {{WindowName::SigCapt, "F"}}},
    /* 34 */ {C::Write, {{WindowName::RemoteDirForm, "4", Active}}, {{WindowName::RemoteDirForm, "F", Active}}},
    /* 35 */ {C::Write, {}, {}},
};

const QByteArray LineEnd("\r\n");

} // namespace

const ListTypeInfo* ListTypeInfoOf(int type)
{
    if (type < 1 || type > ListType::Last)
        return nullptr;
    return &kListTypes[type - 1];
}

ReplyCheck ReplyCheckOf(int type)
{
    const ListTypeInfo* info = ListTypeInfoOf(type);
    return info ? info->check : ReplyCheck::None;
}

QByteArray FailingCommandWord(const CommandListState& cmd)
{
    const int index = std::clamp(cmd.CommandListIndex, 0, CommandListState::Capacity - 1);
    return cmd.CommandList[index].left(4);
}

CommandListTask::CommandListTask(LinkEngine& engine, MailboxRegistry& mailboxes)
    : engine_(engine), state_(engine.state()), mailboxes_(mailboxes)
{
}

void CommandListTask::Install()
{
    engine_.SetHandler(Task::CommandList, [this](int flags) { OnEvent(flags); });
}

int CommandListTask::lastIndex() const
{
    return std::clamp(state_.cmd.CommandListLast, 0, CommandListState::Capacity - 1);
}

int CommandListTask::currentIndex() const
{
    return std::clamp(state_.cmd.CommandListIndex, 0, CommandListState::Capacity - 1);
}

void CommandListTask::sendCurrentLine()
{
    engine_.SendCommand(state_.cmd.CommandList[currentIndex()]);
}

void CommandListTask::resendCurrentLine()
{
    engine_.RestartTickCount = true;
    ++state_.cmd.RetryCount;
    sendCurrentLine();
}

bool CommandListTask::CheckReply(int type, const QByteArray& word, const QByteArray& received) const
{
    // The unit refuses a command with a reply ending in "?": never accepted,
    // whatever the list type.
    const QByteArray text = LinkEngine::EndsWithPrompt(received) ? received.chopped(UnitPrompt.size()) : received;
    const bool refused = text.endsWith('?');
    // The feature reader sees refusals too: a refused drive status is news to
    // the Remote Data window. The refusal still fails the check.
    if (refused && ReplyCheckOf(type) == ReplyCheck::Feature && readers.ParseFeatureReply)
        readers.ParseFeatureReply(word, received);
    if (refused)
        return false;

    const ReplyReader* reader = nullptr;
    switch (ReplyCheckOf(type)) {
    case ReplyCheck::None: return true;
    case ReplyCheck::Write: return CountFields(received, LineEnd) == 2;
    case ReplyCheck::SiteEvents: reader = &readers.ParseSiteEventsReply; break;
    case ReplyCheck::NetworkEvents: reader = &readers.ParseNetworkEventsReply; break;
    case ReplyCheck::MiscEvents: reader = &readers.ParseMiscEventsReply; break;
    case ReplyCheck::Call: reader = &readers.ParseCallReply; break;
    case ReplyCheck::Feature: reader = &readers.ParseFeatureReply; break;
    case ReplyCheck::Interface: reader = &readers.ParseInterfaceReply; break;
    }
    if (!reader || !*reader)
        return true;
    return (*reader)(word, received) >= 0;
}

void CommandListTask::post(const MailboxTarget (&targets)[2])
{
    for (const MailboxTarget& t : targets) {
        if (!t.window)
            continue;
        const NeighbourWindowFlags& open = state_.cmd.neighbours;
        if (t.when == PostWhen::IfRemoteDirActive && !open.RemoteDirActive)
            continue;
        if (t.when == PostWhen::IfSignalingCaptureOpen && !state_.poll.SignalingCaptureOpen)
            continue;
        mailboxes_.post(QString::fromLatin1(t.window), QString::fromLatin1(t.code));
    }
}

void CommandListTask::OnEvent(int flags)
{
    CommandListState& cmd = state_.cmd;
    // A cancelled run ends at its next event, sending and posting nothing.
    if (cmd.CommandListType == 0) {
        engine_.NextTask();
        return;
    }

    if (flags & TaskEvent::ReplyComplete) {
        engine_.KeepLastReceivedReply();
        const int type = cmd.CommandListType;
        const QByteArray word = cmd.CommandList[currentIndex()].left(4);
        const bool accepted = CheckReply(type, word, engine_.ReceiveBuffer);
        // A reader whose news made the window cancel the list: nothing more is sent.
        if (cmd.CommandListType == 0) {
            engine_.NextTask();
            return;
        }
        if (accepted && currentIndex() < lastIndex()) {
            engine_.RestartTickCount = true;
            cmd.CommandListIndex = currentIndex() + 1;
            sendCurrentLine();
        } else if (accepted) {
            // Hand the line over first, so the engine keeps polling while the
            // window's handler runs (it may show a modal window).
            engine_.NextTask();
            if (const ListTypeInfo* info = ListTypeInfoOf(type))
                post(info->completion);
        } else if (cmd.RetryCount < 2) {
            resendCurrentLine();
        } else {
            // The window hears of the failure before anything else runs; a
            // handler that made another task current (or started a new run) is
            // not overridden.
            const int run = run_;
            if (const ListTypeInfo* info = ListTypeInfoOf(type))
                post(info->failure);
            if (engine_.CurrentTask == Task::CommandList && run_ == run)
                engine_.NextTask();
        }
        return;
    }

    if (flags & TaskEvent::GiveUp) {
        engine_.RestartLink();
        return;
    }

    if (flags & TaskEvent::Timeout) {
        if (cmd.RetryCount >= 2)
            engine_.RestartLink();
        else
            resendCurrentLine();
        return;
    }

    if (flags & TaskEvent::Start) {
        ++run_;
        engine_.TimeoutTicks = cmd.ListWithoutTimeout ? state_.timeouts.DirectoryListTicks
                                                      : state_.timeouts.CommandListTicks;
        cmd.CommandListIndex = 0;
        cmd.RetryCount = 0;
        sendCurrentLine();
    }
}

} // namespace kv
