#pragma once
// The fixed-pitch font of every list, text and box whose columns must line up.
//
// A face counts only when it is installed under the name asked for (a face
// fontconfig substitutes for a missing name does not) and when every
// printable Windows-1252 character takes one and the same advance in it, at
// the size and weight asked for. The faces named by the window come first,
// then Liberation Mono, DejaVu Sans Mono and Noto Sans Mono, then the
// system's fixed font, then any other installed fixed-pitch face. The check
// is made once per face, size and weight.

#include <QFont>
#include <QStringList>

namespace kv {

QFont FixedPitchFont(const QStringList& faces, double pointSize, bool bold = false);

} // namespace kv
