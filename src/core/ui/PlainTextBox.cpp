#include "core/ui/PlainTextBox.h"

#include <QMimeData>

namespace kv {

void PlainTextBox::insertFromMimeData(const QMimeData* source)
{
    // See the header: Qt would read past the end of an empty format list.
    if (!source || source->formats().isEmpty())
        return;
    insertPasted(*source);
}

void PlainTextBox::insertPasted(const QMimeData& source) { QPlainTextEdit::insertFromMimeData(&source); }

} // namespace kv
