/*
 * Picks the frame-text font: the Fixedsys face first, at 9 points.
 */
#include "core/ui/FrameTextFont.h"

#include "core/ui/FixedPitchFont.h"

namespace kv {

QFont FrameTextFont()
{
    return FixedPitchFont({"Fixedsys"}, 9);
}

} // namespace kv
