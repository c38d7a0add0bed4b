#include "livetests/PriMonitorRules.h"

namespace kv {

QString PriMonitorText::WriteRefused(const QByteArray& word)
{
    return "The unit refused the \"" + QString::fromLatin1(word) + "\" setting.";
}

QString PriMonitorText::OutOfRange(const QString& held)
{
    return "The unit holds \"" + held + "\", which is out of range: choose a value to write it.";
}

CaptureStatusEffect ApplyCaptureState(CaptureButtonState& b, int s, std::uint32_t frames, bool readOnly)
{
    using namespace PriMonitorText;
    CaptureStatusEffect e;
    const bool stopOrNone = b.caption == Stop || b.caption == NoAction;
    auto focus = [&] {
        e.focusCapture = b.enabled;
        e.focusClose = !b.enabled;
    };
    switch (s) {
    case 0:
    case 4:
        if (!b.enabled && stopOrNone) {
            b.caption = s == 0 ? Capture : NoAction;
            b.enabled = s == 0 && !readOnly;
            focus();
            if (s == 4) {
                b.status = WritingFlash;
            } else {
                b.status.clear();
                e.enableSettings = !readOnly;
                e.enableViewPrint = frames > 0;
            }
            e.flashLabels = true;
        } else if (b.enabled && b.caption == Stop) {
            b.enabled = false;
            b.caption = NoAction;
        }
        break;
    case 2:
    case 6:
        b.startRequested = false;
        if (b.caption == NoAction || b.caption == Capture) {
            b.caption = Stop;
            b.enabled = !readOnly;
            focus();
            b.status = Capturing;
            e.flashLabels = true;
        }
        break;
    case 1:
    case 3:
    case 5:
    case 7: {
        const bool wasCapturing = b.status == Capturing;
        e.beep = wasCapturing;
        if (s >= 5) {
            b.enabled = false;
            b.caption = NoAction;
            e.disableViewPrint = true;
            b.status = WritingFlash;
        } else if (wasCapturing || (!b.enabled && (stopOrNone || b.startRequested))) {
            b.startRequested = false;
            b.caption = Capture;
            b.enabled = !readOnly;
            focus();
            e.enableSettings = !readOnly;
            e.enableViewPrint = frames > 0;
            b.status = BufferFull;
        }
        break;
    }
    default:
        break;
    }
    return e;
}

namespace CrvBox {

bool Accepts(const QString& text, bool hasSelection, QChar key)
{
    if (text.size() >= 3 && !hasSelection)
        return false;
    return key >= u'0' && key <= u'9';
}

QString Complete(const QString& text, int caret)
{
    QString digits;
    for (QChar c : text)
        if (c.isDigit())
            digits += c;
    digits = digits.left(3);
    if (digits.isEmpty())
        digits = "000";
    else if (caret <= 0)
        digits = digits.leftJustified(3, u'0');
    else
        digits = digits.rightJustified(3, u'0');
    return Text(digits.toInt());
}

std::optional<int> Changed(const QString& text, int stored)
{
    if (text.size() != 3)
        return std::nullopt;
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 0 || value == stored)
        return std::nullopt;
    return std::min(value, 127);
}

QString Text(int value) { return QString::number(std::clamp(value, 0, 127)).rightJustified(3, u'0'); }

} // namespace CrvBox

CommandLine TimeSlotWrite(int timeSlotIndex)
{
    return {"dchn", QByteArray::number(timeSlotIndex + 1).rightJustified(2, '0')};
}

CommandLine FlashWrite(bool enabled) { return {"ctfl", QByteArray(enabled ? "enable" : "disable")}; }

CommandLine LayerWrite(int layerFilter) { return {"layf", QByteArray(layerFilter == 1 ? "3 only" : "all")}; }

CommandLine Layer3Write(int layer3Filter)
{
    static const char* const words[] = {"all", "crv", "called number", "calling number"};
    return {"l3fi", QByteArray(words[std::clamp(layer3Filter, 0, 3)])};
}

CommandLine CrvWrite(int crv) { return {"crvv", QByteArray::number(std::clamp(crv, 0, 127)).rightJustified(4, '0')}; }

CommandLine NumberWrite(bool called, const QByteArray& number) { return {called ? "cpnu" : "canu", number}; }

} // namespace kv
