#include "core/ui/FrameTextFont.h"

#include <QFontDatabase>
#include <QFontInfo>

namespace kv {

QFont FrameTextFont()
{
    // Fixedsys where it exists, else a fixed-pitch font of the same size.
    QFont f("Fixedsys");
    f.setPointSizeF(9);
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    if (!QFontInfo(f).fixedPitch()) {
        f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        f.setPointSizeF(9);
    }
    return f;
}

} // namespace kv
