#pragma once
// The program-wide variables shared by the link engine and the windows.
// One instance lives in the application object and is handed to whoever needs
// it, so every test starts from a fresh state.

#include "state/ConnectionState.h"
#include "state/AccessState.h"
#include "state/DialogState.h"
#include "state/ShellState.h"
#include "state/EventMemory.h"
#include "state/CommandListState.h"
#include "state/StatusPollState.h"
#include "state/LogonState.h"
#include "state/UnitCommandState.h"
#include "state/UnitParameterSet.h"
#include "state/RemoteFileState.h"
#include "state/LiveTestState.h"
#include "state/PriViewerState.h"
#include "state/ScramblerTables.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <array>
#include <cstdint>

namespace kv {

// Engine timing constants, in ticks of the 250-ms link timer.
struct TimeoutTable {
    int TimerIntervalMs = 250;
    int PauseTicks = 3;
    int CountdownTicks = 4;
    int LinkStartTicks = 5;
    int StreamTicks = 8;
    int FileCommandTicks = 12;
    int CommandListTicks = 16;
    int FileInfoTicks = 20;
    int ServerReplyTicks = 40;
    int BlockTicks = 120;
    // Each entry of a command list run without time-out (the remote directory
    // listing): long, chunked replies; one minute per entry.
    int DirectoryListTicks = 240;
    int ReplyTimeoutTicks = 3;
};

// Section "Serial Settings": the chosen connection.
struct PortSettings {
    int ConnectionType = 0;          // 0 none, 1..99 serial port n, 100 TCP/IP
    QString UseServer = "NO";        // "YES" through the relay server, "NO" direct
    QString RemoteAddr = "192.168.001.001";
    int RemotePort = 3000;
    int BaudRateIndex = 1;           // 1 = 57600, 2 = 115200, 3 = 19200
    QMap<int, QString> SerialDevices; // port number -> device path ("Com1".."Com99")
    int PortOpenError = 0;

    QString devicePath(int portNumber) const { return SerialDevices.value(portNumber); }
};

// Lamp colours as 0xRRGGBB.
struct LedColours {
    std::uint32_t AlarmLedColour = 0xFF0000;
    std::uint32_t OkLedColour = 0x00C000;
    std::uint32_t WarningLedColour = 0xFFFF00;
    std::uint32_t OffLedColour = 0x808080;
};

// Flags that windows set and the engine reads.
struct WindowFlags {
    bool TerminalActive = false;
    bool DialWindowOpen = false;
    bool WaitBoxOpen = false;
    bool BerTestOpen = false;
    bool BerChangePending = false;
};

// What the status poll and link establishment know of the unit.
struct UnitStatus {
    bool LinkEstablished = false;
    // The remote login enabled the unit's entries before the link is up: a
    // window opened meanwhile waits for the link, and ends as on link loss
    // when it does not come up.
    bool EntriesAheadOfLink = false;
    std::uint16_t StatusWord = 0;
    std::array<QByteArray, 4> BerStatusLines;
    int CurrentLinkState = 0;
    int PollPhase = 1;
    QByteArray PollCommand = "winr 00";
    int GraphQuantity = -1;
};

// One member per group of program-wide variables; each subsystem keeps its
// group in a header of its own.
struct ProgramState {
    PortSettings port;
    CommandListState cmd;
    AccessState access;
    TimeoutTable timeouts;
    LedColours colours;
    WindowFlags windows;
    UnitStatus unit;
    LogonState logon;
    ShellState shell;
    EventMemoryState events;
    StatusPollState poll;
    DialogState dialogs;
    ScramblerTables scrambler;
    UnitParameterSet setup;
    RemoteFileState remote;
    LiveTestState live;
    PriViewerState viewer;
    ConnectionState connection;
    UnitCommandState commands;
};

} // namespace kv
