#pragma once
// Whether text in a font lines up in columns: a line of every printable
// Windows-1252 character, laid out as a window lays it out, puts each
// character one and the same advance after the one before. This is what a
// fixed-pitch font must do; Qt's own fixed-pitch flag is not asked (it says
// no for some faces that do line up, and fontconfig may offer a
// proportional face under a fixed-pitch name).

#include "core/AnsiText.h"

#include <QFont>
#include <QTextLayout>
#include <QtMath>

namespace kvtest {

inline bool DrawnInOnePitch(const QFont& font)
{
    QByteArray bytes;
    for (int b = 0x20; b <= 0xFF; ++b)
        bytes += char(b);
    QString text;
    for (const QChar c : kv::DecodeWindows1252(bytes))
        if (c.isPrint())
            text += c;
    QTextLayout layout(text, font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    const double pitch = line.cursorToX(1) - line.cursorToX(0);
    if (pitch <= 0)
        return false;
    for (int i = 0; i <= text.size(); ++i)
        if (qAbs(line.cursorToX(i) - i * pitch) > 0.01)
            return false;
    return true;
}

} // namespace kvtest
