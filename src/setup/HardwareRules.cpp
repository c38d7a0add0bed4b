#include "setup/HardwareRules.h"

#include "state/LogonState.h"

namespace kv {

HardwareOptions HeldHardwareOptions(const LogonState& l)
{
    return HardwareOptions{l.SiteName, l.FramingMode, l.FramingFormat, l.LineCode, l.RelayMode, l.RelayLatching};
}

const QStringList& FramingFormatNames(int framingMode)
{
    static const QStringList e1{"Auto", "FAS", "FAS+CRC", "MFAS", "MFAS+CRC"};
    static const QStringList t1{"Auto", "SF", "ESF"};
    return framingMode == FramingModeE1 ? e1 : t1;
}

int ShownFramingFormat(int framingMode, int framingFormat)
{
    const int last = int(FramingFormatNames(framingMode).size()) - 1;
    if (framingFormat >= 0 && framingFormat <= last)
        return framingFormat;
    if (framingMode != FramingModeE1 && framingFormat > last)
        return 0;
    return -1;
}

QString LineCodingCaption(int framingMode, int lineCode)
{
    if (framingMode == FramingModeE1)
        return "HDB3";
    return lineCode == 1 ? "B8ZS" : "AMI";
}

namespace {

QByteArray modeWord(int mode) { return mode == 2 ? "j1" : mode == FramingModeE1 ? "e1" : "t1"; }

QByteArray formatWord(int mode, int index)
{
    static const char* const e1[] = {"auto", "fas", "fas+crc", "mfas", "mfas+crc"};
    static const char* const t1[] = {"auto", "sf", "esf"};
    if (mode == FramingModeE1)
        return index >= 1 && index <= 4 ? e1[index] : "auto";
    return index >= 1 && index <= 2 ? t1[index] : "auto";
}

HardwareWrite make(HardwareWrite::Field field, int value, const QByteArray& word, const QByteArray& argument)
{
    HardwareWrite w{field, value, {}, CommandLine{word, argument}};
    return w;
}

} // namespace

QList<HardwareWrite> BuildHardwareWriteList(const HardwareOptions& held, const HardwareChoices& shown)
{
    QList<HardwareWrite> writes;
    const QByteArray site = shown.siteText.trimmed().toLatin1();
    if (!site.isEmpty() && site != held.SiteName && shown.siteText.toLatin1() != held.SiteName) {
        HardwareWrite w = make(HardwareWrite::Site, 0, "site", site);
        w.text = site;
        writes << w;
    }
    const bool modeChanged = shown.framingMode >= 0 && shown.framingMode != held.FramingMode;
    const int mode = shown.framingMode >= 0 ? shown.framingMode : held.FramingMode;
    if (modeChanged)
        writes << make(HardwareWrite::Mode, shown.framingMode, "frmm", modeWord(shown.framingMode));
    if (mode != FramingModeE1 && shown.lineCode >= 0 && shown.lineCode != held.LineCode)
        writes << make(HardwareWrite::LineCode, shown.lineCode, "lcod", shown.lineCode == 1 ? "b8zs" : "ami");
    if (shown.relayMode >= 0 && shown.relayMode != held.RelayMode)
        writes << make(HardwareWrite::RelayMode, shown.relayMode, "rlym", shown.relayMode == 1 ? "control" : "alarm");
    if (shown.relayLatching >= 0 && shown.relayLatching != held.RelayLatching)
        writes << make(HardwareWrite::RelayLatching, shown.relayLatching, "rlyl",
                       shown.relayLatching == 1 ? "enable" : "disable");
    if (shown.framingFormat >= 0 && (shown.formatChosen || modeChanged) && shown.framingFormat != held.FramingFormat)
        writes << make(HardwareWrite::Format, shown.framingFormat, "frmg", formatWord(mode, shown.framingFormat));
    return writes;
}

QList<CommandLine> HardwareCommandLines(const QList<HardwareWrite>& writes)
{
    QList<CommandLine> lines;
    for (const HardwareWrite& w : writes)
        lines << w.line;
    return lines;
}

void CommitHardwareWrite(LogonState& logon, const HardwareWrite& w)
{
    switch (w.field) {
    case HardwareWrite::Site: logon.SiteName = w.text; break;
    case HardwareWrite::Mode: logon.FramingMode = w.value; break;
    case HardwareWrite::LineCode: logon.LineCode = w.value; break;
    case HardwareWrite::RelayMode: logon.RelayMode = w.value; break;
    case HardwareWrite::RelayLatching: logon.RelayLatching = w.value; break;
    case HardwareWrite::Format: logon.FramingFormat = w.value; break;
    }
}

int InvalidSiteCharacter(const QString& text)
{
    for (int i = 0; i < text.size(); ++i)
        if (text[i].unicode() < 0x20 || text[i].unicode() > 'z')
            return i;
    return -1;
}

} // namespace kv
