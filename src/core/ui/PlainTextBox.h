#pragma once
// An editable box of plain text with more than one line. Every such box of
// the program is one of these (or derives from one), never a bare
// QPlainTextEdit or QTextEdit.
//
// Pasted or dropped data that has no format at all is ignored: nothing is
// inserted and nothing is said. Qt 6.4's text boxes read the first format of
// such data without looking whether there is one, and the X clipboard (or
// selection) hands exactly that when no program owns it: a fresh desktop, or
// the program that copied has ended. Ctrl+V, Shift+Insert or the middle
// button then ended the program. Keep the check. (Single-line boxes read only
// the clipboard's text and are not at risk; read-only boxes take no pastes,
// and drops without a format are refused before they reach the box.)

#include <QPlainTextEdit>

class QMimeData;

namespace kv {

class PlainTextBox : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    // The check above, then insertPasted. Final, so that no box skips it.
    void insertFromMimeData(const QMimeData* source) final;
    // What a box does with pasted or dropped data that has a format; as the
    // QPlainTextEdit does it, unless a box needs more.
    virtual void insertPasted(const QMimeData& source);
};

} // namespace kv
