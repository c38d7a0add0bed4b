#include "core/UnitText.h"

#include "core/AnsiText.h"

namespace kv {

QString ShownUnitText(QByteArrayView text)
{
    QString s = DecodeWindows1252(text);
    for (QChar& c : s) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u < 0xA0))
            c = u'?';
    }
    return s;
}

} // namespace kv
