/*
 * Holds the fixed tables and text checks behind the call-operation and GPRS windows. CallLayoutFor
 * maps the interface option text to a layout, and that layout then picks its sizes in
 * CallLayoutDetails and its preset destinations in CallPreset. The two write-list builders compare
 * the shown values with the held settings, so only changed fields become command lines.
 */
#include "setup/CallRules.h"

namespace kv {

const QString CellNumberText = "CELL Phone number must exactly 10 numbers long.";
const QString EmailAddressText = "Invalid e-mail address.";

// The option text must match exactly, case and spacing included; unknown or empty text falls to
// the e-mail layout.
CallLayout CallLayoutFor(const QByteArray& option)
{
    if (option == "RJ-11 MODEM (OPT 06)")
        return CallLayout::Modem;
    if (option == "CELLULAR (GSM) (OPT 04)" || option == "CELLULAR (CDMA) (OPT 05)")
        return CallLayout::Cellular;
    return CallLayout::Email;
}

const CallLayoutInfo& CallLayoutDetails(CallLayout layout)
{
    // Only the modem layout shows the pager-ID row, and only the cellular layout hides the presets
    // and limits the box to 10 characters.
    static const CallLayoutInfo modem{"TAP Terminal Number:", 44, 4072, true, true, 5136, 3735, 4200};
    static const CallLayoutInfo cell{"Cell Phone Number:", 10, 1424, false, false, 3836, 2435, 2900};
    static const CallLayoutInfo email{"E-mail Address:", 44, 4072, true, false, 3836, 2435, 2900};
    switch (layout) {
    case CallLayout::Modem: return modem;
    case CallLayout::Cellular: return cell;
    default: return email;
    }
}

const QStringList& CallPresetCarriers()
{
    static const QStringList carriers{"Alltel (US)", "AT&T", "Cingular Wirless", "Sprint", "T-Mobile",
                                      "Verizon Wireless (US)"};
    return carriers;
}

namespace {
// Placeholders: fictional 555-01xx numbers and ".invalid" gateways.
const char* const PagingTerminals[6] = {"12025550101", "12025550102", "12025550103",
                                        "12025550104", "12025550105", "12025550106"};
const char* const TextGateways[6] = {"alltel.sms.invalid", "att.sms.invalid", "cingular.sms.invalid",
                                     "sprint.sms.invalid", "tmobile.sms.invalid", "verizon.sms.invalid"};
const QByteArray CingularGprsDomain = "cingulargprs.invalid";
const QByteArray TMobileDomain = "tmobile.gprs.invalid";
} // namespace

QByteArray CallPreset(CallLayout layout, int row)
{
    if (row < 0 || row >= 6)
        return {};
    switch (layout) {
    case CallLayout::Modem: return PagingTerminals[row];
    case CallLayout::Email: return QByteArray("phonenumber@") + TextGateways[row];
    default: return {};
    }
}

int DigitCount(const QString& text)
{
    int n = 0;
    for (QChar c : text)
        if (c >= '0' && c <= '9')
            ++n;
    return n;
}

bool IsValidCellNumber(const QString& text)
{
    const int digits = DigitCount(text);
    // Zero digits passes, so an emptied box is accepted, and "(202) 555-0101" counts ten digits
    // and passes.
    return digits == 0 || digits == 10;
}

bool IsValidEmailAddress(const QString& t)
{
    if (t.isEmpty())
        return true;
    if (t.size() < 7 || !t.contains('.') || !t.contains('@') || t.contains("..") || t.contains("@@"))
        return false;
    return t.lastIndexOf('.') > t.indexOf('@');
}

bool IsCallBoxCharacter(QChar c) { return c.unicode() >= 32 && c.unicode() <= 122; }

QList<CommandLine> BuildCallWriteList(const CallOperationSettings& held, const CallValues& shown)
{
    QList<CommandLine> lines;
    const std::array<std::pair<const char*, std::pair<const QByteArray*, const QByteArray*>>, 4> rows{{
        {"ca1n", {&shown.number[0], &held.CallNumber[0]}},
        {"ca2n", {&shown.number[1], &held.CallNumber[1]}},
        {"ca1i", {&shown.pager[0], &held.PagerId[0]}},
        {"ca2i", {&shown.pager[1], &held.PagerId[1]}},
    }};
    for (const auto& [word, values] : rows) {
        const QByteArray value = values.first->trimmed();
        // A row is skipped when the raw text or its trimmed form equals the held value. Held "abc"
        // with shown " abc " writes nothing, while held "abc" with shown "abd " writes "abd".
        if (*values.first != *values.second && value != *values.second)
            lines << CommandLine{word, value};
    }
    return lines;
}

const QList<GprsPreset>& GprsPresets()
{
    static const QList<GprsPreset> presets{
        {"AT&T (VPN)", "public", {}, {}},
        {"AT&T", "proxy", {}, {}},
        {"Cingular", "ISP.CINGULAR", "ISP@" + CingularGprsDomain, "MARVIDEN4"},
        {"Cingular (MediaWorks)", "WAP.CINGULAR", "WAP@" + CingularGprsDomain, "MARVIDEN4"},
        {"T-Mobile", "internet2." + TMobileDomain, {}, {}},
        {"T-Mobile (VPN)", "internet3." + TMobileDomain, {}, {}},
        {"T-Mobile (T-Zone)", "wap." + TMobileDomain, {}, {}},
    };
    return presets;
}

QList<CommandLine> BuildGprsWriteList(const GprsSettings& held, const GprsSettings& shown)
{
    QList<CommandLine> lines;
    const std::array<std::pair<const char*, std::pair<QByteArray, QByteArray>>, 3> rows{{
        {"apnn", {shown.Apn, held.Apn}},
        {"usrn", {shown.UserName, held.UserName}},
        {"pswd", {shown.GprsPassword, held.GprsPassword}},
    }};
    // The rows hold copies of the fields, and a value that differs from the held one only by
    // surrounding blanks writes nothing.
    for (const auto& [word, values] : rows)
        if (values.first != values.second && values.first.trimmed() != values.second)
            lines << CommandLine{word, values.first.trimmed()};
    return lines;
}

QString NonPrintableRefusal(const QString& text, const QString& boxName)
{
    // Stops at the first character outside 0x20 to 0x7E, so tabs, line breaks and any non-ASCII
    // letter are refused. This range reaches "~", past the "z" limit of IsCallBoxCharacter.
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return "The " + boxName + " may hold only printable ASCII characters (letters, digits, blanks and "
                   "punctuation). Nothing was sent.";
    return {};
}

} // namespace kv
