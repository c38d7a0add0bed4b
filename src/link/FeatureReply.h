#pragma once
// ParseFeatureReply: the reply reader of the feature list types (9, 16 to 22).
// Each subsystem registers the command words it reads; the reader hands a
// reply to the branch of its command word.

#include "link/CommandListTask.h"

#include <QByteArray>
#include <QHash>

namespace kv {

namespace FeatureResult {
constexpr int Accepted = 0;
constexpr int Rejected = -1;  // the reply ends with "?"
constexpr int NotHandled = -2; // no branch reads this word
}

class FeatureReplyBranches {
public:
    // A branch gets the command word and the received reply (with its prompt)
    // and returns one of the FeatureResult values. It is called for refusals
    // too, so it can note them; a refusal is never accepted whatever it returns.
    void add(const QByteArray& word, ReplyReader branch) { branches_[word] = std::move(branch); }
    bool handles(const QByteArray& word) const { return branches_.contains(word); }

    int ParseFeatureReply(const QByteArray& word, const QByteArray& received) const;
    // The reader for the command-list runner's reader table.
    ReplyReader reader() const
    {
        return [this](const QByteArray& word, const QByteArray& received) { return ParseFeatureReply(word, received); };
    }

private:
    QHash<QByteArray, ReplyReader> branches_;
};

// The text of a reply without its prompt, and whether the unit refused it.
QByteArray ReplyWithoutPrompt(const QByteArray& received);
bool IsRefusal(const QByteArray& received);

} // namespace kv
