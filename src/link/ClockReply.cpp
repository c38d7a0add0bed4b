#include "link/ClockReply.h"

#include "link/FeatureReply.h"
#include "link/ReplyFields.h"

namespace kv {

namespace {
const QByteArray LineEnd("\r\n");
} // namespace

QByteArray FirstReplyLine(const QByteArray& received)
{
    const qsizetype end = received.indexOf(LineEnd);
    return (end < 0 ? received : received.left(end)).trimmed();
}

bool IsRefusedReply(const QByteArray& received)
{
    return FirstReplyLine(received).endsWith('?') || ReplyWithoutPrompt(received).trimmed().endsWith('?');
}

int ParseClockReply(UnitParameterSet& set, const QByteArray& word, const QByteArray& received)
{
    const QByteArray line = FirstReplyLine(received);
    if (word == "date" || word == "time") {
        if (IsRefusedReply(received))
            return SetupReply::Refused;
        const bool date = word == "date";
        if (!(date ? IsValidDate(line) : IsValidTime(line)))
            return SetupReply::Unexpected;
        (date ? set.Clock.UnitDate : set.Clock.UnitTime) = line;
        return SetupReply::Taken;
    }
    return line.endsWith('?') ? SetupReply::Refused : SetupReply::Unexpected;
}

} // namespace kv
