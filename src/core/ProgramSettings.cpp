#include "core/ProgramSettings.h"

namespace kv {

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

void LoadPortSettings(const SettingsStore& store, PortSettings& port)
{
    port.ConnectionType = readNumber(store, Section::Serial, "CommPort", 0);
    if (port.ConnectionType > 100)
        port.ConnectionType = 0;
    port.BaudRateIndex = readNumber(store, Section::Serial, "CommBaudRate", 1);
    if (port.BaudRateIndex < 1 || port.BaudRateIndex > 3)
        port.BaudRateIndex = 1;
    port.RemoteAddr = store.value(Section::Serial, "RemoteAddr", "192.168.001.001");
    if (port.RemoteAddr.size() != 15)
        port.RemoteAddr = "192.168.001.001";
    // TCP ports run to 65535, beyond a 16-bit signed number.
    port.RemotePort = readNumber(store, Section::Serial, "RemotePort", 3000, 0, 65535);
    if (port.RemotePort == 0)
        port.RemotePort = 3000;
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

} // namespace kv
