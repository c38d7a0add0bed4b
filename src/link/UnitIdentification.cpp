#include "link/UnitIdentification.h"

#include "link/LinkEngine.h"
#include "link/LinkLossView.h"
#include "link/ReplyFields.h"
#include "core/SecretStore.h"
#include "core/UnitText.h"

#include <algorithm>

#include <limits>

namespace kv {

namespace {

const QByteArray CrLf("\r\n");
const QString CR("\r");

// The maker's other instruments and the first-generation unit, as they name themselves.
const QByteArray RefusedModels[] = {
    "VRT 3-HD QX-TESTER HD", "VRT 3-DS QX-TESTER DS", "VRT 3-QJ QX-TESTER QJ", "VRT 3-QX2 QX-TESTER II",
    "VRT 3-ST QX-TESTER ST", "VRT 3-QX QX-TESTER",    "KV 1",
};

// A whole decimal number (optionally signed, blanks around it) that fits 32 bits.
bool toInt32(const QByteArray& text, std::int32_t& value)
{
    const QByteArray t = TrimmedBlanks(text).toByteArray();
    if (t.isEmpty())
        return false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char c = t[i];
        const bool sign = i == 0 && (c == '-' || c == '+') && t.size() > 1;
        if (!sign && (c < '0' || c > '9'))
            return false;
    }
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok, 10);
    if (!ok || v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        return false;
    value = std::int32_t(v);
    return true;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isHexPair(const QByteArray& line, int at)
{
    if (line.size() < at + 2)
        return false;
    for (int i = at; i < at + 2; ++i) {
        const char c = line[i];
        if (!isDigit(c) && !(c >= 'A' && c <= 'F') && !(c >= 'a' && c <= 'f'))
            return false;
    }
    return true;
}

int hexPair(const QByteArray& line, int at) { return line.mid(at, 2).toInt(nullptr, 16); }

// A number written with at least the given digits, sign in front.
QString zeroPadded(std::int64_t value, int digits)
{
    const QString number = QString::number(value < 0 ? -value : value).rightJustified(digits, '0');
    return value < 0 ? "-" + number : number;
}

// The reply cut into lines at CR LF (at most 24); text after the last CR LF is no line.
QList<QByteArray> replyLines(const QByteArray& text)
{
    QList<QByteArray> lines;
    qsizetype at = 0;
    while (lines.size() < 24) {
        const qsizetype end = text.indexOf(CrLf, at);
        if (end < 0)
            break;
        lines << text.mid(at, end - at);
        at = end + 2;
    }
    return lines;
}

QString unitText(const QByteArray& bytes) { return QString::fromLatin1(bytes); }

LinkLossView& viewOrNone(LinkLossView* view)
{
    static LinkLossView none;
    return view ? *view : none;
}

void setMenuCaptionIfDifferent(LinkLossView& view, UnitMenu menu, const QString& caption)
{
    if (view.menuCaption(menu) != caption)
        view.setMenuCaption(menu, caption);
}

int parseOptions(ProgramState& state, LinkLossView& view, const QByteArray& text)
{
    QList<QByteArray> lines = replyLines(text);
    // Line 2 is the local password: the copies read here are wiped on the
    // way out (the one kept in the logon state stays, until it is replaced).
    struct WipeLines {
        QList<QByteArray>& lines;
        ~WipeLines()
        {
            for (QByteArray& line : lines)
                WipeSecret(line);
        }
    } wipe{lines};
    if (lines.size() != 3)
        return LogonReply::Malformed;
    // Option digits: pairs 1-2, 3-4, 5-6, 9-10 .. 15-16 are read; a line that
    // does not hold them is rejected, so the fields never take junk.
    const QByteArray& options = lines[2];
    for (int at : {0, 2, 4, 8, 10, 12, 14})
        if (!isHexPair(options, at))
            return LogonReply::Malformed;

    LogonState& logon = state.logon;
    AccessState& access = state.access;
    logon.SiteName = lines[0];
    WipeSecret(logon.LocalPassword);
    logon.LocalPassword = lines[1];
    logon.FramingMode = hexPair(options, 0);
    logon.FramingFormat = hexPair(options, 2);
    logon.LineCode = hexPair(options, 4);
    logon.RelayLatching = hexPair(options, 8);
    logon.RelayMode = hexPair(options, 10);
    logon.NetworkBerPattern = hexPair(options, 12);
    logon.SiteBerPattern = hexPair(options, 14);

    if (IsRemoteSession(state)) {
        // The remote login decides read-only access; the data right switches these.
        const bool data = access.RemoteMayAccessData;
        view.setControlEnabled(PanelControl::ClrResults, data);
        view.setControlEnabled(PanelControl::ClrEvntMem, data);
        view.setMenuEnabled(UnitMenu::MDownload, data);
    } else {
        access.ReadOnlyAccess = !logon.LocalPassword.isEmpty() && logon.LocalPassword != logon.AutoLoginPassword;
        if (!view.menuEnabled(UnitMenu::MSUnitPwrd))
            view.setMenuEnabled(UnitMenu::MSUnitPwrd, true);
        if (!view.menuEnabled(UnitMenu::MRemotePass))
            view.setMenuEnabled(UnitMenu::MRemotePass, true);
        setMenuCaptionIfDifferent(view, UnitMenu::MSUnitPwrd,
                                  access.ReadOnlyAccess ? "Local &Password Login" : "Local &Password Setup");
    }

    const bool e1 = logon.FramingMode == 1;
    view.setLineCodingCaption(e1 ? "HDB3" : logon.LineCode != 0 ? "B8ZS" : "AMI");
    QString framing;
    if (e1) {
        switch (logon.FramingFormat) {
        case 0: framing = "Auto"; break;
        case 1: framing = "FAS"; break;
        case 2: framing = "FAS+CRC"; break;
        case 3: framing = "MFAS"; break;
        default: framing = "MFAS+CRC"; break;
        }
    } else {
        framing = logon.FramingFormat == 0 ? "Auto" : logon.FramingFormat == 1 ? "SF" : "ESF";
    }
    view.setFramingCaption(framing);
    return LogonReply::Stored;
}

int parseEventMemory(ProgramState& state, LinkLossView& view, const QByteArray& text)
{
    EventMemoryState& events = state.events;
    const int capacity = int(events.EventMemory.size()) - 1;
    events.EventCount = 0;
    EventsView* panel = view.eventsPanel();
    if (panel) {
        panel->setGaugeValue(0);
        ClearEventPager(*panel);
        panel->setCaptionBarColour(state.colours.OkLedColour);
    }

    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype end = text.indexOf(CrLf, at);
        if (end < 0)
            break;
        const qsizetype length = end - at;
        if (length == 16 && events.EventCount < capacity)
            events.EventMemory[++events.EventCount] = text.mid(at, length);
        at = end + 2;
    }
    if (events.EventCount > 0) {
        events.EventMemory[0] = events.EventMemory[1];
        if (panel)
            SetEventPager(*panel, events.EventCount);
    }
    return LogonReply::Stored;
}

} // namespace

