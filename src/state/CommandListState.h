#pragma once
// The program-wide command list: up to 51 unit command lines run one after the
// other by the command-list task, with the list type that says how each reply
// is checked and which window is told at the end.

#include <QByteArray>
#include <QString>
#include <array>

namespace kv {

// Open flags of the windows that receive some list codes only while they are
// open or active. Their windows set and clear them. (The multi-channel capture
// window's open flag is the status poll's SignalingCaptureOpen.)
struct NeighbourWindowFlags {
    bool RemoteDirActive = false;      // the remote-data window is active
};

struct CommandListState {
    static constexpr int Capacity = 51;
    std::array<QByteArray, Capacity> CommandList; // each line: word, optional " " + argument, CR
    int CommandListLast = 0;   // index of the last line; 0 is a run of one line
    int CommandListIndex = 0;  // line being sent and answered
    // The furthest line of the requested list that the command-list task has
    // sent (-1 none yet): a list cut short by a lost link tells how far it got.
    int CommandListSent = -1;
    int CommandListType = 0;   // 1..35; 0 no run, or the running list is cancelled
    int RetryCount = 0;        // retries spent in the current run (shared with logon and poll)
    bool ListWithoutTimeout = false;
    // The window that asked for the current list; only it may cancel the list.
    QString CommandListOwner;
    NeighbourWindowFlags neighbours;
};

} // namespace kv
