#pragma once
// The unit's and the files' texts are Windows-1252 bytes: one character a byte.

#include <QByteArrayView>
#include <QString>

namespace kv {

// Windows-1252 bytes as text. Windows-1252 differs from Latin-1 only in
// 0x80-0x9F; its five unused codes keep their Latin-1 control meaning.
QString DecodeWindows1252(QByteArrayView text);

} // namespace kv