int CheckVersionReply(ProgramState& state, const QByteArray& reply)
{
    LogonState& unit = state.logon;
    int result = VersionCheck::Accepted;

    const QByteArray model = TrimmedBlanks(GetField(reply, 5, CrLf).mid(7)).toByteArray();
    if (model == "KV II") {
        unit.ModelSupported = 1;
    } else {
        for (const QByteArray& refused : RefusedModels) {
            if (model == refused) {
                unit.UnitModel = model;
                unit.ModelSupported = 0;
                return VersionCheck::RefusedModel;
            }
        }
        return VersionCheck::UnknownModel;
    }

    const QByteArray serialLine = GetField(reply, 7, CrLf);
    std::int32_t serial = -1;
    if (serialLine.startsWith("SERIAL") && toInt32(serialLine.mid(8), serial)) {
        unit.UnitSerialNumber = serial;
        if (serial < 0)
            result = VersionCheck::BadSerial;
    } else {
        unit.UnitSerialNumber = -1;
        result = VersionCheck::BadSerial;
    }

    const QByteArray interfaceLine = GetField(reply, 8, CrLf);
    if (interfaceLine.startsWith("INTERFACE OPTION: ")) {
        unit.InterfaceOptionText = interfaceLine.mid(18);
        const qsizetype at = unit.InterfaceOptionText.indexOf("(OPT ");
        const QByteArray code = at < 0 ? QByteArray() : unit.InterfaceOptionText.mid(at + 5, 2);
        // A text without "(OPT " names no option: "00", never the previous unit's code.
        unit.InterfaceOptionCode = code.size() == 2 && isDigit(code[0]) && isDigit(code[1]) ? code : "00";
    } else {
        unit.InterfaceOptionText = "Unrecognized";
        unit.InterfaceOptionCode = "00";
    }

    const QByteArray firmwareLine = GetField(reply, 6, CrLf);
    unit.UnitRevisionLetter = firmwareLine.mid(24, 1);
    unit.UnitRevisionNumber = firmwareLine.mid(25);

    std::int32_t firmware = 0;
    if (!toInt32(firmwareLine.mid(10, 6), firmware))
        return VersionCheck::BadFirmware;
    unit.UnitFirmwareNumber = firmware;
    if (firmware != SupportedFirmware)
        return VersionCheck::BadFirmware;

    const QByteArray& letter = unit.UnitRevisionLetter;
    if (letter == "-")
        return result;
    if (letter.size() != 1 || letter[0] < 'A' || letter[0] > 'Z')
        return VersionCheck::BadFirmware;
    if (unit.UnitRevisionNumber.contains('.'))
        return VersionCheck::BadFirmware;
    std::int32_t number = 0;
    if (!toInt32(unit.UnitRevisionNumber, number) || number < 0 || number > 99)
        return VersionCheck::BadFirmware;
    if (int(letter[0]) * 256 + number < LowestRevision)
        return VersionCheck::OldRevision;
    return result;
}

