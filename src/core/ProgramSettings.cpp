#include "core/ProgramSettings.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>

namespace kv {

namespace {
// A menu tick: set exactly when the stored number is not 0.
bool readTick(const SettingsStore& store, const QString& key, bool defaultValue)
{
    return readNumber(store, Section::General, key, defaultValue ? 1 : 0) != 0;
}

QString readFilterNumber(const SettingsStore& store, const QString& key)
{
    QString text = store.value(Section::General, key, DefaultFilterNumber);
    if (text.isEmpty())
        return DefaultFilterNumber;
    if (text.size() > 15)
        text.truncate(15);
    return text;
}

// "ResultCategory": hexadecimal, its two lowest bits; "" reads as 0, and a text
// that is not a 16-bit hexadecimal number as 0 too.
int readResultCategory(const SettingsStore& store)
{
    QString text = store.value(Section::General, "ResultCategory", "0").trimmed();
    if (text.isEmpty())
        text = "0";
    bool ok = false;
    const int value = text.toInt(&ok, 16);
    if (!ok || value < -32768 || value > 0xFFFF)
        return 0;
    return value & 3;
}

struct DeviceKey {
    int kind;      // 0 ttyS, 1 ttyUSB, 2 ttyACM, 3 other
    QString stem;
    long long number;
    QString name;
};

DeviceKey deviceKey(const QString& device)
{
    static const QRegularExpression re("^(.*?)(\\d*)$");
    const QString base = device.section('/', -1);
    const auto m = re.match(base);
    const QString stem = m.captured(1);
    const QString digits = m.captured(2);
    int kind = 3;
    if (stem == "ttyS")
        kind = 0;
    else if (stem == "ttyUSB")
        kind = 1;
    else if (stem == "ttyACM")
        kind = 2;
    return {kind, stem, digits.isEmpty() ? -1 : digits.toLongLong(), device};
}
} // namespace

int readNumber(const SettingsStore& store, const QString& section, const QString& key, int defaultValue,
               int minimum, int maximum)
{
    const QString text = store.value(section, key, QString::number(defaultValue)).trimmed();
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok || value < minimum || value > maximum)
        return defaultValue;
    return value;
}

QString DefaultDownloadDirectory()
{
    return QDir::homePath() + QDir::separator() + "Kelvara_Data";
}

QString ResolveDownloadDirectory(const QString& typed, const QString& home)
{
    QString path = typed.trimmed();
    if (path.isEmpty())
        return path;
    if (path == "~")
        path = home;
    else if (path.startsWith("~/"))
        path = home + path.mid(1);
    else if (!QDir::isAbsolutePath(path))
        path = home + '/' + path;
    return QDir::cleanPath(path);
}

void LoadModemSettings(const SettingsStore& store, ProgramState& state)
{
    ModemSettings& m = state.shell.modem;
    m.ModemInitString = store.value(Section::Modem, "Init", "AT&F");
    m.DialPrefix = store.value(Section::Modem, "DialPrefix", "ATDT");
    m.DialSequence = store.value(Section::Modem, "DialSequence", "");
    m.DialSuffix = store.value(Section::Modem, "DialSuffix", "");
    m.ModemEscape = store.value(Section::Modem, "ModemEscape", "+++");
    m.ModemAnswer = store.value(Section::Modem, "ModemAnswer", "ATA");
    m.ModemHangup = store.value(Section::Modem, "ModemHangup", "ATH0");
    state.port.UseServer = store.value(Section::Modem, "UseServer", "NO");
}

