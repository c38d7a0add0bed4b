#include "link/CommandListTask.h"
#include "core/MailboxCodes.h"
#include "core/WindowNames.h"

#include "link/ReplyFields.h"

#include <algorithm>

namespace kv {

namespace {

using C = ReplyCheck;
namespace W = WindowName;
template <class Code>
constexpr const char* text(Code code)
{
    return mailboxText(code);
}
constexpr PostWhen Active = PostWhen::IfRemoteDirActive;
constexpr PostWhen Open = PostWhen::IfSignalingCaptureOpen;

// Which reply check each list type uses, and which window gets which code.
const ListTypeInfo kListTypes[ListType::Last] = {
    /*  1 */ {C::SiteEvents, {{W::SetupSite, text(SetupCode::Ready)}}, {{W::SetupSite, text(SetupCode::Failed)}}},
    /*  2 */ {C::NetworkEvents, {{W::SetupNetwork, text(SetupCode::Ready)}},
              {{W::SetupNetwork, text(SetupCode::Failed)}}},
    /*  3 */ {C::MiscEvents, {{W::SetupMisc, text(SetupCode::Ready)}}, {{W::SetupMisc, text(SetupCode::Failed)}}},
    /*  4 */ {C::Call, {{W::SetupCall, text(SetupCode::Ready)}}, {{W::SetupCall, text(SetupCode::Failed)}}},
    /*  5 */ {C::SiteEvents, {{W::PrintAbt, text(PrintCode::SiteEventsRead)}}, {{W::PrintAbt, text(PrintCode::Ended)}}},
    /*  6 */ {C::NetworkEvents, {{W::PrintAbt, text(PrintCode::NetworkEventsRead)}},
              {{W::PrintAbt, text(PrintCode::Ended)}}},
    /*  7 */ {C::MiscEvents, {{W::PrintAbt, text(PrintCode::MiscEventsRead)}}, {{W::PrintAbt, text(PrintCode::Ended)}}},
    /*  8 */ {C::Call, {{W::PrintAbt, text(PrintCode::CallRead)}}, {{W::PrintAbt, text(PrintCode::Ended)}}},
    /*  9 */ {C::Feature, {{W::PRIMon, text(PriMonCode::SettingsRead)}}, {{W::PRIMon, text(PriMonCode::Failed)}}},
    /* 10 */ {C::Interface, {{W::SetupGPRS, text(SetupCode::Ready)}}, {{W::SetupGPRS, text(SetupCode::Failed)}}},
    /* 11 */ {C::Interface, {{W::PrintAbt, text(PrintCode::GprsRead)}}, {{W::PrintAbt, text(PrintCode::Ended)}}},
    /* 12 */ {C::Interface, {{W::SetupIP, text(SetupCode::Ready)}}, {{W::SetupIP, text(SetupCode::Failed)}}},
    /* 13 */ {C::Interface, {{W::PrintAbt, text(PrintCode::EthernetRead)}}, {{W::PrintAbt, text(PrintCode::Ended)}}},
    /* 14 */ {C::Interface, {{W::SetupWIFI, text(SetupCode::Ready)}}, {{W::SetupWIFI, text(SetupCode::Failed)}}},
    /* 15 */ {C::Interface, {{W::PrintAbt, text(PrintCode::WifiRead)}}, {{W::PrintAbt, text(PrintCode::Ended)}}},
    /* 16 */ {C::Feature, {{W::CaptSig, text(CaptSigCode::SettingsRead)}}, {{W::CaptSig, text(CaptSigCode::Failed)}}},
    /* 17 */ {C::Feature, {{W::SigCapt, text(SigCaptCode::DescriptionRead)}},
              {{W::SigCapt, text(SigCaptCode::Failed)}}},
    /* 18 */ {C::Feature, {{W::ChanScan, text(ChanScanCode::DwellTimeRead)}},
              {{W::ChanScan, text(ChanScanCode::Failed)}}},
    /* 19 */ {C::Feature, {{W::RemoteDirForm, text(RemoteDirCode::DriveStatus), Active}},
              {{W::RemoteDirForm, text(RemoteDirCode::Failed)}}},
    /* 20 */ {C::Feature, {{W::RemoteDirForm, text(RemoteDirCode::Listed), Active}},
              {{W::RemoteDirForm, text(RemoteDirCode::Failed), Active}}},
    /* 21 */ {C::Feature, {{W::RemoteDirForm, text(RemoteDirCode::DatesDone), Active}},
              {{W::RemoteDirForm, text(RemoteDirCode::Failed), Active}}},
    /* 22 */ {C::Feature, {{W::RemoteDirForm, text(RemoteDirCode::DatesProgress), Active}},
              {{W::RemoteDirForm, text(RemoteDirCode::Failed), Active}}},
    /* 23 */ {C::Write, {{W::SetupSite, text(SetupCode::Written)}}, {{W::SetupSite, text(SetupCode::Failed)}}},
    /* 24 */ {C::Write, {{W::SetupNetwork, text(SetupCode::Written)}}, {{W::SetupNetwork, text(SetupCode::Failed)}}},
    /* 25 */ {C::Write, {{W::SetupMisc, text(SetupCode::Written)}}, {{W::SetupMisc, text(SetupCode::Failed)}}},
    /* 26 */ {C::Write, {{W::SetupCall, text(SetupCode::Written)}}, {{W::SetupCall, text(SetupCode::Failed)}}},
    /* 27 */ {C::Write, {{W::SetupHrdw, text(SetupCode::Written)}}, {{W::SetupHrdw, text(SetupCode::Failed)}}},
    /* 28 */ {C::Write, {{W::PRIMon, text(PriMonCode::Written)}}, {{W::PRIMon, text(PriMonCode::Failed)}}},
    /* 29 */ {C::Write, {{W::SetupGPRS, text(SetupCode::Written)}}, {{W::SetupGPRS, text(SetupCode::Failed)}}},
    /* 30 */ {C::Write, {{W::SetupIP, text(SetupCode::Written)}}, {{W::SetupIP, text(SetupCode::Failed)}}},
    /* 31 */ {C::Write, {{W::SetupWIFI, text(SetupCode::Written)}}, {{W::SetupWIFI, text(SetupCode::Failed)}}},
    /* 32 */ {C::Write, {{W::CaptSig, text(CaptSigCode::Written), Open},
               {W::RemoteDirForm, text(RemoteDirCode::SignalingHalted), Active}},
              {{W::CaptSig, text(CaptSigCode::Failed), Open}, {W::RemoteDirForm, text(RemoteDirCode::Failed), Active}}},
    /* 33 */ {C::Write, {{W::SigCapt, text(SigCaptCode::ChannelWritten)}}, {{W::SigCapt, text(SigCaptCode::Failed)}}},
    /* 34 */ {C::Write, {{W::RemoteDirForm, text(RemoteDirCode::PriHalted), Active}},
              {{W::RemoteDirForm, text(RemoteDirCode::Failed), Active}}},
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
    engine_.AddBytesLeftHook([this] { countLinesGone(); });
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
    // A line counts as gone to the unit once all its bytes have left on the
    // line that took it, before that line closed: not when it was handed over.
    CommandListState& cmd = state_.cmd;
    const int index = currentIndex();
    if (!engine_.SendCommand(cmd.CommandList[index]))
        return;
    onItsWay_.push_back({index, engine_.LastSend});
    countLinesGone();
}

void CommandListTask::countLinesGone()
{
    if (engine_.CurrentTask != Task::CommandList) {
        onItsWay_.clear(); // the run is over: what it sent no longer counts for a list
        return;
    }
    CommandListState& cmd = state_.cmd;
    std::erase_if(onItsWay_, [&](const LineOnItsWay& line) {
        if (!engine_.HasLeft(line.mark))
            return false;
        cmd.CommandListSent = std::max(cmd.CommandListSent, line.index);
        return true;
    });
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
        onItsWay_.clear();
        engine_.TimeoutTicks = cmd.ListWithoutTimeout ? state_.timeouts.DirectoryListTicks
                                                      : state_.timeouts.CommandListTicks;
        cmd.CommandListIndex = 0;
        cmd.RetryCount = 0;
        sendCurrentLine();
    }
}

} // namespace kv
