// Detail lines of the Q.931 information elements: change status, bearer
// capability, cause, call state, channel identification, display, transit
// network selection and restart indicator; the five number elements; facility
// and network-specific facilities.
//
// Positions are counted from the identifier (2 is octet 3). Octets are taken
// from their fixed places, and the element's length only bounds what exists:
// where a layout needs an octet the element does not hold, the decoder shows
// what it has, stops, and the element is marked incomplete by the caller.

#include "pricapture/PriElementView.h"

#include "pricapture/PriDecodeTables.h"
#include "pricapture/PriTextWriter.h"

#include <algorithm>

namespace kv::pri {

namespace {

void detailLine(TextWriter& w, std::string_view text)
{
    w.blanks(5);
    w.put(text);
    w.crlf();
}

void detailName(TextWriter& w, const DecodeTable& table, std::uint8_t value)
{
    detailLine(w, LookupName(table, value));
}

// The octets first..last written as characters on one detail line, as far as
// the element holds them. A control octet (below 0x20, or 0x7F) is written as
// ".", one character per octet, so the characters of an element can never
// begin a line of their own; the octet itself stays in the hex dump.
void characterLine(TextWriter& w, ElementView& el, std::string_view label, int first, int last)
{
    w.blanks(5);
    w.put(label);
    for (int k = first; k <= last && el.need(k); ++k) {
        const std::uint8_t c = el[k];
        w.put(c < 0x20 || c == 0x7F ? '.' : static_cast<char>(c));
    }
    w.crlf();
}

void decodeChangeStatus(ElementView& el, TextWriter& w)
{
    if (!el.need(2))
        return;
    detailName(w, ChangeStatusPreferenceNames, el[2] & 0x40);
    detailName(w, ChannelStatusNames, el[2] & 0x07);
}

void decodeBearerCapability(ElementView& el, TextWriter& w)
{
    if (!el.need(2))
        return;
    const std::uint8_t capability = el[2];
    detailName(w, TransferCapabilityNames, capability);
    if (!el.need(3))
        return;
    const std::uint8_t rate = el[3];
    detailName(w, TransferRateNames, rate);
    if (el.length() <= 2)
        return;

    if (capability == 0x80 || capability == 0x90) {
        // Layer 1 protocol of speech and 3.1 kHz audio.
        if (!el.need(4))
            return;
        if (el[4] == 0xA2)
            detailLine(w, "Mu-law");
        else if (el[4] == 0xA3)
            detailLine(w, "A-law");
    } else if (capability == 0x88) {
        if (rate == 0x90) {
            // V.110 rate adaption (octet 5a follows octet 5), 56 kbit/s synchronous.
            if (!el.need(4) || el[4] != 0x21 || !el.need(5))
                return;
            if (el[5] == 0x8F)
                detailLine(w, "Rate Adaption = 56 kbit/s");
        } else if (rate == 0x98) {
            if (!el.need(4))
                return;
            w.blanks(5);
            w.lit("Rate Multiplier = ");
            w.dec(el[4] & 0x1F);
            w.crlf();
        }
    }
}

void decodeCause(ElementView& el, TextWriter& w)
{
    if (!el.need(2))
        return;
    detailName(w, CauseLocationNames, el[2] & 0x0F);
    // The value is the octet after octet 3, whatever octet 3's extension bit says.
    if (!el.need(3))
        return;
    const std::uint8_t value = el[3] & 0x7F;
    w.blanks(5);
    w.lit("Cause Code = ");
    w.dec(value);
    w.crlf();
    detailName(w, CauseValueNames, value);
}

void decodeCallState(ElementView& el, TextWriter& w)
{
    if (el.need(2))
        detailName(w, CallStateNames, el[2] & 0x3F);
}

void decodeChannelIdentification(ElementView& el, TextWriter& w)
{
    if (!el.need(2))
        return;
    const std::uint8_t octet3 = el[2];
    detailName(w, ChannelExclusiveNames, octet3 & 0x08);
    int k = 3;
    if (octet3 & 0x40) {
        if (!el.need(3))
            return;
        w.blanks(5);
        w.lit("Interface ID = ");
        w.dec(el[3] & 0x7F);
        w.crlf();
        k = 4;
    }
    if (!el.need(k))
        return;
    const std::uint8_t map = el[k] & 0x10;
    w.blanks(5);
    w.put(LookupName(ChannelNumberMapNames, map));
    if (map == 0) {
        if (el.need(k + 1))
            w.dec(el[k + 1] & 0x7F);
    } else {
        // Three octets of slot map (24 time slots); a longer map shows its first three.
        for (int i = 1; i <= 3 && el.need(k + i); ++i) {
            if (i > 1)
                w.put(',');
            w.hex(el[k + i]);
        }
    }
    w.crlf();
}

// DISPLAY and TRANSIT NETWORK SELECTION: two names from octet 3, then at most
// `cut` - 1 characters.
void decodeNamedCharacters(ElementView& el, TextWriter& w, const DecodeTable& types, const DecodeTable& infos, int cut)
{
    if (!el.need(2))
        return;
    detailName(w, types, el[2] & 0x70);
    detailName(w, infos, el[2] & 0x0F);
    const int count = std::min(el.length(), cut) - 1;
    if (count >= 1)
        characterLine(w, el, {}, 3, 2 + count);
}

void decodeRestartIndicator(ElementView& el, TextWriter& w)
{
    if (el.need(2))
        detailName(w, RestartClassNames, el[2] & 0x07);
}

// The five number elements. h stands on the last octet taken as part of the
// header; an optional octet is present when it has bit 8 set.
void decodeNumberElement(std::uint8_t id, ElementView& el, TextWriter& w)
{
    if (!el.need(2))
        return;
    int h = 2;
    const std::uint8_t octet3 = el[2];
    if (octet3 & 0x70)
        detailName(w, NumberTypeNames, octet3 & 0x70);
    if (octet3 & 0x0F)
        detailName(w, NumberingPlanNames, octet3 & 0x0F);

    const bool redirection = id == 0x73 || id == 0x76;
    auto optional = [&el, &h] { return el.has(h + 1) && (el[h + 1] & 0x80); };
    if (id != 0x70 && optional()) {
        ++h; // octet 3a
        detailName(w, PresentationNames, el[h] & 0x60);
        detailName(w, ScreeningNames, el[h] & 0x03);
    }
    if (redirection && optional()) {
        ++h; // octet 3b
        detailName(w, RedirectionReasonNames, el[h] & 0x0F);
    }
    if (redirection && optional()) {
        ++h; // octet 3c, then the redirection counter whatever its bit 8
        detailName(w, CfnrIndicatorNames, el[h] & 0x40);
        ++h;
        if (!el.need(h))
            return;
        w.blanks(5);
        w.lit("Redirection Counter = ");
        w.dec(el[h] & 0x7F);
        w.crlf();
    }

    const int cut = (id == 0x0C || id == 0x6C) ? 16 : 27;
    const int digits = std::min(el.length(), cut) - (h - 1);
    if (digits >= 1)
        characterLine(w, el, {}, h + 1, h + digits);
}

void decodeFacility(ElementView& el, TextWriter& w)
{
    if (!el.need(2))
        return;
    const std::uint8_t b = el[2];
    if ((b & 0x60) != 0) {
        const std::uint8_t service = b & 0x7F;
        if ((b & 0x80) && (service == 0x70 || service == 0x7E || service == 0x7F))
            detailName(w, FacilityServiceNames, service);
        return;
    }
    if ((b & 0x1F) == 0x11 || (b & 0x1F) == 0x12) {
        detailName(w, FacilityProfileNames, b & 0x1F);
        return;
    }
    if (b != 0x9F)
        return;

    // Networking extensions: the name component (tag 0x8B), after at most one
    // other component.
    int q = 3;
    if (!el.has(q))
        return;
    if (el[q] != 0x8B) {
        if (!el.need(q + 1))
            return;
        q += 2 + el[q + 1];
        if (!el.has(q)) {
            if (q > el.length() + 2) // the skipped component runs past the element
                el.incomplete = true;
            return;
        }
    }
    if (el[q] != 0x8B || !el.need(q + 11))
        return;
    const std::uint8_t tag = el[q + 11] & 0x7F;
    detailName(w, NamePresentationNames, tag);
    if (tag != 0 || !el.need(q + 12))
        return;
    const int length = el[q + 12];
    if (length > 0)
        characterLine(w, el, {}, q + 13, q + 12 + length);
}

void decodeNetworkSpecificFacilities(ElementView& el, TextWriter& w)
{
    if (!el.need(2))
        return;
    const int idLength = el[2];
    if (idLength == 0)
        return;
    if (!el.need(3))
        return;
    const std::uint8_t a = el[3];
    int r = 3;
    if (a != 0) {
        detailName(w, NetworkIdTypeNames, a & 0x70);
        detailName(w, NetworkIdPlanNames, a & 0x0F);
        const int count = std::min(idLength, 7) - 1;
        if (count > 0) {
            characterLine(w, el, "Network ID = ", 4, 3 + count);
            r = 3 + count;
        }
    }
    const int last = el.length() + 1; // the element's last octet
    const int f = r + 1;
    if (f > last || !el.need(f))
        return;
    const std::uint8_t s = el[f];
    detailName(w, ServiceFeatureNames, s & 0x20);
    w.blanks(5);
    w.lit("Facility Code = ");
    w.dec(s & 0x1F);
    w.crlf();
    for (int i = 1, k = f + 1; i < 127 && k <= last && el.need(k); ++i, ++k) {
        w.blanks(5);
        w.lit("Service ID");
        w.dec(static_cast<unsigned>(i));
        w.lit(" = ");
        w.dec(el[k] & 0x7F);
        w.crlf();
    }
}

} // namespace

void DecodeElementDetails(std::uint8_t identifier, ElementView& element, TextWriter& out)
{
    switch (identifier) {
    case 0x01: decodeChangeStatus(element, out); break;
    case 0x04: decodeBearerCapability(element, out); break;
    case 0x08: decodeCause(element, out); break;
    case 0x0C:
    case 0x6C:
    case 0x70:
    case 0x73:
    case 0x76: decodeNumberElement(identifier, element, out); break;
    case 0x14: decodeCallState(element, out); break;
    case 0x18: decodeChannelIdentification(element, out); break;
    case 0x1C: decodeFacility(element, out); break;
    case 0x20: decodeNetworkSpecificFacilities(element, out); break;
    case 0x28: decodeNamedCharacters(element, out, DisplayTypeNames, DisplayInfoNames, 18); break;
    case 0x78: decodeNamedCharacters(element, out, NetworkIdTypeNames, NetworkIdPlanNames, 7); break;
    case 0x79: decodeRestartIndicator(element, out); break;
    default: break;
    }
}

} // namespace kv::pri
