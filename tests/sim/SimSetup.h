#pragma once
// The simulated unit's setup words: the event settings of both sides and the
// miscellaneous events, read with "iste" (120 hexadecimal characters), "intw"
// (108) and "imsc" (20), and written one parameter a command with exactly the
// unit's argument words ("enable"/"disable", the eight notification words,
// thresholds as "3,600"). A write the unit does not take is answered word + "?".
// Writes change later reads.
//
// The hardware options: "site <name>", "frmm t1|e1|j1", "lcod ami|b8zs",
// "rlym alarm|control", "rlyl disable|enable" and "frmg" with the words of the
// unit's framing mode change the site name, the "iopt" pairs and the status
// poll's framing code. The call destinations "ca1n"/"ca2n" (44 characters),
// the pager IDs "ca1i"/"ca2i" (24) and the GPRS words "apnn", "usrn", "pswd"
// (40) are read bare and written "word " + text ("word " empties them).

#include "sim/SimUnit.h"

#include <QMap>
#include <QSet>
#include <QStringList>
#include <array>
#include <memory>

namespace kvsim {

struct SimEventSide {
    std::array<int, 5> enabled{1, 1, 1, 1, 1};
    std::array<int, 8> line{900, 900, 900, 900, 3600, 3600, 3600, 3600};
    std::array<int, 6> path{900, 900, 900, 3600, 3600, 3600};
    std::array<int, 5> alarmTarget{};
    std::array<int, 8> lineTarget{};
    std::array<int, 6> pathTarget{};
};

struct SimSetupModel {
    SimEventSide site;
    SimEventSide network;
    int powerFailureTarget = 0;
    int memoryFullTarget = 0;
    int externalAlarmEnabled = 1;
    int externalAlarmTarget = 0;
    std::array<int, 2> clockSlipThreshold{};
    std::array<int, 2> clockSlipTarget{};
    std::array<QByteArray, 2> callNumber;
    std::array<QByteArray, 2> pagerId;
    QByteArray apn;
    QByteArray userName;
    QByteArray gprsPassword;

    // Fault knobs, by command word.
    QSet<QByteArray> refuse;      // answered word + "?"
    QSet<QByteArray> twoLines;    // answered with two lines
    QMap<QByteArray, int> drop;   // the next n commands of the word get no reply
    QMap<QByteArray, int> garble; // the next n replies of the word are junk
    // Every setup write taken or refused, as received: "npfe relay out".
    QStringList writes;
};

// The reply lines the unit builds from its model.
QByteArray SiteEventsLine(const SimSetupModel& model);
QByteArray NetworkEventsLine(const SimSetupModel& model);
QByteArray MiscEventsLine(const SimSetupModel& model);

// Installs the setup words on unit `index` of the chain, with a fresh model.
void installSetupCommands(SimChain& chain, int index);
// The model of a unit with the setup words installed (nullptr otherwise).
// Use it under the host's lock (SimHost::withChain).
SimSetupModel* setupModel(SimUnit& unit);

} // namespace kvsim
