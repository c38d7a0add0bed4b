#pragma once
// The command-list task (task 10): sends the lines of the command list one after
// the other, checks each reply the way the list type says, retries within a
// budget of two retries for the whole run, and at the end hands the outcome to
// the requesting window through its mailbox.

#include "link/LinkEngine.h"
#include "core/Mailbox.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

namespace kv {

namespace ListType {
constexpr int FirstWrite = 23; // reads are 1..22, writes 23..35
constexpr int Last = 35;
}

// How a list type checks each reply.
enum class ReplyCheck {
    None,          // always accepted
    SiteEvents,    // ParseSiteEventsReply
    NetworkEvents, // ParseNetworkEventsReply
    MiscEvents,    // ParseMiscEventsReply
    Call,          // ParseCallReply
    Feature,       // ParseFeatureReply
    Interface,     // ParseInterfaceReply
    Write,         // the reply holds at most one line before the prompt
};

// A reply reader: (command word, received text with its prompt) -> 0 or more
// when the reply was taken and its values stored, negative when it was refused.
using ReplyReader = std::function<int(const QByteArray& word, const QByteArray& received)>;

// The readers of the configuration and live-test windows, filled in by the
// program. A reader left empty accepts every reply that is not a refusal.
struct ReplyReaders {
    ReplyReader ParseSiteEventsReply;
    ReplyReader ParseNetworkEventsReply;
    ReplyReader ParseMiscEventsReply;
    ReplyReader ParseCallReply;
    ReplyReader ParseFeatureReply;
    ReplyReader ParseInterfaceReply;
};

// When a mailbox code is posted.
enum class PostWhen {
    Always,           // loads the window unseen when it is not loaded
    IfRemoteDirActive,
    IfSignalingCaptureOpen,
};

struct MailboxTarget {
    const char* window = nullptr; // nullptr: no post
    const char* code = nullptr;
    PostWhen when = PostWhen::Always;
};

struct ListTypeInfo {
    ReplyCheck check = ReplyCheck::None;
    MailboxTarget completion[2];
    MailboxTarget failure[2];
};

// The entry of a list type 1..35; nullptr for any other value.
const ListTypeInfo* ListTypeInfoOf(int type);
// The check of a list type; None for values outside 1..35.
ReplyCheck ReplyCheckOf(int type);
inline bool IsWriteListType(int type) { return type >= ListType::FirstWrite && type <= ListType::Last; }

// The first four characters of the line at CommandListIndex: the command that
// a failure code is about.
QByteArray FailingCommandWord(const CommandListState& cmd);

class CommandListTask {
public:
    CommandListTask(LinkEngine& engine, MailboxRegistry& mailboxes);

    // Registers the handler for task 10 with the engine.
    void Install();
    // The handler: called by the engine with the event flags.
    void OnEvent(int flags);

    // True when the reply to the word is accepted under the list type.
    bool CheckReply(int type, const QByteArray& word, const QByteArray& received) const;

    ReplyReaders readers;

private:
    int lastIndex() const;
    int currentIndex() const;
    void sendCurrentLine();
    void resendCurrentLine();
    void post(const MailboxTarget (&targets)[2]);
    // Counts the lines of the run whose bytes have left for the unit.
    void countLinesGone();

    LinkEngine& engine_;
    ProgramState& state_;
    MailboxRegistry& mailboxes_;
    int run_ = 0; // counts starts, so a run can tell whether another took its place
    // Lines of the current run the line took, not yet gone to the unit.
    struct LineOnItsWay {
        int index;
        LinkEngine::SendMark mark;
    };
    std::vector<LineOnItsWay> onItsWay_;
};

} // namespace kv
