#pragma once
// The Setups report: the unit's settings as plain text, section by section.
// The live print reads the values from the parameter store and the unit's
// identity; the saved-results viewer reads them from the configuration image
// stored at the head of a saved-results file. Both fill one SetupsValues and
// hand it to one writer, so the two reports share every line form and column.
//
// Secrets never enter the values: the GPRS password and the WiFi network key
// are carried only as "is set", and their lines show eight asterisks.

#include "results/ReportSink.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>

namespace kv {

struct LogonState;
struct UnitParameterSet;

enum class SetupsInterfaceGroup { None, Rj45Ethernet, WifiEthernet, Gprs };
enum class SetupsCallLines { Omitted, EmailAddress, TelephoneNumber, TapAndTelephone };

struct SetupsValues {
    // hardware options
    QString serialNumber;
    QString interfaceOption;
    int framingMode = 0;
    int lineCode = 0;
    int framingFormat = 0;
    int relayMode = 0;
    int relayLatching = 0;
    SetupsInterfaceGroup interfaceGroup = SetupsInterfaceGroup::None;
    SetupsCallLines callLines = SetupsCallLines::EmailAddress;

    // Ethernet (also used by the WiFi group)
    int serverEnabled = 0;
    int dhcpEnabled = 0;
    QString ipAddress, ipMask, ipGateway, ipPort;
    // WiFi
    QString macAddress, ssid;
    int securityMode = 0;
    bool networkKeySet = false;
    // GPRS
    QString apn, userName;
    bool gprsPasswordSet = false;
    // call operation
    std::array<QString, 2> callNumber, pagerId;

    // miscellaneous events
    int powerFailureTarget = 0;
    int memoryFullTarget = 0;
    int externalAlarmEnabled = 0;
    int externalAlarmTarget = 0;
    std::array<int, 2> clockSlipThreshold{}; // 15 minutes, one hour
    std::array<int, 2> clockSlipTarget{};

    // one side of the line: the store's own order
    struct Side {
        std::array<int, 5> alarmEnabled{}; // Signal Loss, Frame Loss, Yellow, Blue, B8ZS Detect
        std::array<int, 5> alarmTarget{};
        std::array<int, 8> lineThreshold{};
        std::array<int, 8> lineTarget{};
        std::array<int, 6> pathThreshold{};
        std::array<int, 6> pathTarget{};
    };
    Side site, network;
};

// "Yes" for non-zero, " No" (three characters) for zero.
QString YesNoText(int value);
// The notification target's name; empty for a value outside 0 to 7.
QString ActionName(int value);
// A threshold as "#,##0" with "," whatever the locale; a negative stored
// word shows unsigned (65,535 for -1).
QString SetupsThresholdText(int value);

// The sections, written whole lines to a report sink. Each writes its own
// leading empty lines; WriteSiteEvents begins a new sheet first (paged
// outputs only).
class SetupsReportWriter {
public:
    SetupsReportWriter(const SetupsValues& values, ReportSink& sink) : v(values), out(sink) {}

    void WriteHardwareOptions();
    void WriteRj45Ethernet();
    void WriteWifiEthernet();
    void WriteGprs();
    void WriteCallOperation();
    void WriteMiscEvents();
    void WriteSiteEvents();
    void WriteNetworkEvents();
    // The whole report in order, the interface group and the call section as
    // the values choose.
    void WriteAll();

    // How the site events begin their sheet; unset, the sink's own new sheet
    // (the print job puts a page header there instead).
    std::function<void()> siteEventsSheet;

private:
    void title(const QString& text);
    void setting(const QString& label, const QString& value);
    void enableHeader();
    void thresholdHeader();
    void alarmRow(const QString& label, int enabled, int target, int width);
    void alwaysRow(const QString& label, int target);
    void thresholdRow(const QString& label, int threshold, int target);
    void ethernetLines();
    void sideEvents(const SetupsValues::Side& side, const QString& events, const QString& line,
                    const QString& path);
    void blank() { out.line(QString()); }

    const SetupsValues& v;
    ReportSink& out;
};

// The live report's values: the parameter store and what the logon learnt.
SetupsValues SetupsValuesFromStore(const UnitParameterSet& store, const LogonState& logon);

// The saved configuration image (1024 bytes; a shorter array reads as if
// padded with zero bytes).
constexpr int ConfigurationImageSize = 1024;
SetupsValues SetupsValuesFromImage(const QByteArray& image);
// The Setups view of a saved-results file: the whole report from the image.
QStringList SetupsViewLines(const QByteArray& image);

} // namespace kv
