#pragma once
// The remote-file tasks of the link engine: the date (31), size (32) and
// delete (33) walks over the listed or selected files, which share one walker;
// the flash-drive information (22); and the one-command task that sends
// "hvf1" or "hvf0", so that their prompt is never taken for another task's
// reply.

#include "link/LinkEngine.h"
#include "core/WindowNames.h"
#include "core/Mailbox.h"

#include <QByteArray>
#include <QList>
#include <functional>

namespace kv {

// Resends of one file command before the walk gives up on that file.
constexpr int FileCommandTries = 6;

class RemoteFileTasks {
public:
    RemoteFileTasks(LinkEngine& engine, MailboxRegistry& mailboxes);
    struct Walk;

    // Registers tasks 22, 31, 32, 33 and the "hvf" command with the engine.
    void install();

    // Queues the "hvf" command with the word ("hvf1" or "hvf0"); false when the
    // queue is full. whenDone runs after the unit answered or the time-out.
    bool queueHvf(const QByteArray& word, std::function<void()> whenDone = {});
    // Forgets "hvf" commands still waiting (their queue went with the link).
    void dropQueuedHvf() { hvf_.clear(); }
    // Called as each "hvf" command goes out, and when the unit answered one.
    std::function<void(const QByteArray& word)> onHvfSent;
    std::function<void(const QByteArray& word)> onHvfAnswered;
    // The last "hvf" word waiting or out (empty when none).
    QByteArray lastHvfOnItsWay() const;

    // Posts to the Remote Data window while it is active.
    void postToRemoteDir(RemoteDirCode code);

    // The message of the last walk that ended with "F" (empty when the unit
    // simply did not answer).
    QString failureMessage;

private:
    void walkEvent(const Walk& walk, int flags);
    void sendFileCommand(const Walk& walk);
    void endWalk(std::optional<RemoteDirCode> code);
    bool nextEntry(const Walk& walk);
    QByteArray currentName(const Walk& walk) const;
    void flashDriveInfoEvent(int flags);
    void hvfEvent(int flags);
    int queuedHvfPlaces() const;
    void forgetDroppedHvf(int places);

    LinkEngine& engine_;
    ProgramState& state_;
    MailboxRegistry& mailboxes_;
    struct Pending {
        QByteArray word;
        std::function<void()> whenDone;
    };
    QList<Pending> hvf_;
    std::function<void()> hvfDone_;
    QByteArray hvfOut_; // the word out, awaiting the unit's answer
};

} // namespace kv
