/*
 * Applies the three-digit rules to a box that is reached only through hooks, and stores accepted
 * values straight into the setting the entry refers to. A write through the hooks re-enters
 * changed() before it returns. This is why a replacement written inside changed() or enter() is
 * already stored when the code reads the box again afterwards.
 */
#include "prifilters/ThreeDigitEntry.h"

namespace kv::pri {

namespace {

// The value of one to three digits; -1 for anything else.
int valueOf(const QString& text)
{
    // The result ranges over 0 to 999.
    if (text.isEmpty() || text.size() > 3)
        return -1;
    int v = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c.unicode() - u'0');
    }
    return v;
}

} // namespace

ThreeDigitEntry::ThreeDigitEntry(int& setting, int limit, QString replacement, Hooks hooks)
    : setting_(setting), limit_(limit), replacement_(std::move(replacement)), h_(std::move(hooks))
{
}

QString ThreeDigitEntry::threeDigits(int value)
{
    // Example: 7 gives "007".
    return QString::number(value).rightJustified(3, u'0');
}

QString ThreeDigitEntry::sanitized(const QString& text)
{
    QString digits;
    // Example: "1a2b34" gives "123".
    for (QChar c : text)
        if (c >= u'0' && c <= u'9' && digits.size() < 3)
            digits += c;
    return digits;
}

void ThreeDigitEntry::load()
{
    h_.write(threeDigits(setting_));
}

void ThreeDigitEntry::changed()
{
    const QString text = h_.text();
    const int value = valueOf(text);
    // Only a full three-character value that differs from the setting is taken. Example with limit
    // 127 and replacement "127": typing "200" writes "127", and the setting becomes 127.
    if (h_.enabled() && text.size() == 3 && value >= 0 && value != setting_) {
        if (value > limit_)
            h_.write(replacement_);
        const int now = valueOf(h_.text());
        if (now >= 0)
            setting_ = now;
        h_.findCaption();
        h_.focusFind();
    }
    h_.resetView();
}

bool ThreeDigitEntry::typed(QChar c, bool hasSelection, bool caretAtStart)
{
    if (c == u'\b')
        return true;
    // With a full box and no selection, Enter is refused here too, before the Enter case below.
    if (h_.text().size() >= 3 && !hasSelection)
        return false;
    if (c >= u'0' && c <= u'9')
        return true;
    if (c == u'\r')
        enter(caretAtStart);
    return false;
}

void ThreeDigitEntry::enter(bool caretAtStart)
{
    const QString text = h_.text();
    QString completed;
    if (text.isEmpty())
        completed = "000";
    else if (!caretAtStart)
        completed = ("000" + text).right(3);
    else
        completed = (text + "000").left(3);
    h_.write(completed);
    const int value = valueOf(h_.text());
    if (value < 0 || value > limit_)
        h_.write(replacement_);
    setting_ = valueOf(h_.text());
    h_.findCaption();
    h_.focusFind();
}

void ThreeDigitEntry::focusLost()
{
    const QString text = h_.text();
    const int value = valueOf(text);
    if (value >= 0)
        setting_ = value;
    h_.findCaption();
    // Example: "5" stores 5 and is written back as "005". The nested changed() then finds the
    // value unchanged and only resets the view.
    if (text.size() != 3 || value < 0)
        h_.write(threeDigits(setting_));
}

} // namespace kv::pri
