/*
 * Turns bytes from the unit into text for display. The bytes are decoded as Windows-1252, and each
 * control character is replaced by "?". The multi-line form first folds each CR LF pair into one
 * LF. Blanks can be trimmed from a byte view without copying it.
 */
#include "core/UnitText.h"

#include "core/AnsiText.h"

namespace kv {

QString ShownUnitText(QByteArrayView text) { return ShownOneLine(DecodeWindows1252(text)); }

QString ShownOneLine(QString text)
{
    for (QChar& c : text)
        if (IsControlCharacter(c.unicode()))
            c = u'?';
    return text;
}

QString ShownUnitLines(QByteArrayView text)
{
    const QString s = DecodeWindows1252(text);
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n') {
            out += u'\n';
            ++i;
        } else {
            out += IsControlCharacter(c.unicode()) ? QChar(u'?') : c;
        }
    }
    return out;
}

QByteArrayView TrimmedBlanks(QByteArrayView text)
{
    // On an all-blank view, from reaches to, so the second loop stops at once and the result is
    // empty.
    qsizetype from = 0, to = text.size();
    while (from < to && text[from] == ' ')
        ++from;
    while (to > from && text[to - 1] == ' ')
        --to;
    return text.sliced(from, to - from);
}

} // namespace kv