void LoadGeneralSettings(const SettingsStore& store, ProgramState& state, const SecretStore& secrets)
{
    StartupOptions& o = state.shell.options;
    o.TermAtStartup = readTick(store, "TermAtStartup", false);
    o.InitAtStartup = readTick(store, "InitAtStartup", false);
    o.DialAtStartup = readTick(store, "DialAtStartup", false);
    o.SaveOnExit = readTick(store, "SaveOnExit", true);

    GeneralSettings& g = state.shell.general;
    g.AutoLoginPassword = secrets.unprotect(store.value(Section::General, "Password", ""));
    // Values outside what the windows expect read as the default.
    g.DecodeOption = readNumber(store, Section::General, "DecodeOption", 0, 0, 1);
    g.CauseCode = readNumber(store, Section::General, "CauseCode", 16, 0, 127);
    g.CauseCodeNot = readNumber(store, Section::General, "CauseCodeNot", 0, 0, 1);
    g.CalledNumber = readFilterNumber(store, "CalledNumber");
    g.CalledNumOpt = readNumber(store, Section::General, "CalledNumOpt", 0, 0, 1);
    g.CallingNumber = readFilterNumber(store, "CallingNumber");
    g.CallingNumOpt = readNumber(store, Section::General, "CallingNumOpt", 0, 0, 1);
    g.CallRefValue = readNumber(store, Section::General, "CallRefValue", 0, 0, 127);
    g.CallRefOpt = readNumber(store, Section::General, "CallRefOpt", 0, 0, 1);
    g.DownloadAudioOpt = readNumber(store, Section::General, "DownloadAudioOpt", 0, 0, 1);
    g.DownloadResultsOpt = readNumber(store, Section::General, "DownloadResultsOpt", 0, 0, 1);
    g.DownloadDirectory = store.value(Section::General, "DownloadDirectory", "");
    if (g.DownloadDirectory.isEmpty())
        g.DownloadDirectory = DefaultDownloadDirectory();
    g.ConnectTime = readNumber(store, Section::General, "ConnectTime", 60, 0, 900);
    g.ConnectTimeOpt = readNumber(store, Section::General, "ConnectTimeOpt", 0, 0, 1);
    g.OpenDirectory = store.value(Section::General, "OpenDirectory", "");
    g.SaveTextDirectory = store.value(Section::General, "SaveTextDirectory", "");
    g.PrintFileDirectory = store.value(Section::General, "PrintFileDirectory", "");

    state.unit.PollCommand = "winr 0" + QByteArray::number(readResultCategory(store));

    state.timeouts = TimeoutTable{};
}

void LoadPortSettings(const SettingsStore& store, PortSettings& port)
{
    port.ConnectionType = readNumber(store, Section::Serial, "CommPort", 0, 0, 100);
    port.BaudRateIndex = readNumber(store, Section::Serial, "CommBaudRate", 1, 1, 3);
    port.RemoteAddr = store.value(Section::Serial, "RemoteAddr", "192.168.001.001");
    if (port.RemoteAddr.size() != 15)
        port.RemoteAddr = "192.168.001.001";
    // TCP ports run to 65535, beyond a 16-bit signed number.
    port.RemotePort = readNumber(store, Section::Serial, "RemotePort", 3000, 1, 65535);
    port.UseServer = store.value(Section::Modem, "UseServer", "NO");
    port.SerialDevices.clear();
    for (int n = 1; n <= 99; ++n) {
        const QString key = "Com" + QString::number(n);
        if (store.contains(Section::Serial, key))
            port.SerialDevices[n] = store.value(Section::Serial, key, QString());
    }
}

void SavePortSettings(SettingsStore& store, const PortSettings& port)
{
    store.setValue(Section::Serial, "CommPort", QString::number(port.ConnectionType));
    store.setValue(Section::Serial, "RemoteAddr", port.RemoteAddr);
    store.setValue(Section::Serial, "RemotePort", QString::number(port.RemotePort));
    store.setValue(Section::Serial, "CommBaudRate", QString::number(port.BaudRateIndex));
    for (auto it = port.SerialDevices.cbegin(); it != port.SerialDevices.cend(); ++it)
        store.setValue(Section::Serial, "Com" + QString::number(it.key()), it.value());
}

void LoadProtectedSettings(const SettingsStore& store, ProtectedSettings& out, const SecretStore& secrets)
{
    auto open = [&](const char* key) { return secrets.unprotect(store.value(Section::General, key, "")); };
    out.RelayServerAddress = open("RelayServerAddress");
    out.FallbackRemotePassword1 = open("FallbackRemotePassword1");
    out.FallbackRemotePassword2 = open("FallbackRemotePassword2");
    out.ScramblerKey = open("ScramblerKey");
    out.ScramblerPermutation = open("ScramblerPermutation");
    out.RelayValidationLine = open("RelayValidationLine");
}

const QStringList ProtectedSettingKeys{"RelayServerAddress", "FallbackRemotePassword1", "FallbackRemotePassword2",
                                       "ScramblerKey", "ScramblerPermutation", "RelayValidationLine"};

bool StoreProtectedSetting(SettingsStore& store, SecretStore& secrets, const QString& key, const QString& value)
{
    if (!ProtectedSettingKeys.contains(key))
        return false;
    const QString sealed = secrets.protect(value);
    if (!value.isEmpty() && sealed.isEmpty())
        return false; // no key could be had: nothing is stored in the clear
    store.setValue(Section::General, key, sealed);
    return true;
}