QString RefusalMessage(const LogonState& unit, int code, const QByteArray& expectedSerial)
{
    QString text = "WinKelvara has detected ";
    if (unit.ModelSupported == 0) {
        text += "an invalid model " + unitText(unit.UnitModel) + "." + CR + CR;
    } else {
        text += "a model KV II with firmware " + zeroPadded(unit.UnitFirmwareNumber, 6) + ", Rev. "
            + unitText(unit.UnitRevisionLetter) + unitText(unit.UnitRevisionNumber);
        if (unit.UnitSerialNumber < 0)
            text += "." + CR + CR;
        else
            text += "," + CR + "serial number " + zeroPadded(unit.UnitSerialNumber, 5) + "." + CR + CR;
    }
    switch (code) {
    case VersionCheck::OldRevision:
        text += "WinKelvara requires a firmware revision " + QString(QChar(LowestRevision >> 8))
            + QString::number(LowestRevision & 0xFF) + " or higher." + CR;
        break;
    case VersionCheck::BadSerial:
        text += "The Kelvara has reported an invalid serial number.";
        break;
    case VersionCheck::BadFirmware:
        text += "This firmware is not supported by this release of WinKelvara.";
        break;
    case VersionCheck::RefusedModel:
        text += "This model is not supported by WinKelvara.";
        break;
    case VersionCheck::WrongUnit:
        text += "This is not the Kelvara with serial number " + unitText(expectedSerial.trimmed())
            + " that was requested from the server.";
        break;
    default:
        break;
    }
    return text;
}

void RefuseUnit(LinkEngine& engine, int code, const QByteArray& expectedSerial, LinkLossView* view)
{
    ProgramState& state = engine.state();
    state.unit.CurrentLinkState = LinkState::DisabledRefused;
    // Link state 12 is set first, so link establishment ignores what arrives
    // from now on; the box shows once the handler returned.
    engine.ui().PostPlatformMessage(MessageIcon::Exclamation, QString(),
                                    RefusalMessage(state.logon, code, expectedSerial));
    engine.ui().SetPointer(Pointer::Default);
    if (LinkDisplay* display = engine.display()) {
        display->setRestartButtonVisible(true);
        display->setLinkCaption("Kelvara Link DISABLED");
    }
    // Nothing may be asked of a refused unit.
    if (view) {
        view->setControlEnabled(PanelControl::ClrResults, false);
        view->setControlEnabled(PanelControl::ClrEvntMem, false);
    }
}

int ParseLogonReply(ProgramState& state, LinkLossView* view, const QByteArray& word, const QByteArray& text)
{
    // A view, not a copy: the reply may hold the local password.
    const QByteArrayView reply = QByteArrayView(text).chopped(std::min<qsizetype>(3, text.size()));

    if (reply.endsWith('?'))
        return LogonReply::Refused;
    if (word.size() != 4)
        return LogonReply::Malformed;
    LinkLossView& v = viewOrNone(view);
    if (word == "site") {
        state.logon.SiteName = reply.first(std::min<qsizetype>(24, reply.size())).toByteArray();
        return LogonReply::Stored;
    }
    if (word == "iopt")
        return parseOptions(state, v, text);
    if (word == "waev")
        return parseEventMemory(state, v, text);
    return LogonReply::Malformed;
}

} // namespace kv
