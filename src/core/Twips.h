#pragma once
// Window geometry is given in twips (1440 to the inch); at 96 dpi one pixel is
// 15 twips. Every window converts through these helpers.

#include <cmath>

namespace kv {

inline double pixelsPerTwip(double logicalDpi = 96.0) { return logicalDpi / 1440.0; }

inline int twipsToPixels(double twips, double logicalDpi = 96.0)
{
    return int(std::lround(twips * pixelsPerTwip(logicalDpi)));
}

inline double pixelsToTwips(int pixels, double logicalDpi = 96.0)
{
    return pixels / pixelsPerTwip(logicalDpi);
}

} // namespace kv
