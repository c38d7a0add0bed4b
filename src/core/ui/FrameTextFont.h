#pragma once
// The fixed-pitch font of PRI frame lists and decoded frame texts, shared by
// the capture viewer and the live capture window.

#include <QFont>

namespace kv {

QFont FrameTextFont();

} // namespace kv
