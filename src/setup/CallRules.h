#pragma once
// The rules of the call-operation and GPRS windows: the call layout chosen by
// the unit's interface option, the destination checks (ten-digit cell number,
// e-mail address), the carrier presets, and the write lists of both windows.
//
// The presets the program cannot vouch for (paging-terminal numbers, e-mail
// gateways, GPRS domains) are placeholders that reach no one: numbers
// 1-NPA-555-01xx and domains under ".invalid", all kept in the tables here.

#include "link/TaskRequests.h"
#include "state/UnitParameterSet.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>

namespace kv {

// ---- call operation

enum class CallLayout { Modem, Cellular, Email };

// "RJ-11 MODEM (OPT 06)" the TAP paging terminal; the two cellular options a
// ten-digit cell number; anything else an e-mail address.
CallLayout CallLayoutFor(const QByteArray& interfaceOptionText);

struct CallLayoutInfo {
    QString destinationCaption; // "TAP Terminal Number:" ...
    int maxLength;              // 44, or 10 digits
    double boxWidthTwips;
    bool presetsShown;          // the "Default" buttons
    bool pagerRowShown;
    double windowHeightTwips;
    double tabHeightTwips;
    double buttonTopTwips;
};
const CallLayoutInfo& CallLayoutDetails(CallLayout layout);

// The six carriers of the preset lists, in row order.
const QStringList& CallPresetCarriers();
// The destination a preset row puts into the box (modem and e-mail layouts;
// empty for the cellular layout, which has no presets).
QByteArray CallPreset(CallLayout layout, int row);

extern const QString CellNumberText; // "CELL Phone number must exactly 10 numbers long."
extern const QString EmailAddressText; // "Invalid e-mail address."

// The digits in a box's text (a masked box keeps its blanks in the text).
int DigitCount(const QString& text);
// None or exactly ten digits.
bool IsValidCellNumber(const QString& text);
// Empty, or at least 7 characters with "." and "@", neither ".." nor "@@",
// and the last "." after the first "@".
bool IsValidEmailAddress(const QString& text);
// A typed key the call boxes take: codes 32 (" ") to 122 ("z").
bool IsCallBoxCharacter(QChar c);

// What the four boxes hold at OK, trimmed, in the order ca1n, ca2n, ca1i, ca2i.
struct CallValues {
    std::array<QByteArray, 2> number;
    std::array<QByteArray, 2> pager;
};
// One line per value that differs from the held one (compared exactly, as
// it is and trimmed: a held value passed back as it is writes nothing); an
// emptied box writes the word and a blank.
QList<CommandLine> BuildCallWriteList(const CallOperationSettings& held, const CallValues& shown);

// ---- GPRS

struct GprsPreset {
    const char* caption;
    QByteArray apn;
    QByteArray userName;
    QByteArray password;
};
// The seven carrier rows, in list order.
const QList<GprsPreset>& GprsPresets();

// One line per field that differs from the held one, in the order "apnn",
// "usrn", "pswd"; values trimmed at both ends (a held value passed back as it
// is writes nothing).
QList<CommandLine> BuildGprsWriteList(const GprsSettings& held, const GprsSettings& shown);

// ---- typed text for the unit

// The message that refuses a box's text holding a character outside printable
// ASCII, naming the box; empty when the text is fine.
QString NonPrintableRefusal(const QString& text, const QString& boxName);

} // namespace kv
