#pragma once
// Text from the unit or from its files, for people: the bytes are Windows-1252,
// and a control character reads "?" so no text can split a line or a label.

#include <QByteArrayView>
#include <QString>

namespace kv {

// The bytes as Windows-1252 text with each control character (C0, DEL and the
// C1 codes) as "?".
QString ShownUnitText(QByteArrayView text);
// A multi-line text the same way, except that CR LF ends a line (a CR or LF
// alone is a control character like any other).
QString ShownUnitLines(QByteArrayView text);

// A text of this computer shown on one line (a path, a printer's name): each
// control character as "?".
QString ShownOneLine(QString text);

// The text without the blanks (spaces only) at its two ends.
QByteArrayView TrimmedBlanks(QByteArrayView text);

} // namespace kv
