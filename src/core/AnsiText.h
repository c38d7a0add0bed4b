#pragma once
// The unit's and the files' texts are Windows-1252 bytes: one character a byte.

#include <QByteArrayView>
#include <QString>

namespace kv {

// Windows-1252 bytes as text. Windows-1252 differs from Latin-1 only in
// 0x80-0x9F; its five unused codes keep their Latin-1 control meaning.
QString DecodeWindows1252(QByteArrayView text);

// A control character of such text: C0, DEL and the C1 codes (the five codes
// Windows-1252 leaves unused among them).
constexpr bool IsControlCharacter(char16_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

// Every character Windows-1252 prints, in the order of its bytes 0x20 to
// 0xFF: all but the control characters, the blank, the no-break space and the
// soft hyphen included.
const QString& PrintableWindows1252();

} // namespace kv
