#pragma once
// Texts that must stay on their line in a label that may be narrower than
// they are: a path, a printer's name. Such a text is shown whole when it fits;
// otherwise it is cut in its middle ("…" stands for what is left out) and the
// whole text becomes the label's tool tip. The cut follows the label's width
// and font when they change, so the label itself never has to grow past its
// window for it.

#include <QString>

class QLabel;

namespace kv {

// Shows text (lines separated by '\n') in the label; each line equal to
// `line` (every line when `line` is empty) is kept on one line as above. The
// caller makes such a line free of control characters first (ShownOneLine).
void setTextCutInMiddle(QLabel* label, const QString& text, const QString& line = QString());

// A tool tip that shows the text as it is, even one that looks like markup.
QString PlainToolTip(const QString& text);

} // namespace kv