QString SaveSettings(SettingsStore& store, const ProgramState& state, SecretStore& secrets)
{
    const StartupOptions& o = state.shell.options;
    auto tick = [](bool on) { return QString(on ? "1" : "0"); };
    store.setValue(Section::General, "SaveOnExit", tick(o.SaveOnExit));
    store.setValue(Section::General, "TermAtStartup", tick(o.TermAtStartup));
    store.setValue(Section::General, "InitAtStartup", tick(o.InitAtStartup));
    store.setValue(Section::General, "DialAtStartup", tick(o.DialAtStartup));
    if (!o.SaveOnExit)
        return {};

    const GeneralSettings& g = state.shell.general;
    const QByteArray& poll = state.unit.PollCommand;
    auto num = [](int v) { return QString::number(v); };
    store.setValue(Section::General, "ResultCategory", poll.size() >= 7 ? QString(QChar(poll[6])) : "0");
    // A password that cannot be sealed leaves the one stored before in place,
    // and so does one that could not be opened at start (it read as none).
    QString keyMessage;
    if (g.AutoLoginPassword.isEmpty()) {
        const QString stored = store.value(Section::General, "Password", "");
        if (stored.isEmpty() || !secrets.unprotect(stored).isEmpty())
            store.setValue(Section::General, "Password", QString());
        else
            keyMessage = "The remembered password cannot be read and was kept as it was stored. " + secrets.error();
    } else {
        const QString sealedPassword = secrets.protect(g.AutoLoginPassword);
        if (!sealedPassword.isEmpty())
            store.setValue(Section::General, "Password", sealedPassword);
        keyMessage = sealedPassword.isEmpty() ? "The remembered password was not saved. " + secrets.error()
                                              : secrets.notice();
    }
    store.setValue(Section::General, "DecodeOption", num(g.DecodeOption));
    store.setValue(Section::General, "CauseCode", num(g.CauseCode));
    store.setValue(Section::General, "CauseCodeNot", num(g.CauseCodeNot));
    store.setValue(Section::General, "ConnectTime", num(g.ConnectTime));
    store.setValue(Section::General, "ConnectTimeOpt", num(g.ConnectTimeOpt));
    store.setValue(Section::General, "CalledNumber", g.CalledNumber);
    store.setValue(Section::General, "CalledNumOpt", num(g.CalledNumOpt));
    store.setValue(Section::General, "CallingNumber", g.CallingNumber);
    store.setValue(Section::General, "CallingNumOpt", num(g.CallingNumOpt));
    store.setValue(Section::General, "CallRefValue", num(g.CallRefValue));
    store.setValue(Section::General, "CallRefOpt", num(g.CallRefOpt));
    store.setValue(Section::General, "DownloadAudioOpt", num(g.DownloadAudioOpt));
    store.setValue(Section::General, "DownloadResultsOpt", num(g.DownloadResultsOpt));
    store.setValue(Section::General, "DownloadDirectory", g.DownloadDirectory);
    store.setValue(Section::General, "OpenDirectory", g.OpenDirectory);
    store.setValue(Section::General, "SaveTextDirectory", g.SaveTextDirectory);
    store.setValue(Section::General, "PrintFileDirectory", g.PrintFileDirectory);

    SavePortSettings(store, state.port);

    const ModemSettings& m = state.shell.modem;
    store.setValue(Section::Modem, "Init", m.ModemInitString);
    store.setValue(Section::Modem, "DialPrefix", m.DialPrefix);
    store.setValue(Section::Modem, "DialSequence", m.DialSequence);
    store.setValue(Section::Modem, "DialSuffix", m.DialSuffix);
    store.setValue(Section::Modem, "ModemEscape", m.ModemEscape);
    store.setValue(Section::Modem, "ModemAnswer", m.ModemAnswer);
    store.setValue(Section::Modem, "ModemHangup", m.ModemHangup);
    store.setValue(Section::Modem, "UseServer", state.port.UseServer);
    return keyMessage;
}

QStringList OrderSerialDevices(const QStringList& devices)
{
    std::vector<DeviceKey> keys;
    for (const QString& d : devices)
        keys.push_back(deviceKey(d));
    std::stable_sort(keys.begin(), keys.end(), [](const DeviceKey& a, const DeviceKey& b) {
        if (a.kind != b.kind)
            return a.kind < b.kind;
        if (a.stem != b.stem)
            return a.stem < b.stem;
        if (a.number != b.number)
            return a.number < b.number;
        return a.name < b.name;
    });
    QStringList out;
    for (const DeviceKey& k : keys)
        out << k.name;
    return out;
}

bool PrefillSerialDevices(PortSettings& port, const QStringList& availableDevices)
{
    if (!port.SerialDevices.isEmpty() || availableDevices.isEmpty())
        return false;
    int n = 1;
    for (const QString& d : OrderSerialDevices(availableDevices)) {
        if (n > 99)
            break;
        port.SerialDevices[n++] = d.startsWith('/') ? d : "/dev/" + d;
    }
    return true;
}

} // namespace kv
